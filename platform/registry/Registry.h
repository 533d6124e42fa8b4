// The settings store: a tree of keys with typed values under three roots,
// each root one SQLite database in the per-user state folder. The calls and
// their result codes follow the Windows registry the framework was written
// against; key and value names compare without regard to ASCII case and keep
// the case they were created with.
//
// Every call may be made from any thread; another process may use the same
// databases at the same time (write-ahead log, busy wait, one transaction per
// changing call).
#pragma once

#include <cstdint>
#include <string>

namespace plat::registry {

using LONG = int32_t;
using DWORD = uint32_t;

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_OUTOFMEMORY = 14;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADDB = 1009;
inline constexpr LONG ERROR_CANTOPEN = 1011;
inline constexpr LONG ERROR_CANTREAD = 1012;
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_KEY_DELETED = 1018;
inline constexpr LONG ERROR_KEY_HAS_CHILDREN = 1020;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

// Longest key name (one path component) and value name, without terminator.
inline constexpr DWORD kMaxKeyNameLength = 255;
inline constexpr DWORD kMaxValueNameLength = 16383;
// Largest value; larger writes are refused.
inline constexpr DWORD kMaxValueSize = 1u << 20;

struct Key;
using HKEY = Key*;

// The predefined roots. They are always open; closing one does nothing.
extern const HKEY HKEY_CLASSES_ROOT;
extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_LOCAL_MACHINE;

// Key paths separate their components with "\" or "/"; empty components are
// skipped, so an empty path names `parent` itself. Every opened or created
// key must be closed with closeKey.
LONG openKey(HKEY parent, const char* path, HKEY* result);
// Opens the key, making every missing key on the way. `created`, when given,
// tells whether the last key was new.
LONG createKey(HKEY parent, const char* path, HKEY* result, bool* created = nullptr);
LONG closeKey(HKEY key);

// A null or empty name is the key's default value. Reads copy up to *size
// bytes and set *size to the value's size; with a null `data` they only ask
// for type and size; a buffer too small gives ERROR_MORE_DATA.
LONG queryValue(HKEY key, const char* name, DWORD* type, uint8_t* data, DWORD* size);
LONG setValue(HKEY key, const char* name, DWORD type, const uint8_t* data, DWORD size);
LONG deleteValue(HKEY key, const char* name);
// Deletes the sub-key `path` of `parent`. A key that still has sub-keys is
// refused with ERROR_ACCESS_DENIED (callers delete the tree leaf first);
// its values go with it.
LONG deleteKey(HKEY parent, const char* path);

// Sub-keys in name order, values in the order they were first set. `name`
// receives the name with terminator; *nameSize is the buffer size in and the
// name's length out.
LONG enumKey(HKEY key, DWORD index, char* name, DWORD* nameSize);
LONG enumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, uint8_t* data, DWORD* dataSize);

// Counts and the longest lengths in one call; any out pointer may be null.
struct KeyInfo {
  DWORD subKeys = 0;
  DWORD maxSubKeyLength = 0;
  DWORD values = 0;
  DWORD maxValueNameLength = 0;
  DWORD maxValueSize = 0;
};
LONG queryInfoKey(HKEY key, KeyInfo* info);

// The database file of a root (for tests and diagnostics); empty for
// anything but a predefined root.
std::string databasePath(HKEY root);

}  // namespace plat::registry