// Hermite splines, their arc-length tables, and the rail camera that travels
// them.
#include "GameplayTestSupport.h"

#include <Korvel/components/HermiteSpline.h>
#include <Korvel/components/RailCameraComponent.h>

#include <cmath>

namespace
{
    using namespace KorvelTest;
    using Korvel::HermiteSpline;
    using Korvel::SplinePoint;

    // Adds the points in order. Each point is a position, an arrive tangent and a leave tangent,
    // as the tangent test uses them.
    HermiteSpline Spline(const std::vector<SplinePoint>& aPoints)
    {
        HermiteSpline spline;
        for (const SplinePoint& point : aPoints)
        {
            spline.AddPoint(point);
        }
        return spline;
    }

    TEST(HermiteSplineTest, PositionsAtKnownParametersAndClamping)
    {
        // An empty spline samples the zero vector, and a single point gives itself at any
        // parameter.
        EXPECT_EQ(HermiteSpline().SampleAtParameter(0.5f), Vec3());
        EXPECT_EQ(Spline({ { { 4, 5, 6 }, {}, {} } }).SampleAtParameter(3.0f), Vec3(4, 5, 6));

        // Tangents bend the middle: 0.125 of the leave tangent minus 0.125 of the arrive one.
        const HermiteSpline bent = Spline({ { { 0, 0, 0 }, {}, { 0, 80, 0 } }, { { 100, 0, 0 }, { 0, -80, 0 }, {} }, { { 100, 0, 100 }, {}, {} } });
        const struct
        {
            float parameter;
            Vec3 position;
        } cases[] = {
            { -2.0f, { 0, 0, 0 } }, { 0.0f, { 0, 0, 0 } }, { 0.5f, { 50, 20, 0 } }, { 1.0f, { 100, 0, 0 } },
            { 1.5f, { 100, 0, 50 } }, { 2.0f, { 100, 0, 100 } }, { 9.0f, { 100, 0, 100 } },
        };
        for (const auto& test : cases)
        {
            // The parameter is passed as the failure label.
            ExpectNear(bent.SampleAtParameter(test.parameter), test.position, 1e-4f, std::to_string(test.parameter));
        }
    }

    TEST(HermiteSplineTest, LeaveAndArriveTangentsAreTheDerivativesAtThePoints)
    {
        const Vec3 leave(300, 60, 0);
        const Vec3 arrive(0, -90, 240);
        // The first point's arrive tangent and the last point's leave tangent lie outside every
        // segment and must not change the result.
        const HermiteSpline spline = Spline({ { { 0, 0, 0 }, { 7, 7, 7 }, leave }, { { 100, 50, 25 }, arrive, { 9, 9, 9 } } });
        // A forward difference at 0 and a backward one at 1 with h = 0.001. The tolerance of 0.5
        // covers float error and curvature over that step.
        const float h = 1e-3f;
        const Vec3 start = (spline.SampleAtParameter(h) - spline.SampleAtParameter(0.0f)) / h;
        const Vec3 end = (spline.SampleAtParameter(1.0f) - spline.SampleAtParameter(1.0f - h)) / h;
        ExpectNear(start, leave, 0.5f, "leave");
        ExpectNear(end, arrive, 0.5f, "arrive");
    }

    TEST(HermiteSplineTest, ArcLengthTableParametrisesAStraightTrackByDistance)
    {
        HermiteSpline line = Spline({ { { 0, 0, 0 }, {}, {} }, { { 1000, 0, 0 }, {}, {} } });
        // Each segment gets 20 even parameter steps, so one segment makes 21 entries at i/20 from
        // 0 to 1.
        line.BuildArcLengthTable();
        const auto& table = line.GetArcLengthTable();
        ASSERT_EQ(table.size(), 21u);
        EXPECT_FLOAT_EQ(table.front().length, 0.0f);
        EXPECT_FLOAT_EQ(table.back().parameter, 1.0f);
        for (std::size_t i = 1; i < table.size(); ++i)
        {
            EXPECT_GT(table[i].length, table[i - 1].length);
            EXPECT_FLOAT_EQ(table[i].parameter, static_cast<float>(i) / 20.0f);
        }
        EXPECT_NEAR(line.GetTotalLength(), 1000.0f, 1e-2f);

        // Zero tangents ease in and out by parameter; by distance the track is even.
        EXPECT_NEAR(line.SampleAtParameter(0.25f).x, 156.25f, 1e-3f);
        for (const float distance : { 0.0f, 100.0f, 250.0f, 500.0f, 777.0f, 990.0f })
        {
            // Sampling by distance goes through the table, so x follows distance within 2 units
            // despite the easing.
            EXPECT_NEAR(line.SampleAtDistance(distance).x, distance, 2.0f) << distance;
        }
        // Distances below zero clamp to the start, distances past the length clamp to the end, and
        // an empty spline gives zero.
        EXPECT_EQ(line.SampleAtDistance(-10.0f), Vec3(0, 0, 0));
        ExpectNear(line.SampleAtDistance(5000.0f), { 1000, 0, 0 }, 1e-3f);
        EXPECT_EQ(HermiteSpline().SampleAtDistance(10.0f), Vec3());
    }

    TEST(HermiteSplineTest, TablesNeedTwoPointsAndCoverEverySegment)
    {
        HermiteSpline single = Spline({ { { 1, 1, 1 }, {}, {} } });
        single.BuildArcLengthTable();
        // With fewer than two points no table is built and the length is zero.
        EXPECT_TRUE(single.GetArcLengthTable().empty());
        EXPECT_FLOAT_EQ(single.GetTotalLength(), 0.0f);

        HermiteSpline corner = Spline({ { { 0, 0, 0 }, {}, {} }, { { 100, 0, 0 }, {}, {} }, { { 100, 0, 100 }, {}, {} } });
        corner.BuildArcLengthTable();
        // Two segments give 20 entries each plus the shared start, 41 in all, with parameters
        // running to 2.
        EXPECT_EQ(corner.GetArcLengthTable().size(), 41u);
        EXPECT_FLOAT_EQ(corner.GetArcLengthTable().back().parameter, 2.0f);
        EXPECT_NEAR(corner.GetTotalLength(), 200.0f, 1e-2f);
        // 100 units is the corner, and 150 is halfway along the second leg, where a looser
        // tolerance allows for the table's interpolation.
        ExpectNear(corner.SampleAtDistance(100.0f), { 100, 0, 0 }, 0.5f);
        ExpectNear(corner.SampleAtDistance(150.0f), { 100, 0, 50 }, 1.0f);
    }

    class RailTest : public GameplayTest
    {
    protected:
        // Builds one editor spline point with zero tangents. std::to_string writes six decimals,
        // which is still valid JSON.
        static std::string Point(const Vec3& aEditorPosition)
        {
            const auto vector = [](const Vec3& aV) {
                return "{\"x\":" + std::to_string(aV.x) + ",\"y\":" + std::to_string(aV.y) + ",\"z\":" + std::to_string(aV.z) + "}";
            };
            return "{\"pointPosition\":" + vector(aEditorPosition) + ",\"arriveTangent\":{\"x\":0,\"y\":0,\"z\":0},\"leaveTangent\":{\"x\":0,\"y\":0,\"z\":0}}";
        }

        // Editor vectors: engine x is editor "y", y is "z", z is "x".
        static std::string Track(const std::string& aSpeed, const std::vector<Vec3>& aDolly, const std::vector<Vec3>& aLookAt)
        {
            // Joins the points with commas into a JSON array.
            const auto points = [](const std::vector<Vec3>& aList) {
                std::string text = "[";
                for (std::size_t i = 0; i < aList.size(); ++i)
                {
                    text += (i > 0 ? "," : "") + Point(aList[i]);
                }
                return text + "]";
            };
            // aSpeed, when given, must end with a comma because it comes before the point lists.
            // The entry also holds an unrelated property and a second CameraDollyPath with speed
            // 3, which the rail must not use in place of the first.
            return PropertiesJson({ { "Other", "5" },
                                    { "CameraDollyPath", "{" + aSpeed + "\"dollyTrackSplinePoints\":" + points(aDolly) +
                                                             ",\"cameraLookAtSplinePoints\":" + points(aLookAt) + "}" },
                                    { "CameraDollyPath", "{\"speedKorvel\":3}" } });
        }

        Korvel::RailCameraComponent* NewRail(const std::string& aEntry)
        {
            // All rails share the first scene, and each call adds a new actor.
            Korvel::Scene& scene = myScenes.empty() ? NewScene() : *myScenes.front();
            Korvel::Actor actor = scene.CreateActor("Rail");
            auto* rail = actor.AddComponent<Korvel::RailCameraComponent>();
            const EntryJson entry(aEntry);
            rail->Deserialize(entry.Get(), {});
            return rail;
        }
    };

    TEST_F(RailTest, ReadsTheFirstDollyPathWithItsAxesExchangedAndItsStartSpeed)
    {
        const struct
        {
            std::string speed;
            float startSpeed;
        } speeds[] = { { "", 10.0f }, { "\"speedKorvel\":0,", 100.0f }, { "\"speedKorvel\":-4,", 100.0f }, { "\"speedKorvel\":55.5,", 55.5f } };
        for (const auto& test : speeds)
        {
            auto* rail = NewRail(Track(test.speed, { { 1, 2, 3 }, { 4, 5, 6 } }, { { 0, 0, 0 }, { 0, 0, 1 } }));
            EXPECT_FLOAT_EQ(rail->GetStartSpeed(), test.startSpeed) << test.speed;
            EXPECT_FLOAT_EQ(rail->GetSpeed(), test.startSpeed) << test.speed;
            ASSERT_EQ(rail->GetDollyTrack().GetPoints().size(), 2u);
            // Editor (1,2,3) reads as engine (2,3,1).
            EXPECT_EQ(rail->GetDollyTrack().GetPoints()[0].position, Vec3(2, 3, 1));
            EXPECT_EQ(rail->GetDollyTrack().GetPoints()[1].position, Vec3(5, 6, 4));
            // Deserialize builds the dolly track's arc-length table: one segment, 21 entries.
            EXPECT_EQ(rail->GetDollyTrack().GetArcLengthTable().size(), 21u);
            EXPECT_TRUE(rail->HasTrack());
            EXPECT_FALSE(rail->IsRunning());
        }
    }

    TEST_F(RailTest, ShortOrMalformedTracksLeaveTheRailStillWithoutATrack)
    {
        // Output is captured so the messages printed for bad tracks can be checked.
        testing::internal::CaptureStdout();
        auto* shortTrack = NewRail(Track("", { { 1, 2, 3 } }, { { 0, 0, 0 }, { 0, 0, 1 } }));
        auto* noPath = NewRail(PropertiesJson({ { "Other", "1" } }));
        // The only dolly point lacks z, which makes the track malformed.
        auto* malformed = NewRail(PropertiesJson({ { "CameraDollyPath",
                                                     "{\"dollyTrackSplinePoints\":[{\"pointPosition\":{\"x\":1,\"y\":2},\"arriveTangent\":{\"x\":0,\"y\":0,\"z\":0},"
                                                     "\"leaveTangent\":{\"x\":0,\"y\":0,\"z\":0}}]}" } }));
        const std::string printed = testing::internal::GetCapturedStdout();
        for (auto* rail : { shortTrack, noPath, malformed })
        {
            EXPECT_FALSE(rail->HasTrack());
            EXPECT_FLOAT_EQ(rail->GetProgress(), 0.0f);
            EXPECT_FALSE(rail->IsFinished());
            rail->SetRunning(true);
            rail->Update(0.5f);
            EXPECT_FLOAT_EQ(rail->GetDistance(), 0.0f);
        }
        // A malformed point drops the whole point list rather than keeping what was read.
        EXPECT_TRUE(malformed->GetDollyTrack().GetPoints().empty());
        EXPECT_NE(printed.find("dollyTrackSplinePoints"), std::string::npos);
        EXPECT_NE(printed.find("malformed"), std::string::npos);
    }

    TEST_F(RailTest, SpeedCurveKeys)
    {
        // An empty entry still has the built-in speed curve.
        auto* rail = NewRail("{}");
        const struct
        {
            float progress;
            float speed;
        } keys[] = { { 0.0f, 300 }, { 0.25f, 525 }, { 0.5f, 750 }, { 0.8f, 200 }, { 0.9f, 800 }, { 0.99f, 15 }, { 1.0f, 1800 } };
        for (const auto& key : keys)
        {
            EXPECT_NEAR(rail->GetSpeedCurve().Evaluate(key.progress), key.speed, 1e-2f) << key.progress;
        }
    }

    TEST_F(RailTest, TravelsByDistanceFacesTheLookAtPointAndStopsAtTheEnd)
    {
        // Dolly along engine x from 0 to 1000; the look-at track runs parallel at z = 500.
        auto* rail = NewRail(Track("\"speedKorvel\":20,", { { 0, 0, 0 }, { 0, 1000, 0 } }, { { 500, 0, 0 }, { 500, 1000, 0 } }));
        const Korvel::Actor actor = rail->GetActor();
        // While not running, no distance is covered.
        rail->Update(0.1f);
        EXPECT_FLOAT_EQ(rail->GetDistance(), 0.0f) << "not running yet";

        rail->SetRunning(true);
        rail->Update(0.1f);
        // The first step uses the start speed, every later one the curve.
        EXPECT_NEAR(rail->GetDistance(), 2.0f, 1e-4f);
        const float progress = rail->GetProgress();
        // After the step, the speed is the curve's value at the new progress.
        EXPECT_NEAR(rail->GetSpeed(), rail->GetSpeedCurve().Evaluate(progress), 1e-4f);
        ExpectNear(actor.GetWorldPosition(), rail->GetDollyTrack().SampleAtDistance(2.0f), 1e-4f);
        // The first sample is taken as it is: the camera faces it.
        const Vec3 lookAt = rail->GetSmoothedLookAt();
        ExpectNear(lookAt, rail->GetLookAtTrack().SampleAtParameter(progress), 1e-4f);
        const Vec3 forward = actor.GetLocalMatrix().GetForward();
        ExpectNear(forward, (lookAt - actor.GetWorldPosition()).GetNormalized(), 1e-4f);
        // The right vector (forward.z, 0, -forward.x) is horizontal and perpendicular to forward,
        // so up is forward crossed with it.
        ExpectNear(actor.GetLocalMatrix().GetUp(), forward.Cross(Vec3(forward.z, 0, -forward.x).GetNormalized()), 1e-4f);

        const float before = rail->GetDistance();
        const float speed = rail->GetSpeed();
        rail->Update(0.05f);
        // Later steps move by the speed read on the previous step times the delta.
        EXPECT_NEAR(rail->GetDistance(), before + 0.05f * speed, 1e-3f);

        // Up to 1000 frames at 1/30 s each, stopping once the rail is finished.
        for (int i = 0; i < 1000 && !rail->IsFinished(); ++i)
        {
            rail->Update(1.0f / 30.0f);
        }
        EXPECT_TRUE(rail->IsFinished());
        EXPECT_FLOAT_EQ(rail->GetProgress(), 1.0f);
        // At the end the distance clamps to the track's total length and the progress to 1.
        EXPECT_FLOAT_EQ(rail->GetDistance(), rail->GetDollyTrack().GetTotalLength());
        ExpectNear(actor.GetWorldPosition(), { 1000, 0, 0 }, 1e-2f);

        // A rebuild goes back to the start at the start speed and keeps the rail running.
        rail->Rebuild();
        EXPECT_FLOAT_EQ(rail->GetDistance(), 0.0f);
        EXPECT_FLOAT_EQ(rail->GetSpeed(), 20.0f);
        EXPECT_TRUE(rail->IsRunning());
    }
}
