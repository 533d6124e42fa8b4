// The COM byte-stream shape that image decoders read from and encoders write to.
#pragma once

#include <cstdint>

#include "platform/com/ComTypes.h"

// The cast from the unsigned literal sets the sign bit, so FAILED() sees these codes as negative;
// 0x80030001 becomes -2147287039.
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008u);
inline constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);

// The value of STATSTG::type that marks a plain stream.
inline constexpr uint32_t STGTY_STREAM = 2;

// {0C733A30-2A1C-11CE-ADE5-00AA0044773D}
inline constexpr GUID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
// {0000000C-0000-0000-C000-000000000046}
inline constexpr GUID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0, 0, 0, 0, 0, 0x46}};

// What `IStream::Stat` fills; times are Windows file times (100 ns since 1601).
struct STATSTG {
  // By COM convention a task-allocated string, which the caller of Stat frees with CoTaskMemFree.
  char16_t* name;
  uint32_t type;
  uint64_t size;
  uint64_t modified;
  uint64_t created;
  uint64_t accessed;
  uint32_t mode;
  uint32_t locksSupported;
  GUID classId;
  uint32_t stateBits;
  uint32_t reserved;
};

struct ISequentialStream : IUnknown {
  // A success code alone does not promise `count` bytes: `read` tells how many came, so a caller
  // that needs a whole field checks both.
  virtual HRESULT Read(void* buffer, uint32_t count, uint32_t* read) = 0;
  virtual HRESULT Write(const void* buffer, uint32_t count, uint32_t* written) = 0;

 protected:
  // Protected and not virtual: a stream cannot be deleted through an interface pointer, its
  // lifetime ends through release().
  ~ISequentialStream() = default;
};

// Seek origins: 0 start, 1 current, 2 end.
struct IStream : ISequentialStream {
  // `move` is signed so that origins 1 and 2 can go backwards; `newPosition` receives the
  // resulting offset from the start.
  virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) = 0;
  virtual HRESULT SetSize(uint64_t size) = 0;
  virtual HRESULT CopyTo(IStream* target, uint64_t count, uint64_t* read, uint64_t* written) = 0;
  virtual HRESULT Commit(uint32_t flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(uint64_t offset, uint64_t count, uint32_t lockType) = 0;
  virtual HRESULT UnlockRegion(uint64_t offset, uint64_t count, uint32_t lockType) = 0;
  virtual HRESULT Stat(STATSTG* record, uint32_t flags) = 0;
  virtual HRESULT Clone(IStream** copy) = 0;

 protected:
  ~IStream() = default;
};
