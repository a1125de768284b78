#pragma once
// Messages shared by the node library; the pin name (where there is one)
// and the node's title fill the placeholders.
#include <string_view>

namespace NodeMessages
{
	inline constexpr std::string_view DifferentTypes = "Can't haldle difrent types of pin data! | {}";
	inline constexpr std::string_view NotHandled = "Failed to set pin data! The type(s) in use is/are not handled! Ask progg to implement | {}";
	inline constexpr std::string_view SetPinMissing = "Failed to set '{}' pin! That pin does not exist! | {}";
	inline constexpr std::string_view ReadInput = "Failed to read input data!";
}
