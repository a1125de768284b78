/*
 * Carries out the rename-then-patch scheme on plain text. Renaming swaps the inputs' clip and cull
 * semantics for names of equal length at the offsets EntryParameters reports, so the edits stay in
 * place. After translation, ReadRenamedClipSemantic recovers kind and index, AssignClipOffsets
 * places each varying in the distance array, and PatchGeometryClipDistances strips each varying's
 * storage qualifier, fills inputs from gl_in at the top of main and copies outputs before each
 * EmitVertex.
 */
#include "GeometryClipDistances.h"

#include "EntryParameters.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

namespace Platform::ShaderCompiler
{
	namespace
	{
		// Same length as the semantics they stand for, so columns stay put.
		constexpr std::string_view theClip = "SV_CLIPDISTANCE";
		constexpr std::string_view theCull = "SV_CULLDISTANCE";
		constexpr std::string_view theRenamedClip = "KORVEL_GSCLIPIN";
		constexpr std::string_view theRenamedCull = "KORVEL_GSCULLIN";
		static_assert(theClip.size() == theRenamedClip.size() && theCull.size() == theRenamedCull.size());

		bool IdentifierChar(char aChar) { return std::isalnum(static_cast<unsigned char>(aChar)) != 0 || aChar == '_'; }

		// aPrefix must be upper case, as the constants are, because only the text side is upcased.
		// Clamping aAt keeps the length check from wrapping when aAt is past the end.
		bool StartsWithNoCase(std::string_view aText, size_t aAt, std::string_view aPrefix)
		{
			if (aText.size() - std::min(aAt, aText.size()) < aPrefix.size())
			{
				return false;
			}
			for (size_t i = 0; i < aPrefix.size(); ++i)
			{
				if (std::toupper(static_cast<unsigned char>(aText[aAt + i])) != aPrefix[i])
				{
					return false;
				}
			}
			return true;
		}

		// Position of the bracket closing the one at aOpen, npos when unbalanced.
		size_t Matching(std::string_view aText, size_t aOpen, char aOpenChar, char aCloseChar)
		{
			int depth = 0;
			for (size_t i = aOpen; i < aText.size(); ++i)
			{
				if (aText[i] == aOpenChar)
				{
					++depth;
				}
				else if (aText[i] == aCloseChar && --depth == 0)
				{
					return i;
				}
			}
			return std::string_view::npos;
		}

		// "[i]" (built by appending: GCC 12 warns falsely on "[" + std::string).
		std::string Index(uint32_t aIndex)
		{
			std::string out = "[";
			out += std::to_string(aIndex);
			out += ']';
			return out;
		}

		std::string GlslType(uint32_t aComponents) { return aComponents == 1 ? "float" : "vec" + std::to_string(aComponents); }

		// The value of one vertex's (or the output's) varying from the distance array.
		std::string Gather(const ClipDistanceVarying& aVarying, const std::string& aArray)
		{
			// With array A, myComponents 2 and myOffset 4, a plain varying becomes "vec2(A[4],
			// A[5])". With myElements 2 and offset 0 it is "vec2[2](vec2(A[0], A[1]), vec2(A[2],
			// A[3]))", since element e starts e * myComponents later.
			auto element = [&](uint32_t aFirst) {
				if (aVarying.myComponents == 1)
				{
					return aArray + Index(aFirst);
				}
				std::string out = GlslType(aVarying.myComponents) + "(";
				for (uint32_t c = 0; c < aVarying.myComponents; ++c)
				{
					out += (c > 0 ? ", " : "") + aArray + Index(aFirst + c);
				}
				return out + ")";
			};
			if (aVarying.myElements == 0)
			{
				return element(aVarying.myOffset);
			}
			std::string out = GlslType(aVarying.myComponents) + Index(aVarying.myElements) + "(";
			for (uint32_t e = 0; e < aVarying.myElements; ++e)
			{
				out += (e > 0 ? ", " : "") + element(aVarying.myOffset + e * aVarying.myComponents);
			}
			return out + ")";
		}

		// Turns "layout(...) in T name[...];" into "T name[...];": a private
		// global the patch fills. False when no such declaration exists.
		bool MakeGlobal(std::string& ioGlsl, const std::string& aName, std::string_view aStorage)
		{
			// Each match of " name" is tried until one is the declaration. A match followed by an
			// identifier character, as within " foobar", is skipped.
			for (size_t at = ioGlsl.find(" " + aName); at != std::string::npos; at = ioGlsl.find(" " + aName, at + 1))
			{
				const size_t end = at + 1 + aName.size();
				if (end < ioGlsl.size() && IdentifierChar(ioGlsl[end]))
				{
					continue;
				}
				// Without an earlier newline, rfind gives npos, and adding one wraps to 0, the
				// start of the text.
				const size_t lineStart = ioGlsl.rfind('\n', at) + 1;
				std::string_view line(ioGlsl.data() + lineStart, at - lineStart);
				size_t qualifiers = 0;
				// A leading layout(...) is passed over so that its parentheses and "=" are not
				// taken for signs of a use.
				if (line.substr(0, 7) == "layout(")
				{
					qualifiers = Matching(line, 6, '(', ')');
					qualifiers = qualifiers == std::string_view::npos ? line.size() : qualifiers + 1;
				}
				if (line.find_first_of(";{}=()", qualifiers) != std::string_view::npos)
				{
					continue; // a use, not the declaration
				}
				// The storage word must stand between spaces with something after it, so the "in"
				// inside "int" is passed over.
				size_t storage = line.find(aStorage);
				while (storage != std::string_view::npos &&
					((storage > 0 && line[storage - 1] != ' ') || storage + aStorage.size() >= line.size() || line[storage + aStorage.size()] != ' '))
				{
					storage = line.find(aStorage, storage + 1);
				}
				if (storage == std::string_view::npos)
				{
					continue;
				}
				// Erases from the line start through the storage word and its space:
				// "layout(location = 1) in float foo[3];" becomes "float foo[3];".
				ioGlsl.erase(lineStart, storage + aStorage.size() + 1);
				return true;
			}
			return false;
		}
	}

	bool MentionsClipOrCullDistance(std::string_view aText)
	{
		for (size_t i = 0; i + theClip.size() <= aText.size(); ++i)
		{
			if ((aText[i] == 'S' || aText[i] == 's') && (StartsWithNoCase(aText, i, theClip) || StartsWithNoCase(aText, i, theCull)))
			{
				return true;
			}
		}
		return false;
	}

	bool IsClipOrCullSemantic(std::string_view aSemantic)
	{
		return StartsWithNoCase(aSemantic, 0, theClip) || StartsWithNoCase(aSemantic, 0, theCull);
	}

	std::string RenameGeometryClipInputs(std::string_view aText, std::string_view aEntry)
	{
		std::string out(aText);
		// Renamed in place: each new name is as long as the old, so the
		// offsets read from aText hold in out.
		auto rename = [&out](const SemanticAt& aSemantic) {
			if (StartsWithNoCase(aSemantic.myText, 0, theClip))
			{
				out.replace(aSemantic.myOffset, theClip.size(), theRenamedClip);
			}
			else if (StartsWithNoCase(aSemantic.myText, 0, theCull))
			{
				out.replace(aSemantic.myOffset, theCull.size(), theRenamedCull);
			}
		};
		for (const EntryParameter& parameter : ReadEntryParameters(aText, aEntry))
		{
			// The output stream's struct is renamed only where it is also an input's.
			if (parameter.myOutput)
			{
				continue;
			}
			if (parameter.mySemantic)
			{
				rename(*parameter.mySemantic); // "triangle float clip[3] : SV_ClipDistance0"
			}
			else if (const auto members = ReadStructSemantics(aText, parameter.myType))
			{
				std::for_each(members->begin(), members->end(), rename); // "triangle GSIn input[3]"
			}
		}
		return out;
	}

	bool ReadRenamedClipSemantic(std::string_view aSemantic, bool& outCull, uint32_t& outIndex)
	{
		const bool clip = StartsWithNoCase(aSemantic, 0, theRenamedClip);
		if (!clip && !StartsWithNoCase(aSemantic, 0, theRenamedCull))
		{
			return false;
		}
		outCull = !clip;
		outIndex = 0;
		// The digits after the prefix form the index, and the prefix length is the same for both
		// kinds. A digit is refused once the index so far exceeds 7: "…IN12" gives 12, while
		// "…IN123" and "…IN89" give false. With no digits the index is 0.
		for (char c : aSemantic.substr(theRenamedClip.size()))
		{
			if (!std::isdigit(static_cast<unsigned char>(c)) || outIndex > 7)
			{
				return false;
			}
			outIndex = outIndex * 10 + static_cast<uint32_t>(c - '0');
		}
		return true;
	}

	void AssignClipOffsets(std::vector<ClipDistanceVarying>& ioVaryings)
	{
		for (const bool output : { false, true })
		{
			for (const bool cull : { false, true })
			{
				// Semantic index -> components it holds.
				std::map<uint32_t, uint32_t> sizes;
				for (const ClipDistanceVarying& v : ioVaryings)
				{
					if (v.myOutput == output && v.myCull == cull)
					{
						// The size is components times array length, with length 1 when there is
						// no array. A repeated semantic index keeps the last size.
						sizes[v.mySemanticIndex] = v.myComponents * std::max(1u, v.myElements);
					}
				}
				std::map<uint32_t, uint32_t> offsets;
				uint32_t next = 0;
				uint32_t inGroup = 0;
				for (const auto& [index, size] : sizes)
				{
					// For sizes 3 at index 0 and 2 at index 1, the offsets are 0 and 4, because 3
					// + 2 overflows a group. A size over 4 always starts at a group boundary,
					// where the rounding leaves next unchanged.
					if (inGroup + size > 4)
					{
						next = (next + 3) & ~3u;
						inGroup = 0;
					}
					offsets[index] = next;
					next += size;
					inGroup += size;
				}
				for (ClipDistanceVarying& v : ioVaryings)
				{
					if (v.myOutput == output && v.myCull == cull)
					{
						v.myOffset = offsets[v.mySemanticIndex];
					}
				}
			}
		}
	}

	std::string PatchGeometryClipDistances(const std::string& aGlsl, const std::vector<ClipDistanceVarying>& aVaryings)
	{
		std::string glsl = aGlsl;
		std::string fill;
		std::string emit;
		for (const ClipDistanceVarying& v : aVaryings)
		{
			const std::string array = v.myCull ? "gl_CullDistance" : "gl_ClipDistance";
			// Every varying's declaration must be found; a single miss makes the whole result
			// empty.
			if (!MakeGlobal(glsl, v.myName, v.myOutput ? "out" : "in"))
			{
				return {};
			}
			if (v.myOutput)
			{
				// One assignment per scalar. For name o with myComponents 2, no array and myOffset
				// 4, this writes "gl_ClipDistance[4] = o.x; gl_ClipDistance[5] = o.y; ".
				for (uint32_t i = 0; i < v.myComponents * std::max(1u, v.myElements); ++i)
				{
					const uint32_t element = i / v.myComponents;
					const uint32_t component = i % v.myComponents;
					emit += array;
					emit += Index(v.myOffset + i);
					emit += " = ";
					emit += v.myName;
					if (v.myElements > 0)
					{
						emit += Index(element);
					}
					if (v.myComponents > 1)
					{
						emit += '.';
						emit += "xyzw"[component];
					}
					emit += "; ";
				}
			}
			else
			{
				fill += "    for (int korvel_v = 0; korvel_v < " + std::to_string(v.myVertices) + "; ++korvel_v)\n    {\n        " + v.myName +
					"[korvel_v] = " + Gather(v, "gl_in[korvel_v]." + array) + ";\n    }\n";
			}
		}
		if (!fill.empty())
		{
			const size_t main = glsl.find("\nvoid main()\n{\n");
			if (main == std::string::npos)
			{
				return {};
			}
			// 15 is the length of the text searched for, so the loops land right after main's
			// opening brace.
			glsl.insert(main + 15, fill);
		}
		if (!emit.empty())
		{
			// The next search starts past the inserted copies and the 13 characters of
			// "EmitVertex();", so each call gets exactly one copy before it.
			for (size_t at = glsl.find("EmitVertex();"); at != std::string::npos; at = glsl.find("EmitVertex();", at + emit.size() + 13))
			{
				glsl.insert(at, emit);
			}
		}
		return glsl;
	}
}
