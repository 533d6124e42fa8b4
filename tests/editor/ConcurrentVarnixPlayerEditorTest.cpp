// The editor on a thread of its own, as a host with a GUI thread runs it: the audio thread plays
// notes, pedals, pitch bends and a controller driving a part parameter, the creating thread asks
// for parameters and restores a chunk, and the editor idles on its own thread. What the audio
// thread told it arrives whole; what the editor does, it does on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "editor/VSTParameterProxy.h"
#include "editor/VarnixPlayerEditor.h"
#include "editor/VstSamplerParameter.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/windows/controller/UController.h"
#include "plugin/MidiControllerMap.h"
#include "tests/common/TestFolders.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/editor/PlayerFixture.h"

namespace {

using editor_fixture::Player;
namespace ui = plat::ui;

// Counts what reaches the editor's dependents and its values' changes off its own thread.
class ThreadCheckedEditor : public VarnixPlayerEditor {
 public:
  using VarnixPlayerEditor::VarnixPlayerEditor;
  void changed(int32_t code) override {
    if (!onEditorThread()) elsewhere.fetch_add(1);
    VarnixPlayerEditor::changed(code);
  }
  void update(CmObject* sender, int32_t code) override {
    if (!onEditorThread()) elsewhere.fetch_add(1);
    VarnixPlayerEditor::update(sender, code);
  }
  std::atomic<int32_t> elsewhere{0};
};

// A view of a proxy: how often it was told of a change, and whether ever off the editor's thread.
class ProxyWatcher final : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(ProxyWatcher, CmObject)
  explicit ProxyWatcher(VarnixEditor& editor) : editor(editor) {}
  CmObject* clone() const override { return nullptr; }
  void update(CmObject*, int32_t) override {
    told.fetch_add(1);
    if (!editor.onEditorThread()) elsewhere.fetch_add(1);
  }
  VarnixEditor& editor;
  std::atomic<int32_t> told{0};
  std::atomic<int32_t> elsewhere{0};
};

TEST(ConcurrentVarnixPlayerEditor, TheAudioThreadsNoticesReachTheEditorOnItsOwnThread) {
  Player player;
  SamplerInstrument* instrument = player.instrument;
  ASSERT_NE(instrument, nullptr);
  ASSERT_TRUE(instrument->setOptionByName("receiveMidiController", true));
  // Controller 21 drives part parameter 1 (pan) of the channel's part.
  MidiControllerMap::shared().assignController(1, 21);
  instrument->setCurrentPart(0);
  // A zone over every key, so that the part has a pan for the controller to move.
  const std::string tone =
      sample_files::writeSample(testing_support::makeTempFolder("concurrent-editor") + "/tone", sample_files::sine(4410));
  ASSERT_FALSE(tone.empty());
  ASSERT_EQ(player.host.dispatch(player.effect, effVendorSpecific, vstFourCC('q', 'k', 'R', 'b'),
                                 vstFourCC('L', 'o', 'a', 'd'), const_cast<char*>(tone.c_str())),
            1);
  ASSERT_NE(instrument->currentZone(), nullptr);
  void* chunk = nullptr;
  const intptr_t chunkSize = player.host.dispatch(player.effect, effGetChunk, 0, 0, &chunk);
  ASSERT_GT(chunkSize, 0);
  const std::vector<char> saved(static_cast<char*>(chunk), static_cast<char*>(chunk) + chunkSize);
  void* parent = player.hostWindow();

  ThreadCheckedEditor editor(instrument);
  FValueTable& values = editor.getValues();

  std::atomic<bool> opened{false};
  std::atomic<bool> othersDone{false};
  std::atomic<bool> openedOnItsThread{false};
  // The proxy the page shows pan through, made (as every proxy) on the editor's thread.
  VSTParameterProxy* pan = nullptr;
  ProxyWatcher panWatcher(editor);
  std::atomic<float> panShown{-1.0f};
  std::thread gui([&] {
    openedOnItsThread.store(editor.open(parent));
    pan = editor.getParameterValue(129);
    if (pan) pan->addDependent(&panWatcher);
    opened.store(true);
    const auto pass = [&] {
      editor.idle();
      FMessage tick("Idle");
      editor.handleMessage(tick);
    };
    while (!othersDone.load()) {
      pass();
      std::this_thread::yield();
    }
    // What the others handed over before they ended, however many passes a busy machine takes
    // to work through it: until the editor shows the last word on the keys and pedals (a minute
    // ends only a hung run), then a few more for anything still on its way.
    const auto settled = [&] {
      return editor.countPressedKeys() == 20 && values.getIntByTag(VarnixEditor::kTagSustainPedal) == 1 &&
             values.getIntByTag(VarnixEditor::kTagSoftPedal) == 1;
    };
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!settled() && std::chrono::steady_clock::now() < cap) pass();
    for (int32_t i = 0; i < 4; ++i) pass();
    if (pan) {
      panShown.store(pan->getNormalized());
      pan->removeDependent(&panWatcher);
    }
    editor.close();  // the page's proxies go with it
  });
  while (!opened.load()) std::this_thread::yield();

  std::atomic<bool> restored{false};
  std::atomic<int32_t> lastPan{-1};
  std::thread audio([&] {
    // While the chunk is restored: pitch bends and the controller on the part parameter (blocks
    // held by the restore drop theirs).
    for (int32_t round = 0; round < 40 || !restored.load(); ++round) {
      player.host.sendMidi(player.effect, {{0, 0xE0, 0, static_cast<uint8_t>(round % 128)}});
      player.host.sendMidi(player.effect, {{0, 0xB0, 21, static_cast<uint8_t>(round % 128)}});
      player.host.processBlock(player.effect, 64);
    }
    // Then notes and pedals, once the editor took what the restore told it.
    while (FMessenger::instance->hasPending(static_cast<CmObject*>(&editor))) std::this_thread::yield();
    for (int32_t round = 0; round < 40; ++round) {
      const uint8_t key = static_cast<uint8_t>(40 + round);
      player.host.sendMidi(player.effect, {{0, 0x90, key, 100}});
      // Every other note is released again: keys 40, 42, ... stay down.
      if (round % 2 == 1) player.host.sendMidi(player.effect, {{0, 0x80, key, 0}});
      player.host.sendMidi(player.effect, {{0, 0xB0, 64, static_cast<uint8_t>(round % 2 ? 0 : 127)}});
      player.host.processBlock(player.effect, 64);
    }
    // The last word on each: sustain down, the soft pedal down.
    // A block that ended the loop may have run while the restore held the instrument: the
    // controller's last move comes after it.
    player.host.sendMidi(player.effect, {{0, 0xB0, 64, 127}, {0, 0xB0, 67, 127}, {0, 0xB0, 21, 106}});
    player.host.processBlock(player.effect, 64);
    lastPan.store(106);
  });
  std::thread creator([&] {
    float sum = 0.0f;
    for (int32_t i = 0; i < 200; ++i) sum += player.host.getParameter(player.effect, 128 + (i % 237));
    EXPECT_GE(sum, 0.0f);
    std::vector<char> copy = saved;
    EXPECT_EQ(player.host.dispatch(player.effect, effSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data()), 1);
    restored.store(true);
  });
  audio.join();
  creator.join();
  othersDone.store(true);
  gui.join();

  EXPECT_TRUE(openedOnItsThread.load()) << "the first open binds the editor to its thread";
  for (int32_t key = 40; key < 80; ++key)
    EXPECT_EQ(editor.isKeyPressed(key), (key - 40) % 2 == 0) << "key " << key;
  EXPECT_EQ(editor.countPressedKeys(), 20);
  EXPECT_EQ(values.getIntByTag(VarnixEditor::kTagSustainPedal), 1);
  EXPECT_EQ(values.getIntByTag(VarnixEditor::kTagSoftPedal), 1);
  EXPECT_EQ(editor.elsewhere.load(), 0) << "the editor ran on another thread";
  // The last controller value, sent after the restore ended, is the part's pan and the proxy's.
  ASSERT_NE(pan, nullptr);
  ASSERT_GE(lastPan.load(), 0);
  const float expectedPan = MidiControllerMap::controllerValue(lastPan.load());
  EXPECT_FLOAT_EQ(instrument->getParameter(128 + 1), expectedPan);
  EXPECT_FLOAT_EQ(panShown.load(), expectedPan);
  EXPECT_GT(panWatcher.told.load(), 0) << "the controller's moves reached the proxy's views";
  EXPECT_EQ(panWatcher.elsewhere.load(), 0) << "the proxy told its views off the editor's thread";

  // The window layer goes back to the test's thread.
  EXPECT_TRUE(ui::adoptOwnerThread());
  if (UController* controller = UController::instance) controller->adoptThread();
}

}  // namespace
