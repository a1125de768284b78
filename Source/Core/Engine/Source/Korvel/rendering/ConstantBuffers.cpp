#include "Korvel/rendering/ConstantBuffers.h"

#include <cmath>
#include <random>

namespace Korvel
{
	void InitPostProcessData(PostProcessData& aData)
	{
		aData = PostProcessData{};
		static constexpr float Directions[14][3] = {
			{1, 1, 1}, {-1, -1, -1}, {-1, 1, 1}, {1, -1, -1}, {1, 1, -1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, 1},
			{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1},
		};
		std::mt19937 random; // default seed 5489
		for (int i = 0; i < 14; ++i)
		{
			const uint32_t r = random();
			const float scale = float(r >> 8) * (1.0f / 16777216.0f) * 0.75f + 0.25f;
			float v[4] = {Directions[i][0], Directions[i][1], Directions[i][2], 0.0f};
			const float squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3];
			const float inverse = squared > 1.0f / 8388608.0f ? 1.0f / std::sqrt(squared) : 0.0f;
			for (int c = 0; c < 4; ++c)
				aData.myKernel[i][c] = v[c] * inverse * scale;
		}
	}
}
