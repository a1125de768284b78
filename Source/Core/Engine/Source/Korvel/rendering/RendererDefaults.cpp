// The renderer's own resources besides targets and states: the default
// forward and deferred materials, the BRDF lookup table rendered once at
// start-up, the sky, and the switches the debug keys flip.
#include "Korvel/rendering/Material.h"
#include "Korvel/rendering/Model.h"
#include "Korvel/rendering/RenderItem.h"
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/TextMesh.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/level/LevelSky.h>

#include <fmt/format.h>

namespace Korvel
{
	namespace
	{
		// One row per default material; CreateDefaultMaterials builds one pipeline from each row,
		// and the row's domain decides which renderer member receives the result.
		struct DefaultMaterialRow
		{
			const char* name;
			const char* pixelShader;
			MaterialDomain domain;
			BlendMode blend;
		};

		// With these two rows, the forward row fills myDefaultForwardMaterial and the deferred row
		// fills myDefaultDeferredMaterial. A second row of the same domain would overwrite the
		// first one's material.
		constexpr DefaultMaterialRow DefaultMaterialRows[] = {
			{"DefaultForwardMaterial", "Forward_Default_Lit_PS", MaterialDomain::Forward, BlendMode::Alpha},
			{"DefaultDeferredMaterial", "Deferred_Default_PS", MaterialDomain::Deferred, BlendMode::Opaque},
		};

		// In DebugView order; the lit picture has no name.
		constexpr const char* DebugViewNames[Renderer::DebugViewCount] = {
			"", "Albedo", "Roughness", "Metalness", "Ambient Occlusion Texture", "Directional Light Shadows",
			"Normal Tangent", "Normal World Space", "Effects (emissive)", "SSAO",
		};
	}

	// Builds the rows in table order and stops at the first failure. If the deferred row fails,
	// the forward material stays assigned, and the function returns false. Both materials share
	// the vertex shader "Default_VS" and the same three default textures.
	bool Renderer::CreateDefaultMaterials()
	{
		AssetManager* assets = AssetManager::Get();
		// These textures line up index by index with the slot names below. For example,
		// textures[1] is bound to "NormalTexture".
		const std::shared_ptr<TextureAsset> textures[3] = {
			assets->GetDefaultAlbedoTexture(), assets->GetDefaultNormalTexture(), assets->GetDefaultMaterialTexture()};
		const char* const slots[3] = {"AlbedoTexture", "NormalTexture", "MaterialTexture"};
		for (const DefaultMaterialRow& row : DefaultMaterialRows)
		{
			MaterialPSO pso;
			pso.Name = row.name;
			pso.VertexShader = assets->GetAsset<ShaderAsset>("Default_VS");
			pso.PixelShader = assets->GetAsset<ShaderAsset>(row.pixelShader);
			pso.Domain = static_cast<uint8_t>(row.domain);
			pso.BlendMode = static_cast<uint8_t>(row.blend);
			pso.PrimitiveTopology = Topology::TriangleList;
			pso.RasterizerState = static_cast<uint8_t>(RasterizerMode::FillSolidCullBack);
			pso.DepthStencilState = static_cast<uint8_t>(DepthStencilMode::ReadWrite);
			auto material = std::make_shared<Material>();
			// Both shaders are checked before CreateMaterialPipeline is called. The material
			// object already exists, so a successful build fills it in place.
			if (!pso.VertexShader || !pso.PixelShader || !CreateMaterialPipeline(pso, *material))
			{
				fmt::print("Renderer: the default material \"{}\" could not be built (\"Default_VS\" or \"{}\" missing or broken)\n",
					row.name, row.pixelShader);
				return false;
			}
			for (int i = 0; i < 3; ++i)
			{
				// A missing default texture leaves its slot empty.
				if (!textures[i])
					fmt::print("Renderer: default material \"{}\" has no {} (its default texture is missing)\n", row.name, slots[i]);
				// SetTexture also runs for a missing texture, so the slot is set empty rather than
				// skipped.
				material->SetTexture(slots[i], textures[i]);
			}
			(row.domain == MaterialDomain::Forward ? myDefaultForwardMaterial : myDefaultDeferredMaterial) = std::move(material);
		}
		// Reached only when every row built its pipeline and was stored.
		return true;
	}

	// Records a one-off command list, builds a pipeline from a full-screen vertex shader and the
	// BRDF pixel shader, renders into a 512 by 512 two-channel 16-bit float target, and runs the
	// list on the immediate context. BeginFrame later binds the result at pixel register 99. Each
	// failure prints a message and returns false before anything is executed.
	bool Renderer::RenderBrdfLookupTable()
	{
		GraphicsCommandList list;
		if (!myGraphicsDevice->CreateCommandList("InitCommandList", list))
		{
			fmt::print("Renderer: the start-up command list could not be made\n");
			return false;
		}
		// Begin must come before any command is recorded on the list.
		list.Begin();

		AssetManager* assets = AssetManager::Get();
		const std::shared_ptr<ShaderAsset> vertex = assets->GetAsset<ShaderAsset>("FullTexture_VS");
		const std::shared_ptr<ShaderAsset> pixel = assets->GetAsset<ShaderAsset>("BRDF_LUT_PS");
		PipelineStateDesc desc;
		desc.myName = "LUT PSO";
		// A missing shader or missing bytecode leaves myData null, and the check below reports
		// that.
		if (vertex && vertex->GetShader().myBytecode)
			desc.myVertexShader = {vertex->GetShader().myBytecode->data(), vertex->GetShader().myBytecode->size()};
		if (pixel && pixel->GetShader().myBytecode)
			desc.myPixelShader = {pixel->GetShader().myBytecode->data(), pixel->GetShader().myBytecode->size()};
		// Draw(4, 0) with a triangle strip makes two triangles. No vertex buffer is set on this
		// list.
		desc.myTopology = Topology::TriangleStrip;
		PipelineState state;
		if (!desc.myVertexShader.myData || !desc.myPixelShader.myData || !myGraphicsDevice->CreatePipelineState(desc, state))
		{
			fmt::print("Renderer: the BRDF lookup pipeline could not be made (\"FullTexture_VS\" or \"BRDF_LUT_PS\" missing or broken)\n");
			return false;
		}

		// Emptied first, so a repeated call fills a fresh texture description.
		myBrdfLookupTable = {};
		// An all-zero clear colour for the texture. The clear recorded below uses it before the
		// draw.
		const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
		if (!myGraphicsDevice->CreateTexture("LUT", 512.0f, 512.0f, uint32_t(Gfx::Format::R16G16_Float),
				TextureFlags::ShaderResource | TextureFlags::RenderTarget, myBrdfLookupTable, clear))
		{
			fmt::print("Renderer: the BRDF lookup texture could not be made\n");
			return false;
		}
		list.ClearRenderTarget(myBrdfLookupTable);
		list.SetPSO(state);
		list.SetRenderTarget(&myBrdfLookupTable, nullptr);
		list.Draw(4, 0);
		// The finished list is needed before anything can be executed; a failed Finish returns
		// before the immediate context is touched.
		if (!list.Finish())
		{
			fmt::print("Renderer: the start-up command list could not be finished\n");
			return false;
		}
		// Before the render thread exists: this thread holds the context.
		myGraphicsDevice->GetImmediateContext()->ExecuteCommandList(list.GetFinishedList(), false);
		return true;
	}

	// Does nothing when there is no sky item or no asset manager. A mesh name that is not found
	// falls back to the default sky mesh. A material name that is not found falls back to the
	// default sky material. An empty material name leaves slot 0 empty, so DrawSubMeshes draws the
	// sky with the default deferred material, and UniformSkyColour declines the flat clear.
	void Renderer::SetSkybox(std::string_view aMesh, std::string_view aMaterial)
	{
		AssetManager* assets = AssetManager::Get();
		if (!mySkyboxItem || assets == nullptr)
			return;
		std::shared_ptr<MeshAsset> mesh = assets->GetAsset<MeshAsset>(aMesh);
		std::shared_ptr<MaterialAsset> material;
		if (!aMaterial.empty())
		{
			material = assets->GetAsset<MaterialAsset>(aMaterial);
			if (!material)
				material = assets->GetDefaultSkyboxMaterial();
		}
		if (!mesh)
			mesh = assets->GetDefaultSkyboxMesh();
		// A mesh with no sub-meshes counts as missing. Resetting the model makes RenderFrame skip
		// the sky draw and only clear the lit scene.
		if (!mesh || mesh->GetRenderMesh().GetSubMeshes().empty())
		{
			fmt::print("Renderer: no skybox mesh (\"{}\", nor the default \"SM_Skybox\"); the sky is not drawn\n", aMesh);
			mySkyboxItem->myModel.reset();
			return;
		}
		// The model is created once and then re-initialised in place on later calls.
		if (!mySkyboxItem->myModel)
			mySkyboxItem->myModel = std::make_shared<Model>();
		mySkyboxItem->myModel->Init("Skybox", mesh);
		mySkyboxItem->myModel->SetMaterial(0, material);
	}

	// Restores the engine's own sky mesh and sky material by name.
	void Renderer::ResetSkybox() { SetSkybox("SM_Skybox", "M_Default_Skybox"); }

	// An unknown name, or a missing asset manager, keeps the current environment texture.
	void Renderer::SetEnvironmentTexture(std::string_view aName)
	{
		if (AssetManager* assets = AssetManager::Get())
			if (std::shared_ptr<TextureAsset> texture = assets->GetAsset<TextureAsset>(aName))
				myEnvironmentTexture = std::move(texture);
	}

	// Compares the level's sky with the names applied last, so lookups only happen when the
	// settings change. BeginFrame calls this every frame. The applied names are stored before the
	// lookup, so a name that fails to resolve is not retried on every frame.
	void Renderer::ApplyLevelSky()
	{
		// The level loader records the sky of the level's settings; the renderer
		// takes it over here, on the thread that records frames.
		const SkySettings sky = LevelSky::Get();
		if (sky.skyboxModel != myAppliedSkyMesh || sky.skyboxMaterial != myAppliedSkyMaterial)
		{
			myAppliedSkyMesh = sky.skyboxModel;
			myAppliedSkyMaterial = sky.skyboxMaterial;
			SetSkybox(sky.skyboxModel, sky.skyboxMaterial);
		}
		if (sky.environmentTexture != myAppliedEnvironment)
		{
			myAppliedEnvironment = sky.environmentTexture;
			// An empty name selects the default cube map. If that is also missing, the previous
			// environment texture stays bound.
			if (sky.environmentTexture.empty())
			{
				if (std::shared_ptr<TextureAsset> cube = AssetManager::Get()->GetDefaultCubeMap())
					myEnvironmentTexture = std::move(cube);
			}
			else
			{
				SetEnvironmentTexture(sky.environmentTexture);
			}
		}
	}

	// Four modes in a ring. Adding 3 modulo 4 steps back by one: mode 0 goes to 3, and mode 2 goes
	// to 1.
	void Renderer::CycleTonemapper(bool aForward) { myTonemapMode = uint8_t((myTonemapMode + (aForward ? 1 : 3)) % 4); }

	// Wraps at both ends. Stepping back from None reaches the last view, and stepping forward from
	// the last view reaches None. None hides the caption by shrinking its text to size 0. Albedo,
	// NormalWorldSpace, Effects and SSAO reset it to the default size. The other views keep
	// whatever size the previous view left.
	void Renderer::CycleDebugView(bool aForward)
	{
		int view = int(myDebugView) + (aForward ? 1 : -1);
		if (view < 0)
			view = DebugViewCount - 1;
		if (view >= DebugViewCount)
			view = 0;
		myDebugView = DebugView(view);
		// Without a caption mesh, only the view switches.
		if (!myDebugText)
			return;
		if (myDebugView == DebugView::None)
		{
			myDebugText->SetSize(0.0f);
			return;
		}
		if (myDebugView == DebugView::Albedo || myDebugView == DebugView::NormalWorldSpace || myDebugView == DebugView::Effects ||
			myDebugView == DebugView::SSAO)
			myDebugText->SetSize(TextMesh::DefaultSize);
		// view is already wrapped into range, so it indexes the name table directly.
		myDebugText->SetText(DebugViewNames[view]);
	}

	// Any index past the table gets the same empty name as the lit picture.
	const char* Renderer::GetDebugViewName(uint8_t aView) { return aView < DebugViewCount ? DebugViewNames[aView] : ""; }
}
