// The Unreal tone mapper for frames without bloom.
#define TONE_MAP_WITHOUT_BLOOM
#include "Tonemap_Unreal_PS.hlsl"
