// KeyCycleTable: cycle selection by switch keys, key mapping through the cycle, and the binary record.
#include "engine/dsp/KeyCycleTable.h"

#include "support/VstFileStream.h"

namespace {
// Shifts played keys by a transposition that moves on with each note. A switch key picks a cycle
// through selectCycle, and follow sets its starting position and direction. mapKey then applies
// the transposition at the current position, steps on, and stores the pair, so that releaseKey can
// later return the key that actually sounded.
constexpr int8_t kFree = -1;

int8_t positionIndex(int8_t p) { return static_cast<int8_t>(p < 0 ? 0 : (p > 3 ? 3 : p)); }
}  // namespace

KeyCycleTable::KeyCycleTable() { setDefaults(); }

void KeyCycleTable::setDefaults() {
  // By default cycle 0 steps from position 0 to 1, cycle 1 stays on 0, cycle 2 stays on 1 and
  // cycle 3 steps from 1 down to 0.
  const int8_t keys[kCycles] = {24, 25, 26, 27};
  const int8_t first[kCycles] = {0, 0, 1, 1};
  const int8_t last[kCycles] = {1, 0, 1, 0};
  for (int32_t c = 0; c < kCycles; ++c) {
    transpose[c] = 0;
    switchKey[c] = keys[c];
    firstPosition[c] = first[c];
    lastPosition[c] = last[c];
  }
  for (Pair& p : pairs) p = {kFree, kFree};
  pairCount = 0;
  enabled = false;
  selected = 0;
  follow(0);
}

void KeyCycleTable::follow(int32_t cycle) noexcept {
  position = positionIndex(firstPosition[cycle]);
  const int32_t span = lastPosition[cycle] - firstPosition[cycle];
  direction = static_cast<int8_t>(span > 0 ? 1 : (span < 0 ? -1 : 0));
}

bool KeyCycleTable::selectCycle(int32_t key) noexcept {
  // The current cycle is tested first: its key restarts the run, and it wins when another cycle
  // shares the key. Otherwise the lowest matching cycle is taken.
  if (key == switchKey[selected]) {
    position = positionIndex(firstPosition[selected]);
    return true;
  }
  for (int32_t c = 0; c < kCycles; ++c) {
    if (switchKey[c] == key) {
      selected = static_cast<int8_t>(c);
      follow(c);
      return true;
    }
  }
  return false;
}

int32_t KeyCycleTable::mapKey(int32_t key) noexcept {
  // The table is indexed by position, not by selected cycle. With transpositions 0 and 12 in the
  // default cycle 0, key 60 pressed three times gives 60, 72, 60.
  int32_t mapped = key + transpose[positionIndex(position)];
  mapped = mapped < 0 ? 0 : (mapped > 127 ? 127 : mapped);
  position = static_cast<int8_t>(position + direction);
  // Past its last position the run jumps back to the first; it does not turn round.
  if (direction > 0 && position > lastPosition[selected]) position = positionIndex(firstPosition[selected]);
  if (direction < 0 && position < lastPosition[selected]) position = positionIndex(firstPosition[selected]);
  position = positionIndex(position);
  // Takes the first free slot; with all 128 in use the key is still mapped but no pair is stored.
  for (Pair& p : pairs) {
    if (p.key == kFree) {
      p = {static_cast<int8_t>(key), static_cast<int8_t>(mapped)};
      ++pairCount;
      break;
    }
  }
  return mapped;
}

// Uses the stored pair, so a cycle or transposition changed while the key is held does not alter
// its release. A key without a pair comes back unchanged.
int32_t KeyCycleTable::releaseKey(int32_t key) noexcept {
  for (Pair& p : pairs) {
    if (p.key != kFree && p.key == key) {
      const int32_t mapped = p.mapped;
      p = {kFree, kFree};
      --pairCount;
      return mapped;
    }
  }
  return key;
}

// The mask wraps the cycle into 0 to 3, so 5 addresses cycle 1.
void KeyCycleTable::setTranspose(int32_t cycle, int8_t value) { transpose[cycle & 3] = value; }
void KeyCycleTable::setSwitchKey(int32_t cycle, int8_t value) {
  switchKey[cycle & 3] = value;
  refresh();
}
void KeyCycleTable::setFirstPosition(int32_t cycle, int8_t value) {
  firstPosition[cycle & 3] = value;
  refresh();
}
void KeyCycleTable::setLastPosition(int32_t cycle, int8_t value) {
  lastPosition[cycle & 3] = value;
  refresh();
}
void KeyCycleTable::refresh() { follow(selected); }

bool KeyCycleTable::writeBinary(VstFileStream& s) const {
  if (!s.writeInt32(1)) return false;
  bool ok = s.writeInt16(enabled ? 1 : 0);
  for (int32_t c = 0; ok && c < kCycles; ++c)
    ok = s.writeInt8(transpose[c]) && s.writeInt8(switchKey[c]) && s.writeInt8(firstPosition[c]) &&
         s.writeInt8(lastPosition[c]);
  return ok;
}

bool KeyCycleTable::readBinary(VstFileStream& s) {
  const int64_t start = s.tell();
  int32_t version = 0;
  int16_t flag = -1;
  if (s.readInt32(&version) && s.readInt16(&flag) && version >= 1 && (flag == 0 || flag == 1)) {
    // Values are collected here first, so a record that ends early leaves the cycles as they were.
    int8_t values[kCycles][4];
    bool ok = true;
    for (int32_t c = 0; ok && c < kCycles; ++c)
      for (int32_t k = 0; ok && k < 4; ++k) ok = s.readInt8(&values[c][k]);
    if (ok) {
      enabled = flag == 1;
      for (int32_t c = 0; c < kCycles; ++c) {
        transpose[c] = values[c][0];
        switchKey[c] = values[c][1];
        firstPosition[c] = values[c][2];
        lastPosition[c] = values[c][3];
      }
      if (selected < 0 || selected >= kCycles) selected = 0;
      // The selected cycle is not in the record, so the current one restarts with the new
      // positions.
      follow(selected);
      return true;
    }
  }
  enabled = false;
  s.seek(start, 0);
  return false;
}
