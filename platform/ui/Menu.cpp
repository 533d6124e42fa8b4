// Native menus: the menus by handle and the popup's choice.
#include "platform/ui/Menu.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/ControlSupport.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowCore.h"

namespace plat::ui {

namespace {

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

std::map<uint64_t, Hmenu>& windowMenus() {
  static std::map<uint64_t, Hmenu> attached;
  return attached;
}

MenuRecord* find(Hmenu menu) { return menus().find(menu); }

// The index of an entry by position or by id (searching sub-menus for an id); -1 when absent.
int32_t indexOf(MenuRecord& record, uint32_t item, bool byPosition) {
  if (byPosition) return item < record.items.size() ? static_cast<int32_t>(item) : -1;
  for (size_t i = 0; i < record.items.size(); ++i)
    if (record.items[i].id == item && !record.items[i].subMenu) return static_cast<int32_t>(i);
  return -1;
}

void apply(MenuItemInfo& into, const MenuItemInfo& from) {
  if (from.mask & MIIM_FTYPE) into.type = from.type;
  if (from.mask & MIIM_STATE) into.state = from.state;
  if (from.mask & MIIM_ID) into.id = from.id;
  if (from.mask & MIIM_SUBMENU) into.subMenu = from.subMenu;
  if (from.mask & MIIM_DATA) into.itemData = from.itemData;
  if (from.mask & MIIM_STRING) into.text = from.text;
  if (from.mask & MIIM_BITMAP) into.bitmap = from.bitmap;
}

bool selectable(const MenuItemInfo& item) {
  return !(item.type & MFT_SEPARATOR) && !(item.state & MFS_DISABLED) && !item.subMenu;
}

// The n-th selectable entry (from 1), walking sub-menus depth first.
const MenuItemInfo* nthSelectable(Hmenu menu, int32_t& n, int32_t depth = 0) {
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
  const size_t slash = answer.find('/');
  const std::string head = answer.substr(0, slash);
  for (const MenuItemInfo& item : record->items) {
    if (item.type & MFT_SEPARATOR) continue;
    if (item.subMenu) {
      if (slash != std::string::npos && plainLabel(item.text) == head)
        if (const MenuItemInfo* found = byAnswer(item.subMenu, answer.substr(slash + 1), depth + 1)) return found;
      if (const MenuItemInfo* found = byAnswer(item.subMenu, answer, depth + 1)) return found;
      continue;
    }
    if (slash == std::string::npos && (plainLabel(item.text) == answer || std::to_string(item.id) == answer)) return &item;
  }
  return nullptr;
}

void destroyTree(Hmenu menu, int32_t depth) {
  MenuRecord* record = find(menu);
  if (!record) return;
  if (depth < 32)
    for (const MenuItemInfo& item : record->items)
      if (item.subMenu) destroyTree(item.subMenu, depth + 1);
  menus().remove(menu);
}

// ---- the popup window --------------------------------------------------------------------

constexpr const char* kPopupClass = "#32768";
constexpr int32_t kCheckColumn = 20;  // the check mark's column left of the labels
constexpr int32_t kKeyGap = 24;       // between a label and its key text
constexpr int32_t kArrowColumn = 16;  // the sub-menu arrow's column at the right

// Where an entry of the popup lies (client coordinates).
struct Slot {
  size_t item = 0;
  Rect rect;
};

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

Label splitLabel(const std::string& raw) {
  Label out;
  const size_t tab = raw.find('\t');
  const std::string head = raw.substr(0, tab);
  if (tab != std::string::npos) out.keys = raw.substr(tab + 1);
  for (size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '&' && i + 1 < head.size()) {
      ++i;
      if (head[i] != '&' && out.mnemonic == std::string::npos) out.mnemonic = out.text.size();
    }
    out.text += head[i];
  }
  return out;
}

Hfont menuFont(bool bold) {
  LogFont font;
  font.lfHeight = -12;
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  const std::string_view face = "Liberation Sans";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return createFontIndirect(font);
}

bool isDefault(const MenuRecord& record, size_t i) {
  return record.defaultItem == i || (record.items[i].state & MFS_DEFAULT);
}

bool navigable(const MenuItemInfo& item) { return !(item.type & MFT_SEPARATOR) && !(item.state & MFS_DISABLED); }

// Lays the entries out in columns no taller than `maxHeight`; answers the client size.
Size layOut(PopupState& s, const MenuRecord& record, int32_t maxHeight) {
  s.slots.clear();
  s.breaks.clear();
  struct Column {
    size_t first = 0;
    int32_t labels = 0;
    int32_t keys = 0;
  };
  std::vector<Column> columns(1);
  int32_t y = 0;
  int32_t tallest = 0;
  {
    controls::MeasureContext plain(s.normal);
    controls::MeasureContext heavy(s.bold);
    for (size_t i = 0; i < record.items.size(); ++i) {
      const MenuItemInfo& item = record.items[i];
      const int32_t h = (item.type & MFT_SEPARATOR) ? kMenuSeparatorHeight : kMenuItemHeight;
      const bool asked = (item.type & MFT_MENUBARBREAK) && i > 0;
      if (i > 0 && (asked || y + h > maxHeight)) {
        columns.push_back(Column{s.slots.size(), 0, 0});
        if (asked) s.breaks.push_back(static_cast<int32_t>(columns.size()) - 1);
        y = 0;
      }
      const Label label = splitLabel(item.text);
      const controls::MeasureContext& mc = isDefault(record, i) ? heavy : plain;
      columns.back().labels = std::max(columns.back().labels, mc.width(label.text));
      columns.back().keys = std::max(columns.back().keys, mc.width(label.keys));
      s.slots.push_back(Slot{i, Rect{0, y, 0, y + h}});
      y += h;
      tallest = std::max(tallest, y);
    }
  }
  int32_t x = 0;
  for (size_t c = 0; c < columns.size(); ++c) {
    const Column& col = columns[c];
    const int32_t width = kCheckColumn + col.labels + (col.keys ? kKeyGap + col.keys : 0) + kArrowColumn;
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
    const int32_t y = i < 3 ? cy - 1 + i : cy + 1 - (i - 2);
    fillRect(hdc, Rect{cx + i, y, cx + i + 1, y + 3}, color);
  }
}

void drawArrow(Hdc hdc, const Rect& r, ColorRef color) {
  const int32_t x = r.right - 10;
  const int32_t cy = r.top + r.height() / 2;
  for (int32_t i = 0; i < 4; ++i) fillRect(hdc, Rect{x + i, cy - 3 + i, x + i + 1, cy + 4 - i}, color);
}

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
  const ColorRef ink = grey ? getSysColor(COLOR_GRAYTEXT) : hot ? getSysColor(COLOR_HIGHLIGHTTEXT) : getSysColor(COLOR_MENUTEXT);
  if (item.state & MFS_CHECKED) drawCheck(hdc, slot.rect, ink);
  if (item.subMenu) drawArrow(hdc, slot.rect, ink);
  // Owner-drawn and bitmap entries show their label until their owners draw them.
  const Label label = splitLabel(item.text);
  const Hfont old = selectObject(hdc, isDefault(record, slot.item) ? s.bold : s.normal);
  setBkMode(hdc, TRANSPARENT);
  setTextColor(hdc, ink);
  TextMetric tm;
  getTextMetrics(hdc, tm);
  const int32_t x = slot.rect.left + kCheckColumn;
  const int32_t y = slot.rect.top + (slot.rect.height() - tm.tmHeight) / 2;
  textOut(hdc, x, y, label.text);
  if (label.mnemonic != std::string::npos) {
    Size before;
    Size letter;
    getTextExtentPoint32(hdc, std::string_view(label.text).substr(0, label.mnemonic), before);
    getTextExtentPoint32(hdc, std::string_view(label.text).substr(label.mnemonic, 1), letter);
    if (label.mnemonic == 0) before.cx = 0;
    const int32_t line = y + tm.tmAscent + 1;
    fillRect(hdc, Rect{x + before.cx, line, x + before.cx + letter.cx, line + 1}, ink);
  }
  if (!label.keys.empty()) {
    Size keys;
    getTextExtentPoint32(hdc, label.keys, keys);
    textOut(hdc, slot.rect.right - kArrowColumn - keys.cx, y, label.keys);
  }
  selectObject(hdc, old);
}

void paintPopup(Hwnd h, const PopupState& s, Hdc hdc) {
  Rect r;
  getClientRect(h, r);
  fillRect(hdc, r, getSysColor(COLOR_MENU));
  controls::drawFrame3d(hdc, r, false);
  const MenuRecord* record = find(s.menu);
  if (!record) return;
  for (int32_t x : s.breaks) {
    fillRect(hdc, Rect{x - 1, kMenuFrame, x, r.bottom - kMenuFrame}, getSysColor(COLOR_BTNSHADOW));
    fillRect(hdc, Rect{x, kMenuFrame, x + 1, r.bottom - kMenuFrame}, getSysColor(COLOR_BTNHIGHLIGHT));
  }
  for (size_t k = 0; k < s.slots.size(); ++k)
    if (s.slots[k].item < record->items.size()) drawSlot(hdc, s, *record, k);
}

intptr_t popupProc(Hwnd h, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  PopupState* s = controls::stateOf<PopupState>(h);
  if (!s) return defWindowProc(h, msg, wParam, lParam);
  switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return controls::paintWith(h, [&](Hdc hdc) { paintPopup(h, *s, hdc); });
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
  const MenuItemInfo* chosen = nullptr;
  bool closeAll = false;  // a press outside, endMenu, or a choice: every open popup goes
};

struct Tracking {
  uint32_t flags = 0;
  Hwnd owner;
  bool ended = false;
  std::vector<Hwnd> open;
  uint32_t closingPress = 0;  // the press outside that closed the popups
  std::optional<uintptr_t> quit;  // a WM_QUIT the loop took, posted again at its end
};

Tracking*& tracking() {
  static Tracking* current = nullptr;
  return current;
}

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
  const int32_t n = static_cast<int32_t>(s.slots.size());
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t k = ((from < 0 ? (step > 0 ? -1 : 0) : from) + step * i + n * 2) % n;
    if (navigable(record.items[s.slots[static_cast<size_t>(k)].item])) return k;
  }
  return -1;
}

void setHot(Hwnd h, PopupState& s, int32_t k) {
  if (s.hot == k) return;
  s.hot = k;
  invalidateRect(h, nullptr, false);
}

bool isMouse(uint32_t msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }

Outcome runPopup(Hmenu menu, Point at, int32_t depth);

// Opens the sub-menu of slot `k` beside it; answers what it ended with (nothing: back here).
Outcome openSub(Hwnd h, PopupState& s, const MenuRecord& record, int32_t k, int32_t depth) {
  const MenuItemInfo& item = record.items[s.slots[static_cast<size_t>(k)].item];
  Point corner{s.slots[static_cast<size_t>(k)].rect.right, s.slots[static_cast<size_t>(k)].rect.top - kMenuFrame};
  clientToScreen(h, corner);
  return runPopup(item.subMenu, corner, depth + 1);
}

Outcome runPopup(Hmenu menu, Point at, int32_t depth) {
  Tracking* t = tracking();
  MenuRecord* record = find(menu);
  if (!record || !t || depth > 32) return Outcome{nullptr, true};
  if (t->owner && depth > 0) sendMessage(t->owner, WM_INITMENUPOPUP, static_cast<uintptr_t>(menu.raw()), 0);
  // On the monitor of the point, kept inside it.
  Rect screen{0, 0, 1920, 1080};
  for (const MonitorInfo& m : monitors())
    if (m.rcMonitor.contains(at)) screen = m.rcWork;
  auto owned = std::make_unique<PopupState>();
  PopupState& s = *owned;
  s.menu = menu;
  s.normal = menuFont(false);
  s.bold = menuFont(true);
  const Size size = layOut(s, *record, screen.height() - kMenuFrame * 2);
  const int32_t x = std::max(screen.left, std::min(at.x, screen.right - size.cx));
  const int32_t y = std::max(screen.top, std::min(at.y, screen.bottom - size.cy));
  const Hwnd h = createWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPopupClass, "", WS_POPUP, x, y, size.cx, size.cy, Hwnd());
  WindowCore* core = ownerCore();
  if (!h || !core) {
    deleteObject(s.normal);
    deleteObject(s.bold);
    return Outcome{nullptr, true};
  }
  core->find(h)->control = std::move(owned);
  t->open.push_back(h);
  setWindowPos(h, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Keys come to the loop through the focus or the active window: with neither, the popup
  // takes the activation.
  if (!getActiveWindow() && !getFocus()) setActiveWindow(h);
  setCapture(h);
  Outcome out;
  bool told = false;
  bool done = false;
  const bool rightButton = (t->flags & TPM_RIGHTBUTTON) != 0;
  {
    LoopScope scope("the popup menu");
    Msg m;
    while (!done && !t->ended && isWindow(h)) {
      if (!getMessage(m, Hwnd(), 0, 0)) {
        t->quit = m.wParam;
        break;
      }
      PopupState* live = controls::stateOf<PopupState>(h);
      record = find(menu);
      if (!live || !record) break;
      if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        const uint32_t vk = static_cast<uint32_t>(m.wParam);
        if (vk == VK_DOWN || vk == VK_UP) {
          setHot(h, *live, nextSlot(*live, *record, live->hot, vk == VK_DOWN ? 1 : -1));
        } else if (vk == VK_ESCAPE || (vk == VK_LEFT && depth > 0)) {
          done = true;
        } else if (vk == VK_MENU || vk == VK_F10) {
          out.closeAll = done = true;
        } else if (vk == VK_RETURN || vk == VK_RIGHT) {
          const int32_t k = live->hot;
          const MenuItemInfo* item = k >= 0 ? &record->items[live->slots[static_cast<size_t>(k)].item] : nullptr;
          if (item && item->subMenu) {
            out = openSub(h, *live, *record, k, depth);
            done = out.closeAll;
          } else if (item && vk == VK_RETURN && selectable(*item)) {
            out.chosen = item;
            out.closeAll = done = true;
          }
        } else if (std::isalnum(static_cast<int>(vk))) {
          // The first navigable entry whose mnemonic is the letter.
          for (size_t k = 0; k < live->slots.size() && !done; ++k) {
            const MenuItemInfo& item = record->items[live->slots[k].item];
            const Label label = splitLabel(item.text);
            if (!navigable(item) || label.mnemonic == std::string::npos) continue;
            if (std::toupper(static_cast<unsigned char>(label.text[label.mnemonic])) != static_cast<int>(vk)) continue;
            setHot(h, *live, static_cast<int32_t>(k));
            if (item.subMenu) {
              out = openSub(h, *live, *record, static_cast<int32_t>(k), depth);
              done = out.closeAll;
            } else {
              out.chosen = &item;
              out.closeAll = done = true;
            }
            break;
          }
        }
        continue;  // keys belong to the menu while it is open
      }
      if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR || m.message == WM_SYSCHAR) continue;
      if (isMouse(m.message) && m.message != WM_MOUSEWHEEL && m.message != WM_MOUSEHWHEEL) {
        Point p = m.pt;
        screenToClient(h, p);
        Rect client;
        getClientRect(h, client);
        const bool inside = client.contains(p);
        const int32_t k = inside ? slotAt(*live, p) : -1;
        const bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN;
        const bool release = m.message == WM_LBUTTONUP || (m.message == WM_RBUTTONUP && rightButton);
        if (m.message == WM_MOUSEMOVE && inside) setHot(h, *live, k >= 0 && navigable(record->items[live->slots[static_cast<size_t>(k)].item]) ? k : -1);
        if (press && !inside) {
          t->closingPress = m.message;
          out.closeAll = done = true;
        }
        if ((press || release) && k >= 0) {
          const MenuItemInfo& item = record->items[live->slots[static_cast<size_t>(k)].item];
          if (item.subMenu && press) {
            setHot(h, *live, k);
            out = openSub(h, *live, *record, k, depth);
            done = out.closeAll;
          } else if (release && selectable(item)) {
            out.chosen = &item;
            out.closeAll = done = true;
          }
        }
        continue;
      }
      translateMessage(m);
      dispatchMessage(m);
      if (!told && m.message == WM_PAINT && m.hwnd == h) {
        told = true;
        if (popupListener()) popupListener()(h);
      }
    }
  }
  if (t->ended || t->quit) out.closeAll = true;
  if (getCapture() == h) releaseCapture();
  t->open.pop_back();
  if (!t->open.empty()) setCapture(t->open.back());
  if (getActiveWindow() == h) setActiveWindow(Hwnd());
  destroyWindow(h);
  return out;
}

// The press that closed the popups came outside them: its release (and the pointer's motion
// until then) is the menu's too, so the window below never sees half a click.
void swallowRelease(Tracking& t) {
  const uint32_t up = t.closingPress + 1;
  const uint32_t vk = t.closingPress == WM_LBUTTONDOWN ? VK_LBUTTON : t.closingPress == WM_RBUTTONDOWN ? VK_RBUTTON : VK_MBUTTON;
  LoopScope scope("the popup menu's closing click");
  Msg m;
  while (!t.quit && (getAsyncKeyState(vk) < 0 || peekMessage(m, Hwnd(), up, up, PM_NOREMOVE))) {
    if (!getMessage(m, Hwnd(), 0, 0)) {
      t.quit = m.wParam;
      break;
    }
    if (m.message == up) break;
    if (isMouse(m.message)) continue;
    translateMessage(m);
    dispatchMessage(m);
  }
}

}  // namespace

namespace controls {

void registerMenuClass(WindowCore& core) {
  core.classes.push_back(ClassRecord{WindowClass{kPopupClass, &popupProc, 0, {}, {}, 0}, 0});
}

}  // namespace controls

bool endMenu() {
  if (!tracking()) return false;
  tracking()->ended = true;
  return true;
}

void setPopupListener(std::function<void(Hwnd)> listener) { popupListener() = std::move(listener); }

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

bool destroyMenu(Hmenu menu) {
  if (!find(menu)) return false;
  for (auto it = windowMenus().begin(); it != windowMenus().end();) {
    if (it->second == menu)
      it = windowMenus().erase(it);
    else
      ++it;
  }
  destroyTree(menu, 0);
  return true;
}

bool isMenu(Hmenu menu) { return find(menu) != nullptr; }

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

int32_t getMenuItemCount(Hmenu menu) {
  MenuRecord* record = find(menu);
  return record ? static_cast<int32_t>(record->items.size()) : -1;
}

bool setMenuDefaultItem(Hmenu menu, uint32_t item, bool byPosition) {
  MenuRecord* record = find(menu);
  if (!record) return false;
  if (item == ~0u) {
    record->defaultItem = ~0u;
    return true;
  }
  const int32_t at = indexOf(*record, item, byPosition);
  if (at < 0) return false;
  record->defaultItem = static_cast<uint32_t>(at);
  return true;
}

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

bool setMenu(Hwnd window, Hmenu menu) {
  if (!window || (menu && !find(menu))) return false;
  if (menu)
    windowMenus()[window.raw()] = menu;
  else
    windowMenus().erase(window.raw());
  return true;
}

Hmenu getMenu(Hwnd window) {
  auto it = windowMenus().find(window.raw());
  return it == windowMenus().end() ? Hmenu() : it->second;
}

bool drawMenuBar(Hwnd window) { return static_cast<bool>(getMenu(window)); }

intptr_t trackPopupMenu(Hmenu menu, uint32_t flags, int32_t x, int32_t y, Hwnd owner) {
  if (!find(menu) || tracking()) return 0;  // one popup loop at a time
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
    if (t.closingPress) swallowRelease(t);
    tracking() = nullptr;
    if (t.quit) postQuitMessage(static_cast<int32_t>(*t.quit));
  } else if (answer && !answer->empty()) {
    if (answer->front() == '#') {
      int32_t n = std::atoi(answer->c_str() + 1);
      chosen = n > 0 ? nthSelectable(menu, n) : nullptr;
    } else {
      chosen = byAnswer(menu, *answer);
    }
    if (chosen && !selectable(*chosen)) chosen = nullptr;
  }
  if (!chosen) return 0;
  if (owner) sendMessage(owner, WM_MENUSELECT, chosen->id & 0xFFFF, static_cast<intptr_t>(menu.raw()));
  if (flags & TPM_RETURNCMD) return chosen->id;
  if (owner) postMessage(owner, WM_COMMAND, chosen->id & 0xFFFF, 0);
  return 1;
}

}  // namespace plat::ui
