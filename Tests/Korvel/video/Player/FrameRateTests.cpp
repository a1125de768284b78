// The frame time chosen from a stream's declared rates.
#include <Korvel/video/FrameRate.h>
#include <Korvel/video/Video.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Korvel::ChooseFrameTime;

TEST(FrameRate, FirstUsableRateWinsAndUnusableRatesFallBackToTheDefault)
{
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const double inf = std::numeric_limits<double>::infinity();
	const float fallback = 1.0f / 30.0f;
	struct Case
	{
		double average, base, codec;
		float frameTime;
	};
	const Case cases[] = {
		{25.0, 50.0, 100.0, 1.0f / 25.0f},
		{0.0, 24.0, 100.0, 1.0f / 24.0f},       // no average rate: the base rate
		{0.00001, 0.0, 50.0, 1.0f / 50.0f},     // below 0.000025 counts as none
		{0.0, 0.0, 0.000025, 40000.0f},         // a tiny but usable rate is taken
		{0.0, 0.0, 0.0, fallback},              // nothing declared
		{-5.0, -1.0, -2.0, fallback},
		{nan, nan, nan, fallback},
		{nan, 30000.0 / 1001.0, 0.0, float(1001.0 / 30000.0)},
		{inf, 25.0, 0.0, fallback},             // a frame time of zero never drains the clock
		{0.0, 0.0, 1e300, fallback},
	};
	for (const Case& c : cases)
	{
		const float frameTime = ChooseFrameTime(c.average, c.base, c.codec);
		EXPECT_FLOAT_EQ(frameTime, c.frameTime) << c.average << " " << c.base << " " << c.codec;
		EXPECT_TRUE(std::isfinite(frameTime) && frameTime > 0.0f);
	}
}

TEST(FrameRate, TextureSidesAreTheNextPowersOfTwo)
{
	const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {30, 32}, {40, 64}, {480, 512}, {640, 1024},
		{1024, 1024}, {1080, 2048}, {1920, 2048}, {16384, 16384}};
	for (const auto& [side, expected] : cases)
		EXPECT_EQ(Korvel::Video::TextureSide(side), expected) << side;
}
