// Item positions of the scale with and without own sizes and zoom, the quadratic zoom mapping of
// the scale and of the zoom value, and their edges.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/windows/desktop/UScale.h"

namespace {

// Without own sizes an item starts at its index times the default size of 20, so item 5 covers
// positions 100 to 119. getItemAt fills its out parameter whatever it returns: the false here says
// that the position lies past the own sizes, not that the lookup failed.
TEST(UScaleTest, PlainPositionsAndItems) {
  UScale scale;
  EXPECT_EQ(scale.getDefaultSize(), 20);
  EXPECT_EQ(scale.positionOf(5), 100);
  int32_t item = -1;
  EXPECT_FALSE(scale.getItemAt(100, item));
  EXPECT_EQ(item, 5);
  EXPECT_FALSE(scale.getItemAt(119, item));
  EXPECT_EQ(item, 5);
}

TEST(UScaleTest, OwnSizesShiftLaterItems) {
  UScale scale;
  scale.setItemSize(2, 50);  // item 1
  const struct {
    int32_t item, position;
  } positions[] = {{0, 0}, {1, 20}, {2, 70}, {3, 90}};
  for (const auto& p : positions) EXPECT_EQ(scale.positionOf(p.item), p.position) << p.item;
  const struct {
    int32_t position, item;
    // The expected return value: true up to the end of the last item with an own size, so item 0
    // gives true although its size is the default. Past that end the default size divides the
    // rest: (95 - 70) / 20 is 1, which added to item 2 gives item 3.
    bool onOwn;
  } hits[] = {{10, 0, true}, {30, 1, true}, {69, 1, true}, {75, 2, false}, {95, 3, false}};
  for (const auto& h : hits) {
    int32_t item = -1;
    EXPECT_EQ(scale.getItemAt(h.position, item), h.onOwn) << h.position;
    EXPECT_EQ(item, h.item) << h.position;
  }

  scale.setItemSize(2, 50);  // the same size: nothing
  scale.setItemSize(1, 30);  // item 0 gets a size: the own-size item 1 becomes item 2
  EXPECT_EQ(scale.countSizedItems(), 2);
  EXPECT_EQ(scale.positionOf(2), 50) << "items 0 (30) and 1 (20)";
  EXPECT_EQ(scale.positionOf(3), 100);
  // The reverse of the insertion: the 30 of item 0 goes and the 50 falls back from item 2 to item
  // 1, so item 2 starts at 20 + 50.
  scale.removeItem(1);
  EXPECT_EQ(scale.countSizedItems(), 1);
  EXPECT_EQ(scale.positionOf(2), 70) << "the later item moved up again";
  scale.clearItemSizes();
  EXPECT_EQ(scale.positionOf(2), 40);
}

// At a zoom of 2 the default size of 20 becomes 40, and item 5 starts at 200. unzoom drops the
// fraction, so 7 / 2 gives 3.
TEST(UScaleTest, ZoomedPositionsRoundTrip) {
  UScale scale(2.0, 1.0, 4.0);
  scale.setFlags(UScale::kZoomed);
  EXPECT_EQ(scale.positionOf(5), 200);
  int32_t item = -1;
  scale.getItemAt(200, item);
  EXPECT_EQ(item, 5);
  EXPECT_EQ(scale.getDefaultSize(), 40);
  EXPECT_EQ(scale.zoomed(7), 14);
  EXPECT_EQ(scale.unzoom(7), 3);
}

TEST(UScaleTest, ZoomFollowsItsValueQuadratically) {
  UScale scale(1.0, 1.0, 5.0);
  UIntValue* value = scale.getZoomValue();
  EXPECT_EQ(value->getController(), &scale);
  // The zoom is the minimum plus the range times the square of the normalized value: 1 + 4 * 0.25
  // gives 2.
  value->asIValue()->setNormalizedEx(0.5f, true);  // a control moves it
  EXPECT_DOUBLE_EQ(scale.getZoom(), 2.0);
  scale.setZoom(2.0);
  EXPECT_NEAR(value->asIValue()->getNormalized(), 0.5f, 1e-4);
  scale.setZoom(9.0);
  EXPECT_DOUBLE_EQ(scale.getZoom(), 5.0) << "clamped";
  scale.setZoomRange(3, 3);
  EXPECT_DOUBLE_EQ(scale.getMinZoom(), 1.0) << "an empty range is ignored";
  CmObject watcher;
  scale.addDependent(&watcher);
  scale.setZoomRange(1, 2);
  // The zoom of 5 is above the new maximum and is pulled down to 2.
  EXPECT_DOUBLE_EQ(scale.getZoom(), 2.0);
  EXPECT_TRUE(scale.getFlags() & UScale::kZoomChanged) << "until the change is delivered";
  FDependencies::instance->flushDeferredChanges();
  EXPECT_FALSE(scale.getFlags() & UScale::kZoomChanged);
  scale.removeDependent(&watcher);
}

TEST(UScaleTest, ZeroZoomAndZeroSizeDivideByNothing) {
  UScale scale(0.0, 0.0, 1.0);
  scale.setFlags(UScale::kZoomed);
  int32_t item = -1;
  EXPECT_FALSE(scale.getItemAt(50, item));
  EXPECT_EQ(item, 0);
  EXPECT_EQ(scale.unzoom(10), 0);
  UScale flat;
  flat.setDefaultSize(0);
  EXPECT_FALSE(flat.getItemAt(50, item));
  EXPECT_EQ(item, 0);
}

class ScaleListener : public CmObject {
 public:
  int32_t handleMessage(FMessage& message) override {
    heard.push_back(message.getId().text());
    scale = message.getObject("Scale");
    return 1;
  }
  std::vector<std::string> heard;
  CmObject* scale = nullptr;
};

TEST(UScaleTest, EditMessagesGoToTheListenerAndCopiesCompare) {
  UScale scale(1.0, 1.0, 3.0);
  ScaleListener listener;
  scale.setEditListener(&listener);
  scale.setSendsEditMessages(true);
  EXPECT_TRUE(scale.sendsEditMessages());
  UIntValue* value = scale.getZoomValue();
  value->beginEdit();
  value->endEdit();
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"BeginEdit", "EndEdit"}));
  EXPECT_EQ(listener.scale, &scale);

  scale.setItemSize(3, 44);
  CmRef<CmObject> copy(scale.clone());
  EXPECT_TRUE(scale.isEqual(copy.get()));
  static_cast<UScale*>(copy.get())->setItemSize(3, 45);
  EXPECT_FALSE(scale.isEqual(copy.get()));
  CmObject other;
  EXPECT_FALSE(scale.isEqual(&other));
}

TEST(UZoomValueTest, ValueAndZoomMapBothWays) {
  UZoomValue value(1.0, 5.0);
  EXPECT_DOUBLE_EQ(value.getZoom(), 1.0);
  value.setValue(5000);
  EXPECT_DOUBLE_EQ(value.getZoom(), 2.0);
  value.setZoom(2.0);
  EXPECT_EQ(value.getValue(), 5000);
  value.setZoom(5.0);
  EXPECT_EQ(value.getValue(), 10000);
  value.setZoom(0.5);
  EXPECT_DOUBLE_EQ(value.getZoom(), 1.0) << "clamped";
  EXPECT_EQ(value.getValue(), 0);
  value.setZoomRange(3, 3);
  value.setZoom(4.0);
  // The range is still 1 to 5, since 3..3 was ignored. The value is the root of (4 - 1) / (5 - 1),
  // cut to whole ten-thousandths: 8660.
  EXPECT_EQ(value.getValue(), static_cast<int32_t>(std::sqrt(0.75) * 10000));
  value.setZoomRange(1, 9);
  // A new range keeps the zoom and recomputes the value, here 6123. The zoom stays exactly 4
  // because it is held by itself; worked back from the truncated value it would be slightly less.
  EXPECT_DOUBLE_EQ(value.getZoom(), 4.0);
  EXPECT_EQ(value.getValue(), static_cast<int32_t>(std::sqrt(3.0 / 8.0) * 10000));
  EXPECT_TRUE(value.isKindOf("UIntValue"));
  EXPECT_STREQ(value.getClassName(), "UZoomValue");
}

}  // namespace
