// The marks the keyboard shows for a program: its key-switch keys numbered 1, 2, 3 … and its
// key-switch reset keys -1, -2, -3 … in key order, 0 elsewhere.
#pragma once

#include <cstdint>

class ProgramNode;

// Without a program every mark is 0.
void collectKeyMarks(const ProgramNode* program, int8_t marks[128]);
