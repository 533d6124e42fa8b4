// The document application's usage profile: commands that fire are counted while profiling is on,
// and the profile the settings save writes comes back at the next start.
#include <cstdio>

#include "framework/app/GCommand.h"
#include "framework/workbench/UsageProfile.h"
#include "framework/persistence/FXmlArchive.h"
#include "tests/framework/workbench/DocumentTestSupport.h"

namespace {

using namespace doc_test;

TEST_F(Documents, FiredCommandsAreCountedWhileProfilingIsOnAndComeBackAfterARestart) {
  CmStr file;
  ASSERT_TRUE(FXmlArchive::xmlFilePath(UsageProfiler::kFileName, file));
  std::remove(file.text());
  GCommand* undo = GCommandManager::instance().findCommand("Edit", "Undo");
  ASSERT_NE(undo, nullptr);
  undo->execute(0);  // not counted: profiling is off
  app->setUsageProfiling(true);
  for (int i = 0; i < 3; ++i) undo->execute(0);
  EXPECT_EQ(UsageProfiler::totalOf(app->getUsageProfileEntries(), "GCommandFire-Edit", "Undo"), 3);
  ASSERT_TRUE(app->saveUsageProfile());

  NoteApplication restarted(UController::kApplicationMode, "Notes");
  EXPECT_FALSE(restarted.loadUsageProfile());  // profiling off: nothing is read
  restarted.setUsageProfiling(true);
  ASSERT_TRUE(restarted.loadUsageProfile());
  EXPECT_EQ(UsageProfiler::totalOf(restarted.getUsageProfileEntries(), "GCommandFire-Edit", "Undo"), 3);
  std::remove(file.text());
}

}  // namespace
