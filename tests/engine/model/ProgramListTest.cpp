// The program list: stepping orders, per-key order, switch keys, the chord window and the
// stream form of every stored version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/model/ProgramList.h"
#include "engine/model/ProgramNode.h"
#include "support/VstMemoryStream.h"
#include "tests/engine/model/ModelFixtures.h"

namespace {

// The values differ from the indices, so a mix-up of the two shows. Adding also moves the
// position: afterwards the last entry, index 2, is the current one.
void addThree(ProgramList& list) {
  list.addEntry("Soft", 10);
  list.addEntry("Mid", 20);
  list.addEntry("Hard", 30);
}

// Plays a run of notes on one key and returns the values in order. Each call changes the list, so
// a second run goes on where the first one stopped.
std::vector<int32_t> play(ProgramList& list, int32_t notes, int32_t key = 60) {
  std::vector<int32_t> values;
  for (int32_t i = 0; i < notes; ++i) values.push_back(list.nextValue(key));
  return values;
}

TEST(ProgramList, StepsForwardsFromTheLastAddedEntryThenFromTheStartAfterAReset) {
  ProgramList list;
  addThree(list);
  // The entry in line is returned first and the step comes after it. Adding left the list on 30,
  // so 30 sounds before the order wraps round to 10.
  EXPECT_EQ(play(list, 4), (std::vector<int32_t>{30, 10, 20, 30}));
  list.resetOrder();
  EXPECT_EQ(play(list, 4), (std::vector<int32_t>{10, 20, 30, 10}));
}

TEST(ProgramList, StepsBackwardsAndAtRandomWithinTheList) {
  ProgramList list;
  addThree(list);
  list.setOrder(ProgramList::kBackwards);
  // The same start on 30 now steps down, and from the first entry it wraps to the last: 30, 20,
  // 10, 30.
  EXPECT_EQ(play(list, 4), (std::vector<int32_t>{30, 20, 10, 30}));
  list.setOrder(ProgramList::kRandom);
  // Only membership is checked, not the spread of the values, so the result does not hang on the
  // draw.
  for (int32_t value : play(list, 50)) EXPECT_TRUE(value == 10 || value == 20 || value == 30) << value;
}

TEST(ProgramList, PerKeyOrderWalksEachKeyFromItsOwnPosition) {
  ProgramList list;
  addThree(list);
  list.setPerKey(true);
  // Puts the keys back on the first entry, since adding had left the position on the last one.
  list.resetOrder();
  EXPECT_EQ(list.nextValue(60), 10);
  EXPECT_EQ(list.nextValue(60), 20);
  // Key 62 begins at 10 although key 60 has already taken 10 and 20, and neither key moves the
  // other on afterwards.
  EXPECT_EQ(list.nextValue(62), 10);
  EXPECT_EQ(list.nextValue(60), 30);
  EXPECT_EQ(list.nextValue(62), 20);
}

TEST(ProgramList, DefaultSwitchKeysToggleHoldAndPerKeyAndReset) {
  ProgramList list;
  addThree(list);
  list.resetOrder();
  EXPECT_EQ(list.nextValue(60), 10);
  // Key 1 is both the hold-on and the hold-off key, so it toggles.
  EXPECT_TRUE(list.handleSwitchKey(1, 0));
  EXPECT_TRUE(list.isHold());
  // True means the call has dealt with the key and the order must not advance, which holds for a
  // switch key and also for a plain note while hold is on. False means the note is free to advance
  // the list.
  EXPECT_TRUE(list.handleSwitchKey(60, 10));  // held: the note does not advance
  // The reading from before the hold left 20 in line, and hold repeats that entry and does not go
  // back to the 10 that sounded last.
  EXPECT_EQ(play(list, 2), (std::vector<int32_t>{20, 20}));
  EXPECT_TRUE(list.handleSwitchKey(1, 20));
  EXPECT_FALSE(list.isHold());
  EXPECT_FALSE(list.handleSwitchKey(60, 30));
  EXPECT_TRUE(list.handleSwitchKey(2, 40));
  EXPECT_TRUE(list.isPerKey());
  // Switching to per-key order also restarts it: 20 was in line, and now it is index 0 again.
  EXPECT_EQ(list.getNext(), 0);
  list.nextValue(60);
  EXPECT_TRUE(list.handleSwitchKey(0, 50));
  EXPECT_EQ(list.nextValue(60), 10);
}

TEST(ProgramList, SeparateHoldKeysSetAndClearAndAResetKeyThatIsAlsoHoldOnlyResets) {
  ProgramList list;
  addThree(list);
  // The arguments are the reset, hold-on, hold-off and per-key toggle keys, in that order.
  list.setSwitchKeys(0, 5, 6, 7);
  EXPECT_TRUE(list.handleSwitchKey(5, 0));
  // A second press must leave hold on. With separate keys this one only sets, where a shared key
  // would have toggled hold off again.
  EXPECT_TRUE(list.handleSwitchKey(5, 0));
  EXPECT_TRUE(list.isHold());
  EXPECT_TRUE(list.handleSwitchKey(6, 0));
  EXPECT_FALSE(list.isHold());
  // One key now has three roles. Reset is looked at first and ends the call, so the hold state
  // does not change.
  list.setSwitchKeys(9, 9, 9, 7);
  EXPECT_TRUE(list.handleSwitchKey(9, 0));
  EXPECT_FALSE(list.isHold());
}

TEST(ProgramList, NotesInsideTheWindowCountAsOneChord) {
  ProgramList list;
  addThree(list);
  list.setWindowMs(50);
  // The first note advances even right at the start of time.
  EXPECT_FALSE(list.handleSwitchKey(60, 10));
  // The window runs from the note that opened it and not from the latest one. Time 40 is 30 ms
  // after 10 and belongs to the chord. Time 90 is 80 ms after 10 and opens a new one, although it
  // is only 50 ms after the second note. Time 140 is exactly 50 ms after 90 and still counts as
  // inside.
  EXPECT_TRUE(list.handleSwitchKey(64, 40));
  EXPECT_FALSE(list.handleSwitchKey(67, 90));
  EXPECT_TRUE(list.handleSwitchKey(67, 140));
  // A clock that went backwards is outside the window.
  EXPECT_FALSE(list.handleSwitchKey(67, 20));
}

TEST(ProgramList, SelectByValueMakesTheEntryCurrentForEveryKey) {
  ProgramList list;
  addThree(list);
  list.setPerKey(true);
  // An unknown value is answered with false, and the selection that follows works as usual.
  EXPECT_FALSE(list.selectByValue(99));
  ASSERT_TRUE(list.selectByValue(20));
  EXPECT_EQ(list.getCurrent(), 1);
  // Keys 40 and 90 have not played yet, and both still start on the selected entry and not on the
  // first.
  EXPECT_EQ(list.nextValue(40), 20);
  EXPECT_EQ(list.nextValue(90), 20);
}

TEST(ProgramList, RemovingTheCurrentEntryKeepsAValidPosition) {
  ProgramList list;
  addThree(list);
  ASSERT_EQ(list.getCurrent(), 2);
  ProgramListEntry taken;
  // The removed entry is handed out through the pointer, which may be left out, as in the call
  // with index 5. The current index would now point past the end, so it falls back from 2 to 1.
  ASSERT_TRUE(list.removeEntry(2, &taken));
  EXPECT_EQ(taken.name, "Hard");
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.getCurrent(), 1);
  EXPECT_EQ(list.getNext(), 1);
  EXPECT_FALSE(list.removeEntry(5));
  EXPECT_EQ(list.entryAt(5), nullptr);
  list.clearEntries();
  // With no entries left there is nothing to step through, and -1 stands for no value.
  EXPECT_EQ(list.nextValue(60), -1);
}

// The stream form as an older writer made it: version, then a sized section.
std::vector<uint8_t> storedList(int32_t version, const std::vector<std::pair<std::string, int16_t>>& entries,
                                bool withTail) {
  VstMemoryStream stream;
  stream.writeInt32(version);
  const int64_t sizeAt = stream.tell();
  // Placeholder for the section size, which is known only once the rest has been written.
  stream.writeInt32(0);
  stream.writeInt16(1);   // enabled
  stream.writeInt16(0);   // hold
  stream.writeInt32(1);   // backwards
  stream.writeInt32(25);  // window
  stream.writeInt16(11);  // reset key
  stream.writeInt16(12);  // hold-on key
  stream.writeInt32(static_cast<int32_t>(entries.size()));
  for (const auto& [name, value] : entries) {
    stream.writeInt32(static_cast<int32_t>(name.size()));
    stream.writeFully(name.data(), static_cast<int64_t>(name.size()));
    stream.writeInt16(value);
  }
  // Each version only appends fields after the entries: 3 adds the hold-off key, 4 adds the
  // per-key toggle key and the per-key state. A reader can therefore stop early for an older
  // version.
  if (version >= 3) stream.writeInt16(13);
  if (version >= 4) {
    stream.writeInt16(14);
    stream.writeInt32(1);
  }
  if (withTail) stream.writeInt32(0x7777);  // something a newer writer added
  const int64_t end = stream.tell();
  stream.seek(sizeAt, 0);
  // The size counts neither the version nor the size field itself. A version 4 record with one
  // entry "A" ends at byte 43, which gives 43 - 4 - 4 = 35.
  stream.writeInt32(static_cast<int32_t>(end - sizeAt - 4));
  stream.seek(end, 0);
  stream.writeInt32(0x5A5A5A5A);  // what follows the record
  // The two pointers pick the range constructor of the vector, which copies the bytes out before
  // the local stream goes away.
  return {stream.data(), stream.data() + stream.dataSize()};
}

TEST(ProgramList, ReadsEveryStoredVersionAndLandsAfterTheRecord) {
  struct Case {
    int32_t version;
    int16_t holdOff, perKeyToggle;
    bool perKey;
  };
  // Fields a version lacks must fall back to the defaults: version 2 gets hold-off key 1 and
  // toggle key 2, version 3 brings its own 13 but still gets 2, and version 4 brings all of them.
  for (const Case& c : {Case{2, 1, 2, false}, Case{3, 13, 2, false}, Case{4, 13, 14, true}}) {
    SCOPED_TRACE(c.version);
    // Only the version 3 record has the extra tail, so its reader must use the stored size to find
    // the end and not the last field it knows.
    std::vector<uint8_t> bytes = storedList(c.version, {{"A", 36}, {"B", 38}}, c.version == 3);
    VstMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    ProgramList list;
    list.addEntry("Kept", 5);  // reading appends
    ASSERT_TRUE(list.read(stream));
    int32_t after = 0;
    ASSERT_TRUE(stream.readInt32(&after));
    EXPECT_EQ(after, 0x5A5A5A5A);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.entryAt(0)->name, "Kept");
    EXPECT_EQ(list.entryAt(2)->name, "B");
    EXPECT_EQ(list.entryAt(2)->value, 38);
    EXPECT_TRUE(list.isEnabled());
    EXPECT_EQ(list.getOrder(), ProgramList::kBackwards);
    EXPECT_EQ(list.getWindowMs(), 25);
    EXPECT_EQ(list.getResetKey(), 11);
    EXPECT_EQ(list.getHoldOnKey(), 12);
    EXPECT_EQ(list.getHoldOffKey(), c.holdOff);
    EXPECT_EQ(list.getPerKeyToggleKey(), c.perKeyToggle);
    EXPECT_EQ(list.isPerKey(), c.perKey);
    // Version 4 restarts the order (backwards: the last entry); older ones stay on the last added.
    EXPECT_EQ(list.getCurrent(), 2);
  }
}

TEST(ProgramList, WritesVersionFourAndReadsItBack) {
  ProgramList list;
  addThree(list);
  list.setEnabled(true);
  list.setOrder(ProgramList::kRandom);
  list.setWindowMs(70);
  list.setSwitchKeys(20, 21, 22, 23);
  list.setPerKey(true);
  VstMemoryStream stream;
  ASSERT_TRUE(list.write(stream));
  stream.rewind();
  int32_t version = 0;
  ASSERT_TRUE(stream.readInt32(&version));
  EXPECT_EQ(version, 4);
  // The version check has used up the first four bytes, and the reader needs the record from its
  // start.
  stream.rewind();
  ProgramList copy;
  ASSERT_TRUE(copy.read(stream));
  EXPECT_EQ(stream.tell(), stream.size());
  ASSERT_EQ(copy.count(), 3);
  EXPECT_EQ(copy.entryAt(1)->name, "Mid");
  EXPECT_EQ(copy.getOrder(), ProgramList::kRandom);
  EXPECT_EQ(copy.getWindowMs(), 70);
  EXPECT_EQ(copy.getPerKeyToggleKey(), 23);
  EXPECT_TRUE(copy.isPerKey());
  EXPECT_TRUE(copy.isEnabled());
}

TEST(ProgramList, LongNamesAreCutAndDamagedCountsAreRefused) {
  const std::string longName(300, 'x');
  std::vector<uint8_t> bytes = storedList(4, {{longName, 1}, {"short", 2}}, false);
  VstMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  ProgramList list;
  ASSERT_TRUE(list.read(stream));
  ASSERT_EQ(list.count(), 2);
  // The name is cut from 300 to 255 characters, but the reader still has to pass over the other 45
  // bytes. Otherwise the value and the second entry would be read from the middle of the name.
  EXPECT_EQ(list.entryAt(0)->name.size(), 255u);
  EXPECT_EQ(list.entryAt(1)->name, "short");

  // A count far beyond the section, and a name length beyond it.
  for (int64_t offset : {int64_t{27}, int64_t{31}}) {
    std::vector<uint8_t> damaged = storedList(4, {{"A", 1}}, false);
    // Byte 27 is the last byte of the entry count and byte 31 the last of the first name length.
    // With 0x40 in it, either number is at least 64, while only 15 bytes of the section follow the
    // count.
    damaged[offset] = 0x40;
    VstMemoryStream in(damaged.data(), static_cast<int64_t>(damaged.size()));
    ProgramList refused;
    EXPECT_FALSE(refused.read(in)) << offset;
    EXPECT_EQ(refused.count(), 0);
    int32_t after = 0;
    ASSERT_TRUE(in.readInt32(&after));
    EXPECT_EQ(after, 0x5A5A5A5A) << "a refused record is passed over";
  }
}

TEST(ProgramList, TheProgramRecordCarriesItAndACopyTakesIt) {
  model_fixtures::Tree tree;
  ProgramNode* source = tree.addProgram();
  // True creates the list when the program has none, false only looks. The later call with false
  // therefore proves that reading the record made the list.
  ProgramList* list = source->getProgramList(true);
  ASSERT_NE(list, nullptr);
  addThree(*list);
  list->setEnabled(true);
  VstMemoryStream stream;
  stream.setByteOrder(1);
  ASSERT_TRUE(source->writeRecord(stream));
  stream.rewind();
  ProgramNode* read = tree.addProgram();
  ASSERT_TRUE(read->readRecord(stream));
  ProgramList* back = read->getProgramList(false);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->count(), 3);
  EXPECT_TRUE(back->isEnabled());
  ProgramList copy;
  // This entry must vanish: copyFrom replaces the content, whereas read appends to it.
  copy.addEntry("gone", 1);
  copy.copyFrom(*back);
  ASSERT_EQ(copy.count(), 3);
  EXPECT_EQ(copy.entryAt(0)->name, "Soft");
  EXPECT_TRUE(copy.isEnabled());
  EXPECT_EQ(copy.nextValue(60), 30) << "a copy stands on its last entry, as adding leaves it";
}

}  // namespace

namespace {

TEST(ProgramList, ResettingAProgramsSelectionRestartsItsListAndAFullResetDropsIt) {
  model_fixtures::Tree tree;
  ProgramNode* program = tree.addProgram();
  ProgramList* list = program->getProgramList(true);
  ASSERT_NE(list, nullptr);
  addThree(*list);
  program->resetContent(true);
  // The selection reset keeps the same list object, so the pointer taken above can still be used,
  // and the next value is 10 and not the 30 that adding left in line.
  ASSERT_EQ(program->getProgramList(false), list);
  EXPECT_EQ(list->nextValue(60), 10);
  program->resetContent(false);
  // The pointer must not be used after the full reset, so the check asks the program again.
  EXPECT_EQ(program->getProgramList(false), nullptr);
}

}  // namespace
