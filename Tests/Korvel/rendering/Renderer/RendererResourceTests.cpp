// The renderer's own resources on Mesa offscreen: the BRDF lookup table,
// default and font materials, fonts, the sky, the lazy geometry uploads and
// the growth of the instance buffer, and the switches the debug keys flip.
#include "../Support/RendererFixture.h"

#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/rendering/Camera.h>
#include <Korvel/rendering/Font.h>
#include <Korvel/rendering/Material.h>
#include <Korvel/rendering/Model.h>
#include <Korvel/rendering/RenderItem.h>
#include <Korvel/rendering/RenderQueue.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/rendering/Sprite.h>
#include <Korvel/rendering/TextMesh.h>

#include <Platform/Graphics/GLExecutor.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Korvel;

namespace
{
	using RendererResourceTest = KorvelTest::RendererFixture<96, 64>;

	// Two half floats of the lookup texture's texel.
	std::pair<float, float> ReadLookup(const Texture& aTexture, uint32_t aX, uint32_t aY)
	{
		std::vector<uint8_t> bytes;
		// Reads back all of mip 0 and decodes one texel; the device needs a current GL context, so
		// the call takes one when not already on the GL thread, then releases it.
		Gfx::Device* device = Renderer::Get()->GetDevice();
		if (!device->IsGLThread())
			device->MakeCurrent();
		EXPECT_TRUE(device->GetImmediateContext().GetExecutor()->ReadTexture(*aTexture.myTexture, 0, bytes));
		device->ReleaseCurrent();
		uint16_t half[2];
		// Texels are packed four bytes each (two halves) in rows of 512, the width the caller
		// asserts; texel (500, 8) starts at byte (8 * 512 + 500) * 4 = 18384.
		std::memcpy(half, bytes.data() + (size_t(aY) * 512 + aX) * 4, 4);
		auto toFloat = [](uint16_t aHalf) {
			// Decodes an IEEE half from its 5-bit exponent with bias 15 and its 10-bit mantissa,
			// and takes the subnormal form when the exponent is 0; 0x3C00 has exponent 15 and
			// mantissa 0, which gives (1 + 0) * 2^0 = 1.0.
			const int exponent = (aHalf >> 10) & 0x1F;
			const float mantissa = float(aHalf & 0x3FF) / 1024.0f;
			return exponent == 0 ? mantissa * std::ldexp(1.0f, -14) : (1.0f + mantissa) * std::ldexp(1.0f, exponent - 15);
		};
		return {toFloat(half[0]), toFloat(half[1])};
	}
}

TEST_F(RendererResourceTest, StartUpMakesTheLookupTableMaterialsFontsAndSky)
{
	Renderer& renderer = *Renderer::Get();
	const Texture& lookup = renderer.GetBrdfLookupTable();
	ASSERT_NE(lookup.myTexture, nullptr);
	EXPECT_EQ(lookup.myTexture->GetDesc().width, 512u);
	EXPECT_EQ(lookup.myTexture->GetDesc().format, Gfx::Format::R16G16_Float);
	// Smooth surfaces seen head-on reflect F0 fully (scale near 1, bias near 0);
	// rough ones at grazing angles reflect little.
	const auto [scale, bias] = ReadLookup(lookup, 500, 8);
	EXPECT_GT(scale, 0.8f);
	EXPECT_LT(bias, 0.1f);
	// The swapped coordinates probe the opposite corner of the table, and its scale plus bias must
	// come out smaller than the smooth corner's.
	const auto [roughScale, roughBias] = ReadLookup(lookup, 8, 500);
	EXPECT_LT(roughScale + roughBias, scale + bias);

	struct MaterialCase
	{
		const Material* material;
		const char* name;
		MaterialDomain domain;
	};
	// Each built-in material must carry its name, its domain and a pipeline state named after it;
	// the font material is a forward one.
	const MaterialCase materials[] = {
		{renderer.GetDefaultForwardMaterial(), "DefaultForwardMaterial", MaterialDomain::Forward},
		{renderer.GetDefaultDeferredMaterial(), "DefaultDeferredMaterial", MaterialDomain::Deferred},
		{renderer.GetFontMaterial(), "FontMaterial", MaterialDomain::Forward},
	};
	for (const MaterialCase& c : materials)
	{
		ASSERT_NE(c.material, nullptr) << c.name;
		EXPECT_EQ(c.material->GetName(), c.name);
		EXPECT_EQ(c.material->GetDomain(), c.domain) << c.name;
		EXPECT_EQ(c.material->GetPipelineState().myName, c.name);
	}
	EXPECT_EQ(renderer.GetDefaultDeferredMaterial()->GetTexture("AlbedoTexture"), AssetManager::Get()->GetDefaultAlbedoTexture());
	EXPECT_EQ(renderer.GetDefaultForwardMaterial()->GetTexture("AlbedoTexture"), AssetManager::Get()->GetDefaultAlbedoTexture());

	// Both bundled fonts must load with a glyph for 'A' that advances and has a non-empty atlas
	// rectangle, plus an atlas view to sample.
	for (const char* name : {"king", "MagnificentSerif"})
	{
		const Font* font = renderer.GetFont(name);
		ASSERT_NE(font, nullptr) << name;
		EXPECT_GT(font->myLineHeight, 1.0f) << name;
		ASSERT_EQ(font->myGlyphs.count('A'), 1u) << name;
		const Glyph& glyph = font->myGlyphs.at('A');
		EXPECT_GT(glyph.myAdvance, 0.3f) << name;
		EXPECT_GT(glyph.myAtlasRight, glyph.myAtlasLeft) << name;
		EXPECT_GT(glyph.myAtlasTop, glyph.myAtlasBottom) << name;
		EXPECT_NE(font->myAtlas.myShaderResourceView, nullptr) << name;
	}
	EXPECT_EQ(renderer.GetFont("King"), nullptr) << "font names are exact";
	ASSERT_NE(renderer.GetDebugText(), nullptr);
	// At start the debug text holds the first font's name and has size 0; the debug view test
	// shows that size 0 goes with view 0.
	EXPECT_EQ(renderer.GetDebugText()->GetText(), "king");
	EXPECT_EQ(renderer.GetDebugText()->GetSize(), 0.0f);

	ASSERT_NE(renderer.GetSkyboxItem(), nullptr);
	// This is a reference to the item's own pointer, so the checks after SetSkybox follow whatever
	// model it leaves there.
	const std::shared_ptr<Model>& sky = renderer.GetSkyboxItem()->myModel;
	ASSERT_NE(sky, nullptr);
	EXPECT_EQ(sky->GetName(), "Skybox");
	EXPECT_EQ(sky->GetMeshAsset(), AssetManager::Get()->GetDefaultSkyboxMesh());
	EXPECT_EQ(sky->GetMaterials()[0], AssetManager::Get()->GetDefaultSkyboxMaterial());
	EXPECT_EQ(renderer.GetEnvironmentTexture(), AssetManager::Get()->GetDefaultCubeMap());
	ASSERT_NE(renderer.GetBlueNoiseTexture(), nullptr);
	EXPECT_EQ(renderer.GetBlueNoiseTexture()->GetTexture().myTexture->GetDesc().width, 128u);

	// A mesh name no asset has and no material: the default mesh with an empty slot.
	renderer.SetSkybox("SM_NoSuchSky", "");
	EXPECT_EQ(sky->GetMeshAsset(), AssetManager::Get()->GetDefaultSkyboxMesh());
	EXPECT_EQ(sky->GetMaterials()[0], nullptr);
	// An unknown cube map name leaves the default environment in place.
	renderer.SetEnvironmentTexture("T_NoSuchCube");
	EXPECT_EQ(renderer.GetEnvironmentTexture(), AssetManager::Get()->GetDefaultCubeMap());
}

TEST_F(RendererResourceTest, GeometryUploadsLazilyAndInstancesGrow)
{
	Renderer& renderer = *Renderer::Get();
	// The render mesh below is reached by reference, so the buffers cleared next are this shared
	// asset's own.
	std::shared_ptr<MeshAsset> sky = AssetManager::Get()->GetDefaultSkyboxMesh();
	ASSERT_NE(sky, nullptr);
	Model model;
	model.Init("Crate", sky);
	Mesh& mesh = sky->GetRenderMesh();
	// Emptying both buffers makes the next upload create them, so their names come from whichever
	// model uploads first.
	mesh.GetVertexBuffer() = Buffer{};
	mesh.GetIndexBuffer() = Buffer{};
	ASSERT_TRUE(renderer.UploadModel(model));
	EXPECT_EQ(mesh.GetVertexBuffer().myName, "Crate_VX") << "named after the model drawn first";
	EXPECT_EQ(mesh.GetIndexBuffer().myName, "Crate_IX");
	// The vertex buffer is sized at one MeshVertex per vertex, with nothing extra.
	EXPECT_EQ(mesh.GetVertexBuffer().mySize, mesh.GetVertices().size() * sizeof(MeshVertex));
	ASSERT_TRUE(renderer.UploadMesh(mesh));
	EXPECT_EQ(mesh.GetVertexBuffer().myName, "Crate_VX") << "made once";

	// A mesh without indices makes its vertex buffer once and never draws.
	Mesh empty;
	empty.SetName("Empty");
	empty.SetData({SubMesh{}}, std::vector<MeshVertex>(3), {}, {}, {});
	EXPECT_FALSE(renderer.UploadMesh(empty));
	// Kept so the check below can show that the second failing upload reuses this vertex buffer
	// instead of creating a new one.
	const std::shared_ptr<Gfx::Buffer> first = empty.GetVertexBuffer().myBuffer;
	EXPECT_FALSE(renderer.UploadMesh(empty));
	EXPECT_EQ(empty.GetVertexBuffer().myBuffer, first);
	// New data drops the buffers.
	empty.SetData({SubMesh{}}, std::vector<MeshVertex>(3), {0, 1, 2}, {}, {});
	EXPECT_FALSE(empty.GetVertexBuffer().IsCreated());

	// Texts upload when dirty; an empty glyph list stays dirty.
	TextMesh text("Caption");
	text.SetText("Hi");
	ASSERT_TRUE(renderer.UploadText(text));
	EXPECT_FALSE(text.IsDirty());
	EXPECT_EQ(text.GetVertexBuffer().myName, "Caption_VX");
	// Two glyphs give two quads of six indices each: 2 * 6 = 12.
	EXPECT_EQ(text.GetIndices().size(), 12u);
	text.SetText("");
	EXPECT_FALSE(renderer.UploadText(text));
	EXPECT_TRUE(text.IsDirty());

	Sprite sprite;
	sprite.myMaterial = std::make_shared<MaterialInstanceAsset>();
	// The instance's parent is the default sprite material, and the instance buffer is named from
	// the instance name followed by "_Sprite_VX".
	sprite.myMaterial->SetParent("MI_Sprite", AssetManager::Get()->GetAsset<MaterialAsset>("M_DefaultSprite"));
	ASSERT_TRUE(renderer.UploadSprite(sprite));
	EXPECT_EQ(sprite.myInstanceBuffer.myName, "MI_Sprite_Sprite_VX");
	EXPECT_EQ(sprite.myInstanceBuffer.mySize, 48u);

	// 150 instances grow the 100-element buffer to exactly 150; 10 keep it.
	GraphicsCommandList list;
	ASSERT_TRUE(renderer.CreateCommandList("CommandList_0", list));
	const Camera camera(90.0f, 1.0f, 1000.0f, 96, 64);
	// Each item gets its own model over the shared mesh, so each one counts as a separate
	// instance.
	std::vector<RenderItem> items(150);
	for (RenderItem& item : items)
	{
		item.myModel = std::make_shared<Model>();
		item.myModel->Init("Crate", sky);
	}
	// A 100-element buffer in 6400 bytes puts one instance at 64 bytes, so 150 instances need 150
	// * 64 = 9600.
	EXPECT_EQ(renderer.GetGlobalInstanceBuffer().mySize, 6400u);
	// The larger count runs first, so the second pass with 10 instances shows that the buffer does
	// not shrink back.
	for (const size_t count : {size_t(150), size_t(10)})
	{
		RenderQueue queue;
		for (size_t i = 0; i < count; ++i)
			queue.SubmitModel(&items[i]);
		queue.Prepare({0.0f, 0.0f, 0.0f});
		// Each pass records a whole frame into the same list and finishes it; only the list left
		// after the loop is executed.
		list.Begin();
		renderer.BeginFrame(list);
		renderer.RenderFrame(list, camera, queue, 0.0f, 0.0f);
		ASSERT_TRUE(list.Finish());
		EXPECT_EQ(renderer.GetGlobalInstanceBuffer().mySize, 9600u) << count << " instances";
	}
	renderer.ExecuteCommandList(list);
	list.Begin();
}

TEST_F(RendererResourceTest, SwitchesCycleAndNameTheDebugView)
{
	Renderer& renderer = *Renderer::Get();
	// Stepping backward from mode 0 wraps to 3, and stepping forward from 3 wraps back to 0.
	renderer.CycleTonemapper(false);
	EXPECT_EQ(renderer.GetTonemapMode(), 3);
	renderer.CycleTonemapper(true);
	EXPECT_EQ(renderer.GetTonemapMode(), 0);

	// Backward from view 0 wraps to 9, which shows that view's name at size 25; one more backward
	// step shows view 8's name.
	renderer.CycleDebugView(false);
	EXPECT_EQ(renderer.GetDebugView(), 9);
	EXPECT_EQ(renderer.GetDebugText()->GetText(), "SSAO");
	EXPECT_EQ(renderer.GetDebugText()->GetSize(), 25.0f);
	renderer.CycleDebugView(false);
	EXPECT_EQ(renderer.GetDebugText()->GetText(), "Effects (emissive)");
	// Two forward steps go from 8 to 9, then from 9 to 0.
	renderer.CycleDebugView(true);
	renderer.CycleDebugView(true);
	EXPECT_EQ(renderer.GetDebugView(), 0);
	EXPECT_EQ(renderer.GetDebugText()->GetSize(), 0.0f);
	EXPECT_EQ(renderer.GetDebugText()->GetText(), "SSAO") << "view 0 hides the text and keeps it";

	const bool ssao = renderer.IsSSAOEnabled();
	renderer.ToggleSSAO();
	EXPECT_NE(renderer.IsSSAOEnabled(), ssao);
	// Bloom and FXAA must start enabled, since one toggle turns each off; SSAO's starting state is
	// read first instead.
	renderer.ToggleBloom();
	EXPECT_FALSE(renderer.IsBloomEnabled());
	renderer.ToggleFXAA();
	EXPECT_FALSE(renderer.IsFXAAEnabled());
	// Fade and damage time are written straight into the game buffer data.
	renderer.SetFadeValue(0.25f);
	renderer.SetDamageTime(3.0f);
	EXPECT_EQ(renderer.GetGameBufferData().myFadeValue, 0.25f);
	EXPECT_EQ(renderer.GetGameBufferData().myDamageTime, 3.0f);
}

TEST(RendererLifetime, DestroyClearsThePointerAndASecondCreateKeepsTheFirst)
{
	// No fixture runs here, so no renderer exists when the test starts.
	EXPECT_EQ(Renderer::Get(), nullptr);
	Renderer::Create();
	Renderer* first = Renderer::Get();
	// A second Create while a renderer exists leaves the first one in place.
	Renderer::Create();
	EXPECT_EQ(Renderer::Get(), first);
	Renderer::Destroy();
	EXPECT_EQ(Renderer::Get(), nullptr);
	// A second Destroy with no renderer left must go through without failing.
	Renderer::Destroy();
}
