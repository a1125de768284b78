// The pass without tone mapping, for frames without bloom.
#define TONE_MAP_WITHOUT_BLOOM
#include "Tonemap_Linear_PS.hlsl"
