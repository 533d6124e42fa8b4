/*
 * Implements the event kinds and how each one holds its variable-sized data. The PMidiEvent family
 * is allocated from one block pool and shares a single payload pointer, which the base copy
 * constructor duplicates without taking a reference. Each kind with a payload must therefore
 * settle ownership in its own copy constructor: sysex events share a counted chunk, while strings
 * build a new list of clones. PSmfEvent stands outside the pool and owns a plain heap array.
 */
#include "host/PMidiEvent.h"

#include <algorithm>
#include <cstring>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"
#include "framework/runtime/FBlockPool.h"

CM_DEFINE_CLASS(PMidiEvent, PEvent)
CM_DEFINE_CLASS(PSysexChunk, CmObject)
CM_DEFINE_CLASS(PSysexEvent, PMidiEvent)
CM_DEFINE_ABSTRACT_CLASS(PMidiStringBase, PMidiEvent)
CM_DEFINE_CLASS(PMidiString, PMidiStringBase)
CM_DEFINE_CLASS(PCrescendo, PMidiEvent)
CM_DEFINE_CLASS(PSmfEvent, PEvent)

namespace {
// Every pooled kind fits one block; the pool ignores the size asked for.
constexpr size_t kEventBlockSize =
    std::max({sizeof(PMidiEvent), sizeof(PSysexEvent), sizeof(PMidiString), sizeof(PCrescendo)});
// A new pooled class has to be added to the maximum above, because operator new does not check
// sizes.
static_assert(kEventBlockSize == sizeof(PCrescendo), "the crescendo is the largest pooled event");
constexpr int32_t kMaxFreeEventBlocks = 2000;
}  // namespace

FBlockPool& PMidiEvent::getPool() {
  // Never destroyed: events may be released by threads that outlive static destruction.
  static FBlockPool* pool = new FBlockPool(kMaxFreeEventBlocks, kEventBlockSize);
  return *pool;
}

// Being noexcept, a null from the pool makes the whole new expression yield null without running
// the constructor, so callers can test the result.
void* PMidiEvent::operator new(size_t size) noexcept {
  (void)size;
  return getPool().allocate();
}

void* PMidiEvent::operator new(size_t size, const std::nothrow_t&) noexcept {
  (void)size;
  return getPool().allocate();
}

void PMidiEvent::operator delete(void* block) noexcept { getPool().free(block); }

PMidiEvent::PMidiEvent() { addFlags(PMidiFlags::kMidi); }

PMidiEvent::PMidiEvent(uint8_t status, uint8_t data1, uint8_t data2) : status(status), data1(data1), data2(data2) {
  addFlags(PMidiFlags::kMidi);
}

PMidiEvent::PMidiEvent(const PMidiEvent& other)
    : PEvent(other),
      payload(other.payload),
      status(other.status),
      data1(other.data1),
      data2(other.data2),
      offVelocity(other.offVelocity) {}

// Channel messages keep the current low nibble: 0x93 given 0x80 becomes 0x83. The value is ORed
// in, so its own low nibble should be zero. Values from 0xF0 up replace the whole byte.
void PMidiEvent::setStatus(int32_t value) {
  status = static_cast<uint8_t>(value >= 0xF0 ? value : ((status & 0x0F) | value));
}

void PMidiEvent::setChannel(int32_t channel) {
  // In system messages the low nibble is part of the message type, so they stay unchanged. Other
  // channels wrap to four bits: 17 on 0x90 gives 0x91.
  if (status < 0xF0) status = static_cast<uint8_t>((status & 0xF0) | (channel & 0x0F));
}

// ---- PSysexChunk

PSysexChunk::PSysexChunk() { bytes.setGrowStep(32); }

PSysexChunk::PSysexChunk(const PSysexChunk& other) : CmObject(other) {
  bytes.setGrowStep(32);
  bytes.append(other.getData(), other.getSize());
}

// An index out of range reads as 0, which callers cannot tell from a stored zero byte.
uint8_t PSysexChunk::getByte(int32_t index) const {
  if (index < 0 || index >= getSize()) return 0;
  return bytes.getData()[index];
}

bool PSysexChunk::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (!stream) return false;
  const int32_t size = getSize();
  // The size is written twice, and loadFromArchive reads both but uses the first. Six bytes are
  // stored as 6, 6 and then the data; an empty chunk is just two zeros.
  if (!stream->writeInt32(size) || !stream->writeInt32(size)) return false;
  return size == 0 || stream->write(getData(), size) == size;
}

bool PSysexChunk::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  if (!stream) return false;
  int32_t size = 0;
  int32_t ignored = 0;
  // A bad header is refused before the old bytes are cleared. A failure later on leaves the pieces
  // read so far in place.
  if (!stream->readInt32(size) || !stream->readInt32(ignored) || size < 0) return false;
  // Read in pieces, so a stored size beyond what the stream holds allocates nothing large.
  bytes.clear();
  uint8_t piece[4096];
  for (int32_t left = size; left > 0;) {
    // A size of 10000 is read as 4096, 4096 and 1808 bytes.
    const int32_t count = std::min<int32_t>(left, static_cast<int32_t>(sizeof(piece)));
    if (stream->read(piece, count) != count || !bytes.append(piece, count)) return false;
    left -= count;
  }
  return true;
}

// Writes a single block and no "ChunkCounter"; loadAttributes then falls back to a count of 1 and
// finds it.
bool PSysexChunk::storeAttributes(FAttributes& attributes) const {
  attributes.setInt64("ChunkSize0", getSize());
  attributes.setBinary("Chunk0", getData(), getSize(), true);
  return true;
}

bool PSysexChunk::loadAttributes(FAttributes& attributes) {
  int64_t counter = 1;
  attributes.queryInt64("ChunkCounter", counter);
  char sizeName[] = "ChunkSize0";
  char chunkName[] = "Chunk0";
  for (int64_t i = 0; i < counter && i < 80; ++i) {
    // The index is one character added to '0', so entry 10 is named with ':'. The limit of 80 ends
    // at code 127, the last that fits a signed char.
    sizeName[9] = static_cast<char>('0' + i);
    chunkName[5] = static_cast<char>('0' + i);
    uint32_t claimed = 0;
    if (!attributes.queryUInt32(sizeName, claimed)) continue;
    // The stored block bounds the copy, whatever its size entry claims.
    const int32_t stored = attributes.getBinarySize(chunkName);
    const auto* data = static_cast<const uint8_t*>(attributes.getBinaryData(chunkName));
    // With 500 claimed and 300 stored, 300 bytes are copied. A negative stored size counts as 0.
    const int32_t count = static_cast<int32_t>(std::min<uint32_t>(claimed, static_cast<uint32_t>(std::max(stored, 0))));
    if (data && count > 0) bytes.append(data, count);
  }
  return true;
}

// ---- PSysexEvent

PSysexEvent::PSysexEvent(const PSysexEvent& other) : PMidiEvent(other) {
  // The base has copied the bare pointer; this reference balances the release in the destructor.
  // Since the chunk is shared, bytes appended through one event show in its copies.
  if (payload) payload->addRef();
}

PSysexEvent::~PSysexEvent() {
  if (payload) payload->release();
}

// The chunk is created on the first append, so an event without data has none. Null means the
// allocation failed.
PSysexChunk* PSysexEvent::ensureChunk() {
  if (!payload) payload = new (std::nothrow) PSysexChunk;
  return getChunk();
}

const uint8_t* PSysexEvent::getData() const {
  // Gives callers a readable pointer even without data; getSize() still answers 0.
  static const uint8_t empty[1] = {0};
  const PSysexChunk* chunk = getChunk();
  return chunk && chunk->getSize() > 0 ? chunk->getData() : empty;
}

int32_t PSysexEvent::getSize() const { return getChunk() ? getChunk()->getSize() : 0; }

uint8_t PSysexEvent::getByte(int32_t index) const { return getChunk() ? getChunk()->getByte(index) : 0; }

bool PSysexEvent::appendByte(uint8_t byte) {
  PSysexChunk* chunk = ensureChunk();
  return chunk && chunk->appendByte(byte);
}

bool PSysexEvent::append(const void* data, int32_t count) {
  PSysexChunk* chunk = ensureChunk();
  return chunk && chunk->append(data, count);
}

// Tests just the closing F7, not whether the message begins with F0.
bool PSysexEvent::isComplete() const {
  const int32_t size = getSize();
  return size > 0 && getByte(size - 1) == 0xF7;
}

// ---- PMidiString

PMidiString::PMidiString() {
  // If this allocation fails the payload stays null, and count(), at() and append() answer 0, null
  // and false.
  auto* events = new (std::nothrow) CmLinkedList;
  if (events) events->setOwnership(1);
  payload = events;
}

PMidiString::PMidiString(const PMidiString& other) : PMidiStringBase(other) {
  auto* events = new (std::nothrow) CmLinkedList;
  // Replaces the pointer copied by the base even when it is null; otherwise the destructor would
  // empty and release the other string's list.
  payload = events;
  if (!events) return;
  events->setOwnership(1);
  for (int32_t i = 0; i < other.count(); ++i) {
    // An event that cannot be cloned is left out, so the copy may be shorter than its source.
    if (CmObject* copy = other.at(i)->clone()) events->append(copy);
  }
}

PMidiString::~PMidiString() {
  if (CmLinkedList* events = list()) {
    // Ownership is set again before emptying, so that removeAll() lets go of the events along with
    // their entries.
    events->setOwnership(1);
    events->removeAll();
    events->release();
  }
}

CmLinkedList* PMidiString::list() const { return static_cast<CmLinkedList*>(payload); }

int32_t PMidiString::count() const { return list() ? list()->count() : 0; }

PEvent* PMidiString::at(int32_t index) const {
  return list() ? static_cast<PEvent*>(list()->at(index)) : nullptr;
}

bool PMidiString::append(PEvent* event) { return event && list() && list()->append(event); }

// ---- PSmfEvent

PSmfEvent::PSmfEvent(const PSmfEvent& other)
    : PEvent(other), metaType(other.metaType), dataLength(other.dataLength), reserved(other.reserved) {
  // data is still null here, as the base copy and the initializers leave it out. If the allocation
  // fails, the length drops to 0 to agree with the null pointer.
  if (other.data && other.dataLength) {
    data = new (std::nothrow) uint8_t[other.dataLength];
    if (data)
      std::memcpy(data, other.data, other.dataLength);
    else
      dataLength = 0;
  }
}

PSmfEvent::~PSmfEvent() { delete[] data; }

// The new array is filled before the old one is deleted, so a failed allocation keeps the old data
// and the source may lie inside it. A count of 0 clears the data without reading the source.
bool PSmfEvent::setMetaData(const void* bytes, uint32_t count) {
  uint8_t* copy = nullptr;
  if (count) {
    copy = new (std::nothrow) uint8_t[count];
    if (!copy) return false;
    std::memcpy(copy, bytes, count);
  }
  delete[] data;
  data = copy;
  dataLength = count;
  return true;
}
