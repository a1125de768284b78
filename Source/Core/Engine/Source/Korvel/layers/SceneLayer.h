#pragma once
#include <Korvel/layers/Layer.h>

#include <CommonUtilities/FrustumPlane.h>
#include <CommonUtilities/Matrix4x4.h>

#include <array>
#include <memory>
#include <string_view>

namespace Korvel
{
    class Scene;

    // A layer that owns a scene: it starts, updates, late-updates and renders
    // it and answers actor look-ups by name. The scene lives from
    // construction to OnDetach.
    class SceneLayer : public Layer
    {
    public:
        // Needs an installed actor registry.
        SceneLayer();
        ~SceneLayer() override;

        // The scene start sequence: set the layer, pre-start hook, start, post-start hook.
        void OnAttach() override;
        std::string_view GetName() const override;
        void OnEvent(Event& aEvent) override;
        void OnUpdate(float aDeltaTime) override;
        // Only scenes with a physics scene (levels) get a late update.
        void OnLateUpdate(float aDeltaTime) override;
        void OnRender(RenderQueue& aQueue) override;
        void OnDetach() override;

        // Hooks for derived layers around the scene's start.
        virtual void OnPreSceneStart() {}
        virtual void OnPostSceneStart() {}

        Scene* GetScene() const { return myScene.get(); }
        // The planes (left, right, bottom, top, near, far) of the last render,
        // used to cull lights, the only culled components.
        const std::array<FrustumPlane, 6>& GetFrustumPlanes() const { return myFrustumPlanes; }

        // The view matrix of a camera world transform taken as rotation plus
        // translation (scale is not handled).
        static CommonUtilities::Matrix4x4<float> MakeViewMatrix(const CommonUtilities::Matrix4x4<float>& aWorld);

        // The gathering steps, each over one component pool of the scene in
        // pool order; only lights are culled by the view. Meshes of active components on active actors; enabled
        // lights of active components, point and spot lights only when their
        // range sphere touches the view and they lie within 7000 (point) or
        // 5000 (spot) units of the camera; texts of active text components.
        static void SubmitMeshes(Scene& aScene, RenderQueue& aQueue);
        // The render item of every active animation component.
        static void SubmitAnimatedModels(Scene& aScene, RenderQueue& aQueue);
        static void SubmitLights(Scene& aScene, RenderQueue& aQueue, const FrustumPlane aPlanes[6], const CommonUtilities::Vector3<float>& aCameraPosition);
        static void SubmitTexts(Scene& aScene, RenderQueue& aQueue);
        // Every system, playing or not, of each active particle-system
        // component whose actor lies within 8000 units of the camera.
        static void SubmitParticleSystems(Scene& aScene, RenderQueue& aQueue, const CommonUtilities::Vector3<float>& aCameraPosition);
        // Active UI components of the scene: every sprite of a multi-sprite
        // (not only the shown one), sprites and UI texts.
        static void SubmitMultiSprites(Scene& aScene, RenderQueue& aQueue);
        static void SubmitSprites(Scene& aScene, RenderQueue& aQueue);
        static void SubmitUITexts(Scene& aScene, RenderQueue& aQueue);

    protected:
        // Looks a GetActorEvent's name up in the scene; true when found.
        void AnswerGetActor(Event& aEvent);
        // Clears and deletes the scene.
        void DestroyScene();

        std::unique_ptr<Scene> myScene;
        std::array<FrustumPlane, 6> myFrustumPlanes{};
    };
}
