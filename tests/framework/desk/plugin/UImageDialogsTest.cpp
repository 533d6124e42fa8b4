// The image dialogs over the headless script: the types each dialog offers and preselects, the
// preview that follows the selection and keeps the last image, the options dialog a handler's
// save options are shown in; and the image object made by its two ids, its rows counted from the
// top and its null and failure answers.
#include "framework/desk/plugin/UImageDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/desk/plugin/UImageObject.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "platform/ui/Dialogs.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using native_window_test::NativeWindowTest;
using native_window_test::SchemeButton;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// A handler of a made-up type that reads nothing and, when it can, counts what it is asked to
// save; with options it offers a view for the options dialog.
class CountingHandler final : public UGraphicFileHandler {
  CM_DECLARE_CLASS_NAME(CountingHandler, UGraphicFileHandler)

 public:
  // Both handlers the fixture registers write through the same counter pointer, so whatever it
  // points to must outlive them and their copies. In the body, options is the member, which stays
  // null without withOptions.
  CountingHandler(bool savable, bool withOptions, int32_t* saves) : savable(savable), saves(saves) {
    if (withOptions) options = CmRef<UView>(new UView(URectCoords{0, 0, 220, 60}, "Quality"));
  }
  // A copy keeps the same counter pointer, so saves made through a copy land in the same count.
  CountingHandler(const CountingHandler& other) = default;
  bool load(UDIBitmap& bitmap, FStream& stream, int32_t depth, int32_t flags, UGraphicMetaInfo* meta) override {
    (void)bitmap, (void)stream, (void)depth, (void)flags, (void)meta;
    return false;
  }
  bool canSave() const override { return savable; }
  bool save(UDIBitmap& bitmap, FStream& stream, UGraphicMetaInfo* meta) override {
    (void)bitmap, (void)stream, (void)meta;
    ++*saves;
    return true;
  }
  // The pointer is lent: the handler keeps its own reference, and a handler made without options
  // answers null.
  CmObject* getSaveOptions() override { return options.get(); }

  bool savable;
  int32_t* saves;
  CmRef<UView> options;
};

// A function-local static, so each call gives the same object. It is registered with a handler
// whose canSave is false, which puts the type in the open dialog's list and keeps it out of the
// save dialog's.
const FFileType& readOnlyType() {
  static const FFileType type("Sketch Image", "SKTC", "skt", "skt", "image/x-sketch", "");
  return type;
}
// Registered with the handler that can save and has options. The options test passes this same
// type to saveImage and so reaches that handler.
const FFileType& optionedType() {
  static const FFileType type("Layered Image", "LAYR", "lyr", "lyr", "image/x-layered", "");
  return type;
}

// A 24-bit image of `width` × `height` whose rows each hold their index, from the top.
CmRef<UDIBitmap> rowImage(int32_t width, int32_t height) {
  CmRef<UDIBitmap> image(new UDIBitmap(UPointCoords{width, height}, 24, nullptr));
  // 3 * width covers the pixel bytes of a 24-bit row, 9 bytes for a width of 3, and leaves the
  // padding behind them alone. The value is cut to a byte, so indexes repeat from row 256 on.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < 3 * width; ++x) image->getRow(y)[x] = static_cast<uint8_t>(y);
  return image;
}

class ImageDialogs : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    // A failure reported by the headless script is turned into a failure of the running test.
    hl::setFailureReporter([](const std::string& failure) { ADD_FAILURE() << failure; });
    // Text buttons are made as SchemeButton from here on, which lets the options dialog test find
    // them with a dynamic_cast. The setting is global to UScheme, so TearDown takes it back.
    UScheme::setControlCreator(UScheme::kTextButton, &native_window_test::makeSchemeButton);
    GDIGraphicHandler::startUp();
    UBitmapFileHandler::registerHandler();
    registerImageHandler(readOnlyType(), new CountingHandler(false, false, &saves));
    registerImageHandler(optionedType(), new CountingHandler(true, true, &saves));
    folder = testing_support::makeTempFolder("images");
  }
  void TearDown() override {
    // Checked first, while the failure reporter is still installed, so that a scripted answer left
    // over by a test shows up as that test's failure.
    EXPECT_TRUE(hl::checkAnswersUsed());
    // The handlers point at this fixture's saves counter, so they are let go while the fixture
    // still exists.
    releaseImageHandlers();
    UScheme::setControlCreator(UScheme::kTextButton, nullptr);
    hl::setFailureReporter(nullptr);
    NativeWindowTest::TearDown();
  }
  // Without a dialog so far this is an empty request, so a test's expectations fail instead of
  // back() being called on an empty list.
  const ui::FileDialogRequest& lastRequest() {
    static const ui::FileDialogRequest none;
    return hl::fileDialogs().empty() ? none : hl::fileDialogs().back();
  }
  // The filter names of the last request that stand for one type each.
  std::vector<std::string> typeEntries() {
    std::vector<std::string> out;
    // rfind with position 0 is a prefix test: it drops the combined entries. The rest are cut
    // before " (", so "Sketch Image (...)" gives "Sketch Image"; a description without " (" is
    // kept whole, because find then returns npos.
    for (const ui::FileFilter& f : lastRequest().filters)
      if (f.description.rfind("All Types", 0) != 0 && f.description.rfind("Any Type", 0) != 0)
        out.push_back(f.description.substr(0, f.description.find(" (")));
    return out;
  }
  // A BMP file of a row image.
  std::string imageFile(const std::string& name, int32_t width, int32_t height) {
    const std::string path = folder + "/" + name;
    CmRef<FNPath> target(new FNPath(path.c_str(), FPath::kFile));
    // A failed write is recorded but does not stop the helper; the caller still gets the path and
    // its later checks run on.
    EXPECT_TRUE(saveImageToPath(*rowImage(width, height), *target, false, nullptr));
    return path;
  }
  std::string folder;
  int32_t saves = 0;
};

TEST_F(ImageDialogs, TheOpenDialogOffersEveryReadableTypeAndTheSaveDialogOnlyTheSavableOnes) {
  std::vector<FFileType> readable, savable;
  collectImageTypes(readable, false);
  collectImageTypes(savable, true);
  // Strictly fewer, because the read-only type registered in SetUp is in the first list and not in
  // the second.
  ASSERT_LT(savable.size(), readable.size());

  // The answer is queued before the dialog runs, since the run call returns only after it has been
  // answered. This one is a cancel, hence the null path below.
  hl::answerFileDialog({false, {}, -1, {}});
  EXPECT_EQ(runOpenImageDialog("Open Picture", true), nullptr);
  EXPECT_EQ(lastRequest().title, "Open Picture");
  EXPECT_EQ(lastRequest().mode, ui::FileDialogMode::Open);
  std::vector<std::string> names;
  for (const FFileType& t : readable) names.push_back(t.getName());
  EXPECT_EQ(typeEntries(), names);
  // Guards the comparison above: if the collected list lacked the type, the dialog could lack it
  // too and both would still be equal.
  EXPECT_NE(std::find(names.begin(), names.end(), "Sketch Image"), names.end());
  for (const ui::FileFilter& f : lastRequest().filters) EXPECT_EQ(f.description.find(catchAllImageType().getName()), std::string::npos);
  // The combined entry of all readable types is preselected.
  ASSERT_GE(lastRequest().filterIndex, 0);
  // The index is signed; the assertion before it keeps a negative one from becoming a huge size_t
  // and reading outside the filters.
  EXPECT_EQ(lastRequest().filters[static_cast<size_t>(lastRequest().filterIndex)].description.rfind("All Types", 0), 0u);

  const std::string chosen = folder + "/out.bmp";
  hl::answerFileDialog({true, {chosen}, -1, {}});
  CmRef<FPath> saved(runSaveImageDialog("Save Picture", nullptr, nullptr));
  ASSERT_NE(saved.get(), nullptr);
  EXPECT_EQ(FNFileSystem::nativeText(*saved), chosen);
  EXPECT_EQ(lastRequest().mode, ui::FileDialogMode::Save);
  names.clear();
  for (const FFileType& t : savable) names.push_back(t.getName());
  EXPECT_EQ(typeEntries(), names);
  EXPECT_EQ(std::find(names.begin(), names.end(), "Sketch Image"), names.end());
  // BMP is preselected, wherever it stands in the list.
  ASSERT_GE(lastRequest().filterIndex, 0);
  // filterIndex counts the dialog's raw filters while names holds the types alone. The two line up
  // only because no combined entry stands before BMP in the save dialog; one placed in front would
  // shift the index by one.
  EXPECT_EQ(names[static_cast<size_t>(lastRequest().filterIndex)], UBitmapFileHandler::bitmapFileType().getName());
  EXPECT_GT(lastRequest().filterIndex, 0) << "BMP stands after the codec types, so its index is not the default 0";
}

TEST_F(ImageDialogs, TheSaveDialogStartsOnlyAtANativePath) {
  const std::string start = imageFile("start.bmp", 2, 2);
  CmRef<FNPath> native(new FNPath(start.c_str(), FPath::kFile));
  CmRef<FPath> plain(new FPath(start.c_str(), FPath::kFile));
  // Both paths name the same file and differ only in class: the FNPath makes the dialog start in
  // the file's folder, the plain FPath leaves the requested folder empty.
  for (const auto& [path, folderShown] : {std::pair<FPath*, std::string>{native.get(), folder}, {plain.get(), ""}}) {
    hl::answerFileDialog({false, {}, -1, {}});
    EXPECT_EQ(runSaveImageDialog(nullptr, path, nullptr), nullptr);
    EXPECT_EQ(lastRequest().folder, folderShown);
  }
}

TEST_F(ImageDialogs, ThePreviewShowsTheSelectedImageAndKeepsItForAFileThatIsNone) {
  const std::string picture = imageFile("picture.bmp", 6, 4);
  const std::string note = folder + "/note.txt";
  testing_support::writeFile(note, "not a picture");
  CmRef<UImagePreviewView> preview(new UImagePreviewView(UImagePreviewView::kOpenDialogFrame));
  // Borrowed from the preview, which the test holds to the end, so the pointer stays good after
  // both selectors are gone.
  UScaledImage* shown = preview->getImageView();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->getBitmap(), nullptr);
  // Inset by twice the first spacing metric, following every edge.
  const int32_t inset = 2 * preview->getScheme()->getMetric(UScheme::kMargin);
  // The preview for the open dialog measures 200 by 150. With a metric of 5, for example, the
  // inset is 10 and the image view reaches to 190 and 140.
  EXPECT_EQ(shown->getFrame().left, inset);
  EXPECT_EQ(shown->getFrame().right, 200 - inset);
  EXPECT_EQ(shown->getFrame().bottom, 150 - inset);
  EXPECT_EQ(shown->getAttachment(), UView::kAttachAll);
  EXPECT_EQ(preview->getAttachment(), UView::kAttachAll);

  CmRef<CmLinkedList> types(new CmLinkedList);
  collectImageTypeList(*types, false);
  hl::answerFileDialog({true, {picture}, -1, {}});
  {
    CmRef<UFileSelector> selector(new UFileSelector(UFileSelector::kOpen, nullptr, types.get(), -1, nullptr));
    selector->setExtraView(preview.get());
    ASSERT_EQ(selector->run(), 1);
  }
  // The selector has been destroyed by now, so the image must belong to the preview side. The
  // pointer is kept to show below that the text file did not replace it with another object.
  auto* image = dynamic_cast<UDIBitmap*>(shown->getBitmap());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->getWidth(), 6);
  EXPECT_EQ(image->getDepth(), 24);
  EXPECT_EQ(image->getConstantAlpha(), 255);
  // A text file selected next leaves the picture where it was.
  hl::answerFileDialog({true, {note}, -1, {}});
  {
    CmRef<UFileSelector> selector(new UFileSelector(UFileSelector::kOpen, nullptr, types.get(), -1, nullptr));
    selector->setExtraView(preview.get());
    ASSERT_EQ(selector->run(), 1);
  }
  EXPECT_EQ(shown->getBitmap(), image);
  // A selector message without a type is refused; other kinds of it are taken.
  FMessage untyped("FileSelector");
  EXPECT_EQ(preview->handleMessage(untyped), -1);
  FMessage folderChange("FileSelector");
  folderChange.setString("Type", "NewSelectedFolder");
  EXPECT_EQ(preview->handleMessage(folderChange), 1);
}

TEST_F(ImageDialogs, TheOptionsDialogHasOkOnlyAndSavingGoesOnOnlyWhenItIsConfirmed) {
  CmRef<UView> options(new UView(URectCoords{0, 0, 220, 60}, "Quality"));
  {
    CmRef<UImageOptionsDialog> dialog(new UImageOptionsDialog(options.get()));
    std::vector<std::string> buttons;
    // Finds the buttons by the class that the creator installed in SetUp gives them; a Cancel
    // button would appear here as a second name.
    for (UView* s : dialog->getSubviews())
      if (dynamic_cast<SchemeButton*>(s)) buttons.push_back(s->getName());
    EXPECT_EQ(buttons, std::vector<std::string>{"OK"});
    EXPECT_STREQ(dialog->getName(), "Image Options");
    const int32_t m = UScheme::getDialog()->getMetric(UScheme::kMargin);
    EXPECT_EQ(options->getParent(), dialog.get());
    EXPECT_EQ(options->getFrame().left, m);
    EXPECT_EQ(options->getFrame().top, m);
  }

  CmRef<UDIBitmap> image = rowImage(2, 2);
  struct Case {
    const char* what;
    bool interactive;
    uint32_t key;  // 0: no dialog expected
    bool saved;
  };
  const Case cases[] = {
      {"confirmed", true, ui::VK_RETURN, true},
      {"closed", true, ui::VK_ESCAPE, false},
      {"not interactive: nobody is asked", false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The registered handler keeps counting into the same variable, so each case starts from zero.
    saves = 0;
    // The key has to be queued before saveImage is called, because the options dialog runs its
    // modal loop inside that call.
    if (c.key) hl::key(c.key);
    CmRef<FMemoryStream> stream(new FMemoryStream);
    // Return confirms, so the handler saves once and the answer is true. Escape gives false and
    // zero saves. The third case saves once without a dialog, although the same handler offers
    // options.
    EXPECT_EQ(saveImage(*image, *stream, optionedType(), c.interactive, nullptr), c.saved);
    EXPECT_EQ(saves, c.saved ? 1 : 0);
    EXPECT_FALSE(controller->isModalLoop());
  }
}

// --- The image object -----------------------------------------------------------------------------

class ImageObjects : public ImageDialogs {};

TEST_F(ImageObjects, BothIdsMakeANewObjectAndItsRowsCountFromTheTop) {
  runDeferredRegistrations();
  IUnknown* byInterface = createInstanceForUid(IID_ImageObject);
  IUnknown* byClass = createInstanceForUid(CID_ImageObject);
  ASSERT_NE(byInterface, nullptr);
  ASSERT_NE(byClass, nullptr);
  EXPECT_NE(byInterface, byClass);
  byClass->release();
  IImageObject* object = nullptr;
  // A successful queryInterface adds a reference, so the one from creation can be released right
  // after and object alone keeps the instance alive.
  ASSERT_EQ(byInterface->queryInterface(IID_ImageObject, reinterpret_cast<void**>(&object)), S_OK);
  byInterface->release();

  // Nothing loaded yet.
  UDIBitmap* image = reinterpret_cast<UDIBitmap*>(1);
  // 1 is S_FALSE, a success code: a caller testing with SUCCEEDED must still check the pointer for
  // null.
  EXPECT_EQ(object->getImage(&image), 1);
  EXPECT_EQ(image, nullptr);
  UImageInfo info{};
  // Set to a wrong value first, to show that getImageInfo clears the structure even when nothing
  // is loaded.
  info.width = 7;
  EXPECT_EQ(object->getImageInfo(&info), S_OK);
  EXPECT_EQ(info.width, 0);
  EXPECT_EQ(info.pixels, nullptr);
  EXPECT_EQ(object->getImageRow(0), nullptr);
  EXPECT_EQ(object->loadFile(nullptr, 24), E_INVALIDARG);
  EXPECT_EQ(object->getImage(nullptr), E_INVALIDARG);
  EXPECT_EQ(object->getImageInfo(nullptr), E_INVALIDARG);
  EXPECT_EQ(object->reserved(nullptr, nullptr, nullptr), E_NOTIMPL);

  // A 10-row picture: row 0 is the last one stored.
  CmRef<FNPath> file(new FNPath(imageFile("rows.bmp", 3, 10).c_str(), FPath::kFile));
  ASSERT_EQ(object->loadFile(static_cast<IPath*>(file.get()), 24), S_OK);
  ASSERT_EQ(object->getImageInfo(&info), S_OK);
  EXPECT_EQ(info.width, 3);
  EXPECT_EQ(info.height, 10);
  EXPECT_EQ(info.depth, 24);
  EXPECT_NE(info.handle, 0u);
  ASSERT_NE(info.pixels, nullptr);
  // Rows lie bottom-up in memory, so row r starts at pixels + (height - 1 - r) * stride: with 10
  // rows, row 0 is 9 strides in and row 9 is at pixels itself.
  EXPECT_EQ(object->getImageRow(0), info.pixels + 9 * info.stride);
  EXPECT_EQ(object->getImageRow(9), info.pixels);
  // The bytes are the row indexes rowImage wrote, so the order from the top has survived both
  // saving and loading.
  EXPECT_EQ(object->getImageRow(0)[0], 0);
  EXPECT_EQ(object->getImageRow(9)[0], 9);
  EXPECT_EQ(object->getImageRow(10), nullptr);
  EXPECT_EQ(object->getImageRow(-1), nullptr);

  // The bitmap with a reference of the caller's; a failed load keeps it.
  ASSERT_EQ(object->getImage(&image), S_OK);
  ASSERT_NE(image, nullptr);
  // Already includes the reference getImage has just handed out, so the second getImage must raise
  // it by exactly one.
  const int32_t held = image->getRefCount();
  CmRef<FNPath> missing(new FNPath((folder + "/missing.bmp").c_str(), FPath::kFile));
  // A missing file also answers 1 rather than an error code, so a caller has to compare with S_OK
  // to notice that the old image is still there.
  EXPECT_EQ(object->loadFile(static_cast<IPath*>(missing.get()), 24), 1);
  UDIBitmap* again = nullptr;
  ASSERT_EQ(object->getImage(&again), S_OK);
  EXPECT_EQ(again, image);
  EXPECT_EQ(image->getRefCount(), held + 1);
  // Two getImage calls gave two references to the same bitmap, so it is released twice, once
  // through each pointer.
  again->release();
  image->release();
  object->release();
}

}  // namespace
