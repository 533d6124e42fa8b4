// FServiceHost: the process-wide host through which services made by the service manager ask
// the application for its identity texts, its module folder and a parent window; and the owner
// window of the file dialogs (their settings default is in framework/app/UFileSelectorDefaults.h).
#pragma once

#include <cstdint>

#include "platform/com/ComTypes.h"

// The main part's operations after the three of IUnknown.
struct IServiceHostMain : public IUnknown {
  virtual const char* getApplicationName() = 0;
  virtual const char* getApplicationTextA() = 0;
  virtual const char* getApplicationTextB() = 0;
  // Writes the module folder into *buffer (260 characters); 0 always.
  virtual HRESULT getModuleFolder(char** buffer) = 0;
  virtual HRESULT getParentWindow(void** window) = 0;

 protected:
  ~IServiceHostMain() = default;
};

// The further parts forward to the main part; their own operations belong to the windows layer.
struct IServiceHostPart : public IUnknown {
 protected:
  ~IServiceHostPart() = default;
};

class FServiceHost final : public IServiceHostMain {
 public:
  static constexpr GUID kFirstHostId{0xCC0B7716, 0x362B, 0x4EE5, {0x89, 0xEE, 0x5F, 0x41, 0x54, 0x58, 0x46, 0x3F}};
  static constexpr GUID kSecondHostId{0x43B13CC1, 0x1B75, 0x4432, {0xA0, 0x9C, 0xD9, 0x52, 0x7C, 0x1D, 0xD0, 0xAC}};
  static constexpr GUID kThirdHostId{0x5A104B3A, 0x09D3, 0x4D46, {0xA3, 0x97, 0x9A, 0x37, 0x57, 0x75, 0xA1, 0x57}};
  static constexpr GUID kFourthHostId{0x14129EE3, 0x8119, 0x48A8, {0x83, 0xC6, 0xB4, 0xBA, 0x6F, 0xBA, 0xE9, 0x76}};
  static constexpr GUID kFifthHostId{0xEEC89683, 0x80DB, 0x4336, {0x91, 0x77, 0x27, 0x3E, 0x13, 0x8A, 0x76, 0x3B}};
  // Longest module folder text written, terminator included.
  static constexpr int32_t kFolderBufferSize = 260;

  // The one host of the process.
  static FServiceHost& instance();

  HRESULT queryInterface(const GUID& iid, void** object) override;
  // The host is never owned: both answer 1.
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  const char* getApplicationName() override;
  const char* getApplicationTextA() override;
  const char* getApplicationTextB() override;
  HRESULT getModuleFolder(char** buffer) override;
  HRESULT getParentWindow(void** window) override;

  IServiceHostPart* secondPart() { return &second; }
  IServiceHostPart* thirdPart() { return &third; }
  IServiceHostPart* fourthPart() { return &fourth; }

 private:
  class Part final : public IServiceHostPart {
   public:
    explicit Part(FServiceHost& owner) : host(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return host.queryInterface(iid, object); }
    uint32_t addRef() override { return host.addRef(); }
    uint32_t release() override { return host.release(); }

   private:
    FServiceHost& host;
  };

  FServiceHost() : second(*this), third(*this), fourth(*this) {}
  Part second;
  Part third;
  Part fourth;
};

// The file dialogs' owner: the application window's native handle when it has one, else the
// framework's frame window.
void* fileDialogOwner();
