#include "HlslDeclarations.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace Platform::ShaderCompiler
{
	namespace
	{
		struct Token
		{
			enum Kind { Identifier, Number, Punct } myKind;
			std::string myText;
		};

		std::vector<Token> Tokenize(std::string_view aSource)
		{
			std::vector<Token> tokens;
			size_t i = 0;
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
					tokens.push_back({ Token::Identifier, std::string(aSource.substr(i, end - i)) });
					i = end;
					continue;
				}
				if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < aSource.size() && std::isdigit(static_cast<unsigned char>(aSource[i + 1]))))
				{
					size_t end = i;
					while (end < aSource.size())
					{
						const char d = aSource[end];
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
					tokens.push_back({ Token::Number, std::string(aSource.substr(i, end - i)) });
					i = end;
					continue;
				}
				tokens.push_back({ Token::Punct, std::string(1, c) });
				++i;
			}
			return tokens;
		}

		bool ParseNumber(const std::string& aText, double& outValue)
		{
			std::string text = aText;
			if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
			{
				while (!text.empty() && (text.back() == 'u' || text.back() == 'U' || text.back() == 'l' || text.back() == 'L'))
				{
					text.pop_back();
				}
				char* end = nullptr;
				outValue = static_cast<double>(std::strtoull(text.c_str() + 2, &end, 16));
				return end != nullptr && *end == '\0';
			}
			while (!text.empty() && std::strchr("fFhHuUlL", text.back()) != nullptr)
			{
				text.pop_back();
			}
			char* end = nullptr;
			outValue = std::strtod(text.c_str(), &end);
			return !text.empty() && end != nullptr && *end == '\0';
		}

		bool IsModifier(const std::string& aWord)
		{
			static const char* const modifiers[] = { "uniform", "static", "const", "extern", "volatile", "precise", "shared", "groupshared",
				"linear", "centroid", "nointerpolation", "noperspective", "sample", "snorm", "unorm", "row_major", "column_major", "inline" };
			for (const char* modifier : modifiers)
			{
				if (aWord == modifier)
				{
					return true;
				}
			}
			return false;
		}

		// Reads "type name[N] : semantic = init, name2 ..." from one statement.
		// Finds ": register(x3)" after aStart and records it under aName.
		void ReadRegister(const std::vector<Token>& aTokens, size_t aStart, size_t aEnd, const std::string& aName,
			std::unordered_map<std::string, std::string>* outRegisters)
		{
			if (outRegisters == nullptr)
			{
				return;
			}
			for (size_t i = aStart; i + 3 < aEnd && i + 3 < aTokens.size(); ++i)
			{
				if (aTokens[i].myText == "register" && aTokens[i + 1].myText == "(" && aTokens[i + 2].myKind == Token::Identifier)
				{
					std::string reg = aTokens[i + 2].myText;
					for (char& c : reg)
					{
						c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
					}
					outRegisters->emplace(aName, reg);
					return;
				}
			}
		}

		void ParseStatement(const std::vector<Token>& aTokens, std::vector<HlslDeclaration>& outDecls,
			std::unordered_map<std::string, std::string>* outRegisters = nullptr)
		{
			size_t i = 0;
			bool rowMajor = false;
			while (i < aTokens.size() && aTokens[i].myKind == Token::Identifier && IsModifier(aTokens[i].myText))
			{
				rowMajor = rowMajor || aTokens[i].myText == "row_major";
				++i;
			}
			if (i >= aTokens.size() || aTokens[i].myKind != Token::Identifier)
			{
				return;
			}
			std::string typeName = aTokens[i++].myText;
			if (typeName == "struct")
			{
				return; // nested struct definitions are not read
			}
			// matrix<float, 4, 4> and vector<float, 3>
			if (i < aTokens.size() && aTokens[i].myText == "<")
			{
				std::vector<std::string> args;
				++i;
				while (i < aTokens.size() && aTokens[i].myText != ">")
				{
					if (aTokens[i].myText != ",")
					{
						args.push_back(aTokens[i].myText);
					}
					++i;
				}
				++i;
				if (typeName == "matrix" && args.size() == 3)
				{
					typeName = args[0] + args[1] + "x" + args[2];
				}
				else if (typeName == "vector" && args.size() == 2)
				{
					typeName = args[0] + args[1];
				}
			}
			else if (typeName == "matrix")
			{
				typeName = "float4x4";
			}
			else if (typeName == "vector")
			{
				typeName = "float4";
			}

			std::string scalar;
			uint32_t rows = 1;
			uint32_t columns = 1;
			const bool numeric = SplitHlslTypeName(typeName, scalar, rows, columns);

			while (i < aTokens.size())
			{
				if (aTokens[i].myKind != Token::Identifier)
				{
					return;
				}
				HlslDeclaration decl;
				decl.myTypeName = typeName;
				decl.myName = aTokens[i++].myText;
				decl.myRows = rows;
				decl.myColumns = columns;
				decl.myRowMajor = rowMajor;
				decl.myIsNumeric = numeric;
				if (i < aTokens.size() && aTokens[i].myText == "(")
				{
					return; // a function declaration
				}
				if (i + 2 < aTokens.size() && aTokens[i].myText == "[" && aTokens[i + 2].myText == "]")
				{
					double count = 0;
					if (ParseNumber(aTokens[i + 1].myText, count) && count > 0 && count < 1e6)
					{
						decl.myElements = static_cast<uint32_t>(count);
					}
					i += 3;
				}
				ReadRegister(aTokens, i, aTokens.size(), decl.myName, outRegisters);
				int depth = 0;
				bool inInitializer = false;
				bool initializerValid = true;
				for (; i < aTokens.size(); ++i)
				{
					const Token& token = aTokens[i];
					if (depth == 0 && token.myText == ",")
					{
						++i;
						break;
					}
					if (token.myText == "(" || token.myText == "{")
					{
						++depth;
					}
					else if (token.myText == ")" || token.myText == "}")
					{
						--depth;
					}
					if (!inInitializer)
					{
						if (depth == 0 && token.myText == "=")
						{
							inInitializer = true;
							decl.myHasDefault = true;
						}
						continue;
					}
					if (token.myKind == Token::Number)
					{
						double value = 0;
						initializerValid = initializerValid && ParseNumber(token.myText, value);
						const bool negative = i > 0 && aTokens[i - 1].myText == "-";
						decl.myDefault.push_back(negative ? -value : value);
					}
					else if (token.myKind == Token::Identifier)
					{
						std::string s;
						uint32_t r = 0;
						uint32_t c = 0;
						if (token.myText == "true" || token.myText == "false")
						{
							decl.myDefault.push_back(token.myText == "true" ? 1.0 : 0.0);
						}
						else if (!SplitHlslTypeName(token.myText, s, r, c))
						{
							initializerValid = false; // names a constant we cannot evaluate
						}
					}
					else if (token.myText != "(" && token.myText != ")" && token.myText != "{" && token.myText != "}" &&
						token.myText != "," && token.myText != "-" && token.myText != "+")
					{
						initializerValid = false; // an expression, not a list of literals
					}
				}
				if (!initializerValid)
				{
					decl.myHasDefault = false;
					decl.myDefault.clear();
				}
				outDecls.push_back(std::move(decl));
			}
		}

		// Parses the declarations between a '{' at aPos and its matching '}';
		// returns the index after the '}'.
		size_t ParseBody(const std::vector<Token>& aTokens, size_t aPos, std::vector<HlslDeclaration>& outDecls)
		{
			size_t i = aPos + 1;
			std::vector<Token> statement;
			int depth = 0;
			for (; i < aTokens.size(); ++i)
			{
				const std::string& text = aTokens[i].myText;
				if (depth == 0 && text == "}")
				{
					return i + 1;
				}
				if (text == "{" || text == "(")
				{
					++depth;
				}
				else if (text == "}" || text == ")")
				{
					--depth;
				}
				if (depth == 0 && text == ";")
				{
					ParseStatement(statement, outDecls);
					statement.clear();
					continue;
				}
				statement.push_back(aTokens[i]);
			}
			return i;
		}
	}

	bool SplitHlslTypeName(std::string_view aName, std::string& outScalar, uint32_t& outRows, uint32_t& outColumns)
	{
		static const char* const scalars[] = { "min16float", "min10float", "min16int", "min12int", "min16uint",
			"float", "half", "double", "int", "uint", "bool", "dword" };
		for (const char* scalar : scalars)
		{
			const std::string_view prefix(scalar);
			if (aName.substr(0, prefix.size()) != prefix)
			{
				continue;
			}
			const std::string_view rest = aName.substr(prefix.size());
			outScalar = std::string(prefix);
			if (rest.empty())
			{
				outRows = 1;
				outColumns = 1;
				return true;
			}
			auto digit = [](char c) { return c >= '1' && c <= '4'; };
			if (rest.size() == 1 && digit(rest[0]))
			{
				outRows = 1;
				outColumns = static_cast<uint32_t>(rest[0] - '0');
				return true;
			}
			if (rest.size() == 3 && digit(rest[0]) && rest[1] == 'x' && digit(rest[2]))
			{
				outRows = static_cast<uint32_t>(rest[0] - '0');
				outColumns = static_cast<uint32_t>(rest[2] - '0');
				return true;
			}
			return false;
		}
		return false;
	}

	HlslDeclarations ParseHlslDeclarations(std::string_view aSource)
	{
		HlslDeclarations result;
		const std::vector<Token> tokens = Tokenize(aSource);
		size_t i = 0;
		int depth = 0;
		int parens = 0;
		std::vector<Token> statement;
		while (i < tokens.size())
		{
			const Token& token = tokens[i];
			if (depth == 0 && token.myKind == Token::Identifier &&
				(token.myText == "cbuffer" || token.myText == "tbuffer" || token.myText == "struct") &&
				i + 1 < tokens.size() && tokens[i + 1].myKind == Token::Identifier)
			{
				const bool isStruct = token.myText == "struct";
				const std::string name = tokens[i + 1].myText;
				size_t open = i + 2;
				while (open < tokens.size() && tokens[open].myText != "{" && tokens[open].myText != ";")
				{
					++open;
				}
				if (open >= tokens.size() || tokens[open].myText != "{")
				{
					i = open + 1;
					continue;
				}
				if (!isStruct)
				{
					ReadRegister(tokens, i + 2, open, name, &result.myRegisters);
				}
				std::vector<HlslDeclaration> decls;
				i = ParseBody(tokens, open, decls);
				(isStruct ? result.myStructs : result.myConstantBuffers).emplace(name, std::move(decls));
				statement.clear();
				if (isStruct)
				{
					// "struct S { ... } s;" declares a variable as well.
					statement.push_back({ Token::Identifier, name });
				}
				continue;
			}
			if (token.myText == "{")
			{
				++depth;
			}
			else if (token.myText == "}")
			{
				--depth;
				if (depth == 0)
				{
					statement.clear(); // end of a function body
					++i;
					continue;
				}
			}
			else if (token.myText == "(")
			{
				++parens;
			}
			else if (token.myText == ")")
			{
				--parens;
			}
			if (depth == 0 && parens == 0 && token.myText == ";")
			{
				if (statement.size() >= 2)
				{
					bool isStatic = false;
					for (const Token& t : statement)
					{
						isStatic = isStatic || t.myText == "static" || t.myText == "typedef" || t.myText == "groupshared";
					}
					if (!isStatic)
					{
						ParseStatement(statement, result.myGlobals, &result.myRegisters);
					}
				}
				statement.clear();
			}
			else if (depth == 0)
			{
				statement.push_back(token);
			}
			++i;
		}
		return result;
	}
}
