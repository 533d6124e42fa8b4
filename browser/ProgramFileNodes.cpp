/*
 * Turns bank and program files into browser nodes. A registry pairs file types with creators and
 * optional filters, and a path becomes a node through the first entry that matches and accepts it.
 * Nodes list their children by opening the file's chunk as a stream and letting program_scan walk
 * its records; each patch remembers its record's offset, so that it can find the record again
 * through its parent's stream. Loading reads the whole record into a program that the node keeps.
 * Categories come from the node's own pair, then the loaded program, then the file.
 */
#include "browser/ProgramFileNodes.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "browser/ArchiveNodes.h"
#include "browser/ImportItems.h"
#include "browser/NodeIcons.h"
#include "browser/SampleNodes.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/RecordIo.h"
#include "engine/model/SampleManager.h"
#include "engine/model/VstPackedStream.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRecord.h"
#include "framework/core/FLock.h"
#include "plugin/PluginEntry.h"
#include "plugin/ProgramBankFile.h"
#include "plugin/SamplerInstrument.h"
#include "support/IVstFileSystem.h"
#include "support/VstFileStream.h"

namespace {

constexpr uint32_t kProgramTag = recordTag("VaPa");
constexpr uint32_t kGlobalTag = recordTag("VaGl");
constexpr uint32_t kPathTag = recordTag("Varp");
// scanRecord and scanBank refuse records with a lower version.
constexpr int32_t kOldestVersion = 4105;
// Where a long global record keeps its 'Varp' marker.
constexpr int64_t kGlobalMarkerAt = 824;
// Tag, size and version: the least a zone record can be.
constexpr int64_t kSmallestZoneRecord = 12;
// With the closing NUL this makes a buffer of 1024 bytes.
constexpr int32_t kPathMarkerLimit = 1023;
constexpr char kSampleListHeader[] = "vst samples";
// The header's characters without its NUL, since in a file other text follows them directly.
constexpr int32_t kSampleListCompared = 11;

// An empty filter accepts every path of the type.
struct NodeKindEntry {
  FFileType type;
  NodeCreator creator;
  NodeFilter filter;
};

// The order of the entries matters: searches run from the front, so of two entries for one type
// the earlier is asked first.
struct Registry {
  FLock lock;
  std::vector<NodeKindEntry> entries;
  bool initialized = false;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

std::atomic<bool> noExpand{false};

// Null and the empty string are equal here, so types that both lack an extension can match.
bool equalText(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : "") == 0; }

bool acceptedId(int32_t id) { return SamplerInstrument::acceptsProgramIdOf(id, pluginUniqueId()); }

// The container's header alone, through the program and bank codec.
bool isContainerFile(FPath& path, bool bank) {
  // Only native file paths are opened for a check; a path of another kind passes unseen.
  if (!path.isKindOf("FNPath")) return true;
  CmStr text;
  if (!path.getPath(text)) return false;
  const VstPath file(text.text());
  // Takes nothing from the chunk, so the answer rests on the codec's own checks and acceptedId.
  const auto atChunk = [](VstFileStream&, int32_t) { return true; };
  return bank ? ProgramBankFile::readBankFile(file, acceptedId, atChunk)
              : ProgramBankFile::readProgramFile(file, acceptedId, atChunk);
}

const FFileType* sniffSampleList(const uint8_t* bytes, int32_t count) {
  return count >= kSampleListCompared && std::memcmp(bytes, kSampleListHeader, kSampleListCompared) == 0
             ? &browser_types::sampleList()
             : nullptr;
}

template <class Node>
NodeCreator makeFileNode() {
  // A failed allocation gives null, which createNode passes on to its caller.
  return [](BrowserNode* parent, const FPath& path) -> BrowserNode* { return new (std::nothrow) Node(parent, path); };
}

NodeCreator makeAudioNode() {
  return [](BrowserNode* parent, const FPath& path) -> BrowserNode* {
    return new (std::nothrow) AudioFileNode(parent, &path);
  };
}

const FFileType& aiff() {
  static const FFileType type("AIFF File", "AIFF", "aif", "aiff", "audio/aiff", "audio/x-aiff");
  return type;
}

// The browser's own types and node kinds, in the order later lookups rely on.
void registerBrowserKinds(std::vector<NodeKindEntry>& entries) {
  static const FFileType wave("Wave File", "WAVE", "wav", "wav", "audio/wav", "audio/x-wav");
  // Shares the DOS extension "aif" with AIFF; the Mac type and the Unix extension tell the two
  // apart in sameFileType.
  static const FFileType aifc("AIFC File", "AIFC", "aif", "aifc", "audio/aifc", "audio/x-aifc");
  static const FFileType rex("REX File", "REX ", "rex", "rex", "audio/x-rex", nullptr);
  static const FFileType rex2("REX2 File", "RX2 ", "rx2", "rx2", "audio/x-rx2", nullptr);
  static const FFileType soundDesigner("SoundDesigner II File", "Sd2f", "sd2", "sd2", nullptr, nullptr);
  FFileType::registerType(&browser_types::content());
  entries.push_back({browser_types::content(), &createArchiveRoot, nullptr});
  for (const FFileType* type : {&browser_types::effectBank(), &browser_types::effectProgram(), &browser_types::sampleList(),
                                &wave, &aiff(), &aifc, &rex, &rex2, &soundDesigner, &browser_types::unknown()})
    FFileType::registerType(type);
  FFileType::registerContentSniffer(&sniffSampleList);
  // The filter opens the file, so a file that merely carries the extension gets no bank node.
  entries.push_back({browser_types::effectBank(), makeFileNode<VstBankNode>(),
                     [](FPath& path) { return isContainerFile(path, true); }});
  entries.push_back({browser_types::effectProgram(), makeFileNode<VstProgramNode>(),
                     [](FPath& path) { return isContainerFile(path, false); }});
  // Plain text files share this extension. One that is no sample list is refused and its path
  // marked as unknown, so this filter changes the path it was given.
  entries.push_back({browser_types::sampleList(), makeFileNode<Tamb4ScriptNode>(), [](FPath& path) {
                       CmStr text;
                       if (path.getPath(text) && isSampleListFile(text.text())) return true;
                       path.setFileType(browser_types::unknown());
                       return false;
                     }});
  // SoundDesigner II files and the unknown type are registered as types but get no entry here, so
  // createNode has no creator for them.
  for (const FFileType* type : {&wave, &aiff(), &aifc, &rex, &rex2}) entries.push_back({*type, makeAudioNode(), nullptr});
}

// Entries are copied out under the lock, so creators and filters run without it.
std::vector<NodeKindEntry> entriesNow() {
  Registry& state = registry();
  FScopedLock guard(state.lock);
  // The first caller fills the list while holding the lock, so two threads cannot both register
  // the browser's kinds.
  if (!state.initialized) {
    state.initialized = true;
    registerBrowserKinds(state.entries);
  }
  return state.entries;
}

BrowserNode* createNode(BrowserNode* parent, FPath& path, bool filtered) {
  // Copied before the loop: a filter may change the path's type, and the search goes on with the
  // type it began with.
  const FFileType type = fileTypeOfPath(path);
  for (const NodeKindEntry& entry : entriesNow()) {
    if (!sameFileType(entry.type, type)) continue;
    // A refusal only passes over this entry; a later one for the same type may still take the
    // path.
    if (filtered && entry.filter && !entry.filter(path)) continue;
    return entry.creator(parent, path);
  }
  return nullptr;
}

BrowserNode* newPatchNode(BrowserNode* parent, const char* name, int64_t start) {
  // Programs directly in a bank get the node kind that offers a category; those nested deeper are
  // plain patches.
  if (parent && parent->isKindOf("VstBankNode")) return new (std::nothrow) VstPatchProgramNode(parent, name, start);
  return new (std::nothrow) VstPatchNode(parent, name, start);
}

// Each interface handed out carries a reference that the caller has to release. Without a match
// the output is left alone, so calls can be chained with "or".
bool answer(bool matches, void* face, void** object, CmObject& self) {
  if (!matches) return false;
  self.addRef();
  *object = face;
  return true;
}

}  // namespace

// ---- Registry ------------------------------------------------------------------------------

namespace browser_types {
const FFileType& effectBank() {
  static const FFileType type("Effect Bank", "AFxB", "fxb", "fxb", "application/x-vnd.quillmark-vst-effect-bank", nullptr);
  return type;
}
const FFileType& effectProgram() {
  static const FFileType type("Effect Program", "AFxP", "fxp", "fxp", "application/x-vnd.quillmark-vst-effect-program",
                              nullptr);
  return type;
}
const FFileType& sampleList() {
  static const FFileType type("Tamb4/Tamb9 File", nullptr, "txt", "txt", "text/plain", nullptr);
  return type;
}
const FFileType& unknown() {
  static const FFileType type("", "???", "???", nullptr, nullptr, nullptr);
  return type;
}
const FFileType& content() {
  static const FFileType type("VarnixPlayer Content File", "VXB", "vxb", "vxb", nullptr, nullptr);
  return type;
}
}  // namespace browser_types

// All three marks have to agree. The descriptive name and the MIME types are not compared.
bool sameFileType(const FFileType& a, const FFileType& b) {
  return a.getMacType() == b.getMacType() && equalText(a.getDosExtension(), b.getDosExtension()) &&
         equalText(a.getUnixExtension(), b.getUnixExtension());
}

FFileType fileTypeOfPath(FPath& path) {
  // Called for its side effect: the types have to be registered before findType can know an
  // extension.
  entriesNow();
  const FFileType& own = path.getFileType();
  // A path that already has a Mac type or a type name keeps its type; only one without either is
  // looked up by its extension.
  if (own.getMacType() != 0 || own.getName()[0] != 0) return own;
  CmStr extension;
  if (path.getExtension(extension)) {
    if (const FFileType* registered = FFileType::findType(extension.text())) return *registered;
  }
  return own;
}

void registerNodeKind(const FFileType& type, NodeCreator creator, NodeFilter filter) {
  // Puts the browser's own kinds in first. A kind added for one of their types is therefore asked
  // only when the earlier entry's filter refuses.
  entriesNow();
  Registry& state = registry();
  FScopedLock guard(state.lock);
  state.entries.push_back({type, std::move(creator), std::move(filter)});
}

BrowserNode* createNodeForPath(BrowserNode* parent, FPath& path) { return createNode(parent, path, true); }

// Without filters the type alone decides: a "txt" path becomes a sample list node whatever it
// contains.
BrowserNode* createNodeForPathUnfiltered(BrowserNode* parent, FPath& path) { return createNode(parent, path, false); }

void collectNodeFileTypes(std::vector<FFileType>& list) {
  // One type for each entry, so a type registered twice appears twice.
  for (const NodeKindEntry& entry : entriesNow()) list.push_back(entry.type);
}

// Unlike createNode, it lets the first entry of the type decide alone. A type without an entry is
// accepted, although no node could be created for it.
bool isPathAcceptedByNodeKind(FPath& path) {
  const FFileType type = fileTypeOfPath(path);
  for (const NodeKindEntry& entry : entriesNow())
    if (sameFileType(entry.type, type)) return !entry.filter || entry.filter(path);
  return true;
}

void setNoExpand(bool on) { noExpand.store(on); }
bool isNoExpand() { return noExpand.load(); }

bool isSampleListFile(const char* pathText) {
  const VstPath path(pathText);
  VstFileStream file(&path);
  // A file that cannot be opened is answered with true, so the filter keeps the path and its type.
  if (!file.open(kVstOpenRead)) return true;
  char head[16] = {};
  const int64_t got = file.read(head, sizeof head);
  file.close();
  // Asks for 13 bytes though 11 are compared: a file holding just the header text is not taken for
  // a list.
  return got >= 13 && std::memcmp(head, kSampleListHeader, kSampleListCompared) == 0;
}

// ---- Reading program material -------------------------------------------------------------

ProgramChunkStream::ProgramChunkStream() = default;
ProgramChunkStream::~ProgramChunkStream() {
  // The reader works on the file stream, so it goes before the file is closed.
  packed.reset();
  if (file) file->close();
}

bool ProgramChunkStream::open(const char* pathText, bool bank) {
  content = nullptr;
  // On a second open the old reader must be gone before the file it reads from is replaced. With
  // content cleared first, a failed open leaves no stale stream behind.
  packed.reset();
  if (!path.storeText(pathText)) return false;
  file = std::make_unique<VstFileStream>(&path);
  if (!file->open(kVstOpenRead)) return false;
  // Accepts the chunk without reading from it, so the packed reader below goes on from the place
  // where the codec left the file.
  const auto atChunk = [](VstFileStream&, int32_t) { return true; };
  const bool found = bank ? ProgramBankFile::readBank(*file, acceptedId, atChunk)
                          : ProgramBankFile::readProgram(*file, acceptedId, atChunk);
  if (!found) {
    file->close();
    return false;
  }
  packed = std::make_unique<VstPackedStreamReader>(file.get());
  content = packed->contentStream();
  if (content) content->setByteOrder(1);
  return content != nullptr;
}

namespace program_scan {

bool readPathMarker(VstFileStream& in, CmStr& out) {
  const int64_t at = in.tell();
  int32_t tag = 0;
  int32_t count = 0;
  // The count must fit in the bytes left. If this is no marker, the position is put back, so the
  // caller can read something else there.
  if (!in.readInt32(&tag) || static_cast<uint32_t>(tag) != kPathTag || !in.readInt32(&count) || count <= 0 ||
      count > in.size() - in.tell()) {
    in.seek(at, 0);
    return false;
  }
  char text[kPathMarkerLimit + 1] = {};
  const int32_t kept = std::min(count, kPathMarkerLimit);
  if (!in.readFully(text, kept)) return false;
  // Passes the part that did not fit, so the stream stands behind the marker: of 2000 characters
  // 1023 are kept and 977 skipped.
  in.seek(count - kept, 1);
  out = text;
  return true;
}

// Works in three ways. With a list, the record's samples and direct sub-programs become nodes
// under the parent. With a parent alone, the record itself becomes one node, which is returned.
// With neither, the record is only checked and passed over, as happens below the first level. `ok`
// tells success, since null is also a valid result.
BrowserNode* scanRecord(VstFileStream& in, BrowserNode* parent, CmArray* children, int32_t depth, bool& ok) {
  ok = false;
  const int64_t start = in.tell();
  RecordReader read(in);
  uint32_t tag = 0;
  uint32_t size = 0;
  if (!read.get(tag) || tag != kProgramTag || !read.get(size)) return nullptr;
  // The size counts from behind the tag and the size field: a record at 0 with size 100 ends at
  // 108. A size beyond the stream is cut to the stream's end.
  const int64_t end = std::min<int64_t>(in.tell() + size, in.size());
  const auto fail = [&]() -> BrowserNode* {
    seekWithin(in, end);
    return nullptr;
  };
  int32_t version = 0;
  // The depth limit keeps a damaged file from driving the recursion on without end.
  if (depth > kMaxDepth || !read.get(version) || version < kOldestVersion) return fail();
  read.skip(4);
  const int32_t zones = read.int32();
  const int32_t kids = read.int32();
  read.skip(12);
  int32_t blocks = 8;
  int32_t groups = 16;
  // Records before 4108 always have 8 blocks and 16 groups. Their four bytes here are passed over,
  // so both forms go on at offset 40.
  if (version >= 4108) {
    blocks = read.int16();
    groups = read.int16();
  } else {
    read.skip(4);
  }
  if (!read.ok() || blocks < 0 || groups < 0) return fail();
  // With 8 blocks and 16 groups this is (16 + 64) * 4 + 8 = 328 bytes, which puts the name at
  // offset 368. The first four of them are the category pair that readRecordCategory fetches.
  const int64_t skipped = (int64_t{groups} + 8 * int64_t{blocks}) * 4 + 8;
  if (in.tell() + skipped + ProgramNode::kNameSize > end) return fail();
  in.seek(skipped, 1);
  char name[ProgramNode::kNameSize + 1] = {};
  if (!read.fixedText(name, sizeof name, ProgramNode::kNameSize) || start + kRecordHeaderSize > end) return fail();
  if (name[0] == 0) std::strcpy(name, "Default");
  // The zones start at a fixed distance from the tag, wherever reading the name ended.
  in.seek(start + kRecordHeaderSize, 0);
  // Counts are bounded by what the record's bytes can hold, so a damaged count cannot make the
  // scan loop long or list phantom entries.
  const int64_t room = end - in.tell();
  // With 100 bytes of room, at most 100 / 12 = 8 zones are believed.
  if (zones < 0 || kids < 0 || zones > room / kSmallestZoneRecord || kids > room / kRecordHeaderSize ||
      kids > ProgramNode::kMaxChildren)
    return fail();

  std::vector<std::string> sampleNames;
  if (zones > 0) {
    // One zone serves as scratch space for all of them; only the names are kept.
    Zone* zone = new (std::nothrow) Zone();
    if (!zone) return fail();
    bool read = true;
    for (int32_t i = 0; i < zones && read; ++i) {
      // A zone that reads well but runs past the record's end counts as damage too.
      read = ZoneRecord::read(*zone, in, false) && in.tell() <= end;
      if (read && children) sampleNames.emplace_back(zone->name);
    }
    zone->release();
    if (!read) return fail();
  }
  if (children) {
    // Added only after every zone was read, so a damaged zone leaves no sample nodes. The last
    // zone comes first in the list, each with its own zone number: 2, 1, 0 for three zones.
    for (int32_t i = zones - 1; i >= 0; --i)
      if (BrowserNode* sample = new (std::nothrow) VstSampleNode(parent, sampleNames[i].c_str(), i)) children->add(sample);
  }
  for (int32_t i = 0; i < kids; ++i) {
    bool childOk = false;
    // The parent is passed on only when listing, so a child node can exist only where there is a
    // list to take it.
    BrowserNode* child = scanRecord(in, children ? parent : nullptr, nullptr, depth + 1, childOk);
    if (!childOk || in.tell() > end) {
      // This child was not added yet and belongs to nobody else. Nodes added before it stay in the
      // list.
      cmRelease(child);
      return fail();
    }
    if (child) children->add(child);
  }
  // The sections after the sub-programs are the model's to read; the record's size passes them.
  seekWithin(in, end);
  ok = true;
  // The start offset is what lets the node find its record again later.
  return parent && !children ? newPatchNode(parent, name, start) : nullptr;
}

// Reads the bank's header, then the global section, then the programs one after the other. On
// failure the programs found so far stay in the list.
bool scanBank(VstFileStream& in, BrowserNode* parent, CmArray& children, CmStr& pathMarker) {
  RecordReader read(in);
  const int64_t start = in.tell();
  int32_t tag = 0;
  if (!read.get(tag) || !SamplerInstrument::acceptsBankTag(tag)) return false;
  read.skip(4);
  if (read.int32() < kOldestVersion || !read.ok()) return false;
  read.skip(4);
  const int32_t headerSize = read.int32();
  read.skip(36);
  int32_t count = read.int32();
  if (!read.ok() || headerSize < 0 || start + 8 + headerSize > in.size()) return false;
  // The header's size counts from behind its first 8 bytes. Seeking by it passes header fields
  // that are not read here.
  in.seek(start + 8 + headerSize, 0);
  const int64_t global = in.tell();
  int32_t globalSize = 0;
  if (!read.get(tag) || static_cast<uint32_t>(tag) != kGlobalTag || !read.get(globalSize) || globalSize < 0 ||
      global + 8 + globalSize > in.size())
    return false;
  // The marker is looked for only when the section reaches past its place: a global size of 816
  // ends exactly at 824 and has none, 817 is the least that is tried.
  if (globalSize + 8 > kGlobalMarkerAt) {
    in.seek(global + kGlobalMarkerAt, 0);
    readPathMarker(in, pathMarker);
  }
  // Seeks from the section's start, so it does not matter where the marker's reading stopped or
  // whether there was one.
  in.seek(global + 8 + globalSize, 0);
  for (int32_t i = 0; i < count; ++i) {
    // Ends the loop at the stream's end when a damaged count promises more programs than the bytes
    // can hold.
    if (in.size() - in.tell() < kRecordHeaderSize) return false;
    bool ok = false;
    BrowserNode* program = scanRecord(in, parent, nullptr, 0, ok);
    if (!ok) return false;
    if (program) children.add(program);
  }
  return true;
}

}  // namespace program_scan

// ---- Nodes ---------------------------------------------------------------------------------

VstPatchNode::VstPatchNode(BrowserNode* parent, const char* name, int64_t recordOffset)
    : BrowserNode(parent, name), recordOffset(recordOffset) {}

VstPatchNode::~VstPatchNode() {
  if (loaded) {
    // Drops what the program holds before the node gives up the reference it took in loadProgram.
    loaded->clear(false);
    cmRelease(loaded);
  }
}

HRESULT VstPatchNode::queryInterface(const GUID& iid, void** object) {
  // The casts matter: each interface is a base with an address of its own, and the caller uses the
  // pointer as exactly that interface.
  if (object && (answer(isEqualGUID(iid, IImportItem::kInterfaceId), static_cast<IImportItem*>(this), object, *this) ||
                 answer(isEqualGUID(iid, IProgramPatch::kInterfaceId), static_cast<IProgramPatch*>(this), object, *this)))
    return S_OK;
  return CmObject::queryInterface(iid, object);
}

bool VstPatchNode::openStream(ProgramChunkStream& stream) {
  // A patch has no file of its own, so the request climbs from parent to parent and fails at a
  // parent that is no patch. All nodes below one file thus count their record offsets in the same
  // content.
  return parent && parent->isKindOf("VstPatchNode") && static_cast<VstPatchNode*>(parent)->openStream(stream);
}

void VstPatchNode::populateChildren(CmArray& list) {
  ProgramChunkStream stream;
  if (!openStream(stream)) return;
  VstFileStream& in = *stream.records();
  if (in.seek(recordOffset, 0) != recordOffset) return;
  bool ok = false;
  program_scan::scanRecord(in, this, &list, 0, ok);
}

bool VstPatchNode::importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) {
  return import_items::importPatches(pending, remaining, options);
}

bool VstFileNode::importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) {
  return import_items::importFiles(pending, remaining, options);
}

bool VstBankNode::importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) {
  return import_items::importBanks(pending, remaining, options);
}

namespace {
// Listed, not played: the zones hold no samples until the program is imported; a zone whose
// sample was not found keeps saying so. They are not marked released: a copy of the program
// goes through its record, which would carry that mark into the instrument, and the imported
// zones would never open their samples.
void releaseListedSamples(ProgramNode& program) {
  ZoneIterator walk(&program);
  while (Zone* zone = walk.next()) {
    // Noted before the release, because the mark has to be set again after it.
    const bool missing = zone->sample == nullptr && zone->isSampleWanted();
    zone->releaseSample(false);
    if (missing) zone->stateFlags |= Zone::kSampleWanted;
  }
}
}  // namespace

// Reads the program once and keeps it; the pointer returned is borrowed from the node. It needs an
// instrument with a sample manager and gives null without one.
ProgramNode* VstPatchNode::loadProgram() {
  if (loaded) return loaded;
  SamplerInstrument* instrument = importInstrumentOf(this);
  SampleManager* manager = instrument ? instrument->getSampleManager() : nullptr;
  if (!manager) return nullptr;
  ProgramChunkStream stream;
  if (!openStream(stream)) return nullptr;
  VstFileStream& in = *stream.records();
  if (in.seek(recordOffset, 0) != recordOffset) return nullptr;
  CmRef<ProgramNode> program(new (std::nothrow) ProgramNode(manager));
  if (!program) return nullptr;
  // A record that fails midway leaves a partly filled program, which is cleared before its last
  // reference goes.
  if (!program->readRecord(in)) {
    program->clear(false);
    return nullptr;
  }
  auto* file = static_cast<VstFileNode*>(findKind("VstFileNode"));
  // A program file's own record is followed by the place it was saved at.
  CmStr marker;
  // Must come straight after readRecord, while the stream stands at the record's end. Only the
  // file's own record has the marker there, and a folder that is already known is not replaced.
  if (file == this && file->savedFolder().isEmpty() && program_scan::readPathMarker(in, marker))
    file->setSavedFolder(marker);
  sample_preview::markMissingSamples(*program);
  if (instrument->getEditorInterface()) {
    // The manager points at this program only while its samples are located; it is set back to
    // null below, before the function returns.
    manager->setScanRoot(program.get());
    // A category given to the node before its program loaded is the program's from now on.
    if (category.category == -100) {
      // Begins with the pair from the record. readFileCategory replaces it when the file has an
      // answer, and otherwise leaves it standing.
      ProgramCategoryRef pair{static_cast<int16_t>(program->category), static_cast<int16_t>(program->subCategory)};
      readFileCategory(pair);
      category = pair;
    }
    program->category = static_cast<uint16_t>(category.category);
    program->subCategory = static_cast<uint16_t>(category.subCategory);
    if (file && file->pathText() && file->pathText()[0])
      instrument->locateProgramSamples(VstPath(file->pathText()), VstPath(file->savedFolder().text()));
    manager->setScanRoot(nullptr);
  }
  // Comes after the search for samples, so that a zone still without one is known to be missing
  // it.
  releaseListedSamples(*program);
  loaded = program.get();
  // This reference is the node's own; the one held by `program` ends with this function.
  loaded->addRef();
  return loaded;
}

namespace {
// The category pair at its place in a program record (offset 40 from the record's tag).
bool readRecordCategory(VstPatchNode& node, ProgramCategoryRef& out) {
  ProgramChunkStream stream;
  if (!node.openStream(stream)) return false;
  VstFileStream& in = *stream.records();
  // Tag, size, version and a skipped field take 16 bytes, the two counts 8, the next skip 12 and
  // the block and group numbers 4, which makes 40.
  const int64_t at = node.getRecordOffset() + 40;
  return in.seek(at, 0) == at && in.readInt16(&out.category) && in.readInt16(&out.subCategory);
}

// Answers without opening the file. The node's own pair wins; otherwise the loaded program's pair
// is taken and remembered.
bool cachedOrLoaded(VstPatchNode& node, ProgramCategoryRef& out) {
  if (node.cachedCategory().category != -100) {
    out = node.cachedCategory();
    return true;
  }
  if (ProgramNode* program = node.getLoadedProgram()) {
    out = {static_cast<int16_t>(program->category), static_cast<int16_t>(program->subCategory)};
    node.setCachedCategory(out);
    return true;
  }
  return false;
}

// Sets both places together, because cachedOrLoaded asks only the node's pair once that is known.
void storeInLoaded(VstPatchNode& node, const ProgramCategoryRef& pair) {
  node.setCachedCategory(pair);
  if (ProgramNode* program = node.getLoadedProgram()) {
    program->category = static_cast<uint16_t>(pair.category);
    program->subCategory = static_cast<uint16_t>(pair.subCategory);
  }
}
}  // namespace

HRESULT VstPatchProgramNode::queryInterface(const GUID& iid, void** object) {
  if (object && answer(isEqualGUID(iid, IProgramCategory::kInterfaceId), static_cast<IProgramCategory*>(this), object, *this))
    return S_OK;
  return VstPatchNode::queryInterface(iid, object);
}

bool VstPatchProgramNode::getCategory(ProgramCategoryRef& out) {
  if (cachedOrLoaded(*this, out)) return true;
  // On failure the node's own pair stays at -100, so the next call tries the file again.
  if (!readRecordCategory(*this, out)) return false;
  category = out;
  return true;
}

// Changes the node and its loaded program only; the bank file is not written.
bool VstPatchProgramNode::setCategory(const ProgramCategoryRef& pair) {
  storeInLoaded(*this, pair);
  return true;
}

VstFileNode::VstFileNode(BrowserNode* parent, const FPath& source) : VstPatchNode(parent, nullptr, 0), path(clonePath(&source)) {
  // Without a copy of the path the node stays nameless and untyped, and the methods below test for
  // that.
  if (!path) return;
  name = path->getName().text();
  // Settled once here, so that type name and icon follow the extension even when the source path
  // came without a type.
  path->setFileType(fileTypeOfPath(*path));
  CmStr full;
  if (path->getPath(full)) text.storeText(full.text());
}

VstFileNode::~VstFileNode() { cmRelease(path); }

bool VstFileNode::replacePath(const FPath& newPath) {
  // Copied before the old path is released: a failed copy changes nothing, and the new path may
  // even be the node's own. The node's name stays as it is.
  FPath* copy = clonePath(&newPath);
  if (!copy) return false;
  cmRelease(path);
  path = copy;
  path->setFileType(fileTypeOfPath(*path));
  CmStr full;
  if (path->getPath(full)) text.storeText(full.text());
  return true;
}

const char* VstFileNode::getTypeName() {
  if (!path) return "File";
  const char* described = path->getFileType().getName();
  // The unknown type has an empty name and is shown as "File".
  return described && described[0] ? described : "File";
}

CmObject* VstPatchNode::getIcon() { return node_icons::namedIcon(node_icons::kProgram); }

CmObject* VstFileNode::getIcon() { return path ? node_icons::iconForPath(*path) : nullptr; }

CmObject* VstBankNode::getIcon() { return node_icons::iconForType(browser_types::effectBank()); }

void VstFileNode::getDescription(CmStr& out) {
  FileNode::describeFile(path, name, out);
  // Shows a category only when it is already known; asking for a description does not read the
  // file for one. The pair {3, 3} adds "Category: Bass - E.Bass".
  if (category.category == -100) return;
  const char* main = getCategoryName(category.category, false);
  const char* sub = getSubCategoryName(category, false);
  char line[320];
  std::snprintf(line, sizeof line, "\nCategory: %s - %s", main ? main : "?", sub ? sub : "?");
  out.append(line);
}

namespace {
// The leaf name without its extension.
void nameWithoutExtension(FPath* path, CmStr& name) {
  // Uses a separate string, so the name keeps the full leaf name when no shorter one can be had.
  CmStr bare;
  if (path && path->getNameWithoutExtension(bare, false)) name = bare;
}
}  // namespace

VstProgramNode::VstProgramNode(BrowserNode* parent, const FPath& path) : VstFileNode(parent, path) {
  // The parameter hides the member of the same name; `this->` picks the node's own copy, which may
  // be null.
  nameWithoutExtension(this->path, name);
}

HRESULT VstProgramNode::queryInterface(const GUID& iid, void** object) {
  if (object && answer(isEqualGUID(iid, IProgramCategory::kInterfaceId), static_cast<IProgramCategory*>(this), object, *this))
    return S_OK;
  return VstFileNode::queryInterface(iid, object);
}

void VstProgramNode::populateChildren(CmArray& list) {
  // Tested before the file is opened. Banks do not ask for this setting and list their programs
  // regardless.
  if (isNoExpand()) return;
  ProgramChunkStream stream;
  if (!openStream(stream)) return;
  VstFileStream& in = *stream.records();
  // The file's own record begins where its content begins; the offset is kept for later seeks to
  // it.
  recordOffset = in.tell();
  bool ok = false;
  program_scan::scanRecord(in, this, &list, 0, ok);
  // Only a complete scan leaves the stream at the record's end, where the marker follows.
  if (ok) program_scan::readPathMarker(in, pathMarker);
}

bool VstProgramNode::getCategory(ProgramCategoryRef& out) {
  if (cachedOrLoaded(*this, out)) return true;
  if (!readProgramCategory(text, out)) return false;
  category = out;
  return true;
}

bool VstProgramNode::readFileCategory(ProgramCategoryRef& out) {
  // Reads into a pair of its own, because loadProgram passes one that already holds the record's
  // category and must survive a failure.
  ProgramCategoryRef read;
  if (text.isEmpty() || !readProgramCategory(text, read)) return false;
  out = read;
  return true;
}

bool VstProgramNode::setCategory(const ProgramCategoryRef& pair) {
  // The memory side changes first and stays changed even if the file cannot be written; the result
  // tells only about the file.
  storeInLoaded(*this, pair);
  // A node without a path text has no file to write, so the change in memory is enough.
  if (text.isEmpty()) return true;
  uint16_t stored[2] = {static_cast<uint16_t>(pair.category), static_cast<uint16_t>(pair.subCategory)};
  return SamplerInstrument::programFileCategoryOf(text, stored, true, acceptedId);
}

VstBankNode::VstBankNode(BrowserNode* parent, const FPath& path) : VstFileNode(parent, path) {
  nameWithoutExtension(this->path, name);
}

void VstBankNode::populateChildren(CmArray& list) {
  ProgramChunkStream stream;
  if (!openStream(stream)) return;
  // The scan's result is not needed: the programs read before a damaged one are still listed.
  program_scan::scanBank(*stream.records(), this, list, pathMarker);
}
