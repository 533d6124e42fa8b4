// ZudeVivizoScan: the content scan that fills the browser index from native folders and mounted
// content archives, on a thread of its own, and updateContentIndex, which keeps the index in step
// with the archives the program knows.
//
// Threads: `start` runs the scan on a new thread with its own index connection inside one outer
// transaction; the texts it reports go to the reporter on that thread (a dialog hands them to
// its own thread); the cancel request is one atomic flag polled between entries.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

class FFileArchiveNode;
class FResourceArchive;
class ZudeVivizoDB;

class ZudeVivizoScan {
 public:
  // "titleString", "folderInfo" or "fileInfo", and the text; a null value, last, says the scan ended.
  using Reporter = std::function<void(const char* value, const std::string& text)>;

  explicit ZudeVivizoScan(ZudeVivizoDB& index);
  ~ZudeVivizoScan();
  ZudeVivizoScan(const ZudeVivizoScan&) = delete;
  ZudeVivizoScan& operator=(const ZudeVivizoScan&) = delete;

  // A native folder ('/' separated) or an archive address.
  void addFolder(const std::string& path);
  const std::vector<std::string>& getFolders() const { return folders; }
  void setReporter(Reporter callback) { reporter = std::move(callback); }

  // On the calling thread.
  void run();
  bool start();
  // Waits for a started scan; true when it ran to its end without a cancel.
  bool wait();
  bool isRunning() const { return running.load(std::memory_order_acquire); }
  void requestCancel() { cancelRequested.store(true, std::memory_order_release); }
  bool isCancelRequested() const { return cancelRequested.load(std::memory_order_acquire); }

  // Folders never entered: the kernel's and the device trees.
  static bool isExcludedFolder(const std::string& path);
  // Files of the browsable types that their node kind accepts (sample lists start "vst samples").
  static bool isAcceptedFile(const std::string& nativePath, const std::string& name);

 private:
  // How long the waiting user-interface thread sleeps between looks at the scan when asked nothing.
  static constexpr int32_t kServeStepMs = 20;
  struct Visited {
    dev_t device;
    ino_t inode;
  };
  void report(const char* value, const std::string& text);
  int64_t scanNative(const std::string& folder, bool isRoot, std::vector<Visited>& chain);
  int64_t scanArchive(FResourceArchive& archive, FFileArchiveNode& folder, const std::string& mount,
                      const std::string& inner);
  int64_t indexFile(const std::string& path, const std::string& name);
  void storeChainBits(const std::string& folder, int64_t bits);

  ZudeVivizoDB& index;
  std::vector<std::string> folders;
  Reporter reporter;
  std::atomic<bool> cancelRequested{false};
  std::atomic<bool> running{false};
  std::thread thread;
};

// Drops the index rows of archives whose info or file is gone (once per process) and scans the
// known archives the index lacks. The number of archives scanned.
int32_t updateContentIndex(ZudeVivizoDB& index);
