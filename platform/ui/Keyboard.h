// The keyboard layout of the window layer: characters of keys (Latin-1), keys of characters,
// scan codes and the packing of key messages.
#pragma once

#include <cstdint>

namespace plat::ui {

// The character a key gives with the keyboard state (bit 7 down, bit 0 toggled, Windows
// style). US layout; Ctrl with a letter gives its control character; VK_PACKET gives the
// Latin-1 character held in the scan code. Answers the number of characters written (0 or 1).
int toAscii(uint32_t vk, uint32_t scan, const uint8_t state[256], char out[2]);

// The key of a character: low byte the virtual key, high byte 1 Shift, 2 Ctrl, 4 Alt;
// -1 when no key gives it.
int16_t vkKeyScan(char c);

// Set-1 scan code of a virtual key (0 when it has none); keys of the numeric pad and of the
// cursor block share codes and differ in the extended flag.
uint32_t scanCodeOf(uint32_t vk);
// Whether a key of this virtual key is on the cursor block or right-hand side by default.
bool isExtendedByDefault(uint32_t vk);

// lParam of a key message: repeat count 1, scan code, extended bit, Alt context bit,
// previous state and transition.
intptr_t packKeyLParam(uint32_t scan, bool extended, bool altContext, bool wasDown, bool isUp);

}  // namespace plat::ui
