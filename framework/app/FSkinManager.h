// FSkinManager and FSkinPack: the skins found on disk, each known by its header (name, author,
// contact, comment, preview), the one in use, and the "Skins" menu that switches between them.
// A skin is only read here as far as its header; loading one for display is the wizard's.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/runtime/FNPath.h"

class FFileSystem;
class UBitmap;
class UIDescription;
class UMenu;
class UStringListValue;

namespace skin_packs {
// A path's native text (a plain path's own text); empty when it has none.
std::string nativeTextOf(const FPath& path);
}  // namespace skin_packs

class FSkinPack : public CmObject {
 public:
  CM_DECLARE_CLASS(FSkinPack, CmObject)

  FSkinPack() = default;
  explicit FSkinPack(const FPath* path);
  FSkinPack(const FSkinPack& other);
  FSkinPack& operator=(const FSkinPack&) = delete;
  ~FSkinPack() override;

  // Packs are the same skin when their paths are; anything that is not a pack only by identity.
  bool isEqual(const CmObject* other) const override;

  // The header's texts and its preview bitmap (one reference held).
  void readInfo(UIDescription& description);
  // The skin's name, " - ", and the leaf name of its path.
  void getMenuTitle(CmStr& out) const;

  const FNPath* getPath() const { return path; }
  const CmStr& getSkinName() const { return skinName; }
  const CmStr& getAuthor() const { return author; }

 private:
  FNPath* path = nullptr;  // owned copy; null for a pack made without one
  CmStr skinName;
  CmStr author;
  CmStr contact;
  CmStr comment;
  UBitmap* preview = nullptr;
};

class FSkinManager : public CmObject {
 public:
  CM_DECLARE_CLASS(FSkinManager, CmObject)

  static constexpr const char* kLoadSkinMessage = "loadSkin";

  FSkinManager();
  FSkinManager(const FSkinManager& other);
  FSkinManager& operator=(const FSkinManager&) = delete;
  ~FSkinManager() override;

  // Adds every skin of the skins folder; the one whose entry is named `wantedName` becomes the
  // default skin path. Answers the number of packs.
  int32_t scanSkins(const char* wantedName);
  // An XML or resource-archive file, or a folder holding "skin.xml".
  bool isSkinCandidate(FPath& path) const;
  // False when the skin's header does not read or names another application.
  bool addSkin(const FPath& path);
  bool validateSkin(const FPath& path, bool showErrors);
  bool containsSkin(const FPath& path) const;
  // The loaded skin becomes the current pack (the one in the list when it is there already).
  void setCurrentSkin(const FPath& path, UIDescription& description);

  // A new value for the caller: one entry per pack, set to the current pack's index.
  UStringListValue* buildSkinList() const;
  // A new "Skins" sub-menu for the caller whose items report their index to the target.
  UMenu* createSkinsMenu(CmObject* target) const;
  // "MenuSelect" posts "loadSkin" to the manager itself, so the skin changes once the menu has
  // closed; "loadSkin" has the application load that skin.
  int32_t handleMessage(FMessage& message) override;

  int32_t countPacks() const { return packs.count(); }
  FSkinPack* getPack(int32_t index) const;
  FSkinPack* getCurrentPack() const { return current; }
  const FNPath& getDefaultSkinPath() const { return defaultSkinPath; }

  // The folder the scan takes as the program module's; empty (the default) is the module's own.
  void setModuleFolder(const char* nativeText) { moduleFolder = nativeText ? nativeText : ""; }
  // The name a skin's "Application" must contain; empty (the default) is the application
  // object's name, and with no application object every skin is accepted.
  void setApplicationName(const char* name) { applicationName = name ? name : ""; }

 private:
  bool readSkinInfo(FSkinPack& pack, bool showErrors) const;
  // The existing skins folder, or false when none is found.
  bool findSkinsFolder(FNPath& out) const;
  CmStr currentApplicationName() const;

  CmArray packs;
  FSkinPack* current = nullptr;  // borrowed from packs
  FNPath defaultSkinPath;
  CmStr moduleFolder;
  CmStr applicationName;
};
