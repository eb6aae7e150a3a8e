// The saver's model item: a 3D model over the whole design screen, its animation on a clock of
// its own, its debug lines, and no part in the mouse handling.
#include "ScreenSaver/savergameitem.h"

#include <algorithm>

#include "core/foundation/tclock.h"
#include "core/foundation/tdesignsize.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tmatrix.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/model/t3danimationinstance.h"
#include "core/model/tcontainerfile.h"
#include "core/model/tmesh.h"
#include "core/model/tmodel.h"
#include "core/model/tmodelinstance.h"
#include "core/render/teffect.h"
#include "core/render/trenderer.h"
#include "core/script/tluatable.h"
#include "game/base/draw2d.h"
#include "game/base/gamecontext.h"
#include "game/minigames/tscene3d.h"

using namespace LF50;

namespace Saver {

namespace {

// Shows a 3D model in place of the item's picture and plays its animation on a private clock.
// ReadsModelInstead loads the model and marks the item as described by one; from then on Animate,
// Draw and the mouse handlers take the model's branch, while other items go to the game's code.
// The animation instance is created on mModelClock, so starting, looping and stopping are all done
// by setting, resuming or pausing that clock. DrawModel sets its own camera and rebuilds the
// model's transform on each call.
constexpr float kModelPi = 3.1415927f;
constexpr float kModelNear = 0.1f;
constexpr float kModelFar = 100.0f;
constexpr float kNormalLength = 0.1f;
constexpr float kBoundsStart = 9999999.0f;

// Every vertex of the model's meshes that carry 3D vertices.
template <typename Visit>
void ForEachModelVertex(TModelInstance& model, Visit&& visit)
{
    for (TModel::TModelMeshData& part : model.GetMeshDataList()) {
        if (part.mMesh == nullptr)
            continue;
        const TVertex3d* vertices = part.mMesh->GetVertices3d();
        if (vertices == nullptr)
            continue;
        for (int32_t i = 0; i < part.mMesh->GetVertexCount(); ++i)
            visit(vertices[i]);
    }
}

} // namespace

// Returns false, with nothing changed, when no model is named. A model that is named but does not
// load still returns true with mModel null, so the item remains a model item and DrawModel returns
// early.
bool TGameItem::ReadsModelInstead(TWindowStyle& style)
{
    const TString model = style.GetString("model", TString());
    if (model.IsEmpty())
        return false;
    // The file is the part before the last '<': in "models/a.dae<x>" the bracket is at 12, so the
    // first 12 characters, "models/a.dae", are loaded. A name without a bracket skips this
    // loading.
    const TString name = TString::Format("models/%s", model);
    // The saver's model lookup answers nothing for a file still loading: the file is loaded
    // first (the scene is being built behind the loading screen) and kept while the item lives
    // (the asset cache does not keep it), or the item would never show.
    if (const int32_t open = name.FindChar('<', TString::kDefaultStart, TString::kReverse); open > 0)
        mModelFile = TContainerFile::CreateForFile(name.Substr(0, open), true);
    mModelDescribed = true;
    // An instance of no model would count as a model that draws nothing.
    if (std::shared_ptr<TModel> loaded = TModel::GetByName(name))
        mModel = TModelInstance::Create(loaded);
    else
        LogLine(TString::Format("[Saver::TGameItem::PostChildrenInit] The model \"%s\" of %s does not load: the item "
                                "shows nothing.",
                                name, GetName()));
    if (mModel != nullptr) {
        for (TModel::TModelMeshData& part : mModel->GetMeshDataList()) {
            // Linear filtering; SetFilter marks the pass changed when it was not linear yet.
            if (auto* effect = dynamic_cast<TBasicEffect*>(part.mEffect.get()))
                effect->SetFilter(1);
        }
    }
    // Created before "modelAnim" is read, because SetModelAnimation hands the clock to the
    // instance and sets its time. It is left paused until RestartModelAnimation or a restored
    // record resumes it.
    mModelClock = TClock::Create();
    mModelClock->Resume();
    mModelClock->Pause();
    // Lua tables count from 1. A table that does not have exactly three entries leaves mModelPos
    // as it was.
    if (const std::unique_ptr<TLuaTable> position = style.GetTable("modelPos");
        position != nullptr && position->GetLength() == 3) {
        // Mirrored in x, as the model itself is drawn.
        mModelPos = TVec3(-static_cast<float>(position->GetNumber(1.0, 0.0)),
                          static_cast<float>(position->GetNumber(2.0, 0.0)),
                          static_cast<float>(position->GetNumber(3.0, 0.0)));
    }
    if (const std::unique_ptr<TLuaTable> animation = style.GetTable("modelAnim"); animation != nullptr) {
        const TString name = animation->GetString("anim", TString());
        // A bit mask; without "flags" it is 0, which plays the first half once and starts it right
        // away.
        const auto flags = static_cast<int32_t>(animation->GetNumber("flags", 0.0));
        SetModelAnimation(name, (flags & kModelSecondHalf) != 0, (flags & kModelLoop) != 0,
                          (flags & kModelDoNotStart) != 0);
    }
    SetItemScale(static_cast<float>(style.GetNumber("scale", 1.0)));
    mNormals = style.GetBool("normals", false);
    SetPosition(0, 0);
    SetSize(kDesignWidth, kDesignHeight);
    return true;
}

// The name already in use only takes the new flags and keeps its loaded instance; another name
// swaps the instance. When the new one does not load, the previous animation and its flags stay in
// place.
void TGameItem::SetModelAnimation(const TString& name, bool secondHalf, bool loop, bool doNotStart)
{
    if (name.IsEmpty())
        return;
    if (name == mModelAnimation) {
        mSecondHalf = secondHalf;
        mModelLoop = loop;
    } else if (mModel != nullptr) {
        // Loaded first and kept, as the model's file.
        const TString file = TString::Format("models/%s.dae", name);
        std::shared_ptr<TContainerFile> animationFile = TContainerFile::CreateForFile(file, true);
        std::shared_ptr<T3dAnimationInstance> instance =
            T3dAnimationInstance::Create(file + TString("<animation>"), 0.0f, 1.0f, mModelClock);
        if (instance != nullptr && instance->GetAnimation() != nullptr) {
            // One animation at a time: the old instance leaves the model before its file is
            // replaced in mAnimationFile.
            mModel->GetAnimations().clear();
            mModel->GetAnimations().push_back(instance);
            mAnimationFile = std::move(animationFile);
            mModelAnimation = name;
            mSecondHalf = secondHalf;
            mModelLoop = loop;
            // Seconds to whole milliseconds, the clock's unit: a length of 2.5 is stored as 2500,
            // and a second half then starts at 2500.
            mModelAnimationLength = static_cast<uint32_t>(instance->GetAnimation()->GetLength() * 1000.0f);
            mModelClock->SetTime(secondHalf ? GetModelAnimationLengthMs() : 0);
        }
    }
    if (!doNotStart)
        RestartModelAnimation();
}

// Winds the clock to the start of the chosen half and lets it run, even after a single play has
// ended and paused it. Without a clock there is nothing to restart.
void TGameItem::RestartModelAnimation()
{
    if (mModelClock == nullptr)
        return;
    mModelClock->Resume();
    mModelClock->SetTime(mSecondHalf ? GetModelAnimationLengthMs() : 0);
    ScheduleModelTask();
}

void TGameItem::ScheduleModelTask()
{
    // GetAnimation is the window's own task here, not the model's animation; its ticks are what
    // bring Animate round to check the clock.
    if (TWindowAnim* task = GetAnimation())
        task->SetPeriod(kAnimationPeriodMs);
}

void TGameItem::UpdateModelAnimationClock()
{
    if (mModelClock == nullptr)
        return;
    // The clock covers one of two spans of equal length: for 2500 ms the first half runs from 0 to
    // 2500 and the second from 2500 to 5000.
    const int32_t length = GetModelAnimationLengthMs();
    const int32_t start = mSecondHalf ? length : 0;
    const int32_t end = start + length;
    if (mModelClock->GetTime() < end)
        return;
    // A loop goes back to the exact start and drops the overshoot: with a span of 0 to 2500, a
    // tick at 2510 continues from 0, not from 10.
    if (mModelLoop) {
        mModelClock->SetTime(start);
        return;
    }
    // A single play is held at the end of its span, so a late tick cannot leave the clock past it.
    mModelClock->SetTime(end);
    mModelClock->Pause();
}

bool TGameItem::Animate()
{
    if (!IsModelDescribed())
        return ::TGameItem::Animate();
    UpdateModelAnimationClock();
    return true;
}

void TGameItem::Draw()
{
    if (IsModelDescribed())
        DrawModel();
    else
        ::TGameItem::Draw();
}

bool TGameItem::OnMouseUp(const TPoint& point)
{
    // The item covers the whole design screen, so handling the click would keep it from the
    // windows beneath.
    if (IsModelDescribed())
        return false;
    return ::TGameItem::OnMouseUp(point);
}

bool TGameItem::OnMouseMove(const TPoint& point)
{
    if (!IsModelDescribed())
        return ::TGameItem::OnMouseMove(point);
    // The cursor is still updated, although the move is then reported as not handled.
    if (TGameContext* game = GetGameContext())
        game->UpdateCursor(false);
    return false;
}

void TGameItem::SetScene3D(::TScene3D* scene)
{
    // Held as a link that GetScene3D resolves on each call; when that gives null, DrawModel uses
    // its fixed camera instead.
    mScene = TItemLink(scene);
}

::TScene3D* TGameItem::GetScene3D() const
{
    return WindowAs<::TScene3D>(mScene.Get());
}

void TGameItem::DrawModel()
{
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr || mModel == nullptr)
        return;
    // Drawing queued so far goes out before the camera changes, and the depth is cleared so that
    // earlier drawing cannot hide the model.
    renderer->Flush();
    renderer->ClearDepth(1.0f);
    const bool began = renderer->Begin3d();
    const ::TScene3D* scene = GetScene3D();
    // The field of view is in degrees and is converted for SetPerspective: 45 becomes 45 *
    // 3.1415927 / 180, about 0.785 radians.
    const float fov = scene != nullptr ? scene->GetFieldOfView() : kModelFieldOfView;
    renderer->SetPerspective(kModelNear, kModelFar, fov * kModelPi / 180.0f, 0.0f);
    renderer->SetColor(TColor(1.0f, 1.0f, 1.0f, 0.0f));
    if (scene != nullptr)
        renderer->LookAt(scene->GetCameraPosition(), scene->GetCameraTarget(), TVec3(0.0f, 0.0f, 1.0f));
    else
        renderer->LookAt(TVec3(0.0f, -3.0f, 0.0f), TVec3(0.0f, 0.0f, 0.0f), TVec3(0.0f, 0.0f, 1.0f));
    renderer->SetWorldMatrix(TMat4());
    const float s = GetScale();
    TMat4& transform = mModel->GetTransform();
    // Rebuilt from the identity on each draw; otherwise scale and position would add up from frame
    // to frame.
    transform.SetIdentity();
    // The mirrored x pairs with the negated x of "modelPos".
    transform.Scale(-kModelUnitScale * s, kModelUnitScale * s, kModelUnitScale * s);
    transform.Translate(mModelPos.x, mModelPos.y, mModelPos.z);
    mModel->Draw();
    if (mNormals || mShowBounds) {
        // The debug lines lie on the model as it was drawn.
        renderer->SetWorldMatrix(transform);
        if (mNormals)
            DrawModelNormals(*mModel);
        if (mShowBounds)
            DrawModelBounds(*mModel);
        renderer->SetWorldMatrix(TMat4());
    }
    if (began)
        renderer->End3d();
}

void TGameItem::DrawModelNormals(TModelInstance& model)
{
    // The lines are in the model's own space and rely on the world matrix set by DrawModel. A
    // vertex at (1, 2, 3) with normal (0, 0, 1) gives a line to (1, 2, 3.1).
    ForEachModelVertex(model, [](const TVertex3d& v) {
        const TVec3 base(v.x, v.y, v.z);
        const TVec3 tip(v.x + kNormalLength * v.nx, v.y + kNormalLength * v.ny, v.z + kNormalLength * v.nz);
        DrawLine3D(base, tip, kNormalBaseColour, kNormalTipColour);
    });
}

void TGameItem::DrawModelBounds(TModelInstance& model)
{
    TVec3 low(kBoundsStart, kBoundsStart, kBoundsStart);
    TVec3 high(-kBoundsStart, -kBoundsStart, -kBoundsStart);
    ForEachModelVertex(model, [&](const TVertex3d& v) {
        low = TVec3(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
        high = TVec3(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
    });
    // With no vertex visited, low is still 9999999 and high -9999999, so there is no box to draw.
    if (low.x > high.x)
        return;
    // Corner i takes x from bit 0, y from bit 1 and z from bit 2 (clear: low, set: high).
    const auto corner = [&](int i) {
        return TVec3((i & 1) != 0 ? high.x : low.x, (i & 2) != 0 ? high.y : low.y, (i & 4) != 0 ? high.z : low.z);
    };
    const TColor32 edgeColour = mHighlight ? kHighlightColour : kBoundsColour;
    // An edge joins two corners that differ in one bit and is drawn from the one where that bit is
    // clear, which gives 12 edges without repeats. Corner 5 (binary 101), for instance, only draws
    // to corner 7.
    for (int i = 0; i < 8; ++i) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            if ((i & bit) == 0)
                DrawLine3D(corner(i), corner(i | bit), edgeColour);
        }
    }
    if (!mHighlight)
        return;
    // The highlighted box also crosses each face.
    for (int axis = 1; axis < 8; axis <<= 1) {
        // The axis bit is constant over a face, and a and b are the other two bits: axis 1 gives 2
        // and 4, axis 2 gives 1 and 4, axis 4 gives 1 and 2.
        const int a = axis == 1 ? 2 : 1;
        const int b = axis == 4 ? 2 : 4;
        // Side 0 is the low face and side axis the high one, each crossed by both diagonals: for
        // axis 1 the high face gets corners 1 to 7 and 3 to 5.
        for (int side : {0, axis}) {
            DrawLine3D(corner(side), corner(side | a | b), kHighlightFaceColour);
            DrawLine3D(corner(side | a), corner(side | b), kHighlightFaceColour);
        }
    }
}

} // namespace Saver
