#pragma once

#include <cstdint>
#include <string>

namespace Korvel
{
    // Names one event instance made by AudioEngine::CreateInstance: the event
    // path and the instance's number within that event. The default handle
    // names nothing.
    struct AudioEventHandle
    {
        std::string myEventPath;
        int32_t myInstanceId = -1;

        bool IsValid() const { return !myEventPath.empty() && myInstanceId >= 0; }
        int32_t GetInstanceId() const { return myInstanceId; }
    };
}
