// The engine type protocol: class names, IsKindOf along a class family, SharedCast through
// the weak self-reference, and DeleteAllAndClear.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/foundation/tclock.h"
#include "core/foundation/ttypeprotocol.h"

namespace protocoltest {

using namespace LF50;

// A small family: TShape at the root, TCircle and TSquare below it, TRing below TCircle.
class TShape : public TTypedObject, public std::enable_shared_from_this<TShape> {
public:
    LF50_CLASS_PROTOCOL
};

class TCircle : public TShape {
public:
    LF50_CLASS_PROTOCOL
    ~TCircle() override
    {
        // Most circles and rings here never set the callback, and calling an empty std::function
        // throws, which would end the program from inside a destructor.
        if (mOnDestroy)
            mOnDestroy(this);
    }
    // Runs in the destructor body, while the TShape base and its weak self-reference still exist.
    // The pointer must not be kept beyond the call.
    std::function<void(TCircle*)> mOnDestroy;
};

class TSquare : public TShape {
public:
    LF50_CLASS_PROTOCOL
};

class TRing : public TCircle {
public:
    LF50_CLASS_PROTOCOL
};

// Each derived class names its direct parent, which gives the chain TRing, TCircle, TShape that
// IsKindOf is tested against. A wrong parent here would change those answers.
LF50_DEFINE_CLASS_ID(TShape)
LF50_DEFINE_ROOT_CLASS(TShape)
LF50_DEFINE_CLASS_ID(TCircle)
LF50_DEFINE_DERIVED_CLASS(TCircle, TShape)
LF50_DEFINE_CLASS_ID(TSquare)
LF50_DEFINE_DERIVED_CLASS(TSquare, TShape)
LF50_DEFINE_CLASS_ID(TRing)
LF50_DEFINE_DERIVED_CLASS(TRing, TCircle)

} // namespace protocoltest

using namespace LF50;
using namespace protocoltest;

namespace {

TEST(TypeProtocolTest, NamesAndKinds)
{
    const TShape shape;
    const TCircle circle;
    const TRing ring;
    // Seen through the base reference, the object must still report its own class, so the name
    // comes from the object and not from the type of the reference.
    const TTypedObject& asBase = ring;
    EXPECT_STREQ(shape.GetClassName(), "TShape");
    EXPECT_STREQ(circle.GetClassName(), "TCircle");
    EXPECT_STREQ(asBase.GetClassName(), "TRing");

    struct TKindCase {
        const TTypedObject* object;
        ClassId id;
        bool expected;
    };
    // An object is of its own kind and of its ancestors' kinds, but not of a sibling's or a
    // descendant's: a ring is a circle, a circle is no ring.
    const TKindCase cases[] = {
        {&ring, TRing::ClassId(), true},     {&ring, TCircle::ClassId(), true},
        {&ring, TShape::ClassId(), true},    {&ring, TSquare::ClassId(), false},
        {&circle, TRing::ClassId(), false},  {&circle, TShape::ClassId(), true},
        {&shape, TCircle::ClassId(), false}, {&shape, TClock::ClassId(), false},
    };
    for (const TKindCase& c : cases)
        EXPECT_EQ(c.object->IsKindOf(c.id), c.expected) << c.object->GetClassName();

    EXPECT_NE(TShape::ClassId(), TCircle::ClassId());
    EXPECT_NE(TCircle::ClassId(), TSquare::ClassId());
}

TEST(TypeProtocolTest, ClockTakesPart)
{
    const auto clock = TClock::Create();
    EXPECT_STREQ(clock->GetClassName(), "TClock");
    EXPECT_TRUE(clock->IsKindOf(TClock::ClassId()));
    EXPECT_FALSE(clock->IsKindOf(TShape::ClassId()));
    EXPECT_EQ(SharedCast<TClock>(clock.get()), clock);
}

TEST(TypeProtocolTest, SharedCastSharesOwnershipWithTheRightKindOnly)
{
    // The pointer's static type is the root while the object is a TRing, so the cast to TCircle
    // has to go by the object's real class.
    std::shared_ptr<TShape> owner = std::make_shared<TRing>();
    TShape* raw = owner.get();

    const std::shared_ptr<TCircle> circle = SharedCast<TCircle>(raw);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle.get(), static_cast<TCircle*>(raw));
    // A count of 2 shows that the result joined the existing ownership. A separate shared pointer
    // made from the raw one would leave it at 1 and delete the object twice.
    EXPECT_EQ(owner.use_count(), 2);

    EXPECT_FALSE(SharedCast<TSquare>(raw));
    EXPECT_FALSE(SharedCast<TCircle>(static_cast<TShape*>(nullptr)));

    // An object never owned by a shared pointer has no self-reference to share.
    TRing local;
    EXPECT_FALSE(SharedCast<TRing>(&local));
}

TEST(TypeProtocolTest, SharedCastOfAnExpiredSelfReferenceIsEmpty)
{
    bool called = false;
    bool empty = false;
    {
        auto circle = std::make_shared<TCircle>();
        // The flags are captured by reference and declared outside the inner block, so they are
        // still alive when its end destroys the circle.
        circle->mOnDestroy = [&](TCircle* dying) {
            called = true;
            empty = SharedCast<TCircle>(dying) == nullptr;
        };
    }
    EXPECT_TRUE(called);
    EXPECT_TRUE(empty);
}

struct TCounted {
    explicit TCounted(int& deaths) : mDeaths(deaths) {}
    ~TCounted() { ++mDeaths; }
    int& mDeaths;
};

TEST(TypeProtocolTest, DeleteAllAndClearDeletesEveryElementAndKeepsCapacity)
{
    int deaths = 0;
    // The null entry in the middle must be passed over without harm, so three elements give two
    // deaths.
    std::vector<TCounted*> owned{new TCounted(deaths), nullptr, new TCounted(deaths)};
    owned.reserve(10);
    DeleteAllAndClear(owned);
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(owned.empty());
    EXPECT_GE(owned.capacity(), 10u);
}

} // namespace
