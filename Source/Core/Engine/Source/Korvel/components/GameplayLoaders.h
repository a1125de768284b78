#pragma once

namespace Korvel
{
    class AssetManager;

    // The level loaders of the gameplay components, by editor class name:
    // the camera track (a camera with its rail), barriers, sounds, moving
    // platforms, animation gyms, actor settings, hurt boxes, debug
    // checkpoints, springs, health pickups, restart boxes, interaction
    // sources and targets, and VFX gyms.
    void RegisterGameplayComponentLoaders(AssetManager& aManager);
}
