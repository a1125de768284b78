// The render queue without a GPU: how models are filed by the domains of
// their materials, and how preparing sorts them and builds instance runs.
#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/particles/ParticleSystem.h>
#include <Korvel/rendering/Light.h>
#include <Korvel/rendering/Model.h>
#include <Korvel/rendering/RenderQueue.h>
#include <Korvel/rendering/Sprite.h>
#include <Korvel/rendering/TextMesh.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Korvel;

namespace
{
	std::shared_ptr<MeshAsset> MakeMesh(const std::string& aName, const std::vector<int32_t>& aMaterialIndices)
	{
		auto asset = std::make_shared<MeshAsset>();
		asset->SetName(aName);
		std::vector<SubMesh> subMeshes;
		std::vector<MeshVertex> vertices(3);
		std::vector<uint32_t> indices;
		for (size_t i = 0; i < aMaterialIndices.size(); ++i)
		{
			SubMesh subMesh;
			subMesh.indexOffset = uint32_t(indices.size());
			subMesh.indexCount = 3;
			subMesh.vertexCount = 3;
			subMesh.materialIndex = aMaterialIndices[i];
			subMeshes.push_back(subMesh);
			indices.insert(indices.end(), {0, 1, 2});
		}
		asset->GetRenderMesh().SetData(std::move(subMeshes), std::move(vertices), std::move(indices), {}, {});
		return asset;
	}

	std::shared_ptr<MaterialAsset> MakeMaterial(const std::string& aName, MaterialDomain aDomain)
	{
		auto asset = std::make_shared<MaterialAsset>();
		asset->SetName(aName);
		asset->GetMaterial().GetPSO().Name = aName;
		asset->GetMaterial().GetPSO().Domain = static_cast<uint8_t>(aDomain);
		return asset;
	}

	class RenderQueueTest : public testing::Test
	{
	protected:
		void SetUp() override { myQueue.SetDefaultMaterial(&myDefault); }

		// An item of a new model on aMesh with the given slot materials, at x.
		RenderItem& Item(const std::shared_ptr<MeshAsset>& aMesh, const std::vector<std::shared_ptr<MaterialAsset>>& aMaterials, float aX,
			const std::string& aName = "Model")
		{
			auto model = std::make_shared<Model>();
			model->Init(aName, aMesh);
			for (uint32_t i = 0; i < aMaterials.size() && i < model->GetMaterialCount(); ++i)
				model->SetMaterial(i, aMaterials[i]);
			auto item = std::make_unique<RenderItem>();
			item->myModel = model;
			item->myTransform(3, 0) = aX;
			myItems.push_back(std::move(item));
			return *myItems.back();
		}

		const InstanceRunLists& Deferred(const std::shared_ptr<MeshAsset>& aMesh)
		{
			return myQueue.GetDeferredBatches().at(&aMesh->GetRenderMesh());
		}

		RenderQueue myQueue;
		Material myDefault;
		std::vector<std::unique_ptr<RenderItem>> myItems;
	};

	struct Run
	{
		const Material* material;
		uint32_t first;
		uint32_t count;
	};

	void ExpectRuns(const std::vector<InstanceRun>& aRuns, const std::vector<Run>& aExpected, const char* aWhat)
	{
		ASSERT_EQ(aRuns.size(), aExpected.size()) << aWhat;
		for (size_t i = 0; i < aRuns.size(); ++i)
		{
			EXPECT_EQ(aRuns[i].myMaterial, aExpected[i].material) << aWhat << " run " << i;
			EXPECT_EQ(aRuns[i].myFirstInstance, aExpected[i].first) << aWhat << " run " << i;
			EXPECT_EQ(aRuns[i].myInstanceCount, aExpected[i].count) << aWhat << " run " << i;
		}
	}
}

TEST(Models, MaterialSlotsCountDistinctIndices)
{
	auto mesh = MakeMesh("SM_Three", {0, 1, 1});
	Model model;
	model.Init("Three", mesh);
	EXPECT_EQ(model.GetMaterialCount(), 2u);
	EXPECT_EQ(mesh->GetRenderMesh().GetName(), "SM_Three");
	auto material = MakeMaterial("M_A", MaterialDomain::Deferred);
	model.SetMaterial(0, material);
	model.Init("One", MakeMesh("SM_One", {0}));
	ASSERT_EQ(model.GetMaterialCount(), 1u);
	EXPECT_EQ(model.GetMaterials()[0], material) << "the slots that stay keep their materials";
}

// The worked example: two deferred items of one mesh with two materials and
// a forward item of another mesh.
TEST_F(RenderQueueTest, DeferredItemsShareRunsPerSubMesh)
{
	auto meshM = MakeMesh("SM_M", {0, 1});
	auto meshN = MakeMesh("SM_N", {0});
	auto a = MakeMaterial("M_A", MaterialDomain::Deferred);
	auto b = MakeMaterial("M_B", MaterialDomain::Deferred);
	auto c = MakeMaterial("M_C", MaterialDomain::Forward);
	myQueue.SubmitModel(&Item(meshM, {a, b}, 1.0f));
	myQueue.SubmitModel(&Item(meshN, {c}, 3.0f));
	myQueue.SubmitModel(&Item(meshM, {a, b}, 2.0f));
	myQueue.Prepare({0.0f, 0.0f, 0.0f});

	ASSERT_EQ(myQueue.GetInstanceTransforms().size(), 3u);
	EXPECT_EQ(myQueue.GetInstanceTransforms()[2](3, 0), 3.0f) << "the forward item comes after the deferred ones";
	ASSERT_EQ(myQueue.GetDeferredBatches().size(), 1u);
	ExpectRuns(Deferred(meshM)[0], {{&a->GetMaterial(), 0, 2}}, "sub-mesh 0");
	ExpectRuns(Deferred(meshM)[1], {{&b->GetMaterial(), 0, 2}}, "sub-mesh 1");
	ASSERT_EQ(myQueue.GetForwardBatches().size(), 1u);
	EXPECT_EQ(myQueue.GetForwardBatches()[0].myMesh, &meshN->GetRenderMesh());
	ExpectRuns(myQueue.GetForwardBatches()[0].myRuns[0], {{&c->GetMaterial(), 2, 1}}, "forward");
	EXPECT_TRUE(myQueue.GetLitForwardItems().empty());

	myQueue.Clear();
	EXPECT_TRUE(myQueue.GetInstanceTransforms().empty());
	EXPECT_TRUE(myQueue.GetDeferredBatches().empty());
	EXPECT_TRUE(myQueue.GetForwardBatches().empty());
}

TEST_F(RenderQueueTest, SortingGroupsMaterialsIntoRuns)
{
	struct Case
	{
		const char* what;
		std::vector<int> materialOfItem; // index into two deferred materials, per item
		size_t expectedRuns;
	};
	const Case cases[] = {
		{"ten of one material", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
		{"two materials interleaved", {0, 1, 0, 1, 0, 1}, 2},
		{"one of each", {1, 0}, 2},
	};
	for (const Case& c : cases)
	{
		myQueue.Clear();
		myItems.clear();
		auto mesh = MakeMesh("SM_Box", {0});
		const std::shared_ptr<MaterialAsset> materials[2] = {MakeMaterial("M_0", MaterialDomain::Deferred), MakeMaterial("M_1", MaterialDomain::Deferred)};
		for (size_t i = 0; i < c.materialOfItem.size(); ++i)
			myQueue.SubmitModel(&Item(mesh, {materials[c.materialOfItem[i]]}, float(i)));
		myQueue.Prepare({0.0f, 0.0f, 0.0f});
		const std::vector<InstanceRun>& runs = Deferred(mesh)[0];
		EXPECT_EQ(runs.size(), c.expectedRuns) << c.what;
		uint32_t next = 0;
		for (const InstanceRun& run : runs)
		{
			EXPECT_EQ(run.myFirstInstance, next) << c.what << ": runs cover the instances in order";
			next += run.myInstanceCount;
		}
		EXPECT_EQ(next, c.materialOfItem.size()) << c.what;
	}
}

TEST_F(RenderQueueTest, ForwardItemsGoBackToFrontWithTheVoidCubeLast)
{
	auto meshM = MakeMesh("SM_M", {0});
	auto meshN = MakeMesh("SM_N", {0});
	auto forward = MakeMaterial("M_F", MaterialDomain::Forward);
	// By distance from the camera at x = 0: far (M), middle (N), near (M).
	myQueue.SubmitModel(&Item(meshM, {forward}, 10.0f));
	myQueue.SubmitModel(&Item(meshM, {forward}, -1.0f, "SM_VoidCubeMap"));
	myQueue.SubmitModel(&Item(meshM, {forward}, 2.0f));
	myQueue.SubmitModel(&Item(meshN, {forward}, -5.0f));
	ASSERT_NE(myQueue.GetVoidCubeItem(), nullptr);
	myQueue.Prepare({0.0f, 0.0f, 0.0f});

	const std::vector<RenderItem*>& items = myQueue.GetForwardItems();
	ASSERT_EQ(items.size(), 4u);
	const float expectedX[] = {10.0f, -5.0f, 2.0f, -1.0f};
	for (size_t i = 0; i < 4; ++i)
		EXPECT_EQ(items[i]->myTransform(3, 0), expectedX[i]) << "item " << i;
	// Only the last batch is reused: M, N, then M again with the void cube.
	const std::vector<InstanceBatch>& batches = myQueue.GetForwardBatches();
	ASSERT_EQ(batches.size(), 3u);
	EXPECT_EQ(batches[0].myMesh, &meshM->GetRenderMesh());
	EXPECT_EQ(batches[1].myMesh, &meshN->GetRenderMesh());
	EXPECT_EQ(batches[2].myMesh, &meshM->GetRenderMesh());
	ExpectRuns(batches[2].myRuns[0], {{&forward->GetMaterial(), 2, 2}}, "near item and void cube merge");
}

TEST_F(RenderQueueTest, FilingByDomain)
{
	struct Case
	{
		const char* what;
		std::vector<MaterialDomain> domains;
		size_t deferred;
		size_t forward;
		size_t transforms;
	};
	const Case cases[] = {
		{"deferred only", {MaterialDomain::Deferred}, 1, 0, 1},
		{"forward only", {MaterialDomain::Forward}, 0, 1, 1},
		// Filed in both lists, each pass draws it once (never twice).
		{"both domains", {MaterialDomain::Deferred, MaterialDomain::Forward}, 1, 1, 2},
		{"particle and sprite only", {MaterialDomain::Particle, MaterialDomain::Sprite}, 0, 0, 0},
		// An empty slot stands for the default deferred material.
		{"empty slots", {}, 1, 0, 1},
	};
	for (const Case& c : cases)
	{
		myQueue.Clear();
		myItems.clear();
		std::vector<int32_t> indices;
		std::vector<std::shared_ptr<MaterialAsset>> materials;
		for (size_t i = 0; i < c.domains.size(); ++i)
		{
			indices.push_back(int32_t(i));
			materials.push_back(MakeMaterial("M_" + std::to_string(i), c.domains[i]));
		}
		if (indices.empty())
			indices.push_back(0);
		auto mesh = MakeMesh("SM_Mixed", indices);
		myQueue.SubmitModel(&Item(mesh, materials, 0.0f));
		myQueue.Prepare({0.0f, 0.0f, 0.0f});
		EXPECT_EQ(myQueue.GetDeferredItems().size(), c.deferred) << c.what;
		EXPECT_EQ(myQueue.GetForwardItems().size(), c.forward) << c.what;
		EXPECT_EQ(myQueue.GetInstanceTransforms().size(), c.transforms) << c.what;
		if (c.deferred == 1)
		{
			for (const std::vector<InstanceRun>& runs : Deferred(mesh))
				for (const InstanceRun& run : runs)
					EXPECT_EQ(run.myInstanceCount, 1u) << c.what << ": one instance per pass";
		}
		if (c.forward == 1)
		{
			for (const std::vector<InstanceRun>& runs : myQueue.GetForwardBatches().at(0).myRuns)
				for (const InstanceRun& run : runs)
					EXPECT_EQ(run.myInstanceCount, 1u) << c.what << ": one instance per pass";
		}
	}
}

TEST_F(RenderQueueTest, SubMeshesBeyondTheSlotsUseTheDefaultMaterial)
{
	// Material indices 0 and 2 give two slots: index 2 has none.
	auto mesh = MakeMesh("SM_Gap", {0, 2});
	auto material = MakeMaterial("M_A", MaterialDomain::Deferred);
	RenderItem& item = Item(mesh, {material}, 0.0f);
	ASSERT_EQ(item.myModel->GetMaterialCount(), 2u);
	myQueue.SubmitModel(&item);
	myQueue.SubmitModel(nullptr);
	myQueue.Prepare({0.0f, 0.0f, 0.0f});
	ExpectRuns(Deferred(mesh)[0], {{&material->GetMaterial(), 0, 1}}, "slot 0");
	ExpectRuns(Deferred(mesh)[1], {{&myDefault, 0, 1}}, "index 2 past the slots");
}

TEST_F(RenderQueueTest, ParticleSystemsGoBackToFront)
{
	ParticleSystem systems[3];
	const float distances[3] = {5.0f, 50.0f, 20.0f};
	for (int i = 0; i < 3; ++i)
	{
		systems[i].SetPosition({0.0f, 0.0f, distances[i]});
		myQueue.SubmitParticleSystem(&systems[i]);
	}
	myQueue.Prepare({0.0f, 0.0f, 0.0f});
	ASSERT_EQ(myQueue.GetParticleSystems().size(), 3u);
	EXPECT_EQ(myQueue.GetParticleSystems()[0], &systems[1]);
	EXPECT_EQ(myQueue.GetParticleSystems()[1], &systems[2]);
	EXPECT_EQ(myQueue.GetParticleSystems()[2], &systems[0]);
}

TEST_F(RenderQueueTest, PlainSubmissionsIgnoreNull)
{
	myQueue.SubmitLight(nullptr);
	myQueue.SubmitText(nullptr);
	myQueue.SubmitVideo(nullptr);
	myQueue.SubmitSprite(nullptr);
	myQueue.SubmitParticleSystem(nullptr);
	EXPECT_TRUE(myQueue.GetLights().empty());
	EXPECT_TRUE(myQueue.GetTexts().empty());
	EXPECT_TRUE(myQueue.GetVideos().empty());
	EXPECT_TRUE(myQueue.GetSprites().empty());
	EXPECT_TRUE(myQueue.GetParticleSystems().empty());
}

// Scene content decides whether a frame runs the scene passes: a marked
// scene view or anything 3D; screen overlays alone are none. Clear forgets it.
TEST_F(RenderQueueTest, SceneContentIsAnythingThreeDimensionalOrAMarkedView)
{
	auto deferred = MakeMaterial("M_Deferred", MaterialDomain::Deferred);
	RenderItem& model = Item(MakeMesh("SM_Box", {0}), {deferred}, 0.0f);
	PointLightInstance light;
	ParticleSystem system;
	Sprite sprite;
	TextMesh text("Caption");
	struct Case
	{
		const char* what;
		std::function<void(RenderQueue&)> submit;
		bool scene;
	};
	const Case cases[] = {
		{"nothing", [](RenderQueue&) {}, false},
		{"overlays", [&](RenderQueue& aQueue) { aQueue.SubmitSprite(&sprite); aQueue.SubmitText(&text); }, false},
		{"a marked scene view", [](RenderQueue& aQueue) { aQueue.MarkSceneView(); }, true},
		{"a model", [&](RenderQueue& aQueue) { aQueue.SubmitModel(&model); }, true},
		{"a light", [&](RenderQueue& aQueue) { aQueue.SubmitLight(&light); }, true},
		{"a particle system", [&](RenderQueue& aQueue) { aQueue.SubmitParticleSystem(&system); }, true},
	};
	for (const Case& c : cases)
	{
		c.submit(myQueue);
		myQueue.Prepare({0.0f, 0.0f, 0.0f});
		EXPECT_EQ(myQueue.HasSceneContent(), c.scene) << c.what;
		myQueue.Clear();
		EXPECT_FALSE(myQueue.HasSceneContent()) << c.what << ", cleared";
	}
}
