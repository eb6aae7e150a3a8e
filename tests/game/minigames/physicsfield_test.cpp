// The physics field: worlds built from descriptions, fixed steps on a hand-fed clock, chains that
// hold from both sides, items following bodies, debug drawing and the save record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>

#include "core/foundation/tcolor.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/minigames/tphysicsfield.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "tests/support/logsupport.h"
#include "tests/support/meshsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A record written field by field, as the layout says (little-endian, strings and blocks with
// an int32 length first), to compare with or to load.
class TRecordBuilder {
public:
    // Each writer returns the builder, so a record is written as one chain in the order of its
    // layout. Int(1) adds the bytes 01 00 00 00.
    TRecordBuilder& Int(int32_t value) { return Raw(&value, 4); }
    TRecordBuilder& Float(float value) { return Raw(&value, 4); }
    TRecordBuilder& Byte(uint8_t value) { return Raw(&value, 1); }
    TRecordBuilder& Short(uint16_t value) { return Raw(&value, 2); }
    TRecordBuilder& String(const char* text)
    {
        // The length counts the characters without the closing zero, which is not written. An
        // empty name is therefore just four zero bytes.
        Int(static_cast<int32_t>(std::strlen(text)));
        return Raw(text, std::strlen(text));
    }
    TRecordBuilder& Block(const TRecordBuilder& inner)
    {
        // The length in front lets a reader step over a block it cannot use. A block of 10 bytes
        // takes up 14.
        Int(static_cast<int32_t>(inner.mBytes.size()));
        return Append(inner);
    }
    TRecordBuilder& Append(const TRecordBuilder& other)
    {
        // Unlike Block, this adds the bytes with no length, for parts that the layout places
        // directly one after another.
        mBytes.insert(mBytes.end(), other.mBytes.begin(), other.mBytes.end());
        return *this;
    }
    // The plain window record: white, opaque, no fade.
    TRecordBuilder& Window() { return Float(1).Float(1).Float(1).Float(1).Byte(0); }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }
    // A buffer ready for reading what was built.
    std::unique_ptr<TBuffer> Reader() const
    {
        auto reader = std::make_unique<TBuffer>();
        // The reader is filled anew on each call, so one record can be read several times, each
        // from its start.
        reader->Assign(mBytes.data(), static_cast<int32_t>(mBytes.size()));
        return reader;
    }

private:
    // The test machines are little-endian, as the record is.
    TRecordBuilder& Raw(const void* bytes, size_t count)
    {
        const auto* first = static_cast<const uint8_t*>(bytes);
        mBytes.insert(mBytes.end(), first, first + count);
        return *this;
    }

    std::vector<uint8_t> mBytes;
};

// A body block: name, id, angle, position, type, angular damping and velocity, linear damping
// and velocity, the four flags, then the fixture blocks.
TRecordBuilder BodyBlock(const char* name, float x, float y, int32_t type, float vx, float vy, bool awake,
                         const std::vector<TRecordBuilder>& fixtures = {})
{
    TRecordBuilder body;
    // Position and velocity are in Box2D's units, not in pixels. The id is 0 because the body has
    // a name.
    body.String(name).Int(0).Float(0).Float(x).Float(y).Int(type).Float(0).Float(0).Float(0).Float(vx).Float(vy);
    // Of the four flags only the second, awake, differs between the tests; the others hold the
    // values that a body from these descriptions is saved with.
    body.Byte(1).Byte(awake ? 1 : 0).Byte(0).Byte(0).Int(static_cast<int32_t>(fixtures.size()));
    // Each fixture has its own length, and all of them together are wrapped in one more block.
    // With no fixtures the outer block is absent altogether, not written with a length of 0.
    if (!fixtures.empty()) {
        TRecordBuilder block;
        for (const TRecordBuilder& fixture : fixtures)
            block.Block(fixture);
        body.Block(block);
    }
    return body;
}

TRecordBuilder FixtureBlock(const char* name, int32_t id, float density, uint16_t category, float friction,
                            int32_t shapeType)
{
    TRecordBuilder fixture;
    // The three shorts are the collision filter: the category, then Box2D's default mask of all
    // bits and its default group 0. A named fixture has id 0, and an unnamed one an empty name
    // with an id from 1.
    fixture.String(name).Int(id).Float(density).Short(category).Short(0xFFFF).Short(0).Float(friction).Float(0);
    fixture.Byte(0).Int(shapeType);
    return fixture;
}

// A record of the window, default gravity, the body blocks and the raw entry bytes.
TRecordBuilder FieldRecord(const std::vector<TRecordBuilder>& bodies, int32_t entryCount = 0,
                           const TRecordBuilder& entries = TRecordBuilder())
{
    // The gravity of 0 and 10 is what a field has when its description gives none, so loading such
    // a record leaves gravity as it was.
    TRecordBuilder record;
    record.Window().Float(0).Float(10).Int(static_cast<int32_t>(bodies.size()));
    // The bodies are nested as fixtures are: a block for each inside one outer block, which is
    // left out when there are none.
    if (!bodies.empty()) {
        TRecordBuilder block;
        for (const TRecordBuilder& body : bodies)
            block.Block(body);
        record.Block(block);
    }
    // The entries are taken as raw bytes with a count given apart, so a test may state a count
    // that differs from what follows.
    record.Int(entryCount).Append(entries);
    return record;
}

// The floor (a static box with a named, filtered fixture) and a ball (a dynamic circle with
// an unnamed fixture) carrying the pebble.
constexpr const char* kTwoBodies = R"({ name = 'field', world = { gravity = {y = 1000}, bodies = {
    { name = 'floor', position = {x = 300, y = 400},
      fixtures = { {name = 'top', shape = {type = 2, hx = 200, hy = 10}, filter = {categoryBits = 2}} } },
    { name = 'ball', type = 2, position = {x = 100, y = 200}, shapes = { {type = 0, radius = 10} },
      attachedEntities = { {name = 'pebble', offset = {x = 3, y = -4}} } } } } })";

// Tests make the items first, then a field whose description names them, and drive it with
// Advance. Saved turns the field's state into a TRecordBuilder, so it can be compared with a
// hand-written record or loaded into another field.
class PhysicsFieldTest : public TMeshTest {
protected:
    void SetUp() override
    {
        TMeshTest::SetUp();
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
    }
    void TearDown() override
    {
        TMeshTest::TearDown();
        ShutdownGameSingletons();
    }
    TPhysicsField* Field(const std::string& description) { return Make<TPhysicsField>(description, mGame); }
    // An item is attached by its name while the field is being set up, so it must exist before a
    // field whose description mentions it.
    TGameItem* Item(const char* name, int32_t w = 20, int32_t h = 20)
    {
        return Make<TGameItem>(std::string("{ name = '") + name + "', x = 0, y = 0, w = " + std::to_string(w) +
                                   ", h = " + std::to_string(h) + " }",
                               mGame);
    }
    static int32_t BodyCount(TPhysicsField& field) { return field.GetWorld().GetBodyCount(); }
    // The saved bytes are copied into a builder, which offers both Bytes for comparing and Reader
    // for loading.
    static TRecordBuilder Saved(TPhysicsField& field)
    {
        TBuffer buffer;
        field.Serialize(buffer);
        TRecordBuilder record;
        for (int32_t i = 0; i < buffer.GetSize(); ++i)
            record.Byte(buffer.GetData()[i]);
        return record;
    }

    TGame* mGame = nullptr;
};

TEST_F(PhysicsFieldTest, TheDescriptionBuildsTheWorld)
{
    struct TCase {
        const char* mDescription;
        // Gravity is the description's value divided by the scale: 500 at the usual 100 is 5, and
        // 100 at a scale of 50 is 2. A gravity table that leaves out one axis has 0 there, while
        // no table at all gives 0 and 10.
        b2Vec2 mGravity;
        int32_t mBodies, mJoints;
        // Null means that the log is not checked, not that it must be empty.
        const char* mLogged;
    };
    // An entry of bodies that is not a table is passed over, and a joint naming an unknown body is
    // not made. So the case with 5 among its bodies and 'nobody' in a joint still ends with two
    // bodies and one joint.
    const TCase cases[] = {
        // Without "world" nothing else is read, joints and contacts included.
        {"{ name = 'f', joints = { {bodyA = 'a', bodyB = 'b', type = 9} }, onBeginContact = { {} } }", {0, 10}, 0, 0,
         nullptr},
        {"{ name = 'f', world = { gravity = {y = 500} } }", {0, 5}, 0, 0, nullptr},
        {"{ name = 'f', scale = 50, world = { gravity = {x = 100} } }", {2, 0}, 0, 0, nullptr},
        // A scale not above 0 keeps 100.
        {"{ name = 'f', scale = -5, world = { gravity = {y = 500} } }", {0, 5}, 0, 0, nullptr},
        // "world" without "bodies" ignores the joints.
        {"{ name = 'f', world = {}, joints = { {bodyA = 'a', bodyB = 'b', type = 9} } }", {0, 10}, 0, 0, nullptr},
        {"{ name = 'f', world = { bodies = { {name = 'a'}, 5, {name = 'b', type = 2} } }, "
         "joints = { {bodyA = 'a', bodyB = 'b', type = 9, maxForce = 3}, {bodyA = 'a', bodyB = 'nobody', type = 9} } }",
         {0, 10}, 2, 1, nullptr},
        {"{ name = 'f', world = { bodies = { {name = 'a'}, {name = 'b'} } }, joints = { {bodyA = 'a', bodyB = 'b', "
         "type = 3} } }",
         {0, 10}, 2, 0, "Joint type 3 is not implemented"},
        // Box2D would end the program on a joint of one body.
        {"{ name = 'f', world = { bodies = { {name = 'a'} } }, joints = { {bodyA = 'a', bodyB = 'a', type = 9} } }",
         {0, 10}, 1, 0, "a joint needs two bodies"},
        // Far from the body's centre a small circle's inertia cancels to 0, which Box2D would end
        // the program on.
        {"{ name = 'f', world = { bodies = { {type = 2, shapes = { {type = 0, radius = 0.1, center = {x = 100000}} }} "
         "} } }",
         {0, 10}, 1, 0, "a fixture whose mass Box2D cannot take is left out"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mDescription);
        // Everything of interest is logged while the field is being made, so the capture comes
        // first.
        TLogCapture log;
        TPhysicsField* field = Field(c.mDescription);
        EXPECT_NEAR(field->GetWorld().GetGravity().x, c.mGravity.x, 1e-6f);
        EXPECT_NEAR(field->GetWorld().GetGravity().y, c.mGravity.y, 1e-6f);
        EXPECT_EQ(BodyCount(*field), c.mBodies);
        EXPECT_EQ(field->GetWorld().GetJointCount(), c.mJoints);
        if (c.mLogged != nullptr) {
            EXPECT_EQ(log.Matching(c.mLogged).size(), 1u);
        }
        // Each case starts from a field of its own; the next one takes the name 'f' again.
        delete field;
    }
}

TEST_F(PhysicsFieldTest, NamedBodiesAndFixturesAreRegistered)
{
    TPhysicsField* field = Field(R"({ name = 'f', world = { bodies = {
        { name = 'crate', shapes = { {type = 0, radius = 5}, {type = 0, radius = 6, name = 'lid'}, {type = 0, radius = 7} },
          fixtures = { {shape = {type = 0, radius = 8}}, {shape = {type = 9}} } },
        { name = 'crate', type = 2, shapes = { {type = 0, radius = 9} } },
        { shapes = { {type = 0, radius = 10} } } } } })");
    // The second crate and the unnamed body do exist in the world; they are only missing from the
    // lookup by name.
    ASSERT_EQ(BodyCount(*field), 3);
    b2Body* crate = field->FindBody("crate");
    ASSERT_NE(crate, nullptr);
    // The second "crate" was made but not registered.
    EXPECT_EQ(crate->GetType(), b2_staticBody);
    // An empty name finds nothing, although the world holds a body without a name.
    EXPECT_EQ(field->FindBody(""), nullptr);
    // Unnamed fixtures count 1, 2, 3 over the shapes, then the fixtures; a named one keeps 0.
    const b2Fixture* lid = field->FindFixture(crate, "lid");
    ASSERT_NE(lid, nullptr);
    // Radii are scaled like positions: 6 pixels at 100 to the metre are 0.06.
    EXPECT_FLOAT_EQ(lid->GetShape()->m_radius, 0.06f);
    EXPECT_EQ(GetFixtureUserData(lid)->mId, 0);
    // These are the radii 5, 7 and 8 in order of id. The lid of radius 6 stands between the first
    // two but uses up no number.
    const float radii[] = {0.05f, 0.07f, 0.08f};
    for (int32_t id = 1; id <= 3; ++id) {
        const b2Fixture* fixture = field->FindFixtureById(crate, id);
        ASSERT_NE(fixture, nullptr) << id;
        EXPECT_FLOAT_EQ(fixture->GetShape()->m_radius, radii[id - 1]) << id;
    }
    // Shapes take density 1 and Box2D's friction; fixture tables friction 1.
    EXPECT_EQ(field->FindFixtureById(crate, 1)->GetFriction(), 0.2f);
    EXPECT_EQ(field->FindFixtureById(crate, 3)->GetFriction(), 1.0f);
    EXPECT_EQ(field->FindFixtureById(crate, 1)->GetDensity(), 1.0f);
    // The unnamed body and the unregistered one carry no records.
    for (b2Body* body = field->GetWorld().GetBodyList(); body != nullptr; body = body->GetNext()) {
        if (body != crate) {
            EXPECT_EQ(GetBodyUserData(body), nullptr);
            EXPECT_EQ(GetFixtureUserData(body->GetFixtureList()), nullptr);
        }
    }
}

TEST_F(PhysicsFieldTest, TheWorldStepsAFixedSixtiethWhileTheAccumulatorHoldsMore)
{
    TPhysicsField* field =
        Field("{ name = 'f', world = { bodies = { {name = 'ball', type = 2, shapes = { {type = 0, radius = 10} }} } } }");
    b2Body* ball = field->FindBody("ball");
    // Each step adds 10 m/s² x 1/60 s to the falling speed.
    const auto steps = [ball] { return ball->GetLinearVelocity().y * 6.0f; };
    // 0.01 is less than a sixtieth of a second, so the time is only stored.
    field->Advance(0.01f);
    EXPECT_NEAR(steps(), 0.0f, 1e-4f);
    // The stored time is now 0.06. Three steps take it to 0.0433, 0.0267 and 0.01, where less than
    // one step is left.
    field->Advance(0.05f);
    EXPECT_NEAR(steps(), 3.0f, 1e-4f);
    EXPECT_NEAR(field->GetAccumulator(), 0.01f, 1e-6f);

    // A second field starts with an empty accumulator, which the exact comparison below needs.
    TPhysicsField* exact =
        Field("{ name = 'g', world = { bodies = { {name = 'ball', type = 2, shapes = { {type = 0, radius = 10} }} } } }");
    exact->Advance(TPhysicsField::kStep);
    // Strictly greater: a frame of exactly one step waits for the next.
    EXPECT_EQ(exact->FindBody("ball")->GetLinearVelocity().y, 0.0f);
    EXPECT_EQ(exact->GetAccumulator(), TPhysicsField::kStep);
    // The stored time is now just above one step, so a single step runs and about 0.001 remains.
    exact->Advance(0.001f);
    EXPECT_NEAR(exact->FindBody("ball")->GetLinearVelocity().y * 6.0f, 1.0f, 1e-4f);
    // A long frame catches up all its steps.
    exact->Advance(1.0f);
    // 1.001 seconds hold 60 whole steps, and with the earlier one that makes 61. The tolerance is
    // wider because rounding adds up over the steps.
    EXPECT_NEAR(exact->FindBody("ball")->GetLinearVelocity().y * 6.0f, 61.0f, 1e-3f);
}

TEST_F(PhysicsFieldTest, TheOwnClockDrivesTheUpdateBetweenTheCallbacks)
{
    EXPECT_EQ(Eval("calls = {}"), "");
    TPhysicsField* field = Field("{ name = 'f', preUpdateCallback = function() calls[#calls + 1] = 'pre' end, "
                                 "postUpdateCallback = function() calls[#calls + 1] = 'post' end, world = { bodies = "
                                 "{ {name = 'ball', type = 2, shapes = { {type = 0, radius = 10} }} } } }");
    ASSERT_NE(field->GetOwnTimer(), nullptr);
    // The timer is restarted so that the 50 milliseconds fed next are the whole of the elapsed
    // time.
    field->GetOwnTimer()->Restart();
    mClock.Advance(50);
    EXPECT_TRUE(field->Animate());
    // 50 milliseconds are three sixtieths, but only two steps run: after them exactly one step's
    // time is left, and the comparison is strict.
    EXPECT_NEAR(field->FindBody("ball")->GetLinearVelocity().y * 6.0f, 2.0f, 1e-4f);
    // The callbacks enclose the whole update: each ran once although the world stepped twice.
    EXPECT_EQ(Eval("return table.concat(calls, ' ')"), "pre post");
}

TEST_F(PhysicsFieldTest, AChainHoldsABallFromEitherSide)
{
    // One field pulls down onto the rim, the other up against it from below; alone, a chain
    // holds only on one side.
    for (const char* gravity : {"500", "-500"}) {
        SCOPED_TRACE(gravity);
        // The sign of gravity also decides where the ball starts: 50 pixels above the rim when it
        // falls, 50 below when it rises.
        const bool falling = gravity[0] != '-';
        TPhysicsField* field =
            Field(std::string("{ name = 'rim', world = { gravity = {y = ") + gravity + R"(}, bodies = {
            { name = 'rim', shapes = { {type = 3, {x = 100, y = 300}, {x = 300, y = 300}, {x = 500, y = 300}} } },
            { name = 'ball', type = 2, position = {x = 300, y = )" +
                  (falling ? "250" : "350") + "}, shapes = { {type = 0, radius = 10} } } } } }");
        // Each pass runs one step; the surplus adds up to 0.12 of a step over 120 passes, too
        // little for an extra one. Under a gravity of 5 the ball crosses the gap of 0.4 metres in
        // about 0.4 seconds, so it has time to settle in the two seconds.
        for (int32_t i = 0; i < 120; ++i)
            field->Advance(TPhysicsField::kStep * 1.001f);
        // The chain lies at y = 300 and the ball's radius is 10, so it rests near 290 or 310.
        // Box2D leaves a small margin between touching shapes, which the tolerance of one pixel
        // covers.
        const float y = 100.0f * field->FindBody("ball")->GetPosition().y;
        EXPECT_NEAR(y, falling ? 290.0f : 310.0f, 1.0f);
        // The twin has no name, id or record: the body's only fixture found is the chain.
        b2Fixture* chain = field->FindFixtureById(field->FindBody("rim"), 1);
        ASSERT_NE(chain, nullptr);
        EXPECT_NE(TPhysicsField::GetTwin(chain), nullptr);
        // The twin must not use up an id, or fixtures made after a chain would be numbered
        // differently and no longer match their records.
        EXPECT_EQ(field->FindFixtureById(field->FindBody("rim"), 2), nullptr);
        delete field;
    }
}

// A spline item takes the body's point as its picture's placement, and the body's turn.
TEST_F(PhysicsFieldTest, SplineItemsFollowTheirBodiesToo)
{
    auto* moth = Make<TGameItemEx>("{ name = 'moth' }", mGame);
    ASSERT_NE(moth, nullptr);
    TPhysicsField* field = Field(R"({ name = 'f', world = { gravity = {}, bodies = {
        { name = 'ball', type = 2, position = {x = 100, y = 200}, angle = 90, shapes = { {type = 0, radius = 10} },
          attachedEntities = { {name = 'moth', offset = {x = 5, y = -4}} } } } } })");
    ASSERT_NE(field->GetAttachments(field->FindBody("ball")), nullptr);
    // Zero time runs no step, but the items are still placed, so the body is exactly where the
    // description put it.
    field->Advance(0.0f);
    // The offset is added without being turned: 100 + 5 and 200 - 4. Turned by the body's 90
    // degrees it would have given 104 and 205.
    EXPECT_FLOAT_EQ(moth->GetX(), 105.0f);
    EXPECT_FLOAT_EQ(moth->GetY(), 196.0f);
    // The description gives the angle in degrees; the item receives it in radians.
    EXPECT_NEAR(moth->GetAngle(), 3.1415927f / 2.0f, 1e-5f);
}

TEST_F(PhysicsFieldTest, ItemsFollowTheirBodies)
{
    // The two sides differ so that the centre of the item at its starting place, (10, 5), cannot
    // be mistaken for one with the axes swapped.
    TGameItem* pebble = Item("pebble", 20, 10);
    TGameItem* leaf = Item("leaf");
    TPhysicsField* field = Field(R"({ name = 'f', world = { gravity = {}, bodies = {
        { name = 'ball', type = 2, position = {x = 100, y = 200}, angle = 90, shapes = { {type = 0, radius = 10} },
          attachedEntities = { {name = 'pebble', offset = {x = 5}}, {name = 'nothing'}, {name = 'f'} } },
        { position = {x = 400, y = 50}, attachedEntities = { {name = 'leaf'} } } } } })");
    // Made at set-up, placed at the next update; unnamed bodies move their items too.
    EXPECT_EQ(pebble->GetCenter(), TPoint(10, 5));
    field->Advance(0.0f);
    // The centre, not the corner, is put at the body's point plus the offset. The offset is not
    // turned with the body, or the pebble would be at (100, 205).
    EXPECT_EQ(pebble->GetCenter(), TPoint(105, 200));
    EXPECT_NEAR(pebble->GetAngle(), 3.1415927f / 2.0f, 1e-5f);
    EXPECT_EQ(leaf->GetCenter(), TPoint(400, 50));
    b2Body* ball = field->FindBody("ball");
    ASSERT_NE(field->GetAttachments(ball), nullptr);
    // Of the three names only pebble becomes an entity; the unknown name and the field's own name
    // add nothing to the list.
    EXPECT_EQ(field->GetAttachments(ball)->size(), 1u);

    // Attached at once, twice over; a detach takes both.
    field->AttachEntity("ball", "leaf", b2Vec2(0.0f, -30.0f));
    // The item is placed within the call, without waiting for an update: 200 - 30 is 170.
    EXPECT_EQ(leaf->GetCenter(), TPoint(100, 170));
    field->AttachEntity("ball", "leaf", b2Vec2(0.0f, 0.0f));
    field->AttachEntity("nobody", "leaf", b2Vec2(0.0f, 0.0f));
    // The list holds the pebble and the leaf twice. The call for an unknown body changed nothing.
    EXPECT_EQ(field->GetAttachments(ball)->size(), 3u);
    field->DetachEntity("ball", "leaf");
    EXPECT_EQ(field->GetAttachments(ball)->size(), 1u);
    field->DetachEntity("ball", "pebble");
    // When its last entity goes, the list goes too, so a caller gets null and not an empty list.
    EXPECT_EQ(field->GetAttachments(ball), nullptr);

    // An offset no window could take leaves the item at the edge of what it can.
    field->AttachEntity("ball", "leaf", b2Vec2(1.0e30f, -1.0e30f));
    // The centre is limited to a million either way on each axis, which keeps the huge float from
    // being converted to an integer it does not fit.
    EXPECT_EQ(leaf->GetCenter(), TPoint(1000000, -1000000));
    field->DetachEntity("ball", "leaf");

    // A destroyed item's entity goes at the next update, and its body's list with it.
    field->AttachEntity("ball", "pebble", b2Vec2(0.0f, 0.0f));
    // The entity outlives its item here until the next update, which has to notice the loss before
    // placing anything.
    delete pebble;
    field->Advance(0.0f);
    EXPECT_EQ(field->GetAttachments(ball), nullptr);
}

TEST_F(PhysicsFieldTest, DebugDrawingFillsShapesInPixels)
{
    auto* field = Make<TPhysicsField>(R"({ name = 'f', debugDraw = true, x = 600, y = 500, w = 100, h = 100,
        world = { bodies = {
        { name = 'box', position = {x = 200, y = 150}, shapes = { {type = 2, hx = 40, hy = 20} } },
        { name = 'ball', type = 2, position = {x = 500, y = 150}, shapes = { {type = 0, radius = 30} } } } } })");
    const std::vector<uint32_t> pixels = Render(*field);
    ASSERT_EQ(pixels.size(), 1024u * 768u);
    // The pixels are stored row by row, 1024 to a row, so y is multiplied by the width.
    const auto at = [&pixels](int x, int y) { return pixels[static_cast<size_t>(y) * 1024 + x]; };
    // Box2D's colours: a static body green, an awake dynamic one pink; the window's own position
    // is not added.
    EXPECT_EQ(at(200, 150), PackColor(TColor(0.5f, 0.9f, 0.5f, 1.0f)).GetValue());
    // The half sizes are 40 and 20, so the box covers x from 160 to 240 and y from 130 to 170.
    // This point lies inside, away from the centre, and shows that the shape is filled.
    EXPECT_EQ(at(230, 160), PackColor(TColor(0.5f, 0.9f, 0.5f, 1.0f)).GetValue());
    // Five pixels past the right edge at 240 the background is untouched.
    EXPECT_EQ(at(245, 150), 0xFF000000u);
    // The ball's radius is 30: a point 20 below the centre is inside, and the next one, 35 below,
    // is outside.
    EXPECT_EQ(at(500, 170), PackColor(TColor(0.9f, 0.7f, 0.7f, 1.0f)).GetValue());
    EXPECT_EQ(at(500, 185), 0xFF000000u);
    // The window's outline.
    EXPECT_EQ(at(650, 500), PackColor(TColor(0.75f, 0.6f, 0.0f, 1.0f)).GetValue());

    field->SetDebugDraw(false);
    // The same field is drawn again, so the point that was green before must now be plain
    // background.
    const std::vector<uint32_t> hidden = Render(*field);
    EXPECT_EQ(hidden[150 * 1024 + 200], 0xFF000000u);
}

TEST_F(PhysicsFieldTest, TheRecordHoldsGravityNamedBodiesAndAttachments)
{
    // Without this item the description's attachment would not be made and the record would hold
    // no entries.
    Item("pebble");
    TPhysicsField* field = Field(kTwoBodies);
    TRecordBuilder expected;
    // Box2D lists the newest body first.
    const TRecordBuilder ball =
        BodyBlock("ball", 1.0f, 2.0f, 2, 0, 0, true, {FixtureBlock("", 1, 1.0f, 1, 0.2f, b2Shape::e_circle)});
    // The floor's place is in metres, 300 / 100 and 400 / 100. Being static it is never awake, so
    // its flag is 0. Its fixture comes from a fixtures table and has friction 1, while the ball's
    // comes from shapes and has 0.2.
    const TRecordBuilder floor =
        BodyBlock("floor", 3.0f, 4.0f, 0, 0, 0, false, {FixtureBlock("top", 0, 1.0f, 2, 1.0f, b2Shape::e_polygon)});
    TRecordBuilder bodies;
    bodies.Block(ball).Block(floor);
    expected.Window().Float(0).Float(10).Int(2).Block(bodies);
    // An entry is the body's name, the number of its items, then each item's name and offset. The
    // offset stays in pixels, unlike the bodies' positions.
    expected.Int(1).String("ball").Int(1).String("pebble").Float(3).Float(-4);
    const std::vector<uint8_t> written = Saved(*field).Bytes();
    // The sizes must agree before the loop, which indexes both arrays with one counter. Comparing
    // byte by byte names the place of a difference.
    ASSERT_EQ(written.size(), expected.Bytes().size());
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(written[i], expected.Bytes()[i]) << "byte " << i;

    // Unnamed bodies are never saved.
    TPhysicsField* unnamed = Field("{ name = 'u', world = { bodies = { {type = 2, shapes = { {radius = 5} }} } } }");
    // The unnamed body is not counted either, so the record is the same as that of a field with no
    // bodies.
    EXPECT_EQ(Saved(*unnamed).Bytes(), FieldRecord({}).Bytes());
}

TEST_F(PhysicsFieldTest, ARecordRoundTripsOntoTheDescriptionsBodies)
{
    Item("pebble");
    TPhysicsField* source = Field(kTwoBodies);
    b2Body* ball = source->FindBody("ball");
    // Thirty steps bring the ball to a speed of about 5 and it has not reached the floor yet, so
    // both position and velocity differ from the description's.
    for (int32_t i = 0; i < 30; ++i)
        source->Advance(TPhysicsField::kStep * 1.001f);
    // The description gives this fixture friction 1, so finding 0.5 in the target shows that the
    // value came from the record.
    source->FindFixture(source->FindBody("floor"), "top")->SetFriction(0.5f);
    const b2Vec2 position = ball->GetPosition();
    const b2Vec2 velocity = ball->GetLinearVelocity();
    // This guards the comparison below: a ball at rest would match without any velocity being
    // restored.
    ASSERT_GT(velocity.y, 1.0f);
    const TRecordBuilder saved = Saved(*source);

    // The target starts in the description's own state, with the ball at its first place and at
    // rest.
    TPhysicsField* target = Field(kTwoBodies);
    ASSERT_TRUE(target->Deserialize(*saved.Reader()));
    b2Body* restored = target->FindBody("ball");
    // The floats are stored bit for bit, so the values are compared exactly.
    EXPECT_EQ(restored->GetPosition(), position);
    EXPECT_EQ(restored->GetLinearVelocity(), velocity);
    EXPECT_EQ(target->GetWorld().GetGravity(), b2Vec2(0.0f, 10.0f));
    EXPECT_EQ(target->FindFixture(target->FindBody("floor"), "top")->GetFriction(), 0.5f);
    ASSERT_NE(target->GetAttachments(restored), nullptr);
    EXPECT_EQ(target->GetAttachments(restored)->front()->GetOffset(), b2Vec2(3.0f, -4.0f));
    // Saving the target again gives the same bytes, which covers all fields of the record,
    // including those not checked one by one above.
    EXPECT_EQ(Saved(*target).Bytes(), saved.Bytes());
}

TEST_F(PhysicsFieldTest, LoadingAppliesWhatMatchesAndSkipsTheRest)
{
    TGameItem* pebble = Item("pebble");
    Item("leaf");
    // The ball has an unnamed fixture, found by id 1, and a named one, so both ways of matching
    // are tried. The third body has no name and so cannot appear in a record.
    const char* description = R"({ name = 'f', world = { bodies = {
        { name = 'floor', position = {x = 300, y = 400}, shapes = { {type = 2, hx = 200, hy = 10} } },
        { name = 'ball', type = 2, position = {x = 100, y = 200},
          shapes = { {type = 0, radius = 10}, {type = 0, radius = 5, name = 'core'} } },
        { position = {x = 50, y = 50}, attachedEntities = { {name = 'leaf'} } } } } })";
    struct TCase {
        const char* mLabel;
        TRecordBuilder mRecord;
        bool mLoaded;
        // Both are in metres. A ball that the record leaves alone stays at (1, 2), the
        // description's 100 and 200 pixels, with no velocity.
        b2Vec2 mPosition, mVelocity;
        b2BodyType mType;
        bool mAwake;
        // Both densities start at 1, so another value means that the record's fixture was applied.
        float mCoreDensity, mUnnamedDensity;
        // How many items hang on each body after loading; the ball has one before it, attached by
        // the test itself.
        size_t mBallItems, mFloorItems;
        const char* mLogged;
    };
    TRecordBuilder pebbleOnFloor;
    pebbleOnFloor.String("floor").Int(1).String("pebble").Float(0).Float(0);
    // The floor's entry is good and is kept. The ball's begins with an item that does not exist,
    // which ends the reading there, so the pebble after it is not attached.
    TRecordBuilder endedByGhost;
    endedByGhost.String("floor").Int(1).String("pebble").Float(0).Float(0);
    endedByGhost.String("ball").Int(2).String("ghost").Float(0).Float(0).String("pebble").Float(0).Float(0);
    // An unknown body ends the reading as well, so the good entry for the ball that follows is
    // never reached.
    TRecordBuilder endedByBody;
    endedByBody.String("rock").Int(1).String("pebble").Float(0).Float(0);
    endedByBody.String("ball").Int(1).String("pebble").Float(0).Float(0);
    // A problem in one part does not fail the load, so every case expects true. The damaged body
    // has type 5, while Box2D's types run from 0 to 2; its length lets the reader pass over it.
    // The ghost case states three entries and holds two, which does no harm because reading stops
    // within the second.
    const TCase cases[] = {
        {"asleep: velocities cleared", FieldRecord({BodyBlock("ball", 2, 3, 2, 3, 4, false)}), true, {2, 3}, {0, 0},
         b2_dynamicBody, false, 1, 1, 0, 0, nullptr},
        {"awake: velocities applied", FieldRecord({BodyBlock("ball", 2, 3, 2, 3, 4, true)}), true, {2, 3}, {3, 4},
         b2_dynamicBody, true, 1, 1, 0, 0, nullptr},
        // Box2D never counts a static body awake.
        {"static: velocities unapplied", FieldRecord({BodyBlock("ball", 2, 3, 0, 3, 4, true)}), true, {2, 3}, {0, 0},
         b2_staticBody, false, 1, 1, 0, 0, nullptr},
        {"renamed body skipped", FieldRecord({BodyBlock("rock", 9, 9, 2, 0, 0, true), BodyBlock("ball", 2, 3, 2, 0, 0, true)}),
         true, {2, 3}, {0, 0}, b2_dynamicBody, true, 1, 1, 0, 0, nullptr},
        {"damaged body skipped", FieldRecord({BodyBlock("ball", 2, 3, 5, 0, 0, true)}), true, {1, 2}, {0, 0},
         b2_dynamicBody, true, 1, 1, 0, 0, "the record of body \"ball\" is short or damaged"},
        {"fixtures by name, by id, a renamed one nowhere",
         FieldRecord({BodyBlock("ball", 1, 2, 2, 0, 0, true,
                                {FixtureBlock("core", 0, 7, 1, 1, 0), FixtureBlock("", 1, 8, 1, 1, 0),
                                 FixtureBlock("shell", 0, 9, 1, 1, 0)})}),
         true, {1, 2}, {0, 0}, b2_dynamicBody, true, 7, 8, 0, 0, nullptr},
        {"attachments", FieldRecord({}, 1, pebbleOnFloor), true, {1, 2}, {0, 0}, b2_dynamicBody, true, 1, 1, 0, 1,
         nullptr},
        {"a missing item ends the entries", FieldRecord({}, 3, endedByGhost), true, {1, 2}, {0, 0}, b2_dynamicBody,
         true, 1, 1, 0, 1, nullptr},
        {"a missing body ends the entries", FieldRecord({}, 2, endedByBody), true, {1, 2}, {0, 0}, b2_dynamicBody,
         true, 1, 1, 0, 0, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mLabel);
        TLogCapture log;
        TPhysicsField* field = Field(description);
        // The ball is given an item before loading, so a record without entries for it must be
        // seen to take the item away.
        field->AttachEntity("ball", "pebble", b2Vec2(0.0f, 0.0f));
        b2Body* ball = field->FindBody("ball");
        // The mass is taken before loading, for the comparison with the restored densities below.
        const float mass = ball->GetMass();
        EXPECT_EQ(field->Deserialize(*c.mRecord.Reader()), c.mLoaded);
        EXPECT_EQ(ball->GetPosition(), c.mPosition);
        EXPECT_EQ(ball->GetLinearVelocity(), c.mVelocity);
        EXPECT_EQ(ball->GetType(), c.mType);
        EXPECT_EQ(ball->IsAwake(), c.mAwake);
        EXPECT_EQ(field->FindFixture(ball, "core")->GetDensity(), c.mCoreDensity);
        EXPECT_EQ(field->FindFixtureById(ball, 1)->GetDensity(), c.mUnnamedDensity);
        // Restored density leaves the mass as it was.
        if (c.mType == b2_dynamicBody) {
            EXPECT_EQ(ball->GetMass(), mass);
        }
        const auto items = [field](const char* body) {
            const TPhysicsField::TEntityList* list = field->GetAttachments(field->FindBody(body));
            // A body without items has no list at all, which counts as 0 here.
            return list != nullptr ? list->size() : 0u;
        };
        // The named bodies' lists are replaced by the record's; the unnamed body keeps its leaf.
        EXPECT_EQ(items("ball"), c.mBallItems);
        EXPECT_EQ(items("floor"), c.mFloorItems);
        size_t unnamed = 0;
        for (b2Body* body = field->GetWorld().GetBodyList(); body != nullptr; body = body->GetNext()) {
            // The named bodies carry user data and the unnamed one does not, which is how it is
            // told apart in the world's list.
            if (GetBodyUserData(body) == nullptr && field->GetAttachments(body) != nullptr)
                unnamed += field->GetAttachments(body)->size();
        }
        EXPECT_EQ(unnamed, 1u);
        if (c.mLogged != nullptr) {
            EXPECT_EQ(log.Matching(c.mLogged).size(), 1u);
        }
        delete field;
    }
    EXPECT_NE(pebble, nullptr);
}

TEST_F(PhysicsFieldTest, EveryPrefixOfARecordIsRefused)
{
    Item("pebble");
    TPhysicsField* field = Field(kTwoBodies);
    const std::vector<uint8_t> bytes = Saved(*field).Bytes();
    // This makes sure that the record holds real content, or the loop below would prove little.
    ASSERT_GT(bytes.size(), 100u);
    // The cuts start from an empty buffer and fall within numbers, names and blocks alike. Each
    // one leaves out something that the layout still requires, so the load must return false.
    for (size_t n = 0; n < bytes.size(); ++n) {
        TBuffer prefix;
        prefix.Assign(bytes.data(), static_cast<int32_t>(n));
        EXPECT_FALSE(field->Deserialize(prefix)) << n;
    }
    TBuffer whole;
    whole.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The same field takes the whole record after all the refused ones, so a failed load leaves it
    // fit for another try.
    EXPECT_TRUE(field->Deserialize(whole));
}

} // namespace
