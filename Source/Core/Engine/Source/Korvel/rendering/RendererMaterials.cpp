// Material pipelines: the pipeline state of a material's PSO section, and the
// parameter layout and texture slots its shaders declare.
#include "Korvel/rendering/InputLayouts.h"
#include "Korvel/rendering/Material.h"
#include "Korvel/rendering/Renderer.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/ShaderAsset.h>

#include <fmt/core.h>

#include <cstring>

namespace Korvel
{
	namespace
	{
		// The bytecode of one stage; the blob is held while the pipeline is
		// built so that a shader reload cannot free it underneath.
		struct StageCode
		{
			std::shared_ptr<const std::vector<uint8_t>> myBlob;

			explicit StageCode(const std::shared_ptr<ShaderAsset>& aShader)
			{
				if (aShader)
				{
					myBlob = aShader->GetShader().myBytecode;
				}
			}

			ShaderBytecode Get() const
			{
				if (!myBlob || myBlob->empty())
				{
					return {};
				}
				return { myBlob->data(), myBlob->size() };
			}
		};
	}

	bool Renderer::CreateMaterialPipeline(const MaterialPSO& aPSO, Material& aMaterial)
	{
		if (aPSO.Name.empty())
		{
			fmt::print("A material without a name gets no pipeline\n");
			return false;
		}
		const MaterialDomain domain = static_cast<MaterialDomain>(aPSO.Domain);
		const std::vector<InputElementDesc>* inputLayout = GetInputLayout(domain);
		if (inputLayout == nullptr || !myGraphicsDevice || !myGraphicsDevice->IsInitialized())
		{
			return false;
		}

		const StageCode vertex(aPSO.VertexShader);
		const StageCode pixel(aPSO.PixelShader);
		const StageCode geometry(aPSO.GeometryShader);

		PipelineStateDesc desc;
		desc.myName = aPSO.Name;
		desc.myVertexShader = vertex.Get();
		desc.myPixelShader = pixel.Get();
		desc.myGeometryShader = geometry.Get();
		desc.myInputElements = *inputLayout;
		desc.myTopology = aPSO.PrimitiveTopology;
		desc.myRasterizerMode = aPSO.RasterizerState;
		desc.myBlendMode = domain == MaterialDomain::Deferred ? static_cast<uint8_t>(BlendMode::Opaque) : aPSO.BlendMode;
		switch (domain)
		{
		case MaterialDomain::Particle: desc.myDepthMode = static_cast<uint8_t>(DepthStencilMode::ReadOnly); break;
		case MaterialDomain::Sprite: desc.myDepthMode = static_cast<uint8_t>(DepthStencilMode::Disabled); break;
		default: desc.myDepthMode = aPSO.DepthStencilState; break;
		}

		PipelineState state;
		if (!myGraphicsDevice->CreatePipelineState(desc, state))
		{
			return false;
		}

		// The layout is built apart and taken only when all of it fits, so a
		// refused build leaves the material as it was and a rebuild never
		// keeps entries of the shaders it had before.
		const ShaderBytecode stages[3] = { desc.myVertexShader, desc.myPixelShader, desc.myGeometryShader };
		MaterialLayout layout;
		if (!ReflectMaterialLayout(aPSO.Name, stages, layout))
		{
			return false;
		}

		aMaterial.myPipelineState = std::move(state);
		aMaterial.myMaterialBufferRegister = layout.myMaterialBufferRegister;
		aMaterial.myMaterialBufferSize = layout.myMaterialBufferSize;
		aMaterial.myBlock = layout.myBlock;
		aMaterial.myParameters = std::move(layout.myParameters);
		aMaterial.myParameterIndex = std::move(layout.myParameterIndex);
		aMaterial.myTextureSlots = std::move(layout.myTextureSlots);
		aMaterial.myReadsSceneCopy = layout.myReadsSceneCopy;
		aMaterial.myBuiltFrom = {vertex.myBlob, pixel.myBlob, geometry.myBlob};
		aMaterial.myPSO = aPSO;
		return true;
	}

	void Renderer::FollowShaderReloads(const Material& aMaterial)
	{
		if (aMaterial.GetPipelineState().myName.empty() || !aMaterial.IsBehindItsShaders())
			return;
		// A level loader may be copying this material on its own thread: it
		// follows its shaders once no load runs.
		const std::unique_lock gate = AssetManager::Get()->TryHoldOffLoaders();
		if (!gate.owns_lock())
			return;
		// Draws pass materials on read-only, but each is owned, non-const, by
		// an asset, a holder or the renderer.
		Material& material = const_cast<Material&>(aMaterial);
		const MaterialPSO& pso = material.myPSO;
		Material rebuilt;
		if (!CreateMaterialPipeline(pso, rebuilt))
		{
			fmt::print("Material {}: a shader of it changed but its pipeline cannot be built again; it keeps the one it had\n", pso.Name);
			// Tried again only when a shader changes again.
			material.myBuiltFrom = {StageCode(pso.VertexShader).myBlob, StageCode(pso.PixelShader).myBlob, StageCode(pso.GeometryShader).myBlob};
			return;
		}
		CarryValuesByName(material, rebuilt);
		material = std::move(rebuilt);
	}

	void Renderer::CarryValuesByName(const Material& aFrom, Material& aTo)
	{
		// Values go over to parameters of the same type and size and to
		// texture slots of the same name. The rest keep what aTo's shaders
		// declare.
		for (const MaterialParameter& parameter : aTo.myParameters)
			if (const MaterialParameter* old = aFrom.FindTyped(parameter.myName, *parameter.myType, parameter.mySize, false))
				std::memcpy(aTo.myBlock.data() + parameter.myOffset, aFrom.myBlock.data() + old->myOffset, parameter.mySize);
		for (const auto& [name, slot] : aTo.myTextureSlots)
		{
			const auto old = aFrom.myTextureSlots.find(name);
			if (old != aFrom.myTextureSlots.end() && old->second < Material::TextureSlotCount && slot < Material::TextureSlotCount)
				aTo.myTextures[slot] = aFrom.myTextures[old->second];
		}
	}

	bool Renderer::CreateMaterialInstance(const Material& aParent, std::string_view aName, Material& aMaterial)
	{
		MaterialPSO pso = aParent.myPSO;
		pso.Name = aName;
		if (!CreateMaterialPipeline(pso, aMaterial))
		{
			return false;
		}
		// Built from the shaders as they are now, while a parent not drawn
		// since a reload of them is still laid out for the old code.
		aMaterial.myTextures = {};
		CarryValuesByName(aParent, aMaterial);
		return true;
	}
}
