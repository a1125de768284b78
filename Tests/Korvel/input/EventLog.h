/*
 * Turns each engine event into one line of text: action events as name, value and phase; axis
 * events as name and value; resize events as width and height; any other kind through its own
 * ToString. Tests install it as the input event callback and then compare whole sequences, or only
 * the lines sharing a prefix.
 */
#pragma once
#include <Korvel/core/InputEvents.h>

#include <fmt/format.h>

#include <string>
#include <vector>

// Records engine events as short texts so tests compare whole sequences.
struct EventLog
{
    std::vector<std::string> lines;

    void operator()(Korvel::Event& aEvent)
    {
        using namespace Korvel;
        const EventType type = aEvent.GetEventType();
        // The cast is done only after the runtime type matches, so each branch reads the fields of
        // the right event class.
        if (type == EventBase<ActionEvent>::GetStaticType())
        {
            auto& e = static_cast<ActionEvent&>(aEvent);
            lines.push_back(fmt::format("Action {} {} {}", e.action, e.value, e.phase));
        }
        else if (type == EventBase<AxisEvent>::GetStaticType())
        {
            auto& e = static_cast<AxisEvent&>(aEvent);
            lines.push_back(fmt::format("Axis {} {}", e.action, e.value));
        }
        else if (type == EventBase<WindowResizeEvent>::GetStaticType())
        {
            auto& e = static_cast<WindowResizeEvent&>(aEvent);
            lines.push_back(fmt::format("Resize {} {}", e.width, e.height));
        }
        else
        {
            lines.push_back(aEvent.ToString());
        }
    }

    // Only the lines that start with the given prefix.
    std::vector<std::string> Filter(const std::string& aPrefix) const
    {
        std::vector<std::string> result;
        for (const auto& line : lines)
        {
            // rfind starting at position 0 matches only at the start, so this is a starts-with
            // test.
            if (line.rfind(aPrefix, 0) == 0)
            {
                result.push_back(line);
            }
        }
        return result;
    }
};
