#include "Korvel/rendering/Components/MeshComponent.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/physics/RigidBodyComponent.h>
#include <Korvel/rendering/Model.h>

#include <fmt/format.h>

namespace Korvel
{
	namespace
	{
		std::string_view StringMember(const JsonValue& aEntry, const char* aKey)
		{
			if (!aEntry.IsObject())
				return {};
			const auto member = aEntry.FindMember(aKey);
			if (member == aEntry.MemberEnd() || !member->value.IsString())
				return {};
			return {member->value.GetString(), member->value.GetStringLength()};
		}

		std::string ActorLabel(const Actor& aActor)
		{
			if (aActor.GetScene() == nullptr)
				return "an actor without a scene";
			return fmt::format("actor \"{}\"", aActor.GetScene()->GetActorName(aActor.GetID()));
		}
	}

	void MeshComponent::OnCreate()
	{
		const Actor& owner = GetActor();
		if (!owner.HasComponent<TransformComponent>())
			return;
		// The pool moves components, so the callback finds this one again by
		// the owner's id instead of holding its address.
		Scene* scene = owner.GetScene();
		const ActorID id = owner.GetID();
		owner.GetTransform()->GetCallbacks().Add([scene, id](const CommonUtilities::Matrix4x4<float>& aWorld) {
			if (MeshComponent* component = scene->GetPool<MeshComponent>().Find(id))
				component->OnTransformChanged(aWorld);
		});
	}

	void MeshComponent::Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform)
	{
		const std::string_view meshName = StringMember(aEntry, "Mesh");
		std::shared_ptr<MeshAsset> mesh = meshName.empty() ? nullptr : AssetManager::Get()->GetAsset<MeshAsset>(meshName);
		if (!mesh)
		{
			fmt::print("Mesh component of {}: no mesh asset \"{}\"; nothing is drawn\n", ActorLabel(GetActor()), meshName);
			return;
		}
		if (mesh->GetRenderMesh().GetSubMeshes().empty())
		{
			fmt::print("Mesh component of {}: mesh asset \"{}\" holds only collision shapes; nothing is drawn\n", ActorLabel(GetActor()),
				meshName);
			return;
		}
		auto model = std::make_shared<Model>();
		model->Init(StringMember(aEntry, "Name"), mesh);
		LoadModelMaterials(aEntry, *model);

		RenderItem item;
		item.myModel = std::move(model);
		item.myTransform = aTransform;
		item.myActor = GetActor().GetID();
		AddRenderItem(item);

		// Collision shapes of the mesh become colliders of the actor's rigid body.
		if (!mesh->GetCollisionMesh().GetSubMeshes().empty() && GetActor().GetScene() != nullptr)
			GetActor().GetOrAddComponent<RigidBodyComponent>()->AddMeshColliders(mesh->GetCollisionMesh(), aTransform);
	}

	void MeshComponent::AddRenderItem(const RenderItem& aItem)
	{
		myLocalItems.push_back(aItem);
		myWorldItems.push_back(aItem);
		const Actor& owner = GetActor();
		if (owner.GetScene() != nullptr && owner.HasComponent<TransformComponent>())
			myWorldItems.back().myTransform = aItem.myTransform * owner.GetTransform()->GetWorldMatrix();
	}

	void MeshComponent::OnTransformChanged(const CommonUtilities::Matrix4x4<float>& aWorld)
	{
		for (size_t i = 0; i < myWorldItems.size() && i < myLocalItems.size(); ++i)
			myWorldItems[i].myTransform = myLocalItems[i].myTransform * aWorld;
	}
}
