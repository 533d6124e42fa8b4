// PSoloManager: keeps the solo and mute states of a set of solo items (mixer-like channels)
// consistent. Soloing one item mutes the others, links carry solo and mute along, a solo-defeat
// flag exempts an item, and two commands with their indicator values clear every solo or every
// mute. One instance for the process, reached through ISoloManager. In this program no component
// makes solo items: the lists stay empty and the commands only refresh the indicators.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/InterfaceIds.h"
#include "framework/ui/views/values/UValue.h"

inline constexpr GUID IID_ISoloManager = guidFromWords(0x9CA540D4, 0xF5D54822, 0xA7CD4CEC, 0x32EB4212);

class ISoloManager : public IUnknown {
 public:
  virtual HRESULT setDefaultMode(int32_t mode) = 0;
  virtual int32_t getDefaultMode() = 0;

 protected:
  ~ISoloManager() = default;
};

// The base of everything that takes part: the manager drives the item through its two
// operations and keeps its links and flags here.
class PSoloItem {
 public:
  enum Flags : uint32_t { kSolo = 0x1, kMute = 0x2, kMuteBeforeSolo = 0x4, kSoloDefeat = 0x8 };

  virtual ~PSoloItem() = default;
  // Apply the state to the real object; answer the state it took.
  virtual bool setMute(bool on) = 0;
  virtual bool setSolo(bool on) = 0;

  bool isSoloed() const { return (flags & kSolo) != 0; }
  bool isMuted() const { return (flags & kMute) != 0; }
  bool hasFlag(uint32_t bit) const { return (flags & bit) != 0; }
  void setFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

  std::vector<PSoloItem*> upstream;
  std::vector<PSoloItem*>* group = nullptr;  // the members that belong together, this one too
  std::vector<PSoloItem*> downstream;
  std::vector<PSoloItem*> muteSources;
  uint32_t flags = 0;
};

class PSoloManager : public CmObject {
  CM_CLASS_NAME_OPERATIONS(PSoloManager, CmObject)
  CmObject* clone() const override { return nullptr; }  // one per process

 public:
  enum Mode : int32_t { kDefault = 0, kNormal = 1, kExclusive = 2, kSoloDefeatMode = 3 };
  static constexpr int32_t kMuteIndicatorTag = 100;
  static constexpr int32_t kSoloIndicatorTag = 101;
  static constexpr const char* kCategory = "Edit";
  static constexpr const char* kDeactivateAllSolo = "Deactivate All Solo";
  static constexpr const char* kUnmuteAll = "Unmute All";
  static constexpr const char* kPreferenceTitle = "Group Channels: Mute Sources as well";
  static constexpr const char* kSettingsGroup = "VST";
  static constexpr const char* kSettingsKey = "Mute Group Sources";

  static PSoloManager& instance();

  PSoloManager();
  PSoloManager(const PSoloManager&) = delete;
  ~PSoloManager() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  void update(CmObject* sender, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;

  // The items that take part. Not owned.
  void addItem(PSoloItem* item) { items.push_back(item); }
  void removeItem(PSoloItem* item);
  // Forgets every item and state (tests begin from an empty manager).
  void clear();

  void setSolo(PSoloItem* item, bool on, int32_t mode);
  void setMute(PSoloItem* item, bool on);
  void deactivateAllSolo();
  void unmuteAll();

  int32_t getSoloCount() const { return soloCount; }
  UValue& getMuteIndicator() { return muteIndicator; }
  UValue& getSoloIndicator() { return soloIndicator; }
  int32_t getDefaultMode() const { return defaultMode; }
  void setDefaultMode(int32_t mode) { defaultMode = mode; }
  ISoloManager* getInterface() { return &face; }

  // "Mute Group Sources": muting an item of a group mutes its mute sources as well.
  static bool muteGroupSources;
  // Reads the stored preference and registers the commands and the handler (start-up hook).
  static bool startUp();
  static bool shutDown();

 private:
  class Face final : public ISoloManager {
   public:
    explicit Face(PSoloManager& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    HRESULT setDefaultMode(int32_t mode) override {
      owner.setDefaultMode(mode);
      return S_OK;
    }
    int32_t getDefaultMode() override { return owner.getDefaultMode(); }

   private:
    PSoloManager& owner;
  };

  void refreshIndicators();
  void soloOne(PSoloItem* item, bool on, std::vector<PSoloItem*>& queue);
  void carryAlong(PSoloItem* item, bool on, int32_t direction);
  void soloWithPropagation(PSoloItem* item, bool on);
  void applySoloMutes();
  void soloDefeat(PSoloItem* item, bool on);
  void lowerCount() { soloCount = soloCount > 0 ? soloCount - 1 : 0; }
  bool holds(const std::vector<PSoloItem*>& list, const PSoloItem* item) const;

  static constexpr uint32_t kProcessing = 0x2;

  uint32_t processing = 0;
  int32_t defaultMode = kNormal;
  std::vector<PSoloItem*> items;
  std::vector<PSoloItem*> furtherItems;
  std::vector<PSoloItem*> workQueue;
  std::vector<PSoloItem*> soloedItems;
  PSoloItem* currentItem = nullptr;
  int32_t soloCount = 0;
  UValue muteIndicator;
  UValue soloIndicator;
  Face face{*this};

  static bool nestingMute;
  static std::vector<PSoloItem*> secondaryWork;
};
