// Material files: the PSO section, parameters reflected from real shaders,
// "Settings" and "Textures", the typed setters and malformed files.
#include "MaterialTestSupport.h"

#include <CommonUtilities/Matrix4x4.h>

#include <typeinfo>

namespace
{
	using namespace KorvelTest;
	using Korvel::Material;
	using Korvel::MaterialAsset;

	// One row per PSO text, with the raw byte code each of the five readers must leave in its
	// field.
	struct PSOCase
	{
		const char* myPSO;
		uint8_t myDomain;
		uint8_t myTopology;
		uint8_t myBlend;
		uint8_t myRasterizer;
		uint8_t myDepth;
	};

	TEST(MaterialPSOReaders, ReadCodesAndNamesAndKeepDefaultsForTheRest)
	{
		// Every field starts from the MaterialPSO defaults: domain 1, topology 4 and 0 for the
		// rest, as the "{}" row shows. A reader writes only an exact, case-sensitive name it knows
		// or an integer code it accepts, so "forward", 0.0, true, null, arrays and a non-object
		// root all keep the default. For Domain, 0 is taken but 4, 257 and 4294967296 keep 1,
		// while -253 ends as 3.
		const PSOCase cases[] = {
			{ R"({})", 1, 4, 0, 0, 0 },
			{ R"({"Domain": "Forward"})", 0, 4, 0, 0, 0 },
			{ R"({"Domain": 0})", 0, 4, 0, 0, 0 },
			{ R"({"Domain": "forward"})", 1, 4, 0, 0, 0 },
			{ R"({"Domain": 4})", 1, 4, 0, 0, 0 },
			{ R"({"Domain": 0.0})", 1, 4, 0, 0, 0 },
			{ R"({"Domain": 257})", 1, 4, 0, 0, 0 },
			{ R"({"Domain": -253})", 3, 4, 0, 0, 0 },
			{ R"({"Domain": 4294967296})", 1, 4, 0, 0, 0 },
			{ R"({"Domain": true, "BlendMode": null})", 1, 4, 0, 0, 0 },
			{ R"({"PrimitiveTopology": 12})", 1, 4, 0, 0, 0 },
			{ R"({"PrimitiveTopology": 13})", 1, 4, 0, 0, 0 },
			{ R"({"PrimitiveTopology": "TriangleList_Adjacency"})", 1, 4, 0, 0, 0 },
			{ R"({"PrimitiveTopology": "LineStrip_Adjacency"})", 1, 11, 0, 0, 0 },
			{ R"({"PrimitiveTopology": 1})", 1, 1, 0, 0, 0 },
			{ R"({"BlendMode": "Additive", "RasterizerState": "FillWireCullNone"})", 1, 4, 2, 3, 0 },
			{ R"({"RasterizerState": 4})", 1, 4, 0, 0, 0 },
			{ R"({"DepthStencilState": "Disabled"})", 1, 4, 0, 0, 2 },
			{ R"({"DepthStencilState": 2})", 1, 4, 0, 0, 2 },
			{ R"({"DepthStencilState": ["ReadOnly"]})", 1, 4, 0, 0, 0 },
			{ R"("not an object")", 1, 4, 0, 0, 0 },
		};
		for (const PSOCase& c : cases)
		{
			SCOPED_TRACE(c.myPSO);
			Korvel::JsonDocument document;
			// "not an object" is still valid JSON, a string root, so the readers must cope with a
			// root that has no keys.
			ASSERT_TRUE(document.Parse(c.myPSO));
			Korvel::MaterialPSO pso;
			// All five readers get the same root and each looks only at its own key, so one row
			// can set several fields at once.
			MaterialAsset::ReadDomain(pso.Domain, document.GetRoot());
			MaterialAsset::ReadPrimitiveTopology(pso.PrimitiveTopology, document.GetRoot());
			MaterialAsset::ReadBlendMode(pso.BlendMode, document.GetRoot());
			MaterialAsset::ReadRasterizerState(pso.RasterizerState, document.GetRoot());
			MaterialAsset::ReadDepthStencilState(pso.DepthStencilState, document.GetRoot());
			EXPECT_EQ(pso.Domain, c.myDomain);
			EXPECT_EQ(pso.PrimitiveTopology, c.myTopology);
			EXPECT_EQ(pso.BlendMode, c.myBlend);
			EXPECT_EQ(pso.RasterizerState, c.myRasterizer);
			EXPECT_EQ(pso.DepthStencilState, c.myDepth);
		}
	}

	// A reader returns true only when it writes. "Sprite" writes 3, BlendMode 7 is refused and
	// RasterizerState is absent, so both false calls leave the 3 in place.
	TEST(MaterialPSOReaders, ReportWhetherTheFieldWasWritten)
	{
		Korvel::JsonDocument document;
		ASSERT_TRUE(document.Parse(R"({"Domain": "Sprite", "BlendMode": 7})"));
		uint8_t field = 9;
		EXPECT_TRUE(MaterialAsset::ReadDomain(field, document.GetRoot()));
		EXPECT_EQ(field, 3);
		EXPECT_FALSE(MaterialAsset::ReadBlendMode(field, document.GetRoot()));
		EXPECT_FALSE(MaterialAsset::ReadRasterizerState(field, document.GetRoot()));
		EXPECT_EQ(field, 3);
	}

	// Names are tried in order, and the first one present as a number wins. For {"r","x"}, r gives
	// 1 and x's 9 is never read. For {"g","y"}, the absent g is skipped and y gives 2.5. For
	// {"b","z"}, the string z fails. A failed read leaves value at 2.5.
	TEST(ReadFirstComponentTest, TakesTheFirstNamePresentAsANumber)
	{
		Korvel::JsonDocument document;
		ASSERT_TRUE(document.Parse(R"({"r": 1, "x": 9, "y": 2.5, "z": "three"})"));
		float value = 0.0f;
		EXPECT_TRUE(Korvel::ReadFirstComponent(value, document.GetRoot(), { "r", "x" }));
		EXPECT_EQ(value, 1.0f);
		EXPECT_TRUE(Korvel::ReadFirstComponent(value, document.GetRoot(), { "g", "y" }));
		EXPECT_EQ(value, 2.5f);
		EXPECT_FALSE(Korvel::ReadFirstComponent(value, document.GetRoot(), { "b", "z" }));
		EXPECT_FALSE(Korvel::ReadFirstComponent(value, document.GetRoot(), { "a", "w" }));
		EXPECT_EQ(value, 2.5f);
	}

	using MaterialFileTest = MaterialTest;

	TEST_F(MaterialFileTest, ParametersAreFoundByNameWithOffsetsTypesAndShaderDefaults)
	{
		const auto material = Manager().GetAsset<MaterialAsset>("M_Lit");
		ASSERT_TRUE(material);
		const Material& m = material->GetMaterial();
		EXPECT_EQ(m.GetName(), "M_Lit");
		EXPECT_EQ(m.GetMaterialBufferRegister(), 3);
		// The reported buffer size is 128 bytes, the same size as the block the material holds.
		EXPECT_EQ(m.GetMaterialBufferSize(), 128u);
		EXPECT_TRUE(m.HasParameters());

		namespace CU = CommonUtilities;
		// Row pins each reflected parameter's byte offset, size and the C++ type the material maps
		// its shader type to.
		struct Row
		{
			const char* myName;
			uint64_t myOffset;
			uint64_t mySize;
			const std::type_info& myType;
		};
		// The offsets follow the reflected layout. Glow is 12 bytes at 16, so Roughness fits at
		// 28. Transform spans 48 to 112, and Count ends at 116, inside the 128 bytes.
		const Row rows[] = {
			{ "Tint", 0, 16, typeid(CU::Vector4<float>) },
			{ "Glow", 16, 12, typeid(CU::Vector3<float>) },
			{ "Roughness", 28, 4, typeid(float) },
			{ "Offset", 32, 8, typeid(CU::Vector2<float>) },
			{ "Mode", 40, 4, typeid(int) },
			{ "Flag", 44, 4, typeid(int) },
			{ "Transform", 48, 64, typeid(CU::Matrix4x4<float>) },
			{ "Count", 112, 4, typeid(unsigned int) },
		};
		// The count is checked first so the index loop below cannot read past GetParameters.
		ASSERT_EQ(m.GetParameters().size(), std::size(rows));
		for (size_t i = 0; i < std::size(rows); ++i)
		{
			SCOPED_TRACE(rows[i].myName);
			ASSERT_TRUE(m.HasParameter(rows[i].myName));
			const Korvel::MaterialParameter& parameter = m.GetParameter(rows[i].myName);
			// Comparing addresses shows that GetParameter returns a reference into the parameter
			// vector and that the vector keeps the rows' order.
			EXPECT_EQ(&parameter, &m.GetParameters()[i]) << "kept in reflection order";
			EXPECT_EQ(parameter.myOffset, rows[i].myOffset);
			EXPECT_EQ(parameter.mySize, rows[i].mySize);
			EXPECT_EQ(*parameter.myType, rows[i].myType);
		}
		EXPECT_FALSE(m.HasParameter("tint")) << "parameter names are case-sensitive";
		// GetParameter throws for an unknown name instead of returning a default, so callers check
		// HasParameter first.
		EXPECT_THROW(m.GetParameter("Missing"), std::out_of_range);

		// A fresh load holds the shader's default values in the block. A parameter without a
		// default keeps zeroed bytes.
		ExpectVec(BlockValue<Vec4>(m, 0), { 0.5f, 0.25f, 1.0f, 1.0f });
		ExpectVec(BlockValue<Vec3>(m, 16), { 1.0f, 2.0f, 3.0f });
		EXPECT_FLOAT_EQ(BlockValue<float>(m, 28), 0.75f);
		EXPECT_EQ(BlockValue<int>(m, 40), 2);
		EXPECT_EQ(BlockValue<unsigned int>(m, 112), 7u);
		EXPECT_EQ(BlockValue<int>(m, 44), 0) << "no default: zero";
	}

	TEST_F(MaterialFileTest, TexturesGetSlotsByRegisterUnderLowerCaseNames)
	{
		// The capture surrounds the load because the slot diagnostics are printed while M_Lit is
		// built.
		testing::internal::CaptureStdout();
		const auto material = Manager().GetAsset<MaterialAsset>("M_Lit");
		const std::string output = testing::internal::GetCapturedStdout();
		ASSERT_TRUE(material);
		const Material& m = material->GetMaterial();
		const Material::TextureSlotMap expected = { { "albedotexture", 0 }, { "normaltexture", 1 }, { "masktexture", 4 } };
		EXPECT_EQ(m.GetTextureSlots(), expected) << "t11 is the frame's, t13 has no slot";
		EXPECT_NE(output.find("FarTexture at register t13 has no material slot"), std::string::npos) << output;
		EXPECT_EQ(output.find("SceneCopy"), std::string::npos) << "the scene copy at t11 is not a fault";

		// Slot names match in any case. Registers that got no slot, t11 and t13, are not textures
		// of the material under any name.
		EXPECT_TRUE(m.HasTexture("ALBEDOTEXTURE"));
		EXPECT_FALSE(m.HasTexture("FarTexture"));
		EXPECT_FALSE(m.HasTexture("SceneCopy"));
	}

	TEST_F(MaterialFileTest, SettingsWriteByTheJsonKindOfEachValue)
	{
		// Each setting is written by the JSON kind of its value. A fractional number goes to a
		// float parameter and an integer to an int one. An array or an object of component names
		// goes to a vector whose component count must match. Names the layout lacks are ignored.
		const auto material = LoadMaterial("M_Settings", R"({
			"Name": "M_Settings",
			"PSO": { "VertexShader": "Mesh_VS", "PixelShader": "Lit_PS", "Domain": "Forward" },
			"Settings": {
				"Roughness": 0.25,
				"Glow": [1, 0.5, 0, 7],
				"Tint": { "r": 1, "x": 9, "g": 0.5, "b": 0, "a": 0.5 },
				"Offset": { "y": 2 },
				"Mode": 3,
				"Flag": 1,
				"Unknown": 5.0,
				"Count": 4,
				"Transform": [1, 2, 3, 4]
			}
		})");
		ASSERT_TRUE(material);
		const Material& m = material->GetMaterial();
		EXPECT_FLOAT_EQ(BlockValue<float>(m, 28), 0.25f);
		// Glow is a float3, and of the four numbers given, only the first three are written.
		ExpectVec(BlockValue<Vec3>(m, 16), { 1.0f, 0.5f, 0.0f });
		// For Tint, "r" is found before "x", so 9 is never read, and g, b and a fill the rest.
		ExpectVec(BlockValue<Vec4>(m, 0), { 1.0f, 0.5f, 0.0f, 0.5f });
		// One component read for a float2: not its type, so nothing is written.
		ExpectVec(BlockValue<Vec2>(m, 32), { 0.0f, 0.0f });
		EXPECT_EQ(BlockValue<int>(m, 40), 3);
		EXPECT_EQ(BlockValue<int>(m, 44), 1);
		// 7 is the shader's default for Count, left in place because the setting is not applied.
		EXPECT_EQ(BlockValue<unsigned int>(m, 112), 7u) << "uint parameters cannot be set";
		EXPECT_FLOAT_EQ(BlockValue<float>(m, 48), 0.0f) << "float4x4 parameters cannot be set";
	}

	TEST_F(MaterialFileTest, SettingsOfTheWrongKindLeaveTheBlockAlone)
	{
		struct Case
		{
			const char* mySetting;
			uint64_t myOffset;
			float myExpected;
		};
		// Each row loads a fresh material whose shader default for Roughness is 0.75 and for
		// Glow's first component is 1.0. An expected value equal to that default therefore means
		// the setting was not written.
		const Case cases[] = {
			{ R"("Roughness": 1)", 28, 0.75f },           // an integer goes to the int setter
			{ R"("Roughness": 1e39)", 28, 0.75f },        // beyond single precision
			{ R"("Roughness": "0.5")", 28, 0.75f },
			{ R"("Roughness": true)", 28, 0.75f },
			{ R"("Roughness": [0.5])", 28, 0.5f },        // one component: float
			{ R"("Roughness": {"y": 2})", 28, 2.0f },     // packed components
			{ R"("Roughness": [])", 28, 0.75f },
			{ R"("Roughness": ["a"])", 28, 0.75f },
			{ R"("Glow": [1, 2])", 16, 1.0f },            // two numbers for a float3
		};
		int index = 0;
		for (const Case& c : cases)
		{
			SCOPED_TRACE(c.mySetting);
			// A distinct name per row keeps each row's material apart from the ones loaded before
			// it.
			const std::string name = "M_Kind" + std::to_string(index++);
			const auto material = LoadMaterial(name, R"({"Name": ")" + name +
				R"(", "PSO": {"VertexShader": "Mesh_VS", "PixelShader": "Lit_PS", "Domain": "Forward"}, "Settings": {)" + c.mySetting + "}}");
			ASSERT_TRUE(material);
			EXPECT_FLOAT_EQ(BlockValue<float>(material->GetMaterial(), c.myOffset), c.myExpected);
		}
	}

	TEST_F(MaterialFileTest, TypedSettersCheckTypeAndName)
	{
		const auto material = Manager().GetAsset<MaterialAsset>("M_Lit");
		ASSERT_TRUE(material);
		Material& m = material->GetMaterial();
		// The whole block is copied before the refused writes so it can be compared byte for byte
		// afterwards.
		const auto before = m.GetBlock();

		// Each refused typed write names a C++ type that differs from the reflected one. Only the
		// lines printed for these five calls are captured.
		testing::internal::CaptureStdout();
		EXPECT_FALSE(m.SetParameter<float>("Glow", 1.0f));
		EXPECT_FALSE(m.SetParameter("Tint", Vec3(1.0f, 1.0f, 1.0f)));
		EXPECT_FALSE(m.SetParameter<int>("Roughness", 1));
		EXPECT_FALSE(m.SetParameter<float>("Mode", 1.0f));
		EXPECT_FALSE(m.SetParameter("Transform", Vec4(1.0f, 1.0f, 1.0f, 1.0f)));
		const std::string output = testing::internal::GetCapturedStdout();
		// The unknown name is tried outside the capture, so only its false return is checked, not
		// anything it prints.
		EXPECT_FALSE(m.SetParameter<float>("NotThere", 1.0f));
		EXPECT_EQ(m.GetBlock(), before) << "refused writes change nothing";
		EXPECT_NE(output.find("Material M_Lit: parameter Glow"), std::string::npos) << output;

		// Accepted writes touch only their own bytes. Glow covers 16 to 28 and Offset covers 32 to
		// 40, so Roughness at 28 keeps 0.75.
		EXPECT_TRUE(m.SetParameter("Glow", Vec3(4.0f, 5.0f, 6.0f)));
		EXPECT_TRUE(m.SetParameter("Offset", Vec2(0.5f, 0.25f)));
		EXPECT_TRUE(m.SetParameter<int>("Flag", 1));
		Vec3 glow;
		EXPECT_TRUE(m.GetParameterValue("Glow", glow));
		ExpectVec(glow, { 4.0f, 5.0f, 6.0f });
		int mode = 0;
		EXPECT_TRUE(m.GetParameterValue("Mode", mode));
		EXPECT_EQ(mode, 2);
		float wrong = 0.0f;
		// Reading checks the type as well: Mode is an int, so asking for a float fails.
		EXPECT_FALSE(m.GetParameterValue("Mode", wrong));
		EXPECT_FLOAT_EQ(BlockValue<float>(m, 28), 0.75f) << "neighbours untouched";
		ExpectVec(BlockValue<Vec2>(m, 32), { 0.5f, 0.25f });
	}

	TEST_F(MaterialFileTest, TexturesBySlotNameAndByAliasWithDefaults)
	{
		// Each row loads a material whose "Textures" section is myTextures. It then checks which
		// texture ends up in AlbedoTexture and, for a missing texture, the line printed about it.
		struct Case
		{
			const char* myTextures;
			const char* myAlbedo; // expected texture in "AlbedoTexture", "" for empty
			const char* myLine = nullptr; // the line a missing texture gives
		};
		// A key matches a slot name in any case, or it is the case-sensitive alias "Color" for
		// AlbedoTexture. When both are given, a non-empty alias wins, while an empty one leaves
		// the slot name's texture. A missing texture named through the alias falls back to
		// T_Default_C, but one named through the slot leaves the slot empty. Non-string values and
		// a non-object section bind nothing.
		const Case cases[] = {
			{ R"({"Color": "T_Rock_C"})", "T_Rock_C" },
			{ R"({"Color": "T_Missing"})", "T_Default_C", "no texture \"T_Missing\" for AlbedoTexture; the default texture stands in" },
			{ R"({"albedotexture": "T_Missing"})", "", "no texture \"T_Missing\" for albedotexture; the slot stays empty" },
			{ R"({"AlbedoTexture": "T_Rock_N", "Color": "T_Rock_C"})", "T_Rock_C" },
			{ R"({"AlbedoTexture": "T_Rock_N", "Color": ""})", "T_Rock_N" },
			{ R"({"ALBEDOTEXTURE": "T_Rock_N"})", "T_Rock_N" },
			{ R"({"color": "T_Rock_C"})", "" },
			{ R"({"AlbedoTexture": 5})", "" },
			{ R"(["T_Rock_C"])", "" },
		};
		int index = 0;
		for (const Case& c : cases)
		{
			SCOPED_TRACE(c.myTextures);
			const std::string name = "M_Tex" + std::to_string(index++);
			testing::internal::CaptureStdout();
			const auto material = LoadMaterial(name, R"({"Name": ")" + name +
				R"(", "PSO": {"VertexShader": "Mesh_VS", "PixelShader": "Lit_PS", "Domain": "Forward"}, "Textures": )" + c.myTextures + "}");
			const std::string output = testing::internal::GetCapturedStdout();
			ASSERT_TRUE(material);
			// Only rows naming a missing texture expect a printed line. The others leave myLine as
			// nullptr.
			if (c.myLine != nullptr)
				EXPECT_NE(output.find(c.myLine), std::string::npos) << output;
			const auto albedo = material->GetMaterial().GetTexture("AlbedoTexture");
			if (*c.myAlbedo == '\0')
			{
				EXPECT_FALSE(albedo);
			}
			else
			{
				ASSERT_TRUE(albedo);
				EXPECT_EQ(albedo->GetName(), c.myAlbedo);
				// AlbedoTexture sits at register t0, so entry 0 of GetTextures must hold the same
				// pointer.
				EXPECT_EQ(material->GetMaterial().GetTextures()[0], albedo) << "slot 0 is t0";
			}
		}
	}

	TEST_F(MaterialFileTest, SetTextureFindsSlotsWhateverTheirCase)
	{
		const auto material = Manager().GetAsset<MaterialAsset>("M_Lit");
		ASSERT_TRUE(material);
		Material& m = material->GetMaterial();
		// MaskTexture's slot is 4, matching its register in M_Lit's slot map.
		EXPECT_TRUE(m.SetTexture("MaskTexture", Texture("T_Rock_C")));
		EXPECT_EQ(m.GetTextures()[4], Texture("T_Rock_C"));
		// Passing nullptr clears the slot and still counts as a successful set.
		EXPECT_TRUE(m.SetTexture("masktexture", nullptr));
		EXPECT_FALSE(m.GetTextures()[4]);
		EXPECT_FALSE(m.SetTexture("FarTexture", Texture("T_Rock_C"))) << "no slot past t10";
		EXPECT_FALSE(m.SetTexture("EffectsTexture", Texture("T_Rock_C")));

		// A default-constructed material has no slots at all, so every texture name is refused.
		Material empty;
		EXPECT_FALSE(empty.SetTexture("AlbedoTexture", Texture("T_Rock_C")));
		EXPECT_FALSE(empty.HasTexture("AlbedoTexture"));
	}

	TEST_F(MaterialFileTest, DomainsOverrideBlendingAndDepthButThePSOKeepsWhatTheFileSaid)
	{
		struct Case
		{
			const char* myDomain;
			Korvel::MaterialDomain myDomainCode;
			const char* myVertexShader; // one that fits the domain's input layout
			const char* myBlend;
			const char* myDepth;
			bool myBlends;
			bool myDepthTest;
			bool myDepthWrites;
		};
		using Korvel::MaterialDomain;
		// Only the domain decides blending and depth in the built pipeline. Deferred and Sprite
		// get no blend state even for Alpha. Particle blends but does not write depth. Sprite has
		// no depth test. An Opaque Forward material has no blend state, and ReadOnly tests depth
		// without writing it.
		const Case cases[] = {
			{ "Forward", MaterialDomain::Forward, "Mesh_VS", "Alpha", "ReadWrite", true, true, true },
			{ "Deferred", MaterialDomain::Deferred, "Mesh_VS", "Alpha", "ReadWrite", false, true, true },
			{ "Particle", MaterialDomain::Particle, "Particle_VS", "Additive", "ReadWrite", true, true, false },
			{ "Sprite", MaterialDomain::Sprite, "Sprite_VS", "Opaque", "ReadWrite", false, false, false },
			{ "Forward", MaterialDomain::Forward, "Mesh_VS", "Opaque", "ReadOnly", false, true, false },
		};
		int index = 0;
		for (const Case& c : cases)
		{
			SCOPED_TRACE(std::string(c.myDomain) + " " + c.myBlend);
			const std::string name = "M_Domain" + std::to_string(index++);
			const auto material = LoadMaterial(name, R"({"Name": ")" + name + R"(", "PSO": {"VertexShader": ")" + c.myVertexShader +
				R"(", "PixelShader": "Other_PS", "Domain": ")" + c.myDomain + R"(", "BlendMode": ")" + c.myBlend +
				R"(", "DepthStencilState": ")" + c.myDepth + R"("}})");
			ASSERT_TRUE(material);
			const Material& m = material->GetMaterial();
			// The name is asserted first because the depth state is read through the pipeline on
			// the next lines, which needs a pipeline to have been built.
			ASSERT_EQ(m.GetPipelineState().myName, name);
			EXPECT_EQ(m.GetDomain(), c.myDomainCode);
			EXPECT_EQ(m.GetPipelineState().myBlendState != nullptr, c.myBlends);
			const auto& depth = m.GetPipelineState().myDepthStencilState->GetDesc();
			EXPECT_EQ(depth.depthEnable, c.myDepthTest);
			EXPECT_EQ(depth.depthWriteAll, c.myDepthWrites);
		}
		// M_Domain1 and M_Domain3 are the Deferred and Sprite rows, by their index in cases.
		const auto deferred = Manager().GetAsset<MaterialAsset>("M_Domain1");
		EXPECT_EQ(deferred->GetMaterial().GetPSO().BlendMode, 1) << "the file's Alpha is kept in the PSO";
		const auto sprite = Manager().GetAsset<MaterialAsset>("M_Domain3");
		// The sprite pipeline does no depth test, yet the PSO still holds the code its ReadWrite
		// text read as.
		EXPECT_EQ(sprite->GetMaterial().GetPSO().DepthStencilState, 0);
	}

	TEST_F(MaterialFileTest, TheVertexStagesMaterialBufferWins)
	{
		// Tinted_VS declares its own material buffer at register 4, and that layout is used
		// instead of Other_PS's. So Strength is not a parameter, and Scale's 3.0 lands at offset
		// 16.
		const auto material = LoadMaterial("M_Tinted", R"({"Name": "M_Tinted",
			"PSO": {"VertexShader": "Tinted_VS", "PixelShader": "Other_PS", "Domain": "Forward"},
			"Settings": {"Strength": 1.0, "Scale": 3.0}})");
		ASSERT_TRUE(material);
		const Material& m = material->GetMaterial();
		EXPECT_EQ(m.GetMaterialBufferRegister(), 4);
		EXPECT_TRUE(m.HasParameter("VertexTint"));
		EXPECT_FALSE(m.HasParameter("Strength"));
		EXPECT_FLOAT_EQ(BlockValue<float>(m, 16), 3.0f);
		// Texture slots still come from both stages: detailtexture at 2 also appears when Other_PS
		// alone is loaded in the reload test.
		const Material::TextureSlotMap expected = { { "albedotexture", 3 }, { "detailtexture", 2 } };
		EXPECT_EQ(m.GetTextureSlots(), expected);
	}

	TEST_F(MaterialFileTest, MalformedFilesAndNamesAreRefused)
	{
		struct Case
		{
			const char* myName;
			const char* myText;
		};
		// The rows are refused for a name starting with a lowercase m (its PSO is an empty
		// object), a missing PSO, truncated JSON, an array root and empty text.
		const Case cases[] = {
			{ "m_Lower", R"({"Name": "m_Lower", "PSO": {}})" },
			{ "M_NoPSO", R"({"Name": "M_NoPSO", "Settings": {}})" },
			{ "M_Broken", R"({"Name": "M_Broken", "PSO": {)" },
			{ "M_Array", R"([{"PSO": {}}])" },
			{ "M_Empty", "" },
		};
		for (const Case& c : cases)
		{
			SCOPED_TRACE(c.myName);
			EXPECT_FALSE(LoadMaterial(c.myName, c.myText));
		}
		// A name with no file behind it gives a null asset rather than an empty material.
		EXPECT_FALSE(Manager().GetAsset<MaterialAsset>("M_NotAFile"));
	}

	TEST_F(MaterialFileTest, LenientFilesLoadWithoutAPipeline)
	{
		struct Case
		{
			const char* myName;
			const char* myText;
		};
		// Each of these rows loads, but without a vertex shader, parameters or a buffer register.
		// The problems are a missing or numeric name, domain 9, non-object Settings and Textures,
		// an empty or unknown shader name, and a PSO given as an array.
		const Case cases[] = {
			{ "M_NoName", R"({"PSO": {"PixelShader": "Other_PS"}, "Settings": {"Strength": 1.0}})" },
			{ "M_NumberName", R"({"Name": 5, "PSO": {"PixelShader": "Other_PS"}})" },
			{ "M_BadDomain", R"({"Name": "M_BadDomain", "PSO": {"PixelShader": "Other_PS", "Domain": 9}, "Settings": "x", "Textures": 3})" },
			{ "M_NoShaders", R"({"Name": "M_NoShaders", "PSO": {"VertexShader": "", "PixelShader": "Missing_PS"}})" },
			{ "M_PSOArray", R"({"Name": "M_PSOArray", "PSO": [1, 2]})" },
		};
		for (const Case& c : cases)
		{
			SCOPED_TRACE(c.myName);
			const auto material = LoadMaterial(c.myName, c.myText);
			ASSERT_TRUE(material) << "loads, leniently";
			const Material& m = material->GetMaterial();
			EXPECT_FALSE(m.HasParameters());
			EXPECT_EQ(m.GetPSO().VertexShader, nullptr);
			EXPECT_EQ(m.GetMaterialBufferRegister(), -1);
		}
		// An invalid domain is not taken into the PSO.
		EXPECT_EQ(Manager().GetAsset<MaterialAsset>("M_BadDomain")->GetMaterial().GetDomain(), Korvel::MaterialDomain::Deferred);
	}

	// A first load that names a shader that cannot be found says so in one
	// line and loads as before: the stage stays empty, so a file without its
	// vertex shader gets no pipeline and one without its pixel shader draws
	// untextured white.
	TEST_F(MaterialFileTest, AFirstLoadNamingAShaderThatCannotBeFoundSaysSoInOneLine)
	{
		struct Case
		{
			const char* myName;
			const char* myVertex;
			const char* myPixel;
			const char* myLine;
			bool myPipeline;
		};
		const Case cases[] = {
			{ "M_NoPixel", "Mesh_VS", "No_Such_PS", R"(Material M_NoPixel: no shader "No_Such_PS" for its PixelShader; that stage stays empty)", true },
			{ "M_NoVertex", "No_Such_VS", "Lit_PS", R"(Material M_NoVertex: no shader "No_Such_VS" for its VertexShader; that stage stays empty)", false },
			{ "M_NoShader", "No_Such_VS", "No_Such_PS",
				R"(Material M_NoShader: no shader "No_Such_VS" for its VertexShader, no shader "No_Such_PS" for its PixelShader; those stages stay empty)", false },
		};
		for (const Case& c : cases)
		{
			SCOPED_TRACE(c.myName);
			testing::internal::CaptureStdout();
			const auto material = LoadMaterial(c.myName, std::string(R"({"Name": ")") + c.myName + R"(", "PSO": {"VertexShader": ")" + c.myVertex
				+ R"(", "PixelShader": ")" + c.myPixel + R"(", "Domain": "Forward"}})");
			const std::string output = testing::internal::GetCapturedStdout();
			ASSERT_TRUE(material) << "a first load still loads";
			// The whole output is compared, trailing newline included, so a second line or a split
			// message fails.
			EXPECT_EQ(output, std::string(c.myLine) + "\n");
			const Material& m = material->GetMaterial();
			// Only a missing pixel shader still lets a pipeline be built. Without a vertex shader
			// the pipeline name stays empty.
			EXPECT_EQ(!m.GetPipelineState().myName.empty(), c.myPipeline);
		}
	}

	TEST_F(MaterialFileTest, AMaterialBufferPastTheBlockOrAnUnknownTypeIsRefused)
	{
		// The layout of each of these pixel shaders is refused as a whole. The Scale setting is
		// then never applied, no pipeline is built, and a line naming the material is printed.
		for (const char* shader : { "Oversized_PS", "Half_PS" })
		{
			SCOPED_TRACE(shader);
			const std::string name = std::string("M_") + shader;
			testing::internal::CaptureStdout();
			const auto material = LoadMaterial(name, R"({"Name": ")" + name + R"(", "PSO": {"VertexShader": "Mesh_VS", "PixelShader": ")" + shader +
				R"(", "Domain": "Forward"}, "Settings": {"Scale": 1.0}})");
			const std::string output = testing::internal::GetCapturedStdout();
			ASSERT_TRUE(material);
			const Material& m = material->GetMaterial();
			EXPECT_FALSE(m.HasParameters());
			EXPECT_TRUE(m.GetPipelineState().myName.empty()) << "no pipeline";
			// The block stays all zero, so nothing of the refused layout, neither shader defaults
			// nor settings, was written.
			EXPECT_EQ(m.GetBlock(), (std::array<uint8_t, 128> {}));
			EXPECT_NE(output.find("Material " + name), std::string::npos) << output;
		}
	}

	TEST_F(MaterialFileTest, AReloadHoldsExactlyTheLayoutOfTheNewShaders)
	{
		// The first version binds the alias Color and MaskTexture and writes Roughness, so the
		// reload can show all three disappear.
		const auto material = LoadMaterial("M_Reload", R"({"Name": "M_Reload",
			"PSO": {"VertexShader": "Mesh_VS", "PixelShader": "Lit_PS", "Domain": "Forward"},
			"Textures": {"Color": "T_Rock_C", "MaskTexture": "T_Rock_N"}})");
		ASSERT_TRUE(material);
		Material& m = material->GetMaterial();
		EXPECT_TRUE(m.SetParameter<float>("Roughness", 0.125f));
		// The pixel shader pointer is kept to show the stage is replaced by the reload.
		const auto oldPipeline = m.GetPipelineState().myPixelShader;

		myFolder.Write("M_Reload.json", R"({"Name": "M_Reload",
			"PSO": {"VertexShader": "Mesh_VS", "PixelShader": "Other_PS", "Domain": "Forward"},
			"Settings": {"Strength": 8.0}})");
		// Reload reads the file just rewritten on disk into the same asset.
		ASSERT_TRUE(Manager().GetRegistry().Reload("M_Reload"));
		EXPECT_EQ(&material->GetMaterial(), &m) << "reloaded in place";
		// Other_PS's layout replaces M_Lit's entirely: two parameters, Strength at offset 0, and
		// register 5 instead of 3.
		ASSERT_EQ(m.GetParameters().size(), 2u);
		EXPECT_FALSE(m.HasParameter("Roughness"));
		EXPECT_EQ(m.GetParameter("Strength").myOffset, 0u);
		EXPECT_FLOAT_EQ(BlockValue<float>(m, 0), 8.0f);
		EXPECT_EQ(m.GetMaterialBufferRegister(), 5);
		const Material::TextureSlotMap expected = { { "detailtexture", 2 } };
		EXPECT_EQ(m.GetTextureSlots(), expected);
		for (const auto& texture : m.GetTextures())
		{
			EXPECT_FALSE(texture) << "textures of the old file are gone";
		}
		EXPECT_NE(m.GetPipelineState().myPixelShader, oldPipeline);

		// A reload whose pipeline cannot be built is refused and keeps the
		// material it had.
		myFolder.Write("M_Reload.json", R"({"Name": "M_Reload", "PSO": {"PixelShader": "Oversized_PS", "Domain": "Forward"}})");
		// The rewritten file names a pixel shader whose layout is refused, so the reload returns
		// false and prints why.
		testing::internal::CaptureStdout();
		EXPECT_FALSE(Manager().GetRegistry().Reload("M_Reload"));
		EXPECT_NE(testing::internal::GetCapturedStdout().find(": its pipeline cannot be built; the last good content stays"), std::string::npos);
		// The material built from the previous good file, with Strength at 8.0, is left untouched.
		EXPECT_TRUE(m.HasParameter("Strength"));
		EXPECT_FLOAT_EQ(BlockValue<float>(m, 0), 8.0f);
	}

	TEST(MaterialWithoutRenderer, NewMaterialsHoldTheDefaults)
	{
		// No renderer is needed to construct a Material. It starts in the Deferred domain with PSO
		// codes 0, 4, 0 and 0, no buffer register and a zeroed 128-byte block.
		const Material material;
		EXPECT_EQ(material.GetDomain(), Korvel::MaterialDomain::Deferred);
		EXPECT_EQ(material.GetPSO().BlendMode, 0);
		EXPECT_EQ(material.GetPSO().PrimitiveTopology, 4);
		EXPECT_EQ(material.GetPSO().RasterizerState, 0);
		EXPECT_EQ(material.GetPSO().DepthStencilState, 0);
		EXPECT_EQ(material.GetMaterialBufferRegister(), -1);
		EXPECT_FALSE(material.HasParameters());
		EXPECT_EQ(material.GetBlock(), (std::array<uint8_t, 128> {}));
	}
}

namespace
{
	TEST(MaterialWithoutRenderer, LoadIsRefused)
	{
		// The check that no renderer exists comes first, so the refused load below can only be
		// blamed on its absence. Even a minimal file with an empty PSO then fails.
		ASSERT_EQ(Korvel::Renderer::Get(), nullptr);
		KorvelTest::TempAssetFolder folder;
		const auto path = folder.Write("M_Plain.json", R"({"Name": "M_Plain", "PSO": {}})");
		Korvel::MaterialAsset material;
		material.SetName("M_Plain");
		EXPECT_FALSE(material.Load(path));
	}
}
