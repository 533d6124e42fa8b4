// FRegistry: the framework's access to the settings store. A location is a
// root index (0 machine, 1 user, 2 classes) and a path: a folder path names a
// key and its default value, any other path names the value called by its
// leaf inside the key named by its folder text.
//
// Every operation opens and closes its key itself and reports failure only by
// its result (0 or false); any other root index fails without touching the
// store. Callable from any thread.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"

class FPath;

class FRegistry {
 public:
  enum Root : int32_t { kLocalMachine = 0, kCurrentUser = 1, kClassesRoot = 2 };
  // Value types, as stored.
  enum Type : int32_t { kAnyType = -1, kString = 1, kBinary = 3, kInt32 = 4 };
  // Longest names enumerate and deleteKey handle.
  static constexpr int32_t kMaxEnumName = 1024;
  static constexpr int32_t kMaxDeleteName = 128;

  // Splits a location into key text and value name (empty for the default
  // value). False for a null path or an empty key text.
  static bool registrySplitPath(const FPath* path, CmStr& keyText, CmStr& valueName);

  // Bytes read into the buffer; 0 when missing, larger than `size`, or of
  // another type than `expectedType` (kAnyType accepts any).
  static int32_t registryReadValue(int32_t root, const FPath* path, void* buffer, int32_t size,
                                   int32_t expectedType = kAnyType);
  // The size of the largest value of the location's key; 0 when it cannot be read.
  static int32_t registryMaxValueSize(int32_t root, const FPath* path);
  // Values (true) or sub-keys (false) of the key the path names as a folder.
  static int32_t registryCount(int32_t root, const FPath* path, bool values);
  // The name of the sub-key or value at `index` of the key the path names as a
  // folder, given as that folder path with the name as its leaf (a file path).
  static bool registryEnumerate(int32_t root, const FPath* path, FPath& result, int32_t index, bool values);
  // True when the key cannot be opened, or has no sub-keys and at most one value.
  static bool registryIsEmpty(int32_t root, const FPath* path);
  // Creates the key when missing; answers `size` on success, else 0.
  static int32_t registryWriteValue(int32_t root, const FPath* path, const void* data, int32_t size, int32_t type);

  static bool registryReadInt32(int32_t root, const FPath* path, int32_t& value);
  static bool registryWriteInt32(int32_t root, const FPath* path, int32_t value);
  static bool registryReadString(int32_t root, const FPath* path, CmStr& text);
  // Null writes the empty text; the terminator is stored with the text.
  static bool registryWriteString(int32_t root, const FPath* path, const char* text);
  // Integers and doubles stored as decimal text.
  static bool registryReadLong(int32_t root, const FPath* path, int32_t& value);
  static bool registryWriteLong(int32_t root, const FPath* path, int32_t value);
  static bool registryReadDouble(int32_t root, const FPath* path, double& value);
  static bool registryWriteDouble(int32_t root, const FPath* path, double value);
  // Bytes read (0 on failure) / whether all bytes were written.
  static int32_t registryReadBinary(int32_t root, const FPath* path, void* buffer, int32_t size);
  static bool registryWriteBinary(int32_t root, const FPath* path, const void* data, int32_t size);

  static bool registryDeleteValue(int32_t root, const FPath* path);
  // A value path deletes the value; a folder path deletes the key with its
  // whole sub-tree.
  static bool registryDeleteKey(int32_t root, const FPath* path);
};
