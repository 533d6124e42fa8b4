// The headless window layer with a messenger of the test's own, a plug-in mode controller and an
// empty command manager: what tests of commands, menus and the classes that register commands
// stand on.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "framework/app/GCommandManager.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace command_test {

class HeadlessCommandLayer : public ::testing::Test {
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

}  // namespace command_test
