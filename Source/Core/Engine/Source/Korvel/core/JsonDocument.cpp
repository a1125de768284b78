#include <Korvel/core/JsonDocument.h>

#include <Korvel/core/Utilities.h>

#include <fmt/core.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include <locale.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvel
{
    namespace
    {
        // Splits like repeated getline with '/': "a//b" gives a, "", b; a
        // trailing "/" adds nothing; the empty path has no segments.
        std::vector<std::string> SplitPath(const std::string& aPath)
        {
            std::vector<std::string> segments;
            std::size_t start = 0;
            while (start < aPath.size())
            {
                const std::size_t slash = aPath.find('/', start);
                if (slash == std::string::npos)
                {
                    segments.push_back(aPath.substr(start));
                    break;
                }
                segments.push_back(aPath.substr(start, slash - start));
                start = slash + 1;
            }
            return segments;
        }

        // First member of that name, compared byte for byte.
        const JsonValue* FindMember(const JsonValue& aObject, const std::string& aName)
        {
            for (auto it = aObject.MemberBegin(); it != aObject.MemberEnd(); ++it)
            {
                if (it->name.GetStringLength() == aName.size() &&
                    std::char_traits<char>::compare(it->name.GetString(), aName.data(), aName.size()) == 0)
                {
                    return &it->value;
                }
            }
            return nullptr;
        }

        const JsonValue& EmptyObject()
        {
            static const JsonValue value(rapidjson::kObjectType);
            return value;
        }

        const JsonValue& EmptyArray()
        {
            static const JsonValue value(rapidjson::kArrayType);
            return value;
        }

        // The shortest text that reads back to the double, laid out as
        // rapidjson lays out its own: ".0" on whole numbers (they read back as
        // doubles), the exponent without '+' or leading zeros. rapidjson's
        // own conversion is at times longer than it needs: a volume of
        // 0.001030276 came back as 0.0010302760000000002.
        std::string ShortestText(double aValue)
        {
            std::string text = fmt::format("{}", aValue);
            const std::size_t e = text.find('e');
            if (e == std::string::npos)
            {
                if (text.find('.') == std::string::npos)
                {
                    text += ".0";
                }
                return text;
            }
            std::size_t digits = e + 1;
            if (text[digits] == '+')
            {
                text.erase(digits, 1);
            }
            else if (text[digits] == '-')
            {
                ++digits;
            }
            while (digits + 1 < text.size() && text[digits] == '0')
            {
                text.erase(digits, 1);
            }
            return text;
        }

        class ShortestNumberWriter : public rapidjson::Writer<rapidjson::StringBuffer>
        {
        public:
            using Writer::Writer;

            // Hides the base's Double: values hand themselves to the writer
            // through a template, so this one is called.
            bool Double(double aValue)
            {
                if (!std::isfinite(aValue))
                {
                    return false; // as rapidjson refuses them
                }
                const std::string text = ShortestText(aValue);
                return RawValue(text.data(), text.size(), rapidjson::kNumberType);
            }
        };

        // Writes the tree with an explicit stack so that deep nesting cannot
        // exhaust the call stack. False when the writer refuses a value (NaN or
        // infinity).
        bool WriteCompact(const JsonValue& aRoot, rapidjson::StringBuffer& aBuffer)
        {
            ShortestNumberWriter writer(aBuffer);
            struct Frame
            {
                const JsonValue* value;
                rapidjson::SizeType next;
            };
            std::vector<Frame> stack;

            auto writeValue = [&](const JsonValue& aValue) -> bool {
                switch (aValue.GetType())
                {
                case rapidjson::kObjectType:
                    stack.push_back({ &aValue, 0 });
                    return writer.StartObject();
                case rapidjson::kArrayType:
                    stack.push_back({ &aValue, 0 });
                    return writer.StartArray();
                default:
                    return aValue.Accept(writer);
                }
            };

            if (!writeValue(aRoot))
            {
                return false;
            }
            while (!stack.empty())
            {
                Frame& frame = stack.back();
                const JsonValue& container = *frame.value;
                if (container.IsObject())
                {
                    if (frame.next == container.MemberCount())
                    {
                        stack.pop_back();
                        if (!writer.EndObject())
                        {
                            return false;
                        }
                        continue;
                    }
                    const auto member = container.MemberBegin() + frame.next++;
                    if (!writer.Key(member->name.GetString(), member->name.GetStringLength(), true) || !writeValue(member->value))
                    {
                        return false;
                    }
                }
                else
                {
                    if (frame.next == container.Size())
                    {
                        stack.pop_back();
                        if (!writer.EndArray())
                        {
                            return false;
                        }
                        continue;
                    }
                    if (!writeValue(container[frame.next++]))
                    {
                        return false;
                    }
                }
            }
            return writer.IsComplete();
        }
    }

    namespace
    {
        // The double nearest the text of a JSON number (its syntax already
        // checked); infinity when it is too large for a double.
        double ReadExactNumber(const char* aFirst, const char* aLast, std::string& aScratch)
        {
            const char* p = aFirst;
            const bool negative = *p == '-';
            p += negative ? 1 : 0;
            // The digits as one integer while it stays exact, and the power of ten.
            uint64_t significand = 0;
            bool exact = true;
            int64_t exponent = 0;
            auto addDigit = [&](char aDigit) {
                const uint64_t digit = static_cast<uint64_t>(aDigit - '0');
                if (significand > (std::numeric_limits<uint64_t>::max() - digit) / 10)
                {
                    exact = false;
                }
                else
                {
                    significand = significand * 10 + digit;
                }
            };
            for (; p != aLast && *p >= '0' && *p <= '9'; ++p)
            {
                addDigit(*p);
            }
            if (p != aLast && *p == '.')
            {
                for (++p; p != aLast && *p >= '0' && *p <= '9'; ++p)
                {
                    addDigit(*p);
                    --exponent;
                }
            }
            if (p != aLast && (*p == 'e' || *p == 'E'))
            {
                ++p;
                const bool negativeExponent = p != aLast && *p == '-';
                p += p != aLast && (*p == '-' || *p == '+') ? 1 : 0;
                // Digits only (the text handed in may run on past the number
                // in a malformed file), the value capped far beyond any
                // double's range.
                int64_t written = 0;
                for (; p != aLast && *p >= '0' && *p <= '9'; ++p)
                {
                    written = std::min<int64_t>(written * 10 + (*p - '0'), 1000000);
                }
                exponent += negativeExponent ? -written : written;
            }
            // Anything left over is not part of the number: the C library
            // reads the number's own text and stops there.
            exact = exact && p == aLast;
            // Both the digits and the power of ten exact as doubles: one
            // multiplication or division rounds correctly.
            static constexpr double powers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
            if (exact && significand <= uint64_t(1) << 53 && exponent >= -22 && exponent <= 22)
            {
                const double digits = static_cast<double>(significand);
                const double value = exponent < 0 ? digits / powers[-exponent] : digits * powers[exponent];
                return negative ? -value : value;
            }
            // Otherwise the C library's conversion, which rounds correctly;
            // it needs the text NUL-terminated.
            aScratch.assign(aFirst, aLast);
            static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
            return strtod_l(aScratch.c_str(), nullptr, cLocale);
        }

        bool IsNumberCharacter(char aCharacter)
        {
            return (aCharacter >= '0' && aCharacter <= '9') || aCharacter == '-' || aCharacter == '+' || aCharacter == '.' ||
                   aCharacter == 'e' || aCharacter == 'E';
        }

        // Hands every event of the reader to the document. Integers are
        // exact as the reader gives them, but its doubles can be a few units
        // off in the last place (and its exact mode has undefined behaviour
        // on some inputs, "0e39"), so each double is read again, exactly,
        // from the number's text. The stream stands at the number's first
        // character while the reader works on a copy of it (string streams),
        // or just past its last one; either way characters that cannot be
        // part of a number surround it.
        template <typename Stream>
        class DocumentFiller
        {
        public:
            DocumentFiller(rapidjson::Document& aDocument, Stream& aStream, const char* aText)
                : myDocument(aDocument), myStream(aStream), myText(aText)
            {
            }

            bool Null() { return myDocument.Null(); }
            bool Bool(bool aValue) { return myDocument.Bool(aValue); }
            bool Int(int aValue) { return myDocument.Int(aValue); }
            bool Uint(unsigned aValue) { return myDocument.Uint(aValue); }
            bool Int64(int64_t aValue) { return myDocument.Int64(aValue); }
            bool Uint64(uint64_t aValue) { return myDocument.Uint64(aValue); }
            bool Double(double)
            {
                const char* first = myText + myStream.Tell();
                const char* last = first;
                if (IsNumberCharacter(*first) && (first == myText || !IsNumberCharacter(first[-1])))
                {
                    while (IsNumberCharacter(*last))
                    {
                        ++last;
                    }
                }
                else
                {
                    while (first != myText && IsNumberCharacter(first[-1]))
                    {
                        --first;
                    }
                }
                const double value = ReadExactNumber(first, last, myScratch);
                if (std::isinf(value))
                {
                    myTooBig = true;
                    return false;
                }
                return myDocument.Double(value);
            }
            bool RawNumber(const char* aText, rapidjson::SizeType aLength, bool aCopy) { return myDocument.RawNumber(aText, aLength, aCopy); }
            bool String(const char* aText, rapidjson::SizeType aLength, bool aCopy) { return myDocument.String(aText, aLength, aCopy); }
            bool StartObject() { return myDocument.StartObject(); }
            bool Key(const char* aText, rapidjson::SizeType aLength, bool aCopy) { return myDocument.Key(aText, aLength, aCopy); }
            bool EndObject(rapidjson::SizeType aCount) { return myDocument.EndObject(aCount); }
            bool StartArray() { return myDocument.StartArray(); }
            bool EndArray(rapidjson::SizeType aCount) { return myDocument.EndArray(aCount); }

            bool myTooBig = false;

        private:
            rapidjson::Document& myDocument;
            Stream& myStream;
            const char* myText;
            std::string myScratch;
        };

        template <unsigned Flags, typename Stream>
        rapidjson::ParseResult ParseInto(rapidjson::Document& aDocument, Stream& aStream, const char* aText)
        {
            constexpr unsigned flags = Flags | rapidjson::kParseIterativeFlag;
            rapidjson::ParseResult result;
            auto generate = [&](rapidjson::Document& aTarget) {
                DocumentFiller<Stream> filler(aTarget, aStream, aText);
                rapidjson::Reader reader;
                result = reader.Parse<flags>(aStream, filler);
                if (filler.myTooBig)
                {
                    result.Set(rapidjson::kParseErrorNumberTooBig, result.Offset());
                }
                return !result.IsError();
            };
            aDocument.Populate(generate);
            return result;
        }
    }

    rapidjson::ParseResult ParseJson(rapidjson::Document& aDocument, const std::string& aText)
    {
        rapidjson::StringStream stream(aText.c_str());
        return ParseInto<rapidjson::kParseDefaultFlags>(aDocument, stream, aText.c_str());
    }

    rapidjson::ParseResult ParseJsonInPlace(rapidjson::Document& aDocument, std::string& aText)
    {
        rapidjson::InsituStringStream stream(aText.data());
        return ParseInto<rapidjson::kParseInsituFlag>(aDocument, stream, aText.data());
    }

    JsonDocument::JsonDocument() = default;

    bool JsonDocument::LoadFromFile(const std::string& aPath)
    {
        return LoadFile(aPath, false);
    }

    bool JsonDocument::LoadFromBinaryFile(const std::string& aPath)
    {
        return LoadFile(aPath, true);
    }

    std::string DescribeJsonParseError(const rapidjson::ParseResult& aResult)
    {
        std::string what = rapidjson::GetParseError_En(aResult.Code());
        if (!what.empty() && what.back() == '.')
        {
            what.pop_back();
        }
        return "not valid JSON at byte " + std::to_string(aResult.Offset()) + " (" + what + ")";
    }

    std::string JsonDocument::DescribeLoadFailure() const
    {
        if (myParseError == 0)
        {
            return "the file cannot be read";
        }
        return DescribeJsonParseError(rapidjson::ParseResult(static_cast<rapidjson::ParseErrorCode>(myParseError), myErrorOffset));
    }

    bool JsonDocument::LoadFile(const std::string& aPath, bool aBinary)
    {
        // Text and binary mode read the same bytes on this platform.
        (void)aBinary;
        std::string text;
        if (!ReadWholeFile(aPath, text))
        {
            return false;
        }
        return Parse(text);
    }

    bool JsonDocument::Parse(const std::string& aText)
    {
        // Parsed beside the current tree so that a failure leaves the root as it
        // was. No byte-order mark is skipped, as with the file stream the
        // loads once read through.
        rapidjson::Document parsed;
        const rapidjson::ParseResult result = ParseJson(parsed, aText);
        if (result.IsError())
        {
            myParseError = static_cast<int>(result.Code());
            myErrorOffset = result.Offset();
            return false;
        }
        myDocument.Swap(parsed);
        myParseError = 0;
        myErrorOffset = 0;
        return true;
    }

    bool JsonDocument::SaveToFile(const std::string& aPath) const
    {
        if (myParseError != 0)
        {
            return false;
        }
        rapidjson::StringBuffer buffer;
        if (!WriteCompact(myDocument, buffer))
        {
            return false;
        }

        std::string temporaryPath = aPath + ".XXXXXX";
        const int descriptor = mkstemp(temporaryPath.data());
        if (descriptor < 0)
        {
            return false;
        }
        const char* data = buffer.GetString();
        std::size_t remaining = buffer.GetSize();
        bool written = true;
        while (remaining > 0)
        {
            const ssize_t count = write(descriptor, data, remaining);
            if (count <= 0)
            {
                written = false;
                break;
            }
            data += count;
            remaining -= static_cast<std::size_t>(count);
        }
        // mkstemp makes the file owner-only: keep the permissions of the file
        // being replaced, or give a new one the usual 0666 less the umask.
        struct stat existing
        {
        };
        mode_t mode = 0;
        if (stat(aPath.c_str(), &existing) == 0)
        {
            mode = existing.st_mode & 07777;
        }
        else
        {
            const mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
        written = written && fchmod(descriptor, mode) == 0;
        written = written && fsync(descriptor) == 0;
        written = (close(descriptor) == 0) && written;
        if (!written || std::rename(temporaryPath.c_str(), aPath.c_str()) != 0)
        {
            std::remove(temporaryPath.c_str());
            return false;
        }
        return true;
    }

    const JsonValue& JsonDocument::GetAtPath(const std::string& aPath) const
    {
        const JsonValue* current = &myDocument;
        for (const std::string& segment : SplitPath(aPath))
        {
            const JsonValue* member = current->IsObject() ? FindMember(*current, segment) : nullptr;
            if (member == nullptr)
            {
                return myDocument;
            }
            current = member;
        }
        return *current;
    }

    JsonValue& JsonDocument::GetMutableAtPath(const std::string& aPath)
    {
        return const_cast<JsonValue&>(static_cast<const JsonDocument&>(*this).GetAtPath(aPath));
    }

    bool JsonDocument::HasPath(const std::string& aPath) const
    {
        const JsonValue* current = &myDocument;
        for (const std::string& segment : SplitPath(aPath))
        {
            // A non-object is passed over: the remaining segments go unchecked.
            if (!current->IsObject())
            {
                continue;
            }
            const JsonValue* member = FindMember(*current, segment);
            if (member == nullptr)
            {
                return false;
            }
            current = member;
        }
        return true;
    }

    float JsonDocument::GetFloat(const std::string& aPath) const
    {
        const JsonValue& value = GetAtPath(aPath);
        if (value.IsFloat() || value.IsLosslessFloat())
        {
            return value.GetFloat();
        }
        return 0.0f;
    }

    int JsonDocument::GetInt(const std::string& aPath) const
    {
        const JsonValue& value = GetAtPath(aPath);
        return value.IsInt() ? value.GetInt() : 0;
    }

    std::string JsonDocument::GetString(const std::string& aPath) const
    {
        const JsonValue& value = GetAtPath(aPath);
        // Up to the first NUL, as a C string would read.
        return value.IsString() ? std::string(value.GetString()) : std::string();
    }

    JsonConstObject JsonDocument::GetObject(const std::string& aPath) const
    {
        const JsonValue& value = GetAtPath(aPath);
        if (value.IsObject())
        {
            return value.GetObject();
        }
        if (myDocument.IsObject())
        {
            return myDocument.GetObject();
        }
        return EmptyObject().GetObject();
    }

    JsonConstArray JsonDocument::GetArray(const std::string& aPath) const
    {
        const JsonValue& value = GetAtPath(aPath);
        return value.IsArray() ? value.GetArray() : EmptyArray().GetArray();
    }

    JsonValue& JsonDocument::SetFloat(const std::string& aName, float aValue, JsonValue& aObject)
    {
        // Held as the double nearest the float's shortest decimal, so that it
        // is written as that decimal (0.3, not the 0.30000001192092896 the
        // float widens to), but only when that double reads back, as
        // GetFloat reads it, to the same float. Otherwise the float stays
        // widened: a few decimals land exactly halfway between two floats
        // (7.038531e-26 reads back as its neighbour), and the largest floats'
        // decimals lie just beyond the float range, where readers take them
        // for no float.
        double value = static_cast<double>(aValue);
        if (std::isfinite(aValue))
        {
            const std::string text = fmt::format("{}", aValue);
            std::string scratch;
            const JsonValue shortest(ReadExactNumber(text.data(), text.data() + text.size(), scratch));
            if ((shortest.IsFloat() || shortest.IsLosslessFloat()) && shortest.GetFloat() == aValue)
            {
                value = shortest.GetDouble();
            }
        }
        return SetMember(aName, JsonValue(value), aObject);
    }

    JsonValue& JsonDocument::SetBool(const std::string& aName, bool aValue, JsonValue& aObject)
    {
        return SetMember(aName, JsonValue(aValue), aObject);
    }

    JsonValue& JsonDocument::SetMember(const std::string& aName, JsonValue&& aValue, JsonValue& aObject)
    {
        if (!aObject.IsObject())
        {
            // Nothing to add a member to; the caller's value stays as it is.
            myDiscard = std::move(aValue);
            return myDiscard;
        }
        auto& allocator = myDocument.GetAllocator();
        JsonValue name(aName.data(), static_cast<rapidjson::SizeType>(aName.size()), allocator);
        const auto existing = aObject.FindMember(name);
        if (existing != aObject.MemberEnd())
        {
            // rapidjson's removal: the last member moves into the freed place.
            aObject.RemoveMember(existing);
        }
        aObject.AddMember(name, aValue, allocator);
        return (aObject.MemberEnd() - 1)->value;
    }
}
