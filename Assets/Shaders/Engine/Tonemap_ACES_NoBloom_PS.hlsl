// The ACES tone mapper for frames without bloom.
#define TONE_MAP_WITHOUT_BLOOM
#include "Tonemap_ACES_PS.hlsl"
