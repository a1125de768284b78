#pragma once
// The few pieces of the SPIR-V binary form that the compiler's own module
// patches (SampleMaskInput.h, EmptyStructInterface.h) read and write.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Platform::ShaderCompiler::Spirv
{
	// Opcodes and enumerants of the SPIR-V specification used here.
	enum : uint32_t
	{
		OpName = 5, OpEntryPoint = 15, OpTypeInt = 21, OpTypeArray = 28, OpTypeStruct = 30, OpTypePointer = 32, OpConstant = 43,
		OpFunction = 54, OpVariable = 59, OpLoad = 61, OpStore = 62, OpCopyMemory = 63, OpAccessChain = 65,
		OpInBoundsAccessChain = 66, OpDecorate = 71, OpMemberDecorate = 72, OpBitcast = 124, OpLabel = 248, OpDecorateId = 332,
		OpDecorateString = 5632,
		StorageInput = 1, StorageOutput = 3, StoragePrivate = 6, StorageFunction = 7, DecorationBuiltIn = 11, BuiltInSampleMask = 20,
	};

	// The header's words before the first instruction; its bound (the next free id) is word 3.
	constexpr size_t theHeaderWords = 5;
	constexpr size_t theBoundWord = 3;

	inline uint32_t Word(uint32_t aOpcode, uint32_t aCount) { return aOpcode | (aCount << 16); }
	inline uint32_t OpcodeOf(uint32_t aFirstWord) { return aFirstWord & 0xffffu; }
	inline uint32_t WordCountOf(uint32_t aFirstWord) { return aFirstWord >> 16; }

	// Calls aVisit(position, opcode, word count) for each instruction in
	// order; false (after the whole instructions before it) when the module
	// ends inside an instruction or holds one of no words.
	template <class Visit>
	bool ForEachInstruction(const std::vector<uint32_t>& aSpirv, Visit&& aVisit)
	{
		for (size_t at = theHeaderWords; at < aSpirv.size();)
		{
			const uint32_t words = WordCountOf(aSpirv[at]);
			if (words == 0 || at + words > aSpirv.size())
			{
				return false;
			}
			aVisit(at, OpcodeOf(aSpirv[at]), words);
			at += words;
		}
		return true;
	}

	// The string literal from word aFirst, ending at its NUL or at aEnd.
	inline std::string LiteralString(const std::vector<uint32_t>& aSpirv, size_t aFirst, size_t aEnd)
	{
		std::string out;
		for (size_t w = aFirst; w < aEnd; ++w)
		{
			char bytes[4];
			std::memcpy(bytes, &aSpirv[w], 4);
			for (char c : bytes)
			{
				if (c == '\0')
				{
					return out;
				}
				out += c;
			}
		}
		return out;
	}

	// Number of words a string literal from aFirst takes, its NUL included.
	inline size_t LiteralWords(const std::vector<uint32_t>& aSpirv, size_t aFirst, size_t aEnd)
	{
		for (size_t w = aFirst; w < aEnd; ++w)
		{
			if ((aSpirv[w] >> 24) == 0)
			{
				return w + 1 - aFirst; // the last byte of the word holding the NUL is NUL
			}
		}
		return aEnd - aFirst;
	}
}
