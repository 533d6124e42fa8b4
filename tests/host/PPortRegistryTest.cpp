// The port registry: registration and numbers, the user's settings of system ports across
// re-registration and restarts, the "Port Setup" document, filters, change announcements, the
// registry face and the dormant road of missing ports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessenger.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/CmUID.h"
#include "framework/runtime/FDependencies.h"
#include "framework/runtime/FNFileSystem.h"
#include "host/PDevice.h"
#include "host/PPortRegistry.h"
#include "tests/common/OutsideTools.h"
#include "tests/host/HostTestSupport.h"

namespace {

// Exercises the shared port registry with small port classes whose type and subtype the tests
// choose. A device enters a port through addOutputPort() or addInputPort() with true; from then on
// the port has a number and can be found by an ID made of direction, device name and port name.
// Settings of system ports and ID mappings outlive the ports and go to a document through
// saveSetup() and loadSetup(). Because the registry outlasts each test, the fixture clears its
// setup before and after. Changes reach listeners at once but dependents after a flush, so the
// order of calls matters.
template <class Base>
class Subtyped : public Base {
 public:
  Subtyped(CmObject* owner, const char* name, const char* subtype) : Base(owner, name), subtype(subtype) {}
  Subtyped(const Subtyped& other) = default;
  // Cloning through the base would lose the overrides, so the copy is made as this class and keeps
  // type and subtype.
  CmObject* clone() const override { return new Subtyped(*this); }
  const char* getPortType() const override { return "midi"; }
  const char* getPortSubtype() const override { return subtype; }

 private:
  // Held as a bare pointer that clones share, so the text must outlive the port; the tests pass
  // string literals.
  const char* subtype;
};
using SubtypedPort = Subtyped<POutput>;

// The input counterpart to Subtyped: it reports the same type, "midi", and leaves the subtype to
// its base.
class MidiInput : public PMultiInput {
 public:
  using PMultiInput::PMultiInput;
  MidiInput(const MidiInput& other) = default;
  CmObject* clone() const override { return new MidiInput(*this); }
  const char* getPortType() const override { return "midi"; }
};

// Keeps the three announcement routes apart: deferred for update(), atOnce for portChanged(), and
// menus for registryChanged(), where a changed user name is noted as "display" and other codes as
// "choices".
struct Recorder : CmObject, IPortRegistryListener, IPortMenuValue {
  void update(CmObject* sender, int32_t code) override {
    if (sender == PPortRegistry::instance()) deferred.push_back(code);
  }
  void portChanged(PPort*, int32_t code) override { atOnce.push_back(code); }
  void registryChanged(PPort*, int32_t code) override {
    menus.push_back(code == PPortRegistry::kUserNameChanged ? "display" : "choices");
  }
  std::vector<int32_t> deferred, atOnce;
  std::vector<std::string> menus;
};

struct PPortRegistryFixture : ::testing::Test {
  void SetUp() override {
    registry().clearSetup();
    // The document has to go as well as the settings in memory, since either could bring an
    // earlier test's names back.
    FXmlArchive::deleteXmlFile(PPortRegistry::kDocument);
    baseline = registry().countPorts();
  }
  void TearDown() override {
    registry().clearSetup();
    // The test's local devices are destroyed by now, so a higher count means that a port stayed
    // registered.
    EXPECT_EQ(registry().countPorts(), baseline);
  }
  static PPortRegistry& registry() { return *PPortRegistry::instance(); }
  static bool documentExists() { return FXmlArchive::xmlFileExists(PPortRegistry::kDocument); }
  int32_t baseline = 0;
};

TEST_F(PPortRegistryFixture, SystemPortGetsItsNameAndHiddenFlagBackAfterReRegistrationAndRestart) {
  PDevice keys("Keys", nullptr);
  auto* system = new SubtypedPort(&keys, "Port 1", "system");
  auto* other = new SubtypedPort(&keys, "Port 2", "virtual");
  keys.addOutputPort(system, true);
  keys.addOutputPort(other, true);
  EXPECT_EQ(registry().findPortByNumber(system->getPortNumber()), system);
  system->setUserName("Piano");
  system->setVisible(false);
  other->setUserName("Spare");
  other->setVisible(false);

  // Name and visibility are reset while the port is unregistered, so the old values can come back
  // only from what the registry kept.
  for (PPort* port : {static_cast<PPort*>(system), static_cast<PPort*>(other)}) {
    ASSERT_TRUE(registry().unregisterPort(port));
    EXPECT_FALSE(registry().unregisterPort(port));
    port->setUserName("");
    port->setVisible(true);
    const int32_t number = port->getPortNumber();
    registry().registerPort(port);
    EXPECT_EQ(port->getPortNumber(), number);  // a port keeps its number
  }
  EXPECT_STREQ(system->getUserName().text(), "Piano");
  EXPECT_FALSE(system->isVisible());
  // The "virtual" port gets nothing back: it still has the blank name and visibility set in the
  // loop, unlike the "system" port.
  EXPECT_STREQ(other->getUserName().text(), "");
  EXPECT_TRUE(other->isVisible());

  // A restart: the document written, the registry emptied, the document read again.
  registry().saveSetup();
  ASSERT_TRUE(documentExists());
  CmStr path;
  ASSERT_TRUE(FXmlArchive::xmlFilePath(PPortRegistry::kDocument, path));
  // The check depends on an installed tool and is left out where it is absent; exit status 0 means
  // that the XML is well formed.
  if (testing_support::useTool("xmllint")) {
    EXPECT_EQ(std::system(("xmllint --noout '" + std::string(path.text()) + "'").c_str()), 0);
  }
  // Memory is emptied before the load, so the name found further down must come from the document.
  registry().unregisterPort(system);
  registry().clearSetup();
  ASSERT_TRUE(registry().loadSetup());
  // Two ports were renamed and hidden, yet a single entry is stored, the one for the system port.
  EXPECT_EQ(registry().countSettings(), 1);
  system->setUserName("");
  system->setVisible(true);
  registry().registerPort(system);
  EXPECT_STREQ(system->getUserName().text(), "Piano");
  EXPECT_FALSE(system->isVisible());
}

TEST_F(PPortRegistryFixture, SetupWithoutSettingsOrMappingsDeletesTheDocument) {
  PDevice keys("Keys", nullptr);
  auto* system = new SubtypedPort(&keys, "Port 1", "system");
  keys.addOutputPort(system, true);
  system->setUserName("Piano");
  registry().saveSetup();
  ASSERT_TRUE(documentExists());

  system->setUserName("");  // nothing of its own left to keep
  registry().saveSetup();
  EXPECT_FALSE(documentExists());

  // A mapping is reason enough to keep the document, even with no port settings.
  registry().addMapping("I|Old|Port", "I|Keys|Port 1");
  registry().saveSetup();
  EXPECT_TRUE(documentExists());
  registry().clearSetup();
  ASSERT_TRUE(registry().loadSetup());  // the mapping is read back and written again
  // Saving an empty setup would delete the document, so its survival shows that the load really
  // restored the mapping.
  registry().saveSetup();
  EXPECT_TRUE(documentExists());
}

TEST_F(PPortRegistryFixture, LookupsAndTheRegistryFace) {
  PDevice keys("Keys", nullptr);
  auto* port = new SubtypedPort(&keys, "Port 1", "system");
  keys.addOutputPort(port, true);
  // A device's output port counts as a system input, hence the leading "I". The second argument
  // also allows substitutes from mappings and descriptors; with none set up, "Port 9" stays
  // unknown both ways.
  EXPECT_EQ(registry().findPortByID("I|Keys|Port 1", false), port);
  EXPECT_EQ(registry().findPortByID("I|Keys|Port 9", false), nullptr);
  EXPECT_EQ(registry().findPortByID("I|Keys|Port 9", true), nullptr);
  EXPECT_EQ(registry().findPortByNumber(-5), nullptr);

  void* found = nullptr;
  ASSERT_EQ(registry().queryInterface(IID_IPortRegistry, &found), S_OK);
  auto* face = static_cast<IPortRegistry*>(found);
  // Class registrations are put off until this call, so it comes before the lookup by interface
  // ID, which must hand out this same registry and not a second one.
  runDeferredRegistrations();
  EXPECT_EQ(createInstanceForUid(IID_IPortRegistry), static_cast<IUnknown*>(face));
  EXPECT_EQ(face->countPorts(), registry().countPorts());
  EXPECT_EQ(face->findPortFace("I|Keys|Port 1"), port->getPortInterface());
  EXPECT_EQ(face->findPortFace("nothing"), nullptr);
  // An index equal to the count is one past the end and yields null.
  EXPECT_EQ(face->getPortFace(registry().countPorts()), nullptr);

  host_test::TextResult id;
  EXPECT_EQ(face->makePortID(&id, "Synth", "In", false), S_OK);
  EXPECT_EQ(id.text, "O|Synth|In");
  // An empty device name is no error: the call succeeds and writes an empty ID, whereas a missing
  // result object is refused.
  EXPECT_EQ(face->makePortID(&id, "", "In", false), S_OK);
  EXPECT_EQ(id.text, "");
  EXPECT_EQ(face->makePortID(nullptr, "Synth", "In", true), E_INVALIDARG);

  const int32_t count = registry().countPorts();
  // A valid object that is not a port must be refused like null, leaving the count as it was.
  CmUID notAPort;
  EXPECT_EQ(face->removePort(&notAPort), E_INVALIDARG);
  EXPECT_EQ(face->removePort(nullptr), E_INVALIDARG);
  EXPECT_EQ(registry().countPorts(), count);
  MidiInput partner(nullptr, "Partner");
  port->connect(&partner);
  // Removal also breaks the port's connections. The device still owns the port, so its interface
  // can be passed again, and that second call answers S_FALSE because nothing was registered.
  EXPECT_EQ(face->removePort(port->getPortInterface()), S_OK);
  EXPECT_EQ(partner.countConnections(), 0);
  EXPECT_EQ(face->removePort(port->getPortInterface()), S_FALSE);
  EXPECT_EQ(registry().countPorts(), count - 1);
}

TEST_F(PPortRegistryFixture, FiltersBySubtypesVisibilityConnectionDirectionAndOwner) {
  PDevice keys("Keys", nullptr);
  PDevice pads("Pads", nullptr);
  auto* system = new SubtypedPort(&keys, "S", "system");
  auto* merged = new SubtypedPort(&keys, "M", "merged");
  auto* virtualPort = new SubtypedPort(&pads, "V", "virtual");
  auto* hidden = new SubtypedPort(&pads, "H", "system");
  for (auto [device, port] : {std::pair{&keys, system}, std::pair{&keys, merged}, std::pair{&pads, virtualPort},
                              std::pair{&pads, hidden}})
    device->addOutputPort(port, true);
  hidden->setVisible(false);
  auto* input = new MidiInput(&pads, "In");
  pads.addInputPort(input, true);

  auto collect = [](const PPortFilter& filter) {
    CmArray out(0, 10);
    PPortRegistry::instance()->collectPorts(filter, out);
    std::vector<PPort*> ports;
    for (int32_t i = 0; i < out.count(); ++i) ports.push_back(static_cast<PPort*>(out.at(i)));
    return ports;
  };
  PPortFilter either(PPortFilter::kSystemInputs, "midi");
  either.addSubtype("system");
  either.addSubtype("merged");
  // Added subtypes are joined with a bar, and a port passes when it has one of them; the hidden
  // port is left out by the default visibility.
  EXPECT_EQ(either.subtypes, CmStr("system|merged"));
  // The lists are compared in order, so the results must also follow the order in which the ports
  // were added.
  EXPECT_EQ(collect(either), (std::vector<PPort*>{system, merged}));

  // The same filter is changed step by step and keeps its earlier conditions: three ports pass
  // here, then the owner leaves one.
  either.visibility = PPortFilter::kAnyVisibility;
  EXPECT_EQ(collect(either), (std::vector<PPort*>{system, merged, hidden}));
  either.owner = &pads;
  EXPECT_EQ(collect(either), (std::vector<PPort*>{hidden}));

  PPortFilter others(PPortFilter::kOthers, "");
  others.owner = &pads;
  // Of the three ports on this device only its input port passes, as the other two are outputs.
  EXPECT_EQ(collect(others), (std::vector<PPort*>{input}));
  others.connection = PPortFilter::kConnectedOnly;
  EXPECT_TRUE(collect(others).empty());
  // The filter itself is unchanged; the new connection is what lets the input through.
  system->connect(input);
  EXPECT_EQ(collect(others), (std::vector<PPort*>{input}));

  PPortFilter anything(PPortFilter::kAnyDirection, "midi");
  anything.owner = &keys;
  anything.addExcludedSubtype("merged");
  // Of the device's two ports one falls to the excluded subtype and the other to this list, so
  // nothing passes.
  anything.excludedPorts.append(system);
  EXPECT_TRUE(collect(anything).empty());
  PPortFilter copy(anything);
  EXPECT_TRUE(copy.excludedPorts.contains(system));
}

TEST_F(PPortRegistryFixture, ChangesReachListenersAtOnceAndDependentsLater) {
  Recorder recorder;
  registry().addDependent(&recorder);
  registry().addListener(&recorder);
  registry().addPortMenuValue(&recorder);
  {
    // The inner block destroys the device while the recorder is still listening, so its removal is
    // recorded too.
    PDevice keys("Keys", nullptr);
    auto* port = new SubtypedPort(&keys, "Port 1", "system");
    keys.addOutputPort(port, true);
    port->setUserName("Piano");
    port->getPortInterface()->setVisible(false);
    port->getPortInterface()->setVisible(false);  // no change, no announcement
    // Code 100 comes from adding the port, 101 from the new name and 102 from hiding it; the
    // repeated hide adds no fourth entry.
    EXPECT_EQ(recorder.atOnce, (std::vector<int32_t>{100, 101, 102}));
    EXPECT_EQ(recorder.menus, (std::vector<std::string>{"choices", "display", "choices"}));
    EXPECT_TRUE(recorder.deferred.empty());
    FDependencies::instance->flushDeferredChanges();
    EXPECT_EQ(recorder.deferred, (std::vector<int32_t>{100, 101, 102}));
  }
  // The same code, 100, announces a port that arrives and one that leaves.
  EXPECT_EQ(recorder.atOnce.back(), 100);  // the device unregistered its port
  // The recorder lives on the stack, so it leaves all three lists before the test ends; the last
  // flush clears what the device's removal left waiting.
  registry().removeListener(&recorder);
  registry().removePortMenuValue(&recorder);
  registry().removeDependent(&recorder);
  FDependencies::instance->flushDeferredChanges();
}

TEST_F(PPortRegistryFixture, DormantRoadMappingsDescriptorsAndAliases) {
  PDevice keys("Keys", nullptr);
  PDevice pads("Pads", nullptr);
  auto* busy = new SubtypedPort(&keys, "Port 1", "system");
  auto* idle = new SubtypedPort(&pads, "Port 1", "system");
  keys.addOutputPort(busy, true);
  pads.addOutputPort(idle, true);
  MidiInput listener(nullptr, "Listener");
  // One connection makes this port the busier of two with the same port name, which decides the
  // descriptor lookup below.
  busy->connect(&listener);

  registry().addMapping("I|Old|Port", "I|Pads|Port 1");
  registry().addMapping("I|Old|Port", "I|Keys|Port 1");  // never tried: the first mapping decides
  EXPECT_EQ(registry().findPortByID("I|Old|Port", true), idle);
  registry().addMapping("I|Gone|Port", "I|Nowhere|Port");
  EXPECT_EQ(registry().findPortByID("I|Gone|Port", true), nullptr);

  FAttributes source;
  // Adds a record for a port that is not registered; the registry reads the list once the source
  // is set.
  auto describe = [&](const char* id, const char* sysName) {
    auto* descriptor = new PPortDescriptor;
    descriptor->id = id;
    descriptor->type = "midi";
    descriptor->sysName = sysName;
    source.appendObjectToList("Descriptors", descriptor, true);
  };
  describe("I|Missing|Port 1", "");
  describe("I|Laptop|Out", "Laptop Out");
  registry().setDescriptorSource(&source);
  // The ID itself is unknown, but both devices have a "Port 1"; idle has no connections against
  // one on busy, so it is chosen.
  EXPECT_EQ(registry().findPortByID("I|Missing|Port 1", true), idle);  // fewer connections

  const int32_t before = registry().countPorts();
  // No registered port fits this descriptor, so a placeholder is made and registered: the count
  // rises by one, and even the plain lookup now finds it.
  PPort* alias = registry().findPortByID("I|Laptop|Out", true);
  ASSERT_NE(alias, nullptr);
  EXPECT_TRUE(alias->hasSubtype("alias"));
  EXPECT_EQ(registry().countPorts(), before + 1);
  EXPECT_EQ(registry().countAliases(), 1);
  EXPECT_EQ(registry().findPortByID("I|Laptop|Out", false), alias);

  // Its connections move to the port that turns up with its ID; left without any, it goes.
  MidiInput first(nullptr, "First");
  MidiInput second(nullptr, "Second");
  alias->connect(&first);
  alias->connect(&second);
  PDevice laptop("Laptop", nullptr);
  // Built on PMultiOutput because it has to take over two connections.
  auto* real = new Subtyped<PMultiOutput>(&laptop, "Out", "system");
  // Registration under the placeholder's ID moves its connections over at once and in their order,
  // first before second.
  laptop.addOutputPort(real, true);
  EXPECT_EQ(real->countConnections(), 2);
  EXPECT_EQ(real->getConnection(0), &first);
  EXPECT_EQ(real->getConnection(1), &second);
  EXPECT_EQ(alias->countConnections(), 0);
  EXPECT_EQ(registry().countAliases(), 1);
  // The emptied placeholder stays registered until the pending message is dispatched. Afterwards
  // the count is before + 1, now because of the real port.
  FMessenger::instance->dispatchPending();
  EXPECT_EQ(registry().countAliases(), 0);
  EXPECT_EQ(registry().countPorts(), before + 1);

  // A filter that excludes placeholders never passes one.
  real->disconnectAll();
  laptop.removeOutputPort(real);
  // With the real port gone, the same descriptor yields a placeholder again.
  PPort* again = registry().findPortByID("I|Laptop|Out", true);
  ASSERT_NE(again, nullptr);
  PPortFilter filter(PPortFilter::kAnyDirection, "");
  filter.addExcludedSubtype("alias");
  CmArray out(0, 10);
  registry().collectPorts(filter, out);
  EXPECT_FALSE(out.contains(again));
  // The source is a local object, so the registry must drop its pointer before the test ends.
  registry().setDescriptorSource(nullptr);
  listener.disconnectAll();
}

}  // namespace

namespace {

TEST(PPortRegistryRecords, DescriptorsAndMappingsNeedTheirIDs) {
  PPortDescriptor descriptor;
  descriptor.id = "I|Keys|Port 1";
  descriptor.type = "midi";
  descriptor.role = "left";
  FAttributes stored;
  ASSERT_TRUE(descriptor.storeAttributes(stored));
  EXPECT_FALSE(stored.hasAttribute("SysName"));  // empty texts stay out
  PPortDescriptor back;
  ASSERT_TRUE(back.loadAttributes(stored));
  EXPECT_STREQ(back.id.text(), "I|Keys|Port 1");
  EXPECT_STREQ(back.type.text(), "midi");
  EXPECT_STREQ(back.role.text(), "left");

  PPortDescriptor invalid;
  // This ID lacks the leading direction part, so it counts as invalid and is not stored.
  invalid.id = "Keys|Port 1";
  FAttributes withoutID;
  invalid.storeAttributes(withoutID);
  EXPECT_FALSE(withoutID.hasAttribute("ID"));
  // The record still holds a valid ID from the earlier load, yet attributes without one are
  // refused.
  EXPECT_FALSE(back.loadAttributes(withoutID));

  FAttributes halfMapping;
  halfMapping.setString("SourceID", "I|A|B");
  PPortIDMapping mapping;
  // A mapping needs both ends: with the source ID alone it is refused, and adding the destination
  // makes it load.
  EXPECT_FALSE(mapping.loadAttributes(halfMapping));
  halfMapping.setString("DestID", "I|C|D");
  EXPECT_TRUE(mapping.loadAttributes(halfMapping));
  EXPECT_STREQ(mapping.destID.text(), "I|C|D");
}

}  // namespace
