#pragma once
// The tokens of HLSL text as the compiler's own readers see them: comments,
// string literals and preprocessor lines are skipped.
#include <string>
#include <string_view>
#include <vector>

namespace Platform::ShaderCompiler
{
	struct Token
	{
		enum Kind { Identifier, Number, Punct } myKind;
		std::string_view myText; // into the text being read
	};

	std::vector<Token> Tokenize(std::string_view aSource);

	// The first bracket ((), [] or {}) without its partner, in one line;
	// empty when they all pair. glslang's HLSL grammar crashes on some
	// unclosed ones (a file saved half-typed).
	std::string FindUnpairedBracket(const std::vector<Token>& aTokens);
}
