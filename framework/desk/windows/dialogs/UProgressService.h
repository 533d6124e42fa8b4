// UProgressService: a progress dialog for work that does not know who shows its progress, found
// by interface id. Results: 0 done, 1 not applicable, E_UNEXPECTED without a dialog, E_FAIL
// refused. One dialog at a time, from open to close.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/core/InterfaceIds.h"
#include "platform/com/ComTypes.h"

class UProgressDialog;

inline constexpr const GUID& IID_IProgressService = IID_IProgressDialog;

struct IProgressService : IUnknown {
  // Kinds: 1 with the remaining time, 2 several steps, 3 indeterminate.
  virtual HRESULT open(int32_t kind, const char* title, uint8_t* cancelFlag) = 0;
  virtual HRESULT setMin(int32_t value) = 0;
  virtual HRESULT setMax(int32_t value) = 0;
  virtual HRESULT setValue(int32_t value) = 0;
  virtual HRESULT setText(const char* text) = 0;
  virtual HRESULT setTaskMax(int32_t value) = 0;
  virtual HRESULT advance(int32_t delta) = 0;
  virtual HRESULT setTaskText(const char* text) = 0;
  virtual HRESULT show() = 0;
  virtual HRESULT close() = 0;

 protected:
  ~IProgressService() = default;
};

class UProgressService final : public IProgressService {
 public:
  enum Kind : int32_t { kWithTime = 1, kMultiStep = 2, kIndeterminate = 3 };

  UProgressService() = default;
  UProgressService(const UProgressService&) = delete;
  UProgressService& operator=(const UProgressService&) = delete;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override;
  uint32_t release() override;
  HRESULT open(int32_t kind, const char* title, uint8_t* cancelFlag) override;
  HRESULT setMin(int32_t value) override;
  HRESULT setMax(int32_t value) override;
  HRESULT setValue(int32_t value) override;
  HRESULT setText(const char* text) override;
  HRESULT setTaskMax(int32_t value) override;
  HRESULT advance(int32_t delta) override;
  HRESULT setTaskText(const char* text) override;
  HRESULT show() override;
  HRESULT close() override;

  UProgressDialog* getDialog() const { return dialog; }

 private:
  ~UProgressService();

  std::atomic<uint32_t> references{1};
  UProgressDialog* dialog = nullptr;
  bool multiStep = false;
};
