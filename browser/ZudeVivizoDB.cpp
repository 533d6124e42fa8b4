// The browser index: schema, connections per thread, rows, folder bits and filters.
#include "browser/ZudeVivizoDB.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <strings.h>

#include "browser/SqliteDatabase.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/desk/windows/dialogs/UCustomAlert.h"
#include "support/IVstFileSystem.h"
#include "support/VstPath.h"

namespace {
// A row's `parent` is the id of its folder's row, 0 for a root; SQLite numbers rows from 1, so 0
// can also stand for "no row" in this class. `categ` is NULL where no category is known. On a
// folder row `fileTypes` holds the ORed codes of the file types below it. The index on `path` is
// not unique, so the database itself accepts the same path twice.
constexpr const char* kSchema[] = {
    ("create table files (id INTEGER PRIMARY KEY, parent INTEGER, folder INTEGER, path TEXT, categ INTEGER, "
     "filename TEXT, fileTypes INTEGER)"),
    "create index f1 on files (path)",
    "create index f2 on files (categ)",
    "create index f3 on files (filename)",
    "create table fileTypes (ext TEXT, code INTEGER)",
};

// Rows below a folder are those whose path starts with the folder's prefix, taken literally and
// with case: '%' and '_' are plain characters, and two folders that differ only in case are two.
constexpr const char* kBelow = "substr(path, 1, length(?1)) = ?1";

// Numbers the index objects and never hands out a number again within the process, so a connection
// left over in some thread cannot be taken for one of a later index, even if that index lies at
// the same address.
std::atomic<uint64_t> gGenerations{1};

// Changes ASCII letters only ('A' is 65, 65 + 32 = 97 is 'a'), whatever the locale; null gives an
// empty text.
std::string lowered(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

// Extensions of one type spelled otherwise: what the file-type table names with its DOS one.
std::string dosExtensionOf(const char* extension) {
  const std::string lower = lowered(extension);
  if (lower == "aiff" || lower == "aifc") return "aif";
  return lower;
}

// Returned by reference so that the functions that make and delete the index change the same
// pointer; both hold processIndexLock while they do.
ZudeVivizoDB*& processIndex() {
  static ZudeVivizoDB* instance = nullptr;
  return instance;
}
FLock& processIndexLock() {
  static FLock lock;
  return lock;
}
}  // namespace

// `depth` counts the open beginTransaction calls of one thread; only the outermost pair reaches
// SQLite.
struct ZudeVivizoDB::Connection {
  SqliteDatabase db;
  int32_t depth = 0;
};

namespace {
// Each thread's connections, by the generation of the index object they belong to; closed when
// the thread ends or their index object goes.
thread_local std::map<uint64_t, std::unique_ptr<ZudeVivizoDB::Connection>> tConnections;
}  // namespace

// The order decides the codes given in create, and "aif" appears twice to keep a place for AIFF
// and for AIFC. Moving or dropping an entry would shift the codes of newly created databases
// against those of existing ones.
const std::vector<std::string>& ZudeVivizoDB::browsableExtensions() {
  // The content file, banks, programs, sample lists, WAV, AIFF, AIFC, REX and REX2.
  static const std::vector<std::string> extensions = {"vxb", "fxb", "fxp", "txt", "wav", "aif", "aif", "rex", "rx2"};
  return extensions;
}

// If the database does not open, the object still exists, without type codes and known archives;
// callers learn of it from isOpen or from the empty results.
ZudeVivizoDB::ZudeVivizoDB(const std::string& path) : databasePath(path), generation(gGenerations.fetch_add(1)) {
  SqliteDatabase* db = database();
  if (!db) return;
  // An existing `files` table is taken as a complete schema; then only the mount names have to be
  // gathered again from the archive roots, the rows with parent 0.
  if (db->tableExists("files")) {
    SqliteStatement roots(*db, "select path from files where path like 'archive://%' and parent=0");
    while (roots.stepRow())
      if (const char* text = roots.columnText(0)) addKnownArchive(text);
  } else {
    create(*db);
  }
  // Read back from the table, not computed from the extension list, so that the codes agree with
  // the `fileTypes` bits already stored in this database.
  SqliteStatement codes(*db, "select ext, code from fileTypes");
  while (codes.stepRow()) {
    const char* ext = codes.columnText(0);
    typeCodes.emplace_back(ext ? ext : "", codes.columnInt64(1));
  }
}

ZudeVivizoDB::~ZudeVivizoDB() {
  // Reaches the calling thread's connection only, as the map is thread local; other threads'
  // connections stay open until those threads end.
  tConnections.erase(generation);
}

void ZudeVivizoDB::create(SqliteDatabase& db) {
  // Tables and codes go in as one transaction: a database that had `files` but no codes would pass
  // for complete at the next start and never get them.
  db.exec("begin transaction");
  for (const char* statement : kSchema) db.exec(statement);
  int64_t code = 1;
  for (const std::string& ext : browsableExtensions()) {
    SqliteStatement insert(db, "insert into fileTypes values (?,?)");
    insert.bindText(1, ext.c_str());
    insert.bindInt64(2, code);
    insert.step();
    // One bit per list entry: vxb 1, fxb 2, fxp 4, txt 8, wav 16, the two aif 32 and 64, rex 128,
    // rx2 256. A folder's types can thus be ORed into one number.
    code <<= 1;
  }
  db.exec("commit transaction");
}

// The slot is filled even when opening fails, so a thread does not try again for this index;
// database then returns null on each call.
ZudeVivizoDB::Connection& ZudeVivizoDB::connection() {
  std::unique_ptr<Connection>& slot = tConnections[generation];
  if (!slot) {
    slot = std::make_unique<Connection>();
    // WAL lets the user-interface thread read while a scan writes.
    if (slot->db.open(databasePath.c_str())) slot->db.exec("pragma journal_mode=WAL");
  }
  return *slot;
}

SqliteDatabase* ZudeVivizoDB::database() {
  Connection& own = connection();
  return own.db.isOpen() ? &own.db : nullptr;
}

bool ZudeVivizoDB::isOpen() { return database() != nullptr; }

// Calls nest: only the step from depth 0 to 1 begins a transaction. A caller can so wrap many
// removePath calls, each with its own pair, into a single commit. The depth belongs to the thread,
// so begin and commit must come from the same one.
void ZudeVivizoDB::beginTransaction() {
  Connection& own = connection();
  if (own.depth++ == 0 && own.db.isOpen()) own.db.exec("begin transaction");
}

void ZudeVivizoDB::commitTransaction() {
  Connection& own = connection();
  // A commit without a begin is ignored, which keeps the depth from going below 0.
  if (own.depth == 0) return;
  if (--own.depth == 0 && own.db.isOpen()) own.db.exec("commit transaction");
}

int32_t ZudeVivizoDB::getTransactionDepth() { return connection().depth; }

// The first matching entry wins, so with a newly created table "aif", "aiff" and "aifc" all give
// 32 and the second "aif" code, 64, is not returned.
int64_t ZudeVivizoDB::fileTypeCode(const char* extension) const {
  const std::string ext = dosExtensionOf(extension);
  for (const auto& [name, code] : typeCodes)
    if (strcasecmp(name.c_str(), ext.c_str()) == 0) return code;
  return 0;
}

int64_t ZudeVivizoDB::fileTypeCodeOfName(const char* fileName) const {
  // The last dot counts: "kick.old.wav" is looked up as "wav". A name without a dot has no type.
  const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
  return dot ? fileTypeCode(dot + 1) : 0;
}

// --- Path texts --------------------------------------------------------------------------------

bool ZudeVivizoDB::isArchiveText(const std::string& path) {
  return path.size() >= 10 && strncasecmp(path.c_str(), "archive://", 10) == 0;
}

bool ZudeVivizoDB::isRootText(const std::string& path) {
  if (path == "/") return true;
  if (!isArchiveText(path)) return false;
  const size_t slash = path.find('/', 10);
  return slash == path.size() - 1;
}

// The closing slash keeps neighbours apart: "/a" becomes "/a/", which "/ab/x" does not start with.
// Roots already end in a slash and stay as they are.
std::string ZudeVivizoDB::folderPrefixOf(const std::string& folderPath) {
  if (!folderPath.empty() && folderPath.back() == '/') return folderPath;
  return folderPath + "/";
}

std::string ZudeVivizoDB::parentOf(const std::string& path) {
  if (isRootText(path) || path.empty()) return std::string();
  std::string text = path;
  if (text.back() == '/') text.pop_back();
  const size_t slash = text.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (isArchiveText(text)) {
    const size_t hostEnd = text.find('/', 10);
    if (hostEnd == std::string::npos) return std::string();
    if (slash <= hostEnd) return text.substr(0, hostEnd + 1);
  }
  return slash == 0 ? std::string("/") : text.substr(0, slash);
}

std::string ZudeVivizoDB::leafOf(const std::string& path) {
  if (path == "/") return path;
  std::string text = path;
  if (text.back() == '/') text.pop_back();
  if (isArchiveText(path) && isRootText(path)) return text.substr(10);
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

void ZudeVivizoDB::addKnownArchive(const std::string& path) {
  if (!isArchiveText(path)) return;
  const size_t end = path.find('/', 10);
  const std::string mount = path.substr(10, end == std::string::npos ? std::string::npos : end - 10);
  FScopedLock held(knownLock);
  if (std::find(knownArchives.begin(), knownArchives.end(), mount) == knownArchives.end())
    knownArchives.push_back(mount);
}

// --- Rows --------------------------------------------------------------------------------------

int64_t ZudeVivizoDB::rowIdOf(const char* path) {
  SqliteDatabase* db = database();
  if (!db || !path) return 0;
  SqliteStatement select(*db, "select id from files where path=?");
  select.bindText(1, path);
  return select.stepRow() ? select.columnInt64(0) : 0;
}

// Works from the root down: "/a/b" becomes "/", "/a", "/a/b", and each id found or made is the
// parent of the next element. Texts are stored as passed, so "/a" and "/a/" would become two rows;
// only roots should end in a slash.
int64_t ZudeVivizoDB::ensureFolderChain(const std::string& folderPath) {
  SqliteDatabase* db = database();
  if (!db || folderPath.empty()) return 0;
  std::vector<std::string> chain;
  for (std::string at = folderPath; !at.empty(); at = parentOf(at)) chain.push_back(at);
  std::reverse(chain.begin(), chain.end());
  int64_t parent = 0;
  bool inserted = false;
  for (const std::string& element : chain) {
    // Below a row that was just inserted nothing can exist yet, so after the first insert the
    // remaining elements are not looked up.
    if (!inserted) {
      SqliteStatement find(*db, "select id from files where parent=? and path=?");
      find.bindInt64(1, parent);
      find.bindText(2, element.c_str());
      if (find.stepRow()) {
        parent = find.columnInt64(0);
        continue;
      }
    }
    const std::string leaf = leafOf(element);
    SqliteStatement insert(*db, "insert into files (parent, folder, path, filename) values (?,1,?,?)");
    insert.bindInt64(1, parent);
    insert.bindText(2, element.c_str());
    insert.bindText(3, leaf.c_str());
    insert.step();
    // A new root may be an archive's; addKnownArchive ignores the others, such as "/".
    if (parent == 0) addKnownArchive(element);
    // SQLite keeps this id per connection, so another thread's inserts do not disturb it; it must
    // be read before the next insert here.
    parent = db->lastInsertRowId();
    inserted = true;
  }
  return parent;
}

// Does not look for an existing row: adding a path twice gives two rows. The `fileTypes` of the
// folders above are not touched either; updateFolderFileTypes does that.
bool ZudeVivizoDB::addFile(const char* path, int64_t categ, bool isFolder) {
  SqliteDatabase* db = database();
  if (!db || !path || !*path) return false;
  const std::string text = path;
  const int64_t parent = ensureFolderChain(parentOf(text));
  const std::string leaf = leafOf(text);
  SqliteStatement insert(*db, "insert into files (parent,folder,path,filename,categ) values (?,?,?,?,?)");
  insert.bindInt64(1, parent);
  insert.bindInt(2, isFolder ? 1 : 0);
  insert.bindText(3, path);
  insert.bindText(4, leaf.c_str());
  if (categ >= 0) insert.bindInt64(5, categ);
  else insert.bindNull(5);
  return insert.step() == SqliteStatement::kDone;
}

void ZudeVivizoDB::setFolderFileTypes(const char* path, int64_t bits) {
  SqliteDatabase* db = database();
  if (!db || !path) return;
  SqliteStatement update(*db, "update files set fileTypes=? where path=?");
  update.bindInt64(1, bits);
  update.bindText(2, path);
  update.step();
}

// A folder whose bits were never set holds NULL, which reads as 0, the same as an unknown path.
int64_t ZudeVivizoDB::folderFileTypes(const char* path) {
  SqliteDatabase* db = database();
  if (!db || !path) return 0;
  SqliteStatement select(*db, "select fileTypes from files where path=?");
  select.bindText(1, path);
  return select.stepRow() ? select.columnInt64(0) : 0;
}

// Recomputes the bits from all file names below instead of adding to them, so types that have
// vanished are cleared too. With one .wav and one .aiff below, and the codes of a new table, the
// result is 16 | 32 = 48.
void ZudeVivizoDB::updateFolderFileTypes(const std::string& folderPath) {
  SqliteDatabase* db = database();
  if (!db || folderPath.empty()) return;
  beginTransaction();
  for (std::string folder = folderPath; !folder.empty();) {
    const int64_t stored = folderFileTypes(folder.c_str());
    const std::string prefix = folderPrefixOf(folder);
    int64_t bits = 0;
    SqliteStatement names(*db, (std::string("select filename from files where folder=0 and ") + kBelow).c_str());
    names.bindText(1, prefix.c_str());
    while (names.stepRow()) bits |= fileTypeCodeOfName(names.columnText(0));
    // Unchanged bits here mean that the folders above have nothing new to take over, so the walk
    // up ends early.
    if (bits == stored) break;
    setFolderFileTypes(folder.c_str(), bits);
    if (isRootText(folder)) break;
    folder = parentOf(folder);
  }
  commitTransaction();
}

void ZudeVivizoDB::removePath(const char* path) {
  SqliteDatabase* db = database();
  if (!db || !path || !*path) return;
  const std::string text = path;
  SqliteStatement kind(*db, "select folder from files where path=?");
  kind.bindText(1, path);
  // An archive's address without a path ("archive://<mount name>") names its root folder too.
  const bool folder = kind.stepRow() ? kind.columnInt(0) != 0
                                     : (text.back() == '/' || isRootText(text) || isRootText(text + "/"));
  // Ends the read before the deletes start; a select still open would hold its read on this
  // connection.
  kind.finalize();
  beginTransaction();
  if (folder) {
    // Everything below goes by its path text, not through parent ids, so one statement covers all
    // depths. A root's own row equals the prefix and is deleted here as well; another folder's row
    // goes with the next delete.
    const std::string prefix = folderPrefixOf(text);
    SqliteStatement below(*db, (std::string("delete from files where ") + kBelow).c_str());
    below.bindText(1, prefix.c_str());
    below.step();
  }
  SqliteStatement self(*db, "delete from files where path=?");
  self.bindText(1, path);
  self.step();
  self.finalize();
  // Comes after the deletes, since the bits are counted from the rows that are left. For a root
  // the parent is empty and the call does nothing.
  updateFolderFileTypes(parentOf(text));
  commitTransaction();
  // True only if the whole archive was removed, with or without the closing slash; removing a
  // folder inside it leaves the mount name known.
  if (isArchiveText(text) && isRootText(folderPrefixOf(text))) {
    const size_t end = text.find('/', 10);
    const std::string mount = text.substr(10, end == std::string::npos ? std::string::npos : end - 10);
    FScopedLock held(knownLock);
    knownArchives.erase(std::remove(knownArchives.begin(), knownArchives.end(), mount), knownArchives.end());
  }
}

// Changes the path texts only; parent ids stay valid because the rows keep their ids. From "/a" to
// "/c", the row "/a/b" keeps what follows the first length("/a") = 2 characters, "/b", and becomes
// "/c/b". The folder's own row lacks the closing slash of the prefix and is left to the caller.
void ZudeVivizoDB::renamePrefix(const std::string& oldFolder, const std::string& newFolder) {
  SqliteDatabase* db = database();
  if (!db) return;
  std::string from = oldFolder;
  std::string to = newFolder;
  if (!from.empty() && from.back() == '/') from.pop_back();
  if (!to.empty() && to.back() == '/') to.pop_back();
  const std::string prefix = from + "/";
  SqliteStatement update(*db, (std::string("update files set path = ?3 || substr(path, length(?2) + 1, 10000) where ") +
                               kBelow)
                                  .c_str());
  update.bindText(1, prefix.c_str());
  update.bindText(2, from.c_str());
  update.bindText(3, to.c_str());
  update.step();
}

// Changes the row itself by its id and then, for a folder, the paths below it. False when the old
// path has no row.
bool ZudeVivizoDB::movePath(const char* oldPath, const char* newPath) {
  SqliteDatabase* db = database();
  if (!db || !oldPath || !newPath) return false;
  SqliteStatement find(*db, "select id, folder from files where path=?");
  find.bindText(1, oldPath);
  if (!find.stepRow()) return false;
  const int64_t id = find.columnInt64(0);
  const bool folder = find.columnInt(1) != 0;
  find.finalize();
  const std::string from = oldPath;
  const std::string to = newPath;
  const std::string oldParent = parentOf(from);
  const std::string newParent = parentOf(to);
  const std::string leaf = leafOf(to);
  db->exec("begin transaction");
  bool ok = true;
  if (oldParent != newParent) {
    const int64_t parent = ensureFolderChain(newParent);
    // The id is 0 when the new path has no parent, as with a root; such a move is refused.
    ok = parent != 0;
    if (ok) {
      SqliteStatement update(*db, "update files set parent=?, path=? where id=?");
      update.bindInt64(1, parent);
      update.bindText(2, newPath);
      update.bindInt64(3, id);
      ok = update.step() == SqliteStatement::kDone;
    }
  } else {
    SqliteStatement update(*db, "update files set path=?, filename=? where id=?");
    update.bindText(1, newPath);
    update.bindText(2, leaf.c_str());
    update.bindInt64(3, id);
    ok = update.step() == SqliteStatement::kDone;
  }
  if (ok && folder) renamePrefix(from, to);
  if (ok) {
    // Both sides are counted again after the paths have changed: the old parent may lose types,
    // the new one may gain some.
    updateFolderFileTypes(oldParent);
    updateFolderFileTypes(newParent);
  }
  db->exec("commit transaction");
  return ok;
}

// --- Listings ----------------------------------------------------------------------------------

namespace {
// Relies on the column order path, folder, categ and, if `withId` is set, id; each select passed
// in must keep it. Without an id column the row's id stays 0.
std::vector<ZudeVivizoRow> rowsOf(SqliteStatement& select, bool withId) {
  std::vector<ZudeVivizoRow> rows;
  while (select.stepRow()) {
    ZudeVivizoRow row;
    if (const char* text = select.columnText(0)) row.path = text;
    row.folder = select.columnInt(1) != 0;
    row.categ = select.columnIsNull(2) ? -1 : select.columnInt64(2);
    if (withId) row.id = select.columnInt64(3);
    rows.push_back(std::move(row));
  }
  return rows;
}
}  // namespace

std::vector<ZudeVivizoRow> ZudeVivizoDB::listChildren(const char* folderPath) {
  SqliteDatabase* db = database();
  if (!db || !folderPath) return {};
  const int64_t id = rowIdOf(folderPath);
  // Without this check an unknown folder would list the rows with parent 0, which are the roots.
  if (id == 0) return {};
  SqliteStatement select(*db, "select path, folder, categ, id from files where parent=?");
  select.bindInt64(1, id);
  return rowsOf(select, true);
}

std::vector<ZudeVivizoRow> ZudeVivizoDB::listTopFolders() {
  SqliteDatabase* db = database();
  if (!db) return {};
  SqliteStatement select(*db, "select path, folder, categ, id from files where path not like 'archive:%' and parent=0");
  return rowsOf(select, true);
}

// Without a category the stored bits decide; with one, the type bits are ignored and the rows
// below are searched by their category.
bool ZudeVivizoDB::folderMatchesFilter(const ZudeVivizoFilter& filter, const char* folderPath) {
  SqliteDatabase* db = database();
  if (!db || !folderPath) return false;
  if (filter.category < 0) return (folderFileTypes(folderPath) & filter.typeBits) != 0;
  const std::string prefix = folderPrefixOf(folderPath);
  // The category is in the upper part and the sub-category in the low 16 bits: category 2 covers
  // 131072 up to but not including 196608, and sub-category 5 of it is 131077. Rows with a NULL
  // category match neither comparison.
  const int64_t base = static_cast<int64_t>(filter.category) * 65536;
  std::string sql = std::string("select count(*) from files where ") + kBelow;
  sql += filter.subCategory < 0 ? " and categ >= ?2 and categ < ?3" : " and categ = ?2";
  SqliteStatement count(*db, sql.c_str());
  count.bindText(1, prefix.c_str());
  if (filter.subCategory < 0) {
    count.bindInt64(2, base);
    count.bindInt64(3, base + 65536);
  } else {
    count.bindInt64(2, base + filter.subCategory);
  }
  return count.stepRow() && count.columnInt64(0) > 0;
}

// Passes the combined numbers, each once and in rising order. The callback runs while the select
// is still open on this thread's connection.
void ZudeVivizoDB::listContentCategories(const std::function<void(int64_t)>& callback) {
  SqliteDatabase* db = database();
  if (!db || !callback) return;
  SqliteStatement select(*db,
                         "select distinct categ from files where path like 'archive:%' and categ notnull order by categ");
  while (select.stepRow()) callback(select.columnInt64(0));
}

std::vector<ZudeVivizoRow> ZudeVivizoDB::listContentByCategory(int64_t categ) {
  SqliteDatabase* db = database();
  if (!db) return {};
  SqliteStatement select(*db, "select path, folder, categ from files where path like 'archive:%' and categ=?");
  select.bindInt64(1, categ);
  return rowsOf(select, false);
}

// Compares with regard to case; null is never known.
bool ZudeVivizoDB::isKnownArchive(const char* mountName) {
  FScopedLock held(knownLock);
  return mountName && std::find(knownArchives.begin(), knownArchives.end(), mountName) != knownArchives.end();
}

// Appends to what the list already holds and returns how many names were added, not the list's new
// size.
int32_t ZudeVivizoDB::collectKnownArchives(std::vector<std::string>& list) {
  FScopedLock held(knownLock);
  list.insert(list.end(), knownArchives.begin(), knownArchives.end());
  return static_cast<int32_t>(knownArchives.size());
}

// --- The process-wide index --------------------------------------------------------------------

ZudeVivizoDB* getZudeVivizoDB() {
  // Held while the index is being built, so a second thread waits and gets the finished object.
  FScopedLock held(processIndexLock());
  ZudeVivizoDB*& instance = processIndex();
  if (!instance) {
    FNPath file(ZudeVivizoDB::kFileName, FNPath::kUserData, FPath::kFile, nullptr, true);
    // Failures to find the place are not remembered, so the next call tries again. A database that
    // cannot be opened is another matter: the object is returned all the same, and isOpen tells.
    if (file.folderText().isEmpty()) return nullptr;
    char native[FNPath::kMaxPath];
    if (!file.getNativePath(native, sizeof native)) return nullptr;
    instance = new (std::nothrow) ZudeVivizoDB(native);
  }
  return instance;
}

// Pointers handed out earlier are invalid afterwards, so users of the index must have finished
// first; a later getZudeVivizoDB would make a new one.
void deleteZudeVivizoDB() {
  FScopedLock held(processIndexLock());
  delete processIndex();
  processIndex() = nullptr;
}

// --- The sample locator ------------------------------------------------------------------------

namespace {
// The locator's content under the alert's message: the rows to choose from and the box that keeps
// the chosen row's folder for the rest of the import.
constexpr const char* kLocatorTemplate =
    "<template name=\"alert\">\n"
    "\t<listbox name=\"pathList\" size=\"0,0,300,150\"/>\n"
    "\t<checkbox name=\"acceptFolder\" size=\"0,pathList.bottom+scheme.margin,300,scheme.checkboxheight\" title=\"";
}  // namespace

SampleLocator::SampleLocator(ZudeVivizoDB& database) : index(database) {}

// A single match is taken without asking. Of several, one in an already accepted folder is taken;
// only otherwise does the user choose. `out` is empty whenever the result is false.
bool SampleLocator::locate(const char* fileName, const char* programPath, std::string& out) {
  out.clear();
  if (stopped || !fileName) return false;
  SqliteDatabase* db = index.database();
  if (!db) return false;
  std::vector<std::string> rows;
  {
    // The name must match exactly; folders of that name are left out. The enclosing block closes
    // the select before the alert can run.
    SqliteStatement select(*db, "select path, folder from files where filename=?");
    select.bindText(1, fileName);
    while (select.stepRow())
      if (select.columnInt(1) == 0 && select.columnText(0)) rows.emplace_back(select.columnText(0));
  }
  if (rows.empty()) return false;
  if (rows.size() == 1) {
    out = rows[0];
    return true;
  }
  for (const std::string& row : rows) {
    // Only the folder that directly holds the file counts, not those above it. If several accepted
    // folders hold the name, the first row found wins.
    if (std::find(acceptedFolders.begin(), acceptedFolders.end(), ZudeVivizoDB::parentOf(row)) == acceptedFolders.end())
      continue;
    out = row;
    return true;
  }
  // Same order and length as `rows`, so the line chosen in the list is also the index of the
  // stored path; only the display texts are converted.
  std::vector<std::string> shown;
  for (const std::string& row : rows) {
    char display[VstPath::kBufferSize] = {};
    const VstPath path(row.c_str());
    getVstFileSystem()->getPathName(display, &path);
    shown.emplace_back(display);
  }
  char message[2 * VstPath::kBufferSize + 128];
  std::snprintf(message, sizeof message, "Found multiple files named \"%s\". Please select a location:\n%s", fileName,
                programPath ? programPath : "");
  // The template text stops inside the check box's title attribute; the title, its closing quote
  // and the end of the template are added here.
  const std::string templateText = std::string(kLocatorTemplate) + SampleLocator::kCheckBoxTitle + "\"/>\n</template>\n";
  UCustomAlert alert;
  alert.setTemplateText(templateText.c_str());
  // The names given here and for the check box must equal those in the template, which is how the
  // values and the views find each other.
  auto* list = static_cast<UStringListValue*>(alert.addStringListValue(nullptr, 0, "pathList"));
  for (const std::string& text : shown) list->addItem(text.c_str());
  UValue* accept = alert.addBoolValue(nullptr, 0, "acceptFolder");
  // Closing the alert without a button stops the asking as "Cancel" does.
  const char* cancel = ITranslator::get().translate("Cancel");
  // After the subtraction 0 is "Select", 1 is "Skip sample" and 2 is "Cancel".
  int32_t button = alert.run(nullptr, message, "Select", "Skip sample", cancel, nullptr) - 1;
  if (button < 0) button = 2;
  const int32_t row = list->getValue();
  // "Select" with no line chosen falls through to false and so skips this one sample without
  // stopping the others.
  if (button == 0 && row >= 0 && row < static_cast<int32_t>(rows.size())) {
    out = rows[static_cast<size_t>(row)];
    if (accept->getValue() != 0) acceptedFolders.push_back(ZudeVivizoDB::parentOf(out));
    return true;
  }
  // Lasts as long as the locator: each further locate returns false at once, so a new import needs
  // a new object.
  if (button == 2) stopped = true;
  return false;
}
