// The plain value's protocol: on/off state, notification paths, controller calls, edit brackets,
// reset, texts, the external controller adapter and destruction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/framework/ui/views/ValuesFixture.h"

namespace values_test {
namespace {

using Strings = std::vector<std::string>;

// Any number other than 0 means on, so 5 is stored as 1, and 7 after it is no change and sends
// nothing. Three calls that set a number give two notifications.
TEST(UValueTest, PlainValueIsOnOffAndNotifiesOnRealChangesOnly) {
  UValue value;
  EXPECT_EQ(value.getFlags(), 0x201u);
  value.setImmediateNotify(true);
  RecordingDependent dependent(&value);
  value.setValue(5);
  EXPECT_EQ(value.getValue(), 1);
  value.setValue(7);  // the same state
  EXPECT_EQ(dependent.count(1), 1);
  value.setValue(0);
  EXPECT_EQ(value.getValue(), 0);
  EXPECT_EQ(dependent.count(1), 2);

  // A position is cut down, not rounded: 0.99 is still off and just the full 1.0 is on. The
  // integer kind rounds to the nearest step instead.
  value.setNormalized(0.99f);
  EXPECT_EQ(value.getValue(), 0);
  value.setNormalized(1.0f);
  EXPECT_EQ(value.getValue(), 1);
}

TEST(UValueTest, ImmediateAndDeferredDelivery) {
  UIntValue value(0, 10);
  RecordingDependent dependent(&value);
  // Empties the queue first, so that what is delivered later comes from the two changes below.
  deliver();
  value.setValue(3);
  value.setValue(4);
  EXPECT_TRUE(dependent.codes.empty()) << "deferred until the queue is delivered";
  deliver();
  // The dependent reads the value at delivery and not when the change was made, so it sees 4 and
  // never the 3 in between.
  ASSERT_EQ(dependent.seen, std::vector<int32_t>{4}) << "two changes in a row arrive once";

  value.setImmediateNotify(true);
  value.setValue(6);
  ASSERT_EQ(dependent.seen.size(), 2u);
  EXPECT_EQ(dependent.seen.back(), 6) << "seen before setValue returned";
}

TEST(UValueTest, SuppressedNotificationReachesNobodyAndStaysSuppressed) {
  UIntValue value(0, 10);
  value.setImmediateNotify(true);
  RecordingDependent dependent(&value);
  value.enableNotify(false);
  value.setValue(8);
  EXPECT_EQ(value.getValue(), 8);
  CmStr shown;
  // Asking for the text of another number must leave no trace: the value stays 8, and the
  // suppression set by the caller has to be still on afterwards.
  value.textForValue(2, shown);
  EXPECT_STREQ(shown.text(), "2");
  EXPECT_EQ(value.getValue(), 8);
  EXPECT_TRUE(value.getFlags() & UValue::kNotifySuppressed);
  EXPECT_TRUE(dependent.codes.empty());

  value.enableNotify(true);
  // The same with notification switched on: the probe must not leave it suppressed. Position 1.0
  // is the maximum, hence "10".
  value.textForNormalized(1.0f, shown);
  EXPECT_STREQ(shown.text(), "10");
  EXPECT_EQ(value.getValue(), 8);
  EXPECT_TRUE(dependent.codes.empty()) << "text probes notify nobody";
  EXPECT_FALSE(value.getFlags() & UValue::kNotifySuppressed);
}

// The class's own setValue is for code and stays silent, while the value interface stands for a
// user's edit and reports. The Ex forms leave the choice to their last argument: 4 with false is
// stored but not told, 4 with true is told although it changes nothing.
TEST(UValueTest, OnlyEditingPathsTellTheController) {
  RecordingController controller;
  UIntValue value(0, 5);
  value.setObject(&controller, 7, false);
  value.setValue(2);
  EXPECT_TRUE(controller.log.empty());
  value.asIValue()->setValue(3);
  value.asIValue()->setValue(3);  // told also when nothing changed
  value.asIValue()->setValueEx(4, false);
  value.asIValue()->setValueEx(4, true);
  value.asIValue()->setNormalizedEx(1.0f, true);
  EXPECT_EQ(controller.log, (Strings{"update 3", "update 3", "update 4", "update 5"}));

  controller.log.clear();
  // A step that can't move reports nothing. This differs from setting the same number through the
  // interface, which does report.
  value.increment();  // at the maximum
  value.setValue(0);
  value.decrement();  // at the minimum
  EXPECT_TRUE(controller.log.empty());
  value.increment();
  EXPECT_EQ(controller.log, Strings{"update 1"});
  value.setObject(nullptr, 0, false);
}

// With no default the call returns false and tells nobody. With one it returns true, even when the
// value already stands there, and in that case the controller isn't told either.
TEST(UValueTest, ResetToDefaultWithAndWithoutDefault) {
  RecordingController controller;
  UIntValue plain(0, 5);
  plain.setObject(&controller, 0, false);
  EXPECT_FALSE(plain.asIValue()->resetToDefault());
  EXPECT_TRUE(controller.log.empty());

  UIntDefValue value(0, 10, 2);
  value.setObject(&controller, 0, false);
  value.setSendsEditMessages(true);
  // Attribute 1 decides whether a reset is wrapped in an edit bracket. With it on, the log shows
  // old value, default, end of bracket and the default again; switched off further down, one plain
  // "update 2" is left.
  value.asIValue()->setAttribute(1, true);
  EXPECT_TRUE(value.asIValue()->getAttribute(1));
  value.setValue(7);
  EXPECT_TRUE(value.asIValue()->resetToDefault());
  EXPECT_EQ(value.getValue(), 2);
  EXPECT_EQ(controller.log, (Strings{"BeginEdit", "update 7", "update 2", "EndEdit", "update 2"}));
  controller.log.clear();
  EXPECT_TRUE(value.asIValue()->resetToDefault()) << "already at the default";
  EXPECT_TRUE(controller.log.empty());

  value.asIValue()->setAttribute(1, false);
  value.setValue(9);
  value.asIValue()->resetToDefault();
  EXPECT_EQ(controller.log, Strings{"update 2"});
}

// Being in an edit and telling the controller about it are separate: without setSendsEditMessages
// the state changes but no message goes out.
TEST(UValueTest, EditBracketsSendMessagesOnlyWhenAsked) {
  RecordingController controller;
  UValue value;
  value.setObject(&controller, 0, false);
  value.beginEdit();
  EXPECT_TRUE(value.isEditing());
  value.endEdit();
  EXPECT_TRUE(controller.log.empty());
  value.setSendsEditMessages(true);
  value.asIValue()->edit(true);
  value.asIValue()->edit(true);  // no nesting: a second message
  // One end closes both begins, because the editing state is a flag and not a counter.
  value.asIValue()->edit(false);
  EXPECT_FALSE(value.isEditing());
  EXPECT_EQ(controller.log, (Strings{"BeginEdit", "BeginEdit", "EndEdit"}));
}

// A value whose text is any given string.
class LongTextValue : public UValue {
 public:
  void toString(CmStr& text) const override { text = shown.c_str(); }
  std::string shown;
};

TEST(UValueTest, TextsAreCutToTheirBuffers) {
  LongTextValue value;
  value.shown = std::string(200, 'x');
  char buffer[256];
  // Filled with marks first, so that a text length can be found only if the call wrote its own
  // terminator.
  std::memset(buffer, '#', sizeof buffer);
  // This form gets no size, so it stops at a fixed limit: 127 characters and the terminator. The
  // caller's buffer must hold 128.
  value.asIValue()->getText(buffer);
  EXPECT_EQ(std::strlen(buffer), 127u);

  int32_t size = 0;
  // A null buffer asks for the space needed, terminator included: 201 for 200 characters, and 1
  // for an empty text.
  value.asIValue()->getTextBuffer(nullptr, &size);
  EXPECT_EQ(size, 201);
  // The size counts the terminator as well, so 5 leaves room for four characters.
  size = 5;
  value.asIValue()->getTextBuffer(buffer, &size);
  EXPECT_STREQ(buffer, "xxxx");
  // Without a size nothing is cut. All 201 bytes are written, which the 256 of this buffer can
  // take.
  value.asIValue()->getTextBuffer(buffer, nullptr);
  EXPECT_EQ(std::strlen(buffer), 200u);

  value.shown.clear();
  size = 0;
  value.asIValue()->getTextBuffer(nullptr, &size);
  EXPECT_EQ(size, 1);

  UValue plain;
  plain.asIValue()->getText(buffer);
  EXPECT_STREQ(buffer, "Off") << "created off";
  plain.asIValue()->setText("Off");
  EXPECT_EQ(plain.getValue(), 0);
  plain.asIValue()->setText("On");
  EXPECT_EQ(plain.getValue(), 1);
  // Any other spelling counts as off, so this doesn't leave the value alone but turns it from 1 to
  // 0.
  plain.asIValue()->setText("on");  // exact text only
  EXPECT_EQ(plain.getValue(), 0);
}

// Leaving the controller out must not unbind it: dependents hear the 42, the log stays empty, and
// the next entry, 43, is reported to the same controller.
TEST(UValueTest, SetTextExWithoutTellingKeepsTheController) {
  RecordingController controller;
  UIntValue value(0, 100);
  value.setImmediateNotify(true);
  value.setObject(&controller, 3, false);
  RecordingDependent dependent(&value);
  value.asIValue()->setTextEx("42", false);
  EXPECT_EQ(value.getValue(), 42);
  EXPECT_EQ(dependent.count(1), 1);
  EXPECT_TRUE(controller.log.empty());
  EXPECT_EQ(value.getController(), &controller);
  value.asIValue()->setTextEx("43", true);
  EXPECT_EQ(controller.log, Strings{"update 43"});
  // A null text is no entry. The value keeps 43 instead of becoming 0 as it does for an empty
  // text.
  value.asIValue()->setTextEx(nullptr, true);
  EXPECT_EQ(value.getValue(), 43);
  value.setObject(nullptr, 0, false);
}

TEST(UValueTest, DestructionTellsEveryDependentCodeTwo) {
  auto* value = new UIntValue(0, 3);
  RecordingDependent first(value);
  RecordingDependent second(value);
  // Leaves a change waiting in the queue. The release below must take it out again, or deliver
  // would reach for a destroyed value.
  value->setValue(2);  // queued, never delivered to a value that is gone
  value->release();
  // Code 2 arrives during the release itself, with no need for the queue to run. Code 1 is the
  // ordinary change.
  EXPECT_EQ(first.count(2), 1);
  EXPECT_EQ(second.count(2), 1);
  deliver();
  EXPECT_EQ(first.count(1), 0);
}

TEST(UValueTest, OwnedControllerIsReleasedCopiesDoNotOwnIt) {
  auto* controller = new RecordingController;
  controller->addRef();  // the test's own reference
  {
    UValue value;
    // Passing true hands one reference over without adding another, so the count stays at 2. The
    // value gives it back when it is destroyed.
    value.setObject(controller, 4, true);
    EXPECT_EQ(controller->getRefCount(), 2);
    CmRef<UValue> copy(static_cast<UValue*>(value.clone()));
    EXPECT_EQ(copy->getController(), controller);
    EXPECT_EQ(copy->getTag(), 4);
    // If the copy claimed ownership too, both destructors would release and the test's own
    // reference would be used up.
    EXPECT_FALSE(copy->getFlags() & UValue::kControllerOwned);
  }
  EXPECT_EQ(controller->getRefCount(), 1);
  controller->release();
}

// An external component's controller that also listens to edit brackets.
class ExternalController final : public IValueController, public IValueEditListener {
 public:
  // The edit listener is handed out only while listens is set, so one class can play both kinds of
  // controller.
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (isEqualGUID(iid, IID_IValueEditListener) && listens) {
      *object = static_cast<IValueEditListener*>(this);
      // Queries that succeed count up and releases count down, while addRef counts nothing. The
      // total is back at 0 when each listener reference handed out has been released.
      ++listenerRefs;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return 1; }
  uint32_t release() override {
    --listenerRefs;
    return 1;
  }
  HRESULT reserved() override { return S_OK; }
  HRESULT valueChanged(IValue* value, int32_t tag) override {
    log.push_back("changed " + std::to_string(value->getValue()) + " tag " + std::to_string(tag));
    return S_OK;
  }
  HRESULT beginEdit(IValue*) override {
    log.push_back("begin");
    return S_OK;
  }
  HRESULT endEdit(IValue*) override {
    log.push_back("end");
    return S_OK;
  }
  bool listens = true;
  int32_t listenerRefs = 0;
  Strings log;
};

TEST(UValueTest, ExternalControllerHearsChangesAndBrackets) {
  ExternalController external;
  UIntValue value(0, 9);
  // The value wraps the foreign controller in an object of its own, which it owns, hence the
  // ownership flag. Edit messages are switched on because the controller offers the listener face.
  value.asIValue()->setControllerObject(&external, 12);
  EXPECT_TRUE(value.getFlags() & UValue::kSendEditMessages);
  EXPECT_TRUE(value.getFlags() & UValue::kControllerOwned);
  value.asIValue()->edit(true);
  value.asIValue()->setValue(4);
  value.asIValue()->edit(false);
  EXPECT_EQ(external.log, (Strings{"begin", "changed 4 tag 12", "end"}));
  EXPECT_EQ(external.listenerRefs, 0) << "every listener reference given back";
  value.asIValue()->setControllerObject(nullptr, 0);
  EXPECT_EQ(value.getController(), nullptr);

  ExternalController deaf;
  // Has to be set before the controller is bound, since the flag for edit messages is settled
  // during that call.
  deaf.listens = false;
  UIntValue other(0, 9);
  other.asIValue()->setControllerObject(&deaf, 1);
  EXPECT_FALSE(other.getFlags() & UValue::kSendEditMessages);
}

TEST(UValueTest, AttributesAndArchiveRoundTrip) {
  UIntValue value(-5, 50);
  value.setValue(17);
  FAttributes attributes;
  ASSERT_TRUE(value.storeAttributes(attributes));
  // Starts with the range 0 to 1, which could not hold 17. The stored range has to be taken over
  // for the value to arrive uncut.
  UIntValue loaded(0, 1);
  ASSERT_TRUE(loaded.loadAttributes(attributes));
  EXPECT_EQ(loaded.getMin(), -5);
  EXPECT_EQ(loaded.getMax(), 50);
  EXPECT_EQ(loaded.getValue(), 17);

  FMemoryStream stream;
  FObjectArchive writer(&stream, true);
  ASSERT_TRUE(value.storeToArchive(writer));
  // Back to the start, since writing has left the stream at its end.
  stream.seek(0, kSeekFromStart);
  FObjectArchive reader(&stream, false);
  // The archive part checks the value alone, so this one is given a range that already has room
  // for 17.
  UIntValue restored(0, 100);
  ASSERT_TRUE(restored.loadFromArchive(reader));
  EXPECT_EQ(restored.getValue(), 17);

  UValue plain;
  FAttributes onOff;
  plain.storeAttributes(onOff);
  EXPECT_EQ(onOff.getInt64("Value"), 0);
  EXPECT_EQ(onOff.getInt64("Max"), 1);
}

TEST(UValueTest, CreatedByNameAndById) {
  // Comes before both ways of creating, which look the class up in the registries.
  runDeferredRegistrations();
  CmRef<CmObject> byName(ClassRegistry::createByName("UValue"));
  ASSERT_TRUE(byName);
  EXPECT_TRUE(byName->isKindOf("UValue"));
  IUnknown* made = createInstanceForUid(CID_UValue);
  ASSERT_NE(made, nullptr);
  UValue* value = UValue::fromIValue(static_cast<IValue*>(made));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->getValue(), 0);
  EXPECT_TRUE(value->isEnabled());
  made->release();

  UValue plain;
  // The caller receives a reference along with the interface, so the count rises to 2 and a
  // release has to follow.
  IValue* face = getValueInterface(&plain);
  ASSERT_EQ(face, plain.asIValue());
  EXPECT_EQ(plain.getRefCount(), 2);
  face->release();
  // An object that isn't a value gives null instead of a wrongly cast pointer.
  CmObject notAValue;
  EXPECT_EQ(getValueInterface(&notAValue), nullptr);
}

}  // namespace
}  // namespace values_test
