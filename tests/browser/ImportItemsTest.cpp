// Importing on the real player and its editor, in folders of WAV, program and bank files the
// tests write: the key mapping of every mode, the run and its handlers (banks, programs inside
// files, zones, folders, texts), its questions, and that it runs only after the drop returned;
// the sample nodes' preview and the sample info panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "browser/ArchiveNodes.h"
#include "browser/ContentRootNodes.h"
#include "browser/ImportItems.h"
#include "browser/ProgramFileNodes.h"
#include "browser/SampleInfoPanel.h"
#include "browser/SampleNodes.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"
#include "framework/app/UMenu.h"
#include "framework/core/CmString.h"
#include "framework/core/FMessenger.h"
#include "editor/EditorContent.h"
#include "editor/views/KeyboardDropHandler.h"
#include "framework/editing/GSelection.h"
#include "framework/editing/UConverter.h"
#include "framework/editing/UDragPack.h"
#include "editor/commands/EditorDialogs.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UDataPackage.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/UValue.h"
#include "platform/ui/Headless.h"
#include "support/VstNoteHelpers.h"
#include "support/VstPath.h"
#include "tests/common/TestFolders.h"
#include "tests/browser/ContentArchiveFixture.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/editor/CommandFixture.h"

namespace import_items_test {
namespace {

using command_fixture::Commands;
namespace hl = plat::ui::headless;

// The keys, velocities and root of one zone in a form that compares by value. The field order
// matters, since the expected lists fill it by position: {36, 38, 0, 127, 36} is keys 36 to 38,
// full velocity, root 36.
struct Layout {
  int lowKey, highKey, lowVelocity, highVelocity, root;
  bool operator==(const Layout&) const = default;
};
// Found by gtest when a comparison fails, so a wrong layout prints as 36-38 v0-127 r36 rather than
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const Layout& l) {
  return out << l.lowKey << "-" << l.highKey << " v" << l.lowVelocity << "-" << l.highVelocity << " r" << l.root;
}

// The key's name as the system writes it.
std::string noteName(int32_t key) {
  char text[16];
  formatNoteName(key, text);
  return text;
}

// Keeps the program's own zone order, so a comparison with an expected list also checks which zone
// got which range.
std::vector<Layout> layoutOf(const ProgramNode* node) {
  std::vector<Layout> out;
  for (int32_t i = 0; i < node->getZoneCount(); ++i) {
    const Zone* z = node->zoneAt(i);
    out.push_back({z->startKey, z->endKey, z->startVelocity, z->endVelocity, z->rootKey});
  }
  return out;
}

// The player with its editor, a current program emptied, and a browser root whose import
// controller hands the player to the nodes below it.
// The import controller of a browser that shows sample info: counts how often it is asked to show
// it again.
class CountingImportController : public InstrumentImportController {
 public:
  using InstrumentImportController::InstrumentImportController;
  // Replaces the base behaviour without calling it, so a refresh leaves no trace but the count
  // that the locate test reads.
  void refreshSampleInfo() override { ++sampleInfoRefreshes; }
  int32_t sampleInfoRefreshes = 0;
};

// The shared fixture. The suites below are aliases of it or derive from it, so a change here
// reaches nearly the whole file; only the archive suite and the plain panel test stand apart.
class Importing : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the editor
    // without checking it again.
    ASSERT_NE(c.editor, nullptr);
    // Nodes find the import controller by this name on their root. With it set to null a sample
    // node refuses its menu command, which the locate test checks at its end.
    root.setNamedObject("ImportController", &controller);
    setLastFileBrowserRoot(&root);
    folder = testing_support::makeTempFolder("import");
  }
  // Both registrations hold plain pointers to members of this fixture. They are cleared here
  // because the members die after TearDown, and the browser root is kept outside the fixture,
  // where the next test would find it dangling.
  void TearDown() override {
    setLastFileBrowserRoot(nullptr);
    root.setNamedObject("ImportController", nullptr);
  }

  // Returns the path even when writing failed. A function with a result cannot use the ASSERT
  // macros, so a failed write is recorded and the test goes on.
  std::string wav(const std::string& name, int32_t frames = 800, int32_t channels = 1) {
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(sample_files::writeWav(path, sample_files::sine(frames, channels)));
    return path;
  }
  CmRef<BrowserNode> nodeFor(const std::string& path) {
    FNPath native(path.c_str(), FPath::kFile);
    return CmRef<BrowserNode>(createNodeForPath(&root, native));
  }
  // Mode -1 asks for no key mapping. Dialogs are off so that a run cannot stop at the mapping
  // question; the dialog test turns them on again.
  ImportOptions options(int32_t mode = -1) {
    ImportOptions o;
    o.instrument = c.instrument;
    o.noDialogs = true;
    o.mappingMode = mode;
    return o;
  }
  // Runs the nodes' import at once.
  bool run(const std::vector<CmObject*>& objects, const ImportOptions& o) {
    // A fresh list for each call, so nothing carries over between two runs in one test. importNow
    // works before it returns, whereas startImport posts the run to the messenger.
    CmRef<ImportItems> items(new ImportItems);
    for (CmObject* object : objects) items->getItems().add(object);
    return items->importNow(o);
  }
  // `count` selected zones on key 60.
  void selectedZones(int32_t count) {
    // The mapping works on selected zones, hence the selection. They start with velocity 0 to 127
    // and root 36, which is why 36 turns up in expectations where the root is left alone.
    for (int32_t i = 0; i < count; ++i) Commands::addZone(c.program, 60, 60)->setSelected(true);
  }

  // Declared first because the controller below is built from its instrument. Members die in
  // reverse order, so the root and the controller are gone before the player.
  Commands c;
  CountingImportController controller{c.instrument};
  RootNode root{"files", nullptr};
  std::string folder;
};

// ---- KeyMapping ------------------------------------------------------------------------------

using KeyMapping = Importing;

// Calls applyMapping directly, without files or an import run, so a failure here lies in the
// layout arithmetic itself.
TEST_F(KeyMapping, EachModeLaysTheSelectedZonesOutFromTheOptionsRange) {
  struct Case {
    int32_t mode, keysPerSample, zones;
    ImportOptions::KeyRange range;
    bool rootKey;
    std::vector<Layout> expected;
  };
  // Mode 0 lays blocks side by side: 3 keys from 36 give 36-38, 39-41 and so on. Mode 3 walks the
  // white keys (60, 62, 64, 65, 67), mode 4 the black ones (61, 63, 66, 68, 70). Mode 6 keeps the
  // key and splits the velocities without a gap: 0-42, 43-84, 85-127. Mode 5 gives both zones the
  // whole range. With rootKey false the root moves to the zone's low key; with true it stays 36.
  const Case cases[] = {
      {0, 3, 4, {36, 36, 0, 127}, false, {{36, 38, 0, 127, 36}, {39, 41, 0, 127, 39}, {42, 44, 0, 127, 42}, {45, 47, 0, 127, 45}}},
      {3, 1, 5, {60, 60, 0, 127}, false,
       {{60, 60, 0, 127, 60}, {62, 62, 0, 127, 62}, {64, 64, 0, 127, 64}, {65, 65, 0, 127, 65}, {67, 67, 0, 127, 67}}},
      {4, 1, 5, {61, 61, 0, 127}, false,
       {{61, 61, 0, 127, 61}, {63, 63, 0, 127, 63}, {66, 66, 0, 127, 66}, {68, 68, 0, 127, 68}, {70, 70, 0, 127, 70}}},
      {6, 1, 3, {36, 36, 0, 127}, true, {{36, 36, 0, 42, 36}, {36, 36, 43, 84, 36}, {36, 36, 85, 127, 36}}},
      // Near the top the last ranges are cut at 127.
      {0, 2, 3, {125, 125, 0, 127}, false, {{125, 126, 0, 127, 125}, {127, 127, 0, 127, 127}, {127, 127, 0, 127, 127}}},
      // A range given upside down is turned over.
      {5, 1, 2, {48, 60, 100, 20}, true, {{48, 60, 20, 100, 36}, {48, 60, 20, 100, 36}}},
  };
  for (const Case& k : cases) {
    // Zones left from the case before would lengthen the list and fail the comparison.
    c.program->removeAllZones(false);
    selectedZones(k.zones);
    ImportOptions o = options(k.mode);
    o.keysPerSample = k.keysPerSample;
    o.keyRange = k.range;
    o.useRootKey = k.rootKey;
    import_items::applyMapping(c.program, o);
    EXPECT_EQ(layoutOf(c.program), k.expected) << "mode " << k.mode;
  }
}

// There are 128 velocity values, so 129 zones cannot have one each. The mapping must then leave
// the zones as they were, not map the first 128.
TEST_F(KeyMapping, VelocityLayersNeedOneTo128SelectedZones) {
  selectedZones(129);
  import_items::applyMapping(c.program, options(6));
  for (const Layout& l : layoutOf(c.program)) ASSERT_EQ(l, (Layout{60, 60, 0, 127, 36}));
}

TEST_F(KeyMapping, TheVelocityFillStopsBelowTheNearestLayerAboveAndAboveTheNearestBelow) {
  Zone* filled = Commands::addZone(c.program, 60, 60, "filled", 40, 50);
  // The nearer layers come after farther ones: each bound must win over the one found before.
  Commands::addZone(c.program, 60, 60, "far above", 100, 127);
  Commands::addZone(c.program, 60, 60, "near above", 99, 127);
  Commands::addZone(c.program, 60, 60, "far below", 0, 10);
  Commands::addZone(c.program, 60, 60, "near below", 0, 11);
  filled->setSelected(true);
  // The nearest layer above starts at 99, so the filled zone ends at 98; the nearest below ends at
  // 11, so it starts at 12. Keeping the first neighbour found would give 11 and 99.
  c.program->fillGaps(1, false);
  EXPECT_EQ(filled->startVelocity, 12);
  EXPECT_EQ(filled->endVelocity, 98);
}

TEST_F(KeyMapping, TheLoaderStepsTheFilesAsTheMappingDoesAndNoteNamesGiveTheirKeys) {
  const std::vector<std::string> files{wav("a.wav"), wav("b.wav"), wav("c.wav")};
  // This goes through the editor's loader instead of applyMapping. Three files in mode 6 must give
  // the same split as the mapping test above, or a drop would depend on which path handled it.
  VarnixEditor::ImportMapping mapping;
  mapping.mode = 6;
  ASSERT_TRUE(c.editor->importFiles(c.program, files, mapping, true, false));
  EXPECT_EQ(layoutOf(c.program), (std::vector<Layout>{{36, 36, 0, 42, 36}, {36, 36, 43, 84, 36}, {36, 36, 85, 127, 36}}));

  c.program->removeAllZones(false);
  CmRef<BrowserNode> c3 = nodeFor(wav("Piano C3.wav"));
  CmRef<BrowserNode> ds3 = nodeFor(wav("Piano D#3.wav"));
  // Mode 1 takes the key from the file name. C3 is key 60 here, so D#3, three semitones higher, is
  // 63. Another octave numbering would shift both by 12.
  ImportOptions o = options(1);
  o.useRootKey = false;
  ASSERT_TRUE(run({c3.get(), ds3.get()}, o));
  ASSERT_EQ(c.program->getZoneCount(), 2);
  EXPECT_EQ(c.program->zoneAt(0)->startKey, 60);
  EXPECT_EQ(c.program->zoneAt(1)->startKey, 63);
}

TEST_F(KeyMapping, WithTheFilesRootKeysOneKeyEachTheLoadersLayoutStands) {
  CmRef<BrowserNode> a = nodeFor(wav("a.wav"));
  CmRef<BrowserNode> b = nodeFor(wav("b.wav"));
  // importFiles takes the options by reference and changes them, so what it leaves in mappingMode
  // tells whether a mapping is still to be done.
  ImportList pending, remaining;
  pending.add(a.get());
  pending.add(b.get());
  ImportOptions o = options(0);
  ASSERT_TRUE(import_items::importFiles(pending, remaining, o));
  // -1 means that the loader already placed the zones, one key each, and the caller must not map
  // them a second time.
  EXPECT_EQ(o.mappingMode, -1);
  // Two keys a sample need the mapping after the loader.
  c.program->removeAllZones(false);
  // Built anew because the first call overwrote the mode. The pending list is used again as it is,
  // so both calls see the same two files.
  o = options(0);
  o.keysPerSample = 2;
  ASSERT_TRUE(import_items::importFiles(pending, remaining, o));
  EXPECT_EQ(o.mappingMode, 0);
}

TEST_F(KeyMapping, TheDropTooltipNamesTheKeyTheModeAndTheWidth) {
  // The line with the key comes first, then the mode. The width is expected with 2 keys per
  // sample; in the second half the width is 1 and the text ends after the mode's name.
  ImportOptions o = options(0);
  o.keyRange.lowKey = 60;
  o.keysPerSample = 2;
  CmStr text;
  import_items::tooltipForOptions(o, text);
  EXPECT_EQ(std::string(text.text()), "Key: " + noteName(60) + " (60)\nMap chromatic, 2 keys per sample");
  o.mappingMode = 4;
  o.keysPerSample = 1;
  import_items::tooltipForOptions(o, text);
  EXPECT_EQ(std::string(text.text()), "Key: " + noteName(60) + " (60)\nMap on black keys");
  // Modes without a name give an empty string, not null: EXPECT_STREQ treats the two as different,
  // so callers can append the result unchecked.
  for (int32_t mode : {-1, 1, 2, 7}) EXPECT_STREQ(import_items::mappingModeName(mode), "") << mode;
  EXPECT_STREQ(import_items::mappingModeName(6), "Map velocity");
}

TEST_F(KeyMapping, TheMappingDialogStartsFromTheLastChoiceAndRemembersTheNewOne) {
  ASSERT_EQ(c.player.open(), 1);  // the skin and its templates
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  // The stored choice differs from the mode 0 in the options below, so the test can tell which of
  // the two the dialog started from.
  pool->setInt("import", "LastMappingMode", 3);
  pool->setInt("import", "LastUseKeyRoot", 0);
  CmRef<BrowserNode> a = nodeFor(wav("a.wav"));
  CmRef<BrowserNode> b = nodeFor(wav("b.wav"));
  ImportOptions o = options(0);
  // Without this the run would map straight from the options and no dialog would be recorded.
  o.noDialogs = false;
  o.keyRange = {61, 61, 0, 127};
  {
    // The block ends the life of the first script before the second one is set up, so the dialog
    // counts do not mix.
    ScriptedAlerts alerts;
    alerts.scriptDialogs({{MappingDialog::kCancel}});
    run({a.get(), b.get()}, o);
    EXPECT_EQ(alerts.dialogs.size(), 1u);
    // Cancelling must stop the whole import, not just skip the mapping: no zone may be left
    // behind.
    EXPECT_EQ(c.program->getZoneCount(), 0);
  }
  // Changed between the runs so that the second dialog has to read the store again. The dialog is
  // only confirmed with OK, so the black keys in the result can come from nowhere else.
  pool->setInt("import", "LastMappingMode", 4);
  ScriptedAlerts alerts;
  alerts.scriptDialogs({{ScriptedAlerts::kPressNamed, -1, -1}});
  alerts.pressNamed({"OK"});
  run({a.get(), b.get()}, o);
  ASSERT_EQ(alerts.dialogs.size(), 1u);
  // Black keys from the low key, each root on its key: the dialog's choices, not the options'.
  EXPECT_EQ(layoutOf(c.program), (std::vector<Layout>{{61, 61, 0, 127, 61}, {63, 63, 0, 127, 63}}));
  // Starts at a value that is no stored choice, so a query that fails without writing cannot pass
  // for the expected 4.
  int32_t stored = -1;
  EXPECT_TRUE(pool->queryInt("import", "LastMappingMode", stored));
  EXPECT_EQ(stored, 4);
  EXPECT_TRUE(pool->queryInt("import", "LastUseKeyRoot", stored));
  EXPECT_EQ(stored, 0);
  c.player.close();
}

// ---- ImportItems -----------------------------------------------------------------------------

using ImportItemsRun = Importing;

TEST_F(ImportItemsRun, ABankDroppedWithSamplesLoadsOnlyTheBank) {
  ProgramNode* fifth = c.instrument->programAt(5);
  // The zone on key 77 is put in, saved and taken out again, so finding it after the run proves
  // that the bank file was read.
  fifth->removeAllZones(false);
  Commands::addZone(fifth, 77, 77, "in the bank");
  const std::string bank = folder + "/all.fxb";
  ASSERT_TRUE(c.instrument->saveBankFile(VstPath(bank.c_str()), nullptr));
  fifth->removeAllZones(false);
  CmRef<BrowserNode> sample = nodeFor(wav("a.wav"));
  CmRef<BrowserNode> bankNode = nodeFor(bank);
  ASSERT_TRUE(bankNode && bankNode->isKindOf("VstBankNode"));
  // The bank is second in the list and must still win over the sample before it: the choice goes
  // by kind of item, not by position.
  run({sample.get(), bankNode.get()}, options());
  // Asked for again after the load, so the check does not depend on the old program object having
  // survived it.
  fifth = c.instrument->programAt(5);
  ASSERT_EQ(fifth->getZoneCount(), 1);
  EXPECT_EQ(fifth->zoneAt(0)->startKey, 77);
  // The sample would have landed in the current program; no zone there shows that it was dropped
  // in favour of the bank.
  EXPECT_EQ(c.instrument->getCurrentProgram()->getZoneCount(), 0);
}

TEST_F(ImportItemsRun, FoldersBringTheirOwnFilesNotThoseOfTheirSubFolders) {
  for (const char* name : {"one", "two", "one/deeper"}) std::filesystem::create_directories(folder + "/" + name);
  wav("one/a.wav");
  wav("one/b.wav");
  wav("two/c.wav");
  wav("one/deeper/d.wav");
  CmRef<PathImportItem> one(new PathImportItem(FNPath((folder + "/one").c_str(), FPath::kFolder)));
  CmRef<PathImportItem> two(new PathImportItem(FNPath((folder + "/two").c_str(), FPath::kFolder)));
  // The zones follow the order of the folders, then that of the files within them. d.wav lies one
  // level deeper in a folder that is itself imported, so its absence shows that the listing does
  // not descend.
  run({one.get(), two.get()}, options(0));
  std::vector<std::string> names;
  for (int32_t i = 0; i < c.program->getZoneCount(); ++i)
    names.push_back(editor_texts::fileNameOf(Commands::pathOf(c.program->zoneAt(i))));
  EXPECT_EQ(names, (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
}

TEST_F(ImportItemsRun, OnlyABankTextConvertsToItems) {
  // The conversion from text needs the converters registered first.
  ASSERT_TRUE(UConverter::startUp());
  const std::string sample = wav("a.wav");
  const std::string bankText = "<?xml version=\"1.0\"?><vst-xml version=\"1.0\"><originator>Varnix</originator>"
                               "<region id=\"0\" name=\"a\"><filename>" +
                               sample + "</filename></region></vst-xml>";
  struct Case {
    std::string text;
    int32_t items;
  };
  // The first text has the XML mark but not at its start, the second is XML with another root
  // element, and the third has the expected root and names a sample that exists.
  for (const Case& k : {Case{"hello <?xml", 0}, Case{"<?xml version=\"1.0\"?><other/>", 0}, Case{bankText, 1}}) {
    UDataPackage data;
    CmRef<CmString> text(new CmString(k.text.c_str()));
    data.add(text.get());
    CmRef<ImportItems> items(importItemsFromDragData(data, c.instrument));
    // When nothing converts the result may be a null reference, which counts as no items here.
    EXPECT_EQ(items ? items->totalCount() : 0, k.items) << k.text;
  }
}

TEST_F(ImportItemsRun, ZonesDraggedInTheInstrumentAreCopiedMovedOrOnlySelected) {
  ProgramNode* source = c.instrument->programAt(7);
  source->removeAllZones(false);
  struct Case {
    bool keep;
    ProgramNode* target;
    int32_t sourceAfter, targetAfter;
  };
  // Keeping the source copies the zone, so both programs have one. Not keeping it moves the zone,
  // leaving 0 and 1. With the source as its own target nothing is added or removed, and the zone
  // ends up selected.
  for (const Case& k : {Case{true, c.program, 1, 1}, Case{false, c.program, 0, 1}, Case{false, source, 1, 1}}) {
    c.program->removeAllZones(false);
    // Both programs are emptied in each round, because the copy and the move leave zones behind
    // that would spoil the next counts.
    source->removeAllZones(false);
    Zone* zone = Commands::addZone(source, 50, 52, "dragged");
    CmRef<VstSamplesPack> pack(new VstSamplesPack);
    pack->addZone(zone);
    ImportOptions o = options();
    o.keepSourceZones = k.keep;
    o.targetProgram = k.target;
    run({pack.get()}, o);
    EXPECT_EQ(source->getZoneCount(), k.sourceAfter) << k.keep;
    EXPECT_EQ(k.target->getZoneCount(), k.targetAfter) << k.keep;
    EXPECT_TRUE(Commands::selected(k.target->zoneAt(0)));
  }
}

// A bank of three named programs, listed as the browser lists it.
class PatchImport : public Importing {
 protected:
  // Names the first programs, gives each a zone on key 40, saves them as a bank and returns the
  // nodes listed for them. The names must be in place before saving, since the test recognises a
  // loaded program by its name.
  std::vector<CmRef<BrowserNode>> patches(std::vector<std::string> names) {
    for (size_t i = 0; i < names.size(); ++i) {
      c.instrument->programAt(static_cast<int32_t>(i))->setName(names[i].c_str());
      Commands::addZone(c.instrument->programAt(static_cast<int32_t>(i)), 40, 40, names[i].c_str());
    }
    const std::string path = folder + "/three.fxb";
    EXPECT_TRUE(c.instrument->saveBankFile(VstPath(path.c_str()), nullptr));
    // Kept in the fixture so that the parent node outlives the listed nodes the test works with.
    bank = nodeFor(path);
    CmArray list;
    // The list owns the nodes and lets go of them when the function returns, so the result takes
    // its own share of each.
    list.setOwnership(kCmOwned);
    bank->populateChildren(list);
    std::vector<CmRef<BrowserNode>> out;
    // Bounded by the list as well: if the bank lists too few, the result is shorter and the
    // caller's size check fails instead of an index running past the end.
    for (size_t i = 0; i < names.size() && i < static_cast<size_t>(list.count()); ++i)
      out.push_back(CmRef<BrowserNode>::share(static_cast<BrowserNode*>(list.at(static_cast<int32_t>(i)))));
    return out;
  }
  CmRef<BrowserNode> bank;
};

TEST_F(PatchImport, ThreePatchesOnAFoldersLastProgramReplaceItAndRunOutOfPrograms) {
  const std::vector<CmRef<BrowserNode>> three = patches({"First", "Second", "Third"});
  ASSERT_EQ(three.size(), 3u);
  ProgramNode* folderProgram = c.instrument->programAt(20);
  folderProgram->removeAllChildren(false);
  ProgramNode* a = folderProgram->createChild();
  // The target is the second of two children, so no sibling follows it for the next patch to go
  // to.
  ProgramNode* last = folderProgram->createChild();
  ASSERT_TRUE(a && last);
  ScriptedAlerts alerts({1});
  ImportOptions o = options();
  o.merge = false;
  o.targetProgram = last;
  // The first patch replaces the target because merge is off. The second finds no program after it
  // and raises the message. The third must not raise it again, hence one alert, and the folder
  // still has its two children.
  run({three[0].get(), three[1].get(), three[2].get()}, o);
  EXPECT_STREQ(last->nameText(), "First");
  EXPECT_EQ(folderProgram->getChildCount(), 2);
  EXPECT_EQ(alerts.shown, (std::vector<std::string>{"No more Varnix programs available!"}));
}

TEST_F(ImportItemsRun, TooFewFreeProgramsAskBeforeProgramFilesAreLoaded) {
  // 127 children leave one place free, which is the 1 in the message; the two files need two.
  for (int32_t i = 0; i < 127; ++i) Commands::addZone(c.program->createChild(), 40, 40);
  const std::string first = folder + "/one.fxp";
  const std::string second = folder + "/two.fxp";
  ProgramNode* other = c.instrument->programAt(9);
  Commands::addZone(other, 70, 70, "from file");
  ASSERT_TRUE(c.instrument->saveProgramFile(VstPath(first.c_str()), other));
  ASSERT_TRUE(c.instrument->saveProgramFile(VstPath(second.c_str()), other));
  CmRef<BrowserNode> one = nodeFor(first);
  CmRef<BrowserNode> two = nodeFor(second);
  ImportOptions o = options();
  o.newFolderPerItem = true;
  // Answer 2 declines: nothing is loaded and the count stays 127, yet the run returns true, so its
  // result does not tell whether anything was imported.
  ScriptedAlerts alerts({2});
  EXPECT_TRUE(run({one.get(), two.get()}, o));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0],
            "Not enough Varnix programs available!\nYou are trying to load 2 programs, but only 1 folders are available!");
  EXPECT_EQ(c.program->getChildCount(), 127);
  // Answer 1 goes ahead with what fits: one program fills the last place and the folder ends at
  // 128.
  alerts.script({1});
  run({one.get(), two.get()}, o);
  EXPECT_EQ(c.program->getChildCount(), 128);
}

TEST_F(ImportItemsRun, TheRunWaitsUntilTheDropHasReturned) {
  ASSERT_NE(FMessenger::instance, nullptr);
  // Delivers what is already waiting, so that the passes counted below concern this import alone.
  FMessenger::instance->dispatchPending();
  CmRef<BrowserNode> sample = nodeFor(wav("a.wav"));
  {
    // The posted run keeps the list when the drop lets go of it.
    CmRef<ImportItems> items(new ImportItems);
    items->getItems().add(sample.get());
    // The options are a temporary here, so the posted run cannot rely on the caller's object still
    // being there.
    ASSERT_TRUE(items->startImport(options(0)));
  }
  EXPECT_EQ(c.program->getZoneCount(), 0);
  // The pass that delivers the drop itself is skipped; the next one runs the import.
  FMessenger::instance->dispatchPending();
  EXPECT_EQ(c.program->getZoneCount(), 0);
  FMessenger::instance->dispatchPending();
  EXPECT_EQ(c.program->getZoneCount(), 1);
}

TEST_F(ImportItemsRun, FilesDroppedOnTheKeyboardImportWithItsOptionsAfterTheDropReturned) {
  EditorContent* content = EditorContent::get();
  ASSERT_NE(content, nullptr);
  CmRef<FNPath> a(new FNPath(wav("a.wav").c_str(), FPath::kFile));
  CmRef<FNPath> b(new FNPath(wav("b.wav").c_str(), FPath::kFile));
  UDragPack pack(a.get(), nullptr, 0);
  pack.add(b.get());
  // Counting does not import anything: the program must still be empty after the later call has
  // returned.
  EXPECT_EQ(content->countImportItems(&pack, c.instrument), 2);
  KeyboardImportOptions keyboard;
  keyboard.targetProgram = c.program;
  keyboard.mappingMode = KeyboardImportOptions::kWhiteKeys;
  // A single key serves as the starting point. From 64 the next white key is 65, as no black key
  // lies between them. The roots stay 36, so the keyboard's options leave them to the files.
  keyboard.lowKey = keyboard.highKey = 64;
  FMessenger::instance->dispatchPending();
  ASSERT_TRUE(content->importItems(&pack, c.instrument, &keyboard));
  EXPECT_EQ(c.program->getZoneCount(), 0);
  // Two passes are needed, as in the test before: the first one is skipped as the one that
  // delivers the drop.
  FMessenger::instance->dispatchPending();
  FMessenger::instance->dispatchPending();
  EXPECT_EQ(layoutOf(c.program), (std::vector<Layout>{{64, 64, 0, 127, 36}, {65, 65, 0, 127, 36}}));
}

TEST_F(ImportItemsRun, TheFileBrowsersSelectedFoldersAndNodesBecomeItems) {
  std::filesystem::create_directories(folder + "/f");
  const FNPath folderPath((folder + "/f").c_str(), FPath::kFolder);
  CmRef<BrowserNode> folderNode(new FolderNode(&root, &folderPath));
  CmRef<BrowserNode> sample = nodeFor(wav("a.wav"));
  CmRef<BrowserNode> plain(new BrowserNode(&root, "plain"));
  // One of each kind: the folder node is replaced by a path item, the sample node goes in as the
  // same object, and the plain node is left out. The order of the selection is kept.
  GSelectionList selection;
  selection.add(folderNode.get());
  selection.add(sample.get());
  selection.add(plain.get());
  CmRef<ImportItems> items(importItemsFromSelection(selection));
  ASSERT_TRUE(items);
  ASSERT_EQ(items->count(), 2);
  EXPECT_TRUE(items->getItems().at(0)->isKindOf("PathImportItem"));
  EXPECT_EQ(items->getItems().at(1), sample.get());
}

// A content file's import is that of the bank at its root.
class ArchiveImport : public content_test::ContentFileSystemTest {
 protected:
  // This suite builds on the content file fixture, not on the import one, so it brings its own
  // player and fills in the import options by hand.
  Commands c;
};

TEST_F(ArchiveImport, AContentFileImportsTheBankAtItsRoot) {
  ProgramNode* first = c.instrument->programAt(0);
  first->setName("Archive Lead");
  Commands::addZone(first, 60, 60, "lead");
  // One slot more than there are programs, null except for the first: the bank is saved from this
  // list, not from a null one as in the tests above.
  std::vector<ProgramNode*> list(SamplerInstrument::kPrograms + 1, nullptr);
  list[0] = first;
  const std::string bankFile = folder + "/bank.fxb";
  ASSERT_TRUE(c.instrument->saveBankFile(VstPath(bankFile.c_str()), list.data()));
  const std::string archive = build("Set.vxb", {{"all.fxb", testing_support::readFile(bankFile)}});
  CmStr mounted;
  // Mounted before the node is made, so the node's import can read the bank inside the content
  // file.
  ASSERT_TRUE(files->mount(FNPath(archive.c_str(), FPath::kFile), mounted, false));
  // Name and zone are both changed after saving; getting them back is the proof that the bank in
  // the content file was loaded.
  first->setName("Changed");
  first->removeAllZones(false);
  RootNode root("files", nullptr);
  CmRef<BrowserNode> node(createArchiveRoot(&root, FNPath(archive.c_str(), FPath::kFile)));
  ASSERT_TRUE(node && node->isKindOf("ArchiveRoot"));
  ImportOptions o;
  o.instrument = c.instrument;
  o.noDialogs = true;
  CmRef<ImportItems> items(new ImportItems);
  items->getItems().add(node.get());
  items->importNow(o);
  EXPECT_STREQ(c.instrument->programAt(0)->nameText(), "Archive Lead");
  EXPECT_EQ(c.instrument->programAt(0)->getZoneCount(), 1);
}

// ---- Sample nodes and the info panel -------------------------------------------------------------

using AudioFileNodePreview = Importing;

TEST_F(AudioFileNodePreview, TheInfoComesFromTheFileAndPlayStartsAtThePositionAtTheCubedVolume) {
  // Two halves: 0.25 then 0.5, so the first frame played tells where the preview started.
  std::vector<int32_t> samples(2000, 8192);
  // In 16 bits, 8192 of 32768 is 0.25 and 16384 is 0.5, which gives the two halves levels that
  // cannot be confused.
  for (size_t i = 1000; i < samples.size(); ++i) samples[i] = 16384;
  const std::string path = folder + "/halves.wav";
  ASSERT_TRUE(sample_files::writePcmWav(path, 1, 16, samples));
  CmRef<BrowserNode> node = nodeFor(path);
  auto* file = dynamic_cast<AudioFileNode*>(node.get());
  ASSERT_NE(file, nullptr);
  browser::SampleInfo info;
  ASSERT_TRUE(file->getSampleInfo(info));
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.bitsPerSample, 16);
  EXPECT_EQ(info.sampleRate, 44100.0f);
  EXPECT_EQ(info.firstFrame, 0);
  EXPECT_EQ(info.lastFrame, 1999);  // the zone's end is its last frame
  EXPECT_EQ(info.loopOn, 0);
  struct Case {
    float position;
    float level;
  };
  // The position counts down from the start of the file: 1.0 begins at frame 0, in the quiet half,
  // and 0.5 at the middle, where the louder half begins.
  for (const Case& k : {Case{1.0f, 0.25f}, Case{0.5f, 0.5f}}) {
    ASSERT_TRUE(file->play(c.instrument, k.position, 0.8f, false));
    c.player.host.processBlock(c.player.effect, 16);
    // Volume 0.8 cubed is 0.512, so the first frame is 0.25 x 0.512 = 0.128 in one case and 0.5 x
    // 0.512 = 0.256 in the other. A linear volume would give 0.2 and 0.4.
    EXPECT_NEAR(c.player.host.output(0, 0), k.level * 0.512f, 1e-4) << k.position;
  }
  c.instrument->stopPreview();
  file->releasePreview(c.instrument);
  // A node without a parent, made by hand with no program behind it, must report that it has no
  // info.
  EXPECT_FALSE(VstSampleNode(nullptr, "alone", 0).getSampleInfo(info));
}

TEST_F(AudioFileNodePreview, AStereoAiffOfOneSecondShowsItsSizeAndLength) {
  const std::string path = folder + "/second.aif";
  ASSERT_TRUE(sample_files::writeAiff(path, sample_files::sine(44100, 2)));
  CmRef<BrowserNode> node = nodeFor(path);
  void* face = nullptr;
  // A successful query hands out a reference of its own, which the release at the end gives back.
  ASSERT_EQ(node->queryInterface(ISamplePreview::kInterfaceId, &face), S_OK);
  auto* preview = static_cast<ISamplePreview*>(face);
  browser::SampleInfo info;
  ASSERT_TRUE(preview->getSampleInfo(info));
  SampleInfoPanel panel;
  panel.show(&info, node->getName().text());
  CmStr text;
  panel.getValues().getTextByName("channels", text);
  EXPECT_STREQ(text.text(), "Stereo");
  panel.getValues().getTextByName("size", text);
  // 44100 frames x 2 channels x 2 bytes are 176400 bytes; divided by 1024 that is 172.27, shown
  // cut to whole kilobytes.
  EXPECT_STREQ(text.text(), "172");
  panel.getValues().getTextByName("length", text);
  EXPECT_STREQ(text.text(), "1.00");
  panel.getValues().getTextByName("name", text);
  EXPECT_STREQ(text.text(), "second.aif");
  preview->releasePreview(c.instrument);
  preview->release();
}

// Program files of one zone, and the sample node the browser lists in them.
class VstSampleNodeMenu : public Importing {
 protected:
  // Writes a program whose one zone plays the given file on one key. The output name is fixed, so
  // a second call in the same test would overwrite the first program file.
  std::string programFileOf(const std::string& sample, int32_t key) {
    ProgramNode* program = c.instrument->programAt(3);
    program->removeAllZones(false);
    Zone* zone = Commands::addZone(program, key, key, "one");
    const VstPath path(sample.c_str());
    EXPECT_TRUE(zone->loadSampleFile(&path, ZoneRange(key, key, 0, 127), true, false));
    // Set after loading the sample, so that a root taken from the file cannot replace it.
    zone->rootKey = key;
    const std::string file = folder + "/lead.fxp";
    EXPECT_TRUE(c.instrument->saveProgramFile(VstPath(file.c_str()), program));
    return file;
  }
  // Held by `list`, below the file's node that the fixture keeps; null unless the file lists
  // exactly one.
  VstSampleNode* listedSample(const std::string& file, CmArray& list) {
    list.setOwnership(kCmOwned);
    fileNode = nodeFor(file);
    // If no node could be made the list stays empty, and the count check below turns that into a
    // null result.
    if (fileNode) fileNode->populateChildren(list);
    return list.count() == 1 ? dynamic_cast<VstSampleNode*>(list.at(0)) : nullptr;
  }
  CmRef<BrowserNode> fileNode;
};

TEST_F(VstSampleNodeMenu, TheZoneOfAListedProgramGivesItsInfoAndLocateGivesItAFile) {
  const std::string lost = folder + "/lost.wav";
  ASSERT_TRUE(sample_files::writeWav(lost, sample_files::sine(1000, 2)));
  const std::string file = programFileOf(lost, 50);
  // Removed only after the program was saved, so the program file names a sample that no longer
  // exists.
  std::filesystem::remove(lost);
  CmArray list;
  VstSampleNode* sampleNode = listedSample(file, list);
  ASSERT_NE(sampleNode, nullptr);
  browser::SampleInfo info;
  // The info is still given for a missing sample: the root comes from the zone, and a channel
  // count of 0 marks that the file could not be read.
  ASSERT_TRUE(sampleNode->getSampleInfo(info));
  EXPECT_EQ(info.rootKey, 50);
  EXPECT_EQ(info.channels, 0);  // the file is gone
  // "Locate...": the file the user picks becomes the zone's sample.
  const std::string found = wav("found.wav", 1000, 2);
  // The answer has to be set before the message is sent, because the command opens the file dialog
  // while handling it.
  hl::answerFileDialog({true, {found}, -1, {}});
  FMessage pick("MenuSelect");
  pick.setInt("Tag", VstSampleNode::kLocateTag);
  // 1 means taken. The zone then points to the chosen file, the controller is asked once to
  // refresh, and the info reads 2 channels where it read 0.
  EXPECT_EQ(sampleNode->handleMessage(pick), 1);
  EXPECT_EQ(Commands::pathOf(sampleNode->getZone()), found);
  EXPECT_EQ(controller.sampleInfoRefreshes, 1);
  ASSERT_TRUE(sampleNode->getSampleInfo(info));
  EXPECT_EQ(info.channels, 2);
  FMessage other("MenuSelect");
  other.setInt("Tag", 7);
  // An unknown tag gives 0, distinct from the -1 that a known command gives without an import
  // controller.
  EXPECT_EQ(sampleNode->handleMessage(other), 0);
  // Outside a tree with an import controller the command is not taken.
  root.setNamedObject("ImportController", nullptr);
  EXPECT_EQ(sampleNode->handleMessage(pick), -1);
}

TEST_F(VstSampleNodeMenu, LocateAndSearchAreOfferedOnlyForAMissingSample) {
  const std::string sample = wav("kept.wav");
  const std::string file = programFileOf(sample, 40);
  // The present case must come first, since the removed file stays removed. The program is listed
  // again in each round, so the menu is built from a node made after the change.
  for (bool missing : {false, true}) {
    if (missing) std::filesystem::remove(sample);
    CmArray list;
    VstSampleNode* sampleNode = listedSample(file, list);
    ASSERT_NE(sampleNode, nullptr);
    CmRef<UMenu> menu(new UMenu);
    sampleNode->buildContextMenu(*menu);
    EXPECT_EQ(menu->countItems(), missing ? 2 : 0);
  }
}

TEST(SampleInfoPanel, ShowsTheSampleOrNoSelection) {
  SampleInfoPanel panel;
  auto text = [&panel](const char* name) {
    CmStr out;
    panel.getValues().getTextByName(name, out);
    return std::string(out.text());
  };
  browser::SampleInfo stereo;
  stereo.channels = 2;
  // The last frame is included, so 44099 stands for 44100 frames: one second, and 172 kilobytes in
  // stereo with the default 16 bits.
  stereo.lastFrame = 44099;
  // A channel choice of 2 names the right channel in place of the word Stereo.
  stereo.channelSelect = 2;
  panel.show(&stereo, "take.wav");
  EXPECT_EQ(panel.getValues().getIntByName("state"), SampleInfoPanel::kShown);
  EXPECT_EQ(text("channels"), "Right Ch.");
  EXPECT_EQ(text("size"), "172");
  EXPECT_EQ(text("length"), "1.00");
  EXPECT_EQ(text("pitch"), "Pitch: " + noteName(36) + " (36)");
  EXPECT_EQ(text("loopTitle"), "----No Loop----");
  EXPECT_EQ(text("loopStart"), "0");
  EXPECT_EQ(text("loopEnd"), "0");
  // No loop shows zeros but does not disable the field; that is kept for the state with no
  // selection.
  EXPECT_TRUE(panel.findValue("loopEnd")->isEnabled());

  // 32 bits x 8 channels x 20 000 000 frames passes 32 bits.
  browser::SampleInfo huge;
  huge.channels = 8;
  huge.bitsPerSample = 32;
  huge.lastFrame = 19999999;
  huge.loopOn = 1;
  huge.loopStart = 100;
  huge.loopEnd = 199;
  panel.show(&huge, "long.wav");
  // 8 channels x 4 bytes x 20 000 000 frames are 640 000 000 bytes, or 625000 kilobytes. Counted
  // in bits it is 5 120 000 000, so the product needs a wider type.
  EXPECT_EQ(text("size"), "625000");
  EXPECT_EQ(text("channels"), "Mono");
  EXPECT_EQ(text("loopTitle"), "----Loop Info----");
  // The loop's end is also stored as its last frame and shown as the one after it: 199 becomes
  // 200.
  EXPECT_EQ(text("loopEnd"), "200");

  // A null sample wins over the name passed with it: the panel says No Selection instead of
  // take.wav.
  panel.show(nullptr, "take.wav");
  EXPECT_EQ(text("name"), "No Selection");
  EXPECT_EQ(panel.getValues().getIntByName("state"), SampleInfoPanel::kNothing);
  EXPECT_TRUE(panel.findValue("state")->isEnabled());
  // Starts at 2 because the first two values are not part of this check; the state must stay
  // enabled, as the line above asserts.
  for (int32_t i = 2; i < panel.getValues().countValues(); ++i)
    EXPECT_FALSE(panel.getValues().getValueAt(i)->isEnabled()) << panel.getValues().getNameAt(i);
}

// Every control of a built tree and the values they show.
void collectValues(const UView& view, std::vector<const UValue*>& values) {
  // A control without a value is recorded as null rather than skipped, so the caller's null check
  // catches a control the template failed to connect.
  if (const auto* control = dynamic_cast<const UControl*>(&view)) values.push_back(control->getValue());
  for (const UView* sub : view.getSubviews()) collectValues(*sub, values);
}

TEST_F(Importing, TheSampleInfoTemplateShowsEveryValueOfThePanel) {
  ASSERT_EQ(c.player.open(), 1);
  ITemplateFactory* factory = ITemplateFactory::get();
  ASSERT_NE(factory, nullptr);
  // Declared before the view tree, so it is still there when the tree, whose controls show its
  // values, is destroyed.
  CmRef<SampleInfoPanel> panel(new SampleInfoPanel);
  CmRef<UView> built(factory->createTemplateView("sampleInfo", panel.get(), nullptr));
  ASSERT_NE(built.get(), nullptr);
  std::vector<const UValue*> shown;
  collectValues(*built, shown);
  for (const UValue* value : shown) {
    ASSERT_NE(value, nullptr);
    // A value with another controller would mean that the control was bound to something other
    // than the panel given to the factory.
    EXPECT_EQ(value->getController(), panel.get());
  }
  // Every value but the two switches the skin reads as conditions has its view.
  FValueTable& values = panel->getValues();
  for (int32_t i = 0; i < values.countValues(); ++i) {
    const std::string name = values.getNameAt(i);
    if (name == "state" || name == "hasLoop") continue;
    // Compares addresses, not contents: the control has to show the panel's own value object. The
    // name is printed so that a value missing from the template can be identified.
    EXPECT_NE(std::find(shown.begin(), shown.end(), values.getValueAt(i)), shown.end()) << name;
  }
  c.player.close();
}

}  // namespace
}  // namespace import_items_test
