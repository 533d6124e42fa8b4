// Value proxies (counting and weak) and the controller forwarder.
#include <gtest/gtest.h>

#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/views/values/UValueProxy.h"
#include "tests/framework/ui/views/ValuesFixture.h"

namespace values_test {
namespace {

TEST(UValueProxyTest, WithoutTargetAnswersLikeAPlainValue) {
  UValueProxy proxy;
  EXPECT_EQ(proxy.getValue(), 0);
  EXPECT_EQ(proxy.getMin(), 0);
  EXPECT_EQ(proxy.getMax(), 1);
  EXPECT_EQ(proxy.clamp(5), 0);
  EXPECT_EQ(text(proxy), "");
  EXPECT_FALSE(proxy.isEnabled());
  EXPECT_FALSE(proxy.asIValue()->resetToDefault());
  EXPECT_FLOAT_EQ(proxy.asIValue()->getValueFloat(), 0.0f);
  proxy.asIValue()->setValue(1);  // nothing happens
  EXPECT_EQ(proxy.getValue(), 0);
  EXPECT_EQ(proxy.getTarget(), nullptr);
}

TEST(UValueProxyTest, TargetIsShownAtOnceAndForwardedTo) {
  RecordingController controller;
  CmRef<UIntValue> target(new UIntValue(0, 10));
  target->setObject(&controller, 5, false);
  target->setValue(4);
  UValueProxy proxy;
  RecordingDependent dependent(&proxy);
  proxy.setTarget(target.get());
  EXPECT_EQ(dependent.count(1), 1) << "the exchange is announced at once";
  EXPECT_EQ(target->getRefCount(), 2);
  EXPECT_EQ(text(proxy), "4");
  EXPECT_EQ(proxy.getController(), &controller);
  EXPECT_EQ(proxy.getTag(), 5);

  proxy.asIValue()->setValue(7);
  EXPECT_EQ(target->getValue(), 7);
  ASSERT_EQ(controller.senders.size(), 1u);
  EXPECT_EQ(controller.senders[0], target.get()) << "only the target's controller is told";
  proxy.asIValue()->setNormalizedEx(1.0f, true);
  EXPECT_EQ(target->getValue(), 10);
  EXPECT_EQ(controller.senders.size(), 2u);

  target->setImmediateNotify(true);
  target->setValue(3);
  EXPECT_EQ(dependent.seen.back(), 3) << "the proxy's dependents follow the target";
  proxy.setTarget(nullptr);
  EXPECT_EQ(target->getRefCount(), 1);
  EXPECT_EQ(proxy.getController(), nullptr);
  target->setObject(nullptr, 0, false);
}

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

TEST(UValueProxyTest, SameTargetAnnouncesOnlyWhenBindingChanged) {
  RecordingController first;
  RecordingController second;
  CmRef<UIntValue> target(new UIntValue(0, 10));
  target->setObject(&first, 1, false);
  UValueProxy proxy(target.get());
  RecordingDependent dependent(&proxy);
  proxy.setTarget(target.get());
  EXPECT_TRUE(dependent.codes.empty());
  target->setObject(&second, 2, false);
  proxy.setTarget(target.get());
  EXPECT_EQ(dependent.count(1), 1);
  EXPECT_EQ(proxy.getController(), &second);
  EXPECT_EQ(proxy.getTag(), 2);

  proxy.setControllerBoth(&first, 3);
  EXPECT_EQ(target->getController(), &first);
  EXPECT_EQ(target->getTag(), 3);
  target->setObject(nullptr, 0, false);
  proxy.setObject(nullptr, 0, false);
}

TEST(UValueProxyTest, DestroyedTargetLeavesTheProxyEmpty) {
  auto* target = new UIntValue(0, 10);
  target->setValue(6);
  UValueProxy proxy(target);
  UWeakValueProxy weak(target);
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
  delete second;
  EXPECT_EQ(holder.getTarget(), nullptr);
  EXPECT_EQ(watcher.count(1), 1);
  EXPECT_EQ(text(holder), "");
}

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

TEST(UValueProxyTest, ProxyAsksTheTargetForFacesItLacks) {
  CmRef<UFloatValue> target(new UFloatValue(0, 1));
  UValueProxy proxy(target.get());
  IValuePrecision* precision = nullptr;
  ASSERT_EQ(proxy.queryInterface(IID_IValuePrecision, reinterpret_cast<void**>(&precision)), S_OK);
  precision->release();
  UValueProxy empty;
  EXPECT_EQ(empty.queryInterface(IID_IValuePrecision, reinterpret_cast<void**>(&precision)), E_NOINTERFACE);
}

class NamedController : public FControllerInterface {
 public:
  UValue* findValue(const char*) override { return &value; }
  UView* viewCreated(UView*, CmObject*) override { return nullptr; }
  UValue value;
};

TEST(UValueProxyTest, ForwarderPassesToItsTargetOrAnswersDefaults) {
  FControllerForwarder forwarder;
  auto* view = reinterpret_cast<UView*>(0x1000);
  EXPECT_EQ(forwarder.findValue("x"), nullptr);
  EXPECT_EQ(forwarder.viewCreated(view, nullptr), view);
  EXPECT_EQ(forwarder.findController("x"), nullptr);
  EXPECT_FALSE(forwarder.testCondition("x"));
  NamedController target;
  forwarder.setTarget(&target);
  EXPECT_EQ(forwarder.findValue("x"), &target.value);
  EXPECT_EQ(forwarder.viewCreated(view, nullptr), nullptr);
  EXPECT_EQ(forwarder.getExtension(), nullptr);
  FControllerForwarder copy(forwarder);
  EXPECT_EQ(copy.getTarget(), &target);
}

}  // namespace
}  // namespace values_test
