// What tests do with the headless back end: the fake clock, the input timeline, monitors,
// host windows, scripted answers to prompts, captures and counts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Surface.h"
#include "platform/ui/WinConstants.h"

namespace plat::ui::headless {

// True while the layer runs on the headless back end (every call below needs it).
bool isActive();

// ---- the fake clock ----
// Time passes only through `sleep`, through empty peeks (a quantum towards the next
// event or timer) and through getMessage (straight to the next event or timer). Once a loop has
// seen nothing but timers for 60 s of it, each further step also takes its real time (another
// thread's post ends it early), so that threads a busy machine runs late can still post.
uint64_t now();
void setTickCount(uint32_t ms);  // the clock shows this tick count now (wrap tests)
void setQuantum(uint32_t ms);    // 1 ms unless set
// getMessage with nothing scheduled, and a loop past its minute of timers, wait this long (real
// time) for another thread's post before the watchdog ends the process; 5000 ms unless set.
void setRealWaitLimit(uint32_t ms);
// A program run headless against the wall clock: getMessage waits for the next timer in real
// time (a post ends the wait early), so timers fire at their real pace. Off unless set.
void setWallClockPace(bool on);
// Any thread: waits until the owner thread is waiting for other threads' posts.
bool waitUntilBlocked(uint32_t timeoutMs);

// ---- monitors and host windows ----
void setMonitors(const std::vector<MonitorInfo>& monitors);  // one 1920 x 1080 monitor by default
// A window of a pretend host (class `className`): our windows may live inside it, but it
// refuses to move, resize or be destroyed. `rect` is on the screen, or in the parent's area.
Hwnd hostWindow(const Rect& rect, std::string_view className, Hwnd parent = Hwnd());
uintptr_t nativeIdOf(Hwnd host);
// Another program takes the activation: our active window and the application lose it.
void activateOtherApplication();

// ---- the input timeline ----
// Events are scheduled from the end of the timeline (or now, when that lies behind) and reach
// the windows when the clock gets there, through the same raw-input path as a display's.
enum class Button { Left = 0, Right = 1, Middle = 2 };
enum class KeySide { Standard, Extended, Plain };  // extended: cursor block, right-hand keys
void moveTo(Point screen);
void press(Button button = Button::Left);
void release(Button button = Button::Left);
void click(Point screen, Button button = Button::Left);  // move, press, release 10 ms later
// Move and press at `from`, `steps` moves evenly spread over `ms` ending at `to`, release.
void drag(Point from, Point to, int32_t steps, uint32_t ms, Button button = Button::Left);
void wheel(Point screen, int32_t delta);
void keyDown(uint32_t vk, KeySide side = KeySide::Standard);
void keyUp(uint32_t vk, KeySide side = KeySide::Standard);
void key(uint32_t vk, KeySide side = KeySide::Standard);  // down, up 10 ms later
// Every character by its key (with Shift as needed); Latin-1 characters without a key of
// their own come as VK_PACKET. False (nothing scheduled) for text outside Latin-1.
bool typeText(std::string_view utf8);
void wait(uint32_t ms);
// Files dropped from another program at this point, when the timeline gets there; the effect
// each drop took is kept in order.
void externalDrop(Point screen, std::vector<DroppedFile> files, uint32_t keyState = 0);
const std::vector<uint32_t>& externalDropEffects();
size_t pendingEvents();

// ---- scripted answers ----
// Prompts take answers in order; an unanswered prompt or an unused answer is a failure,
// told to the reporter (a test installs one that fails the test; stderr otherwise).
void setFailureReporter(std::function<void(const std::string&)> reporter);
void answerMessageBox(int32_t button, std::string textContains = {});
struct Prompt {
  Hwnd owner;
  std::string text;
  std::string caption;
  uint32_t type = 0;
};
const std::vector<Prompt>& prompts();
// A file dialog's answer: the folders passed through on the way (told to the listener), the
// paths chosen (none, or `accept` false, cancels) and the file type picked (-1 keeps it). The
// scripted dialog is a window of its own, unparented: the listener hears `dialogShown` first.
struct FileDialogAnswer {
  bool accept = true;
  std::vector<std::string> paths;
  int32_t filterIndex = -1;
  std::vector<std::string> visitFolders;
};
// What the user does besides: with `pressCreate` the Create button is pressed (where the listener
// offers it) in the last folder visited, else the request's, and a folder made is visited next;
// `position` is where the dialog was when it closed.
struct FileDialogActions {
  bool pressCreate = false;
  std::optional<Point> position;
};
void answerFileDialog(FileDialogAnswer answer, FileDialogActions actions = {});
void answerColorDialog(bool accept, ColorRef color = 0);
// A popup menu's choice: an item id in decimal, a path of plain labels ("Edit/Undo"), "#n" the
// n-th selectable item (from 1), or empty to close it without a choice.
void answerPopupMenu(std::string choice);
const std::vector<FileDialogRequest>& fileDialogs();  // every file dialog asked, in order
// Reports every answer left unused and drops it; true when none was left.
bool checkAnswersUsed();

// ---- drawing ----
// Turns alphaBlend and transparentBlt on or off, as a system without them would have it.
void setBlendingFunctions(bool alphaBlend, bool transparentBlt);
// The display's bits per pixel as window and screen contexts report it (24 unless set); 8 or
// fewer makes it a palette device with the system's 256 colours.
void setDisplayDepth(int32_t bitsPerPixel);

// ---- inspection ----
size_t countGdiObjects();  // pens, brushes, fonts, bitmaps, regions and palettes alive, stock ones aside
size_t countWindows();
size_t countTimers();
size_t countWindowPixelBytes();  // of our windows' surfaces made so far (a window makes its own at first paint)
Surface capture(Hwnd hwnd);  // the window with its visible children
Surface captureScreen();     // every visible window on the virtual screen, by z-order
// The cursor last shown while the pointer was over the window (its top-level window), or null.
Hcursor cursorOver(Hwnd hwnd);

}  // namespace plat::ui::headless
