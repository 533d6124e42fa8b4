// The edit clipboard between two instances in one process (the bank XML text on the in-process
// clipboard), inside one instance (its own copy with everything), parameter copies and undo.
#include <utility>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/VsClipboard.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "plugin/InstrumentEditorInterface.h"
#include "support/VstSystemHelpers.h"
#include "tests/engine/model/ModelFixtures.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

using instrument_fixture::Instrument;

// Each test loads the generated tone into one or two instruments of this process, works on them
// through VsClipboard and then compares zone counts, keys, sample paths and one parameter. The
// clipboard text is shared by both instances and by the tests, while each instrument also has a
// copy of its own. A paste of foreign text brings the sample and the keys, and a paste of the
// instance's own text brings the parameter values too. The parameter at kCutoff tells these two
// routes apart. Undo puts another node into the program slot, so the tests fetch the program again
// after it.
constexpr int32_t kCutoff = 7;

// Stands in for the editor window so that a test can choose the selected key. The key starts at
// -1, which is no MIDI key, so a test that needs one sets it before the paste.
struct KeyboardEditor : InstrumentEditorInterface {
  void instrumentChanged(int32_t) override {}
  bool isBusy() override { return busy; }
  // Returns the former state, so a caller can put it back when its work is done.
  bool setBusy(bool on) override { return std::exchange(busy, on); }
  int32_t getSelectedKey() override { return key; }
  bool busy = false;
  int32_t key = -1;
};

// One instance with the tone in its current program, the zone selected.
struct Loaded : Instrument {
  // The base class has already started the effect when this body runs, so the load can go through
  // the dispatcher. The checks are EXPECT because a fatal assertion cannot be used in a
  // constructor; after a failed load the test goes on, and zone may be null.
  Loaded() {
    EXPECT_TRUE(loadTone());
    program = instrument->getCurrentProgram();
    zone = program != nullptr ? program->zoneAt(0) : nullptr;
    if (zone != nullptr) zone->setSelected(true);
    clipboard = instrument->getClipboard();
  }
  // Borrowed pointers, taken once after the load. After an undo the slot holds a different node
  // while program still points to the edited one.
  ProgramNode* program = nullptr;
  Zone* zone = nullptr;
  VsClipboard* clipboard = nullptr;
};

// Without the clearing, text left by one test would be there for the next one to paste or to find
// in its checks.
struct InstrumentClipboard : ::testing::Test {
  void SetUp() override { clearClipboard(); }
  void TearDown() override { clearClipboard(); }
};

// The text comes as an array that the caller must release with delete[]. It is copied by its
// length before that, and a size of zero or less gives an empty string.
std::string clipboardText() {
  char* text = nullptr;
  const int32_t size = getClipboardText(&text);
  std::string copy = size > 0 ? std::string(text, size) : std::string();
  delete[] text;
  return copy;
}

}  // namespace

TEST_F(InstrumentClipboard, CopyAndPasteBetweenTwoInstances) {
  Loaded one;
  Loaded two;
  ASSERT_NE(one.zone, nullptr);
  // The test needs two instances that can be told apart, since each has to know its own text from
  // the other's.
  ASSERT_NE(one.clipboard->token(), two.clipboard->token());
  one.zone->setParameter(kCutoff, 0.25f);
  const float cutoffByDefault = two.zone->getParameter(kCutoff);
  // If the default were 0.25 as well, the later check that the second instance did not receive the
  // value would prove nothing.
  ASSERT_NE(cutoffByDefault, 0.25f);
  ASSERT_TRUE(one.clipboard->copy(one.program));
  EXPECT_NE(clipboardText().find("<?xml"), std::string::npos);
  EXPECT_TRUE(two.clipboard->canPaste());

  // The second instance reads the text: the zone with its sample and keys, not the values the
  // text does not carry.
  const int32_t before = two.program->getZoneCount();
  // With neither target nor range given, the zone lands in the instance's current program, as the
  // count below shows.
  ASSERT_TRUE(two.clipboard->paste(nullptr, nullptr, false, false));
  ASSERT_EQ(two.program->getZoneCount(), before + 1);
  const Zone* pasted = nullptr;
  // Looks for the zone that is not the one loaded at the start, so the test does not depend on
  // where the paste inserts it.
  for (int32_t i = 0; i < two.program->getZoneCount(); ++i)
    if (two.program->zoneAt(i) != two.zone) pasted = two.program->zoneAt(i);
  ASSERT_NE(pasted, nullptr);
  EXPECT_STREQ(pasted->samplePath->textPointer(), one.zone->samplePath->textPointer());
  EXPECT_EQ(pasted->startKey, one.zone->startKey);
  EXPECT_EQ(pasted->endKey, one.zone->endKey);
  EXPECT_FLOAT_EQ(pasted->getParameter(kCutoff), cutoffByDefault);

  // The first instance knows its own text and pastes its own copy, with everything.
  ASSERT_TRUE(one.clipboard->paste(nullptr, nullptr, false, false));
  ASSERT_EQ(one.program->getZoneCount(), 2);
  // Both the original and the pasted zone must have 0.25, unlike the zone the second instance made
  // from the text.
  for (int32_t i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(one.program->zoneAt(i)->getParameter(kCutoff), 0.25f);
}

TEST_F(InstrumentClipboard, AfterCutASecondInstancePastesTheCutZones) {
  Loaded one;
  Loaded two;
  // Copied into a string before the cut, because the zone leaves the program and its path should
  // not be read through the old pointer afterwards.
  const std::string path = one.zone->samplePath->textPointer();
  ASSERT_TRUE(one.clipboard->cut(one.program, true));
  EXPECT_EQ(one.program->getZoneCount(), 0);
  EXPECT_EQ(one.clipboard->content()->totalZoneCount(), 1);
  ASSERT_TRUE(two.clipboard->paste(two.program, nullptr, false, false));
  ASSERT_EQ(two.program->getZoneCount(), 2);
  // Index 0 is the tone loaded at the start, so the pasted zone follows at 1.
  EXPECT_STREQ(two.program->zoneAt(1)->samplePath->textPointer(), path.c_str());
  // The cut is undone in the first instance.
  ASSERT_TRUE(one.clipboard->undo());
  // Asks for the current program anew, because undo may have put another node into the slot.
  EXPECT_EQ(one.instrument->getCurrentProgram()->getZoneCount(), 1);
}

TEST_F(InstrumentClipboard, KeyLessRegionsLandOnTheSelectedKeyAndTheNextOnes) {
  KeyboardEditor editor;
  editor.key = 60;
  Loaded one;
  one.instrument->attachEditorInterface(&editor);
  const std::string dir = testing_support::makeTempFolder("keyless");
  // The originator is a foreign one, so the paste has to read the text and cannot fall back on a
  // copy of the instance's own.
  std::string text = "<?xml version=\"1.0\"?><vst-xml version=\"1.0\"><originator>Other 00000001</originator>";
  for (const char* name : {"one", "two", "three"}) {
    // Plain files: no instrument data of their own that would place them.
    const std::string file = model_fixtures::makeSample(dir, std::string(name) + ".wav", 100);
    ASSERT_FALSE(file.empty());
    text += std::string("<region name=\"") + name + "\"><filename>" + file + "</filename></region>";
  }
  text += "</vst-xml>";
  ASSERT_TRUE(setClipboardText(text.c_str()));
  ProgramNode* target = one.instrument->programAt(7);
  ASSERT_TRUE(one.clipboard->paste(target, nullptr, false, false));
  // Exactly three zones also shows that slot 7 was empty before the paste.
  ASSERT_EQ(target->getZoneCount(), 3);
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < 3; ++i) {
    const Zone* zone = target->zoneAt(i);
    EXPECT_EQ(zone->startKey, zone->endKey);
    keys.push_back(zone->startKey);
  }
  // Sorted because the test checks which keys are taken, not which region got which key. From the
  // selected key 60 the three regions take 60, 61 and 62, one key each.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<int32_t>{60, 61, 62}));
  one.instrument->attachEditorInterface(nullptr);
}

TEST_F(InstrumentClipboard, UndoTwiceReturnsToTheEditedState) {
  Loaded one;
  const int32_t slot = one.instrument->getPartProgram(one.instrument->getCurrentPart());
  ASSERT_TRUE(one.clipboard->copy(one.program));
  // The edit: a second zone, pasted a fifth up.
  ZoneRange range;
  // Places the copy seven semitones above the original, so the two zones can be told apart by
  // their keys.
  range.setKey(one.zone->startKey + 7);
  ASSERT_TRUE(one.clipboard->paste(one.program, &range, false, false));
  ASSERT_EQ(one.program->getZoneCount(), 2);
  EXPECT_EQ(one.clipboard->undoSlotIndex(), slot);

  ASSERT_TRUE(one.clipboard->undo());
  ProgramNode* undone = one.instrument->programAt(slot);
  // Undo exchanges the whole node and does not edit it in place. The edited node has to stay
  // alive, since the second undo brings back the same pointer.
  EXPECT_NE(undone, one.program);
  EXPECT_EQ(undone, one.instrument->getRootNode()->childAt(slot));
  EXPECT_EQ(undone, one.instrument->getCurrentProgram());
  EXPECT_EQ(undone->getZoneCount(), 1);
  // The current zone must move to the restored node too; otherwise it would still point into the
  // program that was taken out.
  EXPECT_EQ(one.instrument->currentZone(), undone->zoneAt(0));

  // A second undo acts as a redo.
  ASSERT_TRUE(one.clipboard->undo());
  ProgramNode* redone = one.instrument->programAt(slot);
  EXPECT_EQ(redone, one.program);
  ASSERT_EQ(redone->getZoneCount(), 2);
  // The sum holds in whichever order the zones lie: start key k gives k + (k + 7), so a start key
  // of 0 gives 0 + 7 = 7.
  EXPECT_EQ(redone->zoneAt(0)->startKey + redone->zoneAt(1)->startKey, 2 * one.zone->startKey + 7);
  // The edited program plays again.
  one.host.sendMidi(one.effect, {{0, 0x90, static_cast<uint8_t>(one.zone->startKey), 100}});
  one.render(2);
  EXPECT_GT(one.peak(), 0.0f);
}

TEST_F(InstrumentClipboard, DeleteWithoutANodeDeletesNothing) {
  Loaded one;
  ASSERT_TRUE(one.clipboard->copy(one.program));
  // A refused delete must leave both the zones and the clipboard text as they were.
  EXPECT_FALSE(one.clipboard->deleteSelection(nullptr, true));
  EXPECT_EQ(one.program->getZoneCount(), 1);
  EXPECT_FALSE(clipboardText().empty());
  EXPECT_FALSE(one.clipboard->cut(nullptr, true));
  EXPECT_EQ(one.program->getZoneCount(), 1);
  ASSERT_TRUE(one.clipboard->deleteSelection(one.program, false));
  EXPECT_EQ(one.program->getZoneCount(), 0);
  // The delete that succeeded, here with false passed, has emptied the clipboard text as well.
  EXPECT_TRUE(clipboardText().empty());
}

TEST_F(InstrumentClipboard, ParametersReachSelectedZonesInSubFolders) {
  Loaded one;
  ASSERT_TRUE(one.clipboard->copy(one.program));
  ProgramNode* folder = one.program->createChild();
  ASSERT_TRUE(one.clipboard->paste(folder, nullptr, false, false));
  ASSERT_EQ(folder->getZoneCount(), 1);
  Zone* inner = folder->zoneAt(0);
  // The outer zone was selected when the tone was loaded, so now one zone is selected on each
  // level.
  inner->setSelected(true);
  const float cutoff = one.zone->getParameter(kCutoff);

  // The clipboard holds a copied program here but no copied parameters, and the one does not serve
  // for the other.
  EXPECT_FALSE(one.clipboard->pasteParametersToSelection(one.program));
  Zone* source = one.instrument->getSampleManager()->allocateZone(nullptr);
  source->setParameter(kCutoff, 0.125f);
  ASSERT_TRUE(one.clipboard->copyParameters(source));
  // The source is freed before the paste, so the clipboard must hold the values themselves and not
  // a pointer to the zone.
  one.instrument->getSampleManager()->freeZone(source);
  ASSERT_TRUE(one.clipboard->pasteParametersToSelection(one.program));
  EXPECT_FLOAT_EQ(inner->getParameter(kCutoff), 0.125f);
  EXPECT_FLOAT_EQ(one.zone->getParameter(kCutoff), 0.125f);
  // Parameters only: the sample stays.
  EXPECT_STREQ(inner->samplePath->textPointer(), one.zone->samplePath->textPointer());

  ASSERT_TRUE(one.clipboard->resetParameters(inner));
  // The outer zone's cutoff had not been changed when it was read above, so it serves as the
  // default that a reset must restore.
  EXPECT_FLOAT_EQ(inner->getParameter(kCutoff), cutoff);
  EXPECT_FALSE(one.clipboard->copyParameters(nullptr));
  // Nothing is left to paste by now, although a paste of parameters worked above.
  EXPECT_FALSE(one.clipboard->pasteParameters(inner));
}

TEST_F(InstrumentClipboard, APastedBankFileNameIsNoImport) {
  Loaded one;
  const std::string bank = testing_support::makeTempFolder("pastedbank") + "/Other.fxb";
  // The bank is really written, so an import by mistake could succeed and would show in the slots.
  // With a missing file the test would pass for the wrong reason.
  ASSERT_TRUE(one.instrument->saveBankFile(VstPath(bank.c_str()), nullptr));
  const int32_t zonesBefore = one.program->getZoneCount();
  const std::string name = one.instrument->getBankName();
  const std::string text = "<?xml version=\"1.0\"?><vst-xml version=\"1.0\"><originator>Other 00000002</originator>"
                           "<region name=\"b\"><filename>" + bank + "</filename></region></vst-xml>";
  ASSERT_TRUE(setClipboardText(text.c_str()));
  ProgramNode* target = one.instrument->programAt(9);
  std::vector<ProgramNode*> slots;
  // Keeps the node pointers, so a slot that was given a new node of equal content would be noticed
  // too.
  for (int32_t i = 0; i < 128; ++i) slots.push_back(one.instrument->programAt(i));
  ASSERT_TRUE(one.clipboard->paste(target, nullptr, false, false));
  // The region stays a zone whose sample is missing; the bank was not loaded over the slots.
  ASSERT_EQ(target->getZoneCount(), 1);
  EXPECT_STREQ(target->zoneAt(0)->samplePath->textPointer(), bank.c_str());
  EXPECT_FALSE(target->zoneAt(0)->isSampleReady());
  // The paste makes a zone of the target current, and with it the target's program.
  EXPECT_EQ(one.instrument->getCurrentProgram(), target);
  for (int32_t i = 0; i < 128; ++i) EXPECT_EQ(one.instrument->programAt(i), slots[size_t(i)]) << i;
  EXPECT_EQ(one.program->getZoneCount(), zonesBefore);
  EXPECT_EQ(one.instrument->getBankName(), name);
}
