#pragma once

#include <Korvel/assets/Asset.h>
#include <Korvel/rendering/Shader.h>

namespace Korvel
{
	// An HLSL file compiled by the renderer; the name's suffix ("_VS", "_PS",
	// "_GS", "_CS") chooses the stage.
	class ShaderAsset : public Asset
	{
	public:
		// Refused without a renderer. A reload compiles in a separate process
		// (CompileShaderFileIsolated); one that fails to compile, or crashes
		// the compiler, keeps the shader it had.
		bool Load(const std::filesystem::path& aPath) override;

		const Shader& GetShader() const { return myShader; }
		Shader& GetShader() { return myShader; }

	private:
		Shader myShader;
	};
}
