// Views on a disk folder or a resource file, read-only views, and the order
// of the type handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FStream.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/persistence/FVFileSystem.h"
#include "framework/runtime/FNFileSystem.h"
#include "tests/framework/persistence/FArchiveTestSupport.h"

using namespace archive_test;

namespace {

// Builds a named FPath so that a plain text path can be asked about. Without a kind the path
// counts as a file, so a folder has to be asked for with its own kind.
bool exists(FFileSystem& fs, const char* path, uint16_t kind = FPath::kFile) {
  FPath p(path, kind);
  return fs.exists(p);
}

// Both creators are registered as plain function pointers and cannot carry state, so they count
// their calls in these file-level variables.
int firstCalls = 0;
int secondCalls = 0;
FFileSystem* refusingCreator(FPath&) {
  ++firstCalls;
  return nullptr;
}
FFileSystem* otherCreator(FPath&) {
  ++secondCalls;
  return new FFileSystem();
}

}  // namespace

// The view is given the skin subfolder while secret.txt lies beside it, so the test can tell a
// path kept inside the root from a file that does not exist.
TEST(FVirtualFileSystemTest, ViewOnADiskFolder) {
  const std::string outer = testing_support::makeTempFolder("vfs");
  writeFile(outer + "/skin/skin.xml", "<skin/>");
  writeFile(outer + "/skin/img/a.png", "png");
  writeFile(outer + "/secret.txt", "outside");
  CmRef<FVFileSystem> view(new FVFileSystem(FNPath((outer + "/skin").c_str(), FPath::kFolder), false));
  ASSERT_TRUE(view->isValid());
  // A plain folder needs no handler of its own: the shared disk file system does the work.
  EXPECT_EQ(view->getInner(), FNFileSystem::instance());
  EXPECT_TRUE(exists(*view, "/img/a.png"));
  // A backslash and a missing leading slash lead to the same file as the normal form above.
  EXPECT_TRUE(exists(*view, "img\\a.png"));
  EXPECT_FALSE(exists(*view, "/img/b.png"));
  EXPECT_FALSE(exists(*view, "/../secret.txt"));  // never above its root
  EXPECT_EQ(readAll(*view, "/skin.xml"), "<skin/>");
  EXPECT_EQ(listing(*view, "/img"), std::vector<std::string>{"/img/a.png"});
  // Listed paths start at the view's root, not at the disk folder, and a folder is marked by its
  // trailing slash.
  EXPECT_EQ(listing(*view, "/"), (std::vector<std::string>{"/img/", "/skin.xml"}));

  // The folder made does not exist yet, so creating the stream has to create it too.
  FPath made("/made/new.txt", FPath::kFile);
  FStream* out = view->createStream(made, FFileSystem::kWrite, nullptr);
  ASSERT_NE(out, nullptr);
  out->writeText("new", false);
  // The stream goes back to the view that opened it before the file is read from disk.
  view->closeStream(out);
  EXPECT_EQ(readFile(outer + "/skin/made/new.txt"), "new");
}

TEST(FVirtualFileSystemTest, ReadOnlyViewRefusesWrites) {
  const std::string outer = testing_support::makeTempFolder("vfsro");
  writeFile(outer + "/pkg/a.txt", "a");
  CmRef<FVFileSystem> view(new FVFileSystem(FNPath((outer + "/pkg").c_str(), FPath::kFolder), true));
  ASSERT_TRUE(view->isValid());
  FPath a("/a.txt", FPath::kFile), b("/b.txt", FPath::kFile);
  EXPECT_EQ(view->createStream(b, FFileSystem::kWrite, nullptr), nullptr);
  // Asking for write access next to read access is enough for a refusal, even though the file
  // exists.
  EXPECT_EQ(view->openStream(a, FFileSystem::kRead | FFileSystem::kWrite, nullptr), nullptr);
  EXPECT_FALSE(view->removeFile(a));
  EXPECT_FALSE(view->rename(a, "c.txt"));
  // Finding the old content under the old name shows that neither the removal nor the rename took
  // place.
  EXPECT_EQ(readFile(outer + "/pkg/a.txt"), "a");
  EXPECT_EQ(view->selectFolder("t", nullptr), nullptr);
  // The protection is a switch on the view: the createStream call that gave null above now
  // succeeds on the same view.
  view->setWritable(true);
  FStream* out = view->createStream(b, FFileSystem::kWrite, nullptr);
  ASSERT_NE(out, nullptr);
  view->closeStream(out);
  EXPECT_TRUE(exists(*view, "/b.txt"));
}

TEST(FVirtualFileSystemTest, ViewOnAResourceFile) {
  // A view on a file is served by a registered type handler, so this has to come before the view
  // is made.
  ASSERT_TRUE(FResourceArchive::registerTypes());
  const std::string folder = testing_support::makeTempFolder("vfsqrf");
  writeFile(folder + "/source/skin.xml", "<skin/>");
  writeFile(folder + "/source/img/a.png", "png");
  FNPath file((folder + "/skin.qrf").c_str(), FPath::kFile);
  {
    // The inner scope lets go of the archive that wrote the file before a view opens the same
    // file.
    CmRef<FResourceArchive> archive(new FResourceArchive(file));
    FNPath disk((folder + "/source").c_str(), FPath::kFolder);
    ASSERT_TRUE(archive->createFromFolder(disk, FResourceArchive::kIncludeSubFolders, nullptr, nullptr));
  }
  CmRef<FVFileSystem> view(new FVFileSystem(file, true));
  ASSERT_TRUE(view->isValid());
  ASSERT_TRUE(view->getInner()->isKindOf("FResourceArchive"));
  // Paths inside the archive already start at its top, so the view holds no separate root.
  EXPECT_EQ(view->getRoot(), nullptr);
  EXPECT_EQ(readAll(*view, "/skin.xml"), "<skin/>");
  EXPECT_EQ(listing(*view, "/img"), std::vector<std::string>{"/img/a.png"});
  FPath b("/b.txt", FPath::kFile);
  EXPECT_EQ(view->createStream(b, FFileSystem::kWrite, nullptr), nullptr);

  // Not a resource file: the handler's open fails and the view is invalid.
  writeFile(folder + "/bad.qrf", "not a resource file");
  CmRef<FVFileSystem> bad(new FVFileSystem(FNPath((folder + "/bad.qrf").c_str(), FPath::kFile), true));
  EXPECT_FALSE(bad->isValid());
}

TEST(FVirtualFileSystemTest, OnlyTheFirstHandlerOfATypeIsAsked) {
  // Static, because the registrations below are given its address and last beyond this test.
  static const FFileType type("Test Pack", "TPAK", "tpak", "tpak", "", "");
  registerVfsHandler(&type, &refusingCreator);
  registerVfsHandler(&type, &otherCreator);
  const std::string folder = testing_support::makeTempFolder("vfsorder");
  writeFile(folder + "/one.tpak", "x");
  CmRef<FVFileSystem> view(new FVFileSystem(FNPath((folder + "/one.tpak").c_str(), FPath::kFile), true));
  // The first creator's null is final: the view becomes invalid and the second creator, which
  // would have delivered a file system, is not tried.
  EXPECT_FALSE(view->isValid());
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 0);
}
