// Material files: the "PSO" section, parameter values and textures, built
// into a material pipeline by the real renderer (Mesa offscreen). Without a
// GL device the reading still runs, without the pipeline.
#include "TargetSupport.h"

#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/rendering/Renderer.h>

#include <SDL.h>

#include <memory>
#include <vector>

namespace
{
	// Held for the process: shaders and textures compile and upload once,
	// not again for every input that names them.
	std::vector<std::shared_ptr<Korvel::Asset>>* theKept = nullptr;

	void Setup()
	{
		SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
		KorvelFuzz::StartAssetManager(KORVEL_SOURCE_DIR "/Assets");
		SDL_Window* window = nullptr;
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
		{
			window = SDL_CreateWindow("material fuzz", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
		}
		Korvel::Renderer::Create();
		if (!window || !Korvel::Renderer::Get()->Init(window))
		{
			Korvel::Renderer::Destroy();
		}
		theKept = new std::vector<std::shared_ptr<Korvel::Asset>>();
		Korvel::AssetManager& manager = *Korvel::AssetManager::Get();
		for (const char* shader : { "Default_VS", "Deferred_Default_PS", "Forward_Default_Lit_PS", "Skybox_PS", "Sprite_VS", "Sprite_GS",
				 "Sprite_PS", "Particle_VS", "Particle_PS", "ParticleSystem_GS" })
		{
			if (auto asset = manager.GetAsset<Korvel::ShaderAsset>(shader))
			{
				theKept->push_back(asset);
			}
		}
		for (const char* texture : { "T_Default_C", "T_Default_N", "T_Default_M", "T_Default_FX", "T_CM_Default" })
		{
			if (auto asset = manager.GetAsset<Korvel::TextureAsset>(texture))
			{
				theKept->push_back(asset);
			}
		}
	}
}

KORVEL_FUZZ_TARGET(Material, .bytesPerInputByte = 64, .baseBytes = 16 << 20, .setup = &Setup)
{
	const std::filesystem::path path = KorvelFuzz::WriteScratch("M_Fuzz.json", aInput);
	Korvel::MaterialAsset material;
	material.SetName("M_Fuzz");
	if (Korvel::Renderer::Get())
	{
		(void)material.Load(path);
		(void)material.Load(path);
		return;
	}
	// Without a renderer Load refuses at once; read the object directly.
	Korvel::JsonDocument document;
	if (document.LoadFromFile(path.string()))
	{
		material.LoadFromJson(document.GetRoot());
	}
}
