#include <Korvel/level/LevelMatrix.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
	using Matrix = CommonUtilities::Matrix4x4<float>;

	rapidjson::Document Parse(const std::string& aText)
	{
		rapidjson::Document document;
		document.Parse(aText.c_str());
		return document;
	}

	void ExpectMatrix(const Matrix& aActual, const float (&aExpected)[4][4])
	{
		for (int row = 0; row < 4; ++row)
		{
			for (int column = 0; column < 4; ++column)
			{
				EXPECT_FLOAT_EQ(aActual(row, column), aExpected[row][column]) << "row " << row << " column " << column;
			}
		}
	}

	TEST(ReadMatrixFromJson, ExchangesRowsAndComponentsCyclically)
	{
		// Element i holds the value i: each engine cell shows which array element it took.
		const rapidjson::Document counting = Parse("[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]");
		ExpectMatrix(Korvel::ReadMatrixFromJson(counting), { { 5, 6, 4, 7 }, { 9, 10, 8, 11 }, { 1, 2, 0, 3 }, { 13, 14, 12, 15 } });

		// The file's X axis, length 2 along the file's Y axis, becomes engine Z along engine X.
		const rapidjson::Document xAxis = Parse("[0,2,0,0, 0,0,1,0, 1,0,0,0, 0,0,0,1]");
		EXPECT_FLOAT_EQ(Korvel::ReadMatrixFromJson(xAxis)(2, 0), 2.0f);

		const rapidjson::Document translation = Parse("[1,0,0,0,0,1,0,0,0,0,1,0,100,200,300,1]");
		const Matrix placed = Korvel::ReadMatrixFromJson(translation);
		EXPECT_FLOAT_EQ(placed(3, 0), 200.0f);
		EXPECT_FLOAT_EQ(placed(3, 1), 300.0f);
		EXPECT_FLOAT_EQ(placed(3, 2), 100.0f);
	}

	TEST(ReadMatrixFromJson, MalformedArraysGiveTheIdentityWithoutReadingPastTheEnd)
	{
		const char* cases[] = {
			"[1,2,3]",
			"[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14]",
			"[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]",
			"[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,\"15\"]",
			"{\"x\":1}",
			"7",
			"[]",
		};
		for (const char* text : cases)
		{
			const rapidjson::Document document = Parse(text);
			EXPECT_FALSE(Korvel::IsJsonMatrix(document)) << text;
			ExpectMatrix(Korvel::ReadMatrixFromJson(document), { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } });
		}
	}

	TEST(TurnMeshTransform, QuarterTurnAboutLocalUp)
	{
		ExpectMatrix(Korvel::TurnMeshTransform(Matrix()), { { 0, 0, -1, 0 }, { 0, 1, 0, 0 }, { 1, 0, 0, 0 }, { 0, 0, 0, 1 } });

		Matrix c(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
		ExpectMatrix(Korvel::TurnMeshTransform(c), { { -9, -10, -11, 4 }, { 5, 6, 7, 8 }, { 1, 2, 3, 12 }, { 13, 14, 15, 16 } });
	}
}
