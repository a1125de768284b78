/*
 * Builds a PipelineState from a description: each present shader stage, then an input layout, a
 * rasterizer state, a depth-stencil state and a blend state, each named after the description with
 * a suffix. A failure does not stop the build: the steps that can still run do, and each object
 * made replaces its field in aState. The return value reports whether every step succeeded. The
 * description's name is copied only on full success, while the topology is copied every time.
 */
#include "Korvel/rendering/GraphicsDevice.h"
#include "Korvel/rendering/PipelineStateTranslation.h"

#include <fmt/format.h>

namespace Korvel
{
	bool GraphicsDevice::CreatePipelineState(const PipelineStateDesc& aDesc, PipelineState& aState)
	{
		if (aDesc.myName.empty())
			BrokenPrecondition("a pipeline state description needs a name");
		// A failed shader skips the input layout, the rasterizer and the blend
		// state; any failure skips the blend state and the name.
		bool shaderFailed = false;
		bool failed = false;
		struct Stage
		{
			const ShaderBytecode& code;
			Gfx::ShaderStage stage;
			std::shared_ptr<Gfx::Shader>& target;
			const char* pattern;
		};
		const Stage stages[] = {
			{aDesc.myVertexShader, Gfx::ShaderStage::Vertex, aState.myVertexShader, "{}_VS"},
			{aDesc.myPixelShader, Gfx::ShaderStage::Pixel, aState.myPixelShader, "{}_PS"},
			{aDesc.myGeometryShader, Gfx::ShaderStage::Geometry, aState.myGeometryShader, "{}_GS"},
		};
		for (const Stage& s : stages)
		{
			// A stage without bytecode is optional and leaves its field in aState as it was.
			if (s.code.myData == nullptr)
				continue;
			auto shader = myDevice->CreateShader(s.stage, s.code.myData, s.code.mySize);
			if (!shader)
			{
				// The loop continues, so the remaining stages are still made and named; for
				// example, "Sky_PS" is still made after "Sky_VS" failed.
				shaderFailed = failed = true;
				continue;
			}
			shader->SetDebugName(fmt::format(fmt::runtime(s.pattern), aDesc.myName));
			s.target = std::move(shader);
		}
		if (!aDesc.myInputElements.empty() && !shaderFailed)
		{
			// The layout is checked against the vertex shader's bytecode, which is why a shader
			// failure skips it.
			const std::vector<Gfx::InputElement> elements = MakeInputElements(aDesc.myInputElements);
			auto layout = myDevice->CreateInputLayout(elements.data(), elements.size(), aDesc.myVertexShader.myData,
				aDesc.myVertexShader.mySize);
			if (layout)
			{
				layout->SetDebugName(fmt::format("{}_IL", aDesc.myName));
				aState.myInputLayout = std::move(layout);
			}
			else
				failed = true;
		}
		if (!shaderFailed)
		{
			// An unknown mode fails the creation; the state is still made from
			// the solid, back-culling start.
			Gfx::RasterizerDesc rasterizer;
			if (!MakeRasterizerDesc(aDesc.myRasterizerMode, rasterizer))
				failed = true;
			// The scissor flag is applied whatever MakeRasterizerDesc returned.
			rasterizer.scissorEnable = aDesc.myScissor;
			if (auto state = myDevice->CreateRasterizerState(rasterizer))
			{
				state->SetDebugName(fmt::format("{}_RS", aDesc.myName));
				aState.myRasterizerState = std::move(state);
			}
			else
				failed = true;
		}
		// The depth-stencil state is made even after a shader failure, and the stencil reference
		// is taken only together with it.
		if (auto depth = myDevice->CreateDepthStencilState(MakeDepthStencilDesc(aDesc.myDepthMode)))
		{
			depth->SetDebugName(fmt::format("{}_DSS", aDesc.myName));
			aState.myDepthStencilState = std::move(depth);
			aState.myStencilReference = aDesc.myStencilReference;
		}
		else
			failed = true;
		Gfx::BlendDesc blend;
		// A blend mode that MakeBlendDesc turns down leaves myBlendState as it was, without
		// failing the creation.
		if (!failed && MakeBlendDesc(aDesc.myBlendMode, blend))
		{
			aState.myBlendState = myDevice->CreateBlendState(blend);
			failed = aState.myBlendState == nullptr;
		}
		// For example, if the vertex shader fails there is no layout, no rasterizer and no blend
		// state, only a new depth state; no name is copied and the call returns false.
		if (!failed)
			aState.myName = aDesc.myName;
		aState.myTopology = aDesc.myTopology;
		return !failed;
	}
}
