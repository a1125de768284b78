// Shake envelopes, the summed offsets and the shake component's rest pose.
#include "GameplayTestSupport.h"

#include <Korvel/components/Shake.h>
#include <Korvel/components/ShakeComponent.h>
#include <Korvel/core/RandomEngine.h>

#include <cmath>

namespace
{
    using namespace KorvelTest;
    using Korvel::ShakeInstance;
    using Korvel::ShakeParams;

    // The cases trace the envelope piece by piece. During the 0.25 fade-in it is elapsed/0.25, so
    // 0.1 gives 0.4. It holds at 1 until the 0.5 fade-out starts at 0.5. After that it is the
    // remaining time over 0.5, so 0.75 gives 0.25/0.5 = 0.5, 0.9 gives 0.2, and the end gives 0.
    TEST(ShakeEnvelope, RisesHoldsAndFalls)
    {
        // Duration 1, fade-in 0.25, fade-out 0.5.
        const ShakeParams params{ 1, 1, 1, 1.0f, 0.25f, 0.5f };
        const struct
        {
            float elapsed;
            float envelope;
        } cases[] = {
            { 0.0f, 0.0f }, { 0.1f, 0.4f }, { 0.25f, 1.0f }, { 0.4f, 1.0f }, { 0.5f, 1.0f }, { 0.75f, 0.5f }, { 0.9f, 0.2f }, { 1.0f, 0.0f },
        };
        for (const auto& test : cases)
        {
            EXPECT_NEAR(Korvel::ShakeEnvelope(params, test.elapsed), test.envelope, 1e-5f) << test.elapsed;
        }
        // No fades: full strength throughout.
        EXPECT_FLOAT_EQ(Korvel::ShakeEnvelope({ 1, 1, 1, 1, 0, 0 }, 0.0f), 1.0f);
        // A negative fade length is treated like a zero one, so the envelope is still 1 just
        // before the end.
        EXPECT_FLOAT_EQ(Korvel::ShakeEnvelope({ 1, 1, 1, 1, -1, -1 }, 0.99f), 1.0f);
    }

    // Samples a grid of seeds and times, including times far beyond any shake's length, to check
    // that the noise never leaves [-1, 1]; that is what bounds an offset by its amplitude.
    TEST(ShakeEnvelope, NoiseStaysWithinOne)
    {
        for (float seed = 0.0f; seed < 100.0f; seed += 7.3f)
        {
            for (float t = 0.0f; t < 60.0f; t += 0.37f)
            {
                const float n = Korvel::ShakeNoise(seed, t);
                EXPECT_LE(std::abs(n), 1.0f);
            }
        }
    }

    // Both long shakes share the same seeds, so their x offsets use one noise value and only
    // amplitude times envelope adds up. That is 2 × 1 for the first, which has no fades, plus 5 ×
    // 0.2 for the second, a factor of 3.
    TEST(ShakeEnvelope, EvaluationSumsScalesAndDropsEndedShakes)
    {
        ShakeInstance first;
        first.params = { 2.0f, 3.0f, 1.0f, 1.0f, 0.0f, 0.0f };
        first.seeds[0] = 1.0f;
        first.seeds[1] = 2.0f;
        first.seeds[2] = 3.0f;
        ShakeInstance second = first;
        second.params.positionAmplitude = 5.0f;
        second.params.fadeIn = 0.5f;
        ShakeInstance brief = first;
        brief.params.duration = 0.01f;
        std::vector<ShakeInstance> shakes{ brief, first, second };

        Vec3 position;
        Vec3 rotation;
        // The 0.1 step is longer than the brief shake's 0.01 duration, so it is removed in this
        // call and adds nothing to either output.
        Korvel::EvaluateShakes(shakes, 0.1f, position, rotation);
        // The brief one ended before it moved anything; the others keep their order.
        ASSERT_EQ(shakes.size(), 2u);
        EXPECT_FLOAT_EQ(shakes[0].params.positionAmplitude, 2.0f);
        EXPECT_FLOAT_EQ(shakes[1].elapsed, 0.1f);
        const float t = 0.1f;
        // Second shake at envelope 0.2 (0.1 of a 0.5 fade-in).
        const float expectedX = Korvel::ShakeNoise(1.0f, t) * (2.0f + 5.0f * 0.2f);
        // Rotation z reads the third seed at the time shifted by 30. Both shakes have a rotation
        // amplitude of 3, and the second is scaled by its 0.2 envelope.
        const float expectedRotationZ = Korvel::ShakeNoise(3.0f, t + 30.0f) * (3.0f + 3.0f * 0.2f);
        EXPECT_NEAR(position.x, expectedX, 1e-5f);
        EXPECT_NEAR(rotation.z, expectedRotationZ, 1e-5f);

        // A 1.0 step takes both remaining shakes past their duration of 1. The outputs come back
        // as exact zeros even though the previous call filled them, so the evaluation writes the
        // totals instead of adding to what the vectors held.
        Korvel::EvaluateShakes(shakes, 1.0f, position, rotation);
        EXPECT_TRUE(shakes.empty());
        ExpectNear(position, {}, 0.0f);
        ExpectNear(rotation, {}, 0.0f);
    }

    TEST(ShakeEnvelope, SeedsComeFromTheEngineGeneratorInRange)
    {
        Korvel::RandomEngine.seed(7);
        const ShakeInstance shake = Korvel::MakeShakeInstance({ 1, 1, 1, 1, 0, 0 });
        std::mt19937 reference(7);
        for (float seed : shake.seeds)
        {
            // The seeds are successive draws from the engine's generator. Each takes the top 24
            // bits of a 32-bit output and divides by 2^24 to land in [0, 1), then scales to [0,
            // 100). Seeding both generators with 7 makes the draws line up.
            EXPECT_FLOAT_EQ(seed, static_cast<float>(reference() >> 8) * (1.0f / 16777216.0f) * 100.0f);
            EXPECT_GE(seed, 0.0f);
            EXPECT_LT(seed, 100.0f);
        }
        EXPECT_FLOAT_EQ(shake.elapsed, 0.0f);
    }

    class ShakeComponentTest : public GameplayTest
    {
    };

    TEST_F(ShakeComponentTest, ShakesAroundTheRestPoseAndRestoresItExactly)
    {
        Korvel::Scene& scene = NewScene();
        const Korvel::Actor spring = Place(scene, "Spring", { 10, 20, 30 });
        const auto rest = Korvel::TransformComponent::Quaternionf::FromEuler({ 0.1f, 0.2f, 0.3f });
        spring.GetTransform()->SetLocalRotation(rest);
        auto* shake = spring.AddComponent<Korvel::ShakeComponent>();

        // Idle: the transform is left alone, even if something else moves it.
        shake->Update(0.1f);
        spring.GetTransform()->SetLocalPosition({ 11, 20, 30 });
        shake->Update(0.1f);
        ExpectNear(spring.GetTransform()->GetLocalPosition(), { 11, 20, 30 }, 0.0f);
        spring.GetTransform()->SetLocalPosition({ 10, 20, 30 });

        // A duration of 0.5 with four 0.1 updates keeps the shake running through the loop. The
        // position amplitude of 5 bounds each offset because the noise and the envelope both stay
        // within 1.
        shake->AddShake({ 5.0f, 0.2f, 4.0f, 0.5f, 0.0f, 0.0f });
        bool moved = false;
        for (int frame = 0; frame < 4; ++frame)
        {
            shake->Update(0.1f);
            EXPECT_TRUE(shake->IsRestSaved());
            const Vec3 offset = spring.GetTransform()->GetLocalPosition() - Vec3(10, 20, 30);
            // The offset applied to the transform, measured from the saved rest position, must
            // match what the component reports.
            ExpectNear(offset, shake->GetPositionOffset(), 1e-4f);
            EXPECT_LE(std::abs(offset.x), 5.0f);
            moved = moved || offset.LengthSqr() > 1e-6f;
        }
        EXPECT_TRUE(moved);
        // The frame whose evaluation ends the last shake puts the pose back.
        shake->Update(0.2f);
        EXPECT_FALSE(shake->IsRestSaved());
        EXPECT_EQ(spring.GetTransform()->GetLocalPosition(), Vec3(10, 20, 30));
        EXPECT_EQ(spring.GetTransform()->GetLocalRotation(), rest);
    }

    TEST_F(ShakeComponentTest, AShakeShorterThanTheFrameNeverMovesAnything)
    {
        Korvel::Scene& scene = NewScene();
        const Korvel::Actor actor = Place(scene, "Actor", { 1, 2, 3 });
        auto* shake = actor.AddComponent<Korvel::ShakeComponent>();
        // The 0.01 duration is shorter than the 1/30 frame, so the shake ends in its first
        // evaluation. Despite the amplitude of 100, position and identity rotation stay exactly as
        // placed.
        shake->AddShake({ 100.0f, 1.0f, 1.0f, 0.01f, 0.0f, 0.0f });
        shake->Update(1.0f / 30.0f);
        EXPECT_TRUE(shake->GetShakes().empty());
        EXPECT_EQ(actor.GetTransform()->GetLocalPosition(), Vec3(1, 2, 3));
        EXPECT_EQ(actor.GetTransform()->GetLocalRotation(), Korvel::TransformComponent::Quaternionf());
    }
}
