#pragma once

// Everything of the math library in one include.
#include <CommonUtilities/FrustumPlane.h>
#include <CommonUtilities/MathConstants.h>
#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Quaternion.h>
#include <CommonUtilities/TransformMath.h>
#include <CommonUtilities/Vector2.h>
#include <CommonUtilities/Vector3.h>
#include <CommonUtilities/Vector4.h>
