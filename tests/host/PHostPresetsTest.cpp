// Host preset banks: the global numbering across sub-banks, the stored forms, finding a preset by
// its content, and saving, recalling and deleting presets through the preset files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FClassArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "host/PDeviceNode.h"
#include "host/PPresetBank.h"
#include "host/PPresetChoiceValue.h"

namespace {

CmRef<FAttributes> content(int64_t number) {
  CmRef<FAttributes> preset(new FAttribPreset);
  preset->setInt64("Number", number);
  return preset;
}

// Names count from 1 while contents count from first, so "S 1" in the second sub-bank holds 20.
// The function returns void because a fatal assertion can only be used in such a function.
void savePresets(PPresetBank& bank, const char* stem, int count, int64_t first) {
  for (int i = 0; i < count; ++i) {
    const std::string name = std::string(stem) + " " + std::to_string(i + 1);
    ASSERT_TRUE(bank.savePreset(content(first + i).get(), name.c_str()));
  }
}

// A node with one parameter and the bank as its presets.
class PresetNode : public PDeviceNode {
 public:
  // The bank is borrowed and must outlive the node. The parameter starts at 10, the value the
  // first saved preset is expected to hold.
  explicit PresetNode(PPresetBank* bank) : PDeviceNode("Synth", nullptr, nullptr), bank(bank) {
    level.setValue(10);
  }
  PPresetBank* getPresetBank(CmObject*) override { return bank; }
  // The node describes its parameters through three questions: how many there are, which tag
  // belongs to an index, and which value belongs to a tag. Index 0 has tag 1, other indices answer
  // -1, and unknown codes give 0.
  intptr_t requestInfo(int32_t code, int32_t argument, const char*) override {
    if (code == kCountParameters) return 1;
    if (code == kParameterTag) return argument == 0 ? 1 : -1;
    // The value's address is passed through the integer result. The node still owns the value, so
    // whoever asks can read and change it but must not free it.
    if (code == kValueOfTag && argument == 1) return reinterpret_cast<intptr_t>(&level);
    return 0;
  }
  UIntValue level{0, 100};

 private:
  PPresetBank* bank;
};

TEST(PHostPresets, PresetsAreNumberedDepthFirstAcrossSubBanks) {
  PHostPresets bank("Pads", 1, "Numbering", nullptr);
  savePresets(bank, "Own", 3, 0);
  PPresetBank* first = bank.createSubBank("First");
  PPresetBank* second = bank.createSubBank("Second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  savePresets(*first, "F", 2, 10);
  savePresets(*second, "S", 4, 20);

  // The bank's own presets take numbers 0 to 2, First has 3 and 4, and Second has 5 to 8.
  EXPECT_EQ(bank.countAllPresets(), 9);
  EXPECT_EQ(first->getFirstGlobalIndex(), 3);
  EXPECT_EQ(second->getFirstGlobalIndex(), 5);
  // Local index 3 in Second is 5 + 3 = 8. Index 4 is past its last preset and has no global
  // number.
  EXPECT_EQ(second->getGlobalIndex(3), 8);
  EXPECT_EQ(second->getGlobalIndex(4), -1);
  PPresetBank* found = nullptr;
  int32_t local = -1;
  // Going back, 5 less the three own presets and the two of First leaves local index 0 in Second.
  // In the same way 4 becomes index 1 in First.
  ASSERT_TRUE(bank.findGlobalIndex(5, found, local));
  EXPECT_EQ(found, second);
  EXPECT_EQ(local, 0);
  ASSERT_TRUE(bank.findGlobalIndex(4, found, local));
  EXPECT_EQ(found, first);
  EXPECT_EQ(local, 1);
  // 9 is the first number past the end.
  EXPECT_FALSE(bank.findGlobalIndex(9, found, local));
  EXPECT_FALSE(bank.findGlobalIndex(-1, found, local));

  // A bank restored from its attributes finds its sub-banks in the sub-folders again.
  FAttributes stored;
  bank.storeAttributes(stored);
  EXPECT_STREQ(stored.getString("Bank ID"), "Numbering");
  PHostPresets restored;
  ASSERT_TRUE(restored.loadAttributes(stored));
  EXPECT_STREQ(restored.getName().text(), "Pads");
  EXPECT_EQ(restored.getStorageType(), 1);
  ASSERT_EQ(restored.countSubBanks(), 2);
  std::vector<std::string> names;
  for (int32_t i = 0; i < restored.countSubBanks(); ++i) names.push_back(restored.getSubBank(i)->getName().text());
  // The sub-banks come back in the order in which the folders are found, which need not be the
  // order of creation, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(restored.countAllPresets(), 9);
}

TEST(PHostPresets, BinaryFormRoundTripsAndANewerVersionIsRefusedWithoutChange) {
  PHostPresets bank("Leads", 3, "Binary", nullptr);
  FMemoryStream stream;
  {
    // The inner block ends the writing archive before the stream is rewound and read again.
    FClassArchive archive(&stream, true);
    ASSERT_TRUE(bank.storeToArchive(archive));
  }
  stream.rewind();
  PHostPresets back;
  {
    FClassArchive archive(&stream, false);
    ASSERT_TRUE(back.loadFromArchive(archive));
  }
  EXPECT_STREQ(back.getName().text(), "Leads");
  EXPECT_EQ(back.getStorageType(), 3);
  EXPECT_STREQ(back.getBankID(), "Binary");

  FMemoryStream newer;
  // The version number comes first, followed by name, storage type and bank ID. The rest is
  // written in the usual form, so the refusal can only be due to the version.
  newer.writeInt32(PHostPresets::kFirstUnknownVersion);
  CmCharString("Other").writeTo(newer);
  newer.writeInt32(9);
  CmCharString("Elsewhere").writeTo(newer);
  newer.rewind();
  FClassArchive archive(&newer, false);
  EXPECT_FALSE(back.loadFromArchive(archive));
  // The bank keeps the values from the earlier load, so a refused archive leaves no half-read
  // mixture behind.
  EXPECT_STREQ(back.getName().text(), "Leads");
  EXPECT_EQ(back.getStorageType(), 3);
  EXPECT_STREQ(back.getBankID(), "Binary");
}

TEST(PHostPresets, PresetEqualInContentIsFoundThoughAnotherObject) {
  PHostPresets bank("Keys", 0, "Content", nullptr);
  savePresets(bank, "K", 4, 100);
  CmRef<FAttributes> probe = content(102);
  // The probe is a new object that was never saved. It matches the third preset, 100 + 2, by its
  // content alone.
  EXPECT_EQ(bank.indexOfPreset(probe.get()), 2);
  EXPECT_STREQ(bank.getNameOfPreset(probe.get()), bank.getPresetName(2));
  CmRef<FAttributes> missing = content(7);
  EXPECT_EQ(bank.indexOfPreset(missing.get()), -1);
  EXPECT_EQ(bank.indexOfPreset(nullptr), -1);
  EXPECT_EQ(bank.getNameOfPreset(missing.get()), nullptr);

  CmArray none(0, 10);
  EXPECT_FALSE(bank.deletePresets(none));
  CmArray some(0, 10);
  // The CmRefs own these presets, so the array must only share them and not delete them at its
  // end.
  some.setOwnership(kCmShared);
  some.append(probe.get());
  some.append(missing.get());  // no index: passed over
  // The call reports success although one entry was not found. The empty list above returns false,
  // since there was nothing to delete.
  EXPECT_TRUE(bank.deletePresets(some));
  EXPECT_EQ(bank.countPresets(), 3);
  EXPECT_EQ(bank.indexOfPreset(probe.get()), -1);
}

TEST(PHostPresets, SaveRecallAndDeleteThroughThePresetFiles) {
  PHostPresets bank("Synth Sounds", 0, "Recall", nullptr);
  PresetNode node(&bank);
  ASSERT_TRUE(bank.savePreset(&node, "Quiet"));
  node.level.setValue(90);
  ASSERT_TRUE(bank.savePreset(&node, "Loud"));
  ASSERT_EQ(bank.countPresets(), 2);
  EXPECT_FALSE(bank.savePreset(nullptr, "Nothing"));

  // The order of the presets in the list is not taken for granted, so the index of "Quiet" is
  // looked up. The other preset is then 1 - quiet.
  const int32_t quiet = std::string(bank.getPresetName(0)) == "Quiet" ? 0 : 1;
  ASSERT_TRUE(bank.recallPreset(quiet, &node));
  EXPECT_EQ(node.level.getValue(), 10);
  ASSERT_NE(node.getPresetValue(), nullptr);
  // Recalling also moves the node's preset value to the recalled index, so the shown name follows.
  EXPECT_EQ(node.getPresetValue()->getValue(), quiet);
  CmStr shown;
  node.getPresetValue()->toString(shown);
  EXPECT_STREQ(shown.text(), "Quiet");
  EXPECT_FALSE(bank.recallPreset(quiet, nullptr));
  EXPECT_FALSE(bank.recallPreset(7, &node));

  // Choosing through the node's preset value recalls the preset onto the node.
  node.getPresetValue()->editValue(1 - quiet);
  EXPECT_EQ(node.level.getValue(), 90);

  // The node holds 90 at this point. Overwriting replaces the preset in its place, so the count
  // stays at 2.
  ASSERT_TRUE(bank.overwritePreset(quiet, &node, "Quiet"));
  EXPECT_EQ(bank.countPresets(), 2);
  ASSERT_TRUE(bank.deletePreset(0));
  // Index 0 again: after the first deletion the other preset has moved down to it.
  ASSERT_TRUE(bank.deletePreset(0));
  EXPECT_EQ(bank.countPresets(), 0);
  EXPECT_FALSE(bank.deletePreset(0));

  // A bank ID from a stored tree names one folder below the presets; others get no list.
  for (const char* id : {"../Escape", "a/b", "..", "C:\\Presets"}) {
    SCOPED_TRACE(id);
    PHostPresets outside("Outside", 0, id, nullptr);
    // IDs with a path separator or a step to the parent folder could lead out of the presets
    // folder. Such a bank gets no list, and saving then fails instead of writing somewhere else.
    EXPECT_EQ(outside.getPresetList(), nullptr);
    EXPECT_FALSE(outside.savePreset(&node, "Escaped"));
  }

  // A bank built without an ID has no list either. Saving and creating sub-banks fail, and
  // counting gives 0.
  PHostPresets listless;
  EXPECT_FALSE(listless.savePreset(&node, "No list"));
  EXPECT_EQ(listless.createSubBank("Sub"), nullptr);
  EXPECT_EQ(listless.countPresets(), 0);
}

}  // namespace
