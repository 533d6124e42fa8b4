// Where a program keeps its navigation: the first of its stored value blocks, so the state is
// saved and loaded with the program and a new folder inherits it.
#pragma once

#include "editor/views/NavigationState.h"

class ProgramNode;

// Without a program the record's defaults.
NavigationState programNavigation(const ProgramNode* program);
// Nothing without a program.
void storeProgramNavigation(ProgramNode* program, const NavigationState& state);
