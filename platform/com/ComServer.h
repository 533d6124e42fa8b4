// What an in-process COM server needs around its objects: class factories, the live-object count
// behind DllCanUnloadNow, the task allocator, class ids as text and class registration in the
// settings store's HKEY_CLASSES_ROOT.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/com/ComTypes.h"

inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
inline constexpr HRESULT REGDB_E_WRITEREGDB = static_cast<HRESULT>(0x80040151u);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);

// {00000001-0000-0000-C000-000000000046}
inline constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0, 0, 0, 0, 0, 0x46}};

struct IClassFactory : IUnknown {
  virtual HRESULT createInstance(IUnknown* outer, const GUID& iid, void** object) = 0;
  virtual HRESULT lockServer(int32_t lock) = 0;

 protected:
  ~IClassFactory() = default;
};

namespace plat::com {

// Every object the server hands out counts itself here for its lifetime, and so does every lock of
// a factory; the library may be unloaded only while the count is 0.
void serverObjectCreated();
void serverObjectDestroyed();
int32_t serverObjectCount();

// The reference count every object of the server starts with: one reference for its creator.
class RefCount {
 public:
  uint32_t add() { return refs.fetch_add(1, std::memory_order_relaxed) + 1; }
  // The count after the release; the caller deletes at 0.
  uint32_t drop() { return refs.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  // The release of an object that deletes itself at 0 (a class with a private destructor makes
  // RefCount its friend).
  template <typename T>
  uint32_t release(T* owner) {
    const uint32_t left = drop();
    if (left == 0) delete owner;
    return left;
  }

 private:
  std::atomic<uint32_t> refs{1};
};

// Creates one instance of a class; the result code tells why none came.
using CreateFunction = IUnknown* (*)(HRESULT* result);

// A factory over one creation function. A missing function makes every creation answer
// CLASS_E_CLASSNOTAVAILABLE; aggregation is not offered.
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(CreateFunction create);
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override;
  uint32_t release() override;
  HRESULT createInstance(IUnknown* outer, const GUID& iid, void** object) override;
  HRESULT lockServer(int32_t lock) override;

 private:
  friend class RefCount;
  ~ClassFactory();
  RefCount refs;
  CreateFunction create;
};

// The COM task allocator: blocks handed to a caller that frees them with taskFree.
void* taskAlloc(size_t bytes);
void taskFree(void* block);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, with its terminator (39 bytes).
void guidToString(const GUID& id, char text[39]);
// Reads the braced form (the braces may be left out; either case). False, `id` unchanged, when
// the text is anything else.
bool guidFromString(const char* text, GUID* id);

// HKCR\CLSID\{id} with the class name as its default value and InprocServer32 = `modulePath`
// (ThreadingModel "Both"). S_OK, or REGDB_E_WRITEREGDB when the store refuses.
HRESULT registerInprocServer(const GUID& clsid, const char* name, const char* modulePath);
// Removes HKCR\CLSID\{id} with everything below it; a missing key is S_OK.
HRESULT unregisterInprocServer(const GUID& clsid);
// Deletes `path` below `parent` (an HKEY of platform/registry) with all its sub-keys, depth first.
// True when the key is gone afterwards (also when it never existed).
bool deleteKeyTree(void* parent, const char* path);

}  // namespace plat::com
// The spellings a COM server's exports and callers use.
inline void* CoTaskMemAlloc(size_t bytes) { return plat::com::taskAlloc(bytes); }
inline void CoTaskMemFree(void* block) { plat::com::taskFree(block); }
HRESULT CLSIDFromString(const char16_t* text, GUID* id);
// The braced text of `id` in a new task-allocated wide string.
HRESULT StringFromCLSID(const GUID& id, char16_t** text);
