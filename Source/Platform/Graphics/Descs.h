/*
 * Plain descriptions of buffers, textures, views, pipeline states, samplers and input elements,
 * plus the rectangles, boxes and map types that context calls take. Device's create functions take
 * these descriptions and validate them before building any object. Bind, CPU-access and clear
 * flags are unscoped 32-bit enumerations so that they combine with |, while the other enumerations
 * are scoped and one byte wide. The slot counts at the end size the per-slot arrays that Context
 * keeps of recorded state.
 */
#pragma once
// Descriptions of the graphics layer's objects. Enumerations carry the D3D11
// numeric values so that data files and engine tables translate one to one.
#include "Platform/Graphics/Format.h"

#include <cfloat>
#include <cstdint>
#include <string>

namespace Gfx
{
	// Device::CreateBuffer and CreateTexture give a Staging resource a zero-filled CPU copy of
	// every byte, which any initial data then overwrites; other usages keep initial data only as a
	// copy awaiting upload.
	enum class Usage : uint8_t
	{
		Default = 0,
		Immutable = 1,
		Dynamic = 2,
		Staging = 3,
	};

	// Unscoped so that values OR together into bindFlags; for example, BindVertexBuffer |
	// BindShaderResource is 0x9.
	enum BindFlag : uint32_t
	{
		BindVertexBuffer = 0x1,
		BindIndexBuffer = 0x2,
		BindConstantBuffer = 0x4,
		BindShaderResource = 0x8,
		BindRenderTarget = 0x20,
		BindDepthStencil = 0x40,
	};

	// Combined with | into the cpuAccessFlags of a buffer or texture description.
	enum CpuAccessFlag : uint32_t
	{
		CpuAccessWrite = 0x10000,
		CpuAccessRead = 0x20000,
	};

	struct BufferDesc
	{
		// Exactly this many bytes are copied from initial data in Device::CreateBuffer, so initial
		// data must hold at least byteWidth bytes.
		uint32_t byteWidth = 0;
		Usage usage = Usage::Default;
		uint32_t bindFlags = 0;
		uint32_t cpuAccessFlags = 0;
	};

	enum class TextureDimension : uint8_t
	{
		Texture1D = 2,
		Texture2D = 3,
		Texture3D = 4,
	};

	// Device::CreateTexture validates a copy of this description and then uses its mipLevels to
	// split subresources into mips and slices. Height and depth default to 1, so a 1D description
	// needs only its width and format.
	struct TextureDesc
	{
		TextureDimension dimension = TextureDimension::Texture2D;
		uint32_t width = 0;
		uint32_t height = 1;
		uint32_t depth = 1;
		uint32_t mipLevels = 1;  // 0: the full chain
		uint32_t arraySize = 1;
		Format format = Format::Unknown;
		uint32_t sampleCount = 1;
		Usage usage = Usage::Default;
		uint32_t bindFlags = 0;
		uint32_t cpuAccessFlags = 0;
		bool cube = false; // array slices are cube faces, six per cube
	};

	// Initial data of one subresource (mip of one array slice). Subresource i
	// is mip (i % mipLevels) of slice (i / mipLevels).
	struct SubresourceData
	{
		const void* data = nullptr;
		// Zero means tightly packed rows. A nonzero pitch below the tight one is refused. With
		// slicePitch 0, the slice pitch becomes rowPitch times rows; for example, pitch 256 over
		// 64 rows gives 16384.
		uint32_t rowPitch = 0;
		uint32_t slicePitch = 0;
	};

	enum class ViewDimension : uint8_t
	{
		Unknown = 0,
		Buffer = 1,
		Texture1D = 2,
		Texture1DArray = 3,
		Texture2D = 4,
		Texture2DArray = 5,
		Texture2DMS = 6,
		Texture2DMSArray = 7,
		Texture3D = 8,
		TextureCube = 9,
		TextureCubeArray = 10,
	};

	// Unknown dimension / format pick the texture's own. arraySize counts
	// slices for arrays and cubes for cube arrays.
	struct ShaderResourceViewDesc
	{
		Format format = Format::Unknown;
		ViewDimension dimension = ViewDimension::Unknown;
		uint32_t mostDetailedMip = 0;
		uint32_t mipLevels = UINT32_MAX; // all remaining
		uint32_t firstArraySlice = 0;
		uint32_t arraySize = UINT32_MAX;
	};

	// Render-target and depth-stencil views choose the same things: one mip
	// of a range of slices.
	struct TargetViewDesc
	{
		Format format = Format::Unknown;
		ViewDimension dimension = ViewDimension::Unknown;
		uint32_t mipSlice = 0;
		uint32_t firstArraySlice = 0;
		uint32_t arraySize = UINT32_MAX;
	};
	using RenderTargetViewDesc = TargetViewDesc;
	using DepthStencilViewDesc = TargetViewDesc;

	enum class Blend : uint8_t
	{
		Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6,
		DestAlpha = 7, InvDestAlpha = 8, DestColor = 9, InvDestColor = 10, SrcAlphaSat = 11,
		BlendFactor = 14, InvBlendFactor = 15,
	};

	enum class BlendOp : uint8_t
	{
		Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5,
	};

	// The defaults have blending off: One and Zero make the source replace the destination, and
	// writeMask 0xF keeps all four channel bits.
	struct RenderTargetBlendDesc
	{
		bool blendEnable = false;
		Blend srcBlend = Blend::One;
		Blend destBlend = Blend::Zero;
		BlendOp blendOp = BlendOp::Add;
		Blend srcBlendAlpha = Blend::One;
		Blend destBlendAlpha = Blend::Zero;
		BlendOp blendOpAlpha = BlendOp::Add;
		uint8_t writeMask = 0xF;
	};

	struct BlendDesc
	{
		bool alphaToCoverage = false;
		bool independentBlend = false;
		// One entry per target, matching RenderTargetSlots.
		RenderTargetBlendDesc renderTarget[8];
	};

	enum class ComparisonFunc : uint8_t
	{
		Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6, GreaterEqual = 7, Always = 8,
	};

	enum class StencilOp : uint8_t
	{
		Keep = 1, Zero = 2, Replace = 3, IncrSat = 4, DecrSat = 5, Invert = 6, Incr = 7, Decr = 8,
	};

	struct DepthStencilOpDesc
	{
		StencilOp failOp = StencilOp::Keep;
		StencilOp depthFailOp = StencilOp::Keep;
		StencilOp passOp = StencilOp::Keep;
		ComparisonFunc func = ComparisonFunc::Always;
	};

	// The defaults test depth with Less and write it, with stencil off.
	struct DepthStencilDesc
	{
		bool depthEnable = true;
		bool depthWriteAll = true; // D3D11_DEPTH_WRITE_MASK_ALL; false: ZERO
		ComparisonFunc depthFunc = ComparisonFunc::Less;
		bool stencilEnable = false;
		uint8_t stencilReadMask = 0xFF;
		uint8_t stencilWriteMask = 0xFF;
		DepthStencilOpDesc frontFace;
		DepthStencilOpDesc backFace;
	};

	enum class FillMode : uint8_t
	{
		Wireframe = 2,
		Solid = 3,
	};

	enum class CullMode : uint8_t
	{
		None = 1,
		Front = 2,
		Back = 3,
	};

	// The defaults are solid fill, back faces culled, clockwise front faces and depth clipping on.
	struct RasterizerDesc
	{
		FillMode fillMode = FillMode::Solid;
		CullMode cullMode = CullMode::Back;
		bool frontCounterClockwise = false;
		int32_t depthBias = 0;
		float depthBiasClamp = 0.0f;
		float slopeScaledDepthBias = 0.0f;
		bool depthClipEnable = true;
		bool scissorEnable = false;
		bool multisampleEnable = false;
		bool antialiasedLineEnable = false;
	};

	// Filter values as D3D11_FILTER: bit 0 mip linear, bit 2 mag linear,
	// bit 4 min linear, 0x55 anisotropic, +0x80 comparison.
	namespace Filter
	{
		constexpr uint8_t MinMagMipPoint = 0x00;
		constexpr uint8_t MinMagPointMipLinear = 0x01;
		// 0x14 has bits 2 and 4 set and bit 0 clear: linear mag and min, point mip.
		constexpr uint8_t MinMagLinearMipPoint = 0x14;
		constexpr uint8_t MinMagMipLinear = 0x15;
		constexpr uint8_t Anisotropic = 0x55;
		constexpr uint8_t ComparisonMinMagLinearMipPoint = 0x94;
		// 0x95 is 0x80 added to MinMagMipLinear's 0x15.
		constexpr uint8_t ComparisonMinMagMipLinear = 0x95;
	}

	enum class AddressMode : uint8_t
	{
		Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5,
	};

	// The defaults are trilinear filtering, clamped addressing and an LOD range of -FLT_MAX to
	// FLT_MAX, which leaves LOD unclamped.
	struct SamplerDesc
	{
		uint8_t filter = Filter::MinMagMipLinear;
		AddressMode addressU = AddressMode::Clamp;
		AddressMode addressV = AddressMode::Clamp;
		AddressMode addressW = AddressMode::Clamp;
		float mipLodBias = 0.0f;
		uint32_t maxAnisotropy = 1;
		ComparisonFunc comparisonFunc = ComparisonFunc::Never;
		float borderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
		float minLod = -FLT_MAX;
		float maxLod = FLT_MAX;
	};

	// Placed in alignedByteOffset as D3D11's append-aligned value.
	constexpr uint32_t AppendAlignedElement = 0xFFFFFFFFu;

	struct InputElement
	{
		std::string semanticName;
		uint32_t semanticIndex = 0;
		Format format = Format::Unknown;
		uint32_t inputSlot = 0;
		uint32_t alignedByteOffset = AppendAlignedElement;
		// False means per-vertex data, in which case instanceStepRate does not apply.
		bool perInstance = false;
		uint32_t instanceStepRate = 0;
	};

	enum class PrimitiveTopology : uint8_t
	{
		Undefined = 0, PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5,
		LineListAdj = 10, LineStripAdj = 11, TriangleListAdj = 12, TriangleStripAdj = 13,
	};

	struct Viewport
	{
		float topLeftX = 0.0f;
		float topLeftY = 0.0f;
		float width = 0.0f;
		float height = 0.0f;
		// Depth runs from 0 to 1, matching the GL_ZERO_TO_ONE clip control that Device::Create
		// sets.
		float minDepth = 0.0f;
		float maxDepth = 1.0f;
	};

	struct Rect
	{
		// Signed, so a rectangle may start left of or above the origin.
		int32_t left = 0, top = 0, right = 0, bottom = 0;
	};

	struct Box
	{
		// back defaults to 1, so a box on a 2D resource covers its single depth slice without
		// further setup.
		uint32_t left = 0, top = 0, front = 0, right = 0, bottom = 0, back = 1;
	};

	enum class MapType : uint8_t
	{
		Read = 1,
		Write = 2,
		ReadWrite = 3,
		WriteDiscard = 4,
		WriteNoOverwrite = 5,
	};

	struct MappedSubresource
	{
		// data points at the mapped bytes; rowPitch and depthPitch give the step between rows and
		// between slices.
		void* data = nullptr;
		uint32_t rowPitch = 0;
		uint32_t depthPitch = 0;
	};

	enum ClearFlag : uint32_t
	{
		// Flags OR together; ClearDepth | ClearStencil (0x3) clears both.
		ClearDepth = 0x1,
		ClearStencil = 0x2,
	};

	// Context's recorded state holds VertexInputSlots vertex inputs, and per stage
	// ConstantBufferSlots constant buffers and SamplerSlots samplers.
	constexpr uint32_t VertexInputSlots = 16;
	constexpr uint32_t ConstantBufferSlots = 14;
	constexpr uint32_t ShaderResourceSlots = 128;
	constexpr uint32_t SamplerSlots = 16;
	// Equal to the eight per-target entries of BlendDesc.
	constexpr uint32_t RenderTargetSlots = 8;
	// Bounds the occlusion-query slots that BeginQuery, EndQuery and SetPredication take.
	constexpr uint32_t QuerySlots = 4;
}
