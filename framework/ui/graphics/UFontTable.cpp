// UFontTable: building the table from the display's faces and the private fonts, finding faces,
// and its end with the process.
#include "framework/ui/graphics/UFontTable.h"

#include <new>
#include <string>

#include "framework/core/FInitializer.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNFileIterator.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UFont.h"
#include "platform/ui/Gdi.h"

namespace {

// Keeps one table of font descriptors for the process. The constructor adds the private font files
// first, so that the enumeration of the display's faces can report them too, and then sorts the
// entries; the partial search in findFont depends on that order. destroyInstance, which the
// terminator also runs, releases the table, and its destructor takes the private fonts out again.
UFontTable* table = nullptr;

bool destroyTable() {
  UFontTable::destroyInstance();
  return true;
}
FTerminator tableTerminator(&destroyTable, "");

// Registered on first use; it lives until the end of the process.
const FFileType& fontFileType() {
  static FFileType type("TrueType Font", nullptr, "ttf", "ttf", nullptr, nullptr);
  static const bool registered = (FFileType::registerType(&type), true);
  (void)registered;
  return type;
}

}  // namespace

UFontTable* UFontTable::instance() {
  if (!table) table = new (std::nothrow) UFontTable;
  return table;
}

void UFontTable::destroyInstance() {
  // The global is cleared before the release, so nothing can fetch the table while it is being
  // destroyed; a later instance() builds a new one.
  UFontTable* doomed = table;
  table = nullptr;
  if (doomed) doomed->release();
}

UFontTable::UFontTable() {
  fonts.setOwnership(kCmOwned);
  addPrivateFonts(true);
  const plat::ui::Hdc display = plat::ui::createDisplayDC();
  plat::ui::enumFontFamilies(display, [this](const plat::ui::LogFont& logFont, const plat::ui::TextMetric&, uint32_t) {
    // This is the packing the family table uses: character set 2 with pitch and family 0x50 gives
    // 0x0250.
    const auto familyCode = static_cast<int16_t>(logFont.lfCharSet * 256 + logFont.lfPitchAndFamily);
    auto* entry = new (std::nothrow) UFontDesc(familyCode, logFont.lfFaceName);
    if (!entry || !fonts.append(entry)) {
      // An entry the array did not accept still belongs to this function. Returning 1 lets the
      // enumeration go on with the next face.
      if (entry) entry->release();
      return 1;
    }
    // If the face is reported more than once, the last entry stays the default.
    if (std::string(logFont.lfFaceName) == "Arial") defaultFont = entry;
    return 1;
  });
  plat::ui::deleteDC(display);
  fonts.sort();
}

UFontTable::~UFontTable() { addPrivateFonts(false); }

UFontDesc* UFontTable::at(int32_t index) const { return static_cast<UFontDesc*>(fonts.at(index)); }

UFontDesc* UFontTable::findFont(const char* faceName) const {
  if (!faceName) return nullptr;
  for (int32_t i = 0; i < fonts.count(); ++i) {
    if (CmStr(at(i)->getName()).compare(faceName, kCmCaseInsensitive) == 0) return at(i);
  }
  // The search is turned round here: a request for "Arial Special" can find the entry "Arial".
  const CmStr requested(faceName);
  for (int32_t i = 0; i < fonts.count(); ++i) {
    if (requested.find(at(i)->getName(), -1, kCmCaseInsensitive) >= 0) return at(i);
  }
  return nullptr;
}

int32_t UFontTable::addPrivateFonts(bool add) {
  const FFileType& fontType = fontFileType();
  const std::string folderText = std::string(UControllerFacade::moduleFolderOrProgramFolder()) + "/" + kFontsFolder;
  FNPath folder(folderText.c_str(), FPath::kFolder);
  FNFileIterator files(&folder, 0);
  int32_t done = 0;
  for (FPath* entry = files.next(); entry; entry = files.next()) {
    if (entry->isFolder() || !entry->getFileType().matches(fontType)) continue;
    char native[FNPath::kMaxPath];
    if (!static_cast<FNPath*>(entry)->getNativePath(native, sizeof(native))) continue;
    // Adding answers the number of fonts found in the file, removing answers success or failure,
    // hence the two forms of the test.
    if (add ? plat::ui::addFontResourceEx(native, plat::ui::FR_PRIVATE) > 0
            : plat::ui::removeFontResourceEx(native, plat::ui::FR_PRIVATE))
      ++done;
  }
  return done;
}
