// What the display tests share: the calls a view makes when drawn on a recording device, and the
// texts and places of the strings among them.
#pragma once

#include <string>
#include <vector>

#include "framework/ui/views/tree/UView.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace display_test {

inline std::vector<std::string> recordedDrawing(UView& view) {
  graphics_test::RecordingDrawDevice device;
  view.setDrawDevice(&device);
  view.draw(view.getSizeRect());
  view.setDrawDevice(nullptr);
  return device.calls;
}

// The calls that start with `kind`, cut before ` cutAt` when given (e.g. the brush of a fill).
inline std::vector<std::string> recordedCallsOf(UView& view, const std::string& kind, const char* cutAt = nullptr) {
  std::vector<std::string> out;
  for (const std::string& call : recordedDrawing(view))
    if (call.rfind(kind, 0) == 0) out.push_back(cutAt ? call.substr(0, call.find(cutAt)) : call);
  return out;
}

// Each drawn string as "'text' x y", without its colour.
inline std::vector<std::string> drawnStrings(UView& view) {
  std::vector<std::string> out;
  for (const std::string& call : recordedCallsOf(view, "drawString ")) out.push_back(call.substr(11, call.rfind(' ') - 11));
  return out;
}

}  // namespace display_test
