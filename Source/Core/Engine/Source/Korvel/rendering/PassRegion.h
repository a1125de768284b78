#pragma once

#include "Korvel/rendering/GraphicsCommandList.h"

namespace Korvel
{
	// Annotation region of one pass: begun on construction, ended when it goes.
	class PassRegion
	{
	public:
		PassRegion(GraphicsCommandList& aList, const char* aName) : myList(aList) { myList.BeginEvent(aName); }
		~PassRegion() { myList.EndEvent(); }
		PassRegion(const PassRegion&) = delete;
		PassRegion& operator=(const PassRegion&) = delete;

	private:
		GraphicsCommandList& myList;
	};
}
