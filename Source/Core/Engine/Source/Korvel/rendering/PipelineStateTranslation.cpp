#include "Korvel/rendering/PipelineStateTranslation.h"

namespace Korvel
{
	bool MakeRasterizerDesc(uint8_t aMode, Gfx::RasterizerDesc& aDesc)
	{
		aDesc = Gfx::RasterizerDesc{};
		aDesc.fillMode = Gfx::FillMode::Solid;
		aDesc.cullMode = Gfx::CullMode::Back;
		aDesc.frontCounterClockwise = false;
		aDesc.depthClipEnable = true;
		switch (static_cast<RasterizerMode>(aMode))
		{
		case RasterizerMode::FillSolidCullBack: return true;
		case RasterizerMode::FillSolidCullFront: aDesc.cullMode = Gfx::CullMode::Front; return true;
		case RasterizerMode::FillSolidCullNone: aDesc.cullMode = Gfx::CullMode::None; return true;
		case RasterizerMode::FillWireCullNone:
			aDesc.cullMode = Gfx::CullMode::None;
			aDesc.fillMode = Gfx::FillMode::Wireframe;
			return true;
		}
		return false;
	}

	Gfx::DepthStencilDesc MakeDepthStencilDesc(uint8_t aMode)
	{
		Gfx::DepthStencilDesc desc;
		desc.depthEnable = true;
		desc.depthWriteAll = true;
		desc.depthFunc = Gfx::ComparisonFunc::Less;
		desc.stencilEnable = false;
		desc.stencilReadMask = desc.stencilWriteMask = 0xFF;
		desc.frontFace = desc.backFace = {Gfx::StencilOp::Keep, Gfx::StencilOp::Keep, Gfx::StencilOp::Keep, Gfx::ComparisonFunc::Always};
		switch (static_cast<DepthStencilMode>(aMode))
		{
		case DepthStencilMode::ReadOnly:
			desc.depthWriteAll = false;
			desc.depthFunc = Gfx::ComparisonFunc::LessEqual;
			break;
		case DepthStencilMode::ReadOnlyGreater:
			desc.depthWriteAll = false;
			desc.depthFunc = Gfx::ComparisonFunc::Greater;
			break;
		case DepthStencilMode::Disabled:
			desc.depthEnable = false;
			desc.depthWriteAll = false;
			desc.depthFunc = Gfx::ComparisonFunc::Always;
			break;
		default:
			break;
		}
		return desc;
	}

	bool MakeBlendDesc(uint8_t aMode, Gfx::BlendDesc& aDesc)
	{
		aDesc = Gfx::BlendDesc{};
		Gfx::RenderTargetBlendDesc& rt = aDesc.renderTarget[0];
		switch (static_cast<BlendMode>(aMode))
		{
		case BlendMode::Alpha:
			rt.blendEnable = true;
			rt.srcBlend = Gfx::Blend::SrcAlpha;
			rt.destBlend = Gfx::Blend::InvSrcAlpha;
			break;
		case BlendMode::Additive:
			rt.blendEnable = true;
			rt.srcBlend = Gfx::Blend::One;
			rt.destBlend = Gfx::Blend::One;
			break;
		default:
			return false;
		}
		rt.blendOp = Gfx::BlendOp::Add;
		rt.srcBlendAlpha = Gfx::Blend::One;
		rt.destBlendAlpha = Gfx::Blend::One;
		rt.blendOpAlpha = Gfx::BlendOp::Add;
		rt.writeMask = 0xF;
		return true;
	}

	std::vector<Gfx::InputElement> MakeInputElements(const std::vector<InputElementDesc>& aElements)
	{
		std::vector<Gfx::InputElement> elements;
		elements.reserve(aElements.size());
		for (const InputElementDesc& e : aElements)
		{
			Gfx::InputElement element;
			element.semanticName = e.mySemanticName;
			element.semanticIndex = e.mySemanticIndex;
			element.format = static_cast<Gfx::Format>(e.myFormat);
			element.inputSlot = e.myPerInstance ? 1 : 0;
			element.alignedByteOffset = Gfx::AppendAlignedElement;
			element.perInstance = e.myPerInstance;
			element.instanceStepRate = e.myPerInstance ? 1 : 0;
			elements.push_back(std::move(element));
		}
		return elements;
	}
}
