// The settings-store accessor, registry entries and value backups.
#include "framework/runtime/FRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/runtime/FPath.h"
#include "framework/runtime/FRegistryBackup.h"
#include "framework/runtime/FRegistryEntry.h"

namespace {

constexpr int32_t kUser = FRegistry::kCurrentUser;

// The path's kind decides what the registry calls address: file kind means a value inside a key,
// folder kind the key itself. CmRef takes over the first reference without adding one, which the
// reference counts checked further down rely on.
CmRef<FPath> valuePath(const std::string& text) { return CmRef<FPath>(new FPath(text.c_str(), FPath::kFile)); }
CmRef<FPath> keyPath(const std::string& text) { return CmRef<FPath>(new FPath(text.c_str(), FPath::kFolder)); }

// The marker keeps a failed read apart from a value that is stored but empty.
std::string readString(int32_t root, const FPath* path) {
  CmStr text;
  if (!FRegistry::registryReadString(root, path, text)) return "<none>";
  return text.text();
}

TEST(FRegistry, SplitsLocationsIntoKeyAndValue) {
  // Removes leftovers of an earlier run so that the counts below hold. The result is ignored
  // because deleting a missing key returns false.
  FRegistry::registryDeleteKey(kUser, keyPath("Software/Split").get());
  CmStr key, value;
  // The folder ends in a separator, which must not become part of the key.
  FPath trailing("Value", "Software\\Split\\", FPath::kFile);
  ASSERT_TRUE(FRegistry::registrySplitPath(&trailing, key, value));
  EXPECT_STREQ(value.text(), "Value");
  EXPECT_FALSE(FPath::isSeparator(key.text()[key.length() - 1])) << key.text();

  // A folder path is all key, so its value name is empty, and an empty value name addresses the
  // key's default value.
  auto folder = keyPath("Software/Split/Key");
  ASSERT_TRUE(FRegistry::registrySplitPath(folder.get(), key, value));
  EXPECT_STREQ(key.text(), "Software/Split/Key");
  EXPECT_TRUE(value.isEmpty());

  EXPECT_FALSE(FRegistry::registrySplitPath(nullptr, key, value));
  // A name without a folder has no key to live in and is refused like a null path.
  FPath bare("Leaf", "", FPath::kFile);
  EXPECT_FALSE(FRegistry::registrySplitPath(&bare, key, value));

  // The default value of a key and the value under the key's folder text are
  // the same key seen two ways.
  ASSERT_TRUE(FRegistry::registryWriteString(kUser, folder.get(), "default"));
  auto inside = valuePath("Software/Split/Key/Other");
  ASSERT_TRUE(FRegistry::registryWriteString(kUser, inside.get(), "other"));
  // Two values are counted because the key's default value counts like a named one.
  EXPECT_EQ(FRegistry::registryCount(kUser, folder.get(), true), 2);
  EXPECT_EQ(readString(kUser, folder.get()), "default");
}

// The roots 3 and -1 lie just outside the valid 0 to 2. How failure shows depends on the call:
// false for most, 0 where a size or count is returned, and true from registryIsEmpty, so an empty
// answer does not prove that the root was valid.
TEST(FRegistry, AnUnknownRootFailsEveryOperation) {
  auto value = valuePath("Software/BadRoot/Value");
  auto key = keyPath("Software/BadRoot");
  for (int32_t root : {3, -1}) {
    // A recognisable start value: failed reads must leave the caller's variable alone, which is
    // checked at the end of the loop.
    int32_t number = 7;
    double real = 0;
    CmStr text;
    char buffer[8];
    FPath result;
    EXPECT_FALSE(FRegistry::registryWriteString(root, value.get(), "x"));
    EXPECT_FALSE(FRegistry::registryWriteInt32(root, value.get(), 1));
    EXPECT_FALSE(FRegistry::registryWriteDouble(root, value.get(), 1));
    EXPECT_FALSE(FRegistry::registryWriteBinary(root, value.get(), "ab", 2));
    EXPECT_EQ(FRegistry::registryWriteValue(root, value.get(), "ab", 2, FRegistry::kBinary), 0);
    EXPECT_FALSE(FRegistry::registryReadString(root, value.get(), text));
    EXPECT_FALSE(FRegistry::registryReadInt32(root, value.get(), number));
    EXPECT_FALSE(FRegistry::registryReadLong(root, value.get(), number));
    EXPECT_FALSE(FRegistry::registryReadDouble(root, value.get(), real));
    EXPECT_EQ(FRegistry::registryReadValue(root, value.get(), buffer, sizeof(buffer)), 0);
    EXPECT_EQ(FRegistry::registryMaxValueSize(root, value.get()), 0);
    EXPECT_EQ(FRegistry::registryCount(root, key.get(), true), 0);
    EXPECT_FALSE(FRegistry::registryEnumerate(root, key.get(), result, 0, true));
    EXPECT_TRUE(FRegistry::registryIsEmpty(root, key.get()));
    EXPECT_FALSE(FRegistry::registryDeleteValue(root, value.get()));
    EXPECT_FALSE(FRegistry::registryDeleteKey(root, key.get()));
    EXPECT_EQ(number, 7);
  }
  // Nothing reached the store under any root.
  for (int32_t root : {0, 1, 2}) EXPECT_EQ(FRegistry::registryCount(root, key.get(), true), 0);
}

// Long and double values are stored as text, int32 values as numbers. A reader has to match the
// way the value was written, since a mismatch fails instead of converting and leaves the output as
// it was.
TEST(FRegistry, TypedReadsCheckTheStoredType) {
  auto asLong = valuePath("Software/Typed/Long");
  ASSERT_TRUE(FRegistry::registryWriteLong(kUser, asLong.get(), -42));
  EXPECT_EQ(readString(kUser, asLong.get()), "-42");
  int32_t number = 5;
  // The value is the text "-42", so the int32 reader refuses it although it looks like a number.
  EXPECT_FALSE(FRegistry::registryReadInt32(kUser, asLong.get(), number));
  EXPECT_EQ(number, 5);
  ASSERT_TRUE(FRegistry::registryReadLong(kUser, asLong.get(), number));
  EXPECT_EQ(number, -42);

  auto asWord = valuePath("Software/Typed/Word");
  ASSERT_TRUE(FRegistry::registryWriteInt32(kUser, asWord.get(), 0x7FFFFFF0));
  ASSERT_TRUE(FRegistry::registryReadInt32(kUser, asWord.get(), number));
  EXPECT_EQ(number, 0x7FFFFFF0);
  CmStr text;
  EXPECT_FALSE(FRegistry::registryReadString(kUser, asWord.get(), text));

  auto asDouble = valuePath("Software/Typed/Double");
  ASSERT_TRUE(FRegistry::registryWriteDouble(kUser, asDouble.get(), 2.5));
  EXPECT_EQ(readString(kUser, asDouble.get()), "2.500000");
  double real = 0;
  ASSERT_TRUE(FRegistry::registryReadDouble(kUser, asDouble.get(), real));
  EXPECT_DOUBLE_EQ(real, 2.5);

  auto asText = valuePath("Software/Typed/Text");
  // A null text is stored as an empty string, so the value exists afterwards and can be read.
  ASSERT_TRUE(FRegistry::registryWriteString(kUser, asText.get(), nullptr));
  EXPECT_EQ(readString(kUser, asText.get()), "");
  ASSERT_TRUE(FRegistry::registryWriteString(kUser, asText.get(), "hello"));
  char buffer[16] = {};
  // The terminator is stored; the read is refused for a wrong type or a small buffer.
  EXPECT_EQ(FRegistry::registryReadValue(kUser, asText.get(), buffer, sizeof(buffer), FRegistry::kString), 6);
  EXPECT_EQ(FRegistry::registryReadValue(kUser, asText.get(), buffer, sizeof(buffer), FRegistry::kBinary), 0);
  // The value needs 6 bytes, five letters and the terminator. Given 3, the call returns 0 instead
  // of a shortened text.
  EXPECT_EQ(FRegistry::registryReadValue(kUser, asText.get(), buffer, 3), 0);

  auto asBinary = valuePath("Software/Typed/Binary");
  // Zeros in the middle show that binary data is kept by length and does not stop at the first
  // zero byte.
  const uint8_t bytes[] = {9, 0, 8, 0, 7};
  ASSERT_TRUE(FRegistry::registryWriteBinary(kUser, asBinary.get(), bytes, sizeof(bytes)));
  uint8_t back[8] = {};
  ASSERT_EQ(FRegistry::registryReadBinary(kUser, asBinary.get(), back, sizeof(back)), 5);
  EXPECT_EQ(std::memcmp(back, bytes, sizeof(bytes)), 0);
  // The largest value of the key is the double's text with its terminator.
  EXPECT_EQ(FRegistry::registryMaxValueSize(kUser, asBinary.get()), 9);
}

// The last flag of the count and enumerate calls selects values when true and subkeys when false.
TEST(FRegistry, CountsEnumeratesAndDeletesWholeTrees) {
  auto root = keyPath("Software/Tree");
  EXPECT_TRUE(FRegistry::registryIsEmpty(kUser, root.get()));
  // Writing a value creates the missing keys above it, so these four writes build the whole tree:
  // subkeys a and b, and the value top directly under the root.
  for (const char* leaf : {"Software/Tree/b/x/deep/v", "Software/Tree/a/v", "Software/Tree/a/w", "Software/Tree/top"}) {
    auto path = valuePath(leaf);
    ASSERT_TRUE(FRegistry::registryWriteString(kUser, path.get(), leaf));
  }
  EXPECT_EQ(FRegistry::registryCount(kUser, root.get(), false), 2);
  EXPECT_EQ(FRegistry::registryCount(kUser, root.get(), true), 1);
  EXPECT_FALSE(FRegistry::registryIsEmpty(kUser, root.get()));
  // This key holds a value but no subkeys and still counts as empty, so a true result must not be
  // read as "nothing stored here".
  auto onlyOneValue = keyPath("Software/Tree/b/x/deep");
  EXPECT_TRUE(FRegistry::registryIsEmpty(kUser, onlyOneValue.get()));

  FPath found;
  // Subkey b was written first yet sits at index 1, so the order is not the order of writing.
  ASSERT_TRUE(FRegistry::registryEnumerate(kUser, root.get(), found, 1, false));
  EXPECT_STREQ(found.getName().text(), "b");
  // A subkey that was found comes back with file kind. Passed on unchanged, it would be taken for
  // a value, so set the kind to folder before using it as a key.
  EXPECT_FALSE(found.isFolder());
  EXPECT_STREQ(found.fullText().text(), "Software/Tree/b");
  ASSERT_TRUE(FRegistry::registryEnumerate(kUser, root.get(), found, 0, true));
  EXPECT_STREQ(found.getName().text(), "top");
  EXPECT_FALSE(FRegistry::registryEnumerate(kUser, root.get(), found, 2, false));

  // A value path deletes only the value; a folder path the key and all below it.
  auto aw = valuePath("Software/Tree/a/w");
  EXPECT_TRUE(FRegistry::registryDeleteKey(kUser, aw.get()));
  EXPECT_EQ(FRegistry::registryCount(kUser, keyPath("Software/Tree/a").get(), true), 1);
  EXPECT_TRUE(FRegistry::registryDeleteKey(kUser, root.get()));
  EXPECT_EQ(readString(kUser, valuePath("Software/Tree/b/x/deep/v").get()), "<none>");
  FPath none;
  EXPECT_FALSE(FRegistry::registryEnumerate(kUser, root.get(), none, 0, false));
  EXPECT_FALSE(FRegistry::registryDeleteKey(kUser, root.get()));
}

// The backup stays in the same key under a name built from the backup's own: "Saved.Value" for a
// value, plain "Saved" for a key. The key's backup is itself a value, hence not a folder.
TEST(FRegistryBackup, BackupPathsSitBesideTheValue) {
  FRegistryBackup named("Saved");
  auto value = valuePath("Software/Bak/Value");
  CmRef<FPath> forValue(named.backupPathFor(value.get()));
  ASSERT_TRUE(forValue);
  EXPECT_STREQ(forValue->fullText().text(), "Software/Bak/Saved.Value");
  auto key = keyPath("Software/Bak");
  CmRef<FPath> forKey(named.backupPathFor(key.get()));
  EXPECT_STREQ(forKey->fullText().text(), "Software/Bak/Saved");
  EXPECT_FALSE(forKey->isFolder());

  FRegistryBackup unnamed;
  EXPECT_STREQ(unnamed.getBackupName().text(), "Uninitialized.bak");
  FRegistryBackup::setApplicationName("Player");
  EXPECT_STREQ(FRegistryBackup("").getBackupName().text(), "Player.bak");
  // The application name is static and outlives this test, so "Player" must not stay behind for
  // backups that are created later without a name.
  FRegistryBackup::setApplicationName(nullptr);
}

// Before overwriting, the old text goes to the backup value. If there was none, the marker "~~~"
// is stored instead, which tells restoreValue to delete the value and not write text back.
// Restoring uses up the backup, so a second attempt fails.
TEST(FRegistryBackup, UndoesChangesOfMissingAndExistingValues) {
  FRegistryBackup backup("Undo");
  auto fresh = valuePath("Software/Undo/Fresh");
  auto freshBackup = valuePath("Software/Undo/Undo.Fresh");
  ASSERT_TRUE(backup.setValueWithBackup(kUser, fresh.get(), "new"));
  EXPECT_EQ(readString(kUser, fresh.get()), "new");
  EXPECT_EQ(readString(kUser, freshBackup.get()), "~~~");
  ASSERT_TRUE(backup.restoreValue(kUser, fresh.get()));
  EXPECT_EQ(readString(kUser, fresh.get()), "<none>");
  EXPECT_EQ(readString(kUser, freshBackup.get()), "<none>");
  EXPECT_FALSE(backup.restoreValue(kUser, fresh.get()));  // nothing left to undo

  auto old = valuePath("Software/Undo/Old");
  ASSERT_TRUE(FRegistry::registryWriteString(kUser, old.get(), "first"));
  ASSERT_TRUE(backup.setValueWithBackup(kUser, old.get(), "second"));
  // Backing up again here would replace "first" with "second" and lose the text to go back to.
  ASSERT_TRUE(backup.setValueWithBackup(kUser, old.get(), "second"));  // same text: backup kept
  EXPECT_EQ(readString(kUser, valuePath("Software/Undo/Undo.Old").get()), "first");
  ASSERT_TRUE(backup.restoreValue(kUser, old.get()));
  EXPECT_EQ(readString(kUser, old.get()), "first");
}

// An entry ties a root, a path and a text together. isCurrent compares the store with that text,
// apply writes it, and restore needs a backup to go back to.
TEST(FRegistryEntry, AppliesChecksAndRestoresItsText) {
  FRegistry::registryDeleteKey(kUser, keyPath("Software/Entry").get());
  auto path = valuePath("Software/Entry/Command");
  FRegistryEntry entry(kUser, path.get(), "run %1");
  // The entry holds its own reference beside the one in path, so it does not depend on the caller
  // keeping the path.
  EXPECT_EQ(path->getRefCount(), 2);
  EXPECT_FALSE(entry.isCurrent());
  EXPECT_FALSE(entry.restore(nullptr));

  FRegistryBackup backup("EntryBak");
  ASSERT_TRUE(entry.apply(&backup));
  EXPECT_TRUE(entry.isCurrent());
  // The value did not exist before apply, so restoring removes it again.
  ASSERT_TRUE(entry.restore(&backup));
  EXPECT_FALSE(entry.isCurrent());
  EXPECT_EQ(readString(kUser, path.get()), "<none>");

  // Without a backup the text is still written, but there is no earlier state to return to.
  ASSERT_TRUE(entry.apply(nullptr));
  EXPECT_TRUE(entry.isCurrent());
  {
    CmRef<CmObject> copy(entry.clone());
    ASSERT_TRUE(copy && copy->isClass("FRegistryEntry"));
    auto* twin = static_cast<FRegistryEntry*>(copy.get());
    // The clone shares the path object instead of copying it, so a change to that path would reach
    // both entries. Its reference goes when the block ends, bringing the count from 3 back to 2.
    EXPECT_EQ(twin->getPath(), path.get());
    EXPECT_EQ(path->getRefCount(), 3);
    EXPECT_TRUE(twin->isCurrent());
  }
  EXPECT_EQ(path->getRefCount(), 2);

  FRegistryEntry empty;
  EXPECT_EQ(empty.getRoot(), 0);
  EXPECT_EQ(empty.getPath(), nullptr);
  // Without a path there is nowhere to write, and apply reports this as false.
  EXPECT_FALSE(empty.apply(nullptr));
}

}  // namespace
