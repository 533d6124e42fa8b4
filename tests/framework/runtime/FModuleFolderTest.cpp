// The module folder's scan over a temporary folder: what the settings cache restores, what a
// touched file makes it store again, the scan-once rule and the status text during a scan.
#include "framework/runtime/FModuleFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/CmDate.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/runtime/FModuleBase.h"
#include "framework/runtime/FNPath.h"
#include "platform/system/StateFolder.h"
#include "tests/common/TestFolders.h"

namespace {

// Modules that are never loaded: restoring reads "Seen", storing writes it.
class CountingFolder : public FModuleFolder {
 public:
  explicit CountingFolder(const char* name = "Modules") : FModuleFolder(name) {}
  FModuleBase* createModule(const FNPath& path) override { return new FModuleBase(path); }
  bool restoreModule(FDefaults& group, FModuleBase*) override {
    ++restored;
    return group.getInt64("Seen") == 1;
  }
  bool registerModule(FDefaults& group, FModuleBase*) override {
    ++stored;
    return group.setInt64("Seen", 1);
  }
  int restored = 0, stored = 0;
};

std::vector<std::string> scanStatusShown;
void recordScanStatus(const char* text) { scanStatusShown.emplace_back(text != nullptr ? text : "<null>"); }

class ModuleFolderScan : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testing_support::makeTempFolder("modules");
    testing_support::writeFile(folder + "/Alpha.so", std::string("not loaded"));
    testing_support::writeFile(folder + "/Sub/Beta.so", std::string("not loaded"));
    testing_support::writeFile(folder + "/notes.txt", std::string("skipped"));
    pool = new FDefaultPool(false);
  }
  void TearDown() override {
    cmRelease(pool);
    FModuleFolder::setStatusText(nullptr);
  }
  // A fresh folder object over the same settings, as at the next start.
  std::unique_ptr<CountingFolder> start() {
    auto made = std::make_unique<CountingFolder>();
    made->setDefaultFolder(FNPath(folder.c_str(), FPath::kFolder));
    made->setSettingsPool(pool);
    return made;
  }
  int64_t lastModified(const char* group) {
    FDefaults* found = pool->getDefaults(group, FModuleFolder::kSettingsVersion, false);
    return found != nullptr ? found->getInt64("LastModified") : -1;
  }
  static int64_t fileSeconds(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return CmTime::fromUnixTime(st.st_mtime).getSeconds();
  }

  std::string folder;
  FDefaultPool* pool = nullptr;
};

TEST_F(ModuleFolderScan, AnUnchangedModuleRestoresAndATouchedOneIsStoredAgain) {
  {
    auto first = start();
    EXPECT_EQ(first->scanDefaultFolder(), 2);
    EXPECT_EQ(first->stored, 2);
    EXPECT_EQ(first->restored, 0) << "a new group has no time to match";
  }
  const int64_t alphaTime = lastModified("Modules\\Alpha");
  EXPECT_GT(alphaTime, 0);
  EXPECT_GT(lastModified("Modules\\Sub\\Beta"), 0) << "a sub-folder's module keeps its folder in the key";

  {
    auto second = start();
    EXPECT_EQ(second->scanDefaultFolder(), 2);
    EXPECT_EQ(second->stored, 0) << "unchanged modules restore from their groups";
    EXPECT_EQ(second->restored, 2);
  }

  namespace fs = std::filesystem;
  fs::last_write_time(folder + "/Alpha.so", fs::last_write_time(folder + "/Alpha.so") + std::chrono::seconds(30));
  auto third = start();
  EXPECT_EQ(third->scanDefaultFolder(), 2);
  EXPECT_EQ(third->stored, 1) << "only the touched module is stored";
  EXPECT_NE(lastModified("Modules\\Alpha"), alphaTime);
  EXPECT_EQ(lastModified("Modules\\Alpha"), fileSeconds(folder + "/Alpha.so"));
}

TEST_F(ModuleFolderScan, ScansOnceUntilRescannedAndShowsTheFolderMeanwhile) {
  scanStatusShown.clear();
  FModuleFolder::setStatusText(&recordScanStatus);
  auto modules = start();
  EXPECT_EQ(modules->scanDefaultFolder(), 2);
  EXPECT_EQ(modules->scanDefaultFolder(), 0);
  EXPECT_EQ(modules->moduleCount(), 2);
  ASSERT_EQ(scanStatusShown.size(), 2u);
  EXPECT_EQ(scanStatusShown[0], folder);
  EXPECT_EQ(scanStatusShown[1], "");

  // A rescan walks the folder again; the modules it already lists are not added twice.
  testing_support::writeFile(folder + "/Gamma.so", std::string("not loaded"));
  EXPECT_EQ(modules->rescanDefaultFolder(), 1);
  EXPECT_EQ(modules->moduleCount(), 3);
  EXPECT_EQ(scanStatusShown.size(), 4u);
  EXPECT_GE(modules->indexOfModule("Gamma"), 0);
}

// Without a folder of its own the scan makes and reads the folder in the user's settings folder,
// and reads, but never makes, the one beside the program: an installed program's folder is not
// the user's to write. Modules of both keep their sub-folder in their settings group.
TEST(ModuleFolderPlaces, TheUsersFolderIsMadeAndTheProgramsOnlyRead) {
  namespace fs = std::filesystem;
  const std::string name = "Shipped Modules";
  const std::string user = plat::sys::stateFolder() + "/" + name;
  const std::string program = fs::read_symlink("/proc/self/exe").parent_path().string() + "/" + name;
  fs::remove_all(user);
  fs::remove_all(program);
  auto* pool = new FDefaultPool(false);
  {
    CountingFolder modules(name.c_str());
    modules.setSettingsPool(pool);
    EXPECT_EQ(modules.scanDefaultFolder(), 0);
    EXPECT_TRUE(fs::is_directory(user));
    EXPECT_FALSE(fs::exists(program));
  }
  testing_support::writeFile(user + "/Mine/Own.so", std::string("not loaded"));
  testing_support::writeFile(program + "/Sub/Theirs.so", std::string("not loaded"));
  {
    CountingFolder modules(name.c_str());
    modules.setSettingsPool(pool);
    EXPECT_EQ(modules.scanDefaultFolder(), 2);
    EXPECT_GE(modules.indexOfModule("Own"), 0);
    EXPECT_GE(modules.indexOfModule("Theirs"), 0);
  }
  EXPECT_NE(pool->getDefaults((name + "\\Mine\\Own").c_str(), FModuleFolder::kSettingsVersion, false), nullptr);
  EXPECT_NE(pool->getDefaults((name + "\\Sub\\Theirs").c_str(), FModuleFolder::kSettingsVersion, false), nullptr);
  fs::remove_all(program);
  cmRelease(pool);
}

}  // namespace
