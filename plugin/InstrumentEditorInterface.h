// InstrumentEditorInterface: what the instrument tells its editor, and what it asks of it.
#pragma once

#include <cstdint>

class ProgramNode;
struct NavigationState;

// The editor implements it; the instrument reaches it through getEditorInterface, which is null
// while no editor exists. Every operation has a default that does nothing or gives a neutral
// answer, so an editor overrides only what it shows.
//
// Threads: the editor's own thread is the one that first opened its window. A call that comes
// on another thread (a host's main thread loading a session) is carried over to the editor's
// thread and runs at its next idle; isBusy, setBusy, getMode and getSelectedKey answer on any
// thread. The audio thread calls none of these: its notes, pedals, trackball moves and
// controller-driven parameters go through the instrument's EditorEventRing.
class InstrumentEditorInterface {
 public:
  // The change codes of instrumentChanged, which the editor passes on to its dependents.
  static constexpr int32_t kCurrentZoneChanged = 1000;
  static constexpr int32_t kPartProgramChanged = 1001;
  static constexpr int32_t kCurrentPartChanged = 1002;
  static constexpr int32_t kKeySwitchesChanged = 1003;
  static constexpr int32_t kZoneSelectionChanged = 1004;
  static constexpr int32_t kClearPressedKeys = 1005;
  // getMode while the instrument runs as a sound device of another program: the instrument
  // then leaves its output settings alone.
  static constexpr int32_t kDeviceMode = 3;
  // askOutputConfiguration: the user refused the stored output counts.
  static constexpr int32_t kOutputsRefused = 1;

  virtual ~InstrumentEditorInterface() = default;
  // A key of the channel went down or up (the keyboard shows it when the channel is current).
  virtual void keyStateChanged(int32_t channel, int32_t key, int32_t unused, bool on) {
    (void)channel, (void)key, (void)unused, (void)on;
  }
  // The trackball's positions 0..1 for the channel.
  virtual void setTrackballX(int32_t channel, float value) { (void)channel, (void)value; }
  virtual void setTrackballY(int32_t channel, float value) { (void)channel, (void)value; }
  // A note the instrument played; key learning picks up the last one.
  virtual void notePlayed(int32_t channel, int32_t key, int32_t velocity, bool on) {
    (void)channel, (void)key, (void)velocity, (void)on;
  }
  // Pedal 0 sustain, 1 sostenuto, 2 soft.
  virtual void pedalChanged(int32_t channel, int32_t pedal, bool down) { (void)channel, (void)pedal, (void)down; }
  // Plays a note on the current part through its velocity curve.
  virtual void playNote(int32_t key, int32_t velocity, bool on) { (void)key, (void)velocity, (void)on; }
  virtual void clearKeys() {}
  // Keeps the editor alive during a long operation; false when the user asked to stop.
  virtual bool progressTick() { return true; }
  virtual void reservedNotice(int32_t value) { (void)value; }
  // The page shown; the player keeps its one page.
  virtual int32_t getPage() { return 0; }
  virtual void setPage(int32_t page) { (void)page; }
  // The instrument's options changed outside the options controller.
  virtual void optionsChanged() {}
  // The key selected on the editor's keyboard, -1 when none.
  virtual int32_t getSelectedKey() { return -1; }
  virtual void showAbout() {}
  virtual void openManual() {}
  // After a chunk or file was restored, the search for the samples the zones could not open:
  // 1 when the editor's search changed something, 0 when not, -1 when it leaves the search to
  // the instrument.
  virtual int32_t searchAfterLoad(const char* path, bool isBank) {
    (void)path, (void)isBank;
    return -1;
  }
  // The stored output counts differ from the instrument's; kOutputsRefused makes the reader
  // report failure.
  virtual int32_t askOutputConfiguration(int32_t mono, int32_t stereo, int32_t surround) {
    (void)mono, (void)stereo, (void)surround;
    return 2;
  }
  virtual int32_t reservedQuery22() { return 0; }
  virtual int32_t reservedQuery23() { return 0; }
  // The instrument was opened by its host; `first` only once in its life.
  virtual void pluginOpened(bool first) { (void)first; }
  // Plug-in parameter `index` changed to `value` 0..1.
  virtual void parameterChanged(int32_t index, float value) { (void)index, (void)value; }
  // A program-effect target (355..411) changed.
  virtual void programEffectChanged(int32_t target, float value) { (void)target, (void)value; }
  // Part parameter `parameter` of `program`, which a quick control may drive.
  virtual void quickControlTargetChanged(ProgramNode* program, int32_t parameter, float value) {
    (void)program, (void)parameter, (void)value;
  }
  // Proxy id `id` (128 + part parameter) changed.
  virtual void partParameterChanged(int32_t id, float value) { (void)id, (void)value; }
  // One of the change codes above.
  virtual void instrumentChanged(int32_t code) { (void)code; }
  // The busy flag holds the editor's redraws while a chunk, a program or a bank loads;
  // setBusy answers the flag it replaced.
  virtual bool setBusy(bool busy) {
    (void)busy;
    return false;
  }
  virtual bool isBusy() { return false; }
  // The program's scroll and zoom state changed.
  virtual void navigationChanged(const NavigationState* state) { (void)state; }
  virtual void setMode(int32_t mode) { (void)mode; }
  virtual int32_t getMode() { return 0; }

  // ---- Chunk and file notices ----
  // The 32-bit value and the option bits (0 and 4) the editor keeps in the chunk.
  virtual int32_t chunkValue() { return 0; }
  virtual void setChunkValue(int32_t value) { (void)value; }
  virtual void setChunkOptions(bool bit0, bool bit4) { (void)bit0, (void)bit4; }
  virtual void setPreload(double seconds, int32_t buffers) { (void)seconds, (void)buffers; }
  // A program or bank file was loaded from `path`.
  virtual void fileLoaded(const char* path) { (void)path; }
  // Everything the editor shows may have changed (a restored chunk, a paste).
  virtual void refresh() {}
};

// Raises the editor's busy flag for its life and puts back the flag it found; holds nothing
// without an editor. Loading programs, banks and chunks and long menus hold one.
class VsEditorBusyGuard {
 public:
  explicit VsEditorBusyGuard(InstrumentEditorInterface* editor) : editor(editor), saved(editor && editor->isBusy()) {
    if (editor) editor->setBusy(true);
  }
  ~VsEditorBusyGuard() {
    if (editor) editor->setBusy(saved);
  }
  VsEditorBusyGuard(const VsEditorBusyGuard&) = delete;
  VsEditorBusyGuard& operator=(const VsEditorBusyGuard&) = delete;

 private:
  InstrumentEditorInterface* editor;
  bool saved;
};
