// AIFF and AIFC headers: the chunk scan, markers and loops, new headers, sizes at close.
#include "engine/audiofile/AiffFormat.h"

#include <cmath>

#include "engine/audiofile/ChunkIo.h"

using namespace chunk_io;

namespace {
// Reads, writes and completes big-endian AIFF and AIFC headers on the stream that the base handler
// opens. readHeader walks the chunks once, passes the sample layout to the owning AudioFile and
// leaves the markers until the scan has ended, since they need both the INST ids and the final
// frame count. writeHeader lays out a whole header whose sizes count no audio yet and leaves the
// stream at the first sample. Once the audio is written, finishHeader walks the chunks again and
// overwrites sizes and loop points in place.
constexpr uint32_t kRexMagic = 0xD1D1D1DA;
// Bytes ahead of the slices in a REX chunk: signature 4, magic 4, version 2, reserved 4, count 2,
// tempo 4 and a block of 1000. readRex and writeHeader both rely on this sum.
constexpr int32_t kRexHeader = 1020;
// With its length byte the name takes 22 bytes, an even number, so writeComm adds no pad byte. A
// name of another length would change the 26 and the 44 in writeHeader.
constexpr char kFloatName[] = "32-bit Floating Point";
constexpr int kMaxAiffChannels = 64;

// Rates a sampler can play; anything else marks a damaged or hostile header.
bool plausibleRate(double rate) { return std::isfinite(rate) && rate >= 1.0 && rate <= 10000000.0; }

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
}  // namespace

// Decides between the two forms: a plain AIFF COMM chunk has no compression field to announce
// float samples, so 32-bit float goes into an AIFC.
bool AiffFormat::isFloatAifc() const { return owner->getBits() == 32 && owner->getSampleEncoding() == AudioFile::kFloat; }

// Leaving the scan early is not a failure in itself; the result depends on whether FORM, COMM and
// SSND had been accepted by then.
bool AiffFormat::readHeader() {
  SampleInfo& info = *owner->getSampleInfo();
  info.reset();
  const int64_t total = fileSize();
  stream->rewind();
  stream->setByteOrder(1);
  owner->setSampleEncoding(AudioFile::kSigned);
  owner->setByteOrder(1);
  owner->setReserved(0);
  bool form = false, aifc = false, comm = false, ssnd = false, mark = false, inst = false;
  bool cvst = false;
  int64_t markPosition = 0;
  uint32_t markSize = 0;
  uint8_t instBytes[20] = {};
  ChunkWalk chunks(stream, "FORM");
  // The scan ends as soon as all four chunks are found, so an APPL chunk counts only if it comes
  // before the last of them.
  while (!(comm && ssnd && mark && inst) && chunks.next()) {
    if (chunks.isContainer()) {
      if (form || (!chunks.formIs("AIFF") && !chunks.formIs("AIFC"))) break;
      form = true;
      aifc = chunks.formIs("AIFC");
    } else if (chunks.is("COMM")) {
      if (comm) break;
      int16_t channels = 0, bits = 0;
      uint32_t frames = 0;
      uint8_t rate[10];
      if (!readFields(stream, &channels, &frames, &bits) || !stream->readFully(rate, 10)) break;
      const double sampleRate = fromExtended(rate);
      // Checked before the owner takes any of these numbers. At least one channel and one bit also
      // give a frame size of at least 1, which the division after the scan needs.
      if (channels <= 0 || channels > kMaxAiffChannels || bits <= 0 || bits > 32 || !plausibleRate(sampleRate)) break;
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
      // Odd widths are stored in whole bytes: 12 bits become (12 + 7) / 8 * 8 = 16, and a stereo
      // frame then takes 4 bytes.
      owner->setBits(static_cast<int16_t>((bits + 7) / 8 * 8));
      owner->setFrameSize(static_cast<int16_t>((bits + 7) / 8 * channels));
      // The APPL signature may come before or after COMM; this line covers the first order, the
      // APPL branch the second.
      if (cvst && bits == 32) owner->setSampleEncoding(AudioFile::kFloat);
    } else if (chunks.is("SSND")) {
      if (ssnd) break;
      uint32_t offset = 0;
      if (!stream->readUInt32(&offset)) break;
      if (offset > total) offset = 0;
      ssnd = true;
      // The 8 bytes are the chunk's own offset and block size fields, which precede the samples.
      owner->setDataOffset(chunks.dataPosition() + 8 + offset);
    } else if (chunks.is("MARK")) {
      mark = true;
      // Only the place is noted here, because INST may still follow and its ids decide which
      // markers matter.
      markPosition = chunks.dataPosition();
      markSize = chunks.size();
    } else if (chunks.is("INST")) {
      inst = stream->readFully(instBytes, 20);
    } else if (chunks.is("APPL")) {
      char signature[4];
      if (readId(stream, signature)) {
        if (isId(signature, "CVst") || isId(signature, "Cvst")) {
          cvst = true;
          if (comm && owner->getBits() == 32) owner->setSampleEncoding(AudioFile::kFloat);
        } else if (isId(signature, "REX ")) {
          readRex(chunks.size());
        }
      }
    }
  }

  if (comm && ssnd) {
    // A truncated file holds fewer frames than its COMM chunk claims.
    const int64_t frameSize = owner->getFrameSize();
    // For example, a 1054-byte file with data at 54 and 4-byte frames holds 250 frames, so a
    // claimed 300 is cut to 250. This must happen before readMarkers, which clamps the loops to
    // the length.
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
    // Unreadable markers do not reject the file; it loads with whatever loop settings were made
    // before the failure.
    if (mark && !readMarkers(markPosition, markSize, instBytes)) return form && comm && ssnd;
  }
  return form && comm && ssnd;
}

// Matches the marker ids named in the INST bytes with the positions in the MARK chunk. Returns
// false only if the chunk or its count cannot be reached.
bool AiffFormat::readMarkers(int64_t markPosition, uint32_t markSize, const uint8_t instBytes[20]) {
  SampleInfo& info = *owner->getSampleInfo();
  if (stream->seek(markPosition, 0) != markPosition) return false;
  uint16_t count = 0;
  if (!stream->readUInt16(&count)) return false;
  const uint16_t sustainPlay = be16(instBytes + 8), sustainBegin = be16(instBytes + 10), sustainEnd = be16(instBytes + 12);
  const uint16_t releasePlay = be16(instBytes + 14), releaseBegin = be16(instBytes + 16), releaseEnd = be16(instBytes + 18);
  // Play modes above 2 are ignored, which leaves the 0 set by readHeader.
  if (sustainPlay <= 2) info.sustainMode = sustainPlay;
  if (releasePlay <= 2) info.releaseMode = releasePlay;
  const int64_t end = markPosition + markSize;
  // Each marker takes at least 8 bytes, so the chunk's size bounds the count.
  for (uint32_t i = 0; i < count && stream->tell() + 8 <= end; ++i) {
    uint16_t id = 0;
    uint32_t at = 0;
    uint8_t nameLength = 0;
    if (!readFields(stream, &id, &at, &nameLength)) break;
    // The length byte and the name together fill an even number of bytes: a name of 3 skips 3, a
    // name of 4 skips 5, and an empty name skips 1.
    const int64_t skip = nameLength + ((1 + nameLength) & 1);
    stream->seek(skip, 1);
    const auto position = static_cast<int32_t>(at);
    // Sustain and release are tested separately, so one marker can serve both loops.
    if (id == sustainBegin) info.sustainStart = position;
    else if (id == sustainEnd) info.sustainEnd = position;
    if (id == releaseBegin) info.releaseStart = position;
    else if (id == releaseEnd) info.releaseEnd = position;
  }
  info.clampLoops(owner->getLength());
  info.infoPresent = true;
  return true;
}

// Called just after the signature was read, so the stream stands at the magic number. A wrong
// magic or a count of zero leaves the slice record as it was.
void AiffFormat::readRex(uint32_t size) {
  uint32_t magic = 0, reserved = 0, tempoWord = 0;
  uint16_t version = 0, count = 0;
  if (!readFields(stream, &magic, &version) || magic != kRexMagic) return;
  if (!readFields(stream, &reserved, &count) || count == 0) return;
  rex.slices.clear();
  slicesPresent = true;
  if (!stream->readUInt32(&tempoWord)) return;
  rex.tempo = tempoWord / 1000.0;
  stream->seek(1000, 1);
  // Only slices the chunk really holds are taken.
  const uint32_t room = size > static_cast<uint32_t>(kRexHeader) ? (size - kRexHeader) / 12 : 0;
  // A chunk of 1056 bytes has room for (1056 - 1020) / 12 = 3 slices, even if its count says 5.
  for (uint32_t i = 0; i < count && i < room; ++i) {
    RexSlice slice;
    if (!readFields(stream, &slice.start, &slice.length, &slice.ppqPosition)) break;
    rex.slices.push_back(slice);
  }
}

// Writes only the chunk's body, 18 bytes or 44 for AIFC. finishHeader writes it over the old one,
// so the size must not change between the two calls.
void AiffFormat::writeComm(bool aifc) {
  uint8_t rate[10];
  toExtended(owner->getSampleRate(), rate);
  // Float data keeps its true width of 32 bits per sample.
  writeFields(stream, owner->getChannels(), static_cast<uint32_t>(owner->getLength()), owner->getBits());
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
  // The plain header is FORM 12, COMM 26 and SSND 16, together 54 bytes. Loops add MARK with 42
  // and INST with 28, which makes 124; the AIFC compression type and name add 26 more.
  int64_t dataOffset = loops ? 124 : 54;
  if (aifc) dataOffset += 26;
  const int32_t sliceCount = static_cast<int32_t>(rex.slices.size());
  // Without slices the chunk stops after the count, at 16 bytes. With 3 slices it takes 1020 + 36
  // = 1056.
  const uint32_t applSize = slicesPresent ? (sliceCount > 0 ? kRexHeader + 12 * sliceCount : 16) : 0;
  if (slicesPresent) dataOffset += 8 + applSize;

  writeChunkHeader(stream, "FORM", static_cast<uint32_t>(dataOffset - 8));
  writeId(stream, aifc ? "AIFC" : "AIFF");
  writeChunkHeader(stream, "COMM", aifc ? 44 : 18);
  writeComm(aifc);
  if (loops) {
    writeChunkHeader(stream, "MARK", 34);
    stream->writeUInt16(4);
    const int32_t positions[4] = {info.sustainStart, info.sustainEnd, info.releaseStart, info.releaseEnd};
    for (uint16_t m = 0; m < 4; ++m) {
      // Marker id, position, and an empty name with its pad byte.
      writeFields(stream, static_cast<uint16_t>(m + 1), static_cast<uint32_t>(positions[m]), uint16_t{0});
    }
    writeChunkHeader(stream, "INST", 20);
    const uint8_t keys[6] = {60, 0, 0, 127, 1, 127};
    stream->writeFully(keys, 6);
    // Gain, then play mode, begin id and end id for sustain and for release. The ids 1 to 4 are
    // those of the markers written above.
    const uint16_t words[7] = {0, 1, 1, 2, 1, 3, 4};
    for (uint16_t w : words) stream->writeUInt16(w);
  }
  if (slicesPresent) {
    writeChunkHeader(stream, "APPL", applSize);
    writeId(stream, "REX ");
    writeFields(stream, kRexMagic, uint16_t{1}, 0u, static_cast<uint16_t>(sliceCount));
    if (sliceCount > 0) {
      stream->writeUInt32(static_cast<uint32_t>(static_cast<int64_t>(rex.tempo * 1000.0)));
      const uint8_t zeros[1000] = {};
      // Fills the block that readRex skips with its seek of 1000.
      stream->writeFully(zeros, sizeof zeros);
      for (const RexSlice& s : rex.slices) writeFields(stream, s.start, s.length, s.ppqPosition);
    }
  }
  // SSND has to come last, since the samples are appended right behind it. Its size of 8 covers
  // just its two fields until finishHeader adds the audio.
  writeChunkHeader(stream, "SSND", 8);
  writeFields(stream, 0u, 0u);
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
  bool form = false, comm = false, ssnd = false, normal = false, aifc = false;
  ChunkWalk chunks(stream, "FORM");
  while (chunks.next()) {
    if (chunks.isContainer()) {
      if (form || (!chunks.formIs("AIFF") && !chunks.formIs("AIFC"))) break;
      form = true;
      aifc = chunks.formIs("AIFC");
      // Odd sample data gets a pad byte, counted in the form's size.
      stream->seek(4, 0);
      // With data at 54 and 101 bytes of audio the size is 54 + 101 + 1 - 8 = 148.
      stream->writeUInt32(static_cast<uint32_t>(owner->getDataOffset() + dataBytes + (dataBytes & 1) - 8));
    } else if (chunks.is("COMM")) {
      if (comm) {
        normal = true;
        break;
      }
      comm = true;
      writeComm(aifc);
    } else if (chunks.is("MARK")) {
      uint16_t count = 0;
      stream->readUInt16(&count);
      const int32_t positions[4] = {info.sustainStart, info.sustainEnd, info.releaseStart, info.releaseEnd};
      for (uint16_t m = 0; m < count && m < 4; ++m) {
        const int64_t at = stream->tell();
        // Overwrites id and position, 6 bytes, in the order of the chunk and whatever ids stood
        // there. The name stays, so its length must be read to find the next marker.
        writeFields(stream, static_cast<uint16_t>(m + 1), static_cast<uint32_t>(positions[m]));
        uint8_t nameLength = 0;
        stream->seek(at + 6, 0);
        stream->readUChar(&nameLength);
        stream->seek(nameLength + ((1 + nameLength) & 1), 1);
      }
    } else if (chunks.is("INST")) {
      if (info.writeLoops && info.activeLoops() > 0) {
        // Steps over the 6 key and velocity bytes and the gain, which stay as they are.
        stream->seek(chunks.dataPosition() + 8, 0);
        writeFields(stream, uint16_t{1}, uint16_t{1}, uint16_t{2}, uint16_t{1}, uint16_t{3}, uint16_t{4});
      }
    } else if (chunks.is("SSND")) {
      if (ssnd) {
        normal = true;
        break;
      }
      ssnd = true;
      // Zero for a header from writeHeader, where the samples directly follow the two fields.
      const auto offset = static_cast<uint32_t>(owner->getDataOffset() - chunks.dataPosition() - 8);
      stream->seek(chunks.position() + 4, 0);
      writeFields(stream, static_cast<uint32_t>(dataBytes + offset + 8), offset, 0u);
      // The pad byte is left out of the SSND size, though the form's size includes it.
      if (dataBytes & 1) {
        stream->seek(owner->getDataOffset() + dataBytes, 0);
        stream->writeUChar(0);
      }
    }
    // In writeHeader's layout MARK and INST precede SSND, so they have been updated by the time
    // the walk stops here.
    if (comm && ssnd) {
      normal = true;
      break;
    }
  }
  stream->flush();
  return normal;
}
