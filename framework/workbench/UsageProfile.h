// The usage profile: how often each command was used, per (category text, command name), kept
// while the user allows it, saved as the settings document "Usage Profile" and mailed to us on
// request. UsageProfile is one entry; UsageProfiler gives a list of entries its attribute form
// and holds the operations on a list, which the document application runs on its own list;
// UsageProfileList is a list of entries with its switch, for whoever keeps one of its own.
// Recording may come from any thread; the usage lock serialises it with loading, saving and
// sending, which run on the user-interface thread.
#pragma once

#include <cstdint>
#include <atomic>
#include <string>

#include "framework/core/CmArray.h"
#include "framework/core/CmContainer.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FAttributes;

class UsageProfile : public CmObject {
  CM_DECLARE_CLASS_NAME(UsageProfile, CmObject)

 public:
  UsageProfile() = default;
  UsageProfile(const char* name, const char* category, int32_t total) : name(name), category(category), total(total) {}
  UsageProfile(const UsageProfile& other) = default;

  const CmStr& getName() const { return name; }
  const CmStr& getCategory() const { return category; }
  int32_t getTotal() const { return total; }
  // Adds the count unless the sum would overflow, which keeps the total as it was.
  void addCount(int32_t count);

 private:
  CmStr name;
  CmStr category;
  int32_t total = 0;
};

// Wraps a list of entries for one load or save.
class UsageProfiler : public CmObject {
  CM_DECLARE_CLASS_NAME(UsageProfiler, CmObject)

 public:
  static constexpr const char* kCategorySeparator = "-//A//-";
  static constexpr const char* kNameSeparator = "-//B//-";
  // What older profiles wrote in place of both separators.
  static constexpr const char* kOldSeparator = "///";

  static constexpr const char* kFileName = "Usage Profile";
  static constexpr const char* kSentFileName = "Sent Usage Profile";
  static constexpr const char* kRootName = "UsageProfile";
  static constexpr const char* kSettingsGroup = "GApplication";
  // Where the profile is mailed to; empty (the default) means there is no one to mail it to.
  static constexpr const char* kAddressKey = "Usage Profile Address";
  static constexpr int32_t kMinimumEntries = 5;
  static constexpr int32_t kMinimumActions = 20;

  UsageProfiler(CmContainer& entries, const char* applicationName, const char* applicationVersion)
      : entries(&entries), applicationName(applicationName), applicationVersion(applicationVersion) {}
  UsageProfiler(const UsageProfiler& other) = default;

  // "Application Name", "Application Version", "Profiles" (one text per entry) and "Total Actions".
  bool storeAttributes(FAttributes& attributes) const override;
  // Only "Profiles" is read back; texts without both separators, or with an empty category or
  // name, are passed over.
  bool loadAttributes(FAttributes& attributes) override;

  // The text "Profiles" holds for one entry.
  static std::string profileText(const UsageProfile& entry);
  // The entry a text stands for, or null.
  static UsageProfile* parseProfileText(const char* text);

  // --- The operations on an owning list of entries, each under the usage lock ----------------
  // Nothing for a null text or a count below 1.
  static void record(CmContainer& entries, const char* category, const char* name, int32_t count);
  // The file's entries are appended; a missing or unreadable file changes nothing. False when
  // nothing was read.
  static bool load(CmContainer& entries, const char* applicationName, const char* applicationVersion);
  // False when the file could not be written.
  static bool save(CmContainer& entries, const char* applicationName, const char* applicationVersion);
  // Mails the profile as "Sent Usage Profile" and starts a new one. Nothing without a mail
  // service; with too few entries or actions a notice says so and the entries stay. A profile
  // that cannot be written is not sent and keeps its entries. True when the mail went out.
  static bool send(CmContainer& entries, const char* applicationName, const char* applicationVersion);
  static int32_t totalOf(const CmContainer& entries, const char* category, const char* name);
  static int64_t totalActions(const CmContainer& entries);
  static int32_t count(const CmContainer& entries);
  // Whether a mail can be sent: an address in the settings and the mail program.
  static bool hasMailService();

 private:
  CmContainer* entries;
  const char* applicationName;
  const char* applicationVersion;
};

class UsageProfileList {
 public:
  UsageProfileList();
  UsageProfileList(const UsageProfileList&) = delete;
  UsageProfileList& operator=(const UsageProfileList&) = delete;
  ~UsageProfileList();

  void setApplication(const char* name, const char* version);
  void setUsageProfiling(bool on);
  bool isUsageProfiling() const;

  // Any thread. Nothing while profiling is off.
  void recordUsage(const char* category, const char* name, int32_t count);
  // With profiling on only; see UsageProfiler.
  bool loadUsageProfile();
  bool saveUsageProfile();
  bool sendUsageProfile();

  int32_t count() const;
  // Zero when there is no entry of that name and category.
  int32_t totalOf(const char* category, const char* name) const;
  int32_t totalActions() const;

 private:
  CmArray entries;  // owned
  std::string applicationName;
  std::string applicationVersion;
  std::atomic<bool> profiling{false};
};
