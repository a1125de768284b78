/*
 * Drives a scene owned by the layer through attach, update, late update, render and detach, and
 * gathers its visible components into a render queue. OnRender builds a view-projection matrix
 * from the active camera and derives the six frustum planes into myFrustumPlanes. It then marks
 * the scene view and calls the static submit steps in a fixed order: meshes, animated models,
 * lights, texts, particle systems, multi-sprites, sprites, UI texts. Each step walks one component
 * pool and hands the queue pointers into the components themselves. DestroyScene nulls myScene,
 * after which the null checks turn events, update, late update and render into no-ops.
 */
#include <Korvel/physics/RigidBodyComponent.h>
#include <Korvel/layers/SceneLayer.h>

#include <Korvel/animation/AnimationComponent.h>
#include <Korvel/core/EngineGlobals.h>
#include <Korvel/core/QueryEvents.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/rendering/Camera.h>
#include <Korvel/rendering/Components/LightComponent.h>
#include <Korvel/rendering/Components/MeshComponent.h>
#include <Korvel/particles/ParticleSystemComponent.h>
#include <Korvel/rendering/RenderQueue.h>
#include <Korvel/ui/TextComponent.h>
#include <Korvel/ui/UIMultiSpriteComponent.h>
#include <Korvel/ui/UISpriteComponent.h>
#include <Korvel/ui/UITextComponent.h>

namespace Korvel
{
    SceneLayer::SceneLayer()
        : myScene(std::make_unique<Scene>())
    {
    }

    SceneLayer::~SceneLayer() = default;

    void SceneLayer::OnAttach()
    {
        // This is the same order LevelLayer's loader runs after instantiating the level; here it
        // runs on the attaching thread.
        myScene->SetLayer(this);
        OnPreSceneStart();
        myScene->Start();
        OnPostSceneStart();
    }

    std::string_view SceneLayer::GetName() const
    {
        // Falls back to a fixed name once DestroyScene has nulled the scene, so the name stays
        // valid after detach.
        return myScene ? std::string_view(myScene->GetName()) : std::string_view("Empty Scene Layer");
    }

    void SceneLayer::OnEvent(Event& aEvent)
    {
        AnswerGetActor(aEvent);
    }

    void SceneLayer::AnswerGetActor(Event& aEvent)
    {
        if (!myScene)
        {
            return;
        }
        DispatchEvent<GetActorEvent>(aEvent, [this](GetActorEvent& aQuery)
            {
                aQuery.actor = myScene->FindActor(aQuery.name);
                // The handler's result is whether a valid actor was found; for an unfound name,
                // aQuery.actor holds whatever invalid actor FindActor returned.
                return aQuery.actor.IsValid();
            });
    }

    void SceneLayer::OnUpdate(float aDeltaTime)
    {
        if (myScene)
        {
            myScene->Update(aDeltaTime);
        }
    }

    void SceneLayer::OnLateUpdate(float aDeltaTime)
    {
        // Only level scenes have a physics scene; UI scenes get no late update.
        if (myScene && myScene->GetPhysicsScene() != nullptr)
        {
            myScene->LateUpdate(aDeltaTime);
            // Transforms lead: bodies follow them after the step (also while paused).
            SyncRigidBodies(*myScene);
        }
    }

    CommonUtilities::Matrix4x4<float> SceneLayer::MakeViewMatrix(const CommonUtilities::Matrix4x4<float>& aWorld)
    {
        CommonUtilities::Matrix4x4<float> view;
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                // Transposes the world's 3x3 rotation, which inverts it when it is orthonormal.
                // The upper rows' last column is zeroed because translation sits in row 3.
                view(row, column) = aWorld(column, row);
            }
            view(row, 3) = 0.0f;
        }
        for (int column = 0; column < 3; ++column)
        {
            float dot = 0.0f;
            for (int i = 0; i < 3; ++i)
            {
                // Each translation entry is minus the dot product of one world axis (row column)
                // with the world position (row 3). For example, identity rotation at position (1,
                // 2, 3) gives row 3 = (-1, -2, -3, 1).
                dot += aWorld(column, i) * aWorld(3, i);
            }
            view(3, column) = -dot;
        }
        view(3, 3) = 1.0f;
        return view;
    }

    void SceneLayer::OnRender(RenderQueue& aQueue)
    {
        const Camera* camera = GetActiveCamera();
        // Without a camera, nothing is submitted and the scene view is not marked. myFrustumPlanes
        // also keeps the planes of the last rendered frame.
        if (!myScene || camera == nullptr)
        {
            return;
        }
        // The view is multiplied on the left, matching the row-vector layout that MakeViewMatrix
        // uses, with translation in row 3.
        const CommonUtilities::Matrix4x4<float> viewProjection = MakeViewMatrix(camera->GetTransform()) * camera->GetProjection();
        MakeFrustumPlanes(viewProjection, myFrustumPlanes.data());
        aQueue.MarkSceneView();
        SubmitMeshes(*myScene, aQueue);
        SubmitAnimatedModels(*myScene, aQueue);
        SubmitLights(*myScene, aQueue, myFrustumPlanes.data(), camera->GetPosition());
        SubmitTexts(*myScene, aQueue);
        SubmitParticleSystems(*myScene, aQueue, camera->GetPosition());
        SubmitMultiSprites(*myScene, aQueue);
        SubmitSprites(*myScene, aQueue);
        SubmitUITexts(*myScene, aQueue);
    }

    void SceneLayer::SubmitMeshes(Scene& aScene, RenderQueue& aQueue)
    {
        ComponentPool<MeshComponent>& pool = aScene.GetPool<MeshComponent>();
        const std::vector<ActorID>& owners = pool.GetOwners();
        std::vector<MeshComponent>& components = pool.GetComponents();
        // Owners and components are parallel arrays of the pool: owners[i] is the actor of
        // components[i].
        for (std::size_t i = 0; i < components.size(); ++i)
        {
            if (!aScene.IsActorActive(owners[i]) || !components[i].IsActive())
            {
                continue;
            }
            for (RenderItem& item : components[i].GetWorldItems())
            {
                // The owning actor is written into each item on every submit, before the queue
                // receives its address.
                item.myActor = owners[i];
                aQueue.SubmitModel(&item);
            }
        }
    }

    void SceneLayer::SubmitAnimatedModels(Scene& aScene, RenderQueue& aQueue)
    {
        ComponentPool<AnimationComponent>& pool = aScene.GetPool<AnimationComponent>();
        const std::vector<ActorID>& owners = pool.GetOwners();
        std::vector<AnimationComponent>& components = pool.GetComponents();
        for (std::size_t i = 0; i < components.size(); ++i)
        {
            // Only the component's active flag is checked here; unlike in SubmitMeshes, the owning
            // actor's active state is not.
            if (components[i].IsActive())
            {
                AnimatedRenderItem& item = components[i].GetRenderItem();
                item.actor = owners[i];
                aQueue.SubmitAnimatedModel(&item);
            }
        }
    }

    void SceneLayer::SubmitLights(Scene& aScene, RenderQueue& aQueue, const FrustumPlane aPlanes[6], const CommonUtilities::Vector3<float>& aCameraPosition)
    {
        for (LightComponent& component : aScene.GetPool<LightComponent>().GetComponents())
        {
            LightInstance* light = component.GetLightInstance();
            if (!component.IsActive() || light == nullptr || !light->IsEnabled())
            {
                continue;
            }
            const LightData& data = light->myData;
            const CommonUtilities::Vector3<float> position{ data.myPosition[0], data.myPosition[1], data.myPosition[2] };
            // Squared distances are compared with squared limits, avoiding a square root: 49000000
            // is 7000 squared and 25000000 is 5000 squared, matching the ranges in the header.
            const float distanceSqr = (position - aCameraPosition).LengthSqr();
            // The culling sphere is centred on the light, with the light's radius as its radius.
            const CommonUtilities::Vector4<float> sphere{ position.x, position.y, position.z, data.myRadius };
            switch (light->GetType())
            {
            case LightType::Directional:
                // Directional lights skip both the frustum test and the distance limit.
                aQueue.SubmitLight(light);
                break;
            case LightType::Point:
                if (IsSphereInFrustum(aPlanes, sphere) && distanceSqr < 49000000.0f)
                {
                    aQueue.SubmitLight(light);
                }
                break;
            case LightType::Spot:
                if (IsSphereInFrustum(aPlanes, sphere) && distanceSqr < 25000000.0f)
                {
                    aQueue.SubmitLight(light);
                }
                break;
            default:
                break;
            }
        }
    }

    void SceneLayer::SubmitTexts(Scene& aScene, RenderQueue& aQueue)
    {
        for (TextComponent& component : aScene.GetPool<TextComponent>().GetComponents())
        {
            if (component.IsActive())
            {
                aQueue.SubmitText(&component.GetText());
            }
        }
    }

    void SceneLayer::SubmitParticleSystems(Scene& aScene, RenderQueue& aQueue, const CommonUtilities::Vector3<float>& aCameraPosition)
    {
        ComponentPool<ParticleSystemComponent>& pool = aScene.GetPool<ParticleSystemComponent>();
        const std::vector<ActorID>& owners = pool.GetOwners();
        std::vector<ParticleSystemComponent>& components = pool.GetComponents();
        for (std::size_t i = 0; i < components.size(); ++i)
        {
            if (!components[i].IsActive())
            {
                continue;
            }
            const Actor owner = aScene.GetActor(owners[i]);
            // Actors without a transform are skipped before GetWorldPosition is read. The negated
            // < form also skips a NaN distance, since NaN compares false; 64000000 is 8000
            // squared.
            if (!owner.HasComponent<TransformComponent>() || !((owner.GetWorldPosition() - aCameraPosition).LengthSqr() < 64000000.0f))
            {
                continue;
            }
            // A stopped system is submitted too: stopping rewound it, so it shows nothing.
            for (auto& [name, entry] : components[i].GetEntries())
            {
                aQueue.SubmitParticleSystem(&entry.system);
            }
        }
    }

    void SceneLayer::SubmitMultiSprites(Scene& aScene, RenderQueue& aQueue)
    {
        for (UIMultiSpriteComponent& component : aScene.GetPool<UIMultiSpriteComponent>().GetComponents())
        {
            if (!component.IsActive())
            {
                continue;
            }
            for (std::size_t i = 0; i < component.GetSpriteCount(); ++i)
            {
                // Sprite slots that come back null are skipped.
                if (UISpriteComponent* sprite = component.GetSprite(i))
                {
                    aQueue.SubmitSprite(&sprite->GetSprite());
                }
            }
        }
    }

    void SceneLayer::SubmitSprites(Scene& aScene, RenderQueue& aQueue)
    {
        for (UISpriteComponent& component : aScene.GetPool<UISpriteComponent>().GetComponents())
        {
            if (component.IsActive())
            {
                aQueue.SubmitSprite(&component.GetSprite());
            }
        }
    }

    void SceneLayer::SubmitUITexts(Scene& aScene, RenderQueue& aQueue)
    {
        for (UITextComponent& component : aScene.GetPool<UITextComponent>().GetComponents())
        {
            if (component.IsActive())
            {
                aQueue.SubmitText(&component.GetText());
            }
        }
    }

    void SceneLayer::DestroyScene()
    {
        if (myScene)
        {
            // The scene is cleared before it is deleted. Once it is reset, myScene is null, so a
            // second call does nothing and the other methods' null checks skip the scene.
            myScene->Clear();
            myScene.reset();
        }
    }

    void SceneLayer::OnDetach()
    {
        // The scene is not recreated, so after detach the layer has no scene.
        DestroyScene();
    }
}
