// Pattern values over a value table: placeholders, escapes, time formats, nesting, following the
// named values and their enabled state.
#include <gtest/gtest.h>

#include <string>

#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UPatternValue.h"
#include "tests/framework/ui/views/ValuesFixture.h"

namespace values_test {
namespace {

// Three named values serve the patterns: "voices" is 12, "length" is 90, and "which" holds the
// text "length", so that a placeholder can itself yield the name of a value. The member called
// seconds is registered as "length", the name patterns must use.
class PatternTest : public ::testing::Test {
 protected:
  PatternTest() {
    voices = table.addIntValue(0, 128, nullptr, 1, "voices");
    voices->setValue(12);
    seconds = table.addIntValue(0, 100000, nullptr, 2, "length");
    seconds->setValue(90);
    UValue* which = table.addStringValue(nullptr, 3, "which");
    static_cast<UStringValue*>(which)->setText("length");
    table.addStringValue(nullptr, 4, "empty");
  }
  // Each pattern gets a fresh value, which is gone before the fixture's table is.
  std::string evaluate(const char* pattern) {
    UPatternValue value(pattern, &table);
    return text(value);
  }
  FValueTable table;
  UValue* voices;
  UValue* seconds;
};

// The time functions take the name of a value: "length" is 90, so 1:30 or 1 minute, 30 seconds. In
// "%timeSegments(%which)" the inner placeholder becomes "length" first and is then looked up. An
// argument that names no value comes back as plain text. "%_" ends a name and leaves nothing
// behind, so "%voices%_x" gives 12x.
TEST_F(PatternTest, PlaceholdersAndEscapes) {
  const struct {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"100%%", "100%"},
      {"%5 left", "5 left"},
      {"%voices%_x", "12x"},
      {"Voices: %voices", "Voices: 12"},
      {"%nothing here", " here"},
      {"%timeVerbose(length)", "1 minute, 30 seconds"},
      {"%timeSegments[length]", "1:30"},
      {"%timeSegments{length}!", "1:30!"},
      {"%timeSegments(%which)", "1:30"},
      {"%timeVerbose(missing)", "missing"},
      {"%timeVerbose no bracket", " no bracket"},
      {"%TIMEVERBOSE(length)", "1 minute, 30 seconds"},
      {"trailing %", "trailing "},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.pattern), c.expected) << c.pattern;
}

TEST_F(PatternTest, DeepNestingStaysLiteral) {
  std::string pattern;
  // Twenty levels go past the nesting limit. The check asks only that some function name survives
  // unexpanded, not for the exact text.
  for (int i = 0; i < 20; ++i) pattern += "%timeSegments(";
  pattern += "length";
  for (int i = 0; i < 20; ++i) pattern += ")";
  const std::string result = evaluate(pattern.c_str());
  EXPECT_NE(result.find("%timeSegments"), std::string::npos) << result;
}

TEST_F(PatternTest, FollowsItsSourcesAndTheirEnabledState) {
  UPatternValue value("%voices voices, %length s, %nothing", &table);
  EXPECT_EQ(value.countSources(), 2) << "names of no value are not sources";
  EXPECT_EQ(text(value), "12 voices, 90 s, ");
  // With immediate notification the change reaches the pattern inside setValue, so the next line
  // can already read the new text.
  voices->setImmediateNotify(true);
  voices->setValue(3);
  EXPECT_EQ(text(value), "3 voices, 90 s, ");
  EXPECT_TRUE(value.isEnabled());
  // One disabled source is enough to disable the pattern, although "length" stays enabled.
  voices->asIValue()->setEnabled(false);
  EXPECT_FALSE(value.isEnabled());
  voices->asIValue()->setEnabled(true);
  EXPECT_TRUE(value.isEnabled());

  // The clone follows the sources itself: it shows the 4 that was set after it was made.
  CmRef<CmObject> copy(value.clone());
  voices->setValue(4);
  EXPECT_EQ(text(*static_cast<UPatternValue*>(copy.get())), "4 voices, 90 s, ");
}

TEST_F(PatternTest, SourceThatGoesIsForgotten) {
  // This table lives on the heap because it has to go, with the value it holds, while the pattern
  // is still there.
  auto* owner = new FValueTable;
  UValue* gone = owner->addIntValue(0, 10, nullptr, 1, "n");
  gone->setValue(7);
  UPatternValue value("[%n]", owner);
  EXPECT_EQ(text(value), "[7]");
  delete owner;
  // The pattern drops a source that is deleted, and with none left it counts as enabled.
  EXPECT_EQ(value.countSources(), 0);
  EXPECT_TRUE(value.isEnabled());
}

// Function names match without regard to case, and 0 means the name is no time function.
TEST(PatternKindTest, KindsByName) {
  EXPECT_EQ(UPatternValue::formatKind("timeSegments"), 1);
  EXPECT_EQ(UPatternValue::formatKind("timesegments"), 1);
  EXPECT_EQ(UPatternValue::formatKind("timeVerbose"), 2);
  EXPECT_EQ(UPatternValue::formatKind("voices"), 0);
  // Without a table no name can be found, so the placeholder turns into empty text.
  UPatternValue lonely("%voices", nullptr);
  EXPECT_EQ(text(lonely), "");
}

}  // namespace
}  // namespace values_test
