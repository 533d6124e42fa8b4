// libFuzzer target: description node records read from bytes; a tree that reads is written and
// must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/skin/UIDescriptionNode.h"
#include "framework/ui/skin/UINodeRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CmRef<FMemoryStream> in(new FMemoryStream(const_cast<uint8_t*>(data), static_cast<int64_t>(size)));
  UIDescriptionNode* tree = node_records::loadTree(*in);
  if (tree == nullptr) return 0;
  CmRef<FMemoryStream> out(new FMemoryStream());
  if (!node_records::saveTree(*tree, *out)) std::abort();
  out->rewind();
  UIDescriptionNode* again = node_records::loadTree(*out);
  if (again == nullptr) std::abort();
  delete again;
  delete tree;
  return 0;
}
