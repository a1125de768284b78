/*
 * Compiles one pixel shader once as a reference, then has four threads each compile the same
 * source three more times at once. Each thread counts the results that succeed with bytecode
 * byte-equal to the reference, and every count must reach 3.
 */
#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <gtest/gtest.h>

#include <thread>

using namespace Platform::ShaderCompiler;

// Shaders compile on the main, level-loader and file-watcher threads at once.
TEST(ShaderCompilerThreads, ConcurrentCompilesGiveIdenticalResults)
{
	const char* source = R"(
		cbuffer FrameBuffer : register(b0) { float4x4 View; float Time; float3 Camera; };
		Texture2D Albedo : register(t0);
		SamplerState Wrap : register(s0);
		float4 main(float2 uv : TEXCOORD0) : SV_Target { return Albedo.Sample(Wrap, uv) * Time + View[0] + float4(Camera, 1); }
	)";
	const CompileResult reference = Compile(source, "t.hlsl", nullptr, "main", "ps_5_0", 0);
	ASSERT_TRUE(reference.mySucceeded) << reference.myMessages;
	std::vector<std::thread> threads;
	// There is one counter per thread, so no two threads write the same element and no lock is
	// needed; the vector is read only after every join.
	std::vector<int> same(4, 0);
	for (int t = 0; t < 4; ++t)
	{
		threads.emplace_back([&, t] {
			for (int i = 0; i < 3; ++i)
			{
				const CompileResult result = Compile(source, "t.hlsl", nullptr, "main", "ps_5_0", 0);
				same[t] += result.mySucceeded && result.myBytecode == reference.myBytecode ? 1 : 0;
			}
		});
	}
	for (std::thread& thread : threads)
	{
		thread.join();
	}
	for (int count : same)
	{
		EXPECT_EQ(count, 3);
	}
}
