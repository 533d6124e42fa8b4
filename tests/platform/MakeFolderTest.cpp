// Making folder chains for the settings store and the settings documents.
#include "platform/system/MakeFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/common/TestFolders.h"

namespace {

// Checks that folder chains are made level by level with private permissions, and that an empty
// path or a file in the way is refused. The helper looks at the disk itself, so the tests do not
// rely on makeFolder's own answer.
bool isFolder(const std::string& path, mode_t* mode = nullptr) {
  struct stat info{};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (mode) *mode = info.st_mode & 0777;
  return true;
}

TEST(MakeFolder, MakesEveryMissingLevelPrivateAndAcceptsExistingOnes) {
  const std::string root = testing_support::makeTempFolder("mkdir");
  // The doubled and the trailing slash must not count as levels of their own.
  const std::string deep = root + "/a/b//c/";
  ASSERT_TRUE(plat::sys::makeFolder(deep));
  mode_t mode = 0;
  ASSERT_TRUE(isFolder(root + "/a/b/c", &mode));
  // 077 covers the group and other bits: 0700 gives 0, while 0755 would leave 055.
  EXPECT_EQ(mode & 077, 0u) << "settings folders must not be readable by others";
  EXPECT_TRUE(plat::sys::makeFolder(deep));
  EXPECT_TRUE(plat::sys::makeFolder(root));
}

TEST(MakeFolder, RefusesEmptyPathsAndFilesInTheWay) {
  EXPECT_FALSE(plat::sys::makeFolder(""));
  const std::string root = testing_support::makeTempFolder("mkdir");
  const std::string file = root + "/plain";
  std::FILE* made = std::fopen(file.c_str(), "w");
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  EXPECT_FALSE(plat::sys::makeFolder(file));
  EXPECT_FALSE(plat::sys::makeFolder(file + "/below"));
  EXPECT_FALSE(isFolder(file + "/below"));
}

}  // namespace
