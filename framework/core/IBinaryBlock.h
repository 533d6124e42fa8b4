// IBinaryBlock: what attribute sets need of the byte-block objects they hold (CmBuffer and
// FMemoryStream of the runtime layer, FAttrBuffer), so the core reaches them without an include.
#pragma once

#include <cstdint>

class CmObject;

class IBinaryBlock {
 public:
  virtual const uint8_t* getBlockData() const = 0;
  virtual int64_t getBlockSize() const = 0;
  // Replaces the content with a copy of the bytes; false when the block cannot hold them.
  virtual bool assignBlock(const void* bytes, int64_t size) {
    (void)bytes;
    (void)size;
    return false;
  }

  // The block behind an object, or null when it is no byte block.
  static IBinaryBlock* of(const CmObject* object);

 protected:
  ~IBinaryBlock() = default;
};
