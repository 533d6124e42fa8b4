// The file-system base: default answers, copying between file systems and entry counts.
#include "framework/runtime/FFileSystem.h"

#include "framework/core/FStream.h"
#include "framework/runtime/FPath.h"
#include "framework/runtime/FStreamCopy.h"

// Supplies fallback answers for a file system that supports nothing, and builds copying and entry
// counting on top of the virtual operations, so a derived system gets both by overriding the
// primitives. A copy checks both paths, opens the source, creates the destination, moves the
// blocks and then closes both streams through the systems that handed them out. Counting walks an
// iterator and calls itself for subfolders. Paths and iterators returned here are references the
// caller must release.
CM_DEFINE_CLASS(FFileIterator, CmObject)
CM_DEFINE_ABSTRACT_CLASS(FFileSystem, CmObject)

FStream* FFileSystem::createStream(FPath&, int32_t, int32_t*) { return nullptr; }
FStream* FFileSystem::openStream(FPath&, int32_t, int32_t*) { return nullptr; }
bool FFileSystem::closeStream(FStream*) { return false; }
bool FFileSystem::removeFile(FPath&) { return false; }
bool FFileSystem::exists(FPath&) { return false; }
bool FFileSystem::rename(FPath&, const char*) { return false; }
bool FFileSystem::move(FPath&, FPath&, bool) { return false; }
// Passes this system as both ends. The null error pointer means a caller learns only that the copy
// failed, not why.
FPath* FFileSystem::copy(FPath& source, FPath& destination, FCopyProgress* progress) {
  return copyBetween(*this, source, *this, destination, progress, false, nullptr);
}
bool FFileSystem::createFolder(FPath&) { return false; }
FPath* FFileSystem::selectNewFolder(const char*, FPath*) { return nullptr; }
FPath* FFileSystem::selectFolder(const char*, FPath*) { return nullptr; }
bool FFileSystem::setCurrentFolder(FPath&) { return false; }
bool FFileSystem::getVolumeName(FPath&, CmStr&) { return false; }
bool FFileSystem::removeFolder(FPath&, bool) { return false; }
bool FFileSystem::getFileTimes(FPath&, CmTime*, CmTime*) { return true; }
int64_t FFileSystem::getStreamSize(FStream*) { return 0; }
int64_t FFileSystem::getFileSize(FPath&) { return 0; }
bool FFileSystem::makeValidName(CmStr&, char) { return true; }
FFileIterator* FFileSystem::newIterator(FPath*, int32_t) { return nullptr; }

// Adds to `totalSize` without clearing it, so the caller must set it to zero first. A folder
// holding two files and a subfolder with one file gives 4 with both switches on, and 2 with both
// off.
int32_t FFileSystem::countEntries(FPath& folder, bool countFolders, bool recursive, int64_t* totalSize) {
  FFileIterator* iterator = newIterator(&folder, 1);
  if (!iterator) return 0;
  iterator->restart();
  int32_t count = 0;
  while (FPath* entry = iterator->next()) {
    if (entry->isFolder()) {
      if (countFolders) ++count;
      if (recursive) {
        // The entry belongs to the iterator and changes with its next step.
        CmObject* copy = entry->clone();
        if (copy) {
          count += countEntries(*static_cast<FPath*>(copy), countFolders, true, totalSize);
          copy->release();
        }
      }
    } else {
      ++count;
      if (totalSize) *totalSize += getFileSize(*entry);
    }
  }
  iterator->release();
  return count;
}

FPath* FFileSystem::copyBetween(FFileSystem& sourceSystem, FPath& source, FFileSystem& destinationSystem,
                                FPath& destination, FCopyProgress* progress, bool overwrite, int32_t* error) {
  // A refusal here or on the next line leaves `error` untouched, so a null result does not imply
  // that an error number was written.
  if (!sourceSystem.exists(source)) return nullptr;
  if (!overwrite && destinationSystem.exists(destination)) return nullptr;
  int64_t total = 0;
  if (progress) {
    total = sourceSystem.getFileSize(source);
    // An empty file gives no range to show.
    if (total <= 0) progress = nullptr;
  }
  FStream* in = sourceSystem.openStream(source, kRead | kShareRead, error);
  if (!in) return nullptr;
  FStream* out = destinationSystem.createStream(destination, kWrite, error);
  if (!out) {
    sourceSystem.closeStream(in);
    return nullptr;
  }
  uint8_t ownCancel = 0;
  int64_t divisor = 1;
  if (progress) {
    // A divisor other than 1 is the progress's own choice and is kept, except that zero or less
    // becomes 1. For 5,000,000,000 bytes the computed divisor is 2 + 1 = 3, giving a range of
    // 1,666,666,666.
    divisor = progress->getDivisor();
    // Positions must fit in 31 bits.
    if (divisor == 1) divisor = total / 2147483647 + 1;
    if (divisor < 1) divisor = 1;
    if (!progress->getCancelFlag()) progress->setCancelFlag(&ownCancel);
    progress->begin();
    progress->setRange(total / divisor);
    progress->setPosition(0);
    CmCharString text("Copying File: ");
    text.appendString(source.getName());
    progress->setText(text.text());
  }
  bool ok = FStreamCopy::copyBlocks(*in, *out, progress, divisor) == FStreamCopy::kCopied;
  if (progress) {
    // `ownCancel` lives on this stack frame, so the progress must not keep its address after the
    // return. A flag the progress brought along stays in place.
    if (progress->getCancelFlag() == &ownCancel) progress->setCancelFlag(nullptr);
    progress->end();
  }
  sourceSystem.closeStream(in);
  // Validity has to be read before closeStream, which gives up the reference to the stream.
  if (!out->isValid()) ok = false;
  destinationSystem.closeStream(out);
  if (!ok) {
    // Runs after the close, so the file is no longer held open by this copy. With `overwrite`, the
    // earlier content was already lost when createStream truncated it.
    destinationSystem.removeFile(destination);
    return nullptr;
  }
  return static_cast<FPath*>(destination.clone());
}
