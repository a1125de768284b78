/*
 * Helpers that build raw variable defaults and two script documents, "VS_Plain" and "VS_Vars", for
 * the reader fixtures. FloatBytes copies a float's in-memory bytes, and Concat joins byte arrays
 * so multi-field defaults can be put together from parts. VarsScript declares typed variables with
 * those defaults and logs two of them at start through getter nodes.
 */
#pragma once
// The scripts the reader fixtures name: "VS_Plain" and "VS_Vars", whose
// variables cover every conversion.
#include "ScriptComponentTestSupport.h"

namespace KorvelTest
{
	inline Json FloatBytes(float aValue)
	{
		std::uint8_t bytes[4];
		// The bytes follow the host's own float layout.
		std::memcpy(bytes, &aValue, 4);
		return Json::array({ bytes[0], bytes[1], bytes[2], bytes[3] });
	}

	inline Json Concat(std::initializer_list<Json> aParts)
	{
		Json bytes = Json::array();
		for (const Json& part : aParts)
			bytes.insert(bytes.end(), part.begin(), part.end());
		return bytes;
	}

	// Start logs "plain".
	inline GraphDoc PlainScript()
	{
		GraphDoc doc;
		doc.On("StartEvent", "plain");
		return doc;
	}

	// Variables with non-zero file defaults; start logs "vars" with Flag and Speed.
	inline GraphDoc VarsScript()
	{
		GraphDoc doc;
		doc.Variable("Flag", "Boolean", { 0 });
		doc.Variable("Count", "Integer", { 7, 0, 0, 0 });
		doc.Variable("Speed", "Float", FloatBytes(1.0f));
		doc.Variable("Label", "String", TextBytes("def"));
		doc.Variable("Dir", "Vector3f", Concat({ FloatBytes(9), FloatBytes(9), FloatBytes(9) }));
		// Path uses the same twelve bytes as Dir, declared under the list type.
		doc.Variable("Path", "ListVector3f", Concat({ FloatBytes(9), FloatBytes(9), FloatBytes(9) }));
		doc.Variable("Names", "ListString", Concat({ { 1, 0, 0, 0, 0, 0, 0, 0 }, TextBytes("d") }));
		doc.Variable("Offset", "Vector2f", Concat({ FloatBytes(5), FloatBytes(6) }));
		doc.Variable("Target", "Actor", Concat({ { 5, 0, 0, 0 }, Json::array({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) }));
		const int start = doc.Event("StartEvent");
		const int log = doc.Log(start, "vars");
		// Each getter's output pin is "Get <name>"; linking it into the log's "Bool" and "Float"
		// inputs makes the start line show the variables' values as " b=" and " f=".
		doc.Link(doc.GetVariable("Flag"), "Get Flag", log, "Bool");
		doc.Link(doc.GetVariable("Speed"), "Get Speed", log, "Float");
		return doc;
	}
}
