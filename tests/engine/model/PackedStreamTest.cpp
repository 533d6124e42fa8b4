// Packed chunk streams: 'OpaZ' through the zlib engine (checked with Python's zlib), 'Opaq',
// plain content, damaged and oversized bodies, and the stream wrapper.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/VstPackedStream.h"
#include "support/VstMemoryStream.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"

namespace {

// Packs content through the writer, reads it back and checks both the raw bytes and the round
// trip. A packed chunk opens with a four-byte tag, OpaZ before a zlib body or Opaq before stored
// bytes, and anything else is read as plain content. pack() and unpack() do this over big-endian
// memory streams, so a test can cut, alter or cap the bytes in between. The reader tells through
// isComplete() whether the body arrived whole.
constexpr int16_t kBigEndian = 1;

std::string sampleContent() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "zone " + std::to_string(i) + " of the packed program; ";
  return text;
}

std::vector<uint8_t> pack(const std::string& content, int32_t mode) {
  VstMemoryStream holding;
  holding.setByteOrder(kBigEndian);
  {
    // The inner scope ends the writer before the bytes are copied out of the stream it writes to;
    // finish() has to come after the last write.
    VstPackedStreamWriter writer(&holding, mode);
    writer.contentStream()->writeFully(content.data(), static_cast<int64_t>(content.size()));
    EXPECT_TRUE(writer.finish());
  }
  return std::vector<uint8_t>(holding.data(), holding.data() + holding.dataSize());
}

std::string unpack(std::vector<uint8_t>& bytes, bool* complete = nullptr, int64_t limit = packed_stream::kMaxContentSize) {
  VstMemoryStream source(bytes.data(), static_cast<int64_t>(bytes.size()));
  source.setByteOrder(kBigEndian);
  VstPackedStreamReader reader(&source, limit);
  if (complete != nullptr) *complete = reader.isComplete();
  VstFileStream* content = reader.contentStream();
  // Only the bytes after the current position count as content, so a reader may hand back a stream
  // that is not at its start.
  std::string text(static_cast<size_t>(content->size() - content->tell()), '\0');
  if (!text.empty()) content->readFully(text.data(), static_cast<int64_t>(text.size()));
  return text;
}

TEST(PackedStream, CompressedChunkIsAZlibStreamAtLevelFour) {
  const std::string content = sampleContent();
  std::vector<uint8_t> bytes = pack(content, VstPackedStreamWriter::kCompressed);
  ASSERT_GT(bytes.size(), 6u);
  EXPECT_EQ(std::memcmp(bytes.data(), "OpaZ", 4), 0);
  // These two bytes are the zlib header: 0x78 means deflate with a 32 KB window, and 0x5E carries
  // the level class that zlib writes for levels 2 to 5.
  EXPECT_EQ(bytes[4], 0x78);
  EXPECT_EQ(bytes[5], 0x5E);
  EXPECT_LT(bytes.size(), content.size() / 4);
  bool complete = false;
  EXPECT_EQ(unpack(bytes, &complete), content);
  EXPECT_TRUE(complete);

  // An outside inflater finds the content in the body.
  if (!testing_support::useTool(testing_support::python3())) return;
  const std::string folder = testing_support::makeTempFolder("packed");
  // The four tag bytes are skipped, because an outside inflater expects the zlib header first.
  testing_support::writeFile(folder + "/body.z", std::vector<uint8_t>(bytes.begin() + 4, bytes.end()));
  testing_support::writeFile(folder + "/content.txt", content);
  testing_support::writeFile(folder + "/check.py",
                             "import sys, zlib\n"
                             "body = open(sys.argv[1] + '/body.z', 'rb').read()\n"
                             "want = open(sys.argv[1] + '/content.txt', 'rb').read()\n"
                             "sys.exit(0 if zlib.decompress(body) == want else 1)\n");
  // -S and -I keep site packages and the user's environment out of the interpreter. The script
  // exits with 0 only if the inflated body equals the content.
  const std::string command = std::string(testing_support::python3()) + " -S -I " + folder + "/check.py " + folder;
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(PackedStream, StoredEmptyAndPlainContent) {
  const std::string content = sampleContent();
  std::vector<uint8_t> stored = pack(content, 0);
  EXPECT_EQ(std::memcmp(stored.data(), "Opaq", 4), 0);
  // Stored mode adds the four-byte tag and nothing else, so there is no length field to keep in
  // step.
  EXPECT_EQ(stored.size(), content.size() + 4);
  EXPECT_EQ(unpack(stored), content);

  // An empty content still makes a whole zlib stream, and reads back empty.
  std::vector<uint8_t> empty = pack("", VstPackedStreamWriter::kCompressed);
  // Beyond the tag and the two header bytes, an empty zlib stream still holds an end block and a
  // checksum.
  EXPECT_GT(empty.size(), 4u + 2u);
  bool complete = false;
  EXPECT_EQ(unpack(empty, &complete), "");
  EXPECT_TRUE(complete);

  // Any other first four bytes: plain content from the first byte.
  std::vector<uint8_t> plain(content.begin(), content.end());
  VstMemoryStream source(plain.data(), static_cast<int64_t>(plain.size()));
  VstPackedStreamReader reader(&source);
  // For plain content the reader returns the source itself, put back to the start after the tag
  // check, so no byte is lost.
  EXPECT_EQ(reader.contentStream(), &source);
  EXPECT_EQ(source.tell(), 0);
}

TEST(PackedStream, DamagedCutAndOversizedBodiesAreNotTakenWhole) {
  const std::string content = sampleContent();
  std::vector<uint8_t> bytes = pack(content, VstPackedStreamWriter::kCompressed);
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
  bool complete = true;
  const std::string partial = unpack(cut, &complete);
  EXPECT_FALSE(complete);
  // Whatever could be inflated must be a true beginning of the content; an empty result passes
  // too.
  EXPECT_EQ(content.compare(0, partial.size(), partial), 0);

  std::vector<uint8_t> damaged = bytes;
  damaged[damaged.size() - 2] ^= 0xFF;  // the Adler-32 trailer
  unpack(damaged, &complete);
  EXPECT_FALSE(complete);

  // A body that inflates beyond the cap yields nothing.
  EXPECT_EQ(unpack(bytes, &complete, 1000), "");
  // The content is 12690 bytes, far over the limit of 1000, and it is dropped entirely instead of
  // being cut at the limit.
  EXPECT_FALSE(complete);
}

TEST(PackedStream, WrapperIsAFrameworkStreamOverAnInstrumentStream) {
  VstMemoryStream stream;
  VstStreamWrapper wrapper(&stream);
  EXPECT_TRUE(wrapper.isKindOf("FStream"));
  EXPECT_TRUE(wrapper.isKindOf("CmObject"));
  EXPECT_STREQ(wrapper.getClassName(), "VstStreamWrapper");
  EXPECT_EQ(wrapper.write("abcdef", 6), 6);
  EXPECT_EQ(stream.size(), 6);
  EXPECT_EQ(wrapper.seek(2, 0), 2);
  char got[3] = {};
  EXPECT_EQ(wrapper.read(got, 2), 2);
  EXPECT_EQ(std::string(got), "cd");
  EXPECT_EQ(wrapper.tell(), 4);
  CmObject* copy = wrapper.clone();
  ASSERT_NE(copy, nullptr);
  // The clone is a second wrapper over the same stream, not a copy of its data, and the caller
  // releases it.
  EXPECT_EQ(static_cast<VstStreamWrapper*>(copy)->getWrapped(), &stream);
  copy->release();
}

}  // namespace
