/*
 * Ids come from a relaxed atomic fetch_add, which only has to hand each value out once. A move
 * passes the id on and leaves InvalidId behind, so moving does not duplicate an id.
 */
#include <Korvel/scripting/NodeGraphObject.h>

#include <atomic>
#include <utility>

namespace
{
	std::atomic<std::uint32_t> ourNextId{ 0 };
}

NodeGraphObject::NodeGraphObject()
	: myId(ourNextId.fetch_add(1, std::memory_order_relaxed))
{
}

NodeGraphObject::NodeGraphObject(NodeGraphObject&& aOther) noexcept
	: myId(std::exchange(aOther.myId, InvalidId))
{
}

NodeGraphObject& NodeGraphObject::operator=(NodeGraphObject&& aOther) noexcept
{
	if (this != &aOther)
		myId = std::exchange(aOther.myId, InvalidId);
	return *this;
}
