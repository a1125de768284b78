#pragma once
// One texture with its views and the viewport that covers it: render
// targets, depth buffers, shadow maps, staging copies and sampled textures.
#include <Platform/Graphics/Objects.h>

#include <array>
#include <memory>
#include <optional>

namespace Korvel
{
	class Texture
	{
	public:
		Texture() = default;
		Texture(const Texture&) = delete;
		Texture& operator=(const Texture&) = delete;
		Texture(Texture&&) = default;
		// Replacing a Texture with a new empty one releases its GPU objects.
		Texture& operator=(Texture&&) = default;
		~Texture() = default;

		// Covers the whole texture; width and height are also its size.
		Gfx::Viewport myViewport{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
		std::shared_ptr<Gfx::Texture> myTexture;
		std::shared_ptr<Gfx::RenderTargetView> myRenderTargetView;
		std::shared_ptr<Gfx::DepthStencilView> myDepthStencilView;
		std::shared_ptr<Gfx::ShaderResourceView> myShaderResourceView;
		float myClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
		// Set for a loaded texture whose top level is one value everywhere
		// (as a sampler returns it).
		std::optional<std::array<float, 4>> myUniformTexel;
		// Set when every level holds that value too.
		bool myUniformAtEveryLevel = false;
	};

	// Creation flags of GraphicsDevice::CreateTexture.
	namespace TextureFlags
	{
		constexpr uint8_t Staging = 0x01;
		constexpr uint8_t ShaderResource = 0x08;
		constexpr uint8_t RenderTarget = 0x20;
		constexpr uint8_t DepthStencil = 0x40;
	}
}
