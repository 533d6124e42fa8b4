// The X11 back end with another program answering on its own thread and connection: text it
// owns pastes into our Edit, and files it drops by XDND reach our drop target as CF_HDROP.
#include "tests/platform/ui/x11/X11Fixture.h"
// clang-format off
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
// clang-format on

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/shell/Clipboard.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/TestFolders.h"
#include "tests/platform/ui/x11/OtherClient.h"

namespace x11_test {
namespace {

class ConcurrentX11 : public X11Test {};

// The owner's callbacks run on its own thread while this thread waits inside the clipboard calls.
// They hold text by reference, which works because text is declared before owner and owner's
// destructor joins the thread.
TEST_F(ConcurrentX11, TextAnotherProgramOwnsPastesIntoOurEdit) {
  const std::string text = "from the other program \xC3\xA9";
  OtherProgram owner(
      [&](Display* d, Window, XEvent& e) {
        if (e.type != SelectionRequest) return;
        const XSelectionRequestEvent& r = e.xselectionrequest;
        // Only UTF8_STRING gets the bytes. Another target is answered with type None, which sends
        // a SelectionNotify without a property, so the asker learns of the refusal at once instead
        // of waiting for a time-out.
        if (r.target == XInternAtom(d, "UTF8_STRING", False)) answer(d, r, r.target, 8, text.data(), static_cast<int>(text.size()));
        else answer(d, r, None, 8, nullptr, 0);
      },
      [](Display* d, Window w) { XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), w, CurrentTime); });
  // ready follows the start callback and an XSync, so the server already knows the new owner
  // before our side asks for the first time.
  ASSERT_TRUE(owner.ready);

  const Hwnd top = window(WS_POPUP | WS_CAPTION, 0, Rect{100, 100, 400, 200});
  EXPECT_TRUE(isClipboardFormatAvailable(CF_TEXT)) << "asked with the clipboard closed";
  std::string shellText;
  EXPECT_TRUE(plat::shell::getClipboardText(shellText));
  EXPECT_EQ(shellText, text) << "the system helpers read the same clipboard";
  const Hwnd edit = createWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, top);
  ASSERT_TRUE(edit);
  sendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(getWindowText(edit), text);
  EXPECT_FALSE(clipboard().owner()) << "the clipboard's data is another program's";

  // Our own copy takes the clipboard back.
  ASSERT_TRUE(clipboard().putText(top, "ours"));
  // The other program is still running and would answer with its own text, so reading "ours" shows
  // that the request no longer goes to it.
  EXPECT_EQ(clipboard().takeText(top), std::optional<std::string>("ours"));
  EXPECT_EQ(x11::errorCount(), 0u);
}

TEST_F(ConcurrentX11, AnOwnerThatNeverAnswersIsAskedOnceAndNotAtAllForOurCopy) {
  // Counted on the other program's thread and read on this one, hence atomic.
  std::atomic<int> requests{0};
  OtherProgram silent([&](Display*, Window, XEvent& e) { requests += e.type == SelectionRequest ? 1 : 0; },
                      [](Display* d, Window w) { XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), w, CurrentTime); });
  ASSERT_TRUE(silent.ready);
  const Hwnd top = window(WS_POPUP | WS_CAPTION, 0, Rect{100, 100, 400, 200});
  // The owner takes the request but sends no SelectionNotify, so this call returns only once its
  // own wait has run out, and gives no text rather than an empty one.
  EXPECT_EQ(clipboard().takeText(top), std::nullopt);
  EXPECT_EQ(requests.load(), 1) << "no second try after a second without an answer";
  ASSERT_TRUE(clipboard().putText(top, "ours"));
  EXPECT_EQ(clipboard().takeText(top), std::optional<std::string>("ours"));
  // Gives a late request time to show up: the other thread looks for events at least every 10 ms,
  // so 20 ms of pumping would let it count one.
  pumpFor(20);
  EXPECT_EQ(requests.load(), 1) << "a copy of ours never reads the other program's data";
}

TEST_F(ConcurrentX11, AtTheEndOurTextGoesToTheClipboardManager) {
  // saved and pending are plain variables used by the manager's thread. saved is filled before the
  // atomic done is set, so once done reads true this thread sees the whole text.
  std::string saved;
  std::atomic<bool> done{false};
  XSelectionRequestEvent pending{};
  OtherProgram manager(
      [&](Display* d, Window w, XEvent& e) {
        const Atom property = XInternAtom(d, "MANAGER_COPY", False);
        // Saving takes two exchanges. The manager receives SAVE_TARGETS, keeps that request in
        // pending, and asks the owner for the text; the reply arrives later as a SelectionNotify,
        // and only then is the first request answered. Our side must therefore serve the text
        // while it still waits for its own answer.
        if (e.type == SelectionRequest && e.xselectionrequest.target == XInternAtom(d, "SAVE_TARGETS", False)) {
          // Before answering, the manager copies what the clipboard's owner holds.
          pending = e.xselectionrequest;
          XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "UTF8_STRING", False), property, w, CurrentTime);
          // A refused conversion comes back with property None and does not match here, so done
          // stays false and the test fails.
          XFlush(d);
        } else if (e.type == SelectionNotify && e.xselection.property == property) {
          Atom type = None;
          int format = 0;
          unsigned long items = 0, after = 0;
          unsigned char* data = nullptr;
          // The length counts 32-bit units, so 1 << 20 reads up to 4 MiB in one go. True deletes
          // the property once it has been read to its end. Text comes in format 8, where items is
          // the number of bytes.
          XGetWindowProperty(d, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &items, &after, &data);
          if (data) {
            saved.assign(reinterpret_cast<char*>(data), items);
            XFree(data);
          }
          // An empty property of type NULL reports success, whereas type None would mean refusal.
          answer(d, pending, XInternAtom(d, "NULL", False), 32, nullptr, 0);
          done = true;
        }
      },
      [](Display* d, Window w) { XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD_MANAGER", False), w, CurrentTime); });
  ASSERT_TRUE(manager.ready);
  const Hwnd top = window(WS_POPUP | WS_CAPTION, 0, Rect{100, 100, 400, 200});
  ASSERT_TRUE(clipboard().putText(top, "kept after we go"));
  // The hand-over happens inside this call, so the manager must still be running. TearDown calls
  // shutdown a second time, after the layer has already gone.
  shutdown();
  EXPECT_TRUE(done.load());
  manager.stop = true;
  EXPECT_EQ(saved, "kept after we go");
}

TEST_F(ConcurrentX11, GetMessageWaitsForTimersAndOtherThreadsPosts) {
  const Hwnd h = window(WS_POPUP | WS_CAPTION, 0, Rect{100, 100, 200, 200});
  // Handles the messages left from creating and showing the window, so that the waits below are
  // ended by the timer and the post rather than by leftovers.
  pumpFor(50);
  setTimer(h, 7, 30);
  Msg msg;
  const auto begun = std::chrono::steady_clock::now();
  // Other messages may still come first; they are dispatched and the wait goes on. msg keeps the
  // last one, so its wParam can be checked after the loop.
  do {
    ASSERT_TRUE(getMessage(msg, Hwnd(), 0, 0));
    dispatchMessage(msg);
  } while (msg.message != WM_TIMER);
  EXPECT_EQ(msg.wParam, 7u);
  // The clock starts just after setTimer, so slightly less than the timer's 30 ms may be measured;
  // 25 ms leaves room for that and still rules out a getMessage that returns at once.
  EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(25));
  // Without this the timer would keep waking the second loop, and the post from the other thread
  // would not be what ends its wait.
  killTimer(h, 7);

  std::thread poster([h] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    postMessage(h, WM_USER + 5, 55, 0);
  });
  do {
    ASSERT_TRUE(getMessage(msg, Hwnd(), 0, 0));
    dispatchMessage(msg);
  } while (msg.message != WM_USER + 5);
  poster.join();
  EXPECT_EQ(msg.wParam, 55u);
}

TEST_F(ConcurrentX11, AMessageBoxTakesTheKeysOfTheDisplay) {
  std::atomic<bool> answered{false};
  // The user: presses N (for "No") until the box has gone.
  std::thread user([&] {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    const KeyCode n = XKeysymToKeycode(d, XK_n);
    // The box may not be up at the first press, so the key is repeated every 100 ms, up to 50
    // times or about five seconds. The flag is read again after the sleep to avoid typing into
    // whatever follows the box.
    for (int i = 0; i < 50 && !answered; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (answered) break;
      XTestFakeKeyEvent(d, n, True, 0);
      XTestFakeKeyEvent(d, n, False, 0);
      XSync(d, False);
    }
    XCloseDisplay(d);
  });
  // Blocks this thread until a button is chosen, which is why the keys have to come from another
  // thread with its own connection.
  const int32_t result = messageBox(Hwnd(), "Save the changes?", "x11 test", MB_YESNO);
  // Must be set before the join, or the user thread would go on pressing keys until its 50 rounds
  // are over.
  answered = true;
  user.join();
  EXPECT_EQ(result, IDNO);
  EXPECT_EQ(x11::errorCount(), 0u);
}

TEST_F(ConcurrentX11, TheSizeGripResizesItsWindowOnTheDisplay) {
  const Hwnd top = window(WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, Rect{300, 300, 500, 450});
  // The window is 200 by 150, so a 16-pixel grip at (184, 134) fills its lower right corner. On
  // the screen its centre is (300 + 192, 300 + 142) = (492, 442), where the drag begins.
  const Hwnd grip = createWindowEx(0, "Scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP, 184, 134, 16, 16, top);
  ASSERT_TRUE(grip);
  ASSERT_TRUE(waitViewable(static_cast<Window>(x11::nativeWindowOf(top))));
  // The user drags the grip 60 by 40 pixels while the loop runs.
  std::thread user([] {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    const int screen = DefaultScreen(d);
    XTestFakeMotionEvent(d, screen, 492, 442, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    // Four steps of (15, 10) with 30 ms between them end at (552, 482). The size grows from 200 by
    // 150 to 260 by 190 while the upper left corner stays put.
    for (int step = 1; step <= 4; ++step) XTestFakeMotionEvent(d, screen, 492 + 15 * step, 442 + 10 * step, 30);
    XTestFakeButtonEvent(d, 1, False, 30);
    XSync(d, False);
    XCloseDisplay(d);
  });
  // The width alone could be right before the button is released; an empty capture shows that the
  // drag has ended too.
  ASSERT_TRUE(pumpUntil([&] {
    Rect r;
    return getWindowRect(top, r) && r.width() == 260 && getCapture() == Hwnd();
  }));
  user.join();
  Rect r;
  ASSERT_TRUE(getWindowRect(top, r));
  EXPECT_EQ(r, (Rect{300, 300, 560, 490}));
  // The server takes the new size once the configure request reaches it.
  XWindowAttributes a{};
  EXPECT_TRUE(pumpUntil([&] {
    return XGetWindowAttributes(other, static_cast<Window>(x11::nativeWindowOf(top)), &a) && a.width == 260 &&
           a.height == 190;
  }));
  EXPECT_EQ(a.width, 260);
  EXPECT_EQ(a.height, 190);
  EXPECT_EQ(x11::errorCount(), 0u);
}

// What a drop target of ours was given.
class RecordingTarget final : public DropTarget {
 public:
  HRESULT dragEnter(DataObject&, uint32_t, Point, uint32_t& effect) override {
    effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT dragOver(uint32_t, Point, uint32_t& effect) override {
    effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT dragLeave() override { return S_OK; }
  HRESULT drop(DataObject& data, uint32_t, Point screen, uint32_t& effect) override {
    // Only the formats the data offers are stored, and nothing is cleared first, so a target used
    // for two drops keeps the older values unless the test empties them.
    if (std::optional<std::string> list = data.getData(CF_HDROP)) hdrop = *list;
    if (std::optional<std::string> dropped = data.getData(CF_TEXT)) text = *dropped;
    at = screen;
    effect = DROPEFFECT_COPY;
    return S_OK;
  }
  std::string hdrop;
  std::string text;
  Point at;
};

TEST_F(ConcurrentX11, FilesDroppedByXdndArriveAsAFileListWithFolderFlags) {
  const std::string folder = testing_support::makeTempFolder("xdnd");
  testing_support::writeFile(folder + "/a b.txt", "a");
  testing_support::writeFile(folder + "/c.txt", "c");
  testing_support::writeFile(folder + "/sub/inner.txt", "i");
  // Five lines of which three name files: the comment and the http address must be skipped, %20
  // decoded to a space, and the host localhost taken as this machine. The folder comes last, at
  // index 2.
  const std::string uris = "# dropped\r\nfile://" + folder + "/a%20b.txt\r\nfile://localhost" + folder + "/c.txt\r\n" +
                           "http://example.com/not-a-file\r\nfile://" + folder + "/sub\r\n";

  const Hwnd top = window(WS_POPUP | WS_CAPTION, 0, Rect{200, 200, 500, 400});
  RecordingTarget target;
  ASSERT_EQ(registerDragDrop(top, &target), S_OK);
  const auto ours = static_cast<Window>(x11::nativeWindowOf(top));
  ASSERT_TRUE(waitViewable(ours));
  const XdndOutcome outcome = dropOn(ours, "text/uri-list", uris);
  ASSERT_TRUE(outcome.finished);

  EXPECT_EQ(outcome.accepted, 1);
  EXPECT_EQ(outcome.action, XInternAtom(other, "XdndActionCopy", False));
  // The source sends its default point as root coordinates packed into one long, (300 << 16) |
  // 310, so the target must get it back unpacked and not made relative to the window at (200,
  // 200).
  EXPECT_EQ(target.at.x, 300);
  EXPECT_EQ(target.at.y, 310);
  const std::vector<DroppedFile> files = parseHDrop(target.hdrop);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].path, folder + "/a b.txt");
  EXPECT_EQ(files[1].path, folder + "/c.txt");
  EXPECT_EQ(files[2].path, folder + "/sub");
  EXPECT_FALSE(files[0].folder);
  EXPECT_FALSE(files[1].folder);
  EXPECT_TRUE(files[2].folder);
  EXPECT_EQ(dragQueryFileAttributes(target.hdrop, 2), static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY));
  // The registration holds a pointer to the local target, while the window lives on until
  // TearDown.
  revokeDragDrop(top);
  EXPECT_EQ(x11::errorCount(), 0u);
}

TEST_F(ConcurrentX11, TextDroppedByXdndArrivesAsText) {
  const Hwnd top = window(WS_POPUP | WS_CAPTION, 0, Rect{200, 200, 500, 400});
  RecordingTarget target;
  ASSERT_EQ(registerDragDrop(top, &target), S_OK);
  const auto ours = static_cast<Window>(x11::nativeWindowOf(top));
  ASSERT_TRUE(waitViewable(ours));
  const XdndOutcome outcome = dropOn(ours, "UTF8_STRING", "dropped caf\xC3\xA9");
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.accepted, 1);
  // The source sends 13 bytes without a terminator, the last letter taking two of them; as CF_TEXT
  // they arrive with a NUL added, 14 in all.
  EXPECT_EQ(target.text, std::string("dropped caf\xC3\xA9") + '\0');
  EXPECT_TRUE(target.hdrop.empty());

  // A uri-list without a local file gives nothing to drop: refused.
  target.text.clear();
  // RecordingTarget accepts whatever it is offered, so a refusal here has to come from the layer
  // itself.
  const XdndOutcome refused = dropOn(ours, "text/uri-list", "http://example.com/x\r\n");
  ASSERT_TRUE(refused.finished);
  EXPECT_EQ(refused.accepted, 0);
  EXPECT_TRUE(target.text.empty());
  revokeDragDrop(top);
}

}  // namespace
}  // namespace x11_test
