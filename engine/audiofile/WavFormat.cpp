// WAV headers: the chunk scan, new headers and the sizes patched at close.
#include "engine/audiofile/WavFormat.h"

#include <cmath>

#include "engine/audiofile/ChunkIo.h"

using namespace chunk_io;

namespace {
// Reads, writes and completes WAV headers for the owning audio file. Reading walks the chunks,
// copies format, length and data position to the owner and loop and key data to its sample info,
// then cuts the length to what the file really holds. Writing lays down a new header whose data
// size is zero. After the audio is written, finishHeader walks the chunks again and patches the
// format, the data size and the RIFF size, so the owner's length must be final by then.
constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;
constexpr int kMaxWavChannels = 6;

// Tag 0 is let through because readHeader can work out its sample width from the block size.
bool acceptedTag(uint16_t tag) { return tag == 0 || tag == kTagPcm || tag == kTagFloat || tag == kTagExtensible; }

// Float data is labelled as float, so other programs read the samples as written.
uint16_t tagFor(const AudioFile* file) {
  return file->getSampleEncoding() == AudioFile::kFloat && file->getBits() == 32 ? kTagFloat : kTagPcm;
}
uint16_t blockAlignOf(const AudioFile* file) {
  // Bits are rounded up to whole bytes before multiplying: 24-bit stereo gives 3 x 2 = 6, 12-bit
  // mono gives 2.
  return static_cast<uint16_t>((file->getBits() + 7) / 8 * file->getChannels());
}

// smpl loop records: cue id, type, first frame, last frame, fraction, play count.
void readLoop(VstFileStream* s, int32_t& mode, int32_t& start, int32_t& end) {
  uint32_t cue = 0, type = 0, first = 0, last = 0, fraction = 0, plays = 0;
  readFields(s, &cue, &type, &first, &last, &fraction, &plays);
  start = static_cast<int32_t>(first);
  // The file stores the last frame played, while the end held here is one past it: a stored 0 to
  // 99 becomes start 0, end 100. writeLoop subtracts the one again.
  end = static_cast<int32_t>(last + 1);
  // Types 0 and 1 become modes 1 and 2; other types give 0, which writeHeader treats as no loop.
  mode = type == 0 ? 1 : type == 1 ? 2 : 0;
}
void writeLoop(VstFileStream* s, int32_t mode, int32_t start, int32_t end) {
  writeFields(s, 0u, mode == 1 ? 0u : 1u, static_cast<uint32_t>(start), static_cast<uint32_t>(end - 1), 0u, 0u);
}

// The body of the fmt chunk for what the file holds now.
void writeFormat(VstFileStream* s, const AudioFile* file) {
  const auto rate = static_cast<uint32_t>(file->getSampleRate());
  const uint16_t align = blockAlignOf(file);
  // The fourth value is bytes per second: 44100 Hz in 16-bit stereo gives 44100 x 4 = 176400.
  writeFields(s, tagFor(file), static_cast<uint16_t>(file->getChannels()), rate, rate * align, align,
              static_cast<uint16_t>(file->getBits()));
}
}  // namespace

bool WavFormat::readHeader() {
  SampleInfo& info = *owner->getSampleInfo();
  info.reset();
  stream->rewind();
  stream->setByteOrder(0);
  owner->setByteOrder(0);
  owner->setReserved(0);
  const int64_t total = fileSize();
  uint32_t blockAlign = 1;
  bool riff = false, fmt = false, data = false, smpl = false, inst = false;
  uint32_t dataAlign = 1;
  ChunkWalk chunks(stream, "RIFF");
  // The scan goes on past the audio because smpl and inst may follow it. Leaving the loop early is
  // not itself a failure: the result depends on which of the required chunks were accepted by
  // then.
  while (!(fmt && data && smpl && inst) && chunks.next()) {
    const uint32_t size = chunks.size();
    if (chunks.isContainer()) {
      if (riff || !chunks.formIs("WAVE")) break;
      riff = true;
    } else if (chunks.is("fmt ")) {
      if (fmt) break;
      uint16_t tag = 0, channels = 0, align = 0, bits = 0;
      uint32_t rate = 0, byteRate = 0;
      if (!readFields(stream, &tag, &channels, &rate, &byteRate, &align)) break;
      blockAlign = align;
      // No channels or an absurd sample width cannot be played or divided by.
      if (!acceptedTag(tag) || channels == 0 || channels > kMaxWavChannels) break;
      if (tag == 0) {
        // A block of 4 bytes over 2 channels gives 16 bits.
        bits = static_cast<uint16_t>(align / channels * 8);
      } else if (!stream->readUInt16(&bits)) {
        break;
      }
      if (bits == 0 || bits > 32 || rate == 0) break;
      fmt = true;
      const int bytesPerSample = (bits + 7) / 8;
      owner->setSampleRate(static_cast<float>(rate));
      owner->setChannels(static_cast<int16_t>(channels));
      owner->setSampleEncoding(bits <= 8 ? AudioFile::kUnsigned
                               : bits == 32 && tag == kTagFloat ? AudioFile::kFloat
                                                                : AudioFile::kSigned);
      owner->setFrameSize(static_cast<int16_t>(bytesPerSample * channels));
      // The owner gets the stored width, not the nominal one: 12-bit samples count as 16 and
      // 20-bit ones as 24.
      owner->setBits(static_cast<int16_t>(bytesPerSample * 8));
    } else if (chunks.is("data")) {
      if (data || blockAlign == 0) break;
      data = true;
      // Kept beside the length, because the truncation check below must divide by the same block
      // size.
      dataAlign = blockAlign;
      owner->setLength(size / blockAlign);
      owner->setDataOffset(chunks.dataPosition());
    } else if (chunks.is("smpl")) {
      smpl = true;
      uint32_t manufacturer, product, period, unity = 0, fraction = 0, smpteFormat, smpteOffset, loops = 0, extra;
      // These nine fields take 36 bytes, the base of the size checks below; several are read only
      // to reach the ones that matter.
      readFields(stream, &manufacturer, &product, &period, &unity, &fraction, &smpteFormat, &smpteOffset, &loops,
                 &extra);
      if (unity <= 127) {
        info.rootKey = static_cast<int8_t>(unity);
        // A key range from an earlier inst chunk is kept; otherwise the range shrinks to the root
        // key alone.
        if (!inst) info.lowKey = info.highKey = static_cast<uint8_t>(unity);
      }
      // The fraction counts 2^32 parts of a semitone and is turned into cents: 0x80000000 gives
      // 50.
      info.fineTune = static_cast<int8_t>(std::trunc(fraction * (100.0 / 4294967296.0)));
      // Loop records are read only where the chunk really holds them.
      if (loops >= 1 && size >= 36 + 24) readLoop(stream, info.sustainMode, info.sustainStart, info.sustainEnd);
      // The first record is the sustain loop and the second the release loop; further records are
      // ignored.
      if (loops >= 2 && size >= 36 + 48) readLoop(stream, info.releaseMode, info.releaseStart, info.releaseEnd);
      info.infoPresent = true;
    } else if (chunks.is("inst")) {
      inst = true;
      uint8_t b[7] = {};
      if (size >= 7 && stream->readFully(b, 7)) {
        info.rootKey = static_cast<int8_t>(b[0]);
        info.fineTune = static_cast<int8_t>(b[1]);
        info.gain = static_cast<int8_t>(b[2]);
        info.lowKey = b[3];
        info.highKey = b[4];
        info.lowVelocity = b[5];
        info.highVelocity = b[6];
        info.infoPresent = true;
      }
    } else if (chunks.isEmpty()) {
      break;
    }
  }

  if (data && total > owner->getDataOffset() && dataAlign > 0) {
    // A truncated file holds fewer frames than its data chunk claims.
    const int64_t present = (total - owner->getDataOffset()) / dataAlign;
    // With 1044 bytes in the file, data at 44 and 4-byte frames, 250 frames are present, whatever
    // larger number the chunk claims.
    if (owner->getLength() > present) owner->setLength(present);
  } else if (data) {
    owner->setLength(0);
  }
  // Loops are clamped only now, since the length may just have been reduced.
  if (info.infoPresent) info.clampLoops(owner->getLength());
  return riff && fmt && data;
}

bool WavFormat::writeHeader() {
  SampleInfo& info = *owner->getSampleInfo();
  stream->rewind();
  stream->setByteOrder(0);
  owner->setByteOrder(0);
  owner->setReserved(0);
  const int32_t loops = info.writeLoops ? info.activeLoops() : 0;
  // 36 is the WAVE id (4), the fmt chunk (8 + 16) and the data chunk's header (8). A smpl chunk
  // adds 8 + 36, making 80, and 24 for each loop.
  const uint32_t riffSize = loops == 0 ? 36 : 80 + 24 * loops;
  // The outer RIFF header adds 8 bytes, so audio starts at 44 without loops and at 112 with one.
  owner->setDataOffset(riffSize + 8);
  const auto rate = static_cast<uint32_t>(owner->getSampleRate());

  writeChunkHeader(stream, "RIFF", riffSize);
  writeId(stream, "WAVE");
  writeChunkHeader(stream, "fmt ", 16);
  writeFormat(stream, owner);
  if (loops > 0) {
    writeChunkHeader(stream, "smpl", 36 + 24 * loops);
    // Cents go back to parts of 2^32: 50 becomes 2147483648.
    const auto fraction = static_cast<uint32_t>(static_cast<int64_t>(std::trunc(info.fineTune / 100.0 * 4294967296.0)));
    // The third field is the sample period in nanoseconds, 22675 at 44100 Hz; a zero rate gives 0
    // instead of a division by zero.
    writeFields(stream, 0u, 0u, rate ? 1000000000u / rate : 0u, static_cast<uint32_t>(info.rootKey), fraction, 0u, 0u,
                static_cast<uint32_t>(loops), 0u);
    if (info.sustainMode) writeLoop(stream, info.sustainMode, info.sustainStart, info.sustainEnd);
    if (info.releaseMode) writeLoop(stream, info.releaseMode, info.releaseStart, info.releaseEnd);
  }
  // The size is unknown until the audio is written; finishHeader fills it in.
  writeChunkHeader(stream, "data", 0);
  stream->flush();
  return true;
}

bool WavFormat::finishHeader() {
  if (!stream) return false;
  stream->rewind();
  stream->setByteOrder(0);
  // The RIFF size counts everything up to the end of the last chunk visited.
  int64_t counted = 8;
  bool riff = false, fmt = false, data = false, failed = false;
  ChunkWalk chunks(stream, "RIFF");
  while (!(fmt && data)) {
    if (!chunks.next()) {
      // The failure is only noted: the RIFF size is still patched below from the chunks visited so
      // far.
      failed = true;
      break;
    }
    if (chunks.isContainer()) {
      if (riff) break;
      riff = true;
      if (!chunks.formIs("WAVE")) {
        failed = true;
        break;
      }
    } else if (chunks.is("fmt ")) {
      if (fmt) break;
      fmt = true;
      stream->seek(chunks.dataPosition(), 0);
      writeFormat(stream, owner);
    } else if (chunks.is("data")) {
      if (data) break;
      data = true;
      const auto size = static_cast<uint32_t>(owner->getLength() * blockAlignOf(owner));
      // The chunk still carries its old size, so the walk has to learn the new one before its end
      // is taken for the RIFF size.
      chunks.resize(size);
      // Four bytes past the chunk's start skips the id and reaches the size field.
      stream->seek(chunks.position() + 4, 0);
      stream->writeUInt32(size);
      if (size & 1) {
        // The pad byte that keeps the chunk after the data word-aligned.
        stream->seek(chunks.dataPosition() + size, 0);
        // Three frames of 24-bit mono make 9 bytes, so one zero follows them; the size field still
        // says 9.
        stream->writeUChar(0);
      }
    }
    counted = chunks.end();
  }
  stream->seek(0, 0);
  char id[4];
  if (readId(stream, id)) {
    stream->seek(4, 0);
    // The RIFF size leaves out its own id and size field, hence the 8: a file counted to byte 4044
    // stores 4036.
    stream->writeUInt32(static_cast<uint32_t>(counted - 8));
  }
  stream->flush();
  return !failed;
}
