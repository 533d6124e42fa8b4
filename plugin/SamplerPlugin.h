// SamplerPlugin: what every instrument instance of one process shares: the instance count, the
// preset store and the first instance's start-up; the output pins, the parameters' texts and the
// host's capability questions as the plug-in answers them.
#pragma once

#include "plugin/PluginIdentity.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstSystemHelpers.h"

class VstPresetStore;

class SamplerPlugin : public SamplerInstrument, public IVstPluginIdentity {
 public:
  SamplerPlugin(audioMasterCallback audioMaster, int32_t programs, int32_t parameters, const PluginIdentity& identity);
  ~SamplerPlugin() override;

  void open() override;
  void getParameterLabel(int32_t index, char* label) override;
  void getParameterName(int32_t index, char* text) override;
  bool string2parameter(int32_t index, char* text) override;
  bool getParameterProperties(int32_t, VstParameterProperties*) override { return false; }
  bool getOutputProperties(int32_t index, VstPinProperties* properties) override;
  bool getProductString(char* text) override;
  int32_t canDo(char* text) override;
  bool hasMidiProgramsChanged(int32_t channel) override { return SamplerInstrument::hasMidiProgramsChanged(channel); }
  bool acceptsProgramId(int32_t id) override;
  bool acceptsBankId(int32_t id) override;
  virtual void registerPresetCategories();

  // IVstPluginIdentity
  bool getProductName(char* text64) override;
  bool getModulePath(char* buffer1024) override;

  static int32_t instanceCount();
  // Names the store and registers its categories with their item creators, as every instance's
  // store is registered (also for a store read on its own).
  static void registerCategoriesOf(VstPresetStore& store);

 protected:
  PluginIdentity identity;

 private:
  // "controllers.ini" in the product's user data folder into the process-wide map.
  void openControllerMap();
  bool presetsOpened = false;
  bool controllerMapOpened = false;
};
