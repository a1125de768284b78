/*
 * Builds throwaway inputs for the audio tests. TempFolder makes a unique directory under the
 * system temp path and deletes it, with its contents, when it is destroyed. The writers put WAV
 * and bank text files inside it. WriteWav and WriteConstantWav emit a 44-byte float WAV header
 * followed by the raw samples. EventLine and BankText assemble the tab-separated bank text in a
 * fixed order: the header line, then bus lines, then event lines. Each file writer first creates
 * any missing parent folders, so callers can name nested paths such as Sounds/loop.wav.
 */
#pragma once
// Small sound and bank files written at test time into a fresh folder.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace AudioTest
{
    // A folder of its own per test, removed afterwards.
    class TempFolder
    {
    public:
        TempFolder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "korvel-audio-XXXXXX").string();
            // mkdtemp rewrites the trailing XXXXXX inside the buffer itself, which is why the
            // mutable data() pointer is passed; each call yields a fresh name.
            myPath = mkdtemp(pattern.data());
        }
        ~TempFolder()
        {
            // The error_code overload reports a failed removal through the code instead of
            // throwing from the destructor.
            std::error_code error;
            std::filesystem::remove_all(myPath, error);
        }
        const std::filesystem::path& Path() const { return myPath; }
        std::filesystem::path operator/(const std::string& aName) const { return myPath / aName; }

    private:
        std::filesystem::path myPath;
    };

    inline void WriteText(const std::filesystem::path& aPath, const std::string& aText)
    {
        std::filesystem::create_directories(aPath.parent_path());
        std::ofstream(aPath, std::ios::binary) << aText;
    }

    // 32-bit float PCM, interleaved when aChannels is 2.
    inline void WriteWav(const std::filesystem::path& aPath, const std::vector<float>& aSamples, int aChannels = 1,
                         int aRate = 48000)
    {
        std::filesystem::create_directories(aPath.parent_path());
        std::ofstream out(aPath, std::ios::binary);
        auto u32 = [&](uint32_t aValue) { out.write(reinterpret_cast<const char*>(&aValue), 4); };
        auto u16 = [&](uint16_t aValue) { out.write(reinterpret_cast<const char*>(&aValue), 2); };
        // Each sample is a 4-byte float, so 4 mono samples make 16 data bytes.
        const uint32_t bytes = static_cast<uint32_t>(aSamples.size() * 4);
        out.write("RIFF", 4);
        // The RIFF size counts everything after this field: 36 header bytes plus the data. For 4
        // mono samples that is 36 + 16 = 52.
        u32(36 + bytes);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(3); // IEEE float
        u16(static_cast<uint16_t>(aChannels));
        u32(static_cast<uint32_t>(aRate));
        // Byte rate is rate × channels × 4; at 48000 Hz stereo that is 384000.
        u32(static_cast<uint32_t>(aRate * aChannels * 4));
        // Block align is the size of one frame: 4 bytes mono, 8 stereo.
        u16(static_cast<uint16_t>(aChannels * 4));
        u16(32);
        out.write("data", 4);
        u32(bytes);
        out.write(reinterpret_cast<const char*>(aSamples.data()), bytes);
    }

    // A constant level is easy to find again in the mix.
    inline void WriteConstantWav(const std::filesystem::path& aPath, float aLevel, int aFrames)
    {
        // With the mono default, one sample per frame, so aFrames samples last aFrames / 48000
        // seconds.
        WriteWav(aPath, std::vector<float>(static_cast<std::size_t>(aFrames), aLevel));
    }

    // One bank line per event: path, audio file, loop, bus, min, max.
    inline std::string EventLine(const std::string& aPath, const std::string& aFile, bool aLoop,
                                 const std::string& aBus, float aMin = 0.0f, float aMax = 0.0f)
    {
        // std::to_string prints floats with six decimals, so 20 is written as "20.000000".
        return "event\t" + aPath + "\t" + aFile + "\t" + (aLoop ? "1" : "0") + "\t" + aBus + "\t" +
               std::to_string(aMin) + "\t" + std::to_string(aMax) + "\n";
    }

    inline std::string BankText(const std::vector<std::string>& aBuses, const std::string& aEventLines)
    {
        // Header line with the format name and version 1, which the bank parser checks first.
        std::string text = "KorvelBank\t1\n";
        for (const std::string& bus : aBuses)
        {
            text += "bus\t" + bus + "\n";
        }
        return text + aEventLines;
    }
}
