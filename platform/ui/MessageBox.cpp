// The message box: the installed handler, the scripted answers headless, else the layer's own
// modal window of "Button" children.
#include <algorithm>

#include "platform/ui/ControlSupport.h"
#include "platform/ui/DialogSettings.h"

namespace plat::ui {

namespace {

// Asks a question in a modal window and returns the id of the chosen button. messageBox picks the
// route; on the windowed one, runMessageBoxWindow measures the text, creates the box and its
// buttons, disables the owner's top-level window and pumps messages. The pump and boxProc share a
// BoxState whose result field is the signal between them: either side stores an id there, and the
// loop ends once it is no longer 0. The window class must be registered through
// registerMessageBoxClass before a box can be created.
constexpr int32_t kButtonWidth = 75;
constexpr int32_t kButtonHeight = 23;
constexpr int32_t kGap = 8;
constexpr int32_t kIconSize = 32;

struct BoxState final : ControlState {
  // 0 means unanswered and keeps the modal loop running, so a button id must not be 0.
  int32_t result = 0;
  int32_t cancelAnswer = 0;   // what Escape and closing answer; 0 when the box has no way out
  int32_t defaultAnswer = IDOK;
  std::string text;
  uint32_t type = 0;
};

// Order matters: the first entry becomes the default button and takes the first focus, and the
// first letter of a label can serve as its key in the modal loop.
std::vector<std::pair<int32_t, const char*>> buttonsOf(uint32_t type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

void paintBox(Hwnd h, const BoxState& s, Hdc hdc) {
  Rect r;
  getClientRect(h, r);
  fillRect(hdc, r, getSysColor(COLOR_BTNFACE));
  const uint32_t icon = s.type & MB_ICONMASK;
  int32_t textLeft = kGap * 2;
  if (icon) {
    // The icon bits form one field with a single value, not independent flags, so the masked value
    // is compared whole.
    const ColorRef tone = icon == MB_ICONERROR ? rgb(200, 0, 0) : icon == MB_ICONWARNING ? rgb(230, 180, 0) : rgb(0, 60, 200);
    const char* glyph = icon == MB_ICONERROR ? "X" : icon == MB_ICONWARNING ? "!" : icon == MB_ICONQUESTION ? "?" : "i";
    const Rect square{kGap * 2, kGap * 2, kGap * 2 + kIconSize, kGap * 2 + kIconSize};
    fillRect(hdc, square, tone);
    controls::drawCentredText(hdc, square, glyph, Hfont(), rgb(255, 255, 255));
    // With an icon the text moves from x = 16 to 16 + 32 + 16 = 64.
    textLeft += kIconSize + kGap * 2;
  }
  const Hfont old = selectObject(hdc, controls::fontOr(Hfont()));
  setBkMode(hdc, TRANSPARENT);
  setTextColor(hdc, getSysColor(COLOR_WINDOWTEXT));
  TextMetric tm;
  getTextMetrics(hdc, tm);
  int32_t y = kGap * 2;
  size_t from = 0;
  // The <= lets an empty text, or the end of a text with a trailing newline, still count as a
  // line. For "a\nb" (size 3) from goes 0, 2, 4 and stops.
  while (from <= s.text.size()) {
    size_t end = s.text.find('\n', from);
    if (end == std::string::npos) end = s.text.size();
    std::string line = s.text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    textOut(hdc, textLeft, y, line);
    y += tm.tmHeight;
    from = end + 1;
  }
  selectObject(hdc, old);
}

intptr_t boxProc(Hwnd h, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  BoxState* s = controls::stateOf<BoxState>(h);
  // Messages sent while createWindowEx is still running arrive before the state is attached, so
  // they take the default path.
  if (!s) return defWindowProc(h, msg, wParam, lParam);
  switch (msg) {
    case WM_COMMAND:
      if (hiWord(wParam) == BN_CLICKED) s->result = static_cast<int32_t>(loWord(wParam));
      return 0;
    // Closing only records an answer; the window itself is destroyed by runMessageBoxWindow.
    // Without a cancel answer the request is swallowed and the box stays.
    case WM_CLOSE:
      if (s->cancelAnswer) s->result = s->cancelAnswer;
      return 0;
    // paintBox fills the whole client area, so a separate erase would be wasted.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return controls::paintWith(h, [&](Hdc hdc) { paintBox(h, *s, hdc); });
    default: return defWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace

DialogSettings* dialogSettings() {
  WindowCore* core = ownerCore();
  if (!core) return nullptr;
  // Created on first use and kept by the core. The cast below requires that dialogState never
  // holds another type.
  if (!core->dialogState) core->dialogState = std::make_unique<DialogSettings>();
  return static_cast<DialogSettings*>(core->dialogState.get());
}

void setMessageBoxHandler(MessageBoxHandler h) {
  // Without a core the handler is dropped. An empty handler brings back the built-in routes, since
  // messageBox tests it before calling.
  if (DialogSettings* d = dialogSettings()) d->messageBox = std::move(h);
}

bool hasMessageBoxHandler() {
  DialogSettings* d = dialogSettings();
  return d && d->messageBox;
}

// Returns 0 when there is no core, the window cannot be created, or the loop ends without an
// answer.
int32_t runMessageBoxWindow(Hwnd owner, std::string_view text, std::string_view caption, uint32_t type) {
  WindowCore* core = ownerCore();
  if (!core) return 0;
  const auto buttons = buttonsOf(type);
  // Size from the text.
  int32_t textWidth = 0;
  int32_t lines = 0;
  {
    controls::MeasureContext mc{Hfont()};
    size_t from = 0;
    // Splits the text as paintBox does, so the measured height matches the lines drawn.
    while (from <= text.size()) {
      size_t end = text.find('\n', from);
      if (end == std::string_view::npos) end = text.size();
      textWidth = std::max(textWidth, mc.width(text.substr(from, end - from)));
      ++lines;
      from = end + 1;
    }
    // From here on lines is a height in pixels, no longer a count.
    lines *= mc.lineHeight();
  }
  const bool icon = (type & MB_ICONMASK) != 0;
  const int32_t buttonsWidth = static_cast<int32_t>(buttons.size()) * (kButtonWidth + kGap) - kGap;
  // Text 200 wide with an icon and two buttons (2 * 83 - 8 = 158): max(158, 200 + 48) + 32 = 280,
  // which leaves 16 on either side.
  const int32_t width = std::max(buttonsWidth, textWidth + (icon ? kIconSize + kGap * 2 : 0)) + kGap * 4;
  const int32_t body = std::max(lines, icon ? kIconSize : 0);
  const int32_t height = kGap * 4 + body + kButtonHeight + kGap * 2;
  // Centred over the owner, else on the primary monitor.
  Rect over;
  // The owner may be a child control; its top-level window is the one to centre on and disable.
  const Hwnd top = owner ? getAncestor(owner, GA_ROOT) : Hwnd();
  if (!top || !getWindowRect(top, over)) {
    const std::vector<MonitorInfo> screens = monitors();
    over = screens.empty() ? Rect{0, 0, 1920, 1080} : screens.front().rcWork;
  }
  const int32_t x = over.left + (over.width() - width) / 2;
  const int32_t y = over.top + (over.height() - height) / 2;
  const Hwnd box = createWindowEx(WS_EX_TOPMOST, "#MessageBox", caption, WS_POPUP | WS_CAPTION, x, y, width, height, top);
  if (!box) return 0;
  auto owned = std::make_unique<BoxState>();
  BoxState* s = owned.get();
  s->text = std::string(text);
  s->type = type;
  s->defaultAnswer = buttons.front().first;
  // Yes/No and Abort/Retry/Ignore have no Cancel button, so they keep 0 and must be answered with
  // a button.
  for (const auto& [id, label] : buttons) {
    if (id == IDCANCEL) s->cancelAnswer = IDCANCEL;
  }
  if ((type & MB_TYPEMASK) == MB_OK) s->cancelAnswer = IDOK;
  // The window takes ownership here, so s is valid only while the box exists.
  core->find(box)->control = std::move(owned);
  int32_t bx = (width - buttonsWidth) / 2;
  Hwnd first;
  std::vector<Hwnd> made;
  for (size_t i = 0; i < buttons.size(); ++i) {
    const Hwnd b = createWindowEx(0, "Button", buttons[i].second, WS_CHILD | WS_VISIBLE | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                                  bx, height - kGap * 2 - kButtonHeight, kButtonWidth, kButtonHeight, box, static_cast<uintptr_t>(buttons[i].first));
    if (i == 0) first = b;
    made.push_back(b);
    bx += kButtonWidth + kGap;
  }
  // An owner that was already disabled, perhaps by another modal window, must stay so afterwards;
  // only a change made here is undone.
  const bool ownerWasEnabled = top && isWindowEnabled(top);
  if (ownerWasEnabled) enableWindow(top, false);
  showWindow(box, SW_SHOW);
  setActiveWindow(box);
  setFocus(first);
  {
    LoopScope scope("the message box");
    Msg m;
    // The box can be destroyed by a dispatched message, so its existence is checked before its
    // state is read.
    while (core->find(box) && controls::stateOf<BoxState>(box)->result == 0 && getMessage(m, Hwnd(), 0, 0)) {
      if (m.message == WM_KEYDOWN && core->isAncestorOrSelf(box, m.hwnd)) {
        if (m.wParam == VK_RETURN) {
          // Return takes the focused button, else the default one.
          const Hwnd focus = getFocus();
          const auto id = static_cast<int32_t>(focus && getParent(focus) == box ? getWindowLong(focus, GWL_ID) : s->defaultAnswer);
          s->result = id;
          break;
        }
        if (m.wParam == VK_ESCAPE) {
          if (s->cancelAnswer) s->result = s->cancelAnswer;
          continue;
        }
        // Tab and the arrows move between the buttons; a button's first letter presses it.
        const bool back = m.wParam == VK_LEFT || m.wParam == VK_UP || (m.wParam == VK_TAB && getKeyState(VK_SHIFT) < 0);
        if (back || m.wParam == VK_TAB || m.wParam == VK_RIGHT || m.wParam == VK_DOWN) {
          size_t at = 0;
          for (size_t i = 0; i < made.size(); ++i) {
            if (made[i] == getFocus()) at = i;
          }
          // Wraps in both directions; adding size - 1 steps back without going below zero. With
          // three buttons, back from 0 gives (0 + 2) % 3 = 2.
          setFocus(made[(at + (back ? made.size() - 1 : 1)) % made.size()]);
          continue;
        }
        for (const auto& [id, label] : buttons) {
          // Virtual-key codes of letters equal their upper-case ASCII codes, so the label's
          // capital compares directly. OK and Cancel are left to Return and Escape.
          if (m.wParam == static_cast<uintptr_t>(label[0]) && (id == IDYES || id == IDNO || id == IDABORT || id == IDRETRY || id == IDIGNORE)) {
            s->result = id;
          }
        }
        if (s->result) break;
      }
      translateMessage(m);
      dispatchMessage(m);
    }
  }
  // Looked up again because s dangles if the box was destroyed during the loop.
  const BoxState* left = controls::stateOf<BoxState>(box);
  const int32_t result = left ? left->result : 0;
  // Enabled before the box goes away, so that the owner can take the activation back.
  if (ownerWasEnabled) enableWindow(top, true);
  destroyWindow(box);
  if (top && isWindow(top)) setActiveWindow(top);
  return result;
}

int32_t messageBox(Hwnd owner, std::string_view text, std::string_view caption, uint32_t type) {
  WindowCore* core = ownerCore();
  if (!core) return 0;
  // An installed handler wins even on the headless backend.
  if (DialogSettings* d = dialogSettings(); d && d->messageBox) return d->messageBox(owner, text, caption, type);
  if (core->back->kind() == BackendKind::Headless) return core->back->messageBox(owner, text, caption, type);
  return runMessageBoxWindow(owner, text, caption, type);
}

namespace controls {

void registerMessageBoxClass(WindowCore& core) {
  core.classes.push_back(ClassRecord{WindowClass{"#MessageBox", &boxProc, 0, {}, {}, 0}, 0});
}

}  // namespace controls

}  // namespace plat::ui
