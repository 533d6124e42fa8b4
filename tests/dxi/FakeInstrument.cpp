/*
 * Plays a VST 2 instrument inside the test program and records what a host does to it. A test
 * fills the static configuration, the host calls entry(), and from then on it reaches the object
 * through the C callbacks in the AEffect, each of which finds its way back with of(). Events sent
 * before a process call wait in a pending list; render() stores them with the frame count and the
 * parameter values as one block, then writes a constant level for each output. The object lives
 * until the host sends effClose, so nobody else may delete it. A small editor window records its
 * own calls in the same way.
 */
#include "tests/dxi/FakeInstrument.h"

#include <cstdio>
#include <cstring>

#include "platform/ui/Window.h"
#include "tests/common/AllocationTrap.h"

namespace dxi_test {

Config FakeInstrument::next;
FakeInstrument* FakeInstrument::last = nullptr;
// Kept outside the object because the instrument is deleted while it handles the close call.
int32_t FakeInstrument::closed = 0;

namespace {
constexpr const char* kEditorClass = "FakeEditorWindow";

intptr_t editorWindowProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  return plat::ui::defWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

FakeEditor::FakeEditor(AudioEffect* effect, const Config& config) : AEffEditor(effect), givesRect(config.editorRect) {
  // The order is top, left, bottom, right, so the height comes before the width.
  rect = ERect{0, 0, static_cast<int16_t>(config.editorHeight), static_cast<int16_t>(config.editorWidth)};
}

// close() clears its handles, so an editor the host has already closed is not destroyed or counted
// a second time.
FakeEditor::~FakeEditor() { close(); }

// When the configuration withholds the rectangle, the host gets a null pointer along with false
// and must cope with both.
bool FakeEditor::getRect(ERect** out) {
  *out = givesRect ? &rect : nullptr;
  return givesRect;
}

bool FakeEditor::open(void* parentWindow) {
  namespace ui = plat::ui;
  // Remembered before the window is created, so that close() counts its call even if the creation
  // fails.
  systemWindow = parentWindow;
  ++opens;
  ui::WindowClass windowClass;
  windowClass.name = kEditorClass;
  windowClass.proc = &editorWindowProc;
  windowClass.background = 0x00336699;
  ui::registerClass(windowClass);  // the first editor's registration stays
  // The host hands over a native window handle as a plain pointer; it has to be wrapped before it
  // can be the parent of a child window.
  const ui::Hwnd parent = ui::foreignWindow(reinterpret_cast<uintptr_t>(parentWindow));
  window = ui::createWindowEx(0, kEditorClass, "Fake editor", ui::WS_CHILD | ui::WS_VISIBLE, 0, 0, rect.right - rect.left,
                              rect.bottom - rect.top, parent);
  return static_cast<bool>(window);
}

void FakeEditor::close() {
  if (window) plat::ui::destroyWindow(window);
  // Counts only a close that follows an open. The count depends on systemWindow, which is
  // therefore cleared last.
  if (systemWindow) ++closes;
  window = plat::ui::Hwnd();
  systemWindow = nullptr;
}

// Reports each key as used, whereas the wheel's answer can be chosen by the test through
// wantsWheel.
bool FakeEditor::onKeyDown(VstKeyCode& key) {
  keys.push_back(key);
  return true;
}

bool FakeEditor::onWheel(float distance) {
  wheels.push_back(distance);
  return wantsWheel;
}

// The object pointer was stored as an AudioEffect*, so it must be turned back into exactly that
// type before the step down to FakeInstrument; a direct cast from void* would skip any address
// adjustment between the two.
FakeInstrument* FakeInstrument::of(AEffect* e) { return static_cast<FakeInstrument*>(static_cast<AudioEffect*>(e->object)); }

FakeInstrument::FakeInstrument(const Config& c, audioMasterCallback master)
    : AudioEffect(master, c.programs, c.params), master(master), config(c) {
  effect.magic = kEffectMagic;
  effect.dispatcher = &dispatchCallback;
  effect.setParameter = &setParameterCallback;
  effect.getParameter = &getParameterCallback;
  effect.processReplacing = &processCallback;
  // The older process call adds to the buffers the host passes in. It is there whatever the
  // configuration says; the replacing flag below tells the host whether it may use the other one.
  effect.process = [](AEffect* e, float** in, float** out, int32_t frames) {
    (void)in;
    of(e)->render(out, frames, true);
  };
  effect.numPrograms = c.programs;
  effect.numParams = c.params;
  effect.numInputs = c.inputs;
  effect.numOutputs = c.outputs;
  effect.flags = effFlagsIsSynth | (c.replacing ? effFlagsCanReplacing : 0) | (c.chunks ? effFlagsProgramChunks : 0);
  effect.uniqueID = c.uniqueId;
  effect.version = c.version;
  effect.object = static_cast<AudioEffect*>(this);
  if (c.editorWidth > 0 && c.editorHeight > 0) setEditor(new FakeEditor(this, c));
  values.assign(static_cast<size_t>(c.params), 0.5f);
  for (int32_t i = 0; i < c.programs; ++i) programNames.push_back("Program " + std::to_string(i));
  // Room for long runs. Incoming events are appended to pending without lifting the allocation
  // trap, so up to 8192 of them between two process calls cause no allocation.
  blocks.reserve(4096);
  pending.reserve(8192);
}

AEffect* FakeInstrument::entry(audioMasterCallback master) {
  // Plays a plug-in that loads but yields no effect.
  if (next.nothing) return nullptr;
  // Asks for the version before any effect exists, so the host has to answer a null effect during
  // loading.
  master(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
  last = new FakeInstrument(next, master);
  return &last->effect;
}

intptr_t FakeInstrument::dispatchCallback(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                          float opt) {
  FakeInstrument* self = of(e);
  switch (opcode) {
    case effClose:
      // Cleared only if it still points here: a newer instrument may have taken the place, and a
      // test would lose it.
      if (last == self) last = nullptr;
      ++closed;
      delete self;
      return 0;
    case effSetProgram:
      // Each request is recorded, valid or not, but only an index within the programs changes the
      // current one, which keeps the name lookups in bounds.
      self->programsSet.push_back(static_cast<int32_t>(value));
      if (value >= 0 && value < self->config.programs) self->program = static_cast<int32_t>(value);
      return 0;
    case effGetProgram:
      return self->program;
    case effSetProgramName:
      self->programNames[static_cast<size_t>(self->program)] = static_cast<const char*>(ptr);
      return 0;
    case effGetProgramName:
      // Writes at most 24 characters and the terminating zero.
      std::snprintf(static_cast<char*>(ptr), 25, "%s", self->programNames[static_cast<size_t>(self->program)].c_str());
      return 0;
    case effGetParamName:
      std::snprintf(static_cast<char*>(ptr), 64, "Param%d", index);
      return 0;
    case effGetParamLabel:
      std::snprintf(static_cast<char*>(ptr), 64, "dB");
      return 0;
    case effSetSampleRate:
      self->rates.push_back(opt);
      return 0;
    case effSetBlockSize:
      self->blockSizes.push_back(static_cast<int32_t>(value));
      return 0;
    case effMainsChanged:
      self->mains.push_back(static_cast<int32_t>(value));
      return 0;
    // The host gets a pointer into the instrument's own vector, with no copy, and the size as the
    // answer. An empty chunk gives null and 0.
    case effGetChunk:
      *static_cast<void**>(ptr) = self->chunk.empty() ? nullptr : self->chunk.data();
      return static_cast<intptr_t>(self->chunk.size());
    case effSetChunk:
      self->chunkSet.assign(static_cast<uint8_t*>(ptr), static_cast<uint8_t*>(ptr) + value);
      self->chunkSetIndex = index;
      return 1;
    case effProcessEvents: {
      const auto* events = static_cast<const VstEvents*>(ptr);
      // The VST structure declares a short array but is allocated with as many slots as there are
      // events, so the slots are read through a pointer. The events are copied, since the host's
      // memory need not outlast the call.
      VstEvent* const* slots = events->events;
      for (int32_t i = 0; i < events->numEvents; ++i)
        self->pending.push_back(*reinterpret_cast<const VstMidiEvent*>(slots[i]));
      return 1;
    }
    case effGetOutputProperties: {
      if (index < 0 || index >= self->config.outputs) return 0;
      auto* props = static_cast<VstPinProperties*>(ptr);
      std::snprintf(props->label, sizeof props->label, "Out %d", index + 1);
      // Outputs past the end of the configured flags count as not stereo. The label counts from 1,
      // so index 0 is "Out 1".
      const bool stereo = static_cast<size_t>(index) < self->config.stereoFlags.size() &&
                          self->config.stereoFlags[static_cast<size_t>(index)];
      props->flags = kVstPinIsActive | (stereo ? kVstPinIsStereo : 0);
      return 1;
    }
    case effCanDo:
      return !std::strcmp(static_cast<const char*>(ptr), "midiProgramNames") ? self->config.midiProgramNames : 0;
    case effGetEffectName:
      std::snprintf(static_cast<char*>(ptr), 32, "Fake");
      return 1;
    case effIdle:
      ++self->idleCalls;
      // Answers 1 as long as turns are left: a start value of 2 gives 1, 1 and then 0 for good.
      return self->config.idleTurns-- > 0 ? 1 : 0;
    // The host puts the wanted index into the structure. The answer is the number of programs in
    // the list, not a plain yes, and 0 when the index is outside it.
    case effGetMidiProgramName: {
      auto* p = static_cast<MidiProgramName*>(ptr);
      const auto& list = self->config.midiPrograms;
      if (p->thisProgramIndex < 0 || static_cast<size_t>(p->thisProgramIndex) >= list.size()) return 0;
      const auto& entry = list[static_cast<size_t>(p->thisProgramIndex)];
      std::snprintf(p->name, sizeof p->name, "%s", entry.name.c_str());
      p->midiProgram = static_cast<char>(entry.midiProgram);
      p->midiBankMsb = static_cast<char>(entry.msb);
      p->midiBankLsb = static_cast<char>(entry.lsb);
      p->parentCategoryIndex = entry.category;
      return static_cast<intptr_t>(list.size());
    }
    case effGetMidiProgramCategory: {
      auto* c = static_cast<MidiProgramCategory*>(ptr);
      const auto& list = self->config.categories;
      if (c->thisCategoryIndex < 0 || static_cast<size_t>(c->thisCategoryIndex) >= list.size()) return 0;
      std::snprintf(c->name, sizeof c->name, "%s", list[static_cast<size_t>(c->thisCategoryIndex)].c_str());
      return static_cast<intptr_t>(list.size());
    }
    case effGetMidiKeyName: {
      auto* k = static_cast<MidiKeyName*>(ptr);
      // Key 60 is the only one with a name, so a host that asks for the other keys meets the
      // unnamed case too.
      if (k->thisProgramIndex < 0 || k->thisKeyNumber != 60) return 0;
      std::snprintf(k->keyName, sizeof k->keyName, "Middle");
      return 1;
    }
    default:
      return 0;
  }
}

// Shared by both process calls; accumulate decides whether the old buffer content is kept. With a
// level of 0.25, output 0 gets 0.25 and output 1 gets 0.5, so a test can tell the channels apart.
void FakeInstrument::render(float** outputs, int32_t frames, bool accumulate) {
  {
    // Recording may allocate even when the test forbids it to the code around it; the exemption
    // ends with this block.
    testing_support::AllocationsAllowed bookkeeping;
    std::lock_guard<std::mutex> hold(valueLock);
    // The events are copied and the list then cleared, not moved away, so pending keeps the room
    // reserved for it.
    blocks.push_back(Block{frames, values, pending});
    pending.clear();
  }
  for (int32_t c = 0; c < config.outputs; ++c)
    for (int32_t n = 0; n < frames; ++n) outputs[c][n] = (accumulate ? outputs[c][n] : 0.0f) + outputLevel * (c + 1);
  if (sendsMidi) {
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof note;
    note.deltaFrames = 3;
    note.midiData[0] = static_cast<char>(0x91);
    note.midiData[1] = 64;
    note.midiData[2] = 100;
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&note);
    // Sent from inside the process call. The note lives on the stack, so the host has to take what
    // it needs before returning.
    master(&effect, audioMasterProcessEvents, 0, 0, &events, 0.0f);
  }
}

void FakeInstrument::processCallback(AEffect* e, float**, float** outputs, int32_t frames) {
  of(e)->render(outputs, frames, false);
}

void FakeInstrument::setParameterCallback(AEffect* e, int32_t index, float value) {
  FakeInstrument* self = of(e);
  // An index out of range is ignored and leaves no record either.
  if (index < 0 || index >= self->config.params) return;
  std::lock_guard<std::mutex> hold(self->valueLock);
  self->values[static_cast<size_t>(index)] = value;
  // Only the record below may have to grow; storing the value itself needs no allocation. The lock
  // covers both, so value and record change together.
  testing_support::AllocationsAllowed bookkeeping;
  self->parameterSets.emplace_back(index, value);
}

float FakeInstrument::getParameterCallback(AEffect* e, int32_t index) {
  FakeInstrument* self = of(e);
  std::lock_guard<std::mutex> hold(self->valueLock);
  return index >= 0 && index < self->config.params ? self->values[static_cast<size_t>(index)] : 0.0f;
}

}  // namespace dxi_test
