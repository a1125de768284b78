#pragma once
// The event class lives with the other engine events; this is how the
// animation components send it.
#include <Korvel/core/InputEvents.h>

#include <functional>

namespace Korvel
{
	// Hands the event synchronously to the application, which offers it to
	// the layers from the top down; nothing happens without an application.
	void SendAnimationEvent(AnimationEvent& aEvent);

	// Replaces where animation events go (an empty function restores the
	// application); for tests that run without an application.
	void SetAnimationEventSink(std::function<void(AnimationEvent&)> aSink);
}
