// Material pipelines: the pipeline state of a material's PSO section, and the
// parameter layout and texture slots its shaders declare.
#include "Korvel/rendering/InputLayouts.h"
#include "Korvel/rendering/Material.h"
#include "Korvel/rendering/Renderer.h"

#include <Korvel/assets/ShaderAsset.h>

#include <fmt/core.h>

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
		aMaterial.myPSO = aPSO;
		return true;
	}

	bool Renderer::CreateMaterialInstance(const Material& aParent, std::string_view aName, Material& aMaterial)
	{
		MaterialPSO pso = aParent.myPSO;
		pso.Name = aName;
		if (!CreateMaterialPipeline(pso, aMaterial))
		{
			return false;
		}
		aMaterial.myBlock = aParent.myBlock;
		aMaterial.myTextures = aParent.myTextures;
		return true;
	}
}
