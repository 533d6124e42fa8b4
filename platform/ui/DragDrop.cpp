// Drop target registrations, the drag loop and the CF_HDROP layout.
#include "platform/ui/DragDrop.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/ui/WindowCore.h"

namespace plat::ui {

namespace {

// The writer and the readers below share this layout: five 32-bit words (the list's offset, x, y,
// the non-client flag, the wide-name flag), then zero-ended paths and one more zero.
constexpr size_t kHeader = 20;
// Optional block right after the list's final zero: these four characters, then one byte per path,
// nonzero for a folder.
constexpr char kFolderMark[] = "FOLD";

// The targets are keyed by raw window handle and not owned: a target must stay alive until its
// window is revoked. The flag refuses a second drag while one runs.
struct DragRegistry final : ControlState {
  std::map<uint64_t, DropTarget*> targets;
  bool dragging = false;
};

// Created on first use and kept in the window core; null when the calling thread has no core, so
// callers test it first.
DragRegistry* dragRegistry() {
  WindowCore* core = ownerCore();
  if (!core) return nullptr;
  if (!core->dragState) core->dragState = std::make_unique<DragRegistry>();
  return static_cast<DragRegistry*>(core->dragState.get());
}

// Written lowest byte first whatever the machine's order, matching wordAt.
void putWord(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller makes sure four bytes exist at the offset. The cast through unsigned char stops a
// byte such as 0xFF from sign-extending over the higher bytes.
uint32_t wordAt(std::string_view s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + static_cast<size_t>(i)])) << (8 * i);
  return v;
}

// The paths of the list, and where the list ends (after its final zero); none when malformed.
std::optional<std::pair<std::vector<std::string>, size_t>> readList(std::string_view hdrop) {
  // The header and at least the list's final zero must be there, 21 bytes in all.
  if (hdrop.size() < kHeader + 1) return std::nullopt;
  const uint32_t offset = wordAt(hdrop, 0);
  if (offset < kHeader || offset >= hdrop.size() || wordAt(hdrop, 16) != 0) return std::nullopt;
  std::vector<std::string> paths;
  size_t at = offset;
  // An empty string ends the list. With "/a" and "/b" from offset 20, the paths start at 20 and
  // 23, the final zero is at 26 and the end returned is 27. A zero right at the offset is a valid
  // empty list.
  while (at < hdrop.size() && hdrop[at] != '\0') {
    const size_t end = hdrop.find('\0', at);
    if (end == std::string_view::npos) return std::nullopt;
    paths.emplace_back(hdrop.substr(at, end - at));
    at = end + 1;
  }
  // The last path was ended but the bytes ran out before the list's final zero.
  if (at >= hdrop.size()) return std::nullopt;
  return std::make_pair(std::move(paths), at + 1);
}

// The registered target of the window at the point, or of its nearest ancestor that has one.
std::pair<Hwnd, DropTarget*> targetAt(Point screen) {
  DragRegistry* r = dragRegistry();
  // The climb ends at the first window without WS_CHILD, so nothing above a top-level window is
  // asked.
  for (Hwnd h = windowFromPoint(screen); h && r; h = getParent(h)) {
    const auto it = r->targets.find(h.raw());
    if (it != r->targets.end()) return {h, it->second};
    if (!(getWindowLong(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return {Hwnd(), nullptr};
}

// One effect out of those the target left open.
uint32_t chooseEffect(uint32_t effect, uint32_t allowed, uint32_t keyState) {
  effect &= allowed;
  // True for no bit or a single bit: nothing is left to choose. With copy and move both open the
  // keys decide: Ctrl gives copy, no key gives move.
  if ((effect & (effect - 1)) == 0) return effect;
  const bool ctrl = keyState & MK_CONTROL;
  const bool shift = keyState & MK_SHIFT;
  if (ctrl && shift && (effect & DROPEFFECT_LINK)) return DROPEFFECT_LINK;
  if (ctrl && (effect & DROPEFFECT_COPY)) return DROPEFFECT_COPY;
  if (effect & DROPEFFECT_MOVE) return DROPEFFECT_MOVE;
  if (effect & DROPEFFECT_COPY) return DROPEFFECT_COPY;
  return effect & DROPEFFECT_LINK;
}

// A negative key state means the key is down.
uint32_t keyStateNow() {
  uint32_t k = 0;
  if (getKeyState(VK_LBUTTON) < 0) k |= MK_LBUTTON;
  if (getKeyState(VK_RBUTTON) < 0) k |= MK_RBUTTON;
  if (getKeyState(VK_MBUTTON) < 0) k |= MK_MBUTTON;
  if (getKeyState(VK_SHIFT) < 0) k |= MK_SHIFT;
  if (getKeyState(VK_CONTROL) < 0) k |= MK_CONTROL;
  if (getKeyState(VK_MENU) < 0) k |= MK_ALT;
  return k;
}

// The tracker window exists to hold the mouse capture; the drag loop reads the input itself.
intptr_t trackerProc(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) { return defWindowProc(h, msg, w, l); }

// The target under the pointer during a drag, told of every change.
class DragTracking {
 public:
  DragTracking(DataObject& d, uint32_t allowed) : data(d), allowedEffects(allowed) {}

  uint32_t moveTo(Point screen, uint32_t keyState) {
    const auto [window, target] = targetAt(screen);
    // Windows are compared after the search for a target, so moving between children that share a
    // registered ancestor stays a dragOver. Places without a target all compare as the null
    // window.
    if (window != current) {
      // The old target hears dragLeave before the new one hears dragEnter.
      leave();
      current = window;
      currentTarget = target;
      if (currentTarget) {
        // The target receives all allowed effects and narrows them in place; a failing answer
        // counts as none, yet the target stays current and still gets later moves.
        uint32_t e = allowedEffects;
        if (currentTarget->dragEnter(data, keyState, screen, e) != S_OK) e = DROPEFFECT_NONE;
        effect = chooseEffect(e, allowedEffects, keyState);
        return effect;
      }
      effect = DROPEFFECT_NONE;
      return effect;
    }
    if (currentTarget) {
      uint32_t e = allowedEffects;
      if (currentTarget->dragOver(keyState, screen, e) != S_OK) e = DROPEFFECT_NONE;
      effect = chooseEffect(e, allowedEffects, keyState);
    }
    return effect;
  }

  // Repeating this is harmless: the target is cleared, so it hears dragLeave once.
  void leave() {
    if (currentTarget) currentTarget->dragLeave();
    current = Hwnd();
    currentTarget = nullptr;
    effect = DROPEFFECT_NONE;
  }

  uint32_t dropAt(Point screen, uint32_t keyState) {
    // A target that last refused gets dragLeave in place of a drop.
    if (!currentTarget || effect == DROPEFFECT_NONE) {
      leave();
      return DROPEFFECT_NONE;
    }
    uint32_t e = effect;
    DropTarget* t = currentTarget;
    // Cleared before the call, so a target that got the drop is not sent a dragLeave afterwards.
    current = Hwnd();
    currentTarget = nullptr;
    if (t->drop(data, keyState, screen, e) != S_OK) return DROPEFFECT_NONE;
    return chooseEffect(e, allowedEffects, keyState);
  }

  uint32_t effect = DROPEFFECT_NONE;

 private:
  DataObject& data;
  uint32_t allowedEffects;
  Hwnd current;
  DropTarget* currentTarget = nullptr;
};

}  // namespace

std::optional<std::string> DataObject::getData(uint32_t format) const {
  const auto it = data.find(format);
  // None means the format is absent, which differs from a format stored with no bytes.
  if (it == data.end()) return std::nullopt;
  return it->second;
}

std::vector<uint32_t> DataObject::formats() const {
  std::vector<uint32_t> out;
  for (const auto& [format, bytes] : data) out.push_back(format);
  return out;
}

HRESULT registerDragDrop(Hwnd hwnd, DropTarget* target) {
  DragRegistry* r = dragRegistry();
  if (!r || !isWindow(hwnd) || !target) return DRAGDROP_E_INVALIDHWND;
  // emplace keeps an existing entry, so a second registration fails and the first target stays.
  if (!r->targets.emplace(hwnd.raw(), target).second) return DRAGDROP_E_ALREADYREGISTERED;
  return S_OK;
}

HRESULT revokeDragDrop(Hwnd hwnd) {
  DragRegistry* r = dragRegistry();
  if (!r) return DRAGDROP_E_INVALIDHWND;
  // The window is not checked, so an entry can be removed even after its window is gone.
  return r->targets.erase(hwnd.raw()) ? S_OK : DRAGDROP_E_NOTREGISTERED;
}

HRESULT doDragDrop(DataObject& data, DropSource* source, uint32_t allowedEffects, uint32_t* effectOut) {
  // Set before any early return, so each failure reports no effect.
  if (effectOut) *effectOut = DROPEFFECT_NONE;
  DragRegistry* r = dragRegistry();
  WindowCore* core = ownerCore();
  if (!r || r->dragging) return E_UNEXPECTED;
  const uint32_t held = keyStateNow() & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
  // One button owns the drag, left before right before middle; only its release ends it.
  const uint32_t button = (held & MK_LBUTTON) ? MK_LBUTTON : (held & MK_RBUTTON) ? MK_RBUTTON : MK_MBUTTON;
  // The class is added on the core's first drag and reused by later ones.
  if (!core->findClass("#DragTracker")) core->classes.push_back(ClassRecord{WindowClass{"#DragTracker", &trackerProc, 0, {}, {}, 0}, 0});
  const Hwnd tracker = createWindowEx(0, "#DragTracker", "", WS_POPUP, 0, 0, 0, 0, Hwnd());
  if (!tracker) return E_UNEXPECTED;
  r->dragging = true;
  // With the capture here, mouse input reaches this loop whichever window lies under the pointer.
  const Hwnd previousCapture = setCapture(tracker);
  (void)previousCapture;
  DragTracking tracking(data, allowedEffects);
  // Where the press that started the drag was; later moves come through the queue.
  Point at = getMessagePos();
  uint32_t keys = keyStateNow() | button;
  tracking.moveTo(at, keys);
  HRESULT outcome = DRAGDROP_S_CANCEL;
  uint32_t dropped = DROPEFFECT_NONE;
  if (!held) {
    // No button is down: the drag ends where it starts, as a release there would.
    if (tracking.effect != DROPEFFECT_NONE) {
      dropped = tracking.dropAt(at, keyStateNow());
      outcome = DRAGDROP_S_DROP;
    } else {
      tracking.leave();
    }
  } else {
    LoopScope scope("the drag and drop loop");
    Msg m;
    bool escape = false;
    while (getMessage(m, Hwnd(), 0, 0)) {
      bool input = true;
      bool released = false;
      switch (m.message) {
        case WM_MOUSEMOVE:
          at = m.pt;
          break;
        case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
          at = m.pt;
          released = (m.message == WM_LBUTTONUP && button == MK_LBUTTON) || (m.message == WM_RBUTTONUP && button == MK_RBUTTON) ||
                     (m.message == WM_MBUTTONUP && button == MK_MBUTTON);
          break;
        case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP:
          escape = m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE;
          break;
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_MOUSEWHEEL:
          break;
        default:
          // Messages other than mouse and keyboard input are dispatched as usual, so windows keep
          // working during the drag.
          input = false;
          translateMessage(m);
          dispatchMessage(m);
          break;
      }
      // Tested after dispatching, since a handler may have taken the capture. Escape and the
      // release pass on to the decision below.
      if (getCapture() != tracker && !escape && !released) {
        // Someone took the mouse away: the drag ends as cancelled.
        tracking.leave();
        break;
      }
      if (!input) continue;
      keys = keyStateNow();
      // The starting button counts as held until its release is read from the queue.
      if (!released) keys |= button;
      HRESULT decision = escape ? DRAGDROP_S_CANCEL : released ? DRAGDROP_S_DROP : S_OK;
      // The source's answer replaces the default, so it can keep the drag going past a release or
      // end it early.
      if (source) decision = source->queryContinueDrag(escape, keys);
      if (decision == DRAGDROP_S_CANCEL) {
        tracking.leave();
        break;
      }
      if (decision == DRAGDROP_S_DROP) {
        // Released where nothing takes it: the drag ends as cancelled.
        if (tracking.effect == DROPEFFECT_NONE) {
          tracking.leave();
          break;
        }
        dropped = tracking.dropAt(at, keys);
        outcome = DRAGDROP_S_DROP;
        break;
      }
      // Key messages come here too, with the last point, so pressing Ctrl changes the effect
      // without a mouse move.
      const uint32_t effect = tracking.moveTo(at, keys);
      if (!source || source->giveFeedback(effect) == DRAGDROP_S_USEDEFAULTCURSORS) {
        setCursor(Hcursor::fromRaw(effect == DROPEFFECT_NONE ? IDC_NO : IDC_ARROW));
      }
    }
  }
  // Released only if still ours; otherwise another window's capture would be lost.
  if (getCapture() == tracker) releaseCapture();
  destroyWindow(tracker);
  r->dragging = false;
  if (effectOut) *effectOut = dropped;
  return outcome;
}

// ---- CF_HDROP -------------------------------------------------------------------------------------

std::string makeHDrop(const std::vector<DroppedFile>& files, Point point, bool folderFlags) {
  std::string out;
  putWord(out, kHeader);
  // Negative coordinates survive: -1 is stored as 0xFFFFFFFF and dragQueryPoint casts it back.
  putWord(out, static_cast<uint32_t>(point.x));
  putWord(out, static_cast<uint32_t>(point.y));
  putWord(out, 0);  // not in the non-client area
  putWord(out, 0);  // narrow names
  for (const DroppedFile& f : files) {
    out += f.path;
    out.push_back('\0');
  }
  out.push_back('\0');
  if (folderFlags) {
    out += kFolderMark;
    for (const DroppedFile& f : files) out.push_back(f.folder ? '\1' : '\0');
  }
  return out;
}

std::vector<DroppedFile> parseHDrop(std::string_view hdrop) {
  std::vector<DroppedFile> out;
  const auto list = readList(hdrop);
  if (!list) return out;
  for (uint32_t i = 0; i < list->first.size(); ++i) out.push_back(DroppedFile{list->first[i], dragQueryFileAttributes(hdrop, i) == FILE_ATTRIBUTE_DIRECTORY});
  return out;
}

// Index 0xFFFFFFFF asks for the count, and a null buffer for the path's length without its zero. A
// malformed list or an index past the end gives 0.
uint32_t dragQueryFile(std::string_view hdrop, uint32_t index, char* out, uint32_t size) {
  const auto list = readList(hdrop);
  if (!list) return 0;
  if (index == 0xFFFFFFFF) return static_cast<uint32_t>(list->first.size());
  if (index >= list->first.size()) return 0;
  const std::string& path = list->first[index];
  if (!out) return static_cast<uint32_t>(path.size());
  if (size == 0) return 0;
  // One byte is kept for the zero: a 10-character path in a buffer of 8 is cut to 7 characters and
  // returns 7.
  const size_t n = std::min<size_t>(path.size(), size - 1);
  std::memcpy(out, path.data(), n);
  out[n] = '\0';
  return static_cast<uint32_t>(n);
}

bool dragQueryPoint(std::string_view hdrop, Point& point) {
  if (!readList(hdrop)) return false;
  point = Point{static_cast<int32_t>(wordAt(hdrop, 4)), static_cast<int32_t>(wordAt(hdrop, 8))};
  // False also for a point in the non-client area, though the point is then filled in; a malformed
  // list leaves it untouched.
  return wordAt(hdrop, 12) == 0;
}

uint32_t dragQueryFileAttributes(std::string_view hdrop, uint32_t index) {
  const auto list = readList(hdrop);
  if (!list || index >= list->first.size()) return 0;
  const size_t flags = list->second;
  const size_t mark = sizeof kFolderMark - 1;
  // The block counts only when complete. For "/a" and "/b" the list ends at 27, the mark takes 27
  // to 30 and the flags 31 and 32, so 33 bytes are needed.
  if (hdrop.size() >= flags + mark + list->first.size() && hdrop.substr(flags, mark) == kFolderMark) {
    return hdrop[flags + mark + index] ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  }
  struct stat st;
  // Without the block the file system is asked; a path that cannot be read counts as a normal
  // file.
  return stat(list->first[index].c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

uint32_t deliverExternalDrop(Point screen, const std::vector<DroppedFile>& files, uint32_t keyState) {
  DataObject data;
  // The folder flags travel with the list, so reading the attributes back needs no file system
  // lookup.
  data.setData(CF_HDROP, makeHDrop(files, Point{}, true));
  return deliverExternalData(screen, data, keyState);
}

uint32_t deliverExternalData(Point screen, DataObject& data, uint32_t keyState) {
  DragTracking tracking(data, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  // A whole drag in one call: the target is entered with the left button shown as held, then gets
  // the drop with the caller's keys, or dragLeave if it refused.
  if (tracking.moveTo(screen, keyState | MK_LBUTTON) == DROPEFFECT_NONE) {
    tracking.leave();
    return DROPEFFECT_NONE;
  }
  return tracking.dropAt(screen, keyState);
}

}  // namespace plat::ui
