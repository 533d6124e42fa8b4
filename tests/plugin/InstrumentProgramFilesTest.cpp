// Program and bank files as the browser and the imports see them: their kind from the header,
// the category pair read and written without loading, and a dropped program file imported.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/ProgramNode.h"
#include "engine/model/SampleImport.h"
#include "engine/model/ZoneRange.h"
#include "support/VstPath.h"
#include "tests/common/TestFolders.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

using instrument_fixture::Instrument;

uint32_t bigEndianAt(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
         static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

void putBigEndianAt(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The file's two size fields agree with its length.
void expectConsistentSizes(const std::string& path) {
  const std::vector<uint8_t> bytes = testing_support::readBytes(path);
  ASSERT_GT(bytes.size(), 60u);
  EXPECT_EQ(bigEndianAt(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(bigEndianAt(bytes, 56), bytes.size() - 60);
}

struct InstrumentProgramFiles : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(one.loadTone());
    program = one.instrument->getCurrentProgram();
    ASSERT_NE(program, nullptr);
    program->category = 3;
    program->subCategory = 7;
    folder = testing_support::makeTempFolder("programfiles");
    programFile = folder + "/Tone.fxp";
    bankFile = folder + "/Bank.fxb";
    ASSERT_TRUE(one.instrument->saveProgramFile(VstPath(programFile.c_str()), program));
    ASSERT_TRUE(one.instrument->saveBankFile(VstPath(bankFile.c_str()), nullptr));
  }
  Instrument one;
  ProgramNode* program = nullptr;
  std::string folder;
  std::string programFile;
  std::string bankFile;
};

}  // namespace

TEST_F(InstrumentProgramFiles, KindsFromTheHeader) {
  SamplerInstrument& in = *one.instrument;
  EXPECT_TRUE(in.isProgramFile(VstPath(programFile.c_str())));
  EXPECT_FALSE(in.isBankFile(VstPath(programFile.c_str())));
  EXPECT_TRUE(in.isBankFile(VstPath(bankFile.c_str())));
  EXPECT_FALSE(in.isProgramFile(VstPath(bankFile.c_str())));
  // Another plug-in's program, a short file and a missing one are neither.
  std::vector<uint8_t> foreign = testing_support::readBytes(programFile);
  putBigEndianAt(foreign, 16, 0x41424344);
  testing_support::writeFile(folder + "/foreign.fxp", foreign);
  testing_support::writeFile(folder + "/short.fxp", std::string("CcnK"));
  for (const char* name : {"/foreign.fxp", "/short.fxp", "/missing.fxp"}) {
    const VstPath path((folder + name).c_str());
    EXPECT_FALSE(in.isProgramFile(path)) << name;
    EXPECT_FALSE(in.isBankFile(path)) << name;
  }
}

TEST_F(InstrumentProgramFiles, CategoryPairReadAndWrittenWithoutLoading) {
  SamplerInstrument& in = *one.instrument;
  const VstPath path(programFile.c_str());
  uint16_t pair[2] = {};
  ASSERT_TRUE(in.programFileCategory(path, pair, false));
  EXPECT_EQ(pair[0], 3);
  EXPECT_EQ(pair[1], 7);

  // A compressed chunk with bytes after its end inside the chunk: written again it is shorter,
  // the file is cut to it and both size fields follow.
  std::vector<uint8_t> padded = testing_support::readBytes(programFile);
  const size_t before = padded.size();
  padded.insert(padded.end(), 300, 0xEE);
  putBigEndianAt(padded, 56, static_cast<uint32_t>(padded.size() - 60));
  putBigEndianAt(padded, 4, static_cast<uint32_t>(padded.size() - 8));
  testing_support::writeFile(programFile, padded);

  uint16_t written[2] = {12, 34};
  ASSERT_TRUE(in.programFileCategory(path, written, true));
  expectConsistentSizes(programFile);
  EXPECT_LT(testing_support::readBytes(programFile).size(), before + 300);
  ASSERT_TRUE(in.programFileCategory(path, pair, false));
  EXPECT_EQ(pair[0], 12);
  EXPECT_EQ(pair[1], 34);

  // The file still loads, with the new pair and its zone.
  ProgramNode* slot = in.programAt(9);
  ASSERT_TRUE(in.loadProgramFile(path, slot, false));
  EXPECT_EQ(slot->category, 12);
  EXPECT_EQ(slot->subCategory, 34);
  EXPECT_EQ(slot->getZoneCount(), program->getZoneCount());

  // A bank file is refused and left as it was.
  const std::vector<uint8_t> bank = testing_support::readBytes(bankFile);
  EXPECT_FALSE(in.programFileCategory(VstPath(bankFile.c_str()), written, true));
  EXPECT_EQ(testing_support::readBytes(bankFile), bank);
}

TEST_F(InstrumentProgramFiles, ADroppedProgramFileIsMergedIntoANodeWithContent) {
  SamplerInstrument& in = *one.instrument;
  ProgramNode* target = in.programAt(4);
  ASSERT_NE(target, nullptr);
  const int32_t zones = program->getZoneCount();
  const char* names[] = {programFile.c_str(), programFile.c_str()};
  ZoneRange placement;
  EXPECT_EQ(target->importSamples(names, 2, placement, false, false), nullptr);
  // The first file replaces the empty node's content, the second is added to it.
  EXPECT_EQ(target->totalZoneCount(), 2 * zones);
}
