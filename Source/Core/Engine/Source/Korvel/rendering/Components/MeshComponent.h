#pragma once
// A static model on an actor. Its render items are kept relative to the
// actor and in the world; a transform-changed callback keeps the world
// items current, so the scene's gathering submits them as they are.
#include <Korvel/ecs/Component.h>
#include <Korvel/rendering/RenderItem.h>

#include <vector>

namespace Korvel
{
	class MeshComponent : public Component
	{
	public:
		// Registers the transform-changed callback (an owner without a
		// transform keeps its world items at the local transforms).
		void OnCreate() override;
		// "Mesh" names the mesh asset, "Name" the model, "Materials" its
		// material slots; the mesh's collision shapes become colliders of the
		// actor's rigid body. A missing or unusable mesh asset is reported
		// with a line and leaves the component without items.
		void Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform) override;
		const char* GetName() const override { return "Mesh"; }
		CommonUtilities::Vector3<int> GetColor() const override { return {64, 204, 204}; }

		// Appends the item relative to the actor and its world form (the
		// item's transform times the owner's world matrix).
		void AddRenderItem(const RenderItem& aItem);
		// World item i = local item i's transform times aWorld.
		void OnTransformChanged(const CommonUtilities::Matrix4x4<float>& aWorld);

		const std::vector<RenderItem>& GetLocalItems() const { return myLocalItems; }
		std::vector<RenderItem>& GetWorldItems() { return myWorldItems; }
		const std::vector<RenderItem>& GetWorldItems() const { return myWorldItems; }

	private:
		std::vector<RenderItem> myLocalItems;
		std::vector<RenderItem> myWorldItems;
	};
}
