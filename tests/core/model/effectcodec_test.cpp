// Effect passes from model-file effect messages: the class each message chooses, the render
// states read and written back, and chains of passes.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/teffectcodec.h"
#include "core/model/tmessageconversions.h"
#include "core/proto/effect.pb.h"
#include "core/render/teffect.h"
#include "core/render/tinkingeffect.h"
#include "core/render/ttoonshadingeffect.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The engine core installs the codec when it starts; these tests install it themselves.
class EffectCodecTest : public ::testing::Test {
protected:
    // gtest calls this before each test, so the codec is installed again for every one of them,
    // and installing it repeatedly within one process has to stay harmless.
    void SetUp() override { InstallModelEffectCodec(); }
};

// Both the class-choice test and the chain test look for this text in the captured log, so it has
// to follow the wording of the logged message.
constexpr char kBasicAlone[] =
    "An un-subclassed TBasicEffect was found in the p3d file.  TBasicEffects cannot be instantiated.";

// Taken together, the rows fix one order of precedence: inking, toon, 3D, 2D, basic, abstract.
// Basic outranks abstract even though basic alone yields no pass, so a message holding both gives
// null and a log line rather than a plain TEffect.
TEST_F(EffectCodecTest, TheFirstPartPresentChoosesTheClass)
{
    struct TCase {
        const char* mWhat;
        // A plain function pointer, so the lambdas in the table can't capture anything.
        void (*mFill)(LfProtoBuf::Effect&);
        const char* mClass; // null: no pass
        const char* mLog;   // null: nothing logged
    };
    const std::vector<TCase> cases = {
        {"3D before 2D",
         [](LfProtoBuf::Effect& m) {
             // Calling a mutable accessor marks the part as present even when none of its fields
             // is set. Presence alone therefore decides the class here, not content.
             m.mutable_effect3d();
             m.mutable_effect2d();
             m.mutable_basic();
         },
         "T3dEffect", nullptr},
        {"2D before basic",
         [](LfProtoBuf::Effect& m) {
             m.mutable_effect2d();
             m.mutable_basic();
         },
         "T2dEffect", nullptr},
        {"basic alone",
         [](LfProtoBuf::Effect& m) {
             m.mutable_basic();
             m.mutable_abstract();
         },
         nullptr, kBasicAlone},
        {"abstract alone", [](LfProtoBuf::Effect& m) { m.mutable_abstract(); }, "TEffect", nullptr},
        {"nothing", [](LfProtoBuf::Effect&) {}, nullptr, nullptr},
        {"inking before toon and 3D",
         [](LfProtoBuf::Effect& m) {
             m.mutable_inking();
             m.mutable_toon();
             m.mutable_effect3d();
         },
         "TInkingEffect", nullptr},
        {"toon before 3D",
         [](LfProtoBuf::Effect& m) {
             m.mutable_toon();
             m.mutable_effect3d();
         },
         "TToonShadingEffect", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mWhat);
        LfProtoBuf::Effect message;
        c.mFill(message);
        // Built anew for each case and before the pass is created, so the log checks below see the
        // lines of this case only.
        TLogCapture log;
        std::shared_ptr<TEffect> pass = TEffect::CreateFromMessage("models/tree", message);
        if (c.mClass != nullptr) {
            // A fatal check, because the next line dereferences the pass. A failure here leaves
            // the whole test and the remaining cases don't run.
            ASSERT_NE(pass, nullptr);
            EXPECT_STREQ(pass->GetClassName(), c.mClass);
            // The cast starts from a raw pointer and must lead back to the same object that the
            // shared pointer holds.
            EXPECT_EQ(SharedCast<TEffect>(pass.get()), pass);
        } else {
            EXPECT_EQ(pass, nullptr);
        }
        // A case without expected text demands an empty log, so the message with no parts at all
        // must be turned down silently, unlike basic alone.
        if (c.mLog != nullptr)
            EXPECT_TRUE(log.Contains(c.mLog));
        else
            EXPECT_TRUE(log.Lines().empty());
    }
}

TEST_F(EffectCodecTest, AbstractStatesReadAndWriteThroughTheirNumbers)
{
    LfProtoBuf::Effect message;
    message.mutable_abstract()->set_blend_mode(LfProtoBuf::AbstractEffect::BLEND_ADDITIVE);
    message.mutable_abstract()->set_cull_mode(LfProtoBuf::AbstractEffect::CULL_CLOCKWISE);
    // Depth write and colour write are left unset on purpose: with the abstract part present, an
    // unset flag reads as false, as the checks below expect.
    message.mutable_abstract()->set_z_enable(true);
    std::shared_ptr<TEffect> pass = TEffect::CreateFromMessage("f", message);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->GetBlendMode(), 2);
    EXPECT_EQ(pass->GetCullMode(), 2);
    EXPECT_TRUE(pass->GetDepthTest());
    EXPECT_FALSE(pass->GetDepthWrite());
    EXPECT_FALSE(pass->GetColorWrite());

    // An opaque pass has no number: it is written as unspecified and comes back as none.
    pass->SetBlendMode(5);
    LfProtoBuf::Effect written;
    ASSERT_TRUE(pass->WriteToMessage(written));
    EXPECT_EQ(written.abstract().blend_mode(), LfProtoBuf::AbstractEffect::BLEND_UNSPECIFIED);
    // The cull mode still makes the trip, so the loss is confined to the blend mode that has no
    // counterpart in the message.
    EXPECT_EQ(written.abstract().cull_mode(), LfProtoBuf::AbstractEffect::CULL_CLOCKWISE);
    std::shared_ptr<TEffect> back = TEffect::CreateFromMessage("f", written);
    ASSERT_NE(back, nullptr);
    // The round trip is lossy: 5 goes out as unspecified and returns as -1, not as 5.
    EXPECT_EQ(back->GetBlendMode(), -1);
}

TEST_F(EffectCodecTest, AnAbsentAbstractPartResetsAllButTheAlphaStates)
{
    auto pass = T3dEffect::Create();
    // Colour write and blend mode start away from the values expected after the read, so a reset
    // that didn't happen would show. The alpha states are set to false and must still be false
    // afterwards.
    pass->SetColorWrite(true);
    pass->SetBlendMode(2);
    pass->SetAlphaTest(false);
    pass->SetAlphaWrite(false);
    LfProtoBuf::Effect message;
    message.mutable_effect3d();
    // Reads into an existing pass instead of creating one, since only then are there earlier
    // states to be reset or kept.
    ASSERT_TRUE(pass->ReadFromMessage("f", message));
    EXPECT_FALSE(pass->GetColorWrite());
    EXPECT_FALSE(pass->GetDepthTest());
    EXPECT_FALSE(pass->GetDepthWrite());
    EXPECT_EQ(pass->GetBlendMode(), -1);
    EXPECT_EQ(pass->GetCullMode(), -1);
    EXPECT_FALSE(pass->GetAlphaTest());
    EXPECT_FALSE(pass->GetAlphaWrite());
}

TEST_F(EffectCodecTest, ThreeDPartsTravelBothWays)
{
    LfProtoBuf::Effect message;
    LfProtoBuf::BasicEffect& basic = *message.mutable_basic();
    basic.set_filter(LfProtoBuf::BasicEffect::FILTER_POINT);
    basic.set_address_u(LfProtoBuf::BasicEffect::ADDRESS_MIRROR);
    basic.set_address_v(LfProtoBuf::BasicEffect::ADDRESS_CLAMP);
    LfProtoBuf::Effect3d& solid = *message.mutable_effect3d();
    solid.set_lighting(LfProtoBuf::Effect3d::LIGHTING_CONSTANT);
    solid.set_flag(true);
    // The colour is packed with alpha in the top byte, then red, green and blue: 0xFF00FF00 is
    // opaque green, which gives the g of 1.0 checked below.
    solid.mutable_color()->set_value(0xFF00FF00u);
    TMaterial material;
    material.mDiffuse = TColor(1, 0, 0, 1);
    material.mEmissive = TColor(0, 0, 1, 1);
    material.mPower = 4.0f;
    MaterialToMessage(material, *solid.mutable_material());
    LfProtoBuf::AbstractEffect& states = *message.mutable_abstract();
    states.set_z_write(true);
    states.set_z_enable(true);
    states.set_color_write(true);
    states.set_blend_mode(LfProtoBuf::AbstractEffect::BLEND_NORMAL);
    states.set_cull_mode(LfProtoBuf::AbstractEffect::CULL_COUNTER_CLOCKWISE);

    std::shared_ptr<TEffect> pass = TEffect::CreateFromMessage("f", message);
    // The filter, lighting and material getters are reached through the derived type; both
    // pointers share the one pass.
    auto solidPass = SharedCast<T3dEffect>(pass.get());
    ASSERT_NE(solidPass, nullptr);
    EXPECT_EQ(solidPass->GetFilter(), 0);
    EXPECT_EQ(solidPass->GetAddressU(), 2);
    EXPECT_EQ(solidPass->GetAddressV(), 0);
    EXPECT_EQ(solidPass->GetLightingModel(), T3dEffect::kLightingConstant);
    EXPECT_TRUE(solidPass->GetLighting());
    EXPECT_EQ(solidPass->GetMaterial().mPower, 4.0f);
    EXPECT_EQ(solidPass->GetColor().g, 1.0f);

    LfProtoBuf::Effect written;
    ASSERT_TRUE(pass->WriteToMessage(written));
    // Comparing the bytes also catches a field that is written but was never set above, which the
    // getters would miss. A state newly added to the writer's output has to be set in this message
    // too.
    EXPECT_EQ(written.SerializeAsString(), message.SerializeAsString());
}

TEST_F(EffectCodecTest, ChainsKeepTheirOrderAndStopAtAPassThatIsNotMade)
{
    LfProtoBuf::Effect message;
    message.mutable_effect3d();
    // Refers to the message nested inside the first one, so the parts added through it become the
    // second link of the chain.
    LfProtoBuf::Effect& second = *message.mutable_next();
    second.mutable_effect2d();
    second.mutable_abstract()->set_blend_mode(LfProtoBuf::AbstractEffect::BLEND_MULTIPLICATIVE);
    // The third link has an abstract part only and so becomes a plain TEffect.
    second.mutable_next()->mutable_abstract()->set_z_write(true);

    std::shared_ptr<TEffect> first = TEffect::CreateFromMessage("f", message);
    ASSERT_NE(first, nullptr);
    std::vector<std::string> classes;
    // The walk uses raw pointers; the first pass keeps the chain alive meanwhile.
    for (const TEffect* pass = first.get(); pass != nullptr; pass = pass->GetNextPass().get())
        classes.push_back(pass->GetClassName());
    EXPECT_EQ(classes, (std::vector<std::string>{"T3dEffect", "T2dEffect", "TEffect"}));
    EXPECT_EQ(first->GetNextPass()->GetBlendMode(), 4);
    EXPECT_TRUE(first->GetNextPass()->GetNextPass()->GetDepthWrite());

    LfProtoBuf::Effect written;
    ASSERT_TRUE(first->WriteToMessage(written));
    EXPECT_TRUE(written.has_effect3d());
    // The second message had no basic part, yet the 2D pass writes one, so a written chain may
    // hold more parts than the one it was read from.
    EXPECT_TRUE(written.next().has_basic());
    EXPECT_EQ(written.next().abstract().blend_mode(), LfProtoBuf::AbstractEffect::BLEND_MULTIPLICATIVE);
    EXPECT_TRUE(written.next().next().abstract().z_write());
    EXPECT_FALSE(written.next().next().has_next());

    // A next pass of basic alone is not made: the chain ends before it.
    LfProtoBuf::Effect broken;
    // The first link can be made from its abstract part; only the second is refused, and that must
    // not cost the first.
    broken.mutable_abstract();
    broken.mutable_next()->mutable_basic();
    TLogCapture log;
    std::shared_ptr<TEffect> only = TEffect::CreateFromMessage("f", broken);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->GetNextPass(), nullptr);
    // Exactly one line: the refused link is reported once.
    EXPECT_EQ(log.Matching(kBasicAlone).size(), 1u);
}

TEST_F(EffectCodecTest, ToonAndInkingPartsTravelBothWays)
{
    LfProtoBuf::Effect toonMessage;
    LfProtoBuf::ToonShadingEffect& toon = *toonMessage.mutable_toon();
    toon.set_flag(true);
    // Half-transparent red: the red byte 0xFF becomes exactly 1.0, so the check below can compare
    // without a tolerance.
    toon.mutable_color()->set_value(0x80FF0000u);
    TMaterial material;
    material.mAmbient = TColor(0, 1, 0, 1);
    material.mPower = 2.0f;
    MaterialToMessage(material, *toon.mutable_material());
    std::shared_ptr<TEffect> pass = TEffect::CreateFromMessage("models/tree", toonMessage);
    auto toonPass = SharedCast<TToonShadingEffect>(pass.get());
    ASSERT_NE(toonPass, nullptr);
    EXPECT_TRUE(toonPass->GetFlag());
    EXPECT_EQ(toonPass->GetColor().r, 1.0f);
    EXPECT_EQ(toonPass->GetMaterial(), material);
    // The pass is in its 3D defaults until the absent abstract part resets them.
    EXPECT_EQ(toonPass->GetCullMode(), -1);
    LfProtoBuf::Effect written;
    ASSERT_TRUE(pass->WriteToMessage(written));
    EXPECT_EQ(written.toon().SerializeAsString(), toon.SerializeAsString());
    // A toon pass writes no basic part, whereas the inking pass further down does.
    EXPECT_FALSE(written.has_basic());

    // No width and no colour: a width of 0 in transparent black; the inking part's own 3D record
    // is neither read nor written, the message's 3D part is.
    LfProtoBuf::Effect inkMessage;
    // This flag is the probe: if the inner record were read, lighting would come on, but the 3D
    // part leaves its own flag unset and lighting is expected to be off.
    inkMessage.mutable_inking()->mutable_base()->set_flag(true);
    inkMessage.mutable_effect3d()->mutable_color()->set_value(0xFF0000FFu);
    pass = TEffect::CreateFromMessage("models/tree", inkMessage);
    auto inkPass = SharedCast<TInkingEffect>(pass.get());
    ASSERT_NE(inkPass, nullptr);
    // An absent width reads as 0, not as the 3.0 that a freshly created inking pass has.
    EXPECT_EQ(inkPass->GetInkWidth(), 0.0f);
    EXPECT_EQ(inkPass->GetInkColor(), TColor());
    EXPECT_FALSE(inkPass->GetLighting());
    EXPECT_EQ(inkPass->GetColor().b, 1.0f);
    // Both pointers refer to one pass, so what is set here is what the write below puts out.
    inkPass->SetInkWidth(2.5f);
    inkPass->SetInkColor(TColor(1, 0, 0, 1));
    // The message still holds the toon pass's parts; clearing it makes the presence checks below
    // speak for this write alone.
    written.Clear();
    ASSERT_TRUE(pass->WriteToMessage(written));
    EXPECT_FALSE(written.inking().has_base());
    EXPECT_EQ(written.inking().ink_width(), 2.5f);
    EXPECT_EQ(written.inking().ink_color().value(), 0xFFFF0000u);
    EXPECT_TRUE(written.has_effect3d());
    EXPECT_TRUE(written.has_basic());
}

TEST_F(EffectCodecTest, ClonesCopyEveryFieldAndShareTextures)
{
    auto toon = TToonShadingEffect::Create();
    toon->SetFlag(true);
    toon->SetBlendMode(3);
    // The clone is held only by a temporary, and the cast takes a share in it before that
    // temporary goes away at the end of the statement.
    auto copy = SharedCast<TToonShadingEffect>(toon->Clone().get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetFlag());
    EXPECT_EQ(copy->GetBlendMode(), 3);
    EXPECT_EQ(copy->GetTexture(), toon->GetTexture());
    // Changing the copy must leave the original at 3, so the two don't share their states.
    copy->SetBlendMode(0);
    EXPECT_EQ(toon->GetBlendMode(), 3);

    auto ink = TInkingEffect::Create();
    // These are the defaults of creation; the previous test shows that reading a message without
    // width and colour replaces them.
    EXPECT_EQ(ink->GetInkWidth(), 3.0f);
    EXPECT_EQ(ink->GetInkColor(), TColor(0, 0, 0, 1));
    EXPECT_EQ(ink->GetAddressU(), 1);
    EXPECT_EQ(ink->GetCullMode(), 3);
    EXPECT_TRUE(ink->IsKindOf(T3dEffect::ClassId()));
    EXPECT_TRUE(ink->IsKindOf(TBasicEffect::ClassId()));
    // A width other than the default 3.0, so that a clone merely built afresh would fail the
    // check.
    ink->SetInkWidth(7.0f);
    auto inkCopy = SharedCast<TInkingEffect>(ink->Clone().get());
    ASSERT_NE(inkCopy, nullptr);
    EXPECT_EQ(inkCopy->GetInkWidth(), 7.0f);
}

} // namespace
