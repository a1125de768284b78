#pragma once
// A piece of screen text: its string, font, size, colour, position and z
// order, turned into one textured quad per glyph in font units. The
// transform scales font units to pixels (y down) and places the text.
// A text may be anchored (placed by its measured block rather than its pen
// origin) and may be laid out for an output size other than the one it is
// drawn to (canvas texts are placed in pixels of the layout they were made
// for, then scaled with the output as sprites are).
#include "Korvel/rendering/Buffer.h"
#include "Korvel/rendering/MeshVertex.h"

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector2.h>
#include <CommonUtilities/Vector4.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel
{
	struct Font;
	class Material;

	class TextMesh
	{
	public:
		static constexpr const char* DefaultFont = "king";
		static constexpr float DefaultSize = 25.0f;

		// Takes the font "king" from the renderer's table (none when the
		// renderer has no such font yet; the font is then looked up again by
		// name when the quads are built).
		explicit TextMesh(std::string_view aName = {});

		// Replaces the text; the quads are rebuilt at the next upload (the
		// same text again changes nothing).
		void SetText(std::string_view aText);
		// Pixels from the output's top-left corner; rebuilds the transform.
		void SetPosition(float aX, float aY);
		// Places the text so that the position is the point at aAnchor of its
		// block: across the widest line's advance, down from the first line's
		// ascent to the last line's baseline ((0, 0) top left, (0.5, 0.5) the
		// middle). Without an anchor the pen starts at the position and the
		// first baseline lies one line height below it.
		void SetAnchor(const CommonUtilities::Vector2<float>& aAnchor);
		// The output size, in pixels, that position and size are given in;
		// the text is scaled per axis from it to the output it is drawn to.
		// (0, 0), the default, draws in the output's own pixels.
		void SetLayoutSize(const CommonUtilities::Vector2<float>& aSize) { myLayoutSize = aSize; }
		void SetSize(float aSize);
		// The colour is baked into the quads: it shows from the next rebuild.
		void SetColor(const CommonUtilities::Vector4<float>& aColor) { myColor = aColor; }
		void SetZOrder(float aZOrder) { myZOrder = aZOrder; }
		// The renderer's font of that name (none when it has no such font);
		// shows from the next rebuild.
		void SetFont(std::string_view aFont);
		// A font held elsewhere (not in the renderer's table).
		void SetFont(const Font* aFont) { myFont = aFont; }
		void SetMaterial(std::shared_ptr<Material> aMaterial) { myMaterial = std::move(aMaterial); }
		void SetName(std::string_view aName) { myName = aName; }

		// Rebuilds vertices and indices from text, font and colour: a byte
		// selects a glyph, a line feed starts the next line one line height
		// lower, a space advances by the space glyph, a byte without a glyph
		// is skipped. Without a font there are no quads.
		void BuildGlyphQuads();

		// Font units to pixels of an output of that size: the transform, then
		// the scale from the layout size to the output.
		CommonUtilities::Matrix4x4<float> GetOutputTransform(float aOutputWidth, float aOutputHeight) const;
		// The block the anchor refers to, in font units (y up, pen origin):
		// {left, top, right, bottom}; all zero without a font.
		CommonUtilities::Vector4<float> MeasureBlock() const;

		const std::string& GetName() const { return myName; }
		const std::string& GetText() const { return myText; }
		const std::string& GetFontName() const { return myFontName; }
		const Font* GetFont() const { return myFont; }
		CommonUtilities::Vector2<float> GetPosition() const { return myPosition; }
		CommonUtilities::Vector2<float> GetLayoutSize() const { return myLayoutSize; }
		bool IsAnchored() const { return myIsAnchored; }
		CommonUtilities::Vector2<float> GetAnchor() const { return myAnchor; }
		float GetZOrder() const { return myZOrder; }
		float GetSize() const { return mySize; }
		const CommonUtilities::Vector4<float>& GetColor() const { return myColor; }
		CommonUtilities::Matrix4x4<float> GetTransform() const { return myTransform; }
		const std::shared_ptr<Material>& GetMaterial() const { return myMaterial; }
		const std::vector<MeshVertex>& GetVertices() const { return myVertices; }
		const std::vector<uint32_t>& GetIndices() const { return myIndices; }
		Buffer& GetVertexBuffer() { return myVertexBuffer; }
		Buffer& GetIndexBuffer() { return myIndexBuffer; }
		bool IsDirty() const { return myDirty; }
		void ClearDirty() { myDirty = false; }

	private:
		void RebuildTransform();

		CommonUtilities::Vector2<float> myPosition{};
		CommonUtilities::Vector2<float> myAnchor{};
		CommonUtilities::Vector2<float> myLayoutSize{};
		bool myIsAnchored = false;
		float myZOrder = 0.0f;
		float mySize = DefaultSize;
		CommonUtilities::Vector4<float> myColor{ 1.0f, 1.0f, 1.0f, 1.0f };
		CommonUtilities::Matrix4x4<float> myTransform;
		const Font* myFont = nullptr;
		std::shared_ptr<Material> myMaterial;
		std::vector<MeshVertex> myVertices;
		std::vector<uint32_t> myIndices;
		Buffer myVertexBuffer;
		Buffer myIndexBuffer;
		bool myDirty = true;
		std::string myName;
		std::string myText;
		std::string myFontName = DefaultFont;
	};
}
