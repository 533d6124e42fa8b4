// The filter's property page on the headless back end: made through the server's page class for
// a filter, in a host's frame with a tab control (windows of the host's own, or of another
// program), around the test instrument's recording editor or the player's real one: its sizes,
// its growth around an editor larger than the frame, keys and the wheel, the header panel's
// programs, flags and files, and the page as a user sees it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "dxi/DXiHeaderPanel.h"
#include "dxi/DxiPropertyPage.h"
#include "framework/app/UApplication.h"
#include "framework/app/UMenu.h"
#include "framework/core/CmStr.h"
#include "framework/core/FInitializer.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/UChildWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/dshow/PropertyFrame.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "plugin/PluginEntry.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/dxi/DxiFixture.h"
#include "tests/platform/ui/DrawingFixture.h"
#include "tests/plugin/LibraryEnd.h"

namespace dxi_test {
namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

constexpr int32_t kHeader = 28;  // the skin's "DXiHeaderPanel"

// Classes of a host of our own: its frame and its tab control.
intptr_t plainProc(ui::Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) { return ui::defWindowProc(h, msg, w, l); }

void registerHostClasses() {
  for (const char* name : {"HostApp", "HostFrame", DxiPropertyPage::kTabControlClass}) {
    ui::WindowClass c;
    c.name = name;
    c.proc = &plainProc;
    c.background = 0x00C0C0C0;
    ui::registerClass(c);
  }
}

ui::Rect rectOf(ui::Hwnd h) {
  ui::Rect r;
  ui::getWindowRect(h, r);
  return r;
}

class PropertyPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // A suite before this one may have ended the layer under the library's application.
    if (!ui::isInitialized()) {
      ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
      if (FInitializer::wasStarted()) UChildWindow::registerChildWindowClass();
    }
    initializeLibrary();
    registerHostClasses();
  }

  // A page made as a host makes it, for the filter of `rig`.
  IPropertyPage* makePage(IUnknown* filter) {
    HRESULT r = E_FAIL;
    IPropertyPage* made = plat::dshow::createFilterPage(filter, &dxi::getClassObject, site, &r);
    EXPECT_EQ(r, S_OK);
    return made;
  }
  static DxiPropertyPage* object(IPropertyPage* page) { return static_cast<DxiPropertyPage*>(page); }
  // The page of `filter` active in a host window of its own, made into `app`.
  IPropertyPage* activePage(IUnknown* filter, ui::Hwnd& app);

  void TearDown() override { site->release(); }

  plat::dshow::PageSite* site = new plat::dshow::PageSite();
};

// A recording editor of 500 x 400 on the test instrument.
Config withEditor(int32_t programs = 3) {
  Config c;
  c.programs = programs;
  c.editorWidth = 500;
  c.editorHeight = 400;
  return c;
}

IUnknown* unknownOf(DxiSynthFilter* filter) { return static_cast<IBaseFilter*>(filter); }

IPropertyPage* PropertyPage::activePage(IUnknown* filter, ui::Hwnd& app) {
  IPropertyPage* page = makePage(filter);
  app = ui::createWindowEx(0, "HostApp", "", ui::WS_POPUP | ui::WS_VISIBLE, 20, 20, 600, 500, ui::Hwnd());
  const RECT rect{0, 0, 500, 428};
  EXPECT_EQ(page->activate(ui::componentWindowId(app), &rect, false), S_OK);
  return page;
}

// ---- sizes ----------------------------------------------------------------------------------

TEST_F(PropertyPage, PageInfoGivesTheEditorsSizeWithTheHeader) {
  {
    Rig rig(withEditor());
    IPropertyPage* page = makePage(unknownOf(rig.filter));
    ASSERT_NE(page, nullptr);
    PROPPAGEINFO info{};
    ASSERT_EQ(page->getPageInfo(&info), S_OK);
    EXPECT_EQ(info.size.cx, 500);
    EXPECT_EQ(info.size.cy, 400 + kHeader);
    EXPECT_EQ(std::u16string(info.pszTitle), u"VarnixPlayer Editor");
    EXPECT_EQ(info.pszHelpFile, nullptr);
    EXPECT_EQ(info.dwHelpContext, 0u);
    CoTaskMemFree(info.pszTitle);
    page->release();
  }
  {
    Config c = withEditor();
    c.editorRect = false;
    Rig rig(c);
    IPropertyPage* page = makePage(unknownOf(rig.filter));
    PROPPAGEINFO info{};
    ASSERT_EQ(page->getPageInfo(&info), S_OK);
    EXPECT_EQ(info.size.cx, 100) << "an editor without a rectangle leaves the default";
    EXPECT_EQ(info.size.cy, 100);
    CoTaskMemFree(info.pszTitle);
    page->release();
  }
  Rig noEditor;
  IPropertyPage* page = makePage(unknownOf(noEditor.filter));
  PROPPAGEINFO info{};
  EXPECT_EQ(page->getPageInfo(&info), E_UNEXPECTED);
  const RECT rect{0, 0, 100, 100};
  EXPECT_EQ(page->activate(0, &rect, false), E_UNEXPECTED);
  page->release();
}

// A frame smaller than the editor and its header: the page, the windows around it up to the
// host's frame and the frame's tab control grow to the editor's width and its height with the
// header; the host's application window around the frame stays. The same inside another
// program's windows, whose climb ends at their top-level window.
TEST_F(PropertyPage, AFrameSmallerThanTheEditorGrowsWithItsTabControl) {
  struct Host {
    const char* what;
    bool foreign;
  };
  for (const Host& host : {Host{"our own windows", false}, Host{"another program's windows", true}}) {
    SCOPED_TRACE(host.what);
    ui::Hwnd app, frame, tab;
    if (host.foreign) {
      frame = hl::hostWindow(ui::Rect{50, 60, 450, 360}, "#32770");
      tab = hl::hostWindow(ui::Rect{0, 0, 400, 300}, DxiPropertyPage::kTabControlClass, frame);
    } else {
      app = ui::createWindowEx(0, "HostApp", "", ui::WS_POPUP | ui::WS_VISIBLE, 20, 20, 1200, 900, ui::Hwnd());
      // The frame's extended style ends the climb there.
      frame = ui::createWindowEx(ui::WS_EX_CLIENTEDGE, "HostFrame", "", ui::WS_CHILD | ui::WS_VISIBLE, 30, 40, 400, 300,
                                 app);
      tab = ui::createWindowEx(0, DxiPropertyPage::kTabControlClass, "", ui::WS_CHILD | ui::WS_VISIBLE, 0, 0, 400, 300,
                               frame);
    }
    const ui::Rect appBefore = app ? rectOf(app) : ui::Rect{};
    Rig rig(withEditor());
    IPropertyPage* page = makePage(unknownOf(rig.filter));
    const RECT given{0, 0, 400, 300};
    ASSERT_EQ(page->activate(ui::componentWindowId(frame), &given, false), S_OK);
    DxiPropertyPage* shown = object(page);
    const ui::Hwnd window = shown->pageWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(ui::getClassName(window), DxiPropertyPage::windowClassName());
    EXPECT_TRUE(ui::isWindowVisible(window));
    for (ui::Hwnd grown : {window, frame, tab}) {
      const ui::Rect r = rectOf(grown);
      EXPECT_EQ(r.width(), 500) << ui::getClassName(grown);
      EXPECT_EQ(r.height(), 400 + kHeader) << ui::getClassName(grown);
    }
    if (app) {
      EXPECT_EQ(rectOf(app), appBefore);
    }
    // The header above, the editor below it.
    const ui::Hwnd header = shown->headerPanel()->window();
    ASSERT_TRUE(header);
    EXPECT_EQ(rectOf(header).height(), kHeader);
    ASSERT_TRUE(shown->editorWindowHandle());
    EXPECT_EQ(ui::getClassName(shown->editorWindowHandle()), "FakeEditorWindow");
    EXPECT_EQ(rectOf(shown->editorWindowHandle()).top - rectOf(window).top, kHeader);
    EXPECT_EQ(rig.instrument->fakeEditor()->opens, 1);

    // The editor asks for a larger size: everything grows by the difference once more.
    AEffect* effect = rig.instrument->effectPointer();
    EXPECT_EQ(rig.instrument->master(effect, audioMasterSizeWindow, 560, 420, nullptr, 0.0f), 1);
    for (ui::Hwnd grown : {window, frame, tab}) EXPECT_EQ(rectOf(grown).width(), 560) << ui::getClassName(grown);
    EXPECT_EQ(rectOf(window).height(), 420 + kHeader);

    EXPECT_EQ(page->deactivate(), S_OK);
    EXPECT_FALSE(ui::isWindow(window));
    EXPECT_EQ(rig.instrument->fakeEditor()->closes, 1);
    EXPECT_EQ(rig.instrument->master(effect, audioMasterSizeWindow, 600, 420, nullptr, 0.0f), 0)
        << "no window, no resize";
    page->release();
    if (app) ui::destroyWindow(app);
  }
}

// A skin without the header's template: no header, and the editor fills the page from its top.
TEST_F(PropertyPage, ASkinWithoutTheHeaderTemplateGivesNoHeader) {
  const std::string folder = testing_support::makeTempFolder("noheader");
  const std::string skin = folder + "/skin.xml";
  std::ofstream(skin) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skin><header><info name=\"Application\" "
                         "value=\"VarnixPlayer Pendrel\"/></header><templates><template name=\"other\" "
                         "size=\"0,0,10,10\"/></templates></skin>\n";
  DxiPropertyPage::headerHeight();  // the instrument's skin is in before it is replaced
  ASSERT_TRUE(UApplication::instance->loadSkin(skin.c_str(), false));
  DxiPropertyPage::forgetHeaderHeight();
  EXPECT_EQ(DxiPropertyPage::headerHeight(), 0);
  {
    Rig rig(withEditor());
    IPropertyPage* page = makePage(unknownOf(rig.filter));
    const ui::Hwnd frame = hl::hostWindow(ui::Rect{0, 0, 600, 500}, "#32770");
    const RECT given{0, 0, 600, 500};
    ASSERT_EQ(page->activate(hl::nativeIdOf(frame), &given, false), S_OK);
    EXPECT_FALSE(object(page)->headerPanel()->window());
    EXPECT_EQ(rectOf(object(page)->editorWindowHandle()).top, rectOf(object(page)->pageWindow()).top);
    PROPPAGEINFO info{};
    ASSERT_EQ(page->getPageInfo(&info), S_OK);
    EXPECT_EQ(info.size.cy, 400);
    CoTaskMemFree(info.pszTitle);
    page->deactivate();
    page->release();
  }
  const std::string real = std::string(UController::instance->getModuleFolder()) + "/Skins/Varnix/skin.xml";
  ASSERT_TRUE(UApplication::instance->loadSkin(real.c_str(), false));
  DxiPropertyPage::forgetHeaderHeight();
  EXPECT_EQ(DxiPropertyPage::headerHeight(), kHeader);
}

// ---- the COM surface ----------------------------------------------------------------------------

TEST_F(PropertyPage, ThePageAnswersAsTheInterfaceSays) {
  Rig rig(withEditor());
  IPropertyPage* page = makePage(unknownOf(rig.filter));
  EXPECT_EQ(page->setPageSite(site), E_UNEXPECTED) << "a site is kept already";
  EXPECT_EQ(page->setPageSite(nullptr), S_OK);
  EXPECT_EQ(page->setPageSite(nullptr), E_UNEXPECTED);
  EXPECT_EQ(page->setPageSite(site), S_OK);
  EXPECT_EQ(page->activate(0, nullptr, false), E_POINTER);
  EXPECT_EQ(page->show(ui::SW_SHOW), E_UNEXPECTED);
  EXPECT_EQ(page->deactivate(), E_UNEXPECTED);
  EXPECT_EQ(page->move(nullptr), E_POINTER);
  const RECT rect{10, 20, 510, 448};
  EXPECT_EQ(page->move(&rect), E_UNEXPECTED);
  // Without a host's window the page is a pop-up of its own.
  ASSERT_EQ(page->activate(0, &rect, false), S_OK);
  EXPECT_EQ(page->activate(0, &rect, false), E_UNEXPECTED);
  const ui::Hwnd window = object(page)->pageWindow();
  EXPECT_EQ(ui::getWindowLong(window, ui::GWL_STYLE) & (ui::WS_POPUP | ui::WS_CHILD), ui::WS_POPUP);
  EXPECT_EQ(ui::getFocus(), window);
  EXPECT_EQ(page->show(2), E_INVALIDARG);
  EXPECT_EQ(page->show(ui::SW_HIDE), S_OK);
  EXPECT_FALSE(ui::isWindowVisible(window));
  EXPECT_EQ(page->show(ui::SW_SHOW), S_OK);
  EXPECT_EQ(page->isPageDirty(), S_FALSE);
  EXPECT_EQ(page->apply(), S_OK);
  EXPECT_EQ(page->help(nullptr), E_NOTIMPL);
  const RECT moved{30, 40, 530, 468};
  EXPECT_EQ(page->move(&moved), S_OK);
  EXPECT_EQ(rectOf(window), (ui::Rect{30, 40, 530, 468}));
  EXPECT_EQ(ui::sendMessage(window, ui::WM_GETDLGCODE, 0, 0), static_cast<intptr_t>(ui::DLGC_WANTALLKEYS));
  IUnknown* pump = nullptr;
  EXPECT_EQ(page->queryInterface(IID_IMessagePump, reinterpret_cast<void**>(&pump)), S_OK);
  pump->release();
  EXPECT_EQ(page->deactivate(), S_OK);
  page->release();
}

// The class name carries the library's number; the class lives while a page that made a window
// does.
TEST_F(PropertyPage, TheWindowClassIsNamedByTheLibraryAndGoesWithTheLastPage) {
  const std::string name = DxiPropertyPage::windowClassName();
  ASSERT_EQ(name.size(), 15u + 8u);
  EXPECT_EQ(name.substr(0, 15), "VSTPropertyPage");
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 15), std::string::npos);
  EXPECT_EQ(DxiPropertyPage::windowClassName(), name) << "the same number every time";
  Rig rig(withEditor());
  IPropertyPage* first = makePage(unknownOf(rig.filter));
  IPropertyPage* second = makePage(unknownOf(rig.filter));
  const RECT rect{0, 0, 500, 428};
  ASSERT_EQ(first->activate(0, &rect, false), S_OK);
  first->deactivate();
  ASSERT_EQ(second->activate(0, &rect, false), S_OK);
  second->deactivate();
  first->release();
  const ui::Hwnd again = ui::createWindowEx(0, name, "", ui::WS_POPUP, 0, 0, 10, 10, ui::Hwnd());
  EXPECT_TRUE(again);
  ui::destroyWindow(again);
  second->release();
  EXPECT_FALSE(ui::createWindowEx(0, name, "", ui::WS_POPUP, 0, 0, 10, 10, ui::Hwnd())) << "gone with the last page";
}

// A host that lets go of its filter (objects set to none) has the page let go of the
// instrument's editor and host too: the filter and its instrument may go right after.
TEST_F(PropertyPage, SettingNoObjectsLetsGoOfTheFiltersInstrument) {
  IPropertyPage* page = nullptr;
  {
    Rig rig(withEditor());
    page = makePage(unknownOf(rig.filter));
    const RECT rect{0, 0, 500, 428};
    ASSERT_EQ(page->activate(0, &rect, false), S_OK);
    ASSERT_EQ(page->setObjects(0, nullptr), S_OK);
    EXPECT_FALSE(object(page)->pageWindow());
    EXPECT_EQ(rig.filter->vstHost()->page(), nullptr);
  }
  PROPPAGEINFO info{};
  EXPECT_EQ(page->getPageInfo(&info), E_UNEXPECTED);
  page->release();
}

// ---- keys, wheel and idle -----------------------------------------------------------------------

TEST_F(PropertyPage, KeysReachTheEditorAsVstKeyCodesFirstRowWinning) {
  Rig rig(withEditor());
  ui::Hwnd app;
  IPropertyPage* page = activePage(unknownOf(rig.filter), app);
  FakeEditor* editor = rig.instrument->fakeEditor();
  struct Case {
    uint32_t vk;
    int32_t character;
    uint8_t virt;
  };
  // Page down is "next" (8), not "page down"; return is "return" (4), not "enter"; page up has
  // one row only (15); a letter has its character and no virtual key; F5 is 44.
  for (const Case& c : {Case{ui::VK_NEXT, 0, 8}, Case{ui::VK_RETURN, '\r', 4}, Case{ui::VK_PRIOR, 0, 15},
                        Case{'A', 'a', 0}, Case{ui::VK_F1 + 4, 0, 44}, Case{ui::VK_NUMPAD0 + 3, '3', 27},
                        Case{ui::VK_MENU, 0, 56}}) {
    editor->keys.clear();
    MSG message{0, ui::WM_KEYDOWN, c.vk, 1, 0, 0, 0};
    EXPECT_EQ(page->translateAccelerator(&message), S_OK) << c.vk;
    ASSERT_EQ(editor->keys.size(), 1u) << c.vk;
    EXPECT_EQ(editor->keys[0].character, c.character) << c.vk;
    EXPECT_EQ(editor->keys[0].virt, c.virt) << c.vk;
  }
  editor->keys.clear();
  MSG up{0, ui::WM_KEYUP, ui::VK_NEXT, 1, 0, 0, 0};
  EXPECT_EQ(page->translateAccelerator(&up), S_FALSE);
  MSG windowsKey{0, ui::WM_KEYDOWN, ui::VK_LWIN, 1, 0, 0, 0};
  EXPECT_EQ(page->translateAccelerator(&windowsKey), S_FALSE) << "neither character nor virtual key";
  EXPECT_EQ(page->translateAccelerator(nullptr), E_POINTER);
  EXPECT_TRUE(editor->keys.empty());

  // Pressed on the keyboard while the page has the focus, with Shift and Ctrl held.
  ASSERT_EQ(ui::getFocus(), object(page)->pageWindow());
  hl::keyDown(ui::VK_SHIFT);
  hl::keyDown(ui::VK_CONTROL);
  hl::key(ui::VK_NEXT, hl::KeySide::Extended);
  hl::keyUp(ui::VK_CONTROL);
  hl::keyUp(ui::VK_SHIFT);
  IMessagePump* pump = nullptr;
  ASSERT_EQ(page->queryInterface(IID_IMessagePump, reinterpret_cast<void**>(&pump)), S_OK);
  for (int i = 0; i < 100 && hl::pendingEvents() > 0; ++i) {
    ui::sleep(5);
    pump->pump(20);
  }
  ASSERT_EQ(hl::pendingEvents(), 0u);
  pump->pump(20);
  std::vector<VstKeyCode> next;
  for (const VstKeyCode& k : editor->keys)
    if (k.virt == 8) next.push_back(k);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].modifier, 1 | 8);

  // A press on the editor's window gives the page the keys back.
  const ui::Hwnd window = object(page)->pageWindow();
  ui::setFocus(app);
  const ui::Rect inEditor = rectOf(object(page)->editorWindowHandle());
  hl::click(ui::Point{inEditor.left + 20, inEditor.top + 20});
  for (int i = 0; i < 100 && hl::pendingEvents() > 0; ++i) {
    ui::sleep(5);
    pump->pump(20);
  }
  EXPECT_EQ(ui::getFocus(), window);

  // The wheel: the distance in notches; a wheel the editor leaves goes on to the default.
  EXPECT_EQ(ui::sendMessage(window, ui::WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(-240)) << 16, 0), 0);
  ASSERT_EQ(editor->wheels.size(), 1u);
  EXPECT_FLOAT_EQ(editor->wheels[0], -2.0f);
  pump->release();
  page->deactivate();
  page->release();
  ui::destroyWindow(app);
}

// A key the host hands over carries the modifiers held with it, each as the VST record's bit
// (Meta, a Super key, as 4), and so does a key typed on the page itself.
TEST_F(PropertyPage, KeysHandedByTheHostOrTypedOnThePageKeepTheirModifiers) {
  Rig rig(withEditor());
  ui::Hwnd app;
  IPropertyPage* page = activePage(unknownOf(rig.filter), app);
  FakeEditor* editor = rig.instrument->fakeEditor();
  IMessagePump* pump = nullptr;
  ASSERT_EQ(page->queryInterface(IID_IMessagePump, reinterpret_cast<void**>(&pump)), S_OK);
  const auto settle = [&] {
    for (int i = 0; i < 100 && hl::pendingEvents() > 0; ++i) {
      ui::sleep(5);
      pump->pump(20);
    }
    ASSERT_EQ(hl::pendingEvents(), 0u);
    pump->pump(20);
  };
  struct Case {
    const char* name;
    std::vector<uint32_t> held;
    uint8_t modifier;
  };
  const Case cases[] = {
      {"Shift", {ui::VK_SHIFT}, 1},
      {"Alt", {ui::VK_MENU}, 2},
      {"left Super", {ui::VK_LMETA}, 4},
      {"Ctrl", {ui::VK_CONTROL}, 8},
      {"Shift, Ctrl and the right Super", {ui::VK_SHIFT, ui::VK_CONTROL, ui::VK_RMETA}, 1 | 4 | 8},
  };
  const auto lastNext = [&] {
    VstKeyCode found{};
    for (const VstKeyCode& k : editor->keys)
      if (k.virt == 8) found = k;
    return found;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t vk : c.held) hl::keyDown(vk);
    settle();
    editor->keys.clear();
    MSG handed{0, ui::WM_KEYDOWN, ui::VK_NEXT, 1, 0, 0, 0};
    EXPECT_EQ(page->translateAccelerator(&handed), S_OK);
    EXPECT_EQ(lastNext().modifier, c.modifier) << "handed by the host";
    editor->keys.clear();
    ui::setFocus(object(page)->pageWindow());
    hl::key(ui::VK_NEXT, hl::KeySide::Extended);
    settle();
    EXPECT_EQ(lastNext().modifier, c.modifier) << "typed on the page";
    for (uint32_t vk : c.held) hl::keyUp(vk);
    settle();
  }
  editor->keys.clear();
  MSG plain{0, ui::WM_KEYDOWN, ui::VK_NEXT, 1, 0, 0, 0};
  EXPECT_EQ(page->translateAccelerator(&plain), S_OK);
  EXPECT_EQ(lastNext().modifier, 0) << "all let go";
  pump->release();
  page->deactivate();
  page->release();
  ui::destroyWindow(app);
}

// The hosts' 20 ms timer, whose message the page's turn of the host's loop dispatches, gives
// the open editor its idle and redraws the page after a resize.
TEST_F(PropertyPage, TheHostsTimerGivesThePageAndItsEditorTheirIdle) {
  Rig rig(withEditor());
  IPropertyPage* page = makePage(unknownOf(rig.filter));
  const RECT rect{0, 0, 500, 428};
  ASSERT_EQ(page->activate(0, &rect, false), S_OK);
  IMessagePump* pump = nullptr;
  ASSERT_EQ(page->queryInterface(IID_IMessagePump, reinterpret_cast<void**>(&pump)), S_OK);
  FakeEditor* editor = rig.instrument->fakeEditor();
  for (int i = 0; i < 10; ++i) {
    ui::sleep(20);
    pump->pump(20);
  }
  EXPECT_GE(editor->idles, 5);
  pump->release();
  page->deactivate();
  const int32_t idles = editor->idles;
  DxiVstHost::idleAll();
  EXPECT_EQ(editor->idles, idles) << "a closed editor gets no idle";
  page->release();
}

// ---- the header panel ---------------------------------------------------------------------------

struct HeaderRig {
  explicit HeaderRig(IPropertyPage* made) : page(made) {
    const RECT rect{0, 0, 500, 428};
    EXPECT_EQ(page->activate(0, &rect, false), S_OK);
    header = static_cast<DxiPropertyPage*>(page)->headerPanel();
  }
  ~HeaderRig() {
    page->deactivate();
    page->release();
  }
  UValue* value(const char* name) { return header->getValues().findValue(name); }
  std::vector<std::string> listed() {
    auto* list = dynamic_cast<UStringListValue*>(value("progList"));
    std::vector<std::string> names;
    for (int32_t i = 0; list && i < list->countItems(); ++i) names.emplace_back(list->getItemText(i));
    return names;
  }
  std::string name() {
    CmStr text;
    value("progName")->toString(text);
    return text.text() ? text.text() : "";
  }
  IPropertyPage* page;
  DXiHeaderPanel* header = nullptr;
};

TEST_F(PropertyPage, TheHeaderListsTheProgramsAndStepsWithinThem) {
  Rig rig(withEditor(3));
  rig.instrument->programNames = {"Low", "Mid", "High"};
  HeaderRig h(makePage(unknownOf(rig.filter)));
  // Without indexed names each program is visited for its name, and the current one comes back.
  EXPECT_EQ(h.listed(), (std::vector<std::string>{"Low", "Mid", "High"}));
  EXPECT_EQ(rig.instrument->program, 0);
  EXPECT_EQ(h.value("progList")->getValue(), 0);
  EXPECT_EQ(h.name(), "Low");

  std::vector<int32_t>& set = rig.instrument->programsSet;
  set.clear();
  h.value("prevProg")->editValue(1);
  EXPECT_TRUE(set.empty()) << "previous on the first program does nothing";
  h.value("nextProg")->editValue(1);
  h.value("nextProg")->editValue(1);
  EXPECT_EQ(rig.instrument->program, 2);
  EXPECT_EQ(h.name(), "High");
  set.clear();
  h.value("nextProg")->editValue(1);
  EXPECT_TRUE(set.empty()) << "next on the last program does nothing";
  h.value("prevProg")->editValue(1);
  EXPECT_EQ(rig.instrument->program, 1);

  h.value("progList")->editValue(0);
  EXPECT_EQ(rig.instrument->program, 0);
  h.value("progName")->editText("Bass");
  EXPECT_EQ(rig.instrument->programNames[0], "Bass");
  EXPECT_EQ(h.listed().front(), "Bass");
}

TEST_F(PropertyPage, TheDxiMenuSetsClearsAndTogglesTheDisplayFlags) {
  Rig rig(withEditor());
  HeaderRig h(makePage(unknownOf(rig.filter)));
  uint8_t* flags = rig.filter->displayFlags();
  UMenu* menu = h.header->getConfigMenu();
  UValue* config = h.value("dxiConfigMenu");
  auto checked = [&](int32_t program) { return menu->findItem(DXiHeaderPanel::kFirstProgramFlag + program)->isChecked(); };
  config->editValue(DXiHeaderPanel::kAllFlags);
  for (int32_t i = 0; i < 128; ++i) ASSERT_EQ(flags[i], 1) << i;
  EXPECT_TRUE(checked(0) && checked(127));
  config->editValue(DXiHeaderPanel::kFirstProgramFlag + 3);
  EXPECT_EQ(flags[3], 0);
  EXPECT_EQ(flags[2], 1);
  EXPECT_EQ(flags[4], 1);
  EXPECT_FALSE(checked(3));
  config->editValue(DXiHeaderPanel::kNoFlags);
  for (int32_t i = 0; i < 128; ++i) ASSERT_EQ(flags[i], 0) << i;
  config->editValue(DXiHeaderPanel::kFirstProgramFlag + 127);
  config->editValue(DXiHeaderPanel::kFirstProgramFlag + 127);
  EXPECT_EQ(flags[127], 0) << "the same item twice toggles twice";
  config->editValue(DXiHeaderPanel::kFirstProgramFlag + 5);
  EXPECT_EQ(flags[5], 1);
  EXPECT_TRUE(checked(5));
  // A project loaded meanwhile: the marks follow at the next idle.
  flags[9] = 1;
  DxiVstHost::idleAll();
  EXPECT_TRUE(checked(9));
}

// The File menu saves the program to a file the user names and loads it back; a file the
// reader refuses shows the alert and leaves the instrument as it was.
TEST_F(PropertyPage, TheFileMenuSavesAndLoadsProgramsAndReportsFailures) {
  Rig rig(withEditor());
  HeaderRig h(makePage(unknownOf(rig.filter)));
  hl::setFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
  ScriptedAlerts alerts({1, 1});
  const std::string folder = testing_support::makeTempFolder("dxifiles");
  const std::string program = folder + "/lead.fxp";
  UValue* file = h.value("fileMenu");

  hl::answerFileDialog(hl::FileDialogAnswer{true, {program}, -1, {}});
  file->editValue(DXiHeaderPanel::kSaveInstrument);
  std::ifstream saved(program, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 60u);
  EXPECT_EQ(bytes.substr(0, 4), "CcnK");
  EXPECT_EQ(bytes.substr(8, 4), "FPCh");

  rig.instrument->chunkSet.clear();
  hl::answerFileDialog(hl::FileDialogAnswer{true, {program}, -1, {}});
  file->editValue(DXiHeaderPanel::kLoadInstrument);
  EXPECT_EQ(rig.instrument->chunkSet, rig.instrument->chunk);
  EXPECT_EQ(rig.instrument->chunkSetIndex, 1);
  ASSERT_EQ(hl::fileDialogs().size(), 2u);
  EXPECT_EQ(hl::fileDialogs()[0].title, "Save Instrument");
  EXPECT_EQ(hl::fileDialogs()[1].title, "Load Instrument");
  EXPECT_TRUE(alerts.shown.empty());

  // A bank where a program is asked for, and a folder nobody can write into.
  rig.instrument->chunkSet.clear();
  hl::answerFileDialog(hl::FileDialogAnswer{true, {program}, -1, {}});
  file->editValue(DXiHeaderPanel::kLoadBank);
  EXPECT_TRUE(rig.instrument->chunkSet.empty());
  hl::answerFileDialog(hl::FileDialogAnswer{true, {folder + "/missing/x.fxb"}, -1, {}});
  file->editValue(DXiHeaderPanel::kSaveBank);
  EXPECT_EQ(alerts.shown, (std::vector<std::string>{"Failed to load VST effect program/bank!",
                                                    "Could not save VST effect program/bank!"}));
  // Cancelled: nothing at all.
  hl::answerFileDialog(hl::FileDialogAnswer{false, {}, -1, {}});
  file->editValue(DXiHeaderPanel::kLoadBank);
  EXPECT_EQ(alerts.shown.size(), 2u);
  EXPECT_TRUE(hl::checkAnswersUsed());
  hl::setFailureReporter(nullptr);
}

// ---- the page with the player's own editor ------------------------------------------------------

// The player's editor below its header as a user first sees it; VARNIX_UPDATE_GOLDEN=1 rewrites
// the golden (look at it).
TEST_F(PropertyPage, ThePlayersPageEqualsItsGolden) {
  HRESULT made = E_FAIL;
  IUnknown* filter = dxi::createSynthFilter(&made);
  ASSERT_EQ(made, S_OK);
  IPropertyPage* page = makePage(filter);
  ASSERT_NE(page, nullptr);
  PROPPAGEINFO info{};
  ASSERT_EQ(page->getPageInfo(&info), S_OK);
  EXPECT_EQ(info.size.cx, 769);
  EXPECT_EQ(info.size.cy, 460 + kHeader);
  CoTaskMemFree(info.pszTitle);
  const ui::Hwnd frame = hl::hostWindow(ui::Rect{40, 40, 440, 340}, "#32770");
  const ui::Hwnd tab = hl::hostWindow(ui::Rect{0, 0, 400, 300}, DxiPropertyPage::kTabControlClass, frame);
  const RECT given{0, 0, 400, 300};
  ASSERT_EQ(page->activate(hl::nativeIdOf(frame), &given, false), S_OK);
  EXPECT_EQ(rectOf(tab).width(), 769);
  const ui::Hwnd window = object(page)->pageWindow();
  IMessagePump* pump = nullptr;
  ASSERT_EQ(page->queryInterface(IID_IMessagePump, reinterpret_cast<void**>(&pump)), S_OK);
  for (int i = 0; i < 20; ++i) {
    ui::sleep(20);
    pump->pump(20);
  }
  const ui::Surface shown = hl::capture(window);
  ASSERT_EQ(shown.width(), 769);
  ASSERT_EQ(shown.height(), 460 + kHeader);
  EXPECT_TRUE(ui_test::matchesGolden(shown, "dxi/property-page", 0, 0.0));
  pump->release();
  EXPECT_EQ(page->deactivate(), S_OK);
  page->release();
  filter->release();
}

}  // namespace
}  // namespace dxi_test
