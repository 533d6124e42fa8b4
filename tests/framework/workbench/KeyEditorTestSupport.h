// What the key command editor tests share: the headless window layer with a messenger of the
// test's own, an empty registry with a few commands and their keys, scripted alerts, and one
// menu of those commands that the registry's shortcut updates walk.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace key_editor_test {

inline UKeyCode key(const char* text) {
  UKeyCode out;
  out.fromString(text, false);
  return out;
}

inline std::string text(const UKeyCode& code) {
  CmStr out;
  code.toString(out, false);
  return out.text();
}

class KeyEditors : public native_window_test::NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    UScheme::loadProcessDefaults();  // the system's colours: texts, fields and lists differ
    previousMessenger = std::exchange(FMessenger::instance, &messenger);
    GCommandManager::instance().reset();
    GCommandManager::lastCommand() = GCommand();
    UKeyCode::loadTranslatedNames();
    // Save: Ctrl+S and F2; Undo: Ctrl+Z and Alt+Backspace; Redo: Ctrl+Y (defaults Ctrl+Y, Ctrl+Shift+Z).
    command("File", "Save", {"Ctrl+S"}, {"Ctrl+S", "F2"});
    command("File", "Open", {"Ctrl+O"}, {"Ctrl+O"});
    command("Edit", "Undo", {"Ctrl+Z"}, {"Ctrl+Z", "Alt+Backspace"});
    command("Edit", "Redo", {"Ctrl+Y", "Ctrl+Shift+Z"}, {"Ctrl+Y"});
    menu = new UMenu("Test");
    for (const char* name : {"Save", "Open"}) menu->addCommand("File", name);
    for (const char* name : {"Undo", "Redo"}) menu->addCommand("Edit", name);
    shownMenu = menu;
    GCommandManager::setMenuBarWalker([](void (*visit)(UMenu&, void*), void* context) { visit(*shownMenu, context); });
  }
  void TearDown() override {
    GCommandManager::setMenuBarWalker(nullptr);
    shownMenu = nullptr;
    menu->release();
    messenger.discardPending();
    GCommandManager::instance().reset();
    GCommandManager::lastCommand() = GCommand();
    FMessenger::instance = previousMessenger;
    NativeWindowTest::TearDown();
  }

  GCommandManager& manager() { return GCommandManager::instance(); }
  void command(const char* category, const char* name, std::vector<const char*> defaults,
               std::vector<const char*> keys) {
    GCommand* made = manager().registerCommand(category, name, nullptr, name);
    ASSERT_NE(made, nullptr);
    for (const char* k : defaults) made->addDefaultKey(key(k));
    for (const char* k : keys) manager().addKeyCommand(category, name, key(k));
  }
  // The command's keys in registry order, in English.
  std::vector<std::string> keysOf(const char* category, const char* name) {
    std::vector<GKeyCommand*> found;
    manager().findKeyCommands(category, name, found);
    std::vector<std::string> out;
    for (GKeyCommand* entry : found) out.push_back(text(entry->keyCode()));
    return out;
  }
  // What the test menu shows beside the command; empty without a shortcut.
  std::string menuKeyOf(const char* category, const char* name) {
    for (int32_t i = 0; i < menu->countItems(); ++i) {
      UMenuItem* item = menu->itemAt(i);
      auto* target = dynamic_cast<GCommand*>(item->getTarget());
      if (!target || !target->matches(category, name)) continue;
      UKeyCode shown;
      return item->getKeyCode(shown) ? text(shown) : std::string();
    }
    return "missing";
  }

  FMessenger messenger;
  FMessenger* previousMessenger = nullptr;
  ScriptedAlerts alerts;
  UMenu* menu = nullptr;
  inline static UMenu* shownMenu = nullptr;
};

}  // namespace key_editor_test
