// Restoring a chunk the host gives back: the bank name from the host's file, failure reported,
// the places the moved samples are looked for and in which order, and the programs a bank
// save writes.
#include <utility>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SampleSearchProgress.h"
#include "tests/engine/model/ModelFixtures.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

namespace fs = std::filesystem;
using instrument_fixture::Instrument;

// Takes the state out with getChunk, gives it back through setChunk under a file name the fake
// host reports, and checks the bank name, the sample paths and the search for moved samples. The
// chunk is copied at once, because its memory belongs to the instrument, and each restore gets a
// fresh copy. The search tests mark a zone's sample as wanted under a path that leads nowhere.
// They then search directly, or let the instrument call an editor stub after the restore. The
// progress texts are recorded on the way, and their order shows which places were tried.
std::vector<uint8_t> bankChunk(Instrument& one) {
  void* data = nullptr;
  const int32_t size = one.instrument->getChunk(&data, false);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  return size > 0 ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
}

// Copies each text as it comes, so the list shows the places in the order they were tried. The
// step count keeps the last value announced.
struct Steps : SampleSearchProgress {
  void setText(const char* text) override { texts.emplace_back(text); }
  void setStepCount(int32_t steps) override { count = steps; }
  std::vector<std::string> texts;
  int32_t count = 0;
};

// The editor's part of a restore: it searches at once and keeps the search's texts.
struct SearchingEditor : InstrumentEditorInterface {
  void instrumentChanged(int32_t message) override { messages.push_back(message); }
  bool isBusy() override { return busy; }
  bool setBusy(bool on) override { return std::exchange(busy, on); }
  // Runs the search to its end before returning, so searches gains one entry per call and can be
  // matched to the restores by index.
  int32_t searchAfterLoad(const char* path, bool isBank) override {
    banks.push_back(isBank);
    Steps steps;
    instrument->searchMissingSamples(VstPath(path), false, &steps);
    searches.push_back(steps.texts);
    return 0;
  }
  // Must be set before the editor is attached, since searchAfterLoad uses it without a check.
  SamplerInstrument* instrument = nullptr;
  bool busy = false;
  std::vector<int32_t> messages;
  std::vector<bool> banks;
  std::vector<std::vector<std::string>> searches;
};

// These must match the search's progress texts letter for letter. The first is just a beginning,
// which the path of the file follows; the others are compared whole.
const std::string kRelative = "Search in Relative Part: ";
const std::string kFxpName = "Search in Folder with the FXP Name";
const std::string kSamples = "Search in Folder named \"Samples\"";
const std::string kUpSamples = "Search in Folder named \"../Samples\"";
const std::string kIndex = "Search in ZudeVivizo Result";

}  // namespace

TEST(InstrumentRestore, TheBankNameComesFromTheHostsFile) {
  Instrument one;
  const std::vector<uint8_t> chunk = bankChunk(one);
  ASSERT_FALSE(chunk.empty());
  // Longer than the name field, so the expected name is cut to kBankNameSize - 1 characters, which
  // leaves room for the terminator.
  const std::string longName(300, 'n');
  struct Case {
    std::string file;
    std::string name;
  };
  // The file's base name becomes the bank name if the extension is fxb in either case. With
  // another extension or no file the name is VarnixPlayer, and not the Strings of the case before.
  for (const Case& c : {Case{"/songs/Strings.fxb", "Strings"}, Case{"/songs/Strings.FXB", "Strings"},
                        Case{"/songs/Strings.txt", "VarnixPlayer"}, Case{"", "VarnixPlayer"},
                        Case{"/songs/" + longName + ".fxb", longName.substr(0, SamplerInstrument::kBankNameSize - 1)}}) {
    one.host.chunkFile = c.file;
    // setChunk takes writable memory, so each case starts from an untouched copy of the same
    // bytes.
    std::vector<uint8_t> copy = chunk;
    EXPECT_EQ(one.instrument->setChunk(copy.data(), static_cast<int32_t>(copy.size()), false), 1) << c.file;
    one.render(1);  // the block that takes the engine's part requests, as a host's would
    EXPECT_EQ(one.instrument->getBankName(), c.name) << c.file;
    // The host's path is remembered even when its extension gives no bank name. For an empty name
    // an empty path is accepted as well.
    EXPECT_TRUE(one.instrument->getLastChunkPath().equalsText(c.file.c_str()) ||
                (c.file.empty() && one.instrument->getLastChunkPath().isEmpty()))
        << c.file;
  }
  // A chunk that is no bank is reported as failed.
  std::vector<uint8_t> damaged(64, 0x5A);
  EXPECT_EQ(one.instrument->setChunk(damaged.data(), static_cast<int32_t>(damaged.size()), false), 0);
}

TEST(InstrumentRestore, RelativeSampleNamesOfAChunkLieBesideTheHostsFile) {
  Instrument one;
  SamplerInstrument& in = *one.instrument;
  ProgramNode* program = in.programAt(0);
  // Empties the slot first, so the zone count of 1 after each restore is exact.
  program->clear(false);
  Zone* zone = in.getSampleManager()->allocateZone(program);
  program->addZone(zone);
  VstPath relative("Drums/kick.wav");
  zone->changeSamplePath(&relative);
  in.setCurrentPart(0);
  void* data = nullptr;
  const int32_t size = in.getChunk(&data, false);
  ASSERT_GT(size, 0);
  // Copied out before the restores, since the memory belongs to the instrument and may change with
  // its state.
  const std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  struct Case {
    std::string file;
    std::string sample;
  };
  // Without a file named the name stays as stored; names from a root never change.
  for (const Case& c : {Case{"/songs/Set.fxb", "/songs/Drums/kick.wav"}, Case{"", "Drums/kick.wav"}}) {
    one.host.chunkFile = c.file;
    std::vector<uint8_t> copy = chunk;
    ASSERT_EQ(in.setChunk(copy.data(), size, false), 1) << c.file;
    one.render(1);
    ASSERT_EQ(in.programAt(0)->getZoneCount(), 1) << c.file;
    // Fetched again from the slot in each round, because a restore makes new zones and the old
    // pointer no longer counts.
    const VstPath* path = in.programAt(0)->zoneAt(0)->samplePath;
    ASSERT_NE(path, nullptr) << c.file;
    EXPECT_STREQ(path->textPointer(), c.sample.c_str()) << c.file;
  }
  // Read back while no file is read, a name is what it says.
  EXPECT_EQ(in.getSampleManager()->resolveSampleName("a.wav"), "a.wav");
  // A path that begins with a drive letter counts as one from a root, on whatever system the test
  // runs.
  EXPECT_EQ(in.getSampleManager()->resolveSampleName("C:\\x\\a.wav"), "C:\\x\\a.wav");
}

TEST(InstrumentRestore, ProgramsToSaveEndAtTheLastUsedSlot) {
  Instrument one;
  SamplerInstrument& in = *one.instrument;
  for (int32_t i = 0; i < SamplerInstrument::kPrograms; ++i) in.programAt(i)->clear(false);
  EXPECT_EQ(in.programsToSave(true), 0);
  EXPECT_EQ(in.programsToSave(false), 128);
  // Gives slot 0 a child folder without zones; the zone in slot 5 is what sets the end below.
  in.programAt(0)->createChild();
  Zone* zone = in.getSampleManager()->allocateZone(in.programAt(5));
  in.programAt(5)->addZone(zone);
  // The result is the last used index plus one, 5 + 1 = 6. The empty slots 1 to 4 count too, so it
  // is not the number of used programs. With false the full 128 are written whatever they hold.
  EXPECT_EQ(in.programsToSave(true), 6);
  EXPECT_EQ(in.programsToSave(false), 128);
}

namespace {

// A zone whose sample "kick.wav" moved away from where it was saved; the program file is
// <top>/Songs/Song1.fxp (the local form of D:\Songs\Song1.fxp).
struct InstrumentSampleSearch : ::testing::Test {
  void SetUp() override {
    top = testing_support::makeTempFolder("search");
    fs::create_directories(top + "/Songs");
    programFile = top + "/Songs/Song1.fxp";
    zone = in().getSampleManager()->allocateZone(in().programAt(2));
    in().programAt(2)->addZone(zone);
    // The folder "gone" is never created, so the old path leads to no file and just its last part
    // can help the search.
    const VstPath old((top + "/gone/kick.wav").c_str());
    zone->changeSamplePath(&old);
    // The search goes by this flag, not by a look at the disk. Without it the zone would not count
    // as missing.
    zone->stateFlags |= Zone::kSampleWanted;
  }
  SamplerInstrument& in() { return *one.instrument; }
  // Creates the folder if it is not there yet and puts a small sample into it; false means the
  // sample could not be written.
  bool place(const std::string& folder, const char* name = "kick.wav") {
    fs::create_directories(top + "/" + folder);
    return !model_fixtures::makeSample(top + "/" + folder, name, 100).empty();
  }
  std::string found() const { return zone->samplePath->textPointer(); }

  Instrument one;
  std::string top;
  std::string programFile;
  Zone* zone = nullptr;
};

}  // namespace

TEST_F(InstrumentSampleSearch, TheFoldersAreSearchedInTheirOrder) {
  // Where the sample lies, and where the search must take it from: the earlier place wins.
  struct Case {
    std::vector<std::pair<std::string, const char*>> copies;
    std::string expected;
  };
  // The order is the folder named after the program file, then Samples beside it, then Samples one
  // level up. The place counts more than the extension: kick.aif in Songs/Samples wins over
  // kick.wav in the upper Samples.
  const std::vector<Case> cases = {
      {{{"Songs/Song1", "kick.wav"}, {"Songs/Samples", "kick.wav"}}, "Songs/Song1/kick.wav"},
      {{{"Songs/Samples", "kick.wav"}, {"Samples", "kick.wav"}}, "Songs/Samples/kick.wav"},
      {{{"Songs/Samples", "kick.aif"}, {"Samples", "kick.wav"}}, "Songs/Samples/kick.aif"},
      {{{"Samples", "kick.wav"}}, "Samples/kick.wav"},
      {{{"Samples", "kick.aif"}}, "Samples/kick.aif"},
  };
  for (const Case& c : cases) {
    // Removes the copies of the round before, which could otherwise be found first. Removing a
    // folder that does not exist is no error.
    fs::remove_all(top + "/Songs/Song1");
    fs::remove_all(top + "/Songs/Samples");
    fs::remove_all(top + "/Samples");
    for (const auto& [folder, name] : c.copies) ASSERT_TRUE(place(folder, name));
    const VstPath old((top + "/gone/kick.wav").c_str());
    // The round before gave the zone the path it found, so the old path and the wanted flag are
    // set again.
    zone->changeSamplePath(&old);
    zone->stateFlags |= Zone::kSampleWanted;
    Steps steps;
    EXPECT_TRUE(in().searchMissingSamples(VstPath(programFile.c_str()), false, &steps)) << c.expected;
    EXPECT_EQ(found(), top + "/" + c.expected);
    EXPECT_FALSE(in().getSampleManager()->areSamplesMissing()) << c.expected;
    // The step count is the same for each case, wherever the sample was found.
    EXPECT_EQ(steps.count, 8);
  }
}

TEST_F(InstrumentSampleSearch, NothingFoundWalksEveryPlaceThenTheIndex) {
  Steps steps;
  EXPECT_FALSE(in().searchMissingSamples(VstPath(programFile.c_str()), false, &steps));
  // Each Samples folder comes up twice in a row before the next place, which fits the order above,
  // where kick.aif in the nearer folder wins over kick.wav in the upper one.
  EXPECT_EQ(steps.texts, (std::vector<std::string>{kFxpName, kSamples, kSamples, kUpSamples, kUpSamples, kIndex}));
  EXPECT_TRUE(in().getSampleManager()->areSamplesMissing());
  // A search that fails leaves the stored path alone, so a later one can start from the same name.
  EXPECT_EQ(found(), top + "/gone/kick.wav");
  // Without a path only the index is asked.
  Steps indexOnly;
  EXPECT_FALSE(in().searchMissingSamples(VstPath(), false, &indexOnly));
  EXPECT_EQ(indexOnly.texts, (std::vector<std::string>{kIndex}));
  EXPECT_EQ(indexOnly.count, 1);
  // Nothing missing: nothing searched, and nothing reported missing.
  zone->stateFlags &= ~Zone::kSampleWanted;
  Steps none;
  EXPECT_TRUE(in().searchMissingSamples(VstPath(programFile.c_str()), false, &none));
  EXPECT_TRUE(none.texts.empty());
  EXPECT_FALSE(in().getSampleManager()->areSamplesMissing());
}

TEST_F(InstrumentSampleSearch, AProgramRestoredTwiceFromOneFileSkipsTheRelativeStep) {
  SearchingEditor editor;
  editor.instrument = &in();
  in().attachEditorInterface(&editor);
  void* data = nullptr;
  const int32_t size = in().getChunk(&data, true);
  ASSERT_GT(size, 0);
  const std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  // Does what a host does when it loads a program: it names the file, hands over the chunk and
  // runs one block.
  const auto restore = [&](const std::string& file) {
    one.host.chunkFile = file;
    std::vector<uint8_t> copy = chunk;
    EXPECT_EQ(in().setChunk(copy.data(), size, true), 1);
    one.render(1);
  };
  restore(programFile);
  // The file itself is not created; its name alone is enough. The relative step needs an earlier
  // path that differs from the new one, so the first restore has nothing to compare with and the
  // third finds the same path again.
  restore(top + "/Other/Song1.fxp");
  restore(top + "/Other/Song1.fxp");
  // The editor is a local and ends before the fixture's instrument does, so it must be detached or
  // the instrument would keep a dangling pointer.
  in().attachEditorInterface(nullptr);
  ASSERT_EQ(editor.searches.size(), 3u);
  EXPECT_EQ(editor.banks, (std::vector<bool>{false, false, false}));
  const auto startsRelative = [&](const std::vector<std::string>& texts) {
    // rfind with position 0 tests for a prefix, and the check for an empty list must come first
    // because texts[0] needs an element.
    return !texts.empty() && texts[0].rfind(kRelative, 0) == 0;
  };
  EXPECT_FALSE(startsRelative(editor.searches[0]));
  EXPECT_TRUE(startsRelative(editor.searches[1]));
  EXPECT_EQ(editor.searches[1][0], kRelative + top + "/Other/Song1.fxp");
  EXPECT_FALSE(startsRelative(editor.searches[2]));
  EXPECT_NE(std::find(editor.messages.begin(), editor.messages.end(), InstrumentEditorInterface::kPartProgramChanged),
            editor.messages.end());
}
