// The parameter proxy base over a plain plug-in: clamping, the cache, deferral, re-entry, the
// brackets, the text form, names and text input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "editor/VSTParameterProxy.h"
#include "plugin/AudioEffectX.h"
#include "tests/plugin/FakeHost.h"

namespace {

// A plain plug-in of four stored parameters: the base's automation sets them, as the SDK's base
// does; texts read "v=0.50" and parse a number.
class StoredEffect final : public AudioEffectX {
 public:
  StoredEffect() : AudioEffectX(&FakeHost::audioMaster, 1, 4) {}
  void processReplacing(float**, float**, int32_t) noexcept override {}
  void setParameter(int32_t index, float value) noexcept override { values[index & 3] = value; }
  float getParameter(int32_t index) noexcept override { return values[index & 3]; }
  void getParameterDisplay(int32_t index, char* text) override { std::snprintf(text, 64, "v=%.2f", values[index & 3]); }
  bool string2parameter(int32_t index, char* text) override {
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text) return false;
    values[index & 3] = value;
    return true;
  }
  float values[4] = {};
};

class VSTParameterProxyTest : public ::testing::Test {
 protected:
  FakeHost host;
  StoredEffect effect;
};

TEST_F(VSTParameterProxyTest, ClampsCachesDefersAndDropsAReentrantChange) {
  CmRef<VSTParameterProxy> proxy(new VSTParameterProxy(&effect, 2));
  EXPECT_EQ(proxy->getFlags(), VSTParameterProxy::kInitialFlags);
  EXPECT_FLOAT_EQ(proxy->getCachedValue(), -1.0f);
  EXPECT_EQ(proxy->getMax(), 32768);
  proxy->setNormalized(1.5f);
  proxy->setNormalized(1.0f);  // the cache holds it: nothing sent
  proxy->setNormalized(-2.0f);
  proxy->setNormalized(NAN);  // taken as 0, which the cache holds
  EXPECT_EQ(host.edits, (std::vector<FakeHost::Edit>{{audioMasterAutomate, 2, 1.0f}, {audioMasterAutomate, 2, 0.0f}}));
  proxy->resetCache();
  proxy->setNormalized(0.0f);
  EXPECT_EQ(host.edits.size(), 3u);

  // The plug-in's own value is what the proxy keeps.
  effect.values[2] = 0.75f;
  EXPECT_EQ(proxy->getValue(), 24576);
  // Deferred: the cache alone, which getValue then reads.
  proxy->enableNotify(false);
  proxy->setNormalized(0.25f);
  EXPECT_EQ(host.edits.size(), 3u);
  EXPECT_FLOAT_EQ(effect.values[2], 0.75f);
  EXPECT_EQ(proxy->getValue(), 8192);
  proxy->enableNotify(true);
  EXPECT_EQ(proxy->getValue(), 24576);

  // A host that calls back into the proxy while it reports the change.
  int32_t reentered = 0;
  host.onAutomate = [&](int32_t, float) {
    ++reentered;
    proxy->setNormalized(0.9f);
  };
  proxy->setNormalized(0.5f);
  host.onAutomate = nullptr;
  EXPECT_EQ(reentered, 1);
  EXPECT_FLOAT_EQ(effect.values[2], 0.5f);
  EXPECT_FLOAT_EQ(proxy->getCachedValue(), 0.5f);

  // setValue clamps to the range; setMax halves into the default; setDefault sets it.
  proxy->setValue(40000);
  EXPECT_FLOAT_EQ(effect.values[2], 1.0f);
  proxy->setMax(101);
  int32_t fallback = 0;
  proxy->getDefault(fallback);
  EXPECT_EQ(fallback, 50);
  proxy->setDefault(7);
  proxy->getDefault(fallback);
  EXPECT_EQ(fallback, 7);
  // The brackets reach the host around the value's own.
  host.edits.clear();
  proxy->beginEdit();
  EXPECT_TRUE(proxy->isEditing());
  proxy->endEdit();
  EXPECT_EQ(host.edits, (std::vector<FakeHost::Edit>{{audioMasterBeginEdit, 2, 0.0f}, {audioMasterEndEdit, 2, 0.0f}}));
}

TEST_F(VSTParameterProxyTest, ShowsThePluginsTextOrItsNamesAndParsesThroughThePlugin) {
  CmRef<VSTParameterProxy> proxy(new VSTParameterProxy(&effect, 1));
  proxy->setNormalized(0.5f);
  CmStr text;
  proxy->toString(text);
  EXPECT_STREQ(text.text(), "v=0.50");
  host.edits.clear();
  proxy->editText("0.25");
  EXPECT_FLOAT_EQ(proxy->getCachedValue(), 0.25f);
  proxy->editText("none");  // refused: nothing changes
  EXPECT_FLOAT_EQ(effect.values[1], 0.25f);
  EXPECT_TRUE(host.edits.empty());  // the plug-in's parser sets the parameter itself

  proxy->addName("Low");
  proxy->addName("Mid");
  proxy->addName("High");
  EXPECT_EQ(proxy->getMax(), 2);
  int32_t fallback = -1;
  proxy->getDefault(fallback);
  EXPECT_EQ(fallback, 1);
  proxy->setValue(2);
  proxy->toString(text);
  EXPECT_STREQ(text.text(), "High");
  // A step with no name shows nothing.
  proxy->setMax(4);
  proxy->setValue(4);
  proxy->toString(text);
  EXPECT_STREQ(text.text(), "");

  // A copy has names of its own.
  CmRef<VSTParameterProxy> copy(static_cast<VSTParameterProxy*>(proxy->clone()));
  proxy->addName("Extra");
  EXPECT_EQ(copy->countNames(), 3);
  EXPECT_EQ(copy->getMax(), 4);
  EXPECT_EQ(copy->getTag(), 1);
  EXPECT_EQ(copy->getEffect(), &effect);
  EXPECT_TRUE(copy->isKindOf("VSTParameterProxy"));
  EXPECT_FALSE(copy->isKindOf("VstSamplerParameter"));
}

}  // namespace
