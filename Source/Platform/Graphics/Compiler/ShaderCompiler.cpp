#include "ShaderCompiler.h"

#include "EmptyStructInterface.h"
#include "EntryParameters.h"
#include "GeometryClipDistances.h"
#include "HlslDeclarations.h"
#include "SampleMaskInput.h"

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/optimizer.hpp>
#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

namespace Platform::ShaderCompiler
{
	namespace
	{
		void InitializeOnce()
		{
			static std::once_flag once;
			std::call_once(once, [] { glslang::InitializeProcess(); });
		}

		bool StageFromProfile(std::string_view aProfile, Stage& outStage, EShLanguage& outLanguage)
		{
			const std::string_view prefix = aProfile.substr(0, 3);
			const std::string_view model = aProfile.size() > 3 ? aProfile.substr(3) : std::string_view();
			if (model != "4_0" && model != "4_1" && model != "5_0" && model != "5_1")
			{
				return false;
			}
			if (prefix == "vs_")
			{
				outStage = Stage::Vertex;
				outLanguage = EShLangVertex;
			}
			else if (prefix == "ps_")
			{
				outStage = Stage::Pixel;
				outLanguage = EShLangFragment;
			}
			else if (prefix == "gs_")
			{
				outStage = Stage::Geometry;
				outLanguage = EShLangGeometry;
			}
			else if (prefix == "cs_")
			{
				outStage = Stage::Compute;
				outLanguage = EShLangCompute;
			}
			else
			{
				return false;
			}
			return true;
		}

		// What the compiler needs of an include's text: whether it compiles as
		// written (see ReadsAsWritten), the text with its cbuffer statics moved
		// out, and its declarations. Shaders include the same few files again and again, so
		// the analysis is kept per text (content, not name: an edited file is
		// a new text) for every compile of the process.
		struct IncludeAnalysis
		{
			bool myPlain = false;
			std::string myHoisted;
			HlslDeclarations myDeclarations;
		};

		// Whether glslang can read a text as written: no macro or condition
		// changes its declarations, and it names no clip or cull distance
		// (the entry's inputs holding those are rewritten or refused first,
		// see EntryParameters.h, which takes the whole expanded text).
		bool ReadsAsWritten(std::string_view aText) { return IsPlainHlsl(aText) && !MentionsClipOrCullDistance(aText); }

		std::shared_ptr<const IncludeAnalysis> AnalyseInclude(std::string_view aText)
		{
			static std::mutex mutex;
			static std::unordered_map<std::string, std::shared_ptr<const IncludeAnalysis>> known;
			{
				std::lock_guard lock(mutex);
				if (const auto found = known.find(std::string(aText)); found != known.end())
				{
					return found->second;
				}
			}
			auto analysis = std::make_shared<IncludeAnalysis>();
			analysis->myPlain = ReadsAsWritten(aText);
			analysis->myHoisted = HoistStaticCbufferMembers(aText, true);
			if (analysis->myPlain)
			{
				analysis->myDeclarations = ParseHlslDeclarations(aText);
			}
			std::lock_guard lock(mutex);
			// Edited files leave their old texts behind; start over now and then.
			if (known.size() >= 512)
			{
				known.clear();
			}
			return known.try_emplace(std::string(aText), std::move(analysis)).first->second;
		}

		// The handler's buffers of one compile: each include (by name, type and
		// the buffer of the file that includes it) is asked for once, however
		// many passes read it, and closed when the compile ends.
		class IncludeCache
		{
		public:
			explicit IncludeCache(IncludeHandler* aHandler) : myHandler(aHandler) {}
			IncludeCache(const IncludeCache&) = delete;
			IncludeCache& operator=(const IncludeCache&) = delete;
			~IncludeCache()
			{
				for (const Entry& entry : myEntries)
				{
					if (entry.myData != nullptr)
					{
						myHandler->Close(entry.myData);
					}
				}
			}

			bool Open(IncludeType aType, const char* aFileName, const void* aParent, const void** outData, uint32_t* outSize)
			{
				for (const Entry& entry : myEntries)
				{
					if (entry.myType == aType && entry.myParent == aParent && entry.myName == aFileName)
					{
						*outData = entry.myData;
						*outSize = entry.mySize;
						return entry.myData != nullptr;
					}
				}
				Entry entry { aFileName, aType, aParent, nullptr, 0 };
				if (!myHandler->Open(aType, aFileName, aParent, &entry.myData, &entry.mySize))
				{
					entry.myData = nullptr;
				}
				myEntries.push_back(entry);
				*outData = entry.myData;
				*outSize = entry.mySize;
				return entry.myData != nullptr;
			}

		private:
			struct Entry
			{
				std::string myName;
				IncludeType myType;
				const void* myParent;
				const void* myData;
				uint32_t mySize;
			};
			IncludeHandler* myHandler;
			std::vector<Entry> myEntries;
		};

		// Bridges glslang's include callback to ours. glslang names the
		// including file by the header name we returned for it; we keep that
		// name -> buffer map so the callback gets the parent's buffer.
		class IncludeBridge : public glslang::TShader::Includer
		{
		public:
			// With aKeepTexts each include's text is kept for the declaration
			// reader, and glslang reads it with its cbuffer statics moved out.
			IncludeBridge(IncludeCache* aCache, std::string aSourceName, bool aKeepTexts = false)
				: myHandler(aCache), mySourceName(std::move(aSourceName)), myKeepTexts(aKeepTexts)
			{
			}

			// The analysis of every include opened, in the order they were opened.
			const std::vector<std::shared_ptr<const IncludeAnalysis>>& GetIncludes() const { return myIncludes; }

			IncludeResult* includeLocal(const char* aHeaderName, const char* aIncluderName, size_t) override
			{
				IncludeResult* result = Open(IncludeType::Local, aHeaderName, aIncluderName);
				myLastLocalFailure = result == nullptr ? std::string(aHeaderName) : std::string();
				return result;
			}

			IncludeResult* includeSystem(const char* aHeaderName, const char* aIncluderName, size_t) override
			{
				// glslang retries a failed "file" include as <file>; the
				// handler already searched every folder for it.
				if (myLastLocalFailure == aHeaderName)
				{
					myLastLocalFailure.clear();
					return nullptr;
				}
				return Open(IncludeType::System, aHeaderName, aIncluderName);
			}

			void releaseInclude(IncludeResult* aResult) override
			{
				delete aResult; // the cache closes the handler's buffers
			}

		private:
			IncludeResult* Open(IncludeType aType, const char* aHeaderName, const char* aIncluderName)
			{
				if (myHandler == nullptr)
				{
					return nullptr;
				}
				const void* parent = nullptr;
				if (aIncluderName != nullptr && mySourceName != aIncluderName)
				{
					const auto found = myBuffers.find(aIncluderName);
					parent = found != myBuffers.end() ? found->second : nullptr;
				}
				const void* data = nullptr;
				uint32_t size = 0;
				if (!myHandler->Open(aType, aHeaderName, parent, &data, &size) || data == nullptr)
				{
					return nullptr;
				}
				// A unique name per opened buffer (the same file name may be
				// opened from two folders).
				std::string name = aHeaderName;
				for (int n = 2; myBuffers.count(name) != 0 || name == mySourceName; ++n)
				{
					name = std::string(aHeaderName) + "#" + std::to_string(n);
				}
				myBuffers[name] = data;
				const char* text = static_cast<const char*>(data);
				size_t length = size;
				if (myKeepTexts)
				{
					myIncludes.push_back(AnalyseInclude(std::string_view(text, size)));
					if (!myIncludes.back()->myPlain)
					{
						return nullptr; // the text is read expanded instead, glslang must not see it as written
					}
					text = myIncludes.back()->myHoisted.data();
					length = myIncludes.back()->myHoisted.size();
				}
				return new IncludeResult(name, text, length, nullptr);
			}

			IncludeCache* myHandler;
			std::string mySourceName;
			bool myKeepTexts = false;
			std::unordered_map<std::string, const void*> myBuffers;
			std::string myLastLocalFailure;
			std::vector<std::shared_ptr<const IncludeAnalysis>> myIncludes;
		};

		std::string UpperCase(std::string aText)
		{
			for (char& c : aText)
			{
				c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
			}
			return aText;
		}

		// "TEXCOORD12" -> "TEXCOORD", 12. An index past what 32 bits hold
		// stays at the largest they do: it names no real register either way.
		void SplitSemantic(const std::string& aSemantic, std::string& outName, uint32_t& outIndex)
		{
			size_t digits = aSemantic.size();
			while (digits > 0 && std::isdigit(static_cast<unsigned char>(aSemantic[digits - 1])))
			{
				--digits;
			}
			outName = UpperCase(aSemantic.substr(0, digits));
			uint64_t index = 0;
			for (size_t i = digits; i < aSemantic.size(); ++i)
			{
				index = std::min<uint64_t>(index * 10 + static_cast<uint64_t>(aSemantic[i] - '0'), UINT32_MAX);
			}
			outIndex = static_cast<uint32_t>(index);
		}

		std::string ScalarName(const spirv_cross::SPIRType& aType)
		{
			switch (aType.basetype)
			{
			case spirv_cross::SPIRType::Int: return "int";
			case spirv_cross::SPIRType::UInt: return "uint";
			case spirv_cross::SPIRType::Boolean: return "bool";
			case spirv_cross::SPIRType::Half: return "half";
			case spirv_cross::SPIRType::Double: return "double";
			default: return "float";
			}
		}

		// cbuffer default values are legal HLSL; glslang warns that SPIR-V
		// cannot carry them (we read them from the source instead).
		std::string DropBenignWarnings(const std::string& aLog)
		{
			std::string out;
			size_t start = 0;
			while (start < aLog.size())
			{
				size_t end = aLog.find('\n', start);
				end = end == std::string::npos ? aLog.size() : end + 1;
				const std::string_view line(aLog.data() + start, end - start);
				if (!(line.substr(0, 8) == "WARNING:" && line.find("struct-member initializers ignored") != std::string_view::npos))
				{
					out.append(line);
				}
				start = end;
			}
			return out;
		}

		// Location of a varying by its semantic: TEXCOORD0-15 at 0-15, COLOR0-3
		// at 16-19, NORMAL, TANGENT, BINORMAL and POSITION0-1 at 20-24, any
		// other semantic hashed into 25-31.
		uint32_t VaryingLocation(const std::string& aSemantic)
		{
			std::string name;
			uint32_t index = 0;
			SplitSemantic(aSemantic, name, index);
			if (name == "TEXCOORD" && index < 16)
			{
				return index;
			}
			if (name == "COLOR" && index < 4)
			{
				return 16 + index;
			}
			if (index == 0 && name == "NORMAL")
			{
				return 20;
			}
			if (index == 0 && name == "TANGENT")
			{
				return 21;
			}
			if (index == 0 && name == "BINORMAL")
			{
				return 22;
			}
			if (name == "POSITION" && index < 2)
			{
				return 23 + index;
			}
			uint32_t hash = 2166136261u;
			for (char c : aSemantic)
			{
				hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
			}
			return 25 + hash % 7;
		}

		std::string Sanitize(const std::string& aName)
		{
			std::string out;
			for (char c : aName)
			{
				out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
			}
			return out;
		}

		uint32_t RoundUp16(uint32_t aValue) { return (aValue + 15u) & ~15u; }

		const HlslDeclaration* FindDeclaration(const std::vector<HlslDeclaration>* aDecls, const std::string& aName)
		{
			if (aDecls == nullptr)
			{
				return nullptr;
			}
			for (const HlslDeclaration& decl : *aDecls)
			{
				if (decl.myName == aName)
				{
					return &decl;
				}
			}
			return nullptr;
		}

		// Builds D3D-style reflection of cbuffer members from SPIR-V, using the
		// parsed HLSL for the names of types as written and default values.
		class CbufferReflector
		{
		public:
			CbufferReflector(const spirv_cross::Compiler& aCompiler, const HlslDeclarations& aDecls) : myCompiler(aCompiler), myDecls(aDecls) {}

			// Fills aType for member aIndex of struct aStruct; returns the D3D size.
			uint32_t ReflectMember(const spirv_cross::SPIRType& aStruct, uint32_t aIndex, const HlslDeclaration* aDecl, ReflectedType& outType, int aDepth)
			{
				const spirv_cross::SPIRType& type = myCompiler.get_type(aStruct.member_types[aIndex]);
				uint32_t elements = 0;
				uint32_t stride = 0;
				if (!type.array.empty())
				{
					elements = 1;
					for (uint32_t length : type.array)
					{
						elements *= std::max(1u, length);
					}
					stride = myCompiler.type_struct_member_array_stride(aStruct, aIndex);
				}
				outType.myElements = elements;
				uint32_t elementSize = 0;
				if (type.basetype == spirv_cross::SPIRType::Struct)
				{
					outType.myClass = TypeClass::Struct;
					outType.myName = myCompiler.get_name(type.self);
					if (outType.myName.empty())
					{
						outType.myName = myCompiler.get_name(type.parent_type);
					}
					const auto structDecls = myDecls.myStructs.find(outType.myName);
					const std::vector<HlslDeclaration>* members = structDecls != myDecls.myStructs.end() ? &structDecls->second : nullptr;
					for (uint32_t m = 0; m < type.member_types.size() && aDepth < 16; ++m)
					{
						ReflectedMember member;
						member.myName = myCompiler.get_member_name(type.self, m);
						if (member.myName.empty())
						{
							member.myName = myCompiler.get_member_name(type.parent_type, m);
						}
						member.myOffset = myCompiler.type_struct_member_offset(type, m);
						const uint32_t size = ReflectMember(type, m, FindDeclaration(members, member.myName), member.myType, aDepth + 1);
						elementSize = std::max(elementSize, member.myOffset + size);
						outType.myMembers.push_back(std::move(member));
					}
				}
				else
				{
					std::string scalar = ScalarName(type);
					uint32_t rows = 1;
					uint32_t columns = type.vecsize;
					bool rowMajor = false;
					if (type.columns > 1)
					{
						// HLSL rows are SPIR-V columns; glslang flips the
						// majority to keep D3D's bytes.
						rows = type.columns;
						columns = type.vecsize;
						rowMajor = !myCompiler.has_member_decoration(aStruct.self, aIndex, spv::DecorationRowMajor);
					}
					if (aDecl != nullptr && aDecl->myIsNumeric)
					{
						outType.myName = aDecl->myTypeName;
						rows = aDecl->myRows;
						columns = aDecl->myColumns;
						rowMajor = aDecl->myRowMajor;
					}
					else if (rows > 1)
					{
						outType.myName = scalar + std::to_string(rows) + "x" + std::to_string(columns);
					}
					else
					{
						outType.myName = columns > 1 ? scalar + std::to_string(columns) : scalar;
					}
					outType.myRows = rows;
					outType.myColumns = columns;
					if (rows > 1)
					{
						outType.myClass = TypeClass::Matrix;
						elementSize = rowMajor ? (rows - 1) * 16 + columns * 4 : (columns - 1) * 16 + rows * 4;
					}
					else
					{
						outType.myClass = columns > 1 ? TypeClass::Vector : TypeClass::Scalar;
						elementSize = columns * 4;
					}
					myRowMajor = rowMajor;
				}
				if (elements > 0)
				{
					return (elements - 1) * std::max(stride, RoundUp16(elementSize)) + elementSize;
				}
				return elementSize;
			}

			bool LastRowMajor() const { return myRowMajor; }

		private:
			const spirv_cross::Compiler& myCompiler;
			const HlslDeclarations& myDecls;
			bool myRowMajor = false;
		};

		// An integer default's 32 bits. The source's number (read as a double)
		// is truncated and clamped to [-2^31, aHighest]: a value outside what
		// the type holds has no defined conversion, and a negative uint keeps
		// the bits of the int it is (-1 gives all bits set).
		uint32_t ClampedIntegerWord(double aValue, double aHighest)
		{
			if (std::isnan(aValue))
			{
				return 0;
			}
			const double clamped = std::clamp(std::trunc(aValue), -2147483648.0, aHighest);
			return static_cast<uint32_t>(static_cast<int64_t>(clamped));
		}

		// The default value in D3D's packed layout.
		std::vector<uint8_t> PackDefault(const HlslDeclaration& aDecl, const ReflectedType& aType, uint32_t aSize, bool aRowMajor)
		{
			std::vector<uint8_t> bytes(aSize, 0);
			std::string scalar;
			uint32_t rows = 0;
			uint32_t columns = 0;
			SplitHlslTypeName(aDecl.myTypeName, scalar, rows, columns);
			const uint32_t perElement = aType.myRows * aType.myColumns;
			uint32_t elementStride = aType.myRows > 1 ? (aRowMajor ? aType.myRows : aType.myColumns) * 16 : RoundUp16(aType.myColumns * 4);
			for (size_t i = 0; i < aDecl.myDefault.size(); ++i)
			{
				const uint32_t element = static_cast<uint32_t>(i / perElement);
				const uint32_t component = static_cast<uint32_t>(i % perElement);
				const uint32_t row = component / aType.myColumns;
				const uint32_t column = component % aType.myColumns;
				uint32_t offset = element * elementStride;
				if (aType.myRows > 1)
				{
					offset += aRowMajor ? row * 16 + column * 4 : column * 16 + row * 4;
				}
				else
				{
					offset += column * 4;
				}
				if (offset + 4 > aSize)
				{
					break;
				}
				const double value = aDecl.myDefault[i];
				uint32_t word = 0;
				if (scalar == "int" || scalar == "min16int" || scalar == "min12int")
				{
					word = ClampedIntegerWord(value, 2147483647.0);
				}
				else if (scalar == "uint" || scalar == "dword" || scalar == "min16uint")
				{
					word = ClampedIntegerWord(value, 4294967295.0);
				}
				else if (scalar == "bool")
				{
					word = value != 0.0 ? 1u : 0u;
				}
				else
				{
					const float v = static_cast<float>(value);
					std::memcpy(&word, &v, 4);
				}
				std::memcpy(bytes.data() + offset, &word, 4);
			}
			return bytes;
		}

		// Whether std140 with explicit offsets can place every member where
		// the D3D packing put it.
		bool Std140Expressible(const spirv_cross::Compiler& aCompiler, const spirv_cross::SPIRType& aStruct)
		{
			uint32_t end = 0;
			for (uint32_t m = 0; m < aStruct.member_types.size(); ++m)
			{
				const spirv_cross::SPIRType& type = aCompiler.get_type(aStruct.member_types[m]);
				const uint32_t offset = aCompiler.type_struct_member_offset(aStruct, m);
				const bool aggregate = !type.array.empty() || type.columns > 1 || type.basetype == spirv_cross::SPIRType::Struct;
				const uint32_t align = aggregate ? 16 : type.vecsize == 1 ? 4 : type.vecsize == 2 ? 8 : 16;
				if (offset % align != 0 || offset < end)
				{
					return false;
				}
				if (type.basetype == spirv_cross::SPIRType::Struct && !Std140Expressible(aCompiler, type))
				{
					return false;
				}
				const uint32_t size = static_cast<uint32_t>(aCompiler.get_declared_struct_member_size(aStruct, m));
				end = offset + (aggregate ? RoundUp16(size) : size);
			}
			return true;
		}

		bool SameBasicType(const spirv_cross::Compiler& aCompiler, const spirv_cross::SPIRType& aType, spirv_cross::SPIRType::BaseType& ioCommon, bool aFirst = true)
		{
			bool first = aFirst;
			for (uint32_t m = 0; m < aType.member_types.size(); ++m)
			{
				const spirv_cross::SPIRType& type = aCompiler.get_type(aType.member_types[m]);
				if (type.basetype == spirv_cross::SPIRType::Struct)
				{
					if (!SameBasicType(aCompiler, type, ioCommon, first))
					{
						return false;
					}
					first = false;
					continue;
				}
				if (!first && type.basetype != ioCommon)
				{
					return false;
				}
				ioCommon = type.basetype;
				first = false;
			}
			return true;
		}

		struct CrossResult
		{
			bool myOk = false;
			std::string myError;
		};

		// Rewrites "uniform vec4 name[N];" (a flattened block) as a std140 block
		// at the given binding: identical bytes, and it binds like a cbuffer.
		std::string WrapFlattenedBlocks(const std::string& aGlsl, const std::map<std::string, uint32_t>& aBindings)
		{
			std::string out = aGlsl;
			for (const auto& [name, binding] : aBindings)
			{
				for (const char* type : { "vec4", "uvec4", "ivec4" })
				{
					const std::string declaration = std::string("uniform ") + type + " " + name + "[";
					const size_t at = out.find(declaration);
					if (at == std::string::npos)
					{
						continue;
					}
					const size_t close = out.find("];", at);
					if (close == std::string::npos)
					{
						break;
					}
					const std::string count = out.substr(at + declaration.size(), close - at - declaration.size());
					const std::string wrapped = "layout(binding = " + std::to_string(binding) + ", std140) uniform " + name + "_block { " + type +
						" " + name + "[" + count + "]; };";
					out.replace(at, close + 2 - at, wrapped);
					break;
				}
			}
			return out;
		}

		// What a glslang module needs before GLSL can express it. HLSL lets a
		// texture live in a local ("Texture2D t = g_tx[i];") and take texture
		// offsets from loop counters; SPIR-V keeps both as written, GLSL has
		// neither (opaque locals, offsets that are not constant expressions).
		struct SpirvNeeds
		{
			bool myOpaqueLocals = false;
			uint32_t myVariableOffsets = 0; // non-gather image reads with a run-time offset
		};

		constexpr uint32_t theImageOperandOffset = 0x10;

		// Word index of the image-operand mask of an image instruction, 0 when
		// the instruction has none; gathers may take run-time offsets in GLSL.
		uint32_t ImageOperandsWord(uint32_t aOpcode, bool& outGather)
		{
			outGather = false;
			switch (aOpcode)
			{
			case 87: case 88: case 91: case 92: case 95: case 98: return 5; // sample, sample proj, fetch, read
			case 89: case 90: case 93: case 94: return 6;                     // depth-compare samples
			case 96: case 97: outGather = true; return 6;                     // gathers
			default: return 0;
			}
		}

		SpirvNeeds ScanSpirv(const std::vector<uint32_t>& aSpirv)
		{
			SpirvNeeds needs;
			std::unordered_map<uint32_t, uint32_t> typeOpcode;  // type id -> its OpType*
			std::unordered_map<uint32_t, uint32_t> elementType; // array / pointer type id -> element type id
			auto opaque = [&](uint32_t aType) {
				for (int depth = 0; depth < 8; ++depth)
				{
					const auto op = typeOpcode.find(aType);
					if (op == typeOpcode.end())
					{
						return false;
					}
					if (op->second == 25 || op->second == 26 || op->second == 27) // image, sampler, sampled image
					{
						return true;
					}
					const auto element = elementType.find(aType);
					if (element == elementType.end())
					{
						return false;
					}
					aType = element->second;
				}
				return false;
			};
			for (size_t at = 5; at < aSpirv.size();)
			{
				const uint32_t opcode = aSpirv[at] & 0xffffu;
				const uint32_t words = aSpirv[at] >> 16;
				if (words == 0 || at + words > aSpirv.size())
				{
					break;
				}
				if ((opcode == 25 || opcode == 26 || opcode == 27) && words > 1)
				{
					typeOpcode[aSpirv[at + 1]] = opcode;
				}
				else if ((opcode == 28 || opcode == 29) && words > 2) // array, runtime array
				{
					typeOpcode[aSpirv[at + 1]] = opcode;
					elementType[aSpirv[at + 1]] = aSpirv[at + 2];
				}
				else if (opcode == 32 && words > 3) // pointer
				{
					typeOpcode[aSpirv[at + 1]] = opcode;
					elementType[aSpirv[at + 1]] = aSpirv[at + 3];
				}
				else if (opcode == 59 && words > 3 && aSpirv[at + 3] == 7 && opaque(aSpirv[at + 1])) // function-scope variable
				{
					needs.myOpaqueLocals = true;
				}
				bool gather = false;
				const uint32_t mask = ImageOperandsWord(opcode, gather);
				if (mask != 0 && mask < words && !gather && (aSpirv[at + mask] & theImageOperandOffset) != 0)
				{
					++needs.myVariableOffsets;
				}
				at += words;
			}
			return needs;
		}

		// Resolves opaque locals to the resources they copy and, when texture
		// offsets come from loop counters, unrolls the loops (marking them for
		// unrolling first, as the D3D compiler unrolls such loops itself) and
		// folds the offsets into constants. False with the optimiser's words.
		//
		bool LegalizeSpirv(std::vector<uint32_t>& ioSpirv, bool aUnrollLoops, std::string& outError);

		// Opaque locals alone need only the first half of SPIRV-Tools'
		// legalisation (inlining, then the loads and stores of locals folded
		// away), at half its cost. False when that leaves an opaque local: the
		// whole legalisation then runs on the original module (as it does
		// when the translation of this result fails).
		bool ResolveOpaqueLocals(std::vector<uint32_t>& ioSpirv)
		{
			spvtools::Optimizer optimizer(SPV_ENV_VULKAN_1_0);
			optimizer.SetMessageConsumer([](spv_message_level_t, const char*, const spv_position_t&, const char*) {});
			optimizer.RegisterPass(spvtools::CreateWrapOpKillPass())
				.RegisterPass(spvtools::CreateDeadBranchElimPass())
				.RegisterPass(spvtools::CreateMergeReturnPass())
				.RegisterPass(spvtools::CreateInlineExhaustivePass())
				.RegisterPass(spvtools::CreateEliminateDeadFunctionsPass())
				.RegisterPass(spvtools::CreatePrivateToLocalPass())
				.RegisterPass(spvtools::CreateLocalSingleBlockLoadStoreElimPass())
				.RegisterPass(spvtools::CreateLocalSingleStoreElimPass())
				.RegisterPass(spvtools::CreateAggressiveDCEPass())
				.RegisterPass(spvtools::CreateScalarReplacementPass(0))
				.RegisterPass(spvtools::CreateLocalSingleBlockLoadStoreElimPass())
				.RegisterPass(spvtools::CreateLocalSingleStoreElimPass())
				.RegisterPass(spvtools::CreateAggressiveDCEPass());
			spvtools::OptimizerOptions options;
			options.set_run_validator(false);
			std::vector<uint32_t> resolved;
			if (!optimizer.Run(ioSpirv.data(), ioSpirv.size(), &resolved, options) || ScanSpirv(resolved).myOpaqueLocals)
			{
				return false;
			}
			ioSpirv = std::move(resolved);
			return true;
		}

		bool LegalizeSpirv(std::vector<uint32_t>& ioSpirv, bool aUnrollLoops, std::string& outError)
		{
			if (aUnrollLoops)
			{
				constexpr uint32_t unroll = 0x1, dontUnroll = 0x2;
				for (size_t at = 5; at < ioSpirv.size();)
				{
					const uint32_t words = ioSpirv[at] >> 16;
					if (words == 0)
					{
						break;
					}
					if ((ioSpirv[at] & 0xffffu) == 246 && words > 3 && (ioSpirv[at + 3] & dontUnroll) == 0) // loop merge
					{
						ioSpirv[at + 3] |= unroll;
					}
					at += words;
				}
			}
			spvtools::Optimizer optimizer(SPV_ENV_VULKAN_1_0);
			std::string messages;
			optimizer.SetMessageConsumer([&messages](spv_message_level_t aLevel, const char*, const spv_position_t&, const char* aMessage) {
				if (aLevel <= SPV_MSG_ERROR)
				{
					messages += aMessage;
					messages += "\n";
				}
			});
			optimizer.RegisterLegalizationPasses();
			if (aUnrollLoops)
			{
				optimizer.RegisterPass(spvtools::CreateLoopUnrollPass(true));
				optimizer.RegisterPass(spvtools::CreateCCPPass());
				optimizer.RegisterPass(spvtools::CreateSimplificationPass());
				optimizer.RegisterPass(spvtools::CreateAggressiveDCEPass());
			}
			// The module is not valid Vulkan SPIR-V before legalisation (that is
			// why it runs), so the validator stays out of it.
			spvtools::OptimizerOptions options;
			options.set_run_validator(false);
			std::vector<uint32_t> optimized;
			if (!optimizer.Run(ioSpirv.data(), ioSpirv.size(), &optimized, options))
			{
				outError = "the SPIR-V legalisation failed: " + messages;
				return false;
			}
			ioSpirv = std::move(optimized);
			return true;
		}

		// Position of each global resource and cbuffer among the shader's
		// declarations (glslang keeps its linker objects in declaration order;
		// SPIR-V lists variables in the order the code first uses them).
		using DeclarationOrder = std::unordered_map<std::string, uint32_t>;

		DeclarationOrder ReadDeclarationOrder(const glslang::TIntermediate& aIntermediate)
		{
			DeclarationOrder order;
			glslang::TIntermAggregate* root = aIntermediate.getTreeRoot() != nullptr ? aIntermediate.getTreeRoot()->getAsAggregate() : nullptr;
			if (root == nullptr)
			{
				return order;
			}
			for (TIntermNode* node : root->getSequence())
			{
				glslang::TIntermAggregate* objects = node != nullptr ? node->getAsAggregate() : nullptr;
				if (objects == nullptr || objects->getOp() != glslang::EOpLinkerObjects)
				{
					continue;
				}
				for (TIntermNode* object : objects->getSequence())
				{
					const glslang::TIntermSymbol* symbol = object != nullptr ? object->getAsSymbolNode() : nullptr;
					if (symbol == nullptr)
					{
						continue;
					}
					const glslang::TType& type = symbol->getType();
					std::string name(type.getBasicType() == glslang::EbtBlock ? type.getTypeName().c_str() : symbol->getName().c_str());
					if (name.compare(0, theCbufferNamePrefix.size(), theCbufferNamePrefix) == 0)
					{
						name.erase(0, theCbufferNamePrefix.size());
					}
					order.try_emplace(name, static_cast<uint32_t>(order.size()));
				}
			}
			return order;
		}

		// Integer, bool and double values are not interpolated: GL refuses a
		// pixel-shader input of such a type unless it is flat. glslang marks
		// the top-level ones but not members of nested structs.
		bool NeedsFlatInterpolation(const spirv_cross::Compiler& aCompiler, const spirv_cross::SPIRType& aType)
		{
			switch (aType.basetype)
			{
			case spirv_cross::SPIRType::Int:
			case spirv_cross::SPIRType::UInt:
			case spirv_cross::SPIRType::Boolean:
			case spirv_cross::SPIRType::Int64:
			case spirv_cross::SPIRType::UInt64:
			case spirv_cross::SPIRType::Double:
				return true;
			case spirv_cross::SPIRType::Struct:
				return std::any_of(aType.member_types.begin(), aType.member_types.end(), [&](spirv_cross::TypeID aMember) { return NeedsFlatInterpolation(aCompiler, aCompiler.get_type(aMember)); });
			default:
				return false;
			}
		}

		bool Translate(std::vector<uint32_t> aSpirv, Stage aStage, const HlslDeclarations& aDecls, const DeclarationOrder& aOrder, CompiledShader& outShader, std::string& outError)
		{
			{
				try
				{
					CompiledShader shader;
					shader.myStage = aStage;
					static const char* const prefixes[] = { "vs_", "ps_", "gs_", "cs_" };
					const std::string stagePrefix = prefixes[static_cast<int>(aStage)];
					spirv_cross::CompilerGLSL glsl(aSpirv);
					spirv_cross::CompilerGLSL::Options options;
					options.version = 450;
					options.es = false;
					options.vulkan_semantics = false;
					options.vertex.support_nonzero_base_instance = false;
					glsl.set_common_options(options);

					auto active = glsl.get_active_interface_variables();
					spirv_cross::ShaderResources resources = glsl.get_shader_resources(active);
					glsl.set_enabled_interface_variables(std::move(active));
					for (const auto& r : resources.uniform_buffers)
					{
						const std::string& block = glsl.get_name(r.base_type_id);
						if (block.compare(0, theCbufferNamePrefix.size(), theCbufferNamePrefix) == 0)
						{
							glsl.set_name(r.base_type_id, block.substr(theCbufferNamePrefix.size()));
						}
					}

					// D3D registers: explicit ones from the source, then the lowest
					// free register of the class for the others.
					std::map<uint32_t, uint32_t> registers; // variable id -> register
					// An array takes one register per element, as in D3D.
					auto registerCount = [&](const spirv_cross::Resource& aResource) {
						const spirv_cross::SPIRType& type = glsl.get_type(aResource.type_id);
						uint32_t count = 1;
						for (uint32_t length : type.array)
						{
							count *= std::max(1u, length);
						}
						return count;
					};
					auto assignRegisters = [&](const spirv_cross::SmallVector<spirv_cross::Resource>& aList, char aClass, std::set<uint32_t>& aUsed,
											   bool aUseBlockName) {
						std::vector<std::pair<uint32_t, const spirv_cross::Resource*>> floating; // declaration position, resource
						for (const auto& r : aList)
						{
							const std::string name = aUseBlockName && !glsl.get_name(r.base_type_id).empty() ? glsl.get_name(r.base_type_id) : r.name;
							const auto found = aDecls.myRegisters.find(name);
							if (found != aDecls.myRegisters.end() && found->second.size() > 1 && found->second.size() < 8 && found->second[0] == aClass &&
								std::all_of(found->second.begin() + 1, found->second.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
							{
								const uint32_t reg = static_cast<uint32_t>(std::stoul(found->second.substr(1)));
								registers[r.id] = reg;
								for (uint32_t i = 0; i < registerCount(r); ++i)
								{
									aUsed.insert(reg + i);
								}
							}
							else
							{
								// D3D numbers the others in declaration order ($Globals first).
								const auto declared = aOrder.find(name);
								const uint32_t position = name == "$Global" ? 0 : declared != aOrder.end() ? declared->second + 1 : UINT32_MAX;
								floating.emplace_back(position, &r);
							}
						}
						std::stable_sort(floating.begin(), floating.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
						for (const auto& [position, r] : floating)
						{
							// The lowest register with room for every element.
							const uint32_t count = registerCount(*r);
							auto fits = [&](uint32_t aFirst) {
								for (uint32_t i = 0; i < count; ++i)
								{
									if (aUsed.count(aFirst + i) != 0)
									{
										return false;
									}
								}
								return true;
							};
							uint32_t free = 0;
							while (!fits(free))
							{
								++free;
							}
							registers[r->id] = free;
							for (uint32_t i = 0; i < count; ++i)
							{
								aUsed.insert(free + i);
							}
						}
					};
					auto registerOf = [&](spirv_cross::ID aId, std::set<uint32_t>&) -> uint32_t { return registers[aId]; };
					std::set<uint32_t> usedB;
					std::set<uint32_t> usedT;
					std::set<uint32_t> usedS;
					std::set<uint32_t> usedU;
					assignRegisters(resources.uniform_buffers, 'b', usedB, true);
					assignRegisters(resources.separate_images, 't', usedT, false);
					assignRegisters(resources.separate_samplers, 's', usedS, false);
					spirv_cross::SmallVector<spirv_cross::Resource> readOnlyBuffers;
					spirv_cross::SmallVector<spirv_cross::Resource> writableBuffers = resources.storage_images;
					for (const auto& r : resources.storage_buffers)
					{
						(glsl.get_buffer_block_flags(r.id).get(spv::DecorationNonWritable) ? readOnlyBuffers : writableBuffers).push_back(r);
					}
					assignRegisters(readOnlyBuffers, 't', usedT, false);
					assignRegisters(writableBuffers, 'u', usedU, false);

					// Constant buffers.
					CbufferReflector reflector(glsl, aDecls);
					std::map<std::string, uint32_t> flattenedBindings;
					for (const auto& r : resources.uniform_buffers)
					{
						const spirv_cross::SPIRType& type = glsl.get_type(r.base_type_id);
						std::string name = glsl.get_name(r.base_type_id);
						if (name.empty())
						{
							name = r.name;
						}
						const bool isGlobals = name == "$Global";
						if (isGlobals)
						{
							name = "$Globals";
						}
						const uint32_t reg = registerOf(r.id, usedB);
						const uint32_t binding = UniformBlockBinding(aStage, reg);

						ReflectedConstantBuffer buffer;
						buffer.myName = name;
						buffer.mySize = RoundUp16(static_cast<uint32_t>(glsl.get_declared_struct_size(type)));
						const std::vector<HlslDeclaration>* decls = nullptr;
						if (isGlobals)
						{
							decls = &aDecls.myGlobals;
						}
						else if (auto found = aDecls.myConstantBuffers.find(name); found != aDecls.myConstantBuffers.end())
						{
							decls = &found->second;
						}
						for (uint32_t m = 0; m < type.member_types.size(); ++m)
						{
							ReflectedVariable variable;
							variable.myName = glsl.get_member_name(r.base_type_id, m);
							variable.myStartOffset = glsl.type_struct_member_offset(type, m);
							const HlslDeclaration* decl = FindDeclaration(decls, variable.myName);
							variable.mySize = reflector.ReflectMember(type, m, decl, variable.myType, 0);
							if (decl != nullptr && decl->myHasDefault && decl->myIsNumeric)
							{
								variable.myDefaultValue = PackDefault(*decl, variable.myType, variable.mySize, reflector.LastRowMajor());
							}
							buffer.myVariables.push_back(std::move(variable));
						}
						shader.myUniformBlocks.push_back({ name, reg, binding, buffer.mySize });
						shader.myResources.push_back({ name, ResourceType::ConstantBuffer, reg, 1 });
						shader.myConstantBuffers.push_back(std::move(buffer));

						glsl.unset_decoration(r.id, spv::DecorationDescriptorSet);
						glsl.set_decoration(r.id, spv::DecorationBinding, binding);
						// GL merges same-named blocks of the stages of a program;
						// a stage prefix keeps each stage's block (and binding) its own.
						const std::string blockName = stagePrefix + Sanitize(name);
						const std::string instance = "cb_" + Sanitize(name);
						glsl.set_name(r.base_type_id, blockName);
						glsl.set_name(r.id, instance);
						if (!Std140Expressible(glsl, type))
						{
							// D3D packing std140 cannot state (a float3 right
							// after a float): a vec4 array keeps the bytes.
							spirv_cross::SPIRType::BaseType common {};
							if (!SameBasicType(glsl, type, common))
							{
								outError = "cbuffer " + name + " packs values D3D-style that GLSL cannot express unless all its members have one basic type";
								return false;
							}
							glsl.flatten_buffer_block(r.id);
							// The flattened array is named after the block.
							flattenedBindings[blockName] = binding;
						}
					}

					// Textures and samplers: D3D registers, then GL units.
					std::unordered_map<uint32_t, uint32_t> textureRegisters;
					std::unordered_map<uint32_t, uint32_t> textureCounts;
					std::unordered_map<uint32_t, uint32_t> samplerRegisters;
					for (const auto& r : resources.separate_images)
					{
						const uint32_t reg = registerOf(r.id, usedT);
						textureRegisters[r.id] = reg;
						textureCounts[r.id] = registerCount(r);
						shader.myResources.push_back({ r.name, ResourceType::Texture, reg, registerCount(r) });
					}
					for (const auto& r : resources.separate_samplers)
					{
						const uint32_t reg = registerOf(r.id, usedS);
						samplerRegisters[r.id] = reg;
						shader.myResources.push_back({ r.name, ResourceType::Sampler, reg, 1 });
					}
					for (const auto& r : resources.storage_buffers)
					{
						const bool writable = !glsl.get_buffer_block_flags(r.id).get(spv::DecorationNonWritable);
						const uint32_t reg = registerOf(r.id, writable ? usedU : usedT);
						shader.myStorageBuffers.push_back({ r.name, reg, reg, writable });
						shader.myResources.push_back({ r.name, writable ? ResourceType::UnorderedAccess : ResourceType::StructuredBuffer, reg, 1 });
						glsl.unset_decoration(r.id, spv::DecorationDescriptorSet);
						glsl.set_decoration(r.id, spv::DecorationBinding, reg);
					}
					for (const auto& r : resources.storage_images)
					{
						const uint32_t reg = registerOf(r.id, usedU);
						shader.myResources.push_back({ r.name, ResourceType::UnorderedAccess, reg, 1 });
						glsl.unset_decoration(r.id, spv::DecorationDescriptorSet);
						glsl.set_decoration(r.id, spv::DecorationBinding, reg);
					}

					const spirv_cross::VariableID dummy = glsl.build_dummy_sampler_for_combined_images();
					glsl.build_combined_image_samplers();
					std::set<uint32_t> usedUnits;
					uint32_t extraUnit = ExtraTextureUnitBase + static_cast<uint32_t>(aStage) * 16;
					for (const auto& combined : glsl.get_combined_image_samplers())
					{
						// Only the shader's own textures bind: an image that is no
						// resource (a texture held in a local the legalisation
						// could not resolve) would sample whatever unit 0 holds.
						if (textureRegisters.count(combined.image_id) == 0)
						{
							outError = "texture '" + glsl.get_name(combined.image_id) + "' is not one of the shader's resources (a texture copied through a local that cannot be resolved at compile time)";
							return false;
						}
						const uint32_t textureRegister = textureRegisters[combined.image_id];
						const uint32_t count = textureCounts[combined.image_id];
						const int32_t samplerRegister = (combined.sampler_id == dummy || samplerRegisters.count(combined.sampler_id) == 0)
							? -1 : static_cast<int32_t>(samplerRegisters[combined.sampler_id]);
						// An array's elements sit at consecutive units from its first.
						bool ownUnits = true;
						for (uint32_t i = 0; i < count; ++i)
						{
							ownUnits = ownUnits && usedUnits.count(textureRegister + i) == 0;
						}
						const uint32_t firstUnit = ownUnits ? textureRegister : extraUnit;
						if (!ownUnits)
						{
							extraUnit += count;
						}
						for (uint32_t i = 0; i < count; ++i)
						{
							TextureSamplerInfo info;
							info.myTextureName = glsl.get_name(combined.image_id);
							info.myTextureRegister = textureRegister + i;
							info.mySamplerRegister = samplerRegister;
							info.myUnit = firstUnit + i;
							usedUnits.insert(info.myUnit);
							shader.myTextureSamplers.push_back(std::move(info));
						}
						glsl.set_name(combined.combined_id, stagePrefix + Sanitize(glsl.get_name(combined.image_id)) +
							(samplerRegister < 0 ? std::string() : "_" + Sanitize(glsl.get_name(combined.sampler_id))));
						glsl.unset_decoration(combined.combined_id, spv::DecorationDescriptorSet);
						glsl.set_decoration(combined.combined_id, spv::DecorationBinding, firstUnit);
					}

					// Stage interfaces: vertex inputs keep their locations for
					// the input layout; varyings link by semantic name, as D3D
					// matches them.
					auto semanticOf = [&](spirv_cross::ID aId) -> std::string {
						return glsl.get_decoration_string(aId, spv::DecorationHlslSemanticGOOGLE);
					};
					// Varyings between stages link by location; the location comes
					// from the semantic alone, so separately compiled stages agree.
					std::map<uint32_t, std::string> usedLocations[2];
					std::string varyingError;
					std::vector<ClipDistanceVarying> clipDistances;
					auto placeVarying = [&](const spirv_cross::Resource& aResource, int aDirection) {
						if (glsl.has_decoration(aResource.id, spv::DecorationBuiltIn))
						{
							return;
						}
						const std::string semantic = UpperCase(semanticOf(aResource.id));
						if (semantic.empty())
						{
							return;
						}
						ClipDistanceVarying clip;
						if (aStage == Stage::Geometry && ReadRenamedClipSemantic(semantic, clip.myCull, clip.mySemanticIndex))
						{
							// Read from gl_in[] or written to the distance array by the patch below.
							const spirv_cross::SPIRType& type = glsl.get_type(aResource.type_id);
							clip.myOutput = aDirection == 1;
							clip.myComponents = type.vecsize;
							const size_t dimensions = type.array.size();
							clip.myVertices = !clip.myOutput && dimensions > 0 ? type.array.back() : 0;
							const size_t memberDimensions = dimensions - (clip.myOutput ? 0 : std::min<size_t>(dimensions, 1));
							clip.myElements = memberDimensions > 0 ? type.array.front() : 0;
							clip.myName = std::string(clip.myOutput ? "korvel_clip_out_" : "korvel_clip_in_") + std::to_string(clipDistances.size());
							glsl.set_name(aResource.id, clip.myName);
							clipDistances.push_back(std::move(clip));
							return;
						}
						const uint32_t location = VaryingLocation(semantic);
						auto [it, inserted] = usedLocations[aDirection].emplace(location, semantic);
						if (!inserted && it->second != semantic && varyingError.empty())
						{
							varyingError = "semantics " + it->second + " and " + semantic + " share varying location " + std::to_string(location) + "; rename one";
						}
						glsl.set_decoration(aResource.id, spv::DecorationLocation, location);
					};
					for (const auto& r : resources.stage_inputs)
					{
						if (aStage == Stage::Vertex)
						{
							if (glsl.has_decoration(r.id, spv::DecorationBuiltIn))
							{
								continue;
							}
							VertexInputInfo input;
							SplitSemantic(semanticOf(r.id), input.mySemanticName, input.mySemanticIndex);
							input.myLocation = glsl.get_decoration(r.id, spv::DecorationLocation);
							const spirv_cross::SPIRType& type = glsl.get_type(r.type_id);
							input.myComponentType = type.basetype == spirv_cross::SPIRType::Int ? ComponentType::Int
								: type.basetype == spirv_cross::SPIRType::UInt ? ComponentType::UInt : ComponentType::Float;
							input.myComponentCount = type.vecsize;
							shader.myVertexInputs.push_back(std::move(input));
						}
						else if (aStage != Stage::Compute)
						{
							placeVarying(r, 0);
							if (aStage == Stage::Pixel && !glsl.has_decoration(r.id, spv::DecorationBuiltIn) && NeedsFlatInterpolation(glsl, glsl.get_type(r.type_id)))
							{
								glsl.set_decoration(r.id, spv::DecorationFlat);
							}
						}
					}
					if (aStage == Stage::Vertex || aStage == Stage::Geometry)
					{
						for (const auto& r : resources.stage_outputs)
						{
							placeVarying(r, 1);
						}
					}
					if (!varyingError.empty())
					{
						outError = varyingError;
						return false;
					}

					std::string text = glsl.compile();
					if (!clipDistances.empty())
					{
						AssignClipOffsets(clipDistances);
						text = PatchGeometryClipDistances(text, clipDistances);
						if (text.empty())
						{
							outError = "the geometry shader's clip or cull distances could not be routed through gl_in[]";
							return false;
						}
					}
					if (!flattenedBindings.empty())
					{
						text = WrapFlattenedBlocks(text, flattenedBindings);
					}
					shader.myGlsl = std::move(text);
					std::sort(shader.myResources.begin(), shader.myResources.end(), [](const ResourceBinding& a, const ResourceBinding& b) {
						static constexpr int order[] = { 3, 1, 0, 1, 2 }; // samplers, textures, UAVs, cbuffers
						const int ra = order[static_cast<int>(a.myType)];
						const int rb = order[static_cast<int>(b.myType)];
						return ra != rb ? ra < rb : a.myBindPoint < b.myBindPoint;
					});
					outShader = std::move(shader);
					return true;
				}
				catch (const spirv_cross::CompilerError& error)
				{
					outError = error.what();
				}
			}
			return false;
		}
	}

	CompileResult Compile(std::string_view aSource, std::string_view aSourceName, IncludeHandler* aIncludes,
		std::string_view aEntryPoint, std::string_view aProfile, uint32_t aFlags)
	{
		CompileResult result;
		Stage stage = Stage::Vertex;
		EShLanguage language = EShLangVertex;
		const std::string sourceName(aSourceName);
		if (!StageFromProfile(aProfile, stage, language))
		{
			result.myMessages = sourceName + ": error: unknown profile '" + std::string(aProfile) + "'\n";
			return result;
		}
		InitializeOnce();

		const char* name = sourceName.c_str();
		const std::string entryPoint(aEntryPoint);
		const EShMessages messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslOffsets);

		// glslang keeps the addresses of the text pointer and its length until
		// it parses: each shader's pair lives here.
		struct Text
		{
			const char* myText = nullptr;
			int myLength = 0;
		};
		Text texts[3];
		auto makeShader = [&](const std::string& aText, Text& aSlot) {
			auto shader = std::make_unique<glslang::TShader>(language);
			aSlot.myText = aText.c_str();
			aSlot.myLength = static_cast<int>(aText.size());
			shader->setStringsWithLengthsAndNames(&aSlot.myText, &aSlot.myLength, &name, 1);
			shader->setEntryPoint(entryPoint.c_str());
			shader->setSourceEntryPoint(entryPoint.c_str());
			shader->setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
			shader->setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
			shader->setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
			shader->setEnvTargetHlslFunctionality1();
			shader->setHlslIoMapping(true);
			shader->setAutoMapLocations(true);
			return shader;
		};

		// SPIR-V loses what D3D reflection reports from the source (cbuffer
		// defaults, type names as written), so the declarations are read from
		// the text the compiler sees. Usually that is the files as written:
		// one parse, each include read once through the bridge, which keeps
		// the files' texts and hands them over with cbuffer statics moved out.
		// When a file has macros or conditionals (beyond an include guard) the
		// text as written is not what compiles: the source is then
		// preprocessed first and the expanded text read and parsed instead,
		// its #line marks keeping the messages' file names and lines.
		const std::string source = HoistStaticCbufferMembers(aSource, true);
		std::string expanded;
		std::string log;
		HlslDeclarations declarations;
		std::unique_ptr<IncludeCache> cache = aIncludes != nullptr ? std::make_unique<IncludeCache>(aIncludes) : nullptr;
		std::unique_ptr<glslang::TShader> shader;
		bool parsed = false;
		// Geometry shaders always take the expanded text: clip and cull
		// distances in their input are renamed there before glslang, which
		// crashes on them, reads the text (see GeometryClipDistances.h).
		if (language != EShLangGeometry && ReadsAsWritten(aSource))
		{
			shader = makeShader(source, texts[0]);
			IncludeBridge includes(cache.get(), sourceName, true);
			parsed = shader->parse(GetDefaultResources(), 100, false, messages, includes);
			bool plain = true;
			for (const auto& included : includes.GetIncludes())
			{
				plain = plain && included->myPlain;
			}
			if (plain)
			{
				log = shader->getInfoLog();
				declarations = ParseHlslDeclarations(aSource);
				std::set<std::string_view> seen;
				for (const auto& included : includes.GetIncludes())
				{
					// A guarded file included twice is read once.
					if (seen.insert(included->myHoisted).second)
					{
						MergeHlslDeclarations(declarations, included->myDeclarations);
					}
				}
			}
			else
			{
				shader.reset();
			}
		}
		if (!shader)
		{
			std::string preprocessed;
			{
				const std::string original(aSource);
				auto preprocessor = makeShader(original, texts[1]);
				IncludeBridge includes(cache.get(), sourceName);
				const bool ok = preprocessor->preprocess(GetDefaultResources(), 100, ENoProfile, false, false, messages, &preprocessed, includes);
				log = preprocessor->getInfoLog();
				if (!ok)
				{
					result.myMessages = log.empty() ? sourceName + ": error: preprocessing failed\n" : log;
					return result;
				}
			}
			declarations = ParseHlslDeclarations(preprocessed);
			expanded = HoistStaticCbufferMembers(preprocessed, true);
			if (const std::string refused = RefuseUnreadableEntryInputs(expanded, entryPoint, stage); !refused.empty())
			{
				result.myMessages = log + sourceName + ": error: " + refused + "\n";
				return result;
			}
			if (language == EShLangGeometry && MentionsClipOrCullDistance(expanded))
			{
				expanded = RenameGeometryClipInputs(expanded, entryPoint);
			}
			shader = makeShader(expanded, texts[2]);
			glslang::TShader::ForbidIncluder noIncludes;
			parsed = shader->parse(GetDefaultResources(), 100, false, messages, noIncludes);
			log += shader->getInfoLog();
		}
		log = DropBenignWarnings(log);
		if (!parsed)
		{
			result.myMessages = log.empty() ? sourceName + ": error: compilation failed\n" : log;
			return result;
		}
		glslang::TProgram program;
		program.addShader(shader.get());
		const bool linked = program.link(messages) && program.mapIO();
		log += program.getInfoLog();
		if (log.find("Entry point not found") != std::string::npos)
		{
			result.myMessages = log + sourceName + ": error: entry point '" + entryPoint + "' not found\n";
			return result;
		}
		if (!linked)
		{
			result.myMessages = log;
			return result;
		}
		if ((aFlags & CompileWarningsAreErrors) != 0 && log.find("WARNING:") != std::string::npos)
		{
			result.myMessages = log + sourceName + ": error: warnings treated as errors\n";
			return result;
		}

		const DeclarationOrder declarationOrder = ReadDeclarationOrder(*program.getIntermediate(language));
		std::vector<uint32_t> spirv;
		spv::SpvBuildLogger logger;
		glslang::SpvOptions spvOptions;
		// SPIR-V debug info (line marks, the source text) does not survive the
		// translation to GLSL, so even debug compiles skip making it.
		spvOptions.generateDebugInfo = false;
		spvOptions.disableOptimizer = true;
		glslang::GlslangToSpv(*program.getIntermediate(language), spirv, &logger, &spvOptions);
		const std::string spvMessages = logger.getAllMessages();
		if (spirv.empty())
		{
			result.myMessages = log + spvMessages + sourceName + ": error: no SPIR-V generated\n";
			return result;
		}

		if (stage == Stage::Pixel)
		{
			CopyLostSampleMaskInputs(spirv);
		}
		PrivatizeEmptyStructInterfaces(spirv);
		std::string crossError;
		const SpirvNeeds needs = ScanSpirv(spirv);
		std::vector<uint32_t> unresolved; // kept while only the opaque locals were resolved
		if (needs.myOpaqueLocals && needs.myVariableOffsets == 0)
		{
			unresolved = spirv;
			if (!ResolveOpaqueLocals(spirv))
			{
				unresolved.clear();
			}
		}
		if (unresolved.empty() && (needs.myOpaqueLocals || needs.myVariableOffsets > 0))
		{
			if (!LegalizeSpirv(spirv, needs.myVariableOffsets > 0, crossError))
			{
				result.myMessages = log + sourceName + ": error: " + crossError + "\n";
				return result;
			}
			// GLSL takes texture offsets (other than gathers') only as constant
			// expressions: one still computed at run time would compile here
			// and then be refused by the driver.
			const SpirvNeeds after = ScanSpirv(spirv);
			if (after.myVariableOffsets > 0)
			{
				result.myMessages = log + sourceName + ": error: a texture offset is not a compile-time constant (offsets from loop counters need loops with constant bounds)\n";
				return result;
			}
		}

		CompiledShader compiled;
		bool translated = Translate(std::move(spirv), stage, declarations, declarationOrder, compiled, crossError);
		if (!translated && !unresolved.empty() && LegalizeSpirv(unresolved, false, crossError))
		{
			crossError.clear();
			translated = Translate(std::move(unresolved), stage, declarations, declarationOrder, compiled, crossError);
		}
		if (!translated)
		{
			result.myMessages = log + sourceName + ": error: " + crossError + "\n";
			return result;
		}
		result.myMessages = log;
		result.myBytecode = WriteShaderBytecode(compiled);
		result.mySucceeded = true;
		return result;
	}
}
