// FUID layout, text forms and parsing.
#include "framework/core/FUID.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The four words are printed first word first, eight digits each, so 0x46 appears padded as
// 00000046 at the very end.
TEST(FUID, IUnknownFromWordsPrintsInBothForms) {
  FUID unknown(0, 0, 0xC0000000, 0x46);
  // Sizes include the terminator: 32 digits plus one, and 32 digits, four hyphens and two braces
  // plus one.
  char plain[33], braced[39];
  unknown.toString(plain);
  unknown.toRegistryString(braced);
  EXPECT_STREQ(plain, "0000000000000000C000000000000046");
  EXPECT_STREQ(braced, "{00000000-0000-0000-C000-000000000046}");
  EXPECT_TRUE(unknown == IID_IUnknown);
}

// Reference values from Python's uuid module for the namespace DNS id:
// hex "6BA7B8109DAD11D180B400C04FD430C8", bytes_le 10 B8 A7 6B AD 9D D1 11 80 B4 00 C0 4F D4 30 C8.
TEST(FUID, MatchesGuidByteLayout) {
  // In memory the first word and both halves of the second are stored low byte first: 0x6BA7B810
  // becomes 10 B8 A7 6B, and 0x9DAD11D1 becomes AD 9D D1 11. The last two words keep their written
  // order. The text forms below show the digits unswapped.
  FUID dns(0x6BA7B810, 0x9DAD11D1, 0x80B400C0, 0x4FD430C8);
  const uint8_t expected[16] = {0x10, 0xB8, 0xA7, 0x6B, 0xAD, 0x9D, 0xD1, 0x11,
                                0x80, 0xB4, 0x00, 0xC0, 0x4F, 0xD4, 0x30, 0xC8};
  EXPECT_EQ(std::memcmp(dns.bytes(), expected, 16), 0);
  char plain[33], braced[39];
  dns.toString(plain);
  dns.toRegistryString(braced);
  EXPECT_STREQ(plain, "6BA7B8109DAD11D180B400C04FD430C8");
  EXPECT_STREQ(braced, "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}");
}

TEST(FUID, RoundTripsBothTextForms) {
  FUID id;
  ASSERT_TRUE(id.generate());
  char plain[33], braced[39];
  id.toString(plain);
  id.toRegistryString(braced);
  FUID a, b;
  ASSERT_TRUE(a.fromString(plain));
  ASSERT_TRUE(b.fromRegistryString(braced));
  EXPECT_TRUE(a == id);
  EXPECT_TRUE(b == id);
}

TEST(FUID, ParseFailuresLeaveIdUnchanged) {
  FUID id(1, 2, 3, 4);
  const FUID before = id;
  // Null, empty, 31 digits and 33 digits: only exactly 32 may parse, and a refusal must not leave
  // a half-written id.
  for (const char* bad : {static_cast<const char*>(nullptr), "", "0123456789ABCDEF0123456789ABCDE",
                          "0123456789ABCDEF0123456789ABCDEF0"}) {
    EXPECT_FALSE(id.fromString(bad));
    EXPECT_TRUE(id == before);
  }
  // The closing brace is missing, so the text is one character short.
  EXPECT_FALSE(id.fromRegistryString("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8"));
  EXPECT_TRUE(id == before);
}

TEST(FUID, LowerCaseDigitsParseLikeUpperCase) {
  FUID lower, upper;
  ASSERT_TRUE(lower.fromString("6ba7b8109dad11d180b400c04fd430c8"));
  ASSERT_TRUE(upper.fromString("6BA7B8109DAD11D180B400C04FD430C8"));
  EXPECT_TRUE(lower == upper);
  // Only lower is parsed again, so upper still holds the reference value for the registry form.
  ASSERT_TRUE(lower.fromRegistryString("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}"));
  EXPECT_TRUE(lower == upper);
}

TEST(FUID, ValidityAndGeneratedVersion) {
  FUID id;
  EXPECT_FALSE(id.isValid());
  ASSERT_TRUE(id.generate());
  EXPECT_TRUE(id.isValid());
  // A random GUID carries version 4 in the top four bits of Data3 and the variant, binary 10, in
  // the top two bits of Data4[0].
  EXPECT_EQ(id.guid().Data3 >> 12, 4);
  EXPECT_EQ(id.guid().Data4[0] & 0xC0, 0x80);
  FUID other;
  ASSERT_TRUE(other.generate());
  EXPECT_FALSE(other == id);
}

TEST(FUID, NullGuidRecordGivesZeroId) {
  FUID id(static_cast<const GUID*>(nullptr));
  EXPECT_FALSE(id.isValid());
  char none[4] = "abc";
  id.toString(nullptr);  // writes nothing, must not crash
  EXPECT_STREQ(none, "abc");
}

}  // namespace
