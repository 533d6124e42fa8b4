// The titles of the items the last popup menu was given, hidden ones left out (separators
// "~-~"): what a test reads of a popup that the window layer draws itself.
#pragma once

#include <string>
#include <vector>

#include "framework/app/UMenu.h"

namespace command_test {

inline std::vector<std::string>& lastPopupItems() {
  static std::vector<std::string> titles;
  return titles;
}

inline void recordPopupItems(const UMenu& menu) {
  std::vector<std::string>& titles = lastPopupItems();
  titles.clear();
  for (int32_t i = 0; i < menu.countItems(); ++i) {
    const UMenuItem* item = menu.itemAt(i);
    if (!item->isHidden()) titles.emplace_back(item->getTitle().text());
  }
}

// Every test program that reads the titles listens from its start.
inline const bool recordingPopupItems = (UMenu::popupListener = &recordPopupItems, true);

}  // namespace command_test
