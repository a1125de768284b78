// ScriptGraphBuilder::ReadDocument: turns one BSON graph document into nodes,
// pins, variables and edges. Every member is tested for presence and kind
// before it is read; nothing of the JSON library escapes.
#include <Korvel/scripting/ScriptGraphBuilder.h>

#include <Korvel/scripting/GraphData.h>
#include <Korvel/scripting/ScriptGraph.h>
#include <Korvel/scripting/ScriptGraphEventNode.h>
#include <Korvel/scripting/ScriptGraphRegistry.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace
{
	using Json = nlohmann::json;

	// nlohmann's BSON reader recurses once per nested document; documents
	// nested deeper than this are refused before they reach it.
	constexpr int MaxBsonDepth = 64;

	// Reads a little-endian 32-bit signed integer at aOffset, whatever the host byte order, and
	// returns false unless four bytes remain. Size is tested below 4 first so that aBytes.size() -
	// 4 cannot wrap: with six bytes, offset 2 reads bytes 2 to 5 and offset 3 is refused.
	bool ReadInt32At(const std::vector<std::uint8_t>& aBytes, std::size_t aOffset, std::int32_t& aOut)
	{
		if (aBytes.size() < 4 || aOffset > aBytes.size() - 4)
			return false;
		std::uint32_t value = 0;
		for (int i = 0; i < 4; ++i)
			value |= static_cast<std::uint32_t>(aBytes[aOffset + i]) << (8 * i);
		// The bits are copied rather than converted, which gives the two's-complement value: bytes
		// FF FF FF FF yield -1.
		std::memcpy(&aOut, &value, 4);
		return true;
	}

	// A structural walk without recursion: false when the nesting is too deep
	// or the framing is broken. Element types it does not know are left to
	// the JSON library to judge.
	bool IsBsonNestingBounded(const std::vector<std::uint8_t>& aBytes)
	{
		std::vector<std::size_t> ends; // end offsets of the open documents
		std::int32_t size = 0;
		// The root's declared size must cover its own four-byte prefix and the terminating zero,
		// and it must fit in the buffer; bytes beyond it are not walked.
		if (!ReadInt32At(aBytes, 0, size) || size < 5 || static_cast<std::size_t>(size) > aBytes.size())
			return false;
		ends.push_back(static_cast<std::size_t>(size));
		std::size_t offset = 4;
		while (!ends.empty())
		{
			if (offset >= ends.back())
				return false;
			const std::uint8_t type = aBytes[offset++];
			// Type 0 closes a document and must be its last byte exactly. Popping the root's end
			// empties the stack, which ends the walk with true.
			if (type == 0)
			{
				if (offset != ends.back())
					return false;
				ends.pop_back();
				continue;
			}
			while (offset < ends.back() && aBytes[offset] != 0)
				++offset;
			if (offset >= ends.back())
				return false;
			++offset; // the name's terminator
			std::int32_t length = 0;
			std::size_t skip = 0;
			// Fixed-size BSON values are skipped by their width: 8 for double, UTC datetime,
			// timestamp and int64, 12 for ObjectId, 1 for boolean, 0 for null, 4 for int32 and 16
			// for decimal128.
			switch (type)
			{
			case 0x01: case 0x09: case 0x11: case 0x12: skip = 8; break;
			case 0x07: skip = 12; break;
			case 0x08: skip = 1; break;
			case 0x0A: skip = 0; break;
			case 0x10: skip = 4; break;
			case 0x13: skip = 16; break;
			// A string carries an int32 length that counts its terminating zero, so the length is
			// at least 1, and that many bytes follow it.
			case 0x02:
				if (!ReadInt32At(aBytes, offset, length) || length < 1)
					return false;
				skip = 4 + static_cast<std::size_t>(length);
				break;
			// Binary data is an int32 length, a subtype byte and then the data, hence 5 more than
			// the length.
			case 0x05:
				if (!ReadInt32At(aBytes, offset, length) || length < 0)
					return false;
				skip = 5 + static_cast<std::size_t>(length);
				break;
			// An embedded document or array declares a length that includes its own prefix, and it
			// must fit in the enclosing document. The root counts toward the depth: with 63
			// documents open one more is accepted, and with 64 it is refused.
			case 0x03: case 0x04:
				if (!ReadInt32At(aBytes, offset, length) || length < 5 || static_cast<std::size_t>(length) > ends.back() - offset)
					return false;
				if (static_cast<int>(ends.size()) >= MaxBsonDepth)
					return false;
				ends.push_back(offset + static_cast<std::size_t>(length));
				offset += 4;
				continue;
			// Returning here stops the walk at this element, so nothing after it is measured.
			default:
				return true;
			}
			if (skip > ends.back() - offset)
				return false;
			offset += skip;
		}
		return true;
	}

	// Returns null when aObject is not an object or lacks the member, so a missing member reaches
	// the Read helpers as null and they return false.
	const Json* Member(const Json& aObject, const char* aName)
	{
		if (!aObject.is_object())
			return nullptr;
		const auto it = aObject.find(aName);
		return it == aObject.end() ? nullptr : &*it;
	}

	bool ReadString(const Json* aValue, std::string& aOut)
	{
		if (aValue == nullptr || !aValue->is_string())
			return false;
		aOut = aValue->get_ref<const std::string&>();
		return true;
	}

	bool ReadBool(const Json* aValue, bool& aOut)
	{
		if (aValue == nullptr || !aValue->is_boolean())
			return false;
		aOut = aValue->get<bool>();
		return true;
	}

	// Any number, or a boolean as 0 or 1.
	bool ReadNumber(const Json* aValue, double& aOut)
	{
		// Signed integers are read through int64, while unsigned integers and floats are read
		// through double. NaN is refused, but infinities pass.
		if (aValue == nullptr)
			return false;
		if (aValue->is_boolean())
			aOut = aValue->get<bool>() ? 1.0 : 0.0;
		else if (aValue->is_number_integer() && !aValue->is_number_unsigned())
			aOut = static_cast<double>(aValue->get<std::int64_t>());
		else if (aValue->is_number())
			aOut = aValue->get<double>();
		else
			return false;
		return !std::isnan(aOut);
	}

	// Floats are truncated toward zero; what lies outside the 32-bit range
	// is refused rather than wrapped.
	bool ReadInt32(const Json* aValue, std::int32_t& aOut)
	{
		// Truncation comes before the range test: 3.9 becomes 3 and -3.9 becomes -3, while
		// 2147483648 and an infinity are refused.
		double number = 0.0;
		if (!ReadNumber(aValue, number))
			return false;
		number = std::trunc(number);
		if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
			return false;
		aOut = static_cast<std::int32_t>(number);
		return true;
	}

	bool ReadFloat(const Json* aValue, float& aOut)
	{
		double number = 0.0;
		if (!ReadNumber(aValue, number))
			return false;
		aOut = static_cast<float>(number);
		return true;
	}

	// An array of numbers, one byte each; like the library's own conversion
	// a number keeps its low eight bits.
	bool ReadBytes(const Json* aValue, ScriptGraphBytes& aOut)
	{
		if (aValue == nullptr || !aValue->is_array())
			return false;
		aOut.clear();
		aOut.reserve(aValue->size());
		for (const Json& element : *aValue)
		{
			double number = 0.0;
			// Non-finite elements are refused before the integer cast, and the ±9e18 bound keeps
			// the cast to int64 in range.
			if (!ReadNumber(&element, number) || !std::isfinite(number))
				return false;
			number = std::trunc(number);
			if (number < -9.0e18 || number > 9.0e18)
				return false;
			// Worked through: 257 gives 1, -1 gives 255 and 3.7 gives 3.
			aOut.push_back(static_cast<std::uint8_t>(static_cast<std::int64_t>(number)));
		}
		return true;
	}

	const std::type_info* FindType(const std::string& aName)
	{
		const ScriptGraphTypeEntry* entry = GetScriptGraphRegistry().FindTypeByName(aName);
		return entry != nullptr ? entry->myType : nullptr;
	}

	// A code of zero or below is an output and anything above it an input: 0 and -2 give Output,
	// while 0.5 and 1 give Input.
	ScriptGraphPinDirection DirectionFromDocument(double aCode)
	{
		return aCode <= 0 ? ScriptGraphPinDirection::Output : ScriptGraphPinDirection::Input;
	}
}

// Gives, as text, the reason the framing checks would refuse aBytes, testing in the same order as
// ReadDocument. An empty result means only that the framing passed, and the JSON parse can still
// fail. Unlike ReadDocument, this reports an empty vector as a fault.
std::string DescribeGraphDocumentFault(const std::vector<std::uint8_t>& aBytes)
{
	std::int32_t size = 0;
	if (!ReadInt32At(aBytes, 0, size) || size < 5)
		return "not a script graph document: it does not begin with a document's size";
	// For example, a document declaring 20 bytes in a 12-byte buffer reports 12 bytes of 20.
	if (static_cast<std::size_t>(size) > aBytes.size())
		return "truncated script graph document: " + std::to_string(aBytes.size()) + " bytes of " + std::to_string(size);
	if (!IsBsonNestingBounded(aBytes))
		return "not a script graph document: its nesting is broken or deeper than " + std::to_string(MaxBsonDepth);
	return {};
}

// Clears the builder, then reads variables, nodes and edges in that order; edges come last because
// they refer to nodes by document id. A false return leaves in place whatever was added before the
// failing record.
bool ScriptGraphBuilder::ReadDocument(const std::vector<std::uint8_t>& aBytes)
{
	Clear();
	// No bytes at all is read as an empty graph, not as an error.
	if (aBytes.empty())
		return true;
	// The framing walk runs first so the recursive parser never sees nesting deeper than
	// MaxBsonDepth.
	if (!IsBsonNestingBounded(aBytes))
		return false;

	Json root;
	try
	{
		// Parsing is strict and has exceptions turned off, so a malformed document yields a
		// discarded value that fails the object test below.
		root = Json::from_bson(aBytes, true, false);
	}
	catch (...)
	{
		return false;
	}
	if (!root.is_object())
		return false;

	// Value access below can throw the library's own exceptions, and those end the read with
	// false.
	try
	{
		if (const Json* variables = Member(root, "variables"))
		{
			if (!variables->is_array())
				return false;
			for (const Json& object : *variables)
			{
				std::string name, typeName;
				ScriptGraphBytes bytes;
				if (!ReadString(Member(object, "name"), name) || !ReadString(Member(object, "type"), typeName)
					|| !ReadBytes(Member(object, "value"), bytes))
					return false;
				const std::type_info* type = FindType(typeName);
				if (type == nullptr)
					return false;
				// The new variable's default value is decoded from the stored bytes, and only
				// after that is Reset called on the variable.
				AddVariable(name, *type);
				ScriptGraphVariable* variable = myGraph->FindVariable(name);
				variable->GetDefaultValue().ReadBytes(bytes);
				variable->Reset();
			}
		}

		// Maps the document's node ids, which are not the graph's ids, to the created nodes. When
		// an id repeats, the first node keeps it because emplace does not overwrite.
		std::unordered_map<std::int32_t, ScriptGraphNode*> documentNodes;
		if (const Json* nodes = Member(root, "nodes"))
		{
			if (!nodes->is_array())
				return false;
			for (const Json& object : *nodes)
			{
				std::int32_t documentId = 0;
				std::string typeName;
				float x = 0.0f, y = 0.0f;
				const Json* position = Member(object, "pos");
				if (!ReadInt32(Member(object, "id"), documentId) || !ReadString(Member(object, "type"), typeName)
					|| position == nullptr || !ReadFloat(Member(*position, "x"), x) || !ReadFloat(Member(*position, "y"), y))
					return false;
				const std::type_info* type = FindType(typeName);
				if (type == nullptr)
					return false;
				ScriptGraphNode* node = CreateNode(*type);
				if (node == nullptr)
					return false;

				if (node->GetNodeKind() == ScriptGraphNodeKind::Variable)
				{
					if (const Json* variableName = Member(object, "var"))
					{
						std::string name;
						if (!ReadString(variableName, name))
							return false;
						BindVariableNode(node->GetId(), name);
					}
				}
				// An event node takes its name from the optional 'evt' string, which is empty when
				// absent; if RegisterEvent refuses the name, the whole read fails.
				if (dynamic_cast<ScriptGraphEventNode*>(node) != nullptr)
				{
					std::string eventName;
					const Json* eventMember = Member(object, "evt");
					if (eventMember != nullptr && !ReadString(eventMember, eventName))
						return false;
					if (!RegisterEvent(node, eventName))
						return false;
				}

				// Dynamic pins the node made for itself are dropped, so only the document's pin
				// records create dynamic pins. Each id the node no longer has is also erased from
				// the graph's own pin table.
				std::vector<std::uint32_t> dynamicPins;
				for (const auto& [id, pin] : node->GetPins())
				{
					if (pin.IsDynamic())
						dynamicPins.push_back(id);
				}
				node->RemoveDynamicPins();
				for (const std::uint32_t id : dynamicPins)
				{
					if (node->FindPinById(id) == nullptr)
						myGraph->GetPins().erase(id);
				}
				node->SetPosition(x, y);

				// The 'pins' member is required; null means the node keeps its static pins with
				// their default values.
				const Json* pins = Member(object, "pins");
				if (pins == nullptr || !(pins->is_null() || pins->is_array()))
					return false;
				if (pins->is_array())
				{
					for (const Json& pinObject : *pins)
					{
						std::string pinName;
						bool dynamic = false;
						bool wildcard = false;
						if (!ReadString(Member(pinObject, "name"), pinName) || !ReadBool(Member(pinObject, "dynamic"), dynamic))
							return false;
						if (const Json* wildcardMember = Member(pinObject, "wildCard"))
						{
							if (!ReadBool(wildcardMember, wildcard))
								return false;
						}
						// A non-dynamic pin that the node does not have is skipped, not treated as
						// an error.
						if (!dynamic && !node->HasPin(pinName))
							continue;

						std::uint32_t pinId = 0;
						if (dynamic)
						{
							// A type code of zero or below makes a data pin, and anything above it
							// makes an exec pin.
							double kindCode = 0.0, directionCode = 0.0;
							if (!ReadNumber(Member(pinObject, "type"), kindCode) || !ReadNumber(Member(pinObject, "direction"), directionCode))
								return false;
							bool added = false;
							if (kindCode <= 0)
							{
								std::string dataTypeName;
								if (!ReadString(Member(pinObject, "datatype"), dataTypeName))
									return false;
								const std::type_info* dataType = FindType(dataTypeName);
								// An unknown data type name still adds the pin, typed as
								// std::nullptr_t.
								added = AddDynamicDataPin(node->GetId(), pinName, DirectionFromDocument(directionCode),
									dataType != nullptr ? *dataType : typeid(std::nullptr_t), pinId);
							}
							else
							{
								added = AddDynamicExecPin(node->GetId(), pinName, DirectionFromDocument(directionCode), pinId);
							}
							// A pin the node does not accept is skipped with its value.
							if (!added)
								continue;
						}
						else
						{
							pinId = node->GetPin(pinName).GetId();
						}

						ScriptGraphPin& pin = node->GetPinById(pinId);
						// Exec pins carry no value, so their record ends here.
						if (pin.IsExec())
							continue;
						bool keepValue = true;
						if (wildcard)
						{
							std::string dataTypeName;
							if (!ReadString(Member(pinObject, "datatype"), dataTypeName))
								return false;
							// An unknown type leaves the pin as it was; bytes meant for
							// that type are not decoded into another.
							if (const std::type_info* dataType = FindType(dataTypeName))
								pin.SetValueType(*dataType);
							else
								keepValue = false;
						}
						// The value is optional. When present it is still decoded, so malformed
						// bytes fail the read even when keepValue discards them.
						if (const Json* value = Member(pinObject, "value"))
						{
							ScriptGraphBytes bytes;
							if (!ReadBytes(value, bytes))
								return false;
							if (keepValue)
								pin.GetValue().ReadBytes(bytes);
						}
					}
				}
				documentNodes.emplace(documentId, node);
			}
		}

		if (const Json* edges = Member(root, "edges"))
		{
			if (!edges->is_array())
				return false;
			for (const Json& object : *edges)
			{
				std::string fromPin, toPin;
				std::int32_t fromNode = 0, toNode = 0;
				if (!ReadString(Member(object, "fromPin"), fromPin) || !ReadInt32(Member(object, "fromNode"), fromNode)
					|| !ReadString(Member(object, "toPin"), toPin) || !ReadInt32(Member(object, "toNode"), toNode))
					return false;
				const auto from = documentNodes.find(fromNode);
				const auto to = documentNodes.find(toNode);
				// An edge that names an unknown document id, or a pin its node does not have, is
				// skipped rather than failing the read.
				if (from == documentNodes.end() || to == documentNodes.end())
					continue;
				ScriptGraphPin* source = from->second->FindPin(fromPin);
				ScriptGraphPin* target = to->second->FindPin(toPin);
				if (source == nullptr || target == nullptr)
					continue;
				Link(source->GetId(), target->GetId());
			}
		}
	}
	catch (const nlohmann::json::exception&)
	{
		return false;
	}
	return true;
}
