#pragma once
// Registration of the engine's script vocabulary: the pin types "Actor" and
// "Layer", then the sixty-eight engine node classes, in the order graph
// documents and the registry's listing rely on.

// Start-up, once, on the main thread, right after RegisterScriptGraphBuiltins
// and before any graph is loaded: the engine types, then the node classes.
void RegisterEngineScriptNodes();
// The event classes, then the other engine node classes.
void RegisterEngineScriptNodeClasses();
void RegisterEngineScriptEventNodes();
