/*
 * Keeps a node's pins in three views that every add, remove and rename updates together. myPins
 * owns each pin by id, myPinNames maps each name to its id, and myPinList holds one PinKey per pin
 * with the name's first eight bytes, its length, the id and a pointer to the stored pin. Lookups
 * scan myPinList while it holds at most ShortPinList keys and use the maps beyond that. Slots
 * declared by name cache a pin pointer and are re-resolved after each change. Errors set through
 * Fail are cleared at the start of DoOperation.
 */
#include <Korvel/scripting/ScriptGraphNode.h>

#include <Korvel/scripting/ScriptGraph.h>
#include <Korvel/scripting/ScriptGraphRegistry.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
	// Up to the first eight bytes of a name, zero-padded: with the length it
	// tells most pin names apart without reaching into the pin.
	std::uint64_t NameHead(std::string_view aName)
	{
		// Pin keys and queries both go through this function, so only equal heads matter. A name
		// of eight or more bytes takes its first eight in host order, and a shorter one is packed
		// with byte 0 lowest; a two-byte name, for example, fills the low 16 bits.
		std::uint64_t head = 0;
		if (aName.size() >= sizeof(head))
		{
			std::memcpy(&head, aName.data(), sizeof(head));
			return head;
		}
		for (std::size_t i = 0; i < aName.size(); ++i)
			head |= static_cast<std::uint64_t>(static_cast<unsigned char>(aName[i])) << (8 * i);
		return head;
	}
}

ScriptGraphNode::PinKey ScriptGraphNode::MakePinKey(ScriptGraphPin& aPin)
{
	// The key points at the pin as stored in myPins, and its head and size must be rebuilt
	// whenever the name changes.
	return { NameHead(aPin.GetName()), static_cast<std::uint32_t>(aPin.GetName().size()), aPin.GetId(), &aPin };
}

ScriptGraphNode::ScriptGraphNode() = default;

ScriptGraphNode::~ScriptGraphNode()
{
	myPinNames.clear();
	myErrorText.clear();
	myPinList.clear();
	myPins.clear();
}

const ScriptGraphNode::SchemaSet& ScriptGraphNode::GetSchemas()
{
	static const SchemaSet schemas{ std::type_index(typeid(ScriptGraphSchema)) };
	return schemas;
}

// Both parameters are ignored. The error is cleared first, so any error present after Execute
// comes from this run.
ScriptGraphNodeResult ScriptGraphNode::DoOperation(std::uint32_t, bool)
{
	ClearError();
	return Execute();
}

ScriptGraphNodeResult ScriptGraphNode::Execute()
{
	return Finish();
}

void ScriptGraphNode::OnDynamicPinAdded(ScriptGraphPin& aPin)
{
	// By default a dynamic pin's given name is replaced by one built from its id, so id 42 becomes
	// "Pin_42"; RenamePin requires that no other pin already has that name.
	RenamePin(aPin.GetId(), fmt::format("Pin_{}", aPin.GetId()));
}

void ScriptGraphNode::OnDynamicPinRemoved(const ScriptGraphPin&)
{
}

ScriptGraphPin& ScriptGraphNode::AddPin(ScriptGraphPin&& aPin)
{
	SCRIPT_GRAPH_REQUIRE(myPinNames.find(aPin.GetName()) == myPinNames.end(), "a node cannot have two pins of one name");
	SCRIPT_GRAPH_REQUIRE(myPins.find(aPin.GetId()) == myPins.end(), "a node cannot have two pins of one id");
	const std::uint32_t id = aPin.GetId();
	myPinNames.emplace(aPin.GetName(), id);
	// The key is made from the pin stored in myPins, not from the moved-from argument, so its
	// pointer refers to the owned pin.
	ScriptGraphPin& stored = myPins.emplace(id, std::move(aPin)).first->second;
	myPinList.push_back(MakePinKey(stored));
	ResolveSlots();
	// The hook runs last, once all three views hold the pin, because it may rename the pin.
	if (stored.IsDynamic())
		OnDynamicPinAdded(stored);
	return stored;
}

ScriptGraphPin& ScriptGraphNode::AddDataPin(std::string_view aName, const std::type_info& aType, ScriptGraphPinDirection aDirection, bool aDisplay)
{
	ScriptGraphPin pin(this, aName, ScriptGraphPinKind::Data, aDirection, aDisplay);
	pin.SetValueType(aType);
	return AddPin(std::move(pin));
}

ScriptGraphPin& ScriptGraphNode::AddExecPin(std::string_view aName, ScriptGraphPinDirection aDirection, bool aDisplay)
{
	SCRIPT_GRAPH_REQUIRE(!HasFlag(ScriptGraphNodeFlags::NoExecPins), "exec pin added to a node that refuses exec pins");
	ScriptGraphPin pin(this, aName, ScriptGraphPinKind::Exec, aDirection, aDisplay);
	myHasExecPins = true;
	return AddPin(std::move(pin));
}

ScriptGraphPin& ScriptGraphNode::AddWildcardPin(std::string_view aName, ScriptGraphPinDirection aDirection, bool aDisplay, const TypeSet& aAllowedTypes, const std::type_info& aInitialType)
{
	ScriptGraphPin pin(this, aName, ScriptGraphPinKind::Data, aDirection, aDisplay);
	pin.SetWildcard(aAllowedTypes);
	pin.SetValueType(aInitialType);
	return AddPin(std::move(pin));
}

// The name must be free. Data pins then need the dynamic-data flag for their direction, and exec
// pins need the dynamic-exec flag unless NoExecPins refuses them outright. A node with only
// DynamicDataOutputs accepts an output data pin but not an input one.
bool ScriptGraphNode::CanAddDynamicPin(std::string_view aName, ScriptGraphPinKind aKind, ScriptGraphPinDirection aDirection) const
{
	if (HasPin(aName))
		return false;
	const bool input = aDirection == ScriptGraphPinDirection::Input;
	const bool output = aDirection == ScriptGraphPinDirection::Output;
	if (aKind == ScriptGraphPinKind::Data)
		return (input && HasFlag(ScriptGraphNodeFlags::DynamicDataInputs)) || (output && HasFlag(ScriptGraphNodeFlags::DynamicDataOutputs));
	if (HasFlag(ScriptGraphNodeFlags::NoExecPins))
		return false;
	return (input && HasFlag(ScriptGraphNodeFlags::DynamicExecInputs)) || (output && HasFlag(ScriptGraphNodeFlags::DynamicExecOutputs));
}

std::uint32_t ScriptGraphNode::AddDynamicDataPin(std::string_view aName, const std::type_info& aType, ScriptGraphPinDirection aDirection)
{
	SCRIPT_GRAPH_REQUIRE(CanAddDynamicPin(aName, ScriptGraphPinKind::Data, aDirection), "the node does not accept this dynamic data pin");
	ScriptGraphPin pin(this, aName, ScriptGraphPinKind::Data, aDirection, false);
	pin.SetValueType(aType);
	pin.SetDynamic(true);
	// The id is returned because the added hook may have renamed the pin.
	return AddPin(std::move(pin)).GetId();
}

std::uint32_t ScriptGraphNode::AddDynamicExecPin(std::string_view aName, ScriptGraphPinDirection aDirection)
{
	SCRIPT_GRAPH_REQUIRE(CanAddDynamicPin(aName, ScriptGraphPinKind::Exec, aDirection), "the node does not accept this dynamic exec pin");
	ScriptGraphPin pin(this, aName, ScriptGraphPinKind::Exec, aDirection, false);
	pin.SetDynamic(true);
	myHasExecPins = true;
	return AddPin(std::move(pin)).GetId();
}

void ScriptGraphNode::RemovePin(std::uint32_t aPinId)
{
	const auto it = myPins.find(aPinId);
	if (it == myPins.end())
		return;
	// The key is erased while it->second is still in the map, because the match compares its
	// address.
	myPinList.erase(std::find_if(myPinList.begin(), myPinList.end(), [&](const PinKey& aKey) { return aKey.pin == &it->second; }));
	// The pin is moved out before the maps drop it, so the removal hook can still be given the
	// pin.
	ScriptGraphPin copy = std::move(it->second);
	myPinNames.erase(copy.GetName());
	myPins.erase(it);
	ResolveSlots();
	if (copy.IsDynamic())
		OnDynamicPinRemoved(copy);
}

void ScriptGraphNode::RenamePin(std::uint32_t aPinId, std::string_view aNewName)
{
	const auto it = myPins.find(aPinId);
	if (it == myPins.end())
		return;
	const auto existing = myPinNames.find(aNewName);
	SCRIPT_GRAPH_REQUIRE(existing == myPinNames.end() || existing->second == aPinId, "a pin cannot take the name of another pin");
	myPinNames.erase(it->second.GetName());
	it->second.SetName(aNewName);
	myPinNames.emplace(it->second.GetName(), aPinId);
	// The key's head and size depend on the name, so the key is rebuilt.
	for (PinKey& key : myPinList)
	{
		if (key.pin == &it->second)
			key = MakePinKey(it->second);
	}
	ResolveSlots();
}

// Returns the index of the slot named aName, adding a slot if none exists, so declaring a name
// twice yields the same slot. A slot declared before its pin exists holds null until ResolveSlots
// finds the pin. Slots are never removed, so indices stay valid.
ScriptGraphPinSlot ScriptGraphNode::DeclarePinSlot(std::string_view aName)
{
	for (std::size_t i = 0; i < mySlots.size(); ++i)
	{
		if (mySlots[i].myName == aName)
			return ScriptGraphPinSlot(static_cast<std::uint32_t>(i));
	}
	mySlots.push_back({ std::string(aName), FindPin(aName) });
	return ScriptGraphPinSlot(static_cast<std::uint32_t>(mySlots.size() - 1));
}

void ScriptGraphNode::ResolveSlots()
{
	for (Slot& slot : mySlots)
		slot.myPin = FindPin(slot.myName);
}

void ScriptGraphNode::RemoveDynamicPins()
{
	// Ids are gathered first because RemovePin erases from myPins, which this loop would otherwise
	// still be iterating.
	std::vector<std::uint32_t> dynamicPins;
	for (const auto& [id, pin] : myPins)
	{
		if (pin.IsDynamic())
			dynamicPins.push_back(id);
	}
	for (const std::uint32_t id : dynamicPins)
		RemovePin(id);
}

ScriptGraphNodeResult ScriptGraphNode::ExitViaPin(std::string_view aName, ScriptGraphNodeResult::Code aCode)
{
	const ScriptGraphPin& pin = GetPin(aName);
	SCRIPT_GRAPH_REQUIRE(pin.IsExec(), "ExitViaPin names a data pin");
	return { aCode, pin.GetId(), const_cast<ScriptGraphPin*>(&pin) };
}

ScriptGraphNodeResult ScriptGraphNode::ExitViaPin(ScriptGraphPinSlot aSlot, ScriptGraphNodeResult::Code aCode)
{
	ScriptGraphPin* pin = FindPin(aSlot);
	SCRIPT_GRAPH_REQUIRE(pin != nullptr, "GetPin with a name the node does not have");
	SCRIPT_GRAPH_REQUIRE(pin->IsExec(), "ExitViaPin names a data pin");
	return { aCode, pin->GetId(), pin };
}

ScriptGraphNodeResult ScriptGraphNode::Fail(std::string_view aMessage)
{
	SetError(aMessage);
	return ScriptGraphNodeResult::Failure();
}

bool ScriptGraphNode::HasPin(std::string_view aName) const
{
	return const_cast<ScriptGraphNode*>(this)->FindPin(aName) != nullptr;
}

ScriptGraphPin* ScriptGraphNode::FindPin(std::string_view aName)
{
	// On the short path a key is compared by length, then by head, and only then, for names over
	// eight bytes, by the remaining bytes. A 12-byte query matching a key's length and head is
	// settled by its last four bytes.
	if (myPinList.size() <= ShortPinList)
	{
		const std::size_t size = aName.size();
		// Made once a pin of the same length turns up.
		std::uint64_t head = 0;
		bool hasHead = false;
		for (const PinKey& key : myPinList)
		{
			if (key.size != size)
				continue;
			if (!hasHead)
			{
				head = NameHead(aName);
				hasHead = true;
			}
			if (key.head != head)
				continue;
			if (size <= sizeof(head) || std::memcmp(key.pin->GetName().data() + sizeof(head), aName.data() + sizeof(head), size - sizeof(head)) == 0)
				return key.pin;
		}
		return nullptr;
	}
	// On the long path the name map gives the id, and myPins gives the pin.
	const auto name = myPinNames.find(aName);
	if (name == myPinNames.end())
		return nullptr;
	return &myPins.at(name->second);
}

ScriptGraphPin* ScriptGraphNode::FindPinById(std::uint32_t aPinId)
{
	if (myPinList.size() <= ShortPinList)
	{
		for (const PinKey& key : myPinList)
		{
			if (key.id == aPinId)
				return key.pin;
		}
		return nullptr;
	}
	const auto it = myPins.find(aPinId);
	return it == myPins.end() ? nullptr : &it->second;
}

ScriptGraphPin& ScriptGraphNode::GetPin(std::string_view aName)
{
	ScriptGraphPin* pin = FindPin(aName);
	SCRIPT_GRAPH_REQUIRE(pin != nullptr, "GetPin with a name the node does not have");
	return *pin;
}

const ScriptGraphPin& ScriptGraphNode::GetPin(std::string_view aName) const
{
	return const_cast<ScriptGraphNode*>(this)->GetPin(aName);
}

ScriptGraphPin& ScriptGraphNode::GetPinById(std::uint32_t aPinId)
{
	ScriptGraphPin* pin = FindPinById(aPinId);
	SCRIPT_GRAPH_REQUIRE(pin != nullptr, "GetPinById with an id the node does not have");
	return *pin;
}

ScriptGraphPin* ScriptGraphNode::ResolvePin(std::string_view aName)
{
	ScriptGraphPin* pin = FindPin(aName);
	return pin != nullptr ? ResolvePin(*pin) : nullptr;
}

ScriptGraphPin* ScriptGraphNode::ResolvePin(ScriptGraphPin& aPin)
{
	// A node outside any graph has no links: it reads its own pins.
	if (myGraph == nullptr)
		return &aPin;
	return myGraph->ResolveInputPin(aPin);
}

bool ScriptGraphNode::GetWildcardPinData(std::string_view aName, ScriptGraphValue& aOut)
{
	return GetWildcardPinDataAt(FindPin(aName), aName, aOut);
}

bool ScriptGraphNode::GetWildcardPinData(ScriptGraphPinSlot aSlot, ScriptGraphValue& aOut)
{
	return GetWildcardPinDataAt(FindPin(aSlot), GetSlotName(aSlot), aOut);
}

bool ScriptGraphNode::GetWildcardPinDataAt(ScriptGraphPin* aPin, std::string_view aName, ScriptGraphValue& aOut)
{
	if (aPin == nullptr)
	{
		// The message has two placeholders, filled with the pin name and then the node's title.
		FailFormatted("Failed to get '{}' pin! That pin does not exist! | {}", aName);
		return false;
	}
	// aOut is reset to the pin's type when its entry differs, so it never keeps a value of another
	// type.
	if (aOut.GetEntry() != aPin->GetType())
		aOut.Reset(*aPin->GetType());
	// An output pin copies its own value, while an input pin is read through ReadPinValue.
	const bool ok = aPin->IsOutput() ? aPin->GetValue().CopyTo(aOut) : ReadPinValue(aPin, aOut);
	if (!ok)
		FailFormatted("Failed to get '{}' pin data! | {}", aName);
	return ok;
}

const ScriptGraphValue* ScriptGraphNode::PeekWildcardPinData(std::string_view aName)
{
	return PeekWildcardPinDataAt(FindPin(aName), aName);
}

const ScriptGraphValue* ScriptGraphNode::PeekWildcardPinData(ScriptGraphPinSlot aSlot)
{
	return PeekWildcardPinDataAt(FindPin(aSlot), GetSlotName(aSlot));
}

const ScriptGraphValue* ScriptGraphNode::PeekWildcardPinDataAt(ScriptGraphPin* aPin, std::string_view aName)
{
	if (aPin == nullptr)
	{
		FailFormatted("Failed to get '{}' pin! That pin does not exist! | {}", aName);
		return nullptr;
	}
	// What GetWildcardPinData copies: the source's value when it has the
	// pin's own type.
	const ScriptGraphPin* source = aPin->IsOutput() ? aPin : ResolvePin(*aPin);
	// The source's value is returned only when its type is the pin's own type; otherwise, or when
	// the input resolves to null, the result is null.
	if (source != nullptr && source->GetType() == aPin->GetType())
		return &source->GetValue();
	if (!aPin->IsOutput())
		SetError("Failed to read pin value!");
	FailFormatted("Failed to get '{}' pin data! | {}", aName);
	return nullptr;
}

ScriptGraphNodeResult ScriptGraphNode::FailFormatted(std::string_view aMessage)
{
	std::string text;
	try
	{
		// The message is formatted at run time, so placeholders the arguments cannot fill throw
		// format_error and the raw message is used instead. For example, "{} {}" with only the
		// title given falls back this way.
		text = fmt::format(fmt::runtime(aMessage), GetTitle());
	}
	catch (const fmt::format_error&)
	{
		text = std::string(aMessage);
	}
	return Fail(text);
}

ScriptGraphNodeResult ScriptGraphNode::FailFormatted(std::string_view aMessage, std::string_view aPinName)
{
	std::string text;
	try
	{
		text = fmt::format(fmt::runtime(aMessage), aPinName, GetTitle());
	}
	catch (const fmt::format_error&)
	{
		text = std::string(aMessage);
	}
	return Fail(text);
}

void ScriptGraphNode::SetError(std::string_view aText)
{
	myHasError = true;
	myErrorText = std::string(aText);
}

void ScriptGraphNode::ClearError()
{
	myHasError = false;
	myErrorText.clear();
}
