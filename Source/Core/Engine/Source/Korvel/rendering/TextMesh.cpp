#include <Korvel/rendering/TextMesh.h>

namespace Korvel
{
	namespace
	{
		// Font size in points to pixels (96 / 72).
		constexpr float PointsToPixels = 1.3333334f;
	}

	TextMesh::TextMesh(std::string_view aName)
		: myName(aName)
	{
		RebuildTransform();
	}

	void TextMesh::SetText(std::string_view aText)
	{
		myText = aText;
		myDirty = true;
	}

	void TextMesh::SetPosition(float aX, float aY)
	{
		myPosition = { aX, aY };
		RebuildTransform();
	}

	void TextMesh::SetSize(float aSize)
	{
		mySize = aSize;
		RebuildTransform();
	}

	void TextMesh::RebuildTransform()
	{
		const float scale = mySize * PointsToPixels;
		myTransform = CommonUtilities::Matrix4x4<float>(
			scale, 0.0f, 0.0f, 0.0f,
			0.0f, -scale, 0.0f, 0.0f,
			0.0f, 0.0f, 1.0f, 0.0f,
			myPosition.x, myPosition.y, 0.0f, 1.0f);
	}
}
