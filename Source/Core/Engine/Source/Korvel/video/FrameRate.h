#pragma once
// The time one video frame lasts, chosen from the rates a stream declares.

namespace Korvel
{
	// Used when a stream declares no usable rate at all.
	constexpr double DefaultVideoFrameRate = 30.0;

	// The first of the average rate, the base rate and the inverse of the
	// codec's time base that is at least 0.000025 wins. A winner (or a lack
	// of one) that is zero, negative or not finite, or whose frame time is not
	// a positive finite float, gives DefaultVideoFrameRate instead: a frame
	// time of zero would never use up the playback clock.
	float ChooseFrameTime(double aAverageRate, double aBaseRate, double aCodecRate);
}
