// SampleManager: zones, shared paths and streams, settings, RAM preload and the sample search.
#include "engine/model/SampleManager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dsp/EngineMemoryPool.h"
#include "engine/model/ModelHost.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"
#include "engine/stream/StreamingEngine.h"
#include "platform/system/Sync.h"
#include "support/VstPath.h"

// Keeps zones, file paths and streams shared by reference counts, and finds files for zones that
// have none open. A zone takes a stream with acquireSample, hands its set-up to configureSample,
// must go on with whichever stream that returns, and ends with releaseSample. A stream that loses
// its last zone waits in the retired list before the manager drops it. Changes of rate or preload
// length stop the worker and hold the listed streams while zones rebuild. The searches all run
// through searchMissing and differ just in the candidate file they propose for a zone.
std::atomic<bool> SampleManager::preloadRanFlag{false};

// A node of the path list, which owns one reference to its path for as long as the node exists.
// That reference is why a path nobody else uses still has a count of 1.
struct SampleManager::PathEntry {
  VstPath* path;
  PathEntry* next;
};

// One stream and the zones that play from it.
struct SampleManager::SampleEntry {
  SampleStream* stream;
  VstPath* path;  // the shared path entry, one reference
  // The set-up last applied to the stream; it means something only once configured is true.
  SampleSetup setup;
  // False from addSample until the first set-up is applied, so the first zone to configure a new
  // stream never has to compare with the default values.
  bool configured;
  // The number of zones on this stream. It is separate from the stream's own reference count,
  // which retired entries and temporary holds also raise.
  int32_t users;
  SampleEntry* next;
};

namespace {

// The wait between holding the streams and rebuilding them, which lets renders that are already
// inside a stream get out.
constexpr int32_t kPreloadSettleMs = 500;
// While the preload grows, the budget is measured again after this many zones, since the blocks
// just built have used up memory.
constexpr int32_t kRegrantEvery = 50;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// A stored path's folder components: both separators count, empty parts drop out.
std::vector<std::string> components(const std::string& text) {
  // An example: "/Kits//Drums\kick.wav" gives Kits, Drums, kick.wav. The leading slash is lost, so
  // a caller that rebuilds an absolute path has to put it back.
  std::vector<std::string> parts;
  std::string part;
  for (const char c : text) {
    if (isSeparator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The text before the last separator, without that separator. A bare file name and a file directly
// below "/" both give an empty text, so callers can't tell these two apart.
std::string folderOfText(const char* text) {
  const std::string s = text != nullptr ? text : "";
  size_t at = s.find_last_of("/\\");
  return at == std::string::npos ? std::string() : s.substr(0, at);
}

bool fileExists(const std::string& text) {
  // An empty text is how a candidate function says it has no proposal, so it is answered before a
  // path is built.
  if (text.empty()) return false;
  VstPath path(text.c_str());
  return path.exists();
}

// The last element of a stored path after either separator.
std::string fileNameOf(const char* text) {
  const std::string s = text != nullptr ? text : "";
  const size_t at = s.find_last_of("/\\");
  return at == std::string::npos ? s : s.substr(at + 1);
}

// Every zone below the node, in the walk order of the zone iterator.
template <typename Visit>
void forEachZone(ProgramNode* node, Visit&& visit) {
  // A null node counts as an empty tree. The visitor returns true to go on and false to end the
  // whole walk.
  if (node == nullptr) return;
  ZoneIterator walk(node);
  while (Zone* zone = walk.next()) {
    if (!visit(zone)) return;
  }
}

bool zoneHasPath(const Zone* zone) { return zone->samplePath != nullptr && !zone->samplePath->isEmpty(); }

bool zoneFileExists(const Zone* zone) { return zoneHasPath(zone) && zone->samplePath->exists(); }

// A zone counts as missing when it has no open sample and its wanted flag is set; with all, the
// flag is not needed.
bool missingZone(const Zone* zone, bool all) {
  return zone->sample == nullptr && ((zone->stateFlags & Zone::kSampleWanted) != 0 || all);
}

// The walk every search shares: it counts the missing zones, asks candidateOf for a file for
// each one with a path (an empty text: none), and gives a zone whose candidate exists that file.
// True when no counted zone stayed missing.
template <typename Candidate>
bool searchMissing(ProgramNode* root, ModelHost* host, bool all, const volatile int32_t* cancel,
                   SearchProgress* progress, Candidate&& candidateOf) {
  int32_t missing = 0;
  int32_t position = 0;
  forEachZone(root, [&](Zone* zone) {
    // Cancelling ends the walk at the next zone; files already given to earlier zones stay with
    // them.
    if ((cancel != nullptr && *cancel == 1) || (progress != nullptr && progress->cancelled())) return false;
    if (!missingZone(zone, all)) return true;
    ++missing;
    // The position counts missing zones, not visited ones, so zones that have their sample don't
    // move the progress display.
    if (progress != nullptr) progress->setPosition(++position);
    // Without a path there is no file name to look for, so the zone stays in the missing count and
    // the result will be false.
    if (!zoneHasPath(zone)) return true;
    const std::string candidate = candidateOf(zone);
    if (!fileExists(candidate)) return true;
    if (host != nullptr) host->keepEditorAlive();
    VstPath found(candidate.c_str());
    zone->changeSamplePath(&found);
    --missing;
    return true;
  });
  return missing == 0;
}

// The zone's file name rewritten for the search variant.
std::string variantName(const std::string& fileName, int32_t variant) {
  // The variant is made in place and may lengthen the name, so it works in a full-size buffer.
  // strncpy writes no terminator when the name fills the space, hence the explicit zero; longer
  // names are cut.
  char name[VstPath::kBufferSize];
  std::strncpy(name, fileName.c_str(), sizeof name - 1);
  name[sizeof name - 1] = 0;
  SampleManager::fileNameVariant(name, variant);
  return name;
}

}  // namespace

// The rfind calls with position 0 are prefix tests. "C:\kits" and "/kits" are rooted, while
// "kits/kick.wav" is not.
bool SampleManager::isRootedName(const std::string& text) {
  if (text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
      (text[2] == '\\' || text[2] == '/'))
    return true;
  return text.rfind("\\\\", 0) == 0 || text.rfind("/", 0) == 0;
}

void SampleManager::setRelativeBase(const VstPath* file) {
  // The old base goes first, so a null file, a file without a folder or an archive address leaves
  // names unresolved instead of using the previous file's folder.
  relativeBase.clear();
  const char* text = file != nullptr ? file->textPointer() : nullptr;
  if (text == nullptr) return;
  const std::string path = text;
  const size_t at = path.find_last_of("/\\");
  // A file inside a content file names its samples by the archive's own addresses.
  if (at != std::string::npos && path.find("://") == std::string::npos) relativeBase = path.substr(0, at);
}

// With the base "/Banks/Kit", the name "snd/kick.wav" becomes "/Banks/Kit/snd/kick.wav". Without a
// base the text comes back as it is, and a null text comes back empty.
std::string SampleManager::resolveSampleName(const char* text) const {
  const std::string name = text != nullptr ? text : "";
  if (relativeBase.empty() || name.empty() || isRootedName(name) || name.find("://") != std::string::npos) return name;
  return relativeBase + "/" + name;
}

// ---- SampleSetup ----

bool SampleSetup::samePlayRange(const SampleSetup& other) const noexcept {
  // keepInMemory belongs to this comparison, so changing that flag alone makes applySetup set the
  // play range again.
  return first == other.first && last == other.last && extraPreloadFrames == other.extraPreloadFrames &&
         keepInMemory == other.keepInMemory;
}

bool SampleSetup::sameLoop(const StreamLoopPoints& a, const StreamLoopPoints& b) noexcept {
  return a.start == b.start && a.end == b.end && a.fade == b.fade && a.mode == b.mode && a.pitchOffset == b.pitchOffset;
}

bool SampleSetup::operator==(const SampleSetup& other) const noexcept {
  return samePlayRange(other) && sameLoop(loops[0], other.loops[0]) && sameLoop(loops[1], other.loops[1]);
}

// ---- Construction ----

SampleManager::SampleManager(ProgramNode* rootNode, ModelHost* instrument) : root(rootNode), host(instrument) {
  // The engine takes this manager as an argument while the manager is still being constructed; the
  // fields with initialisers, such as the lists and counters, are set by then.
  streamingEngine = new StreamingEngine(kDefaultSampleRate, this, kDefaultPreloadSeconds, kDefaultStreamingVoices, true);
}

SampleManager::~SampleManager() {
  // The instrument takes its tree down before the manager; what is left here no zone plays.
  while (sampleList != nullptr) {
    SampleEntry* entry = sampleList;
    // The list moves on before the entry is deleted. Streams are released directly here, without
    // the grace time, because no zone is left to play them.
    sampleList = entry->next;
    if (entry->path != nullptr) entry->path->release();
    entry->stream->release();
    delete entry;
  }
  // True ignores the age of the retired streams, so none of them outlives the manager's own
  // reference.
  collectRetired(true);
  // The paths come after the samples, since the sample entries held references to them; what
  // remains to give back is the list's own reference.
  while (paths != nullptr) {
    PathEntry* entry = paths;
    paths = entry->next;
    entry->path->release();
    delete entry;
  }
  // The streams were opened on this engine, so the manager lets go of it last.
  if (streamingEngine != nullptr) streamingEngine->release();
  streamingEngine = nullptr;
}

// ---- Zones and paths ----

Zone* SampleManager::allocateZone(ProgramNode* parent) {
  // The zone starts with the rate and block size in force now; later changes reach it through the
  // tree walk, once it hangs below the walked node.
  Zone* zone = new Zone(this, sampleRate, blockSize);
  if (zone == nullptr) return nullptr;
  zone->parent = parent;
  ++zones;
  return zone;
}

void SampleManager::freeZone(Zone* zone) {
  if (zone == nullptr) return;
  // The count drops at once, even if another reference keeps the zone object alive for longer.
  --zones;
  zone->release();
}

VstPath* SampleManager::acquirePath(const VstPath* path, bool allowEmpty) {
  if (path == nullptr) {
    if (!allowEmpty) return nullptr;
  } else {
    for (PathEntry* entry = paths; entry != nullptr; entry = entry->next) {
      // Paths are matched by text, so equal texts share one object. configureSample relies on this
      // when it compares path pointers.
      if (entry->path->equalsText(path->textPointer())) {
        entry->path->incrementRefCount();
        return entry->path;
      }
    }
  }
  VstPath* copy = path != nullptr ? new VstPath(*path) : new VstPath();
  if (copy == nullptr) return nullptr;
  // The new node goes to the front of the list and takes over the copy's first reference.
  auto* entry = new (std::nothrow) PathEntry{copy, paths};
  if (entry == nullptr) {
    copy->release();
    return nullptr;
  }
  paths = entry;
  ++pathEntries;
  // The list's own reference plus the caller's.
  copy->incrementRefCount();
  return copy;
}

void SampleManager::releasePath(VstPath* path) {
  if (path == nullptr) return;
  // Walking over the links instead of the nodes lets the first node be unlinked in the same way as
  // a later one.
  for (PathEntry** link = &paths; *link != nullptr; link = &(*link)->next) {
    PathEntry* entry = *link;
    if (entry->path != path) continue;
    // Only the list's reference is left after the caller's goes.
    if (path->getRefCount() <= 2) {
      *link = entry->next;
      delete entry;
      --pathEntries;
      // This gives back the list's reference; the call after the loop gives back the caller's.
      // With a count of 2 both go and the path is freed, while with 3 the entry stays and the
      // count falls to 2.
      path->release();
    }
    break;
  }
  // This also runs for a path that is not in the list, so the caller's reference is given up in
  // either case.
  path->release();
}

// The stream is not entered in the sample list: configureSample returns such a stream unchanged
// and releaseSample ignores it. Its owner ends it with closeStream.
SampleStream* SampleManager::openStream(const VstPath* path) {
  if (path == nullptr) return nullptr;
  return new SampleStream(streamingEngine, path);
}

void SampleManager::closeStream(SampleStream* stream) {
  if (stream != nullptr) stream->release();
}

// ---- Shared samples ----

SampleManager::SampleEntry* SampleManager::findSample(const SampleStream* stream) const {
  for (SampleEntry* entry = sampleList; entry != nullptr; entry = entry->next) {
    if (entry->stream == stream) return entry;
  }
  return nullptr;
}

// On success the entry takes over the caller's references to stream and path; on null the caller
// still owns them. The user count starts at 0, and the caller must set it.
SampleManager::SampleEntry* SampleManager::addSample(SampleStream* stream, VstPath* path) {
  auto* entry = new (std::nothrow) SampleEntry{stream, path, SampleSetup(), false, 0, sampleList};
  if (entry == nullptr) return nullptr;
  sampleList = entry;
  ++samples;
  return entry;
}

void SampleManager::removeSample(SampleEntry* entry) {
  for (SampleEntry** link = &sampleList; *link != nullptr; link = &(*link)->next) {
    if (*link != entry) continue;
    *link = entry->next;
    --samples;
    // Goes through releasePath and not a plain release, so that the path's list entry disappears
    // with its last user.
    if (entry->path != nullptr) releasePath(entry->path);
    // Voices that still play it hold their own references through their handles.
    retire(entry->stream);
    delete entry;
    return;
  }
}

void SampleManager::retire(SampleStream* stream) {
  // Collecting first keeps the list short without a timer: each new retirement clears out those
  // whose time has passed.
  collectRetired(false);
  retired.push_back({stream, plat::sys::steadyMilliseconds()});
}

void SampleManager::collectRetired(bool all) {
  const int64_t now = plat::sys::steadyMilliseconds();
  size_t kept = 0;
  for (const Retired& r : retired) {
    if (all || now - r.since >= kRetireGraceMs) {
      r.stream->release();
    } else {
      // Streams still within the grace time move forward over the released ones. With ages of
      // 2500, 700 and 100 ms the first is released, the other two move to places 0 and 1, and the
      // list shrinks to 2.
      retired[kept++] = r;
    }
  }
  retired.resize(kept);
}

SampleStream* SampleManager::acquireSample(const VstPath* path) {
  if (path == nullptr || path->isEmpty()) return nullptr;
  for (SampleEntry* entry = sampleList; entry != nullptr; entry = entry->next) {
    // The first match may already carry another zone's set-up, so the caller has to pass its own
    // to configureSample before relying on how the stream plays.
    if (entry->path != nullptr && entry->path->equalsText(path->textPointer())) {
      ++entry->users;
      return entry->stream;
    }
  }
  SampleStream* stream = openStream(path);
  if (stream == nullptr) return nullptr;
  // A stream object exists even when its file could not be opened, so this is the test that turns
  // a bad file into null.
  if (!stream->isOpen()) {
    stream->release();
    return nullptr;
  }
  SampleEntry* entry = addSample(stream, acquirePath(path));
  if (entry == nullptr) {
    stream->release();
    return nullptr;
  }
  entry->users = 1;
  return stream;
}

void SampleManager::applySetup(SampleStream* stream, const SampleSetup& setup, const SampleSetup* before, bool force) {
  // The flag is set before the play range, so that the range is set up with the new flag already
  // in effect.
  stream->setKeepInMemory(setup.keepInMemory);
  // Without an earlier set-up everything is applied. force repeats the play range alone; loops are
  // still compared and set only when they differ.
  if (before == nullptr || force || !setup.samePlayRange(*before)) {
    stream->setPlayRange(setup.first, setup.last, setup.extraPreloadFrames, true);
  }
  for (int32_t i = 0; i < 2; ++i) {
    if (before == nullptr || !SampleSetup::sameLoop(setup.loops[i], before->loops[i])) {
      stream->setLoop(&setup.loops[i], i, 0);
    }
  }
}

SampleStream* SampleManager::configureSample(SampleStream* stream, const SampleSetup& setup, bool forcePlayRange) {
  collectRetired(false);
  SampleEntry* entry = findSample(stream);
  if (entry == nullptr) return stream;
  // The stream may be changed in place when this zone is its sole user, when no zone has
  // configured it yet, or when the wanted set-up is the one it has. Otherwise the change would be
  // heard in the other zones.
  if (entry->users <= 1 || !entry->configured || entry->setup == setup) {
    const bool first = !entry->configured;
    applySetup(stream, setup, first ? nullptr : &entry->setup, forcePlayRange);
    entry->setup = setup;
    entry->configured = true;
    return stream;
  }
  // Shared with zones that play the file otherwise: this zone moves to a stream of its own
  // set-up, an existing one when another zone already plays the file that way.
  for (SampleEntry* other = sampleList; other != nullptr; other = other->next) {
    // A stream that is not configured yet is passed over, because its stored set-up holds just
    // default values.
    if (other == entry || other->path != entry->path || !other->configured || !(other->setup == setup)) continue;
    // The zone is counted on the new stream before it leaves the old one. The old stream has at
    // least one other user here, so releaseSample doesn't retire it.
    ++other->users;
    releaseSample(stream);
    if (forcePlayRange) applySetup(other->stream, setup, &other->setup, true);
    return other->stream;
  }
  SampleStream* fresh = openStream(entry->path);
  if (fresh == nullptr || !fresh->isOpen()) {
    if (fresh != nullptr) fresh->release();
    // Playing the shared set-up beats not playing at all.
    return stream;
  }
  // The new entry needs a path reference of its own, since removeSample gives one back for each
  // entry.
  entry->path->incrementRefCount();
  SampleEntry* own = addSample(fresh, entry->path);
  if (own == nullptr) {
    entry->path->release();
    fresh->release();
    return stream;
  }
  own->users = 1;
  applySetup(fresh, setup, nullptr, true);
  own->setup = setup;
  own->configured = true;
  releaseSample(stream);
  return fresh;
}

void SampleManager::releaseSample(SampleStream* stream) {
  SampleEntry* entry = findSample(stream);
  if (entry == nullptr) return;
  // The last user retires the stream instead of releasing it at once, so a note that has just read
  // the pointer still finds it alive.
  if (--entry->users <= 0) removeSample(entry);
}

int32_t SampleManager::outputCount() const { return host != nullptr ? host->outputCount() : outputs; }

// ---- Settings ----

void SampleManager::setSampleRate(double rate) {
  if (rate == sampleRate) return;
  sampleRate = rate;
  if (streamingEngine != nullptr) streamingEngine->setSampleRate(rate);
  forEachZone(walkRoot(), [rate](Zone* zone) {
    zone->setEngineRate(rate);
    return true;
  });
  // The length in seconds is unchanged but stands for a different number of frames, so force is
  // needed to get the blocks rebuilt.
  setPreloadSeconds(preloadSeconds, true);
}

void SampleManager::setBlockSize(int32_t frames) {
  if (frames == blockSize) return;
  blockSize = frames;
  forEachZone(walkRoot(), [frames](Zone* zone) {
    zone->setZoneTag(frames);
    return true;
  });
}

// The audio thread keeps playing meanwhile: the worker is stopped and every stream held, so
// no reader enters a stream whose blocks are rebuilt (a held stream answers silence, it never
// makes the reader wait); renders already inside have 500 ms to leave.
double SampleManager::setPreloadSeconds(double seconds, bool force) {
  // Set on each call, even when the length turns out to be unchanged; it stays set until
  // clearPreloadRan.
  preloadRanFlag.store(true, std::memory_order_release);
  EngineMemoryPool::pool().clearLowMemory();
  if (streamingEngine != nullptr) streamingEngine->stop();
  // The streams held now are released below even when a zone moves to a new one meanwhile.
  std::vector<SampleStream*> held;
  for (SampleEntry* entry = sampleList; entry != nullptr; entry = entry->next) {
    entry->stream->incrementRefCount();
    entry->stream->hold(true);
    held.push_back(entry->stream);
  }
  plat::sys::sleepMilliseconds(kPreloadSettleMs);
  seconds = std::clamp(seconds, kMinPreloadSeconds, kMaxPreloadSeconds);
  const double rate = streamingEngine != nullptr ? streamingEngine->getSampleRate() : sampleRate;
  // A preload shorter than the engine's floor lowers the floor. At 44100 Hz, 32768 frames are
  // about 0.74 s, so a request for 0.5 s sets the floor to 22050 frames. The seconds are then
  // recomputed from the whole frame count.
  if (rate > 0.0 && seconds < minBufferFrames / rate) {
    minBufferFrames = static_cast<int32_t>(seconds * rate);
    seconds = minBufferFrames / rate;
    if (streamingEngine != nullptr) streamingEngine->setMinBufferFrames(minBufferFrames);
  }
  if (seconds != preloadSeconds || force) {
    // An unchanged length with force counts as growing, so the rebuild is limited by the memory
    // that is really available.
    const bool growing = seconds >= preloadSeconds;
    EngineMemoryPool& pool = EngineMemoryPool::pool();
    StreamBufferCache::setPreloadBudget(growing ? pool.availablePhysicalMemory() : kShrinkBudget);
    preloadSeconds = seconds;
    if (streamingEngine != nullptr) streamingEngine->setBufferSeconds(seconds);
    // A held stream refuses readers, so the zones rebuild their blocks inside the hold.
    int32_t count = 0;
    forEachZone(walkRoot(), [&](Zone* zone) {
      if (zone->sample != nullptr) zone->rebuildPreload();
      if (growing && ++count % kRegrantEvery == 0) StreamBufferCache::setPreloadBudget(pool.availablePhysicalMemory());
      return true;
    });
    // The budget is open just for the rebuild and closed again before the streams are let go.
    StreamBufferCache::setPreloadBudget(0);
  }
  // The zones kept their streams, so these references were never the last ones.
  for (SampleStream* stream : held) {
    stream->hold(false);
    stream->release();
  }
  // The worker starts again only after all holds are lifted.
  if (streamingEngine != nullptr) streamingEngine->start();
  return seconds;
}

void SampleManager::setStreamingVoices(int32_t count, bool force) {
  // Clamping comes before the comparison: a request for 8 becomes 16 and does nothing if 16 is
  // already in force.
  count = std::clamp(count, kMinStreamingVoices, kMaxStreamingVoices);
  if (count == streamingVoices && !force) return;
  streamingVoices = count;
  if (streamingEngine != nullptr) streamingEngine->setStreamingVoices(count);
}

void SampleManager::setStreamBufferBytes(int32_t bytes) {
  if (streamingEngine == nullptr) return;
  streamingEngine->setBufferBytes(bytes);
  streamingEngine->setReadAheadFrames(bytes);
  for (SampleEntry* entry = sampleList; entry != nullptr; entry = entry->next) {
    // The hold turns readers away while the stream works out its buffer length for the new size.
    entry->stream->hold(true);
    entry->stream->updateFramesPerBuffer();
    entry->stream->hold(false);
  }
}

int32_t SampleManager::bufferBytes() const { return streamingEngine != nullptr ? streamingEngine->getBufferBytes() : 0; }

void SampleManager::reloadConverterLibrary(const VstPath* folder) {
  if (streamingEngine != nullptr) streamingEngine->reloadConverter(folder);
}

void SampleManager::resetStreaming(bool restartWorker) {
  if (streamingEngine == nullptr) return;
  streamingEngine->clearSlotMasks();
  if (restartWorker) {
    streamingEngine->stop();
    streamingEngine->start();
  }
}

// ---- Missing samples ----

int32_t SampleManager::countMissing(bool checkFiles) {
  int32_t count = 0;
  forEachZone(walkRoot(), [&](Zone* zone) {
    // A sample that was unloaded on purpose is not missing, so such a zone is left out of both
    // ways of counting.
    if (zone->sample != nullptr || zone->isSampleUnloaded()) return true;
    if (checkFiles) {
      if (!zoneFileExists(zone)) ++count;
    } else if ((zone->stateFlags & Zone::kSampleWanted) != 0) {
      ++count;
    }
    return true;
  });
  return count;
}

bool SampleManager::anyMissing(bool all) {
  bool found = false;
  forEachZone(walkRoot(), [&](Zone* zone) {
    if (zone->sample != nullptr || zone->isSampleUnloaded() || !missingZone(zone, all)) return true;
    // Without all, a wanted sample that is not open is enough. With all, the zone counts only if
    // its file can't be found on disk either. The first hit ends the walk.
    found = !all || !zoneFileExists(zone);
    return !found;
  });
  return found;
}

bool SampleManager::anyMissingIn(ProgramNode* topProgram) {
  bool found = false;
  forEachZone(walkRoot(), [&](Zone* zone) {
    // The walk covers the whole tree, and zones under another top program are skipped.
    if (zone->parent == nullptr || zone->parent->getTopProgram() != topProgram) return true;
    found = zone->sample == nullptr && (zone->stateFlags & Zone::kSampleWanted) != 0 && !zone->isSampleUnloaded();
    return !found;
  });
  return found;
}

bool SampleManager::relinkZones(const VstPath* oldPath, const VstPath* newPath, const Zone* except) {
  if (oldPath == nullptr || newPath == nullptr || oldPath->isEmpty()) return true;
  // The zones share their path entries: the old text is kept before any zone lets go of it.
  const std::string old = oldPath->textPointer();
  bool complete = true;
  forEachZone(walkRoot(), [&](Zone* zone) {
    if (zone == except || !zoneHasPath(zone) || old != zone->samplePath->textPointer()) return true;
    zone->changeSamplePath(newPath);
    // Opening is tried only when the path change left the zone without a sample. One failure makes
    // the result false, but the remaining zones are still relinked.
    if (zone->sample == nullptr) zone->openSample(false);
    complete = complete && zone->sample != nullptr;
    return true;
  });
  return complete;
}

void SampleManager::fileNameVariant(char* name, int32_t variant) {
  if (name == nullptr || variant <= 0 || variant > 4) return;
  const size_t length = std::strlen(name);
  const bool hasExtension =
      length > 4 && (name[length - 4] == '.' || name[length - 5] == '.');
  const auto cutExtension = [&] {
    char* dot = std::strrchr(name, '.');
    if (dot != nullptr) *dot = 0;
  };
  const auto append = [&](const char* extension) {
    // An extension that would not fit together with its terminator is left off, and the name stays
    // as it is.
    if (std::strlen(name) + std::strlen(extension) < static_cast<size_t>(VstPath::kBufferSize)) std::strcat(name, extension);
  };
  switch (variant) {
    case 1: {
      if (!hasExtension) return;
      // The first ".wav" becomes ".aif", else the first ".aif" becomes ".wav"; the name ends there.
      char* at = std::strstr(name, ".wav");
      if (at != nullptr) {
        // Five bytes include the terminator, so anything after the extension is cut off:
        // "kick.wav" becomes "kick.aif", and in the other direction "kick.aiff" becomes
        // "kick.wav".
        std::memcpy(at, ".aif", 5);
        return;
      }
      at = std::strstr(name, ".aif");
      if (at != nullptr) std::memcpy(at, ".wav", 5);
      return;
    }
    case 2:
      if (hasExtension) cutExtension();
      return;
    case 3:
    case 4:
      if (hasExtension) cutExtension();
      append(variant == 3 ? ".aif" : ".wav");
      return;
    default: return;
  }
}

bool SampleManager::searchFolder(const VstPath* folderPath, int32_t variant, bool all, SearchProgress* progress) {
  if (folderPath == nullptr) return false;
  const std::string folder = folderOfText(folderPath->textPointer());
  return searchMissing(walkRoot(), host, all, nullptr, progress, [&](const Zone* zone) {
    // Just the file name of the stored path is used; its old folder plays no part in this search.
    const std::string name = variantName(fileNameOf(zone->samplePath->textPointer()), variant);
    return folder.empty() ? name : folder + "/" + name;
  });
}

bool SampleManager::searchIndex(int32_t variant, bool all, SearchProgress* progress) {
  SampleFileIndex* index = host != nullptr ? host->sampleFileIndex() : nullptr;
  return searchMissing(walkRoot(), host, all, nullptr, progress, [&](const Zone* zone) -> std::string {
    // Without an index no zone gets a candidate, so the result is true only when nothing was
    // missing to begin with.
    if (index == nullptr) return {};
    const std::string name = variantName(fileNameOf(zone->samplePath->textPointer()), variant);
    const std::string oldFolder = folderOfText(zone->samplePath->textPointer());
    char found[VstPath::kBufferSize] = {};
    return index->findFile(name.c_str(), oldFolder.c_str(), found, sizeof found) ? std::string(found) : std::string();
  });
}

bool SampleManager::searchTreeStep(const char* folder, int32_t depth, const volatile int32_t* cancel, int32_t variant,
                                   bool all, SearchProgress* progress) {
  // searchFolder cuts off the last path element, so a dummy file name is added to make it search
  // this folder itself.
  const std::string placeholder = std::string(folder) + "/filename";
  VstPath probe(placeholder.c_str());
  if (searchFolder(&probe, variant, all, progress)) return true;
  // The test comes after the folder's own search: the start folder has depth 0, folders at depth
  // 11 are still searched, but nothing below them is.
  if (depth > kSearchDepthLimit) return false;
  std::vector<std::string> subFolders;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    std::error_code kind;
    if (item.is_directory(kind)) subFolders.push_back(item.path().string());
  }
  // The order in which a directory lists its entries is unspecified; sorting makes the same file
  // win each time when several folders hold one of that name.
  std::sort(subFolders.begin(), subFolders.end());
  for (const std::string& sub : subFolders) {
    if ((cancel != nullptr && *cancel == 1) || (progress != nullptr && progress->cancelled())) break;
    if (progress != nullptr) {
      progress->setText(sub.c_str());
      progress->setPosition(0);
    }
    // True means that no zone is missing any more, which ends the search on all levels at once.
    if (searchTreeStep(sub.c_str(), depth + 1, cancel, variant, all, progress)) return true;
  }
  return false;
}

bool SampleManager::searchFolderTree(const VstPath* folder, const volatile int32_t* cancel, int32_t variant, bool all,
                                     SearchProgress* progress) {
  if (folder == nullptr || folder->isEmpty()) return false;
  std::string start = folder->textPointer();
  // A text that already names the placeholder file stands for its folder.
  const size_t placeholder = start.find("filename");
  if (placeholder != std::string::npos && placeholder > 0 && isSeparator(start[placeholder - 1])) {
    start = start.substr(0, placeholder - 1);
  }
  while (start.size() > 1 && isSeparator(start.back())) start.pop_back();
  StreamBufferCache::setPreloadBudget(EngineMemoryPool::pool().availablePhysicalMemory());
  const bool result = searchTreeStep(start.c_str(), 0, cancel, variant, all, progress);
  StreamBufferCache::setPreloadBudget(0);
  return result;
}

// The two program folders are compared by whole components from their ends: what they have
// in common there is where the program sat below its sample collection, and what is left in
// front is the collection's old and new place. A sample path below the old place moves below
// the new one; paths elsewhere, or matching only part of a component, stay as they are.
bool SampleManager::relocateByRelativePart(const VstPath* newLocation, const VstPath* oldLocation,
                                           const volatile int32_t* cancel, int32_t variant, bool all,
                                           SearchProgress* progress) {
  // Without an old place there is nothing to compare, so the samples are looked for beside the new
  // file under their unchanged names.
  if (oldLocation == nullptr || oldLocation->isEmpty()) return searchFolder(newLocation, 0, all, progress);
  if (newLocation == nullptr || newLocation->isEmpty()) return false;
  const std::string oldText = oldLocation->textPointer();
  const size_t oldLast = oldText.find_last_of("/\\");
  // A program that sat at the top has no folder to compare, so the whole sample path is placed
  // below the new program's folder.
  const bool oldAtTop = oldLast == 0 || oldLast == std::string::npos;
  std::vector<std::string> oldHead = components(folderOfText(oldText.c_str()));
  std::vector<std::string> newHead = components(folderOfText(newLocation->textPointer()));
  const bool newAbsolute = newLocation->textPointer()[0] == '/';
  if (!oldAtTop) {
    // With the old folder /Users/Lib/Prog and the new one /Disk/Lib/Prog, Prog and Lib drop out,
    // leaving Users and Disk. The sample /Users/Lib/Snd/a.wav is then looked for at
    // /Disk/Lib/Snd/a.wav.
    while (!oldHead.empty() && !newHead.empty() && oldHead.back() == newHead.back()) {
      oldHead.pop_back();
      newHead.pop_back();
    }
    // Nothing is left of the old folder, so there is no old place that a sample path could be
    // tested against.
    if (oldHead.empty()) return false;
  }
  std::string newPrefix = newAbsolute ? "/" : "";
  for (size_t i = 0; i < newHead.size(); ++i) newPrefix += (i > 0 ? "/" : "") + newHead[i];
  return searchMissing(walkRoot(), host, all, cancel, progress, [&](const Zone* zone) -> std::string {
    std::vector<std::string> parts = components(zone->samplePath->textPointer());
    if (parts.empty()) return {};
    size_t keep = 0;
    if (!oldAtTop) {
      // The path must be longer than the old place, since at least the file name has to remain.
      // The size test also keeps std::equal from reading past the end of parts.
      if (parts.size() <= oldHead.size() || !std::equal(oldHead.begin(), oldHead.end(), parts.begin())) return {};
      keep = oldHead.size();
    }
    parts.back() = variantName(parts.back(), variant);
    std::string candidate = newPrefix;
    for (size_t i = keep; i < parts.size(); ++i) {
      // A prefix of just "/" already ends in a separator, and an empty prefix must not gain one,
      // or a relative path would become absolute.
      if (!candidate.empty() && candidate.back() != '/') candidate += '/';
      candidate += parts[i];
    }
    return candidate;
  });
}
