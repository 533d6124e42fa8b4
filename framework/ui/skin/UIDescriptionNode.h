// UIDescriptionNode: one node of a skin description, made for one element of the skin document.
// Its kind is the row of the element table that made it; readers, writers, compiled descriptions
// and the view builder dispatch on it. A node owns its children.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/graphics/ISkinLookup.h"

class FStream;
class UIAttributes;
class UIAttributeIO;
class UIFieldVisitor;
class UIDescription;

class UIDescriptionNode : public ISkinElement {
 public:
  // The rows of the element table; row and kind are the same number.
  enum Kind : int32_t {
    kUnknown = 0, kComment, kSkin, kHeader, kInfo, kInclude, kResources, kRes, kBitmap, kFilmStrip,
    kDBitmap, kThemeBitmap, kCollection, kSection, kCursor, kAnimation, kFontResource, kBitmapFont,
    kShape, kArea, kPreset, kScheme, kColor, kSize, kBrush, kPen, kTranslations, kScripts, kScript,
    kDefinitions, kDefine, kCustomSettings, kCustomItem, kCustomGroup, kTemplates, kFrame, kRow, kCol,
    kFont, kVariant, kController, kSeparated, kProperty, kFor, kSet, kView, kTemplate, kControl,
    kAlign, kAlternative, kButton, kHelpButton, kSwitch, kCheckBox, kRadioButton, kRadioGroup,
    kScrollBar, kSlider, kKnob, kText, kEdit, kValueBox, kRationalBox, kUpDownBox, kOptMenu,
    kOptToggle, kBitmapText, kImage, kLabel, kTextView, kExpandable, kRowCol, kRack, kBitmapScale,
    kBitmapDisplay, kDecor, kMultiPane, kListBox, kProgressBar, kBitmapRadioButton, kGraphics, kLink,
    kCustomView, kScrollDisplay, kTextEditor, kPathSelector, kMatrix, kColumns, kColumn, kExtensible,
    kSizeHandle, kHoverPad,
    kKindCount
  };

  // A plain node of the kind: only its name and data.
  explicit UIDescriptionNode(int32_t kind);
  UIDescriptionNode(const UIDescriptionNode&) = delete;
  UIDescriptionNode& operator=(const UIDescriptionNode&) = delete;

  // --- Virtual operations, in slot order ------------------------------------------------------
  virtual ~UIDescriptionNode();
  // Fills the node from its element's attributes.
  virtual void readAttributes(const UIAttributes& attributes);
  // The attributes the node writes back as XML.
  virtual void writeAttributes(UIAttributes& attributes) const;
  // Evaluates what had to wait for the whole document (deferred sizes), then the children.
  virtual bool resolve();
  // False for an element that lacks what it needs; the reader drops it with its content.
  virtual bool isValid() const { return true; }
  // The element's character data; only scripts keep it.
  virtual void setText(const char* text);
  // Null for every node that keeps no text.
  virtual const char* getText() const { return nullptr; }
  // The document that owns the tree; asked of the root.
  virtual UIDescription* getDescription() const;
  // The node's binary record (without framing or children).
  virtual bool load(FStream& stream);
  virtual bool save(FStream& stream) const;
  // A new, empty node of the same kind.
  virtual UIDescriptionNode* newInstance() const;
  virtual int32_t getKind() const { return kind; }
  // True for 0, the node's own kind and the kinds its class derives from.
  virtual bool isKind(int32_t other) const { return kindIsA(kind, other); }

  // --- Element table ------------------------------------------------------------------------
  // A new node of the kind from its row's creator; null for rows without one and outside 0-91.
  static UIDescriptionNode* createNode(int32_t kind);
  // The tag of a row; null outside the table.
  static const char* tagOfKind(int32_t kind);
  // The row whose tag equals the text exactly; -1 for none.
  static int32_t kindOfTag(const char* tag);
  // Whether nodes of the first kind also answer the second.
  static bool kindIsA(int32_t kind, int32_t other);
  // Whether the row's node is accepted only by a rule of its own.
  static bool kindHasValidityRule(int32_t kind);
  const char* getTagName() const { return tagOfKind(kind); }

  // --- Tree -------------------------------------------------------------------------------------
  UIDescriptionNode* getParent() const { return parent; }
  int32_t countChildren() const override { return static_cast<int32_t>(children.size()); }
  UIDescriptionNode* getChild(int32_t index) const;
  // Each takes the node over and becomes its parent.
  void addChild(UIDescriptionNode* child);
  // After the last child whose name is lower or equal, so equal names keep their order.
  void insertSorted(UIDescriptionNode* child);
  void insertAt(UIDescriptionNode* child, int32_t index);
  // Gives the child up without deleting it; null when it is not a child.
  UIDescriptionNode* removeChild(UIDescriptionNode* child);
  // Deletes every direct child of exactly that kind; answers how many.
  int32_t removeChildrenOfKind(int32_t childKind);
  // Kind 0 matches any kind; deep goes into each child that does not match before the next.
  UIDescriptionNode* findChild(const char* childName, int32_t childKind, bool deep) const;
  // Binary search of a child list sorted by name; of equal names the nearest one of the kind.
  UIDescriptionNode* findSorted(const char* childName, int32_t childKind) const;
  void collectByPrefix(std::vector<UIDescriptionNode*>& list, const char* prefix, int32_t childKind) const;
  UIDescriptionNode* getAncestorOfKind(int32_t ancestorKind) const;
  // Hands every view below (not inside views) to the visitor; true when any visit did.
  template <typename Visitor>
  bool visitViews(Visitor&& visit) const {
    bool any = false;
    for (UIDescriptionNode* child : children)
      any = (child->isKind(kView) ? visit(*child) : child->visitViews(visit)) || any;
    return any;
  }
  // Walking backwards from this node among its parent's children: the first view-or-later kind.
  UIDescriptionNode* getPreviousView() const;

  // --- Name and data ------------------------------------------------------------------------
  const std::string& getName() const { return name; }
  const std::string& getData() const { return data; }
  void setName(const char* text) { name = text != nullptr ? text : ""; }
  void setData(const char* text) { data = text != nullptr ? text : ""; }
  // Joins a comment delivered in pieces.
  void appendToName(const char* text) { name += text != nullptr ? text : ""; }

  // --- Properties (the "property" children) -------------------------------------------------
  int32_t countProperties() const;
  const char* getPropertyName(int32_t index) const;
  const char* getPropertyValue(int32_t index) const;
  const char* findProperty(const char* propertyName) const;
  // True when the value holds "1", or "yes" or "true" in any case; the default when absent.
  bool getBoolProperty(const char* propertyName, bool defaultValue) const;

  // --- The scheme's face of a node ------------------------------------------------------------
  int32_t getElementType() const override { return kind; }
  const char* getElementName() const override { return name.c_str(); }
  bool getColorValue(UColor& out) const override;
  bool getIntValue(int32_t& out) const override;
  const UFont* getFontValue() const override;
  const ISkinElement* childAt(int32_t index) const override { return getChild(index); }
  int32_t countAttributes() const override { return 0; }
  const char* attributeName(int32_t) const override { return nullptr; }
  bool attributeColor(int32_t, UColor&) const override { return false; }
  bool addColorElement(const char* elementName, const UColor& color) override;
  bool addMetricElement(const char* elementName, int32_t value) override;
  bool addFontElement(const char* elementName, const UFont& font) override;
  void removeElementsOfType(int32_t type) override { removeChildrenOfKind(type); }

 protected:
  // The node's fields for both forms, its element's attributes and its binary record, in one
  // pass that reads or writes them (UINodeFields.h); each class adds its own after its base's.
  virtual void fields(UIFieldVisitor& visitor);
  // Writing is the same pass in the other direction, so it needs a mutable node.
  void fieldsForWriting(UIFieldVisitor& visitor) const { const_cast<UIDescriptionNode*>(this)->fields(visitor); }

  std::string name;
  std::string data;

 private:
  const int32_t kind;
  UIDescriptionNode* parent = nullptr;
  std::vector<UIDescriptionNode*> children;  // owned
};
