// Category tables, favourite names and the category index of content archives.
#include "browser/ProgramCategories.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "browser/VstArchiveFileSystem.h"
#include "engine/model/ProgramCategoryLookup.h"
#include "framework/core/CmDate.h"
#include "framework/core/FMessage.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FFileArchive.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "plugin/PluginEntry.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstPath.h"

namespace {
// Shared by both tables below. In kCategories the number is the category's own; in kSubCategories
// it is the category the row belongs to, so there it repeats.
struct CategoryRow {
  int16_t number;
  const char* name;
  const char* shortName;
};

// Searched by number, never indexed by it: the row for -1 comes first, so category 3 stands at
// position 4.
constexpr CategoryRow kCategories[] = {
    {-1, "All", "All"},           {0, "-", "-"},
    {1, "Favorites", "FAV"},      {2, "Accordion", "ACD"},
    {3, "Bass", "BS"},            {4, "Brass", "BRS"},
    {5, "Chrom. Perc.", "CPc"},   {6, "Combination", "CBM"},
    {7, "Drum&Perc", "DRM"},      {8, "Ethnic", "ETH"},
    {9, "Guitar", "GIT"},         {10, "Keyboard", "KEY"},
    {11, "MusicalFX", "MFX"},     {12, "Organ", "ORG"},
    {13, "Piano", "PNO"},         {14, "SoundFX", "SFX"},
    {15, "Strings", "STR"},       {16, "Synth Comp", "Sco"},
    {17, "Synth Lead", "Sld"},    {18, "Synth Pad", "Spd"},
    {19, "Vocal", "VOX"},         {20, "WoodWind", "WOD"},
};

// A row's sub-category number is its position among the rows of its category; -2 ends the table.
constexpr CategoryRow kSubCategories[] = {
    {1, "Favorite", "Fav"},
    {1, "Loops", "LPs"},
    {1, "Fav 1", "Fv1"},
    {1, "Fav 2", "Fv2"},
    {1, "Fav 3", "Fv3"},
    {1, "Fav 4", "Fv4"},
    {1, "Fav 5", "Fv5"},
    {3, "Favorite", "Fav"},
    {3, "Loops", "LPs"},
    {3, "A.Bass", "Abs"},
    {3, "E.Bass", "Ebs"},
    {3, "Synth.B", "Sbs"},
    {12, "Favorite", "Fav"},
    {12, "Loops", "LPs"},
    {12, "Electric", "Elc"},
    {12, "Pipe", "Pip"},
    {13, "Favorite", "Fav"},
    {13, "Loops", "LPs"},
    {13, "A.Piano", "Ap"},
    {13, "E.Grand", "Egr"},
    {10, "Favorite", "Fav"},
    {10, "Loops", "LPs"},
    {10, "Clavi", "Clv"},
    {10, "E.Piano", "Ep"},
    {10, "Harpsichord", "Hrp"},
    {9, "Favorite", "Fav"},
    {9, "Loops", "LPs"},
    {9, "A.Guitar", "Agt"},
    {9, "Dist.Guitar", "Dgt"},
    {9, "E.Guitar", "Egt"},
    {9, "Ethnic", "Eth"},
    {9, "Plucked", "Plk"},
    {20, "Favorite", "Fav"},
    {20, "Loops", "LPs"},
    {20, "Bassoon", "Bsn"},
    {20, "Clarinet", "Cla"},
    {20, "E.Horn", "Ehn"},
    {20, "Ethnic", "Eth"},
    {20, "Flute", "Flu"},
    {20, "Oboe", "Obo"},
    {20, "Saxophone", "Sax"},
    {7, "Favorite", "Fav"},
    {7, "Loops", "LPs"},
    {7, "DrumElectric", "DrE"},
    {7, "DrumKits", "DrK"},
    {7, "DrumMenues", "DrM"},
    {7, "Percussion", "Prc"},
    {7, "BassDrum", "Bd"},
    {7, "SnareDrum", "Sn"},
    {7, "Toms", "Tom"},
    {7, "HiHats", "HH"},
    {7, "Cymbals", "Cym"},
    {7, "Loops2", "LP2"},
    {7, "Loops3", "LP3"},
    {14, "Favorite", "Fav"},
    {14, "Loops", "LPs"},
    {14, "Nature", "Nat"},
    {14, "Synth", "Syn"},
    {11, "Favorite", "Fav"},
    {11, "Loops", "LPs"},
    {11, "Hit&Stab", "Hit"},
    {11, "Motion", "Mot"},
    {6, "Favorite", "Fav"},
    {6, "Loops", "LPs"},
    {6, "Seq", "Seq"},
    {6, "Split", "Spl"},
    {19, "Favorite", "Fav"},
    {19, "Loops", "LPs"},
    {19, "Adlibs", "Adl"},
    {19, "Choir", "Cho"},
    {19, "FX", "Fx"},
    {19, "Spoken", "Spk"},
    {2, "Favorite", "Fav"},
    {2, "Loops", "LPs"},
    {2, "Accordion", "Acd"},
    {2, "Harmonica", "Hrm"},
    {8, "Favorite", "Fav"},
    {8, "Loops", "LPs"},
    {0, "-", "-"},
    {5, "Favorite", "Fav"},
    {5, "Loops", "LPs"},
    {5, "Bell", "Bel"},
    {5, "Mallet", "Mlt"},
    {5, "Percussion", "Prc"},
    {5, "Timpani", "Tim"},
    {17, "Favorite", "Fav"},
    {17, "Loops", "LPs"},
    {17, "Hard", "Hrd"},
    {17, "Soft", "Sft"},
    {18, "Favorite", "Fav"},
    {18, "Loops", "LPs"},
    {18, "Choir", "Cho"},
    {18, "Bright", "Bri"},
    {18, "Moving", "Mov"},
    {18, "Soft", "Sft"},
    {18, "Soundscape", "Ssc"},
    {16, "Favorite", "Fav"},
    {16, "Loops", "LPs"},
    {16, "Hard", "Hrd"},
    {16, "Pulsating", "Pul"},
    {16, "Soft", "Sft"},
    {16, "SynPoly", "Spl"},
    {16, "Techno Synth", "Tsy"},
    {15, "Favorite", "Fav"},
    {15, "Loops", "LPs"},
    {15, "Bass", "Bas"},
    {15, "Cello", "Cel"},
    {15, "Ensemble", "Ens"},
    {15, "Viola", "Vio"},
    {15, "Violin", "Vln"},
    {15, "Synth", "Syn"},
    {4, "Favorite", "Fav"},
    {4, "Loops", "LPs"},
    {4, "FrenchHorn", "Fho"},
    {4, "Section", "Sec"},
    {4, "Synth", "Syn"},
    {4, "Trombone", "Trb"},
    {4, "Trumpet", "Trp"},
    {4, "Tuba", "Tub"},
    {-2, nullptr, nullptr},
};

// The slots stand for sub-categories 2 to 6 of category 1, which are the rows "Fav 1" to "Fav 5"
// of the table above.
constexpr int32_t kUserSlots = 5;
// Counts the closing NUL, so a name keeps at most 127 characters.
constexpr int32_t kUserSlotSize = 128;
// All zero at start. A slot whose first byte is 0 has no user text, and getSubCategoryName then
// falls through to the table's name.
char gUserNames[kUserSlots][kUserSlotSize] = {};

constexpr const char* kIndexFile = "patchcategories.bin";

// The one form in which index names are kept and compared: "\Bass\a.fxp" and "/Bass/a.fxp" both
// become "Bass/a.fxp". Null becomes the empty name. Letter case is kept, so a lookup has to match
// it.
std::string slashed(const char* text) {
  std::string out = text ? text : "";
  std::replace(out.begin(), out.end(), '\\', '/');
  while (!out.empty() && out.front() == '/') out.erase(out.begin());
  return out;
}

// When this fails, loadIndex has nothing to compare its cache copy with and takes the index from
// the archive.
bool timeOf(FFileArchive& archive, const char* inner, CmTime& out) {
  FPath path = archiveInnerPath(inner);
  return archive.getFileTimes(path, &out, nullptr);
}

// The loose file beside the archive that overrides an entry, or null.
FPath* looseFileOf(FFileArchive& archive, const char* inner) {
  FFileArchiveNode* node = archive.findNode(archiveInnerPath(inner));
  return node && node->isReplaced() ? node->getAttachedPath() : nullptr;
}

// Takes looseFileOf's result as it comes: null, meaning the entry is not replaced, gives false and
// leaves the time unset.
bool looseTime(FPath* loose, CmTime& out) {
  if (!loose) return false;
  FNPath file(loose->fullText().text(), FPath::kFile);
  return FNFileSystem::instance()->getFileTimes(file, &out, nullptr);
}

// Brings the listener's lookup into the plain function form that setProgramCategoryLookup takes.
// The two outputs are written only when the index knows the path.
bool lookupHook(const VstPath& path, int16_t& category, int16_t& subCategory) {
  ProgramCategoryRef pair;
  if (!lookupCategory(path, pair)) return false;
  category = pair.category;
  subCategory = pair.subCategory;
  return true;
}
}  // namespace

// The "not known yet" category -100 has no row and so gives null, like any other number outside
// the table. The text returned is a literal that callers must not free.
const char* getCategoryName(int32_t category, bool shortName) {
  for (const CategoryRow& row : kCategories)
    if (row.number == category) return shortName ? row.shortName : row.name;
  return nullptr;
}

const char* getSubCategoryName(const ProgramCategoryRef& pair, bool shortName) {
  // Tested before the category, so the answer is "All" even for a category the tables lack.
  if (pair.subCategory == -1) return "All";
  // A user text stands for the long and the short name alike.
  if (pair.category == 1 && pair.subCategory >= 2 && pair.subCategory < 2 + kUserSlots &&
      gUserNames[pair.subCategory - 2][0] != 0)
    return gUserNames[pair.subCategory - 2];
  // Counts only the rows of the wanted category. For {13, 2} it passes "Favorite" at 0 and "Loops"
  // at 1 and stops at "A.Piano". Reordering rows within a category therefore changes what stored
  // numbers mean, while moving a whole category's block does not.
  int32_t position = 0;
  for (const CategoryRow* row = kSubCategories; row->number != -2; ++row) {
    if (row->number != pair.category) continue;
    if (position == pair.subCategory) return shortName ? row->shortName : row->name;
    ++position;
  }
  return nullptr;
}

// Uses the low 32 bits: 196610 is 3 * 65536 + 2 and gives {3, 2}. The casts to 16 bits turn a half
// of 0xffff back into -1.
ProgramCategoryRef categoryOfCode(int64_t code) {
  const uint32_t low = static_cast<uint32_t>(code);
  return {static_cast<int16_t>(low >> 16), static_cast<int16_t>(low & 0xffff)};
}

// The sub-category is widened as unsigned so that a negative one does not take 1 from the
// category: {3, -1} gives 196608 + 65535 = 262143, which categoryOfCode splits into {3, -1} again.
int64_t codeOfCategory(const ProgramCategoryRef& pair) {
  return static_cast<int64_t>(pair.category) * 65536 + static_cast<uint16_t>(pair.subCategory);
}

std::string categoryCodeText(int64_t code) {
  // Answered before the tables are asked, which both have a "-" row for category 0 and would give
  // "- - -".
  if (code == 0) return "(No category)";
  const ProgramCategoryRef pair = categoryOfCode(code);
  const char* category = getCategoryName(pair.category, false);
  const char* sub = getSubCategoryName(pair, false);
  // Holds the longest user text: "Favorites - " has 12 characters, and 127 more and the NUL make
  // 140.
  char text[160];
  if (category && sub) std::snprintf(text, sizeof text, "%s - %s", category, sub);
  else std::snprintf(text, sizeof text, "? Unknown Category: %d,%d", pair.category, pair.subCategory);
  return text;
}

// Valid sub-category numbers run from 0 to this count less one; for category 3 the count is 5. A
// category without rows gives 0.
int32_t countSubCategories(int32_t category) {
  int32_t count = 0;
  for (const CategoryRow* row = kSubCategories; row->number != -2; ++row) count += row->number == category;
  return count;
}

// Leaves out the closing -2 row.
int32_t subCategoryRowCount() { return static_cast<int32_t>(std::size(kSubCategories)) - 1; }

const char* setUserCategoryName(int32_t slot, const char* text) {
  if (slot < 0 || slot >= kUserSlots || !text) return nullptr;
  const size_t length = std::strlen(text);
  // An empty text keeps 0 characters, which clears the slot and brings the table's name back.
  const size_t kept = std::min<size_t>(length, kUserSlotSize - 1);
  std::memcpy(gUserNames[slot], text, kept);
  gUserNames[slot][kept] = 0;
  // Steps by the full length, not the kept one: of a 200-character text 127 are stored, yet the
  // result lies 201 bytes on, at the start of the next text.
  return text + length + 1;
}

// --- VsPatchCategoryIndex ----------------------------------------------------------------------

void VsPatchCategoryIndex::addEntry(const char* name, const ProgramCategoryRef& pair) {
  // Duplicates are not looked for. When a name is added twice, lookup answers with the first pair.
  entries.push_back({slashed(name), pair});
}

// Leaves the output alone when the name is not found.
bool VsPatchCategoryIndex::lookup(const char* name, ProgramCategoryRef& out) const {
  const std::string key = slashed(name);
  for (const Entry& entry : entries) {
    if (entry.name != key) continue;
    out = entry.pair;
    return true;
  }
  return false;
}

// Takes out every entry of that name; if a duplicate stayed behind, lookup would go on finding it.
bool VsPatchCategoryIndex::removeEntry(const char* name) {
  const std::string key = slashed(name);
  const size_t before = entries.size();
  entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == key; }),
                entries.end());
  return entries.size() != before;
}

bool VsPatchCategoryIndex::read(FStream& stream) {
  // The same setting as in write, so both sides agree on the byte order whatever the stream was
  // set to before.
  stream.byteOrder = 0;
  uint32_t magic = 0;
  int32_t version = 0;
  if (!stream.readUInt32(magic) || !stream.readInt32(version) || magic != kMagic || version != kVersion) return false;
  int32_t count = 0;
  if (!stream.readInt32(count)) return false;
  // The header has been accepted by now. From here on a failure leaves the list empty instead of
  // holding the entries of an earlier read.
  entries.clear();
  if (count <= 0) return true;
  // Finds how many bytes are left by going to the end and back. With 49 left, 49 / 5 allows 9
  // entries, so a count of 10 is refused before memory is reserved for it.
  const int64_t at = stream.tell();
  const int64_t end = stream.seek(0, 2);
  if (at < 0 || end < at || stream.seek(at, 0) != at) return false;
  // A count the bytes left cannot hold is damage: nothing of such a file is believed.
  if (count > (end - at) / kMinEntrySize) return false;
  // Entries gather here and reach the member only after the last one was read, so a stream that
  // ends early never leaves half a list.
  std::vector<Entry> read;
  read.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    Entry entry;
    for (;;) {
      uint8_t c = 0;
      if (!stream.readUInt8(c)) return false;
      if (c == 0) break;
      // A name may also end with a line feed; a carriage return just before it is dropped.
      if (c == '\n') {
        if (!entry.name.empty() && entry.name.back() == '\r') entry.name.pop_back();
        break;
      }
      // Characters beyond the limit are read but not kept. Stopping instead would leave the stream
      // inside the name, and the category numbers would be taken from its text.
      if (static_cast<int32_t>(entry.name.size()) < kMaxNameLength) entry.name.push_back(static_cast<char>(c));
    }
    if (!stream.readInt16(entry.pair.category) || !stream.readInt16(entry.pair.subCategory)) return false;
    // A file may hold names with backslashes or a leading slash; lookup's key is normalised, so
    // the stored name has to be too.
    entry.name = slashed(entry.name.c_str());
    read.push_back(std::move(entry));
  }
  entries.swap(read);
  return true;
}

bool VsPatchCategoryIndex::write(FStream& stream) const {
  stream.byteOrder = 0;
  if (!stream.writeUInt32(kMagic) || !stream.writeInt32(kVersion) ||
      !stream.writeInt32(static_cast<int32_t>(entries.size())))
    return false;
  for (const Entry& entry : entries) {
    // The extra byte is the string's NUL, by which read finds the end of the name. "Bass/a.fxp"
    // takes 10 + 1 + 4 = 15 bytes with its two numbers.
    const int64_t size = static_cast<int64_t>(entry.name.size()) + 1;
    if (stream.write(entry.name.c_str(), size) != size) return false;
    if (!stream.writeInt16(entry.pair.category) || !stream.writeInt16(entry.pair.subCategory)) return false;
  }
  return true;
}

bool VsPatchCategoryIndex::writeToArchive(FFileArchive& archive) const {
  FPath inner = archiveInnerPath(kIndexFile);
  FStream* stream = archive.createStream(inner, FFileSystem::kWrite, nullptr);
  if (!stream) return false;
  // The result is kept aside so that the stream is closed after a failed write as well.
  const bool ok = write(*stream);
  archive.closeStream(stream);
  return ok;
}

// --- The listener ------------------------------------------------------------------------------

VsPatchCategoryListener& patchCategoryListener() {
  // Built at the first call; the language makes that happen once even when several threads arrive
  // together.
  static VsPatchCategoryListener listener;
  return listener;
}

VsPatchCategoryListener::~VsPatchCategoryListener() { clear(); }

// The map owns one reference to each index, which has to be given back before the pointers are
// dropped. It takes the lock itself.
void VsPatchCategoryListener::clear() {
  FScopedLock held(lock);
  for (auto& [name, index] : indexes) index->release();
  indexes.clear();
}

void VsPatchCategoryListener::attach(VstArchiveFileSystem* fileSystem) {
  // A listener moving to another file system leaves the old one first, or it would go on getting
  // that one's messages.
  if (attached && attached != fileSystem) attached->removeListener(this);
  attached = fileSystem;
  if (fileSystem) fileSystem->addListener(this);
  // The lookup function is installed only along with a file system; attaching null takes it away
  // again.
  setProgramCategoryLookup(fileSystem ? &lookupHook : nullptr);
}

// Not a pure query: it creates the cache folder when that is not there. The mount "Strings" gives
// "Strings.bin". On failure the output is untouched and loadIndex works without a cache.
bool VsPatchCategoryListener::cachePathOf(const char* mountName, std::string& out) {
  if (!mountName || !*mountName) return false;
  std::string leaf = mountName;
  leaf += ".bin";
  FNPath folder("Patch Categories", FNPath::kUserData, FPath::kFolder, nullptr, true);
  if (folder.folderText().isEmpty()) return false;
  FNFileSystem* files = FNFileSystem::instance();
  if (!files->folderExists(folder)) files->createFolder(folder);
  FNPath file(leaf.c_str(), folder, FPath::kFile);
  out = file.fullText().text();
  return true;
}

// Tries the cache copy, then the archive's index, which it copies to the cache. Entries outdated
// by loose files are removed last, after the copy was written, so the cache keeps the full index
// and the removal is worked out anew at each load.
bool VsPatchCategoryListener::loadIndex(FResourceArchive& archive, const char* mountName, VsPatchCategoryIndex& index) {
  FNFileSystem* files = FNFileSystem::instance();
  std::string cacheText;
  const bool haveCache = cachePathOf(mountName, cacheText);
  FNPath cache(cacheText.c_str(), FPath::kFile);
  CmTime archiveTime;
  const bool timed = timeOf(archive, kIndexFile, archiveTime);
  bool loaded = false;
  if (haveCache && files->exists(cache)) {
    CmTime cacheTime;
    // Times are compared in whole seconds, and an equal time still counts as current.
    if (timed && files->getFileTimes(cache, &cacheTime, nullptr) && cacheTime.getSeconds() >= archiveTime.getSeconds()) {
      if (FStream* stream = files->openStream(cache, FFileSystem::kRead | FFileSystem::kShareRead, nullptr)) {
        loaded = index.read(*stream);
        files->closeStream(stream);
      }
    }
    // Reached when the copy is older than the index, has no time to compare or did not read
    // properly. It is removed even if the archive then offers nothing to replace it.
    if (!loaded) files->removeFile(cache);
  }
  if (!loaded) {
    FPath inner = archiveInnerPath(kIndexFile);
    if (!archive.exists(inner)) return false;
    FStream* stream = archive.openStream(inner, FFileSystem::kRead | FFileSystem::kShareRead, nullptr);
    if (!stream) return false;
    loaded = index.read(*stream);
    archive.closeStream(stream);
    if (!loaded) return false;
    if (haveCache) {
      if (FStream* out = files->createStream(cache, FFileSystem::kWrite, nullptr)) {
        const bool written = index.write(*out);
        files->closeStream(out);
        // A copy cut short would be newer than the archive's index and be tried first at the next
        // load.
        if (!written) files->removeFile(cache);
      }
    }
  }
  // Programs replaced by loose files beside the archive may have changed their category.
  CmTime indexTime;
  // The index itself may be replaced by a loose file; its time then decides which programs are
  // newer than it.
  const bool indexLoose = looseTime(looseFileOf(archive, kIndexFile), indexTime);
  // Names are collected first because removeEntry changes the very list this loop walks.
  std::vector<std::string> stale;
  for (const VsPatchCategoryIndex::Entry& entry : index.getEntries()) {
    CmTime programTime;
    if (!looseTime(looseFileOf(archive, entry.name.c_str()), programTime)) continue;
    // An index inside the archive cannot know of a replaced program, so the entry goes. A loose
    // index keeps it unless the program is newer. For a removed entry readProgramCategory goes on
    // to the program file.
    if (!indexLoose || programTime.getSeconds() > indexTime.getSeconds()) stale.push_back(entry.name);
  }
  for (const std::string& name : stale) index.removeEntry(name.c_str());
  return true;
}

// Returns 1 for the two messages it knows, even when there was nothing to do, and 0 for others.
int32_t VsPatchCategoryListener::handleMessage(FMessage& message) {
  if (message.isMessage("Vst File System Killed")) {
    if (attached) attached->removeListener(this);
    attached = nullptr;
    // Lookups from the engine are switched off before the indexes go.
    setProgramCategoryLookup(nullptr);
    clear();
    return 1;
  }
  if (!message.isMessage("Vst File System Changed")) return 0;
  const char* token = message.getString("token");
  if (!token || !*token || message.getInt("created") != 0) return 1;
  if (message.getInt("mounted") != 0) {
    VstArchiveFileSystem* files = attached ? attached : getArchiveFileSystem();
    CmRef<FResourceArchive> archive(files ? files->findArchive(token) : nullptr);
    if (!archive) return 1;
    CmRef<VsPatchCategoryIndex> index(new (std::nothrow) VsPatchCategoryIndex);
    // Files are read before the lock is taken, so lookups do not wait for them. A mount without a
    // usable index leaves the map as it was.
    if (!index || !loadIndex(*archive, token, *index) || index->isEmpty()) return 1;
    FScopedLock held(lock);
    // A new token gets a null slot here; a token mounted again has its old index released. detach
    // then hands the reference over to the map.
    VsPatchCategoryIndex*& slot = indexes[token];
    cmRelease(slot);
    slot = index.detach();
    return 1;
  }
  // Neither created nor mounted: the archive is gone, and its index goes with it.
  FScopedLock held(lock);
  auto at = indexes.find(token);
  if (at != indexes.end()) {
    at->second->release();
    indexes.erase(at);
  }
  return 1;
}

bool VsPatchCategoryListener::hasIndex(const char* mountName) {
  FScopedLock held(lock);
  return mountName && indexes.count(mountName) != 0;
}

bool VsPatchCategoryListener::lookupCategory(const VstPath& path, ProgramCategoryRef& out) {
  const char* text = path.textPointer();
  if (!VstArchiveFileSystem::isArchiveAddress(text)) return false;
  const char* host = std::strstr(text, "://") + 3;
  const char* slash = std::strchr(host, '/');
  const std::string mount(host, static_cast<size_t>(slash - host));
  // Held until the index has answered, because an unmount on another thread could release it in
  // between.
  FScopedLock held(lock);
  auto at = indexes.find(mount);
  return at != indexes.end() && at->second->lookup(slash + 1, out);
}

bool lookupCategory(const VstPath& path, ProgramCategoryRef& out) {
  return patchCategoryListener().lookupCategory(path, out);
}

bool readProgramCategory(const VstPath& path, ProgramCategoryRef& out) {
  // A hit here spares opening the program file.
  if (lookupCategory(path, out)) return true;
  uint16_t pair[2] = {};
  const int32_t own = pluginUniqueId();
  // The false asks for reading only; setCategory in the program file node passes true to store a
  // pair. The values come back unsigned, and the casts below restore negative ones such as -1.
  if (!SamplerInstrument::programFileCategoryOf(path, pair, false,
                                                [own](int32_t id) { return SamplerInstrument::acceptsProgramIdOf(id, own); }))
    return false;
  out.category = static_cast<int16_t>(pair[0]);
  out.subCategory = static_cast<int16_t>(pair[1]);
  return true;
}
