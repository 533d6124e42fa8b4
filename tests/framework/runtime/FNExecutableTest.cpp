// Started programs, volume-change listeners and the remembered dialog folders.
#include "framework/runtime/FNExecutable.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FNFileSystem.h"

namespace {

// Starts real /bin/sleep processes and feeds invented mount tables to the process-wide
// FNFileSystem, so no device has to be plugged in. VolumeReceiver turns each message it gets into
// one text, the message id and then the root path, or "?" when the object is no FNPath.
// checkVolumes finds the differences between two tables, and the receivers are read only after
// FMessenger has dispatched what is pending.
struct VolumeReceiver : CmObject {
  std::vector<std::string> seen;
  int32_t handleMessage(FMessage& message) override {
    CmObject* root = message.getObject("kRootPath");
    std::string text = root && root->isKindOf("FNPath") ? static_cast<FNPath*>(root)->fullText().text() : "?";
    seen.push_back(std::string(message.getId().text()) + " " + text);
    return 1;
  }
};

}  // namespace

TEST(FNExecutableTest, StartsWithWordsAndOutlivesItsObject) {
  // Kept outside the block because the process id is still needed once the object is gone.
  pid_t pid = 0;
  {
    FNExecutable sleeper(FNPath("/bin/sleep", FPath::kFile));
    ASSERT_TRUE(sleeper.launchOrActivate({"30"}));
    pid = sleeper.processId();
    EXPECT_TRUE(sleeper.isRunning());
    EXPECT_TRUE(sleeper.launchOrActivate({"30"}));
    EXPECT_EQ(sleeper.processId(), pid);  // still the first one
  }
  // Destroying the object leaves the program running.
  EXPECT_EQ(kill(pid, 0), 0);
  // The test has to end and reap the program itself, or it would sleep on for its 30 seconds. A
  // failed launch never gets here, since ASSERT_TRUE leaves the test.
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);

  FNExecutable missing(FNPath("/no/such/program", FPath::kFile));
  EXPECT_FALSE(missing.launch({}));
  FNExecutable stopped(FNPath("/bin/sleep", FPath::kFile));
  ASSERT_TRUE(stopped.launch({"30"}));
  const pid_t stoppedPid = stopped.processId();
  EXPECT_TRUE(stopped.terminate());
  EXPECT_FALSE(stopped.isRunning());
  // The program itself ended and was reaped: a zombie would still answer the null signal.
  errno = 0;
  EXPECT_EQ(kill(stoppedPid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(FNExecutableTest, VolumeChangesReachEveryListener) {
  FNFileSystem& fs = *FNFileSystem::instance();
  // This table is the starting state: "/" is in it before anyone listens, so no "VolMount /" is
  // expected later.
  fs.setMountTableText("/dev/sda1 / ext4 rw 0 0\n");
  VolumeReceiver a, b;
  fs.addVolumeListener(&a);
  fs.addVolumeListener(&b);
  fs.addVolumeListener(&a);  // once only
  EXPECT_EQ(fs.countVolumeListeners(), 2);
  EXPECT_TRUE(fs.isWatchingVolumes());
  fs.setMountTableText("/dev/sda1 / ext4 rw 0 0\n/dev/sdc1 /media/usb vfat rw 0 0\nproc /proc proc rw 0 0\n");
  fs.checkVolumes();
  fs.setMountTableText("/dev/sdc1 /media/usb vfat rw 0 0\n");
  fs.checkVolumes();
  fs.checkVolumes();  // nothing changed
  FMessenger::instance->dispatchPending();
  // The first check finds /media/usb added, and the /proc line gives no message. The second finds
  // "/" gone.
  const std::vector<std::string> expected{"VolMount /media/usb", "VolUnmount /"};
  EXPECT_EQ(a.seen, expected);
  EXPECT_EQ(b.seen, expected);
  fs.removeVolumeListener(&a);
  EXPECT_TRUE(fs.isWatchingVolumes());
  fs.removeVolumeListener(&b);
  EXPECT_FALSE(fs.isWatchingVolumes());
  fs.addVolumeListener(&a);
  EXPECT_TRUE(fs.isWatchingVolumes());
  // The file system outlives this test while the receivers live on its stack, so none may stay
  // registered.
  fs.removeVolumeListener(&a);
  fs.setMountTableText(nullptr);
}

TEST(FNExecutableTest, DialogFoldersAreRememberedPerFileType) {
  FNFileSystem& fs = *FNFileSystem::instance();
  FFileType fxp(nullptr, nullptr, "fxp", "fxp", nullptr, nullptr);
  FFileType none;
  FNPath folder(FPath::kFolder);
  EXPECT_FALSE(fs.recallDialogFolder(fxp, folder));
  // A file path is remembered as the folder that holds it.
  fs.rememberDialogFolder(fxp, FNPath("/banks/mine/preset.fxp", FPath::kFile));
  ASSERT_TRUE(fs.recallDialogFolder(fxp, folder));
  EXPECT_STREQ(folder.fullText().text(), "/banks/mine");
  EXPECT_TRUE(folder.isFolder());
  // A type without an extension gives nothing to remember the folder under, so the later recall
  // fails.
  fs.rememberDialogFolder(none, FNPath("/x/y.bin", FPath::kFile));
  EXPECT_FALSE(fs.recallDialogFolder(none, folder));
}
