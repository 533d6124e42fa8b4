// The X11 back end's selections: CLIPBOARD owned by a hidden window while we hold data (TARGETS,
// UTF8_STRING, STRING, INCR for large texts), pasting what others own, and the XDND target.
#include <X11/Xatom.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/ui/Clipboard.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/x11/Backend_x11.h"

namespace plat::ui::x11 {

namespace {

// Moves text and files between this process and other X clients. As owner, clipboardTaken keeps a
// copy of the text and serveSelection answers requests from it, leaving large texts in transfers
// for continueIncr to send piece by piece. As requestor, convertSelection asks an owner and waits
// in waitForEvent, which goes on serving others meanwhile, so two clients asking each other do not
// stall. A drop runs through dndEnter, dndPosition and dndDrop in that order, sharing dnd, and
// fetches its data through the same convertSelection.
constexpr size_t kIncrThreshold = 256 * 1024;
// A text of 300 KiB is over the threshold and goes out as four pieces of 64 KiB, one of 44 KiB and
// an empty one.
constexpr size_t kIncrChunk = 64 * 1024;
// The limit holds for one wait, not for a whole transfer: each piece of a large answer gets the
// full time again.
constexpr int kAnswerWaitMs = 1000;

std::string latin1FromUtf8(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    if (i + length > utf8.size()) length = utf8.size() - i;
    // Only two-byte sequences can hold a Latin-1 character; 0x100 stands for all others and turns
    // into '?' below. C3 A9 gives (3 << 6) | 0x29 = 0xE9, which fits, while C4 83 gives 0x103 and
    // becomes '?'.
    uint32_t code = length == 2 ? ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) : 0x100;
    out.push_back(code < 0x100 ? static_cast<char>(code) : '?');
    i += length;
  }
  return out;
}

std::string utf8FromLatin1(std::string_view latin1) {
  std::string out;
  for (const char c : latin1) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      // Two bytes are enough for any Latin-1 character: 0xE9 becomes 0xC0 | 3 = C3 and 0x80 | 0x29
      // = A9.
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The local paths of a uri-list: file URIs only (of this host), percent-decoded.
std::vector<DroppedFile> filesOfUriList(std::string_view list) {
  char host[256] = {};
  // The last byte is left out of the size given, so the name stays zero-terminated even if it is
  // cut.
  gethostname(host, sizeof host - 1);
  std::vector<DroppedFile> files;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view line = list.substr(start, end - start);
    // For a last line without a newline this goes one past the size, which ends the loop.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#' || line.substr(0, 5) != "file:") continue;
    std::string_view rest = line.substr(5);
    if (rest.substr(0, 2) == "//") {
      rest.remove_prefix(2);
      const size_t slash = rest.find('/');
      if (slash == std::string_view::npos) continue;
      const std::string_view authority = rest.substr(0, slash);
      if (!authority.empty() && authority != "localhost" && authority != host) continue;
      rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/') continue;
    std::string path;
    bool valid = true;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] != '%') {
        path.push_back(rest[i]);
        continue;
      }
      // Both digits must lie inside the text, otherwise the whole line is dropped rather than
      // taken half decoded. "%20" gives 2 * 16 + 0 = 32, a space.
      const int hi = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
      const int lo = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
      if (hi < 0 || lo < 0) {
        valid = false;
        break;
      }
      path.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    }
    // A zero byte would cut the path short in the file list.
    if (!valid || path.find('\0') != std::string::npos) continue;
    struct stat info{};
    // A path that stat cannot read stays in the list, as a file.
    const bool folder = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    files.push_back(DroppedFile{path, folder});
  }
  return files;
}

}  // namespace

// ---- CLIPBOARD as its owner --------------------------------------------------------------

void X11Backend::clipboardTaken(const Clipboard& board) {
  const std::optional<std::string> text = board.getData(CF_TEXT);
  // Kept apart from the text, because an empty text is still offered while no text is not.
  clipboardHasText = text.has_value();
  clipboardText = text ? text->substr(0, text->find('\0')) : std::string();
  XSetSelectionOwner(dpy, atoms.clipboard, selectionWindow, lastTime);
  // The server ignores a claim whose time is older than the current owner's, and
  // XSetSelectionOwner does not report that, so the owner is read back.
  clipboardOwned = XGetSelectionOwner(dpy, atoms.clipboard) == selectionWindow;
}

void X11Backend::serveSelection(XSelectionRequestEvent& r) {
  XSelectionEvent answer{};
  answer.type = SelectionNotify;
  answer.display = dpy;
  answer.requestor = r.requestor;
  answer.selection = r.selection;
  answer.target = r.target;
  // None means refusal. It is replaced only where data has been put on the requestor's window, so
  // an unknown target, a lost clipboard or an absent text is answered with a refusal instead of
  // leaving the requestor waiting.
  answer.property = None;
  answer.time = r.time;
  // Clients of the old conventions name no property: the target is the property then.
  const Atom property = r.property != None ? r.property : r.target;
  if (r.selection == atoms.clipboard && r.owner == selectionWindow && clipboardOwned) {
    if (r.target == atoms.targets) {
      std::vector<Atom> offered{atoms.targets};
      if (clipboardHasText) {
        offered.push_back(atoms.utf8String);
        offered.push_back(XA_STRING);
      }
      XChangeProperty(dpy, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
      answer.property = property;
    } else if (clipboardHasText && (r.target == atoms.utf8String || r.target == XA_STRING)) {
      std::string bytes = r.target == XA_STRING ? latin1FromUtf8(clipboardText) : clipboardText;
      if (bytes.size() > kIncrThreshold) {
        // Too large for one request: the requestor takes it in pieces, deleting each.
        XSelectInput(dpy, r.requestor, PropertyChangeMask);
        // Xlib takes format 32 data as an array of long, whatever the size of long is, so the
        // value may not be a 32-bit type.
        const long size = static_cast<long>(bytes.size());
        XChangeProperty(dpy, r.requestor, property, atoms.incr, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
        transfers.push_back(IncrTransfer{r.requestor, property, r.target, std::move(bytes), 0});
      } else {
        XChangeProperty(dpy, r.requestor, property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
      }
      answer.property = property;
    }
  }
  // Sent after the property is written, so the requestor finds the data in place when the notice
  // arrives.
  XSendEvent(dpy, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
  XFlush(dpy);
}

void X11Backend::continueIncr(XPropertyEvent& e) {
  for (auto it = transfers.begin(); it != transfers.end(); ++it) {
    if (it->requestor != e.window || it->property != e.atom) continue;
    // Once everything is sent this is 0, and the write below puts the empty piece. A text of
    // exactly n chunks therefore takes n + 1 deletions after the header's.
    const size_t count = std::min(kIncrChunk, it->bytes.size() - it->sent);
    XChangeProperty(dpy, it->requestor, it->property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->bytes.data() + it->sent), static_cast<int>(count));
    it->sent += count;
    // The empty piece after the last one ends the transfer.
    if (count == 0) {
      XSelectInput(dpy, it->requestor, NoEventMask);
      // The iterator is invalid from here on; the return below keeps the loop from using it.
      transfers.erase(it);
    }
    XFlush(dpy);
    return;
  }
}

void X11Backend::handOverClipboard() {
  // Called by the destructor while selectionWindow still exists. The server is asked again because
  // another client may have taken the clipboard without its SelectionClear having been handled
  // yet.
  if (!clipboardOwned || !clipboardHasText || XGetSelectionOwner(dpy, atoms.clipboard) != selectionWindow) return;
  if (XGetSelectionOwner(dpy, atoms.clipboardManager) == None) return;
  // The manager asks us for the data meanwhile; its answer says it has taken it.
  XConvertSelection(dpy, atoms.clipboardManager, atoms.saveTargets, None, selectionWindow, lastTime);
  XFlush(dpy);
  XEvent e;
  // serveSelection and continueIncr run inside this wait, which is how the manager gets the text.
  // The result is not needed: after a timeout the shutdown goes on without it.
  waitForEvent(e, selectionWindow, None, true);
}

// ---- others' selections ------------------------------------------------------------------

namespace {
// Deletions on others' windows: requestors taking our large answers in pieces.
Bool isForeignDeletion(Display*, XEvent* e, XPointer requestor) {
  // Deletions on the requestor's own window are left out, since they come from our reads in
  // convertSelection. Xlib runs this while it searches its queue, so it must not call Xlib itself.
  return e->type == PropertyNotify && e->xproperty.state == PropertyDelete &&
         e->xproperty.window != *reinterpret_cast<Window*>(requestor);
}
}  // namespace

// With notify set this waits for the SelectionNotify of the requestor's window, otherwise for a
// new value of the property there. It returns false when the time is up, and out is filled only on
// true.
bool X11Backend::waitForEvent(XEvent& out, Window requestor, Atom property, bool notify) {
  const uint64_t deadline = now() + kAnswerWaitMs;
  for (;;) {
    // Only selection events are handled meanwhile; the rest stays queued for the pump.
    XEvent e;
    while (XCheckTypedEvent(dpy, SelectionRequest, &e)) serveSelection(e.xselectionrequest);
    while (XCheckIfEvent(dpy, &e, &isForeignDeletion, reinterpret_cast<XPointer>(&requestor))) continueIncr(e.xproperty);
    if (notify && XCheckTypedWindowEvent(dpy, requestor, SelectionNotify, &out)) return true;
    if (!notify) {
      // Notices that do not match, such as the deletions made by our own reads, are thrown away
      // here.
      while (XCheckTypedWindowEvent(dpy, requestor, PropertyNotify, &e)) {
        if (e.xproperty.atom == property && e.xproperty.state == PropertyNewValue) {
          out = e;
          return true;
        }
      }
    }
    // Requests still in Xlib's buffer would never reach the other client while poll sleeps.
    XFlush(dpy);
    const uint64_t at = now();
    if (at >= deadline) return false;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    // Reads what arrived into Xlib's queue without taking anything out; the checks at the top of
    // the loop pick from it. The deadline test above keeps the timeout positive, as a negative one
    // would wait without end.
    if (poll(&fd, 1, static_cast<int>(deadline - at)) > 0) XEventsQueued(dpy, QueuedAfterReading);
  }
}

// The return value says whether the owner answered in time, and out says whether data came. True
// with an empty out is a refusal or an unreadable property, after which asking for another target
// makes sense; false is silence, also in the middle of a transfer in pieces.
bool X11Backend::convertSelection(Atom selection, Atom target, Window requestor, Time time, std::optional<std::string>& out) {
  out.reset();
  const Atom property = atoms.ourProperty;
  // Removes a value left by an earlier conversion, so that it cannot be taken for this one's.
  XDeleteProperty(dpy, requestor, property);
  XConvertSelection(dpy, selection, target, property, requestor, time);
  XFlush(dpy);
  XEvent e;
  if (!waitForEvent(e, requestor, property, true)) return false;
  if (e.xselection.property == None) return true;  // refused
  auto readProperty = [&](Atom& type, std::string& bytes) {
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    type = None;
    // The length is in units of four bytes and large enough for the whole value. True deletes the
    // property once it is read, and in a transfer in pieces that deletion asks the owner for the
    // next one.
    if (XGetWindowProperty(dpy, requestor, property, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format, &items, &after,
                           &data) != Success) {
      return false;
    }
    if (data) {
      // Xlib returns format 32 items as long, so each takes 8 bytes where long has 64 bits.
      const size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
      bytes.assign(reinterpret_cast<const char*>(data), items * unit);
      XFree(data);
    }
    return true;
  };
  Atom type = None;
  std::string bytes;
  if (!readProperty(type, bytes)) return true;
  XFlush(dpy);
  if (type != atoms.incr) {
    out = std::move(bytes);
    return true;
  }
  // In pieces: each new value is read and deleted, until an empty one. Notices queued before
  // the header was read are about the header itself.
  while (XCheckTypedWindowEvent(dpy, requestor, PropertyNotify, &e)) {
  }
  // Handed out only when the empty piece has come, so a transfer that breaks off yields nothing
  // instead of half a text.
  std::string whole;
  for (;;) {
    if (!waitForEvent(e, requestor, property, false)) return false;
    std::string piece;
    if (!readProperty(type, piece)) return true;
    XFlush(dpy);
    if (piece.empty()) {
      out = std::move(whole);
      return true;
    }
    whole += piece;
  }
}

bool X11Backend::foreignClipboardOwned() {
  const Window owner = XGetSelectionOwner(dpy, atoms.clipboard);
  return owner != None && owner != selectionWindow;
}

std::optional<std::string> X11Backend::foreignClipboardText() {
  std::optional<std::string> bytes;
  // An owner that does not answer at all is not asked twice.
  if (!convertSelection(atoms.clipboard, atoms.utf8String, selectionWindow, lastTime, bytes)) return std::nullopt;
  // Text ends at the first zero byte; without one find gives npos and substr keeps it all. An
  // empty text is returned as text, not as nothing.
  if (bytes) return bytes->substr(0, bytes->find('\0'));
  // Reached only when the owner answered but gave no UTF-8. STRING is Latin-1, hence the
  // conversion.
  if (convertSelection(atoms.clipboard, XA_STRING, selectionWindow, lastTime, bytes) && bytes) {
    return utf8FromLatin1(bytes->substr(0, bytes->find('\0')));
  }
  return std::nullopt;
}

// ---- XDND target -------------------------------------------------------------------------

void X11Backend::sendClientMessage(Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = dpy;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  // With no event mask the server sends the event to the client that created the window, whatever
  // that client has selected.
  XSendEvent(dpy, to, False, NoEventMask, &e);
  XFlush(dpy);
}

void X11Backend::dndEnter(XClientMessageEvent& e) {
  // Starts afresh, so types of a drag that ended without a leave or a drop do not linger.
  dnd = DndState{};
  dnd.source = static_cast<Window>(e.data.l[0]);
  dnd.target = e.window;
  // Bit 0 says that the source offers more than three types and keeps them in a property on its
  // window. Otherwise they are in the message itself, with 0 for an unused slot. If the property
  // cannot be read, types stays empty and dndPosition declines.
  if (e.data.l[1] & 1) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, dnd.source, atoms.xdndTypeList, 0, 1024, False, XA_ATOM, &type, &format, &items, &after, &data) ==
            Success && data) {
      const Atom* list = reinterpret_cast<const Atom*>(data);
      dnd.types.assign(list, list + items);
      XFree(data);
    }
  } else {
    for (int i = 2; i < 5; ++i) {
      if (e.data.l[i]) dnd.types.push_back(static_cast<Atom>(e.data.l[i]));
    }
  }
}

void X11Backend::dndPosition(XClientMessageEvent& e) {
  const Window source = static_cast<Window>(e.data.l[0]);
  if (source != dnd.source) return;
  // The position is packed with x in the upper 16 bits: 0x01F40064 is x 500, y 100.
  dnd.point = Point{static_cast<int32_t>((e.data.l[2] >> 16) & 0xFFFF), static_cast<int32_t>(e.data.l[2] & 0xFFFF)};
  bool readable = false;
  for (Atom t : dnd.types) readable = readable || t == atoms.uriList || t == atoms.utf8String || t == atoms.textPlainUtf8;
  // Bit 1 asks for every position, so that the window below the pointer decides at the drop.
  sendClientMessage(source, atoms.xdndStatus, static_cast<long>(e.window), readable ? 3 : 2, 0, 0,
                    readable ? static_cast<long>(atoms.xdndActionCopy) : 0);
}

void X11Backend::dndDrop(WindowCore&, XClientMessageEvent& e) {
  const Window source = static_cast<Window>(e.data.l[0]);
  if (source != dnd.source) return;
  const Time time = static_cast<Time>(e.data.l[2]);
  auto offered = [&](Atom t) { return std::find(dnd.types.begin(), dnd.types.end(), t) != dnd.types.end(); };
  DataObject data;
  std::optional<std::string> bytes;
  bool have = false;
  // Files come before text. Text is tried when no list is offered or none is delivered, but not
  // when a list arrives without a usable local file. The drop's own time goes with the request,
  // and dnd stays unchanged during the wait because client messages are left in the queue.
  if (offered(atoms.uriList) && convertSelection(atoms.xdndSelection, atoms.uriList, dnd.target, time, bytes) && bytes) {
    const std::vector<DroppedFile> files = filesOfUriList(*bytes);
    if (!files.empty()) {
      data.setData(CF_HDROP, makeHDrop(files, Point{}, true));
      have = true;
    }
  } else {
    const Atom textType = offered(atoms.utf8String) ? atoms.utf8String : atoms.textPlainUtf8;
    if (offered(textType) && convertSelection(atoms.xdndSelection, textType, dnd.target, time, bytes) && bytes) {
      std::string text = bytes->substr(0, bytes->find('\0'));
      // CF_TEXT is stored with its closing zero, which the cut above removed or which never came.
      text.push_back('\0');
      data.setData(CF_TEXT, text);
      have = true;
    }
  }
  const uint32_t effect = have ? deliverExternalData(dnd.point, data, 0) : DROPEFFECT_NONE;
  // One action is reported even if the effect has several bits: copy goes before move, and move
  // before link.
  const Atom action = (effect & DROPEFFECT_COPY) ? atoms.xdndActionCopy
                      : (effect & DROPEFFECT_MOVE) ? atoms.xdndActionMove
                      : (effect & DROPEFFECT_LINK) ? atoms.xdndActionLink
                                                   : None;
  // Sent for a failed drop too, with 0 and None, so that the source can end its drag. It needs
  // dnd.target, so the state is cleared only afterwards.
  sendClientMessage(source, atoms.xdndFinished, static_cast<long>(dnd.target), action != None ? 1 : 0, static_cast<long>(action), 0, 0);
  dnd = DndState{};
}

}  // namespace plat::ui::x11
