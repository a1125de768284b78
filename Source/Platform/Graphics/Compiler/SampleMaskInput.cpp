#include "SampleMaskInput.h"

#include "SpirvWords.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Platform::ShaderCompiler
{
	namespace
	{
		using namespace Spirv;
		using IdPair = std::pair<uint32_t, uint32_t>;

		// What the patch needs to know of a module, read in one pass.
		struct ModuleFacts
		{
			std::unordered_map<uint32_t, std::string> myNames;
			std::unordered_set<uint32_t> mySampleMasks; // variables decorated as the sample mask built-in
			std::unordered_set<uint32_t> myUsed;        // variables some instruction reads or addresses
			std::unordered_map<uint32_t, uint32_t> myVariableTypes; // variable -> pointer type
			std::unordered_map<uint32_t, IdPair> myPointers;        // pointer type -> storage, pointee
			std::unordered_map<uint32_t, uint32_t> myArrayElements; // array type -> element type
			std::unordered_map<uint32_t, IdPair> myInts;            // type -> width, signed
			std::unordered_map<uint32_t, IdPair> myConstants;       // constant -> type, value
			uint32_t myEntry = 0;
			size_t myFirstFunction = 0;
			size_t myEntryLabel = 0; // the entry function's first label, 0 when not found
		};

		// False when the module ends inside an instruction.
		bool ReadModule(const std::vector<uint32_t>& aSpirv, ModuleFacts& outFacts)
		{
			return ForEachInstruction(aSpirv, [&](size_t aAt, uint32_t aOpcode, uint32_t aWords) {
				const uint32_t* w = aSpirv.data() + aAt;
				switch (aOpcode)
				{
				case OpName: if (aWords > 2) outFacts.myNames[w[1]] = LiteralString(aSpirv, aAt + 2, aAt + aWords); break;
				case OpEntryPoint: if (aWords > 2 && outFacts.myEntry == 0) outFacts.myEntry = w[2]; break;
				case OpDecorate: if (aWords > 3 && w[2] == DecorationBuiltIn && w[3] == BuiltInSampleMask) outFacts.mySampleMasks.insert(w[1]); break;
				case OpTypeInt: if (aWords > 3) outFacts.myInts[w[1]] = { w[2], w[3] }; break;
				case OpTypeArray: if (aWords > 3) outFacts.myArrayElements[w[1]] = w[2]; break;
				case OpTypePointer: if (aWords > 3) outFacts.myPointers[w[1]] = { w[2], w[3] }; break;
				case OpConstant: if (aWords > 3) outFacts.myConstants[w[2]] = { w[1], w[3] }; break;
				case OpVariable: if (aWords > 3) outFacts.myVariableTypes[w[2]] = w[1]; break;
				case OpLoad: case OpAccessChain: case OpInBoundsAccessChain: if (aWords > 3) outFacts.myUsed.insert(w[3]); break;
				case OpCopyMemory: if (aWords > 2) outFacts.myUsed.insert(w[2]); break;
				case OpFunction:
					outFacts.myFirstFunction = outFacts.myFirstFunction == 0 ? aAt : outFacts.myFirstFunction;
					if (aWords > 2 && w[2] == outFacts.myEntry && aAt + aWords < aSpirv.size() && OpcodeOf(aSpirv[aAt + aWords]) == OpLabel)
					{
						outFacts.myEntryLabel = aAt + aWords;
					}
					break;
				default: break;
				}
			});
		}

		// The entry function's named locals (they follow its first label);
		// returns the position of the first instruction after them.
		size_t ReadEntryLocals(const std::vector<uint32_t>& aSpirv, const ModuleFacts& aFacts, std::unordered_map<std::string, uint32_t>& outLocals)
		{
			size_t at = aFacts.myEntryLabel + WordCountOf(aSpirv[aFacts.myEntryLabel]);
			while (at < aSpirv.size() && OpcodeOf(aSpirv[at]) == OpVariable && WordCountOf(aSpirv[at]) > 3)
			{
				const uint32_t id = aSpirv[at + 2];
				if (const auto name = aFacts.myNames.find(id); name != aFacts.myNames.end())
				{
					outLocals.try_emplace(name->second, id);
				}
				at += WordCountOf(aSpirv[at]);
			}
			return at;
		}

		// A sample-mask input nothing reads, and the entry's local of the
		// same name (the HLSL parameter) that glslang meant to fill from it.
		struct LostInput
		{
			uint32_t myMask = 0;
			uint32_t myLocal = 0;
			uint32_t myElementType = 0; // of the built-in's array
			uint32_t myLocalType = 0;   // the local's integer type
		};

		bool FindLostInput(ModuleFacts& aFacts, const std::unordered_map<std::string, uint32_t>& aLocals, uint32_t aMask, LostInput& outLost)
		{
			const auto type = aFacts.myVariableTypes.find(aMask);
			const auto name = aFacts.myNames.find(aMask);
			if (type == aFacts.myVariableTypes.end() || aFacts.myUsed.count(aMask) != 0 || name == aFacts.myNames.end())
			{
				return false;
			}
			const auto pointer = aFacts.myPointers.find(type->second);
			const auto local = aLocals.find(name->second);
			if (pointer == aFacts.myPointers.end() || pointer->second.first != StorageInput || local == aLocals.end())
			{
				return false;
			}
			const auto element = aFacts.myArrayElements.find(pointer->second.second);
			const auto localPointer = aFacts.myPointers.find(aFacts.myVariableTypes[local->second]);
			if (element == aFacts.myArrayElements.end() || localPointer == aFacts.myPointers.end() || aFacts.myInts.count(localPointer->second.second) == 0)
			{
				return false;
			}
			outLost = { aMask, local->second, element->second, localPointer->second.second };
			return true;
		}

		// The instructions the copies add: types and constants the module
		// lacks (for before its first function) and the copies themselves
		// (for the entry function, after its locals), with ids from its bound.
		class CopyWriter
		{
		public:
			CopyWriter(ModuleFacts& aFacts, uint32_t aBound) : myFacts(aFacts), myBound(aBound) {}

			// local = bitcast(mask[0]) (no bitcast when the types match).
			void AddCopy(const LostInput& aLost)
			{
				const uint32_t elementPointer = InputPointerTo(aLost.myElementType);
				const uint32_t zero = ZeroOf(IntType(1));
				const uint32_t address = myBound++;
				uint32_t value = myBound++;
				myCopies.insert(myCopies.end(), { Word(OpAccessChain, 5), elementPointer, address, aLost.myMask, zero, Word(OpLoad, 4), aLost.myElementType, value, address });
				if (aLost.myLocalType != aLost.myElementType)
				{
					const uint32_t cast = myBound++;
					myCopies.insert(myCopies.end(), { Word(OpBitcast, 4), aLost.myLocalType, cast, value });
					value = cast;
				}
				myCopies.insert(myCopies.end(), { Word(OpStore, 3), aLost.myLocal, value });
			}

			const std::vector<uint32_t>& GetDeclarations() const { return myDeclarations; }
			const std::vector<uint32_t>& GetCopies() const { return myCopies; }
			uint32_t GetBound() const { return myBound; }

		private:
			uint32_t IntType(uint32_t aSigned)
			{
				for (const auto& [id, type] : myFacts.myInts)
				{
					if (type.first == 32 && type.second == aSigned)
					{
						return id;
					}
				}
				const uint32_t id = myBound++;
				myDeclarations.insert(myDeclarations.end(), { Word(OpTypeInt, 4), id, 32, aSigned });
				myFacts.myInts[id] = { 32, aSigned };
				return id;
			}

			uint32_t InputPointerTo(uint32_t aType)
			{
				uint32_t pointer = 0;
				for (const auto& [id, p] : myFacts.myPointers)
				{
					if (p.first == StorageInput && p.second == aType)
					{
						pointer = id;
					}
				}
				if (pointer == 0)
				{
					pointer = myBound++;
					myDeclarations.insert(myDeclarations.end(), { Word(OpTypePointer, 4), pointer, StorageInput, aType });
					myFacts.myPointers[pointer] = { StorageInput, aType };
				}
				return pointer;
			}

			uint32_t ZeroOf(uint32_t aType)
			{
				uint32_t zero = 0;
				for (const auto& [id, c] : myFacts.myConstants)
				{
					if (c.first == aType && c.second == 0)
					{
						zero = id;
					}
				}
				if (zero == 0)
				{
					zero = myBound++;
					myDeclarations.insert(myDeclarations.end(), { Word(OpConstant, 4), aType, zero, 0 });
					myFacts.myConstants[zero] = { aType, 0 };
				}
				return zero;
			}

			ModuleFacts& myFacts;
			uint32_t myBound;
			std::vector<uint32_t> myDeclarations;
			std::vector<uint32_t> myCopies;
		};
	}

	void CopyLostSampleMaskInputs(std::vector<uint32_t>& ioSpirv)
	{
		ModuleFacts facts;
		if (ioSpirv.size() < theHeaderWords || !ReadModule(ioSpirv, facts) || facts.myEntryLabel == 0)
		{
			return;
		}
		std::unordered_map<std::string, uint32_t> locals;
		const size_t afterLocals = ReadEntryLocals(ioSpirv, facts, locals);
		CopyWriter writer(facts, ioSpirv[theBoundWord]);
		for (const uint32_t mask : facts.mySampleMasks)
		{
			LostInput lost;
			if (FindLostInput(facts, locals, mask, lost))
			{
				writer.AddCopy(lost);
			}
		}
		if (writer.GetCopies().empty())
		{
			return;
		}
		// Later positions first, so the earlier one stays valid.
		ioSpirv.insert(ioSpirv.begin() + static_cast<std::ptrdiff_t>(afterLocals), writer.GetCopies().begin(), writer.GetCopies().end());
		ioSpirv.insert(ioSpirv.begin() + static_cast<std::ptrdiff_t>(facts.myFirstFunction), writer.GetDeclarations().begin(), writer.GetDeclarations().end());
		ioSpirv[theBoundWord] = writer.GetBound();
	}
}
