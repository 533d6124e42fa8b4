// Tokenizer sequences: tokens with the delimiter after each call, runs and
// trailing delimiters, reset, copies and text order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/core/CmTokens.h"

namespace {

using Step = std::pair<std::string, char>;

std::vector<Step> walk(CmTokens& tokens, const char* set, int calls) {
  std::vector<Step> steps;
  for (int k = 0; k < calls; ++k) {
    // The token is copied into a std::string at once, so the recorded step does not depend on what
    // later calls do to the tokenizer's text.
    std::string token = tokens.nextToken(set);
    steps.emplace_back(token, tokens.lastDelimiter());
  }
  return steps;
}

// Leading delimiters are skipped and a run counts as one. A trailing delimiter gives one more
// empty token that still reports it, and only the call after that reports 0.
TEST(CmTokens, Sequences) {
  struct Case {
    const char* text;
    const char* set;
    std::vector<Step> expected;
  };
  const Case cases[] = {
      {"a,b", ",", {{"a", ','}, {"b", 0}, {"", 0}}},
      {",,a", ",", {{"a", 0}, {"", 0}}},
      {"a,", ",", {{"a", ','}, {"", ','}, {"", 0}}},
      {"", ",", {{"", 0}}},
      {"x  y,\tz", " ,\t", {{"x", ' '}, {"y", ','}, {"z", 0}}},
      {"left;right", "", {{"left;right", 0}, {"", 0}}},
  };
  for (const auto& c : cases) {
    CmTokens tokens(c.text);
    // Before the first call the value is 10, not 0, so a loop that runs until the delimiter is 0
    // gets started.
    EXPECT_EQ(tokens.lastDelimiter(), 10);
    EXPECT_EQ(walk(tokens, c.set, static_cast<int>(c.expected.size())), c.expected) << c.text;
  }
}

TEST(CmTokens, LoopUntilDelimiterZero) {
  CmTokens tokens("10, 20, 30,");
  std::vector<std::string> seen;
  while (tokens.lastDelimiter() != 0) seen.emplace_back(tokens.nextToken(", "));
  // The trailing comma produces both empty strings: one still reports ',', the last reports 0 and
  // ends the loop.
  EXPECT_EQ(seen, (std::vector<std::string>{"10", "20", "30", "", ""}));
}

TEST(CmTokens, ResetRepeatsAndCopiesStartOver) {
  CmTokens tokens("one two three");
  const auto first = walk(tokens, " ", 4);
  tokens.reset();
  EXPECT_EQ(tokens.getConsumed(), 0);
  EXPECT_EQ(walk(tokens, " ", 4), first);

  tokens.reset();
  EXPECT_STREQ(tokens.nextToken(" "), "one");
  CmTokens copy(tokens);
  EXPECT_STREQ(copy.getToken(), "one");
  EXPECT_EQ(copy.lastDelimiter(), ' ');
  EXPECT_STREQ(copy.nextToken(" "), "one");  // the copy's cursor is at the start

  CmTokens assigned("other");
  assigned = tokens;
  EXPECT_STREQ(assigned.nextToken(" "), "one");
  assigned = std::as_const(assigned);  // self-assignment, through a second name
  // Self-assignment must not move the cursor back as a normal assignment does: "one" is already
  // consumed, so "two" follows.
  EXPECT_STREQ(assigned.nextToken(" "), "two");
}

TEST(CmTokens, EqualityOrderAndHashFollowTheText) {
  CmTokens a("abc"), b("abc"), c("abd");
  EXPECT_TRUE(a.isEqual(&b));
  EXPECT_FALSE(a.isEqual(&c));
  EXPECT_LT(a.compare(&c), 0);
  EXPECT_GT(c.compare(&a), 0);
  EXPECT_EQ(a.hash(97), b.hash(97));
  CmObject* clone = a.clone();
  EXPECT_TRUE(clone->isEqual(&a));
  // clone() returns an object with a reference that belongs to the caller, so it has to be
  // released here.
  clone->release();
}

}  // namespace
