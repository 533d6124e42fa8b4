// The instrument plays samples that lie inside content archives, through the library's own
// content file system, exactly as it plays them from disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "browser/ArchiveInfo.h"
#include "browser/VstArchiveFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "plugin/PluginEntry.h"
#include "tests/browser/ContentArchiveFixture.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {
using instrument_fixture::Instrument;

std::vector<float> playedThrough(const std::string& sample) {
  Instrument player;
  EXPECT_EQ(player.host.dispatch(player.effect, effVendorSpecific, vstFourCC('q', 'k', 'R', 'b'),
                                 vstFourCC('L', 'o', 'a', 'd'), const_cast<char*>(sample.c_str())),
            1)
      << sample;
  player.host.sendMidi(player.effect, {{0, 0x90, 60, 100}});
  player.render(40);
  return player.left;
}

TEST(ArchiveSamples, ASampleInAnArchivePlaysAsTheSameSampleOnDisk) {
  libraryIdentity();
  ScriptedAlerts alerts;  // the export's report
  VstArchiveFileSystem* files = getArchiveFileSystem();
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->getOptions() & VstArchiveFileSystem::kCheckInfo, VstArchiveFileSystem::kCheckInfo);
  const std::string folder = testing_support::makeTempFolder("samples");
  const std::string tone = instrument_fixture::resource("varnix-tone.wav");
  const std::string target = folder + "/Tones.vxb";
  CmStr name("tones");
  ASSERT_TRUE(files->mount(FNPath(target.c_str(), FPath::kFile), name, true));
  const VstPath source(tone.c_str());
  const VstPath inside("archive://tones/Waves/tone.wav");
  ASSERT_TRUE(files->copyFile(&source, &inside, 0, nullptr));
  CmRef<ArchiveInfo> info = content_test::ContentFileSystemTest::makeInfo("Tones");
  info->setAttribute("GUID", "{9A8B7C6D-1D2A-4B7C-9E11-5A6B7C8D9E0F}");
  {
    CmRef<FResourceArchive> archive(files->findArchive("tones"));
    ASSERT_TRUE(archive && info->writeArchiveInfo(*archive));
  }
  ASSERT_TRUE(files->unmount("tones"));
  CmStr mounted;
  ASSERT_TRUE(files->mount(FNPath(target.c_str(), FPath::kFile), mounted, false));
  ASSERT_STREQ(mounted.text(), "9A8B7C6D1D2A4B7C9E115A6B7C8D9E0F");

  const std::vector<float> fromDisk = playedThrough(tone);
  const std::vector<float> fromArchive = playedThrough("archive://9A8B7C6D1D2A4B7C9E115A6B7C8D9E0F/Waves/tone.wav");
  ASSERT_EQ(fromArchive.size(), fromDisk.size());
  float peak = 0;
  for (float s : fromDisk) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.01f);
  EXPECT_EQ(fromArchive, fromDisk);

  // After a restart the archive is known only from the cache: a fresh content file system, as
  // the next library start makes it, mounts it at the first address that names it. (The library
  // itself is not restarted here: its application's end also ends the process's messenger.)
  ASSERT_TRUE(files->unmount(mounted.text()));
  if (CmRef<ArchiveInfoCache> cache{ArchiveInfoCache::getArchiveInfoCache(true)}) cache->save();
  {
    VstArchiveFileSystem restarted;
    restarted.setOptions(VstArchiveFileSystem::kCheckInfo);
    VstArchiveFileSystem::setGlobalFileSystem(&restarted);
    EXPECT_EQ(restarted.countEntries(), 0);
    EXPECT_EQ(playedThrough("archive://9A8B7C6D1D2A4B7C9E115A6B7C8D9E0F/Waves/tone.wav"), fromDisk);
    EXPECT_TRUE(restarted.isAllMounted());
    EXPECT_TRUE(CmRef<FResourceArchive>(restarted.findArchive("9A8B7C6D1D2A4B7C9E115A6B7C8D9E0F")));
  }
  VstArchiveFileSystem::setGlobalFileSystem(files);
}

}  // namespace
