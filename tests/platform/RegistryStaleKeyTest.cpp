// What every settings-store call answers before it reaches its own work: a
// key deleted behind an open handle, and a store that cannot be opened.
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/TestFolders.h"

using namespace plat::registry;

namespace {

struct Call {
  const char* name;
  std::function<LONG(HKEY)> run;
};

// Each call with arguments that would succeed on a live key.
std::vector<Call> everyCall() {
  static const uint8_t byte = 7;
  return {
      {"openKey", [](HKEY key) {
         HKEY opened = nullptr;
         LONG rc = openKey(key, "", &opened);
         if (opened) closeKey(opened);
         return rc;
       }},
      {"createKey", [](HKEY key) {
         HKEY made = nullptr;
         LONG rc = createKey(key, "Child", &made);
         if (made) closeKey(made);
         return rc;
       }},
      {"queryValue", [](HKEY key) {
         DWORD size = 0;
         return queryValue(key, "present", nullptr, nullptr, &size);
       }},
      {"setValue", [](HKEY key) { return setValue(key, "other", REG_BINARY, &byte, 1); }},
      {"deleteValue", [](HKEY key) { return deleteValue(key, "present"); }},
      {"deleteKey", [](HKEY key) { return deleteKey(key, "Leaf"); }},
      {"enumKey", [](HKEY key) {
         char name[64];
         DWORD size = sizeof(name);
         return enumKey(key, 0, name, &size);
       }},
      {"enumValue", [](HKEY key) {
         char name[64];
         DWORD size = sizeof(name);
         return enumValue(key, 0, name, &size, nullptr, nullptr, nullptr);
       }},
      {"queryInfoKey", [](HKEY key) {
         KeyInfo info;
         return queryInfoKey(key, &info);
       }},
  };
}

// A key with one value and one sub-key, so every call above succeeds on it.
HKEY makeLiveKey(const char* path) {
  static const uint8_t byte = 1;
  HKEY key = nullptr;
  HKEY leaf = nullptr;
  if (createKey(HKEY_CURRENT_USER, path, &key) != ERROR_SUCCESS) return nullptr;
  if (createKey(key, "Leaf", &leaf) == ERROR_SUCCESS) closeKey(leaf);
  setValue(key, "present", REG_BINARY, &byte, 1);
  return key;
}

TEST(RegistryCalls, EveryCallOnADeletedKeyAnswersKeyDeletedAndChangesNothing) {
  for (const Call& call : everyCall()) {
    SCOPED_TRACE(call.name);
    HKEY live = makeLiveKey("Software\\StaleCalls\\Live");
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(call.run(live), ERROR_SUCCESS);
    closeKey(live);

    HKEY stale = makeLiveKey("Software\\StaleCalls\\Gone");
    ASSERT_NE(stale, nullptr);
    ASSERT_EQ(deleteKey(HKEY_CURRENT_USER, "Software\\StaleCalls\\Gone\\Leaf"), ERROR_SUCCESS);
    ASSERT_EQ(deleteKey(HKEY_CURRENT_USER, "Software\\StaleCalls\\Gone"), ERROR_SUCCESS);
    EXPECT_EQ(call.run(stale), ERROR_KEY_DELETED);
    closeKey(stale);
    HKEY reopened = nullptr;
    EXPECT_EQ(openKey(HKEY_CURRENT_USER, "Software\\StaleCalls\\Gone", &reopened), ERROR_FILE_NOT_FOUND)
        << "a call on a deleted key must not bring it back";

    // Leave the tree as it was for the next call.
    deleteKey(HKEY_CURRENT_USER, "Software\\StaleCalls\\Live\\Child");
    deleteKey(HKEY_CURRENT_USER, "Software\\StaleCalls\\Live\\Leaf");
    deleteKey(HKEY_CURRENT_USER, "Software\\StaleCalls\\Live");
  }
}

TEST(RegistryCalls, EveryCallAnswersCantOpenWhenTheStoreFolderCannotBeMade) {
  const std::string home = std::getenv("VARNIX_HOME");
  const std::string blocker = testing_support::makeTempFolder("regblock") + "/file";
  std::FILE* made = std::fopen(blocker.c_str(), "w");
  ASSERT_NE(made, nullptr);
  std::fclose(made);

  setenv("VARNIX_HOME", blocker.c_str(), 1);
  for (const Call& call : everyCall()) {
    SCOPED_TRACE(call.name);
    EXPECT_EQ(call.run(HKEY_CURRENT_USER), ERROR_CANTOPEN);
  }
  setenv("VARNIX_HOME", home.c_str(), 1);

  // Back at the usable folder the store opens again.
  KeyInfo info;
  EXPECT_EQ(queryInfoKey(HKEY_CURRENT_USER, &info), ERROR_SUCCESS);
}

}  // namespace
