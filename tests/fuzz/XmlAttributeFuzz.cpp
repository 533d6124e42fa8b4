// Feeds arbitrary bytes to the XML attribute document reader. The first byte picks a plain read or
// a read with roots; whatever was read is written out again and read back, which walks the
// placeholders the reader made.
#include <cstddef>
#include <cstdint>

#include "framework/core/FAttributes.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  const uint8_t mode = data[0];
  // Lent memory: the reader never writes to its stream.
  CmRef<FMemoryStream> input(new FMemoryStream(const_cast<uint8_t*>(data + 1), static_cast<int64_t>(size - 1)));
  CmRef<FAttributes> set(new FAttributes);
  FXmlArchive reader(input.get(), FXmlArchive::kReading);
  if (mode & 1) {
    reader.readDocumentWithRoots("R");
    set->copyFrom(reader.getRootAttributes());
  } else {
    reader.readDocument("R", *set);
  }
  CmRef<FMemoryStream> output(new FMemoryStream);
  FXmlArchive writer(output.get(), FXmlArchive::kWriting);
  if (!writer.writeDocument("R", *set)) return 0;
  output->rewind();
  CmRef<FAttributes> again(new FAttributes);
  FXmlArchive rereader(output.get(), FXmlArchive::kReading);
  rereader.readDocument("R", *again);
  return 0;
}
