/*
 * Checks AudioManager against an engine on manual output, where no sound advances until a test
 * pulls frames with Mix, so each checked sample is a product of the constant levels in
 * AudioTestAssets, the group and master volumes and, for positional sounds, distance and pan. The
 * fixture chooses the output type and sets the actor registry before it builds a scene and writes
 * a fresh asset folder, and TearDown drops the scene before clearing the registry. Tests call Init
 * themselves and read bus volumes and live instance counts straight from the engine to see what
 * the manager did to it.
 */
#include "AudioTestAssets.h"

#include <Korvel/assets/AssetPaths.h>
#include <Korvel/audio/AudioEngine.h>
#include <Korvel/audio/AudioManager.h>
#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using Korvel::AudioEngine;
using Korvel::AudioEventHandle;
using Korvel::AudioManager;
using Vec3 = CommonUtilities::Vector3<float>;

namespace
{
    class AudioManagerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Set before any Init in the test, so the engine that Init creates mixes only when Mix
            // asks for frames.
            FMOD::SetDefaultOutputType(FMOD_OUTPUTTYPE_MANUAL);
            Korvel::SetActorRegistry(&myRegistry);
            myScene = std::make_unique<Korvel::Scene>();
            AudioTest::WriteManagerAssets(myFolder);
        }

        void TearDown() override
        {
            // The scene goes before the registry it was created under is cleared, the reverse of
            // SetUp.
            myScene.reset();
            Korvel::SetActorRegistry(nullptr);
        }

        // Left to each test so the manager can be inspected before it has loaded anything, as the
        // first test does.
        void Init()
        {
            myManager.Init((myFolder / "Desktop").string(), myFolder / "JSONS/Buses.json",
                           myFolder / "JSONS/Events.json");
        }

        // Creates the listener in the fixture's scene and hands it to the manager, which measures
        // ranges and pans from its world position.
        Korvel::Actor PlaceListener(const Vec3& aPosition)
        {
            Korvel::Actor listener = myScene->CreateActor("Listener");
            listener.SetWorldPosition(aPosition);
            myManager.SetListener(listener);
            return listener;
        }

        static std::vector<float> Mix(int aFrames)
        {
            // Two floats per frame, interleaved left then right, so [0] is the first frame's left
            // channel and [1] its right; each call moves every playing sound on by aFrames.
            std::vector<float> out(static_cast<std::size_t>(aFrames) * 2);
            EXPECT_EQ(AudioEngine::GetCoreSystem()->mixOutput(out.data(), aFrames), FMOD_OK);
            return out;
        }

        static float BusVolume(const char* aPath)
        {
            FMOD::Studio::Bus* bus = nullptr;
            // Starts at -1 so a bus the engine cannot find reads as a value no clamped volume can
            // take, instead of matching 0 or 1.
            float volume = -1.0f;
            if (AudioEngine::GetStudioSystem()->getBus(aPath, &bus) == FMOD_OK)
            {
                bus->getVolume(&volume);
            }
            return volume;
        }

        // Counts the event instances the studio system still holds, so a test can tell a reused
        // instance from a new one and see released ones freed.
        static int LiveInstances() { return AudioEngine::GetStudioSystem()->GetLiveInstanceCount(); }

        AudioTest::TempFolder myFolder;
        Korvel::ActorRegistry myRegistry;
        std::unique_ptr<Korvel::Scene> myScene;
        AudioManager myManager;
    };
}

TEST_F(AudioManagerTest, VolumesAreZeroUntilInitThenOne)
{
    // Before Init every volume reads 0; Init sets all three to 1 without writing any bus.
    EXPECT_EQ(myManager.GetMasterVolume(), 0.0f);
    EXPECT_EQ(myManager.GetMusicVolume(), 0.0f);
    EXPECT_EQ(myManager.GetSFXVolume(), 0.0f);
    Init();
    EXPECT_EQ(myManager.GetMasterVolume(), 1.0f);
    EXPECT_EQ(myManager.GetMusicVolume(), 1.0f);
    EXPECT_EQ(myManager.GetSFXVolume(), 1.0f);
    // Init touches no bus.
    EXPECT_EQ(BusVolume("bus:/"), 1.0f);
    EXPECT_EQ(BusVolume("bus:/Music"), 1.0f);
}

TEST_F(AudioManagerTest, IndexesGiveIdsAndGroups)
{
    Init();
    // Duplicates, non-strings, non-arrays and paths no bank lists use up no id.
    const std::unordered_map<std::string, int32_t> expected = {
        {"event:/MusicA", 0}, {"event:/MusicB", 1}, {"event:/Jump", 2}, {"event:/Platform", 3}};
    // Ids follow first appearance: "Music" gives MusicA 0 and MusicB 1, "NotAList" is a string and
    // adds nothing, and in "Game" Jump takes 2, the number 3 and event:/Unknown (in no bank) are
    // skipped, the repeated MusicA keeps 0, and Platform takes 3.
    EXPECT_EQ(myManager.GetRegistry(), expected);
    EXPECT_EQ(myManager.GetMasterBuses(), std::vector<std::string>{"bus:/"});
    // Group keys match exactly: "MusicBus" keeps only bus:/Music because bus:/Missing is in no
    // bank, and neither "musicbus" nor "MusicBus2" adds bus:/Ambience to the music group.
    EXPECT_EQ(myManager.GetMusicBuses(), std::vector<std::string>{"bus:/Music"});
    EXPECT_EQ(myManager.GetSFXBuses(), std::vector<std::string>{"bus:/SFX"});
    // An event a bank lists but the index does not cannot be played by name.
    EXPECT_FALSE(myManager.PlayOneShot("event:/Hidden"));
    EXPECT_TRUE(myManager.PlayOneShot("event:/Jump"));
}

TEST_F(AudioManagerTest, VolumesAreClampedAndDriveTheirGroups)
{
    Init();
    struct Case
    {
        // Member pointers let one loop drive all three setter and getter pairs.
        void (AudioManager::*set)(float);
        float (AudioManager::*get)() const;
        float given;
        float stored;
    };
    // Each setting is clamped into 0..1 before it is stored: 1.7 becomes 1, -0.2 becomes 0 and NaN
    // becomes 0.
    const Case cases[] = {
        {&AudioManager::SetMusicVolume, &AudioManager::GetMusicVolume, 1.7f, 1.0f},
        {&AudioManager::SetSFXVolume, &AudioManager::GetSFXVolume, -0.2f, 0.0f},
        {&AudioManager::SetMasterVolume, &AudioManager::GetMasterVolume, 0.7f, 0.7f},
        {&AudioManager::SetMasterVolume, &AudioManager::GetMasterVolume, NAN, 0.0f},
    };
    for (const Case& c : cases)
    {
        (myManager.*c.set)(c.given);
        EXPECT_EQ((myManager.*c.get)(), c.stored) << c.given;
    }
    // The stored, clamped values are what the group buses receive.
    EXPECT_EQ(BusVolume("bus:/Music"), 1.0f);
    EXPECT_EQ(BusVolume("bus:/SFX"), 0.0f);

    myManager.SetMasterVolume(0.5f);
    myManager.SetMusicVolume(0.5f);
    myManager.SetSFXVolume(0.25f);
    // Buses of other index members belong to no group.
    EXPECT_EQ(BusVolume("bus:/Ambience"), 1.0f);
    myManager.PlayMusic("event:/MusicA");
    myManager.PlaySFX("event:/Jump");
    const std::vector<float> block = Mix(1);
    // Master multiplies each group: MusicA 0.25 × music 0.5 × master 0.5 = 0.0625, plus the jump's
    // 0.5 × SFX 0.25 × master 0.5 = 0.0625, so the first left sample is 0.125.
    EXPECT_FLOAT_EQ(block[0], AudioTest::MusicALevel * 0.5f * 0.5f + AudioTest::SFXLevel * 0.25f * 0.5f);
    // Non-positional events reach both channels at full level, unlike the centred positional
    // sounds in KeyedInstancesSoundTogether, which are scaled by sqrt(0.5).
    EXPECT_FLOAT_EQ(block[1], block[0]);
}

TEST_F(AudioManagerTest, MusicSwitchesOnlyForAnotherTrack)
{
    Init();
    myManager.PlayMusic("event:/MusicA");
    const AudioEventHandle first = myManager.GetMusic();
    EXPECT_EQ(first.myEventPath, "event:/MusicA");
    // 480 of MusicA's 960 frames.
    Mix(AudioTest::MusicFrames / 2);

    // A again: the same instance plays on from where it was.
    myManager.PlayMusic("event:/MusicA");
    EXPECT_EQ(myManager.GetMusic().GetInstanceId(), first.GetInstanceId());
    // This block starts at frame 480 of the track, still at MusicA's level, so the second
    // PlayMusic neither restarted nor stopped it; after these 479 frames the track is one frame
    // short of its end.
    EXPECT_FLOAT_EQ(Mix(AudioTest::MusicFrames / 2 - 1)[0], AudioTest::MusicALevel);
    EXPECT_TRUE(AudioEngine::IsPlaying(first));
    Mix(1);
    // That frame reaches 960, the track's length, and the instance stops.
    EXPECT_FALSE(AudioEngine::IsPlaying(first));

    // A after it ended: the same instance starts again.
    myManager.PlayMusic("event:/MusicA");
    EXPECT_EQ(myManager.GetMusic().GetInstanceId(), first.GetInstanceId());
    EXPECT_TRUE(AudioEngine::IsPlaying(first));

    // A path that is not registered leaves A playing.
    myManager.PlayMusic("event:/Hidden");
    // event:/Hidden is in the bank but in no index group and event:/Nothing is in neither; both
    // calls are ignored.
    myManager.PlayMusic("event:/Nothing");
    EXPECT_EQ(myManager.GetMusic().myEventPath, "event:/MusicA");
    EXPECT_FLOAT_EQ(Mix(1)[0], AudioTest::MusicALevel);

    // A then B: A stops at once and B alone is heard.
    myManager.PlayMusic("event:/MusicB");
    EXPECT_EQ(myManager.GetMusic().myEventPath, "event:/MusicB");
    // The sample holds only B's 0.125 with no share of A's 0.25, so A was already silent for this
    // mix.
    EXPECT_FLOAT_EQ(Mix(1)[0], AudioTest::MusicBLevel);
    EXPECT_FALSE(AudioEngine::IsPlaying(first));
    // The replaced instance is released, not kept for the life of the process.
    AudioEngine::Update();
    // Update frees the stopped A, leaving only B held.
    EXPECT_EQ(LiveInstances(), 1);
    // A handle to a freed instance can no longer be started.
    EXPECT_FALSE(AudioEngine::Start(first));
}

TEST_F(AudioManagerTest, SoundEffectsDoNotOverlapAndRestartOnceEnded)
{
    Init();
    myManager.PlaySFX("event:/Jump");
    // The second call while the first plays makes no second instance, so the level is 0.5, not
    // 1.0.
    myManager.PlaySFX("event:/Jump");
    EXPECT_FLOAT_EQ(Mix(1)[0], AudioTest::SFXLevel);
    EXPECT_EQ(LiveInstances(), 1);
    // 240 of the 480 frames.
    Mix(AudioTest::SFXFrames / 2);
    // Still sounding: not restarted, so it ends on its first schedule.
    myManager.PlaySFX("event:/Jump");
    // 1 + 240 + 239 = 480 frames since the start, so the next frame is past the end and silent;
    // had the call above restarted it, it would still be sounding.
    Mix(AudioTest::SFXFrames / 2 - 1);
    EXPECT_EQ(Mix(1)[0], 0.0f);

    // Once ended, PlaySFX starts the same cached instance again rather than adding one.
    myManager.PlaySFX("event:/Jump");
    EXPECT_FLOAT_EQ(Mix(1)[0], AudioTest::SFXLevel);
    EXPECT_EQ(LiveInstances(), 1);
    myManager.StopSFX("event:/Jump");
    // StopSFX silences it from the very next frame.
    EXPECT_EQ(Mix(1)[0], 0.0f);

    // Unknown paths and stops of sounds never played do nothing.
    myManager.PlaySFX("event:/Nothing");
    myManager.StopSFX("event:/MusicA");
    // Still only the cached jump instance: neither call created one.
    EXPECT_EQ(LiveInstances(), 1);
}

TEST_F(AudioManagerTest, ListenerRangeIsStrictAndRelative)
{
    Init();
    Vec3 unplaced{3, 4, 0};
    // With no listener set, every point is out of range.
    EXPECT_FALSE(myManager.IsInListenerRange(unplaced, 10.0f));
    PlaceListener({100, 0, 0});
    struct Case
    {
        Vec3 point;
        float radius;
        bool inRange;
        Vec3 converted;
    };
    // The listener sits at (100,0,0). In range means a distance below the radius, never equal, and
    // then the point is rewritten as its offset from the listener scaled by 20/radius: (103,4,0)
    // is 5 away, under 10, and becomes (3,4,0)×2 = (6,8,0); (99,0,0) at radius 2 becomes
    // (-1,0,0)×10. Points out of range, such as distance 5 at radius 5, 0 at radius 0 and sqrt(10)
    // at radius 2, are left unchanged.
    const Case cases[] = {
        {{103, 4, 0}, 10.0f, true, {6, 8, 0}},
        {{103, 4, 0}, 5.0f, false, {103, 4, 0}},
        {{100, 0, 0}, 0.0f, false, {100, 0, 0}},
        {{97, 0, -1}, 2.0f, false, {97, 0, -1}},
        {{99, 0, 0}, 2.0f, true, {-10, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // A copy, because IsInListenerRange rewrites its argument in place.
        Vec3 point = c.point;
        EXPECT_EQ(myManager.IsInListenerRange(point, c.radius), c.inRange) << c.point.x << " r " << c.radius;
        EXPECT_NEAR(point.x, c.converted.x, 1e-5f);
        EXPECT_NEAR(point.y, c.converted.y, 1e-5f);
        EXPECT_NEAR(point.z, c.converted.z, 1e-5f);
    }
    // A listener without a transform hears nothing and throws nothing.
    myManager.SetListener(myScene->CreateActorWithoutTransform("Bare"));
    Vec3 point{0, 0, 0};
    EXPECT_FALSE(myManager.IsInListenerRange(point, 10.0f));
    // With an empty actor as listener, positional playback reports failure.
    myManager.SetListener({});
    EXPECT_FALSE(myManager.PlaySFXAtLocation("event:/Platform", {0, 0, 0}, 10.0f));
}

TEST_F(AudioManagerTest, PositionalSoundIsPannedAndLevelledByTheListener)
{
    Init();
    PlaceListener({100, 0, 0});
    const float quarter = std::numbers::pi_v<float> / 4.0f;

    // Out of range: nothing sounds.
    EXPECT_FALSE(myManager.PlaySFXAtLocation("event:/Platform", {103, 4, 0}, 5.0f));
    EXPECT_EQ(Mix(1)[0], 0.0f);

    // In range, half way out and 0.6 to the right.
    EXPECT_TRUE(myManager.PlaySFXAtLocation("event:/Platform", {103, 4, 0}, 10.0f));
    std::vector<float> block = Mix(1);
    // The point maps to (6,8,0): the level halves at half the radius, and x/distance = 0.6 gives a
    // pan angle of (1 + 0.6)·π/4, so left is 0.25·cos ≈ 0.077 and right 0.25·sin ≈ 0.238; at x = 0
    // both channels would take cos(π/4).
    EXPECT_NEAR(block[0], AudioTest::SFXLevel * 0.5f * std::cos(1.6f * quarter), 1e-5f);
    EXPECT_NEAR(block[1], AudioTest::SFXLevel * 0.5f * std::sin(1.6f * quarter), 1e-5f);

    // While it plays a new position only moves it: it is not restarted.
    EXPECT_TRUE(myManager.PlaySFXAtLocation("event:/Platform", {95, 0, 0}, 10.0f));
    // block[0] is the first frame after the move; with the one frame before, this mix brings the
    // total to 480.
    block = Mix(AudioTest::SFXFrames - 1);
    EXPECT_NEAR(block[0], AudioTest::SFXLevel * 0.5f, 1e-5f);
    EXPECT_NEAR(block[1], 0.0f, 1e-5f);
    // The 481st frame is silent: the move kept the first start's 480-frame schedule.
    EXPECT_EQ(Mix(1)[0], 0.0f);

    // An unregistered path returns false even at the listener's position.
    EXPECT_FALSE(myManager.PlaySFXAtLocation("event:/Nothing", {100, 0, 0}, 10.0f));
}

TEST_F(AudioManagerTest, KeyedInstancesSoundTogether)
{
    Init();
    // The key is the path, an underscore and the index, sign included.
    EXPECT_EQ(AudioManager::MakeKey("event:/Platform", 12), "event:/Platform_12");
    EXPECT_EQ(AudioManager::MakeKey("event:/Platform", -3), "event:/Platform_-3");

    // Never registered: nothing is registered or played.
    myManager.PlaySFXInstanceAtLocation("event:/Platform", 1, {0, 0, 0}, 10.0f);
    PlaceListener({0, 0, 0});
    // With a listener it still does nothing, since only PlayEventInstanceAtLocation registers a
    // key, so the registry keeps its four index entries.
    myManager.PlaySFXInstanceAtLocation("event:/Platform", 1, {0, 0, 0}, 10.0f);
    EXPECT_EQ(myManager.GetRegistry().size(), 4u);
    EXPECT_EQ(Mix(1)[0], 0.0f);

    // At the listener's own position a keyed instance plays at its full 0.5, centred by cos(π/4) =
    // sqrt(0.5), about 0.354 per channel.
    const float centre = AudioTest::SFXLevel * std::sqrt(0.5f);
    myManager.PlayEventInstanceAtLocation("event:/Platform", 1, {0, 0, 0}, 10.0f);
    myManager.PlayEventInstanceAtLocation("event:/Platform", 2, {0, 0, 0}, 10.0f);
    // New keys take the next ids after the four from the index.
    EXPECT_EQ(myManager.GetRegistry().at("event:/Platform_1"), 4);
    EXPECT_EQ(myManager.GetRegistry().at("event:/Platform_2"), 5);
    const AudioEventHandle one = myManager.GetKeyedInstance("event:/Platform", 1);
    const AudioEventHandle two = myManager.GetKeyedInstance("event:/Platform", 2);
    // The keyed handle keeps the base event path while being an instance of its own.
    EXPECT_EQ(one.myEventPath, "event:/Platform");
    EXPECT_NE(one.GetInstanceId(), two.GetInstanceId());
    // Both instances sound together, about 0.707 in the left channel.
    EXPECT_NEAR(Mix(1)[0], 2.0f * centre, 1e-5f);

    // Index 1 again while it plays: moved hard left, not restarted.
    Mix(AudioTest::SFXFrames / 2);
    myManager.PlayEventInstanceAtLocation("event:/Platform", 1, {-5, 0, 0}, 10.0f);
    // Following the source moves index 2 hard right.
    myManager.PlaySFXInstanceAtLocation("event:/Platform", 2, {5, 0, 0}, 10.0f);
    std::vector<float> block = Mix(1);
    // Index 1 at -5 puts all of its 0.25 in the left channel and index 2 at +5 all of its 0.25 in
    // the right.
    EXPECT_NEAR(block[0], AudioTest::SFXLevel * 0.5f, 1e-5f);
    EXPECT_NEAR(block[1], AudioTest::SFXLevel * 0.5f, 1e-5f);
    // 1 + 240 + 1 + 238 = 480 frames, so both end together on the next frame: neither call
    // restarted its instance.
    Mix(AudioTest::SFXFrames / 2 - 2);
    EXPECT_EQ(Mix(1)[0], 0.0f);

    // An empty path or an event no bank lists registers nothing.
    myManager.PlayEventInstanceAtLocation("", 1, {0, 0, 0}, 10.0f);
    myManager.PlayEventInstanceAtLocation("event:/Nothing", 1, {0, 0, 0}, 10.0f);
    // The two calls add nothing; the registry keeps its six entries.
    EXPECT_EQ(myManager.GetRegistry().size(), 6u);
}

TEST_F(AudioManagerTest, RegisteredNamesPlayTheirEvent)
{
    Init();
    // The first registration wins: "Jingle" keeps event:/Jump, so it plays at 0.5 rather than
    // MusicA's 0.25.
    myManager.RegisterEvent("Jingle", "event:/Jump");
    myManager.RegisterEvent("Jingle", "event:/MusicA");
    // A name whose event no bank lists is not registered at all.
    myManager.RegisterEvent("Ghost", "event:/Nothing");
    // Id 4, the first after the four index events.
    EXPECT_EQ(myManager.GetRegistry().at("Jingle"), 4);
    EXPECT_FALSE(myManager.GetRegistry().contains("Ghost"));
    EXPECT_TRUE(myManager.PlayOneShot("Jingle"));
    EXPECT_FLOAT_EQ(Mix(1)[0], AudioTest::SFXLevel);
}

TEST_F(AudioManagerTest, BrokenFilesLeaveAudioSilent)
{
    struct Case
    {
        const char* name;
        void (*spoil)(const AudioTest::TempFolder&);
        std::size_t registered;
        std::size_t musicBuses;
    };
    // Each case damages one part of a fresh asset folder, and registered and musicBuses are the
    // sizes Init still reaches. With the event bank replaced by bytes that are not a bank, no
    // event registers but bus:/Music is still found; a trailing comma makes Events.json unreadable
    // and a bare array in Buses.json holds no groups; without the WAVs all four events and the bus
    // still register.
    const Case cases[] = {
        {"no banks", [](const AudioTest::TempFolder& f) { std::filesystem::remove_all(f / "Desktop"); }, 0, 0},
        {"garbage bank",
         [](const AudioTest::TempFolder& f) {
             AudioTest::WriteText(f / "Desktop/Master.bank", "\x7f"
                                                             "ELF\x02\x01");
         },
         0, 1},
        {"missing indexes", [](const AudioTest::TempFolder& f) { std::filesystem::remove_all(f / "JSONS"); }, 0, 0},
        {"malformed indexes",
         [](const AudioTest::TempFolder& f) {
             AudioTest::WriteText(f / "JSONS/Events.json", "{\"Music\": [\"event:/MusicA\",]}");
             AudioTest::WriteText(f / "JSONS/Buses.json", "[\"bus:/Music\"]");
         },
         0, 0},
        {"sounds missing",
         [](const AudioTest::TempFolder& f) { std::filesystem::remove_all(f / "Sounds"); }, 4, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioTest::TempFolder folder;
        AudioTest::WriteManagerAssets(folder);
        c.spoil(folder);
        AudioManager manager;
        manager.Init((folder / "Desktop").string(), folder / "JSONS/Buses.json", folder / "JSONS/Events.json");
        EXPECT_EQ(manager.GetRegistry().size(), c.registered);
        EXPECT_EQ(manager.GetMusicBuses().size(), c.musicBuses);
        // The volume is stored even when there is no bus to apply it to.
        manager.SetMusicVolume(0.5f);
        EXPECT_EQ(manager.GetMusicVolume(), 0.5f);
        manager.PlayMusic("event:/MusicA");
        manager.PlaySFX("event:/Jump");
        // Every case, even one that registers all four events, leaves the manager unable to start
        // anything: PlayOneShot fails, there is no music handle and the first four frames are
        // silent.
        EXPECT_FALSE(manager.PlayOneShot("event:/Jump"));
        manager.PlayEventInstanceAtLocation("event:/Platform", 1, {0, 0, 0}, 10.0f);
        manager.Update();
        EXPECT_FALSE(manager.GetMusic().IsValid());
        EXPECT_EQ(Mix(4)[0], 0.0f);
    }
}

TEST_F(AudioManagerTest, ShippedAssetsRegisterEveryEvent)
{
    // The start-up entry point, finding everything below the asset root.
    Korvel::SetAssetRoot(std::string(KORVEL_SOURCE_DIR) + "/Assets");
    // The no-argument Init derives the bank folder and both index files from the asset root set
    // above.
    myManager.Init();
    const std::filesystem::path fmod = std::filesystem::path(KORVEL_SOURCE_DIR) / "Assets/FMOD";
    Korvel::JsonDocument index;
    ASSERT_TRUE(index.LoadFromFile((fmod / "JSONS/Events.json").string()));
    std::size_t listed = 0;
    // Counts every entry of every group; because the registry size must equal this count, the
    // shipped index may hold no duplicates, non-strings or events missing from the banks.
    for (const auto& group : index.GetAtPath("").GetObject())
    {
        for (const auto& path : group.value.GetArray())
        {
            ++listed;
            EXPECT_TRUE(myManager.GetRegistry().contains(path.GetString())) << path.GetString();
            // Every listed path must also create a valid instance from the loaded banks.
            EXPECT_TRUE(AudioEngine::CreateInstance(path.GetString()).IsValid()) << path.GetString();
        }
    }
    EXPECT_EQ(myManager.GetRegistry().size(), listed);
    // A fixed set of events the shipped index must keep.
    for (const char* name : {"event:/MenuHover", "event:/MenuSelect", "event:/Music_level_1", "event:/Music_level_2",
                             "event:/Music_level_3", "event:/PlayerWalk", "event:/SpringBounce"})
    {
        EXPECT_TRUE(myManager.GetRegistry().contains(name)) << name;
    }
    // The shipped bus index gives exactly one bus per group.
    EXPECT_EQ(myManager.GetMasterBuses().size(), 1u);
    EXPECT_EQ(myManager.GetMusicBuses().size(), 1u);
    EXPECT_EQ(myManager.GetSFXBuses().size(), 1u);
}

TEST(AudioManagerSingleton, GetGivesOneManager)
{
    // Get hands back a reference to the same object on every call.
    AudioManager& manager = AudioManager::Get();
    EXPECT_EQ(&manager, &AudioManager::Get());
}
