// What each side of the bridge takes from the other process, through the fuzz target's own
// entry: its seeds as they are, cut short, and grown beyond what the peer may claim.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/common/TestFolders.h"
#include "tests/fuzz/ReWirePeerDataFuzz.h"

namespace {

namespace pd = rewire_peer_data;
namespace rw = plat::rewire;

std::map<std::string, std::vector<uint8_t>> seeds() {
  std::map<std::string, std::vector<uint8_t>> out;
  for (const auto& entry : std::filesystem::directory_iterator(VARNIX_PEER_DATA_SEEDS))
    out[entry.path().filename().string()] = testing_support::readBytes(entry.path().string());
  return out;
}

pd::Outcome feed(const std::vector<uint8_t>& bytes) { return pd::feed(bytes.data(), bytes.size()); }

struct PeerDataTest : ::testing::Test {
  void SetUp() override {
    setenv("VARNIX_REWIRE_FOLDER", testing_support::makeTempFolder("peerdata").c_str(), 1);
    all = seeds();
    ASSERT_EQ(all.size(), 5u);
  }
  // A seed's bytes; the test fails on a seed that went missing.
  std::vector<uint8_t> seed(const std::string& name) {
    EXPECT_EQ(all.count(name), 1u) << name;
    return all[name];
  }
  std::map<std::string, std::vector<uint8_t>> all;
};

TEST_F(PeerDataTest, SeedsReachTheirReadersWithTheirMeaning) {
  pd::Outcome o = feed(seed("panel-handshake-direct.bin"));
  EXPECT_TRUE(o.connected);
  EXPECT_TRUE(o.direct);
  EXPECT_EQ(o.servedOut, 0xFu);  // direct mode serves every requested channel at once
  o = feed(seed("panel-ready-then-killed.bin"));
  EXPECT_FALSE(o.connected);
  EXPECT_EQ(o.servedOut, 0u);
  o = feed(seed("panel-served-two.bin"));
  EXPECT_EQ(o.servedOut, 0x3u);
  o = feed(seed("device-block-two-notes.bin"));
  EXPECT_TRUE(o.accepted);
  EXPECT_EQ(o.frames, 32);
  EXPECT_EQ(o.events, 2);
  o = feed(seed("device-one-wide-channel.bin"));
  EXPECT_TRUE(o.accepted);
  EXPECT_EQ(o.frames, 256);
  EXPECT_EQ(o.events, 1);
}

TEST_F(PeerDataTest, CutShortEveryInputIsStillReadAndHalfAMessageIsNone) {
  for (const auto& [name, bytes] : all) {
    for (size_t length : {size_t(1), size_t(2), bytes.size() / 2, bytes.size() - 1}) {
      SCOPED_TRACE(name + " cut to " + std::to_string(length));
      const pd::Outcome o = pd::feed(bytes.data(), length);
      EXPECT_TRUE(o.reached);
      // Without the sizes the device wrote, the panel opens nothing.
      if (bytes[0] == pd::kPanelOpensDeviceObjects && length < 1 + 24) {
        EXPECT_FALSE(o.opened);
      }
    }
  }
  // The last message cut by one byte says a size it does not have: only the ones before count.
  const std::vector<uint8_t> handshake = seed("panel-handshake-direct.bin");
  const pd::Outcome o = pd::feed(handshake.data(), handshake.size() - 1);
  EXPECT_TRUE(o.connected);
  EXPECT_FALSE(o.direct);
}

TEST_F(PeerDataTest, ClaimsBeyondWhatWasMadeAreRefused) {
  using Edit = void (*)(rw::ReWireBridgeHeader&);
  struct Case {
    const char* label;
    Edit edit;
    bool opened, accepted;
  };
  const Case cases[] = {
      {"300 channels", [](rw::ReWireBridgeHeader& h) { h.channelCount = 300; }, false, false},
      {"sizes that overflow", [](rw::ReWireBridgeHeader& h) { h.framesPerChannel = INT32_MAX; }, false, false},
      {"more events than records", [](rw::ReWireBridgeHeader& h) { h.eventCount = pd::kEvents + 1; }, true, false},
      {"more frames than a slot", [](rw::ReWireBridgeHeader& h) { h.frames = pd::kFrames + 1; }, true, false},
      {"negative frames", [](rw::ReWireBridgeHeader& h) { h.frames = -1; }, true, false},
      {"negative events", [](rw::ReWireBridgeHeader& h) { h.eventCount = -5; }, true, false},
  };
  const std::vector<uint8_t> block = seed("device-block-two-notes.bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> bytes = block;
    rw::ReWireBridgeHeader h;
    std::memcpy(&h, bytes.data() + 1, sizeof h);
    c.edit(h);
    std::memcpy(bytes.data() + 1, &h, sizeof h);
    const pd::Outcome o = feed(bytes);
    EXPECT_EQ(o.opened, c.opened);
    EXPECT_EQ(o.accepted, c.accepted);
  }
  // A panel that marks every channel of a wider header served gets only the device's own four.
  std::vector<uint8_t> served = seed("panel-served-two.bin");
  rw::ReWireBridgeHeader h;
  std::memcpy(&h, served.data() + 1, sizeof h);
  h.channelCount = 256;
  h.framesPerChannel = 1 << 20;
  std::memset(h.served, 0xFF, sizeof h.served);
  std::memcpy(served.data() + 1, &h, sizeof h);
  EXPECT_EQ(feed(served).servedOut, 0xFu);
  // A message whose length prefix claims more than is there is read as what is there.
  std::vector<uint8_t> longer = seed("panel-ready-then-killed.bin");
  longer[1] = longer[2] = 0xFF;
  EXPECT_TRUE(feed(longer).reached);
  // Beyond the largest message the channel carries, the input is not the peer's.
  const std::vector<uint8_t> huge(pd::kMaxInput + 1, 0);
  EXPECT_FALSE(feed(huge).reached);
}

}  // namespace
