// The application object's start-up road: deferred registrations, the hook passes, the idle
// tick and shut-down. Each case runs in a fresh process, because the road is travelled once.
#include "framework/app/UApplication.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/app/UTranslator.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMessenger.h"
#include "framework/core/InterfaceIds.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/platform/UController.h"

namespace {

std::string calls;

template <char Name, bool Result = true>
bool hook() {
  calls += Name;
  return Result;
}

bool failPlatform() { return false; }

class Receiver : public CmObject {
  CM_DECLARE_CLASS_NAME(Receiver, CmObject)
 public:
  int32_t handleMessage(FMessage&) override {
    calls += 'm';
    return 1;
  }
  void update(CmObject*, int32_t code) override { calls += code == 7 ? 'u' : '?'; }
};

// Prints what the child saw; the parent matches it.
[[noreturn]] void report(const char* extra = "") {
  std::fprintf(stderr, "calls=[%s]%s\n", calls.c_str(), extra);
  std::exit(0);
}

[[noreturn]] void roadStartRunsRegistrationsHooksAndIdleThenTerminators() {
  FPreInitializer pre(&hook<'p'>, "pre", 0);
  FInitializer second(&hook<'2'>, "second", "first"), first(&hook<'1'>, "first");
  FPostInitializer post(&hook<'q'>);
  FTerminator term(&hook<'t'>, "term");

  const bool noneBefore = createInstanceForUid(IID_IAttributeList) == nullptr;
  auto* app = new UApplication("Tester");
  CmRef<IUnknown> a(createInstanceForUid(IID_IAttributeList));
  CmRef<IUnknown> b(createInstanceForUid(IID_IAttributeList2));
  const bool madeAfter = a && b && a.get() != b.get();
  if (!noneBefore || !madeAfter) report(" creators wrong");
  // The translation table is installed and answers for its ids.
  CmRef<IUnknown> translator(createInstanceForUid(IID_ITranslator2));
  if (&ITranslator::get() != &UTranslator::instance() || translator.get() != &UTranslator::instance())
    report(" translator wrong");
  if (UWindow::getWindowSizer() || calls != "p" || !app->start()) report(" start wrong");
  // A started application keeps the process-wide window sizer.
  if (!app->getWindowSizer() || UWindow::getWindowSizer() != app->getWindowSizer()) report(" no sizer");

  Receiver receiver;
  FMessenger::instance->post(&receiver, new FMessage("hello"), false);
  Receiver watcher;
  CmObject watched;
  watched.addDependent(&watcher);
  watched.deferChanged(7);
  calls += '|';
  app->idle();
  calls += '|';
  watched.removeDependent(&watcher);
  if (std::string(app->getName()) != "Tester") report(" name wrong");
  a = CmRef<IUnknown>();
  b = CmRef<IUnknown>();
  delete app;
  if (UWindow::getWindowSizer()) report(" sizer kept");
  report(FMessenger::instance ? " messenger kept" : "");
}

[[noreturn]] void roadFailedPlatformStartRunsNothing() {
  FPreInitializer pre(&hook<'p'>, "pre", 0);
  FInitializer init(&hook<'i'>, "init");
  FTerminator term(&hook<'t'>, "term");
  auto* controller = new UController(0, &failPlatform);
  auto* app = new UApplication("Tester", controller);
  const bool refused = !app->start() && controller->isQuitting() && UController::startupFailed();
  const bool noCreators = createInstanceForUid(IID_IAttributeList) == nullptr;
  delete app;
  delete controller;
  report(refused && noCreators ? "" : " not refused");
}

[[noreturn]] void roadFailedInitializerClearsEveryListSoNoTerminatorRuns() {
  FInitializer ok(&hook<'a'>, "a"), bad(&hook<'b', false>, "b"), never(&hook<'c'>, "c");
  FPostInitializer post(&hook<'q'>);
  FTerminator term(&hook<'t'>, "term");
  auto* app = new UApplication("Tester");
  const bool failed = !app->start() && !app->isStarted() && !UWindow::getWindowSizer();
  delete app;
  report(failed ? "" : " start succeeded");
}

class Application : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Application, StartRunsRegistrationsHooksAndIdleThenTerminators) { EXPECT_EXIT(roadStartRunsRegistrationsHooksAndIdleThenTerminators(), ::testing::ExitedWithCode(0), "calls=\\[p12q\\|mu\\|t\\]\n"); }


TEST_F(Application, FailedPlatformStartRunsNothing) { EXPECT_EXIT(roadFailedPlatformStartRunsNothing(), ::testing::ExitedWithCode(0), "calls=\\[\\]\n"); }


TEST_F(Application, FailedInitializerClearsEveryListSoNoTerminatorRuns) { EXPECT_EXIT(roadFailedInitializerClearsEveryListSoNoTerminatorRuns(), ::testing::ExitedWithCode(0), "calls=\\[ab\\]\n"); }


}  // namespace
