#include "GlslTranslation.h"

#include "CbufferReflection.h"
#include "GeometryClipDistances.h"

#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace Platform::ShaderCompiler
{
	namespace
	{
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

		using Resources = spirv_cross::SmallVector<spirv_cross::Resource>;

		// One module's translation, step by step; Run calls the steps in order.
		class GlslTranslation
		{
		public:
			GlslTranslation(std::vector<uint32_t> aSpirv, Stage aStage, const HlslDeclarations& aDecls, const DeclarationOrder& aOrder)
				: myGlsl(std::move(aSpirv)), myStage(aStage), myStagePrefix(theStagePrefixes[static_cast<int>(aStage)]), myDecls(aDecls),
				  myOrder(aOrder)
			{
				myShader.myStage = aStage;
			}

			bool Run(CompiledShader& outShader, std::string& outError)
			{
				SetOptions();
				FindResources();
				AssignRegisters();
				if (!ReflectConstantBuffers(outError))
				{
					return false;
				}
				ReflectTexturesSamplersAndBuffers();
				if (!BindCombinedImageSamplers(outError) || !PlaceStageInterface(outError) || !WriteGlsl(outError))
				{
					return false;
				}
				SortResources();
				outShader = std::move(myShader);
				return true;
			}

		private:
			// GL 4.5 core; no base instance added to SV_InstanceID, which D3D does not add.
			void SetOptions()
			{
				spirv_cross::CompilerGLSL::Options options;
				options.version = 450;
				options.es = false;
				options.vulkan_semantics = false;
				options.vertex.support_nonzero_base_instance = false;
				myGlsl.set_common_options(options);
			}

			// The resources the entry uses, with the cbuffers' names as
			// declared (see theCbufferNamePrefix).
			void FindResources()
			{
				auto active = myGlsl.get_active_interface_variables();
				myResources = myGlsl.get_shader_resources(active);
				myGlsl.set_enabled_interface_variables(std::move(active));
				for (const auto& r : myResources.uniform_buffers)
				{
					const std::string& block = myGlsl.get_name(r.base_type_id);
					if (block.compare(0, theCbufferNamePrefix.size(), theCbufferNamePrefix) == 0)
					{
						myGlsl.set_name(r.base_type_id, block.substr(theCbufferNamePrefix.size()));
					}
				}
			}

			// D3D registers: explicit ones from the source, then the lowest
			// free register of the class for the others.
			void AssignRegisters()
			{
				AssignRegisterClass(myResources.uniform_buffers, 'b', myUsedB, true);
				AssignRegisterClass(myResources.separate_images, 't', myUsedT, false);
				AssignRegisterClass(myResources.separate_samplers, 's', myUsedS, false);
				Resources readOnlyBuffers;
				Resources writableBuffers = myResources.storage_images;
				for (const auto& r : myResources.storage_buffers)
				{
					(myGlsl.get_buffer_block_flags(r.id).get(spv::DecorationNonWritable) ? readOnlyBuffers : writableBuffers).push_back(r);
				}
				AssignRegisterClass(readOnlyBuffers, 't', myUsedT, false);
				AssignRegisterClass(writableBuffers, 'u', myUsedU, false);
			}

			// An array takes one register per element, as in D3D.
			uint32_t RegisterCount(const spirv_cross::Resource& aResource) const
			{
				const spirv_cross::SPIRType& type = myGlsl.get_type(aResource.type_id);
				uint32_t count = 1;
				for (uint32_t length : type.array)
				{
					count *= std::max(1u, length);
				}
				return count;
			}

			// The register a source's register clause gives, false when it gives none of the class.
			bool ExplicitRegister(const std::string& aName, char aClass, uint32_t& outRegister) const
			{
				const auto found = myDecls.myRegisters.find(aName);
				if (found == myDecls.myRegisters.end() || found->second.size() <= 1 || found->second.size() >= 8 || found->second[0] != aClass ||
					!std::all_of(found->second.begin() + 1, found->second.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
				{
					return false;
				}
				outRegister = static_cast<uint32_t>(std::stoul(found->second.substr(1)));
				return true;
			}

			void Claim(uint32_t aFirst, uint32_t aCount, std::set<uint32_t>& aUsed)
			{
				for (uint32_t i = 0; i < aCount; ++i)
				{
					aUsed.insert(aFirst + i);
				}
			}

			void AssignRegisterClass(const Resources& aList, char aClass, std::set<uint32_t>& aUsed, bool aUseBlockName)
			{
				std::vector<std::pair<uint32_t, const spirv_cross::Resource*>> floating; // declaration position, resource
				for (const auto& r : aList)
				{
					const std::string name = aUseBlockName && !myGlsl.get_name(r.base_type_id).empty() ? myGlsl.get_name(r.base_type_id) : r.name;
					uint32_t reg = 0;
					if (ExplicitRegister(name, aClass, reg))
					{
						myRegisters[r.id] = reg;
						Claim(reg, RegisterCount(r), aUsed);
					}
					else
					{
						// D3D numbers the others in declaration order ($Globals first).
						const auto declared = myOrder.find(name);
						const uint32_t position = name == "$Global" ? 0 : declared != myOrder.end() ? declared->second + 1 : UINT32_MAX;
						floating.emplace_back(position, &r);
					}
				}
				std::stable_sort(floating.begin(), floating.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
				for (const auto& [position, r] : floating)
				{
					const uint32_t free = LowestFreeRun(RegisterCount(*r), aUsed);
					myRegisters[r->id] = free;
					Claim(free, RegisterCount(*r), aUsed);
				}
			}

			// The lowest register with room for every element.
			static uint32_t LowestFreeRun(uint32_t aCount, const std::set<uint32_t>& aUsed)
			{
				auto fits = [&](uint32_t aFirst) {
					for (uint32_t i = 0; i < aCount; ++i)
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
				return free;
			}

			uint32_t RegisterOf(spirv_cross::ID aId) { return myRegisters[aId]; }

			bool ReflectConstantBuffers(std::string& outError)
			{
				CbufferReflector reflector(myGlsl, myDecls);
				for (const auto& r : myResources.uniform_buffers)
				{
					if (!ReflectConstantBuffer(r, reflector, outError))
					{
						return false;
					}
				}
				return true;
			}

			// Its layout and defaults as D3D reflects them, then its GL block:
			// the binding from the register, a name of the stage's own, and a
			// vec4 array where std140 cannot place the members.
			bool ReflectConstantBuffer(const spirv_cross::Resource& aBuffer, CbufferReflector& aReflector, std::string& outError)
			{
				const spirv_cross::SPIRType& type = myGlsl.get_type(aBuffer.base_type_id);
				std::string name = myGlsl.get_name(aBuffer.base_type_id);
				if (name.empty())
				{
					name = aBuffer.name;
				}
				const bool isGlobals = name == "$Global";
				if (isGlobals)
				{
					name = "$Globals";
				}
				const uint32_t reg = RegisterOf(aBuffer.id);
				const uint32_t binding = UniformBlockBinding(myStage, reg);

				ReflectedConstantBuffer buffer;
				buffer.myName = name;
				buffer.mySize = RoundUp16(static_cast<uint32_t>(myGlsl.get_declared_struct_size(type)));
				const std::vector<HlslDeclaration>* decls = nullptr;
				if (isGlobals)
				{
					decls = &myDecls.myGlobals;
				}
				else if (auto found = myDecls.myConstantBuffers.find(name); found != myDecls.myConstantBuffers.end())
				{
					decls = &found->second;
				}
				for (uint32_t m = 0; m < type.member_types.size(); ++m)
				{
					ReflectedVariable variable;
					variable.myName = myGlsl.get_member_name(aBuffer.base_type_id, m);
					variable.myStartOffset = myGlsl.type_struct_member_offset(type, m);
					const HlslDeclaration* decl = FindDeclaration(decls, variable.myName);
					variable.mySize = aReflector.ReflectMember(type, m, decl, variable.myType, 0);
					if (decl != nullptr && decl->myHasDefault && decl->myIsNumeric)
					{
						variable.myDefaultValue = PackDefault(*decl, variable.myType, variable.mySize, aReflector.LastRowMajor());
					}
					buffer.myVariables.push_back(std::move(variable));
				}
				myShader.myUniformBlocks.push_back({ name, reg, binding, buffer.mySize });
				myShader.myResources.push_back({ name, ResourceType::ConstantBuffer, reg, 1 });
				myShader.myConstantBuffers.push_back(std::move(buffer));

				myGlsl.unset_decoration(aBuffer.id, spv::DecorationDescriptorSet);
				myGlsl.set_decoration(aBuffer.id, spv::DecorationBinding, binding);
				// GL merges same-named blocks of the stages of a program;
				// a stage prefix keeps each stage's block (and binding) its own.
				const std::string blockName = myStagePrefix + Sanitize(name);
				const std::string instance = "cb_" + Sanitize(name);
				myGlsl.set_name(aBuffer.base_type_id, blockName);
				myGlsl.set_name(aBuffer.id, instance);
				if (!Std140Expressible(myGlsl, type))
				{
					// D3D packing std140 cannot state (a float3 right
					// after a float): a vec4 array keeps the bytes.
					spirv_cross::SPIRType::BaseType common {};
					if (!SameBasicType(myGlsl, type, common))
					{
						outError = "cbuffer " + name + " packs values D3D-style that GLSL cannot express unless all its members have one basic type";
						return false;
					}
					myGlsl.flatten_buffer_block(aBuffer.id);
					// The flattened array is named after the block.
					myFlattenedBindings[blockName] = binding;
				}
				return true;
			}

			// Textures and samplers by their D3D registers; storage buffers and
			// images bind at theirs.
			void ReflectTexturesSamplersAndBuffers()
			{
				for (const auto& r : myResources.separate_images)
				{
					const uint32_t reg = RegisterOf(r.id);
					myTextureRegisters[r.id] = reg;
					myTextureCounts[r.id] = RegisterCount(r);
					myShader.myResources.push_back({ r.name, ResourceType::Texture, reg, RegisterCount(r) });
				}
				for (const auto& r : myResources.separate_samplers)
				{
					const uint32_t reg = RegisterOf(r.id);
					mySamplerRegisters[r.id] = reg;
					myShader.myResources.push_back({ r.name, ResourceType::Sampler, reg, 1 });
				}
				for (const auto& r : myResources.storage_buffers)
				{
					const bool writable = !myGlsl.get_buffer_block_flags(r.id).get(spv::DecorationNonWritable);
					const uint32_t reg = RegisterOf(r.id);
					myShader.myStorageBuffers.push_back({ r.name, reg, reg, writable });
					myShader.myResources.push_back({ r.name, writable ? ResourceType::UnorderedAccess : ResourceType::StructuredBuffer, reg, 1 });
					myGlsl.unset_decoration(r.id, spv::DecorationDescriptorSet);
					myGlsl.set_decoration(r.id, spv::DecorationBinding, reg);
				}
				for (const auto& r : myResources.storage_images)
				{
					const uint32_t reg = RegisterOf(r.id);
					myShader.myResources.push_back({ r.name, ResourceType::UnorderedAccess, reg, 1 });
					myGlsl.unset_decoration(r.id, spv::DecorationDescriptorSet);
					myGlsl.set_decoration(r.id, spv::DecorationBinding, reg);
				}
			}

			// GLSL samples combined textures: each texture and sampler pair gets
			// a unit, the texture's register when that unit is still free (a
			// texture sampled by two samplers needs a second unit).
			bool BindCombinedImageSamplers(std::string& outError)
			{
				const spirv_cross::VariableID dummy = myGlsl.build_dummy_sampler_for_combined_images();
				myGlsl.build_combined_image_samplers();
				std::set<uint32_t> usedUnits;
				uint32_t extraUnit = ExtraTextureUnitBase + static_cast<uint32_t>(myStage) * 16;
				for (const auto& combined : myGlsl.get_combined_image_samplers())
				{
					// Only the shader's own textures bind: an image that is no
					// resource (a texture held in a local the legalisation
					// could not resolve) would sample whatever unit 0 holds.
					if (myTextureRegisters.count(combined.image_id) == 0)
					{
						outError = "texture '" + myGlsl.get_name(combined.image_id) + "' is not one of the shader's resources (a texture copied through a local that cannot be resolved at compile time)";
						return false;
					}
					const uint32_t textureRegister = myTextureRegisters[combined.image_id];
					const uint32_t count = myTextureCounts[combined.image_id];
					const int32_t samplerRegister = (combined.sampler_id == dummy || mySamplerRegisters.count(combined.sampler_id) == 0)
						? -1 : static_cast<int32_t>(mySamplerRegisters[combined.sampler_id]);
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
						info.myTextureName = myGlsl.get_name(combined.image_id);
						info.myTextureRegister = textureRegister + i;
						info.mySamplerRegister = samplerRegister;
						info.myUnit = firstUnit + i;
						usedUnits.insert(info.myUnit);
						myShader.myTextureSamplers.push_back(std::move(info));
					}
					myGlsl.set_name(combined.combined_id, myStagePrefix + Sanitize(myGlsl.get_name(combined.image_id)) +
						(samplerRegister < 0 ? std::string() : "_" + Sanitize(myGlsl.get_name(combined.sampler_id))));
					myGlsl.unset_decoration(combined.combined_id, spv::DecorationDescriptorSet);
					myGlsl.set_decoration(combined.combined_id, spv::DecorationBinding, firstUnit);
				}
				return true;
			}

			std::string SemanticOf(spirv_cross::ID aId) const { return myGlsl.get_decoration_string(aId, spv::DecorationHlslSemanticGOOGLE); }

			// Stage interfaces: vertex inputs keep their locations for the
			// input layout; varyings link by semantic name, as D3D matches them.
			bool PlaceStageInterface(std::string& outError)
			{
				for (const auto& r : myResources.stage_inputs)
				{
					if (myStage == Stage::Vertex)
					{
						AddVertexInput(r);
					}
					else if (myStage != Stage::Compute)
					{
						PlaceVarying(r, 0);
						if (myStage == Stage::Pixel && !myGlsl.has_decoration(r.id, spv::DecorationBuiltIn) && NeedsFlatInterpolation(myGlsl, myGlsl.get_type(r.type_id)))
						{
							myGlsl.set_decoration(r.id, spv::DecorationFlat);
						}
					}
				}
				if (myStage == Stage::Vertex || myStage == Stage::Geometry)
				{
					for (const auto& r : myResources.stage_outputs)
					{
						PlaceVarying(r, 1);
					}
				}
				if (!myVaryingError.empty())
				{
					outError = myVaryingError;
					return false;
				}
				return true;
			}

			void AddVertexInput(const spirv_cross::Resource& aInput)
			{
				if (myGlsl.has_decoration(aInput.id, spv::DecorationBuiltIn))
				{
					return;
				}
				VertexInputInfo input;
				SplitSemantic(SemanticOf(aInput.id), input.mySemanticName, input.mySemanticIndex);
				input.myLocation = myGlsl.get_decoration(aInput.id, spv::DecorationLocation);
				const spirv_cross::SPIRType& type = myGlsl.get_type(aInput.type_id);
				input.myComponentType = type.basetype == spirv_cross::SPIRType::Int ? ComponentType::Int
					: type.basetype == spirv_cross::SPIRType::UInt ? ComponentType::UInt : ComponentType::Float;
				input.myComponentCount = type.vecsize;
				myShader.myVertexInputs.push_back(std::move(input));
			}

			// Varyings between stages link by location; the location comes
			// from the semantic alone, so separately compiled stages agree.
			// aDirection: 0 in, 1 out.
			void PlaceVarying(const spirv_cross::Resource& aResource, int aDirection)
			{
				if (myGlsl.has_decoration(aResource.id, spv::DecorationBuiltIn))
				{
					return;
				}
				const std::string semantic = UpperCase(SemanticOf(aResource.id));
				if (semantic.empty() || PlaceClipDistance(aResource, aDirection, semantic))
				{
					return;
				}
				const uint32_t location = VaryingLocation(semantic);
				auto [it, inserted] = myUsedLocations[aDirection].emplace(location, semantic);
				if (!inserted && it->second != semantic && myVaryingError.empty())
				{
					myVaryingError = "semantics " + it->second + " and " + semantic + " share varying location " + std::to_string(location) + "; rename one";
				}
				myGlsl.set_decoration(aResource.id, spv::DecorationLocation, location);
			}

			// A geometry shader's renamed clip or cull distance: read from
			// gl_in[] or written to the distance array by the patch WriteGlsl
			// applies. False for any other varying.
			bool PlaceClipDistance(const spirv_cross::Resource& aResource, int aDirection, const std::string& aSemantic)
			{
				ClipDistanceVarying clip;
				if (myStage != Stage::Geometry || !ReadRenamedClipSemantic(aSemantic, clip.myCull, clip.mySemanticIndex))
				{
					return false;
				}
				const spirv_cross::SPIRType& type = myGlsl.get_type(aResource.type_id);
				clip.myOutput = aDirection == 1;
				clip.myComponents = type.vecsize;
				const size_t dimensions = type.array.size();
				clip.myVertices = !clip.myOutput && dimensions > 0 ? type.array.back() : 0;
				const size_t memberDimensions = dimensions - (clip.myOutput ? 0 : std::min<size_t>(dimensions, 1));
				clip.myElements = memberDimensions > 0 ? type.array.front() : 0;
				clip.myName = std::string(clip.myOutput ? "korvel_clip_out_" : "korvel_clip_in_") + std::to_string(myClipDistances.size());
				myGlsl.set_name(aResource.id, clip.myName);
				myClipDistances.push_back(std::move(clip));
				return true;
			}

			// The GLSL, with the clip distances routed and flattened blocks
			// wrapped as std140 blocks again.
			bool WriteGlsl(std::string& outError)
			{
				std::string text = myGlsl.compile();
				if (!myClipDistances.empty())
				{
					AssignClipOffsets(myClipDistances);
					text = PatchGeometryClipDistances(text, myClipDistances);
					if (text.empty())
					{
						outError = "the geometry shader's clip or cull distances could not be routed through gl_in[]";
						return false;
					}
				}
				if (!myFlattenedBindings.empty())
				{
					text = WrapFlattenedBlocks(text, myFlattenedBindings);
				}
				myShader.myGlsl = std::move(text);
				return true;
			}

			// Resources listed as D3D reflection lists them: samplers,
			// textures and UAVs, then cbuffers, each by register.
			void SortResources()
			{
				std::sort(myShader.myResources.begin(), myShader.myResources.end(), [](const ResourceBinding& a, const ResourceBinding& b) {
					static constexpr int order[] = { 3, 1, 0, 1, 2 }; // samplers, textures, UAVs, cbuffers
					const int ra = order[static_cast<int>(a.myType)];
					const int rb = order[static_cast<int>(b.myType)];
					return ra != rb ? ra < rb : a.myBindPoint < b.myBindPoint;
				});
			}

			static constexpr const char* theStagePrefixes[] = { "vs_", "ps_", "gs_", "cs_" };

			spirv_cross::CompilerGLSL myGlsl;
			const Stage myStage;
			const std::string myStagePrefix;
			const HlslDeclarations& myDecls;
			const DeclarationOrder& myOrder;
			spirv_cross::ShaderResources myResources;
			CompiledShader myShader;
			std::map<uint32_t, uint32_t> myRegisters; // variable id -> register
			std::set<uint32_t> myUsedB;
			std::set<uint32_t> myUsedT;
			std::set<uint32_t> myUsedS;
			std::set<uint32_t> myUsedU;
			std::map<std::string, uint32_t> myFlattenedBindings; // flattened block -> binding
			std::unordered_map<uint32_t, uint32_t> myTextureRegisters;
			std::unordered_map<uint32_t, uint32_t> myTextureCounts;
			std::unordered_map<uint32_t, uint32_t> mySamplerRegisters;
			std::map<uint32_t, std::string> myUsedLocations[2]; // per direction: location -> semantic
			std::string myVaryingError;
			std::vector<ClipDistanceVarying> myClipDistances;
		};
	}

	bool Translate(std::vector<uint32_t> aSpirv, Stage aStage, const HlslDeclarations& aDecls, const DeclarationOrder& aOrder,
		CompiledShader& outShader, std::string& outError)
	{
		// SPIRV-Cross reports what GLSL cannot express by throwing.
		try
		{
			GlslTranslation translation(std::move(aSpirv), aStage, aDecls, aOrder);
			return translation.Run(outShader, outError);
		}
		catch (const spirv_cross::CompilerError& error)
		{
			outError = error.what();
		}
		return false;
	}
}
