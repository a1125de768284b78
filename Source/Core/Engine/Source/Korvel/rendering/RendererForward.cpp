// Forward geometry: drawn straight into "HDRBuffer" with the main depth
// buffer after the deferred lighting. A copy of the lit scene at t11 lets
// see-through materials sample what lies behind them; items that ask to be
// lit on their own get their eight nearest lights each.
#include "Korvel/rendering/ForwardLights.h"
#include "Korvel/rendering/Model.h"
#include "Korvel/rendering/RenderItem.h"
#include "Korvel/rendering/Renderer.h"

#include <Korvel/animation/AnimationTypes.h>
#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/MeshAsset.h>

namespace Korvel
{
	void Renderer::UploadForwardLights(const std::array<int32_t, LightBatchSize>& aSlots, GraphicsCommandList& aList)
	{
		LightBatchData batch;
		for (size_t i = 0; i < LightBatchSize; ++i)
		{
			batch.mySlots[i] = aSlots[i];
			if (aSlots[i] != -1)
				batch.myCount = int32_t(i) + 1;
		}
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::LightBatchIndex), &batch, sizeof(batch), 11, ShaderStageMask::Pixel);
	}

	bool Renderer::ForwardPassReadsSceneCopy(RenderQueue& aQueue, const std::vector<AnimatedRenderItem*>& aAnimated) const
	{
		// Sub-meshes without a material of their own draw deferred.
		const auto modelReads = [](const Model* aModel) {
			if (aModel == nullptr)
				return false;
			for (const std::shared_ptr<MaterialAsset>& material : aModel->GetMaterials())
				if (material && material->GetMaterial().GetDomain() == MaterialDomain::Forward && material->GetMaterial().ReadsSceneCopy())
					return true;
			return false;
		};
		for (const RenderItem* item : aQueue.GetLitForwardItems())
			if (modelReads(item->myModel.get()))
				return true;
		for (const InstanceBatch& batch : aQueue.GetForwardBatches())
			for (const auto& runs : batch.myRuns)
				for (const InstanceRun& run : runs)
					if (run.myMaterial != nullptr && run.myMaterial->ReadsSceneCopy())
						return true;
		for (const AnimatedRenderItem* item : aAnimated)
			if (modelReads(item->model.get()))
				return true;
		return false;
	}

	void Renderer::RenderForward(RenderQueue& aQueue, const std::vector<AnimatedRenderItem*>& aAnimated, GraphicsCommandList& aList)
	{
		aList.BeginEvent("Forward");
		Texture* hdr = GetTarget("HDRBuffer");
		Texture* sceneCopy = GetTarget("FullScreenBuffer");

		// The lit scene as it is now, for materials that look through
		// themselves: a full-screen copy made only when one is drawn.
		if (ForwardPassReadsSceneCopy(aQueue, aAnimated))
		{
			aList.SetRenderTarget(nullptr, nullptr);
			aList.BindShaderResource(hdr, 0, ShaderStageMask::Pixel);
			aList.SetRenderTarget(sceneCopy, nullptr);
			SetFixedPSO(FixedPipelineState::Resample, aList);
			FullScreenDraw(aList);
			aList.SetRenderTarget(nullptr, nullptr);
			aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
			aList.BindShaderResource(sceneCopy, 11, ShaderStageMask::Pixel);
		}
		aList.SetRenderTarget(hdr, &myDepthBuffer);

		const std::vector<LightInstance*>& lights = aQueue.GetLights();
		for (RenderItem* item : aQueue.GetLitForwardItems())
		{
			if (!item->myModel || !item->myModel->GetMeshAsset())
				continue;
			const Mesh& mesh = item->myModel->GetMeshAsset()->GetRenderMesh();
			const WorldBounds bounds = TransformBounds(mesh.GetBox(), item->myTransform);
			const CommonUtilities::Vector3<float> position{item->myTransform(3, 0), item->myTransform(3, 1), item->myTransform(3, 2)};
			UploadForwardLights(SelectForwardLights(bounds, position, lights), aList);
			DrawItem(*item, MaterialDomain::Forward, aList);
		}
		// Batches see whichever light slots were uploaded last.
		for (const InstanceBatch& batch : aQueue.GetForwardBatches())
			DrawInstanced(*batch.myMesh, batch.myRuns, MaterialDomain::Forward, aList);
		for (AnimatedRenderItem* item : aAnimated)
			DrawAnimatedItem(*item, MaterialDomain::Forward, aList);

		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
		aList.BindShaderResource(nullptr, 11, ShaderStageMask::Pixel);
		aList.EndEvent();
	}
}
