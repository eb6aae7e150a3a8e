// TWindow: one node of the window tree. A rectangle in its parent's coordinates, a name in the
// process-wide name index, a flag word, the owned children (front = topmost), an optional
// animation task and a zoom mode. Windows are made by the window-type registry, initialised in
// two phases (Init before the children exist, PostChildrenInit after), and deleted only by the
// window manager's deferred destruction.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "core/foundation/tinputevent.h"
#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/foundation/ttypeprotocol.h"
#include "core/gui/twindowclass.h"
#include "core/gui/twindownameindex.h"

namespace LF50 {

class TMessage;
class TModalWindow;
class TWindowAnim;
class TWindowSpider;
class TWindowStyle;
class TZoomController;

class TWindow {
public:
    // Flag bits of the low 24 bits; bits 24..31 carry the low byte of the id.
    static constexpr uint32_t kFlagModal = 0x1;
    static constexpr uint32_t kFlagFocusable = 0x2;
    static constexpr uint32_t kFlagPicture = 0x4;
    static constexpr uint32_t kFlagRadioGroup = 0x8;
    static constexpr uint32_t kFlagEnabled = 0x100;
    static constexpr uint32_t kFlagVisible = 0x200;
    static constexpr uint32_t kFlagOpaque = 0x1000;
    static constexpr uint32_t kFlagNeedsInit = 0x2000;
    static constexpr uint32_t kFlagNeedsPostInit = 0x4000;
    static constexpr uint32_t kFlagSendToParent = 0x10000;
    static constexpr uint32_t kFlagClose = 0x20000;
    static constexpr uint32_t kFlagDefault = 0x40000;
    static constexpr uint32_t kFlagCancel = 0x80000;
    // The bits SetFlags may change, and the bits whose change it warns about.
    static constexpr uint32_t kChangeableFlags = 0x00FFFF08;
    static constexpr uint32_t kProtectedFlags = 0xFF0000F7;

    enum TZoomMode : int32_t { kZoomUnset = 0, kZoomOff = 1, kZoomFixed = 2, kZoomOn = 3 };

    // SetDepth modes; any other value places the window above a sibling.
    enum TDepthMode : int32_t {
        kDepthBack = 0,
        kDepthFront = 1,
        kDepthForward = 2,
        kDepthBackward = 3,
        kDepthAbove = 4
    };

    using TChildList = std::list<TWindow*>;

    TWindow();
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // The creator of the window type "Window"; its address is the class id.
    static TWindow* Create();
    static ClassId GetClassId();
    virtual const char* GetClassName() const { return "TWindow"; }
    virtual bool IsKindOf(ClassId id) const;

    // False makes AddChild take the child out again and queue it for destruction.
    virtual bool OnAttached() { return true; }
    virtual void Init(TWindowStyle& style);
    virtual void PostChildrenInit(TWindowStyle& style);
    // The window's own content, in local coordinates; the children are drawn after it.
    virtual void Draw() { }
    virtual void DrawAfterChildren() { }
    virtual bool AddChild(TWindow* child, bool attach);
    // True when the window was a child.
    virtual bool RemoveChild(TWindow* child);
    virtual void OnModalPopped() { }
    virtual void SetScrollPosition(float /*x*/, float /*y*/) { }
    virtual bool OnMessage(TMessage* /*message*/) { return false; }
    virtual bool Animate() { return false; }
    virtual void OnAnimationStarted() { }
    virtual void OnAnimationReset() { }
    virtual void SetAnimationSuspended(bool /*suspended*/) { }
    virtual void SetMouseTracking(bool track);
    virtual bool OnMouseDown(const TPoint& /*point*/) { return false; }
    virtual bool OnMouseButton(const TPoint& /*point*/, int32_t /*code*/) { return false; }
    virtual bool OnMouseUp(const TPoint& /*point*/) { return false; }
    virtual bool OnMouseMove(const TPoint& /*point*/) { return false; }
    virtual bool OnMouseLeave() { return false; }
    // The program lost the focus with the pointer tracked here: a press made here will have no
    // release, and a window that keeps a gesture from a press to its release ends it now.
    virtual void OnCaptureLost() { }
    virtual bool OnChar(const TString& /*utf8*/) { return false; }
    virtual bool OnKeyDown(int8_t /*key*/, int32_t /*modifiers*/) { return false; }
    virtual bool OnKeyUp(int8_t /*key*/) { return false; }
    virtual bool OnPointerEvent(const TPoint& /*point*/) { return false; }
    virtual void OnFocusGained(TWindow* /*previous*/) { }
    virtual void OnFocusLost(TWindow* /*next*/) { }
    virtual bool OnGesture(const std::shared_ptr<void>& payload);
    virtual void OnFlagsChanged() { }
    virtual TZoomController* GetZoomController();
    virtual bool IsZoomControllerWindow() const { return false; }

    // Identity.
    TString GetName() const { return mName; }
    // The name without a copy, for walks over many windows: valid until the window is renamed
    // or destroyed.
    const TString& GetNameRef() const { return mName; }
    void SetName(const TString& name);
    // The id as "%8x" text.
    TString GetID() const;
    int32_t GetSerial() const { return mId; }
    // Expires when the window is destroyed; handed to the window script's Lua objects.
    std::weak_ptr<const bool> GetAliveHandle() const { return mAlive; }

    // Tree.
    TWindow* GetParent() const { return mParent; }
    const TChildList& GetChildren() const { return mChildren; }
    bool HasChild(const TWindow* child) const;
    void SetDepth(int32_t mode, TWindow* sibling = nullptr);
    void DeleteChildren();
    // Visits the direct children; a visit answering false stops this walk only.
    void WalkChildren(TWindowSpider& spider, bool reverse = false);
    TWindow* FindByName(const TString& name, int32_t maxDepth = -1);
    // The same for a name given as a view (text up to its first NUL); builds no string.
    TWindow* FindByNameView(std::string_view name, int32_t maxDepth = -1);
    void FindAllByName(std::vector<TWindow*>& found, const TString& name, int32_t maxDepth = -1);
    // The nearest ancestor (not the window itself) that is a modal window.
    TModalWindow* GetModal() const;
    bool IsDescendantOf(const TWindow* ancestor) const;

    // Flags.
    uint32_t GetFlags() const { return mFlags; }
    bool HasFlags(uint32_t bits) const { return (mFlags & bits) == bits; }
    void SetFlags(uint32_t flags);
    void ModifyFlags(uint32_t bits, bool on);
    bool IsActive() const;

    // Geometry. Positions and sizes are held within kCoordinateLimit pixels (exact in a float),
    // so that no sum of a few edges overflows an int, whatever number a script or a description
    // gives; global rectangles within kGlobalCoordinateLimit.
    static constexpr int32_t kCoordinateLimit = 1 << 24;
    static constexpr int32_t kGlobalCoordinateLimit = 1 << 29;
    // A number of pixels as a coordinate: held within the limit, truncated toward zero, NaN as 0.
    static int32_t ToCoordinate(float pixels);
    static int32_t ClampCoordinate(int64_t pixels);
    const TRect& GetRect() const { return mRect; }
    int32_t GetWidth() const { return mRect.GetWidth(); }
    int32_t GetHeight() const { return mRect.GetHeight(); }
    void SetSize(int32_t width, int32_t height);
    void SetPosition(int32_t x, int32_t y);
    TRect GetGlobalRect() const;
    TRect GetScreenRect();
    TRect GetVisibleRect();
    void ParentToLocal(TPoint& point);
    void LocalToParent(TPoint& point);
    void ScreenToLocal(TPoint& point);
    void LocalToScreen(TPoint& point);
    int32_t GetZoomMode() const { return mZoomMode; }
    bool SetZoomable(bool zoomable, bool convertRect);
    void SetZoomableChilds(bool on) { mZoomableChilds = on; }
    bool GetClipping() const { return mClipping; }
    void SetClipping(bool on) { mClipping = on; }

    // Placement from a description.
    void PlaceHorizontally(TWindowStyle& style, bool forced);
    void PlaceVertically(TWindowStyle& style, bool forced);
    // Resolves one axis against the parent's extent (width when horizontal).
    static void ResolveAxis(int32_t& position, int32_t& size, const TWindow* window, bool horizontal, bool centre,
                            bool farEdge);

    // Drawing and animation.
    void DrawTree();
    // The animation task, made on first use in the modal's task list; null without a modal.
    TWindowAnim* GetAnimation();
    void StartAnimation(int32_t periodMs);
    // Unlinks the animation task from the window; the task ends at its next step.
    void DetachAnimation();

    // Input and messages.
    bool HandleEvent(const TInputEvent& event);
    TWindow* ChildAtPoint(const TPoint& point);
    TWindow* DirectChildAt(const TPoint& point, TChildList::const_iterator start);
    void SendMessage(TMessage* message);

    // Keeps the modal's opaque-window set current for this window.
    void UpdateOpaqueState();

protected:
    // For constructors of derived classes: bits the changeable mask does not cover.
    void SetFlagsDirect(uint32_t flags) { mFlags = flags; }

private:
    friend class TWindowAnim;

    bool IsActiveForHitTest() const;
    void Place(TWindowStyle& style, bool forced, bool horizontal);
    void NotifyLeaveOnDeactivate();

    TWindow* mParent = nullptr;
    // This window's place in its parent's child list, valid while mParent is set.
    TChildList::iterator mSiblingEntry;
    TChildList mChildren;
    TRect mRect;
    TString mName;
    // This window's entry in the name index.
    TWindowNameIndex::TMap::iterator mNameEntry;
    uint32_t mFlags = 0;
    int32_t mId = 0;
    TWindowAnim* mAnimation = nullptr;
    int32_t mZoomMode = kZoomUnset;
    bool mZoomableChilds = false;
    bool mClipping = false;
    std::shared_ptr<bool> mAlive;
};

} // namespace LF50
