// The SQLite wrappers.
#include "browser/SqliteDatabase.h"

#include <sqlite3.h>

// An earlier connection is closed first, even when the new path is null.
bool SqliteDatabase::open(const char* path) {
  close();
  if (!path) return false;
  if (sqlite3_open(path, &handle) != SQLITE_OK) {
    // SQLite usually gives out a handle even when opening fails, and that handle must be closed
    // too.
    if (handle) sqlite3_close(handle);
    handle = nullptr;
    return false;
  }
  // In milliseconds: a statement that meets another connection's lock retries for up to about 10
  // seconds before it reports SQLITE_BUSY.
  sqlite3_busy_timeout(handle, kBusyTimeout);
  return true;
}

// Finalize the statements first: sqlite3_close refuses a connection that still has some.
void SqliteDatabase::close() {
  if (handle) sqlite3_close(handle);
  handle = nullptr;
}

// Only the first statement of the text runs, as the constructor asks SQLite for no remaining tail.
bool SqliteDatabase::exec(const char* sql) {
  SqliteStatement statement(*this, sql);
  const int32_t code = statement.step();
  return code == SqliteStatement::kDone || code == SqliteStatement::kRow;
}

bool SqliteDatabase::tableExists(const char* name) {
  SqliteStatement statement(*this, "select name from sqlite_master where type='table' and name=?");
  statement.bindText(1, name);
  return statement.stepRow();
}

int64_t SqliteDatabase::lastInsertRowId() const { return handle ? sqlite3_last_insert_rowid(handle) : 0; }

SqliteStatement::SqliteStatement(SqliteDatabase& owner, const char* sql) : database(owner) {
  if (!owner.getHandle() || !sql) return;
  if (sqlite3_prepare_v2(owner.getHandle(), sql, -1, &statement, nullptr) != SQLITE_OK) statement = nullptr;
}

void SqliteStatement::bindText(int32_t index, const char* text) {
  if (statement) sqlite3_bind_text(statement, index, text, -1, SQLITE_STATIC);
}
void SqliteStatement::bindInt(int32_t index, int32_t value) {
  if (statement) sqlite3_bind_int(statement, index, value);
}
void SqliteStatement::bindInt64(int32_t index, int64_t value) {
  if (statement) sqlite3_bind_int64(statement, index, value);
}
void SqliteStatement::bindDouble(int32_t index, double value) {
  if (statement) sqlite3_bind_double(statement, index, value);
}
void SqliteStatement::bindNull(int32_t index) {
  if (statement) sqlite3_bind_null(statement, index);
}

// SQLITE_MISUSE is neither kRow nor kDone, so stepRow and exec answer false for a statement that
// did not prepare.
int32_t SqliteStatement::step() {
  result = statement ? sqlite3_step(statement) : SQLITE_MISUSE;
  return result;
}

// Bindings survive a reset, so a new run needs only the values that change.
void SqliteStatement::reset() {
  if (statement) sqlite3_reset(statement);
}

// Clearing the pointer makes the destructor's later call do nothing.
void SqliteStatement::finalize() {
  if (statement) sqlite3_finalize(statement);
  statement = nullptr;
}

int32_t SqliteStatement::columnCount() { return statement ? sqlite3_column_count(statement) : 0; }
int32_t SqliteStatement::columnInt(int32_t column) { return statement ? sqlite3_column_int(statement, column) : 0; }
int64_t SqliteStatement::columnInt64(int32_t column) {
  return statement ? sqlite3_column_int64(statement, column) : 0;
}
double SqliteStatement::columnDouble(int32_t column) {
  return statement ? sqlite3_column_double(statement, column) : 0.0;
}
const char* SqliteStatement::columnText(int32_t column) {
  return statement ? reinterpret_cast<const char*>(sqlite3_column_text(statement, column)) : nullptr;
}
// Ask this before reading the column as another type: after a conversion SQLite no longer defines
// the column's type.
bool SqliteStatement::columnIsNull(int32_t column) {
  return !statement || sqlite3_column_type(statement, column) == SQLITE_NULL;
}
