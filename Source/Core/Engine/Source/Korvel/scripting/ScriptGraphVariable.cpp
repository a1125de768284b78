/*
 * Builds both the current value and the default as default objects of the same type, then stores
 * the name.
 */
#include <Korvel/scripting/ScriptGraphVariable.h>

ScriptGraphVariable::ScriptGraphVariable(std::string_view aName, const std::type_info& aType)
	: myValue(aType)
	, myDefaultValue(aType)
	, myName(aName)
{
}
