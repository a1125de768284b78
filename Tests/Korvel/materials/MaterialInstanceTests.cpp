// Material instances: copies of their parent that change independently, the
// instance cache, the level "Materials" and "Parameters" forms and the UI
// sprite form.
#include "MaterialTestSupport.h"

#include <vector>

namespace
{
	using namespace KorvelTest;
	using Korvel::Material;
	using Korvel::MaterialAsset;
	using Korvel::MaterialInstanceAsset;

	constexpr const char* theLitFile = R"({"Name": "M_Parent",
		"PSO": {"VertexShader": "Mesh_VS", "PixelShader": "Lit_PS", "Domain": "Forward", "BlendMode": "Alpha",
			"RasterizerState": "FillSolidCullNone"},
		"Settings": {"Roughness": 0.5},
		"Textures": {"Color": "T_Rock_C", "NormalTexture": "T_Rock_N"}})";

	// Stands in for a model's material slots.
	struct FakeModel
	{
		std::vector<std::shared_ptr<MaterialAsset>> mySlots;

		unsigned GetMaterialCount() const { return static_cast<unsigned>(mySlots.size()); }
		void SetMaterial(unsigned aIndex, std::shared_ptr<MaterialAsset> aMaterial) { mySlots.at(aIndex) = std::move(aMaterial); }
	};

	class MaterialInstanceTest : public MaterialTest
	{
	protected:
		std::shared_ptr<MaterialAsset> Parent()
		{
			if (!myParent)
			{
				myParent = LoadMaterial("M_Parent", theLitFile);
			}
			return myParent;
		}

		std::shared_ptr<MaterialAsset> myParent;
	};

	TEST_F(MaterialInstanceTest, AnInstanceCopiesItsParentWithAPipelineOfItsOwn)
	{
		ASSERT_TRUE(Parent());
		// A change made after the parent loaded is part of the copy.
		ASSERT_TRUE(Parent()->GetMaterial().SetParameter("Glow", Vec3(7.0f, 8.0f, 9.0f)));

		auto instance = std::make_shared<MaterialInstanceAsset>();
		instance->SetParent("MI_Copy", Parent());
		const Material& copy = instance->GetMaterial();
		const Material& parent = Parent()->GetMaterial();
		EXPECT_EQ(instance->GetName(), "MI_Copy");
		EXPECT_EQ(instance->GetParent(), Parent());
		EXPECT_EQ(copy.GetName(), "MI_Copy");
		EXPECT_EQ(copy.GetPipelineState().myName, "MI_Copy");
		EXPECT_NE(copy.GetPipelineState().myPixelShader, parent.GetPipelineState().myPixelShader) << "not shared";
		EXPECT_EQ(copy.GetPSO().PixelShader, parent.GetPSO().PixelShader);
		EXPECT_EQ(copy.GetPSO().BlendMode, 1);
		EXPECT_EQ(copy.GetPSO().RasterizerState, 2);
		EXPECT_EQ(copy.GetBlock(), parent.GetBlock());
		ExpectVec(BlockValue<Vec3>(copy, 16), { 7.0f, 8.0f, 9.0f });
		EXPECT_EQ(copy.GetTextures(), parent.GetTextures());
		EXPECT_EQ(copy.GetTextureSlots(), parent.GetTextureSlots());
		ASSERT_EQ(copy.GetParameters().size(), parent.GetParameters().size());
		EXPECT_EQ(copy.GetTexture("AlbedoTexture"), Texture("T_Rock_C"));
	}

	TEST_F(MaterialInstanceTest, ParentAndInstanceChangeIndependently)
	{
		ASSERT_TRUE(Parent());
		auto instance = std::make_shared<MaterialInstanceAsset>();
		instance->SetParent("MI_Copy", Parent());

		ASSERT_TRUE(instance->GetMaterial().SetParameter<float>("Roughness", 0.25f));
		ASSERT_TRUE(instance->GetMaterial().SetTexture("AlbedoTexture", Texture("T_Rock_N")));
		EXPECT_FLOAT_EQ(BlockValue<float>(Parent()->GetMaterial(), 28), 0.5f);
		EXPECT_EQ(Parent()->GetMaterial().GetTexture("AlbedoTexture"), Texture("T_Rock_C"));

		ASSERT_TRUE(Parent()->GetMaterial().SetParameter<int>("Mode", 9));
		ASSERT_TRUE(Parent()->GetMaterial().SetTexture("NormalTexture", nullptr));
		int mode = 0;
		ASSERT_TRUE(instance->GetMaterial().GetParameterValue("Mode", mode));
		EXPECT_EQ(mode, 2);
		EXPECT_EQ(instance->GetMaterial().GetTexture("NormalTexture"), Texture("T_Rock_N"));

		// SetParent again makes a fresh copy and forgets the instance's changes.
		instance->SetParent("MI_Copy", Parent());
		EXPECT_FLOAT_EQ(BlockValue<float>(instance->GetMaterial(), 28), 0.5f);
		ASSERT_TRUE(instance->GetMaterial().GetParameterValue("Mode", mode));
		EXPECT_EQ(mode, 9);
		EXPECT_FALSE(instance->GetMaterial().GetTexture("NormalTexture"));
	}

	TEST_F(MaterialInstanceTest, AnInstanceKeepsItsParentAlive)
	{
		std::weak_ptr<MaterialAsset> watched = Parent();
		auto instance = std::make_shared<MaterialInstanceAsset>();
		instance->SetParent("MI_Copy", Parent());
		myParent.reset();
		EXPECT_FALSE(watched.expired());
		instance.reset();
		EXPECT_TRUE(watched.expired());
	}

	TEST_F(MaterialInstanceTest, TheCacheSharesLiveInstancesByExactName)
	{
		ASSERT_TRUE(Parent());
		ASSERT_TRUE(LoadMaterial("M_Other", R"({"Name": "M_Other", "PSO": {"VertexShader": "Mesh_VS", "PixelShader": "Other_PS", "Domain": "Forward"}})"));
		Korvel::AssetManager& manager = Manager();
		EXPECT_FALSE(manager.FindMaterialInstance("MI_Shared"));

		bool created = false;
		auto first = manager.GetMaterialInstance("MI_Shared", "M_Parent", &created);
		ASSERT_TRUE(first);
		EXPECT_TRUE(created);
		EXPECT_EQ(first->GetMaterial().GetName(), "MI_Shared");
		auto second = manager.GetMaterialInstance("MI_Shared", "M_Other", &created);
		EXPECT_EQ(second, first) << "the live instance, whatever parent is asked for";
		EXPECT_FALSE(created);
		EXPECT_EQ(manager.FindMaterialInstance("MI_Shared"), first);
		EXPECT_FALSE(manager.FindMaterialInstance("mi_shared")) << "names match exactly";

		EXPECT_FALSE(manager.GetMaterialInstance("MI_Orphan", "M_Missing"));
		EXPECT_FALSE(manager.FindMaterialInstance("MI_Orphan"));

		// Once nobody holds it the next request makes a fresh copy.
		ASSERT_TRUE(first->GetMaterial().SetParameter<float>("Roughness", 0.125f));
		std::weak_ptr<MaterialInstanceAsset> old = first;
		first.reset();
		second.reset();
		EXPECT_TRUE(old.expired());
		EXPECT_FALSE(manager.FindMaterialInstance("MI_Shared"));
		const auto fresh = manager.GetMaterialInstance("MI_Shared", "M_Other");
		ASSERT_TRUE(fresh);
		EXPECT_EQ(fresh->GetParent()->GetName(), "M_Other");
		EXPECT_TRUE(fresh->GetMaterial().HasParameter("Strength"));
	}

	TEST_F(MaterialInstanceTest, LevelParametersOverrideANewInstance)
	{
		ASSERT_TRUE(Parent());
		struct Case
		{
			const char* myEntry;
			float myRoughness;  // offset 28
			Vec3 myGlow;        // offset 16
			const char* myAlbedo;
		};
		const Case cases[] = {
			{ R"({"Name": "Roughness", "Type": 0, "Value": 1})", 1.0f, { 1, 2, 3 }, "T_Rock_C" },
			{ R"({"Name": "Roughness", "Value": 0.25})", 0.25f, { 1, 2, 3 }, "T_Rock_C" },
			{ R"({"Name": "Roughness"})", 0.0f, { 1, 2, 3 }, "T_Rock_C" },
			{ R"({"Name": "Roughness", "Type": 0, "Value": "x"})", 0.5f, { 1, 2, 3 }, "T_Rock_C" },
			{ R"({"Name": "Roughness", "Type": "0", "Value": 1.0})", 0.5f, { 1, 2, 3 }, "T_Rock_C" },
			{ R"({"Name": "Glow", "Type": 1, "Value": [4, 5, 6, 7]})", 0.5f, { 4, 5, 6 }, "T_Rock_C" },
			{ R"({"Name": "Glow", "Type": 1, "Value": [4, 5]})", 0.5f, { 1, 2, 3 }, "T_Rock_C" },
			{ R"({"Name": "Glow", "Type": 1, "Value": 4})", 0.5f, { 1, 2, 3 }, "T_Rock_C" },
			{ R"({"Name": "Glow", "Type": 2, "Value": [4, 5, 6]})", 0.5f, { 1, 2, 3 }, "T_Rock_C" },
			{ R"({"Name": "Glow", "Type": 0, "Value": 4})", 0.5f, { 1, 2, 3 }, "T_Rock_C" },
			{ R"({"Name": "Color", "Type": 3, "Value": {"Name": "T_Rock_N"}})", 0.5f, { 1, 2, 3 }, "T_Rock_N" },
			{ R"({"Name": "albedoTEXTURE", "Type": 3, "Value": {"Name": "T_Rock_N"}})", 0.5f, { 1, 2, 3 }, "T_Rock_N" },
			{ R"({"Name": "Color", "Type": 3, "Value": {"Name": "T_Missing"}})", 0.5f, { 1, 2, 3 }, "T_Rock_C" },
			{ R"({"Name": "Color", "Type": 3, "Value": "T_Rock_N"})", 0.5f, { 1, 2, 3 }, "T_Rock_C" },
			{ R"({"Type": 0, "Value": 1.0})", 0.5f, { 1, 2, 3 }, "T_Rock_C" },
			{ R"(7)", 0.5f, { 1, 2, 3 }, "T_Rock_C" },
		};
		int index = 0;
		for (const Case& c : cases)
		{
			SCOPED_TRACE(c.myEntry);
			testing::internal::CaptureStdout();
			const auto instance = Manager().GetMaterialInstance("MI_Case" + std::to_string(index++), "M_Parent");
			ASSERT_TRUE(instance);
			const Korvel::JsonDocument parameters = Parse(std::string("[") + c.myEntry + "]");
			Korvel::ApplyMaterialParameters(*instance, parameters.GetRoot());
			testing::internal::GetCapturedStdout();
			const Material& m = instance->GetMaterial();
			EXPECT_FLOAT_EQ(BlockValue<float>(m, 28), c.myRoughness);
			ExpectVec(BlockValue<Vec3>(m, 16), c.myGlow);
			ASSERT_TRUE(m.GetTexture("AlbedoTexture"));
			EXPECT_EQ(m.GetTexture("AlbedoTexture")->GetName(), c.myAlbedo);
		}
	}

	TEST_F(MaterialInstanceTest, AShortVectorValueIsReportedAndSkipped)
	{
		ASSERT_TRUE(Parent());
		const auto instance = Manager().GetMaterialInstance("MI_Short", "M_Parent");
		ASSERT_TRUE(instance);
		const auto parameters = Parse(R"([{"Name": "Tint", "Type": 1, "Value": [0.1, 0.2]},
			{"Name": "Transform", "Type": 1, "Value": [1, 2, 3, 4]}])");
		testing::internal::CaptureStdout();
		Korvel::ApplyMaterialParameters(*instance, parameters.GetRoot());
		const std::string output = testing::internal::GetCapturedStdout();
		ExpectVec(BlockValue<Vec4>(instance->GetMaterial(), 0), { 0.5f, 0.25f, 1.0f, 1.0f });
		EXPECT_FLOAT_EQ(BlockValue<float>(instance->GetMaterial(), 48), 0.0f);
		EXPECT_NE(output.find("parameter Tint needs 4 values, the level gives 2"), std::string::npos) << output;
		EXPECT_NE(output.find("parameter Transform has 16 components"), std::string::npos) << output;
	}

	TEST_F(MaterialInstanceTest, ModelMaterialsResolveNamesInstancesAndDefaults)
	{
		ASSERT_TRUE(Parent());
		ASSERT_TRUE(LoadMaterial("M_Deferred_Default", R"({"Name": "M_Deferred_Default",
			"PSO": {"VertexShader": "Mesh_VS", "PixelShader": "Other_PS"}})"));
		const auto fallback = Manager().GetDefaultMaterial();
		ASSERT_TRUE(fallback);

		const auto record = Parse(R"({"Materials": [
			{"Name": "M_Parent"},
			{"Name": "MI_Level", "Parent": "M_Parent", "Parameters": [{"Name": "Roughness", "Value": 0.125}]},
			{},
			{"Name": "M_Missing"},
			{"Name": "MI_Orphan", "Parent": "M_Missing"},
			{"Name": 5},
			"not an entry",
			{"Name": "MI_Beyond", "Parent": "M_Parent"}
		]})");
		const auto keep = Parse(R"({"Name": "MI_Kept"})");
		FakeModel model;
		model.mySlots.assign(7, nullptr);
		Korvel::LoadModelMaterials(record.GetRoot(), model);
		EXPECT_EQ(model.mySlots[0], Parent()) << "a plain name shares the asset";
		ASSERT_TRUE(model.mySlots[1]);
		EXPECT_EQ(model.mySlots[1]->GetName(), "MI_Level");
		EXPECT_FLOAT_EQ(BlockValue<float>(model.mySlots[1]->GetMaterial(), 28), 0.125f);
		EXPECT_FLOAT_EQ(BlockValue<float>(Parent()->GetMaterial(), 28), 0.5f);
		for (size_t slot = 2; slot < 7; ++slot)
		{
			EXPECT_EQ(model.mySlots[slot], fallback) << slot;
		}
		EXPECT_FALSE(Manager().FindMaterialInstance("MI_Beyond")) << "entries past the slots are not read";
		EXPECT_FALSE(Manager().FindMaterialInstance("MI_Orphan"));

		// A second model naming the live instance shares it, parameters and
		// parent of its own entry unread; a shorter list keeps the other slots.
		const auto second = Parse(R"({"Materials": [
			{"Name": "MI_Level", "Parent": "M_Deferred_Default", "Parameters": [{"Name": "Roughness", "Value": 0.75}]}
		]})");
		FakeModel other;
		other.mySlots.assign(2, Parent());
		Korvel::LoadModelMaterials(second.GetRoot(), other);
		EXPECT_EQ(other.mySlots[0], model.mySlots[1]);
		EXPECT_FLOAT_EQ(BlockValue<float>(other.mySlots[0]->GetMaterial(), 28), 0.125f);
		EXPECT_EQ(other.mySlots[1], Parent());

		// Without "Materials" nothing changes.
		Korvel::LoadModelMaterials(keep.GetRoot(), other);
		EXPECT_EQ(other.mySlots[1], Parent());

		// Gone from every model, the next level makes it afresh with its own parameters.
		model.mySlots.clear();
		other.mySlots.clear();
		FakeModel third;
		third.mySlots.assign(1, nullptr);
		Korvel::LoadModelMaterials(second.GetRoot(), third);
		ASSERT_TRUE(third.mySlots[0]);
		EXPECT_EQ(static_cast<MaterialInstanceAsset&>(*third.mySlots[0]).GetParent()->GetName(), "M_Deferred_Default");
		EXPECT_FALSE(third.mySlots[0]->GetMaterial().HasParameter("Roughness"));
	}

	TEST_F(MaterialInstanceTest, TheSpriteFormReadsBaseMaterialMaterialAndTexture)
	{
		ASSERT_TRUE(Parent());
		struct Case
		{
			const char* myRecord;
			bool myLoaded;
			const char* myAlbedo;  // "" for an empty slot
			float myRoughness;
		};
		const Case cases[] = {
			{ R"({"BaseMaterial": "M_Parent"})", true, "T_Rock_C", 0.5f },
			{ R"({"BaseMaterial": "M_Parent", "Texture": "T_Rock_N"})", true, "T_Rock_N", 0.5f },
			{ R"({"BaseMaterial": "M_Parent", "Texture": ""})", true, "", 0.5f },
			{ R"({"BaseMaterial": "M_Parent", "Texture": "T_Missing"})", true, "", 0.5f },
			{ R"({"BaseMaterial": "M_Parent", "Material": {"Textures": {"Color": "T_Rock_N"}, "Settings": {"Roughness": 0.25}}})", true, "T_Rock_C", 0.25f },
			{ R"({"BaseMaterial": "M_Parent", "Material": {"Textures": {"AlbedoTexture": "T_Rock_N"}}})", true, "T_Rock_N", 0.5f },
			{ R"({"BaseMaterial": "M_Missing"})", false, "", 0.0f },
			{ R"({"BaseMaterial": 3})", false, "", 0.0f },
			{ R"({"Texture": "T_Rock_N"})", false, "", 0.0f },
		};
		for (const Case& c : cases)
		{
			SCOPED_TRACE(c.myRecord);
			const auto record = Parse(c.myRecord);
			auto sprite = std::make_shared<MaterialInstanceAsset>();
			EXPECT_EQ(sprite->LoadFromJson("MI_Sprite", record.GetRoot()), c.myLoaded);
			const Material& m = sprite->GetMaterial();
			if (!c.myLoaded)
			{
				EXPECT_TRUE(sprite->GetName().empty());
				EXPECT_FALSE(sprite->GetParent());
				EXPECT_FALSE(m.HasParameters());
				continue;
			}
			EXPECT_EQ(sprite->GetName(), "MI_Sprite");
			EXPECT_EQ(m.GetPipelineState().myName, "MI_Sprite");
			const auto albedo = m.GetTexture("AlbedoTexture");
			EXPECT_EQ(albedo ? albedo->GetName() : "", c.myAlbedo);
			EXPECT_FLOAT_EQ(BlockValue<float>(m, 28), c.myRoughness);
		}
		EXPECT_EQ(Parent()->GetMaterial().GetTexture("AlbedoTexture"), Texture("T_Rock_C")) << "the parent never changes";
		EXPECT_FALSE(Manager().FindMaterialInstance("MI_Sprite")) << "sprite instances are not cached";
	}

	TEST_F(MaterialInstanceTest, AFailedCopyLeavesANamedClearedInstance)
	{
		// The parent's pipeline cannot be copied once the renderer is gone.
		ASSERT_TRUE(Parent());
		auto instance = std::make_shared<MaterialInstanceAsset>();
		instance->SetParent("MI_First", Parent());
		ASSERT_TRUE(instance->GetMaterial().HasParameters());
		Korvel::Renderer::Destroy();
		instance->SetParent("MI_Second", Parent());
		EXPECT_EQ(instance->GetName(), "MI_Second");
		EXPECT_EQ(instance->GetParent(), Parent());
		EXPECT_FALSE(instance->GetMaterial().HasParameters());
		EXPECT_TRUE(instance->GetMaterial().GetTextureSlots().empty());
		EXPECT_TRUE(instance->GetMaterial().GetName().empty());
		for (const auto& texture : instance->GetMaterial().GetTextures())
		{
			EXPECT_FALSE(texture);
		}
	}
}
