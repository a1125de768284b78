// The Lottes tone mapper for frames without bloom.
#define TONE_MAP_WITHOUT_BLOOM
#include "Tonemap_Lottes_PS.hlsl"
