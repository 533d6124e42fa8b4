// Published faces as an outside component sees them: ids laid out in COM byte order, and slot n
// of a face's table called with the face as the first argument.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/com/ComTypes.h"

namespace testing_support {

struct IdBytes {
  const GUID* id;
  uint8_t bytes[16];
};

inline void expectIdsInComByteOrder(std::initializer_list<IdBytes> ids) {
  for (const IdBytes& id : ids) EXPECT_EQ(std::memcmp(id.id, id.bytes, 16), 0) << std::hex << id.id->Data1;
}

template <class R, class... A>
R callSlot(void* face, int slot, A... arguments) {
  using Fn = R (*)(void*, A...);
  void** table = *static_cast<void***>(face);
  return reinterpret_cast<Fn>(table[slot])(face, arguments...);
}

}  // namespace testing_support
