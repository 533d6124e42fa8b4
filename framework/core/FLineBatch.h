// FLineBatch: collects short straight lines for one drawing pass, merges touching horizontal and
// vertical pieces, and hands the device whole batches of segments drawn with one pen.
#pragma once

#include <cstdint>

// The pen as the batch needs it: a value copied into and out of the device.
struct FLinePen {
  uint32_t color = 0;
  int32_t width = 1;
  int32_t style = 0;
  int32_t extra = 0;  // set to 1 for pens used by a batch
};

// What a batch asks of a draw device; the graphics layer's devices implement it.
class ILineDrawDevice {
 public:
  virtual FLinePen getPen() const = 0;
  virtual void setPen(const FLinePen& pen) = 0;
  // `count` integers, four per segment (x1, y1, x2, y2); each segment a separate two-point line.
  virtual int32_t drawSegments(const int32_t* coordinates, int32_t count) = 0;

 protected:
  ~ILineDrawDevice() = default;
};

class FLineBatch {
 public:
  // The batch draws with a copy of the device's current pen. A capacity whose bytes would not
  // fit in 32 bits, or that cannot be had, leaves a batch that draws each line at once.
  FLineBatch(ILineDrawDevice* device, int32_t segmentCapacity);
  FLineBatch(const FLineBatch&) = delete;
  FLineBatch& operator=(const FLineBatch&) = delete;
  // Draws what is still collected.
  ~FLineBatch();

  // Collected segments are drawn with the pen set last.
  void setPen(const FLinePen& pen);
  // Merges with the last segment when both are horizontal (or vertical) on one line and the
  // new piece touches it: answers the new end (x2 or y2). Else appends and answers the number
  // of integers in use, or, when that filled the batch, the device's drawing result.
  int32_t addLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void flush();

  int32_t getUsed() const { return used; }
  const int32_t* getCoordinates() const { return coordinates; }
  const FLinePen& getPen() const { return pen; }

 private:
  int32_t* coordinates = nullptr;
  ILineDrawDevice* device;
  int32_t used = 0;
  int32_t capacity = 0;
  FLinePen pen;
};
