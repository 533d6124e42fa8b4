// What the preference tests share: application state behind link functions, null-terminated
// folder paths, and a fixture with a fresh manager over the headless window layer whose message
// popups it reads.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/workbench/GPreference.h"
#include "framework/app/UTranslator.h"
#include "framework/workbench/GPreferenceManager.h"
#include "framework/workbench/ULanguagePreference.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessenger.h"
#include "framework/editing/GTree.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/controls/UValueBox.h"
#include "framework/ui/widgets/UPathSelector.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/UPopupWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace pref_test {

// Supplies preference tests with a small state to link values to and a fixture that registers
// preferences with a fresh manager. A value's tag selects the field of app that linkState copies,
// and each call is recorded there. SetUp resets app, the commands and the stored group before
// creating the manager, so tests do not see each other's changes. TearDown releases the manager
// before it puts the previous messenger back.
constexpr const char* kGroup = "PreferenceTest";

// The application state the link functions carry values into and out of.
struct AppState {
  int32_t dragDelay = 200;
  std::string userName = "nobody";
  float zoom = 1.5f;
  std::vector<std::pair<int32_t, int32_t>> calls;  // (tag, direction)
};
// Inline, so all sources that include this header share one object.
inline AppState app;

// Direction 0 loads the value from app, and any other direction stores it back. With tag 1,
// direction 0 gives the value 200 from a fresh state.
inline void linkState(UValue* value, int32_t direction) {
  // Recorded before the switch, so calls with an unknown tag are counted too.
  app.calls.emplace_back(value->getTag(), direction);
  switch (value->getTag()) {
    case 1:
      if (direction == 0)
        value->setValue(app.dragDelay);
      else
        app.dragDelay = value->getValue();
      break;
    case 2:
      if (direction == 0) {
        // The cast is unchecked: a value with tag 2 must be a UStringValue.
        static_cast<UStringValue*>(value)->setText(app.userName.c_str());
      } else {
        CmStr text;
        value->toString(text);
        app.userName = text.text();
      }
      break;
    case 3:
      if (direction == 0)
        value->setValueFloat(app.zoom, false);
      else
        app.zoom = value->getValueFloat();
      break;
    default:
      break;
  }
}

using Path = std::vector<const char*>;
// A null-terminated path.
inline Path path(std::initializer_list<const char*> names) {
  // Copies the pointers, not the characters, so the names must outlive the path, as literals do.
  Path out(names);
  out.push_back(nullptr);
  return out;
}

class Preferences : public native_window_test::NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    // The old messenger is kept, because the global pointer must not be left on this member once
    // the fixture is gone.
    previousMessenger = std::exchange(FMessenger::instance, &messenger);
    GCommandManager::instance().reset();
    FDefaultPool::instance()->removeDefaults(kGroup);
    app = AppState();
    manager = new GPreferenceManager;
    ASSERT_EQ(GPreferenceManager::instance(), manager);
  }
  void TearDown() override {
    // Drops the fixture's reference. The check below fails if something still holds the manager.
    cmRelease(manager);
    EXPECT_EQ(GPreferenceManager::instance(), nullptr);
    FDefaultPool::instance()->removeDefaults(kGroup);
    GCommandManager::instance().reset();
    FMessenger::instance = previousMessenger;
    NativeWindowTest::TearDown();
  }

  FDefaults* group() { return FDefaultPool::instance()->getDefaults(kGroup, 0, false); }
  // Passes only the folder's data pointer, so the folder must end in null, as path() makes it.
  // Returns null when the manager refuses the preference.
  GPreferenceValue* addSwitch(const char* name, const Path& folder, bool on = false) {
    auto* value = new UValue;
    value->setValue(on ? 1 : 0);
    auto* preference = new GPreferenceValue(GPreferenceValue::kSwitch, name, value);
    return manager->addPreference(preference, folder.data(), nullptr) ? preference : nullptr;
  }
  // The text of the message popup on show, and how long it stays; empty when none shows.
  std::pair<std::string, int32_t> shownMessage() {
    // Looks at the front popup only. The cast gives null both for no window and for one of another
    // class.
    auto* popup = dynamic_cast<UPopupWindow*>(UDesktop::getDesktop()->getPopupPlane()->getFront());
    if (!popup || !popup->getFirstSubview()) return {"", 0};
    return {popup->getFirstSubview()->getName(), popup->getAutoCloseInterval()};
  }
  void closeMessages() { UDesktop::getDesktop()->closeWindowsOfClass("UPopupWindow"); }

  FMessenger messenger;
  FMessenger* previousMessenger = nullptr;
  GPreferenceManager* manager = nullptr;
};


}  // namespace pref_test
