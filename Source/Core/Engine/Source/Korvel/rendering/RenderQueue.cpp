#include "Korvel/rendering/RenderQueue.h"

#include "Korvel/rendering/Material.h"
#include "Korvel/rendering/Model.h"
#include "Korvel/rendering/Renderer.h"

#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/particles/ParticleSystem.h>

#include <algorithm>

namespace Korvel
{
	namespace
	{
		struct DomainsOf
		{
			bool deferred = false;
			bool forward = false;
		};

		DomainsOf GetDomains(const Model& aModel)
		{
			DomainsOf domains;
			for (const std::shared_ptr<MaterialAsset>& material : aModel.GetMaterials())
			{
				// An empty slot draws with the renderer's default deferred material.
				if (!material)
				{
					domains.deferred = true;
					continue;
				}
				const MaterialDomain domain = material->GetMaterial().GetDomain();
				domains.deferred |= domain == MaterialDomain::Deferred;
				domains.forward |= domain == MaterialDomain::Forward;
			}
			return domains;
		}

		float SquaredDistance(const CommonUtilities::Matrix4x4<float>& aTransform, const CommonUtilities::Vector3<float>& aPoint)
		{
			const float x = aTransform(3, 0) - aPoint.x;
			const float y = aTransform(3, 1) - aPoint.y;
			const float z = aTransform(3, 2) - aPoint.z;
			return x * x + y * y + z * z;
		}

		// Whether the first forward material that has "ShouldBeLit" asks for it.
		bool WantsOwnLights(const Model& aModel)
		{
			for (const std::shared_ptr<MaterialAsset>& material : aModel.GetMaterials())
			{
				if (!material || !material->GetMaterial().HasParameter("ShouldBeLit"))
					continue;
				int value = 0;
				material->GetMaterial().GetParameterValue<int>("ShouldBeLit", value);
				return value != 0;
			}
			return false;
		}
	}

	RenderQueue::RenderQueue()
		: myDeferredBatches(8)
	{
		myDeferredBatches.max_load_factor(1.0f);
	}

	void RenderQueue::Clear()
	{
		myInstanceTransforms.clear();
		myDeferredItems.clear();
		myForwardItems.clear();
		myVoidCubeItem = nullptr;
		myDeferredBatches.clear();
		myForwardBatches.clear();
		myLitForwardItems.clear();
		myAnimatedModels.clear();
		myLights.clear();
		myTexts.clear();
		myParticleSystems.clear();
		myVideos.clear();
		mySprites.clear();
		myHasSceneView = false;
	}

	bool RenderQueue::HasSceneContent() const
	{
		return myHasSceneView || !myDeferredItems.empty() || !myForwardItems.empty() || myVoidCubeItem != nullptr ||
			!myAnimatedModels.empty() || !myLights.empty() || !myParticleSystems.empty();
	}

	void RenderQueue::SubmitModel(RenderItem* aItem)
	{
		if (aItem == nullptr || !aItem->myModel || aItem->myModel->GetMaterialCount() == 0)
			return;
		const DomainsOf domains = GetDomains(*aItem->myModel);
		if (domains.deferred)
			myDeferredItems.push_back(aItem);
		if (domains.forward)
		{
			if (aItem->myModel->GetName() == VoidCubeModelName)
				myVoidCubeItem = aItem;
			else
				myForwardItems.push_back(aItem);
		}
	}

	void RenderQueue::SubmitAnimatedModel(AnimatedRenderItem* aItem) { myAnimatedModels.push_back(aItem); }

	void RenderQueue::SubmitLight(LightInstance* aLight)
	{
		if (aLight)
			myLights.push_back(aLight);
	}

	void RenderQueue::SubmitText(TextMesh* aText)
	{
		if (aText)
			myTexts.push_back(aText);
	}

	void RenderQueue::SubmitVideo(Video* aVideo)
	{
		if (aVideo)
			myVideos.push_back(aVideo);
	}

	void RenderQueue::SubmitParticleSystem(ParticleSystem* aSystem)
	{
		if (aSystem)
			myParticleSystems.push_back(aSystem);
	}

	void RenderQueue::SubmitSprite(Sprite* aSprite)
	{
		if (aSprite)
			mySprites.push_back(aSprite);
	}

	void RenderQueue::Prepare(const CommonUtilities::Vector3<float>& aCameraPosition)
	{
		// Only the grouping matters: items of one mesh and first material
		// become neighbours, so their instances merge into few runs.
		std::sort(myDeferredItems.begin(), myDeferredItems.end(), [](const RenderItem* aA, const RenderItem* aB) {
			const MeshAsset* meshA = aA->myModel->GetMeshAsset().get();
			const MeshAsset* meshB = aB->myModel->GetMeshAsset().get();
			if (meshA != meshB)
				return std::less<const MeshAsset*>()(meshA, meshB);
			const MaterialAsset* materialA = aA->myModel->GetMaterials().front().get();
			const MaterialAsset* materialB = aB->myModel->GetMaterials().front().get();
			return std::less<const MaterialAsset*>()(materialA, materialB);
		});
		std::sort(myForwardItems.begin(), myForwardItems.end(), [&aCameraPosition](const RenderItem* aA, const RenderItem* aB) {
			return SquaredDistance(aA->myTransform, aCameraPosition) > SquaredDistance(aB->myTransform, aCameraPosition);
		});
		if (myVoidCubeItem)
			myForwardItems.push_back(myVoidCubeItem);

		for (RenderItem* item : myDeferredItems)
			SubmitInstances(item, MaterialDomain::Deferred);
		for (RenderItem* item : myForwardItems)
			SubmitInstances(item, MaterialDomain::Forward);

		std::sort(myParticleSystems.begin(), myParticleSystems.end(), [&aCameraPosition](const ParticleSystem* aA, const ParticleSystem* aB) {
			return SquaredDistance(aA->GetTransform(), aCameraPosition) > SquaredDistance(aB->GetTransform(), aCameraPosition);
		});
	}

	const Material* RenderQueue::GetDefaultMaterial() const
	{
		if (myDefaultMaterial)
			return myDefaultMaterial;
		Renderer* renderer = Renderer::Get();
		return renderer ? renderer->GetDefaultDeferredMaterial() : nullptr;
	}

	void RenderQueue::SubmitInstances(RenderItem* aItem, MaterialDomain aTarget)
	{
		if (!aItem->myModel || !aItem->myModel->GetMeshAsset())
			return;
		const Model& model = *aItem->myModel;
		Mesh* mesh = &aItem->myModel->GetMeshAsset()->GetRenderMesh();
		myScratch.clear();

		if (aTarget == MaterialDomain::Forward)
		{
			if (WantsOwnLights(model))
			{
				myLitForwardItems.push_back(aItem);
			}
			else
			{
				// Only the last batch is reused: a mesh that comes again after
				// another in back-to-front order starts a new batch.
				if (myForwardBatches.empty() || myForwardBatches.back().myMesh != mesh)
					myForwardBatches.push_back({mesh, {}});
				myScratch.push_back(&myForwardBatches.back().myRuns);
			}
		}
		else
		{
			myScratch.push_back(&myDeferredBatches[mesh]);
		}

		// The transform goes in even for a lit forward item, which is drawn on
		// its own but keeps its place in the instance indices.
		const uint32_t instance = static_cast<uint32_t>(myInstanceTransforms.size());
		myInstanceTransforms.push_back(aItem->myTransform);

		const std::vector<SubMesh>& subMeshes = mesh->GetSubMeshes();
		const std::vector<std::shared_ptr<MaterialAsset>>& slots = model.GetMaterials();
		for (InstanceRunLists* runLists : myScratch)
		{
			if (runLists->empty())
				runLists->resize(subMeshes.size());
			for (size_t j = 0; j < subMeshes.size() && j < runLists->size(); ++j)
			{
				const Material* material = GetDefaultMaterial();
				const int32_t slot = subMeshes[j].materialIndex;
				if (slot >= 0 && static_cast<uint64_t>(slot) < model.GetMaterialCount() && slots[size_t(slot)])
					material = &slots[size_t(slot)]->GetMaterial();
				std::vector<InstanceRun>& runs = (*runLists)[j];
				if (!runs.empty() && runs.back().myFirstInstance + runs.back().myInstanceCount == instance
					&& runs.back().myMaterial == material)
					++runs.back().myInstanceCount;
				else
					runs.push_back({material, instance, 1});
			}
		}
	}
}
