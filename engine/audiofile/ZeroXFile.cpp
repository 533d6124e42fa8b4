// The groove file reader: header check, XOR-keyed positions, names, optional sections.
#include "engine/audiofile/ZeroXFile.h"

#include <cstdio>
#include <cstring>

#include "framework/core/FStream.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"

namespace {

// Reads a groove file into slices and paths, then helps find the wave those slices cut. read opens
// the stream and hands it to parse, which takes the sections in one fixed order, each announced by
// a text tag. The header, Positions and Names must be there, while Peaks, Wav Path and Extras 1
// may be absent. parse records the groove's own path last, and findWaveFile later uses its folder
// to look for a wave that has moved.
constexpr char kMagic[] = "Zero-X Grid";
// The key word fills bytes 43 to 46 and the zero word 47 to 50, which ends exactly at the 51 bytes
// of kHeaderSize.
constexpr int32_t kKeyOffset = 43;
constexpr int32_t kZeroOffset = 47;

// Reads the section tag; on a mismatch the stream goes back and the section counts as absent.
bool expectTag(FStream& stream, const char* tag) {
  const int64_t at = stream.tell();
  const int64_t length = static_cast<int64_t>(std::strlen(tag));
  // Bounds the tag length: a tag passed here may have at most 16 characters.
  char buffer[16] = {};
  if (stream.read(buffer, length) == length && std::memcmp(buffer, tag, static_cast<size_t>(length)) == 0)
    return true;
  stream.seek(at, 0);
  return false;
}

// Assembles the word byte by byte, because offsets such as 43 are not aligned for a direct 32-bit
// load. The shifts are done unsigned, so a top byte of 0x80 or more does not overflow a signed
// value.
int32_t wordAt(const uint8_t* bytes, int32_t offset, bool big) {
  const uint8_t* p = bytes + offset;
  const uint32_t u = big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                         : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
  return static_cast<int32_t>(u);
}

// A count the rest of the file can hold, items of at least itemBytes each; a larger one is
// damage, and believing it would loop or allocate without end.
bool readCount(FStream& stream, int64_t itemBytes, int32_t& count) {
  if (!stream.readInt32(count) || count < 0) return false;
  const int64_t left = stream.bytesLeft();
  // A negative bytesLeft sets no bound, so the count passes. The product is taken in 64 bits: 1000
  // items of 4 bytes need 4000 bytes left.
  return left < 0 || static_cast<int64_t>(count) * itemBytes <= left;
}

// A length-prefixed text; its length is bounded by what the file holds.
bool readText(FStream& stream, std::string& out) {
  int32_t length = 0;
  if (!stream.readInt32(length) || length < 0) return false;
  const int64_t left = stream.bytesLeft();
  if (left >= 0 && length > left) return false;
  out.assign(static_cast<size_t>(length), '\0');
  return length == 0 || stream.read(out.data(), length) == length;
}

// Presents directly on the user interface thread and goes through notifyFromThread on others, so
// findWaveFile may report from either.
void alert(const char* message) {
  if (FAlertFromThread::isUserInterfaceThread())
    FAlertFromThread::present(FAlertFromThread::kNotice, message, nullptr, nullptr, nullptr, nullptr);
  else
    FAlertFromThread::notifyFromThread(message, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

ZeroXFile::ZeroXFile(const ZeroXFile& other)
    : CmObject(other), extraValue(other.extraValue), slices(other.slices), groovePath(other.groovePath),
      wavePath(other.wavePath) {
  // The destructor releases both paths, so each copied pointer needs its own reference; without it
  // the second object destroyed would release a path once too often.
  if (groovePath) groovePath->addRef();
  if (wavePath) wavePath->addRef();
}

ZeroXFile::~ZeroXFile() {
  if (groovePath) groovePath->release();
  if (wavePath) wavePath->release();
}

bool ZeroXFile::read(const FNPath& path) {
  FNFileSystem* files = FNFileSystem::instance();
  if (files == nullptr) return false;
  FNPath target(path);
  FStream* stream = files->openStream(target, FFileSystem::kRead, nullptr);
  if (stream == nullptr) return false;
  const bool result = parse(*stream, path);
  // Reached whether parse succeeds or fails, so the stream is closed on both ways out.
  files->closeStream(stream);
  return result;
}

bool ZeroXFile::parse(FStream& stream, const FNPath& path) {
  int32_t headerSize = 0;
  if (!stream.readInt32(headerSize) || headerSize != kHeaderSize) return false;
  uint8_t header[kHeaderSize];
  if (stream.read(header, kHeaderSize) != kHeaderSize) return false;
  const bool big = stream.byteOrder != 0;
  const int32_t key = wordAt(header, kKeyOffset, big);
  if (std::memcmp(header, kMagic, sizeof kMagic - 1) != 0 || wordAt(header, kZeroOffset, big) != 0 || key == 0)
    return false;
  // The mask is the key squared modulo 2^32, multiplied unsigned so that it wraps. With key 3 the
  // mask is 9, and a stored 13 gives position 13 ^ 9 = 4.
  const uint32_t mask = static_cast<uint32_t>(key) * static_cast<uint32_t>(key);

  if (!expectTag(stream, "Positions")) return false;
  int32_t count = 0;
  if (!readCount(stream, 4, count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t stored = 0;
    if (!stream.readUInt32(stored)) break;
    slices.push_back({static_cast<int32_t>(stored ^ mask), {}});
  }

  if (!expectTag(stream, "Names")) return false;
  int32_t names = 0;
  // Four bytes is the least a name can take: its length prefix with no text.
  if (!readCount(stream, 4, names)) return false;
  for (int32_t i = 0; i < names; ++i) {
    std::string name;
    if (!readText(stream, name)) break;
    // Surplus names are still read, though not kept, so the stream arrives at the next section.
    if (i < static_cast<int32_t>(slices.size())) slices[static_cast<size_t>(i)].name = std::move(name);
  }

  if (expectTag(stream, "Peaks")) {
    int32_t peaks = 0;
    // The peak values are not used; the stream steps over them, relative to where it stands, to
    // reach the next tag.
    if (readCount(stream, 4, peaks)) stream.seek(static_cast<int64_t>(peaks) * 4, 1);
  }
  if (expectTag(stream, "Wav Path")) {
    std::string text;
    if (readText(stream, text)) {
      if (wavePath) wavePath->release();
      wavePath = new FNPath(text.c_str(), FPath::kFile);
    }
  }
  if (expectTag(stream, "Extras 1")) {
    int32_t size = 0;
    uint8_t block[kExtrasSize];
    // Only the first word of the block is kept. A different size or a short read leaves extraValue
    // as it was, -1 in a new object.
    if (stream.readInt32(size) && size == kExtrasSize && stream.read(block, kExtrasSize) == kExtrasSize)
      extraValue = wordAt(block, 0, big);
  }

  // N positions bound N - 1 slices, so the last one keeps its name, empty or not.
  const char* grooveName = path.getName().text();
  // Written as i + 1 < size because size() - 1 would wrap on an empty list. Three positions in a
  // groove named Loop give "Loop 1" and "Loop 2" where names are empty.
  for (size_t i = 0; i + 1 < slices.size(); ++i) {
    if (!slices[i].name.empty()) continue;
    char name[512];
    std::snprintf(name, sizeof name, "%s %d", grooveName, static_cast<int32_t>(i + 1));
    slices[i].name = name;
  }
  if (groovePath) groovePath->release();
  groovePath = new FNPath(path);
  return true;
}

// Tries the stored path first, then the same file name in the groove file's folder. The path
// returned carries a reference the caller must release.
FNPath* ZeroXFile::findWaveFile(bool report) const {
  if (wavePath == nullptr) {
    if (report) alert("The Zero-X Groove file does not contain a reference to a wave file.");
    return nullptr;
  }
  FNFileSystem* files = FNFileSystem::instance();
  if (files == nullptr) return nullptr;
  FNPath wave(*wavePath);
  if (files->exists(wave)) return new FNPath(*wavePath);
  if (groovePath == nullptr) return nullptr;
  auto* beside = new FNPath(wavePath->getName().text(), FPath::kFile);
  beside->setFolder(groovePath->folderText().text());
  if (files->exists(*beside)) return beside;
  if (report) {
    char text[FNPath::kMaxPath] = {};
    beside->getNativePath(text, sizeof text);
    char message[FNPath::kMaxPath + 64];
    std::snprintf(message, sizeof message, "The file %s was not found!", text);
    alert(message);
  }
  beside->release();
  return nullptr;
}
