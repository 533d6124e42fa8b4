// Reading and writing resource files in their three versions.
#include "framework/persistence/FResourceArchive.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FCompressionEngine.h"
#include "framework/persistence/FCompressionStream.h"
#include "framework/persistence/FCopyProgressRun.h"
#include "framework/persistence/FStreamProxy.h"
#include "framework/persistence/FSubRangeProgress.h"
#include "framework/persistence/FVFileSystem.h"
#include "framework/runtime/FComponentRegistry.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FFileTypes.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNFileSystem.h"

// Builds, reads and rewrites one container file laid out as header line, entry data, directory and
// trailer. Opening works from the end: the trailer's magic gives the version, its sizes locate the
// directory, and the directory's records become a tree of entries. Building runs the other way:
// create writes the header, addData appends data and notes offsets in the entries, and
// writeDirectory must come last because it records those offsets. Saving copies the live entries
// into a second archive, then reopens the archive from disk. The compression engine and the
// container stream are shared by these steps, and closing the archive releases the engine.
CM_DEFINE_CLASS(FResourceEntry, FFileArchiveNode)
CM_CLASS_INFO_RECORD(FResourceArchive, FFileArchive, &::cm::createInstance<FResourceArchive>, 0)

namespace {

// Shared by the whole process: changing it affects the next directory written by each archive,
// including the temporary one made during a save.
int16_t writeVersion = 0;
bool showErrors = false;

// Unit in which addData copies. Cancellation is looked at after each block, so a larger value
// makes a cancel slower to take effect.
constexpr int64_t kBlock = 65536;
// Deeper folder nesting than any path on disk could hold marks a damaged
// file; the limit also keeps every walk over the tree shallow.
constexpr int32_t kMaxDepth = 256;
// Deflate cannot expand data by more than this ratio, so a larger size
// recorded for a compressed entry is a damaged one.
constexpr int64_t kMaxExpansion = 1032;

FNFileSystem* nativeFileSystem() { return FNFileSystem::instance(); }

// Moves the progress on by one block of `got` bytes, `total` in all. A cancel is raised on the
// cancel flag too, so that the walk over the rest of the folder stops as well.
bool cancelledAfterBlock(FCopyProgress* progress, int64_t total, int64_t got) {
  // Without a progress object an import cannot be cancelled, and the copy loops run to the end of
  // the source.
  if (!progress) return false;
  progress->setPosition(total / progress->getDivisor());
  // A true answer from advance means cancel here. Either that or isCanceled is enough to stop.
  if (!progress->advance(got) && !progress->isCanceled()) return false;
  if (uint8_t* flag = progress->getCancelFlag()) *flag = 1;
  return true;
}

// The same table serves reading and writing. Anything other than 1 or 2 falls through to the
// version 3 magic, so callers must pass 1 to 3.
const char* magicOf(int32_t version) { return version == 1 ? "QRFF" : (version == 2 ? "QRF2" : "QRF3"); }

bool fitsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// Reads the directory's records out of one memory block.
class RecordReader {
 public:
  // The block is borrowed, not copied, and must outlive the reader. In open the directory buffer
  // is declared before the reader for that reason.
  RecordReader(const uint8_t* data, int64_t size) : data(data), size(size) {}
  bool int32(int32_t& out) {
    // Comparing the bytes left, rather than at + 4 with size, keeps the test free of overflow. On
    // failure neither the position nor the output changes.
    if (size - at < 4) return false;
    // Assembled byte by byte as little-endian, whatever the machine's own order: bytes 34 12 00 00
    // give 0x1234. The unsigned casts keep the shift by 24 well defined.
    out = static_cast<int32_t>(static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                               static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24);
    at += 4;
    return true;
  }
  bool int64(int64_t& out) {
    if (size - at < 8) return false;
    uint64_t v = 0;
    // Starts at the highest byte, so the byte at the lowest address ends up as the least
    // significant one.
    for (int i = 7; i >= 0; --i) v = (v << 8) | data[at + i];
    out = static_cast<int64_t>(v);
    at += 8;
    return true;
  }
  // Version 3 stores offsets and sizes in 8 bytes, the older versions in 4. Narrow values are
  // widened with their sign, so a damaged -1 stays -1 and is caught by the range checks in open.
  bool field(bool wide, int64_t& out) {
    if (wide) return int64(out);
    int32_t v = 0;
    if (!int32(v)) return false;
    out = v;
    return true;
  }
  // Up to the zero byte, at most 256 bytes, stopping early after a line feed.
  bool name(CmStr& out) {
    char buffer[257];
    int32_t n = 0;
    bool ended = false;
    while (n < 256 && at < size) {
      char c = static_cast<char>(data[at++]);
      if (c == 0) {
        ended = true;
        break;
      }
      if (c == '\n') {
        // A carriage return just before the line feed belongs to the line end and is dropped, so
        // "a\r\n" gives "a".
        if (n > 0 && buffer[n - 1] == '\r') --n;
        ended = true;
        break;
      }
      buffer[n++] = c;
    }
    // Running out of directory before a terminator is an error. A name that fills all 256 bytes is
    // accepted without one, and the next record is then read from the byte after it.
    if (!ended && n < 256) return false;
    buffer[n] = 0;
    out = buffer;
    return true;
  }

 private:
  const uint8_t* data;
  int64_t size;
  int64_t at = 0;
};

// The count test comes first because memcmp reads the full 25 header bytes. Only the beginning is
// checked here; a file cut short at its end still passes and is refused later by open.
const FFileType* sniffResource(const uint8_t* bytes, int32_t count) {
  if (count < FResourceArchive::kHeaderSize) return nullptr;
  if (std::memcmp(bytes, FResourceArchive::kHeaderLine, FResourceArchive::kHeaderSize) != 0) return nullptr;
  return &FResourceArchive::fileType();
}

// On success the caller receives the archive with the reference it was created with. A file that
// does not open gives null, and the half-made archive is released here.
FFileSystem* openResourceView(FPath& path) {
  auto* archive = new (std::nothrow) FResourceArchive(path);
  if (!archive) return nullptr;
  if (!archive->open()) {
    archive->release();
    return nullptr;
  }
  return archive;
}

bool runRegistration() { return FResourceArchive::registerTypes(); }
FPreInitializer registration(&runRegistration, "FResourceArchive", 0);

}  // namespace

// ---------------------------------------------------------------------------

FResourceArchive::~FResourceArchive() { FResourceArchive::close(); }

void FResourceArchive::setWriteVersion(int16_t version) { writeVersion = version; }
int16_t FResourceArchive::getWriteVersion() { return writeVersion; }
void FResourceArchive::setShowErrors(bool show) { showErrors = show; }

const FFileType& FResourceArchive::fileType() { return FFileTypes::resourceFile(); }

// The flag is set before the registrations, so a repeated call returns at once and nothing is
// registered twice.
bool FResourceArchive::registerTypes() {
  static bool done = false;
  if (done) return true;
  done = true;
  FFileType::registerType(&fileType());
  FFileType::registerContentSniffer(&sniffResource);
  registerVfsHandler(&fileType(), &openResourceView);
  return true;
}

FFileArchiveNode* FResourceArchive::newNode(bool folder) { return new (std::nothrow) FResourceEntry(folder); }

// The previous engine is dropped first, so a failed selection leaves the archive with no engine
// rather than the old one. A created object that is not a compression engine is released and
// counts as a failure, which keeps the cast below valid.
bool FResourceArchive::selectEngine(const FUID* engineId) {
  cmRelease(engine);
  CmObject* made = nullptr;
  if (engineId) {
    if (FComponentRegistry* registry = FComponentRegistry::instance())
      made = registry->createInstanceByClassID(nullptr, *engineId);
  } else {
    made = FCompressionStream::getDefaultEngine();
  }
  if (made && !made->isKindOf("FCompressionEngine")) cmRelease(made);
  engine = static_cast<FCompressionEngine*>(made);
  return engine != nullptr;
}

bool FResourceArchive::close() {
  // The archive holds one reference to its engine. Code that closes and then needs compression
  // must select the engine again, as create does.
  cmRelease(engine);
  return FFileArchive::close();
}

bool FResourceArchive::open() {
  openProblem.clear();
  if (!FFileArchive::open()) {
    openProblem = "the file cannot be opened for reading";
    return false;
  }
  FStream& s = *containerStream;
  s.byteOrder = 0;
  // Closes the archive before noting the reason, so a failed open leaves no partly built tree in
  // use. It returns false to let each check end in a single return.
  auto fail = [this](const char* why) {
    close();
    openProblem = why;
    return false;
  };
  static constexpr const char* kCutShort = "the file ends before its directory (cut short?)";
  static constexpr const char* kBadDirectory = "its directory is damaged";
  int64_t fileSize = s.seek(0, 2);
  // The smallest possible file is the 25-byte header plus the 16-byte trailer of version 1, 41
  // bytes in all.
  if (fileSize < kHeaderSize + 16) return fail("the file is too short to be a content archive");
  char header[kHeaderSize];
  if (s.seek(0, 0) != 0 || s.read(header, kHeaderSize) != kHeaderSize ||
      std::memcmp(header, kHeaderLine, kHeaderSize) != 0)
    return fail("the file does not begin as a content archive does");
  char magic[4];
  if (s.seek(fileSize - 4, 0) < 0 || s.read(magic, 4) != 4) return fail(kCutShort);
  int32_t version = 0;
  // The version is known only from the last four bytes, and it must be found before the trailer
  // can be located, since the trailer's length depends on it.
  for (int32_t v = 1; v <= 3; ++v)
    if (std::memcmp(magic, magicOf(v), 4) == 0) version = v;
  if (version == 0) return fail("the file has no directory at its end (cut short, or not a content archive)");
  // Version 1 ends with three 4-byte numbers and the magic, 16 bytes. Later versions put 32 bytes
  // of engine id text in front, which makes 48.
  int64_t trailerStart = fileSize - (version == 1 ? 16 : 48);
  if (trailerStart < kHeaderSize || s.seek(trailerStart, 0) < 0) return fail(kCutShort);
  char engineText[33] = {};
  if (version >= 2 && s.read(engineText, 32) != 32) return fail(kCutShort);
  int32_t dirSize = 0, count = 0, trailerSize = 0;
  if (!s.readInt32(dirSize) || !s.readInt32(count) || !s.readInt32(trailerSize)) return fail(kCutShort);
  // Every figure must fit what the file can hold.
  int64_t dirStart = fileSize - static_cast<int64_t>(trailerSize) - dirSize;
  // Small trailer sizes, negative figures and a directory that would overlap the header are
  // refused before anything is allocated from them. The start is computed in 64 bits, so large
  // values cannot wrap round.
  if (trailerSize < (version == 1 ? 16 : 48) || dirSize < 0 || count < 0 || dirStart < kHeaderSize)
    return fail("its directory does not fit the file (cut short, or damaged)");
  // The shortest record is a type, two fields and an empty name's zero byte: 4+4+4+1 = 13, or
  // 4+8+8+1 = 21 with wide fields. A 130-byte directory of version 1 can thus hold at most 10
  // records.
  int64_t minRecord = version == 3 ? 21 : 13;
  if (count > dirSize / minRecord) return fail(kBadDirectory);

  bool anyByte = false;
  for (int i = 0; i < 32; ++i) anyByte = anyByte || engineText[i] != 0;
  // Thirty-two zero bytes mean that no engine was used when the file was written; writeDirectory
  // leaves them so when it has none.
  if (anyByte) {
    FUID id;
    if (id.fromString(engineText) && id.isValid() && !selectEngine(&id)) {
      close();
      openProblem = "its compression is not supported";
      if (showErrors) std::fprintf(stderr, "Resource File Error: Compression not supported!\n");
      return false;
    }
  }

  std::unique_ptr<uint8_t[]> directory(new (std::nothrow) uint8_t[static_cast<size_t>(dirSize) + 1]);
  if (!directory || s.seek(dirStart, 0) != dirStart || s.read(directory.get(), dirSize) != dirSize) return fail(kCutShort);

  RecordReader reader(directory.get(), dirSize);
  auto* top = new (std::nothrow) FResourceEntry(true);
  if (!top) return fail("out of memory");
  setRoot(top);
  // The stack of folders being filled, with the top folder at the bottom. New entries go into the
  // last one.
  std::vector<FResourceEntry*> open{top};
  bool wide = version == 3;
  for (int32_t i = 0; i < count; ++i) {
    int32_t type = 0;
    int64_t offset = 0, stored = 0, size = 0;
    CmStr name;
    if (!reader.int32(type) || !reader.field(wide, offset) || !reader.field(wide, stored)) return fail(kBadDirectory);
    // The expanded size is present only in compressed records. Reading it for others would shift
    // all the records that follow.
    if ((type & FResourceEntry::kCompressed) && !reader.field(wide, size)) return fail(kBadDirectory);
    if (!reader.name(name)) return fail(kBadDirectory);
    bool folder = (type & FResourceEntry::kFolder) != 0;
    // A folder record named ".." closes the current folder and creates no entry. The size test
    // keeps the top folder on the stack even when there are too many of them.
    if (folder && std::strcmp(name.text(), "..") == 0) {
      if (open.size() > 1) open.pop_back();
      continue;
    }
    if (!folder) {
      if (!(type & FResourceEntry::kCompressed)) size = stored;
      // Data must lie between the header and the directory. Subtracting instead of adding offset
      // and stored avoids overflow on damaged values.
      if (offset < kHeaderSize || stored < 0 || offset > dirStart || stored > dirStart - offset)
        return fail("an entry's data lies outside the file (cut short, or damaged)");
      // The 64 bytes of slack cover very small entries: 10 stored bytes may claim up to 10 * 1032
      // + 64 = 10384. This bounds what a reader may be led to expect from a damaged size.
      if (size < 0 || size > stored * kMaxExpansion + 64) return fail(kBadDirectory);
    }
    auto* entry = new (std::nothrow) FResourceEntry(folder);
    if (!entry) return fail("out of memory");
    entry->typeFlags = type;
    entry->offset = folder ? 0 : offset;
    entry->storedSize = folder ? 0 : stored;
    entry->size = folder ? 0 : size;
    entry->name = name;
    open.back()->addChild(entry);
    if (folder) {
      if (static_cast<int32_t>(open.size()) > kMaxDepth) return fail("its folders are nested too deep");
      open.push_back(entry);
    }
  }
  return true;
}

bool FResourceArchive::create(int32_t createFlags, const FUID* engineId) {
  close();
  // Must follow close, which releases the engine. The answer is ignored: without an engine the
  // file is still made, with its entries stored as they are.
  if (createFlags & kCompress) selectEngine(engineId);
  if (!containerPath || !nativeFileSystem()) return false;
  FStream* made = nativeFileSystem()->createStream(*containerPath, kRead | kWrite | kShareRead, nullptr);
  if (!made) return false;
  setContainerStream(made);
  made->byteOrder = 0;
  // This leaves the position at 25, where the first entry's data goes. It is also the lowest
  // offset that open accepts.
  if (made->write(kHeaderLine, kHeaderSize) != kHeaderSize) return false;
  auto* top = new (std::nothrow) FResourceEntry(true);
  if (!top) return false;
  setRoot(top);
  return true;
}

bool FResourceArchive::createFromFolder(FNPath& folder, int32_t buildFlags, FCopyProgress* progress,
                                        const FUID* engineId) {
  if (!create(buildFlags, engineId)) return false;
  int64_t total = 0;
  if (progress) nativeFileSystem()->countEntries(folder, false, (buildFlags & kIncludeSubFolders) != 0, &total);
  FCopyProgressRun run(progress, total);
  bool ok = importFolder(folder, *static_cast<FResourceEntry*>(root), buildFlags, progress, run.getDivisor(), 0);
  // Written even after a failed or cancelled import, so that the entries already taken are listed;
  // the result still reports the failure.
  if (!writeDirectory()) ok = false;
  return ok;
}

bool FResourceArchive::importFolder(FNPath& folder, FResourceEntry& into, int32_t buildFlags, FCopyProgress* progress,
                                    int32_t divisor, int32_t depth) {
  FNPath listed(folder);
  listed.setKind(FPath::kFolder);
  CmRef<FFileIterator> listing(nativeFileSystem()->newIterator(&listed, 1));
  if (!listing) return false;
  listing->restart();
  auto cancelled = [progress]() { return progress && progress->isCanceled(); };
  bool ok = true;
  while (!cancelled()) {
    FPath* item = listing->next();
    if (!item) break;
    FNPath disk(*static_cast<FNPath*>(item));
    if (disk.isShortcut()) {
      // A link to a folder could lead back up the tree; links to files are read as files.
      FNPath probe(disk);
      if (nativeFileSystem()->folderExists(probe)) continue;
      // A link that does not lead to a folder is handled as a file from here on, whatever kind the
      // listing gave it.
      disk.setKind(FPath::kFile);
    }
    if (entryHandler && !entryHandler->acceptSource(disk)) continue;
    if (disk.isFolder()) {
      if (!(buildFlags & kIncludeSubFolders)) continue;
      // The folder given to the import has depth 0, so folders down to depth 255 are taken, which
      // stays within the nesting that open accepts. Deeper ones are left out and make the result
      // false, while the rest is still imported.
      if (depth + 1 >= kMaxDepth) {
        ok = false;
        continue;
      }
      CmRef<FResourceEntry> sub(new (std::nothrow) FResourceEntry(true));
      if (!sub) return false;
      sub->name = disk.getName();
      // The subfolder is filled before it joins the tree. After a cancel it is dropped with its
      // entries, and data already written for them stays in the container without a directory
      // record.
      if (!importFolder(disk, *sub, buildFlags, progress, divisor, depth + 1)) {
        if (cancelled()) break;
        ok = false;
      }
      // Can be decided only after the import, because the handler, unreadable files and empty
      // files may leave a folder without entries.
      if ((buildFlags & kSkipEmptyFolders) && sub->countFiles(false, true, nullptr) == 0) continue;
      into.addChild(sub.detach());
      continue;
    }
    FStream* source = nativeFileSystem()->openStream(disk, kRead | kShareRead, nullptr);
    if (!source) {
      ok = false;
      continue;
    }
    CmRef<FResourceEntry> entry(new (std::nothrow) FResourceEntry(false));
    if (entry) {
      entry->name = disk.getName();
      bool dataOk;
      if (progress) {
        progress->setText(disk.getName().text());
        FSubRangeProgress range(*progress, divisor);
        dataOk = addData(*source, *entry, &range);
      } else {
        dataOk = addData(*source, *entry, nullptr);
      }
      // A failed file is not listed, but the loop goes on with the next one; the failure shows
      // only in the result.
      if (!dataOk) ok = false;
      // Empty files are left out: an entry without data cannot be opened.
      if (dataOk && entry->storedSize > 0) into.addChild(entry.detach());
    } else {
      ok = false;
    }
    nativeFileSystem()->closeStream(source);
  }
  return ok && !cancelled();
}

bool FResourceArchive::addData(FStream& source, FResourceEntry& entry, FCopyProgress* progress) {
  if (!containerStream) return false;
  // Runs before the compression decision, so the handler can still set kStoreUncompressed on the
  // entry.
  if (entryHandler) entryHandler->beforeAdd(*this, entry);
  // Compression needs an engine, an entry that does not forbid it and an estimate below 1, meaning
  // the data is expected to shrink.
  bool compress = engine && !(entry.getNodeFlags() & FFileArchiveNode::kStoreUncompressed) &&
                  FCompressionStream::estimateRatio(source, engine, 0.5f) < 1.0f;
  // Copying starts at the beginning, wherever the estimate or the caller left the source.
  source.seek(0, 0);
  FStream& container = *containerStream;
  int64_t offset = container.tell();
  if (offset < 0) return false;
  entry.offset = offset;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kBlock]);
  if (!block) return false;
  int64_t total = 0;
  bool ok = true;
  bool cancelled = false;
  if (compress) {
    CmRef<FCompressionStream> packer(new (std::nothrow) FCompressionStream(&container, engine));
    if (!packer || !packer->openForWriting(0.5f)) return false;
    for (;;) {
      int64_t got = source.read(block.get(), kBlock);
      if (got <= 0) break;
      if (packer->write(block.get(), got) != got) {
        ok = false;
        break;
      }
      total += got;
      if (cancelledAfterBlock(progress, total, got)) {
        cancelled = true;
        break;
      }
    }
    // Finishing must come before the container's position is read, since the stored size is the
    // distance from offset to that position. It is also done after a cancel or a failed write.
    if (!packer->finish()) ok = false;
    packer = CmRef<FCompressionStream>();
    entry.storedSize = container.tell() - offset;
    entry.size = total;
    entry.typeFlags |= FResourceEntry::kCompressed;
  } else {
    for (;;) {
      int64_t got = source.read(block.get(), kBlock);
      if (got <= 0) break;
      int64_t put = container.write(block.get(), got);
      if (put > 0) total += put;
      if (put != got) {
        ok = false;
        break;
      }
      if (cancelledAfterBlock(progress, total, got)) {
        cancelled = true;
        break;
      }
    }
    entry.storedSize = total;
    entry.size = total;
    // The flag has to be cleared, not just left alone: during a save the entry may have been
    // compressed in the old file and now be stored plain.
    entry.typeFlags &= ~FResourceEntry::kCompressed;
  }
  return ok && !cancelled && container.isValid();
}

bool FResourceArchive::writeDirectory() {
  if (!containerStream || !root) return false;
  // Asking for version 2 has no effect of its own: below 3 the engine alone decides between 1 and
  // 2, and values above 3 still give 3.
  int32_t version = writeVersion >= 3 ? 3 : (engine ? 2 : 1);
  bool wide = version == 3;
  CmRef<FMemoryStream> out(new (std::nothrow) FMemoryStream());
  if (!out) return false;
  out->byteOrder = 0;
  out->setSize(4096);
  out->setSize(0);
  int32_t count = 0;
  bool fits = true;
  auto field = [&](int64_t value) {
    if (wide) return out->writeInt64(value);
    // Remembers an overflow instead of stopping. An offset of 3,000,000,000 does not fit a 4-byte
    // field, so the directory is refused below, before any of it reaches the container.
    fits = fits && fitsInt32(value);
    return out->writeInt32(static_cast<int32_t>(value));
  };
  auto record = [&](int32_t type, int64_t offset, int64_t stored, int64_t size, const char* name) {
    out->writeInt32(type);
    field(offset);
    field(stored);
    if (type & FResourceEntry::kCompressed) field(size);
    // The reader takes at most 255 bytes and ends a name at a line feed.
    CmCharString text(name);
    text.replaceChar('\n', '_');
    if (text.length() > 255) {
      // Steps back to the start of a UTF-8 character so that none is cut in half. If a two-byte
      // character occupies bytes 254 and 255, byte 255 is a continuation byte, n becomes 254 and
      // the whole character goes.
      int32_t n = 255;
      while (n > 0 && (static_cast<unsigned char>(text.text()[n]) & 0xC0) == 0x80) --n;
      text.remove(n);
    }
    out->write(text.text(), text.length() + 1);
    ++count;
  };
  // Pre-order without recursion: a null marks the end of a folder.
  std::vector<CmILink*> stack;
  stack.push_back(root->getChildren().getFirst());
  while (!stack.empty()) {
    CmILink* link = stack.back();
    if (!link) {
      stack.pop_back();
      // The end of the top folder empties the stack and gets no ".." record, because open starts
      // with that folder already in place.
      if (!stack.empty()) record(FResourceEntry::kFolder, 0, 0, 0, "..");
      continue;
    }
    // Moves on to the next sibling before a subfolder is pushed, so the walk resumes after that
    // folder once its own level is done.
    stack.back() = link->getNext();
    auto* node = static_cast<FFileArchiveNode*>(link);
    // Skipping a deleted folder here leaves out everything below it as well.
    if (node->isDeleted()) continue;
    CmStr name;
    node->getName(name);
    if (node->isFolder()) {
      record(FResourceEntry::kFolder, 0, 0, 0, name.text());
      stack.push_back(node->getChildren().getFirst());
      continue;
    }
    int32_t type = FResourceEntry::kFile;
    if (node->isKindOf("FResourceEntry"))
      type = static_cast<FResourceEntry*>(node)->typeFlags & (FResourceEntry::kFile | FResourceEntry::kCompressed);
    record(type, node->getOffset(), node->getStoredSize(), node->getSize(), name.text());
  }
  int64_t dirSize = out->tell();
  if (version >= 2) {
    char text[33] = {};
    FUID id;
    if (engine) engine->getClassID(id);
    if (engine && id.isValid()) id.toString(text);
    out->write(text, 32);
  }
  fits = fits && fitsInt32(dirSize);
  out->writeInt32(static_cast<int32_t>(dirSize));
  out->writeInt32(count);
  out->writeInt32(version == 1 ? 16 : 48);
  out->write(magicOf(version), 4);
  // Offsets past what the version's fields hold would be written cut off and
  // point at the wrong data.
  if (!fits || !out->isValid()) return false;
  int64_t n = out->getSize();
  if (containerStream->write(out->getBuffer(), n) != n) return false;
  containerStream->flush();
  return containerStream->isValid();
}

// Compressed entries are read through an expander laid over a window on their stored bytes; the
// rest, including replaced entries, go to the base class. Without an engine a compressed entry
// gives null instead of its raw bytes. Hand the stream back through closeStream.
FStream* FResourceArchive::openNodeStream(FFileArchiveNode& node, int32_t mode, int32_t* error) {
  if (containerStream && !(mode & kWrite) && !node.isDeleted() && !node.isFolder() && !node.isReplaced() &&
      node.isKindOf("FResourceEntry") && (static_cast<FResourceEntry&>(node).typeFlags & FResourceEntry::kCompressed)) {
    if (node.getOffset() < 0 || node.getStoredSize() <= 0 || !engine) return nullptr;
    FStream* window = openEntryStream(node);
    if (!window) return nullptr;
    auto* expander = new (std::nothrow) FCompressionStream(window, engine);
    FFileArchive::closeStream(window);  // the compression stream holds its own reference
    if (!expander) return nullptr;
    if (!expander->openForReading(node.getSize())) {
      expander->release();
      return nullptr;
    }
    return expander;
  }
  return FFileArchive::openNodeStream(node, mode, error);
}

bool FResourceArchive::closeStream(FStream* stream) {
  if (stream && stream->isKindOf("FCompressionStream")) {
    stream->release();
    return true;
  }
  return FFileArchive::closeStream(stream);
}

int64_t FResourceArchive::getStreamSize(FStream* stream) {
  if (stream && stream->isKindOf("FCompressionStream")) {
    auto* expander = static_cast<FCompressionStream*>(stream);
    FStream* inner = expander->getTarget();
    // The expected size is answered only for a compression stream that sits on an FStreamProxy;
    // with another target the answer is 0.
    if (inner && inner->isKindOf("FStreamProxy")) return expander->getExpectedSize();
    return 0;
  }
  return FFileArchive::getStreamSize(stream);
}

bool FResourceArchive::writeEntries(FResourceArchive& target, FFileArchiveNode& folder, FCopyProgress* progress,
                                    bool& cancelled) {
  for (CmILink* link = folder.getChildren().getFirst(); link; link = link->getNext()) {
    auto* node = static_cast<FFileArchiveNode*>(link);
    if (node->isDeleted()) continue;
    if (node->isFolder()) {
      // The recursion stays shallow because open and importFolder both limit how deep folders may
      // nest.
      if (!writeEntries(target, *node, progress, cancelled)) return false;
      continue;
    }
    if (!node->isKindOf("FResourceEntry")) return false;
    // Opened before addData overwrites the entry's offset and sizes, which still describe the old
    // file at this point. Compressed entries arrive expanded and are compressed afresh if the
    // target decides so.
    FStream* source = openNodeStream(*node, kRead | kShareRead, nullptr);
    if (!source) {
      if (!entryHandler) return false;
      bool abort = true;
      entryHandler->sourceMissing(*this, *node, abort);
      if (abort) return false;
      // Its old offsets point into the old file: the entry is left out.
      node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kDeleted);
      continue;
    }
    if (progress) {
      CmStr name, text;
      node->getName(name);
      text.printf("Adding File: %s...", name.text());
      progress->setText(text.text());
    }
    // No progress is passed because the position counts files here, not bytes. A cancel during a
    // save therefore takes effect between files.
    bool ok = target.addData(*source, *static_cast<FResourceEntry*>(node), nullptr);
    closeStream(source);
    if (!ok) return false;
    if (progress) {
      progress->setPosition(progress->getPosition() + 1);
      if (progress->isCanceled()) {
        cancelled = true;
        return false;
      }
    }
  }
  return true;
}

bool FResourceArchive::save(int32_t saveFlags, FPath* target, FCopyProgress* progress) {
  if (!containerPath || !containerPath->isKindOf("FNPath") || !containerStream || !root || !nativeFileSystem()) return false;
  if ((saveFlags & kCompress) && !engine) selectEngine(nullptr);
  uint8_t cancel = 0;
  bool lent = false;
  if (progress) {
    if (!progress->getCancelFlag()) {
      // The flag is a local variable, lent only when the progress has none. It must be taken back
      // before this method returns, or the progress would keep a dangling pointer.
      progress->setCancelFlag(&cancel);
      lent = true;
    }
    progress->setText("");
    progress->setRange(root->countFiles(false, true, nullptr));
    progress->setPosition(0);
    progress->begin();
  }
  // Ends the progress on each way out, early returns included. The object is declared after the
  // flag and so is destroyed first, while the flag still exists.
  struct EndProgress {
    FCopyProgress* progress;
    bool lent;
    ~EndProgress() {
      if (!progress) return;
      if (lent) progress->setCancelFlag(nullptr);
      progress->end();
    }
  } ending{progress, lent};
  // Without a target the new file is made beside the old one under the name "~" plus the old name,
  // made unique, so the old file stays whole while the new one is written.
  FNPath newFile(*static_cast<FNPath*>(containerPath));
  if (target && target->isKindOf("FNPath")) {
    newFile = *static_cast<FNPath*>(target);
  } else {
    CmStr name("~");
    name.appendString(containerPath->getName());
    newFile.setName(name.text());
    newFile.makeUnique();
  }
  bool result = false;
  {
    CmRef<FResourceArchive> fresh(new (std::nothrow) FResourceArchive(newFile));
    if (!fresh || !fresh->create(0, nullptr)) {
      if (fresh) fresh->close();
      return false;
    }
    if (engine) {
      // Both archives release their engine on closing, so the new one needs a reference of its
      // own. This must follow create, whose close would drop it.
      engine->addRef();
      fresh->engine = engine;
    }
    fresh->entryHandler = entryHandler;
    bool cancelled = false;
    bool written = writeEntries(*fresh, *root, progress, cancelled);
    if (written) {
      // The tree is lent to the new archive for writing its directory, since addData has already
      // put the new offsets into these same entries. It is taken back before the new archive
      // closes.
      fresh->setRoot(takeRoot());
      written = fresh->writeDirectory();
      setRoot(fresh->takeRoot());
    }
    fresh->close();
    if (!written) {
      // The old file stays as it was; the directory in memory no longer
      // matches it, so read it again.
      close();
      open();
      return false;
    }
  }
  // The old file is closed before it is removed and replaced. With a target it is left in place
  // and the target receives the copy.
  close();
  if (target && target->isKindOf("FNPath")) {
    result = true;
  } else {
    FNPath old(*static_cast<FNPath*>(containerPath));
    nativeFileSystem()->removeFile(old);
    result = nativeFileSystem()->rename(newFile, containerPath->getName().text());
  }
  // Reads the directory again from containerPath. After a save to a target the archive therefore
  // still works on its own file, not on the copy.
  if (!open()) return false;
  return result;
}
