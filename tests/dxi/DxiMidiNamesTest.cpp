// Patch, note and controller names per MIDI channel.
#include <gtest/gtest.h>

#include <string>

#include "dxi/DxiMidiNames.h"
#include "platform/com/ComServer.h"
#include "tests/dxi/DxiFixture.h"

namespace dxi_test {
namespace {

// Checks the names a host can ask for per MIDI channel: banks, patches, notes and controllers,
// each served as a list object. A test describes programs and categories in the fake instrument's
// configuration and compares what the filter's lists return. Bank numbers come from the two bank
// select bytes, where 255 means not given, and drum patches are found through their category.
// Returned lists and channel objects carry a reference for the caller, and bank arrays are freed
// with the COM task allocator. The programs built here leave their banks open and sit at numbers
// 0, 5 and 9.
Config namedPrograms() {
  Config c;
  c.midiPrograms = {{"Piano", 0}, {"Kit", 5, 255, 255, 0}, {"Pad", 9, 255, 255, 1}};
  c.categories = {"DRUMS", "Pads"};
  return c;
}

std::string listName(IDxiNameList* list) {
  char text[128] = {};
  list->name(text, sizeof text);
  return text;
}

// The result code is dropped and the buffer starts zeroed, so an empty string can mean an entry
// without a name as well as a refused index.
std::string entry(IDxiNameList* list, int32_t index) {
  char text[128] = {};
  list->entryName(index, text, sizeof text);
  return text;
}

TEST(DxiMidiNames, ChannelsShareChannelZeroUnlessTheInstrumentNamesPerChannel) {
  Config zero;
  zero.midiProgramNames = 0;
  Rig shared(zero);
  IDxiMidiNames* a = nullptr;
  IDxiMidiNames* b = nullptr;
  ASSERT_EQ(shared.filter->namesForChannel(0, &a), S_OK);
  ASSERT_EQ(shared.filter->namesForChannel(7, &b), S_OK);
  // With a setting of 0 both channels get the same object; each call still adds a reference, so
  // both pointers are released below.
  EXPECT_EQ(a, b);
  // Channels run from 0 to 15. The later release of b relies on this refused call leaving the
  // pointer alone.
  EXPECT_EQ(shared.filter->namesForChannel(16, &b), E_INVALIDARG);
  EXPECT_EQ(shared.filter->namesForChannel(3, nullptr), E_POINTER);
  a->release();
  b->release();

  Config minusOne;
  minusOne.midiProgramNames = -1;
  Rig each(minusOne);
  ASSERT_EQ(each.filter->namesForChannel(0, &a), S_OK);
  ASSERT_EQ(each.filter->namesForChannel(7, &b), S_OK);
  EXPECT_NE(a, b);
  char name[64] = {};
  EXPECT_EQ(b->name(name, sizeof name), S_OK);
  // Channel 7 is shown as 8, since the name counts channels from one.
  EXPECT_STREQ(name, "Fake (8)");
  // Three bytes hold two characters and the terminator; a name cut short is still a success.
  EXPECT_EQ(b->name(name, 3), S_OK);
  EXPECT_STREQ(name, "Fa");
  a->release();
  b->release();
}

TEST(DxiMidiNames, WithoutBankBytesThereIsOneBankAndEveryProgramByNumber) {
  Rig rig(namedPrograms());
  int32_t* banks = nullptr;
  int32_t count = 0;
  ASSERT_EQ(rig.filter->banks(&banks, &count), S_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(banks[0], 0);
  CoTaskMemFree(banks);
  EXPECT_EQ(rig.filter->banks(nullptr, &count), E_POINTER);
  // Bank 3 is not in the returned array but gives the same list as bank 0, because these programs
  // name no bank and so match whichever is asked for.
  for (int32_t bank : {0, 3}) {
    IDxiNameList* list = nullptr;
    ASSERT_EQ(rig.filter->patchNames(bank, &list), S_OK);
    EXPECT_EQ(listName(list), "Fake Patches");
    EXPECT_EQ(entry(list, 0), "Piano");
    EXPECT_EQ(entry(list, 5), "Kit");
    EXPECT_EQ(entry(list, 9), "Pad");
    EXPECT_EQ(entry(list, 1), "");
    int32_t entries = 0;
    list->entryCount(&entries);
    // Only the programs with names are counted, not the highest program number.
    EXPECT_EQ(entries, 3);
    list->release();
  }
  IDxiNameList* list = nullptr;
  // 0x4000 is one past 0x3FFF, the largest number that two 7-bit bank bytes can form.
  EXPECT_EQ(rig.filter->patchNames(0x4000, &list), E_INVALIDARG);
}

TEST(DxiMidiNames, BanksComeFromTheBankSelectBytes) {
  EXPECT_EQ(dxiBankNumber(255, 255), -1);
  EXPECT_EQ(dxiBankNumber(255, 3), 3);
  // The first byte counts in steps of 128: 2 * 128 = 256, and with a second byte of 3 it is 259. A
  // missing byte counts as zero, unless both are missing, which gives -1.
  EXPECT_EQ(dxiBankNumber(2, 255), 256);
  EXPECT_EQ(dxiBankNumber(2, 3), 259);
  Config c;
  // After the name and program number come the two bank bytes and the category. A and C land in
  // bank 1 and B in bank 2, so three programs make two banks.
  c.midiPrograms = {{"A", 0, 0, 1, 1}, {"B", 0, 0, 2, 0}, {"C", 1, 0, 1, 1}};
  c.categories = {"Drums", "Keys"};
  Rig rig(c);
  int32_t* banks = nullptr;
  int32_t count = 0;
  ASSERT_EQ(rig.filter->banks(&banks, &count), S_OK);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(banks[0], 1);
  EXPECT_EQ(banks[1], 2);
  CoTaskMemFree(banks);
  IDxiNameList* list = nullptr;
  ASSERT_EQ(rig.filter->patchNames(2, &list), S_OK);
  // The list carries the category's name here and not the general name of the test above.
  EXPECT_EQ(listName(list), "Drums");
  EXPECT_EQ(entry(list, 0), "B");
  EXPECT_EQ(entry(list, 1), "");
  list->release();
  EXPECT_EQ(rig.filter->isDrumPatch(2, 0), S_OK);
  // Program 0 exists in both banks; in bank 1 it is A, whose category is Keys.
  EXPECT_EQ(rig.filter->isDrumPatch(1, 0), S_FALSE);
}

TEST(DxiMidiNames, DrumPatchesGoByTheirCategoryInAnyCase) {
  Rig rig(namedPrograms());
  EXPECT_EQ(rig.filter->isDrumPatch(0, 5), S_OK);
  EXPECT_EQ(rig.filter->isDrumPatch(0, 9), S_FALSE);
  EXPECT_EQ(rig.filter->isDrumPatch(0, 0), S_FALSE);
  // A program of 128 is an error, while -1 for both bank and program is a valid question whose
  // answer is no.
  EXPECT_EQ(rig.filter->isDrumPatch(0, 128), E_INVALIDARG);
  EXPECT_EQ(rig.filter->isDrumPatch(0x4000, 0), E_INVALIDARG);
  EXPECT_EQ(rig.filter->isDrumPatch(-1, -1), S_FALSE);
}

TEST(DxiMidiNames, NoteNamesFollowTheDisplayFlags) {
  Rig rig(namedPrograms());
  EXPECT_EQ(rig.filter->hasNoteNames(0, 5), 0);
  rig.filter->displayFlags()[5] = 1;
  EXPECT_EQ(rig.filter->hasNoteNames(0, 5), 1);
  EXPECT_EQ(rig.filter->hasNoteNames(0, -1), 0);
  // A flag alone is not enough; the program has to exist as well.
  rig.filter->displayFlags()[7] = 1;
  EXPECT_EQ(rig.filter->hasNoteNames(0, 7), 0);  // no program 7
  IDxiNameList* list = nullptr;
  ASSERT_EQ(rig.filter->noteNames(0, 5, &list), S_OK);
  EXPECT_EQ(listName(list), "Fake Notes");
  EXPECT_EQ(entry(list, 60), "Middle");
  EXPECT_EQ(entry(list, 61), "");
  list->release();
}

TEST(DxiMidiNames, ListsAnswerByIndexWithinTheirMaximum) {
  Rig rig(namedPrograms());
  IDxiNameList* list = nullptr;
  ASSERT_EQ(rig.filter->patchNames(0, &list), S_OK);
  char text[32] = "x";
  EXPECT_EQ(list->entryName(200, text, sizeof text), E_INVALIDARG);
  EXPECT_EQ(list->entryName(-1, text, sizeof text), E_INVALIDARG);
  EXPECT_EQ(list->entryName(1, nullptr, 4), E_POINTER);
  // An unnamed entry gives S_FALSE here, which is neither an error nor the S_OK of a found name.
  EXPECT_EQ(list->findEntry(1, text, sizeof text), S_FALSE);
  EXPECT_EQ(list->findEntry(0, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "Piano");
  EXPECT_EQ(list->reserved1(), E_FAIL);
  int32_t maximum = 0;
  list->maximum(&maximum);
  EXPECT_EQ(maximum, 128);
  list->release();
  struct Case {
    // A pointer to member lets the loop run the same checks on three methods; the parentheses
    // around the member access at the call are required by C++.
    HRESULT (IDxiSynth::*make)(IDxiNameList**);
    const char* name;
    int32_t maximum;
  } cases[] = {{&IDxiSynth::controllerNames, "Fake Controller", 128},
               {&IDxiSynth::rpnNames, "Fake RPNs", 0x3FFF},
               {&IDxiSynth::nrpnNames, "Fake NRPNs", 0x3FFF}};
  for (const Case& c : cases) {
    IDxiNameList* made = nullptr;
    ASSERT_EQ((rig.filter->*c.make)(&made), S_OK);
    EXPECT_EQ(listName(made), c.name);
    made->maximum(&maximum);
    EXPECT_EQ(maximum, c.maximum);
    made->release();
  }
  IDxiNameList* first = nullptr;
  IDxiNameList* second = nullptr;
  rig.filter->nrpnNames(&first);
  rig.filter->nrpnNames(&second);
  EXPECT_EQ(first, second);  // kept
  first->release();
  second->release();
}

}  // namespace
}  // namespace dxi_test
