// The browser index on a real SQLite file, read back through a second connection.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "browser/SqliteDatabase.h"
#include "browser/ZudeVivizoDB.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

// Writes go through the index object and are checked through a second connection to the same file,
// so a test sees what was really committed and not what the index may hold in memory. The index is
// opened first because it creates the file and its tables.
class ZudeVivizoDBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = testing_support::makeTempFolder("index") + "/zudevivizo2.db";
    index = std::make_unique<ZudeVivizoDB>(path);
    ASSERT_TRUE(index->isOpen());
    ASSERT_TRUE(reader.open(path.c_str()));
  }

  // path|parent path|folder|categ|fileTypes, from another connection.
  std::vector<std::string> rows() {
    // The left join keeps rows that have no parent, such as the root. The coalesce calls turn SQL
    // nulls into visible text, so "/||1|NULL|20" means: path "/", no parent, a folder, no
    // category, type bits 20.
    SqliteStatement select(reader,
                           "select f.path, coalesce(p.path, ''), f.folder, coalesce(f.categ, 'NULL'), "
                           "coalesce(f.fileTypes, 'NULL') from files f left join files p on p.id = f.parent "
                           "order by f.path");
    std::vector<std::string> out;
    while (select.stepRow()) {
      std::string row;
      for (int32_t c = 0; c < 5; ++c) row += std::string(c ? "|" : "") + (select.columnText(c) ? select.columnText(c) : "");
      out.push_back(row);
    }
    return out;
  }

  std::string path;
  std::unique_ptr<ZudeVivizoDB> index;
  SqliteDatabase reader;
};

TEST_F(ZudeVivizoDBTest, AFreshIndexHoldsTheSchemaAndTheTypeCodes) {
  // Ordering by rowid gives the tables and indexes in the order they were created, which the
  // expected list relies on.
  SqliteStatement schema(reader, "select sql from sqlite_master order by rowid");
  std::vector<std::string> texts;
  // SQLite keeps the text but writes the leading keywords in capitals: compared case-normalised.
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  while (schema.stepRow()) texts.push_back(lower(schema.columnText(0)));
  std::vector<std::string> expected{
                       "create table files (id INTEGER PRIMARY KEY, parent INTEGER, folder INTEGER, path TEXT, categ "
                       "INTEGER, filename TEXT, fileTypes INTEGER)",
                       "create index f1 on files (path)", "create index f2 on files (categ)",
                       "create index f3 on files (filename)", "create table fileTypes (ext TEXT, code INTEGER)"};
  for (std::string& text : expected) text = lower(text);
  EXPECT_EQ(texts, expected);
  SqliteStatement types(reader, "select ext, code from fileTypes");
  std::vector<std::string> pairs;
  while (types.stepRow()) pairs.push_back(std::string(types.columnText(0)) + " " + std::to_string(types.columnInt64(1)));
  EXPECT_EQ(pairs, (std::vector<std::string>{"vxb 1", "fxb 2", "fxp 4", "txt 8", "wav 16", "aif 32", "aif 64",
                                             "rex 128", "rx2 256"}));
  // The extension aif has two rows, 32 and 64; the lookup gives the first.
  EXPECT_EQ(index->fileTypeCode("aif"), 32);
  // Lookup by file name ignores case and takes the longer spellings aiff and aifc as aif. An
  // unknown extension gives 0, which sets no type bit.
  EXPECT_EQ(index->fileTypeCodeOfName("Loop.AIFF"), 32);
  EXPECT_EQ(index->fileTypeCodeOfName("Loop.aifc"), 32);
  EXPECT_EQ(index->fileTypeCodeOfName("Kick.wav"), 16);
  EXPECT_EQ(index->fileTypeCodeOfName("notes.md"), 0);

  // The sqlite3 shell reads the same schema.
  VARNIX_REQUIRE_TOOL("sqlite3");
  std::string shell;
  // The quotes keep the path one word for the shell. If the pipe cannot be opened, the text stays
  // empty and the searches below fail.
  if (FILE* pipe = popen(("sqlite3 '" + path + "' .schema").c_str(), "r")) {
    char block[1024];
    // The block is not zero-terminated, so it is appended with the count that was read; a count of
    // 0 ends the loop.
    for (size_t got; (got = fread(block, 1, sizeof block, pipe)) > 0;) shell.append(block, got);
    pclose(pipe);
  }
  EXPECT_NE(shell.find("CREATE TABLE files (id INTEGER PRIMARY KEY"), std::string::npos) << shell;
  EXPECT_NE(shell.find("CREATE INDEX f3 on files (filename);"), std::string::npos) << shell;
}

// Shows how rows arise and how filters use them: adding a file creates the folders above it, type
// bits gather upwards, and a filter on a folder looks at what lies anywhere below it.
TEST_F(ZudeVivizoDBTest, FilesBringTheirFolderChainAndCategories) {
  // The category -1 stands for none and is stored as a null.
  ASSERT_TRUE(index->addFile("/Sounds/Kick.wav", -1));
  // A category code packs two numbers, the category times 65536 plus the subcategory: 3 and 2 give
  // 196610.
  ASSERT_TRUE(index->addFile("/Sounds/Bass/Deep.fxp", 3 * 65536 + 2));
  // Called for the lowest folder only, yet the folders above are brought up to date too: Bass gets
  // 4 from the fxp, and Sounds and the root get 4 + 16 = 20 with the wav.
  index->updateFolderFileTypes("/Sounds/Bass");
  EXPECT_EQ(rows(), (std::vector<std::string>{"/||1|NULL|20", "/Sounds|/|1|NULL|20", "/Sounds/Bass|/Sounds|1|NULL|4",
                                              "/Sounds/Bass/Deep.fxp|/Sounds/Bass|0|196610|NULL",
                                              "/Sounds/Kick.wav|/Sounds|0|NULL|NULL"}));
  const std::vector<ZudeVivizoRow> children = index->listChildren("/Sounds");
  // Only direct children are listed: the file Kick.wav and the folder Bass, but not Deep.fxp
  // inside it.
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(index->listTopFolders().size(), 1u);

  // Deep.fxp lies one folder further down and still makes Sounds match. Category 3 alone accepts
  // any of its subcategories; with subcategory 3 the code would have to be 196611, which no file
  // has, and with 2 it is 196610.
  ZudeVivizoFilter bass;
  bass.category = 3;
  EXPECT_TRUE(index->folderMatchesFilter(bass, "/Sounds"));
  bass.subCategory = 3;
  EXPECT_FALSE(index->folderMatchesFilter(bass, "/Sounds"));
  bass.subCategory = 2;
  EXPECT_TRUE(index->folderMatchesFilter(bass, "/Sounds"));
  // The category range runs from 196608 up to 262143.
  index->addFile("/Edge/Low.fxp", 196608);
  // The highest code still in category 3, 4 * 65536 - 1; the file added next has 4 * 65536 and
  // belongs to category 4.
  index->addFile("/Edge/High.fxp", 262143);
  index->addFile("/Over/Next.fxp", 262144);
  ZudeVivizoFilter any3;
  any3.category = 3;
  EXPECT_TRUE(index->folderMatchesFilter(any3, "/Edge"));
  EXPECT_FALSE(index->folderMatchesFilter(any3, "/Over"));
  // Type filters test bits: 20 has the bit 16 and 4 does not, so Sounds matches through its own
  // wav and Bass does not.
  ZudeVivizoFilter waves;
  waves.typeBits = 16;
  EXPECT_TRUE(index->folderMatchesFilter(waves, "/Sounds"));
  EXPECT_FALSE(index->folderMatchesFilter(waves, "/Sounds/Bass"));
}

// The names are chosen to catch loose matching. In an SQL LIKE pattern the underscore and the
// percent sign are wildcards and ASCII case is ignored, so A_B could take AxB, 100% could take
// 100ab, and Drums could take drums. Drums2 would fall to a bare prefix test without a separator.
TEST_F(ZudeVivizoDBTest, RemovingAFolderTakesOnlyWhatLiesBelowIt) {
  for (const char* file : {"/x/A_B/one.wav", "/x/AxB/two.wav", "/x/Drums/kick.wav", "/x/drums/snare.wav",
                           "/x/100%/three.wav", "/x/100ab/four.wav", "/x/Drums2/five.fxp"})
    index->addFile(file, -1);
  index->updateFolderFileTypes("/x/Drums2");
  index->updateFolderFileTypes("/x/drums");
  index->removePath("/x/A_B");
  index->removePath("/x/Drums");
  index->removePath("/x/100%");
  // A row id of 0 means the path is not in the index.
  EXPECT_EQ(index->rowIdOf("/x/A_B/one.wav"), 0);
  EXPECT_NE(index->rowIdOf("/x/AxB/two.wav"), 0);
  EXPECT_EQ(index->rowIdOf("/x/Drums"), 0);
  EXPECT_NE(index->rowIdOf("/x/drums/snare.wav"), 0);
  EXPECT_NE(index->rowIdOf("/x/100ab/four.wav"), 0);
  EXPECT_NE(index->rowIdOf("/x/Drums2/five.fxp"), 0);
  index->removePath("/x/drums");
  index->removePath("/x/AxB");
  // With this last wav folder gone, only five.fxp is left under /x, so the bit 16 must drop out
  // and 4 stay.
  index->removePath("/x/100ab");
  // The parent's bits follow what is left below it: only the program remains.
  EXPECT_EQ(index->folderFileTypes("/x"), 4);
}

// Only the outermost pair reaches the database. The inner commit merely lowers the depth from 2 to
// 1, which the second connection confirms by still seeing no rows.
TEST_F(ZudeVivizoDBTest, NestedTransactionsIssueOneBeginAndOneCommit) {
  index->beginTransaction();
  index->beginTransaction();
  index->addFile("/a/b.wav", -1);
  index->commitTransaction();
  EXPECT_EQ(index->getTransactionDepth(), 1);
  // Not committed yet: the other connection does not see the row.
  SqliteStatement before(reader, "select count(*) from files");
  ASSERT_TRUE(before.stepRow());
  EXPECT_EQ(before.columnInt64(0), 0);
  // An unfinished select keeps the reader's read transaction open, which could block the commit or
  // leave the reader with an old view of the file; it is ended before the outer commit.
  before.finalize();
  index->commitTransaction();
  EXPECT_EQ(index->getTransactionDepth(), 0);
  index->commitTransaction();  // one too many changes nothing
  EXPECT_EQ(index->getTransactionDepth(), 0);
  SqliteStatement after(reader, "select count(*) from files");
  ASSERT_TRUE(after.stepRow());
  // Three rows from one added file: the root, /a and the file itself.
  EXPECT_EQ(after.columnInt64(0), 3);
}

// Moves a folder first within its parent and then to another one. The rows below must follow with
// new paths, and the type bits of both the old and the new parent must be worked out again.
TEST_F(ZudeVivizoDBTest, MovesAndRenamesCarryTheRowsBelow) {
  index->addFile("/a/Kit/kick.wav", -1);
  index->addFile("/a/Kit/Sub/snare.wav", -1);
  index->addFile("/b/keep.fxp", 7 * 65536);
  index->updateFolderFileTypes("/a/Kit/Sub");
  // Same parent, new name: the paths of files two levels down change as well.
  ASSERT_TRUE(index->movePath("/a/Kit", "/a/Drums"));
  EXPECT_NE(index->rowIdOf("/a/Drums/Sub/snare.wav"), 0);
  EXPECT_EQ(index->rowIdOf("/a/Kit/kick.wav"), 0);
  ASSERT_TRUE(index->movePath("/a/Drums", "/b/Drums"));
  EXPECT_NE(index->rowIdOf("/b/Drums/kick.wav"), 0);
  EXPECT_EQ(index->listChildren("/b").size(), 2u);
  // /b holds keep.fxp with 4 and now the wav files with 16, so 20 in all. No update was asked for
  // on /b: the move itself refreshed it, and likewise brought /a down to 0.
  EXPECT_EQ(index->folderFileTypes("/b"), 4 | 16);
  EXPECT_EQ(index->folderFileTypes("/a"), 0);
  // A source that has no row makes the move fail.
  EXPECT_FALSE(index->movePath("/nowhere", "/b/x"));
  index->renamePrefix("/b/Drums", "/c/Kit");
  EXPECT_NE(index->rowIdOf("/c/Kit/Sub/snare.wav"), 0);
}

// Treats each mounted archive's address as a root of its own, known by its mount name and kept
// apart from the ordinary top folders.
TEST_F(ZudeVivizoDBTest, ArchiveRootsAreKnownAndListedByCategory) {
  index->addFile("archive://G1/Bass/Deep.fxp", 3 * 65536 + 2);
  index->addFile("archive://G1/Lead.fxp", 17 * 65536);
  index->addFile("archive://G2/Kick.wav", -1);
  EXPECT_TRUE(index->isKnownArchive("G1"));
  EXPECT_TRUE(index->isKnownArchive("G2"));
  // The root row's path ends in a slash, while folders below it, such as Bass, are stored without
  // one.
  EXPECT_EQ(index->rowIdOf("archive://G1/Bass"), index->listChildren("archive://G1/")[0].id);
  std::vector<int64_t> categories;
  // The codes come once each in ascending order: 196610, then 17 * 65536 = 1114112. Kick.wav was
  // added without a category and so contributes none.
  index->listContentCategories([&](int64_t code) { categories.push_back(code); });
  EXPECT_EQ(categories, (std::vector<int64_t>{196610, 17 * 65536}));
  ASSERT_EQ(index->listContentByCategory(196610).size(), 1u);
  EXPECT_EQ(index->listContentByCategory(196610)[0].path, "archive://G1/Bass/Deep.fxp");
  EXPECT_TRUE(index->listTopFolders().empty());
  // A new index object on the file knows the roots again.
  ZudeVivizoDB again(path);
  EXPECT_TRUE(again.isKnownArchive("G1"));
  // Removing the root must clear both the rows below it and the record that the archive is known.
  index->removePath("archive://G1/");
  EXPECT_FALSE(index->isKnownArchive("G1"));
  EXPECT_EQ(index->rowIdOf("archive://G1/Lead.fxp"), 0);
  // An unmounted archive's rows go under its address without a path too.
  index->removePath("archive://G2");
  EXPECT_EQ(index->rowIdOf("archive://G2/Kick.wav"), 0);
  EXPECT_FALSE(index->isKnownArchive("G2"));
}

class ConcurrentZudeVivizoDB : public ZudeVivizoDBTest {};

// One thread writes through the index in batches while the main thread reads through the same
// object and through a second connection. Reads must go on without errors, and no file may be
// lost.
TEST_F(ConcurrentZudeVivizoDB, TheUserInterfaceReadsWhileAScanWrites) {
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Files go in by batches of 50, with a commit between them so that readers can see progress
    // and the database is not held for the whole run.
    index->beginTransaction();
    for (int i = 0; i < 400; ++i) {
      // Fifty files share a folder: i = 127 gives /w/f2/s127.wav.
      index->addFile(("/w/f" + std::to_string(i / 50) + "/s" + std::to_string(i) + ".wav").c_str(), -1);
      // True at 49, 99 and so on up to 399. The last hit opens one more transaction after the
      // final file, and the commit behind the loop closes it.
      if (i % 50 == 49) {
        index->commitTransaction();
        index->beginTransaction();
      }
    }
    index->commitTransaction();
    done.store(true);
  });
  int64_t reads = 0;
  bool failed = false;
  // Makes at least five reads even if the writer has finished before the first one.
  while (!done.load() || reads < 5) {
    ZudeVivizoFilter any;
    any.typeBits = 16;
    index->listTopFolders();
    index->folderMatchesFilter(any, "/w");
    SqliteStatement count(reader, "select count(*) from files");
    // A count gives one row even for an empty table, so no row here means the read itself failed.
    if (!count.stepRow()) failed = true;
    ++reads;
  }
  writer.join();
  EXPECT_FALSE(failed) << sqlite3_errmsg(reader.getHandle());
  // The filter leaves out the folder rows that came with the files, so the count is exactly the
  // writer's 400.
  SqliteStatement count(reader, "select count(*) from files where folder=0");
  ASSERT_TRUE(count.stepRow());
  EXPECT_EQ(count.columnInt64(0), 400);
}

}  // namespace

namespace {

// The locator's alert needs the window layer: the headless one with the schemes in their own
// colours, as the program loads them.
class SampleLocatorTest : public native_window_test::NativeWindowTest {
 protected:
  // The window layer comes up before the index and goes down after it; TearDown mirrors this
  // order.
  void SetUp() override {
    NativeWindowTest::SetUp();
    UScheme::loadProcessDefaults();
    index = std::make_unique<ZudeVivizoDB>(testing_support::makeTempFolder("locator") + "/zudevivizo2.db");
    ASSERT_TRUE(index->isOpen());
  }
  void TearDown() override {
    index.reset();
    NativeWindowTest::TearDown();
  }
  std::unique_ptr<ZudeVivizoDB> index;
};

// Shows the alert it is given and keeps its picture; the alert is then closed without a button.
class CapturingPresenter final : public IAlertPresenter {
 public:
  // `settle` delivers what the opened window has queued (its paints).
  explicit CapturingPresenter(std::function<void()> settle)
      : settle(std::move(settle)), previous(FAlertFromThread::setPresenter(this)) {}
  // Puts back the presenter that was in place before. Presenters therefore have to be destroyed in
  // the reverse order of their creation.
  ~CapturingPresenter() { FAlertFromThread::setPresenter(previous); }
  int32_t showAlert(int32_t, const char*, const char*, const char*, const char*, uint8_t*) override { return 0; }
  // Returns without pressing a button, which the caller sees as a closed alert. If the dialog is
  // no window or does not open, the picture stays empty.
  void runModal(CmObject* dialog) override {
    auto* window = dynamic_cast<UWindow*>(dialog);
    if (!window || !window->open()) return;
    // Has to come before the capture: the window's paints are still queued after it opens, and the
    // picture would lack them.
    settle();
    drawn = plat::ui::headless::capture(window->getHandle());
  }
  plat::ui::Surface drawn;

 private:
  std::function<void()> settle;
  IAlertPresenter* previous;
};

// Walks one import through all outcomes. One match or none is settled without a dialog; several
// matches ask, and the answer decides this file, the following files or the whole rest of the
// import.
TEST_F(SampleLocatorTest, AsksOnlyWhenTheIndexKnowsSeveralFiles) {
  index->addFile("/one/Solo.wav", -1);
  index->addFile("/a/Kick.wav", -1);
  index->addFile("/b/Kick.wav", -1);
  index->addFile("/a/Snare.wav", -1);
  index->addFile("/b/Snare.wav", -1);
  index->addFile("/c/Hat.wav", -1);
  index->addFile("/d/Hat.wav", -1);
  index->addFile("/e/Tom.wav", -1);
  index->addFile("/f/Tom.wav", -1);
  SampleLocator locator(*index);
  std::string found;
  ScriptedAlerts alerts;
  // The alert's buttons are numbered from 1: Select, Skip sample, Cancel.
  alerts.scriptDialogs({{1, 1, 1}, {2, 0, 0}, {3, 0, 0}});
  // Solo.wav has a single row, so it is taken at once. The name tried next has no row and fails,
  // also without a dialog.
  ASSERT_TRUE(locator.locate("Solo.wav", "/p/prog.fxp", found));
  EXPECT_EQ(found, "/one/Solo.wav");
  EXPECT_FALSE(locator.locate("Missing.wav", "/p/prog.fxp", found));
  EXPECT_TRUE(alerts.dialogs.empty());
  // "Select" with the check box: the folder is taken for the rest of the import.
  ASSERT_TRUE(locator.locate("Kick.wav", "/p/prog.fxp", found));
  // The scripted answer picks row 1 counted from 0, the second of the two listed paths.
  EXPECT_EQ(found, "/b/Kick.wav");
  ASSERT_EQ(alerts.dialogs.size(), 1u);
  const std::vector<std::string>& texts = alerts.dialogs[0].texts;
  for (const char* text : {"Found multiple files named \"Kick.wav\". Please select a location:\n/p/prog.fxp", "Select",
                           "Skip sample", "Cancel", SampleLocator::kCheckBoxTitle})
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  EXPECT_EQ(alerts.dialogs[0].list, (std::vector<std::string>{"/a/Kick.wav", "/b/Kick.wav"}));
  // Snare.wav also lies in two folders, but one of them is /b, chosen with the check box before,
  // so it is taken and the dialog count stays at 1.
  ASSERT_TRUE(locator.locate("Snare.wav", "/p/prog.fxp", found));
  EXPECT_EQ(found, "/b/Snare.wav");
  EXPECT_EQ(alerts.dialogs.size(), 1u);
  // "Skip sample" skips one; "Cancel" stops every later call.
  EXPECT_FALSE(locator.locate("Hat.wav", "/p/prog.fxp", found));
  // Hat.wav is in neither case under /b, so the remembered folder does not help and the dialog
  // appears. Skipping it fails this call only.
  EXPECT_FALSE(locator.isStopped());
  EXPECT_FALSE(locator.locate("Tom.wav", "/p/prog.fxp", found));
  EXPECT_TRUE(locator.isStopped());
  // The same request succeeded at the start; after the cancel it fails without asking.
  EXPECT_FALSE(locator.locate("Solo.wav", "/p/prog.fxp", found));
  // One dialog each for Kick, Hat and Tom; Solo, Snare and the unknown name did not ask.
  EXPECT_EQ(alerts.dialogs.size(), 3u);
  EXPECT_EQ(alerts.unused(), 0);
  // The title has an acute accent where an apostrophe would be expected, and the text must match
  // it exactly.
  EXPECT_STREQ(SampleLocator::kCheckBoxTitle, "Use this folder and don\u00b4t ask again during this import");
}

}  // namespace

namespace {

// What the user sees: the message, the list of the index's rows under it, the check box and the
// three buttons. Closed without a button, the alert stops the asking as "Cancel" does.
TEST_F(SampleLocatorTest, TheAlertShowsTheRowsUnderTheMessageAndClosingItStops) {
  index->addFile("/a/Kick.wav", -1);
  index->addFile("/b/Kick.wav", -1);
  SampleLocator locator(*index);
  std::string found;
  // The presenter takes over for this test and uses the fixture's drain to deliver the queued
  // paints.
  CapturingPresenter presenter([this] { drain(); });
  // No button was pressed, so there is no choice to return, and the locator must also remember the
  // stop for later calls.
  EXPECT_FALSE(locator.locate("Kick.wav", "/p/prog.fxp", found));
  EXPECT_TRUE(locator.isStopped());
  EXPECT_TRUE(ui_test::matchesGolden(presenter.drawn, "alerts/sample-locator", 0, 0.0));
}

}  // namespace
