// UTextView: multi-line static text (its title) wrapped in its rectangle with an alignment,
// optionally following a value that supplies the text. An editable view copies its text through
// its context menu and edits it in the text editor dialog on a click, then tells its text-edit
// receiver "Text Edit". Alerts show their message in one. User-interface thread
// only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/widgets/UStyleWords.h"

class UValue;

class UTextView : public UView {
  CM_DECLARE_CLASS_NAME(UTextView, UView)

 public:
  enum Flag : uint16_t {
    kCenter = 0,
    kLeft = 0x1,
    kRight = 0x2,
    kTop = 0x10,
    kBottom = 0x20,
    kEditable = 0x1000,  // "Copy" in the context menu, click to edit
    kShortenToFit = 0x2000,
  };
  static constexpr int32_t kCopyTag = 1;

  // The words of the skin's "just" attribute.
  static const UStyleWord kJustWords[5];
  // The alignment of a "just" text; a view without one is left-aligned.
  static uint16_t alignmentFromJust(const char* text);

  // What runs the edit of a click: shows `text` in the modal text editor titled `title`, sized
  // `size`, in `font`; true with the edited text in `text` when accepted. Installed by the text
  // editor's dialog; without one a click edits nothing.
  using EditRunner = bool (*)(const URectCoords& size, const char* title, const UFont& font, CmStr& text);
  static EditRunner setEditRunner(EditRunner runner);

  UTextView();
  // With a value the view shows its text from the start, holds it and follows it.
  UTextView(const URectCoords& frame, const char* text, uint16_t flags, UValue* textValue);
  UTextView(const UTextView& other);
  ~UTextView() override;

  // Copies the font.
  virtual void setFont(const UFont& newFont);

  // A changed title is drawn again.
  void setName(const char* text) override;
  void update(CmObject* changedObject, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;
  bool draw(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  bool mouseDown(const UPointCoords& where) override;
  bool sizeChanged(const URectCoords& oldBounds) override;

  const UFont& getFont() const { return font; }
  void setEditRect(const URectCoords& rect) { editRect = rect; }
  // Not held: the owner outlives the view or clears it.
  void setTextEditReceiver(CmObject* receiver) { textEditReceiver = receiver; }
  UValue* getTextValue() const { return textValue; }
  // Puts the title on the clipboard as text; false when the clipboard refused it.
  bool copyText() const;

 private:
  void follow(UValue* value);

  URect editRect;
  UFont font;
  uint16_t textFlags = kLeft;
  CmObject* textEditReceiver = nullptr;
  UValue* textValue = nullptr;  // one reference; the view is its dependent
};
