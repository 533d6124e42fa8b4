// Program and bank files through the instrument: the headers as written, what a load accepts
// and refuses, the bank's name from its file, and an overwrite that leaves no stale bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/model/ProgramNode.h"
#include "tests/common/TestFolders.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

using instrument_fixture::Instrument;
using Bytes = std::vector<uint8_t>;

// Reads a big-endian 32-bit number: the bytes 0, 0, 1, 44 give 1 * 256 + 44 = 300. Each byte is
// widened to unsigned before the shift, so a high first byte never shifts into the sign of an int.
// Nothing checks the range, so the vector must hold at least four bytes from the offset; the tests
// assert the file size first.
int32_t fileGet32(const Bytes& b, size_t at) {
  return static_cast<int32_t>((uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
                              uint32_t{b[at + 3]});
}
// The reverse of fileGet32, written over the bytes in place: i = 0 takes the top byte (shift 24),
// i = 3 the lowest (shift 0). The vector keeps its length.
void filePut32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Each test gets a new folder and a new instrument whose program 0 already holds one tone zone;
// the other programs are left as the instrument made them.
struct SamplerInstrumentFiles : ::testing::Test {
  void SetUp() override {
    folder = testing_support::makeTempFolder("fx");
    ASSERT_TRUE(one.instrument->importSample(tone, one.instrument->programAt(0), true));
  }
  VstPath at(const char* name) const { return VstPath((folder + "/" + name).c_str()); }

  Instrument one;
  std::string folder;
  const VstPath tone{instrument_fixture::resource("varnix-tone.wav").c_str()};
};

TEST_F(SamplerInstrumentFiles, AProgramFileHeaderAsPublished) {
  SamplerInstrument& in = *one.instrument;
  ProgramNode* program = in.programAt(0);
  program->setName("Bass");
  ASSERT_TRUE(in.saveProgramFile(at("bass.fxp"), program));
  const Bytes file = testing_support::readBytes(folder + "/bass.fxp");
  ASSERT_GT(file.size(), 60u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "CcnK");
  // The size field counts what follows it, so the first eight bytes (the magic and the field
  // itself) are left out.
  EXPECT_EQ(fileGet32(file, 4), static_cast<int32_t>(file.size() - 8));
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "FPCh");
  EXPECT_EQ(fileGet32(file, 12), 1);
  EXPECT_EQ(fileGet32(file, 16), vstFourCC('V', 's', 'S', '0'));
  EXPECT_EQ(fileGet32(file, 20), one.effect->version);
  EXPECT_EQ(fileGet32(file, 24), 0);
  // The name field is 28 bytes wide. "Bass" fills four and the other 24 must be zero, so leftovers
  // behind a short name would fail here.
  EXPECT_EQ(Bytes(file.begin() + 28, file.begin() + 56), (Bytes{'B', 'a', 's', 's', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                 0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The chunk's length stands at 56 and the chunk itself starts at 60, so it must account for the
  // whole rest of the file.
  EXPECT_EQ(fileGet32(file, 56), static_cast<int32_t>(file.size() - 60));
  EXPECT_EQ(std::string(file.begin() + 60, file.begin() + 64), "OpaZ");

  // Into another program of another instrument; refused for a foreign id.
  Instrument other;
  ASSERT_TRUE(other.instrument->loadProgramFile(at("bass.fxp"), other.instrument->programAt(4), false));
  EXPECT_EQ(other.instrument->programAt(4)->getZoneCount(), 1);
  EXPECT_STREQ(other.instrument->programAt(4)->nameText(), "Bass");
  EXPECT_STREQ(other.instrument->getLastFilePath().textPointer(), (folder + "/bass.fxp").c_str());
  // Only the four id bytes at 16 differ from the saved file, so a refusal could come from nothing
  // but the id.
  for (uint32_t id : {static_cast<uint32_t>(vstFourCC('T', 'B', '4', '2')), static_cast<uint32_t>(vstFourCC('V', 's', 'S', 'S'))}) {
    Bytes changed = file;
    filePut32(changed, 16, id);
    testing_support::writeFile(folder + "/id.fxp", changed);
    EXPECT_TRUE(other.instrument->loadProgramFile(at("id.fxp"), other.instrument->programAt(5), false));
  }
  Bytes foreign = file;
  filePut32(foreign, 16, static_cast<uint32_t>(vstFourCC('X', 'y', 'z', '1')));
  testing_support::writeFile(folder + "/foreign.fxp", foreign);
  EXPECT_FALSE(other.instrument->loadProgramFile(at("foreign.fxp"), other.instrument->programAt(6), false));
  // Program 6 was empty before, so a refused file must not have added a zone on the way.
  EXPECT_EQ(other.instrument->programAt(6)->getZoneCount(), 0);
  // A chunk size of 0 loads nothing and succeeds.
  Bytes empty(file.begin(), file.begin() + 60);
  // Only the header is kept and its chunk length zeroed. The size at offset 4 still states the
  // full file's length, and the load succeeds all the same.
  filePut32(empty, 56, 0);
  testing_support::writeFile(folder + "/empty.fxp", empty);
  EXPECT_TRUE(other.instrument->loadProgramFile(at("empty.fxp"), other.instrument->programAt(4), false));
  // The one zone comes from the earlier load of bass.fxp: an empty chunk does not clear the
  // program.
  EXPECT_EQ(other.instrument->programAt(4)->getZoneCount(), 1);
  EXPECT_FALSE(other.instrument->loadProgramFile(at("missing.fxp"), other.instrument->programAt(4), false));
  EXPECT_FALSE(other.instrument->loadProgramFile(at("bass.fxp"), nullptr, false));
}

TEST_F(SamplerInstrumentFiles, ABankFileNamesTheBankAndOverwritesWhole) {
  SamplerInstrument& in = *one.instrument;
  // A second filled program, so that the bank holds two. The child count of 2 and the shorter file
  // further down both depend on it.
  ASSERT_TRUE(in.importSample(tone, in.programAt(1), true));
  ASSERT_TRUE(in.saveBankFile(at("My Strings.fxb"), nullptr));
  const Bytes file = testing_support::readBytes(folder + "/My Strings.fxb");
  ASSERT_GT(file.size(), 164u);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "FBCh");
  EXPECT_EQ(fileGet32(file, 4), static_cast<int32_t>(file.size() - 8));
  EXPECT_EQ(fileGet32(file, 24), 1);
  EXPECT_EQ(Bytes(file.begin() + 28, file.begin() + 156), Bytes(128, 0));
  EXPECT_EQ(fileGet32(file, 156), static_cast<int32_t>(file.size() - 160));

  Instrument other;
  ASSERT_TRUE(other.instrument->loadBankFile(at("My Strings.fxb"), nullptr));
  // The 128 bytes at 28 are all zero, so the name can't come from there: it is the file's name
  // without its extension.
  EXPECT_STREQ(other.instrument->getBankName(), "My Strings");
  EXPECT_EQ(other.instrument->programAt(1)->getZoneCount(), 1);
  EXPECT_GE(other.host.countOf(audioMasterUpdateDisplay), 1);
  // Into a folder: every program record becomes a new child, the global record is passed over.
  ProgramNode* target = other.instrument->programAt(9);
  ASSERT_TRUE(other.instrument->loadBankFile(at("My Strings.fxb"), target));
  EXPECT_EQ(target->getChildCount(), 2);

  Bytes refused = file;
  // Read as a signed number this is -1, and a negative count must be refused.
  filePut32(refused, 24, 0xffffffffu);
  testing_support::writeFile(folder + "/negative.fxb", refused);
  EXPECT_FALSE(other.instrument->loadBankFile(at("negative.fxb"), nullptr));
  refused = file;
  // A program file's magic on an otherwise intact bank: the kind of file is checked, not just its
  // layout.
  std::memcpy(refused.data() + 8, "FPCh", 4);
  testing_support::writeFile(folder + "/wrong.fxb", refused);
  EXPECT_FALSE(other.instrument->loadBankFile(at("wrong.fxb"), nullptr));

  // A shorter bank over a longer file leaves no bytes of the old one behind.
  in.clearProgramsFrom(1);
  ASSERT_TRUE(in.saveBankFile(at("My Strings.fxb"), nullptr));
  const Bytes shorter = testing_support::readBytes(folder + "/My Strings.fxb");
  // If the old file were overwritten without being cut, the bytes read back would still have the
  // old length, and both this and the size field's check would fail.
  EXPECT_LT(shorter.size(), file.size());
  EXPECT_EQ(fileGet32(shorter, 4), static_cast<int32_t>(shorter.size() - 8));
}

}  // namespace

// A sample list imported through the instrument fills the node it is given; a file that is no
// list leaves the node as it was and answers false.
TEST_F(SamplerInstrumentFiles, ASampleListImportsIntoItsNode) {
  ProgramNode* node = one.instrument->programAt(3);
  const VstPath list((std::string(VARNIX_TEST_DATA) + "/samplelists/drums.txt").c_str());
  ASSERT_TRUE(one.instrument->importFile(list, node, false));
  EXPECT_EQ(node->getZoneCount(), 3);
  // The node takes the list file's name without its extension.
  EXPECT_STREQ(node->nameText(), "drums");

  ProgramNode* other = one.instrument->programAt(4);
  // A wave file handed over as an import with the same arguments. Program 4 starts empty, so zero
  // zones means nothing was added.
  EXPECT_FALSE(one.instrument->importFile(tone, other, false));
  EXPECT_EQ(other->getZoneCount(), 0);
}
