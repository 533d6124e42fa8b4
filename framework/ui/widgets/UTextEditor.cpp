// The editor control: the native control's life, its text and selection, the command keys and
// the search.
#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/widgets/UTextEditor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControlSupport.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

const UStyleWord UTextEditorView::kStyleKeywords[4] = {
    {"border", UTextEditorView::kBorder},
    {"wordwrap", UTextEditorView::kWordWrap},
    {"sync-on-detach", UTextEditorView::kCommitOnDetach},
    {"sync-on-focus", UTextEditorView::kCommitOnFocusLost},
};

namespace {

constexpr int32_t kTextEditorFontFamily = 1;  // Arial
constexpr int32_t kTextEditorFontSize = 12;
constexpr int32_t kTextEditorCursor = 2;      // the text beam
constexpr int32_t kTextEditorUndoLimit = 500;
// Both ends are included: handleMessage answers "MenuCanSelect" with 1 for tags 8 to 15.
constexpr int32_t kTextEditorFirstEditingTag = 8;
constexpr int32_t kTextEditorLastEditingTag = 15;
// ES_NOHIDESEL keeps the selection visible while another window has the focus, so a match marked
// by findNext can still be seen.
constexpr uint32_t kTextEditorBaseStyle = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_VSCROLL | ui::ES_MULTILINE | ui::ES_NOHIDESEL;
// Added only when word wrap is off, because a multiline control that scrolls sideways by itself
// does not wrap its lines.
constexpr uint32_t kTextEditorScrollingStyle = ui::WS_HSCROLL | ui::ES_AUTOHSCROLL;

// Whether the rich class was tried for this process, and what each class's procedure is: the
// plain and the rich class each keep the one they were registered with.
bool textEditorLoadTried = false;
ui::WndProc textEditorRichProc = nullptr;
ui::WndProc textEditorPlainProc = nullptr;
// Null until installCommandKeys sets it. keyDown tests it before it calls keyBoundTo, which uses
// it unchecked.
ITextEditorCommandKeys* textEditorCommandKeys = nullptr;

struct TextEditorCommandName {
  CmCharString category;
  CmCharString name;
};
std::vector<TextEditorCommandName>& textEditorPassThrough() {
  // The list is built on first use, so commands can be added even while other static objects are
  // still being constructed.
  static std::vector<TextEditorCommandName> commands;
  return commands;
}

bool endTextEditorLibrary() {
  textEditorLoadTried = false;
  return true;
}
FTerminator textEditorTerminator(&endTextEditorLibrary, "UTextEditorView");

// Offered to the command dispatch before the editing keys.
constexpr std::pair<const char*, const char*> kTextEditorDispatchedCommands[] = {
    {"Edit", "Find"}, {"Edit", "Find Next"}, {"File", "Save"}};

struct TextEditorEditCommand {
  const char* name;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};
// Each entry is a message sent unchanged to the native control, which does the editing. For
// EM_SETSEL, 0 and -1 select the whole text, and a start of -1 removes the selection.
constexpr TextEditorEditCommand kTextEditorEditCommands[] = {
    {"Undo", ui::EM_UNDO, 0, 0},
    {"Redo", ui::EM_REDO, 0, 0},
    {"Copy", ui::WM_COPY, 0, 0},
    {"Paste", ui::WM_PASTE, 0, 0},
    {"Cut", ui::WM_CUT, 0, 0},
    {"Select All", ui::EM_SETSEL, 0, -1},
    {"Select None", ui::EM_SETSEL, static_cast<uintptr_t>(-1), -1},
};

// A command can have several keys, and one that equals the pressed key is enough. The command key
// table must be installed.
bool keyBoundTo(const char* category, const char* name, const UKeyCode& key) {
  std::vector<UKeyCode> keys;
  textEditorCommandKeys->collectKeys(category, name, keys);
  return std::any_of(keys.begin(), keys.end(), [&key](const UKeyCode& bound) { return bound.equals(key); });
}

// The rich control's line breaks as LF; the plain control wants CR LF and no lone CR.
std::string textEditorCrLf(const char* text) {
  std::string out;
  if (!text) return out;
  const size_t n = std::strlen(text);
  // The extra sixteenth is room for the added CRs; a text with more line breaks simply makes the
  // string grow.
  out.reserve(n + n / 16);
  for (size_t i = 0; i < n; ++i) {
    // Every CR is dropped and each LF brings its own, so existing CR LF pairs are not doubled:
    // "a\r\nb\nc" becomes "a\r\nb\r\nc". A lone CR disappears, which turns "a\rb" into "ab".
    if (text[i] == '\r') continue;
    if (text[i] == '\n') out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

// The cast is needed because isalnum is undefined for negative char values. The underscore counts
// as part of a word, so "foo" is not a whole word in "foo_bar".
bool textEditorWordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool textEditorMatchAt(std::string_view text, size_t at, std::string_view needle, int32_t flags) {
  if (at + needle.size() > text.size()) return false;
  for (size_t i = 0; i < needle.size(); ++i) {
    const char a = text[at + i];
    const char b = needle[i];
    if ((flags & UTextEditorView::kMatchCase) ? a != b
                                              : std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b)))
      return false;
  }
  // A whole word has no word byte on either side, and the ends of the text count as borders.
  // Looking for "cat" in "concat cat", offset 3 is refused because of the "n" before it, while
  // offset 7 follows a blank and ends the text, so it matches.
  if (flags & UTextEditorView::kWholeWord) {
    if (at > 0 && textEditorWordByte(text[at - 1])) return false;
    const size_t after = at + needle.size();
    if (after < text.size() && textEditorWordByte(text[after])) return false;
  }
  return true;
}

}  // namespace

// --- Construction --------------------------------------------------------------------------------

UTextEditorView::UTextEditorView(const URectCoords& frame, UTextEditorBuffer* buffer, int32_t styleFlags)
    : UControl(frame, "", nullptr) {
  // If the allocation fails the view is left without a value, which is why the methods below test
  // for null.
  if (auto* made = new (std::nothrow) UTextEditorValue(buffer)) {
    setValue(made);
    made->release();
  }
  initialise(styleFlags);
}

UTextEditorView::UTextEditorView(const URectCoords& frame, UValue* given, int32_t styleFlags)
    : UControl(frame, "", given) {
  // A given value may be of another kind than UTextEditorValue; refresh and commit then work with
  // its text form instead of a buffer.
  if (!given) {
    if (auto* made = new (std::nothrow) UTextEditorValue(nullptr)) {
      setValue(made);
      made->release();
    }
  }
  initialise(styleFlags);
}

// The cast selects the buffer constructor, as a bare nullptr would fit the value constructor
// equally well.
UTextEditorView::UTextEditorView(const URectCoords& frame, int32_t styleFlags)
    : UTextEditorView(frame, static_cast<UTextEditorBuffer*>(nullptr), styleFlags) {}

// The look and the search settings are copied, but not the native control or its font handle. The
// copy gets those when it is attached itself.
UTextEditorView::UTextEditorView(const UTextEditorView& other)
    : UControl(other), style(other.style), findText(other.findText), findFlags(other.findFlags), font(other.font),
      background(other.background) {}

void UTextEditorView::initialise(int32_t styleFlags) {
  style = styleFlags;
  font = UFont(kTextEditorFontFamily, kTextEditorFontSize, 0, 0, 1.0f);
  if (UScheme* scheme = UScheme::getCurrent()) background = scheme->getColor(UScheme::kListBack);
  // The buffer gets a link back to the view. The destructor and setBuffer have to cut it again, or
  // the buffer would point to a view that is gone.
  if (UTextEditorBuffer* buffer = getBuffer()) buffer->setView(this);
  setWantsFocus(true);
}

UTextEditorView::~UTextEditorView() {
  destroyControl();
  // Another editor may have taken the buffer over since, so the link is cleared only while it
  // still names this view.
  if (UTextEditorBuffer* buffer = getBuffer(); buffer && buffer->getView() == this) buffer->clearView();
}

UTextEditorBuffer* UTextEditorView::getBuffer() const {
  UValue* value = getValue();
  // The kind test is what makes the static_cast valid. Null means no value, a value of another
  // kind, or no buffer in it.
  return value && value->isKindOf("UTextEditorValue") ? static_cast<UTextEditorValue*>(value)->getBuffer() : nullptr;
}

bool UTextEditorView::setBuffer(UTextEditorBuffer* buffer, bool commitFirst) {
  UValue* value = getValue();
  if (!value || !value->isKindOf("UTextEditorValue")) return false;
  // The commit must come before the switch, since it writes into the buffer the value holds at
  // that moment; later the typed text would go to the new one.
  if (commitFirst) commit();
  auto* editorValue = static_cast<UTextEditorValue*>(value);
  if (UTextEditorBuffer* old = editorValue->getBuffer(); old && old->getView() == this) old->clearView();
  editorValue->setBuffer(buffer);
  if (buffer) buffer->setView(this);
  refresh();
  return true;
}

// --- The native control --------------------------------------------------------------------------

intptr_t UTextEditorView::send(uint32_t msg, uintptr_t wParam, intptr_t lParam) const {
  // Without a native control each message does nothing and answers 0, so callers that can live
  // with 0 need no test of their own.
  return control ? ui::sendMessage(control, msg, wParam, lParam) : 0;
}

void UTextEditorView::attached(UView* parent) {
  createControl();
  UControl::attached(parent);
}

void UTextEditorView::createControl() {
  UWindow* window = controls::windowOf(*this);
  // Without a window handle there is no parent for the control, and an existing control is never
  // made twice.
  if (!window || !window->getHandle() || control) return;
  UPointCoords at{0, 0};
  localToWindow(at);
  const uint32_t windowStyle = kTextEditorBaseStyle | ((style & kWordWrap) ? 0 : kTextEditorScrollingStyle);
  const uint32_t exStyle = (style & kBorder) ? static_cast<uint32_t>(ui::WS_EX_CLIENTEDGE) : 0u;
  // The rich class is looked for once a process; without it every editor takes the plain one.
  if (!textEditorLoadTried) textEditorLoadTried = true;
  const bool tryRich = ui::richEditAvailable();
  ui::Hwnd made = ui::createWindowEx(exStyle, tryRich ? "RichEdit20A" : "EDIT", "", windowStyle, at.x, at.y, getWidth(),
                                     getHeight(), window->getHandle());
  // The view goes on without a control: its text and selection methods then do nothing or report
  // failure.
  if (!made) {
    ui::messageBox(ui::Hwnd(), "The text editor's control could not be created.", "Error", ui::MB_ICONWARNING);
    return;
  }
  control = made;
  // The flag records the class that was really created, and later methods choose their messages
  // and procedure by it.
  rich = tryRich;
  if (rich) {
    // A rich edit control accepts a change of text mode only while it is empty, so this has to
    // happen before refresh loads the text.
    send(ui::EM_SETTEXTMODE, ui::TM_PLAINTEXT | ui::TM_MULTILEVELUNDO, 0);
    send(ui::EM_SETUNDOLIMIT, kTextEditorUndoLimit, 0);
    // The default length limit would stop the user from typing on in a long text.
    send(ui::EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
  } else {
    send(ui::EM_LIMITTEXT, 0xFFFFFFFFu, 0);
  }
  // The view pointer is stored before the procedure is replaced, so controlProc finds it from its
  // first message on. It is stored and read back as the same type, without a class check.
  ui::setWindowLong(control, ui::GWL_USERDATA, reinterpret_cast<intptr_t>(this));
  const auto replaced =
      reinterpret_cast<ui::WndProc>(ui::setWindowLong(control, ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(&controlProc)));
  ui::WndProc& saved = rich ? textEditorRichProc : textEditorPlainProc;
  // The class procedure is saved once for each class. controlProc itself is refused, because it
  // would end up calling itself.
  if (!saved && replaced != &controlProc) saved = replaced;
  // Font and colour may have been set before there was a control and are only stored until now, so
  // the same values are applied again here. The text follows last.
  setFont(font);
  setBackgroundColor(background);
  refresh();
}

void UTextEditorView::destroyControl() {
  if (control) {
    // The member is cleared before the window is destroyed. Messages sent during the destruction
    // then fail the handle test in controlProc and do not reach a view that is being torn down.
    const ui::Hwnd closing = std::exchange(control, ui::Hwnd());
    ui::setWindowLong(closing, ui::GWL_USERDATA, 0);
    ui::destroyWindow(closing);
  }
  // The font goes after the window that was using it.
  if (fontHandle) ui::deleteObject(std::exchange(fontHandle, ui::Hfont()));
}

void UTextEditorView::detached(UView* parent) {
  // The typed text exists only in the native control until a commit, so this has to come before
  // destroyControl.
  if (style & kCommitOnDetach) commit();
  destroyControl();
  // The facade must not keep following the mouse for a view that has left the tree.
  if (UControllerFacade* controller = UControllerFacade::get(); controller && controller->getTrackingView() == this)
    controller->setTrackingView(nullptr);
  UControl::detached(parent);
}

void UTextEditorView::placeControl(bool updateNow) {
  if (!control) return;
  UPointCoords at{0, 0};
  localToWindow(at);
  ui::moveWindow(control, at.x, at.y, getWidth(), getHeight(), true);
  UWindow* window = controls::windowOf(*this);
  if (!window || !window->isVisible()) return;
  // A pure move passes false and has the whole control marked for repainting; a resize passes true
  // and relies on what moveWindow marked. In both cases updateWindow paints at once. In a hidden
  // window the control is only moved.
  if (!updateNow) ui::invalidateRect(control, nullptr, true);
  ui::updateWindow(control);
}

void UTextEditorView::moved() {
  UControl::moved();
  placeControl(false);
}

bool UTextEditorView::sizeChanged(const URectCoords& oldBounds) {
  const bool result = UControl::sizeChanged(oldBounds);
  if (control && getBounds().isNotEqual(oldBounds)) placeControl(true);
  return result;
}

bool UTextEditorView::drawBackground(const URectCoords& update) {
  // The native control paints its whole rectangle.
  if (control) return true;
  return UControl::drawBackground(update);
}

void UTextEditorView::setFont(const UFont& newFont) {
  font = newFont;
  // Without a control the font is only remembered, and createControl applies it later.
  if (!control) return;
  const ui::Hfont made = font.createFont();
  send(ui::WM_SETFONT, static_cast<uintptr_t>(made.raw()), 1);
  // The control holds the new handle now, so the one it replaces can go.
  if (fontHandle) ui::deleteObject(fontHandle);
  fontHandle = made;
  // The rich control takes its text colour as a character format, and SCF_ALL applies it to the
  // whole text.
  if (rich) {
    ui::CharFormat format;
    format.dwMask = ui::CFM_COLOR;
    format.crTextColor = font.getColor().toColorRef();
    send(ui::EM_SETCHARFORMAT, ui::SCF_ALL, reinterpret_cast<intptr_t>(&format));
  }
}

void UTextEditorView::setBackgroundColor(const UColor& colour) {
  background = colour;
  // This is a rich edit message. The 0 asks for the given colour instead of the system's window
  // colour.
  send(ui::EM_SETBKGNDCOLOR, 0, static_cast<intptr_t>(background.toColorRef()));
}

// --- Text and selection --------------------------------------------------------------------------

void UTextEditorView::setText(const char* text) {
  // Text set without a control is not kept. Nothing is lost when it comes from the value, because
  // createControl ends with a refresh.
  if (!control) return;
  if (rich) {
    ui::setWindowText(control, text ? text : "");
    return;
  }
  ui::setWindowText(control, textEditorCrLf(text));
}

void UTextEditorView::getText(CmBuffer& out, bool stripReturns) const {
  // Without a control the caller's buffer is left untouched. Otherwise its size counts the closing
  // zero, so "abc" gives 4, while an empty text gives size 0 and no zero at all; test the size
  // before using the data as a string.
  if (!control) return;
  const auto n = static_cast<int32_t>(send(ui::WM_GETTEXTLENGTH, 0, 0));
  if (n <= 0) {
    out.clear();
    return;
  }
  // Exactly the text's size: the archive form writes the whole block, never stale bytes past it.
  out.resize(n + 1);
  // A capacity still too small means that resize failed, so nothing may be written.
  if (out.getCapacity() < n + 1) return;
  auto* bytes = reinterpret_cast<char*>(out.getData());
  const auto got = static_cast<int32_t>(send(ui::WM_GETTEXT, static_cast<uintptr_t>(n + 1), reinterpret_cast<intptr_t>(bytes)));
  // WM_GETTEXTLENGTH may announce more than is really copied, so the end is set from the count
  // that WM_GETTEXT returned.
  bytes[got] = 0;
  if (!stripReturns) {
    out.setSize(got + 1);
    return;
  }
  int32_t kept = 0;
  // The loop includes the closing zero, so it moves down with the text. For "a\r\nb" four
  // characters arrive, and "a", "\n", "b" and the zero are kept, which makes the size 4.
  for (int32_t i = 0; i <= got; ++i)
    if (bytes[i] != '\r') bytes[kept++] = bytes[i];
  out.setSize(kept);
}

int32_t UTextEditorView::getTextLength() const { return static_cast<int32_t>(send(ui::WM_GETTEXTLENGTH, 0, 0)); }

bool UTextEditorView::getSelection(int32_t& start, int32_t& end) const {
  if (!control) return false;
  uint32_t from = 0, to = 0;
  // The offsets come back through the pointers because the message's return value has room for
  // only 16 bits of each.
  send(ui::EM_GETSEL, reinterpret_cast<uintptr_t>(&from), reinterpret_cast<intptr_t>(&to));
  start = static_cast<int32_t>(from);
  end = static_cast<int32_t>(to);
  return true;
}

void UTextEditorView::setSelection(int32_t start, int32_t end) {
  // An end of -1 reaches to the end of the text, and two equal offsets just place the caret.
  send(ui::EM_SETSEL, static_cast<uintptr_t>(static_cast<uint32_t>(start)), end);
}

bool UTextEditorView::getSelectedText(CmBuffer& out) const {
  int32_t start = 0, end = 0;
  // An empty selection is reported as false, and the caller's buffer is not changed.
  if (!getSelection(start, end) || end <= start) return false;
  out.reserve(end - start + 1);
  if (out.getCapacity() < end - start + 1) return false;
  auto* bytes = reinterpret_cast<char*>(out.getData());
  int32_t copied = 0;
  if (rich) {
    copied = static_cast<int32_t>(send(ui::EM_GETSELTEXT, 0, reinterpret_cast<intptr_t>(bytes)));
  } else {
    // The plain control has no selection message: its offsets are those of its own text.
    const std::string text = ui::getWindowText(control);
    // Both limits keep the copy inside the text: a start past its end becomes the end and leaves 0
    // bytes to copy.
    const size_t from = std::min<size_t>(static_cast<size_t>(start), text.size());
    copied = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(end - start), text.size() - from));
    std::memcpy(bytes, text.data() + from, static_cast<size_t>(copied));
    bytes[copied] = 0;
  }
  // The closing zero is in the block but not in the size, unlike in getText: a selection from 2 to
  // 5 reserves 4 bytes and reports 3.
  out.setSize(copied);
  return copied > 0;
}

void UTextEditorView::setCaret(int32_t offset) {
  setSelection(offset, offset);
  // Setting the selection does not scroll by itself, so the caret is brought into view separately.
  send(ui::EM_SCROLLCARET, 0, 0);
}

void UTextEditorView::selectLine() {
  int32_t start = 0, end = 0;
  if (!getSelection(start, end)) return;
  // The line is the one that holds the end of the selection. In the rich control, where a break
  // counts as one character, "ab\ncd" with the caret at 1 has line starts 0 and 3, so 0 to 2 is
  // selected without the break. On the second line no next start exists and the selection runs
  // from 3 to the end.
  const auto line = send(ui::EM_LINEFROMCHAR, static_cast<uintptr_t>(end), 0);
  const auto first = static_cast<int32_t>(send(ui::EM_LINEINDEX, static_cast<uintptr_t>(line), 0));
  const auto next = static_cast<int32_t>(send(ui::EM_LINEINDEX, static_cast<uintptr_t>(line + 1), 0));
  // The last line has no next one: it runs to the end of the text.
  setSelection(first, next < 0 ? -1 : next - 1);
}

void UTextEditorView::refresh() {
  UValue* value = getValue();
  if (!value) {
    setText("");
    return;
  }
  if (value->isKindOf("UTextEditorValue")) {
    UTextEditorBuffer* buffer = static_cast<UTextEditorValue*>(value)->getBuffer();
    // An editor value without a buffer leaves the shown text as it is.
    if (!buffer) return;
    const CmStr text = buffer->toText();
    setText(text.text());
    // The caret is placed after the text is set, because replacing the text resets the selection.
    if (control) setCaret(buffer->getCursor());
    return;
  }
  CmStr text;
  value->toString(text);
  setText(text.text());
}

void UTextEditorView::commit() {
  UValue* value = getValue();
  if (!value || !control) return;
  // Handing the text over makes the value report a change, which comes back to update. The flag
  // stops the refresh there, which would reload the text and move the caret while the user is
  // editing.
  committing = true;
  if (value->isKindOf("UTextEditorValue")) {
    if (UTextEditorBuffer* buffer = static_cast<UTextEditorValue*>(value)->getBuffer()) {
      // The buffer fetches the text from the view itself, so the control must still exist at this
      // point. The controller is told only afterwards.
      buffer->syncFromView(true);
      value->notifyController();
    }
  } else {
    CmBuffer typed;
    getText(typed, true);
    // An empty control gives size 0 with no closing zero, so the data is replaced by an empty
    // string.
    value->editText(typed.getSize() > 0 ? reinterpret_cast<const char*>(typed.getData()) : "");
  }
  committing = false;
}

// --- Search --------------------------------------------------------------------------------------

bool UTextEditorView::setFindText(const char* text, int32_t flags) {
  findText = text ? text : "";
  // Text and flags are stored so that a later findNext repeats the same search.
  findFlags = flags;
  return findNext();
}

int32_t UTextEditorView::findInText(int32_t from, int32_t& matchEnd) const {
  // The plain control has no search message, so its text is copied for each call and compared
  // here. The offsets count the CR LF pairs just as the control does, so they can go straight into
  // setSelection.
  const std::string text = ui::getWindowText(control);
  const std::string_view needle(findText.text());
  // The needle's length is added on the left instead of subtracted on the right, because an
  // unsigned difference would wrap round when the needle is longer than the text.
  for (size_t at = static_cast<size_t>(std::max(from, 0)); at + needle.size() <= text.size(); ++at) {
    if (textEditorMatchAt(text, at, needle, findFlags)) {
      matchEnd = static_cast<int32_t>(at + needle.size());
      return static_cast<int32_t>(at);
    }
  }
  return -1;
}

bool UTextEditorView::findNext() {
  if (findText.isEmpty() || !control) return false;
  uint32_t searchFlags = ui::FR_DOWN;
  if (findFlags & kMatchCase) searchFlags |= ui::FR_MATCHCASE;
  if (findFlags & kWholeWord) searchFlags |= ui::FR_WHOLEWORD;
  int32_t start = 0, from = 0;
  // The search starts at the end of the selection, so repeating it moves past the match just
  // found.
  getSelection(start, from);
  for (;;) {
    int32_t matchStart = -1, matchEnd = -1;
    if (rich) {
      ui::FindTextEx find;
      // A range end of -1 searches to the end of the text.
      find.chrg = ui::CharRange{from, -1};
      find.lpstrText = findText.text();
      if (send(ui::EM_FINDTEXTEX, searchFlags, reinterpret_cast<intptr_t>(&find)) >= 0) {
        matchStart = find.chrgText.cpMin;
        matchEnd = find.chrgText.cpMax;
      }
    } else {
      matchStart = findInText(from, matchEnd);
    }
    if (matchStart >= 0) {
      setSelection(matchStart, matchEnd);
      send(ui::EM_SCROLLCARET, 0, 0);
      return true;
    }
    // A pass that began at 0 has covered the whole text, so the search gives up. Any other start
    // gets one more pass from the top: with the caret at 40 and the only match at 12, the first
    // pass fails and the second one finds it. This also guarantees that the loop ends.
    if (from == 0) {
      FAlertFromThread::show(FAlertFromThread::kNotice, ITranslator::get().translate("Text not found."),
                             ITranslator::get().translate("OK"), nullptr, nullptr, nullptr);
      return false;
    }
    from = 0;
  }
}

// --- Command keys --------------------------------------------------------------------------------

void UTextEditorView::addPassThroughCommand(const char* category, const char* name) {
  // Null names are stored as empty strings, and repeated entries stay in the list until it is
  // cleared.
  textEditorPassThrough().push_back(TextEditorCommandName{CmCharString(category ? category : ""), CmCharString(name ? name : "")});
}

void UTextEditorView::clearPassThroughCommands() { textEditorPassThrough().clear(); }

ITextEditorCommandKeys* UTextEditorView::installCommandKeys(ITextEditorCommandKeys* keys) {
  // The former table is returned so that the caller can put it back. Nothing here frees either of
  // them.
  return std::exchange(textEditorCommandKeys, keys);
}

bool UTextEditorView::keyDown(const UKeyCode& key) {
  // Without a key table no key is claimed, and the native control handles all of them itself.
  if (!textEditorCommandKeys) return false;
  // The order decides who wins when a key is bound more than once: the fixed commands, then the
  // added ones, then the editing commands. If a dispatch declines the key, the search goes on with
  // the next entry.
  for (const auto& [category, name] : kTextEditorDispatchedCommands)
    if (keyBoundTo(category, name, key) && textEditorCommandKeys->dispatchKey(key)) return true;
  for (const TextEditorCommandName& command : textEditorPassThrough())
    if (keyBoundTo(command.category.text(), command.name.text(), key) && textEditorCommandKeys->dispatchKey(key))
      return true;
  for (const TextEditorEditCommand& command : kTextEditorEditCommands) {
    if (!keyBoundTo("Edit", command.name, key)) continue;
    // The key counts as used whatever the control answers, so an undo with nothing to undo does
    // not fall through to the control as a keystroke.
    send(command.message, command.wParam, command.lParam);
    return true;
  }
  return false;
}

// --- Framework events ----------------------------------------------------------------------------

void UTextEditorView::update(CmObject* sender, int32_t code) {
  if (sender && sender == getValue() && code == kChanged) {
    // What a commit hands over is what the control already shows.
    if (!committing) refresh();
    return;
  }
  UControl::update(sender, code);
}

int32_t UTextEditorView::handleMessage(FMessage& message) {
  if (control) {
    if (message.isMessage("MenuCanSelect")) {
      const int64_t tag = message.getInt("Tag");
      // Tags outside the range go on to UControl, so 15 is answered here and 16 is not.
      if (tag >= kTextEditorFirstEditingTag && tag <= kTextEditorLastEditingTag) return 1;
    } else if (message.isMessage("MenuSelect")) {
      return 1;
    }
  }
  return UControl::handleMessage(message);
}

bool UTextEditorView::mouseDown(const UPointCoords& where) { return UView::mouseDown(where); }
bool UTextEditorView::mouseMove(const UPointCoords&) { return true; }
bool UTextEditorView::mouseLeave(const UPointCoords&) { return true; }

bool UTextEditorView::mouseEnter(const UPointCoords&) {
  if (UControllerFacade* controller = UControllerFacade::get())
    controller->setCursor(UCursor::get(kTextEditorCursor), this);
  return true;
}

void UTextEditorView::focusGained() {
  if (!control) return;
  ui::setFocus(control);
  if (UControllerFacade* controller = UControllerFacade::get()) controller->setTrackingView(this);
}

void UTextEditorView::focusLost() {
  // The commit comes first, while the control still has the focus and the view still counts as
  // being edited.
  if (style & kCommitOnFocusLost) commit();
  // If the control has the native focus, this sends it WM_KILLFOCUS straight away, so
  // handleControlMessage runs inside this call.
  if (control) ui::setFocus(ui::getParent(control));
  UView::focusLost();
  if (UControllerFacade* controller = UControllerFacade::get(); controller && controller->getTrackingView() == this)
    controller->setTrackingView(nullptr);
}

// --- The control's procedure ---------------------------------------------------------------------

intptr_t UTextEditorView::controlProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  auto* view = reinterpret_cast<UTextEditorView*>(ui::getWindowLong(hwnd, ui::GWL_USERDATA));
  // The handle must match as well, which shuts the view out as soon as destroyControl has cleared
  // its member.
  if (view && view->control == hwnd) return view->handleControlMessage(msg, wParam, lParam);
  // No view can be asked here whether the control is rich, so the window's class name decides
  // which saved procedure gets the message.
  const bool isRich = ui::getClassName(hwnd) == "RichEdit20A";
  ui::WndProc saved = isRich ? textEditorRichProc : textEditorPlainProc;
  return saved ? ui::callWindowProc(saved, hwnd, msg, wParam, lParam) : ui::defWindowProc(hwnd, msg, wParam, lParam);
}

intptr_t UTextEditorView::handleControlMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  // The handle and the class procedure are copied to locals because a key command may destroy the
  // view. After the release in the key case no member may be used, and the final call needs only
  // these copies.
  const ui::Hwnd self = control;
  const ui::WndProc classProc = rich ? textEditorRichProc : textEditorPlainProc;
  UControllerFacade* controller = UControllerFacade::get();
  switch (msg) {
    case ui::WM_KILLFOCUS:
      // The native focus can also leave without the framework asking for it. The comparison keeps
      // a view that has already taken the focus over from being cleared.
      if (controller && controller->getFocusView() == this) controller->clearFocusView();
      break;
    case ui::WM_KEYDOWN:
    case ui::WM_SYSKEYDOWN:
    case ui::WM_KEYUP:
    case ui::WM_SYSKEYUP: {
      UKeyCode key;
      // A key without a translation goes to the native control unchanged.
      if (!UKeyCode::translateVirtualKey(static_cast<uint32_t>(wParam), lParam, key)) break;
      if (controller) key.modifiers = static_cast<uint8_t>(controller->getCachedModifiers());
      const bool down = msg == ui::WM_KEYDOWN || msg == ui::WM_SYSKEYDOWN;
      // A command may close the editor's window, and this view with it.
      addRef();
      const bool used = down ? keyDown(key) : keyUp(key);
      release();
      // A used key ends here, so the native control does not act on the same key message again.
      if (used) return 1;
      break;
    }
    case ui::WM_LBUTTONDOWN: {
      // The framework's focus follows the click before the native control handles it; a view that
      // already has the focus is not given it twice.
      if (controller && controller->getFocusView() != this) controller->setFocusView(this);
      const UPointCoords where{static_cast<int32_t>(ui::loWord(static_cast<uintptr_t>(lParam))),
                               static_cast<int32_t>(ui::hiWord(static_cast<uintptr_t>(lParam)))};
      // The answer is ignored on purpose: the native control must still get the click to place its
      // caret and start a selection.
      mouseDown(where);
      break;
    }
    case ui::WM_LBUTTONUP: {
      const UPointCoords where{static_cast<int32_t>(ui::loWord(static_cast<uintptr_t>(lParam))),
                               static_cast<int32_t>(ui::hiWord(static_cast<uintptr_t>(lParam)))};
      mouseUp(where);
      break;
    }
    default:
      break;
  }
  // Everything not returned above ends here, including messages the view has only looked at, so
  // the native editing keeps working.
  return classProc ? ui::callWindowProc(classProc, self, msg, wParam, lParam) : ui::defWindowProc(self, msg, wParam, lParam);
}
