// The COM byte-stream face over a framework stream.
#include "framework/runtime/FIStreamAdapter.h"

#include <cstring>

#include "framework/core/FSeekMode.h"
#include "framework/core/FStream.h"
#include "framework/runtime/FMemoryStream.h"

// Presents a framework stream through COM's IStream calls, turning the stream's signed 64-bit
// results into HRESULTs and unsigned counts. The adapter holds one reference on the stream from
// construction to destruction and keeps no position of its own, so reads, writes and seeks move
// the wrapped stream itself. A null stream is accepted here and refused later by the calls that
// transfer, seek or query. Size changes reach memory streams only, while commit, revert and region
// locking succeed without doing anything.
FIStreamAdapter::FIStreamAdapter(FStream* stream) : stream(stream) {
  if (stream) stream->incrementRefCount();
}

FIStreamAdapter::~FIStreamAdapter() {
  if (stream) stream->decrementRefCount();
}

HRESULT FIStreamAdapter::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_ISequentialStream) || isEqualGUID(iid, IID_IStream)) {
    // COM requires a returned interface pointer to carry its own reference, which the receiver
    // gives back through release.
    addRef();
    *object = static_cast<IStream*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

uint32_t FIStreamAdapter::release() {
  if (--count == 0) {
    delete this;
    return 0;
  }
  return count;
}

HRESULT FIStreamAdapter::Read(void* buffer, uint32_t wanted, uint32_t* read) {
  // Clearing the count first gives the caller a defined value on the failure returns below.
  if (read) *read = 0;
  if (!stream || (!buffer && wanted)) return STG_E_INVALIDFUNCTION;
  const int64_t got = stream->read(buffer, wanted);
  if (got < 0) return STG_E_READFAULT;
  if (read) *read = static_cast<uint32_t>(got);
  return S_OK;
}

HRESULT FIStreamAdapter::Write(const void* buffer, uint32_t wanted, uint32_t* written) {
  if (written) *written = 0;
  if (!stream || (!buffer && wanted)) return STG_E_INVALIDFUNCTION;
  const int64_t put = stream->write(buffer, wanted);
  if (put < 0) return STG_E_WRITEFAULT;
  // The partial count is stored even when the call fails: 60 bytes taken of 100 gives 60 here and
  // STG_E_MEDIUMFULL below.
  if (written) *written = static_cast<uint32_t>(put);
  // An encoder that is told "all written" would produce a truncated image without knowing.
  return put < static_cast<int64_t>(wanted) ? STG_E_MEDIUMFULL : S_OK;
}

HRESULT FIStreamAdapter::Seek(int64_t move, uint32_t origin, uint64_t* newPosition) {
  if (!stream || !isSeekMode(origin)) return STG_E_INVALIDFUNCTION;
  const int64_t position = stream->seek(move, static_cast<int32_t>(origin));
  if (position < 0) return STG_E_INVALIDFUNCTION;
  if (newPosition) *newPosition = static_cast<uint64_t>(position);
  return S_OK;
}

HRESULT FIStreamAdapter::SetSize(uint64_t size) {
  if (!stream || !stream->isKindOf("FMemoryStream")) return S_OK;
  // Sizes are signed in the stream, so a larger value would turn negative in the cast, and setSize
  // would empty the stream.
  if (size > static_cast<uint64_t>(INT64_MAX)) return STG_E_MEDIUMFULL;
  auto* memory = static_cast<FMemoryStream*>(stream);
  memory->setSize(static_cast<int64_t>(size));
  // setSize returns nothing, so a refused or failed resize shows only as a size that differs from
  // the request.
  return memory->getSize() == static_cast<int64_t>(size) ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT FIStreamAdapter::CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) { return E_NOTIMPL; }
HRESULT FIStreamAdapter::Commit(uint32_t) { return S_OK; }
HRESULT FIStreamAdapter::Revert() { return S_OK; }
HRESULT FIStreamAdapter::LockRegion(uint64_t, uint64_t, uint32_t) { return S_OK; }
HRESULT FIStreamAdapter::UnlockRegion(uint64_t, uint64_t, uint32_t) { return S_OK; }

HRESULT FIStreamAdapter::Stat(STATSTG* record, uint32_t) {
  if (!record) return S_OK;
  std::memset(record, 0, sizeof *record);
  record->type = STGTY_STREAM;
  if (!stream) return STG_E_INVALIDFUNCTION;
  const int64_t position = stream->tell();
  const int64_t end = stream->seek(0, 2);
  // Finding the size moves the shared position, so success also depends on getting back to exactly
  // where the stream stood.
  if (position < 0 || end < 0 || stream->seek(position, 0) != position) return STG_E_INVALIDFUNCTION;
  record->size = static_cast<uint64_t>(end);
  return S_OK;
}

HRESULT FIStreamAdapter::Clone(IStream** copy) {
  if (copy) *copy = nullptr;
  return STG_E_INSUFFICIENTMEMORY;
}
