// ICommandManager: the command registry as components outside the framework see it, by id
// IID_ICommandManager. Texts are zero-terminated; texts handed out stay valid until their
// category or command changes. Results: 0 S_OK, 1 S_FALSE, E_INVALIDARG, E_FAIL. A component's
// own handler (IPlugCommandHandler) joins the action dispatch; one that also answers
// IID_IPlugEditorCommandHandler gets the editors' action messages for its commands.
#pragma once

#include <cstdint>

#include "framework/core/InterfaceIds.h"
#include "platform/com/ComTypes.h"

class IPlugCommandHandler : public IUnknown {
 public:
  // 0 handled (or, with checkOnly, can be handled), E_FAIL mine but refused, else not mine.
  virtual HRESULT interpret(const char* category, const char* name, bool checkOnly) = 0;

 protected:
  ~IPlugCommandHandler() = default;
};

class IPlugEditorCommandHandler : public IUnknown {
 public:
  // 0 when the handler wants the editors' action messages for the command.
  virtual HRESULT canInterpretInEditor(const char* category, const char* name) = 0;

 protected:
  ~IPlugEditorCommandHandler() = default;
};

class ICommandManager : public IUnknown {
 public:
  virtual HRESULT registerCommand(const char* category, const char* name) = 0;
  virtual HRESULT removeCommand(const char* category, const char* name) = 0;
  virtual HRESULT addCommandHandler(IPlugCommandHandler* handler) = 0;
  virtual HRESULT removeCommandHandler(IPlugCommandHandler* handler) = 0;
  virtual HRESULT fireCommand(const char* category, const char* name) = 0;
  virtual HRESULT canFireCommand(const char* category, const char* name) = 0;
  virtual int32_t getCategoryCount() = 0;
  virtual HRESULT getCategoryName(int32_t index, const char** text) = 0;
  virtual int32_t findCategory(const char* name) = 0;
  virtual HRESULT getCategoryTitle(int32_t index, const char** text) = 0;
  virtual int32_t getCommandCount(int32_t categoryIndex) = 0;
  virtual HRESULT getCommandName(int32_t categoryIndex, int32_t commandIndex, const char** text) = 0;
  virtual HRESULT getCommandTitle(int32_t categoryIndex, int32_t commandIndex, const char** text) = 0;
  virtual int32_t findCommand(int32_t categoryIndex, const char* name) = 0;
  virtual HRESULT getLastCommand(int32_t reserved, const char** category, const char** name) = 0;

 protected:
  ~ICommandManager() = default;
};
