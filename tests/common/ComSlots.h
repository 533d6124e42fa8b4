// Calling a COM-style face through its table, as an outside component does: slot n of the
// table, with the face as the first argument.
#pragma once

namespace testing_support {

template <class R, class... A>
R callSlot(void* face, int slot, A... arguments) {
  using Fn = R (*)(void*, A...);
  void** table = *static_cast<void***>(face);
  return reinterpret_cast<Fn>(table[slot])(face, arguments...);
}

}  // namespace testing_support
