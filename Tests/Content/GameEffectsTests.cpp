// The game's particle files in the repository's asset folder load as
// particle-system assets without a word, with every emitter and every module
// the file lists (the reader skips unknown module types silently, so a count
// that falls short is a misspelt module), and every emitter but the
// splinters' chips draws a particle shape, not the plain white square.
#include "GameContentSupport.h"

#include <Korvel/assets/ParticleSystemAsset.h>
#include <Korvel/particles/Emitter.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

namespace
{
	using KorvelTest::GameContent;

	TEST_F(GameContent, EveryEffectTheGameNamesLoadsWithAllItsEmittersAndModules)
	{
		// The game layer's templates, the player's systems and the knight's.
		const char* const effects[] = {
			"P_dashParticles", "P_PerfectDash", "P_jumpPoof", "P_doubleJumpParticle", "P_landingPoof", "P_ChargeUpFireball",
			"P_FireBallImpact", "P_wallHit", "P_BreakableObjectParticles", "P_FireBallBuildup", "P_runParticles", "P_FireBall",
			"P_Dust01", "P_HealEffect", "P_KnightPoof", "P_KnightSmoke", "P_KnightSmoke_red",
		};
		for (const char* name : effects)
		{
			SCOPED_TRACE(name);
			const std::filesystem::path path = KorvelTest::theAssets / "Particles" / (std::string(name) + ".json");
			std::ifstream file(path);
			ASSERT_TRUE(file.is_open());
			const nlohmann::json source = nlohmann::json::parse(file);

			testing::internal::CaptureStdout();
			auto asset = Korvel::AssetManager::Get()->GetAsset<Korvel::ParticleSystemAsset>(name);
			EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
			ASSERT_TRUE(asset);
			const auto& emitters = asset->GetParticleSystem().GetEmitters();
			ASSERT_EQ(emitters.size(), source["Emitters"].size());
			for (size_t i = 0; i < emitters.size(); ++i)
			{
				EXPECT_EQ(emitters[i]->Modules.size(), source["Emitters"][i]["Modules"].size()) << "emitter " << i;
				EXPECT_TRUE(emitters[i]->SpawnRate > 0.0f || !emitters[i]->Bursts.empty()) << "emitter " << i;
				const std::string texture = source["Emitters"][i].value("Texture", "");
				if (emitters[i]->Name != "Splinters")
					EXPECT_TRUE(texture.starts_with("T_Particle_")) << emitters[i]->Name << " draws " << texture;
			}
		}
	}
}
