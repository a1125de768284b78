/*
 * Holds the two callbacks the game installs. They live in atomics so a store on one thread and a
 * load on another never see a half-written pointer. Both start null, which callers must treat as
 * not installed.
 */
#include <Korvel/ai/AIGameHooks.h>

#include <atomic>

namespace Korvel
{
    namespace
    {
        // Installed on the main thread at start-up, read by level loader threads.
        std::atomic<PlayerDamageHandler> sPlayerDamageHandler{ nullptr };
        std::atomic<EnemyComponentAdder> sEnemyComponentAdder{ nullptr };
    }

    void SetPlayerDamageHandler(PlayerDamageHandler aHandler)
    {
        sPlayerDamageHandler.store(aHandler);
    }

    PlayerDamageHandler GetPlayerDamageHandler()
    {
        return sPlayerDamageHandler.load();
    }

    void SetEnemyComponentAdder(EnemyComponentAdder aAdder)
    {
        sEnemyComponentAdder.store(aAdder);
    }

    EnemyComponentAdder GetEnemyComponentAdder()
    {
        return sEnemyComponentAdder.load();
    }
}
