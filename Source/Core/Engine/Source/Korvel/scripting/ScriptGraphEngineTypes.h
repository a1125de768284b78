#pragma once
// The engine's own script vocabulary: the pin data types "Actor" and "Layer"
// and the engine's node classes. Their graph-file encoding is the handle's
// memory image, but a pointer never comes from a file: the decoders keep the
// actor id and leave every pointer null.
#include <Korvel/scripting/ScriptGraphTypeEntry.h>

namespace Korvel
{
	class Layer;
}

void DeserializeActor(const ScriptGraphBytes& aBytes, void* aObject);
void DeserializeLayer(const ScriptGraphBytes& aBytes, void* aObject);

// Start-up, once, on the main thread, right after RegisterScriptGraphBuiltins
// and before any graph is loaded: the engine types, then the node classes.
void RegisterEngineScriptNodes();
// "Actor" and "Layer" with their display records.
void RegisterEngineScriptTypes();
// The event classes, then the other engine node classes.
void RegisterEngineScriptNodeClasses();
void RegisterEngineScriptEventNodes();

// The earlier name of RegisterEngineScriptTypes; the registry is first-wins,
// so call only one of the two.
void RegisterScriptGraphEngineTypes();
