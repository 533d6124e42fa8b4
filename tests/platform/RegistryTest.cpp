// The SQLite settings store: typed values, enumeration, deletion, several
// processes writing at once.
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using namespace plat::registry;

namespace {

// One open key, closed at scope end.
struct KeyHolder {
  // Null means there is nothing to close. Tests pass &k.key to createKey or openKey, and the
  // destructor closes the key on each way out of the scope, including the early return of a failed
  // ASSERT.
  HKEY key = nullptr;
  ~KeyHolder() {
    if (key) closeKey(key);
  }
};

// The store takes plain bytes, so callers count the terminator themselves: "abc" is passed with
// size 4, "7" with size 2.
const uint8_t* bytesOf(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// Asks for index 0, 1, 2 and so on until a call does not succeed. An error ends the list just as
// the end of the keys does, so a short list can also mean a failed call.
std::vector<std::string> subKeyNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char name[300];
    // The size goes in as the buffer's capacity and comes back as the name's length without
    // terminator, so it has to be set again for each index.
    DWORD size = sizeof(name);
    if (enumKey(key, index, name, &size) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

// Works like subKeyNames, but over the values of one key. The three null arguments leave out type,
// data and data size, so a large value cannot make the listing stop early.
std::vector<std::string> valueNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char name[300];
    DWORD size = sizeof(name);
    if (enumValue(key, index, name, &size, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

TEST(Registry, TypedValuesRoundTripWithTheirTypes) {
  // Removes what an earlier run may have left, since the test expects createKey to report a newly
  // made key. The result is ignored because the key need not exist.
  deleteKey(HKEY_CURRENT_USER, "Software\\RegTyped\\Inner");
  KeyHolder k;
  bool created = false;
  // The path mixes both separators on purpose: a backslash after Software and a slash before
  // Inner. One call also makes the levels in between.
  ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\RegTyped/Inner", &k.key, &created), ERROR_SUCCESS);
  EXPECT_TRUE(created);
  // Four different bytes with the top bit set, so a swapped, cut or sign-extended number would not
  // compare equal. The blob below has zero bytes at its start and in its middle, which text
  // handling would cut off.
  const uint32_t word = 0xA1B2C3D4u;
  const uint8_t blob[] = {0, 1, 2, 0, 255};
  ASSERT_EQ(setValue(k.key, "Text", REG_SZ, bytesOf("abc"), 4), ERROR_SUCCESS);
  ASSERT_EQ(setValue(k.key, "Word", REG_DWORD, reinterpret_cast<const uint8_t*>(&word), 4), ERROR_SUCCESS);
  ASSERT_EQ(setValue(k.key, "Blob", REG_BINARY, blob, sizeof(blob)), ERROR_SUCCESS);
  // A null name addresses the key's default value. It is read back below with an empty name, so
  // both spellings must lead to the same entry.
  ASSERT_EQ(setValue(k.key, nullptr, REG_SZ, bytesOf("dflt"), 5), ERROR_SUCCESS);
  // Null data is accepted together with size 0. The value then exists with no bytes, which is
  // different from a missing value: its query succeeds and gives size 0.
  ASSERT_EQ(setValue(k.key, "Empty", REG_BINARY, nullptr, 0), ERROR_SUCCESS);

  // Another handle, other case, other separators: the same key.
  KeyHolder again;
  ASSERT_EQ(openKey(HKEY_CURRENT_USER, "software/REGTYPED\\inner\\", &again.key), ERROR_SUCCESS);
  DWORD type = 0;
  uint8_t buffer[16] = {};
  DWORD size = sizeof(buffer);
  ASSERT_EQ(queryValue(again.key, "text", &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 4u);  // the terminator is part of the value
  EXPECT_EQ(std::memcmp(buffer, "abc", 4), 0);
  // Each query overwrites size with the value's real size. Without this reset the buffer would
  // count as 4 bytes after "Text", and the 5-byte blob further down would no longer fit.
  size = sizeof(buffer);
  ASSERT_EQ(queryValue(again.key, "Word", &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  uint32_t readWord = 0;
  // Copying the bytes avoids reading a uint32_t through a byte buffer that need not be aligned for
  // it.
  std::memcpy(&readWord, buffer, 4);
  EXPECT_EQ(readWord, word);
  size = sizeof(buffer);
  ASSERT_EQ(queryValue(again.key, "Blob", &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  ASSERT_EQ(size, sizeof(blob));
  EXPECT_EQ(std::memcmp(buffer, blob, sizeof(blob)), 0);
  size = sizeof(buffer);
  ASSERT_EQ(queryValue(again.key, "", &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "dflt");
  size = sizeof(buffer);
  ASSERT_EQ(queryValue(again.key, "Empty", &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);

  // Asking for the size only, a buffer too small, a missing value.
  size = 0;
  // A null buffer with size 0 is a question, not a failure: the call succeeds and size becomes 5,
  // the length of the blob.
  EXPECT_EQ(queryValue(again.key, "Blob", nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof(blob));
  size = 2;
  // Two bytes cannot hold the five of the blob. The call reports that and still puts the full 5
  // into size, so a caller can allocate that much and ask again.
  EXPECT_EQ(queryValue(again.key, "Blob", nullptr, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof(blob));
  size = sizeof(buffer);
  EXPECT_EQ(queryValue(again.key, "Nope", nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);

  // Replacing changes the type too.
  ASSERT_EQ(setValue(k.key, "Word", REG_SZ, bytesOf("7"), 2), ERROR_SUCCESS);
  // With a null buffer just the type and the size come back. The former 4-byte number is now text
  // of 2 bytes, "7" and its terminator, and the second handle sees the change at once.
  ASSERT_EQ(queryValue(again.key, "Word", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 2u);
}

TEST(Registry, OpenFailsForMissingKeysAndBadHandles) {
  HKEY key = nullptr;
  EXPECT_EQ(openKey(HKEY_LOCAL_MACHINE, "Software\\NeverMade\\Here", &key), ERROR_FILE_NOT_FOUND);
  // A failed open leaves the handle null. KeyHolder depends on this, as its destructor closes
  // whatever is not null.
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(openKey(nullptr, "Software", &key), ERROR_INVALID_HANDLE);
  // A single name of 300 characters is refused as a bad parameter, not reported as a key that was
  // not found.
  EXPECT_EQ(openKey(HKEY_LOCAL_MACHINE, std::string(300, 'x').c_str(), &key), ERROR_INVALID_PARAMETER);
  // Closing a root reports success, so code that closes its handles need not treat roots as a
  // special case.
  EXPECT_EQ(closeKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);  // the roots stay open
}

TEST(Registry, NamesAreDataNeverStatements) {
  // The quote, the bracket and the comment marker would end a literal if the name were pasted into
  // SQL text. It holds neither slash nor backslash, so it stays one key level, and it serves as
  // both key name and value name here.
  const char* hostile = "x'); DROP TABLE keys; --";
  KeyHolder k;
  ASSERT_EQ(createKey(HKEY_CURRENT_USER, (std::string("Software\\") + hostile).c_str(), &k.key), ERROR_SUCCESS);
  ASSERT_EQ(setValue(k.key, hostile, REG_SZ, bytesOf("v"), 2), ERROR_SUCCESS);
  KeyHolder again;
  ASSERT_EQ(openKey(HKEY_CURRENT_USER, (std::string("Software\\") + hostile).c_str(), &again.key), ERROR_SUCCESS);
  // The list must hold exactly this one name, unchanged character for character. Setting the value
  // again in a later run replaces it, so the count stays at one.
  EXPECT_EQ(valueNames(again.key), std::vector<std::string>{hostile});
}

TEST(Registry, EnumeratesKeysByNameAndValuesInOrderSet) {
  KeyHolder k;
  ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\RegEnum", &k.key), ERROR_SUCCESS);
  // The children are made in an order that differs from the sorted one, so the list checked below
  // cannot be the order of creation. The holder in the loop closes each handle right away; the
  // keys stay.
  for (const char* child : {"gamma", "Alpha", "beta"}) {
    KeyHolder c;
    ASSERT_EQ(createKey(k.key, child, &c.key), ERROR_SUCCESS);
  }
  const uint8_t big[40] = {};
  ASSERT_EQ(setValue(k.key, "zeta", REG_BINARY, big, 3), ERROR_SUCCESS);
  ASSERT_EQ(setValue(k.key, "LongerName", REG_BINARY, big, sizeof(big)), ERROR_SUCCESS);
  ASSERT_EQ(setValue(k.key, "a", REG_BINARY, big, 1), ERROR_SUCCESS);
  // Value names match without regard to case, so this writes to "zeta". The data shrinks from 3
  // bytes to 2, while the first spelling and the first place in the list are kept.
  ASSERT_EQ(setValue(k.key, "ZETA", REG_BINARY, big, 2), ERROR_SUCCESS);  // replaces, keeps its place

  EXPECT_EQ(subKeyNames(k.key), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(valueNames(k.key), (std::vector<std::string>{"zeta", "LongerName", "a"}));

  // The maxima come from different entries: 5 is the length of "Alpha" and "gamma", 10 that of
  // "LongerName", 40 the size of its data. Name lengths leave out the terminator, and there are 3
  // values because "ZETA" added none.
  KeyInfo info;
  ASSERT_EQ(queryInfoKey(k.key, &info), ERROR_SUCCESS);
  EXPECT_EQ(info.subKeys, 3u);
  EXPECT_EQ(info.maxSubKeyLength, 5u);
  EXPECT_EQ(info.values, 3u);
  EXPECT_EQ(info.maxValueNameLength, 10u);
  EXPECT_EQ(info.maxValueSize, 40u);

  char small[3];
  DWORD size = sizeof(small);
  // Three bytes cannot hold "Alpha", so the entry exists but does not fit. Index 3 lies past the
  // children 0 to 2 and gives the end of the list instead, even with the same small buffer.
  EXPECT_EQ(enumKey(k.key, 0, small, &size), ERROR_MORE_DATA);
  size = sizeof(small);
  EXPECT_EQ(enumKey(k.key, 3, small, &size), ERROR_NO_MORE_ITEMS);
  DWORD dataSize = 0;
  char name[20];
  size = sizeof(name);
  DWORD type = 0;
  // Index 1 is "LongerName", the second value set. Its data pointer is null while the size pointer
  // is not, so the call gives the 40 bytes as a size without copying them.
  ASSERT_EQ(enumValue(k.key, 1, name, &size, &type, nullptr, &dataSize), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(dataSize, 40u);
}

TEST(Registry, DeletesLeavesOnlyAndStaleHandlesSeeTheDeletion) {
  KeyHolder parent;
  ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\RegDelete", &parent.key), ERROR_SUCCESS);
  KeyHolder leaf;
  // One call makes both levels, Mid and below it Leaf, and returns a handle to the last one.
  ASSERT_EQ(createKey(parent.key, "Mid\\Leaf", &leaf.key), ERROR_SUCCESS);
  ASSERT_EQ(setValue(leaf.key, "v", REG_SZ, bytesOf("x"), 2), ERROR_SUCCESS);

  // Deletion does not descend: Mid is refused while Leaf exists. Callers have to delete from the
  // bottom up, as the next lines do.
  EXPECT_EQ(deleteKey(parent.key, "Mid"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(deleteKey(parent.key, "Mid\\Leaf"), ERROR_SUCCESS);
  // The handle is still open, but its key is gone. The write must fail with its own error code and
  // must not bring the key back.
  EXPECT_EQ(setValue(leaf.key, "v", REG_SZ, bytesOf("x"), 2), ERROR_KEY_DELETED);
  EXPECT_EQ(deleteKey(parent.key, "Mid"), ERROR_SUCCESS);
  EXPECT_EQ(deleteKey(parent.key, "Mid"), ERROR_FILE_NOT_FOUND);
  // An empty path names the starting key itself, here a root, and a root cannot be deleted.
  EXPECT_EQ(deleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);

  // A key made again under the same name is a fresh key without the old values.
  KeyHolder fresh;
  ASSERT_EQ(createKey(parent.key, "Mid\\Leaf", &fresh.key), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(queryValue(fresh.key, "v", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(deleteValue(fresh.key, "v"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(setValue(fresh.key, "v", REG_SZ, bytesOf("x"), 2), ERROR_SUCCESS);
  // Deleting ignores case as well: "V" removes the value that was set as "v".
  EXPECT_EQ(deleteValue(fresh.key, "V"), ERROR_SUCCESS);
  EXPECT_EQ(valueNames(fresh.key).size(), 0u);
}

TEST(Registry, EachRootIsItsOwnDatabase) {
  KeyHolder machine, user;
  ASSERT_EQ(createKey(HKEY_LOCAL_MACHINE, "Software\\RegRoots", &machine.key), ERROR_SUCCESS);
  ASSERT_EQ(setValue(machine.key, "where", REG_SZ, bytesOf("m"), 2), ERROR_SUCCESS);
  HKEY none = nullptr;
  // The key was made below HKEY_LOCAL_MACHINE, so the same path below another root must not find
  // it.
  EXPECT_EQ(openKey(HKEY_CLASSES_ROOT, "Software\\RegRoots", &none), ERROR_FILE_NOT_FOUND);
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT}) {
    KeyHolder touch;
    // Making a key under the root ensures that its database file exists before stat looks for it.
    ASSERT_EQ(createKey(root, "Software", &touch.key), ERROR_SUCCESS);
    // The word struct is needed because stat is also the name of the function called on the next
    // line.
    struct stat info{};
    EXPECT_EQ(stat(databasePath(root).c_str(), &info), 0) << databasePath(root);
  }
  EXPECT_NE(databasePath(HKEY_LOCAL_MACHINE), databasePath(HKEY_CURRENT_USER));
  // A null root gives an empty path instead of a default file.
  EXPECT_TRUE(databasePath(nullptr).empty());
}

// Each child writes its own values and bumps shared ones in one key, every
// write a separate transaction, while the other child does the same.
int writeFromChild(int which, int count) {
  // Runs in the forked child and reports through its return value, which becomes the exit status:
  // 1 or 2 for a key that could not be made, 3 or 4 for a failed write, 0 for success. The parent
  // reads it with WEXITSTATUS.
  HKEY own = nullptr;
  HKEY shared = nullptr;
  std::string ownPath = "Software\\RegProcs\\Child" + std::to_string(which);
  if (createKey(HKEY_CURRENT_USER, ownPath.c_str(), &own) != ERROR_SUCCESS) return 1;
  if (createKey(HKEY_CURRENT_USER, "Software\\RegProcs\\Shared", &shared) != ERROR_SUCCESS) return 2;
  for (int i = 0; i < count; ++i) {
    // With 150 writes, child 0 stores 0 to 149 and child 1 stores 100000 to 100149. The ranges do
    // not overlap, so a value shows which child wrote it.
    uint32_t value = static_cast<uint32_t>(which * 100000 + i);
    std::string name = "v" + std::to_string(i);
    if (setValue(own, name.c_str(), REG_DWORD, reinterpret_cast<uint8_t*>(&value), 4) != ERROR_SUCCESS) return 3;
    // The child's number is part of the name, as in c0_7 and c1_7, so the children never replace
    // each other's entries. That is why the shared key must end with the sum of both counts.
    std::string sharedName = "c" + std::to_string(which) + "_" + std::to_string(i);
    if (setValue(shared, sharedName.c_str(), REG_DWORD, reinterpret_cast<uint8_t*>(&value), 4) != ERROR_SUCCESS)
      return 4;
  }
  closeKey(own);
  closeKey(shared);
  return 0;
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  // The parent's connection is open before the fork; the children must not share it.
  KeyHolder warm;
  ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\RegProcs", &warm.key), ERROR_SUCCESS);
  const int count = 150;
  // Both children wait at this gate, so their writes really overlap.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  pid_t children[2];
  for (int which = 0; which < 2; ++which) {
    children[which] = fork();
    ASSERT_GE(children[which], 0);
    if (children[which] == 0) {
      // The child gives up its copy of the write end. If the parent ends without writing, read can
      // then see the end of the pipe and the child leaves with 9 instead of waiting for good.
      close(gate[1]);
      char go = 0;
      if (read(gate[0], &go, 1) != 1) _exit(9);
      // _exit leaves without destructors or exit handlers, so the child neither closes the handle
      // it inherited in warm nor goes on running the test program.
      _exit(writeFromChild(which, count));
    }
  }
  close(gate[0]);
  // One byte for each child. Each reads a single byte, so neither can take the other's signal to
  // start.
  ASSERT_EQ(write(gate[1], "gg", 2), 2);
  close(gate[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so this is checked before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  for (int which = 0; which < 2; ++which) {
    KeyHolder own;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, ("Software\\RegProcs\\Child" + std::to_string(which)).c_str(), &own.key),
              ERROR_SUCCESS);
    KeyInfo info;
    ASSERT_EQ(queryInfoKey(own.key, &info), ERROR_SUCCESS);
    // Names repeat from run to run and replace their old values, so the count stays 150 even on a
    // store that was filled before.
    EXPECT_EQ(info.values, static_cast<DWORD>(count));
    for (int i = 0; i < count; ++i) {
      uint32_t value = 0;
      DWORD size = 4;
      ASSERT_EQ(queryValue(own.key, ("v" + std::to_string(i)).c_str(), nullptr, reinterpret_cast<uint8_t*>(&value),
                           &size),
                ERROR_SUCCESS);
      EXPECT_EQ(value, static_cast<uint32_t>(which * 100000 + i));
    }
  }
  KeyHolder shared;
  ASSERT_EQ(openKey(HKEY_CURRENT_USER, "Software\\RegProcs\\Shared", &shared.key), ERROR_SUCCESS);
  KeyInfo info;
  ASSERT_EQ(queryInfoKey(shared.key, &info), ERROR_SUCCESS);
  // Two children with 150 names each make 300. A smaller number means that a write reported as
  // successful was lost.
  EXPECT_EQ(info.values, static_cast<DWORD>(2 * count));
}

}  // namespace
