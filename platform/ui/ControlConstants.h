// Constants and records of the layer's own child controls (edit, rich edit, button, scroll bar,
// tooltips), its common dialogs and its data transfer, with the Windows numbers callers use.
#pragma once

#include <cstdint>

#include "platform/ui/WinConstants.h"

namespace plat::ui {

// ---- Edit and rich edit ------------------------------------------------------------------
inline constexpr uint32_t ES_LEFT = 0x0000;
// ES_LEFT is 0, so left alignment shows only as the absence of this bit and of ES_RIGHT; testing a
// style with & ES_LEFT gives 0 for every style.
inline constexpr uint32_t ES_CENTER = 0x0001;
inline constexpr uint32_t ES_RIGHT = 0x0002;
inline constexpr uint32_t ES_MULTILINE = 0x0004;
inline constexpr uint32_t ES_UPPERCASE = 0x0008;
inline constexpr uint32_t ES_LOWERCASE = 0x0010;
inline constexpr uint32_t ES_PASSWORD = 0x0020;
inline constexpr uint32_t ES_AUTOVSCROLL = 0x0040;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr uint32_t ES_NOHIDESEL = 0x0100;
inline constexpr uint32_t ES_READONLY = 0x0800;
inline constexpr uint32_t ES_WANTRETURN = 0x1000;
// The ES_ values are single bits of the window style and may be combined: a multi-line, read-only
// edit has 0x0004 | 0x0800 = 0x0804 beside its WS_ bits.
inline constexpr uint32_t ES_NUMBER = 0x2000;
inline constexpr uint32_t EM_GETSEL = 0x00B0;
// Start and end travel as wParam and lParam. By the Windows convention, 0 and -1 select the whole
// text, and a start of -1 only drops the selection.
inline constexpr uint32_t EM_SETSEL = 0x00B1;
inline constexpr uint32_t EM_SCROLLCARET = 0x00B7;
inline constexpr uint32_t EM_GETMODIFY = 0x00B8;
inline constexpr uint32_t EM_SETMODIFY = 0x00B9;
inline constexpr uint32_t EM_GETLINECOUNT = 0x00BA;
inline constexpr uint32_t EM_LINEINDEX = 0x00BB;
inline constexpr uint32_t EM_LINELENGTH = 0x00C1;
inline constexpr uint32_t EM_REPLACESEL = 0x00C2;
inline constexpr uint32_t EM_LIMITTEXT = 0x00C5;
// The same number as EM_LIMITTEXT under its later name. A switch may list only one of the two, as
// a second case with an equal value does not compile.
inline constexpr uint32_t EM_SETLIMITTEXT = 0x00C5;
inline constexpr uint32_t EM_CANUNDO = 0x00C6;
inline constexpr uint32_t EM_UNDO = 0x00C7;
inline constexpr uint32_t EM_LINEFROMCHAR = 0x00C9;
inline constexpr uint32_t EM_EMPTYUNDOBUFFER = 0x00CD;
inline constexpr uint32_t EM_SETPASSWORDCHAR = 0x00CC;
inline constexpr uint32_t EM_SETREADONLY = 0x00CF;
inline constexpr uint32_t EM_GETPASSWORDCHAR = 0x00D2;
inline constexpr uint32_t EM_SETMARGINS = 0x00D3;
inline constexpr uint32_t EM_GETMARGINS = 0x00D4;
inline constexpr uint32_t EM_GETLIMITTEXT = 0x00D5;
inline constexpr uint32_t EM_CHARFROMPOS = 0x00D7;
inline constexpr uint32_t EM_POSFROMCHAR = 0x00D6;
inline constexpr uint32_t EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr uint32_t EM_LINESCROLL = 0x00B6;
// Rich edit.
inline constexpr uint32_t EM_EXLIMITTEXT = WM_USER + 53;
// Numbers from WM_USER up belong to the window class that receives them. The tooltip messages
// further down start from the same base, so such a number means something only together with the
// class it is sent to.
inline constexpr uint32_t EM_GETSELTEXT = WM_USER + 62;
inline constexpr uint32_t EM_SETBKGNDCOLOR = WM_USER + 67;
inline constexpr uint32_t EM_SETCHARFORMAT = WM_USER + 68;
inline constexpr uint32_t EM_CANREDO = WM_USER + 85;
inline constexpr uint32_t EM_REDO = WM_USER + 84;
inline constexpr uint32_t EM_SETUNDOLIMIT = WM_USER + 82;
inline constexpr uint32_t EM_SETTEXTMODE = WM_USER + 89;
inline constexpr uint32_t EM_GETTEXTMODE = WM_USER + 90;
inline constexpr uint32_t EM_FINDTEXTEX = WM_USER + 79;
inline constexpr uint32_t WM_UNDO = 0x0304;
inline constexpr uint32_t WM_CLEAR = 0x0303;
// The EC_ bits tell EM_SETMARGINS which sides to change. The two widths share one lParam, left in
// the low word and right in the high word: 4 and 6 pixels make 0x00060004.
inline constexpr uint32_t EC_LEFTMARGIN = 0x0001;
inline constexpr uint32_t EC_RIGHTMARGIN = 0x0002;
// Notifications in WM_COMMAND's high word.
inline constexpr uint32_t EN_SETFOCUS = 0x0100;
// The EN_ codes arrive with the control's id in the same wParam, so a parent must split the two
// words before comparing: EN_CHANGE from control 5 is 0x03000005. notifyParent in
// ControlSupport.cpp sends them.
inline constexpr uint32_t EN_KILLFOCUS = 0x0200;
inline constexpr uint32_t EN_CHANGE = 0x0300;
inline constexpr uint32_t EN_UPDATE = 0x0400;
inline constexpr uint32_t EN_MAXTEXT = 0x0501;
// The TM_ values combine one text mode with one undo mode: plain text with many undo steps is 1 |
// 8 = 9.
inline constexpr uint32_t TM_PLAINTEXT = 1;
inline constexpr uint32_t TM_RICHTEXT = 2;
inline constexpr uint32_t TM_SINGLELEVELUNDO = 4;
inline constexpr uint32_t TM_MULTILEVELUNDO = 8;
inline constexpr uint32_t SCF_SELECTION = 0x0001;
inline constexpr uint32_t SCF_ALL = 0x0004;
inline constexpr uint32_t CFM_COLOR = 0x40000000;
// Equal to CFM_COLOR on purpose of use: the bit in dwMask says that the colour is meant at all,
// the same bit in dwEffects says to take the automatic colour instead of crTextColor. Mixing up
// the two fields therefore goes unnoticed by the compiler.
inline constexpr uint32_t CFE_AUTOCOLOR = 0x40000000;
// Search flags combine as bits: down, whole word and matching case together are 1 | 2 | 4 = 7.
inline constexpr uint32_t FR_DOWN = 0x0001;
inline constexpr uint32_t FR_WHOLEWORD = 0x0002;
inline constexpr uint32_t FR_MATCHCASE = 0x0004;
// WM_GETDLGCODE answers.
inline constexpr uint32_t DLGC_WANTARROWS = 0x0001;
// The answer is a set of bits, so a control that wants arrows, Tab and characters returns 0x0001 |
// 0x0002 | 0x0080 = 0x0083.
inline constexpr uint32_t DLGC_WANTTAB = 0x0002;
inline constexpr uint32_t DLGC_HASSETSEL = 0x0008;
inline constexpr uint32_t DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr uint32_t DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr uint32_t DLGC_WANTCHARS = 0x0080;
inline constexpr uint32_t DLGC_BUTTON = 0x2000;

// A character format as messages pass it by address. Fields count only where dwMask names them, so
// setting crTextColor without CFM_COLOR in the mask asks for no colour change.
struct CharFormat {
  // The record's size in bytes: six 4-byte fields, two single bytes and the 32-byte name make 58,
  // rounded up to 60 for alignment. It is a written number, so a changed field needs a new one.
  uint32_t cbSize = 60;
  uint32_t dwMask = 0;
  uint32_t dwEffects = 0;
  int32_t yHeight = 0;
  int32_t yOffset = 0;
  ColorRef crTextColor = 0;
  uint8_t bCharSet = 0;
  uint8_t bPitchAndFamily = 0;
  // Room for 31 characters and the terminating zero.
  char szFaceName[32] = {};
};

// A half-open span of character offsets: cpMin is inside, cpMax is the first offset after it, so 3
// to 7 covers four characters and equal values cover none. In the rich edit a line break counts as
// one character in these offsets.
struct CharRange {
  int32_t cpMin = 0;
  int32_t cpMax = 0;  // -1: the end of the text
};

// Input and output of one search: the sender fills chrg and lpstrText, the control writes the
// place found into chrgText and leaves chrg as the range to search.
struct FindTextEx {
  CharRange chrg;
  // A bare pointer that the record does not own; the string must stay alive until the message has
  // been answered.
  const char* lpstrText = nullptr;
  CharRange chrgText;  // the match
};

// ---- Button -------------------------------------------------------------------------------
inline constexpr uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr uint32_t BS_OWNERDRAW = 0x000B;
// The low four bits hold one button kind, not separate flags, so mask first and then compare.
// BS_OWNERDRAW is 0x0B and has the bit of BS_DEFPUSHBUTTON set, so a plain & 0x0001 would take an
// owner-drawn button for a default one.
inline constexpr uint32_t BS_TYPEMASK = 0x000F;
inline constexpr uint32_t BM_GETSTATE = 0x00F2;
inline constexpr uint32_t BM_SETSTATE = 0x00F3;
inline constexpr uint32_t BM_SETSTYLE = 0x00F4;
inline constexpr uint32_t BM_CLICK = 0x00F5;
inline constexpr uint32_t BST_PUSHED = 0x0004;
inline constexpr uint32_t BST_FOCUS = 0x0008;
// Zero, so a click's WM_COMMAND carries just the control's id in wParam.
inline constexpr uint32_t BN_CLICKED = 0;
inline constexpr uint32_t ODT_MENU = 1;
inline constexpr uint32_t ODT_BUTTON = 4;
// The ODA_ bits say why drawing is asked for, the ODS_ bits below which state to draw; the two
// sets overlap in value and belong in itemAction and itemState respectively.
inline constexpr uint32_t ODA_DRAWENTIRE = 1;
inline constexpr uint32_t ODA_SELECT = 2;
inline constexpr uint32_t ODA_FOCUS = 4;
inline constexpr uint32_t ODS_SELECTED = 0x0001;
inline constexpr uint32_t ODS_GRAYED = 0x0002;
inline constexpr uint32_t ODS_DISABLED = 0x0004;
inline constexpr uint32_t ODS_CHECKED = 0x0008;
inline constexpr uint32_t ODS_FOCUS = 0x0010;

// What an owner is handed to draw one entry or button: the context, the rectangle within it and
// the state. CtlType tells the sender's kind, ODT_MENU or ODT_BUTTON, and so whether itemID or
// CtlID names the item.
struct DrawItemStruct {
  uint32_t CtlType = 0;
  uint32_t CtlID = 0;
  uint32_t itemID = 0;
  uint32_t itemAction = 0;
  uint32_t itemState = 0;
  Hwnd hwndItem;
  Hdc hDC;
  Rect rcItem;
  uintptr_t itemData = 0;
};

// What the owner of an owner-drawn entry (a menu's: CtlType ODT_MENU) answers with its size.
struct MeasureItemStruct {
  uint32_t CtlType = 0;
  uint32_t CtlID = 0;
  uint32_t itemID = 0;
  // The two fields the owner fills in, in pixels; the others tell it which entry is meant.
  uint32_t itemWidth = 0;
  uint32_t itemHeight = 0;
  uintptr_t itemData = 0;
};

// ---- Scroll bar ------------------------------------------------------------------------------
inline constexpr uint32_t SBS_HORZ = 0x0000;
inline constexpr uint32_t SBS_VERT = 0x0001;
inline constexpr uint32_t SBS_SIZEBOX = 0x0008;
inline constexpr uint32_t SBS_SIZEGRIP = 0x0010;
inline constexpr int32_t SB_HORZ = 0;
inline constexpr int32_t SB_VERT = 1;
// SB_CTL addresses a scroll bar that is a window of its own; SB_HORZ and SB_VERT name the bars in
// a window's frame.
inline constexpr int32_t SB_CTL = 2;
inline constexpr int32_t SB_BOTH = 3;
inline constexpr uint32_t SB_LINEUP = 0;
// Horizontal and vertical names share their numbers from here to SB_RIGHT, so one switch serves
// both directions but may name only one of each pair.
inline constexpr uint32_t SB_LINELEFT = 0;
inline constexpr uint32_t SB_LINEDOWN = 1;
inline constexpr uint32_t SB_LINERIGHT = 1;
inline constexpr uint32_t SB_PAGEUP = 2;
inline constexpr uint32_t SB_PAGELEFT = 2;
inline constexpr uint32_t SB_PAGEDOWN = 3;
inline constexpr uint32_t SB_PAGERIGHT = 3;
inline constexpr uint32_t SB_THUMBPOSITION = 4;
inline constexpr uint32_t SB_THUMBTRACK = 5;
inline constexpr uint32_t SB_TOP = 6;
inline constexpr uint32_t SB_LEFT = 6;
inline constexpr uint32_t SB_BOTTOM = 7;
inline constexpr uint32_t SB_RIGHT = 7;
inline constexpr uint32_t SB_ENDSCROLL = 8;
inline constexpr uint32_t SIF_RANGE = 0x0001;
inline constexpr uint32_t SIF_PAGE = 0x0002;
inline constexpr uint32_t SIF_POS = 0x0004;
inline constexpr uint32_t SIF_DISABLENOSCROLL = 0x0008;
inline constexpr uint32_t SIF_TRACKPOS = 0x0010;
// 1 | 2 | 4 | 0x10 = 0x17. SIF_DISABLENOSCROLL stays out, as it asks for a behaviour and names no
// field of ScrollInfo.
inline constexpr uint32_t SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
inline constexpr uint32_t ESB_ENABLE_BOTH = 0x0000;
inline constexpr uint32_t ESB_DISABLE_LTUP = 0x0001;
inline constexpr uint32_t ESB_DISABLE_RTDN = 0x0002;
inline constexpr uint32_t ESB_DISABLE_BOTH = 0x0003;
// The edge a size loop moves (WM_SYSCOMMAND SC_SIZE + edge).
inline constexpr uint32_t WMSZ_BOTTOMRIGHT = 8;

// fMask chooses the fields that a call reads or fills; a field whose bit is missing is not part of
// the request. cbSize is seven 4-byte fields, 28 bytes.
struct ScrollInfo {
  uint32_t cbSize = 28;
  uint32_t fMask = 0;
  int32_t nMin = 0;
  int32_t nMax = 0;
  uint32_t nPage = 0;
  int32_t nPos = 0;
  int32_t nTrackPos = 0;
};

// ---- Tooltips -----------------------------------------------------------------------------------
inline constexpr uint32_t TTS_ALWAYSTIP = 0x01;
inline constexpr uint32_t TTS_NOPREFIX = 0x02;
// With this flag uId holds a window handle in place of the caller's number, so the tool is that
// whole window and not a rectangle.
inline constexpr uint32_t TTF_IDISHWND = 0x0001;
inline constexpr uint32_t TTF_CENTERTIP = 0x0002;
inline constexpr uint32_t TTF_SUBCLASS = 0x0010;
inline constexpr uint32_t TTM_ACTIVATE = WM_USER + 1;
inline constexpr uint32_t TTM_SETDELAYTIME = WM_USER + 3;
inline constexpr uint32_t TTM_ADDTOOLA = WM_USER + 4;
inline constexpr uint32_t TTM_DELTOOLA = WM_USER + 5;
inline constexpr uint32_t TTM_NEWTOOLRECTA = WM_USER + 6;
inline constexpr uint32_t TTM_RELAYEVENT = WM_USER + 7;
inline constexpr uint32_t TTM_GETTOOLCOUNT = WM_USER + 13;
inline constexpr uint32_t TTM_UPDATETIPTEXTA = WM_USER + 12;
inline constexpr uint32_t TTM_SETTIPBKCOLOR = WM_USER + 19;
inline constexpr uint32_t TTM_SETTIPTEXTCOLOR = WM_USER + 20;
inline constexpr uint32_t TTM_GETTIPBKCOLOR = WM_USER + 22;
inline constexpr uint32_t TTM_GETTIPTEXTCOLOR = WM_USER + 23;
inline constexpr uint32_t TTM_SETMAXTIPWIDTH = WM_USER + 24;
inline constexpr uint32_t TTM_POP = WM_USER + 28;
inline constexpr uint32_t TTDT_AUTOMATIC = 0;
inline constexpr uint32_t TTDT_RESHOW = 1;
inline constexpr uint32_t TTDT_AUTOPOP = 2;
inline constexpr uint32_t TTDT_INITIAL = 3;

// One tool of a tooltip. The window and uId together identify it, so two windows may use the same
// id, and later messages about the tool must repeat both.
struct ToolInfo {
  uint32_t cbSize = 44;
  uint32_t uFlags = 0;
  Hwnd hwnd;           // the window the tool lies in
  uintptr_t uId = 0;   // the caller's id (or a window with TTF_IDISHWND)
  Rect rect;           // in the window's client coordinates
  uintptr_t hinst = 0;
  const char* lpszText = nullptr;
};

// ---- Data transfer ------------------------------------------------------------------------------
inline constexpr uint32_t CF_TEXT = 1;
inline constexpr uint32_t CF_BITMAP = 2;
inline constexpr uint32_t CF_HDROP = 15;
// No bits at all: the target refuses the drop. The other effects are bits, so a source that allows
// copying and moving offers 1 | 2 = 3.
inline constexpr uint32_t DROPEFFECT_NONE = 0;
inline constexpr uint32_t DROPEFFECT_COPY = 1;
inline constexpr uint32_t DROPEFFECT_MOVE = 2;
inline constexpr uint32_t DROPEFFECT_LINK = 4;
inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

}  // namespace plat::ui
