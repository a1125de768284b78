#pragma once
// D3D-style reflection of cbuffers from SPIR-V: each member's offset, size
// and type, with the type names as written and the default values taken from
// the HLSL source (SPIR-V keeps neither); and the blocks whose D3D packing
// std140 cannot state, flattened to vec4 arrays that keep the bytes.
#include "HlslDeclarations.h"
#include "ShaderBytecode.h"

#include <spirv_cross/spirv_cross.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Platform::ShaderCompiler
{
	uint32_t RoundUp16(uint32_t aValue);

	// The declaration of aName in aDecls (which may be null), null when none.
	const HlslDeclaration* FindDeclaration(const std::vector<HlslDeclaration>* aDecls, const std::string& aName);

	// Builds D3D-style reflection of cbuffer members from SPIR-V, using the
	// parsed HLSL for the names of types as written and default values.
	class CbufferReflector
	{
	public:
		CbufferReflector(const spirv_cross::Compiler& aCompiler, const HlslDeclarations& aDecls) : myCompiler(aCompiler), myDecls(aDecls) {}

		// Fills aType for member aIndex of struct aStruct; returns the D3D size.
		uint32_t ReflectMember(const spirv_cross::SPIRType& aStruct, uint32_t aIndex, const HlslDeclaration* aDecl, ReflectedType& outType, int aDepth);

		// Whether the last numeric member reflected is a row-major matrix.
		bool LastRowMajor() const { return myRowMajor; }

	private:
		// Each member in turn; the struct's size.
		uint32_t ReflectStruct(const spirv_cross::SPIRType& aType, ReflectedType& outType, int aDepth);
		// A scalar, vector or matrix: its size.
		uint32_t ReflectNumeric(const spirv_cross::SPIRType& aStruct, uint32_t aIndex, const spirv_cross::SPIRType& aType,
			const HlslDeclaration* aDecl, ReflectedType& outType);

		const spirv_cross::Compiler& myCompiler;
		const HlslDeclarations& myDecls;
		bool myRowMajor = false;
	};

	// The default value in D3D's packed layout.
	std::vector<uint8_t> PackDefault(const HlslDeclaration& aDecl, const ReflectedType& aType, uint32_t aSize, bool aRowMajor);

	// Whether std140 with explicit offsets can place every member where the
	// D3D packing put it.
	bool Std140Expressible(const spirv_cross::Compiler& aCompiler, const spirv_cross::SPIRType& aStruct);

	// Whether every member (nested structs' members too) has one basic type,
	// which a flattened block needs; that type in ioCommon.
	bool SameBasicType(const spirv_cross::Compiler& aCompiler, const spirv_cross::SPIRType& aType, spirv_cross::SPIRType::BaseType& ioCommon, bool aFirst = true);

	// Rewrites "uniform vec4 name[N];" (a flattened block) as a std140 block
	// at the given binding: identical bytes, and it binds like a cbuffer.
	std::string WrapFlattenedBlocks(const std::string& aGlsl, const std::map<std::string, uint32_t>& aBindings);
}
