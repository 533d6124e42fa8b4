/*
 * Copies a program's navigation between the record and the first four doubles of its value block
 * 0, in the order scrollX, scrollY, zoomX, zoomY, which reading and writing must share.
 */
#include "editor/views/ProgramNavigation.h"

#include "engine/model/ProgramNode.h"

NavigationState programNavigation(const ProgramNode* program) {
  NavigationState state;
  if (!program) return state;
  const double* block = program->valueBlocks[0];
  state.scrollX = block[0];
  state.scrollY = block[1];
  state.zoomX = block[2];
  state.zoomY = block[3];
  return state;
}

void storeProgramNavigation(ProgramNode* program, const NavigationState& state) {
  if (!program) return;
  double* block = program->valueBlocks[0];
  block[0] = state.scrollX;
  block[1] = state.scrollY;
  block[2] = state.zoomX;
  block[3] = state.zoomY;
}
