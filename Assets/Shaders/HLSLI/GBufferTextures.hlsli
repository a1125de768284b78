#ifndef GBUFFER_TEXTURES_HLSLI
#define GBUFFER_TEXTURES_HLSLI
// The G-buffer as the lighting passes read it (t0 to t6), ambient occlusion
// at t7, the environment and BRDF lookup for the whole frame.
Texture2D GB_Albedo : register(t0);
Texture2D GB_PixelNormal : register(t1);
Texture2D GB_NormalMap : register(t2);
Texture2D GB_Material : register(t3);
Texture2D GB_Effects : register(t4);
Texture2D GB_VertexNormal : register(t5);
Texture2D GB_WorldPosition : register(t6);
Texture2D AmbientOcclusion : register(t7);
TextureCube EnvironmentMap : register(t98);
Texture2D BrdfLookup : register(t99);
#endif
