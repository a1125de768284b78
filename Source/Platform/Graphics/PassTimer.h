#pragma once
// Optional per-region cost of the replayed frames, for finding where the
// frame goes on a software rasteriser. Off unless KORVEL_PASS_TIMES is set
// (to a file path, or to 1 for standard error). Each region waits for the
// GL work before it and after it (glFinish) and is charged the process CPU
// time between, so the figures include every rasteriser thread. That
// serialises the frame: use it to compare passes, not to measure frame rate.
// KORVEL_PASS_TIMES_WINDOW=N averages over windows of N frames instead, each
// written once it is complete (a steadier figure over a moving view).
#include <cstdint>
#include <string>
#include <vector>

namespace Gfx
{
	class PassTimer
	{
	public:
		PassTimer();
		~PassTimer();

		bool IsOn() const { return myOn; }
		void Begin(const char* aName);
		void End();
		// A frame was presented; the averages over the last (up to) 100 frames
		// are written every 10 frames.
		void FramePresented();

	private:
		struct Open
		{
			size_t myRow = 0;
			double myCpuStart = 0.0;
			double myWallStart = 0.0;
		};
		struct Row
		{
			std::string myPath;
			double myCpuMs = 0.0;
			double myWallMs = 0.0;
			uint64_t myCount = 0;
		};
		void Write();

		bool myOn = false;
		std::string myOutput;
		std::vector<Open> myStack;
		std::vector<Row> myRows;
		double myFrameCpuStart = 0.0;
		double myFrameWallStart = 0.0;
		double myFrameCpuMs = 0.0;
		double myFrameWallMs = 0.0;
		uint64_t myFrames = 0;
		uint64_t myWindow = 100;
		bool myWholeWindows = false;
	};
}
