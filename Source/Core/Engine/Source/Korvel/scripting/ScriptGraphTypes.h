#pragma once
// The built-in pin data types and the byte encodings graph files use for them.
#include <Korvel/scripting/ScriptGraphTypeEntry.h>

#include <CommonUtilities/Vector3.h>

#include <string>
#include <vector>

using ScriptGraphVector3List = std::vector<CommonUtilities::Vector3<float>>;
using ScriptGraphStringList = std::vector<std::string>;

void RegisterScriptGraphTypes();

void SerializeString(const void* aObject, ScriptGraphBytes& aBytes);
void DeserializeString(const ScriptGraphBytes& aBytes, void* aObject);
void SerializeVector3List(const void* aObject, ScriptGraphBytes& aBytes);
void DeserializeVector3List(const ScriptGraphBytes& aBytes, void* aObject);
void SerializeStringList(const void* aObject, ScriptGraphBytes& aBytes);
void DeserializeStringList(const ScriptGraphBytes& aBytes, void* aObject);
// The raw image, but any non-zero byte reads as true.
void DeserializeBool(const ScriptGraphBytes& aBytes, void* aObject);
// The raw image, with the active byte read as a bool the same way.
void DeserializeTimer(const ScriptGraphBytes& aBytes, void* aObject);
