/*
 * Defines the three fixed vertex input layouts as element tables, maps each material domain to one
 * of them and computes a slot's stride. Each element holds a semantic, its index, a Gfx format
 * kept as a raw number and a per-instance flag. GetInputLayoutStride walks one slot's elements in
 * table order and aligns each one. GetInputLayout returns pointers to these file-level vectors,
 * which live for the whole program.
 */
#include "Korvel/rendering/InputLayouts.h"

#include <Platform/Graphics/Format.h>

namespace Korvel
{
	namespace
	{
		// The formats are kept as plain numbers to fill the element's format field;
		// GetInputLayoutStride casts them back to Gfx::Format.
		constexpr uint32_t Float4 = uint32_t(Gfx::Format::R32G32B32A32_Float);
		constexpr uint32_t Uint4 = uint32_t(Gfx::Format::R32G32B32A32_Uint);
		constexpr uint32_t Float3 = uint32_t(Gfx::Format::R32G32B32_Float);
		constexpr uint32_t Float2 = uint32_t(Gfx::Format::R32G32_Float);
		constexpr uint32_t Float1 = uint32_t(Gfx::Format::R32_Float);
		constexpr uint32_t Uint1 = uint32_t(Gfx::Format::R32_Uint);
		constexpr uint32_t Ushort1 = uint32_t(Gfx::Format::R16_Uint);
	}

	// Per-vertex elements sum to 104 bytes (four 16-byte vectors, two 8-byte and two 12-byte
	// ones). The four per-instance INSTANCEXF rows give a 64-byte instance stride.
	const std::vector<InputElementDesc> MeshInputLayout = {
		{"POSITION", 0, Float4, false},
		{"COLOR", 0, Float4, false},
		{"JOINTIDS", 0, Uint4, false},
		{"SKINWEIGHTS", 0, Float4, false},
		{"TEXCOORD", 0, Float2, false},
		{"TEXCOORD", 1, Float2, false},
		{"NORMAL", 0, Float3, false},
		{"TANGENT", 0, Float3, false},
		{"INSTANCEXF", 0, Float4, true},
		{"INSTANCEXF", 1, Float4, true},
		{"INSTANCEXF", 2, Float4, true},
		{"INSTANCEXF", 3, Float4, true},
	};

	// 16 + 16 + 12 + 4 + 4 + 8 + 16 + 4 gives the 80-byte particle stride.
	const std::vector<InputElementDesc> ParticleInputLayout = {
		{"POSITION", 0, Float4, false},
		{"COLOR", 0, Float4, false},
		{"VELOCITY", 0, Float3, false},
		{"LIFETIME", 0, Float1, false},
		{"ANGLE", 0, Float1, false},
		{"SIZE", 0, Float2, false},
		{"CHANNELMASK", 0, Float4, false},
		{"INDEX", 0, Uint1, false},
	};

	// ZORDER is 16 bits wide: the shader sees the low half of the record's
	// 32-bit z-order word, and SIZE starts at the next 4-byte boundary.
	const std::vector<InputElementDesc> SpriteInputLayout = {
		{"POSITION", 0, Float2, false},
		{"ZORDER", 0, Ushort1, false},
		{"SIZE", 0, Float2, false},
		{"ROTATION", 0, Float1, false},
		{"PIVOT", 0, Float2, false},
		{"TEXTURERECT", 0, Float2, false},
		{"TEXTURERECT", 1, Float2, false},
	};

	// Forward and Deferred share the mesh layout. A value outside the switch falls through to
	// null.
	const std::vector<InputElementDesc>* GetInputLayout(MaterialDomain aDomain)
	{
		switch (aDomain)
		{
		case MaterialDomain::Forward:
		case MaterialDomain::Deferred: return &MeshInputLayout;
		case MaterialDomain::Particle: return &ParticleInputLayout;
		case MaterialDomain::Sprite: return &SpriteInputLayout;
		}
		return nullptr;
	}

	uint32_t GetInputLayoutStride(const std::vector<InputElementDesc>& aLayout, bool aPerInstance)
	{
		// Appended elements start at the next multiple of their component size,
		// which is how a 2-byte element followed by floats lands on 4 bytes.
		uint32_t offset = 0;
		for (const InputElementDesc& e : aLayout)
		{
			// Only elements of the requested slot count, in table order, so reordering a table
			// changes the offsets.
			if (e.myPerInstance != aPerInstance)
				continue;
			const Gfx::VertexFormatInfo info = Gfx::GetVertexFormat(static_cast<Gfx::Format>(e.myFormat));
			// The component size sets the alignment: Float3 is 12 / 3 = 4 and Ushort1 is 2 / 1 =
			// 2. A format reporting no components aligns to 1.
			const uint32_t component = info.components > 0 ? info.bytes / info.components : 1;
			// Sprite example: after POSITION (8) and ZORDER (2) the offset is 10. SIZE aligns it
			// to 12 and ends at 20, and the record ends at 48.
			offset = (offset + component - 1) / component * component;
			offset += info.bytes;
		}
		// The total rounds up to 4 bytes, so a slot holding only one Ushort1 is 4 bytes wide.
		return (offset + 3) / 4 * 4;
	}
}
