// FServiceHost and the file dialogs' owner window.
#include "framework/app/FServiceHost.h"

#include <cstring>

#include "framework/app/GCommandManager.h"
#include "framework/app/UApplication.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/core/FUID.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/windows/controller/UController.h"

namespace {
const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// "ServiceAction" "OpenFile" for the application, delivered on the user-interface thread. The
// message owns the paths.
void postOpenFile(CmObject* path, CmObject* projectFolder) {
  auto* message = new FMessage("ServiceAction");
  message->setString("Command", "OpenFile");
  message->setObject("Path", path, true);
  if (projectFolder) message->setObject("ProjectDir", projectFolder, true);
  // With no messenger or no application there is nobody to deliver to, so the message is released
  // here, and the paths it owns go with it.
  if (FMessenger::instance && UApplication::instance)
    FMessenger::instance->post(static_cast<CmObject*>(UApplication::instance), message, false);
  else
    message->release();
}

// Gets from an interface pointer to the framework object behind it and accepts it only if it is a
// path. Null, a refused query and objects of another kind all give null.
CmObject* pathOf(IUnknown* object) {
  void* behind = nullptr;
  constexpr GUID kZeroId{};
  if (!object || object->queryInterface(kZeroId, &behind) != S_OK || !behind) return nullptr;
  auto* own = static_cast<CmObject*>(behind);
  return own->isKindOf("FPath") ? own : nullptr;
}
}  // namespace

// The host is constructed on the first call, so the static initializer below can use it whatever
// the order in which other files are initialized.
FServiceHost& FServiceHost::instance() {
  static FServiceHost host;
  return host;
}

namespace {
// The services object is the "Service" category's context from the start.
[[maybe_unused]] const bool serviceContextSet = (FServiceManager::setHostContext(&FServiceHost::instance()), true);
}  // namespace

// The parts forward their queries here, so each part can reach the others. IUnknown gives the main
// part whichever part was asked, which keeps one identity for the whole host, as COM requires. The
// fourth and fifth ids share the class factory part.
HRESULT FServiceHost::queryInterface(const GUID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  struct Answer {
    const GUID* id;
    IUnknown* part;
  };
  const Answer answers[] = {
      {&IID_IUnknown, this},        {&kFirstHostId, this},  {&kSecondHostId, &second},
      {&kThirdHostId, &third},      {&kFourthHostId, &fourth}, {&kFifthHostId, &fourth},
  };
  for (const Answer& a : answers) {
    if (!isEqualGUID(iid, *a.id)) continue;
    a.part->addRef();
    *object = a.part;
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

const char* FServiceHost::getApplicationName() {
  return UApplication::instance != nullptr ? orEmpty(UApplication::instance->getName()) : "";
}

// Without an application the answer is "Uninitialized", where the name and the data folder give
// the empty text.
const char* FServiceHost::getApplicationTextA() {
  return UApplication::instance != nullptr ? orEmpty(UApplication::instance->getInfoText()) : "Uninitialized";
}

const char* FServiceHost::getApplicationTextB() {
  return UApplication::instance != nullptr ? orEmpty(UApplication::instance->getDataFolderName()) : "";
}

HRESULT FServiceHost::getModuleFolder(char** buffer) {
  // The caller supplies the storage: `*buffer` must already point to kFolderBufferSize bytes. The
  // pointer itself is not changed, and a null at either level writes nothing yet still answers
  // S_OK.
  if (buffer == nullptr || *buffer == nullptr) return S_OK;
  (*buffer)[0] = '\0';
  const char* folder = UController::instance != nullptr ? UController::instance->getModuleFolder() : "";
  FNPath path(folder, FPath::kFolder);
  // The path is converted in a full-size local buffer and measured before the copy: 259 bytes
  // still fit with the terminator, 260 do not.
  char text[FNPath::kMaxPath];
  // A text that would not fit the caller's buffer is given as the empty text.
  if (path.getNativePath(text, sizeof text) && std::strlen(text) < kFolderBufferSize) std::strcpy(*buffer, text);
  return S_OK;
}

HRESULT FServiceHost::getParentWindow(void** window) {
  if (window == nullptr) return S_OK;
  // Mode 0 runs as mode 1: no deliverable has a shown frame to parent windows to.
  *window = nullptr;
  return S_OK;
}

HRESULT FServiceHost::getLanguageName(char* buffer) {
  if (buffer == nullptr) return S_OK;
  // strncpy adds no terminator when the source fills the count, so the last byte is set
  // separately.
  std::strncpy(buffer, orEmpty(ITranslator::get().languageName()), kLanguageBufferSize - 1);
  buffer[kLanguageBufferSize - 1] = '\0';
  return S_OK;
}

HRESULT FServiceHost::translate(const char* key, char* buffer, int32_t size) {
  if (key == nullptr || buffer == nullptr || size <= 0) return E_INVALIDARG;
  const char* text = orEmpty(ITranslator::get().translate(key));
  // The comparison is strict to leave room for the terminator: size 6 takes "Hello" but no
  // six-letter text. Nothing is shortened, since part of a translation could mislead.
  if (std::strlen(text) < static_cast<size_t>(size))
    std::strcpy(buffer, text);
  else
    buffer[0] = '\0';
  return S_OK;
}

HRESULT FServiceHost::runCommand(const char* category, const char* name, bool execute) {
  GCommandManager& commands = GCommandManager::instance();
  return execute ? commands.executeCommand(orEmpty(category), orEmpty(name))
                 : commands.canExecuteCommand(orEmpty(category), orEmpty(name));
}

HRESULT FServiceHost::openFileByName(const char* path, const char* projectFolder) {
  // This route posts on every thread, so S_OK says only that the request was handed over, not that
  // the file opened.
  postOpenFile(new FNPath(orEmpty(path), FPath::kFile), projectFolder ? new FNPath(projectFolder, FPath::kFolder) : nullptr);
  return S_OK;
}

HRESULT FServiceHost::setExtensionValue(void* value) {
  (void)value;
  // No application has an extension object to hand the value to.
  if (UApplication::instance == nullptr || UApplication::instance->getExtensionObject() == nullptr) return S_FALSE;
  return S_OK;
}

HRESULT FServiceHost::FileOpener::openFile(IUnknown* path, IUnknown* projectFolder) {
  CmObject* file = pathOf(path);
  // An unusable file path ends the call, while an unusable project folder merely counts as no
  // folder.
  if (file == nullptr) return S_FALSE;
  CmObject* folder = pathOf(projectFolder);
  UController* controller = UController::instance;
  // On the main thread the file is opened at once and the answer reports the result. Without a
  // controller the calling thread is taken for the main one.
  if (controller == nullptr || controller->isMainThread()) {
    UApplication* app = UApplication::instance;
    return app && app->openFileInProject(*static_cast<FPath*>(file), static_cast<FPath*>(folder)) ? S_OK : S_FALSE;
  }
  // The message is delivered after this call has returned, when the caller's paths may be gone or
  // changed, so it gets copies of its own.
  postOpenFile(file->clone(), folder ? folder->clone() : nullptr);
  return S_OK;
}

HRESULT FServiceHost::StartupInfo::setStartupText(const char* text) {
  if (UApplication::instance) UApplication::instance->setStartupStatus(text);
  return S_OK;
}

HRESULT FServiceHost::ClassFactory::createInstance(const GUID& id, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  return createInstanceForUid(id, object);
}

void* fileDialogOwner() {
  // The windows layer has no application window of its own yet; the frame window stands in.
  UController* controller = UController::instance;
  // The raw window value is widened to pointer size before the cast. Without a controller the
  // dialogs get no owner.
  return controller != nullptr ? reinterpret_cast<void*>(static_cast<uintptr_t>(controller->getFrameWindow().raw())) : nullptr;
}
