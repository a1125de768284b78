/*
 * Splits HLSL text into identifier, number and punctuation tokens, skipping whitespace, comments,
 * string literals and any line whose first non-blank character is '#'. Each token's text is a view
 * into the source, so the source must outlive the token vector. FindUnpairedBracket walks those
 * tokens with a stack of open brackets and reports the first mismatch or leftover as one line of
 * text.
 */
#include "HlslTokens.h"

#include <cctype>

namespace Platform::ShaderCompiler
{
	std::vector<Token> Tokenize(std::string_view aSource)
	{
		std::vector<Token> tokens;
		size_t i = 0;
		// True until a non-blank character appears on the current line, so '#' skips a line only
		// when it opens that line; a '#' anywhere else becomes a Punct token.
		bool lineStart = true;
		while (i < aSource.size())
		{
			const char c = aSource[i];
			if (c == '\n')
			{
				lineStart = true;
				++i;
				continue;
			}
			if (std::isspace(static_cast<unsigned char>(c)))
			{
				++i;
				continue;
			}
			if (lineStart && c == '#')
			{
				// Preprocessor leftovers (#line, #pragma): skip the line.
				while (i < aSource.size() && aSource[i] != '\n')
				{
					++i;
				}
				continue;
			}
			lineStart = false;
			if (c == '/' && i + 1 < aSource.size() && aSource[i + 1] == '/')
			{
				while (i < aSource.size() && aSource[i] != '\n')
				{
					++i;
				}
				continue;
			}
			if (c == '/' && i + 1 < aSource.size() && aSource[i + 1] == '*')
			{
				const size_t end = aSource.find("*/", i + 2);
				// An unclosed block comment consumes the rest of the text.
				i = end == std::string_view::npos ? aSource.size() : end + 2;
				continue;
			}
			if (c == '"')
			{
				size_t end = i + 1;
				while (end < aSource.size() && aSource[end] != '"' && aSource[end] != '\n')
				{
					++end;
				}
				// Steps past the closing quote, or past the newline when the string is unclosed;
				// at the end of the text i may exceed size, which still ends the loop.
				i = end + 1;
				continue;
			}
			if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
			{
				size_t end = i;
				while (end < aSource.size() && (std::isalnum(static_cast<unsigned char>(aSource[end])) || aSource[end] == '_'))
				{
					++end;
				}
				tokens.push_back({ Token::Identifier, aSource.substr(i, end - i) });
				i = end;
				continue;
			}
			// ".5" starts a number, while a '.' not followed by a digit falls through to Punct.
			if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < aSource.size() && std::isdigit(static_cast<unsigned char>(aSource[i + 1]))))
			{
				size_t end = i;
				while (end < aSource.size())
				{
					const char d = aSource[end];
					// A sign extends a number only right after e or E, so "1e-3" stays one token;
					// in "0x1e-3" the 'e' is a hex digit, so the number ends before '-'.
					const bool exponentSign = (d == '+' || d == '-') && (aSource[end - 1] == 'e' || aSource[end - 1] == 'E') &&
						!(aSource.substr(i, 2) == "0x" || aSource.substr(i, 2) == "0X");
					if (std::isalnum(static_cast<unsigned char>(d)) || d == '.' || exponentSign)
					{
						++end;
					}
					else
					{
						break;
					}
				}
				tokens.push_back({ Token::Number, aSource.substr(i, end - i) });
				i = end;
				continue;
			}
			// Multi-character operators such as "<=" come out as one Punct token per character.
			tokens.push_back({ Token::Punct, aSource.substr(i, 1) });
			++i;
		}
		return tokens;
	}

	std::string FindUnpairedBracket(const std::vector<Token>& aTokens)
	{
		std::vector<char> open;
		for (const Token& token : aTokens)
		{
			if (token.myKind != Token::Punct)
			{
				continue;
			}
			// Punct tokens always hold exactly one character.
			const char c = token.myText[0];
			if (c == '(' || c == '[' || c == '{')
			{
				open.push_back(c);
			}
			else if (c == ')' || c == ']' || c == '}')
			{
				const char partner = c == ')' ? '(' : c == ']' ? '[' : '{';
				// For "(]" the top of the stack is '(', so this returns "']' closes a '('".
				if (open.empty() || open.back() != partner)
				{
					return std::string("'") + c + "' closes " + (open.empty() ? std::string("nothing") : std::string("a '") + open.back() + "'");
				}
				open.pop_back();
			}
		}
		// Only the innermost unclosed bracket is named: "{(" gives "'(' is never closed".
		return open.empty() ? std::string() : std::string("'") + open.back() + "' is never closed";
	}
}
