/*
 * Rebuilds constant buffer layouts from SPIR-V through a spirv_cross compiler and packs HLSL
 * default values into bytes at those offsets. ReflectMember and ReflectStruct recurse into each
 * other to build a ReflectedType tree, while ReflectNumeric uses the HLSL declarations in myDecls
 * to recover names, bool, half and row_major that SPIR-V loses, and stores the matrix majority in
 * myRowMajor. Std140Expressible and SameBasicType test whether a struct's offsets fit std140
 * alignment and whether all its flattened members share one base type. WrapFlattenedBlocks
 * rewrites flattened uniform arrays in GLSL text into std140 blocks at given bindings.
 */
#include "CbufferReflection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform::ShaderCompiler
{
	namespace
	{
		std::string ScalarName(const spirv_cross::SPIRType& aType)
		{
			switch (aType.basetype)
			{
			case spirv_cross::SPIRType::Int: return "int";
			case spirv_cross::SPIRType::UInt: return "uint";
			case spirv_cross::SPIRType::Boolean: return "bool";
			case spirv_cross::SPIRType::Half: return "half";
			case spirv_cross::SPIRType::Double: return "double";
			// Every base type not listed, float included, is named "float".
			default: return "float";
			}
		}

		// An integer default's 32 bits. The source's number (read as a double)
		// is truncated and clamped to [-2^31, aHighest]: a value outside what
		// the type holds has no defined conversion, and a negative uint keeps
		// the bits of the int it is (-1 gives all bits set).
		uint32_t ClampedIntegerWord(double aValue, double aHighest)
		{
			if (std::isnan(aValue))
			{
				// NaN has no integer value, so it packs as zero.
				return 0;
			}
			// Example: -1.7 truncates to -1, whose int64 narrows to 0xFFFFFFFF; 5e9 with the uint
			// ceiling clamps to 4294967295.
			const double clamped = std::clamp(std::trunc(aValue), -2147483648.0, aHighest);
			return static_cast<uint32_t>(static_cast<int64_t>(clamped));
		}
	}

	// Rounds up to a multiple of 16, e.g. 20 gives 32 and 32 stays 32.
	uint32_t RoundUp16(uint32_t aValue) { return (aValue + 15u) & ~15u; }

	const HlslDeclaration* FindDeclaration(const std::vector<HlslDeclaration>* aDecls, const std::string& aName)
	{
		if (aDecls == nullptr)
		{
			return nullptr;
		}
		for (const HlslDeclaration& decl : *aDecls)
		{
			if (decl.myName == aName)
			{
				// The first declaration with the name wins; a null list or no match gives nullptr.
				return &decl;
			}
		}
		return nullptr;
	}

	uint32_t CbufferReflector::ReflectMember(const spirv_cross::SPIRType& aStruct, uint32_t aIndex, const HlslDeclaration* aDecl, ReflectedType& outType, int aDepth)
	{
		const spirv_cross::SPIRType& type = myCompiler.get_type(aStruct.member_types[aIndex]);
		uint32_t elements = 0;
		uint32_t stride = 0;
		if (!type.array.empty())
		{
			elements = 1;
			for (uint32_t length : type.array)
			{
				// Multi-dimensional array lengths multiply; a zero length counts as 1.
				elements *= std::max(1u, length);
			}
			stride = myCompiler.type_struct_member_array_stride(aStruct, aIndex);
		}
		outType.myElements = elements;
		const uint32_t elementSize = type.basetype == spirv_cross::SPIRType::Struct ? ReflectStruct(type, outType, aDepth)
			: ReflectNumeric(aStruct, aIndex, type, aDecl, outType);
		if (elements > 0)
		{
			// The last element carries no trailing padding, e.g. float3[4] with stride 16 gives
			// 3*16+12=60.
			return (elements - 1) * std::max(stride, RoundUp16(elementSize)) + elementSize;
		}
		return elementSize;
	}

	uint32_t CbufferReflector::ReflectStruct(const spirv_cross::SPIRType& aType, ReflectedType& outType, int aDepth)
	{
		outType.myClass = TypeClass::Struct;
		outType.myName = myCompiler.get_name(aType.self);
		if (outType.myName.empty())
		{
			// An unnamed struct type takes the name of the type it derives from.
			outType.myName = myCompiler.get_name(aType.parent_type);
		}
		const auto structDecls = myDecls.myStructs.find(outType.myName);
		const std::vector<HlslDeclaration>* members = structDecls != myDecls.myStructs.end() ? &structDecls->second : nullptr;
		uint32_t size = 0;
		// Past depth 16 the member loop does not run, so deeper structs reflect with no members
		// and size 0.
		for (uint32_t m = 0; m < aType.member_types.size() && aDepth < 16; ++m)
		{
			ReflectedMember member;
			member.myName = myCompiler.get_member_name(aType.self, m);
			if (member.myName.empty())
			{
				member.myName = myCompiler.get_member_name(aType.parent_type, m);
			}
			member.myOffset = myCompiler.type_struct_member_offset(aType, m);
			const uint32_t memberSize = ReflectMember(aType, m, FindDeclaration(members, member.myName), member.myType, aDepth + 1);
			// Size is the end of the furthest member, left unpadded.
			size = std::max(size, member.myOffset + memberSize);
			outType.myMembers.push_back(std::move(member));
		}
		return size;
	}

	uint32_t CbufferReflector::ReflectNumeric(const spirv_cross::SPIRType& aStruct, uint32_t aIndex, const spirv_cross::SPIRType& aType,
		const HlslDeclaration* aDecl, ReflectedType& outType)
	{
		std::string scalar = ScalarName(aType);
		uint32_t rows = 1;
		uint32_t columns = aType.vecsize;
		bool rowMajor = false;
		if (aType.columns > 1)
		{
			// HLSL rows are SPIR-V columns; glslang flips the
			// majority to keep D3D's bytes.
			rows = aType.columns;
			columns = aType.vecsize;
			// The majority is the reverse of the SPIR-V RowMajor decoration, unless a source
			// declaration overrides it below.
			rowMajor = !myCompiler.has_member_decoration(aStruct.self, aIndex, spv::DecorationRowMajor);
		}
		// The source says what SPIR-V cannot: "bool", "dword", "half3", row_major.
		if (aDecl != nullptr && aDecl->myIsNumeric)
		{
			outType.myName = aDecl->myTypeName;
			rows = aDecl->myRows;
			columns = aDecl->myColumns;
			rowMajor = aDecl->myRowMajor;
		}
		else if (rows > 1)
		{
			// Example: rows 4 and columns 3 of float give "float4x3".
			outType.myName = scalar + std::to_string(rows) + "x" + std::to_string(columns);
		}
		else
		{
			outType.myName = columns > 1 ? scalar + std::to_string(columns) : scalar;
		}
		outType.myRows = rows;
		outType.myColumns = columns;
		// The reflector keeps only the majority of the most recent numeric member reflected.
		myRowMajor = rowMajor;
		if (rows > 1)
		{
			outType.myClass = TypeClass::Matrix;
			// Each row (row-major) or column takes a 16-byte register except the last, e.g.
			// float4x3 row-major gives 3*16+12=60 and column-major 2*16+16=48.
			return rowMajor ? (rows - 1) * 16 + columns * 4 : (columns - 1) * 16 + rows * 4;
		}
		outType.myClass = columns > 1 ? TypeClass::Vector : TypeClass::Scalar;
		return columns * 4;
	}

	std::vector<uint8_t> PackDefault(const HlslDeclaration& aDecl, const ReflectedType& aType, uint32_t aSize, bool aRowMajor)
	{
		std::vector<uint8_t> bytes(aSize, 0);
		std::string scalar;
		uint32_t rows = 0;
		uint32_t columns = 0;
		SplitHlslTypeName(aDecl.myTypeName, scalar, rows, columns);
		const uint32_t perElement = aType.myRows * aType.myColumns;
		// Matrix elements span one register per row or column depending on majority; scalars and
		// vectors pad to 16, so a float2 array steps 16 bytes.
		uint32_t elementStride = aType.myRows > 1 ? (aRowMajor ? aType.myRows : aType.myColumns) * 16 : RoundUp16(aType.myColumns * 4);
		for (size_t i = 0; i < aDecl.myDefault.size(); ++i)
		{
			// Defaults are a flat list, row by row within each element, so i splits into element,
			// row and column.
			const uint32_t element = static_cast<uint32_t>(i / perElement);
			const uint32_t component = static_cast<uint32_t>(i % perElement);
			const uint32_t row = component / aType.myColumns;
			const uint32_t column = component % aType.myColumns;
			uint32_t offset = element * elementStride;
			if (aType.myRows > 1)
			{
				offset += aRowMajor ? row * 16 + column * 4 : column * 16 + row * 4;
			}
			else
			{
				offset += column * 4;
			}
			// Packing stops at the first component that would pass aSize, so surplus defaults are
			// ignored.
			if (offset + 4 > aSize)
			{
				break;
			}
			const double value = aDecl.myDefault[i];
			uint32_t word = 0;
			// The source's scalar name picks the encoding; anything not integer or bool, half and
			// double included, is stored as 32-bit float bits.
			if (scalar == "int" || scalar == "min16int" || scalar == "min12int")
			{
				word = ClampedIntegerWord(value, 2147483647.0);
			}
			else if (scalar == "uint" || scalar == "dword" || scalar == "min16uint")
			{
				word = ClampedIntegerWord(value, 4294967295.0);
			}
			else if (scalar == "bool")
			{
				word = value != 0.0 ? 1u : 0u;
			}
			else
			{
				const float v = static_cast<float>(value);
				std::memcpy(&word, &v, 4);
			}
			std::memcpy(bytes.data() + offset, &word, 4);
		}
		return bytes;
	}

	bool Std140Expressible(const spirv_cross::Compiler& aCompiler, const spirv_cross::SPIRType& aStruct)
	{
		uint32_t end = 0;
		for (uint32_t m = 0; m < aStruct.member_types.size(); ++m)
		{
			const spirv_cross::SPIRType& type = aCompiler.get_type(aStruct.member_types[m]);
			const uint32_t offset = aCompiler.type_struct_member_offset(aStruct, m);
			const bool aggregate = !type.array.empty() || type.columns > 1 || type.basetype == spirv_cross::SPIRType::Struct;
			// Arrays, matrices and structs align to 16; scalars to 4, two-component vectors to 8,
			// wider vectors to 16.
			const uint32_t align = aggregate ? 16 : type.vecsize == 1 ? 4 : type.vecsize == 2 ? 8 : 16;
			// A member must be aligned and must start at or after the padded end of the one before
			// it.
			if (offset % align != 0 || offset < end)
			{
				return false;
			}
			if (type.basetype == spirv_cross::SPIRType::Struct && !Std140Expressible(aCompiler, type))
			{
				return false;
			}
			const uint32_t size = static_cast<uint32_t>(aCompiler.get_declared_struct_member_size(aStruct, m));
			// Aggregates reserve a whole number of registers, so the next member cannot start
			// inside their padding.
			end = offset + (aggregate ? RoundUp16(size) : size);
		}
		return true;
	}

	// Structs are flattened recursively; aFirst true means no type has been seen yet, and ioCommon
	// ends as the shared base type. An empty struct passes without changing ioCommon.
	bool SameBasicType(const spirv_cross::Compiler& aCompiler, const spirv_cross::SPIRType& aType, spirv_cross::SPIRType::BaseType& ioCommon, bool aFirst)
	{
		bool first = aFirst;
		for (uint32_t m = 0; m < aType.member_types.size(); ++m)
		{
			const spirv_cross::SPIRType& type = aCompiler.get_type(aType.member_types[m]);
			if (type.basetype == spirv_cross::SPIRType::Struct)
			{
				if (!SameBasicType(aCompiler, type, ioCommon, first))
				{
					return false;
				}
				first = false;
				continue;
			}
			if (!first && type.basetype != ioCommon)
			{
				return false;
			}
			ioCommon = type.basetype;
			first = false;
		}
		return true;
	}

	// For each name, the first of vec4, uvec4 or ivec4 that matches has its first declaration
	// replaced, e.g. "uniform vec4 cb[12];" with binding 0 becomes "layout(binding = 0, std140)
	// uniform cb_block { vec4 cb[12]; };".
	std::string WrapFlattenedBlocks(const std::string& aGlsl, const std::map<std::string, uint32_t>& aBindings)
	{
		std::string out = aGlsl;
		for (const auto& [name, binding] : aBindings)
		{
			for (const char* type : { "vec4", "uvec4", "ivec4" })
			{
				const std::string declaration = std::string("uniform ") + type + " " + name + "[";
				const size_t at = out.find(declaration);
				if (at == std::string::npos)
				{
					continue;
				}
				const size_t close = out.find("];", at);
				if (close == std::string::npos)
				{
					// Without a closing "];" the text stays as it is and no other element type is
					// tried for this name.
					break;
				}
				// The array length is copied verbatim, so a constant expression survives
				// unchanged.
				const std::string count = out.substr(at + declaration.size(), close - at - declaration.size());
				const std::string wrapped = "layout(binding = " + std::to_string(binding) + ", std140) uniform " + name + "_block { " + type +
					" " + name + "[" + count + "]; };";
				out.replace(at, close + 2 - at, wrapped);
				break;
			}
		}
		return out;
	}

}
