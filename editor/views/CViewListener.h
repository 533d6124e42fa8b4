// The root of the faces through which the instrument's value views tell their listener what the
// user did; each view kind names its own face (the keyboard's, the trackball's …) on this one,
// so a value view keeps its listener without knowing which.
#pragma once

class CViewListener {
 public:
  virtual ~CViewListener() = default;
};
