#pragma once
// The tokens of HLSL text as the compiler's own readers see them: comments,
// string literals and preprocessor lines are skipped.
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
}
