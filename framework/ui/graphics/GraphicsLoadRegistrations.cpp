// The start-up and shut-down hooks of the devices, bitmaps and image handlers.
#include "framework/core/FInitializer.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UPhysicalDrawDevice.h"
#include "framework/ui/graphics/UScreen.h"

namespace {

// The wrappers in this group answer true whatever their call did, so a failure inside one never
// reaches its hook.
bool bindBlending() {
  UPhysicalDrawDevice::bindBlendingFunctions();
  return true;
}
bool unbindBlending() {
  UPhysicalDrawDevice::unbindBlendingFunctions();
  return true;
}
bool startCodecHandlers() {
  GDIGraphicHandler::startUp();
  return true;
}
bool stopCodecHandlers() {
  GDIGraphicHandler::shutDown();
  return true;
}
bool registerBitmapFiles() {
  UBitmapFileHandler::registerHandler();
  return true;
}
bool deleteShared() {
  UOffscreen::deleteSharedBitmap();
  return true;
}
// Called for its effect alone: whatever `measuringDevice` answers is dropped here.
bool createMeasuring() {
  UOffscreen::measuringDevice();
  return true;
}
bool releaseMeasuring() {
  UOffscreen::releaseMeasuringDevice();
  return true;
}
bool releaseScratch() {
  UPhysicalDrawDevice::releaseScratchBitmaps();
  return true;
}

// Objects of one file are constructed from top to bottom, so the order of these lines is the order
// in which the hooks are made.
FPreInitializer blendingBinding(&bindBlending, "UBitmap", 0);
FPreInitializer codecStart(&startCodecHandlers, "GDIGraphicHandler", 0);
// The only start here without a matching terminator.
FPreInitializer bitmapFiles(&registerBitmapFiles, "UBitmapFileHandler", 0);
FInitializer measuringDevice(&createMeasuring, "UDrawDevice");
FTerminator codecStop(&stopCodecHandlers, "GDIGraphicHandler");
FTerminator blendingRelease(&unbindBlending, "UBitmap");
// This hook and the "UAlphaBlend" one have no start of their own; they only give back what was
// made in between.
FTerminator sharedOffscreenRelease(&deleteShared, "UOffscreen");
FTerminator measuringRelease(&releaseMeasuring, "UDrawDevice");
FTerminator scratchRelease(&releaseScratch, "UAlphaBlend");

}  // namespace
