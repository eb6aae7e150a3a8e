// Spline items: the path's walk, segments, turn and frames from small spline files; the frame
// animation's cross-fades read back from the render texture; the description, input, fades, the
// save record (a load that does not read the file again) and the Lua functions.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "core/foundation/tfileindex.h"
#include "core/gui/twindowmanager.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "tests/support/animationsupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/gamedrawsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

// One anchor element of a spline file; the text is the attributes.
std::string Point(const std::string& attributes)
{
    return "<Point " + attributes + "/>";
}

// A spline document; empty move type or max time leave the element out.
std::string SplineXml(const std::vector<std::string>& points, const std::string& moveType = "Default",
                      const std::string& maxTime = "2", const std::string& root = "Spline")
{
    std::string text = "<" + root + "><AnchorPoint x=\"4\" y=\"6\"/>";
    if (!moveType.empty())
        text += "<MoveType type=\"" + moveType + "\"/>";
    text += "<SplineLenght value=\"300\"/>";
    if (!maxTime.empty())
        text += "<MaxTime value=\"" + maxTime + "\"/>";
    text += "<Basepoints>";
    for (const std::string& point : points)
        text += point;
    return text + "</Basepoints></" + root + ">";
}

// A straight path along x from 0 to 300 with its control points at the thirds, so that its
// derivative is 300 everywhere; timed 0 and 2.
std::vector<std::string> StraightPath(const std::string& first = "", const std::string& second = "")
{
    return {Point("x=\"0\" y=\"0\" vx1=\"100\" vy1=\"0\" Speed=\"100\" Time=\"0\" " + first),
            Point("x=\"300\" y=\"0\" vx1=\"200\" vy1=\"0\" Time=\"2\" " + second)};
}

class SplineItemTest : public WispTest::TGameDrawTest {
protected:
    void SetUp() override
    {
        WispTest::TGameDrawTest::SetUp();
        mAssets->GetLoader();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItemEx", "GameItem"});
        // Four 8 x 8 frames around their centres: red, green, blue, white.
        WriteAsset("anims/flame.png", WispTest::FrameSheetPng(8, 8, {WispTest::kRed, WispTest::kGreen,
                                                                     WispTest::kBlue, WispTest::kWhite}));
        std::string frames = "<img name=\"flame.png\"/><framelist>";
        for (int i = 0; i < 4; ++i)
            frames += "<frame x=\"" + std::to_string(8 * i) + "\" w=\"8\" h=\"8\" regx=\"4\" regy=\"4\"/>";
        frames += "</framelist>";
        WriteAsset("anims/flame.xml", "<s>" + frames +
                                          "<timeline name=\"main\" frametime=\"100\"><keyframe frame=\"1\"/>"
                                          "<keyframe frame=\"2\"/><keyframe frame=\"3\"/><keyframe frame=\"4\"/>"
                                          "</timeline></s>");
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
    }
    void TearDown() override
    {
        WispTest::TGameDrawTest::TearDown();
        ShutdownGameSingletons();
    }

    TGameItemEx* Make(const std::string& fields)
    {
        const size_t before = mGame->GetChildren().size();
        mManager->RunScriptWithParent(mGame, ("MakeDialog { GameItemEx { " + fields + " } }").c_str());
        EXPECT_EQ(mGame->GetChildren().size(), before + 1) << fields;
        return mGame->GetChildren().size() > before ? AsGameItemEx(mGame->GetChildren().front()) : nullptr;
    }
    TGameItemEx* MakeOnPath(const std::string& file, const std::string& xml, const std::string& more = "")
    {
        WriteAsset("splines/" + file, xml);
        return Make("name = 'moth', spline = '" + file + "'" + more);
    }
    // Steps the item's task n times with the game's frame delta at dt.
    void Step(TGameItemEx* item, float dt, int n = 1)
    {
        mGame->SetFrameDelta(dt);
        for (int i = 0; i < n; ++i)
            item->Animate();
    }
    // The render texture's pixel at its centre.
    static uint32_t CentrePixel(TGameItemEx* item)
    {
        const std::shared_ptr<TTexture>& texture = item->GetRenderTexture();
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        if (texture == nullptr || !texture->Lock(&pixels, &pitch, TTextureData::kLockReadOnly))
            return 0xDEADBEEF;
        const int32_t centre = texture->GetWidth() / 2;
        const uint32_t pixel = pixels[centre * pitch + centre];
        texture->Unlock();
        return pixel;
    }

    TGame* mGame = nullptr;
};

TEST_F(SplineItemTest, TheArcWalkTakesTenthsOfPathAndInnerAnchorsEndTheirSegment)
{
    TGameItemEx* item = MakeOnPath("straight.xml", SplineXml(StraightPath()));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->GetAnchors().size(), 2u);

    // The float32 sum of 0.1 first reaches 100 at the 1001st addition; the parameter is the
    // float32 sum of as many arc steps.
    const float step = std::sqrt(0.1f * 0.1f / (300.0f * 300.0f));
    float walked = 0.0f;
    float expected = 0.0f;
    int steps = 0;
    do {
        expected += step;
        walked += 0.1f;
        ++steps;
    } while (walked < 100.0f);
    ASSERT_EQ(steps, 1001);
    int32_t segment = -1;
    float u = -1.0f;
    ASSERT_TRUE(item->FindSegment(1.0f, segment, u));
    EXPECT_EQ(segment, 0);
    EXPECT_EQ(u, expected);
    TSplineState state;
    ASSERT_TRUE(item->EvaluateSpline(state, 1.0f));
    EXPECT_NEAR(state.mX, 300.0f * expected, 0.01f);
    EXPECT_EQ(state.mY, 0.0f);
    // The anchor point is moved to the origin of the sprite.
    EXPECT_EQ(state.mMatrix.m[6], -4.0f);
    EXPECT_EQ(state.mMatrix.m[7], -6.0f);

    // Three anchors: time 1 is anchor 1's, and belongs to the segment that ends there.
    TGameItemEx* three = MakeOnPath(
        "three.xml", SplineXml({Point("x=\"0\" y=\"0\" vx1=\"100\" Speed=\"300\" Time=\"0\""),
                                Point("x=\"300\" y=\"0\" vx1=\"200\" vx2=\"400\" Speed=\"300\" Time=\"1\""),
                                Point("x=\"600\" y=\"0\" vx1=\"500\" Time=\"2\"")}));
    ASSERT_NE(three, nullptr);
    struct Case {
        float time;
        int32_t segment;
        bool found;
    };
    for (const Case& c : {Case{0.5f, 0, true}, Case{1.0f, 0, true}, Case{1.5f, 1, true}, Case{2.5f, 0, false},
                          Case{-0.5f, 0, false}}) {
        segment = -1;
        EXPECT_EQ(three->FindSegment(c.time, segment, u), c.found) << c.time;
        if (c.found) {
            EXPECT_EQ(segment, c.segment) << c.time;
        }
    }
    // A time in no segment leaves the item at anchor 0.
    ASSERT_TRUE(three->EvaluateSpline(state, -0.5f));
    EXPECT_EQ(state.mX, 0.0f);
    EXPECT_EQ(state.mSegment, 0);
}

// A walk to a later time goes on from where the last one ended. It must end where a walk from
// the start ends: along a curve, where a step's length changes with the parameter, up to the
// end of the segment, and not on after the path's points change.
TEST_F(SplineItemTest, AWalkGoneOnFromTheLastEndsWhereAWalkFromTheStartEnds)
{
    const std::vector<std::string> curved = {Point("x=\"0\" y=\"0\" vx1=\"40\" vy1=\"260\" Speed=\"150\" Time=\"0\""),
                                             Point("x=\"300\" y=\"40\" vx1=\"270\" vy1=\"-210\" Time=\"2\"")};
    TGameItemEx* walker = MakeOnPath("curved.xml", SplineXml(curved));
    TGameItemEx* reference = MakeOnPath("curved.xml", SplineXml(curved));
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(reference, nullptr);
    std::vector<float> times;
    for (float t = 0.013f; t < 1.99f; t += 0.0371f)
        times.push_back(t);
    // The reference walks from the latest time to the earliest: each of its walks starts anew.
    std::vector<float> expected(times.size());
    int32_t segment = -1;
    for (size_t i = times.size(); i-- > 0;)
        ASSERT_TRUE(reference->FindSegment(times[i], segment, expected[i]));
    for (size_t i = 0; i < times.size(); ++i) {
        float u = -1.0f;
        ASSERT_TRUE(walker->FindSegment(times[i], segment, u));
        EXPECT_EQ(u, expected[i]) << times[i];
    }
    // An earlier time again, then the path bent elsewhere: both walk from the start.
    float u = -1.0f;
    ASSERT_TRUE(walker->FindSegment(times[3], segment, u));
    EXPECT_EQ(u, expected[3]);
    std::vector<SplineBasePoint> bent = walker->GetAnchors();
    bent[0].mVy1 = -90;
    walker->ClearAnchors();
    for (const SplineBasePoint& anchor : bent)
        walker->AddAnchor(anchor);
    reference->ClearAnchors();
    for (const SplineBasePoint& anchor : bent)
        reference->AddAnchor(anchor);
    float fresh = -1.0f;
    ASSERT_TRUE(reference->FindSegment(times[20], segment, fresh));
    ASSERT_TRUE(reference->FindSegment(times[5], segment, fresh));
    ASSERT_TRUE(walker->FindSegment(times[5], segment, u));
    EXPECT_EQ(u, fresh);
    EXPECT_NE(u, expected[5]);
}

TEST_F(SplineItemTest, PastTheDurationTheItemStopsOnTheLastAnchorWithTheEndTangent)
{
    // The path ends heading down (+y): its end tangent is (0, 100).
    TGameItemEx* item = MakeOnPath(
        "bend.xml", SplineXml({Point("x=\"0\" y=\"0\" vx1=\"100\" Speed=\"100\" AngleFactor=\"1\" Time=\"0\""),
                               Point("x=\"200\" y=\"200\" vx1=\"200\" vy1=\"100\" AngleFactor=\"1\" Time=\"2\"")},
                              "TangentDirection"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetMoveType(), TGameItemEx::kMoveTangent);
    item->StartSplineMotion();
    EXPECT_TRUE(item->IsSplineMoving());
    Step(item, 0.5f, 5);
    EXPECT_FALSE(item->IsSplineMoving());
    EXPECT_EQ(item->GetSplineTime(), 2.0f);
    EXPECT_EQ(item->GetX(), 200.0f);
    EXPECT_EQ(item->GetY(), 200.0f);
    EXPECT_NEAR(item->GetSplineAngle(), std::atan2(100.0f, 0.0f) - 3.1415f, 1e-6f);
    TSplineState state;
    ASSERT_TRUE(item->EvaluateSpline(state, 7.0f));
    EXPECT_EQ(state.mSegment, 1);
    // The draw records follow: record 1 at the item, record 2 moved by the sprite's translation.
    EXPECT_EQ(item->GetDrawRecord().mMatrix.m[6], 200.0f);
    EXPECT_EQ(item->GetTextureRecord().mMatrix.m[6], 196.0f);
    EXPECT_EQ(item->GetTextureRecord().mMatrix.m[7], 194.0f);
}

TEST_F(SplineItemTest, TheTurnFollowsTheTangentScaledByTheAngleFactor)
{
    struct Case {
        const char* factor;
        // Heading of the path: 0 along +x, 1 up and right.
        int heading;
        float turn;
    };
    const float upRight = std::atan2(-100.0f, 100.0f) - 3.1415f;
    const Case cases[] = {
        {"1", 0, 0.0f - 3.1415f},
        {"0", 0, 0.0f},
        // Past a half turn the turn is wrapped: f (a + 2 pi) - 2 pi.
        {"1", 1, upRight},
        {"0.5", 1, 0.5f * (upRight + 6.2831855f) - 6.2831855f},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.factor) + " heading " + std::to_string(c.heading));
        const std::string end = c.heading == 0 ? "x=\"300\" y=\"0\" vx1=\"200\" vy1=\"0\""
                                               : "x=\"300\" y=\"-300\" vx1=\"200\" vy1=\"-200\"";
        const std::string factor = std::string("AngleFactor=\"") + c.factor + "\"";
        const std::string first = c.heading == 0 ? "vx1=\"100\" vy1=\"0\"" : "vx1=\"100\" vy1=\"-100\"";
        TGameItemEx* item = MakeOnPath(
            "turn" + std::to_string(n++) + ".xml",
            SplineXml({Point("x=\"0\" y=\"0\" " + first + " Speed=\"100\" Time=\"0\" " + factor),
                       Point(end + " Time=\"2\" " + factor)},
                      "TangentDirection"));
        ASSERT_NE(item, nullptr);
        TSplineState state;
        ASSERT_TRUE(item->EvaluateSpline(state, 0.0f));
        EXPECT_NEAR(state.mAngle, c.turn, 1e-5f);
        TMat3 expected;
        expected.Rotate(c.turn);
        for (int i : {0, 1, 3, 4})
            EXPECT_NEAR(state.mMatrix.m[i], expected.m[i], 1e-6f) << i;
    }
    // A move type of "Default" never turns.
    TGameItemEx* plain = MakeOnPath("plain.xml", SplineXml(StraightPath("AngleFactor=\"1\"")));
    TSplineState state;
    ASSERT_TRUE(plain->EvaluateSpline(state, 1.0f));
    EXPECT_EQ(state.mAngle, 0.0f);
}

// The turn scale of a segment whose anchor changes it: reached at once without a morph time, not
// begun before the anchor, and a turn that overflows leaves the last one. The turn stays finite,
// so the item's next record loads.
TEST_F(SplineItemTest, TheTurnScaleOfAnAnchorKeepsTheTurnFiniteAndTheRecordLoadable)
{
    // Along +x the tangent's angle is -3.1415 and the turn is that times the factor.
    const float along = -3.1415f;
    struct Case {
        const char* name;
        const char* factor;
        const char* morph;
        float splineTime;
        float turn;
    };
    const Case cases[] = {
        {"no morph time, before the anchor", "2", "", 0.5f, 2.0f * along},
        {"a morph not begun", "2", "AngleMorphTime=\"500\"", 0.5f, along},
        {"half a morph", "2", "AngleMorphTime=\"500\"", 1.25f, 1.5f * along},
        // The load's turn at time 0 on the first segment, whose factor is 1.
        {"a factor that overflows the turn", "3e38", "", 1.5f, along},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "scale" + std::to_string(n++) + ".xml";
        const std::string factor = std::string("AngleFactor=\"") + c.factor + "\" ";
        WriteAsset("splines/" + file,
                   SplineXml({Point("x=\"0\" y=\"0\" vx1=\"100\" vy1=\"0\" Speed=\"100\" Time=\"0\" AngleFactor=\"1\""),
                              Point("x=\"300\" y=\"0\" vx1=\"200\" vy1=\"0\" vx2=\"400\" vy2=\"0\" Speed=\"100\" "
                                    "Time=\"1\" " +
                                    factor + c.morph),
                              Point("x=\"600\" y=\"0\" vx1=\"500\" vy1=\"0\" Time=\"2\" " + factor)},
                             "TangentDirection"));
        TGameItemEx* item = Make("name = 'turner', spline = '" + file + "'");
        TGameItemEx* copy = Make("name = 'copy'");
        ASSERT_NE(item, nullptr);
        ASSERT_NE(copy, nullptr);
        item->SetSplineTime(c.splineTime);
        // Past the end: the last segment's end tangent, at the item's own spline time.
        TSplineState state;
        ASSERT_TRUE(item->EvaluateSpline(state, 5.0f));
        EXPECT_NEAR(state.mAngle, c.turn, 1e-5f);
        EXPECT_EQ(item->GetSplineAngle(), state.mAngle);
        for (int i = 0; i < 9; ++i)
            EXPECT_TRUE(std::isfinite(state.mMatrix.m[i])) << i;
        TBuffer record;
        item->Serialize(record);
        record.SetPosition(0);
        EXPECT_TRUE(copy->Deserialize(record)) << "the item's record does not load";
        mManager->SafeDestroyWindow(item);
        mManager->SafeDestroyWindow(copy);
        mManager->Update();
    }
}

TEST_F(SplineItemTest, ATangentItemEvaluatedTwiceAtOneTimeKeepsItsMatrix)
{
    TGameItemEx* item = MakeOnPath("twice.xml", SplineXml(StraightPath("AngleFactor=\"1\"", "AngleFactor=\"1\""),
                                                          "TangentDirection"));
    ASSERT_NE(item, nullptr);
    item->SetSplineTime(0.5f);
    item->ApplySplinePosition();
    const TMat3 first = item->GetSprite()->GetTransform().mMatrix;
    item->ApplySplinePosition();
    const TMat3 second = item->GetSprite()->GetTransform().mMatrix;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(first.m[i], second.m[i]) << i;
    EXPECT_NEAR(first.m[0], std::cos(-3.1415f), 1e-6f);
}

TEST_F(SplineItemTest, TheFileGivesAnchorsAndSettingsAndABadFileLeavesNoPath)
{
    TGameItemEx* item = MakeOnPath(
        "kinds.xml",
        SplineXml({Point("x=\"1\" y=\"2\" Time=\"0\""), "<Corner type=\"Corner\" x=\"3\" Time=\"1\"/>",
                   "<Any type=\"BezierCorner\" x=\"4\" Speed=\"1.5\" Acceleration=\"abc\" Time=\"1.5\"/>",
                   "<Other type=\"Strange\" NextFrame=\"-1\" MorphTime=\"250\" AngleMorphTime=\"40\" Time=\"2\"/>"},
                  "Unknown", ""));
    ASSERT_NE(item, nullptr);
    const std::vector<SplineBasePoint>& anchors = item->GetAnchors();
    ASSERT_EQ(anchors.size(), 4u);
    EXPECT_EQ(anchors[0].mType, 3);
    EXPECT_EQ(anchors[1].mType, 1);
    EXPECT_EQ(anchors[2].mType, 2);
    EXPECT_EQ(anchors[3].mType, 3);
    EXPECT_EQ(anchors[1].mX, 3);
    EXPECT_EQ(anchors[1].mY, 0);
    EXPECT_EQ(anchors[2].mSpeed, 1.5f);
    EXPECT_EQ(anchors[2].mAcceleration, 0.0f);
    EXPECT_EQ(anchors[3].mNextFrame, -1);
    EXPECT_EQ(anchors[3].mMorphTime, 250);
    EXPECT_EQ(anchors[3].mAngleMorphTime, 40);
    EXPECT_EQ(item->GetMoveType(), TGameItemEx::kMoveFollow);
    EXPECT_EQ(item->GetAnchorPoint(), TPoint(4, 6));
    EXPECT_EQ(item->GetSplineLength(), 300.0f);
    // No MaxTime: the duration stays as it was.
    EXPECT_EQ(item->GetSplineDuration(), 1.0f);

    // A root of another name, a file that does not parse and a missing file leave no path under
    // the new name: the points of the spline before are not this one's.
    WriteAsset("splines/lower.xml", SplineXml(StraightPath(), "TangentDirection", "9", "spline"));
    WriteAsset("splines/broken.xml", "<Spline><Basepoints>");
    for (const char* name : {"lower.xml", "broken.xml", "missing.xml"}) {
        item->SetSpline("kinds.xml");
        ASSERT_EQ(item->GetAnchors().size(), 4u) << name;
        item->SetSpline(name);
        EXPECT_TRUE(item->GetAnchors().empty()) << name;
        TSplineState state;
        EXPECT_FALSE(item->EvaluateSpline(state, 0.5f)) << name;
        EXPECT_EQ(item->GetMoveType(), TGameItemEx::kMoveFollow) << name;
        EXPECT_EQ(item->GetSplineDuration(), 1.0f) << name;
    }

    // Names outside the spline folder are refused and change nothing.
    WispTest::TLogCapture log;
    for (const char* name : {"user:save.xml", "/etc/passwd", "../settings.xml", "a/../../b.xml", "a\\..\\b.xml"}) {
        EXPECT_FALSE(TGameItemEx::IsSplineNameAllowed(name)) << name;
        item->SetSpline(name);
        EXPECT_EQ(item->GetSplineName(), TString("missing.xml")) << name;
    }
    EXPECT_EQ(log.Matching("[TGameItemEx::SetSpline] Refused spline name").size(), 5u);
    EXPECT_TRUE(TGameItemEx::IsSplineNameAllowed("moth/path..xml"));

    // An empty name clears the spline and its anchors.
    item->SetSpline("");
    EXPECT_FALSE(item->IsSplineSet());
    EXPECT_TRUE(item->GetAnchors().empty());
    EXPECT_EQ(item->GetSplineDuration(), 0.0f);
}

TEST_F(SplineItemTest, AHugeOrEndlessDistanceEndsTheWalkAtTheSegmentsEnd)
{
    TGameItemEx* item = nullptr;
    for (const char* speed : {"1e30", "inf"}) {
        item = MakeOnPath(std::string("fast") + (speed[0] == 'i' ? "i" : "e") + ".xml",
                          SplineXml({Point(std::string("x=\"0\" y=\"0\" vx1=\"100\" Time=\"0\" Speed=\"") + speed +
                                           "\""),
                                     Point("x=\"300\" y=\"0\" vx1=\"200\" Time=\"2\"")}));
        ASSERT_NE(item, nullptr);
        // The walk that never ends would hang here: a bounded wait turns that into a failure.
        auto walk = std::async(std::launch::async, [item] {
            int32_t segment = -1;
            float u = 0.0f;
            item->FindSegment(1.0f, segment, u);
            return u;
        });
        if (walk.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the arc walk does not end for Speed " << speed;
            std::_Exit(1);
        }
        // "inf" is no number to a spline reader: the speed stays 0 and the item stays put.
        EXPECT_EQ(walk.get(), speed[0] == 'i' ? 0.0f : 1.0f) << speed;
    }
}

TEST_F(SplineItemTest, SegmentsShowTheirAnchorsFramesAndNegativeKeepsTheOneBefore)
{
    TGameItemEx* item = MakeOnPath(
        "frames.xml",
        SplineXml({Point("x=\"0\" y=\"0\" vx1=\"10\" Speed=\"10\" NextFrame=\"2\" Time=\"0\""),
                   Point("x=\"30\" y=\"0\" vx1=\"20\" vx2=\"40\" Speed=\"10\" NextFrame=\"-1\" Time=\"1\""),
                   Point("x=\"60\" y=\"0\" vx1=\"50\" vx2=\"70\" Speed=\"10\" NextFrame=\"3\" Time=\"2\""),
                   Point("x=\"90\" y=\"0\" vx1=\"80\" Time=\"3\"")},
                  "Default", "3"),
        ", image = 'anims/flame'");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->GetRenderTexture(), nullptr);
    EXPECT_TRUE(item->HasTextureTask());
    struct Case {
        float time;
        int32_t frame;
        uint32_t colour;
    };
    for (const Case& c : {Case{0.5f, 2, WispTest::kBlue}, Case{1.5f, 2, WispTest::kBlue},
                          Case{2.5f, 3, WispTest::kWhite}}) {
        item->SetSplineTime(c.time);
        item->ApplySplinePosition();
        EXPECT_EQ(item->GetFrame(), c.frame) << c.time;
        EXPECT_TRUE(WispTest::NearColour(CentrePixel(item), c.colour, 2)) << c.time;
    }
    // The first anchor's frame is used even when negative: -1 shows nothing.
    TGameItemEx* none = MakeOnPath("none.xml", SplineXml(StraightPath("NextFrame=\"-1\"")), ", image = 'anims/flame'");
    none->SetSplineTime(0.5f);
    none->ApplySplinePosition();
    EXPECT_EQ(none->GetFrame(), -1);
    EXPECT_EQ(CentrePixel(none) >> 24, 0u);
}

TEST_F(SplineItemTest, FrameModeCrossFadesEachFrameIntoTheNext)
{
    TGameItemEx* item = Make("name = 'flame', image = 'anims/flame', morphTime = 40");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->IsFrameMode());
    ASSERT_NE(item->GetRenderTexture(), nullptr);
    EXPECT_EQ(item->GetFrameTime(), 100);
    // sqrt(8^2 + 8^2) = 11.3: a side of 11.
    EXPECT_EQ(item->GetRenderTexture()->GetWidth(), 11);
    EXPECT_EQ(item->GetPad(), 5.5f);
    item->StartAnimation("main");
    struct Case {
        int32_t ms;
        uint32_t colour;
    };
    const Case cases[] = {
        // The very first pass has no blend.
        {20, WispTest::kRed},
        {80, WispTest::kRed},
        // Frame 1 from 100 ms, fading in from frame 0 until 140 ms.
        {100, WispTest::kRed},
        {120, 0xFF808000},
        {140, WispTest::kGreen},
        {240, WispTest::kBlue},
        {340, WispTest::kWhite},
        // After frame 3, frame 0 fades in from frame 3.
        {420, 0xFFFF8080},
        {440, WispTest::kRed},
    };
    int32_t now = 0;
    for (const Case& c : cases) {
        Step(item, 0.02f, (c.ms - now) / 20);
        now = c.ms;
        EXPECT_TRUE(WispTest::NearColour(CentrePixel(item), c.colour, 3)) << c.ms << " ms";
    }
    EXPECT_EQ(item->GetPreviousFrame(), 3);
    // Stopped, the frames stay.
    item->StopAnimation();
    Step(item, 0.02f, 10);
    EXPECT_EQ(item->GetFrame(), 0);
    // A restart blends nothing at first, even from frame 0.
    item->StartAnimation("main");
    Step(item, 0.02f);
    EXPECT_EQ(item->GetPreviousFrame(), -1);
    EXPECT_TRUE(WispTest::NearColour(CentrePixel(item), WispTest::kRed, 3));

    // Only frames that change are rendered: a frame between its cross-fades is drawn once.
    item->StartAnimation("main");
    const int32_t before = item->GetRenderCount();
    Step(item, 0.02f, 10);
    // 20 ms: frame 0 without blend (new after the last cross-fade); 100, 120: the fade; 140:
    // frame 1 on its own.
    EXPECT_EQ(item->GetRenderCount() - before, 4);
    item->InvalidateRender();
    Step(item, 0.0f);
    EXPECT_EQ(item->GetRenderCount() - before, 5) << "a reset renders again";

    // Without morph time or spline there is no texture and no task.
    TGameItemEx* plain = Make("name = 'plain', image = 'anims/flame'");
    EXPECT_EQ(plain->GetRenderTexture(), nullptr);
    EXPECT_FALSE(plain->HasTextureTask());
}

TEST_F(SplineItemTest, TheTextureTaskRunsInTheFrameAndLeavesWithTheItem)
{
    TGameItemEx* item = MakeOnPath("task.xml", SplineXml(StraightPath()), ", image = 'anims/flame'");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->HasTextureTask());
    // The task places the item from the spline time in every pass.
    item->SetSplineTime(2.0f);
    mManager->Update();
    EXPECT_EQ(item->GetX(), 300.0f);
    // Clearing the spline outside frame mode drops the texture and the task.
    item->SetSpline("");
    EXPECT_EQ(item->GetRenderTexture(), nullptr);
    EXPECT_FALSE(item->HasTextureTask());
    item->SetSpline("task.xml");
    EXPECT_TRUE(item->HasTextureTask());
    // Destroyed with its parent, the item takes its task out of the list (AddressSanitizer
    // would see the list run a freed task).
    mManager->SafeDestroyWindow(item);
    mManager->Update();
    mManager->Update();
}

TEST_F(SplineItemTest, ASaveMidPathLoadsWithoutTheFileAndGoesOn)
{
    TGameItemEx* item = MakeOnPath("save.xml", SplineXml(StraightPath()), ", image = 'anims/flame'");
    TGameItemEx* other = Make("name = 'other', spline = 'save.xml', image = 'anims/flame'");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(other, nullptr);
    item->StartSplineMotion();
    Step(item, 0.1f, 5);
    const float x = item->GetX();
    ASSERT_GT(x, 0.0f);
    TBuffer record;
    item->Serialize(record);

    std::filesystem::remove(mFiles.Path("assets/splines/save.xml"));
    WispTest::ResetFileLayer();
    ScanFolder("assets", "");
    const int32_t reads = other->GetSplineReads();
    record.SetPosition(0);
    ASSERT_TRUE(other->Deserialize(record));
    EXPECT_EQ(other->GetSplineReads(), reads);
    EXPECT_EQ(other->GetSplineTime(), 0.5f);
    EXPECT_TRUE(other->IsSplineMoving());
    EXPECT_EQ(other->GetX(), x);
    Step(other, 0.1f, 5);
    Step(item, 0.1f, 5);
    EXPECT_EQ(other->GetX(), item->GetX());
    EXPECT_GT(other->GetX(), x);

    // A short record changes nothing and says so.
    WispTest::TLogCapture log;
    TBuffer whole;
    item->Serialize(whole);
    TBuffer shortRecord;
    shortRecord.Assign(whole.GetData(), whole.GetSize() - 3);
    const float before = other->GetSplineTime();
    EXPECT_FALSE(other->Deserialize(shortRecord));
    EXPECT_EQ(other->GetSplineTime(), before);
    EXPECT_TRUE(log.Contains("[TGameItemEx::Deserialize] Short record"));
}

// A record naming a spline that no longer loads takes that name without the points of the spline
// the item had: the item stays where the record put it.
TEST_F(SplineItemTest, ARecordNamingASplineThatDoesNotLoadLeavesNoPath)
{
    TGameItemEx* item = MakeOnPath("kept.xml", SplineXml(StraightPath()));
    WriteAsset("splines/gone.xml", SplineXml({Point("x=\"10\" y=\"20\" vx1=\"10\" Speed=\"10\" Time=\"0\""),
                                              Point("x=\"40\" y=\"20\" vx1=\"30\" Time=\"1\""),
                                              Point("x=\"70\" y=\"20\" vx1=\"60\" Time=\"2\"")}));
    TGameItemEx* other = Make("name = 'other', spline = 'gone.xml'");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(item->GetAnchors().size(), 2u);
    other->SetSplineTime(0.5f);
    other->ApplySplinePosition();
    TBuffer record;
    other->Serialize(record);

    std::filesystem::remove(mFiles.Path("assets/splines/gone.xml"));
    WispTest::ResetFileLayer();
    ScanFolder("assets", "");
    record.SetPosition(0);
    ASSERT_TRUE(item->Deserialize(record));
    EXPECT_EQ(item->GetSplineName(), TString("gone.xml"));
    EXPECT_TRUE(item->GetAnchors().empty()) << "the points of kept.xml stand under gone.xml";
    EXPECT_EQ(item->GetX(), other->GetX());
    EXPECT_EQ(item->GetY(), other->GetY());
    TSplineState state;
    EXPECT_FALSE(item->EvaluateSpline(state, 1.0f));
}

TEST_F(SplineItemTest, TheDescriptionPlacesThePictureAndKeepsTheWindowOnTheScreen)
{
    TGameItemEx* item = Make("name = 'pic', image = 'anims/flame', x = 100, y = 200, blend = 9");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetRect(), TRect(0, 0, 1024, 768));
    EXPECT_EQ(item->GetPosition(), TPoint(100, 200));
    EXPECT_EQ(item->GetBlend(), 0);
    EXPECT_EQ(Make("name = 'b3', blend = 3")->GetBlend(), 3);
    // The sprite is drawn directly with its origin at (100, 200).
    const std::vector<uint32_t> frame = DrawFrame();
    EXPECT_TRUE(WispTest::NearColour(At(frame, 100, 200), WispTest::kRed, 2));
    EXPECT_TRUE(WispTest::NearColour(At(frame, 97, 197), WispTest::kRed, 2));
    EXPECT_TRUE(WispTest::NearColour(At(frame, 105, 205), WispTest::kBlack, 2));

    // A disabled item starts hidden, and the flag leaves the word.
    TGameItemEx* disabled = Make("name = 'off', state = 0x800");
    EXPECT_FALSE(disabled->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(disabled->GetState(), 0u);
}

TEST_F(SplineItemTest, AHiddenItemIsHiddenOrShownAtOnceByAFade)
{
    TGameItemEx* item = Make("name = 'ghost', state = 0x4");
    ASSERT_NE(item, nullptr);
    item->FadeTo(0.0f, 1.0f);
    EXPECT_TRUE(item->HasState(itHidden));
    EXPECT_FALSE(item->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(item->GetAlpha(), 0.0f);
    EXPECT_EQ(item->GetFade(), nullptr);
    item->FadeTo(1.0f, 0.0f);
    EXPECT_FALSE(item->HasState(itHidden));
    EXPECT_TRUE(item->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(item->GetAlpha(), 1.0f);
    // A shown item fades; at alpha 0 it is hidden.
    item->FadeTo(0.0f, 0.0f);
    EXPECT_TRUE(item->HasState(itHidden));
}

TEST_F(SplineItemTest, AnAvailableTriggerRunsItsHooksAroundTheClickAnywhereInItsWindow)
{
    EXPECT_EQ(Eval("order = '' GameInfo = { gameItemPostClick = function() order = order .. 'post ' end, "
                   "gameItemPreClick = function() order = order .. 'pre ' end }"),
              "");
    TGameItemEx* item = Make("name = 'lamp', x = 10, y = 10, state = 0x101, "
                             "OnLocate = \"order = order .. 'click:' .. thisItem .. ' '\"");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->OnMouseDown(TPoint(1000, 700)));
    EXPECT_EQ(Eval("return order"), "post click:lamp pre ");
    // Hovering with no OnSetCursor asks for the normal cursor.
    mGame->SetCursorKind(5);
    EXPECT_TRUE(item->OnMouseMove(TPoint(3, 3)));
    EXPECT_EQ(mGame->GetCursorKind(), 1);
    // Not a trigger, or not available: no click.
    for (const char* state : {"0x100", "0x1"}) {
        TGameItemEx* quiet = Make(std::string("name = 'quiet', state = ") + state + ", OnLocate = 'order = 1'");
        EXPECT_FALSE(quiet->OnMouseDown(TPoint(10, 10))) << state;
        EXPECT_FALSE(quiet->OnMouseMove(TPoint(10, 10))) << state;
    }
}

TEST_F(SplineItemTest, TheGameFunctionsReachTheSplineItem)
{
    WriteAsset("splines/lua.xml", SplineXml(StraightPath()));
    ASSERT_NE(Make("name = 'moth', image = 'anims/flame', morphTime = 10"), nullptr);
    EXPECT_EQ(Eval("SetItemSpline('moth', 'lua.xml') return GetSplineMaxTime('moth')"), "2");
    EXPECT_EQ(Eval("local t = {} local ok = GetItemSplineState('moth', 2, t) return ok, t.x, t.y, t.angle"),
              "true 300 0 0");
    EXPECT_EQ(Eval("return GetItemSplineState('nobody', 1, {})"), "false");
    EXPECT_EQ(Eval("SetItemCurrentFrame('moth', 2) return GetItemCurrentFrame('moth')"), "2");
    TGameItemEx* item = AsGameItemEx(mGame->FindByName("moth"));
    EXPECT_EQ(Eval("StartSplineMove('moth')"), "");
    EXPECT_TRUE(item->IsSplineMoving());
    EXPECT_EQ(Eval("StartItemAnimation('moth')"), "");
    EXPECT_TRUE(item->IsFrameAnimationRunning());
    EXPECT_EQ(Eval("StopItemAnimation('moth')"), "");
    EXPECT_FALSE(item->IsFrameAnimationRunning());
    EXPECT_EQ(Eval("SetItemAnimation('moth', 'anims/flame', 70, false)"), "");
    EXPECT_EQ(item->GetMorphTime(), 70);
}

} // namespace
