// ProgramList: the entries table, the stepping rules and the stream form.
#include "engine/model/ProgramList.h"

#include <algorithm>
#include <new>

#include "engine/model/RecordIo.h"
#include "platform/system/Random15.h"
#include "support/VstFileStream.h"
#include "support/VstSizedSection.h"

// The two per-key arrays have no initialiser in the class, so they start at entry 0 here; the
// other atomics get their start values where they are declared.
ProgramList::ProgramList() {
  for (int32_t k = 0; k < 128; ++k) {
    keyNext[k].store(0, std::memory_order_relaxed);
    keyLast[k].store(0, std::memory_order_relaxed);
  }
}

ProgramList::~ProgramList() = default;

// Copy, edit, publish: `edit` works on a private copy, so a reader on the audio thread sees either
// the old table or the finished new one. When the allocation fails `edit` never runs, and an index
// the caller captured keeps its initial -1. Two changes at once would both copy the same old table
// and one of them would be lost, so the changes belong on one thread.
template <typename Edit>
bool ProgramList::change(Edit edit) {
  const Entries* old = entries.current();
  auto* fresh = new (std::nothrow) Entries();
  if (fresh == nullptr) return false;
  // A new or cleared list has no table at all; the edit then starts from an empty one.
  if (old != nullptr) *fresh = *old;
  edit(*fresh);
  entries.publish(fresh);
  return true;
}

// The Reader guards the table while its size is read, so resetOrder can call this from the audio
// thread as well.
int32_t ProgramList::countNow() const noexcept {
  SwappedTable<Entries>::Reader reader(entries);
  return reader.get() != nullptr ? static_cast<int32_t>(reader->size()) : 0;
}

int32_t ProgramList::count() const { return countNow(); }

// Looks at the table without a Reader, which holds only on the thread that also publishes the
// changes; the pointer leads into the table itself.
const ProgramListEntry* ProgramList::entryAt(int32_t index) const {
  const Entries* table = entries.current();
  if (table == nullptr || index < 0 || index >= static_cast<int32_t>(table->size())) return nullptr;
  return &(*table)[static_cast<size_t>(index)];
}

// The value is narrowed to 16 bits and a null name is stored as an empty one. The shared position
// moves to the new entry, so the next note plays it unless perKey is on, when the key's own
// keyNext decides. It moves only after the table is published, so a note in between still finds
// its old index in range.
void ProgramList::addEntry(const char* name, int32_t value) {
  int32_t last = -1;
  const bool done = change([&](Entries& list) {
    list.push_back({name != nullptr ? name : "", static_cast<int16_t>(value)});
    last = static_cast<int32_t>(list.size()) - 1;
  });
  if (!done) return;
  current.store(last, std::memory_order_relaxed);
  next.store(last, std::memory_order_relaxed);
}

// The positions move only when the entry that leaves is the current one. With 5 entries, removing
// current entry 2 stays at 2, now the entry that followed it, while removing current entry 4 steps
// back to 3. Removing the only entry gives -1, for which nextValue finds no entry.
bool ProgramList::removeEntry(int32_t index, ProgramListEntry* taken) {
  const int32_t before = countNow();
  if (index < 0 || index >= before) return false;
  const bool done = change([&](Entries& list) {
    if (taken != nullptr) *taken = list[static_cast<size_t>(index)];
    list.erase(list.begin() + index);
  });
  if (!done) return false;
  if (index == current.load(std::memory_order_relaxed)) {
    const int32_t stay = index == before - 1 ? before - 2 : index;
    current.store(stay, std::memory_order_relaxed);
    next.store(stay, std::memory_order_relaxed);
  }
  return true;
}

// The positions keep their numbers; nextValue checks them against the table and answers -1 while
// there is none.
void ProgramList::clearEntries() { entries.publish(nullptr); }

void ProgramList::copyFrom(const ProgramList& source) {
  // Copying a filled list onto itself would only throw its play position to the last entry.
  if (&source == this) return;
  // One table for all the source's entries, as adding them one by one would leave them.
  const Entries* theirs = source.entries.current();
  // An empty source publishes no table, the same state clearEntries leaves; the settings further
  // down are taken in either case.
  Entries* fresh = theirs != nullptr && !theirs->empty() ? new (std::nothrow) Entries(*theirs) : nullptr;
  entries.publish(fresh);
  if (fresh != nullptr) {
    const auto last = static_cast<int32_t>(fresh->size()) - 1;
    current.store(last, std::memory_order_relaxed);
    next.store(last, std::memory_order_relaxed);
  }
  // Stored directly rather than through setOrder, whose resetOrder would move the position just
  // set to the last entry.
  order.store(source.getOrder(), std::memory_order_relaxed);
  windowMs.store(source.getWindowMs(), std::memory_order_relaxed);
  setSwitchKeys(source.getResetKey(), source.getHoldOnKey(), source.getHoldOffKey(), source.getPerKeyToggleKey());
  enabled.store(source.isEnabled(), std::memory_order_relaxed);
  hold.store(source.isHold(), std::memory_order_relaxed);
  perKey.store(source.isPerKey(), std::memory_order_relaxed);
}

// A new order also starts over: forwards from entry 0, backwards from the last one, random from
// any.
void ProgramList::setOrder(int32_t value) {
  order.store(value, std::memory_order_relaxed);
  resetOrder();
}

void ProgramList::setSwitchKeys(int16_t reset, int16_t holdOn, int16_t holdOff, int16_t perKeyToggle) {
  resetKey.store(reset, std::memory_order_relaxed);
  holdOnKey.store(holdOn, std::memory_order_relaxed);
  holdOffKey.store(holdOff, std::memory_order_relaxed);
  perKeyToggleKey.store(perKeyToggle, std::memory_order_relaxed);
}

// ---- Stepping ----

int32_t ProgramList::randomIndex(int32_t entryCount) const noexcept {
  // The process-wide generator steps without a lock, unlike the C library's rand().
  return static_cast<int32_t>(random15() / 32767.0 * (entryCount - 1) + 0.5);
}

// Brings the shared position and those of all 128 keys to one entry, so the next note plays it
// whether perKey is on or off and whatever the key.
void ProgramList::setAllPositions(int32_t index) noexcept {
  current.store(index, std::memory_order_relaxed);
  next.store(index, std::memory_order_relaxed);
  for (int32_t k = 0; k < 128; ++k) {
    keyNext[k].store(static_cast<int16_t>(index), std::memory_order_relaxed);
    keyLast[k].store(static_cast<int16_t>(index), std::memory_order_relaxed);
  }
}

// Only `current` is worked out by the order; setAllPositions then spreads it to `next` and to
// every key.
void ProgramList::resetOrder() noexcept {
  const int32_t entryCount = countNow();
  switch (order.load(std::memory_order_relaxed)) {
    case kForwards: current.store(0, std::memory_order_relaxed); break;
    case kBackwards: current.store(entryCount - 1, std::memory_order_relaxed); break;
    case kRandom: current.store(randomIndex(entryCount), std::memory_order_relaxed); break;
    // An order outside the three can come from a stored record, which read takes unchecked; the
    // list then keeps its current entry.
    default: break;
  }
  setAllPositions(current.load(std::memory_order_relaxed));
}

// When several entries share a value the lowest index wins. The entry is not played here: the
// positions are set so that the next nextValue call returns it.
bool ProgramList::selectByValue(int32_t key) noexcept {
  SwappedTable<Entries>::Reader reader(entries);
  if (reader.get() == nullptr) return false;
  // `list` refers into the table the reader holds, so the reader has to outlive the loop.
  const Entries& list = *reader.get();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].value != key) continue;
    setAllPositions(static_cast<int32_t>(i));
    return true;
  }
  return false;
}

// The keys are tested in a fixed order, reset first, and the first match ends the call. With the
// values a new list starts with, key 0 resets, key 1 toggles the hold and key 2 toggles perKey.
// Switch keys return ahead of the chord window, so they never start or extend one.
bool ProgramList::handleSwitchKey(int32_t key, int32_t timeMs) noexcept {
  if (key == resetKey.load(std::memory_order_relaxed)) {
    resetOrder();
    return true;
  }
  const int16_t on = holdOnKey.load(std::memory_order_relaxed);
  const int16_t off = holdOffKey.load(std::memory_order_relaxed);
  if (key == on) {
    // One key set for both hold-on and hold-off acts as a toggle; the test for the off key below
    // is reached only when the two differ.
    hold.store(on == off ? !hold.load(std::memory_order_relaxed) : true, std::memory_order_relaxed);
    return true;
  }
  if (key == off) {
    hold.store(false, std::memory_order_relaxed);
    return true;
  }
  if (key == perKeyToggleKey.load(std::memory_order_relaxed)) {
    perKey.store(!perKey.load(std::memory_order_relaxed), std::memory_order_relaxed);
    resetOrder();
    return true;
  }
  const int32_t window = windowMs.load(std::memory_order_relaxed);
  if (window > 0) {
    // No note has advanced the list yet while the last time is still unset.
    const int32_t last = lastTimeMs.load(std::memory_order_relaxed);
    // Taken in 64 bits so that the difference cannot overflow. The window runs from the note that
    // opened it, since notes inside it do not store their time: with a window of 30, a note at
    // 1000 opens it, one at 1020 belongs to the chord and one at 1040 opens the next. A time that
    // went backwards also opens a new window.
    const int64_t since = static_cast<int64_t>(timeMs) - last;
    if (last >= 0 && since >= 0 && since <= window) return true;
    lastTimeMs.store(timeMs, std::memory_order_relaxed);
  }
  return hold.load(std::memory_order_relaxed);
}

// Answers with the entry at the stored position and only then steps, so a position always names
// the entry still to be played. Without perKey the shared `next` leads, with it the key's own
// keyNext.
int32_t ProgramList::nextValue(int32_t key) noexcept {
  if (key < 0 || key > 127) return -1;
  SwappedTable<Entries>::Reader reader(entries);
  const int32_t entryCount = reader.get() != nullptr ? static_cast<int32_t>(reader->size()) : 0;
  current.store(next.load(std::memory_order_relaxed), std::memory_order_relaxed);
  keyLast[key].store(keyNext[key].load(std::memory_order_relaxed), std::memory_order_relaxed);
  const bool ownOrder = perKey.load(std::memory_order_relaxed);
  int32_t i = ownOrder ? keyNext[key].load(std::memory_order_relaxed) : next.load(std::memory_order_relaxed);
  // The table may have been replaced by a shorter one since the position was stored, so the index
  // is checked before use.
  const int32_t value = i >= 0 && i < entryCount ? (*reader.get())[static_cast<size_t>(i)].value : -1;
  // Under hold nothing steps, and the same entry comes back at every note.
  if (hold.load(std::memory_order_relaxed)) return value;
  switch (order.load(std::memory_order_relaxed)) {
    // With 3 entries forwards runs 0, 1, 2, 0 and backwards 2, 1, 0, 2.
    case kForwards: i = i + 1 >= entryCount ? 0 : i + 1; break;
    case kBackwards: i = i - 1 < 0 ? entryCount - 1 : i - 1; break;
    case kRandom: i = randomIndex(entryCount); break;
    default: break;
  }
  // The step goes to the shared position and to this key in both modes; the other keys keep
  // theirs, which is what gives each key its own turn under perKey.
  next.store(i, std::memory_order_relaxed);
  keyNext[key].store(static_cast<int16_t>(i), std::memory_order_relaxed);
  return value;
}

// ---- Stream form ----

bool ProgramList::write(VstFileStream& stream) const {
  // The version stands before the section, whose recorded size lets a reader skip whatever follows
  // the fields it knows. The order of the writes is the format and has to match read field by
  // field.
  bool ok = stream.writeInt32(kStreamVersion);
  VstSizedSection section(&stream);
  section.beginWrite();
  ok = ok && stream.writeInt16(isEnabled() ? 1 : 0) && stream.writeInt16(isHold() ? 1 : 0);
  ok = ok && stream.writeInt32(getOrder()) && stream.writeInt32(getWindowMs());
  ok = ok && stream.writeInt16(getResetKey()) && stream.writeInt16(getHoldOnKey());
  const Entries* list = entries.current();
  const int32_t entryCount = list != nullptr ? static_cast<int32_t>(list->size()) : 0;
  ok = ok && stream.writeInt32(entryCount);
  for (int32_t i = 0; i < entryCount && ok; ++i) {
    const ProgramListEntry& entry = (*list)[static_cast<size_t>(i)];
    const auto length = static_cast<int32_t>(entry.name.size());
    ok = stream.writeInt32(length) && stream.writeFully(entry.name.data(), length) && stream.writeInt16(entry.value);
  }
  // These stand behind the entries because read takes the hold-off key only from version 3 on, and
  // the toggle key and perKey flag only from version 4 on.
  ok = ok && stream.writeInt16(getHoldOffKey()) && stream.writeInt16(getPerKeyToggleKey());
  ok = ok && stream.writeInt32(isPerKey() ? 1 : 0);
  section.endWrite();
  return ok;
}

// All entries are parsed into a local list before anything is stored, so a record damaged among
// its entries leaves both the list and its settings as they were.
bool ProgramList::read(VstFileStream& stream) {
  RecordReader in(stream);
  const int32_t version = in.int32();
  if (!in.ok()) return false;
  VstSizedSection section(&stream);
  section.beginRead();
  const int64_t end = section.end();
  // Here the recorded end itself is out of range, so there is no skip to it as in the failures
  // below.
  if (end < stream.tell() || end > stream.size()) return false;
  // A damaged record is left at its recorded end, so the record around it reads on.
  auto fail = [&section]() {
    section.skipToEnd();
    return false;
  };
  // The fixed fields up to the count: 2 + 2 + 4 + 4 + 2 + 2 + 4 bytes.
  if (end - stream.tell() < 20) return fail();
  const int16_t storedEnabled = in.int16();
  const int16_t storedHold = in.int16();
  const int32_t storedOrder = in.int32();
  const int32_t storedWindow = in.int32();
  const int16_t storedReset = in.int16();
  const int16_t storedHoldOn = in.int16();
  const int32_t storedCount = in.int32();
  // Every stored entry takes at least six bytes, which bounds a damaged count.
  if (!in.ok() || storedCount < 0 || storedCount > (end - stream.tell()) / 6) return fail();
  Entries added;
  added.reserve(static_cast<size_t>(storedCount));
  for (int32_t i = 0; i < storedCount; ++i) {
    const int32_t length = in.int32();
    // The name and its 16-bit value stay inside the section.
    if (!in.ok() || length < 0 || length > end - stream.tell() - 2) return fail();
    // Only the first kNameLimit bytes are kept and the rest is skipped, so the value is read from
    // its right place: a stored length of 300 reads 255 bytes and skips 45.
    std::string name(static_cast<size_t>(std::min(length, kNameLimit)), '\0');
    if (!name.empty() && !stream.readFully(name.data(), static_cast<int64_t>(name.size()))) return fail();
    if (length > kNameLimit && !in.skip(length - kNameLimit)) return fail();
    const int16_t value = in.int16();
    if (!in.ok()) return fail();
    added.push_back({std::move(name), value});
  }
  enabled.store(storedEnabled > 0, std::memory_order_relaxed);
  hold.store(storedHold > 0, std::memory_order_relaxed);
  order.store(storedOrder, std::memory_order_relaxed);
  windowMs.store(storedWindow, std::memory_order_relaxed);
  resetKey.store(storedReset, std::memory_order_relaxed);
  holdOnKey.store(storedHoldOn, std::memory_order_relaxed);
  if (!added.empty()) {
    int32_t last = -1;
    // All stored entries go in behind the present ones with a single publish, so a note never sees
    // half of them.
    const bool done = change([&](Entries& list) {
      for (ProgramListEntry& entry : added) list.push_back(std::move(entry));
      last = static_cast<int32_t>(list.size()) - 1;
    });
    if (!done) return fail();
    current.store(last, std::memory_order_relaxed);
    next.store(last, std::memory_order_relaxed);
  }
  if (version >= 3 && stream.tell() + 2 <= end) {
    int16_t storedHoldOff = 0;
    if (in.get(storedHoldOff)) holdOffKey.store(storedHoldOff, std::memory_order_relaxed);
  }
  // The tail of version 4 takes 6 bytes, 2 for the toggle key and 4 for the flag. Its resetOrder
  // overrides the position set above, so such a record starts where its order begins, while an
  // older one stays on its last entry.
  if (version > 3) {
    int16_t storedToggle = 0;
    int32_t storedPerKey = 0;
    if (stream.tell() + 6 <= end && in.get(storedToggle) && in.get(storedPerKey)) {
      perKeyToggleKey.store(storedToggle, std::memory_order_relaxed);
      perKey.store(storedPerKey != 0, std::memory_order_relaxed);
    }
    resetOrder();
  }
  // Older writers may have left more in the section than this reader knows.
  section.skipToEnd();
  return in.ok();
}
