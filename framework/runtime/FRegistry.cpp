// The settings-store accessor over the platform's registry substitute.
#include "framework/runtime/FRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "framework/runtime/FPath.h"
#include "platform/registry/Registry.h"

namespace reg = plat::registry;

namespace {

// Reads, writes, lists and deletes settings in a registry-like store, addressed by a root number
// and an FPath. registrySplitPath turns the path into a key and a value name, and OpenKey holds
// the key handle during a call. The typed readers and writers all go through registryReadValue and
// registryWriteValue, which report a byte count, with 0 for failure. Numbers saved by the Long and
// Double methods are stored as text, whereas Int32 values are stored as four raw bytes.
reg::HKEY rootKey(int32_t root) {
  switch (root) {
    case FRegistry::kLocalMachine: return reg::HKEY_LOCAL_MACHINE;
    case FRegistry::kCurrentUser: return reg::HKEY_CURRENT_USER;
    case FRegistry::kClassesRoot: return reg::HKEY_CLASSES_ROOT;
    default: return nullptr;
  }
}

bool endsWithSeparator(const CmStr& text) {
  int32_t length = text.length();
  return length > 0 && FPath::isSeparator(text.text()[length - 1]);
}

// An open key, closed on every return path.
class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key) reg::closeKey(key);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  bool open(int32_t root, const char* keyText) {
    // An unknown root gives a null base, so the call fails before the store is reached.
    reg::HKEY base = rootKey(root);
    return base && reg::openKey(base, keyText, &key) == reg::ERROR_SUCCESS;
  }
  bool create(int32_t root, const char* keyText) {
    reg::HKEY base = rootKey(root);
    return base && reg::createKey(base, keyText, &key) == reg::ERROR_SUCCESS;
  }
  reg::HKEY get() const { return key; }

 private:
  reg::HKEY key = nullptr;
};

// The key the path names when taken as a folder: its whole text.
bool folderKeyText(const FPath* path, CmStr& keyText) {
  if (!path) return false;
  path->getPath(keyText);
  return !keyText.isEmpty();
}

bool keyInfo(int32_t root, const char* keyText, reg::KeyInfo& info) {
  OpenKey key;
  return key.open(root, keyText) && reg::queryInfoKey(key.get(), &info) == reg::ERROR_SUCCESS;
}

bool deleteKeyTree(int32_t root, const CmStr& keyText) {
  reg::HKEY base = rootKey(root);
  if (!base) return false;
  // A direct delete is tried first. If it fails and the key has subkeys, these are deleted
  // recursively and the delete is tried again; without subkeys there is nothing more to clear, so
  // the failure stands.
  if (reg::deleteKey(base, keyText.text()) == reg::ERROR_SUCCESS) return true;
  reg::KeyInfo info;
  if (!keyInfo(root, keyText.text(), info) || info.subKeys == 0) return false;
  // Collect first: deleting while enumerating would shift the indexes.
  std::unique_ptr<CmStr[]> names(new (std::nothrow) CmStr[info.subKeys]);
  if (!names) return false;
  uint32_t collected = 0;
  {
    // This scope closes the key before the children and then the key itself are deleted.
    OpenKey key;
    if (!key.open(root, keyText.text())) return false;
    for (; collected < info.subKeys; ++collected) {
      char name[FRegistry::kMaxDeleteName + 1];
      reg::DWORD size = sizeof(name);
      // A failed read ends the collection early. The names gathered so far are still processed,
      // and the last deleteKey decides the result.
      if (reg::enumKey(key.get(), collected, name, &size) != reg::ERROR_SUCCESS) break;
      names[collected] = name;
    }
  }
  for (uint32_t index = 0; index < collected; ++index) {
    CmStr child = keyText;
    if (!endsWithSeparator(child)) child.append("/");
    child.appendString(names[index]);
    // The child's result is ignored because a child that survives shows up in the final delete of
    // its parent.
    deleteKeyTree(root, child);
  }
  return reg::deleteKey(base, keyText.text()) == reg::ERROR_SUCCESS;
}

}  // namespace

bool FRegistry::registrySplitPath(const FPath* path, CmStr& keyText, CmStr& valueName) {
  if (!path) return false;
  // A folder path names the key itself, with no value name. Any other path is divided at its last
  // part: "soft/app/width" gives key "soft/app" and value name "width".
  if (path->isFolder()) {
    path->getPath(keyText);
    valueName = "";
  } else {
    keyText = path->folderText();
    // The trailing separator is cut from the folder text, but a text of one character is kept so
    // that a lone separator does not become an empty key.
    if (keyText.length() >= 2 && endsWithSeparator(keyText)) keyText.remove(keyText.length() - 1);
    valueName = path->getName();
  }
  return !keyText.isEmpty();
}

int32_t FRegistry::registryReadValue(int32_t root, const FPath* path, void* buffer, int32_t size,
                                     int32_t expectedType) {
  CmStr keyText, valueName;
  if (!rootKey(root) || !buffer || size < 0 || !registrySplitPath(path, keyText, valueName)) return 0;
  OpenKey key;
  if (!key.open(root, keyText.text())) return 0;
  reg::DWORD type = 0;
  // got carries the buffer's capacity into the call and the number of bytes read out of it.
  reg::DWORD got = static_cast<reg::DWORD>(size);
  if (reg::queryValue(key.get(), valueName.text(), &type, static_cast<uint8_t*>(buffer), &got) != reg::ERROR_SUCCESS)
    return 0;
  // The type is checked after the data has arrived, so the buffer may already be changed when a
  // mismatch returns 0.
  if (expectedType != kAnyType && type != static_cast<reg::DWORD>(expectedType)) return 0;
  return static_cast<int32_t>(got);
}

int32_t FRegistry::registryMaxValueSize(int32_t root, const FPath* path) {
  CmStr keyText, valueName;
  if (!rootKey(root) || !registrySplitPath(path, keyText, valueName)) return 0;
  reg::KeyInfo info;
  // The size comes from the key's summary, not from the named value, so it serves as a buffer size
  // and not as the value's exact length.
  return keyInfo(root, keyText.text(), info) ? static_cast<int32_t>(info.maxValueSize) : 0;
}

int32_t FRegistry::registryCount(int32_t root, const FPath* path, bool values) {
  CmStr keyText;
  // The whole path text is used as the key here, even if the path is not marked as a folder.
  if (!rootKey(root) || !folderKeyText(path, keyText)) return 0;
  reg::KeyInfo info;
  if (!keyInfo(root, keyText.text(), info)) return 0;
  return static_cast<int32_t>(values ? info.values : info.subKeys);
}

bool FRegistry::registryEnumerate(int32_t root, const FPath* path, FPath& result, int32_t index, bool values) {
  CmStr keyText;
  if (!rootKey(root) || index < 0 || !folderKeyText(path, keyText)) return false;
  OpenKey key;
  if (!key.open(root, keyText.text())) return false;
  char name[kMaxEnumName + 1];
  reg::DWORD size = sizeof(name);
  reg::DWORD at = static_cast<reg::DWORD>(index);
  reg::LONG rc = values ? reg::enumValue(key.get(), at, name, &size, nullptr, nullptr, nullptr)
                        : reg::enumKey(key.get(), at, name, &size);
  if (rc != reg::ERROR_SUCCESS) return false;
  // The key is set as a folder so that descend adds the name below it. Subkeys are marked kFile
  // just like values; registryCount and registryEnumerate still accept such a result as a key,
  // because they use its whole text.
  result.setPath(keyText.text(), FPath::kFolder);
  result.descend(name, FPath::kFile);
  return true;
}

bool FRegistry::registryIsEmpty(int32_t root, const FPath* path) {
  CmStr keyText, valueName;
  if (!rootKey(root) || !registrySplitPath(path, keyText, valueName)) return true;
  reg::KeyInfo info;
  // A key that cannot be opened counts as empty. So does a key with one value and no subkeys,
  // while a second value or any subkey makes the answer false.
  if (!keyInfo(root, keyText.text(), info)) return true;
  return info.subKeys == 0 && info.values <= 1;
}

int32_t FRegistry::registryWriteValue(int32_t root, const FPath* path, const void* data, int32_t size,
                                      int32_t type) {
  CmStr keyText, valueName;
  // Null data is accepted only together with size 0.
  if (!rootKey(root) || size < 0 || (!data && size) || type < 0) return 0;
  if (!registrySplitPath(path, keyText, valueName)) return 0;
  OpenKey key;
  // The key is created only when opening it fails, so writing a value also brings its missing key
  // into being.
  if (!key.open(root, keyText.text()) && !key.create(root, keyText.text())) return 0;
  reg::LONG rc = reg::setValue(key.get(), valueName.text(), static_cast<reg::DWORD>(type),
                               static_cast<const uint8_t*>(data), static_cast<reg::DWORD>(size));
  return rc == reg::ERROR_SUCCESS ? size : 0;
}

bool FRegistry::registryReadInt32(int32_t root, const FPath* path, int32_t& value) {
  int32_t read = 0;
  // Exactly four bytes of type kInt32 are required. Reading into a local leaves the caller's value
  // untouched on failure.
  if (registryReadValue(root, path, &read, sizeof(read), kInt32) != 4) return false;
  value = read;
  return true;
}

bool FRegistry::registryWriteInt32(int32_t root, const FPath* path, int32_t value) {
  return registryWriteValue(root, path, &value, sizeof(value), kInt32) == 4;
}

bool FRegistry::registryReadString(int32_t root, const FPath* path, CmStr& text) {
  int32_t size = registryMaxValueSize(root, path);
  if (size <= 0) return false;
  // The extra byte leaves room for the terminator set below: with a size of 6, read is at most 6
  // and index 6 is still inside the 7 bytes.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size + 1]);
  if (!buffer) return false;
  int32_t read = registryReadValue(root, path, buffer.get(), size, kString);
  if (read <= 0) return false;
  // A value stored without its terminator still ends here.
  buffer[read] = 0;
  text = buffer.get();
  return true;
}

bool FRegistry::registryWriteString(int32_t root, const FPath* path, const char* text) {
  if (!text) text = "";
  // The terminator is stored too, so "abc" takes 4 bytes and an empty text takes 1.
  // registryReadString therefore sees a positive count for an empty text and succeeds.
  int32_t size = static_cast<int32_t>(std::strlen(text)) + 1;
  return registryWriteValue(root, path, text, size, kString) == size;
}

bool FRegistry::registryReadLong(int32_t root, const FPath* path, int32_t& value) {
  CmStr text;
  if (!registryReadString(root, path, text)) return false;
  // The result reports that a text was found, not that it was a number: "42px" gives 42, and a
  // text without leading digits gives 0, both with true.
  value = static_cast<int32_t>(std::strtol(text.text(), nullptr, 10));
  return true;
}

bool FRegistry::registryWriteLong(int32_t root, const FPath* path, int32_t value) {
  char text[16];
  // The longest text, "-2147483648", needs 12 bytes with its terminator and fits the buffer.
  std::snprintf(text, sizeof(text), "%ld", static_cast<long>(value));
  return registryWriteString(root, path, text);
}

bool FRegistry::registryReadDouble(int32_t root, const FPath* path, double& value) {
  CmStr text;
  if (!registryReadString(root, path, text)) return false;
  value = std::strtod(text.text(), nullptr);
  return true;
}

bool FRegistry::registryWriteDouble(int32_t root, const FPath* path, double value) {
  char text[128];
  // %f writes six decimals, so 0.12345678 is stored as "0.123457" and reads back as that rounded
  // number.
  std::snprintf(text, sizeof(text), "%f", value);
  return registryWriteString(root, path, text);
}

int32_t FRegistry::registryReadBinary(int32_t root, const FPath* path, void* buffer, int32_t size) {
  return registryReadValue(root, path, buffer, size, kBinary);
}

bool FRegistry::registryWriteBinary(int32_t root, const FPath* path, const void* data, int32_t size) {
  return size >= 0 && registryWriteValue(root, path, data, size, kBinary) == size;
}

bool FRegistry::registryDeleteValue(int32_t root, const FPath* path) {
  CmStr keyText, valueName;
  if (!rootKey(root) || !registrySplitPath(path, keyText, valueName)) return false;
  OpenKey key;
  return key.open(root, keyText.text()) && reg::deleteValue(key.get(), valueName.text()) == reg::ERROR_SUCCESS;
}

bool FRegistry::registryDeleteKey(int32_t root, const FPath* path) {
  if (!rootKey(root) || !path) return false;
  // A path that is not a folder deletes one value; a folder path deletes the key with everything
  // below it.
  if (!path->isFolder()) return registryDeleteValue(root, path);
  CmStr keyText;
  return folderKeyText(path, keyText) && deleteKeyTree(root, keyText);
}
