/*
 * Reads HLSL source without compiling it. ParseHlslDeclarations tokenizes the text and walks its
 * top level, collecting global statements; ParseStatement turns each one into typed declarations
 * with array sizes, row_major flags, literal defaults and register clauses, and cbuffer, tbuffer
 * and struct bodies go through ParseBody. For each top-level statement, ReadStatementStart records
 * the first variable it declares and any name stranded after a function's parameters.
 * RefuseDeclarations and FindRedeclaredGlobal check these across texts that MergeHlslDeclarations
 * can combine. The character-level helpers further down work on raw text and skip comments and
 * string literals: IsPlainHlsl inspects the directives, and HoistStaticCbufferMembers rewrites the
 * cbuffers.
 */
#include "HlslDeclarations.h"

#include "HlslTokens.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace Platform::ShaderCompiler
{
	namespace
	{
		// Reads one literal token into a double and is true only when the whole text is consumed.
		// Hex takes its digits after "0x" once u and l suffixes are dropped, so "0xFFu" gives 255.
		// Other literals drop trailing f, h, u and l letters before strtod, so "1.5f" gives 1.5
		// and "2u" gives 2. A text that is empty, or holds only suffix letters, gives false.
		bool ParseNumber(std::string_view aText, double& outValue)
		{
			std::string text(aText);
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

		// See HlslDeclarations::myStrayName: a name after the ')' closing a
		// function declarator's parameters (the first '(' after a name,
		// before any '=', so no cast or constructor in an initializer),
		// past any ": Name" that may follow them.
		std::string FindStrayName(const std::vector<Token>& aStatement)
		{
			size_t open = 1;
			while (open < aStatement.size() && aStatement[open].myText != "(" && aStatement[open].myText != "=")
			{
				++open;
			}
			if (open >= aStatement.size() || aStatement[open].myText != "(" || aStatement[open - 1].myKind != Token::Identifier)
			{
				return {};
			}
			// Parentheses are counted from the opening one. When they never balance, next ends up
			// past the statement and no name is returned.
			int parens = 0;
			size_t next = open;
			for (; next < aStatement.size(); ++next)
			{
				parens += aStatement[next].myText == "(" ? 1 : aStatement[next].myText == ")" ? -1 : 0;
				if (parens == 0)
				{
					break;
				}
			}
			++next;
			// Example: "float4 f(float x) : SV_Target oops" skips ": SV_Target" and returns
			// "oops".
			while (next + 1 < aStatement.size() && aStatement[next].myText == ":" && aStatement[next + 1].myKind == Token::Identifier)
			{
				next += 2;
			}
			return next < aStatement.size() && aStatement[next].myKind == Token::Identifier ? std::string(aStatement[next].myText) : std::string();
		}

		bool IsModifier(std::string_view aWord)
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
		void ReadRegister(const std::vector<Token>& aTokens, size_t aStart, size_t aEnd, std::string_view aName,
			std::unordered_map<std::string, std::string>* outRegisters)
		{
			// ParseBody and ReadStatementStart pass no map, so cbuffer members and the shortened
			// first declarator never record a register.
			if (outRegisters == nullptr)
			{
				return;
			}
			// Only the first register clause in the range counts, and the range must hold a token
			// past the register name. emplace keeps an entry that a name already has.
			for (size_t i = aStart; i + 3 < aEnd && i + 3 < aTokens.size(); ++i)
			{
				if (aTokens[i].myText == "register" && aTokens[i + 1].myText == "(" && aTokens[i + 2].myKind == Token::Identifier)
				{
					// Lowercased so that register(B2) still matches the lowercase class letter
					// that ExplicitRegister compares against.
					std::string reg(aTokens[i + 2].myText);
					for (char& c : reg)
					{
						c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
					}
					outRegisters->emplace(std::string(aName), reg);
					return;
				}
			}
		}

		// Each declarator of the statement becomes one HlslDeclaration that shares the type and
		// the row_major flag of the leading modifiers. Parsing stops at the first declarator that
		// does not start with a name, or that turns out to be a function; the declarations already
		// pushed stay.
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
			std::string typeName(aTokens[i++].myText);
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
						args.emplace_back(aTokens[i].myText);
					}
					++i;
				}
				++i;
				// matrix<float, 4, 4> gives the arguments {float, 4, 4} and the name float4x4, and
				// vector<int, 2> gives int2. Any other argument count leaves the template's name
				// as written.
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
			// numeric is false for struct, texture and any other name SplitHlslTypeName rejects.
			// Such declarations are still recorded, but ReflectConstantBuffer packs a default only
			// for numeric ones.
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
				// A size is read only when it is a single token between the brackets. If it is not
				// a number strictly between 0 and 1e6, myElements is left unset, but the three
				// tokens are still consumed.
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
				// Up to the next top-level comma, the tokens before a depth-0 '=' (a semantic, a
				// register clause) are passed over. After the '=', the initializer is read as a
				// flat list of literals.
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
					// A number is negative when the token before it is '-', so "float2 v =
					// float2(-1, 3)" gives {-1, 3}.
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
						// Constructor names such as float3 pass through SplitHlslTypeName and add
						// no value. true and false add 1 and 0.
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
				// One non-literal anywhere drops the whole default, so a partial list is never
				// packed. For example, "float k = 2 * s" ends up with no default.
				if (!initializerValid)
				{
					decl.myHasDefault = false;
					decl.myDefault.clear();
				}
				outDecls.push_back(std::move(decl));
			}
		}

		// What glslang makes of a global statement before it reads all of it
		// (a statement ends at ';' or at the '{' of a body): the variable its
		// first "Type Name" declares, and a stray name after a function's
		// parameters (see HlslDeclarations).
		void ReadStatementStart(const std::vector<Token>& aStatement, HlslDeclarations& ioResult)
		{
			// Only the first stray name found in the source is kept.
			if (ioResult.myStrayName.empty())
			{
				ioResult.myStrayName = FindStrayName(aStatement);
			}
			size_t i = 0;
			while (i < aStatement.size() && aStatement[i].myKind == Token::Identifier && IsModifier(aStatement[i].myText))
			{
				++i;
			}
			static constexpr std::string_view keywords[] = { "struct", "cbuffer", "tbuffer", "typedef", "namespace", "class", "interface" };
			if (i >= aStatement.size() || aStatement[i].myKind != Token::Identifier ||
				std::find(std::begin(keywords), std::end(keywords), aStatement[i].myText) != std::end(keywords))
			{
				return;
			}
			// A templated type such as matrix<float,4,4> has its arguments skipped to reach the
			// name.
			size_t name = i + 1;
			if (name < aStatement.size() && aStatement[name].myText == "<")
			{
				while (name < aStatement.size() && aStatement[name].myText != ">")
				{
					++name;
				}
				++name;
			}
			// A name followed by '(' is a function declaration or definition, not a variable.
			if (name >= aStatement.size() || aStatement[name].myKind != Token::Identifier || (name + 1 < aStatement.size() && aStatement[name + 1].myText == "("))
			{
				return;
			}
			// The name and its array sizes, as far as they are HLSL.
			size_t end = name + 1;
			while (end + 2 < aStatement.size() && aStatement[end].myText == "[" && aStatement[end + 2].myText == "]")
			{
				end += 3;
			}
			// Only the type, the name and the array sizes reach ParseStatement, so initializers,
			// semantics and registers are left out. The result goes to myStartedGlobals, which
			// FindRedeclaredGlobal checks alongside the fully parsed globals.
			ParseStatement(std::vector<Token>(aStatement.begin(), aStatement.begin() + static_cast<std::ptrdiff_t>(end)), ioResult.myStartedGlobals, nullptr);
		}

		// Parses the declarations between a '{' at aPos and its matching '}';
		// returns the index after the '}'.
		size_t ParseBody(const std::vector<Token>& aTokens, size_t aPos, std::vector<HlslDeclaration>& outDecls)
		{
			// Statements split only at a ';' outside parentheses and braces, so a nested struct
			// body or a brace initializer stays within one statement. A last statement without ';'
			// is not parsed, and an unclosed body returns the token count.
			size_t i = aPos + 1;
			std::vector<Token> statement;
			int depth = 0;
			for (; i < aTokens.size(); ++i)
			{
				const std::string_view text = aTokens[i].myText;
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

	// The name is matched against each scalar prefix and accepted bare, with one count from 1 to
	// 4, or as RxC. For example, "float3" gives 1 row and 3 columns, "half2x4" gives 2 and 4, and
	// "bool" gives 1 and 1. The first prefix that matches decides, so "float5" is false without
	// trying the others. outScalar is set even when the result is false.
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

	// Walks the tokens once while tracking brace and parenthesis depth. Tokens at brace depth 0
	// build up the current global statement, which ends at a depth-0 ';', at a '{' opening a body,
	// or at a cbuffer or struct keyword. Everything inside a function body is skipped.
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
			// A named cbuffer, tbuffer or struct is read as a body of member declarations. One
			// with no '{' before its ';' is skipped past that ';'.
			if (depth == 0 && token.myKind == Token::Identifier &&
				(token.myText == "cbuffer" || token.myText == "tbuffer" || token.myText == "struct") &&
				i + 1 < tokens.size() && tokens[i + 1].myKind == Token::Identifier)
			{
				ReadStatementStart(statement, result); // what comes before is a statement of its own
				const bool isStruct = token.myText == "struct";
				const std::string_view name = tokens[i + 1].myText;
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
					// The register clause sits between the buffer's name and its '{', and is
					// recorded under the buffer's name.
					ReadRegister(tokens, i + 2, open, name, &result.myRegisters);
				}
				std::vector<HlslDeclaration> decls;
				i = ParseBody(tokens, open, decls);
				(isStruct ? result.myStructs : result.myConstantBuffers).emplace(std::string(name), std::move(decls));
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
				// A top-level '{' that is not a cbuffer or struct opens a function body or a brace
				// initializer. The tokens before it are all this pass reads of that statement,
				// since the closing '}' clears it.
				if (depth == 0 && parens == 0)
				{
					ReadStatementStart(statement, result);
				}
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
				ReadStatementStart(statement, result);
				// A one-token statement declares nothing. static or groupshared anywhere in a
				// statement sends it to myStatics, and typedefs are dropped. Only the remaining
				// statements may record register clauses.
				if (statement.size() >= 2)
				{
					bool isStatic = false;
					bool isTypedef = false;
					for (const Token& t : statement)
					{
						isStatic = isStatic || t.myText == "static" || t.myText == "groupshared";
						isTypedef = isTypedef || t.myText == "typedef";
					}
					if (isStatic && !isTypedef)
					{
						ParseStatement(statement, result.myStatics);
					}
					else if (!isStatic && !isTypedef)
					{
						ParseStatement(statement, result.myGlobals, &result.myRegisters);
					}
				}
				statement.clear();
			}
			else if (depth == 0)
			{
				// Tokens inside parentheses are kept too, so a function prototype ending in ';'
				// reaches ParseStatement, which stops at its '('.
				statement.push_back(token);
			}
			++i;
		}
		return result;
	}
	// The maps keep aInto's entry when both sides have a name, so the first text merged wins for
	// cbuffers, structs and registers. The declaration lists are appended, duplicates included.
	void MergeHlslDeclarations(HlslDeclarations& aInto, const HlslDeclarations& aMore)
	{
		for (const auto& [name, decls] : aMore.myConstantBuffers)
		{
			aInto.myConstantBuffers.try_emplace(name, decls);
		}
		for (const auto& [name, decls] : aMore.myStructs)
		{
			aInto.myStructs.try_emplace(name, decls);
		}
		aInto.myGlobals.insert(aInto.myGlobals.end(), aMore.myGlobals.begin(), aMore.myGlobals.end());
		aInto.myStatics.insert(aInto.myStatics.end(), aMore.myStatics.begin(), aMore.myStatics.end());
		aInto.myStartedGlobals.insert(aInto.myStartedGlobals.end(), aMore.myStartedGlobals.begin(), aMore.myStartedGlobals.end());
		for (const auto& [name, reg] : aMore.myRegisters)
		{
			aInto.myRegisters.try_emplace(name, reg);
		}
	}

	std::optional<RedeclaredGlobal> FindRedeclaredGlobal(const std::vector<const HlslDeclarations*>& aTexts)
	{
		// Records each name's first type, with its element count, text by text in this order:
		// cbuffers, globals, statics, started globals. It then reports the first name seen later
		// with another type; "float4 c" followed by "float4 c[2]" reports float4 and float4[2].
		// Types compare as text, so half4 and float4 differ.
		std::unordered_map<std::string, std::string> types; // name -> its first type
		auto typeOf = [](const HlslDeclaration& aDecl) {
			return aDecl.myElements > 0 ? aDecl.myTypeName + "[" + std::to_string(aDecl.myElements) + "]" : aDecl.myTypeName;
		};
		std::optional<RedeclaredGlobal> found;
		auto add = [&](const std::vector<HlslDeclaration>& aDecls) {
			for (const HlslDeclaration& decl : aDecls)
			{
				const std::string type = typeOf(decl);
				const auto [first, inserted] = types.try_emplace(decl.myName, type);
				if (!inserted && first->second != type && !found)
				{
					found = RedeclaredGlobal { decl.myName, first->second, type };
				}
			}
		};
		for (const HlslDeclarations* text : aTexts)
		{
			// cbuffers by name, so the same texts always give the same answer.
			std::vector<const std::pair<const std::string, std::vector<HlslDeclaration>>*> buffers;
			for (const auto& buffer : text->myConstantBuffers)
			{
				buffers.push_back(&buffer);
			}
			std::sort(buffers.begin(), buffers.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
			for (const auto* buffer : buffers)
			{
				add(buffer->second);
			}
			add(text->myGlobals);
			add(text->myStatics);
			add(text->myStartedGlobals);
		}
		return found;
	}

	// An empty result accepts the texts. A stray name in any text is reported before any
	// redeclaration.
	std::string RefuseDeclarations(const std::vector<const HlslDeclarations*>& aTexts)
	{
		for (const HlslDeclarations* text : aTexts)
		{
			if (!text->myStrayName.empty())
			{
				return "'" + text->myStrayName + "' follows a function's parameters where '{' or ';' belongs";
			}
		}
		if (const auto redeclared = FindRedeclaredGlobal(aTexts))
		{
			return "'" + redeclared->myName + "' is declared at global scope as both " + redeclared->myFirstType + " and " + redeclared->mySecondType;
		}
		return {};
	}

	namespace
	{
		bool IdentifierChar(char aChar) { return std::isalnum(static_cast<unsigned char>(aChar)) || aChar == '_'; }

		// The identifier starting at aAt, empty when none starts there.
		std::string_view WordAt(std::string_view aText, size_t aAt)
		{
			// Nothing is returned from inside a longer identifier. In "mycbuffer", for example,
			// the position of 'c' gives an empty word, so the scan never takes the tail of a name
			// for a keyword.
			if (aAt >= aText.size() || !(std::isalpha(static_cast<unsigned char>(aText[aAt])) || aText[aAt] == '_'))
			{
				return {};
			}
			if (aAt > 0 && IdentifierChar(aText[aAt - 1]))
			{
				return {};
			}
			size_t end = aAt;
			while (end < aText.size() && IdentifierChar(aText[end]))
			{
				++end;
			}
			return aText.substr(aAt, end - aAt);
		}

		// The end of a comment starting at aAt, or aAt when none starts there.
		size_t CommentEnd(std::string_view aText, size_t aAt)
		{
			if (aAt + 1 >= aText.size() || aText[aAt] != '/')
			{
				return aAt;
			}
			// A line comment ends at its line break, which is left for the caller. An unclosed
			// block comment runs to the end of the text.
			if (aText[aAt + 1] == '/')
			{
				const size_t end = aText.find('\n', aAt);
				return end == std::string_view::npos ? aText.size() : end;
			}
			if (aText[aAt + 1] == '*')
			{
				const size_t end = aText.find("*/", aAt + 2);
				return end == std::string_view::npos ? aText.size() : end + 2;
			}
			return aAt;
		}

		// Past white space and comments.
		size_t SkipSpace(std::string_view aText, size_t aAt)
		{
			while (aAt < aText.size())
			{
				if (std::isspace(static_cast<unsigned char>(aText[aAt])))
				{
					++aAt;
					continue;
				}
				const size_t end = CommentEnd(aText, aAt);
				if (end == aAt)
				{
					break;
				}
				aAt = end;
			}
			return aAt;
		}

		// True when the statement's leading modifiers include "static".
		bool IsStaticStatement(std::string_view aStatement)
		{
			// "const static float k" is static, while "float static k" is not, since float is not
			// a modifier.
			size_t at = SkipSpace(aStatement, 0);
			while (true)
			{
				const std::string_view word = WordAt(aStatement, at);
				if (word.empty() || !IsModifier(word))
				{
					return false;
				}
				if (word == "static")
				{
					return true;
				}
				at = SkipSpace(aStatement, at + word.size());
			}
		}

		// Spaces over the text, line breaks kept.
		void Blank(std::string& aText, size_t aStart, size_t aEnd)
		{
			// Keeping the line breaks keeps every following line at the same line number.
			for (size_t i = aStart; i < aEnd; ++i)
			{
				if (aText[i] != '\n')
				{
					aText[i] = ' ';
				}
			}
		}

		// A statement as one line: comments and line breaks become spaces.
		std::string OneLine(std::string_view aStatement)
		{
			// Comments are blanked before line breaks become spaces, so once the statement is on
			// one line a line comment cannot swallow the rest of it. The hoisted text goes in on
			// the keyword's line and adds no lines.
			std::string out(aStatement);
			for (size_t i = 0; i < out.size();)
			{
				const size_t end = CommentEnd(out, i);
				if (end != i)
				{
					Blank(out, i, end);
					i = end;
					continue;
				}
				++i;
			}
			for (char& c : out)
			{
				c = c == '\n' || c == '\r' ? ' ' : c;
			}
			return out;
		}

		// Where a preprocessor line starting at aAt ends (its line break).
		size_t DirectiveEnd(std::string_view aText, size_t aAt)
		{
			const size_t end = aText.find('\n', aAt);
			return end == std::string_view::npos ? aText.size() : end;
		}

		bool LineStartAt(std::string_view aText, size_t aAt)
		{
			// A '#' starts a directive only when nothing but spaces and tabs precedes it on its
			// line.
			while (aAt > 0 && (aText[aAt - 1] == ' ' || aText[aAt - 1] == '\t'))
			{
				--aAt;
			}
			return aAt == 0 || aText[aAt - 1] == '\n';
		}
	}

	bool IsPlainHlsl(std::string_view aSource)
	{
		// The directives in order, each as its words.
		std::vector<std::vector<std::string>> directives;
		for (size_t at = 0; at < aSource.size();)
		{
			const size_t end = CommentEnd(aSource, at);
			if (end != at)
			{
				at = end;
				continue;
			}
			// A string literal is skipped to its closing quote or to the end of its line, so a '#'
			// inside it starts no directive.
			if (aSource[at] == '"')
			{
				const size_t close = aSource.find_first_of("\"\n", at + 1);
				at = close == std::string_view::npos ? aSource.size() : close + 1;
				continue;
			}
			if (aSource[at] != '#' || !LineStartAt(aSource, at))
			{
				++at;
				continue;
			}
			const size_t lineEnd = DirectiveEnd(aSource, at);
			std::vector<std::string> words;
			// Words split at spaces, tabs, carriage returns and '/'. The skips between words stop
			// at the line end, so a trailing comment adds no word.
			for (size_t i = SkipSpace(aSource.substr(0, lineEnd), at + 1); i < lineEnd;)
			{
				const size_t stop = aSource.find_first_of(" \t\r/", i);
				const size_t wordEnd = std::min(stop == std::string_view::npos ? lineEnd : stop, lineEnd);
				if (wordEnd == i)
				{
					break;
				}
				words.emplace_back(aSource.substr(i, wordEnd - i));
				i = SkipSpace(aSource.substr(0, lineEnd), wordEnd);
			}
			if (!aSource.substr(at, lineEnd - at).empty() && aSource.substr(at, lineEnd - at).back() == '\\')
			{
				return false; // a continued directive
			}
			directives.push_back(std::move(words));
			at = lineEnd;
		}
		// The guard needs at least three directives and a #define with the same single name as the
		// #ifndef. A guard written as "#define A 1" is not recognised, so its directives make the
		// text not plain.
		size_t first = 0, last = directives.size();
		// An include guard: #ifndef X, #define X first and #endif last.
		if (directives.size() >= 3 && directives[0].size() == 2 && directives[0][0] == "ifndef" && directives[1].size() == 2 &&
			directives[1][0] == "define" && directives[1][1] == directives[0][1] && directives.back().size() >= 1 && directives.back()[0] == "endif")
		{
			first = 2;
			last = directives.size() - 1;
		}
		for (size_t i = first; i < last; ++i)
		{
			const std::vector<std::string>& d = directives[i];
			if (d.empty() || !(d[0] == "include" || d[0] == "pragma" || d[0] == "line"))
			{
				return false;
			}
		}
		return true;
	}

	// Each top-level cbuffer or tbuffer loses its static members, which are declared again on one
	// line just before the buffer's keyword. A buffer left with no members is blanked, together
	// with the ';' after it. With aPrefixNames, a cbuffer that keeps members gets
	// theCbufferNamePrefix before its name, which FindResources strips from the block name again.
	std::string HoistStaticCbufferMembers(std::string_view aSource, bool aPrefixNames)
	{
		std::string out(aSource);
		// Insertions go in back to front so earlier positions stay valid.
		std::vector<std::pair<size_t, std::string>> insertions;
		int depth = 0;
		size_t i = 0;
		while (i < out.size())
		{
			const char c = out[i];
			if (const size_t end = CommentEnd(out, i); end != i)
			{
				i = end;
				continue;
			}
			if (c == '"')
			{
				const size_t end = out.find_first_of("\"\n", i + 1);
				i = end == std::string::npos ? out.size() : end + 1;
				continue;
			}
			if (c == '#' && LineStartAt(out, i))
			{
				i = DirectiveEnd(out, i);
				continue;
			}
			if (c == '{')
			{
				++depth;
			}
			else if (c == '}')
			{
				--depth;
			}
			// Only words at brace depth 0 are checked. After a buffer, scanning resumes past its
			// '}', so braces inside a body never change depth.
			const std::string_view word = depth == 0 ? WordAt(out, i) : std::string_view();
			if (word != "cbuffer" && word != "tbuffer")
			{
				i += word.empty() ? 1 : word.size();
				continue;
			}
			const size_t keyword = i;
			size_t open = i + word.size();
			// Comments between the keyword and the body are skipped, so a '{' or ';' inside them
			// is not taken for the body.
			while (open < out.size() && out[open] != '{' && out[open] != ';')
			{
				const size_t end = CommentEnd(out, open);
				open = end != open ? end : open + 1;
			}
			if (open >= out.size() || out[open] != '{')
			{
				i = open + 1;
				continue;
			}
			std::string hoisted;
			bool hasMembers = false;
			size_t statementStart = open + 1;
			int nested = 0;
			size_t close = std::string::npos;
			for (size_t j = open + 1; j < out.size(); ++j)
			{
				if (const size_t end = CommentEnd(out, j); end != j)
				{
					// One before the comment's end, because the loop's ++j follows.
					j = end - 1;
					continue;
				}
				const char d = out[j];
				if (d == '{' || d == '(')
				{
					++nested;
				}
				else if ((d == '}' || d == ')') && nested > 0)
				{
					--nested;
				}
				else if (d == '}')
				{
					close = j;
					break;
				}
				else if (d == ';' && nested == 0)
				{
					// A ';' at nesting 0 ends one member statement; braces and parentheses nest,
					// and a '}' at nesting 0 closes the buffer.
					const std::string_view statement(out.data() + statementStart, j - statementStart);
					if (IsStaticStatement(statement))
					{
						hoisted += OneLine(statement) + "; ";
						// The statement and its ';' are blanked in place, so positions already
						// recorded stay valid.
						Blank(out, statementStart, j + 1);
					}
					else if (SkipSpace(statement, 0) < statement.size())
					{
						hasMembers = true;
					}
					statementStart = j + 1;
				}
			}
			if (close == std::string::npos)
			{
				break; // unbalanced: the compiler reports it
			}
			const std::string_view rest(out.data() + statementStart, close - statementStart);
			if (SkipSpace(rest, 0) < rest.size())
			{
				hasMembers = true; // a last member without its semicolon: the compiler reports it
			}
			size_t end = close + 1;
			// A ';' after the '}' belongs to the buffer and is blanked with it when the buffer
			// ends up empty.
			const size_t semicolon = SkipSpace(out, end);
			if (semicolon < out.size() && out[semicolon] == ';')
			{
				end = semicolon + 1;
			}
			if (!hasMembers)
			{
				// Example: "cbuffer C { static const float k = 2; };" leaves " static const float
				// k = 2; " in front of spaces where the buffer stood.
				Blank(out, keyword, end);
			}
			if (!hoisted.empty())
			{
				insertions.emplace_back(keyword, std::move(hoisted));
			}
			// Only cbuffers that keep members get the prefix; tbuffers keep their names.
			if (aPrefixNames && hasMembers && word == "cbuffer")
			{
				size_t name = keyword + word.size();
				// The name is the first identifier between the keyword and the '{', past any
				// comments.
				while (name < open && !WordAt(out, name).size())
				{
					const size_t comment = CommentEnd(out, name);
					name = comment != name ? comment : name + 1;
				}
				if (name < open)
				{
					insertions.emplace_back(name, std::string(theCbufferNamePrefix));
				}
			}
			i = end;
		}
		for (auto it = insertions.rbegin(); it != insertions.rend(); ++it)
		{
			out.insert(it->first, it->second);
		}
		return out;
	}
}
