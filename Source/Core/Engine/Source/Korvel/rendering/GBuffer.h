#pragma once
// The seven targets of the deferred pass.
#include <Platform/Graphics/Objects.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Korvel
{
	class GBuffer
	{
	public:
		static constexpr uint32_t TargetCount = 7;

		struct Target
		{
			std::shared_ptr<Gfx::Texture> myTexture;
			std::shared_ptr<Gfx::RenderTargetView> myRenderTargetView;
			std::shared_ptr<Gfx::ShaderResourceView> myShaderResourceView;
		};

		// Slot order: the render-target slot when drawing, the offset from the
		// first register when reading.
		static const char* GetTargetName(uint32_t aSlot);
		static Gfx::Format GetTargetFormat(uint32_t aSlot);

		uint32_t myWidth = 0;
		uint32_t myHeight = 0;
		Gfx::Viewport myViewport{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
		std::array<Target, TargetCount> myTargets;
		std::string myName;
	};
}
