#pragma once
// Our studio-style audio layer: a studio system that loads banks of events,
// event descriptions and instances, and buses, all mixed in software and
// played through SDL2. Only what the engine's audio wrapper calls is here.

#include <Platform/Audio/Types.h>

#include <memory>

namespace FMOD
{
    class Mixer;
    class MixOutput;

    namespace Studio
    {
        class System;
    }

    // The core system: owns the mixer and the output device.
    class System
    {
    public:
        ~System();

        // Mixes aFrameCount stereo frames into aBuffer (interleaved float).
        // Only for the manual output, where nothing else pulls samples; with
        // a device it returns FMOD_ERR_UNSUPPORTED.
        FMOD_RESULT mixOutput(float* aBuffer, int aFrameCount);
        FMOD_RESULT getOutputType(FMOD_OUTPUTTYPE* aType) const;
        // The SDL driver in use ("dummy" when no device opened); empty for
        // the manual output.
        const char* getDriverName() const;

        Mixer& GetMixer() { return *myMixer; }

    private:
        friend class Studio::System;
        System();
        FMOD_RESULT Start(FMOD_OUTPUTTYPE aType);

        std::unique_ptr<Mixer> myMixer;
        std::unique_ptr<MixOutput> myOutput;
        FMOD_OUTPUTTYPE myOutputType = FMOD_OUTPUTTYPE_MANUAL;
        bool myStarted = false;
    };

    // Output used by every core system initialised from now on. The device
    // output is the default; tests choose FMOD_OUTPUTTYPE_MANUAL to mix
    // deterministically with System::mixOutput.
    void SetDefaultOutputType(FMOD_OUTPUTTYPE aType);
    FMOD_OUTPUTTYPE GetDefaultOutputType();

    namespace Studio
    {
        struct StudioState;
        struct BusRecord;
        struct EventRecord;
        struct BankRecord;
        struct InstanceRecord;

        class Bus
        {
        public:
            // Negative volumes count as 0.
            FMOD_RESULT setVolume(float aVolume);
            FMOD_RESULT getVolume(float* aVolume) const;
            FMOD_RESULT getPath(char* aPath, int aSize, int* aRetrieved) const;
            // The bus this one mixes into; null for the master bus "bus:/".
            FMOD_RESULT getParent(Bus** aParent) const;

        private:
            friend struct StudioState;
            explicit Bus(BusRecord& aRecord) : myRecord(aRecord) {}
            BusRecord& myRecord;
        };

        class EventInstance;

        class EventDescription
        {
        public:
            FMOD_RESULT getPath(char* aPath, int aSize, int* aRetrieved) const;
            // Decodes the event's sound on first use; FMOD_ERR_FILE_NOTFOUND or
            // FMOD_ERR_FILE_BAD when it cannot.
            FMOD_RESULT createInstance(EventInstance** aInstance);
            FMOD_RESULT isOneshot(bool* aOneshot) const;
            FMOD_RESULT is3D(bool* aIs3D) const;

        private:
            friend struct StudioState;
            explicit EventDescription(EventRecord& aRecord) : myRecord(aRecord) {}
            EventRecord& myRecord;
        };

        class EventInstance
        {
        public:
            // Plays from the beginning, also when already playing.
            FMOD_RESULT start();
            // Both modes stop at once: events carry no fade-out.
            FMOD_RESULT stop(FMOD_STUDIO_STOP_MODE aMode);
            // Frees the instance once it has stopped; the pointer must not be
            // used afterwards.
            FMOD_RESULT release();
            FMOD_RESULT getPlaybackState(FMOD_STUDIO_PLAYBACK_STATE* aState) const;
            FMOD_RESULT set3DAttributes(const FMOD_3D_ATTRIBUTES* aAttributes);
            FMOD_RESULT get3DAttributes(FMOD_3D_ATTRIBUTES* aAttributes) const;
            FMOD_RESULT getDescription(EventDescription** aDescription) const;

        private:
            friend struct StudioState;
            explicit EventInstance(InstanceRecord& aRecord) : myRecord(aRecord) {}
            InstanceRecord& myRecord;
        };

        class Bank
        {
        public:
            FMOD_RESULT getEventCount(int* aCount) const;
            // Writes up to aCapacity descriptions; aCount gets how many.
            FMOD_RESULT getEventList(EventDescription** aArray, int aCapacity, int* aCount) const;
            FMOD_RESULT getBusCount(int* aCount) const;

        private:
            friend struct StudioState;
            explicit Bank(BankRecord& aRecord) : myRecord(aRecord) {}
            BankRecord& myRecord;
        };

        class System
        {
        public:
            // aHeaderVersion must equal FMOD_VERSION.
            static FMOD_RESULT create(System** aSystem, unsigned int aHeaderVersion = FMOD_VERSION);

            // Opens the output (see SetDefaultOutputType). The channel count
            // and flags are accepted for the caller's sake; this layer has no
            // channel limit, network connection or profiler.
            FMOD_RESULT initialize(int aMaxChannels, FMOD_STUDIO_INITFLAGS aStudioFlags, FMOD_INITFLAGS aFlags,
                                   void* aExtraDriverData);
            FMOD_RESULT getCoreSystem(FMOD::System** aCoreSystem) const;
            // Frees instances that were released and have stopped.
            FMOD_RESULT update();
            // Closes the output and frees this system and everything it made.
            FMOD_RESULT release();

            // Loads a bank file; the same file loaded twice gives the same bank.
            FMOD_RESULT loadBankFile(const char* aFileName, FMOD_STUDIO_LOAD_BANK_FLAGS aFlags, Bank** aBank);
            // The description from the bank loaded last that lists aPath.
            FMOD_RESULT getEvent(const char* aPath, EventDescription** aDescription) const;
            FMOD_RESULT getBus(const char* aPath, Bus** aBus) const;

            // Instances made and not yet freed after release.
            int GetLiveInstanceCount() const;

        private:
            System();
            ~System();
            std::unique_ptr<StudioState> myState;
            std::unique_ptr<FMOD::System> myCore;
        };
    }
}
