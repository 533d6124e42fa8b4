// The ASIO driver list and host: the sample conversions of every type, the list's names and
// duplicates, driver selection with its fallback, the block switch guards, the rate fallback,
// the deferred reset and the output pairs; and the null driver writing its WAV file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/AsioHost.h"
#include "platform/audio/NullWavDriver.h"
#include "platform/registry/Registry.h"
#include "platform/system/AudioBlockScope.h"
#include "tests/common/AllocationTrap.h"
#include "tests/common/TestFolders.h"
#include "tests/host/FakeAsioDriver.h"

namespace {

namespace reg = plat::registry;
using host_test::FakeDriver;
using host_test::createFake;
using host_test::kFakeClass;

// Fills the first output with a ramp of values and counts blocks; can switch again inside.
struct Listener final : IAsioHostListener {
  void format(int32_t size, double rate) override {
    formats.push_back(size);
    rates.push_back(rate);
  }
  void driverChanged(bool failed) override { changes.push_back(failed); }
  void starting() override { ++starts; }
  void stopped() override { ++stops; }
  void processBlock() noexcept override {
    // Recorded as a count and not asserted here, because the block may run on the host's worker
    // thread; the test reads it afterwards.
    if (!plat::sys::inAudioBlock()) ++outsideBlocks;
    ++blocks;
    // Calls back into the host from inside its own block. `nested` stays true during the call, so
    // without the host's guard this would recurse without end instead of just counting one block
    // too many.
    if (nested && host) host->bufferSwitch(1, true);
    // Four values fill the output exactly, since the fake driver reports a buffer size of 4
    // frames.
    if (host)
      if (float* out = host->getOutputBuffer(0)) std::copy(values, values + 4, out);
  }
  AsioHost* host = nullptr;
  bool nested = false;
  float values[4] = {0.5f, -0.25f, 1.5f, -2.0f};
  // Atomic because the worker thread can increment it while the test thread polls it.
  std::atomic<int> blocks{0};
  std::atomic<int> outsideBlocks{0};  // blocks run without an audio-block scope
  int starts = 0, stops = 0;
  std::vector<int32_t> formats;
  std::vector<double> rates;
  std::vector<bool> changes;
};


struct AsioHostFixture : ::testing::Test {
  void SetUp() override {
    // Entries are cleared before each test as well as after it, so index 0 is the test's own
    // driver when it installs just one.
    host_test::clearDrivers();
    folder = testing_support::makeTempFolder("asio");
    server = folder + "/driver.so";
    testing_support::writeFile(server, std::string("x"));
    AsioDriverRegistry::registerClass(kFakeClass, createFake);
    // These statics outlive a test, and some tests change them (one sets the rate to 0), so they
    // are put back here. A fake copies them in its constructor, which means a test must set them
    // before it selects the driver.
    FakeDriver::nextType = plat::asio::ASIOSTFloat32LSB;
    FakeDriver::nextRate = 48000.0;
  }
  void TearDown() override { host_test::clearDrivers(); }
  // A failed ASSERT here returns from this helper only, and the calling test goes on.
  void install(const char* name) { ASSERT_TRUE(AsioDriverRegistry::installDriver(name, kFakeClass, server.c_str())); }
  // The installed fake selected and started by `host`, which plays into `listener`.
  void startFake(Listener& listener, AsioHost& host) {
    // The listener needs its host before the start, because processBlock writes no output while
    // the pointer is null. Callers wrap this helper in ASSERT_NO_FATAL_FAILURE, as a failed ASSERT
    // in it would not end the test by itself.
    listener.host = &host;
    ASSERT_TRUE(host.selectDriver(0));
    ASSERT_TRUE(host.start());
  }
  std::string folder;
  std::string server;
};

// Assembles sample `index` with its lowest byte first, whatever the order of the type. With width
// 3 and index 2 it reads bytes 6, 7 and 8. Expected values of big-endian types must therefore be
// byte-swapped beforehand.
uint32_t word(const std::vector<uint8_t>& bytes, int index, int width) {
  uint32_t value = 0;
  for (int b = 0; b < width; ++b) value |= static_cast<uint32_t>(bytes[static_cast<size_t>(index * width + b)]) << (8 * b);
  return value;
}

TEST_F(AsioHostFixture, EverySampleTypeAsTheTableGivesIt) {
  install("Fake");
  struct Case {
    plat::asio::ASIOSampleType type;
    int width;
    uint32_t first;  // 0.5 as the driver receives it
    uint32_t third;  // 1.5, clamped
  };
  const int32_t half = 0x3FFFFFFF;  // 0.5 * 2147483647 truncated
  const int32_t full = 0x7FFFFFFF;
  auto swap32 = [](uint32_t v) { return __builtin_bswap32(v); };
  auto swap16 = [](uint32_t v) { return static_cast<uint32_t>(__builtin_bswap16(static_cast<uint16_t>(v))); };
  // Exchanges the outer two of three bytes and keeps the middle one: 0x3FFFFF becomes 0xFFFF3F.
  auto swap24 = [](uint32_t v) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF); };
  float floatHalf = 0.5f, floatBig = 1.5f;
  uint32_t halfBits = 0, bigBits = 0;
  // The float types are compared by bit pattern: 0.5 is 0x3F000000 and 1.5 is 0x3FC00000. They are
  // expected to pass unclamped, unlike the integer types, where 1.5 becomes full scale.
  std::memcpy(&halfBits, &floatHalf, 4);
  std::memcpy(&bigBits, &floatBig, 4);
  // Packed types keep the top bits of the 32-bit value, so 0.5 is 0x3FFF in 16 bits and 0x3FFFFF
  // in 24. The types with a bit count after LSB or MSB hold the value right-aligned in a 32-bit
  // word: for 18 bits the shift is 32 - 18 = 14, giving 0xFFFF for 0.5 and 0x1FFFF for full scale.
  // MSB rows are the same numbers with their bytes reversed.
  const Case cases[] = {
      {plat::asio::ASIOSTInt16LSB, 2, static_cast<uint32_t>(half) >> 16, static_cast<uint32_t>(full) >> 16},
      {plat::asio::ASIOSTInt24LSB, 3, static_cast<uint32_t>(half) >> 8, static_cast<uint32_t>(full) >> 8},
      {plat::asio::ASIOSTInt32LSB, 4, static_cast<uint32_t>(half), static_cast<uint32_t>(full)},
      {plat::asio::ASIOSTFloat32LSB, 4, halfBits, bigBits},
      {plat::asio::ASIOSTInt32LSB16, 4, static_cast<uint32_t>(half >> 16), static_cast<uint32_t>(full >> 16)},
      {plat::asio::ASIOSTInt32LSB18, 4, static_cast<uint32_t>(half >> 14), static_cast<uint32_t>(full >> 14)},
      {plat::asio::ASIOSTInt32LSB20, 4, static_cast<uint32_t>(half >> 12), static_cast<uint32_t>(full >> 12)},
      {plat::asio::ASIOSTInt32LSB24, 4, static_cast<uint32_t>(half >> 8), static_cast<uint32_t>(full >> 8)},
      {plat::asio::ASIOSTInt16MSB, 2, swap16(static_cast<uint32_t>(half) >> 16), swap16(static_cast<uint32_t>(full) >> 16)},
      {plat::asio::ASIOSTInt24MSB, 3, swap24(static_cast<uint32_t>(half) >> 8), swap24(static_cast<uint32_t>(full) >> 8)},
      {plat::asio::ASIOSTInt32MSB, 4, swap32(static_cast<uint32_t>(half)), swap32(static_cast<uint32_t>(full))},
      {plat::asio::ASIOSTFloat32MSB, 4, swap32(halfBits), swap32(bigBits)},
      {plat::asio::ASIOSTInt32MSB16, 4, swap32(static_cast<uint32_t>(half >> 16)), swap32(static_cast<uint32_t>(full >> 16))},
      {plat::asio::ASIOSTInt32MSB18, 4, swap32(static_cast<uint32_t>(half >> 14)), swap32(static_cast<uint32_t>(full >> 14))},
      {plat::asio::ASIOSTInt32MSB20, 4, swap32(static_cast<uint32_t>(half >> 12)), swap32(static_cast<uint32_t>(full >> 12))},
      {plat::asio::ASIOSTInt32MSB24, 4, swap32(static_cast<uint32_t>(half >> 8)), swap32(static_cast<uint32_t>(full >> 8))},
  };
  for (const Case& c : cases) {
    // Must come before selectDriver, which creates the fake that copies this type.
    FakeDriver::nextType = c.type;
    Listener listener;
    AsioHost host(&listener);
    listener.host = &host;
    ASSERT_TRUE(host.selectDriver(0));
    ASSERT_TRUE(host.start());
    FakeDriver* driver = FakeDriver::last;
    ASSERT_NE(driver, nullptr);
    // The second argument, 1, makes the switch direct: the block runs within this call, so the
    // output memory can be read as soon as it returns.
    driver->callbacks->bufferSwitch(0, 1);
    const std::vector<uint8_t>& out = driver->memory[0];  // output 0, first half: no input has a buffer
    EXPECT_EQ(word(out, 0, c.width), c.first) << c.type;
    // Sample 2 holds 1.5, the listener's only positive value above full scale.
    EXPECT_EQ(word(out, 2, c.width), c.third) << c.type;
    host.stop();
  }
}

TEST_F(AsioHostFixture, ListNamesDuplicatesAndSelection) {
  install("Fake");
  // Forty characters, expected back as the first 28 followed by three dots, 31 in all.
  install("A driver name of forty characters in all");
  // Installed under its own key first, then given the description "Fake", so that two different
  // keys show the same name.
  ASSERT_TRUE(AsioDriverRegistry::installDriver("Second", kFakeClass, server.c_str()));
  reg::HKEY key = nullptr;
  ASSERT_EQ(reg::openKey(reg::HKEY_LOCAL_MACHINE, "software\\asio\\Second", &key), reg::ERROR_SUCCESS);
  const char duplicate[] = "Fake";
  // The size is 5, as it counts the terminating NUL along with the four letters.
  reg::setValue(key, "description", reg::REG_SZ, reinterpret_cast<const uint8_t*>(duplicate), sizeof(duplicate));
  reg::closeKey(key);

  Listener listener;
  AsioHost host(&listener);
  ASSERT_EQ(host.countDrivers(), 3);
  std::string name;
  // The positions are collected rather than assumed, so the test doesn't depend on the order in
  // which the registry lists the keys.
  std::vector<int32_t> fakes;
  bool cut = false;
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(host.getDriverName(i, name));
    if (name == "Fake") fakes.push_back(i);
    cut = cut || name == "A driver name of forty chara...";
  }
  EXPECT_TRUE(cut);
  ASSERT_EQ(fakes.size(), 2u);
  const int32_t first = host.getDriverIndex("Fake");
  // With two entries of the same name, the lookup must give the lower index.
  EXPECT_EQ(first, fakes[0]);
  EXPECT_FALSE(host.getDriverName(5, name));

  FakeDriver::nextRate = 0.0;  // a driver without a rate runs at 44100
  ASSERT_TRUE(host.selectDriver(first));
  EXPECT_EQ(host.getCurrentDriver(), first);
  EXPECT_EQ(host.getSampleRate(), 44100.0);
  // Comparing the whole vector also shows that the rate was set exactly once on this driver.
  EXPECT_EQ(FakeDriver::last->setRates, std::vector<double>{44100.0});
  // Selecting alone, without a start, already reports the format once, with the fake's 4 frames.
  EXPECT_EQ(listener.formats, std::vector<int32_t>{4});
  EXPECT_TRUE(host.getOutputChannelName(1, name));
  EXPECT_EQ(name, "Fake 1");
}

TEST_F(AsioHostFixture, BlockSwitchGuardsResetAndOutputPairs) {
  install("Fake");
  Listener listener;
  AsioHost host(&listener);
  ASSERT_NO_FATAL_FAILURE(startFake(listener, host));
  listener.nested = true;
  FakeDriver::last->callbacks->bufferSwitch(0, 1);
  EXPECT_EQ(listener.blocks, 1);  // the nested switch did nothing
  listener.nested = false;
  // The fake returns the position as two 32-bit halves, high 1 and low 2, which makes 1 * 2^32 +
  // 2.
  EXPECT_EQ(host.getSamplePosition(), 4294967296.0 + 2.0);

  // The worker skips what arrives while it is busy; what it ran it ran once.
  FakeDriver::last->callbacks->bufferSwitch(1, 0);
  // A non-direct switch returns before its block has run, so the test polls; the bound makes a
  // block that never comes a failure instead of a hang.
  for (int i = 0; i < 1000000 && listener.blocks.load() < 2; ++i) std::this_thread::yield();
  EXPECT_EQ(listener.blocks.load(), 2);

  EXPECT_EQ(FakeDriver::last->callbacks->asioMessage(plat::asio::kAsioSelectorSupported, plat::asio::kAsioResetRequest, nullptr,
                                                     nullptr),
            1);
  EXPECT_EQ(FakeDriver::last->callbacks->asioMessage(plat::asio::kAsioEngineVersion, 0, nullptr, nullptr), 2);
  // The request is only noted: the driver is still inside its own callback here, and the
  // replacement waits for resetIfPending.
  EXPECT_EQ(FakeDriver::last->callbacks->asioMessage(plat::asio::kAsioResetRequest, 0, nullptr, nullptr), 1);
  EXPECT_TRUE(host.isResetPending());
  // Copied out now, because the old driver is gone after the reset.
  const int32_t before = FakeDriver::last->serial;
  host.resetIfPending();  // the next idle tick
  EXPECT_FALSE(host.isResetPending());
  // The fake's destructor clears `last` only if it still points to itself, so a null here would
  // mean that no new driver took its place.
  ASSERT_NE(FakeDriver::last, nullptr);
  EXPECT_GT(FakeDriver::last->serial, before) << "the reset made a new driver";
  // Exactly one notice, with failed = false: the first selection sent none and the reset
  // succeeded.
  EXPECT_EQ(listener.changes, std::vector<bool>{false});
  EXPECT_TRUE(host.isRunning());

  // The argument is a channel, not the number of a pair: 3 switches on outputs 2 and 3 together,
  // and the host keeps running.
  host.setOutputPairActive(3, true);
  EXPECT_TRUE(host.isOutputActive(2));
  EXPECT_TRUE(host.isOutputActive(3));
  EXPECT_TRUE(host.isRunning());
  // createBuffers clears this list on each call, so it shows just the latest request: the first
  // pair, active from the start, plus the new one.
  EXPECT_EQ(FakeDriver::last->requested, (std::vector<int32_t>{0, 1, 2, 3}));
}

// Every way a driver switches a block, on its thread or through the host's worker, runs the
// block as an audio block in which nothing allocates, frees or takes a lock.
TEST_F(AsioHostFixture, EverySwitchIsAnAudioBlockThatNeitherAllocatesNorLocks) {
  install("Fake");
  Listener listener;
  AsioHost host(&listener);
  ASSERT_NO_FATAL_FAILURE(startFake(listener, host));
  const plat::asio::ASIOCallbacks* callbacks = FakeDriver::last->callbacks;
  // The trap's counter is compared with its value from before the switches, so hits from the setup
  // do not count.
  const int trapped = testing_support::allocationTrapHits();
  plat::asio::ASIOTime time{};
  callbacks->bufferSwitch(0, 1);
  // The variant with time information must run the block too, which the count of 2 below confirms.
  EXPECT_NE(callbacks->bufferSwitchTimeInfo(&time, 1, 1), nullptr);
  EXPECT_EQ(listener.blocks.load(), 2);
  // Not direct: the switch wakes the worker, which runs the block.
  callbacks->bufferSwitch(0, 0);
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (listener.blocks.load() < 3 && std::chrono::steady_clock::now() < cap) std::this_thread::yield();
  EXPECT_EQ(listener.blocks.load(), 3);
  EXPECT_EQ(listener.outsideBlocks.load(), 0);
  EXPECT_EQ(testing_support::allocationTrapHits(), trapped);
  host.stop();
}

TEST(NullWavDriverTest, FreewheelingWritesTheOutputsToAFloatWav) {
  const std::string path = testing_support::makeTempFolder("nullwav") + "/out.wav";
  plat::asio::NullWavDriver driver(path, true);
  std::atomic<int> blocks{0};
  // The callback must convert to a plain function pointer, so its lambda can capture nothing and
  // reaches the counter and the buffers through statics. `counter` points at a local, hence the
  // driver has to be stopped before the test returns.
  static std::atomic<int>* counter = nullptr;
  counter = &blocks;
  static float* left[2];
  plat::asio::ASIOBufferInfo infos[2] = {{0, 0, {}}, {0, 1, {}}};
  const plat::asio::ASIOCallbacks callbacks = {
      [](int32_t index, int32_t) {
        // Writes the left output only; the right one is left untouched, so its samples must come
        // out as silence.
        for (int i = 0; i < plat::asio::NullWavDriver::kFrames; ++i) left[index][i] = 0.25f;
        counter->fetch_add(1);
      },
      nullptr, nullptr, nullptr};
  ASSERT_EQ(driver.createBuffers(infos, 2, plat::asio::NullWavDriver::kFrames, &callbacks), plat::asio::ASE_OK);
  // The addresses exist only after createBuffers has filled in `infos`, and must be stored before
  // start, when the driver begins to call back.
  left[0] = static_cast<float*>(infos[0].buffers[0]);
  left[1] = static_cast<float*>(infos[0].buffers[1]);
  ASSERT_EQ(driver.start(), plat::asio::ASE_OK);
  for (int i = 0; i < 100000 && blocks.load() < 20; ++i) std::this_thread::yield();
  // Stopped before the file is read, so that no further blocks are being written.
  driver.stop();
  ASSERT_GE(blocks.load(), 20);
  const std::vector<uint8_t> bytes = testing_support::readBytes(path);
  // 44 bytes is the header of a plain WAV file: 12 for RIFF, 24 for the format chunk and 8 for the
  // data chunk's head.
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(bytes[20], 3);  // IEEE float
  EXPECT_EQ(bytes[22], 2);  // both outputs with buffers
  const int64_t frames = driver.framesWritten();
  // Each frame takes 8 bytes: two channels of 4-byte floats.
  EXPECT_EQ(static_cast<int64_t>(bytes.size() - 44), frames * 8);
  // Both start with values other than the expected ones, so the checks cannot pass without the
  // copies.
  float first = 0.0f, right = 1.0f;
  std::memcpy(&first, &bytes[44], 4);
  // Samples are interleaved, so the right sample of frame 0 follows the left one at 44 + 4.
  std::memcpy(&right, &bytes[48], 4);
  EXPECT_EQ(first, 0.25f);
  EXPECT_EQ(right, 0.0f);
}

}  // namespace
