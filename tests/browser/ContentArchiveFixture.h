// Content archives for tests, built through the content file system's own road: mount with
// create, copy files in, write the description, unmount (which builds the archive).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "browser/ArchiveInfo.h"
#include "browser/VstArchiveFileSystem.h"
#include "browser/ZudeVivizoController.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/Window.h"
#include "support/VstPath.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"

namespace content_test {

// A picture of the size in two colours, split along its diagonal, as a PNG.
inline std::vector<uint8_t> picture(int32_t side, uint32_t upper, uint32_t lower) {
  plat::ui::Image image;
  image.width = side;
  image.height = side;
  image.pixels.resize(static_cast<size_t>(side) * static_cast<size_t>(side));
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) image.pixels[static_cast<size_t>(y) * side + x] = x > y ? upper : lower;
  std::string png;
  EXPECT_TRUE(plat::ui::encodePng(image, png));
  return std::vector<uint8_t>(png.begin(), png.end());
}

// What pictures decode with once the library has started: the user-interface layer (headless
// here) and the image handlers. Whatever a start before the test brought stays.
class PictureDecoding {
 public:
  PictureDecoding() : ownLayer(!plat::ui::isInitialized()), ownHandlers(imageHandlerFor(nullptr) == nullptr) {
    if (ownLayer) {
      EXPECT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    }
    if (ownHandlers) GDIGraphicHandler::startUp();
  }
  ~PictureDecoding() {
    if (ownHandlers) releaseImageHandlers();
    if (ownLayer) plat::ui::shutdown();
  }
  PictureDecoding(const PictureDecoding&) = delete;
  PictureDecoding& operator=(const PictureDecoding&) = delete;

 private:
  bool ownLayer;
  bool ownHandlers;
};

// Builds the archive `target` with the file system from (inner path, bytes) pairs, their
// sources written below `sources`; with `info` its description. Each step is checked.
inline void buildArchive(VstArchiveFileSystem& files, const std::string& target, const std::string& sources,
                         const std::map<std::string, std::string>& content, const ArchiveInfo* info = nullptr) {
  CmStr mountName("build");
  EXPECT_TRUE(files.mount(FNPath(target.c_str(), FPath::kFile), mountName, true));
  for (const auto& [inner, bytes] : content) {
    const std::string source = sources + "/" + inner;
    testing_support::writeFile(source, bytes);
    const VstPath from(source.c_str());
    CmStr address;
    VstArchiveFileSystem::formatAddress(address, mountName.text(), inner.c_str());
    const VstPath to(address.text());
    EXPECT_TRUE(files.copyFile(&from, &to, 0, nullptr)) << inner;
  }
  if (info) {
    CmRef<FResourceArchive> archive(files.findArchive(mountName.text()));
    EXPECT_TRUE(archive && info->writeArchiveInfo(*archive));
  }
  EXPECT_TRUE(files.unmount(mountName.text()));
}

// A file system installed for the test's life, as the library start installs it.
class ContentFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = getArchiveFileSystem();
    files = new VstArchiveFileSystem;
    VstArchiveFileSystem::setGlobalFileSystem(files);
    folder = testing_support::makeTempFolder("content");
  }
  void TearDown() override {
    delete files;
    // The plug-in library's own file system, when a test of this process started it.
    VstArchiveFileSystem::setGlobalFileSystem(previous);
  }

  // Builds `name` in the test folder from (inner path, bytes) pairs; with `info` its description.
  std::string build(const std::string& name, const std::map<std::string, std::string>& content,
                    const ArchiveInfo* info = nullptr) {
    const std::string target = folder + "/" + name;
    buildArchive(*files, target, folder + "/src", content, info);
    return target;
  }


 public:
  static CmRef<ArchiveInfo> makeInfo(const char* shortName) {
    CmRef<ArchiveInfo> info(new ArchiveInfo);
    info->setAttribute("FriendlyName", "Drum Set One");
    info->setAttribute("ShortName", shortName);
    info->setAttribute("Manufacturer", "Quillmark");
    info->setAttribute("GUID", "{0C2F6B4E-1D2A-4B7C-9E11-5A6B7C8D9E0F}");
    return info;
  }

 protected:
  std::string readThrough(const char* address) {
    VstPath path(address);
    VstFileStream stream(&path);
    if (!stream.open(kVstOpenRead)) return "<closed>";
    std::string out;
    char block[4096];
    for (int64_t got; (got = stream.read(block, sizeof block)) > 0;) out.append(block, static_cast<size_t>(got));
    return out;
  }

  // A path that lives as long as the test, for calls that take pointers.
  const VstPath* at(const std::string& text) { return &held.emplace_back(text.c_str()); }

  VstArchiveFileSystem* files = nullptr;
  VstArchiveFileSystem* previous = nullptr;
  std::string folder;
  std::deque<VstPath> held;
  ScriptedAlerts alerts;
};

// Delivers the messenger's messages on this thread until the content update has ended (its
// scan runs on a thread of its own); the cap only ends a hung run. True when it ended.
inline bool awaitContentUpdate() {
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (ZudeVivizoController::getContentUpdate() && std::chrono::steady_clock::now() < cap) {
    if (FMessenger::instance) FMessenger::instance->dispatchPending();
    std::this_thread::yield();
  }
  return ZudeVivizoController::getContentUpdate() == nullptr;
}

}  // namespace content_test
