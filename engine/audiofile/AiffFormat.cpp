// AIFF and AIFC headers: the chunk scan, markers and loops, new headers, sizes at close.
#include "engine/audiofile/AiffFormat.h"

#include <cmath>

#include "engine/audiofile/ChunkIo.h"

using namespace chunk_io;

namespace {
constexpr uint32_t kRexMagic = 0xD1D1D1DA;
constexpr int32_t kRexHeader = 1020;
constexpr char kFloatName[] = "32-bit Floating Point";
constexpr int kMaxChannels = 64;

int64_t padded(uint32_t size) { return static_cast<int64_t>(size) + (size & 1); }

// Rates a sampler can play; anything else marks a damaged or hostile header.
bool plausibleRate(double rate) { return std::isfinite(rate) && rate >= 1.0 && rate <= 10000000.0; }

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
}  // namespace

bool AiffFormat::isFloatAifc() const { return owner->getBits() == 32 && owner->getSampleEncoding() == AudioFile::kFloat; }

bool AiffFormat::readHeader() {
  SampleInfo& info = *owner->getSampleInfo();
  info.reset();
  const int64_t total = fileSize();
  stream->rewind();
  stream->setByteOrder(1);
  owner->setSampleEncoding(AudioFile::kSigned);
  owner->setByteOrder(1);
  owner->setReserved(0);
  bool form = false, aifc = false, comm = false, ssnd = false, mark = false, inst = false, stop = false;
  bool cvst = false;
  int64_t markPosition = 0;
  uint32_t markSize = 0;
  uint8_t instBytes[20] = {};
  int64_t position = 0;
  do {
    char id[4];
    uint32_t size = 0;
    if (stream->seek(position, 0) != position || !readId(stream, id) || !stream->readUInt32(&size)) break;
    int64_t advance = padded(size) + 8;
    if (isId(id, "FORM")) {
      char type[4];
      if (form || !readId(stream, type)) break;
      if (!isId(type, "AIFF") && !isId(type, "AIFC")) break;
      form = true;
      aifc = isId(type, "AIFC");
      advance = 12;
    } else if (isId(id, "COMM")) {
      if (comm) break;
      int16_t channels = 0, bits = 0;
      uint32_t frames = 0;
      uint8_t rate[10];
      if (!stream->readInt16(&channels) || !stream->readUInt32(&frames) || !stream->readInt16(&bits) ||
          !stream->readFully(rate, 10))
        break;
      const double sampleRate = fromExtended(rate);
      if (channels <= 0 || channels > kMaxChannels || bits <= 0 || bits > 32 || !plausibleRate(sampleRate)) break;
      if (aifc) {
        char compression[4];
        uint8_t nameLength = 0;
        if (!readId(stream, compression) || !stream->readUChar(&nameLength)) break;
        if (isId(compression, "fl32") || isId(compression, "FL32")) {
          bits = 32;
          owner->setSampleEncoding(AudioFile::kFloat);
        } else if (!isId(compression, "NONE")) {
          break;
        }
      }
      comm = true;
      owner->setChannels(channels);
      owner->setLength(frames);
      owner->setSampleRate(static_cast<float>(sampleRate));
      owner->setBits(static_cast<int16_t>((bits + 7) / 8 * 8));
      owner->setFrameSize(static_cast<int16_t>((bits + 7) / 8 * channels));
      if (cvst && bits == 32) owner->setSampleEncoding(AudioFile::kFloat);
    } else if (isId(id, "SSND")) {
      if (ssnd) break;
      uint32_t offset = 0;
      if (!stream->readUInt32(&offset)) break;
      if (offset > total) offset = 0;
      ssnd = true;
      owner->setDataOffset(position + 16 + offset);
    } else if (isId(id, "MARK")) {
      mark = true;
      markPosition = position + 8;
      markSize = size;
    } else if (isId(id, "INST")) {
      inst = stream->readFully(instBytes, 20);
    } else if (isId(id, "APPL")) {
      char signature[4];
      if (readId(stream, signature)) {
        if (isId(signature, "CVst") || isId(signature, "Cvst")) {
          cvst = true;
          if (comm && owner->getBits() == 32) owner->setSampleEncoding(AudioFile::kFloat);
        } else if (isId(signature, "REX ")) {
          readRex(size);
        }
      }
    }
    position += advance;
  } while (form && !stop && !(comm && ssnd && mark && inst));

  if (comm && ssnd) {
    // A truncated file holds fewer frames than its COMM chunk claims.
    const int64_t frameSize = owner->getFrameSize();
    const int64_t present = total > owner->getDataOffset() ? (total - owner->getDataOffset()) / frameSize : 0;
    if (owner->getLength() > present) owner->setLength(present);
  }
  if (inst) {
    info.rootKey = static_cast<int8_t>(instBytes[0]);
    info.fineTune = static_cast<int8_t>(instBytes[1]);
    info.lowKey = instBytes[2];
    info.highKey = instBytes[3];
    info.lowVelocity = instBytes[4];
    info.highVelocity = instBytes[5];
    info.gain = static_cast<int16_t>(be16(instBytes + 6));
    info.sustainMode = info.releaseMode = 0;
    if (mark && !readMarkers(markPosition, markSize, instBytes)) return form && comm && ssnd;
  }
  return form && comm && ssnd;
}

bool AiffFormat::readMarkers(int64_t markPosition, uint32_t markSize, const uint8_t instBytes[20]) {
  SampleInfo& info = *owner->getSampleInfo();
  if (stream->seek(markPosition, 0) != markPosition) return false;
  uint16_t count = 0;
  if (!stream->readUInt16(&count)) return false;
  const uint16_t sustainPlay = be16(instBytes + 8), sustainBegin = be16(instBytes + 10), sustainEnd = be16(instBytes + 12);
  const uint16_t releasePlay = be16(instBytes + 14), releaseBegin = be16(instBytes + 16), releaseEnd = be16(instBytes + 18);
  if (sustainPlay <= 2) info.sustainMode = sustainPlay;
  if (releasePlay <= 2) info.releaseMode = releasePlay;
  const int64_t end = markPosition + markSize;
  // Each marker takes at least 8 bytes, so the chunk's size bounds the count.
  for (uint32_t i = 0; i < count && stream->tell() + 8 <= end; ++i) {
    uint16_t id = 0;
    uint32_t at = 0;
    uint8_t nameLength = 0;
    if (!stream->readUInt16(&id) || !stream->readUInt32(&at) || !stream->readUChar(&nameLength)) break;
    const int64_t skip = nameLength + ((1 + nameLength) & 1);
    stream->seek(skip, 1);
    const auto position = static_cast<int32_t>(at);
    if (id == sustainBegin) info.sustainStart = position;
    else if (id == sustainEnd) info.sustainEnd = position;
    if (id == releaseBegin) info.releaseStart = position;
    else if (id == releaseEnd) info.releaseEnd = position;
  }
  info.clampLoops(owner->getLength());
  info.infoPresent = true;
  return true;
}

void AiffFormat::readRex(uint32_t size) {
  uint32_t magic = 0, reserved = 0, tempoWord = 0;
  uint16_t version = 0, count = 0;
  if (!stream->readUInt32(&magic) || !stream->readUInt16(&version) || magic != kRexMagic) return;
  if (!stream->readUInt32(&reserved) || !stream->readUInt16(&count) || count == 0) return;
  rex.slices.clear();
  slicesPresent = true;
  if (!stream->readUInt32(&tempoWord)) return;
  rex.tempo = tempoWord / 1000.0;
  stream->seek(1000, 1);
  // Only slices the chunk really holds are taken.
  const uint32_t room = size > static_cast<uint32_t>(kRexHeader) ? (size - kRexHeader) / 12 : 0;
  for (uint32_t i = 0; i < count && i < room; ++i) {
    RexSlice slice;
    if (!stream->readInt32(&slice.start) || !stream->readInt32(&slice.length) || !stream->readInt32(&slice.ppqPosition))
      break;
    rex.slices.push_back(slice);
  }
}

void AiffFormat::writeComm(bool aifc) {
  uint8_t rate[10];
  toExtended(owner->getSampleRate(), rate);
  stream->writeInt16(owner->getChannels());
  stream->writeUInt32(static_cast<uint32_t>(owner->getLength()));
  // Float data keeps its true width of 32 bits per sample.
  stream->writeInt16(owner->getBits());
  stream->writeFully(rate, 10);
  if (aifc) {
    writeId(stream, "fl32");
    stream->writeUChar(sizeof kFloatName - 1);
    stream->writeFully(kFloatName, sizeof kFloatName - 1);
  }
}

bool AiffFormat::writeHeader() {
  const SampleInfo& info = *owner->getSampleInfo();
  stream->rewind();
  stream->setByteOrder(1);
  owner->setByteOrder(1);
  owner->setReserved(0);
  const bool loops = info.writeLoops && info.activeLoops() > 0;
  const bool aifc = isFloatAifc();
  int64_t dataOffset = loops ? 124 : 54;
  if (aifc) dataOffset += 26;
  const int32_t sliceCount = static_cast<int32_t>(rex.slices.size());
  const uint32_t applSize = slicesPresent ? (sliceCount > 0 ? kRexHeader + 12 * sliceCount : 16) : 0;
  if (slicesPresent) dataOffset += 8 + applSize;

  writeId(stream, "FORM");
  stream->writeUInt32(static_cast<uint32_t>(dataOffset - 8));
  writeId(stream, aifc ? "AIFC" : "AIFF");
  writeId(stream, "COMM");
  stream->writeUInt32(aifc ? 44 : 18);
  writeComm(aifc);
  if (loops) {
    writeId(stream, "MARK");
    stream->writeUInt32(34);
    stream->writeUInt16(4);
    const int32_t positions[4] = {info.sustainStart, info.sustainEnd, info.releaseStart, info.releaseEnd};
    for (uint16_t m = 0; m < 4; ++m) {
      stream->writeUInt16(static_cast<uint16_t>(m + 1));
      stream->writeUInt32(static_cast<uint32_t>(positions[m]));
      stream->writeUInt16(0);  // empty name and its pad byte
    }
    writeId(stream, "INST");
    stream->writeUInt32(20);
    const uint8_t keys[6] = {60, 0, 0, 127, 1, 127};
    stream->writeFully(keys, 6);
    const uint16_t words[7] = {0, 1, 1, 2, 1, 3, 4};
    for (uint16_t w : words) stream->writeUInt16(w);
  }
  if (slicesPresent) {
    writeId(stream, "APPL");
    stream->writeUInt32(applSize);
    writeId(stream, "REX ");
    stream->writeUInt32(kRexMagic);
    stream->writeUInt16(1);
    stream->writeUInt32(0);
    stream->writeUInt16(static_cast<uint16_t>(sliceCount));
    if (sliceCount > 0) {
      stream->writeUInt32(static_cast<uint32_t>(static_cast<int64_t>(rex.tempo * 1000.0)));
      const uint8_t zeros[1000] = {};
      stream->writeFully(zeros, sizeof zeros);
      for (const RexSlice& s : rex.slices) {
        stream->writeInt32(s.start);
        stream->writeInt32(s.length);
        stream->writeInt32(s.ppqPosition);
      }
    }
  }
  writeId(stream, "SSND");
  stream->writeUInt32(8);
  stream->writeUInt32(0);
  stream->writeUInt32(0);
  owner->setDataOffset(dataOffset);
  stream->flush();
  return true;
}

bool AiffFormat::finishHeader() {
  if (!stream) return false;
  const SampleInfo& info = *owner->getSampleInfo();
  stream->rewind();
  stream->setByteOrder(1);
  const int64_t dataBytes = static_cast<int64_t>(owner->getFrameSize()) * owner->getLength();
  int64_t position = 0;
  bool form = false, comm = false, ssnd = false, normal = false, aifc = false;
  for (;;) {
    char id[4];
    uint32_t size = 0;
    if (stream->seek(position, 0) != position || !readId(stream, id) || !stream->readUInt32(&size)) break;
    int64_t advance = padded(size) + 8;
    if (isId(id, "FORM")) {
      char type[4];
      if (form || !readId(stream, type) || (!isId(type, "AIFF") && !isId(type, "AIFC"))) break;
      form = true;
      aifc = isId(type, "AIFC");
      // Odd sample data gets a pad byte, counted in the form's size.
      stream->seek(4, 0);
      stream->writeUInt32(static_cast<uint32_t>(owner->getDataOffset() + dataBytes + (dataBytes & 1) - 8));
      advance = 12;
    } else if (isId(id, "COMM")) {
      if (comm) {
        normal = true;
        break;
      }
      comm = true;
      writeComm(aifc);
    } else if (isId(id, "MARK")) {
      uint16_t count = 0;
      stream->readUInt16(&count);
      const int32_t positions[4] = {info.sustainStart, info.sustainEnd, info.releaseStart, info.releaseEnd};
      for (uint16_t m = 0; m < count && m < 4; ++m) {
        const int64_t at = stream->tell();
        stream->writeUInt16(static_cast<uint16_t>(m + 1));
        stream->writeUInt32(static_cast<uint32_t>(positions[m]));
        uint8_t nameLength = 0;
        stream->seek(at + 6, 0);
        stream->readUChar(&nameLength);
        stream->seek(nameLength + ((1 + nameLength) & 1), 1);
      }
    } else if (isId(id, "INST")) {
      if (info.writeLoops && info.activeLoops() > 0) {
        stream->seek(position + 16, 0);
        const uint16_t words[6] = {1, 1, 2, 1, 3, 4};
        for (uint16_t w : words) stream->writeUInt16(w);
      }
    } else if (isId(id, "SSND")) {
      if (ssnd) {
        normal = true;
        break;
      }
      ssnd = true;
      const auto offset = static_cast<uint32_t>(owner->getDataOffset() - position - 16);
      stream->seek(position + 4, 0);
      stream->writeUInt32(static_cast<uint32_t>(dataBytes + offset + 8));
      stream->writeUInt32(offset);
      stream->writeUInt32(0);
      if (dataBytes & 1) {
        stream->seek(owner->getDataOffset() + dataBytes, 0);
        stream->writeUChar(0);
      }
    }
    position += advance;
    if (comm && ssnd) {
      normal = true;
      break;
    }
  }
  stream->flush();
  return normal;
}
