/*
 * Holds one process-wide query for the player actor behind a mutex. FindPlayerActor copies the
 * query under the lock and calls it after releasing the lock, so the query itself can call
 * SetPlayerActorQuery without deadlocking.
 */
#include <Korvel/components/PlayerActorQuery.h>

#include <mutex>

namespace Korvel
{
    namespace
    {
        std::mutex theQueryMutex;
        std::function<Actor()> theQuery;
    }

    void SetPlayerActorQuery(std::function<Actor()> aQuery)
    {
        std::lock_guard lock(theQueryMutex);
        theQuery = std::move(aQuery);
    }

    Actor FindPlayerActor()
    {
        std::function<Actor()> query;
        {
            std::lock_guard lock(theQueryMutex);
            query = theQuery;
        }
        return query ? query() : Actor();
    }
}
