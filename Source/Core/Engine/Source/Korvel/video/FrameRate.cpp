/*
 * Picks the duration of one frame from a stream's declared rates.
 */
#include "Korvel/video/FrameRate.h"

#include <cmath>

namespace Korvel
{
	float ChooseFrameTime(double aAverageRate, double aBaseRate, double aCodecRate)
	{
		constexpr double smallest = 0.000025;
		double rate = aAverageRate;
		// The comparison is negated so that NaN also falls through: average 0 with base 25 gives
		// 0.04 s.
		if (!(rate >= smallest))
			rate = aBaseRate;
		if (!(rate >= smallest))
			rate = aCodecRate;
		float frameTime = static_cast<float>(1.0 / rate);
		if (!std::isfinite(rate) || !(rate > 0.0) || !std::isfinite(frameTime) || !(frameTime > 0.0f))
			frameTime = static_cast<float>(1.0 / DefaultVideoFrameRate);
		return frameTime;
	}
}
