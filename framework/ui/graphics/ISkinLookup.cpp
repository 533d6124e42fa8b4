// The process-wide skin lookup seam.
#include "framework/ui/graphics/ISkinLookup.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
ISkinLookup* installedLookup = nullptr;
// The list is built on first use, so a static object in another file can register before this
// file's own statics are set up.
std::vector<IDescriptionListener*>& listeners() {
  static std::vector<IDescriptionListener*> list;
  return list;
}
}  // namespace

ISkinLookup* ISkinLookup::get() { return installedLookup; }

ISkinLookup* ISkinLookup::install(ISkinLookup* lookup) { return std::exchange(installedLookup, lookup); }

void ISkinLookup::addDescriptionListener(IDescriptionListener* listener) {
  // Duplicates are not filtered: a listener added twice is told twice, and one removal drops both
  // entries.
  if (listener) listeners().push_back(listener);
}

void ISkinLookup::removeDescriptionListener(IDescriptionListener* listener) {
  auto& list = listeners();
  list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

void ISkinLookup::notifyDescriptionChanged() {
  // A copy: a listener may go while it is told.
  const std::vector<IDescriptionListener*> told = listeners();
  // The live list is searched before each call, so a listener removed meanwhile is skipped; one
  // added meanwhile waits for the next notification.
  for (IDescriptionListener* l : told)
    if (std::find(listeners().begin(), listeners().end(), l) != listeners().end()) l->descriptionChanged();
}
