/*
 * Counts how often named actions are used, keeps the counts in an XML file and mails them on
 * request. UsageProfileList holds the entries with the application's name and version and passes
 * them to UsageProfiler's static functions, which work under one lock shared by all lists. For
 * reading and writing, a UsageProfiler object is laid over a container and turns each entry into
 * one line of text and back. Sending renames the saved file, empties the list and mails the
 * renamed file.
 */
#include "framework/workbench/UsageProfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FLock.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/windows/controller/GHTMLBrowser.h"

namespace {

// Made on first use, so that recording from a thread started before start-up finds it.
FLock& usageLock() {
  // The helpers below do not take this lock themselves; the functions working on a shared list
  // hold it around them, so that a test and the change based on it see the same entries.
  static FLock lock("UsageProfile");
  return lock;
}

// Calls `visit` on every entry until it answers true; that entry, or null.
template <class Visit>
UsageProfile* findEntry(const CmContainer& entries, Visit visit) {
  // The container must hold UsageProfile objects and nothing else, as the cast below is unchecked.
  // A null iterator is treated like an empty container.
  CmAutoDelete<CmIterator> it(entries.newIterator());
  while (it && !it->done())
    if (auto* entry = static_cast<UsageProfile*>(it->next()); visit(*entry)) return entry;
  return nullptr;
}

// Both texts must match, so the same name in two categories has two entries.
UsageProfile* entryOf(const CmContainer& entries, const char* category, const char* name) {
  return findEntry(entries, [&](const UsageProfile& entry) {
    return entry.getName().compare(name) == 0 && entry.getCategory().compare(category) == 0;
  });
}

int64_t sumOf(const CmContainer& entries) {
  // 64 bits wide, because two entries near the int32_t limit already exceed it together. The
  // visitor answers false throughout to keep findEntry going to the end.
  int64_t sum = 0;
  findEntry(entries, [&sum](const UsageProfile& entry) {
    sum += entry.getTotal();
    return false;
  });
  return sum;
}

bool writeFile(CmContainer& entries, const char* fileName, const char* name, const char* version) {
  UsageProfiler profiler(entries, name, version);
  return storeObjectToXmlFile(fileName, UsageProfiler::kRootName, profiler, false);
}

// The separator's position, else the old separator's; npos when neither is there.
size_t findSeparator(const std::string& text, const char* separator, size_t& length) {
  size_t at = text.find(separator);
  length = std::strlen(separator);
  // The old separator counts only when the current one is nowhere in the text, even if it stands
  // earlier. The length always goes with the separator searched last, so the caller skips the
  // right number of characters.
  if (at == std::string::npos) {
    at = text.find(UsageProfiler::kOldSeparator);
    length = std::strlen(UsageProfiler::kOldSeparator);
  }
  return at;
}

}  // namespace

// --- UsageProfile -------------------------------------------------------------------------------------

void UsageProfile::addCount(int32_t count) {
  // A count that would pass the limit is dropped whole: at 2147483000, adding 1000 changes
  // nothing, while adding 600 gives 2147483600. Subtracting in the test keeps the test itself from
  // overflowing.
  if (count > 0 && total > std::numeric_limits<int32_t>::max() - count) return;
  total += count;
}

// --- UsageProfiler ------------------------------------------------------------------------------------

std::string UsageProfiler::profileText(const UsageProfile& entry) {
  return std::string(entry.getCategory().text()) + kCategorySeparator + entry.getName().text() + kNameSeparator +
         std::to_string(entry.getTotal());
}

// Takes apart what profileText joins: the category up to the first separator, then the name up to
// the separator in the rest, then the total. Null for a null text, a missing separator or an empty
// category or name. The caller gets the reference to the new entry.
UsageProfile* UsageProfiler::parseProfileText(const char* text) {
  if (!text) return nullptr;
  const std::string all = text;
  size_t length = 0;
  const size_t categoryEnd = findSeparator(all, kCategorySeparator, length);
  if (categoryEnd == std::string::npos || categoryEnd == 0) return nullptr;
  const std::string rest = all.substr(categoryEnd + length);
  const size_t nameEnd = findSeparator(rest, kNameSeparator, length);
  if (nameEnd == std::string::npos || nameEnd == 0) return nullptr;
  int total = 0;
  // An unreadable total becomes 0 and the entry is kept.
  if (std::sscanf(rest.c_str() + nameEnd + length, "%d", &total) != 1) total = 0;
  return new (std::nothrow) UsageProfile(rest.substr(0, nameEnd).c_str(), all.substr(0, categoryEnd).c_str(), total);
}

bool UsageProfiler::storeAttributes(FAttributes& attributes) const {
  attributes.setString("Application Name", applicationName ? applicationName : "");
  attributes.setString("Application Version", applicationVersion ? applicationVersion : "");
  findEntry(*entries, [&attributes](const UsageProfile& entry) {
    attributes.appendStringToList("Profiles", profileText(entry).c_str());
    return false;
  });
  // Written for the file's reader; loadAttributes does not take it back, since the sum follows
  // from the entries.
  return attributes.setInt64("Total Actions", sumOf(*entries));
}

bool UsageProfiler::loadAttributes(FAttributes& attributes) {
  CmStr text;
  while (attributes.nextStringFromList("Profiles", text)) {
    UsageProfile* entry = parseProfileText(text.text());
    // A text that cannot be parsed is skipped and the loop goes on with the next. An entry the
    // container refuses is released here, or it would leak.
    if (entry && !entries->add(entry)) entry->release();
  }
  return true;
}

// --- UsageProfiler: the operations on a list ----------------------------------------------------------

void UsageProfiler::record(CmContainer& entries, const char* category, const char* name, int32_t count) {
  if (!category || !name || count <= 0) return;
  // Held over both the search and the add: otherwise two threads recording the same new action
  // could each miss it and add an entry of their own.
  FScopedLock held(usageLock());
  if (UsageProfile* entry = entryOf(entries, category, name)) {
    entry->addCount(count);
    return;
  }
  auto* entry = new (std::nothrow) UsageProfile(name, category, count);
  if (entry && !entries.add(entry)) entry->release();
}

bool UsageProfiler::load(CmContainer& entries, const char* applicationName, const char* applicationVersion) {
  // Read aside first: a file that breaks off half way adds nothing.
  CmArray read;
  read.setOwnership(kCmOwned);
  UsageProfiler profiler(read, applicationName, applicationVersion);
  if (!restoreObjectFromXmlFile(kFileName, kRootName, profiler)) return false;
  // Taken only for the transfer. The file is read into the private array without it, so recording
  // does not wait for the disk.
  FScopedLock held(usageLock());
  while (read.count() > 0) {
    CmObject* entry = read.at(0);
    // The owning array drops its reference in removeAt; without this extra one the entry could be
    // gone before it is added to the list.
    entry->addRef();
    read.removeAt(0);
    if (!entries.add(entry)) entry->release();
  }
  return true;
}

bool UsageProfiler::save(CmContainer& entries, const char* applicationName, const char* applicationVersion) {
  // Held during the whole write, so that no count changes between the entries' texts and the total
  // written after them.
  FScopedLock held(usageLock());
  return writeFile(entries, kFileName, applicationName, applicationVersion);
}

bool UsageProfiler::hasMailService() {
  FDefaultPool* pool = FDefaultPool::instance();
  const char* address = pool ? pool->getString(kSettingsGroup, kAddressKey) : nullptr;
  // Takes both a non-empty address in the settings and a mail program.
  return address && *address && GHTMLBrowser::hasMailProgram();
}

bool UsageProfiler::send(CmContainer& entries, const char* applicationName, const char* applicationVersion) {
  // Tested before anything is touched: without a mail service, list and files stay as they are.
  if (!hasMailService()) return false;
  CmStr sentPath;
  if (!FXmlArchive::xmlFilePath(kSentFileName, sentPath)) return false;
  bool tooFew = false;
  {
    FScopedLock held(usageLock());
    // Both minimums must be met, the number of different entries and the sum of their counts; a
    // value exactly at its minimum is enough.
    tooFew = entries.count() < kMinimumEntries || sumOf(entries) < kMinimumActions;
    if (!tooFew) {
      // Only a profile that is safely on disk may leave the list.
      CmStr profilePath;
      if (!writeFile(entries, kFileName, applicationName, applicationVersion) ||
          !FXmlArchive::xmlFilePath(kFileName, profilePath))
        return false;
      // The file of an earlier sending has to go first, because std::rename fails on Windows when
      // the target exists.
      FXmlArchive::deleteXmlFile(kSentFileName);
      if (std::rename(profilePath.text(), sentPath.text()) != 0) return false;
      // A failed write or rename has returned before this, with the entries still in the list. The
      // lock is still held, so no action recorded meanwhile is thrown away with them.
      entries.removeAll();
    }
  }
  if (tooFew) {
    // Told outside the lock: the notice waits for the user, recording must not.
    std::string notice = ITranslator::get().translate(
        "Too few actions, yet (less than %d). Continue working with the program and try again later.");
    // Replaces the first "%d" by hand; a translation without one is shown as it is.
    if (const size_t at = notice.find("%d"); at != std::string::npos) notice.replace(at, 2, std::to_string(kMinimumActions));
    FAlertFromThread::show(FAlertFromThread::kNotice, notice.c_str(), nullptr, nullptr, nullptr, nullptr);
    return false;
  }
  FDefaultPool* pool = FDefaultPool::instance();
  const char* address = pool ? pool->getString(kSettingsGroup, kAddressKey) : nullptr;
  auto* attachment = new (std::nothrow) FNPath(sentPath.text(), FPath::kFile);
  if (!attachment) return false;
  const std::vector<CmObject*> attachments{attachment};
  GHTMLBrowser* browser = GHTMLBrowser::instance;
  GHTMLBrowser fallback(0);
  const bool sent = (browser ? browser : &fallback)->sendMail(address, applicationName, "", &attachments);
  // The vector holds a plain pointer, so the path must stay until sendMail has returned.
  attachment->release();
  return sent;
}

int32_t UsageProfiler::totalOf(const CmContainer& entries, const char* category, const char* name) {
  FScopedLock held(usageLock());
  // The entry is read while the lock is held, since a sending on another thread may remove it
  // afterwards. An action never recorded gives 0.
  const UsageProfile* entry = entryOf(entries, category, name);
  return entry ? entry->getTotal() : 0;
}

int64_t UsageProfiler::totalActions(const CmContainer& entries) {
  FScopedLock held(usageLock());
  return sumOf(entries);
}

int32_t UsageProfiler::count(const CmContainer& entries) {
  FScopedLock held(usageLock());
  return entries.count();
}

// --- UsageProfileList ---------------------------------------------------------------------------------

UsageProfileList::UsageProfileList() { entries.setOwnership(kCmOwned); }

UsageProfileList::~UsageProfileList() {
  // Keeps the entries from going while another thread is inside one of the locked functions.
  FScopedLock held(usageLock());
  entries.removeAll();
}

// Null becomes an empty text. The usage lock does not cover these strings, so set them before
// other threads save or send.
void UsageProfileList::setApplication(const char* name, const char* version) {
  applicationName = name ? name : "";
  applicationVersion = version ? version : "";
}

void UsageProfileList::setUsageProfiling(bool on) { profiling = on; }
bool UsageProfileList::isUsageProfiling() const { return profiling; }

void UsageProfileList::recordUsage(const char* category, const char* name, int32_t count) {
  if (profiling) UsageProfiler::record(entries, category, name, count);
}

bool UsageProfileList::loadUsageProfile() {
  return profiling && UsageProfiler::load(entries, applicationName.c_str(), applicationVersion.c_str());
}

bool UsageProfileList::saveUsageProfile() {
  return profiling && UsageProfiler::save(entries, applicationName.c_str(), applicationVersion.c_str());
}

bool UsageProfileList::sendUsageProfile() {
  // Not tied to the profiling switch, unlike recording, loading and saving: counts gathered before
  // it was turned off can still be sent.
  return UsageProfiler::send(entries, applicationName.c_str(), applicationVersion.c_str());
}

int32_t UsageProfileList::count() const { return UsageProfiler::count(entries); }

int32_t UsageProfileList::totalOf(const char* category, const char* name) const {
  return UsageProfiler::totalOf(entries, category, name);
}

int32_t UsageProfileList::totalActions() const {
  // Limited before narrowing: two entries of 2000000000 sum to 4000000000, which is answered as
  // 2147483647.
  return static_cast<int32_t>(std::min<int64_t>(UsageProfiler::totalActions(entries), std::numeric_limits<int32_t>::max()));
}
