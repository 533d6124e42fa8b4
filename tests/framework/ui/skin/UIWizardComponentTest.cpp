// The wizard component as other modules reach it by id: its interface, loads from a path, from
// memory and from a package in memory, the validation alert of a failed load, parsed text, and
// the bitmaps, views and windows of its own skin, independent of the process-wide wizard.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/FHostClassEntry.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/skin/UIWizardComponent.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "platform/ui/Headless.h"
#include "framework/ui/windows/UPanel.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"
#include "tests/common/BmpFile.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/skin/SkinImagesFixture.h"
#include "tests/common/alerts/ScriptedAlerts.h"

namespace {

using testing_support::writeFile;

// Binary mode hands the bytes over unchanged, which the package needs when it is later loaded from
// memory. A file that cannot be opened gives an empty string and no error, so the caller asserts
// that the package is not empty.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Tests below depend on these numbers and names. "page" is only a size; "framed" is 60 by 40, has
// a title that becomes the view's name, and holds one child titled "inner".
const char kSkin[] =
    "<skin><resources><bitmap name=\"face\" path=\"face.bmp\"/></resources>"
    "<templates><template name=\"page\" size=\"20,10\"/>"
    "<template name=\"framed\" title=\"Framed\" size=\"0,0,60,40\"><view title=\"inner\" size=\"5,5,10,10\"/></template>"
    "</templates></skin>";

// Each test gets its own folder holding a valid skin, a bitmap for it and a broken skin, plus a
// component that has loaded nothing yet.
class UIWizardComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skin_test::startImages();
    ASSERT_TRUE(FResourceArchive::registerTypes());
    folder = testing_support::makeTempFolder("wizardcomponent");
    std::filesystem::create_directories(folder + "/skin");
    writeFile(folder + "/skin/skin.xml", std::string(kSkin));
    writeFile(folder + "/skin/face.bmp", testing_support::bmpFile(4, 4, 0x336699));
    writeFile(folder + "/broken.xml", std::string("<skin>\n<header>\n<template name=\"t\"/>\n</header>\n</skin>\n"));
    // As in a program: the process-wide wizard is the active one before any component exists.
    UIWizard::setActive(&UIWizard::instance());
    // The fixture owns the one reference that comes with creation and gives it back in TearDown.
    component = new UIWizardComponent;
  }
  // The component goes first, so whatever it holds of its skin is released while the image support
  // is still running.
  void TearDown() override {
    component->release();
    skin_test::stopImages();
  }
  // Answers false, without a crash, when the component has no description at all.
  bool hasTemplate(const char* name) {
    UIDescription* d = component->getWizard().currentDescription();
    return d != nullptr && d->findTemplate(name) != nullptr;
  }

  std::string folder;
  // A raw pointer that owns a reference. A test that releases it early must put a new component
  // here, or TearDown would release a dead object.
  UIWizardComponent* component = nullptr;
};

TEST_F(UIWizardComponentTest, IsOfferedUnderBothIdsAndAnswersItsInterfaceForEither) {
  // Classes are registered lazily, so the pending registrations have to run before anything can be
  // created by its id.
  runDeferredRegistrations();
  for (const GUID& id : {IID_SkinDescription, IID_SkinDescription2}) {
    IUnknown* made = createInstanceForUid(id);
    ASSERT_NE(made, nullptr);
    // Made while the first one is still alive: had that been released, the allocator could return
    // the same address and the comparison would mean nothing.
    IUnknown* again = createInstanceForUid(id);
    EXPECT_NE(made, again) << "each creation is a new component";
    again->release();
    void* face = nullptr;
    ASSERT_EQ(made->queryInterface(IID_SkinDescription2, &face), S_OK);
    // The interface pointer is cast back to IUnknown because only pointers to the same base can be
    // compared for identity.
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<IUIWizardComponent*>(face)), made);
    static_cast<IUIWizardComponent*>(face)->release();
    made->release();
  }
  // The zero id is the object itself without a reference; any other is the object's own query.
  void* behind = nullptr;
  // The count tells whether the query added a reference. If addRef returns 2, the release after
  // the query must return 1; a query that had added one would leave 2.
  const uint32_t before = component->addRef();
  ASSERT_EQ(component->queryInterface(GUID{}, &behind), S_OK);
  EXPECT_EQ(behind, static_cast<CmObject*>(component));
  EXPECT_EQ(component->release(), before - 1);
  void* none = nullptr;
  EXPECT_EQ(component->queryInterface(IID_IAlertService, &none), E_NOINTERFACE);
}

TEST_F(UIWizardComponentTest, OperationsOnTheirOwnWizard) {
  // One scripted answer for each load expected to raise the alert: the broken path, the broken
  // text and the text that is no package. The two invalid arguments and the missing dialog raise
  // none.
  ScriptedAlerts alerts({1, 1, 1});
  IUIWizardComponent& face = *component;
  FNPath skinPath((folder + "/skin/skin.xml").c_str(), FPath::kFile);
  FNPath brokenPath((folder + "/broken.xml").c_str(), FPath::kFile);
  UIWizardVariable notAPath("x");
  const std::string text = kSkin;
  // Read from the same file that brokenPath names, so both ways of loading must report the same
  // line.
  const std::string brokenText = readBytes(folder + "/broken.xml");
  CmRef<FResourceArchive> archive(new FResourceArchive(FNPath((folder + "/skin.qrf").c_str(), FPath::kFile)));
  FNPath source((folder + "/skin").c_str(), FPath::kFolder);
  ASSERT_TRUE(archive->createFromFolder(source, FResourceArchive::kIncludeSubFolders, nullptr, nullptr));
  // Drops the only reference, so the archive is gone before its file is read back as plain bytes.
  archive = CmRef<FResourceArchive>();
  const std::string package = readBytes(folder + "/skin.qrf");
  ASSERT_FALSE(package.empty());
  const auto size = [](const std::string& s) { return static_cast<int32_t>(s.size()); };

  // The calls run from top to bottom while the array is being built, so every row starts from the
  // skin the row before it left. The loop afterwards looks at the final state, in which "page"
  // from the package and "more" from the parsed text must both be present: parsing adds to the
  // current description and does not replace it.
  const struct {
    const char* what;
    HRESULT result;
    HRESULT expected;
    const char* templateAfter;
    size_t alertsAfter;
  } rows[] = {
      {"a null path", face.loadFromPath(nullptr), E_INVALIDARG, nullptr, 0},
      {"not a path", face.loadFromPath(static_cast<CmObject*>(&notAPath)), E_INVALIDARG, nullptr, 0},
      {"a folder skin", face.loadFromPath(static_cast<CmObject*>(&skinPath)), 0, "page", 0},
      {"a broken skin", face.loadFromPath(static_cast<CmObject*>(&brokenPath)), 1, "page", 1},
      {"text in memory", face.loadFromMemory(size(text), text.data()), 0, "page", 1},
      {"broken text in memory", face.loadFromMemory(size(brokenText), brokenText.data()), 1, "page", 2},
      {"a package in memory", face.loadPackageFromMemory(size(package), package.data()), 0, "page", 2},
      {"text that is no package", face.loadPackageFromMemory(size(text), text.data()), 1, "page", 3},
      {"parsed text", face.parseText("<skin><templates><template name=\"more\"/></templates></skin>"), 0, "more", 3},
      {"a dialog of no template", face.runDialog("absent", nullptr), 1, "page", 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.result, row.expected);
    if (row.templateAfter != nullptr) {
      EXPECT_TRUE(hasTemplate(row.templateAfter));
    }
  }
  ASSERT_EQ(alerts.shown.size(), 3u);
  // Entry 0 comes from the broken path and entry 1 from the same text in memory.
  EXPECT_EQ(alerts.shown[0], "Skin validation failed: Unexpected Tag!\nLine 3");
  EXPECT_EQ(alerts.shown[1], "Skin validation failed: Unexpected Tag!\nLine 3");
  // Each load cleared the scheme reset only for itself.
  EXPECT_EQ(UIWizard::getSkinOptions() & UIWizard::kResetScheme, static_cast<uint32_t>(UIWizard::kResetScheme));
  // The component's skin is its own: the process-wide wizard never saw it, and the active
  // wizard is back to what it was.
  UIDescription* global = UIWizard::instance().currentDescription();
  // "more" exists only in the text parsed by the component, so finding it here would mean that the
  // two wizards share a description.
  EXPECT_TRUE(global == nullptr || global->findTemplate("more") == nullptr);
  EXPECT_EQ(UIWizard::getActive(), &UIWizard::instance());

  // A deliberately non-null start value: the call must overwrite it with null on failure, not
  // merely leave it alone.
  IUnknown* view = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(face.createView("absent", nullptr, &view), 1);
  EXPECT_EQ(view, nullptr);
  IUnknown* bitmap = nullptr;
  // Loads the folder skin again, so the bitmap comes from face.bmp on disk, written 4 pixels wide
  // by the fixture.
  ASSERT_EQ(face.loadFromPath(static_cast<CmObject*>(&skinPath)), 0);
  ASSERT_EQ(face.getBitmap("face", &bitmap), 0);
  ASSERT_NE(bitmap, nullptr);
  auto* found = static_cast<UBitmap*>(static_cast<CmObject*>(bitmap));
  EXPECT_EQ(found->getWidth(), 4);
  // The variable still holds the bitmap found before, so the null afterwards proves that a failed
  // lookup clears it.
  EXPECT_EQ(face.getBitmap("nothing", &bitmap), 1);
  EXPECT_EQ(bitmap, nullptr);
}

TEST_F(UIWizardComponentTest, ViewsAndWindowsAreBuiltFromItsOwnSkin) {
  // Windows get their native windows from the program's controller.
  auto controller = std::make_unique<UController>(UController::kApplicationMode);
  // Stops the idle timer so that no idle work runs between the steps of the test.
  plat::ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
  IUIWizardComponent& face = *component;
  FNPath skinPath((folder + "/skin/skin.xml").c_str(), FPath::kFile);
  ASSERT_EQ(face.loadFromPath(static_cast<CmObject*>(&skinPath)), 0);

  IUnknown* view = nullptr;
  ASSERT_EQ(face.createView("framed", nullptr, &view), 0);
  ASSERT_NE(view, nullptr);
  {
    // Takes over the reference that createView handed out and returns it at the end of the block,
    // before any window is opened.
    CmRef<UView> made(static_cast<UView*>(static_cast<CmObject*>(view)));
    EXPECT_STREQ(made->getName(), "Framed");
    EXPECT_EQ(made->getWidth(), 60);
    ASSERT_EQ(made->countSubviews(), 1);
    EXPECT_STREQ(made->getFirstSubview()->getName(), "inner");
  }

  // Both kinds of window go through the same checks by way of a pointer to the member function
  // that opens them.
  const struct {
    const char* what;
    HRESULT (IUIWizardComponent::*open)(const char*, IUnknown*, IUnknown**);
    const char* windowClass;
  } rows[] = {
      {"document", &IUIWizardComponent::openDocumentWindow, "UDocWindow"},
      {"panel", &IUIWizardComponent::openPanelWindow, "UPanel"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    IUnknown* opened = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ((face.*row.open)("absent", nullptr, &opened), 1);
    EXPECT_EQ(opened, nullptr);
    ASSERT_EQ((face.*row.open)("framed", nullptr, &opened), 0);
    ASSERT_NE(opened, nullptr);
    // Exactly one window also shows that the failed open of "absent" added nothing and that the
    // previous row's window has left the list.
    ASSERT_EQ(component->getWindows().size(), 1u);
    UWindow* window = component->getWindows().front();
    EXPECT_TRUE(window->isKindOf(row.windowClass));
    EXPECT_TRUE(window->isVisible());
    // The caller receives the window's native interface, not the framework window itself, so the
    // window has to be fetched from the component's list.
    EXPECT_EQ(static_cast<IUnknown*>(window->getNativeInterface()), opened);
    auto* base = dynamic_cast<UBaseView*>(window->getFirstSubview());
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(base->getTemplateName().text(), "framed");
    // The second letter of the class name picks the mode: 'D' in "UDocWindow" means document, 'P'
    // in "UPanel" means panel.
    EXPECT_EQ(base->getWindowMode(), row.windowClass[1] == 'D' ? UBaseView::kDocument : UBaseView::kPanel);
    // Closed and let go by the caller, the window leaves the component's list.
    window->close();
    // The caller's reference goes last; the window pointer must not be used after this line.
    opened->release();
    EXPECT_TRUE(component->getWindows().empty());
  }

  // A window still open when the component goes is closed with it.
  IUnknown* left = nullptr;
  ASSERT_EQ(face.openDocumentWindow("framed", nullptr, &left), 0);
  CmRef<UWindow> kept(static_cast<UWindow*>(component->getWindows().front()));
  // The CmRef takes over a reference without adding one, and the list's pointer gave none away, so
  // one is added by hand. It keeps the window alive for the check after the component has gone.
  kept->addRef();
  left->release();
  component->release();
  // Gives TearDown a live component to release in place of the one released above.
  component = new UIWizardComponent;
  EXPECT_FALSE(kept->isVisible());
  kept = CmRef<UWindow>();
}

TEST_F(UIWizardComponentTest, TheWizardRunsATemplateAsADialogAndOpensItAsAWindowSizedToItPlusTheMargin) {
  auto controller = std::make_unique<UController>(UController::kApplicationMode);
  plat::ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
  FNPath skinPath((folder + "/skin/skin.xml").c_str(), FPath::kFile);
  UIWizard& wizard = component->getWizard();
  ASSERT_TRUE(wizard.load(skinPath));
  // Running a template may switch the current scheme, so the pointer is kept to show that failed
  // and finished runs both leave it as it was.
  UScheme* before = UScheme::getCurrent();

  // An unknown template has to fail at once; entering the modal loop here would hang the test, as
  // no key is waiting to end it.
  EXPECT_FALSE(wizard.runDialog("absent", nullptr, 0, nullptr, 4));
  EXPECT_FALSE(wizard.openWindow("absent", nullptr, 0, "None", 4));
  EXPECT_EQ(UScheme::getCurrent(), before);

  // Escape ends the modal run; the scheme comes back afterwards.
  plat::ui::headless::key(plat::ui::VK_ESCAPE);
  // The key had to be sent beforehand, because runDialog returns only when its modal loop has
  // ended.
  EXPECT_TRUE(wizard.runDialog("framed", nullptr, 0, nullptr, 4));
  EXPECT_EQ(UScheme::getCurrent(), before);
  EXPECT_FALSE(controller->isModalLoop());

  ASSERT_TRUE(wizard.openWindow("framed", nullptr, 0, "Opened", 8));
  UWindow* window = UDesktop::getDesktop()->findWindowByName("Opened");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isKindOf("UDocWindow"));
  UPointCoords size{0, 0};
  window->getSize(size);
  // The margin of 8 counts on both sides: 60 + 16 = 76 wide and 40 + 16 = 56 high.
  EXPECT_EQ(size.x, 60 + 2 * 8);
  EXPECT_EQ(size.y, 40 + 2 * 8);
  URectCoords limits{};
  window->getSizeLimits(limits);
  // The left and top of the limits carry the same 76 and 56 as the opening size.
  EXPECT_EQ(limits.left, size.x);
  EXPECT_EQ(limits.top, size.y);
  auto* base = dynamic_cast<UBaseView*>(window->getFirstSubview());
  ASSERT_NE(base, nullptr);
  // The template's view starts one margin in from the window's edge.
  EXPECT_EQ(base->getFrame().left, 8);
  EXPECT_STREQ(base->getTemplateName().text(), "framed");
  window->close();
}

}  // namespace
