/*
 * Implements the CPU-side graphics objects and a small bump allocator. Each constructor stores its
 * descriptor and takes a process-wide id from the device, or 0 when there is no device.
 * Destructors pass any GL name the GL thread created to the device's deletion queue through
 * ReleaseGL, so no GL call runs here. The debug name sits behind a mutex because SetDebugName and
 * LabelGL may run on different threads. Arena hands out 16-byte-rounded chunks from 64 KiB blocks,
 * gives large requests a block of their own, and frees memory only in Clear.
 */
#include "Platform/Graphics/Objects.h"

#include "Platform/Graphics/Commands.h"
#include "Platform/Graphics/Device.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace Gfx
{
	// Reading myDevice for the id works because myDevice is declared before myId, so it has
	// already been moved in. A null device gives id 0.
	Object::Object(ObjectKind aKind, std::shared_ptr<DeviceShared> aDevice)
		: myDevice(std::move(aDevice)), myKind(aKind), myId(myDevice ? myDevice->NextId() : 0)
	{
	}

	Object::~Object() = default;

	void Object::SetDebugName(std::string_view aName)
	{
		// The lock is needed because another thread may read the name through GetDebugName or
		// LabelGL while it is being set.
		std::lock_guard lock(myNameMutex);
		myName.assign(aName);
	}

	std::string Object::GetDebugName() const
	{
		std::lock_guard lock(myNameMutex);
		return myName;
	}

	void Object::ReleaseGL(uint32_t aType, uint32_t aName)
	{
		// A name of 0 means no GL object was ever created, so nothing is queued. Without a device
		// there is no queue to send it to.
		if (aName != 0 && myDevice)
			myDevice->QueueDelete(aType, aName);
	}

	void Object::LabelGL(uint32_t aIdentifier, uint32_t aName)
	{
		// Taking a copy through GetDebugName means the mutex is already released when the GL call
		// runs.
		const std::string name = GetDebugName();
		if (!name.empty() && aName != 0)
			glObjectLabel(aIdentifier, aName, static_cast<GLsizei>(name.size()), name.data());
	}

	Buffer::Buffer(std::shared_ptr<DeviceShared> aDevice, const BufferDesc& aDesc)
		: Resource(ObjectKind::Buffer, std::move(aDevice)), myDesc(aDesc)
	{
	}

	// myGL is still 0 if the GL thread never realised the buffer, and ReleaseGL skips it in that
	// case.
	Buffer::~Buffer() { ReleaseGL(GL_BUFFER, myGL); }

	Texture::Texture(std::shared_ptr<DeviceShared> aDevice, const TextureDesc& aDesc)
		: Resource(ObjectKind::Texture, std::move(aDevice)), myDesc(aDesc)
	{
	}

	Texture::~Texture() { ReleaseGL(GL_TEXTURE, myGL); }

	// Each level halves the size, with a floor of 1. For example, width 100 gives 12 at mip 3 (100
	// >> 3), and at mip 7 the shift gives 0, which becomes 1.
	uint32_t Texture::MipWidth(uint32_t aMip) const { return std::max(1u, myDesc.width >> aMip); }
	uint32_t Texture::MipHeight(uint32_t aMip) const { return std::max(1u, myDesc.height >> aMip); }
	uint32_t Texture::MipDepth(uint32_t aMip) const
	{
		// Textures that are not 3D have depth 1 at every mip, whatever myDesc.depth holds.
		return myDesc.dimension == TextureDimension::Texture3D ? std::max(1u, myDesc.depth >> aMip) : 1u;
	}

	View::View(ObjectKind aKind, std::shared_ptr<DeviceShared> aDevice, std::shared_ptr<Texture> aTexture)
		: Object(aKind, std::move(aDevice)), myTexture(std::move(aTexture))
	{
	}

	View::~View()
	{
		// myGLView is 0 when the view reuses its texture's own GL texture, so only a separate
		// texture view is queued for deletion.
		ReleaseGL(GL_TEXTURE, myGLView);
		// A second entry is queued with no GL type or name, carrying only this view's id.
		if (myDevice)
			myDevice->QueueDelete(0, 0, GetId());
	}

	ShaderResourceView::ShaderResourceView(std::shared_ptr<DeviceShared> aDevice, std::shared_ptr<Texture> aTexture)
		: View(ObjectKind::ShaderResourceView, std::move(aDevice), std::move(aTexture))
	{
	}

	RenderTargetView::RenderTargetView(std::shared_ptr<DeviceShared> aDevice, std::shared_ptr<Texture> aTexture)
		: View(ObjectKind::RenderTargetView, std::move(aDevice), std::move(aTexture))
	{
	}

	DepthStencilView::DepthStencilView(std::shared_ptr<DeviceShared> aDevice, std::shared_ptr<Texture> aTexture)
		: View(ObjectKind::DepthStencilView, std::move(aDevice), std::move(aTexture))
	{
	}

	BlendState::BlendState(std::shared_ptr<DeviceShared> aDevice, const BlendDesc& aDesc)
		: Object(ObjectKind::BlendState, std::move(aDevice)), myDesc(aDesc)
	{
	}

	DepthStencilState::DepthStencilState(std::shared_ptr<DeviceShared> aDevice, const DepthStencilDesc& aDesc)
		: Object(ObjectKind::DepthStencilState, std::move(aDevice)), myDesc(aDesc)
	{
	}

	RasterizerState::RasterizerState(std::shared_ptr<DeviceShared> aDevice, const RasterizerDesc& aDesc)
		: Object(ObjectKind::RasterizerState, std::move(aDevice)), myDesc(aDesc)
	{
	}

	SamplerState::SamplerState(std::shared_ptr<DeviceShared> aDevice, const SamplerDesc& aDesc)
		: Object(ObjectKind::SamplerState, std::move(aDevice)), myDesc(aDesc)
	{
	}

	SamplerState::~SamplerState() { ReleaseGL(GL_SAMPLER, myGL); }

	Shader::Shader(std::shared_ptr<DeviceShared> aDevice, ShaderCode aCode)
		: Object(ObjectKind::Shader, std::move(aDevice)), myCode(std::move(aCode))
	{
	}

	Shader::~Shader() { ReleaseGL(GL_PROGRAM, myProgram); }

	InputLayout::InputLayout(std::shared_ptr<DeviceShared> aDevice, std::vector<LayoutAttribute> aAttributes)
		: Object(ObjectKind::InputLayout, std::move(aDevice)), myAttributes(std::move(aAttributes))
	{
		// Each attribute sets the bit of its input slot. For example, attributes on slots 0, 2 and
		// 0 give a mask of 0b101.
		for (const LayoutAttribute& a : myAttributes)
			mySlotMask |= 1u << a.slot;
	}

	InputLayout::~InputLayout() { ReleaseGL(GL_VERTEX_ARRAY, myVao); }

	CommandList::CommandList(std::shared_ptr<DeviceShared> aDevice)
		: Object(ObjectKind::CommandList, std::move(aDevice))
	{
	}

	uint8_t* Arena::Allocate(size_t aBytes)
	{
		// The size is rounded up to a multiple of 16, so 1 becomes 16 and 17 becomes 32.
		// Consecutive chunks in a block therefore stay 16-byte aligned.
		aBytes = (aBytes + 15) & ~size_t(15);
		// myUsed counts the rounded bytes of every request, including those served by a dedicated
		// block.
		myUsed += aBytes;
		// A new block is needed on the first call, or when the rest of the current block cannot
		// hold the rounded size.
		if (myBlocks.empty() || myOffset + aBytes > myBlockSize)
		{
			constexpr size_t BlockSize = 64 * 1024;
			// Requests over 16 KiB get a dedicated block, so a 64 KiB block is not spent on a
			// single copy.
			if (aBytes > BlockSize / 4)
			{
				// Large copies get a block of their own, inserted before the current one.
				auto block = std::make_unique<uint8_t[]>(aBytes);
				uint8_t* data = block.get();
				// The block goes before the last entry, so myBlocks.back() remains the block that
				// small requests are carved from.
				myBlocks.insert(myBlocks.empty() ? myBlocks.end() : myBlocks.end() - 1, std::move(block));
				// When the large block is the only block, its size and offset are reset to 0. The
				// next small request then sees 0 + size > 0 and pushes a fresh block instead of
				// carving into this one.
				if (myBlocks.size() == 1)
					myBlockSize = myOffset = 0;
				return data;
			}
			myBlocks.push_back(std::make_unique<uint8_t[]>(BlockSize));
			myBlockSize = BlockSize;
			myOffset = 0;
		}
		// Returned pointers stay valid when myBlocks grows, because the vector moves only the
		// unique_ptr and not the arrays it owns.
		uint8_t* data = myBlocks.back().get() + myOffset;
		myOffset += aBytes;
		return data;
	}

	void Arena::Clear()
	{
		// Every pointer handed out since the last Clear is freed here and must no longer be used.
		myBlocks.clear();
		myBlockSize = myOffset = myUsed = 0;
	}
}
