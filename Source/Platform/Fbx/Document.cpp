#include <Platform/Fbx/Document.h>

#include <cmath>
#include <limits>

namespace Korvel::Fbx
{
	namespace
	{
		// A double truncated toward zero, saturating at the type's ends (0
		// for NaN): an ASCII number too large for int64 is kept as a double,
		// and converting such a value directly is undefined.
		int64_t SaturatingInteger(double aValue)
		{
			if (std::isnan(aValue))
				return 0;
			// 2^63 is exact as a double; every double below it converts.
			constexpr double limit = 9223372036854775808.0;
			if (aValue >= limit)
				return std::numeric_limits<int64_t>::max();
			if (aValue < -limit)
				return std::numeric_limits<int64_t>::min();
			return static_cast<int64_t>(aValue);
		}
	}

	double Property::AsReal() const
	{
		if (kind == Kind::Real)
			return real;
		if (kind == Kind::Integer)
			return static_cast<double>(integer);
		return 0.0;
	}

	int64_t Property::AsInteger() const
	{
		if (kind == Kind::Integer)
			return integer;
		if (kind == Kind::Real)
			return SaturatingInteger(real);
		return 0;
	}

	std::string_view Property::AsString() const
	{
		if (kind == Kind::String || kind == Kind::Raw)
			return text;
		return {};
	}

	size_t Property::ArraySize() const
	{
		if (kind == Kind::IntegerArray)
			return integers.size();
		if (kind == Kind::RealArray)
			return reals.size();
		return 0;
	}

	std::vector<double> Property::ToReals() const
	{
		if (kind == Kind::RealArray)
			return reals;
		if (kind == Kind::IntegerArray)
			return std::vector<double>(integers.begin(), integers.end());
		if (IsNumber())
			return { AsReal() };
		return {};
	}

	std::vector<int64_t> Property::ToIntegers() const
	{
		if (kind == Kind::IntegerArray)
			return integers;
		std::vector<int64_t> out;
		if (kind == Kind::RealArray)
		{
			out.reserve(reals.size());
			for (double v : reals)
				out.push_back(SaturatingInteger(v));
		}
		else if (IsNumber())
			out.push_back(AsInteger());
		return out;
	}

	const Element* Element::Find(std::string_view aName) const
	{
		for (const Element& child : children)
			if (child.name == aName)
				return &child;
		return nullptr;
	}

	std::string CheckVersion(int64_t aVersion)
	{
		if (aVersion <= 0)
			return "not an FBX 7 file (no version)";
		if (aVersion < 7000)
			return "FBX version " + std::to_string(aVersion) + " is older than 7.0, which is not read";
		if (aVersion > 7799)
			return "unsupported FBX version " + std::to_string(aVersion);
		return {};
	}

	ReadResult ReadDocument(std::string_view aBytes)
	{
		if (IsBinaryFbx(aBytes))
			return ReadBinary(aBytes);
		return ReadAscii(aBytes);
	}
}
