// The four hook lists: order of pre-initializers, the predecessor passes of the initializers
// and when terminators run.
#include "framework/core/FInitializer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string calls;

template <char Name, bool Result = true>
bool hook() {
  calls += Name;
  return Result;
}

// Hooks made by a test point at the test's stack, so every list starts and ends empty.
class Hooks : public ::testing::Test {
 protected:
  void SetUp() override { clearAll(); }
  void TearDown() override { clearAll(); }
  static void clearAll() {
    FPreInitializer::clearList();
    FInitializer::clearList();
    FPostInitializer::clearList();
    FTerminator::clearList();
    calls.clear();
  }
};

TEST_F(Hooks, PreInitializersRunByOrderNumber) {
  {
    FPreInitializer a(&hook<'a'>, "a", 0), b(&hook<'b'>, "b", 0), c(&hook<'c'>, "c", 0);
    EXPECT_TRUE(FPreInitializer::runAll());
    EXPECT_EQ(calls, "abc");  // equal numbers keep construction order
  }
  calls.clear();
  {
    FPreInitializer a(&hook<'a'>, "a", 2), b(&hook<'b'>, "b", 9), c(&hook<'c'>, "c", -4), d(&hook<'d'>, "d", 5);
    EXPECT_TRUE(FPreInitializer::runAll());
    EXPECT_EQ(calls, "cadb");
  }
  calls.clear();
  EXPECT_TRUE(FPreInitializer::runAll());  // the list ran once and is gone
  EXPECT_EQ(calls, "");
}

TEST_F(Hooks, PreAndPostInitializersStopAtTheFirstFalse) {
  FPreInitializer a(&hook<'a'>, "a", 0), b(&hook<'b', false>, "b", 0), c(&hook<'c'>, "c", 0);
  FPostInitializer x(&hook<'x'>, 42), y(&hook<'y', false>), z(&hook<'z'>);
  EXPECT_FALSE(FPreInitializer::runAll());
  EXPECT_FALSE(FPostInitializer::runAll());
  EXPECT_EQ(calls, "abxy");
  EXPECT_EQ(x.value, 42);
}

// Each initializer is (name, predecessor); the names are single letters so the call string
// shows the order.
TEST_F(Hooks, InitializersWaitForTheirPredecessors) {
  {
    SCOPED_TRACE("listed C, B, A with C after B after A: one hook per pass");
    FInitializer c(&hook<'C'>, "C", "B"), b(&hook<'B'>, "B", "A"), a(&hook<'A'>, "A");
    EXPECT_TRUE(FInitializer::runAll());
    EXPECT_EQ(calls, "ABC");
  }
  calls.clear();
  {
    SCOPED_TRACE("a predecessor earlier in the same pass lets its follower run in that pass");
    FInitializer a(&hook<'A'>, "A"), b(&hook<'B'>, "B", "A"), x(&hook<'X'>, "X", "Y"), y(&hook<'Y'>, "Y");
    EXPECT_TRUE(FInitializer::runAll());
    EXPECT_EQ(calls, "ABYX");
  }
  calls.clear();
  {
    SCOPED_TRACE("a missing predecessor and a cycle end in one forced pass, in list order");
    FInitializer m(&hook<'M'>, "M", "nobody"), p(&hook<'P'>, "P", "Q"), q(&hook<'Q'>, "Q", "P"),
        n(&hook<'N'>, "N");
    EXPECT_TRUE(FInitializer::runAll());
    EXPECT_EQ(calls, "NMPQ");
  }
  EXPECT_TRUE(FInitializer::wasStarted());
}

TEST_F(Hooks, FailedInitializerStopsTheStartButTerminatorsStillRun) {
  FInitializer a(&hook<'A'>, "A"), b(&hook<'B', false>, "B"), c(&hook<'C'>, "C");
  FTerminator s(&hook<'s', false>, "s"), t(&hook<'t'>, "t");
  EXPECT_FALSE(FInitializer::runAll());
  EXPECT_EQ(calls, "AB");
  EXPECT_TRUE(FTerminator::runAll());  // a false terminator does not stop the others; last result
  EXPECT_EQ(calls, "ABst");
}

TEST_F(Hooks, ClearedListsRunNothing) {
  FPreInitializer a(&hook<'a'>, "a", 0);
  FInitializer b(&hook<'b'>, "b");
  FPostInitializer c(&hook<'c'>);
  FTerminator d(&hook<'d'>, "d");
  clearAll();
  EXPECT_TRUE(FPreInitializer::runAll());
  EXPECT_TRUE(FInitializer::runAll());
  EXPECT_TRUE(FPostInitializer::runAll());
  EXPECT_TRUE(FTerminator::runAll());
  EXPECT_EQ(calls, "");
}

TEST_F(Hooks, CloneJoinsNoList) {
  FPostInitializer original(&hook<'o'>);
  CmRef<CmObject> copy(original.clone());
  ASSERT_TRUE(copy);
  EXPECT_TRUE(FPostInitializer::runAll());
  EXPECT_EQ(calls, "o");
}

// The initialization-started flag is process-wide and never cleared, so this case runs in a
// fresh process of its own.
TEST(HooksDeathTest, TerminatorsWithoutInitializationCallNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool emptyResult = FTerminator::runAll();
        FTerminator t(&hook<'t'>, "t");
        const bool result = FTerminator::runAll();
        std::fprintf(stderr, "empty=%d result=%d calls=[%s]\n", emptyResult, result, calls.c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "empty=1 result=0 calls=\\[\\]");
}

}  // namespace
