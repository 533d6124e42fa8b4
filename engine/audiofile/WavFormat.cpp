// WAV headers: the chunk scan, new headers and the sizes patched at close.
#include "engine/audiofile/WavFormat.h"

#include <cmath>

#include "engine/audiofile/ChunkIo.h"

using namespace chunk_io;

namespace {
constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;
constexpr int kMaxChannels = 6;

bool acceptedTag(uint16_t tag) { return tag == 0 || tag == kTagPcm || tag == kTagFloat || tag == kTagExtensible; }

// Float data is labelled as float, so other programs read the samples as written.
uint16_t tagFor(const AudioFile* file) {
  return file->getSampleEncoding() == AudioFile::kFloat && file->getBits() == 32 ? kTagFloat : kTagPcm;
}
int64_t padded(uint32_t size) { return static_cast<int64_t>(size) + (size & 1); }

void readLoop(VstFileStream* s, int32_t& mode, int32_t& start, int32_t& end) {
  uint32_t cue = 0, type = 0, first = 0, last = 0, fraction = 0, plays = 0;
  s->readUInt32(&cue);
  s->readUInt32(&type);
  s->readUInt32(&first);
  s->readUInt32(&last);
  s->readUInt32(&fraction);
  s->readUInt32(&plays);
  start = static_cast<int32_t>(first);
  end = static_cast<int32_t>(last + 1);
  mode = type == 0 ? 1 : type == 1 ? 2 : 0;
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
  bool riff = false, fmt = false, data = false, smpl = false, inst = false, stop = false;
  uint32_t dataAlign = 1;
  int64_t position = 0;
  do {
    char id[4];
    uint32_t size = 0;
    if (stream->seek(position, 0) != position || !readId(stream, id) || !stream->readUInt32(&size)) break;
    int64_t advance = padded(size) + 8;
    if (isId(id, "RIFF")) {
      char form[4];
      if (riff || !readId(stream, form) || !isId(form, "WAVE")) break;
      riff = true;
      advance = 12;
    } else if (isId(id, "fmt ")) {
      if (fmt) break;
      uint16_t tag = 0, channels = 0, align = 0, bits = 0;
      uint32_t rate = 0, byteRate = 0;
      if (!stream->readUInt16(&tag) || !stream->readUInt16(&channels) || !stream->readUInt32(&rate) ||
          !stream->readUInt32(&byteRate) || !stream->readUInt16(&align))
        break;
      blockAlign = align;
      // No channels or an absurd sample width cannot be played or divided by.
      if (!acceptedTag(tag) || channels == 0 || channels > kMaxChannels) break;
      if (tag == 0) {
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
      owner->setBits(static_cast<int16_t>(bytesPerSample * 8));
    } else if (isId(id, "data")) {
      if (data || blockAlign == 0) break;
      data = true;
      dataAlign = blockAlign;
      owner->setLength(size / blockAlign);
      owner->setDataOffset(position + 8);
    } else if (isId(id, "smpl")) {
      smpl = true;
      uint32_t manufacturer, product, period, unity = 0, fraction = 0, smpteFormat, smpteOffset, loops = 0, extra;
      stream->readUInt32(&manufacturer);
      stream->readUInt32(&product);
      stream->readUInt32(&period);
      stream->readUInt32(&unity);
      stream->readUInt32(&fraction);
      stream->readUInt32(&smpteFormat);
      stream->readUInt32(&smpteOffset);
      stream->readUInt32(&loops);
      stream->readUInt32(&extra);
      if (unity <= 127) {
        info.rootKey = static_cast<int8_t>(unity);
        if (!inst) info.lowKey = info.highKey = static_cast<uint8_t>(unity);
      }
      info.fineTune = static_cast<int8_t>(std::trunc(fraction * (100.0 / 4294967296.0)));
      // Loop records are read only where the chunk really holds them.
      if (loops >= 1 && size >= 36 + 24) readLoop(stream, info.sustainMode, info.sustainStart, info.sustainEnd);
      if (loops >= 2 && size >= 36 + 48) readLoop(stream, info.releaseMode, info.releaseStart, info.releaseEnd);
      info.infoPresent = true;
    } else if (isId(id, "inst")) {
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
    } else if (id[0] == 0 && id[1] == 0 && id[2] == 0 && id[3] == 0 && size == 0) {
      stop = true;
    }
    position += advance;
  } while (riff && !stop && !(fmt && data && smpl && inst));

  if (data && total > owner->getDataOffset() && dataAlign > 0) {
    // A truncated file holds fewer frames than its data chunk claims.
    const int64_t present = (total - owner->getDataOffset()) / dataAlign;
    if (owner->getLength() > present) owner->setLength(present);
  } else if (data) {
    owner->setLength(0);
  }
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
  const uint32_t riffSize = loops == 0 ? 36 : 80 + 24 * loops;
  owner->setDataOffset(riffSize + 8);
  const auto rate = static_cast<uint32_t>(owner->getSampleRate());
  const auto blockAlign = static_cast<uint16_t>((owner->getBits() + 7) / 8 * owner->getChannels());

  writeId(stream, "RIFF");
  stream->writeUInt32(riffSize);
  writeId(stream, "WAVE");
  writeId(stream, "fmt ");
  stream->writeUInt32(16);
  stream->writeUInt16(tagFor(owner));
  stream->writeUInt16(static_cast<uint16_t>(owner->getChannels()));
  stream->writeUInt32(rate);
  stream->writeUInt32(rate * blockAlign);
  stream->writeUInt16(blockAlign);
  stream->writeUInt16(static_cast<uint16_t>(owner->getBits()));
  if (loops > 0) {
    writeId(stream, "smpl");
    stream->writeUInt32(36 + 24 * loops);
    stream->writeUInt32(0);
    stream->writeUInt32(0);
    stream->writeUInt32(rate ? 1000000000u / rate : 0);
    stream->writeUInt32(static_cast<uint32_t>(info.rootKey));
    stream->writeUInt32(static_cast<uint32_t>(static_cast<int64_t>(std::trunc(info.fineTune / 100.0 * 4294967296.0))));
    stream->writeUInt32(0);
    stream->writeUInt32(0);
    stream->writeUInt32(static_cast<uint32_t>(loops));
    stream->writeUInt32(0);
    const auto writeLoop = [this](int32_t mode, int32_t start, int32_t end) {
      stream->writeUInt32(0);
      stream->writeUInt32(mode == 1 ? 0 : 1);
      stream->writeUInt32(static_cast<uint32_t>(start));
      stream->writeUInt32(static_cast<uint32_t>(end - 1));
      stream->writeUInt32(0);
      stream->writeUInt32(0);
    };
    if (info.sustainMode) writeLoop(info.sustainMode, info.sustainStart, info.sustainEnd);
    if (info.releaseMode) writeLoop(info.releaseMode, info.releaseStart, info.releaseEnd);
  }
  writeId(stream, "data");
  stream->writeUInt32(0);
  stream->flush();
  return true;
}

bool WavFormat::finishHeader() {
  if (!stream) return false;
  stream->rewind();
  stream->setByteOrder(0);
  const auto blockAlign = static_cast<uint16_t>((owner->getBits() + 7) / 8 * owner->getChannels());
  const auto rate = static_cast<uint32_t>(owner->getSampleRate());
  int64_t riffTotal = 0, position = 0;
  bool riff = false, fmt = false, data = false, failed = false;
  for (;;) {
    char id[4];
    uint32_t size = 0;
    if (stream->seek(position, 0) != position || !readId(stream, id) || !stream->readUInt32(&size)) {
      failed = true;
      break;
    }
    if (isId(id, "RIFF")) {
      char form[4];
      if (riff) break;
      riff = true;
      if (!readId(stream, form) || !isId(form, "WAVE")) {
        failed = true;
        break;
      }
      riffTotal += 4;
      position = 12;
      continue;
    }
    if (isId(id, "fmt ")) {
      if (fmt) break;
      fmt = true;
      stream->seek(position + 8, 0);
      stream->writeUInt16(tagFor(owner));
      stream->writeUInt16(static_cast<uint16_t>(owner->getChannels()));
      stream->writeUInt32(rate);
      stream->writeUInt32(rate * blockAlign);
      stream->writeUInt16(blockAlign);
      stream->writeUInt16(static_cast<uint16_t>(owner->getBits()));
    } else if (isId(id, "data")) {
      if (data) break;
      data = true;
      size = static_cast<uint32_t>(owner->getLength() * blockAlign);
      stream->seek(position + 4, 0);
      stream->writeUInt32(size);
      if (size & 1) {
        // The pad byte that keeps the chunk after the data word-aligned.
        stream->seek(position + 8 + size, 0);
        stream->writeUChar(0);
      }
    }
    riffTotal += padded(size) + 8;
    position += padded(size) + 8;
    if (fmt && data) break;
  }
  stream->seek(0, 0);
  char id[4];
  if (readId(stream, id)) {
    stream->seek(4, 0);
    stream->writeUInt32(static_cast<uint32_t>(riffTotal));
  }
  stream->flush();
  return !failed;
}
