// UControllerFacade: what the drawing layer asks of the platform controller. The controller
// installs itself when it is constructed; until then there is no controller, and each question
// gets the answer a missing controller gives.
#pragma once

class UControllerFacade {
 public:
  // The folder that holds this module (the plug-in library or the program), without a final
  // separator; the controller fills it at start-up.
  virtual const char* getModuleFolder() = 0;

  // The installed controller, or null while there is none.
  static UControllerFacade* get();
  // Null removes it. Answers the one installed before. The caller keeps it alive while it is
  // installed.
  static UControllerFacade* install(UControllerFacade* controller);

  // The module folder when a controller exists, else the folder of the running program.
  static const char* moduleFolderOrProgramFolder();

 protected:
  ~UControllerFacade() = default;
};
