// The line batch against a device that records every pen change and drawing call.
#include "framework/core/FLineBatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the coordinates of each draw together with the pen set at that moment, so calls[i] and
// pensAtDraw[i] belong together.
struct RecordingDevice : ILineDrawDevice {
  FLinePen getPen() const override { return current; }
  void setPen(const FLinePen& pen) override {
    current = pen;
    ++penChanges;
  }
  int32_t drawSegments(const int32_t* coordinates, int32_t count) override {
    calls.emplace_back(coordinates, coordinates + count);
    pensAtDraw.push_back(current);
    // A value the batch would not return as its own count in these tests, so a 77 from addLine
    // shows that the line caused a draw.
    return 77;
  }
  FLinePen current{0xFF0000, 2, 0, 0};
  int penChanges = 0;
  std::vector<std::vector<int32_t>> calls;
  std::vector<FLinePen> pensAtDraw;
};

using Segments = std::vector<int32_t>;

struct MergeCase {
  const char* label;
  std::vector<std::vector<int32_t>> lines;
  Segments expected;
};

TEST(FLineBatch, MergesTouchingHorizontalAndVerticalRuns) {
  // Merging compares a line with the one before it. Columns 10-20 and 15-30 at x 5 join to 10-30,
  // while a start at 25 leaves a gap after 20. A reversed line is turned round first: 10 to 2
  // becomes 2-10, which touches 10-20 and gives 2-20.
  const MergeCase cases[] = {
      {"vertical overlap", {{5, 10, 5, 20}, {5, 15, 5, 30}}, {5, 10, 5, 30}},
      {"vertical gap", {{5, 10, 5, 20}, {5, 25, 5, 30}}, {5, 10, 5, 20, 5, 25, 5, 30}},
      {"vertical reversed, touching at the top", {{5, 10, 5, 20}, {5, 10, 5, 2}}, {5, 2, 5, 20}},
      {"horizontal reversed is normalised", {{8, 3, 2, 3}}, {2, 3, 8, 3}},
      {"horizontal touching end to start", {{2, 3, 8, 3}, {8, 3, 12, 3}}, {2, 3, 12, 3}},
      {"horizontal on another row", {{2, 3, 8, 3}, {4, 4, 6, 4}}, {2, 3, 8, 3, 4, 4, 6, 4}},
      {"single points on one column merge", {{1, 1, 1, 1}, {1, 1, 1, 2}}, {1, 1, 1, 2}},
      {"diagonal never merges", {{0, 0, 4, 4}, {0, 0, 4, 4}}, {0, 0, 4, 4, 0, 0, 4, 4}},
      {"horizontal after vertical stays apart", {{5, 1, 5, 9}, {5, 9, 9, 9}}, {5, 1, 5, 9, 5, 9, 9, 9}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.label);
    RecordingDevice device;
    {
      FLineBatch batch(&device, 16);
      for (const auto& l : c.lines) batch.addLine(l[0], l[1], l[2], l[3]);
      // getUsed counts coordinates, four per segment. They must be read while the batch lives,
      // since its destructor draws them.
      EXPECT_EQ(Segments(batch.getCoordinates(), batch.getCoordinates() + batch.getUsed()), c.expected);
    }
    ASSERT_EQ(device.calls.size(), 1u);  // the destructor draws what is left, in one call
    EXPECT_EQ(device.calls[0], c.expected);
  }
}

TEST(FLineBatch, FullBatchDrawsAtOnceWithItsPen) {
  RecordingDevice device;
  FLineBatch batch(&device, 2);
  // Returns the coordinates now waiting. Both lines are diagonal, so they cannot merge and the
  // second one fills the capacity of two segments.
  EXPECT_EQ(batch.addLine(0, 0, 3, 7), 4);
  EXPECT_EQ(batch.addLine(1, 0, 4, 7), 77);  // filled: drawn, the device's answer returned
  EXPECT_EQ(batch.getUsed(), 0);
  ASSERT_EQ(device.calls.size(), 1u);
  EXPECT_EQ(device.calls[0], (Segments{0, 0, 3, 7, 1, 0, 4, 7}));
  EXPECT_EQ(device.pensAtDraw[0].color, 0xFF0000u);
  EXPECT_EQ(device.pensAtDraw[0].extra, 1);

  batch.addLine(9, 9, 8, 1);
  // The line added before this call is drawn in the new colour.
  batch.setPen(FLinePen{0x00FF00, 1, 0, 0});  // waiting segments take the pen of the flush
  batch.flush();
  batch.flush();  // nothing left: no call
  ASSERT_EQ(device.calls.size(), 2u);
  EXPECT_EQ(device.pensAtDraw[1].color, 0x00FF00u);
  EXPECT_EQ(device.pensAtDraw[1].extra, 1);
  EXPECT_EQ(device.penChanges, 2);
}

TEST(FLineBatch, ImpossibleCapacityDrawsEachLineAlone) {
  RecordingDevice device;
  // 2^29 segments of four coordinates make 2^31 values, one more than an int32_t can count. The
  // batch then works without storage and passes each line to the device at once.
  FLineBatch batch(&device, 0x20000000);  // 2^31 bytes does not fit
  EXPECT_EQ(batch.addLine(0, 0, 1, 1), 77);
  EXPECT_EQ(batch.getUsed(), 0);
  EXPECT_EQ(device.calls.size(), 1u);
}

}  // namespace
