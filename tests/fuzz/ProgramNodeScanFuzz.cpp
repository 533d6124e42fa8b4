// Feeds arbitrary bytes to the browser's scans of program material: one program record with its
// zones and sub-programs, a bank chunk with its global record, and the 'Varp' marker; the first
// byte chooses whether the rest passes through the chunk wrapper that undoes packing first.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "browser/ProgramFileNodes.h"
#include "engine/model/VstPackedStream.h"
#include "support/VstMemoryStream.h"

namespace {
void scanAll(VstFileStream& in) {
  CmRef<BrowserNode> file(new VstPatchNode(nullptr, "file", 0));
  CmRef<BrowserNode> bank(new VstPatchNode(nullptr, "bank", 0));
  CmArray children;
  children.setOwnership(kCmOwned);
  bool ok = false;
  in.seek(0, 0);
  program_scan::scanRecord(in, file.get(), &children, 0, ok);
  CmStr marker;
  program_scan::readPathMarker(in, marker);
  in.seek(0, 0);
  CmArray programs;
  programs.setOwnership(kCmOwned);
  program_scan::scanBank(in, bank.get(), programs, marker);
  for (int32_t i = 0; i < programs.count(); ++i) static_cast<BrowserNode*>(programs.at(i))->getName();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  VstMemoryStream source(bytes.data(), static_cast<int64_t>(bytes.size()));
  source.setByteOrder(1);
  if (data[0] & 1) {
    VstPackedStreamReader packed(&source);
    if (VstFileStream* content = packed.contentStream()) {
      content->setByteOrder(1);
      scanAll(*content);
    }
  } else {
    scanAll(source);
  }
  return 0;
}
