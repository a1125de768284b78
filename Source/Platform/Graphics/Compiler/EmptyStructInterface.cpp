#include "EmptyStructInterface.h"

#include "SpirvWords.h"

#include <algorithm>
#include <unordered_set>

namespace Platform::ShaderCompiler
{
	namespace
	{
		using namespace Spirv;
		using Ids = std::unordered_set<uint32_t>;

		// The ids of what changes: pointers of the interface to an empty
		// struct (or an array of them), and the variables of those pointers.
		struct EmptyInterface
		{
			Ids myPointers;
			Ids myVariables;
		};

		// Types are declared before their uses, so one pass in order sees
		// each array's element and each pointer's pointee first.
		EmptyInterface FindEmptyInterface(const std::vector<uint32_t>& aSpirv)
		{
			Ids empty;
			EmptyInterface found;
			ForEachInstruction(aSpirv, [&](size_t aAt, uint32_t aOpcode, uint32_t aWords) {
				const uint32_t* w = aSpirv.data() + aAt;
				if (aOpcode == OpTypeStruct && aWords == 2)
				{
					empty.insert(w[1]);
				}
				else if (aOpcode == OpTypeArray && aWords > 2 && empty.count(w[2]) != 0)
				{
					empty.insert(w[1]);
				}
				else if (aOpcode == OpTypePointer && aWords > 3 && (w[2] == StorageInput || w[2] == StorageOutput) && empty.count(w[3]) != 0)
				{
					found.myPointers.insert(w[1]);
				}
				else if (aOpcode == OpVariable && aWords > 3 && found.myPointers.count(w[1]) != 0)
				{
					found.myVariables.insert(w[2]);
				}
			});
			return found;
		}

		bool DecoratesOneOf(uint32_t aOpcode, uint32_t aWords, const uint32_t* aInstruction, const Ids& aIds)
		{
			const bool decoration = aOpcode == OpDecorate || aOpcode == OpDecorateId || aOpcode == OpDecorateString || aOpcode == OpMemberDecorate;
			return decoration && aWords > 1 && aIds.count(aInstruction[1]) != 0;
		}

		// The entry point without the variables in its interface list (the
		// words after its name).
		void AppendEntryPoint(const std::vector<uint32_t>& aSpirv, size_t aAt, uint32_t aWords, const Ids& aDropped, std::vector<uint32_t>& outSpirv)
		{
			const size_t start = outSpirv.size();
			const size_t interface = std::min<size_t>(aAt + aWords, aAt + 3 + LiteralWords(aSpirv, aAt + 3, aAt + aWords));
			outSpirv.insert(outSpirv.end(), aSpirv.begin() + static_cast<std::ptrdiff_t>(aAt), aSpirv.begin() + static_cast<std::ptrdiff_t>(interface));
			std::copy_if(aSpirv.begin() + static_cast<std::ptrdiff_t>(interface), aSpirv.begin() + static_cast<std::ptrdiff_t>(aAt + aWords),
				std::back_inserter(outSpirv), [&](uint32_t aId) { return aDropped.count(aId) == 0; });
			outSpirv[start] = Word(OpEntryPoint, static_cast<uint32_t>(outSpirv.size() - start));
		}
	}

	void PrivatizeEmptyStructInterfaces(std::vector<uint32_t>& ioSpirv)
	{
		if (ioSpirv.size() < theHeaderWords)
		{
			return;
		}
		const EmptyInterface found = FindEmptyInterface(ioSpirv);
		if (found.myVariables.empty())
		{
			return;
		}
		std::vector<uint32_t> out(ioSpirv.begin(), ioSpirv.begin() + theHeaderWords);
		const bool whole = ForEachInstruction(ioSpirv, [&](size_t aAt, uint32_t aOpcode, uint32_t aWords) {
			const uint32_t* w = ioSpirv.data() + aAt;
			if (aOpcode == OpEntryPoint && aWords > 3)
			{
				AppendEntryPoint(ioSpirv, aAt, aWords, found.myVariables, out);
				return;
			}
			if (DecoratesOneOf(aOpcode, aWords, w, found.myVariables))
			{
				return; // locations and semantics mean nothing on a private
			}
			const size_t at = out.size();
			out.insert(out.end(), w, w + aWords);
			if (aOpcode == OpTypePointer && found.myPointers.count(w[1]) != 0)
			{
				out[at + 2] = StoragePrivate;
			}
			else if (aOpcode == OpVariable && found.myVariables.count(w[2]) != 0)
			{
				out[at + 3] = StoragePrivate;
			}
		});
		if (whole)
		{
			ioSpirv = std::move(out);
		}
	}
}
