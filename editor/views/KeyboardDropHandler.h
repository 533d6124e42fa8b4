// KeyboardDropHandler: what the keyboard shows while import items from the browser are dragged
// over it: the keys each sample would take, outlined, and the import options as the tooltip.
// KeyboardImportOptions is the options record the drop hands to the import.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/editing/UDragPack.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UPoint.h"

class KeyboardView;
class ProgramNode;

// How an import places its samples on the keys.
class KeyboardImportOptions : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(KeyboardImportOptions, CmObject)
  CmObject* clone() const override { return new KeyboardImportOptions(*this); }

  enum MappingMode : int32_t {
    kChromatic = 0,
    kWhiteKeys = 3,
    kBlackKeys = 4,
    kOverlapping = 5,
    kVelocity = 6,
  };
  static const char* modeName(int32_t mode);

  // "Key: <note> (<key>)\n<mode>", with ", <n> keys per sample" from two keys per sample up.
  void describe(CmStr& out) const;

  ProgramNode* targetProgram = nullptr;  // not owned
  int32_t mappingMode = kChromatic;
  int32_t keysPerSample = 1;
  int32_t lowKey = 36;
  int32_t highKey = 36;
  int32_t lowVelocity = 0;
  int32_t highVelocity = 127;
  // Set when the drop happens: the import takes the options as they stand.
  bool final = false;
};

class KeyboardDropHandler : public UDragTextFeedback {
 public:
  // `items`: how many samples the pack carries; the target program is the import's.
  KeyboardDropHandler(int32_t items, ProgramNode* target);

  // The drag over a keyboard at a point of its own coordinates with the drag's modifier bits
  // (1 Shift, 2 Alt, 4 Ctrl, 8 Meta): the options follow the point, and the key ranges to outline.
  struct Range {
    int32_t low, high;
    bool operator==(const Range&) const = default;
  };
  std::vector<Range> place(const KeyboardView& keyboard, const UPointCoords& local, int32_t modifiers);
  // The closed outline of keys low..high on the keyboard, `inset` pixels in.
  static std::vector<UPointCoords> outline(const KeyboardView& keyboard, int32_t low, int32_t high, int32_t inset);

  KeyboardImportOptions& getOptions() { return options; }
  const KeyboardImportOptions& getOptions() const { return options; }
  int32_t getItemCount() const { return items; }
  const URectCoords& getFeedbackRect() const { return feedbackRect; }

  void show(UDragPack& pack, UView* target) override;
  bool hide(UDragPack& pack, UView* target) override;
  void move(UDragPack& pack, UView* target, const UPointCoords& point) override;

 private:
  void drawOver(UDragPack& pack, UView& target, const UPointCoords& screen);

  int32_t items = 0;
  KeyboardImportOptions options;
  UColor firstColor;
  UColor secondColor;
  URectCoords feedbackRect;
};
