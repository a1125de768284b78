// Binary FBX: a 27-byte header, then nested records, each with its absolute
// end offset (32-bit before version 7500, 64-bit from it), its typed
// properties and its children closed by an all-zero record.
#include <Platform/Fbx/Document.h>

#include <zlib.h>

#include <cstring>

namespace Korvel::Fbx
{
	namespace
	{
		constexpr char theMagic[] = "Kaydara FBX Binary  ";
		constexpr size_t theHeaderSize = 27;

		class BinaryParser
		{
		public:
			BinaryParser(std::string_view aBytes, uint32_t aVersion)
				: myData(aBytes), myWide(aVersion >= 7500)
			{
			}

			bool ParseTop(Element& aRoot)
			{
				myPos = theHeaderSize;
				for (;;)
				{
					bool isEnd = false;
					Element child;
					if (!ParseRecord(child, myData.size(), 0, isEnd))
						return false;
					if (isEnd)
						return true;
					aRoot.children.push_back(std::move(child));
				}
			}

			std::string myError;

		private:
			bool Fail(const char* aWhat)
			{
				if (myError.empty())
					myError = aWhat;
				return false;
			}

			template <typename T>
			bool Read(T& aOut, size_t aLimit)
			{
				if (aLimit > myData.size() || myPos > aLimit || aLimit - myPos < sizeof(T))
					return Fail("truncated record");
				std::memcpy(&aOut, myData.data() + myPos, sizeof(T));
				myPos += sizeof(T);
				return true;
			}

			bool ReadOffset(uint64_t& aOut, size_t aLimit)
			{
				if (myWide)
					return Read(aOut, aLimit);
				uint32_t narrow = 0;
				if (!Read(narrow, aLimit))
					return false;
				aOut = narrow;
				return true;
			}

			// Reads one record ending no later than aLimit; an all-zero header
			// sets aIsEnd instead.
			bool ParseRecord(Element& aOut, size_t aLimit, int aDepth, bool& aIsEnd)
			{
				if (aDepth > ReadLimits::maxDepth)
					return Fail("records nested too deeply");
				if (++myRecordCount > ReadLimits::maxRecords)
					return Fail("too many records");
				uint64_t endOffset = 0, propCount = 0, propBytes = 0;
				uint8_t nameLength = 0;
				if (!ReadOffset(endOffset, aLimit) || !ReadOffset(propCount, aLimit) || !ReadOffset(propBytes, aLimit) || !Read(nameLength, aLimit))
					return false;
				if (endOffset == 0 && propCount == 0 && propBytes == 0 && nameLength == 0)
				{
					aIsEnd = true;
					return true;
				}
				// The end must lie past this record's own header (myPos is
				// its end now) and within the parent: every later length is
				// measured from myPos up to it.
				if (endOffset < myPos || endOffset > aLimit)
					return Fail("record end offset out of range");
				const size_t end = static_cast<size_t>(endOffset);
				if (end - myPos < nameLength)
					return Fail("truncated record name");
				aOut.name.assign(myData.data() + myPos, nameLength);
				myPos += nameLength;
				if (propBytes > end - myPos)
					return Fail("property list overruns its record");
				const size_t propEnd = myPos + static_cast<size_t>(propBytes);
				// A property takes at least two bytes (its type and one of
				// value), so the count is bounded by bytes that exist.
				if (propCount > propBytes / 2)
					return Fail("property count exceeds property bytes");
				aOut.properties.reserve(static_cast<size_t>(propCount));
				for (uint64_t i = 0; i < propCount; ++i)
				{
					Property prop;
					if (!ParseProperty(prop, propEnd))
						return false;
					aOut.properties.push_back(std::move(prop));
				}
				if (myPos != propEnd)
					return Fail("property list size mismatch");
				while (myPos < end)
				{
					bool childEnd = false;
					Element child;
					if (!ParseRecord(child, end, aDepth + 1, childEnd))
						return false;
					if (childEnd)
						break;
					aOut.children.push_back(std::move(child));
				}
				myPos = end;
				return true;
			}

			template <typename T, typename Out>
			bool ReadArray(Out& aOut, size_t aLimit)
			{
				uint32_t count = 0, encoding = 0, stored = 0;
				if (!Read(count, aLimit) || !Read(encoding, aLimit) || !Read(stored, aLimit))
					return false;
				if (stored > aLimit - myPos)
					return Fail("array data overruns its record");
				// The file's bytes (what zlib must produce) and the bytes the
				// values take once read: every element is widened to 64 bits,
				// and the limits count what is held in memory.
				const uint64_t bytes = uint64_t(count) * sizeof(T);
				const uint64_t held = uint64_t(count) * sizeof(typename Out::value_type);
				if (held > ReadLimits::maxArrayBytes)
					return Fail("array too large");
				myTotalBytes += held;
				if (myTotalBytes > ReadLimits::maxTotalBytes)
					return Fail("arrays too large");
				const char* src = myData.data() + myPos;
				std::vector<T> inflated;
				if (encoding == 0)
				{
					if (stored != bytes)
						return Fail("array size mismatch");
				}
				else if (encoding == 1)
				{
					// zlib cannot expand beyond about 1032:1; a count that would
					// need more is a lie, refused before any allocation.
					if (bytes > uint64_t(stored) * 1032 + 64)
						return Fail("array count inconsistent with its compressed size");
					inflated.resize(count);
					uLongf outSize = static_cast<uLongf>(bytes);
					if (bytes == 0)
					{
						// nothing to inflate
					}
					else if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &outSize, reinterpret_cast<const Bytef*>(src), stored) != Z_OK || outSize != bytes)
						return Fail("corrupt compressed array");
					src = reinterpret_cast<const char*>(inflated.data());
				}
				else
					return Fail("unknown array encoding");
				myPos += stored;
				aOut.resize(count);
				for (uint32_t i = 0; i < count; ++i)
				{
					T v;
					std::memcpy(&v, src + size_t(i) * sizeof(T), sizeof(T));
					aOut[i] = static_cast<typename Out::value_type>(v);
				}
				return true;
			}

			bool ParseProperty(Property& aOut, size_t aLimit)
			{
				char type = 0;
				if (!Read(type, aLimit))
					return false;
				switch (type)
				{
				case 'C': { uint8_t v = 0; if (!Read(v, aLimit)) return false; aOut.kind = Property::Kind::Integer; aOut.integer = v != 0; return true; }
				case 'Y': { int16_t v = 0; if (!Read(v, aLimit)) return false; aOut.kind = Property::Kind::Integer; aOut.integer = v; return true; }
				case 'I': { int32_t v = 0; if (!Read(v, aLimit)) return false; aOut.kind = Property::Kind::Integer; aOut.integer = v; return true; }
				case 'L': { int64_t v = 0; if (!Read(v, aLimit)) return false; aOut.kind = Property::Kind::Integer; aOut.integer = v; return true; }
				case 'F': { float v = 0; if (!Read(v, aLimit)) return false; aOut.kind = Property::Kind::Real; aOut.real = v; return true; }
				case 'D': { double v = 0; if (!Read(v, aLimit)) return false; aOut.kind = Property::Kind::Real; aOut.real = v; return true; }
				case 'S':
				case 'R':
				{
					uint32_t length = 0;
					if (!Read(length, aLimit))
						return false;
					if (length > aLimit - myPos)
						return Fail("string overruns its record");
					aOut.kind = type == 'S' ? Property::Kind::String : Property::Kind::Raw;
					aOut.text.assign(myData.data() + myPos, length);
					myPos += length;
					return true;
				}
				case 'f': aOut.kind = Property::Kind::RealArray; return ReadArray<float>(aOut.reals, aLimit);
				case 'd': aOut.kind = Property::Kind::RealArray; return ReadArray<double>(aOut.reals, aLimit);
				case 'i': aOut.kind = Property::Kind::IntegerArray; return ReadArray<int32_t>(aOut.integers, aLimit);
				case 'l': aOut.kind = Property::Kind::IntegerArray; return ReadArray<int64_t>(aOut.integers, aLimit);
				case 'b': aOut.kind = Property::Kind::IntegerArray; return ReadArray<uint8_t>(aOut.integers, aLimit);
				// Byte arrays (a thumbnail's pixels) stay bytes: nothing reads them as numbers.
				case 'c': aOut.kind = Property::Kind::Raw; return ReadArray<uint8_t>(aOut.text, aLimit);
				default:
					return Fail("unknown property type");
				}
			}

			std::string_view myData;
			size_t myPos = 0;
			bool myWide = false;
			uint64_t myRecordCount = 0;
			uint64_t myTotalBytes = 0;
		};
	}

	bool IsBinaryFbx(std::string_view aBytes)
	{
		return aBytes.size() >= theHeaderSize && std::memcmp(aBytes.data(), theMagic, sizeof(theMagic)) == 0;
	}

	ReadResult ReadBinary(std::string_view aBytes)
	{
		ReadResult result;
		if (!IsBinaryFbx(aBytes))
		{
			result.error = "not a binary FBX file";
			return result;
		}
		uint32_t version = 0;
		std::memcpy(&version, aBytes.data() + 23, 4);
		result.error = CheckVersion(version);
		if (!result.error.empty())
			return result;
		auto document = std::make_unique<Document>();
		document->version = version;
		document->binary = true;
		BinaryParser parser(aBytes, version);
		if (!parser.ParseTop(document->root))
		{
			result.error = parser.myError;
			return result;
		}
		result.document = std::move(document);
		return result;
	}
}
