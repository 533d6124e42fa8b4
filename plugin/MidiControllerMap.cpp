// MidiControllerMap: assignments, the "controllers.ini" text form and the preset item.
#include "plugin/MidiControllerMap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/voice/VsMidiTargetList.h"
#include "support/IVstFileSystem.h"
#include "support/VstFileStream.h"
#include "support/VstPath.h"
#include "support/VstXmlElement.h"
#include "support/VstXmlElementWriter.h"

namespace {
// Unassigned is -1 because 0 is a valid target number.
void fillUnassigned(int32_t* targets) { std::fill(targets, targets + MidiControllerMap::kControllers, -1); }

// "%d" read the way sscanf reads it: leading blanks, a sign and digits; false without digits.
bool scanInteger(const char* text, int32_t* value) {
  if (text == nullptr) return false;
  int parsed = 0;
  // An empty text makes sscanf return EOF, which fails this test too, and the caller's value then
  // stays untouched. Trailing text is ignored: "12abc" reads as 12.
  if (std::sscanf(text, "%d", &parsed) != 1) return false;
  *value = parsed;
  return true;
}
}  // namespace

// ---- The preset item ----

VsMidiControllerPreset::VsMidiControllerPreset() { fillUnassigned(targets); }

bool VsMidiControllerPreset::readElement(const VstXmlElement& element) {
  // The element with index 0 wipes the table, so a preset object read a second time does not mix
  // old assignments with new ones.
  if (element.index() == 0) fillUnassigned(targets);
  if (element.name() == nullptr || std::strcmp(element.name(), "Controller") != 0) return true;
  int32_t controller = 0;
  int32_t target = 0;
  if (!scanInteger(element.getAttribute("cc"), &controller)) controller = 0;
  if (!scanInteger(element.getAttribute("param"), &target)) target = 0;
  // Out-of-range numbers are clamped rather than refused: cc "200" with param "5" sets controller
  // 127 to target 5. When a controller occurs twice, the later element wins.
  targets[std::clamp(controller, 0, kControllers - 1)] = std::clamp(target, 0, 65535);
  return true;
}

bool VsMidiControllerPreset::writeElements(VstXmlElementWriter& writer) const {
  static const char* const kNames[] = {"cc", "param"};
  for (int32_t controller = 0; controller < kControllers; ++controller) {
    // A written -1 would be clamped to target 0 on reading, so unassigned controllers are left
    // out.
    if (targets[controller] == -1) continue;
    char cc[16];
    char param[16];
    std::snprintf(cc, sizeof cc, "%03d", controller);
    std::snprintf(param, sizeof param, "%d", targets[controller]);
    const char* const values[] = {cc, param};
    writer.writeElement("Controller", 2, kNames, values);
  }
  return true;
}

VstPresetItem* createMidiControllerPresetItem(const char* elementName) {
  VsMidiControllerPreset probe;
  // The probe exists only to supply the tag name; a null element name is accepted without
  // comparison.
  if (elementName != nullptr && std::strcmp(elementName, probe.tagName()) != 0) return nullptr;
  return new (std::nothrow) VsMidiControllerPreset();
}

// ---- The map ----

MidiControllerMap::MidiControllerMap() {
  auto* empty = new (std::nothrow) Table;
  if (empty != nullptr) fillUnassigned(empty->target);
  table.publish(empty);
}

namespace {
// Made when the library loads, so the first use, which may come from an audio thread, neither
// allocates nor waits for an initialisation guard.
MidiControllerMap gShared;
}  // namespace

MidiControllerMap& MidiControllerMap::shared() { return gShared; }

template <typename Edit>
bool MidiControllerMap::change(Edit edit) {
  // Copying, editing and publishing happen under one lock; otherwise two writers could start from
  // the same table and the later publish would lose the other's edit. The mutex is not recursive,
  // so an edit must not call back into a method that locks it.
  std::lock_guard<std::mutex> turn(writers);
  auto* fresh = new (std::nothrow) Table;
  if (fresh == nullptr) return false;
  *fresh = snapshot();
  // An edit that answers false discards the private copy, and readers keep the table they had.
  if (!edit(*fresh)) {
    delete fresh;
    return false;
  }
  table.publish(fresh);
  return true;
}

MidiControllerMap::Table MidiControllerMap::snapshot() const {
  Table copy;
  SwappedTable<Table>::Reader reader(table);
  if (reader.get() != nullptr) {
    copy = *reader.get();
  } else {
    fillUnassigned(copy.target);
  }
  return copy;
}

void MidiControllerMap::clearControllerMap() {
  change([](Table& t) {
    fillUnassigned(t.target);
    return true;
  });
}

int32_t MidiControllerMap::targetOf(int32_t controller) const {
  if (controller < 0 || controller >= kControllers) return -1;
  SwappedTable<Table>::Reader reader(table);
  return reader.get() != nullptr ? reader->target[controller] : -1;
}

int32_t MidiControllerMap::findController(int32_t target) const {
  // Searching a private copy keeps the whole scan on one state of the map without holding the
  // shared table.
  const Table t = snapshot();
  for (int32_t controller = 0; controller < kControllers; ++controller)
    if (t.target[controller] == target) return controller;
  return -1;
}

// Every entry holding the target is cleared before the new one is set, so the target ends on one
// controller at most. With target 10000 on controller 16, assigning it to 20 sets entry 16 to -1
// and entry 20 to 10000, replacing whatever 20 drove.
void MidiControllerMap::assignController(int32_t target, int32_t controller) {
  change([&](Table& t) {
    for (int32_t& entry : t.target) {
      if (entry != target) continue;
      entry = -1;
      dirty.store(true, std::memory_order_release);
    }
    if (controller >= 0 && controller < kControllers) {
      t.target[controller] = target;
      dirty.store(true, std::memory_order_release);
    }
    return true;
  });
}

int32_t MidiControllerMap::setAssignment(int32_t controller, int32_t target) {
  // The unsigned comparison covers both ends: -1 becomes 4294967295 and fails. Unlike
  // assignController, this leaves other controllers with the same target alone.
  if (static_cast<uint32_t>(controller) < static_cast<uint32_t>(kControllers)) {
    change([&](Table& t) {
      t.target[controller] = target;
      return true;
    });
    dirty.store(true, std::memory_order_release);
  }
  return controller;
}

void MidiControllerMap::assignDefaults() {
  change([](Table& t) {
    fillUnassigned(t.target);
    for (int32_t i = 0; i < 4; ++i) {
      // For i = 2, controller 18 gets kFirstQuickControl + 2 and controller 82 gets
      // kFirstQuickControl + 6.
      t.target[16 + i] = VsMidiTargetList::kFirstQuickControl + i;
      t.target[80 + i] = VsMidiTargetList::kFirstQuickControl + 4 + i;
    }
    return true;
  });
  dirty.store(true, std::memory_order_release);
}

void MidiControllerMap::copyFromPreset(const VsMidiControllerPreset& preset) {
  change([&](Table& t) {
    std::copy(preset.targets, preset.targets + kControllers, t.target);
    return true;
  });
  dirty.store(true, std::memory_order_release);
}

void MidiControllerMap::copyToPreset(VsMidiControllerPreset& preset) const {
  const Table t = snapshot();
  std::copy(t.target, t.target + kControllers, preset.targets);
}

int32_t MidiControllerMap::applyControllerMap(std::atomic<bool>& busy, int32_t part, int32_t controller,
                                              float value, VsMidiTargetList& targets) const noexcept {
  // The exchange tests and claims the flag in one step. When it was already set, the call leaves
  // without clearing it, since the flag belongs to the change under way.
  if (busy.exchange(true, std::memory_order_acq_rel)) return -1;
  // The entry is taken first and the table let go, so a target change that leads back here
  // never holds a table while it runs.
  const int32_t target = targetOf(controller);
  if (target >= 0) targets.setTargetValue(part, target, value);
  busy.store(false, std::memory_order_release);
  return target >= 0 ? target : -1;
}

float MidiControllerMap::controllerValue(int32_t value) noexcept {
  // Values outside 0..127 are held to the ends; in between, 64 gives about 0.504.
  if (value <= 0) return 0.0f;
  if (value >= 127) return 1.0f;
  return static_cast<float>(value) / 127.0f;
}

// ---- "controllers.ini" ----

bool MidiControllerMap::readControllerFile(const VstPath& path, VsMidiTargetList& targets) {
  if (!getVstFileSystem()->exists(&path)) return false;
  VstFileStream stream(&path);
  if (!stream.open(kVstOpenRead)) return false;
  stream.setReadAhead(true);
  // Starting from the current map means controllers the file does not mention keep their targets.
  Table read = snapshot();
  int32_t taken = 0;
  const int64_t size = stream.size();
  char line[kLineLimit + 1];
  while (stream.tell() < size) {
    // A line ends at CR or LF; a longer one is taken in pieces of the limit, each on its own.
    int32_t length = 0;
    char c = 0;
    while (length < kLineLimit && stream.read(&c, 1) == 1) {
      // In a CR LF pair the CR ends the line and the LF then reads as an empty line, which the
      // parse below skips.
      if (c == '\n' || c == '\r') break;
      line[length++] = c;
    }
    line[length] = 0;
    // Nothing read and no line end means the stream gave no byte; without this break the position
    // would stand still and the outer loop would never finish.
    if (length == 0 && c != '\n' && c != '\r') break;
    int controller = -1;
    char name[101] = {};
    // Both conversions must succeed, so "016:" without a name is skipped. The width 100 leaves
    // room for the terminator in name.
    if (std::sscanf(line, "%d:%100[^\n\r]", &controller, name) != 2) continue;
    if (controller < 0 || controller >= kControllers) continue;
    const int32_t target = targets.findTarget(name);
    if (target < 0) continue;
    read.target[controller] = target;
    ++taken;
  }
  stream.close();
  if (taken == 0) return false;
  return change([&](Table& t) {
    t = read;
    return true;
  });
}

bool MidiControllerMap::writeControllerFile(const VstPath& path, VsMidiTargetList& targets) {
  VstFileStream stream(&path);
  if (!stream.open(kVstOpenWrite)) return false;
  const Table t = snapshot();
  bool ok = true;
  for (int32_t controller = 0; controller < kControllers && ok; ++controller) {
    if (t.target[controller] < 0) continue;
    const char* name = targets.targetName(t.target[controller]);
    char text[160];
    const int length =
        std::snprintf(text, sizeof text, "%03d:%s\r\n", controller, name != nullptr && name[0] ? name : "???");
    // snprintf returns the length it wanted, not what it stored: for a 170-character line only 159
    // are in text, and the minimum keeps the write inside the buffer.
    ok = stream.writeFully(text, std::min<int64_t>(length, static_cast<int64_t>(sizeof text) - 1));
  }
  // An older, longer file leaves nothing behind the new lines.
  ok = stream.setSize(stream.tell()) && ok;
  stream.close();
  // Cleared only after a complete write, so a failed one leaves the flag for saveIfChanged to try
  // again.
  if (ok) dirty.store(false, std::memory_order_release);
  return ok;
}

void MidiControllerMap::loadOrCreate(const VstPath& path, VsMidiTargetList& targets) {
  {
    // The lock covers only the path and ends with this block, because readControllerFile and
    // assignDefaults take the same mutex through change.
    std::lock_guard<std::mutex> turn(writers);
    filePath = path.textPointer() != nullptr ? path.textPointer() : "";
  }
  if (readControllerFile(path, targets)) return;
  assignDefaults();
  writeControllerFile(path, targets);
}

bool MidiControllerMap::saveIfChanged(VsMidiTargetList& targets) {
  std::string path;
  {
    std::lock_guard<std::mutex> turn(writers);
    // Copied out under the lock, so the file is written without holding up other writers of the
    // map.
    path = filePath;
  }
  if (path.empty() || !isDirty()) return false;
  return writeControllerFile(VstPath(path.c_str()), targets);
}
