// ModelHost: what the program model asks of the instrument that owns it.
#pragma once

#include <cstdint>

class EffectRack;
class ProgramNode;
class VoiceGroupRecord;
class VstFileStream;
class VstPath;
class Zone;

// The instrument, the engine, the effects and the editor sit above the model, so the model
// reaches them through this interface; the instrument implements it. Every operation has a
// default that lets a model live without an instrument (tests, detached trees while reading).
// The sound browser's index of sample files on disk.
class SampleFileIndex {
 public:
  virtual ~SampleFileIndex() = default;
  // A file of that name, preferring one near the old folder; false when the index knows none.
  virtual bool findFile(const char* fileName, const char* oldFolder, char* found, int32_t size) = 0;
};

class ModelHost {
 public:
  virtual ~ModelHost() = default;

  // A voice-group list with the given limit on the instrument's voice-node pool, steal mode
  // set; null leaves the model to make a bare record.
  virtual VoiceGroupRecord* createVoiceGroup(int32_t limit) {
    (void)limit;
    return nullptr;
  }
  // Effect racks belong to a layer above; it makes and destroys them.
  virtual EffectRack* createEffectRack(bool withSendLevels) {
    (void)withSendLevels;
    return nullptr;
  }
  virtual void destroyEffectRack(EffectRack* rack) { (void)rack; }
  // The racks' 'VsFx' records inside a program record; each answers whether it went through.
  virtual bool writeEffectRack(EffectRack* rack, VstFileStream& stream) {
    (void)rack;
    (void)stream;
    return false;
  }
  virtual bool readEffectRack(EffectRack* rack, VstFileStream& stream) {
    (void)rack;
    (void)stream;
    return false;
  }
  // How many voice-group lists the program records of the oldest versions hold: the bank's
  // chunk header tells.
  virtual int32_t storedVoiceGroupCount() const { return 16; }
  // The insert rack's effect slots, as the program's effect parameter numbers reach them.
  // describeEffect: false when the slot holds no effect; else the effect's name and, for a
  // parameter below the effect's count, the parameter's name (empty otherwise); 64 bytes each.
  virtual bool describeEffect(EffectRack* rack, int32_t slot, int32_t parameter, char* effectName, char* parameterName) {
    (void)rack;
    (void)slot;
    (void)parameter;
    (void)effectName;
    (void)parameterName;
    return false;
  }
  virtual void setEffectParameter(EffectRack* rack, int32_t slot, int32_t parameter, float value) {
    (void)rack;
    (void)slot;
    (void)parameter;
    (void)value;
  }
  // Switches the slot's effect and recomputes whether the rack holds an active one.
  virtual void setEffectActive(EffectRack* rack, int32_t slot, bool on) {
    (void)rack;
    (void)slot;
    (void)on;
  }
  // Any thread, the audio thread's too.
  virtual void setRackSendLevel(EffectRack* rack, int32_t index, float level) noexcept {
    (void)rack;
    (void)index;
    (void)level;
  }
  // The audio thread's forms of setEffectParameter and setEffectActive (a MIDI controller's quick
  // control): they never wait, and the rack applies them at the start of its next block.
  virtual void requestEffectParameter(EffectRack* rack, int32_t slot, int32_t parameter, float value) noexcept {
    (void)rack;
    (void)slot;
    (void)parameter;
    (void)value;
  }
  virtual void requestEffectActive(EffectRack* rack, int32_t slot, bool on) noexcept {
    (void)rack;
    (void)slot;
    (void)on;
  }
  // Empties the rack of its effect slots.
  virtual void clearEffectRack(EffectRack* rack) { (void)rack; }
  // The edit clipboard's one-step undo: keeps a copy of the node's top program.
  virtual void saveUndo(ProgramNode* node) { (void)node; }
  // The missing-sample search after a refresh from the files.
  virtual void searchMissingSamples() {}
  // Raised while one node copies another through a record.
  virtual bool isCopyingProgram() const { return false; }
  virtual void setCopyingProgram(bool on) { (void)on; }

  // Rebinds the parts that play the node's top program; with sample update also unloads
  // and reloads the samples of the programs no part plays.
  virtual void programEdited(ProgramNode* node, bool withSampleUpdate) {
    (void)node;
    (void)withSampleUpdate;
  }
  // Empties the zone tables of every part that plays the top program, before an edit that
  // removes or rebuilds its zones.
  virtual void clearProgramMaps(ProgramNode* topProgram) { (void)topProgram; }

  // The editor's current zone.
  virtual Zone* currentZone() const { return nullptr; }
  virtual void setCurrentZone(Zone* zone) { (void)zone; }
  // The editor refreshes what it shows of the zone.
  virtual void zoneChanged(Zone* zone) { (void)zone; }
  // The zone opened a sample no voice can play (why, in plain words); told once a sample.
  virtual void zoneCannotPlay(Zone* zone, const char* reason) {
    (void)zone;
    (void)reason;
  }
  // The editor shows the tree and the current zone again, after an import changed them.
  virtual void refreshEditor() {}
  // Lets the editor keep itself alive during a long sample search.
  virtual void keepEditorAlive() {}

  // The file imports a node hands on: a program file into the node (merged into a node with
  // content when add), a bank file into the instrument's slots. False when the file is none.
  virtual bool importProgramFile(const VstPath* path, ProgramNode* node, bool add) {
    (void)path;
    (void)node;
    (void)add;
    return false;
  }
  virtual bool importBankFile(const VstPath* path) {
    (void)path;
    return false;
  }
  // Selects a zone an import made, telling the editor.
  virtual void selectImportedZone(Zone* zone);

  // What the edit clipboard asks: the edited program, the key selected on the editor's
  // keyboard (-1 none), a hold on programEdited while an undo copy is taken (answers the hold
  // that was there), and a program slot whose node the clipboard replaced by another.
  virtual ProgramNode* editedProgram() { return nullptr; }
  virtual int32_t selectedKeyboardKey() { return -1; }
  virtual bool holdProgramEdits(bool on) {
    (void)on;
    return false;
  }
  virtual void programSlotReplaced(int32_t index, ProgramNode* previous) {
    (void)index;
    (void)previous;
  }

  // The browser's file index for the sample search; null when there is none.
  virtual SampleFileIndex* sampleFileIndex() { return nullptr; }

  // The instrument's total number of output channels.
  virtual int32_t outputCount() const { return 2; }
};
