// The parameter-structure document: reading, ids as expressions over group bindings, value types,
// categories, the walk, and the library's embedded documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/Zone.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/InterfaceIds.h"
#include "framework/runtime/FNPath.h"
#include "plugin/VSTParamStructure.h"
#include "tests/common/TestFolders.h"

namespace {
// Records what a walk reports; a group's members get the group's name as their context.
class Recorder : public IVSTParamClient {
 public:
  // Builds one line per callback as name=id, then "@" and the enclosing group's name if there is a
  // context, then ":" and the value type's name if there is a type. "Level=11@A" is a parameter
  // inside group A, "H=1:Half" one outside groups with type Half. The expected lists below depend
  // on this order.
  void param(VSTParamNode* node, int32_t id, VSTValueType* valueType, void* context) override {
    std::string entry = node->getName().text();
    entry += "=" + std::to_string(id);
    // The context is the pointer that group() returned, so the cast holds only while group() hands
    // out std::string addresses.
    if (context != nullptr) entry += "@" + *static_cast<std::string*>(context);
    if (valueType != nullptr) entry += ":" + std::string(valueType->getName());
    params.push_back(entry);
  }
  // The returned address becomes the context of the group's members, so the string must stay where
  // it is until the Recorder is gone.
  void* group(VSTParamNode* node, VSTParamNode*, void*) override {
    groups.emplace_back(node->getName().text());
    return &groups.back();
  }
  void message(const char* text) override { messages.emplace_back(text); }
  std::vector<std::string> params, messages;
  std::vector<std::string> groups;
  // Without the reserve, a growing vector would move its strings and leave earlier contexts
  // dangling. The limit of 1000 counts groups over all walks that use the same Recorder.
  Recorder() { groups.reserve(1000); }  // contexts point into it
};

// Any framework object that is no path.
class FPresetLikeObject : public CmObject {};

// Hands over the text with its byte length, the same form in which the embedded documents are
// parsed further down.
bool parse(VSTParamStructure& s, const std::string& text) {
  return s.parseText(text.c_str(), static_cast<int32_t>(text.size()));
}
}  // namespace

TEST(VSTParamStructure, RefusesOtherRootsWithItsErrorText) {
  VSTParamStructure s;
  EXPECT_FALSE(parse(s, "<Param name=\"a\" id=\"1\"/>"));
  // A refused document leaves no root behind, which is also why the walk below returns false.
  EXPECT_EQ(s.getRoot(), nullptr);
  // rfind with position 0 is a prefix test: only the heading of the error text is fixed, what
  // follows it may vary.
  EXPECT_EQ(std::string(s.getErrorText().text()).rfind("Failed to parse VST Parameters Structure:\n\n", 0), 0u);
  Recorder r;
  EXPECT_FALSE(s.walk(&r, nullptr));
  // The same object is parsed again after each failure, so a failed parse must not block a later
  // good one. An empty but complete root is enough for the walk to succeed.
  EXPECT_FALSE(parse(s, "<VSTParametersStructure><Param"));
  EXPECT_TRUE(parse(s, "<VSTParametersStructure/>"));
  EXPECT_TRUE(s.walk(&r, nullptr));
}

TEST(VSTParamStructure, TemplatesTakeTheirIdsFromTheGroupsThatUseThem) {
  VSTParamStructure s;
  // The template is reported only where a group uses it, with that group's values: offset=10 gives
  // 10+1=11 in A, offset=20 gives 21 in B. B's own member follows the template's members and gives
  // 20*2=40.
  ASSERT_TRUE(parse(s,
                    "<VSTParametersStructure>"
                    "<Template name=\"Part\"><Param name=\"Level\" id=\"offset+1\"/></Template>"
                    "<Group name=\"A\" template=\"Part\" values=\"offset=10\"/>"
                    "<Group name=\"B\" template=\"Part\" values=\"offset = 20; unused=3\">"
                    "<Param name=\"Own\" id=\"offset*2\"/></Group>"
                    "<Param name=\"Sum\" id=\"2+3*4\"/>"
                    "<Param name=\"Plain\" id=\"7\"/>"
                    "<Param name=\"Broken\" id=\"+\"/>"
                    "<Param name=\"Unbound\" id=\"nothing\"/>"
                    "</VSTParametersStructure>"));
  Recorder r;
  ASSERT_TRUE(s.walk(&r, nullptr));
  // Expressions run from left to right without precedence, so 2+3*4 is (2+3)*4=20 and not 14. An
  // expression that cannot be read gives -1, while a name without a binding gives 0.
  EXPECT_EQ(r.params, (std::vector<std::string>{"Level=11@A", "Level=21@B", "Own=40@B", "Sum=20", "Plain=7",
                                                "Broken=-1", "Unbound=0"}));
  // Neither the broken expression nor the unbound name produces a message; the id is the only sign
  // of them.
  EXPECT_TRUE(r.messages.empty());
}

TEST(VSTParamStructure, IdsOutsideThe32BitRangeAreRefused) {
  struct Case {
    const char* id;
    int32_t expected;
  };
  // The first row holds the two ends of the range, which are still accepted, and the second row
  // goes one past each end. Anything outside gives -1 instead of a wrapped or clamped number.
  // Fractions are cut, not rounded: 2.75 gives 2, and 0.5*3=1.5 gives 1.
  const Case cases[] = {
      {"2147483647", 2147483647},          {"0-2147483648", -2147483647 - 1},
      {"2147483647+1", -1},                {"0-2147483649", -1},
      {"88888888888888882+3*4", -1},       {"8888888888888888882+3*4", -1},
      {"3000000000*2", -1},                {"1e300", -1},
      {"2.75", 2},                         {"0.5*3", 1},
  };
  for (const Case& c : cases) {
    VSTParamStructure s;
    ASSERT_TRUE(parse(s, std::string("<VSTParametersStructure><Param name=\"P\" id=\"") + c.id +
                             "\"/></VSTParametersStructure>"));
    Recorder r;
    ASSERT_TRUE(s.walk(&r, nullptr));
    EXPECT_EQ(r.params, (std::vector<std::string>{"P=" + std::to_string(c.expected)})) << c.id;
  }
}

TEST(VSTParamStructure, RecursiveBindingsWarnAndGiveNoValue) {
  VSTParamStructure s;
  // Bindings may be separated by commas as well as by the semicolons used above. Looking up a
  // leads to b and back to a, where the lookup has to stop.
  ASSERT_TRUE(parse(s, "<VSTParametersStructure><Group name=\"G\" values=\"a=b, b=a\">"
                       "<Param name=\"P\" id=\"a\"/></Group></VSTParametersStructure>"));
  Recorder r;
  s.walk(&r, nullptr);
  // The id falls back to 0, as for an unbound name, and not to the -1 of a broken expression.
  EXPECT_EQ(r.params, (std::vector<std::string>{"P=0@G"}));
  // One warning per lookup, naming the variable at which it started, even though b is part of the
  // same circle.
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "Warning: Recursive definition of Variable 'a'!");

  // An inner group's binding does not override the outer one.
  ASSERT_TRUE(parse(s, "<VSTParametersStructure><Group name=\"O\" values=\"x=1\"><Group name=\"I\" values=\"x=2\">"
                       "<Param name=\"P\" id=\"x\"/></Group></Group></VSTParametersStructure>"));
  // A new Recorder is needed because entries add up over walks. The second parse has replaced the
  // first document, so only the nested groups' parameter appears.
  Recorder nested;
  s.walk(&nested, nullptr);
  // The value comes from the outer group (x=1), but the context is that of the innermost group,
  // hence "@I".
  EXPECT_EQ(nested.params, (std::vector<std::string>{"P=1@I"}));
}

TEST(VSTParamStructure, ValueTypesMapValuesToEntries) {
  VSTParamStructure s;
  // A bracket turned outward excludes its end: [0, 0.5[ stops short of 0.5, while [0, 0.5]
  // includes it. An entry may also be a single value, like "1".
  ASSERT_TRUE(parse(s, "<VSTParametersStructure>"
                       "<ValueType name=\"Half\"><Entry name=\"low\" value=\"[0, 0.5[\"/><Entry name=\"high\" value=\"[0.5, 1]\"/></ValueType>"
                       "<ValueType name=\"Closed\"><Entry name=\"low\" value=\"[0, 0.5]\"/><Entry name=\"one\" value=\"1\"/></ValueType>"
                       "<Param name=\"H\" id=\"1\" type=\"Half\" shortName=\"Hf, H\" numberOfStates=\"2\" defaultValue=\"0.25\"/>"
                       "<Param name=\"S\" id=\"2\" type=\"switch\"/>"
                       "</VSTParametersStructure>"));
  Recorder r;
  s.walk(&r, nullptr);
  // The type "switch" has no ValueType in the document, so the callback gets a null value type and
  // the entry for S has no suffix.
  EXPECT_EQ(r.params, (std::vector<std::string>{"H=1:Half", "S=2"}));

  const VSTParamNode* h = s.findNode("H", VSTParamNode::kParam);
  ASSERT_NE(h, nullptr);
  // A parameter whose type names a ValueType of the document has kind 1; the "switch" parameter
  // below has kind 0.
  EXPECT_EQ(h->typeKind, 1);
  EXPECT_EQ(h->numberOfStates, 2);
  EXPECT_FLOAT_EQ(h->defaultValue, 0.25f);
  // The short names are split at the comma and the blank after it is dropped, so "Hf, H" gives
  // "Hf" and "H".
  ASSERT_EQ(h->shortNames.size(), 2u);
  EXPECT_EQ(h->shortNames[1], "H");
  EXPECT_EQ(s.findNode("S", VSTParamNode::kParam)->typeKind, 0);

  VSTValueType half(*s.findNode("Half", VSTParamNode::kValueType));
  VSTValueType closed(*s.findNode("Closed", VSTParamNode::kValueType));
  char text[8];
  ASSERT_TRUE(half.getEntryName(0.5f, text, sizeof text));
  EXPECT_STREQ(text, "high");  // 0.5 lies outside [0, 0.5[
  ASSERT_TRUE(closed.getEntryName(0.5f, text, sizeof text));
  EXPECT_STREQ(text, "low");
  // The length counts the terminator: with 3, "one" keeps two characters. A name that is cut still
  // counts as found.
  ASSERT_TRUE(closed.getEntryName(1.0f, text, 3));
  EXPECT_STREQ(text, "on");  // cut to length - 1
  // 2.0 lies in no entry of the type, and this is reported as a failure instead of taking the
  // nearest entry.
  EXPECT_FALSE(closed.getEntryName(2.0f, text, sizeof text));
  float value = 0.0f;
  // The way back from name to value gives the lower end of the interval: "high" is [0.5, 1], so
  // 0.5.
  ASSERT_TRUE(half.getEntryValue("high", &value));
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_FALSE(half.getEntryValue("none", &value));
}

TEST(VSTParamStructure, CategoriesAndNestedStructures) {
  VSTParamStructure s;
  // VSTPluginProperties is accepted as a root too. "After" stands behind the nested structure and
  // is expected to be missing from the walk, while "Before" is still reported.
  ASSERT_TRUE(parse(s, "<VSTPluginProperties><Category name=\"InstrumentSampler-Effect;Nonsense\"/>"
                       "<Param name=\"Before\" id=\"1\"/>"
                       "<VSTParametersStructure name=\"inner\"><Param name=\"Inside\" id=\"2\"/></VSTParametersStructure>"
                       "<Param name=\"After\" id=\"3\"/></VSTPluginProperties>"));
  // Both masks start at 1, so the test also notices a mask that is left unwritten. The word
  // "Nonsense" adds no bit to either.
  uint32_t first = 1, second = 1;
  s.getCategoryMasks(&first, &second);
  EXPECT_EQ(first, 0x100u | 0x40000u);
  EXPECT_EQ(second, 0u);
  Recorder r;
  s.walk(&r, nullptr);
  // A nested structure takes over the walk.
  EXPECT_EQ(r.params, (std::vector<std::string>{"Before=1", "Inside=2"}));
}

TEST(VSTParamStructure, GroupsUsingTheirOwnTemplateAreCutOff) {
  VSTParamStructure s;
  // Start uses T, whose member G uses T again. The walk must end there with a message, and still
  // count as successful.
  ASSERT_TRUE(parse(s, "<VSTParametersStructure><Template name=\"T\"><Group name=\"G\" template=\"T\"/></Template>"
                       "<Group name=\"Start\" template=\"T\"/></VSTParametersStructure>"));
  Recorder r;
  EXPECT_TRUE(s.walk(&r, nullptr));
  EXPECT_FALSE(r.messages.empty());

  // Two groups of the template inside it: cut at the first repetition on each way down, not
  // walked on to the depth limit (2^depth groups).
  VSTParamStructure twice;
  ASSERT_TRUE(parse(twice, "<VSTParametersStructure><Template name=\"T\"><Param name=\"P\" id=\"0\"/>"
                           "<Group name=\"A\" template=\"T\"/><Group name=\"B\" template=\"T\"/></Template>"
                           "<Group name=\"Start\" template=\"T\"/></VSTParametersStructure>"));
  Recorder cut;
  EXPECT_TRUE(twice.walk(&cut, nullptr));
  // Start brings in T once, which reports P. A and B inside it each ask for T again and are cut
  // with one message each: one parameter, two messages.
  EXPECT_EQ(cut.params.size(), 1u);
  EXPECT_EQ(cut.messages.size(), 2u);
}

TEST(VSTParamStructure, TheLibrarysDocumentsAreEmbedded) {
  const char* data = nullptr;
  int32_t size = 0;
  ASSERT_TRUE(readVstXmlResource(nullptr, -1, &data, &size));
  VSTParamStructure properties;
  ASSERT_TRUE(properties.parseText(data, size));
  uint32_t first = 0;
  // A caller that wants only the first mask may pass null for the second.
  properties.getCategoryMasks(&first, nullptr);
  EXPECT_EQ(first, 0x100u);

  ASSERT_TRUE(readVstXmlResource(nullptr, 1000, &data, &size));
  VSTParamStructure zone;
  ASSERT_TRUE(zone.parseText(data, size));
  Recorder r;
  zone.walk(&r, nullptr);
  ASSERT_FALSE(r.params.empty());
  // Only the start is compared, since a group or type suffix may follow the id.
  EXPECT_EQ(r.params.front().rfind("Volume=0", 0), 0u);
  // Every named zone parameter number appears once (grouped by family, so not in order) and no
  // unused one; then the program effects' targets and the zone's MIDI controllers, ascending.
  std::vector<int32_t> ids;
  // The id starts after the first "=", and stoi stops at the "@" or ":" behind it: "FX
  // SendLevel4=407@Program FX" gives 407.
  for (const std::string& p : r.params) ids.push_back(std::stoi(p.substr(p.find('=') + 1)));
  // Splits the list at the first id that is no zone parameter. A zone parameter after that point
  // would be missing from zoneIds and break the ascending order checked below.
  const auto firstOther = std::find_if(ids.begin(), ids.end(), [](int32_t id) { return id >= Zone::kParameterCount; });
  std::vector<int32_t> zoneIds(ids.begin(), firstOther);
  // Sorting keeps duplicates, so the comparison with named fails for a number given twice as well
  // as for a missing or extra one.
  std::sort(zoneIds.begin(), zoneIds.end());
  std::vector<int32_t> named;
  for (int32_t i = 0; i < Zone::kParameterCount; ++i) {
    // Cleared on each pass, so a number for which no name is written counts as unnamed instead of
    // keeping the previous name.
    char name[Zone::kParameterTextSize] = {};
    Zone::getParameterName(i, name);
    if (name[0] != '\0' && std::strcmp(name, "not Used") != 0) named.push_back(i);
  }
  EXPECT_EQ(zoneIds, named);
  // Sorted and without equal neighbours means strictly ascending.
  EXPECT_TRUE(std::is_sorted(firstOther, ids.end()) && std::adjacent_find(firstOther, ids.end()) == ids.end());
  EXPECT_NE(std::find(r.params.begin(), r.params.end(), "1:FX Param1=355@Program FX"), r.params.end());
  EXPECT_NE(std::find(r.params.begin(), r.params.end(), "FX SendLevel4=407@Program FX"), r.params.end());
  EXPECT_EQ(r.params.back(), "Midi Contr. 4=416@Midi Controllers");

  // An unknown resource number, a module handle that is not null and the path of some other
  // library are all refused.
  EXPECT_FALSE(readVstXmlResource(nullptr, 2, &data, &size));
  int other = 0;
  EXPECT_FALSE(readVstXmlResource(&other, 1, &data, &size));
  EXPECT_FALSE(readVstXmlFromLibrary("/usr/lib/some.so", &data, &size));
}

TEST(VSTParamStructureService, IsMadeByClassIdAndLoadsTheDocumentBesideALibrary) {
  // Runs before the creation by id, so that classes whose registration is deferred can be found.
  runDeferredRegistrations();
  IUnknown* made = createInstanceForUid(IID_ParamStructureModule);
  ASSERT_NE(made, nullptr);
  void* face = nullptr;
  ASSERT_EQ(made->queryInterface(IID_ParamStructureModule08, &face), S_OK);
  // A cast from void* adjusts nothing, so queryInterface must hand out exactly the address of the
  // service class for this id.
  auto* service = static_cast<VSTParamStructureService*>(face);
  Recorder r;
  // The service answers with result codes, where 0 is success, unlike the bool of
  // VSTParamStructure::walk. With no document loaded the walk gives 1, which is neither success
  // nor an error code.
  EXPECT_EQ(service->walk(&r, nullptr), 1);  // nothing loaded yet
  EXPECT_EQ(service->load(nullptr), E_INVALIDARG);
  CmRef<FPresetLikeObject> notAPath(new FPresetLikeObject);
  EXPECT_EQ(service->load(notAPath.get()), E_INVALIDARG);

  const std::string folder = testing_support::makeTempFolder("vstxml");
  testing_support::writeFile(folder + "/Synth.vstxml",
                             "<VSTParametersStructure><Param name=\"Cutoff\" id=\"4\"/></VSTParametersStructure>");
  // Synth.so is never created: the path only supplies the folder and the name, from which
  // Synth.vstxml is found.
  CmRef<FNPath> library(new FNPath((folder + "/Synth.so").c_str(), FPath::kFile));
  EXPECT_EQ(service->load(library.get()), S_OK);  // the document of the library's name
  EXPECT_EQ(service->walk(&r, nullptr), S_OK);
  EXPECT_EQ(r.params, (std::vector<std::string>{"Cutoff=4"}));
  CmRef<FNPath> other(new FNPath((folder + "/Other.so").c_str(), FPath::kFile));
  EXPECT_EQ(service->load(other.get()), 1);  // no document, and no foreign library is loaded
  // The failed load has also dropped the earlier document, so Cutoff is no longer reported and the
  // walk answers as before the first load.
  EXPECT_EQ(service->walk(&r, nullptr), 1);
  // One release for the reference from queryInterface, one for the object as it was made.
  service->release();
  made->release();
}
