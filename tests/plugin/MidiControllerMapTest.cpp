// The MIDI controller map: assignments, defaults, "controllers.ini", the preset item and the
// audio thread's use of it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/voice/EngineHost.h"
#include "engine/voice/VsMidiTargetList.h"
#include "plugin/MidiControllerMap.h"
#include "support/VstMemoryStream.h"
#include "support/VstPath.h"
#include "support/VstXmlElement.h"
#include "support/VstXmlElementWriter.h"
#include "tests/common/TestFolders.h"

namespace {

// An instrument whose part parameters are named "Param n"; it counts the values it is given.
struct NamedInstrument : EngineHost {
  // Names exist only for indexes 128 to 364, which become "Param 0" to "Param 236"; for any other
  // index the buffer is left as it came. Index 170 gives "Param 42", which the tests below expect
  // as target 42.
  void targetParameterName(int32_t index, char* text) override {
    if (index >= 128 && index < 128 + 237) std::snprintf(text, 100, "Param %d", index - 128);
  }
  // Both setters record into the same fields, so a test can check the last target and the number
  // of sets without caring which of the two routes the value took.
  void setParameterFromController(int32_t, int32_t parameter, float value, int32_t) noexcept override {
    lastTarget = parameter;
    lastValue = value;
    ++sets;
  }
  void setQuickControlFromController(int32_t, int32_t target, float value, int32_t) noexcept override {
    lastTarget = target;
    lastValue = value;
    ++sets;
  }
  // Starts at -1, which is neither a part parameter nor a quick control target, so a value left
  // here shows that no setter was called.
  int32_t lastTarget = -1;
  float lastValue = -1.0f;
  int32_t sets = 0;
};

struct ControllerMap : ::testing::Test {
  std::string file(const char* name = "controllers.ini") {
    return testing_support::makeTempFolder("ccmap") + "/" + name;
  }
  NamedInstrument instrument;
  // Built from the instrument, so it must be declared after it: members are initialized in the
  // order of their declaration.
  PluginParameterTargets targets{instrument};
  MidiControllerMap map;
};

// A controller file line is the controller number in three digits, a colon, the target's name and
// CR LF, in rising controller order. Quick control targets start at 10000 while their names start
// at 1, so controller 83 with target 10007 is written as "083:Quick Control 8".
TEST_F(ControllerMap, DefaultsDriveTheQuickControlsAndAreWrittenAsLines) {
  map.assignDefaults();
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(map.targetOf(16 + i), 10000 + i);
    EXPECT_EQ(map.targetOf(80 + i), 10004 + i);
  }
  EXPECT_EQ(map.targetOf(1), -1) << "the modulation wheel stays free";
  EXPECT_TRUE(map.isDirty());
  const std::string path = file();
  ASSERT_TRUE(map.writeControllerFile(VstPath(path.c_str()), targets));
  // A successful write clears the change mark that assignDefaults set.
  EXPECT_FALSE(map.isDirty());
  EXPECT_EQ(testing_support::readFile(path),
            "016:Quick Control 1\r\n017:Quick Control 2\r\n018:Quick Control 3\r\n019:Quick Control 4\r\n"
            "080:Quick Control 5\r\n081:Quick Control 6\r\n082:Quick Control 7\r\n083:Quick Control 8\r\n");
}

// Each line stands or falls alone: the bad ones are passed over and the read still succeeds,
// because 7, 10 and 11 give assignments. The line for 10 shows that neither the leading zero nor
// the CR is required.
TEST_F(ControllerMap, ReadingTakesKnownNamesAndSkipsTheRest) {
  const std::string path = file();
  testing_support::writeFile(path, "007:Quick Control 2\r\n"
                                   "200:Quick Control 1\r\n"    // no such controller
                                   "009:No Such Target\r\n"     // no such name
                                   "garbage\n"
                                   "\n"
                                   "10:Param 42\n"
                                   "011:Param 236");            // no line end at the close
  map.setAssignment(3, 10003);
  // The state is noted here and compared after the read, since reading a file must neither set nor
  // clear the change mark.
  const bool wasDirty = map.isDirty();
  ASSERT_TRUE(map.readControllerFile(VstPath(path.c_str()), targets));
  EXPECT_EQ(map.targetOf(7), 10001);
  EXPECT_EQ(map.targetOf(10), 42);
  EXPECT_EQ(map.targetOf(11), 236);
  EXPECT_EQ(map.targetOf(9), -1);
  EXPECT_EQ(map.targetOf(3), 10003) << "entries no line names keep their values";
  EXPECT_EQ(map.isDirty(), wasDirty);
}

TEST_F(ControllerMap, AFileThatGivesNothingMakesTheOpenSetAndWriteTheDefaults) {
  // The three cases are a file whose only line is refused, an empty file and no file at all. The
  // cast on nullptr is needed because the braced list must deduce a single element type.
  for (const char* content : {static_cast<const char*>("200:Quick Control 1\r\n"), "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(content ? content : "(missing)");
    MidiControllerMap fresh;
    const std::string path = file();
    if (content != nullptr) testing_support::writeFile(path, content);
    EXPECT_FALSE(fresh.readControllerFile(VstPath(path.c_str()), targets));
    EXPECT_EQ(fresh.targetOf(16), -1) << "a failed read changes nothing";
    // After the failed read this falls back to the defaults and writes them at once, which is why
    // the map is unchanged afterwards and the file exists even in the missing case.
    fresh.loadOrCreate(VstPath(path.c_str()), targets);
    EXPECT_EQ(fresh.targetOf(16), 10000);
    EXPECT_EQ(fresh.targetOf(83), 10007);
    EXPECT_FALSE(fresh.isDirty());
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the file begins with this line.
    EXPECT_EQ(testing_support::readFile(path).rfind("016:Quick Control 1\r\n", 0), 0u);
  }
}

TEST_F(ControllerMap, TheLastCloseWritesTheKeptFileOnlyAfterAChange) {
  EXPECT_FALSE(map.saveIfChanged(targets)) << "no file kept yet";
  const std::string path = file();
  map.loadOrCreate(VstPath(path.c_str()), targets);
  // The file is altered behind the map's back, so that a needless save would show by replacing
  // this text.
  testing_support::writeFile(path, "untouched");
  EXPECT_FALSE(map.saveIfChanged(targets));
  EXPECT_EQ(testing_support::readFile(path), "untouched");
  // The target comes first here and the controller second, the reverse of setAssignment. Quick
  // Control 1 moves from controller 16 to 1, so its line becomes the first in the file.
  map.assignController(10000, 1);
  EXPECT_TRUE(map.saveIfChanged(targets));
  EXPECT_EQ(testing_support::readFile(path).rfind("001:Quick Control 1\r\n", 0), 0u);
}

TEST_F(ControllerMap, AnOverlongLineIsTakenInPiecesAndAnUnknownTargetIsWrittenAsQuestionMarks) {
  const std::string path = file();
  // 500 bytes of padding, then a piece that is a line of its own.
  testing_support::writeFile(path, std::string(500, 'z') + "005:Param 3\r\n");
  // The padding has to end where a read piece ends, so that "005" starts the next piece; changing
  // the 500 can move that boundary into the line.
  ASSERT_TRUE(map.readControllerFile(VstPath(path.c_str()), targets));
  EXPECT_EQ(map.targetOf(5), 3);
  map.clearControllerMap();
  // Target 5000 lies above the named part parameters (0 to 236) and below the quick controls (from
  // 10000), so no name is found for it. The line is still written, with the controller number
  // kept.
  map.setAssignment(2, 5000);
  ASSERT_TRUE(map.writeControllerFile(VstPath(path.c_str()), targets));
  EXPECT_EQ(testing_support::readFile(path), "002:???\r\n");
}

TEST_F(ControllerMap, WritingAnEmptyMapLeavesAnEmptyFileWhereALongerOneWas) {
  const std::string path = file();
  testing_support::writeFile(path, std::string(4000, 'x'));
  map.clearControllerMap();
  ASSERT_TRUE(map.writeControllerFile(VstPath(path.c_str()), targets));
  EXPECT_EQ(testing_support::readFile(path), "");
  // The writer does not create missing folders; it reports failure instead.
  EXPECT_FALSE(map.writeControllerFile(VstPath((testing_support::makeTempFolder("n") + "/no/such/dir/c.ini").c_str()),
                                       targets));
}

TEST_F(ControllerMap, AssigningMovesATargetAndSetAssignmentChecksTheController) {
  // assignController keeps a target on one controller: giving 10000 to controller 20 frees 16.
  map.assignController(10000, 16);
  map.assignController(10000, 20);
  EXPECT_EQ(map.targetOf(16), -1);
  EXPECT_EQ(map.targetOf(20), 10000);
  EXPECT_EQ(map.findController(10000), 20);
  // setAssignment only fills the one entry and does not look for the target elsewhere, so
  // controllers 5 and 9 both hold target 7 afterwards.
  map.setAssignment(5, 7);
  map.setAssignment(9, 7);
  EXPECT_EQ(map.findController(7), 5) << "the lowest controller wins";
  // Controller -1 means none: every controller that held the target is freed, here both 5 and 9.
  map.assignController(7, -1);
  EXPECT_EQ(map.findController(7), -1);
  EXPECT_EQ(map.targetOf(9), -1);

  MidiControllerMap clean;
  // A controller outside 0 to 127 is handed back as the result, and the map keeps its entries and
  // its unchanged state.
  EXPECT_EQ(clean.setAssignment(128, 3), 128);
  EXPECT_EQ(clean.setAssignment(-1, 3), -1);
  EXPECT_FALSE(clean.isDirty());
  for (int32_t c = 0; c < 128; ++c) EXPECT_EQ(clean.targetOf(c), -1);
}

TEST_F(ControllerMap, TheAudioThreadSetsTheTargetUnlessItsInstanceIsBusy) {
  map.assignDefaults();
  map.setAssignment(7, 12);
  std::atomic<bool> busy{false};
  // The result is the target that was set, or -1 if nothing was. Controller values are divided by
  // 127, so 127 gives 1.0 and 64 gives about 0.504.
  EXPECT_EQ(map.applyControllerMap(busy, 0, 18, MidiControllerMap::controllerValue(127), targets), 10002);
  EXPECT_EQ(instrument.lastTarget, 10002);
  EXPECT_FLOAT_EQ(instrument.lastValue, 1.0f);
  EXPECT_EQ(map.applyControllerMap(busy, 0, 7, MidiControllerMap::controllerValue(64), targets), 12);
  EXPECT_FLOAT_EQ(instrument.lastValue, 64.0f / 127.0f);
  // Controller 1 has no target and 200 is no controller; neither reaches the instrument.
  EXPECT_EQ(map.applyControllerMap(busy, 0, 1, 0.5f, targets), -1);
  EXPECT_EQ(map.applyControllerMap(busy, 0, 200, 0.5f, targets), -1);
  // The flag is released after every call so far, including those that set nothing; left set, it
  // would block this instance's later controllers.
  EXPECT_FALSE(busy.load());
  busy = true;
  EXPECT_EQ(map.applyControllerMap(busy, 0, 18, 0.5f, targets), -1);
  // The flag belongs to the instance and not to the map, so another instance can use the same map
  // while the first is busy.
  std::atomic<bool> otherInstance{false};
  EXPECT_EQ(map.applyControllerMap(otherInstance, 0, 18, 0.5f, targets), 10002);
  // Only the calls for 18, 7 and 18 through the other instance count; the unassigned, out-of-range
  // and busy ones do not.
  EXPECT_EQ(instrument.sets, 3);
  EXPECT_FLOAT_EQ(MidiControllerMap::controllerValue(-4), 0.0f);
  EXPECT_FLOAT_EQ(MidiControllerMap::controllerValue(300), 1.0f);
}

// A target change that leads back into the map (through the plug-in's parameter update) is not
// applied a second time.
TEST_F(ControllerMap, ATargetChangeThatReentersTheMapIsSkipped) {
  struct Reentering : NamedInstrument {
    void setParameterFromController(int32_t channel, int32_t parameter, float value, int32_t flag) noexcept override {
      NamedInstrument::setParameterFromController(channel, parameter, value, flag);
      // Uses the same flag and controller as the outer call. If the flag did not stop it, this
      // would set target 30 again and recurse without end.
      inner = map->applyControllerMap(*busy, channel, 4, value, *list);
    }
    MidiControllerMap* map = nullptr;
    std::atomic<bool>* busy = nullptr;
    VsMidiTargetList* list = nullptr;
    // Starts at a value the map does not return here, so the -1 checked below proves that the
    // inner call was made and turned away.
    int32_t inner = 99;
  } reentering;
  PluginParameterTargets list(reentering);
  std::atomic<bool> busy{false};
  // The override uses these pointers unchecked, so they must be set before the first
  // applyControllerMap.
  reentering.map = &map;
  reentering.busy = &busy;
  reentering.list = &list;
  map.setAssignment(4, 30);
  EXPECT_EQ(map.applyControllerMap(busy, 2, 4, 0.5f, list), 30);
  EXPECT_EQ(reentering.inner, -1);
  EXPECT_EQ(reentering.sets, 1);
}


TEST(MidiControllerPreset, ReadsControllerElementsWithClampsAndStartsAfreshAtTheFirst) {
  VsMidiControllerPreset preset;
  // A leftover entry, there to show that the element numbered 0 clears the whole table before its
  // own values are stored.
  preset.targets[50] = 9;
  const char* names[] = {"cc", "param"};
  const char* first[] = {"5", "-3"};
  EXPECT_TRUE(preset.readElement(VstXmlElement(0, "Controller", 2, names, first)));
  EXPECT_EQ(preset.targets[5], 0);
  EXPECT_EQ(preset.targets[50], -1);
  const char* big[] = {"300", "70000"};
  // Element 1 adds to the table without clearing it. Values are held to their ranges: cc 300
  // becomes 127 and param 70000 becomes 65535, as -3 became 0 above.
  EXPECT_TRUE(preset.readElement(VstXmlElement(1, "Controller", 2, names, big)));
  EXPECT_EQ(preset.targets[127], 65535);
  const char* other[] = {"9", "9"};
  // An element with another name is accepted but ignored, so it does not fail the preset.
  EXPECT_TRUE(preset.readElement(VstXmlElement(2, "Something", 2, names, other)));
  EXPECT_EQ(preset.targets[9], -1);
  const char* onlyName[] = {"param"};
  const char* onlyValue[] = {"10002"};
  EXPECT_TRUE(preset.readElement(VstXmlElement(3, "Controller", 1, onlyName, onlyValue)));
  EXPECT_EQ(preset.targets[0], 10002) << "a missing cc reads as 0";
  EXPECT_STREQ(preset.tagName(), "VsMidiControllerPreset");
  // The item is made by its tag name and belongs to the caller, who deletes it; a name that is not
  // this preset's gives null.
  VstPresetItem* made = createMidiControllerPresetItem("VsMidiControllerPreset");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->tagName(), "VsMidiControllerPreset");
  delete made;
  EXPECT_EQ(createMidiControllerPresetItem("Prst"), nullptr);
}

TEST(MidiControllerPreset, WritesOneElementPerAssignedControllerAndTheMapCopiesBothWays) {
  MidiControllerMap map;
  map.setAssignment(7, 12);
  map.setAssignment(81, 10005);
  VsMidiControllerPreset preset;
  map.copyToPreset(preset);
  VstMemoryStream stream;
  VstXmlElementWriter writer(&stream, "  ");
  // Unassigned controllers (-1) are left out, so no element for 0 appears. The cc is padded to
  // three digits, the param is not.
  EXPECT_TRUE(preset.writeElements(writer));
  const std::string text(reinterpret_cast<const char*>(stream.data()), static_cast<size_t>(stream.dataSize()));
  EXPECT_NE(text.find("<Controller cc=\"007\" param=\"12\""), std::string::npos) << text;
  EXPECT_NE(text.find("<Controller cc=\"081\" param=\"10005\""), std::string::npos) << text;
  EXPECT_EQ(text.find("cc=\"000\""), std::string::npos);

  MidiControllerMap other;
  other.copyFromPreset(preset);
  // Taking over a preset counts as a change, so a map with a kept file would write it at the next
  // saveIfChanged.
  EXPECT_TRUE(other.isDirty());
  EXPECT_EQ(other.targetOf(81), 10005);
  EXPECT_EQ(other.targetOf(0), -1);
}

}  // namespace
