/*
 * Converts level file matrices to engine axes by reordering both rows and columns through one
 * index table, and turns mesh transforms a quarter turn.
 */
#include <Korvel/level/LevelMatrix.h>

namespace Korvel
{
	namespace
	{
		// Array element for engine (row, column): rows and columns both
		// exchange 0<-1, 1<-2, 2<-0; the fourth stays.
		constexpr int theFileIndex[4] = { 1, 2, 0, 3 };
	}

	bool IsJsonMatrix(const JsonValue& aValue)
	{
		if (!aValue.IsArray() || aValue.Size() != 16)
		{
			return false;
		}
		for (const JsonValue& element : aValue.GetArray())
		{
			if (!element.IsNumber())
			{
				return false;
			}
		}
		return true;
	}

	CommonUtilities::Matrix4x4<float> ReadMatrixFromJson(const JsonValue& aArray)
	{
		CommonUtilities::Matrix4x4<float> result;
		if (!IsJsonMatrix(aArray))
		{
			return result;
		}
		for (int row = 0; row < 4; ++row)
		{
			for (int column = 0; column < 4; ++column)
			{
				// Example: engine (0,0) reads file element 1*4+1 = 5, engine (0,3) reads 1*4+3 =
				// 7, and (3,3) stays at 15.
				const rapidjson::SizeType index = static_cast<rapidjson::SizeType>(theFileIndex[row] * 4 + theFileIndex[column]);
				result(row, column) = static_cast<float>(aArray[index].GetDouble());
			}
		}
		return result;
	}

	CommonUtilities::Matrix4x4<float> TurnMeshTransform(const CommonUtilities::Matrix4x4<float>& aC)
	{
		CommonUtilities::Matrix4x4<float> turned = aC;
		// Rows 0 and 2 trade places, with the old row 2 negated; rows 1 and 3 keep the values from
		// the copy.
		turned(0, 0) = -aC(2, 0);
		turned(0, 1) = -aC(2, 1);
		turned(0, 2) = -aC(2, 2);
		turned(0, 3) = aC(0, 3);
		turned(2, 0) = aC(0, 0);
		turned(2, 1) = aC(0, 1);
		turned(2, 2) = aC(0, 2);
		turned(2, 3) = aC(2, 3);
		return turned;
	}
}
