// FIStreamAdapter: any framework stream as the COM byte stream that image decoders and
// encoders take. Made as a local object around one call on one thread.
#pragma once

#include <cstdint>

#include "platform/com/ComStream.h"

class FStream;

class FIStreamAdapter : public IStream {
 public:
  // Holds one reference on the stream for its lifetime.
  explicit FIStreamAdapter(FStream* stream);
  FIStreamAdapter(const FIStreamAdapter&) = delete;
  FIStreamAdapter& operator=(const FIStreamAdapter&) = delete;
  virtual ~FIStreamAdapter();

  HRESULT queryInterface(const GUID& iid, void** object) override;
  // Not interlocked: one thread. The last release deletes a heap-made adapter, so a local
  // adapter must never be given away for keeps.
  uint32_t addRef() override { return ++count; }
  uint32_t release() override;

  // A short read or write is S_OK with the bytes achieved; a stream error fails.
  HRESULT Read(void* buffer, uint32_t count, uint32_t* read) override;
  HRESULT Write(const void* buffer, uint32_t count, uint32_t* written) override;
  // Full 64-bit moves and positions.
  HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override;
  // Memory streams only; other streams keep their size.
  HRESULT SetSize(uint64_t size) override;
  HRESULT CopyTo(IStream* target, uint64_t count, uint64_t* read, uint64_t* written) override;
  HRESULT Commit(uint32_t flags) override;
  HRESULT Revert() override;
  HRESULT LockRegion(uint64_t offset, uint64_t count, uint32_t lockType) override;
  HRESULT UnlockRegion(uint64_t offset, uint64_t count, uint32_t lockType) override;
  // The size is learnt by seeking to the end; the position is restored.
  HRESULT Stat(STATSTG* record, uint32_t flags) override;
  HRESULT Clone(IStream** copy) override;

 private:
  uint32_t count = 1;
  FStream* stream;
};
