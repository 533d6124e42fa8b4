// ZudeVivizoDB: the browser's index of scanned folders and content archives, the SQLite file
// "zudevivizo2.db" in the user data folder.
//
// Threads: every thread works on a connection of its own (opened on its first call) with its
// own transaction depth; the user-interface thread reads while a scan thread writes, and
// SQLite's busy time-out lets one wait for the other's lock. The type codes are fixed after
// creation; the known archives are guarded by a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/FLock.h"

class SqliteDatabase;

// One row of the files table as the browser lists it.
struct ZudeVivizoRow {
  std::string path;
  bool folder = false;
  int64_t categ = -1;  // -1 for NULL
  int64_t id = 0;
};

// What the auto-browse branch shows: file types (codes of the fileTypes table ORed), and a
// category with a sub-category (negative: any).
struct ZudeVivizoFilter {
  int64_t typeBits = 0;
  int16_t category = -1;
  int16_t subCategory = -1;
};

class ZudeVivizoDB {
 public:
  static constexpr const char* kFileName = "zudevivizo2.db";

  // The browsable file types in the order of the browser's node kinds: their DOS extensions.
  static const std::vector<std::string>& browsableExtensions();

  // Opens (and on first use creates) the database at `path`.
  explicit ZudeVivizoDB(const std::string& path);
  ~ZudeVivizoDB();
  ZudeVivizoDB(const ZudeVivizoDB&) = delete;
  ZudeVivizoDB& operator=(const ZudeVivizoDB&) = delete;

  bool isOpen();
  const std::string& getPath() const { return databasePath; }

  void beginTransaction();
  void commitTransaction();
  int32_t getTransactionDepth();

  // The code of an extension (without dot), or of a file name's extension; 0 when unknown.
  int64_t fileTypeCode(const char* extension) const;
  int64_t fileTypeCodeOfName(const char* fileName) const;

  int64_t rowIdOf(const char* path);
  // Every folder from the root to `folderPath`, made where missing; the folder's id (0 when none).
  int64_t ensureFolderChain(const std::string& folderPath);
  // `categ` negative stores NULL. The file's folders are made first.
  bool addFile(const char* path, int64_t categ, bool isFolder = false);
  void setFolderFileTypes(const char* path, int64_t bits);
  int64_t folderFileTypes(const char* path);
  void updateFolderFileTypes(const std::string& folderPath);
  void removePath(const char* path);
  bool movePath(const char* oldPath, const char* newPath);
  void renamePrefix(const std::string& oldFolder, const std::string& newFolder);

  std::vector<ZudeVivizoRow> listChildren(const char* folderPath);
  std::vector<ZudeVivizoRow> listTopFolders();
  bool folderMatchesFilter(const ZudeVivizoFilter& filter, const char* folderPath);
  void listContentCategories(const std::function<void(int64_t)>& callback);
  std::vector<ZudeVivizoRow> listContentByCategory(int64_t categ);
  bool isKnownArchive(const char* mountName);
  int32_t collectKnownArchives(std::vector<std::string>& list);

  // True the first time only: the removal pass of updateContentIndex runs once for an index
  // (the process has one), however many browsers ask.
  bool takeRemovalPass() { return !removalPassTaken.exchange(true); }

  // The texts of the index: '/' for both kinds; an archive's root is "archive://<mount>/".
  static std::string parentOf(const std::string& path);
  static std::string leafOf(const std::string& path);
  static std::string folderPrefixOf(const std::string& folderPath);
  static bool isArchiveText(const std::string& path);
  static bool isRootText(const std::string& path);

 // A thread's own connection and transaction depth.
  struct Connection;
  // The calling thread's connection, or null without a database.
  SqliteDatabase* database();

 private:
  Connection& connection();
  void create(SqliteDatabase& db);
  void addKnownArchive(const std::string& path);

  std::string databasePath;
  std::atomic<bool> removalPassTaken{false};
  uint64_t generation;
  std::vector<std::pair<std::string, int64_t>> typeCodes;
  FLock knownLock;
  std::vector<std::string> knownArchives;
};

// Finds the sample files of an imported program again by their names, asking the user when the
// index knows several; used on the user-interface thread during one import.
class SampleLocator {
 public:
  static constexpr const char* kCheckBoxTitle = "Use this folder and don\xC2\xB4t ask again during this import";

  explicit SampleLocator(ZudeVivizoDB& index);
  // The path for the file name, or false (skipped, unknown, or stopped by "Cancel").
  bool locate(const char* fileName, const char* programPath, std::string& out);
  bool isStopped() const { return stopped; }

 private:
  ZudeVivizoDB& index;
  std::vector<std::string> acceptedFolders;
  bool stopped = false;
};

// The process-wide index, made on first use; null when its folder cannot be found.
ZudeVivizoDB* getZudeVivizoDB();
// Closes and deletes the process-wide index (the library's end).
void deleteZudeVivizoDB();
