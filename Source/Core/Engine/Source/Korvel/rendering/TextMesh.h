#pragma once
// A piece of screen text: its string, font, size, colour, position and z
// order, turned into one textured quad per glyph in font units. The
// transform scales font units to pixels (y down) and places the text.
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

		const std::string& GetName() const { return myName; }
		const std::string& GetText() const { return myText; }
		const std::string& GetFontName() const { return myFontName; }
		const Font* GetFont() const { return myFont; }
		CommonUtilities::Vector2<float> GetPosition() const { return myPosition; }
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
