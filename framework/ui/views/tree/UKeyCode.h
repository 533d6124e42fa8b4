// UKeyCode: one key press as the framework sees it: the character it produced (a Latin-1 byte),
// the framework's own virtual key and the modifier keys held. Plain three-byte value; the text
// forms (Ctrl+Shift+S, Alt+F4) read and write it, the command registry looks commands up by the
// packed form, and the window layer's key messages become one through translateVirtualKey.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"

struct UKeyCode {
  enum Modifier : uint8_t { kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8 };
  // The named keys; 128-137 are the digits and 145-170 the letters (character + 80).
  enum Key : uint8_t {
    kNoKey = 0, kBackspace, kTab, kClear, kReturn, kPause, kEsc, kSpace, kNext, kEnd, kHome, kLeftArrow,
    kUpArrow, kRightArrow, kDownArrow, kPageUp, kPageDown, kSelect, kPrint, kEnter, kPrintScreen, kInsert,
    kDelete, kHelp, kPad0, kPad9 = kPad0 + 9, kPadMultiply, kPadAdd, kSeparator, kPadSubtract, kPadDecimal,
    kPadDivide, kF1, kF12 = kF1 + 11, kNumLock, kScrollLock, kShiftKey, kCtrlKey, kAltKey, kEquals, kAppKey,
    kPlay, kStop, kPrevious, kNextTrack, kVolumeUp, kVolumeDown,
  };
  static constexpr int32_t kNamedKeyCount = 64;
  static constexpr uint8_t kCharacterKeyOffset = 80;

  uint8_t character = 0;
  uint8_t virtualKey = 0;
  uint8_t modifiers = 0;

  UKeyCode() = default;
  UKeyCode(uint8_t character, uint8_t virtualKey, uint8_t modifiers)
      : character(character), virtualKey(virtualKey), modifiers(modifiers) {}

  // Same modifiers and either the same non-zero virtual key, or, when at most one of the two has
  // a virtual key, the same upper-cased character. Two different virtual keys never match.
  bool equals(const UKeyCode& other) const;
  bool notEquals(const UKeyCode& other) const { return !equals(other); }
  // Upper-cases the character, gives digits and letters their virtual key, drops the character
  // of a key that has one, and drops Shift from a shifted character without case (! not Shift+1).
  void normalize();

  // Bits 0-7 the character, 16-23 the virtual key, 24-31 the modifiers. Normalize first.
  int32_t toPacked() const;
  void fromPacked(int32_t packed);

  // Modifiers in the order Ctrl, Meta, Alt, Shift joined by "+", then the key; the character in
  // UTF-8. Empty when there is no key at all, also with modifiers. Built from a normalized copy.
  void toString(CmStr& out, bool translated = false, bool modifiersOnly = false) const;
  // The inverse of toString: modifier names, then a key name or a character after the last
  // "+" ("Ctrl++" is Ctrl with "+"). A modifier name alone is that key ("Alt" is key 56).
  void fromString(const char* text, bool translated = false);

  // "Backspace" for 1 ... "VolDown" for 64; null for keys without a name.
  static const char* keyName(int32_t key);
  // The translated name; empty until the start-up hook has filled the names.
  static const char* translatedKeyName(int32_t key);
  // Fills the translated key and modifier names through the translator (the "UKeyCode" hook).
  static bool loadTranslatedNames();

  // A key message of the window layer (its virtual key and lParam) as a key code, with the
  // modifiers the keyboard state holds; false for Caps Lock and for keys that give neither a
  // character nor a framework key. The first form reads the live keyboard state.
  static bool translateVirtualKey(uint32_t windowsKey, intptr_t lParam, UKeyCode& out);
  static bool translateVirtualKey(uint32_t windowsKey, intptr_t lParam, const uint8_t keyState[256], UKeyCode& out);
  // The window layer's key for a named key that is held down now: the plain keys' table first,
  // then the cursor block's. 0 when none of its keys is down.
  static uint32_t heldWindowsKey(uint8_t key);
};

// Latin-1 case rules (the key character's code page).
uint8_t latin1Upper(uint8_t c);
uint8_t latin1Lower(uint8_t c);
