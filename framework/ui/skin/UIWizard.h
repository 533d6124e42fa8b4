// UIWizard: builds views from the skin description; here only its conditions and the
// process-wide skin options word.
// Stand-in until the skins and UI description subsystem is built.
#pragma once

#include <cstdint>
#include <set>
#include <string>

class CmObject;

class UIWizard {
 public:
  // Skin option bits.
  // Skin option bits: comments become nodes (1), resources and templates stay sorted by name (3).
  enum Options : uint32_t { kKeepComments = 2, kSortedSections = 8, kDefaultOptions = 29 };

  // True when the condition names something defined.
  bool evaluateCondition(const char* condition, CmObject* second) const {
    (void)second;
    return condition != nullptr && defined.count(condition) > 0;
  }
  void define(const char* name) { defined.insert(name); }

  // The wizard whose description lookups and conditions use; null while none is active.
  static UIWizard* getActive() { return activeWizard(); }
  static void setActive(UIWizard* wizard) { activeWizard() = wizard; }

  static uint32_t getSkinOptions() { return skinOptions(); }
  static void setSkinOptions(uint32_t options) { skinOptions() = options; }

 private:
  static uint32_t& skinOptions() {
    static uint32_t options = kDefaultOptions;
    return options;
  }
  static UIWizard*& activeWizard() {
    static UIWizard* wizard = nullptr;
    return wizard;
  }
  std::set<std::string> defined;
};
