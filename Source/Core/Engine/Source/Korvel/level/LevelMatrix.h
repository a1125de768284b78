#pragma once

#include <Korvel/core/JsonDocument.h>

#include <CommonUtilities/Matrix4x4.h>

namespace Korvel
{
	// A level file's 16-number matrix in engine axes. The editor's axes map
	// cyclically (engine X = file Y, Y = file Z, Z = file X), in the rows and
	// in each row's components; the fourth row and column keep their places.
	// Anything but an array of exactly 16 numbers gives the identity.
	CommonUtilities::Matrix4x4<float> ReadMatrixFromJson(const JsonValue& aArray);

	// True for an array of exactly 16 numbers.
	bool IsJsonMatrix(const JsonValue& aValue);

	// The quarter turn about the local up axis that mesh models need: local X
	// becomes C's negated Z axis and local Z becomes C's X axis.
	CommonUtilities::Matrix4x4<float> TurnMeshTransform(const CommonUtilities::Matrix4x4<float>& aTransform);
}
