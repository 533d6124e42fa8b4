// The view tests' controller, change recorder, logging view and window fixture.
#include "tests/framework/ui/views/ViewsFixture.h"

#include "framework/ui/graphics/UDrawPort.h"

namespace views_test {

// Supplies the recording side of the view tests. A LoggingView notes the drawing, mouse, layout
// and attachment calls it gets and, except for background and border calls, passes them on to
// UView, so the log shows the order in which views were asked. ViewTest sets up a window on a
// recording device, and its fills and invalidated turn what those two collected into short strings
// to compare.
int32_t ChangeRecorder::count(const CmObject* object, int32_t code) const {
  int32_t n = 0;
  for (const Told& t : told)
    if (t.object == object && t.code == code) ++n;
  return n;
}

bool LoggingView::draw(const URectCoords& update) {
  {
    // The port is open only in this block: the clip is read while it exists, and it is gone before
    // UView::draw runs.
    UDrawPort port(*this);
    std::string line = "draw " + text(update);
    if (device) line += " clip " + text(device->clip);
    note(line);
    port.fillRect(update);
  }
  return UView::draw(update);
}

bool LoggingView::drawBackground(const URectCoords& update) {
  note("background " + text(update));
  return true;
}

bool LoggingView::mouseDown(const UPointCoords& where) {
  note("down " + text(where));
  // UView is asked first, so it sees the press even when takesPresses alone would decide the
  // answer.
  return UView::mouseDown(where) || takesPresses;
}

bool LoggingView::mouseDownOnBorder(const UPointCoords& where) {
  note("border " + text(where));
  return takesPresses;
}

bool LoggingView::mouseUp(const UPointCoords& where) {
  note("up " + text(where));
  return UView::mouseUp(where) || takesPresses;
}

bool LoggingView::sizeChanged(const URectCoords& oldBounds) {
  note("sizeChanged " + std::to_string(getWidth() - oldBounds.width()) + " " +
       std::to_string(getHeight() - oldBounds.height()));
  return UView::sizeChanged(oldBounds);
}

void LoggingView::moved() {
  note("moved");
  UView::moved();
}

void LoggingView::attached(UView* parent) {
  note("attached");
  UView::attached(parent);
}

void LoggingView::detached(UView* parent) {
  note("detached");
  UView::detached(parent);
}

void LoggingView::updateBounds() {
  const URect& f = getFrame();
  // A frame of 100 by 80 with a border of 5 gets the bounds 5 5 95 75.
  setBounds(URectCoords{border, border, f.width() - border, f.height() - border});
}

ViewTest::ViewTest() : device(new RecordingDrawDevice), window(new RecordingWindow(URectCoords{0, 0, 200, 200})) {
  window->setDrawDevice(device);
}

ViewTest::~ViewTest() {
  // The window goes before the device it draws on. The log is a member, so it outlives both
  // releases and can still take notes.
  window->release();
  device->release();
}

LoggingView* ViewTest::add(const char* name, const URectCoords& frame, UView* parent) {
  auto* view = new LoggingView(name, frame, &log);
  view->device = device;
  (parent ? parent : window)->addSubview(view);
  return view;
}

std::vector<std::string> ViewTest::fills() const {
  std::vector<std::string> out;
  for (const std::string& call : device->calls) {
    if (call.rfind("fillRect ", 0) != 0) continue;
    size_t end = 0;
    for (int32_t spaces = 0; end < call.size() && spaces < 5; ++end)
      if (call[end] == ' ') ++spaces;
    // The fifth space follows the four numbers; the cut drops it and what comes after, such as a
    // brush.
    out.push_back(call.substr(0, end - 1));
  }
  return out;
}

std::vector<std::string> ViewTest::invalidated() const {
  std::vector<std::string> out;
  for (const URectCoords& r : window->getInvalidRects()) out.push_back(text(r));
  return out;
}

}  // namespace views_test
