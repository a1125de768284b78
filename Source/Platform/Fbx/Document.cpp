#include <Platform/Fbx/Document.h>

namespace Korvel::Fbx
{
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
			return static_cast<int64_t>(real);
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
				out.push_back(static_cast<int64_t>(v));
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

	ReadResult ReadDocument(std::string_view aBytes)
	{
		if (IsBinaryFbx(aBytes))
			return ReadBinary(aBytes);
		return ReadAscii(aBytes);
	}
}
