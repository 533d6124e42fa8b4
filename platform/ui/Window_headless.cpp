// The headless back end: a fake clock, the input timeline, the watchdog, scripted answers,
// configurable monitors, pretend host windows and captures.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

#include "platform/ui/Headless.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/WindowCore.h"

namespace plat::ui {

namespace {

// Runs the window core without a display, on a counter for a clock and a timeline of raw events
// that reach the core once the clock gets to them. The calls in namespace headless append events
// at a moving schedule time, queue answers for dialogs, and count or capture what exists. Message
// loops drive it through readEvents, idlePeek and waitForWork, which move the clock and add up
// idle time until a watchdog aborts the process. Captures are composed from the windows' own
// surfaces, parents before children.
constexpr uint64_t kWatchdogMs = 60000;
// Fake time between the press and the release of a click or key, and again after the release.
constexpr uint32_t kStepMs = 10;

// One entry of the timeline. For a drop, value holds the key state and the files wait in the
// separate drops queue.
struct RawEvent {
  enum Kind { Motion, Button, Wheel, Key, Drop };
  explicit RawEvent(Kind k) : kind(k) {}
  Kind kind;
  uint64_t time = 0;
  Point point;
  int32_t value = 0;  // button, wheel delta or virtual key
  bool down = false;
  bool extended = false;
  // For VK_PACKET this is the character itself, see typeText.
  uint32_t scan = 0;
};

// One scripted reply, with fields shared between kinds: button doubles as the accept flag of a
// colour dialog, and textContains as the choice of a popup menu.
struct Answer {
  enum Kind { MessageBox, FileDialog, ColorDialog, PopupMenu };
  Kind kind = MessageBox;
  int32_t button = 0;
  std::string textContains;
  headless::FileDialogAnswer file;
  ColorRef color = 0;
  headless::FileDialogActions actions;
};

const char* kindName(Answer::Kind k) {
  switch (k) {
    case Answer::MessageBox: return "a message box";
    case Answer::FileDialog: return "a file dialog";
    case Answer::PopupMenu: return "a popup menu";
    default: return "a colour dialog";
  }
}

const char* typeName(uint32_t type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return "MB_OK";
    case MB_OKCANCEL: return "MB_OKCANCEL";
    case MB_ABORTRETRYIGNORE: return "MB_ABORTRETRYIGNORE";
    case MB_YESNOCANCEL: return "MB_YESNOCANCEL";
    case MB_YESNO: return "MB_YESNO";
    case MB_RETRYCANCEL: return "MB_RETRYCANCEL";
    default: return "an unknown button set";
  }
}

// Checks a scripted button against the button set; the mask strips the icon and default-button
// bits first. An unknown set offers nothing.
bool offers(uint32_t type, int32_t button) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return button == IDOK;
    case MB_OKCANCEL: return button == IDOK || button == IDCANCEL;
    case MB_ABORTRETRYIGNORE: return button == IDABORT || button == IDRETRY || button == IDIGNORE;
    case MB_YESNOCANCEL: return button == IDYES || button == IDNO || button == IDCANCEL;
    case MB_YESNO: return button == IDYES || button == IDNO;
    case MB_RETRYCANCEL: return button == IDRETRY || button == IDCANCEL;
    default: return false;
  }
}

}  // namespace

class HeadlessBackend final : public Backend {
 public:
  BackendKind kind() const override { return BackendKind::Headless; }
  uint64_t now() override { return clock; }
  // Returns at once; only the clock moves, and events that fall due meanwhile are delivered at the
  // next readEvents.
  void sleep(uint32_t ms) override { clock += ms; }

  void readEvents(WindowCore& core) override {
    // Looks only at the front, so the timeline has to be in time order; cursor() sees to that for
    // appended events.
    while (!timeline.empty() && timeline.front().time <= clock) {
      // Copied and removed before delivery, because a window called from here may pump messages
      // and come back into readEvents, which would deliver the same event again.
      const RawEvent e = timeline.front();
      timeline.pop_front();
      quiet();
      switch (e.kind) {
        case RawEvent::Motion: core.rawMotion(e.point, e.time); break;
        case RawEvent::Button: core.rawButton(e.point, e.value, e.down, e.time); break;
        case RawEvent::Wheel: core.rawWheel(e.point, e.value, e.time); break;
        case RawEvent::Key: core.rawKey(static_cast<uint32_t>(e.value), e.extended, e.scan, e.down, e.time); break;
        case RawEvent::Drop: {
          // File lists are matched to drop events by order alone: one list for each event, queued
          // by externalDrop.
          const std::vector<DroppedFile> files = std::move(drops.front());
          drops.pop_front();
          dropEffects.push_back(deliverExternalDrop(e.point, files, static_cast<uint32_t>(e.value)));
          break;
        }
      }
    }
  }

  void idlePeek(WindowCore& core, std::optional<uint64_t> nextDue) override {
    uint64_t step = quantum;
    const std::optional<uint64_t> next = nextWake(nextDue);
    // Stops the step at the next event or timer so that it is not overshot: at clock 100 with
    // quantum 10 and something due at 104, the step is 4.
    if (next && *next > clock) step = std::min<uint64_t>(step, *next - clock);
    // A false answer means another thread posted, so the clock stays and the caller can look at
    // its queue first.
    if (idleMs + step >= kWatchdogMs && !passInRealTime(core, step, "polled")) return;
    clock += step;
    idleMs += step;
  }

  // Three ways to wait: in real time when wallClockPace is on, by jumping the clock to the next
  // event or timer, or, with neither scheduled, by blocking for real until another thread posts.
  void waitForWork(WindowCore& core, std::optional<uint64_t> nextDue, int wakeFd) override {
    const std::optional<uint64_t> next = nextWake(nextDue);
    if (next && wallClockPace) {
      // A program that runs against the wall clock: the wait is real, and only a post or the
      // due time ends it.
      if (*next > clock) {
        const auto start = std::chrono::steady_clock::now();
        pollfd fd{wakeFd, POLLIN, 0};
        const int ready = poll(&fd, 1, static_cast<int>(std::min<uint64_t>(*next - clock, INT32_MAX)));
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // A post moves the clock by the real time waited, but not past the due time; otherwise it
        // lands exactly on it. From 1000 with 1500 due, a post after 200 ms gives 1200.
        clock = ready > 0 ? std::min<uint64_t>(*next, clock + static_cast<uint64_t>(waited.count())) : *next;
      }
      // Real waits do not add to the idle time, so the watchdog leaves wall-clock programs alone.
      quiet();
      return;
    }
    if (next) {
      if (*next > clock) {
        const uint64_t step = *next - clock;
        if (idleMs + step >= kWatchdogMs && !passInRealTime(core, step, "waited")) return;
        // Jumps add up until quiet() resets them: sixty timer waits of 1000 ms with no other
        // activity reach kWatchdogMs.
        idleMs += step;
        clock = *next;
      }
      return;
    }
    {
      std::lock_guard<std::mutex> lock(blockedMutex);
      // Announces to waitUntilBlocked on another thread that this loop now depends on a post. The
      // flag changes under the mutex, so the waiter cannot miss it.
      blocked = true;
    }
    blockedChanged.notify_all();
    pollfd fd{wakeFd, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(realWaitLimit));
    {
      std::lock_guard<std::mutex> lock(blockedMutex);
      blocked = false;
    }
    // No post came within realWaitLimit, and nothing on the fake clock could ever end this wait.
    if (ready <= 0) {
      char what[96];
      std::snprintf(what, sizeof what, "waited %u ms (real time) in getMessage with nothing scheduled", realWaitLimit);
      fail(core, what);
    }
  }

  void noteActivity() override { quiet(); }

  std::vector<MonitorInfo> monitors() override { return screens; }
  // Only Debian's Liberation and DejaVu fonts, so that no text result depends on the machine.
  std::vector<std::string> fontFolders() override {
    return {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/dejavu"};
  }

  bool foreignWindowRect(uintptr_t, Rect&) override { return false; }
  uintptr_t componentWindowId(WindowCore& core, Hwnd hwnd) override {
    WindowRecord* w = core.find(hwnd);
    if (!w) return 0;
    // Made on first request and then kept, so the id stays the same for the life of the record.
    // hostWindow draws from the same counter, which keeps the two kinds of id apart.
    if (!w->nativeId) w->nativeId = nextNativeId++;
    return w->nativeId;
  }

  int32_t messageBox(Hwnd owner, std::string_view text, std::string_view caption, uint32_t type) override {
    // Recorded before the answer is looked up, so prompts() also lists boxes that nobody answered.
    asked.push_back(headless::Prompt{owner, std::string(text), std::string(caption), type});
    const std::string shown = "message box \"" + std::string(caption) + "\": \"" + std::string(text) + "\"";
    if (answers.empty()) {
      report("unanswered prompt: " + shown);
      return 0;
    }
    if (answers.front().kind != Answer::MessageBox) {
      report("the answer meant for " + std::string(kindName(answers.front().kind)) + " met " + shown);
      // The misplaced answer is used up; left at the front it would meet each later message box as
      // well.
      answers.pop_front();
      return 0;
    }
    const Answer answer = answers.front();
    answers.pop_front();
    if (!answer.textContains.empty() && std::string_view(text).find(answer.textContains) == std::string_view::npos) {
      // Wrong text is reported, but the answer still applies so that the program under test can go
      // on.
      report("the answer meant for a message box saying \"" + answer.textContains + "\" met " + shown);
    }
    if (!offers(type, answer.button)) {
      report("answer " + std::to_string(answer.button) + " is not a button of " + typeName(type) + " in " + shown);
      return 0;
    }
    return answer.button;
  }

  std::optional<FileDialogResult> scriptedFileDialog(const FileDialogRequest& request, FileDialogListener* listener) override {
    fileRequests.push_back(request);
    FileDialogResult result;
    result.filterIndex = request.filterIndex;
    const std::string shown = "file dialog \"" + request.title + "\"";
    if (answers.empty() || answers.front().kind != Answer::FileDialog) {
      // Without a fitting answer the dialog reports a failure and returns a result that was not
      // accepted.
      report(answers.empty() ? "unanswered prompt: " + shown
                             : "the answer meant for " + std::string(kindName(answers.front().kind)) + " met " + shown);
      if (!answers.empty()) answers.pop_front();
      return result;
    }
    // Copied out and removed before the listener runs, since its code may open another prompt that
    // takes the next answer.
    const headless::FileDialogAnswer answer = answers.front().file;
    const headless::FileDialogActions actions = answers.front().actions;
    answers.pop_front();
    if (listener) {
      listener->dialogShown(Hwnd());
      for (const std::string& folder : answer.visitFolders) listener->folderChanged(folder);
      // The folder on view is the last one visited, or the requested one if there was no visit; a
      // folder is created in that one.
      const std::string shownFolder = answer.visitFolders.empty() ? request.folder : answer.visitFolders.back();
      if (actions.pressCreate && listener->canCreateIn(shownFolder)) {
        const std::string made = listener->createIn(shownFolder);
        if (!made.empty()) listener->folderChanged(made);
      }
    }
    result.position = actions.position;
    // Accepting without naming a path counts as cancelling.
    result.accepted = answer.accept && !answer.paths.empty();
    if (result.accepted) result.paths = answer.paths;
    // A negative index keeps the filter the request came with.
    if (answer.filterIndex >= 0) result.filterIndex = answer.filterIndex;
    return result;
  }

  std::optional<ColorDialogResult> scriptedColorDialog(const ColorDialogRequest& request) override {
    ColorDialogResult result;
    result.custom = request.custom;
    if (answers.empty() || answers.front().kind != Answer::ColorDialog) {
      report(answers.empty() ? std::string("unanswered prompt: colour dialog")
                             : "the answer meant for " + std::string(kindName(answers.front().kind)) + " met a colour dialog");
      if (!answers.empty()) answers.pop_front();
      return result;
    }
    result.accepted = answers.front().button != 0;
    // A cancelled dialog hands back the initial colour, not the scripted one.
    result.color = result.accepted ? answers.front().color : request.initial;
    answers.pop_front();
    return result;
  }

  // No value tells the caller to run the popup itself, while an empty string ends it without a
  // choice after a failure was reported.
  std::optional<std::string> scriptedPopupMenu(Hmenu) override {
    // No answer but input on the way: the popup runs on the timeline.
    if (answers.empty() && !timeline.empty()) return std::nullopt;
    if (answers.empty() || answers.front().kind != Answer::PopupMenu) {
      report(answers.empty() ? std::string("unanswered prompt: popup menu")
                             : "the answer meant for " + std::string(kindName(answers.front().kind)) + " met a popup menu");
      if (!answers.empty()) answers.pop_front();
      return std::string();
    }
    std::string choice = answers.front().textContains;
    answers.pop_front();
    return choice;
  }

  // Goes to the core at once with the current time, ahead of events still on the timeline.
  void warpPointer(WindowCore& core, Point screen) override { core.rawMotion(screen, clock); }

  // Also counts events that are due but not yet read. With cursorPos at (10, 10) and an unread
  // motion to (50, 60) already due, the answer is (50, 60). Later events do not count, and the
  // time order lets the loop stop at the first of them.
  Point pointerPosition(WindowCore& core) override {
    Point at = core.cursorPos;
    for (const RawEvent& e : timeline) {
      if (e.time > clock) break;
      if (e.kind != RawEvent::Key && e.kind != RawEvent::Drop) at = e.point;
    }
    return at;
  }

  // Answers left over at the end are reported even if checkAnswersUsed was never called.
  ~HeadlessBackend() override { checkAnswers(); }

  // ---- what the headless calls reach
  void schedule(RawEvent e) { timeline.push_back(e); }
  // The time at which the next event is scheduled, returned by reference so that callers can
  // advance it. It is pulled up to the clock first: 120 with the clock at 300 becomes 300. As
  // events are appended at this time, the timeline stays sorted.
  uint64_t& cursor() {
    scheduleAt = std::max(scheduleAt, clock);
    return scheduleAt;
  }

  void report(const std::string& failure) {
    if (reporter) reporter(failure);
    else std::fprintf(stderr, "headless: %s\n", failure.c_str());
  }

  bool checkAnswers() {
    const bool none = answers.empty();
    for (const Answer& a : answers) {
      if (a.kind != Answer::MessageBox) report(std::string("unused answer for ") + kindName(a.kind));
      else report("unused answer " + std::to_string(a.button) + (a.textContains.empty() ? "" : " for \"" + a.textContains + "\""));
    }
    // Cleared so that the same leftovers are not reported again by the destructor.
    answers.clear();
    return none;
  }

  // Runs on another thread than the loop. The predicate also covers a loop that blocked before
  // this call, whose notification has already passed.
  bool waitBlocked(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(blockedMutex);
    return blockedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return blocked; });
  }

  uint64_t clock = 0;
  uint64_t scheduleAt = 0;
  uint32_t quantum = 1;
  // Real milliseconds, used twice: for a wait with nothing scheduled, and for the extra time
  // passInRealTime grants.
  uint32_t realWaitLimit = 5000;
  bool wallClockPace = false;
  // Fake time passed since the last activity; kWatchdogMs is compared with this.
  uint64_t idleMs = 0;
  // When the extra real time began; empty until the fake minute is used up, and again after any
  // activity.
  std::optional<std::chrono::steady_clock::time_point> stalledSince;
  std::deque<RawEvent> timeline;
  std::deque<Answer> answers;
  std::vector<headless::Prompt> asked;
  std::vector<FileDialogRequest> fileRequests;
  std::deque<std::vector<DroppedFile>> drops;
  std::vector<uint32_t> dropEffects;
  std::function<void(const std::string&)> reporter;
  std::vector<MonitorInfo> screens{MonitorInfo{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1080}, MONITORINFOF_PRIMARY}};
  uintptr_t nextNativeId = 0x400001;

 private:
  void quiet() {
    idleMs = 0;
    stalledSince.reset();
  }

  // A minute of fake time went by with nothing but timers. The loop may be waiting for another
  // thread (a listener's post, a worker's flag) that a busy machine has not run yet: the fake
  // clock outruns any real thread. From here on the step takes its real time, or less when
  // another thread posts (false: the clock stays), so the others get the processor; the watchdog
  // ends the loop only once realWaitLimit of real time passed like that as well.
  bool passInRealTime(WindowCore& core, uint64_t step, const char* how) {
    const auto now = std::chrono::steady_clock::now();
    if (!stalledSince) stalledSince = now;
    const auto stalled =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - *stalledSince).count());
    if (stalled >= realWaitLimit) {
      char what[128];
      std::snprintf(what, sizeof what, "%s for 60 s of fake time and %u ms of real time with nothing scheduled", how,
                    realWaitLimit);
      fail(core, what);
    }
    // The subtraction cannot wrap, because reaching the limit has ended the process above. With a
    // limit of 5000, 4990 already spent and a step of 50, the wait is 10 ms.
    const uint64_t wait = std::min({step, realWaitLimit - stalled, uint64_t{INT32_MAX}});
    pollfd fd{core.wakeFd, POLLIN, 0};
    // A post makes poll return a positive count, hence false. The counter is not read here, so the
    // next drainOtherThreads finds it.
    return poll(&fd, 1, static_cast<int>(wait)) <= 0;
  }

  // The earlier of the next timer and the first event on the timeline; no value means that only
  // another thread can bring work.
  std::optional<uint64_t> nextWake(std::optional<uint64_t> nextDue) const {
    std::optional<uint64_t> next = nextDue;
    if (!timeline.empty() && (!next || timeline.front().time < *next)) next = timeline.front().time;
    return next;
  }

  [[noreturn]] void fail(WindowCore& core, const char* what) {
    const char* loop = core.loopNames.empty() ? "a message loop" : core.loopNames.back();
    // The window holding the capture is named first, then the focus, then the active one, as a
    // stuck drag or modal loop shows best in that order.
    const Hwnd window = core.capture ? core.capture : core.focus ? core.focus : core.active;
    std::fprintf(stderr, "watchdog: %s %s; window %s\n", loop, what, core.describe(window).c_str());
    std::fflush(stderr);
    std::abort();
  }

  std::mutex blockedMutex;
  std::condition_variable blockedChanged;
  bool blocked = false;
};

// The part of a window placed at `at` that shows inside `clip`: its rectangle cut by its shape.
Region windowShownArea(const WindowRecord& w, Point at, const Region& clip) {
  Region area(Rect{at.x, at.y, at.x + w.rect.width(), at.y + w.rect.height()});
  area.intersect(clip);
  if (w.shape) {
    Region shape = *w.shape;
    shape.offset(at.x, at.y);
    area.intersect(shape);
  }
  return area;
}

// Draws frame, menu bar and client area, then the children over them. The visibility of the window
// itself is not tested; callers decide that, and the recursion tests it for children.
void composeWindow(WindowCore& core, const WindowRecord& w, Surface& target, Point at, const Region& clip) {
  const Region area = windowShownArea(w, at, clip);
  if (area.isEmpty()) return;
  const int32_t bar = w.menuBarHeight;
  const Point offset = w.clientOffset();
  const Rect client = w.clientRect();
  const Rect clientOnTarget{at.x + offset.x, at.y + offset.y, at.x + offset.x + client.width(),
                            at.y + offset.y + client.height()};
  // May be null for a window whose surface has not been made; its client area is then filled with
  // 0.
  const Surface* pixels = w.madeSurface();
  // Working through the rectangles of the area makes each copy respect the shape and the parents'
  // clip.
  for (const Rect& part : area.rects()) {
    if (w.hasClientInset()) target.blit(w.frameSurface, at.x, at.y, part);
    if (bar > 0) target.blit(w.menuBarSurface, at.x + w.clientInset.left, at.y + w.clientInset.top, part);
    const Rect inClient = intersectRects(part, clientOnTarget);
    if (inClient.width() <= 0 || inClient.height() <= 0) continue;
    if (pixels) target.blit(*pixels, clientOnTarget.left, clientOnTarget.top, inClient);
    else target.fill(inClient, 0);
  }
  Region inside = area;
  // Children are cut to the client area and, since the shape is already in area, to the parent's
  // shape as well.
  inside.intersect(clientOnTarget);
  // Runs from the last child to the first, so the first in the list is drawn last and ends up on
  // top.
  for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
    const WindowRecord* c = core.find(*it);
    if (c && (c->style & WS_VISIBLE))
      composeWindow(core, *c, target, Point{clientOnTarget.left + c->rect.left, clientOnTarget.top + c->rect.top}, inside);
  }
}

std::unique_ptr<Backend> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

namespace headless {

namespace {

// Null when the calling thread has no core or another back end is in use; the calls below then do
// nothing or return an empty result.
HeadlessBackend* backend() {
  WindowCore* core = ownerCore();
  return core ? dynamic_cast<HeadlessBackend*>(&core->backend()) : nullptr;
}

// The caller must have checked backend(), and time must not lie before the last event scheduled,
// because the event is simply appended.
void scheduleAt(uint64_t time, RawEvent e) {
  e.time = time;
  backend()->schedule(e);
}

RawEvent keyEvent(uint32_t vk, KeySide side, bool down) {
  RawEvent e(RawEvent::Key);
  e.value = static_cast<int32_t>(vk);
  e.down = down;
  e.scan = scanCodeOf(vk);
  // Standard takes the key's usual form, Extended forces the extended one, and other sides leave
  // the flag off.
  e.extended = side == KeySide::Extended || (side == KeySide::Standard && isExtendedByDefault(vk));
  return e;
}

RawEvent buttonEvent(Button button, bool down) {
  RawEvent e(RawEvent::Button);
  e.value = static_cast<int32_t>(button);
  e.down = down;
  return e;
}

// Where the pointer will be once all scheduled events have run, unlike pointerPosition, which
// stops at the present. A press scheduled right after moveTo therefore lands at the new place
// before either is read.
Point pointerAt(HeadlessBackend& b) {
  for (auto it = b.timeline.rbegin(); it != b.timeline.rend(); ++it) {
    if (it->kind != RawEvent::Key && it->kind != RawEvent::Drop) return it->point;
  }
  return ownerCore()->cursorPos;
}

// A layered window over what lies below it: its key colour shows through, its alpha blends.
void composeLayered(WindowCore& core, const WindowRecord& w, Surface& target, Point at, const Region& clip) {
  // As large as the target, so both share coordinates. Drawing window and children here first
  // makes the alpha apply to them as one picture.
  Surface layer(target.width(), target.height());
  composeWindow(core, w, layer, at, clip);
  const uint32_t key = Surface::pixelOf(w.layeredKey);
  // Without LWA_ALPHA the window is opaque, and the blend below gives back the layer's own pixel.
  const uint32_t a = (w.layeredFlags & LWA_ALPHA) ? w.layeredAlpha : 255;
  for (const Rect& part : windowShownArea(w, at, clip).rects()) {
    for (int32_t y = part.top; y < part.bottom; ++y) {
      for (int32_t x = part.left; x < part.right; ++x) {
        const uint32_t v = layer.pixel(x, y);
        // Leaves the target pixel alone, so what was drawn below shows through.
        if ((w.layeredFlags & LWA_COLORKEY) && v == key) continue;
        const uint32_t d = target.pixel(x, y);
        uint32_t out = 0;
        // Blends the three colour bytes one by one; adding 127 rounds the division. With alpha
        // 128, 200 over 100 gives (25600 + 12700 + 127) / 255 = 150.
        for (int shift = 0; shift < 24; shift += 8) out |= (((v >> shift & 0xFF) * a + (d >> shift & 0xFF) * (255 - a) + 127) / 255) << shift;
        target.row(y)[x] = out;
      }
    }
  }
}

}  // namespace

bool isActive() { return backend() != nullptr; }

uint64_t now() { return backend() ? backend()->clock : 0; }

void setTickCount(uint32_t ms) {
  HeadlessBackend* b = backend();
  if (!b) return;
  // The 64-bit clock never runs backwards: only its low 32 bits are what callers see.
  uint64_t next = (b->clock & ~uint64_t{0xFFFFFFFF}) | ms;
  // When the requested low half already lies behind, the next round of 2^32 is used: at clock
  // 0x100000500, a request for 0x100 gives 0x200000100.
  if (next < b->clock) next += uint64_t{1} << 32;
  b->clock = next;
}

void setQuantum(uint32_t ms) {
  // With a quantum of zero a polling loop would never move the clock, and the watchdog would never
  // count up.
  if (HeadlessBackend* b = backend()) b->quantum = std::max<uint32_t>(ms, 1);
}

void setRealWaitLimit(uint32_t ms) {
  if (HeadlessBackend* b = backend()) b->realWaitLimit = ms;
}

void setWallClockPace(bool on) {
  if (HeadlessBackend* b = backend()) b->wallClockPace = on;
}

bool waitUntilBlocked(uint32_t timeoutMs) {
  // Asked from a thread other than the loop's, so it goes through anyCore where the other calls
  // use ownerCore.
  WindowCore* core = anyCore();
  auto* b = core ? dynamic_cast<HeadlessBackend*>(&core->backend()) : nullptr;
  return b && b->waitBlocked(timeoutMs);
}

void setMonitors(const std::vector<MonitorInfo>& monitors) {
  if (HeadlessBackend* b = backend()) b->screens = monitors;
}

Hwnd hostWindow(const Rect& rect, std::string_view className, Hwnd parent) {
  HeadlessBackend* b = backend();
  if (!b) return Hwnd();
  return ownerCore()->createForeign(b->nextNativeId++, rect, className, parent);
}

// Answers for host windows only; the window core's own windows give 0 even if componentWindowId
// has given them an id.
uintptr_t nativeIdOf(Hwnd host) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(host) : nullptr;
  return w && w->foreign ? w->nativeId : 0;
}

void activateOtherApplication() {
  if (backend()) ownerCore()->deactivateApplication();
}

// Does not advance the schedule, so a press that follows happens at the same fake time, after the
// motion.
void moveTo(Point screen) {
  if (HeadlessBackend* b = backend()) {
    RawEvent e(RawEvent::Motion);
    e.point = screen;
    scheduleAt(b->cursor(), e);
  }
}

void press(Button button) {
  if (HeadlessBackend* b = backend()) {
    RawEvent e = buttonEvent(button, true);
    e.point = pointerAt(*b);
    scheduleAt(b->cursor(), e);
  }
}

void release(Button button) {
  if (HeadlessBackend* b = backend()) {
    RawEvent e = buttonEvent(button, false);
    e.point = pointerAt(*b);
    scheduleAt(b->cursor(), e);
  }
}

// With the schedule at 100, motion and press fall at 100, the release at 110, and the next event
// at 120.
void click(Point screen, Button button) {
  HeadlessBackend* b = backend();
  if (!b) return;
  moveTo(screen);
  press(button);
  b->cursor() += kStepMs;
  release(button);
  b->cursor() += kStepMs;
}

void drag(Point from, Point to, int32_t steps, uint32_t ms, Button button) {
  HeadlessBackend* b = backend();
  if (!b) return;
  // At least one step, as the division below needs; that single step goes straight to the end
  // point.
  steps = std::max(steps, 1);
  moveTo(from);
  press(button);
  const uint64_t start = b->cursor();
  for (int32_t i = 1; i <= steps; ++i) {
    RawEvent e(RawEvent::Motion);
    // The last step lands exactly on the end point. From x 0 to 100 in 4 steps over 200 ms, x is
    // 25 after 50 ms and 50 after 100 ms.
    e.point = Point{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
    scheduleAt(start + uint64_t{ms} * static_cast<uint64_t>(i) / static_cast<uint64_t>(steps), e);
  }
  // Moves the schedule to the time of the last motion, so that the release follows it at the end
  // point and the timeline stays in order.
  b->scheduleAt = start + ms;
  release(button);
  b->cursor() += kStepMs;
}

void wheel(Point screen, int32_t delta) {
  if (HeadlessBackend* b = backend()) {
    RawEvent e(RawEvent::Wheel);
    e.point = screen;
    e.value = delta;
    scheduleAt(b->cursor(), e);
  }
}

void keyDown(uint32_t vk, KeySide side) {
  if (HeadlessBackend* b = backend()) scheduleAt(b->cursor(), keyEvent(vk, side, true));
}

void keyUp(uint32_t vk, KeySide side) {
  if (HeadlessBackend* b = backend()) scheduleAt(b->cursor(), keyEvent(vk, side, false));
}

void key(uint32_t vk, KeySide side) {
  HeadlessBackend* b = backend();
  if (!b) return;
  keyDown(vk, side);
  b->cursor() += kStepMs;
  keyUp(vk, side);
  b->cursor() += kStepMs;
}

bool typeText(std::string_view utf8) {
  HeadlessBackend* b = backend();
  if (!b) return false;
  // All text is decoded before anything is scheduled, so a false return leaves the timeline as it
  // was.
  std::vector<uint32_t> latin1;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      latin1.push_back(lead);
      ++i;
    } else if ((lead & 0xE0) == 0xC0 && i + 1 < utf8.size() && lead <= 0xC3) {
      // Lead bytes up to 0xC3 reach U+00FF at most. The bytes 0xC3 0xA9 give (3 << 6) | 0x29 =
      // 0xE9.
      latin1.push_back(((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu));
      i += 2;
    } else {
      return false;
    }
  }
  for (uint32_t c : latin1) {
    const int16_t scan = c < 0x80 ? vkKeyScan(static_cast<char>(c)) : int16_t{-1};
    if (scan == -1) {
      RawEvent down = keyEvent(VK_PACKET, KeySide::Plain, true);
      // A character without a key of its own travels in the scan field of a VK_PACKET press and
      // release.
      down.scan = c;
      RawEvent up = down;
      up.down = false;
      scheduleAt(b->cursor(), down);
      b->cursor() += kStepMs;
      scheduleAt(b->cursor(), up);
      b->cursor() += kStepMs;
      continue;
    }
    const uint32_t vk = static_cast<uint32_t>(scan) & 0xFF;
    // The high byte of the scan result holds the modifiers, 1 for Shift and 2 for Control: 0x0141
    // means key 0x41 with Shift.
    const uint32_t shifts = (static_cast<uint32_t>(scan) >> 8) & 0xFF;
    if (shifts & 1) keyDown(VK_SHIFT);
    if (shifts & 2) keyDown(VK_CONTROL);
    key(vk);
    // Modifiers are released after the key and in reverse order, so the key's press and release
    // both fall while they are held.
    if (shifts & 2) keyUp(VK_CONTROL);
    if (shifts & 1) keyUp(VK_SHIFT);
  }
  return true;
}

void wait(uint32_t ms) {
  // Nothing waits here; only the events scheduled afterwards move later.
  if (HeadlessBackend* b = backend()) b->cursor() += ms;
}

void externalDrop(Point screen, std::vector<DroppedFile> files, uint32_t keyState) {
  if (HeadlessBackend* b = backend()) {
    RawEvent e(RawEvent::Drop);
    e.point = screen;
    e.value = static_cast<int32_t>(keyState);
    // Queued together with its event, in the same order, because readEvents takes the front list
    // for each drop it delivers.
    b->drops.push_back(std::move(files));
    scheduleAt(b->cursor(), e);
  }
}

// Grows as drops are delivered, not as they are scheduled, so run the message loop before looking.
const std::vector<uint32_t>& externalDropEffects() {
  static const std::vector<uint32_t> none;
  return backend() ? backend()->dropEffects : none;
}

size_t pendingEvents() { return backend() ? backend()->timeline.size() : 0; }

void setFailureReporter(std::function<void(const std::string&)> reporter) {
  if (HeadlessBackend* b = backend()) b->reporter = std::move(reporter);
}

void answerMessageBox(int32_t button, std::string textContains) {
  if (HeadlessBackend* b = backend()) b->answers.push_back(Answer{Answer::MessageBox, button, std::move(textContains), {}, 0, {}});
}

void answerPopupMenu(std::string choice) {
  if (HeadlessBackend* b = backend()) b->answers.push_back(Answer{Answer::PopupMenu, 0, std::move(choice), {}, 0, {}});
}

void answerFileDialog(FileDialogAnswer answer, FileDialogActions actions) {
  if (HeadlessBackend* b = backend()) b->answers.push_back(Answer{Answer::FileDialog, 0, {}, std::move(answer), 0, std::move(actions)});
}

void answerColorDialog(bool accept, ColorRef color) {
  if (HeadlessBackend* b = backend()) b->answers.push_back(Answer{Answer::ColorDialog, accept ? 1 : 0, {}, {}, color, {}});
}

const std::vector<FileDialogRequest>& fileDialogs() {
  static const std::vector<FileDialogRequest> none;
  return backend() ? backend()->fileRequests : none;
}

const std::vector<Prompt>& prompts() {
  static const std::vector<Prompt> none;
  return backend() ? backend()->asked : none;
}

// True when no answer was left. Leftovers are reported and then discarded.
bool checkAnswersUsed() { return backend() ? backend()->checkAnswers() : true; }

void setBlendingFunctions(bool alphaBlend, bool transparentBlt) {
  WindowCore* core = ownerCore();
  if (!core || !backend()) return;
  core->gdi().alphaBlendAvailable = alphaBlend;
  core->gdi().transparentBltAvailable = transparentBlt;
}

void setDisplayDepth(int32_t bitsPerPixel) {
  WindowCore* core = ownerCore();
  if (!core || !backend()) return;
  core->gdi().displayDepth = bitsPerPixel;
}

size_t countGdiObjects() {
  WindowCore* core = ownerCore();
  // Reads gdiState directly; without one the count is 0.
  return core && core->gdiState ? core->gdiState->liveCount() : 0;
}

size_t countWindows() {
  WindowCore* core = ownerCore();
  if (!backend()) return 0;
  size_t ours = 0;
  // Host windows are pretend windows of another program and do not count.
  core->windows.forEach([&](Hwnd, const WindowRecord& w) { ours += w.foreign ? 0 : 1; });
  return ours;
}

size_t countWindowPixelBytes() {
  if (!backend()) return 0;
  size_t bytes = 0;
  ownerCore()->windows.forEach([&](Hwnd, const WindowRecord& w) {
    // Windows without a made surface add nothing. The pitch is taken as an absolute value so that
    // a negative one cannot reduce the sum.
    if (const Surface* s = w.madeSurface(); s && !w.foreign)
      bytes += static_cast<size_t>(std::abs(s->pitchBytes())) * static_cast<size_t>(s->height());
  });
  return bytes;
}

size_t countTimers() { return backend() ? ownerCore()->timerCount() : 0; }

Hcursor cursorOver(Hwnd hwnd) {
  WindowCore* core = ownerCore();
  if (!backend() || !core->find(hwnd)) return Hcursor();
  // Cursors are recorded by top-level window, so a child is looked up through its root.
  const auto found = core->windowCursors.find(core->root(hwnd).raw());
  return found == core->windowCursors.end() ? Hcursor() : found->second;
}

// Shows the window by itself with its children, at the origin and even when hidden. Windows
// covering it and its layered attributes play no part.
Surface capture(Hwnd hwnd) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = backend() ? core->find(hwnd) : nullptr;
  if (!w) return Surface();
  Surface out(w->rect.width(), w->rect.height());
  composeWindow(*core, *w, out, Point{0, 0}, Region(Rect{0, 0, out.width(), out.height()}));
  return out;
}

Surface captureScreen() {
  WindowCore* core = ownerCore();
  HeadlessBackend* b = backend();
  if (!b) return Surface();
  Rect screen;
  for (const MonitorInfo& m : b->screens) screen = unionRects(screen, m.rcMonitor);
  Surface out(screen.width(), screen.height());
  // From the back to the front, so that nearer windows are drawn over farther ones.
  for (auto it = core->topLevels.rbegin(); it != core->topLevels.rend(); ++it) {
    const WindowRecord* w = core->find(*it);
    if (!w || !(w->style & WS_VISIBLE) || w->iconic) continue;
    // The picture starts at the corner of all monitors together, which may be negative: with a
    // monitor starting at x -1280, a window at -1200 is drawn at 80.
    const Point at{w->rect.left - screen.left, w->rect.top - screen.top};
    const Region all(Rect{0, 0, out.width(), out.height()});
    // A layered window with no flags set is drawn like an ordinary one.
    if ((w->exStyle & WS_EX_LAYERED) && w->layeredFlags) {
      composeLayered(*core, *w, out, at, all);
    } else {
      composeWindow(*core, *w, out, at, all);
    }
  }
  return out;
}

}  // namespace headless

}  // namespace plat::ui
