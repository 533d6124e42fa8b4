// FDefaultPool: the settings pool that holds every FDefaults group, the
// auto-saved objects and the load and save hooks, and its COM-style faces
// IDefaultsAccess and IDefaultsFile.
//
// The process-wide pool (FDefaultPool::instance) is saved as the document
// "Defaults" (root element "Defaults") in the settings folder, or in its
// document folder below it (a plug-in library's pool). Component pools
// come from the creator registered for CID_FDefaultPool and are saved
// wherever their owner names. The pool has no lock: it belongs to the
// user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/runtime/FDefaults.h"
#include "platform/com/ComTypes.h"

// Settings by group and value name, for components that hold only an
// interface. Every operation makes the group when it is missing.
class IDefaultsAccess : public IUnknown {
 public:
  virtual bool setInt(const char* group, const char* name, int32_t value) = 0;
  virtual bool getInt(const char* group, const char* name, int32_t* out) = 0;
  virtual bool setFloat(const char* group, const char* name, double value) = 0;
  virtual bool getFloat(const char* group, const char* name, double* out) = 0;
  virtual bool setString(const char* group, const char* name, const char* text) = 0;
  virtual const char* getString(const char* group, const char* name) = 0;
  // Takes over the caller's reference to `object`.
  virtual bool setObject(const char* group, const char* name, IUnknown* object) = 0;
  // No reference is added.
  virtual IUnknown* getObject(const char* group, const char* name) = 0;

 protected:
  ~IDefaultsAccess() = default;
};

// Loading and saving a component pool as a named settings document.
class IDefaultsFile : public IUnknown {
 public:
  virtual bool loadFile(const char* fileName, const char* rootName) = 0;
  virtual bool saveFile(const char* fileName, const char* rootName) = 0;

 protected:
  ~IDefaultsFile() = default;
};

class FDefaultPool : public CmObject, public IDefaultsAccess, public IDefaultsFile {
 public:
  CM_CLASS_NAME_OPERATIONS(FDefaultPool, CmObject)
  // A pool is a place, not a value: it is never copied.
  CmObject* clone() const override { return nullptr; }

  using Hook = void (*)();

  // A component pool (reference counted, with the file face) unless
  // `processWide` is set.
  explicit FDefaultPool(bool processWide = false);
  FDefaultPool(const FDefaultPool& other) = delete;
  FDefaultPool& operator=(const FDefaultPool& other) = delete;
  ~FDefaultPool() override;

  // The process-wide pool; null once it was destroyed at unload.
  static FDefaultPool* instance();

  // COM face, shared by both interfaces. The process-wide pool is never
  // counted: addRef and release answer 1.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override;
  uint32_t release() override;
  int32_t incrementRefCount() override;
  int32_t decrementRefCount() override;

  // "Entries" (one set per non-empty group) and "AutoSavers".
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  // Groups. A stored group of the same name but another version is thrown
  // away. Null when the pool is locked or the name is empty.
  FDefaults* getDefaults(const char* name, int32_t version = 0, bool create = true);
  void removeDefaults(const char* name, int32_t version = 0);
  int32_t countGroups() const { return groups.count(); }

  // Shortcuts: the group (made when missing), then its operation.
  bool setObject(const char* group, const char* name, CmObject* object, int32_t version);
  CmObject* getObject(const char* group, const char* name, const char* className, int32_t version);
  bool queryInt(const char* group, const char* name, int32_t& out);
  bool setInt64(const char* group, const char* name, int64_t value);
  bool queryInt64(const char* group, const char* name, int64_t& out);
  bool queryFloat(const char* group, const char* name, double& out);

  // Auto-savers store their whole state with the pool under their class
  // name. Not counted: the object must outlive the pool's last save.
  void addAutoSaver(CmObject* object);
  // Process-wide, in registration order; duplicates run twice.
  static void addLoadHook(Hook hook);
  static void addSaveHook(Hook hook);

  // Keeps the document in the subfolder `folder` of the settings folder from now on. A plug-in
  // library brings its own copy of the framework, and so its own process-wide pool, into a host
  // that may be built on the framework too: with one document for both, whichever saved last
  // would write its stale copy of the other's groups over the file. Empty or null (or a name that
  // is not a single folder name) puts the document back at the top.
  void setDocumentFolder(const char* folder);
  const std::string& getDocumentFolder() const { return documentFolder; }

  // Reads "Defaults" from the settings folder (from the document folder when one is set; until
  // that holds a document, the one at the top is read, which is where the pool saved before it
  // had a folder of its own); true when it was found and read.
  bool loadFile();
  // Hands the stored auto-saver state out, runs the load hooks and lets
  // save write from now on.
  bool restore();
  // False without a completed restore, and when the document could not be
  // written (the previous file is then left as it was).
  bool save(bool runHooks = true);
  // Shut-down: forgets every group and auto-saver; later lookups fail.
  void clearAndLock();
  bool isLoaded() const { return loaded != 0; }
  bool isLocked() const { return locked != 0; }

  // IDefaultsAccess.
  bool setInt(const char* group, const char* name, int32_t value) override;
  bool getInt(const char* group, const char* name, int32_t* out) override;
  bool setFloat(const char* group, const char* name, double value) override;
  bool getFloat(const char* group, const char* name, double* out) override;
  bool setString(const char* group, const char* name, const char* text) override;
  const char* getString(const char* group, const char* name) override;
  bool setObject(const char* group, const char* name, IUnknown* object) override;
  IUnknown* getObject(const char* group, const char* name) override;

  // IDefaultsFile: a document named `fileName` in the settings folder.
  bool loadFile(const char* fileName, const char* rootName) override;
  bool saveFile(const char* fileName, const char* rootName) override;

  // Forgets both hook lists; the process-wide pool does it when it goes.
  static void clearHooks();

 private:
  // "Defaults", below the document folder when one is set.
  std::string documentName() const;

  CmLinkedList groups;      // owns its groups
  CmLinkedList autoSavers;  // borrowed
  FAttributes* pendingAutoSaverState = nullptr;
  std::string documentFolder;
  uint8_t loaded = 0;
  uint8_t locked = 0;
  bool processWide;
};
