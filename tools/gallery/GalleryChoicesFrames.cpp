// The frames part of the "choices" page: a frame of every named style, each titled with its
// keyword and holding a caption, and a tab view whose last title is too long for its tab.
#include <cstdint>

#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/ui/widgets/UTabView.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {

void buildChoicesFrames(UView& parent, const UPointCoords& at) {
  const int32_t x0 = at.x, y0 = at.y;
  parent.addSubview(new Backdrop(URectCoords{x0, y0, x0 + kChoicesFramesWidth, y0 + kChoicesFramesHeight}, 0x404858,
                                 0x404858));
  constexpr int32_t kCellWidth = 110, kCellHeight = 50, kCellStep = 120, kRowStep = 60;
  int32_t cell = 0;
  for (const UFrameStyleWord& row : kFrameStyleWords) {
    const int32_t x = x0 + 10 + (cell % 3) * kCellStep, y = y0 + 10 + (cell / 3) * kRowStep;
    auto* frame = new UFrame(URectCoords{x, y, x + kCellWidth, y + kCellHeight}, row.style, row.word);
    if (row.style == UFrame::kSolidRect) frame->setBrush(UBrush(UColor(0x5070A0)));
    if (row.style == UFrame::kFrameRect) frame->setBrush(UBrush(UColor(0xE0C040)));
    const URect content(frame->getBounds());
    frame->addSubview(new ULabel(URectCoords{0, content.height() - 16, content.width(), content.height() - 2}, row.word, 0, 0));
    parent.addSubview(frame);
    ++cell;
  }
  const int32_t ty = y0 + 10 + 3 * kRowStep;
  auto* tabs = new UTabView(URectCoords{x0 + 10, ty, x0 + kChoicesFramesWidth - 10, ty + 30}, 0);
  parent.addSubview(tabs);
  for (const char* title : {"Voice", "Effects", "A title much too long for its tab"})
    tabs->addSubview(new UView(URectCoords{0, 0, 1, 1}, title));
  tabs->setActivePane(1);
}

}  // namespace gallery
