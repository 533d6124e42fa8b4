// The multi-line plain-text editor: UTextEditorBuffer (the document: text bytes plus a remembered
// caret), UTextEditorValue (the value a control and its controller share one buffer through) and
// UTextEditorView (the control hosting the layer's "RichEdit20A", or "Edit" when the rich class
// is missing). The view routes keys, presses and focus between the native control and the views,
// runs the edit commands on the control and searches its text. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmStr.h"
#include "framework/runtime/CmBuffer.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UStyleWords.h"
#include "platform/system/Handle.h"

class UTextEditorView;

// Text convention: ANSI bytes with LF line ends followed by one zero byte, which the used size
// counts; an empty buffer has used size 0.
class UTextEditorBuffer : public CmBuffer {
 public:
  CM_DECLARE_CLASS(UTextEditorBuffer, CmBuffer)

  UTextEditorBuffer() = default;
  // Text and cursor; never the view.
  UTextEditorBuffer(const UTextEditorBuffer& other) : CmBuffer(other), cursor(other.cursor) {}
  UTextEditorBuffer& operator=(const UTextEditorBuffer&) = delete;
  ~UTextEditorBuffer() override = default;

  // The text (without a terminator) and its zero byte.
  void setText(const char* text);
  // The bytes up to the first zero byte.
  CmStr toText() const;

  void setView(UTextEditorView* newView) { view = newView; }
  void clearView() { view = nullptr; }
  UTextEditorView* getView() const { return view; }
  int32_t getCursor() const { return cursor; }
  void setCursor(int32_t offset) { cursor = offset; }

  // Reads the view's text (and caret) in; nothing without a view.
  void syncFromView(bool stripReturns);
  // Shows the bytes in the view without moving its caret.
  void showInView();

  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  UTextEditorView* view = nullptr;  // not counted
  int32_t cursor = 0;
};

class UTextEditorValue : public UValue {
 public:
  CM_DECLARE_CLASS_NAME(UTextEditorValue, UValue)

  // Null makes a new empty buffer; a given one gets a reference.
  explicit UTextEditorValue(UTextEditorBuffer* buffer = nullptr);
  // Shares the buffer with a reference of its own.
  UTextEditorValue(const UTextEditorValue& other);
  UTextEditorValue& operator=(const UTextEditorValue&) = delete;
  ~UTextEditorValue() override;

  UTextEditorBuffer* getBuffer() const { return buffer; }
  void setBuffer(UTextEditorBuffer* newBuffer);

  void toString(CmStr& text) const override;
  // Straight into the shown control; the buffer follows only on the next commit.
  void editText(const char* text) override;

 private:
  UTextEditorBuffer* buffer = nullptr;
};
inline constexpr GUID CID_TextEditorValue = guidFromWords(0x9CB036D5, 0xD1F34E26, 0x908E80AD, 0x78962E01);

// The key bindings of the application's commands as the editor asks for them; the application
// layer installs one. Without it no command key is collected and the native control does all of
// its own editing.
class ITextEditorCommandKeys {
 public:
  // Appends the keys bound to the command.
  virtual void collectKeys(const char* category, const char* name, std::vector<UKeyCode>& out) = 0;
  // The command dispatch by key: true when a command took it.
  virtual bool dispatchKey(const UKeyCode& key) = 0;

 protected:
  ~ITextEditorCommandKeys() = default;
};

class UTextEditorView : public UControl {
 public:
  CM_DECLARE_CLASS_NAME(UTextEditorView, UControl)

  enum Style : int32_t {
    kBorder = 0x1,
    kWordWrap = 0x2,
    kCommitOnDetach = 0x4,
    kCommitOnFocusLost = 0x8,
  };
  enum FindFlag : int32_t { kMatchCase = 0x1, kWholeWord = 0x2 };
  // The skin's "style" words of a "texteditor" element, in table order.
  static const UStyleWord kStyleKeywords[4];

  UTextEditorView(const URectCoords& frame, UTextEditorBuffer* buffer, int32_t style);
  // Any value; null gives a new editor value. Skins use this one.
  UTextEditorView(const URectCoords& frame, UValue* value, int32_t style);
  UTextEditorView(const URectCoords& frame, int32_t style);
  // Never the native control or its font.
  UTextEditorView(const UTextEditorView& other);
  UTextEditorView& operator=(const UTextEditorView&) = delete;
  ~UTextEditorView() override;

  UTextEditorBuffer* getBuffer() const;
  // Only with an editor value; commits first when asked.
  bool setBuffer(UTextEditorBuffer* buffer, bool commitFirst);

  void setFont(const UFont& newFont);
  const UFont& getFont() const { return font; }
  void setBackgroundColor(const UColor& colour);

  // The control's text: LF lines as they come (the plain control is given CR LF).
  void setText(const char* text);
  // Used size 0 for an empty control; stripping drops every CR.
  void getText(CmBuffer& out, bool stripReturns) const;
  int32_t getTextLength() const;
  bool getSelection(int32_t& start, int32_t& end) const;
  void setSelection(int32_t start, int32_t end);
  bool getSelectedText(CmBuffer& out) const;
  void setCaret(int32_t offset);
  // The line that holds the selection's end; on the last line up to the end of the text.
  void selectLine();

  void refresh();
  void commit();

  // Stores the text and flags, then searches.
  bool setFindText(const char* text, int32_t flags);
  // From the selection's end, wrapping once; "Text not found." when nothing is found.
  bool findNext();

  int32_t getStyle() const { return style; }
  plat::ui::Hwnd getControl() const { return control; }
  bool isRichEdit() const { return rich; }

  static void addPassThroughCommand(const char* category, const char* name);
  static void clearPassThroughCommands();
  // Null removes it. The caller keeps the object alive while it is installed.
  static ITextEditorCommandKeys* installCommandKeys(ITextEditorCommandKeys* keys);

  void update(CmObject* sender, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;
  bool mouseDown(const UPointCoords& where) override;
  bool mouseMove(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  void focusGained() override;
  void focusLost() override;
  void moved() override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  void attached(UView* parent) override;
  void detached(UView* parent) override;
  bool drawBackground(const URectCoords& update) override;

 private:
  void initialise(int32_t styleFlags);
  void createControl();
  void destroyControl();
  void placeControl(bool updateNow);
  intptr_t send(uint32_t msg, uintptr_t wParam, intptr_t lParam) const;
  // The plain control answers no find message: it searches its own text.
  int32_t findInText(int32_t from, int32_t& matchEnd) const;
  bool runEditCommand(const UKeyCode& key);
  static intptr_t controlProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  intptr_t handleControlMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);

  int32_t style = 0;
  CmStr findText;
  int32_t findFlags = 0;
  UFont font;
  UColor background;
  plat::ui::Hwnd control;
  plat::ui::Hfont fontHandle;
  bool rich = false;
  bool committing = false;
};
