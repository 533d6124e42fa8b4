// The editor's trackball on the real player: the view the skin's "trackBall" gets, its bend and
// second input reaching the engine at the next block, and the engine's bend shown back where the
// ball was put.
#include <gtest/gtest.h>

#include "editor/VarnixEditor.h"
#include "editor/views/CTrackBallView.h"
#include "engine/voice/SamplerEngine.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

TEST(VarnixEditorTrackball, TheBallBendsTheCurrentPartAndTheEngineShowsItBack) {
  instrument_fixture::Instrument player;
  auto* editor = dynamic_cast<VarnixEditor*>(player.instrument->getEditor());
  ASSERT_NE(editor, nullptr);
  editor->initialize();
  player.instrument->setCurrentPart(2);

  UViewElement element(URectCoords{600, 380, 660, 440}, "trackBall");
  auto* ball = dynamic_cast<CTrackBallView*>(editor->createView(&element, nullptr));
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->getFrame().left, 600);
  EXPECT_FLOAT_EQ(ball->getWheelStep(), 0.05f);
  EXPECT_EQ(editor->createView(&element, nullptr), nullptr);  // one ball per window

  struct Case {
    double posX, posY;
    int32_t bend;  // the 14-bit value the engine gets
    int32_t input;
  };
  const Case cases[] = {{0.0, 1.0, 0, 0}, {0.5, 0.5, 8192, 63}, {1.0, 0.0, 16383, 127}};
  SamplerEngine* engine = player.instrument->getEngine();
  for (const Case& c : cases) {
    ball->setPosX(c.posX);
    ball->setPosY(c.posY);
    editor->valueChanged(ball);
    player.render(1);
    EXPECT_DOUBLE_EQ(engine->channelPitchBends[2], c.bend / 8192.0 - 1.0) << c.posX;
    EXPECT_EQ(engine->getTrackballInput(2), c.input) << c.posY;
    // The engine's notices come back through the editor's ring to the ball.
    ball->setPosX(0.5);
    ball->setPosY(0.5);
    editor->drainInstrumentEvents();
    EXPECT_NEAR(ball->getPosX(), c.bend / 16384.0, 1e-6) << c.posX;
    EXPECT_NEAR(ball->getPosY(), 1.0 - c.input / 127.0, 1e-6) << c.posY;
  }
  // Another part's bends leave the ball alone, and another ball tells the engine nothing.
  CTrackBallView stranger(URectCoords{0, 0, 50, 50}, editor, 0, nullptr, nullptr);
  stranger.setPosX(0.0);
  editor->valueChanged(&stranger);
  player.render(1);
  EXPECT_DOUBLE_EQ(engine->channelPitchBends[2], 16383 / 8192.0 - 1.0);
  ball->release();
  editor->resetViews();
}

}  // namespace
