// The window core's message queue: posting (also from other threads), retrieval in the
// Windows order, paint synthesis, timers, translation, dispatch and paint contexts.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "platform/ui/Gdi.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/WindowCore.h"

namespace plat::ui {

namespace {

// Ranks what a message loop sees: posted messages first, then input, the quit flag, paint and last
// timers. getMessage and peekMessage both go through WindowCore::retrieve, which first takes in
// posts from other threads and lets the back end deliver its events. translateMessage then adds
// characters to the posted queue, and dispatchMessage hands the message to its window or timer
// procedure. Paint messages and timer ticks are made on demand from update regions and timer
// records instead of being queued. Other threads touch only crossPosted, under crossMutex, and
// wake the owner through wakeFd.
bool inRange(uint32_t msg, const MessageFilter& f) {
  // Both bounds zero means no limit; otherwise both ends belong to the range.
  if (f.lo == 0 && f.hi == 0) return true;
  return msg >= f.lo && msg <= f.hi;
}

// Which kinds of message the PM_QS_ bits let through (all when none is given).
bool wants(const MessageFilter& f, uint32_t qs) {
  // The PM_QS_ bits sit in the upper half of the peek flags, so the shift lines them up with the
  // QS_ values and drops PM_REMOVE. getMessage passes PM_REMOVE alone and therefore asks for all
  // kinds.
  const uint32_t asked = f.pm >> 16;
  return asked == 0 || (asked & qs) != 0;
}

uint32_t queueBitOf(uint32_t msg) {
  if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) return QS_KEY;
  // WM_MOUSEMOVE lies inside the mouse range tested next, so it has to be picked out first or
  // moves would count as buttons.
  if (msg == WM_MOUSEMOVE) return QS_MOUSEMOVE;
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) return QS_MOUSEBUTTON;
  return QS_INPUT;
}

// A real window as filter also lets its descendants through, but not messages without a window.
// HWND_THREAD_ONLY is the reverse: only messages without a window pass.
bool windowMatches(const WindowCore& core, Hwnd target, Hwnd filter) {
  if (!filter) return true;
  if (filter == HWND_THREAD_ONLY) return !target;
  return target && core.isAncestorOrSelf(filter, target);
}

// Who this copy of the layer lends its loops' waits to (setLoopLender); the user-interface
// thread's alone.
struct Lender {
  LoopLender lend = nullptr;
  void* context = nullptr;
  // Tells whether lentAt means anything yet; while it is false the next lend is due at once.
  bool lent = false;
  uint64_t lentAt = 0;
  // Set while the lender runs, so a lender that pumps messages itself does not get lent to again
  // from inside.
  bool lending = false;
};
Lender lender;

// Lends the wait when a lend is due; answers whether it did (the lender may have posted).
bool lendWait(WindowCore& core) {
  if (!lender.lend || lender.lending) return false;
  const uint64_t at = core.now();
  if (lender.lent && at - lender.lentAt < kLoopLendMs) return false;
  lender.lent = true;
  // Stamped before the call, so the interval runs from the start of one lend to the start of the
  // next, however long the lender takes.
  lender.lentAt = at;
  lender.lending = true;
  lender.lend(lender.context);
  lender.lending = false;
  return true;
}

// A wait ends when the next timer is due or, with a lender, when the next lend is.
std::optional<uint64_t> untilNextLend(std::optional<uint64_t> due) {
  if (!lender.lend || lender.lending) return due;
  const uint64_t lend = lender.lentAt + kLoopLendMs;
  return due ? std::min(*due, lend) : lend;
}

}  // namespace

// ---- posting ---------------------------------------------------------------------------

void WindowCore::post(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l, uint64_t time) {
  // The zero key means that taking this message changes no key state. The position is the
  // pointer's at posting time, which getMessagePos later reports.
  posted.push_back(QueuedMessage{Msg{h, msg, w, l, static_cast<uint32_t>(time), cursorPos}, 0, false});
}

// Keeps input sorted by arrival: the search walks back from the end past later arrivals only, so
// equal ones stay in calling order. With 4, 5 and 7 queued, arrival 6 lands between 5 and 7. Use
// the returned reference before the queue changes again.
QueuedMessage& WindowCore::queueInput(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l, uint64_t time, Point pt, uint32_t vk,
                                      bool down, uint64_t arrival) {
  // A press tells its window (activation, cursor, parents) before it is queued, and a window may
  // pump meanwhile, reading the release: the press still goes before it.
  auto at = input.end();
  while (at != input.begin() && std::prev(at)->arrival > arrival) --at;
  return *input.insert(at, QueuedMessage{Msg{h, msg, w, l, static_cast<uint32_t>(time), pt}, vk, down, 0, arrival});
}

void WindowCore::postFromOtherThread(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  {
    std::lock_guard<std::mutex> lock(crossMutex);
    // Time and position stay empty here because the clock and cursorPos belong to the owner's
    // thread; drainOtherThreads fills them in.
    crossPosted.push_back(QueuedMessage{Msg{h, msg, w, l, 0, Point{}}, 0, false});
  }
  const uint64_t one = 1;
  // Comes after the push, so a loop woken by it finds the message. An eventfd adds up its writes,
  // so several posts may end in a single wake-up.
  [[maybe_unused]] const ssize_t written = write(wakeFd, &one, sizeof one);
}

void WindowCore::drainOtherThreads() {
  uint64_t count = 0;
  // Resets the counter before the list is taken: a post landing in between is either in the swap
  // below or leaves the counter set for the next wait. The other order could lose a wake-up. This
  // runs at each retrieval, usually with nothing posted, so wakeFd must be non-blocking.
  [[maybe_unused]] const ssize_t got = ::read(wakeFd, &count, sizeof count);
  std::vector<QueuedMessage> arrived;
  {
    std::lock_guard<std::mutex> lock(crossMutex);
    // Swapping keeps the lock short and lets the loop below run without it.
    arrived.swap(crossPosted);
  }
  if (arrived.empty()) return;
  const uint64_t time = now();
  for (QueuedMessage& q : arrived) {
    // A window that went away meanwhile never gets the message.
    if (q.msg.hwnd && !find(q.msg.hwnd)) continue;
    post(q.msg.hwnd, q.msg.message, q.msg.wParam, q.msg.lParam, time);
  }
  back->noteActivity();
}

// On the owner's thread an unknown window is refused at once. From another thread the window table
// cannot be consulted, so true only means the message was handed over; drainOtherThreads may still
// drop it.
bool postMessage(Hwnd h, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (WindowCore* core = ownerCore()) {
    if (h && !core->find(h)) return false;
    core->post(h, msg, wParam, lParam, core->now());
    return true;
  }
  WindowCore* any = anyCore();
  if (!any) return false;
  any->postFromOtherThread(h, msg, wParam, lParam);
  return true;
}

void postQuitMessage(int32_t code) {
  WindowCore* core = ownerCore();
  if (!core) return;
  // A flag, not a queued message: retrieve reports it only when no matching posted or input
  // message is left. A second call before that just replaces the code.
  core->quitPosted = true;
  core->quitCode = code;
}

// Covers the two queues of the owner's thread. Messages still in crossPosted are sorted out by the
// window check in drainOtherThreads.
void WindowCore::purgeMessages(Hwnd h) {
  auto gone = [h](const QueuedMessage& q) { return q.msg.hwnd == h; };
  posted.erase(std::remove_if(posted.begin(), posted.end(), gone), posted.end());
  input.erase(std::remove_if(input.begin(), input.end(), gone), input.end());
}

// ---- retrieval -------------------------------------------------------------------------

Hwnd WindowCore::paintCandidate(const MessageFilter& filter) const {
  // Parents before their children, top-level windows front to back.
  std::vector<Hwnd> pending(topLevels.rbegin(), topLevels.rend());
  while (!pending.empty()) {
    const Hwnd h = pending.back();
    pending.pop_back();
    const WindowRecord* w = find(h);
    // Skipping here also skips the whole subtree, since children are pushed only further down.
    if (!w || !(w->style & WS_VISIBLE) || w->iconic) continue;
    // The filter limits the answer, not the descent, so a matching child is still reached through
    // a parent that does not match.
    if (!w->update.isEmpty() && windowMatches(*this, h, filter.hwnd)) return h;
    // Pushed in reverse because the stack pops the last one first: for children A and B, A and all
    // below it are looked at before B.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) pending.push_back(*it);
  }
  return Hwnd();
}

// The result may lie in the past, which means a tick is waiting. When the filter shuts timers out
// there is no due time, so getMessage is not woken for a tick it could not return.
std::optional<uint64_t> WindowCore::nextTimerDue(const MessageFilter& filter) const {
  if (!inRange(WM_TIMER, filter) || !wants(filter, QS_TIMER)) return std::nullopt;
  std::optional<uint64_t> due;
  for (const TimerRecord& t : timers) {
    if (!windowMatches(*this, t.hwnd, filter.hwnd)) continue;
    if (!due || t.due < *due) due = t.due;
  }
  return due;
}

// When it returns false, out is untouched. Without remove the message stays where it is, but
// events are still read and other threads' posts still move into the queue.
bool WindowCore::retrieve(Msg& out, const MessageFilter& filter, bool remove) {
  drainOtherThreads();
  back->readEvents(*this);
  auto take = [&](std::deque<QueuedMessage>& queue, uint32_t qs) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      // Posted messages count as QS_POSTMESSAGE whatever their number; for the input queue the
      // zero makes each message be classified by itself.
      const uint32_t bit = qs ? qs : queueBitOf(it->msg.message);
      if (!inRange(it->msg.message, filter) || !wants(filter, bit) || !windowMatches(*this, it->msg.hwnd, filter.hwnd)) continue;
      out = it->msg;
      if (remove) {
        // Key state follows the messages taken, not the raw events, so translateMessage sees the
        // keys as they were at this message even if later keys are already queued.
        if (it->stateVk) setSyncKey(it->stateVk, it->stateDown);
        if (it->stateSide) setSyncKey(it->stateSide, it->stateDown);
        queue.erase(it);
      }
      return true;
    }
    return false;
  };
  const bool found = take(posted, QS_POSTMESSAGE) || take(input, 0);
  if (found) {
    // Paints and ticks do not count as activity, so a loop living on timers alone still runs into
    // the headless watchdog.
    if (remove) back->noteActivity();
  } else if (quitPosted && (!filter.hwnd || filter.hwnd == HWND_THREAD_ONLY) && inRange(WM_QUIT, filter)) {
    // A filter naming a real window never sees the quit message. Peeking leaves the flag set, so
    // the next call finds it again.
    out = Msg{Hwnd(), WM_QUIT, static_cast<uintptr_t>(quitCode), 0, static_cast<uint32_t>(now()), cursorPos};
    if (remove) quitPosted = false;
  } else if (inRange(WM_PAINT, filter) && wants(filter, QS_PAINT) && paintCandidate(filter)) {
    // WM_PAINT stays until the update region is validated.
    out = Msg{paintCandidate(filter), WM_PAINT, 0, 0, static_cast<uint32_t>(now()), cursorPos};
  } else {
    const std::optional<uint64_t> due = nextTimerDue(filter);
    const uint64_t at = now();
    if (!due || *due > at) return false;
    // Always finds one, because the due time came from a timer that passed the same window test.
    // On a tie the timer set first wins.
    auto timer = std::find_if(timers.begin(), timers.end(), [&](const TimerRecord& t) {
      return t.due == *due && windowMatches(*this, t.hwnd, filter.hwnd);
    });
    // lParam carries the procedure so that dispatchMessage can check it against the running
    // timers. When the tick is taken, due moves on in whole intervals: interval 50, due 100 and
    // now 230 give 250.
    out = Msg{timer->hwnd, WM_TIMER, timer->id, reinterpret_cast<intptr_t>(timer->proc), static_cast<uint32_t>(at),
              cursorPos};
    // No catch-up: ticks missed while nobody pumped collapse into this one.
    if (remove) {
      while (timer->due <= at) timer->due += timer->interval;
    }
  }
  // Only messages really taken change what getMessageTime and getMessagePos report.
  if (remove) lastMessage = out;
  return true;
}

bool getMessage(Msg& msg, Hwnd hwnd, uint32_t lo, uint32_t hi) {
  WindowCore* core = ownerCore();
  if (!core) return false;
  const MessageFilter filter{hwnd, lo, hi, PM_REMOVE};
  while (!core->retrieve(msg, filter, true)) {
    if (lendWait(*core)) continue;
    // The wait may end without a message for this filter, for example after a post to another
    // window; the loop condition decides.
    core->back->waitForWork(*core, untilNextLend(core->nextTimerDue(filter)), core->wakeFd);
  }
  // False stands both for WM_QUIT and for a call where there is no core.
  return msg.message != WM_QUIT;
}

bool peekMessage(Msg& msg, Hwnd hwnd, uint32_t lo, uint32_t hi, uint32_t pm) {
  WindowCore* core = ownerCore();
  if (!core) return false;
  const MessageFilter filter{hwnd, lo, hi, pm};
  if (core->retrieve(msg, filter, (pm & PM_REMOVE) != 0)) return true;
  // Outside a loop of its own the layer is pumped by its host, which is not waiting then.
  if (!core->loopNames.empty() && lendWait(*core) && core->retrieve(msg, filter, (pm & PM_REMOVE) != 0)) return true;
  // Gives the back end a chance to move time on. The headless clock would otherwise stand still
  // under a loop that only polls, and its timers would never come due.
  core->back->idlePeek(*core, core->nextTimerDue(filter));
  return false;
}

uint32_t getQueueStatus(uint32_t flags) {
  WindowCore* core = ownerCore();
  if (!core) return 0;
  core->drainOtherThreads();
  core->back->readEvents(*core);
  uint32_t present = 0;
  // A pending quit shows up as a posted message.
  if (!core->posted.empty() || core->quitPosted) present |= QS_POSTMESSAGE;
  for (const QueuedMessage& q : core->input) present |= queueBitOf(q.msg.message);
  if (core->paintCandidate(MessageFilter{})) present |= QS_PAINT;
  const std::optional<uint64_t> due = core->nextTimerDue(MessageFilter{});
  if (due && *due <= core->now()) present |= QS_TIMER;
  present &= flags;
  // Both halves carry the same bits, as nothing records what is new since the last call. A waiting
  // key message alone, with QS_KEY asked for, gives 0x00010001.
  return (present << 16) | present;
}

uint32_t getMessageTime() {
  WindowCore* core = ownerCore();
  return core ? core->lastMessage.time : 0;
}

Point getMessagePos() {
  WindowCore* core = ownerCore();
  return core ? core->lastMessage.pt : Point{};
}

// Key releases answer true but post nothing.
bool translateMessage(const Msg& msg) {
  WindowCore* core = ownerCore();
  if (!core) return false;
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) {
    return msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
  }
  char out[2];
  // Bits 16 to 23 of lParam hold the scan code: 0x001E0001 gives 0x1E.
  const uint32_t scan = (static_cast<uint32_t>(msg.lParam) >> 16) & 0xFF;
  // Reads syncKeys, which retrieve updates as it removes key messages, so translate a message
  // before taking the next one.
  if (toAscii(static_cast<uint32_t>(msg.wParam), scan, core->syncKeys, out) == 1) {
    const uint32_t charMsg = msg.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // Going to the posted queue puts the character ahead of input still waiting. The unsigned cast
    // keeps 0xE9 from being sign-extended.
    core->post(msg.hwnd, charMsg, static_cast<unsigned char>(out[0]), msg.lParam, msg.time);
  }
  return true;
}

intptr_t dispatchMessage(const Msg& msg) {
  WindowCore* core = ownerCore();
  if (!core) return 0;
  if (msg.message == WM_TIMER && msg.lParam) {
    // Only the procedure of a timer that still runs is called: a posted WM_TIMER cannot make
    // the layer jump to an address of the poster's choosing.
    const auto proc = reinterpret_cast<TimerProc>(msg.lParam);
    const bool running = std::any_of(core->timers.begin(), core->timers.end(), [&](const TimerRecord& t) {
      return t.hwnd == msg.hwnd && t.id == msg.wParam && t.proc == proc;
    });
    if (!running) return 0;
    proc(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
    return 0;
  }
  // Messages without a window, or for one that has gone, end here with 0.
  if (!core->find(msg.hwnd)) return 0;
  return core->send(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

LoopScope::LoopScope(const char* name) {
  // The pointer itself is kept, so the name must outlive the scope. peekMessage lends only while
  // some loop is named here, and the headless watchdog prints the innermost name.
  if (WindowCore* core = ownerCore()) core->loopNames.push_back(name);
}

LoopScope::~LoopScope() {
  WindowCore* core = ownerCore();
  if (core && !core->loopNames.empty()) core->loopNames.pop_back();
}

void setLoopLender(LoopLender lend, void* context) {
  lender.lend = lend;
  lender.context = context;
  // Makes the first lend to the new lender due at once. A null lend switches lending off.
  lender.lent = false;
}

void lendLoopWait() {
  if (WindowCore* core = ownerCore()) lendWait(*core);
}

// ---- time and timers -------------------------------------------------------------------

uintptr_t setTimer(Hwnd h, uintptr_t id, uint32_t ms) { return setTimer(h, id, ms, nullptr); }

uintptr_t setTimer(Hwnd h, uintptr_t id, uint32_t ms, TimerProc proc) {
  WindowCore* core = ownerCore();
  // Without a window the timer is the thread's: its WM_TIMER carries no window.
  if (!core || (h && !core->find(h))) return 0;
  // The floor also keeps the interval above zero, without which the loop in retrieve that moves
  // due past the present would not end.
  ms = std::max<uint32_t>(ms, 10);
  const uint64_t due = core->now() + ms;
  // Setting a timer with the same window and id again replaces its interval and procedure and
  // restarts the count.
  for (TimerRecord& t : core->timers) {
    if (t.hwnd == h && t.id == id) {
      t.interval = ms;
      t.due = due;
      t.proc = proc;
      return id ? id : 1;
    }
  }
  core->timers.push_back(TimerRecord{h, id, ms, due, proc});
  return id ? id : 1;
}

bool killTimer(Hwnd h, uintptr_t id) {
  WindowCore* core = ownerCore();
  if (!core) return false;
  auto it = std::find_if(core->timers.begin(), core->timers.end(), [&](const TimerRecord& t) { return t.hwnd == h && t.id == id; });
  if (it == core->timers.end()) return false;
  core->timers.erase(it);
  return true;
}

uint32_t tickCount() {
  WindowCore* core = ownerCore();
  // Wraps to zero after 2^32 ms, about 49.7 days; compare ticks by unsigned difference.
  return core ? static_cast<uint32_t>(core->now()) : 0;
}

void sleep(uint32_t ms) {
  if (WindowCore* core = ownerCore()) core->back->sleep(ms);
}

uint32_t getDoubleClickTime() { return 500; }

// ---- painting --------------------------------------------------------------------------

bool invalidateRect(Hwnd h, const Rect* rect, bool erase) {
  WindowCore* core = ownerCore();
  if (!core) return false;
  auto mark = [&](WindowRecord& w) {
    w.update.add(intersectRects(rect ? *rect : w.clientRect(), w.clientRect()));
    // A request to erase sticks: a later call without it does not withdraw it.
    w.erasePending = w.erasePending || erase;
  };
  // Without a window the top-level windows are marked, not their children.
  if (!h) {
    for (Hwnd top : core->topLevels) {
      if (WindowRecord* w = core->find(top)) mark(*w);
    }
    return true;
  }
  WindowRecord* w = core->find(h);
  if (!w) return false;
  mark(*w);
  return true;
}

bool validateRect(Hwnd h, const Rect* rect) {
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return false;
  if (rect) w->update.subtract(*rect);
  else w->update.clear();
  // With nothing left to paint, a pending erase must not carry over to the next invalidation.
  if (w->update.isEmpty()) w->erasePending = false;
  return true;
}

// Reports the bounding box, which can be larger than the region itself. The unnamed last argument
// has no effect.
bool getUpdateRect(Hwnd h, Rect* rect, bool) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return false;
  if (rect) *rect = w->update.bounds();
  return !w->update.isEmpty();
}

bool updateWindow(Hwnd h) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return false;
  // Sends straight to the window, past the queue and the messages waiting there. Only this window
  // is painted, not its children.
  if (!w->update.isEmpty() && core->visibleChain(*w)) core->send(h, WM_PAINT, 0, 0);
  return true;
}

Hdc beginPaint(Hwnd h, PaintStruct& ps) {
  ps = PaintStruct{};
  WindowCore* core = ownerCore();
  WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return Hdc();
  Region area = w->update;
  area.intersect(w->clientRect());
  const bool erase = w->erasePending;
  // Cleared before the erase message goes out, so whatever the window invalidates while erasing
  // stays pending for another paint.
  w->update.clear();
  w->erasePending = false;
  const Hdc hdc = core->contexts.add();
  DeviceContext& dc = *core->contexts.find(hdc);
  dc.window = h;
  dc.clip = area;
  dc.paint = true;
  ps.hdc = hdc;
  ps.rcPaint = area.bounds();
  // Sent last, with the context complete, because the window draws through it. A zero answer means
  // the window did not erase, and fErase passes that job to the painter.
  if (erase) ps.fErase = core->send(h, WM_ERASEBKGND, static_cast<uintptr_t>(hdc.raw()), 0) == 0;
  return hdc;
}

bool endPaint(Hwnd h, const PaintStruct& ps) {
  WindowCore* core = ownerCore();
  if (!core) return false;
  if (DeviceContext* dc = core->contexts.find(ps.hdc)) releaseWindowContext(*core, *dc);
  const bool released = core->contexts.remove(ps.hdc);
  // Painting may have destroyed the window, so it is looked up again before its pixels are shown.
  if (released && core->find(h)) core->back->present(h, ps.rcPaint);
  return released;
}

Hdc getDC(Hwnd h) {
  if (!h) return createDisplayDC();
  WindowCore* core = ownerCore();
  const WindowRecord* w = core ? core->find(h) : nullptr;
  if (!w) return Hdc();
  const Hdc hdc = core->contexts.add();
  DeviceContext& dc = *core->contexts.find(hdc);
  dc.window = h;
  dc.clip.add(w->clientRect());
  return hdc;
}

Hdc getWindowDC(Hwnd h) {
  WindowCore* core = ownerCore();
  const WindowRecord* w = core && h ? core->find(h) : nullptr;
  if (!w) return Hdc();
  const Hdc hdc = core->contexts.add();
  DeviceContext& dc = *core->contexts.find(hdc);
  dc.window = h;
  dc.wholeWindow = true;
  dc.clip.add(w->windowArea());
  return hdc;
}

bool releaseDC(Hwnd h, Hdc hdc) {
  WindowCore* core = ownerCore();
  if (!core) return false;
  DeviceContext* dc = core->contexts.find(hdc);
  if (!dc) return false;
  if (!h && dc->kind == DcKind::Display) return deleteDC(hdc);
  if (dc->kind != DcKind::Window || dc->window != h) return false;
  // What was drawn is not tracked, so the whole clip counts as damaged; it is read before the
  // context goes. For a whole-window context with client offset (3, 22), a clip starting at (0, 0)
  // becomes one starting at (-3, -22).
  Rect damage = dc->clip.bounds();
  // The band's damage in client coordinates, where presenting counts from.
  if (const WindowRecord* w = dc->wholeWindow ? core->find(h) : nullptr)
    damage = offsetRect(damage, -w->clientOffset().x, -w->clientOffset().y);
  releaseWindowContext(*core, *dc);
  core->contexts.remove(hdc);
  if (core->find(h)) core->back->present(h, damage);
  return true;
}

bool fillRect(Hdc hdc, const Rect& rect, ColorRef color) {
  const Hbrush brush = createSolidBrush(color);
  const bool done = fillRect(hdc, rect, brush);
  deleteObject(brush);
  return done;
}

}  // namespace plat::ui
