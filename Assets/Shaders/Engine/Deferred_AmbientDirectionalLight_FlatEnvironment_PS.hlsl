// The same pass under an environment map of one colour at every level and
// face: one lookup at a fixed place serves for the ambient light.
#define FLAT_ENVIRONMENT
#include "Deferred_AmbientDirectionalLight_PS.hlsl"
