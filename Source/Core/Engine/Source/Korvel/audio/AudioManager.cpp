/*
 * Routes every sound request to the static AudioEngine by way of integer ids. Init loads the two
 * master banks, sorts the buses listed in the bus index into three volume groups, and gives each
 * event path in the event index an id in myRegistry; each id is the registry's size at the time.
 * Play calls turn a name into an id with FindId and then make or reuse a handle: one music handle,
 * one cached handle per SFX path, and keyed handles stored by id under "<path>_<index>" names that
 * RegisterEvent adds. Positional calls first pass IsInListenerRange, which rewrites the position
 * relative to the listener, and then PlaceAndPlay moves or starts the instance.
 */
#include <Korvel/audio/AudioManager.h>

#include <Korvel/assets/AssetPaths.h>
#include <Korvel/audio/AudioEngine.h>
#include <Korvel/core/JsonDocument.h>

#include <cmath>
#include <exception>

namespace Korvel
{
    namespace
    {
        // Each member of an index holds an array of path strings; anything
        // else in it is skipped.
        template <typename F>
        void ForEachIndexEntry(const std::filesystem::path& aIndexPath, F&& aVisit)
        {
            JsonDocument document;
            // A file that fails to load, or whose root is not an object, visits nothing.
            if (!document.LoadFromFile(aIndexPath.string()))
            {
                return;
            }
            const auto& root = document.GetAtPath("");
            if (!root.IsObject())
            {
                return;
            }
            // The member's key is the group name, so {"SFXBus": ["bus:/SFX"]} visits ("SFXBus",
            // "bus:/SFX").
            for (auto member = root.MemberBegin(); member != root.MemberEnd(); ++member)
            {
                if (!member->value.IsArray())
                {
                    continue;
                }
                const std::string group(member->name.GetString(), member->name.GetStringLength());
                for (const auto& element : member->value.GetArray())
                {
                    if (element.IsString())
                    {
                        aVisit(group, std::string(element.GetString(), element.GetStringLength()));
                    }
                }
            }
        }

        // The fixed orientation every positional call gives a sound: no velocity, facing +z with
        // +y up.
        const CommonUtilities::Vector3<float> ourNoVelocity{0.0f, 0.0f, 0.0f};
        const CommonUtilities::Vector3<float> ourForward{0.0f, 0.0f, 1.0f};
        const CommonUtilities::Vector3<float> ourUp{0.0f, 1.0f, 0.0f};
    }

    AudioManager& AudioManager::Get()
    {
        // A function-local static, so it is made once, on the first call.
        static AudioManager* manager = new AudioManager();
        return *manager;
    }

    void AudioManager::Init()
    {
        Init(GetAssetPath("FMOD/Desktop").string(), GetAssetRootPath() / "FMOD/JSONS/Buses.json",
             GetAssetRootPath() / "FMOD/JSONS/Events.json");
    }

    // The index paths must be stored before LoadBuses and LoadEvents read them. The results of
    // Create and LoadBank are not checked, so a failed step shows up only as later loads or
    // registrations failing. The volumes are recorded as 1 without calling SetBusVolume.
    void AudioManager::Init(const std::string& aBankFolder, const std::filesystem::path& aBusIndex,
                            const std::filesystem::path& aEventIndex)
    {
        myBusIndexPath = aBusIndex;
        myEventIndexPath = aEventIndex;
        AudioEngine::Create(aBankFolder);
        AudioEngine::LoadBank("Master.strings.bank", 0);
        AudioEngine::LoadBank("Master.bank", 0);
        LoadBuses();
        LoadEvents();
        myMasterVolume = 1.0f;
        myMusicVolume = 1.0f;
        mySFXVolume = 1.0f;
    }

    void AudioManager::Update()
    {
        AudioEngine::Update();
    }

    void AudioManager::LoadBuses()
    {
        // Only buses the engine loads join a group. A group name other than the three is loaded
        // but joins no list, and a bus listed twice in a group is pushed twice.
        ForEachIndexEntry(myBusIndexPath, [this](const std::string& aGroup, const std::string& aBus) {
            if (!AudioEngine::LoadBus(aBus))
            {
                return;
            }
            if (aGroup == "MasterBus")
            {
                myMasterBuses.push_back(aBus);
            }
            else if (aGroup == "MusicBus")
            {
                myMusicBuses.push_back(aBus);
            }
            else if (aGroup == "SFXBus")
            {
                mySFXBuses.push_back(aBus);
            }
        });
    }

    void AudioManager::LoadEvents()
    {
        // The group name is ignored and the path is its own registry name. Given paths A, B and C
        // where the engine refuses B, A gets 0 and C gets 1, because ids come from the registry's
        // size. A repeated path keeps its first id.
        ForEachIndexEntry(myEventIndexPath, [this](const std::string&, const std::string& aEventPath) {
            if (myRegistry.contains(aEventPath))
            {
                return;
            }
            const int32_t id = static_cast<int32_t>(myRegistry.size());
            if (AudioEngine::RegisterEventId(aEventPath, id))
            {
                myRegistry.emplace(aEventPath, id);
            }
        });
    }

    // Keyed by aName rather than path, so one event path can be registered under many names, each
    // with its own id and its own instance made at once. A name already registered keeps its id
    // and gets no new instance.
    void AudioManager::RegisterEvent(const std::string& aName, const std::string& aEventPath)
    {
        if (myRegistry.contains(aName))
        {
            return;
        }
        const int32_t id = static_cast<int32_t>(myRegistry.size());
        if (!AudioEngine::RegisterEventId(aEventPath, id))
        {
            return;
        }
        myRegistry.emplace(aName, id);
        myKeyedInstances[id] = AudioEngine::CreateInstance(id);
    }

    int32_t AudioManager::FindId(const std::string& aName) const
    {
        const auto found = myRegistry.find(aName);
        return found == myRegistry.end() ? -1 : found->second;
    }

    bool AudioManager::PlayOneShot(const std::string& aEventPath)
    {
        const int32_t id = FindId(aEventPath);
        // The -1 from an unknown name short-circuits, so the engine is never asked for it.
        return id >= 0 && AudioEngine::PlayOneShot(id);
    }

    void AudioManager::PlayMusic(const std::string& aEventPath)
    {
        const int32_t id = FindId(aEventPath);
        if (id < 0)
        {
            return;
        }
        // Asking for the track that is already current keeps its instance, so calling this every
        // frame neither recreates nor restarts the music.
        if (myMusic.myEventPath != aEventPath)
        {
            AudioEngine::Stop(myMusic, FMOD_STUDIO_STOP_IMMEDIATE);
            // The replaced track is never played again: free it rather than
            // keep one dead instance per level change.
            AudioEngine::Release(myMusic);
            myMusic = AudioEngine::CreateInstance(id);
        }
        // Restarts the current track only once it has stopped.
        if (!AudioEngine::IsPlaying(myMusic))
        {
            AudioEngine::Start(myMusic);
        }
    }

    void AudioManager::PlaySFX(const std::string& aEventPath)
    {
        // operator[] adds a default, invalid handle for any path, even an unregistered one.
        AudioEventHandle& cached = mySFXCache[aEventPath];
        // A path whose instance is still playing is left alone, so one path sounds at most once at
        // a time.
        if (AudioEngine::IsPlaying(cached))
        {
            return;
        }
        // The instance is made once per path and then restarted on later calls. If CreateInstance
        // gives back an invalid handle, the next call tries again.
        if (!cached.IsValid())
        {
            const int32_t id = FindId(aEventPath);
            if (id < 0)
            {
                return;
            }
            cached = AudioEngine::CreateInstance(id);
        }
        AudioEngine::Start(cached);
    }

    void AudioManager::StopSFX(const std::string& aEventPath)
    {
        // find rather than operator[], so stopping an unknown path adds no cache entry.
        const auto found = mySFXCache.find(aEventPath);
        if (found != mySFXCache.end() && AudioEngine::IsPlaying(found->second))
        {
            AudioEngine::Stop(found->second, FMOD_STUDIO_STOP_IMMEDIATE);
        }
    }

    bool AudioManager::IsInListenerRange(CommonUtilities::Vector3<float>& aPosition, float aRadius) const
    {
        if (!myListener.IsValid())
        {
            return false;
        }
        CommonUtilities::Vector3<float> listener;
        try
        {
            listener = myListener.GetWorldPosition();
        }
        catch (const std::exception&)
        {
            // A listener without a transform has no place to hear from.
            return false;
        }
        // The negated comparison also rejects NaN, and a radius of 0 can never pass, so the
        // division below never sees 0. With the listener at the origin, a radius of 10 and a
        // position of (5,0,0), 100 > 25 passes and the position becomes (5 * 0.1 * 20, 0, 0) =
        // (10,0,0).
        const CommonUtilities::Vector3<float> d = aPosition - listener;
        if (!(aRadius * aRadius > d.x * d.x + d.y * d.y + d.z * d.z))
        {
            return false;
        }
        const float inverse = 1.0f / aRadius;
        aPosition = {inverse * d.x * 20.0f, inverse * d.y * 20.0f, inverse * d.z * 20.0f};
        return true;
    }

    bool AudioManager::PlaceAndPlay(const AudioEventHandle& aHandle, const CommonUtilities::Vector3<float>& aPosition)
    {
        // A playing instance is only moved. A stopped one is placed before Start so it does not
        // begin where it last played.
        if (AudioEngine::IsPlaying(aHandle))
        {
            return AudioEngine::Set3DAttributes(aHandle, aPosition, ourNoVelocity, ourForward, ourUp);
        }
        AudioEngine::Set3DAttributes(aHandle, aPosition, ourNoVelocity, ourForward, ourUp);
        return AudioEngine::Start(aHandle, aPosition);
    }

    bool AudioManager::PlaySFXAtLocation(const std::string& aEventPath, CommonUtilities::Vector3<float> aPosition,
                                         float aRadius)
    {
        // aPosition is a copy, so the rewrite inside IsInListenerRange does not touch the caller's
        // vector.
        if (!IsInListenerRange(aPosition, aRadius))
        {
            return false;
        }
        // Made on first use, as PlaySFX makes it: the script node that calls
        // this calls nothing before it.
        AudioEventHandle& cached = mySFXCache[aEventPath];
        if (!cached.IsValid())
        {
            const int32_t id = FindId(aEventPath);
            if (id < 0)
            {
                return false;
            }
            cached = AudioEngine::CreateInstance(id);
        }
        // Unlike PlaySFX, an instance that is already playing is moved rather than ignored.
        return PlaceAndPlay(cached, aPosition);
    }

    std::string AudioManager::MakeKey(const std::string& aEventPath, int aIndex)
    {
        // ("event:/Door", 3) gives "event:/Door_3".
        return aEventPath + "_" + std::to_string(aIndex);
    }

    AudioEventHandle AudioManager::GetKeyedInstance(const std::string& aEventPath, int aIndex) const
    {
        // Keyed instances are stored only under ids of 0 or more, so an unknown key (-1) yields
        // the default handle.
        const int32_t id = FindId(MakeKey(aEventPath, aIndex));
        const auto found = myKeyedInstances.find(id);
        return found == myKeyedInstances.end() ? AudioEventHandle{} : found->second;
    }

    void AudioManager::PlayEventInstanceAtLocation(const std::string& aEventPath, int aIndex,
                                                   CommonUtilities::Vector3<float> aPosition, float aRadius)
    {
        if (!IsInListenerRange(aPosition, aRadius) || aEventPath.empty())
        {
            return;
        }
        const std::string key = MakeKey(aEventPath, aIndex);
        // Registers the key on first use, which also makes that index's own instance; each index
        // thus plays independently of the others.
        RegisterEvent(key, aEventPath);
        const int32_t id = FindId(key);
        // -1 here means the engine refused the event path.
        if (id < 0)
        {
            return;
        }
        PlaceAndPlay(myKeyedInstances[id], aPosition);
    }

    void AudioManager::PlaySFXInstanceAtLocation(const std::string& aEventPath, int aIndex,
                                                 CommonUtilities::Vector3<float> aPosition, float aRadius)
    {
        if (!IsInListenerRange(aPosition, aRadius))
        {
            return;
        }
        // Only moves a keyed instance that is already playing; it never registers or starts one.
        const int32_t id = FindId(MakeKey(aEventPath, aIndex));
        const auto found = myKeyedInstances.find(id);
        if (id < 0 || found == myKeyedInstances.end() || !AudioEngine::IsPlaying(found->second))
        {
            return;
        }
        AudioEngine::Set3DAttributes(found->second, aPosition, ourNoVelocity, ourForward, ourUp);
    }

    void AudioManager::SetListener(Actor aListener)
    {
        myListener = aListener;
    }

    float AudioManager::ClampVolume(float aVolume)
    {
        // NaN would pass both bounds and end up in the saved configuration.
        if (std::isnan(aVolume) || aVolume < 0.0f)
        {
            return 0.0f;
        }
        // Clamps into [0, 1]: 1.5 gives 1 and -0.2 gives 0.
        return aVolume > 1.0f ? 1.0f : aVolume;
    }

    void AudioManager::ApplyVolume(const std::vector<std::string>& aBuses, float aVolume)
    {
        for (const std::string& bus : aBuses)
        {
            AudioEngine::SetBusVolume(bus, aVolume);
        }
    }

    // The getters return the clamped value. Each group sets only its own buses, and
    // SetMasterVolume does not rescale the music or SFX values here.
    void AudioManager::SetMasterVolume(float aVolume)
    {
        myMasterVolume = ClampVolume(aVolume);
        ApplyVolume(myMasterBuses, myMasterVolume);
    }

    void AudioManager::SetMusicVolume(float aVolume)
    {
        myMusicVolume = ClampVolume(aVolume);
        ApplyVolume(myMusicBuses, myMusicVolume);
    }

    void AudioManager::SetSFXVolume(float aVolume)
    {
        mySFXVolume = ClampVolume(aVolume);
        ApplyVolume(mySFXBuses, mySFXVolume);
    }
}
