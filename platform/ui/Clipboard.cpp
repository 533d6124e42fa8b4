// The in-process clipboard.
#include "platform/ui/Clipboard.h"

#include <strings.h>

#include "platform/shell/Clipboard.h"
#include "platform/ui/WindowCore.h"

namespace plat::ui {

namespace {
// Lets the window core own the clipboard through a ControlState pointer, which clipboard() casts
// back.
struct ClipboardHolder final : ControlState {
  Clipboard board;
};
}  // namespace

bool Clipboard::open(Hwnd owner) {
  if (opened || !ownerCore()) return false;
  opened = true;
  taken = false;
  opener = owner;
  // Only notes that another program holds the clipboard. Its text is fetched when the contents are
  // first needed, so opening just to empty never asks for it.
  importPending = ownerCore()->back->foreignClipboardOwned();
  return true;
}

// Replaces the contents with the other program's text, at most once for each time the flag is set.
// If that program gives no text, the clipboard ends up with no formats at all.
void Clipboard::importForeign() const {
  if (!importPending) return;
  importPending = false;
  WindowCore* core = ownerCore();
  if (!core) return;
  std::optional<std::string> text = core->back->foreignClipboardText();
  data.clear();
  if (text) {
    // CF_TEXT is kept with its closing NUL, as putText stores it and takeText expects it.
    text->push_back('\0');
    data[CF_TEXT] = std::move(*text);
  }
  ownerWindow = Hwnd();
  ++sequence;
}

bool Clipboard::close() {
  if (!opened) return false;
  if (taken) {
    taken = false;
    // Called while the clipboard is still open, so the back end can use getData on it. Only a
    // session that called empty() gets here.
    if (WindowCore* core = ownerCore()) core->back->clipboardTaken(*this);
  }
  opened = false;
  importPending = false;
  opener = Hwnd();
  return true;
}

bool Clipboard::empty() {
  if (!opened) return false;
  // The other program's data is being discarded, so a pending import is dropped; run later, it
  // would wipe what this session puts in.
  importPending = false;
  taken = true;
  data.clear();
  ownerWindow = opener;
  ++sequence;
  return true;
}

bool Clipboard::setData(uint32_t format, std::string_view bytes) {
  if (!opened || format == 0) return false;
  // Must come before the store, because a later import would clear the format just set.
  importForeign();
  data[format] = std::string(bytes);
  ++sequence;
  return true;
}

std::optional<std::string> Clipboard::getData(uint32_t format) const {
  if (!opened) return std::nullopt;
  importForeign();
  const auto it = data.find(format);
  if (it == data.end()) return std::nullopt;
  return it->second;
}

bool Clipboard::isFormatAvailable(uint32_t format) const {
  WindowCore* core = ownerCore();
  // While closed, ownership is asked anew at each call, since another program may have copied
  // something meanwhile. An open session is left alone, or its own data could be replaced.
  if (!opened && core && core->back->foreignClipboardOwned()) importPending = true;
  importForeign();
  return data.count(format) != 0;
}

std::vector<uint32_t> Clipboard::formats() const {
  importForeign();
  std::vector<uint32_t> out;
  for (const auto& [format, bytes] : data) out.push_back(format);
  return out;
}

uint32_t Clipboard::registerFormat(std::string_view name) {
  if (name.empty()) return 0;
  for (size_t i = 0; i < names.size(); ++i) {
    // The length is compared first because a string_view need not end in a NUL, and a mere prefix
    // must not match.
    if (names[i].size() == name.size() && strncasecmp(names[i].data(), name.data(), name.size()) == 0) {
      return 0xC000 + static_cast<uint32_t>(i);
    }
  }
  names.emplace_back(name);
  // The number is the name's index above 0xC000: the third name gets 0xC002, and asking again in
  // other letter case returns the same. Names must therefore never be removed or reordered.
  return 0xC000 + static_cast<uint32_t>(names.size() - 1);
}

std::string Clipboard::formatName(uint32_t format) const {
  if (format == CF_TEXT) return "CF_TEXT";
  if (format >= 0xC000 && format - 0xC000 < names.size()) return names[format - 0xC000];
  return {};
}

bool Clipboard::putText(Hwnd owner, std::string_view text) {
  if (!open(owner)) return false;
  std::string bytes(text);
  bytes.push_back('\0');
  // empty() makes the caller the owner and marks the contents as taken, so that close() offers the
  // text to other programs.
  const bool ok = empty() && setData(CF_TEXT, bytes);
  close();
  return ok;
}

std::optional<std::string> Clipboard::takeText(Hwnd owner) {
  if (!open(owner)) return std::nullopt;
  std::optional<std::string> bytes = getData(CF_TEXT);
  close();
  // Cuts at the first NUL, so the four bytes of "abc" and its NUL give "abc"; without a NUL all
  // bytes are kept. The clipboard itself keeps its contents.
  if (bytes) bytes->resize(bytes->find('\0') == std::string::npos ? bytes->size() : bytes->find('\0'));
  return bytes;
}

Clipboard& clipboard() {
  WindowCore* core = ownerCore();
  if (!core) {
    static Clipboard refusing;  // open fails without the layer
    return refusing;
  }
  // Made at first use and owned by the core, so the returned reference must not outlive the core.
  // The cast below relies on this slot holding nothing but a ClipboardHolder.
  if (!core->clipboardState) core->clipboardState = std::make_unique<ClipboardHolder>();
  return static_cast<ClipboardHolder*>(core->clipboardState.get())->board;
}

bool openClipboard(Hwnd owner) { return clipboard().open(owner); }
bool closeClipboard() { return clipboard().close(); }
bool emptyClipboard() { return clipboard().empty(); }
bool setClipboardData(uint32_t format, std::string_view bytes) { return clipboard().setData(format, bytes); }
std::optional<std::string> getClipboardData(uint32_t format) { return clipboard().getData(format); }
bool isClipboardFormatAvailable(uint32_t format) { return clipboard().isFormatAvailable(format); }
uint32_t registerClipboardFormat(std::string_view name) { return clipboard().registerFormat(name); }

// While the layer runs, the text clipboard that code below the window layer uses is this one, so
// text copied in an edit and text copied through the system helpers are the same text.
namespace {
bool layerHasText() { return clipboard().isFormatAvailable(CF_TEXT); }
bool layerGetText(std::string& out) {
  std::optional<std::string> text = clipboard().takeText(Hwnd());
  if (!text) return false;
  out = std::move(*text);
  return true;
}
bool layerSetText(const std::string& text) { return clipboard().putText(Hwnd(), text); }
bool layerClear() {
  Clipboard& board = clipboard();
  if (!board.open(Hwnd())) return false;
  const bool ok = board.empty();
  board.close();
  return ok;
}
// These functions look the clipboard up at each call, so the table holds no reference to a core.
// It is static, so the pointer handed to the shell stays valid.
const plat::shell::ClipboardBackend kLayerClipboard{&layerHasText, &layerGetText, &layerSetText, &layerClear};
}  // namespace

void serveTextClipboard(bool on) { plat::shell::setClipboardBackend(on ? &kLayerClipboard : nullptr); }

}  // namespace plat::ui
