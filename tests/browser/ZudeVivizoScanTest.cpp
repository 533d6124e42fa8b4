// The content scan over temporary folders and built archives, read back from the index file.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "browser/SqliteDatabase.h"
#include "browser/ZudeVivizoDB.h"
#include "browser/ZudeVivizoController.h"
#include "browser/ZudeVivizoScan.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/browser/ContentArchiveFixture.h"
#include "tests/common/TestFolders.h"

namespace {
using testing_support::writeFile;

// Runs the content scan on small folder trees and on a built archive, then checks which rows and
// folder types reached the index. Each test gets its own index file, and pathsBelow reads it
// through a second database connection instead of asking the index object. The scan works on its
// own thread and may put questions to the user-interface thread, so the tests differ in how they
// wait: scan() delivers messages in a loop, others rely on wait(), and the dialog test holds the
// messages back on purpose.
class ZudeVivizoScanTest : public content_test::ContentFileSystemTest {
 protected:
  void SetUp() override {
    ContentFileSystemTest::SetUp();
    tree = testing_support::makeTempFolder("tree");
    index = std::make_unique<ZudeVivizoDB>(testing_support::makeTempFolder("scanindex") + "/zudevivizo2.db");
  }
  void scan(const std::vector<std::string>& folders, ZudeVivizoScan::Reporter reporter = nullptr) {
    ZudeVivizoScan run(*index);
    for (const std::string& f : folders) run.addFolder(f);
    if (reporter) run.setReporter(reporter);
    ASSERT_TRUE(run.start());
    // The scan's alerts come to this thread when it is the user-interface thread (a started
    // library made it one): deliver them until the scan ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The deadline keeps a stuck scan from spinning here for good. Without the dispatching, a
    // question from the scan would stay unanswered while this thread waits for the scan to end.
    while (run.isRunning() && std::chrono::steady_clock::now() < deadline) {
      // There is no messenger unless the library has been started, and then there is nothing to
      // deliver.
      if (FMessenger::instance) FMessenger::instance->dispatchPending();
      std::this_thread::yield();
    }
    // wait() gives true for a scan that ran to its end and false for a cancelled one.
    last = std::make_unique<bool>(run.wait());
  }
  std::vector<std::string> pathsBelow(const std::string& folder) {
    SqliteDatabase reader;
    EXPECT_TRUE(reader.open(index->getPath().c_str()));
    // ?1 appears twice but is bound once. Comparing with substr takes the folder literally,
    // whereas LIKE would treat a % or _ in a temporary path as a wildcard.
    SqliteStatement select(reader, "select path from files where substr(path, 1, length(?1)) = ?1 order by path");
    // The slash keeps out the folder's own row and siblings whose names merely start the same. It
    // is also cut from the results, so tree + "/Kit" comes back as "Kit".
    const std::string prefix = folder + "/";
    select.bindText(1, prefix.c_str());
    std::vector<std::string> out;
    while (select.stepRow()) out.emplace_back(select.columnText(0) + prefix.size());
    return out;
  }
  std::string tree;
  std::unique_ptr<ZudeVivizoDB> index;
  // Result of the latest scan(); null until one has finished.
  std::unique_ptr<bool> last;
};

TEST_F(ZudeVivizoScanTest, OnlyBrowsableFilesAndTheirFoldersAreIndexed) {
  writeFile(tree + "/Kit/kick.wav", "w");
  writeFile(tree + "/Kit/loop.AIFF", "a");
  // A .txt file is judged by its content: this one is taken as a sample list, while the plain text
  // of readme.txt is refused.
  writeFile(tree + "/Kit/list.txt", "vst samples\nkick.wav\n");
  writeFile(tree + "/Kit/readme.txt", "just text");
  writeFile(tree + "/Docs/notes.md", "n");
  writeFile(tree + "/.hidden/secret.wav", "w");
  ASSERT_EQ(symlink(tree.c_str(), (tree + "/Kit/loop").c_str()), 0);  // a loop through a link
  scan({tree});
  EXPECT_TRUE(*last);
  // Docs has no row because nothing in it was accepted: a folder is indexed through its files. The
  // hidden folder and the link leave no trace either.
  EXPECT_EQ(pathsBelow(tree), (std::vector<std::string>{"Kit", "Kit/kick.wav", "Kit/list.txt", "Kit/loop.AIFF"}));
  // The three bits stand for the three accepted files: 16 for the .wav, 32 for the .AIFF and 8 for
  // the sample list. The parents up to "/" carry the same bits, so a filter can judge a folder
  // without opening it.
  EXPECT_EQ(index->folderFileTypes((tree + "/Kit").c_str()), 8 | 16 | 32);
  EXPECT_EQ(index->folderFileTypes(tree.c_str()), 8 | 16 | 32);
  EXPECT_EQ(index->folderFileTypes("/"), 8 | 16 | 32);
  EXPECT_FALSE(ZudeVivizoScan::isAcceptedFile(tree + "/Kit/readme.txt", "readme.txt"));
  // This file was never written: a .txt that cannot be read is accepted rather than dropped.
  EXPECT_TRUE(ZudeVivizoScan::isAcceptedFile(tree + "/unreadable.txt", "unreadable.txt"));
  EXPECT_FALSE(ZudeVivizoScan::isAcceptedFile(tree + "/Docs/notes.md", "notes.md"));

  // A rescan first forgets what it knew of the folder.
  std::remove((tree + "/Kit/kick.wav").c_str());
  std::remove((tree + "/Kit/list.txt").c_str());
  scan({tree});
  EXPECT_EQ(pathsBelow(tree), (std::vector<std::string>{"Kit", "Kit/loop.AIFF"}));
  // The bits are worked out anew, not added to the old ones: with the .wav and the list gone, 8
  // and 16 disappear and 32 stays.
  EXPECT_EQ(index->folderFileTypes((tree + "/Kit").c_str()), 32);
}

TEST_F(ZudeVivizoScanTest, ACancelKeepsWhatWasScannedAndTheRestStaysRemoved) {
  writeFile(tree + "/A/a1.wav", "w");
  writeFile(tree + "/A/a2.wav", "w");
  writeFile(tree + "/B/b1.wav", "w");
  scan({tree + "/A", tree + "/B"});
  // Five rows: A with its two files, and B with its one.
  ASSERT_EQ(pathsBelow(tree).size(), 5u);
  ZudeVivizoScan* running = nullptr;
  ZudeVivizoScan run(*index);
  running = &run;
  run.addFolder(tree + "/A");
  run.addFolder(tree + "/B");
  run.setReporter([&](const char* value, const std::string& text) {
    // The value name can be null, so it is tested before a string is made from it. The cancel
    // comes from inside the report on the first file, while the scan is still busy with A.
    if (value && std::string(value) == "fileInfo" && text == "Found: a1.wav") running->requestCancel();
  });
  ASSERT_TRUE(run.start());
  EXPECT_FALSE(run.wait());
  // The file whose report triggered the cancel is still stored. B is gone although the scan never
  // got to it, which shows that the old rows of every given folder are removed, not just those of
  // the folders that were scanned again.
  EXPECT_EQ(pathsBelow(tree), (std::vector<std::string>{"A", "A/a1.wav"}));
}

TEST_F(ZudeVivizoScanTest, SystemFoldersAndMissingFoldersAreNotEntered) {
  std::vector<std::string> entered;
  alerts.script({});
  scan({"/proc", tree + "/missing"}, [&](const char* value, const std::string& text) {
    if (value && std::string(value) == "folderInfo") entered.push_back(text);
  });
  // The single text is the one about removing old rows; neither folder was announced as being
  // scanned.
  EXPECT_EQ(entered, (std::vector<std::string>{"Removing folder from database ..."}));
  // One alert for two skipped folders: /proc is passed over silently, and just the missing one is
  // reported.
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], "The Folder " + tree + "/missing\n does not exist.");
  EXPECT_TRUE(ZudeVivizoScan::isExcludedFolder("/sys"));
  // The whole name has to match; sharing the first letters with /sys is not enough.
  EXPECT_FALSE(ZudeVivizoScan::isExcludedFolder("/system"));
}

// A tool or a dialog that only waits for the scan to end: the scan's question about a missing
// folder is answered from that wait, and the scan goes on to the folder after it.
TEST_F(ZudeVivizoScanTest, WaitingForTheScanAnswersItsQuestions) {
  // This thread delivers the messenger's messages, as a program's main thread does.
  const bool attached = !FAlertFromThread::isUserInterfaceThread();
  // Attached just when the thread is not the user-interface thread yet, and detached below under
  // the same condition, so the state is left as it was found.
  if (attached) FAlertFromThread::attachUserInterfaceThread();
  writeFile(tree + "/Kit/kick.wav", "w");
  alerts.script({});
  const int32_t limit = FAlertFromThread::getWaitLimit();
  FAlertFromThread::setWaitLimit(60000);  // only ends a run that would hang
  ZudeVivizoScan run(*index);
  run.addFolder(tree + "/missing");
  run.addFolder(tree + "/Kit");
  ASSERT_TRUE(run.start());
  // No dispatch loop runs here, unlike in scan(): wait() itself has to deliver the question, or
  // the scan and this thread would wait for each other.
  EXPECT_TRUE(run.wait());
  FAlertFromThread::setWaitLimit(limit);
  if (attached) FAlertFromThread::detachUserInterfaceThread();
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], "The Folder " + tree + "/missing\n does not exist.");
  EXPECT_EQ(pathsBelow(tree), (std::vector<std::string>{"Kit", "Kit/kick.wav"}));
}

TEST_F(ZudeVivizoScanTest, TheIndexFollowsTheArchivesTheProgramKnows) {
  files->setOptions(VstArchiveFileSystem::kCheckInfo);
  // An archive the index lists but whose info is gone loses its rows at the first update.
  index->addFile("archive://FFFFFFFF000000000000000000000000/gone.wav", -1);
  CmRef<ArchiveInfo> info = makeInfo("Scan");
  info->setAttribute("GUID", "{5CA10000-1D2A-4B7C-9E11-5A6B7C8D9E0F}");
  const std::string archive = build("Scan.vxb", {{"Kit/kick.wav", "w"}, {"notes.md", "n"}}, info.get());
  CmStr name;
  // Mounting fills in the name, which the unmount at the end needs.
  ASSERT_TRUE(files->mount(FNPath(archive.c_str(), FPath::kFile), name, false));
  EXPECT_GE(updateContentIndex(*index), 1);
  EXPECT_FALSE(index->isKnownArchive("FFFFFFFF000000000000000000000000"));
  EXPECT_TRUE(index->isKnownArchive("5CA100001D2A4B7C9E115A6B7C8D9E0F"));
  EXPECT_NE(index->rowIdOf("archive://5CA100001D2A4B7C9E115A6B7C8D9E0F/Kit/kick.wav"), 0);
  // Files inside an archive pass the same test as files on disk, so the .md file gets no row and
  // the root's types are 16 alone.
  EXPECT_EQ(index->rowIdOf("archive://5CA100001D2A4B7C9E115A6B7C8D9E0F/notes.md"), 0);
  EXPECT_EQ(index->folderFileTypes("archive://5CA100001D2A4B7C9E115A6B7C8D9E0F/"), 16);
  ASSERT_TRUE(files->unmount(name.text()));
}

}  // namespace

namespace {

// The value is used without a null check, so the name must be one the controller has.
CmStr textOf(ZudeVivizoController& controller, const char* name) {
  CmStr text;
  controller.findValue(name)->toString(text);
  return text;
}

TEST_F(ZudeVivizoScanTest, TheDialogsValuesChangeOnlyWhenTheScansMessagesArrive) {
  ASSERT_NE(FMessenger::instance, nullptr);
  // Empties the queue of messages left by earlier tests, so that the later dispatch delivers those
  // of this scan.
  FMessenger::instance->dispatchPending();
  writeFile(tree + "/Kit/kick.wav", "w");
  CmStr storedPath;
  {
    CmRef<ZudeVivizoController> controller(new ZudeVivizoController(*index));
    EXPECT_STREQ(textOf(*controller, "pathString").text(), ZudeVivizoController::kAllDrives);
    EXPECT_FALSE(controller->findValue("progress")->isEnabled());
    static_cast<UStringValue*>(controller->findValue("pathString"))->setText(tree.c_str());
    // Setting the value to 1 acts like pressing the button and starts the scan.
    controller->findValue("start")->editValue(1);
    ASSERT_TRUE(controller->isRunning());
    EXPECT_FALSE(controller->findValue("start")->isEnabled());
    EXPECT_TRUE(controller->findValue("progress")->isEnabled());
    EXPECT_STREQ(textOf(*controller, "titleString").text(), ("Scanning folder: " + tree).c_str());
    // Waits for the thread without delivering anything, which leaves the scan's messages in the
    // queue and makes the state in between visible.
    controller->waitForScanThread();
    // The scan has ended on its thread, but nothing reached the values yet.
    EXPECT_TRUE(textOf(*controller, "folderInfo").isEmpty());
    EXPECT_TRUE(textOf(*controller, "fileInfo").isEmpty());
    FMessage close("MsgCloseRequest");
    // Until the end message is delivered the controller counts as running and refuses to close
    // with -1, even though the thread is done. After the dispatch the same request gives 1.
    EXPECT_EQ(controller->handleMessage(close), -1);
    // Delivered on this thread: the texts, then the end.
    FMessenger::instance->dispatchPending();
    EXPECT_FALSE(controller->isRunning());
    EXPECT_EQ(controller->handleMessage(close), 1);
    EXPECT_TRUE(controller->findValue("start")->isEnabled());
    EXPECT_FALSE(controller->findValue("progress")->isEnabled());
    EXPECT_TRUE(textOf(*controller, "folderInfo").isEmpty());  // cleared at the end
    EXPECT_NE(index->rowIdOf((tree + "/Kit/kick.wav").c_str()), 0);

    alerts.script({});
    static_cast<UStringValue*>(controller->findValue("pathString"))->setText((tree + "/gone").c_str());
    // A missing folder is refused before any thread starts, so the alert is there without a
    // dispatch.
    EXPECT_FALSE(controller->startScan());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0], "The Folder " + tree + "/gone\n does not exist.");
    // The last path set is the one kept for the next dialog, so the missing folder must not stay
    // in the value.
    static_cast<UStringValue*>(controller->findValue("pathString"))->setText(tree.c_str());
  }
  // "pathString" is kept in the settings group "zudevivizo" for the next dialog.
  FDefaults* group = FDefaultPool::instance()->getDefaults("zudevivizo", 0, true);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->getString("pathString"), nullptr);
  EXPECT_STREQ(group->getString("pathString"), tree.c_str());
  CmRef<ZudeVivizoController> again(new ZudeVivizoController(*index));
  EXPECT_STREQ(textOf(*again, "pathString").text(), tree.c_str());
}

}  // namespace
