// Files into a node (samples, REX loops, what the instrument takes, sample lists) and the copy
// of a program's samples into a folder tree that never leaves the chosen folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/model/ModelHost.h"
#include "engine/model/SampleCollection.h"
#include "engine/model/SampleImport.h"
#include "support/VstPath.h"
#include "tests/common/TestFolders.h"
#include "tests/engine/model/ModelFixtures.h"

namespace {

namespace fs = std::filesystem;

// Records what the imports hand on to the instrument and tell it.
struct FilesHost : ModelHost {
  // The return value is the switch the tests turn: false lets an import go on to the bank file and
  // the sample list, true ends it here. The path and the add flag are kept as text, so one vector
  // comparison checks the calls, their order and the flag together.
  bool importProgramFile(const VstPath* path, ProgramNode*, bool add) override {
    handedOn.push_back(std::string("program ") + path->textPointer() + (add ? " add" : ""));
    return takesPrograms;
  }
  bool importBankFile(const VstPath* path) override {
    // Bank files are recorded and declined, so a file that reaches this call still goes on to the
    // sample list reader.
    handedOn.push_back(std::string("bank ") + path->textPointer());
    return false;
  }
  void setCurrentZone(Zone* zone) override { current = zone; }
  Zone* currentZone() const override { return current; }
  // An edit without sample update weighs 100, so a total of 1 stands for a single call that had
  // withSampleUpdate set.
  void programEdited(ProgramNode*, bool withSampleUpdate) override { edits += withSampleUpdate ? 1 : 100; }
  void refreshEditor() override { ++refreshes; }

  std::vector<std::string> handedOn;
  bool takesPrograms = false;
  Zone* current = nullptr;
  int edits = 0;
  int refreshes = 0;
};

using FilesInstance = model_fixtures::HostedTree<FilesHost>;

}  // namespace

TEST(ProgramFiles, SafePathComponents) {
  struct Case {
    const char* name;
    const char* safe;
  };
  // Dots are replaced only when they are the whole component: ".." becomes "__", while "a..b"
  // keeps its dots. In "../../etc" the two slashes turn into underscores, which leaves one plain
  // name, ".._.._etc", with nothing to climb by. Each leading space is replaced on its own, so two
  // spaces give two underscores.
  for (const Case& c : {Case{"..", "__"}, Case{".", "_"}, Case{"", "_"}, Case{"a/b\\c", "a_b_c"},
                        Case{"  lead", "__lead"}, Case{"a..b", "a..b"}, Case{"../../etc", ".._.._etc"},
                        Case{"Strings", "Strings"}}) {
    // The name is changed in place and can grow, as "" does to "_", so it is copied into a
    // writable buffer with room to spare.
    char text[64] = {};
    std::snprintf(text, sizeof text, "%s", c.name);
    makeSafePathComponent(text);
    EXPECT_STREQ(text, c.safe) << c.name;
  }
}

TEST(ProgramFiles, ImportSamplesLaysThemOnConsecutiveKeysAndSelectsThem) {
  const std::string dir = testing_support::makeTempFolder("import");
  FilesInstance instance;
  ProgramNode* node = instance.root->createChild();
  Zone* old = instance.manager.allocateZone(node);
  // The old zone starts out selected so that the test can see the import take the selection away
  // from it.
  old->setSelected(true);
  node->addZone(old);
  const std::string a = model_fixtures::makeSample(dir, "a.wav", 100);
  const std::string b = model_fixtures::makeSample(dir, "b.aif", 100);
  const std::string c = model_fixtures::makeSample(dir, "c.wav", 100);
  // The null entry is skipped and uses up no key: b lands on 49, right after a on 48, and not on
  // 50.
  const char* names[] = {a.c_str(), nullptr, b.c_str(), c.c_str()};
  ZoneRange placement;
  placement.setKey(48);
  // The placement is moved on as zones are laid down. It starts at key 48, three samples take 48,
  // 49 and 50, and the caller finds 51 in it afterwards, ready for a further batch.
  Zone* last = node->importSamples(names, 4, placement, false, false);
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(node->getZoneCount(), 4);
  EXPECT_EQ(old->zoneFlags & Zone::kSelected, 0u);
  EXPECT_EQ(node->selectedZoneCount(), 3);
  // The two ends of the batch go different ways: the first imported zone becomes the current one
  // of the host, the last one is the return value.
  EXPECT_EQ(instance.host.current, model_fixtures::zoneNamed(node, "a"));
  EXPECT_EQ(last, model_fixtures::zoneNamed(node, "c"));
  for (const auto& [name, key] : {std::pair{"a", 48}, std::pair{"b", 49}, std::pair{"c", 50}}) {
    const Zone* zone = model_fixtures::zoneNamed(node, name);
    ASSERT_NE(zone, nullptr) << name;
    EXPECT_EQ(zone->startKey, key) << name;
    EXPECT_EQ(zone->endKey, key) << name;
  }
  EXPECT_EQ(placement.startKey, 51);
  // The whole batch is reported as one edit and one refresh, not one for each file.
  EXPECT_EQ(instance.host.edits, 1);
  EXPECT_EQ(instance.host.refreshes, 1);
  EXPECT_TRUE(instance.host.handedOn.empty());
}

TEST(ProgramFiles, FilesThatAreNoSampleGoToTheOtherImporters) {
  const std::string dir = testing_support::makeTempFolder("importers");
  FilesInstance instance;
  ProgramNode* node = instance.root->createChild();
  node->setName("Node");

  // A file that nothing takes: tried as program and bank file, then as a sample list.
  const std::string junk = dir + "/junk.fxp";
  // The stream is a temporary, so it is closed and the text is on disk before the import opens the
  // file.
  std::ofstream(junk, std::ios::binary) << "not a program";
  const VstPath junkPath(junk.c_str());
  int32_t status = -1;
  // The return value is a zone or null, and null alone does not mean failure. The outcome is in
  // status, which the later cases of this test rely on.
  EXPECT_EQ(node->importSample(&junkPath, ZoneRange(), false, status, true), nullptr);
  EXPECT_EQ(status, kNothingImported);
  EXPECT_EQ(instance.host.handedOn, (std::vector<std::string>{"program " + junk + " add", "bank " + junk}));
  EXPECT_EQ(node->getZoneCount(), 0);

  // The instrument takes it as a program file: imported, but no zone of this node comes back;
  // from the second file of a list on the content is added.
  instance.host.takesPrograms = true;
  instance.host.handedOn.clear();
  const char* names[] = {junk.c_str(), junk.c_str()};
  ZoneRange placement;
  EXPECT_EQ(node->importSamples(names, 2, placement, false, false), nullptr);
  EXPECT_EQ(instance.host.handedOn, (std::vector<std::string>{"program " + junk, "program " + junk + " add"}));
  // The edit count was not cleared along with handedOn, so 1 also shows that the refused file
  // above reported no edit. The two files of the list count as one edit.
  EXPECT_EQ(instance.host.edits, 1);

  // A sample list without an extension.
  instance.host.takesPrograms = false;
  const std::string list = dir + "/list";
  std::ofstream(list, std::ios::binary) << "vst samples,Drums,/abs,r,1,0,10,60,First,a.wav,0,0,0,0,1,1,0,0,";
  const VstPath listPath(list.c_str());
  // The list adds its zone to the node but returns none, so the result is null while status says
  // imported and the zone count goes from 0 to 1.
  EXPECT_EQ(node->importSample(&listPath, ZoneRange(), false, status, false), nullptr);
  EXPECT_EQ(status, kSampleImported);
  EXPECT_EQ(node->getZoneCount(), 1);
}

TEST(ProgramFiles, RexLoopsInCapitalsGoToTheRexImport) {
  const std::string dir = testing_support::makeTempFolder("rx2");
  model_fixtures::Boxes boxes;
  FilesInstance instance;
  ProgramNode* node = instance.root->createChild();
  // The extension is in capitals because the choice of importer must not depend on case.
  const std::string loop = dir + "/LOOP.RX2";
  std::ofstream(loop, std::ios::binary) << "a loop only the REX library reads";
  const VstPath path(loop.c_str());
  int32_t status = -1;
  EXPECT_EQ(node->importSample(&path, ZoneRange(), false, status, false), nullptr);
  EXPECT_EQ(status, kNothingImported);
  // Stops the test here if no message came, since the next check reads the first element.
  ASSERT_EQ(boxes.errors.size(), 1u);
  EXPECT_NE(boxes.errors[0].find("REX"), std::string::npos);
  // Not handed on as a program: the REX import had it.
  EXPECT_TRUE(instance.host.handedOn.empty());
}

namespace {

// Two source files share the name one.wav but differ in content, so a test can tell which of them
// a copy came from. The target lies one level below top, and listing top therefore also shows
// files that landed beside the target.
struct SampleCollection : ::testing::Test {
  void SetUp() override {
    src = testing_support::makeTempFolder("collect-src");
    top = testing_support::makeTempFolder("collect-out");
    target = top + "/target";
    fs::create_directory(target);
    testing_support::writeFile(src + "/one.wav", "first sample");
    testing_support::writeFile(src + "/other/one.wav", "another sample of that name");
    testing_support::writeFile(src + "/two.wav", "second sample");
  }
  Zone* zoneOver(ProgramNode* node, const std::string& file) {
    Zone* zone = tree.addZone(node, 60, 60);
    // The zone takes the file name without its extension, which the progress text shows next to
    // the file name, as in "two (two.wav)".
    zone->setName(fs::path(file).stem().string().c_str());
    const VstPath path(file.c_str());
    zone->changeSamplePath(&path);
    return zone;
  }
  model_fixtures::Tree tree;
  std::string src;
  std::string top;
  std::string target;
};

// Cancels once asked the given number of times.
struct CancelAfter : SampleCollectProgress {
  explicit CancelAfter(int asks) : asks(asks) {}
  // Counts down before it compares. With 2, the first two calls leave 1 and 0 and answer false,
  // and the third leaves -1 and cancels.
  bool isCanceled() override { return --asks < 0; }
  void setText(const char* text) override { texts.emplace_back(text); }
  int asks;
  std::vector<std::string> texts;
};

}  // namespace

TEST_F(SampleCollection, NodeNamesCannotLeaveTheFolderAndSharedFilesAreCopiedOnce) {
  ProgramNode* program = tree.addProgram("Piano");
  Zone* a = zoneOver(program, src + "/one.wav");
  Zone* b = zoneOver(program, src + "/one.wav");
  ProgramNode* up = program->createChild();
  up->setName("..");
  // This file has the same name as the one under a and b but another source path, so it must get a
  // copy of its own in the folder made for "..".
  Zone* c = zoneOver(up, src + "/other/one.wav");
  ProgramNode* escape = program->createChild();
  escape->setName("../../escaped");
  Zone* d = zoneOver(escape, src + "/two.wav");
  Zone* e = zoneOver(escape, src + "/one.wav");
  // Marks one zone as unloaded before the run, to check that a new sample path leaves that state
  // alone.
  c->stateFlags |= Zone::kSampleUnloaded;

  CopiedFileMap copied;
  // A budget of 1000 questions is far more than these small files use up, so this run is not
  // cancelled and only gathers the texts.
  CancelAfter progress(1000);
  const VstPath folder((target + "/").c_str());
  ASSERT_TRUE(program->collectSamples(&folder, &copied, &progress));

  // Nothing was written beside or above the chosen folder.
  EXPECT_EQ(testing_support::filesBelow(top), (std::vector<std::string>{"target/.._.._escaped/one.wav", "target/.._.._escaped/two.wav",
                                                        "target/__/one.wav"}));
  // The child "../../escaped" collects first and copies one.wav there; the program's own
  // zones take that copy, so the file is copied once for the three zones.
  EXPECT_EQ(copied.size(), 3u);
  // Zones a and b belong to the program itself, yet end up in the folder of its child. The map
  // already holds a copy of their source by the time their turn comes, and so no one.wav appears
  // directly in the target.
  const std::string shared = target + "/.._.._escaped/one.wav";
  EXPECT_STREQ(e->samplePath->textPointer(), shared.c_str());
  EXPECT_STREQ(a->samplePath->textPointer(), shared.c_str());
  EXPECT_STREQ(b->samplePath->textPointer(), shared.c_str());
  EXPECT_STREQ(c->samplePath->textPointer(), (target + "/__/one.wav").c_str());
  EXPECT_STREQ(d->samplePath->textPointer(), (target + "/.._.._escaped/two.wav").c_str());
  EXPECT_EQ(testing_support::readFile(target + "/__/one.wav"), "another sample of that name");
  EXPECT_TRUE(c->isSampleUnloaded());
  EXPECT_FALSE(a->isSampleUnloaded());
  EXPECT_TRUE(a->isSampleWanted());
  // The text carries the node name as the user gave it, not the form made safe for the disk. This
  // node is the second of two children and holds two zones, d and e.
  EXPECT_NE(std::find(progress.texts.begin(), progress.texts.end(), "Current Folder (2/2): ../../escaped (2 Samples)"),
            progress.texts.end());
  EXPECT_NE(std::find(progress.texts.begin(), progress.texts.end(), "Current Sample: two (two.wav)"),
            progress.texts.end());
}

TEST_F(SampleCollection, TwoFilesOfOneNameInOneFolderStayTwoFiles) {
  ProgramNode* program = tree.addProgram("Kit");
  Zone* a = zoneOver(program, src + "/one.wav");
  Zone* b = zoneOver(program, src + "/other/one.wav");
  const VstPath folder((target + "/").c_str());
  // The map and the progress object are both optional, and null for either still collects the
  // samples.
  ASSERT_TRUE(program->collectSamples(&folder, nullptr, nullptr));
  // Wrapping one side in std::string compares the text of the paths, not the two pointers.
  EXPECT_NE(std::string(a->samplePath->textPointer()), b->samplePath->textPointer());
  EXPECT_EQ(testing_support::readFile(a->samplePath->textPointer()), "first sample");
  EXPECT_EQ(testing_support::readFile(b->samplePath->textPointer()), "another sample of that name");
}

TEST_F(SampleCollection, CancelAndFailedCopiesLeaveTheRestAsItWas) {
  ProgramNode* program = tree.addProgram("Kit");
  Zone* a = zoneOver(program, src + "/one.wav");
  Zone* b = zoneOver(program, src + "/two.wav");
  const VstPath folder((target + "/").c_str());
  // Asked before each zone and after each block a copy writes.
  CancelAfter progress(2);
  // The two answers of false are spent before the first zone and after its only block. The third
  // question comes before the second zone, so a has moved to its copy and b is untouched.
  EXPECT_FALSE(program->collectSamples(&folder, nullptr, &progress));
  EXPECT_STREQ(a->samplePath->textPointer(), (target + "/one.wav").c_str());
  EXPECT_STREQ(b->samplePath->textPointer(), (src + "/two.wav").c_str());
  // Cancelled inside the second copy (after its first block): what it wrote goes again.
  CancelAfter inside(2);
  // Zone a already points into the target, so it costs one question and no copy. The second
  // question comes before b and the third after its first block, which is where this run stops.
  EXPECT_FALSE(program->collectSamples(&folder, nullptr, &inside));
  EXPECT_STREQ(b->samplePath->textPointer(), (src + "/two.wav").c_str());
  EXPECT_EQ(testing_support::filesBelow(target), std::vector<std::string>{"one.wav"});

  // A sample that is not there to copy keeps its path instead of naming a missing copy.
  ProgramNode* other = tree.addProgram("Missing");
  // The path names a file that SetUp does not write, so the copy has no source to read.
  Zone* gone = zoneOver(other, src + "/gone.wav");
  CopiedFileMap copied;
  // A failed copy makes the result false even though nobody cancelled, and the map gets no entry
  // that a later zone could take for a finished copy.
  EXPECT_FALSE(other->collectSamples(&folder, &copied, nullptr));
  EXPECT_STREQ(gone->samplePath->textPointer(), (src + "/gone.wav").c_str());
  EXPECT_EQ(copied.size(), 0u);
}
