#pragma once
// Fills a ScriptGraph from a graph document and offers the small editing
// interface the document is rebuilt through.
#include <Korvel/scripting/ScriptGraphNode.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

class GraphData;
class ScriptGraph;

class ScriptGraphBuilder
{
public:
	explicit ScriptGraphBuilder(ScriptGraph* aGraph);

	bool Load(const std::shared_ptr<GraphData>& aData);
	bool ReadDocument(const std::vector<std::uint8_t>& aBytes);

	ScriptGraphNode* CreateNode(const std::type_info& aType);
	bool AddVariable(std::string_view aName, const std::type_info& aType);
	bool AddDynamicDataPin(std::uint32_t aNodeId, std::string_view aName, ScriptGraphPinDirection aDirection, const std::type_info& aType, std::uint32_t& aOutPinId);
	bool AddDynamicExecPin(std::uint32_t aNodeId, std::string_view aName, ScriptGraphPinDirection aDirection, std::uint32_t& aOutPinId);
	bool RegisterEvent(ScriptGraphNode* aNode, std::string_view aName);
	bool BindVariableNode(std::uint32_t aNodeId, std::string_view aVariableName);
	bool IsEventNameFree(const std::type_info& aType) const;
	bool CanLink(std::uint32_t aPinA, std::uint32_t aPinB, std::string& aOutMessage) const;
	bool Link(std::uint32_t aPinA, std::uint32_t aPinB);
	bool Unlink(std::uint32_t aPinId);
	bool RemoveEdge(std::uint32_t aEdgeId);

private:
	void Clear();
	void FilePins(ScriptGraphNode& aNode);
	// Points the pin at the other end of its first remaining edge.
	void RefreshLinkedPin(ScriptGraphPin& aPin);

	ScriptGraph* myGraph;
};
