// NavigationState: where a program's keyboard and keyzone map stand: the four positions 0..1 the
// navigation controller, the keyboard and the map exchange and the editor keeps per program.
#pragma once

struct NavigationState {
  double scrollX = 0.5;
  double scrollY = 0.5;
  double zoomX = 0.5;
  double zoomY = 0.5;
};
