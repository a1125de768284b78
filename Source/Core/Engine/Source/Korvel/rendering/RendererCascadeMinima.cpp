// The cascades' block minima: the nearest depth of each 8 x 8 block of the
// cascade array's texels. A point nearer the light than every block its
// filter reads is lit: the lighting leaves its filter out there, which on an
// open floor is nearly everywhere. Making them reads every texel a cascade
// drew, which costs more than the filter they save in one frame: they pay
// only over frames that keep the cascade.
#include "Korvel/rendering/GraphicsDevice.h"
#include "Korvel/rendering/Light.h"
#include "Korvel/rendering/PassRegion.h"
#include "Korvel/rendering/Renderer.h"

#include <algorithm>

namespace Korvel
{
	namespace
	{
		constexpr int32_t BlockSide = 8;
	}

	bool Renderer::CreateCascadeMinima(uint32_t aSize, uint32_t aLayers, Texture& aMinima)
	{
		if (!myGraphicsDevice || aSize == 0 || aSize % BlockSide != 0 || aLayers == 0)
			return false;
		const float farthest[4] = {1.0f, 1.0f, 1.0f, 1.0f};
		const float side = float(aSize / BlockSide);
		return myGraphicsDevice->CreateTexture("CascadeMinima", side, side * float(aLayers), uint32_t(Gfx::Format::R32_Float),
			TextureFlags::ShaderResource | TextureFlags::RenderTarget, aMinima, farthest);
	}

	void Renderer::UpdateCascadeMinima(DirectionalLightInstance& aLight, const Gfx::Rect (&aDrawn)[3], const bool (&aWhole)[3],
		GraphicsCommandList& aList)
	{
		Texture* minima = aLight.myCascadeMinima.get();
		const bool usable = minima != nullptr && minima->myRenderTargetView && myCascadeMinimaState && aLight.myShadowMapArray;
		uint32_t valid = aLight.myMinimaValid;
		bool bound = false;
		for (uint32_t j = 0; j < 3 && usable; ++j)
		{
			const uint32_t bit = 1u << j;
			const CascadeArea& area = aLight.myCascades.myAreas[j];
			// What a frame drew again in part is brought up to date; stale
			// minima are made over the whole square. A cascade drawn whole
			// this frame, as every frame of a moving camera draws it, is
			// filtered at every point instead and its minima go stale.
			const bool drawn = aDrawn[j].right > aDrawn[j].left && aDrawn[j].bottom > aDrawn[j].top;
			if (drawn && aWhole[j])
			{
				aLight.myMinimaStale[j] = true;
				valid &= ~bit;
				continue;
			}
			Gfx::Rect texels{};
			if (aLight.myMinimaStale[j])
				texels = {int32_t(area.myLeft), int32_t(area.myTop), int32_t(area.myLeft + area.mySize), int32_t(area.myTop + area.mySize)};
			else if (drawn)
				texels = aDrawn[j];
			else
				continue;
			aLight.myMinimaStale[j] = false;
			valid |= bit;
			if (!bound)
			{
				aList.SetRenderTarget(minima, nullptr);
				aList.BindShaderResource(aLight.myShadowMapArray.get(), 0, ShaderStageMask::Pixel);
				aList.SetPSO(*myCascadeMinimaState);
				bound = true;
			}
			// The blocks the texels lie in, in the layer's rows of the grid.
			const int32_t rows = int32_t(minima->myViewport.width);
			const int32_t first = int32_t(area.myLayer) * rows;
			const Gfx::Rect blocks{texels.left / BlockSide, first + texels.top / BlockSide, (texels.right + BlockSide - 1) / BlockSide,
				first + (texels.bottom + BlockSide - 1) / BlockSide};
			aList.SetPassBounds(*minima, blocks, 0.0f);
			FullScreenDraw(aList);
		}
		if (bound)
			aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
		// Minima that could not be drawn are stale once they can be.
		if (!usable)
		{
			valid = 0;
			aLight.myMinimaStale = {true, true, true};
		}
		aLight.myMinimaValid = valid;
		if (aLight.myCascadeBuffer.myMinimaValid != float(valid))
		{
			aLight.myCascadeBuffer.myMinimaValid = float(valid);
			UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Cascade), &aLight.myCascadeBuffer, sizeof(aLight.myCascadeBuffer), 5,
				ShaderStageMask::Pixel);
		}
	}
}
