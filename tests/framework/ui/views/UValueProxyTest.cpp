// Value proxies (counting and weak) and the controller forwarder.
#include <gtest/gtest.h>

#include "framework/core/FMessage.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/views/values/UValueProxy.h"
#include "tests/framework/ui/views/ValuesFixture.h"

namespace values_test {
namespace {

// An empty proxy looks like an on/off value that is off and disabled: range 0 to 1, value 0, no
// text. Callers need no null check before asking it.
TEST(UValueProxyTest, WithoutTargetAnswersLikeAPlainValue) {
  UValueProxy proxy;
  EXPECT_EQ(proxy.getValue(), 0);
  EXPECT_EQ(proxy.getMin(), 0);
  EXPECT_EQ(proxy.getMax(), 1);
  // The answer is 0 and not the maximum 1: with no target the number asked about isn't limited to
  // the range at all.
  EXPECT_EQ(proxy.clamp(5), 0);
  EXPECT_EQ(text(proxy), "");
  EXPECT_FALSE(proxy.isEnabled());
  EXPECT_TRUE(proxy.isStepped());
  EXPECT_FALSE(proxy.asIValue()->resetToDefault());
  EXPECT_FLOAT_EQ(proxy.asIValue()->getValueFloat(), 0.0f);
  proxy.asIValue()->setValue(1);  // nothing happens
  EXPECT_EQ(proxy.getValue(), 0);
  EXPECT_EQ(proxy.getTarget(), nullptr);
}

TEST(UValueProxyTest, TargetIsShownAtOnceAndForwardedTo) {
  RecordingController controller;
  // The reference takes over the count of 1 that comes with new, so the 2 checked below is this
  // one plus the proxy's.
  CmRef<UIntValue> target(new UIntValue(0, 10));
  target->setObject(&controller, 5, false);
  target->setValue(4);
  UValueProxy proxy;
  RecordingDependent dependent(&proxy);
  proxy.setTarget(target.get());
  // Neither value has immediate delivery switched on, yet the exchange has already arrived without
  // the queue being run.
  EXPECT_EQ(dependent.count(1), 1) << "the exchange is announced at once";
  EXPECT_EQ(target->getRefCount(), 2);
  EXPECT_EQ(text(proxy), "4");
  EXPECT_EQ(proxy.getController(), &controller);
  EXPECT_EQ(proxy.getTag(), 5);

  // An edit on the proxy is carried out by the target, which reports to its own controller with
  // itself as sender. The proxy adds no second report, so two edits give two senders.
  proxy.asIValue()->setValue(7);
  EXPECT_EQ(target->getValue(), 7);
  ASSERT_EQ(controller.senders.size(), 1u);
  EXPECT_EQ(controller.senders[0], target.get()) << "only the target's controller is told";
  proxy.asIValue()->setNormalizedEx(1.0f, true);
  EXPECT_EQ(target->getValue(), 10);
  EXPECT_EQ(controller.senders.size(), 2u);

  // The target's changes reach the proxy as notifications. Immediate delivery on the target makes
  // the 3 arrive before the next line looks for it.
  target->setImmediateNotify(true);
  target->setValue(3);
  EXPECT_EQ(dependent.seen.back(), 3) << "the proxy's dependents follow the target";
  proxy.setTarget(nullptr);
  EXPECT_EQ(target->getRefCount(), 1);
  EXPECT_EQ(proxy.getController(), nullptr);
  target->setObject(nullptr, 0, false);
}

// The target is the first choice for reporting an edit. As it has no controller here, the proxy's
// own one is told, and the sender is the proxy instead of the target.
TEST(UValueProxyTest, OwnControllerHearsWhenTheTargetHasNone) {
  RecordingController own;
  CmRef<UIntValue> target(new UIntValue(0, 10));
  UValueProxy proxy(target.get());
  proxy.setObject(&own, 9, false);
  proxy.asIValue()->setValue(2);
  ASSERT_EQ(own.senders.size(), 1u);
  EXPECT_EQ(own.senders[0], &proxy);
  proxy.setObject(nullptr, 0, false);
}

// The proxy keeps its own copy of the target's controller and tag. The copy is refreshed when a
// target is set and when the target announces a change, so between those moments the two can
// differ.
TEST(UValueProxyTest, TargetsBindingIsFollowed) {
  RecordingController first;
  RecordingController second;
  CmRef<UIntValue> target(new UIntValue(0, 10));
  target->setObject(&first, 1, false);
  UValueProxy proxy(target.get());
  RecordingDependent dependent(&proxy);
  // The same target with the same controller and tag is no change, so nobody is notified.
  proxy.setTarget(target.get());
  EXPECT_TRUE(dependent.codes.empty());
  target->setObject(&second, 2, false);
  // Again the same target, but its pair has changed since, so the call refreshes the copy and
  // announces it once.
  proxy.setTarget(target.get());
  EXPECT_EQ(dependent.count(1), 1);
  EXPECT_EQ(proxy.getController(), &second);
  EXPECT_EQ(proxy.getTag(), 2);

  // Setting the pair on the proxy writes through to the target, which gives up its second
  // controller for the first.
  proxy.setControllerAndTag(&first, 3);
  EXPECT_EQ(target->getController(), &first);
  EXPECT_EQ(target->getTag(), 3);

  // A later pair of the target is taken at its next change.
  target->setImmediateNotify(true);
  target->setObject(&second, 7, false);
  EXPECT_EQ(proxy.getController(), &first) << "nothing is heard until the target changes";
  target->setValue(3);
  EXPECT_EQ(proxy.getController(), &second);
  EXPECT_EQ(proxy.getTag(), 7);
  EXPECT_EQ(dependent.seen.back(), 3);
  target->setObject(nullptr, 0, false);
  proxy.setObject(nullptr, 0, false);
}

// Two ways for a target to go are covered: by the last release, made by the proxy itself, and by a
// plain delete while a proxy still counts on it.
TEST(UValueProxyTest, DestroyedTargetLeavesTheProxyEmpty) {
  auto* target = new UIntValue(0, 10);
  target->setValue(6);
  UValueProxy proxy(target);
  UWeakValueProxy weak(target);
  // The count of 2 is the one from new plus the counting proxy's. The weak proxy relies on being
  // told of the target's end to drop its pointer.
  EXPECT_EQ(target->getRefCount(), 2) << "the weak proxy takes no reference";
  RecordingDependent dependent(&proxy);
  target->release();  // the test's reference
  proxy.setTarget(nullptr);  // the last one: the target goes
  EXPECT_EQ(weak.getTarget(), nullptr);
  EXPECT_EQ(dependent.count(1), 1);

  auto* second = new UIntValue(0, 10);
  UValueProxy holder(second);
  second->release();
  RecordingDependent watcher(&holder);
  // Destroyed behind the proxy's back (its count forced down): the proxy forgets it unreleased.
  second->setImmediateNotify(true);
  // The destructor runs while the holder's reference is still counted. A release from the holder
  // at this point would act on an object already being destroyed.
  delete second;
  EXPECT_EQ(holder.getTarget(), nullptr);
  EXPECT_EQ(watcher.count(1), 1);
  EXPECT_EQ(text(holder), "");
}

// Copying a weak proxy strengthens it: the clone holds a reference, which brings the count to 2.
// The class name is the counting proxy's too, so creating by that name gives an ordinary empty
// proxy.
TEST(UValueProxyTest, WeakCopiesAreCountingProxies) {
  CmRef<UIntValue> target(new UIntValue(0, 10));
  UWeakValueProxy weak(target.get());
  CmRef<CmObject> copy(weak.clone());
  auto* proxy = dynamic_cast<UValueProxy*>(copy.get());
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->getTarget(), target.get());
  EXPECT_EQ(target->getRefCount(), 2);
  EXPECT_STREQ(weak.getClassName(), "UValueProxy");
  CmRef<CmObject> byName(ClassRegistry::createByName("UValueProxy"));
  ASSERT_TRUE(byName);
  EXPECT_EQ(static_cast<UValueProxy*>(byName.get())->getTarget(), nullptr);
}

// UValueProxy has no precision face of its own. The query is passed to the float target and
// succeeds there; with no target there is nobody left to ask and it fails.
TEST(UValueProxyTest, ProxyAsksTheTargetForFacesItLacks) {
  CmRef<UFloatValue> target(new UFloatValue(0, 1));
  UValueProxy proxy(target.get());
  IValuePrecision* precision = nullptr;
  ASSERT_EQ(proxy.queryInterface(IID_IValuePrecision, reinterpret_cast<void**>(&precision)), S_OK);
  precision->release();
  UValueProxy empty;
  EXPECT_EQ(empty.queryInterface(IID_IValuePrecision, reinterpret_cast<void**>(&precision)), E_NOINTERFACE);
}

TEST(UValueProxyTest, ControlOnAnEmptyProxyShowsADisabledZero) {
  CmRef<UValueProxy> proxy(new UValueProxy);
  UControl control(URectCoords{0, 0, 20, 20}, "c", proxy.get());
  EXPECT_EQ(control.getIntValue(), 0);
  EXPECT_EQ(control.getMin(), 0);
  EXPECT_EQ(control.getMax(), 1);
  EXPECT_FALSE(control.isValueEnabled());
  // Three routes are tried while the proxy is empty: the control, the value interface and the
  // proxy's own step. None may leave a 1 behind.
  control.setIntValue(1);
  proxy->asIValue()->setValueEx(1, true);
  proxy->increment();
  EXPECT_EQ(control.getIntValue(), 0) << "edits without a target go nowhere";

  CmRef<UIntValue> target(new UIntValue(0, 10));
  target->setValue(4);
  RecordingDependent dependent(proxy.get());
  proxy->setTarget(target.get());
  EXPECT_EQ(dependent.count(1), 1) << "bound controls hear of the new target";
  EXPECT_EQ(control.getIntValue(), 4);
  EXPECT_TRUE(control.isValueEnabled());
  // The control was bound to the proxy before there was a target and is never rebound; its edit
  // still reaches the target.
  control.setIntValue(6);
  EXPECT_EQ(target->getValue(), 6);
}

// Unlike a plain proxy, an alias doesn't take over the target's controller and tag when the target
// changes. It passes on the value and the notification while its own pair stays as set.
TEST(UValueProxyTest, AliasKeepsItsOwnControllerAndTag) {
  RecordingController targets;
  RecordingController own;
  CmRef<UIntValue> plain(new UIntValue(0, 10));
  plain->setObject(&targets, 4, false);
  plain->setImmediateNotify(true);
  CmRef<UAliasValue> alias(new UAliasValue(plain.get()));
  alias->setObject(&own, 9, false);
  RecordingDependent dependent(alias.get());
  plain->setValue(5);
  EXPECT_EQ(alias->getController(), &own);
  EXPECT_EQ(alias->getTag(), 9);
  EXPECT_EQ(dependent.seen.back(), 5) << "changes pass on unchanged";
  alias->setTag(11);
  EXPECT_EQ(plain->getTag(), 4) << "the tag is the alias's alone";
  // This call goes past the alias to the target, so the target's tag becomes 12 and the alias
  // keeps the 11 set just before. setTag, in contrast, stays with the alias.
  alias->setControllerAndTag(&own, 12);
  EXPECT_EQ(plain->getController(), &own);
  EXPECT_EQ(plain->getTag(), 12);
  EXPECT_EQ(alias->getTag(), 11) << "the pair goes only to the target";

  // The chain is proxy, alias, plain. The walk goes on until it meets a value that forwards to
  // nothing.
  UValueProxy proxy(alias.get());
  EXPECT_EQ(proxy.getFinalTarget(), plain.get()) << "through the alias to the plain value";
  EXPECT_EQ(alias->getFinalTarget(), plain.get());
  EXPECT_EQ(UValueProxy().getFinalTarget(), nullptr);

  CmRef<CmObject> byName(ClassRegistry::createByName("UAliasValue"));
  ASSERT_TRUE(byName);
  EXPECT_EQ(static_cast<UAliasValue*>(byName.get())->getTarget(), nullptr);
  proxy.setTarget(nullptr);
  plain->setObject(nullptr, 0, false);
  alias->setObject(nullptr, 0, false);
}

TEST(UValueProxyTest, AliasAnnouncesItsEndAndForgetsATargetThatGoes) {
  auto* plain = new UIntValue(0, 10);
  auto* alias = new UAliasValue(plain);
  EXPECT_EQ(plain->getRefCount(), 2);
  {
    RecordingDependent watcher(alias);
    // Ends the alias, which lets go of its target and announces that as a change while the watcher
    // is still listening.
    alias->release();  // the alias's last reference: it releases the target on its way out
    EXPECT_EQ(watcher.count(1), 1);
    watcher.observed = nullptr;  // gone with the alias
  }
  EXPECT_EQ(plain->getRefCount(), 1);
  // The count goes to 2 here and back to 1 with the release, so the alias is the last holder when
  // the delete comes. It must drop its pointer without releasing.
  UAliasValue survivor(plain);
  plain->release();
  plain->setImmediateNotify(true);
  delete plain;
  EXPECT_EQ(survivor.getTarget(), nullptr);
}

// The selector is a proxy whose target is picked by the number in a second value. Adding three
// values gives that number a range of 0 to 2, and each added value is held by one reference.
TEST(UValueProxyTest, SelectorForwardsToTheChosenValue) {
  CmRef<UIntValue> values[3] = {CmRef<UIntValue>(new UIntValue(0, 10)), CmRef<UIntValue>(new UIntValue(0, 10)),
                                CmRef<UIntValue>(new UIntValue(0, 10))};
  UValueSelector selector;
  for (auto& value : values) selector.addValue(value.get());
  EXPECT_EQ(values[2]->getRefCount(), 2);
  EXPECT_EQ(selector.getSelector()->getMax(), 2);
  EXPECT_EQ(selector.getTarget(), nullptr) << "nothing chosen yet";
  // The choice is made when the selecting value announces its change, so immediate delivery lets
  // the new target be checked on the next line.
  selector.getSelector()->setImmediateNotify(true);
  selector.getSelector()->setValue(2);
  EXPECT_EQ(selector.getTarget(), values[2].get());
  selector.setValue(8);
  EXPECT_EQ(values[2]->getValue(), 8);

  {
    CmRef<CmObject> copy(selector.clone());
    auto* twin = static_cast<UValueSelector*>(copy.get());
    EXPECT_EQ(twin->getSelector(), selector.getSelector()) << "one selector shared";
    // One reference is the test's and one comes from each of the two selectors' lists. Neither has
    // this value as its target yet.
    EXPECT_EQ(values[0]->getRefCount(), 3);
    selector.getSelector()->setValue(0);
    EXPECT_EQ(twin->getTarget(), values[0].get()) << "the copy follows the shared selector too";
  }
  EXPECT_EQ(values[0]->getRefCount(), 3) << "the copy's references went with it; the target's stays";

  selector.getSelector()->setMax(9);  // a range widened from outside
  // The range allows 5 but there are three values, so the number picks nothing. The target is
  // dropped, and with it one reference: the test's and the list's remain.
  selector.getSelector()->setValue(5);
  EXPECT_EQ(selector.getTarget(), nullptr);
  EXPECT_EQ(values[0]->getRefCount(), 2);
}

// A proxy whose chain is whatever the test says it is, closed loops included.
class ForcedChainProxy : public UValueProxy {
 public:
  // The pointer is handed out as it is, with no reference counted and no check for loops, which is
  // how a closed chain can be built at all.
  UValue* getTarget() const override { return forced; }
  UValue* forced = nullptr;
};

// A new target is followed to the end of its chain first, and if the chain comes back to the proxy
// the old target stays. Here alias leads to second, second to first and first to plain, so
// pointing first at alias would close the circle.
TEST(UValueProxyTest, LoopsOfProxiesAreRefusedOrEndTheWalk) {
  CmRef<UIntValue> plain(new UIntValue(0, 10));
  UValueProxy first(plain.get());
  UValueProxy second(&first);
  UAliasValue alias(&second);
  first.setTarget(&alias);
  EXPECT_EQ(first.getTarget(), plain.get()) << "the chain would lead back to the proxy";
  first.setTarget(&first);
  EXPECT_EQ(first.getTarget(), plain.get());
  second.setTarget(&alias);
  EXPECT_EQ(second.getTarget(), &first);
  alias.setTarget(&alias);
  EXPECT_EQ(alias.getTarget(), &second);
  UWeakValueProxy weak(&alias);
  EXPECT_EQ(weak.getFinalTarget(), plain.get());
  // The weak proxy is one more link in front of the alias. Holding no reference doesn't exempt it
  // from the check.
  first.setTarget(&weak);
  EXPECT_EQ(first.getTarget(), plain.get());

  ForcedChainProxy one;
  ForcedChainProxy two;
  one.forced = &two;
  two.forced = &one;
  // one leads to two and two back to one, so no plain value is ever reached. The walk has to
  // notice this, stop and answer null.
  EXPECT_EQ(one.getFinalTarget(), nullptr);
  UValueProxy outside(&one);
  EXPECT_EQ(outside.getTarget(), &one) << "a loop that does not pass through the proxy is no reason to refuse";
  EXPECT_EQ(outside.getFinalTarget(), nullptr);
  outside.setTarget(nullptr);
}

class NamedController : public FControllerInterface {
 public:
  // Gives the same value for any name, so the test can tell by address that the call got here.
  UValue* findValue(const char*) override { return &value; }
  // Returns null on purpose: with no target the forwarder hands back the view it was given, so the
  // two answers can't be confused.
  UView* viewCreated(UView*, CmObject*) override { return nullptr; }
  UValue value;
};

TEST(UValueProxyTest, ForwarderPassesToItsTargetOrAnswersDefaults) {
  FControllerForwarder forwarder;
  // A made-up address that is only passed along and compared; there is no view behind it to be
  // used.
  auto* view = reinterpret_cast<UView*>(0x1000);
  EXPECT_EQ(forwarder.findValue("x"), nullptr);
  EXPECT_EQ(forwarder.viewCreated(view, nullptr), view);
  EXPECT_EQ(forwarder.findController("x"), nullptr);
  EXPECT_FALSE(forwarder.testCondition("x"));
  NamedController target;
  forwarder.setTarget(&target);
  EXPECT_EQ(forwarder.findValue("x"), &target.value);
  EXPECT_EQ(forwarder.viewCreated(view, nullptr), nullptr);
  // The target has no extension of its own to offer, so null comes back although a target is set.
  EXPECT_EQ(forwarder.getExtension(), nullptr);
  // A copy points at the same target and doesn't make a second one.
  FControllerForwarder copy(forwarder);
  EXPECT_EQ(copy.getTarget(), &target);
}

}  // namespace
}  // namespace values_test
