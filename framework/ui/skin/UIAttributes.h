// UIAttributes: the attribute list of one skin element, and the value syntaxes the description
// nodes read from it and write into it (texts, paths, numbers, points, sizes, colours, word lists,
// choice words, alignment, attachment, focus and property flags).
//
// Readers never fail loudly: an absent or unreadable value leaves the caller's default and answers
// false. Names and words are case-sensitive. User-interface thread only (colours and translated
// texts read the current scheme and translator).
#pragma once

#include <cstdint>
#include <span>

#include "framework/core/CmArray.h"
#include "framework/core/CmStr.h"

class FXmlAttributeList;
class UColor;
struct UPointCoords;

// One word of a word table and the bits (or, in a choice table, the value) it stands for.
struct UIWord {
  const char* word;
  int32_t value;
};
using UIWordTable = std::span<const UIWord>;

// Left, top, width and height, as view elements keep them.
struct UIGeometry {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;

  // Computed in 64 bits and saturated: an unlimited width ("*") must not wrap the edge around.
  int32_t right() const;
  int32_t bottom() const;
  bool isZero() const { return left == 0 && top == 0 && width == 0 && height == 0; }
  friend bool operator==(const UIGeometry&, const UIGeometry&) = default;
};

class UIAttributes {
 public:
  // "*" in a size: unlimited.
  static constexpr int32_t kUnlimited = 2147483647;
  // Alignment bits of "just" (0 is centred both ways).
  enum Justification : int32_t { kJustCenter = 0, kJustLeft = 1, kJustRight = 2, kJustTop = 16, kJustBottom = 32 };
  // Attachment bits of "attach" (the view attachment bits).
  enum Attachment : int32_t { kAttachLeft = 256, kAttachTop = 512, kAttachRight = 1024, kAttachBottom = 2048, kAttachAll = 3840 };

  // --- The list --------------------------------------------------------------------------------
  UIAttributes();
  // A copy of what the parser delivered, in document order.
  explicit UIAttributes(const FXmlAttributeList& list);
  UIAttributes(const UIAttributes& other);
  UIAttributes& operator=(const UIAttributes& other);
  ~UIAttributes();

  int32_t count() const { return entries.count(); }
  // Null outside 0..count-1.
  const char* nameAt(int32_t index) const;
  const char* valueAt(int32_t index) const;
  // The value (possibly empty) of the attribute of that name; null when it is absent.
  const char* find(const char* name) const;
  bool has(const char* name) const { return find(name) != nullptr; }
  // Replaces the value of a present name, else appends the pair.
  void set(const char* name, const char* value);
  void clear();

  // --- Readers (false, `out` untouched, when absent or unreadable, unless noted) -------------------
  // The value as it stands; absent gives the empty text (and false).
  bool getText(const char* name, CmStr& out) const;
  // As getText, then through the translation table.
  bool getTranslatedText(const char* name, CmStr& out) const;
  // As getText with every "\" turned into "/": skins written for either separator open here.
  bool getPath(const char* name, CmStr& out) const;
  // "%d": leading blanks, a sign and digits; what follows is ignored. Saturated to 32 bits.
  bool getInt(const char* name, int32_t& out) const;
  // "#" and hexadecimal digits, else a decimal integer.
  bool getIntOrHex(const char* name, int32_t& out) const;
  // "x,y"; only when both numbers read.
  bool getPoint(const char* name, UPointCoords& out) const;
  // "left,top,width,height", every "*" unlimited; only when all four read.
  bool getSize(const char* name, UIGeometry& out) const;
  // "left,top,right,bottom", read as a size and converted to width and height.
  bool getRect(const char* name, UIGeometry& out) const;
  // A view element's geometry: "size" as a size, else "rect" as a rectangle; when both fail the
  // "size" text goes into `deferred` for UISizeExpression (emptied otherwise). False only when
  // neither attribute is present.
  bool getViewGeometry(UIGeometry& out, CmStr& deferred) const;
  // "#RRGGBB", a named colour, a scheme colour of the current scheme, a skin colour of the
  // current scheme.
  bool getColor(const char* name, UColor& out) const;
  // The bits of the table's words found in the value; a present value without words gives 0.
  bool getWords(const char* name, UIWordTable table, int32_t& out) const;
  // The value of the table's first word found in the value; none gives 0.
  bool getChoice(const char* name, UIWordTable table, int32_t& out) const;
  // "just": "center" 0, else the words left, right, top, bottom; no word keeps `out`.
  bool getJustification(const char* name, int32_t& out) const;
  // "attach": "all", else the words left, top, right, bottom; absent gives 0.
  bool getAttachment(const char* name, int32_t& out) const;
  // "focus": the view takes the focus unless the value contains "no"; absent gives true.
  bool getFocus(const char* name, bool& takesFocus) const;

  // --- Writers ---------------------------------------------------------------------------------
  void setText(const char* name, const char* text) { set(name, text != nullptr ? text : ""); }
  void setText(const char* name, const CmStr& text) { set(name, text.text()); }
  // Writes the text's key when the translation table knows the text as a translation.
  void setUntranslatedText(const char* name, const char* text);
  void setInt(const char* name, int32_t value);
  // "#%X".
  void setHex(const char* name, int32_t value);
  void setPoint(const char* name, const UPointCoords& point);
  void setSize(const char* name, const UIGeometry& size);
  // Left, top, right and bottom.
  void setRect(const char* name, const UIGeometry& size);
  // The four numbers, or the empty text when all four are 0.
  void setViewSize(const char* name, const UIGeometry& size);
  // A named colour's name when the colour is one, else "#RRGGBB".
  void setColor(const char* name, const UColor& color);
  void setWords(const char* name, UIWordTable table, int32_t bits);
  void setChoice(const char* name, UIWordTable table, int32_t value);
  // Empty when the value is the element's default, "center" for 0, else the words.
  void setJustification(const char* name, int32_t value, int32_t elementDefault);
  void setAttachment(const char* name, int32_t bits);
  // "no" when the view takes no focus; nothing is written otherwise.
  void setFocus(const char* name, bool takesFocus);

  // --- The syntaxes on bare texts ----------------------------------------------------------------
  // Whether the word occurs in the text, neither preceded nor followed by a letter; only its first
  // occurrence counts.
  static bool containsWord(const char* text, const char* word);
  static int32_t wordsIn(const char* text, UIWordTable table);
  static int32_t choiceIn(const char* text, UIWordTable table);
  // The words of all set entries in table order, joined by "|".
  static void formatWords(int32_t bits, UIWordTable table, CmStr& out);
  // The word of the entry whose value equals the value, else empty.
  static void formatChoice(int32_t value, UIWordTable table, CmStr& out);
  static bool parseInt(const char* text, int32_t& out);
  static bool parseSize(const char* text, UIGeometry& out);
  static bool parseColor(const char* text, UColor& out);
  // A property's value: "1", or "yes" or "true" in any case, anywhere in the text; null gives the
  // default.
  static bool propertyValue(const char* text, bool defaultValue);
  // A to Z and a to z: what separates words is anything else.
  static bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static int32_t saturate(int64_t value);

  static const UIWord kJustificationWords[4];
  static const UIWord kAttachmentWords[4];

 private:
  int32_t indexOf(const char* name) const;

  CmArray entries{0, 10};  // owned: the pairs in document order
};
