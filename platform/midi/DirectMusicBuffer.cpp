/*
 * Stores time-stamped MIDI events back to back in a fixed-size byte array and walks them again in
 * the order packed. Both pack methods end in pack, which appends a header and the data;
 * GetNextEvent must step by the same rounding to land on the next header.
 */
#include <cstring>

#include "platform/midi/DirectMusic.h"

namespace plat::dmus {

uint32_t shortMessageLength(uint8_t status) {
  // Masking with E0 catches program change and channel pressure together: C5 and D5 both give C0,
  // hence 2 bytes, while 95 gives 80, hence 3.
  if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    default:
      return 1;
  }
}

namespace {
constexpr uint32_t kHeaderSize = sizeof(DMUS_EVENTHEADER);
// Rounds up to a multiple of 8: 27 becomes 32, and 32 stays 32.
constexpr uint32_t aligned(uint32_t size) { return (size + 7u) & ~7u; }
}  // namespace

HRESULT MusicBuffer::pack(REFERENCE_TIME time, uint32_t channelGroup, uint32_t flags, uint32_t count,
                          const uint8_t* data) {
  if (count > 0 && !data) return E_POINTER;
  const uint64_t need = aligned(kHeaderSize + count);
  // A full buffer is left unchanged, so the caller can empty it and pack the same event again.
  if (used + need > bytes.size()) return DMUS_E_BUFFER_FULL;
  if (used == 0) startTime = time;
  DMUS_EVENTHEADER header{count, channelGroup, time - startTime, flags};
  std::memcpy(&bytes[used], &header, kHeaderSize);
  if (count) std::memcpy(&bytes[used + kHeaderSize], data, count);
  used += static_cast<uint32_t>(need);
  return S_OK;
}

HRESULT MusicBuffer::PackStructured(REFERENCE_TIME time, uint32_t channelGroup, uint32_t message) {
  // For 0x00403C90 this yields 90 3C 40, and status 90 keeps all three.
  const uint8_t data[4] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                           static_cast<uint8_t>(message >> 16), 0};
  return pack(time, channelGroup, DMUS_EVENT_STRUCTURED, shortMessageLength(data[0]), data);
}

HRESULT MusicBuffer::PackUnstructured(REFERENCE_TIME time, uint32_t channelGroup, uint32_t count, const uint8_t* data) {
  return pack(time, channelGroup, 0, count, data);
}

HRESULT MusicBuffer::GetNextEvent(REFERENCE_TIME* time, uint32_t* channelGroup, uint32_t* count,
                                  const uint8_t** data) {
  if (readAt + kHeaderSize > used) return S_FALSE;
  DMUS_EVENTHEADER header;
  std::memcpy(&header, &bytes[readAt], kHeaderSize);
  if (time) *time = startTime + header.rtDelta;
  if (channelGroup) *channelGroup = header.dwChannelGroup;
  if (count) *count = header.cbEvent;
  if (data) *data = &bytes[readAt + kHeaderSize];
  readAt += aligned(kHeaderSize + header.cbEvent);
  return S_OK;
}

}  // namespace plat::dmus
