// The library's application object: made by the first instrument, named after the product, and
// giving the host idle time through the first live instrument.
#include "player/VSTPluginApplication.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/app/FSkinManager.h"
#include "plugin/AudioEffect.h"
#include "plugin/PluginEntry.h"
#include "tests/plugin/FakeHost.h"

namespace {

TEST(VSTPluginApplication, IdleReachesTheHostThroughTheFirstLiveInstrument) {
  FakeHost host;
  AEffect* first = host.load(&pluginEntry);
  AEffect* second = host.load(&pluginEntry);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  VSTPluginApplication* application = pluginApplication();
  ASSERT_NE(application, nullptr);
  EXPECT_EQ(UApplication::instance, application);
  EXPECT_TRUE(application->isKindOf("UPluginApplication"));
  EXPECT_TRUE(application->isKindOf("UApplication"));
  EXPECT_TRUE(application->isClass("VSTPluginApplication"));
  EXPECT_STREQ(application->getName(), productName());
  EXPECT_TRUE(application->isStarted());
  // The start-up made the skins manager and scanned the library's skins folder for the
  // instrument's own skin.
  ASSERT_NE(application->getSkinManager(), nullptr);
  EXPECT_EQ(std::string(application->getSkinManager()->getDefaultSkinPath().getName().text()),
            VSTPluginApplication::kSkinName);

  // Every other test closes the instruments it opens, so these two are the live ones.
  ASSERT_EQ(application->countPlugins(), 2);
  EXPECT_EQ(application->pluginAt(0)->getAeffect(), first);
  EXPECT_EQ(application->pluginAt(1)->getAeffect(), second);

  application->idleHost();
  ASSERT_EQ(host.countOf(audioMasterIdle), 1);
  EXPECT_EQ(host.lastOf(audioMasterIdle)->effect, first);
  host.close(first);
  application->idleHost();
  ASSERT_EQ(host.countOf(audioMasterIdle), 2);
  EXPECT_EQ(host.lastOf(audioMasterIdle)->effect, second);
  host.close(second);
  EXPECT_EQ(application->countPlugins(), 0);
  application->idleHost();  // nobody left to ask
  EXPECT_EQ(host.countOf(audioMasterIdle), 2);
}

}  // namespace
