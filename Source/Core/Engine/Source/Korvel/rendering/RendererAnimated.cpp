// Animated models in the frame: split by the domains of their materials,
// ordered by distance from the camera, bounded where their bones put them,
// and drawn with their bone palettes.
#include "Korvel/rendering/Material.h"
#include "Korvel/rendering/Renderer.h"

#include <Korvel/animation/AnimationTypes.h>
#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/assets/TextureAsset.h>

#include <algorithm>

namespace Korvel
{
	namespace
	{
		// Squared distance from the item's world translation to aPoint; it orders items the same
		// way as true distance without a square root.
		float SquaredDistance(const AnimatedRenderItem& aItem, const CommonUtilities::Vector3<float>& aPoint)
		{
			return (aItem.world.GetTranslation() - aPoint).LengthSqr();
		}
	}

	void Renderer::SplitAnimatedModels(const RenderQueue& aQueue)
	{
		const std::vector<AnimatedRenderItem*>& items = aQueue.GetAnimatedModels();
		myDeferredAnimated.reserve(items.size());
		myForwardAnimated.reserve(items.size());
		for (AnimatedRenderItem* item : items)
		{
			// Null items and items without a model go into neither list, so later passes that
			// dereference these pointers rely on this running first.
			if (item == nullptr || !item->model)
				continue;
			// An item whose materials span both domains is pushed to both lists; an item with no
			// material slots goes to neither.
			bool deferred = false;
			bool forward = false;
			for (const std::shared_ptr<MaterialAsset>& material : item->model->GetMaterials())
			{
				// An empty slot stands for the default deferred material.
				const MaterialDomain domain = material ? material->GetMaterial().GetDomain() : MaterialDomain::Deferred;
				deferred |= domain == MaterialDomain::Deferred;
				forward |= domain == MaterialDomain::Forward;
			}
			if (deferred)
				myDeferredAnimated.push_back(item);
			if (forward)
				myForwardAnimated.push_back(item);
		}
	}

	void Renderer::SortAnimatedModels(const CommonUtilities::Vector3<float>& aCameraPosition)
	{
		// Deferred items are ordered nearest first.
		std::sort(myDeferredAnimated.begin(), myDeferredAnimated.end(), [&aCameraPosition](const AnimatedRenderItem* aA, const AnimatedRenderItem* aB) {
			return SquaredDistance(*aA, aCameraPosition) < SquaredDistance(*aB, aCameraPosition);
		});
		// Forward items are ordered farthest first, the reverse of the deferred order.
		std::sort(myForwardAnimated.begin(), myForwardAnimated.end(), [&aCameraPosition](const AnimatedRenderItem* aA, const AnimatedRenderItem* aB) {
			return SquaredDistance(*aA, aCameraPosition) > SquaredDistance(*aB, aCameraPosition);
		});
	}

	void Renderer::BoundDeferredAnimated()
	{
		// Rebuilt with one sphere per deferred item, so entry k bounds myDeferredAnimated[k];
		// sorting after this would pair items with the wrong bounds.
		myDeferredAnimatedBounds.clear();
		for (const AnimatedRenderItem* item : myDeferredAnimated)
		{
			const bool meshed = item->model && item->model->GetMeshAsset();
			// An item without a mesh asset gets a default sphere, which volume culling treats as
			// unbounded and never culls.
			myDeferredAnimatedBounds.push_back(meshed ? SkinnedBoundingSphere(GetMeshBounds(item->model->GetMesh()), item->bones.matrices.data(), item->world)
												   : BoundingSphere{});
		}
	}

	void Renderer::DrawAnimatedItem(AnimatedRenderItem& aItem, MaterialDomain aDomain, GraphicsCommandList& aList)
	{
		// Nothing is bound or drawn when the model is missing or its upload fails.
		if (!aItem.model || !UploadModel(*aItem.model))
			return;
		const Model& model = *aItem.model;
		Mesh& mesh = model.GetMeshAsset()->GetRenderMesh();
		aList.SetVertexBuffers(&mesh.GetVertexBuffer(), nullptr);
		aList.SetIndexBuffer(mesh.GetIndexBuffer());
		// The build fails here if the bone buffer layout changes size.
		static_assert(sizeof(AnimationBuffer) == 8192);
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Animation), &aItem.bones, sizeof(aItem.bones), 2, ShaderStageMask::Vertex);
		ObjectBufferData object = MakeItemObject(aItem.world, mesh);
		object.mySkinned = 1;
		object.myObjectId = int32_t(aItem.actor);
		WriteObjectBuffer(object, ShaderStageMask::Vertex | ShaderStageMask::Pixel, aList);
		DrawSubMeshes(model, mesh, aDomain, aList);
	}
}
