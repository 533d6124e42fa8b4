// Device nodes: value lookup by tag, address and name, the automation switches, both stored
// forms, the node face; and snapshots of a node and the nodes below it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/app/UApplication.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FClassArchive.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/CmUID.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/windows/controller/UController.h"
#include "host/PDeviceNode.h"
#include "host/PPresetBank.h"
#include "host/PPresetChoiceValue.h"

namespace {

// Set on a root node in the automation test, where it makes the write and read switches below that
// root depend on the root and on whether somebody observes it.
constexpr uint32_t kAutomationRoot = PDeviceNode::kAutomationRoot;
// Differs from both ids a new node lists by default, so adding it always gives a third one. It is
// const while addClassId takes a plain pointer, hence the const_cast at each use.
const CmUID kSynthId(0x11111111, 0x22222222, 0x33333333, 0x44444444);

// The buffer holds 32 hex digits and the closing null. The address tests put this text between
// brackets, so it has to be in the form that findValue parses.
std::string uidText(const CmUID& id) {
  char digits[33];
  id.toString(digits);
  return digits;
}

// The node passes to the parent with addChild, so callers keep a bare pointer and do not release
// it while it sits in the tree. EXPECT is used because ASSERT needs a function returning void, and
// this one returns the node.
PDeviceNode* addNode(PDeviceNode& parent, const char* name, const char* title = nullptr) {
  auto* node = new PDeviceNode(name, title, nullptr);
  EXPECT_TRUE(parent.addChild(node));
  return node;
}

// A node with integer parameters, as a device class that describes some would be.
class ParameterNode : public PDeviceNode {
 public:
  // Takes over one reference to each value, which the destructor gives back. Pass a fresh value
  // for each tag: one shared by two nodes would be released twice.
  ParameterNode(const char* name, std::vector<std::pair<int32_t, UValue*>> params)
      : PDeviceNode(name, nullptr, nullptr), params(std::move(params)) {}
  ~ParameterNode() override {
    for (auto& [tag, value] : params) value->release();
  }
  // The meaning of argument depends on the code: an index for kParameterTag, where one out of
  // range gives -1, and a tag for kValueOfTag, where an unknown one gives 0. The value itself
  // travels as a pointer cast to an integer.
  intptr_t requestInfo(int32_t code, int32_t argument, const char* extra) override {
    (void)extra;
    switch (code) {
      case kCountParameters: return static_cast<intptr_t>(params.size());
      case kParameterTag:
        return argument >= 0 && argument < static_cast<int32_t>(params.size()) ? params[argument].first : -1;
      case kValueOfTag:
        // The search takes the first match, so with a repeated tag the later value could not be
        // reached. Tags must be unique within a node.
        for (auto& [tag, value] : params)
          if (tag == argument) return reinterpret_cast<intptr_t>(value);
        return 0;
      default: return 0;
    }
  }

 private:
  std::vector<std::pair<int32_t, UValue*>> params;
};

// The range is fixed first and start is set within it. Snapshots scale by this range: 127 in 0 to
// 127 is stored as 1.0.
UIntValue* intValue(int32_t min, int32_t max, int32_t start) {
  auto* value = new UIntValue(min, max);
  value->setValue(start);
  return value;
}

// A node that offers a bank, for the preset parts of the stored forms.
class BankNode : public PDeviceNode {
 public:
  // The bank is kept as a bare pointer without a reference of its own, so the test must hold the
  // bank for as long as the node lives.
  explicit BankNode(PPresetBank* bank) : PDeviceNode("Banked", nullptr, nullptr), bank(bank) {}
  PPresetBank* getPresetBank(CmObject*) override { return bank; }

 private:
  PPresetBank* bank;
};

// Records the calls in order so that tests can compare whole lists. It lives on the stack, so
// release only counts down and deletes nothing; refs starts at 1 for the test's own hold, and what
// lies above that is held by nodes.
struct NoteObserver final : IDeviceNodeObserver {
  HRESULT queryInterface(const GUID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return ++refs; }
  uint32_t release() override { return --refs; }
  void valueEdited(PDeviceNode*, UValue*, double) override {}
  void nodeRemoved(PDeviceNode* node) override { removed.push_back(node); }
  void nodeAdded(PDeviceNode* node) override { added.push_back(node); }
  void writeEnableChanged(bool on) override { writes.push_back(on); }
  void readEnableChanged(bool on) override { reads.push_back(on); }
  uint32_t refs = 1;
  std::vector<PDeviceNode*> added, removed;
  std::vector<bool> writes, reads;
};

// Names such as deviceName and writeEnable lead to values the node itself owns, which is why
// pointers are compared. A plain node has neither parameters nor a bank, so the tag address and
// preset both give null.
TEST(PDeviceNodeValues, TagAddressOfAMissingParameterIsNullAndDeviceNameIsTheNodesValue) {
  PDeviceNode node("Synth", "My Synth", nullptr);
  EXPECT_EQ(node.findValue("[Tag:5]"), nullptr);
  UValue* name = node.findValue("deviceName");
  ASSERT_EQ(name, &node.getDeviceNameValue());
  CmStr text;
  name->toString(text);
  EXPECT_STREQ(text.text(), "My Synth");
  EXPECT_EQ(node.findValue("writeEnable"), node.getWriteEnableValue());
  EXPECT_EQ(node.findValue("readEnable")->getTag(), PDeviceNode::kReadEnableTag);
  EXPECT_EQ(node.findValue("preset"), nullptr);
  EXPECT_EQ(node.findValue("unknown"), nullptr);
}

// The index in an address counts the children carrying the id, not all children. Second is the
// third child of the root, yet its index is 1, because Plain does not carry the id.
TEST(PDeviceNodeValues, IndexedAddressCountsOnlyChildrenWithTheClassId) {
  PDeviceNode root("Root", nullptr, nullptr);
  PDeviceNode* first = addNode(root, "A", "First");
  addNode(root, "Plain", "Plain");
  PDeviceNode* second = addNode(root, "B", "Second");
  first->addClassId(const_cast<CmUID*>(&kSynthId));
  const std::string uid = uidText(kSynthId);

  EXPECT_EQ(root.findValue(("[" + uid + ",1]deviceName").c_str()), nullptr);  // one child carries it
  second->addClassId(const_cast<CmUID*>(&kSynthId));
  EXPECT_EQ(root.findValue(("[" + uid + ",1]deviceName").c_str()), &second->getDeviceNameValue());
  EXPECT_EQ(root.findValue(("[" + uid + ",0]deviceName").c_str()), &first->getDeviceNameValue());
  // Without an index the address means the node asked, not its children: First carries the id and
  // answers, while the root does not carry it and gives null although two of its children do.
  EXPECT_EQ(first->findValue(("[" + uid + "]deviceName").c_str()), &first->getDeviceNameValue());
  EXPECT_EQ(root.findValue(("[" + uid + "]deviceName").c_str()), nullptr);

  // Bounds of the address text: too short, not hex, five digits.
  for (const std::string& bad :
       {std::string("[") + uid.substr(0, 20) + "]x", "[" + std::string(32, 'G') + "]deviceName",
        "[" + uid + ",12345]deviceName", "[" + uid + ",]deviceName"}) {
    // Names the failing address in the test output, since all four share one expectation.
    SCOPED_TRACE(bad);
    EXPECT_EQ(root.findValue(bad.c_str()), nullptr);
  }
}

// One child answers to both its node name, midi1, and its shown name, Keyboard; a text that
// matches neither gives null.
TEST(PDeviceNodeValues, ChildrenAreFoundByNodeNameAndThenByDeviceName) {
  PDeviceNode root("Root", nullptr, nullptr);
  PDeviceNode* child = addNode(root, "midi1", "Keyboard");
  EXPECT_EQ(root.findChild("midi1"), child);
  EXPECT_EQ(root.findChild("Keyboard"), child);
  EXPECT_EQ(root.findChild("Other"), nullptr);
}

TEST(PDeviceNodeValues, NewNodeListsTheSecondDefaultIdFirstAndAnswersItsFaceIds) {
  PDeviceNode node("Synth", nullptr, nullptr);
  ASSERT_EQ(node.countClassIds(), 2);
  // The order is part of what is checked, not just the presence of both ids, because callers read
  // class ids by position.
  EXPECT_TRUE(*node.getClassId(0) == CmUID(0xab9705cd, 0x467b4d7a, 0x946c8860, 0xc504f492));
  EXPECT_TRUE(*node.getClassId(1) == CmUID(0xca1729d0, 0x88fc4857, 0x937f78cc, 0x37d45b48));
  EXPECT_STREQ(node.getDeviceName(), "Synth");  // no title: the translated name

  for (const GUID& iid : {IID_IDeviceNode, IID_IDeviceNode2}) {
    void* face = nullptr;
    ASSERT_EQ(node.queryInterface(iid, &face), S_OK);
    // The cast from void* is valid only if both ids hand out a pointer to the IDeviceNode part
    // itself. A face at another address would call the wrong functions here.
    auto* deviceNode = static_cast<IDeviceNode*>(face);
    EXPECT_STREQ(deviceNode->getClassNameText(), "Synth");
    EXPECT_STREQ(deviceNode->getDeviceNameText(), "Synth");
    EXPECT_EQ(deviceNode->countParameters(), 0);
    // With no parameters each index is out of range, and the answer is an empty text rather than
    // null, so a caller can use it unchecked.
    EXPECT_STREQ(deviceNode->getParameterNameText(3), "");
    EXPECT_STREQ(deviceNode->getParameterValueText(3), "");
    EXPECT_EQ(deviceNode->findValueFace("deviceName"), node.getDeviceNameValue().asIValue());
    // Gives back the reference that queryInterface added, once in each round and before the node
    // leaves the stack.
    deviceNode->release();
  }
  PDeviceNode root("Root", nullptr, nullptr);
  PDeviceNode* child = addNode(root, "Pads");
  addNode(*child, "Layer");
  IDeviceNode* face = root.getNodeInterface();
  EXPECT_EQ(face->countChildNodes(), 1);
  // The path begins below the root: Pads and Layer are joined by a backslash and the name Root
  // does not appear.
  EXPECT_STREQ(face->getChildNode(0)->getChildNode(0)->getPathText(), "Pads\\Layer");
  EXPECT_EQ(face->getChildNode(1), nullptr);
  void* other = nullptr;
  EXPECT_EQ(node.queryInterface(IID_IMessage, &other), E_NOINTERFACE);
}

TEST(PDeviceNodeAutomation, WriteSwitchWithoutObserverAsksForAutomationAndFollowsTheRoot) {
  // Stands in for the host application: it keeps the id of each message and the node named as its
  // sender. The sender is a bare pointer, used only for comparison.
  struct RecordingApplication : UApplication {
    using UApplication::UApplication;
    int32_t handleMessage(FMessage& message) override {
      ids.push_back(message.getId().text());
      sender = message.getObject("DeviceNode");
      return 0;
    }
    std::vector<std::string> ids;
    CmObject* sender = nullptr;
  };
  // Declared outside the inner block, so the controller outlives the application. That is why the
  // application must be taken out of it before the block ends.
  UController controller(UController::kPluginMode);
  {
    RecordingApplication application(UController::kPluginMode, "Host");
    controller.setApplication(&application);

    PDeviceNode loose("Loose", nullptr, nullptr);
    UValue* write = loose.getWriteEnableValue();
    write->editValue(1);
    EXPECT_EQ(application.ids, std::vector<std::string>{"CreateAutomation"});
    EXPECT_EQ(application.sender, &loose);
    EXPECT_TRUE(loose.isWriteEnabled());  // no automation root: stays on

    PDeviceNode root("Root", nullptr, nullptr);
    root.setNodeFlags(kAutomationRoot);
    PDeviceNode* child = addNode(root, "Child");
    child->getWriteEnableValue()->editValue(1);
    EXPECT_FALSE(child->isWriteEnabled());  // a root that nobody observes takes it back
    // The request went out although the switch was taken back: one message from the loose node and
    // one from the child.
    EXPECT_EQ(application.ids.size(), 2u);

    NoteObserver observer;
    root.setObserver(&observer);
    // The read switch of a child acts through the root: both end up on, and the observer hears of
    // it once, not once for each node.
    child->getReadEnableValue()->editValue(1);
    EXPECT_TRUE(root.isReadEnabled());
    EXPECT_TRUE(child->isReadEnabled());
    EXPECT_EQ(observer.reads, std::vector<bool>{true});
    EXPECT_EQ(application.ids.size(), 2u);  // the read switch asks for nothing
    // Detaching turns the read switch off again. It must also happen before the block ends,
    // because the observer is declared after the root and is destroyed first.
    root.setObserver(nullptr);
    EXPECT_FALSE(child->isReadEnabled());
    controller.setApplication(nullptr);
  }
}

// Only the root has an observer, yet it hears of Leaf two levels down, as additions and removals
// are passed up the tree.
TEST(PDeviceNodeAutomation, ObserverHearsOfNodesAddedAndRemovedBelowIt) {
  NoteObserver observer;
  PDeviceNode root("Root", nullptr, nullptr);
  root.setObserver(&observer);
  PDeviceNode* mid = addNode(root, "Mid");
  PDeviceNode* leaf = addNode(*mid, "Leaf");
  EXPECT_EQ(observer.added, (std::vector<PDeviceNode*>{mid, leaf}));
  EXPECT_TRUE(mid->removeChild(leaf));
  EXPECT_EQ(observer.removed, std::vector<PDeviceNode*>{leaf});
  // removeChild hands the node back to the caller, who now has to release it. The pointer is
  // compared with the observer's list before this, while the node is still alive.
  leaf->release();
  // One for the test and one for the root. Mid and Leaf took none of their own, so detaching the
  // root alone brings the count back to 1.
  EXPECT_EQ(observer.refs, 2u);
  root.setObserver(nullptr);
  EXPECT_EQ(observer.refs, 1u);
}

TEST(PDeviceNodeForms, AttributeFormRoundTripsAndReadsTheOlderName) {
  PDeviceNode root("Root", "Studio", nullptr);
  root.setNodeFlags(0x80);
  root.addClassId(const_cast<CmUID*>(&kSynthId));
  addNode(root, "Child", "Shown Child");
  FAttributes stored;
  ASSERT_TRUE(root.storeAttributes(stored));
  // The two default ids and the one added above.
  EXPECT_EQ(stored.getInt64("NumberClassIDs"), 3);

  // A plain device node has no creator, so its children are not made again by name.
  PDeviceNode back;
  ASSERT_TRUE(back.loadAttributes(stored));
  EXPECT_STREQ(back.getName().text(), "Root");
  EXPECT_STREQ(back.getDeviceName(), "Studio");
  // No class name was set on the source, so the node name served as one and came back as such.
  EXPECT_STREQ(back.getNodeClassName().text(), "Root");
  EXPECT_EQ(back.getNodeFlags(), 0x80u);
  // Loading replaces the default ids of the new node; adding to them would give 2 + 3 = 5.
  ASSERT_EQ(back.countClassIds(), 3);
  EXPECT_TRUE(*back.getClassId(2) == kSynthId);

  FAttributes older;
  older.setString("Name", "Old Name");
  older.setString("IDString", "");
  PDeviceNode fromOld;
  ASSERT_TRUE(fromOld.loadAttributes(older));
  EXPECT_STREQ(fromOld.getDeviceName(), "Old Name");
  EXPECT_STREQ(fromOld.getName().text(), "Old Name");  // an empty node name takes the device name
  EXPECT_EQ(fromOld.countClassIds(), 2);               // no count stored: the defaults stay
}

// Offers four presets, so indexes 0 to 3, and always reports 1 as the current one. A test can thus
// tell an index it set or loaded from the one the bank supplies.
struct EmptyBank : PPresetBank {
  EmptyBank() : PPresetBank("Bank", nullptr) {}
  EmptyBank(const EmptyBank&) = default;
  CmObject* clone() const override { return new EmptyBank(*this); }
  int32_t getStorageKind() const override { return 0; }
  int32_t countPresets() override { return 4; }
  const char* getPresetName(int32_t) override { return "P"; }
  int32_t getCurrentPreset(PDeviceNode*) override { return 1; }
};

TEST(PDeviceNodeForms, BinaryFormWithAPresetIndexNeedsABankWhereItIsRead) {
  // Declared before both nodes so that it outlives them, since BankNode holds no reference.
  CmRef<EmptyBank> bank(new EmptyBank);
  BankNode banked(bank.get());
  ASSERT_NE(banked.getPresetValue(), nullptr);
  EXPECT_EQ(banked.getPresetValue()->getValue(), 1);  // the bank's current preset
  // 3 is the last of the four presets and differs from the bank's current 1, so finding it after
  // loading proves that it came from the stream.
  banked.getPresetValue()->setValue(3);
  banked.setDeviceName("Sampler");
  FMemoryStream stream;
  {
    // The second argument selects storing when true and loading when false. Each archive has its
    // own block, so the writer is gone before the stream is rewound.
    FClassArchive archive(&stream, true);
    ASSERT_TRUE(banked.storeToArchive(archive));
  }
  // name length 8 + "Sampler\0", format 2, flag 1, index 3
  ASSERT_EQ(stream.getSize(), 4 + 8 + 1 + 1 + 4);

  stream.rewind();
  BankNode again(bank.get());
  {
    FClassArchive archive(&stream, false);
    ASSERT_TRUE(again.loadFromArchive(archive));
  }
  EXPECT_EQ(again.getPresetValue()->getValue(), 3);
  EXPECT_STREQ(again.getDeviceName(), "Sampler");

  stream.rewind();
  // The same 18 bytes are read by a node without a bank. The name comes first and is applied; the
  // preset index then has nowhere to go and the load fails. A failed load therefore does not leave
  // the node as it was.
  PDeviceNode bankless("Plain", nullptr, nullptr);
  FClassArchive archive(&stream, false);
  EXPECT_FALSE(bankless.loadFromArchive(archive));
  EXPECT_STREQ(bankless.getDeviceName(), "Sampler");  // what was read stays applied
}

TEST(PDeviceNodeForms, FormatZeroIsReadOnOnlyBeforeAFlagByte) {
  for (uint8_t next : {uint8_t{0}, uint8_t{7}}) {
    FMemoryStream stream;
    // Builds the stored form by hand: the name, then the format byte 0, then the byte under test.
    // With 0 after it the load succeeds, with 7 it is refused.
    CmCharString("N").writeTo(stream);
    stream.writeInt8(0);
    stream.writeUInt8(next);
    stream.rewind();
    PDeviceNode node;
    FClassArchive archive(&stream, false);
    EXPECT_EQ(node.loadFromArchive(archive), next == 0);
  }
}

// --- Snapshots ---------------------------------------------------------------------------------

TEST(PDeviceSnapshot, NodesWithoutParametersLeaveOnlyTheChildrenThatHaveChildren) {
  // Channels has a child and is kept, while Leaf has neither children nor parameters and is left
  // out, so one of the two children reaches the list.
  PDeviceNode device("Device", nullptr, nullptr);
  PDeviceNode* channels = addNode(device, "Channels");
  addNode(*channels, "Ch 1");
  addNode(device, "Leaf");
  FAttributes snapshot;
  ASSERT_TRUE(device.takeSnapshot(snapshot, nullptr));
  EXPECT_FALSE(snapshot.hasAttribute("Parameter Tags"));
  EXPECT_FALSE(snapshot.hasAttribute("SubNodeName"));
  ASSERT_EQ(snapshot.getListCount("SubSnapshots"), 1);
  FAttributes* nested = snapshot.nextAttributesFromList("SubSnapshots");
  ASSERT_NE(nested, nullptr);
  EXPECT_STREQ(nested->getString("SubNodeName"), "Channels");
  // The position among the parent's children, stored beside name and class so that a restore can
  // still find a child that was renamed.
  EXPECT_EQ(nested->getInt64("SubNodeIndex"), 0);
  EXPECT_STREQ(nested->getString("SubNodeClass"), "Channels");
  EXPECT_EQ(nested->getListCount("SubSnapshots"), 0);  // its leaf child produced nothing
  // nextAttributesFromList returned a reference that the caller has to give back.
  nested->release();

  PDeviceNode leaf("Alone", nullptr, nullptr);
  FAttributes empty;
  // False here means that there was nothing to store, not that something went wrong.
  EXPECT_FALSE(leaf.takeSnapshot(empty, nullptr));
}

TEST(PDeviceSnapshot, ParametersRoundTripAndAValueOutOfRangeStopsThereKeepingEarlierPairs) {
  ParameterNode node("Mixer", {{1, intValue(0, 127, 127)}, {2, intValue(0, 127, 0)}, {3, intValue(0, 127, 0)}});
  FAttributes snapshot;
  ASSERT_TRUE(node.takeSnapshot(snapshot, nullptr));
  EXPECT_EQ(snapshot.getListCount("Parameter Tags"), 3);

  FAttributes edited;
  // The two lists run in parallel: the first tag belongs to the first value, and so on, so both
  // must be appended in step. Values are fractions of the parameter's range, which makes 1.5
  // invalid.
  for (auto [tag, value] : {std::pair{1, 0.5}, std::pair{2, 1.5}, std::pair{3, 1.0}}) {
    edited.appendIntToList("Parameter Tags", tag);
    edited.appendFloatToList("Parameter Values", value);
  }
  // Pairs are applied one by one and not undone: tag 1 has already changed when tag 2 fails.
  EXPECT_FALSE(node.restoreSnapshot(edited));
  EXPECT_EQ(node.getParameterValue(1), 63);  // 63.5 cut toward zero
  EXPECT_EQ(node.getParameterValue(2), 0);
  // A 1.0 would have set 127 here, so the 0 shows that the third pair was never reached.
  EXPECT_EQ(node.getParameterValue(3), 0);

  ASSERT_TRUE(node.restoreSnapshot(snapshot));
  EXPECT_EQ(node.getParameterValue(1), 127);

  FAttributes unknownTag;
  unknownTag.appendIntToList("Parameter Tags", 9);
  unknownTag.appendFloatToList("Parameter Values", 0.0);
  EXPECT_FALSE(node.restoreSnapshot(unknownTag));
}

TEST(PDeviceSnapshot, NestedSnapshotsFindRenamedChildrenByIndexAndMovedOnesByName) {
  // Both children have the same tag and range, so a value given to the wrong child shows up only
  // through the numbers: 10 belongs to Osc and 5 to Filter.
  auto makeTree = [](PDeviceNode& root) {
    auto* a = new ParameterNode("Osc", {{7, intValue(0, 10, 0)}});
    auto* b = new ParameterNode("Filter", {{7, intValue(0, 10, 0)}});
    root.addChild(a);
    root.addChild(b);
  };
  PDeviceNode source("Synth", nullptr, nullptr);
  makeTree(source);
  static_cast<ParameterNode*>(source.getChild(0))->setParameterValue(7, 10);
  static_cast<ParameterNode*>(source.getChild(1))->setParameterValue(7, 5);
  FAttributes snapshot;
  ASSERT_TRUE(source.takeSnapshot(snapshot, nullptr));

  // Renamed: still found at its index with its class.
  PDeviceNode renamed("Synth", nullptr, nullptr);
  makeTree(renamed);
  renamed.getChild(0)->setName("Oscillator");
  // The rename leaves the class name Osc alone, which is what makes the match at index 0 hold.
  // Restoring reads on through the snapshot's lists, so they are reset before the snapshot is used
  // again.
  ASSERT_TRUE(renamed.restoreSnapshot(snapshot));
  EXPECT_EQ(static_cast<ParameterNode*>(renamed.getChild(0))->getParameterValue(7), 10);
  EXPECT_EQ(static_cast<ParameterNode*>(renamed.getChild(1))->getParameterValue(7), 5);

  // Moved: found by its name.
  snapshot.resetAllLists();
  PDeviceNode moved("Synth", nullptr, nullptr);
  // The order is reversed: index 0 now holds class Filter where the snapshot expects Osc, so the
  // index does not match and the name decides.
  auto* filter = new ParameterNode("Filter", {{7, intValue(0, 10, 0)}});
  auto* osc = new ParameterNode("Osc", {{7, intValue(0, 10, 0)}});
  moved.addChild(filter);
  moved.addChild(osc);
  ASSERT_TRUE(moved.restoreSnapshot(snapshot));
  EXPECT_EQ(osc->getParameterValue(7), 10);
  EXPECT_EQ(filter->getParameterValue(7), 5);

  // A child that cannot be found fails the restore and the rest is still applied.
  snapshot.resetAllLists();
  PDeviceNode partial("Synth", nullptr, nullptr);
  auto* only = new ParameterNode("Filter", {{7, intValue(0, 10, 0)}});
  partial.addChild(only);
  // Index 0 now has the wrong class for Osc, and no child has that name, so Osc is not found.
  // Filter was stored at index 1 and matches the second child there, not this one of the same
  // name.
  only->setNodeClassName("Other");
  partial.addChild(new ParameterNode("Filter", {{7, intValue(0, 10, 0)}}));
  EXPECT_FALSE(partial.restoreSnapshot(snapshot));
  EXPECT_EQ(static_cast<ParameterNode*>(partial.getChild(1))->getParameterValue(7), 5);
}

TEST(PDeviceSnapshot, FilterNamesTheParametersAndStoredValuesWin) {
  struct Filter final : IParameterFilter {
    bool isActive(PDeviceNode& node) override { return node.getName() == "Mixer"; }
    int32_t countTagStates(PDeviceNode&) override { return 2; }
    // The flag says whether the state brings its own value. Tag 2 does, so 0.25 is stored although
    // the parameter stands at 0; tag 1 does not, so its current 100 of 100 is stored as 1.0.
    void collectTagStates(CmLinkedList& list, PDeviceNode&) override {
      list.append(new ParameterTagState(2, 0.25f, true));
      list.append(new ParameterTagState(1, 0.0f, false));
      list.append(new CmUID);  // not a tag state: passed over
    }
  } filter;
  ParameterNode node("Mixer", {{1, intValue(0, 100, 100)}, {2, intValue(0, 100, 0)}});
  FAttributes snapshot;
  ASSERT_TRUE(node.takeSnapshot(snapshot, &filter));
  std::vector<int64_t> tags;
  std::vector<double> values;
  int64_t tag = 0;
  double value = 0;
  while (snapshot.nextIntFromList("Parameter Tags", tag)) tags.push_back(tag);
  while (snapshot.nextFloatFromList("Parameter Values", value)) values.push_back(value);
  // The tags follow the order of the filter's list, not that of the node's parameters.
  EXPECT_EQ(tags, (std::vector<int64_t>{2, 1}));
  EXPECT_EQ(values, (std::vector<double>{0.25, 1.0}));

  // Has a parameter, but the filter is not active for this name, so nothing is stored and the
  // snapshot reports false.
  ParameterNode other("Other", {{1, intValue(0, 100, 100)}});
  FAttributes inactive;
  EXPECT_FALSE(other.takeSnapshot(inactive, &filter));
}

}  // namespace
