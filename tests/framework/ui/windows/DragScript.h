// A controller stand-in for tracking loops: each poll takes the next step of a script (a
// screen position, the modifiers, the buttons held and the tick count), so a drag runs without
// a real clock or a pump. Pointer moves the loop asks for are recorded and become the mouse position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/ui/graphics/UControllerFacade.h"

namespace drag_script {

struct Step {
  UPointCoords mouse;
  int32_t modifiers = 0;
  int32_t buttons = UControllerFacade::kPrimaryButton;
  uint32_t ticks = 0;
};

class DragController final : public UControllerFacade {
 public:
  DragController() { previous = UControllerFacade::install(this); }
  ~DragController() { UControllerFacade::install(previous); }
  DragController(const DragController&) = delete;
  DragController& operator=(const DragController&) = delete;

  const char* getModuleFolder() override { return "/"; }
  UPointCoords getMousePosition() override { return mouse; }
  void setMousePosition(UPointCoords point) override {
    mouse = point;
    pointerMoves.push_back(point);
  }
  int32_t getMouseButtons() override { return buttons; }
  int32_t getMouseEventButtons() override { return eventButtons; }
  int32_t getModifierKeys() override { return modifiers; }
  int32_t getCachedModifiers() override { return modifiers; }
  uint32_t getTickCount() override { return ticks; }
  UView* getFocusView() override { return focus; }
  void clearFocusView() override { focus = nullptr; }
  bool poll() override {
    ++polls;
    if (beforeStep) beforeStep(next);
    if (next >= steps.size()) {
      buttons = 0;
      return false;
    }
    const Step& step = steps[next++];
    mouse = step.mouse;
    modifiers = step.modifiers;
    buttons = step.buttons;
    ticks = step.ticks;
    return true;
  }

  std::vector<Step> steps;
  size_t next = 0;
  int32_t polls = 0;
  // Runs before each step is taken, with the index of the step.
  std::function<void(size_t)> beforeStep;
  UPointCoords mouse;
  int32_t modifiers = 0;
  int32_t buttons = kPrimaryButton;
  uint32_t ticks = 0;
  int32_t eventButtons = kPrimaryButton;
  UView* focus = nullptr;
  std::vector<UPointCoords> pointerMoves;

 private:
  UControllerFacade* previous = nullptr;
};

}  // namespace drag_script
