// Feeds arbitrary bytes to the binary attribute stream reader, then makes every object the set
// names and writes the set out again. The first byte picks the byte order.
#include <cstddef>
#include <cstdint>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/IXmlObject.h"
#include "framework/runtime/FMemoryStream.h"
#include "tests/common/framework/PlaceholderDoubles.h"

namespace {
// Placeholders come from the persistence layer when it installed its factory; otherwise the
// test doubles stand in so the object codes are reached all the same.
void ensurePlaceholders() {
  static testing_support::TestPlaceholderFactory* doubles = nullptr;
  if (!getXmlObjectFactory() && !doubles) doubles = new testing_support::TestPlaceholderFactory;
}

void touchObjects(FAttributes& set, int depth) {
  if (depth > 8) return;
  for (int32_t i = 0; i < set.countAttributes(); ++i) {
    const char* name = set.attributeAt(i)->getName().text();
    if (CmObject* object = set.getObject(name)) object->release();
    if (FAttributes* nested = set.getAttributes(name)) touchObjects(*nested, depth + 1);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ensurePlaceholders();
  // Lent memory: the reader never writes to its stream.
  FMemoryStream stream(const_cast<uint8_t*>(data + 1), static_cast<int64_t>(size - 1));
  stream.byteOrder = data[0] & 1;
  CmRef<FAttributes> set(new FAttributes);
  {
    FObjectArchive archive(&stream, false);
    set->loadFromArchive(archive);
  }
  touchObjects(*set, 0);
  FMemoryStream out;
  FObjectArchive writer(&out, true);
  set->storeToArchive(writer);
  return 0;
}
