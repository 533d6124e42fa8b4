// UTextEditController: the controller a skin pairs with the text stream viewer. Its values
// "openFile" and "saveFile" open a text file into the viewer and save the viewed text under
// another name; it keeps its window's title on the file name and makes the viewer, inside a
// scroll view, when the skin asks for the custom view "editView". User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/views/values/FValueTable.h"

class FFileType;
class FPath;
class FStream;
class UTextStreamViewer;

class UTextEditController : public FController {
  CM_CLASS_NAME_OPERATIONS(UTextEditController, FController)

 public:
  enum Tag : int32_t { kOpenFile = 0, kSaveFile = 1 };
  static constexpr const char* kEditViewName = "editView";
  // Both bars, a two-pixel border, the content covering the client.
  static constexpr int32_t kEditScrollStyle = 0x93;

  // The process's "Text File" type: "TXT " (with its padding blank), extension "txt".
  static const FFileType& textFileType();

  // The stream (may be null) is retained.
  explicit UTextEditController(FStream* stream = nullptr);
  ~UTextEditController() override;

  // Also the viewer's; the title follows.
  void setStream(FStream* stream);
  FStream* getStream() const { return stream; }
  UTextStreamViewer* getViewer() const { return viewer; }
  CmLinkedList& getFileTypes() { return fileTypes; }
  // The window of this controller is titled `name`, else the stream's file name, else "Untitled".
  void updateTitle(const char* name);

  // Opens the chosen file into the viewer.
  void openFile();
  // Copies the viewed stream into a new file at the chosen path; a file that cannot be made or
  // written is reported and leaves the title alone. Nothing without a stream.
  void saveFile();
  // Writes the stream to the path; false with the file system's message in `problem`.
  bool saveTo(FPath& path, CmStr& problem);

  UValue* findValue(const char* name) override { return values.findValue(name); }
  int32_t handleMessage(FMessage& message) override;
  void update(CmObject* changedObject, int32_t code) override;
  // The node's "name" and "size" ("left,top,right,bottom") pick the custom view.
  UView* createView(CmObject* node, void* extra) override;
  // For "editView": a viewer of the stream inside a scroll view; null for any other name.
  UView* createCustomView(const char* name, const URectCoords& frame);

  FValueTable& getValues() { return values; }

 private:
  FValueTable values;
  FStream* stream = nullptr;              // counted
  UTextStreamViewer* viewer = nullptr;    // in the view tree, not counted
  CmLinkedList fileTypes;
};
