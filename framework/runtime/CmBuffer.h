// CmBuffer: a reference-counted heap block with capacity, used size and grow step.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/IBinaryBlock.h"

class FStream;

// Most operations work on the capacity; the used size is a cursor that appends advance.
// Allocation failures leave an empty buffer (capacity 0) and are reported by results only.
// Not thread-safe: one thread at a time.
class CmBuffer : public CmObject, public IBinaryBlock {
 public:
  CM_DECLARE_CLASS(CmBuffer, CmObject)

  static int32_t defaultGrowStep;  // 4096

  CmBuffer();
  explicit CmBuffer(int32_t size);
  CmBuffer(int32_t size, int32_t fill);
  CmBuffer(const void* bytes, int32_t size);
  CmBuffer(const CmBuffer& other);
  CmBuffer& operator=(const CmBuffer& other) { return assign(other); }
  ~CmBuffer() override;

  CmBuffer& assign(const CmBuffer& other);
  void take(CmBuffer& other);
  void* detach();  // the caller frees the block with std::free

  void resize(int32_t size);
  void reserve(int32_t size);
  bool setSize(int32_t size);
  void clear() { usedSize = 0; }
  void resizeFilled(int32_t size, uint8_t byte, bool whole);
  void fill(uint8_t byte);
  void fillUnused(uint8_t byte);
  // Past the end: a scratch byte reset to 0 on every such call.
  uint8_t* byteAt(int32_t index);

  bool append(const void* bytes, int32_t count);
  bool appendByte(uint8_t byte);
  bool appendString(const char* text);  // without the terminator
  bool appendText(const char* text) { return text != nullptr && appendString(text); }
  // The buffer's text becomes `text` (without the terminator).
  bool setText(const char* text) {
    clear();
    return appendString(text);
  }
  bool appendCmStr(const char* text);   // with the terminator; a single 0 for an empty text
  void insertAtFront(int32_t count, bool zero);
  bool insertByteAtFront(uint8_t byte);
  bool insertStringAtFront(const char* text);
  bool moveBytes(int32_t from, int32_t to, int32_t count);

  uint8_t* getData() const { return data; }
  int32_t getCapacity() const { return capacity; }
  int32_t getSize() const { return usedSize; }
  void setGrowStep(int32_t step) { growStep = step; }

  bool isEqual(const CmObject* other) const override;

  // The byte block attribute sets see: the whole capacity.
  const uint8_t* getBlockData() const override { return data; }
  int64_t getBlockSize() const override { return capacity; }
  bool assignBlock(const void* bytes, int64_t size) override;

  // Archive form: uint32 capacity, uint32 used size, then the whole block.
  bool writeTo(FStream& stream) const;
  bool readFrom(FStream& stream);
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;

 private:
  uint8_t* data = nullptr;
  int32_t capacity = 0;
  int32_t usedSize = 0;
  int32_t growStep = defaultGrowStep;
};

// Reads one line from `stream` into `buffer` (size = bytes, a NUL behind them); mode 1 trims
// blanks and tabs at both ends. The run of line ends after the line is consumed, so empty lines
// are skipped. False, nothing changed, when the stream is at its end.
bool readTrimmedLine(FStream& stream, CmBuffer& buffer, uint8_t mode);
