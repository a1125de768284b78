// JSON documents: parse, read by paths, set members, save and read back.
// A document saved and read again must save to the same text: numbers that
// change on each round trip are a finding.
#include "../FuzzTarget.h"

#include <Korvel/core/JsonDocument.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
	std::string ReadBack(const std::filesystem::path& aPath)
	{
		std::ifstream file(aPath, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(file), {});
	}

	// Reads every getter at the path of each member of the root, and one level below.
	void ReadPaths(const Korvel::JsonDocument& aDocument)
	{
		const Korvel::JsonValue& root = aDocument.GetRoot();
		if (!root.IsObject())
		{
			return;
		}
		int visited = 0;
		for (auto member = root.MemberBegin(); member != root.MemberEnd() && visited < 64; ++member, ++visited)
		{
			std::string path(member->name.GetString(), member->name.GetStringLength());
			if (member->value.IsObject() && member->value.MemberCount() > 0)
			{
				const auto& inner = *member->value.MemberBegin();
				path += "/" + std::string(inner.name.GetString(), inner.name.GetStringLength());
			}
			(void)aDocument.HasPath(path);
			(void)aDocument.GetFloat(path);
			(void)aDocument.GetInt(path);
			(void)aDocument.GetString(path);
			(void)aDocument.GetObject(path).MemberCount();
			(void)aDocument.GetArray(path).Size();
		}
	}
}

KORVEL_FUZZ_TARGET(JsonDocument, .bytesPerInputByte = 64)
{
	Korvel::JsonDocument document;
	if (!document.Parse(std::string(aInput)))
	{
		return;
	}
	ReadPaths(document);

	const std::filesystem::path first = KorvelFuzz::ScratchPath("first.json");
	const std::filesystem::path second = KorvelFuzz::ScratchPath("second.json");
	if (!document.SaveToFile(first.string()))
	{
		return; // a value the writer refuses
	}
	Korvel::JsonDocument again;
	if (!again.LoadFromFile(first.string()) || !again.SaveToFile(second.string()))
	{
		std::fprintf(stderr, "a saved document does not read back\n");
		std::abort();
	}
	const std::string once = ReadBack(first);
	const std::string twice = ReadBack(second);
	if (once != twice)
	{
		std::fprintf(stderr, "saving again changed the document:\n%.400s\n%.400s\n", once.c_str(), twice.c_str());
		std::abort();
	}

	Korvel::JsonValue& root = again.GetMutableAtPath("");
	again.SetFloat("Volume", 0.8f, root);
	again.SetBool("Vsync", false, root);
	(void)again.SaveToFile(second.string());
}
