// Feeds arbitrary bytes to the object-archive readers, with every registered class available (the
// drawing values' classes, the widgets' column lists and the text editor's buffers among them).
// The first byte picks the archive kind, the byte order and whether objects are read shared.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/core/CmContainer.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FClassArchive.h"
#include "framework/runtime/FMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  // Lent memory: the readers never write to their stream.
  FMemoryStream stream(const_cast<uint8_t*>(data + 1), static_cast<int64_t>(size - 1));
  stream.byteOrder = mode & 1;
  std::unique_ptr<FBinaryArchive> archive;
  if (mode & 2)
    archive = std::make_unique<FClassArchive>(&stream, false);
  else
    archive = std::make_unique<FObjectArchive>(&stream, false);
  const bool shared = (mode & 4) == 0;
  for (int i = 0; i < 64 && stream.tell() < stream.getSize(); ++i) {
    if (mode & 8) {
      archive->readClass();
    } else if (CmObject* object = archive->readObject(nullptr, shared)) {
      // A container read in the non-owning mode hands the references of its elements to its
      // loader, which this is: taken over, they go with the container.
      if (object->isKindOf("CmContainer")) {
        auto* container = static_cast<CmContainer*>(object);
        if (container->getOwnership() == kCmNotOwned) container->setOwnership(kCmOwned);
      }
      object->release();
    }
    if (archive->getError() != 0) break;
  }
  return 0;
}
