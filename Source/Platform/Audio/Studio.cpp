/*
 * Implements an FMOD-style Core and Studio API on top of the software mixer. The core System owns
 * the Mixer and, for device output, a MixOutput. Studio::System owns a core System and a
 * StudioState that keeps every bus, event, bank and instance as a record, and each public handle
 * refers to its record. Calls go create, initialize, loadBankFile, then getEvent and
 * createInstance, which decodes the event's sound on first use and adds a voice to the mixer.
 * update frees the records of released instances whose voices have stopped.
 */
#include <Platform/Audio/Studio.h>

#include <Platform/Audio/BankFile.h>
#include <Platform/Audio/Mixer.h>
#include <Platform/Audio/MixOutput.h>
#include <Platform/Audio/SoundDecoder.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>

namespace FMOD
{
    namespace
    {
        // Read by Studio::System::initialize, so it must be set before that call to take effect.
        std::atomic<FMOD_OUTPUTTYPE> ourDefaultOutput{FMOD_OUTPUTTYPE_DEVICE};

        // Copies a path out the way callers expect: zero-terminated,
        // truncated to fit, with the full length reported.
        FMOD_RESULT CopyPath(const std::string& aPath, char* aBuffer, int aSize, int* aRetrieved)
        {
            // The reported length counts the terminator. Example: "bus:/sfx" (8 chars) with aSize
            // 5 reports 9, copies "bus:" plus a zero and returns FMOD_ERR_TRUNCATED.
            if (aRetrieved)
            {
                *aRetrieved = static_cast<int>(aPath.size()) + 1;
            }
            if (!aBuffer || aSize <= 0)
            {
                // A null buffer is a size query and succeeds; a buffer with no room is an invalid
                // parameter.
                return aBuffer ? FMOD_ERR_INVALID_PARAM : FMOD_OK;
            }
            const std::size_t count = std::min<std::size_t>(aPath.size(), static_cast<std::size_t>(aSize) - 1);
            std::memcpy(aBuffer, aPath.data(), count);
            aBuffer[count] = '\0';
            return count < aPath.size() ? FMOD_ERR_TRUNCATED : FMOD_OK;
        }
    }

    void SetDefaultOutputType(FMOD_OUTPUTTYPE aType)
    {
        ourDefaultOutput = aType;
    }

    FMOD_OUTPUTTYPE GetDefaultOutputType()
    {
        return ourDefaultOutput;
    }

    System::System() : myMixer(std::make_unique<Mixer>()) {}

    System::~System()
    {
        // The device thread reads the mixer: stop it first.
        myOutput.reset();
    }

    FMOD_RESULT System::Start(FMOD_OUTPUTTYPE aType)
    {
        // Stored before the device opens, so getOutputType reports the requested type even when
        // the open fails.
        myOutputType = aType;
        // Only device output opens a sound device. Other types just mark the system started, and
        // FMOD_OUTPUTTYPE_MANUAL lets the caller pull blocks through mixOutput.
        if (aType == FMOD_OUTPUTTYPE_DEVICE)
        {
            myOutput = MixOutput::Open(*myMixer);
            if (!myOutput)
            {
                return FMOD_ERR_OUTPUT_INIT;
            }
        }
        myStarted = true;
        return FMOD_OK;
    }

    FMOD_RESULT System::mixOutput(float* aBuffer, int aFrameCount)
    {
        if (!aBuffer || aFrameCount < 0)
        {
            return FMOD_ERR_INVALID_PARAM;
        }
        if (!myStarted)
        {
            return FMOD_ERR_NOT_INITIALIZED;
        }
        // Other output types are refused, so with device output only the device pulls blocks and
        // advances the voices.
        if (myOutputType != FMOD_OUTPUTTYPE_MANUAL)
        {
            return FMOD_ERR_UNSUPPORTED;
        }
        // A frame count of 0 passes the checks and leaves the buffer untouched.
        myMixer->Mix(aBuffer, aFrameCount);
        return FMOD_OK;
    }

    FMOD_RESULT System::getOutputType(FMOD_OUTPUTTYPE* aType) const
    {
        if (!aType)
        {
            return FMOD_ERR_INVALID_PARAM;
        }
        *aType = myOutputType;
        return FMOD_OK;
    }

    const char* System::getDriverName() const
    {
        // Empty when no device was opened; otherwise the pointer stays valid while the output
        // lives.
        return myOutput ? myOutput->GetDriverName().c_str() : "";
    }

    namespace Studio
    {
        // One Studio bus: its path, its index in the mixer's bus vector and its parent record. The
        // master has no parent and uses Mixer::MasterBus.
        struct BusRecord
        {
            std::string myPath;
            int myMixerBus = Mixer::MasterBus;
            BusRecord* myParent = nullptr;
            Mixer* myMixer = nullptr;
            std::unique_ptr<Bus> myHandle;
        };

        struct EventRecord
        {
            StudioState* myStudio = nullptr;
            BankEventEntry myEntry;
            std::string myAudioPath;
            int myMixerBus = Mixer::MasterBus;
            std::shared_ptr<const SoundData> mySound;
            // Remembers a failed decode, so later createInstance calls return the same error
            // without trying again.
            FMOD_RESULT myDecodeError = FMOD_OK;
            std::unique_ptr<EventDescription> myHandle;
        };

        struct BankRecord
        {
            // Non-owning; the records belong to StudioState::myEvents.
            std::vector<EventRecord*> myEvents;
            // Counts the bus paths the bank lists, including ones that already existed.
            int myBusCount = 0;
            std::unique_ptr<Bank> myHandle;
        };

        // Ties a handle to its mixer voice. StudioState keys it by that voice so update can find
        // it when the mixer frees the voice.
        struct InstanceRecord
        {
            Mixer* myMixer = nullptr;
            EventRecord* myEvent = nullptr;
            Voice* myVoice = nullptr;
            std::unique_ptr<EventInstance> myHandle;
        };

        struct StudioState
        {
            // The master bus is made up front under "bus:/", with no parent and the mixer's master
            // index, so every walk in GetOrAddBus ends at an existing record.
            explicit StudioState(Mixer& aMixer) : myMixer(aMixer)
            {
                auto master = std::make_unique<BusRecord>();
                master->myPath = "bus:/";
                master->myMixer = &myMixer;
                master->myHandle.reset(new Bus(*master));
                myBuses.emplace(master->myPath, std::move(master));
            }

            // The bus of a path, made with every missing parent on the way.
            // Walks up to the nearest bus that exists, then makes the rest
            // top down: no recursion, whatever the depth (the bank reader
            // bounds it).
            BusRecord& GetOrAddBus(const std::string& aPath)
            {
                std::vector<std::string> missing;
                std::string path = aPath;
                auto found = myBuses.find(path);
                while (found == myBuses.end())
                {
                    std::string parent = GetParentBusPath(path);
                    missing.push_back(std::move(path));
                    // Only the master bus has no parent, and it always exists.
                    path = parent.empty() ? std::string("bus:/") : std::move(parent);
                    found = myBuses.find(path);
                }
                BusRecord* parent = found->second.get();
                // Missing paths were collected innermost first. Walking them in reverse creates
                // each parent before its child, so every AddBus gets a parent index that already
                // exists.
                for (auto it = missing.rbegin(); it != missing.rend(); ++it)
                {
                    auto bus = std::make_unique<BusRecord>();
                    bus->myPath = *it;
                    bus->myParent = parent;
                    bus->myMixer = &myMixer;
                    bus->myMixerBus = myMixer.AddBus(parent->myMixerBus);
                    bus->myHandle.reset(new Bus(*bus));
                    parent = bus.get();
                    myBuses.emplace(*it, std::move(bus));
                }
                return *parent;
            }

            Bank& AddBank(const std::string& aFile, const BankContents& aContents)
            {
                auto bank = std::make_unique<BankRecord>();
                // Buses the bank lists are created even when no event uses them, so getBus finds
                // them.
                for (const std::string& bus : aContents.myBuses)
                {
                    GetOrAddBus(bus);
                }
                bank->myBusCount = static_cast<int>(aContents.myBuses.size());
                const std::filesystem::path folder = std::filesystem::path(aFile).parent_path();
                for (const BankEventEntry& entry : aContents.myEvents)
                {
                    auto event = std::make_unique<EventRecord>();
                    event->myStudio = this;
                    event->myEntry = entry;
                    // Audio files are named relative to the folder holding the bank.
                    event->myAudioPath = (folder / entry.myAudioFile).string();
                    event->myMixerBus = GetOrAddBus(entry.myBus).myMixerBus;
                    event->myHandle.reset(new EventDescription(*event));
                    bank->myEvents.push_back(event.get());
                    // A path already loaded by another bank is overwritten here. getEvent then
                    // finds the newest event, while the older record stays owned in myEvents and
                    // listed in its own bank.
                    myEventsByPath[entry.myPath] = event.get();
                    myEvents.push_back(std::move(event));
                }
                bank->myHandle.reset(new Bank(*bank));
                Bank& result = *bank->myHandle;
                // Keyed by the file name exactly as given; loadBankFile checks this key to return
                // an already loaded bank.
                myBanks.emplace(aFile, std::move(bank));
                return result;
            }

            FMOD_RESULT CreateInstance(EventRecord& aEvent, EventInstance** aInstance)
            {
                // Decoding happens on an event's first createInstance, and every later instance
                // shares that sound. A recorded error is returned from then on.
                if (!aEvent.mySound && aEvent.myDecodeError == FMOD_OK)
                {
                    std::error_code error;
                    // A missing or non-regular file is reported as not found, and a decode failure
                    // as a bad file.
                    if (!std::filesystem::is_regular_file(aEvent.myAudioPath, error))
                    {
                        aEvent.myDecodeError = FMOD_ERR_FILE_NOTFOUND;
                    }
                    else if (!(aEvent.mySound = DecodeSoundFile(aEvent.myAudioPath)))
                    {
                        aEvent.myDecodeError = FMOD_ERR_FILE_BAD;
                    }
                }
                if (!aEvent.mySound)
                {
                    return aEvent.myDecodeError;
                }
                VoiceSettings settings;
                settings.mySound = aEvent.mySound;
                settings.myLoop = aEvent.myEntry.myLoop;
                settings.myBus = aEvent.myMixerBus;
                settings.myMinDistance = aEvent.myEntry.myMinDistance;
                settings.myMaxDistance = aEvent.myEntry.myMaxDistance;

                auto record = std::make_unique<InstanceRecord>();
                record->myMixer = &myMixer;
                record->myEvent = &aEvent;
                record->myVoice = myMixer.AddVoice(settings);
                record->myHandle.reset(new EventInstance(*record));
                *aInstance = record->myHandle.get();
                // Keyed by the voice pointer, the same value CollectReleased hands to update's
                // callback.
                myInstances.emplace(record->myVoice, std::move(record));
                return FMOD_OK;
            }

            Mixer& myMixer;
            std::unordered_map<std::string, std::unique_ptr<BusRecord>> myBuses;
            std::vector<std::unique_ptr<EventRecord>> myEvents;
            std::unordered_map<std::string, EventRecord*> myEventsByPath;
            std::unordered_map<std::string, std::unique_ptr<BankRecord>> myBanks;
            std::unordered_map<const Voice*, std::unique_ptr<InstanceRecord>> myInstances;
            bool myInitialized = false;
        };

        FMOD_RESULT Bus::setVolume(float aVolume)
        {
            // The mixer clamps the value, so a negative volume reads back as 0 from getVolume.
            myRecord.myMixer->SetBusVolume(myRecord.myMixerBus, aVolume);
            return FMOD_OK;
        }

        FMOD_RESULT Bus::getVolume(float* aVolume) const
        {
            if (!aVolume)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aVolume = myRecord.myMixer->GetBusVolume(myRecord.myMixerBus);
            return FMOD_OK;
        }

        FMOD_RESULT Bus::getPath(char* aPath, int aSize, int* aRetrieved) const
        {
            return CopyPath(myRecord.myPath, aPath, aSize, aRetrieved);
        }

        FMOD_RESULT Bus::getParent(Bus** aParent) const
        {
            if (!aParent)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aParent = myRecord.myParent ? myRecord.myParent->myHandle.get() : nullptr;
            return FMOD_OK;
        }

        FMOD_RESULT EventDescription::getPath(char* aPath, int aSize, int* aRetrieved) const
        {
            return CopyPath(myRecord.myEntry.myPath, aPath, aSize, aRetrieved);
        }

        FMOD_RESULT EventDescription::createInstance(EventInstance** aInstance)
        {
            if (!aInstance)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aInstance = nullptr;
            // *aInstance was cleared first, so it stays null whenever CreateInstance fails.
            return myRecord.myStudio->CreateInstance(myRecord, aInstance);
        }

        FMOD_RESULT EventDescription::isOneshot(bool* aOneshot) const
        {
            if (!aOneshot)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aOneshot = !myRecord.myEntry.myLoop;
            return FMOD_OK;
        }

        FMOD_RESULT EventDescription::is3D(bool* aIs3D) const
        {
            if (!aIs3D)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aIs3D = myRecord.myEntry.myMaxDistance > 0.0f;
            return FMOD_OK;
        }

        FMOD_RESULT EventInstance::start()
        {
            myRecord.myMixer->Start(myRecord.myVoice);
            return FMOD_OK;
        }

        FMOD_RESULT EventInstance::stop(FMOD_STUDIO_STOP_MODE aMode)
        {
            // Both accepted modes stop the voice at once; any other value is refused.
            if (aMode != FMOD_STUDIO_STOP_ALLOWFADEOUT && aMode != FMOD_STUDIO_STOP_IMMEDIATE)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            myRecord.myMixer->Stop(myRecord.myVoice);
            return FMOD_OK;
        }

        FMOD_RESULT EventInstance::release()
        {
            // The instance keeps playing until it ends or is stopped. The next update after that
            // destroys its record and this handle.
            myRecord.myMixer->Release(myRecord.myVoice);
            return FMOD_OK;
        }

        // Only PLAYING or STOPPED is ever reported. A one-shot reads STOPPED once the mix block in
        // which it ends has run.
        FMOD_RESULT EventInstance::getPlaybackState(FMOD_STUDIO_PLAYBACK_STATE* aState) const
        {
            if (!aState)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aState = myRecord.myMixer->IsPlaying(myRecord.myVoice) ? FMOD_STUDIO_PLAYBACK_PLAYING
                                                                     : FMOD_STUDIO_PLAYBACK_STOPPED;
            return FMOD_OK;
        }

        FMOD_RESULT EventInstance::set3DAttributes(const FMOD_3D_ATTRIBUTES* aAttributes)
        {
            if (!aAttributes)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            // The mixer reads only the position, at the next Mix call.
            myRecord.myMixer->SetAttributes(myRecord.myVoice, *aAttributes);
            return FMOD_OK;
        }

        FMOD_RESULT EventInstance::get3DAttributes(FMOD_3D_ATTRIBUTES* aAttributes) const
        {
            if (!aAttributes)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aAttributes = myRecord.myMixer->GetAttributes(myRecord.myVoice);
            return FMOD_OK;
        }

        FMOD_RESULT EventInstance::getDescription(EventDescription** aDescription) const
        {
            if (!aDescription)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aDescription = myRecord.myEvent->myHandle.get();
            return FMOD_OK;
        }

        FMOD_RESULT Bank::getEventCount(int* aCount) const
        {
            if (!aCount)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aCount = static_cast<int>(myRecord.myEvents.size());
            return FMOD_OK;
        }

        FMOD_RESULT Bank::getEventList(EventDescription** aArray, int aCapacity, int* aCount) const
        {
            if (!aArray || aCapacity < 0)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            // At most aCapacity handles are written, and aCount gets the number written, not the
            // bank's total.
            const int count = std::min(aCapacity, static_cast<int>(myRecord.myEvents.size()));
            for (int i = 0; i < count; ++i)
            {
                aArray[i] = myRecord.myEvents[i]->myHandle.get();
            }
            if (aCount)
            {
                *aCount = count;
            }
            return FMOD_OK;
        }

        FMOD_RESULT Bank::getBusCount(int* aCount) const
        {
            if (!aCount)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aCount = myRecord.myBusCount;
            return FMOD_OK;
        }

        // The studio state drives the core's mixer, so the core must exist first.
        System::System() : myCore(new FMOD::System()) { myState = std::make_unique<StudioState>(*myCore->myMixer); }

        System::~System()
        {
            // Stop the output thread before any voice goes.
            myCore->myOutput.reset();
            // State goes before the core, which still owns the mixer and the voices that the
            // instance records point at.
            myState.reset();
        }

        FMOD_RESULT System::create(System** aSystem, unsigned int aHeaderVersion)
        {
            if (!aSystem)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aSystem = nullptr;
            // The caller's header version must equal FMOD_VERSION; *aSystem stays null on a
            // mismatch.
            if (aHeaderVersion != FMOD_VERSION)
            {
                return FMOD_ERR_HEADER_MISMATCH;
            }
            *aSystem = new System();
            return FMOD_OK;
        }

        FMOD_RESULT System::initialize(int aMaxChannels, FMOD_STUDIO_INITFLAGS, FMOD_INITFLAGS, void*)
        {
            if (myState->myInitialized)
            {
                return FMOD_ERR_INITIALIZED;
            }
            // aMaxChannels only has to be positive.
            if (aMaxChannels <= 0)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            const FMOD_RESULT result = myCore->Start(GetDefaultOutputType());
            // A failed start leaves the system uninitialized, so initialize can be called again.
            myState->myInitialized = result == FMOD_OK;
            return result;
        }

        FMOD_RESULT System::getCoreSystem(FMOD::System** aCoreSystem) const
        {
            if (!aCoreSystem)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aCoreSystem = myCore.get();
            return FMOD_OK;
        }

        FMOD_RESULT System::update()
        {
            if (!myState->myInitialized)
            {
                return FMOD_ERR_NOT_INITIALIZED;
            }
            // Each freed voice takes its InstanceRecord with it, destroying the EventInstance
            // handle. A caller's pointer to that instance must not be used after this update.
            myCore->myMixer->CollectReleased([this](Voice& aVoice) { myState->myInstances.erase(&aVoice); });
            return FMOD_OK;
        }

        FMOD_RESULT System::release()
        {
            // The object deletes itself, so the caller's pointer is invalid afterwards; teardown
            // follows the order in ~System.
            delete this;
            return FMOD_OK;
        }

        FMOD_RESULT System::loadBankFile(const char* aFileName, FMOD_STUDIO_LOAD_BANK_FLAGS, Bank** aBank)
        {
            if (!aFileName || !aBank)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aBank = nullptr;
            if (!myState->myInitialized)
            {
                return FMOD_ERR_NOT_INITIALIZED;
            }
            // A second load of the same file name returns the existing bank without reading the
            // file again.
            if (auto found = myState->myBanks.find(aFileName); found != myState->myBanks.end())
            {
                *aBank = found->second->myHandle.get();
                return FMOD_OK;
            }
            std::ifstream file(aFileName, std::ios::binary);
            std::error_code error;
            // Both the stream and is_regular_file must succeed; either failing is reported as not
            // found.
            if (!file || !std::filesystem::is_regular_file(aFileName, error))
            {
                return FMOD_ERR_FILE_NOTFOUND;
            }
            std::ostringstream text;
            text << file.rdbuf();
            if (!file.good() && !file.eof())
            {
                return FMOD_ERR_FILE_BAD;
            }
            std::string why;
            const std::optional<BankContents> contents = ParseBank(text.str(), &why);
            if (!contents)
            {
                // ParseBank fills why with the reason, which is printed with the file name.
                std::printf("Bank \"%s\" refused: %s\n", aFileName, why.c_str());
                return FMOD_ERR_FORMAT;
            }
            *aBank = &myState->AddBank(aFileName, *contents);
            return FMOD_OK;
        }

        FMOD_RESULT System::getEvent(const char* aPath, EventDescription** aDescription) const
        {
            if (!aPath || !aDescription)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aDescription = nullptr;
            // Lookup is by exact path. With duplicates across banks, the last loaded bank's event
            // is found.
            const auto found = myState->myEventsByPath.find(aPath);
            if (found == myState->myEventsByPath.end())
            {
                return FMOD_ERR_EVENT_NOTFOUND;
            }
            *aDescription = found->second->myHandle.get();
            return FMOD_OK;
        }

        FMOD_RESULT System::getBus(const char* aPath, Bus** aBus) const
        {
            if (!aPath || !aBus)
            {
                return FMOD_ERR_INVALID_PARAM;
            }
            *aBus = nullptr;
            // Any bus in the map is found, including parents made implicitly and the master
            // "bus:/".
            const auto found = myState->myBuses.find(aPath);
            if (found == myState->myBuses.end())
            {
                return FMOD_ERR_EVENT_NOTFOUND;
            }
            *aBus = found->second->myHandle.get();
            return FMOD_OK;
        }

        int System::GetLiveInstanceCount() const
        {
            // Counts instances created and not yet freed by update, whether released or not.
            return static_cast<int>(myState->myInstances.size());
        }
    }
}
