// TText: the text window.
// Placeholder until text windows are built: no window is ever a TText (the class id exists so
// that callers can ask), and its text calls do nothing and say so in the log.
#pragma once

#include "core/foundation/tlog.h"
#include "core/foundation/ttypeprotocol.h"
#include "core/gui/twindow.h"

namespace LF50 {

class TTextGraphic;

class TText : public TWindow {
public:
    static ClassId GetClassId() { return MakeClassId(&TText::GetClassId); }
    virtual TString GetText() const
    {
        LogLine("[TText::GetText] Not built yet: no text.");
        return "";
    }
    virtual void SetText(const TString& /*text*/) { LogLine("[TText::SetText] Not built yet: the text is dropped."); }
    // The laid-out text; none yet.
    const TTextGraphic* GetTextGraphic() const { return nullptr; }
};

} // namespace LF50
