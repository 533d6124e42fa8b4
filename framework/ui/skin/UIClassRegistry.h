// The view and control classes a skin may name by name: a "view" element whose name is no
// template, and a "control" element's "class". Each registry is one process-wide list in
// registration order; start-up hooks fill it before any skin is built, and it lives until the
// process ends. User-interface thread only.
#pragma once

#include "framework/core/CmIList.h"
#include "framework/core/CmStr.h"

class FControllerInterface;
class UIDescriptionNode;
class UView;

// A new view with one reference for the caller, or null.
using UIClassCreator = UView* (*)(UIDescriptionNode& node, FControllerInterface* controller);

class UViewClass : public CmILink {
  CM_DECLARE_CLASS_NAME(UViewClass, CmILink)

 public:
  UViewClass() = default;
  UViewClass(const char* className, UIClassCreator classCreator);

  // Appends an entry; a name registered before stays first.
  static void registerClass(const char* name, UIClassCreator creator);
  static bool isRegistered(const char* name);
  // The creator of the first entry of that name, or null.
  static UIClassCreator find(const char* name);

  CmStr name;
  UIClassCreator creator = nullptr;
};

class UControlClass : public CmILink {
  CM_DECLARE_CLASS_NAME(UControlClass, CmILink)

 public:
  UControlClass() = default;
  UControlClass(const char* className, UIClassCreator classCreator);

  static void registerClass(const char* name, UIClassCreator creator);
  static bool isRegistered(const char* name);
  static UIClassCreator find(const char* name);

  CmStr name;
  UIClassCreator creator = nullptr;
};
