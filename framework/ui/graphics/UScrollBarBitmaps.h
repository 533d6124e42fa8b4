// UScrollBarBitmaps: the bitmaps a skin gives a scroll bar that it draws itself, built over the
// skin's "scrollbar" collection. Each part has an index: 0 and 1 the up and down arrows, 6 and 7
// the left and right arrows (each the normal and the pressed image one after the other along the
// bar); 2 and 8 the vertical and horizontal track; 3 the vertical thumb's middle between its caps
// 4 (top) and 5 (bottom); 9 the horizontal thumb's middle between 10 (left) and 11 (right); 12 and
// 13 the vertical and 14 and 15 the horizontal track's end caps. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"

class UBitmap;
class UBitmapCollection;

class UScrollBarBitmaps : public CmObject {
  CM_DECLARE_CLASS_NAME(UScrollBarBitmaps, CmObject)

 public:
  enum Part : int32_t {
    kUpArrow = 0, kDownArrow = 1, kVerticalTrack = 2, kVerticalThumb = 3, kVerticalThumbTop = 4,
    kVerticalThumbBottom = 5, kLeftArrow = 6, kRightArrow = 7, kHorizontalTrack = 8, kHorizontalThumb = 9,
    kHorizontalThumbLeft = 10, kHorizontalThumbRight = 11, kVerticalTrackTop = 12, kVerticalTrackBottom = 13,
    kHorizontalTrackLeft = 14, kHorizontalTrackRight = 15, kPartCount = 16,
  };
  // A skin's collection stands for a set only when it holds more than this many bitmaps.
  static constexpr int32_t kFewestUsable = 11;

  // Holds a reference to the collection (null makes an empty set).
  explicit UScrollBarBitmaps(UBitmapCollection* collection);
  UScrollBarBitmaps(const UScrollBarBitmaps& other);
  UScrollBarBitmaps& operator=(const UScrollBarBitmaps&) = delete;
  ~UScrollBarBitmaps() override;

  // The part's bitmap (borrowed), null outside the set.
  virtual UBitmap* getPartBitmap(int32_t index) const;
  // The bitmap a part is tiled with: the part's own.
  virtual UBitmap* getTilingBitmap(int32_t index) const { return getPartBitmap(index); }
  // How many parts the set holds.
  virtual int32_t getSize() const;

 private:
  UBitmapCollection* collection = nullptr;
};
