#include "framework/runtime/FFileSystem.h"

#include <memory>
#include <new>

#include "framework/core/FStream.h"
#include "framework/runtime/FPath.h"

CM_DEFINE_CLASS(FFileIterator, CmObject)
CM_DEFINE_CLASS(FFileSystem, CmObject)

FStream* FFileSystem::createFile(FPath&, int32_t, int32_t*) { return nullptr; }
FStream* FFileSystem::openStream(FPath&, int32_t, int32_t*) { return nullptr; }
bool FFileSystem::closeStream(FStream*) { return false; }
bool FFileSystem::removeFile(FPath&) { return false; }
bool FFileSystem::exists(FPath&) { return false; }
bool FFileSystem::rename(FPath&, const char*) { return false; }
bool FFileSystem::move(FPath&, FPath&, bool) { return false; }
FPath* FFileSystem::copy(FPath&, FPath&, FCopyProgress*) { return nullptr; }
bool FFileSystem::createFolder(FPath&) { return false; }
FPath* FFileSystem::selectFolder(const char*, FPath*) { return nullptr; }
FPath* FFileSystem::selectExistingFolder(const char*, FPath*) { return nullptr; }
bool FFileSystem::setCurrentFolder(FPath&) { return false; }
bool FFileSystem::volumeName(FPath&, CmStr&) { return false; }
bool FFileSystem::removeFolder(FPath&, bool) { return false; }
bool FFileSystem::fileTimes(FPath&, CmTime*, CmTime*) { return true; }
int64_t FFileSystem::streamSize(FStream*) { return 0; }
int64_t FFileSystem::fileSize(FPath&) { return 0; }
bool FFileSystem::makeValidName(CmStr&, char) { return true; }
FFileIterator* FFileSystem::newIterator(FPath*, int32_t) { return nullptr; }

int32_t FFileSystem::countEntries(FPath& folder, bool countFolders, bool recursive, int64_t* totalSize) {
  FFileIterator* iterator = newIterator(&folder, 1);
  if (!iterator) return 0;
  int32_t count = 0;
  while (FPath* entry = iterator->next()) {
    if (entry->isFolder()) {
      if (countFolders) ++count;
      if (recursive) {
        CmObject* copy = entry->clone();
        if (copy) {
          count += countEntries(*static_cast<FPath*>(copy), countFolders, true, totalSize);
          copy->release();
        }
      }
    } else {
      ++count;
      if (totalSize) *totalSize += fileSize(*entry);
    }
  }
  iterator->release();
  return count;
}

FPath* FFileSystem::copyBetween(FFileSystem& sourceSystem, FPath& source, FFileSystem& destinationSystem,
                                FPath& destination, FCopyProgress* progress, bool overwrite, int32_t extraFlags) {
  if (!sourceSystem.exists(source)) return nullptr;
  if (!overwrite && destinationSystem.exists(destination)) return nullptr;
  int32_t error = 0;
  FStream* in = sourceSystem.openStream(source, kRead | kShareRead | extraFlags, &error);
  if (!in) return nullptr;
  FStream* out = destinationSystem.createFile(destination, kWrite | extraFlags, &error);
  if (!out) {
    sourceSystem.closeStream(in);
    return nullptr;
  }
  if (progress) {
    progress->setRange(sourceSystem.fileSize(source));
    CmCharString text("Copying ");
    text.appendString(source.getName());
    progress->setText(text.text());
  }
  constexpr int64_t kBlock = 65536;
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBlock]);
  bool ok = block != nullptr;
  while (ok) {
    int64_t got = in->read(block.get(), kBlock);
    if (got < 0 || !in->isValid()) {
      ok = false;
      break;
    }
    if (got == 0) break;
    if (out->write(block.get(), got) != got) ok = false;
    if (ok && progress && progress->advance(got)) ok = false;
    if (got < kBlock) break;
  }
  sourceSystem.closeStream(in);
  if (!out->isValid()) ok = false;
  destinationSystem.closeStream(out);
  if (!ok) {
    destinationSystem.removeFile(destination);
    return nullptr;
  }
  CmObject* result = destination.clone();
  return result ? static_cast<FPath*>(result) : nullptr;
}
