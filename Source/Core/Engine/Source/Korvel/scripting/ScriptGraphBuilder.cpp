/*
 * Builds and edits the tables of a ScriptGraph. Nodes come from the registry and are owned by the
 * graph's node map, while each pin is also filed by id in the pin index as a raw pointer into its
 * node. Link and RemoveEdge keep three things in step: the edge map, each pin's edge list and each
 * pin's cached linked pin, which FollowFirstEdge reads first. Event nodes are entered by name into
 * the entry point map, with one node per name.
 */
#include <Korvel/scripting/ScriptGraphBuilder.h>

#include <Korvel/scripting/GraphData.h>
#include <Korvel/scripting/ScriptGraph.h>
#include <Korvel/scripting/ScriptGraphEventNode.h>
#include <Korvel/scripting/ScriptGraphRegistry.h>
#include <Korvel/scripting/ScriptGraphVariableNodes.h>

#include <fmt/format.h>

#include <typeindex>

ScriptGraphBuilder::ScriptGraphBuilder(ScriptGraph* aGraph)
	: myGraph(aGraph)
{
}

bool ScriptGraphBuilder::Load(const std::shared_ptr<GraphData>& aData)
{
	// The source data is stored only after ReadDocument succeeds.
	if (aData == nullptr || !ReadDocument(aData->GetBytes()))
		return false;
	myGraph->SetSourceData(aData);
	return true;
}

void ScriptGraphBuilder::Clear()
{
	myGraph->ResetState();
	// Frames of earlier runs point at the nodes about to be deleted.
	myGraph->ClearRunState();
	myGraph->GetEdges().clear();
	myGraph->GetPins().clear();
	myGraph->GetVariables().clear();
	myGraph->GetEntryPoints().clear();
	myGraph->SetSourceData(nullptr);
	// Nodes are cleared last, after every table that refers to them by pointer or id.
	myGraph->GetNodes().clear();
}

void ScriptGraphBuilder::FilePins(ScriptGraphNode& aNode)
{
	// An existing index entry with the same id is overwritten.
	for (auto& [id, pin] : aNode.GetPins())
		myGraph->GetPins()[id] = &pin;
}

// Returns null when the type is not registered for ScriptGraphSchema, when it is an event whose
// name is already an entry point, or when the registry cannot make it. The node is not an entry
// point yet; RegisterEvent does that.
ScriptGraphNode* ScriptGraphBuilder::CreateNode(const std::type_info& aType)
{
	ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	const auto& nodeTypes = registry.GetSchemaNodeTypes(typeid(ScriptGraphSchema));
	if (nodeTypes.find(std::type_index(aType)) == nodeTypes.end())
		return nullptr;
	// Checked on the registry's prototype, so a refused event is never instantiated.
	if (!IsEventNameFree(aType))
		return nullptr;
	auto* node = static_cast<ScriptGraphNode*>(registry.CreateInstance(aType));
	if (node == nullptr)
		return nullptr;
	node->SetGraph(myGraph);
	myGraph->GetNodes().emplace(node->GetId(), std::unique_ptr<ScriptGraphNode>(node));
	FilePins(*node);
	return node;
}

bool ScriptGraphBuilder::AddVariable(std::string_view aName, const std::type_info& aType)
{
	auto& variables = myGraph->GetVariables();
	// A duplicate name is refused and the existing variable is left unchanged.
	if (variables.find(aName) != variables.end())
		return false;
	variables.emplace(std::piecewise_construct, std::forward_as_tuple(aName), std::forward_as_tuple(aName, aType));
	return true;
}

bool ScriptGraphBuilder::AddDynamicDataPin(std::uint32_t aNodeId, std::string_view aName, ScriptGraphPinDirection aDirection, const std::type_info& aType, std::uint32_t& aOutPinId)
{
	ScriptGraphNode* node = myGraph->FindNode(aNodeId);
	// A pin the node refuses is skipped, not a fault of the program.
	if (node == nullptr || !node->CanAddDynamicPin(aName, ScriptGraphPinKind::Data, aDirection))
		return false;
	aOutPinId = node->AddDynamicDataPin(aName, aType, aDirection);
	// Filed in the index so that Link and the interpreter can reach the new pin by id.
	myGraph->GetPins()[aOutPinId] = &node->GetPinById(aOutPinId);
	return true;
}

bool ScriptGraphBuilder::AddDynamicExecPin(std::uint32_t aNodeId, std::string_view aName, ScriptGraphPinDirection aDirection, std::uint32_t& aOutPinId)
{
	ScriptGraphNode* node = myGraph->FindNode(aNodeId);
	if (node == nullptr || !node->CanAddDynamicPin(aName, ScriptGraphPinKind::Exec, aDirection))
		return false;
	aOutPinId = node->AddDynamicExecPin(aName, aDirection);
	myGraph->GetPins()[aOutPinId] = &node->GetPinById(aOutPinId);
	return true;
}

bool ScriptGraphBuilder::RegisterEvent(ScriptGraphNode* aNode, std::string_view aName)
{
	auto* event = dynamic_cast<ScriptGraphEventNode*>(aNode);
	if (event == nullptr)
		return false;
	// Only custom events take aName; other events keep their own name and aName is not used.
	if (auto* custom = dynamic_cast<ScriptGraphCustomEvent*>(event))
		custom->SetName(aName);
	const std::string name(event->GetEventName());
	auto& entryPoints = myGraph->GetEntryPoints();
	// A name that is already registered returns false and keeps the first event.
	if (entryPoints.find(name) != entryPoints.end())
		return false;
	entryPoints.emplace(name, event->GetId());
	return true;
}

bool ScriptGraphBuilder::BindVariableNode(std::uint32_t aNodeId, std::string_view aVariableName)
{
	ScriptGraphNode* node = myGraph->FindNode(aNodeId);
	ScriptGraphVariable* variable = myGraph->FindVariable(aVariableName);
	auto* variableNode = dynamic_cast<VariableNode*>(node);
	// Binding needs an existing node that is a VariableNode and an existing variable.
	if (node == nullptr || variable == nullptr || variableNode == nullptr)
		return false;
	variableNode->BindVariable(variable);
	return true;
}

bool ScriptGraphBuilder::IsEventNameFree(const std::type_info& aType) const
{
	auto* prototype = static_cast<ScriptGraphNode*>(GetScriptGraphRegistry().GetPrototype(aType));
	auto* event = dynamic_cast<ScriptGraphEventNode*>(prototype);
	if (event == nullptr)
		return true;
	return !myGraph->HasEntryPoint(event->GetEventName());
}

// Checks in order: the pins must differ, have opposite directions and sit on different nodes, and
// then their kinds must agree. A mix of data and exec fails without a message, and so does linking
// a pin to itself.
bool ScriptGraphBuilder::CanLink(std::uint32_t aPinA, std::uint32_t aPinB, std::string& aOutMessage) const
{
	if (aPinA == aPinB)
		return false;
	const ScriptGraphPin* a = myGraph->GetPins().at(aPinA);
	const ScriptGraphPin* b = myGraph->GetPins().at(aPinB);
	if (a->GetDirection() == b->GetDirection())
	{
		aOutMessage = "Cannot link a pin to a pin of the same direction!";
		return false;
	}
	const ScriptGraphPin* output = a->IsOutput() ? a : b;
	const ScriptGraphPin* input = a->IsOutput() ? b : a;
	if (output->GetOwner()->GetId() == input->GetOwner()->GetId())
	{
		aOutMessage = "Cannot link a pin to another pin on the same node!";
		return false;
	}
	if (output->IsData() && input->IsData())
	{
		// A wildcard input accepts any type in its allowed set; otherwise both pins must share the
		// same type entry, compared by pointer.
		const bool compatible = input->IsWildcard()
			? input->GetAllowedTypes().count(std::type_index(*output->GetType()->myType)) != 0
			: output->GetType() == input->GetType();
		if (!compatible)
		{
			aOutMessage = fmt::format("{} is not compatible with {}.", output->GetType()->myName, input->GetType()->myName);
			return false;
		}
		return true;
	}
	return output->IsExec() && input->IsExec();
}

bool ScriptGraphBuilder::Link(std::uint32_t aPinA, std::uint32_t aPinB)
{
	std::string message;
	if (!CanLink(aPinA, aPinB, message))
		return false;
	ScriptGraphPin* a = myGraph->GetPins().at(aPinA);
	ScriptGraphPin* b = myGraph->GetPins().at(aPinB);
	ScriptGraphPin* output = a->IsOutput() ? a : b;
	ScriptGraphPin* input = a->IsOutput() ? b : a;
	// An exec output drives one target and a data input reads one source, so a new link replaces
	// their old ones. Exec inputs and data outputs may gather many edges.
	if (output->IsExec() && !output->GetEdges().empty())
		Unlink(output->GetId());
	if (input->IsData())
		Unlink(input->GetId());

	ScriptGraphEdge edge;
	edge.mySourcePinId = output->GetId();
	edge.myTargetPinId = input->GetId();
	edge.myKind = output->GetKind();
	const std::uint32_t edgeId = edge.GetId();
	output->AddEdge(edgeId);
	input->AddEdge(edgeId);
	// The linked pin is set only for the first edge, matching FollowFirstEdge, which follows the
	// front of the edge list.
	if (output->GetEdges().size() == 1)
		output->SetLinkedPin(input);
	if (input->GetEdges().size() == 1)
		input->SetLinkedPin(output);

	// The wildcard input takes the output's type, and every wildcard data output on the same node
	// that allows that type follows it. For example, a float output linked into a wildcard input
	// turns that node's wildcard outputs allowing float into float as well.
	if (input->IsWildcard())
	{
		const std::type_info& type = *output->GetType()->myType;
		for (auto& [id, pin] : input->GetOwner()->GetPins())
		{
			if (pin.IsData() && pin.IsOutput() && pin.IsWildcard() && *pin.GetType()->myType != type
				&& pin.GetAllowedTypes().count(std::type_index(type)) != 0)
				pin.SetValueType(type);
		}
		input->SetValueType(type);
	}
	myGraph->GetEdges().emplace(edgeId, std::move(edge));
	return true;
}

bool ScriptGraphBuilder::Unlink(std::uint32_t aPinId)
{
	// Copied because RemoveEdge changes this pin's edge list while the loop runs.
	const std::vector<std::uint32_t> edges = myGraph->GetPins().at(aPinId)->GetEdges();
	for (const std::uint32_t edgeId : edges)
		RemoveEdge(edgeId);
	// Returns true even when the pin had no edges.
	return true;
}

bool ScriptGraphBuilder::RemoveEdge(std::uint32_t aEdgeId)
{
	auto& edges = myGraph->GetEdges();
	const auto it = edges.find(aEdgeId);
	if (it == edges.end())
		return false;
	ScriptGraphPin* source = myGraph->GetPins().at(it->second.mySourcePinId);
	ScriptGraphPin* target = myGraph->GetPins().at(it->second.myTargetPinId);
	source->RemoveEdge(aEdgeId);
	target->RemoveEdge(aEdgeId);
	edges.erase(it);
	// Refreshed after the erase, so neither pin can pick the removed edge.
	RefreshLinkedPin(*source);
	RefreshLinkedPin(*target);
	return true;
}

void ScriptGraphBuilder::RefreshLinkedPin(ScriptGraphPin& aPin)
{
	if (aPin.GetEdges().empty())
	{
		aPin.SetLinkedPin(nullptr);
		return;
	}
	const ScriptGraphEdge& edge = myGraph->GetEdges().at(aPin.GetEdges().front());
	const std::uint32_t other = edge.mySourcePinId == aPin.GetId() ? edge.myTargetPinId : edge.mySourcePinId;
	aPin.SetLinkedPin(myGraph->GetPins().at(other));
}
