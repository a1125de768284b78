// The layout reflection every material and every instance pays when its
// pipeline is built (each UI sprite makes an instance of its own).
#include <Korvel/rendering/Material.h>

#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
	const char* const theSpriteLikeShader = R"(
cbuffer MaterialBuffer : register(b3)
{
	float4 Tint = float4(1.0f, 1.0f, 1.0f, 1.0f);
	float3 Glow = float3(0.0f, 0.0f, 0.0f);
	float Strength = 1.0f;
	float2 Offset;
	int Mode = 1;
	float Pad;
};
Texture2D AlbedoTexture : register(t0);
Texture2D MaskTexture : register(t1);
SamplerState LinearClamp : register(s5);
float4 main(float4 aPosition : SV_Position, float2 aUV : TEXCOORD0) : SV_Target
{
	float4 color = AlbedoTexture.Sample(LinearClamp, aUV + Offset) * Tint;
	color.rgb += Glow * Strength * MaskTexture.Sample(LinearClamp, aUV).r;
	return Mode > 0 ? color : color * Pad;
}
)";

	std::vector<uint8_t> Compile()
	{
		const auto result = Platform::ShaderCompiler::Compile(theSpriteLikeShader, "Bench_PS.hlsl", nullptr, "main", "ps_5_0", 0);
		if (!result.mySucceeded)
		{
			std::printf("%s\n", result.myMessages.c_str());
		}
		return result.myBytecode;
	}

	void BM_ReflectMaterialLayout(benchmark::State& aState)
	{
		const std::vector<uint8_t> bytecode = Compile();
		const Korvel::ShaderBytecode stages[3] = { {}, { bytecode.data(), bytecode.size() }, {} };
		for (auto _ : aState)
		{
			Korvel::MaterialLayout layout;
			benchmark::DoNotOptimize(Korvel::ReflectMaterialLayout("M_Bench", stages, layout));
			benchmark::DoNotOptimize(layout.myParameters.data());
		}
	}
	BENCHMARK(BM_ReflectMaterialLayout);
}
