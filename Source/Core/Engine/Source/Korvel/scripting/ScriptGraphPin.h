#pragma once
// One connection point of a node: exec or data, input or output.
#include <Korvel/scripting/NodeGraphObject.h>
#include <Korvel/scripting/ScriptGraphValue.h>

#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_set>
#include <vector>

class ScriptGraphNode;

enum class ScriptGraphPinKind : std::uint8_t
{
	Exec = 0,
	Data = 1,
};

enum class ScriptGraphPinDirection : std::uint8_t
{
	Input = 0,
	Output = 1,
};

class ScriptGraphPin : public NodeGraphObject
{
public:
	using TypeSet = std::unordered_set<std::type_index>;

	ScriptGraphPin(ScriptGraphNode* aOwner, std::string_view aName, ScriptGraphPinKind aKind, ScriptGraphPinDirection aDirection, bool aDisplay);
	ScriptGraphPin(ScriptGraphPin&&) noexcept = default;
	ScriptGraphPin& operator=(ScriptGraphPin&&) noexcept = default;

	ScriptGraphNode* GetOwner() const { return myOwner; }
	ScriptGraphPinKind GetKind() const { return myKind; }
	ScriptGraphPinDirection GetDirection() const { return myDirection; }
	bool IsExec() const { return myKind == ScriptGraphPinKind::Exec; }
	bool IsData() const { return myKind == ScriptGraphPinKind::Data; }
	bool IsInput() const { return myDirection == ScriptGraphPinDirection::Input; }
	bool IsOutput() const { return myDirection == ScriptGraphPinDirection::Output; }
	bool IsDisplayed() const { return myDisplay; }
	bool IsDynamic() const { return myDynamic; }
	bool IsWildcard() const { return myWildcard; }
	const std::string& GetName() const { return myName; }
	const TypeSet& GetAllowedTypes() const { return myAllowedTypes; }
	const std::vector<std::uint32_t>& GetEdges() const { return myEdges; }

	ScriptGraphValue& GetValue() { return myValue; }
	const ScriptGraphValue& GetValue() const { return myValue; }
	// The registry entry of the pin's current value.
	const ScriptGraphTypeEntry* GetType() const { return myValue.GetEntry(); }
	void SetValueType(const std::type_info& aType) { myValue = ScriptGraphValue(aType); }

	void SetName(std::string_view aName) { myName = std::string(aName); }
	void SetDynamic(bool aDynamic) { myDynamic = aDynamic; }
	void SetWildcard(const TypeSet& aAllowedTypes);
	void AddEdge(std::uint32_t aEdgeId) { myEdges.push_back(aEdgeId); }
	void RemoveEdge(std::uint32_t aEdgeId);
	// The pin at the other end of this pin's first edge, null without edges:
	// the interpreter follows links through it instead of looking the edge
	// up. Whoever adds or removes edges (the builder) keeps it current.
	ScriptGraphPin* GetLinkedPin() const { return myLinkedPin; }
	void SetLinkedPin(ScriptGraphPin* aPin) { myLinkedPin = aPin; }

	template <class T>
	bool TryGetValue(T& aOut) const
	{
		if (!myValue.Holds<T>())
			return false;
		aOut = myValue.Get<T>();
		return true;
	}

private:
	ScriptGraphNode* myOwner;
	ScriptGraphPinKind myKind;
	ScriptGraphPinDirection myDirection;
	bool myDisplay;
	bool myDynamic = false;
	bool myWildcard = false;
	std::vector<std::uint32_t> myEdges;
	ScriptGraphPin* myLinkedPin = nullptr;
	ScriptGraphValue myValue;
	std::string myName;
	TypeSet myAllowedTypes;
};
