// The headless layer with a messenger of the test's own, a controller and an empty command
// manager, for the fixtures of the skin classes above the application.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "framework/app/GCommandManager.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/windows/platform/UController.h"
#include "platform/ui/Window.h"

namespace skin_upper_test {

class HeadlessLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    previousMessenger = std::exchange(FMessenger::instance, &messenger);
    controller = new UController(UController::kPluginMode);
    GCommandManager::instance().reset();
  }
  void TearDown() override {
    GCommandManager::instance().reset();
    delete controller;
    FMessenger::instance = previousMessenger;
    plat::ui::shutdown();
  }

  FMessenger messenger;
  FMessenger* previousMessenger = nullptr;
  UController* controller = nullptr;
};

}  // namespace skin_upper_test
