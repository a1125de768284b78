/*
 * Sets up a fresh SDL video subsystem, a hidden 64 by 48 OpenGL window and a device for every
 * test, and tears them down again afterwards. The fixture records the device's GL error count at
 * the start and compares it in TearDown, so any GL error raised during a test fails that test.
 * Shaders reach the device as serialized bytecode built from hand-written GLSL. Rendered textures
 * come back as raw bytes, which Pixel and Rgba let tests compare as packed 32-bit texels.
 */
#pragma once
// A hidden SDL window with a graphics device for tests that draw (Mesa
// offscreen driver), plus small helpers to make shaders and read pixels.
#include <Platform/Graphics/Device.h>
#include <Platform/Graphics/GLExecutor.h>
#include <Platform/Graphics/Compiler/ShaderBytecode.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace GfxTest
{
	namespace SC = Platform::ShaderCompiler;

	// Bytecode as the shader compiler writes it, for hand-written GLSL.
	inline SC::CompiledShader Code(SC::Stage aStage, std::string aGlsl)
	{
		// Only the stage and the GLSL are filled in; every other field keeps its default.
		SC::CompiledShader code;
		code.myStage = aStage;
		code.myGlsl = std::move(aGlsl);
		return code;
	}

	class DeviceFixture : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// A fatal assert here skips the test body, but TearDown still runs, which is why
			// TearDown checks each member before using it.
			ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
			myWindow = SDL_CreateWindow("gfx test", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
			ASSERT_NE(myWindow, nullptr) << SDL_GetError();
			myDevice = Gfx::Device::Create(myWindow);
			ASSERT_NE(myDevice, nullptr) << Gfx::LastError();
			myErrorsAtStart = myDevice->GetGLErrorCount();
		}

		void TearDown() override
		{
			if (myDevice)
			{
				// The error count is read with the device's context made current on this thread.
				if (!myDevice->IsGLThread())
					myDevice->MakeCurrent();
				EXPECT_EQ(myDevice->GetGLErrorCount(), myErrorsAtStart) << "GL reported errors";
			}
			// The device is released before the window it was created on is destroyed.
			myDevice.reset();
			if (myWindow)
				SDL_DestroyWindow(myWindow);
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}

		std::shared_ptr<Gfx::Shader> MakeShader(Gfx::ShaderStage aStage, const Platform::ShaderCompiler::CompiledShader& aCode)
		{
			const std::vector<uint8_t> bytes = Platform::ShaderCompiler::WriteShaderBytecode(aCode);
			return myDevice->CreateShader(aStage, bytes.data(), bytes.size());
		}

		std::shared_ptr<Gfx::Texture> MakeTarget(uint32_t aWidth, uint32_t aHeight, Gfx::Format aFormat,
			uint32_t aBind = Gfx::BindRenderTarget | Gfx::BindShaderResource)
		{
			Gfx::TextureDesc desc;
			desc.width = aWidth;
			desc.height = aHeight;
			desc.format = aFormat;
			desc.bindFlags = aBind;
			return myDevice->CreateTexture(desc, nullptr);
		}

		std::vector<uint8_t> Read(const std::shared_ptr<Gfx::Texture>& aTexture, uint32_t aSubresource = 0)
		{
			std::vector<uint8_t> bytes;
			EXPECT_TRUE(myDevice->GetImmediateContext().GetExecutor()->ReadTexture(*aTexture, aSubresource, bytes));
			return bytes;
		}

		SDL_Window* myWindow = nullptr;
		std::unique_ptr<Gfx::Device> myDevice;
		uint32_t myErrorsAtStart = 0;
	};

	inline uint32_t Pixel(const std::vector<uint8_t>& aBytes, uint32_t aWidth, uint32_t aX, uint32_t aY)
	{
		uint32_t value = 0;
		// Rows are taken as tightly packed 4-byte texels: at width 16, x 13 and y 2 read bytes 180
		// to 183.
		std::memcpy(&value, aBytes.data() + (size_t(aY) * aWidth + aX) * 4, 4);
		return value;
	}

	// RGBA8 as stored in memory: r in the low byte.
	constexpr uint32_t Rgba(uint32_t aR, uint32_t aG, uint32_t aB, uint32_t aA)
	{
		return aR | (aG << 8) | (aB << 16) | (aA << 24);
	}
}
