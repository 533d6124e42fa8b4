/*
 * Shows the instrument's editor as a COM property page with a header panel above it. The host must
 * call setObjects first, which finds the filter and through it the VST host, the editor and the
 * header's flags; activate then creates the window, opens header and editor in it and fits the
 * surrounding frames, and deactivate takes this down again. Keys come either from
 * translateAccelerator or from the window procedure, and both paths go through translateKey to the
 * editor. Growth just marks a redraw, which idle carries out. The window class and the measured
 * header height are shared by the pages through one static record.
 */
#include "dxi/DxiPropertyPage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <vector>

#include "dxi/DXiHeaderPanel.h"
#include "dxi/DxiFilter.h"
#include "dxi/DxiVstHost.h"
#include "editor/VarnixEditor.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/system/ModulePath.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"
#include "plugin/AudioEffect.h"

namespace ui = plat::ui;

namespace {

// Stands in when the editor reports no rectangle, so that sizes can still be computed.
constexpr ERect kNoEditorRect{0, 0, 200, 200};

// The page window class, shared by the pages of the library: registered with the first page
// that makes a window, unregistered when the last of them goes.
struct PageClass {
  // Counts pages, not windows: a page adds itself once, with its first window, and leaves in its
  // destructor.
  int32_t users = 0;
  // Set even when the measured height is 0, so a skin without the header template is not searched
  // again until forgetHeaderHeight.
  bool headerMeasured = false;
  int32_t headerHeight = 0;
};

PageClass& pageClass() {
  static PageClass state;
  return state;
}

// The library's own number in place of its module handle: the same for every run of the same
// installed file, different for two copies of the library in one process.
uint32_t moduleNumber() {
  static const uint32_t number = [] {
    uint32_t hash = 2166136261u;
    // An address inside this library makes the path that of the library itself and not of the host
    // program.
    for (const char c : plat::sys::moduleFilePath(reinterpret_cast<const void*>(&moduleNumber))) {
      hash ^= static_cast<uint8_t>(c);
      hash *= 16777619u;
    }
    return hash;
  }();
  return number;
}

// The Windows virtual key of each VST 2.4 virtual key, whose number is its row + 1. Page down
// and return come twice (as "next" and "page down", "return" and "enter"): the first row wins.
constexpr std::array<uint32_t, 56> kVirtualKeys = [] {
  // The groups hold 23 + 10 + 6 + 12 + 5 = 56 rows and fill the table exactly. Since a row's
  // position is its VST number, a key inserted in the middle would shift the numbers of all that
  // follow.
  std::array<uint32_t, 56> keys{};
  size_t n = 0;
  for (const uint32_t vk : {ui::VK_BACK, ui::VK_TAB, ui::VK_CLEAR, ui::VK_RETURN, ui::VK_PAUSE, ui::VK_ESCAPE,
                            ui::VK_SPACE, ui::VK_NEXT, ui::VK_END, ui::VK_HOME, ui::VK_LEFT, ui::VK_UP, ui::VK_RIGHT,
                            ui::VK_DOWN, ui::VK_PRIOR, ui::VK_NEXT, ui::VK_SELECT, ui::VK_PRINT, ui::VK_RETURN,
                            ui::VK_SNAPSHOT, ui::VK_INSERT, ui::VK_DELETE, ui::VK_HELP})
    keys[n++] = vk;
  for (uint32_t digit = 0; digit < 10; ++digit) keys[n++] = ui::VK_NUMPAD0 + digit;
  for (const uint32_t vk : {ui::VK_MULTIPLY, ui::VK_ADD, ui::VK_SEPARATOR, ui::VK_SUBTRACT, ui::VK_DECIMAL, ui::VK_DIVIDE})
    keys[n++] = vk;
  for (uint32_t f = 0; f < 12; ++f) keys[n++] = ui::VK_F1 + f;
  for (const uint32_t vk : {ui::VK_NUMLOCK, ui::VK_SCROLL, ui::VK_SHIFT, ui::VK_CONTROL, ui::VK_MENU}) keys[n++] = vk;
  return keys;
}();

uint8_t vstVirtualKey(uint32_t vk) {
  const auto* row = std::find(kVirtualKeys.begin(), kVirtualKeys.end(), vk);
  // Backspace in row 0 gives 1 and F1 in row 39 gives 40, which leaves 0 free to mean a key VST
  // has no number for.
  return row == kVirtualKeys.end() ? 0 : static_cast<uint8_t>(row - kVirtualKeys.begin() + 1);
}

// The key state's top bit means held down, which makes the signed value negative.
bool pressed(uint32_t vk) { return ui::getKeyState(vk) < 0; }

// The window that holds `hwnd`: its parent, and above the host's window that holds ours the
// host's windows as the display knows them.
ui::Hwnd holderOf(ui::Hwnd hwnd) {
  return ui::isForeignWindow(hwnd) ? ui::foreignParent(hwnd) : ui::getAncestor(hwnd, ui::GA_PARENT);
}

void growWindow(ui::Hwnd hwnd, const ui::Rect& rect, int32_t dx, int32_t dy) {
  const int32_t width = std::max(0, rect.width() + dx);
  const int32_t height = std::max(0, rect.height() + dy);
  // Windows of the host's own need the foreign call; for ours the flags keep position, stacking
  // order and activation as they are.
  if (ui::isForeignWindow(hwnd))
    ui::sizeForeignWindow(hwnd, width, height);
  else
    ui::setWindowPos(hwnd, ui::Hwnd(), 0, 0, width, height, ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

}  // namespace

// ---- creation and COM ---------------------------------------------------------------------

IUnknown* DxiPropertyPage::create(HRESULT* result) {
  auto* page = new (std::nothrow) DxiPropertyPage();
  if (result) *result = page ? S_OK : E_OUTOFMEMORY;
  return page ? static_cast<IPropertyPage*>(page) : nullptr;
}

DxiPropertyPage::DxiPropertyPage() { plat::com::serverObjectCreated(); }

DxiPropertyPage::~DxiPropertyPage() {
  // The window goes while the editor still exists, because deactivate has to close the editor
  // inside it.
  if (window) deactivate();
  releaseFilter();
  if (host) host->detachPage(this);
  cmRelease(header);
  if (site) site->release();
  // The last page that counted itself removes the class; a page that never made a window must not
  // lower the count.
  if (classCounted && --pageClass().users == 0) ui::unregisterClass(windowClassName(), moduleNumber());
  plat::com::serverObjectDestroyed();
}

HRESULT DxiPropertyPage::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IPropertyPage))
    *object = static_cast<IPropertyPage*>(this);
  else if (isEqualGUID(iid, IID_IMessagePump))
    *object = static_cast<IMessagePump*>(this);
  else
    return E_NOINTERFACE;
  addRef();
  return S_OK;
}

HRESULT DxiPropertyPage::setPageSite(IPropertyPageSite* newSite) {
  if (newSite) {
    // A site must be cleared with null before another can be set, and clearing when there is none
    // is refused as well.
    if (site) return E_UNEXPECTED;
    site = newSite;
    site->addRef();
    return S_OK;
  }
  if (!site) return E_UNEXPECTED;
  site->release();
  site = nullptr;
  return S_OK;
}

void DxiPropertyPage::releaseFilter() {
  if (filter) filter->release();
  filter = nullptr;
}

HRESULT DxiPropertyPage::setObjects(uint32_t count, IUnknown** objects) {
  releaseFilter();
  // Stops at the first object that answers as our filter. The query's reference stays in `filter`
  // until releaseFilter gives it back.
  for (uint32_t i = 0; objects && i < count && !filter; ++i) {
    if (objects[i]) objects[i]->queryInterface(IID_IDxiFilterIdentity, reinterpret_cast<void**>(&filter));
  }
  if (!filter) {
    // The filter (and with it the instrument and its editor) may go once the page lets go of
    // it: the page lets go of them first.
    if (window) deactivate();
    if (host) host->detachPage(this);
    host = nullptr;
    editor = nullptr;
    cmRelease(header);
    return S_OK;
  }
  if (editor) return S_OK;
  host = filter->vstHost();
  if (!host) return S_OK;
  host->attachPage(this);
  auto* plugin = static_cast<AudioEffect*>(host->effect()->object);
  editor = plugin ? plugin->getEditor() : nullptr;
  DxiFilter* object = filter->filterObject();
  header = new DXiHeaderPanel(host, object ? object->displayFlags() : nullptr);
  if (plugin) plugin->setEditor(editor);
  return S_OK;
}

// ---- page info and sizes -----------------------------------------------------------------

int32_t DxiPropertyPage::headerHeight() {
  PageClass& state = pageClass();
  if (state.headerMeasured) return state.headerHeight;
  // Marked before measuring, so a failed lookup is remembered too and the skin is not loaded on
  // each call.
  state.headerMeasured = true;
  // The header is built from the instrument's skin before the editor first opens.
  VarnixEditor::loadInstrumentSkin();
  UIDescription* description = UIWizard::instance().currentDescription();
  const auto* node = description ? dynamic_cast<const UIViewNode*>(description->findTemplate(DXiHeaderPanel::kTemplateName))
                                 : nullptr;
  const URectCoords size = node ? node->getRect() : URectCoords{};
  // A template without a real area counts as no header, and the callers then reserve no room.
  state.headerHeight = size.width() > 0 && size.height() > 0 ? size.height() : 0;
  return state.headerHeight;
}

void DxiPropertyPage::forgetHeaderHeight() { pageClass().headerMeasured = false; }

std::string DxiPropertyPage::windowClassName() {
  char name[32];
  // The number keeps the class names of two library copies in one process apart. Prefix, 8 hex
  // digits and terminator take 24 of the 32 bytes.
  std::snprintf(name, sizeof name, "VSTPropertyPage%08x", moduleNumber());
  return name;
}

ERect DxiPropertyPage::editorRect() const {
  ERect* rect = nullptr;
  if (editor && editor->getRect(&rect) && rect) return *rect;
  return kNoEditorRect;
}

HRESULT DxiPropertyPage::getPageInfo(PROPPAGEINFO* info) {
  if (!editor) return E_UNEXPECTED;
  if (!info) return E_POINTER;
  // 256 bytes hold 127 UTF-16 units and the terminator, which is the limit in the loop below. The
  // caller frees the title, hence the COM task allocator.
  auto* title = static_cast<char16_t*>(CoTaskMemAlloc(256));
  if (!title) return E_OUTOFMEMORY;
  size_t n = 0;
  for (const char* c = kTitle; *c && n < 127; ++c) title[n++] = static_cast<char16_t>(*c);
  title[n] = 0;
  *info = PROPPAGEINFO{sizeof(PROPPAGEINFO), title, SIZE{100, 100}, nullptr, nullptr, 0};
  ERect* rect = nullptr;
  if (editor->getRect(&rect) && rect) {
    info->size.cx = rect->right - rect->left;
    // The page is as tall as editor and header together; without an editor rectangle the 100 by
    // 100 set above stays.
    info->size.cy = rect->bottom - rect->top + headerHeight();
  }
  return S_OK;
}

// ---- the window ---------------------------------------------------------------------------

bool DxiPropertyPage::createWindow(uintptr_t parentId, const RECT& rect) {
  ui::Hwnd parent;
  if (parentId) {
    parent = ui::foreignWindow(parentId);
    if (!parent) return false;
  }
  const std::string className = windowClassName();
  if (!classCounted) {
    if (pageClass().users == 0) {
      ui::WindowClass windowClass;
      windowClass.name = className;
      windowClass.proc = &DxiPropertyPage::windowProc;
      windowClass.cursor = ui::loadCursor(0, ui::IDC_ARROW);
      windowClass.instance = moduleNumber();
      if (!ui::registerClass(windowClass)) return false;
    }
    // Counted only after the registration succeeded. classCounted stays set if the window then
    // fails, so a retry does not count the page twice and the destructor still undoes it.
    ++pageClass().users;
    classCounted = true;
  }
  const uint32_t style = (parent ? ui::WS_CHILD : ui::WS_POPUP) | ui::WS_CLIPCHILDREN;
  window = ui::createWindowEx(0, className, "VSTPropertyPage", style, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, parent, 0, moduleNumber(), this);
  if (!window) return false;
  // windowProc finds the page through this value; messages that arrive during creation, before it
  // is set, get the default handling.
  ui::setWindowLong(window, ui::GWL_USERDATA, reinterpret_cast<intptr_t>(this));
  return true;
}

// Takes the first child that is not the header's window as the editor's, so it gives a result only
// once the editor has opened.
ui::Hwnd DxiPropertyPage::findEditorWindow() const {
  const ui::Hwnd headerWindow = header ? header->window() : ui::Hwnd();
  for (ui::Hwnd child = ui::getWindow(window, ui::GW_CHILD); child; child = ui::getWindow(child, ui::GW_HWNDNEXT)) {
    if (child != headerWindow) return child;
  }
  return ui::Hwnd();
}

HRESULT DxiPropertyPage::activate(uintptr_t parent, const RECT* rect, bool modal) {
  (void)modal;
  if (!rect) return E_POINTER;
  // Needs an editor from setObjects and no window yet; a second activate without a deactivate is
  // refused.
  if (!editor || window) return E_UNEXPECTED;
  if (!createWindow(parent, *rect)) return E_FAIL;
  ui::setFocus(window);
  const int32_t headerRoom = headerHeight();
  if (header) header->open(window);
  editor->open(reinterpret_cast<void*>(ui::componentWindowId(window)));

  // A frame smaller than the editor with its header grows around them.
  const ERect editorSize = editorRect();
  const int32_t width = editorSize.right - editorSize.left;
  const int32_t height = editorSize.bottom - editorSize.top + headerRoom;
  const int32_t given = rect->right - rect->left, givenHeight = rect->bottom - rect->top;
  // If either side is too small, both signed differences are passed on: 600 by 300 given and 700
  // by 440 needed calls grow(100, 140).
  if (given < width || givenHeight < height) grow(width - given, height - givenHeight);
  editorWindow = findEditorWindow();
  // Moves the editor down by the header's height, leaving its size alone.
  if (headerRoom > 0 && editorWindow)
    ui::setWindowPos(editorWindow, ui::Hwnd(), 0, headerRoom, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
  show(ui::SW_SHOWNORMAL);
  active = true;
  return S_OK;
}

HRESULT DxiPropertyPage::deactivate() {
  if (!window || !editor) return E_UNEXPECTED;
  editor->close();
  if (header) header->close();
  active = false;
  editorWindow = ui::Hwnd();
  const ui::Hwnd closing = window;
  // Cleared before the window is destroyed: windowProc compares this member with the message's
  // window, so messages sent during destruction no longer reach the closed editor.
  window = ui::Hwnd();
  ui::destroyWindow(closing);
  return S_OK;
}

HRESULT DxiPropertyPage::show(uint32_t command) {
  if (!window) return E_UNEXPECTED;
  if (command != ui::SW_HIDE && command != ui::SW_SHOWNORMAL && command != ui::SW_SHOW) return E_INVALIDARG;
  ui::showWindow(window, static_cast<int32_t>(command));
  return S_OK;
}

HRESULT DxiPropertyPage::move(const RECT* rect) {
  if (!rect) return E_POINTER;
  if (!window) return E_UNEXPECTED;
  ui::moveWindow(window, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, true);
  return S_OK;
}

HRESULT DxiPropertyPage::isPageDirty() { return dirtyMark ? S_OK : S_FALSE; }

HRESULT DxiPropertyPage::apply() {
  dirtyMark = false;
  return S_OK;
}

HRESULT DxiPropertyPage::help(const char16_t*) { return E_NOTIMPL; }

HRESULT DxiPropertyPage::translateAccelerator(MSG* message) {
  if (!message) return E_POINTER;
  VstKeyCode key{};
  // Other messages, WM_SYSKEYDOWN among them, are left to the host with S_FALSE.
  if (message->message != ui::WM_KEYDOWN || !editor) return S_FALSE;
  // The host took the key from a queue of its own: our key state may never have heard the
  // modifiers held with it.
  ui::followPresentModifiers();
  if (!translateKey(message->wParam, message->lParam, key)) return S_FALSE;
  // S_OK tells the host the key is taken, whatever the editor does with it, so the host does not
  // act on it too.
  editor->onKeyDown(key);
  return S_OK;
}

HRESULT DxiPropertyPage::pump(uint32_t budgetMs) {
  // With a UI controller running, its own queue handling must do the work; the loop below serves
  // the case without one.
  if (UController* controller = UController::instance) {
    controller->processPendingMessagesFor(budgetMs);
    return S_OK;
  }
  const uint32_t start = ui::tickCount();
  ui::Msg msg{};
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms. The budget is checked between messages, so a single slow one can exceed it.
  while (ui::tickCount() - start < budgetMs && ui::peekMessage(msg, ui::Hwnd(), 0, 0, ui::PM_REMOVE)) {
    ui::translateMessage(msg);
    ui::dispatchMessage(msg);
  }
  return S_OK;
}

// ---- growth, idle and resize --------------------------------------------------------------

void DxiPropertyPage::grow(int32_t dx, int32_t dy) {
  struct Held {
    ui::Hwnd hwnd;
    ui::Rect rect;
  };
  std::vector<Held> chain;
  // All rectangles, from the page outwards, are recorded before anything is resized. That is what
  // lets the second pass notice a window that changed because of an earlier step.
  for (ui::Hwnd at = window; at; at = holderOf(at)) {
    ui::Rect rect;
    if (!ui::getWindowRect(at, rect)) break;
    chain.push_back(Held{at, rect});
  }
  // A window that changed on its own since the record (a frame that follows its child) has
  // grown already.
  for (const Held& held : chain) {
    ui::Rect now;
    if (!ui::getWindowRect(held.hwnd, now) || now != held.rect) break;
    growWindow(held.hwnd, now, dx, dy);
    // The first window with an extended style still grows, but nothing outside it does.
    if (ui::getWindowLong(held.hwnd, ui::GWL_EXSTYLE) != 0) break;
  }
  // The tab control lies beside the page under the same holder, not on the chain of parents, so it
  // has to grow separately.
  if (const ui::Hwnd tab = ui::findChildWindow(holderOf(window), kTabControlClass)) {
    ui::Rect rect;
    if (ui::getWindowRect(tab, rect)) growWindow(tab, rect, dx, dy);
  }
  redrawMark = true;
}

bool DxiPropertyPage::resize(int32_t width, int32_t height) {
  if (!window || !editor) return false;
  ui::Rect rect;
  if (!ui::getWindowRect(window, rect)) return false;
  const int32_t dx = width - rect.width();
  // The requested size is the editor's alone, so the header is added: height 400 with a header of
  // 40 in a window of 380 gives 60.
  const int32_t dy = height + headerHeight() - rect.height();
  if (dx != 0 || dy != 0) grow(dx, dy);
  return true;
}

void DxiPropertyPage::idle() {
  if (redrawMark) {
    redrawMark = false;
    if (window) ui::invalidateRect(window, nullptr, true);
    if (header && header->window()) ui::invalidateRect(header->window(), nullptr, true);
  }
  // Loading a project state writes the flags straight into the filter's array, so the header is
  // asked to show them on each idle call.
  if (header) header->showFlags();
  if (editor && editor->isOpen()) editor->idle();
}

// ---- keys and the window procedure ---------------------------------------------------------

bool DxiPropertyPage::translateKey(uintptr_t wParam, intptr_t lParam, VstKeyCode& key) {
  const auto vk = static_cast<uint32_t>(wParam & 0xFFFF);
  // Bits 16 to 23 of a key message's lParam carry the scan code.
  const auto scan = static_cast<uint32_t>((static_cast<uintptr_t>(lParam) >> 16) & 0xFF);
  uint8_t state[256] = {};
  ui::getKeyboardState(state);
  char text[2] = {};
  const int made = ui::toAscii(vk, scan, state, text);
  // No character and a dead key (a negative result) both give 0. The unsigned cast keeps codes
  // above 127 positive.
  key.character = made >= 1 ? static_cast<uint8_t>(text[0]) : 0;
  key.virt = vstVirtualKey(vk);
  // The VST record's bits: Meta is its 4, the bit the editor's own key records give Meta.
  key.modifier = static_cast<unsigned char>((pressed(ui::VK_SHIFT) ? 1 : 0) | (pressed(ui::VK_MENU) ? 2 : 0) |
                                            (pressed(ui::VK_META) ? 4 : 0) | (pressed(ui::VK_CONTROL) ? 8 : 0));
  // Either part is enough: Shift alone has no character but is virtual key 54, so it goes to the
  // editor.
  return key.character != 0 || key.virt != 0;
}

intptr_t DxiPropertyPage::handle(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& consumed) {
  switch (msg) {
    case ui::WM_GETDLGCODE:
      consumed = true;
      // Asks a surrounding dialog to pass on all keys; otherwise it would use Tab, Return and the
      // arrows for its own navigation.
      return ui::DLGC_WANTALLKEYS;
    case ui::WM_KEYDOWN:
    case ui::WM_SYSKEYDOWN: {
      VstKeyCode key{};
      // A key that does not translate stays unconsumed and falls through to the default procedure.
      if (editor && translateKey(wParam, lParam, key)) {
        editor->onKeyDown(key);
        consumed = true;
      }
      return 0;
    }
    case ui::WM_MOUSEWHEEL: {
      // The high word is signed and one wheel notch is 120: 0xFF88 is -120 and becomes -1.0.
      const auto distance = static_cast<float>(static_cast<int16_t>((wParam >> 16) & 0xFFFF)) / 120.0f;
      consumed = editor && editor->onWheel(distance);
      return 0;
    }
    case ui::WM_PARENTNOTIFY: {
      const uint32_t event = static_cast<uint32_t>(wParam & 0xFFFF);
      // A click in a child window brings the focus back to the page, where the key messages are
      // handled. The message is not consumed.
      if ((event == ui::WM_LBUTTONDOWN || event == ui::WM_RBUTTONDOWN || event == ui::WM_MBUTTONDOWN) &&
          ui::getFocus() != window)
        ui::setFocus(window);
      return 0;
    }
    default:
      return 0;
  }
}

intptr_t DxiPropertyPage::windowProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  auto* page = reinterpret_cast<DxiPropertyPage*>(ui::getWindowLong(hwnd, ui::GWL_USERDATA));
  // The comparison keeps out messages from before `window` is assigned and after deactivate has
  // cleared it.
  if (page && page->window == hwnd) {
    bool consumed = false;
    const intptr_t answer = page->handle(msg, wParam, lParam, consumed);
    if (consumed) return answer;
  }
  return ui::defWindowProc(hwnd, msg, wParam, lParam);
}
