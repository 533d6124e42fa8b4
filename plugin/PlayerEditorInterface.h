// PlayerEditorInterface: what the instrument tells its editor, and the little it asks of it.
#pragma once

#include <cstdint>

// The editor implements it; the instrument reaches it through getEditorInterface. Every call
// comes on the user-interface thread.
class PlayerEditorInterface {
 public:
  // The numbered messages the instrument sends.
  static constexpr int32_t kCurrentZoneChanged = 1000;
  static constexpr int32_t kPartProgramChanged = 1001;
  static constexpr int32_t kCurrentPartChanged = 1002;
  static constexpr int32_t kZoneSelectionChanged = 1004;
  static constexpr int32_t kEngineStateChanged = 1005;
  // The editor's state while it reads its own output settings.
  static constexpr int32_t kStateReadingOutputs = 3;

  virtual ~PlayerEditorInterface() = default;
  virtual void notify(int32_t message) = 0;
  // The busy flag freezes the editor's updates while a chunk, a program or a bank loads.
  virtual bool isBusy() const = 0;
  virtual void setBusy(bool on) = 0;
  virtual int32_t state() const { return 0; }
  // The stored output counts differ from the instrument's: 1 asks the reader to report failure.
  virtual int32_t askOutputConfiguration(int32_t mono, int32_t stereo, int32_t surround) {
    (void)mono;
    (void)stereo;
    (void)surround;
    return 0;
  }
  virtual void fileLoaded(const char* path) { (void)path; }
  virtual void refresh() {}
  // The 32-bit value and the option bits (0 and 4) the editor keeps in the chunk.
  virtual int32_t chunkValue() const { return 0; }
  virtual void setChunkValue(int32_t value) { (void)value; }
  virtual void setChunkOptions(bool bit0, bool bit4) {
    (void)bit0;
    (void)bit4;
  }
  virtual void setPreload(double seconds, int32_t buffers) {
    (void)seconds;
    (void)buffers;
  }
};
