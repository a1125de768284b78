/*
 * Reads the entry function's parameters and a struct's member semantics from HLSL by scanning
 * Tokenize's tokens, with no full parse. Brackets are matched by counting, and a parameter list is
 * split at top-level commas before ReadParameter reads each piece. Every view returned points into
 * the text passed in, and each SemanticAt keeps its byte offset there, so a caller can rewrite the
 * text at that spot. RefuseUnreadableEntryInputs uses both readers and reports the first input
 * that breaks the stage's rules.
 */
#include "EntryParameters.h"

#include "GeometryClipDistances.h"
#include "HlslTokens.h"

#include <algorithm>

namespace Platform::ShaderCompiler
{
	namespace
	{
		using Tokens = std::vector<Token>;

		// Valid only for tokens of Tokenize(aText): their views point into aText, so the pointer
		// difference is the byte offset.
		size_t OffsetOf(std::string_view aText, const Token& aToken) { return static_cast<size_t>(aToken.myText.data() - aText.data()); }

		// Index of the token closing the bracket at aOpen, the end when unbalanced.
		size_t Closing(const Tokens& aTokens, size_t aOpen, std::string_view aOpenText, std::string_view aCloseText)
		{
			// aOpen must hold aOpenText. For "(a, (b))" counted from the first "(", the inner ")"
			// brings depth back to 1 and the last one to 0.
			int depth = 0;
			for (size_t i = aOpen; i < aTokens.size(); ++i)
			{
				if (aTokens[i].myText == aOpenText)
				{
					++depth;
				}
				else if (aTokens[i].myText == aCloseText && --depth == 0)
				{
					return i;
				}
			}
			return aTokens.size();
		}

		// Index of the "(" after the first aEntry outside any braces, 0 when none.
		size_t FindEntryParameterList(const Tokens& aTokens, std::string_view aEntry)
		{
			// Only braces count, so a call to aEntry inside a function body is skipped. 0 can mean
			// none because the "(" follows the name and so is never at index 0.
			int depth = 0;
			for (size_t i = 0; i + 1 < aTokens.size(); ++i)
			{
				const std::string_view text = aTokens[i].myText;
				depth += text == "{" ? 1 : text == "}" ? -1 : 0;
				if (depth == 0 && aTokens[i].myKind == Token::Identifier && text == aEntry && aTokens[i + 1].myText == "(")
				{
					return i + 1;
				}
			}
			return 0;
		}

		bool IsParameterModifier(std::string_view aWord)
		{
			static constexpr std::string_view modifiers[] = { "in", "out", "inout", "uniform", "const", "point", "line", "triangle",
				"lineadj", "triangleadj", "nointerpolation", "linear", "centroid", "noperspective", "sample", "precise", "row_major",
				"column_major", "snorm", "unorm" };
			return std::find(std::begin(modifiers), std::end(modifiers), aWord) != std::end(modifiers);
		}

		// One parameter from its tokens [aBegin, aEnd): modifiers, the type
		// (with its template arguments), the name, array sizes, a semantic
		// after ':' and a default value after '='.
		EntryParameter ReadParameter(std::string_view aText, const Tokens& aTokens, size_t aBegin, size_t aEnd)
		{
			EntryParameter parameter;
			size_t i = aBegin;
			// Modifiers come first, in any order; an out or inout anywhere among them marks an
			// output.
			for (; i < aEnd && aTokens[i].myKind == Token::Identifier && IsParameterModifier(aTokens[i].myText); ++i)
			{
				parameter.myOutput = parameter.myOutput || aTokens[i].myText == "out" || aTokens[i].myText == "inout";
			}
			if (i < aEnd && aTokens[i].myKind == Token::Identifier)
			{
				parameter.myType = aTokens[i++].myText;
			}
			// Skips template arguments, so "TriangleStream<GSOut>" leaves the type as
			// "TriangleStream"; the clamp holds when Closing finds no ">".
			if (i < aEnd && aTokens[i].myText == "<")
			{
				i = std::min(aEnd, Closing(aTokens, i, "<", ">") + 1);
			}
			if (i < aEnd && aTokens[i].myKind == Token::Identifier)
			{
				parameter.myName = aTokens[i++].myText;
			}
			// Any "[" before ":" or "=" makes an array, as in "triangle GSIn input[3]".
			for (; i < aEnd && aTokens[i].myText != "=" && aTokens[i].myText != ":"; ++i)
			{
				parameter.myArray = parameter.myArray || aTokens[i].myText == "[";
			}
			// Only an identifier directly after ":" is taken; once "=" stops the scan, nothing
			// after it is read.
			if (i + 1 < aEnd && aTokens[i].myText == ":" && aTokens[i + 1].myKind == Token::Identifier)
			{
				parameter.mySemantic = SemanticAt { aTokens[i + 1].myText, OffsetOf(aText, aTokens[i + 1]) };
			}
			return parameter;
		}

		bool HoldsClipOrCullDistance(const std::vector<SemanticAt>& aSemantics)
		{
			return std::any_of(aSemantics.begin(), aSemantics.end(), [](const SemanticAt& aSemantic) { return IsClipOrCullSemantic(aSemantic.myText); });
		}
	}

	std::vector<EntryParameter> ReadEntryParameters(std::string_view aText, std::string_view aEntry)
	{
		const Tokens tokens = Tokenize(aText);
		const size_t open = FindEntryParameterList(tokens, aEntry);
		if (open == 0)
		{
			return {};
		}
		// An unbalanced list puts close at the end of the tokens, so the split runs to the end of
		// the text.
		const size_t close = Closing(tokens, open, "(", ")");
		std::vector<EntryParameter> parameters;
		// Split at the commas outside nested brackets and template arguments.
		int depth = 0;
		size_t begin = open + 1;
		for (size_t i = begin; i < close; ++i)
		{
			const std::string_view text = tokens[i].myText;
			if (text == "(" || text == "[" || text == "<" || text == "{")
			{
				++depth;
			}
			else if (text == ")" || text == "]" || text == ">" || text == "}")
			{
				// Clamped at zero: a negative depth would hide every later top-level comma.
				depth = std::max(0, depth - 1);
			}
			else if (depth == 0 && text == ",")
			{
				parameters.push_back(ReadParameter(aText, tokens, begin, i));
				begin = i + 1;
			}
		}
		// The piece after the last comma. "()" leaves begin equal to close and yields no
		// parameters.
		if (begin < close)
		{
			parameters.push_back(ReadParameter(aText, tokens, begin, close));
		}
		return parameters;
	}

	std::optional<std::vector<SemanticAt>> ReadStructSemantics(std::string_view aText, std::string_view aName)
	{
		const Tokens tokens = Tokenize(aText);
		for (size_t i = 0; i + 2 < tokens.size(); ++i)
		{
			if (tokens[i].myText != "struct" || tokens[i + 1].myText != aName || tokens[i + 2].myText != "{")
			{
				continue;
			}
			std::vector<SemanticAt> semantics;
			const size_t close = Closing(tokens, i + 2, "{", "}");
			for (size_t m = i + 3; m + 1 < close; ++m)
			{
				if (tokens[m].myText == ":" && tokens[m + 1].myKind == Token::Identifier)
				{
					semantics.push_back({ tokens[m + 1].myText, OffsetOf(aText, tokens[m + 1]) });
				}
			}
			// Present but empty for a struct without semantics, so callers still tell a struct
			// type from any other.
			return semantics;
		}
		return std::nullopt;
	}

	std::string RefuseUnreadableEntryInputs(std::string_view aText, std::string_view aEntry, Stage aStage)
	{
		for (const EntryParameter& parameter : ReadEntryParameters(aText, aEntry))
		{
			if (parameter.myOutput || parameter.myType.empty())
			{
				continue;
			}
			const std::optional<std::vector<SemanticAt>> members = ReadStructSemantics(aText, parameter.myType);
			const std::string name(parameter.myName);
			// A geometry shader's struct input must be an array, one element per vertex.
			if (aStage == Stage::Geometry && members && !parameter.myArray)
			{
				return "geometry shader input '" + name + "' is a struct but not an array of the primitive's vertices";
			}
			if (aStage == Stage::Pixel && members && parameter.myArray && HoldsClipOrCullDistance(*members))
			{
				return "pixel shader input '" + name + "' is an array of a struct holding clip or cull distances, which only a geometry shader reads per vertex";
			}
		}
		return {};
	}
}
