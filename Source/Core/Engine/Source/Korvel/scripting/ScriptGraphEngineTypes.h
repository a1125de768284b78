#pragma once
// The engine's own pin data types "Actor" and "Layer" (the engine's node
// classes are in EngineNodes/EngineScriptNodes.h). Their graph-file encoding
// is the handle's memory image, but a pointer never comes from a file: the
// decoders keep the actor id and leave every pointer null.
#include <Korvel/scripting/ScriptGraphTypeEntry.h>

namespace Korvel
{
	class Layer;
}

void DeserializeActor(const ScriptGraphBytes& aBytes, void* aObject);
void DeserializeLayer(const ScriptGraphBytes& aBytes, void* aObject);

// "Actor" and "Layer" with their display records.
void RegisterEngineScriptTypes();

// The earlier name of RegisterEngineScriptTypes; the registry is first-wins,
// so call only one of the two.
void RegisterScriptGraphEngineTypes();
