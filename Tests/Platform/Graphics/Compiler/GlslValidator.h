#pragma once
#include <Platform/Graphics/Compiler/ShaderBytecode.h>

#include <string>

// Compiles GLSL 450 for OpenGL with glslang's own front end; empty when it
// is valid, else the error log.
std::string ValidateGlsl(const std::string& aGlsl, Platform::ShaderCompiler::Stage aStage);
