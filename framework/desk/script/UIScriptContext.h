// Scripts of the skin: the one UI script context with the globals scripts reach ("port",
// "scheme", "skin", "alert", "console", "view", "theApp"), scripts run for a view, the view a
// script draws, and the executor that runs a script on a skin event. Nothing here exists until
// `ensureUIScriptContext` finds an engine; the plug-in never asks.
#pragma once

#include <cstdint>

#include "framework/ui/skin/UIEventCollection.h"
#include "framework/desk/script/FScript.h"
#include "framework/ui/views/tree/UView.h"

class USDrawDevice;
class USView;

class UIScriptContext : public FScriptContext {
  CM_CLASS_NAME_OPERATIONS(UIScriptContext, FScriptContext)

 public:
  // The first one constructed is the shared one until it is destroyed.
  explicit UIScriptContext(IScriptContext* engineContext);
  ~UIScriptContext() override;
  static UIScriptContext* getShared();

  // Hands the engine its globals, the classes scripts may make and "DebugPrint"; true.
  bool registerGlobals();
  // "port" draws on the view and "view" names it; null (or anything but a view) unbinds them.
  void setView(CmObject* view);
  USDrawDevice* getPort() const { return port; }
  USView* getViewObject() const { return viewObject; }

 private:
  USDrawDevice* port = nullptr;  // the engine's
  USView* viewObject = nullptr;  // the engine's
};

// Whether the shared UI script context exists, making it (and the engine registry) on first call.
bool ensureUIScriptContext();
// The application's shut-down: the shared context goes, then the engine registry.
void destroyUIScriptContext();

class UIScript : public FScript {
  CM_CLASS_NAME_OPERATIONS(UIScript, FScript)

 public:
  // A handle of the shared UI script context.
  explicit UIScript(uint32_t handle);
  // Runs with "view" and "port" bound to the view for the run only.
  bool runForView(UView* view);
};

// A view drawn by a script, under its subviews.
class UGraphicsView : public UView {
  CM_CLASS_NAME_OPERATIONS(UGraphicsView, UView)

 public:
  // Holds a reference to the script (null draws only the subviews).
  UGraphicsView(const URectCoords& frame, const char* name, UIScript* script);
  UGraphicsView(const UGraphicsView&) = delete;
  ~UGraphicsView() override;
  CmObject* clone() const override { return nullptr; }
  bool draw(const URectCoords& update) override;
  UIScript* getScript() const { return script; }

 private:
  UIScript* script;
};

// Runs a script for its view when a skin event starts it.
class UIScriptExecutor : public UIEventHandler {
  CM_CLASS_NAME_OPERATIONS(UIScriptExecutor, UIEventHandler)

 public:
  // Holds a reference to the script; the view is borrowed (its record goes with it).
  UIScriptExecutor(UIScript* script, UView* view);
  UIScriptExecutor(const UIScriptExecutor&) = delete;
  ~UIScriptExecutor() override;
  CmObject* clone() const override { return nullptr; }
  void start() override;
  UIScript* getScript() const { return script; }

 private:
  UIScript* script;
  UView* view;
};

// The description's script compiler and runner, the "graphics" view maker and the event binder
// of "script:" and "inline:". Installed by a start-up hook; tests call it themselves.
void installUIScriptHooks();
