#pragma once

// Registers the built-in pin types, then the built-in node classes.
void RegisterScriptGraphBuiltins();
// Registers the built-in node classes under their graph-file names.
void RegisterScriptGraphNodes();
