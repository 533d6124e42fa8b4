/*
 * Turns a request for files into FPath objects through one of two dialogs. Each public call first
 * checks the host: if it offers its selector, runHostSelector fills a VstFileSelect record, opens
 * it, copies the answer into results and closes it again; otherwise a framework dialog runs. Paths
 * leave either route with one reference for the receiver. The results list is only a stopover,
 * cleared at the start of each host run and emptied by the caller that takes the paths.
 */
#include "editor/HostFileSelector.h"

#include <cstring>
#include <vector>

#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "plugin/AudioEffectX.h"

namespace {
// Copies at most the field's size minus one characters; the rest of the field stays zero.
template <size_t N>
void putText(char (&field)[N], const char* text) {
  if (!text) return;
  // Stopping at N - 1 keeps the last byte of a zeroed field as terminator: a char[64] takes at
  // most 63 characters.
  const size_t length = strnlen(text, N - 1);
  std::memcpy(field, text, length);
}

// The length of a text within `limit` bytes, or -1 when it does not end there.
int32_t boundedLength(const char* text, size_t limit) {
  if (!text) return -1;
  // Searching only within the limit avoids reading past a buffer that has no terminator. "abc"
  // gives 3 and an empty text 0, so callers that test for more than 0 reject empty and
  // unterminated texts alike.
  const void* end = std::memchr(text, 0, limit);
  return end ? static_cast<int32_t>(static_cast<const char*>(end) - text) : -1;
}

// The list takes over the caller's reference: a sharing list added one of its own.
void handOver(CmLinkedList& list, CmObject* element) {
  // If the append fails, nobody else holds the element, so the reference is dropped here; in a
  // sharing list the list's own reference remains. An owning list keeps the caller's reference and
  // nothing is released.
  if (!list.append(element) || list.isShared()) element->release();
}

bool canDo(AudioEffectX* effect, const char* text) {
  char copy[64] = {};
  putText(copy, text);
  return effect && effect->canHostDo(copy) != 0;
}
}  // namespace

HostFileSelector::HostFileSelector(AudioEffectX* effect) : effect(effect) { results.setOwnership(kCmOwned); }

HostFileSelector::~HostFileSelector() = default;

bool HostFileSelector::hostSelectorAvailable() const {
  // Both calls are needed because runHostSelector closes after each open, even one that answered
  // false.
  return canDo(effect, "openFileSelector") && canDo(effect, "closeFileSelector");
}

void HostFileSelector::fillFileType(const FFileType& type, VstFileType& record) {
  // Zeroing first terminates the texts that putText cuts and leaves the fields not written here
  // empty.
  std::memset(&record, 0, sizeof record);
  putText(record.name, type.getName());
  const uint32_t code = type.getMacType();
  std::memcpy(record.macType, &code, sizeof code);
  putText(record.dosType, type.getDosExtension());
  // A type without a UNIX extension borrows its DOS one, so this field is empty only when both
  // are.
  putText(record.unixType, *type.getUnixExtension() ? type.getUnixExtension() : type.getDosExtension());
}

int32_t HostFileSelector::runHostSelector(int32_t command, const char* title, CmLinkedList* types) {
  results.removeAll();
  std::vector<VstFileType> records;
  if (types) {
    CmLinkedListIterator walk(*types);
    for (CmObject* element = walk.next(); element; element = walk.next()) {
      auto* type = dynamic_cast<FFileType*>(element);
      // Elements of another class are skipped, so nbFileTypes counts the records made, not the
      // list's elements.
      if (!type) continue;
      records.emplace_back();
      fillFileType(*type, records.back());
    }
  }
  VstFileSelect select;
  std::memset(&select, 0, sizeof select);
  select.command = command;
  select.type = kVstFileType;
  select.nbFileTypes = static_cast<int32_t>(records.size());
  // The pointer is taken only after the loop, since a growing vector moves its records. The vector
  // then stays unchanged until the close call.
  select.fileTypes = records.empty() ? nullptr : records.data();
  putText(select.title, title);
  std::vector<char> returnPath(kReturnPathSize, 0);
  select.returnPath = returnPath.data();
  select.sizeReturnPath = kReturnPathSize;

  if (effect->openFileSelector(&select)) {
    // What the host hands back lives until the close call: read it now, within its buffers.
    if (command == kVstMultipleFilesLoad) {
      for (int32_t i = 0; select.returnMultiplePaths && i < select.nbReturnPath; ++i) {
        const char* text = select.returnMultiplePaths[i];
        if (boundedLength(text, kHostPathLimit) > 0) results.append(new FNPath(text, FPath::kFile));
      }
    } else {
      // The host may replace returnPath with a buffer of its own, whose size is unknown here, so
      // the larger limit applies. In our buffer a path may have 1023 characters; 1024 without a
      // terminator are refused.
      const size_t limit = select.returnPath == returnPath.data() ? kReturnPathSize : kHostPathLimit;
      if (boundedLength(select.returnPath, limit) > 0) results.append(new FNPath(select.returnPath, FPath::kFile));
    }
  }
  // The host frees what it allocated for the answer here, so this follows every open.
  effect->closeFileSelector(&select);
  return results.count();
}

FPath* HostFileSelector::openFile(const char* title, CmLinkedList* types) {
  if (!effect || !hostSelectorAvailable()) return frameworkOpen(title, types);
  if (runHostSelector(kVstFileLoad, title, types) < 1) return nullptr;
  // Removing the path from the owning list passes the list's reference on to the caller.
  return dynamic_cast<FPath*>(results.removeFirst());
}

FPath* HostFileSelector::openFile(const char* title, const FFileType& type) {
  CmLinkedList types;
  // The list owns the copied type and lives until the dialog has returned, so the caller's type is
  // never put in a list.
  types.setOwnership(kCmOwned);
  types.append(new FFileType(type));
  return openFile(title, &types);
}

int32_t HostFileSelector::openFiles(const char* title, CmLinkedList& chosen, CmLinkedList* types) {
  if (!effect || !hostSelectorAvailable()) return frameworkOpenSeveral(title, chosen, types);
  // The count is taken before the loop below empties results.
  const int32_t count = runHostSelector(kVstMultipleFilesLoad, title, types);
  while (CmObject* path = results.removeFirst()) handOver(chosen, path);
  return count;
}

FPath* HostFileSelector::frameworkOpen(const char* title, CmLinkedList* types) {
  CmRef<UFileSelector> selector(
      new UFileSelector(UFileSelector::kOpen, title, types, UFileSelector::kAllTypesFilter, nullptr));
  if (selector->run() < 1) return nullptr;
  FPath* path = selector->getResult(0);
  // The selector goes away with its CmRef on return, so the path needs a reference of its own to
  // outlive it.
  if (path) path->addRef();
  return path;
}

int32_t HostFileSelector::frameworkOpenSeveral(const char* title, CmLinkedList& chosen, CmLinkedList* types) {
  CmRef<UFileSelector> selector(
      new UFileSelector(UFileSelector::kOpenSeveral, title, types, UFileSelector::kAllTypesFilter, nullptr));
  const int32_t count = selector->run();
  int32_t handed = 0;
  for (int32_t i = 0; i < count; ++i) {
    FPath* path = selector->getResult(i);
    // An empty result is skipped and not counted: three results with one null give 2.
    if (!path) continue;
    path->addRef();
    handOver(chosen, path);
    ++handed;
  }
  return handed;
}
