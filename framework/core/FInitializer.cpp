// The four hook lists and the passes that run them at start-up and shut-down.
#include "framework/core/FInitializer.h"

#include <cstring>

#include "framework/core/CmLinkedList.h"

namespace {
// The lists point at static hook objects and never release them. A list that never ran is
// freed at unload.
struct HookLists {
  CmLinkedList* pre = nullptr;
  CmLinkedList* init = nullptr;
  CmLinkedList* post = nullptr;
  CmLinkedList* term = nullptr;
  // Outlives the init list, because FTerminator::runAll reads it long after that list was freed.
  bool initializationStarted = false;

  ~HookLists() {
    delete pre;
    delete init;
    delete post;
    delete term;
  }
};

// Built on first use, so a static hook in another source file can register during static
// initialization whatever order the files are initialized in.
HookLists& hooks() {
  static HookLists instance;
  return instance;
}

// Answers null when memory runs out; the constructors test for that, and such a hook is then in no
// list.
CmLinkedList* listFor(CmLinkedList*& list) {
  if (!list) list = new (std::nothrow) CmLinkedList;  // not owning: hooks are static objects
  return list;
}

// Takes the pointer by reference to null it: a later run then finds no list, and the HookLists
// destructor deletes only null.
void freeList(CmLinkedList*& list) {
  delete list;
  list = nullptr;
}

// Calls each hook in order until one answers false; answers the last result.
template <class Hook>
bool runInOrder(CmLinkedList*& list) {
  bool result = true;
  if (list) {
    CmLinkedListIterator it(*list);
    while (CmObject* element = it.next()) {
      result = static_cast<Hook*>(element)->function();
      if (!result) break;
    }
  }
  // Freed after a failure too, so the hooks behind the failing one are dropped and a second run
  // answers true without calling anything.
  freeList(list);
  return result;
}

// Matches by name text, so a hook without a name can run but never satisfies another hook's
// predecessor.
bool hasRun(const CmLinkedList& done, const char* name) {
  CmLinkedListIterator it(done);
  while (CmObject* element = it.next()) {
    const char* doneName = static_cast<FInitializer*>(element)->name;
    if (doneName && std::strcmp(doneName, name) == 0) return true;
  }
  return false;
}
}  // namespace

// --- FPreInitializer ----------------------------------------------------------

FPreInitializer::FPreInitializer(FHookFunction function, const char* name, int32_t order)
    : function(function), name(name), order(order) {
  if (CmLinkedList* list = listFor(hooks().pre)) list->addSorted(this);
}

// Order 5 against order 9 gives -1. Comparing instead of subtracting keeps extreme order numbers
// from overflowing.
int32_t FPreInitializer::compare(const CmObject* other) const {
  if (!other || !other->isKindOf("FPreInitializer")) return CmObject::compare(other);
  const int32_t otherOrder = static_cast<const FPreInitializer*>(other)->order;
  if (order == otherOrder) return 0;
  return otherOrder < order ? 1 : -1;
}

bool FPreInitializer::runAll() { return runInOrder<FPreInitializer>(hooks().pre); }
void FPreInitializer::clearList() { freeList(hooks().pre); }

// --- FInitializer ---------------------------------------------------------------

FInitializer::FInitializer(FHookFunction function, const char* name, const char* predecessor)
    : name(name), predecessor(predecessor), function(function) {
  // List order is registration order, which C++ leaves open between source files; a hook that
  // depends on one in another file has to name it as predecessor.
  if (CmLinkedList* list = listFor(hooks().init)) list->append(this);
}

bool FInitializer::wasStarted() { return hooks().initializationStarted; }

bool FInitializer::runAll() {
  HookLists& state = hooks();
  // Set before the list is looked at, so the terminators run even when no initializer was
  // registered or one of them fails.
  state.initializationStarted = true;
  if (!state.init) return true;

  CmLinkedList done;
  CmLinkedList deferred;
  // Once set it stays set: the next pass defers nothing, so the loop is sure to end.
  bool force = false;
  bool result = true;
  while (result) {
    CmLinkedListIterator it(*state.init);
    while (CmObject* element = it.next()) {
      auto* hook = static_cast<FInitializer*>(element);
      // For the list A (needs B), B, the first pass defers A and runs B, and the second runs A. If
      // B needed A as well, the first pass would defer 2 of 2, and the second would run A, then B.
      if (hook->predecessor && !force && !hasRun(done, hook->predecessor)) {
        deferred.append(hook);
        continue;
      }
      if (!hook->function()) {
        result = false;
        break;
      }
      done.append(hook);
    }
    if (!result || deferred.isEmpty()) break;
    // A pass in which nothing ran cannot make progress by waiting: run the rest as listed.
    if (deferred.count() == state.init->count()) force = true;
    state.init->removeAll();
    state.init->appendAll(deferred);
    // Must be emptied here, or the next pass would add to the old entries and its count could no
    // longer show whether anything ran.
    deferred.removeAll();
  }
  freeList(state.init);
  return result;
}

void FInitializer::clearList() { freeList(hooks().init); }

// --- FPostInitializer -------------------------------------------------------------

FPostInitializer::FPostInitializer(FHookFunction function, intptr_t value) : function(function), value(value) {
  if (CmLinkedList* list = listFor(hooks().post)) list->append(this);
}

bool FPostInitializer::runAll() { return runInOrder<FPostInitializer>(hooks().post); }
void FPostInitializer::clearList() { freeList(hooks().post); }

// --- FTerminator --------------------------------------------------------------------

FTerminator::FTerminator(FHookFunction function, const char* name) : name(name), function(function) {
  if (CmLinkedList* list = listFor(hooks().term)) list->append(this);
}

bool FTerminator::runAll() {
  HookLists& state = hooks();
  if (!state.term) return true;
  bool result = false;
  if (state.initializationStarted) {
    result = true;
    // The answer is that of the last hook called; an earlier false is overwritten.
    CmLinkedListIterator it(*state.term);
    while (CmObject* element = it.next()) result = static_cast<FTerminator*>(element)->function();
  }
  freeList(state.term);
  return result;
}

void FTerminator::clearList() { freeList(hooks().term); }

// Leaves initializationStarted as it is. A later FTerminator::runAll finds no list and answers
// true.
void clearEveryHookList() {
  FPreInitializer::clearList();
  FInitializer::clearList();
  FPostInitializer::clearList();
  FTerminator::clearList();
}
