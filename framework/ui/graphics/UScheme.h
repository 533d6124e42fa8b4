// UScheme: the named look of the user interface (39 colours held as pens and brushes, 14 fonts,
// 16 metrics, a transparent colour and the skin's extra colours), the four process-wide scheme
// references, and the scheme kinds: grey, system, delegating and dialog schemes.
//
// Sections: tables and indexes; the virtual operations in slot order; names; colours, fonts and
// metrics; skins; process-wide schemes. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/URect.h"

class ISkinElement;
class UBitmap;
class UDrawDevice;
class UValue;
class UView;

// What the scheme needs of a menu item to measure and draw it; the menus implement it.
class ISchemeMenuItem {
 public:
  // Never null; "~-~" marks a separator.
  virtual const char* getMenuItemTitle() = 0;
  // Null without an icon.
  virtual UBitmap* getMenuItemIcon() = 0;
  virtual bool hasMenuItemSubMenu() = 0;
  // The key code's text; empty when the item's key code has neither a character nor a key.
  virtual CmStr getMenuItemKeyText() = 0;

 protected:
  ~ISchemeMenuItem() = default;
};

// An extra colour that a skin defines under a name that is no scheme colour name.
class USkinColorEntry : public CmObject {
  CM_DECLARE_CLASS_NAME(USkinColorEntry, CmObject)

 public:
  USkinColorEntry(const char* name, const UColor& color) : name(name ? name : ""), color(color) {}
  USkinColorEntry(const USkinColorEntry& other) = default;

  const char* getName() const { return name.text(); }
  UColor& getColor() { return color; }

 private:
  CmCharString name;
  UColor color;
};

class UScheme : public CmObject {
  CM_DECLARE_CLASS_NAME(UScheme, CmObject)

 public:
  static constexpr int32_t kColorCount = 39;
  static constexpr int32_t kFontCount = 14;
  static constexpr int32_t kMetricCount = 16;

  enum ColorIndex : int32_t {
    kButtonFace = 0, kButtonHilight, kButtonTop, kButtonBottom, kButtonTop2, kButtonBottom2, kFrame, kFrameTop,
    kFrameBottom, kFrame2, kFrameTop2, kFrameBottom2, kDataFieldBack, kDataFieldFore, kDataFieldForeInactive,
    kDataFieldTop, kDataFieldBottom, kWindowBack, kDialogBack, kPanelBack, kLabelColor, kLabelColorInactive,
    kWorkArea, kMultiPane, kFocus, kSelect, kText, kTextSelect, kListBack, kListFore, kListSelect,
    kListSelectText, kTooltipBack, kTooltipFore, kMenuBack, kHyperlink, kPreferenceHeader, kSortMarker,
    kDataFieldLedBack,
  };
  enum FontIndex : int32_t {
    kMessageFont = 0, kLabelFont, kSmallLabelFont, kTinyLabelFont, kDataFont, kSmallDataFont, kLargeDataFont,
    kMonospacedFont, kSmallMonospacedFont, kListFont, kTabFont, kColumnFont, kSongPosFont, kSmallSongPosFont,
  };
  enum MetricIndex : int32_t {
    kMargin = 0, kButtonHeight, kButtonWidth, kDataFieldHeight, kDataFieldWidth, kDataFieldBorder,
    kScrollbarWidth, kListRowHeight, kRadioButtonHeight, kCheckboxHeight, kTextEditFrame, kListboxFrame,
    kTabHeight, kTabWidth, kTabOverlap, kColumnHeaderHeight,
  };

  // Default pens, brushes and fonts, white transparent colour, default metrics; the colours
  // and fonts of the system are loaded at application start-up (loadProcessDefaults).
  UScheme();
  UScheme(const UScheme& other);
  UScheme& operator=(const UScheme&) = delete;
  ~UScheme() override;

  // --- Virtual operations, in slot order ---------------------------------------------------------
  // An index outside its table answers entry 0 (and fails an assertion in debug builds).
  virtual bool findSkinColor(const char* name, UColor& out);
  virtual const UColor& getColor(int32_t index);
  virtual UBrush& getBrush(int32_t index);
  virtual UPen& getPen(int32_t index);
  virtual UFont& getFont(int32_t index);
  // Standard controls (null until their libraries fill the creator table) and element drawing.
  virtual UView* createControl(int32_t kind, const URectCoords& frame, int32_t style, UValue* value, const char* title);
  virtual bool drawElement(UDrawDevice& device, const URectCoords& rect, int32_t kind, const void* extra);
  virtual int32_t getMetric(int32_t index);
  virtual void setMetric(int32_t index, int32_t value);
  virtual void drawFrame(UDrawDevice& device, const URectCoords& rect, bool cutScrollCorner);
  virtual void drawGroupBox(UDrawDevice& device, const URectCoords& rect, const char* title);
  virtual void drawEtchedGroupBox(UDrawDevice& device, const URectCoords& rect, const char* title);
  virtual void drawButton(UDrawDevice& device, const URectCoords& rect, const char* title);
  virtual void drawPushedButton(UDrawDevice& device, const URectCoords& rect, const char* title, bool highlighted);
  virtual void drawButtonBevel(UDrawDevice& device, const URectCoords& rect, bool pressed);
  virtual void drawDataField(UDrawDevice& device, const URectCoords& rect);
  virtual void drawDialogFrame(UDrawDevice& device, const URectCoords& rect);
  virtual void drawPanel(UDrawDevice& device, const URectCoords& rect);
  virtual void drawFlatButton(UDrawDevice& device, const URectCoords& rect);
  virtual void drawGroupBoxFrame(UDrawDevice& device, const URectCoords& rect, bool flag);
  virtual void drawTopTab(UDrawDevice& device, const URectCoords& rect, bool selected);
  virtual void drawBottomTab(UDrawDevice& device, const URectCoords& rect, bool selected);
  virtual void drawSeparator(UDrawDevice& device, const URectCoords& rect);
  virtual void drawDataFieldFrame(UDrawDevice& device, const URectCoords& rect, bool open);
  virtual void drawValueBar(UDrawDevice& device, const URectCoords& rect, float fraction, const char* text);
  virtual void drawBar(UDrawDevice& device, const URectCoords& rect, float fraction, const char* text,
                       const UBrush& brush, const UFont& font);
  virtual void drawRaisedBevel(UDrawDevice& device, const URectCoords& rect);
  virtual void drawLabel(UDrawDevice& device, const URectCoords& rect, const char* text);
  virtual void drawArrowGlyph(UDrawDevice& device, const URectCoords& rect, bool down);
  virtual void measureMenuItem(ISchemeMenuItem* item, UPointCoords& outSize);
  // Flags: 0x10 highlighted, 0x04 disabled (no highlight then), 0x08 greyed, 0x02 bold, 0x01 checked.
  virtual void drawMenuItem(ISchemeMenuItem* item, UDrawDevice& device, const URectCoords& rect, int32_t flags);
  // From the system (and the named colours the table gives); true.
  virtual bool loadDefaultColors();
  // The font table (one pixel smaller "smalllabel" and "data" on East-Asian systems), then
  // "scrollbarwidth" from the system's scroll-arrow width; true.
  virtual bool loadDefaultFonts();

  // --- Element drawing helpers ----------------------------------------------------------------------
  // One ring: raised "frametop" on the left and top and "framebottom" on the bottom and right,
  // sunken the reverse.
  void drawBevel(UDrawDevice& device, const URectCoords& rect, bool raised);
  // A cross in a 2-pixel pen inside the largest centred square of even side.
  void drawCheck(UDrawDevice& device, const URectCoords& rect, const UColor& color);
  // A square of that side centred in the rectangle, "listback" framed in gray90, crossed when
  // checked.
  void drawCheckBox(UDrawDevice& device, const URectCoords& rect, bool checked, const UColor& color, int32_t side);
  // Three parallel 1-pixel strokes in a 7-pixel cell centred in the rectangle.
  void drawSmallCheck(UDrawDevice& device, const URectCoords& rect, const UColor& color);
  // A standard frame control drawn off-screen at the rectangle's size and put on the device keyed
  // on white (mode 3). Only the menu check is known (our own glyph: the small check in black on
  // white); other kinds draw nothing.
  enum FrameControl : int32_t { kFrameMenu = 2 };
  enum FrameControlState : int32_t { kMenuCheck = 1 };
  void renderFrameControl(UDrawDevice& device, const URectCoords& rect, int32_t type, int32_t state);

  // --- Standard controls ---------------------------------------------------------------------------
  // The kinds createControl makes: 0 text button, 1 help button, 2 check box, 3 radio button,
  // 4 scroll bar, 5 slider. The control and widget libraries fill the table at start-up; a kind
  // still empty makes nothing.
  enum ControlKind : int32_t { kTextButton = 0, kHelpButton, kCheckBox, kRadioButton, kScrollBar, kSlider, kControlKinds };
  using ControlCreator = UView* (*)(const URectCoords& frame, int32_t style, UValue* value, const char* title);
  // Answers the creator it replaces; a kind outside the table is refused (null).
  static ControlCreator setControlCreator(int32_t kind, ControlCreator creator);

  // --- Names (case-sensitive; -1 or null when not in the table) --------------------------------
  static int32_t findColorIndex(const char* name);
  static int32_t findFontIndex(const char* name);
  static int32_t findMetricIndex(const char* name);
  static const char* colorName(int32_t index);
  static const char* fontName(int32_t index);
  static const char* metricName(int32_t index);

  // --- Colours, fonts and metrics ----------------------------------------------------------------
  // Pen and brush together.
  void setColor(int32_t index, const UColor& color);
  // A font from outside keeps an interned copy of its face.
  void setFont(int32_t index, const UFont& font);
  // The skin colour of that name, else the scheme colour, the named colour or the packed colour.
  UColor getSkinColor(const char* name, int32_t schemeIndex);
  UColor getSkinColorOrNamed(const char* name, int32_t namedIndex);
  UColor getSkinColorOrRgb(const char* name, uint32_t packedRgb);
  UColor& getTransparentColor() { return transparentColor; }
  void setTransparentColor(const UColor& color) { transparentColor = color; }

  // --- Skins ---------------------------------------------------------------------------------------
  // Replaces the colour of the entry of that name, or appends one.
  void setSkinColor(const char* name, const UColor& color);
  int32_t countSkinColors() const { return skinColors.count(); }
  bool isSkinned() const { return skinned; }
  // Empties the skin colours, clears the skinned state, loads the default colours and fonts.
  void reset();
  // The colours, fonts, metrics, transparent colour and skin colours of another scheme, taken over
  // as they stand (a failed skin load puts back what it changed).
  void copySkinItems(const UScheme& other);
  // Colour, metric and font children of the skin's scheme element (names not in the tables are
  // skipped; colours of other names become skin colours).
  void applyDescription(const ISkinElement& element);
  // Attributes named "scheme." and a scheme colour name set that colour; true.
  bool applySkinColors(const ISkinElement& element);
  // Writing back into a description, each optionally removing its elements of that type first.
  void exportColors(ISkinElement& description, bool removeExisting);
  void exportMetrics(ISkinElement& description, bool removeExisting);
  void exportFonts(ISkinElement& description, bool removeExisting);
  // A skin description's scheme section (its colours, fonts and sizes) takes over this scheme.
  void applyDescriptionScheme(const ISkinElement& schemeSection);

  // --- Process-wide schemes ------------------------------------------------------------------------
  // Each reference holds a reference on its scheme; setting one releases the one it held.
  static UScheme* getDefault();
  static void setDefault(UScheme* scheme);
  static UScheme* getDialog();
  static void setDialog(UScheme* scheme);
  // The menu scheme, else the default scheme.
  static UScheme* getMenu();
  static void setMenu(UScheme* scheme);
  // The current scheme, else the default scheme (no reference added).
  static UScheme* getCurrent();
  static void setCurrent(UScheme* scheme);
  // Framework start: a new scheme becomes the default when there is none, and fills every
  // reference still empty.
  static void prepareProcessSchemes();
  // Application start, after its main window opened: the default, dialog and menu schemes load
  // their default colours and fonts (each object once).
  static void loadProcessDefaults();
  // Shut-down (and tests): all four references released and cleared.
  static void releaseProcessSchemes();

 protected:
  static int32_t checkedIndex(int32_t index, int32_t count);
  // The colour of each entry as the defaults give it (system or gray).
  bool loadColors(bool gray);

 private:
  UPen pens[kColorCount];
  UBrush brushes[kColorCount];
  UFont fonts[kFontCount];
  int32_t metrics[kMetricCount];
  UColor transparentColor;
  bool skinned = false;
  CmArray skinColors{0, 10};  // owning, USkinColorEntry
};

// The colours of the grey palette.
class UGrayScheme : public UScheme {
  CM_DECLARE_CLASS_NAME(UGrayScheme, UScheme)

 public:
  UGrayScheme() = default;
  UGrayScheme(const UGrayScheme& other) = default;
  bool loadDefaultColors() override { return loadColors(true); }
};

// While it draws frames, "framebottom" answers as "windowback"; its data fonts are "message".
class USystemScheme : public UScheme {
  CM_DECLARE_CLASS_NAME(USystemScheme, UScheme)

 public:
  USystemScheme() = default;
  USystemScheme(const USystemScheme& other) = default;

  const UColor& getColor(int32_t index) override { return UScheme::getColor(frameIndex(index)); }
  UBrush& getBrush(int32_t index) override { return UScheme::getBrush(frameIndex(index)); }
  UPen& getPen(int32_t index) override { return UScheme::getPen(frameIndex(index)); }
  UFont& getFont(int32_t index) override;
  void drawFrame(UDrawDevice& device, const URectCoords& rect, bool cutScrollCorner) override;
  bool isDrawingFrame() const { return drawingFrame; }

 private:
  int32_t frameIndex(int32_t index) const { return drawingFrame && index == kFrameBottom ? kWindowBack : index; }

  bool drawingFrame = false;
};

// Forwards every operation to its delegate (a counted reference; itself while there is none),
// except the button bevel and the label, which it draws itself, and the default loaders, which
// answer false. Its own entries are not used.
class UDelegatingScheme : public UScheme {
  CM_DECLARE_CLASS_NAME(UDelegatingScheme, UScheme)

 public:
  explicit UDelegatingScheme(UScheme* delegate);
  UDelegatingScheme(const UDelegatingScheme& other);
  ~UDelegatingScheme() override;

  UScheme* getDelegate() const { return delegate; }

  bool findSkinColor(const char* name, UColor& out) override;
  const UColor& getColor(int32_t index) override;
  UBrush& getBrush(int32_t index) override;
  UPen& getPen(int32_t index) override;
  UFont& getFont(int32_t index) override;
  UView* createControl(int32_t kind, const URectCoords& frame, int32_t style, UValue* value, const char* title) override;
  bool drawElement(UDrawDevice& device, const URectCoords& rect, int32_t kind, const void* extra) override;
  int32_t getMetric(int32_t index) override;
  void setMetric(int32_t index, int32_t value) override;
  void drawFrame(UDrawDevice& device, const URectCoords& rect, bool cutScrollCorner) override;
  void drawGroupBox(UDrawDevice& device, const URectCoords& rect, const char* title) override;
  void drawEtchedGroupBox(UDrawDevice& device, const URectCoords& rect, const char* title) override;
  void drawButton(UDrawDevice& device, const URectCoords& rect, const char* title) override;
  void drawPushedButton(UDrawDevice& device, const URectCoords& rect, const char* title, bool highlighted) override;
  void drawDataField(UDrawDevice& device, const URectCoords& rect) override;
  void drawDialogFrame(UDrawDevice& device, const URectCoords& rect) override;
  void drawPanel(UDrawDevice& device, const URectCoords& rect) override;
  void drawFlatButton(UDrawDevice& device, const URectCoords& rect) override;
  void drawGroupBoxFrame(UDrawDevice& device, const URectCoords& rect, bool flag) override;
  void drawTopTab(UDrawDevice& device, const URectCoords& rect, bool selected) override;
  void drawBottomTab(UDrawDevice& device, const URectCoords& rect, bool selected) override;
  void drawSeparator(UDrawDevice& device, const URectCoords& rect) override;
  void drawDataFieldFrame(UDrawDevice& device, const URectCoords& rect, bool open) override;
  void drawValueBar(UDrawDevice& device, const URectCoords& rect, float fraction, const char* text) override;
  void drawBar(UDrawDevice& device, const URectCoords& rect, float fraction, const char* text, const UBrush& brush,
               const UFont& font) override;
  void drawRaisedBevel(UDrawDevice& device, const URectCoords& rect) override;
  void drawArrowGlyph(UDrawDevice& device, const URectCoords& rect, bool down) override;
  void measureMenuItem(ISchemeMenuItem* item, UPointCoords& outSize) override;
  void drawMenuItem(ISchemeMenuItem* item, UDrawDevice& device, const URectCoords& rect, int32_t flags) override;
  bool loadDefaultColors() override { return false; }
  bool loadDefaultFonts() override { return false; }

 private:
  UScheme* delegate;
};

// A delegating scheme for dialogs: "windowback" answers as the delegate's "dialogback".
class UDialogScheme : public UDelegatingScheme {
  CM_DECLARE_CLASS_NAME(UDialogScheme, UDelegatingScheme)

 public:
  explicit UDialogScheme(UScheme* delegate) : UDelegatingScheme(delegate) {}
  UDialogScheme(const UDialogScheme& other) = default;

  const UColor& getColor(int32_t index) override { return UDelegatingScheme::getColor(dialogIndex(index)); }
  UBrush& getBrush(int32_t index) override { return UDelegatingScheme::getBrush(dialogIndex(index)); }
  UPen& getPen(int32_t index) override { return UDelegatingScheme::getPen(dialogIndex(index)); }

 private:
  static int32_t dialogIndex(int32_t index) { return index == kWindowBack ? kDialogBack : index; }
};
