// The solo manager over fake solo items: solos mute the others and give their mutes back,
// mutes during a solo unsolo, solo defeat, groups and links, the commands and the indicators.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "host/PSoloManager.h"

namespace {

// A channel that takes every state it is given.
struct Channel final : PSoloItem {
  explicit Channel(std::string name) : name(std::move(name)) {}
  bool setMute(bool on) override {
    calls.push_back(name + (on ? " mute" : " unmute"));
    return on;
  }
  bool setSolo(bool on) override { return on; }
  std::string name;
  // One log for all channels, so it keeps the order of calls between them. Being static it
  // outlives each test, and SetUp has to empty it.
  static inline std::vector<std::string> calls;
};

struct SoloFixture : ::testing::Test {
  void SetUp() override {
    manager().clear();
    Channel::calls.clear();
    for (Channel* c : {&a, &b, &c}) manager().addItem(c);
  }
  // The manager outlives the fixture but holds pointers to its channels, so they must be taken out
  // before the fixture is destroyed.
  void TearDown() override { manager().clear(); }
  static PSoloManager& manager() { return PSoloManager::instance(); }
  bool soloOn() { return manager().getSoloIndicator().getValue() != 0; }
  bool muteOn() { return manager().getMuteIndicator().getValue() != 0; }
  // Sends a command straight to the manager, without the command manager. The result is 1 for a
  // command it knows, 0 for a foreign one and -1 if the message has no action.
  static int32_t command(const char* name, const char* message = "Interpret") {
    GAction action(PSoloManager::kCategory, name);
    FMessage m(message);
    // The action is on the stack, so the message must not take it over. It is declared before the
    // message and so outlives it.
    m.setObject("Action", &action, false);
    return manager().handleMessage(m);
  }
  Channel a{"A"}, b{"B"}, c{"C"};
};

TEST_F(SoloFixture, WithoutItemsTheCommandsLeaveBothIndicatorsOff) {
  manager().clear();
  EXPECT_EQ(command(PSoloManager::kDeactivateAllSolo), 1);
  EXPECT_EQ(command(PSoloManager::kUnmuteAll), 1);
  EXPECT_FALSE(soloOn());
  EXPECT_FALSE(muteOn());
  // "CanInterpret" only asks whether the command is known, and the answer is yes even with no
  // items.
  EXPECT_EQ(command(PSoloManager::kUnmuteAll, "CanInterpret"), 1);
  EXPECT_EQ(command("Undo"), 0);
  FMessage noAction("Interpret");
  EXPECT_EQ(manager().handleMessage(noAction), -1);
}

TEST_F(SoloFixture, SoloingOneMutesTheOthersAndDeactivatingGivesTheirMutesBack) {
  manager().setMute(&b, true);  // muted before the solo
  EXPECT_TRUE(muteOn());
  manager().setSolo(&a, true, PSoloManager::kDefault);
  EXPECT_TRUE(a.isSoloed());
  EXPECT_FALSE(a.isMuted());
  EXPECT_TRUE(b.isMuted());
  EXPECT_TRUE(c.isMuted());
  EXPECT_EQ(manager().getSoloCount(), 1);
  EXPECT_TRUE(soloOn());

  // Through the indicator, as its button would.
  manager().getSoloIndicator().setValueEx(0, true);
  EXPECT_FALSE(a.isSoloed());
  EXPECT_TRUE(b.isMuted());
  EXPECT_FALSE(c.isMuted());
  EXPECT_FALSE(soloOn());

  // "Unmute All" with no solo active.
  command(PSoloManager::kUnmuteAll);
  EXPECT_FALSE(b.isMuted());
  EXPECT_FALSE(muteOn());
}

TEST_F(SoloFixture, MutingDuringASoloUnsolosAndUnmutingSolos) {
  manager().setSolo(&a, true, PSoloManager::kNormal);
  manager().setMute(&c, false);  // unmuting C solos it beside A
  EXPECT_TRUE(c.isSoloed());
  EXPECT_FALSE(c.isMuted());
  EXPECT_TRUE(b.isMuted());
  manager().setMute(&a, true);  // muting A unsolos it
  EXPECT_FALSE(a.isSoloed());
  EXPECT_TRUE(a.isMuted());
  EXPECT_TRUE(c.isSoloed());
  // A was muted by hand, but during the solo, so that mute is not one to be given back: all three
  // end up unmuted.
  manager().deactivateAllSolo();
  EXPECT_FALSE(a.isMuted() || b.isMuted() || c.isMuted());
}

TEST_F(SoloFixture, SoloDefeatKeepsAnItemUnmutedAndTakingItBackMutesIt) {
  // This mode only sets the flag and solos nothing, which is why the count below is 1 with A
  // soloed.
  manager().setSolo(&c, true, PSoloManager::kSoloDefeatMode);
  EXPECT_TRUE(c.hasFlag(PSoloItem::kSoloDefeat));
  manager().setSolo(&a, true, PSoloManager::kNormal);
  EXPECT_TRUE(b.isMuted());
  EXPECT_FALSE(c.isMuted());
  // With the flag gone C is an ordinary channel again, and as A's solo still stands it is muted at
  // once.
  manager().setSolo(&c, false, PSoloManager::kSoloDefeatMode);
  EXPECT_TRUE(c.isMuted());
  EXPECT_FALSE(c.isSoloed());
  EXPECT_TRUE(a.isSoloed());  // the solo itself stands
  EXPECT_EQ(manager().getSoloCount(), 1);
  manager().deactivateAllSolo();
  EXPECT_FALSE(c.isMuted());
}

TEST_F(SoloFixture, ExclusiveSoloGroupsAndLinksCarryTheSoloAlong) {
  // The group is a local of this test and the channels only point to it, so the pointers are set
  // back to null below, before it goes.
  std::vector<PSoloItem*> group{&a, &b};
  a.group = &group;
  b.group = &group;
  // A link entered only on C's upstream side does not carry A's solo to C. The downstream entry on
  // A, made further below, does.
  c.upstream.push_back(&a);
  manager().setSolo(&a, true, PSoloManager::kNormal);
  EXPECT_TRUE(b.isSoloed());  // its group
  EXPECT_FALSE(c.isSoloed());
  EXPECT_TRUE(c.isMuted());

  manager().deactivateAllSolo();
  a.group = b.group = nullptr;
  a.downstream.push_back(&c);  // a feeds c
  manager().setSolo(&a, true, PSoloManager::kNormal);
  EXPECT_TRUE(c.isSoloed());
  EXPECT_TRUE(b.isMuted());
  // An exclusive solo first ends the others, including C, which was soloed only along with A. Just
  // B is left, so the count is 1.
  manager().setSolo(&b, true, PSoloManager::kExclusive);
  EXPECT_TRUE(b.isSoloed());
  EXPECT_FALSE(a.isSoloed());
  EXPECT_FALSE(c.isSoloed());
  EXPECT_TRUE(a.isMuted() && c.isMuted());
  EXPECT_EQ(manager().getSoloCount(), 1);
}

TEST(SoloManagerStartUp, RegistersItsCommandsHandlerAndInterface) {
  ASSERT_TRUE(PSoloManager::startUp());
  GCommandManager& commands = GCommandManager::instance();
  // Kept as a reference, so that the last search sees the list as it is after shutDown.
  const auto& handlers = commands.handlers();
  EXPECT_NE(std::find(handlers.begin(), handlers.end(), &PSoloManager::instance()), handlers.end());
  // The lookup must give the interface of the one manager and not a new object.
  IUnknown* face = createInstanceForUid(IID_ISoloManager);
  ASSERT_EQ(face, PSoloManager::instance().getInterface());
  EXPECT_EQ(PSoloManager::instance().getInterface()->getDefaultMode(), PSoloManager::kNormal);
  PSoloManager::shutDown();
  EXPECT_EQ(std::find(handlers.begin(), handlers.end(), &PSoloManager::instance()), handlers.end());
}

}  // namespace
