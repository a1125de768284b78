#pragma once
// Base of every script node: its pins, its virtual operations, the results
// it reports, and the typed pin access that node code reads and writes with.
#include <Korvel/scripting/NodeGraphObject.h>
#include <Korvel/scripting/ScriptGraphHash.h>
#include <Korvel/scripting/ScriptGraphLantentHandle.h>
#include <Korvel/scripting/ScriptGraphPin.h>
#include <Korvel/scripting/ScriptGraphPinSlot.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_set>
#include <vector>

class ScriptGraph;

struct ScriptGraphNodeFlags
{
	static constexpr std::uint32_t Variable = 0x2;
	static constexpr std::uint32_t Latent = 0x4;
	static constexpr std::uint32_t DynamicDataInputs = 0x8;
	static constexpr std::uint32_t DynamicDataOutputs = 0x10;
	static constexpr std::uint32_t DynamicExecInputs = 0x20;
	static constexpr std::uint32_t DynamicExecOutputs = 0x40;
	static constexpr std::uint32_t NoExecPins = 0x800;
};

enum class ScriptGraphNodeKind : std::uint8_t
{
	Event = 0,
	CustomEvent = 1,
	Variable = 2,
	FlowControl = 3,
	Generic = 5,
};

struct ScriptGraphNodeResult
{
	enum class Code : std::uint8_t
	{
		Finished = 0,
		InProgress = 1,
		Call = 2,
		Error = 3,
	};

	Code myCode = Code::Finished;
	std::uint32_t myPin = 0;
	// The node's own pin that myPin names, when the node had it at hand; lets
	// the interpreter skip the look-up by id.
	ScriptGraphPin* myExitPin = nullptr;

	// The Error result that Fail returns; for node code that already recorded
	// its failure through a typed pin access.
	static ScriptGraphNodeResult Failure() { return { Code::Error, 0, nullptr }; }
};

class ScriptGraphNode : public NodeGraphObject
{
public:
	using PinMap = ScriptGraphIdMap<ScriptGraphPin>;
	using SchemaSet = std::unordered_set<std::type_index>;
	using TypeSet = ScriptGraphPin::TypeSet;

	ScriptGraphNode();
	ScriptGraphNode(ScriptGraphNode&&) = delete;
	ScriptGraphNode& operator=(ScriptGraphNode&&) = delete;
	~ScriptGraphNode() override;

	virtual std::string_view GetTitle() const = 0;
	virtual std::string_view GetMenuName() const { return GetTitle(); }
	virtual std::string_view GetCategory() const = 0;
	virtual ScriptGraphNodeResult DoOperation(std::uint32_t aEnteredPin, bool aResumed);
	virtual ScriptGraphNodeResult Execute();
	virtual ScriptGraphNodeKind GetNodeKind() const { return ScriptGraphNodeKind::Generic; }
	virtual void OnDynamicPinAdded(ScriptGraphPin& aPin);
	virtual void OnDynamicPinRemoved(const ScriptGraphPin& aPin);
	virtual void RemovePin(std::uint32_t aPinId);
	virtual void RenamePin(std::uint32_t aPinId, std::string_view aNewName);
	virtual void RemoveDynamicPins();
	virtual ScriptGraphNodeResult ExitViaPin(std::string_view aName, ScriptGraphNodeResult::Code aCode);
	ScriptGraphNodeResult ExitViaPin(ScriptGraphPinSlot aSlot, ScriptGraphNodeResult::Code aCode);
	virtual ScriptGraphNodeResult Fail(std::string_view aMessage);

	static const SchemaSet& GetSchemas();

	// Pin declaration.
	ScriptGraphPin& AddDataPin(std::string_view aName, const std::type_info& aType, ScriptGraphPinDirection aDirection, bool aDisplay);
	ScriptGraphPin& AddExecPin(std::string_view aName, ScriptGraphPinDirection aDirection, bool aDisplay);
	ScriptGraphPin& AddWildcardPin(std::string_view aName, ScriptGraphPinDirection aDirection, bool aDisplay, const TypeSet& aAllowedTypes, const std::type_info& aInitialType);
	std::uint32_t AddDynamicDataPin(std::string_view aName, const std::type_info& aType, ScriptGraphPinDirection aDirection);
	std::uint32_t AddDynamicExecPin(std::string_view aName, ScriptGraphPinDirection aDirection);
	ScriptGraphPin& AddPin(ScriptGraphPin&& aPin);
	// Whether AddDynamicDataPin / AddDynamicExecPin would accept the pin; lets
	// the loader skip what a file asks for wrongly instead of trapping.
	bool CanAddDynamicPin(std::string_view aName, ScriptGraphPinKind aKind, ScriptGraphPinDirection aDirection) const;

	void AddFlags(std::uint32_t aBits) { myFlags |= aBits; }
	bool HasFlag(std::uint32_t aBits) const { return (myFlags & aBits) != 0; }
	std::uint32_t GetFlags() const { return myFlags; }

	// Pin access.
	bool HasPin(std::string_view aName) const;
	ScriptGraphPin& GetPin(std::string_view aName);
	const ScriptGraphPin& GetPin(std::string_view aName) const;
	ScriptGraphPin& GetPinById(std::uint32_t aPinId);
	ScriptGraphPin* FindPin(std::string_view aName);
	// The pin the slot names now; null when the node has no pin of that name.
	ScriptGraphPin* FindPin(ScriptGraphPinSlot aSlot)
	{
		return aSlot.myIndex < mySlots.size() ? mySlots[aSlot.myIndex].myPin : nullptr;
	}
	bool HasPin(ScriptGraphPinSlot aSlot) { return FindPin(aSlot) != nullptr; }
	std::string_view GetSlotName(ScriptGraphPinSlot aSlot) const
	{
		return aSlot.myIndex < mySlots.size() ? std::string_view(mySlots[aSlot.myIndex].myName) : std::string_view();
	}
	ScriptGraphPin* FindPinById(std::uint32_t aPinId);
	PinMap& GetPins() { return myPins; }
	const PinMap& GetPins() const { return myPins; }
	// The pin that supplies the named pin's value; null when there is no such
	// pin or its pure source failed.
	ScriptGraphPin* ResolvePin(std::string_view aName);

	bool HasExecPins() const { return myHasExecPins; }
	bool HasError() const { return myHasError; }
	std::string_view GetErrorText() const { return myErrorText; }
	ScriptGraphLantentHandle GetLatentHandle() const { return { myLatentHandle }; }
	void SetLatentHandle(std::uint32_t aHandle) { myLatentHandle = aHandle; }
	ScriptGraph* GetGraph() const { return myGraph; }
	void SetGraph(ScriptGraph* aGraph) { myGraph = aGraph; }
	float GetPositionX() const { return myPositionX; }
	float GetPositionY() const { return myPositionY; }
	void SetPosition(float aX, float aY)
	{
		myPositionX = aX;
		myPositionY = aY;
	}

	// Results.
	ScriptGraphNodeResult Finish() const { return { ScriptGraphNodeResult::Code::Finished, 0, nullptr }; }

	// Typed pin access: primitives. Each takes the pin's name or a slot of
	// the node (DeclarePinSlot); the two behave alike.
	template <class T>
	bool ReadInputValue(std::string_view aName, T& aOut)
	{
		return ReadPinValue(FindPin(aName), aOut);
	}

	template <class T>
	bool ReadInputValue(ScriptGraphPinSlot aSlot, T& aOut)
	{
		return ReadPinValue(FindPin(aSlot), aOut);
	}

	template <class T>
	bool SetPinValue(std::string_view aName, const T& aValue)
	{
		return WritePinValue(FindPin(aName), aValue);
	}

	template <class T>
	bool SetPinValue(ScriptGraphPinSlot aSlot, const T& aValue)
	{
		return WritePinValue(FindPin(aSlot), aValue);
	}

	// Typed pin access: the full form, whose failures name the pin and the
	// node's title. On false the node has failed; return Failure().
	template <class T>
	bool GetPinData(std::string_view aName, T& aOut)
	{
		return GetPinDataAt(FindPin(aName), aName, aOut);
	}

	template <class T>
	bool GetPinData(ScriptGraphPinSlot aSlot, T& aOut)
	{
		return GetPinDataAt(FindPin(aSlot), GetSlotName(aSlot), aOut);
	}

	bool GetWildcardPinData(std::string_view aName, ScriptGraphValue& aOut);
	bool GetWildcardPinData(ScriptGraphPinSlot aSlot, ScriptGraphValue& aOut);
	// The value a wildcard pin reads, without copying it: the source's own
	// value, which has the pin's current type. Null when GetWildcardPinData
	// would fail, after failing the same way. The value stays as it is only
	// until the next read of any pin (that may run its pure source again).
	const ScriptGraphValue* PeekWildcardPinData(std::string_view aName);
	const ScriptGraphValue* PeekWildcardPinData(ScriptGraphPinSlot aSlot);

	template <class T>
	bool SetPinData(std::string_view aName, const T& aValue)
	{
		return SetPinDataAt(FindPin(aName), aName, aValue);
	}

	template <class T>
	bool SetPinData(ScriptGraphPinSlot aSlot, const T& aValue)
	{
		return SetPinDataAt(FindPin(aSlot), GetSlotName(aSlot), aValue);
	}

	// Formats the message with the node's title as its only argument.
	ScriptGraphNodeResult FailFormatted(std::string_view aMessage);
	// Formats the message with the pin name, then the node's title.
	ScriptGraphNodeResult FailFormatted(std::string_view aMessage, std::string_view aPinName);

protected:
	// A slot for the pin of this name, for the node's code to reach it by
	// index; nodes declare theirs as members. Names declared twice share one
	// slot.
	ScriptGraphPinSlot DeclarePinSlot(std::string_view aName);

	void SetError(std::string_view aText);
	void ClearError();

	// ReadInputValue and SetPinValue on a pin already found (null: none).
	template <class T>
	bool ReadPinValue(ScriptGraphPin* aPin, T& aOut)
	{
		const ScriptGraphPin* source = aPin != nullptr ? ResolvePin(*aPin) : nullptr;
		bool ok = false;
		if (source != nullptr)
		{
			if constexpr (std::is_same_v<T, ScriptGraphValue>)
				ok = source->GetValue().CopyTo(aOut);
			else
				ok = source->TryGetValue(aOut);
		}
		if (!ok)
			SetError("Failed to read pin value!");
		return ok;
	}

	template <class T>
	static bool WritePinValue(ScriptGraphPin* aPin, const T& aValue)
	{
		if (aPin == nullptr)
			return false;
		if constexpr (std::is_same_v<T, ScriptGraphValue>)
		{
			return aValue.CopyTo(aPin->GetValue());
		}
		else
		{
			if (!aPin->GetValue().Holds<T>())
				return false;
			aPin->GetValue().Get<T>() = aValue;
			return true;
		}
	}

	ScriptGraphPin* ResolvePin(ScriptGraphPin& aPin);

private:
	template <class T>
	bool GetPinDataAt(ScriptGraphPin* aPin, std::string_view aName, T& aOut)
	{
		if (aPin == nullptr)
		{
			FailFormatted("Failed to get '{}' pin! That pin does not exist! | {}", aName);
			return false;
		}
		const bool ok = aPin->IsOutput() ? aPin->TryGetValue(aOut) : ReadPinValue(aPin, aOut);
		if (!ok)
			FailFormatted("Failed to get '{}' pin data! | {}", aName);
		return ok;
	}

	template <class T>
	bool SetPinDataAt(ScriptGraphPin* aPin, std::string_view aName, const T& aValue)
	{
		if (aPin == nullptr)
		{
			FailFormatted("Failed to set '{}' pin! That pin does not exist! | {}", aName);
			return false;
		}
		if (!WritePinValue(aPin, aValue))
		{
			FailFormatted("Failed to set '{}' pin data! | {}", aName);
			return false;
		}
		return true;
	}

	bool GetWildcardPinDataAt(ScriptGraphPin* aPin, std::string_view aName, ScriptGraphValue& aOut);
	const ScriptGraphValue* PeekWildcardPinDataAt(ScriptGraphPin* aPin, std::string_view aName);
	// Points the slots at the pins of their names after a pin change.
	void ResolveSlots();

	friend class ScriptGraph;

	// Up to this many pins a look-up walks the list rather than hashing.
	static constexpr std::size_t ShortPinList = 16;

	std::uint32_t myLatentHandle = 0;
	bool myHasError = false;
	bool myHasExecPins = false;
	bool myIsEvaluating = false; // guards pure-node cycles during pulls
	ScriptGraph* myGraph = nullptr;
	PinMap myPins;
	std::uint32_t myFlags = 0;
	float myPositionX = 0.0f;
	float myPositionY = 0.0f;
	std::string myErrorText;
	ScriptGraphStringMap<std::uint32_t> myPinNames;
	// The pins in declaration order, each with its id, its name's length and
	// first eight bytes. Nodes have few pins, so a look-up by name or id
	// walks this one contiguous list and reaches into a pin only when the
	// key matches; the maps serve nodes with many.
	struct PinKey
	{
		std::uint64_t head = 0;
		std::uint32_t size = 0;
		std::uint32_t id = 0;
		ScriptGraphPin* pin = nullptr;
	};
	static PinKey MakePinKey(ScriptGraphPin& aPin);
	std::vector<PinKey> myPinList;
	struct Slot
	{
		std::string myName;
		ScriptGraphPin* myPin = nullptr;
	};
	std::vector<Slot> mySlots;
};
