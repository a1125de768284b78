/*
 * Text, file and clock helpers for the engine: UTF-8 and UTF-16 conversion built on one shared
 * decoder and encoder, GUID-style hex parsing, the executable's folder read from /proc, and
 * whole-file reads through POSIX descriptors. The conversions never fail, because each malformed
 * byte or lone surrogate becomes U+FFFD.
 */
#include <Korvel/core/Utilities.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvel
{
    int64_t GetTimeMilliseconds()
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 1000000;
    }

    namespace
    {
        constexpr char32_t Replacement = 0xFFFD;

        // Decodes one character at aIndex and advances it; malformed or
        // overlong sequences and surrogates give U+FFFD for their first byte.
        char32_t DecodeUtf8(const std::string& aText, size_t& aIndex)
        {
            const auto byte = [&](size_t i) { return static_cast<unsigned char>(aText[i]); };
            const unsigned char lead = byte(aIndex);
            size_t length;
            char32_t value;
            // The lead byte's pattern fixes the sequence length and its payload bits; a
            // continuation byte (10xxxxxx) or a byte of 0xF8 and above as lead falls to the last
            // branch.
            if (lead < 0x80) { aIndex += 1; return lead; }
            else if ((lead & 0xE0) == 0xC0) { length = 2; value = lead & 0x1F; }
            else if ((lead & 0xF0) == 0xE0) { length = 3; value = lead & 0x0F; }
            else if ((lead & 0xF8) == 0xF0) { length = 4; value = lead & 0x07; }
            else { aIndex += 1; return Replacement; }

            // A sequence cut off by the end of the text yields one U+FFFD and resumes at the next
            // byte, so every byte is consumed.
            if (aIndex + length > aText.size())
            {
                aIndex += 1;
                return Replacement;
            }
            for (size_t i = 1; i < length; ++i)
            {
                const unsigned char next = byte(aIndex + i);
                if ((next & 0xC0) != 0x80)
                {
                    aIndex += 1;
                    return Replacement;
                }
                // Six payload bits come from each continuation byte: C3 A9 gives (0x03 << 6) |
                // 0x29 = 0xE9.
                value = (value << 6) | (next & 0x3F);
            }
            // Indexed by length, so entries 0 and 1 are never read. The overlong C0 80 decodes to
            // 0, which is below 0x80, so it yields U+FFFD and its 80 byte is then decoded alone as
            // another.
            static constexpr char32_t minimum[] = { 0, 0, 0x80, 0x800, 0x10000 };
            if (value < minimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            {
                aIndex += 1;
                return Replacement;
            }
            aIndex += length;
            return value;
        }

        // Encodes one scalar value; callers pass only values up to 0x10FFFF, so four bytes is the
        // longest form.
        void AppendUtf8(std::string& aOut, char32_t aValue)
        {
            if (aValue < 0x80)
            {
                aOut += static_cast<char>(aValue);
            }
            else if (aValue < 0x800)
            {
                aOut += static_cast<char>(0xC0 | (aValue >> 6));
                aOut += static_cast<char>(0x80 | (aValue & 0x3F));
            }
            else if (aValue < 0x10000)
            {
                aOut += static_cast<char>(0xE0 | (aValue >> 12));
                aOut += static_cast<char>(0x80 | ((aValue >> 6) & 0x3F));
                aOut += static_cast<char>(0x80 | (aValue & 0x3F));
            }
            else
            {
                aOut += static_cast<char>(0xF0 | (aValue >> 18));
                aOut += static_cast<char>(0x80 | ((aValue >> 12) & 0x3F));
                aOut += static_cast<char>(0x80 | ((aValue >> 6) & 0x3F));
                aOut += static_cast<char>(0x80 | (aValue & 0x3F));
            }
        }
    }

    std::wstring ToWideString(const std::string& aUtf8)
    {
        std::wstring result;
        // Each input byte produces at most one UTF-16 unit (four bytes give two), so this reserve
        // is never exceeded.
        result.reserve(aUtf8.size());
        size_t index = 0;
        while (index < aUtf8.size())
        {
            const char32_t value = DecodeUtf8(aUtf8, index);
            if (value >= 0x10000)
            {
                // Example U+1F600: v = 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the
                // low unit is 0xDC00 + 0x200 = 0xDE00.
                const char32_t v = value - 0x10000;
                result += static_cast<wchar_t>(0xD800 + (v >> 10));
                result += static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
            }
            else
            {
                result += static_cast<wchar_t>(value);
            }
        }
        return result;
    }

    std::string ToNarrowString(const std::wstring& aUtf16)
    {
        std::string result;
        result.reserve(aUtf16.size());
        for (size_t i = 0; i < aUtf16.size(); ++i)
        {
            // Each element is read as a 16-bit unit, whatever the width of wchar_t.
            const char32_t unit = static_cast<char32_t>(aUtf16[i]) & 0xFFFF;
            // A high surrogate pairs only with a low one right after it: D83D DE00 combines to
            // 0x10000 + 0xF400 + 0x200 = 0x1F600 and consumes both units.
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < aUtf16.size())
            {
                const char32_t low = static_cast<char32_t>(aUtf16[i + 1]) & 0xFFFF;
                if (low >= 0xDC00 && low <= 0xDFFF)
                {
                    AppendUtf8(result, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
            AppendUtf8(result, (unit >= 0xD800 && unit <= 0xDFFF) ? Replacement : unit);
        }
        return result;
    }

    uint64_t ParseHexUInt64(const std::string& aText)
    {
        std::string cleaned;
        cleaned.reserve(aText.size());
        for (char c : aText)
        {
            // Dashes are dropped as separators, so no minus sign reaches stoull: "00ff-10" becomes
            // "00ff10", giving 0xFF10 = 65296.
            if (!std::isspace(static_cast<unsigned char>(c)) && c != '-')
            {
                cleaned += c;
            }
        }
        if (cleaned.empty())
        {
            return 0;
        }
        try
        {
            // A full 32-digit GUID exceeds 64 bits whenever its first 16 digits are not all zero,
            // and then gives 0.
            return std::stoull(cleaned, nullptr, 16);
        }
        catch (const std::logic_error&)
        {
            // invalid_argument and out_of_range both derive from logic_error.
            return 0;
        }
    }

    std::filesystem::path GetExecutableDirectory()
    {
        std::error_code error;
        // /proc/self/exe is the Linux link to the running binary; the error_code overload reports
        // failure instead of throwing.
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
        {
            return {};
        }
        return exe.parent_path();
    }

    bool ReadWholeFile(const std::filesystem::path& aPath, std::string& aOut)
    {
        aOut.clear();
        // O_CLOEXEC keeps the descriptor out of processes started by exec.
        const int descriptor = open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
        {
            return false;
        }
        // The size is only a first guess: a file that grows meanwhile, or one
        // without a size (a pipe), is read on to its end all the same.
        struct stat status
        {
        };
        size_t capacity = 4096;
        if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        {
            // One byte beyond the size lets the read after the last byte find end of file without
            // growing the buffer: a 10-byte file reads 10 bytes into 11, then the next read
            // returns 0.
            capacity = static_cast<size_t>(status.st_size) + 1;
        }
        size_t used = 0;
        bool ok = true;
        for (;;)
        {
            if (used == aOut.size())
            {
                // The buffer doubles once full; the zero fill from resize is trimmed off at the
                // end.
                aOut.resize(used < capacity ? capacity : used * 2);
            }
            const ssize_t count = read(descriptor, aOut.data() + used, aOut.size() - used);
            if (count == 0)
            {
                break;
            }
            if (count < 0)
            {
                // A read interrupted by a signal is retried, not treated as failure.
                if (errno == EINTR)
                {
                    continue;
                }
                ok = false;
                break;
            }
            used += static_cast<size_t>(count);
        }
        close(descriptor);
        aOut.resize(ok ? used : 0);
        return ok;
    }
}
