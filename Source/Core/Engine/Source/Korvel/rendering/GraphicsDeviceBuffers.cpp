/*
 * Creates vertex, index and constant buffers through one shared helper, which fills the Buffer
 * with the device object, kind, name, byte size and stride. Byte sizes are checked against 32 bits
 * before any device call. Immutable buffers receive their contents at creation, while dynamic ones
 * start empty and are written by the CPU later.
 */
#include "Korvel/rendering/GraphicsDevice.h"

#include <limits>

namespace Korvel
{
	namespace
	{
		// Byte widths are 32-bit: a product that does not fit is refused rather
		// than wrapped into a smaller buffer than the caller will fill.
		bool ByteWidth(uint64_t aStride, uint64_t aCount, uint32_t& aBytes)
		{
			// Both factors are widened to 64 bits. For example, stride 48 times 100 000 000
			// vertices gives 4 800 000 000, which is above 4 294 967 295, so it is refused instead
			// of wrapping to 505 032 704.
			const uint64_t bytes = aStride * aCount;
			if (bytes > std::numeric_limits<uint32_t>::max())
				return false;
			aBytes = static_cast<uint32_t>(bytes);
			return true;
		}

		bool Create(Gfx::Device& aDevice, std::string_view aName, const Gfx::BufferDesc& aDesc, const void* aData,
			BufferKind aKind, int32_t aStride, Buffer& aBuffer)
		{
			// Dropping the old buffer first means a failed creation leaves aBuffer without one,
			// while its kind, name, size and stride keep their old values.
			aBuffer.myBuffer.reset();
			// Initial data reaches the device only when aData is not null; the dynamic and
			// constant buffers pass none.
			Gfx::SubresourceData data{aData, 0, 0};
			aBuffer.myBuffer = aDevice.CreateBuffer(aDesc, aData ? &data : nullptr);
			if (!aBuffer.myBuffer)
				return false;
			aBuffer.myBuffer->SetDebugName(aName);
			aBuffer.myKind = aKind;
			aBuffer.myName = aName;
			aBuffer.mySize = aDesc.byteWidth;
			aBuffer.myStride = aStride;
			return true;
		}
	}

	bool GraphicsDevice::CreateDynamicVertexBuffer(std::string_view aName, uint32_t aStride, uint32_t aCount, Buffer& aBuffer)
	{
		uint32_t bytes = 0;
		if (!ByteWidth(aStride, aCount, bytes))
			return false;
		const Gfx::BufferDesc desc{bytes, Gfx::Usage::Dynamic, Gfx::BindVertexBuffer, Gfx::CpuAccessWrite};
		return Create(*myDevice, aName, desc, nullptr, BufferKind::Vertex, int32_t(aStride), aBuffer);
	}

	bool GraphicsDevice::CreateVertexBuffer(std::string_view aName, const std::vector<MeshVertex>& aVertices, Buffer& aBuffer)
	{
		uint32_t bytes = 0;
		// An empty list is refused before the device is asked, since an immutable buffer gets its
		// contents only here.
		if (aVertices.empty() || !ByteWidth(sizeof(MeshVertex), aVertices.size(), bytes))
			return false;
		const Gfx::BufferDesc desc{bytes, Gfx::Usage::Immutable, Gfx::BindVertexBuffer, 0};
		return Create(*myDevice, aName, desc, aVertices.data(), BufferKind::Vertex, int32_t(sizeof(MeshVertex)), aBuffer);
	}

	bool GraphicsDevice::CreateIndexBuffer(std::string_view aName, const std::vector<uint32_t>& aIndices, Buffer& aBuffer)
	{
		uint32_t bytes = 0;
		if (aIndices.empty() || !ByteWidth(sizeof(uint32_t), aIndices.size(), bytes))
			return false;
		const Gfx::BufferDesc desc{bytes, Gfx::Usage::Immutable, Gfx::BindIndexBuffer, 0};
		// Indices are 32-bit, so the recorded stride is 4 bytes.
		return Create(*myDevice, aName, desc, aIndices.data(), BufferKind::Index, 4, aBuffer);
	}

	bool GraphicsDevice::CreateConstantBuffer(std::string_view aName, uint32_t aSize, Buffer& aBuffer)
	{
		const Gfx::BufferDesc desc{aSize, Gfx::Usage::Dynamic, Gfx::BindConstantBuffer, Gfx::CpuAccessWrite};
		// The stride recorded for a constant buffer is its whole size. aSize is passed to the
		// device as given, zero included.
		return Create(*myDevice, aName, desc, nullptr, BufferKind::Constant, int32_t(aSize), aBuffer);
	}
}
