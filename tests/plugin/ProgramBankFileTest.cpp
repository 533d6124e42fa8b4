// Program and bank files: the headers byte for byte, overwriting, and what the reader refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin/ProgramBankFile.h"
#include "support/VstFileStream.h"
#include "support/VstMemoryStream.h"
#include "support/VstPath.h"
#include "tests/common/TestFolders.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the highest byte first: 0x01020304 becomes 01 02 03 04.
void putBig(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
// Leaves out the terminator, so a four-letter magic takes exactly four bytes.
void putText(Bytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

const ProgramBankFile::Identity kPlayer{vstFourCC('V', 's', 'S', '0'), 1, 0};
// Nine bytes with a zero among them, so a chunk treated as text would be cut short. Several tests
// below pass the length as a plain 9 and must change along with it.
const Bytes kChunk = {'O', 'p', 'a', 'Z', 1, 2, 3, 0, 0xFF};

std::string tempFile(const char* name) { return testing_support::makeTempFolder("fx") + "/" + name; }

// A file as the published layout has it, field by field: the block is the program's name or
// the bank's reserved zeros.
Bytes expectedFile(const char* fxMagic, uint32_t count, const Bytes& block) {
  Bytes out;
  putText(out, "CcnK");
  // The size field leaves out the first magic and itself, hence the minus 8. With the nine-byte
  // chunk it is 28 + 28 + 4 + 9 - 8 = 61 for a program and 161 for a bank.
  putBig(out, static_cast<uint32_t>(28 + block.size() + 4 + kChunk.size() - 8));
  putText(out, fxMagic);
  putBig(out, 1);
  putText(out, "VsS0");
  putBig(out, 1);
  putBig(out, count);
  out.insert(out.end(), block.begin(), block.end());
  // The chunk size follows the block, so it sits at offset 56 in a program file and at 156 in a
  // bank file.
  putBig(out, static_cast<uint32_t>(kChunk.size()));
  out.insert(out.end(), kChunk.begin(), kChunk.end());
  return out;
}

TEST(ProgramBankFile, AProgramFileCarriesTheExactHeaderAndTheChunk) {
  const std::string path = tempFile("bass.fxp");
  ASSERT_TRUE(ProgramBankFile::writeProgramFile(VstPath(path.c_str()), kPlayer, "Bass", kChunk.data(),
                                                static_cast<int32_t>(kChunk.size())));
  Bytes name = {'B', 'a', 's', 's'};
  // The name field is always 28 bytes: four letters and 24 zeros.
  name.insert(name.end(), 24, 0);
  const Bytes expected = expectedFile("FPCh", 0, name);
  // 28 bytes of common header, 28 of name and 4 of chunk size make 60; a bank has 128 reserved
  // bytes in place of the name, which makes 160.
  ASSERT_EQ(expected.size(), 60u + kChunk.size());
  EXPECT_EQ(testing_support::readBytes(path), expected);
}

TEST(ProgramBankFile, ABankFileCarriesTheExactHeaderWithItsReservedZeros) {
  const std::string path = tempFile("b.fxb");
  ASSERT_TRUE(ProgramBankFile::writeBankFile(VstPath(path.c_str()), kPlayer, kChunk.data(),
                                             static_cast<int32_t>(kChunk.size())));
  const Bytes expected = expectedFile("FBCh", 1, Bytes(128, 0));
  ASSERT_EQ(expected.size(), 160u + kChunk.size());
  EXPECT_EQ(testing_support::readBytes(path), expected);
}

TEST(ProgramBankFile, OverwritingALongerFileLeavesNoTrailingBytes) {
  const std::string path = tempFile("over.fxp");
  // Written first so that the old file is far longer than the new one: 5060 bytes for the program,
  // then 69. Old bytes left at the end would show in the file size.
  const Bytes big(5000, 0xAB);
  ASSERT_TRUE(ProgramBankFile::writeProgramFile(VstPath(path.c_str()), kPlayer, "Long", big.data(), 5000));
  ASSERT_TRUE(ProgramBankFile::writeProgramFile(VstPath(path.c_str()), kPlayer, "Short", kChunk.data(), 9));
  EXPECT_EQ(testing_support::readBytes(path).size(), 60u + 9u);
  ASSERT_TRUE(ProgramBankFile::writeBankFile(VstPath(path.c_str()), kPlayer, big.data(), 5000));
  ASSERT_TRUE(ProgramBankFile::writeBankFile(VstPath(path.c_str()), kPlayer, kChunk.data(), 9));
  EXPECT_EQ(testing_support::readBytes(path).size(), 160u + 9u);
}

TEST(ProgramBankFile, ALongProgramNameIsCutTo27CharactersAndReadBack) {
  const std::string path = tempFile("name.fxp");
  const char* name = "A very long program name that does not fit";
  ASSERT_TRUE(ProgramBankFile::writeProgramFile(VstPath(path.c_str()), kPlayer, name, kChunk.data(), 9));
  const Bytes file = testing_support::readBytes(path);
  // The checks below reach up to byte 55, so a shorter file must stop the test here.
  ASSERT_GE(file.size(), 56u);
  // The name field starts at 28. Its 27 characters fill bytes 28 to 54, and byte 55 is kept for
  // the terminator.
  EXPECT_EQ(std::string(file.begin() + 28, file.begin() + 55), std::string(name, 27));
  EXPECT_EQ(file[55], 0);
  Bytes chunk;
  ProgramBankFile::Header header;
  // With nullptr in place of an id check, a file with any id is taken.
  ASSERT_TRUE(ProgramBankFile::readProgramFile(VstPath(path.c_str()), nullptr, chunk, &header));
  EXPECT_EQ(chunk, kChunk);
  EXPECT_EQ(std::string(header.programName), std::string(name, 27));
  EXPECT_EQ(header.fxID, kPlayer.uniqueID);
  EXPECT_EQ(header.chunkSize, 9);
}

TEST(ProgramBankFile, TheChunkWriterAndReaderWorkOnTheStreamInPlace) {
  const std::string path = tempFile("cb.fxb");
  // The chunk writer states no size. The header still has to carry the number of bytes it put out,
  // here 4 + 2 = 6, which the reader below is given.
  ASSERT_TRUE(ProgramBankFile::writeBankFile(VstPath(path.c_str()), kPlayer, [](VstFileStream& stream) {
    return stream.writeInt32(0x01020304) && stream.writeInt16(7);
  }));
  int32_t word = 0;
  int16_t half = 0;
  int32_t seenId = 0;
  ASSERT_TRUE(ProgramBankFile::readBankFile(
      VstPath(path.c_str()),
      [&](int32_t id) {
        // The id check sees the file's id and decides by its result; returning false would refuse
        // the file.
        seenId = id;
        return true;
      },
      [&](VstFileStream& stream, int32_t size) {
        EXPECT_EQ(size, 6);
        return stream.readInt32(&word) && stream.readInt16(&half);
      }));
  EXPECT_EQ(seenId, kPlayer.uniqueID);
  EXPECT_EQ(word, 0x01020304) << "the chunk is read in the file's big-endian order";
  EXPECT_EQ(half, 7);
  EXPECT_FALSE(ProgramBankFile::writeBankFile(VstPath(path.c_str()), kPlayer,
                                              [](VstFileStream&) { return false; }))
      << "a failing chunk writer fails the save";
}

// A file as the writer makes it, then one field changed.
Bytes programWith(size_t offset, uint32_t value) {
  // Makes a valid 69-byte program file and overwrites four bytes at the offset with the value,
  // highest byte first. The offset must leave room for all four, so 65 is the last one possible.
  VstMemoryStream stream;
  EXPECT_TRUE(ProgramBankFile::writeProgram(stream, kPlayer, "P", [](VstFileStream& s) {
    return s.writeFully(kChunk.data(), static_cast<int64_t>(kChunk.size()));
  }));
  Bytes bytes(stream.data(), stream.data() + stream.dataSize());
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  return bytes;
}

TEST(ProgramBankFile, TheReaderRefusesWrongMagicsAndIdsAndTakesAnEmptyChunkAsDone) {
  const auto acceptPlayer = [](int32_t id) { return id == kPlayer.uniqueID; };
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    bool loads;
    bool readerCalled;
  };
  // Offsets follow the layout in expectedFile: 0 and 8 are the magics, 16 the id and 56 the chunk
  // size. The first case writes the 1 that offset 12 already holds, so the file stays valid. A
  // chunk size of zero or below loads without calling the chunk reader.
  const Case cases[] = {
      {"untouched", 12, 1, true, true},
      {"chunk magic", 0, 0x43636E4B ^ 1, false, false},
      {"program magic", 8, static_cast<uint32_t>(ProgramBankFile::kBankMagic), false, false},
      {"foreign id", 16, static_cast<uint32_t>(vstFourCC('A', 'B', 'C', 'D')), false, false},
      {"empty chunk", 56, 0, true, false},
      {"negative chunk", 56, 0xFFFFFFFF, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = programWith(c.offset, c.value);
    VstMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    bool called = false;
    EXPECT_EQ(ProgramBankFile::readProgram(stream, acceptPlayer,
                                           [&](VstFileStream& s, int32_t size) {
                                             called = true;
                                             Bytes chunk(static_cast<size_t>(size));
                                             return s.readFully(chunk.data(), size) && chunk == kChunk;
                                           }),
              c.loads);
    // A refused file must not reach the chunk reader, which could otherwise change the
    // instrument's state before the refusal is known.
    EXPECT_EQ(called, c.readerCalled);
  }
  // A chunk size beyond the file's end is held to what the file has.
  Bytes bytes = programWith(56, 1000000);
  VstMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  int32_t given = 0;
  // Only the size handed over matters here. The header claims 1000000 bytes, but 69 - 60 = 9
  // remain after it.
  ProgramBankFile::readProgram(stream, nullptr, [&](VstFileStream&, int32_t size) {
    given = size;
    return true;
  });
  EXPECT_EQ(given, 9);
}

TEST(ProgramBankFile, ABankWithANegativeProgramCountOrAMissingFileIsRefused) {
  VstMemoryStream stream;
  ASSERT_TRUE(ProgramBankFile::writeBank(stream, kPlayer, [](VstFileStream& s) { return s.writeInt32(5); }));
  Bytes bytes(stream.data(), stream.data() + stream.dataSize());
  // Bytes 24 to 27 hold the program count; all ones read as -1.
  for (int i = 24; i < 28; ++i) bytes[i] = 0xFF;
  VstMemoryStream damaged(bytes.data(), static_cast<int64_t>(bytes.size()));
  // There is no id check and the chunk reader succeeds, so only the count can cause the refusal.
  EXPECT_FALSE(ProgramBankFile::readBank(damaged, nullptr, [](VstFileStream&, int32_t) { return true; }));
  Bytes chunk;
  EXPECT_FALSE(ProgramBankFile::readBankFile(VstPath(tempFile("none.fxb").c_str()), nullptr, chunk));
  EXPECT_FALSE(ProgramBankFile::readProgramFile(VstPath(tempFile("none.fxp").c_str()), nullptr, chunk));
}

TEST(ProgramBankFile, ABankIsNamedAfterItsFileWithoutTheExtension) {
  struct Case {
    const char* path;
    const char* name;
  };
  // Longer than a bank name may be: the result is cut to 63 characters even though the buffer
  // below holds 128.
  const std::string longStem(80, 's');
  const std::string longPath = "/x/" + longStem + ".fxb";
  // Only the last extension is dropped, so "v1.2.fxb" keeps its inner dot, and a name without a
  // dot stays whole. The null name marks the long path, whose expected result is 63 times 's'. The
  // table keeps a pointer into longPath, which must therefore outlive it.
  const Case cases[] = {{"/banks/My Strings.fxb", "My Strings"},
                        {"/banks/v1.2.fxb", "v1.2"},
                        {"/banks/plain", "plain"},
                        {longPath.c_str(), nullptr}};
  for (const Case& c : cases) {
    char name[128];
    ProgramBankFile::bankNameFromPath(VstPath(c.path), name, sizeof name);
    EXPECT_EQ(std::string(name), c.name ? std::string(c.name) : std::string(63, 's')) << c.path;
  }
  // A buffer smaller than the name limits it further: five bytes hold four characters and the
  // terminator.
  char small[5];
  ProgramBankFile::bankNameFromPath(VstPath("/b/Strings.fxb"), small, sizeof small);
  EXPECT_STREQ(small, "Stri");
}

}  // namespace
