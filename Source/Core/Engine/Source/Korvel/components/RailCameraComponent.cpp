/*
 * Drives a camera actor along a rail placed by the level. Deserialize reads two Hermite tracks and
 * a start speed from the level entry. Rebuild builds the tracks' arc-length tables and resets
 * distance and speed. Update then advances the camera each frame: the dolly track is sampled by
 * distance travelled, and the resulting progress (distance over dolly length) both picks the next
 * speed from the curve keyed in OnCreate and maps onto the look-at track's parameter range. The
 * look-at point is smoothed towards its target and the camera matrix is built to face it, which
 * happens only once both tracks exist and SetRunning(true) has been called.
 */
#include <Korvel/components/RailCameraComponent.h>

#include <Korvel/components/LevelProperties.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

namespace Korvel
{
    namespace
    {
        using Vector3f = CommonUtilities::Vector3<float>;
        constexpr const char* theComponentName = "Rail camera";

        // One track's points; false (with a line) when a point is not three vectors.
        bool ReadTrack(const JsonValue& aDescription, const char* aName, HermiteSpline& aTrack)
        {
            // An absent member is not an error: the track simply stays empty, which later keeps
            // HasTrack false.
            const auto points = aDescription.FindMember(aName);
            if (points == aDescription.MemberEnd())
            {
                return true;
            }
            if (!points->value.IsArray())
            {
                fmt::print("{}: \"{}\" is not an array of points\n", theComponentName, aName);
                return false;
            }
            for (const JsonValue& point : points->value.GetArray())
            {
                SplinePoint read;
                // Yields null for a point that is not an object or that lacks the member, so
                // ReadVector sees every malformed case through one path.
                const auto member = [&point](const char* aMember) -> const JsonValue* {
                    if (!point.IsObject())
                    {
                        return nullptr;
                    }
                    const auto found = point.FindMember(aMember);
                    return found != point.MemberEnd() ? &found->value : nullptr;
                };
                // The short-circuit stops at the first bad vector, and the point is added only
                // when all three vectors were read.
                if (!LevelProperties::ReadVector(member("pointPosition"), read.position, theComponentName, aName) ||
                    !LevelProperties::ReadVector(member("arriveTangent"), read.arriveTangent, theComponentName, aName) ||
                    !LevelProperties::ReadVector(member("leaveTangent"), read.leaveTangent, theComponentName, aName))
                {
                    return false;
                }
                aTrack.AddPoint(read);
            }
            return true;
        }
    }

    void RailCameraComponent::OnCreate()
    {
        // Progress to speed in units per second.
        static constexpr std::pair<float, float> keys[] = {
            { 0.0f, 300.0f }, { 0.5f, 750.0f }, { 0.8f, 200.0f }, { 0.9f, 800.0f }, { 0.99f, 15.0f }, { 1.0f, 1800.0f },
        };
        for (const auto& [progress, speed] : keys)
        {
            // Keys sit on the curve's integer time axis, so each progress fraction is scaled by
            // Curve<float>::TimeScale, while Update passes Evaluate a progress between 0 and 1.
            mySpeedCurve.SetKey(static_cast<int32_t>(progress * static_cast<float>(Curve<float>::TimeScale)), speed);
        }
    }

    void RailCameraComponent::Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& /*aTransform*/)
    {
        // Clearing first makes a second Deserialize replace the tracks instead of appending points
        // to them.
        myDollyTrack.Clear();
        myLookAtTrack.Clear();

        const JsonValue* description = nullptr;
        LevelProperties::ForEach(aEntry, [&description](std::string_view aName, const JsonValue* aValue) {
            // Only the first "CameraDollyPath" property is used; later ones with that name are
            // ignored.
            if (description == nullptr && aName == "CameraDollyPath" && aValue != nullptr)
            {
                description = aValue;
            }
        });
        if (description == nullptr)
        {
            return;
        }
        if (!description->IsObject())
        {
            fmt::print("{}: \"CameraDollyPath\" is not an object; the rail has no track\n", theComponentName);
            return;
        }
        const auto speed = description->FindMember("speedKorvel");
        if (speed != description->MemberEnd())
        {
            // A value that fails to read leaves the previous start speed, which Deserialize does
            // not reset.
            float value = myStartSpeed;
            if (LevelProperties::ReadNumber(&speed->value, value, theComponentName, "speedKorvel"))
            {
                // Zero or negative speeds become 100: a "speedKorvel" of -5 gives a start speed of
                // 100, one of 250 stays 250.
                myStartSpeed = value <= 0.0f ? 100.0f : value;
            }
        }
        // A malformed point leaves the rail without tracks rather than with a
        // track that lacks some of its points.
        if (!ReadTrack(*description, "dollyTrackSplinePoints", myDollyTrack) || !ReadTrack(*description, "cameraLookAtSplinePoints", myLookAtTrack))
        {
            fmt::print("{}: the track description is malformed; the rail has no track\n", theComponentName);
            myDollyTrack.Clear();
            myLookAtTrack.Clear();
            return;
        }
        // With fewer than two points on either track no table is built, myHasCurrentTrack keeps
        // its value and Update returns early.
        if (HasTrack())
        {
            Rebuild();
        }
    }

    bool RailCameraComponent::HasTrack() const
    {
        return myDollyTrack.GetPoints().size() >= 2 && myLookAtTrack.GetPoints().size() >= 2;
    }

    void RailCameraComponent::Rebuild()
    {
        myDollyTrack.BuildArcLengthTable();
        myLookAtTrack.BuildArcLengthTable();
        myHasCurrentTrack = true;
        mySpeed = myStartSpeed;
        myDistance = 0.0f;
    }

    float RailCameraComponent::GetProgress() const
    {
        // Guards the division below: before the first Rebuild, or for a dolly of zero length,
        // progress is 0.
        if (!myHasCurrentTrack || myDollyTrack.GetTotalLength() <= 0.0f)
        {
            return 0.0f;
        }
        return myDistance / myDollyTrack.GetTotalLength();
    }

    void RailCameraComponent::Update(float aDeltaTime)
    {
        if (!HasTrack() || !myIsRunning)
        {
            return;
        }
        // The clamp keeps the distance within the dolly, so progress never exceeds 1: on a track
        // 1000 long, at distance 995 with speed 800 and a 0.1 s frame, the distance stops at 1000
        // and IsFinished turns true.
        myDistance = std::clamp(myDistance + aDeltaTime * mySpeed, 0.0f, myDollyTrack.GetTotalLength());
        const Vector3f position = myDollyTrack.SampleAtDistance(myDistance);
        GetActor().SetWorldPosition(position);

        const float progress = GetProgress();
        // The speed for the next frame comes from the curve, so the first frame after Rebuild
        // moves at the start speed.
        mySpeed = mySpeedCurve.Evaluate(progress);

        // Maps progress onto the look-at track's parameter range of 0 to points minus 1: with five
        // points and progress 0.5 the parameter is 2.
        const float lookAtParameter = static_cast<float>(myLookAtTrack.GetPoints().size() - 1) * progress;
        const Vector3f lookAt = myLookAtTrack.SampleAtParameter(lookAtParameter);
        // The first update jumps straight to the target, so the camera does not swing in from the
        // look-at point's initial value.
        if (mySnapLookAt)
        {
            mySmoothedLookAt = lookAt;
            mySnapLookAt = false;
        }
        else
        {
            // Exponential smoothing scaled by frame time: at 1/60 s the factor is 1 - exp(-0.83),
            // about 0.57, and two such frames close the same share of the gap as one 1/30 s frame.
            mySmoothedLookAt += (lookAt - mySmoothedLookAt) * (1.0f - std::exp(-50.0f * aDeltaTime));
        }

        const Vector3f forward = (mySmoothedLookAt - position).GetNormalized();
        // Built from forward's x and z with y set to zero, this right vector is horizontal and
        // perpendicular to forward (their dot product is fz*fx - fx*fz = 0), which keeps the
        // camera free of roll.
        const Vector3f right = Vector3f(forward.z, 0.0f, -forward.x).GetNormalized();
        const Vector3f up = forward.Cross(right);
        CommonUtilities::Matrix4x4<float> matrix;
        // The first three rows hold right, up and forward as the rotation basis, and the last row
        // holds the position as the translation.
        matrix.SetRow(0, { right.x, right.y, right.z, 0.0f });
        matrix.SetRow(1, { up.x, up.y, up.z, 0.0f });
        matrix.SetRow(2, { forward.x, forward.y, forward.z, 0.0f });
        matrix.SetRow(3, { position.x, position.y, position.z, 1.0f });
        GetActor().GetTransform()->SetLocalMatrix(matrix);
    }
}
