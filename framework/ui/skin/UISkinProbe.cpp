// UISkinProbe: the values it makes and the listing of a built tree.
#include "framework/ui/skin/UISkinProbe.h"

#include <cstdio>

#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/UValueKinds.h"

UISkinProbe::~UISkinProbe() {
  // Gives back the one reference the map took over from each value's creation.
  for (auto& [name, value] : values) value->release();
}

UValue* UISkinProbe::findValue(const char* name) {
  const std::string key = name != nullptr ? name : "";
  // Recorded before the lookup, so a repeated question is listed again. A null name is kept and
  // answered as the empty one. The caller borrows the returned value, as the map keeps the
  // reference.
  askedValues.push_back(key);
  auto found = values.find(key);
  if (found != values.end()) return found->second;
  UValue* value = new UIntValue(0, 100);
  values.emplace(key, value);
  return value;
}

bool UISkinProbe::testCondition(const char* name) { return name != nullptr && conditions.count(name) != 0; }

const char* UISkinProbe::nameOf(const UValue* value) const {
  // Compares addresses, one value after the other; the name returned belongs to the map and lasts
  // as long as the probe's entry.
  for (const auto& [name, own] : values)
    if (own == value) return name.c_str();
  return nullptr;
}

void UISkinProbe::listTree(const UView& view, const UISkinProbe* probe, std::string& out, int depth) {
  const URect& f = view.getFrame();
  // Four 32-bit numbers of at most 11 characters, a blank, three commas and the terminator need 49
  // bytes, so the text fits.
  char frame[64];
  std::snprintf(frame, sizeof frame, " %d,%d,%d,%d", f.left, f.top, f.right, f.bottom);
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += view.getClassName();
  out += frame;
  if (auto* control = dynamic_cast<const UControl*>(&view); control != nullptr && probe != nullptr) {
    if (const char* name = probe->nameOf(control->getValue())) {
      out += " value=";
      out += name;
    }
  }
  if (view.getName() != nullptr && view.getName()[0] != '\0') {
    out += " title=\"";
    out += view.getName();
    out += "\"";
  }
  out += "\n";
  for (const UView* subview : view.getSubviews()) listTree(*subview, probe, out, depth + 1);
}
