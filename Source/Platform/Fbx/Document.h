#pragma once
// The raw record tree of an FBX file, as read from either encoding.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Fbx
{
	// One value of a record. Binary files carry exact types; ASCII numbers are
	// Integer when written without '.', 'e' or 'E', otherwise Real.
	struct Property
	{
		enum class Kind : uint8_t { Integer, Real, String, Raw, IntegerArray, RealArray };

		Kind kind = Kind::Integer;
		int64_t integer = 0;
		double real = 0.0;
		std::string text;                 // String and Raw
		std::vector<int64_t> integers;    // IntegerArray (also bool arrays)
		std::vector<double> reals;        // RealArray

		bool IsNumber() const { return kind == Kind::Integer || kind == Kind::Real; }
		bool IsArray() const { return kind == Kind::IntegerArray || kind == Kind::RealArray; }
		double AsReal() const;
		// Reals are truncated toward zero and clamped to int64's range (NaN
		// gives 0); ToIntegers converts real arrays the same way.
		int64_t AsInteger() const;
		std::string_view AsString() const;
		size_t ArraySize() const;
		std::vector<double> ToReals() const;
		std::vector<int64_t> ToIntegers() const;
	};

	struct Element
	{
		std::string name;
		std::vector<Property> properties;
		std::vector<Element> children;

		const Element* Find(std::string_view aName) const;
		const Property* Prop(size_t aIndex) const { return aIndex < properties.size() ? &properties[aIndex] : nullptr; }
	};

	struct Document
	{
		uint32_t version = 0;
		bool binary = false;
		Element root; // unnamed; its children are the top-level records
	};

	// Limits every reader applies: a hostile file fails to load instead of
	// exhausting memory or the stack.
	struct ReadLimits
	{
		static constexpr int maxDepth = 64;
		static constexpr uint64_t maxArrayBytes = 256ull << 20; // one inflated array
		static constexpr uint64_t maxTotalBytes = 1ull << 30;   // all arrays of a file
		static constexpr uint64_t maxRecords = 1ull << 24;
	};

	struct ReadResult
	{
		std::unique_ptr<Document> document;
		std::string error; // empty on success
	};

	// Empty when a file of that version number (7400 for 7.4) is read, else
	// why not: files older than 7.0 have another layout of their objects.
	std::string CheckVersion(int64_t aVersion);

	bool IsBinaryFbx(std::string_view aBytes);
	ReadResult ReadBinary(std::string_view aBytes);
	ReadResult ReadAscii(std::string_view aBytes);
	// Chooses the encoding from the file's first bytes.
	ReadResult ReadDocument(std::string_view aBytes);
}
