/*
 * Fills a temporary folder with WAVs at fixed levels and lengths, an event bank, a strings bank
 * naming three buses, and indexes laced with entries the manager must skip: a bus in no bank,
 * group names that differ only in case or suffix, a non-array group, non-string items, a repeated
 * event and an event no bank holds.
 */
#pragma once
// A small asset set for the audio manager: two banks, the two indexes and
// constant-level sounds whose mix is easy to predict.

#include "../../Platform/Audio/AudioTestFiles.h"

namespace AudioTest
{
    // Sound levels, chosen to be told apart in a mix.
    constexpr float MusicALevel = 0.25f;
    // Half of MusicA's level, so a switch between tracks shows in a single sample.
    constexpr float MusicBLevel = 0.125f;
    constexpr float SFXLevel = 0.5f;
    // Frames until a sound ends.
    constexpr int MusicFrames = 960;
    // Half the music length, so effects end while music still plays.
    constexpr int SFXFrames = 480;

    inline void WriteManagerAssets(const TempFolder& aFolder)
    {
        WriteConstantWav(aFolder / "Sounds/a.wav", MusicALevel, MusicFrames);
        WriteConstantWav(aFolder / "Sounds/b.wav", MusicBLevel, MusicFrames);
        WriteConstantWav(aFolder / "Sounds/sfx.wav", SFXLevel, SFXFrames);
        // event:/Hidden is in the bank but in no index group, so it exists yet cannot be played by
        // name.
        const std::string events = EventLine("event:/MusicA", "../Sounds/a.wav", false, "bus:/Music") +
                                   EventLine("event:/MusicB", "../Sounds/b.wav", false, "bus:/Music") +
                                   EventLine("event:/Jump", "../Sounds/sfx.wav", false, "bus:/SFX") +
                                   EventLine("event:/Platform", "../Sounds/sfx.wav", false, "bus:/SFX", 0, 20) +
                                   EventLine("event:/Hidden", "../Sounds/sfx.wav", false, "bus:/SFX");
        WriteText(aFolder / "Desktop/Master.bank", BankText({}, events));
        WriteText(aFolder / "Desktop/Master.strings.bank",
                  BankText({"bus:/Music", "bus:/SFX", "bus:/Ambience"}, ""));
        WriteText(aFolder / "JSONS/Buses.json", R"({
            "SFXBus": ["bus:/SFX"],
            "MusicBus": ["bus:/Music", "bus:/Missing"],
            "MasterBus": ["bus:/"],
            "musicbus": ["bus:/Ambience"],
            "MusicBus2": ["bus:/Ambience"],
            "Broken": 5,
            "Mixed": [1, null, "bus:/Ambience"]
        })");
        WriteText(aFolder / "JSONS/Events.json", R"({
            "Music": ["event:/MusicA", "event:/MusicB"],
            "NotAList": "event:/Hidden",
            "Game": ["event:/Jump", 3, "event:/Unknown", "event:/MusicA", "event:/Platform"]
        })");
    }
}
