#pragma once
// The engine's only door to the studio audio system: one process-wide
// object that loads banks from one folder, keeps a record per event the
// loaded banks list, makes event instances named by AudioEventHandle and
// looks buses up by path. It prints nothing: failures are false results or
// invalid handles. Called from the main thread only (see AudioManager).

#include <Korvel/audio/AudioEventHandle.h>

#include <CommonUtilities/Vector3.h>
#include <Platform/Audio/Studio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace Korvel
{
    class AudioEngine
    {
    public:
        // Makes the one engine (replacing an earlier one, which only tests
        // do) and initialises it.
        static bool Create(const std::string& aBankFolder);
        static bool Init(const std::string& aBankFolder);
        static void Update();

        static bool LoadBank(const std::string& aBankName, unsigned int aFlags);
        static bool LoadBus(const std::string& aBusPath);
        static bool LoadEventDescription(const std::string& aEventPath);
        static bool RegisterEventId(const std::string& aEventPath, int aId);

        static AudioEventHandle CreateInstance(const std::string& aEventPath);
        static AudioEventHandle CreateInstance(int aId);
        static bool Start(const AudioEventHandle& aHandle);
        static bool Start(const AudioEventHandle& aHandle, const CommonUtilities::Vector3<float>& aPosition);
        static bool Stop(const AudioEventHandle& aHandle, FMOD_STUDIO_STOP_MODE aMode);
        // Stops nothing: frees the instance once it has stopped and forgets
        // the handle, which resolves to nothing afterwards.
        static bool Release(const AudioEventHandle& aHandle);
        static bool IsPlaying(const AudioEventHandle& aHandle);
        static bool Set3DAttributes(const AudioEventHandle& aHandle, const CommonUtilities::Vector3<float>& aPosition,
                                    const CommonUtilities::Vector3<float>& aVelocity,
                                    const CommonUtilities::Vector3<float>& aForward,
                                    const CommonUtilities::Vector3<float>& aUp);
        static bool PlayOneShot(const std::string& aEventPath);
        static bool PlayOneShot(int aId);
        static void SetBusVolume(const std::string& aBusPath, float aVolume);

        // The folder banks are read from ("" before Create).
        static std::string GetBankFolder();
        // The studio and core systems, null before Create or when they could
        // not be made; tests mix through the core system.
        static FMOD::Studio::System* GetStudioSystem();
        static FMOD::System* GetCoreSystem();

    private:
        struct EventRecord
        {
            std::string myEventPath;
            bool myLoaded = false;
            FMOD::Studio::EventDescription* myDescription = nullptr;
            int32_t myNextInstanceId = 0;
            std::unordered_map<int, FMOD::Studio::EventInstance*> myInstances;
        };

        AudioEngine() = default;
        static EventRecord* LookUpEvent(const std::string& aEventPath);
        static FMOD::Studio::EventInstance* Resolve(const AudioEventHandle& aHandle);

        std::string myBankFolder;
        FMOD::Studio::System* myStudioSystem = nullptr;
        FMOD::System* myCoreSystem = nullptr;
        std::unordered_map<std::string, FMOD::Studio::Bank*> myBanks;
        std::unordered_map<std::string, EventRecord> myEvents;
        std::unordered_map<std::string, FMOD::Studio::Bus*> myBuses;
    };
}
