// Native menus: the menus by handle and the popup's choice.
#include "platform/ui/Menu.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/ControlSupport.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowCore.h"

namespace plat::ui {

namespace {

// One menu. `defaultItem` is an index into `items`, not an id, and ~0u means none. Sub-menus are
// held as handles inside the entries, so a menu destroyed elsewhere simply stops being found.
struct MenuRecord {
  bool bar = false;
  uint32_t style = 0;
  uint32_t defaultItem = ~0u;
  std::vector<MenuItemInfo> items;
};

HandleTable<MenuRecord, Hmenu>& menus() {
  static HandleTable<MenuRecord, Hmenu> table;
  return table;
}

// Which menu hangs on which window, by the window's raw handle. setMenu and destroyMenu change it,
// and getMenu reads it for painting and tracking the bar.
std::map<uint64_t, Hmenu>& windowMenus() {
  static std::map<uint64_t, Hmenu> attached;
  return attached;
}

MenuRecord* find(Hmenu menu) { return menus().find(menu); }

// The index of an entry by position or by id (searching sub-menus for an id); -1 when absent.
int32_t indexOf(MenuRecord& record, uint32_t item, bool byPosition) {
  // By position, the entry count itself is already out of range and gives -1, which insertMenuItem
  // turns into an append.
  if (byPosition) return item < record.items.size() ? static_cast<int32_t>(item) : -1;
  // By id, the search stays in this menu and passes over entries that open a sub-menu, so those
  // can be addressed by position only. The first of several equal ids wins.
  for (size_t i = 0; i < record.items.size(); ++i)
    if (record.items[i].id == item && !record.items[i].subMenu) return static_cast<int32_t>(i);
  return -1;
}

// Copies the fields named in `from.mask` and leaves the others alone. A fresh entry therefore
// keeps its defaults, and setMenuItemInfo can change the state without touching the text.
void apply(MenuItemInfo& into, const MenuItemInfo& from) {
  if (from.mask & MIIM_FTYPE) into.type = from.type;
  if (from.mask & MIIM_STATE) into.state = from.state;
  if (from.mask & MIIM_ID) into.id = from.id;
  if (from.mask & MIIM_SUBMENU) into.subMenu = from.subMenu;
  if (from.mask & MIIM_DATA) into.itemData = from.itemData;
  if (from.mask & MIIM_STRING) into.text = from.text;
  if (from.mask & MIIM_BITMAP) into.bitmap = from.bitmap;
}

// An entry that can be the final choice. One with a sub-menu cannot, though `navigable` still lets
// the highlight rest on it.
bool selectable(const MenuItemInfo& item) {
  return !(item.type & MFT_SEPARATOR) && !(item.state & MFS_DISABLED) && !item.subMenu;
}

// The n-th selectable entry (from 1), walking sub-menus depth first.
const MenuItemInfo* nthSelectable(Hmenu menu, int32_t& n, int32_t depth = 0) {
  // `n` is shared by reference through the recursion and counts down across all levels. For A, a
  // sub-menu with B and C, then D, n = 3 drops to 2 at A, 1 at B and 0 at C, so C is returned. The
  // depth limit ends the walk in a menu that contains itself.
  MenuRecord* record = find(menu);
  if (!record || depth > 32) return nullptr;
  for (const MenuItemInfo& item : record->items) {
    if (item.subMenu) {
      if (const MenuItemInfo* found = nthSelectable(item.subMenu, n, depth + 1)) return found;
      continue;
    }
    if (selectable(item) && --n == 0) return &item;
  }
  return nullptr;
}

// A label path "Edit/Undo" (plain labels), or the item's id in decimal.
const MenuItemInfo* byAnswer(Hmenu menu, const std::string& answer, int32_t depth = 0) {
  MenuRecord* record = find(menu);
  if (!record || depth > 32) return nullptr;
  // Without a slash `head` is the whole answer, and only then can a leaf entry match.
  const size_t slash = answer.find('/');
  const std::string head = answer.substr(0, slash);
  for (const MenuItemInfo& item : record->items) {
    if (item.type & MFT_SEPARATOR) continue;
    if (item.subMenu) {
      // Where the first part names this sub-menu, the rest of the path is tried inside it. After
      // that the full answer is tried in there as well, so a bare "Undo" is found at any level and
      // a path need not start at the top.
      if (slash != std::string::npos && plainLabel(item.text) == head)
        if (const MenuItemInfo* found = byAnswer(item.subMenu, answer.substr(slash + 1), depth + 1)) return found;
      if (const MenuItemInfo* found = byAnswer(item.subMenu, answer, depth + 1)) return found;
      continue;
    }
    // A label that itself contains a slash cannot match here, since the answer is then read as a
    // path; such an entry is named by its id.
    if (slash == std::string::npos && (plainLabel(item.text) == answer || std::to_string(item.id) == answer)) return &item;
  }
  return nullptr;
}

// Sub-menus are destroyed along with the menu that holds them, deepest first. A handle that is
// already gone ends its branch.
void destroyTree(Hmenu menu, int32_t depth) {
  MenuRecord* record = find(menu);
  if (!record) return;
  if (depth < 32)
    for (const MenuItemInfo& item : record->items)
      if (item.subMenu) destroyTree(item.subMenu, depth + 1);
  menus().remove(menu);
}

// ---- the popup window --------------------------------------------------------------------

constexpr const char* kPopupClass = kPopupMenuClass;
constexpr int32_t kCheckColumn = 20;  // the check mark's column left of the labels
constexpr int32_t kKeyGap = 24;       // between a label and its key text
constexpr int32_t kArrowColumn = 16;  // the sub-menu arrow's column at the right

// Where an entry of the popup lies (client coordinates).
struct Slot {
  // An index into MenuRecord::items. In a popup it equals the slot's own number, but barLayout
  // leaves separators out, so the entry must be reached through this field and not through the
  // slot number.
  size_t item = 0;
  Rect rect;
};

// The state of one popup window, owned by the window once runPopup has attached it. It keeps the
// menu's handle rather than its record, because the menu can be destroyed while the popup is open.
struct PopupState final : ControlState {
  Hmenu menu;
  std::vector<Slot> slots;
  std::vector<int32_t> breaks;  // x of the line between columns that MFT_MENUBARBREAK asked for
  int32_t hot = -1;             // the highlighted slot
  Hfont normal;
  Hfont bold;
};

struct Label {
  std::string text;  // without the mnemonic mark
  std::string keys;  // after the tab
  size_t mnemonic = std::string::npos;  // the underlined character's byte in `text`
};

// Cuts the raw text at the first tab and takes out the mnemonic marks: "&Save\tCtrl+S" gives the
// text "Save", mnemonic 0 and keys "Ctrl+S", and "R&&D" gives "R&D" with no mnemonic.
Label splitLabel(const std::string& raw) {
  Label out;
  const size_t tab = raw.find('\t');
  const std::string head = raw.substr(0, tab);
  if (tab != std::string::npos) out.keys = raw.substr(tab + 1);
  for (size_t i = 0; i < head.size(); ++i) {
    // The first mark wins when there are several. A lone '&' at the very end marks nothing and
    // stays as text.
    if (head[i] == '&' && i + 1 < head.size()) {
      ++i;
      if (head[i] != '&' && out.mnemonic == std::string::npos) out.mnemonic = out.text.size();
    }
    out.text += head[i];
  }
  return out;
}

// Creates a new font on each call, which the caller has to delete. The negative height asks for 12
// pixels of character height, not of line height.
Hfont menuFont(bool bold) {
  LogFont font;
  font.lfHeight = -12;
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  const std::string_view face = "Liberation Sans";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return createFontIndirect(font);
}

// An entry can be the default in two ways, through the menu's index or through its own state bit.
bool isDefault(const MenuRecord& record, size_t i) {
  return record.defaultItem == i || (record.items[i].state & MFS_DEFAULT);
}

// Where the highlight may stop. Unlike `selectable` it accepts entries with a sub-menu, since the
// keyboard and the pointer must reach them to open them.
bool navigable(const MenuItemInfo& item) { return !(item.type & MFT_SEPARATOR) && !(item.state & MFS_DISABLED); }

// Owner-drawn entries and bitmaps the owner draws (HBMMENU_CALLBACK) ask the owner of the open
// menus; an owner that does not answer leaves the entry its label.
bool ownerDraws(const MenuItemInfo& item) { return (item.type & MFT_OWNERDRAW) || item.bitmap == HBMMENU_CALLBACK; }
Hwnd menuOwner();

// The owner-drawn entry's size as its owner answers WM_MEASUREITEM; none without an answer.
std::optional<Size> measuredByOwner(const MenuItemInfo& item) {
  // The owner is known only while a Tracking is active; outside it the entry is measured as an
  // ordinary one.
  const Hwnd owner = ownerDraws(item) ? menuOwner() : Hwnd();
  if (!owner) return std::nullopt;
  MeasureItemStruct measure;
  measure.CtlType = ODT_MENU;
  measure.itemID = item.id;
  measure.itemData = item.itemData;
  // sendMessage returns only after the owner has answered, so a pointer to the local struct is
  // enough and the size can be read right after it.
  if (!sendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<intptr_t>(&measure))) return std::nullopt;
  // A bitmap the owner draws sits in the check column: only an owner-drawn entry takes a height.
  const int32_t height = (item.type & MFT_OWNERDRAW) ? static_cast<int32_t>(measure.itemHeight) : 0;
  return Size{static_cast<int32_t>(measure.itemWidth), height};
}

// Lets the owner draw the entry (a callback bitmap: its picture in the check column); true when
// it did.
bool drawnByOwner(Hdc hdc, const MenuItemInfo& item, const Rect& row, bool hot) {
  const Hwnd owner = ownerDraws(item) ? menuOwner() : Hwnd();
  if (!owner) return false;
  DrawItemStruct draw;
  draw.CtlType = ODT_MENU;
  draw.itemID = item.id;
  draw.itemAction = ODA_DRAWENTIRE;
  draw.itemState = (hot ? ODS_SELECTED : 0) | ((item.state & MFS_DISABLED) ? ODS_GRAYED | ODS_DISABLED : 0) |
                   ((item.state & MFS_CHECKED) ? ODS_CHECKED : 0);
  draw.hDC = hdc;
  // An owner-drawn entry gives its whole row to the owner. A callback bitmap gives only the check
  // column, and drawSlot adds the label itself.
  draw.rcItem = (item.type & MFT_OWNERDRAW) ? row : Rect{row.left, row.top, row.left + kCheckColumn, row.bottom};
  draw.itemData = item.itemData;
  return sendMessage(owner, WM_DRAWITEM, 0, reinterpret_cast<intptr_t>(&draw)) != 0;
}

// Lays the entries out in columns no taller than `maxHeight`; answers the client size.
Size layOut(PopupState& s, const MenuRecord& record, int32_t maxHeight) {
  // Works in two passes: the first stacks the entries and finds each column's widest label and key
  // text, the second turns those widths into x positions. The left and right edges of a slot are
  // unknown until its column is complete.
  s.slots.clear();
  s.breaks.clear();
  struct Column {
    size_t first = 0;
    int32_t labels = 0;
    int32_t keys = 0;
  };
  // One column exists from the start, so `back()` is valid and an empty menu still gets a size.
  std::vector<Column> columns(1);
  int32_t y = 0;
  int32_t tallest = 0;
  {
    controls::MeasureContext plain(s.normal);
    controls::MeasureContext heavy(s.bold);
    for (size_t i = 0; i < record.items.size(); ++i) {
      const MenuItemInfo& item = record.items[i];
      int32_t h = (item.type & MFT_SEPARATOR) ? kMenuSeparatorHeight : kMenuItemHeight;
      int32_t ownWidth = 0;
      if (const std::optional<Size> asked = measuredByOwner(item)) {
        // A height of zero, as measuredByOwner gives for callback bitmaps, keeps the standard
        // height.
        if (asked->cy > 0) h = asked->cy;
        ownWidth = asked->cx;
      }
      // A break on the first entry is ignored, as it would leave an empty column in front.
      const bool asked = (item.type & MFT_MENUBARBREAK) && i > 0;
      // With a maximum of 100 and rows of 40, the third row would end at 120 and starts a new
      // column. The first entry never wraps, and a row taller than the maximum still gets a place
      // at the top of a column.
      if (i > 0 && (asked || y + h > maxHeight)) {
        columns.push_back(Column{s.slots.size(), 0, 0});
        // Holds the column's number for now, because its x is not known yet; the last loop
        // replaces it with the coordinate.
        if (asked) s.breaks.push_back(static_cast<int32_t>(columns.size()) - 1);
        y = 0;
      }
      const Label label = splitLabel(item.text);
      // The default entry is drawn bold, so it is measured bold too; otherwise its label could run
      // into the key texts.
      const controls::MeasureContext& mc = isDefault(record, i) ? heavy : plain;
      columns.back().labels = std::max({columns.back().labels, mc.width(label.text), ownWidth});
      columns.back().keys = std::max(columns.back().keys, mc.width(label.keys));
      s.slots.push_back(Slot{i, Rect{0, y, 0, y + h}});
      y += h;
      tallest = std::max(tallest, y);
    }
  }
  int32_t x = 0;
  for (size_t c = 0; c < columns.size(); ++c) {
    const Column& col = columns[c];
    // The gap and the key column are added only where some entry has key text. Labels of 60 and
    // keys of 40 give 20 + 60 + 24 + 40 + 16 = 160, without keys 96.
    const int32_t width = kCheckColumn + col.labels + (col.keys ? kKeyGap + col.keys : 0) + kArrowColumn;
    // A column ends where the next one begins, and the last one at the end of the slots.
    const size_t end = c + 1 < columns.size() ? columns[c + 1].first : s.slots.size();
    for (size_t k = col.first; k < end; ++k) {
      s.slots[k].rect.left = kMenuFrame + x;
      s.slots[k].rect.right = kMenuFrame + x + width;
      s.slots[k].rect.top += kMenuFrame;
      s.slots[k].rect.bottom += kMenuFrame;
    }
    x += width;
  }
  for (int32_t& b : s.breaks) b = s.slots[columns[static_cast<size_t>(b)].first].rect.left;
  return Size{x + kMenuFrame * 2, tallest + kMenuFrame * 2};
}

void drawCheck(Hdc hdc, const Rect& r, ColorRef color) {
  const int32_t cx = r.left + 6;
  const int32_t cy = r.top + r.height() / 2;
  // A tick: down two pixels to the right, then up four.
  for (int32_t i = 0; i < 7; ++i) {
    // For i from 0 to 6 the strokes start at cy-1, cy, cy+1, cy, cy-1, cy-2 and cy-3, each three
    // pixels high.
    const int32_t y = i < 3 ? cy - 1 + i : cy + 1 - (i - 2);
    fillRect(hdc, Rect{cx + i, y, cx + i + 1, y + 3}, color);
  }
}

void drawArrow(Hdc hdc, const Rect& r, ColorRef color) {
  const int32_t x = r.right - 10;
  const int32_t cy = r.top + r.height() / 2;
  // Four one-pixel columns of heights 7, 5, 3 and 1, which form a triangle pointing right.
  for (int32_t i = 0; i < 4; ++i) fillRect(hdc, Rect{x + i, cy - 3 + i, x + i + 1, cy + 4 - i}, color);
}

// The label at `x`, centred in `row`'s height, with its mnemonic underlined, in the selected
// font; answers the text's top.
int32_t drawLabel(Hdc hdc, int32_t x, const Rect& row, const Label& label, ColorRef ink) {
  setBkMode(hdc, TRANSPARENT);
  setTextColor(hdc, ink);
  TextMetric tm;
  getTextMetrics(hdc, tm);
  const int32_t y = row.top + (row.height() - tm.tmHeight) / 2;
  textOut(hdc, x, y, label.text);
  if (label.mnemonic != std::string::npos) {
    Size before;
    Size letter;
    getTextExtentPoint32(hdc, std::string_view(label.text).substr(0, label.mnemonic), before);
    getTextExtentPoint32(hdc, std::string_view(label.text).substr(label.mnemonic, 1), letter);
    // A mnemonic at the very start has nothing before it, so the offset is zero whatever the
    // measurement of the empty text left there.
    if (label.mnemonic == 0) before.cx = 0;
    // One pixel below the baseline, which lies tmAscent under the top of the text.
    const int32_t line = y + tm.tmAscent + 1;
    fillRect(hdc, Rect{x + before.cx, line, x + before.cx + letter.cx, line + 1}, ink);
  }
  return y;
}

// The entry whose mnemonic is the letter (upper case), among `slots`; -1 when none.
template <typename Slots>
int32_t mnemonicSlot(const Slots& slots, const MenuRecord& record, uint32_t letter) {
  // The first match wins, and separators and disabled entries are passed over. `letter` has to be
  // upper case already, since only the label's character is converted here.
  for (size_t k = 0; k < slots.size(); ++k) {
    const MenuItemInfo& item = record.items[slots[k].item];
    const Label label = splitLabel(item.text);
    if (!navigable(item) || label.mnemonic == std::string::npos) continue;
    if (std::toupper(static_cast<unsigned char>(label.text[label.mnemonic])) == static_cast<int>(letter)) return static_cast<int32_t>(k);
  }
  return -1;
}

// The layers go from back to front: highlight, the owner's drawing, then check mark, arrow and
// text. The owner therefore paints over the highlight, not under it.
void drawSlot(Hdc hdc, const PopupState& s, const MenuRecord& record, size_t k) {
  const Slot& slot = s.slots[k];
  const MenuItemInfo& item = record.items[slot.item];
  if (item.type & MFT_SEPARATOR) {
    const int32_t y = slot.rect.top + slot.rect.height() / 2 - 1;
    fillRect(hdc, Rect{slot.rect.left + 1, y, slot.rect.right - 1, y + 1}, getSysColor(COLOR_BTNSHADOW));
    fillRect(hdc, Rect{slot.rect.left + 1, y + 1, slot.rect.right - 1, y + 2}, getSysColor(COLOR_BTNHIGHLIGHT));
    return;
  }
  const bool hot = static_cast<int32_t>(k) == s.hot;
  const bool grey = (item.state & MFS_DISABLED) != 0;
  if (hot) fillRect(hdc, slot.rect, getSysColor(COLOR_HIGHLIGHT));
  const bool ownerDrew = drawnByOwner(hdc, item, slot.rect, hot);
  // An owner-drawn entry is finished here. With a callback bitmap the label still follows, and the
  // check mark is left out because the owner's picture occupies that column.
  if (ownerDrew && (item.type & MFT_OWNERDRAW)) return;
  const ColorRef ink = grey ? getSysColor(COLOR_GRAYTEXT) : hot ? getSysColor(COLOR_HIGHLIGHTTEXT) : getSysColor(COLOR_MENUTEXT);
  if ((item.state & MFS_CHECKED) && !ownerDrew) drawCheck(hdc, slot.rect, ink);
  if (item.subMenu) drawArrow(hdc, slot.rect, ink);
  // Owner-drawn entries whose owners do not draw them show their label.
  const Label label = splitLabel(item.text);
  const Hfont old = selectObject(hdc, isDefault(record, slot.item) ? s.bold : s.normal);
  const int32_t y = drawLabel(hdc, slot.rect.left + kCheckColumn, slot.rect, label, ink);
  if (!label.keys.empty()) {
    Size keys;
    getTextExtentPoint32(hdc, label.keys, keys);
    // Right-aligned against the arrow column and on the label's own top line, so that both texts
    // share a baseline.
    textOut(hdc, slot.rect.right - kArrowColumn - keys.cx, y, label.keys);
  }
  selectObject(hdc, old);
}

void paintPopup(Hwnd h, const PopupState& s, Hdc hdc) {
  Rect r;
  getClientRect(h, r);
  fillRect(hdc, r, getSysColor(COLOR_MENU));
  controls::drawFrame3d(hdc, r, false);
  // Looked up again for each paint; when the menu is gone, the frame and background remain.
  const MenuRecord* record = find(s.menu);
  if (!record) return;
  for (int32_t x : s.breaks) {
    // A dark line and a light line side by side, meeting at the column's edge, look like a groove.
    fillRect(hdc, Rect{x - 1, kMenuFrame, x, r.bottom - kMenuFrame}, getSysColor(COLOR_BTNSHADOW));
    fillRect(hdc, Rect{x, kMenuFrame, x + 1, r.bottom - kMenuFrame}, getSysColor(COLOR_BTNHIGHLIGHT));
  }
  // The slots date from the moment the popup opened, so the bound skips those whose entry has been
  // removed since.
  for (size_t k = 0; k < s.slots.size(); ++k)
    if (s.slots[k].item < record->items.size()) drawSlot(hdc, s, *record, k);
}

// Only paints and cleans up; runPopup's loop takes the mouse and key messages from the queue
// before they could get here. Until runPopup has attached the state, messages go to the default
// handling.
intptr_t popupProc(Hwnd h, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  PopupState* s = controls::stateOf<PopupState>(h);
  if (!s) return defWindowProc(h, msg, wParam, lParam);
  switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // paintPopup fills the whole client area, so erasing it first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return controls::paintWith(h, [&](Hdc hdc) { paintPopup(h, *s, hdc); });
    // The fonts live as long as the window. runPopup deletes them itself only when no window came
    // about.
    case WM_DESTROY:
      deleteObject(s->normal);
      deleteObject(s->bold);
      s->normal = s->bold = Hfont();
      return 0;
    default: return defWindowProc(h, msg, wParam, lParam);
  }
}

// What ended a popup's loop.
struct Outcome {
  // Points into the menu's own entries, so it is valid only until that menu is changed or
  // destroyed.
  const MenuItemInfo* chosen = nullptr;
  Hmenu chosenIn;         // the menu that holds the chosen entry
  bool closeAll = false;  // a press outside, endMenu, or a choice: every open popup goes
  int32_t barTo = -1;     // a menu bar's popup: the bar entry whose popup opens instead
};

// What all nested popups of one menu session share. It lies on the stack of trackPopupMenu or
// trackMenuBar and is reached through tracking(), which must be reset before that function
// returns.
struct Tracking {
  uint32_t flags = 0;
  Hwnd owner;
  // While the popups hang from a menu bar: its window, the open entry, the entry under a screen
  // point (-1 off the bar) and the next navigable entry in a direction.
  Hwnd bar;
  int32_t barItem = -1;
  std::function<int32_t(Point)> barHit;
  std::function<int32_t(int32_t)> barNext;
  // Set by endMenu; the loops test it before they take another message.
  bool ended = false;
  // The open popups from the outermost to the innermost, one for each running runPopup.
  std::vector<Hwnd> open;
  uint32_t closingPress = 0;  // the press outside that closed the popups
  std::optional<uintptr_t> quit;  // a WM_QUIT the loop took, posted again at its end
};

// Returns the pointer itself by reference, so that the tracking functions can set it. Null means
// that no menu is open, which also keeps a second menu loop from starting.
Tracking*& tracking() {
  static Tracking* current = nullptr;
  return current;
}

Hwnd menuOwner() { return tracking() ? tracking()->owner : Hwnd(); }

std::function<void(Hwnd)>& popupListener() {
  static std::function<void(Hwnd)> listener;
  return listener;
}

int32_t slotAt(const PopupState& s, Point client) {
  for (size_t k = 0; k < s.slots.size(); ++k)
    if (s.slots[k].rect.contains(client)) return static_cast<int32_t>(k);
  return -1;
}

// The next navigable slot from `from` in direction `step`, wrapping; -1 when there is none.
int32_t nextSlot(const PopupState& s, const MenuRecord& record, int32_t from, int32_t step) {
  // An empty popup never enters the loop, so there is no division by zero.
  const int32_t n = static_cast<int32_t>(s.slots.size());
  for (int32_t i = 1; i <= n; ++i) {
    // Adding 2n keeps the dividend positive when stepping up. With four slots and nothing lit,
    // Down gives (-1 + 1 + 8) % 4 = 0, the first, and Up gives (0 - 1 + 8) % 4 = 3, the last.
    const int32_t k = ((from < 0 ? (step > 0 ? -1 : 0) : from) + step * i + n * 2) % n;
    if (navigable(record.items[s.slots[static_cast<size_t>(k)].item])) return k;
  }
  return -1;
}

void setHot(Hwnd h, PopupState& s, int32_t k) {
  // Mouse moves arrive in great number, so an unchanged highlight causes no repaint.
  if (s.hot == k) return;
  s.hot = k;
  invalidateRect(h, nullptr, false);
}

bool isMouse(uint32_t msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }

Outcome runPopup(Hmenu menu, Point at, int32_t depth);

// Opens the sub-menu of slot `k` beside it; answers what it ended with (nothing: back here).
Outcome openSub(Hwnd h, PopupState& s, const MenuRecord& record, int32_t k, int32_t depth) {
  const MenuItemInfo& item = record.items[s.slots[static_cast<size_t>(k)].item];
  // Raised by the frame's width, so that the first entry of the sub-menu lines up with the row it
  // came from.
  Point corner{s.slots[static_cast<size_t>(k)].rect.right, s.slots[static_cast<size_t>(k)].rect.top - kMenuFrame};
  clientToScreen(h, corner);
  return runPopup(item.subMenu, corner, depth + 1);
}

// Whether the pointer lies over the popup that opened the innermost one, on an entry other than
// the one whose sub-menu that is.
bool pointerOnOtherEntryBelow(const Tracking& t, Point screen) {
  // The popup one below the innermost is the one that opened it, and its `hot` slot is the entry
  // whose sub-menu is showing. That holds because the highlight is set before openSub is called.
  if (t.open.size() < 2) return false;
  const Hwnd below = t.open[t.open.size() - 2];
  const PopupState* state = controls::stateOf<PopupState>(below);
  if (!state) return false;
  Point p = screen;
  screenToClient(below, p);
  Rect client;
  getClientRect(below, client);
  if (!client.contains(p)) return false;
  const int32_t k = slotAt(*state, p);
  return k >= 0 && k != state->hot;
}

// Runs one popup with a message loop of its own and returns when it closes; a sub-menu is a nested
// call, so the call stack mirrors the open popups. An Outcome with neither `closeAll` nor `barTo`
// set means that only this level closed and the popup below goes on.
Outcome runPopup(Hmenu menu, Point at, int32_t depth) {
  Tracking* t = tracking();
  MenuRecord* record = find(menu);
  // Failing with closeAll set ends the whole chain of popups instead of leaving the lower ones
  // open.
  if (!record || !t || depth > 32) return Outcome{nullptr, Hmenu(), true};
  // For depth 0 the caller has already sent this message. It goes out before the layout, so
  // entries the owner changes in answer to it are measured in their new form.
  if (t->owner && depth > 0) sendMessage(t->owner, WM_INITMENUPOPUP, static_cast<uintptr_t>(menu.raw()), 0);
  // On the monitor of the point, kept inside it.
  Rect screen{0, 0, 1920, 1080};
  // The rectangle above serves when no monitor contains the point. The work area is used for
  // placement, which leaves docked bars uncovered.
  for (const MonitorInfo& m : monitors())
    if (m.rcMonitor.contains(at)) screen = m.rcWork;
  auto owned = std::make_unique<PopupState>();
  PopupState& s = *owned;
  s.menu = menu;
  s.normal = menuFont(false);
  s.bold = menuFont(true);
  const Size size = layOut(s, *record, screen.height() - kMenuFrame * 2);
  // The far edge is applied first and the near edge last, so a popup larger than the screen keeps
  // its top left corner visible. On a screen ending at 1920, a popup 200 wide asked for at 1800
  // moves to 1720.
  const int32_t x = std::max(screen.left, std::min(at.x, screen.right - size.cx));
  const int32_t y = std::max(screen.top, std::min(at.y, screen.bottom - size.cy));
  const Hwnd h = createWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPopupClass, "", WS_POPUP, x, y, size.cx, size.cy, Hwnd());
  WindowCore* core = ownerCore();
  // No window has taken the state over yet, so the fonts are released here.
  if (!h || !core) {
    deleteObject(s.normal);
    deleteObject(s.bold);
    return Outcome{nullptr, Hmenu(), true};
  }
  // From here the window owns the state and, through WM_DESTROY, the fonts; `s` goes on referring
  // to the same object.
  core->find(h)->control = std::move(owned);
  t->open.push_back(h);
  // Shown only now that its state is attached, and without activation, so the window that had the
  // focus keeps it.
  setWindowPos(h, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Keys come to the loop through the focus or the active window: with neither, the popup
  // takes the activation.
  if (!getActiveWindow() && !getFocus()) setActiveWindow(h);
  // Brings presses outside the popup to this loop, which is how it notices that it should close.
  setCapture(h);
  Outcome out;
  bool told = false;
  bool done = false;
  const bool rightButton = (t->flags & TPM_RIGHTBUTTON) != 0;
  // The click that opened the popup gives it only its release, which must not choose the entry
  // that happens to lie under the pointer (a tall menu moved onto the monitor puts one there):
  // a release chooses once a press came inside the popup or the pointer moved off the spot.
  Point openedAt;
  // When the pointer's position is unknown there is no spot to compare with, so a release counts
  // at once.
  bool armed = !getCursorPos(openedAt);
  {
    LoopScope scope("the popup menu");
    Msg m;
    while (!done && !t->ended && isWindow(h)) {
      if (!getMessage(m, Hwnd(), 0, 0)) {
        // getMessage has consumed the WM_QUIT. Its code is kept so that the tracking function can
        // post it again for the program's own loop.
        t->quit = m.wParam;
        break;
      }
      // Any message dispatched in the previous round may have destroyed the window or the menu, so
      // both are fetched anew before they are used.
      PopupState* live = controls::stateOf<PopupState>(h);
      record = find(menu);
      if (!live || !record) break;
      if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        const uint32_t vk = static_cast<uint32_t>(m.wParam);
        if (vk == VK_DOWN || vk == VK_UP) {
          setHot(h, *live, nextSlot(*live, *record, live->hot, vk == VK_DOWN ? 1 : -1));
        } else if (vk == VK_LEFT && depth == 0 && t->barNext) {
          // Left in the first popup of a bar moves to the neighbouring bar entry. In a sub-menu it
          // closes that level only, by the branch below.
          out.barTo = t->barNext(-1);
          done = true;
        } else if (vk == VK_ESCAPE || (vk == VK_LEFT && depth > 0)) {
          // Ends this popup without closeAll, so Esc steps back one level at a time.
          done = true;
        } else if (vk == VK_MENU || vk == VK_F10) {
          out.closeAll = done = true;
        } else if (vk == VK_RETURN || vk == VK_RIGHT) {
          const int32_t k = live->hot;
          const MenuItemInfo* item = k >= 0 ? &record->items[live->slots[static_cast<size_t>(k)].item] : nullptr;
          if (item && item->subMenu) {
            out = openSub(h, *live, *record, k, depth);
            // When the sub-menu was merely backed out of, neither condition holds and this popup
            // goes on. A choice, a close or a move along the bar is passed further down.
            done = out.closeAll || out.barTo >= 0;
          } else if (item && vk == VK_RETURN && selectable(*item)) {
            out.chosen = item;
            out.chosenIn = menu;
            out.closeAll = done = true;
          } else if (vk == VK_RIGHT && t->barNext) {
            // Right on an entry without a sub-menu moves along the bar from any depth; `barTo`
            // unwinds all the nested popups on its way.
            out.barTo = t->barNext(1);
            done = true;
          }
        } else if (std::isalnum(static_cast<int>(vk))) {
          // The virtual keys of letters and digits equal their upper-case ASCII codes, which is
          // the form mnemonicSlot compares with.
          if (const int32_t k = mnemonicSlot(live->slots, *record, vk); k >= 0) {
            const MenuItemInfo& item = record->items[live->slots[static_cast<size_t>(k)].item];
            setHot(h, *live, k);
            if (item.subMenu) {
              out = openSub(h, *live, *record, k, depth);
              done = out.closeAll || out.barTo >= 0;
            } else {
              // No further test is needed: mnemonicSlot skips separators and disabled entries, and
              // the branch above has dealt with sub-menus.
              out.chosen = &item;
              out.chosenIn = menu;
              out.closeAll = done = true;
            }
          }
        }
        continue;  // keys belong to the menu while it is open
      }
      // The other halves of the keystrokes are dropped as well, so the focused window does not
      // receive releases or characters for keys the menu has used.
      if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR || m.message == WM_SYSCHAR) continue;
      // Wheel messages are left out and dispatched below like the rest.
      if (isMouse(m.message) && m.message != WM_MOUSEWHEEL && m.message != WM_MOUSEHWHEEL) {
        Point p = m.pt;
        screenToClient(h, p);
        Rect client;
        getClientRect(h, client);
        const bool inside = client.contains(p);
        const int32_t k = inside ? slotAt(*live, p) : -1;
        const bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN;
        // The right button chooses only when the caller passed TPM_RIGHTBUTTON.
        const bool release = m.message == WM_LBUTTONUP || (m.message == WM_RBUTTONUP && rightButton);
        // Motion within two pixels counts as a shaky click. With the popup opened at (100, 100), a
        // release at (102, 101) chooses nothing, while a move to (103, 100) arms it.
        if (press || (m.message == WM_MOUSEMOVE && (std::abs(m.pt.x - openedAt.x) > 2 || std::abs(m.pt.y - openedAt.y) > 2)))
          armed = true;
        if (m.message == WM_MOUSEMOVE && inside) {
          // Compared further down, so that a sub-menu opens when the pointer arrives on its entry
          // and not again with each small move after it was closed.
          const int32_t before = live->hot;
          setHot(h, *live, k >= 0 && navigable(record->items[live->slots[static_cast<size_t>(k)].item]) ? k : -1);
          // The pointer coming onto a sub-menu's entry opens it.
          if (live->hot >= 0 && live->hot != before && record->items[live->slots[static_cast<size_t>(live->hot)].item].subMenu) {
            out = openSub(h, *live, *record, live->hot, depth);
            done = out.closeAll || out.barTo >= 0;
            continue;
          }
        }
        // From a sub-menu onto another entry of the popup below it: back there.
        if (m.message == WM_MOUSEMOVE && !inside && pointerOnOtherEntryBelow(*t, m.pt)) {
          done = true;
          continue;
        }
        // Over another entry of the bar, that entry's popup takes this one's place.
        const int32_t onBar = !inside && t->barHit ? t->barHit(m.pt) : -1;
        // The bar entry whose popup is already open is excluded here; a press on it goes to the
        // next branch and closes the menu.
        if ((m.message == WM_MOUSEMOVE || press) && onBar >= 0 && onBar != t->barItem) {
          out.barTo = onBar;
          done = true;
        } else if (press && !inside) {
          // Remembered so that the tracking function can take the matching release as well, see
          // swallowRelease.
          t->closingPress = m.message;
          out.closeAll = done = true;
        }
        if ((press || release) && k >= 0) {
          const MenuItemInfo& item = record->items[live->slots[static_cast<size_t>(k)].item];
          if (item.subMenu && press) {
            // The highlight has to be set first, because pointerOnOtherEntryBelow compares the
            // pointer with it while the sub-menu is open.
            setHot(h, *live, k);
            out = openSub(h, *live, *record, k, depth);
            done = out.closeAll || out.barTo >= 0;
          } else if (release && armed && selectable(item)) {
            out.chosen = &item;
            out.chosenIn = menu;
            out.closeAll = done = true;
          }
        }
        continue;
      }
      // Everything else is delivered as usual, so other windows keep painting and timers keep
      // running behind the menu.
      translateMessage(m);
      dispatchMessage(m);
      // The listener hears once per popup, after its first paint message has been handled and its
      // picture exists.
      if (!told && m.message == WM_PAINT && m.hwnd == h) {
        told = true;
        if (popupListener()) popupListener()(h);
      }
    }
  }
  // Neither cause is specific to this level, so the popups below must close too.
  if (t->ended || t->quit) out.closeAll = true;
  // Released only while it is still this popup's own, since a handler may have moved the capture
  // elsewhere.
  if (getCapture() == h) releaseCapture();
  t->open.pop_back();
  // The popup below needs the capture again to go on noticing presses outside it.
  if (!t->open.empty()) setCapture(t->open.back());
  // The popup took the activation only when no window had it, so it is handed back to none.
  if (getActiveWindow() == h) setActiveWindow(Hwnd());
  destroyWindow(h);
  return out;
}

// The press that closed the popups came outside them: its release (and the pointer's motion
// until then) is the menu's too, so the window below never sees half a click.
void swallowRelease(Tracking& t) {
  // Each button's release message is numbered one above its press, as WM_LBUTTONDOWN 0x201 and
  // WM_LBUTTONUP 0x202.
  const uint32_t up = t.closingPress + 1;
  const uint32_t vk = t.closingPress == WM_LBUTTONDOWN ? VK_LBUTTON : t.closingPress == WM_RBUTTONDOWN ? VK_RBUTTON : VK_MBUTTON;
  LoopScope scope("the popup menu's closing click");
  Msg m;
  // Waits only while the button is still held or its release is in the queue. Without this test
  // getMessage would block for a release that has already gone by.
  while (!t.quit && (getAsyncKeyState(vk) < 0 || peekMessage(m, Hwnd(), up, up, PM_NOREMOVE))) {
    if (!getMessage(m, Hwnd(), 0, 0)) {
      t.quit = m.wParam;
      break;
    }
    if (m.message == up) break;
    // Mouse messages before the release are dropped, while all others are delivered.
    if (isMouse(m.message)) continue;
    translateMessage(m);
    dispatchMessage(m);
  }
}

// The owner hears of the choice: WM_MENUSELECT, then WM_COMMAND unless the caller takes the id.
intptr_t notifyChoice(const MenuItemInfo* chosen, Hmenu in, uint32_t flags, Hwnd owner) {
  if (!chosen) return 0;
  // Copied before the first message goes out, because the owner may change the menu while
  // answering and `chosen` points into it.
  const uint32_t id = chosen->id;
  if (owner) sendMessage(owner, WM_MENUSELECT, id & 0xFFFF, static_cast<intptr_t>(in.raw()));
  // The caller gets the id itself and no command is posted; otherwise the result merely says
  // whether something was chosen.
  if (flags & TPM_RETURNCMD) return id;
  // Posted, not sent, so the command runs after the menu has closed and tracking has ended.
  if (owner) postMessage(owner, WM_COMMAND, id & 0xFFFF, 0);
  return 1;
}

// ---- the menu bar ------------------------------------------------------------------------

constexpr int32_t kBarPad = 7;  // each side of a bar entry's label

// The bar's entries, left to right (bar coordinates); separators take no place.
std::vector<Slot> barLayout(const MenuRecord& record) {
  std::vector<Slot> out;
  const Hfont font = menuFont(false);
  {
    controls::MeasureContext mc(font);
    int32_t x = 0;
    for (size_t i = 0; i < record.items.size(); ++i) {
      if (record.items[i].type & MFT_SEPARATOR) continue;
      // A label 30 pixels wide takes 30 + 2 * 7 = 44. The key text after a tab is not shown in the
      // bar.
      const int32_t w = mc.width(splitLabel(record.items[i].text).text) + kBarPad * 2;
      out.push_back(Slot{i, Rect{x, 0, x + w, kMenuBarHeight}});
      x += w;
    }
  }
  // The block above ends the measuring context before its font is deleted.
  deleteObject(font);
  return out;
}

// Detaches or attaches the bar of a top-level window: its client area gives the bar its height.
void setBar(WindowCore& core, Hwnd window, bool on) {
  WindowRecord* w = core.find(window);
  // Child windows have no bar, although setMenu still records a menu for them.
  if (!w || w->isChild()) return;
  const int32_t height = on ? kMenuBarHeight : 0;
  // Only a real change resizes the surfaces and tells the window its new client size. Replacing
  // one menu with another keeps the height and needs just the repaint below.
  if (w->menuBarHeight != height) {
    // Set before the client rectangle is read, because the size reported in WM_SIZE has to reflect
    // the new bar.
    w->menuBarHeight = height;
    w->sizeSurfaces();
    invalidateRect(window, nullptr, true);
    const Rect client = w->clientRect();
    core.send(window, WM_SIZE, SIZE_RESTORED, makeLParam(static_cast<uint32_t>(client.width()), static_cast<uint32_t>(client.height())));
  }
  if (on) controls::paintMenuBar(window);
}

}  // namespace

namespace controls {

void registerMenuClass(WindowCore& core) {
  core.classes.push_back(ClassRecord{WindowClass{kPopupClass, &popupProc, 0, {}, {}, 0}, 0});
}

// Draws the bar into a bitmap, copies that to the window's bar surface and has the backend present
// it. The entry to light comes from the active Tracking, so callers set `barItem` first and then
// call this.
void paintMenuBar(Hwnd window) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(window) : nullptr;
  const MenuRecord* record = find(getMenu(window));
  // A bar of no width or height has nothing to show. A bar whose menu cannot be found is still
  // painted, as plain background.
  if (!w || w->menuBarHeight <= 0 || w->rect.width() <= 0) return;
  const Rect area{0, 0, w->rect.width(), w->menuBarHeight};
  const Tracking* t = tracking();
  const int32_t hot = t && t->bar == window ? t->barItem : -1;
  const Hdc screen = getDC(Hwnd());
  const Hdc dc = createCompatibleDC(screen);
  const Hbitmap bitmap = createCompatibleBitmap(screen, area.width(), area.height());
  releaseDC(Hwnd(), screen);
  const Hbitmap oldBitmap = selectObject(dc, bitmap);
  const Hfont font = menuFont(false);
  const Hfont oldFont = selectObject(dc, font);
  fillRect(dc, area, getSysColor(COLOR_MENU));
  if (record) {
    const std::vector<Slot> slots = barLayout(*record);
    for (size_t k = 0; k < slots.size(); ++k) {
      const MenuItemInfo& item = record->items[slots[k].item];
      const bool lit = static_cast<int32_t>(k) == hot;
      if (lit) fillRect(dc, slots[k].rect, getSysColor(COLOR_HIGHLIGHT));
      const ColorRef ink = (item.state & MFS_DISABLED) ? getSysColor(COLOR_GRAYTEXT) : lit ? getSysColor(COLOR_HIGHLIGHTTEXT) : getSysColor(COLOR_MENUTEXT);
      drawLabel(dc, slots[k].rect.left + kBarPad, slots[k].rect, splitLabel(item.text), ink);
    }
  }
  // Copied while the bitmap is still alive; the cleanup below deletes it.
  if (const BitmapObject* drawn = core->gdi().find<BitmapObject>(bitmap)) w->menuBarSurface.blit(drawn->surface, 0, 0, area);
  // The old objects go back in first, since GDI objects must not be deleted while they are
  // selected into a device context.
  selectObject(dc, oldFont);
  selectObject(dc, oldBitmap);
  deleteObject(font);
  deleteObject(bitmap);
  deleteDC(dc);
  // In client coordinates the bar lies above zero: a bar 20 high covers y from -20 to 0.
  core->back->present(window, Rect{0, -area.height(), area.width(), 0});
}

// Runs the bar from the first key or click until everything is closed. A mouse start opens the
// entry under the point, a letter opens the entry with that mnemonic, and with neither the first
// navigable entry is only lit.
void trackMenuBar(Hwnd window, bool fromMouse, Point screen, uint32_t letter) {
  WindowCore* core = ownerCore();
  const Hwnd top = core ? core->root(window) : Hwnd();
  const Hmenu menu = getMenu(top);
  MenuRecord* record = find(menu);
  const WindowRecord* w = core ? core->find(top) : nullptr;
  if (!record || !w || w->menuBarHeight <= 0 || tracking()) return;
  // Measured once for the whole session: the loop, slotOf and next all count in these slots.
  std::vector<Slot> slots = barLayout(*record);
  const auto slotOf = [&](Point at) {
    const WindowRecord* bar = core->find(top);
    // Off the bar, or right of its last entry, the answer is -1.
    if (!bar || !core->inMenuBar(*bar, at)) return -1;
    const Point o = core->windowOrigin(*bar);
    for (size_t k = 0; k < slots.size(); ++k)
      if (slots[k].rect.contains(Point{at.x - o.x, at.y - o.y})) return static_cast<int32_t>(k);
    return -1;
  };
  // The same wrapping walk as nextSlot, over the bar's slots, with the menu looked up afresh in
  // case it was destroyed.
  const auto next = [&](int32_t from, int32_t step) {
    const int32_t n = static_cast<int32_t>(slots.size());
    const MenuRecord* live = find(menu);
    for (int32_t i = 1; live && i <= n; ++i) {
      const int32_t k = ((from < 0 ? (step > 0 ? -1 : 0) : from) + step * i + n * 2) % n;
      if (navigable(live->items[slots[static_cast<size_t>(k)].item])) return k;
    }
    return -1;
  };
  int32_t hot = -1;
  bool open = false;
  if (fromMouse) {
    hot = slotOf(screen);
    open = true;
  } else if (letter) {
    hot = mnemonicSlot(slots, *record, static_cast<uint32_t>(std::toupper(static_cast<int>(letter))));
    open = true;
  } else {
    hot = next(-1, 1);
  }
  // Nothing to light, so it leaves before the window has been told of any menu loop.
  if (hot < 0) return;

  Tracking t;
  t.owner = top;
  t.bar = top;
  // These callbacks refer to local variables of this call; they stay valid because `t` is gone
  // from tracking() before the function returns.
  t.barHit = slotOf;
  t.barNext = [&](int32_t step) { return next(t.barItem, step); };
  tracking() = &t;
  const auto show = [&](int32_t k) {
    // Must be set before painting, since paintMenuBar reads the lit entry from here.
    t.barItem = k;
    controls::paintMenuBar(top);
  };
  sendMessage(top, WM_ENTERMENULOOP, 0, 0);
  show(hot);
  setCapture(top);
  Outcome out;
  {
    LoopScope scope("the menu bar");
    // Each round does one of two things: with `open` set it runs the lit entry's popup, otherwise
    // it waits for one message. `hot` turns negative when no entry is navigable any longer, which
    // ends the loop.
    while (!t.ended && !t.quit && isWindow(top) && hot >= 0 && (record = find(menu)) != nullptr) {
      const MenuItemInfo& item = record->items[slots[static_cast<size_t>(hot)].item];
      if (open && navigable(item)) {
        // A bar entry without a sub-menu is a command of its own and counts as chosen at once.
        if (!item.subMenu) {
          out.chosen = &item;
          out.chosenIn = menu;
          break;
        }
        sendMessage(top, WM_INITMENUPOPUP, static_cast<uintptr_t>(item.subMenu.raw()), hot);
        // The owner has just been free to run code of its own, so the window is looked up again
        // before its place is read.
        const WindowRecord* bar = core->find(top);
        if (!bar) break;
        const Point o = core->windowOrigin(*bar);
        // Opens at the entry's left edge, directly under the bar.
        out = runPopup(item.subMenu, Point{o.x + slots[static_cast<size_t>(hot)].rect.left, o.y + bar->menuBarHeight}, 0);
        if (out.chosen || out.closeAll) break;
        open = out.barTo >= 0;  // Esc leaves the bar lit for the keyboard
        // With `open` still set, the next round opens the neighbour's popup straight away.
        if (open) show(hot = out.barTo);
        // The last popup released the capture on closing; without it a press outside the window
        // would not reach this loop.
        if (getCapture() != top) setCapture(top);
        continue;
      }
      // Reached with `open` set only for an entry that cannot be entered, such as a disabled one:
      // it stays lit and the loop waits for input.
      open = false;
      Msg m;
      if (!getMessage(m, Hwnd(), 0, 0)) {
        t.quit = m.wParam;
        break;
      }
      if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        const uint32_t vk = static_cast<uint32_t>(m.wParam);
        if (vk == VK_LEFT || vk == VK_RIGHT) {
          show(hot = next(hot, vk == VK_RIGHT ? 1 : -1));
        } else if (vk == VK_DOWN || vk == VK_UP || vk == VK_RETURN) {
          open = true;
        } else if (vk == VK_ESCAPE || vk == VK_MENU || vk == VK_F10) {
          break;
        } else if (std::isalnum(static_cast<int>(vk))) {
          if (const int32_t k = mnemonicSlot(slots, *record, vk); k >= 0) {
            show(hot = k);
            open = true;
          }
        }
        continue;
      }
      if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR || m.message == WM_SYSCHAR) continue;
      if (isMouse(m.message)) {
        const int32_t k = slotOf(m.pt);
        const bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN;
        // A press off the bar closes it, and its release is swallowed afterwards like that of a
        // press outside a popup.
        if (press && k < 0) {
          t.closingPress = m.message;
          break;
        }
        // With no popup open, moving along the bar only changes the lit entry; a press is needed
        // to open one.
        if (k >= 0 && k != hot && m.message == WM_MOUSEMOVE) show(hot = k);
        if (press) open = true;
        continue;
      }
      translateMessage(m);
      dispatchMessage(m);
    }
  }
  if (getCapture() == top) releaseCapture();
  if (t.closingPress) swallowRelease(t);
  core->altAlone = false;  // an Alt that closed the menus does not open them again when let go
  // Tracking ends before the repaint and the messages below, so no entry is painted lit and a
  // handler that opens another menu is not turned away.
  t.barItem = -1;
  tracking() = nullptr;
  // A handler may have destroyed the window during the loop; then neither the choice nor the end
  // of the loop is reported.
  if (isWindow(top)) {
    controls::paintMenuBar(top);
    notifyChoice(out.chosen, out.chosenIn, 0, top);
    sendMessage(top, WM_EXITMENULOOP, 0, 0);
  }
  // Comes last, because swallowRelease may also have taken a WM_QUIT. The optional tells an exit
  // code of 0 from no quit at all.
  if (t.quit) postQuitMessage(static_cast<int32_t>(*t.quit));
}

}  // namespace controls

// Only raises a flag: the popups are still open when this returns and close as their loops come
// round.
bool endMenu() {
  if (!tracking()) return false;
  tracking()->ended = true;
  return true;
}

// While a listener is set, trackPopupMenu asks for no scripted answer and shows the real popup; an
// empty function restores the scripts.
void setPopupListener(std::function<void(Hwnd)> listener) { popupListener() = std::move(listener); }

// The label as byAnswer compares it, without key text and marks: "&Save\tCtrl+S" gives "Save" and
// "R&&D" gives "R&D". Unlike splitLabel it drops a lone '&' at the end.
std::string plainLabel(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\t') break;
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&';
      if (i + 1 < text.size()) ++i;
      else break;
      if (text[i] == '&') continue;
    }
    out += text[i];
  }
  // "(&F)" after an East-Asian title leaves "(F)": drop it.
  if (out.size() >= 3 && out.back() == ')' && out[out.size() - 3] == '(') out.erase(out.size() - 3);
  return out;
}

Hmenu createMenu() {
  Hmenu menu = menus().add();
  find(menu)->bar = true;
  return menu;
}

Hmenu createPopupMenu() { return menus().add(); }

// The menu is first detached from its windows, then destroyed with its sub-menus, and only then do
// the windows lose their bars. Taking a bar away sends WM_SIZE, and a handler asking for the menu
// at that point already finds none.
bool destroyMenu(Hmenu menu) {
  if (!find(menu)) return false;
  std::vector<Hwnd> bare;
  for (auto it = windowMenus().begin(); it != windowMenus().end();) {
    if (it->second == menu) {
      bare.push_back(Hwnd::fromRaw(it->first));
      it = windowMenus().erase(it);
    } else {
      ++it;
    }
  }
  destroyTree(menu, 0);
  // A window whose menu went loses its bar.
  if (WindowCore* core = ownerCore())
    for (Hwnd window : bare) setBar(*core, window, false);
  return true;
}

bool isMenu(Hmenu menu) { return find(menu) != nullptr; }

// Inserts in front of the entry found. A bar on screen is not repainted by this; drawMenuBar does
// that.
bool insertMenuItem(Hmenu menu, uint32_t item, bool byPosition, const MenuItemInfo& info) {
  MenuRecord* record = find(menu);
  if (!record) return false;
  MenuItemInfo entry;
  apply(entry, info);
  int32_t at = indexOf(*record, item, byPosition);
  if (at < 0) at = static_cast<int32_t>(record->items.size());  // an unknown place appends
  record->items.insert(record->items.begin() + at, entry);
  return true;
}

// Removes the entry alone: a sub-menu it opened stays alive under its own handle.
bool removeMenu(Hmenu menu, uint32_t item, uint32_t flags) {
  MenuRecord* record = find(menu);
  if (!record) return false;
  const int32_t at = indexOf(*record, item, (flags & MF_BYPOSITION) != 0);
  if (at < 0) return false;
  record->items.erase(record->items.begin() + at);
  return true;
}

bool setMenuItemInfo(Hmenu menu, uint32_t item, bool byPosition, const MenuItemInfo& info) {
  MenuRecord* record = find(menu);
  const int32_t at = record ? indexOf(*record, item, byPosition) : -1;
  if (at < 0) return false;
  apply(record->items[static_cast<size_t>(at)], info);
  return true;
}

// `info` is overwritten as a whole, whatever mask it came with, and its new mask names all the
// fields. The menu's default index shows up as the state bit.
bool getMenuItemInfo(Hmenu menu, uint32_t item, bool byPosition, MenuItemInfo& info) {
  MenuRecord* record = find(menu);
  const int32_t at = record ? indexOf(*record, item, byPosition) : -1;
  if (at < 0) return false;
  const MenuItemInfo& entry = record->items[static_cast<size_t>(at)];
  info = entry;
  info.mask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_STRING | MIIM_BITMAP;
  if (record->defaultItem == static_cast<uint32_t>(at)) info.state |= MFS_DEFAULT;
  return true;
}

// -1 for an unknown handle, which sets it apart from the 0 of an empty menu.
int32_t getMenuItemCount(Hmenu menu) {
  MenuRecord* record = find(menu);
  return record ? static_cast<int32_t>(record->items.size()) : -1;
}

bool setMenuDefaultItem(Hmenu menu, uint32_t item, bool byPosition) {
  MenuRecord* record = find(menu);
  if (!record) return false;
  // ~0u clears the default and is tested first, because indexOf would only report it as not found.
  if (item == ~0u) {
    record->defaultItem = ~0u;
    return true;
  }
  const int32_t at = indexOf(*record, item, byPosition);
  if (at < 0) return false;
  record->defaultItem = static_cast<uint32_t>(at);
  return true;
}

// Answers with the position even when the default was set by id.
uint32_t getMenuDefaultItem(Hmenu menu) {
  MenuRecord* record = find(menu);
  return record ? record->defaultItem : ~0u;
}

bool setMenuStyle(Hmenu menu, uint32_t style) {
  MenuRecord* record = find(menu);
  if (!record) return false;
  record->style = style;
  return true;
}

uint32_t getMenuStyle(Hmenu menu) {
  MenuRecord* record = find(menu);
  return record ? record->style : 0;
}

// An empty menu handle detaches the bar, while a non-empty one must exist. The menu that was
// attached before is not destroyed. The map is updated ahead of setBar, whose painting reads the
// menu back through getMenu.
bool setMenu(Hwnd window, Hmenu menu) {
  if (!window || (menu && !find(menu))) return false;
  if (menu)
    windowMenus()[window.raw()] = menu;
  else
    windowMenus().erase(window.raw());
  if (WindowCore* core = ownerCore()) setBar(*core, window, static_cast<bool>(menu));
  return true;
}

Hmenu getMenu(Hwnd window) {
  auto it = windowMenus().find(window.raw());
  return it == windowMenus().end() ? Hmenu() : it->second;
}

bool drawMenuBar(Hwnd window) {
  if (!getMenu(window)) return false;
  controls::paintMenuBar(window);
  return true;
}

// Shows a popup and waits for the choice, or takes the backend's scripted answer in its place.
// Both ways end in notifyChoice, so the owner sees the same messages.
intptr_t trackPopupMenu(Hmenu menu, uint32_t flags, int32_t x, int32_t y, Hwnd owner) {
  if (!find(menu) || tracking()) return 0;  // one popup loop at a time
  // Sent before either way is taken, so the owner can fill or adjust the menu first.
  if (owner) sendMessage(owner, WM_INITMENUPOPUP, static_cast<uintptr_t>(menu.raw()), 0);
  WindowCore* core = ownerCore();
  // A listener watches the popup itself: no script stands in for it.
  std::optional<std::string> answer = core && !popupListener() ? core->backend().scriptedPopupMenu(menu) : std::nullopt;
  const MenuItemInfo* chosen = nullptr;
  if (!answer && core) {
    Tracking t;
    t.flags = flags;
    t.owner = owner;
    tracking() = &t;
    chosen = runPopup(menu, Point{x, y}, 0).chosen;
    // Done before `quit` is posted again, since this loop too can take a WM_QUIT.
    if (t.closingPress) swallowRelease(t);
    core->altAlone = false;
    tracking() = nullptr;
    if (t.quit) postQuitMessage(static_cast<int32_t>(*t.quit));
  } else if (answer && !answer->empty()) {
    // "#3" picks the third selectable entry, and anything but a positive number after '#' picks
    // none. An empty answer skips this branch and counts as a cancelled menu.
    if (answer->front() == '#') {
      int32_t n = std::atoi(answer->c_str() + 1);
      chosen = n > 0 ? nthSelectable(menu, n) : nullptr;
    } else {
      chosen = byAnswer(menu, *answer);
    }
    // byAnswer finds disabled entries too, and a user could not have chosen those.
    if (chosen && !selectable(*chosen)) chosen = nullptr;
  }
  return notifyChoice(chosen, menu, flags, owner);
}

}  // namespace plat::ui
