#include "ShaderCompiler.h"

#include "EmptyStructInterface.h"
#include "EntryParameters.h"
#include "GeometryClipDistances.h"
#include "GlslTranslation.h"
#include "HlslDeclarations.h"
#include "HlslTokens.h"
#include "SampleMaskInput.h"

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/optimizer.hpp>

#include <algorithm>
#include <memory>
#include <mutex>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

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

		// Bounds on what one compile's includes may bring in. Shaders nest a
		// few files and read well under a megabyte of them; a file included
		// over and over (each file including the next twice, say) doubles
		// the reading with every file and must be refused in time.
		constexpr size_t theMaxIncludeDepth = 200; // as C compilers nest
		constexpr size_t theMaxIncludeOpens = 1024;
		constexpr size_t theMaxIncludeBytes = size_t(16) << 20;
		// The analyses kept between compiles, all texts together.
		constexpr size_t theMaxKnownIncludeBytes = size_t(64) << 20;

		// A text's fingerprint: its length and two unrelated 64-bit hashes.
		// Analyses are found by it, so no lookup copies or compares a text.
		struct TextKey
		{
			size_t mySize = 0;
			uint64_t myFnv = 0;
			size_t myHash = 0;
			bool operator==(const TextKey&) const = default;
		};

		struct TextKeyHash
		{
			size_t operator()(const TextKey& aKey) const { return aKey.myHash ^ static_cast<size_t>(aKey.myFnv); }
		};

		TextKey KeyOf(std::string_view aText)
		{
			uint64_t fnv = 14695981039346656037ull;
			for (const char c : aText)
			{
				fnv = (fnv ^ static_cast<unsigned char>(c)) * 1099511628211ull;
			}
			return { aText.size(), fnv, std::hash<std::string_view>{}(aText) };
		}

		// What the compiler needs of an include's text: whether it compiles as
		// written (see ReadsAsWritten), the text with its cbuffer statics moved
		// out, and its declarations. Shaders include the same few files again and again, so
		// the analysis is kept per text (content, not name: an edited file is
		// a new text) for every compile of the process.
		struct IncludeAnalysis
		{
			TextKey myKey;
			bool myPlain = false;
			std::string myHoisted;
			HlslDeclarations myDeclarations;
		};

		// Whether glslang can read a text as written: no macro or condition
		// changes its declarations, it names no clip or cull distance (the
		// entry's inputs holding those are rewritten or refused first, see
		// EntryParameters.h) and its brackets pair; the checks of the others
		// need the whole expanded text.
		bool ReadsAsWritten(std::string_view aText)
		{
			return IsPlainHlsl(aText) && !MentionsClipOrCullDistance(aText) && FindUnpairedBracket(Tokenize(aText)).empty();
		}

		std::shared_ptr<const IncludeAnalysis> AnalyseInclude(std::string_view aText)
		{
			static std::mutex mutex;
			static std::unordered_map<TextKey, std::shared_ptr<const IncludeAnalysis>, TextKeyHash> known;
			static size_t knownBytes = 0;
			const TextKey key = KeyOf(aText);
			{
				std::lock_guard lock(mutex);
				if (const auto found = known.find(key); found != known.end())
				{
					return found->second;
				}
			}
			auto analysis = std::make_shared<IncludeAnalysis>();
			analysis->myKey = key;
			analysis->myPlain = ReadsAsWritten(aText);
			analysis->myHoisted = HoistStaticCbufferMembers(aText, true);
			if (analysis->myPlain)
			{
				analysis->myDeclarations = ParseHlslDeclarations(aText);
			}
			std::lock_guard lock(mutex);
			// Edited files leave their old texts behind; start over now and then.
			if (known.size() >= 512 || knownBytes > theMaxKnownIncludeBytes)
			{
				known.clear();
				knownBytes = 0;
			}
			const auto [entry, added] = known.try_emplace(key, std::move(analysis));
			knownBytes += added ? entry->second->myHoisted.size() : 0;
			return entry->second;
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

			std::string PathOf(const void* aData) const { return myHandler->PathOf(aData); }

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
		// name -> buffer map so the callback gets the parent's buffer, and
		// each buffer's includer, so the chain of files being included is
		// known: glslang follows an include cycle without end.
		class IncludeBridge : public glslang::TShader::Includer
		{
		public:
			// With aSourceDeclarations (those of the source that includes)
			// each include's text is kept for the declaration reader, glslang
			// reads it with its cbuffer statics moved out, and an include
			// whose declarations glslang may crash on is refused (see
			// RefuseDeclarations and GetRefusal). Includes nested too deep or
			// bringing in too much are refused either way.
			IncludeBridge(IncludeCache* aCache, std::string aSourceName, const HlslDeclarations* aSourceDeclarations = nullptr)
				: myHandler(aCache), mySourceName(std::move(aSourceName)), myKeepTexts(aSourceDeclarations != nullptr),
				  mySourceDeclarations(aSourceDeclarations)
			{
			}

			// The analysis of every include opened, in the order they were opened.
			const std::vector<std::shared_ptr<const IncludeAnalysis>>& GetIncludes() const { return myIncludes; }

			// Why an include was refused, empty when none was.
			const std::string& GetRefusal() const { return myRefusal; }

			IncludeResult* includeLocal(const char* aHeaderName, const char* aIncluderName, size_t aDepth) override
			{
				IncludeResult* result = Open(IncludeType::Local, aHeaderName, aIncluderName, aDepth);
				myLastLocalFailure = result == nullptr ? std::string(aHeaderName) : std::string();
				return result;
			}

			IncludeResult* includeSystem(const char* aHeaderName, const char* aIncluderName, size_t aDepth) override
			{
				// glslang retries a failed "file" include as <file>; the
				// handler already searched every folder for it.
				if (myLastLocalFailure == aHeaderName)
				{
					myLastLocalFailure.clear();
					return nullptr;
				}
				return Open(IncludeType::System, aHeaderName, aIncluderName, aDepth);
			}

			void releaseInclude(IncludeResult* aResult) override
			{
				delete aResult; // the cache closes the handler's buffers
			}

		private:
			// An opened include, by the name glslang knows it by.
			struct Buffer
			{
				const void* myData;
				std::string myFile; // what tells it apart: the handler's path, else the name as written
				std::string myWritten; // the name as the #include wrote it
				std::string myIncluder; // glslang's name of the file that includes it
			};

			IncludeResult* Open(IncludeType aType, const char* aHeaderName, const char* aIncluderName, size_t aDepth)
			{
				if (myHandler == nullptr || !myRefusal.empty())
				{
					return nullptr;
				}
				const std::string includer = aIncluderName != nullptr ? aIncluderName : mySourceName;
				const auto parentBuffer = myBuffers.find(includer);
				const void* parent = parentBuffer != myBuffers.end() ? parentBuffer->second.myData : nullptr;
				const void* data = nullptr;
				uint32_t size = 0;
				if (!myHandler->Open(aType, aHeaderName, parent, &data, &size) || data == nullptr)
				{
					return nullptr;
				}
				const char* text = static_cast<const char*>(data);
				const std::string path = myHandler->PathOf(data);
				myKnowsPaths = myKnowsPaths || !path.empty();
				std::string file = path.empty() ? std::string(aHeaderName) : path;
				// A file may include itself while a macro counts the levels,
				// so only the depth tells a cycle from that.
				if (aDepth > theMaxIncludeDepth)
				{
					myRefusal = DescribeTooDeep(includer, file, aHeaderName);
					return nullptr;
				}
				// Files that each include the next twice double the reading
				// with every file without ever nesting deep.
				myOpenBytes += size;
				if (++myOpenCount > theMaxIncludeOpens)
				{
					myRefusal = "the includes open more than " + std::to_string(theMaxIncludeOpens) + " files in all (a file included over and over)";
					return nullptr;
				}
				if (myOpenBytes > theMaxIncludeBytes)
				{
					myRefusal = "the includes bring in more than " + std::to_string(theMaxIncludeBytes >> 20) +
						" MB of text in all (a file included over and over)";
					return nullptr;
				}
				// A unique name per opened buffer (the same file name may be
				// opened from two folders).
				std::string name = aHeaderName;
				for (int& n = myNameCounts[name]; myBuffers.count(name) != 0 || name == mySourceName;)
				{
					name = std::string(aHeaderName) + "#" + std::to_string(++n + 1);
				}
				myBuffers[name] = Buffer{ data, std::move(file), aHeaderName, includer };
				size_t length = size;
				if (myKeepTexts)
				{
					myIncludes.push_back(AnalyseInclude(std::string_view(text, size)));
					if (!myIncludes.back()->myPlain)
					{
						return nullptr; // the text is read expanded instead, glslang must not see it as written
					}
					if (myRefusal = RefuseDeclarations(ReadTogether()); !myRefusal.empty())
					{
						return nullptr;
					}
					text = myIncludes.back()->myHoisted.data();
					length = myIncludes.back()->myHoisted.size();
				}
				return new IncludeResult(name, text, length, nullptr);
			}

			// The source's path in the form the handler gives its files'
			// (absolute, made plain: "a/b/../c" is "a/c").
			static std::string SourceFileOf(const std::string& aPath)
			{
				std::error_code error;
				const std::filesystem::path absolute = std::filesystem::absolute(aPath, error);
				return (error ? std::filesystem::path(aPath) : absolute).lexically_normal().string();
			}

			// Includes nested past the limit, in one line naming the first
			// loop of files the chain went round ("include cycle: A.hlsl ->
			// B.hlsli -> A.hlsl"); a chain of distinct files is named by its
			// depth.
			std::string DescribeTooDeep(const std::string& aIncluder, const std::string& aFile, std::string_view aWritten) const
			{
				struct Link
				{
					std::string_view myFile;
					std::string_view myName;
				};
				std::vector<Link> chain{ { aFile, aWritten } }; // innermost first
				for (auto found = myBuffers.find(aIncluder); found != myBuffers.end(); found = myBuffers.find(found->second.myIncluder))
				{
					chain.push_back({ found->second.myFile, found->second.myWritten });
				}
				const size_t slash = mySourceName.find_last_of("/\\");
				const std::string_view sourceName = std::string_view(mySourceName).substr(slash == std::string::npos ? 0 : slash + 1);
				const std::string sourceFile = myKnowsPaths ? SourceFileOf(mySourceName) : std::string(sourceName);
				chain.push_back({ sourceFile, sourceName });
				// Outermost first: the first file met again closes the loop.
				std::unordered_map<std::string_view, size_t> seen;
				for (size_t depth = 0; depth < chain.size(); ++depth)
				{
					const Link& link = chain[chain.size() - 1 - depth];
					if (const auto [first, added] = seen.try_emplace(link.myFile, depth); !added)
					{
						std::string cycle;
						for (size_t i = first->second; i <= depth; ++i)
						{
							cycle += (cycle.empty() ? "" : " -> ") + std::string(chain[chain.size() - 1 - i].myName);
						}
						return "include cycle: " + cycle;
					}
				}
				return "includes nested more than " + std::to_string(theMaxIncludeDepth) + " files deep, the innermost " + std::string(aWritten);
			}

			// The source's declarations and each different include's so far.
			std::vector<const HlslDeclarations*> ReadTogether() const
			{
				std::vector<const HlslDeclarations*> texts { mySourceDeclarations };
				std::unordered_set<TextKey, TextKeyHash> seen;
				for (const auto& include : myIncludes)
				{
					// A guarded file included twice is read once.
					if (seen.insert(include->myKey).second)
					{
						texts.push_back(&include->myDeclarations);
					}
				}
				return texts;
			}

			IncludeCache* myHandler;
			std::string mySourceName;
			bool myKeepTexts = false;
			const HlslDeclarations* mySourceDeclarations = nullptr;
			std::string myRefusal;
			std::unordered_map<std::string, Buffer> myBuffers;
			std::unordered_map<std::string, int> myNameCounts;
			size_t myOpenCount = 0;
			size_t myOpenBytes = 0;
			bool myKnowsPaths = false; // whether the handler names files by path
			std::string myLastLocalFailure;
			std::vector<std::shared_ptr<const IncludeAnalysis>> myIncludes;
		};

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

		// See DeclarationOrder (GlslTranslation.h).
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

		// One compile, step by step: the text parsed as written or expanded,
		// linked to SPIR-V, the module patched and legalised as it needs, then
		// translated. Each step that fails leaves the messages in the result.
		class CompileJob
		{
		public:
			CompileJob(std::string_view aSource, std::string_view aSourceName, IncludeHandler* aIncludes, std::string_view aEntryPoint,
				Stage aStage, EShLanguage aLanguage)
				: mySource(aSource), mySourceName(aSourceName), myName(mySourceName.c_str()), myEntryPoint(aEntryPoint), myStage(aStage),
				  myLanguage(aLanguage), myCache(aIncludes != nullptr ? std::make_unique<IncludeCache>(aIncludes) : nullptr)
			{
			}

			CompileResult Run(uint32_t aFlags)
			{
				std::vector<uint32_t> spirv;
				DeclarationOrder order;
				if (!Parse() || !Link(aFlags) || !MakeSpirv(spirv, order))
				{
					return std::move(myResult);
				}
				PatchSpirv(spirv);
				std::vector<uint32_t> unresolved; // kept while only the opaque locals were resolved
				if (!Legalize(spirv, unresolved))
				{
					return std::move(myResult);
				}
				CompiledShader compiled;
				if (TranslateLegalized(std::move(spirv), std::move(unresolved), order, compiled))
				{
					myResult.myMessages = myLog;
					myResult.myBytecode = WriteShaderBytecode(compiled);
					myResult.mySucceeded = true;
				}
				return std::move(myResult);
			}

		private:
			static constexpr EShMessages theMessages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslOffsets);

			// glslang keeps the addresses of the text pointer and its length
			// until it parses: each shader's pair lives in the job.
			struct Text
			{
				const char* myText = nullptr;
				int myLength = 0;
			};

			bool Fail(std::string aMessages)
			{
				myResult.myMessages = std::move(aMessages);
				return false;
			}

			std::string ErrorLine(const std::string& aWhat) const { return mySourceName + ": error: " + aWhat + "\n"; }

			std::unique_ptr<glslang::TShader> MakeShader(const std::string& aText, Text& aSlot)
			{
				auto shader = std::make_unique<glslang::TShader>(myLanguage);
				aSlot.myText = aText.c_str();
				aSlot.myLength = static_cast<int>(aText.size());
				shader->setStringsWithLengthsAndNames(&aSlot.myText, &aSlot.myLength, &myName, 1);
				shader->setEntryPoint(myEntryPoint.c_str());
				shader->setSourceEntryPoint(myEntryPoint.c_str());
				shader->setEnvInput(glslang::EShSourceHlsl, myLanguage, glslang::EShClientVulkan, 100);
				shader->setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
				shader->setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
				shader->setEnvTargetHlslFunctionality1();
				shader->setHlslIoMapping(true);
				shader->setAutoMapLocations(true);
				return shader;
			}

			// SPIR-V loses what D3D reflection reports from the source (cbuffer
			// defaults, type names as written), so the declarations are read
			// from the text the compiler sees. Usually that is the files as
			// written: one parse, each include read once through the bridge,
			// which keeps the files' texts and hands them over with cbuffer
			// statics moved out. When a file has macros or conditionals (beyond
			// an include guard) the text as written is not what compiles: the
			// source is then preprocessed first and the expanded text read and
			// parsed instead, its #line marks keeping the messages' file names
			// and lines. Geometry shaders always take the expanded text: clip
			// and cull distances in their input are renamed there before
			// glslang, which crashes on them, reads the text (see
			// GeometryClipDistances.h).
			bool Parse()
			{
				if (myLanguage != EShLangGeometry && ReadsAsWritten(mySource) && !ParseAsWritten())
				{
					return false;
				}
				if (!myShader && !ParseExpanded())
				{
					return false;
				}
				myLog = DropBenignWarnings(myLog);
				return myParsed || Fail(myLog.empty() ? ErrorLine("compilation failed") : myLog);
			}

			// False, with the reason, for declarations glslang may crash on
			// (see RefuseDeclarations).
			bool AcceptDeclarations(const std::vector<const HlslDeclarations*>& aTexts)
			{
				const std::string refused = RefuseDeclarations(aTexts);
				return refused.empty() || Fail(myLog + ErrorLine(refused));
			}

			// Leaves no shader when an include is not plain.
			bool ParseAsWritten()
			{
				myDeclarations = ParseHlslDeclarations(mySource);
				if (!AcceptDeclarations({ &myDeclarations }))
				{
					return false;
				}
				myHoistedSource = HoistStaticCbufferMembers(mySource, true);
				myShader = MakeShader(myHoistedSource, myTexts[0]);
				IncludeBridge includes(myCache.get(), mySourceName, &myDeclarations);
				myParsed = myShader->parse(GetDefaultResources(), 100, false, theMessages, includes);
				if (!includes.GetRefusal().empty())
				{
					return Fail(ErrorLine(includes.GetRefusal()));
				}
				const auto& included = includes.GetIncludes();
				if (!std::all_of(included.begin(), included.end(), [](const auto& aInclude) { return aInclude->myPlain; }))
				{
					myShader.reset();
					return true;
				}
				myLog = myShader->getInfoLog();
				std::unordered_set<TextKey, TextKeyHash> seen;
				for (const auto& include : included)
				{
					// A guarded file included twice is read once.
					if (seen.insert(include->myKey).second)
					{
						MergeHlslDeclarations(myDeclarations, include->myDeclarations);
					}
				}
				return true;
			}

			bool ParseExpanded()
			{
				std::string preprocessed;
				{
					const std::string original(mySource);
					auto preprocessor = MakeShader(original, myTexts[1]);
					IncludeBridge includes(myCache.get(), mySourceName);
					const bool ok = preprocessor->preprocess(GetDefaultResources(), 100, ENoProfile, false, false, theMessages, &preprocessed, includes);
					myLog = preprocessor->getInfoLog();
					if (!includes.GetRefusal().empty())
					{
						return Fail(ErrorLine(includes.GetRefusal()));
					}
					if (!ok)
					{
						return Fail(myLog.empty() ? ErrorLine("preprocessing failed") : myLog);
					}
				}
				myDeclarations = ParseHlslDeclarations(preprocessed);
				if (!AcceptDeclarations({ &myDeclarations }))
				{
					return false;
				}
				myExpanded = HoistStaticCbufferMembers(preprocessed, true);
				if (const std::string unpaired = FindUnpairedBracket(Tokenize(myExpanded)); !unpaired.empty())
				{
					return Fail(myLog + ErrorLine(unpaired));
				}
				if (const std::string refused = RefuseUnreadableEntryInputs(myExpanded, myEntryPoint, myStage); !refused.empty())
				{
					return Fail(myLog + ErrorLine(refused));
				}
				if (myLanguage == EShLangGeometry && MentionsClipOrCullDistance(myExpanded))
				{
					myExpanded = RenameGeometryClipInputs(myExpanded, myEntryPoint);
				}
				myShader = MakeShader(myExpanded, myTexts[2]);
				glslang::TShader::ForbidIncluder noIncludes;
				myParsed = myShader->parse(GetDefaultResources(), 100, false, theMessages, noIncludes);
				myLog += myShader->getInfoLog();
				return true;
			}

			bool Link(uint32_t aFlags)
			{
				myProgram.addShader(myShader.get());
				const bool linked = myProgram.link(theMessages) && myProgram.mapIO();
				myLog += myProgram.getInfoLog();
				if (myLog.find("Entry point not found") != std::string::npos)
				{
					return Fail(myLog + ErrorLine("entry point '" + myEntryPoint + "' not found"));
				}
				if (!linked)
				{
					return Fail(myLog);
				}
				if ((aFlags & CompileWarningsAreErrors) != 0 && myLog.find("WARNING:") != std::string::npos)
				{
					return Fail(myLog + ErrorLine("warnings treated as errors"));
				}
				return true;
			}

			bool MakeSpirv(std::vector<uint32_t>& outSpirv, DeclarationOrder& outOrder)
			{
				outOrder = ReadDeclarationOrder(*myProgram.getIntermediate(myLanguage));
				spv::SpvBuildLogger logger;
				glslang::SpvOptions spvOptions;
				// SPIR-V debug info (line marks, the source text) does not survive the
				// translation to GLSL, so even debug compiles skip making it.
				spvOptions.generateDebugInfo = false;
				spvOptions.disableOptimizer = true;
				glslang::GlslangToSpv(*myProgram.getIntermediate(myLanguage), outSpirv, &logger, &spvOptions);
				return !outSpirv.empty() || Fail(myLog + logger.getAllMessages() + ErrorLine("no SPIR-V generated"));
			}

			// What glslang's SPIR-V gets wrong for GLSL (see each patch's header).
			void PatchSpirv(std::vector<uint32_t>& ioSpirv) const
			{
				if (myStage == Stage::Pixel)
				{
					CopyLostSampleMaskInputs(ioSpirv);
				}
				PrivatizeEmptyStructInterfaces(ioSpirv);
			}

			// Opaque locals alone are resolved first (outUnresolved keeps the
			// module as it was, for the whole legalisation should the result
			// not translate); run-time texture offsets, or locals the first
			// half leaves, take the whole legalisation now.
			bool Legalize(std::vector<uint32_t>& ioSpirv, std::vector<uint32_t>& outUnresolved)
			{
				const SpirvNeeds needs = ScanSpirv(ioSpirv);
				if (needs.myOpaqueLocals && needs.myVariableOffsets == 0)
				{
					outUnresolved = ioSpirv;
					if (!ResolveOpaqueLocals(ioSpirv))
					{
						outUnresolved.clear();
					}
				}
				if (!outUnresolved.empty() || (!needs.myOpaqueLocals && needs.myVariableOffsets == 0))
				{
					return true;
				}
				std::string error;
				if (!LegalizeSpirv(ioSpirv, needs.myVariableOffsets > 0, error))
				{
					return Fail(myLog + ErrorLine(error));
				}
				// GLSL takes texture offsets (other than gathers') only as constant
				// expressions: one still computed at run time would compile here
				// and then be refused by the driver.
				return ScanSpirv(ioSpirv).myVariableOffsets == 0 ||
					Fail(myLog + ErrorLine("a texture offset is not a compile-time constant (offsets from loop counters need loops with constant bounds)"));
			}

			bool TranslateLegalized(std::vector<uint32_t> aSpirv, std::vector<uint32_t> aUnresolved, const DeclarationOrder& aOrder, CompiledShader& outCompiled)
			{
				std::string error;
				bool translated = Translate(std::move(aSpirv), myStage, myDeclarations, aOrder, outCompiled, error);
				if (!translated && !aUnresolved.empty() && LegalizeSpirv(aUnresolved, false, error))
				{
					error.clear();
					translated = Translate(std::move(aUnresolved), myStage, myDeclarations, aOrder, outCompiled, error);
				}
				return translated || Fail(myLog + ErrorLine(error));
			}

			const std::string_view mySource;
			const std::string mySourceName;
			const char* const myName; // mySourceName's text, as glslang takes names
			const std::string myEntryPoint;
			const Stage myStage;
			const EShLanguage myLanguage;
			std::unique_ptr<IncludeCache> myCache;
			Text myTexts[3];
			std::string myHoistedSource;
			std::string myExpanded;
			std::unique_ptr<glslang::TShader> myShader;
			glslang::TProgram myProgram;
			bool myParsed = false;
			std::string myLog;
			HlslDeclarations myDeclarations;
			CompileResult myResult;
		};
	}

	CompileResult Compile(std::string_view aSource, std::string_view aSourceName, IncludeHandler* aIncludes,
		std::string_view aEntryPoint, std::string_view aProfile, uint32_t aFlags)
	{
		Stage stage = Stage::Vertex;
		EShLanguage language = EShLangVertex;
		if (!StageFromProfile(aProfile, stage, language))
		{
			CompileResult result;
			result.myMessages = std::string(aSourceName) + ": error: unknown profile '" + std::string(aProfile) + "'\n";
			return result;
		}
		InitializeOnce();
		return CompileJob(aSource, aSourceName, aIncludes, aEntryPoint, stage, language).Run(aFlags);
	}
}
