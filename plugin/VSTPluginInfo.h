// VSTPluginInfo: the edition a built library presents ("vstpluginfo.xml"): its VST id, names,
// skin variant, help file, COM class ids, default outputs, tuning centre and web links.
#pragma once

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FUID.h"

class FNPath;
class WebLink;

class VSTPluginInfo : public CmObject {
  CM_DECLARE_CLASS(VSTPluginInfo, CmObject)

 public:
  static constexpr const char* kFileName = "vstpluginfo.xml";

  VSTPluginInfo();
  // Every member; the lists element by element (their objects are cloned).
  VSTPluginInfo(const VSTPluginInfo& other) = default;
  ~VSTPluginInfo() override = default;

  // Keys missing from the set leave numbers and ids alone and make texts empty; objects of the
  // wrong class in the lists are dropped.
  bool loadAttributes(FAttributes& attributes) override;
  bool storeAttributes(FAttributes& attributes) const override;

  // Reads the file from `folder`, else from the first direct sub-folder (in the file system's
  // order) that holds it. False, every member unchanged, when none is found or it does not parse.
  bool loadPluginInfo(const FNPath& folder);

  // The first link with exactly this title (borrowed), or null.
  WebLink* findLink(const char* title) const;

  int32_t uniqueID = 0;
  CmCharString effectName;
  CmCharString effectAppName;
  CmCharString skinDefine;
  CmCharString helpFileName;
  int32_t numMonoOutputs = -1;
  int32_t numStereoOutputs = -1;
  int32_t num51Outputs = -1;
  double masterTuneCenterHz = 440.0;
  int32_t defaultCategory = -1;
  int32_t receiveMidiCC = 1;
  FUID classId;
  FUID editorClassId;
  CmCharString menuTitle;
  CmArray links;                // WebLink, owned
  CmArray monoOutputNames;      // CmString, owned
  CmArray stereoOutputNames;    // CmString, owned
  CmArray surroundOutputNames;  // CmString, owned
  bool loaded = false;
};
