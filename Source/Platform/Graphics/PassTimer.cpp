/*
 * Measures process CPU time and wall time for named, nested regions of the frame when
 * KORVEL_PASS_TIMES is set. Begin pushes an entry onto myStack and End pops the most recent one,
 * so calls must nest. Rows are keyed by the slash-joined path of the regions open at Begin.
 * FramePresented adds the frame's own times, writes the per-frame averages (either every 10 frames
 * or when a window completes) and resets the totals at the end of each window.
 */
#include "Platform/Graphics/PassTimer.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Gfx
{
	namespace
	{
		double Clock(clockid_t aClock)
		{
			timespec now{};
			clock_gettime(aClock, &now);
			// The result is in milliseconds. For example, 2 s plus 500000 ns gives 2000.5.
			return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
		}
	}

	PassTimer::PassTimer()
	{
		if (const char* output = std::getenv("KORVEL_PASS_TIMES"); output != nullptr && *output != '\0')
		{
			myOn = true;
			myOutput = output;
			myFrameCpuStart = Clock(CLOCK_PROCESS_CPUTIME_ID);
			myFrameWallStart = Clock(CLOCK_MONOTONIC);
			// A value that is missing, zero, negative or not a number keeps the default rolling
			// mode with a window of 100 frames.
			if (const char* window = std::getenv("KORVEL_PASS_TIMES_WINDOW"); window != nullptr && std::atoi(window) > 0)
			{
				myWindow = uint64_t(std::atoi(window));
				myWholeWindows = true;
			}
		}
	}

	PassTimer::~PassTimer()
	{
		// In whole-window mode a table is written only once its window is complete, so a partial
		// window at exit is dropped.
		if (myOn && myFrames > 0 && !myWholeWindows)
			Write();
	}

	void PassTimer::Begin(const char* aName)
	{
		if (!myOn)
			return;
		glFinish();
		std::string path = myStack.empty() ? std::string() : myRows[myStack.back().myRow].myPath + "/";
		path += aName;
		size_t row = 0;
		// The search is linear and rows stay in first-seen order, which is also the order in which
		// they are printed.
		while (row < myRows.size() && myRows[row].myPath != path)
			++row;
		if (row == myRows.size())
			myRows.push_back(Row{path});
		myStack.push_back(Open{row, Clock(CLOCK_PROCESS_CPUTIME_ID), Clock(CLOCK_MONOTONIC)});
	}

	void PassTimer::End()
	{
		if (!myOn || myStack.empty())
			return;
		glFinish();
		// The entry is copied before pop_back, because pop_back destroys the element that back()
		// refers to.
		const Open open = myStack.back();
		myStack.pop_back();
		Row& row = myRows[open.myRow];
		row.myCpuMs += Clock(CLOCK_PROCESS_CPUTIME_ID) - open.myCpuStart;
		row.myWallMs += Clock(CLOCK_MONOTONIC) - open.myWallStart;
		++row.myCount;
	}

	void PassTimer::FramePresented()
	{
		if (!myOn)
			return;
		const double cpu = Clock(CLOCK_PROCESS_CPUTIME_ID);
		const double wall = Clock(CLOCK_MONOTONIC);
		myFrameCpuMs += cpu - myFrameCpuStart;
		myFrameWallMs += wall - myFrameWallStart;
		myFrameCpuStart = cpu;
		myFrameWallStart = wall;
		// Each table covers up to 100 frames, so a level's frames are not
		// averaged with the menu's; it is written every 10 frames, so a short
		// run or one that ends without clean-up still leaves one.
		++myFrames;
		// In rolling mode a table is written every 10th frame. In whole-window mode it is written
		// only once myFrames reaches myWindow.
		if (myWholeWindows ? myFrames == myWindow : myFrames % 10 == 0)
			Write();
		// In rolling mode myWindow stays 100, so the averages restart every 100 frames. Row paths
		// are kept so that row indices stay stable.
		if (myFrames == myWindow)
		{
			myFrames = 0;
			myFrameCpuMs = myFrameWallMs = 0.0;
			for (Row& row : myRows)
				row = Row{row.myPath};
		}
	}

	void PassTimer::Write()
	{
		std::string text = fmt::format("pass times over {} frames (ms per frame: process CPU, wall)\n", myFrames);
		// All figures are divided by myFrames, and every call shown here happens after at least
		// one frame.
		text += fmt::format("  {:<48} {:9.2f} {:9.2f}\n", "whole frame", myFrameCpuMs / double(myFrames), myFrameWallMs / double(myFrames));
		for (const Row& row : myRows)
			text += fmt::format("  {:<48} {:9.2f} {:9.2f}\n", row.myPath, row.myCpuMs / double(myFrames), row.myWallMs / double(myFrames));
		if (myOutput == "1")
		{
			std::fputs(text.c_str(), stderr);
			return;
		}
		// Written whole each time, so a reader never sees half a table.
		const std::string temporary = myOutput + ".tmp";
		if (std::FILE* file = std::fopen(temporary.c_str(), "w"))
		{
			std::fputs(text.c_str(), file);
			// The rename happens only after a successful close, so the output path always holds a
			// complete table.
			if (std::fclose(file) == 0)
				std::rename(temporary.c_str(), myOutput.c_str());
		}
	}
}
