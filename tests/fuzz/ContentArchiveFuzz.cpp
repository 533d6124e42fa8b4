// Feeds arbitrary bytes to the readers of what content archives bring: the category index
// ("patchcategories.bin" and its cache copies) and the description "archive.xml"; what they
// accept is written again and looked up.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "browser/ArchiveInfo.h"
#include "browser/ProgramCategories.h"
#include "framework/runtime/FMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  {
    CmRef<FMemoryStream> stream(new FMemoryStream(bytes.data(), static_cast<int64_t>(bytes.size())));
    VsPatchCategoryIndex index;
    if (index.read(*stream)) {
      ProgramCategoryRef pair;
      for (const VsPatchCategoryIndex::Entry& entry : index.getEntries()) {
        index.lookup(entry.name.c_str(), pair);
        getSubCategoryName(entry.pair, false);
      }
      CmRef<FMemoryStream> out(new FMemoryStream);
      index.write(*out);
    }
  }
  {
    CmRef<FMemoryStream> stream(new FMemoryStream(bytes.data(), static_cast<int64_t>(bytes.size())));
    CmRef<ArchiveInfo> info(new ArchiveInfo);
    info->readXml(*stream);
    CmRef<FMemoryStream> out(new FMemoryStream);
    info->writeXml(*out);
  }
  return 0;
}
