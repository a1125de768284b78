/*
 * Replays recorded command lists as OpenGL direct-state-access calls for a D3D-style device. The
 * Do handlers only record bindings in myState and raise dirty flags. PrepareDraw then pushes each
 * dirty group to GL just before a draw. GL objects are made lazily from their descriptors by the
 * Realize helpers, on first use. Their names are cached on the objects, and a failure is flagged
 * so it is not tried again. Fixed-function values pass through the myFixed cache, and Collect, run
 * at the start of each list and each present, deletes queued objects and forgets every cached
 * binding because GL may reuse the freed names.
 */
#include "Platform/Graphics/GLExecutor.h"

#include "Platform/Graphics/BlockDecompression.h"
#include "Platform/Graphics/Device.h"
#include "Platform/Graphics/Validation.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Gfx
{
	namespace
	{
		// Indexed by the numeric value of ShaderStage, so both tables must list the stages in that
		// enum's order: vertex, geometry, fragment, compute.
		constexpr GLenum StageBits[ShaderStageCount] = {GL_VERTEX_SHADER_BIT, GL_GEOMETRY_SHADER_BIT,
			GL_FRAGMENT_SHADER_BIT, GL_COMPUTE_SHADER_BIT};
		constexpr GLenum StageTypes[ShaderStageCount] = {GL_VERTEX_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,
			GL_COMPUTE_SHADER};

		// Picks the GL target from the descriptor. 1D and 3D follow the dimension. Every other
		// case is in the 2D family, where the cube flag wins over multisampling. An arraySize
		// above 6 makes a cube array, for example 12 for two cubes.
		GLenum TextureTarget(const TextureDesc& aDesc)
		{
			switch (aDesc.dimension)
			{
			case TextureDimension::Texture1D: return aDesc.arraySize > 1 ? GL_TEXTURE_1D_ARRAY : GL_TEXTURE_1D;
			case TextureDimension::Texture3D: return GL_TEXTURE_3D;
			default: break;
			}
			if (aDesc.cube)
				return aDesc.arraySize > 6 ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP;
			if (aDesc.sampleCount > 1)
				return aDesc.arraySize > 1 ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_MULTISAMPLE;
			return aDesc.arraySize > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
		}

		// Any dimension not listed falls back to GL_TEXTURE_2D.
		GLenum ViewTarget(ViewDimension aDim)
		{
			switch (aDim)
			{
			case ViewDimension::Texture1D: return GL_TEXTURE_1D;
			case ViewDimension::Texture1DArray: return GL_TEXTURE_1D_ARRAY;
			case ViewDimension::Texture2D: return GL_TEXTURE_2D;
			case ViewDimension::Texture2DArray: return GL_TEXTURE_2D_ARRAY;
			case ViewDimension::Texture2DMS: return GL_TEXTURE_2D_MULTISAMPLE;
			case ViewDimension::Texture2DMSArray: return GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
			case ViewDimension::Texture3D: return GL_TEXTURE_3D;
			case ViewDimension::TextureCube: return GL_TEXTURE_CUBE_MAP;
			case ViewDimension::TextureCubeArray: return GL_TEXTURE_CUBE_MAP_ARRAY;
			default: return GL_TEXTURE_2D;
			}
		}

		// Targets whose slices are addressed as layers: cube faces and 3D depth slices count too.
		// Attachment, clear and read-back code uses this to decide whether a slice index becomes a
		// layer or z offset.
		bool IsLayeredTarget(GLenum aTarget)
		{
			return aTarget == GL_TEXTURE_1D_ARRAY || aTarget == GL_TEXTURE_2D_ARRAY || aTarget == GL_TEXTURE_CUBE_MAP ||
				aTarget == GL_TEXTURE_CUBE_MAP_ARRAY || aTarget == GL_TEXTURE_2D_MULTISAMPLE_ARRAY || aTarget == GL_TEXTURE_3D;
		}

		// Each converter below returns a fixed fallback when the value matches no case.
		GLenum BlendFactor(Blend aBlend)
		{
			switch (aBlend)
			{
			case Blend::Zero: return GL_ZERO;
			case Blend::One: return GL_ONE;
			case Blend::SrcColor: return GL_SRC_COLOR;
			case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
			case Blend::SrcAlpha: return GL_SRC_ALPHA;
			case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
			case Blend::DestAlpha: return GL_DST_ALPHA;
			case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
			case Blend::DestColor: return GL_DST_COLOR;
			case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
			case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
			case Blend::BlendFactor: return GL_CONSTANT_COLOR;
			case Blend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
			}
			return GL_ONE;
		}

		GLenum BlendEquation(BlendOp aOp)
		{
			switch (aOp)
			{
			case BlendOp::Add: return GL_FUNC_ADD;
			case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
			case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
			case BlendOp::Min: return GL_MIN;
			case BlendOp::Max: return GL_MAX;
			}
			return GL_FUNC_ADD;
		}

		GLenum CompareFunc(ComparisonFunc aFunc)
		{
			switch (aFunc)
			{
			case ComparisonFunc::Never: return GL_NEVER;
			case ComparisonFunc::Less: return GL_LESS;
			case ComparisonFunc::Equal: return GL_EQUAL;
			case ComparisonFunc::LessEqual: return GL_LEQUAL;
			case ComparisonFunc::Greater: return GL_GREATER;
			case ComparisonFunc::NotEqual: return GL_NOTEQUAL;
			case ComparisonFunc::GreaterEqual: return GL_GEQUAL;
			case ComparisonFunc::Always: return GL_ALWAYS;
			}
			return GL_ALWAYS;
		}

		GLenum StencilOperation(StencilOp aOp)
		{
			switch (aOp)
			{
			case StencilOp::Keep: return GL_KEEP;
			case StencilOp::Zero: return GL_ZERO;
			case StencilOp::Replace: return GL_REPLACE;
			// The saturating D3D operations map to GL's clamping INCR/DECR, and the plain ones to
			// the wrapping variants.
			case StencilOp::IncrSat: return GL_INCR;
			case StencilOp::DecrSat: return GL_DECR;
			case StencilOp::Invert: return GL_INVERT;
			case StencilOp::Incr: return GL_INCR_WRAP;
			case StencilOp::Decr: return GL_DECR_WRAP;
			}
			return GL_KEEP;
		}

		GLenum AddressModeGL(AddressMode aMode)
		{
			switch (aMode)
			{
			case AddressMode::Wrap: return GL_REPEAT;
			case AddressMode::Mirror: return GL_MIRRORED_REPEAT;
			case AddressMode::Clamp: return GL_CLAMP_TO_EDGE;
			case AddressMode::Border: return GL_CLAMP_TO_BORDER;
			case AddressMode::MirrorOnce: return GL_MIRROR_CLAMP_TO_EDGE;
			}
			return GL_REPEAT;
		}

		GLenum PrimitiveMode(PrimitiveTopology aTopology)
		{
			switch (aTopology)
			{
			case PrimitiveTopology::PointList: return GL_POINTS;
			case PrimitiveTopology::LineList: return GL_LINES;
			case PrimitiveTopology::LineStrip: return GL_LINE_STRIP;
			case PrimitiveTopology::TriangleList: return GL_TRIANGLES;
			case PrimitiveTopology::TriangleStrip: return GL_TRIANGLE_STRIP;
			case PrimitiveTopology::LineListAdj: return GL_LINES_ADJACENCY;
			case PrimitiveTopology::LineStripAdj: return GL_LINE_STRIP_ADJACENCY;
			case PrimitiveTopology::TriangleListAdj: return GL_TRIANGLES_ADJACENCY;
			case PrimitiveTopology::TriangleStripAdj: return GL_TRIANGLE_STRIP_ADJACENCY;
			// GL_NONE marks a topology with no GL mode. It equals GL_POINTS, so PrepareDraw checks
			// for PointList separately.
			default: return GL_NONE;
			}
		}

		// A zero first entry marks a format without a swizzle, and the texture keeps GL's default
		// component mapping.
		void ApplySwizzle(GLuint aTexture, const GLFormatInfo& aInfo)
		{
			if (aInfo.swizzle[0] == 0)
				return;
			const GLint swizzle[4] = {GLint(aInfo.swizzle[0]), GLint(aInfo.swizzle[1]), GLint(aInfo.swizzle[2]),
				GLint(aInfo.swizzle[3])};
			glTextureParameteriv(aTexture, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
		}

		// The first GL error raised since the last call, clearing them all
		// (the debug callback has printed each already). Called before a
		// creation to drop older errors, and after it to see its own.
		GLenum TakeGLError()
		{
			GLenum first = GL_NO_ERROR;
			for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
				if (first == GL_NO_ERROR)
					first = error;
			return first;
		}

		// A creation GL refused: the line says which object and why, and the
		// text becomes the device's last error.
		bool CreationFailed(const char* aWhat, const std::string& aName, GLenum aError, const char* aDetail = nullptr)
		{
			// The error code is printed as four hex digits, followed by the optional detail after
			// a colon.
			const std::string text = fmt::format("{} '{}' could not be created by GL (error 0x{:04X}{}{})", aWhat, aName, uint32_t(aError),
				aDetail ? ": " : "", aDetail ? aDetail : "");
			fmt::print("{}\n", text);
			SetLastError(text);
			return false;
		}

		// BC1 to BC5 volumes are stored decoded: drivers may refuse them
		// compressed (Mesa raises GL_INVALID_ENUM for them in 3D).
		bool StoredDecoded(const TextureDesc& aDesc)
		{
			return aDesc.dimension == TextureDimension::Texture3D && IsBC1To5(aDesc.format);
		}

		// A copy from a texture held decoded into a staging copy cannot give
		// back its blocks: one line (and the last error) says so, since the
		// copy itself reports nothing and the staging copy stays unwritten.
		bool RefuseDecodedReadBack(const Texture& aSource, const Texture& aDest)
		{
			if (aDest.GetDesc().usage != Usage::Staging || !StoredDecoded(aSource.GetDesc()))
				return false;
			const std::string text = fmt::format("Texture '{}' is not copied to staging texture '{}': a {} volume is held decoded "
				"(the driver refuses it compressed in 3D), so its blocks cannot be read back", aSource.GetDebugName(),
				aDest.GetDebugName(), FormatName(aSource.GetDesc().format));
			fmt::print("{}\n", text);
			SetLastError(text);
			return true;
		}

		// GL format used for a texture's storage. Decoded volumes take their decoded format.
		// Depth-stencil-bound textures ask for the depth variant of their format.
		GLFormatInfo StorageFormat(const TextureDesc& aDesc)
		{
			if (StoredDecoded(aDesc))
				return GetGLFormat(DecodedFormat(aDesc.format));
			return GetGLFormat(aDesc.format, (aDesc.bindFlags & BindDepthStencil) != 0);
		}

		// Creates the GL buffer on first use. A staging buffer reports success yet keeps myGL at
		// 0, so callers also test myGL before using the name. A flagged failure returns false at
		// once and is never retried.
		bool RealizeBuffer(Buffer& aBuffer)
		{
			if (aBuffer.myGL != 0)
				return true;
			if (aBuffer.myRealizeFailed)
				return false;
			const BufferDesc& desc = aBuffer.GetDesc();
			if (desc.usage == Usage::Staging)
				return true; // lives in CPU memory
			// Clears errors left by earlier calls so the check below sees only this creation's
			// errors.
			TakeGLError();
			GLuint name = 0;
			glCreateBuffers(1, &name);
			// Dynamic buffers get a dynamic usage hint; every other non-staging usage is hinted as
			// static.
			const GLenum hint = desc.usage == Usage::Dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
			// Without initial data a null pointer is passed, which allocates byteWidth bytes with
			// undefined contents.
			glNamedBufferData(name, desc.byteWidth, aBuffer.myInitialData.empty() ? nullptr : aBuffer.myInitialData.data(), hint);
			if (const GLenum error = TakeGLError(); error != GL_NO_ERROR)
			{
				glDeleteBuffers(1, &name);
				aBuffer.myRealizeFailed = true;
				return CreationFailed("Buffer", aBuffer.GetDebugName(), error);
			}
			aBuffer.myGL = name;
			// The initial bytes are needed only once, so their memory is released after a
			// successful upload.
			aBuffer.myInitialData.clear();
			aBuffer.myInitialData.shrink_to_fit();
			return true;
		}

		// Uploads one subresource. The index counts mips first, then slices: with 4 mips,
		// subresource 9 is mip 1 of slice 2. aRowPitch is the caller's source row stride in bytes.
		void UploadSubresource(Texture& aTexture, uint32_t aSubresource, const uint8_t* aData, uint32_t aRowPitch)
		{
			const TextureDesc& desc = aTexture.GetDesc();
			const uint32_t mip = aSubresource % desc.mipLevels;
			const uint32_t slice = aSubresource / desc.mipLevels;
			const GLsizei w = GLsizei(aTexture.MipWidth(mip)), h = GLsizei(aTexture.MipHeight(mip)), d = GLsizei(aTexture.MipDepth(mip));
			uint32_t tightPitch = 0, rows = 0;
			// SubresourceBytes gives the tightly packed size of this mip and fills in its tight
			// row pitch and row count.
			const GLsizei bytes = GLsizei(SubresourceBytes(desc, mip, tightPitch, rows));
			if (StoredDecoded(desc))
			{
				// Decode slice by slice (block rows are tight) and upload texels.
				const Format decoded = DecodedFormat(desc.format);
				const GLFormatInfo plain = GetGLFormat(decoded);
				const size_t texelBytes = BitsPerPixel(decoded) / 8;
				// bytes covers every depth slice of the mip, so dividing by d gives one slice's
				// block data. The max keeps a zero depth from dividing by zero.
				const size_t sliceBlocks = size_t(bytes) / size_t(std::max(d, 1));
				std::vector<uint8_t> texels(size_t(w) * size_t(h) * size_t(d) * texelBytes);
				for (GLsizei z = 0; z < d; ++z)
					DecodeBlocks(desc.format, uint32_t(w), uint32_t(h), aData + size_t(z) * sliceBlocks, texels.data() + size_t(z) * size_t(w) * size_t(h) * texelBytes);
				// The decoded texels are tightly packed, so byte alignment and no row-length
				// override describe them exactly.
				glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
				glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
				glTextureSubImage3D(aTexture.myGL, mip, 0, 0, 0, w, h, d, plain.format, plain.type, texels.data());
				return;
			}
			const GLFormatInfo info = GetGLFormat(desc.format, (desc.bindFlags & BindDepthStencil) != 0);
			glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
			const uint32_t bpp = BitsPerPixel(desc.format) / 8;
			// GL takes row length in pixels. For RGBA8 with width 200 and a 1024-byte pitch (tight
			// pitch 800), it becomes 1024/4 = 256. Compressed data, formats under 8 bits per pixel
			// and tight rows all use 0.
			glPixelStorei(GL_UNPACK_ROW_LENGTH, !info.compressed && bpp > 0 && aRowPitch != tightPitch ? GLint(aRowPitch / bpp) : 0);
			const GLenum target = aTexture.myTarget;
			const GLuint tex = aTexture.myGL;
			// Compressed uploads pass the byte count. Arrays and cubes write one layer at z =
			// slice with depth 1, because direct state access treats cube faces as layers.
			if (info.compressed)
			{
				if (target == GL_TEXTURE_1D)
					glCompressedTextureSubImage1D(tex, mip, 0, w, info.internalFormat, bytes, aData);
				else if (target == GL_TEXTURE_2D)
					glCompressedTextureSubImage2D(tex, mip, 0, 0, w, h, info.internalFormat, bytes, aData);
				else if (target == GL_TEXTURE_3D)
					glCompressedTextureSubImage3D(tex, mip, 0, 0, 0, w, h, d, info.internalFormat, bytes, aData);
				else
					glCompressedTextureSubImage3D(tex, mip, 0, 0, slice, w, h, 1, info.internalFormat, bytes, aData);
			}
			else if (target == GL_TEXTURE_1D)
				glTextureSubImage1D(tex, mip, 0, w, info.format, info.type, aData);
			else if (target == GL_TEXTURE_1D_ARRAY)
				glTextureSubImage2D(tex, mip, 0, slice, w, 1, info.format, info.type, aData);
			else if (target == GL_TEXTURE_2D)
				glTextureSubImage2D(tex, mip, 0, 0, w, h, info.format, info.type, aData);
			else if (target == GL_TEXTURE_3D)
				glTextureSubImage3D(tex, mip, 0, 0, 0, w, h, d, info.format, info.type, aData);
			else
				glTextureSubImage3D(tex, mip, 0, 0, slice, w, h, 1, info.format, info.type, aData);
			// Reset so later unpack operations are not read with this upload's row stride.
			glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
		}

		// Allocates immutable storage sized by the descriptor, then uploads each non-empty initial
		// subresource in index order and frees the copies. Staging textures stay in CPU memory
		// with myGL 0. Any GL error marks the texture as failed for good.
		bool RealizeTexture(Texture& aTexture)
		{
			if (aTexture.myGL != 0)
				return true;
			if (aTexture.myRealizeFailed)
				return false;
			const TextureDesc& desc = aTexture.GetDesc();
			if (desc.usage == Usage::Staging)
				return true;
			const GLFormatInfo info = StorageFormat(desc);
			const GLenum target = TextureTarget(desc);
			TakeGLError();
			GLuint tex = 0;
			glCreateTextures(target, 1, &tex);
			const GLsizei levels = GLsizei(desc.mipLevels);
			const GLsizei w = GLsizei(desc.width), h = GLsizei(desc.height);
			switch (target)
			{
			case GL_TEXTURE_1D: glTextureStorage1D(tex, levels, info.internalFormat, w); break;
			case GL_TEXTURE_1D_ARRAY: glTextureStorage2D(tex, levels, info.internalFormat, w, GLsizei(desc.arraySize)); break;
			// A cube map takes 2D storage; its six faces come with the target.
			case GL_TEXTURE_2D: case GL_TEXTURE_CUBE_MAP: glTextureStorage2D(tex, levels, info.internalFormat, w, h); break;
			case GL_TEXTURE_2D_MULTISAMPLE:
				glTextureStorage2DMultisample(tex, GLsizei(desc.sampleCount), info.internalFormat, w, h, GL_TRUE); break;
			case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
				glTextureStorage3DMultisample(tex, GLsizei(desc.sampleCount), info.internalFormat, w, h, GLsizei(desc.arraySize), GL_TRUE); break;
			case GL_TEXTURE_3D: glTextureStorage3D(tex, levels, info.internalFormat, w, h, GLsizei(desc.depth)); break;
			// 2D arrays and cube arrays: arraySize is passed as the layer count, so for a cube
			// array it counts faces.
			default: glTextureStorage3D(tex, levels, info.internalFormat, w, h, GLsizei(desc.arraySize)); break;
			}
			// Storage that really took reports an immutable format. Checking this catches a
			// storage call that failed to allocate.
			GLint immutable = 0;
			glGetTextureParameteriv(tex, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
			const GLenum storageError = TakeGLError();
			if (!immutable || storageError != GL_NO_ERROR)
			{
				glDeleteTextures(1, &tex);
				aTexture.myRealizeFailed = true;
				return CreationFailed("Texture", aTexture.GetDebugName(), storageError, FormatName(desc.format));
			}
			ApplySwizzle(tex, info);
			aTexture.myGL = tex;
			// Set before the uploads below, because UploadSubresource picks its GL call by
			// myTarget.
			aTexture.myTarget = target;
			for (uint32_t i = 0; i < aTexture.myInitialData.size(); ++i)
			{
				uint32_t pitch = 0, rows = 0;
				// The pitch passed is the tight one, so initial data is read as tightly packed
				// rows.
				SubresourceBytes(desc, i % desc.mipLevels, pitch, rows);
				if (!aTexture.myInitialData[i].empty())
					UploadSubresource(aTexture, i, aTexture.myInitialData[i].data(), pitch);
			}
			aTexture.myInitialData.clear();
			aTexture.myInitialData.shrink_to_fit();
			if (const GLenum error = TakeGLError(); error != GL_NO_ERROR)
			{
				// Storage exists but its contents were refused: nothing reads
				// a texture whose data never arrived.
				glDeleteTextures(1, &tex);
				aTexture.myGL = 0;
				aTexture.myRealizeFailed = true;
				return CreationFailed("Texture", aTexture.GetDebugName(), error, "initial data refused");
			}
			return true;
		}

		// The GL texture a view reads or draws through; 0 when it cannot be made.
		GLuint ViewTexture(View& aView)
		{
			if (aView.myGLView != 0)
				return aView.myGLView;
			Texture& texture = *aView.GetTexture();
			if (!RealizeTexture(texture) || texture.myGL == 0)
				return 0;
			const TextureDesc& desc = texture.GetDesc();
			const bool depth = (desc.bindFlags & BindDepthStencil) != 0;
			const GLFormatInfo textureInfo = StorageFormat(desc);
			// Depth views share the texture's format. Colour views of decoded volumes use the
			// decoded counterpart of the view format, so it matches what the storage holds.
			const GLFormatInfo viewInfo = depth ? textureInfo
				: GetGLFormat(StoredDecoded(desc) ? DecodedFormat(aView.myFormat) : aView.myFormat);
			const bool shaderView = aView.GetKind() == ObjectKind::ShaderResourceView;
			GLenum target = ViewTarget(aView.myDimension);
			// A view covers the whole texture when it spans every mip and every slice. For 3D
			// textures the slice range does not count.
			bool whole = aView.myFirstMip == 0 && aView.myMipCount == desc.mipLevels && aView.myFirstSlice == 0 &&
				(aView.mySliceCount == desc.arraySize || desc.dimension == TextureDimension::Texture3D);
			// The texture itself can serve only if both the internal format and the swizzle match,
			// since a view can change either.
			bool sameFormat = viewInfo.internalFormat == textureInfo.internalFormat &&
				std::memcmp(viewInfo.swizzle, textureInfo.swizzle, sizeof(viewInfo.swizzle)) == 0;
			if (!shaderView)
			{
				// Attachments pick a mip and a single slice or all slices themselves.
				target = texture.myTarget;
				whole = aView.mySliceCount == 1 || aView.mySliceCount == desc.arraySize || desc.dimension == TextureDimension::Texture3D;
			}
			// No view object is needed. myGLView stays 0, and callers take that to mean that mips
			// and slices are addressed on the texture itself.
			if (whole && sameFormat && target == texture.myTarget)
			{
				aView.myGLTarget = texture.myTarget;
				return texture.myGL;
			}
			if (!shaderView)
				target = desc.arraySize > 1 || desc.cube ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
			GLuint view = 0;
			TakeGLError();
			glGenTextures(1, &view);
			// Shader views keep their own mip count. Attachments take every mip from the first, so
			// mip 0 of the view is myFirstMip of the texture.
			const GLuint mips = shaderView ? aView.myMipCount : desc.mipLevels - aView.myFirstMip;
			// A 3D texture is viewed with its whole depth, which GL describes as layer 0 with a
			// count of 1.
			glTextureView(view, target, texture.myGL, viewInfo.internalFormat, aView.myFirstMip, mips,
				desc.dimension == TextureDimension::Texture3D ? 0 : aView.myFirstSlice,
				desc.dimension == TextureDimension::Texture3D ? 1 : aView.mySliceCount);
			if (const GLenum error = TakeGLError(); error != GL_NO_ERROR)
			{
				glDeleteTextures(1, &view);
				// No failure flag is kept on the view, so a later call tries to make it again.
				CreationFailed("View", aView.GetDebugName(), error);
				return 0;
			}
			ApplySwizzle(view, viewInfo);
			aView.myGLView = view;
			aView.myGLTarget = target;
			return view;
		}

		// Makes a GL sampler from the descriptor. The low seven bits of filter choose the min, mag
		// and mip filtering. The top bit turns on depth comparison.
		bool RealizeSampler(SamplerState& aSampler)
		{
			if (aSampler.myGL != 0)
				return true;
			const SamplerDesc& d = aSampler.GetDesc();
			TakeGLError();
			GLuint s = 0;
			glCreateSamplers(1, &s);
			const uint8_t base = d.filter & 0x7F;
			// Anisotropy applies only when the value equals 0x55 exactly. That value also sets the
			// 0x10, 0x04 and 0x01 bits tested below, so min, mag and mip filtering all come out
			// linear.
			const bool anisotropic = base == 0x55;
			const bool minLinear = (base & 0x10) != 0, magLinear = (base & 0x04) != 0, mipLinear = (base & 0x01) != 0;
			const GLenum minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
											   : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
			glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
			glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
			// The maximum anisotropy is set only when the driver offers the extension; otherwise
			// the sampler keeps plain linear filtering.
			if (anisotropic && epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))
				glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, float(d.maxAnisotropy));
			glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(AddressModeGL(d.addressU)));
			glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(AddressModeGL(d.addressV)));
			glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GLint(AddressModeGL(d.addressW)));
			glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, d.mipLodBias);
			// LOD limits are clamped into ±1000, so an unbounded limit such as FLT_MAX reaches GL
			// as 1000.
			glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, std::max(d.minLod, -1000.0f));
			glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, std::min(d.maxLod, 1000.0f));
			glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, d.borderColor);
			// Comparison samplers compare the reference value against the texel with the
			// descriptor's function.
			if (d.filter & 0x80)
			{
				glSamplerParameteri(s, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
				glSamplerParameteri(s, GL_TEXTURE_COMPARE_FUNC, GLint(CompareFunc(d.comparisonFunc)));
			}
			if (const GLenum error = TakeGLError(); error != GL_NO_ERROR)
			{
				glDeleteSamplers(1, &s);
				return CreationFailed("Sampler", aSampler.GetDebugName(), error);
			}
			aSampler.myGL = s;
			return true;
		}

		// Compiles the GLSL of one stage into its own separable program, which ApplyProgram
		// attaches to the shared pipeline. A compile or link failure prints the info log, sets the
		// last error and flags the shader so it is never rebuilt.
		bool RealizeShader(Shader& aShader)
		{
			if (aShader.myProgram != 0)
				return true;
			if (aShader.myRealizeFailed)
				return false;
			const ShaderCode& code = aShader.GetCode();
			const uint32_t stage = static_cast<uint32_t>(code.stage);
			const GLuint shader = glCreateShader(StageTypes[stage]);
			const char* source = code.glsl.c_str();
			glShaderSource(shader, 1, &source, nullptr);
			glCompileShader(shader);
			GLint ok = 0;
			glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
			auto fail = [&aShader](const char* aWhat, std::string aLog) {
				aShader.myRealizeFailed = true;
				const std::string text = fmt::format("Shader '{}' failed to {}: {}", aShader.GetDebugName(), aWhat, aLog);
				fmt::print("{}\n", text);
				SetLastError(text);
				return false;
			};
			if (!ok)
			{
				GLint length = 0;
				glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
				// At least one character is allocated so data() is valid even when the driver
				// reports an empty log.
				std::string log(size_t(std::max(length, 1)), '\0');
				glGetShaderInfoLog(shader, length, nullptr, log.data());
				glDeleteShader(shader);
				return fail("compile", log.c_str());
			}
			const GLuint program = glCreateProgram();
			// Must be set before linking: only separable programs can be bound per stage into a
			// program pipeline.
			glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
			glAttachShader(program, shader);
			glLinkProgram(program);
			// After linking, the program keeps the compiled code, so the shader object can go at
			// once.
			glDetachShader(program, shader);
			glDeleteShader(shader);
			glGetProgramiv(program, GL_LINK_STATUS, &ok);
			if (!ok)
			{
				GLint length = 0;
				glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
				std::string log(size_t(std::max(length, 1)), '\0');
				glGetProgramInfoLog(program, length, nullptr, log.data());
				glDeleteProgram(program);
				return fail("link", log.c_str());
			}
			aShader.myProgram = program;
			return true;
		}

		// Builds a vertex array from the layout's attributes. Each attribute reads from the
		// binding numbered by its slot. Buffers are attached later, per draw, by ApplyVertexInput.
		bool RealizeLayout(InputLayout& aLayout)
		{
			if (aLayout.myVao != 0)
				return true;
			TakeGLError();
			GLuint vao = 0;
			glCreateVertexArrays(1, &vao);
			for (const LayoutAttribute& a : aLayout.GetAttributes())
			{
				const VertexFormatInfo info = GetVertexFormat(a.format);
				glEnableVertexArrayAttrib(vao, a.location);
				glVertexArrayAttribBinding(vao, a.location, a.slot);
				if (info.integer)
					glVertexArrayAttribIFormat(vao, a.location, GLint(info.components), info.type, a.offset);
				else
					glVertexArrayAttribFormat(vao, a.location, GLint(info.components), info.type,
						info.normalized ? GL_TRUE : GL_FALSE, a.offset);
				// A per-instance element with step rate 0 repeats its first element.
				glVertexArrayBindingDivisor(vao, a.slot, a.perInstance ? (a.stepRate == 0 ? 0x7FFFFFFFu : a.stepRate) : 0);
			}
			if (const GLenum error = TakeGLError(); error != GL_NO_ERROR)
			{
				glDeleteVertexArrays(1, &vao);
				return CreationFailed("Input layout", aLayout.GetDebugName(), error);
			}
			aLayout.myVao = vao;
			// Every attribute was enabled above, so all slots start out recorded as enabled.
			aLayout.mySlotEnabled.fill(true);
			return true;
		}

		// Casts with no check of the object's kind.
		template <class T>
		T* As(Object* aObject)
		{
			return static_cast<T*>(aObject);
		}
	}

	// Realizes any object by its kind and labels the resulting GL name with the debug name for GL
	// debug output. Views and layouts are realized but not labelled, because name stays 0 for
	// them.
	bool GLExecutor::Realize(Object& aObject)
	{
		bool ok = true;
		uint32_t identifier = 0, name = 0;
		switch (aObject.GetKind())
		{
		case ObjectKind::Buffer:
			ok = RealizeBuffer(static_cast<Buffer&>(aObject));
			identifier = GL_BUFFER;
			name = static_cast<Buffer&>(aObject).myGL;
			break;
		case ObjectKind::Texture:
			ok = RealizeTexture(static_cast<Texture&>(aObject));
			identifier = GL_TEXTURE;
			name = static_cast<Texture&>(aObject).myGL;
			break;
		case ObjectKind::ShaderResourceView:
		case ObjectKind::RenderTargetView:
		case ObjectKind::DepthStencilView:
			ok = ViewTexture(static_cast<View&>(aObject)) != 0;
			break;
		case ObjectKind::SamplerState:
			ok = RealizeSampler(static_cast<SamplerState&>(aObject));
			identifier = GL_SAMPLER;
			name = static_cast<SamplerState&>(aObject).myGL;
			break;
		case ObjectKind::Shader:
			ok = RealizeShader(static_cast<Shader&>(aObject));
			identifier = GL_PROGRAM;
			name = static_cast<Shader&>(aObject).myProgram;
			break;
		case ObjectKind::InputLayout:
			ok = RealizeLayout(static_cast<InputLayout&>(aObject));
			break;
		default:
			break;
		}
		if (ok && name != 0)
		{
			const std::string label = aObject.GetDebugName();
			if (!label.empty())
				glObjectLabel(identifier, name, GLsizei(label.size()), label.data());
		}
		return ok;
	}

	// Binds one program pipeline for the executor's whole life, and unbinds any monolithic program
	// so the pipeline takes effect. An empty vertex array stays available for draws without a
	// layout.
	GLExecutor::GLExecutor(DeviceShared& aShared) : myShared(aShared)
	{
		glCreateProgramPipelines(1, &myPipeline);
		glBindProgramPipeline(myPipeline);
		glUseProgram(0);
		glCreateVertexArrays(1, &myEmptyVao);
		glBindVertexArray(myEmptyVao);
		myBoundVao = myEmptyVao;
		glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
		glEnable(GL_PROGRAM_POINT_SIZE);
		// Notification-level debug messages are muted, so the debug callback receives only higher
		// severities.
		glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
		MarkAllDirty();
	}

	// Framebuffers and queries belong to this executor. Predication is ended before its query can
	// be deleted.
	GLExecutor::~GLExecutor()
	{
		if (!myShared.IsGLThread())
			return; // context gone or elsewhere: GL frees it with the context
		for (auto& entry : myFramebuffers)
			glDeleteFramebuffers(1, &entry.second);
		EndPredication();
		for (uint32_t query : myQueries)
			if (query != 0)
				glDeleteQueries(1, &query);
		glDeleteProgramPipelines(1, &myPipeline);
		glDeleteVertexArrays(1, &myEmptyVao);
	}

	void GLExecutor::MarkAllDirty()
	{
		myFramebufferDirty = myRasterizerDirty = myBlendDirty = myDepthDirty = myViewportDirty = true;
		myProgramDirty = myVertexDirty = myResourcesDirty = true;
	}

	// Deletes what the device queued for deletion, then drops each cached framebuffer whose key
	// contains a dead view's id.
	void GLExecutor::Collect()
	{
		myShared.DeleteQueued();
		const std::vector<uint64_t> dead = myShared.TakeDeadViews();
		if (!dead.empty())
		{
			for (auto it = myFramebuffers.begin(); it != myFramebuffers.end();)
			{
				bool uses = false;
				for (uint64_t id : dead)
					uses = uses || std::find(it->first.begin(), it->first.end(), id) != it->first.end();
				if (uses)
				{
					glDeleteFramebuffers(1, &it->second);
					it = myFramebuffers.erase(it);
				}
				else
					++it;
			}
		}
		// Deleted names may come back for new objects: forget what is bound.
		// GL's fixed state is forgotten too, in case anything else set it.
		myFixed = FixedState{};
		// Bumping the generation invalidates each layout's per-slot binding cache, which
		// ApplyVertexInput checks.
		++myGeneration;
		// UINT32_MAX marks a binding as unknown, so the next comparison with any real name or 0
		// fails and the binding is made again.
		myStagePrograms.fill(UINT32_MAX);
		myUnitTextures.fill(UINT32_MAX);
		myUnitSamplers.fill(UINT32_MAX);
		myUniformBuffers.fill(UINT32_MAX);
		myBoundVao = UINT32_MAX;
		myBoundFramebuffer = UINT32_MAX;
		MarkAllDirty();
	}

	void GLExecutor::ClearState()
	{
		myState = State{};
		MarkAllDirty();
	}

	// Each list starts from cleared state. The caller's state is restored afterwards only when
	// aRestoreState is set; otherwise the executor is left cleared.
	void GLExecutor::ExecuteList(const CommandList& aList, bool aRestoreState)
	{
		Collect();
		const State saved = myState;
		ClearState();
		for (const Command& command : aList.myCommands)
			Execute(command, aList.myViewPool);
		// A list never leaves its predication on for what follows.
		EndPredication();
		if (aRestoreState)
		{
			myState = saved;
			MarkAllDirty();
		}
		else
			ClearState();
	}

	// Dispatches on the command's type. SetRenderTargets also needs the pool, because its views
	// are stored as a range of that pool.
	void GLExecutor::Execute(const Command& aCommand, const std::vector<RenderTargetView*>& aViewPool)
	{
		std::visit(
			[this, &aViewPool](const auto& aCmd) {
				using T = std::decay_t<decltype(aCmd)>;
				if constexpr (std::is_same_v<T, Cmd::SetRenderTargets>)
					Do(aCmd, aViewPool);
				else
					Do(aCmd);
			},
			aCommand);
	}

	void GLExecutor::Do(const Cmd::ClearState&) { ClearState(); }

	// Setters mark state dirty only on a change: redundant GL state calls cost
	// the driver a revalidation per draw.
	void GLExecutor::Do(const Cmd::SetInputLayout& aCmd)
	{
		if (myState.layout == aCmd.layout)
			return;
		myState.layout = aCmd.layout;
		myVertexDirty = true;
	}

	// No dirty flag is needed: draws read the topology straight from myState.
	void GLExecutor::Do(const Cmd::SetTopology& aCmd) { myState.topology = aCmd.topology; }

	// Out-of-range slots are ignored silently, as in the other slot setters.
	void GLExecutor::Do(const Cmd::SetVertexBuffer& aCmd)
	{
		if (aCmd.slot >= VertexInputSlots)
			return;
		if (myState.vertexBuffers[aCmd.slot] == aCmd.buffer && myState.strides[aCmd.slot] == aCmd.stride &&
			myState.offsets[aCmd.slot] == aCmd.offset)
			return;
		myState.vertexBuffers[aCmd.slot] = aCmd.buffer;
		myState.strides[aCmd.slot] = aCmd.stride;
		myState.offsets[aCmd.slot] = aCmd.offset;
		myVertexDirty = true;
	}

	void GLExecutor::Do(const Cmd::SetIndexBuffer& aCmd)
	{
		if (myState.indexBuffer == aCmd.buffer && myState.indexFormat == aCmd.format && myState.indexOffset == aCmd.offset)
			return;
		myState.indexBuffer = aCmd.buffer;
		myState.indexFormat = aCmd.format;
		myState.indexOffset = aCmd.offset;
		myVertexDirty = true;
	}

	// Resource bindings also depend on the shader's reflection data, so they are re-applied too.
	void GLExecutor::Do(const Cmd::SetShader& aCmd)
	{
		if (myState.stages[size_t(aCmd.stage)].shader == aCmd.shader)
			return;
		myState.stages[size_t(aCmd.stage)].shader = aCmd.shader;
		myProgramDirty = myResourcesDirty = true;
	}

	// D3D-style input hazard handling, with a high-water mark that limits the unbinding scan.
	// Binding slot 5 raises viewHighWater to 6.
	void GLExecutor::Do(const Cmd::SetShaderResource& aCmd)
	{
		if (aCmd.slot >= ShaderResourceSlots)
			return;
		StageState& stage = myState.stages[size_t(aCmd.stage)];
		// As D3D: a resource bound for output cannot also be read; it binds as null.
		ShaderResourceView* view = aCmd.view;
		if (view != nullptr && IsBoundAsOutput(view->GetTexture().get()))
			view = nullptr;
		stage.views[aCmd.slot] = view;
		stage.viewHighWater = std::max(stage.viewHighWater, aCmd.slot + 1);
		myResourcesDirty = true;
	}

	void GLExecutor::Do(const Cmd::SetSampler& aCmd)
	{
		if (aCmd.slot >= SamplerSlots)
			return;
		myState.stages[size_t(aCmd.stage)].samplers[aCmd.slot] = aCmd.sampler;
		myResourcesDirty = true;
	}

	void GLExecutor::Do(const Cmd::SetConstantBuffer& aCmd)
	{
		if (aCmd.slot >= ConstantBufferSlots)
			return;
		myState.stages[size_t(aCmd.stage)].constantBuffers[aCmd.slot] = aCmd.buffer;
		myResourcesDirty = true;
	}

	void GLExecutor::Do(const Cmd::SetRasterizer& aCmd)
	{
		if (myState.rasterizer == aCmd.state)
			return;
		myState.rasterizer = aCmd.state;
		myRasterizerDirty = true;
	}

	void GLExecutor::Do(const Cmd::SetViewport& aCmd)
	{
		if (std::memcmp(&myState.viewport, &aCmd.viewport, sizeof(Viewport)) == 0)
			return;
		myState.viewport = aCmd.viewport;
		myViewportDirty = true;
	}

	// Always dirty, unlike most setters, since the scissor is not compared.
	void GLExecutor::Do(const Cmd::SetScissor& aCmd)
	{
		myState.scissor = aCmd.rect;
		myViewportDirty = true;
	}

	void GLExecutor::Do(const Cmd::SetBlend& aCmd)
	{
		if (myState.blend == aCmd.state && myState.sampleMask == aCmd.sampleMask &&
			std::equal(aCmd.factor, aCmd.factor + 4, myState.blendFactor))
			return;
		myState.blend = aCmd.state;
		std::copy(aCmd.factor, aCmd.factor + 4, myState.blendFactor);
		myState.sampleMask = aCmd.sampleMask;
		myBlendDirty = true;
	}

	void GLExecutor::Do(const Cmd::SetDepthStencil& aCmd)
	{
		if (myState.depthStencil == aCmd.state && myState.stencilRef == aCmd.stencilRef)
			return;
		myState.depthStencil = aCmd.state;
		myState.stencilRef = aCmd.stencilRef;
		myDepthDirty = true;
	}

	// The count is clamped to the slot count, and the views are taken from the pool starting at
	// firstPooled. Blend is marked dirty because ApplyBlend sets state only for bound targets.
	// Views that read a now-bound texture are nulled afterwards.
	void GLExecutor::Do(const Cmd::SetRenderTargets& aCmd, const std::vector<RenderTargetView*>& aPool)
	{
		myState.renderTargets.fill(nullptr);
		myState.renderTargetCount = std::min<uint32_t>(aCmd.count, RenderTargetSlots);
		for (uint32_t i = 0; i < myState.renderTargetCount; ++i)
			myState.renderTargets[i] = aPool[aCmd.firstPooled + i];
		myState.depthView = aCmd.depth;
		myFramebufferDirty = myResourcesDirty = myBlendDirty = true;
		UnbindOutputsFromInputs();
	}

	// Compares textures, not views: another mip or slice of a bound texture counts as bound too.
	bool GLExecutor::IsBoundAsOutput(const Texture* aTexture) const
	{
		if (aTexture == nullptr)
			return false;
		for (uint32_t i = 0; i < myState.renderTargetCount; ++i)
			if (myState.renderTargets[i] != nullptr && myState.renderTargets[i]->GetTexture().get() == aTexture)
				return true;
		return myState.depthView != nullptr && myState.depthView->GetTexture().get() == aTexture;
	}

	void GLExecutor::UnbindOutputsFromInputs()
	{
		for (StageState& stage : myState.stages)
			for (uint32_t slot = 0; slot < stage.viewHighWater; ++slot)
				if (stage.views[slot] != nullptr && IsBoundAsOutput(stage.views[slot]->GetTexture().get()))
					stage.views[slot] = nullptr;
	}

	// Finds or makes the framebuffer for a set of views. The key holds each colour view's id in
	// its slot and the depth view's id in the last entry; unused entries stay 0. A target with id
	// 7 plus a depth view with id 9 gives {7, 0, ..., 9}.
	uint32_t GLExecutor::GetFramebuffer(uint32_t aCount, RenderTargetView* const* aViews, DepthStencilView* aDepth)
	{
		std::array<uint64_t, RenderTargetSlots + 1> key{};
		for (uint32_t i = 0; i < aCount; ++i)
			key[i] = aViews[i] ? aViews[i]->GetId() : 0;
		key[RenderTargetSlots] = aDepth ? aDepth->GetId() : 0;
		auto found = myFramebuffers.find(key);
		if (found != myFramebuffers.end())
			return found->second;
		GLuint fbo = 0;
		glCreateFramebuffers(1, &fbo);
		auto attach = [fbo](GLenum aAttachment, View& aView) {
			const GLuint tex = ViewTexture(aView);
			if (tex == 0)
				return;
			// With its own view object, the view's mip 0 is already the chosen mip. Otherwise
			// myFirstMip is used on the texture.
			const bool ownView = aView.myGLView != 0;
			const GLint level = ownView ? 0 : GLint(aView.myFirstMip);
			const bool layered = IsLayeredTarget(aView.myGLTarget);
			// A single slice of a layered texture attaches just that layer. Otherwise the whole
			// level is attached, and for layered targets that means every layer.
			if (layered && aView.mySliceCount == 1 && !ownView)
				glNamedFramebufferTextureLayer(fbo, aAttachment, tex, level, GLint(aView.myFirstSlice));
			else
				glNamedFramebufferTexture(fbo, aAttachment, tex, level);
		};
		GLenum drawBuffers[RenderTargetSlots] = {};
		for (uint32_t i = 0; i < aCount; ++i)
		{
			// Null views keep their slot in the draw buffer list as GL_NONE, so later outputs
			// still reach the right attachment.
			drawBuffers[i] = GL_NONE;
			if (aViews[i] != nullptr)
			{
				attach(GL_COLOR_ATTACHMENT0 + i, *aViews[i]);
				drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
			}
		}
		glNamedFramebufferDrawBuffers(fbo, GLsizei(aCount), drawBuffers);
		if (aDepth != nullptr)
		{
			// Formats with stencil attach to the combined point, so stencil tests and clears reach
			// the stencil part.
			const bool stencil = GetGLFormat(aDepth->myFormat, true).stencil;
			attach(stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, *aDepth);
		}
		// A framebuffer with no attachments is complete only with a nonzero default size, so draws
		// without outputs can still rasterize.
		if (aCount == 0 && aDepth == nullptr)
		{
			glNamedFramebufferParameteri(fbo, GL_FRAMEBUFFER_DEFAULT_WIDTH, 8192);
			glNamedFramebufferParameteri(fbo, GL_FRAMEBUFFER_DEFAULT_HEIGHT, 8192);
			glNamedFramebufferParameteri(fbo, GL_FRAMEBUFFER_DEFAULT_LAYERS, 6);
		}
		myFramebuffers.emplace(key, fbo);
		return fbo;
	}

	void GLExecutor::ApplyFramebuffer()
	{
		const uint32_t fbo = GetFramebuffer(myState.renderTargetCount, myState.renderTargets.data(), myState.depthView);
		if (fbo != myBoundFramebuffer)
		{
			glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
			myBoundFramebuffer = fbo;
		}
		myFramebufferDirty = false;
	}

	// The four below go through the cache of GL's fixed-function state: a
	// new state object reaches GL only as the calls whose values differ.
	void GLExecutor::ApplyRasterizer()
	{
		// A null state object falls back to a default-constructed descriptor.
		const RasterizerDesc d = myState.rasterizer ? myState.rasterizer->GetDesc() : RasterizerDesc{};
		FixedState& f = myFixed;
		const uint32_t polygonMode = d.fillMode == FillMode::Wireframe ? GL_LINE : GL_FILL;
		Change(f.polygonMode, polygonMode, [&] { glPolygonMode(GL_FRONT_AND_BACK, polygonMode); });
		if (d.cullMode == CullMode::None)
			Change(f.cullFace, false, [] { glDisable(GL_CULL_FACE); });
		else
		{
			Change(f.cullFace, true, [] { glEnable(GL_CULL_FACE); });
			const uint32_t face = d.cullMode == CullMode::Front ? GL_FRONT : GL_BACK;
			Change(f.cullMode, face, [&] { glCullFace(face); });
		}
		const uint32_t front = d.frontCounterClockwise ? GL_CCW : GL_CW;
		Change(f.frontFace, front, [&] { glFrontFace(front); });
		if (d.depthBias != 0 || d.slopeScaledDepthBias != 0.0f)
		{
			Change(f.polygonOffset, true, [] {
				glEnable(GL_POLYGON_OFFSET_FILL);
				glEnable(GL_POLYGON_OFFSET_LINE);
			}, 2);
			// Ordered as glPolygonOffsetClamp takes them: slope factor, constant units, clamp.
			const Floats3 offset{d.slopeScaledDepthBias, float(d.depthBias), d.depthBiasClamp};
			Change(f.polygonOffsetValues, offset, [&] { glPolygonOffsetClamp(offset[0], offset[1], offset[2]); });
		}
		else
			Change(f.polygonOffset, false, [] {
				glDisable(GL_POLYGON_OFFSET_FILL);
				glDisable(GL_POLYGON_OFFSET_LINE);
			}, 2);
		// The cache holds the clamp flag, which is the inverse of depthClipEnable.
		Change(f.depthClamp, !d.depthClipEnable, [&] { d.depthClipEnable ? glDisable(GL_DEPTH_CLAMP) : glEnable(GL_DEPTH_CLAMP); });
		Change(f.scissorTest, d.scissorEnable, [&] { d.scissorEnable ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST); });
		myRasterizerDirty = false;
	}

	void GLExecutor::ApplyBlend()
	{
		const BlendDesc d = myState.blend ? myState.blend->GetDesc() : BlendDesc{};
		FixedState& f = myFixed;
		// Only bound targets are drawn to; binding more targets marks blend
		// state dirty, so the others are set before they are drawn to.
		const GLuint targets = std::max<uint32_t>(myState.renderTargetCount, 1);
		for (GLuint i = 0; i < targets; ++i)
		{
			// Without independent blending, every target uses the first entry.
			const RenderTargetBlendDesc& rt = d.renderTarget[d.independentBlend ? i : 0];
			if (rt.blendEnable)
			{
				Change(f.blend[i], true, [i] { glEnablei(GL_BLEND, i); });
				const Words4 function{BlendFactor(rt.srcBlend), BlendFactor(rt.destBlend), BlendFactor(rt.srcBlendAlpha),
					BlendFactor(rt.destBlendAlpha)};
				Change(f.blendFunction[i], function,
					[&] { glBlendFuncSeparatei(i, function[0], function[1], function[2], function[3]); });
				const Words2 equation{BlendEquation(rt.blendOp), BlendEquation(rt.blendOpAlpha)};
				Change(f.blendEquation[i], equation, [&] { glBlendEquationSeparatei(i, equation[0], equation[1]); });
			}
			else
				Change(f.blend[i], false, [i] { glDisablei(GL_BLEND, i); });
			// Bits 0 to 3 are red, green, blue and alpha. A mask of 0b0101 writes only red and
			// blue.
			const uint8_t mask = rt.writeMask & 0xF;
			Change(f.colorMask[i], mask, [&] { glColorMaski(i, mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1); });
		}
		const Floats4 color{myState.blendFactor[0], myState.blendFactor[1], myState.blendFactor[2], myState.blendFactor[3]};
		Change(f.blendColor, color, [&] { glBlendColor(color[0], color[1], color[2], color[3]); });
		Change(f.alphaToCoverage, d.alphaToCoverage,
			[&] { d.alphaToCoverage ? glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE) : glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE); });
		// A full mask turns the sample mask off instead of setting it.
		if (myState.sampleMask != 0xFFFFFFFFu)
		{
			Change(f.sampleMaskEnabled, true, [] { glEnable(GL_SAMPLE_MASK); });
			Change(f.sampleMask, myState.sampleMask, [&] { glSampleMaski(0, myState.sampleMask); });
		}
		else
			Change(f.sampleMaskEnabled, false, [] { glDisable(GL_SAMPLE_MASK); });
		myBlendDirty = false;
	}

	void GLExecutor::ApplyDepthStencil()
	{
		const DepthStencilDesc d = myState.depthStencil ? myState.depthStencil->GetDesc() : DepthStencilDesc{};
		FixedState& f = myFixed;
		if (d.depthEnable)
		{
			Change(f.depthTest, true, [] { glEnable(GL_DEPTH_TEST); });
			const uint32_t function = CompareFunc(d.depthFunc);
			Change(f.depthFunction, function, [&] { glDepthFunc(function); });
		}
		else
			Change(f.depthTest, false, [] { glDisable(GL_DEPTH_TEST); });
		// Depth writes are allowed only while the depth test is on.
		const bool write = d.depthEnable && d.depthWriteAll;
		Change(f.depthMask, write, [&] { glDepthMask(write ? GL_TRUE : GL_FALSE); });
		if (d.stencilEnable)
		{
			Change(f.stencilTest, true, [] { glEnable(GL_STENCIL_TEST); });
			// Only the low 8 bits of the reference are used: 0x1FF becomes 0xFF.
			const uint32_t ref = myState.stencilRef & 0xFF;
			const DepthStencilOpDesc* faces[2] = {&d.frontFace, &d.backFace};
			const GLenum sides[2] = {GL_FRONT, GL_BACK};
			for (int side = 0; side < 2; ++side)
			{
				// The read mask is part of the cached triple because glStencilFuncSeparate takes
				// it along with the function and reference.
				const Words3 function{CompareFunc(faces[side]->func), ref, d.stencilReadMask};
				Change(f.stencilFunction[side], function,
					[&] { glStencilFuncSeparate(sides[side], function[0], GLint(function[1]), function[2]); });
				const Words3 operation{StencilOperation(faces[side]->failOp), StencilOperation(faces[side]->depthFailOp),
					StencilOperation(faces[side]->passOp)};
				Change(f.stencilOperation[side], operation,
					[&] { glStencilOpSeparate(sides[side], operation[0], operation[1], operation[2]); });
			}
			const uint32_t writeMask = d.stencilWriteMask;
			Change(f.stencilWriteMask, writeMask, [&] { glStencilMask(writeMask); });
		}
		else
			Change(f.stencilTest, false, [] { glDisable(GL_STENCIL_TEST); });
		myDepthDirty = false;
	}

	void GLExecutor::ApplyViewport()
	{
		const Viewport& v = myState.viewport;
		FixedState& f = myFixed;
		// Only viewport and scissor index 0 are used.
		const Floats4 area{v.topLeftX, v.topLeftY, v.width, v.height};
		Change(f.viewport, area, [&] { glViewportIndexedf(0, area[0], area[1], area[2], area[3]); });
		const Floats2 range{v.minDepth, v.maxDepth};
		Change(f.depthRange, range, [&] { glDepthRangeIndexed(0, range[0], range[1]); });
		const Rect& r = myState.scissor;
		// Width and height come from the rect's edges, and inverted edges give 0: left 10 with
		// right 4 gives width 0.
		const std::array<int32_t, 4> scissor{r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top)};
		Change(f.scissor, scissor, [&] { glScissorIndexed(0, scissor[0], scissor[1], scissor[2], scissor[3]); });
		myViewportDirty = false;
	}

	// Binds each stage's program into the pipeline, and unbinds a stage with program 0 when it has
	// no shader. Draws need a vertex shader and every bound shader realized. The result is cached
	// by PrepareDraw until the shaders change.
	bool GLExecutor::ApplyProgram()
	{
		bool ok = myState.stages[size_t(ShaderStage::Vertex)].shader != nullptr;
		for (uint32_t s = 0; s < ShaderStageCount; ++s)
		{
			Shader* shader = myState.stages[s].shader;
			uint32_t program = 0;
			if (shader != nullptr)
			{
				if (!RealizeShader(*shader))
					ok = false;
				program = shader->myProgram;
			}
			if (myStagePrograms[s] != program)
			{
				glUseProgramStages(myPipeline, StageBits[s], program);
				myStagePrograms[s] = program;
			}
		}
		myProgramDirty = false;
		return ok;
	}

	// Without a layout, the empty vertex array is bound and gets the index buffer on each call,
	// since it keeps no per-buffer cache. With a layout, the buffers of the slots the layout reads
	// are attached, but only where they differ from that layout's own cache.
	void GLExecutor::ApplyVertexInput()
	{
		InputLayout* layout = myState.layout;
		Buffer* indexBuffer = myState.indexBuffer;
		if (indexBuffer != nullptr)
			RealizeBuffer(*indexBuffer);
		const GLuint indexName = indexBuffer ? indexBuffer->myGL : 0;
		if (layout == nullptr)
		{
			if (myBoundVao != myEmptyVao)
			{
				glBindVertexArray(myEmptyVao);
				myBoundVao = myEmptyVao;
			}
			glVertexArrayElementBuffer(myEmptyVao, indexName);
			myVertexDirty = false;
			return;
		}
		RealizeLayout(*layout);
		// After Collect, cached names may have been reused for other buffers, so the layout's
		// cache is reset.
		if (layout->myCacheGeneration != myGeneration)
		{
			layout->myBoundBuffer.fill(UINT32_MAX);
			layout->myBoundIndexBuffer = UINT32_MAX;
			layout->myCacheGeneration = myGeneration;
		}
		if (myBoundVao != layout->myVao)
		{
			glBindVertexArray(layout->myVao);
			myBoundVao = layout->myVao;
		}
		// Only the slots the layout's attributes read are visited.
		const uint32_t mask = layout->GetSlotMask();
		for (uint32_t slot = 0; slot < VertexInputSlots; ++slot)
		{
			if (!(mask & (1u << slot)))
				continue;
			Buffer* buffer = myState.vertexBuffers[slot];
			// A buffer counts only with a GL name; staging buffers have none and read as an empty
			// slot.
			const bool present = buffer != nullptr && RealizeBuffer(*buffer) && buffer->myGL != 0;
			if (present)
			{
				if (layout->myBoundBuffer[slot] != buffer->myGL || layout->myBoundStride[slot] != myState.strides[slot] ||
					layout->myBoundOffset[slot] != myState.offsets[slot])
				{
					glVertexArrayVertexBuffer(layout->myVao, slot, buffer->myGL, myState.offsets[slot], GLsizei(myState.strides[slot]));
					layout->myBoundBuffer[slot] = buffer->myGL;
					layout->myBoundStride[slot] = myState.strides[slot];
					layout->myBoundOffset[slot] = myState.offsets[slot];
				}
			}
			if (present != layout->mySlotEnabled[slot])
			{
				// An unbound slot reads zeros, as in D3D: the attributes fall back to
				// their generic values, set to zero here.
				for (const LayoutAttribute& a : layout->GetAttributes())
				{
					if (a.slot != slot)
						continue;
					if (present)
						glEnableVertexArrayAttrib(layout->myVao, a.location);
					else
					{
						glDisableVertexArrayAttrib(layout->myVao, a.location);
						if (a.shaderType == AttributeType::Float)
							glVertexAttrib4f(a.location, 0, 0, 0, 0);
						else if (a.shaderType == AttributeType::Int)
							glVertexAttribI4i(a.location, 0, 0, 0, 0);
						else
							glVertexAttribI4ui(a.location, 0, 0, 0, 0);
					}
				}
				layout->mySlotEnabled[slot] = present;
			}
		}
		// The element buffer belongs to the vertex array, so each layout records its own.
		if (layout->myBoundIndexBuffer != indexName)
		{
			glVertexArrayElementBuffer(layout->myVao, indexName);
			layout->myBoundIndexBuffer = indexName;
		}
		myVertexDirty = false;
	}

	// Binds uniform buffers, textures and samplers using each bound shader's reflection.
	// uniformBlocks maps a register to a binding point. textures maps a texture register and a
	// sampler register to a unit. Units and binding points are shared across stages, so a later
	// stage's binding replaces an earlier one at the same index.
	void GLExecutor::ApplyResources()
	{
		myResourcesDirty = false;
		for (uint32_t s = 0; s < ShaderStageCount; ++s)
		{
			StageState& stage = myState.stages[s];
			if (stage.shader == nullptr)
				continue;
			const ShaderCode& code = stage.shader->GetCode();
			for (const UniformBlockBinding& b : code.uniformBlocks)
			{
				// A register outside the slot range, or an empty slot, binds 0 at that binding
				// point.
				Buffer* buffer = b.reg < ConstantBufferSlots ? stage.constantBuffers[b.reg] : nullptr;
				const GLuint name = buffer != nullptr && RealizeBuffer(*buffer) ? buffer->myGL : 0;
				if (myUniformBuffers[b.binding] != name)
				{
					glBindBufferBase(GL_UNIFORM_BUFFER, b.binding, name);
					myUniformBuffers[b.binding] = name;
				}
			}
			for (const TextureSamplerBinding& b : code.textures)
			{
				ShaderResourceView* view = b.textureRegister < ShaderResourceSlots ? stage.views[b.textureRegister] : nullptr;
				const GLuint tex = view != nullptr ? ViewTexture(*view) : 0;
				// A negative sampler register means the texture has no sampler, so 0 is bound to
				// the unit.
				SamplerState* sampler = b.samplerRegister >= 0 && b.samplerRegister < int32_t(SamplerSlots)
					? stage.samplers[size_t(b.samplerRegister)] : nullptr;
				const GLuint samplerName = sampler != nullptr && RealizeSampler(*sampler) ? sampler->myGL : 0;
				if (myUnitTextures[b.unit] != tex)
				{
					glBindTextureUnit(b.unit, tex);
					myUnitTextures[b.unit] = tex;
				}
				if (myUnitSamplers[b.unit] != samplerName)
				{
					glBindSampler(b.unit, samplerName);
					myUnitSamplers[b.unit] = samplerName;
				}
			}
		}
	}

	// Applies dirty state in a fixed order before a draw. Program failure stops everything else.
	// The framebuffer and vertex array are also applied when their binding was forgotten by
	// Collect or a present.
	bool GLExecutor::PrepareDraw()
	{
		// D3D drops draws with no topology. (GL_POINTS is 0 like GL_NONE, so
		// the topology itself is tested, not its GL mode.)
		if (myState.topology != PrimitiveTopology::PointList && PrimitiveMode(myState.topology) == GL_NONE)
			return false;
		if (myProgramDirty)
			myProgramReady = ApplyProgram();
		if (!myProgramReady)
			return false;
		if (myFramebufferDirty || myBoundFramebuffer == UINT32_MAX)
			ApplyFramebuffer();
		if (myVertexDirty || myBoundVao == UINT32_MAX)
			ApplyVertexInput();
		if (myRasterizerDirty)
			ApplyRasterizer();
		if (myBlendDirty)
			ApplyBlend();
		if (myDepthDirty)
			ApplyDepthStencil();
		if (myViewportDirty)
			ApplyViewport();
		if (myResourcesDirty)
			ApplyResources();
		return true;
	}

	void GLExecutor::Do(const Cmd::Draw& aCmd)
	{
		// Empty draws return before any state is applied.
		if (aCmd.vertexCount == 0 || aCmd.instanceCount == 0 || !PrepareDraw())
			return;
		glDrawArraysInstancedBaseInstance(PrimitiveMode(myState.topology), GLint(aCmd.startVertex),
			GLsizei(aCmd.vertexCount), GLsizei(aCmd.instanceCount), aCmd.startInstance);
	}

	void GLExecutor::Do(const Cmd::DrawIndexed& aCmd)
	{
		// Indexed draws need an index buffer.
		if (aCmd.indexCount == 0 || aCmd.instanceCount == 0 || myState.indexBuffer == nullptr || !PrepareDraw())
			return;
		const bool shortIndices = myState.indexFormat == Format::R16_Uint;
		// The index offset is a byte offset into the bound element buffer. With indexOffset 64,
		// startIndex 10 and 16-bit indices, the offset is 64 + 20 = 84. Every format other than
		// R16_Uint is read as 32-bit.
		const size_t offset = myState.indexOffset + size_t(aCmd.startIndex) * (shortIndices ? 2 : 4);
		glDrawElementsInstancedBaseVertexBaseInstance(PrimitiveMode(myState.topology), GLsizei(aCmd.indexCount),
			shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, reinterpret_cast<const void*>(offset),
			GLsizei(aCmd.instanceCount), aCmd.baseVertex, aCmd.startInstance);
	}

	void GLExecutor::Do(const Cmd::ClearRenderTarget& aCmd)
	{
		View& view = *aCmd.view;
		const GLuint tex = ViewTexture(view);
		if (tex == 0)
			return;
		Texture& texture = *view.GetTexture();
		const bool ownView = view.myGLView != 0;
		const GLint level = ownView ? 0 : GLint(view.myFirstMip);
		const GLsizei w = GLsizei(texture.MipWidth(view.myFirstMip)), h = GLsizei(texture.MipHeight(view.myFirstMip));
		const bool is3D = texture.GetDesc().dimension == TextureDimension::Texture3D;
		const bool layered = IsLayeredTarget(ownView ? view.myGLTarget : texture.myTarget);
		// The first slice is used as z only when the view addresses the texture directly. Its own
		// view object starts at its first slice, and 3D clears start at depth 0.
		const GLint z = layered && !ownView && !is3D ? GLint(view.myFirstSlice) : 0;
		// 3D clears cover the mip's full depth, and layered views cover their slice count.
		const GLsizei depth = is3D ? GLsizei(texture.MipDepth(view.myFirstMip)) : (layered ? GLsizei(view.mySliceCount) : 1);
		const GLFormatInfo info = GetGLFormat(view.myFormat);
		// A single-layer float or normalised target is cleared through a
		// framebuffer: llvmpipe clears that in its rasteriser threads, in
		// order with the draws, where a texture clear first waits for every
		// queued draw and then fills texel by texel on this thread. Like
		// D3D's clear it ignores the write mask and the scissor. Layered,
		// integer, sRGB and swizzled views keep the texture clear (it writes
		// the values as given, to every slice).
		const bool srgb = info.internalFormat == GL_SRGB8_ALPHA8 || info.internalFormat == GL_SRGB8;
		if (!layered && !is3D && !info.integer && !srgb && info.swizzle[0] == 0)
		{
			RenderTargetView* views[1] = {aCmd.view};
			const GLuint fbo = GetFramebuffer(1, views, nullptr);
			// Framebuffer clears obey the colour mask and scissor, so both are reset through the
			// cache first. Blend and rasterizer are marked dirty so the next draw restores them.
			Change(myFixed.colorMask[0], uint8_t(0xF), [] { glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); });
			Change(myFixed.scissorTest, false, [] { glDisable(GL_SCISSOR_TEST); });
			glClearNamedFramebufferfv(fbo, GL_COLOR, 0, aCmd.color);
			myBlendDirty = myRasterizerDirty = true;
			return;
		}
		if (info.integer)
		{
			// Integer targets take the colour truncated to integers: 3.7 clears as 3.
			const GLint values[4] = {GLint(aCmd.color[0]), GLint(aCmd.color[1]), GLint(aCmd.color[2]), GLint(aCmd.color[3])};
			glClearTexSubImage(tex, level, 0, 0, z, w, h, depth, GL_RGBA_INTEGER, GL_INT, values);
		}
		else
			glClearTexSubImage(tex, level, 0, 0, z, w, h, depth, GL_RGBA, GL_FLOAT, aCmd.color);
	}

	// Returns false when the case is not handled here, for example a stencil-only clear or depth
	// alone on a combined format. The caller then clears through a framebuffer.
	bool GLExecutor::ClearDepthStencilTexels(const Cmd::ClearDepthStencil& aCmd)
	{
		// llvmpipe clears a rectangle of a framebuffer by drawing over it, at
		// about four times the cost per texel of clearing the whole target;
		// a texture clear waits for the queued draws and fills just the
		// rectangle. It ignores masks and scissor, as D3D's clear does. A
		// combined format is cleared so only with both of its parts.
		View& view = *aCmd.view;
		const GLuint tex = ViewTexture(view);
		if (tex == 0)
			return false;
		const GLFormatInfo info = GetGLFormat(view.myFormat, true);
		const bool depth = (aCmd.flags & ClearDepth) != 0, stencil = (aCmd.flags & ClearStencil) != 0;
		// The depth value is clamped into [0, 1] before packing.
		const float value = std::clamp(aCmd.depth, 0.0f, 1.0f);
		Texture& texture = *view.GetTexture();
		const bool ownView = view.myGLView != 0;
		const GLint level = ownView ? 0 : GLint(view.myFirstMip);
		const bool layered = IsLayeredTarget(ownView ? view.myGLTarget : texture.myTarget);
		const GLint z = layered && !ownView ? GLint(view.myFirstSlice) : 0;
		const GLsizei slices = layered ? GLsizei(view.mySliceCount) : 1;
		const Rect& r = aCmd.rect;
		auto clear = [&](GLenum aFormat, GLenum aType, const void* aData) {
			glClearTexSubImage(tex, level, r.left, r.top, z, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top), slices, aFormat, aType,
				aData);
			return true;
		};
		if (info.internalFormat == GL_DEPTH24_STENCIL8 && depth && stencil)
		{
			// The 24-bit depth sits above 8 stencil bits. Depth 0.5 with stencil 3 gives
			// lround(8388607.5) = 8388608, shifted to 2147483648, plus 3.
			const GLuint packed = (GLuint(std::lround(double(value) * 16777215.0)) << 8) | aCmd.stencil;
			return clear(GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, &packed);
		}
		if (info.internalFormat == GL_DEPTH32F_STENCIL8 && depth && stencil)
		{
			// Matches the 64-bit FLOAT_32_UNSIGNED_INT_24_8_REV layout: a float depth, then a word
			// whose low 8 bits are the stencil.
			const struct
			{
				float depth;
				GLuint stencil;
			} packed{value, aCmd.stencil};
			return clear(GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, &packed);
		}
		if (!info.stencil && depth)
			return clear(GL_DEPTH_COMPONENT, GL_FLOAT, &value);
		return false;
	}

	void GLExecutor::Do(const Cmd::ClearDepthStencil& aCmd)
	{
		DepthStencilView* view = aCmd.view;
		if (aCmd.hasRect && ClearDepthStencilTexels(aCmd))
			return;
		// A cached framebuffer holding only this depth view.
		const GLuint fbo = GetFramebuffer(0, nullptr, view);
		// Clears obey the write masks and scissor; D3D clears ignore them. A
		// rectangle is cleared through the scissor; the next draw sets its
		// own again.
		Change(myFixed.depthMask, true, [] { glDepthMask(GL_TRUE); });
		Change(myFixed.stencilWriteMask, 0xFFu, [] { glStencilMask(0xFF); });
		if (aCmd.hasRect)
		{
			const Rect& r = aCmd.rect;
			const std::array<int32_t, 4> box{r.left, r.top, r.right - r.left, r.bottom - r.top};
			Change(myFixed.scissor, box, [&] { glScissorIndexed(0, box[0], box[1], box[2], box[3]); });
			Change(myFixed.scissorTest, true, [] { glEnable(GL_SCISSOR_TEST); });
			myViewportDirty = true;
		}
		else
			Change(myFixed.scissorTest, false, [] { glDisable(GL_SCISSOR_TEST); });
		const bool stencilFormat = GetGLFormat(view->myFormat, true).stencil;
		const bool depth = (aCmd.flags & ClearDepth) != 0;
		// A stencil clear is dropped for formats without stencil.
		const bool stencil = stencilFormat && (aCmd.flags & ClearStencil) != 0;
		if (depth && stencil)
			glClearNamedFramebufferfi(fbo, GL_DEPTH_STENCIL, 0, aCmd.depth, aCmd.stencil);
		else if (depth)
			glClearNamedFramebufferfv(fbo, GL_DEPTH, 0, &aCmd.depth);
		else if (stencil)
		{
			const GLint value = aCmd.stencil;
			glClearNamedFramebufferiv(fbo, GL_STENCIL, 0, &value);
		}
		// Depth mask, stencil mask and scissor were changed here, so depth and rasterizer state
		// are re-applied by the next draw.
		myDepthDirty = myRasterizerDirty = true;
	}

	// Buffers are rewritten from offset 0, with the size clamped to the buffer: 300 bytes into a
	// 256-byte buffer writes 256. With size 0, the new storage keeps undefined contents.
	// Non-buffers are uploaded as one texture subresource.
	void GLExecutor::Do(const Cmd::Update& aCmd)
	{
		if (aCmd.resource->GetKind() == ObjectKind::Buffer)
		{
			Buffer& buffer = *As<Buffer>(aCmd.resource);
			if (!RealizeBuffer(buffer) || buffer.myGL == 0)
				return;
			const uint32_t size = buffer.GetDesc().byteWidth;
			// Discard: new storage, so draws still reading the old contents do
			// not wait. Given its data in the same call, Mesa writes the old
			// storage in place, which makes llvmpipe finish every queued draw
			// that reads the buffer first; orphaned without data, the buffer
			// gets new storage and the write that follows waits for nothing.
			glNamedBufferData(buffer.myGL, size, nullptr, GL_DYNAMIC_DRAW);
			if (aCmd.size > 0)
				glNamedBufferSubData(buffer.myGL, 0, std::min(aCmd.size, size), aCmd.data);
			return;
		}
		Texture& texture = *As<Texture>(aCmd.resource);
		if (!RealizeTexture(texture) || texture.myGL == 0)
			return;
		UploadSubresource(texture, aCmd.subresource, aCmd.data, aCmd.rowPitch);
	}

	// Reads one subresource into aBytes at its tight size. It returns false for out-of-range
	// indices, multisampled textures, decoded volumes and textures that could not be realized.
	bool GLExecutor::ReadTexture(Texture& aTexture, uint32_t aSubresource, std::vector<uint8_t>& aBytes)
	{
		if (!RealizeTexture(aTexture) || aTexture.myGL == 0)
			return false;
		const TextureDesc& desc = aTexture.GetDesc();
		if (aSubresource >= aTexture.GetSubresourceCount() || desc.sampleCount > 1)
			return false;
		if (StoredDecoded(desc))
			return false; // its blocks are gone: GL holds the decoded texels
		const uint32_t mip = aSubresource % desc.mipLevels, slice = aSubresource / desc.mipLevels;
		uint32_t pitch = 0, rows = 0;
		const uint64_t bytes = SubresourceBytes(desc, mip, pitch, rows);
		aBytes.resize(bytes);
		const GLFormatInfo info = GetGLFormat(desc.format, (desc.bindFlags & BindDepthStencil) != 0);
		const bool layered = IsLayeredTarget(aTexture.myTarget) && desc.dimension != TextureDimension::Texture3D;
		const GLint z = layered ? GLint(slice) : 0;
		const GLsizei w = GLsizei(aTexture.MipWidth(mip)), h = GLsizei(aTexture.MipHeight(mip)), d = GLsizei(aTexture.MipDepth(mip));
		// The slices of a 1D array are rows, so the slice becomes y rather than z.
		const GLint y = aTexture.myTarget == GL_TEXTURE_1D_ARRAY ? GLint(slice) : 0;
		const GLint zz = aTexture.myTarget == GL_TEXTURE_1D_ARRAY ? 0 : z;
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		if (info.compressed)
			glGetCompressedTextureSubImage(aTexture.myGL, GLint(mip), 0, y, zz, w, h, d, GLsizei(bytes), aBytes.data());
		else
			glGetTextureSubImage(aTexture.myGL, GLint(mip), 0, y, zz, w, h, d, info.format, info.type, GLsizei(bytes), aBytes.data());
		return true;
	}

	void GLExecutor::Do(const Cmd::CopyResource& aCmd)
	{
		if (aCmd.dest->GetKind() == ObjectKind::Buffer && aCmd.source->GetKind() == ObjectKind::Buffer)
		{
			Buffer& dest = *As<Buffer>(aCmd.dest);
			Buffer& source = *As<Buffer>(aCmd.source);
			// Only the smaller of the two sizes is copied. Staging buffers live in myCpuData, so
			// copies to and from them read or write GL directly.
			const uint32_t size = std::min(dest.GetDesc().byteWidth, source.GetDesc().byteWidth);
			RealizeBuffer(dest);
			RealizeBuffer(source);
			if (dest.GetDesc().usage == Usage::Staging && source.myGL != 0)
				glGetNamedBufferSubData(source.myGL, 0, size, dest.myCpuData.data());
			else if (source.GetDesc().usage == Usage::Staging && dest.myGL != 0)
				glNamedBufferSubData(dest.myGL, 0, size, source.myCpuData.data());
			else if (dest.myGL != 0 && source.myGL != 0)
				glCopyNamedBufferSubData(source.myGL, dest.myGL, 0, 0, size);
			return;
		}
		if (aCmd.dest->GetKind() != ObjectKind::Texture || aCmd.source->GetKind() != ObjectKind::Texture)
			return;
		Texture& dest = *As<Texture>(aCmd.dest);
		const Texture& source = *As<Texture>(aCmd.source);
		if (RefuseDecodedReadBack(source, dest))
			return; // one line for the whole resource, not one per mip
		const uint32_t count = std::min(dest.GetSubresourceCount(), source.GetSubresourceCount());
		// Subresources are copied index by index, up to the smaller count. A default Box with
		// hasBox false means the whole source subresource.
		for (uint32_t i = 0; i < count; ++i)
			Do(Cmd::CopyRegion{aCmd.dest, i, 0, 0, 0, aCmd.source, i, Box{}, false});
	}

	// For buffers, box.left and box.right give a byte range of the source, and x gives the
	// destination offset. Copying bytes 16 to 48 to x 8 needs a destination of at least 40 bytes.
	// Out-of-range copies are dropped.
	void GLExecutor::Do(const Cmd::CopyRegion& aCmd)
	{
		if (aCmd.dest->GetKind() == ObjectKind::Buffer && aCmd.source->GetKind() == ObjectKind::Buffer)
		{
			Buffer& dest = *As<Buffer>(aCmd.dest);
			Buffer& source = *As<Buffer>(aCmd.source);
			RealizeBuffer(dest);
			RealizeBuffer(source);
			const uint32_t begin = aCmd.hasBox ? aCmd.box.left : 0;
			const uint32_t end = aCmd.hasBox ? aCmd.box.right : source.GetDesc().byteWidth;
			if (end <= begin || end > source.GetDesc().byteWidth || aCmd.x + (end - begin) > dest.GetDesc().byteWidth)
				return;
			if (dest.myGL != 0 && source.myGL != 0)
				glCopyNamedBufferSubData(source.myGL, dest.myGL, begin, aCmd.x, end - begin);
			else if (dest.GetDesc().usage == Usage::Staging && source.myGL != 0)
				glGetNamedBufferSubData(source.myGL, begin, end - begin, dest.myCpuData.data() + aCmd.x);
			return;
		}
		if (aCmd.dest->GetKind() != ObjectKind::Texture || aCmd.source->GetKind() != ObjectKind::Texture)
			return;
		Texture& dest = *As<Texture>(aCmd.dest);
		Texture& source = *As<Texture>(aCmd.source);
		if (aCmd.destSub >= dest.GetSubresourceCount() || aCmd.sourceSub >= source.GetSubresourceCount())
			return;
		const uint32_t sourceMip = aCmd.sourceSub % source.GetDesc().mipLevels;
		const uint32_t sourceSlice = aCmd.sourceSub / source.GetDesc().mipLevels;
		const uint32_t destMip = aCmd.destSub % dest.GetDesc().mipLevels;
		const uint32_t destSlice = aCmd.destSub / dest.GetDesc().mipLevels;
		// Without a box, the whole source mip is copied.
		Box box{0, 0, 0, source.MipWidth(sourceMip), source.MipHeight(sourceMip), source.MipDepth(sourceMip)};
		if (aCmd.hasBox)
			box = aCmd.box;
		if (box.right <= box.left || box.bottom <= box.top || box.back <= box.front ||
			box.right > source.MipWidth(sourceMip) || box.bottom > source.MipHeight(sourceMip) || box.back > source.MipDepth(sourceMip))
			return;
		const uint32_t w = box.right - box.left, h = box.bottom - box.top, d = box.back - box.front;
		if (aCmd.x + w > dest.MipWidth(destMip) || aCmd.y + h > dest.MipHeight(destMip) || aCmd.z + d > dest.MipDepth(destMip))
			return;
		const bool destStaging = dest.GetDesc().usage == Usage::Staging;
		const bool sourceStaging = source.GetDesc().usage == Usage::Staging;
		if (!destStaging && !RealizeTexture(dest))
			return;
		if (!sourceStaging && !RealizeTexture(source))
			return;
		// GPU to CPU: the staging copy holds subresource destSub in CPU memory.
		if (destStaging && !sourceStaging)
		{
			if (RefuseDecodedReadBack(source, dest))
				return;
			// GPU to CPU: read the rows straight into the staging copy.
			const GLFormatInfo info = GetGLFormat(source.GetDesc().format, (source.GetDesc().bindFlags & BindDepthStencil) != 0);
			std::vector<uint8_t>& target = dest.myCpuData[aCmd.destSub];
			const uint32_t bpp = BitsPerPixel(dest.GetDesc().format) / 8;
			const bool layered = IsLayeredTarget(source.myTarget) && source.GetDesc().dimension != TextureDimension::Texture3D;
			const GLint z = layered ? GLint(sourceSlice + box.front) : GLint(box.front);
			glPixelStorei(GL_PACK_ALIGNMENT, 1);
			if (info.compressed || bpp == 0)
			{
				if (aCmd.hasBox || aCmd.x || aCmd.y || aCmd.z)
					return; // whole compressed surfaces only
				glGetCompressedTextureSubImage(source.myGL, GLint(sourceMip), 0, 0, z, GLsizei(w), GLsizei(h), GLsizei(d),
					GLsizei(target.size()), target.data());
				return;
			}
			// Rows and images are laid out by the destination mip's size. The write starts at the
			// pixel (x, y, z). For a 64×32 mip at 4 bytes per pixel, x 2 and y 3 start at (3·64 +
			// 2)·4 = 776.
			glPixelStorei(GL_PACK_ROW_LENGTH, GLint(dest.MipWidth(destMip)));
			glPixelStorei(GL_PACK_IMAGE_HEIGHT, GLint(dest.MipHeight(destMip)));
			const size_t start = ((size_t(aCmd.z) * dest.MipHeight(destMip) + aCmd.y) * dest.MipWidth(destMip) + aCmd.x) * bpp;
			glGetTextureSubImage(source.myGL, GLint(sourceMip), GLint(box.left), GLint(box.top), z, GLsizei(w), GLsizei(h),
				GLsizei(d), info.format, info.type, GLsizei(target.size() - start), target.data() + start);
			glPixelStorei(GL_PACK_ROW_LENGTH, 0);
			glPixelStorei(GL_PACK_IMAGE_HEIGHT, 0);
			return;
		}
		if (destStaging || sourceStaging)
			return; // CPU to CPU and CPU to GPU copies are not used
		const bool destLayered = IsLayeredTarget(dest.myTarget) && dest.GetDesc().dimension != TextureDimension::Texture3D;
		const bool sourceLayered = IsLayeredTarget(source.myTarget) && source.GetDesc().dimension != TextureDimension::Texture3D;
		// For layered targets, the slice is added to the z coordinate, since GL addresses array
		// layers as depth.
		glCopyImageSubData(source.myGL, source.myTarget, GLint(sourceMip), GLint(box.left), GLint(box.top),
			GLint(box.front + (sourceLayered ? sourceSlice : 0)), dest.myGL, dest.myTarget, GLint(destMip), GLint(aCmd.x),
			GLint(aCmd.y), GLint(aCmd.z + (destLayered ? destSlice : 0)), GLsizei(w), GLsizei(h), GLsizei(d));
	}

	// Each slot's any-samples-passed query is created on first use and reused afterwards.
	void GLExecutor::Do(const Cmd::BeginQuery& aCmd)
	{
		if (aCmd.slot >= QuerySlots)
			return;
		if (myQueries[aCmd.slot] == 0)
			glCreateQueries(GL_ANY_SAMPLES_PASSED, 1, &myQueries[aCmd.slot]);
		glBeginQuery(GL_ANY_SAMPLES_PASSED, myQueries[aCmd.slot]);
	}

	void GLExecutor::Do(const Cmd::EndQuery& aCmd)
	{
		// Ends whichever any-samples-passed query is active; slots that were never created are
		// ignored.
		if (aCmd.slot < QuerySlots && myQueries[aCmd.slot] != 0)
			glEndQuery(GL_ANY_SAMPLES_PASSED);
	}

	// The answer is waited for on the GPU side's terms: the draws are
	// skipped, not read back.
	void GLExecutor::Do(const Cmd::SetPredication& aCmd)
	{
		// Any earlier predication ends first. If it is off, or the slot has no query, drawing
		// stays unconditional.
		EndPredication();
		if (!aCmd.on || aCmd.slot >= QuerySlots || myQueries[aCmd.slot] == 0)
			return;
		// drawWhenPassed draws only if samples passed; otherwise the inverted wait draws only if
		// none did.
		glBeginConditionalRender(myQueries[aCmd.slot], aCmd.drawWhenPassed ? GL_QUERY_WAIT : GL_QUERY_WAIT_INVERTED);
		myPredicating = true;
	}

	void GLExecutor::EndPredication()
	{
		if (!myPredicating)
			return;
		glEndConditionalRender();
		myPredicating = false;
	}

	// Opens a debug group and starts a pass timing under the same text; EndEvent closes both.
	void GLExecutor::Do(const Cmd::BeginEvent& aCmd)
	{
		glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, aCmd.text);
		++myEventDepth;
		myPassTimer.Begin(aCmd.text);
	}

	void GLExecutor::Do(const Cmd::EndEvent&)
	{
		// An end with no matching begin is ignored, so the group stack and timer stay balanced.
		if (myEventDepth == 0)
			return;
		myPassTimer.End();
		glPopDebugGroup();
		--myEventDepth;
	}

	void GLExecutor::Do(const Cmd::Marker& aCmd)
	{
		glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1, aCmd.text);
	}

	// Copies the back buffer into the window's default framebuffer. The copy is scaled linearly
	// when the sizes differ and uses nearest filtering when they match. sRGB conversion is off
	// during the blit so the stored values are copied as they are, then turned back on.
	void GLExecutor::BlitToWindow(RenderTargetView& aBackBuffer, int aWidth, int aHeight)
	{
		Collect();
		EndPredication();
		myPassTimer.Begin("Present");
		RenderTargetView* views[1] = {&aBackBuffer};
		const GLuint fbo = GetFramebuffer(1, views, nullptr);
		const Texture& texture = *aBackBuffer.GetTexture();
		const GLint w = GLint(texture.GetDesc().width), h = GLint(texture.GetDesc().height);
		glNamedFramebufferReadBuffer(fbo, GL_COLOR_ATTACHMENT0);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
		glDisable(GL_SCISSOR_TEST);
		glDisable(GL_FRAMEBUFFER_SRGB);
		// Row 0 is the top of our images and the bottom of the window's.
		glBlitNamedFramebuffer(fbo, 0, 0, 0, w, h, 0, aHeight, aWidth, 0, GL_COLOR_BUFFER_BIT,
			w == aWidth && h == aHeight ? GL_NEAREST : GL_LINEAR);
		glEnable(GL_FRAMEBUFFER_SRGB);
		// The default framebuffer is now bound, so the cached binding is marked unknown for the
		// next draw.
		myBoundFramebuffer = UINT32_MAX;
		myRasterizerDirty = true;
		myPassTimer.End();
		myPassTimer.FramePresented();
	}
}
