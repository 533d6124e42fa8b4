// The program table's channel volume and pan values.
#include "editor/controllers/VsChannelValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/ui/views/values/ValueFormat.h"

namespace {

double decibelsOf(double gain) { return 20.0 * std::log10(gain); }
double gainOf(double decibels) { return std::pow(10.0, decibels * 0.05); }

}  // namespace

void VsChannelVolumeValue::setGain(double gain) {
  gain = std::clamp(gain, 0.0, kMaxGain);
  setNormalized(static_cast<float>(gain / kMaxGain));
}

void VsChannelVolumeValue::changeGain(double gain) {
  setGain(gain);
  tellController();
}

void VsChannelVolumeValue::toString(CmStr& text) const {
  const double gain = (maximum == minimum ? 0.0 : (value - minimum) / (maximum - minimum)) * kMaxGain;
  if (gain < 1e-7) {
    text = "-oo";
    return;
  }
  if (gain == 1.0) {
    text = "0";
    return;
  }
  const double decibels = decibelsOf(gain);
  // The sign is the decibels' own, also where the digits round to zero.
  char number[valueformat::kBufferSize] = {};
  valueformat::formatFloat(number, std::fabs(decibels), 1);
  char buffer[valueformat::kBufferSize + 2] = {};
  std::snprintf(buffer, sizeof buffer, "%s%s", decibels < 0 ? "-" : "+", number);
  text = buffer;
}

void VsChannelVolumeValue::editText(const char* text) {
  double decibels = 0;
  if (!text || !valueformat::scanFloat(text, decibels)) return;
  changeGain(gainOf(decibels));
}

void VsChannelVolumeValue::decrement() {
  const double gain = getGain();
  if (gain < 0.0001) {
    changeGain(0.0);
    return;
  }
  const double step = gain < 0.05 ? 10.0 : gain <= 0.101 ? 1.0 : 0.1;
  changeGain(gainOf(decibelsOf(gain) - step));
}

void VsChannelVolumeValue::increment() {
  const double gain = std::max(getGain(), 0.00001);
  const double step = gain < 0.05 ? 10.0 : gain < 0.1 ? 1.0 : 0.1;
  changeGain(gainOf(decibelsOf(gain) + step));
}

void VsChannelPanValue::toString(CmStr& text) const {
  // In the value's own precision, so the stored 48 and 52 still read as the centre.
  const float position = maximum == minimum ? 0.0f : (value - minimum) / (maximum - minimum);
  char buffer[16] = {};
  if (position >= 0.48f && position <= 0.52f)
    std::snprintf(buffer, sizeof buffer, "<C>");
  else if (position < 0.5)
    std::snprintf(buffer, sizeof buffer, "L%2d", static_cast<int>(0.5 + (0.5 - static_cast<double>(position)) * 128));
  else
    std::snprintf(buffer, sizeof buffer, "R%2d", static_cast<int>(0.5 + (static_cast<double>(position) - 0.5) * 128));
  text = buffer;
}

void VsChannelPanValue::editText(const char* text) {
  if (!text || !*text) return;
  // The centre is a word of its own ("C", "c", the shown "<C>", "Centre"): a C inside another
  // word is no instruction, so such a text reads as one without a number.
  const char* start = text;
  while (*start == ' ' || *start == '<') ++start;
  double position = 0.5;
  if (*start == 'C' || *start == 'c') {
    position = 0.5;
  } else {
    const char* right = std::strpbrk(text, "Rr");
    const char* left = right ? nullptr : std::strpbrk(text, "Ll");
    const bool toLeft = left != nullptr;
    const char* number = right ? right + 1 : left ? left + 1 : text;
    double steps = 0;
    if (!valueformat::scanFloat(number, steps)) return;
    position = toLeft ? 0.5 - steps / 128.0 : 0.5 + steps / 128.0;
  }
  setNormalized(static_cast<float>(std::clamp(position, 0.0, 1.0)));
  tellController();
}
