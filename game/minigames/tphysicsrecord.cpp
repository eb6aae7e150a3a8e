// The physics field's save record: gravity, the named bodies with their fixtures, each in its
// own block, and the attachment entries. Loading updates the bodies the description made; it
// never creates any, and checks every value before Box2D sees it.
#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

#include "core/foundation/tlog.h"
#include "game/base/box2dreaders.h"
#include "game/base/gamecontext.h"
#include "game/base/tgametimer.h"
#include "game/minigames/tphysicsfield.h"

using namespace LF50;

namespace {

// Holds one body's values between reading and applying, so the live body stays untouched until the
// whole set has passed the checks in ReadBodyFields. The id is read to keep the place in the
// block, but bodies are matched by name alone.
struct TBodyRecord {
    TString mName;
    int32_t mId = 0;
    float mAngle = 0.0f;
    b2Vec2 mPosition{0.0f, 0.0f};
    int32_t mType = 0;
    float mAngularDamping = 0.0f;
    float mAngularVelocity = 0.0f;
    float mLinearDamping = 0.0f;
    b2Vec2 mLinearVelocity{0.0f, 0.0f};
    bool mActive = true;
    bool mAwake = true;
    bool mBullet = false;
    bool mFixedRotation = false;
};

// The same kind of holding place for a fixture. Here the id does count: Deserialize falls back to
// it when no fixture on the body has the saved name.
struct TFixtureRecord {
    TString mName;
    int32_t mId = 0;
    float mDensity = 0.0f;
    b2Filter mFilter;
    float mFriction = 0.0f;
    float mRestitution = 0.0f;
    bool mSensor = false;
};

// Low byte first, whatever the byte order of the machine: 0x1234 is written as 0x34, 0x12.
void WriteUint16(TBuffer& buffer, uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    buffer.WriteBytes(bytes, 2);
}

// Mirrors WriteUint16: 0x34 and 0x12 give 0x34 | 0x1200 = 0x1234. The shift is done in int, so the
// high byte is not cut off.
uint16_t ReadUint16(TBuffer& buffer)
{
    uint8_t bytes[2] = {};
    buffer.ReadBytes(bytes, 2);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// A flag byte: 0 or 1, anything else marks the buffer.
bool ReadFlag(TBuffer& buffer)
{
    const uint8_t value = buffer.ReadChar();
    if (value > 1)
        buffer.MarkError();
    // A bad byte also comes back as false, so callers must look at HasError before they trust the
    // value.
    return value == 1;
}

// The values carry no tags, so their order and widths must stay in step with ReadFixtureRecord. A
// field added here must be added there at the same place.
void WriteFixtureRecord(TBuffer& block, b2Fixture& fixture, const Tb2fixtureUserData& data)
{
    block.WriteString(data.mName);
    block.WriteInt(data.mId);
    block.WriteFloat(fixture.GetDensity());
    const b2Filter& filter = fixture.GetFilterData();
    WriteUint16(block, filter.categoryBits);
    WriteUint16(block, filter.maskBits);
    // The group index is signed and a negative one has its own meaning in Box2D. The cast keeps
    // the bits: -1 is stored as 0xFFFF, and the cast back to int16 on loading makes it -1 again.
    WriteUint16(block, static_cast<uint16_t>(filter.groupIndex));
    block.WriteFloat(fixture.GetFriction());
    block.WriteFloat(fixture.GetRestitution());
    block.WriteBool(fixture.IsSensor());
    block.WriteInt(static_cast<int32_t>(fixture.GetType()));
}

// Name and id come first because Deserialize reads them itself to find the body, and leaves the
// rest to ReadBodyFields. The order must match on both sides.
void WriteBodyRecord(TBuffer& block, b2Body& body, const Tb2bodyUserData& data)
{
    block.WriteString(data.mName);
    block.WriteInt(data.mId);
    block.WriteFloat(body.GetAngle());
    block.WriteFloat(body.GetPosition().x);
    block.WriteFloat(body.GetPosition().y);
    block.WriteInt(static_cast<int32_t>(body.GetType()));
    block.WriteFloat(body.GetAngularDamping());
    block.WriteFloat(body.GetAngularVelocity());
    block.WriteFloat(body.GetLinearDamping());
    block.WriteFloat(body.GetLinearVelocity().x);
    block.WriteFloat(body.GetLinearVelocity().y);
    block.WriteBool(body.IsEnabled());
    block.WriteBool(body.IsAwake());
    block.WriteBool(body.IsBullet());
    block.WriteBool(body.IsFixedRotation());
    // The count goes before the fixtures but is known only after the loop has skipped some, so the
    // fixtures gather in a buffer of their own first.
    TBuffer fixtures;
    int32_t count = 0;
    for (b2Fixture* fixture = body.GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
        const Tb2fixtureUserData* fixtureData = GetFixtureUserData(fixture);
        // A fixture without user data has no name or id to be found by. A twin is left out because
        // loading gives it the record of its partner.
        if (fixtureData == nullptr || fixtureData->mIsTwin)
            continue;
        TBuffer fixtureBlock;
        WriteFixtureRecord(fixtureBlock, *fixture, *fixtureData);
        fixtures.WriteBuffer(fixtureBlock);
        ++count;
    }
    block.WriteInt(count);
    // With no fixtures only the 0 is written. The loader stops at a count of 0 without reading a
    // buffer, so both sides have to keep this rule.
    if (count > 0)
        block.WriteBuffer(fixtures);
}

// The fields after the name and id; false when short or not something Box2D can take.
bool ReadBodyFields(TBuffer& block, TBodyRecord& body)
{
    body.mAngle = block.ReadFloat();
    body.mPosition.x = block.ReadFloat();
    body.mPosition.y = block.ReadFloat();
    body.mType = block.ReadInt();
    body.mAngularDamping = block.ReadFloat();
    body.mAngularVelocity = block.ReadFloat();
    body.mLinearDamping = block.ReadFloat();
    body.mLinearVelocity.x = block.ReadFloat();
    body.mLinearVelocity.y = block.ReadFloat();
    body.mActive = ReadFlag(block);
    body.mAwake = ReadFlag(block);
    body.mBullet = ReadFlag(block);
    body.mFixedRotation = ReadFlag(block);
    // The type is checked as a plain integer before ApplyBodyRecord casts it to b2BodyType: 0 to 2
    // pass, 3 or -1 fail. A NaN damping fails both of its tests, while an infinite one passes the
    // >= 0 test and is stopped only by isfinite.
    return !block.HasError() && body.mType >= b2_staticBody && body.mType <= b2_dynamicBody &&
        IsWorldNumber(body.mAngle) && IsWorldVector(body.mPosition) && IsWorldNumber(body.mAngularVelocity) &&
        IsWorldVector(body.mLinearVelocity) && std::isfinite(body.mAngularDamping) && body.mAngularDamping >= 0.0f &&
        std::isfinite(body.mLinearDamping) && body.mLinearDamping >= 0.0f;
}

bool ReadFixtureRecord(TBuffer& block, TFixtureRecord& fixture)
{
    block.ReadString(fixture.mName);
    fixture.mId = block.ReadInt();
    fixture.mDensity = block.ReadFloat();
    fixture.mFilter.categoryBits = ReadUint16(block);
    fixture.mFilter.maskBits = ReadUint16(block);
    fixture.mFilter.groupIndex = static_cast<int16>(ReadUint16(block));
    fixture.mFriction = block.ReadFloat();
    fixture.mRestitution = block.ReadFloat();
    fixture.mSensor = ReadFlag(block);
    // The shape type is written for readers of the record; the description makes the shape.
    block.ReadInt();
    // All fields are read before any is judged, so a block that ends early is caught by the one
    // HasError test, whichever field was cut.
    return !block.HasError() && std::isfinite(fixture.mDensity) && fixture.mDensity >= 0.0f &&
        std::isfinite(fixture.mFriction) && std::isfinite(fixture.mRestitution);
}

void ApplyFixtureRecord(b2Fixture& fixture, const TFixtureRecord& record)
{
    // The mass stays until something else recomputes it, which must then find one Box2D takes.
    if (IsMassAcceptable(*fixture.GetBody(), &fixture, *fixture.GetShape(), record.mDensity))
        fixture.SetDensity(record.mDensity);
    // Setting the filter also makes Box2D look again at the fixture's existing contacts, so pairs
    // that the saved bits forbid do not go on touching.
    fixture.SetFilterData(record.mFilter);
    fixture.SetFriction(record.mFriction);
    fixture.SetRestitution(record.mRestitution);
    fixture.SetSensor(record.mSensor);
}

// Call it only outside a world step: Box2D does not allow SetTransform, SetType or SetEnabled
// while the world is locked.
void ApplyBodyRecord(b2Body& body, const TBodyRecord& record)
{
    body.SetTransform(record.mPosition, record.mAngle);
    // The type must be set before the velocities. If the description made the body static and the
    // record says dynamic, velocities set earlier would be ignored; a change to static clears them
    // in any case.
    body.SetType(static_cast<b2BodyType>(record.mType));
    body.SetAngularDamping(record.mAngularDamping);
    // Box2D's setters wake a moving body and leave a static one's velocities alone.
    body.SetAngularVelocity(record.mAngularVelocity);
    body.SetLinearDamping(record.mLinearDamping);
    body.SetLinearVelocity(record.mLinearVelocity);
    body.SetEnabled(record.mActive);
    // Falling asleep also clears the velocities, the force and the torque.
    body.SetAwake(record.mAwake);
    body.SetBullet(record.mBullet);
    body.SetFixedRotation(record.mFixedRotation);
}

} // namespace

void TPhysicsField::Serialize(TBuffer& buffer)
{
    // Deserialize asks the same question before it reads the base window. The answer has to be the
    // same at save and load, or every later value is read from the wrong place.
    if (!IsColourOnlyBase())
        TWindowRGBA::Serialize(buffer);
    buffer.WriteFloat(mWorld.GetGravity().x);
    buffer.WriteFloat(mWorld.GetGravity().y);
    TBuffer bodies;
    int32_t bodyCount = 0;
    for (b2Body* body = mWorld.GetBodyList(); body != nullptr; body = body->GetNext()) {
        const Tb2bodyUserData* data = GetBodyUserData(body);
        // Loading finds bodies by name, so a body without user data could not be found again and
        // is not counted.
        if (data == nullptr)
            continue;
        TBuffer block;
        WriteBodyRecord(block, *body, *data);
        bodies.WriteBuffer(block);
        ++bodyCount;
    }
    buffer.WriteInt(bodyCount);
    if (bodyCount > 0)
        buffer.WriteBuffer(bodies);
    // Entities of items destroyed since the last update go now.
    for (auto& [body, list] : mAttachments)
        std::erase_if(list, [](const std::unique_ptr<TBodyEntity>& entity) { return entity->GetItem() == nullptr; });
    // Runs after the lists have been thinned out, so that a body whose last item is gone leaves no
    // entry with a count of 0. Saving therefore changes mAttachments.
    std::erase_if(mAttachments, [](const auto& entry) { return entry.second.empty(); });
    TBuffer entries;
    int32_t entryCount = 0;
    for (auto& [body, list] : mAttachments) {
        const Tb2bodyUserData* data = GetBodyUserData(body);
        if (data == nullptr)
            continue;
        // One entry is the body's name, the number of items, then for each item its name followed
        // by the entity's own data.
        entries.WriteString(data->mName);
        entries.WriteInt(static_cast<int32_t>(list.size()));
        for (const std::unique_ptr<TBodyEntity>& entity : list) {
            entries.WriteString(entity->GetName());
            entity->Serialize(entries);
        }
        ++entryCount;
    }
    buffer.WriteInt(entryCount);
    // The entries go in as bare bytes, not as a nested buffer like the bodies. The loader reads
    // them straight from the main buffer and has no block to skip when a name is unknown.
    if (entryCount > 0)
        buffer.WriteBytes(entries.GetData(), entries.GetSize());
}

// Works through the record in the order Serialize wrote it. A false result undoes nothing: gravity
// and bodies applied before the damage was found keep their new values.
bool TPhysicsField::Deserialize(TBuffer& buffer)
{
    if (!IsColourOnlyBase() && !TWindowRGBA::Deserialize(buffer))
        return false;
    b2Vec2 gravity;
    gravity.x = buffer.ReadFloat();
    gravity.y = buffer.ReadFloat();
    if (!buffer.HasError()) {
        if (IsWorldVector(gravity))
            mWorld.SetGravity(gravity);
        else
            LogLine(TString::Format("[TPhysicsField::Deserialize] %s: the saved gravity is not finite.", GetName()));
    }
    const int32_t bodyCount = buffer.ReadInt();
    if (bodyCount < 0)
        buffer.MarkError();
    if (bodyCount > 0 && !buffer.HasError()) {
        TBuffer bodies;
        buffer.ReadBuffer(bodies);
        for (int32_t i = 0; i < bodyCount && !buffer.HasError(); ++i) {
            TBuffer block;
            bodies.ReadBuffer(block);
            // A nested buffer keeps its own error state, so the error is passed on to the main
            // buffer by hand. That makes the check after the body section fail the load.
            if (bodies.HasError()) {
                buffer.MarkError();
                break;
            }
            TBodyRecord record;
            block.ReadString(record.mName);
            record.mId = block.ReadInt();
            b2Body* body = FindBody(record.mName);
            // The record has its own block, so an unknown or cut one can be dropped and the next
            // body still starts at the right place.
            if (body == nullptr || block.HasError())
                continue;
            if (!ReadBodyFields(block, record)) {
                LogLine(TString::Format("[TPhysicsField::Deserialize] %s: the record of body \"%s\" is short or damaged.",
                                        GetName(), record.mName));
                continue;
            }
            // The body is updated before its fixtures are read, so damage in the fixture part does
            // not cost it its position and motion.
            ApplyBodyRecord(*body, record);
            const int32_t fixtureCount = block.ReadInt();
            if (fixtureCount <= 0 || block.HasError())
                continue;
            TBuffer fixtures;
            block.ReadBuffer(fixtures);
            for (int32_t f = 0; f < fixtureCount && !fixtures.HasError(); ++f) {
                TBuffer fixtureBlock;
                fixtures.ReadBuffer(fixtureBlock);
                TFixtureRecord fixtureRecord;
                if (fixtures.HasError() || !ReadFixtureRecord(fixtureBlock, fixtureRecord))
                    continue;
                b2Fixture* fixture = FindFixture(body, fixtureRecord.mName);
                // A renamed named fixture must not land on an unnamed one.
                if (fixture == nullptr)
                    fixture = FindFixtureById(body, fixtureRecord.mId);
                if (fixture == nullptr)
                    continue;
                ApplyFixtureRecord(*fixture, fixtureRecord);
                // The twin has no record of its own, so it gets the same values here; otherwise
                // the pair would differ after a load.
                if (b2Fixture* twin = GetTwin(fixture))
                    ApplyFixtureRecord(*twin, fixtureRecord);
            }
        }
    }
    const int32_t entryCount = buffer.ReadInt();
    if (entryCount < 0)
        buffer.MarkError();
    // Gathers the errors marked so far, and does it before mAttachments is touched: a record
    // damaged up to here leaves the attached items as they were.
    if (buffer.HasError()) {
        LogLine(TString::Format("[TPhysicsField::Deserialize] The record of %s is short or damaged.", GetName()));
        return false;
    }
    // Items on unnamed bodies are never saved: their lists stay.
    std::erase_if(mAttachments, [](const auto& entry) { return GetBodyUserData(entry.first) != nullptr; });
    TGameContext* context = GetGameContext();
    for (int32_t i = 0; i < entryCount; ++i) {
        TString bodyName;
        buffer.ReadString(bodyName);
        b2Body* body = FindBody(bodyName);
        // Without the body the items that follow cannot be placed or skipped, so the remaining
        // entries are given up. An unknown name alone is no error and the load can still succeed.
        if (buffer.HasError() || body == nullptr)
            break;
        const int32_t count = buffer.ReadInt();
        // The break below leaves only the inner loop; this flag carries the stop to the outer one.
        bool stopped = false;
        for (int32_t n = 0; n < count && !buffer.HasError(); ++n) {
            TString itemName;
            buffer.ReadString(itemName);
            TWindow* window = context != nullptr && !buffer.HasError() ? context->FindItemWindow(itemName) : nullptr;
            if (window == nullptr) {
                stopped = true;
                break;
            }
            std::unique_ptr<TBodyEntity> entity = MakeBodyEntity(window, b2Vec2(0.0f, 0.0f));
            if (entity == nullptr) {
                // No entity could be made for this window, so the two floats saved for it are read
                // and dropped. Without that the next item name would be read from the middle of
                // them.
                buffer.ReadFloat();
                buffer.ReadFloat();
                continue;
            }
            // The body's list takes ownership only after a good read; an entity that fails is
            // destroyed at the end of this pass.
            if (entity->Deserialize(buffer))
                ListOf(body).push_back(std::move(entity));
        }
        if (stopped)
            break;
    }
    if (buffer.HasError()) {
        LogLine(TString::Format("[TPhysicsField::Deserialize] The record of %s is short or damaged.", GetName()));
        return false;
    }
    // The time the load took is no time the field lived through (the window record restarts the
    // game's own clock the same way).
    if (mFieldTimer != nullptr)
        mFieldTimer->Restart();
    return true;
}
