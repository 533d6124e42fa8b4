// The US keyboard layout in Latin-1: toAscii, vkKeyScan, scan codes and key lParam packing.
#include "platform/ui/Keyboard.h"

#include "platform/ui/WinConstants.h"

namespace plat::ui {

namespace {

// One key with both its characters. toAscii searches the table by `vk`, vkKeyScan by the
// characters; digit keys use their ASCII code as virtual key.
struct PunctuationKey {
  uint32_t vk;
  char plain;
  char shifted;
};

// Digits and punctuation of the US layout, plain and with Shift.
constexpr PunctuationKey kPunctuation[] = {
    {'1', '1', '!'}, {'2', '2', '@'}, {'3', '3', '#'}, {'4', '4', '$'}, {'5', '5', '%'},
    {'6', '6', '^'}, {'7', '7', '&'}, {'8', '8', '*'}, {'9', '9', '('}, {'0', '0', ')'},
    {VK_OEM_1, ';', ':'}, {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
    {VK_OEM_3, '`', '~'}, {VK_OEM_4, '[', '{'}, {VK_OEM_5, '\\', '|'}, {VK_OEM_6, ']', '}'},
    {VK_OEM_7, '\'', '"'}, {VK_SPACE, ' ', ' '},
};

bool down(const uint8_t state[256], uint32_t vk) { return (state[vk] & 0x80) != 0; }

// A state array may mark the generic modifier, the left one or the right one; any of them counts
// as held.
bool anyDown(const uint8_t state[256], uint32_t generic, uint32_t left, uint32_t right) {
  return down(state, generic) || down(state, left) || down(state, right);
}

// Writes one character with its terminator and returns the count 1, so that callers can return the
// result directly.
int put(char out[2], unsigned char c) {
  out[0] = static_cast<char>(c);
  out[1] = 0;
  return 1;
}

// Keys whose character does not depend on Shift or Caps Lock.
int fixedCharacter(uint32_t vk, bool ctrl, char out[2]) {
  // The result has three meanings: 1 for a character written, 0 for a key that is known but gives
  // nothing, as Ctrl+Tab, and -1 for a key toAscii must look up elsewhere.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return put(out, static_cast<unsigned char>('0' + (vk - VK_NUMPAD0)));
  switch (vk) {
    case VK_MULTIPLY: return put(out, '*');
    case VK_ADD: return put(out, '+');
    case VK_SUBTRACT: return put(out, '-');
    case VK_DECIMAL: return put(out, '.');
    case VK_DIVIDE: return put(out, '/');
    case VK_RETURN: return put(out, ctrl ? '\n' : '\r');
    case VK_BACK: return put(out, ctrl ? 0x7F : '\b');
    case VK_TAB: return ctrl ? 0 : put(out, '\t');
    case VK_ESCAPE: return put(out, 0x1B);
    default: return -1;
  }
}

struct ScanCode {
  uint32_t vk;
  uint8_t scan;
};

// Several keys share a code: Home and numpad 7 are both 0x47, and volume down has the 0x2E of the
// letter C. The extended flag from isExtendedByDefault tells such pairs apart.
constexpr ScanCode kScanCodes[] = {
    {VK_ESCAPE, 0x01}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06},
    {'6', 0x07}, {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {VK_OEM_MINUS, 0x0C},
    {VK_OEM_PLUS, 0x0D}, {VK_BACK, 0x0E}, {VK_TAB, 0x0F}, {'Q', 0x10}, {'W', 0x11}, {'E', 0x12},
    {'R', 0x13}, {'T', 0x14}, {'Y', 0x15}, {'U', 0x16}, {'I', 0x17}, {'O', 0x18}, {'P', 0x19},
    {VK_OEM_4, 0x1A}, {VK_OEM_6, 0x1B}, {VK_RETURN, 0x1C}, {VK_CONTROL, 0x1D},
    {VK_LCONTROL, 0x1D}, {VK_RCONTROL, 0x1D}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20},
    {'F', 0x21}, {'G', 0x22}, {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26},
    {VK_OEM_1, 0x27}, {VK_OEM_7, 0x28}, {VK_OEM_3, 0x29}, {VK_SHIFT, 0x2A}, {VK_LSHIFT, 0x2A},
    {VK_OEM_5, 0x2B}, {'Z', 0x2C}, {'X', 0x2D}, {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30},
    {'N', 0x31}, {'M', 0x32}, {VK_OEM_COMMA, 0x33}, {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35},
    {VK_DIVIDE, 0x35}, {VK_RSHIFT, 0x36}, {VK_MULTIPLY, 0x37}, {VK_SNAPSHOT, 0x37},
    {VK_MENU, 0x38}, {VK_LMENU, 0x38}, {VK_RMENU, 0x38}, {VK_SPACE, 0x39}, {VK_CAPITAL, 0x3A},
    {VK_F1, 0x3B}, {VK_F1 + 1, 0x3C}, {VK_F1 + 2, 0x3D}, {VK_F4, 0x3E}, {VK_F1 + 4, 0x3F},
    {VK_F1 + 5, 0x40}, {VK_F1 + 6, 0x41}, {VK_F1 + 7, 0x42}, {VK_F1 + 8, 0x43}, {VK_F10, 0x44},
    {VK_NUMLOCK, 0x45}, {VK_PAUSE, 0x45}, {VK_SCROLL, 0x46}, {VK_HOME, 0x47},
    {VK_NUMPAD0 + 7, 0x47}, {VK_UP, 0x48}, {VK_NUMPAD0 + 8, 0x48}, {VK_PRIOR, 0x49},
    {VK_NUMPAD9, 0x49}, {VK_SUBTRACT, 0x4A}, {VK_LEFT, 0x4B}, {VK_NUMPAD0 + 4, 0x4B},
    {VK_CLEAR, 0x4C}, {VK_NUMPAD0 + 5, 0x4C}, {VK_RIGHT, 0x4D}, {VK_NUMPAD0 + 6, 0x4D},
    {VK_ADD, 0x4E}, {VK_END, 0x4F}, {VK_NUMPAD0 + 1, 0x4F}, {VK_DOWN, 0x50},
    {VK_NUMPAD0 + 2, 0x50}, {VK_NEXT, 0x51}, {VK_NUMPAD0 + 3, 0x51}, {VK_INSERT, 0x52},
    {VK_NUMPAD0, 0x52}, {VK_DELETE, 0x53}, {VK_DECIMAL, 0x53}, {VK_F1 + 10, 0x57},
    {VK_F12, 0x58}, {VK_LWIN, 0x5B}, {VK_RWIN, 0x5C}, {VK_APPS, 0x5D},
    {VK_META, 0x5B}, {VK_LMETA, 0x5B}, {VK_RMETA, 0x5C},
    {VK_MEDIA_PREV_TRACK, 0x10}, {VK_MEDIA_NEXT_TRACK, 0x19}, {VK_VOLUME_MUTE, 0x20},
    {VK_MEDIA_PLAY_PAUSE, 0x22}, {VK_MEDIA_STOP, 0x24}, {VK_VOLUME_DOWN, 0x2E},
    {VK_VOLUME_UP, 0x30},
};

}  // namespace

int toAscii(uint32_t vk, uint32_t scan, const uint8_t state[256], char out[2]) {
  // Cleared first, so that each return of 0 leaves an empty string behind.
  out[0] = out[1] = 0;
  if (vk > 0xFF) return 0;
  // The character travels in the low byte of the scan code and the modifiers are ignored. A scan
  // of 0xE9 gives that Latin-1 character, and values below 0x20 give nothing.
  if (vk == VK_PACKET) {
    const uint32_t c = scan & 0xFF;
    return c >= 0x20 ? put(out, static_cast<unsigned char>(c)) : 0;
  }
  const bool shift = anyDown(state, VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  const bool ctrl = anyDown(state, VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  const bool alt = anyDown(state, VK_MENU, VK_LMENU, VK_RMENU);
  if (ctrl && alt) return 0;  // the US layout has nothing on AltGr
  const int fixed = fixedCharacter(vk, ctrl, out);
  // Zero counts as an answer too: it stops Ctrl+Tab here instead of letting it reach the tables
  // below.
  if (fixed >= 0) return fixed;
  if (vk >= 'A' && vk <= 'Z') {
    // The letter's place in the alphabet: Ctrl+C gives 'C' - 'A' + 1 = 3, whatever Shift and Caps
    // Lock say.
    if (ctrl) return put(out, static_cast<unsigned char>(vk - 'A' + 1));
    // Shift and Caps Lock cancel each other. Caps Lock is read from the toggle bit 0, not from bit
    // 7, which only says that the key is held right now.
    const bool upper = shift != ((state[VK_CAPITAL] & 1) != 0);
    return put(out, static_cast<unsigned char>(upper ? vk : vk + ('a' - 'A')));
  }
  // With Ctrl, the brackets and the backslash give control characters and space stays a space; the
  // remaining keys, digits among them, give nothing and must not fall through to the punctuation
  // table.
  if (ctrl) {
    switch (vk) {
      case VK_OEM_4: return put(out, 0x1B);
      case VK_OEM_5: return put(out, 0x1C);
      case VK_OEM_6: return put(out, 0x1D);
      case VK_SPACE: return put(out, ' ');
      default: return 0;
    }
  }
  for (const PunctuationKey& key : kPunctuation) {
    if (key.vk == vk) return put(out, static_cast<unsigned char>(shift ? key.shifted : key.plain));
  }
  return 0;
}

// The reverse of toAscii. The searches run from the plainest key to the most modified one, so a
// character reachable in several ways gets the simplest.
int16_t vkKeyScan(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<int16_t>(u - 'a' + 'A');
  if (u >= 'A' && u <= 'Z') return static_cast<int16_t>(0x100 | u);
  // The whole plain column is searched before the shifted one, so a space, which stands in both,
  // is reported without Shift. '!' is found in the second search and gives 0x131.
  for (const PunctuationKey& key : kPunctuation) {
    if (static_cast<unsigned char>(key.plain) == u) return static_cast<int16_t>(key.vk);
  }
  for (const PunctuationKey& key : kPunctuation) {
    if (static_cast<unsigned char>(key.shifted) == u) return static_cast<int16_t>(0x100 | key.vk);
  }
  // These lie in the control range below and would otherwise come out as Ctrl with a letter: '\r'
  // is 13 and would be Ctrl+M instead of Enter.
  switch (u) {
    case '\r': return VK_RETURN;
    case '\n': return static_cast<int16_t>(0x200 | VK_RETURN);
    case '\t': return VK_TAB;
    case '\b': return VK_BACK;
    case 0x1B: return VK_ESCAPE;
    case 0x7F: return static_cast<int16_t>(0x200 | VK_BACK);
    default: break;
  }
  // Undoes the Ctrl step of toAscii: 3 becomes 0x200 | 'C', that is 0x243.
  if (u >= 1 && u <= 26) return static_cast<int16_t>(0x200 | (u - 1 + 'A'));
  return -1;
}

uint32_t scanCodeOf(uint32_t vk) {
  for (const ScanCode& entry : kScanCodes) {
    if (entry.vk == vk) return entry.scan;
  }
  return 0;
}

// Meant for callers that know only the virtual key: it picks the cursor block where the scan code
// is shared with the numeric pad, and the right-hand Ctrl and Alt.
bool isExtendedByDefault(uint32_t vk) {
  switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_DIVIDE: case VK_RCONTROL:
    case VK_RMENU: case VK_LWIN: case VK_RWIN: case VK_APPS: case VK_SNAPSHOT:
    case VK_META: case VK_LMETA: case VK_RMETA:
    case VK_VOLUME_MUTE: case VK_VOLUME_DOWN: case VK_VOLUME_UP: case VK_MEDIA_NEXT_TRACK:
    case VK_MEDIA_PREV_TRACK: case VK_MEDIA_STOP: case VK_MEDIA_PLAY_PAUSE:
      return true;
    default:
      return false;
  }
}

intptr_t packKeyLParam(uint32_t scan, bool extended, bool altContext, bool wasDown, bool isUp) {
  // Built in an unsigned 32-bit word, so on a 64-bit target the top bit is not sign-extended into
  // the upper half. Scan 0x1E without flags gives 0x001E0001.
  uint32_t l = 1u | ((scan & 0xFF) << 16);
  if (extended) l |= KF_EXTENDED_BIT;
  if (altContext) l |= KF_ALTDOWN_BIT;
  if (wasDown) l |= KF_REPEAT_BIT;
  if (isUp) l |= KF_UP_BIT;
  return static_cast<intptr_t>(l);
}

}  // namespace plat::ui
