#pragma once
// The audio front end of the engine and the game: one current music track,
// sound effects with one reusable instance per event path, one-shots,
// positional sounds placed relative to a listener actor, keyed instances
// (several copies of one event at once) and three volume groups applied to
// buses. Sounds are named by event paths such as "event:/MenuHover".
//
// Calls are made on the main thread; a caller on another thread must not
// overlap its calls with the main thread's (Update included).

#include <Korvel/audio/AudioEventHandle.h>
#include <Korvel/ecs/Actor.h>

#include <CommonUtilities/Vector3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace Korvel
{
    class AudioManager
    {
    public:
        // The process-wide manager, made on the first call and never destroyed.
        static AudioManager& Get();

        // Tests make managers of their own; the game uses Get.
        AudioManager() = default;

        // Starts the audio engine on the asset folder's "FMOD/Desktop" banks
        // and reads "FMOD/JSONS/Buses.json" and "FMOD/JSONS/Events.json".
        void Init();
        // The same with the folder and the two index files given.
        void Init(const std::string& aBankFolder, const std::filesystem::path& aBusIndex,
                  const std::filesystem::path& aEventIndex);
        void Update();

        void LoadBuses();
        void LoadEvents();
        void RegisterEvent(const std::string& aName, const std::string& aEventPath);

        bool PlayOneShot(const std::string& aEventPath);
        void PlayMusic(const std::string& aEventPath);
        void PlaySFX(const std::string& aEventPath);
        void StopSFX(const std::string& aEventPath);
        bool PlaySFXAtLocation(const std::string& aEventPath, CommonUtilities::Vector3<float> aPosition,
                               float aRadius);
        void PlayEventInstanceAtLocation(const std::string& aEventPath, int aIndex,
                                         CommonUtilities::Vector3<float> aPosition, float aRadius);
        void PlaySFXInstanceAtLocation(const std::string& aEventPath, int aIndex,
                                       CommonUtilities::Vector3<float> aPosition, float aRadius);

        // True when the listener lies strictly within aRadius of aPosition;
        // aPosition is then rewritten relative to the listener, scaled so that
        // the radius becomes 20 units.
        bool IsInListenerRange(CommonUtilities::Vector3<float>& aPosition, float aRadius) const;
        void SetListener(Actor aListener);

        void SetMasterVolume(float aVolume);
        void SetMusicVolume(float aVolume);
        void SetSFXVolume(float aVolume);
        float GetMasterVolume() const { return myMasterVolume; }
        float GetMusicVolume() const { return myMusicVolume; }
        float GetSFXVolume() const { return mySFXVolume; }

        // What tests look at.
        const AudioEventHandle& GetMusic() const { return myMusic; }
        const std::unordered_map<std::string, int32_t>& GetRegistry() const { return myRegistry; }
        const std::vector<std::string>& GetMasterBuses() const { return myMasterBuses; }
        const std::vector<std::string>& GetMusicBuses() const { return myMusicBuses; }
        const std::vector<std::string>& GetSFXBuses() const { return mySFXBuses; }
        AudioEventHandle GetKeyedInstance(const std::string& aEventPath, int aIndex) const;

        static std::string MakeKey(const std::string& aEventPath, int aIndex);

    private:
        // The registration id of a name, -1 when it is not registered.
        int32_t FindId(const std::string& aName) const;
        // Moves a playing instance, or places and starts one that is not.
        bool PlaceAndPlay(const AudioEventHandle& aHandle, const CommonUtilities::Vector3<float>& aPosition);
        static float ClampVolume(float aVolume);
        static void ApplyVolume(const std::vector<std::string>& aBuses, float aVolume);

        AudioEventHandle myMusic;
        std::unordered_map<std::string, int32_t> myRegistry;
        std::unordered_map<std::string, AudioEventHandle> mySFXCache;
        std::unordered_map<int32_t, AudioEventHandle> myKeyedInstances;
        std::vector<std::string> myMasterBuses;
        std::vector<std::string> myMusicBuses;
        std::vector<std::string> mySFXBuses;
        float myMasterVolume = 0.0f;
        float myMusicVolume = 0.0f;
        float mySFXVolume = 0.0f;
        Actor myListener;
        std::filesystem::path myBusIndexPath;
        std::filesystem::path myEventIndexPath;
    };
}
