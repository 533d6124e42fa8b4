// Detection, header edge cases and hostile or truncated input, on files built byte by byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audiofile/AiffFormat.h"
#include "engine/audiofile/AudioFile.h"
#include "engine/audiofile/ChunkIo.h"
#include "engine/audiofile/WavFormat.h"
#include "tests/common/TestFolders.h"

namespace {
// Grows a sample file in memory through chained calls, since each method returns the same object.
// The helpers below build whole WAV and AIFF images on it, save() puts them on disk, and Opened
// hands the path to an AudioFile whose findings the tests check. Only u16 and u32 obey big, so it
// has to be set before the first number of an AIFF image. Chunk sizes and pad bytes are never
// worked out here; callers pass them as plain values, which is what lets tests write wrong ones.
struct Bytes {
  std::vector<uint8_t> v;
  bool big = false;
  Bytes& id(const char* s) {
    return raw(reinterpret_cast<const uint8_t*>(s), 4);
  }
  // Byte by byte: g++ 12 misreads range inserts into a growing vector as overflows.
  Bytes& raw(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) v.push_back(p[i]);
    return *this;
  }
  Bytes& u32(uint32_t x) {
    // The shift runs 24, 16, 8, 0 for big-endian and 0, 8, 16, 24 otherwise: 0x12345678 gives 12
    // 34 56 78 or 78 56 34 12.
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (big ? 24 - 8 * i : 8 * i)));
    return *this;
  }
  Bytes& u16(uint16_t x) {
    v.push_back(static_cast<uint8_t>(big ? x >> 8 : x));
    v.push_back(static_cast<uint8_t>(big ? x : x >> 8));
    return *this;
  }
  Bytes& u8(uint8_t x) {
    v.push_back(x);
    return *this;
  }
  Bytes& fill(size_t n, uint8_t x) {
    v.insert(v.end(), n, x);
    return *this;
  }
  Bytes& rate(double r) {
    uint8_t e[10];
    chunk_io::toExtended(r, e);
    return raw(e, 10);
  }
};

// Yields just the 44 header bytes; the caller appends the dataBytes bytes of samples. The RIFF
// size is 4 for "WAVE", 24 for "fmt " and 8 for the "data" header, 36 in all, plus the samples.
// Chunks that a test adds afterwards are not counted in it.
Bytes wavHeader(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t dataBytes) {
  Bytes b;
  // Bits round up to whole bytes per channel, so 24 bits in mono give (24 + 7) / 8 * 1 = 3.
  const uint16_t align = static_cast<uint16_t>((bits + 7) / 8 * channels);
  b.id("RIFF").u32(36 + dataBytes).id("WAVE");
  b.id("fmt ").u32(16).u16(tag).u16(channels).u32(44100).u32(44100u * align).u16(align).u16(bits);
  b.id("data").u32(dataBytes);
  return b;
}

// Unlike wavHeader, this includes the samples, which start at byte 54: 12 for FORM, 26 for COMM
// and 16 for SSND with its zero offset and block size. The frame count is written as given and
// need not match the data, and odd data gets no pad byte.
Bytes aiffFile(int16_t channels, int16_t bits, double rate, uint32_t frames, const std::vector<uint8_t>& data) {
  Bytes b;
  b.big = true;
  b.id("FORM").u32(4 + 26 + 16 + static_cast<uint32_t>(data.size())).id("AIFF");
  b.id("COMM").u32(18).u16(static_cast<uint16_t>(channels)).u32(frames).u16(static_cast<uint16_t>(bits)).rate(rate);
  b.id("SSND").u32(8 + static_cast<uint32_t>(data.size())).u32(0).u32(0);
  b.raw(data.data(), data.size());
  return b;
}

std::string save(const std::string& name, const std::vector<uint8_t>& bytes) {
  // Created on the first call and then shared by all tests in the process, so saving under a name
  // again overwrites the earlier file.
  static const std::string folder = testing_support::makeTempFolder("edge");
  const std::string file = folder + "/" + name;
  // The stream is a temporary that closes at the end of this statement, so the bytes are written
  // out before the path is returned.
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

struct Opened {
  // Must stay ahead of file: members are built in declaration order and destroyed in reverse, so
  // path exists before its address is passed on and outlives file.
  VstPath path;
  AudioFile file;
  explicit Opened(const std::string& name) : path(name.c_str()), file(&path) {}
};
}  // namespace

TEST(AudioFileDetection, ByExtensionAndProbe) {
  const Bytes wav = wavHeader(1, 1, 16, 4).fill(4, 0);
  const Bytes aiff = aiffFile(1, 16, 44100, 2, {0, 0, 0, 0});
  {
    // The appended suffix names a file that was never written, which leaves only the extension to
    // decide the kind. Opening it must not create it either.
    Opened missing(save("x", {}) + "-none.wav");
    EXPECT_EQ(missing.file.getFileKind(), AudioFile::kWav);
    EXPECT_NE(dynamic_cast<WavFormat*>(missing.file.getFormat()), nullptr);
    EXPECT_FALSE(std::filesystem::exists(missing.path.textPointer()));
  }
  // Content beats the name here, but not the other way round: WAV bytes under .aif come out as
  // unknown.
  Opened aiffNamedWav(save("a.wav", aiff.v));
  EXPECT_EQ(aiffNamedWav.file.getFileKind(), AudioFile::kAiff);
  Opened wavNamedAif(save("w.aif", wav.v));
  EXPECT_EQ(wavNamedAif.file.getFileKind(), AudioFile::kUnknown);
  EXPECT_EQ(wavNamedAif.file.getFormat(), nullptr);
  EXPECT_EQ(wavNamedAif.file.getChannels(), 0);
  EXPECT_EQ(wavNamedAif.file.getFrameSize(), 2);
  float sink[4];
  // Without a format, reading reports -1, which callers can tell from a short count.
  EXPECT_EQ(wavNamedAif.file.readFloatFrames(1, sink), -1);
  Opened program(save("p.fxp", wav.v));
  EXPECT_EQ(program.file.getFileKind(), AudioFile::kUnknown);
  Opened bare(save("noext", aiff.v));
  EXPECT_EQ(bare.file.getFileKind(), AudioFile::kAiff);
}

TEST(AudioFileValues, EightBitAndTwentyFourBitLimits) {
  Bytes wav = wavHeader(1, 1, 8, 2);
  // WAV stores 8-bit samples unsigned around 0x80, so 0 becomes (0 - 128) / 128 = -1 and 0x80
  // becomes silence.
  wav.u8(0).u8(0x80);
  Opened w(save("u8.wav", wav.v));
  float values[2];
  ASSERT_TRUE(w.file.open(1));
  EXPECT_EQ(w.file.readFloatFrames(2, values), 2);
  EXPECT_EQ(values[0], -1.0f);
  EXPECT_EQ(values[1], 0.0f);
  w.file.close();

  // AIFF stores 8-bit samples signed: 0x80 is -128 and gives -1, while 0x7F gives 127 / 128, just
  // short of 1.
  Opened a(save("s8.aif", aiffFile(1, 8, 44100, 2, {0x80, 0x7F}).v));
  ASSERT_TRUE(a.file.open(1));
  EXPECT_EQ(a.file.readFloatFrames(2, values), 2);
  EXPECT_EQ(values[0], -1.0f);
  EXPECT_EQ(values[1], 127.0f / 128);

  // A short read reports the frames that really arrived.
  a.file.seekFrame(1);
  EXPECT_EQ(a.file.readFloatFrames(2, values), 1);
  a.file.close();

  // save() serves only to get a path in the temp folder; the file is removed again so that the
  // AudioFile starts from a path with nothing on it.
  const std::string file = save("w24.wav", {});
  std::filesystem::remove(file);
  Opened out(file);
  out.file.setChannels(1);
  out.file.setBits(24);
  out.file.setFrameSize(3);
  ASSERT_TRUE(out.file.create());
  // Full scale has no exact 24-bit value above zero, so 1.0 and the overshooting 2.0 both end at
  // 0x7FFFFF, while -1.0 reaches 0x800000. The expected bytes below are these values in
  // little-endian order.
  float limits[3] = {1.0f, -1.0f, 2.0f};
  EXPECT_EQ(out.file.writeFrames(3, limits), 3);
  out.file.close();
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 44u + 9 + 1);  // odd data gets its pad byte
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.begin() + 53),
            (std::vector<uint8_t>{0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F}));
}

TEST(WavFormat, HeaderChunksAndOrder) {
  {
    // "inst" before "smpl": the unity note sets the root key but not the key range.
    Bytes b = wavHeader(1, 1, 16, 8).fill(8, 0);
    b.id("inst").u32(7).u8(50).u8(0).u8(0).u8(10).u8(20).u8(1).u8(100).u8(0);
    b.id("smpl").u32(36 + 48);
    // Nine header fields make 36 bytes, followed by two loops of 24. The fourth is the unity note,
    // 64, which overrides the 50 from "inst"; the fifth is a fraction of a semitone, where
    // 0x80000000 is one half and so 50 cents.
    for (uint32_t x : {0u, 0u, 0u, 64u, 0x80000000u, 0u, 0u, 2u, 0u}) b.u32(x);
    for (uint32_t x : {0u, 1u, 1u, 3u, 0u, 0u}) b.u32(x);  // alternating, end at the last frame
    for (uint32_t x : {0u, 2u, 0u, 1u, 0u, 0u}) b.u32(x);  // unknown type
    Opened o(save("order.wav", b.v));
    const SampleInfo& info = *o.file.getSampleInfo();
    EXPECT_EQ(info.rootKey, 64);
    EXPECT_EQ(info.lowKey, 10);
    EXPECT_EQ(info.highKey, 20);
    EXPECT_EQ(info.fineTune, 50);
    EXPECT_EQ(info.sustainMode, 2);
    EXPECT_EQ(info.sustainEnd, 3);  // 3 + 1 reached the length 4 and was clamped
    EXPECT_EQ(info.releaseMode, 0);
  }
  {
    // "data" before "fmt ": a byte count; odd chunks with pad bytes, "LIST" included.
    Bytes b;
    // Six bytes would be one and a half of the 4-byte frames declared later, but the frame size is
    // still unknown when "data" is met, so the length stays 6. The zero RIFF size does not stop
    // the reader.
    b.id("RIFF").u32(0).id("WAVE").id("data").u32(6).fill(6, 0);
    b.id("LIST").u32(5).id("INFO").u8(0).u8(0);
    b.id("junk").u32(3).fill(4, 0);
    b.id("fmt ").u32(16).u16(1).u16(2).u32(44100).u32(0).u16(4).u16(16);
    Opened o(save("late.wav", b.v));
    EXPECT_EQ(o.file.getFileKind(), AudioFile::kWav);
    EXPECT_EQ(o.file.getLength(), 6);
    EXPECT_EQ(o.file.getChannels(), 2);
  }
  {
    // The extensible tag comes with a 16-byte "fmt " that has no room for a subformat, and
    // resolves to encoding 1 even at 32 bits.
    Opened ext(save("ext.wav", wavHeader(0xFFFE, 1, 32, 4).fill(4, 0).v));
    EXPECT_EQ(ext.file.getSampleEncoding(), 1);
    Opened zero(save("zero.wav", wavHeader(0, 0, 16, 4).fill(4, 0).v));
    EXPECT_EQ(zero.file.getFileKind(), AudioFile::kUnknown);
    Opened mp3(save("mp3.wav", wavHeader(0x55, 1, 16, 4).fill(4, 0).v));
    EXPECT_EQ(mp3.file.getFileKind(), AudioFile::kUnknown);
    // The 14 bytes are exactly one frame of seven 16-bit channels, so the channel count is what
    // gets refused.
    Opened seven(save("seven.wav", wavHeader(1, 7, 16, 14).fill(14, 0).v));
    EXPECT_EQ(seven.file.getFileKind(), AudioFile::kUnknown);
  }
}

TEST(WavFormat, NewHeaderSizesAndFineTune) {
  const std::string file = save("new.wav", std::vector<uint8_t>(5000, 0xEE));
  std::filesystem::remove(file);
  Opened o(file);
  o.file.setChannels(2);
  o.file.setFrameSize(4);
  // This reference is kept across close() and the second create(), so it relies on getSampleInfo()
  // giving the same object throughout.
  SampleInfo& info = *o.file.getSampleInfo();
  ASSERT_TRUE(o.file.create());
  EXPECT_EQ(o.file.getDataOffset(), 44);
  o.file.close();
  EXPECT_EQ(std::filesystem::file_size(file), 44u);

  info.writeLoops = true;
  info.sustainMode = 1;
  info.sustainEnd = 2;
  info.fineTune = -50;
  ASSERT_TRUE(o.file.create());
  int16_t frames[8] = {};
  o.file.writeFrames(4, frames);
  o.file.close();
  Opened back(file);
  // The sign does not survive the round trip: -50 comes back as -50 + 100 = 50.
  EXPECT_EQ(back.file.getSampleInfo()->fineTune, 50);
  EXPECT_EQ(back.file.getLength(), 4);
}

TEST(AiffFormat, HeadersLoopsAndRexSlices) {
  {
    // "CVst" after "COMM" marks 32-bit data as float.
    Bytes b = aiffFile(1, 32, 44100, 1, {0x3F, 0x80, 0, 0});
    // The FORM size set by aiffFile does not cover this chunk, so finding encoding 2 also shows
    // that the reader goes on past that size.
    b.id("APPL").u32(4).id("CVst");
    Opened o(save("cvst.aif", b.v));
    EXPECT_EQ(o.file.getSampleEncoding(), 2);
  }
  {
    // INST play mode 3 leaves the loop off.
    Bytes b = aiffFile(1, 16, 44100, 4, std::vector<uint8_t>(8, 0));
    b.id("INST").u32(20).u8(60).u8(0).u8(0).u8(127).u8(0).u8(127).u16(0).u16(3).u16(1).u16(2).u16(0).u16(0).u16(0);
    Opened o(save("mode3.aif", b.v));
    EXPECT_EQ(o.file.getSampleInfo()->sustainMode, 0);
  }
  {
    Bytes b;
    b.big = true;
    // The 24 bytes are the usual 18, the compression type and an empty name padded to two bytes.
    b.id("FORM").u32(0).id("AIFC").id("COMM").u32(24).u16(1).u32(1).u16(16).rate(44100).id("ulaw").u8(0).u8(0);
    b.id("SSND").u32(10).u32(0).u32(0).u16(0);
    Opened o(save("ulaw.aif", b.v));
    EXPECT_EQ(o.file.getFileKind(), AudioFile::kUnknown);
  }
  {
    const std::string file = save("rex.aif", {});
    std::filesystem::remove(file);
    Opened o(file);
    auto* aiff = new AiffFormat(&o.file);
    o.file.setFormat(aiff);
    // Slices and tempo have to be in place before create(), because the header it writes already
    // contains them, as the data offset below shows.
    aiff->setHasSlices(true);
    aiff->getRexSliceRecord()->tempo = 97.5;
    for (int i = 0; i < 3; ++i) aiff->getRexSliceRecord()->slices.push_back({i * 10, 10, i * 240});
    o.file.setBits(24);
    o.file.setFrameSize(3);
    ASSERT_TRUE(o.file.create());
    // The plain 54-byte header plus one more chunk, with 8 bytes of chunk header and 1056 of
    // content.
    EXPECT_EQ(o.file.getDataOffset(), 54 + 8 + 1056);
    float samples[2] = {0.5f, -0.5f};
    o.file.writeFrames(2, samples);
    o.file.close();
    Opened back(file);
    EXPECT_EQ(back.file.getFileKind(), AudioFile::kAiffRex);
    auto* read = dynamic_cast<AiffFormat*>(back.file.getFormat());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getRexSliceRecord()->slices.size(), 3u);
    EXPECT_EQ(read->getRexSliceRecord()->slices[2].ppqPosition, 480);
    EXPECT_DOUBLE_EQ(read->getRexSliceRecord()->tempo, 97.5);
    float values[2];
    ASSERT_TRUE(back.file.open(1));
    EXPECT_EQ(back.file.readFloatFrames(2, values), 2);
    // Half of full scale is a whole number in 24 bits, 4194304, so exact comparison works.
    EXPECT_EQ(values[0], 0.5f);
    EXPECT_EQ(values[1], -0.5f);
  }
  {
    const std::string file = save("offsets.aif", {});
    // With no extras the data starts at 54; loops add 70 bytes and 32-bit float adds 26. Since
    // sustainMode is 1 in all three passes, writeLoops alone decides whether loop chunks are
    // written.
    for (auto [bits, encoding, loops, offset] :
         {std::tuple{24, 1, false, 54}, std::tuple{24, 1, true, 124}, std::tuple{32, 2, false, 80}}) {
      std::filesystem::remove(file);
      Opened o(file);
      o.file.setFormat(new AiffFormat(&o.file));
      o.file.setBits(static_cast<int16_t>(bits));
      o.file.setFrameSize(static_cast<int16_t>(bits / 8));
      o.file.setSampleEncoding(encoding);
      o.file.getSampleInfo()->writeLoops = loops;
      o.file.getSampleInfo()->sustainMode = 1;
      ASSERT_TRUE(o.file.create());
      EXPECT_EQ(o.file.getDataOffset(), offset);
    }
  }
}

TEST(AudioFileHostile, BadRatesHugeCountsAndTruncation) {
  for (double rate : {0.0, -44100.0, 1e300, static_cast<double>(NAN)}) {
    Bytes b = aiffFile(1, 16, 44100, 1, {0, 0});
    uint8_t e[10];
    chunk_io::toExtended(rate, e);
    // An exponent of all ones with a non-zero mantissa is NaN; 0x7F in the first byte keeps the
    // sign bit clear.
    if (std::isnan(rate)) {
      std::memset(e, 0xFF, 10);
      e[0] = 0x7F;
    } else if (rate < 0) {
      // The magnitude is converted first and the sign bit, the top bit of the first byte, is set
      // by hand.
      chunk_io::toExtended(-rate, e);
      e[0] |= 0x80;
    }
    // The rate sits at 28: 12 bytes of FORM header, 8 of COMM header, then channels (2), frames
    // (4) and bits (2).
    std::memcpy(b.v.data() + 28, e, 10);
    Opened o(save("rate.aif", b.v));
    EXPECT_EQ(o.file.getFileKind(), AudioFile::kUnknown) << rate;
  }
  {
    // A marker count far beyond the chunk, and sizes beyond the file.
    Bytes b = aiffFile(1, 16, 44100, 0xFFFFFFFF, std::vector<uint8_t>(8, 0));
    b.id("MARK").u32(2).u16(0xFFFF);
    // Play mode 1 refers to markers 1 and 2, which the MARK chunk does not hold; the sample info
    // must still count as present.
    b.id("INST").u32(20).fill(8, 0).u16(1).u16(1).u16(2).fill(6, 0);
    Opened o(save("marks.aif", b.v));
    EXPECT_EQ(o.file.getFileKind(), AudioFile::kAiff);
    // The image is 100 bytes, so the limit is (100 - 54) / 2 = 23 frames. That is looser than the
    // 4 frames of real data, as it counts the trailing chunks too, but far below the declared
    // 0xFFFFFFFF.
    EXPECT_LE(o.file.getLength(), static_cast<int64_t>(b.v.size() - 54) / 2);
    EXPECT_TRUE(o.file.getSampleInfo()->infoPresent);
  }
  // Every prefix of a valid file opens or fails cleanly, never claiming frames it lacks.
  Bytes full = wavHeader(1, 2, 16, 40).fill(40, 1);
  full.id("smpl").u32(60).fill(60, 0);
  for (size_t cut = 0; cut <= full.v.size(); ++cut) {
    Opened o(save("cut.wav", std::vector<uint8_t>(full.v.begin(), full.v.begin() + cut)));
    // The test on cut also keeps the unsigned cut - 44 from wrapping. With cut at 50, six data
    // bytes allow at most one 4-byte frame.
    if (o.file.getFileKind() == AudioFile::kWav && cut > 44) {
      EXPECT_LE(o.file.getLength(), static_cast<int64_t>(cut - 44) / 4);
    }
  }
  Bytes aiff = aiffFile(2, 24, 48000, 10, std::vector<uint8_t>(60, 2));
  for (size_t cut = 0; cut <= aiff.v.size(); ++cut) {
    Opened o(save("cut.aif", std::vector<uint8_t>(aiff.v.begin(), aiff.v.begin() + cut)));
    if (o.file.getFileKind() == AudioFile::kAiff) {
      // Here the limit is the 10 frames declared in COMM, the same at every cut.
      EXPECT_LE(o.file.getLength(), 10);
    }
  }
}
