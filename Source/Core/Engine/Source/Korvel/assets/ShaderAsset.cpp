#include <Korvel/assets/ShaderAsset.h>

#include <Korvel/rendering/Renderer.h>
#include <Korvel/rendering/ShaderCompileProcess.h>

namespace Korvel
{
	bool ShaderAsset::Load(const std::filesystem::path& aPath)
	{
		const ShaderStage stage = GetShaderStageFromName(myName);
		if (stage == ShaderStage::None)
		{
			return false;
		}
		Renderer* renderer = Renderer::Get();
		if (renderer && myShader.GetBytecode())
		{
			// A reload: text edited while the game runs may be what glslang
			// crashes on, so it compiles in a separate process.
			return CompileShaderFileIsolated(myName, stage, aPath.string(), myShader);
		}
		return renderer && renderer->CompileShaderFile(myName, stage, aPath.string(), myShader);
	}
}
