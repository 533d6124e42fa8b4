// Feeds arbitrary bytes to the resource-file reader and then walks what it
// accepted the way users of an archive do: listings, lookups, entry reads
// (stored and compressed) and the text dump.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/FStreamCounter.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/persistence/FZlibCompressor.h"
#include "framework/runtime/FMemoryStream.h"

namespace {

void walk(FResourceArchive& archive, FFileArchiveNode& folder, int& budget) {
  for (CmILink* link = folder.getChildren().getFirst(); link && budget > 0; link = link->getNext(), --budget) {
    auto* node = static_cast<FFileArchiveNode*>(link);
    CmRef<FPath> path(node->getPath());
    if (!path) continue;
    archive.exists(*path);
    archive.getFileSize(*path);
    if (node->isFolder()) {
      if (CmRef<FFileIterator> listing{archive.newIterator(path.get(), 1)}) {
        while (listing->next()) {
        }
      }
      walk(archive, *node, budget);
      continue;
    }
    FStream* in = archive.openNodeStream(*node, FFileSystem::kRead, nullptr);
    if (!in) continue;
    archive.getStreamSize(in);
    uint8_t buffer[4096];
    // Enough to reach the end of most entries without letting one input run long.
    for (int i = 0; i < 64 && in->read(buffer, sizeof(buffer)) > 0; ++i) {
    }
    archive.closeStream(in);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool engines = registerZlibCompressor();
  (void)engines;
  // Lent memory: the reader never writes to its container.
  FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
  CmRef<FResourceArchive> archive(new FResourceArchive(&stream));
  if (!archive->open()) return 0;
  if (FFileArchiveNode* root = archive->getRoot()) {
    int budget = 2000;
    walk(*archive, *root, budget);
    FStreamCounter counter;
    archive->dumpTree(counter);
  }
  archive->close();
  return 0;
}
