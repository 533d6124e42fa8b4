// The seam between the window core and its back ends (headless and X11): time, raw
// input, waiting, monitors, foreign windows, prompts and the native mirror of each window.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

namespace plat::ui {

class Clipboard;
class WindowCore;

// All calls come from the owner thread. A back end turns its own events into the core's raw
// input calls (`WindowCore::rawMotion`, `rawButton`, `rawWheel`, `rawKey`), so hit testing,
// capture, activation and cursors are the core's in every back end.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual BackendKind kind() const = 0;

  // Milliseconds of the back end's clock (CLOCK_MONOTONIC, or the headless fake clock).
  virtual uint64_t now() = 0;
  virtual void sleep(uint32_t ms) = 0;

  // Hands every raw event that is due to the core.
  virtual void readEvents(WindowCore& core) = 0;
  // A peek found nothing; `nextDue` is the earliest timer the peek could have taken.
  virtual void idlePeek(WindowCore& core, std::optional<uint64_t> nextDue) = 0;
  // getMessage found nothing: waits until `nextDue`, a raw event, or until `wakeFd` (another
  // thread's post) becomes readable.
  virtual void waitForWork(WindowCore& core, std::optional<uint64_t> nextDue, int wakeFd) = 0;
  // A posted or input message was taken, or another thread posted one.
  virtual void noteActivity() {}

  virtual std::vector<MonitorInfo> monitors() = 0;
  // The rectangle (screen coordinates) of the host's window with this native id.
  virtual bool foreignWindowRect(uintptr_t nativeId, Rect& rect) = 0;
  // The host's windows around and inside one of its windows, and their classes, as the display
  // tells them (the headless host's windows live in the core's records instead): the parent's id
  // (0 at the host's top-level window), the children's ids, the class (empty when it gives none).
  virtual uintptr_t foreignParentId(uintptr_t) { return 0; }
  virtual std::vector<uintptr_t> foreignChildIds(uintptr_t) { return {}; }
  virtual std::string foreignClassName(uintptr_t) { return {}; }
  // Asks the display to size the host's window; the headless host's windows are only records.
  virtual bool resizeForeignWindow(uintptr_t, int32_t, int32_t) { return true; }
  // The id another component is handed for one of our windows (see componentWindowId).
  virtual uintptr_t componentWindowId(WindowCore& core, Hwnd hwnd) = 0;
  virtual int32_t messageBox(Hwnd owner, std::string_view text, std::string_view caption, uint32_t type) = 0;
  // Scripted answers to the dialogs, where the back end has a script (headless); none otherwise.
  virtual std::optional<FileDialogResult> scriptedFileDialog(const FileDialogRequest&, FileDialogListener*) { return std::nullopt; }
  virtual std::optional<ColorDialogResult> scriptedColorDialog(const ColorDialogRequest&) { return std::nullopt; }
  // A popup menu's scripted choice: an item id, a label path or "#n" (the n-th selectable item);
  // empty: closed without a choice. None: the layer draws the popup and runs its loop.
  virtual std::optional<std::string> scriptedPopupMenu(Hmenu) { return std::nullopt; }
  // Moves the pointer; the back end reports the motion through `rawMotion`.
  virtual void warpPointer(WindowCore& core, Point screen) = 0;
  // Where the pointer is now, also when its motion has not reached the queue yet.
  virtual Point pointerPosition(WindowCore& core) = 0;
  // The modifier keys as the display holds them now, through `WindowCore::rawModifiers`; the
  // headless keyboard has no other client, so its key state is already the present one.
  virtual void followPresentModifiers(WindowCore&) {}

  // The native mirror of each window; X11 makes native windows lazily at the first show.
  virtual void windowShown(Hwnd, bool /*shown*/) {}
  virtual void windowGeometryChanged(Hwnd) {}
  // Minimized, maximized or restored (WindowRecord's iconic and zoomed tell which).
  virtual void windowStateChanged(Hwnd) {}
  virtual void windowDestroyed(Hwnd) {}
  virtual void windowTitleChanged(Hwnd) {}
  virtual void captureChanged(Hwnd) {}
  virtual void cursorChanged(Hcursor) {}
  virtual void focusChanged(Hwnd) {}
  // Pixels of the window's surface changed inside `damage` (client coordinates).
  virtual void present(Hwnd, const Rect& /*damage*/) {}

  virtual void windowShapeChanged(Hwnd) {}
  // Whether opacity shows (X11: a compositor runs); the headless screen always composes.
  virtual bool layeredAvailable() { return true; }

  // The folders whose fonts text may use; none means the system's fonts.
  virtual std::vector<std::string> fontFolders() { return {}; }

  // The in-process clipboard took new data (it was emptied while open): a desktop back end
  // offers it to other programs.
  virtual void clipboardTaken(const Clipboard&) {}
  // Whether another program holds the desktop's clipboard (not us), and its text (none when it
  // gives none).
  virtual bool foreignClipboardOwned() { return false; }
  virtual std::optional<std::string> foreignClipboardText() { return std::nullopt; }
};

std::unique_ptr<Backend> makeHeadlessBackend();
// Null when no display can be opened (or the X11 back end is not part of this build).
std::unique_ptr<Backend> makeX11Backend();

}  // namespace plat::ui
