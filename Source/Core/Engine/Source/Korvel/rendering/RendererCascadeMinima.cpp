// The cascades' block minima: the nearest depth of each 8 x 8 block of the
// cascade array's texels. A point nearer the light than every block its
// filter reads is lit: the lighting leaves its filter out there, which on an
// open floor is nearly everywhere. Making them reads every texel a cascade
// drew; a cascade drawn whole is read only under its casters' footprints,
// the rest of its square being the cleared depth.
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
		bool drawn[3] = {}, rebuild = false;
		for (uint32_t j = 0; j < 3; ++j)
		{
			drawn[j] = aDrawn[j].right > aDrawn[j].left && aDrawn[j].bottom > aDrawn[j].top;
			rebuild |= (drawn[j] && aWhole[j]) || aLight.myMinimaStale[j];
		}
		bool bound = false;
		// The blocks over a cascade's texels, in its layer's rows of the grid.
		auto draw = [&](uint32_t aCascade, const Gfx::Rect& aTexels) {
			if (!bound)
			{
				aList.SetRenderTarget(minima, nullptr);
				aList.BindShaderResource(aLight.myShadowMapArray.get(), 0, ShaderStageMask::Pixel);
				aList.SetPSO(*myCascadeMinimaState);
				bound = true;
			}
			const int32_t rows = int32_t(minima->myViewport.width);
			const int32_t first = int32_t(aLight.myCascades.myAreas[aCascade].myLayer) * rows;
			const Gfx::Rect blocks{aTexels.left / BlockSide, first + aTexels.top / BlockSide, (aTexels.right + BlockSide - 1) / BlockSide,
				first + (aTexels.bottom + BlockSide - 1) / BlockSide};
			aList.SetPassBounds(*minima, blocks, 0.0f);
			FullScreenDraw(aList);
		};
		if (usable && rebuild)
		{
			// A cascade drawn whole holds, within the texels it was drawn
			// over, the cleared depth wherever no caster's footprint lies: the
			// grid is cleared to that depth and only the blocks under
			// footprints read the map. Cheap enough for every frame of a
			// moving camera, which draws the cascades whole each frame.
			aList.ClearRenderTarget(*minima);
			for (uint32_t j = 0; j < 3; ++j)
			{
				const uint32_t bit = 1u << j;
				if (aLight.myCascadeSignatures[j] == 0)
				{
					valid &= ~bit;
					continue;
				}
				const CascadeArea& area = aLight.myCascades.myAreas[j];
				const DirectionalLightInstance::CascadeContents& held = aLight.myCascadeContents[j];
				for (const CascadeTexels& texels : TilesUnderFootprints(held.myFootprints, held.myReach, area.mySize, BlockSide * 4))
					draw(j, {int32_t(area.myLeft) + texels.myLeft, int32_t(area.myTop) + texels.myTop, int32_t(area.myLeft) + texels.myRight,
								int32_t(area.myTop) + texels.myBottom});
				aLight.myMinimaStale[j] = false;
				valid |= bit;
			}
		}
		else if (usable)
		{
			// What a frame drew again in part is brought up to date.
			for (uint32_t j = 0; j < 3; ++j)
				if (drawn[j])
					draw(j, aDrawn[j]);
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
