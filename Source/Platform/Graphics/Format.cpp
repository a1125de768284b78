/*
 * Maps the DXGI-numbered Format values to what the GL backend needs: bit sizes, block layout,
 * surface byte sizes, GL texture upload parameters, vertex attribute descriptions and printable
 * names. BitsPerPixel and IsBlockCompressed partly or wholly test numeric ranges of the enum, so
 * their answers depend on the numbering in Format.h; the other functions switch on named values.
 * SurfaceLayout combines the pieces, using BlockBytes for BC formats and GetGLFormat to reject
 * formats GL cannot store. Every function is a pure lookup with no shared state, so the functions
 * can be called from any thread and in any order.
 */
#include "Platform/Graphics/Format.h"

#include <epoxy/gl.h>

namespace Gfx
{
	namespace
	{
		using F = Format;

		// Both ends are inclusive and the test uses the underlying enum numbers, so InRange(f, 70,
		// 84) covers BC1_Typeless through BC5_Snorm.
		bool InRange(Format aFormat, uint32_t aFirst, uint32_t aLast)
		{
			const uint32_t value = static_cast<uint32_t>(aFormat);
			return value >= aFirst && value <= aLast;
		}
	}

	// Works in two stages. Runs of consecutive enum values that share one size are tested first,
	// and a switch covers the scattered remainder. For example, R8G8B8A8_Unorm is 28, which falls
	// in 23..47, so the result is 32. Unknown (0), P208, V208, V408 and any unnamed value reach
	// the default and return 0.
	uint32_t BitsPerPixel(Format aFormat)
	{
		const uint32_t v = static_cast<uint32_t>(aFormat);
		// These bounds follow the enum exactly; inserting or renumbering a format in Format.h
		// changes these answers without any compile error.
		if (v >= 1 && v <= 4) return 128;
		if (v >= 5 && v <= 8) return 96;
		if (v >= 9 && v <= 22) return 64;
		if (v >= 23 && v <= 47) return 32;
		if (v >= 48 && v <= 59) return 16;
		if (v >= 60 && v <= 65) return 8;
		switch (aFormat)
		{
		// The only format smaller than one byte per pixel; SurfaceLayout's rounding up to whole
		// bytes exists for it.
		case F::R1_Unorm: return 1;
		case F::R9G9B9E5_SharedExp: case F::R8G8_B8G8_Unorm: case F::G8R8_G8B8_Unorm:
		case F::B8G8R8A8_Unorm: case F::B8G8R8X8_Unorm: case F::R10G10B10_XR_Bias_A2_Unorm:
		case F::B8G8R8A8_Typeless: case F::B8G8R8A8_Unorm_Srgb: case F::B8G8R8X8_Typeless:
		case F::B8G8R8X8_Unorm_Srgb: case F::AYUV: case F::Y410: case F::YUY2:
			return 32;
		// Block formats count bits per pixel of a 4x4 block. BC1 and BC4 store 64 bits for 16
		// pixels, which is 4 bits each; BlockBytes turns this back into 8 bytes per block.
		case F::BC1_Typeless: case F::BC1_Unorm: case F::BC1_Unorm_Srgb:
		case F::BC4_Typeless: case F::BC4_Unorm: case F::BC4_Snorm:
			return 4;
		// The remaining BC formats store 128 bits per 16 pixels, which is 8 bits each and 16 bytes
		// per block.
		case F::BC2_Typeless: case F::BC2_Unorm: case F::BC2_Unorm_Srgb:
		case F::BC3_Typeless: case F::BC3_Unorm: case F::BC3_Unorm_Srgb:
		case F::BC5_Typeless: case F::BC5_Unorm: case F::BC5_Snorm:
		case F::BC6H_Typeless: case F::BC6H_UF16: case F::BC6H_SF16:
		case F::BC7_Typeless: case F::BC7_Unorm: case F::BC7_Unorm_Srgb:
			return 8;
		case F::B5G6R5_Unorm: case F::B5G5R5A1_Unorm: case F::A8P8: case F::B4G4R4A4_Unorm:
			return 16;
		case F::Y416: case F::Y210: case F::Y216: return 64;
		// Subsampled video formats report an average over the image rather than a whole-byte pixel
		// size; for example, NV12 has 8 luma bits plus 4 shared chroma bits.
		case F::NV12: case F::Opaque420: case F::NV11: return 12;
		case F::P010: case F::P016: return 24;
		case F::AI44: case F::IA44: case F::P8: return 8;
		default: return 0;
		}
	}

	// Two ranges are needed because the B5G6R5 to B8G8R8X8_Unorm_Srgb formats (85 to 93) sit
	// between BC5_Snorm and BC6H_Typeless in the numbering.
	bool IsBlockCompressed(Format aFormat)
	{
		return InRange(aFormat, 70, 84) || InRange(aFormat, 94, 99);
	}

	uint32_t BlockBytes(Format aFormat)
	{
		if (!IsBlockCompressed(aFormat))
			return 0;
		// Sixteen pixels times bpp bits, divided by 8 bits per byte, equals bpp * 2. BC1 gives 4 *
		// 2 = 8 bytes and BC7 gives 8 * 2 = 16 bytes.
		return BitsPerPixel(aFormat) * 2; // 16 pixels per block
	}

	bool SurfaceLayout(Format aFormat, uint32_t aWidth, uint32_t aHeight, uint64_t& aRowPitch, uint64_t& aBytes)
	{
		// Block formats are measured in whole 4x4 blocks and never consult GetGLFormat, so this
		// path always returns true.
		if (IsBlockCompressed(aFormat))
		{
			// Partial blocks round up. A 5x5 BC1 surface is 2 blocks across and 2 down, giving a
			// row pitch of 16 and 32 bytes in total; a 1x1 mip still takes one whole block of 8
			// bytes. Widening to 64 bits before adding 3 keeps widths near the uint32 limit from
			// wrapping.
			const uint64_t across = aWidth > 0 ? (uint64_t(aWidth) + 3) / 4 : 0;
			const uint64_t down = aHeight > 0 ? (uint64_t(aHeight) + 3) / 4 : 0;
			aRowPitch = across * BlockBytes(aFormat);
			aBytes = aRowPitch * down;
			return true;
		}
		// Only non-block formats reach this test. It rejects video, palette and other formats
		// without a GL mapping, and it leaves aRowPitch and aBytes unwritten when it returns
		// false.
		if (GetGLFormat(aFormat).internalFormat == 0)
			return false;
		const uint64_t bpp = BitsPerPixel(aFormat);
		// Rounds each row up to whole bytes. R8G8B8A8 with width 3 gives (96 + 7) / 8 = 12, and R1
		// with width 10 gives 2. The 64-bit multiply keeps width * 128 from overflowing.
		aRowPitch = (uint64_t(aWidth) * bpp + 7) / 8;
		aBytes = aRowPitch * aHeight;
		return true;
	}

	GLFormatInfo GetGLFormat(Format aFormat, bool aForDepth)
	{
		// Starts from a default GLFormatInfo and fills it through the helpers below. A format
		// missing from the switch comes back with internalFormat 0, which SurfaceLayout treats as
		// unusable.
		GLFormatInfo i;
		// Used for ordinary colour formats: it leaves integer, compressed, depth and stencil false
		// and the swizzle at identity.
		auto set = [&i](uint32_t aInternal, uint32_t aFormat, uint32_t aType) {
			i.internalFormat = aInternal;
			i.format = aFormat;
			i.type = aType;
		};
		// Used for Uint and Sint formats, which are given *_INTEGER upload formats because GL
		// rejects a plain GL_RGBA or GL_RED upload into an integer internal format.
		auto setInt = [&](uint32_t aInternal, uint32_t aFormat, uint32_t aType) {
			set(aInternal, aFormat, aType);
			i.integer = true;
		};
		// Leaves format and type at 0, because a compressed upload takes only the internal format
		// and a byte count.
		auto compressed = [&i](uint32_t aInternal) {
			i.internalFormat = aInternal;
			i.compressed = true;
		};
		// Depth formats set the depth flag and, for combined formats, the stencil flag, so the
		// caller can tell depth textures apart from colour ones.
		auto depth = [&i](uint32_t aInternal, uint32_t aFormat, uint32_t aType, bool aStencil) {
			i.internalFormat = aInternal;
			i.format = aFormat;
			i.type = aType;
			i.depth = true;
			i.stencil = aStencil;
		};
		switch (aFormat)
		{
		case F::R32G32B32A32_Typeless: case F::R32G32B32A32_Float: set(GL_RGBA32F, GL_RGBA, GL_FLOAT); break;
		case F::R32G32B32A32_Uint: setInt(GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT); break;
		case F::R32G32B32A32_Sint: setInt(GL_RGBA32I, GL_RGBA_INTEGER, GL_INT); break;
		case F::R32G32B32_Typeless: case F::R32G32B32_Float: set(GL_RGB32F, GL_RGB, GL_FLOAT); break;
		case F::R32G32B32_Uint: setInt(GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT); break;
		case F::R32G32B32_Sint: setInt(GL_RGB32I, GL_RGB_INTEGER, GL_INT); break;
		case F::R16G16B16A16_Typeless: case F::R16G16B16A16_Float: set(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT); break;
		case F::R16G16B16A16_Unorm: set(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT); break;
		case F::R16G16B16A16_Snorm: set(GL_RGBA16_SNORM, GL_RGBA, GL_SHORT); break;
		case F::R16G16B16A16_Uint: setInt(GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT); break;
		case F::R16G16B16A16_Sint: setInt(GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT); break;
		case F::R32G32_Typeless: case F::R32G32_Float: set(GL_RG32F, GL_RG, GL_FLOAT); break;
		case F::R32G32_Uint: setInt(GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT); break;
		case F::R32G32_Sint: setInt(GL_RG32I, GL_RG_INTEGER, GL_INT); break;
		// All three 32-bit depth-plus-stencil aliases map to GL_DEPTH32F_STENCIL8 whatever
		// aForDepth says. X32_Typeless_G8X24_Uint is not listed here and gets internalFormat 0.
		case F::R32G8X24_Typeless: case F::D32_Float_S8X24_Uint: case F::R32_Float_X8X24_Typeless:
			// This upload type packs a float depth and a 32-bit word holding the 8 stencil bits,
			// 64 bits in all, which matches BitsPerPixel for 19 to 21.
			depth(GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, true); break;
		case F::R10G10B10A2_Typeless: case F::R10G10B10A2_Unorm: set(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV); break;
		case F::R10G10B10A2_Uint: setInt(GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV); break;
		case F::R11G11B10_Float: set(GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV); break;
		case F::R8G8B8A8_Typeless: case F::R8G8B8A8_Unorm: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); break;
		case F::R8G8B8A8_Unorm_Srgb: set(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE); break;
		case F::R8G8B8A8_Snorm: set(GL_RGBA8_SNORM, GL_RGBA, GL_BYTE); break;
		case F::R8G8B8A8_Uint: setInt(GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE); break;
		case F::R8G8B8A8_Sint: setInt(GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE); break;
		case F::R16G16_Typeless: case F::R16G16_Float: set(GL_RG16F, GL_RG, GL_HALF_FLOAT); break;
		case F::R16G16_Unorm: set(GL_RG16, GL_RG, GL_UNSIGNED_SHORT); break;
		case F::R16G16_Snorm: set(GL_RG16_SNORM, GL_RG, GL_SHORT); break;
		case F::R16G16_Uint: setInt(GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT); break;
		case F::R16G16_Sint: setInt(GL_RG16I, GL_RG_INTEGER, GL_SHORT); break;
		// R32_Typeless and R16_Typeless are the only cases that depend on aForDepth. With the
		// depth bind flag they become depth textures; otherwise they become single-channel float
		// colour textures.
		case F::R32_Typeless:
			if (aForDepth) depth(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false);
			else set(GL_R32F, GL_RED, GL_FLOAT);
			break;
		case F::D32_Float: depth(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false); break;
		case F::R32_Float: set(GL_R32F, GL_RED, GL_FLOAT); break;
		case F::R32_Uint: setInt(GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT); break;
		case F::R32_Sint: setInt(GL_R32I, GL_RED_INTEGER, GL_INT); break;
		// Every member of the 24-bit-depth family, including the stencil-only view
		// X24_Typeless_G8_Uint, maps to one depth-stencil storage.
		case F::R24G8_Typeless: case F::D24_Unorm_S8_Uint: case F::R24_Unorm_X8_Typeless: case F::X24_Typeless_G8_Uint:
			// GL_UNSIGNED_INT_24_8 packs 24 depth bits above 8 stencil bits in one 32-bit word,
			// which matches BitsPerPixel 32 for 44 to 47.
			depth(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true); break;
		case F::R8G8_Typeless: case F::R8G8_Unorm: set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE); break;
		case F::R8G8_Snorm: set(GL_RG8_SNORM, GL_RG, GL_BYTE); break;
		case F::R8G8_Uint: setInt(GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE); break;
		case F::R8G8_Sint: setInt(GL_RG8I, GL_RG_INTEGER, GL_BYTE); break;
		// Without aForDepth this becomes GL_R16F, a half float, whereas D16_Unorm and the depth
		// branch use 16-bit unsigned normalized depth.
		case F::R16_Typeless:
			if (aForDepth) depth(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false);
			else set(GL_R16F, GL_RED, GL_HALF_FLOAT);
			break;
		case F::D16_Unorm: depth(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false); break;
		case F::R16_Float: set(GL_R16F, GL_RED, GL_HALF_FLOAT); break;
		case F::R16_Unorm: set(GL_R16, GL_RED, GL_UNSIGNED_SHORT); break;
		case F::R16_Snorm: set(GL_R16_SNORM, GL_RED, GL_SHORT); break;
		case F::R16_Uint: setInt(GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT); break;
		case F::R16_Sint: setInt(GL_R16I, GL_RED_INTEGER, GL_SHORT); break;
		case F::R8_Typeless: case F::R8_Unorm: set(GL_R8, GL_RED, GL_UNSIGNED_BYTE); break;
		case F::R8_Snorm: set(GL_R8_SNORM, GL_RED, GL_BYTE); break;
		case F::R8_Uint: setInt(GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE); break;
		case F::R8_Sint: setInt(GL_R8I, GL_RED_INTEGER, GL_BYTE); break;
		// Stored as a single red channel. The swizzle makes sampled RGB zero and takes alpha from
		// red, so a stored 200 samples as (0, 0, 0, 200/255).
		case F::A8_Unorm:
			set(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
			i.swizzle[0] = GL_ZERO; i.swizzle[1] = GL_ZERO; i.swizzle[2] = GL_ZERO; i.swizzle[3] = GL_RED;
			break;
		case F::R9G9B9E5_SharedExp: set(GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV); break;
		// The typeless and unorm BC1 variants use the RGBA form of DXT1, so blocks that use the
		// 1-bit alpha mode decode a transparent alpha.
		case F::BC1_Typeless: case F::BC1_Unorm: compressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT); break;
		case F::BC1_Unorm_Srgb: compressed(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT); break;
		case F::BC2_Typeless: case F::BC2_Unorm: compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT); break;
		case F::BC2_Unorm_Srgb: compressed(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT); break;
		case F::BC3_Typeless: case F::BC3_Unorm: compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT); break;
		case F::BC3_Unorm_Srgb: compressed(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT); break;
		case F::BC4_Typeless: case F::BC4_Unorm: compressed(GL_COMPRESSED_RED_RGTC1); break;
		case F::BC4_Snorm: compressed(GL_COMPRESSED_SIGNED_RED_RGTC1); break;
		case F::BC5_Typeless: case F::BC5_Unorm: compressed(GL_COMPRESSED_RG_RGTC2); break;
		case F::BC5_Snorm: compressed(GL_COMPRESSED_SIGNED_RG_RGTC2); break;
		case F::BC6H_Typeless: case F::BC6H_UF16: compressed(GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT); break;
		case F::BC6H_SF16: compressed(GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT); break;
		case F::BC7_Typeless: case F::BC7_Unorm: compressed(GL_COMPRESSED_RGBA_BPTC_UNORM); break;
		case F::BC7_Unorm_Srgb: compressed(GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM); break;
		// GL has no BGR-ordered storage: these are stored RGB and swizzled by the
		// upload itself (GL_BGRA), which costs nothing extra.
		case F::B5G6R5_Unorm: set(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5); break;
		case F::B5G5R5A1_Unorm: set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV); break;
		case F::B4G4R4A4_Unorm: set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV); break;
		// Storage is plain RGBA8. The GL_BGRA upload format makes GL reorder each pixel's B, G, R,
		// A bytes during the upload, so the source data is copied unchanged.
		case F::B8G8R8A8_Typeless: case F::B8G8R8A8_Unorm: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); break;
		case F::B8G8R8A8_Unorm_Srgb: set(GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE); break;
		// The X byte is uploaded into alpha, and a swizzle of GL_ONE on alpha keeps it from
		// reaching shaders. RGB are spelled out because an all-zero swizzle means identity, and a
		// partial swizzle would leave zeros behind.
		case F::B8G8R8X8_Typeless: case F::B8G8R8X8_Unorm:
			set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
			i.swizzle[0] = GL_RED; i.swizzle[1] = GL_GREEN; i.swizzle[2] = GL_BLUE; i.swizzle[3] = GL_ONE;
			break;
		case F::B8G8R8X8_Unorm_Srgb:
			set(GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE);
			i.swizzle[0] = GL_RED; i.swizzle[1] = GL_GREEN; i.swizzle[2] = GL_BLUE; i.swizzle[3] = GL_ONE;
			break;
		// Besides video and palette formats, this default also catches R1_Unorm,
		// X32_Typeless_G8X24_Uint, R8G8_B8G8_Unorm, G8R8_G8B8_Unorm, R10G10B10_XR_Bias_A2_Unorm,
		// P208, V208 and V408; all of them get internalFormat 0.
		default: break; // packed video and palette formats: no GL equivalent
		}
		return i;
	}

	// Describes a format as a vertex attribute. bytes is components times the component size
	// (R16G16B16A16 is 4 * 2 = 8), except for the packed 2_10_10_10 type, where four components
	// share 4 bytes. Typeless, sRGB, depth, block and video formats reach the default and return
	// all zeros, so components is 0.
	VertexFormatInfo GetVertexFormat(Format aFormat)
	{
		// Builds the aggregate in declaration order: components, type, integer, normalized, bytes.
		auto v = [](uint32_t aCount, uint32_t aType, bool aInteger, bool aNormalized, uint32_t aBytes) {
			return VertexFormatInfo{aCount, aType, aInteger, aNormalized, aBytes};
		};
		switch (aFormat)
		{
		case F::R32G32B32A32_Float: return v(4, GL_FLOAT, false, false, 16);
		// The flags follow the suffix: Uint and Sint are integer and not normalized, Unorm and
		// Snorm are normalized and not integer, and Float is neither.
		case F::R32G32B32A32_Uint: return v(4, GL_UNSIGNED_INT, true, false, 16);
		case F::R32G32B32A32_Sint: return v(4, GL_INT, true, false, 16);
		case F::R32G32B32_Float: return v(3, GL_FLOAT, false, false, 12);
		case F::R32G32B32_Uint: return v(3, GL_UNSIGNED_INT, true, false, 12);
		case F::R32G32B32_Sint: return v(3, GL_INT, true, false, 12);
		case F::R16G16B16A16_Float: return v(4, GL_HALF_FLOAT, false, false, 8);
		case F::R16G16B16A16_Unorm: return v(4, GL_UNSIGNED_SHORT, false, true, 8);
		case F::R16G16B16A16_Snorm: return v(4, GL_SHORT, false, true, 8);
		case F::R16G16B16A16_Uint: return v(4, GL_UNSIGNED_SHORT, true, false, 8);
		case F::R16G16B16A16_Sint: return v(4, GL_SHORT, true, false, 8);
		case F::R32G32_Float: return v(2, GL_FLOAT, false, false, 8);
		case F::R32G32_Uint: return v(2, GL_UNSIGNED_INT, true, false, 8);
		case F::R32G32_Sint: return v(2, GL_INT, true, false, 8);
		case F::R10G10B10A2_Unorm: return v(4, GL_UNSIGNED_INT_2_10_10_10_REV, false, true, 4);
		case F::R8G8B8A8_Unorm: return v(4, GL_UNSIGNED_BYTE, false, true, 4);
		case F::R8G8B8A8_Snorm: return v(4, GL_BYTE, false, true, 4);
		case F::R8G8B8A8_Uint: return v(4, GL_UNSIGNED_BYTE, true, false, 4);
		case F::R8G8B8A8_Sint: return v(4, GL_BYTE, true, false, 4);
		// The components field holds GL_BGRA instead of 4. GL accepts GL_BGRA as the size of a
		// normalized unsigned-byte attribute and reads its components in B, G, R, A order. Code
		// that treats components as a plain count sees a large value in this case.
		case F::B8G8R8A8_Unorm: return v(GL_BGRA, GL_UNSIGNED_BYTE, false, true, 4);
		case F::R16G16_Float: return v(2, GL_HALF_FLOAT, false, false, 4);
		case F::R16G16_Unorm: return v(2, GL_UNSIGNED_SHORT, false, true, 4);
		case F::R16G16_Snorm: return v(2, GL_SHORT, false, true, 4);
		case F::R16G16_Uint: return v(2, GL_UNSIGNED_SHORT, true, false, 4);
		case F::R16G16_Sint: return v(2, GL_SHORT, true, false, 4);
		case F::R32_Float: return v(1, GL_FLOAT, false, false, 4);
		case F::R32_Uint: return v(1, GL_UNSIGNED_INT, true, false, 4);
		case F::R32_Sint: return v(1, GL_INT, true, false, 4);
		case F::R8G8_Unorm: return v(2, GL_UNSIGNED_BYTE, false, true, 2);
		case F::R8G8_Snorm: return v(2, GL_BYTE, false, true, 2);
		case F::R8G8_Uint: return v(2, GL_UNSIGNED_BYTE, true, false, 2);
		case F::R8G8_Sint: return v(2, GL_BYTE, true, false, 2);
		case F::R16_Float: return v(1, GL_HALF_FLOAT, false, false, 2);
		case F::R16_Unorm: return v(1, GL_UNSIGNED_SHORT, false, true, 2);
		case F::R16_Snorm: return v(1, GL_SHORT, false, true, 2);
		case F::R16_Uint: return v(1, GL_UNSIGNED_SHORT, true, false, 2);
		case F::R16_Sint: return v(1, GL_SHORT, true, false, 2);
		case F::R8_Unorm: return v(1, GL_UNSIGNED_BYTE, false, true, 1);
		case F::R8_Snorm: return v(1, GL_BYTE, false, true, 1);
		case F::R8_Uint: return v(1, GL_UNSIGNED_BYTE, true, false, 1);
		case F::R8_Sint: return v(1, GL_BYTE, true, false, 1);
		default: return {};
		}
	}

	// The DXGI names without their prefix, so a line naming a texture's format
	// can be matched against the tools that wrote the file.
	const char* FormatName(Format aFormat)
	{
		// Every result is a string literal with static storage, so the pointer stays valid for the
		// life of the program and is never freed.
		switch (aFormat)
		{
		case F::Unknown: return "UNKNOWN";
		case F::R32G32B32A32_Typeless: return "R32G32B32A32_TYPELESS";
		case F::R32G32B32A32_Float: return "R32G32B32A32_FLOAT";
		case F::R32G32B32A32_Uint: return "R32G32B32A32_UINT";
		case F::R32G32B32A32_Sint: return "R32G32B32A32_SINT";
		case F::R32G32B32_Typeless: return "R32G32B32_TYPELESS";
		case F::R32G32B32_Float: return "R32G32B32_FLOAT";
		case F::R32G32B32_Uint: return "R32G32B32_UINT";
		case F::R32G32B32_Sint: return "R32G32B32_SINT";
		case F::R16G16B16A16_Typeless: return "R16G16B16A16_TYPELESS";
		case F::R16G16B16A16_Float: return "R16G16B16A16_FLOAT";
		case F::R16G16B16A16_Unorm: return "R16G16B16A16_UNORM";
		case F::R16G16B16A16_Uint: return "R16G16B16A16_UINT";
		case F::R16G16B16A16_Snorm: return "R16G16B16A16_SNORM";
		case F::R16G16B16A16_Sint: return "R16G16B16A16_SINT";
		case F::R32G32_Typeless: return "R32G32_TYPELESS";
		case F::R32G32_Float: return "R32G32_FLOAT";
		case F::R32G32_Uint: return "R32G32_UINT";
		case F::R32G32_Sint: return "R32G32_SINT";
		case F::R32G8X24_Typeless: return "R32G8X24_TYPELESS";
		case F::D32_Float_S8X24_Uint: return "D32_FLOAT_S8X24_UINT";
		case F::R32_Float_X8X24_Typeless: return "R32_FLOAT_X8X24_TYPELESS";
		case F::X32_Typeless_G8X24_Uint: return "X32_TYPELESS_G8X24_UINT";
		case F::R10G10B10A2_Typeless: return "R10G10B10A2_TYPELESS";
		case F::R10G10B10A2_Unorm: return "R10G10B10A2_UNORM";
		case F::R10G10B10A2_Uint: return "R10G10B10A2_UINT";
		case F::R11G11B10_Float: return "R11G11B10_FLOAT";
		case F::R8G8B8A8_Typeless: return "R8G8B8A8_TYPELESS";
		case F::R8G8B8A8_Unorm: return "R8G8B8A8_UNORM";
		case F::R8G8B8A8_Unorm_Srgb: return "R8G8B8A8_UNORM_SRGB";
		case F::R8G8B8A8_Uint: return "R8G8B8A8_UINT";
		case F::R8G8B8A8_Snorm: return "R8G8B8A8_SNORM";
		case F::R8G8B8A8_Sint: return "R8G8B8A8_SINT";
		case F::R16G16_Typeless: return "R16G16_TYPELESS";
		case F::R16G16_Float: return "R16G16_FLOAT";
		case F::R16G16_Unorm: return "R16G16_UNORM";
		case F::R16G16_Uint: return "R16G16_UINT";
		case F::R16G16_Snorm: return "R16G16_SNORM";
		case F::R16G16_Sint: return "R16G16_SINT";
		case F::R32_Typeless: return "R32_TYPELESS";
		case F::D32_Float: return "D32_FLOAT";
		case F::R32_Float: return "R32_FLOAT";
		case F::R32_Uint: return "R32_UINT";
		case F::R32_Sint: return "R32_SINT";
		case F::R24G8_Typeless: return "R24G8_TYPELESS";
		case F::D24_Unorm_S8_Uint: return "D24_UNORM_S8_UINT";
		case F::R24_Unorm_X8_Typeless: return "R24_UNORM_X8_TYPELESS";
		case F::X24_Typeless_G8_Uint: return "X24_TYPELESS_G8_UINT";
		case F::R8G8_Typeless: return "R8G8_TYPELESS";
		case F::R8G8_Unorm: return "R8G8_UNORM";
		case F::R8G8_Uint: return "R8G8_UINT";
		case F::R8G8_Snorm: return "R8G8_SNORM";
		case F::R8G8_Sint: return "R8G8_SINT";
		case F::R16_Typeless: return "R16_TYPELESS";
		case F::R16_Float: return "R16_FLOAT";
		case F::D16_Unorm: return "D16_UNORM";
		case F::R16_Unorm: return "R16_UNORM";
		case F::R16_Uint: return "R16_UINT";
		case F::R16_Snorm: return "R16_SNORM";
		case F::R16_Sint: return "R16_SINT";
		case F::R8_Typeless: return "R8_TYPELESS";
		case F::R8_Unorm: return "R8_UNORM";
		case F::R8_Uint: return "R8_UINT";
		case F::R8_Snorm: return "R8_SNORM";
		case F::R8_Sint: return "R8_SINT";
		case F::A8_Unorm: return "A8_UNORM";
		case F::R1_Unorm: return "R1_UNORM";
		case F::R9G9B9E5_SharedExp: return "R9G9B9E5_SHAREDEXP";
		case F::R8G8_B8G8_Unorm: return "R8G8_B8G8_UNORM";
		case F::G8R8_G8B8_Unorm: return "G8R8_G8B8_UNORM";
		case F::BC1_Typeless: return "BC1_TYPELESS";
		case F::BC1_Unorm: return "BC1_UNORM";
		case F::BC1_Unorm_Srgb: return "BC1_UNORM_SRGB";
		case F::BC2_Typeless: return "BC2_TYPELESS";
		case F::BC2_Unorm: return "BC2_UNORM";
		case F::BC2_Unorm_Srgb: return "BC2_UNORM_SRGB";
		case F::BC3_Typeless: return "BC3_TYPELESS";
		case F::BC3_Unorm: return "BC3_UNORM";
		case F::BC3_Unorm_Srgb: return "BC3_UNORM_SRGB";
		case F::BC4_Typeless: return "BC4_TYPELESS";
		case F::BC4_Unorm: return "BC4_UNORM";
		case F::BC4_Snorm: return "BC4_SNORM";
		case F::BC5_Typeless: return "BC5_TYPELESS";
		case F::BC5_Unorm: return "BC5_UNORM";
		case F::BC5_Snorm: return "BC5_SNORM";
		case F::B5G6R5_Unorm: return "B5G6R5_UNORM";
		case F::B5G5R5A1_Unorm: return "B5G5R5A1_UNORM";
		case F::B8G8R8A8_Unorm: return "B8G8R8A8_UNORM";
		case F::B8G8R8X8_Unorm: return "B8G8R8X8_UNORM";
		case F::R10G10B10_XR_Bias_A2_Unorm: return "R10G10B10_XR_BIAS_A2_UNORM";
		case F::B8G8R8A8_Typeless: return "B8G8R8A8_TYPELESS";
		case F::B8G8R8A8_Unorm_Srgb: return "B8G8R8A8_UNORM_SRGB";
		case F::B8G8R8X8_Typeless: return "B8G8R8X8_TYPELESS";
		case F::B8G8R8X8_Unorm_Srgb: return "B8G8R8X8_UNORM_SRGB";
		case F::BC6H_Typeless: return "BC6H_TYPELESS";
		case F::BC6H_UF16: return "BC6H_UF16";
		case F::BC6H_SF16: return "BC6H_SF16";
		case F::BC7_Typeless: return "BC7_TYPELESS";
		case F::BC7_Unorm: return "BC7_UNORM";
		case F::BC7_Unorm_Srgb: return "BC7_UNORM_SRGB";
		case F::AYUV: return "AYUV";
		case F::Y410: return "Y410";
		case F::Y416: return "Y416";
		case F::NV12: return "NV12";
		case F::P010: return "P010";
		case F::P016: return "P016";
		// The name begins with digits here even though the enumerator cannot, because a C++
		// identifier may not start with a digit.
		case F::Opaque420: return "420_OPAQUE";
		case F::YUY2: return "YUY2";
		case F::Y210: return "Y210";
		case F::Y216: return "Y216";
		case F::NV11: return "NV11";
		case F::AI44: return "AI44";
		case F::IA44: return "IA44";
		case F::P8: return "P8";
		case F::A8P8: return "A8P8";
		case F::B4G4R4A4_Unorm: return "B4G4R4A4_UNORM";
		case F::P208: return "P208";
		case F::V208: return "V208";
		case F::V408: return "V408";
		// Values that are not enumerators, such as Format(116) from a cast, get this text, so the
		// result is never null.
		default: return "UNLISTED";
		}
	}
}
