// ASCII FBX 7.x: "Key: value, value {children}" records, ';' comments,
// arrays written as "*N { a: v, v, ... }".
#include <Platform/Fbx/Document.h>

#include <charconv>
#include <cctype>

namespace Korvel::Fbx
{
	namespace
	{
		// Token kinds from the lexer. Error covers an unclosed string and any character that can
		// start no token. End is returned on every call once the text is used up.
		enum class TokenKind { End, Key, Word, String, Number, Open, Close, Comma, Star, Error };

		struct Token
		{
			TokenKind kind = TokenKind::End;
			// A view into the text given to ReadAscii, so it is valid only while those bytes live.
			// For String tokens it excludes the quotes.
			std::string_view text;
		};

		// Tokenises on demand with one token of lookahead. Peek fills a one-slot cache and Take
		// empties it, so repeated Peeks without a Take return the same token.
		class Lexer
		{
		public:
			explicit Lexer(std::string_view aText) : myText(aText) {}

			Token Peek()
			{
				if (!myHasPeek)
				{
					myPeek = Next();
					myHasPeek = true;
				}
				return myPeek;
			}

			Token Take()
			{
				Token t = Peek();
				myHasPeek = false;
				return t;
			}

		private:
			// The loop repeats so that whitespace and several ';' comment lines in a row are all
			// skipped before a token is read.
			Token Next()
			{
				for (;;)
				{
					while (myPos < myText.size() && std::isspace(static_cast<unsigned char>(myText[myPos])))
						++myPos;
					if (myPos < myText.size() && myText[myPos] == ';')
					{
						while (myPos < myText.size() && myText[myPos] != '\n')
							++myPos;
						continue;
					}
					break;
				}
				if (myPos >= myText.size())
					return { TokenKind::End, {} };
				const size_t start = myPos;
				const char c = myText[myPos];
				switch (c)
				{
				case '{': ++myPos; return { TokenKind::Open, myText.substr(start, 1) };
				case '}': ++myPos; return { TokenKind::Close, myText.substr(start, 1) };
				case ',': ++myPos; return { TokenKind::Comma, myText.substr(start, 1) };
				case '*': ++myPos; return { TokenKind::Star, myText.substr(start, 1) };
				case '"':
				{
					// Strings have no escapes: the first following quote closes them.
					const size_t close = myText.find('"', start + 1);
					if (close == std::string_view::npos)
						return { TokenKind::Error, {} };
					myPos = close + 1;
					return { TokenKind::String, myText.substr(start + 1, close - start - 1) };
				}
				default:
					break;
				}
				// Numbers are taken loosely, as any run of letters, digits, dots and signs, so
				// "-1.5e+3" is one token. ParseNumber decides later whether the text is really a
				// number.
				if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')
				{
					while (myPos < myText.size() && (std::isalnum(static_cast<unsigned char>(myText[myPos])) || myText[myPos] == '.' || myText[myPos] == '-' || myText[myPos] == '+'))
						++myPos;
					return { TokenKind::Number, myText.substr(start, myPos - start) };
				}
				if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '|')
				{
					const auto isWordChar = [](char aChar) { return std::isalnum(static_cast<unsigned char>(aChar)) || aChar == '_' || aChar == '|'; };
					while (myPos < myText.size() && isWordChar(myText[myPos]))
						++myPos;
					// Record names may carry hyphens ("Pre-Extrapolation:");
					// a bare word followed by a hyphen that ends no name stays a word.
					size_t keyEnd = myPos;
					// This scans past hyphens without moving myPos. "Pre-Extrapolation:" becomes
					// the Key "Pre-Extrapolation" with the colon dropped. In "abc-def" with no
					// colon, only "abc" becomes a Word, and lexing resumes at the hyphen.
					while (keyEnd < myText.size() && (isWordChar(myText[keyEnd]) || myText[keyEnd] == '-'))
						++keyEnd;
					if (keyEnd < myText.size() && myText[keyEnd] == ':')
					{
						myPos = keyEnd + 1;
						return { TokenKind::Key, myText.substr(start, keyEnd - start) };
					}
					return { TokenKind::Word, myText.substr(start, myPos - start) };
				}
				return { TokenKind::Error, {} };
			}

			std::string_view myText;
			size_t myPos = 0;
			Token myPeek;
			bool myHasPeek = false;
		};

		// Integer parsing is tried first. Text with no '.', 'e' or 'E' that from_chars reads whole
		// as int64 becomes an Integer, so "12" gives 12. Everything else, including an integer too
		// large for int64, is retried as a double, so "1e3" gives Real 1000. A leading '+' is
		// skipped because from_chars rejects it. The lexer never yields an empty Number.
		bool ParseNumber(std::string_view aText, Property& aOut)
		{
			const char* first = aText.data();
			const char* last = first + aText.size();
			if (*first == '+')
				++first;
			if (aText.find_first_of(".eE") == std::string_view::npos)
			{
				int64_t v = 0;
				auto [ptr, ec] = std::from_chars(first, last, v);
				if (ec == std::errc() && ptr == last)
				{
					aOut.kind = Property::Kind::Integer;
					aOut.integer = v;
					return true;
				}
			}
			double d = 0;
			auto [ptr, ec] = std::from_chars(first, last, d);
			if (ec != std::errc() || ptr != last)
				return false;
			aOut.kind = Property::Kind::Real;
			aOut.real = d;
			return true;
		}

		class AsciiParser
		{
		public:
			explicit AsciiParser(std::string_view aText) : myLexer(aText) {}

			// Reads top-level records until End. Any top-level token other than a Key fails.
			bool ParseTop(Element& aRoot)
			{
				for (;;)
				{
					const Token t = myLexer.Peek();
					if (t.kind == TokenKind::End)
						return true;
					if (t.kind != TokenKind::Key)
						return Fail("expected a record name");
					Element child;
					if (!ParseRecord(child, 0))
						return false;
					aRoot.children.push_back(std::move(child));
				}
			}

			std::string myError;

		private:
			// Only the first message is kept, so the failure that stopped parsing is reported. The
			// later Fails made while unwinding do not overwrite it.
			bool Fail(const char* aWhat)
			{
				if (myError.empty())
					myError = aWhat;
				return false;
			}

			bool ParseArray(Property& aOut)
			{
				// "*N" was taken; N is only a size hint.
				if (myLexer.Take().kind != TokenKind::Number || myLexer.Take().kind != TokenKind::Open)
					return Fail("malformed array");
				// After '{' comes either the "a:" key that opens the values or '}' for an empty
				// array. Any other token fails.
				const Token key = myLexer.Take();
				// Values go straight into the typed array: integers until the
				// first real number, then everything as reals.
				aOut.kind = Property::Kind::IntegerArray;
				if (key.kind == TokenKind::Key)
				{
					for (;;)
					{
						const Token t = myLexer.Peek();
						if (t.kind != TokenKind::Number)
							break;
						myLexer.Take();
						Property v;
						if (!ParseNumber(t.text, v))
							return Fail("malformed number");
						// This counter spans every array in the document, capping all values at
						// maxTotalBytes/8, or eight bytes per int64 or double.
						if (++myValueCount > ReadLimits::maxTotalBytes / 8)
							return Fail("too many values");
						// On the first real, the integers collected so far are copied as doubles
						// and the integer storage is freed. For example, "1, 2, 3.5" yields reals
						// {1, 2, 3.5}.
						if (v.kind == Property::Kind::Real && aOut.kind == Property::Kind::IntegerArray)
						{
							aOut.kind = Property::Kind::RealArray;
							aOut.reals.assign(aOut.integers.begin(), aOut.integers.end());
							aOut.integers.clear();
							aOut.integers.shrink_to_fit();
						}
						if (aOut.kind == Property::Kind::RealArray)
							aOut.reals.push_back(v.AsReal());
						else
							aOut.integers.push_back(v.integer);
						// Values end at the first token that is not a comma, and a '}' must
						// follow. A trailing comma before '}' is therefore accepted.
						if (myLexer.Peek().kind != TokenKind::Comma)
							break;
						myLexer.Take();
					}
					if (myLexer.Take().kind != TokenKind::Close)
						return Fail("unterminated array");
				}
				else if (key.kind != TokenKind::Close)
					return Fail("malformed array");
				return true;
			}

			bool ParseValue(Property& aOut)
			{
				const Token t = myLexer.Take();
				switch (t.kind)
				{
				case TokenKind::String: aOut.kind = Property::Kind::String; aOut.text.assign(t.text); return true;
				// Unquoted words, such as "Y" or "T", are stored as strings just like quoted ones.
				case TokenKind::Word: aOut.kind = Property::Kind::String; aOut.text.assign(t.text); return true;
				case TokenKind::Number: return ParseNumber(t.text, aOut) || Fail("malformed number");
				case TokenKind::Star: return ParseArray(aOut);
				default: return Fail("expected a value");
				}
			}

			// Depth and record count are checked before the name is taken, so runaway input fails
			// early. The caller has already peeked a Key, so Take yields the name.
			bool ParseRecord(Element& aOut, int aDepth)
			{
				if (aDepth > ReadLimits::maxDepth)
					return Fail("records nested too deeply");
				if (++myRecordCount > ReadLimits::maxRecords)
					return Fail("too many records");
				aOut.name.assign(myLexer.Take().text);
				TokenKind next = myLexer.Peek().kind;
				// "Content: ," puts its values after a leading comma, on the next line.
				if (next == TokenKind::Comma)
				{
					myLexer.Take();
					next = myLexer.Peek().kind;
				}
				// Values are read only when the next token can begin one, so a record may have
				// none, as in "Properties70: {".
				if (next == TokenKind::String || next == TokenKind::Word || next == TokenKind::Number || next == TokenKind::Star)
				{
					for (;;)
					{
						Property p;
						if (!ParseValue(p))
							return false;
						aOut.properties.push_back(std::move(p));
						if (myLexer.Peek().kind != TokenKind::Comma)
							break;
						myLexer.Take();
						// A trailing comma before a child block or a new record ends the list.
						next = myLexer.Peek().kind;
						if (next == TokenKind::Open || next == TokenKind::Key || next == TokenKind::Close || next == TokenKind::End)
							break;
					}
				}
				// An optional child block follows the values. Each child must start with a Key.
				// Reaching End inside the block fails with "expected a record name or '}'".
				// Without a block, an Error token fails here, and any other token is left for the
				// caller.
				if (myLexer.Peek().kind == TokenKind::Open)
				{
					myLexer.Take();
					for (;;)
					{
						const Token t = myLexer.Peek();
						if (t.kind == TokenKind::Close)
						{
							myLexer.Take();
							break;
						}
						if (t.kind != TokenKind::Key)
							return Fail("expected a record name or '}'");
						Element child;
						if (!ParseRecord(child, aDepth + 1))
							return false;
						aOut.children.push_back(std::move(child));
					}
				}
				else if (myLexer.Peek().kind == TokenKind::Error)
					return Fail("unexpected character");
				return true;
			}

			Lexer myLexer;
			// These counters hold across the whole parse, not per record.
			uint64_t myRecordCount = 0;
			uint64_t myValueCount = 0;
		};
	}

	// Parses the whole text into a Document. On failure, result.document stays empty and
	// result.error holds the message.
	ReadResult ReadAscii(std::string_view aBytes)
	{
		ReadResult result;
		auto document = std::make_unique<Document>();
		AsciiParser parser(aBytes);
		const bool parsed = parser.ParseTop(document->root);
		// The header comes first: a file of an older version is named as
		// such even when the rest of it does not parse.
		const Element* header = document->root.Find("FBXHeaderExtension");
		const Element* version = header ? header->Find("FBXVersion") : nullptr;
		const int64_t number = version && version->Prop(0) ? version->Prop(0)->AsInteger() : 0;
		// The version is checked when one was found or when the parse succeeded. A document that
		// parsed without an FBXVersion is checked with 0. A failed parse with no version found
		// reports the parser's message instead.
		if (number > 0 || parsed)
			result.error = CheckVersion(number);
		if (result.error.empty() && !parsed)
			result.error = parser.myError;
		if (!result.error.empty())
			return result;
		document->version = static_cast<uint32_t>(number);
		result.document = std::move(document);
		return result;
	}
}
