#pragma once
// How game code running off the main thread (level set-up on the loader
// thread) reaches what belongs to the main thread: the audio manager, the
// VFX manager and the layer stack's layers.
#include <functional>

// Runs aCall now when called on the main thread or when there is no
// application; otherwise queues it on the layer stack, which makes the call
// on the main thread between two frames, in order with the layer operations
// queued before and after it.
void RunBetweenFrames(std::function<void()> aCall);
