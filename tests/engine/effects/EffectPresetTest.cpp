// Effect presets: the store walk, slot capture and apply, the XML and 'Prst' forms.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "engine/effects/VsEffectPreset.h"
#include "support/VstMemoryStream.h"
#include "support/VstPresetStore.h"
#include "support/VstXmlElement.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

namespace {

// Checks effect presets at three levels: walking the stored rows of one effect type, copying a
// slot's parameters into a preset and back, and writing presets out and reading them again as XML
// elements or binary. Tests on the fixture install their own store in the shared type list,
// because the iterator and the slot's search are handed no store and find it through that list.
// The plain tests build presets directly, pass them through a local store or a memory stream, and
// compare what returns with what went in.
class PresetRowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    registeredTypes();
    // The category has to exist before add() can put rows in it. A failed assertion here makes
    // gtest skip the test body, though TearDown still runs.
    ASSERT_TRUE(store.registerCategory(EffectTypeList::kPresetRow, "Effects", createEffectPresetItem));
    EffectTypeList::shared().setPresetStore(&store);
  }
  // The type list outlives the fixture, so it must let go of the store here or it would keep a
  // pointer to a destroyed member.
  void TearDown() override { EffectTypeList::shared().setPresetStore(nullptr); }

  // The preset is handed to the store, and the returned pointer is only for looking at it. The
  // loop does not check the length, so the list must fit the 32 values a preset holds.
  VsEffectPreset* add(const char* entry, const char* effect, std::initializer_list<float> values) {
    auto* preset = new VsEffectPreset(effect, static_cast<int32_t>(values.size()));
    int i = 0;
    for (float v : values) preset->values[i++] = v;
    store.addEntry(EffectTypeList::kPresetRow, entry, preset);
    return preset;
  }

  VstPresetStore store;
};

// The arrays are static so that they outlive the call, but every call overwrites them: use an
// element before making the next one. A null attribute gives an element with no attributes.
VstXmlElement element(int32_t index, const char* name, const char* attribute, const char* value) {
  static const char* names[1];
  static const char* values[1];
  names[0] = attribute;
  values[0] = value;
  return VstXmlElement(index, name, attribute ? 1 : 0, names, values);
}

}  // namespace

TEST_F(PresetRowFixture, IteratorWalksOnlyItsTypeInRowOrder) {
  add("a", "Delay", {0.1f});
  add("b", "Chorus", {0.2f});
  add("c", "Delay", {0.3f});
  // Row 3 holds a preset as the factory makes it, without an effect name given, and it must count
  // for neither type.
  store.addEntry(EffectTypeList::kPresetRow, "empty", createEffectPresetItem(nullptr));
  EffectPresetIterator delays("Delay");
  EXPECT_EQ(delays.count(), 2);
  // Arguments count matches and results are store rows: the Delay presets sit in rows 0 and 2, so
  // match 1 is row 2 and there is no match 2.
  EXPECT_EQ(delays.storeIndexOf(1), 2);
  EXPECT_EQ(delays.storeIndexOf(2), -1);
  EXPECT_EQ(delays.itemAt(2), nullptr);
  ASSERT_NE(delays.nextPreset(), nullptr);
  EXPECT_EQ(delays.presetAt(1)->values[0], 0.3f);
  // The counted walks leave the position where it was.
  EXPECT_EQ(delays.nextPreset()->values[0], 0.3f);
  // Once past the last match the walk stays at its end instead of starting over; reset() is what
  // brings back row 0.
  EXPECT_EQ(delays.nextItem(), nullptr);
  EXPECT_EQ(delays.nextItem(), nullptr);
  delays.reset();
  EXPECT_EQ(delays.nextPreset()->values[0], 0.1f);
  EXPECT_EQ(EffectPresetIterator("Chorus").count(), 1);
}

TEST_F(PresetRowFixture, FindsTheStoredPresetEqualToTheSlot) {
  EffectSlot* slot = EffectTypeList::shared().createByName("Delay");
  ASSERT_NE(slot, nullptr);
  VsEffectPreset state;
  slot->capturePreset(state);
  EXPECT_STREQ(state.effectName, "Delay");
  EXPECT_EQ(state.valueCount, slot->numParameters());
  // Row 0 has the right type but other values, so the search has to compare values to arrive at
  // row 1.
  add("other", "Delay", {0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f});
  auto* second = new VsEffectPreset(state);
  store.addEntry(EffectTypeList::kPresetRow, "same", second);
  EXPECT_EQ(slot->findPresetIndex(), 1);
  // One smallest float step is enough to lose the match, so the comparison has no tolerance.
  slot->setParameter(0, std::nextafter(slot->getParameter(0), 1.0f));
  EXPECT_EQ(slot->findPresetIndex(), -1);
  slot->release();
}

TEST(VsEffectPreset, ApplyRefusesAnotherTypeOrCountAndTellsTheListener) {
  struct Listener : EffectSlotListener {
    int told = 0;
    // Codes are summed rather than overwritten, so a second notice would show up in the total.
    void notify(EffectSlot*, int32_t code) override { told += code; }
  } listener;
  EffectSlot* slot = registeredTypes().createByName("Delay");
  ASSERT_NE(slot, nullptr);
  slot->setListener(&listener);
  VsEffectPreset preset;
  slot->capturePreset(preset);
  preset.values[0] = 0.125f;
  VsEffectPreset wrongName(preset);
  wrongName.setName("Chorus");
  VsEffectPreset wrongCount(preset);
  // One value short is already refused: the count must match exactly, not merely fit.
  wrongCount.valueCount--;
  EXPECT_FALSE(slot->applyPreset(wrongName));
  EXPECT_FALSE(slot->applyPreset(wrongCount));
  EXPECT_NE(slot->getParameter(0), 0.125f);
  EXPECT_EQ(listener.told, 0);
  EXPECT_TRUE(slot->applyPreset(preset));
  EXPECT_EQ(slot->getParameter(0), 0.125f);
  EXPECT_EQ(listener.told, EffectSlot::kPresetApplied);
  slot->release();
}

TEST(VsEffectPreset, XmlElementsByIndex) {
  VsEffectPreset preset;
  EXPECT_TRUE(preset.readElement(element(0, "Effect", "name", "Chorus")));
  EXPECT_TRUE(preset.readElement(element(1, "Param", "value", "0.250000")));
  // Element 0 names the effect and element i fills values[i - 1], so this one lands in values[1].
  EXPECT_TRUE(preset.readElement(element(2, "Param", "value", "2.5")));
  // An element of another name is accepted and ignored; the count stays at 2.
  EXPECT_TRUE(preset.readElement(element(3, "Other", nullptr, nullptr)));
  EXPECT_STREQ(preset.effectName, "Chorus");
  ASSERT_EQ(preset.valueCount, 2);
  EXPECT_EQ(preset.values[0], 0.25f);
  EXPECT_EQ(preset.values[1], 1.0f);  // held to the parameter range
  VsEffectPreset first;
  EXPECT_FALSE(first.readElement(element(0, "Param", "value", "0.5")));
  EXPECT_FALSE(first.readElement(element(32, "Param", "value", "0.5")));
  // Element 31 is the last one taken and belongs to values[30]. Without a value attribute it
  // leaves 0 there.
  EXPECT_TRUE(first.readElement(element(31, "Param", nullptr, nullptr)));
  EXPECT_EQ(first.values[30], 0.0f);
}

TEST(VsEffectPreset, XmlRoundTripThroughTheStore) {
  VstPresetStore store;
  ASSERT_TRUE(store.registerCategory(EffectTypeList::kPresetRow, "Effects", createEffectPresetItem));
  auto* preset = new VsEffectPreset("Stereo Delay", 3);
  // These values are exact in binary and short in decimal, so a text form can return them bit for
  // bit.
  preset->values[0] = 0.5f;
  preset->values[1] = 0.75f;
  preset->values[2] = 0.0625f;
  store.addEntry(EffectTypeList::kPresetRow, "Wide", preset);
  VstMemoryStream file;
  char path[] = "/tmp/varnix_effect_presets_XXXXXX";
  // mkstemp rewrites the X's in place, hence the writable array. Only the name is needed, so the
  // descriptor is closed at once.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  VstPath where(path);
  ASSERT_TRUE(store.save(&where));
  VstPresetStore again;
  ASSERT_TRUE(again.registerCategory(EffectTypeList::kPresetRow, "Effects", createEffectPresetItem));
  ASSERT_TRUE(again.load(&where));
  std::remove(path);
  ASSERT_EQ(again.entryCount(EffectTypeList::kPresetRow), 1);
  const auto* read = static_cast<VsEffectPreset*>(again.entryAt(EffectTypeList::kPresetRow, 0)->item);
  EXPECT_TRUE(read->equals(*preset));
}

TEST(VsEffectPreset, BinaryKeepsThirtyTwoOfFortyAndReadsPastTheRest) {
  VstMemoryStream stream;
  stream.setByteOrder(1);
  stream.writeInt32(VsEffectPreset::kTag);
  stream.writeText("Delay", true);
  stream.writeInt32(40);
  for (int i = 0; i < 40; ++i) stream.writeFloat(static_cast<float>(i) / 40.0f);
  // A marker behind the 40 floats: it reads back correctly only if the 8 surplus values, 32 bytes,
  // were consumed too.
  stream.writeInt32(0x12345678);
  stream.rewind();
  VsEffectPreset preset;
  ASSERT_TRUE(preset.readBinary(stream));
  EXPECT_EQ(preset.valueCount, 32);
  EXPECT_EQ(preset.values[31], 31.0f / 40.0f);
  int32_t after = 0;
  ASSERT_TRUE(stream.readInt32(&after));
  EXPECT_EQ(after, 0x12345678);
}

TEST(VsEffectPreset, BinaryRoundTripAndWrongTag) {
  VsEffectPreset preset("Flanger", 2);
  preset.values[0] = 0.25f;
  preset.values[1] = 1.0f;
  VstMemoryStream stream;
  ASSERT_TRUE(preset.writeBinary(stream));
  // Tag 4, "Flanger" with its terminator 8, count 4, two floats 8: 24 bytes.
  EXPECT_EQ(stream.dataSize(), 4 + 8 + 4 + 8);
  stream.rewind();
  VsEffectPreset back;
  ASSERT_TRUE(back.readBinary(stream));
  EXPECT_TRUE(back.equals(preset));
  back.values[1] = 0.5f;
  EXPECT_FALSE(back.equals(preset));
  VstMemoryStream wrong;
  wrong.writeInt32(0x50727375);
  wrong.rewind();
  EXPECT_FALSE(back.readBinary(wrong));
}
