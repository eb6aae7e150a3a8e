// The inventory's items text: the Lua-shaped description of the slot items that the common save
// carries, written with every value a Lua literal and read back by a strict reader of exactly that
// form, never by the Lua compiler. Pure functions.
//
//   text   := { ws "GameItem" ws "{" ws field { ws "," ws field } ws "}" ws "," } ws
//   field  := key ws "=" ws value          (each key at most once; "name" required)
//   key    := name | x | y | w | h | image | animation | start | OnBeginDrag | OnEndDrag
//   value  := integer (x, y, w, h: optional "-", 1..10 digits, within int32)
//           | true | false (start)
//           | quoted | long (the other keys)
//   quoted := "'" { byte but ' \ and control bytes | "\" ( ' | " | \ | n | r | t | ddd ) } "'"
//   long   := "[" "="* "[" [newline] bytes "]" "="* "]"  (the same number of "=" both sides)
//   ws     := { space | tab | CR | LF }
// At most 34 entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TSavedItem {
    std::string mName;
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    std::string mImage;
    std::string mAnimation;
    bool mStart = false;
    std::string mOnBeginDrag;
    std::string mOnEndDrag;
};

// One slot entry of the record.
struct TSavedEntry {
    std::string mName;
    bool mCarried = false;
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
};

// One entry of the items text: "GameItem {name='..', ..., OnEndDrag=[[..]]}, ". Positions and
// sizes are written clamped to the bound the reader takes (kMaxSavedWindowOffset).
void AppendSavedItem(std::string& text, const TSavedItem& item);
// The text as a long bracket of the lowest level whose closing it does not contain.
std::string LongBracket(std::string_view text);
// Reads the whole text; false (items cleared) for anything outside the form.
bool ReadSavedItems(std::string_view text, std::vector<TSavedItem>& items);

class TBuffer;

// The whole inventory record: the items text, then n entries {name, carried byte, and two int32
// offsets when carried}. Bounds-checked; entries past the last slot are read and dropped. False
// (both lists cleared, dropped set as read) for a short record or a text outside the form.
bool ReadInventoryRecord(TBuffer& buffer, std::vector<TSavedItem>& items, std::vector<TSavedEntry>& entries,
                         bool& dropped);
