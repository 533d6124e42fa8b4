// Painting the keyboard: the octave images with their C labels, then per key the held keys, the
// selected key's marker, the lines over keys with zones and the key-switch marks.
#include <algorithm>
#include <cstdio>

#include "editor/views/CImage.h"
#include "editor/views/CPaintContext.h"
#include "editor/views/CViewMath.h"
#include "editor/views/KeyboardView.h"

namespace {

constexpr CColorRGBA kMarkerBlue{0, 0, 255, 255};
constexpr CColorRGBA kBlackKeyMarkText{210, 210, 210, 255};
constexpr CColorRGBA kWhiteKeyMarkText{50, 50, 50, 255};

// E and B end at their right edge, the others where the next black key begins.
bool endsAtEdge(int32_t semitone) { return semitone == 4 || semitone == 11; }
bool startsAtEdge(int32_t semitone) { return semitone == 0 || semitone == 5; }

// The marker's colour: velocity 127 (116, 196, 232) down to velocity 0 (74, 154, 190), the
// channels wrapping as bytes do.
CColorRGBA velocityColor(int32_t velocity) {
  // The division truncates, so velocities 61 to 65 all give 0 and share the colour (95, 175, 211).
  // At 127, f is 21, and 21 - 81 = -60 turns into the byte 196 in the unsigned cast.
  const auto f = static_cast<int8_t>((velocity - 63) / 3);
  return CColorRGBA{static_cast<uint8_t>(f + 95), static_cast<uint8_t>(f - 81), static_cast<uint8_t>(f - 45), 255};
}

}  // namespace

int32_t KeyboardView::markerSide() const {
  const int32_t t = blackKeyWidth / 2;
  if (geometry.scale <= 0.25) return t + 2;
  if (geometry.scale > 0.5) return t - 2;
  return t;
}

int32_t KeyboardView::markerShift() const { return geometry.scale <= 0.25 ? 1 : 2; }

void KeyboardView::paint(CPaintContext& context) {
  std::copy(std::begin(keyCount), std::end(keyCount), paintedCount);
  // The width test matters beyond an empty picture: paintOctaves advances by the bitmap's width,
  // so a width of 0 would keep its loop from ending.
  if (octaveImage && octaveImage->getWidth() > 0) {
    paintOctaves(context);
    paintKeys(context);
  }
  CView::paint(context);
}

void KeyboardView::paintOctaves(CPaintContext& context) {
  const int32_t left = sizeRect.left, top = sizeRect.top;
  const int32_t width = sizeRect.width();
  const int32_t imageWidth = octaveImage->getWidth();
  const int32_t imageHeight = octaveImage->getHeight();
  int32_t x = 0;
  int32_t counter = geometry.firstKey;
  const int32_t semitone = geometry.firstKey % 12;
  if (semitone != 0) {
    // The rest of the first octave, from the first key on.
    const int32_t source = static_cast<int32_t>(geometry.scale * KeyGeometry::kLeftEdge[semitone]);
    const UPointCoords offset{source, 0};
    const int32_t rest = std::min(imageWidth - source, width);
    octaveImage->draw(context, URectCoords{left, top, left + rest, top + imageHeight}, &offset);
    x = imageWidth - source;
    // Moves the octave number on to the first full octave. With first key 29 (an F) counter
    // becomes 41, and 41 / 12 - 2 = 1 labels the C at key 36 as C1.
    counter += 12;
  }
  const bool small = geometry.scale < 0.5;
  context.setFontById(small ? CPaintContext::kFont9 : CPaintContext::kFont10);
  context.setTextColor(colorBlack);
  char label[16];
  for (; x < width; x += imageWidth) {
    const int32_t shown = std::min(imageWidth, width - x);
    octaveImage->draw(context, URectCoords{left + x, top, left + x + shown, top + imageHeight});
    const URectCoords box{left + x, top + imageHeight - 23, left + x + static_cast<int32_t>(whiteKeyWidth),
                          top + imageHeight - 10};
    // A C whose label box would touch or cross the view's right edge goes without a label.
    if (box.right < left + width) {
      std::snprintf(label, sizeof label, small ? "%d" : "C%d", counter / 12 - 2);
      context.drawText(label, box);
    }
    counter += 12;
  }
}

void KeyboardView::paintKeys(CPaintContext& context) {
  const int32_t left = sizeRect.left, top = sizeRect.top;
  const int32_t width = sizeRect.width();
  // -1 equals no count that gets a line, so the next key with zones switches colour and starts
  // afresh. With groupByCount off it stays -1 and successive marked keys alternate in colour. With
  // it on, counts 2, 2, 3 give one line in the first colour over two keys, then one in the second.
  int32_t rememberedCount = -1;
  bool secondColor = true;  // the first marked key takes the first colour
  int32_t lineEnd = 0;
  for (int32_t key = geometry.firstKey; key < KeyGeometry::kKeys; ++key) {
    const double keyX = geometry.keyX(key);
    // Every key is measured as wide as a white one, and the loop ends at the first that reaches
    // the right edge; a key cut off there shows only its octave picture, without held state,
    // marker, line or mark.
    if (keyX + whiteKeyWidth >= width) break;
    const int32_t x = roundedPixel(keyX);
    const int32_t semitone = key % 12;
    const bool black = KeyGeometry::isBlackKey(key);

    if (pressedCount[key] > 0) {
      if (black && blackImage) {
        blackImage->draw(context, URectCoords{left + x + 1, top, left + x + 1 + blackKeyWidth, top + blackKeyHeight});
      } else if (!black && whiteImage) {
        // The bitmap holds just the lower part of a key, so it is set against the key's bottom
        // edge; the part between the black keys stays as the octave picture drew it.
        const URectCoords lower{left + x, top + whiteKeyHeight - whiteImage->getHeight(),
                                left + x + static_cast<int32_t>(whiteKeyWidth), top + whiteKeyHeight};
        whiteImage->draw(context, lower);
      }
    }
    // Comes after the held picture, which would otherwise cover the marker.
    if (key == selectedKey) paintSelection(context, key, x);

    if (keyCount[key] > 0) {
      int32_t start = x + 2;
      int32_t end = x + blackKeyWidth + 1;  // blackKeyWidth − 1 pixels from x + 2
      if (!black) {
        // Keeps the line clear of overlapping black keys. With a white width of 20 and a black
        // width of 12, D runs from x + 6 to x + 14, while C, free on its left, starts at x + 2.
        start = startsAtEdge(semitone) ? x + 2 : x + blackKeyWidth / 2;
        end = endsAtEdge(semitone) ? x + static_cast<int32_t>(whiteKeyWidth) - 1
                                   : x + static_cast<int32_t>(whiteKeyWidth) - blackKeyWidth / 2;
      }
      if (keyCount[key] != rememberedCount) {
        secondColor = !secondColor;
      } else {
        start = lineEnd;  // the run goes on from the previous key's line
      }
      context.setBrushColor(secondColor ? usedKeyColor2 : usedKeyColor1);
      context.fillRect(URectCoords{left + start, top + 2, left + end, top + 5});
      // Read back only when the key just before had the same count, so it needs no reset when a
      // run ends.
      lineEnd = end;
      if (groupByCount) rememberedCount = keyCount[key];
    } else {
      // A key without zones ends a run: the next marked key starts a line of its own.
      rememberedCount = -1;
    }
    if (keyMark[key] != 0) paintMark(context, key, x);
  }
}

void KeyboardView::paintSelection(CPaintContext& context, int32_t key, int32_t x) {
  const int32_t t = markerSide();
  const int32_t d = markerShift();
  int32_t mx = 0, my = 0;
  if (KeyGeometry::isBlackKey(key)) {
    mx = x + (blackKeyWidth - t) / 2 - d + 4;
    my = blackKeyHeight - t - 3;
  } else {
    mx = x + static_cast<int32_t>((whiteKeyWidth - t) / 2) - d + 2;
    my = whiteKeyHeight - t - 3;
  }
  const int32_t left = sizeRect.left + mx, top = sizeRect.top + my;
  context.setBrushColor(kMarkerBlue);
  context.fillRect(URectCoords{left, top, left + t, top + t});
  context.setBrushColor(velocityColor(selectedVelocity));
  // One pixel up and to the left of the blue square, which therefore stays visible as an edge
  // along the right and the bottom; the blue has to be filled first.
  context.fillRect(URectCoords{left - 1, top - 1, left + t - 1, top + t - 1});
}

// paintKeys passes only keys with a nonzero mark, so whatever is below 1 here is a reset key. Mark
// 2 reads "k" below scale 0.5, "k2" below 1 and "ks2" from 1 up; mark -2 reads "r", "kr" and
// "kr2".
void KeyboardView::paintMark(CPaintContext& context, int32_t key, int32_t x) {
  const int32_t t = markerSide();
  const int32_t d = markerShift();
  const int32_t mark = keyMark[key];
  char text[16];
  const bool small = geometry.scale < 0.5, middle = geometry.scale < 1.0;
  if (small)
    std::snprintf(text, sizeof text, "%s", mark >= 1 ? "k" : "r");
  else if (mark >= 1)
    std::snprintf(text, sizeof text, middle ? "k%d" : "ks%d", mark);
  else if (middle)
    std::snprintf(text, sizeof text, "kr");
  else
    std::snprintf(text, sizeof text, "kr%d", -mark);
  int32_t mx = 0, my = 0;
  if (KeyGeometry::isBlackKey(key)) {
    context.setTextColor(kBlackKeyMarkText);
    mx = x + (blackKeyWidth - t) / 2 - d + 3;
    my = blackKeyHeight - t - 15;
  } else {
    context.setTextColor(kWhiteKeyMarkText);
    mx = x + static_cast<int32_t>((whiteKeyWidth - t) / 2) - d;
    my = blackKeyHeight - 1;
  }
  const int32_t left = sizeRect.left + mx, top = sizeRect.top + my;
  context.drawText(text, URectCoords{left, top, left + t + 2, top + t});
}
