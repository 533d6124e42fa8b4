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
  enum Options : uint32_t { kKeepComments = 2 };

  // True when the condition names something defined.
  bool evaluateCondition(const char* condition, CmObject* second) const {
    (void)second;
    return condition != nullptr && defined.count(condition) > 0;
  }
  void define(const char* name) { defined.insert(name); }

  static uint32_t getSkinOptions() { return skinOptions(); }
  static void setSkinOptions(uint32_t options) { skinOptions() = options; }

 private:
  static uint32_t& skinOptions() {
    static uint32_t options = 0;
    return options;
  }
  std::set<std::string> defined;
};
