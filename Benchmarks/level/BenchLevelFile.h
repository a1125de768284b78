#pragma once
// The level file the level benchmarks load: aCount actors, each with a
// transform, one custom component ("BP_Reading_C", with a "Speed" and its
// own parent transform), one script-variables entry and two tags (about 330
// bytes per actor).
#include <filesystem>
#include <fstream>

namespace KorvelBench
{
	inline std::filesystem::path WriteLevel(const std::filesystem::path& aFolder, int aCount)
	{
		std::filesystem::create_directories(aFolder);
		const std::filesystem::path path = aFolder / "Bench_Level.json";
		std::ofstream file(path);
		file << "{\"Actors\":[";
		for (int i = 0; i < aCount; ++i)
		{
			file << (i ? "," : "") << "{\"Name\":\"Actor_" << i << "\",\"Transform\":[1,0,0,0,0,1,0,0,0,0,1,0," << i << ",2,3,1],"
				 << "\"Components\":[{\"TypeID\":-1,\"CustomType\":\"BP_Reading_C\",\"Parent\":\"Root\",\"Speed\":4.5,"
				 << "\"Transform\":[1,0,0,0,0,1,0,0,0,0,1,0,1,1,1,1]},{\"TypeID\":-1,\"CustomType\":\"VS_Vars\"}],"
				 << "\"Tags\":[\"Enemy\",\"Spawn\"]}";
		}
		file << "]}";
		return path;
	}
}
