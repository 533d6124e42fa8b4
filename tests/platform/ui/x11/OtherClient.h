// Other X clients for the X11 tests: a program on its own connection and thread, its answers to
// selection requests, an XDND source, and reading a selection of ours from another connection.
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool, Status) would rename its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
// clang-format on

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/ui/Window.h"
#include "tests/platform/ui/x11/X11Pump.h"

namespace x11_test {

using plat::ui::Point;

// A connection of another client. The server resets when its last client leaves (the test
// before us), so it may take a moment to take connections again: null only after a minute.
inline Display* openDisplayWhenReady() {
  Display* d = nullptr;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(d = XOpenDisplay(nullptr)) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return d;
}

// Another program: its own connection on its own thread, running `step` on every event until
// the test stops it.
class OtherProgram {
 public:
  explicit OtherProgram(std::function<void(Display*, Window, XEvent&)> onEvent,
                        std::function<void(Display*, Window)> onStart = nullptr)
      : worker([this, onEvent, onStart] {
          Display* d = XOpenDisplay(nullptr);
          if (!d) {
            ready = true;
            return;
          }
          const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
          if (onStart) onStart(d, w);
          XSync(d, False);
          ready = true;
          while (!stop) {
            while (XPending(d)) {
              XEvent e;
              XNextEvent(d, &e);
              onEvent(d, w, e);
            }
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            poll(&fd, 1, 10);
          }
          XDestroyWindow(d, w);
          XCloseDisplay(d);
        }) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~OtherProgram() {
    stop = true;
    worker.join();
  }
  std::atomic<bool> ready{false};
  std::atomic<bool> stop{false};

 private:
  std::thread worker;
};

inline void answer(Display* d, const XSelectionRequestEvent& r, Atom type, int format, const void* data, int items) {
  XSelectionEvent n{};
  n.type = SelectionNotify;
  n.requestor = r.requestor;
  n.selection = r.selection;
  n.target = r.target;
  n.time = r.time;
  n.property = None;
  if (type != None && r.property != None) {
    XChangeProperty(d, r.requestor, r.property, type, format, PropModeReplace, static_cast<const unsigned char*>(data), items);
    n.property = r.property;
  }
  XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&n));
  XFlush(d);
}

// A minimal XDND source on a connection of its own: enter with one type, one position (at (300, 310) unless told),
// the drop once the target has answered, the data on request. `wait` lets the target's side run until the drop is
// finished (this process's own message loop unless told).
struct XdndOutcome {
  bool finished = false;
  long accepted = -1;
  Atom action = 0;
};

inline XdndOutcome dropOn(Window ours, const char* type, const std::string& payload, Point at = Point{300, 310},
                          const std::function<bool(const std::function<bool()>&)>& wait = nullptr) {
  std::atomic<bool> finished{false};
  std::atomic<long> accepted{-1};
  std::atomic<Atom> action{0};
  std::atomic<bool> statusSeen{false};
  auto send = [ours](Display* d, Window source, const char* message, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = ours;
    e.xclient.message_type = XInternAtom(d, message, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, ours, False, NoEventMask, &e);
    XFlush(d);
  };
  OtherProgram source(
      [&](Display* d, Window w, XEvent& e) {
        if (e.type == ClientMessage && e.xclient.message_type == XInternAtom(d, "XdndStatus", False) && !statusSeen) {
          statusSeen = true;
          send(d, w, "XdndDrop", 0, CurrentTime, 0, 0);
        } else if (e.type == ClientMessage && e.xclient.message_type == XInternAtom(d, "XdndFinished", False)) {
          accepted = e.xclient.data.l[1];
          action = static_cast<Atom>(e.xclient.data.l[2]);
          finished = true;
        } else if (e.type == SelectionRequest) {
          const XSelectionRequestEvent& r = e.xselectionrequest;
          if (r.target == XInternAtom(d, type, False)) answer(d, r, r.target, 8, payload.data(), static_cast<int>(payload.size()));
          else answer(d, r, None, 8, nullptr, 0);
        }
      },
      [&](Display* d, Window w) {
        XSetSelectionOwner(d, XInternAtom(d, "XdndSelection", False), w, CurrentTime);
        send(d, w, "XdndEnter", 5L << 24, static_cast<long>(XInternAtom(d, type, False)), 0, 0);
        send(d, w, "XdndPosition", 0, (static_cast<long>(at.x) << 16) | at.y, CurrentTime, static_cast<long>(XInternAtom(d, "XdndActionCopy", False)));
      });
  XdndOutcome out;
  if (!source.ready) return out;
  const std::function<bool()> done = [&] { return finished.load(); };
  out.finished = wait ? wait(done) : testing_support::pumpX11Until(done);
  out.accepted = accepted;
  out.action = action;
  return out;
}

// Reads a selection of ours from the other connection, taking pieces when it comes in INCR.
inline std::optional<std::string> readOurSelection(Display* other, Atom target, Atom* typeOut = nullptr) {
  const Window requestor = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(other, requestor, PropertyChangeMask);
  const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
  const Atom property = XInternAtom(other, "TEST_PASTE", False);
  const Atom incr = XInternAtom(other, "INCR", False);
  XConvertSelection(other, clipboard, target, property, requestor, CurrentTime);
  XFlush(other);
  XEvent e;
  std::optional<std::string> out;
  auto read = [&](Atom& type) {
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(other, requestor, property, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format, &items, &after, &data);
    const size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    std::string bytes = data ? std::string(reinterpret_cast<char*>(data), items * unit) : std::string();
    if (data) XFree(data);
    return bytes;
  };
  const bool notified = testing_support::pumpX11Until([&] { return XCheckTypedWindowEvent(other, requestor, SelectionNotify, &e) != False; });
  if (notified && e.xselection.property != None) {
    Atom type = None;
    std::string bytes = read(type);
    if (type == incr) {
      while (XCheckTypedWindowEvent(other, requestor, PropertyNotify, &e)) {
      }
      bytes.clear();
      for (;;) {
        const bool piece = testing_support::pumpX11Until([&] {
          return XCheckTypedWindowEvent(other, requestor, PropertyNotify, &e) && e.xproperty.state == PropertyNewValue;
        });
        if (!piece) break;
        const std::string part = read(type);
        if (part.empty()) {
          out = bytes;
          break;
        }
        bytes += part;
      }
    } else if (type != None) {
      out = bytes;
    }
    if (typeOut) *typeOut = type;
  }
  XDestroyWindow(other, requestor);
  return out;
}

}  // namespace x11_test
