// Spline paths and files: the sampled length, the derived timing with its infinite cases, the
// de Casteljau split, the nearest point with its ties, the writer's text and a write read back
// (also in a comma locale), and the reader's rules for odd documents.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tpath.h"
#include "core/foundation/txmldocument.h"
#include "game/scene/splinefile.h"
#include "game/scene/splinepath.h"
#include "tests/support/filesupport.h"
#include "tests/support/localesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Checks the spline geometry on small hand-made point lists, then the spline files in a temporary
// folder tree. Point i and the next point bound segment i: the first point's first handle leads
// out of it, while later points use the first handle for the incoming segment and the second for
// the outgoing one. The straight lists put their handles at the thirds, so that positions and
// lengths can be worked out by hand. The file tests write a path or a raw text, load it again and
// compare the fields, the text or the log.
SplineBasePoint Point(int32_t x, int32_t y, int32_t vx1, int32_t vy1, int32_t vx2 = 0, int32_t vy2 = 0,
                      float acceleration = 0.0f)
{
    SplineBasePoint point;
    point.mX = x;
    point.mY = y;
    point.mVx1 = vx1;
    point.mVy1 = vy1;
    point.mVx2 = vx2;
    point.mVy2 = vy2;
    point.mAcceleration = acceleration;
    return point;
}

// Along x from 0 to 90 with the handles at the thirds, so that B(u) = (90 u, 0).
std::vector<SplineBasePoint> StraightSegment()
{
    return {Point(0, 0, 30, 0), Point(90, 0, 60, 0)};
}

// Three points along x, 90 apart, each segment evenly parametrised; point 1's incoming handle
// differs from its outgoing one.
std::vector<SplineBasePoint> StraightPair()
{
    // Segment 1 therefore has the controls 90, 120, 150 and 180, which gives B(u) = 90 + 90 u
    // along x.
    return {Point(0, 0, 30, 0), Point(90, 0, 60, 0, 120, 0), Point(180, 0, 150, 0)};
}

TEST(SplinePathTest, SegmentLengthLeavesTheLastChordOutAndNeedsTheSegment)
{
    // Samples at 0 and 0.5 only: the chord from B(0.5) to the end is not added.
    EXPECT_FLOAT_EQ(MeasureSplineSegment(StraightSegment(), 0, 0.5f), 45.0f);
    // At a step of 0.001 the missing chord is about 0.09 px, so the length comes out just under
    // 90.
    const float fine = MeasureSplineSegment(StraightSegment(), 0, 0.001f);
    EXPECT_LT(fine, 90.0f);
    EXPECT_GT(fine, 89.8f);
    // Segment 1 starts from point 1's outgoing handle, not its incoming one.
    TVec2 c[4];
    ASSERT_TRUE(SplineSegmentControls(StraightPair(), 1, c));
    EXPECT_EQ(c[1].x, 120.0f);
    ASSERT_TRUE(SplineSegmentControls(StraightPair(), 0, c));
    EXPECT_EQ(c[1].x, 30.0f);
    // Three points make segments 0 and 1 only; an index outside them measures 0.
    for (int32_t segment : {-1, 2})
        EXPECT_EQ(MeasureSplineSegment(StraightPair(), segment, 0.001f), 0.0f) << segment;
    EXPECT_EQ(MeasureSplineSegment({Point(1, 1, 2, 2)}, 0, 0.001f), 0.0f);
    // A step of zero or less would never reach the end of the segment, so it measures 0 instead of
    // looping.
    EXPECT_EQ(MeasureSplineSegment(StraightSegment(), 0, 0.0f), 0.0f);
    EXPECT_EQ(MeasureSplineSegment(StraightSegment(), 0, -0.1f), 0.0f);
}

TEST(SplinePathTest, TimingAcceleratesFromRestAndInfiniteCasesStick)
{
    // One point: nothing derived, its speed and time untouched.
    SplinePath one;
    one.mBasePoints = {Point(5, 5, 0, 0)};
    one.mBasePoints[0].mSpeed = 7.0f;
    one.mBasePoints[0].mTime = 3.0f;
    RecomputeSplineTiming(one, 0.001f);
    EXPECT_EQ(one.mLength, 0.0f);
    EXPECT_EQ(one.mMaxTime, 0.0f);
    EXPECT_EQ(one.mBasePoints[0].mSpeed, 7.0f);
    EXPECT_EQ(one.mBasePoints[0].mTime, 3.0f);

    // 100 px at 50 px/s²: just under 2 s and 100 px/s, the last chord being left out.
    SplinePath straight;
    straight.mBasePoints = {Point(0, 0, 33, 0, 0, 0, 50.0f), Point(100, 0, 67, 0)};
    // The first point's time is always the start of the path, so this 9 has to be overwritten with
    // 0.
    straight.mBasePoints[0].mTime = 9.0f;
    RecomputeSplineTiming(straight, 0.001f);
    EXPECT_GT(straight.mLength, 99.8f);
    EXPECT_LT(straight.mLength, 100.0f);
    // From rest the end speed is sqrt(2 * length * acceleration), and the time is that speed over
    // the acceleration. A full 100 px would give 100 px/s after 2 s.
    EXPECT_FLOAT_EQ(straight.mMaxTime, std::sqrt(2.0f * straight.mLength * 50.0f) / 50.0f);
    EXPECT_LT(straight.mMaxTime, 2.0f);
    EXPECT_GT(straight.mMaxTime, 1.99f);
    EXPECT_EQ(straight.mBasePoints[0].mTime, 0.0f);
    EXPECT_FLOAT_EQ(straight.mBasePoints[1].mSpeed, 50.0f * straight.mMaxTime);
    EXPECT_EQ(straight.mBasePoints[1].mTime, straight.mMaxTime);

    // A segment without acceleration keeps the speed it was entered with.
    SplinePath coast;
    coast.mBasePoints = {Point(0, 0, 30, 0, 0, 0, 50.0f), Point(90, 0, 60, 0, 120, 0), Point(180, 0, 150, 0)};
    // The coarse step of 0.5 measures 45 px for each segment, which keeps the numbers exact. The
    // speed after the first is sqrt(4500), about 67.08 px/s, reached in 1.34 s; the second is
    // crossed at that speed in 45 / 67.08 = 0.67 s.
    RecomputeSplineTiming(coast, 0.5f);
    const float v = std::sqrt(2.0f * 45.0f * 50.0f);
    EXPECT_FLOAT_EQ(coast.mBasePoints[1].mSpeed, v);
    EXPECT_FLOAT_EQ(coast.mBasePoints[2].mSpeed, v);
    EXPECT_FLOAT_EQ(coast.mMaxTime, v / 50.0f + 45.0f / v);
    EXPECT_FLOAT_EQ(coast.mLength, 90.0f);

    struct InfiniteCase {
        const char* name;
        float first, second;
    };
    // A first segment that can never be finished makes the whole path infinite, although the
    // second one has a usable acceleration. In the last case 2 * length * 3e38 exceeds the largest
    // float, about 3.4e38.
    for (const InfiniteCase& c : {InfiniteCase{"at rest without acceleration", 0.0f, 50.0f},
                                  InfiniteCase{"braking from rest", -50.0f, 50.0f},
                                  InfiniteCase{"a sum beyond float", 3e38f, 50.0f}}) {
        SplinePath path;
        path.mBasePoints = {Point(0, 0, 30, 0, 0, 0, c.first), Point(90, 0, 60, 0, 120, 0, c.second),
                            Point(180, 0, 150, 0)};
        // The points start with values other than zero, so the zeros expected below must have been
        // written by the calculation.
        for (SplineBasePoint& point : path.mBasePoints) {
            point.mSpeed = 5.0f;
            point.mTime = 5.0f;
        }
        RecomputeSplineTiming(path, 0.01f);
        EXPECT_EQ(path.mMaxTime, kSplineInfiniteTime) << c.name;
        // The length depends on the geometry alone and stays usable even when the time is
        // infinite.
        EXPECT_TRUE(std::isfinite(path.mLength)) << c.name;
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(path.mBasePoints[i].mSpeed, 0.0f) << c.name << " point " << i;
            EXPECT_EQ(path.mBasePoints[i].mTime, 0.0f) << c.name << " point " << i;
        }
    }
}

TEST(SplinePathTest, SplitGivesTheHandlesAroundTheSplitPoint)
{
    // The controls are (0, 0), (0, 100), (100, 100) and (100, 0). Halving them gives (0, 50), (50,
    // 100) and (100, 50), and halving again gives the two handles (25, 75) and (75, 75).
    const std::vector<SplineBasePoint> arch = {Point(0, 0, 0, 100), Point(100, 0, 100, 100)};
    TVec2 r0, r1;
    ASSERT_TRUE(SplitSplineSegment(arch, 0, 0.5f, r0, r1));
    EXPECT_EQ(r0.x, 25.0f);
    EXPECT_EQ(r0.y, 75.0f);
    EXPECT_EQ(r1.x, 75.0f);
    EXPECT_EQ(r1.y, 75.0f);
    const TVec2 untouched(-1.0f, -1.0f);
    r0 = untouched;
    // Two points have only segment 0. A refused split leaves the output as it was, which the
    // marker value of -1 shows.
    EXPECT_FALSE(SplitSplineSegment(arch, 1, 0.5f, r0, r1));
    EXPECT_FALSE(SplitSplineSegment({Point(0, 0, 0, 0)}, 0, 0.5f, r0, r1));
    EXPECT_EQ(r0.x, -1.0f);
}

TEST(SplinePathTest, NearestPointTakesStrictImprovementsOnly)
{
    SplineBasePoint candidate;
    candidate.mAcceleration = 4.0f;
    int32_t segment = -1;

    // At point 0 no sample is strictly nearer: the first candidate stands, its handles from the
    // fixed weights of B(0.1).
    const std::vector<SplineBasePoint> bent = {Point(0, 0, 0, 50), Point(90, 0, 60, 0)};
    ASSERT_TRUE(FindNearestSplinePoint(bent, TVec2(0.0f, 0.0f), 0.25f, candidate, segment));
    EXPECT_EQ(segment, 0);
    EXPECT_EQ(candidate.mX, 0);
    // The weight of the second control in B(0.1) is 3 * 0.9 * 0.9 * 0.1 = 0.243, and 0.243 * 50 =
    // 12.15 truncates to 12. The second handle mirrors it around the point.
    EXPECT_EQ(candidate.mVy1, 12);
    EXPECT_EQ(candidate.mVy2, -12);
    EXPECT_EQ(candidate.mType, SplineBasePointKind::kBezier);
    // The search fills in position, kind and handles only; the caller's acceleration is kept.
    EXPECT_EQ(candidate.mAcceleration, 4.0f);

    struct NearestCase {
        float qx, qy;
        int32_t segment, x, vx1, vx2;
    };
    // Samples every quarter: 0, 22.5, 45, 67.5, then 90, 112.5, 135, 157.5.
    for (const NearestCase& c : {NearestCase{135.0f, 10.0f, 1, 135, 120, 150},
                                 // Equally far from 67.5 (segment 0) and 90 (segment 1).
                                 NearestCase{78.75f, 0.0f, 0, 67, 45, 75},
                                 NearestCase{500.0f, 0.0f, 1, 157, 135, 165}}) {
        // For 78.75 the samples 67.5 and 90 tie, so the earlier one stands and 67.5 truncates to
        // 67; splitting 0, 30, 60, 90 at 0.75 gives the handles 45 and 75. For 500 the nearest
        // sample is 157.5, because the end point at 180 is never sampled.
        ASSERT_TRUE(FindNearestSplinePoint(StraightPair(), TVec2(c.qx, c.qy), 0.25f, candidate, segment));
        EXPECT_EQ(segment, c.segment) << c.qx;
        EXPECT_EQ(candidate.mX, c.x) << c.qx;
        EXPECT_EQ(candidate.mY, 0) << c.qx;
        EXPECT_EQ(candidate.mVx1, c.vx1) << c.qx;
        EXPECT_EQ(candidate.mVx2, c.vx2) << c.qx;
    }

    const SplineBasePoint before = candidate;
    // A single point or a step of 0 is refused, and both outputs keep what the last successful
    // search left in them.
    EXPECT_FALSE(FindNearestSplinePoint({Point(1, 2, 3, 4)}, TVec2(0.0f, 0.0f), 0.25f, candidate, segment));
    EXPECT_FALSE(FindNearestSplinePoint(StraightPair(), TVec2(0.0f, 0.0f), 0.0f, candidate, segment));
    EXPECT_EQ(candidate.mX, before.mX);
    EXPECT_EQ(segment, 1);
}

class SplineFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The temporary tree becomes the current folder first, because the assets folder is
        // scanned by a relative path.
        mHere = std::make_unique<TCurrentFolder>(mFiles.Root());
        mFiles.MakeFolder("assets/splines");
        mFiles.MakeFolder("desktop");
        UseDesktop(mFiles.Path("desktop"));
    }
    void TearDown() override
    {
        // The current folder is restored before the tree is removed along with the fixture, and
        // the file layer forgets the folders of this test.
        mHere.reset();
        ResetFileLayer();
    }
    static void UseDesktop(const std::string& desktop)
    {
        SetFileFolders(desktop.c_str(), desktop.c_str(), desktop.c_str(), (desktop + "/").c_str(), desktop.c_str());
    }
    void WriteSpline(const std::string& name, const std::string& text)
    {
        // The folder is scanned again after each write, so that the file index knows the new file
        // before a test loads it from the assets.
        mFiles.Write("assets/splines/" + name, text);
        ScanFolder("assets", "");
    }
    std::string ReadDesktop(const std::string& name) const
    {
        return ReadLogical("desktop:" + name);
    }
    static SplinePath Sample()
    {
        // The values cover the awkward cases: negative numbers, both ends of the 32-bit range,
        // floats with more than six decimals and a point kind that has no name. The smallest
        // integer is written as a subtraction because 2147483648 does not fit an int.
        SplinePath path;
        path.mAnchorX = -12;
        path.mAnchorY = 34;
        path.mMoveType = SplineMoveType::kTangentDirection;
        path.mLength = 1552.28125f;
        path.mMaxTime = 9.0f;
        SplineBasePoint a = Point(-40, 180, 40, 150, 41, 151, 12.3456789f);
        a.mType = SplineBasePointKind::kCorner;
        a.mNextFrame = -1;
        a.mMorphTime = 300;
        a.mAngleFactor = 0.5f;
        a.mAngleMorphTime = 250;
        a.mSpeed = 156.2068f;
        a.mTime = 1.0f / 3.0f;
        SplineBasePoint b = Point(2147483647, -2147483647 - 1, 7, 8, 9, 10);
        b.mType = SplineBasePointKind::kBezierCorner;
        SplineBasePoint c = Point(1, 2, 3, 4, 5, 6);
        c.mType = 7;
        path.mBasePoints = {a, b, c};
        return path;
    }
    // Writes the sample and reads it back, in whatever locale is set.
    void ExpectRoundTrip()
    {
        const SplinePath written = Sample();
        ASSERT_TRUE(SaveSplineFile(written, "round.xml"));
        SplinePath read;
        // A value that differs from the written one shows that the anchor really comes from the
        // file.
        read.mAnchorX = 99;
        ASSERT_TRUE(LoadSplineFile(read, "round.xml", SplineSource::kDesktop));
        EXPECT_EQ(read.mAnchorX, -12);
        EXPECT_EQ(read.mAnchorY, 34);
        EXPECT_EQ(read.mMoveType, SplineMoveType::kTangentDirection);
        EXPECT_EQ(read.mLength, 1552.28125f);
        EXPECT_EQ(read.mMaxTime, 9.0f);
        ASSERT_EQ(read.mBasePoints.size(), 3u);
        const SplineBasePoint& a = read.mBasePoints[0];
        EXPECT_EQ(a.mType, SplineBasePointKind::kCorner);
        EXPECT_EQ(a.mX, -40);
        EXPECT_EQ(a.mVx2, 41);
        EXPECT_EQ(a.mVy2, 151);
        EXPECT_EQ(a.mNextFrame, -1);
        EXPECT_EQ(a.mMorphTime, 300);
        EXPECT_EQ(a.mAngleMorphTime, 250);
        // Floats are stored with six decimals, so 12.3456789 comes back as 12.345679 and a third
        // as 0.333333. The comparison is exact, against the rounded literal and not against the
        // sample.
        EXPECT_EQ(a.mAcceleration, 12.345679f);
        EXPECT_EQ(a.mAngleFactor, 0.5f);
        EXPECT_EQ(a.mSpeed, 156.206802f);
        EXPECT_EQ(a.mTime, 0.333333f);
        EXPECT_EQ(read.mBasePoints[1].mType, SplineBasePointKind::kBezierCorner);
        EXPECT_EQ(read.mBasePoints[1].mX, 2147483647);
        EXPECT_EQ(read.mBasePoints[1].mY, -2147483647 - 1);
        // "Unknown" reads back as the default kind.
        EXPECT_EQ(read.mBasePoints[2].mType, SplineBasePointKind::kBezier);
        // A kind without a name affects only the kind; the point's other fields are still read.
        EXPECT_EQ(read.mBasePoints[2].mVy2, 6);
    }

    TTempTree mFiles;
    std::unique_ptr<TCurrentFolder> mHere;
};

TEST_F(SplineFileTest, TheWriterPrintsTheVersionOnlyAndEveryFieldInOrder)
{
    SplinePath path = Sample();
    // No move type has this number, so it is written as "Unknown" and falls back to the default
    // when it is read again.
    path.mMoveType = 5;
    path.mBasePoints.resize(1);
    ASSERT_TRUE(SaveSplineFile(path, "order.xml"));
    const std::string text = ReadDesktop("order.xml");
    // The complete text is compared, so the order of elements and attributes, the indentation, the
    // six decimals and the exact element names are all part of the format and cannot change
    // unnoticed.
    EXPECT_EQ(text, "<?xml version=\"1.0\" ?>\n"
                    "<Spline>\n"
                    "    <AnchorPoint x=\"-12\" y=\"34\" />\n"
                    "    <MoveType type=\"Unknown\" />\n"
                    "    <SplineLenght value=\"1552.281250\" />\n"
                    "    <MaxTime value=\"9.000000\" />\n"
                    "    <Basepoints>\n"
                    "        <Basepoint type=\"Corner\" x=\"-40\" y=\"180\" vx1=\"40\" vy1=\"150\" vx2=\"41\" "
                    "vy2=\"151\" Acceleration=\"12.345679\" NextFrame=\"-1\" MorphTime=\"300\" "
                    "AngleFactor=\"0.500000\" AngleMorphTime=\"250\" Speed=\"156.206802\" Time=\"0.333333\" />\n"
                    "    </Basepoints>\n"
                    "</Spline>\n");
    // No partial file is left beside it.
    EXPECT_FALSE(std::filesystem::exists(mFiles.Path("desktop/order.xml.partial")));
    SplinePath read;
    ASSERT_TRUE(LoadSplineFile(read, "order.xml", SplineSource::kDesktop));
    EXPECT_EQ(read.mMoveType, SplineMoveType::kDefault);
}

TEST_F(SplineFileTest, AWrittenSplineReadsBackIntegersExactAndFloatsToSixDecimals)
{
    ExpectRoundTrip();
}

TEST_F(SplineFileTest, AWrittenSplineReadsBackTheSameUnderADecimalComma)
{
    TCommaLocale comma;
    if (comma.Name().empty())
        GTEST_SKIP() << "no locale with a decimal comma could be found or built";
    ASSERT_TRUE(comma.Use());
    ExpectRoundTrip();
    // The round trip alone would also pass if writer and reader both used a comma, so the text
    // itself is checked for the point.
    EXPECT_NE(ReadDesktop("round.xml").find("Acceleration=\"12.345679\""), std::string::npos);
}

TEST_F(SplineFileTest, TheReaderKeepsWhatItCannotReadAndFollowsThePointRules)
{
    // Each value here is unreadable or not finite except x, so y, the length and the time must
    // keep what the path held before. The second MaxTime is valid but must not be used.
    const std::string head = "<Spline><AnchorPoint x=\"5\" y=\"oops\"/><SplineLenght value=\"nan\"/>"
                             "<MaxTime value=\"inf\"/><MaxTime value=\"4\"/>";
    struct ReaderCase {
        const char* name;
        std::string text;
        size_t points;
    };
    // The kind is matched by case, so "corner" becomes the default kind, and an infinite
    // acceleration becomes 0. The second element counts as a point in spite of its name.
    const std::string two = "<Basepoint type=\"corner\" x=\"1\" Acceleration=\"-inf\"/><Other x=\"2\"/>";
    for (const ReaderCase& c : {
             ReaderCase{"elements of any name", head + "<Basepoints>" + two + "</Basepoints></Spline>", 2},
             ReaderCase{"a comment first", head + "<Basepoints><!-- a -->" + two + "</Basepoints></Spline>", 0},
             ReaderCase{"text first", head + "<Basepoints>x" + two + "</Basepoints></Spline>", 0},
             ReaderCase{"no Basepoints", head + "</Spline>", 0},
         }) {
        SplinePath path;
        path.mAnchorY = 8;
        path.mLength = 3.0f;
        path.mMaxTime = 2.0f;
        path.mMoveType = SplineMoveType::kTangentDirection;
        // This old point must be gone after each load, even when the document has no Basepoints at
        // all.
        path.mBasePoints = {Point(9, 9, 9, 9)};
        WriteSpline("odd.xml", c.text);
        ASSERT_TRUE(LoadSplineFile(path, "odd.xml", SplineSource::kAssets)) << c.name;
        EXPECT_EQ(path.mAnchorX, 5) << c.name;
        EXPECT_EQ(path.mAnchorY, 8) << c.name;
        EXPECT_EQ(path.mLength, 3.0f) << c.name;
        // The first MaxTime counts, and "inf" is no time.
        EXPECT_EQ(path.mMaxTime, 2.0f) << c.name;
        // Unlike the other fields, a missing MoveType does not keep the old value but resets it to
        // the default.
        EXPECT_EQ(path.mMoveType, SplineMoveType::kDefault) << c.name;
        ASSERT_EQ(path.mBasePoints.size(), c.points) << c.name;
        if (c.points == 2) {
            EXPECT_EQ(path.mBasePoints[0].mType, SplineBasePointKind::kBezier);
            EXPECT_EQ(path.mBasePoints[0].mAcceleration, 0.0f);
            EXPECT_EQ(path.mBasePoints[1].mX, 2);
            EXPECT_EQ(path.mBasePoints[1].mType, SplineBasePointKind::kBezier);
        }
    }

    // The item's rule reads past a leading comment.
    TXmlDocument document;
    const std::string text = "<Spline><Basepoints><!-- a --><P x=\"3\"/></Basepoints></Spline>";
    ASSERT_TRUE(document.Parse(text.c_str(), text.size(), "test"));
    SplinePath item;
    // The rule is passed by the caller: this one takes the element after the comment, where
    // LoadSplineFile found no points in the same position.
    ASSERT_TRUE(ReadSplineDocument(*document.Root(), item, SplinePointRule::kEveryElement));
    ASSERT_EQ(item.mBasePoints.size(), 1u);
    EXPECT_EQ(item.mBasePoints[0].mX, 3);
}

TEST_F(SplineFileTest, AnotherRootOrNoFileLeavesThePathAsItWas)
{
    struct RefusedCase {
        const char* name;
        const char* text;
    };
    // The root name is matched by case, and a document that does not parse is refused in the same
    // way, before any field or point is touched.
    for (const RefusedCase& c : {RefusedCase{"lower-case root", "<spline><AnchorPoint x=\"5\"/></spline>"},
                                 RefusedCase{"not XML", "<Spline><AnchorPoint"}}) {
        WriteSpline("refused.xml", c.text);
        SplinePath path;
        path.mAnchorX = 1;
        path.mBasePoints = {Point(9, 9, 9, 9)};
        EXPECT_FALSE(LoadSplineFile(path, "refused.xml", SplineSource::kAssets)) << c.name;
        EXPECT_EQ(path.mAnchorX, 1) << c.name;
        EXPECT_EQ(path.mBasePoints.size(), 1u) << c.name;
    }
    TLogCapture log;
    SplinePath path;
    // A missing file is reported only by the return value; neither source writes a log line for
    // it.
    EXPECT_FALSE(LoadSplineFile(path, "missing.xml", SplineSource::kDesktop));
    EXPECT_FALSE(LoadSplineFile(path, "missing.xml", SplineSource::kAssets));
    EXPECT_TRUE(log.Matching("").empty());
}

TEST_F(SplineFileTest, ASaveReplacesTheFileAndAFailedOneSaysSo)
{
    ASSERT_TRUE(SaveSplineFile(Sample(), "kept.xml"));
    const std::string before = ReadDesktop("kept.xml");
    SplinePath changed = Sample();
    changed.mAnchorX = 77;
    ASSERT_TRUE(SaveSplineFile(changed, "kept.xml"));
    EXPECT_NE(ReadDesktop("kept.xml"), before);
    // A folder in the way of the file's name cannot be replaced.
    mFiles.MakeFolder("desktop/blocked.xml");
    TLogCapture log;
    // The failed save returns false, logs one line with the logical name and removes its partial
    // file, so nothing is left beside the folder.
    EXPECT_FALSE(SaveSplineFile(Sample(), "blocked.xml"));
    EXPECT_EQ(log.Matching("[SaveSplineFile] Cannot write \"desktop:blocked.xml\"").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(mFiles.Path("desktop/blocked.xml.partial")));
}

} // namespace
