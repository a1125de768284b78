#pragma once
// The frame's hand-over between everything that wants something drawn and
// the frame recorder. The application owns one; each frame it is cleared,
// the layers submit to it, it is prepared for the camera position (sorted
// and turned into instance runs) and then read by the recording.
#include <Korvel/rendering/MaterialDomain.h>
#include <Korvel/rendering/RenderItem.h>

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Korvel
{
	class LightInstance;
	class Material;
	class Mesh;
	class ParticleSystem;
	class TextMesh;
	class Video;
	struct AnimatedRenderItem;
	struct Sprite;

	// One instanced draw of one sub-mesh: instances first to first + count - 1
	// of the queue's instance transforms, drawn with one material.
	struct InstanceRun
	{
		const Material* myMaterial = nullptr;
		uint32_t myFirstInstance = 0;
		uint32_t myInstanceCount = 0;
	};

	// One list of runs per sub-mesh of a mesh, in the mesh's sub-mesh order.
	using InstanceRunLists = std::vector<std::vector<InstanceRun>>;

	struct InstanceBatch
	{
		Mesh* myMesh = nullptr;
		InstanceRunLists myRuns;
	};

	class RenderQueue
	{
	public:
		// Drawn after every other forward item, whatever its distance.
		static constexpr const char* VoidCubeModelName = "SM_VoidCubeMap";

		RenderQueue();

		// Empties every list and drops the void-cube item; vectors keep their storage.
		void Clear();

		// Files a model: into the deferred items when any of its materials is
		// Deferred (an empty slot stands for the default deferred material),
		// into the forward items when any is Forward (the model
		// named "SM_VoidCubeMap" becomes the void-cube item instead). Nothing
		// for a null item or model, or a model without material slots.
		void SubmitModel(RenderItem* aItem);
		void SubmitAnimatedModel(AnimatedRenderItem* aItem);
		// The submissions below ignore null.
		void SubmitLight(LightInstance* aLight);
		void SubmitText(TextMesh* aText);
		void SubmitVideo(Video* aVideo);
		void SubmitParticleSystem(ParticleSystem* aSystem);
		void SubmitSprite(Sprite* aSprite);
		// A scene layer shows its 3D view this frame (even with nothing in
		// it: its sky still shows).
		void MarkSceneView() { myHasSceneView = true; }
		// Whether the frame has anything 3D: a marked scene view or any model,
		// animated model, light or particle system. Without, only the screen
		// overlays are drawn.
		bool HasSceneContent() const;

		// Once per frame, after the submissions: sorts the deferred items by
		// mesh and first material, the forward items back to front (the
		// void-cube item last), batches them into instance runs and sorts the
		// particle systems back to front by their world matrices.
		void Prepare(const CommonUtilities::Vector3<float>& aCameraPosition);

		// The material of sub-meshes whose slot is missing or empty; the
		// renderer's default deferred material unless set.
		void SetDefaultMaterial(const Material* aMaterial) { myDefaultMaterial = aMaterial; }

		const std::vector<CommonUtilities::Matrix4x4<float>>& GetInstanceTransforms() const { return myInstanceTransforms; }
		const std::vector<RenderItem*>& GetDeferredItems() const { return myDeferredItems; }
		const std::vector<RenderItem*>& GetForwardItems() const { return myForwardItems; }
		const RenderItem* GetVoidCubeItem() const { return myVoidCubeItem; }
		const std::unordered_map<Mesh*, InstanceRunLists>& GetDeferredBatches() const { return myDeferredBatches; }
		const std::vector<InstanceBatch>& GetForwardBatches() const { return myForwardBatches; }
		const std::vector<RenderItem*>& GetLitForwardItems() const { return myLitForwardItems; }
		const std::vector<AnimatedRenderItem*>& GetAnimatedModels() const { return myAnimatedModels; }
		const std::vector<LightInstance*>& GetLights() const { return myLights; }
		const std::vector<TextMesh*>& GetTexts() const { return myTexts; }
		const std::vector<ParticleSystem*>& GetParticleSystems() const { return myParticleSystems; }
		const std::vector<Video*>& GetVideos() const { return myVideos; }
		const std::vector<Sprite*>& GetSprites() const { return mySprites; }
		// The overlay stage orders the sprites by z order in place.
		std::vector<Sprite*>& GetSprites() { return mySprites; }

	private:
		// Batches one item for one target: the forward part (a forward batch,
		// or the lit forward items) or the deferred part. An item with both
		// kinds of material is filed in both lists and batched once for each,
		// so each pass draws it once.
		void SubmitInstances(RenderItem* aItem, MaterialDomain aTarget);
		const Material* GetDefaultMaterial() const;

		std::vector<CommonUtilities::Matrix4x4<float>> myInstanceTransforms;
		std::vector<RenderItem*> myDeferredItems;
		std::vector<RenderItem*> myForwardItems;
		RenderItem* myVoidCubeItem = nullptr;
		std::unordered_map<Mesh*, InstanceRunLists> myDeferredBatches;
		std::vector<InstanceBatch> myForwardBatches;
		std::vector<RenderItem*> myLitForwardItems;
		std::vector<AnimatedRenderItem*> myAnimatedModels;
		std::vector<LightInstance*> myLights;
		std::vector<TextMesh*> myTexts;
		std::vector<ParticleSystem*> myParticleSystems;
		std::vector<Video*> myVideos;
		std::vector<Sprite*> mySprites;
		std::vector<InstanceRunLists*> myScratch;
		const Material* myDefaultMaterial = nullptr;
		bool myHasSceneView = false;
	};
}
