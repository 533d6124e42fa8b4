// SqliteDatabase and SqliteStatement: the thin wrappers of the browser index over SQLite. A
// connection belongs to one thread at a time.
#pragma once

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

class SqliteDatabase {
 public:
  static constexpr int32_t kBusyTimeout = 10000;

  SqliteDatabase() = default;
  ~SqliteDatabase() { close(); }
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // UTF-8 path; false (no handle) when SQLite cannot open it.
  bool open(const char* path);
  void close();
  bool isOpen() const { return handle != nullptr; }
  // Prepares, steps once and finalizes; for statements without parameters and results.
  bool exec(const char* sql);
  bool tableExists(const char* name);
  int64_t lastInsertRowId() const;
  sqlite3* getHandle() const { return handle; }

 private:
  sqlite3* handle = nullptr;
};

// Every operation on a statement that did not prepare does nothing and reports no row.
class SqliteStatement {
 public:
  static constexpr int32_t kRow = 100;
  static constexpr int32_t kDone = 101;

  SqliteStatement(SqliteDatabase& database, const char* sql);
  ~SqliteStatement() { finalize(); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool isValid() const { return statement != nullptr; }
  // 1-based; the text is not copied and must outlive the run of the statement.
  void bindText(int32_t index, const char* text);
  void bindInt(int32_t index, int32_t value);
  void bindInt64(int32_t index, int64_t value);
  void bindDouble(int32_t index, double value);
  void bindNull(int32_t index);
  int32_t step();
  bool stepRow() { return step() == kRow; }
  void reset();
  void finalize();
  int32_t getResult() const { return result; }

  // 0-based.
  int32_t columnCount();
  int32_t columnInt(int32_t column);
  int64_t columnInt64(int32_t column);
  double columnDouble(int32_t column);
  // Null for a NULL column; valid until the next step, reset or finalize.
  const char* columnText(int32_t column);
  bool columnIsNull(int32_t column);

 private:
  [[maybe_unused]] SqliteDatabase& database;
  sqlite3_stmt* statement = nullptr;
  int32_t result = 0;
};
