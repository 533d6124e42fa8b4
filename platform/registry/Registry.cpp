// The settings store over SQLite: one database per root, keys as rows linked
// to their parent, values as rows of their key.
#include "platform/registry/Registry.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/system/MakeFolder.h"
#include "platform/system/SetAside.h"
#include "platform/system/StateFolder.h"

namespace plat::registry {

struct Key {
  int root;
  int64_t id;  // 0 is the root itself
  bool predefined;
};

namespace {

Key rootKeys[3] = {{0, 0, true}, {1, 0, true}, {2, 0, true}};
const char* const kRootNames[3] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT"};

// Names are compared with NOCASE so keys behave as on the system the
// framework was written for; AUTOINCREMENT keeps a deleted key's id from
// being reused by a key a stale handle would then reach.
const char* const kPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS vals("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, name));";

std::string folderOfDatabases() { return plat::sys::stateFolder() + "/Registry"; }

// One prepared statement, finalized on every return path.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) statement = nullptr;
  }
  ~Statement() { sqlite3_finalize(statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return statement != nullptr; }
  Statement& bind(int index, int64_t value) {
    if (statement) sqlite3_bind_int64(statement, index, value);
    return *this;
  }
  Statement& bind(int index, const char* text) {
    if (statement) sqlite3_bind_text(statement, index, text, -1, SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bindBlob(int index, const uint8_t* data, DWORD size) {
    // A null pointer would bind SQL NULL; an empty value is an empty blob.
    static const uint8_t empty = 0;
    if (statement) sqlite3_bind_blob(statement, index, size ? data : &empty, static_cast<int>(size), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return statement ? sqlite3_step(statement) : SQLITE_ERROR; }
  int64_t integer(int column) const { return sqlite3_column_int64(statement, column); }
  const char* text(int column) const { return reinterpret_cast<const char*>(sqlite3_column_text(statement, column)); }
  const uint8_t* blob(int column) const { return static_cast<const uint8_t*>(sqlite3_column_blob(statement, column)); }
  DWORD bytes(int column) const { return static_cast<DWORD>(sqlite3_column_bytes(statement, column)); }

 private:
  sqlite3_stmt* statement = nullptr;
};

// The connection of one root. A connection opened before a fork belongs to
// the parent: the child leaves it alone and opens its own.
class Database {
 public:
  explicit Database(int root) : root(root) {}
  ~Database() { closeConnection(); }

  std::mutex lock;

  // The open connection for the current state folder, or null.
  sqlite3* connection() {
    std::string path = databasePathOf(root);
    if (db && owner != getpid()) db = nullptr;
    if (db && path != openPath) closeConnection();
    if (db) return db;
    if (!plat::sys::makeFolder(folderOfDatabases())) return nullptr;
    int code = SQLITE_OK;
    sqlite3* opened = openStore(path, code);
    // A file that is no database, or a damaged one, is kept under another name and a fresh
    // store takes its place; any other failure (a full disk, a lock) leaves it alone.
    if (!opened && (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)) {
      plat::sys::setAsideDamagedFile(path, {"-wal", "-shm"});
      opened = openStore(path, code);
    }
    if (!opened) return nullptr;
    db = opened;
    owner = getpid();
    openPath = path;
    return db;
  }

  // The store at path with its tables, or null with the failure's primary result code.
  static sqlite3* openStore(const std::string& path, int& code) {
    sqlite3* opened = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    code = sqlite3_open_v2(path.c_str(), &opened, flags, nullptr) & 0xFF;
    if (code != SQLITE_OK) {
      sqlite3_close(opened);
      return nullptr;
    }
    sqlite3_busy_timeout(opened, 10000);
    // WAL lets a reader in one process go on while another writes; when the
    // switch is refused the rollback journal with the busy wait is still safe.
    sqlite3_exec(opened, kPragmas, nullptr, nullptr, nullptr);
    if (sqlite3_exec(opened, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
      code = sqlite3_errcode(opened) & 0xFF;
      sqlite3_close(opened);
      return nullptr;
    }
    return opened;
  }

  static std::string databasePathOf(int root) { return folderOfDatabases() + "/" + kRootNames[root] + ".sqlite"; }

 private:
  void closeConnection() {
    if (db && owner == getpid()) sqlite3_close(db);
    db = nullptr;
  }

  int root;
  sqlite3* db = nullptr;
  pid_t owner = 0;
  std::string openPath;
};

Database& databaseOf(int root) {
  static Database databases[3] = {Database(0), Database(1), Database(2)};
  return databases[root];
}

bool validKey(HKEY key) {
  if (!key) return false;
  for (const Key& predefined : rootKeys)
    if (key == &predefined) return true;
  return !key->predefined && key->root >= 0 && key->root < 3;
}

// A transaction that rolls back unless committed.
class Transaction {
 public:
  Transaction(sqlite3* db, bool writing) : db(db) {
    active = sqlite3_exec(db, writing ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~Transaction() {
    if (active) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool ok() const { return active; }
  bool commit() {
    if (!active) return false;
    active = false;
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }

 private:
  sqlite3* db;
  bool active = false;
};

std::vector<std::string> splitPath(const char* path) {
  std::vector<std::string> parts;
  if (!path) return parts;
  std::string current;
  for (const char* at = path;; ++at) {
    if (*at == 0 || *at == '\\' || *at == '/') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
      if (*at == 0) break;
    } else {
      current.push_back(*at);
    }
  }
  return parts;
}

bool partsValid(const std::vector<std::string>& parts) {
  for (const std::string& part : parts)
    if (part.size() > kMaxKeyNameLength) return false;
  return true;
}

// 1 exists, 0 gone, -1 read error.
int keyExists(sqlite3* db, int64_t id) {
  if (id == 0) return 1;
  Statement query(db, "SELECT 1 FROM keys WHERE id = ?");
  int rc = query.bind(1, id).step();
  if (rc == SQLITE_ROW) return 1;
  return rc == SQLITE_DONE ? 0 : -1;
}

// The child's id, 0 when missing, -1 on a read error.
int64_t findChild(sqlite3* db, int64_t parent, const std::string& name) {
  Statement query(db, "SELECT id FROM keys WHERE parent = ? AND name = ?");
  int rc = query.bind(1, parent).bind(2, name.c_str()).step();
  if (rc == SQLITE_ROW) return query.integer(0);
  return rc == SQLITE_DONE ? 0 : -1;
}

// Walks `parts` down from `start`, which the caller found to exist.
LONG walk(sqlite3* db, int64_t start, const std::vector<std::string>& parts, int64_t& id) {
  id = start;
  for (const std::string& part : parts) {
    int64_t child = findChild(db, id, part);
    if (child < 0) return ERROR_CANTREAD;
    if (child == 0) return ERROR_FILE_NOT_FOUND;
    id = child;
  }
  return ERROR_SUCCESS;
}

constexpr bool kReading = false;
constexpr bool kWriting = true;

// Runs `body(db)` on a valid key's database under the root's lock, in one
// transaction, once the key is known to still exist. A writing call's work is
// committed only when `body` succeeded; everything else is rolled back.
template <typename Body>
LONG withKey(HKEY key, bool writing, Body&& body) {
  Database& base = databaseOf(key->root);
  std::lock_guard<std::mutex> hold(base.lock);
  sqlite3* db = base.connection();
  if (!db) return ERROR_CANTOPEN;
  Transaction transaction(db, writing);
  if (!transaction.ok()) return writing ? ERROR_CANTWRITE : ERROR_CANTREAD;
  int exists = keyExists(db, key->id);
  if (exists <= 0) return exists < 0 ? ERROR_CANTREAD : ERROR_KEY_DELETED;
  LONG rc = body(db);
  if (rc != ERROR_SUCCESS || !writing) return rc;
  return transaction.commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// Whether a single-row query found its row: `none` when there was none.
LONG rowFound(int rc, LONG none) {
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  return rc == SQLITE_DONE ? none : ERROR_CANTREAD;
}

LONG newHandle(int root, int64_t id, HKEY* result) {
  *result = new (std::nothrow) Key{root, id, false};
  return *result ? ERROR_SUCCESS : ERROR_OUTOFMEMORY;
}

const char* valueName(const char* name) { return name ? name : ""; }

// Copies a name with terminator into a caller buffer of *size characters.
LONG copyName(const char* source, char* name, DWORD* nameSize) {
  DWORD length = static_cast<DWORD>(std::strlen(source));
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  if (*nameSize <= length) {
    *nameSize = length + 1;
    return ERROR_MORE_DATA;
  }
  std::memcpy(name, source, length + 1);
  *nameSize = length;
  return ERROR_SUCCESS;
}

// Copies a value into a caller buffer; a null buffer asks only for the size.
LONG copyData(const uint8_t* source, DWORD size, uint8_t* data, DWORD* dataSize) {
  if (!dataSize) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD room = *dataSize;
  *dataSize = size;
  if (!data) return ERROR_SUCCESS;
  if (room < size) return ERROR_MORE_DATA;
  if (size) std::memcpy(data, source, size);
  return ERROR_SUCCESS;
}

}  // namespace

const HKEY HKEY_LOCAL_MACHINE = &rootKeys[0];
const HKEY HKEY_CURRENT_USER = &rootKeys[1];
const HKEY HKEY_CLASSES_ROOT = &rootKeys[2];

std::string databasePath(HKEY root) {
  for (int index = 0; index < 3; ++index)
    if (root == &rootKeys[index]) return Database::databasePathOf(index);
  return std::string();
}

LONG openKey(HKEY parent, const char* path, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (!validKey(parent)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> parts = splitPath(path);
  if (!partsValid(parts)) return ERROR_INVALID_PARAMETER;
  int64_t id = 0;
  LONG rc = withKey(parent, kReading, [&](sqlite3* db) { return walk(db, parent->id, parts, id); });
  return rc == ERROR_SUCCESS ? newHandle(parent->root, id, result) : rc;
}

LONG createKey(HKEY parent, const char* path, HKEY* result, bool* created) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (created) *created = false;
  if (!validKey(parent)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> parts = splitPath(path);
  if (!partsValid(parts)) return ERROR_INVALID_PARAMETER;
  int64_t id = parent->id;
  bool madeLast = false;
  LONG rc = withKey(parent, kWriting, [&](sqlite3* db) -> LONG {
    for (const std::string& part : parts) {
      int64_t child = findChild(db, id, part);
      if (child < 0) return ERROR_CANTREAD;
      madeLast = child == 0;
      if (madeLast) {
        Statement insert(db, "INSERT INTO keys(parent, name) VALUES(?, ?)");
        if (insert.bind(1, id).bind(2, part.c_str()).step() != SQLITE_DONE) return ERROR_CANTWRITE;
        child = sqlite3_last_insert_rowid(db);
      }
      id = child;
    }
    return ERROR_SUCCESS;
  });
  if (rc == ERROR_SUCCESS) rc = newHandle(parent->root, id, result);
  if (rc == ERROR_SUCCESS && created) *created = madeLast;
  return rc;
}

LONG closeKey(HKEY key) {
  if (!validKey(key)) return ERROR_INVALID_HANDLE;
  if (!key->predefined) delete key;
  return ERROR_SUCCESS;
}

LONG queryValue(HKEY key, const char* name, DWORD* type, uint8_t* data, DWORD* size) {
  if (!validKey(key)) return ERROR_INVALID_HANDLE;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  return withKey(key, kReading, [&](sqlite3* db) {
    Statement query(db, "SELECT type, data FROM vals WHERE key = ? AND name = ?");
    LONG rc = rowFound(query.bind(1, key->id).bind(2, valueName(name)).step(), ERROR_FILE_NOT_FOUND);
    if (rc != ERROR_SUCCESS) return rc;
    if (type) *type = static_cast<DWORD>(query.integer(0));
    const uint8_t* bytes = query.blob(1);
    return copyData(bytes, query.bytes(1), data, size);
  });
}

LONG setValue(HKEY key, const char* name, DWORD type, const uint8_t* data, DWORD size) {
  if (!validKey(key)) return ERROR_INVALID_HANDLE;
  if ((!data && size) || size > kMaxValueSize) return ERROR_INVALID_PARAMETER;
  if (std::strlen(valueName(name)) > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  return withKey(key, kWriting, [&](sqlite3* db) {
    // Replacing keeps the row, so a value keeps its place in the enumeration.
    Statement upsert(db,
                     "INSERT INTO vals(key, name, type, data) VALUES(?, ?, ?, ?)"
                     " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.bind(1, key->id).bind(2, valueName(name)).bind(3, static_cast<int64_t>(type)).bindBlob(4, data, size);
    return upsert.step() == SQLITE_DONE ? ERROR_SUCCESS : ERROR_CANTWRITE;
  });
}

LONG deleteValue(HKEY key, const char* name) {
  if (!validKey(key)) return ERROR_INVALID_HANDLE;
  return withKey(key, kWriting, [&](sqlite3* db) {
    Statement remove(db, "DELETE FROM vals WHERE key = ? AND name = ?");
    if (remove.bind(1, key->id).bind(2, valueName(name)).step() != SQLITE_DONE) return ERROR_CANTWRITE;
    return sqlite3_changes(db) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
  });
}

LONG deleteKey(HKEY parent, const char* path) {
  if (!validKey(parent)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> parts = splitPath(path);
  // The roots themselves are never deleted.
  if (parts.empty()) return ERROR_ACCESS_DENIED;
  if (!partsValid(parts)) return ERROR_INVALID_PARAMETER;
  return withKey(parent, kWriting, [&](sqlite3* db) {
    int64_t id = 0;
    if (LONG rc = walk(db, parent->id, parts, id); rc != ERROR_SUCCESS) return rc;
    Statement children(db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
    int rc = children.bind(1, id).step();
    if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (rc != SQLITE_DONE) return ERROR_CANTREAD;
    Statement values(db, "DELETE FROM vals WHERE key = ?");
    if (values.bind(1, id).step() != SQLITE_DONE) return ERROR_CANTWRITE;
    Statement keyRow(db, "DELETE FROM keys WHERE id = ?");
    return keyRow.bind(1, id).step() == SQLITE_DONE ? ERROR_SUCCESS : ERROR_CANTWRITE;
  });
}
LONG enumKey(HKEY key, DWORD index, char* name, DWORD* nameSize) {
  if (!validKey(key)) return ERROR_INVALID_HANDLE;
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  return withKey(key, kReading, [&](sqlite3* db) {
    Statement query(db, "SELECT name FROM keys WHERE parent = ? ORDER BY name LIMIT 1 OFFSET ?");
    LONG rc = rowFound(query.bind(1, key->id).bind(2, static_cast<int64_t>(index)).step(), ERROR_NO_MORE_ITEMS);
    return rc == ERROR_SUCCESS ? copyName(query.text(0), name, nameSize) : rc;
  });
}

LONG enumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, uint8_t* data, DWORD* dataSize) {
  if (!validKey(key)) return ERROR_INVALID_HANDLE;
  if (!name || !nameSize || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  return withKey(key, kReading, [&](sqlite3* db) {
    Statement query(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
    LONG rc = rowFound(query.bind(1, key->id).bind(2, static_cast<int64_t>(index)).step(), ERROR_NO_MORE_ITEMS);
    if (rc == ERROR_SUCCESS) rc = copyName(query.text(0), name, nameSize);
    if (rc != ERROR_SUCCESS) return rc;
    if (type) *type = static_cast<DWORD>(query.integer(1));
    const uint8_t* bytes = query.blob(2);
    return copyData(bytes, query.bytes(2), data, dataSize);
  });
}

LONG queryInfoKey(HKEY key, KeyInfo* info) {
  if (!validKey(key)) return ERROR_INVALID_HANDLE;
  if (!info) return ERROR_INVALID_PARAMETER;
  *info = KeyInfo{};
  return withKey(key, kReading, [&](sqlite3* db) {
    Statement keys(db, "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) FROM keys WHERE parent = ?");
    if (keys.bind(1, key->id).step() != SQLITE_ROW) return ERROR_CANTREAD;
    info->subKeys = static_cast<DWORD>(keys.integer(0));
    info->maxSubKeyLength = static_cast<DWORD>(keys.integer(1));
    Statement values(db,
                     "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), coalesce(max(length(data)), 0)"
                     " FROM vals WHERE key = ?");
    if (values.bind(1, key->id).step() != SQLITE_ROW) return ERROR_CANTREAD;
    info->values = static_cast<DWORD>(values.integer(0));
    info->maxValueNameLength = static_cast<DWORD>(values.integer(1));
    info->maxValueSize = static_cast<DWORD>(values.integer(2));
    return ERROR_SUCCESS;
  });
}

}  // namespace plat::registry