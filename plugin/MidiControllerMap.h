// MidiControllerMap: the process-wide assignment of the 128 MIDI controllers to targets (part
// parameters 0..236, quick controls 10000..10007), its file "controllers.ini" and its preset
// item VsMidiControllerPreset.
//
// Threads: every instance's audio thread reads the map while the editor of any instance
// changes it on a user-interface thread. The 128 entries are one table that a change copies,
// edits and publishes in whole, so a reader sees either the old or the new map, never a half
// edit, and never waits. The busy flag that stops a target change from re-entering the map
// belongs to the caller (one per instance), so one instance's controller never makes another
// instance skip its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/system/LockFree.h"
#include "support/VstPresetItem.h"

class VsMidiTargetList;
class VstPath;

class VsMidiControllerPreset : public VstPresetItem {
 public:
  static constexpr int32_t kControllers = 128;

  VsMidiControllerPreset();
  const char* tagName() const override { return "VsMidiControllerPreset"; }
  bool readElement(const VstXmlElement& element) override;
  bool writeElements(VstXmlElementWriter& writer) const override;

  int32_t targets[kControllers];
};

// The creator of the store's "MidiController" row: an empty map preset for its element name.
VstPresetItem* createMidiControllerPresetItem(const char* elementName);

class MidiControllerMap {
 public:
  static constexpr int32_t kControllers = 128;
  static constexpr int32_t kLineLimit = 500;

  struct Table {
    int32_t target[kControllers];
  };

  MidiControllerMap();
  // The one map of the process, every entry unassigned until the first instance reads its file.
  static MidiControllerMap& shared();

  // ---- User-interface threads ----
  void clearControllerMap();
  // The lowest controller assigned to the target, or -1.
  int32_t findController(int32_t target) const;
  // Moves the target to the controller (-1 only removes it from wherever it was).
  void assignController(int32_t target, int32_t controller);
  // Stores the target for a controller 0..127; other numbers change nothing. Returns the controller.
  int32_t setAssignment(int32_t controller, int32_t target);
  // Controllers 16-19 drive quick controls 1-4 and 80-83 quick controls 5-8; all others none.
  void assignDefaults();
  int32_t targetOf(int32_t controller) const;
  // False, and nothing changed, when the file is missing or no line of it was taken.
  bool readControllerFile(const VstPath& path, VsMidiTargetList& targets);
  // Writes one line per assigned controller and clears the dirty flag; false when the file
  // cannot be written.
  bool writeControllerFile(const VstPath& path, VsMidiTargetList& targets);
  // The open of the first instance: the file, or the defaults written to it at once. The path
  // is kept for the process.
  void loadOrCreate(const VstPath& path, VsMidiTargetList& targets);
  // The close of the last instance: writes the kept file when the map changed since.
  bool saveIfChanged(VsMidiTargetList& targets);
  void copyFromPreset(const VsMidiControllerPreset& preset);
  void copyToPreset(VsMidiControllerPreset& preset) const;
  bool isDirty() const { return dirty.load(std::memory_order_acquire); }

  // ---- Audio threads ----
  // Sets the controller's target on the part and returns the target, or -1 when the controller
  // is unassigned or a target change of the same instance is already under way.
  int32_t applyControllerMap(std::atomic<bool>& busy, int32_t part, int32_t controller, float value,
                             VsMidiTargetList& targets) const noexcept;
  // A controller value 0..127 as the targets take it: 0..1.
  static float controllerValue(int32_t value) noexcept;

 private:
  // Publishes a copy of the entries changed by `edit`; false when memory ran out.
  template <typename Edit>
  bool change(Edit edit);
  Table snapshot() const;

  SwappedTable<Table> table;
  std::atomic<bool> dirty{false};
  std::string filePath;
  // Editors of several instances may run on threads of their own; they take turns.
  std::mutex writers;
};
