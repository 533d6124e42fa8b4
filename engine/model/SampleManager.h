// SampleManager: the single owner of zones, shared sample paths and sample streams, the
// output rate, block size and RAM preload length every zone plays with, and the search for
// samples that went missing.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/stream/SampleStream.h"
#include "support/VstPlugObject.h"

class ModelHost;
class ProgramNode;
class StreamingEngine;
class VstPath;
class Zone;

// The editor's progress window during a sample search.
class SearchProgress {
 public:
  virtual ~SearchProgress() = default;
  virtual bool cancelled() { return false; }
  virtual void setPosition(int32_t position) { (void)position; }
  virtual void setText(const char* text) { (void)text; }
};

// Everything a zone sets on the stream it plays: two zones share a stream only while
// their set-ups are equal, so an edit of one never changes how the other sounds.
struct SampleSetup {
  int32_t first = 0;
  int32_t last = 0;
  int32_t extraPreloadFrames = 0;
  bool keepInMemory = false;
  StreamLoopPoints loops[2];

  bool samePlayRange(const SampleSetup& other) const noexcept;
  static bool sameLoop(const StreamLoopPoints& a, const StreamLoopPoints& b) noexcept;
  bool operator==(const SampleSetup& other) const noexcept;
};

class SampleManager : public VstPlugObject {
 public:
  static constexpr double kDefaultSampleRate = 44100.0;
  static constexpr double kDefaultPreloadSeconds = 1.6;
  static constexpr double kMinPreloadSeconds = 0.1;
  static constexpr double kMaxPreloadSeconds = 60.0;
  static constexpr int32_t kDefaultBlockSize = 1024;
  static constexpr int32_t kDefaultStreamingVoices = 160;
  static constexpr int32_t kMinStreamingVoices = 16;
  static constexpr int32_t kMaxStreamingVoices = 512;
  // The budget while the preload shrinks: large enough never to refuse a block.
  static constexpr uint64_t kShrinkBudget = 999999999999ull;
  static constexpr int32_t kSearchDepthLimit = 10;
  // How long a stream no zone plays any more is kept before the manager lets go of it: a note
  // that read a zone's sample just before it changed still opens its handle on a live stream.
  // The engine waits at most this long for a voice to finish, too.
  static constexpr int64_t kRetireGraceMs = 2000;

  explicit SampleManager(ProgramNode* root = nullptr, ModelHost* host = nullptr);
  ~SampleManager() override;
  SampleManager(const SampleManager&) = delete;
  SampleManager& operator=(const SampleManager&) = delete;

  void setRoot(ProgramNode* node) { root = node; }
  ProgramNode* getRoot() const { return root; }
  // Used instead of the root for every walk over all zones while set.
  void setScanRoot(ProgramNode* node) { scanRoot = node; }
  ProgramNode* walkRoot() const { return scanRoot != nullptr ? scanRoot : root; }
  ModelHost* getHost() const { return host; }
  void setHost(ModelHost* instrument) { host = instrument; }

  // ---- Zones and paths ----
  // A counted zone of this manager with its parent link set (it is not added to the node).
  Zone* allocateZone(ProgramNode* parent);
  // Gives up the node's hold on the zone; null is ignored.
  void freeZone(Zone* zone);
  // The shared entry whose text equals the path's, with one more reference; a new entry for
  // a path not listed yet. A null path gives null, or a new empty entry with allowEmpty.
  VstPath* acquirePath(const VstPath* path, bool allowEmpty = false);
  void releasePath(VstPath* path);
  // A fresh stream of the file on this manager's streaming engine, and its release.
  SampleStream* openStream(const VstPath* path);
  void closeStream(SampleStream* stream);

  // ---- Shared samples ----
  // The stream a zone opening the file starts from, counted for that zone: the first stream
  // of the path, made when there is none. Null when the file can't be opened.
  SampleStream* acquireSample(const VstPath* path);
  // Sets the zone's set-up on its stream and returns the stream the zone plays from then:
  // the same one when no other zone shares it or their set-ups agree, else another stream of
  // the file with that set-up (made when needed). forcePlayRange rebuilds the preload even
  // when the range is unchanged.
  SampleStream* configureSample(SampleStream* stream, const SampleSetup& setup, bool forcePlayRange);
  // One zone less on the stream; the last one frees it (voices keep theirs through handles).
  void releaseSample(SampleStream* stream);

  // The instrument's total number of output channels; zones wrap their bus number with it.
  int32_t outputCount() const;
  // Without an instrument: the count outputCount answers.
  void setOutputCount(int32_t count) { outputs = count; }

  // ---- Settings ----
  void setSampleRate(double rate);
  double getSampleRate() const { return sampleRate; }
  void setBlockSize(int32_t frames);
  int32_t getBlockSize() const { return blockSize; }
  // The length in effect, after the limits; runs on the user-interface thread while the
  // audio thread plays on (see the .cpp for the hand-over).
  double setPreloadSeconds(double seconds, bool force = false);
  double getPreloadSeconds() const { return preloadSeconds; }
  void setStreamingVoices(int32_t count, bool force = false);
  int32_t getStreamingVoices() const { return streamingVoices; }
  void setStreamBufferBytes(int32_t bytes);
  int32_t bufferBytes() const;
  void reloadConverterLibrary(const VstPath* folder);
  // Resets the stream activity; with restartWorker (Ctrl held) also restarts the worker.
  void resetStreaming(bool restartWorker);
  StreamingEngine* getStreamingEngine() const { return streamingEngine; }

  // ---- Status ----
  int32_t zoneCount() const { return zones; }
  int32_t pathCount() const { return pathEntries; }
  int32_t sampleCount() const { return samples; }
  int32_t retiredCount() const { return static_cast<int32_t>(retired.size()); }
  // Lets go of the retired streams older than the grace time, or of all of them. Every manager
  // call that changes streams does it; the instrument's idle may call it too.
  void collectRetired(bool all);
  bool areSamplesMissing() const { return samplesMissing; }
  void setSamplesMissing(bool on) { samplesMissing = on; }
  VstPath& getDefaultFolder() { return defaultFolder; }
  // While a program or bank file is read, the relative sample names it holds stand for places
  // beside it, not in the host's working folder; null ends that.
  void setRelativeBase(const VstPath* file);
  // The sample text as the file being read means it: a relative name below that file's folder,
  // any other text (rooted, with a drive, a share or a scheme) as it is.
  std::string resolveSampleName(const char* text) const;
  // setRelativeBase for a scope; a null manager or file does nothing.
  class RelativeNamesBeside {
   public:
    RelativeNamesBeside(SampleManager* manager, const VstPath* file) : manager(file ? manager : nullptr) {
      if (this->manager) this->manager->setRelativeBase(file);
    }
    ~RelativeNamesBeside() {
      if (manager) manager->setRelativeBase(nullptr);
    }
    RelativeNamesBeside(const RelativeNamesBeside&) = delete;
    RelativeNamesBeside& operator=(const RelativeNamesBeside&) = delete;

   private:
    SampleManager* manager;
  };
  // Whether the text names a place from a root: "/", "\\\\", or a drive letter with ":\\" or ":/".
  static bool isRootedName(const std::string& text);

  // Process-wide flags the editor reads for its low-memory message.
  static bool preloadRan() { return preloadRanFlag.load(std::memory_order_acquire); }
  static void clearPreloadRan() { preloadRanFlag.store(false, std::memory_order_release); }

  // ---- Missing samples ----
  int32_t countMissing(bool checkFiles);
  bool anyMissing(bool all);
  bool anyMissingIn(ProgramNode* topProgram);
  // The folder path names a file in the folder; its last element is a placeholder.
  bool searchFolder(const VstPath* folderPath, int32_t variant, bool all, SearchProgress* progress);
  bool searchFolderTree(const VstPath* folder, const volatile int32_t* cancel, int32_t variant, bool all,
                        SearchProgress* progress);
  // For a program saved at oldLocation and now loaded from newLocation (both file paths):
  // finds samples stored below the old folders at the same place below the new ones.
  bool relocateByRelativePart(const VstPath* newLocation, const VstPath* oldLocation, const volatile int32_t* cancel,
                              int32_t variant, bool all, SearchProgress* progress);
  // Every zone but `except` whose file is `oldPath` takes `newPath`; true when each of them has
  // its sample open afterwards.
  bool relinkZones(const VstPath* oldPath, const VstPath* newPath, const Zone* except);
  // Asks the instrument's file index for every missing zone's file by name.
  bool searchIndex(int32_t variant, bool all, SearchProgress* progress);
  // Rewrites a file name in place for the search variants 0..4; name holds 1024 bytes.
  static void fileNameVariant(char* name, int32_t variant);

 private:
  struct PathEntry;
  struct SampleEntry;

  bool searchTreeStep(const char* folder, int32_t depth, const volatile int32_t* cancel, int32_t variant, bool all,
                      SearchProgress* progress);
  SampleEntry* findSample(const SampleStream* stream) const;
  SampleEntry* addSample(SampleStream* stream, VstPath* path);
  void removeSample(SampleEntry* entry);
  static void applySetup(SampleStream* stream, const SampleSetup& setup, const SampleSetup* before, bool force);
  void retire(SampleStream* stream);

  struct Retired {
    SampleStream* stream;
    int64_t since;
  };

  VstPath defaultFolder;
  std::string relativeBase;  // the folder of the file being read, empty when none
  double sampleRate = kDefaultSampleRate;
  double preloadSeconds = kDefaultPreloadSeconds;
  StreamingEngine* streamingEngine = nullptr;
  PathEntry* paths = nullptr;
  SampleEntry* sampleList = nullptr;
  std::vector<Retired> retired;
  ProgramNode* root;
  ProgramNode* scanRoot = nullptr;
  ModelHost* host;
  int32_t zones = 0;
  int32_t pathEntries = 0;
  int32_t samples = 0;
  int32_t blockSize = kDefaultBlockSize;
  int32_t streamingVoices = kDefaultStreamingVoices;
  // The streaming engine's floor for its buffer length, mirrored here: a preload shorter
  // than it lowers it.
  int32_t minBufferFrames = 32768;
  int32_t outputs = 2;
  bool samplesMissing = false;

  static std::atomic<bool> preloadRanFlag;
};
