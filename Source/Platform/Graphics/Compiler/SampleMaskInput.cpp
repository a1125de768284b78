#include "SampleMaskInput.h"

#include "SpirvWords.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Platform::ShaderCompiler
{
	using namespace Spirv;

	void CopyLostSampleMaskInputs(std::vector<uint32_t>& ioSpirv)
	{
		if (ioSpirv.size() < 5)
		{
			return;
		}
		std::unordered_map<uint32_t, std::string> names;
		std::unordered_set<uint32_t> sampleMasks;
		std::unordered_set<uint32_t> used;
		std::unordered_map<uint32_t, uint32_t> variableType; // variable -> pointer type
		std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> pointers; // pointer type -> storage, pointee
		std::unordered_map<uint32_t, uint32_t> arrayElement;
		std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> ints; // type -> width, signed
		std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> constants; // constant -> type, value
		uint32_t entry = 0;
		size_t firstFunction = 0;
		size_t entryLabel = 0;
		for (size_t at = 5; at < ioSpirv.size();)
		{
			const uint32_t opcode = ioSpirv[at] & 0xffffu;
			const uint32_t words = ioSpirv[at] >> 16;
			if (words == 0 || at + words > ioSpirv.size())
			{
				return;
			}
			const uint32_t* w = ioSpirv.data() + at;
			switch (opcode)
			{
			case OpName: if (words > 2) names[w[1]] = LiteralString(ioSpirv, at + 2, at + words); break;
			case OpEntryPoint: if (words > 2 && entry == 0) entry = w[2]; break;
			case OpDecorate: if (words > 3 && w[2] == DecorationBuiltIn && w[3] == BuiltInSampleMask) sampleMasks.insert(w[1]); break;
			case OpTypeInt: if (words > 3) ints[w[1]] = { w[2], w[3] }; break;
			case OpTypeArray: if (words > 3) arrayElement[w[1]] = w[2]; break;
			case OpTypePointer: if (words > 3) pointers[w[1]] = { w[2], w[3] }; break;
			case OpConstant: if (words > 3) constants[w[2]] = { w[1], w[3] }; break;
			case OpVariable: if (words > 3) variableType[w[2]] = w[1]; break;
			case OpLoad: case OpAccessChain: case OpInBoundsAccessChain: if (words > 3) used.insert(w[3]); break;
			case OpCopyMemory: if (words > 2) used.insert(w[2]); break;
			case OpFunction:
				firstFunction = firstFunction == 0 ? at : firstFunction;
				if (words > 2 && w[2] == entry && at + words < ioSpirv.size() && (ioSpirv[at + words] & 0xffffu) == OpLabel)
				{
					entryLabel = at + words;
				}
				break;
			default: break;
			}
			at += words;
		}
		if (entryLabel == 0)
		{
			return;
		}
		// The entry function's locals follow its first label.
		size_t afterLocals = entryLabel + (ioSpirv[entryLabel] >> 16);
		std::unordered_map<std::string, uint32_t> locals;
		while (afterLocals < ioSpirv.size() && (ioSpirv[afterLocals] & 0xffffu) == OpVariable && (ioSpirv[afterLocals] >> 16) > 3)
		{
			const uint32_t id = ioSpirv[afterLocals + 2];
			if (const auto name = names.find(id); name != names.end())
			{
				locals.try_emplace(name->second, id);
			}
			afterLocals += ioSpirv[afterLocals] >> 16;
		}
		uint32_t bound = ioSpirv[3];
		std::vector<uint32_t> declarations;
		std::vector<uint32_t> copies;
		auto intType = [&](uint32_t aSigned) {
			for (const auto& [id, type] : ints)
			{
				if (type.first == 32 && type.second == aSigned)
				{
					return id;
				}
			}
			const uint32_t id = bound++;
			declarations.insert(declarations.end(), { Word(OpTypeInt, 4), id, 32, aSigned });
			ints[id] = { 32, aSigned };
			return id;
		};
		for (const uint32_t mask : sampleMasks)
		{
			const auto type = variableType.find(mask);
			const auto name = names.find(mask);
			if (type == variableType.end() || used.count(mask) != 0 || name == names.end())
			{
				continue;
			}
			const auto pointer = pointers.find(type->second);
			const auto local = locals.find(name->second);
			if (pointer == pointers.end() || pointer->second.first != StorageInput || local == locals.end())
			{
				continue;
			}
			const auto element = arrayElement.find(pointer->second.second);
			const auto localPointer = pointers.find(variableType[local->second]);
			if (element == arrayElement.end() || localPointer == pointers.end() || ints.count(localPointer->second.second) == 0)
			{
				continue;
			}
			uint32_t elementPointer = 0;
			for (const auto& [id, p] : pointers)
			{
				if (p.first == StorageInput && p.second == element->second)
				{
					elementPointer = id;
				}
			}
			if (elementPointer == 0)
			{
				elementPointer = bound++;
				declarations.insert(declarations.end(), { Word(OpTypePointer, 4), elementPointer, StorageInput, element->second });
				pointers[elementPointer] = { StorageInput, element->second };
			}
			const uint32_t indexType = intType(1);
			uint32_t zero = 0;
			for (const auto& [id, c] : constants)
			{
				if (c.first == indexType && c.second == 0)
				{
					zero = id;
				}
			}
			if (zero == 0)
			{
				zero = bound++;
				declarations.insert(declarations.end(), { Word(OpConstant, 4), indexType, zero, 0 });
				constants[zero] = { indexType, 0 };
			}
			const uint32_t address = bound++;
			uint32_t value = bound++;
			copies.insert(copies.end(), { Word(OpAccessChain, 5), elementPointer, address, mask, zero, Word(OpLoad, 4), element->second, value, address });
			if (localPointer->second.second != element->second)
			{
				const uint32_t cast = bound++;
				copies.insert(copies.end(), { Word(OpBitcast, 4), localPointer->second.second, cast, value });
				value = cast;
			}
			copies.insert(copies.end(), { Word(OpStore, 3), local->second, value });
		}
		if (copies.empty())
		{
			return;
		}
		// The copies go after the entry's locals, the new types before the
		// first function (later positions first, so earlier ones stay valid).
		ioSpirv.insert(ioSpirv.begin() + static_cast<std::ptrdiff_t>(afterLocals), copies.begin(), copies.end());
		ioSpirv.insert(ioSpirv.begin() + static_cast<std::ptrdiff_t>(firstFunction), declarations.begin(), declarations.end());
		ioSpirv[3] = bound;
	}
}
