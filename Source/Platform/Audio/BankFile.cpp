/*
 * Turns bank text into BankContents. The first line must match ourMagic exactly, except that a
 * trailing carriage return is dropped. Every later line that is not blank and does not start with
 * '#' is split on tabs and must be a two-field bus record or a seven-field event record. The first
 * malformed record, bus path nested too deep, or repeated event path ends parsing with nullopt,
 * and Refuse then reports the line number and reason.
 */
#include <Platform/Audio/BankFile.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace FMOD
{
    namespace
    {
        constexpr const char* ourMagic = "KorvelBank\t1";

        // Splits at every tab and keeps empty fields, so the result always has at least one entry
        // and fields[0] is always valid: "a\t\tb" gives "a", "" and "b". On the last field, tab is
        // npos, so substr takes the rest of the line.
        std::vector<std::string> SplitTabs(const std::string& aLine)
        {
            std::vector<std::string> fields;
            std::size_t start = 0;
            for (;;)
            {
                const std::size_t tab = aLine.find('\t', start);
                fields.push_back(aLine.substr(start, tab - start));
                if (tab == std::string::npos)
                {
                    return fields;
                }
                start = tab + 1;
            }
        }

        // The whole text must be a number: trailing characters, an empty string, infinity, NaN and
        // negative values all fail.
        bool ParseDistance(const std::string& aText, float& aOut)
        {
            const char* end = aText.data() + aText.size();
            auto [ptr, error] = std::from_chars(aText.data(), end, aOut);
            return error == std::errc() && ptr == end && std::isfinite(aOut) && aOut >= 0.0f;
        }

        // Accepts the master bus "bus:/" or a path with no trailing slash and no empty segment, so
        // "bus:/A/" and "bus:/A//B" are rejected.
        bool IsBusPath(const std::string& aPath)
        {
            return aPath.rfind("bus:/", 0) == 0 && (aPath.size() == 5 || aPath.back() != '/') &&
                   aPath.find("//") == std::string::npos;
        }

        // Segments below the master bus: "bus:/" 0, "bus:/A/B" 2.
        int BusDepth(const std::string& aPath)
        {
            if (aPath.size() <= 5)
            {
                return 0;
            }
            // One segment plus one per further slash after the prefix: "bus:/A/B" has one slash
            // past index 5, giving 2.
            return 1 + static_cast<int>(std::count(aPath.begin() + 5, aPath.end(), '/'));
        }

        std::optional<BankContents> Refuse(std::string* aError, std::size_t aLine, const std::string& aWhy)
        {
            if (aError)
            {
                *aError = aLine > 0 ? "line " + std::to_string(aLine) + ": " + aWhy : aWhy;
            }
            return std::nullopt;
        }
    }

    std::string GetParentBusPath(const std::string& aBusPath)
    {
        if (aBusPath.size() <= 5)
        {
            return {};
        }
        const std::size_t slash = aBusPath.rfind('/');
        // A last slash at index 4 is the prefix's own slash, so "bus:/A" yields the master bus
        // "bus:/".
        return slash <= 4 ? std::string("bus:/") : aBusPath.substr(0, slash);
    }

    std::optional<BankContents> ParseBank(const std::string& aText, std::string* aError)
    {
        std::istringstream stream(aText);
        std::string line;
        if (!std::getline(stream, line))
        {
            return Refuse(aError, 0, "empty file");
        }
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (line != ourMagic)
        {
            return Refuse(aError, 1, "not a bank (the first line must be \"KorvelBank\", a tab and \"1\")");
        }

        BankContents contents;
        std::set<std::string> eventPaths;
        // Starts at 1 for the header, and blank and comment lines are still counted, so reported
        // numbers match the file's lines.
        std::size_t number = 1;
        const std::string tooDeep = "bus path nested deeper than " + std::to_string(theMaxBusDepth) + " levels";
        while (std::getline(stream, line))
        {
            ++number;
            if (!line.empty() && line.back() == '\r')
            {
                line.pop_back();
            }
            if (line.empty() || line[0] == '#')
            {
                continue;
            }
            const std::vector<std::string> fields = SplitTabs(line);
            if (fields[0] == "bus" && fields.size() == 2 && IsBusPath(fields[1]))
            {
                if (BusDepth(fields[1]) > theMaxBusDepth)
                {
                    return Refuse(aError, number, tooDeep);
                }
                contents.myBuses.push_back(fields[1]);
            }
            else if (fields[0] == "event" && fields.size() == 7)
            {
                BankEventEntry entry;
                entry.myPath = fields[1];
                entry.myAudioFile = fields[2];
                entry.myBus = fields[4];
                // The path needs text after "event:/", and the loop flag must be exactly "0" or
                // "1". A max distance of 0 marks the event as not positional, so min is compared
                // only when max is positive, and then it must be strictly smaller.
                if (entry.myPath.size() <= 7 || entry.myPath.rfind("event:/", 0) != 0 || entry.myAudioFile.empty() ||
                    (fields[3] != "0" && fields[3] != "1") || !IsBusPath(entry.myBus) ||
                    !ParseDistance(fields[5], entry.myMinDistance) || !ParseDistance(fields[6], entry.myMaxDistance) ||
                    (entry.myMaxDistance > 0.0f && entry.myMinDistance >= entry.myMaxDistance))
                {
                    return Refuse(aError, number, "malformed event record");
                }
                if (BusDepth(entry.myBus) > theMaxBusDepth)
                {
                    return Refuse(aError, number, tooDeep);
                }
                // Duplicates are checked only after the record is otherwise valid, so a malformed
                // repeat is reported as malformed.
                if (!eventPaths.insert(entry.myPath).second)
                {
                    return Refuse(aError, number, "event \"" + entry.myPath + "\" listed twice");
                }
                entry.myLoop = fields[3] == "1";
                contents.myEvents.push_back(std::move(entry));
            }
            else
            {
                return Refuse(aError, number, "malformed record");
            }
        }
        return contents;
    }
}
