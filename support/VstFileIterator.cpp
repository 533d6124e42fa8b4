// VstFileIterator: folder walks over the directory stream.
#include "support/VstFileIterator.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

VstFileIterator::VstFileIterator(const VstPath* folder, int32_t kindFlags) : kinds(kindFlags) {
  if (folder != nullptr) path = *folder;
  char text[VstPath::kBufferSize];
  path.getTextOrEmpty(text);
  size_t length = std::strlen(text);
  if (length == 0) {
    driveMode = true;
    return;
  }
  // The folder the walk reads, without the final separators a folder text may carry.
  while (length > 1 && text[length - 1] == '/') text[--length] = '\0';
  std::snprintf(pattern, sizeof pattern, "%s", text);
}

VstFileIterator::~VstFileIterator() { closeSearch(); }

void VstFileIterator::closeSearch() {
  if (search != nullptr) closedir(static_cast<DIR*>(search));
  search = nullptr;
}

bool VstFileIterator::start() {
  driveCounter = 0;
  if (driveMode) return true;
  closeSearch();
  // Every folder that can be searched holds an entry (its "." at least), so this answers
  // whether the folder can be searched.
  search = opendir(pattern);
  return search != nullptr;
}

bool VstFileIterator::next(VstPath* out) {
  if (out == nullptr) return false;
  if (driveMode) {
    // One file-system tree here: its root is the only volume.
    if (driveCounter > 0) return false;
    ++driveCounter;
    return out->storeText("/");
  }
  if (search == nullptr) {
    search = opendir(pattern);
    if (search == nullptr) return false;
  }
  char base[VstPath::kBufferSize];
  path.getTextOrEmpty(base);
  const size_t baseLength = std::strlen(base);
  const char* separator = baseLength > 0 && base[baseLength - 1] == '/' ? "" : "/";
  while (const dirent* entry = readdir(static_cast<DIR*>(search))) {
    if (entry->d_name[0] == '.') continue;  // hidden, "." and ".."
    char full[VstPath::kBufferSize * 2];
    std::snprintf(full, sizeof full, "%s/%s", pattern, entry->d_name);
    struct stat info {};
    if (stat(full, &info) != 0) continue;
    const bool folder = S_ISDIR(info.st_mode);
    if (folder ? (kinds & kFolders) == 0 : (kinds & kFiles) == 0) continue;
    char text[VstPath::kBufferSize * 2];
    const int written = std::snprintf(text, sizeof text, "%s%s%s%s", base, separator, entry->d_name, folder ? "/" : "");
    if (written < 0 || written > VstPath::kMaxLength) continue;  // cannot be held by a path
    return out->storeText(text);
  }
  return false;
}
