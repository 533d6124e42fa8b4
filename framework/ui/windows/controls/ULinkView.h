// ULinkView: a text or an image that opens its link when clicked: a web address in the browser,
// or, for a link that begins with "mailto:", a new mail to the address after it.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/views/tree/UView.h"

class UBitmap;

class ULinkView : public UView {
  CM_DECLARE_CLASS_NAME(ULinkView, UView)

 public:
  ULinkView() = default;
  // The link is also the help text.
  ULinkView(const URectCoords& frame, const char* link);
  // The link and the view part; the copy shows no content view (it has no subviews).
  ULinkView(const ULinkView& other);
  // Gives back the hand cursor when it still shows it.
  ~ULinkView() override;

  void setLink(const char* text);
  const CmStr& getLink() const { return link; }
  UView* getContentView() const { return content; }

  // With the browser and a link, the click opens it; otherwise a plain view's press.
  bool mouseDown(const UPointCoords& where) override;
  // The hand cursor over the view.
  bool mouseEnter(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override;
  // To the content view when there is one.
  void setTitle(const char* text);

  // An underlined label in the default scheme's colour 35, sized to its text, in a link view.
  static ULinkView* createTextLink(const URectCoords& frame, const char* title, const char* link);
  // An image in a link view; the content view stays unset.
  static ULinkView* createImageLink(const URectCoords& frame, UBitmap* bitmap, const char* link);

 private:
  UView* content = nullptr;  // a subview
  CmStr link;
};
