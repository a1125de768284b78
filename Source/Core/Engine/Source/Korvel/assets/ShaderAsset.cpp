#include <Korvel/assets/ShaderAsset.h>

#include <Korvel/rendering/Renderer.h>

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
		return renderer && renderer->CompileShaderFile(myName, stage, aPath.string(), myShader);
	}
}
