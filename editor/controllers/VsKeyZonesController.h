// VsKeyZonesController: the editor's "keyzones" controller. It owns the navigation of the keyzone
// page, makes the keyzone map for the skin (once per window) and the macro page's overview, keeps
// the map, the editor's keyboard and the current program's stored navigation in step, and
// remembers the map's pattern fill in the settings.
#pragma once

#include <cstdint>

#include "editor/controllers/VsEditorController.h"
#include "editor/views/NavigationState.h"

class KeyboardViewBase;
class KeyzoneMapView;
class KeyzoneOverviewView;
class ProgramNode;
class VsNavigation;
class Zone;

class VsKeyZonesController : public VsEditorController {
 public:
  CM_CLASS_NAME_OPERATIONS(VsKeyZonesController, VsEditorController)
  CmObject* clone() const override { return new VsKeyZonesController(*this); }

  explicit VsKeyZonesController(VarnixEditor* editor);
  // Shares the navigation (a reference of its own) and makes no view.
  VsKeyZonesController(const VsKeyZonesController& other);
  ~VsKeyZonesController() override;

  VsNavigation* getNavigation() const { return navigation; }
  KeyzoneMapView* getKeyzoneView() const { return keyzoneView; }
  // The editor's keyboard, which follows the navigation's horizontal part while it lives; null
  // forgets it.
  void setKeyboard(KeyboardViewBase* view);
  KeyboardViewBase* getKeyboard() const { return keyboard; }
  // The macro page's zone strip, which stands over the keyboard and lays its keys out as the
  // keyboard does while both live; null when there is none.
  KeyzoneOverviewView* getOverview() const { return overview; }

  // The current program's stored state into the navigation, which passes it on.
  void applyProgramNavigation();

  // ---- What the editor forwards to the map; nothing without one ----
  void setLocked(bool on);
  void setPatternFill(bool on);
  void redraw();
  void centerOn(ProgramNode* program, Zone* zone);
  void moveSelected(int32_t keyOffset, int32_t velocityOffset, bool moveRoot);
  void resizeSelected(int32_t lowKeyDelta, int32_t highKeyDelta, int32_t lowVelocityDelta, int32_t highVelocityDelta);
  bool wheel(const UPointCoords& where, float distance);

  // ---- The skin's lookups ----
  UValue* findValue(const char* name) override;
  FControllerInterface* findController(const char* name) override;
  UView* createView(CmObject* node, void* extra) override;

  void update(CmObject* sender, int32_t code) override;

 private:
  // The navigation's change: the x scroll's reach from the zoom, then the state to the views and
  // the program.
  void applyNavigation();
  // The strip takes the keyboard's key layout.
  void alignOverview();
  ProgramNode* currentProgram() const;

  VsNavigation* navigation = nullptr;
  KeyzoneMapView* keyzoneView = nullptr;
  KeyboardViewBase* keyboard = nullptr;
  KeyzoneOverviewView* overview = nullptr;  // the newest strip made; not owned
  bool patternFill = true;
};
