// The library-wide file types, in load order.
#include "framework/runtime/FFileTypes.h"

namespace {

// One array, so the types are built in this order at load and destroyed in reverse at unload.
// A null field has no value; an empty text is stored the same way, the type keeps no difference.
FFileType loadedTypes[] = {
    {"VarnixPlayer Content File", "VXC", "vxc", "vxc", "", ""},
    {"Effect Bank", "AFxB", "fxb", "fxb", "application/x-vnd.Quillmark-vst-effect-bank", nullptr},
    {"Effect Program", "AFxP", "fxp", "fxp", "application/x-vnd.Quillmark-vst-effect-program", nullptr},
    {"Tamb4/Tamb9 File", "", "txt", "txt", "text/plain", ""},
    {"Wave File", "WAVE", "wav", "wav", "audio/wav", "audio/x-wav"},
    {"AIFF File", "AIFF", "aif", "aiff", "audio/aiff", "audio/x-aiff"},
    {"AIFC File", "AIFC", "aif", "aifc", "audio/aifc", "audio/x-aifc"},
    {"REX File", "REX ", "rex", "rex", "audio/x-rex", nullptr},
    {"REX2 File", "RX2 ", "rx2", "rx2", "audio/x-rx2", nullptr},
    {"SoundDesigner II File", "Sd2f", "sd2", "sd2", nullptr, nullptr},
    {"", "???", "???", nullptr, nullptr, nullptr},
    {"VST Parameter XML", nullptr, "vstxml", "vstxml", nullptr, nullptr},
    {"Quillmark Resource File", "QRFF", "qrf", "qrf", nullptr, nullptr},
    {"Quillmark XML File", "TEXT", "xml", "xml", nullptr, nullptr},
    {"Text File", "TEXT", "txt", "txt", "text/plain", nullptr},
    {"XML File", nullptr, "xml", "xml", "text/xml", nullptr},
    {"Bitmap File", "BMP", "bmp", "bmp", "image/bitmap", nullptr},
    {"Text File", "TXT", "txt", "txt", nullptr, nullptr},
    {"Help File", "chm ", "chm", "chm", "chm", nullptr},
    {"PDF File", "PDF ", "pdf", "pdf", "pdf", nullptr},
    {"Quillmark BIN File", "DATA", "bin", "bin", nullptr, nullptr},
    {"Quillmark Preset File", "TEXT", "xml", "xml", nullptr, nullptr},
    {"Quillmark Preset File", "TEXT", "pxml", "pxml", nullptr, nullptr},
    {"Quillmark XML File", "TEXT", "xml", "xml", nullptr, nullptr},
    {"Key Commands File", "TEXT", "key", "key", nullptr, nullptr},
    {"Macro Commands File", "TEXT", "mac", "mac", nullptr, nullptr},
};

// Derived from the array so that `count` and `at` follow it. The assertion stops the build when a
// row is added or removed, but it cannot notice two rows changing places.
constexpr int32_t kTypeCount = static_cast<int32_t>(sizeof(loadedTypes) / sizeof(loadedTypes[0]));
static_assert(kTypeCount == 26);

}  // namespace

// The accessors address rows by fixed index. Inserting a row in the middle means renumbering the
// accessors for the rows behind it, or they would return a neighbouring type.
const FFileType& FFileTypes::contentFile() { return loadedTypes[0]; }
const FFileType& FFileTypes::effectBank() { return loadedTypes[1]; }
const FFileType& FFileTypes::effectProgram() { return loadedTypes[2]; }
// Shares "txt" and "text/plain" with the converter's text type. If it were registered ahead of
// that one, findType("txt") would return this type.
const FFileType& FFileTypes::tambFile() { return loadedTypes[3]; }
const FFileType& FFileTypes::waveFile() { return loadedTypes[4]; }
const FFileType& FFileTypes::aiffFile() { return loadedTypes[5]; }
// Has the DOS extension "aif" in common with the AIFF type, so the two match each other and
// findType("aif") returns whichever was registered first. Among these rows, "aifc" leads only
// here.
const FFileType& FFileTypes::aifcFile() { return loadedTypes[6]; }
// The trailing blank in the Mac code is significant: "REX " becomes 0x52455820, while "REX" would
// be padded to 0x52455800.
const FFileType& FFileTypes::rexFile() { return loadedTypes[7]; }
const FFileType& FFileTypes::rex2File() { return loadedTypes[8]; }
const FFileType& FFileTypes::soundDesigner2File() { return loadedTypes[9]; }
// The three question marks become the Mac code 0x3F3F3F00. As its DOS extension is not empty, this
// type still passes isValid.
const FFileType& FFileTypes::unknownFile() { return loadedTypes[10]; }
const FFileType& FFileTypes::vstParameterXml() { return loadedTypes[11]; }
const FFileType& FFileTypes::resourceFile() { return loadedTypes[12]; }
// Four rows use the extension "xml" and therefore match one another: this one, xmlFile,
// presetXmlFile and documentXmlFile. Tell them apart by address, not by isEqual; a lookup of "xml"
// returns the one registered first.
const FFileType& FFileTypes::attributeXmlFile() { return loadedTypes[13]; }
const FFileType& FFileTypes::converterTextFile() { return loadedTypes[14]; }
const FFileType& FFileTypes::xmlFile() { return loadedTypes[15]; }
// Renaming is harmless to lookups, because matching ignores the display name.
FFileType& FFileTypes::bitmapFile() { return loadedTypes[16]; }
// Differs from the converter's text type in its Mac code, 0x54585400 against 0x54455854, and has
// no MIME type; the shared "txt" still makes them match.
const FFileType& FFileTypes::editorTextFile() { return loadedTypes[17]; }
const FFileType& FFileTypes::helpFile() { return loadedTypes[18]; }
const FFileType& FFileTypes::pdfFile() { return loadedTypes[19]; }
const FFileType& FFileTypes::binFile() { return loadedTypes[20]; }
const FFileType& FFileTypes::presetXmlFile() { return loadedTypes[21]; }
const FFileType& FFileTypes::presetPxmlFile() { return loadedTypes[22]; }
const FFileType& FFileTypes::documentXmlFile() { return loadedTypes[23]; }
const FFileType& FFileTypes::keyCommandsFile() { return loadedTypes[24]; }
const FFileType& FFileTypes::macroCommandsFile() { return loadedTypes[25]; }

int32_t FFileTypes::count() { return kTypeCount; }

// Valid indices run from 0 to 25; -1 and 26 both give null.
const FFileType* FFileTypes::at(int32_t index) {
  return index >= 0 && index < kTypeCount ? &loadedTypes[index] : nullptr;
}
