// The editor's output menu: item titles and ids for stereo, mono and 5.1 outputs, the leading
// items of each kind, and the sub-menus of one and of several surround outputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/controllers/VsOutputMenu.h"
#include "framework/app/UMenu.h"

namespace {

// "title=id" per item, "-" for a separator, "[title: ...]" for a sub-menu.
std::string describe(UMenu& menu) {
  std::string out;
  for (int32_t i = 0; i < menu.countAll(); ++i) {
    UMenuItem* item = menu.getItem(i);
    if (!out.empty()) out += " ";
    if (item->isSeparator()) {
      out += "-";
    } else if (UMenu* sub = item->getSubMenu()) {
      out += "[" + std::string(item->getItemTitle()) + ": " + describe(*sub) + "]";
    } else {
      out += std::string(item->getItemTitle()) + "=" + std::to_string(item->getItemTag());
    }
  }
  return out;
}

TEST(VarnixPlayerEditorValuesTest, OutputMenuTitlesAndIdsFollowTheOutputList) {
  struct Case {
    int32_t kind, firstId;
    VsOutputCounts counts;
    const char* expected;
  };
  const Case cases[] = {
      {3, 0, {2, 4, 1},
       "Stereo 1=0 Stereo 2=2 - Mono 1=4 Mono 2=5 Mono 3=6 Mono 4=7 - "
       "[5.1: 5.1=8 5.1 C=10 5.1 LFE=11 5.1 LsRs=12]"},
      {1, 0, {2, 4, 1},
       "Program=-1 - Stereo 1=0 Stereo 2=2 - Mono 1=4 Mono 2=5 Mono 3=6 Mono 4=7 - "
       "[5.1: 5.1=8 5.1 C=10 5.1 LFE=11 5.1 LsRs=12]"},
      {0, 0, {1, 0, 0}, "Ins.1 FX=-1 Ins.2 FX=-3 Ins.3 FX=-5 Ins.4 FX=-7 - Prog. FX=-9 - Stereo 1=0"},
      {2, 0, {1, 0, 2},
       "Stereo 1=0 - [5.1 1: 5.1 1=2 5.1 C1=4 5.1 LFE1=5 5.1 LsRs1=6] "
       "[5.1 2: 5.1 2=8 5.1 C2=10 5.1 LFE2=11 5.1 LsRs2=12]"},
      {2, 10, {0, 2, 0}, "Mono 1=10 Mono 2=11"},
      {2, 0, {0, 0, 1}, "[5.1: 5.1=0 5.1 C=2 5.1 LFE=3 5.1 LsRs=4]"},
      {1, 0, {0, 0, 0}, "Program=-1 -"},
  };
  for (const Case& c : cases) {
    UMenu menu;
    fillOutputMenu(menu, c.kind, c.firstId, nullptr, c.counts);
    EXPECT_EQ(describe(menu), c.expected) << "kind " << c.kind;
  }
}

}  // namespace
