// The plug-in chunk: its layout as written, what a reader restores and clamps, and chunks a host
// hands back damaged or crafted, which are refused without harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/effects/EffectRack.h"
#include "engine/effects/EffectSlot.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/VstPackedStream.h"
#include "engine/voice/SamplerEngine.h"
#include "support/VstMemoryStream.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

using instrument_fixture::Instrument;
using Bytes = std::vector<uint8_t>;

// Saves and restores an instrument's state through the host's effGetChunk and effSetChunk calls.
// Most tests take a chunk from one instrument, unpack it to plain content, change bytes at fixed
// offsets, pack it again and hand it to another instrument. The packing is rebuilt around the
// changed content, so what is accepted, replaced or refused depends on the content itself. A
// result of 1 means the chunk was taken and 0 that it was refused. The offsets in the tests count
// from the start of the unpacked content or of one of its records.
constexpr size_t kGlobal = 1024;
// The global record starts at 1024 and takes 32768 bytes: an 8-byte tag and size, then the 32760
// bytes its size field gives. The first program record therefore starts at 33792.
constexpr size_t kPrograms = 1024 + 32768;

// Copies the bytes at once, because the memory behind the pointer belongs to the instrument and
// holds only until the next chunk is asked for. A size of zero or less gives an empty vector,
// which callers can test for.
Bytes chunkOf(Instrument& one, bool isPreset) {
  void* data = nullptr;
  const auto size = one.host.dispatch(one.effect, effGetChunk, isPreset ? 1 : 0, 0, &data);
  return size > 0 ? Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size) : Bytes();
}

// The chunk's content without its packing, and the content packed again (stored, not compressed).
Bytes unpack(Bytes packed) {
  VstMemoryStream source(packed.data(), static_cast<int64_t>(packed.size()));
  source.setByteOrder(1);
  VstPackedStreamReader reader(&source);
  VstFileStream* content = reader.contentStream();
  Bytes out(static_cast<size_t>(content->size()));
  // The read has to start at the first content byte, wherever opening the packed stream left the
  // position.
  content->seek(0, 0);
  content->read(out.data(), static_cast<int64_t>(out.size()));
  return out;
}
Bytes pack(const Bytes& content) {
  VstMemoryStream holding;
  // The byte order must match the one set in unpack, or the two helpers would not undo each other.
  holding.setByteOrder(1);
  {
    VstPackedStreamWriter writer(&holding, 0);
    writer.contentStream()->write(content.data(), static_cast<int64_t>(content.size()));
    // The packed data is complete only after finish, and the inner block ends the writer's life
    // before the bytes are copied out. The stream's position then gives the packed length.
    writer.finish();
  }
  return Bytes(holding.data(), holding.data() + holding.tell());
}

// Reads big-endian. The bytes are joined as unsigned values and cast last, so FF FF FF FF comes
// back as -1, as one header field expects.
int32_t get32(const Bytes& b, size_t at) {
  return static_cast<int32_t>((uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
                              uint32_t{b[at + 3]});
}
// Writes the highest byte first, using shifts of 24, 16, 8 and 0: 600 is 0x258 and becomes 00 00
// 02 58. The vector does not grow, so all four bytes must already exist.
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
// Copies the bit pattern instead of converting the value, so the stored bytes are those of the
// IEEE float.
void putFloat(Bytes& b, size_t at, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  put32(b, at, bits);
}
// The high word goes first, which keeps all eight bytes big-endian: 1.5 is stored as 3F F8
// followed by six zero bytes.
void putDouble(Bytes& b, size_t at, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  put32(b, at, static_cast<uint32_t>(bits >> 32));
  put32(b, at + 4, static_cast<uint32_t>(bits));
}

// Takes the vector by value, so the caller's bytes stay as they are and the buffer lives for the
// whole call. The size comes from the vector and can never be negative here.
intptr_t setChunk(Instrument& one, Bytes bytes, bool isPreset) {
  return one.host.dispatch(one.effect, effSetChunk, isPreset ? 1 : 0, static_cast<intptr_t>(bytes.size()),
                           bytes.data());
}

TEST(SamplerInstrumentChunk, ABankHoldsItsUsedProgramsAndTheReaderEmptiesTheRest) {
  Instrument one;
  SamplerInstrument& in = *one.instrument;
  const VstPath tone(instrument_fixture::resource("varnix-tone.wav").c_str());
  // Filling exactly programs 0 to 2 is what makes the header's program count, at offset 56, equal
  // 3.
  for (int32_t p = 0; p < 3; ++p) ASSERT_TRUE(in.importSample(tone, in.programAt(p), true));
  const Bytes packed = chunkOf(one, false);
  ASSERT_GE(packed.size(), 8u);
  EXPECT_EQ(std::string(packed.begin(), packed.begin() + 4), "OpaZ");
  const Bytes content = unpack(packed);
  ASSERT_GT(content.size(), kPrograms + 8);
  EXPECT_EQ(std::string(content.begin(), content.begin() + 4), "Varn");
  // The size field leaves out the 4-byte tag and itself, hence the 8 subtracted.
  EXPECT_EQ(get32(content, 4), static_cast<int32_t>(content.size() - 8));
  // Twenty consecutive 32-bit fields from offset 8 to 87. The first is the version, 4120. Three
  // are record sizes without their 8-byte tag and size: 1016 + 8 is the header's 1024, 32760 + 8
  // the global record's 32768, and 2040 + 8 a program record's 2048.
  const int32_t header[] = {4120, 0, 1016, 32760, 2040, -1, 4, 12, 35, 22, 1024, 64, 3, 18, 0, 2048, 128, 512, 16, 128};
  for (size_t i = 0; i < std::size(header); ++i) EXPECT_EQ(get32(content, 8 + 4 * i), header[i]) << 8 + 4 * i;
  EXPECT_EQ(content[92], 255);
  EXPECT_EQ(std::string(content.begin() + kGlobal, content.begin() + kGlobal + 4), "VaGl");
  EXPECT_EQ(get32(content, kGlobal + 4), 32760);
  EXPECT_EQ(get32(content, kGlobal + 8), 4120);
  EXPECT_EQ(get32(content, kGlobal + 328), 16);
  EXPECT_EQ(get32(content, kGlobal + 588), 4);
  EXPECT_EQ(std::string(content.begin() + kGlobal + 604, content.begin() + kGlobal + 616), "VarnixPlayer");
  EXPECT_EQ(content[kGlobal + 652], 255);
  // Without a file path the master rack follows the filler: four empty slots, each on bus 0.
  ASSERT_EQ(std::string(content.begin() + kGlobal + 824, content.begin() + kGlobal + 828), "VsFx");
  EXPECT_EQ(get32(content, kGlobal + 836), 4);
  // Each slot takes two 32-bit words, so slot 3 is read at 864 and 868 within the global record.
  for (size_t s = 0; s < 4; ++s) {
    EXPECT_EQ(get32(content, kGlobal + 840 + 8 * s), 0) << "slot " << s << " is empty";
    EXPECT_EQ(get32(content, kGlobal + 844 + 8 * s), 0) << "slot " << s << " plays to bus 0";
  }
  EXPECT_EQ(std::string(content.begin() + kPrograms, content.begin() + kPrograms + 4), "VaPa");
  // The program record's filler (436 to 2047) is the writer's filler too: 255, then noise.
  EXPECT_EQ(content[kPrograms + 436], 255);
  // The noise has no fixed sequence to compare, so its spread is tested: 1611 bytes must show more
  // than 200 of the 256 possible values.
  const std::set<uint8_t> fillerValues(content.begin() + kPrograms + 437, content.begin() + kPrograms + 2048);
  EXPECT_GT(fillerValues.size(), 200u);

  Instrument other;
  SamplerInstrument& to = *other.instrument;
  // Program 5 is filled and renamed first, so finding it empty with its default name afterwards
  // proves that the load reset it. Default names count from one, so index 5 is "Program 6".
  ASSERT_TRUE(to.importSample(tone, to.programAt(5), true));
  to.programAt(5)->setName("Kept?");
  ASSERT_EQ(setChunk(other, packed, false), 1);
  for (int32_t p = 0; p < 3; ++p) EXPECT_EQ(to.programAt(p)->getZoneCount(), 1) << p;
  EXPECT_EQ(to.programAt(5)->getZoneCount(), 0);
  EXPECT_STREQ(to.programAt(5)->nameText(), "Program 6");
  EXPECT_STREQ(to.programAt(127)->nameText(), "Program 128");
  EXPECT_STREQ(to.getBankName(), "VarnixPlayer");

  // 'TB42' is read as the instrument's own tag.
  Bytes older = content;
  std::memcpy(older.data(), "TB42", 4);
  EXPECT_EQ(setChunk(other, pack(older), false), 1);
  EXPECT_EQ(to.programAt(2)->getZoneCount(), 1);
}

// One changed value and its expected result: change edits the unpacked content before it is
// packed, and check looks at the instrument that loaded it.
struct ClampCase {
  const char* what;
  std::function<void(Bytes&)> change;
  std::function<void(const SamplerInstrument&)> check;
};

// The program effects' bypass goes with the program into the host's session: the bank chunk and
// the program chunk of a program whose effects are bypassed bring them back bypassed, counted as
// not in use; the same program playing comes back playing.
TEST(SamplerInstrumentChunk, TheProgramEffectsBypassComesBackWithTheChunk) {
  EffectTypeList::shared().registerTypes();
  for (const bool isPreset : {false, true}) {
    for (const bool bypassed : {true, false}) {
      SCOPED_TRACE(std::string(isPreset ? "program" : "bank") + (bypassed ? " bypassed" : " playing"));
      Instrument one;
      ASSERT_TRUE(one.loadTone());
      SamplerInstrument& in = *one.instrument;
      EffectRack* rack = in.programAt(in.getPartProgram(0))->getEffectRack(true, true);
      ASSERT_NE(rack, nullptr);
      rack->setSlot(0, EffectTypeList::shared().createByName("Delay"));
      // With the slot switched on, the bypass alone decides whether the rack counts as having an
      // active effect.
      rack->setSlotActive(0, true);
      rack->setBypass(bypassed);
      rack->updateHasEffect();
      const Bytes saved = chunkOf(one, isPreset);
      ASSERT_FALSE(saved.empty());

      Instrument two;
      ASSERT_EQ(setChunk(two, saved, isPreset), 1);
      EffectRack* back = two.instrument->programAt(two.instrument->getPartProgram(0))->getEffectRack(false, true);
      ASSERT_NE(back, nullptr);
      ASSERT_NE(back->slot(0), nullptr);
      EXPECT_EQ(back->isBypassed(), bypassed);
      EXPECT_EQ(back->hasActiveEffect(), !bypassed);
    }
  }
}

TEST(SamplerInstrumentChunk, OutOfRangeGlobalValuesAreReplaced) {
  Instrument one;
  const Bytes content = unpack(chunkOf(one, false));
  // Replacement does not always mean the nearest limit. Buffer counts move to the closer bound,
  // 600 to 512 and 3 to 16, while a gain of 5 falls back to 1.0, part 99 to 0 and a tune of 7 to
  // 0. In-range partners such as gain 1.5 and part 6 show that valid values pass unchanged. NaN
  // needs its own case because it compares false with every limit.
  const ClampCase cases[] = {
      {"gain 5", [](Bytes& b) { putDouble(b, kGlobal + 296, 5.0); },
       [](const SamplerInstrument& in) { EXPECT_DOUBLE_EQ(in.getMasterGain(), 1.0); }},
      {"gain 1.5", [](Bytes& b) { putDouble(b, kGlobal + 296, 1.5); },
       [](const SamplerInstrument& in) { EXPECT_DOUBLE_EQ(in.getMasterGain(), 1.5); }},
      {"preload 0", [](Bytes& b) { putDouble(b, kGlobal + 304, 0.0); },
       [](const SamplerInstrument& in) { EXPECT_DOUBLE_EQ(in.getSampleManager()->getPreloadSeconds(), 0.1); }},
      {"buffers 600", [](Bytes& b) { put32(b, kGlobal + 312, 600); },
       [](const SamplerInstrument& in) { EXPECT_EQ(in.getSampleManager()->getStreamingVoices(), 512); }},
      {"buffers 3", [](Bytes& b) { put32(b, kGlobal + 312, 3); },
       [](const SamplerInstrument& in) { EXPECT_EQ(in.getSampleManager()->getStreamingVoices(), 16); }},
      {"bus 20", [](Bytes& b) { put32(b, kGlobal + 208, 20); },
       [](const SamplerInstrument& in) { EXPECT_EQ(in.getPartOutputBus(0), 2); }},
      {"current part 99", [](Bytes& b) { put32(b, kGlobal + 272, 99); },
       [](const SamplerInstrument& in) { EXPECT_EQ(in.getCurrentPart(), 0); }},
      {"current part 6", [](Bytes& b) { put32(b, kGlobal + 272, 6); },
       [](const SamplerInstrument& in) { EXPECT_EQ(in.getCurrentPart(), 6); }},
      {"tune 7", [](Bytes& b) { putDouble(b, kGlobal + 288, 7.0); },
       [](const SamplerInstrument& in) { EXPECT_DOUBLE_EQ(in.getEngine()->masterPitch, 0.0); }},
      {"sensitivity NaN", [](Bytes& b) { put32(b, kGlobal + 600, 0x7fc00000u); },
       [](const SamplerInstrument& in) { EXPECT_FLOAT_EQ(in.getVolumeSensitivity(), 0.0f); }},
      {"volume and pan kept", [](Bytes& b) {
         // Volumes and pans are arrays of 4-byte floats with one entry for each of 16 parts:
         // volumes start at 16 and pans at 80. Part 3 is therefore at 28 and 92.
         putFloat(b, kGlobal + 16 + 4 * 3, 0.3f);
         putFloat(b, kGlobal + 80 + 4 * 3, 0.9f);
       },
       [](const SamplerInstrument& in) {
         EXPECT_FLOAT_EQ(in.getPartVolume(3), 0.3f);
         EXPECT_FLOAT_EQ(in.getPartPan(3), 0.9f);
       }},
      {"version 4112 volumes", [](Bytes& b) {
         // Only the global record's version differs from the case above. With 4112, the same
         // stored 0.3 and 0.9 are not used, and the part gets volume 1.0 and pan 0.5.
         put32(b, kGlobal + 8, 4112);
         putFloat(b, kGlobal + 16 + 4 * 3, 0.3f);
         putFloat(b, kGlobal + 80 + 4 * 3, 0.9f);
       },
       [](const SamplerInstrument& in) {
         EXPECT_FLOAT_EQ(in.getPartVolume(3), 1.0f);
         EXPECT_FLOAT_EQ(in.getPartPan(3), 0.5f);
       }},
      {"options", [](Bytes& b) { put32(b, kGlobal + 280, 2 | 16); },
       [](const SamplerInstrument& in) {
         EXPECT_TRUE(in.hasOption(SamplerInstrument::kKeyActivatesSample));
         EXPECT_TRUE(in.hasOption(SamplerInstrument::kMoveOnlyWithShift));
         EXPECT_FALSE(in.hasOption(SamplerInstrument::kReceiveMidiController));
       }},
  };
  for (const ClampCase& c : cases) {
    // A fresh instrument for each case keeps one case's values from satisfying the next check.
    Instrument reader;
    Bytes changed = content;
    c.change(changed);
    // One bad value must not cost the user the whole chunk, so the load still reports success.
    ASSERT_EQ(setChunk(reader, pack(changed), false), 1) << c.what;
    SCOPED_TRACE(c.what);
    c.check(*reader.instrument);
  }
}

TEST(SamplerInstrumentChunk, CraftedOrDamagedChunksAreRefused) {
  Instrument one;
  const VstPath tone(instrument_fixture::resource("varnix-tone.wav").c_str());
  ASSERT_TRUE(one.instrument->importSample(tone, one.instrument->programAt(0), true));
  const Bytes content = unpack(chunkOf(one, false));
  struct Damage {
    const char* what;
    std::function<void(Bytes&)> change;
  };
  // The large sizes sit just below the signed 32-bit maximum, and 0xfffffff0 reads as -16, so both
  // ends of a size check are tried. The cuts fall at 600, 1324 and 33892, inside the header, the
  // global record and the first program, while the size field at offset 4 still claims the full
  // length. Even the empty content is wrapped in valid packing.
  const Damage cases[] = {
      {"foreign tag", [](Bytes& b) { std::memcpy(b.data(), "Vorn", 4); }},
      {"version 4104", [](Bytes& b) { put32(b, 8, 4104); }},
      {"header past the data", [](Bytes& b) { put32(b, 16, 0x7ffffff0u); }},
      {"negative header", [](Bytes& b) { put32(b, 16, 0xfffffff0u); }},
      {"global tag", [](Bytes& b) { std::memcpy(b.data() + kGlobal, "VaGx", 4); }},
      {"global size past the data", [](Bytes& b) { put32(b, kGlobal + 4, 0x7ffffff0u); }},
      {"global count 129", [](Bytes& b) { put32(b, kGlobal + 12, 129); }},
      {"global version 4000", [](Bytes& b) { put32(b, kGlobal + 8, 4000); }},
      {"part entries past the data", [](Bytes& b) { put32(b, kGlobal + 328, 0x10000000); }},
      {"programs that are not there", [](Bytes& b) { put32(b, 56, 0x7fffffff); }},
      {"cut in the header", [](Bytes& b) { b.resize(600); }},
      {"cut in the global record", [](Bytes& b) { b.resize(kGlobal + 300); }},
      {"cut in a program", [](Bytes& b) { b.resize(kPrograms + 100); }},
      {"empty", [](Bytes& b) { b.clear(); }},
  };
  for (const Damage& c : cases) {
    Bytes changed = content;
    c.change(changed);
    Instrument reader;
    EXPECT_EQ(setChunk(reader, pack(changed), false), 0) << c.what;
    // The instrument stays whole and plays.
    reader.host.processBlock(reader.effect, 64);
    EXPECT_FALSE(chunkOf(reader, false).empty()) << c.what;
  }
  // A path block that claims more than the record holds is not followed.
  Bytes path = content;
  // The block's tag is put where the master rack's tag stood, followed by a length far past the
  // record. The load still succeeds: the path stays empty and program 0 arrives with its zone.
  std::memcpy(path.data() + kGlobal + 824, "Varp", 4);
  put32(path, kGlobal + 828, 0x7ffffff0u);
  Instrument reader;
  EXPECT_EQ(setChunk(reader, pack(path), false), 1);
  EXPECT_TRUE(reader.instrument->getLastFilePath().isEmpty());
  EXPECT_EQ(reader.instrument->programAt(0)->getZoneCount(), 1);
  // Garbage and a null or negative size.
  Bytes noise(4096, 0x5A);
  // The first four bytes are "ZZZZ" and not the "OpaZ" of a packed chunk, so this is refused both
  // as a bank and as a program.
  EXPECT_EQ(setChunk(reader, noise, false), 0);
  EXPECT_EQ(setChunk(reader, noise, true), 0);
  // These two calls go straight to the dispatcher, since the helper cannot pass a negative size or
  // a null pointer with a positive one.
  EXPECT_EQ(reader.host.dispatch(reader.effect, effSetChunk, 0, -5, noise.data()), 0);
  EXPECT_EQ(reader.host.dispatch(reader.effect, effSetChunk, 0, 16, nullptr), 0);
}

TEST(SamplerInstrumentChunk, TheChunkHandedOutLivesUntilTheNextCall) {
  Instrument one;
  void* first = nullptr;
  const auto size = one.host.dispatch(one.effect, effGetChunk, 0, 0, &first);
  ASSERT_GT(size, 0);
  // A separate copy is needed, as comparing the instrument's memory with itself could not reveal a
  // change.
  const Bytes copy(static_cast<uint8_t*>(first), static_cast<uint8_t*>(first) + size);
  one.host.processBlock(one.effect, 64);
  EXPECT_EQ(one.host.dispatch(one.effect, effIdle), 1);
  // Still readable and unchanged (the sanitizer build would report a freed block).
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(first), static_cast<uint8_t*>(first) + size), copy);
  void* second = nullptr;
  // Asking for a program chunk is the next call that may replace the memory, so the first pointer
  // is not read after it.
  EXPECT_GT(one.host.dispatch(one.effect, effGetChunk, 1, 0, &second), 0);
  EXPECT_NE(second, nullptr);
}

}  // namespace
