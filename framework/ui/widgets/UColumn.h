// UColumn: one column of a list: its width and smallest width, its title key and shown title, its
// number (the identity cell sources receive) and its flags.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class UColumn : public CmObject {
  CM_DECLARE_CLASS(UColumn, CmObject)

 public:
  static constexpr uint32_t kMovable = 0x1;
  static constexpr uint32_t kVisible = 0x2;
  static constexpr uint32_t kSortable = 0x4;
  static constexpr uint32_t kHideable = 0x8;
  static constexpr uint32_t kTitleUntranslated = 0x10;
  // Version 0 stored a 16-bit "movable" boolean where the flags word is now.
  static constexpr uint16_t kArchiveVersion = 1;

  // Width 0, no texts, number 0, movable and visible with its title untranslated.
  UColumn();
  // A minimum of -1 takes the width. The title is the translation of the name when `translate`
  // is set and the name is not empty.
  UColumn(int32_t width, const char* name, int32_t minimumWidth, bool translate);
  UColumn(const UColumn& other) = default;
  UColumn& operator=(const UColumn& other) = default;

  int32_t getWidth() const { return width; }
  void setWidth(int32_t w) { width = w; }
  int32_t getMinWidth() const { return minWidth; }
  void setMinWidth(int32_t w) { minWidth = w; }
  const CmStr& getName() const { return name; }
  const char* getTitle() const { return title.text(); }
  // The shown title as it is, untranslated; the name stays.
  void setTitle(const char* text) { title = text ? text : ""; }
  int32_t getNumber() const { return number; }
  void setNumber(int32_t n) { number = n; }
  uint32_t getFlags() const { return flags; }
  void setFlags(uint32_t f) { flags = f; }

  bool isMovable() const { return (flags & kMovable) != 0; }
  void setMovable(bool on) { setFlag(kMovable, on); }
  bool isVisible() const { return (flags & kVisible) != 0; }
  void setVisible(bool on) { setFlag(kVisible, on); }
  bool isSortable() const { return (flags & kSortable) != 0; }
  void setSortable(bool on) { setFlag(kSortable, on); }
  bool isHideable() const { return (flags & kHideable) != 0; }
  void setHideable(bool on) { setFlag(kHideable, on); }
  bool isTitleUntranslated() const { return (flags & kTitleUntranslated) != 0; }
  void setTitleUntranslated(bool on) { setFlag(kTitleUntranslated, on); }

  // Archive: int32 width, int32 minWidth, the name, int32 number, uint32 flags. Attributes:
  // "Width" (100 when missing), "MinWidth" (50), "Number", "Flags", "Name".
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  void setFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
  // The shown title from the name and the untranslated flag.
  void updateTitle();

  int32_t width = 0;
  int32_t minWidth = 0;
  CmCharString name;
  CmCharString title;
  int32_t number = 0;
  uint32_t flags = kMovable | kVisible | kTitleUntranslated;
};
