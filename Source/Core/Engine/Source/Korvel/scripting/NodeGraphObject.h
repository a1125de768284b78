#pragma once
// Root of graphs, nodes, pins and edges: each construction draws a new id
// from one process-wide counter, shared by every thread that builds graphs.
#include <cstdint>

class NodeGraphObject
{
public:
	static constexpr std::uint32_t InvalidId = 0xFFFFFFFFu;

	NodeGraphObject();
	NodeGraphObject(NodeGraphObject&& aOther) noexcept;
	NodeGraphObject& operator=(NodeGraphObject&& aOther) noexcept;
	NodeGraphObject(const NodeGraphObject&) = delete;
	NodeGraphObject& operator=(const NodeGraphObject&) = delete;
	virtual ~NodeGraphObject() = default;

	std::uint32_t GetId() const { return myId; }

private:
	std::uint32_t myId;
};
