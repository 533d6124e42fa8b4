// The desktop services: trash, shortcuts, programs, processes, mount tables and labels.
#include "platform/shell/Shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "tests/common/TestFolders.h"

namespace sh = plat::shell;

namespace {

using testing_support::readFile;

}  // namespace

TEST(ShellTest, TrashRoundTripRestoresTheOriginal) {
  // The trash lies below the data folder, so pointing that at a temporary one keeps the test out
  // of the user's own trash.
  std::string data = testing_support::makeTempFolder("xdg");
  std::string dir = testing_support::makeTempFolder("trash");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  std::string file = dir + "/odd name %.wav";
  // The unnamed stream closes at the end of the statement, so the content is written before the
  // file is moved.
  std::ofstream(file) << "content";
  std::string trashed;
  ASSERT_EQ(sh::moveToTrash(file, &trashed), 0);
  EXPECT_EQ(trashed, "odd name %.wav");
  // The info file stores the original path percent-encoded. The percent sign is encoded too, space
  // as %20 and % as %25, or decoding the path on restore could give another name.
  EXPECT_NE(readFile(data + "/Trash/info/" + trashed + ".trashinfo").find("odd%20name%20%25.wav"), std::string::npos);
  EXPECT_NE(access(file.c_str(), F_OK), 0);
  ASSERT_EQ(sh::restoreFromTrash(trashed), 0);
  EXPECT_EQ(readFile(file), "content");
  EXPECT_NE(access((data + "/Trash/info/" + trashed + ".trashinfo").c_str(), F_OK), 0);
  // Failures come back as errno values. A relative path is refused because restoring needs the
  // full original place, and a trash name with a slash could lead out of the trash folder.
  EXPECT_EQ(sh::moveToTrash(dir + "/missing"), ENOENT);
  EXPECT_EQ(sh::moveToTrash("relative/path"), EINVAL);
  EXPECT_EQ(sh::restoreFromTrash("../x"), EINVAL);
  unsetenv("XDG_DATA_HOME");
}

TEST(ShellTest, ShortcutsAreSymbolicLinksResolvedAgainstTheirFolder) {
  std::string dir = testing_support::makeTempFolder("lnk");
  std::ofstream(dir + "/target.wav") << "t";
  // The target is relative, so it has meaning just from the folder that holds the link. Resolving
  // must use that folder, not the current one.
  ASSERT_EQ(sh::createShortcut("target.wav", dir + "/rel"), 0);
  std::string target;
  ASSERT_TRUE(sh::resolveShortcut(dir + "/rel", target));
  EXPECT_EQ(target, dir + "/target.wav");
  // An existing entry is not replaced, and an ordinary file does not count as a shortcut.
  EXPECT_EQ(sh::createShortcut("x", dir + "/rel"), EEXIST);
  EXPECT_FALSE(sh::resolveShortcut(dir + "/target.wav", target));
}

TEST(ShellTest, ProgramsGetTheirArgumentsVerbatim) {
  std::string dir = testing_support::makeTempFolder("spawn");
  std::string out = dir + "/args.txt";
  // Quotes and a semicolon reach the program as one word; nothing is run by a shell.
  std::string tricky = "a \"b\"; touch " + dir + "/injected";
  // For sh -c, the word after the script becomes $0, so tricky is $1 and out is $2. Had the words
  // been joined into one command line, the quotes and semicolon would have split it and touch
  // would have made the file checked below.
  pid_t pid = sh::spawnProgram("/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", tricky, out});
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(readFile(out), tricky);
  EXPECT_NE(access((dir + "/injected").c_str(), F_OK), 0);
  int error = 0;
  EXPECT_EQ(sh::spawnProgram(dir + "/no-such-program", {}, &error), -1);
  EXPECT_NE(error, 0);
}

TEST(ShellTest, AProgramsOutputAndExitStatusCanBeRead) {
  int fd = -1;
  const pid_t pid = sh::spawnProgramWithOutput("/bin/sh", {"-c", "printf 'a b\\n'; printf '%s' \"$1\"; exit 3", "sh", "q\"uote"}, &fd);
  ASSERT_GT(pid, 0);
  ASSERT_GE(fd, 0);
  // Waiting before reading works here because the few bytes fit into the pipe. A program with more
  // output than the pipe holds would block until someone reads, so there the reading has to come
  // first.
  EXPECT_EQ(sh::processExitStatus(pid, true), 3);
  std::string got;
  char chunk[64];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<size_t>(n));
  close(fd);
  EXPECT_EQ(got, "a b\nq\"uote");
  // An exit status can be collected once. Asking again gives -2, which cannot be mistaken for a
  // real status.
  EXPECT_EQ(sh::processExitStatus(pid, false), -2);  // collected already
  int error = 0;
  fd = -1;
  EXPECT_EQ(sh::spawnProgramWithOutput("/no/such/program", {}, &fd, &error), -1);
  EXPECT_NE(error, 0);
  EXPECT_EQ(fd, -1);
}

TEST(ShellTest, RunningProcessesCanBeAskedAndEnded) {
  // The program is given without a path and has to be found by name. It would run for 30 seconds,
  // so the test cannot pass just because it ended by itself.
  pid_t pid = sh::spawnProgram("sleep", {"30"});
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(sh::processRunning(pid));
  EXPECT_TRUE(sh::terminateProcess(pid));
  // Checked right after the call, so an ended process must not count as running, not even while
  // its exit status waits to be collected.
  EXPECT_FALSE(sh::processRunning(pid));
}

TEST(ShellTest, MountTablesAreParsedAndClassified) {
  // Six lines give five entries, as the last lacks the needed fields. Mount tables write a space
  // as octal \040, which is decoded for the mount point.
  auto table = sh::parseMountTable(
      "/dev/sda1 / ext4 rw 0 0\n"
      "/dev/sdb1 /media/stick\\040one vfat rw 0 0\n"
      "host:/x /net nfs rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "/dev/sr0 /cd udf ro 0 0\n"
      "garbage\n");
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table[1].mountPoint, "/media/stick one");
  std::string sys = testing_support::makeTempFolder("sysblock");
  // The removable flag belongs to the whole disk, so sda1 and sdb1 are judged by the files for sda
  // and sdb. The network, memory and optical entries have none here and must be told apart without
  // it.
  for (auto [disk, flag] : {std::pair{"sda", "0"}, std::pair{"sdb", "1"}}) {
    mkdir((sys + "/" + disk).c_str(), 0755);
    std::ofstream(sys + "/" + disk + "/removable") << flag << "\n";
  }
  const int kinds[] = {sh::kFixed, sh::kRemovable, sh::kNetwork, sh::kRam, sh::kOptical};
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].mountPoint);
    EXPECT_EQ(sh::classifyVolume(table[i], sys), kinds[i]);
  }
  sh::MountEntry hit;
  ASSERT_TRUE(sh::mountOf(table, "/media/stick one/kit/a.wav", hit));
  EXPECT_EQ(hit.mountPoint, "/media/stick one");
  // A mount point matches whole path parts. "/media/stick oneX" merely begins with the same
  // letters, so it belongs to the root.
  ASSERT_TRUE(sh::mountOf(table, "/media/stick oneX", hit));
  EXPECT_EQ(hit.mountPoint, "/");
  EXPECT_TRUE(sh::isPseudoFileSystem("proc"));
  EXPECT_FALSE(sh::isPseudoFileSystem("ext4"));
}

TEST(ShellTest, LabelsAreReadFromTheLabelFolder) {
  std::string dir = testing_support::makeTempFolder("labels");
  std::ofstream(dir + "/device") << "";
  mkdir((dir + "/by-label").c_str(), 0755);
  // Link names carry special characters in hexadecimal, here \x20 for the space. The label is
  // found through the link that leads to the device; without one the answer is empty.
  ASSERT_EQ(symlink((dir + "/device").c_str(), (dir + "/by-label/ALPHA\\x20DISK").c_str()), 0);
  EXPECT_EQ(sh::volumeLabel(dir + "/device", dir + "/by-label"), "ALPHA DISK");
  EXPECT_EQ(sh::volumeLabel(dir + "/other", dir + "/by-label"), "");
}
