// The value kinds: ranges, normalized mapping, text forms and text entry, one table per kind.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "framework/core/CmDate.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/common/OutsideTools.h"
#include "tests/framework/ui/views/ValuesFixture.h"

namespace values_test {
namespace {

using Strings = std::vector<std::string>;

// One step on an integer value and what it must read afterwards.
struct IntStep {
  const char* what;  // "n:<x>" setNormalized, "t:<text>" text entry, "v:<n>" setValue
  int32_t expected;
};

// Each row works on what the row before it left, because one value runs through the whole table.
// From 7, "3*" gives 21, "8/" gives 2.625 cut to 2, "1,5" is read as 1.5 and cut to 1, then "5+"
// gives 6 and "2-" gives 4. Division by zero keeps the 4. A row added or moved changes what later
// operator rows must read.
TEST(UValueKindsTest, IntValueSteps) {
  const IntStep steps[] = {
      {"n:0.5", 50},  {"n:0.994", 99}, {"n:0.995", 100}, {"t:7", 7},       {"t:3*", 21},
      {"t:8/", 2},    {"t:1,5", 1},    {"t:5+", 6},      {"t:2-", 4},      {"t:0/", 4},
      {"t:-3", 0},    {"t:abc", 0},    {"t:250", 100},   {"v:40", 40},     {"t:1e12*", 100},
      {"t:-1e12*", 0}, {"t: 12", 12},   {"t:", 0},
  };
  // With a range of 0 to 100, a position is rounded to the nearest step: 0.994 is 99.4 and gives
  // 99, 0.995 is 99.5 and gives 100. Text results are cut instead, then held inside the range, so
  // 250 and 40 times 1e12 both end at 100.
  UIntValue value(0, 100);
  for (const IntStep& step : steps) {
    const std::string what = step.what;
    // Drops the kind letter and the colon. The last row, "t:", leaves an empty argument, which
    // text entry must read as 0.
    const std::string argument = what.substr(2);
    if (what[0] == 'n') value.setNormalized(std::stof(argument));
    if (what[0] == 't') value.asIValue()->setText(argument.c_str());
    if (what[0] == 'v') value.setValue(std::stoi(argument));
    EXPECT_EQ(value.getValue(), step.expected) << step.what;
  }
  // The whole flag word is compared after all steps, so a bit left behind by text entry would show
  // up here.
  EXPECT_EQ(value.getFlags(), 0x202u);
  EXPECT_EQ(value.asIValue()->getValueType(), 1);
}

// Entry takes a comma and a point alike as the decimal mark, and output prints a point, whatever
// numeric locale the process runs under. "1,5" still becomes 1 and "2.5" stays 2.5.
TEST(UValueKindsTest, TextEntryIgnoresTheUsersNumberLocale) {
  VARNIX_REQUIRE_COMMA_LOCALE();
  UIntValue whole(0, 100);
  whole.asIValue()->setText("1,5");
  UFloatValue fraction(0, 10);
  fraction.setPrecision(2);
  fraction.asIValue()->setText("2.5");
  CmStr shown;
  // The text is made while the test's locale is still in force; made after the reset below, it
  // would prove nothing about the locale.
  fraction.toString(shown);
  // The numeric locale belongs to the whole process, so it goes back to "C" before the checks and
  // later tests don't inherit it.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(whole.getValue(), 1);
  EXPECT_FLOAT_EQ(fraction.getFloat(), 2.5f);
  EXPECT_STREQ(shown.text(), "2.50");
}

// The two bounds are not symmetric. From the range 0 to 5 with value 3, a minimum of 10 drags the
// maximum and the value up to 10, while a maximum of -5 leaves the minimum at 0 and takes the
// value down to -5.
TEST(UValueKindsTest, MinAndMaxMoves) {
  struct Case {
    bool setMinimum;
    int32_t bound;
    int32_t min, max, value;
  };
  const Case cases[] = {
      {true, 10, 10, 10, 10},   // the maximum follows a minimum above it
      {false, -5, 0, -5, -5},   // a maximum below the minimum stays in force
      {true, 2, 2, 5, 3},       // value inside: kept
      {false, 4, 0, 4, 3},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh range and value, so unlike the step tables these rows can be
    // reordered.
    UIntValue value(0, 5);
    value.setValue(3);
    if (c.setMinimum)
      value.setMin(c.bound);
    else
      value.setMax(c.bound);
    EXPECT_EQ(value.getMin(), c.min) << c.bound;
    EXPECT_EQ(value.getMax(), c.max) << c.bound;
    EXPECT_EQ(value.getValue(), c.value) << c.bound;
  }
}

// One increment from 0 shows the step. Precision 1 steps by 0.1, and 2 and -1 step by 0.01, but 0
// and also 4 step by a whole 1, so the step doesn't simply shrink as the precision grows.
TEST(UValueKindsTest, FloatIncrementsByPrecisionAndTakesFractions) {
  const struct {
    int32_t precision;
    float step;
  } steps[] = {{4, 1.0f}, {1, 0.1f}, {2, 0.01f}, {-1, 0.01f}, {0, 1.0f}};
  for (const auto& s : steps) {
    UFloatValue value(0, 10);
    value.setPrecision(s.precision);
    value.increment();
    EXPECT_FLOAT_EQ(value.getFloat(), s.step) << s.precision;
  }

  const struct {
    int32_t top, bottom;
    float expected;
  } fractions[] = {{3, 4, 0.0f}, {7, 2, 3.0f}};
  // A fraction is taken over as its whole quotient: 3/4 arrives as 0 and 7/2 as 3, not as 0.75 and
  // 3.5.
  for (const auto& f : fractions) {
    URationalValue fraction;
    fraction.setFraction(f.top, f.bottom);
    UFloatValue value(0, 10);
    // 5 differs from both expected results, so an assignment that did nothing can't pass, not even
    // in the row that expects 0.
    value.setFloat(5);
    value.assignFrom(&fraction);
    EXPECT_FLOAT_EQ(value.getFloat(), f.expected) << f.top << "/" << f.bottom;
  }
}

// A precision of 0 or more prints that many decimals, so 1.5 at precision 2 is "1.50". Precision
// -1 prints just the decimals needed, "1.5" or "2". A negative number that rounds to zero loses
// its sign: -0.0004 at precision 3 is "0.000".
TEST(UValueKindsTest, FloatTextFormsAndEntry) {
  const struct {
    int32_t precision;
    float value;
    const char* shown;
  } forms[] = {{2, 1.5f, "1.50"}, {-1, 1.5f, "1.5"}, {-1, 2.0f, "2"}, {0, 2.4f, "2"}, {3, -0.0004f, "0.000"}};
  for (const auto& f : forms) {
    // The range reaches below zero so that -0.0004 gets to the formatting as a negative number and
    // isn't raised to 0 first.
    UFloatValue value(-10, 10);
    value.setPrecision(f.precision);
    value.setFloat(f.value);
    EXPECT_EQ(text(value), f.shown) << f.value;
  }

  RecordingController controller;
  UFloatValue value(0, 100);
  // The last argument, false, leaves ownership with the test; the controller is a local object
  // that the value must not release.
  value.setObject(&controller, 0, false);
  // The entries build on each other as in the integer table, but fractions are kept: 10, times 2
  // is 20, plus 0.5 is 20.5, divided by 4 is 5.125. Dividing by zero keeps 5.125, 200 stops at the
  // maximum, and text that is no number gives 0.
  const struct {
    const char* entry;
    float expected;
  } entries[] = {{"10", 10}, {"2*", 20}, {"0,5+", 20.5f}, {"4/", 5.125f}, {"0/", 5.125f}, {"200", 100}, {"x", 0}};
  for (const auto& e : entries) {
    value.asIValue()->setText(e.entry);
    EXPECT_FLOAT_EQ(value.getFloat(), e.expected) << e.entry;
  }
  // Seven entries make seven log lines, so "0/", which leaves the value as it was, is reported as
  // well.
  EXPECT_EQ(controller.log.size(), 7u) << "text entry tells the controller";
  value.setObject(nullptr, 0, false);
}

TEST(UValueKindsTest, FloatResetAndDefaults) {
  RecordingController controller;
  UFloatDefValue value(0, 10, 2.5f);
  value.setObject(&controller, 0, false);
  value.setSendsEditMessages(true);
  value.setEditBracketed(true);
  value.setFloat(7.75f);
  EXPECT_TRUE(value.asIValue()->resetToDefault());
  EXPECT_FLOAT_EQ(value.getFloat(), 2.5f);
  // The log shows whole numbers, so 7.75 reads as 7 and 2.5 as 2. A bracketed reset reports the
  // old value and then the default inside the bracket, and the default once more after it closes.
  // Nothing precedes BeginEdit, because setFloat itself doesn't tell the controller.
  EXPECT_EQ(controller.log, (Strings{"BeginEdit", "update 7", "update 2", "EndEdit", "update 2"}));
  float fallback = 0;
  EXPECT_TRUE(value.asIValue()->getDefaultFloat(&fallback));
  EXPECT_FLOAT_EQ(fallback, 2.5f);
  // A kind without a default answers false to both calls instead of falling back to its minimum.
  UFloatValue plain(0, 1);
  EXPECT_FALSE(plain.asIValue()->getDefaultFloat(&fallback));
  EXPECT_FALSE(plain.asIValue()->resetToDefault());
  value.setObject(nullptr, 0, false);
}

// Maps 0..1 onto 10..1000 by squares.
class SquareTransform final : public IValueTransform {
 public:
  HRESULT queryInterface(const GUID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Counts from 0 and deletes nothing at 0, since the object lives in the test's own frame. A
  // count of 0 therefore means that every reference taken has been given back.
  uint32_t addRef() override { return static_cast<uint32_t>(++refs); }
  uint32_t release() override { return static_cast<uint32_t>(--refs); }
  // The inverse of fromNormalized for values from 10 up: position 0.5 gives 10 + 990 * 0.25 =
  // 257.5, and 257.5 gives the root of 247.5 / 990 = 0.25, which is 0.5 again. Below 10 the root
  // would be taken of a negative number.
  float toNormalized(float value) override { return std::sqrt((value - 10) / 990); }
  float fromNormalized(float position) override { return 10 + 990 * position * position; }
  int refs = 0;
};

// The value has no range of its own here; its ends are the transform's results at positions 0 and
// 1, which are 10 and 1000. The transform is declared outside the inner block so that it outlives
// the values that refer to it.
TEST(UValueKindsTest, TransformValueMapsThroughItsTransform) {
  SquareTransform transform;
  {
    UFloatTransformValue value(&transform);
    EXPECT_EQ(transform.refs, 1);
    EXPECT_FLOAT_EQ(value.getMinFloat(), 10);
    EXPECT_FLOAT_EQ(value.getMaxFloat(), 1000);
    value.setNormalized(0.5f);
    EXPECT_FLOAT_EQ(value.getFloat(), 257.5f);
    EXPECT_NEAR(value.asIValue()->getNormalized(), 0.5f, 1e-6);
    // A copy shares the same transform and holds its own reference to it, hence 2.
    CmRef<CmObject> copy(value.clone());
    EXPECT_EQ(transform.refs, 2);
    IValueTransformHolder* holder = nullptr;
    ASSERT_EQ(value.queryInterface(IID_IValueTransformHolder, reinterpret_cast<void**>(&holder)), S_OK);
    EXPECT_EQ(holder->getTransform(), &transform);
    // Gives back the reference that the successful query took on the value.
    holder->release();
  }
  EXPECT_EQ(transform.refs, 0);
}

// Text entry through the interface reports to the controller even when the text is the same, while
// dependents hear about real changes. The number of a text value just says whether there is text:
// 1 for "xyz", 0 for "".
TEST(UValueKindsTest, StringValueTellsControllerButNotifiesOnlyOnChange) {
  RecordingController controller;
  UStringValue value("abc");
  // Without immediate delivery the change would wait in the queue and the count of 1 below would
  // not yet be reached.
  value.setImmediateNotify(true);
  value.setObject(&controller, 0, false);
  RecordingDependent dependent(&value);
  value.asIValue()->setText("abc");
  EXPECT_EQ(controller.log.size(), 1u);
  EXPECT_TRUE(dependent.codes.empty());
  value.setText("xyz");  // the kind's own setter: no controller
  EXPECT_EQ(controller.log.size(), 1u);
  EXPECT_EQ(dependent.count(1), 1);
  EXPECT_EQ(value.getValue(), 1);
  value.setText("");
  EXPECT_EQ(value.getValue(), 0);
  EXPECT_EQ(value.asIValue()->getValueType(), 3);
  value.setObject(nullptr, 0, false);
}

// The value is the index of the chosen item, and the range follows the item count: -1 to -1 when
// empty, 0 to 1 with two items. The checks depend on each other, so the list's contents have to be
// followed from the top.
TEST(UValueKindsTest, StringListRangesTextsAndEntries) {
  UStringListValue list;
  EXPECT_EQ(list.getMin(), -1);
  EXPECT_EQ(list.getMax(), -1);
  EXPECT_EQ(text(list), "");
  list.addItem("Low");
  list.addItem("High");
  EXPECT_EQ(list.getMin(), 0);
  EXPECT_EQ(list.getMax(), 1);
  list.asIValue()->setText("High");
  EXPECT_EQ(list.getValue(), 1);
  list.asIValue()->setText("Nothing");
  EXPECT_EQ(list.getValue(), 1) << "a text that names no item changes nothing";
  // The list is now First, Low, High. The chosen index has to move from 1 to 2, otherwise the text
  // would turn into "Low".
  list.prependItem("First");
  EXPECT_EQ(text(list), "High") << "the same item stays chosen";
  list.addSorted("Middle");  // nothing after it: appended
  EXPECT_STREQ(list.getItemText(3), "Middle");
  // The items aren't in order, since Low stands before High. The scan from the front passes First
  // and stops at Low, giving First, Hat, Low, High, Middle.
  list.addSorted("Hat");  // before the first that sorts after it
  EXPECT_STREQ(list.getItemText(1), "Hat");
  EXPECT_STREQ(list.getItemText(2), "Low");
  EXPECT_TRUE(list.removeItem(1));
  EXPECT_FALSE(list.insertItem(9, "Far"));
  EXPECT_TRUE(list.asStringList()->setItemText(0, "Start"));
  // Four items are left at this point, so index 4 is the first one past the end and is refused.
  EXPECT_FALSE(list.asStringList()->setItemText(4, "Nowhere"));
  EXPECT_EQ(list.asStringList()->getItemText(7), nullptr);
  EXPECT_TRUE(list.asStringList()->containsItem("Start"));
  EXPECT_TRUE(list.removeItem(3));
  EXPECT_EQ(list.getMax(), 2);

  UStringListValue empty;
  empty.prependItem("Only");
  EXPECT_EQ(empty.getValue(), 0) << "an empty list chooses the new item";
  EXPECT_EQ(text(empty), "Only");
  empty.removeAllItems();
  EXPECT_EQ(empty.getMin(), -1);
  EXPECT_EQ(empty.getValue(), -1);

  // The array carries no count; the null pointer at its end marks where the items stop.
  const char* const initial[] = {"a", "b", "c", nullptr};
  UStringListValue made(initial);
  EXPECT_EQ(made.countItems(), 3);
  EXPECT_EQ(made.getFlags(), 0x203u);
}

// One integer holds both parts, the numerator in the upper 16 bits and the denominator in the
// lower 16, so 0x00030004 is 3/4.
TEST(UValueKindsTest, RationalValuePacksAndPrints) {
  URationalValue fraction;
  fraction.setValue(0x00030004);
  EXPECT_EQ(fraction.getNumerator(), 3);
  EXPECT_EQ(fraction.getDenominator(), 4);
  EXPECT_EQ(fraction.getValue(), 0x00030004);
  // With no options a top below 1 becomes 1, while a negative bottom is kept and its sign printed
  // in front: -3/4 shows 1/4 and 3/-4 shows -3/4. With kPositiveOnly it is the other way round:
  // the top keeps its sign and a bottom below 1 becomes 1, so 3/-4 shows 3/1.
  const struct {
    int32_t top, bottom;
    const char* shown;
    uint16_t options;
  } forms[] = {{-3, 4, "1/4", 0}, {3, -4, "-3/4", 0}, {0, 0, "1/1", 0}, {-3, 4, "-3/4", URationalValue::kPositiveOnly},
               {3, -4, "3/1", URationalValue::kPositiveOnly}};
  for (const auto& f : forms) {
    URationalValue value;
    // Set before the fraction, so that the option's limits already hold when the two parts arrive.
    value.setOptions(f.options);
    value.setFraction(f.top, f.bottom);
    EXPECT_EQ(text(value), f.shown) << f.top << "/" << f.bottom;
  }
  // A missing bottom counts as 1, a top of 0 is raised to 1, and a top with decimals keeps its
  // whole part, so "1,5/3" reads as 1/3.
  const struct {
    const char* entry;
    const char* shown;
  } entries[] = {{"3/4", "3/4"}, {"2", "2/1"}, {"0/4", "1/4"}, {"1,5/3", "1/3"}};
  for (const auto& e : entries) {
    URationalValue value;
    value.asIValue()->setText(e.entry);
    EXPECT_EQ(text(value), e.shown) << e.entry;
  }
}

TEST(UValueKindsTest, ColorValueTexts) {
  const struct {
    const char* entry;
    int32_t value;
    const char* shown;
  } entries[] = {{"#FF8000", 0xFF8000, "#FF8000"}, {"255", 255, "#0000FF"}, {"letters", 255, "#0000FF"},
                 {"", 255, "#0000FF"},             {"-1", 255, "#0000FF"},   {"#ff", 0xFF, "#0000FF"}};
  // One colour goes through all rows. "letters", the empty text and "-1" are refused and must
  // leave the 255 set by the second row. A leading # means hexadecimal, in either letter case;
  // without it the digits are decimal.
  UColorValue color;
  for (const auto& e : entries) {
    color.asIValue()->setText(e.entry);
    EXPECT_EQ(color.getValue(), e.value) << e.entry;
    EXPECT_EQ(text(color), e.shown) << e.entry;
  }
}

TEST(UValueKindsTest, KindsRoundTripThroughAttributesAndArchives) {
  UFloatValue floating(0, 10);
  floating.setFloat(6.25f);
  UStringValue words("hello");
  const char* const texts[] = {"x", "y", nullptr};
  UStringListValue list(texts);
  list.setValue(1);

  FAttributes attributes;
  floating.storeAttributes(attributes);
  UFloatValue floatCopy(0, 10);
  floatCopy.loadAttributes(attributes);
  EXPECT_FLOAT_EQ(floatCopy.getFloat(), 6.25f);
  FAttributes wordAttributes;
  words.storeAttributes(wordAttributes);
  EXPECT_STREQ(wordAttributes.getString("String"), "hello");
  UStringValue wordCopy;
  wordCopy.loadAttributes(wordAttributes);
  EXPECT_EQ(text(wordCopy), "hello");

  FMemoryStream stream;
  {
    FObjectArchive writer(&stream, true);
    ASSERT_TRUE(floating.storeToArchive(writer));
    ASSERT_TRUE(words.storeToArchive(writer));
    ASSERT_TRUE(list.storeToArchive(writer));
  }
  // The stream stands at its end after writing, so reading has to start from the front again. The
  // three values must then be read in the order they were written.
  stream.seek(0, kSeekFromStart);
  FObjectArchive reader(&stream, false);
  UFloatValue floatBack(0, 10);
  UStringValue wordsBack;
  // Starts empty, so the two items and the maximum of 1 can come from nowhere but the archive.
  UStringListValue listBack;
  ASSERT_TRUE(floatBack.loadFromArchive(reader));
  ASSERT_TRUE(wordsBack.loadFromArchive(reader));
  ASSERT_TRUE(listBack.loadFromArchive(reader));
  EXPECT_FLOAT_EQ(floatBack.getFloat(), 6.25f);
  EXPECT_EQ(text(wordsBack), "hello");
  EXPECT_EQ(listBack.countItems(), 2);
  EXPECT_EQ(listBack.getMax(), 1);
}

TEST(UValueKindsTest, KindsByIdAndByNameWithTheirFaces) {
  // Runs before the first creation, because the lookups by id and by name below rely on the
  // classes being registered.
  runDeferredRegistrations();
  const struct {
    const GUID* id;
    const char* className;
    int32_t type;
  } made[] = {{&CID_UFloatDefValue, "UFloatDefValue", 2},        {&CID_UStringValue, "UStringValue", 3},
              {&CID_UStringListValue, "UStringListValue", 1},    {&CID_UIntDefValue, "UIntDefValue", 1},
              {&CID_UFloatTransformValue, "UFloatTransformValue", 2}};
  for (const auto& m : made) {
    IUnknown* object = createInstanceForUid(*m.id);
    ASSERT_NE(object, nullptr) << m.className;
    UValue* value = UValue::fromIValue(static_cast<IValue*>(object));
    ASSERT_NE(value, nullptr) << m.className;
    EXPECT_TRUE(value->isClass(m.className));
    EXPECT_EQ(value->asIValue()->getValueType(), m.type) << m.className;
    // Gives up the reference that came with the creation. The value pointer refers to the same
    // object and must not be used after this.
    object->release();
    if (std::string(m.className) == "UFloatTransformValue") continue;  // made by id only
    CmRef<CmObject> byName(ClassRegistry::createByName(m.className));
    EXPECT_TRUE(byName && byName->isKindOf("UValue")) << m.className;
  }
  UIntDefValue* stepped = nullptr;
  IUnknown* object = createInstanceForUid(CID_UIntDefValue);
  stepped = static_cast<UIntDefValue*>(UValue::fromIValue(static_cast<IValue*>(object)));
  EXPECT_TRUE(stepped->isStepped());
  object->release();

  UFloatValue floating(0, 1);
  IValuePrecision* precision = nullptr;
  ASSERT_EQ(floating.queryInterface(IID_IValuePrecision, reinterpret_cast<void**>(&precision)), S_OK);
  // The interface is a face of the same object, not a copy, so the precision set through it shows
  // on the value itself.
  precision->setPrecision(1);
  EXPECT_EQ(floating.getPrecision(), 1);
  precision->release();
  UIntValue whole(0, 1);
  EXPECT_EQ(whole.queryInterface(IID_IValuePrecision, reinterpret_cast<void**>(&precision)), E_NOINTERFACE);
  EXPECT_TRUE(UColorValue().isKindOf("UIntValue"));
  EXPECT_EQ(URationalValue().asIValue()->getValueType(), 0);
}

}  // namespace
}  // namespace values_test

namespace values_test {
namespace {

TEST(UValueKindsTest, SecondsDatesAndColourObjects) {
  USecondsValue seconds;
  // 3725 is 3600 + 120 + 5. The exact layout of the text is left open; just the minutes and
  // seconds are looked for.
  seconds.setValue(3725);  // 01:02:05
  const std::string shown = text(seconds);
  EXPECT_NE(shown.find("02"), std::string::npos) << shown;
  EXPECT_NE(shown.find("05"), std::string::npos) << shown;
  seconds.asIValue()->setText(shown.c_str());
  // Whole days are taken off before comparing, so the check covers the time of day alone.
  EXPECT_EQ(seconds.getValue() % 86400, 3725) << "its own text reads back";
  seconds.asIValue()->setText("not a time");
  EXPECT_EQ(seconds.getValue() % 86400, 3725);

  UDateValue date;
  CmDate today;
  today.setToday();
  EXPECT_EQ(date.getValue(), today.getJulian());
  EXPECT_TRUE(date.isStepped());
  // The first two numbers differ, so reading the text back with day and month swapped would give
  // another day and fail.
  date.setValue(CmDate(2, 3, 2004).getJulian());
  date.asIValue()->setText(text(date).c_str());
  EXPECT_EQ(date.getValue(), CmDate(2, 3, 2004).getJulian());
  // Unreadable text keeps the date, unlike number entry, where it gives 0.
  date.asIValue()->setText("%%%");
  EXPECT_EQ(date.getValue(), CmDate(2, 3, 2004).getJulian());

  UColorValue color;
  color.setColor(UColor(0x123456u));
  EXPECT_EQ(color.getValue(), 0x123456);
  UColor back;
  color.getColor(back);
  EXPECT_EQ(back.toRgb(), 0x123456u);
}

}  // namespace
}  // namespace values_test
