#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace Korvel
{
    // Steady-clock milliseconds (truncated).
    int64_t GetTimeMilliseconds();

    // UTF-8 to UTF-16 code units (one unit per wchar_t; characters beyond the
    // basic plane become surrogate pairs) and back. Malformed input becomes
    // U+FFFD. Empty gives empty.
    std::wstring ToWideString(const std::string& aUtf8);
    std::string ToNarrowString(const std::wstring& aUtf16);

    // Hexadecimal text to a number after dropping whitespace and dashes (GUID
    // style); an optional 0x prefix is accepted and parsing stops at the first
    // non-digit. 0 when nothing parses or the value does not fit 64 bits.
    uint64_t ParseHexUInt64(const std::string& aText);

    // The folder of the running executable, empty when it cannot be read.
    std::filesystem::path GetExecutableDirectory();

    // Reads a whole file into aOut with as few reads as its size allows.
    // False (aOut emptied) when the file does not open or a read fails.
    bool ReadWholeFile(const std::filesystem::path& aPath, std::string& aOut);
}
