// The read window onto one archive entry, kept alive with its archive and container.
#include "framework/persistence/FFileArchiveSubStream.h"

#include "framework/persistence/FFileArchive.h"
#include "framework/runtime/FNFileSystem.h"

// Gives a bounded read range of a container stream for one archive entry, holding a reference on
// the archive and either a reference on a shared container or a container handle of its own.
CM_CLASS_INFO_RECORD(FFileArchiveSubStream, FStreamProxy, &::cm::createInstance<FFileArchiveSubStream>, 0)

FFileArchiveSubStream::FFileArchiveSubStream(FFileArchive* a, FStream* container, bool own, int64_t offset,
                                             int64_t size)
    : FStreamProxy(container, offset, size, 1), archive(a), ownHandle(own) {
  if (archive) archive->addRef();
  if (container && !own) container->addRef();
  if (container) byteOrder = container->byteOrder;
}

FFileArchiveSubStream::~FFileArchiveSubStream() {
  if (target) {
    FNFileSystem* fs = FNFileSystem::instance();
    // An own handle must be closed by the file system; a shared container only loses its
    // reference.
    if (ownHandle && fs) fs->closeStream(target);
    else target->release();
    target = nullptr;
  }
  cmRelease(archive);
}
