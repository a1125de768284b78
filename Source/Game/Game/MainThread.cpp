/*
 * Calls aCall directly on the layer stack's owner thread or when there is no application; any
 * other thread queues it.
 */
#include "Game/MainThread.h"

#include <Korvel/core/Application.h>

void RunBetweenFrames(std::function<void()> aCall)
{
	Korvel::Application* application = Korvel::Application::Get();
	if (application == nullptr || application->GetLayerStack().IsOwnerThread())
	{
		aCall();
		return;
	}
	application->GetLayerStack().QueueCall(std::move(aCall));
}
