// Program and bank files of the VST host and the filter's project state.
#include <gtest/gtest.h>

#include <cstring>

#include "dxi/VstComStream.h"
#include "support/VstMemoryStream.h"
#include "tests/dxi/DxiFixture.h"

namespace dxi_test {
namespace {

// Checks the bytes that the VST host writes for programs and banks, and the project state that the
// filter builds around a bank. Files are written into memory streams, compared at fixed offsets as
// big-endian numbers, and read back whole, shortened or altered. The project state is four leading
// bytes, the bank, then a flag count and the display flags. Instruments with chunks store one
// opaque block, and the others store a float per parameter. A refused file must leave the
// instrument untouched.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Copies everything written so far, whatever the stream's current position is.
std::vector<uint8_t> bytesOf(VstMemoryStream& s) { return {s.data(), s.data() + s.dataSize()}; }

// Without chunk support the host falls back to writing the parameters one by one.
Config parameterForm() {
  Config c;
  c.chunks = false;
  return c;
}

TEST(DxiPersistence, ABankInChunkFormHasItsHeaderReservedBytesAndChunk) {
  Rig rig;
  VstMemoryStream out;
  rig.filter->vstHost()->writeBank(out);
  const std::vector<uint8_t> b = bytesOf(out);
  // Seven 4-byte header fields, 128 reserved bytes, a 4-byte chunk length and the 5 chunk bytes
  // make 165.
  ASSERT_EQ(b.size(), 4u * 7 + 128 + 4 + 5);
  EXPECT_EQ(be32(&b[0]), uint32_t(vstFourCC('C', 'c', 'n', 'K')));
  EXPECT_EQ(be32(&b[4]), 0u);
  EXPECT_EQ(be32(&b[8]), uint32_t(vstFourCC('F', 'B', 'C', 'h')));
  EXPECT_EQ(be32(&b[12]), 1u);
  EXPECT_EQ(be32(&b[16]), uint32_t(vstFourCC('F', 'a', 'k', 'e')));
  EXPECT_EQ(be32(&b[20]), 3u);
  EXPECT_EQ(be32(&b[24]), 2u);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(b[28 + i], 0) << i;
  EXPECT_EQ(be32(&b[156]), 5u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 160, b.end()), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(rig.filter->vstHost()->bankSize(), static_cast<int64_t>(b.size()));

  rig.instrument->chunk.clear();
  VstMemoryStream empty;
  rig.filter->vstHost()->writeBank(empty);
  // An empty chunk still gets its length field: 28 + 128 + 4 = 160 bytes, the last four of them
  // zero.
  ASSERT_EQ(empty.dataSize(), 160);
  EXPECT_EQ(be32(empty.data() + 156), 0u);
}

TEST(DxiPersistence, TheProjectStateEndsWithTheDisplayFlagsAndRoundTrips) {
  Rig rig;
  rig.filter->displayFlags()[5] = 1;
  rig.filter->displayFlags()[127] = 1;
  auto* stream = new plat::dshow::MemoryStream();
  uint64_t sizeMax = 0;
  ASSERT_EQ(rig.filter->getSizeMax(&sizeMax), S_OK);
  ASSERT_EQ(rig.filter->save(stream, true), S_OK);
  const std::vector<uint8_t>& b = stream->bytes;
  const size_t bank = static_cast<size_t>(rig.filter->vstHost()->bankSize());
  // Four leading bytes, the 165 of the bank, then 132 for a 4-byte flag count and 128 flags: 301
  // in all. The size reported before saving has to match this exactly.
  ASSERT_EQ(b.size(), 4 + bank + 132);
  EXPECT_EQ(sizeMax, b.size());
  EXPECT_EQ(be32(&b[4]), uint32_t(vstFourCC('C', 'c', 'n', 'K')));
  EXPECT_EQ(be32(&b[b.size() - 132]), 128u);
  EXPECT_EQ(b[b.size() - 128 + 5], 1);

  Rig other;
  // Saving left the position at the end, so loading has to start from the front again.
  stream->position = 0;
  ASSERT_EQ(other.filter->load(stream), S_OK);
  EXPECT_EQ(other.filter->displayFlags()[5], 1);
  EXPECT_EQ(other.filter->displayFlags()[127], 1);
  EXPECT_EQ(other.filter->displayFlags()[6], 0);
  EXPECT_EQ(other.instrument->chunkSet, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  // In VST 2 a chunk index of 0 stands for the whole bank, not a single program.
  EXPECT_EQ(other.instrument->chunkSetIndex, 0);
  GUID id{};
  EXPECT_EQ(other.filter->getClassID(&id), S_OK);
  EXPECT_TRUE(isEqualGUID(id, dxi::classTable(nullptr)[0].classId));
  stream->release();
}

TEST(DxiPersistence, AnotherFlagCountReadsWhatFitsAndSkipsTheRest) {
  Rig rig;
  VstMemoryStream bank;
  rig.filter->vstHost()->writeBank(bank);
  std::vector<uint8_t> state = {0, 0, 0, 0};
  state.insert(state.end(), bank.data(), bank.data() + bank.dataSize());
  // A big-endian count of 3, followed by the flags 1, 0 and 1, in place of the usual 128.
  for (uint8_t b : {0, 0, 0, 3, 1, 0, 1}) state.push_back(b);
  auto* stream = new plat::dshow::MemoryStream(state);
  ASSERT_EQ(rig.filter->load(stream), S_OK);
  EXPECT_EQ(rig.filter->displayFlags()[0], 1);
  EXPECT_EQ(rig.filter->displayFlags()[2], 1);
  stream->release();
}

TEST(DxiPersistence, DamagedOrForeignStateIsRefusedAndChangesNothing) {
  Rig rig;
  VstMemoryStream bank;
  rig.filter->vstHost()->writeBank(bank);
  const std::vector<uint8_t> good(bank.data(), bank.data() + bank.dataSize());
  // Takes its argument by value, so the good bank stays as it is while four zero bytes go in front
  // of the copy.
  auto withVersion = [](std::vector<uint8_t> b) {
    b.insert(b.begin(), 4, 0);
    return b;
  };
  std::vector<std::vector<uint8_t>> bad;
  // The cut at 100 bytes falls inside the reserved area, before the chunk length.
  bad.push_back(withVersion(std::vector<uint8_t>(good.begin(), good.begin() + 100)));
  auto foreign = good;
  // Byte 19 is the lowest byte of the instrument's identifier at offset 16. In the same way 23
  // belongs to the version field and 27 to the program count.
  foreign[19] ^= 1;
  bad.push_back(withVersion(foreign));
  auto otherVersion = good;
  otherVersion[23] = 9;
  bad.push_back(withVersion(otherVersion));
  auto otherCount = good;
  otherCount[27] = 7;
  bad.push_back(withVersion(otherCount));
  auto hugeChunk = good;
  // The length becomes 0x7F000005, far more than the bytes that follow, so the read has to fail.
  hugeChunk[156] = 0x7F;
  bad.push_back(withVersion(hugeChunk));
  bad.push_back({});
  for (size_t n = 0; n < bad.size(); ++n) {
    auto* stream = new plat::dshow::MemoryStream(bad[n]);
    EXPECT_EQ(rig.filter->load(stream), E_FAIL) << n;
    stream->release();
  }
  // One rig takes all the bad files in turn, so an empty chunk here means that none of them got as
  // far as the instrument.
  EXPECT_TRUE(rig.instrument->chunkSet.empty());
}

TEST(DxiPersistence, ProgramsInParameterFormApplyTheInstrumentsCount) {
  Rig rig(parameterForm());
  FakeInstrument* i = rig.instrument;
  DxiVstHost* host = rig.filter->vstHost();
  i->values = {0.1f, 0.2f, 0.3f, 0.4f};
  VstMemoryStream program;
  host->writeProgram(program);
  // 28 header bytes, 28 for the name and four floats of 4 bytes: 72.
  ASSERT_EQ(program.dataSize(), 4 * 7 + 28 + 4 * 4);
  EXPECT_EQ(be32(program.data() + 8), uint32_t(vstFourCC('F', 'x', 'C', 'k')));
  EXPECT_EQ(be32(program.data() + 24), 4u);

  // Six values for four parameters, then two values for four.
  auto file = [&](int32_t count, float value) {
    VstMemoryStream s;
    // Byte order 1 writes numbers big-endian, the order that be32 reads.
    s.setByteOrder(1);
    for (int32_t v : {vstFourCC('C', 'c', 'n', 'K'), 0, vstFourCC('F', 'x', 'C', 'k'), 1, i->config.uniqueId, 3, count})
      s.writeInt32(v);
    char name[28] = "Loaded";
    s.writeFully(name, 28);
    for (int32_t k = 0; k < count; ++k) s.writeFloat(value + k * 0.01f);
    s.rewind();
    return bytesOf(s);
  };
  auto read = [&](const std::vector<uint8_t>& bytes) {
    VstMemoryStream s(const_cast<uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    s.setDataSize(static_cast<int64_t>(bytes.size()));
    return host->readProgram(s);
  };
  ASSERT_TRUE(read(file(6, 0.5f)));
  // The fourth of the six values is 0.5 + 3 * 0.01 = 0.53; the last two have no parameter to go
  // to.
  EXPECT_FLOAT_EQ(i->values[3], 0.53f);
  EXPECT_EQ(i->programNames[0], "Loaded");
  ASSERT_TRUE(read(file(2, 0.8f)));
  EXPECT_FLOAT_EQ(i->values[1], 0.81f);
  // The second file has only two values, so the third parameter keeps the 0.52 of the file before.
  EXPECT_FLOAT_EQ(i->values[2], 0.52f);

  auto foreign = file(4, 0.0f);
  foreign[19] ^= 1;
  const std::vector<float> before = i->values;
  EXPECT_FALSE(read(foreign));
  auto truncated = file(4, 0.0f);
  // Cutting two bytes leaves the last float incomplete. The values must still be unchanged
  // afterwards, so none may be applied before the whole file has been read.
  truncated.resize(truncated.size() - 2);
  EXPECT_FALSE(read(truncated));
  EXPECT_EQ(i->values, before);
}

TEST(DxiPersistence, ABankInParameterFormHoldsEveryProgramAndRestoresTheCurrent) {
  Rig rig(parameterForm());
  FakeInstrument* i = rig.instrument;
  DxiVstHost* host = rig.filter->vstHost();
  i->program = 1;
  VstMemoryStream bank;
  host->writeBank(bank);
  // The 28-byte header and 128 reserved bytes, then two complete programs of 72 bytes each: 300.
  EXPECT_EQ(bank.dataSize(), 4 * 7 + 128 + 2 * (4 * 7 + 28 + 4 * 4));
  // The file holds both programs, but after writing the instrument must be back on the one that
  // was selected.
  EXPECT_EQ(i->program, 1);
  // Renamed so that the comparison below can only succeed if reading really puts the stored names
  // back.
  i->programNames = {"x", "y"};
  bank.rewind();
  EXPECT_TRUE(host->readBank(bank));
  EXPECT_EQ(i->programNames, (std::vector<std::string>{"Program 0", "Program 1"}));
  EXPECT_EQ(i->program, 1);
}

TEST(DxiPersistence, TheComStreamReadsAndSeeksTheHostsStream) {
  auto* stream = new plat::dshow::MemoryStream();
  VstComStream s(stream);
  EXPECT_TRUE(s.open(1));
  s.setByteOrder(1);
  EXPECT_TRUE(s.writeInt32(0x01020304));
  EXPECT_EQ(stream->bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(s.tell(), 4);
  EXPECT_EQ(s.size(), 4);
  s.rewind();
  int32_t v = 0;
  EXPECT_TRUE(s.readInt32(&v));
  EXPECT_EQ(v, 0x01020304);
  // The four bytes are used up, so a further read reports failure.
  EXPECT_FALSE(s.readInt32(&v));
  // Seeks to offset 1 from the start and returns the new position.
  EXPECT_EQ(s.seek(1, 0), 1);
  stream->release();
}

}  // namespace
}  // namespace dxi_test
