// Audio files against sox and libsndfile: fixtures made by sox are read, files
// written here are read back by both tools with identical samples.
#include "engine/audiofile/AudioFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audiofile/AiffFormat.h"
#include "engine/audiofile/WavFormat.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"

namespace {
// Samples are checked in both directions for a table of layouts, with one generator as the
// reference. Reading: generated raw data goes to sox, which wraps it in WAV or AIFF, loop chunks
// are appended by hand, and AudioFile must report the format, the loops and the values. Writing:
// AudioFile stores the generated samples, sox and sndfile-convert turn the result into raw floats
// for comparison, and a fresh AudioFile reads the header back. Both directions share the layout
// table and the expected-value formula, so a sample is judged alike whichever tool produced it.
constexpr int kFrames = 1000;
constexpr int kRate = 22050;

// Returns the status of std::system, 0 on success; the tool's error output is dropped.
int run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

// The first line a command prints.
std::string output(const std::string& command) {
  // Stays empty when the pipe can't be opened or the command prints nothing, so a failed query
  // shows up as a mismatch in the caller.
  std::string text;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char line[256];
    if (std::fgets(line, sizeof line, pipe)) text = line;
    pclose(pipe);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// A file that can't be opened yields an empty vector, not an error.
std::vector<uint8_t> readAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
void writeAll(const std::string& file, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary: it truncates an existing file and is closed at the end of the
  // statement, so the bytes are in place before the next command runs.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
void put32(std::vector<uint8_t>& v, uint32_t x, bool big) {
  // The shift picks the byte order: 60 becomes 3C 00 00 00 little-endian and 00 00 00 3C
  // big-endian.
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (big ? 24 - 8 * i : 8 * i)));
}
void put16(std::vector<uint8_t>& v, uint16_t x, bool big) {
  v.push_back(static_cast<uint8_t>(big ? x >> 8 : x));
  v.push_back(static_cast<uint8_t>(big ? x : x >> 8));
}
// Overwrites four bytes that must already exist; the index isn't checked.
void patch32(std::vector<uint8_t>& v, size_t at, uint32_t x, bool big) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (big ? 24 - 8 * i : 8 * i));
}

struct Layout {
  // Picks the container and sox's type name; in the table the float AIFF rows use ".aifc".
  const char* extension;  // ".wav", ".aif", ".aifc"
  int bits;
  bool isFloat;
  int channels;
};

// The generator: a deterministic walk over the full range, with both extremes early on.
int32_t intSample(int frame, int channel, int bits) {
  // 64 bits wide because a 32-bit layout needs a span of 2^32.
  const int64_t span = int64_t(1) << bits;
  if (frame == 0) return static_cast<int32_t>(span / 2 - 1);
  if (frame == 1) return static_cast<int32_t>(-span / 2);
  // The remainder keeps the low bits of the product and half the span is taken off to centre it.
  // Frame 2, channel 0 at 8 bits: the product ends in 0x62, 98, and 98 - 128 gives -30.
  const uint64_t mixed = (uint64_t(frame) * 2654435761u + uint64_t(channel) * 40503u) % uint64_t(span);
  return static_cast<int32_t>(static_cast<int64_t>(mixed) - span / 2);
}
// The 0.9 amplitude stays inside full scale, and channel 1 runs at twice the frequency of channel
// 0, so exchanged channels would not match.
float floatSample(int frame, int channel) { return 0.9f * std::sin(0.01f * frame * (channel + 1)); }

// sox carries float samples through its 32-bit integer form and keeps 25 bits of them.
bool matches(float got, float want, bool lossyFloat) {
  // With 25 bits the step is 2^-24, about 6e-8, so the bound lies between one and two steps. Other
  // paths must match exactly.
  return lossyFloat ? std::fabs(got - want) <= 1e-7f : got == want;
}

float expectedValue(const Layout& l, int frame, int channel) {
  if (l.isFloat) return floatSample(frame, channel);
  // Full scale is 2^(bits-1): at 8 bits 127 gives 0.9921875 and -128 gives -1. At 32 bits the
  // largest value rounds up in the cast and gives 1.0.
  return static_cast<float>(intSample(frame, channel, l.bits)) / static_cast<float>(int64_t(1) << (l.bits - 1));
}

// Little-endian raw data of the generator, for sox to wrap.
std::vector<uint8_t> rawData(const Layout& l, bool unsigned8) {
  std::vector<uint8_t> raw;
  for (int f = 0; f < kFrames; ++f)
    for (int c = 0; c < l.channels; ++c) {
      if (l.isFloat) {
        float v = floatSample(f, c);
        uint32_t u;
        // Copies the bit pattern; a cast would convert the value to an integer.
        std::memcpy(&u, &v, 4);
        put32(raw, u, false);
        continue;
      }
      const int32_t s = intSample(f, c, l.bits);
      // Low byte first, so a 24-bit sample simply drops its top byte: -2 becomes FE FF FF.
      for (int b = 0; b < l.bits / 8; ++b) raw.push_back(static_cast<uint8_t>(s >> (8 * b)));
      // Replaces the byte just pushed with its offset form: -128 becomes 0, 0 becomes 128. This
      // holds for one-byte samples only.
      if (unsigned8) raw.back() = static_cast<uint8_t>(s + 128);
    }
  return raw;
}

std::string soxEncoding(const Layout& l, bool unsigned8) {
  return l.isFloat ? "floating-point" : unsigned8 ? "unsigned-integer" : "signed-integer";
}

// sox writes no loop chunks: the test appends "smpl"/"inst" or "MARK"/"INST" itself.
void appendLoops(const std::string& file, bool wav) {
  std::vector<uint8_t> bytes = readAll(file);
  // Chunks start at even offsets in both containers, so odd data gets a pad byte first.
  if (bytes.size() & 1) bytes.push_back(0);
  if (wav) {
    const char smpl[] = "smpl";
    bytes.insert(bytes.end(), smpl, smpl + 4);
    // Nine header words are 36 bytes and one loop record of six words is 24, which makes the
    // fifteen words below.
    put32(bytes, 36 + 24, false);
    // The unity note 62 differs from the 60 in "inst" so the test can tell which one was used. The
    // loop end 899 is the last frame played, which AudioFile reports as 900.
    for (uint32_t v : {0u, 0u, 0u, 62u, 0u, 0u, 0u, 1u, 0u, 0u, 0u, 100u, 899u, 0u, 0u}) put32(bytes, v, false);
    const char inst[] = "inst";
    bytes.insert(bytes.end(), inst, inst + 4);
    put32(bytes, 7, false);
    for (uint8_t b : {60, 0, 0, 40, 80, 1, 127, 0}) bytes.push_back(b);  // 7 bytes and the pad
    // The RIFF size counts what follows the first eight bytes, so it can be set only after both
    // chunks are in place.
    patch32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8), false);
  } else {
    const char mark[] = "MARK";
    bytes.insert(bytes.end(), mark, mark + 4);
    // Two bytes of marker count, then 2 + 4 + 2 bytes for the first marker and 2 + 4 + 4 for the
    // second.
    put32(bytes, 2 + 8 + 10, true);
    put16(bytes, 2, true);
    put16(bytes, 1, true);
    put32(bytes, 100, true);
    bytes.push_back(1);  // name "b" plus nothing: count and name are even
    bytes.push_back('b');
    put16(bytes, 2, true);
    // A marker position lies between frames, so the end is 900 here where the WAV loop holds 899.
    put32(bytes, 900, true);
    for (uint8_t b : {uint8_t(3), uint8_t('e'), uint8_t(0), uint8_t('d')}) bytes.push_back(b);  // a zero inside a name is stepped over
    const char inst[] = "INST";
    bytes.insert(bytes.end(), inst, inst + 4);
    // Six single bytes and seven 16-bit words.
    put32(bytes, 20, true);
    // One byte lies between the base note 60 and the low key 40, where "inst" has two.
    for (uint8_t b : {60, 0, 40, 80, 1, 127}) bytes.push_back(b);
    // After the gain comes the sustain loop: mode 1, from marker 1 to marker 2, which are frames
    // 100 and 900. The release loop stays zero.
    for (uint16_t w : {0, 1, 1, 2, 0, 0, 0}) put16(bytes, w, true);
    patch32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8), true);
  }
  writeAll(file, bytes);
}

std::vector<float> readAllFloats(AudioFile& file) {
  // Interleaved values, one per channel and frame.
  std::vector<float> values(static_cast<size_t>(file.getLength() * file.getChannels()));
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
  EXPECT_TRUE(file.open(1));
  EXPECT_EQ(file.seekFrame(0), 0);
  // Frame 0 must lie at the first byte of sample data, past the header.
  EXPECT_EQ(file.tellBytes(), file.getDataOffset());
  EXPECT_EQ(file.readFloatFrames(file.getLength(), values.data()), file.getLength());
  file.close();
  return values;
}

// The integer widths appear in both containers with opposite channel counts, for instance 16 bits
// in stereo as WAV and in mono as AIFF.
const Layout kLayouts[] = {
    {".wav", 8, false, 1},   {".wav", 16, false, 2}, {".wav", 24, false, 1}, {".wav", 32, false, 2},
    {".wav", 32, true, 2},   {".aif", 8, false, 2},  {".aif", 16, false, 1}, {".aif", 24, false, 2},
    {".aif", 32, false, 1},  {".aifc", 32, true, 1}, {".aifc", 32, true, 2},
};

std::string describe(const Layout& l) {
  return std::string(l.extension) + " " + std::to_string(l.bits) + (l.isFloat ? "f" : "i") + " x" +
         std::to_string(l.channels);
}
}  // namespace

TEST(AudioFile, ReadsEverySoxFixtureWithFormatLoopsAndValues) {
  VARNIX_REQUIRE_TOOL("sox");
  const std::string folder = testing_support::makeTempFolder("sox");
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(describe(l));
    const bool wav = std::string(l.extension) == ".wav";
    // WAV keeps 8-bit samples unsigned while AIFF keeps them signed, so the raw input has to
    // follow the container.
    const bool unsigned8 = wav && l.bits == 8;
    const std::string raw = folder + "/in.raw";
    // AIFC files are named ".aif" here too; the handler goes by content.
    const std::string file = folder + "/fixture" + std::to_string(l.bits) + (l.isFloat ? "f" : "i") +
                             std::to_string(l.channels) + (wav ? ".wav" : ".aif");
    writeAll(raw, rawData(l, unsigned8));
    const std::string encoding = soxEncoding(l, unsigned8);
    const std::string format = "-r " + std::to_string(kRate) + " -e " + encoding + " -b " + std::to_string(l.bits) +
                               " -c " + std::to_string(l.channels);
    const std::string type = wav ? "wav" : std::string(l.extension) == ".aifc" ? "aifc" : "aiff";
    // -D turns off dither, which would alter the samples. The options before the raw file describe
    // data that has no header; without them sox couldn't interpret it.
    ASSERT_EQ(run("sox -D -t raw -L " + format + " " + raw + " -t " + type + " -e " + encoding + " " + file), 0);
    appendLoops(file, wav);

    VstPath path(file.c_str());
    AudioFile audio(&path);
    EXPECT_EQ(audio.getFileKind(), wav ? AudioFile::kWav : AudioFile::kAiff);
    EXPECT_EQ(audio.getChannels(), l.channels);
    EXPECT_EQ(audio.getBits(), l.bits);
    EXPECT_EQ(audio.getSampleRate(), kRate);
    EXPECT_EQ(audio.getLength(), kFrames);
    // The codes seen here are 0 for unsigned, 1 for signed and 2 for float.
    EXPECT_EQ(audio.getSampleEncoding(), l.isFloat ? 2 : unsigned8 ? 0 : 1);
    const SampleInfo& info = *audio.getSampleInfo();
    EXPECT_TRUE(info.infoPresent);
    EXPECT_EQ(info.sustainMode, 1);
    EXPECT_EQ(info.sustainStart, 100);
    EXPECT_EQ(info.sustainEnd, 900);
    EXPECT_EQ(info.rootKey, 60);  // the instrument chunk wins over the unity note
    EXPECT_EQ(info.lowKey, 40);
    EXPECT_EQ(info.highKey, 80);

    const std::vector<float> values = readAllFloats(audio);
    // Limits the printed differences to three per layout; the first one already fails the test.
    int mismatches = 0;
    for (int f = 0; f < kFrames; ++f)
      for (int c = 0; c < l.channels; ++c)
        if (!matches(values[f * l.channels + c], expectedValue(l, f, c), l.isFloat) && ++mismatches < 4)
          ADD_FAILURE() << "frame " << f << " channel " << c << ": " << values[f * l.channels + c] << " vs "
                        << expectedValue(l, f, c);
    if (l.channels == 2) {
      std::vector<float> right(kFrames);
      ASSERT_TRUE(audio.open(1));
      audio.seekFrame(0);
      EXPECT_EQ(audio.readChannelFloat(kFrames, right.data(), 1), kFrames);
      EXPECT_TRUE(matches(right[7], expectedValue(l, 7, 1), l.isFloat));
      // Channels count from 0, so 2 is out of range in a stereo file and the read answers -1.
      EXPECT_EQ(audio.readChannelFloat(kFrames, right.data(), 2), -1);
      audio.close();
    }
  }
}

namespace {
// Samples in the layout writeFrames takes: bytes for 8 bits, machine int16/int32, floats for 24 bits and float.
std::vector<uint8_t> writerBuffer(const Layout& l, bool unsigned8) {
  std::vector<uint8_t> out;
  for (int f = 0; f < kFrames; ++f)
    for (int c = 0; c < l.channels; ++c) {
      uint32_t word = 0;
      // 24-bit samples are handed over as floats, which hold 24-bit integers exactly, so nothing
      // is lost before the writer converts them.
      if (l.isFloat || l.bits == 24) {
        const float v = expectedValue(l, f, c);
        std::memcpy(&word, &v, 4);
        put32(out, word, false);
      } else if (l.bits == 8) {
        out.push_back(static_cast<uint8_t>(intSample(f, c, 8) + (unsigned8 ? 128 : 0)));
      } else if (l.bits == 16) {
        // Little-endian for AIFF too; swapping the bytes is the writer's job.
        put16(out, static_cast<uint16_t>(intSample(f, c, 16)), false);
      } else {
        put32(out, static_cast<uint32_t>(intSample(f, c, 32)), false);
      }
    }
  return out;
}

void expectFloats(const std::string& rawFile, const Layout& l, const char* tool) {
  const std::vector<uint8_t> bytes = readAll(rawFile);
  // Checked first, since the loop below would read past the end of a short file.
  ASSERT_EQ(bytes.size(), size_t(4) * kFrames * l.channels) << tool;
  int mismatches = 0;
  for (int f = 0; f < kFrames; ++f)
    for (int c = 0; c < l.channels; ++c) {
      float v;
      std::memcpy(&v, bytes.data() + 4 * (f * l.channels + c), 4);
      // Only sox gets the tolerance; libsndfile must deliver the exact floats.
      if (!matches(v, expectedValue(l, f, c), l.isFloat && std::string(tool) == "sox") && ++mismatches < 4)
        ADD_FAILURE() << tool << " frame " << f << " channel " << c << ": " << v << " vs " << expectedValue(l, f, c);
    }
}
}  // namespace

TEST(AudioFile, WrittenFilesReadBackBySoxAndLibsndfile) {
  VARNIX_REQUIRE_TOOL("sox");
  VARNIX_REQUIRE_TOOL("sndfile-convert");
  const std::string folder = testing_support::makeTempFolder("write");
  for (const Layout& l : kLayouts) {
    if (l.bits == 32 && !l.isFloat) continue;  // 32-bit integers: written as given, covered by the 16-bit swap
    SCOPED_TRACE(describe(l));
    const bool wav = std::string(l.extension) == ".wav";
    const bool unsigned8 = wav && l.bits == 8;
    // The name doesn't tell float from integer. That works because the 32-bit integer rows are
    // skipped: both 32-bit stereo WAV rows would be "out322.wav".
    const std::string file = folder + "/out" + std::to_string(l.bits) + std::to_string(l.channels) + l.extension;
    writeAll(file, std::vector<uint8_t>(100000, 0xEE));  // a longer old file must not leave stale bytes
    std::remove(file.c_str());
    VstPath path(file.c_str());
    AudioFile audio(&path);
    // With no file at the path the kind is WAV whatever the extension, so AIFF layouts need their
    // format set by hand.
    ASSERT_EQ(audio.getFileKind(), AudioFile::kWav);
    if (!wav) audio.setFormat(new AiffFormat(&audio));
    audio.setChannels(static_cast<int16_t>(l.channels));
    audio.setBits(static_cast<int16_t>(l.bits));
    // Counts bytes in the file, not in the buffer: 24-bit stereo is 6 here, although the floats
    // passed in take 8.
    audio.setFrameSize(static_cast<int16_t>(l.bits / 8 * l.channels));
    audio.setSampleEncoding(l.isFloat ? 2 : unsigned8 ? 0 : 1);
    audio.setSampleRate(kRate);
    SampleInfo& info = *audio.getSampleInfo();
    info.writeLoops = true;
    info.sustainMode = 1;
    info.sustainStart = 10;
    info.sustainEnd = 500;
    ASSERT_TRUE(audio.create());
    std::vector<uint8_t> buffer = writerBuffer(l, unsigned8);
    EXPECT_EQ(audio.writeFrames(kFrames / 2, buffer.data()), kFrames / 2);
    // Falls on a frame boundary because kFrames is even: 16-bit stereo has 4000 bytes, and byte
    // 2000 starts frame 500. The second call has to continue where the first stopped.
    const size_t half = buffer.size() / 2;
    EXPECT_EQ(audio.writeFrames(kFrames / 2, buffer.data() + half), kFrames / 2);
    // Must come before the tools run, as they open the finished file by its path.
    ASSERT_TRUE(audio.close());

    EXPECT_EQ(output("sox --i -s " + file), std::to_string(kFrames));
    EXPECT_EQ(output("sox --i -c " + file), std::to_string(l.channels));
    EXPECT_EQ(output("sox --i -r " + file), std::to_string(kRate));
    EXPECT_EQ(output("sox --i -e " + file).find(l.isFloat ? "Floating Point" : "Integer") != std::string::npos, true)
        << output("sox --i -e " + file);
    const std::string soxRaw = folder + "/sox.raw", sndRaw = folder + "/snd.raw";
    // Results of the previous layout go first, so a tool that writes nothing can't pass on old
    // data.
    std::remove(soxRaw.c_str());
    std::remove(sndRaw.c_str());
    ASSERT_EQ(run("sox " + file + " -t raw -e floating-point -b 32 -L " + soxRaw), 0);
    expectFloats(soxRaw, l, "sox");
    // The ".raw" ending makes sndfile-convert write bare samples without a header.
    ASSERT_EQ(run("sndfile-convert -float32 " + file + " " + sndRaw), 0);
    expectFloats(sndRaw, l, "libsndfile");

    VstPath again(file.c_str());
    AudioFile reread(&again);
    EXPECT_EQ(reread.getFileKind(), wav ? AudioFile::kWav : AudioFile::kAiff);
    EXPECT_EQ(reread.getLength(), kFrames);
    EXPECT_EQ(reread.getSampleInfo()->sustainStart, 10);
    EXPECT_EQ(reread.getSampleInfo()->sustainEnd, 500);
    EXPECT_EQ(reread.getSampleInfo()->sustainMode, 1);
  }
}
