// AudioFile: format detection, frame reads and writes, float conversion.
#include "engine/audiofile/AudioFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/audiofile/AiffFormat.h"
#include "engine/audiofile/WavFormat.h"
#include "support/IVstFileSystem.h"

namespace {
// Connects callers that think in frames with a format handler that knows the file's header and
// owns its stream. Construction detects the format and fills in layout fields such as channels,
// frame size, byte order and data offset, on which the later reads, writes and seeks rely. A file
// must be opened or created before frames can move, and closing a created file is what completes
// its header. Frames travel either as stored samples or as floats, with conversion done in the
// caller's buffer where possible.
inline void swap16(uint8_t* p, int64_t count) {
  for (int64_t i = 0; i < count; ++i, p += 2) std::swap(p[0], p[1]);
}
inline void swap32(uint8_t* p, int64_t count) {
  for (int64_t i = 0; i < count; ++i, p += 4) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
  }
}

// One stored sample as float, by width, encoding and byte order.
float decodeSample(const uint8_t* p, int bytesPerSample, int32_t encoding, bool big) {
  switch (bytesPerSample) {
    case 1:
      // Unsigned bytes have their zero at 128, so 0 becomes -1.0 and 192 becomes 0.5.
      return encoding == AudioFile::kUnsigned ? (int(p[0]) - 128) * (1.0f / 128)
                                              : static_cast<int8_t>(p[0]) * (1.0f / 128);
    case 2: {
      const auto v = static_cast<int16_t>(big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
      return v * (1.0f / 32768);
    }
    case 3: {
      // The three bytes go to the top of the word so that the shift back by 8 extends the sign:
      // 0x800000 becomes -8388608 and thus -1.0.
      const uint32_t u = big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8)
                             : (uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8);
      return static_cast<float>(static_cast<int32_t>(u) >> 8) * (1.0f / 8388608);
    }
    default: {
      const uint32_t u = big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                             : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
      if (encoding == AudioFile::kFloat) {
        float f;
        // Copies the bit pattern; a cast would convert the integer's value instead. Floats are
        // passed on without clamping.
        std::memcpy(&f, &u, 4);
        return f;
      }
      return static_cast<float>(static_cast<int32_t>(u)) * (1.0f / 2147483648.0f);
    }
  }
}

// Scales to the 32-bit range, limits, rounds and drops the low 8 bits: 0.5 becomes 2^30 and then
// 0x400000.
int32_t toInt24(float value) {
  const float x = value * 2147483648.0f;
  // The limit is 2^31 - 256, the first value whose upper 24 bits are 0x7FFFFF, so 1.0 does not
  // overflow the conversion below.
  if (x >= 2147483392.0f) return 0x7FFFFF;
  // The negated comparison is also true for NaN, which therefore ends at the lowest value and
  // never reaches llrintf.
  if (!(x >= -2147483648.0f)) return -0x800000;
  return static_cast<int32_t>(std::llrintf(x)) >> 8;
}
}  // namespace

// Moves points at or past the end to the last frame: with 1000 frames, 1000 becomes 999. With no
// frames they become 0.
void SampleInfo::clampLoops(int64_t length) {
  for (int32_t* point : {&sustainStart, &sustainEnd, &releaseStart, &releaseEnd})
    if (*point >= length) *point = static_cast<int32_t>(length > 0 ? length - 1 : 0);
}

AudioFormat::~AudioFormat() { delete stream; }

bool AudioFormat::open(int32_t mode) {
  if (!stream) stream = new VstFileStream(owner->getPath());
  // An empty file counts as a failure here, since it has no header to read.
  if (!stream || !stream->open(mode) || stream->size() == 0) {
    delete stream;
    stream = nullptr;
    return false;
  }
  stream->setReadAhead(true);
  // The header is parsed once per handler. Later opens only need the stream, as the owner still
  // holds the layout.
  if (headerRead) return true;
  headerRead = true;
  owner->setLength(0);
  if (!readHeader()) {
    close();
    return false;
  }
  return true;
}

bool AudioFormat::create() {
  if (!stream) stream = new VstFileStream(owner->getPath());
  // Read access is needed as well, because finishHeader walks the chunks of the file being
  // written.
  if (!stream || !stream->open(kVstOpenRead | kVstOpenWrite)) {
    delete stream;
    stream = nullptr;
    return false;
  }
  // writeFrames adds to the length, so it must start from zero.
  owner->setLength(0);
  if (!writeHeader()) {
    // The stream is released first, then the file with its incomplete header is removed.
    close();
    char name[VstPath::kBufferSize];
    owner->getPath()->getText(name);
    std::remove(name);
    return false;
  }
  return true;
}

bool AudioFormat::close() {
  delete stream;
  stream = nullptr;
  return true;
}

AudioFile::AudioFile(const VstPath* source) {
  if (source) path.assign(*source);
  detectFormat();
}

AudioFile::~AudioFile() {
  // Closing must come before the handler is deleted, since it may still have to complete the
  // header through it.
  if (open_) close();
  delete format;
}

bool AudioFile::open(int32_t mode) {
  writing = false;
  if (!format) return false;
  // Set before the attempt, because seekFrame refuses to work on a file that is not open, and
  // close() would otherwise skip the cleanup after a failure.
  open_ = true;
  // Readers start at the first frame, also when the header was read before.
  if (format->open(mode) && seekFrame(0) == 0) return true;
  close();
  return false;
}

bool AudioFile::create() {
  if (!format) return false;
  if (open_) return true;
  if (!format->create()) return false;
  open_ = writing = true;
  return true;
}

bool AudioFile::close() {
  if (!format || !open_) return false;
  // Has to run while the stream still exists; the next call deletes it.
  if (writing) format->finishHeader();
  format->close();
  open_ = writing = false;
  return true;
}

// The frame size test also protects the divisions by it in readBytes.
bool AudioFile::readable() const { return format && open_ && format->getStream() && frameSize > 0; }

// Takes a byte count but returns whole frames: 100 bytes of 6-byte frames count as 16. Zero and
// negative stream results are passed on unchanged.
int64_t AudioFile::readBytes(int64_t bytes, void* buffer) {
  if (bytes <= 0 || !readable()) return -1;
  const int64_t got = format->getStream()->read(buffer, bytes);
  return got <= 0 ? got : got / frameSize;
}

// Delivers samples in their stored width. Big-endian samples of 2 and 4 bytes are swapped; 3-byte
// samples keep the order of the file.
int64_t AudioFile::readFrames(int64_t frames, void* buffer) {
  if (frames <= 0 || !readable()) return -1;
  const int64_t got = readBytes(frames * frameSize, buffer);
  if (got <= 0 || byteOrder != 1 || channels <= 0) return got;
  const int bytesPerSample = frameSize / channels;
  if (bytesPerSample == 2) swap16(static_cast<uint8_t*>(buffer), got * channels);
  if (bytesPerSample == 4) swap32(static_cast<uint8_t*>(buffer), got * channels);
  return got;
}

// Changes the caller's buffer, which is swapped or packed in place before it is written. For
// 3-byte samples the buffer must hold floats; other widths are expected in their stored format.
int64_t AudioFile::writeFrames(int64_t frames, void* buffer) {
  if (frames <= 0 || !format || !open_ || !format->getStream() || frameSize <= 0 || channels <= 0) return -1;
  auto* bytes = static_cast<uint8_t*>(buffer);
  const int64_t samples = frames * channels;
  const int bytesPerSample = frameSize / channels;
  const bool big = byteOrder == 1;
  if (bytesPerSample == 2 && big) swap16(bytes, samples);
  if (bytesPerSample == 4 && big) swap32(bytes, samples);
  if (bytesPerSample == 3) {
    const auto* in = static_cast<const float*>(buffer);
    // Runs forwards because samples shrink from 4 to 3 bytes: sample 1 is read from bytes 4 to 7
    // and written to 3 to 5, clear of sample 2 at byte 8.
    for (int64_t i = 0; i < samples; ++i) {
      float value;
      std::memcpy(&value, in + i, 4);
      const int32_t s = toInt24(value);
      uint8_t* out = bytes + 3 * i;
      for (int b = 0; b < 3; ++b) out[big ? 2 - b : b] = static_cast<uint8_t>(s >> (8 * b));
    }
  }
  const int64_t written = format->getStream()->write(buffer, frames * frameSize);
  if (written <= 0) return written;
  const int64_t whole = written / frameSize;
  // Only frames that reached the file count, so the header never claims more.
  length += whole;
  return whole;
}

int64_t AudioFile::seekFrame(int64_t frame) {
  if (!readable()) return -1;
  const int64_t at = format->getStream()->seek(frame * frameSize + dataOffset, 0);
  return at < 0 ? at : frame;
}

int64_t AudioFile::tellBytes() { return format && format->getStream() ? format->getStream()->tell() : -1; }

// The buffer needs 4 bytes for each sample of each channel, even for narrow files, since the
// stored bytes are read into its start and widened there. Frames above 32 bytes are refused with
// -1.
int64_t AudioFile::readFloatFrames(int64_t frames, float* buffer) {
  if (frames <= 0 || !readable() || frameSize > 32 || channels <= 0) return -1;
  const int64_t got = readBytes(frames * frameSize, buffer);
  if (got <= 0) return got;
  const int bytesPerSample = frameSize / channels;
  const bool big = byteOrder == 1;
  auto* bytes = reinterpret_cast<uint8_t*>(buffer);
  // Backwards, because samples grow to 4 bytes in place.
  for (int64_t i = got * channels - 1; i >= 0; --i) {
    // With 16-bit data, sample 5 is read from bytes 10 and 11 and written to 20 to 23, while
    // samples 0 to 4 still wait in bytes 0 to 9.
    const float value = decodeSample(bytes + i * bytesPerSample, bytesPerSample, encoding, big);
    std::memcpy(bytes + 4 * i, &value, 4);
  }
  return got;
}

int64_t AudioFile::readChannelFloat(int64_t frames, float* buffer, int16_t channel) {
  if (channels < 2) return readFloatFrames(frames, buffer);
  if (frames <= 0 || !readable() || frameSize > 32 || channel < 0 || channel >= channels) return -1;
  // The caller's buffer has room for one channel only, so whole frames need a buffer of their own.
  auto* temp = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(frames * frameSize)));
  if (!temp) return -1;
  const int64_t got = readBytes(frames * frameSize, temp);
  const int bytesPerSample = frameSize / channels;
  for (int64_t i = 0; i < got; ++i)
    buffer[i] = decodeSample(temp + i * frameSize + channel * bytesPerSample, bytesPerSample, encoding, byteOrder == 1);
  std::free(temp);
  return got;
}

// Takes ownership of the handler and deletes the previous one. Passing the current handler again
// does nothing, which keeps it from being deleted.
void AudioFile::setFormat(AudioFormat* handler) {
  if (handler == format) return;
  delete format;
  format = handler;
}

// A handler that fails stays installed until the next setFormat replaces it; one that succeeds
// keeps its stream open until detectFormat closes it.
bool AudioFile::tryHandler(AudioFormat* handler) {
  setFormat(handler);
  return format && format->open(kVstOpenRead);
}

bool AudioFile::detectFormat() {
  fileKind = kUnknown;
  if (!path.exists()) {
    // A path with no file behind it gets a WAV handler, so that create() has something to write
    // with.
    setFormat(new WavFormat(this));
    fileKind = kWav;
    return true;
  }
  char name[VstPath::kBufferSize] = {};
  path.getFileName(name);
  if (!name[0]) path.getText(name);
  const char* dot = std::strrchr(name, '.');
  bool wavTried = false, aiffTried = false;
  // The cast holds only while an AiffFormat is installed, so this is called right after tryHandler
  // has accepted one.
  const auto aiffKind = [this] {
    return static_cast<AiffFormat*>(format)->hasSlices() ? kAiffRex : kAiff;
  };
  if (dot && strcasecmp(dot, ".wav") == 0) {
    if (tryHandler(new WavFormat(this))) fileKind = kWav;
    wavTried = true;
  } else if (dot && (strcasecmp(dot, ".aif") == 0 || strcasecmp(dot, ".aiff") == 0)) {
    if (tryHandler(new AiffFormat(this))) fileKind = aiffKind();
    // Marks WAV as tried too, so a file with this extension that fails as AIFF ends as unknown.
    wavTried = aiffTried = true;
  } else if (dot && (strcasecmp(dot, ".fxp") == 0 || strcasecmp(dot, ".fxb") == 0)) {
    // VST preset and bank files are given to neither handler.
    wavTried = aiffTried = true;
  }
  // Reached with another extension or none, where the content decides. A .wav file that failed as
  // WAV still gets its chance as AIFF below.
  if (fileKind == kUnknown && !wavTried && tryHandler(new WavFormat(this))) fileKind = kWav;
  if (fileKind == kUnknown && !aiffTried && tryHandler(new AiffFormat(this))) fileKind = aiffKind();
  if (fileKind == kUnknown) {
    setFormat(nullptr);
    return false;
  }
  // Detection needed only the header; open() gets a new stream later without parsing again.
  format->close();
  return true;
}
