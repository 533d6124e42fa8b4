// The document application's start: the start-up hooks seed its settings and make the recent
// list an auto-saver, the stored settings are read after the store was loaded, and the stored
// start-up action is taken. The start runs the process's hooks once, so it runs in a child.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/core/FAttributes.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "tests/framework/workbench/DocumentTestSupport.h"

namespace {

using namespace doc_test;

class DocumentStart : public Documents {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Documents::SetUp();
  }
};

[[noreturn]] void startWithStoredSettings(NoteApplication& app, const FNPath& last) {
  FDefaultPool* pool = FDefaultPool::instance();
  pool->loadFile();
  pool->restore();
  FDefaults* group = pool->getDefaults(GApplication::kSettingsGroup, 0, true);
  // Mode 1's "Open Last Project", stored as 0; the interval as milliseconds.
  group->setInt("Startup Action", 0);
  group->setInt("Auto Save Interval", 90000);
  group->setInt("Auto Save Files", 3);
  app.addRecentDocument(last);
  std::string wrong;
  if (!app.startUp()) wrong += " refused";
  if (app.getDocuments().count() != 1 || static_cast<NoteDocument*>(app.getDocuments().at(0))->number != 5)
    wrong += " last document not opened";
  if (app.getAutoSaveInterval() != 90000 || app.getMaxBackupFiles() != 3 || app.isAutoSave()) wrong += " settings";
  // What the start-up hook seeded where nothing was stored.
  int32_t usage = -1;
  if (!group->queryInt("Usage Profile", usage) || usage != 0) wrong += " usage profile not seeded";
  FAttributes stored;
  pool->storeAttributes(stored);
  FAttributes* savers = stored.getAttributes("AutoSavers");
  if (!savers || !savers->getAttributes("GRecentDocumentPaths")) wrong += " recent list not saved with the store";
  std::fprintf(stderr, "start:%s\n", wrong.empty() ? " ok" : wrong.c_str());
  std::_Exit(0);
}

TEST_F(DocumentStart, TheStoredActionOfModeOneOpensTheLastDocumentAfterTheStoredSettingsAreRead) {
  const FNPath last = writeNote("last.note", 5);
  GApplication::getRecentPaths().removeAll();
  EXPECT_EXIT(startWithStoredSettings(*app, last), ::testing::ExitedWithCode(0), "start: ok\n");
}

}  // namespace
