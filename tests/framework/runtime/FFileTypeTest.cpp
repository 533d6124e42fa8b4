// File types: codes, texts, matching, the type table, sniffing and the stored forms.
#include "framework/runtime/FFileType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/FBinaryArchive.h"
#include "framework/runtime/FMemoryStream.h"

namespace {

// The type table and the sniffer list are shared by the whole process. Resetting on both sides
// keeps one test's entries, which point to its local types, from being seen by the next.
struct FileTypeTest : ::testing::Test {
  void SetUp() override { FFileType::resetRegistry(); }
  void TearDown() override { FFileType::resetRegistry(); }
};

// The two MIME types differ on purpose, so that the matching test can hit the second one alone.
const FFileType kWave("Wave", "WAVE", "wav", "wav", "audio/wav", "audio/x-wav");

// The length is checked first because the second tag ends at byte 12. Bytes 4 to 7 hold the chunk
// size, which varies from file to file, and are skipped.
const FFileType* sniffRiff(const uint8_t* bytes, int32_t count) {
  return count >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0 ? &kWave : nullptr;
}
// Sniffers are plain functions without a context argument, so the count has to live outside. Tests
// set it to 0 before they rely on it.
int sniffCalls = 0;
const FFileType* countingSniffer(const uint8_t*, int32_t) {
  ++sniffCalls;
  return nullptr;
}

}  // namespace

TEST_F(FileTypeTest, CodesAreBigEndianTextPaddedWithZeros) {
  // The first character lands in the top byte: "AB" becomes 0x41, 0x42 and two zero bytes. The
  // blank in "REX " is a character like any other and stays 0x20. Null and empty text both give 0.
  struct {
    const char* text;
    uint32_t code;
  } cases[] = {{"WAVE", 0x57415645}, {"REX ", 0x52455820}, {"AB", 0x41420000}, {"", 0}, {nullptr, 0}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(FFileType(nullptr, c.text, nullptr, nullptr, nullptr, nullptr).getMacType(), c.code);
  }
}

TEST_F(FileTypeTest, TextsAreLowerCasedAndValidityIgnoresNameAndSecondMime) {
  FFileType t("My Type", nullptr, "WAV", "AiFf", "Audio/X", "Audio/Y");
  EXPECT_STREQ(t.getDosExtension(), "wav");
  EXPECT_STREQ(t.getUnixExtension(), "aiff");
  EXPECT_STREQ(t.getMimeType(), "audio/x");
  EXPECT_STREQ(t.getMimeType2(), "audio/y");
  EXPECT_STREQ(t.getName(), "My Type");
  EXPECT_TRUE(t.isValid());
  // A name and a second MIME type do not make a type valid, while a code alone does, as the next
  // line shows.
  EXPECT_FALSE(FFileType("only a name", nullptr, nullptr, nullptr, nullptr, "x/y").isValid());
  EXPECT_TRUE(FFileType(0x41424344u).isValid());
  t.clear();
  EXPECT_FALSE(t.isValid());
}

TEST_F(FileTypeTest, MatchingPairsTheFieldsAndNeverTheCode) {
  FFileType byCode1(0x41414141u), byCode2(0x41414141u);
  // Both types carry the same code and are valid, but matching looks at extensions and MIME types,
  // and neither has any.
  EXPECT_FALSE(byCode1.matches(byCode2));
  FFileType probe(nullptr, nullptr, nullptr, nullptr, "audio/x-wav", nullptr);
  EXPECT_TRUE(kWave.matches(probe));  // second MIME type against the first
  EXPECT_TRUE(probe.matches(kWave));
  FFileType empty;
  // Empty fields do not count as equal, so an empty type does not even match itself. Otherwise
  // unset fields would make unrelated types match.
  EXPECT_FALSE(empty.matches(empty));
  // Equality here means a match, not identical fields: the probe has one MIME type and nothing
  // else.
  EXPECT_TRUE(kWave.isEqual(&probe));
  EXPECT_FALSE(kWave.isEqual(nullptr));
}

TEST_F(FileTypeTest, FindTypeAnswersTheFirstRegisteredMatch) {
  FFileType aiff("AIFF", nullptr, "aif", "aiff", nullptr, nullptr);
  FFileType aifc("AIFC", nullptr, "aif", "aifc", nullptr, nullptr);
  EXPECT_EQ(FFileType::findType("aif"), nullptr);
  // The table hands back the very object that was registered, so a type must live as long as it
  // can be looked up.
  FFileType::registerType(&aiff);
  FFileType::registerType(&aifc);
  // Both types have the extension "aif", so registration order decides. The search ignores case,
  // and "aifc" below is found through the Unix extension.
  EXPECT_EQ(FFileType::findType("AIF"), &aiff);
  EXPECT_EQ(FFileType::findType("aifc"), &aifc);
  EXPECT_EQ(FFileType::findType("mp3"), nullptr);
  // The table grows past its first ten slots.
  FFileType many[25];
  // These empty types bring the table to 27 entries. None of them can match, so the lookup has to
  // pass them all to reach the last one.
  for (auto& t : many) FFileType::registerType(&t);
  FFileType last(nullptr, nullptr, "zzz", nullptr, nullptr, nullptr);
  FFileType::registerType(&last);
  EXPECT_EQ(FFileType::findType("zzz"), &last);
}

TEST_F(FileTypeTest, SniffingReadsTheHeadAndAsksSniffersInOrder) {
  FFileType::registerContentSniffer(countingSniffer);
  FFileType::registerContentSniffer(sniffRiff);
  FMemoryStream empty;
  sniffCalls = 0;
  EXPECT_EQ(FFileType::sniffType(empty), nullptr);
  // With no bytes to look at, the sniffers are not called at all.
  EXPECT_EQ(sniffCalls, 0);
  FMemoryStream riff;
  // The length is given explicitly because the text contains zero bytes. The write leaves the
  // position at 16, so without the rewind there would be nothing to sniff.
  riff.write("RIFF\x24\0\0\0WAVEfmt ", 16);
  riff.rewind();
  EXPECT_EQ(FFileType::sniffType(riff), &kWave);
  // The counting sniffer was registered first, was asked once and answered null, which passed the
  // question on to sniffRiff.
  EXPECT_EQ(sniffCalls, 1);
  EXPECT_EQ(riff.tell(), 16);  // the read is not undone
}

TEST_F(FileTypeTest, PlainRecordCutsTextsAndReadingDropsTheRest) {
  std::string longName(70, 'n');
  FFileType t(longName.c_str(), "WAVE", "abcdefghij", "u", "m", "m2");
  FileTypeRecord record;
  t.toRecord(record);
  // The 70 characters are cut to 63, which leaves room for the terminating zero. In the same way
  // the extension of 10 letters keeps 7.
  EXPECT_EQ(std::strlen(record.name), 63u);
  EXPECT_STREQ(record.dosExtension, "abcdefg");
  EXPECT_EQ(record.macType, 0x57415645u);
  std::memcpy(record.dosExtension, "WAVXXXXX", 8);  // unterminated, as a foreign record may be
  FFileType back(record);
  // Reading stops after 7 of the 8 characters instead of running on into the next field, and
  // lower-cases them.
  EXPECT_STREQ(back.getDosExtension(), "wavxxxx");
  EXPECT_STREQ(back.getUnixExtension(), "");
  EXPECT_STREQ(back.getMimeType(), "");
  EXPECT_EQ(back.getMacType(), 0x57415645u);
}

TEST_F(FileTypeTest, ArchiveRoundTripLeavesTheMimeTypesOut) {
  FMemoryStream stream;
  {
    // The inner block ends the writing archive before the stream is rewound and read.
    FObjectArchive out(&stream, true);
    ASSERT_TRUE(kWave.storeToArchive(out));
  }
  stream.rewind();
  FObjectArchive in(&stream, false);
  FFileType back;
  ASSERT_TRUE(back.loadFromArchive(in));
  EXPECT_EQ(back.getMacType(), kWave.getMacType());
  EXPECT_STREQ(back.getDosExtension(), "wav");
  EXPECT_STREQ(back.getUnixExtension(), "wav");
  EXPECT_STREQ(back.getName(), "Wave");
  EXPECT_STREQ(back.getMimeType(), "");
}
