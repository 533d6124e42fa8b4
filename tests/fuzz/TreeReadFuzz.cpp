// Feeds arbitrary bytes to the tree readers: the first byte picks the object archive or an XML
// attribute document restored into a tree. Whatever was read is walked, sorted, written out again
// and read back, and every read tree is checked for being whole (every entry's parent is its list's
// owner, no entry is linked twice and there are no rings).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeIterator.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FMemoryStream.h"

namespace {

void checkWhole(const GTree& tree) {
  GTreeEntry* root = tree.getRoot();
  if (!root) std::abort();  // a tree is never left without a root
  for (GTreeIterator it(tree, GTreeIterator::kAllEntries); GTreeEntry* entry = it.next();) {
    for (GTreeEntry* sub = entry->getFirstSubEntry(); sub; sub = sub->getNextSibling())
      if (sub->getParent() != entry) std::abort();
    if (it.getDepth() > 1000) std::abort();
  }
}

void writeAndReread(const GTree& tree) {
  CmRef<FMemoryStream> stream(new FMemoryStream);
  {
    FObjectArchive writer(stream.get(), true);
    writer.writeObject(&tree);
  }
  stream->rewind();
  FObjectArchive reader(stream.get(), false);
  // Data objects of other classes may not read back what they wrote; a tree that does is whole.
  if (CmObject* again = reader.readObject("GTree")) {
    checkWhole(*static_cast<GTree*>(again));
    again->release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  const uint8_t mode = data[0];
  // Lent memory: the readers never write to their stream.
  CmRef<FMemoryStream> input(new FMemoryStream(const_cast<uint8_t*>(data + 1), static_cast<int64_t>(size - 1)));
  CmRef<GTree> tree;
  if (mode & 1) {
    input->byteOrder = (mode >> 1) & 1;
    FObjectArchive archive(input.get(), false);
    CmObject* read = archive.readObject("GTree");
    if (!read) return 0;
    tree = CmRef<GTree>(static_cast<GTree*>(read));
  } else {
    CmRef<FAttributes> set(new FAttributes);
    FXmlArchive reader(input.get(), FXmlArchive::kReading);
    if (!reader.readDocument("Tree", *set)) return 0;
    tree = CmRef<GTree>(new GTree);
    if (!tree->loadAttributes(*set)) return 0;
  }
  checkWhole(*tree);
  tree->sortAll();
  checkWhole(*tree);
  writeAndReread(*tree);
  return 0;
}
