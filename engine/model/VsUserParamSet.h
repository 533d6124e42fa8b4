// VsUserParamSet: the eight quick controls of a program, each with a target parameter, a
// name, an optional program node reference by name path and an optional response curve
// (XFadeEnvelope); their stream record 'VsQC'.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class ProgramNode;
class VstFileStream;

// A curve of four points: keys 0..127, values 0..65535; curveIn shapes the rising parts,
// curveOut the falling ones. A quick control maps through its first two points.
class XFadeEnvelope {
 public:
  static constexpr int32_t kMaxPoints = 4;

  // The quick-control start: (0, 0) to (127, 65535), straight.
  void setTwoPoints();
  // The four default points, the start of a row curve.
  void setFourPoints();
  void copyFrom(const XFadeEnvelope& other) { *this = other; }

  // Position 0..1 to value 0..1 over the first two points, and back.
  double map(double position) const;
  double unmap(double value) const;
  // The curve sampled at keys 0..count-1 as 16-bit values.
  void render(uint16_t* table, int32_t count) const;

  uint8_t x[kMaxPoints] = {0, 0, 0, 127};
  uint16_t y[kMaxPoints] = {0, 0, 0, 65535};
  float curveIn = 0.0f;
  float curveOut = 0.0f;
  // The points the curve's user works with: 2 for a quick control, all 4 otherwise.
  int32_t pointCount = kMaxPoints;
};

// Told when a quick control's node reference changed.
class UserParamListener {
 public:
  virtual ~UserParamListener() = default;
  virtual void userParamChanged(int32_t index) = 0;
};

class VsUserParam {
 public:
  static constexpr int32_t kNameSize = 129;
  static constexpr int32_t kPatchSize = 1025;
  static constexpr uint16_t kDefaultType = 257;

  VsUserParam() = default;
  VsUserParam(const VsUserParam& other) { *this = other; }
  VsUserParam& operator=(const VsUserParam& other);
  ~VsUserParam() { delete curve; }

  int32_t target = -1;
  uint16_t type = kDefaultType;
  char name[kNameSize] = {};
  char patch[kPatchSize] = {};
  XFadeEnvelope* curve = nullptr;
  ProgramNode* patchNode = nullptr;
};

class VsUserParamSet {
 public:
  static constexpr int32_t kCount = 8;
  static constexpr uint32_t kTag = 0x56735143;  // 'VsQC'
  static constexpr int32_t kVersion = 1;

  VsUserParamSet() = default;
  virtual ~VsUserParamSet() = default;
  virtual const char* className() const { return "VsUserParamSet"; }
  VsUserParamSet* clone() const;

  void resetEntry(int32_t index);
  void resetAll();
  void setDefaults();
  void setName(int32_t index, const char* text);
  void setPatch(int32_t index, const char* text);
  VsUserParam* entry(int32_t index) { return index >= 0 && index < kCount ? &params[index] : nullptr; }
  const VsUserParam* entry(int32_t index) const { return index >= 0 && index < kCount ? &params[index] : nullptr; }
  XFadeEnvelope* curve(int32_t index, bool create);

  // Looks the patch text up below root; a text naming no node is emptied. Null root: the
  // controls only drop their nodes.
  void resolvePatch(int32_t index, ProgramNode* root);
  void resolvePatches(ProgramNode* root);
  // Rebuilds the patch texts of controls that point at the node or below it.
  void updatePatchNames(ProgramNode* node);

  void addListener(UserParamListener* listener);
  void removeListener(UserParamListener* listener);

  // The XML form: one "Param" element per control, then a "ParamCurve" for a control with a
  // curve and a target. The sink writes one element from its attribute names and values.
  using ElementSink = std::function<void(const char* name, int32_t count, const char* const* names,
                                         const char* const* values)>;
  void writeXml(const ElementSink& sink) const;
  // One element of the XML form; elements of other names are ignored.
  void readXmlElement(const char* name, int32_t count, const char* const* names, const char* const* values);

  bool write(VstFileStream& stream) const;
  // False, with the set unchanged, for a record that does not start with 'VsQC'.
  bool read(VstFileStream& stream);

 private:
  void notify(int32_t index);

  VsUserParam params[kCount];
  std::vector<UserParamListener*> listeners;
};
