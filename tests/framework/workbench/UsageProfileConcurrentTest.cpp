// Recording the usage of commands from other threads while the user-interface thread saves and
// reloads the profile: the usage lock keeps the list whole (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "framework/workbench/UsageProfile.h"
#include "framework/persistence/FXmlArchive.h"

namespace {

TEST(ConcurrentUsageProfile, RecordingFromTwoThreadsWhileSavingLosesNoCount) {
  CmStr file;
  ASSERT_TRUE(FXmlArchive::xmlFilePath(UsageProfiler::kFileName, file));
  std::remove(file.text());
  UsageProfileList list;
  list.setApplication("Varnix Test", "1.0");
  list.setUsageProfiling(true);
  constexpr int32_t kRecords = 2000;
  auto recorder = [&list](const char* category) {
    for (int32_t i = 0; i < kRecords; ++i) list.recordUsage(category, i % 2 ? "Undo" : "Redo", 1);
  };
  std::thread first(recorder, "GCommandFire-Edit");
  std::thread second(recorder, "GCommandFire-File");
  int32_t saves = 0;
  for (; saves < 20; ++saves) ASSERT_TRUE(list.saveUsageProfile());
  first.join();
  second.join();
  EXPECT_EQ(list.count(), 4);
  EXPECT_EQ(list.totalActions(), 2 * kRecords);
  EXPECT_EQ(list.totalOf("GCommandFire-File", "Undo"), kRecords / 2);
  ASSERT_TRUE(list.saveUsageProfile());
  UsageProfileList reread;
  reread.setUsageProfiling(true);
  ASSERT_TRUE(reread.loadUsageProfile());
  EXPECT_EQ(reread.totalActions(), 2 * kRecords);
  std::remove(file.text());
}

}  // namespace
