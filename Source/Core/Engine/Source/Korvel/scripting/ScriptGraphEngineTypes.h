#pragma once
// The engine's pin data types "Actor" and "Layer". Their graph-file encoding
// is the handle's memory image, but a pointer never comes from a file: the
// decoders keep the actor id and leave every pointer null.
#include <Korvel/scripting/ScriptGraphTypeEntry.h>

namespace Korvel
{
	class Layer;
}

void DeserializeActor(const ScriptGraphBytes& aBytes, void* aObject);
void DeserializeLayer(const ScriptGraphBytes& aBytes, void* aObject);

// Registers "Actor" and "Layer" with their display records.
void RegisterScriptGraphEngineTypes();
