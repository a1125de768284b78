#pragma once
// The renderer's constant-buffer slots and the two data blocks it owns.
#include <cstdint>

namespace Korvel
{
	enum class ConstantBufferSlot : uint8_t
	{
		Frame = 0,
		Object = 1,
		Animation = 2,
		Material = 3,
		Light = 4,
		Cascade = 6,
		RenderPassDebug = 7,
		PostProcess = 8,
		Game = 9,
		Emitter = 10,
		LightBatchIndex = 11,
	};

	struct ConstantBufferTableEntry
	{
		ConstantBufferSlot mySlot;
		const char* myName;
		uint32_t mySize;
		uint32_t myRegister; // the Material Buffer's register comes from its shaders
	};

	// The eleven buffers in creation order.
	constexpr ConstantBufferTableEntry ConstantBufferTable[] = {
		{ConstantBufferSlot::Frame, "Frame Buffer", 176, 0},
		{ConstantBufferSlot::Object, "Object Buffer", 176, 1},
		{ConstantBufferSlot::Animation, "Animation Buffer", 8192, 2},
		{ConstantBufferSlot::Material, "Material Buffer", 128, 3},
		{ConstantBufferSlot::Light, "Light Buffer", 15360, 4},
		{ConstantBufferSlot::LightBatchIndex, "Light Batch Index Buffer", 48, 11},
		{ConstantBufferSlot::Cascade, "Cascade Buffer", 256, 5},
		{ConstantBufferSlot::RenderPassDebug, "RenderPassDebug Buffer", 16, 8},
		{ConstantBufferSlot::PostProcess, "PostProcess Buffer", 304, 6},
		{ConstantBufferSlot::Game, "Game Buffer", 32, 9},
		{ConstantBufferSlot::Emitter, "Emitter Buffer", 48, 10},
	};

	struct PostProcessData
	{
		float myKernel[14][4] = {};
		float myProjection[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
		float myParameters[4] = {0.0f, 1.0f, 1.0f, 0.000001f};
	};
	static_assert(sizeof(PostProcessData) == 304);

	// The SSAO kernel: cube corners and axes scaled by draws of an MT19937
	// seeded with its default seed.
	void InitPostProcessData(PostProcessData& aData);

	struct GameBufferData
	{
		float myDamageTime = 0.0f;
		float myUnused1 = 0.0f;
		float myFadeValue = 1.0f;
		float myAlertState = 0.0f;
		float myInteractionTime = 0.0f;
		float myUnused5 = 0.0f;
		float myUnused6 = 0.0f;
		float myUnused7 = 0.0f;
	};
	static_assert(sizeof(GameBufferData) == 32);
}
