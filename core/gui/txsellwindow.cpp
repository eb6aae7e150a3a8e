// The cross-sell page: reading its XML file, filling its windows and opening its links.
#include "core/gui/txsellwindow.h"

#include <cctype>
#include <memory>
#include <string>
#include <utility>

#include "core/foundation/tlog.h"
#include "core/foundation/txmldocument.h"
#include "core/gui/tmarkup.h"
#include "core/gui/ttext.h"
#include "core/gui/tweblink.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowstyle.h"

namespace LF50 {

namespace {

// The attribute's text; empty when it is missing.
TString XSellAttribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return TString(value != nullptr ? value : "");
}

// Accepts exactly six hexadecimal digits without a prefix: "003cff" passes, "#003cff" has seven
// characters and fails. EntryText puts the colour inside a quoted attribute, so this test also
// keeps quotes out of it.
bool IsLinkColor(const TString& color)
{
    const std::string text = color.CStr();
    if (text.size() != 6)
        return false;
    for (const char c : text) {
        // The cast is needed because isxdigit is undefined for negative values other than EOF,
        // which a signed char can hold.
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0)
            return false;
    }
    return true;
}

// The format must hold one %d: "descrip%d" with index 3 gives "descrip3".
TString EntryWindowName(const char* format, int32_t index)
{
    return TString::Printf(format, index);
}

} // namespace

TXSellWindow::TXSellWindow()
{
    TWindowManager* manager = TWindowManager::Instance();
    TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
    if (script == nullptr)
        return;
    // The script outlives the page: a call after the page's end does nothing.
    const std::weak_ptr<const bool> alive = GetAliveHandle();
    // The function captures a plain pointer to the page, so the handle must be tested before any
    // member is touched. The same holds for LaunchGameLink below.
    script->DefineFunction("SetupXSell", [this, alive] {
        if (alive.expired())
            LogLine("[TXSellWindow] SetupXSell: the cross-sell window is gone.");
        else
            SetupXSell();
    });
    script->DefineIntFunction("LaunchGameLink", [this, alive](int32_t n) {
        if (alive.expired())
            LogLine("[TXSellWindow] LaunchGameLink: the cross-sell window is gone.");
        else
            LaunchGameLink(n);
    });
}

TWindow* TXSellWindow::Create()
{
    return new TXSellWindow();
}

LF50_DEFINE_WINDOW_CLASS(TXSellWindow, TWindow)

void TXSellWindow::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    mConfigFile = style.GetString("config", kDefaultConfig);
    mAutoExpand = style.GetBool("autoexpand", false);
}

// Joins the description and the link into one text. The anchor's id is the button's name, which
// ties the link to that button. Only the link text goes through EscapeMarkup; the description is
// passed on as it stands. With an empty link text the result is the description alone, and the
// colour and button name are ignored.
TString TXSellWindow::EntryText(const TString& description, const TString& linkText, const TString& color,
                                const TString& buttonName)
{
    if (linkText.IsEmpty())
        return description;
    return description + " <u><font color=\"" + (IsLinkColor(color) ? color : TString(kDefaultLinkColor)) +
        "\"><a id='" + buttonName + "'>" + EscapeMarkup(linkText) + "</a></font></u>";
}

// The index counts from 1 and must not be lower, since index - 1 is the slot in mGameLinks: entry
// 7 fills slot 6, the last one.
void TXSellWindow::FillEntry(int32_t index, const TiXmlElement& entry)
{
    const TString buttonName = EntryWindowName("xsellbutton%d", index);
    TWindow* window = FindByName(EntryWindowName("descrip%d", index));
    // The layout decides what kind of window bears this name, so the class is checked before the
    // cast; a window of another class keeps its content.
    if (window != nullptr && window->IsKindOf(TText::GetClassId())) {
        static_cast<TText*>(window)->SetText(EntryText(XSellAttribute(entry, "description"),
                                                       XSellAttribute(entry, "linktext"),
                                                       XSellAttribute(entry, "color"), buttonName));
    }
    // The page keeps seven game links; later entries show their text only.
    if (index <= kGameLinks)
        mGameLinks[static_cast<size_t>(index - 1)] = XSellAttribute(entry, "link");
}

void TXSellWindow::HideWindow(const TString& name)
{
    if (TWindow* window = FindByName(name))
        window->ModifyFlags(kFlagVisible, false);
}

// The described position becomes the window's centre. Without autoexpand the screen rectangle
// stands for the parent's coordinates, so a parent away from the origin shifts the window too.
void TXSellWindow::CentreWindow(TWindow& window) const
{
    // Moves the window left and up by half its size, so that its old top left corner becomes its
    // centre. A rectangle from (100, 50) to (180, 90) is 80 by 40 and moves to (60, 30).
    TRect rect = window.GetGlobalRect();
    if (mAutoExpand && window.GetParent() != nullptr) {
        // Both corners are converted, so the size used below is in the parent's coordinates as
        // well.
        TPoint topLeft{rect.left, rect.top};
        TPoint bottomRight{rect.right, rect.bottom};
        window.GetParent()->ScreenToLocal(topLeft);
        window.GetParent()->ScreenToLocal(bottomRight);
        rect = TRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    window.SetPosition(rect.left - (rect.right - rect.left) / 2, rect.top - (rect.bottom - rect.top) / 2);
}

// Fills what the file provides, then hides the unused entry windows and centres the rest of the
// layout. When the file does not load or has no "xsell" element, the entry count stays 0: all
// eight entry windows are hidden, while the site link and the centre texts are left alone.
void TXSellWindow::SetupXSell()
{
    TXmlDocument document;
    const TiXmlElement* page = document.Load(mConfigFile) ? document.Document().FirstChildElement("xsell") : nullptr;
    int32_t entries = 0;
    if (page != nullptr) {
        // The count is raised before the call, so the first entry gets index 1 and the final count
        // is the number of entries read.
        for (const TiXmlElement* entry = page->FirstChildElement("gameinfo"); entry != nullptr;
             entry = entry->NextSiblingElement("gameinfo"))
            FillEntry(++entries, *entry);
        if (const TiXmlElement* site = page->FirstChildElement("sitelink"))
            mSiteLink = XSellAttribute(*site, "link");
        else
            HideWindow("gamesite");
        if (const TiXmlElement* centre = page->FirstChildElement("centertext")) {
            for (const auto& [name, attribute] :
                 {std::pair{"centertext1", "text1"}, std::pair{"centertext2", "text2"}}) {
                TWindow* window = FindByName(name);
                if (window != nullptr && window->IsKindOf(TText::GetClassId()))
                    static_cast<TText*>(window)->SetText(XSellAttribute(*centre, attribute));
            }
        }
    }
    // With three entries this hides numbers 4 to 8; with eight or more it hides nothing.
    for (int32_t j = entries + 1; j <= kEntryWindows; ++j) {
        HideWindow(EntryWindowName("descrip%d", j));
        HideWindow(EntryWindowName("xsellbutton%d", j));
    }
    for (int32_t i = 1; i <= kGameLinks; ++i) {
        if (TWindow* button = FindByName(EntryWindowName("xsellbutton%d", i)))
            CentreWindow(*button);
    }
    for (const char* name : {"sitelogo", kMakerLogo, "gamesite"}) {
        if (TWindow* window = FindByName(name))
            CentreWindow(*window);
    }
    TWindowManager::RequestRedraw();
}

TString TXSellWindow::GetLink(int32_t n) const
{
    if (n == 0)
        return mSiteLink;
    return n >= 1 && n <= kGameLinks ? mGameLinks[static_cast<size_t>(n - 1)] : TString();
}

bool TXSellWindow::LaunchGameLink(int32_t n)
{
    // GetLink would answer an empty text for such a number; testing here gives it its own log line
    // and leaves "xsell_failed" as it was.
    if (n < 0 || n > kGameLinks) {
        LogLine(TString::Printf("[TXSellWindow::LaunchGameLink] There is no link %d.", n));
        return false;
    }
    const TString link = GetLink(n);
    bool opened = false;
    // Checked here, before the shell is asked at all.
    if (!IsWebAddress(link)) {
        LogLine(TString::Format("[TXSellWindow::LaunchGameLink] Refused to open link %d \"%s\": not a web address.", n,
                                link));
    } else {
        const TWindowManager* manager = TWindowManager::Instance();
        // The shell function is tested before it is called. A missing manager, a missing function
        // and a refusal by the shell all count as not opened.
        opened = manager != nullptr && manager->GetLinks().mShellOpen && manager->GetLinks().mShellOpen(link);
    }
    // The player sees why nothing happened; a later link that opens takes the line away.
    if (TWindow* line = FindByName("xsell_failed")) {
        line->ModifyFlags(kFlagVisible, !opened);
        TWindowManager::RequestRedraw();
    }
    return opened;
}

} // namespace LF50
