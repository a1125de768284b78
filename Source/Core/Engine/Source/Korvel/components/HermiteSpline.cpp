/*
 * Evaluates an open cubic Hermite spline and lets callers move along it by distance instead of by
 * parameter. SampleAtParameter blends the two points of one segment and their tangents.
 * BuildArcLengthTable walks the curve in small steps through SampleAtParameter and adds up the
 * chord lengths into a table of (length, parameter) pairs. ParameterAtDistance searches that table
 * and interpolates linearly, and SampleAtDistance chains the two. AddPoint does not touch the
 * table, so distance queries follow the points as they were at the last BuildArcLengthTable; Clear
 * empties everything.
 */
#include <Korvel/components/HermiteSpline.h>

#include <algorithm>

namespace Korvel
{
    namespace
    {
        using Vector3f = CommonUtilities::Vector3<float>;

        // The segment a (to a + 1) and the local t of a parameter, clamped to the spline.
        void Locate(float aParameter, std::size_t aCount, std::size_t& aSegment, float& aT)
        {
            // Callers must pass at least two points, or aCount - 2 would wrap. With 4 points a
            // parameter of 3 clamps to 3 and gives segment 3, which is moved back to segment 2
            // with t = 1, so the last point is reached without reading past the end; 1.25 gives
            // segment 1, t 0.25, and a negative parameter gives segment 0, t 0.
            const float last = static_cast<float>(aCount - 1);
            const float u = std::clamp(aParameter, 0.0f, last);
            std::size_t a = static_cast<std::size_t>(u);
            if (a >= aCount - 1)
            {
                a = aCount - 2;
            }
            aSegment = a;
            aT = u - static_cast<float>(a);
        }
    }

    void HermiteSpline::Clear()
    {
        myPoints.clear();
        myTable.clear();
        myTotalLength = 0.0f;
    }

    Vector3f HermiteSpline::SampleAtParameter(float aParameter) const
    {
        if (myPoints.empty())
        {
            return {};
        }
        if (myPoints.size() == 1)
        {
            return myPoints.front().position;
        }
        std::size_t a = 0;
        float t = 0.0f;
        Locate(aParameter, myPoints.size(), a, t);
        const SplinePoint& p0 = myPoints[a];
        const SplinePoint& p1 = myPoints[a + 1];
        // The Hermite basis weights give p0 at t = 0 and p1 at t = 1. At t = 0.5 they are h00 =
        // 0.5, h01 = 0.5, h10 = 0.125 and h11 = -0.125. Tangents are used as stored, with no
        // scaling by segment length.
        const float t2 = t * t;
        const float t3 = t2 * t;
        const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
        const float h01 = 3.0f * t2 - 2.0f * t3;
        const float h10 = t3 - 2.0f * t2 + t;
        const float h11 = t3 - t2;
        return p0.position * h00 + p1.position * h01 + p0.leaveTangent * h10 + p1.arriveTangent * h11;
    }

    void HermiteSpline::BuildArcLengthTable()
    {
        if (myPoints.size() < 2)
        {
            return;
        }
        myTable.clear();
        // The leading (0, 0) entry gives distance lookups a lower bracket. With 3 points the table
        // ends with 2 × 20 + 1 = 41 entries, and its last parameter is 2.
        myTable.push_back({ 0.0f, 0.0f });
        float length = 0.0f;
        Vector3f previous = SampleAtParameter(0.0f);
        for (std::size_t i = 0; i + 1 < myPoints.size(); ++i)
        {
            for (int j = 1; j <= SamplesPerSegment; ++j)
            {
                // Because j starts at 1, the sample at the end of segment i (u = i + 1) is not
                // repeated as the start of the next segment. Chords slightly underestimate the
                // true length of a curved piece.
                const float u = static_cast<float>(i) + static_cast<float>(j) / static_cast<float>(SamplesPerSegment);
                const Vector3f sample = SampleAtParameter(u);
                length += (sample - previous).Length();
                previous = sample;
                myTable.push_back({ length, u });
            }
        }
        myTotalLength = length;
    }

    float HermiteSpline::ParameterAtDistance(float aDistance) const
    {
        if (myTable.empty())
        {
            return 0.0f;
        }
        if (aDistance >= myTotalLength)
        {
            return myTable.back().parameter;
        }
        if (aDistance <= 0.0f)
        {
            return 0.0f;
        }
        // Because 0 < aDistance < total here, this finds the first entry with a strictly greater
        // length. For example, with lengths 0, 1, 2.5 at parameters 0, 0.05, 0.1, a distance of
        // 1.75 brackets 1 and 2.5: fraction 0.75 / 1.5 = 0.5, parameter 0.075.
        const auto after = std::upper_bound(myTable.begin(), myTable.end(), aDistance,
                                            [](float aValue, const ArcLengthEntry& aEntry) { return aValue < aEntry.length; });
        if (after == myTable.begin() || after == myTable.end())
        {
            return after == myTable.end() ? myTable.back().parameter : 0.0f;
        }
        const ArcLengthEntry& before = *(after - 1);
        const float span = after->length - before.length;
        // Samples that coincide give a span near zero, and dividing by it would blow up.
        if (span <= 1e-5f)
        {
            return before.parameter;
        }
        const float fraction = (aDistance - before.length) / span;
        return before.parameter + (after->parameter - before.parameter) * fraction;
    }

    Vector3f HermiteSpline::SampleAtDistance(float aDistance) const
    {
        // Without a table this returns the origin even when points exist.
        if (myTable.empty())
        {
            return {};
        }
        return SampleAtParameter(ParameterAtDistance(aDistance));
    }
}
