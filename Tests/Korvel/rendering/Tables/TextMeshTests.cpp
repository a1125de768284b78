// Text meshes without a GPU: glyph quads from a font built in the test.
#include <Korvel/rendering/Font.h>
#include <Korvel/rendering/TextMesh.h>

#include <gtest/gtest.h>

using namespace Korvel;

namespace
{
	// Glyphs 'A' and 'B' one unit wide, a space of advance 0.5, line height 2.
	Font MakeFont(bool aWithSpace)
	{
		Font font;
		font.myLineHeight = 2.0f;
		for (const char code : {'A', 'B'})
		{
			Glyph glyph;
			glyph.myCode = code;
			glyph.myAdvance = 1.25f;
			glyph.myPlaneLeft = 0.0f;
			glyph.myPlaneRight = 1.0f;
			glyph.myPlaneBottom = 0.0f;
			glyph.myPlaneTop = 1.5f;
			glyph.myAtlasLeft = code == 'A' ? 0.0f : 0.5f;
			glyph.myAtlasRight = code == 'A' ? 0.5f : 1.0f;
			glyph.myAtlasBottom = 0.25f;
			glyph.myAtlasTop = 0.75f;
			font.myGlyphs[uint8_t(code)] = glyph;
		}
		if (aWithSpace)
		{
			Glyph space;
			space.myCode = ' ';
			space.myAdvance = 0.5f;
			font.myGlyphs[uint8_t(' ')] = space;
		}
		return font;
	}
}

TEST(TextMesh, GlyphQuadsFollowPenAndLines)
{
	struct Case
	{
		const char* text;
		bool spaceGlyph;
		size_t quads;
		float secondX;  // left edge of the second quad
		float secondTop;
	};
	// The first baseline lies one line height below the origin: a glyph's top
	// 1.5 sits at 1.5 - 2 = -0.5.
	const Case cases[] = {
		{"AB", true, 2, 1.25f, -0.5f},
		{"A B", true, 2, 1.75f, -0.5f},
		{"A B", false, 2, 1.25f, -0.5f},
		{"A\nB", true, 2, 0.0f, -2.5f},
		{"A\x01" "B", true, 2, 1.25f, -0.5f},
	};
	for (const Case& c : cases)
	{
		const Font font = MakeFont(c.spaceGlyph);
		TextMesh text("Caption");
		text.SetFont(&font);
		text.SetColor({1.0f, 0.5f, 0.25f, 1.0f});
		text.SetText(c.text);
		text.BuildGlyphQuads();
		ASSERT_EQ(text.GetVertices().size(), c.quads * 4) << c.text;
		ASSERT_EQ(text.GetIndices().size(), c.quads * 6) << c.text;
		const MeshVertex& second = text.GetVertices()[4];
		EXPECT_FLOAT_EQ(second.position.x, c.secondX) << c.text;
		EXPECT_FLOAT_EQ(second.position.y, c.secondTop) << c.text;
		EXPECT_FLOAT_EQ(second.color.y, 0.5f) << c.text;
		EXPECT_EQ(text.GetIndices()[6], 4u) << c.text;
		EXPECT_EQ(text.GetIndices()[11], 7u) << c.text;
	}

	const Font font = MakeFont(true);
	TextMesh text("Caption");
	text.SetFont(&font);
	text.SetText("A");
	text.BuildGlyphQuads();
	// Corners top left, top right, bottom right, bottom left; v is 1 - atlas y.
	const float expected[4][4] = {{0, -0.5f, 0, 0.25f}, {1, -0.5f, 0.5f, 0.25f}, {1, -2, 0.5f, 0.75f}, {0, -2, 0, 0.75f}};
	for (int i = 0; i < 4; ++i)
	{
		const MeshVertex& vertex = text.GetVertices()[size_t(i)];
		EXPECT_FLOAT_EQ(vertex.position.x, expected[i][0]) << i;
		EXPECT_FLOAT_EQ(vertex.position.y, expected[i][1]) << i;
		EXPECT_FLOAT_EQ(vertex.uv0.x, expected[i][2]) << i;
		EXPECT_FLOAT_EQ(vertex.uv0.y, expected[i][3]) << i;
	}
}

TEST(TextMesh, TransformScalesPointsToPixels)
{
	TextMesh text("Caption");
	text.SetSize(30.0f);
	text.SetPosition(10.0f, 20.0f);
	const CommonUtilities::Matrix4x4<float> transform = text.GetTransform();
	EXPECT_NEAR(transform(0, 0), 40.0f, 1e-4f);
	EXPECT_NEAR(transform(1, 1), -40.0f, 1e-4f);
	EXPECT_EQ(transform(3, 0), 10.0f);
	EXPECT_EQ(transform(3, 1), 20.0f);
	EXPECT_TRUE(text.IsDirty());

	// Without any font there are no quads.
	text.SetText("AB");
	text.BuildGlyphQuads();
	EXPECT_TRUE(text.GetVertices().empty());
}

// Setting the text it already shows leaves a built text clean, so a text set
// every frame is not rebuilt and uploaded again; another text dirties it.
TEST(TextMesh, OnlyANewTextNeedsARebuild)
{
	TextMesh text("Caption");
	text.SetText("12");
	text.ClearDirty();
	text.SetText("12");
	EXPECT_FALSE(text.IsDirty());
	text.SetText("11");
	EXPECT_TRUE(text.IsDirty());
	EXPECT_EQ(text.GetText(), "11");
}

// An anchored text puts that point of its block (widest advance across,
// first ascent down to last baseline) at its position; the quads move, the
// transform does not.
TEST(TextMesh, AnAnchorPlacesTheMeasuredBlock)
{
	struct Case
	{
		const char* text;
		float anchorX, anchorY;
		float firstLeft, firstTop;  // the first quad's top-left corner
		float lastRight, lastBottom;  // the last quad's bottom-right corner
	};
	// Font: ascent 1.5, line height 2, 'A' and 'B' advance 1.25 and are 1
	// wide and 1.5 tall on the baseline. "AB" is 2.5 wide; its block runs
	// from -0.5 (ascent) to -2 (baseline) before it is moved.
	const Case cases[] = {
		{"AB", 0.0f, 0.0f, 0.0f, 0.0f, 2.25f, -1.5f},
		{"AB", 0.5f, 0.5f, -1.25f, 0.75f, 1.0f, -0.75f},
		{"AB", 1.0f, 1.0f, -2.5f, 1.5f, -0.25f, 0.0f},
		// Two lines: the widest sets the width, the block ends on the last baseline.
		{"A\nAB", 0.5f, 0.5f, -1.25f, 1.75f, 1.0f, -1.75f},
	};
	for (const Case& c : cases)
	{
		Font font = MakeFont(true);
		font.myAscender = 1.5f;
		TextMesh text("Label");
		text.SetFont(&font);
		text.SetText(c.text);
		text.SetPosition(100.0f, 50.0f);
		text.SetAnchor({c.anchorX, c.anchorY});
		EXPECT_TRUE(text.IsDirty());
		text.BuildGlyphQuads();
		ASSERT_GE(text.GetVertices().size(), 8u) << c.text;
		const MeshVertex& first = text.GetVertices().front();
		const MeshVertex& last = text.GetVertices()[text.GetVertices().size() - 2];
		EXPECT_FLOAT_EQ(first.position.x, c.firstLeft) << c.text << " " << c.anchorX;
		EXPECT_FLOAT_EQ(first.position.y, c.firstTop) << c.text << " " << c.anchorY;
		EXPECT_FLOAT_EQ(last.position.x, c.lastRight) << c.text << " " << c.anchorX;
		EXPECT_FLOAT_EQ(last.position.y, c.lastBottom) << c.text << " " << c.anchorY;
		EXPECT_EQ(text.GetTransform()(3, 0), 100.0f);
	}
}

// A text laid out for one output size scales per axis, position and glyphs
// alike, to the output it is drawn to; without a layout size it keeps the
// output's own pixels.
TEST(TextMesh, ALayoutSizeScalesTheTextWithTheOutput)
{
	struct Case
	{
		float layoutWidth, layoutHeight;
		float outputWidth, outputHeight;
		float scaleX, scaleY;
	};
	const Case cases[] = {
		{1920.0f, 1080.0f, 1280.0f, 720.0f, 2.0f / 3.0f, 2.0f / 3.0f},
		{1920.0f, 1080.0f, 1920.0f, 1080.0f, 1.0f, 1.0f},
		{1920.0f, 1080.0f, 320.0f, 240.0f, 1.0f / 6.0f, 2.0f / 9.0f},
		{0.0f, 0.0f, 1280.0f, 720.0f, 1.0f, 1.0f},
	};
	for (const Case& c : cases)
	{
		TextMesh text("Label");
		text.SetSize(30.0f);
		text.SetPosition(960.0f, 540.0f);
		text.SetLayoutSize({c.layoutWidth, c.layoutHeight});
		const CommonUtilities::Matrix4x4<float> output = text.GetOutputTransform(c.outputWidth, c.outputHeight);
		EXPECT_NEAR(output(0, 0), 40.0f * c.scaleX, 1e-3f) << c.outputWidth;
		EXPECT_NEAR(output(1, 1), -40.0f * c.scaleY, 1e-3f) << c.outputWidth;
		EXPECT_NEAR(output(3, 0), 960.0f * c.scaleX, 1e-3f) << c.outputWidth;
		EXPECT_NEAR(output(3, 1), 540.0f * c.scaleY, 1e-3f) << c.outputWidth;
	}
}
