// Window-layer constants and records with the Windows numbers the window code switches on.
#pragma once

#include <cstdint>

#include "platform/system/Handle.h"

namespace plat::ui {

using WndProc = intptr_t (*)(Hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// A timer's own procedure: (window or none, WM_TIMER, timer id, message time).
using TimerProc = void (*)(Hwnd, uint32_t msg, uintptr_t id, uint32_t time);
using ColorRef = uint32_t;  // 0x00BBGGRR

// Equality compares both members, so two points are equal only when x and y both match.
struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Half-open rectangle: left and top belong to it, right and bottom do not. Rect{0, 0, 10, 10} is
// 10 wide, contains (9, 9) and leaves out (10, 10), so two rectangles that share an edge never
// both claim a point.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  // The plain difference: it turns negative when right lies left of left. Code that needs a size
  // from unchecked edges clamps it or asks isEmpty first.
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  // True for inverted edges as well as for zero width or height; the default rectangle is
  // therefore empty, and contains() answers false for every point of an empty one.
  bool isEmpty() const { return right <= left || bottom <= top; }
  bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// One queue entry as getMessage and peekMessage fill it. A null hwnd marks a message that was
// posted to no window, such as the WM_TIMER of a timer without a window.
struct Msg {
  Hwnd hwnd;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  uint32_t time = 0;
  Point pt;
};

// Filled by beginPaint and handed back to endPaint, so one object has to live across the whole
// paint.
struct PaintStruct {
  Hdc hdc;
  bool fErase = false;  // the background still needs erasing (WM_ERASEBKGND answered 0)
  Rect rcPaint;
};

// Travels by pointer in the lParam of WM_GETMINMAXINFO. The sender fills in defaults first and the
// window procedure overwrites what it wants changed; when a window is maximized, ptMaxPosition and
// ptMaxSize as they stand afterwards become its rectangle.
struct MinMaxInfo {
  Point ptReserved;
  Point ptMaxSize;
  Point ptMaxPosition;
  Point ptMinTrackSize;
  Point ptMaxTrackSize;
};

// The lParam of WM_CREATE points to one of these. createWindowEx fills it by position, so the
// member order matters: height comes before width and y before x. The record and its two strings
// live in createWindowEx's frame, so a procedure that wants to keep them copies them.
struct CreateStruct {
  void* lpCreateParams = nullptr;
  uintptr_t hInstance = 0;
  uintptr_t hMenu = 0;  // the child id
  Hwnd hwndParent;
  int32_t cy = 0, cx = 0, y = 0, x = 0;
  uint32_t style = 0;
  const char* lpszName = "";
  const char* lpszClass = "";
  uint32_t dwExStyle = 0;
};

// One monitor in screen coordinates: rcMonitor is its whole area, rcWork the part left for
// ordinary windows. Only the one flag in dwFlags tells the primary monitor from the others.
struct MonitorInfo {
  Rect rcMonitor;
  Rect rcWork;
  uint32_t dwFlags = 0;  // MONITORINFOF_PRIMARY
};

// Only showCmd and rcNormalPosition take part here: getWindowPlacement leaves the other members
// zero and setWindowPlacement does not read them. rcNormalPosition is the rectangle to return to,
// not the present one, while the window is minimized or maximized.
struct WindowPlacement {
  uint32_t flags = 0;
  uint32_t showCmd = 0;
  Point ptMinPosition;
  Point ptMaxPosition;
  Rect rcNormalPosition;
};

// Packing of message parameters.
constexpr uint16_t loWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
// Takes bits 16 to 31 and drops whatever lies above them in a 64-bit parameter.
constexpr uint16_t hiWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
// Keeps the low 16 bits of each half: (640, 480) gives 0x01E00280. A negative coordinate cast to
// uint32_t survives as its 16-bit pattern, -5 as 0xFFFB, and getXLParam or getYLParam turns it
// back into -5. Going through uint32_t keeps the upper half of a 64-bit result zero instead of
// sign-extended.
constexpr intptr_t makeLParam(uint32_t lo, uint32_t hi) {
  return static_cast<intptr_t>(static_cast<uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// The same packing for wParam; a wheel message with delta 120 and no keys is makeWParam(0, 120).
constexpr uintptr_t makeWParam(uint32_t lo, uint32_t hi) {
  return static_cast<uintptr_t>(static_cast<uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// Mouse coordinates travel as signed 16-bit halves.
constexpr int32_t getXLParam(intptr_t l) { return static_cast<int16_t>(loWord(static_cast<uintptr_t>(l))); }
// The cast to int16_t restores the sign, which matters left of or above the origin: 0xFFFB reads
// as -5, not 65531. Coordinates outside -32768 to 32767 do not survive the packing.
constexpr int32_t getYLParam(intptr_t l) { return static_cast<int16_t>(hiWord(static_cast<uintptr_t>(l))); }
// Signed as well, since the wheel turns both ways: 0xFF88 in the high word is -120, one notch
// back.
constexpr int16_t getWheelDelta(uintptr_t w) { return static_cast<int16_t>(hiWord(w)); }
// Red sits in the lowest byte, the reverse of the usual 0xRRGGBB notation: rgb(10, 36, 106) is
// 0x006A240A. Each channel is widened to ColorRef before its shift.
constexpr ColorRef rgb(uint8_t r, uint8_t g, uint8_t b) {
  return ColorRef{r} | (ColorRef{g} << 8) | (ColorRef{b} << 16);
}

// Special window handles for setWindowPos.
inline const Hwnd HWND_TOP = Hwnd();
// These are marker values, not windows; setWindowPos compares `after` with them before it looks
// for a window of that handle.
inline const Hwnd HWND_BOTTOM = Hwnd::fromRaw(1);
// Has the same raw value as HWND_THREAD_ONLY below. Which one is meant follows from the call
// alone: a z-order position for setWindowPos, a filter for getMessage and peekMessage.
inline const Hwnd HWND_TOPMOST = Hwnd::fromRaw(~uint64_t{0});
inline const Hwnd HWND_NOTOPMOST = Hwnd::fromRaw(~uint64_t{0} - 1);
// As a message filter: only messages posted to no window.
inline const Hwnd HWND_THREAD_ONLY = Hwnd::fromRaw(~uint64_t{0});

// Messages.
enum : uint32_t {
  WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A,
  WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010, WM_QUERYENDSESSION = 0x0011, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014,
  WM_SYSCOLORCHANGE = 0x0015, WM_SHOWWINDOW = 0x0018, WM_WININICHANGE = 0x001A,
  WM_ACTIVATEAPP = 0x001C, WM_FONTCHANGE = 0x001D, WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021,
  WM_GETMINMAXINFO = 0x0024, WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C, WM_SETFONT = 0x0030,
  WM_GETFONT = 0x0031, WM_WINDOWPOSCHANGED = 0x0047, WM_NOTIFY = 0x004E, WM_NCCREATE = 0x0081,
  WM_NCDESTROY = 0x0082, WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085,
  // WM_KEYFIRST and WM_KEYDOWN are one number, as are WM_MOUSEFIRST and WM_MOUSEMOVE, and
  // WM_MOUSELAST and WM_MOUSEHWHEEL. The FIRST and LAST names bound ranges for filters; a switch
  // cannot hold a case for both names of such a pair.
  WM_NCACTIVATE = 0x0086, WM_GETDLGCODE = 0x0087, WM_NCLBUTTONDOWN = 0x00A1, WM_KEYFIRST = 0x0100, WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_DEADCHAR = 0x0103, WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_KEYLAST = 0x0109, WM_INITDIALOG = 0x0110,
  WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114,
  WM_VSCROLL = 0x0115, WM_MENUSELECT = 0x011F, WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORBTN = 0x0135,
  WM_CTLCOLORSTATIC = 0x0138, WM_MOUSEFIRST = 0x0200, WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206,
  WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209,
  WM_MOUSEWHEEL = 0x020A, WM_MOUSEHWHEEL = 0x020E, WM_MOUSELAST = 0x020E,
  WM_PARENTNOTIFY = 0x0210, WM_ENTERMENULOOP = 0x0211, WM_EXITMENULOOP = 0x0212,
  WM_CAPTURECHANGED = 0x0215, WM_MDIDESTROY = 0x0221, WM_MDIACTIVATE = 0x0222,
  WM_ENTERSIZEMOVE = 0x0231, WM_EXITSIZEMOVE = 0x0232, WM_CUT = 0x0300, WM_COPY = 0x0301,
  WM_PASTE = 0x0302, WM_QUERYNEWPALETTE = 0x030F, WM_PALETTECHANGED = 0x0311,
  // WM_USER is where the numbers free for a window class's own messages begin, so the system
  // messages above all stay below it.
  WM_APPCOMMAND = 0x0319, WM_DISPLAYCHANGE = 0x007E, WM_USER = 0x0400,
};

// WM_ACTIVATE codes, WM_MOUSEACTIVATE answers, WM_SIZE kinds, WM_GETDLGCODE.
enum : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };
// No answer is 0, which lets defWindowProc read a 0 from the parent as "no opinion" and go on to
// its own MA_ACTIVATE. The ANDEAT forms also swallow the click that caused the question.
enum : uint32_t { MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3, MA_NOACTIVATEANDEAT = 4 };
// The wParam of WM_SIZE; moveTo picks it from the window's minimized and maximized state.
enum : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum : uint32_t { DLGC_WANTALLKEYS = 0x0004 };

// Hit-test codes.
enum : int32_t { HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTMENU = 5 };

// Mouse key-state flags (wParam of the mouse messages); MK_ALT is the drag-and-drop key state's.
enum : uint32_t {
  MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
  MK_MBUTTON = 0x0010, MK_ALT = 0x0020,
};
// One notch of the wheel; a wheel delta is measured in this unit.
constexpr int32_t WHEEL_DELTA = 120;

// WM_SYSCOMMAND codes (the low four bits are the system's own).
enum : uint32_t {
  // Compare only after masking with 0xFFF0: a wParam of 0xF022 still means SC_MINIMIZE.
  SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
  SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120,
};

// WM_APPCOMMAND commands and their packing.
enum : uint32_t {
  // The high word of lParam holds both the command and, in its top four bits, the kind of device;
  // FAPPCOMMAND_KEY is that device field's value for a keyboard key.
  APPCOMMAND_VOLUME_DOWN = 9, APPCOMMAND_VOLUME_UP = 10, APPCOMMAND_MEDIA_NEXTTRACK = 11,
  APPCOMMAND_MEDIA_PREVIOUSTRACK = 12, APPCOMMAND_MEDIA_STOP = 13, APPCOMMAND_MEDIA_PLAY_PAUSE = 14,
  FAPPCOMMAND_KEY = 0, FAPPCOMMAND_MASK = 0xF000,
};
// Strips the device bits: a high word of 0x800E gives 0x000E, which is 14,
// APPCOMMAND_MEDIA_PLAY_PAUSE.
constexpr uint32_t getAppCommandLParam(intptr_t l) { return hiWord(static_cast<uintptr_t>(l)) & ~FAPPCOMMAND_MASK & 0xFFFF; }
constexpr uint32_t getKeyStateLParam(intptr_t l) { return loWord(static_cast<uintptr_t>(l)); }

// peekMessage flags and queue status bits.
enum : uint32_t {
  // Two sets share this enum: PM_ flags in the low word, and QS_ kinds which, shifted up by 16,
  // let peekMessage's flags also carry a filter of message kinds. QS_INPUT is 0x0407, so
  // PM_QS_INPUT is 0x04070000.
  PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001, PM_NOYIELD = 0x0002,
  QS_KEY = 0x0001, QS_MOUSEMOVE = 0x0002, QS_MOUSEBUTTON = 0x0004, QS_POSTMESSAGE = 0x0008,
  QS_TIMER = 0x0010, QS_PAINT = 0x0020, QS_SENDMESSAGE = 0x0040, QS_HOTKEY = 0x0080,
  QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON, QS_INPUT = QS_MOUSE | QS_KEY | 0x0400,
  QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY,
  QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE,
  PM_QS_INPUT = QS_INPUT << 16, PM_QS_POSTMESSAGE = (QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16,
  PM_QS_PAINT = QS_PAINT << 16, PM_QS_SENDMESSAGE = QS_SENDMESSAGE << 16,
};

// Window styles.
enum : uint32_t {
  // WS_OVERLAPPED is 0 and cannot be tested with &; it means neither WS_POPUP nor WS_CHILD is set.
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so a test for it has to compare the masked
  // value with WS_CAPTION rather than with zero.
  WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
  WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
  WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000,
  WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000,
  WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
  WS_THICKFRAME = 0x00040000, WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
  WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
  WS_EX_TOPMOST = 0x00000008, WS_EX_TRANSPARENT = 0x00000020, WS_EX_TOOLWINDOW = 0x00000080, WS_EX_WINDOWEDGE = 0x00000100,
  WS_EX_CLIENTEDGE = 0x00000200, WS_EX_APPWINDOW = 0x00040000, WS_EX_LAYERED = 0x00080000,
  WS_EX_MDICHILD = 0x00000040, WS_EX_LEFT = 0x00000000, WS_EX_NOPARENTNOTIFY = 0x00000004,
  WS_EX_OVERLAPPEDWINDOW = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE,
  MDIS_ALLCHILDSTYLES = 0x0001,
};
// The smallest int32_t, chosen from outside the range of real positions. createWindowEx replaces
// it before any arithmetic is done on the coordinates.
constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000u);

// Class styles. CS_NATIVECHILD is the layer's own: a child window of such a class gets a native
// window of its own even inside one of ours (child windows are otherwise drawn into their native
// ancestor), so that another component may put its own windows into it.
enum : uint32_t {
  CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008,
  CS_NATIVECHILD = 0x40000000,
};

// getWindowLong indices.
enum : int32_t {
  // Negative by design of the Windows call; an index outside this list answers 0.
  GWL_WNDPROC = -4, GWL_HINSTANCE = -6, GWL_HWNDPARENT = -8, GWL_ID = -12, GWL_STYLE = -16,
  GWL_EXSTYLE = -20, GWL_USERDATA = -21,
};

// showWindow commands.
enum : int32_t {
  // SW_MAXIMIZE and SW_SHOWMAXIMIZED are the same number, so testing one covers both.
  SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3,
  SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8,
  SW_RESTORE = 9,
};

// setWindowPos flags.
enum : uint32_t {
  // The SWP_NO flags switch parts of the request off. With no flags at all setWindowPos moves,
  // sizes, reorders and activates, so a caller names everything it does not want touched.
  SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOREDRAW = 0x0008,
  SWP_NOACTIVATE = 0x0010, SWP_FRAMECHANGED = 0x0020, SWP_SHOWWINDOW = 0x0040,
  SWP_HIDEWINDOW = 0x0080, SWP_NOCOPYBITS = 0x0100, SWP_NOOWNERZORDER = 0x0200,
  SWP_NOSENDCHANGING = 0x0400, SWP_DEFERERASE = 0x2000, SWP_ASYNCWINDOWPOS = 0x4000,
};

// getAncestor and getWindow relations.
enum : uint32_t { GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3 };
enum : uint32_t { GW_OWNER = 4, GW_CHILD = 5, GW_HWNDNEXT = 2, GW_HWNDFIRST = 0 };

// System metrics.
enum : int32_t {
  // An index added here also needs a case in getSystemMetrics, which answers 0 for those it does
  // not list.
  SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
  SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CYVTHUMB = 9,
  SM_CXHTHUMB = 10, SM_CXICON = 11, SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14,
  SM_CYMENU = 15, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17, SM_MOUSEPRESENT = 19,
  SM_CYVSCROLL = 20, SM_CXHSCROLL = 21, SM_SWAPBUTTON = 23, SM_CXMIN = 28, SM_CYMIN = 29,
  SM_CXSIZE = 30, SM_CYSIZE = 31, SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXMINTRACK = 34,
  SM_CYMINTRACK = 35, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37, SM_CXDRAG = 68, SM_CYDRAG = 69,
  SM_CXMAXTRACK = 59, SM_CYMAXTRACK = 60, SM_CXMAXIMIZED = 61, SM_CYMAXIMIZED = 62,
  SM_XVIRTUALSCREEN = 76, SM_YVIRTUALSCREEN = 77, SM_CXVIRTUALSCREEN = 78,
  SM_CYVIRTUALSCREEN = 79, SM_CMONITORS = 80,
};

// systemParametersInfo actions.
enum : uint32_t {
  // The two getters write through the `value` pointer, as a Rect or a 32-bit integer; the setter
  // reads `param`.
  SPI_GETSCREENSAVEACTIVE = 0x0010, SPI_SETSCREENSAVEACTIVE = 0x0011, SPI_GETWORKAREA = 0x0030,
};
enum : uint32_t { MONITORINFOF_PRIMARY = 0x0001 };

// System colours.
enum : int32_t {
  // These are positions in getSysColor's table. There is no name for 25, yet the table keeps a
  // slot for it so that COLOR_HOTLIGHT and the rest line up.
  COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20, COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24, COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28, COLOR_MENUHILIGHT = 29, COLOR_MENUBAR = 30,
};

// Standard cursors (loadCursor with no module).
enum : uint32_t {
  IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_UPARROW = 32516,
  IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645,
  IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649, IDC_APPSTARTING = 32650, IDC_HELP = 32651,
};

// Message boxes: button sets, icons, modality and the answers.
enum : uint32_t {
  // The button sets and the icons are numbers inside a field, not single bits: MB_ICONWARNING
  // (0x30) contains the bits of both MB_ICONERROR and MB_ICONQUESTION. Mask with MB_TYPEMASK or
  // MB_ICONMASK first, then compare.
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0, MB_APPLMODAL = 0x0,
  MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000, MB_TOPMOST = 0x40000,
};
// The answers start at 1, which leaves 0 free for "no answer".
enum : int32_t { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Virtual keys.
enum : uint32_t {
  // Letters and digits have no names here because their key codes are their ASCII capitals and
  // digits. The numeric pad's digits run without a gap from VK_NUMPAD0 to VK_NUMPAD9.
  VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04, VK_BACK = 0x08,
  VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
  VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
  VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
  VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SELECT = 0x29, VK_PRINT = 0x2A, VK_SNAPSHOT = 0x2C,
  VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F, VK_LWIN = 0x5B, VK_RWIN = 0x5C,
  VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B,
  VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70,
  VK_F4 = 0x73, VK_F10 = 0x79, VK_F12 = 0x7B, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
  // The sided codes stand beside the generic VK_SHIFT, VK_CONTROL and VK_MENU, which name the key
  // without its side.
  VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4,
  VK_RMENU = 0xA5, VK_VOLUME_MUTE = 0xAD, VK_VOLUME_DOWN = 0xAE, VK_VOLUME_UP = 0xAF,
  VK_MEDIA_NEXT_TRACK = 0xB0, VK_MEDIA_PREV_TRACK = 0xB1, VK_MEDIA_STOP = 0xB2,
  VK_MEDIA_PLAY_PAUSE = 0xB3, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC,
  VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB,
  VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
  // A character typed without a key of its own: the character travels in the scan-code field.
  VK_PACKET = 0xE7,
  // Meta, which Windows keyboards lack: the Super keys of ours. Its codes come from a range that
  // Windows leaves unassigned; like Shift, a generic key and its two sides.
  VK_META = 0x97, VK_LMETA = 0x98, VK_RMETA = 0x99,
};

// Key-message lParam bits.
enum : uint32_t {
  // Bit 30 is set when the key was already down before the message, which marks auto-repeat; bit
  // 31 is set on release. The constants are unsigned because 1 << 31 would not fit a signed int.
  KF_EXTENDED_BIT = 1u << 24, KF_ALTDOWN_BIT = 1u << 29, KF_REPEAT_BIT = 1u << 30, KF_UP_BIT = 1u << 31,
};

}  // namespace plat::ui
