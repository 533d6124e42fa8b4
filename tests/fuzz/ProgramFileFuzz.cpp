// libFuzzer target: the program-file and bank-file container readers over any bytes, with the
// program list's record reader on whatever chunk they hand over.
#include <cstddef>
#include <cstdint>

#include "engine/model/ProgramList.h"
#include "plugin/ProgramBankFile.h"
#include "support/VstMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool bank = (data[0] & 1) != 0;
  VstMemoryStream input(const_cast<uint8_t*>(data + 1), static_cast<int64_t>(size - 1));
  const auto readList = [](VstFileStream& stream, int32_t chunkSize) {
    if (chunkSize < 0 || chunkSize > stream.size() - stream.tell()) __builtin_trap();
    ProgramList list;
    const bool ok = list.read(stream);
    // What was read must write out and read back.
    VstMemoryStream copy;
    if (list.write(copy)) {
      copy.rewind();
      ProgramList again;
      if (!again.read(copy) || again.count() != list.count()) __builtin_trap();
    }
    return ok;
  };
  if (bank) {
    ProgramBankFile::readBank(input, nullptr, readList);
  } else {
    ProgramBankFile::readProgram(input, nullptr, readList);
  }
  return 0;
}
