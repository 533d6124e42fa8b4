// The application object: the start and started order, the loop's quit and its veto through the
// frame's menu bar, the shut-down order, the default menus, keys, skin choice and its alerts, and
// a later start handing its command line over. The roads that start run in a child process of
// their own, because the start-up hooks run once per process.
#include "framework/app/UApplication.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/FSkinManager.h"
#include "framework/app/UMenu.h"
#include "framework/app/UMenuBar.h"
#include "framework/app/UTranslator.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FCrashLog.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/desktop/UWindowSizer.h"
#include "platform/ui/Window.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"

namespace {

namespace ui = plat::ui;

std::string calls;

template <char Name, bool Result = true>
bool hook() {
  calls += Name;
  return Result;
}

[[noreturn]] void report(const std::string& extra = "") {
  std::fprintf(stderr, "calls=[%s]%s\n", calls.c_str(), extra.c_str());
  std::exit(0);
}

// Notes each step of the start in order; its started step quits at once, so the loop asks
// canQuit and ends.
class OrderedApplication : public UApplication {
 public:
  using UApplication::UApplication;
  bool createScheme() override {
    calls += &ITranslator::get() == &UTranslator::instance() ? 'T' : '-';
    calls += 's';
    return UApplication::createScheme();
  }
  UMenuBar* createMenuBar() override {
    calls += 'm';
    return UApplication::createMenuBar();
  }
  void started() override {
    calls += 'S';
    UApplication::started();
    UMenuBar* bar = getMenuBar();
    const ui::Hwnd frame = getController()->getFrameWindow();
    if (bar && bar->isAttached() && ui::getMenu(frame) == bar->getNative()) calls += 'a';
    getController()->quit();
  }
  bool canQuit() override {
    calls += 'c';
    return true;
  }
  void loopEnded() override { calls += 'e'; }
};

class Receiver : public CmObject {
  CM_DECLARE_CLASS_NAME(Receiver, CmObject)
 public:
  int32_t handleMessage(FMessage&) override {
    calls += 'M';
    return 1;
  }
};

[[noreturn]] void roadStartStartedAndShutDownInOrder() {
  FPreInitializer pre(&hook<'p'>, "pre", 0);
  FInitializer second(&hook<'2'>, "second", "first"), first(&hook<'1'>, "first");
  FPostInitializer post(&hook<'q'>);
  FTerminator term(&hook<'t'>, "term");
  UApplication::setShutdownHook(UApplication::kShutdownClassRegistry, [] { calls += 'R'; });
  UApplication::setShutdownHook(UApplication::kShutdownWindowManager, [] { calls += 'W'; });
  UApplication::setShutdownHook(UApplication::kShutdownScriptObjects, [] { calls += 'X'; });

  auto* app = new OrderedApplication(UController::kApplicationMode, "Tester");
  if (!calls.empty()) report(" hooks ran at construction");
  if (!app->start()) report(" refused");
  calls += '|';
  if (!UScheme::getDefault() || UScheme::getCurrent() != UScheme::getDefault()) report(" no default scheme");
  // Something still queued when the application goes is dropped; the messenger stays.
  FMessenger* messenger = FMessenger::instance;
  Receiver late;
  messenger->post(&late, new FMessage("late"), false);
  delete app;
  calls += '|';
  if (FMessenger::instance != messenger || UApplication::instance) report(" process-wide pointers wrong");
  messenger->dispatchPending();
  Receiver after;
  FMessenger::instance->post(&after, new FMessage("after"), false);
  FMessenger::instance->dispatchPending();
  report();
}

// Quit through the frame's menu bar: the first answer of canQuit refuses, the loop goes on and
// takes the second choice, which quits.
class VetoingApplication : public UApplication {
 public:
  using UApplication::UApplication;
  void started() override {
    UApplication::started();
    UMenuItem* quitItem = getStandardItem(kTagQuit);
    const ui::Hwnd frame = getController()->getFrameWindow();
    if (!quitItem) report(" no quit item");
    ui::postMessage(frame, ui::WM_COMMAND, static_cast<uintptr_t>(quitItem->getSerialId()), 0);
    ui::postMessage(frame, ui::WM_COMMAND, static_cast<uintptr_t>(quitItem->getSerialId()), 0);
  }
  bool canQuit() override {
    calls += answers < 1 ? 'n' : 'y';
    return answers++ >= 1;
  }
  int answers = 0;
};

[[noreturn]] void roadCanQuitVetoKeepsTheLoopRunning() {
  auto* app = new VetoingApplication(UController::kApplicationMode, "Tester");
  if (!app->start()) report(" refused");
  delete app;
  report();
}

class Application : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Application, StartStartedAndShutDownRunInTheirOrder) {
  // Translations and scheme, pre-initializers, initializers, menu bar; then started with the
  // post-initializers and the bar attached to the frame; the loop's quit; the shut-down steps,
  // then the controller's terminators. The late message never arrives; one posted afterwards does.
  EXPECT_EXIT(roadStartStartedAndShutDownInOrder(), ::testing::ExitedWithCode(0),
              "calls=\\[Tsp12mSqace\\|RWXt\\|M\\]\n");
}

TEST_F(Application, ACanQuitVetoKeepsTheLoopRunning) {
  // Refused, then agreed by the menu choice, then agreed by the loop's own question.
  EXPECT_EXIT(roadCanQuitVetoKeepsTheLoopRunning(), ::testing::ExitedWithCode(0), "calls=\\[nyy\\]\n");
}

[[noreturn]] void roadFailedInitializerAbortsAndClearsTheLists() {
  FInitializer ok(&hook<'a'>, "a"), bad(&hook<'b', false>, "b"), never(&hook<'c'>, "c");
  FPostInitializer post(&hook<'q'>);
  FTerminator term(&hook<'t'>, "term");
  auto* app = new UApplication(UController::kApplicationMode, "Tester");
  const bool refused = !app->start() && app->isAborted() && !app->getMenuBar();
  delete app;
  report(refused ? "" : " start went on");
}

TEST_F(Application, AFailedInitializerAbortsTheStartAndNoTerminatorRuns) {
  EXPECT_EXIT(roadFailedInitializerAbortsAndClearsTheLists(), ::testing::ExitedWithCode(0), "calls=\\[ab\\]\n");
}

// The start object is the process's window sizer: made at the end of start-up, kept through the
// shut-down steps above it and gone with the application.
[[noreturn]] void roadTheStartObjectIsTheWindowSizer() {
  std::string wrong;
  static CmObject* kept = nullptr;
  UApplication::setShutdownHook(UApplication::kShutdownScriptObjects, [] {
    calls += UWindow::getWindowSizer() && UWindow::getWindowSizer() == kept ? 'k' : '-';
  });
  auto* app = new UApplication(UController::kApplicationMode, "Tester");
  if (app->getStartObject() || UWindow::getWindowSizer()) wrong += " made before the start";
  if (!app->startWithoutLoop()) report(" refused");
  kept = app->getStartObject();
  if (!dynamic_cast<UWindowSizer*>(kept)) wrong += " the start object is no window sizer";
  if (UWindow::getWindowSizer() != kept || app->getWindowSizer() != kept) wrong += " not the process's sizer";
  delete app;
  if (UWindow::getWindowSizer()) wrong += " kept after the end";
  report(wrong);
}

TEST_F(Application, TheStartObjectIsTheWindowSizerKeptUntilTheShutDown) {
  EXPECT_EXIT(roadTheStartObjectIsTheWindowSizer(), ::testing::ExitedWithCode(0), "calls=\\[k\\]\n");
}

// The settings store keeps its document in the application's data folder inside the settings
// folder (here found through XDG_CONFIG_HOME, as on a user's machine). What an earlier run stored
// at the top of the settings folder is read once; the next save writes the data folder's document
// and leaves the earlier one as it was.
[[noreturn]] void roadSettingsLiveInTheDataFolderAndEarlierOnesAreRead() {
  const std::string home = testing_support::makeTempFolder("data-folder");
  ::unsetenv("VARNIX_HOME");
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  const std::string settings = home + "/config/Quillmark";
  std::filesystem::create_directories(settings);
  std::string wrong;
  FDefaultPool* pool = FDefaultPool::instance();
  // An earlier run's document at the top.
  pool->restore();
  pool->setInt("Earlier", "Volume", 3);
  if (!pool->save(false) || !std::filesystem::exists(settings + "/Defaults.xml")) report(" no earlier document");
  const std::string earlier = testing_support::readFile(settings + "/Defaults.xml");
  FAttributes nothing;
  pool->loadAttributes(nothing);

  auto* app = new UApplication(UController::kApplicationMode, "Tester");
  app->setTexts("1.0", "Tester Data");
  if (!app->startWithoutLoop()) report(" refused");
  int32_t volume = 0;
  if (!pool->loadFile() || !pool->queryInt("Earlier", "Volume", volume) || volume != 3) wrong += " earlier settings lost";
  pool->setInt("Earlier", "Volume", 4);
  if (!pool->save(false)) wrong += " not saved";
  if (!std::filesystem::exists(settings + "/Tester Data/Defaults.xml")) wrong += " not in the data folder";
  if (testing_support::readFile(settings + "/Defaults.xml") != earlier) wrong += " the earlier document changed";
  pool->loadAttributes(nothing);
  volume = 0;
  if (!pool->loadFile() || !pool->queryInt("Earlier", "Volume", volume) || volume != 4) wrong += " the new one is not read";
  // Without a data folder name the application's own name is the folder.
  app->setTexts("1.0", "");
  app->keepSettingsInDataFolder();
  if (pool->getDocumentFolder() != "Tester") wrong += " no folder of the application's name";
  delete app;
  report(wrong);
}

TEST_F(Application, SettingsLiveInTheDataFolderAndAnEarlierRunsAreReadOnce) {
  EXPECT_EXIT(roadSettingsLiveInTheDataFolderAndEarlierOnesAreRead(), ::testing::ExitedWithCode(0), "calls=\\[\\]\n");
}

// A program that installed the crash-log writer has its reports in its data folder inside the
// user's settings folder from the start on: a fault after the start writes the report there.
TEST(ApplicationCrashLog, AFaultAfterTheStartIsReportedInTheDataFolderOfTheSettings) {
  const std::string folder = testing_support::makeTempFolder("app-crash");
  const std::string home = folder + "/home";
  const pid_t child = fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);  // the sanitizer's own report after ours is noise here
    ::setenv("VARNIX_HOME", home.c_str(), 1);
    if (!installCrashLogFor((folder + "/CrashProbe").c_str())) _exit(90);
    auto* app = new UApplication(UController::kApplicationMode, "Prober");
    app->setTexts("1.0", "Probe Data");
    if (!app->startWithoutLoop()) _exit(91);
    if (std::string(crashLogFileName()) != home + "/Probe Data/CrashProbe.LOG") _exit(92);
    ::raise(SIGSEGV);
    _exit(93);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The sanitizer's own handler, put back after the report, may end the child with its status.
  ASSERT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) >= 90)) << WEXITSTATUS(status);
  EXPECT_NE(testing_support::readFile(home + "/Probe Data/CrashProbe.LOG").find("Exception code: C0000005 ACCESS_VIOLATION"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder + "/CrashProbe.LOG"));
}

[[noreturn]] void roadDefaultMenus() {
  auto* app = new UApplication(UController::kApplicationMode, "Tester");
  UMenuBar* bar = app->createMenuBar();
  struct Row {
    UMenu* menu;
    const char* title;
    int32_t tag;
    const char* key;
  };
  UMenu* file = app->getFileMenu();
  UMenu* edit = app->getEditMenu();
  const std::vector<Row> rows = {
      {file, "New", 1, "Ctrl+N"},   {file, "Open...", 2, "Ctrl+O"}, {file, "Close", 3, "Ctrl+W"},
      {file, "~-~", 0, ""},         {file, "Save", 4, "Ctrl+S"},    {file, "Save As...", 5, ""},
      {file, "Revert", 6, ""},      {file, "~-~", 0, ""},           {file, "Quit", 7, "Ctrl+Q"},
      {edit, "Undo", 8, "Ctrl+Z"},  {edit, "Redo", 9, "Ctrl+Y"},    {edit, "~-~", 0, ""},
      {edit, "Cut", 10, "Ctrl+X"},  {edit, "Copy", 11, "Ctrl+C"},   {edit, "Paste", 12, "Ctrl+V"},
      {edit, "Delete", 13, "Del"},  {edit, "~-~", 0, ""},           {edit, "Select All", 14, "Ctrl+A"},
      {edit, "Select None", 15, ""},
  };
  std::string wrong;
  if (!file || !edit || bar->countMenus() != 2 || bar->menuAt(0) != file || bar->menuAt(1) != edit) report(" menus");
  if (file->getTitle() != "File" || edit->getTitle() != "Edit") wrong += " menu titles";
  if ((edit->getFlags() & UMenuItem::kAlwaysEnabled) == 0 || (file->getFlags() & UMenuItem::kAlwaysEnabled) != 0)
    wrong += " always-enabled mark";
  int32_t fileIndex = 0, editIndex = 0;
  for (const Row& row : rows) {
    UMenuItem* item = row.menu->getItem(row.menu == file ? fileIndex++ : editIndex++);
    if (!item || item->getTitle() != row.title || item->getTag() != row.tag ||
        std::string(item->getMenuItemKeyText().text()) != row.key || item->getTarget() != app) {
      wrong += std::string(" [") + row.title + "]";
      continue;
    }
    if (row.tag > 0 && app->getStandardItem(row.tag) != item) wrong += std::string(" standard ") + row.title;
  }
  if (file->countItems() != fileIndex || edit->countItems() != editIndex) wrong += " item count";
  if (app->getStandardItem(7)->getName() != "quit item") wrong += " quit item name";
  if (app->getStandardItem(0) || app->getStandardItem(16) || app->getStandardItem(17)) wrong += " other tags";
  // Quit and About are the application's own commands; the others wait for a document.
  for (int32_t tag : {1, 7, 8, 16, 20}) {
    FMessage question("MenuCanSelect");
    question.setInt("Tag", tag);
    calls += static_cast<char>('0' + app->handleMessage(question));
  }
  // About, chosen later than the start, shows the application's name.
  ScriptedAlerts alerts;
  FMessage about("MenuSelect");
  about.setInt("Tag", 16);
  if (app->handleMessage(about) != 1 || alerts.shown != std::vector<std::string>{"Tester"}) wrong += " about";
  bar->release();
  delete app;
  report(wrong);
}

TEST_F(Application, TheDefaultMenusCarryTheirTitlesTagsAndKeys) {
  EXPECT_EXIT(roadDefaultMenus(), ::testing::ExitedWithCode(0), "calls=\\[01010\\]\n");
}

// A key without a character never reaches the bar; one with a character runs the item it names.
class CountingApplication : public UApplication {
 public:
  using UApplication::UApplication;
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("MenuSelect")) calls += static_cast<char>('0' + message.getInt("Tag"));
    if (message.isMessage("MenuCanSelect")) return 1;
    return UApplication::handleMessage(message);
  }
  bool canQuit() override { return false; }
};

[[noreturn]] void roadKeysReachTheBar() {
  auto* app = new CountingApplication(UController::kApplicationMode, "Tester");
  app->setMenuBar(app->createMenuBar());
  struct Case {
    UKeyCode key;
    bool taken;
  };
  const std::vector<Case> cases = {
      {UKeyCode(0, UKeyCode::kDelete, 0), false},        // Delete has no character
      {UKeyCode(0, 'Q' + UKeyCode::kCharacterKeyOffset, UKeyCode::kCtrl), false},
      {UKeyCode('q', 'Q' + UKeyCode::kCharacterKeyOffset, UKeyCode::kCtrl), true},
      {UKeyCode('q', 'Q' + UKeyCode::kCharacterKeyOffset, 0), false},  // no item without Ctrl
  };
  std::string wrong;
  for (const Case& c : cases)
    if (app->handleKey(c.key) != c.taken) wrong += " key " + std::to_string(c.key.character);
  delete app;
  report(wrong);
}

TEST_F(Application, AKeyWithoutACharacterNeverReachesTheMenuBar) {
  EXPECT_EXIT(roadKeysReachTheBar(), ::testing::ExitedWithCode(0), "calls=\\[7\\]\n");
}

// --- Schemes -------------------------------------------------------------------------------------

// Every colour as a freshly loaded scheme of the same kind has it, and every font with a face.
bool loadedLike(UScheme& scheme, UScheme& reference) {
  reference.loadDefaultColors();
  reference.loadDefaultFonts();
  for (int32_t i = 0; i < UScheme::kColorCount; ++i)
    if (!scheme.getColor(i).isEqual(reference.getColor(i))) return false;
  for (int32_t i = 0; i < UScheme::kFontCount; ++i)
    if (!scheme.getFont(i).hasFace()) return false;
  return true;
}

// Default, dialog and menu scheme in turn: L loaded, - not.
void noteSchemes() {
  for (UScheme* scheme : {UScheme::getDefault(), UScheme::getDialog(), UScheme::getMenu()}) {
    UScheme standard;
    UGrayScheme gray;
    calls += scheme && loadedLike(*scheme, dynamic_cast<UGrayScheme*>(scheme) ? gray : standard) ? 'L' : '-';
  }
}

// Notes the schemes as the framework made them, whether the main window (the controller's frame)
// is open by then, and the schemes the splash is shown with.
class SchemeNotingApplication : public UApplication {
 public:
  using UApplication::UApplication;
  bool createScheme() override {
    const bool made = UApplication::createScheme();
    calls += getController()->getFrameWindow() ? 'f' : '-';
    noteSchemes();
    return made;
  }
  void showAbout(bool atStartUp) override {
    if (atStartUp) {
      calls += '|';
      noteSchemes();
    }
    UApplication::showAbout(atStartUp);
  }
};

// The program's own start-up set a grey dialog scheme and a menu scheme of its own before the
// framework's, so the three are distinct objects.
[[noreturn]] void roadSchemesLoadOnceTheMainWindowIsOpen(int32_t mode) {
  CmRef<UGrayScheme> dialog(new UGrayScheme);
  CmRef<UScheme> menu(new UScheme);
  UScheme::setDialog(dialog.get());
  UScheme::setMenu(menu.get());
  auto* app = new SchemeNotingApplication(mode, "Tester");
  noteSchemes();
  if (!app->startWithoutLoop()) report(" refused");
  if (UScheme::getDefault() == menu.get() || UScheme::getDialog() != dialog.get() || UScheme::getMenu() != menu.get())
    report(" the program's schemes were replaced");
  calls += '|';
  noteSchemes();
  // The shut-down lets go of the dialog and menu references; the default stays.
  delete app;
  calls += UScheme::getDialog() ? 'd' : '-';
  calls += UScheme::getMenu() == menu.get() ? 'm' : '-';
  calls += UScheme::getDefault() ? 's' : '-';
  report();
}

TEST_F(Application, TheStartUpLoadsTheSchemesOnceTheMainWindowIsOpenAndTheShutDownLetsTwoGo) {
  // Made without their colours and fonts; each distinct scheme has them before the splash shows.
  EXPECT_EXIT(roadSchemesLoadOnceTheMainWindowIsOpen(UController::kApplicationMode), ::testing::ExitedWithCode(0),
              "calls=\\[---f---\\|LLL\\|LLL--s\\]\n");
  // A plug-in lives in its host's windows: its hidden frame is no main window.
  EXPECT_EXIT(roadSchemesLoadOnceTheMainWindowIsOpen(UController::kPluginMode), ::testing::ExitedWithCode(0),
              "calls=\\[---f---\\|---\\|-----s\\]\n");
}

// --- Skins ---------------------------------------------------------------------------------------

std::string appSkinText(const char* name, const char* application) {
  std::string text = "<skin>\n<header>\n  <info name=\"Skin-Name\" value=\"" + std::string(name) + "\"/>\n";
  if (application) text += "  <info name=\"Application\" value=\"" + std::string(application) + "\"/>\n";
  return text + "</header>\n<template name=\"main\" size=\"0,0,10,10\"/>\n</skin>\n";
}

void writeAppSkin(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  testing_support::writeFile(path, text);
}

std::string loadedAppSkinName() {
  UIDescription* description = UIWizard::instance().currentDescription();
  std::string name;
  if (!description || !description->getHeaderValue("Skin-Name", name)) return "none";
  return name;
}

[[noreturn]] void roadSkinChoiceAndAlerts(const std::string& module) {
  auto* app = new UApplication(UController::kApplicationMode, "VarnixPlayer");
  std::string result;
  if (!app->startWithoutLoop()) report(" refused");
  auto* skins = new FSkinManager;
  skins->setModuleFolder(module.c_str());
  skins->scanSkins("Good");
  app->setSkinManager(skins);
  ScriptedAlerts alerts;
  // The stored skin is gone: the manager's default loads, and nothing is said.
  if (FDefaultPool* pool = FDefaultPool::instance())
    pool->setObject("UApplication", "LastSkinfile", new FNPath((module + "/Skins/Gone/skin.xml").c_str(), FPath::kFile), 0);
  result += app->loadPreferredSkin(false) ? " preferred " + loadedAppSkinName() : " preferred failed";
  result += " alerts " + std::to_string(alerts.shown.size());
  auto* stored = static_cast<FNPath*>(FDefaultPool::instance()->getObject("UApplication", "LastSkinfile", "FNPath", 0));
  char text[FNPath::kMaxPath] = "";
  if (stored) stored->getNativePath(text, sizeof text);
  result += std::string(text) == module + "/Skins/Good/skin.xml" ? " stored" : std::string(" stored ") + text;

  const std::vector<std::string> paths = {module + "/Skins/Missing/skin.xml", module + "/Skins/Other/skin.xml",
                                          module + "/Skins/Broken/skin.xml"};
  for (const std::string& path : paths) {
    result += app->loadSkin(path.c_str(), true) ? " loaded" : " refused";
    result += " " + loadedAppSkinName();
  }
  // The background form loads where the wizard lives, so its state is final at once.
  result += " state " + std::to_string(app->getSkinLoadState());
  app->startSkinLoading();
  result += " " + std::to_string(app->getSkinLoadState());
  for (std::string shown : alerts.shown) {
    std::replace(shown.begin(), shown.end(), '\n', '|');
    result += " <" + shown + ">";
  }
  delete app;
  report(result);
}

TEST(ApplicationSkins, AGoneLastSkinFallsBackQuietlyAndEachFailureHasItsAlert) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string module = testing_support::makeTempFolder("module");
  writeAppSkin(module + "/Skins/Good/skin.xml", appSkinText("Good", "VarnixPlayer"));
  writeAppSkin(module + "/Skins/Other/skin.xml", appSkinText("Other", "Pendrel"));
  // The header reads, so the manager accepts it; the template on line 3 does not parse.
  writeAppSkin(module + "/Skins/Broken/skin.xml",
            "<skin>\n<header><info name=\"Skin-Name\" value=\"Broken\"/></header>\n<template name=\"main\" size=\"0,0,1,1\"><frame/></template>\n</skin>\n");
  EXPECT_EXIT(roadSkinChoiceAndAlerts(module), ::testing::ExitedWithCode(0),
              "calls=\\[\\] preferred Good alerts 0 stored refused Good refused Good refused Good state -2 0 "
              "<Skin file '/[^']*/Skins/Missing/skin.xml' not found!> "
              "<'skin.xml' is no valid skin file for this application!> "
              "<Skin parsing failed: Unexpected Tag!\\|Context: Line 3>\n");
}

// --- A later start ---------------------------------------------------------------------------

constexpr const char* kLineVariable = "VARNIX_TEST_APP_LATER_LINE";
// The later start's own test main points run-time files elsewhere: it is told the first's folder.
constexpr const char* kFolderVariable = "VARNIX_TEST_APP_LATER_FOLDER";
constexpr const char* kApplicationName = "AppHandOverTester";

class OpeningApplication : public UApplication {
 public:
  using UApplication::UApplication;
  bool openFile(const FPath& path, int32_t flags) override {
    char text[FNPath::kMaxPath] = "";
    if (const auto* native = dynamic_cast<const FNPath*>(&path)) native->getNativePath(text, sizeof text);
    opened.push_back(std::string(text) + (flags ? " flags" : ""));
    return true;
  }
  std::vector<std::string> opened;
};

// The later start: refused at construction, so its start runs nothing.
int runLaterStart(const char* line) {
  setenv("XDG_RUNTIME_DIR", std::getenv(kFolderVariable), 1);
  FPreInitializer pre(&hook<'p'>, "pre", 0);
  UController::setRecordedCommandLine(line);
  auto* app = new OpeningApplication(UController::kApplicationMode, kApplicationName);
  const bool refused = app->isAborted() && !app->start() && calls.empty() && app->opened.empty();
  delete app;
  return refused ? 0 : 1;
}

TEST(ApplicationHandOver, ALaterStartHandsItsQuotedPathToTheFirstWhichOpensItUnquoted) {
  if (const char* line = std::getenv(kLineVariable)) std::_Exit(runLaterStart(line));
  const std::string folder = testing_support::makeTempFolder("run");
  const char* runtimeBefore = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = runtimeBefore ? runtimeBefore : "";
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
  UController::setRecordedCommandLine("");
  {
    OpeningApplication first(UController::kApplicationMode, kApplicationName);
    ASSERT_FALSE(first.isAborted());
    const USecondInstance* listening = first.getController()->getSecondInstance();
    ASSERT_NE(listening, nullptr);
    struct Case {
      std::string line;
      std::vector<std::string> opened;
    };
    const std::vector<Case> cases = {
        {"\"/songs/a song.vxc\"", {"/songs/a song.vxc"}},
        {"", {}},
    };
    uint32_t connections = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.line);
      first.opened.clear();
      EXPECT_EQ(testing_support::runTestInChild({{kLineVariable, c.line}, {kFolderVariable, folder}}), 0);
      ++connections;
      for (int i = 0; i < 5000 && listening->getConnectionsHandled() < connections; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      first.getController()->processPendingMessages();
      EXPECT_EQ(first.opened, c.opened);
    }
    // A file dropped on the desktop takes the same road as one named on the command line.
    first.opened.clear();
    IApplicationHooks& hooks = first;
    const FNPath dropped("/songs/b.vxc", FPath::kFile);
    EXPECT_FALSE(hooks.canOpenFile(dropped));
    EXPECT_TRUE(hooks.openFile(dropped));
    EXPECT_EQ(first.opened, std::vector<std::string>{"/songs/b.vxc"});
  }
  ui::shutdown();
  setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
}

}  // namespace
