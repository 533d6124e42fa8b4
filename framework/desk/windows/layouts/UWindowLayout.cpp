// Window layouts: capture and restore over the desktop's panel and document planes, and the
// layouts' two stored forms (attributes and the binary archive with its legacy versions).
#include "framework/desk/windows/layouts/UWindowLayout.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/windows/UPanel.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/desk/windows/layouts/UWindowManager.h"

CM_DEFINE_CLASS(UWindowState, CmObject)
CM_DEFINE_CLASS(UWindowLayout, CmObject)

namespace {

// 65536 bytes, the limit handed to readString for layout names and factory ids.
constexpr int32_t kMaxNameBytes = 64 * 1024;

// An archive text: a null text (length 0) reads as empty.
bool readText(FStream& stream, CmStr& out) {
  // readString gives null for a null text as well as for a failure. To tell them apart the
  // position is kept and the length read again: only a stored 0 counts as an empty text, and the
  // stream then stands just behind that length.
  const int64_t at = stream.tell();
  if (char* text = stream.readString(kMaxNameBytes)) {
    out = text;
    delete[] text;
    return true;
  }
  int32_t length = -1;
  if (at < 0 || stream.seek(at, kSeekFromStart) != at || !stream.readInt32(length) || length != 0) return false;
  out = "";
  return true;
}

// A new object read from the archive and appended; false (nothing appended) when it fails.
template <class T>
bool appendRead(FBinaryArchive& archive, std::vector<T*>& into) {
  // The reference the object is made with passes to the list, or is given back here when the load
  // fails.
  auto* item = new (std::nothrow) T;
  if (!item) return false;
  if (!item->loadFromArchive(archive)) {
    item->release();
    return false;
  }
  into.push_back(item);
  return true;
}

bool inLayoutPlanes(UDesktop& desktop, UWindow* window) {
  return desktop.getPanelPlane()->contains(window) || desktop.getDocumentPlane()->contains(window);
}

// Panels come first, then documents, each in the order of its plane. The result is a copy, so a
// caller can open and close windows while it walks the list.
std::vector<UWindow*> layoutPlaneWindows(UDesktop& desktop) {
  std::vector<UWindow*> all(desktop.getPanelPlane()->getWindows());
  const std::vector<UWindow*>& documents = desktop.getDocumentPlane()->getWindows();
  all.insert(all.end(), documents.begin(), documents.end());
  return all;
}

}  // namespace

// --- UWindowFactory ------------------------------------------------------------------------------

UWindowFactory::UWindowFactory() { UWindowManager::instance().addFactory(this); }

// A copied factory is a registration of its own and joins the manager like a newly made one.
UWindowFactory::UWindowFactory(const UWindowFactory& other) : CmObject(other) {
  UWindowManager::instance().addFactory(this);
}

// The base makes no window, so restoreWindow answers null for a factory that does not override
// this.
UWindow* UWindowFactory::createWindow(int32_t context) {
  (void)context;
  return nullptr;
}

UWindow* UWindowFactory::restoreWindow(FAttributes& attributes, int32_t context) {
  UWindow* window = createWindow(context);
  if (!window) return nullptr;
  // Redraw is held while the attributes load, so their changes are painted together. The redraw
  // follows only if nobody held it before this call; otherwise it is left to the outer holder. The
  // window is opened last, with its state in place.
  const bool wasHeld = window->holdFullRedraw(true);
  window->loadAttributes(attributes);
  window->setStateApplied(true);
  window->holdFullRedraw(wasHeld);
  if (!wasHeld) window->redraw(false);
  window->open();
  return window;
}

bool UWindowFactory::storeWindow(UWindow& window, FAttributes& attributes, int32_t context) {
  (void)context;
  return window.storeAttributes(attributes);
}

// --- UWindowState --------------------------------------------------------------------------------

UWindowState::UWindowState(const UWindowState& other) : CmObject(other), factoryId(other.factoryId) {
  // The copy gets an attributes object of its own; bytes read from a legacy archive are not
  // carried over.
  if (other.state) state = new (std::nothrow) FAttributes(*other.state);
}

UWindowState::~UWindowState() {
  cmRelease(state);
  cmRelease(legacyBytes);
}

// An attributes object from an earlier capture is emptied and used again, so no old entry
// survives. After a false answer the attributes may be partly filled; the layout then releases the
// whole state.
bool UWindowState::capture(UWindowFactory& factory, UWindow& window, int32_t context) {
  if (state) {
    state->removeAll();
  } else {
    state = new (std::nothrow) FAttributes;
    if (!state) return false;
  }
  return factory.storeWindow(window, *state, context);
}

UWindow* UWindowState::createWindow(int32_t context) {
  UWindowFactory* factory = UWindowManager::instance().findFactoryById(factoryId.text());
  if (!factory || !state) return nullptr;
  // Lists are read from a moving position, so they are set back to let the same state be restored
  // more than once.
  state->resetAllLists();
  return factory->restoreWindow(*state, context);
}

// False without attributes, for a minimized window and without a stored position; the id is filled
// in even then. The size is optional: a position of 100, 50 alone gives the rectangle 100, 50,
// 110, 60 from the default of 10 by 10.
bool UWindowState::getWindowRect(URectCoords& rect, CmStr& id) const {
  id = factoryId;
  if (!state) return false;
  bool minimized = false;
  if (state->queryBool("Minimized", minimized) && minimized) return false;
  UPoint where;
  if (!state->restoreObject("Position", where)) return false;
  UPoint size(10, 10);
  state->restoreObject("Size", size);
  rect = URectCoords{where.x, where.y, where.x + size.x, where.y + size.y};
  return true;
}

bool UWindowState::storeAttributes(FAttributes& attributes) const {
  attributes.setString("Factory ID", factoryId.text());
  if (state) {
    // The attributes receive a copy, so a later capture into this state does not change what was
    // stored. They take over its reference on success; a refused copy is released here.
    auto* copy = new (std::nothrow) FAttributes(*state);
    if (copy && !attributes.setObject("State", copy, FAttributes::kOwned)) copy->release();
  }
  return true;
}

bool UWindowState::loadAttributes(FAttributes& attributes) {
  CmStr id;
  factoryId = attributes.queryString("Factory ID", id) ? id : CmStr("");
  cmRelease(state);
  // The nested attributes are shared, not copied: getAttributes only lends the object, so a
  // reference is added before it is kept.
  if (FAttributes* stored = attributes.getAttributes("State")) {
    stored->addRef();
    state = stored;
  }
  return true;
}

// Reads the legacy form: the factory id, a byte count and that many raw bytes, which are kept
// unread in legacyBytes. No attributes come out of this, so a freshly loaded state of this kind is
// skipped by a layout restore.
bool UWindowState::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  int32_t count = 0;
  if (!stream || !readText(*stream, factoryId) || !stream->readInt32(count)) return false;
  if (count < 0 || count > kMaxLegacyBytes) return false;
  // A count larger than the rest of the stream is refused before anything is allocated. A negative
  // answer does not count as too little; a short copy is then caught by the size comparison at the
  // end.
  const int64_t left = stream->bytesLeft();
  if (left >= 0 && left < count) return false;
  cmRelease(legacyBytes);
  legacyBytes = new (std::nothrow) FMemoryStream;
  if (!legacyBytes) return false;
  stream->copyBytesTo(*legacyBytes, static_cast<uint32_t>(count));
  legacyBytes->rewind();
  return legacyBytes->getSize() == count;
}

// --- UWindowLayout: the object -------------------------------------------------------------------

UWindowLayout::UWindowLayout(const UWindowLayout& other)
    : CmObject(other),
      id(other.id),
      flags(other.flags),
      screenWidth(other.screenWidth),
      screenHeight(other.screenHeight),
      name(other.name),
      zOrder(other.zOrder) {
  // Each layout releases its own states, so a copied layout needs copies rather than the same
  // pointers.
  for (const UWindowState* state : other.states)
    if (auto* copy = new (std::nothrow) UWindowState(*state)) states.push_back(copy);
}

UWindowLayout::~UWindowLayout() { clearStates(); }

void UWindowLayout::clearStates() {
  // The member list is emptied before the first release, so code that runs during a release finds
  // no states that are already gone.
  std::vector<UWindowState*> gone;
  gone.swap(states);
  for (UWindowState* state : gone) state->release();
}

// An index outside the list answers null, which getWindowRect turns into false.
UWindowState* UWindowLayout::stateAt(int32_t index) const {
  return index >= 0 && index < countStates() ? states[static_cast<size_t>(index)] : nullptr;
}

bool UWindowLayout::getWindowRect(int32_t index, URectCoords& rect, CmStr& factoryId) const {
  const UWindowState* state = stateAt(index);
  return state && state->getWindowRect(rect, factoryId);
}

// --- Capture and restore -------------------------------------------------------------------------

bool UWindowLayout::capture(int32_t context) {
  UWindowManager& manager = UWindowManager::instance();
  // The screen size is recorded during workspace operations only. Otherwise the earlier values
  // stay, and a size of zero keeps restore from scaling.
  if (manager.isWorkspaceOperation()) {
    const URectCoords desktopRect = UDesktop::getDesktopRect();
    screenWidth = desktopRect.width();
    screenHeight = desktopRect.height();
  }
  clearStates();
  // Set before the desktop is looked up, so a capture without a desktop still counts as one, with
  // no windows in it.
  flags |= kCaptured;
  UDesktop* desktop = UDesktop::getDesktop();
  if (!desktop) {
    zOrder.clear();
    return true;
  }

  struct Pair {
    UWindow* window;
    UWindowFactory* factory;
  };
  // Both lists start with the same windows. stacking keeps the plane order for zOrder below, while
  // work is rearranged by owner.
  std::vector<UWindow*> stacking;
  std::vector<Pair> work;
  for (UWindow* window : layoutPlaneWindows(*desktop)) {
    if (UWindowFactory* factory = manager.findFactoryForWindow(*window)) {
      stacking.push_back(window);
      work.push_back(Pair{window, factory});
    }
  }
  // Owners first, so a restore makes every owner before the windows it owns. Each move puts a
  // pair behind its owner for good, so the scan ends; the bound keeps an owner cycle from
  // going round for ever.
  const auto positionOf = [&work](const UWindow* window) {
    for (size_t i = 0; i < work.size(); ++i)
      if (work[i].window == window) return static_cast<int64_t>(i);
    return int64_t{-1};
  };
  // An owner that is not in work has position -1 and moves nothing. Take dialog, tool, main, with
  // main owning dialog: dialog at 0 finds its owner at 2 and goes to the end, which leaves tool,
  // main, dialog. The indexes have shifted, so the scan starts over. Three pairs allow at most 10
  // moves.
  for (size_t rounds = 0, i = 0; i < work.size() && rounds < work.size() * work.size() + 1;) {
    UWindow* owner = work[i].window->getOwner();
    if (owner && owner != desktop && positionOf(owner) > static_cast<int64_t>(i)) {
      const Pair moved = work[i];
      work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
      work.push_back(moved);
      i = 0;
      ++rounds;
      continue;
    }
    ++i;
  }

  // Runs parallel to states: the window at an index here belongs to the state at the same index.
  std::vector<UWindow*> captured;
  for (const Pair& pair : work) {
    const char* factoryId = pair.factory->getFactoryId();
    // A restore finds the factory by this id, so a state without one could never be brought back.
    if (!factoryId || !*factoryId) continue;
    auto* state = new (std::nothrow) UWindowState(factoryId);
    if (!state) continue;
    if (state->capture(*pair.factory, *pair.window, context)) {
      states.push_back(state);
      captured.push_back(pair.window);
    } else {
      state->release();
    }
  }
  // zOrder holds state indexes in plane order. With stacking dialog, tool, main and captured tool,
  // main, dialog it becomes 2, 0, 1. Windows whose capture failed get no entry.
  zOrder.clear();
  for (UWindow* window : stacking) {
    const auto at = std::find(captured.begin(), captured.end(), window);
    if (at != captured.end()) zOrder.push_back(static_cast<int32_t>(at - captured.begin()));
  }
  return true;
}

void UWindowLayout::scaleWindow(UWindow& window, const UWindowState& state, double xFactor, double yFactor) {
  URectCoords rect;
  CmStr factoryId;
  if (!state.getWindowRect(rect, factoryId)) return;
  window.setPosition(UPointCoords{static_cast<int32_t>(rect.left * xFactor), static_cast<int32_t>(rect.top * yFactor)});
  if (window.getStyle() & UWindow::kResizable) {
    UPointCoords size;
    window.getSize(size);
    window.setSize(UPointCoords{static_cast<int32_t>(size.x * xFactor), static_cast<int32_t>(size.y * yFactor)});
  }
}

bool UWindowLayout::restore(int32_t context) {
  if (!isCaptured()) return false;
  UWindowManager& manager = UWindowManager::instance();
  UDesktop* desktop = UDesktop::getDesktop();
  if (!desktop) return false;

  bool scaling = false;
  double xFactor = 1.0, yFactor = 1.0;
  if (screenWidth > 0 && screenHeight > 0) {
    const URectCoords desktopRect = UDesktop::getDesktopRect();
    // One larger dimension is enough to scale both. A layout from 2000 by 1000 on a desktop of
    // 1000 by 1200 gets the factors 0.5 and 1.2, so it shrinks across and grows down. A layout
    // from a smaller screen is not scaled.
    if (screenWidth > desktopRect.width() || screenHeight > desktopRect.height()) {
      scaling = true;
      xFactor = static_cast<double>(desktopRect.width()) / screenWidth;
      yFactor = static_cast<double>(desktopRect.height()) / screenHeight;
    }
  }

  // Collects the open layout windows as candidates for closing; those a state brings back are
  // taken off the list again below.
  std::vector<UWindow*> closing;
  for (UWindow* window : layoutPlaneWindows(*desktop)) {
    if (window == manager.getRememberedWindow()) continue;
    UWindowFactory* factory = manager.findFactoryForWindow(*window);
    if (!factory || !factory->isLayoutWindow(window, context)) continue;
    closing.push_back(window);
    if (window->isMaximized()) window->maximize(false);
  }

  // Stays set while windows are made, closed and stacked. A return added before the flag is
  // cleared would leave the manager in its restoring state.
  manager.setFlag(UWindowManager::kRestoring, true);
  // byState has a slot for each state, null where no window came back, because zOrder refers to
  // states by index. restored has no such gaps.
  std::vector<UWindow*> byState(states.size(), nullptr);
  std::vector<UWindow*> restored;
  UWindow* maximized = nullptr;
  for (size_t i = 0; i < states.size(); ++i) {
    UWindowState* state = states[i];
    UWindow* window = nullptr;
    // restoreWindow has remembered this state together with its window, so that window is used
    // instead of a new one. The pair is cleared at once and therefore serves a single state.
    if (state == manager.getRememberedState()) {
      window = manager.getRememberedWindow();
      manager.rememberRestored(nullptr, nullptr);
    } else {
      UWindowFactory* factory = manager.findFactoryById(state->getFactoryId().text());
      if (!factory || !state->getState()) continue;
      state->getState()->resetAllLists();
      window = factory->restoreWindow(*state->getState(), context);
    }
    if (!window) continue;
    if (scaling) scaleWindow(*window, *state, xFactor, yFactor);
    // If several windows come back maximized, the last in state order is the one maximized at the
    // end.
    if (window->isMaximized()) maximized = window;
    byState[i] = window;
    restored.push_back(window);
    // A factory may hand back a window that was already open, and that one must not be closed
    // below.
    closing.erase(std::remove(closing.begin(), closing.end(), window), closing.end());
  }
  // Closing one window can take others with it, so membership in the planes is checked again
  // before each request.
  for (UWindow* window : closing)
    if (inLayoutPlanes(*desktop, window)) window->requestClose();

  std::vector<UWindow*> order;
  // Version 0 archives bring no stacking order; the order of the states takes its place.
  if (zOrder.empty()) {
    order = restored;
  } else {
    // The loaders keep entries as they were stored, so the range is checked here, and states
    // without a window are passed over.
    for (int32_t entry : zOrder)
      if (entry >= 0 && entry < static_cast<int32_t>(byState.size()) && byState[static_cast<size_t>(entry)])
        order.push_back(byState[static_cast<size_t>(entry)]);
  }
  std::vector<UWindow*> documentOrder, panelOrder;
  for (UWindow* window : order) {
    // Minimized windows are neither raised nor activated.
    if (window->isMinimized()) continue;
    (window->isKindOf("UPanel") ? panelOrder : documentOrder).push_back(window);
  }
  if (!maximized) {
    // The first entry belongs on top, so raising runs backwards: documents in the order 2, 0, 1
    // are raised as 1, 0, 2. Membership is checked again because a window may have left its plane
    // meanwhile.
    for (auto it = documentOrder.rbegin(); it != documentOrder.rend(); ++it)
      if (desktop->getDocumentPlane()->contains(*it)) (*it)->toFront();
    for (auto it = panelOrder.rbegin(); it != panelOrder.rend(); ++it)
      if (desktop->getPanelPlane()->contains(*it)) (*it)->toFront();
  }
  manager.setFlag(UWindowManager::kRestoring, false);

  if (maximized) {
    maximized->toFront();
    maximized->maximize(true);
  } else {
    // Only the first document, the one raised last, becomes active; the others are set inactive.
    for (size_t i = 0; i < documentOrder.size(); ++i) documentOrder[i]->setActive(i == 0);
  }
  return true;
}

bool UWindowLayout::restoreWindow(UWindow& window, int32_t context) {
  UWindowManager& manager = UWindowManager::instance();
  UWindowFactory* factory = manager.findFactoryForWindow(window);
  if (!factory) return false;
  const char* factoryId = factory->getFactoryId();
  for (UWindowState* state : states) {
    if (!factoryId || std::strcmp(state->getFactoryId().text(), factoryId) != 0) continue;
    // Remembered for the length of the call: a full restore that starts inside it keeps this
    // window open and uses it for this state.
    manager.rememberRestored(&window, state);
    manager.setFlag(UWindowManager::kRestoring, true);
    UWindow* made = state->createWindow(context);
    if (made && !made->isMinimized()) made->toFront();
    manager.setFlag(UWindowManager::kRestoring, false);
    manager.rememberRestored(nullptr, nullptr);
    // Only the first state with the factory's id is tried, and it counts as a success only if the
    // factory gave back this very window.
    return made == &window;
  }
  return false;
}

// --- Attributes ------------------------------------------------------------------------------------

bool UWindowLayout::storeAttributes(FAttributes& attributes) const {
  attributes.setString("Name", name.text());
  for (const UWindowState* state : states) attributes.appendStoredObjectToList("Window States", *state);
  for (int32_t entry : zOrder) attributes.appendIntToList("Z-Order", entry);
  // Zero sizes and an unlocked state are left out; loadAttributes reads their absence as 0 and
  // unlocked.
  if (screenWidth > 0) attributes.setInt64("ScreenWidth", screenWidth);
  if (screenHeight > 0) attributes.setInt64("ScreenHeight", screenHeight);
  if (isLocked()) attributes.setInt64("Locked", 1);
  attributes.setInt64("ID", id);
  return true;
}

bool UWindowLayout::loadAttributes(FAttributes& attributes) {
  CmStr text;
  name = attributes.queryString("Name", text) ? text : CmStr("");
  clearStates();
  attributes.resetList("Window States");
  while (FAttributes* entry = attributes.nextAttributesFromList("Window States")) {
    auto* state = new (std::nothrow) UWindowState;
    if (state) {
      state->loadAttributes(*entry);
      states.push_back(state);
    }
    // nextAttributesFromList hands out a reference, which is given back each round. The state has
    // added its own to the nested attributes it keeps.
    entry->release();
  }
  zOrder.clear();
  attributes.resetList("Z-Order");
  for (int32_t entry = 0; attributes.nextInt32FromList("Z-Order", entry);) zOrder.push_back(entry);
  if (!attributes.queryInt32("ScreenWidth", screenWidth)) screenWidth = 0;
  if (!attributes.queryInt32("ScreenHeight", screenHeight)) screenHeight = 0;
  bool locked = false;
  setFlag(kLocked, attributes.queryBool("Locked", locked) && locked);
  // Without a stored ID the layout keeps the one it has.
  int32_t storedId = 0;
  if (attributes.queryInt32("ID", storedId)) id = storedId;
  // The stored attributes have no entry for this flag, and restore refuses a layout without it.
  flags |= kCaptured;
  return true;
}

// --- The archive ---------------------------------------------------------------------------------

bool UWindowLayout::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (!stream) return false;
  // The order of the writes is the format that loadFromArchive follows: version, name, states,
  // stacking order, flags, screen size. Once done is false, the short circuits skip the remaining
  // writes.
  bool done = stream->writeInt32(kVersion) && stream->writeString(name.text()) &&
              stream->writeInt32(countStates());
  for (const UWindowState* state : states) {
    FAttributes form;
    done = done && state->storeAttributes(form) && form.storeToArchive(archive);
  }
  done = done && stream->writeInt32(static_cast<int32_t>(zOrder.size()));
  for (int32_t entry : zOrder) done = done && stream->writeInt32(entry);
  return done && stream->writeInt16(static_cast<int16_t>(flags)) && stream->writeInt32(screenWidth) &&
         stream->writeInt32(screenHeight);
}

// The states have to be loaded first, since their number bounds the count. The callers have
// already checked the stream.
bool UWindowLayout::loadZOrder(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  int32_t count = 0;
  zOrder.clear();
  if (!stream->readInt32(count) || count < 0 || count > countStates()) return false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t entry = 0;
    if (!stream->readInt32(entry)) return false;
    zOrder.push_back(entry);
  }
  return true;
}

// Version 0 holds name and states and leaves the flags alone. Version 1 adds the stacking order;
// it stores no flags, so the captured flag is set here. Version 2 adds the flags, and version 3
// puts a 16-bit value in front, which is read only to get past it.
bool UWindowLayout::loadLegacy(FBinaryArchive& archive, int32_t version) {
  FStream* stream = archive.getStream();
  int16_t legacyValue = 0;
  if (version >= 3 && !stream->readInt16(legacyValue)) return false;
  int32_t count = 0;
  if (!readText(*stream, name) || !stream->readInt32(count) || count < 0 || count > kMaxStates) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!appendRead(archive, states)) return false;
  if (version >= 1 && !loadZOrder(archive)) return false;
  if (version == 1) {
    flags |= kCaptured;
    return true;
  }
  int16_t stored = 0;
  if (version >= 2) {
    if (!stream->readInt16(stored)) return false;
    flags = static_cast<uint16_t>(stored);
  }
  return true;
}

// Old states are dropped once the version is accepted, and a later failure can leave the new ones
// partly loaded. appendRead releases such a layout instead of listing it.
bool UWindowLayout::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  int32_t version = 0;
  if (!stream || !stream->readInt32(version) || version < 0 || version > kVersion) return false;
  clearStates();
  // Up to version 3 each state is an id with raw bytes; from 4 on it is a set of attributes.
  if (version <= 3) return loadLegacy(archive, version);
  int32_t count = 0;
  if (!readText(*stream, name) || !stream->readInt32(count) || count < 0 || count > kMaxStates) return false;
  for (int32_t i = 0; i < count; ++i) {
    FAttributes form;
    if (!form.loadFromArchive(archive)) return false;
    auto* state = new (std::nothrow) UWindowState;
    if (!state) return false;
    state->loadAttributes(form);
    states.push_back(state);
  }
  int16_t stored = 0;
  if (!loadZOrder(archive) || !stream->readInt16(stored)) return false;
  // The cast brings back the stored bits: flags of 0x8001 are written as -32767 and become 0x8001
  // again.
  flags = static_cast<uint16_t>(stored);
  // Version 4 ends with the flags; the screen size follows in later versions only, so here it
  // keeps its earlier values.
  if (version == 4) return true;
  return stream->readInt32(screenWidth) && stream->readInt32(screenHeight);
}

// A leading 0 announces that a count and the layouts follow; loadList checks for it.
bool UWindowLayout::storeList(FBinaryArchive& archive, const std::vector<UWindowLayout*>& list) {
  FStream* stream = archive.getStream();
  if (!stream || !stream->writeInt32(0) || !stream->writeInt32(static_cast<int32_t>(list.size()))) return false;
  for (const UWindowLayout* layout : list)
    if (!layout->storeToArchive(archive)) return false;
  return true;
}

// A marker of -1 means there is no list: the answer is true and the vector stays untouched.
// Layouts are appended to what the vector already holds, and after a failure those read so far
// remain in it, each with a reference for the caller to release.
bool UWindowLayout::loadList(FBinaryArchive& archive, std::vector<UWindowLayout*>& list) {
  FStream* stream = archive.getStream();
  int32_t marker = 0, count = 0;
  if (!stream || !stream->readInt32(marker)) return false;
  if (marker == -1) return true;
  if (marker != 0 || !stream->readInt32(count) || count < 0) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!appendRead(archive, list)) return false;
  return true;
}
