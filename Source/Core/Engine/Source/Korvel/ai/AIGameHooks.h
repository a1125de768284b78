#pragma once

#include <Korvel/ecs/Actor.h>

#include <CommonUtilities/Vector3.h>

namespace Korvel
{
    // What the AI needs of the game, which the engine may not include: the
    // game installs these at start-up. Until it does, enemies get no enemy
    // component and the attack's damage node fails.

    // Deals damage to the player actor aTarget from aDirection (unit or
    // zero); false when aTarget is not the player (it has no player controller).
    using PlayerDamageHandler = bool (*)(const Actor& aTarget, int aDamage, const CommonUtilities::Vector3<float>& aDirection);
    void SetPlayerDamageHandler(PlayerDamageHandler aHandler);
    PlayerDamageHandler GetPlayerDamageHandler();

    // Gives a new enemy actor the game's enemy component (a component it
    // already has stays).
    using EnemyComponentAdder = void (*)(const Actor& aEnemy);
    void SetEnemyComponentAdder(EnemyComponentAdder aAdder);
    EnemyComponentAdder GetEnemyComponentAdder();
}
