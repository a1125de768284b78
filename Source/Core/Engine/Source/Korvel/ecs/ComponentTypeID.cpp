#include <Korvel/ecs/ComponentTypeID.h>

#include <atomic>

namespace Korvel
{
    ComponentTypeID ComponentTypeCounter()
    {
        // Level loader threads may meet new types at the same time as the main thread.
        static std::atomic<ComponentTypeID> counter{ 0 };
        return counter.fetch_add(1, std::memory_order_relaxed);
    }
}
