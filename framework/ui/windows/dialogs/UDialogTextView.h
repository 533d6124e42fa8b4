// UDialogTextView: the multi-line static text that alerts and progress dialogs show their
// message and status in; the text is the view's name.
// Stand-in until the widgets' text view is built: only what these dialogs use (alignment flags,
// shortening, a font, the title setter).
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UFont.h"
#include "framework/ui/views/tree/UView.h"

class UDialogTextView : public UView {
  CM_DECLARE_CLASS_NAME(UDialogTextView, UView)

 public:
  // Low bits: 0 centred, 0x1 left, 0x2 right; 0x10 top, 0x20 bottom; 0x2000 shortens a line that
  // does not fit with "..." instead of wrapping it.
  static constexpr int32_t kShorten = 0x2000;

  UDialogTextView(const URectCoords& frame, const char* text, int32_t flags);
  UDialogTextView(const UDialogTextView& other) = default;

  void setFont(const UFont& newFont);
  const UFont& getFont() const { return font; }
  int32_t getFlags() const { return flags; }
  // A different text redraws the visible part.
  void setName(const char* text) override;
  bool draw(const URectCoords& update) override;

 private:
  UFont font;
  int32_t flags;
};
