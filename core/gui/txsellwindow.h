// TXSellWindow: the page that advertises other games (window type "XSellWindow"). Its layout
// comes from an ordinary window description; its texts and web links come from an XML file
// ("config", "xsell/xsell.xml" by default). The page script calls the Lua function SetupXSell()
// to fill the page, and its buttons call LaunchGameLink(n) to open link n in the web browser:
// 0 is the site link, 1 to 7 the links of the first seven game entries. Both Lua functions go to
// the cross-sell window made last and do nothing, with a log line, once it is gone.
//
// Windows looked for by name under the page: "descrip<i>" (text windows, one per entry),
// "xsellbutton<i>" (the entries' buttons, which the entries' text links fire), "centertext1",
// "centertext2", "gamesite", "sitelogo", "makerlogo" and "xsell_failed" (the line that says a link
// could not be opened, hidden until then). Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/foundation/tstring.h"
#include "core/gui/twindow.h"

class TiXmlElement;

namespace LF50 {

class TXSellWindow : public TWindow {
public:
    // Game links kept, and entry windows (text and button) that the page may hold.
    static constexpr int32_t kGameLinks = 7;
    static constexpr int32_t kEntryWindows = 8;
    static constexpr const char* kDefaultConfig = "xsell/xsell.xml";
    // The link colour of an entry whose "color" is not six hexadecimal digits.
    static constexpr const char* kDefaultLinkColor = "003cff";
    static constexpr const char* kMakerLogo = "makerlogo";

    // Binds SetupXSell and LaunchGameLink of the window script to this window.
    TXSellWindow();

    static TWindow* Create();
    const char* GetClassName() const override { return "TXSellWindow"; }
    LF50_WINDOW_CLASS_PROTOCOL
    // Reads "config" (text) and "autoexpand" (boolean, false).
    void Init(TWindowStyle& style) override;

    // Fills the page from the config file: entry texts and links, the site link, the centre
    // texts; hides the entry windows without an entry; centres the buttons and logos on their
    // described positions.
    void SetupXSell();
    // Opens link n (0 the site link, 1 to 7 the game links) through the window manager's shell
    // link. Only http and https links open; anything else, and n outside 0..7, opens nothing and
    // logs. The line "xsell_failed" shows when the link did not open and hides when one did.
    bool LaunchGameLink(int32_t n);

    // Link n as read by SetupXSell; empty for n outside 0..7.
    TString GetLink(int32_t n) const;
    const TString& GetConfigFile() const { return mConfigFile; }

    // The text window content of an entry: the description, then, when the link text is not
    // empty, a space and the underlined link in colour that fires the named button. "<" and "\"
    // of the link text are escaped, so that the text cannot add markup of its own.
    static TString EntryText(const TString& description, const TString& linkText, const TString& color,
                             const TString& buttonName);

private:
    void FillEntry(int32_t index, const TiXmlElement& entry);
    void HideWindow(const TString& name);
    void CentreWindow(TWindow& window) const;

    std::array<TString, kGameLinks> mGameLinks;
    TString mSiteLink;
    TString mConfigFile = kDefaultConfig;
    bool mAutoExpand = false;
};

} // namespace LF50
