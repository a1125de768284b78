#pragma once
#include <CommonUtilities/Vector3.h>

#include <vector>

namespace Korvel
{
    struct SplinePoint
    {
        CommonUtilities::Vector3<float> position;
        CommonUtilities::Vector3<float> arriveTangent;
        CommonUtilities::Vector3<float> leaveTangent;
    };

    // An open cubic Hermite spline through its points, parametrised from 0 at
    // the first point to n - 1 at the last, with a table that maps arc length
    // to that parameter (20 samples per segment). Sampling clamps the
    // parameter and the length at both ends.
    class HermiteSpline
    {
    public:
        struct ArcLengthEntry
        {
            float length = 0.0f;
            float parameter = 0.0f;
        };

        static constexpr int SamplesPerSegment = 20;

        void AddPoint(const SplinePoint& aPoint) { myPoints.push_back(aPoint); }
        // Points, table and length.
        void Clear();

        CommonUtilities::Vector3<float> SampleAtParameter(float aParameter) const;
        // Only with at least two points; otherwise nothing changes.
        void BuildArcLengthTable();
        // The parameter at arc length s, by the table (0 without one).
        float ParameterAtDistance(float aDistance) const;
        CommonUtilities::Vector3<float> SampleAtDistance(float aDistance) const;

        const std::vector<SplinePoint>& GetPoints() const { return myPoints; }
        const std::vector<ArcLengthEntry>& GetArcLengthTable() const { return myTable; }
        float GetTotalLength() const { return myTotalLength; }

    private:
        std::vector<SplinePoint> myPoints;
        std::vector<ArcLengthEntry> myTable;
        float myTotalLength = 0.0f;
    };
}
