// Key codes: normalization and comparison, the packed form, both text forms with translated
// names, and key messages of the window layer turned into key codes.
#include <gtest/gtest.h>

#include <string>

#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/WinConstants.h"
#include "tests/framework/ui/graphics/LanguageStub.h"

namespace views_test {
namespace {

// Runs key codes through tables of cases, each compared as a text of three numbers: character,
// virtual key and modifiers. The cases cover normalizing, packing, printing, comparing and
// parsing, then the translation of key messages from the window layer. Translated names are shared
// by all key codes and are filled from the translator present when loadTranslatedNames runs. The
// test that installs a stub therefore loads them again once the stub is gone.
std::string keyText(const UKeyCode& k) {
  return std::to_string(k.character) + " " + std::to_string(k.virtualKey) + " " + std::to_string(k.modifiers);
}

std::string printed(const UKeyCode& k, bool translated = false, bool modifiersOnly = false) {
  // The old content shows that toString replaces the text, even when it has nothing to print.
  CmStr out("stale");
  k.toString(out, translated, modifiersOnly);
  return out.text();
}

// The third number in the expected texts is the sum of these: Shift 1, Alt 2, Ctrl 4 and Meta 8,
// so Ctrl+Shift reads 5.
constexpr uint8_t kShift = UKeyCode::kShift, kAlt = UKeyCode::kAlt, kCtrl = UKeyCode::kCtrl, kMeta = UKeyCode::kMeta;

TEST(KeyCodeTest, NormalizeComparePackAndPrint) {
  // Normalizing turns a plain letter or digit into its virtual key and clears the character: 'a'
  // becomes 145 and 's', 18 letters later, 163. Characters such as '!' and '+' stay characters.
  // '!' also loses its Shift, while Shift+1 keeps it.
  const struct {
    UKeyCode key;
    const char* normalized;
    int32_t packed;  // of the normalized key
    const char* textForm;
  } cases[] = {
      {{'a', 0, kCtrl}, "0 145 4", 0x04910000, "Ctrl+A"},
      {{'s', 0, kCtrl | kShift}, "0 163 5", 0x05A30000, "Ctrl+Shift+S"},
      {{'!', 0, kShift}, "33 0 0", 0x21, "!"},
      {{'1', 0, kShift}, "0 129 1", 0x01810000, "Shift+1"},
      {{0, UKeyCode::kF1 + 3, kAlt}, "0 43 2", 0x022B0000, "Alt+F4"},
      {{0, UKeyCode::kPadAdd, kCtrl | kAlt}, "0 35 6", 0x06230000, "Ctrl+Alt+Pad +"},
      {{'x', 0, kCtrl | kMeta | kAlt | kShift}, "0 168 15", 0x0FA80000, "Ctrl+Meta+Alt+Shift+X"},
      {{0, 0, kCtrl}, "0 0 4", 0x04000000, ""},
      {{0, 65, 0}, "0 65 0", 0x00410000, ""},
      // Latin-1: upper-cased by its own rule, printed as UTF-8; a shifted letter keeps Shift.
      {{0xE9, 0, kShift}, "201 0 1", 0x010000C9, "Shift+\xC3\x89"},
      {{0xDF, 0, kShift}, "223 0 0", 0xDF, "\xC3\x9F"},
      {{'+', 0, kCtrl}, "43 0 4", 0x0400002B, "Ctrl++"},
  };
  for (const auto& c : cases) {
    // Works on a copy, so the table entry stays as the reference. Printing comes before
    // normalizing to show that the raw key already gives the final text.
    UKeyCode k = c.key;
    SCOPED_TRACE(c.textForm);
    EXPECT_EQ(printed(k), c.textForm);
    EXPECT_EQ(keyText(k), keyText(c.key)) << "printing leaves the key alone";
    k.normalize();
    EXPECT_EQ(keyText(k), c.normalized);
    // Modifiers fill the top byte, the virtual key the next one and the character the low half:
    // modifiers 4 and key 145 (0x91) give 0x04910000.
    EXPECT_EQ(k.toPacked(), c.packed);
    UKeyCode unpacked;
    unpacked.fromPacked(c.packed);
    EXPECT_EQ(keyText(unpacked), c.normalized);
  }
}

TEST(KeyCodeTest, EqualsByVirtualKeyOrByCharacter) {
  // Modifiers must match in each case. If both sides have a virtual key, the keys decide;
  // otherwise the characters are compared without regard to case.
  const struct {
    UKeyCode a, b;
    bool equal;
  } cases[] = {
      {{'a', 0, kCtrl}, {0, 145, kCtrl}, false},  // before normalizing: a against no character
      {{0, 145, kCtrl}, {0, 145, kCtrl}, true},
      {{'a', 145, 0}, {'A', 0, 0}, true},  // typed with its letter key, stored by character
      {{'a', 0, 0}, {'A', 0, 0}, true},
      {{0, 145, 0}, {0, 146, 0}, false},
      {{'x', 145, 0}, {'x', 146, 0}, false},  // two different keys, whatever their characters
      {{0, 145, kCtrl}, {0, 145, kAlt}, false},
      {{0xE9, 0, 0}, {0xC9, 0, 0}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.equals(c.b), c.equal) << keyText(c.a) << " / " << keyText(c.b);
    EXPECT_EQ(c.a.notEquals(c.b), !c.equal);
  }
  // Normalizing replaces the character with key 145, so the pair that differed in the first case
  // above now matches.
  UKeyCode typed('a', 0, kCtrl);
  typed.normalize();
  EXPECT_TRUE(typed.equals(UKeyCode(0, 145, kCtrl)));
}

TEST(KeyCodeTest, ModifiersOnlyPrintsTheNamesAlone) {
  EXPECT_EQ(printed(UKeyCode('x', 0, kCtrl | kAlt), false, true), "Ctrl+Alt");
  EXPECT_EQ(printed(UKeyCode('x', 0, 0), false, true), "");
  EXPECT_EQ(printed(UKeyCode(0, 0, kShift), false, true), "Shift");
}

TEST(KeyCodeTest, FromStringReadsModifiersAndTheKeyAfterTheLastPlus) {
  // Parsing does not normalize: "Ctrl+S" keeps character 83 beside key 163. Command reads as Ctrl
  // and Option as Alt (4 + 2 = 6), while Control reads as Meta (8). A modifier name on its own is
  // taken as a key, so "Alt" gives key 56 and no modifiers.
  const struct {
    const char* textForm;
    const char* key;
  } cases[] = {
      {"Ctrl++", "43 0 4"},
      {"Ctrl+Pad +", "0 35 4"},
      {"Alt", "0 56 0"},
      {"Shift", "0 54 0"},
      {"Next", "0 8 0"},
      {"Ctrl+S", "83 163 4"},
      {"Ctrl+Shift+s", "115 163 5"},
      {"Alt+F4", "0 43 2"},
      {"Command+Option+Q", "81 161 6"},
      {"Control+Del", "0 22 8"},
      {"!", "33 0 0"},
      {"\xC3\xA9", "233 0 0"},
      {"Ctrl+\xE2\x82\xAC", "0 0 4"},  // beyond Latin-1: no character
      {"", "0 0 0"},
  };
  for (const auto& c : cases) {
    // Starting with 9 in each field shows that parsing resets the ones the text does not mention.
    UKeyCode k(9, 9, 9);
    k.fromString(c.textForm);
    EXPECT_EQ(keyText(k), c.key) << c.textForm;
  }
  // Every named key's text form reads back as the same key, except the second "Next".
  for (int32_t key = 1; key <= UKeyCode::kNamedKeyCount; ++key) {
    UKeyCode k;
    k.fromString(UKeyCode::keyName(key));
    // Two keys share the name "Next", and reading it back finds kNext, so kNextTrack cannot return
    // as itself.
    EXPECT_EQ(k.virtualKey, key == UKeyCode::kNextTrack ? UKeyCode::kNext : key) << UKeyCode::keyName(key);
  }
}

TEST(KeyCodeTest, TranslatedNamesComeFromTheStartUpHook) {
  {
    graphics_test::LanguageStub translator(ITranslator::kEnglish, ITranslator::kEnglish);
    translator.texts = {
        {"Ctrl[Key]", "Strg"}, {"Del[Key]", "Entf[Key]"}, {"Esc[Key]", "[Key]Esc"}, {"Shift[Key]", "Umschalt"}};
    ASSERT_TRUE(UKeyCode::loadTranslatedNames());
    // The marker at the end of "Entf[Key]" is cut off before printing.
    EXPECT_EQ(printed(UKeyCode(0, UKeyCode::kDelete, kCtrl | kShift), true), "Strg+Umschalt+Entf");
    EXPECT_EQ(printed(UKeyCode(0, UKeyCode::kDelete, kCtrl), false), "Ctrl+Del");
    // An untranslated name is the plain name; "[Key]" at the very start stays.
    EXPECT_EQ(printed(UKeyCode(0, UKeyCode::kF1, kAlt), true), "Alt+F1");
    EXPECT_STREQ(UKeyCode::translatedKeyName(UKeyCode::kEsc), "[Key]Esc");
    EXPECT_EQ(printed(UKeyCode('q', 0, kCtrl), true, true), "Strg");

    UKeyCode k;
    // The second argument makes the parser look for the translated names.
    k.fromString("Strg+Entf", true);
    EXPECT_EQ(keyText(k), "0 22 4");
    k.fromString("Umschalt+Strg+x", true);
    // The order of the modifiers in the text does not matter: Umschalt (1) and Strg (4) add up to
    // 5.
    EXPECT_EQ(keyText(k), "120 168 5");
  }
  // The names outlast the stub, so without this reload later tests would see the German ones.
  ASSERT_TRUE(UKeyCode::loadTranslatedNames());  // back to the built-in names
  EXPECT_STREQ(UKeyCode::translatedKeyName(UKeyCode::kDelete), "Del");
  EXPECT_EQ(UKeyCode::translatedKeyName(0), nullptr);
}

TEST(KeyCodeTest, KeyMessagesBecomeKeyCodes) {
  using namespace plat::ui;
  const struct {
    const char* what;
    uint32_t windowsKey;
    // Tells apart keys that share a Windows code: Enter on the number pad is 19 and Return 4,
    // Delete is 22 and its number-pad twin 38.
    bool extended;
    uint32_t held;  // a key held down, or 0
    bool valid;
    const char* normalized;
  } cases[] = {
      {"number-pad Enter", VK_RETURN, true, 0, true, "0 19 0"},
      {"Return", VK_RETURN, false, 0, true, "0 4 0"},
      {"Delete on the number pad", VK_DELETE, false, 0, true, "0 38 0"},
      {"Delete", VK_DELETE, true, 0, true, "0 22 0"},
      {"Caps Lock", VK_CAPITAL, false, 0, false, "0 0 0"},
      {"Ctrl with A", 'A', false, VK_CONTROL, true, "0 145 4"},
      {"Shift with 1", '1', false, VK_SHIFT, true, "0 129 1"},
      {"Page Down", VK_NEXT, true, 0, true, "0 16 0"},
      {"number-pad Page Down", VK_NEXT, false, 0, true, "0 27 0"},
      {"F4 with Alt", VK_F4, false, VK_MENU, true, "0 43 2"},
      {"a character key without a framework key", VK_OEM_PLUS, false, 0, true, "61 0 0"},
      {"its shifted character", VK_OEM_PLUS, false, VK_SHIFT, true, "43 0 0"},
      {"a key with neither", VK_LWIN, true, 0, false, "0 0 0"},
  };
  for (const auto& c : cases) {
    uint8_t state[256] = {};
    state[VK_NUMLOCK] = 1;  // toggled on; the translation reads keys as with NumLock off
    // The high bit of a state byte means that the key is down; the low bit, as set for NumLock
    // above, means that it is toggled on.
    if (c.held) state[c.held] = 0x80;
    UKeyCode k;
    const intptr_t lParam = packKeyLParam(scanCodeOf(c.windowsKey), c.extended, false, false, false);
    // Where neither a key nor a character results, the call returns false and the key code stays
    // all zero.
    EXPECT_EQ(UKeyCode::translateVirtualKey(c.windowsKey, lParam, state, k), c.valid) << c.what;
    k.normalize();
    EXPECT_EQ(keyText(k), c.normalized) << c.what;
  }
  // The character, before normalizing: Ctrl's control character is replaced by the plain one.
  uint8_t ctrl[256] = {};
  ctrl[VK_CONTROL] = 0x80;
  UKeyCode k;
  ASSERT_TRUE(UKeyCode::translateVirtualKey('A', packKeyLParam(scanCodeOf('A'), false, false, false, false), ctrl, k));
  // Ctrl with A would otherwise arrive as control character 1; the 97 here is a plain 'a', next to
  // its key 145.
  EXPECT_EQ(keyText(k), "97 145 4");
}

}  // namespace
}  // namespace views_test
