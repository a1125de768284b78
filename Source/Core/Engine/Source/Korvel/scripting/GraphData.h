#pragma once
// The bytes of one ".script" graph document.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class GraphData
{
public:
	virtual ~GraphData() = default;

	// Reads the whole file; true when at least one byte was read.
	bool ReadFile(const std::filesystem::path& aPath);

	std::vector<std::uint8_t>& GetBytes() { return myBytes; }
	const std::vector<std::uint8_t>& GetBytes() const { return myBytes; }

private:
	std::vector<std::uint8_t> myBytes;
};

// Why bytes cannot be a graph document (a document's framing, checked
// without reading its nodes); empty when the framing holds.
std::string DescribeGraphDocumentFault(const std::vector<std::uint8_t>& aBytes);
