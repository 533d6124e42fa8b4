// FNFileIterator: one native folder's entries, as paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FNPath.h"


struct IFileIterator : public IUnknown {
  static constexpr GUID kInterfaceId{0x0e02c7b9, 0xed1d, 0x4612, {0xae, 0xfc, 0xdb, 0x68, 0x38, 0x2d, 0x04, 0xed}};
  virtual HRESULT fiSetFolder(IPath* folder, int32_t mode) = 0;
  virtual IPath* fiNext() = 0;
  virtual HRESULT fiReset() = 0;

 protected:
  ~IFileIterator() = default;
};

class FNFileIterator : public FFileIterator, public IFileIterator {
 public:
  CM_DECLARE_CLASS(FNFileIterator, FFileIterator)

  FNFileIterator() = default;
  FNFileIterator(FPath* folder, int32_t mode);
  // A copy has its own listing, at the same position.
  FNFileIterator(const FNFileIterator& other);

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  // The entry is valid until the next call.
  FPath* current() override;
  FPath* next() override;
  void restart() override;

  HRESULT fiSetFolder(IPath* folder, int32_t mode) override;
  IPath* fiNext() override;
  HRESULT fiReset() override;

 private:
  struct Item {
    std::string name;
    bool folder;
    bool hidden;
    int64_t size;
  };

  FNPath entry;
  int32_t mode = 0;
  FNPath* folder = nullptr;  // not counted
  std::vector<Item> items;   // the listing, read whole at reset
  size_t position = 0;
  bool done = false;
};
