// UKeyCode: comparison, normalization, the packed and text forms, the translated names and the
// mapping from the window layer's key messages.
#include "framework/ui/views/tree/UKeyCode.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/core/FInitializer.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

namespace {

// Must follow the order of UKeyCode::Key: key k has its name at index k - 1, so "Backspace" (1) is
// at 0 and "F1" (40) at 39.
constexpr const char* kKeyNames[UKeyCode::kNamedKeyCount] = {
    "Backspace", "Tab", "Clear", "Return", "Pause", "Esc", "Space", "Next", "End", "Home", "Left Arrow",
    "Up Arrow", "Right Arrow", "Down Arrow", "PgUp", "PgDown", "Select", "Print", "Enter", "Print Screen",
    "Insert", "Del", "Help", "Pad0", "Pad1", "Pad2", "Pad3", "Pad4", "Pad5", "Pad6", "Pad7", "Pad8", "Pad9",
    "Pad *", "Pad +", "Separator", "Pad -", "Pad .", "Pad /", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8",
    "F9", "F10", "F11", "F12", "NumLock", "Scroll", "Shift", "Ctrl", "Alt", "Equals", "AppKey", "Play", "Stop",
    "Prev", "Next", "VolUp", "VolDown",
};

// The text form's modifier order.
constexpr uint8_t kModifierOrder[4] = {UKeyCode::kCtrl, UKeyCode::kMeta, UKeyCode::kAlt, UKeyCode::kShift};

// Filled once by the start-up hook; empty names until then.
struct TranslatedNames {
  std::array<std::string, UKeyCode::kNamedKeyCount> keys;
  std::array<std::string, 4> modifiers;  // in kModifierOrder
};
// Built at the first call, so the start-up hook does not depend on the order in which static
// objects are constructed.
TranslatedNames& translatedNames() {
  static TranslatedNames names;
  return names;
}

FInitializer keyNamesHook(&UKeyCode::loadTranslatedNames, "UKeyCode");

// Knows upper-case ASCII only, so callers upper-case first. Accented Latin-1 letters fail the test
// and stay plain characters without a virtual key.
bool isDigitOrLetter(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// Writes a Latin-1 byte as UTF-8. From 0x80 up it takes two bytes: 0xE4 becomes 0xC3 (0xC0 | 3)
// and 0xA4 (0x80 | 0x24).
void appendCharacter(std::string& out, uint8_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  out += static_cast<char>(0xC0 | (c >> 6));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

// The first character of UTF-8 text as a Latin-1 byte: a byte that is no valid sequence stands
// for itself, a character beyond Latin-1 for none.
uint8_t firstCharacter(std::string_view text) {
  // The text must not be empty; fromString returns before the call when it is.
  const auto b0 = static_cast<uint8_t>(text[0]);
  if (b0 < 0x80) return b0;
  // A two-byte sequence: 0xC3 0xA4 gives (3 << 6) | 0x24 = 0xE4, while 0xC4 0x80 gives 0x100,
  // which no longer fits a byte and becomes 0.
  if ((b0 & 0xE0) == 0xC0 && text.size() > 1 && (static_cast<uint8_t>(text[1]) & 0xC0) == 0x80) {
    const uint32_t code = ((b0 & 0x1Fu) << 6) | (static_cast<uint8_t>(text[1]) & 0x3Fu);
    return code <= 0xFF ? static_cast<uint8_t>(code) : 0;
  }
  if (b0 >= 0xC0) return 0;  // the start of a character beyond Latin-1
  // Only 0x80 to 0xBF gets here, and is taken as a Latin-1 byte.
  return b0;
}

const char* modifierName(int32_t orderIndex, bool translated) {
  if (translated) return translatedNames().modifiers[static_cast<size_t>(orderIndex)].c_str();
  return UControllerFacade::modifiersToString(kModifierOrder[orderIndex]);
}

const char* nameOfKey(int32_t key, bool translated) {
  return translated ? UKeyCode::translatedKeyName(key) : UKeyCode::keyName(key);
}

// A translation of "<name>[Key]" cut where "[Key]" begins, unless it begins the text.
std::string translatedName(const char* name) {
  // "Home" is looked up as "Home[Key]"; a translator that hands the text back unchanged still
  // yields "Home" after the cut. A null translation gives an empty name.
  const std::string key = std::string(name) + "[Key]";
  const char* translation = ITranslator::get().translate(key.c_str());
  std::string out = translation ? translation : "";
  const size_t marker = out.find("[Key]", 1);
  if (marker != std::string::npos) out.resize(marker);
  return out;
}

struct KeyMapping {
  uint32_t windowsKey;
  uint8_t key;
};

using namespace plat::ui;

// Without the extended flag the navigation keys are the number pad's with NumLock off.
constexpr KeyMapping kNormalKeys[] = {
    {VK_RSHIFT, UKeyCode::kShiftKey}, {VK_LSHIFT, UKeyCode::kShiftKey}, {VK_SHIFT, UKeyCode::kShiftKey},
    {VK_CONTROL, UKeyCode::kCtrlKey}, {VK_RCONTROL, UKeyCode::kCtrlKey}, {VK_LCONTROL, UKeyCode::kCtrlKey},
    {VK_RMENU, UKeyCode::kAltKey}, {VK_LMENU, UKeyCode::kAltKey}, {VK_MENU, UKeyCode::kAltKey},
    {VK_BACK, UKeyCode::kBackspace}, {VK_TAB, UKeyCode::kTab}, {VK_RETURN, UKeyCode::kReturn},
    {VK_PAUSE, UKeyCode::kPause}, {VK_ESCAPE, UKeyCode::kEsc}, {VK_SPACE, UKeyCode::kSpace},
    {VK_NEXT, UKeyCode::kPad0 + 3}, {VK_CLEAR, UKeyCode::kPad0 + 5}, {VK_RIGHT, UKeyCode::kPad0 + 6},
    {VK_HOME, UKeyCode::kPad0 + 7}, {VK_UP, UKeyCode::kPad0 + 8}, {VK_PRIOR, UKeyCode::kPad9},
    {VK_HELP, UKeyCode::kHelp}, {VK_NUMPAD0, UKeyCode::kPad0}, {VK_NUMPAD0 + 1, UKeyCode::kPad0 + 1},
    {VK_NUMPAD0 + 2, UKeyCode::kPad0 + 2}, {VK_NUMPAD0 + 3, UKeyCode::kPad0 + 3},
    {VK_NUMPAD0 + 4, UKeyCode::kPad0 + 4}, {VK_NUMPAD0 + 5, UKeyCode::kPad0 + 5},
    {VK_NUMPAD0 + 6, UKeyCode::kPad0 + 6}, {VK_NUMPAD0 + 7, UKeyCode::kPad0 + 7},
    {VK_NUMPAD0 + 8, UKeyCode::kPad0 + 8}, {VK_NUMPAD9, UKeyCode::kPad9}, {VK_DELETE, UKeyCode::kPadDecimal},
    {VK_END, UKeyCode::kPad0 + 1}, {VK_LEFT, UKeyCode::kPad0 + 4}, {VK_MULTIPLY, UKeyCode::kPadMultiply},
    {VK_ADD, UKeyCode::kPadAdd}, {VK_SUBTRACT, UKeyCode::kPadSubtract}, {VK_DECIMAL, UKeyCode::kPadDecimal},
    {VK_F1, UKeyCode::kF1}, {VK_F1 + 1, UKeyCode::kF1 + 1}, {VK_F1 + 2, UKeyCode::kF1 + 2},
    {VK_F1 + 3, UKeyCode::kF1 + 3}, {VK_F1 + 4, UKeyCode::kF1 + 4}, {VK_F1 + 5, UKeyCode::kF1 + 5},
    {VK_F1 + 6, UKeyCode::kF1 + 6}, {VK_F1 + 7, UKeyCode::kF1 + 7}, {VK_F1 + 8, UKeyCode::kF1 + 8},
    {VK_F1 + 9, UKeyCode::kF1 + 9}, {VK_F1 + 10, UKeyCode::kF1 + 10}, {VK_F12, UKeyCode::kF12},
    {VK_NUMLOCK, UKeyCode::kNumLock}, {VK_SCROLL, UKeyCode::kScrollLock}, {VK_INSERT, UKeyCode::kPad0},
    {VK_DOWN, UKeyCode::kPad0 + 2},
};

// For keys whose message has the extended flag. The same window key can mean another key here:
// VK_RETURN is the number pad's Enter (19) instead of Return (4), and VK_HOME is Home instead of
// Pad7.
constexpr KeyMapping kExtendedKeys[] = {
    {VK_RETURN, UKeyCode::kEnter}, {VK_DIVIDE, UKeyCode::kPadDivide}, {VK_INSERT, UKeyCode::kInsert},
    {VK_END, UKeyCode::kEnd}, {VK_HOME, UKeyCode::kHome}, {VK_DELETE, UKeyCode::kDelete},
    {VK_LEFT, UKeyCode::kLeftArrow}, {VK_UP, UKeyCode::kUpArrow}, {VK_RIGHT, UKeyCode::kRightArrow},
    {VK_DOWN, UKeyCode::kDownArrow}, {VK_PRIOR, UKeyCode::kPageUp}, {VK_NEXT, UKeyCode::kPageDown},
    {VK_SHIFT, UKeyCode::kShiftKey}, {VK_CONTROL, UKeyCode::kCtrlKey}, {VK_MENU, UKeyCode::kAltKey},
    {VK_APPS, UKeyCode::kAppKey},
};

template <size_t N>
uint8_t lookUp(const KeyMapping (&table)[N], uint32_t windowsKey) {
  for (const KeyMapping& m : table)
    if (m.windowsKey == windowsKey) return m.key;
  return 0;
}

// The high bit says the key is down; the low bit is the toggle state of keys such as Caps Lock and
// must not count.
bool isDown(const uint8_t state[256], uint32_t key) { return (state[key] & 0x80) != 0; }

}  // namespace

uint8_t latin1Upper(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
  // 0xF7 is the division sign, not a letter. 0xDF and 0xFF have no upper-case form in Latin-1 and
  // stay as they are.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 0x20);
  return c;
}

uint8_t latin1Lower(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 0x20);
  // The mirror of latin1Upper; 0xD7 is the multiplication sign.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<uint8_t>(c + 0x20);
  return c;
}

bool UKeyCode::equals(const UKeyCode& other) const {
  if (modifiers != other.modifiers) return false;
  if (virtualKey != 0 && virtualKey == other.virtualKey) return true;
  // With two virtual keys the characters no longer count: Return (4) and the number pad's Enter
  // (19) both produce character 13 but are different keys.
  if (virtualKey != 0 && other.virtualKey != 0) return false;
  return latin1Upper(character) == latin1Upper(other.character);
}

// The order of steps matters: the digit and letter test needs the upper-cased character, and the
// character may be cleared only after the virtual key is derived from it. So 's' becomes 'S' (83),
// then virtual key 163 with character 0.
void UKeyCode::normalize() {
  character = latin1Upper(character);
  if (virtualKey == 0 && isDigitOrLetter(character)) virtualKey = static_cast<uint8_t>(character + kCharacterKeyOffset);
  if (virtualKey != 0) character = 0;
  // Applies to Shift alone, not to Ctrl+Shift. A character that lower-casing leaves unchanged,
  // such as '!', has no case and loses Shift; 0xC4 lower-cases to 0xE4 and keeps it.
  if (modifiers == kShift && virtualKey == 0 && character != 0 && latin1Lower(character) == character) modifiers = 0;
}

// Bits 8-15 stay zero. Normalized Ctrl+S (virtual key 163, modifiers 4) packs to 0x04A30000;
// without normalizing, 's' and 'S' would give different values for one key.
int32_t UKeyCode::toPacked() const {
  return static_cast<int32_t>(uint32_t{character} | (uint32_t{virtualKey} << 16) | (uint32_t{modifiers} << 24));
}

void UKeyCode::fromPacked(int32_t packed) {
  // Unsigned, so the shifts below bring in zeros whatever the sign of the packed value.
  const auto bits = static_cast<uint32_t>(packed);
  character = static_cast<uint8_t>(bits & 0xFF);
  virtualKey = static_cast<uint8_t>((bits >> 16) & 0xFF);
  modifiers = static_cast<uint8_t>(bits >> 24);
}

const char* UKeyCode::keyName(int32_t key) {
  return key >= 1 && key <= kNamedKeyCount ? kKeyNames[key - 1] : nullptr;
}

// The pointer leads into the shared table and holds only until loadTranslatedNames fills it again.
const char* UKeyCode::translatedKeyName(int32_t key) {
  return key >= 1 && key <= kNamedKeyCount ? translatedNames().keys[static_cast<size_t>(key - 1)].c_str() : nullptr;
}

bool UKeyCode::loadTranslatedNames() {
  TranslatedNames& names = translatedNames();
  for (int32_t i = 0; i < kNamedKeyCount; ++i) names.keys[static_cast<size_t>(i)] = translatedName(kKeyNames[i]);
  for (int32_t i = 0; i < 4; ++i)
    names.modifiers[static_cast<size_t>(i)] = translatedName(UControllerFacade::modifiersToString(kModifierOrder[i]));
  return true;
}

// Joins the modifier names first and then adds the key. Modifiers 5 with virtual key 163 give
// "Ctrl", "Ctrl+Shift" and at last "Ctrl+Shift+S".
void UKeyCode::toString(CmStr& out, bool translated, bool modifiersOnly) const {
  UKeyCode key = *this;
  key.normalize();
  std::string text;
  bool anyModifier = false;
  for (int32_t i = 0; i < 4; ++i) {
    if (!(key.modifiers & kModifierOrder[i])) continue;
    if (!text.empty()) text += '+';
    text += modifierName(i, translated);
    anyModifier = true;
  }
  if (!modifiersOnly) {
    if (anyModifier) text += '+';
    if (key.virtualKey == 0) {
      // Without a key the modifiers go too: a remaining "Ctrl+" would be read back by fromString
      // as Ctrl with the key "+".
      if (key.character == 0)
        text.clear();
      else
        appendCharacter(text, key.character);
    } else if (key.virtualKey >= 128) {
      // Digits and letters have no entry in the name table; their character is the key less the
      // offset, 163 - 80 = 83, 'S'.
      appendCharacter(text, static_cast<uint8_t>(key.virtualKey - kCharacterKeyOffset));
    } else if (const char* name = nameOfKey(key.virtualKey, translated)) {
      text += name;
    }
  }
  out.assign(text.c_str(), static_cast<int32_t>(text.size()));
}

// Works in three steps: finds the modifier names, cuts out the text of the key, then tries that
// text as a key name before taking it as a character. Null or empty text leaves the empty key.
void UKeyCode::fromString(const char* text, bool translated) {
  *this = UKeyCode();
  if (!text) return;
  const std::string_view all(text);
  int32_t found = 0;
  if (translated) {
    for (int32_t i = 0; i < 4; ++i) {
      const std::string& name = translatedNames().modifiers[static_cast<size_t>(i)];
      // An empty name, before the names are filled, would be found in every text.
      if (!name.empty() && all.find(name) != std::string_view::npos) found |= kModifierOrder[i];
    }
  } else {
    found = UControllerFacade::parseModifiers(text);
  }

  std::string_view keyText = all;
  if (found != 0) {
    // The last "+" separates the key from the modifiers, unless it is itself the key or the end of
    // a key's name.
    const size_t last = all.rfind('+');
    if (last == std::string_view::npos) {
      found = 0;  // a modifier's name alone is that key
    } else if (last + 1 == all.size()) {
      // The text ends in the key "+": it starts after the "+" before it.
      const size_t before = last == 0 ? std::string_view::npos : all.rfind('+', last - 1);
      // In "Ctrl+Pad +" the last "+" is at 9 and the one before at 4, so the key text is "Pad +".
      // "Ctrl+" has no earlier one and gives "+".
      keyText = all.substr(before == std::string_view::npos ? last : before + 1);
    } else {
      keyText = all.substr(last + 1);
    }
  }
  modifiers = static_cast<uint8_t>(found);

  const CmStr probe(keyText.data(), static_cast<int32_t>(keyText.size()));
  for (int32_t key = 1; key <= kNamedKeyCount; ++key) {
    const char* name = nameOfKey(key, translated);
    // Empty names are skipped, since translated names are empty until the start-up hook has run
    // and would match an empty key text.
    if (name && *name && probe.compare(name) == 0) {
      virtualKey = static_cast<uint8_t>(key);
      // A named key is left without a character, as normalize would leave it.
      return;
    }
  }
  if (keyText.empty()) return;
  // Only the first character counts when no name matches: "Foo" is read as 'F' (70) and gets
  // virtual key 150. The character stays beside the virtual key until normalize drops it.
  character = firstCharacter(keyText);
  const uint8_t upper = latin1Upper(character);
  if (isDigitOrLetter(upper)) virtualKey = static_cast<uint8_t>(upper + kCharacterKeyOffset);
}

// The table order decides which window key is answered. For Shift the right and left keys stand
// before VK_SHIFT, so a held left Shift gives VK_LSHIFT; for Ctrl, VK_CONTROL comes first. Digits
// and letters (128 and up) are in neither table and give 0.
uint32_t UKeyCode::heldWindowsKey(uint8_t key) {
  for (const KeyMapping& m : kNormalKeys)
    if (m.key == key && getAsyncKeyState(m.windowsKey) < 0) return m.windowsKey;
  for (const KeyMapping& m : kExtendedKeys)
    if (m.key == key && getAsyncKeyState(m.windowsKey) < 0) return m.windowsKey;
  return 0;
}

bool UKeyCode::translateVirtualKey(uint32_t windowsKey, intptr_t lParam, UKeyCode& out) {
  uint8_t state[256] = {};
  plat::ui::getKeyboardState(state);
  return translateVirtualKey(windowsKey, lParam, state, out);
}

// Finds the framework key and the character independently: the key from the window key and the
// extended flag, the character from the keyboard layout through toAscii. Either is enough for
// true. The result is not normalized, so a letter comes back with both.
bool UKeyCode::translateVirtualKey(uint32_t windowsKey, intptr_t lParam, const uint8_t keyState[256], UKeyCode& out) {
  out = UKeyCode();
  if (windowsKey == VK_CAPITAL) return false;
  const auto bits = static_cast<uint32_t>(lParam);
  // Bit 24 of a key message's lParam is the extended flag, and bits 16-23 hold the scan code.
  const bool extended = (bits & (1u << 24)) != 0;
  // Window keys for digits and letters equal their ASCII codes, so adding the offset is enough:
  // 'S' (83) gives 163.
  if (windowsKey < 128 && ((windowsKey >= '0' && windowsKey <= '9') || (windowsKey >= 'A' && windowsKey <= 'Z')))
    out.virtualKey = static_cast<uint8_t>(windowsKey + kCharacterKeyOffset);
  else
    out.virtualKey = extended ? lookUp(kExtendedKeys, windowsKey) : lookUp(kNormalKeys, windowsKey);

  const uint32_t scan = (bits >> 16) & 0xFF;
  uint8_t state[256];
  // Works on a copy, because the caller's state is needed unchanged for the last toAscii call and
  // for the modifiers.
  std::memcpy(state, keyState, sizeof(state));
  state[VK_NUMLOCK] = 0;
  char produced[2] = {};
  // Only a result of exactly 1 counts; a dead key or a pair of characters gives none here.
  if (toAscii(windowsKey, scan, state, produced) == 1) {
    const auto c = static_cast<uint8_t>(produced[0]);
    // Of the control characters only tab, line feed and carriage return pass. Ctrl+M also produces
    // 13 and keeps it, but normalize drops it in favour of the letter's virtual key.
    if ((c >= 32 && c != 127) || c == 9 || c == 10 || c == 13) out.character = c;
  }
  // Ctrl+S first produces 19, which is refused; with the modifiers cleared the key gives 's' (Caps
  // Lock off). Backspace gives 8 both times, so it keeps character 0 and counts by its virtual key
  // alone.
  if (out.character == 0) {
    // Ctrl with a letter gives a control character: the key's plain character instead.
    for (uint32_t k : {VK_SHIFT, VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_LCONTROL, VK_RCONTROL, VK_MENU, VK_LMENU, VK_RMENU})
      state[k] = 0;
    if (toAscii(windowsKey, scan, state, produced) == 1 && static_cast<uint8_t>(produced[0]) >= 32)
      out.character = static_cast<uint8_t>(produced[0]);
  }
  // Once more with the state as it was, so a layout's dead-key state is what it expects.
  toAscii(windowsKey, scan, keyState, produced);

  // Read from the caller's state, since the copy may have had its modifier keys cleared. Meta is
  // not set here.
  if (isDown(keyState, VK_SHIFT)) out.modifiers |= kShift;
  if (isDown(keyState, VK_CONTROL)) out.modifiers |= kCtrl;
  if (isDown(keyState, VK_MENU)) out.modifiers |= kAlt;
  return out.character != 0 || out.virtualKey != 0;
}
