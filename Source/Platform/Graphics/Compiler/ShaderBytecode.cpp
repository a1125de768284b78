/*
 * Turns a CompiledShader into a byte blob and back: four magic bytes, a 32-bit version, then the
 * shader's records. One Fields overload per record type is walked by three visitors. Writer
 * appends bytes, Reader parses them with bounds checks, and Sizer adds up each record's smallest
 * encoding. Reader keeps one ok flag; once a read clears it, every later read returns zeros and
 * ReadShaderBytecode drops the result. Nested types recurse through each visitor's Type, and the
 * reader caps that recursion by depth.
 */
#include "ShaderBytecode.h"

#include <cstring>
#include <type_traits>

namespace Platform::ShaderCompiler
{
	namespace
	{
		// ReadShaderBytecode compares the blob's first four bytes with these; there is no
		// terminating null, so exactly four bytes are written.
		constexpr char Magic[4] = { 'K', 'S', 'H', 'B' };
		// A blob whose version differs is refused outright; nothing converts between versions.
		constexpr uint32_t Version = 1;
		// Reader::Type fails past this nesting, which bounds the recursion a corrupt blob could
		// cause.
		constexpr int MaxTypeDepth = 32;

		// Each record's fields are listed once (Fields below); the writer, the
		// reader and the minimum-size count all walk that one list, so the
		// two directions cannot drift apart. Integers are 32-bit little endian,
		// flags and enumerations one byte, strings and byte arrays a 32-bit
		// length and their bytes, lists a 32-bit count and their records.
		template <class Io, class Record>
		using RecordOf = std::conditional_t<Io::Writes, const Record, Record>;

		class Writer
		{
		public:
			static constexpr bool Writes = true;

			void U8(uint8_t aValue) { myBytes.push_back(aValue); }
			void U32(uint32_t aValue)
			{
				// Least significant byte first: 0x01020304 is written as 04 03 02 01.
				for (int i = 0; i < 4; ++i)
				{
					myBytes.push_back(static_cast<uint8_t>(aValue >> (8 * i)));
				}
			}
			void Field(uint32_t aValue) { U32(aValue); }
			void Field(int32_t aValue) { U32(static_cast<uint32_t>(aValue)); }
			void Field(bool aValue) { U8(aValue ? 1 : 0); }
			void Field(const std::string& aText) { Raw(aText.data(), aText.size()); }
			void Field(const std::vector<uint8_t>& aBytes) { Raw(aBytes.data(), aBytes.size()); }
			// aLast is only checked by the reader; every enumeration here has uint8_t as its
			// underlying type, so the cast keeps its value.
			template <class Enum>
			void Field(Enum aValue, Enum /*aLast*/)
			{
				U8(static_cast<uint8_t>(aValue));
			}
			template <class Record>
			void List(const std::vector<Record>& aRecords)
			{
				U32(static_cast<uint32_t>(aRecords.size()));
				for (const Record& record : aRecords)
				{
					Fields(*this, record);
				}
			}
			void Type(const ReflectedType& aType);

			std::vector<uint8_t> myBytes;

		private:
			// Shared by strings and byte arrays, so both have the same length-prefixed layout.
			void Raw(const void* aData, size_t aSize)
			{
				U32(static_cast<uint32_t>(aSize));
				const auto* bytes = static_cast<const uint8_t*>(aData);
				myBytes.insert(myBytes.end(), bytes, bytes + aSize);
			}
		};

		// Counts the fewest bytes a record can take (empty strings and lists),
		// which bounds how many records a count may claim.
		class Sizer
		{
		public:
			static constexpr bool Writes = false;

			// Each size matches what Writer emits for an empty value of that field.
			void Field(uint32_t&) { mySize += 4; }
			void Field(int32_t&) { mySize += 4; }
			void Field(bool&) { mySize += 1; }
			void Field(std::string&) { mySize += 4; }
			void Field(std::vector<uint8_t>&) { mySize += 4; }
			template <class Enum>
			void Field(Enum&, Enum)
			{
				mySize += 1;
			}
			template <class Record>
			void List(std::vector<Record>&)
			{
				mySize += 4;
			}
			void Type(ReflectedType& aType);

			size_t mySize = 0;
		};

		// Example: UniformBlockInfo takes 4 (empty name) + 3 * 4 = 16 bytes; ReflectedType takes 4
		// + 1 + 12 + 4 = 21, and ReflectedMember 4 + 4 + 21 = 29.
		template <class Record>
		size_t MinimumSize()
		{
			Sizer sizer;
			Record record;
			Fields(sizer, record);
			return sizer.mySize;
		}

		// Every read checks the remaining length first; a failed read latches.
		class Reader
		{
		public:
			static constexpr bool Writes = false;

			// aData points just past the magic, so positions count from the version word.
			Reader(const uint8_t* aData, size_t aSize) : myData(aData), mySize(aSize) {}
			bool Ok() const { return myOk; }
			void Fail() { myOk = false; }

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
			void Field(uint32_t& aValue) { aValue = U32(); }
			void Field(int32_t& aValue) { aValue = static_cast<int32_t>(U32()); }
			void Field(bool& aValue) { aValue = U8() != 0; }
			// On a short read the string keeps its old value; the latched flag makes the caller
			// discard it anyway.
			void Field(std::string& aText)
			{
				const uint32_t size = U32();
				if (Need(size))
				{
					aText.assign(reinterpret_cast<const char*>(myData + myPos), size);
					myPos += size;
				}
			}
			void Field(std::vector<uint8_t>& aBytes)
			{
				const uint32_t size = U32();
				if (Need(size))
				{
					aBytes.assign(myData + myPos, myData + myPos + size);
					myPos += size;
				}
			}
			// A value beyond the enumeration's last one fails the read.
			template <class Enum>
			void Field(Enum& aValue, Enum aLast)
			{
				const uint8_t value = U8();
				// Example: TypeClass ends at Struct (3), so a stored 4 fails. The value is still
				// assigned, but the failed read is discarded.
				if (value > static_cast<uint8_t>(aLast))
				{
					Fail();
				}
				aValue = static_cast<Enum>(value);
			}
			template <class Record>
			void List(std::vector<Record>& aRecords)
			{
				// Example: a claimed count of 1000 UniformBlockInfo records (16 bytes each) with
				// 100 bytes left fails at once, so a corrupt count cannot drive a long loop. The
				// loop also stops as soon as a record's read fails.
				const uint32_t count = Count(MinimumSize<Record>());
				for (uint32_t i = 0; i < count && myOk; ++i)
				{
					Record record;
					Fields(*this, record);
					aRecords.push_back(std::move(record));
				}
			}
			void Type(ReflectedType& aType);

		private:
			bool Need(size_t aCount)
			{
				// Compared as a subtraction so a huge aCount cannot wrap. myPos never passes
				// mySize because every advance follows a successful Need.
				if (!myOk || aCount > mySize - myPos)
				{
					myOk = false;
					return false;
				}
				return true;
			}
			// A count of records that each take at least aMinBytes.
			uint32_t Count(size_t aMinBytes)
			{
				const uint32_t count = U32();
				// Widened to 64 bits so the product cannot wrap for any 32-bit count.
				if (myOk && static_cast<uint64_t>(count) * aMinBytes > mySize - myPos)
				{
					myOk = false;
				}
				return myOk ? count : 0;
			}

			const uint8_t* myData;
			size_t mySize;
			size_t myPos = 0;
			int myTypeDepth = 0;
			bool myOk = true;
		};

		// The call order in each Fields overload is the wire layout; reordering or adding fields
		// changes the format for existing blobs.
		template <class Io>
		void Fields(Io& aIo, RecordOf<Io, ReflectedMember>& aMember)
		{
			aIo.Field(aMember.myName);
			aIo.Field(aMember.myOffset);
			aIo.Type(aMember.myType);
		}

		template <class Io>
		void Fields(Io& aIo, RecordOf<Io, ReflectedType>& aType)
		{
			aIo.Field(aType.myName);
			// The second argument is the last enumerator the reader accepts.
			aIo.Field(aType.myClass, TypeClass::Struct);
			aIo.Field(aType.myRows);
			aIo.Field(aType.myColumns);
			aIo.Field(aType.myElements);
			aIo.List(aType.myMembers);
		}

		template <class Io>
		void Fields(Io& aIo, RecordOf<Io, UniformBlockInfo>& aBlock)
		{
			aIo.Field(aBlock.myName);
			aIo.Field(aBlock.myRegister);
			aIo.Field(aBlock.myBinding);
			aIo.Field(aBlock.mySize);
		}

		template <class Io>
		void Fields(Io& aIo, RecordOf<Io, TextureSamplerInfo>& aSampler)
		{
			aIo.Field(aSampler.myTextureName);
			aIo.Field(aSampler.myTextureRegister);
			aIo.Field(aSampler.mySamplerRegister);
			aIo.Field(aSampler.myUnit);
		}

		template <class Io>
		void Fields(Io& aIo, RecordOf<Io, StorageBufferInfo>& aBuffer)
		{
			aIo.Field(aBuffer.myName);
			aIo.Field(aBuffer.myRegister);
			aIo.Field(aBuffer.myBinding);
			aIo.Field(aBuffer.myWritable);
		}

		template <class Io>
		void Fields(Io& aIo, RecordOf<Io, VertexInputInfo>& aInput)
		{
			aIo.Field(aInput.mySemanticName);
			aIo.Field(aInput.mySemanticIndex);
			aIo.Field(aInput.myLocation);
			aIo.Field(aInput.myComponentType, ComponentType::UInt);
			aIo.Field(aInput.myComponentCount);
		}

		template <class Io>
		void Fields(Io& aIo, RecordOf<Io, ResourceBinding>& aResource)
		{
			aIo.Field(aResource.myName);
			aIo.Field(aResource.myType, ResourceType::UnorderedAccess);
			aIo.Field(aResource.myBindPoint);
			aIo.Field(aResource.myBindCount);
		}

		template <class Io>
		void Fields(Io& aIo, RecordOf<Io, ReflectedVariable>& aVariable)
		{
			aIo.Field(aVariable.myName);
			aIo.Field(aVariable.myStartOffset);
			aIo.Field(aVariable.mySize);
			aIo.Type(aVariable.myType);
			aIo.Field(aVariable.myDefaultValue);
		}

		template <class Io>
		void Fields(Io& aIo, RecordOf<Io, ReflectedConstantBuffer>& aBuffer)
		{
			aIo.Field(aBuffer.myName);
			aIo.Field(aBuffer.mySize);
			aIo.List(aBuffer.myVariables);
		}

		// Everything after the magic and the version.
		template <class Io>
		void Fields(Io& aIo, RecordOf<Io, CompiledShader>& aShader)
		{
			aIo.Field(aShader.myStage, Stage::Compute);
			aIo.Field(aShader.myGlsl);
			aIo.List(aShader.myUniformBlocks);
			aIo.List(aShader.myTextureSamplers);
			aIo.List(aShader.myStorageBuffers);
			aIo.List(aShader.myVertexInputs);
			aIo.List(aShader.myResources);
			aIo.List(aShader.myConstantBuffers);
		}

		// Defined after the Fields overloads so the ReflectedType one is visible here.
		void Writer::Type(const ReflectedType& aType) { Fields(*this, aType); }

		// Nested types take their minimum without their members.
		void Sizer::Type(ReflectedType&) { mySize += MinimumSize<ReflectedType>(); }

		// Checked before the increment, so the top-level type enters at depth 0 and each member
		// type one level deeper.
		void Reader::Type(ReflectedType& aType)
		{
			// Nesting deeper than any HLSL struct can only be a corrupt blob.
			if (myTypeDepth > MaxTypeDepth)
			{
				Fail();
				return;
			}
			++myTypeDepth;
			Fields(*this, aType);
			--myTypeDepth;
		}
	}

	// The magic and version are written by hand; ReadShaderBytecode checks them before any record
	// is read.
	std::vector<uint8_t> WriteShaderBytecode(const CompiledShader& aShader)
	{
		Writer out;
		for (char c : Magic)
		{
			out.U8(static_cast<uint8_t>(c));
		}
		out.U32(Version);
		Fields(out, aShader);
		return std::move(out.myBytes);
	}

	std::optional<CompiledShader> ReadShaderBytecode(const void* aData, size_t aSize)
	{
		// Nine bytes cover the magic, the version and the stage byte; any shorter tail is caught
		// by the reader's own checks.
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
		Fields(in, shader);
		// A failed read leaves the shader partly filled, so it is dropped rather than returned.
		if (!in.Ok())
		{
			return std::nullopt;
		}
		return shader;
	}
}
