// The model code's effect codec: passes chosen by the parts of a model-file effect message, read
// from them and written back.
#include "core/model/teffectcodec.h"

#include "core/foundation/tlog.h"
#include "core/model/tmessageconversions.h"
#include "core/proto/effect.pb.h"
#include "core/render/teffect.h"
#include "core/render/tinkingeffect.h"
#include "core/render/ttexture.h"
#include "core/render/ttoonshadingeffect.h"

namespace LF50 {

namespace {

using namespace EffectMessageNumbers;

// An absent abstract part reads as its defaults. Alpha write and alpha test have no field and
// keep their values, also through the blend mode's alpha-test switch.
void ReadEffectPart(TEffect& effect, const TString& containerName, const LfProtoBuf::Effect& message)
{
    const LfProtoBuf::AbstractEffect& part = message.abstract();
    effect.SetDepthWrite(part.z_write());
    effect.SetDepthTest(part.z_enable());
    effect.SetColorWrite(part.color_write());
    // Taken before SetBlendMode and put back straight after it; taken any later it would hold the
    // value the blend mode has just switched.
    const bool alphaTest = effect.GetAlphaTest();
    effect.SetBlendMode(BlendModeFromMessage(part.blend_mode()));
    effect.SetAlphaTest(alphaTest);
    effect.SetCullMode(CullModeFromMessage(part.cull_mode()));
    // A message without a next pass leaves the effect's present one in place, which matters when
    // Read is applied to an effect that already has a chain.
    if (message.has_next())
        effect.SetNextPass(TEffect::CreateFromMessage(containerName, message.next()));
}

// Filter and address modes are set on each call, from the message defaults when the basic part is
// absent. The texture is the exception: without the field the effect keeps the one it has. The
// container name goes along so that the texture can be looked up relative to the model file.
void ReadBasicPart(TBasicEffect& effect, const TString& containerName, const LfProtoBuf::Effect& message)
{
    const LfProtoBuf::BasicEffect& part = message.basic();
    effect.SetFilter(FilterFromMessage(part.filter()));
    effect.SetAddress(AddressFromMessage(part.address_u()), AddressFromMessage(part.address_v()));
    if (part.has_texture())
        effect.SetTexture(
            TBasicEffect::FindMessageTexture(containerName, TString(part.texture().data(), part.texture().size())));
}

// All four values are overwritten, so an absent 3D part resets them to the message defaults rather
// than leaving them alone.
void Read3dPart(T3dEffect& effect, const LfProtoBuf::Effect& message)
{
    const LfProtoBuf::Effect3d& part = message.effect3d();
    effect.SetMaterial(MaterialFromMessage(part.material()));
    // The field names mislead here: flag is the switch that turns lighting on, while lighting
    // holds the lighting model.
    effect.SetLighting(part.flag());
    effect.SetLightingModel(LightingModelFromMessage(part.lighting()));
    effect.SetColor(ColorFromMessage(part.color()));
}

// Copies by length, so the text does not depend on a terminating zero.
TString TextOf(const std::string& text)
{
    return TString(text.data(), text.size());
}

// Toon textures go by their names as given, not beside the container.
void ReadToonPart(TToonShadingEffect& effect, const LfProtoBuf::Effect& message)
{
    const LfProtoBuf::ToonShadingEffect& part = message.toon();
    // Both textures are optional and stay as they are when their field is absent; flag, colour and
    // material below are overwritten in any case.
    if (part.has_texture())
        effect.SetTexture(TTexture::Get(TextOf(part.texture())));
    if (part.has_second_texture())
        effect.SetSecondTexture(TTexture::Get(TextOf(part.second_texture())));
    effect.SetFlag(part.flag());
    effect.SetColor(ColorFromMessage(part.color()));
    effect.SetMaterial(MaterialFromMessage(part.material()));
}

// The inking part's own 3D record is not read: the pass reads the message's 3D part.
void ReadInkingPart(TInkingEffect& effect, const LfProtoBuf::Effect& message)
{
    const LfProtoBuf::InkingEffect& part = message.inking();
    effect.SetInkWidth(part.ink_width());
    effect.SetInkColor(ColorFromMessage(part.ink_color()));
}

// Fills the part for this pass first and then follows the chain, so the result is that of the
// passes behind it: true at the last pass, otherwise whatever the next pass reports. When a later
// pass fails, the parts already written stay in the message.
bool WriteEffectPart(const TEffect& effect, LfProtoBuf::Effect& message)
{
    LfProtoBuf::AbstractEffect& part = *message.mutable_abstract();
    part.set_z_write(effect.GetDepthWrite());
    part.set_z_enable(effect.GetDepthTest());
    part.set_color_write(effect.GetColorWrite());
    part.set_blend_mode(static_cast<LfProtoBuf::AbstractEffect::BlendMode>(BlendModeToMessage(effect.GetBlendMode())));
    part.set_cull_mode(static_cast<LfProtoBuf::AbstractEffect::CullMode>(CullModeToMessage(effect.GetCullMode())));
    if (const std::shared_ptr<TEffect>& next = effect.GetNextPass())
        return next->WriteToMessage(*message.mutable_next());
    return true;
}

// The texture goes out by name alone. Without a texture the field stays unset, which ReadBasicPart
// takes as "leave the texture alone", not as an empty name.
void WriteBasicPart(const TBasicEffect& effect, LfProtoBuf::Effect& message)
{
    LfProtoBuf::BasicEffect& part = *message.mutable_basic();
    part.set_filter(static_cast<LfProtoBuf::BasicEffect::Filter>(FilterToMessage(effect.GetFilter())));
    part.set_address_u(static_cast<LfProtoBuf::BasicEffect::AddressMode>(AddressToMessage(effect.GetAddressU())));
    part.set_address_v(static_cast<LfProtoBuf::BasicEffect::AddressMode>(AddressToMessage(effect.GetAddressV())));
    if (const std::shared_ptr<TTexture> texture = effect.GetTexture())
        part.set_texture(texture->GetName().CStr());
}

// Mirrors Read3dPart, including its field use: the lighting switch goes to flag and the lighting
// model to lighting. A change to one needs the same change in the other.
void Write3dPart(const T3dEffect& effect, LfProtoBuf::Effect& message)
{
    LfProtoBuf::Effect3d& part = *message.mutable_effect3d();
    MaterialToMessage(effect.GetMaterial(), *part.mutable_material());
    part.set_flag(effect.GetLighting());
    part.set_lighting(static_cast<LfProtoBuf::Effect3d::Lighting>(LightingModelToMessage(effect.GetLightingModel())));
    ColorToMessage(effect.GetColor(), *part.mutable_color());
}

// An unset texture leaves its field absent, so ReadToonPart does not look up a texture for it.
void WriteToonPart(const TToonShadingEffect& effect, LfProtoBuf::Effect& message)
{
    LfProtoBuf::ToonShadingEffect& part = *message.mutable_toon();
    if (const std::shared_ptr<TTexture> texture = effect.GetTexture())
        part.set_texture(texture->GetName().CStr());
    if (const std::shared_ptr<TTexture>& texture = effect.GetSecondTexture())
        part.set_second_texture(texture->GetName().CStr());
    part.set_flag(effect.GetFlag());
    ColorToMessage(effect.GetColor(), *part.mutable_color());
    MaterialToMessage(effect.GetMaterial(), *part.mutable_material());
}

// The part's own 3D record is left unset, in keeping with ReadInkingPart, which does not read it.
void WriteInkingPart(const TInkingEffect& effect, LfProtoBuf::Effect& message)
{
    LfProtoBuf::InkingEffect& part = *message.mutable_inking();
    part.set_ink_width(effect.GetInkWidth());
    ColorToMessage(effect.GetInkColor(), *part.mutable_ink_color());
}

} // namespace

// Builds the whole chain, not just one pass: Read ends in ReadEffectPart, which creates the next
// pass from the nested message. The result is the first pass, or null when no class fits.
std::shared_ptr<TEffect> TModelEffectCodec::Create(const TString& containerName, const LfProtoBuf::Effect& message)
{
    std::shared_ptr<TEffect> pass;
    // The order of these tests matters, because a message holds a part for each kind its effect
    // belongs to. Write adds the abstract part to every message, so testing abstract first would
    // turn each of them into a plain pass. A message with inking, effect3d and abstract must
    // become an inking pass.
    if (message.has_inking()) {
        pass = TInkingEffect::Create();
    } else if (message.has_toon()) {
        pass = TToonShadingEffect::Create();
    } else if (message.has_effect3d()) {
        pass = T3dEffect::Create();
    } else if (message.has_effect2d()) {
        pass = T2dEffect::Create();
    } else if (message.has_basic()) {
        LogLine("An un-subclassed TBasicEffect was found in the p3d file.  TBasicEffects cannot be instantiated.");
        // Leaves before Read, so the passes nested under this one are not created either.
        return nullptr;
    } else if (message.has_abstract()) {
        pass = TEffect::Create();
    } else {
        return nullptr;
    }
    Read(*pass, containerName, message);
    return pass;
}

// The tests are independent rather than a chain of else branches: an effect gets one part for each
// listed kind it belongs to, and Create later relies on finding the most specific of them. The
// result is false only when a later pass in the chain could not be written.
bool TModelEffectCodec::Write(const TEffect& effect, LfProtoBuf::Effect& message)
{
    if (effect.IsKindOf(TBasicEffect::ClassId()))
        WriteBasicPart(static_cast<const TBasicEffect&>(effect), message);
    if (effect.IsKindOf(T3dEffect::ClassId()))
        Write3dPart(static_cast<const T3dEffect&>(effect), message);
    if (effect.IsKindOf(TInkingEffect::ClassId()))
        WriteInkingPart(static_cast<const TInkingEffect&>(effect), message);
    if (effect.IsKindOf(TToonShadingEffect::ClassId()))
        WriteToonPart(static_cast<const TToonShadingEffect&>(effect), message);
    return WriteEffectPart(effect, message);
}

// The class of the effect decides which parts are read, not the presence of the parts; a missing
// part therefore reads as defaults. Where an effect is of several kinds, the more specific part is
// applied after the basic and 3D ones.
bool TModelEffectCodec::Read(TEffect& effect, const TString& containerName, const LfProtoBuf::Effect& message)
{
    if (effect.IsKindOf(TBasicEffect::ClassId()))
        ReadBasicPart(static_cast<TBasicEffect&>(effect), containerName, message);
    if (effect.IsKindOf(T3dEffect::ClassId()))
        Read3dPart(static_cast<T3dEffect&>(effect), message);
    if (effect.IsKindOf(TInkingEffect::ClassId()))
        ReadInkingPart(static_cast<TInkingEffect&>(effect), message);
    if (effect.IsKindOf(TToonShadingEffect::ClassId()))
        ReadToonPart(static_cast<TToonShadingEffect&>(effect), message);
    // Runs for every kind of effect, and last, so the common state and the next pass are set once
    // the class's own values are in place.
    ReadEffectPart(effect, containerName, message);
    return true;
}

void InstallModelEffectCodec()
{
    // Built on the first call and kept in static storage, so the pointer handed over stays valid
    // after this function returns; a second call installs the same object again.
    static TModelEffectCodec codec;
    SetEffectMessageCodec(&codec);
}

} // namespace LF50
