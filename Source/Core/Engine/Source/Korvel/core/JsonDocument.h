#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

namespace Korvel
{
    using JsonValue = rapidjson::Value;
    using JsonConstObject = rapidjson::Value::ConstObject;
    using JsonConstArray = rapidjson::Value::ConstArray;

    // How every JSON file of the engine is parsed: strict JSON read without
    // recursion (nesting of any depth cannot exhaust the stack), with each
    // number the value nearest its text (so a document saved and read again
    // keeps its values). Reading stops at the end of the text or at a NUL.
    // On success the root of aDocument is replaced; on failure it is kept.
    rapidjson::ParseResult ParseJson(rapidjson::Document& aDocument, const std::string& aText);
    // The same, parsing in place: aText is rewritten and the document's
    // strings point into it, so it must live as long as the document.
    rapidjson::ParseResult ParseJsonInPlace(rapidjson::Document& aDocument, std::string& aText);
    // A parse error in the words of a one-line diagnostic:
    // "not valid JSON at byte 12 (Missing a comma or ']' after an array element)".
    std::string DescribeJsonParseError(const rapidjson::ParseResult& aResult);

    // The engine's JSON file: load and save whole files, and read members by a
    // "/"-separated path with getters that never fail and fall back to defaults.
    class JsonDocument
    {
    public:
        JsonDocument();
        JsonDocument(const JsonDocument&) = delete;
        JsonDocument& operator=(const JsonDocument&) = delete;
        JsonDocument(JsonDocument&&) noexcept = default;
        JsonDocument& operator=(JsonDocument&&) noexcept = default;

        // False when the file does not open or does not parse; the root then
        // keeps its previous value.
        bool LoadFromFile(const std::string& aPath);
        bool LoadFromBinaryFile(const std::string& aPath);
        // Parses text already in memory with the same rules as the file loads.
        bool Parse(const std::string& aText);

        // Writes the root compactly. Refused while the last parse failed. The
        // text goes to a temporary file beside the target that then replaces it,
        // so the target is never left half-written.
        bool SaveToFile(const std::string& aPath) const;

        // The value at the path, or the root when a segment is missing or the
        // walk meets a non-object.
        const JsonValue& GetAtPath(const std::string& aPath) const;
        JsonValue& GetMutableAtPath(const std::string& aPath);
        bool HasPath(const std::string& aPath) const;

        float GetFloat(const std::string& aPath) const;
        int GetInt(const std::string& aPath) const;
        std::string GetString(const std::string& aPath) const;
        JsonConstObject GetObject(const std::string& aPath) const;
        JsonConstArray GetArray(const std::string& aPath) const;

        // Replace or append a member of aObject (member order is not kept).
        JsonValue& SetFloat(const std::string& aName, float aValue, JsonValue& aObject);
        JsonValue& SetBool(const std::string& aName, bool aValue, JsonValue& aObject);

        JsonValue& GetRoot() { return myDocument; }
        const JsonValue& GetRoot() const { return myDocument; }
        rapidjson::Document::AllocatorType& GetAllocator() { return myDocument.GetAllocator(); }

        // Error code of the last parse (0: it succeeded or nothing was parsed) and its byte offset.
        int GetParseError() const { return myParseError; }
        std::size_t GetErrorOffset() const { return myErrorOffset; }
        // Why the last load of a file failed: its parse error as
        // DescribeJsonParseError says it, or that the file cannot be read.
        std::string DescribeLoadFailure() const;

    private:
        bool LoadFile(const std::string& aPath, bool aBinary);
        JsonValue& SetMember(const std::string& aName, JsonValue&& aValue, JsonValue& aObject);

        rapidjson::Document myDocument;
        int myParseError = 0;
        std::size_t myErrorOffset = 0;
        // Returned by the setters when handed a value that is not an object.
        JsonValue myDiscard;
    };
}
