#include "ShaderBytecode.h"

#include <cstring>

namespace Platform::ShaderCompiler
{
	namespace
	{
		constexpr char Magic[4] = { 'K', 'S', 'H', 'B' };
		constexpr uint32_t Version = 1;
		constexpr int MaxTypeDepth = 32;

		class Writer
		{
		public:
			void U8(uint8_t aValue) { myBytes.push_back(aValue); }
			void U32(uint32_t aValue)
			{
				for (int i = 0; i < 4; ++i)
				{
					myBytes.push_back(static_cast<uint8_t>(aValue >> (8 * i)));
				}
			}
			void Bytes(const void* aData, size_t aSize)
			{
				U32(static_cast<uint32_t>(aSize));
				const auto* bytes = static_cast<const uint8_t*>(aData);
				myBytes.insert(myBytes.end(), bytes, bytes + aSize);
			}
			void Str(const std::string& aText) { Bytes(aText.data(), aText.size()); }
			std::vector<uint8_t> myBytes;
		};

		// Every read checks the remaining length first; a failed read latches.
		class Reader
		{
		public:
			Reader(const uint8_t* aData, size_t aSize) : myData(aData), mySize(aSize) {}
			bool Ok() const { return myOk; }
			uint8_t U8()
			{
				if (!Need(1))
				{
					return 0;
				}
				return myData[myPos++];
			}
			uint32_t U32()
			{
				if (!Need(4))
				{
					return 0;
				}
				uint32_t value = 0;
				for (int i = 0; i < 4; ++i)
				{
					value |= static_cast<uint32_t>(myData[myPos++]) << (8 * i);
				}
				return value;
			}
			std::string Str()
			{
				const uint32_t size = U32();
				if (!Need(size))
				{
					return {};
				}
				std::string text(reinterpret_cast<const char*>(myData + myPos), size);
				myPos += size;
				return text;
			}
			std::vector<uint8_t> Bytes()
			{
				const uint32_t size = U32();
				if (!Need(size))
				{
					return {};
				}
				std::vector<uint8_t> bytes(myData + myPos, myData + myPos + size);
				myPos += size;
				return bytes;
			}
			// A count of records that each take at least aMinBytes.
			uint32_t Count(size_t aMinBytes)
			{
				const uint32_t count = U32();
				if (myOk && static_cast<uint64_t>(count) * aMinBytes > mySize - myPos)
				{
					myOk = false;
					return 0;
				}
				return myOk ? count : 0;
			}
			void Fail() { myOk = false; }

		private:
			bool Need(size_t aCount)
			{
				if (!myOk || aCount > mySize - myPos)
				{
					myOk = false;
					return false;
				}
				return true;
			}
			const uint8_t* myData;
			size_t mySize;
			size_t myPos = 0;
			bool myOk = true;
		};

		void WriteType(Writer& aOut, const ReflectedType& aType)
		{
			aOut.Str(aType.myName);
			aOut.U8(static_cast<uint8_t>(aType.myClass));
			aOut.U32(aType.myRows);
			aOut.U32(aType.myColumns);
			aOut.U32(aType.myElements);
			aOut.U32(static_cast<uint32_t>(aType.myMembers.size()));
			for (const ReflectedMember& member : aType.myMembers)
			{
				aOut.Str(member.myName);
				aOut.U32(member.myOffset);
				WriteType(aOut, member.myType);
			}
		}

		ReflectedType ReadType(Reader& aIn, int aDepth)
		{
			ReflectedType type;
			if (aDepth > MaxTypeDepth)
			{
				aIn.Fail();
				return type;
			}
			type.myName = aIn.Str();
			const uint8_t typeClass = aIn.U8();
			if (typeClass > static_cast<uint8_t>(TypeClass::Struct))
			{
				aIn.Fail();
			}
			type.myClass = static_cast<TypeClass>(typeClass);
			type.myRows = aIn.U32();
			type.myColumns = aIn.U32();
			type.myElements = aIn.U32();
			const uint32_t members = aIn.Count(26);
			for (uint32_t i = 0; i < members && aIn.Ok(); ++i)
			{
				ReflectedMember member;
				member.myName = aIn.Str();
				member.myOffset = aIn.U32();
				member.myType = ReadType(aIn, aDepth + 1);
				type.myMembers.push_back(std::move(member));
			}
			return type;
		}
	}

	std::vector<uint8_t> WriteShaderBytecode(const CompiledShader& aShader)
	{
		Writer out;
		for (char c : Magic)
		{
			out.U8(static_cast<uint8_t>(c));
		}
		out.U32(Version);
		out.U8(static_cast<uint8_t>(aShader.myStage));
		out.Str(aShader.myGlsl);

		out.U32(static_cast<uint32_t>(aShader.myUniformBlocks.size()));
		for (const UniformBlockInfo& block : aShader.myUniformBlocks)
		{
			out.Str(block.myName);
			out.U32(block.myRegister);
			out.U32(block.myBinding);
			out.U32(block.mySize);
		}
		out.U32(static_cast<uint32_t>(aShader.myTextureSamplers.size()));
		for (const TextureSamplerInfo& sampler : aShader.myTextureSamplers)
		{
			out.Str(sampler.myTextureName);
			out.U32(sampler.myTextureRegister);
			out.U32(static_cast<uint32_t>(sampler.mySamplerRegister));
			out.U32(sampler.myUnit);
		}
		out.U32(static_cast<uint32_t>(aShader.myStorageBuffers.size()));
		for (const StorageBufferInfo& buffer : aShader.myStorageBuffers)
		{
			out.Str(buffer.myName);
			out.U32(buffer.myRegister);
			out.U32(buffer.myBinding);
			out.U8(buffer.myWritable ? 1 : 0);
		}
		out.U32(static_cast<uint32_t>(aShader.myVertexInputs.size()));
		for (const VertexInputInfo& input : aShader.myVertexInputs)
		{
			out.Str(input.mySemanticName);
			out.U32(input.mySemanticIndex);
			out.U32(input.myLocation);
			out.U8(static_cast<uint8_t>(input.myComponentType));
			out.U32(input.myComponentCount);
		}
		out.U32(static_cast<uint32_t>(aShader.myResources.size()));
		for (const ResourceBinding& resource : aShader.myResources)
		{
			out.Str(resource.myName);
			out.U8(static_cast<uint8_t>(resource.myType));
			out.U32(resource.myBindPoint);
			out.U32(resource.myBindCount);
		}
		out.U32(static_cast<uint32_t>(aShader.myConstantBuffers.size()));
		for (const ReflectedConstantBuffer& buffer : aShader.myConstantBuffers)
		{
			out.Str(buffer.myName);
			out.U32(buffer.mySize);
			out.U32(static_cast<uint32_t>(buffer.myVariables.size()));
			for (const ReflectedVariable& variable : buffer.myVariables)
			{
				out.Str(variable.myName);
				out.U32(variable.myStartOffset);
				out.U32(variable.mySize);
				WriteType(out, variable.myType);
				out.Bytes(variable.myDefaultValue.data(), variable.myDefaultValue.size());
			}
		}
		return std::move(out.myBytes);
	}

	std::optional<CompiledShader> ReadShaderBytecode(const void* aData, size_t aSize)
	{
		if (aData == nullptr || aSize < 9 || std::memcmp(aData, Magic, 4) != 0)
		{
			return std::nullopt;
		}
		Reader in(static_cast<const uint8_t*>(aData) + 4, aSize - 4);
		if (in.U32() != Version)
		{
			return std::nullopt;
		}
		CompiledShader shader;
		const uint8_t stage = in.U8();
		if (stage > static_cast<uint8_t>(Stage::Compute))
		{
			return std::nullopt;
		}
		shader.myStage = static_cast<Stage>(stage);
		shader.myGlsl = in.Str();

		for (uint32_t i = 0, n = in.Count(16); i < n && in.Ok(); ++i)
		{
			UniformBlockInfo block;
			block.myName = in.Str();
			block.myRegister = in.U32();
			block.myBinding = in.U32();
			block.mySize = in.U32();
			shader.myUniformBlocks.push_back(std::move(block));
		}
		for (uint32_t i = 0, n = in.Count(16); i < n && in.Ok(); ++i)
		{
			TextureSamplerInfo sampler;
			sampler.myTextureName = in.Str();
			sampler.myTextureRegister = in.U32();
			sampler.mySamplerRegister = static_cast<int32_t>(in.U32());
			sampler.myUnit = in.U32();
			shader.myTextureSamplers.push_back(std::move(sampler));
		}
		for (uint32_t i = 0, n = in.Count(13); i < n && in.Ok(); ++i)
		{
			StorageBufferInfo buffer;
			buffer.myName = in.Str();
			buffer.myRegister = in.U32();
			buffer.myBinding = in.U32();
			buffer.myWritable = in.U8() != 0;
			shader.myStorageBuffers.push_back(std::move(buffer));
		}
		for (uint32_t i = 0, n = in.Count(17); i < n && in.Ok(); ++i)
		{
			VertexInputInfo input;
			input.mySemanticName = in.Str();
			input.mySemanticIndex = in.U32();
			input.myLocation = in.U32();
			const uint8_t type = in.U8();
			if (type > static_cast<uint8_t>(ComponentType::UInt))
			{
				in.Fail();
			}
			input.myComponentType = static_cast<ComponentType>(type);
			input.myComponentCount = in.U32();
			shader.myVertexInputs.push_back(std::move(input));
		}
		for (uint32_t i = 0, n = in.Count(13); i < n && in.Ok(); ++i)
		{
			ResourceBinding resource;
			resource.myName = in.Str();
			const uint8_t type = in.U8();
			if (type > static_cast<uint8_t>(ResourceType::UnorderedAccess))
			{
				in.Fail();
			}
			resource.myType = static_cast<ResourceType>(type);
			resource.myBindPoint = in.U32();
			resource.myBindCount = in.U32();
			shader.myResources.push_back(std::move(resource));
		}
		for (uint32_t i = 0, n = in.Count(12); i < n && in.Ok(); ++i)
		{
			ReflectedConstantBuffer buffer;
			buffer.myName = in.Str();
			buffer.mySize = in.U32();
			for (uint32_t v = 0, count = in.Count(42); v < count && in.Ok(); ++v)
			{
				ReflectedVariable variable;
				variable.myName = in.Str();
				variable.myStartOffset = in.U32();
				variable.mySize = in.U32();
				variable.myType = ReadType(in, 0);
				variable.myDefaultValue = in.Bytes();
				buffer.myVariables.push_back(std::move(variable));
			}
			shader.myConstantBuffers.push_back(std::move(buffer));
		}
		if (!in.Ok())
		{
			return std::nullopt;
		}
		return shader;
	}
}
