// The host automates from its own thread while the streaming thread renders: segments added and
// flushed and values set against the change times and their application.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/dxi/DxiFixture.h"

namespace dxi_test {
namespace {

TEST(ConcurrentDxiAutomation, HostEnvelopesChangeWhileTheStreamApplies) {
  Rig rig;
  ASSERT_TRUE(rig.filter);
  ASSERT_EQ(rig.connectInput(), S_OK);
  rig.connectOutput(0);
  ASSERT_EQ(rig.run(), S_OK);
  DxiAutomation* automation = rig.filter->automation();
  std::atomic<bool> hostDone{false};
  std::atomic<int> samples{0};
  std::thread host([&] {
    for (int round = 0; round < 300; ++round) {
      const REFERENCE_TIME at = round * 230000LL;
      const MP_ENVELOPE_SEGMENT s{at, at + 460000, 0.0f, 1.0f, MP_CURVE_LINEAR, 0};
      automation->AddEnvelope(round % 4, 1, &s);
      automation->SetParam((round + 1) % 4, 0.25f);
      if (round % 7 == 0) automation->FlushEnvelope(DWORD_ALLPARAMS, 0, at);
    }
    hostDone = true;
  });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((!hostDone || samples < 20) && std::chrono::steady_clock::now() < limit) {
    ASSERT_EQ(rig.source->pushSample(), S_OK);
    ++samples;
  }
  host.join();
  ASSERT_TRUE(hostDone);
  // Afterwards one segment over everything: the stream applies its value.
  ASSERT_EQ(automation->FlushEnvelope(DWORD_ALLPARAMS, 0, INT64_MAX), S_OK);
  const REFERENCE_TIME now = rig.filter->streamPosition() * 10000000LL / 44100;
  const MP_ENVELOPE_SEGMENT hold{now, now + 100000000LL, 0.8f, 0.8f, MP_CURVE_JUMP, 0};
  ASSERT_EQ(automation->AddEnvelope(0, 1, &hold), S_OK);
  ASSERT_EQ(rig.source->pushSample(), S_OK);
  EXPECT_FLOAT_EQ(rig.instrument->values[0], 0.8f);
}

}  // namespace
}  // namespace dxi_test
