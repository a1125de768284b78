/*
 * Turns the shader compiler's blob into a ShaderCode. It maps the stage, copies the GLSL, and
 * copies the uniform-block, texture-sampler and vertex-input tables. It fails on a null pointer,
 * an unreadable blob, an unknown stage, or a binding or unit beyond the limits in ShaderCode.h.
 * aCode is assigned only after every check passes, so on failure it keeps its previous value.
 */
#include "Platform/Graphics/ShaderCode.h"

#include "Platform/Graphics/Compiler/ShaderBytecode.h"

namespace Gfx
{
	bool ReadShaderCode(const void* aBytecode, size_t aSize, ShaderCode& aCode)
	{
		namespace SC = Platform::ShaderCompiler;
		if (aBytecode == nullptr)
			return false;
		const std::optional<SC::CompiledShader> compiled = SC::ReadShaderBytecode(aBytecode, aSize);
		if (!compiled)
			return false;
		ShaderCode code;
		switch (compiled->myStage)
		{
		case SC::Stage::Vertex: code.stage = ShaderStage::Vertex; break;
		case SC::Stage::Pixel: code.stage = ShaderStage::Pixel; break;
		case SC::Stage::Geometry: code.stage = ShaderStage::Geometry; break;
		case SC::Stage::Compute: code.stage = ShaderStage::Compute; break;
		default: return false;
		}
		code.glsl = compiled->myGlsl;
		for (const SC::UniformBlockInfo& b : compiled->myUniformBlocks)
		{
			// A binding at or past MaxUniformBindings rejects the whole shader rather than
			// dropping that one block.
			if (b.myBinding >= MaxUniformBindings)
				return false;
			code.uniformBlocks.push_back({b.myRegister, b.myBinding});
		}
		for (const SC::TextureSamplerInfo& t : compiled->myTextureSamplers)
		{
			if (t.myUnit >= MaxTextureUnits)
				return false;
			code.textures.push_back({t.myTextureRegister, t.mySamplerRegister, t.myUnit});
		}
		for (const SC::VertexInputInfo& v : compiled->myVertexInputs)
		{
			VertexAttribute a;
			a.semanticName = v.mySemanticName;
			a.semanticIndex = v.mySemanticIndex;
			a.location = v.myLocation;
			// Any component type other than Int or UInt is read as Float.
			a.type = v.myComponentType == SC::ComponentType::Int ? AttributeType::Int
				: v.myComponentType == SC::ComponentType::UInt ? AttributeType::Uint : AttributeType::Float;
			a.components = v.myComponentCount;
			code.inputs.push_back(std::move(a));
		}
		aCode = std::move(code);
		return true;
	}
}
