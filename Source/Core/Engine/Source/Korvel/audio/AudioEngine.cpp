#include <Korvel/audio/AudioEngine.h>

#include <array>

namespace Korvel
{
    namespace
    {
        struct StudioReleaser
        {
            void operator()(FMOD::Studio::System* aSystem) const { aSystem->release(); }
        };

        // The studio system outlives the engine object only in tests, which
        // replace the engine; the process never shuts audio down otherwise.
        std::unique_ptr<FMOD::Studio::System, StudioReleaser> ourStudioSystem;
        std::unique_ptr<AudioEngine> ourEngine;
        // Registration ids to event paths, shared by every engine object.
        std::unordered_map<int, std::string> ourEventIds;

        FMOD_VECTOR ToVector(const CommonUtilities::Vector3<float>& aVector)
        {
            return {aVector.x, aVector.y, aVector.z};
        }
    }

    bool AudioEngine::Create(const std::string& aBankFolder)
    {
        // Free the old engine's instances before its studio system goes.
        ourEngine.reset();
        ourStudioSystem.reset();
        ourEventIds.clear();
        ourEngine.reset(new AudioEngine());
        return Init(aBankFolder);
    }

    bool AudioEngine::Init(const std::string& aBankFolder)
    {
        AudioEngine& engine = *ourEngine;
        engine.myBankFolder = aBankFolder;
        if (!engine.myBankFolder.empty() && engine.myBankFolder.back() != '/')
        {
            engine.myBankFolder += '/';
        }

        FMOD::Studio::System* studio = nullptr;
        if (FMOD::Studio::System::create(&studio, FMOD_VERSION) != FMOD_OK || !studio)
        {
            return false;
        }
        ourStudioSystem.reset(studio);
        // Normal flags: the engine needs no live-update connection (a network
        // listener) and no profiler.
        if (studio->initialize(64, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr) != FMOD_OK)
        {
            ourStudioSystem.reset();
            return false;
        }
        FMOD::System* core = nullptr;
        if (studio->getCoreSystem(&core) != FMOD_OK)
        {
            ourStudioSystem.reset();
            return false;
        }
        engine.myStudioSystem = studio;
        engine.myCoreSystem = core;
        return true;
    }

    void AudioEngine::Update()
    {
        if (ourEngine && ourEngine->myStudioSystem)
        {
            ourEngine->myStudioSystem->update();
        }
    }

    bool AudioEngine::LoadBank(const std::string& aBankName, unsigned int aFlags)
    {
        if (!ourEngine || !ourEngine->myStudioSystem)
        {
            return false;
        }
        AudioEngine& engine = *ourEngine;
        if (engine.myBanks.contains(aBankName))
        {
            return true;
        }
        FMOD::Studio::Bank* bank = nullptr;
        const std::string path = engine.myBankFolder + aBankName;
        if (engine.myStudioSystem->loadBankFile(path.c_str(), aFlags, &bank) != FMOD_OK || !bank)
        {
            return false;
        }
        engine.myBanks.emplace(aBankName, bank);

        int count = 0;
        bank->getEventCount(&count);
        if (count > 0)
        {
            std::array<FMOD::Studio::EventDescription*, 512> list{};
            int listed = 0;
            bank->getEventList(list.data(), static_cast<int>(list.size()), &listed);
            for (int i = 0; i < listed; ++i)
            {
                std::array<char, 512> buffer{};
                int length = 0;
                list[i]->getPath(buffer.data(), static_cast<int>(buffer.size()), &length);
                const std::string eventPath(buffer.data());
                // A bank listing a known event replaces its record: the
                // description is fetched again and numbering restarts.
                EventRecord record;
                record.myEventPath = eventPath;
                engine.myEvents.insert_or_assign(eventPath, std::move(record));
            }
        }
        return true;
    }

    bool AudioEngine::LoadBus(const std::string& aBusPath)
    {
        if (!ourEngine || !ourEngine->myStudioSystem)
        {
            return false;
        }
        AudioEngine& engine = *ourEngine;
        if (!engine.myBuses.contains(aBusPath))
        {
            FMOD::Studio::Bus* bus = nullptr;
            if (engine.myStudioSystem->getBus(aBusPath.c_str(), &bus) != FMOD_OK || !bus)
            {
                return false;
            }
            engine.myBuses.emplace(aBusPath, bus);
        }
        return true;
    }

    bool AudioEngine::LoadEventDescription(const std::string& aEventPath)
    {
        if (!ourEngine || !ourEngine->myStudioSystem)
        {
            return false;
        }
        const auto found = ourEngine->myEvents.find(aEventPath);
        if (found == ourEngine->myEvents.end() || found->second.myLoaded)
        {
            return false;
        }
        FMOD::Studio::EventDescription* description = nullptr;
        if (ourEngine->myStudioSystem->getEvent(aEventPath.c_str(), &description) != FMOD_OK || !description)
        {
            return false;
        }
        found->second.myDescription = description;
        found->second.myLoaded = true;
        return true;
    }

    AudioEngine::EventRecord* AudioEngine::LookUpEvent(const std::string& aEventPath)
    {
        if (!ourEngine)
        {
            return nullptr;
        }
        auto found = ourEngine->myEvents.find(aEventPath);
        if (found == ourEngine->myEvents.end() || !found->second.myLoaded)
        {
            LoadEventDescription(aEventPath);
            found = ourEngine->myEvents.find(aEventPath);
        }
        if (found == ourEngine->myEvents.end() || !found->second.myLoaded)
        {
            return nullptr;
        }
        return &found->second;
    }

    bool AudioEngine::RegisterEventId(const std::string& aEventPath, int aId)
    {
        if (!LookUpEvent(aEventPath) || ourEventIds.contains(aId))
        {
            return false;
        }
        ourEventIds.emplace(aId, aEventPath);
        return true;
    }

    AudioEventHandle AudioEngine::CreateInstance(const std::string& aEventPath)
    {
        EventRecord* record = LookUpEvent(aEventPath);
        if (!record)
        {
            return {};
        }
        FMOD::Studio::EventInstance* instance = nullptr;
        if (record->myDescription->createInstance(&instance) != FMOD_OK || !instance)
        {
            return {};
        }
        const int32_t id = record->myNextInstanceId++;
        record->myInstances[id] = instance;
        return {aEventPath, id};
    }

    AudioEventHandle AudioEngine::CreateInstance(int aId)
    {
        const auto found = ourEventIds.find(aId);
        if (found == ourEventIds.end())
        {
            return {};
        }
        return CreateInstance(found->second);
    }

    FMOD::Studio::EventInstance* AudioEngine::Resolve(const AudioEventHandle& aHandle)
    {
        if (!ourEngine || !aHandle.IsValid())
        {
            return nullptr;
        }
        const auto record = ourEngine->myEvents.find(aHandle.myEventPath);
        if (record == ourEngine->myEvents.end())
        {
            return nullptr;
        }
        const auto instance = record->second.myInstances.find(aHandle.myInstanceId);
        return instance == record->second.myInstances.end() ? nullptr : instance->second;
    }

    bool AudioEngine::Start(const AudioEventHandle& aHandle)
    {
        FMOD::Studio::EventInstance* instance = Resolve(aHandle);
        return instance && instance->start() == FMOD_OK;
    }

    bool AudioEngine::Start(const AudioEventHandle& aHandle, const CommonUtilities::Vector3<float>& aPosition)
    {
        FMOD::Studio::EventInstance* instance = Resolve(aHandle);
        if (!instance)
        {
            return false;
        }
        FMOD_3D_ATTRIBUTES attributes;
        attributes.position = ToVector(aPosition);
        attributes.velocity = {0.0f, 0.0f, 0.0f};
        attributes.forward = {0.0f, 0.0f, 1.0f};
        attributes.up = {0.0f, 1.0f, 0.0f};
        instance->set3DAttributes(&attributes);
        return instance->start() == FMOD_OK;
    }

    bool AudioEngine::Stop(const AudioEventHandle& aHandle, FMOD_STUDIO_STOP_MODE aMode)
    {
        FMOD::Studio::EventInstance* instance = Resolve(aHandle);
        return instance && instance->stop(aMode) == FMOD_OK;
    }

    bool AudioEngine::Release(const AudioEventHandle& aHandle)
    {
        FMOD::Studio::EventInstance* instance = Resolve(aHandle);
        if (!instance)
        {
            return false;
        }
        ourEngine->myEvents[aHandle.myEventPath].myInstances.erase(aHandle.myInstanceId);
        return instance->release() == FMOD_OK;
    }

    bool AudioEngine::IsPlaying(const AudioEventHandle& aHandle)
    {
        FMOD::Studio::EventInstance* instance = Resolve(aHandle);
        if (!instance)
        {
            return false;
        }
        FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
        if (instance->getPlaybackState(&state) != FMOD_OK)
        {
            return false;
        }
        return state != FMOD_STUDIO_PLAYBACK_STOPPED;
    }

    bool AudioEngine::Set3DAttributes(const AudioEventHandle& aHandle, const CommonUtilities::Vector3<float>& aPosition,
                                      const CommonUtilities::Vector3<float>& aVelocity,
                                      const CommonUtilities::Vector3<float>& aForward,
                                      const CommonUtilities::Vector3<float>& aUp)
    {
        FMOD::Studio::EventInstance* instance = Resolve(aHandle);
        if (!instance)
        {
            return false;
        }
        FMOD_3D_ATTRIBUTES attributes;
        attributes.position = ToVector(aPosition);
        attributes.velocity = ToVector(aVelocity);
        attributes.forward = ToVector(aForward);
        attributes.up = ToVector(aUp);
        return instance->set3DAttributes(&attributes) == FMOD_OK;
    }

    bool AudioEngine::PlayOneShot(const std::string& aEventPath)
    {
        EventRecord* record = LookUpEvent(aEventPath);
        if (!record)
        {
            return false;
        }
        FMOD::Studio::EventInstance* instance = nullptr;
        const FMOD_RESULT created = record->myDescription->createInstance(&instance);
        if (created != FMOD_OK || !instance)
        {
            return false;
        }
        instance->start();
        // Freed by the studio system once it has played to its end.
        return instance->release() == FMOD_OK;
    }

    bool AudioEngine::PlayOneShot(int aId)
    {
        const auto found = ourEventIds.find(aId);
        return found != ourEventIds.end() && PlayOneShot(found->second);
    }

    void AudioEngine::SetBusVolume(const std::string& aBusPath, float aVolume)
    {
        if (!ourEngine)
        {
            return;
        }
        const auto found = ourEngine->myBuses.find(aBusPath);
        if (found != ourEngine->myBuses.end())
        {
            found->second->setVolume(aVolume);
        }
    }

    std::string AudioEngine::GetBankFolder()
    {
        return ourEngine ? ourEngine->myBankFolder : std::string();
    }

    FMOD::Studio::System* AudioEngine::GetStudioSystem()
    {
        return ourEngine ? ourEngine->myStudioSystem : nullptr;
    }

    FMOD::System* AudioEngine::GetCoreSystem()
    {
        return ourEngine ? ourEngine->myCoreSystem : nullptr;
    }
}
