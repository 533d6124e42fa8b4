// X key symbols to virtual keys: the cursor block and the right-hand modifiers are extended,
// the numeric pad's navigation keys are plain, and its Enter and divide are extended.
#include "platform/ui/x11/Keyboard_x11.h"

#define XK_MISCELLANY
#define XK_LATIN1
#define XK_XKB_KEYS
#include <X11/XF86keysym.h>
#include <X11/keysymdef.h>

namespace plat::ui::x11 {

// Turns an X key symbol into a virtual key and its extended flag in two stages: arithmetic for the
// contiguous runs of letters, digits, function keys and pad digits, then a table scan for the
// rest. handleKey passes the symbol of the key's unshifted level, or of the next level for a pad
// key under Num Lock, and falls back to a character packet when nothing comes back. isKeypadSymbol
// helps it choose that level. Nothing here keeps state, so the result depends on the symbol alone.
std::optional<KeyOfSymbol> keyOfSymbol(unsigned long sym) {
  if (sym >= XK_a && sym <= XK_z) return KeyOfSymbol{static_cast<uint32_t>('A' + (sym - XK_a)), false};
  if (sym >= XK_A && sym <= XK_Z) return KeyOfSymbol{static_cast<uint32_t>('A' + (sym - XK_A)), false};
  if (sym >= XK_0 && sym <= XK_9) return KeyOfSymbol{static_cast<uint32_t>('0' + (sym - XK_0)), false};
  // The symbols are consecutive, so the distance from the first carries over: XK_F5 is 4 past
  // XK_F1 and gives VK_F1 + 4.
  if (sym >= XK_F1 && sym <= XK_F24) return KeyOfSymbol{VK_F1 + static_cast<uint32_t>(sym - XK_F1), false};
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return KeyOfSymbol{VK_NUMPAD0 + static_cast<uint32_t>(sym - XK_KP_0), false};
  struct Entry {
    unsigned long sym;
    uint32_t vk;
    bool extended;
  };
  // The flag keeps twin keys apart: XK_Home and XK_KP_Home both give VK_HOME, the first extended,
  // the second not. Punctuation is listed by its unshifted symbol, so XK_semicolon gives VK_OEM_1
  // while XK_colon finds no entry.
  static constexpr Entry kTable[] = {
      {XK_BackSpace, VK_BACK, false}, {XK_Tab, VK_TAB, false}, {XK_ISO_Left_Tab, VK_TAB, false},
      {XK_Return, VK_RETURN, false}, {XK_Escape, VK_ESCAPE, false}, {XK_space, VK_SPACE, false},
      {XK_Pause, VK_PAUSE, false}, {XK_Print, VK_SNAPSHOT, true}, {XK_Scroll_Lock, VK_SCROLL, false},
      {XK_Caps_Lock, VK_CAPITAL, false}, {XK_Num_Lock, VK_NUMLOCK, true}, {XK_Menu, VK_APPS, true},
      {XK_Home, VK_HOME, true}, {XK_End, VK_END, true}, {XK_Prior, VK_PRIOR, true}, {XK_Next, VK_NEXT, true},
      {XK_Left, VK_LEFT, true}, {XK_Right, VK_RIGHT, true}, {XK_Up, VK_UP, true}, {XK_Down, VK_DOWN, true},
      {XK_Insert, VK_INSERT, true}, {XK_Delete, VK_DELETE, true},
      {XK_KP_Home, VK_HOME, false}, {XK_KP_End, VK_END, false}, {XK_KP_Prior, VK_PRIOR, false},
      {XK_KP_Next, VK_NEXT, false}, {XK_KP_Left, VK_LEFT, false}, {XK_KP_Right, VK_RIGHT, false},
      {XK_KP_Up, VK_UP, false}, {XK_KP_Down, VK_DOWN, false}, {XK_KP_Insert, VK_INSERT, false},
      {XK_KP_Delete, VK_DELETE, false}, {XK_KP_Begin, VK_CLEAR, false}, {XK_KP_Enter, VK_RETURN, true},
      {XK_KP_Divide, VK_DIVIDE, true}, {XK_KP_Multiply, VK_MULTIPLY, false}, {XK_KP_Subtract, VK_SUBTRACT, false},
      {XK_KP_Add, VK_ADD, false}, {XK_KP_Decimal, VK_DECIMAL, false}, {XK_KP_Separator, VK_SEPARATOR, false},
      {XK_Shift_L, VK_LSHIFT, false}, {XK_Shift_R, VK_RSHIFT, false},
      {XK_Control_L, VK_LCONTROL, false}, {XK_Control_R, VK_RCONTROL, true},
      {XK_Alt_L, VK_LMENU, false}, {XK_Alt_R, VK_RMENU, true}, {XK_ISO_Level3_Shift, VK_RMENU, true},
      {XK_Meta_L, VK_LMENU, false}, {XK_Meta_R, VK_RMENU, true},
      {XK_Super_L, VK_LMETA, true}, {XK_Super_R, VK_RMETA, true},
      {XK_semicolon, VK_OEM_1, false}, {XK_equal, VK_OEM_PLUS, false}, {XK_comma, VK_OEM_COMMA, false},
      {XK_minus, VK_OEM_MINUS, false}, {XK_period, VK_OEM_PERIOD, false}, {XK_slash, VK_OEM_2, false},
      {XK_grave, VK_OEM_3, false}, {XK_bracketleft, VK_OEM_4, false}, {XK_backslash, VK_OEM_5, false},
      {XK_bracketright, VK_OEM_6, false}, {XK_apostrophe, VK_OEM_7, false},
      {XF86XK_AudioMute, VK_VOLUME_MUTE, true}, {XF86XK_AudioLowerVolume, VK_VOLUME_DOWN, true},
      {XF86XK_AudioRaiseVolume, VK_VOLUME_UP, true}, {XF86XK_AudioNext, VK_MEDIA_NEXT_TRACK, true},
      {XF86XK_AudioPrev, VK_MEDIA_PREV_TRACK, true}, {XF86XK_AudioStop, VK_MEDIA_STOP, true},
      {XF86XK_AudioPlay, VK_MEDIA_PLAY_PAUSE, true}, {XF86XK_AudioPause, VK_MEDIA_PLAY_PAUSE, true},
  };
  for (const Entry& e : kTable) {
    if (e.sym == sym) return KeyOfSymbol{e.vk, e.extended};
  }
  return std::nullopt;
}

// The range takes in the pad's digits as well as its navigation keys, and handleKey relies on
// both: under Num Lock it replaces XK_KP_Home by the shifted XK_KP_7 only because that is a pad
// symbol too, and keyOfSymbol then gives VK_NUMPAD7.
bool isKeypadSymbol(unsigned long sym) { return sym >= XK_KP_Space && sym <= XK_KP_Equal; }

}  // namespace plat::ui::x11
