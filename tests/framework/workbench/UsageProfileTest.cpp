// The usage profile: counting, the text form of the entries (and its older form), the settings
// document, and sending it through a stand-in mail program that records its arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "framework/workbench/UsageProfile.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/windows/controller/GHTMLBrowser.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"

namespace {

// Holds a category, not a command name: it goes in as the first argument of recordUsage, with the
// command name given separately.
constexpr const char* kUndo = "GCommandFire-Edit";

// Uses EXPECT_TRUE because an ASSERT macro returns without a value, which a function returning a
// string does not allow. After a failure the test goes on with whatever path holds.
std::string pathOf(const char* fileName) {
  CmStr path;
  EXPECT_TRUE(FXmlArchive::xmlFilePath(fileName, path));
  return path.text();
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

class UsageProfiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {UsageProfiler::kFileName, UsageProfiler::kSentFileName}) std::remove(pathOf(name).c_str());
    list.setApplication("Varnix Test", "1.2.3");
    list.setUsageProfiling(true);
    log = testing_support::makeTempFolder("usage") + "/arguments";
    setenv("VARNIX_STANDIN_LOG", log.c_str(), 1);
    unsetenv("VARNIX_STANDIN_STATUS");
    GHTMLBrowser::setMailProgram(std::string(VARNIX_TEST_DATA) + "/dialogs/helper-standin");
    FDefaultPool::instance()->setString(UsageProfiler::kSettingsGroup, UsageProfiler::kAddressKey, "profiles@example.org");
  }
  void TearDown() override {
    GHTMLBrowser::setMailProgram("");
    FDefaultPool::instance()->setString(UsageProfiler::kSettingsGroup, UsageProfiler::kAddressKey, "");
    unsetenv("VARNIX_STANDIN_LOG");
  }
  // `entries` distinct commands sharing `actions` uses.
  void record(int32_t entries, int32_t actions) {
    // The remainder of the division goes one by one to the first entries, so the totals add up to
    // exactly actions: 5 entries and 20 actions give 4 each, 5 and 22 would give 5, 5, 4, 4, 4.
    for (int32_t i = 0; i < entries; ++i)
      list.recordUsage(kUndo, ("Command " + std::to_string(i)).c_str(), actions / entries + (i < actions % entries ? 1 : 0));
  }

  UsageProfileList list;
  std::string log;
};

TEST_F(UsageProfiles, RecordingTheSameCommandAddsUpInOneEntryAndWritesItsText) {
  for (int i = 0; i < 3; ++i) list.recordUsage(kUndo, "Undo", 1);
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(list.totalOf(kUndo, "Undo"), 3);
  ASSERT_TRUE(list.saveUsageProfile());
  const std::string file = testing_support::readFile(pathOf(UsageProfiler::kFileName));
  // Three recordings of 1 must be stored as the single total 3, between the category and name
  // separators, not as three entries.
  EXPECT_NE(file.find("GCommandFire-Edit-//A//-Undo-//B//-3"), std::string::npos) << file;
  EXPECT_NE(file.find("Varnix Test"), std::string::npos);
  EXPECT_NE(file.find("UsageProfile"), std::string::npos);
}

TEST_F(UsageProfiles, WhatChangesNothing) {
  struct Case {
    const char* what;
    const char* category;
    const char* name;
    int32_t count;
    bool profiling;
  };
  // Each row spoils one thing in a recording that would otherwise count, so a failure points at
  // that one condition.
  for (const Case& c : {Case{"count 0", kUndo, "Undo", 0, true}, Case{"negative count", kUndo, "Undo", -4, true},
                        Case{"null name", kUndo, nullptr, 1, true}, Case{"null category", nullptr, "Undo", 1, true},
                        Case{"profiling off", kUndo, "Undo", 1, false}}) {
    SCOPED_TRACE(c.what);
    UsageProfileList fresh;
    fresh.setUsageProfiling(c.profiling);
    fresh.recordUsage(c.category, c.name, c.count);
    EXPECT_EQ(fresh.count(), 0);
  }
  // Profiling off also keeps the file as it is.
  UsageProfileList off;
  // This list relies on profiling being off by default; setUsageProfiling is not called on it.
  off.recordUsage(kUndo, "Undo", 1);
  EXPECT_FALSE(off.saveUsageProfile());
  EXPECT_FALSE(exists(pathOf(UsageProfiler::kFileName)));
}

TEST_F(UsageProfiles, ATotalThatWouldOverflowStaysAsItWas) {
  // 2147483600 + 100 would pass the int32_t maximum of 2147483647 by 53. The second recording is
  // dropped whole, neither wrapped nor clamped to the maximum.
  list.recordUsage(kUndo, "Undo", 2147483600);
  list.recordUsage(kUndo, "Undo", 100);
  EXPECT_EQ(list.totalOf(kUndo, "Undo"), 2147483600);
}

TEST_F(UsageProfiles, TheTextFormsReadBackAndBrokenTextsArePassedOver) {
  struct Case {
    const char* text;
    const char* category;  // null: passed over
    const char* name;
    int32_t total;
  };
  // Row two is the older form, with "///" between the parts. A missing number after the last
  // separator reads as 0, while an empty category, an empty name or a missing separator makes the
  // whole text unusable.
  for (const Case& c : {Case{"GCommandFire-Edit-//A//-Undo-//B//-3", kUndo, "Undo", 3},
                        Case{"GCommandFire-Edit///Undo///3", kUndo, "Undo", 3},
                        Case{"GCommandFire-File-//A//-Save As-//B//-", "GCommandFire-File", "Save As", 0},
                        Case{"-//A//-Undo-//B//-3", nullptr, nullptr, 0}, Case{"GCommandFire-Edit-//A//--//B//-3", nullptr, nullptr, 0},
                        Case{"GCommandFire-Edit Undo 3", nullptr, nullptr, 0}, Case{"GCommandFire-Edit-//A//-Undo", nullptr, nullptr, 0}}) {
    SCOPED_TRACE(c.text);
    UsageProfile* entry = UsageProfiler::parseProfileText(c.text);
    if (!c.category) {
      EXPECT_EQ(entry, nullptr);
      continue;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->getCategory().text(), c.category);
    EXPECT_STREQ(entry->getName().text(), c.name);
    EXPECT_EQ(entry->getTotal(), c.total);
    // The parsed entry belongs to the caller, which has to release it.
    entry->release();
  }
}

TEST_F(UsageProfiles, ASavedProfileComesBackAfterARestartInItsOrder) {
  list.recordUsage(kUndo, "Undo", 4);
  list.recordUsage("GCommandFire-File", "Save", 2);
  ASSERT_TRUE(list.saveUsageProfile());
  // A second list stands for the restarted program: it shares nothing with the first but the saved
  // file.
  UsageProfileList restarted;
  restarted.setUsageProfiling(true);
  ASSERT_TRUE(restarted.loadUsageProfile());
  EXPECT_EQ(restarted.count(), 2);
  EXPECT_EQ(restarted.totalOf(kUndo, "Undo"), 4);
  EXPECT_EQ(restarted.totalOf("GCommandFire-File", "Save"), 2);
  // Loading appends.
  ASSERT_TRUE(restarted.loadUsageProfile());
  // Reading the same two entries twice gives four. Loading does not merge by category and name as
  // recordUsage does.
  EXPECT_EQ(restarted.count(), 4);
  // With profiling off nothing is read.
  UsageProfileList off;
  EXPECT_FALSE(off.loadUsageProfile());
  EXPECT_EQ(off.count(), 0);
}

TEST_F(UsageProfiles, TooFewEntriesOrActionsShowTheNoticeAndKeepTheEntries) {
  struct Case {
    int32_t entries;
    int32_t actions;
  };
  // The first row has plenty of actions but one entry too few, the second enough entries but one
  // action too few. The next test shows 5 entries with 20 actions being accepted, and the notice
  // is the same for both shortfalls.
  for (const Case& c : {Case{4, 100}, Case{6, 19}}) {
    SCOPED_TRACE(c.entries);
    UsageProfileList few;
    few.setUsageProfiling(true);
    for (int32_t i = 0; i < c.entries; ++i)
      few.recordUsage(kUndo, ("Command " + std::to_string(i)).c_str(), c.actions / c.entries + (i < c.actions % c.entries ? 1 : 0));
    // Created anew for each row, so exactly one alert is expected in each.
    ScriptedAlerts alerts;
    EXPECT_FALSE(few.sendUsageProfile());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0],
              "Too few actions, yet (less than 20). Continue working with the program and try again later.");
    EXPECT_EQ(few.count(), c.entries);
    EXPECT_EQ(few.totalActions(), c.actions);
    // An empty argument log shows that the mail program was not started.
    EXPECT_TRUE(testing_support::readArguments(log).empty());
  }
}

TEST_F(UsageProfiles, ASuccessfulSendMailsTheSentProfileAndStartsANewOne) {
  record(5, 20);
  ScriptedAlerts alerts;
  ASSERT_TRUE(list.sendUsageProfile());
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_EQ(list.count(), 0);
  const std::string sent = pathOf(UsageProfiler::kSentFileName);
  // The working file is gone after a send and its content is found under the sent name, so the
  // next profile starts from nothing both in memory and on disk.
  EXPECT_FALSE(exists(pathOf(UsageProfiler::kFileName)));
  const std::string content = testing_support::readFile(sent);
  EXPECT_NE(content.find("GCommandFire-Edit-//A//-Command 4-//B//-4"), std::string::npos) << content;
  EXPECT_EQ(testing_support::readArguments(log), (std::vector<std::string>{"--subject", "Varnix Test", "--body", "", "--attach", sent,
                                                        "profiles@example.org"}));
  // The next send replaces the sent profile.
  record(5, 25);
  // 25 actions over 5 entries give 5 each. The first profile held only totals of 4, so finding a 5
  // proves that the sent file was replaced.
  ASSERT_TRUE(list.sendUsageProfile());
  EXPECT_NE(testing_support::readFile(sent).find("-//B//-5"), std::string::npos);
}

TEST_F(UsageProfiles, AProfileThatCannotBeWrittenIsNotSentAndKeepsEverything) {
  record(5, 20);
  // A folder with content where the document is written first: the write cannot start.
  const std::string blocker = pathOf(UsageProfiler::kFileName) + ".tmp";
  // The file inside matters: an empty folder could simply be removed or renamed over, one with
  // content cannot.
  testing_support::writeFile(blocker + "/inside", "x");
  EXPECT_FALSE(list.sendUsageProfile());
  EXPECT_EQ(list.count(), 5);
  EXPECT_EQ(list.totalActions(), 20);
  EXPECT_FALSE(exists(pathOf(UsageProfiler::kSentFileName)));
  EXPECT_TRUE(testing_support::readArguments(log).empty());
  // The inner file goes first because rmdir removes only empty folders. SetUp does not clear this
  // folder, so leaving it would block the saves of later tests.
  std::remove((blocker + "/inside").c_str());
  ::rmdir(blocker.c_str());
}

TEST_F(UsageProfiles, WithoutAnAddressOrAMailProgramSendingDoesNothing) {
  record(5, 20);
  // Each pass lacks exactly one half of the mail service: first the address is empty while the
  // program exists, then the address is set while the program does not exist.
  for (bool withAddress : {false, true}) {
    SCOPED_TRACE(withAddress);
    FDefaultPool::instance()->setString(UsageProfiler::kSettingsGroup, UsageProfiler::kAddressKey,
                                        withAddress ? "profiles@example.org" : "");
    GHTMLBrowser::setMailProgram(withAddress ? "/nonexistent/xdg-email" : std::string(VARNIX_TEST_DATA) + "/dialogs/helper-standin");
    EXPECT_FALSE(UsageProfiler::hasMailService());
    EXPECT_FALSE(list.sendUsageProfile());
    EXPECT_EQ(list.count(), 5);
    // Sending stops before the profile is saved, so not even the working file appears.
    EXPECT_FALSE(exists(pathOf(UsageProfiler::kFileName)));
  }
}

}  // namespace
