// What the application offers modules not built on the framework: their commands in its menus,
// lists of interface pointers, the object comparer, and the services object's texts, commands,
// file opening, start-up text and objects by id.
#include "framework/desk/windows/bridge/UHostServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/app/FServiceHost.h"
#include "framework/workbench/GApplication.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UMenu.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"
#include "tests/framework/desk/windows/bridge/FakeComponent.h"

namespace {

using native_window_test::NativeWindowTest;

// An application that notes the files it is asked to open.
class OpeningApplication final : public GApplication {
 public:
  using GApplication::GApplication;
  // Notes the file's name, adds " in " and the folder's name when a folder pointer is given, and
  // returns `answer`. Opening /songs/demo.vxc with folder /songs/project is noted as "demo.vxc in
  // project"; a null folder leaves "demo.vxc" alone.
  bool openFileInProject(const FPath& path, const FPath* folder) override {
    opened.push_back(std::string(path.getName().text()) + (folder ? " in " + std::string(folder->getName().text()) : ""));
    return answer;
  }
  std::vector<std::string> opened;
  bool answer = true;
};

// Each test gets an application with an Edit and a Help menu, and the menu bar face under test.
// The face is made apart from the bar, and the insertions show up in the bar last given to the
// application.
class HostServices : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    app = std::make_unique<OpeningApplication>(UController::kApplicationMode, "Host");
    auto* bar = new UMenuBar;
    edit = new UMenu("Edit");
    // The leading separator makes an item's index differ from its counted position: Undo stands at
    // index 1 but is position 0, and Copy stands at index 3 but is position 1.
    edit->addSeparator();
    edit->addItem("Undo", 1, nullptr);
    edit->addSeparator();
    edit->addItem("Copy", 2, nullptr);
    bar->addMenu(edit);
    bar->addMenu(new UMenu("Help"));
    app->setMenuBar(bar);
    menuBar = new UHostMenuBar;
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the face is given back first, then the application goes while the
    // native window layer of the base fixture is still up.
    menuBar->release();
    app.reset();
    NativeWindowTest::TearDown();
  }
  // Lists the titles in menu order, separators included; a separator's title reads "~-~", which is
  // how the expected lists show where the separators stand.
  std::vector<std::string> titles(const UMenu& menu) const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < menu.countItems(); ++i) out.push_back(menu.itemAt(i)->getTitle().text());
    return out;
  }

  std::unique_ptr<OpeningApplication> app;
  UMenu* edit = nullptr;
  UHostMenuBar* menuBar = nullptr;
};

TEST_F(HostServices, CommandsGoBeforeTheItemTheyCountToAndGoTogetherByTheirNumber) {
  // The arguments are the caller's number, the menu, the item's title, the position, and the
  // command's category and name. The last two are what findCommand looks up further down.
  ASSERT_EQ(menuBar->insertCommand(7, "Edit", "First", 0, "Plug", "First"), S_OK);
  EXPECT_EQ(titles(*edit), (std::vector<std::string>{"~-~", "First", "Undo", "~-~", "Copy"}))
      << "position 0 is the first item that is no separator";
  ASSERT_EQ(menuBar->insertCommand(7, "Edit", "Last", 99, "Plug", "Last"), S_OK);
  EXPECT_EQ(titles(*edit).back(), "Last") << "beyond the last item: appended";
  // Without separators the items are now First, Undo, Copy, Last, so position 1 means Undo and the
  // new item lands before it, at index 2.
  ASSERT_EQ(menuBar->insertCommand(-1, "Edit", "Minus", 1, "Plug", "Minus"), S_OK);
  EXPECT_EQ(titles(*edit), (std::vector<std::string>{"~-~", "First", "Minus", "Undo", "~-~", "Copy", "Last"}));
  // The number is kept as the item's name, widened to 64 bits with its sign and written unsigned,
  // so -1 becomes 2^64 - 1.
  EXPECT_STREQ(edit->itemAt(2)->getName().text(), "18446744073709551615");
  GCommand* command = GCommandManager::instance().findCommand("Plug", "First");
  ASSERT_NE(command, nullptr) << "an unknown command is registered";
  EXPECT_EQ(command->getFlags() & 0x2u, 0u);
  // A menu title that is not in the bar is a bad argument, while a missing menu bar is answered
  // with E_FAIL, as the end of the test shows.
  EXPECT_EQ(menuBar->insertCommand(8, "Nope", "X", 0, "Plug", "X"), E_INVALIDARG);

  // One call takes out both First and Last, though other items stand between them. Minus stays
  // because its number differs.
  EXPECT_EQ(menuBar->removeCommand(7), S_OK);
  EXPECT_EQ(titles(*edit), (std::vector<std::string>{"~-~", "Minus", "Undo", "~-~", "Copy"})) << "both of number 7";
  EXPECT_EQ(menuBar->removeCommand(-1), S_OK);
  EXPECT_EQ(titles(*edit), (std::vector<std::string>{"~-~", "Undo", "~-~", "Copy"}));

  // From here on `edit` is not touched: it belonged to the bar that the application has just been
  // told to drop.
  app->setMenuBar(nullptr);
  EXPECT_EQ(menuBar->insertCommand(9, "Edit", "X", 0, "Plug", "X"), E_FAIL) << "no menu bar";
  EXPECT_EQ(menuBar->removeCommand(9), E_FAIL);
}

// Checks the number's text by itself. For INT32_MIN the sign extension gives 2^64 - 2^31, which is
// 18446744071562067968; numbers from zero up keep their usual digits.
TEST(HostServiceIds, NegativeNumbersAreWrittenAsTheirSixtyFourBitPattern) {
  struct Case {
    int32_t number;
    const char* text;
  };
  for (const Case& c : {Case{-1, "18446744073709551615"}, Case{0, "0"}, Case{42, "42"},
                        Case{INT32_MIN, "18446744071562067968"}}) {
    // The longest 64-bit number has 20 digits, so 21 characters with the terminator fit in these
    // 24.
    char text[24];
    UHostMenuBar::formatNumber(c.number, text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(HostServiceIds, HostListsHoldAReferencePerElementAndLeaveStrangersAlone) {
  // The values live on the stack and start with one reference of their own. The lists must give
  // back exactly what they took, or the final counts would not be 1 when the scope ends.
  UIntValue a, b, stranger;
  auto* list = new UHostList;
  list->add(&a);
  list->add(&b);
  list->add(nullptr);
  EXPECT_EQ(list->getCount(), 2);
  EXPECT_EQ(a.getRefCount(), 2);
  // Removing something that is not in the list must not release it. The stranger has only its own
  // reference, so a stray release would take its count to 0.
  list->remove(&stranger);
  EXPECT_EQ(list->getCount(), 2);
  EXPECT_EQ(stranger.getRefCount(), 1);
  EXPECT_EQ(list->getAt(2), nullptr);
  EXPECT_EQ(list->getAt(-1), nullptr);
  // The cast selects the constructor that copies from any list interface, not the class's own copy
  // constructor. The copy takes its own references, so b then has three: its own, the list's and
  // the copy's.
  auto* copy = new UHostList(*static_cast<IHostList*>(list));
  EXPECT_EQ(copy->getAt(1), &b);
  EXPECT_EQ(b.getRefCount(), 3);
  // Removal closes the gap, so b moves from index 1 to 0. The copy is not affected and still holds
  // a until it is released.
  list->remove(&a);
  EXPECT_EQ(list->getCount(), 1);
  EXPECT_EQ(list->getAt(0), &b);
  list->release();
  copy->release();
  EXPECT_EQ(a.getRefCount(), 1);
  EXPECT_EQ(b.getRefCount(), 1);
}

TEST(HostServiceIds, TheComparerSeesOneFrameworkObjectBehindTwoFaces) {
  IObjectComparer& comparer = objectComparer();
  auto* value = new UIntValue;
  // The two pointers lead to one object through different base classes, so their addresses differ.
  // The inequality check below makes sure of that; otherwise a plain pointer comparison would pass
  // this test too.
  IUnknown* face = value->asIValue();
  IUnknown* object = value;
  EXPECT_NE(static_cast<void*>(face), static_cast<void*>(object));
  EXPECT_EQ(comparer.isSameObject(face, object), S_OK);
  auto* other = new UIntValue;
  EXPECT_EQ(comparer.isSameObject(face, other), S_FALSE);
  // This object is not built on the framework, so it has to be asked for its base interface. Each
  // such query adds a reference, which is why its count must be back at 1 afterwards.
  bridge_test::FakeView foreign(true);
  EXPECT_EQ(comparer.isSameObject(&foreign, &foreign), S_OK) << "by their base faces";
  EXPECT_EQ(comparer.isSameObject(&foreign, face), S_FALSE);
  EXPECT_EQ(foreign.refs, 1) << "the base faces asked for are given back";
  // The starting value 7 is not the expected 0, so the last check proves that the comparer wrote
  // the result.
  int32_t order = 7;
  // An order exists only between two framework objects and only with a place to write it. A
  // foreign object on one side or a null result pointer is refused.
  EXPECT_EQ(comparer.compareObjects(&foreign, face, &order), E_INVALIDARG);
  EXPECT_EQ(comparer.compareObjects(face, object, nullptr), E_INVALIDARG);
  EXPECT_EQ(comparer.compareObjects(face, object, &order), S_OK);
  EXPECT_EQ(order, 0);
  // The shared comparer does not count: addRef answers 1, so callers may take and give back
  // references without affecting its life.
  EXPECT_EQ(comparer.addRef(), 1u);
  other->release();
  value->release();
}

TEST(HostServiceIds, TheCreatorsMakeTheirObjectsByIdAndTheComparerIsOne) {
  // The creators become known by id only when the deferred registrations run, so this must come
  // before the first createInstanceForUid.
  runDeferredRegistrations();
  for (const GUID* id : {&IID_IHostMenuBarFace, &IID_IHostListFace}) {
    IUnknown* made = createInstanceForUid(*id);
    ASSERT_NE(made, nullptr);
    void* face = nullptr;
    EXPECT_EQ(made->queryInterface(*id, &face), S_OK);
    // The queried face carries a reference of its own. It goes first, so that the release of
    // `made` below is the last one and answers 0.
    static_cast<IUnknown*>(face)->release();
    EXPECT_EQ(made->release(), 0u) << "one reference for the caller";
  }
  // Unlike the two classes above, this id makes nothing new: both calls give the address of the
  // one shared comparer.
  EXPECT_EQ(createInstanceForUid(IID_IObjectComparer), &objectComparer());
  EXPECT_EQ(createInstanceForUid(IID_IObjectComparer), &objectComparer());
}

// --- The services object --------------------------------------------------------------------

class NotingSplash final : public CmObject, public ISplashWindow {
 public:
  // The flag is fixed when the splash is made and decides which way the start-up text takes; the
  // texts are kept in the order they arrive.
  explicit NotingSplash(bool fading) : fading(fading) {}
  bool isFading() const override { return fading; }
  void setInfoText(const char* text) override { texts.push_back(text); }
  bool fading;
  std::vector<std::string> texts;
};

TEST_F(HostServices, TheServicesObjectTranslatesIntoTheCallersBufferAndRunsCommands) {
  FServiceHost& host = FServiceHost::instance();
  // "Cancel" needs 7 characters with its terminator and the buffer holds 4. The text is not cut
  // short but left empty, and the result is still S_OK, so a caller has to look at the buffer. The
  // "xyz" in it shows that it was really cleared.
  char small[4] = "xyz";
  EXPECT_EQ(host.translate("Cancel", small, 4), S_OK);
  EXPECT_STREQ(small, "") << "too small: an empty text";
  char big[32];
  EXPECT_EQ(host.translate("Cancel", big, sizeof big), S_OK);
  EXPECT_STREQ(big, "Cancel");
  EXPECT_EQ(host.translate("Cancel", big, 0), E_INVALIDARG);
  EXPECT_EQ(host.translate(nullptr, big, 8), E_INVALIDARG);
  char language[FServiceHost::kLanguageBufferSize + 8];
  // Filling the buffer with 'x' keeps a chance zero byte from passing for the terminator. The name
  // and its terminator must end within kLanguageBufferSize; the 8 characters behind are spare.
  std::memset(language, 'x', sizeof language);
  EXPECT_EQ(host.getLanguageName(language), S_OK);
  EXPECT_LT(std::strlen(language), static_cast<size_t>(FServiceHost::kLanguageBufferSize));
  EXPECT_EQ(host.getLanguageName(nullptr), S_OK);
  EXPECT_EQ(host.runCommand("Nobody", "Knows", false), 1) << "no handler can run it";
  EXPECT_EQ(host.runCommand("Nobody", "Knows", true), 1);
  EXPECT_EQ(host.setExtensionValue(nullptr), S_FALSE);
  // A pointer that is not null beforehand shows that the call writes null itself and still answers
  // S_OK when there is no main window.
  void* window = reinterpret_cast<void*>(1);
  EXPECT_EQ(host.getParentWindow(&window), S_OK);
  EXPECT_EQ(window, nullptr) << "no main window to give";

  IUnknown* made = nullptr;
  runDeferredRegistrations();
  EXPECT_EQ(host.fourthPart()->createInstance(IID_IHostListFace, reinterpret_cast<void**>(&made)), S_OK);
  ASSERT_NE(made, nullptr);
  made->release();
  // An id without a creator answers S_FALSE, which is not a COM failure code, so a check for
  // failure alone would miss it.
  EXPECT_EQ(host.fourthPart()->createInstance(guidFromWords(1, 2, 3, 4), reinterpret_cast<void**>(&made)), S_FALSE);
  void* face = nullptr;
  EXPECT_EQ(host.queryInterface(FServiceHost::kFourthHostId, &face), S_OK);
  EXPECT_EQ(face, static_cast<void*>(host.fourthPart())) << "either id of the class factory gives its face";
}

TEST_F(HostServices, FilesOpenAtOnceOnThisThreadOrByTheirPostedMessage) {
  FServiceHost& host = FServiceHost::instance();
  auto* path = new FNPath("/songs/demo.vxc", FPath::kFile);
  auto* folder = new FNPath("/songs/project", FPath::kFolder);
  EXPECT_EQ(host.secondPart()->openFile(static_cast<CmObject*>(path), static_cast<CmObject*>(folder)), S_OK);
  // The application's refusal comes back as S_FALSE, but the request has still reached it, so
  // demo.vxc is noted a second time without a folder.
  app->answer = false;
  EXPECT_EQ(host.secondPart()->openFile(static_cast<CmObject*>(path), nullptr), S_FALSE);
  // First a framework object that is no path, then an object from outside the framework: both
  // answer S_FALSE before the application is asked, so the list of opened files stays at two.
  UIntValue notAPath;
  EXPECT_EQ(host.secondPart()->openFile(&notAPath, nullptr), S_FALSE);
  bridge_test::FakeView foreign(true);
  EXPECT_EQ(host.secondPart()->openFile(&foreign, nullptr), S_FALSE);
  EXPECT_EQ(app->opened, (std::vector<std::string>{"demo.vxc in project", "demo.vxc"}));
  path->release();
  folder->release();

  EXPECT_EQ(host.openFileByName("/songs/late.vxc", "/songs/other"), S_OK);
  EXPECT_EQ(app->opened.size(), 2u) << "posted, not opened at once";
  // The request waits in a message, so the queue is emptied and one idle pass is run before the
  // result is looked at.
  drain();
  controller->onIdle(false);
  EXPECT_EQ(app->opened.back(), "late.vxc in other");
}

TEST_F(HostServices, StartupTextGoesToTheSplashAsItFades) {
  FServiceHost& host = FServiceHost::instance();
  EXPECT_EQ(host.thirdPart()->setStartupText("nothing shows it"), S_OK);
  NotingSplash fading(true);
  app->setAboutDialog(&fading);
  // A fading splash gets each text behind "Initializing: ", even an empty one. One that is not
  // fading gets the bare text, and an empty text is not passed on.
  host.thirdPart()->setStartupText("Samples");
  host.thirdPart()->setStartupText("");
  EXPECT_EQ(fading.texts, (std::vector<std::string>{"Initializing: Samples", "Initializing: "}));
  NotingSplash still(false);
  app->setAboutDialog(&still);
  host.thirdPart()->setStartupText("Samples");
  host.thirdPart()->setStartupText("");
  EXPECT_EQ(still.texts, std::vector<std::string>{"Samples"}) << "an empty text changes nothing there";
  // Both splashes are locals, while the application lives until TearDown, so its pointer has to be
  // cleared before they go out of scope.
  app->setAboutDialog(nullptr);
}

}  // namespace
