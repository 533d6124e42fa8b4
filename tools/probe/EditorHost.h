// EditorHost: a Linux VST host's way of showing a plug-in's editor, for VarnixProbe and the X11
// tests. Like the hosts that run every editor on a GUI thread of their own, it opens an X
// connection on a thread it starts, makes a 1 x 1 parent window there and sends itself a client
// message; on its arrival it calls effEditOpen (value: its Display*, ptr: the parent's XID),
// sleeps 100 ms, asks effEditGetRect and resizes the parent, then calls effEditIdle every 40 ms.
// effEditClose comes before the parent is destroyed, all from that thread. Clicks and keys go
// through XTest, captures through XGetImage of the parent. Everything else (instantiation,
// parameters, processing) stays with the caller's threads.
//
// The user's hand and eye (clicks, keys, the screen's windows and pixels) use a connection of
// their own and never wait for the GUI thread: a popup menu or a modal dialog of the editor runs
// its loop inside one of the host's editor calls, and stays there until the user answers it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Surface.h"

struct AEffect;

namespace probe {

class EditorHost {
 public:
  struct Timing {
    int settleMs = 100;  // between effEditOpen and effEditGetRect
    int idleMs = 40;     // between two effEditIdle calls
  };

  explicit EditorHost(AEffect* effect);
  EditorHost(AEffect* effect, Timing timing);
  // Closes the editor when it is open and ends the thread.
  ~EditorHost();
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;

  // Starts the GUI thread (at the first call) and opens the editor from it; effEditOpen's answer.
  // False also without a display; error() says why.
  bool open();
  // effEditClose, then the parent is destroyed; true when an editor was open.
  bool close();
  bool isOpen() const;
  // Another plug-in instance for the next open, as one host shows the editors of many on its one
  // GUI thread; false (and nothing changes) while an editor is open.
  bool setEffect(AEffect* effect);
  // When the parent a host hands over is made and shown, from the next open on. Hosts differ:
  // some show it before effEditOpen; some make it, hand its id over and show it only after the
  // open, the rectangle and the resize; some make it just before the open without flushing their
  // connection, so the server learns of it only after the open has answered.
  enum class ParentOrder { kShownBeforeOpen, kShownAfterOpen, kMadeUnsentAtOpen };
  void setParentOrder(ParentOrder order);

  // The size effEditGetRect gave, and the parent's size as the server reports it.
  int width() const;
  int height() const;
  bool parentSize(int& width, int& height);
  // The parent's XID (0 while closed).
  unsigned long parent() const;
  // The number of X windows below the parent, as the server reports them (-1 while closed).
  int childWindows();
  // The windows left below the parent after the last effEditClose, before the parent went.
  int childWindowsAtClose() const;

  // Lets the GUI thread run (and idle) for this long.
  void run(int ms);
  // A click of `button` (1 left, 3 right) at (x, y) of the parent through XTest, the button held
  // for `holdMs` (-1: one idle period; 0: a tap whose press and release both arrive before the
  // editor's next idle), then the idles of `settleMs`.
  bool click(int x, int y, int settleMs = 200, int button = 1, int holdMs = -1);
  // The same at a point of the screen (root coordinates).
  bool clickOnScreen(int x, int y, int settleMs = 200, int button = 1, int holdMs = -1);
  // The left button pressed at (x0, y0) of the parent and moved to (x1, y1) through XTest in
  // `steps` moves an idle period apart, then released there, as a hand turns a knob.
  bool drag(int x0, int y0, int x1, int y1, int steps = 8, int settleMs = 200);
  // A key (an X key symbol) pressed and released with the given modifier keys held (key symbols
  // too, such as XK_Control_L), wherever the keyboard's focus is; then `settleMs`.
  bool pressKey(unsigned long keySymbol, const std::vector<unsigned long>& modifiers = {}, int settleMs = 200);
  // The host takes the keyboard focus to its own window (the parent), as a host does when the
  // pointer leaves the editor or the user clicks into the host.
  bool focusParent();
  // The parent's top-left corner on the screen.
  bool parentOrigin(int& x, int& y);

  // A window directly below the root, as the server reports it.
  struct ScreenWindow {
    unsigned long id = 0;
    std::string className;  // WM_CLASS's class
    bool overrideRedirect = false;
    bool mapped = true;
    int x = 0, y = 0, width = 0, height = 0;
  };
  // The root's mapped children, bottom to top; with `unmapped` also those that exist unseen.
  std::vector<ScreenWindow> screenWindows(bool unmapped = false);
  // What the screen shows in the rectangle (root coordinates).
  bool captureScreen(int x, int y, int width, int height, plat::ui::Surface& out);
  // The parent's pixels (width() x height()).
  bool capture(plat::ui::Surface& out);

  // Runs `call` on the GUI thread between two idles and answers its result: how a host hands
  // effSetProgram and effSetChunk to its GUI thread.
  intptr_t onGuiThread(const std::function<intptr_t()>& call);

  // What the host saw: the thread of its editor calls, the idles it sent, and the X errors since
  // it was made on its own connection and on the others.
  std::thread::id guiThread() const;
  int64_t idles() const;
  int hostErrors() const;
  int otherErrors() const;
  // Counts the errors from now on only: after a check that expected some.
  void forgetErrors();
  const std::string& error() const;

 private:
  struct State;
  std::unique_ptr<State> state;
};

// Number of distinct colours of a surface, so that a blank capture shows in a report.
size_t countColours(const plat::ui::Surface& surface);

}  // namespace probe
