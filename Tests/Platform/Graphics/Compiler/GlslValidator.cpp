/*
 * Checks generated GLSL by parsing it with glslang as OpenGL 4.50 source for the given stage,
 * returning glslang's info log followed by the source when parsing fails and an empty string when
 * it succeeds.
 */
#include "GlslValidator.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

std::string ValidateGlsl(const std::string& aGlsl, Platform::ShaderCompiler::Stage aStage)
{
	using Platform::ShaderCompiler::Stage;
	glslang::InitializeProcess();
	// Any stage other than vertex, pixel or geometry is parsed as compute.
	const EShLanguage language = aStage == Stage::Vertex ? EShLangVertex
		: aStage == Stage::Pixel ? EShLangFragment
		: aStage == Stage::Geometry ? EShLangGeometry : EShLangCompute;
	glslang::TShader shader(language);
	const char* text = aGlsl.c_str();
	shader.setStrings(&text, 1);
	shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientOpenGL, 450);
	shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
	// The limits of the GL we run on (llvmpipe): 192 texture units.
	TBuiltInResource resources = *GetDefaultResources();
	resources.maxCombinedTextureImageUnits = 192;
	if (!shader.parse(&resources, 450, false, EShMsgDefault))
	{
		return std::string(shader.getInfoLog()) + "\n" + aGlsl;
	}
	return {};
}
