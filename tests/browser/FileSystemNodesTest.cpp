// Drives, folders and files of the disk in the browser's tree, and the file operations on them:
// names of volume roots, the order, listing, descriptions and menus, "New Folder", "Rename",
// "Delete from Disk" and Shift-drops that copy or move, each checked on a folder tree the test
// makes, with the browser index read back from its file. Alerts and text input are scripted.
#include "browser/FileSystemNodes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browser/BrowserController.h"
#include "browser/ContentRootNodes.h"
#include "browser/ProgramFileNodes.h"
#include "browser/ZudeVivizoDB.h"
#include "framework/app/UMenu.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeView.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FUrl.h"
#include "framework/desk/plugin/UCommonDialog.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/windows/UDocWindow.h"
#include "tests/browser/ContentArchiveFixture.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

namespace fs = std::filesystem;
namespace hl = plat::ui::headless;
using native_window_test::NativeWindowTest;

// Answers alerts from a list, recording each message and ticking check boxes as told.
class ScriptedPrompts final : public IAlertPresenter {
 public:
  // Installs itself as the presenter for the whole process and keeps the one it replaced, which
  // the destructor puts back. An instance must therefore live on the stack of one test, created
  // before the first operation that may ask something.
  ScriptedPrompts() : previous(FAlertFromThread::setPresenter(this)) {}
  ~ScriptedPrompts() { FAlertFromThread::setPresenter(previous); }
  ScriptedPrompts(const ScriptedPrompts&) = delete;
  ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

  // Takes one scripted answer per alert, front first. The tests use 1 to go on and 2 to cancel.
  // With no answer left it returns 0, which the delete test relies on to leave its last file in
  // place. The title and button texts are ignored.
  int32_t showAlert(int32_t, const char* message, const char*, const char*, const char*, uint8_t* check) override {
    alerts.emplace_back(message ? message : "");
    // The pointer is null for alerts without a check box. Where there is one it is written on each
    // call, so an unticked run reports 0 and does not leave the caller's value as it was.
    if (check) *check = tickCheckBox ? 1 : 0;
    if (answers.empty()) return 0;
    const int32_t answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Modal objects are neither shown nor recorded, so a test cannot block here.
  void runModal(CmObject*) override {}

  // Used up by the alerts. Tests assign a whole new list and do not append, so an answer left over
  // from one step does not leak into the next.
  std::deque<int32_t> answers;
  bool tickCheckBox = false;
  std::vector<std::string> alerts;

 private:
  IAlertPresenter* previous;
};

// What the user does in the next text prompt: the proposed text replaced by `text` and OK, the
// proposal taken as it is, or Cancel.
void typeIntoPrompt(const std::string& text) {
  namespace hl = plat::ui::headless;
  // The keys are sent before the menu command that opens the prompt, so they wait in the queue
  // until it reads them. End puts the caret behind the proposal, and 40 backspaces clear it; a
  // proposal longer than 40 characters would keep its beginning.
  hl::key(plat::ui::VK_END);
  for (int i = 0; i < 40; ++i) hl::key(plat::ui::VK_BACK);
  if (!text.empty()) {
    EXPECT_TRUE(hl::typeText(text));
  }
  hl::key(plat::ui::VK_RETURN);
}
void takeProposal() { plat::ui::headless::key(plat::ui::VK_RETURN); }
void cancelPrompt() { plat::ui::headless::key(plat::ui::VK_ESCAPE); }

// The top of the test's tree: one folder node for each folder given, named by the browser.
class DiskRoot : public RootNode {
 public:
  DiskRoot(std::vector<std::string> folders, CmObject* provider) : RootNode("Root", provider), folders(std::move(folders)) {}
  // The test root is not meant to be copied, so a caller of clone gets null.
  CmObject* clone() const override { return nullptr; }
  // Creates new nodes on each call, with this root as their parent, and keeps no pointer to them
  // itself. The order of the folders given is the order in which they are added.
  void populateChildren(CmArray& list) override {
    for (const std::string& f : folders) {
      FNPath path(f.c_str(), FPath::kFolder);
      list.add(new FolderNode(this, &path));
    }
  }
  std::vector<std::string> folders;
};

// Fixture for the tests below. SetUp makes a private folder and an index for it, showTree
// optionally puts a browser over some of the folders, and the helpers find nodes by name and run
// commands on them. Tests that need only single nodes leave out showTree, and then the browser,
// root, filter and window stay null.
class FileSystemNodesTest : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    base = testing_support::makeTempFolder("fsnodes");
    share = base + "/share";
    // The user's data folder is moved into the test's own, so deleted files arrive in
    // share/Trash/files and not in the real trash. It is set before the index is fetched and
    // before any file operation.
    setenv("XDG_DATA_HOME", share.c_str(), 1);
    index = getZudeVivizoDB();
    // A fatal failure here skips the test body, but GoogleTest still runs TearDown, which is why
    // that checks the index for null.
    ASSERT_NE(index, nullptr);
    // The settings pool is shared by the tests in this process, and one of them stores 1 here.
    // Without the reset, later drops would ask nothing and their alert checks would depend on the
    // test order.
    if (FDefaultPool* pool = FDefaultPool::instance()) pool->setInt64(file_operations::kSettingsGroup, file_operations::kDontAskForMove, 0);
  }
  void TearDown() override {
    // The window goes first and its pending events are drained, while the tree's nodes and the
    // browser still exist. Only then are root, browser and filter released, in the reverse order
    // of their creation.
    if (window) window->close();
    drain();
    cmRelease(root);
    cmRelease(browser);
    cmRelease(filter);
    // The mount table and the device folders belong to the shared file system instance, so values
    // set by one test would otherwise decide drive names and move or copy in the next.
    FNFileSystem::instance()->setMountTableText("");
    FNFileSystem::instance()->setDeviceFolders("", "");
    unsetenv("XDG_DATA_HOME");
    // The index object outlives the test, so the rows for this test's folder are taken out by
    // their common path.
    if (index) index->removePath(base.c_str());
    NativeWindowTest::TearDown();
  }

  // The browser over the folders (each a top entry), with its tree view in a window.
  void showTree(std::vector<std::string> folders) {
    // The order matters: the controller is built with the filter, the root with the controller,
    // and the view can only be created once the controller has its root. The three are kept in
    // members because TearDown releases them.
    filter = new BrowserNodeFilter;
    browser = new BrowserController(filter, "browser");
    root = new DiskRoot(std::move(folders), browser);
    browser->setRoot(root);
    window = new UDocWindow(URectCoords{100, 100, 600, 500}, 0, "Browser");
    window->open();
    UViewElement element(URectCoords{0, 0, 250, 380}, "tree");
    // Several nodes can be selected at once, as the operations on lists of nodes need.
    element.setAttribute("style", "multiSelect");
    auto* view = dynamic_cast<GTreeView*>(browser->createView(&element, nullptr));
    // A failed assertion leaves only this helper, not the calling test, which would go on without
    // a loaded tree.
    ASSERT_NE(view, nullptr);
    window->addSubview(view);
    // Lists the top entries at once, because entryAt starts at the root's first child and does not
    // load the root itself.
    tree()->setExpanded(tree()->getRoot(), true);
    tree()->loadSubEntries(tree()->getRoot());
    drain();
  }
  // Usable only after showTree, since browser is null before that.
  GTree* tree() { return browser->getInformer()->getTree(); }
  // The entry at the names below the top entry number `top`, each level listed on the way.
  GTreeEntry* entryAt(std::vector<std::string> names, int32_t top = 0) {
    // With no names the result is the top entry itself; for instance entryAt({}, 1) gives the
    // second folder passed to showTree. A number past the last entry ends in null.
    GTreeEntry* at = tree()->getRoot()->getFirstSubEntry();
    for (int32_t i = 0; i < top && at; ++i) at = at->getNextSibling();
    for (const std::string& name : names) {
      if (!at) return nullptr;
      // Only the levels above the result are loaded, not the result's own children. Tests that
      // need a folder listed therefore ask for a file inside it first, as with {"Target",
      // "keep.wav"}.
      tree()->loadSubEntries(at);
      GTreeEntry* found = nullptr;
      for (GTreeEntry* sub = at->getFirstSubEntry(); sub && !found; sub = sub->getNextSibling())
        if (name == static_cast<BrowserNode*>(sub->getDataObject())->getName().text()) found = sub;
      // A name that is not found makes this null, and the next round or the final return passes
      // that on.
      at = found;
    }
    return at;
  }
  // The node belongs to the tree, so the pointer is only borrowed. It can be null, and callers
  // assert that before they use it where a missing node is possible.
  BrowserNode* nodeAt(std::vector<std::string> names, int32_t top = 0) {
    GTreeEntry* entry = entryAt(std::move(names), top);
    return entry ? static_cast<BrowserNode*>(entry->getDataObject()) : nullptr;
  }
  // Reads what the tree holds now and loads nothing. It so shows whether an operation itself
  // updated the entries, where a fresh listing would hide a missed update. A null entry gives an
  // empty list.
  std::vector<std::string> namesBelow(GTreeEntry* entry) {
    std::vector<std::string> out;
    for (GTreeEntry* sub = entry ? entry->getFirstSubEntry() : nullptr; sub; sub = sub->getNextSibling())
      out.emplace_back(static_cast<BrowserNode*>(sub->getDataObject())->getName().text());
    return out;
  }
  // Sends the message a menu choice would send, without opening a menu. The tests use tag 100 for
  // deleting, 101 for a new folder and 102 for renaming.
  static int32_t runMenu(BrowserNode& node, int32_t tag) {
    FMessage pick("MenuSelect");
    pick.setInt("Tag", tag);
    return node.handleMessage(pick);
  }
  // Whether the index file holds a row for the path, read by a connection of its own.
  bool indexed(const std::string& path) {
    // A second connection sees only what has reached the file, so a change held back in the first
    // one would fail the check. Row id 0 means there is no such path.
    ZudeVivizoDB reader(index->getPath());
    return reader.rowIdOf(path.c_str()) != 0;
  }
  // Each press needs its release, or the next step would run with Shift still down. Draining lets
  // the key event be handled before a node is asked whether it accepts a drop.
  void holdShift(bool down) {
    if (down)
      hl::keyDown(plat::ui::VK_SHIFT);
    else
      hl::keyUp(plat::ui::VK_SHIFT);
    drain();
  }

  std::string base;
  std::string share;
  // Fetched, not created, by the fixture, so TearDown cleans its rows but does not release it.
  ZudeVivizoDB* index = nullptr;
  BrowserNodeFilter* filter = nullptr;
  BrowserController* browser = nullptr;
  DiskRoot* root = nullptr;
  UDocWindow* window = nullptr;
};

// ---- Drives --------------------------------------------------------------------------------

using DriveNodeTest = FileSystemNodesTest;

// Builds an imitation of the system's device information from plain files and links, then compares
// each drive's name before and after its content is listed.
TEST_F(DriveNodeTest, ARemovableOrOpticalDriveShowsItsKindUntilListedThenItsLabel) {
  const std::string sys = base + "/sys", labels = base + "/labels", devices = base + "/dev";
  // The removable flag is set for the disk sdz, while the mounted device below is its partition
  // sdz1. The drive counts as removable only if the partition is traced back to its disk.
  testing_support::writeFile(sys + "/sdz/removable", "1\n");
  testing_support::writeFile(devices + "/cd0", "");
  testing_support::writeFile(devices + "/disk1", "");
  fs::create_directories(labels);
  // The link's name carries the label and its target names the device. The blank is written as the
  // escape \x20 in the name, and the expected label "MY DISC" shows that it has to be decoded.
  fs::create_symlink(devices + "/cd0", labels + "/MY\\x20DISC");
  fs::create_symlink(devices + "/disk1", labels + "/Samples");
  struct Case {
    const char* folder;
    std::string device;
    const char* type;
    std::string before;  // after the root text
    std::string after;
  };
  // The optical drive changes from its kind to its label when listed, the stick has no label link
  // and keeps its kind, and the fixed disk shows its label from the start.
  const std::vector<Case> cases = {
      {"cd", devices + "/cd0", "iso9660", " (Compact Disc)", " (MY DISC)"},
      {"stick", "/dev/sdz1", "vfat", " (Removable Drive)", " (Removable Drive)"},  // no label: the name stays
      {"fixed", devices + "/disk1", "ext4", " (Samples)", " (Samples)"},
  };
  std::string table = "/dev/root / ext4 rw 0 0\n";
  for (const Case& c : cases) {
    fs::create_directories(base + "/" + c.folder + "/Inside");
    table += c.device + " " + base + "/" + c.folder + " " + c.type + " rw 0 0\n";
  }
  // The network mount is not one of the cases above: its name is checked separately and carries
  // neither a suffix nor a closing slash.
  table += "server:/export " + base + "/net nfs rw 0 0\n";
  fs::create_directories(base + "/net");
  // Both must be in place before the first DriveNode is made, because its name is checked right
  // after construction.
  FNFileSystem::instance()->setMountTableText(table.c_str());
  FNFileSystem::instance()->setDeviceFolders(sys.c_str(), labels.c_str());
  for (const Case& c : cases) {
    const std::string point = base + "/" + c.folder;
    FNPath path(point.c_str(), FPath::kFolder);
    CmRef<DriveNode> drive(new DriveNode(nullptr, &path));
    EXPECT_EQ(drive->getName().text(), point + "/" + c.before) << c.folder;
    EXPECT_STREQ(drive->getTypeName(), "Drive");
    CmArray children;
    children.setOwnership(kCmOwned);
    // Listing is what changes the name. The one child is the folder "Inside", made above so that
    // the listing has something to find.
    drive->populateChildren(children);
    ASSERT_EQ(children.count(), 1) << c.folder;
    EXPECT_EQ(drive->getName().text(), point + "/" + c.after) << c.folder;
  }
  // The system's root without a label is named by its root text, never left blank.
  FNPath systemRoot("/", FPath::kFolder);
  CmRef<DriveNode> root(new DriveNode(nullptr, &systemRoot));
  EXPECT_STREQ(root->getName().text(), "/");
  FNPath share(( base + "/net").c_str(), FPath::kFolder);
  CmRef<DriveNode> network(new DriveNode(nullptr, &share));
  EXPECT_EQ(network->getName().text(), base + "/net");
  // A folder that is no mount point keeps its own name.
  FNPath inside((base + "/cd/Inside").c_str(), FPath::kFolder);
  CmRef<FolderNode> folder(new FolderNode(nullptr, &inside));
  EXPECT_STREQ(folder->getName().text(), "Inside");
  EXPECT_STREQ(folder->getTypeName(), "Folder");
}

TEST_F(DriveNodeTest, ADriveRootOffersNeitherRenameNorDelete) {
  fs::create_directories(base + "/vol/Sub");
  FNFileSystem::instance()->setMountTableText(("/dev/root / ext4 rw 0 0\n/dev/sdq1 " + base + "/vol ext4 rw 0 0\n").c_str());
  // Collects the titles in menu order, separators included, so the comparisons below also fix the
  // position of each item and the separator that closes the group.
  const auto titles = [](BrowserNode& node) {
    UMenu menu;
    node.buildContextMenu(menu);
    std::vector<std::string> out;
    for (int32_t i = 0; i < menu.countAll(); ++i) out.emplace_back(menu.getItem(i)->getTitle().text());
    return out;
  };
  FNPath volume((base + "/vol").c_str(), FPath::kFolder);
  FNPath sub((base + "/vol/Sub").c_str(), FPath::kFolder);
  CmRef<DriveNode> drive(new DriveNode(nullptr, &volume));
  CmRef<FolderNode> folder(new FolderNode(nullptr, &sub));
  EXPECT_EQ(titles(*drive), (std::vector<std::string>{"New Folder", UMenu::kSeparator}));
  EXPECT_EQ(titles(*folder), (std::vector<std::string>{"New Folder", "Delete from Disk", "Rename", UMenu::kSeparator}));
  // A node inside a content archive has no file operations.
  FUrl address("archive://ABC/Pads/Warm.wav");
  // Built from an address and not from a disk path, which is the only difference that matters
  // here: the menu must come out without any item, even the separator.
  CmRef<FileNode> inArchive(new FileNode(nullptr, &address));
  EXPECT_TRUE(titles(*inArchive).empty());
}

// ---- Folders: listing, order, descriptions ---------------------------------------------------

using FolderNodeTest = FileSystemNodesTest;

// The names are chosen so that a plain byte order would fail: by bytes "Zeta" comes before "alpha"
// and "Banana.wav" before "apple.wav".
TEST_F(FolderNodeTest, ListsVisibleEntriesFoldersFirstWithoutRegardToCase) {
  const std::string top = base + "/list";
  for (const char* file : {"Banana.wav", "apple.wav", "50% mix.wav", "under_score.wav", "Zeta/inner.wav", ".hidden.wav",
                           ".secret/x.wav", "alpha/keep.wav", "notes.unknownext"})
    testing_support::writeFile(top + "/" + file, "RIFF");
  fs::create_directories(base + "/elsewhere");
  // The link's target is an empty folder outside the listed one, so "Linked" can be placed among
  // the folders only by looking at what the link points to.
  fs::create_symlink(base + "/elsewhere", top + "/Linked");
  FNPath path(top.c_str(), FPath::kFolder);
  CmRef<FolderNode> folder(new FolderNode(nullptr, &path));
  CmArray children;
  children.setOwnership(kCmOwned);
  folder->populateChildren(children);
  std::vector<BrowserNode*> nodes;
  for (int32_t i = 0; i < children.count(); ++i) nodes.push_back(static_cast<BrowserNode*>(children.at(i)));
  // populateChildren promises no order, so the test sorts with the nodes' own compare, the
  // function under test here.
  std::sort(nodes.begin(), nodes.end(), [](BrowserNode* a, BrowserNode* b) { return a->compare(b) < 0; });
  std::vector<std::string> names;
  for (BrowserNode* n : nodes) names.emplace_back(n->getName().text());
  // Hidden entries and files no node kind takes stay out; the link to a folder lists as a folder.
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Linked", "Zeta", "50% mix.wav", "apple.wav", "Banana.wav",
                                             "under_score.wav"}));
  EXPECT_TRUE(nodes[0]->isKindOf("FolderNode"));
  EXPECT_EQ(nodes[0]->getParent(), folder.get());
  // Names that differ only in case compare equal; a non-node goes by the default order.
  FNPath upper((top + "/APPLE.wav").c_str(), FPath::kFile), lower((top + "/apple.wav").c_str(), FPath::kFile);
  // The test writes only apple.wav; compare works on the names and needs no file behind APPLE.wav.
  CmRef<FileNode> a(new FileNode(nullptr, &upper)), b(new FileNode(nullptr, &lower));
  EXPECT_EQ(a->compare(b.get()), 0);
}

// Sizes are in units of 1024 with two decimals: 3000 / 1024 = 2.9297, shown as "2.93 KB". Below
// one unit the plain count is shown, as "5 Bytes".
TEST_F(FolderNodeTest, AFileIsDescribedByItsNameAndSize) {
  const std::string file = base + "/desc/Kick 01.wav";
  testing_support::writeFile(file, std::string(3000, 'x'));
  testing_support::writeFile(base + "/desc/tiny.wav", "12345");
  const auto describe = [](const std::string& text) {
    FNPath path(text.c_str(), FPath::kFile);
    CmRef<FileNode> node(new FileNode(nullptr, &path));
    CmStr out;
    node->getDescription(out);
    return std::string(out.text());
  };
  EXPECT_EQ(describe(file), "Kick 01.wav\n2.93 KB");
  EXPECT_EQ(describe(base + "/desc/tiny.wav"), "tiny.wav\n5 Bytes");
}

using FolderNodeArchive = content_test::ContentFileSystemTest;

TEST_F(FolderNodeArchive, AFileInsideAMountedArchiveIsDescribedFromTheArchive) {
  // The entry has the same 3000 bytes as the disk file in the test above, so the same "2.93 KB"
  // must result, though no file Warm.wav lies on the disk.
  const std::string archive = build("Set.vxb", {{"Pads/Warm.wav", std::string(3000, 'x')}});
  CmStr mounted;
  // Mounting fills in the name under which the archive is reachable. The address must be built
  // from that name, not from the archive's path, and the same name is needed to unmount.
  ASSERT_TRUE(files->mount(FNPath(archive.c_str(), FPath::kFile), mounted, false));
  CmStr address;
  VstArchiveFileSystem::formatAddress(address, mounted.text(), "Pads/Warm.wav");
  FUrl url(address.text());
  CmRef<FileNode> node(new FileNode(nullptr, &url));
  CmStr out;
  node->getDescription(out);
  EXPECT_STREQ(out.text(), "Warm.wav\n2.93 KB");
  EXPECT_TRUE(files->unmount(mounted.text()));
}

// ---- File operations -------------------------------------------------------------------------

using FileOperationsTest = FileSystemNodesTest;

TEST_F(FileOperationsTest, DeletingAsksByNameOrCountAndCancelDeletesNothing) {
  const std::string top = base + "/del";
  for (const char* file : {"one.wav", "two.wav", "three.wav", "four.wav"}) {
    testing_support::writeFile(top + "/" + file, "RIFF");
    ASSERT_TRUE(index->addFile((top + "/" + file).c_str(), -1));
  }
  showTree({top});
  ScriptedPrompts prompts;
  // Deletes the named nodes as one selection and returns how many were removed. The first node
  // carries out the operation for the whole list, so one answer is enough however many names there
  // are.
  const auto run = [&](std::vector<std::string> names, int32_t answer) {
    ImportList pending, removed, remaining;
    for (const std::string& n : names) pending.add(nodeAt({n}));
    prompts.answers = {answer};
    static_cast<BrowserNode*>(pending.at(0))->deleteNodes(pending, removed, remaining);
    return removed.count();
  };
  // A single node is asked about by its name, several by their count. With answer 2, removed stays
  // empty and neither disk nor index changes.
  EXPECT_EQ(run({"one.wav"}, 2), 0);
  EXPECT_EQ(run({"one.wav", "two.wav", "three.wav"}, 2), 0);
  EXPECT_EQ(prompts.alerts, (std::vector<std::string>{"Do you really want to delete one.wav from Disk?",
                                                      "Do you really want delete 3 items from Disk?"}));
  EXPECT_TRUE(fs::exists(top + "/one.wav") && fs::exists(top + "/three.wav"));
  EXPECT_TRUE(indexed(top + "/one.wav"));
  // "Remove": into the trash, out of the index.
  EXPECT_EQ(run({"one.wav", "two.wav"}, 1), 2);
  EXPECT_FALSE(fs::exists(top + "/one.wav") || fs::exists(top + "/two.wav"));
  EXPECT_TRUE(fs::exists(share + "/Trash/files/one.wav"));
  EXPECT_FALSE(indexed(top + "/one.wav") || indexed(top + "/two.wav"));
  EXPECT_TRUE(indexed(top + "/three.wav"));
  // The menu item runs the tree's delete command with this browser as the active one.
  prompts.answers.clear();
  // The command counts as handled although nothing is deleted: the answer list is empty, so the
  // alert returns 0 and four.wav stays.
  EXPECT_EQ(runMenu(*nodeAt({"four.wav"}), 100), 1);
  EXPECT_EQ(BrowserController::getActive(), browser);
  EXPECT_TRUE(fs::exists(top + "/four.wav"));
}

TEST_F(FileOperationsTest, AProgramFileGoesButAProgramInsideABankStays) {
  const std::string top = base + "/progs";
  testing_support::writeFile(top + "/Lead.fxp", "CcnK");
  testing_support::writeFile(top + "/Set.fxb", "CcnK");
  FNPath program((top + "/Lead.fxp").c_str(), FPath::kFile), bank((top + "/Set.fxb").c_str(), FPath::kFile);
  CmRef<VstProgramNode> file(new VstProgramNode(nullptr, program));
  CmRef<VstBankNode> holder(new VstBankNode(nullptr, bank));
  // The inner program exists only as a part of the bank, whose node is its parent, so it has no
  // file of its own that could be deleted.
  CmRef<VstPatchProgramNode> inner(new VstPatchProgramNode(holder.get(), "Inner", 0));
  ScriptedPrompts prompts;
  prompts.answers = {1};
  ImportList pending, removed, remaining;
  pending.add(file.get());
  pending.add(inner.get());
  file->deleteNodes(pending, removed, remaining);
  // Two nodes are pending, yet the question names just one. Nodes that cannot be deleted are left
  // out before the text is chosen, and they end up in remaining.
  EXPECT_EQ(prompts.alerts, std::vector<std::string>{"Do you really want to delete Lead from Disk?"});
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed.at(0), file.get());
  ASSERT_EQ(remaining.count(), 1);
  EXPECT_EQ(remaining.at(0), inner.get());
  EXPECT_FALSE(fs::exists(top + "/Lead.fxp"));
  EXPECT_TRUE(fs::exists(top + "/Set.fxb"));
}

TEST_F(FileOperationsTest, WithoutATrashDeletionRemovesLinksAndNeverTheirTargets) {
  const std::string top = base + "/links";
  const std::string outside = base + "/outside";
  testing_support::writeFile(outside + "/precious.wav", "RIFF");
  testing_support::writeFile(top + "/Folder/own.wav", "RIFF");
  fs::create_directories(top + "/Folder");
  // One link lies inside a folder that is deleted and one is deleted directly, because removing a
  // tree and removing a single entry could each follow a link into its target.
  fs::create_symlink(outside, top + "/Folder/toOutside");
  fs::create_symlink(outside, top + "/Link");
  // The trash cannot be made below a file.
  testing_support::writeFile(base + "/blocker", "");
  // Replaces the folder set in SetUp. Since blocker is a plain file, no folder can be made under
  // it, and deletion has to remove the entries directly.
  setenv("XDG_DATA_HOME", (base + "/blocker/share").c_str(), 1);
  showTree({top});
  ScriptedPrompts prompts;
  for (const char* name : {"Link", "Folder"}) {
    prompts.answers = {1};
    ImportList pending, removed, remaining;
    pending.add(nodeAt({name}));
    ASSERT_EQ(pending.count(), 1) << name;
    static_cast<BrowserNode*>(pending.at(0))->deleteNodes(pending, removed, remaining);
    EXPECT_EQ(removed.count(), 1) << name;
  }
  // symlink_status looks at the link itself. A plain exists follows it, and would also report
  // false for a link left behind whose target is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(top + "/Link")));
  EXPECT_FALSE(fs::exists(top + "/Folder"));
  EXPECT_TRUE(fs::exists(outside + "/precious.wav"));
}

TEST_F(FileOperationsTest, NewFolderGoesBesideAFileAndProposesAUniqueName) {
  const std::string top = base + "/new";
  testing_support::writeFile(top + "/Kick.wav", "RIFF");
  showTree({top});
  BrowserNode* topNode = nodeAt({});
  // The command is sent to a file node, so the new folder has to go into that file's parent.
  BrowserNode* file = nodeAt({"Kick.wav"});
  ASSERT_TRUE(topNode && file);
  ScriptedPrompts prompts;
  // Reads the disk and not the tree, so the two can be checked independently. The result is sorted
  // because a directory iterator has no fixed order.
  const auto foldersIn = [&] {
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(top))
      if (e.is_directory()) made.push_back(e.path().filename().string());
    std::sort(made.begin(), made.end());
    return made;
  };
  takeProposal();
  EXPECT_EQ(runMenu(*file, 101), 1);
  EXPECT_EQ(foldersIn(), std::vector<std::string>{"New Folder"});
  // The second proposal is another name; a typed name that is taken is made unique too.
  takeProposal();
  runMenu(*file, 101);
  typeIntoPrompt("New Folder");
  runMenu(*file, 101);
  const std::vector<std::string> made = foldersIn();
  // Three commands must give three folders: the first proposal, the second proposal and the typed
  // name that was already taken. Only the first name is fixed; the other two just have to differ
  // from it and from each other.
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0], "New Folder");
  // All went under the file's parent node, among its listed entries.
  const std::vector<std::string> listed = namesBelow(entryAt({}));
  // rfind with position 0 can match only at the start, so this counts the entries whose names
  // begin with "New Folder". The entries are not reloaded first; the command itself must have
  // added them.
  EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const std::string& n) { return n.rfind("New Folder", 0) == 0; }), 3);
  // Texts that are no leaf name make nothing, silently; neither does a cancel.
  for (const char* refused : {"../escaped", "a/b", "..", "."}) {
    typeIntoPrompt(refused);
    runMenu(*topNode, 101);
  }
  cancelPrompt();
  runMenu(*topNode, 101);
  EXPECT_FALSE(fs::exists(base + "/escaped"));
  EXPECT_FALSE(fs::exists(top + "/a"));
  EXPECT_TRUE(prompts.alerts.empty());
  EXPECT_EQ(foldersIn().size(), 3u);
}

TEST_F(FileOperationsTest, RenamingKeepsTheIndexInStepAndACaseOnlyRenameRenames) {
  const std::string top = base + "/ren";
  testing_support::writeFile(top + "/pad.wav", "RIFF");
  testing_support::writeFile(top + "/Sub/in.wav", "RIFF");
  ASSERT_TRUE(index->addFile((top + "/pad.wav").c_str(), -1));
  ASSERT_TRUE(index->addFile((top + "/Sub/in.wav").c_str(), -1));
  showTree({top});
  ScriptedPrompts prompts;
  BrowserNode* file = nodeAt({"pad.wav"});
  ASSERT_NE(file, nullptr);
  // The proposal is the name; taken unchanged it touches nothing.
  takeProposal();
  // Accepting the same name must not count as a collision with the file itself, so no alert may
  // appear.
  runMenu(*file, 102);
  EXPECT_TRUE(indexed(top + "/pad.wav"));
  EXPECT_TRUE(fs::exists(top + "/pad.wav"));
  // Only the case changes: the disk and the index take the new name.
  typeIntoPrompt("Pad.wav");
  runMenu(*file, 102);
  // The node is the same object as before and must take over the new name, since the later steps
  // go on using this pointer.
  EXPECT_STREQ(file->getName().text(), "Pad.wav");
  std::vector<std::string> onDisk;
  // The names are read from the directory because, on a disk that ignores case, exists would find
  // the file under either spelling.
  for (const auto& e : fs::directory_iterator(top)) onDisk.push_back(e.path().filename().string());
  std::sort(onDisk.begin(), onDisk.end());
  EXPECT_EQ(onDisk, (std::vector<std::string>{"Pad.wav", "Sub"}));
  EXPECT_TRUE(indexed(top + "/Pad.wav"));
  EXPECT_FALSE(indexed(top + "/pad.wav"));
  // A folder: its rows below follow.
  BrowserNode* folder = nodeAt({"Sub"});
  ASSERT_NE(folder, nullptr);
  // The new name holds _ and %, which are wildcards in SQL LIKE patterns. They have to reach both
  // the disk and the index as ordinary characters.
  typeIntoPrompt("Sub 2_%");
  runMenu(*folder, 102);
  EXPECT_TRUE(fs::exists(top + "/Sub 2_%/in.wav"));
  EXPECT_TRUE(indexed(top + "/Sub 2_%/in.wav"));
  EXPECT_FALSE(indexed(top + "/Sub/in.wav"));
  EXPECT_TRUE(prompts.alerts.empty());
  // Refused names and a name that is taken say so, and leave everything as it was.
  testing_support::writeFile(top + "/taken.wav", "RIFF");
  for (const char* refused : {"../out.wav", "x/y.wav", "..", "taken.wav"}) {
    typeIntoPrompt(refused);
    runMenu(*file, 102);
  }
  // The folder is used here to get the other wording of the alert. The cancel after it adds none,
  // so six prompts leave five messages: four for the file and one for the folder.
  typeIntoPrompt(".");
  runMenu(*folder, 102);
  cancelPrompt();
  runMenu(*folder, 102);
  EXPECT_EQ(prompts.alerts, (std::vector<std::string>{"Could not rename this file.", "Could not rename this file.",
                                                      "Could not rename this file.", "Could not rename this file.",
                                                      "Could not rename this folder."}));
  EXPECT_TRUE(fs::exists(top + "/Pad.wav"));
  EXPECT_EQ(testing_support::readFile(top + "/taken.wav"), "RIFF");
  EXPECT_FALSE(fs::exists(base + "/out.wav"));
}

// Two mount points A and B; each holds files and folders.
class FileDropTest : public FileSystemNodesTest {
 protected:
  // The base fixture runs first because the paths are built from its folder. A is then top entry 0
  // and B top entry 1 in nodeAt and entryAt.
  void SetUp() override {
    FileSystemNodesTest::SetUp();
    a = base + "/A";
    b = base + "/B";
    for (const std::string& file : {a + "/Kick.wav", a + "/Loops/Break.wav", a + "/Target/keep.wav", b + "/Inbox/x.wav"}) {
      testing_support::writeFile(file, "RIFF");
      ASSERT_TRUE(index->addFile(file.c_str(), -1));
    }
    // Both folders really lie in the same temporary folder; only this table makes them separate
    // mount points. It is set before the tree is built and decides whether a drop moves or copies.
    FNFileSystem::instance()->setMountTableText(
        ("/dev/root / ext4 rw 0 0\n/dev/sdx1 " + a + " ext4 rw 0 0\n/dev/sdy1 " + b + " ext4 rw 0 0\n").c_str());
    showTree({a, b});
  }
  // Drops the nodes on the folder node with Shift held; true when the folder took them.
  bool drop(BrowserNode* target, std::vector<BrowserNode*> nodes) {
    // The list is what acceptDrop works on, whereas canAcceptDrop is asked about the first node
    // only, or about null for an empty selection.
    ImportList selection;
    for (BrowserNode* n : nodes) selection.add(n);
    holdShift(true);
    const bool accepts = target->canAcceptDrop(nodes.empty() ? nullptr : nodes.front());
    // Shift stays down across both calls. True means that the folder handled the drop, not that
    // files were moved: a cancelled question and a failed move return true as well.
    const bool handled = accepts && target->acceptDrop(&selection);
    holdShift(false);
    return handled;
  }
  std::string a, b;
};

TEST_F(FileDropTest, WithoutShiftNothingIsAccepted) {
  BrowserNode* target = nodeAt({"Target"});
  BrowserNode* kick = nodeAt({"Kick.wav"});
  ASSERT_TRUE(target && kick);
  EXPECT_FALSE(target->canAcceptDrop(kick));
  EXPECT_FALSE(target->canAcceptDrop(nullptr));
  holdShift(true);
  EXPECT_TRUE(target->canAcceptDrop(kick));
  EXPECT_TRUE(target->canAcceptDrop(nullptr));
  // Shift is still held, so this refusal comes from the node being a file and not from the missing
  // key.
  EXPECT_FALSE(kick->canAcceptDrop(target));
  holdShift(false);
}

TEST_F(FileDropTest, WithinAMountPointItMovesAcrossOneItCopies) {
  ScriptedPrompts prompts;
  prompts.answers = {1, 1};
  // The target's entries are listed, so the moved nodes join them.
  BrowserNode* target = nodeAt({"Target", "keep.wav"}) ? nodeAt({"Target"}) : nullptr;
  BrowserNode* kick = nodeAt({"Kick.wav"});
  BrowserNode* loops = nodeAt({"Loops"});
  ASSERT_TRUE(target && kick && loops);
  ASSERT_TRUE(drop(target, {kick, loops}));
  EXPECT_TRUE(fs::exists(a + "/Target/Kick.wav") && fs::exists(a + "/Target/Loops/Break.wav"));
  EXPECT_FALSE(fs::exists(a + "/Kick.wav") || fs::exists(a + "/Loops"));
  EXPECT_TRUE(indexed(a + "/Target/Kick.wav") && indexed(a + "/Target/Loops/Break.wav"));
  EXPECT_FALSE(indexed(a + "/Kick.wav") || indexed(a + "/Loops/Break.wav"));
  // The moved nodes now stand for their new places, under the target.
  EXPECT_EQ(kick->getParent(), target);
  CmStr moved;
  kick->getPath()->getPath(moved);
  EXPECT_EQ(std::string(moved.text()), a + "/Target/Kick.wav");
  // The moved entries are sorted in, not appended: the folder first, then keep.wav before
  // Kick.wav, because without regard to case "ke" precedes "ki".
  EXPECT_EQ(namesBelow(entryAt({"Target"})), (std::vector<std::string>{"Loops", "keep.wav", "Kick.wav"}));
  // Across to B: a copy (a folder with what it holds), the originals stay.
  BrowserNode* inbox = nodeAt({"Inbox", "x.wav"}, 1) ? nodeAt({"Inbox"}, 1) : nullptr;
  ASSERT_NE(inbox, nullptr);
  ASSERT_TRUE(drop(inbox, {kick, loops}));
  EXPECT_TRUE(fs::exists(b + "/Inbox/Kick.wav") && fs::exists(a + "/Target/Kick.wav"));
  EXPECT_TRUE(fs::exists(b + "/Inbox/Loops/Break.wav") && fs::exists(a + "/Target/Loops/Break.wav"));
  std::vector<std::string> inInbox = namesBelow(entryAt({"Inbox"}, 1));
  // Here only the set of names matters, so it is sorted by bytes, which puts the capitals before
  // x.wav.
  std::sort(inInbox.begin(), inInbox.end());
  EXPECT_EQ(inInbox, (std::vector<std::string>{"Kick.wav", "Loops", "x.wav"}));
  ASSERT_EQ(prompts.alerts.size(), 2u);
  // The question lists the full path of each node, one per line, as it was before the operation.
  // The second one therefore shows the paths under Target, where the first drop had put them.
  EXPECT_EQ(prompts.alerts[0], "Do you want to move this file(s)/folder(s) into\n" + a + "/Target:\n\n" + a +
                                   "/Kick.wav\n" + a + "/Loops\n");
  EXPECT_EQ(prompts.alerts[1], "Do you want to copy this file(s)/folder(s) to\n" + b + "/Inbox:\n\n" + a +
                                   "/Target/Kick.wav\n" + a + "/Target/Loops\n");
  // Starts at -1 so that the 0 checked below must have come from the pool.
  int32_t stored = -1;
  ASSERT_TRUE(FDefaultPool::instance()->queryInt(file_operations::kSettingsGroup, file_operations::kDontAskForMove, stored));
  EXPECT_EQ(stored, 0);
}

TEST_F(FileDropTest, DontAskForMoveSkipsTheQuestionAndCancelDoesNothing) {
  ScriptedPrompts prompts;
  BrowserNode* target = nodeAt({"Target", "keep.wav"}) ? nodeAt({"Target"}) : nullptr;
  BrowserNode* kick = nodeAt({"Kick.wav"});
  ASSERT_TRUE(target && kick);
  prompts.answers = {2};
  // Cancelling still counts as a handled drop, so the effect is checked on the disk instead.
  ASSERT_TRUE(drop(target, {kick}));
  EXPECT_TRUE(fs::exists(a + "/Kick.wav"));
  EXPECT_FALSE(fs::exists(a + "/Target/Kick.wav"));
  // The check box ticked: stored, and the next drops ask nothing.
  prompts.tickCheckBox = true;
  prompts.answers = {1};
  ASSERT_TRUE(drop(target, {kick}));
  EXPECT_TRUE(fs::exists(a + "/Target/Kick.wav"));
  int32_t stored = 0;
  FDefaultPool::instance()->queryInt(file_operations::kSettingsGroup, file_operations::kDontAskForMove, stored);
  EXPECT_EQ(stored, 1);
  // This drop crosses to B and so is a copy: the setting stored during a move silences that
  // question too. No answer is scripted, and the alert count stays at two.
  BrowserNode* inbox = nodeAt({"Inbox"}, 1);
  ASSERT_TRUE(drop(inbox, {kick}));
  EXPECT_TRUE(fs::exists(b + "/Inbox/Kick.wav"));
  EXPECT_EQ(prompts.alerts.size(), 2u);
}

TEST_F(FileDropTest, NothingIsReplacedAndNoFolderGoesIntoItself) {
  ScriptedPrompts prompts;
  // The content differs from the "RIFF" in the dropped file, so a replacement would show when the
  // file is read back.
  testing_support::writeFile(a + "/Target/Kick.wav", "OLD!");
  testing_support::writeFile(a + "/Loops/Deeper/y.wav", "RIFF");
  BrowserNode* target = nodeAt({"Target"});
  BrowserNode* kick = nodeAt({"Kick.wav"});
  BrowserNode* loops = nodeAt({"Loops"});
  BrowserNode* deeper = nodeAt({"Loops", "Deeper"});
  ASSERT_TRUE(target && kick && loops && deeper);
  // Each drop: the question, then the failure's alert.
  prompts.answers = {1, 1, 1, 1, 1, 1};
  ASSERT_TRUE(drop(target, {kick}));
  // Loops goes into its own subfolder and then, in the next line, onto itself. Both have to be
  // refused before anything is moved, or the folder would end up inside itself.
  ASSERT_TRUE(drop(deeper, {loops}));
  ASSERT_TRUE(drop(loops, {loops}));
  EXPECT_EQ(testing_support::readFile(a + "/Target/Kick.wav"), "OLD!");
  EXPECT_TRUE(fs::exists(a + "/Kick.wav"));
  EXPECT_TRUE(fs::exists(a + "/Loops/Deeper/y.wav"));
  EXPECT_FALSE(fs::exists(a + "/Loops/Deeper/Loops"));
  ASSERT_EQ(prompts.alerts.size(), 6u);
  EXPECT_EQ(prompts.alerts[1], "These file(s) or folder(s) could not be moved into\n" + a + "/Target:\n\n" + a + "/Kick.wav\n");
  EXPECT_EQ(prompts.alerts[3],
            "These file(s) or folder(s) could not be moved into\n" + a + "/Loops/Deeper:\n\n" + a + "/Loops\n");
  EXPECT_EQ(prompts.alerts[5], "These file(s) or folder(s) could not be moved into\n" + a + "/Loops:\n\n" + a + "/Loops\n");
  // A failed move must leave the index alone too, so the row still has the old path.
  EXPECT_TRUE(indexed(a + "/Kick.wav"));
}

}  // namespace
