/*
 * Ties two command values and a text viewer to one counted stream. Raising a command value to 1 or
 * more arrives as a notice, which runs a file selector and then opens a file or saves a copy.
 * After construction the stream changes in a single method, which also passes it to the viewer and
 * renews the window title. The viewer belongs to the view tree, so the controller keeps a plain
 * pointer to it and must drop that pointer when the viewer reports its destruction.
 */
#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/widgets/UTextEditController.h"

#include "framework/core/FMessage.h"
#include "framework/core/FStream.h"
#include "framework/runtime/FFileStream.h"
#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UCustomViewNode.h"
#include "framework/ui/widgets/UTextStreamViewer.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/desktop/UFileSelector.h"

namespace {

constexpr int32_t kTextEditOpenMode = FFileSystem::kRead | FFileSystem::kShareRead;
constexpr int32_t kTextEditCreateMode = FFileSystem::kRead | FFileSystem::kWrite | FFileSystem::kShareRead;

// The first path the user chose in a selector of the mode, or null; the selector keeps it.
FPath* textEditChoose(UFileSelector& selector) { return selector.run() > 0 ? selector.getResult(0) : nullptr; }

}  // namespace

const FFileType& UTextEditController::textFileType() {
  static const FFileType type("Text File", "TXT ", "txt", "txt", nullptr, nullptr);
  return type;
}

UTextEditController::UTextEditController(FStream* initial) : stream(initial) {
  if (stream) stream->addRef();
  values.addBoolValue(this, kOpenFile, "openFile");
  values.addBoolValue(this, kSaveFile, "saveFile");
  fileTypes.setOwnership(1);
  fileTypes.append(new FFileType(textFileType()));
}

UTextEditController::~UTextEditController() {
  // The viewer may outlive the controller and would otherwise notify a destroyed object.
  if (viewer) viewer->removeDependent(this);
  if (stream) stream->release();
}

void UTextEditController::setStream(FStream* newStream) {
  // The new stream is retained before the old one is released, so setting the stream that is
  // already held cannot destroy it.
  if (newStream) newStream->addRef();
  if (stream) stream->release();
  stream = newStream;
  if (viewer) viewer->setStream(stream);
  updateTitle(nullptr);
}

void UTextEditController::updateTitle(const char* name) {
  UDesktop* desktop = UDesktop::getDesktop();
  UWindow* window = desktop ? desktop->findWindowByController(this) : nullptr;
  if (!window) return;
  CmStr title;
  if (name) {
    title = name;
  } else if (auto* file = dynamic_cast<FFileStream*>(stream); file && file->getPath()) {
    title = file->getPath()->getName();
  } else {
    title = "Untitled";
  }
  window->setTitle(title.text());
}

int32_t UTextEditController::handleMessage(FMessage& message) {
  if (message.isMessage("Before Open")) {
    // The constructor sets no title, so a stream given there gets its name shown here.
    updateTitle(nullptr);
    return 1;
  }
  return 0;
}

void UTextEditController::update(CmObject* changedObject, int32_t code) {
  if (changedObject && changedObject == viewer && code == UView::kDestroyed) {
    // The link goes too: the dependency table would otherwise tell this controller about
    // whatever object comes to live at the viewer's address.
    viewer->removeDependent(this);
    viewer = nullptr;
    return;
  }
  auto* value = dynamic_cast<UValue*>(changedObject);
  // A value falling back to 0 also sends a notice; the test keeps that from running the command
  // again.
  if (!value || value->getValue() < 1) return;
  if (value->getTag() == kOpenFile) openFile();
  if (value->getTag() == kSaveFile) saveFile();
}

void UTextEditController::openFile() {
  UFileSelector selector(UFileSelector::kOpen, ITranslator::get().translate("Open File"),
                         fileTypes.isEmpty() ? nullptr : &fileTypes, 0, nullptr);
  // The path belongs to the selector, so it may be used only while the selector is in scope.
  FPath* path = textEditChoose(selector);
  if (!path) return;
  FStream* opened = FNFileSystem::instance()->openStream(*path, kTextEditOpenMode, nullptr);
  // A failed open leaves the present stream, viewer and title as they were.
  if (!opened) return;
  setStream(opened);
  // setStream took its own reference, so the one that came with the open call is given back.
  opened->release();
}

void UTextEditController::saveFile() {
  if (!stream) return;
  UFileSelector selector(UFileSelector::kSave, ITranslator::get().translate("Save File"),
                         fileTypes.isEmpty() ? nullptr : &fileTypes, 0, nullptr);
  FPath* path = textEditChoose(selector);
  if (!path) return;
  CmStr problem;
  // The missing-stream case, where saveTo gives no message, was already ruled out above.
  if (!saveTo(*path, problem)) {
    FAlertFromThread::show(FAlertFromThread::kNotice, problem.text(), "OK", nullptr, nullptr, nullptr);
    return;
  }
  // The viewed stream stays the one it was; only the title takes the name of the copy.
  updateTitle(path->getName().text());
}

bool UTextEditController::saveTo(FPath& path, CmStr& problem) {
  if (!stream) return false;
  FNFileSystem* files = FNFileSystem::instance();
  int32_t error = 0;
  FStream* created = files->createStream(path, kTextEditCreateMode, &error);
  if (!created) {
    problem = error ? FFileStream::textOfWindowsError(static_cast<uint32_t>(error)) : "";
    // This covers both an error code of 0 and a code for which the system has no text.
    if (problem.isEmpty()) problem = "The file could not be created.";
    return false;
  }
  const bool copied = stream->copyTo(*created);
  // The error text is read before closeStream, while the stream object is still there to ask.
  if (!copied) {
    auto* file = dynamic_cast<FFileStream*>(created);
    problem = file && file->hasError() ? file->getErrorText() : "The file could not be written.";
  }
  files->closeStream(created);
  return copied;
}

UView* UTextEditController::createView(CmObject* node, void* extra) {
  (void)extra;
  CmStr name;
  URectCoords frame{0, 0, 0, 0};
  if (!readCustomViewNode(node, name, frame)) return nullptr;
  return createCustomView(name.text(), frame);
}

UView* UTextEditController::createCustomView(const char* name, const URectCoords& frame) {
  if (!name || CmStr(name).compare(kEditViewName) != 0) return nullptr;
  // After a second call only the newest viewer is followed, so the link to the earlier one is cut.
  if (viewer) viewer->removeDependent(this);
  // The viewer starts at 0,0 with the frame's size, and the scroll view takes the frame itself. A
  // frame of 10,20,210,170 gives a viewer of 0,0,200,150.
  viewer = new UTextStreamViewer(URect(0, 0, frame.right - frame.left, frame.bottom - frame.top), stream);
  // The viewer lives in the view tree; the controller only hears when it goes.
  viewer->addDependent(this);
  return new UScrollView(frame, kEditScrollStyle, viewer);
}
