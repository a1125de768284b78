// Which of the frame's deferred geometry reaches into a pass's volume: the
// camera's view for the G-buffer, a cascade's box, a spot light's frustum or
// a point light's sphere of reach for the shadow maps. A shadow map also
// keeps a signature of what it was drawn from, and a cascade the footprint
// of each caster in it.
#include "Korvel/rendering/CullingVolume.h"
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/ShadowSignature.h"

#include <Korvel/animation/AnimationTypes.h>
#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/Mesh.h>

#include <algorithm>

namespace Korvel
{
	namespace
	{
		using Matrix = CommonUtilities::Matrix4x4<float>;

		// A shadow map's record of its casters in drawing order: each one's
		// key (all it is drawn from) goes into the signature and, with a
		// cascade, keys its footprint there. A pass without a map records
		// nothing.
		class CasterRecord
		{
		public:
			CasterRecord(const FrameBufferData* aFrame, const Matrix* aCascade, uint32_t aCascadeSize)
				: myOn(aFrame != nullptr), myCascade(aCascade), myCascadeSize(aCascadeSize)
			{
				if (!myOn)
					return;
				// A material or shader loaded again in place changes what a
				// caster draws behind the same pointers.
				myReloads = AssetManager::Get()->GetRegistry().GetReloadCount();
				mySignature.Add(aFrame->myView);
				mySignature.Add(aFrame->myProjection);
				mySignature.Add(aFrame->myShadowLightSlot);
			}

			bool IsOn() const { return myOn; }

			ShadowSignature NewKey() const
			{
				ShadowSignature key;
				key.Add(myReloads);
				return key;
			}

			// A caster without bounds may cover any texel.
			void Add(const ShadowSignature& aKey, const BoundingSphere& aBounds)
			{
				mySignature.Add(aKey.Get());
				if (myCascade == nullptr)
					return;
				const CascadeTexels texels = aBounds.myBounded ? PlaceSphereInCascade(*myCascade, myCascadeSize, aBounds.myCentre, aBounds.myRadius)
															   : CascadeTexels{0, 0, int32_t(myCascadeSize), int32_t(myCascadeSize)};
				myFootprints.push_back({aKey.Get(), texels});
			}

			// 0 for a pass without a map.
			uint64_t GetSignature() const { return myOn ? mySignature.Get() : 0; }

			std::vector<CascadeFootprint> TakeFootprints()
			{
				std::sort(myFootprints.begin(), myFootprints.end(),
					[](const CascadeFootprint& aLeft, const CascadeFootprint& aRight) { return aLeft.myKey < aRight.myKey; });
				return std::move(myFootprints);
			}

		private:
			bool myOn;
			const Matrix* myCascade;
			uint32_t myCascadeSize;
			uint64_t myReloads = 0;
			ShadowSignature mySignature;
			std::vector<CascadeFootprint> myFootprints;
		};

		// The world sphere of instance aWorld of aMesh; a mesh without bounds
		// is never left out.
		BoundingSphere InstanceSphere(const Mesh& aMesh, const Matrix& aWorld)
		{
			BoundingSphere sphere;
			sphere.myBounded = aMesh.GetSphere()[3] > 0.0f;
			if (sphere.myBounded)
				sphere.myRadius = PlaceBoundingSphere(aMesh.GetSphere(), aWorld, sphere.myCentre);
			return sphere;
		}

		// The instances of aRun in aVolume, as runs of neighbours, each
		// recorded under sub-mesh aSubMesh.
		void KeepRunInVolume(Mesh& aMesh, size_t aSubMesh, const InstanceRun& aRun, const std::vector<Matrix>& aTransforms, const CullingVolume& aVolume,
			CasterRecord& aRecord, std::vector<InstanceRun>& aKept)
		{
			InstanceRun part{aRun.myMaterial, 0, 0};
			const uint32_t end = std::min<uint32_t>(aRun.myFirstInstance + aRun.myInstanceCount, uint32_t(aTransforms.size()));
			for (uint32_t i = aRun.myFirstInstance; i < end; ++i)
			{
				const BoundingSphere sphere = InstanceSphere(aMesh, aTransforms[i]);
				if (sphere.myBounded && !aVolume.Touches(sphere.myCentre, sphere.myRadius))
				{
					if (part.myInstanceCount > 0)
						aKept.push_back(part);
					part.myInstanceCount = 0;
					continue;
				}
				if (part.myInstanceCount == 0)
					part.myFirstInstance = i;
				++part.myInstanceCount;
				if (!aRecord.IsOn())
					continue;
				ShadowSignature key = aRecord.NewKey();
				key.Add(&aMesh);
				key.Add(aMesh.GetRevision());
				key.Add(aSubMesh);
				key.Add(aRun.myMaterial);
				key.Add(aTransforms[i]);
				aRecord.Add(key, sphere);
			}
			if (part.myInstanceCount > 0)
				aKept.push_back(part);
		}
	}

	Renderer::DeferredInVolume Renderer::CollectDeferredInVolume(RenderQueue& aQueue, const CullingVolume& aVolume, const FrameBufferData* aFrame,
		const Matrix* aCascade, uint32_t aCascadeSize)
	{
		DeferredInVolume contents;
		CasterRecord record(aFrame, aCascade, aCascadeSize);
		const std::vector<Matrix>& transforms = aQueue.GetInstanceTransforms();
		for (const auto& [mesh, runLists] : aQueue.GetDeferredBatches())
		{
			InstanceRunLists runsInVolume(runLists.size());
			bool any = false;
			for (size_t j = 0; j < runLists.size(); ++j)
			{
				for (const InstanceRun& run : runLists[j])
					KeepRunInVolume(*mesh, j, run, transforms, aVolume, record, runsInVolume[j]);
				any |= !runsInVolume[j].empty();
			}
			if (any)
				contents.myBatches.emplace_back(mesh, std::move(runsInVolume));
		}
		for (size_t k = 0; k < myDeferredAnimated.size(); ++k)
		{
			AnimatedRenderItem* item = myDeferredAnimated[k];
			if (!item->model || !item->model->GetMeshAsset())
				continue;
			// Where its bones put it: they may carry it far from its item.
			const BoundingSphere posed = k < myDeferredAnimatedBounds.size() ? myDeferredAnimatedBounds[k] : BoundingSphere{};
			if (posed.myBounded && !aVolume.Touches(posed.myCentre, posed.myRadius))
				continue;
			contents.myAnimated.push_back(item);
			if (!record.IsOn())
				continue;
			ShadowSignature key = record.NewKey();
			key.Add(item);
			key.Add(item->model.get());
			key.Add(item->model->GetMesh().GetRevision());
			key.Add(item->world);
			key.Add(item->bones);
			record.Add(key, posed);
		}
		contents.mySignature = record.GetSignature();
		contents.myFootprints = record.TakeFootprints();
		return contents;
	}
}
