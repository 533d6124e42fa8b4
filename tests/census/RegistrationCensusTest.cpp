// The registration census: what the linked libraries register at load, row by row against the
// player's tables. A registered row must match its table entry exactly and nothing may be
// registered that no table names; rows whose owners are not built yet are listed as owed and
// printed once all tests have run.
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/ClassInfo.h"
#include "framework/core/CmObject.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/InterfaceIds.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FFileTypes.h"
#include "framework/runtime/FPlugDependencies.h"
#include "tests/census/CensusProbe.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "tests/census/CensusTables.h"

namespace {

using namespace census;

// The player's figures; a table that loses or gains a row while being edited fails to build.
static_assert(std::size(kClassRows) == 180);
static_assert(std::size(kIdRows) == 134);
static_assert(std::size(kPreInitializerRows) == 7);
static_assert(std::size(kInitializerRows) == 37);
static_assert(std::size(kTerminatorRows) == 20);
static_assert(std::size(kSettingsHookRows) == 13);
static_assert(std::size(kFileTypeRows) == 26);
static_assert(std::size(kSkinBitmapNames) == 23);

// Two nulls count as equal, while a null never equals a text, not even an empty one. Rows and
// records use null for "none", so a null predecessor matches only a null predecessor. The
// comparison is case-sensitive.
bool sameText(const char* a, const char* b) {
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

// Null gives an empty string, so optional table columns can be passed in directly. The cast to
// unsigned char is needed because std::tolower has undefined behaviour for negative values, which
// a plain char above 0x7F may be.
std::string lower(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// --- The printed census -----------------------------------------------------------------------

struct CensusSection {
  std::string title;
  int registered = 0;
  // Used only for the printed "x of y" line. No test compares it with registered, so a shortfall
  // shows up as owed work and not as a failure.
  int target = 0;
  // One line for each table row that has no registration yet; these lines are printed and never
  // fail a test.
  std::vector<std::string> owed;
  std::vector<std::string> notes;
};

// The list is a function-local static, so it is built on first use and does not depend on the
// order in which static objects are initialised. Nothing clears it, so sections pile up for the
// life of the process.
std::deque<CensusSection>& sections() {
  static std::deque<CensusSection> all;  // a deque keeps earlier sections in place
  return all;
}

// Appends a new section on each call and does not look for an existing title, so a test that runs
// twice in one process prints its section twice. Callers keep the returned reference and fill it
// in as they go.
CensusSection& section(const char* title, int target) {
  sections().push_back(CensusSection{title, 0, target, {}, {}});
  return sections().back();
}

class CensusPrinter : public ::testing::Environment {
 public:
  // GoogleTest calls this after the last test has finished, when the tests have filled their
  // sections. In a filtered run only the sections of the tests that ran are printed, whereas the
  // notes from kOwedNotes are printed regardless.
  void TearDown() override {
    std::printf("\n==== Registration census ====\n");
    for (const CensusSection& s : sections()) {
      std::printf("%s: %d of %d registered, %zu owed\n", s.title.c_str(), s.registered, s.target, s.owed.size());
      for (const std::string& line : s.owed) std::printf("  owed: %s\n", line.c_str());
      for (const std::string& line : s.notes) std::printf("  note: %s\n", line.c_str());
    }
    std::printf("Owed work with a changed behaviour:\n");
    for (const OwedNote& n : kOwedNotes) std::printf("  %s: %s\n", n.owner, n.note);
    std::printf("==== end of census ====\n");
  }
};
// The variable exists only so that its initialiser runs before main and adds the environment ahead
// of RUN_ALL_TESTS. GoogleTest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const printer = ::testing::AddGlobalTestEnvironment(new CensusPrinter);

// --- Look-ups in the tables ------------------------------------------------------------------

const ClassRow* classRow(const char* name) {
  for (const ClassRow& row : kClassRows)
    if (sameText(row.name, name)) return &row;
  return nullptr;
}

bool isRegisteredBeyondTable(const char* name) {
  for (const ExtraClassRow& row : kRegisteredBeyondTable)
    if (sameText(row.name, name)) return true;
  return false;
}

// Returns the index of the first row with this name, or -1. N is deduced from the array, so the
// tables must be passed as arrays and not as pointers.
template <size_t N>
int hookRowIndex(const HookRow (&rows)[N], const char* name) {
  for (size_t i = 0; i < N; ++i)
    if (sameText(rows[i].name, name)) return static_cast<int>(i);
  return -1;
}

// Finds the table row whose four 32-bit words spell this GUID, or returns -1. The words hold the
// GUID's fields in reading order, most significant byte first, so the comparison works on values
// and does not depend on the machine's byte order.
int idRowIndex(const GUID& id) {
  for (size_t i = 0; i < std::size(kIdRows); ++i) {
    const uint32_t* w = kIdRows[i].words;
    // The second word carries two fields: 0x12345678 stands for Data2 = 0x1234 and Data3 = 0x5678.
    if (id.Data1 == w[0] && id.Data2 == (w[1] >> 16) && id.Data3 == (w[1] & 0xFFFF)) {
      bool rest = true;
      for (int b = 0; b < 8; ++b) {
        const uint32_t word = b < 4 ? w[2] : w[3];
        // Takes the bytes of a word from the top down: b = 0 shifts w[2] by 24, b = 3 shifts it by
        // 0, and b = 4 starts again at 24 with w[3]. The cast keeps only the lowest byte of the
        // shifted word.
        rest = rest && id.Data4[b] == static_cast<uint8_t>(word >> (24 - 8 * (b % 4)));
      }
      if (rest) return static_cast<int>(i);
    }
  }
  return -1;
}

// The reverse of the split in idRowIndex: packs the GUID into four words and prints them like a
// table row, so both texts in a failure message can be compared by eye. Each byte is widened to
// uint32_t first, because a byte of 0x80 or more shifted left by 24 would not fit a signed int.
std::string idText(const GUID& id) {
  const uint32_t w[4] = {id.Data1, (uint32_t{id.Data2} << 16) | id.Data3,
                         (uint32_t{id.Data4[0]} << 24) | (uint32_t{id.Data4[1]} << 16) |
                             (uint32_t{id.Data4[2]} << 8) | id.Data4[3],
                         (uint32_t{id.Data4[4]} << 24) | (uint32_t{id.Data4[5]} << 16) |
                             (uint32_t{id.Data4[6]} << 8) | id.Data4[7]};
  // Four groups of eight digits, three spaces and the terminator need 36 characters.
  char text[40];
  std::snprintf(text, sizeof(text), "%08X %08X %08X %08X", w[0], w[1], w[2], w[3]);
  return text;
}

// Takes the array by reference, so only a row of exactly four words is accepted. The format must
// stay the same as in the GUID overload, since the messages show the two side by side.
std::string idText(const uint32_t (&w)[4]) {
  char text[40];
  std::snprintf(text, sizeof(text), "%08X %08X %08X %08X", w[0], w[1], w[2], w[3]);
  return text;
}

// Notes rows that were registered in another order than the table's, by their table indexes in
// registration order. Order across libraries follows the link, so it is reported, not failed.
void noteOrder(CensusSection& s, const std::vector<std::pair<int, std::string>>& inRegistrationOrder) {
  // Compares only neighbours, so one displaced row gives one note and not a note for each row it
  // passed. Indexes 0, 3, 1, 2 produce a single note, for 1 after 3. Lists with fewer than two
  // entries skip the loop.
  for (size_t i = 1; i < inRegistrationOrder.size(); ++i)
    if (inRegistrationOrder[i].first < inRegistrationOrder[i - 1].first)
      s.notes.push_back("\"" + inRegistrationOrder[i].second + "\" registered after \"" +
                        inRegistrationOrder[i - 1].second + "\", the table has it before");
}

// --- Classes ---------------------------------------------------------------------------------

const ClassDeviation* acceptedDeviation(const char* name, ClassField field) {
  // Both the field and the name must match, so a deviation accepted for a class's creator does not
  // excuse a different parent.
  for (const ClassDeviation& d : kAcceptedDeviations)
    if (d.field == field && sameText(d.name, name)) return &d;
  return nullptr;
}

// One registered row; a helper, so a fatal failure ends only this row's checks.
void checkClassRow(CensusSection& s, const ClassRow& row, const ClassInfo* info) {
  SCOPED_TRACE(row.name);
  EXPECT_STREQ(info->getName(), row.name);
  EXPECT_EQ(info->getVersion(), row.version);
  const ClassDeviation* creatorDeviation = acceptedDeviation(row.name, ClassField::kCreator);
  // With an accepted deviation the record itself says whether the class is abstract, otherwise the
  // table does. The creation check further down relies on this value, so it tests a deviating
  // class against what was really registered.
  const bool isAbstract = creatorDeviation ? info->creator == nullptr : row.isAbstract;
  if (creatorDeviation) {
    s.notes.push_back(std::string(row.name) + " (" + creatorDeviation->owner + "): " + creatorDeviation->why);
  } else {
    EXPECT_EQ(info->creator == nullptr, row.isAbstract) << (row.isAbstract ? "abstract" : "concrete") << " in the table";
  }

  if (const ClassDeviation* d = acceptedDeviation(row.name, ClassField::kParent)) {
    s.notes.push_back(std::string(row.name) + " (" + d->owner + "): " + d->why);
    // An accepted parent deviation excuses only the parent's name. There must still be a parent,
    // and it must be the very record the registry finds under that name.
    ASSERT_NE(info->getParent(), nullptr);
    EXPECT_EQ(ClassRegistry::find(info->getParent()->getName()), info->getParent());
  } else if (row.parent) {
    ASSERT_NE(info->getParent(), nullptr);
    EXPECT_STREQ(info->getParent()->getName(), row.parent);
    // The registry's record for the parent's name is the very record the child points at.
    EXPECT_EQ(ClassRegistry::find(row.parent), info->getParent());
  } else {
    EXPECT_EQ(info->getParent(), nullptr);
  }
  if (row.parent) {
    const ClassInfo* root = info;
    // The limit of 64 steps ends the climb if the parent links ever form a loop, which would
    // otherwise hang the test.
    for (int depth = 0; root->getParent() && depth < 64; ++depth) root = root->getParent();
    EXPECT_STREQ(root->getName(), "CmObject");
  }
  // A row with createsAs makes an object of another class, so its own record must carry no
  // instance size.
  if (row.createsAs) {
    EXPECT_EQ(info->instanceSize, 0);
  }

  // decrementRefCount, not release: process-wide classes pin their COM count, yet an instance
  // made by name holds one reference of its own.
  CmObject* made = ClassRegistry::createByName(row.name);
  // Handles every case without an object to inspect. Abstract with null passes; concrete with null
  // fails, and so does abstract with an object, whose reference is then given back before
  // returning.
  if (isAbstract || !made) {
    EXPECT_EQ(made == nullptr, isAbstract);
    if (made) made->decrementRefCount();
    return;
  }
  // From here on the object is judged by the class it reports, which for a createsAs row is the
  // other class and not the row's own name.
  const char* expected = row.createsAs ? row.createsAs : row.name;
  EXPECT_STREQ(made->getClassName(), expected);
  EXPECT_EQ(made->getClassInfo(), ClassRegistry::find(expected));
  EXPECT_EQ(made->getRefCount(), 1);
  // The object's own name tests agree with its record's ancestry.
  for (const ClassInfo* r = made->getClassInfo(); r; r = r->getParent())
    EXPECT_TRUE(made->isKindOf(r->getName())) << r->getName();
  // Gives back the single reference checked above. An ASSERT placed between the creation and this
  // line would return early and leak the object.
  made->decrementRefCount();
}

TEST(RegistrationCensus, RegisteredClassesMatchTheirRowsAndReachCmObject) {
  CensusSection& s = section("classes", static_cast<int>(std::size(kClassRows)));
  for (const ClassRow& row : kClassRows) {
    const ClassInfo* info = ClassRegistry::find(row.name);
    // A row that is not registered is owed work and does not fail. The line reads "Name : Parent",
    // or "Name (root)" when the table gives no parent.
    if (!info) {
      s.owed.push_back(std::string(row.name) + (row.parent ? std::string(" : ") + row.parent : " (root)"));
      continue;
    }
    // Counted before the checks, so the figure means "registered" and not "registered correctly".
    ++s.registered;
    checkClassRow(s, row, info);
  }
}

// An alias is a second record that borrows the target's creator and has no parent, size or version
// of its own. Creating by the alias name must therefore give an object that reports the target's
// name. Until the target is registered the alias counts as owed and must be absent as well.
TEST(RegistrationCensus, AliasCreatesTheClassItNames) {
  CensusSection& s = section("alias", 1);
  const ClassInfo* target = ClassRegistry::find(kAliasTarget);
  const ClassInfo* alias = ClassRegistry::find(kAliasName);
  if (!target) {
    EXPECT_EQ(alias, nullptr) << "an alias must come after the record it names";
    s.owed.push_back(std::string("\"") + kAliasName + "\" for " + kAliasTarget);
    return;
  }
  ASSERT_NE(alias, nullptr);
  ++s.registered;
  EXPECT_EQ(alias->getParent(), nullptr);
  EXPECT_EQ(alias->instanceSize, 0);
  EXPECT_EQ(alias->getVersion(), 0);
  EXPECT_EQ(alias->creator, target->creator);
  EXPECT_STREQ(target->getKeyName(), kAliasName);
  CmObject* made = ClassRegistry::createByName(kAliasName);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->getClassName(), kAliasTarget);
  made->decrementRefCount();
}

TEST(RegistrationCensus, NothingIsRegisteredThatNoTableNames) {
  const Seen& load = atLoad();
  // If the probe overflowed, its lists are incomplete and the checks below would pass without
  // having seen everything, so the test stops here.
  ASSERT_EQ(load.overflow, 0);
  // The probe must have seen every record, else the census is blind to what it missed.
  ASSERT_NE(ClassRegistry::instance(), nullptr);
  EXPECT_EQ(ClassRegistry::instance()->count(), load.classCount + load.aliasCount);

  CensusSection& s = section("classes beyond the table", static_cast<int>(std::size(kRegisteredBeyondTable)));
  std::set<std::string> names;
  for (int32_t i = 0; i < load.classCount; ++i) {
    const char* name = load.classes[i]->getName();
    // insert().second is false when the name is already in the set, which is how a double
    // registration is noticed.
    EXPECT_TRUE(names.insert(name ? name : "").second) << "registered twice: " << name;
    // The player's table is asked first, then the list of accepted extras. Only a name found in
    // neither is a failure.
    if (classRow(name)) continue;
    if (isRegisteredBeyondTable(name)) {
      ++s.registered;
      s.notes.push_back(std::string("registered beyond the table: ") + name);
      continue;
    }
    ADD_FAILURE() << "class \"" << name << "\" is registered but no table names it: declare it with "
                  << "CM_DECLARE_CLASS_NAME, or list it among the classes registered beyond the table";
  }
  for (int32_t i = 0; i < load.aliasCount; ++i)
    EXPECT_STREQ(load.aliases[i]->getName(), kAliasName) << "an alias no table names";
}

// --- Ids and deferred registrations ------------------------------------------------------------

TEST(RegistrationCensus, DefinedIdsAreTheTableWordsInLoadOrder) {
  CensusSection& s = section("ids", static_cast<int>(std::size(kIdRows)));
  // Fatal, because the loop uses one index for both tables and would read past the shorter one if
  // their sizes differed.
  ASSERT_EQ(kInterfaceIdCount, static_cast<int32_t>(std::size(kIdRows)));
  for (int32_t i = 0; i < kInterfaceIdCount; ++i) {
    SCOPED_TRACE(kInterfaceIdTable[i].name);
    // One comparison checks both value and position. idRowIndex returns the first match, so id
    // number 5 passes only if its words first appear in row 5; an unknown id shows up as -1.
    EXPECT_EQ(idRowIndex(*kInterfaceIdTable[i].id), i)
        << "defined as " << idText(*kInterfaceIdTable[i].id) << ", the table has " << idText(kIdRows[i].words);
    ++s.registered;
  }
}

// Runs the queued registrations under the probe's eye and maps each creator they register back to
// its id row. It then requests every such id twice to see how its creator behaves. This really
// changes the process: the creators are registered from here on, not just recorded.
TEST(RegistrationCensus, DeferredRegistrationsRegisterOnlyTableCreators) {
  const Seen& load = atLoad();
  CensusSection& s = section("deferred registrations", 55);
  for (int32_t i = 0; i < load.creatorCount; ++i)
    ADD_FAILURE() << "a creator was registered during the load itself, " << idText(load.creators[i].id)
                  << "; ids are copied only once the load is over";

  // Creators already recorded by this point are not the work of the queue, so the loop below
  // starts at this count.
  const int32_t before = seen().creatorCount;
  runDeferredRegistrationsObserved();
  const Seen& now = seen();
  ASSERT_EQ(now.overflow, 0);

  std::set<int> done;
  std::vector<std::pair<int, std::string>> order;
  int32_t made = 0;
  for (int32_t i = before; i < now.creatorCount; ++i) {
    // Creators not flagged as registered while the queue ran are left out of both the count and
    // the row checks.
    if (!now.creators[i].whileDeferredRan) continue;
    // Counted before the look-up, so a registration with an unknown id still takes part in the
    // comparison with the queue's length.
    ++made;
    const int row = idRowIndex(now.creators[i].id);
    if (row < 0) {
      ADD_FAILURE() << "a deferred registration registered " << idText(now.creators[i].id) << ", which no table names";
      continue;
    }
    const std::string text = idText(kIdRows[row].words);
    EXPECT_TRUE(kIdRows[row].hasCreator) << text << " has no creator in the table: " << kIdRows[row].use;
    EXPECT_TRUE(done.insert(row).second) << text << " registered twice";
    order.emplace_back(row, text);
  }
  // Each queued function makes exactly one registration.
  EXPECT_EQ(made, load.deferredQueued);
  // A creator of new objects hands out a fresh one each time; one of a process-wide object
  // hands out that object (or nothing before it exists).
  for (int row : done) {
    // A row index can serve as an index into kInterfaceIdTable because both hold the ids in the
    // same order, which DefinedIdsAreTheTableWordsInLoadOrder checks.
    const GUID id = *kInterfaceIdTable[row].id;
    IUnknown* first = createInstanceForUid(id);
    IUnknown* second = createInstanceForUid(id);
    // The table's wording picks the rule: 15 is the length of the prefix "creator: a new ",
    // including its last space. Rewording a use text can therefore move its row to the other
    // branch.
    const bool makesNew = std::strncmp(kIdRows[row].use, "creator: a new ", 15) == 0;
    SCOPED_TRACE(idText(kIdRows[row].words));
    if (makesNew) {
      // Fatal inside the test body itself, so a null here also skips the remaining rows, the owed
      // list and the order notes.
      ASSERT_NE(first, nullptr);
      ASSERT_NE(second, nullptr);
      EXPECT_NE(first, second);
      first->release();
      second->release();
    } else {
      // Two nulls are equal too, which covers a process-wide object that does not exist yet.
      EXPECT_EQ(first, second);
    }
  }
  s.registered = static_cast<int>(done.size());
  for (size_t i = 0; i < std::size(kIdRows); ++i)
    if (kIdRows[i].hasCreator && !done.count(static_cast<int>(i)))
      s.owed.push_back(idText(kIdRows[i].words) + ": " + kIdRows[i].use);
  noteOrder(s, order);
}

// --- Hooks -----------------------------------------------------------------------------------

const char* tableKindOf(const char* name) {
  // Used only to word a failure message. The tables are searched in this order, so a name that
  // stands in several is reported under the first.
  if (hookRowIndex(kPreInitializerRows, name) >= 0) return "pre-initializers";
  if (hookRowIndex(kInitializerRows, name) >= 0) return "initializers";
  if (hookRowIndex(kTerminatorRows, name) >= 0) return "terminators";
  return nullptr;
}

const HookDeviation* acceptedHookDeviation(const char* name, const char* registeredAs) {
  // Entries with an empty name are skipped. registeredAs is compared with the section title given
  // to censusOfHooks, so changing one of those titles also means changing the deviation entries
  // that use it.
  for (const HookDeviation& d : kAcceptedHookDeviations)
    if (*d.name && sameText(d.name, name) && sameText(d.registeredAs, registeredAs)) return &d;
  return nullptr;
}

// Checks the hooks of one kind against one table. Each hook must be in the table, be an accepted
// deviation, or fail; table rows that no hook claimed become owed. The title is both the printed
// heading and the key for accepted deviations.
template <size_t N>
void censusOfHooks(const char* title, HookKind kind, const HookRow (&rows)[N]) {
  const Seen& load = atLoad();
  CensusSection& s = section(title, static_cast<int>(N));
  std::set<int> done;
  std::vector<std::pair<int, std::string>> order;
  for (int32_t i = 0; i < load.hookCount; ++i) {
    const SeenHook& hook = load.hooks[i];
    if (hook.kind != kind) continue;
    const int row = hookRowIndex(rows, hook.name);
    if (row < 0) {
      const char* name = hook.name ? hook.name : "(null)";
      if (const HookDeviation* d = acceptedHookDeviation(name, title)) {
        s.notes.push_back(std::string("\"") + name + "\" registered among the " + title + " (" + d->owner + "): " + d->why);
        continue;
      }
      // Names the table in which the hook does stand, so the message tells a hook registered as
      // the wrong kind from one that is unknown.
      const char* tableKind = tableKindOf(name);
      ADD_FAILURE() << "\"" << name << "\" is registered among the " << title << "; "
                    << (tableKind ? std::string("the table has it among the ") + tableKind : std::string("no table names it"));
      continue;
    }
    SCOPED_TRACE(rows[row].name);
    // done holds each row once, so a second hook with the same name fails here and does not raise
    // the registered figure.
    EXPECT_TRUE(done.insert(row).second) << "registered twice";
    EXPECT_NE(hook.function, nullptr);
    if (kind == HookKind::kPre) {
      EXPECT_EQ(hook.order, 0);
    }
    // Only initializers are checked for a predecessor. A hook without one matches only a row whose
    // predecessor is null, as sameText keeps null and empty text apart.
    if (kind == HookKind::kInit) {
      EXPECT_TRUE(sameText(hook.predecessor, rows[row].predecessor))
          << "follows \"" << (hook.predecessor ? hook.predecessor : "") << "\", the table says \""
          << (rows[row].predecessor ? rows[row].predecessor : "") << "\"";
    }
    order.emplace_back(row, rows[row].name);
  }
  s.registered = static_cast<int>(done.size());
  for (size_t i = 0; i < N; ++i)
    if (!done.count(static_cast<int>(i)))
      s.owed.push_back(std::string("\"") + rows[i].name + "\" (" + rows[i].owner + "): " + rows[i].what);
  noteOrder(s, order);
}

TEST(RegistrationCensus, RegisteredHooksMatchTheirTables) {
  censusOfHooks("pre-initializers", HookKind::kPre, kPreInitializerRows);
  censusOfHooks("initializers", HookKind::kInit, kInitializerRows);
  censusOfHooks("terminators", HookKind::kTerm, kTerminatorRows);
  const Seen& load = atLoad();
  // Post-initializers have no table, so a single one seen at load is a failure.
  for (int32_t i = 0; i < load.hookCount; ++i)
    EXPECT_NE(load.hooks[i].kind, HookKind::kPost) << "the player registers no post-initializer at load";
}

TEST(RegistrationCensus, SettingsHooksStayWithinTheirTable) {
  const Seen& load = atLoad();
  int loadRows = 0;
  int saveRows = 0;
  // The conditional yields the counter itself and not a copy, so the increment lands on the chosen
  // variable.
  for (const SettingsHookRow& row : kSettingsHookRows) (row.isLoadHook ? loadRows : saveRows)++;
  // An upper bound only: fewer hooks than rows is owed work, more is a failure.
  EXPECT_LE(load.loadHooks, loadRows);
  EXPECT_LE(load.saveHooks, saveRows);
  // The pool keeps its hooks unnamed, so rows are matched by count only.
  CensusSection& s = section("settings hooks", loadRows + saveRows);
  s.registered = load.loadHooks + load.saveHooks;
  // With counts alone there is no telling which rows are missing, so as soon as one is, all rows
  // are listed.
  if (s.registered < loadRows + saveRows)
    for (const SettingsHookRow& row : kSettingsHookRows)
      s.owed.push_back(std::string(row.isLoadHook ? "load" : "save") + " (" + row.owner + "): " + row.what);
  CensusSection& bitmaps = section("skin bitmaps", static_cast<int>(std::size(kSkinBitmapNames)));
  // Nothing is looked up for the bitmaps; each name is listed as owed and the registered figure
  // stays 0.
  for (const char* name : kSkinBitmapNames) bitmaps.owed.push_back(std::string("\"") + name + "\" (framework/ui/graphics)");
}

// --- File types ------------------------------------------------------------------------------

uint32_t macTypeOf(const char* text) {
  uint32_t code = 0;
  const size_t length = text ? std::strlen(text) : 0;
  // Packs the first four characters, the first one in the highest byte, and fills up with zero
  // bytes, not spaces: "AB" gives 0x41420000. Null or empty text gives 0, and characters after the
  // fourth are ignored.
  for (size_t i = 0; i < 4; ++i) code = (code << 8) | (i < length ? static_cast<uint8_t>(text[i]) : 0u);
  return code;
}

// The name must match exactly, while extensions and MIME types are expected in lower case however
// the table writes them. Because lower returns a std::string, EXPECT_EQ compares the characters
// and not the pointers.
void expectTypeFields(const FFileType& type, const FileTypeRow& row) {
  EXPECT_STREQ(type.getName(), row.name);
  EXPECT_EQ(type.getMacType(), macTypeOf(row.macType));
  EXPECT_EQ(type.getDosExtension(), lower(row.dosExtension));
  EXPECT_EQ(type.getUnixExtension(), lower(row.unixExtension));
  EXPECT_EQ(type.getMimeType(), lower(row.mimeType));
  EXPECT_EQ(type.getMimeType2(), lower(row.mimeType2));
}

TEST(RegistrationCensus, FileTypesAreBuiltByteExactInLoadOrder) {
  CensusSection& s = section("file types", static_cast<int>(std::size(kFileTypeRows)));
  // Fatal, because the loop below indexes kFileTypeRows with the same i.
  ASSERT_EQ(FFileTypes::count(), static_cast<int32_t>(std::size(kFileTypeRows)));
  // One step outside the range on either side must give null and not a neighbouring object.
  EXPECT_EQ(FFileTypes::at(-1), nullptr);
  EXPECT_EQ(FFileTypes::at(FFileTypes::count()), nullptr);
  for (int32_t i = 0; i < FFileTypes::count(); ++i) {
    const FileTypeRow& row = kFileTypeRows[i];
    const FFileType* type = FFileTypes::at(i);
    SCOPED_TRACE(i);
    ASSERT_NE(type, nullptr);
    expectTypeFields(*type, row);
    ++s.registered;
  }
  // Spot checks of the rule for short codes, against the bytes written out.
  EXPECT_EQ(FFileTypes::contentFile().getMacType(), 0x56584300u);
  EXPECT_EQ(FFileTypes::unknownFile().getMacType(), 0x3F3F3F00u);
  EXPECT_EQ(FFileTypes::tambFile().getMacType(), 0u);
  EXPECT_EQ(FFileTypes::rexFile().getMacType(), 0x52455820u);
  EXPECT_STREQ(FFileTypes::effectBank().getMimeType(), "application/x-vnd.quillmark-vst-effect-bank");
}

const FileTypeDeviation* acceptedTypeCopy(const char* name) {
  // Entries with an empty owner are skipped, so they never excuse a copy.
  for (const FileTypeDeviation& d : kAcceptedTypeCopies)
    if (*d.owner && sameText(d.name, name)) return &d;
  return nullptr;
}

// The hook that adds a row's type, when the load registered one.
FHookFunction adderOf(const char* hookName) {
  const Seen& load = atLoad();
  // Terminators are left out because a service may use one name for both its start and its stop
  // hook, as "FPlugDependencies" does. Without this test the look-up could return the function
  // that tears things down.
  for (int32_t i = 0; i < load.hookCount; ++i)
    if (load.hooks[i].kind != HookKind::kTerm && sameText(load.hooks[i].name, hookName)) return load.hooks[i].function;
  return nullptr;
}

// The extension that finds only this row among types sharing a DOS extension ("aif").
const char* lookupExtensionOf(const FFileType& type) {
  // The Unix extension is preferred, and the DOS one is used only when the Unix one is empty.
  return *type.getUnixExtension() ? type.getUnixExtension() : type.getDosExtension();
}

// Works in three steps whose order matters: check that the type table holds none of the library's
// types, run the hooks that add them, then look every type up again. The hooks really run, so the
// types they add can still be in the table for tests that follow in the same process.
TEST(RegistrationCensus, FileTypesEnterTheTypeTableOnlyThroughTheirOwnersHooks) {
  // Nothing of the load itself fills the type table.
  EXPECT_EQ(FFileType::findType("wav"), nullptr);
  for (int32_t i = 0; i < FFileTypes::count(); ++i)
    EXPECT_NE(FFileType::findType(lookupExtensionOf(*FFileTypes::at(i))), FFileTypes::at(i)) << i;

  std::set<FHookFunction> ran;
  for (const FileTypeRow& row : kFileTypeRows) {
    if (!row.addedBy) continue;
    FHookFunction hook = adderOf(row.addedBy);
    // Several rows can name the same hook, so the set makes sure each function runs once. Rows
    // whose hook is not registered are passed over here and become owed below.
    if (hook && ran.insert(hook).second) {
      EXPECT_TRUE(hook()) << row.addedBy;
    }
  }

  CensusSection& s = section("file types in the type table", 0);
  for (int32_t i = 0; i < FFileTypes::count(); ++i) {
    const FileTypeRow& row = kFileTypeRows[i];
    const FFileType* ours = FFileTypes::at(i);
    const FFileType* found = FFileType::findType(lookupExtensionOf(*ours));
    if (!row.addedBy) {
      EXPECT_NE(found, ours) << "\"" << row.name << "\" is in the type table, but no hook adds it";
      continue;
    }
    // The target starts at 0 and grows with each row that has an adding hook, since types without
    // one are not supposed to enter the table.
    ++s.target;
    if (adderOf(row.addedBy)) {
      ++s.registered;
      // A copy is accepted only if something was found and the row is listed. A type that is
      // missing altogether still fails the check below, listed or not.
      if (found && found != ours && acceptedTypeCopy(row.name)) {
        s.notes.push_back(std::string("\"") + row.name + "\" enters the table as a copy (" +
                          acceptedTypeCopy(row.name)->owner + "): " + acceptedTypeCopy(row.name)->why);
        continue;
      }
      // The owner adds the library-wide object itself, not a copy of its own.
      EXPECT_EQ(found, ours) << "\"" << row.name << "\" after \"" << row.addedBy
                             << "\" ran: register FFileTypes' object, not a copy";
    } else {
      EXPECT_NE(found, ours) << "\"" << row.name << "\" is in the table before \"" << row.addedBy << "\" exists";
      s.owed.push_back(std::string("\"") + row.name + "\" (." + lookupExtensionOf(*ours) + ") is added by \"" +
                       row.addedBy + "\"");
    }
  }
  if (adderOf("VstFileNode")) {
    EXPECT_EQ(FFileType::findType("wav"), &FFileTypes::waveFile());
  } else {
    EXPECT_EQ(FFileType::findType("wav"), nullptr);
  }
}

}  // namespace

// --- Hooks of the runtime's own services ------------------------------------------------------

FHookFunction hookNamed(HookKind kind, const char* name) {
  // Unlike adderOf this asks for one exact kind, so a service's start and stop hooks can be
  // fetched separately under their shared name. Returns null when the load registered no such
  // hook.
  const Seen& load = atLoad();
  for (int32_t i = 0; i < load.hookCount; ++i)
    if (load.hooks[i].kind == kind && sameText(load.hooks[i].name, name)) return load.hooks[i].function;
  return nullptr;
}

TEST(RegistrationCensus, ImageTypesComeFromTheImageHandlersAndTheCatchAllStaysOutOfTheTable) {
  CensusSection& s = section("image file types", static_cast<int>(std::size(kImageTypeRows)));
  for (const FileTypeRow& row : kImageTypeRows) {
    // Only rows with an adding hook are expected to be absent before the start; the catch-all has
    // none and is never looked up by extension.
    if (row.addedBy) {
      EXPECT_EQ(FFileType::findType(lower(row.dosExtension).c_str()), nullptr) << row.name;
    }
  }
  FHookFunction start = adderOf("GDIGraphicHandler");
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(start());
  for (const FileTypeRow& row : kImageTypeRows) {
    SCOPED_TRACE(row.name);
    // The row without addedBy is the catch-all, which is reached through its own accessor because
    // the type table must not offer it.
    const FFileType* type = row.addedBy ? FFileType::findType(lower(row.dosExtension).c_str()) : &catchAllImageType();
    ASSERT_NE(type, nullptr);
    expectTypeFields(*type, row);
    // Each type, the catch-all too, has its handler.
    EXPECT_NE(findImageHandler(*type), nullptr);
    ++s.registered;
  }
  EXPECT_NE(FFileType::findType("*"), &catchAllImageType());
  // Undoes the start made above: the terminator first, then the release of the handlers.
  FHookFunction stop = hookNamed(HookKind::kTerm, "GDIGraphicHandler");
  ASSERT_NE(stop, nullptr);
  EXPECT_TRUE(stop());
  releaseImageHandlers();
}

TEST(RegistrationCensus, DependencyServiceHooksRegisterItsCreatorAndDestroyIt) {
  FHookFunction start = hookNamed(HookKind::kInit, "FPlugDependencies");
  FHookFunction stop = hookNamed(HookKind::kTerm, "FPlugDependencies");
  ASSERT_NE(start, nullptr);
  ASSERT_NE(stop, nullptr);
  // Asking before the start hook has run must give null, which shows that the creator comes from
  // that hook and not from the load.
  EXPECT_EQ(createInstanceForUid(IID_IPlugDependencies), nullptr);
  ASSERT_TRUE(start());
  // The service is process-wide: every request hands out the same one, made on the first.
  IUnknown* service = createInstanceForUid(IID_IPlugDependencies);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(createInstanceForUid(IID_IPlugDependencies), service);
  // existing() must report the object that the request created.
  EXPECT_EQ(FPlugDependencies::existing(), service);
  EXPECT_TRUE(stop());
  // Once the stop hook has run, existing() is null again, so the service pointer must not be used
  // past this point.
  EXPECT_EQ(FPlugDependencies::existing(), nullptr);
}
