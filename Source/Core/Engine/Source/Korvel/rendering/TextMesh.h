#pragma once
// A piece of screen text: its string, size, colour, position and z order.
#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector2.h>
#include <CommonUtilities/Vector4.h>

#include <string>
#include <string_view>

namespace Korvel
{
	// Fonts, glyph quads and their buffers come with the renderer's text
	// pass; until then a text mesh is the data the pass will read. The
	// transform scales font units to pixels (y down) and places the text.
	class TextMesh
	{
	public:
		static constexpr const char* DefaultFont = "king";
		static constexpr float DefaultSize = 25.0f;

		explicit TextMesh(std::string_view aName = {});

		void SetText(std::string_view aText);
		// Pixels from the output's top-left corner.
		void SetPosition(float aX, float aY);
		void SetSize(float aSize);
		void SetColor(const CommonUtilities::Vector4<float>& aColor) { myColor = aColor; }
		void SetZOrder(float aZOrder) { myZOrder = aZOrder; }
		void SetFont(std::string_view aFont) { myFontName = aFont; }
		void SetName(std::string_view aName) { myName = aName; }

		const std::string& GetName() const { return myName; }
		const std::string& GetText() const { return myText; }
		const std::string& GetFontName() const { return myFontName; }
		CommonUtilities::Vector2<float> GetPosition() const { return myPosition; }
		float GetZOrder() const { return myZOrder; }
		float GetSize() const { return mySize; }
		const CommonUtilities::Vector4<float>& GetColor() const { return myColor; }
		CommonUtilities::Matrix4x4<float> GetTransform() const { return myTransform; }
		bool IsDirty() const { return myDirty; }
		void ClearDirty() { myDirty = false; }

	private:
		void RebuildTransform();

		CommonUtilities::Vector2<float> myPosition{};
		float myZOrder = 0.0f;
		float mySize = DefaultSize;
		CommonUtilities::Vector4<float> myColor{ 1.0f, 1.0f, 1.0f, 1.0f };
		CommonUtilities::Matrix4x4<float> myTransform;
		std::string myFontName = DefaultFont;
		bool myDirty = true;
		std::string myName;
		std::string myText;
	};
}
