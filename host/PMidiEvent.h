// MIDI events of the studio: short messages (PMidiEvent), system-exclusive messages with their
// shared byte store (PSysexEvent, PSysexChunk), runs of events (PMidiStringBase, PMidiString),
// Standard MIDI File meta events (PSmfEvent) and PCrescendo. The MIDI event classes come from
// one process-wide block pool, so driver threads creating events at MIDI rate rarely reach the
// heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "framework/runtime/CmBuffer.h"
#include "host/PEvent.h"

class CmLinkedList;
class FBlockPool;

// Flag bits of the MIDI kinds in the event's flags word.
namespace PMidiFlags {
inline constexpr uint16_t kMidi = 0x0004;
inline constexpr uint16_t kResetGenerated = 0x0010;
inline constexpr uint16_t kFromInput = 0x0080;
inline constexpr uint16_t kResetMidi = 0x0100;
inline constexpr uint16_t kNoNoteOff = 0x0200;
}  // namespace PMidiFlags

class PMidiEvent : public PEvent {
  CM_DECLARE_CLASS(PMidiEvent, PEvent)

 public:
  PMidiEvent();
  PMidiEvent(uint8_t status, uint8_t data1, uint8_t data2);
  // Copies the payload pointer as it is; the kinds with a payload fix it up.
  PMidiEvent(const PMidiEvent& other);

  // Status with the channel cleared for channel messages, the whole byte for system ones.
  int32_t getStatus() const { return status >= 0xF0 ? status : (status & 0xF0); }
  void setStatus(int32_t value);
  int32_t getChannel() const { return status & 0x0F; }
  void setChannel(int32_t channel);
  uint8_t getData1() const { return data1; }
  void setData1(uint8_t value) { data1 = value; }
  uint8_t getData2() const { return data2; }
  void setData2(uint8_t value) { data2 = value; }
  uint8_t getOffVelocity() const { return offVelocity; }
  // The whole status byte, channel included.
  uint8_t getStatusByte() const { return status; }

  static void* operator new(size_t size) noexcept;
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block) noexcept;
  static FBlockPool& getPool();

 protected:
  CmObject* payload = nullptr;

 private:
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  uint8_t offVelocity = 0;
};

// The bytes of one system-exclusive message as received, normally F0 ... F7.
class PSysexChunk : public CmObject {
  CM_DECLARE_CLASS(PSysexChunk, CmObject)

 public:
  PSysexChunk();
  PSysexChunk(const PSysexChunk& other);

  uint8_t getByte(int32_t index) const;
  bool appendByte(uint8_t byte) { return bytes.appendByte(byte); }
  bool append(const void* data, int32_t count) { return bytes.append(data, count); }
  int32_t getSize() const { return bytes.getSize(); }
  const uint8_t* getData() const { return bytes.getData(); }

  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  CmBuffer bytes;
};

class PSysexEvent : public PMidiEvent {
  CM_DECLARE_CLASS(PSysexEvent, PMidiEvent)

 public:
  PSysexEvent() : PMidiEvent(0xF0, 0, 0) {}
  // Shares the chunk.
  PSysexEvent(const PSysexEvent& other);
  ~PSysexEvent() override;

  const uint8_t* getData() const;
  int32_t getSize() const;
  uint8_t getByte(int32_t index) const;
  bool appendByte(uint8_t byte);
  bool append(const void* data, int32_t count);
  bool isComplete() const;
  PSysexChunk* getChunk() const { return static_cast<PSysexChunk*>(payload); }

 private:
  PSysexChunk* ensureChunk();
};

class PMidiStringBase : public PMidiEvent {
  CM_DECLARE_ABSTRACT_CLASS(PMidiStringBase, PMidiEvent)

 public:
  PMidiStringBase() = default;
  PMidiStringBase(const PMidiStringBase& other) = default;

  virtual int32_t count() const = 0;
  virtual PEvent* at(int32_t index) const = 0;
};

// Owns its events; a copy holds clones of them.
class PMidiString : public PMidiStringBase {
  CM_DECLARE_CLASS(PMidiString, PMidiStringBase)

 public:
  PMidiString();
  PMidiString(const PMidiString& other);
  ~PMidiString() override;

  int32_t count() const override;
  PEvent* at(int32_t index) const override;
  // The string takes the caller's reference.
  bool append(PEvent* event);

 private:
  CmLinkedList* list() const;
};

class PCrescendo : public PMidiEvent {
  CM_DECLARE_CLASS(PCrescendo, PMidiEvent)

 public:
  PCrescendo() = default;
  PCrescendo(const PCrescendo& other) = default;

  double time1 = 0.0;
  double time2 = 0.0;
  int32_t level1 = 100;
  int32_t level2 = 100;
};

// A Standard MIDI File meta event; it has no duration.
class PSmfEvent : public PEvent {
  CM_DECLARE_CLASS(PSmfEvent, PEvent)

 public:
  PSmfEvent() = default;
  PSmfEvent(const PSmfEvent& other);
  ~PSmfEvent() override;

  double getLength() const override { return 0.0; }
  uint8_t getMetaType() const { return metaType; }
  void setMetaType(uint8_t value) { metaType = value; }
  uint32_t getDataLength() const { return dataLength; }
  const uint8_t* getMetaData() const { return data; }
  bool setMetaData(const void* bytes, uint32_t count);

 private:
  uint8_t metaType = 0x2F;
  uint32_t dataLength = 0;
  uint32_t reserved = 0;
  uint8_t* data = nullptr;
};
