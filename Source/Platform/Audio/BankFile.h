#pragma once
// Reader of our bank files: a text format, one record per line, fields
// separated by tabs. See the README's "Audio banks" section.

#include <optional>
#include <string>
#include <vector>

namespace FMOD
{
    struct BankEventEntry
    {
        std::string myPath;      // "event:/..."
        std::string myAudioFile; // relative to the bank's folder
        bool myLoop = false;
        std::string myBus;       // "bus:/..."
        float myMinDistance = 0.0f;
        float myMaxDistance = 0.0f; // 0: not positional
    };

    struct BankContents
    {
        std::vector<std::string> myBuses;
        std::vector<BankEventEntry> myEvents;
    };

    // Bus paths nest at most this many segments below the master bus
    // ("bus:/A/B" has two); a deeper path rejects the bank.
    inline constexpr int theMaxBusDepth = 32;

    // The whole text must be well formed: a malformed line rejects the bank,
    // and aError (when given) says which line and why.
    std::optional<BankContents> ParseBank(const std::string& aText, std::string* aError = nullptr);

    // The parent of a bus path: "bus:/A/B" -> "bus:/A", "bus:/A" -> "bus:/";
    // empty for the master bus "bus:/" itself.
    std::string GetParentBusPath(const std::string& aBusPath);
}
