// VsUserParamSet: the eight quick controls of a program, each with a target parameter, a
// name, an optional program node reference by name path and an optional response curve
// (XFadeEnvelope); their stream record 'VsQC'.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/model/XFadeEnvelope.h"
#include "support/VstPresetItem.h"

class ProgramNode;
class VstFileStream;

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

// Also the preset item of the store's "QuickControls" category, in the XML form below.
class VsUserParamSet : public VstPresetItem {
 public:
  static constexpr int32_t kCount = 8;
  static constexpr uint32_t kTag = 0x56735143;  // 'VsQC'
  static constexpr int32_t kVersion = 1;

  static constexpr const char* kClassName = "VsUserParamSet";

  VsUserParamSet() = default;
  VsUserParamSet(const VsUserParamSet&) = delete;
  VsUserParamSet& operator=(const VsUserParamSet&) = delete;
  ~VsUserParamSet() override = default;
  // A copy of the entries, without the listeners.
  VsUserParamSet* clone() const;
  // Takes the other set's entries (curves copied point by point); the listeners stay.
  void assignFrom(const VsUserParamSet& other);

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

  // The XML form: one "Param" element per control, then a "ParamCurve" (the curve's element
  // form) for a control with a curve and a target.
  const char* tagName() const override { return kClassName; }
  bool writeElements(VstXmlElementWriter& writer) const override;
  // One element of the XML form; false, and nothing changed, for elements of other names.
  bool readElement(const VstXmlElement& element) override;

  bool write(VstFileStream& stream) const;
  // False, with the set unchanged, for a record that does not start with 'VsQC'.
  bool read(VstFileStream& stream);

 private:
  void notify(int32_t index);

  VsUserParam params[kCount];
  std::vector<UserParamListener*> listeners;
};
