/*
 * Checks descriptor structs and turns view and input-layout descriptions into the normalised
 * fields of View and LayoutAttribute. Every check returns false with a reason in aWhy through
 * Fail. ValidateTextureDesc also fills in defaults (height, depth and mip count) in place, so
 * callers must keep using the adjusted desc. The view resolvers write format, dimension and mips
 * into aView before ResolveSlices runs, so a failing slice check can leave aView partly filled.
 * ResolveInputLayout first places the layout elements, then matches the vertex shader's inputs to
 * them by semantic name and index, ignoring case.
 */
#include "Platform/Graphics/Validation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace Gfx
{
	namespace
	{
		// Lets each check set the reason and return false in a single statement.
		bool Fail(std::string& aWhy, std::string aText)
		{
			aWhy = std::move(aText);
			return false;
		}

		// Only the listed underlying values pass. For Blend that means 1 to 11, 14 and 15, so 0,
		// 12, 13 and anything above 15 are rejected.
		bool IsBlend(Blend a) { const auto v = uint8_t(a); return (v >= 1 && v <= 11) || v == 14 || v == 15; }
		bool IsBlendOp(BlendOp a) { return uint8_t(a) >= 1 && uint8_t(a) <= 5; }
		bool IsComparison(ComparisonFunc a) { return uint8_t(a) >= 1 && uint8_t(a) <= 8; }
		bool IsStencilOp(StencilOp a) { return uint8_t(a) >= 1 && uint8_t(a) <= 8; }
		bool IsAddress(AddressMode a) { return uint8_t(a) >= 1 && uint8_t(a) <= 5; }

		bool IsTypeless(Format aFormat)
		{
			// A typeless texture format is what allows a differently typed view in
			// ViewFormatCompatible.
			switch (aFormat)
			{
			case Format::R32G32B32A32_Typeless: case Format::R32G32B32_Typeless: case Format::R16G16B16A16_Typeless:
			case Format::R32G32_Typeless: case Format::R32G8X24_Typeless: case Format::R10G10B10A2_Typeless:
			case Format::R8G8B8A8_Typeless: case Format::R16G16_Typeless: case Format::R32_Typeless:
			case Format::R24G8_Typeless: case Format::R8G8_Typeless: case Format::R16_Typeless:
			case Format::R8_Typeless: case Format::BC1_Typeless: case Format::BC2_Typeless: case Format::BC3_Typeless:
			case Format::BC4_Typeless: case Format::BC5_Typeless: case Format::B8G8R8A8_Typeless:
			case Format::B8G8R8X8_Typeless: case Format::BC6H_Typeless: case Format::BC7_Typeless:
				return true;
			default:
				return false;
			}
		}

		// The depth format a depth-stencil view of a texture format uses, Unknown if none.
		Format DepthViewFormat(Format aTexture)
		{
			// Both the typeless format and the depth format map to the same depth format. For
			// example, R24G8_Typeless and D24_Unorm_S8_Uint both give D24_Unorm_S8_Uint.
			switch (aTexture)
			{
			case Format::R32_Typeless: case Format::D32_Float: return Format::D32_Float;
			case Format::R24G8_Typeless: case Format::D24_Unorm_S8_Uint: return Format::D24_Unorm_S8_Uint;
			case Format::R16_Typeless: case Format::D16_Unorm: return Format::D16_Unorm;
			case Format::R32G8X24_Typeless: case Format::D32_Float_S8X24_Uint: return Format::D32_Float_S8X24_Uint;
			default: return Format::Unknown;
			}
		}

		// Whether a shader view may read a depth texture in this format.
		bool IsDepthReadFormat(Format aTexture, Format aView)
		{
			// Exactly one shader-readable format is accepted for each depth format. For example, a
			// texture whose depth format is D32_Float is readable only as R32_Float. A texture
			// with no depth format gives false.
			switch (DepthViewFormat(aTexture))
			{
			case Format::D32_Float: return aView == Format::R32_Float;
			case Format::D24_Unorm_S8_Uint: return aView == Format::R24_Unorm_X8_Typeless;
			case Format::D16_Unorm: return aView == Format::R16_Unorm;
			case Format::D32_Float_S8X24_Uint: return aView == Format::R32_Float_X8X24_Typeless;
			default: return false;
			}
		}

		bool ViewFormatCompatible(const TextureDesc& aDesc, Format aView)
		{
			// An identical format always fits. Otherwise the texture must be typeless, and the
			// view must match it in block compression and bits per pixel and must have GL storage
			// of its own.
			if (aView == aDesc.format)
				return true;
			if (!IsTypeless(aDesc.format))
				return false;
			if (IsBlockCompressed(aDesc.format) != IsBlockCompressed(aView))
				return false;
			return BitsPerPixel(aDesc.format) == BitsPerPixel(aView) && GetGLFormat(aView).internalFormat != 0;
		}

		ViewDimension NaturalDimension(const TextureDesc& aDesc, bool aForShader)
		{
			// aForShader decides how a cube texture is seen. Only shader views see it as a cube,
			// so a cube texture of 12 slices is a TextureCubeArray for reads but a Texture2DArray
			// for render and depth views.
			switch (aDesc.dimension)
			{
			case TextureDimension::Texture1D:
				return aDesc.arraySize > 1 ? ViewDimension::Texture1DArray : ViewDimension::Texture1D;
			case TextureDimension::Texture3D:
				return ViewDimension::Texture3D;
			case TextureDimension::Texture2D:
			default:
				if (aDesc.cube && aForShader)
					return aDesc.arraySize > 6 ? ViewDimension::TextureCubeArray : ViewDimension::TextureCube;
				if (aDesc.sampleCount > 1)
					return aDesc.arraySize > 1 ? ViewDimension::Texture2DMSArray : ViewDimension::Texture2DMS;
				return aDesc.arraySize > 1 ? ViewDimension::Texture2DArray : ViewDimension::Texture2D;
			}
		}

		bool DimensionFits(const TextureDesc& aDesc, ViewDimension aDim)
		{
			// Plain 2D dimensions need one sample and MS dimensions need more than one. Cube
			// dimensions need the cube flag on a 2D texture.
			switch (aDim)
			{
			case ViewDimension::Texture1D: case ViewDimension::Texture1DArray:
				return aDesc.dimension == TextureDimension::Texture1D;
			case ViewDimension::Texture2D: case ViewDimension::Texture2DArray:
				return aDesc.dimension == TextureDimension::Texture2D && aDesc.sampleCount == 1;
			case ViewDimension::Texture2DMS: case ViewDimension::Texture2DMSArray:
				return aDesc.dimension == TextureDimension::Texture2D && aDesc.sampleCount > 1;
			case ViewDimension::TextureCube: case ViewDimension::TextureCubeArray:
				return aDesc.dimension == TextureDimension::Texture2D && aDesc.cube;
			case ViewDimension::Texture3D:
				return aDesc.dimension == TextureDimension::Texture3D;
			default:
				return false;
			}
		}

		bool IsArrayDimension(ViewDimension aDim)
		{
			// Cube arrays are left out because ResolveSlices handles them in their own branch.
			return aDim == ViewDimension::Texture1DArray || aDim == ViewDimension::Texture2DArray ||
				aDim == ViewDimension::Texture2DMSArray;
		}

		// Resolves the slice range of a view; arraySize UINT32_MAX means all remaining.
		bool ResolveSlices(const TextureDesc& aDesc, ViewDimension aDim, uint32_t aFirst, uint32_t aCount, View& aView,
			std::string& aWhy)
		{
			if (aDim == ViewDimension::TextureCube)
			{
				// A cube view always covers slices 0 to 5, whatever the request named.
				aFirst = 0;
				aCount = 6;
			}
			else if (aDim == ViewDimension::TextureCubeArray)
			{
				// Cube arrays count cubes; the first slice is a face index.
				const uint32_t cubes = aCount == UINT32_MAX ? (aDesc.arraySize - std::min(aFirst, aDesc.arraySize)) / 6 : aCount;
				aCount = cubes * 6;
			}
			else if (aDim == ViewDimension::Texture3D || !IsArrayDimension(aDim))
			{
				// Single-slice dimensions resolve to slice 0 with one slice, whatever range was
				// requested.
				aFirst = IsArrayDimension(aDim) ? aFirst : 0;
				aCount = 1;
			}
			else if (aCount == UINT32_MAX)
			{
				// A first slice past the end gives a count of 0, which the check below rejects.
				aCount = aFirst < aDesc.arraySize ? aDesc.arraySize - aFirst : 0;
			}
			// aFirst is checked before the subtraction so it cannot underflow, and comparing
			// against the remaining slices avoids overflow in aFirst + aCount. For example, 4
			// slices with first 2 and count 3 fail because 3 > 2.
			if (aCount == 0 || aFirst >= aDesc.arraySize || aCount > aDesc.arraySize - aFirst)
				return Fail(aWhy, fmt::format("view slices {}+{} outside the texture's {} slices", aFirst, aCount, aDesc.arraySize));
			aView.myFirstSlice = aFirst;
			aView.mySliceCount = aCount;
			return true;
		}
	}

	bool ValidateBufferDesc(const BufferDesc& aDesc, bool aHasInitialData, std::string& aWhy)
	{
		// Checks run in order and the first failure wins, so aWhy always holds a single reason.
		if (aDesc.byteWidth == 0)
			return Fail(aWhy, "buffer of zero bytes");
		if (aDesc.bindFlags & BindConstantBuffer)
		{
			// A constant buffer must carry no other bind flag, must be a multiple of 16 bytes and
			// must be at most 65536 bytes.
			if (aDesc.bindFlags != BindConstantBuffer)
				return Fail(aWhy, "a constant buffer cannot have other bind flags");
			if (aDesc.byteWidth % 16 != 0)
				return Fail(aWhy, "constant buffer size is not a multiple of 16");
			if (aDesc.byteWidth > 65536)
				return Fail(aWhy, "constant buffer larger than 65536 bytes");
		}
		// Any bind bit other than vertex, index, constant or shader resource is rejected.
		if (aDesc.bindFlags & ~uint32_t(BindVertexBuffer | BindIndexBuffer | BindConstantBuffer | BindShaderResource))
			return Fail(aWhy, "buffer bind flags not supported");
		switch (aDesc.usage)
		{
		case Usage::Immutable:
			if (!aHasInitialData)
				return Fail(aWhy, "immutable buffer without initial data");
			if (aDesc.cpuAccessFlags != 0)
				return Fail(aWhy, "immutable buffer with CPU access");
			break;
		case Usage::Dynamic:
			// Dynamic needs exactly CpuAccessWrite, so a read flag, alone or added to write,
			// fails.
			if (aDesc.cpuAccessFlags != CpuAccessWrite)
				return Fail(aWhy, "dynamic buffer needs CPU write access only");
			break;
		case Usage::Staging:
			// Staging buffers need CPU access and must have no bind flags at all.
			if (aDesc.bindFlags != 0)
				return Fail(aWhy, "staging buffer with bind flags");
			if (aDesc.cpuAccessFlags == 0)
				return Fail(aWhy, "staging buffer without CPU access");
			break;
		case Usage::Default:
			if (aDesc.cpuAccessFlags != 0)
				return Fail(aWhy, "default-usage buffer with CPU access");
			break;
		default:
			return Fail(aWhy, "unknown buffer usage");
		}
		return true;
	}

	bool ValidateTextureDesc(TextureDesc& aDesc, bool aHasInitialData, std::string& aWhy)
	{
		const bool is3D = aDesc.dimension == TextureDimension::Texture3D;
		const bool is1D = aDesc.dimension == TextureDimension::Texture1D;
		if (!is3D && !is1D && aDesc.dimension != TextureDimension::Texture2D)
			return Fail(aWhy, "unknown texture dimension");
		// 1D height and non-3D depth are forced to 1 before the zero checks, so, for example, a 1D
		// desc with height 0 still passes.
		if (is1D)
			aDesc.height = 1;
		if (!is3D)
			aDesc.depth = 1;
		if (aDesc.width == 0 || aDesc.height == 0 || aDesc.depth == 0 || aDesc.arraySize == 0)
			return Fail(aWhy, fmt::format("texture of size {}x{}x{} with {} slices", aDesc.width, aDesc.height, aDesc.depth, aDesc.arraySize));
		// The size limit is 2048 for 3D textures and 16384 otherwise. 3D textures must also have
		// exactly one array slice.
		const uint32_t limit = is3D ? 2048 : 16384;
		if (aDesc.width > limit || aDesc.height > limit || aDesc.depth > limit)
			return Fail(aWhy, fmt::format("texture of size {}x{}x{} is beyond {}", aDesc.width, aDesc.height, aDesc.depth, limit));
		if (aDesc.arraySize > 2048 || (is3D && aDesc.arraySize != 1))
			return Fail(aWhy, "texture array size out of range");
		// fullChain counts the levels down to 1 on the largest side. For example, 100x60 halves
		// through 100, 50, 25, 12, 6, 3 and 1, which gives 7.
		uint32_t fullChain = 1;
		for (uint32_t size = std::max({aDesc.width, aDesc.height, aDesc.depth}); size > 1; size >>= 1)
			++fullChain;
		// A mipLevels of 0 asks for the full chain and is replaced here, so later checks and
		// callers see the real count.
		if (aDesc.mipLevels == 0)
			aDesc.mipLevels = fullChain;
		if (aDesc.mipLevels > fullChain)
			return Fail(aWhy, fmt::format("{} mip levels for a texture with at most {}", aDesc.mipLevels, fullChain));
		// The lookup also takes the depth-stencil bind flag. Its depth and compressed flags drive
		// the binding checks below.
		const GLFormatInfo gl = GetGLFormat(aDesc.format, (aDesc.bindFlags & BindDepthStencil) != 0);
		if (gl.internalFormat == 0)
		{
			// No GL storage for it: say so, since a data file may carry such a format.
			const std::string text = fmt::format("Texture format {} ({}) is not supported by the graphics layer",
				static_cast<uint32_t>(aDesc.format), FormatName(aDesc.format));
			// The message is printed as well as returned, so it shows even if the caller ignores
			// aWhy.
			fmt::print("{}\n", text);
			return Fail(aWhy, text);
		}
		if (aDesc.cube)
		{
			// A cube needs a square 2D texture whose slice count is a multiple of 6, for example
			// 12 slices for two cubes.
			if (aDesc.dimension != TextureDimension::Texture2D || aDesc.arraySize % 6 != 0 || aDesc.width != aDesc.height)
				return Fail(aWhy, "cube texture needs square 2D faces in sets of six");
		}
		if (aDesc.sampleCount != 1)
		{
			// A sample count of 0 reaches this branch because it is not 1, and it is rejected
			// here.
			if (aDesc.sampleCount == 0 || aDesc.dimension != TextureDimension::Texture2D || aDesc.mipLevels != 1 || aDesc.cube)
				return Fail(aWhy, "multisampled texture must be 2D with one mip");
		}
		if (aDesc.bindFlags & ~uint32_t(BindShaderResource | BindRenderTarget | BindDepthStencil))
			return Fail(aWhy, "texture bind flags not supported");
		// The depth-stencil checks use the GL lookup's depth flag, so a colour format fails even
		// though the flag was passed to the lookup.
		if ((aDesc.bindFlags & BindDepthStencil) && !gl.depth)
			return Fail(aWhy, "depth-stencil binding needs a depth format");
		if ((aDesc.bindFlags & BindDepthStencil) && (aDesc.bindFlags & BindRenderTarget))
			return Fail(aWhy, "a texture cannot be both render target and depth stencil");
		if ((aDesc.bindFlags & BindRenderTarget) && (gl.compressed || gl.depth))
			return Fail(aWhy, "render target binding needs a colour format");
		if ((aDesc.bindFlags & BindDepthStencil) && is3D)
			return Fail(aWhy, "3D textures cannot be depth stencils");
		switch (aDesc.usage)
		{
		case Usage::Immutable:
			if (!aHasInitialData)
				return Fail(aWhy, "immutable texture without initial data");
			if (aDesc.cpuAccessFlags != 0)
				return Fail(aWhy, "immutable texture with CPU access");
			break;
		case Usage::Dynamic:
			// A dynamic texture needs exactly CpuAccessWrite, one mip and one slice, and cannot be
			// a render target or depth stencil.
			if (aDesc.cpuAccessFlags != CpuAccessWrite || aDesc.mipLevels != 1 || aDesc.arraySize != 1)
				return Fail(aWhy, "dynamic texture needs CPU write access, one mip and one slice");
			if (aDesc.bindFlags & (BindRenderTarget | BindDepthStencil))
				return Fail(aWhy, "dynamic texture cannot be a target");
			break;
		case Usage::Staging:
			if (aDesc.bindFlags != 0 || aDesc.cpuAccessFlags == 0)
				return Fail(aWhy, "staging texture needs CPU access and no bind flags");
			break;
		case Usage::Default:
			if (aDesc.cpuAccessFlags != 0)
				return Fail(aWhy, "default-usage texture with CPU access");
			break;
		default:
			return Fail(aWhy, "unknown texture usage");
		}
		return true;
	}

	bool ValidateBlendDesc(const BlendDesc& aDesc, std::string& aWhy)
	{
		// Every entry of renderTarget is checked, not only the ones a draw uses.
		for (const RenderTargetBlendDesc& rt : aDesc.renderTarget)
		{
			if (!IsBlend(rt.srcBlend) || !IsBlend(rt.destBlend) || !IsBlend(rt.srcBlendAlpha) ||
				!IsBlend(rt.destBlendAlpha) || !IsBlendOp(rt.blendOp) || !IsBlendOp(rt.blendOpAlpha))
				return Fail(aWhy, "invalid blend factor or operation");
			// Only the low four bits of the write mask may be set.
			if (rt.writeMask > 0xF)
				return Fail(aWhy, "invalid write mask");
		}
		return true;
	}

	bool ValidateDepthStencilDesc(const DepthStencilDesc& aDesc, std::string& aWhy)
	{
		if (!IsComparison(aDesc.depthFunc))
			return Fail(aWhy, "invalid depth function");
		// Both stencil faces must pass the same checks.
		for (const DepthStencilOpDesc* face : {&aDesc.frontFace, &aDesc.backFace})
			if (!IsStencilOp(face->failOp) || !IsStencilOp(face->depthFailOp) || !IsStencilOp(face->passOp) ||
				!IsComparison(face->func))
				return Fail(aWhy, "invalid stencil operation");
		return true;
	}

	bool ValidateRasterizerDesc(const RasterizerDesc& aDesc, std::string& aWhy)
	{
		if (aDesc.fillMode != FillMode::Solid && aDesc.fillMode != FillMode::Wireframe)
			return Fail(aWhy, "invalid fill mode");
		if (aDesc.cullMode != CullMode::None && aDesc.cullMode != CullMode::Front && aDesc.cullMode != CullMode::Back)
			return Fail(aWhy, "invalid cull mode");
		return true;
	}

	bool ValidateSamplerDesc(const SamplerDesc& aDesc, std::string& aWhy)
	{
		// The top bit is masked off. The rest must then be exactly 0x55, or use only the bits of
		// 0x15. For example, 0x14 passes and 0x16 fails.
		const uint8_t base = aDesc.filter & 0x7F;
		const bool anisotropic = base == 0x55;
		if (!anisotropic && (base & ~0x15) != 0)
			return Fail(aWhy, fmt::format("invalid filter {:#x}", aDesc.filter));
		if (!IsAddress(aDesc.addressU) || !IsAddress(aDesc.addressV) || !IsAddress(aDesc.addressW))
			return Fail(aWhy, "invalid address mode");
		if (!IsComparison(aDesc.comparisonFunc))
			return Fail(aWhy, "invalid comparison function");
		// Anisotropy must be at most 16, and must not be 0 when the filter is anisotropic.
		if (aDesc.maxAnisotropy > 16 || (anisotropic && aDesc.maxAnisotropy == 0))
			return Fail(aWhy, "invalid anisotropy");
		return true;
	}

	bool ResolveShaderResourceView(const Texture& aTexture, const ShaderResourceViewDesc* aDesc, View& aView,
		std::string& aWhy)
	{
		const TextureDesc& t = aTexture.GetDesc();
		if (!(t.bindFlags & BindShaderResource))
			return Fail(aWhy, "texture was not created for shader reads");
		// A null desc means all defaults: the texture's format, its natural dimension, and the mip
		// and slice fields of a default-built desc.
		const ShaderResourceViewDesc desc = aDesc ? *aDesc : ShaderResourceViewDesc{};
		Format format = desc.format == Format::Unknown ? t.format : desc.format;
		// A depth texture's view format follows separate rules: a typeless texture needs an
		// explicit format, and an explicit format must be the depth-read format for the texture or
		// the texture's own format.
		if (t.bindFlags & BindDepthStencil)
		{
			if (desc.format == Format::Unknown && IsTypeless(t.format))
				return Fail(aWhy, "a typeless depth texture needs a view format");
			if (desc.format != Format::Unknown && !IsDepthReadFormat(t.format, format) && format != t.format)
				return Fail(aWhy, fmt::format("format {} cannot read this depth texture", uint32_t(format)));
		}
		else if (!ViewFormatCompatible(t, format) || IsTypeless(format))
			return Fail(aWhy, fmt::format("view format {} does not fit texture format {}", uint32_t(format), uint32_t(t.format)));
		// For a colour texture, a typeless texture with no view format fails the typeless check
		// above, because format then equals t.format.
		const ViewDimension dim = desc.dimension == ViewDimension::Unknown ? NaturalDimension(t, true) : desc.dimension;
		if (!DimensionFits(t, dim))
			return Fail(aWhy, "view dimension does not fit the texture");
		if (desc.mostDetailedMip >= t.mipLevels)
			return Fail(aWhy, "view's first mip is outside the texture");
		// For example, with 5 mips and mostDetailedMip 2, 3 levels remain. UINT32_MAX takes all 3,
		// while a request for 4 fails.
		const uint32_t remaining = t.mipLevels - desc.mostDetailedMip;
		const uint32_t mips = desc.mipLevels == UINT32_MAX ? remaining : desc.mipLevels;
		if (mips == 0 || mips > remaining)
			return Fail(aWhy, "view's mip range is outside the texture");
		// aView is written before ResolveSlices runs, so a slice failure leaves these fields set.
		aView.myDimension = dim;
		aView.myFormat = format;
		aView.myFirstMip = desc.mostDetailedMip;
		aView.myMipCount = mips;
		return ResolveSlices(t, dim, desc.firstArraySlice, desc.arraySize, aView, aWhy);
	}

	bool ResolveRenderTargetView(const Texture& aTexture, const RenderTargetViewDesc* aDesc, View& aView,
		std::string& aWhy)
	{
		const TextureDesc& t = aTexture.GetDesc();
		if (!(t.bindFlags & BindRenderTarget))
			return Fail(aWhy, "texture was not created as a render target");
		const RenderTargetViewDesc desc = aDesc ? *aDesc : RenderTargetViewDesc{};
		const Format format = desc.format == Format::Unknown ? t.format : desc.format;
		if (!ViewFormatCompatible(t, format) || IsTypeless(format))
			return Fail(aWhy, "render target view format does not fit the texture");
		const ViewDimension dim = desc.dimension == ViewDimension::Unknown ? NaturalDimension(t, false) : desc.dimension;
		// Render targets cannot use cube dimensions, even on a cube texture, and NaturalDimension
		// without aForShader never gives one.
		if (dim == ViewDimension::TextureCube || dim == ViewDimension::TextureCubeArray || !DimensionFits(t, dim))
			return Fail(aWhy, "render target view dimension does not fit the texture");
		if (desc.mipSlice >= t.mipLevels)
			return Fail(aWhy, "render target mip outside the texture");
		aView.myDimension = dim;
		aView.myFormat = format;
		aView.myFirstMip = desc.mipSlice;
		aView.myMipCount = 1;
		// For 3D, the slice count is the depth of the chosen mip. For example, depth 32 at mip 2
		// gives 8 layers. firstArraySlice and arraySize are ignored.
		if (dim == ViewDimension::Texture3D)
		{
			// A 3D target binds every depth slice of its mip (layered).
			aView.myFirstSlice = 0;
			aView.mySliceCount = aTexture.MipDepth(desc.mipSlice);
			return true;
		}
		return ResolveSlices(t, dim, desc.firstArraySlice, desc.arraySize, aView, aWhy);
	}

	bool ResolveDepthStencilView(const Texture& aTexture, const DepthStencilViewDesc* aDesc, View& aView,
		std::string& aWhy)
	{
		const TextureDesc& t = aTexture.GetDesc();
		if (!(t.bindFlags & BindDepthStencil))
			return Fail(aWhy, "texture was not created as a depth stencil");
		const DepthStencilViewDesc desc = aDesc ? *aDesc : DepthStencilViewDesc{};
		const Format expected = DepthViewFormat(t.format);
		const Format format = desc.format == Format::Unknown ? t.format : desc.format;
		// An explicit format must equal the depth format derived from the texture. For example, an
		// R32_Typeless texture needs D32_Float or Unknown.
		if (expected == Format::Unknown || format != expected)
			return Fail(aWhy, fmt::format("depth view format {} does not fit texture format {}", uint32_t(format), uint32_t(t.format)));
		const ViewDimension dim = desc.dimension == ViewDimension::Unknown ? NaturalDimension(t, false) : desc.dimension;
		// Depth views accept 1D or 2D dimensions only, with or without arrays or multisampling.
		if (dim == ViewDimension::TextureCube || dim == ViewDimension::TextureCubeArray || dim == ViewDimension::Texture3D ||
			!DimensionFits(t, dim))
			return Fail(aWhy, "depth view dimension does not fit the texture");
		if (desc.mipSlice >= t.mipLevels)
			return Fail(aWhy, "depth view mip outside the texture");
		aView.myDimension = dim;
		aView.myFormat = format;
		aView.myFirstMip = desc.mipSlice;
		aView.myMipCount = 1;
		return ResolveSlices(t, dim, desc.firstArraySlice, desc.arraySize, aView, aWhy);
	}

	bool ResolveInputLayout(const InputElement* aElements, size_t aCount, const ShaderCode& aVertexShader,
		std::vector<LayoutAttribute>& aAttributes, std::string& aWhy)
	{
		if (aVertexShader.stage != ShaderStage::Vertex)
			return Fail(aWhy, "input layout needs vertex shader code");
		// Semantics are lower-cased on both sides, so TEXCOORD and texcoord match.
		auto lower = [](std::string aText) {
			for (char& c : aText)
				c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
			return aText;
		};
		struct Placed
		{
			std::string semantic;
			uint32_t index;
			LayoutAttribute attribute;
		};
		std::vector<Placed> placed;
		// slotOffset holds the end of the last element placed in each slot, which is where the
		// next appended element starts.
		uint32_t slotOffset[VertexInputSlots] = {};
		for (size_t i = 0; i < aCount; ++i)
		{
			const InputElement& e = aElements[i];
			const VertexFormatInfo info = GetVertexFormat(e.format);
			// A component count of 0 is what marks a format that is not a vertex format.
			if (info.components == 0)
				return Fail(aWhy, fmt::format("element {}{} has format {}, which is not a vertex format", e.semanticName, e.semanticIndex, uint32_t(e.format)));
			if (e.inputSlot >= VertexInputSlots)
				return Fail(aWhy, fmt::format("element {}{} uses input slot {}", e.semanticName, e.semanticIndex, e.inputSlot));
			if (e.semanticName.empty())
				return Fail(aWhy, "element without a semantic name");
			const std::string semantic = lower(e.semanticName);
			// Duplicates are found after lower-casing, so Color0 and COLOR0 clash.
			for (const Placed& p : placed)
				if (p.semantic == semantic && p.index == e.semanticIndex)
					return Fail(aWhy, fmt::format("element {}{} appears twice", e.semanticName, e.semanticIndex));
			LayoutAttribute a;
			a.slot = e.inputSlot;
			// Appended elements start at the next multiple of their component
			// size (a float after a 16-bit element moves to 4 bytes).
			const uint32_t component = std::max(1u, std::min(4u, info.bytes / std::max(1u, info.components > 4 ? 4u : info.components)));
			// For example, a 2-byte element ends at 2. A following float has a component size of 4
			// and moves to (2 + 3) / 4 * 4 = 4.
			const uint32_t aligned = (slotOffset[e.inputSlot] + component - 1) / component * component;
			// Explicit offsets are used as given, and slotOffset still moves past them, so later
			// appended elements follow whichever element came last.
			a.offset = e.alignedByteOffset == AppendAlignedElement ? aligned : e.alignedByteOffset;
			a.format = e.format;
			a.perInstance = e.perInstance;
			a.stepRate = e.perInstance ? e.instanceStepRate : 0;
			// The sum is done in 64 bits so a huge explicit offset cannot wrap past the 2048-byte
			// check.
			if (uint64_t(a.offset) + info.bytes > 2048)
				return Fail(aWhy, "element offset beyond 2048 bytes");
			slotOffset[e.inputSlot] = a.offset + info.bytes;
			placed.push_back({semantic, e.semanticIndex, a});
		}
		std::vector<LayoutAttribute> attributes;
		// The output follows the shader's input order. Layout elements that no shader input uses
		// are dropped.
		for (const VertexAttribute& input : aVertexShader.inputs)
		{
			const std::string semantic = lower(input.semanticName);
			// Inputs with the sv_ prefix are skipped, since no layout element feeds them.
			if (semantic.rfind("sv_", 0) == 0)
				continue; // system values are not fed by the layout
			auto found = std::find_if(placed.begin(), placed.end(), [&](const Placed& p) {
				return p.semantic == semantic && p.index == input.semanticIndex;
			});
			if (found == placed.end())
				return Fail(aWhy, fmt::format("vertex shader input {}{} has no element in the layout", input.semanticName, input.semanticIndex));
			LayoutAttribute a = found->attribute;
			a.location = input.location;
			a.shaderType = input.type;
			attributes.push_back(a);
		}
		aAttributes = std::move(attributes);
		return true;
	}

	uint64_t SubresourceBytes(const TextureDesc& aDesc, uint32_t aMip, uint32_t& aRowPitch, uint32_t& aRows)
	{
		// The mip extents halve with a floor of 1, as in Texture::MipWidth.
		const uint32_t w = std::max(1u, aDesc.width >> aMip);
		const uint32_t h = std::max(1u, aDesc.height >> aMip);
		const uint32_t d = aDesc.dimension == TextureDimension::Texture3D ? std::max(1u, aDesc.depth >> aMip) : 1u;
		uint64_t row = 0, bytes = 0;
		// A failed layout returns 0 and leaves aRowPitch and aRows untouched.
		if (!SurfaceLayout(aDesc.format, w, h, row, bytes))
			return 0;
		aRowPitch = static_cast<uint32_t>(row);
		// Block-compressed formats count rows of 4-texel blocks, so a height of 10 gives 3 rows.
		aRows = IsBlockCompressed(aDesc.format) ? (h + 3) / 4 : h;
		// A 3D mip stores its slices one after another, so one slice's bytes are multiplied by the
		// mip's depth.
		return bytes * d;
	}
}
