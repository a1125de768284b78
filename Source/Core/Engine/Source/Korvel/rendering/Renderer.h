#pragma once
// The engine's one renderer: the graphics device and swap chain, the frame's
// render targets, G-buffer, constant buffers, samplers, the global instance
// buffer, the built-in shaders and fixed pipeline states, fonts, default
// materials, the BRDF lookup table, the sky, the switches, and the frame
// recording with its passes. Frames are recorded on the main thread into a
// command list that the render thread executes and presents.
#include "Korvel/rendering/ConstantBuffers.h"
#include "Korvel/rendering/DebugView.h"
#include "Korvel/rendering/GraphicsCommandList.h"
#include "Korvel/rendering/GraphicsDevice.h"
#include "Korvel/rendering/MaterialDomain.h"
#include "Korvel/rendering/OverlayFrameKey.h"
#include "Korvel/rendering/RenderQueue.h"
#include "Korvel/rendering/RendererPipelineStates.h"
#include "Korvel/rendering/ShadowCascades.h"
#include "Korvel/rendering/ViewBounds.h"

#include <CommonUtilities/Hash.h>
#include <CommonUtilities/Matrix4x4.h>

#include <array>
#include <optional>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct SDL_Window;

namespace Korvel
{
	class Camera;
	class DirectionalLightInstance;
	class LightInstance;
	class Material;
	class Mesh;
	class Model;
	class ParticleSystem;
	class ShaderAsset;
	class CullingVolume;
	class TextMesh;
	class TextureAsset;
	struct AnimatedRenderItem;
	struct Font;
	struct MaterialPSO;
	struct RenderItem;
	struct ScreenBounds;
	struct ScreenView;
	struct Sprite;

	// The Frame Buffer (b0) as the frame writes it.
	struct FrameBufferData
	{
		CommonUtilities::Matrix4x4<float> myView;
		CommonUtilities::Matrix4x4<float> myProjection;
		float myCameraPosition[3] = {0.0f, 0.0f, 0.0f};
		float myTotalTime = 0.0f;
		float myDeltaTime = 0.0f;
		int32_t myShadowLightSlot = 0;
		int32_t myClientSize[2] = {0, 0};
		int32_t myBackBufferSize[2] = {0, 0};
		float myNearPlane = 0.0f;
		float myFarPlane = 0.0f;
	};
	static_assert(sizeof(FrameBufferData) == 176);

	// The Object Buffer (b1) of one draw.
	struct ObjectBufferData
	{
		CommonUtilities::Matrix4x4<float> myWorld;
		CommonUtilities::Matrix4x4<float> myNormalMatrix;
		int32_t mySkinned = 0;
		float myBoundsMin[3] = {0.0f, 0.0f, 0.0f};
		float myBoundsMax[3] = {0.0f, 0.0f, 0.0f};
		int32_t myObjectId = -1;
		int32_t myMaterialIndex = -1;
		int32_t myPad[3] = {0, 0, 0};
	};
	static_assert(sizeof(ObjectBufferData) == 176);

	// The Light Batch Index Buffer (b11): up to eight light slots, -1 for none.
	struct LightBatchData
	{
		int32_t mySlots[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
		int32_t myCount = 0;
		// 1 when the environment map is one colour at every level and face.
		int32_t myFlatEnvironment = 0;
		// Point lights listed after the counted ones, for the first pass.
		int32_t myPointCount = 0;
		int32_t myPad = 0;
	};
	static_assert(sizeof(LightBatchData) == 48);

	// The Emitter Buffer (b10) of one emitter's draw.
	struct EmitterBufferData
	{
		uint32_t mySheetTiles[2] = {1, 1};
		float mySoftness = 0.0f;
		uint32_t myUseSoftParticles = 0;
		uint32_t myUseChannelMask = 0;
		uint32_t myAdditive = 0;
		uint32_t myUsePosterization = 0;
		int32_t myPosterizationSteps = 0;
		float myPosterizationFade = 0.0f;
		float myPad[3] = {0.0f, 0.0f, 0.0f};
	};
	static_assert(sizeof(EmitterBufferData) == 48);

	class Renderer
	{
	public:
		// The light records the Light Buffer holds; later lights take no part.
		static constexpr uint32_t MaxLights = 60;
		static constexpr uint32_t LightBatchSize = 8;
		static constexpr uint8_t DebugViewCount = uint8_t(DebugView::Count);

		// Makes the renderer when there is none; a second call does nothing.
		static void Create();
		// Null before Create and after Destroy.
		static Renderer* Get();
		static void Destroy();

		Renderer();
		~Renderer();

		// Main thread, once, after the asset manager is up (the built-in
		// shaders, default textures and fonts come through it). False when the
		// device cannot be made or a start-up resource fails (a line on stdout
		// names it). Leaves the GL context free for the render thread.
		bool Init(SDL_Window* aWindow);
		// Empties and destroys everything the renderer made, device objects last.
		void ReleaseResources();

		// Render thread, under the application mutex. A list that holds no
		// finished command list (its Finish failed) is skipped with a line on stdout.
		void ExecuteCommandList(GraphicsCommandList& aList);
		void Present();

		bool IsVsyncEnabled() const { return myVsync.load(); }
		void SetVsync(bool aVsync) { myVsync.store(aVsync); }
		// The back buffer's size as measured at start-up.
		std::pair<uint32_t, uint32_t> GetBackBufferSize() const;
		// The window's client size now.
		std::pair<int32_t, int32_t> GetClientSize() const;

		bool CreateCommandList(std::string_view aName, GraphicsCommandList& aList);
		bool CreateVertexBuffer(std::string_view aName, uint32_t aStride, uint32_t aCount, Buffer& aBuffer);
		// Size: a multiple of 16 (else the program stops), at most 65536 bytes.
		bool CreateConstantBuffer(ConstantBufferSlot aSlot, std::string_view aName, uint32_t aSize);
		// The blue-noise texture, constant buffers and PostProcess data.
		bool CreateResources();
		// The depth copies, screen targets and G-buffer, sized to the window.
		bool CreateScreenTargets();
		// Fetches the built-in shaders through the asset manager and keeps
		// them (an empty place for each that is missing or fails to compile).
		void PreloadShaders();
		// The fixed pipeline states, in table order; false (with a line on
		// stdout) at the first that cannot be made.
		bool CreatePipelineStates();
		// Row aRow of the fixed pipeline table with aPixelShader as its pixel shader.
		bool CreateFixedPipelineState(size_t aRow, const char* aPixelShader, std::unique_ptr<PipelineState>& aState, bool aScissor = false);
		// Makes again, in place, each fixed pipeline state one of whose shaders
		// was reloaded since it was made; one that cannot be made keeps the
		// state it had, with a line on stdout. Checks nothing while the
		// registry's reload count stands still.
		void FollowFixedShaderReloads();

		// A texture file (relative to the asset root, or absolute) into aTexture.
		bool LoadTexture(const std::filesystem::path& aPath, Texture& aTexture);
		// A shader file compiled for aStage into aShader (left as it was on failure).
		bool CompileShaderFile(std::string_view aName, ShaderStage aStage, std::string_view aPath, Shader& aShader);
		bool CreateShadowMap(std::string_view aName, uint32_t aSize, Texture& aTexture, bool aCube);
		bool CreateShadowMapArray(std::string_view aName, uint32_t aSize, uint32_t aLayers, Texture& aArray, Texture* aLayerTargets);
		// The block minima of a cascade array of aLayers layers of aSize texels.
		bool CreateCascadeMinima(uint32_t aSize, uint32_t aLayers, Texture& aMinima);

		// Materials: builds aPSO's pipeline into aMaterial with the parameter
		// layout and texture slots reflected from its shaders (replacing the
		// ones it had). False, with the material unchanged, when the domain is
		// unknown, the device refuses the pipeline or the layout does not fit.
		bool CreateMaterialPipeline(const MaterialPSO& aPSO, Material& aMaterial);
		// A copy of aParent under a new name with a pipeline of its own, its
		// parameter values and its texture references. The copy is built from
		// the shaders as they now are, so values and textures go over by name
		// as in FollowShaderReloads (a parent not drawn since a reload of its
		// shaders is still laid out for the old code).
		bool CreateMaterialInstance(const Material& aParent, std::string_view aName, Material& aMaterial);
		// Builds a material's pipeline again when one of its shaders was
		// reloaded since it was built (none otherwise), so every holder draws
		// with the shaders as they now are. Parameter values and textures go
		// over by name; a build that fails keeps the old pipeline with a line
		// on stdout. Main thread; waits for a running level load to end.
		void FollowShaderReloads(const Material& aMaterial);

		// Fonts under "EngineAssets/Font": every "<name>.json" and "T_<name>.dds".
		void InitFonts();
		void LoadFonts();
		// One font into the table (an existing entry of the name is filled
		// again); true when its atlas loaded.
		bool LoadFont(std::string_view aJsonName, std::string_view aAtlasPath, std::string_view aName);
		// Null when the table has no font of that exact name.
		const Font* GetFont(std::string_view aName) const;

		// The sky: the skybox item gets a model named "Skybox" on the mesh
		// asset (default "SM_Skybox") with the material in slot 0 (default
		// "M_Default_Skybox"; an empty name leaves the slot empty).
		void SetSkybox(std::string_view aMesh, std::string_view aMaterial);
		void ResetSkybox();
		// A texture asset name that does not exist keeps the current map.
		void SetEnvironmentTexture(std::string_view aName);

		// Lazy geometry uploads: false when the geometry cannot be made (the
		// item is skipped this frame and tried again next time).
		bool UploadMesh(Mesh& aMesh);
		bool UploadModel(Model& aModel);
		bool UploadText(TextMesh& aText);
		bool UploadSprite(Sprite& aSprite);

		// The frame: BeginFrame clears the targets and binds the frame-wide
		// samplers and textures, RenderFrame records every pass from the
		// prepared queue.
		void BeginFrame(GraphicsCommandList& aList);
		void RenderFrame(GraphicsCommandList& aList, const Camera& aCamera, RenderQueue& aQueue, float aTotalTime, float aDeltaTime);
		// A frame without anything 3D (no scene content in the queue): the
		// back buffer cleared, then the sprites, texts and videos drawn as
		// RenderFrame's overlays draw them; no scene pass runs. In place of
		// BeginFrame and RenderFrame.
		void RenderOverlayFrame(GraphicsCommandList& aList, const Camera& aCamera, RenderQueue& aQueue, float aTotalTime, float aDeltaTime);
		void UpdateFrameBuffer(const Camera& aCamera, float aDeltaTime, float aTotalTime, GraphicsCommandList& aList);
		// Uploads aSize bytes into the buffer of slot aKey and binds it at
		// aRegister for the stages (ShaderStageMask); false when the slot has
		// no buffer or the upload fails.
		bool UpdateConstantBuffer(GraphicsCommandList& aList, uint8_t aKey, const void* aData, size_t aSize, uint32_t aRegister,
			uint32_t aStages);

		// The post-processing chain from "HDRBuffer" to the output target, as
		// RenderFrame records it after the particles (public so that it can be
		// timed alone). False when the frame ends in a debug view (no overlays then).
		bool RenderPostProcessing(GraphicsCommandList& aList);

		// Model draws, for the passes of aDomain.
		void DrawInstanced(Mesh& aMesh, const InstanceRunLists& aRuns, MaterialDomain aDomain, GraphicsCommandList& aList);
		void DrawItem(RenderItem& aItem, MaterialDomain aDomain, GraphicsCommandList& aList);
		// With the item's bones (the Animation Buffer) and its actor as object id.
		void DrawAnimatedItem(AnimatedRenderItem& aItem, MaterialDomain aDomain, GraphicsCommandList& aList);
		// Pipeline state (built again first when a shader was reloaded),
		// parameter block (when it has parameters) and the eleven texture
		// slots at t0 to t10.
		void BindMaterial(const Material& aMaterial, GraphicsCommandList& aList);

		// Deferred geometry and lighting.
		void UpdateLightBuffer(const std::vector<LightInstance*>& aLights, GraphicsCommandList& aList);
		// Slots aFirst to aEnd - 1; at most eight (else the program stops).
		void UploadLightBatch(uint32_t aFirst, uint32_t aEnd, GraphicsCommandList& aList);
		// The given slots as the batch (at most eight).
		void UploadLightList(const int32_t* aSlots, uint32_t aCount, GraphicsCommandList& aList, uint32_t aPointCount = 0);
		// The environment map holds one colour at every level and face.
		bool IsEnvironmentFlat() const;
		void RenderGBuffer(RenderQueue& aQueue, const std::vector<AnimatedRenderItem*>& aAnimated, const Camera& aCamera, GraphicsCommandList& aList);
		void RenderDeferredLights(RenderQueue& aQueue, const Camera& aCamera, GraphicsCommandList& aList, const DirectionalLightInstance* aShadowLight);
		// A pass of the scene (see the pipeline-state table) onto aTarget within
		// aBounds; with empty bounds only the state is set.
		void DrawScenePass(FixedPipelineState aState, const Texture& aTarget, const ScreenBounds& aBounds, GraphicsCommandList& aList);

		// Shadows. The frame's shadow directional light: the first directional
		// light among those with a Light Buffer slot whose record casts
		// shadows, or null; it is the only directional light that casts.
		static DirectionalLightInstance* FindShadowDirectionalLight(const std::vector<LightInstance*>& aLights);
		// Fits aLight's cascades to aCamera, fills the three cascade Frame
		// Buffers and uploads the Cascade Buffer.
		// The three cascades of aLight into their squares of its array.
		// aDrawn and aWhole: what each cascade got drawn over (layer texels)
		// and whether whole, for the block minima.
		void RenderCascadeMaps(RenderQueue& aQueue, DirectionalLightInstance& aLight, const FrameBufferData (&aFrames)[3],
			const CascadeTexels (&aReach)[3], Gfx::Rect (&aDrawn)[3], bool (&aWhole)[3], GraphicsCommandList& aList);
		// aReach: per cascade the texels the lighting can read (ReachOfSlice).
		void RenderShadowCascades(DirectionalLightInstance& aLight, const Camera& aCamera, FrameBufferData (&aOut)[3],
			CascadeTexels (&aReach)[3], float aTotalTime, GraphicsCommandList& aList);
		// Brings the light's cascade block minima up to date with what this
		// frame drew into the cascades (aDrawn: the texels of each cascade's
		// layer drawn again; aWhole: drawn whole) and uploads which are current.
		void UpdateCascadeMinima(DirectionalLightInstance& aLight, const Gfx::Rect (&aDrawn)[3], const bool (&aWhole)[3], GraphicsCommandList& aList);

		// Forward geometry: the Light Batch Index Buffer from eight light
		// slots (-1 for none), its count one past the last slot in use.
		void UploadForwardLights(const std::array<int32_t, LightBatchSize>& aSlots, GraphicsCommandList& aList);
		// The system's vertices into its buffer, then one draw per emitter
		// with vertices and a material; nothing for a system without
		// emitters or vertex buffer.
		void DrawParticleSystem(ParticleSystem& aSystem, GraphicsCommandList& aList);

		// Screen overlays.
		void DrawSprite(Sprite& aSprite, GraphicsCommandList& aList);
		void DrawText(TextMesh& aText, GraphicsCommandList& aList);
		// Pixels (origin top left, y down) to clip space.
		CommonUtilities::Matrix4x4<float> GetScreenProjection() const;

		// Switches and the Game Buffer values; the next recorded frame uses them.
		void ToggleFXAA() { myFXAA = !myFXAA; }
		void ToggleBloom() { myBloom = !myBloom; }
		void ToggleSSAO() { mySSAO = !mySSAO; }
		void CycleTonemapper(bool aForward);
		// Also shows the view's name in the debug text (hidden for view 0).
		void CycleDebugView(bool aForward);
		void SetDamageTime(float aTime) { myGameBufferData.myDamageTime = aTime; }
		void SetFadeValue(float aValue) { myGameBufferData.myFadeValue = aValue; }
		void SetAlertState(float aState) { myGameBufferData.myAlertState = aState; }
		void SetInteractionTime(float aTime) { myGameBufferData.myInteractionTime = aTime; }
		uint8_t GetTonemapMode() const { return myTonemapMode; }
		uint8_t GetDebugView() const { return uint8_t(myDebugView); }
		bool IsFXAAEnabled() const { return myFXAA; }
		bool IsBloomEnabled() const { return myBloom; }
		bool IsSSAOEnabled() const { return mySSAO; }
		static const char* GetDebugViewName(uint8_t aView);

		GraphicsDevice& GetGraphicsDevice() { return *myGraphicsDevice; }
		Gfx::Device* GetDevice() { return myGraphicsDevice ? myGraphicsDevice->GetGfxDevice() : nullptr; }
		Buffer* GetConstantBuffer(ConstantBufferSlot aSlot);
		const std::unordered_map<uint8_t, Buffer>& GetConstantBuffers() const { return myConstantBuffers; }
		const PostProcessData& GetPostProcessData() const { return myPostProcessData; }
		const GameBufferData& GetGameBufferData() const { return myGameBufferData; }
		const std::vector<Sampler>& GetSamplers() const { return mySamplers; }
		const GBuffer& GetGBuffer() const { return myGBuffer; }
		Buffer& GetGlobalInstanceBuffer() { return myGlobalInstanceBuffer; }
		// Null until CreatePipelineStates has made it.
		const PipelineState* GetPipelineState(FixedPipelineState aState) const;
		const std::vector<std::shared_ptr<ShaderAsset>>& GetPreloadedShaders() const { return myPreloadedShaders; }
		const Material* GetDefaultForwardMaterial() const { return myDefaultForwardMaterial.get(); }
		const Material* GetDefaultDeferredMaterial() const { return myDefaultDeferredMaterial.get(); }
		const Material* GetFontMaterial() const { return myFontMaterial.get(); }
		const Texture& GetBrdfLookupTable() const { return myBrdfLookupTable; }
		const std::shared_ptr<TextureAsset>& GetEnvironmentTexture() const { return myEnvironmentTexture; }
		const std::shared_ptr<TextureAsset>& GetBlueNoiseTexture() const { return myBlueNoise; }
		RenderItem* GetSkyboxItem() { return mySkyboxItem.get(); }
		TextMesh* GetDebugText() { return myDebugText.get(); }

		// Render targets by their names ("HDRBuffer" ...), the back buffer as
		// "BackBuffer" and the main depth buffer as "DepthBuffer"; null if unknown.
		Texture* GetTarget(std::string_view aName);

	private:
		// Copies aFrom's parameter values and textures into aTo by name, for
		// aTo's layout built from other code than aFrom's.
		static void CarryValuesByName(const Material& aFrom, Material& aTo);
		// Everything the renderer makes once the device is up, in start-up order.
		bool InitResources();
		bool CreateSamplers();
		bool CreateDefaultMaterials();
		bool RenderBrdfLookupTable();
		// Applies the sky the level settings chose when it changed.
		void ApplyLevelSky();
		void FullScreenDraw(GraphicsCommandList& aList);
		void SetFixedPSO(FixedPipelineState aState, GraphicsCommandList& aList);
		// The deferred lights' passes: a batch's lights sorted by the pass
		// that lights them; the merged first pass's state for the forms
		// (null when its shaders are missing); the directional pass (merged
		// with the ambient pass in the first batch, and with the point lights
		// when given aMergedWithPoints); a point or spot pass.
		struct LightBatch;
		static LightBatch SortLightBatch(const std::vector<LightInstance*>& aLights, uint32_t aFirst, uint32_t aCount,
			const DirectionalLightInstance* aShadowLight, const ScreenView& aView);
		const PipelineState* MergedFirstPassState(bool aWithPoints, bool aWithCascades) const;
		void DrawDirectionalPass(const LightBatch& aBatch, const PipelineState* aMergedWithPoints, const Texture& aTarget, GraphicsCommandList& aList);
		void DrawLocalLightPass(FixedPipelineState aState, const LightBatch& aBatch, size_t aPass, const Texture& aTarget, GraphicsCommandList& aList);
		void WriteObjectBuffer(const ObjectBufferData& aData, uint32_t aStages, GraphicsCommandList& aList);
		static ObjectBufferData MakeItemObject(const CommonUtilities::Matrix4x4<float>& aWorld, const Mesh& aMesh);
		// Each sub-mesh whose material (the slot's, or the default deferred
		// one) belongs to aDomain, with its material bound.
		void DrawSubMeshes(const Model& aModel, const Mesh& aMesh, MaterialDomain aDomain, GraphicsCommandList& aList);
		// Whether a deferred draw with the material can leave a non-zero
		// emissive colour in the G-buffer: any but the default deferred
		// shader with no emissive strength may.
		bool MayEmit(const Material& aMaterial) const;
		// Whether any draw of the G-buffer pass may where the camera sees it.
		bool DeferredDrawsMayEmit(const RenderQueue& aQueue, const std::vector<AnimatedRenderItem*>& aAnimated, const Camera& aCamera);
		// The mesh's bounds, worked out again when its arrays change.
		const MeshBounds& GetMeshBounds(const Mesh& aMesh);
		// The queue's animated models into the deferred and forward lists, each
		// sorted by distance from the camera.
		void SplitAnimatedModels(const RenderQueue& aQueue);
		void SortAnimatedModels(const CommonUtilities::Vector3<float>& aCameraPosition);
		// Where the deferred animated models' bones put them this frame, for
		// the view and shadow tests (myDeferredAnimatedBounds).
		void BoundDeferredAnimated();
		void RenderShadows(RenderQueue& aQueue, const Camera& aCamera, DirectionalLightInstance* aShadowLight, float aTotalTime,
			GraphicsCommandList& aList);
		// The shadow map of a point light (a cube map, its frame naming the
		// light's place aBatchPlace in its batch) or of a spot light.
		void RenderLightShadowMap(RenderQueue& aQueue, LightInstance& aLight, uint32_t aBatchPlace, const Camera& aCamera, float aTotalTime,
			GraphicsCommandList& aList);
		// The deferred batches' instances, then the deferred animated models,
		// that reach into aVolume, drawn into aMap with aFrame at b0 for
		// aFrameStages; nothing when the map was last drawn (aSignature) from
		// the same light and casters.
		void DrawShadowMap(RenderQueue& aQueue, const CullingVolume& aVolume, const Texture& aMap, const FrameBufferData& aFrame,
			uint32_t aFrameStages, uint64_t& aSignature, GraphicsCommandList& aList);
		// The colour the default sky would draw at every pixel when the
		// environment map is flat and the sky box covers the view; otherwise
		// nothing.
		std::optional<std::array<float, 4>> UniformSkyColour(const Camera& aCamera) const;
		// The deferred geometry that reaches into a volume, as the G-buffer
		// and shadow passes draw it: each batch's instance runs cut to the
		// instances inside, and the animated models inside.
		struct DeferredInVolume
		{
			// For a shadow map: of everything the contents are drawn from.
			uint64_t mySignature = 0;
			std::vector<std::pair<Mesh*, InstanceRunLists>> myBatches;
			std::vector<AnimatedRenderItem*> myAnimated;
			// With a cascade to place them in: each caster's, sorted by key.
			std::vector<CascadeFootprint> myFootprints;
		};
		// With aFrame (a shadow map's), also the signature; with aCascade
		// also the footprints, aCascade being the view x projection of a
		// cascade of aCascadeSize texels.
		DeferredInVolume CollectDeferredInVolume(RenderQueue& aQueue, const CullingVolume& aVolume, const FrameBufferData* aFrame = nullptr,
			const CommonUtilities::Matrix4x4<float>* aCascade = nullptr, uint32_t aCascadeSize = 0);
		// aCasters into the bound target with aFrame at b0 for aFrameStages.
		void DrawShadowCasters(const DeferredInVolume& aCasters, const FrameBufferData& aFrame, uint32_t aFrameStages, GraphicsCommandList& aList);
		void RenderForward(RenderQueue& aQueue, const std::vector<AnimatedRenderItem*>& aAnimated, GraphicsCommandList& aList);
		bool ForwardPassReadsSceneCopy(RenderQueue& aQueue, const std::vector<AnimatedRenderItem*>& aAnimated) const;
		void RenderParticles(RenderQueue& aQueue, GraphicsCommandList& aList);
		// Blurs the bright parts at a quarter of the size and leaves this
		// frame's bloom, mixed with the last one's, in "HalfScreenBuffer".
		void RenderBloom(GraphicsCommandList& aList);
		// Whether the transition pass changes the picture at the Game Buffer's
		// values and the frame's time.
		bool TransitionShows() const;
		void RenderDebugView(GraphicsCommandList& aList);
		// Full-screen copy of aSource into aTarget (bilinear), left bound at t0.
		void Resample(const Texture* aSource, const Texture* aTarget, GraphicsCommandList& aList);
		// aSource plus aBloom (smaller, bilinear; null: none) through the
		// tone mapper of the current mode into aTarget. A bloom is this
		// frame's from RenderBloom, which left the answer whether it has any
		// colour.
		void DrawTonemapped(const Texture* aSource, const Texture* aBloom, const Texture* aTarget, GraphicsCommandList& aList);
		void RenderOverlays(RenderQueue& aQueue, const Camera& aCamera, float aTotalTime, float aDeltaTime, GraphicsCommandList& aList);
		// Larger z-order words first: smaller ones end on top.
		static void SortSprites(RenderQueue& aQueue);
		// Whether the overlays draw a video, whose opaque picture fills the output.
		bool HasCoveringVideo(const RenderQueue& aQueue);
		// Fills aKey with everything the overlay frame of aQueue draws from;
		// false when its picture cannot be kept (a text to
		// rebuild, a shader that may read the time).
		bool MakeOverlayFrameKey(RenderQueue& aQueue, const Camera& aCamera, OverlayFrameKey& aKey);

		SDL_Window* myWindow = nullptr;
		std::unique_ptr<GraphicsDevice> myGraphicsDevice;
		std::array<std::unique_ptr<PipelineState>, FixedPipelineStateCount> myPipelineStates;
		// The directional, point and spot lighting passes without shadow
		// lookups, for batches without a caster of the kind (pixel shader
		// overrides); null when their shaders are missing.
		std::array<std::unique_ptr<PipelineState>, 3> myUnshadowedLightStates;
		// The ambient pass and the first batch's directional pass in one draw
		// (pixel shader and blend overrides of the directional pass), indexed
		// by the bits of AmbientDirectionalForm; null when a shader is missing.
		std::array<std::unique_ptr<PipelineState>, AmbientDirectionalForm::Count> myAmbientDirectionalStates;
		// Writes cascade block minima, cut to a rectangle by scissor.
		std::unique_ptr<PipelineState> myCascadeMinimaState;
		// What each fixed pipeline state above was made from: its table row,
		// pixel shader and scissor, the shader assets and the bytecode they
		// held then (vertex, pixel, geometry).
		struct FixedStateSource
		{
			std::unique_ptr<PipelineState>* myState = nullptr;
			size_t myRow = 0;
			const char* myPixelShader = nullptr;
			bool myScissor = false;
			std::array<std::shared_ptr<ShaderAsset>, 3> myShaders;
			std::array<std::shared_ptr<const std::vector<uint8_t>>, 3> myBuiltFrom;
		};
		// Fills aSource's shaders and bytecode and makes aState from them.
		bool MakeFixedPipelineState(FixedStateSource& aSource, PipelineState& aState);
		std::vector<FixedStateSource> myFixedStateSources;
		uint64_t myFixedStatesCheckedAt = 0;
		std::unordered_map<std::string, std::unique_ptr<Font>, CommonUtilities::FnvHash<std::string>, std::equal_to<>> myFonts;
		Texture myBackBuffer;
		Texture myDepthBuffer;
		Texture myDeferredDepth;
		Texture myFullPassDepth;
		struct NamedTarget
		{
			const char* myName;
			std::unique_ptr<Texture> myTexture;
		};
		std::vector<NamedTarget> myTargets;
		Buffer myGlobalInstanceBuffer;
		std::shared_ptr<TextureAsset> myBlueNoise;
		std::shared_ptr<TextureAsset> myEnvironmentTexture;
		Texture myBrdfLookupTable;
		PostProcessData myPostProcessData;
		GBuffer myGBuffer;
		std::shared_ptr<Material> myDefaultForwardMaterial;
		std::shared_ptr<Material> myDefaultDeferredMaterial;
		std::shared_ptr<Material> myFontMaterial;
		std::unordered_map<uint8_t, Buffer> myConstantBuffers;
		std::vector<std::shared_ptr<ShaderAsset>> myPreloadedShaders;
		// Kept for the asset cache: shaders of pass forms fetched with them.
		std::vector<std::shared_ptr<ShaderAsset>> myPassFormShaders;
		std::vector<Sampler> mySamplers;
		std::unique_ptr<RenderItem> mySkyboxItem;
		// The level sky last applied, to notice a new one.
		std::string myAppliedSkyMesh;
		std::string myAppliedSkyMaterial;
		std::string myAppliedEnvironment;
		uint8_t myTonemapMode = 0;
		DebugView myDebugView = DebugView::None;
		bool myFXAA = true;
		bool myBloom = true;
		bool mySSAO = true;
		// Whether the frame being recorded writes the G-buffer's emissive
		// target; without it the emissive pass would add zeros.
		bool myFrameEmits = true;
		// Whether the emissive target holds zeros at every pixel (as recorded
		// so far): frames that leave it unbound keep it so, since the ambient
		// and directional pass reads it wherever geometry is.
		bool myEffectsTargetZero = false;
		std::unordered_map<const Mesh*, std::pair<uint64_t, MeshBounds>> myMeshBounds;
		// Set on the main thread, read by the render thread's present.
		std::atomic<bool> myVsync{ true };
		std::unique_ptr<TextMesh> myDebugText;
		GameBufferData myGameBufferData;
		// The total time the scene frame being recorded hands its shaders.
		float myFrameTotalTime = 0.0f;
		// The light count last reported as past the Light Buffer's records.
		size_t myReportedLightCount = 0;
		// Whether the last recorded frame drew the scene passes (the bloom
		// history then holds a scene that overlay frames leave behind).
		bool myLastFrameHadScene = false;
		// This frame's ambient and directional pass added the emissive effects.
		bool myEffectsDrawnWithLights = false;
		// What the back buffer shows when the last recorded frame was an
		// overlay frame that could be kept; its records stay in the back
		// buffer until the next frame draws.
		OverlayFrameKey myShownOverlayKey;
		OverlayFrameKey myNextOverlayKey;
		bool myShownOverlayKept = false;
		// Reused every frame.
		std::vector<AnimatedRenderItem*> myDeferredAnimated;
		// Per model of myDeferredAnimated, in its order: the posed model's bounds.
		std::vector<BoundingSphere> myDeferredAnimatedBounds;
		std::vector<AnimatedRenderItem*> myForwardAnimated;
	};
}
