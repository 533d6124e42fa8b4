// The library's application object: made by the first instrument, named after the product, and
// giving the host idle time through the first live instrument.
#include "player/VSTPluginApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/app/FSkinManager.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"
#include "platform/vst/VstTypes.h"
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

// The library's loops (a modal loop of the framework's, a loop of the window layer's own, as its
// menus run) lend their waits to the host through its idle call, and end as Escape would when the
// host answers that it is quitting: the dialog unanswered, the layer's loop at a WM_QUIT, which in
// a plug-in quits nothing.
TEST(VSTPluginApplication, TheLibrarysLoopsGiveTheHostItsIdleAndEndWhenTheHostQuits) {
  FakeHost host;
  AEffect* effect = host.load(&pluginEntry);
  ASSERT_NE(effect, nullptr);
  UController* controller = UController::instance;
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->getMode(), UController::kPluginMode);
  constexpr int kAnswered = 5, kCap = 500;
  int idles = 0;
  bool capped = false;
  host.onIdle = [&]() -> intptr_t {
    if (++idles == kAnswered) return kVstIdleEndYourLoops;
    // Should the answer not end the loop, the test ends it.
    if (idles == kCap) {
      capped = true;
      controller->stopModal();
      plat::ui::postQuitMessage(0);
    }
    return 0;
  };
  const struct {
    const char* name;
    std::function<void()> run;
  } loops[] = {
      {"the framework's modal loop", [&] { controller->runModal(); }},
      {"a loop of the window layer",
       [&] {
         plat::ui::LoopScope scope("a menu's loop");
         plat::ui::Msg m{};
         while (plat::ui::getMessage(m, plat::ui::Hwnd(), 0, 0)) plat::ui::dispatchMessage(m);
       }},
  };
  for (const auto& loop : loops) {
    SCOPED_TRACE(loop.name);
    idles = 0;
    capped = false;
    loop.run();
    EXPECT_FALSE(capped) << "the loop ran on through the host's quit";
    EXPECT_EQ(idles, kAnswered);
    EXPECT_FALSE(controller->isModalLoop());
    // What the loops leave behind quits nothing of the host's process.
    controller->processPendingMessages();
    EXPECT_FALSE(controller->isQuitting());
  }
  host.onIdle = nullptr;
  host.close(effect);
}

}  // namespace
