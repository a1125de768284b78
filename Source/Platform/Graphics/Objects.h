#pragma once
// The graphics layer's objects. Each is created at once on the CPU side by
// the Device (from any thread, validated there) and gets its GL object from
// the GL thread the first time that thread uses it. Members under "GL side"
// are touched by the GL thread only.
#include "Platform/Graphics/Descs.h"
#include "Platform/Graphics/ShaderCode.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Gfx
{
	class DeviceShared;

	enum class ObjectKind : uint8_t
	{
		Buffer,
		Texture,
		ShaderResourceView,
		RenderTargetView,
		DepthStencilView,
		BlendState,
		DepthStencilState,
		RasterizerState,
		SamplerState,
		Shader,
		InputLayout,
		CommandList,
		Context,
	};

	class Object
	{
	public:
		Object(ObjectKind aKind, std::shared_ptr<DeviceShared> aDevice);
		virtual ~Object();
		Object(const Object&) = delete;
		Object& operator=(const Object&) = delete;

		ObjectKind GetKind() const { return myKind; }
		// Unique for the life of the process, never reused.
		uint64_t GetId() const { return myId; }

		void SetDebugName(std::string_view aName);
		std::string GetDebugName() const;

	protected:
		// Hands GL names to the device for deletion on the GL thread.
		void ReleaseGL(uint32_t aType, uint32_t aName);
		// Applies the debug name as a GL label (GL thread).
		void LabelGL(uint32_t aIdentifier, uint32_t aName);

		std::shared_ptr<DeviceShared> myDevice;

	private:
		ObjectKind myKind;
		uint64_t myId;
		mutable std::mutex myNameMutex;
		std::string myName;
	};

	// Buffers and textures.
	class Resource : public Object
	{
	public:
		using Object::Object;
	};

	class Buffer final : public Resource
	{
	public:
		Buffer(std::shared_ptr<DeviceShared> aDevice, const BufferDesc& aDesc);
		~Buffer() override;
		const BufferDesc& GetDesc() const { return myDesc; }

		// GL side
		uint32_t myGL = 0;
		bool myRealizeFailed = false;
		std::vector<uint8_t> myInitialData; // until the GL buffer exists
		std::vector<uint8_t> myCpuData;     // staging buffers live here

	private:
		BufferDesc myDesc;
	};

	class Texture final : public Resource
	{
	public:
		Texture(std::shared_ptr<DeviceShared> aDevice, const TextureDesc& aDesc);
		~Texture() override;
		const TextureDesc& GetDesc() const { return myDesc; }
		uint32_t GetSubresourceCount() const { return myDesc.mipLevels * myDesc.arraySize; }
		uint32_t MipWidth(uint32_t aMip) const;
		uint32_t MipHeight(uint32_t aMip) const;
		uint32_t MipDepth(uint32_t aMip) const;

		// GL side
		uint32_t myGL = 0;
		uint32_t myTarget = 0;
		bool myRealizeFailed = false;
		// Initial data per subresource, tightly packed, until the GL texture exists.
		std::vector<std::vector<uint8_t>> myInitialData;
		// Staging textures: one tightly packed block per subresource.
		std::vector<std::vector<uint8_t>> myCpuData;

	private:
		TextureDesc myDesc;
	};

	// A view's GL texture is its resource's own texture when it covers it with
	// the same target and format, otherwise a GL texture view made for it.
	class View : public Object
	{
	public:
		View(ObjectKind aKind, std::shared_ptr<DeviceShared> aDevice, std::shared_ptr<Texture> aTexture);
		~View() override;
		const std::shared_ptr<Texture>& GetTexture() const { return myTexture; }

		// Normalised view range.
		ViewDimension myDimension = ViewDimension::Unknown;
		Format myFormat = Format::Unknown;
		uint32_t myFirstMip = 0;
		uint32_t myMipCount = 1;
		uint32_t myFirstSlice = 0;
		uint32_t mySliceCount = 1;

		// GL side
		uint32_t myGLView = 0;  // own texture view, 0 when the resource's texture is used
		uint32_t myGLTarget = 0;

	protected:
		std::shared_ptr<Texture> myTexture;
	};

	class ShaderResourceView final : public View
	{
	public:
		ShaderResourceView(std::shared_ptr<DeviceShared> aDevice, std::shared_ptr<Texture> aTexture);
	};

	class RenderTargetView final : public View
	{
	public:
		RenderTargetView(std::shared_ptr<DeviceShared> aDevice, std::shared_ptr<Texture> aTexture);
	};

	class DepthStencilView final : public View
	{
	public:
		DepthStencilView(std::shared_ptr<DeviceShared> aDevice, std::shared_ptr<Texture> aTexture);
	};

	class BlendState final : public Object
	{
	public:
		BlendState(std::shared_ptr<DeviceShared> aDevice, const BlendDesc& aDesc);
		const BlendDesc& GetDesc() const { return myDesc; }

	private:
		BlendDesc myDesc;
	};

	class DepthStencilState final : public Object
	{
	public:
		DepthStencilState(std::shared_ptr<DeviceShared> aDevice, const DepthStencilDesc& aDesc);
		const DepthStencilDesc& GetDesc() const { return myDesc; }

	private:
		DepthStencilDesc myDesc;
	};

	class RasterizerState final : public Object
	{
	public:
		RasterizerState(std::shared_ptr<DeviceShared> aDevice, const RasterizerDesc& aDesc);
		const RasterizerDesc& GetDesc() const { return myDesc; }

	private:
		RasterizerDesc myDesc;
	};

	class SamplerState final : public Object
	{
	public:
		SamplerState(std::shared_ptr<DeviceShared> aDevice, const SamplerDesc& aDesc);
		~SamplerState() override;
		const SamplerDesc& GetDesc() const { return myDesc; }

		// GL side
		uint32_t myGL = 0;

	private:
		SamplerDesc myDesc;
	};

	class Shader final : public Object
	{
	public:
		Shader(std::shared_ptr<DeviceShared> aDevice, ShaderCode aCode);
		~Shader() override;
		const ShaderCode& GetCode() const { return myCode; }
		ShaderStage GetStage() const { return myCode.stage; }

		// GL side
		uint32_t myProgram = 0;
		bool myRealizeFailed = false;

	private:
		ShaderCode myCode;
	};

	// One attribute of an input layout, resolved against the vertex shader.
	struct LayoutAttribute
	{
		uint32_t location = 0;
		uint32_t slot = 0;
		uint32_t offset = 0;
		Format format = Format::Unknown;
		bool perInstance = false;
		uint32_t stepRate = 0;
		AttributeType shaderType = AttributeType::Float;
	};

	class InputLayout final : public Object
	{
	public:
		InputLayout(std::shared_ptr<DeviceShared> aDevice, std::vector<LayoutAttribute> aAttributes);
		~InputLayout() override;
		const std::vector<LayoutAttribute>& GetAttributes() const { return myAttributes; }
		// Bit i set: slot i feeds at least one attribute.
		uint32_t GetSlotMask() const { return mySlotMask; }

		// GL side: the vertex array object and what is bound to it.
		uint32_t myVao = 0;
		std::array<uint32_t, VertexInputSlots> myBoundBuffer{};
		std::array<uint32_t, VertexInputSlots> myBoundStride{};
		std::array<uint32_t, VertexInputSlots> myBoundOffset{};
		std::array<bool, VertexInputSlots> mySlotEnabled{};
		uint32_t myBoundIndexBuffer = 0;
		uint64_t myCacheGeneration = 0; // the executor's generation the cache is valid for

	private:
		std::vector<LayoutAttribute> myAttributes;
		uint32_t mySlotMask = 0;
	};
}
