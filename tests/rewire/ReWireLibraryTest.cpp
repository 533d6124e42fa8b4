// The built VarnixReWire.so through its exports, and ReWireMixer driving it against a panel in
// this process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/rewire/ReWireEngine.h"
#include "tests/common/TestFolders.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/rewire/ReWireTestPanel.h"

using namespace rewire_test;

namespace {
// A copy of the device library in a folder of its own, with the description given (none if empty).
std::string copyDevice(const std::string& description) {
  // A folder for each copy keeps the descriptions apart, as each must bear the library's stem.
  // Being separate files, the copies also load as separate modules with statics of their own,
  // where a second dlopen of one file would return the module already loaded.
  const std::string folder = testing_support::makeTempFolder("device");
  const std::string library = folder + "/VarnixReWire.so";
  std::filesystem::copy_file(VARNIX_REWIRE_LIBRARY, library);
  if (!description.empty()) testing_support::writeFile(folder + "/VarnixReWire.rwdef", description);
  return library;
}

// Each copy stays loaded to the end, as in a mixer, so what its statics hold is still reachable.
struct Library {
  // RTLD_NOW makes an unresolved symbol fail here rather than at a later call, and RTLD_LOCAL
  // keeps the equal export names of several copies from mixing.
  explicit Library(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  template <typename T>
  T get(const char* name) {
    // Check `handle` before calling this: glibc takes a null handle as RTLD_DEFAULT and would
    // search the whole process. A missing export gives a null pointer, which the callers here call
    // without a test.
    return reinterpret_cast<T>(dlsym(handle, name));
  }
  void* handle;
};

// The struct is zeroed first, so a field the library does not fill reads as 0 or an empty name
// instead of leftover memory.
std::unique_ptr<rw::ReWireDeviceInfo> deviceInfo(Library& library) {
  auto info = std::make_unique<rw::ReWireDeviceInfo>();
  std::memset(info.get(), 0, sizeof *info);
  library.get<rw::RWDEFGetDeviceInfoProc>("RWDEFGetDeviceInfo")(info.get());
  return info;
}
}  // namespace

TEST(ReWireLibrary, DescribesItsBuiltInChannelsWithoutADescription) {
  Library library(copyDevice(""));
  ASSERT_NE(library.handle, nullptr) << dlerror();
  const auto info = deviceInfo(library);
  EXPECT_STREQ(info->name, "Varnix ReWire");
  EXPECT_EQ(info->version, 1000000);
  EXPECT_EQ(info->infoValue, 512);
  ASSERT_EQ(info->channelCount, 18);
  const char* names[] = {"Var St 1 L", "Var St 1 R", "Var St 2 L", "Var St 2 R", "Var St 3 L", "Var St 3 R",
                         "Var St 4 L", "Var St 4 R", "Var Mono 1", "Var Mono 2", "Var Mono 3", "Var Mono 4",
                         "Var 5.1 Front L", "Var 5.1 Front R", "Var 5.1 Center", "Var 5.1 LFE", "Var 5.1 Rear L",
                         "Var 5.1 Rear R"};
  for (int32_t i = 0; i < 18; ++i) EXPECT_STREQ(info->channelNames[i], names[i]);
  EXPECT_EQ(info->onByDefault[0], 0x3u);
  // Bit n stands for the pair of channels 2n and 2n + 1. 0x14F has bits 0 to 3, 6 and 8 set: the
  // four stereo pairs, then 5.1 Front (channels 12 and 13) and Rear (16 and 17). The monos and the
  // Center/LFE pair stay clear.
  EXPECT_EQ(info->stereoPairs[0], 0x14Fu);
  rw::ReWireEventTarget target{0, 0};
  rw::ReWireEventChannelInfo channel{};
  ASSERT_EQ(library.get<rw::RWDEFGetEventChannelInfoProc>("RWDEFGetEventChannelInfo")(&target, &channel), 1);
  EXPECT_STREQ(channel.name, "Var Ch1");
  rw::ReWireEventBusInfo bus{};
  EXPECT_EQ(library.get<rw::RWDEFGetEventBusInfoProc>("RWDEFGetEventBusInfo")(1, &bus), 0);
  EXPECT_EQ(library.get<rw::RWDEFQuitPanelAppProc>("RWDEFQuitPanelApp")(), 1);
}

TEST(ReWireLibrary, TakesItsChannelsFromTheDescription) {
  Library library(copyDevice("<ReWireDeviceDescription><ReWireDeviceInfos><info name=\"deviceName\" value=\"Four\"/>"
                             "<info name=\"midiChannelPrefix\" value=\"\"/></ReWireDeviceInfos>"
                             "<ReWireChannels numChannels=\"4\"><channel name=\"A\" stereo=\"1\"/>"
                             "</ReWireChannels></ReWireDeviceDescription>"));
  ASSERT_NE(library.handle, nullptr) << dlerror();
  const auto info = deviceInfo(library);
  EXPECT_STREQ(info->name, "Four");
  // The count comes from numChannels, although only one channel element is given. That element's
  // stereo mark makes channels 0 and 1 a pair, hence 0x1 below.
  EXPECT_EQ(info->channelCount, 4);
  EXPECT_STREQ(info->channelNames[0], "A");
  EXPECT_EQ(info->onByDefault[0], 0x3u);
  EXPECT_EQ(info->stereoPairs[0], 0x1u);
  rw::ReWireEventTarget target{0, 0};
  rw::ReWireEventChannelInfo channel{};
  ASSERT_EQ(library.get<rw::RWDEFGetEventChannelInfoProc>("RWDEFGetEventChannelInfo")(&target, &channel), 1);
  EXPECT_STREQ(channel.name, "Channel 1");
}

TEST(ReWireLibrary, RegistersItsPathInTheSettingsStore) {
  const std::string path = copyDevice("");
  Library library(path);
  ASSERT_NE(library.handle, nullptr) << dlerror();
  ASSERT_EQ(library.get<rw::DllRegisterServerProc>("DllRegisterServer")(), 0);
  // The stored path has its symbolic links resolved, so the expected one is made canonical too.
  // The check needs a store with no other device ahead of this one.
  EXPECT_EQ(rw::firstRegisteredDevicePath(), std::filesystem::canonical(path).string());
  // Both exports have the same signature, so one function type serves for the two.
  ASSERT_EQ(library.get<rw::DllRegisterServerProc>("DllUnregisterServer")(), 0);
  EXPECT_EQ(rw::firstRegisteredDevicePath(), "");
}

TEST(ReWireLibrary, TheMixerRecordsWhatThePanelRenders) {
  const std::string folder = testing_support::makeTempFolder("rewire");
  // Set before the spawn, so that the mixer process inherits the folder this panel uses.
  setenv("VARNIX_REWIRE_FOLDER", folder.c_str(), 1);
  const std::string ipc = "VarnixMixer" + std::to_string(getpid());
  const std::string library =
      copyDevice("<ReWireDeviceDescription><ReWireDeviceInfos><info name=\"deviceName\" value=\"Mixed\"/>"
                 "<info name=\"deviceSignature\" value=\"Mixd\"/><info name=\"deviceIPCName\" value=\"" + ipc +
                 "\"/></ReWireDeviceInfos><ReWireChannels numChannels=\"2\"><channel name=\"L\" stereo=\"1\"/>"
                 "<channel name=\"R\"/></ReWireChannels></ReWireDeviceDescription>");
  const std::string wav = folder + "/mixer.wav";
  const std::string out = folder + "/mixer.txt";
  // A second of blocks from the first one the panel served, however long its handshake took.
  std::vector<std::string> args = {REWIRE_MIXER, library, "--from-served", "--seconds", "1", "--frames", "512",
                                   "--wait-panel", "10", "--notes", "60", "--out", wav};
  const pid_t child = testing_support::spawnWithOutput(args, out);
  ASSERT_GT(child, 0);

  TestPanel panel;
  // The result is kept rather than asserted at once: a return here would leave the child process
  // without its waitpid.
  const bool connected = waitFor([&] { return panel.connect("Mixd", ipc); });
  if (connected) {
    panel.start();
    panel.send(rw::kMsgRequestInfo);
    // The panel keeps answering until the mixer, done with its recording, asks it to quit. The
    // outcome is checked below through `quits`, after the child has ended.
    waitFor([&] { return panel.quits > 0; }, [&] { panel.poll(); });
    panel.send(rw::kMsgPanelKilled);
    panel.stop();
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(connected);
  // On failure the mixer's own output is shown, since its messages went to that file and not to
  // the test's log.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing_support::readFile(out);
  EXPECT_EQ(panel.maxFrames, 512);
  EXPECT_EQ(panel.quits, 1);
  EXPECT_GT(panel.lastEvents.load(), -1);
  const std::string report = testing_support::readFile(out);
  EXPECT_NE(report.find("panel connected"), std::string::npos) << report;
  EXPECT_NE(report.find("changed 1"), std::string::npos) << report;
  sample_files::Float32 recorded;
  ASSERT_TRUE(sample_files::readFloatWav(wav, recorded)) << report;
  ASSERT_EQ(recorded.channels, 2);
  // The panel writes block number + channel / 100 into every frame it serves.
  const size_t last = recorded.samples.size() - 2;
  // A value above 1 shows that blocks after the first were recorded. If the last one were block
  // 40, the frame would read 40.00 and 40.01, whose difference is the 0.01 tested next.
  EXPECT_GT(recorded.samples[last], 1.0f);
  EXPECT_NEAR(recorded.samples[last + 1] - recorded.samples[last], 0.01f, 1e-3f);
}

// The mixer's lock in a state folder whose parents are not there yet: the whole path is made.
// When the lock cannot be had, what stands in the way is named: another mixer holding it, or a
// file where the folder should be.
TEST(ReWireLibrary, TheMixerLockMakesItsWholeFolderAndNamesWhatStandsInTheWay) {
  const std::string base = testing_support::makeTempFolder("mixer-lock");
  const char* before = std::getenv("VARNIX_REWIRE_FOLDER");
  // Copied because setenv may invalidate the pointer getenv returned; afterwards `before` only
  // tells whether the variable was set at all.
  const std::string kept = before ? before : "";
  const std::string deep = base + "/not/there/yet";
  ASSERT_EQ(::setenv("VARNIX_REWIRE_FOLDER", deep.c_str(), 1), 0);
  {
    rw::MixerLock first;
    EXPECT_TRUE(first.acquire()) << first.getProblem();
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    // A second lock object in the same process plays the other mixer, so the lock must hold
    // between objects and not just between processes.
    rw::MixerLock second;
    EXPECT_FALSE(second.acquire());
    EXPECT_EQ(second.getProblem(), "another mixer is running (it holds " + deep + "/mixer.lock)");
  }
  // A plain file in the place of a parent folder: nothing can be created beneath it, so making the
  // path fails before any lock is tried.
  testing_support::writeFile(base + "/file", "in the way");
  ASSERT_EQ(::setenv("VARNIX_REWIRE_FOLDER", (base + "/file/rewire").c_str(), 1), 0);
  rw::MixerLock blocked;
  EXPECT_FALSE(blocked.acquire());
  EXPECT_NE(blocked.getProblem().find("the folder " + base + "/file/rewire cannot be made"), std::string::npos)
      << blocked.getProblem();
  // A variable that was not set is removed again rather than left empty, as the two can mean
  // different things to code that reads it later.
  if (before)
    ::setenv("VARNIX_REWIRE_FOLDER", kept.c_str(), 1);
  else
    ::unsetenv("VARNIX_REWIRE_FOLDER");
}
