// Colour sets: reading out of range, names, the change flags and deferred announcements,
// defaults, lightness and saturation, and the archive and attribute forms.
#include "framework/ui/graphics/UColorSet.h"

#include <gtest/gtest.h>

#include "framework/core/FAttributes.h"
#include "framework/ui/graphics/UColor.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"

namespace graphics_test {
namespace {

// Changes a small set step by step while a dependent records the change bits it sees at each
// announcement. Bit 0x02 stands for a changed entry, 0x04 for a changed number of entries and 0x08
// for a new set name; the set clears them once it has announced. The remaining tests read entries
// by index, name and colour, and put a set through its archive and attribute forms, including
// damaged or incomplete data.
class UColorSetTest : public GraphicsTest {};

// Counts the set's announcements and remembers its change flags at each.
class Listener : public CmObject {
 public:
  // Registers with the set and signs off in the destructor, so a listener must be declared after
  // its set and destroyed before it.
  explicit Listener(UColorSet& set) : set(set) { set.addDependent(this); }
  ~Listener() override { set.removeDependent(this); }
  void update(CmObject* changed, int32_t code) override {
    EXPECT_EQ(changed, &set);
    EXPECT_EQ(code, 1);
    // The bits have to be read during the announcement, because the set clears them afterwards.
    // The mask 0x0E keeps 0x02, 0x04 and 0x08 and drops the other flags.
    flags.push_back(set.getFlags() & 0x0E);
  }
  UColorSet& set;
  std::vector<int32_t> flags;
};

UColorSet threeColours() {
  UColorSet set("Basics");
  // Index -1 appends, so the entries end up at 0, 1 and 2.
  set.insert("red", UColor(0xFF0000u), -1);
  set.insert("green", UColor(0x00FF00u), -1);
  set.insert("blue", UColor(0x0000FFu), -1);
  return set;
}

TEST_F(UColorSetTest, ReadingOutOfRangeGivesWhiteAndAFixedText) {
  UColorSet set = threeColours();
  EXPECT_EQ(set.getCount(), 3);
  EXPECT_EQ(set.getColor(1).toRgb(), 0x00FF00u);
  EXPECT_TRUE(set.getColor(-1).isEqual(UColor::named(UColor::kWhite)));
  EXPECT_TRUE(set.getColor(3).isEqual(UColor::named(UColor::kWhite)));
  EXPECT_STREQ(set.getName(2), "blue");
  EXPECT_STREQ(set.getName(3), "Index out of range!");
  EXPECT_STREQ(set.getName(-1), "Index out of range!");
  // getColor returns a reference to one shared object, so a caller that needs two colours at once
  // must copy the first.
  UColor& first = set.getColor(0);
  set.getColor(2);
  EXPECT_EQ(first.toRgb(), 0x0000FFu) << "one shared result, overwritten by the next call";
  EXPECT_STREQ(set.getSetName(), "Basics");
  EXPECT_STREQ(UColorSet().getSetName(), "");
}

TEST_F(UColorSetTest, NamesFindTheLastMatchAndColoursTheFirst) {
  UColorSet set = threeColours();
  set.insert("red", UColor(0x800000u), -1);
  // Inserting at 0 moves the others up by one: red is now at 1 and 4, blue at 3, and the new entry
  // has the same colour as blue.
  set.insert("first", UColor(0x0000FFu), 0);
  int32_t index = 99;
  EXPECT_TRUE(set.findName("red", index));
  EXPECT_EQ(index, 4) << "the second of the two";
  EXPECT_FALSE(set.findName("violet", index));
  // A failed search overwrites the index with -1 and does not leave the 4 from before.
  EXPECT_EQ(index, -1);
  EXPECT_EQ(set.getColorByName("red").toRgb(), 0x800000u);
  EXPECT_TRUE(set.getColorByName("violet").isEqual(UColor::named(UColor::kWhite)));
  // Entries 0 and 3 are both this blue, and the lower index wins.
  EXPECT_EQ(set.indexOfColor(UColor(0x0000FFu)), 0);
  EXPECT_EQ(set.indexOfColor(UColor(0x0000FEu)), -1);
  UColor relative;
  // A COLORREF holds blue in its third byte, so this is the same blue as entry 0; only the kind in
  // the top byte differs.
  relative.fromColorRef(0x02FF0000);
  EXPECT_EQ(set.indexOfColor(relative), -1) << "colours compare with their kind";

  // Writing by name picks the same entry as reading by name, the last match at 4, and leaves the
  // red at 1 alone.
  set.setColorByName("red", UColor(0x010101u));
  EXPECT_EQ(set.getColor(4).toRgb(), 0x010101u);
  EXPECT_EQ(set.getColor(1).toRgb(), 0xFF0000u);
  // A position past the end appends, here at index 5.
  set.insert("end", UColor(0u), 99);
  EXPECT_STREQ(set.getName(5), "end");
}

TEST_F(UColorSetTest, EveryChangeAnnouncesItselfUnlessDeferred) {
  UColorSet set = threeColours();
  // Attached after the set is filled, so the three insertions are not recorded.
  Listener listener(set);
  set.setColor(0, UColor(0x111111u));
  set.setEntryName(1, "lime");
  set.setSetName("Renamed");
  set.insert("x", UColor(0u), 0);
  set.removeAt(0);
  // Changing a colour or an entry's name gives 0x02, the set's name 0x08, and inserting or
  // removing 0x04.
  EXPECT_EQ(listener.flags, (std::vector<int32_t>{0x02, 0x02, 0x08, 0x04, 0x04}));
  EXPECT_EQ(set.getFlags() & 0x0E, 0) << "cleared after each announcement";

  listener.flags.clear();
  set.setColor(7, UColor(0u));
  // The insertion and removal above cancel out, so the set has three entries again and 3 is one
  // past the end.
  set.removeAt(3);
  set.setColorByName("violet", UColor(0u));
  EXPECT_TRUE(listener.flags.empty()) << "out of range or absent: nothing";
  set.setEntryName(9, "nowhere");
  EXPECT_EQ(listener.flags, (std::vector<int32_t>{0x02})) << "a name set out of range still counts";

  listener.flags.clear();
  set.setDeferred(true);
  set.setColor(0, UColor(1u));
  set.setColor(1, UColor(2u));
  set.setColor(2, UColor(3u));
  EXPECT_TRUE(listener.flags.empty());
  set.setDeferred(false);
  // The three deferred changes collect in the flags and go out as one announcement when the
  // deferral ends.
  EXPECT_EQ(listener.flags, (std::vector<int32_t>{0x02}));
  // Nothing is pending any more, so ending the deferral again announces nothing.
  set.setDeferred(false);
  EXPECT_EQ(listener.flags.size(), 1u);

  listener.flags.clear();
  set.removeAll();
  EXPECT_EQ(set.getCount(), 0);
  EXPECT_EQ(listener.flags, (std::vector<int32_t>{0x04})) << "one announcement for the whole removal";
  set.removeAll();
  EXPECT_EQ(listener.flags.size(), 1u) << "an empty set has nothing to remove";
}

TEST_F(UColorSetTest, RestoringDefaultsAnnouncesOnce) {
  UColorSet set = threeColours();
  // Takes a copy of the entries; the edits that follow do not reach the defaults.
  set.storeAsDefaults();
  set.setColor(0, UColor(0x123456u));
  set.setEntryName(2, "navy");
  Listener listener(set);
  set.restoreDefaults();
  EXPECT_EQ(set.getCount(), 3);
  EXPECT_EQ(set.getColor(0).toRgb(), 0xFF0000u);
  EXPECT_STREQ(set.getName(2), "blue");
  EXPECT_EQ(listener.flags, (std::vector<int32_t>{0x02})) << "the same count: entries changed only";

  listener.flags.clear();
  set.insert("extra", UColor(0u), -1);
  // The insertion made its own announcement, which is dropped here so that only the one from
  // restoreDefaults is left to check.
  listener.flags.clear();
  set.restoreDefaults();
  EXPECT_EQ(set.getCount(), 3);
  EXPECT_STREQ(set.getName(0), "red");
  // Going from four entries back to three reports the count alone, without 0x02.
  EXPECT_EQ(listener.flags, (std::vector<int32_t>{0x04}));

  listener.flags.clear();
  set.setDeferred(true);
  // restoreDefaults must not end a deferral that its caller began; the pending change goes out
  // only when the caller ends it.
  set.restoreDefaults();
  EXPECT_TRUE(listener.flags.empty()) << "a deferral on entry stays";
  set.setDeferred(false);
  EXPECT_EQ(listener.flags.size(), 1u);
}

TEST_F(UColorSetTest, LightnessAndSaturationMoveEveryEntryWithinRange) {
  UColorSet set;
  UColor light(0u);
  light.setHls(0, 240, 255);
  set.insert("light", light, -1);
  UColor dark(0u);
  dark.setHls(85, 20, 100);
  set.insert("dark", dark, -1);
  Listener listener(set);
  // Reads the values back from the stored colour, so they carry the rounding of the conversion.
  auto hls = [&](int32_t index) {
    int32_t h, l, s;
    set.getColor(index).getHls(h, l, s);
    return std::vector<int32_t>{h, l, s};
  };
  set.lighten(40);
  // 240 + 40 would be 280 and is held at 255.
  EXPECT_EQ(hls(0)[1], 255);
  EXPECT_EQ(listener.flags.size(), 2u) << "one announcement per entry";
  // The dark entry goes from 20 to 60, and 60 - 80 is held at 0. The light one drops from 255 to
  // 175, which leaves room for saturation to show in the next step.
  set.darken(80);  // the dark entry was lifted by 40 too
  EXPECT_EQ(hls(1)[1], 0);
  set.saturate(255);
  // Not tested for exactly 255, since the conversion to RGB and back may lose a little.
  EXPECT_GT(hls(0)[2], 250);
  set.desaturate(300);
  EXPECT_EQ(hls(0)[2], 0);
  EXPECT_EQ(hls(1)[2], 0);
  // Four calls over two entries make eight announcements.
  EXPECT_EQ(listener.flags.size(), 8u);
}

UColorSet storedSet() {
  UColorSet set("Set");
  set.insert("a", UColor(0x010203u), -1);
  set.insert("b", UColor(0xFFFFFFu), -1);
  // Stored before the removal, so the defaults hold two entries and the set itself one; a reader
  // that mixed up the two lists would be noticed.
  set.storeAsDefaults();
  set.removeAt(1);
  set.setFixedSize(true);
  return set;
}

TEST_F(UColorSetTest, ArchiveHoldsNameEntriesDefaultsAndTheFixedFlag) {
  const UColorSet set = storedSet();
  ByteBuilder expected;
  // The name comes first, then the count with its entries, then the same for the defaults, and the
  // fixed flag as 16 bits at the end.
  expected.str("Set").i32(1).str("a").i32(0x010203);
  expected.i32(2).str("a").i32(0x010203).str("b").i32(0xFFFFFF).i16(1);
  EXPECT_EQ(hex(ownArchiveForm(set)), hex(expected.out));

  CmRef<CmObject> back = roundTripByClass(set, true);
  ASSERT_TRUE(back);
  auto* read = static_cast<UColorSet*>(back.get());
  EXPECT_STREQ(read->getSetName(), "Set");
  ASSERT_EQ(read->getCount(), 1);
  EXPECT_EQ(read->getColor(0).toRgb(), 0x010203u);
  EXPECT_TRUE(read->isFixedSize());
  // The defaults are not visible directly, so restoring them shows that both entries were read.
  read->restoreDefaults();
  ASSERT_EQ(read->getCount(), 2);
  EXPECT_STREQ(read->getName(1), "b");
}

TEST_F(UColorSetTest, ArchiveCountsBeyondTheDataFailTheRead) {
  struct Case {
    const char* what;
    uint32_t count;
    bool withEntry;
  };
  const Case cases[] = {
      {"negative", 0xFFFFFFFFu, true},
      {"more than the bytes left", 1000000, true},
      {"one entry too many", 2, true},
  };
  for (const Case& c : cases) {
    ByteBuilder b;
    b.str("Set").i32(c.count);
    if (c.withEntry) b.str("a").i32(0x010203);
    // Only six bytes follow the single entry, so a second one announced by the count cannot be
    // read from them.
    b.i32(0).i16(0);
    // A set with contents of its own shows that a failed read changes nothing: name and entry must
    // survive.
    UColorSet set("Kept");
    set.insert("kept", UColor(0u), -1);
    EXPECT_FALSE(loadOwnForm(set, b.out)) << c.what;
    EXPECT_STREQ(set.getSetName(), "Kept") << c.what;
    EXPECT_EQ(set.getCount(), 1) << c.what;
  }
}

TEST_F(UColorSetTest, AttributesHoldGroupsAndTheFixedSize) {
  const UColorSet set = storedSet();
  FAttributes attributes;
  ASSERT_TRUE(set.storeAttributes(attributes));
  EXPECT_STREQ(attributes.getString("SetName"), "Set");
  // The list's key is the fixed word Set and does not come from the set's name, which happens to
  // be the same here.
  EXPECT_EQ(attributes.getListCount("Set"), 1);
  EXPECT_EQ(attributes.getListCount("DefSet"), 2);
  EXPECT_EQ(attributes.getInt64("FixedSize"), 1);
  UColorSet back;
  ASSERT_TRUE(back.loadAttributes(attributes));
  EXPECT_STREQ(back.getSetName(), "Set");
  ASSERT_EQ(back.getCount(), 1);
  EXPECT_STREQ(back.getName(0), "a");
  EXPECT_EQ(back.getColor(0).toRgb(), 0x010203u);
  EXPECT_TRUE(back.isFixedSize());

  UColorSet unfixed = storedSet();
  unfixed.setFixedSize(false);
  FAttributes noFlag;
  unfixed.storeAttributes(noFlag);
  // A flag that is off is left out of the attributes and not stored as 0.
  EXPECT_FALSE(noFlag.hasAttribute("FixedSize"));

  struct Case {
    bool present;
    int64_t value;
    bool fixed;
  };
  // Absent, -1 and 0 all mean not fixed, while 3 means fixed, so the value is not simply tested
  // for being other than 0.
  for (const Case& c : {Case{false, 0, false}, Case{true, -1, false}, Case{true, 0, false}, Case{true, 3, true}}) {
    FAttributes stored;
    if (c.present) stored.setInt64("FixedSize", c.value);
    // Starts out fixed, so the cases that expect false prove that loading clears the flag, even
    // when the attribute is absent.
    UColorSet restored = storedSet();
    restored.loadAttributes(stored);
    EXPECT_EQ(restored.isFixedSize(), c.fixed) << c.present << " " << c.value;
    EXPECT_EQ(restored.getCount(), 0) << "restoring empties the set";
    EXPECT_STREQ(restored.getSetName(), "Set") << "without SetName the name stays";
  }
}

TEST_F(UColorSetTest, IncompleteGroupsAreSkipped) {
  FAttributes stored;
  // A null argument leaves that attribute out, which is how the incomplete groups are made.
  auto group = [](const char* name, const int64_t* color) {
    auto* g = new FAttributes;
    if (name) g->setString("Name", name);
    if (color) g->setInt64("Color", *color);
    return g;
  };
  const int64_t red = 0xFF0000;
  stored.appendAttributesToList("Set", group("no colour", nullptr));
  stored.appendAttributesToList("Set", group("red", &red));
  stored.appendAttributesToList("Set", group(nullptr, &red));
  stored.appendAttributesToList("DefSet", group(nullptr, &red));
  UColorSet set;
  ASSERT_TRUE(set.loadAttributes(stored));
  // Only the group with both a name and a colour becomes an entry.
  ASSERT_EQ(set.getCount(), 1);
  EXPECT_STREQ(set.getName(0), "red");
  set.restoreDefaults();
  // The one default group has no name and was skipped too, so restoring leaves the set empty.
  EXPECT_EQ(set.getCount(), 0);
}

}  // namespace
}  // namespace graphics_test
