// A player made through the library entry and started by the fake host, for the editor's tests,
// and the end of the library with the test program.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "editor/VarnixPlayerEditor.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/ui/windows/UChildWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "plugin/AudioEffect.h"
#include "plugin/PluginEntry.h"
#include "plugin/SamplerInstrument.h"
#include "tests/plugin/FakeHost.h"
#include "tests/plugin/LibraryEnd.h"

namespace editor_fixture {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// A player made through the library entry and started, with the answers its host gives.
struct Player {
  explicit Player(const std::map<std::string, intptr_t>& replies = {}) {
    // A suite before this one may have ended the window layer under the library's application,
    // which stays for the process: the layer starts again with the editor's window class. Before
    // the library's start its own hook registers the class; registered twice, the hook would fail
    // and stop the start-up hooks after it.
    if (!ui::isInitialized()) {
      EXPECT_TRUE(ui::init(ui::BackendKind::Headless));
      if (FInitializer::wasStarted()) UChildWindow::registerChildWindowClass();
    }
    host.canDoReplies = replies;
    // Room for every call a test records: the audio thread must not grow the record.
    host.calls.reserve(1 << 18);
    effect = host.load(&pluginEntry);
    instrument = effect ? dynamic_cast<SamplerInstrument*>(static_cast<AudioEffect*>(effect->object)) : nullptr;
    if (effect) host.start(effect, 44100.0f, 256);
    editor = instrument ? dynamic_cast<VarnixPlayerEditor*>(instrument->getEditorInterface()) : nullptr;
  }
  ~Player() {
    if (effect) host.close(effect);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // A window of the host's, as it hands the editor for its parent.
  void* hostWindow() {
    if (!parent) parent = hl::hostWindow(ui::Rect{100, 100, 1000, 700}, "HostEditorFrame");
    return reinterpret_cast<void*>(hl::nativeIdOf(parent));
  }
  intptr_t open() { return host.dispatch(effect, effEditOpen, 0, 0, hostWindow()); }
  void close() { host.dispatch(effect, effEditClose); }
  void idle(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      FMessage message("Idle");
      editor->handleMessage(message);
    }
  }

  FakeHost host;
  AEffect* effect = nullptr;
  SamplerInstrument* instrument = nullptr;
  VarnixPlayerEditor* editor = nullptr;
  ui::Hwnd parent;
};

}  // namespace editor_fixture
