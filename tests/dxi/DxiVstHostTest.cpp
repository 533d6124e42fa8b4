// The VST host the filter plays: audioMaster answers, host identity, rates and block sizes,
// editor automation with its capture and the idle turn.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/dxi/DxiFixture.h"

namespace dxi_test {
namespace {

// Calls the host the way a plug-in does, through the callback the instrument was created with, so
// that the host has to find its own object from the effect pointer.
intptr_t ask(FakeInstrument* i, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
             float opt = 0.0f) {
  return i->master(i->effectPointer(), opcode, index, value, ptr, opt);
}

TEST(DxiVstHost, AnswersTheInstrumentAsAVersion7Host) {
  Config config;
  config.outputs = 32;
  config.uniqueId = vstFourCC('A', 'b', 'c', 'd');
  Rig rig(config);
  ASSERT_TRUE(rig.filter);
  FakeInstrument* i = rig.instrument;
  EXPECT_EQ(ask(i, audioMasterVersion), 7);
  EXPECT_EQ(ask(i, audioMasterCurrentId), vstFourCC('A', 'b', 'c', 'd'));
  // For this question 0 means connected. The value 1 asks about outputs, 0 about inputs: outputs 0
  // to 31 exist, so 32 is the first one that is not connected.
  EXPECT_EQ(ask(i, audioMasterPinConnected, 0, 1), 0);
  EXPECT_EQ(ask(i, audioMasterPinConnected, 32, 1), 1);
  EXPECT_EQ(ask(i, audioMasterPinConnected, 0, 0), 1);  // no inputs
  EXPECT_EQ(ask(i, audioMasterGetLanguage), 1);
  EXPECT_EQ(ask(i, audioMasterCanDo, 0, 0, const_cast<char*>("supplyIdle")), 1);
  EXPECT_EQ(ask(i, audioMasterCanDo, 0, 0, const_cast<char*>("sizeWindow")), 1);
  EXPECT_EQ(ask(i, audioMasterCanDo, 0, 0, const_cast<char*>("sendVstEvents")), 1);
  EXPECT_EQ(ask(i, audioMasterGetCurrentProcessLevel), 0);
  const char* directory = reinterpret_cast<const char*>(ask(i, audioMasterGetDirectory));
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(directory[0], '/');
  char path[1100] = {};
  // Until a chunk file path is set the host answers 0; afterwards it answers 1 and copies the path
  // into the instrument's buffer.
  EXPECT_EQ(ask(i, audioMasterGetChunkFile, 0, 0, path), 0);
  rig.filter->vstHost()->setChunkFilePath("/tmp/bank.fxb");
  EXPECT_EQ(ask(i, audioMasterGetChunkFile, 0, 0, path), 1);
  EXPECT_STREQ(path, "/tmp/bank.fxb");
  AEffect stray{};
  // An effect that belongs to no host gets the default 0, although index 40 lies past the 32
  // outputs of the rig's instrument, which would be told 1.
  EXPECT_EQ(DxiVstHost::audioMaster(&stray, audioMasterPinConnected, 40, 1, nullptr, 0), 0);
}

// Without version information the name comes from the program's path, with directory and extension
// removed. The questions are asked with a null effect, since an instrument may ask before it has
// one.
TEST(DxiVstHost, TheProgramWithoutVersionInformationNamesBothStrings) {
  DxiVstHost::readHostIdentity("/opt/x/Studio.bin");
  char vendor[64] = {}, product[64] = {};
  EXPECT_EQ(DxiVstHost::audioMaster(nullptr, audioMasterGetVendorString, 0, 0, vendor, 0), 1);
  EXPECT_EQ(DxiVstHost::audioMaster(nullptr, audioMasterGetProductString, 0, 0, product, 0), 1);
  EXPECT_STREQ(vendor, "Studio");
  EXPECT_STREQ(product, "Studio");
  EXPECT_EQ(DxiVstHost::audioMaster(nullptr, audioMasterGetVendorVersion, 0, 0, nullptr, 0), 1);
  DxiVstHost::readHostIdentity(("/opt/" + std::string(100, 'n') + ".exe").c_str());
  EXPECT_EQ(DxiVstHost::audioMaster(nullptr, audioMasterGetVendorString, 0, 0, vendor, 0), 1);
  // A name of 100 characters is cut to 63, which with the terminating zero fills the 64 bytes of
  // the buffer.
  EXPECT_EQ(std::strlen(vendor), 63u);
  // The identity is shared by the whole process, so the running program's own is read again for
  // the tests that follow.
  DxiVstHost::readHostIdentity("/proc/self/exe");
}

TEST(DxiVstHost, TheSameRateTwiceChangesNothing) {
  Rig rig;
  DxiVstHost* host = rig.filter->vstHost();
  host->resume();
  host->setSampleRate(48000.0f);
  host->setSampleRate(48000.0f);
  // The first call turns the running instrument off, sets the rate and turns it on again: 1 from
  // resume(), then 0 and 1. The second call adds nothing.
  EXPECT_EQ(rig.instrument->mains, (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(rig.instrument->rates, (std::vector<float>{48000.0f}));
  EXPECT_EQ(host->timeInfo().sampleRate, 48000.0);
  host->suspend();
  host->setBlockSize(512);
  host->setBlockSize(512);
  // While suspended, a new block size needs no switching: only the 0 from suspend() is added.
  EXPECT_EQ(rig.instrument->mains, (std::vector<int32_t>{1, 0, 1, 0}));
  EXPECT_EQ(rig.instrument->blockSizes, (std::vector<int32_t>{512}));
}

// The headless layer for one test, unless it runs already: a suite before may have started the
// library's application on it, which must not lose its windows under it.
struct Layer {
  // Decided before the constructor body runs and kept, so that the destructor shuts down only what
  // this object started.
  const bool started = !plat::ui::isInitialized();
  Layer() {
    if (started) {
      EXPECT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    }
  }
  ~Layer() {
    if (started) plat::ui::shutdown();
  }
};

// The editor's automation reaches the host as one capture while the mouse button is held.
TEST(DxiVstHost, EditorAutomationCapturesUntilTheButtonIsReleased) {
  // Declared before the rig and thus destroyed after it, so the layer still runs while the rig is
  // torn down.
  Layer layer;
  Rig rig;
  FakeInstrument* i = rig.instrument;
  DxiAutomation* automation = rig.filter->automation();
  // Lets the layer take in the simulated input, then empties the queue several times, because
  // dispatching a message can post further ones.
  auto pump = [] {
    plat::ui::headless::wait(5);
    plat::ui::Msg msg;
    for (int n = 0; n < 20; ++n)
      while (plat::ui::peekMessage(msg, plat::ui::Hwnd{}, 0, 0, plat::ui::PM_REMOVE)) plat::ui::dispatchMessage(msg);
  };
  plat::ui::headless::press();
  pump();
  // A negative key state means the button is down. Without it the host would have no reason to
  // hold the capture, so the test stops here if the press has not arrived.
  ASSERT_LT(plat::ui::getAsyncKeyState(plat::ui::VK_LBUTTON), 0);
  const size_t before = i->parameterSets.size();
  ask(i, audioMasterAutomate, 1, 0, nullptr, 0.25f);
  ask(i, audioMasterAutomate, 1, 0, nullptr, 0.75f);
  EXPECT_EQ(i->parameterSets.size(), before);  // reported, not set again
  EXPECT_TRUE(automation->isCaptured(1));
  EXPECT_EQ(rig.filter->vstHost()->pendingCaptureEnd(), 1);
  float v = 0.0f;
  automation->GetParam(1, &v);
  EXPECT_FLOAT_EQ(v, 0.75f);
  // An idle turn with the button still down must leave the capture open; only the turn after the
  // release ends it and sets the pending index back to -1.
  DxiVstHost::idleAll();
  EXPECT_TRUE(automation->isCaptured(1));
  plat::ui::headless::release();
  pump();
  DxiVstHost::idleAll();
  EXPECT_FALSE(automation->isCaptured(1));
  EXPECT_EQ(rig.filter->vstHost()->pendingCaptureEnd(), -1);
  // An index past the parameters goes to the instrument itself.
  ask(i, audioMasterAutomate, 9, 0, nullptr, 0.5f);
  // With explicit begin and end calls the capture follows them directly, without an idle turn.
  ask(i, audioMasterBeginEdit, 2);
  EXPECT_TRUE(automation->isCaptured(2));
  ask(i, audioMasterEndEdit, 2);
  EXPECT_FALSE(automation->isCaptured(2));
}

TEST(DxiVstHost, NeedIdleDrivesTheInstrumentUntilItIsDone) {
  Config config;
  config.idleTurns = 2;
  Rig rig(config);
  EXPECT_EQ(ask(rig.instrument, audioMasterNeedIdle), 1);
  for (int n = 0; n < 5; ++n) DxiVstHost::idleAll();
  // With idleTurns at 2 the instrument answers 1, 1 and 0. The third call ends the idling, so the
  // last two of the five turns do not reach it.
  EXPECT_EQ(rig.instrument->idleCalls, 3);
  EXPECT_FALSE(rig.filter->vstHost()->needsIdle());
}

TEST(DxiVstHost, TheIdleTimerRunsThroughTheInstrumentsIdleCall) {
  Layer layer;
  {
    Config config;
    // Large enough that the instrument keeps asking for idle time throughout the wait.
    config.idleTurns = 100;
    Rig rig(config);
    ask(rig.instrument, audioMasterNeedIdle);
    plat::ui::headless::wait(25);
    plat::ui::Msg msg;
    plat::ui::peekMessage(msg, plat::ui::Hwnd{}, 0, 0, plat::ui::PM_NOREMOVE);  // the clock moves on
    // The instrument only calls the host's idle function; its own idle call has to come back
    // through the timer. The loop ends at the first one and gives up after 40 sleeps of 5 ms.
    for (int n = 0; n < 40 && rig.instrument->idleCalls == 0; ++n) {
      plat::ui::sleep(5);
      ask(rig.instrument, audioMasterIdle);
    }
    EXPECT_GT(rig.instrument->idleCalls, 0);
  }
}

}  // namespace
}  // namespace dxi_test
