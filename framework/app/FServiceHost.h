// FServiceHost: the process-wide host through which services made by the service manager and
// modules not built on the framework ask the application for its identity texts, folder,
// language, translations, commands, file opening, start-up progress and objects by id; and the
// owner window of the file dialogs (their settings default is in framework/app/UFileSelectorDefaults.h).
// Every text a caller's buffer gets is cut to the buffer and terminated.
#pragma once

#include <cstdint>

#include "framework/runtime/FServiceManager.h"
#include "platform/com/ComTypes.h"

// The main part's operations after the three of IUnknown.
struct IServiceHostMain : public IUnknown {
  virtual const char* getApplicationName() = 0;
  virtual const char* getApplicationTextA() = 0;
  virtual const char* getApplicationTextB() = 0;
  // Writes the module folder into *buffer (260 characters); 0 always.
  virtual HRESULT getModuleFolder(char** buffer) = 0;
  virtual HRESULT getParentWindow(void** window) = 0;
  // At most kLanguageBufferSize bytes, terminated; a null buffer gets nothing.
  virtual HRESULT getLanguageName(char* buffer) = 0;
  // E_INVALIDARG for a null pointer or size 0; a translation that does not fit gives "".
  virtual HRESULT translate(const char* key, char* buffer, int32_t size) = 0;
  // The command manager's answer (0: done, or possible when `execute` is false).
  virtual HRESULT runCommand(const char* category, const char* name, bool execute) = 0;
  // Posts "ServiceAction" "OpenFile" to the application; 0.
  virtual HRESULT openFileByName(const char* path, const char* projectFolder) = 0;
  // 1: no application has an extension object.
  virtual HRESULT setExtensionValue(void* value) = 0;

 protected:
  ~IServiceHostMain() = default;
};

// The further parts answer their queries through the main part.
struct IServiceHostPart : public IUnknown {
 protected:
  ~IServiceHostPart() = default;
};

struct IHostFileOpener : public IServiceHostPart {
  // Framework paths only (1 otherwise); off the user-interface thread it posts and answers 0.
  virtual HRESULT openFile(IUnknown* path, IUnknown* projectFolder) = 0;

 protected:
  ~IHostFileOpener() = default;
};


struct IClassFactoryService : public IServiceHostPart {
  // 0 when the creator registry made an object for the id, 1 otherwise.
  virtual HRESULT createInstance(const GUID& id, void** object) = 0;

 protected:
  ~IClassFactoryService() = default;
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
  static constexpr int32_t kLanguageBufferSize = 128;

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
  HRESULT getLanguageName(char* buffer) override;
  HRESULT translate(const char* key, char* buffer, int32_t size) override;
  HRESULT runCommand(const char* category, const char* name, bool execute) override;
  HRESULT openFileByName(const char* path, const char* projectFolder) override;
  HRESULT setExtensionValue(void* value) override;

  IHostFileOpener* secondPart() { return &second; }
  IHostStartupInfo* thirdPart() { return &third; }
  IClassFactoryService* fourthPart() { return &fourth; }

 private:
  template <class Face>
  class Part : public Face {
   public:
    explicit Part(FServiceHost& owner) : host(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return host.queryInterface(iid, object); }
    uint32_t addRef() override { return host.addRef(); }
    uint32_t release() override { return host.release(); }

   protected:
    FServiceHost& host;
  };
  class FileOpener final : public Part<IHostFileOpener> {
   public:
    using Part::Part;
    HRESULT openFile(IUnknown* path, IUnknown* projectFolder) override;
  };
  class StartupInfo final : public Part<IHostStartupInfo> {
   public:
    using Part::Part;
    HRESULT setStartupText(const char* text) override;
  };
  class ClassFactory final : public Part<IClassFactoryService> {
   public:
    using Part::Part;
    HRESULT createInstance(const GUID& id, void** object) override;
  };

  FServiceHost() : second(*this), third(*this), fourth(*this) {}
  FileOpener second;
  StartupInfo third;
  ClassFactory fourth;
};

// The file dialogs' owner: the application window's native handle when it has one, else the
// framework's frame window.
void* fileDialogOwner();
