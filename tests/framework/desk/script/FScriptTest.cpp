// The host side of the script engine against the test engine: loading the engine once, compiling,
// running with a result, error reports on a console, and what a compiled script holds.
#include "framework/desk/script/FScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/CmVariant.h"
#include "framework/runtime/FConsole.h"
#include "tests/framework/desk/script/TestScriptEngine.h"

using script_test::LineConsole;
using script_test::log;

namespace {

// Each test starts from a freshly reset log of the test engine and must end with no engine context
// alive, so a context left unreleased fails the test even when its own checks pass. TearDown runs
// after the locals of the test body are gone, so a registry or script on the stack has already let
// go by then.
class ScriptHost : public ::testing::Test {
 protected:
  void SetUp() override { script_test::reset(); }
  void TearDown() override { EXPECT_EQ(log().contextsAlive, 0); }
};

TEST_F(ScriptHost, ARefusingEngineIsDroppedAndAskedForAgainUntilOneIsKept) {
  // On the heap, so that the test can delete it and then see the shared pointer go back to null.
  auto* registry = new ScriptEngineRegistry();
  ASSERT_EQ(ScriptEngineRegistry::getShared(), registry);
  log().offersEngine = false;
  EXPECT_EQ(registry->createContext(), nullptr);
  log().offersEngine = true;
  // The second refusal comes one step later: now an engine is offered, but its initialization
  // answers non-zero. Two requests therefore make two services and only one initialize call, and
  // neither leaves a service alive or an engine counted.
  log().initializeAnswer = 1;
  EXPECT_EQ(registry->createContext(), nullptr);
  EXPECT_EQ(log().servicesMade, 2);
  EXPECT_EQ(log().initializeCalls, 1);
  EXPECT_EQ(log().servicesAlive, 0);
  EXPECT_EQ(registry->countEngines(), 0);

  log().initializeAnswer = 0;
  // The first of these requests makes the third service and the second initialize call; the second
  // request is served by the engine kept from it.
  IScriptContext* first = registry->createContext();
  IScriptContext* second = registry->createContext();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // The kept engine makes every later context: the service registry is not asked again.
  EXPECT_EQ(log().servicesMade, 3);
  EXPECT_EQ(log().initializeCalls, 2);
  EXPECT_EQ(registry->countEngines(), 1);
  EXPECT_EQ(log().servicesAlive, 1);
  // The contexts go before the registry, which holds the engine's service until it is deleted.
  first->release();
  second->release();
  delete registry;
  EXPECT_EQ(log().servicesAlive, 0);
  EXPECT_EQ(ScriptEngineRegistry::getShared(), nullptr);
}

TEST_F(ScriptHost, OnlyTheFirstRegistryIsShared) {
  auto* first = new ScriptEngineRegistry();
  {
    // A later registry neither takes the shared place when it is made nor clears it when it goes
    // at the end of this block.
    ScriptEngineRegistry second;
    EXPECT_EQ(ScriptEngineRegistry::getShared(), first);
  }
  EXPECT_EQ(ScriptEngineRegistry::getShared(), first);
  delete first;
  EXPECT_EQ(ScriptEngineRegistry::getShared(), nullptr);
}

TEST_F(ScriptHost, EmptyTextsCompileToNothingWithoutAskingTheEngine) {
  ScriptEngineRegistry registry;
  auto* context = new FScriptContext(registry.createContext());
  // Only "go" is a known program, so a handle for "go and more" with length 2 shows that the
  // length cuts the text.
  log().programs["go"] = [](script_test::TestScriptContext&, ScriptResult*) { return S_OK; };
  EXPECT_EQ(context->compile(nullptr, -1, nullptr), 0u);
  EXPECT_EQ(context->compile("", -1, nullptr), 0u);
  // A length of 5 does not make an empty text worth compiling.
  EXPECT_EQ(context->compile("", 5, nullptr), 0u);
  EXPECT_EQ(log().compileCalls, 0);

  ScriptSourceInfo source;
  source.name = "skin@main";
  EXPECT_NE(context->compile("go and more", 2, &source), 0u);
  EXPECT_EQ(log().lastSourceName, "skin@main");
  // A length of -1 has the text measured, so the engine sees 2.
  EXPECT_NE(context->compile("go", -1, nullptr), 0u);
  EXPECT_EQ(log().lastLength, 2);
  EXPECT_EQ(context->compile("unknown", -1, nullptr), 0u);
  // The two good texts and the unknown one reached the engine; the three empty ones did not.
  EXPECT_EQ(log().compileCalls, 3);
  context->release();
}

TEST_F(ScriptHost, ErrorReportsAreFormattedOnTheConsoleAndSwallowedWithoutOne) {
  ScriptEngineRegistry registry;
  FScriptContext* context = new FScriptContext(registry.createContext());
  auto* console = new LineConsole();
  struct Case {
    int32_t code;
    const char* source;
    const char* description;
    const char* extra;
    const char* line;
  };
  // Code 0 prints no number after "Error", any other code does, and a negative one keeps its sign.
  // Null texts print as empty ones, and the blank before the extra text stays when there is none.
  const Case cases[] = {
      {0, "skin@draw", "bad token", "near x", "skin@draw(12): Error : 'bad token' near x\n"},
      {42, "skin@draw", "bad token", "near x", "skin@draw(12): Error 42: 'bad token' near x\n"},
      {-3, nullptr, nullptr, nullptr, "(12): Error -3: '' \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptError error;
    error.code = c.code;
    error.sourceName = c.source;
    error.description = c.description;
    error.extra = c.extra;
    error.line = 12;
    // The first report of each round is made with no console attached. The text is still empty
    // once the console is back, so a swallowed report is not kept and printed later.
    context->setConsole(nullptr);
    context->reportError(nullptr, &error);
    console->written.clear();
    context->setConsole(console);
    EXPECT_EQ(console->written, "");
    context->reportError(nullptr, &error);
    EXPECT_EQ(console->written, c.line);
  }
  // The engine's own reports reach the same handler.
  console->written.clear();
  ScriptSourceInfo source;
  source.name = "skin@broken";
  EXPECT_EQ(context->compile("broken", -1, &source), 0u);
  EXPECT_EQ(console->written, "skin@broken(1): Error 7: 'unknown program' \n");
  context->setConsole(nullptr);
  console->written.clear();
  EXPECT_EQ(context->compile("broken", -1, &source), 0u);
  EXPECT_EQ(console->written, "");
  // This drops the test's own reference, which kept the console usable while it was detached from
  // the context.
  console->release();
  context->release();
}

TEST_F(ScriptHost, AScriptKeepsItsContextAliveAndReleasesItsHandleLast) {
  ScriptEngineRegistry registry;
  auto* context = new FScriptContext(registry.createContext());
  log().programs["seven"] = [](script_test::TestScriptContext&, ScriptResult* result) {
    // A run whose caller wants no value may come without a result, so the program must check
    // before it writes.
    if (result != nullptr) result->value.setInt64(7);
    return S_OK;
  };
  const uint32_t handle = context->compile("seven", -1, nullptr);
  ASSERT_NE(handle, 0u);
  auto* script = new FScript(handle, context);
  // The script holds its own reference, so the context outlives the one the test gives up here.
  context->release();
  EXPECT_EQ(log().contextsAlive, 1);

  CmVariant result;
  EXPECT_TRUE(script->run(&result));
  EXPECT_EQ(result.getInt64(), 7);
  EXPECT_TRUE(script->run(nullptr));
  EXPECT_TRUE(log().releasedScripts.empty());

  // The handle goes back to the engine through the context, so the script needs the context until
  // that is done; its reference was the last one, and the context ends with it.
  script->release();
  EXPECT_EQ(log().releasedScripts, std::vector<uint32_t>{handle});
  EXPECT_EQ(log().contextsAlive, 0);
}

// Counts what goes back to it, and frees through the C heap.
struct CountingAllocator final : IMemoryAllocator {
  HRESULT queryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
  // The allocator lives on the stack of the test, so the reference calls count nothing and never
  // delete it.
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  void* allocate(uint32_t size) override { return std::malloc(size); }
  void* reallocate(void* block, uint32_t size) override { return std::realloc(block, size); }
  // A null block is counted too, so a count of 0 in the null text case shows that free was not
  // called at all.
  void free(void* block) override {
    ++freed;
    std::free(block);
  }
  int32_t freed = 0;
};

TEST_F(ScriptHost, ResultTextsGoBackToTheAllocatorThatMadeThemAndRunsCopyThemFirst) {
  CountingAllocator allocator;
  // Only a text the engine allocated is the allocator's, and it goes back once even when the
  // engine also marked it owned; a borrowed one, a null one and an integer are left alone.
  struct Case {
    uint16_t type;
    bool withText;
    int32_t freed;
  };
  for (const Case c : {Case{VariantValue::kText | script::kEngineAllocated, true, 1},
                       Case{VariantValue::kText | VariantValue::kOwned | script::kEngineAllocated, true, 1},
                       Case{VariantValue::kText, true, 0},
                       Case{VariantValue::kText | script::kEngineAllocated, false, 0},
                       Case{VariantValue::kInt64 | script::kEngineAllocated, false, 0}}) {
    allocator.freed = 0;
    // Six bytes hold "hello" and its terminator.
    char* text = c.withText ? static_cast<char*>(allocator.allocate(6)) : nullptr;
    if (text != nullptr) std::strcpy(text, "hello");
    ScriptResult result(&allocator);
    result.value.type = c.type;
    if ((c.type & VariantValue::kText) != 0)
      result.value.value.text = text;
    else
      result.value.value.integer = 42;
    result.clear();
    EXPECT_EQ(allocator.freed, c.freed) << c.type;
    EXPECT_EQ(result.value.type, VariantValue::kEmpty) << c.type;
    // The value is wiped along with the type, so no stale pointer is left for the second clear.
    EXPECT_EQ(result.value.value.raw, 0u) << c.type;
    result.clear();
    EXPECT_EQ(allocator.freed, c.freed) << "a second clear frees nothing: " << c.type;
    // A borrowed text is still the test's to free. In the cases without a text this frees null,
    // which does nothing.
    if (c.freed == 0) std::free(text);
  }

  ScriptEngineRegistry registry;
  auto* context = new FScriptContext(registry.createContext());
  log().programs["hello"] = [](script_test::TestScriptContext&, ScriptResult* result) {
    // The text comes from the allocator of the result, so that it can go back there after the run.
    // The caller's variant must have its own copy, because it is read after the run is over.
    char* text = static_cast<char*>(result->allocator->allocate(6));
    std::strcpy(text, "hello");
    result->value.type = VariantValue::kText | script::kEngineAllocated;
    result->value.value.text = text;
    return S_OK;
  };
  // Declared after the registry, the script is destroyed before it, and its reference keeps the
  // context alive past the release below.
  FScript script(context->compile("hello", -1, nullptr), context);
  CmVariant result;
  EXPECT_TRUE(script.run(&result));
  EXPECT_STREQ(result.getText(), "hello");
  context->release();
}

}  // namespace
