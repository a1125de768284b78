#pragma once
// GPU buffers: vertex, index and constant buffers of the engine.
#include <Platform/Graphics/Objects.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Korvel
{
	enum class BufferKind : uint8_t
	{
		None = 0,
		Vertex = 1,
		Index = 2,
		Constant = 3,
	};

	class Buffer
	{
	public:
		Buffer() = default;
		virtual ~Buffer() = default;

		// Created: holds a GPU buffer and has a kind.
		bool IsCreated() const { return myBuffer != nullptr && myKind != BufferKind::None; }

		BufferKind myKind = BufferKind::None;
		int32_t myStride = 0;
		std::string myName;
		std::shared_ptr<Gfx::Buffer> myBuffer;
		uint64_t mySize = 0;
	};

	// Carried by emitters; nothing creates its resource, so it stays empty.
	class StructuredBuffer : public Buffer
	{
	public:
		std::shared_ptr<Gfx::ShaderResourceView> myShaderResourceView;
	};
}
