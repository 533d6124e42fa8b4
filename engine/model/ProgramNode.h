// ProgramNode: a folder or program of the program tree, with its zones, its children and the
// per-program state the engine and the editor read from a top program; ZoneIterator walks
// every zone below a node.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/LockFree.h"
#include "support/VstPlugObject.h"

class EffectRack;
class KeyCycleTable;
class ModelHost;
class CopiedFileMap;
class ProgramList;
class SampleCollectProgress;
class SampleManager;
class VoiceGroupRecord;
class VsUserParamSet;
class VstFileStream;
class VstPath;
class Zone;
class ZoneRange;

class ProgramNode : public VstPlugObject {
 public:
  static constexpr int32_t kMaxZones = 2048;
  static constexpr int32_t kMaxChildren = 128;
  static constexpr int32_t kVoiceGroupCount = 16;
  static constexpr int32_t kValueBlocks = 8;
  static constexpr int32_t kNameSize = 64;
  static constexpr int32_t kDefaultVoiceLimit = 16;

  // nodeFlags
  static constexpr uint32_t kHidden = 0x1;
  static constexpr uint32_t kFlag1 = 0x2;
  static constexpr uint32_t kFlag2 = 0x4;
  // The program's key zones are locked against edits in the editor.
  static constexpr uint32_t kLocked = 0x8;

  // The instrument comes from the sample manager; a null name gives "Default".
  ProgramNode(SampleManager* manager, ProgramNode* parent = nullptr, const char* name = nullptr);
  ~ProgramNode() override;
  ProgramNode(const ProgramNode&) = delete;
  ProgramNode& operator=(const ProgramNode&) = delete;

  // ---- Zones ----
  // The new zone count, the zone's index when it is already here, 0 for a null zone or a
  // full node. The zone goes before the first zone whose order index is not below its own.
  int32_t addZone(Zone* zone);
  // Without release: the new count; with release the zone goes back to the sample manager
  // and 0 is answered. A zone not in the list gives the count.
  int32_t removeZone(Zone* zone, bool release);
  void removeAllZones(bool notify);
  void moveZone(Zone* zone, int32_t position);
  void moveZoneToFront(Zone* zone) { moveZone(zone, 0); }
  void moveZoneToBack(Zone* zone) { moveZone(zone, zoneCount); }
  int32_t getZoneCount() const { return zoneCount; }
  int32_t totalZoneCount() const;
  int64_t sampleSize(bool includeChildren) const;
  int32_t indexOfZone(const Zone* zone) const;
  Zone* zoneAt(int32_t index) const { return index >= 0 && index < zoneCount ? zones[index] : nullptr; }
  // Flat numbering over the subtree, children first.
  Zone* zoneAtFlatIndex(int32_t index) const;
  Zone* firstZone(bool searchChildren) const;
  // Own zones whose key range holds key go to out[count++]; the zone that did not fit once
  // count passes capacity is answered; a null out stops at the first hit with count 1.
  Zone* findZonesAtKey(int32_t key, int32_t& count, Zone** out, int32_t capacity, bool searchChildren) const;
  void getKeyExtent(int32_t& low, int32_t& high) const;
  void markKeySwitchKeys(uint8_t* table) const;
  void markTriggerKeys(uint8_t* table) const;
  bool hasPositiveSendLevel() const;
  bool hasNegativeOutput() const;

  // ---- Children ----
  // Null when the node holds 128 children already.
  ProgramNode* createChild();
  // The previous child, not released; null outside 0..count-1.
  ProgramNode* replaceChildAt(int32_t index, ProgramNode* node);
  void removeChild(ProgramNode* child);
  void removeAllChildren(bool notify);
  void clear(bool notify);
  int32_t getChildCount() const { return childCount; }
  ProgramNode* childAt(int32_t index) const { return index >= 0 && index < childCount ? children[index] : nullptr; }
  int32_t indexOfChild(const ProgramNode* node) const;
  bool isAncestorOf(const ProgramNode* node, bool recursive) const;
  ProgramNode* nextSibling(const ProgramNode* child) const;
  ProgramNode* firstSelectedNode() const;
  ProgramNode* childByName(const char* text) const;
  // The node named by the folder part of a name path (both separators), from this node: a first
  // component naming no child is accepted when it is this node's name or this node is "Default".
  ProgramNode* findByPath(const char* path);
  // This node's name and its ancestors' (the root's excepted), nearest first.
  void collectNamePath(std::vector<std::string>& list) const;

  // ---- The chain ----
  // The ancestor just below the instrument's root, or the topmost node of a chain that does
  // not reach it. Never the root itself unless asked of the root.
  ProgramNode* getTopProgram();
  const ProgramNode* getTopProgram() const { return const_cast<ProgramNode*>(this)->getTopProgram(); }
  bool isRootNode() const;
  ProgramNode* getParent() const { return parent; }
  bool hasParent() const { return parent != nullptr; }
  void setParent(ProgramNode* node) { parent = node; }
  ProgramNode* getRoot() const { return root; }
  void setRoot(ProgramNode* node) { root = node; }
  ModelHost* getInstrument() const { return instrument; }
  SampleManager* getSampleManager() const { return sampleManager; }

  // ---- Per-program state ----
  VoiceGroupRecord* voiceGroupList(int32_t index) const {
    return index >= 0 && index < kVoiceGroupCount ? voiceGroupLists[index] : nullptr;
  }
  EffectRack* getEffectRack(bool create, bool keepWhenEmpty);
  EffectRack* getSendRack(bool create);
  VsUserParamSet* getQuickControls(bool create);
  void refreshQuickControls();
  KeyCycleTable* getKeyCycleTable(bool create);
  // User-interface thread: the list, made on demand.
  ProgramList* getProgramList(bool create);
  // The audio thread's view: a reader of it keeps the list alive while a clear or a failed
  // read replaces it.
  const SwappedTable<ProgramList>& programListTable() const { return programList; }
  int32_t getFirstKeySwitch() const { return getTopProgram()->firstKeySwitch; }
  void setFirstKeySwitch(int32_t key) { getTopProgram()->firstKeySwitch = key; }

  // ---- Names and flags ----
  // At most 63 characters; the top program's quick controls follow. Null is ignored (0).
  int32_t setName(const char* text);
  void getName(char* buffer) const;
  const char* nameText() const { return name; }
  bool setSelected(bool on);
  bool isSelected() const { return selected; }
  void setHidden(bool on, bool recursive) { setNodeFlag(kHidden, on, recursive); }
  bool isHidden() const { return (nodeFlags & kHidden) != 0; }
  void setNodeFlag1(bool on, bool recursive) { setNodeFlag(kFlag1, on, recursive); }
  bool nodeFlag1() const { return (nodeFlags & kFlag1) != 0; }
  void setNodeFlag2(bool on, bool recursive) { setNodeFlag(kFlag2, on, recursive); }
  bool nodeFlag2() const { return (nodeFlags & kFlag2) != 0; }
  void setLocked(bool on) { setNodeFlag(kLocked, on, false); }
  bool isLocked() const { return (nodeFlags & kLocked) != 0; }
  void resetToDefaults(bool notify);

  // ---- Edit operations (ProgramEdits.cpp); user-interface thread ----
  // Zone list.
  void removeSelectedZones(bool notify, bool announce);
  void deleteSelection(bool notify);
  void resetContent(bool selectionOnly);
  // Selection; each answers whether anything changed.
  bool selectZonesInArea(int32_t keyLow, int32_t keyHigh, int32_t velocityLow, int32_t velocityHigh, bool on);
  bool setSelectionFromArea(int32_t keyLow, int32_t keyHigh, int32_t velocityLow, int32_t velocityHigh, bool on);
  bool selectAllZones();
  bool deselectAllZones();
  void invertZoneSelection();
  int32_t selectedZoneCount() const;
  void selectAllChildren();
  bool deselectAllChildren();
  void selectAll();
  bool deselectAll();
  // Children first; nothing is announced.
  void setZoneParameter(int32_t index, float value, bool selectionOnly);
  // Mute and solo.
  void soloZone(Zone* zone);
  void setZonesMuted(bool on, bool selectionOnly);
  bool anyZoneMuted() const;
  // Crossfade switches.
  void toggleKeyCrossfade(Zone* zone);
  void setKeyCrossfadeOfSelection(bool on, bool announce);
  void toggleVelocityCrossfade(Zone* zone);
  void setVelocityCrossfadeOfSelection(bool on, bool announce);
  // Key-mapping tools, on the selected zones; with undo a snapshot is taken first.
  void expandZones(bool undo);
  void mapChromatic(int32_t startKey, int32_t width, bool undo);
  void mapOnBlackKeys(int32_t startKey, bool undo);
  void mapOnWhiteKeys(int32_t startKey, bool undo);
  void mapVelocity(const ZoneRange& keyRange, bool undo);
  // Mode 0 keys, 1 velocities, 2 keys then velocities, 3 velocities then keys.
  void fillGaps(int32_t mode, bool undo);
  // Mode 0 start key, 1 middle, 2 end key.
  void setRootKeys(int32_t mode, bool announce);
  void setRootKeyOfSelection(int32_t key);
  void setRanges(const ZoneRange& range, bool undo);
  // Dimension 0 splits at the key, 2 at the velocity.
  void splitZonesAt(int32_t key, int32_t velocity, int32_t dimension, bool announce);
  void sortZonesByKey();
  void sortZonesByName();
  // Children.
  void splitSelectionIntoChildren();
  void removeSelectedChildren(bool notify);
  // Samples. A zone passes the sample test when it names a sample file.
  int32_t unloadSamplesExcept(std::vector<Zone*>* keep, bool notify, bool purge);
  void unloadSamplesOfSelection(bool notify, bool purge);
  // False at the engine memory pool's out-of-memory report.
  bool reloadSamplesOfSelection();
  bool applySampleInfoOfSelection(bool applyRanges, bool applyRootAndTune, bool passOn);
  void reloadSelectionFromFiles(bool applyRanges, bool applyRootAndTune);
  int32_t countZonesInState(bool purged, bool skipMuted) const;
  void setLoadSamplesFlag(bool on);
  // Copying.
  // A detached copy of the node and its subtree; null when it cannot be made.
  ProgramNode* clone() const override;
  void copyFrom(ProgramNode* source);
  void mergeFrom(ProgramNode* source, int32_t keyOffset, bool adoptName);
  // The selected zones and children of the subtree into destination: a selected child becomes a
  // new child there, an unselected one passes its selection into destination itself. The copies
  // are not selected. Answers the number of zones copied.
  int32_t copySelectionTo(ProgramNode* destination);
  // Path clean-up.
  void trimNamesAndPaths();
  void replaceInSamplePaths(const char* find, const char* replacement, bool alsoZoneNames, bool selectionOnly);
  // The insert-effect parameter numbers 355..411: effect slot parameters, send levels and the
  // slots' active switches. The name buffer holds kNameSize bytes.
  static constexpr int32_t kFirstFxParameter = 355;
  static constexpr int32_t kLastFxParameter = 411;
  void fxParameterName(int32_t number, char* out, bool withNames);
  // What a number addresses in the insert rack: a slot's parameter (index = slot), a send level
  // (index 0..3) or a slot's switch; none for "unused" and numbers outside the range.
  struct FxAddress {
    enum Kind : int32_t { kNone = 0, kParameter, kSend, kSwitch };
    int32_t kind = kNone;
    int32_t index = -1;
    int32_t parameter = -1;
  };
  static FxAddress addressFxParameter(int32_t number);
  void setFxParameter(int32_t number, float value);
  // The same from the audio thread (a MIDI controller's quick control): the rack takes the
  // parameter and the switch as requests for its next block, the send level at once.
  void requestFxParameter(int32_t number, float value) noexcept;
  static bool splitFxParameterNumber(int32_t number, int32_t& slot, int32_t& parameter);
  // The program tree's context-menu commands by their labels; the start key is the editor's
  // current key (48 without one). False for a label that is not one of them.
  bool runMenuCommand(const char* label, int32_t startKey);

  // ---- The program record (ProgramRecord.cpp) ----
  static constexpr int32_t kRecordVersion = 4120;
  static constexpr int32_t kOldestRecordVersion = 4105;
  static constexpr int32_t kRecordHeaderSize = 2048;
  // Child records nest at most this deep; deeper ones are skipped by their size.
  static constexpr int32_t kMaxRecordDepth = 16;
  // The node, its zones and its whole subtree. False when a write failed (the record is then
  // incomplete and the caller discards the stream).
  virtual bool writeRecord(VstFileStream& stream);
  // Replaces the node's content by the record at the stream's position. False for an unknown
  // tag, a version below 4105, or a record (or a zone or child record in it) that is damaged
  // or cut short; the stream is then at the record's recorded end.
  virtual bool readRecord(VstFileStream& stream);
  // Whether a program record with its recorded size lies whole at the stream's position, read
  // without building anything; the stream is then past it. A record in the other byte order
  // turns the stream's order, as reading it would.
  static bool passWholeRecord(VstFileStream& stream);

  // ---- Imports (SampleImport.cpp, VstXmlBankReader.cpp); user-interface thread ----
  // One audio file as a new zone of this node: the zone, or null (given back) when the file is
  // no sample or the node is full. The one step of every import that takes a sample file.
  Zone* importAudioSample(const VstPath* path, const ZoneRange& placement, bool applyFileRanges);
  // A vst-xml document into this node. False, with nothing read, when the text does not begin
  // with "<?xml" or the length is negative; length 0 reads up to the first NUL; range null
  // names no key. Only audio files named in the document are imported (a program or bank
  // file named there is not loaded); a region whose sample cannot be opened still becomes a
  // zone with its path.
  bool readBankXml(const char* text, int32_t length, const ZoneRange* range, int32_t regionFlag);
  // One file into this node: a REX loop, a sample, else a program file (merged when add and the
  // node has content), a bank file or a sample list. The new zone, or null when no zone was
  // added here (also when another importer took the file); status tells whether one did.
  virtual Zone* importSample(const VstPath* path, const ZoneRange& placement, bool applyFileRanges, int32_t& status,
                             bool addToNode);
  // Each named file in order; a placement on a key moves to the next key after each file that
  // was taken. The files' zones end up selected, the first one current. The last file's zone.
  virtual Zone* importSamples(const char* const* names, int32_t count, ZoneRange& placement, bool applyFileRanges,
                              bool addToNode);
  // Copies every sample of the subtree into folder (a sub-folder per child, its name made a
  // safe single component) and points the zones at the copies. A file of the name already there
  // is taken as the copy when it holds the same bytes; a different one stays and the copy gets a
  // numbered name. False when the user cancels, a folder cannot be made or a copy fails (the
  // unfinished copy is removed); the zones done so far keep their copies.
  virtual bool collectSamples(const VstPath* folder, CopiedFileMap* copiedFiles, SampleCollectProgress* progress);

  // ---- Samples ----
  void setKeepInMemory(bool on);
  bool getKeepInMemory() const { return keepInMemory; }
  void unloadAllSamples(bool notify, bool purge);
  // Opens every zone's sample that is not open yet (not the purged ones unless forced);
  // stops at the engine memory pool's out-of-memory report, answering false.
  bool reloadSamples(bool force, bool skipMuted);
  void resetPlayRanges(bool selectionOnly);

  double valueBlocks[kValueBlocks][4];
  int32_t savedMode = 0;
  uint32_t nodeFlags = 0;
  float volume = 1.0f;
  uint16_t category = 0;
  uint16_t subCategory = 0;
  bool loadSamplesFlag = false;

 private:
  friend class ZoneIterator;

  void setNodeFlag(uint32_t bit, bool on, bool recursive);
  bool readRecordAt(VstFileStream& stream, int32_t depth);
  bool readRecordBody(VstFileStream& stream, int32_t depth, int64_t sectionEnd);
  bool writeRack(EffectRack* rack, VstFileStream& stream);
  void copyRack(EffectRack* from, EffectRack* to);
  void takeProgramList(ProgramNode* source);
  void takeQuickControls(ProgramNode* source);
  bool readRack(EffectRack* rack, VstFileStream& stream);
  Zone* takeZone();
  void giveBackZone(Zone* zone);
  void announceEdit(bool withSampleUpdate);
  void saveUndoSnapshot();
  template <typename Step>
  void mapSelected(bool undo, Step step);
  void fillPass(int32_t pass);
  void renumberZones();
  void announceClear();

  // Grown as zones come (up to kMaxZones), so the 128 empty program slots of a bank cost no
  // zone table. Indexes stay valid across a growth; pointers into it do not.
  bool growZones();
  Zone** zones = nullptr;
  int32_t zoneCapacity = 0;
  ProgramNode* parent;
  ProgramNode* root = nullptr;
  ProgramNode* children[kMaxChildren] = {};
  VoiceGroupRecord* voiceGroupLists[kVoiceGroupCount] = {};
  SampleManager* sampleManager;
  ModelHost* instrument;
  KeyCycleTable* keyCycleTable = nullptr;
  SwappedTable<ProgramList> programList;
  EffectRack* insertRack = nullptr;
  EffectRack* sendRack = nullptr;
  VsUserParamSet* quickControls = nullptr;
  int32_t firstKeySwitch = 0;
  int32_t zoneCount = 0;
  int32_t childCount = 0;
  // The zone walk's scratch: the 1-based position among the siblings, and the zone cursor.
  int32_t siblingIndex = 0;
  int32_t walkCursor = 0;
  char name[kNameSize] = {};
  bool selected = false;
  bool samplesLoaded = false;
  bool keepInMemory = false;
};

// Every zone below a node exactly once, depth first: a node's children's zones in child
// order, then its own. Only one walk may run over a subtree at a time, since the walk keeps
// its place in the nodes.
class ZoneIterator {
 public:
  explicit ZoneIterator(ProgramNode* node);
  Zone* next();
  int32_t currentPosition() const { return current != nullptr ? current->siblingIndex : 0; }
  int32_t currentCursor() const { return current != nullptr ? current->walkCursor : 0; }

 private:
  static void prepare(ProgramNode* node);

  ProgramNode* start;
  ProgramNode* current;
  ProgramNode* parent = nullptr;
};
