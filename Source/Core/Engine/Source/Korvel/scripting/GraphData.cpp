/*
 * Loads a file's bytes in binary mode. It seeks to the end for the size, reads that many bytes
 * from the start, then trims to what was read. It returns false for an unopenable file, a negative
 * size or an empty result.
 */
#include <Korvel/scripting/GraphData.h>

#include <fstream>

bool GraphData::ReadFile(const std::filesystem::path& aPath)
{
	std::ifstream file(aPath, std::ios::binary);
	if (!file.is_open())
		return false;
	if (!file.good())
		return false;
	file.seekg(0, std::ios::end);
	const std::streamoff size = file.tellg();
	if (size < 0)
		return false;
	file.seekg(0, std::ios::beg);
	myBytes.resize(static_cast<std::size_t>(size));
	file.read(reinterpret_cast<char*>(myBytes.data()), size);
	// Keep only what was actually read, should the file have shrunk.
	myBytes.resize(static_cast<std::size_t>(file.gcount()));
	file.close();
	return !myBytes.empty();
}
