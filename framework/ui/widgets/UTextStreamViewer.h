// A read-only viewer for texts of any size: UTextStreamViewer indexes where the lines of a byte
// stream start, once, and then draws only the lines an update needs, straight from the stream, in
// a fixed-pitch font, with the words of an optional UKeywordList in the keyword colour.
// CmTmpString is the look-up probe that borrows the caller's text. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmHashTable.h"
#include "framework/core/CmString.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/views/tree/UView.h"

class FStream;
class UDrawPort;

// A string that shows the caller's text without copying it; the caller keeps the text alive
// while the object lives. Compared, hashed and ordered as any CmString.
class CmTmpString : public CmString {
  CM_CLASS_NAME_OPERATIONS(CmTmpString, CmString)
  CmObject* clone() const override { return new CmTmpString(*this); }

 public:
  explicit CmTmpString(const char* text) { fText.borrowText(text); }
  CmTmpString(const CmTmpString& other) : CmString() { fText.borrowText(other.text()); }
  CmTmpString& operator=(const CmTmpString&) = delete;
  ~CmTmpString() override { fText.forgetBorrowedText(); }
};

// The words a viewer draws in its colour.
class UKeywordList : public CmObject {
  CM_DECLARE_CLASS_NAME(UKeywordList, CmObject)

 public:
  static constexpr int32_t kDefaultColorIndex = 18;  // blue

  UKeywordList();
  // From a null-terminated array of texts.
  explicit UKeywordList(const char* const* words);
  UKeywordList(const UKeywordList& other);

  void addKeyword(const char* text);
  bool contains(const char* text) const;
  int32_t count() const { return words.count(); }

  UColor color;

 private:
  CmHashTable words;  // owns its CmStrings
};

class UTextStreamViewer : public UView {
  CM_DECLARE_CLASS_NAME(UTextStreamViewer, UView)

 public:
  static constexpr int32_t kMinimumWidth = 2500;
  static constexpr int32_t kTabSpaces = 4;
  static constexpr int32_t kDefaultFontFamily = 3;  // the fixed-pitch family
  static constexpr int32_t kDefaultFontSize = 14;

  UTextStreamViewer() : UTextStreamViewer(URectCoords{}, nullptr) {}
  // The stream (may be null) is retained and indexed.
  UTextStreamViewer(const URectCoords& frame, FStream* stream);
  // Shares the stream and the keyword list.
  UTextStreamViewer(const UTextStreamViewer& other);
  UTextStreamViewer& operator=(const UTextStreamViewer&) = delete;
  ~UTextStreamViewer() override;

  // A new stream is indexed; shown, the viewer takes its size and scrolls to the top left.
  void setStream(FStream* stream);
  FStream* getStream() const { return stream; }
  void setFont(const UFont& newFont);
  const UFont& getFont() const { return font; }
  // In widths of a space.
  void setIndent(int32_t count);
  // Retained; null draws every word in the text font.
  void setKeywords(UKeywordList* list);

  // The enclosing scroll view shows the line at its top, scrolled to the left.
  void scrollToLine(int32_t line);
  // The first line from `firstLine` on that holds the text (bytes, case-sensitive) is scrolled
  // to; false when there is none or no stream.
  bool find(const char* text, int32_t firstLine);
  // As high as the lines (one more) or the parent, at least as wide as 2500 or the parent, never
  // narrower than now.
  void updateSize();

  int32_t countLines() const { return static_cast<int32_t>(lines.size()); }
  int64_t getLineOffset(int32_t line) const { return lines[static_cast<size_t>(line)]; }
  int32_t getLineHeight() const { return font.getSize(); }

  int32_t handleMessage(FMessage& message) override;
  bool draw(const URectCoords& update) override;
  bool mouseDown(const UPointCoords& where) override;
  void attached(UView* parent) override;

 private:
  void indexLines();
  bool isShown() const { return isAttached() && isVisible(); }
  // The frame through the parent's layout when there is one.
  void placeFrame(const URectCoords& placed, bool redraw);
  int32_t drawLine(UDrawPort& port, int32_t line, int32_t y, int32_t space, const UFont& keywordFont);

  UKeywordList* keywords = nullptr;  // counted
  FStream* stream = nullptr;         // counted
  UFont font;
  int32_t indent = 1;
  std::vector<int64_t> lines;
};
