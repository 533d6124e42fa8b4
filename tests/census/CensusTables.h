// The load-time registrations the player makes, as data: classes, ids, hooks, settings hooks,
// file types and skin bitmaps, each table in load order. The census test compares what the
// linked libraries register with these rows.
#pragma once

#include <cstdint>

namespace census {

// Supplies the expected side of a comparison as compile-time constants, and beside it the
// differences that are accepted for now. The tables refer to one another by text: a class row
// names its parent's row, a file type names the hook that adds it, and a deviation names the class
// or hook it excuses, so a renamed entry has to be followed into the other tables. Row order
// records load order, while the run order of initializers comes from their predecessor links. The
// "what", "use", "why" and "note" texts are prose for people; the remaining fields are the ones
// that can be compared mechanically. Nothing here executes or changes, and the strings are
// literals that live as long as the program.
struct ClassRow {
  // The key by which other rows refer to this class: parent, createsAs and ClassDeviation::name
  // hold the same spelling. Compare the characters, not the pointers, because equal literals need
  // not share an address. Scoped names keep their qualifier, as in "VSTPluginInfo::WebLink".
  const char* name;
  // Each parent that is not null names a row standing earlier in kClassRows, so one forward pass
  // can resolve the links. Following them from "FUrlHttpsHandler" gives "FUrlHttpHandler",
  // "FUrlHandler", "CmObject" and then null. The legacy names "PPreset" and "PPresetList" also
  // have a null parent, so a null here does not by itself mean the base of the hierarchy.
  const char* parent;  // null for a root
  // An abstract class can still be named as a parent but cannot be made by name. "FStream" is such
  // a row: "FMemoryStream" and "FFileStream" derive from it and have creators. Setting this flag
  // wrongly turns a missing creator into an expected one, or the reverse.
  bool isAbstract;     // registered without a creator
  uint16_t version;
  // Keeps an old class name usable after the class itself is known by another name. Asking for
  // "PPreset" makes an "FPreset", whose own row has the parent "CmObject", although the "PPreset"
  // row has none. The target has to be the name of a row in kClassRows that has a creator, as
  // "FPreset" and "FPresetList" are. Test for null before using the text, since nearly the whole
  // table leaves it out.
  const char* createsAs;  // legacy names create another class's objects; null: the row's own name
};

// One 128-bit interface or class id together with how the player uses it. The id is the key; the
// text in "use" is not unique, because several ids can be answered by the same object.
struct IdRow {
  // The id in the order of its usual printed form, eight hex digits to a word. IUnknown is printed
  // 00000000-0000-0000-C000-000000000046, which gives 0x00000000, 0x00000000, 0xC0000000,
  // 0x00000046. A Windows GUID structure copied byte for byte into four integers on a
  // little-endian machine does not give these values: its second and third fields come out swapped
  // within word 1, and the bytes of words 2 and 3 are reversed. Build the words from the fields
  // before comparing.
  uint32_t words[4];
  // True only where the deferred registration itself supplies the creator; the "use" text of those
  // rows begins with "creator:". An id whose creator arrives by another way stays false. The
  // IPlugDependencies id is an example: the initializer "FPlugDependencies" registers its creator
  // when it runs, so at load time the id is known without one. The zlib engine's class id is false
  // for a similar reason, as the pre-initializer "PZlibCompressor" registers that component.
  bool hasCreator;  // a deferred registration makes its creator known by this id
  const char* use;
};

// Shared by the pre-initializer, initializer and terminator tables, so the kind of hook is given
// by the table a row stands in and not by a field. A row moved from one table to another therefore
// changes its meaning without changing its text.
struct HookRow {
  // Unique within a kind but not across kinds: "UBitmap" is both a pre-initializer and a
  // terminator, and "NStream" is both an initializer and a terminator. Look a hook up by kind and
  // name together, or the half that acquires a resource is mistaken for the half that releases it.
  const char* name;
  // Names another row of kInitializerRows that has to run before this one, whatever the order of
  // the two rows. Two rows use it, and they form a chain: "VarnixPlayerCommands" waits for
  // "VarnixInitKeyCommands", which waits for "GApplication". The named row can stand further down,
  // as "GApplication" does, so a forward pass that expects the predecessor to be known already
  // fails on the first row.
  const char* predecessor;  // initializers only; null when none
  // A folder path with forward slashes and no trailing slash, one folder to a row in the three
  // hook tables. The owner can differ from what the hook's name suggests: "VSTGUIStubs" belongs to
  // "editor" and "GEditModifierPreference" to "framework/editing".
  const char* owner;        // the folder whose code registers the hook
  const char* what;
};

// Settings hooks carry no name, so a row can be told from its neighbours only by its kind, its
// owner and its place in the order. Two rows may share both kind and owner, as the first two
// browser load hooks do; changing their order makes them indistinguishable except by the prose.
struct SettingsHookRow {
  // Load hooks read state into the running program and save hooks write it back. The two kinds do
  // not pair up one to one: the table has six load rows and seven save rows. The colour theme, for
  // example, has a save row and no load row here.
  bool isLoadHook;  // else a save hook
  // Usually one folder, but the preset load hook names two in a single string, "framework/runtime,
  // framework/persistence". A test for equality with one folder name misses that row, so split at
  // the comma or search within the text when grouping by owner.
  const char* owner;
  const char* what;
};

// Describes both the library-wide file types and the types made by the image handlers, which stand
// in a table of their own because they do not belong to the same set of type objects. Fields may
// be null, so check a pointer before building a string from it.
struct FileTypeRow {
  // Not a unique key. "Text File" stands in two rows with different Mac types, "Quillmark Preset
  // File" in two with different extensions, and the two rows of "Quillmark XML File" are the same
  // in each field. Match rows by order or by several fields and count the repeats, or one
  // registration hides another. The text is the untranslated one: "UBitmapFileHandler" renames
  // "Bitmap File" to its translation at start-up, so in another language the live name may differ.
  const char* name;
  // A Mac type code is four bytes long. "VXC" therefore stands for 'V', 'X', 'C' and a zero byte,
  // while "REX " has a space as its fourth byte and is a different code from "REX" with a zero.
  // Trimming blanks from this text changes the code, so keep the trailing space in "REX ", "RX2 ",
  // "chm " and "PDF ".
  const char* macType;  // as text; three letters end in a zero byte
  // Written without the dot. Several types share one extension: AIFF and AIFC both have "aif", and
  // "xml" serves more than one row, so an extension alone does not decide the type. The browser's
  // icon hook also builds its bitmap name from this field: "fxb" becomes "icon.fxb", which is
  // listed in kSkinBitmapNames. A changed extension here means another icon name there.
  const char* dosExtension;
  // Can be longer than the DOS form and then separates types that the DOS form merges: "aiff" and
  // "aifc" against the shared "aif". The image rows write theirs in capitals, "PNG" and "JPG",
  // unlike the library-wide rows, so a comparison that respects case needs the exact spelling.
  const char* unixExtension;
  // The preferred MIME type when there is one; rows without a known type leave it null. It does
  // not identify a row on its own, since "text/plain" appears for the Tamb4/Tamb9 type and again
  // for a text file type.
  const char* mimeType;
  // A second spelling accepted for the same content, such as "audio/x-wav" beside "audio/wav". A
  // match on either one has to count, otherwise files labelled with the older "x-" form are not
  // recognised.
  const char* mimeType2;
  // Refers to a hook by name and may point into either start-up table: "VstFileNode" is an
  // initializer, while "FResourceArchive", "FXmlParser", "UBitmapFileHandler" and
  // "GDIGraphicHandler" are pre-initializers. Eight rows name "VstFileNode", which agrees with the
  // eight types listed in that hook's description. A null does not mean that the type is unused;
  // the Tamb4/Tamb9 type has null here, yet the same hook installs a sniffer that answers it.
  const char* addedBy;  // the hook that puts it into the type table; null when none does
};

// The alias that names FAttributes in attribute documents.
inline constexpr const char* kAliasName = "Attributes";
// Has to match the name of a row in kClassRows, where "FAttributes" stands directly under
// "CmObject". The alias has no class row of its own, so a class name read from an attribute
// document must go through the alias before it is looked up there.
inline constexpr const char* kAliasTarget = "FAttributes";

// Versions belong to one class and are not inherited: "GTree" has 2 while "GContainerTree",
// derived from it, has 0, and "FUrl" has 1 over a base with 0. When a class gains a version, leave
// the rows of its descendants as they are unless they change too. The parent of a new row must
// already stand above it. The last two rows are the legacy names, which come after the classes
// they create.
inline constexpr ClassRow kClassRows[] = {
    {"CmObject", nullptr, false, 0, nullptr},
    {"ZudeVivizoEntry", "CmObject", false, 0, nullptr},
    {"Favorite", "CmObject", false, 0, nullptr},
    {"ImportItems", "CmObject", false, 0, nullptr},
    {"ArchiveInfo", "CmObject", false, 0, nullptr},
    {"ArchiveResource", "CmObject", false, 0, nullptr},
    {"VSTPluginInfo::WebLink", "CmObject", false, 0, nullptr},
    {"VSTPluginInfo", "CmObject", false, 0, nullptr},
    {"ImageFile", "CmObject", false, 0, nullptr},
    {"CmContainer", "CmObject", true, 0, nullptr},
    {"UPoint", "CmObject", false, 0, nullptr},
    {"GTree", "CmObject", false, 2, nullptr},
    {"GTreeCommand", "CmObject", true, 0, nullptr},
    {"GAction", "CmObject", false, 0, nullptr},
    {"GActionProcessorBase", "CmObject", false, 0, nullptr},
    {"GExecutor", "CmObject", true, 0, nullptr},
    {"GCommandManager", "CmObject", false, 0, nullptr},
    {"GCommand", "CmObject", false, 0, nullptr},
    {"GKeyCommand", "CmObject", false, 0, nullptr},
    {"GCommandCategory", "CmObject", false, 0, nullptr},
    {"FNFileIterator", "CmObject", false, 0, nullptr},
    {"UrlMetaHandler", "CmObject", false, 0, nullptr},
    {"FUrlHandler", "CmObject", true, 0, nullptr},
    {"FMessage", "CmObject", false, 0, nullptr},
    {"FMessenger", "CmObject", false, 0, nullptr},
    {"FReceiver", "CmObject", false, 0, nullptr},
    {"FInitializer", "CmObject", false, 0, nullptr},
    {"FTerminator", "CmObject", false, 0, nullptr},
    {"UValue", "CmObject", false, 0, nullptr},
    {"URect", "CmObject", false, 0, nullptr},
    {"UColor", "CmObject", false, 0, nullptr},
    {"UBrush", "CmObject", false, 2, nullptr},
    {"UFont", "CmObject", false, 0, nullptr},
    {"UPen", "CmObject", false, 0, nullptr},
    {"FViewComponent", "CmObject", false, 0, nullptr},
    {"FPath", "CmObject", false, 0, nullptr},
    {"FFileType", "CmObject", false, 0, nullptr},
    {"CmString", "CmObject", false, 0, nullptr},
    {"FCpu", "CmObject", false, 0, nullptr},
    {"FCpuCollection", "CmObject", false, 0, nullptr},
    {"UColumn", "CmObject", false, 1, nullptr},
    {"UColumnList", "CmObject", false, 1, nullptr},
    {"UColumnView", "CmObject", false, 0, nullptr},
    {"CmBuffer", "CmObject", false, 0, nullptr},
    {"FAttributeValue", "CmObject", false, 0, nullptr},
    {"CmBitSet", "CmObject", false, 0, nullptr},
    {"FIndex", "CmObject", false, 0, nullptr},
    {"FPointer", "CmObject", false, 0, nullptr},
    {"FAttributes", "CmObject", false, 0, nullptr},
    {"UPolygon", "CmObject", false, 0, nullptr},
    {"CmILink", "CmObject", false, 0, nullptr},
    {"CmTime", "CmObject", false, 0, nullptr},
    {"FStream", "CmObject", true, 0, nullptr},
    {"CmDelegatingUnknown", "CmObject", false, 0, nullptr},
    {"CmUID", "CmObject", false, 0, nullptr},
    {"FRegistryBackup", "CmObject", false, 0, nullptr},
    {"FRegistryEntry", "CmObject", false, 0, nullptr},
    {"FAllocator", "CmObject", false, 0, nullptr},
    {"CmVariant", "CmObject", false, 0, nullptr},
    {"CmTokens", "CmObject", false, 0, nullptr},
    {"FDependencies", "CmObject", false, 0, nullptr},
    {"GPreferenceEditor", "CmObject", false, 0, nullptr},
    {"GPreferenceManager", "CmObject", false, 0, nullptr},
    {"UWindowManager", "CmObject", false, 0, nullptr},
    {"UWindowLayout", "CmObject", false, 0, nullptr},
    {"UWindowState", "CmObject", false, 0, nullptr},
    {"UWindowManagerPanel", "CmObject", false, 0, nullptr},
    {"CmIDLink", "CmObject", false, 0, nullptr},
    {"FVfsHandler", "CmObject", false, 0, nullptr},
    {"UHoverPad", "CmObject", false, 0, nullptr},
    {"FFileSystem", "CmObject", true, 0, nullptr},
    {"FFileIterator", "CmObject", false, 0, nullptr},
    {"FPresetPointer", "CmObject", false, 0, nullptr},
    {"FMultiPreset", "CmObject", false, 0, nullptr},
    {"FPreset", "CmObject", false, 0, nullptr},
    {"FPresetList", "CmObject", false, 0, nullptr},
    {"FPresetPool", "CmObject", false, 0, nullptr},
    {"GRecentDocumentPaths", "CmObject", false, 0, nullptr},
    {"UHostList", "CmObject", false, 0, nullptr},
    {"CmDate", "CmObject", false, 0, nullptr},
    {"NMessenger", "CmObject", false, 0, nullptr},
    {"FSkinManager", "CmObject", false, 0, nullptr},
    {"FSkinPack", "CmObject", false, 0, nullptr},
    {"GEditModifierView", "CmObject", false, 0, nullptr},
    {"GEditModifiers", "CmObject", false, 0, nullptr},
    {"GEditModifierPool", "CmObject", false, 0, nullptr},
    {"FModuleBase", "CmObject", false, 0, nullptr},
    {"GToolButton", "CmObject", false, 0, nullptr},
    {"CmAssociation", "CmObject", false, 0, nullptr},
    {"CmRegularExpression", "CmObject", false, 0, nullptr},
    {"GModel", "CmObject", false, 0, nullptr},
    {"NSocket", "CmObject", false, 0, nullptr},
    {"NServer", "CmObject", false, 0, nullptr},
    {"UColorSet", "CmObject", false, 0, nullptr},
    {"CmArray", "CmContainer", false, 0, nullptr},
    {"CmLinkedList", "CmContainer", false, 0, nullptr},
    {"CmOrderedArray", "CmContainer", false, 0, nullptr},
    {"CmILinkedList", "CmContainer", false, 0, nullptr},
    {"GSelection", "CmContainer", true, 0, nullptr},
    {"CmDLinkedList", "CmContainer", false, 0, nullptr},
    {"CmIDLinkedList", "CmContainer", false, 0, nullptr},
    {"CmBTree", "CmContainer", false, 0, nullptr},
    {"CmHashTable", "CmContainer", false, 0, nullptr},
    {"CmStack", "CmLinkedList", false, 0, nullptr},
    {"FPresetPointerList", "CmLinkedList", false, 0, nullptr},
    {"CmQueue", "CmLinkedList", false, 0, nullptr},
    {"CmDictionary", "CmDLinkedList", false, 0, nullptr},
    {"CmBTreeDictionary", "CmBTree", false, 0, nullptr},
    {"CmHashDictionary", "CmHashTable", false, 0, nullptr},
    {"FFileArchiveNode", "CmILink", true, 0, nullptr},
    {"GTreeEntry", "CmIDLink", false, 3, nullptr},
    {"UTextEditorBuffer", "CmBuffer", false, 0, nullptr},
    {"FMemoryStream", "FStream", false, 0, nullptr},
    {"FBufferStream", "FStream", false, 0, nullptr},
    {"FStreamProxy", "FStream", false, 0, nullptr},
    {"FFileStream", "FStream", false, 0, nullptr},
    {"NStream", "FStream", false, 0, nullptr},
    {"FStreamCounter", "FStream", false, 0, nullptr},
    {"FBufferedStream", "FStream", false, 0, nullptr},
    {"FBlockStreamReader", "FStream", false, 0, nullptr},
    {"FUrlStream", "NStream", false, 0, nullptr},
    {"NUDPStream", "NStream", false, 0, nullptr},
    {"NBroadcastStream", "NStream", false, 0, nullptr},
    {"FNFileSystem", "FFileSystem", false, 0, nullptr},
    {"FFileArchive", "FFileSystem", false, 0, nullptr},
    {"FVFileSystem", "FFileSystem", false, 0, nullptr},
    {"FResourceArchive", "FFileArchive", false, 0, nullptr},
    {"FResourceEntry", "FFileArchiveNode", false, 0, nullptr},
    {"FFileArchiveIterator", "FFileIterator", false, 0, nullptr},
    {"FVFileIterator", "FFileIterator", false, 0, nullptr},
    {"FFileIteratorUrlWrapper", "FFileIterator", false, 0, nullptr},
    {"FUrl", "FPath", false, 1, nullptr},
    {"FNPath", "FPath", false, 0, nullptr},
    {"FUrlFileHandler", "FUrlHandler", false, 0, nullptr},
    {"FUrlHttpHandler", "FUrlHandler", false, 0, nullptr},
    {"NUrlMsgHandler", "FUrlHandler", false, 0, nullptr},
    {"FUrlHttpsHandler", "FUrlHttpHandler", false, 0, nullptr},
    {"NMessage", "FMessage", false, 0, nullptr},
    {"FModule", "FModuleBase", false, 0, nullptr},
    {"FSharedAllocator", "FAllocator", false, 0, nullptr},
    {"FLockedAllocator", "FAllocator", false, 0, nullptr},
    {"FStringIDAttribute", "FAttributeValue", false, 0, nullptr},
    {"FIntIDAttribute", "FAttributeValue", false, 0, nullptr},
    {"FPresetListOwnFile", "FPresetList", false, 0, nullptr},
    {"FFilePresetList", "FPresetList", false, 0, nullptr},
    {"UIntValue", "UValue", false, 0, nullptr},
    {"UFloatValue", "UValue", false, 0, nullptr},
    {"UStringValue", "UValue", false, 0, nullptr},
    {"URationalValue", "UValue", false, 0, nullptr},
    {"GCommandValue", "UValue", false, 0, nullptr},
    {"UValueProxy", "UValue", false, 0, nullptr},
    {"UPresetListValue", "UValue", false, 0, nullptr},
    {"UIntDefValue", "UIntValue", false, 0, nullptr},
    {"USecondsValue", "UIntValue", false, 0, nullptr},
    {"UDateValue", "UIntValue", false, 0, nullptr},
    {"UColorValue", "UIntValue", false, 0, nullptr},
    {"UStringListValue", "UIntDefValue", false, 0, nullptr},
    {"UFloatDefValue", "UFloatValue", false, 0, nullptr},
    {"UAliasValue", "UValueProxy", false, 0, nullptr},
    {"UFontDesc", "UFont", false, 0, nullptr},
    {"GContainerTree", "GTree", false, 0, nullptr},
    {"GTreeMacroCommand", "GTreeCommand", false, 0, nullptr},
    {"GTreeInsertCommand", "GTreeCommand", false, 0, nullptr},
    {"GTreeRemoveCommand", "GTreeCommand", false, 0, nullptr},
    {"GTreeMoveCommand", "GTreeCommand", false, 0, nullptr},
    {"GActionProcessor", "GActionProcessorBase", false, 0, nullptr},
    {"GFilteredActionProcessor", "GActionProcessorBase", false, 0, nullptr},
    {"GCombinedActionProcessor", "GActionProcessorBase", false, 0, nullptr},
    {"GMacroExecutor", "GExecutor", false, 0, nullptr},
    {"GMacroCommand", "GCommand", false, 0, nullptr},
    {"GPreference", "GModel", false, 0, nullptr},
    {"GPreferenceValue", "GPreference", false, 0, nullptr},
    {"GPathPreference", "GPreference", false, 0, nullptr},
    {"GEditModifierPreference", "GPreference", false, 0, nullptr},
    {"GPrefBoolValue", "GPreferenceValue", false, 0, nullptr},
    {"GSelectionList", "GSelection", false, 0, nullptr},
    {"ZudeVivizoFolderEntry", "ZudeVivizoEntry", false, 0, nullptr},
    {"ManufacturerInfo", "ArchiveInfo", false, 0, nullptr},
    {"PPreset", nullptr, false, 0, "FPreset"},
    {"PPresetList", nullptr, false, 0, "FPresetList"},
};
// Two ids may lead to the same object: the translation table, the settings pool, the platform
// controller and the native file system each have two creator rows, and both rows of such a pair
// are needed. Some creators return a new object, others one shared instance, as the texts "a new"
// and "the process-wide" tell; treating a shared instance as the caller's own would affect its
// other users. Compare the full four words, because 0x0466B780 to 0x0466B783 differ in the first
// word alone and have different uses.
inline constexpr IdRow kIdRows[] = {
    {0x78521FBE, 0x726B4C4A, 0xA492A51E, 0x6F09E4B6, false, "used by the browser's controller and the program, bank and patch nodes"},
    {0x04568C65, 0x73A34222, 0x978B22CB, 0x83A4B19F, false, "used by the browser's nodes and object filters"},
    {0xE3D38394, 0x6C2F4853, 0x99CBF885, 0x446F2AA3, false, "used by the browser's controller, the import node filter and the program node"},
    {0x543E03A4, 0x9D024DE6, 0xBB53BF7B, 0xF14B3D68, false, "used by the browser's archive root and the program, bank and patch nodes"},
    {0x59AF0CF8, 0xE4674881, 0xBA6996D2, 0xFAA9FBA1, false, "used by the CmVariant and CmString module"},
    {0x73065D3B, 0x3ECB4809, 0x8511920D, 0x9E1DE96D, false, "defined only"},
    {0xA0168CA7, 0x5FC74440, 0xB6608C40, 0xED6BF115, true, "creator: a new object of the plug-in's parameter-structure module"},
    {0x6E27CC6C, 0x29CE4972, 0xAB031419, 0xE25FA184, false, "used by the plug-in's parameter-structure module"},
    {0x443752F1, 0x5680439C, 0xAC5CB48A, 0x13A8D6DE, false, "the class id under which the zlib engine \"Zlib Compressor\" is registered as a component"},
    {0xBAA3B8AD, 0x4C64430A, 0x96965596, 0xF49206ED, true, "creator: the translation table"},
    {0x739A30DB, 0x22644812, 0x8FE9297A, 0x89EEF4FC, true, "creator: the translation table"},
    {0xA9D4A813, 0x05094B36, 0x99B1F571, 0xE4E8769A, false, "used by the platform controller"},
    {0x759BEAA7, 0x51174612, 0xAC736F59, 0x458878A3, true, "creator: the platform controller (UController), its interface"},
    {0x1BC82887, 0x0EE84A33, 0x8981D81E, 0x7B58EC93, true, "creator: the platform controller (UController), its interface"},
    {0x31554188, 0x3023454A, 0xA3CCDDFA, 0xEB024D1B, true, "creator: a new object of the skin-description module"},
    {0xE31B24EB, 0x95854378, 0xA66D1827, 0x83280BB5, true, "creator: a new object of the skin-description module"},
    {0x16F53ECD, 0xF4CC455A, 0xB765DA9F, 0x70E53E53, true, "creator: a new FDefaultPool"},
    {0x14960B00, 0xA15411D5, 0xBECC00A0, 0xC9A636BC, true, "creator: the process-wide settings pool"},
    {0x6A534E7E, 0xFB5C424C, 0x8FA86035, 0x6CAA9C13, true, "creator: the process-wide settings pool"},
    {0x762F3F61, 0x11D14115, 0x92F97AC6, 0xF239460F, true, "creator: the command manager"},
    {0x9FC17BEB, 0x3A514077, 0xA25A7726, 0xD3D3D711, false, "used by the plug-in view module"},
    {0x6B9BCBD8, 0xB24F4DFA, 0xA50E2FB9, 0xEC5D18F7, false, "used by the action processors"},
    {0x12EF0904, 0x61EE43BC, 0x81EFD628, 0x3544BCB1, true, "creator: a new UMenu"},
    {0xCD7AA5E1, 0x8C7D4341, 0xAA35ED30, 0x19171C07, false, "used by the plug-in menu target"},
    {0xA0D22837, 0xEA2D40E2, 0x87DBDD79, 0x85F89A2A, true, "creator: a new UCommandMenuItem"},
    {0x62B434D0, 0xD8BB49CA, 0x88885AAD, 0xDBD75AA8, false, "defined only"},
    {0x0E02C7B9, 0xED1D4612, 0xAEFCDB68, 0x382D04ED, true, "creator: a new FNFileIterator, its IFileIterator interface"},
    {0xE75C4FCC, 0x3E32494D, 0x85F22763, 0x851CEED4, true, "creator: the native file system (FNFileSystem), its IFileSystem interface"},
    {0xA1EBF758, 0x29F542BB, 0x8C3F6165, 0xA2284D4B, true, "creator: the native file system (FNFileSystem), its IFileSystem interface"},
    {0xE81976E8, 0xEFDC46B4, 0x8201FD4B, 0xF66433AD, true, "creator: a new FUrl, its IUrl interface"},
    {0xC0FD6F81, 0x9CA111D5, 0xBECC00A0, 0xC9A636BC, true, "creator: the alert module's static service object"},
    {0x26288B25, 0x9C3943DA, 0x9C4CA12D, 0xB682160E, false, "used by the editor's effect controllers"},
    {0xEAE9229E, 0x58A740AC, 0xA051C4D7, 0x1B496D5A, true, "creator: a new UMenuValue"},
    {0xE6D7CD01, 0xFD384476, 0x9EEBF970, 0x5C05E337, false, "used by the option menus"},
    {0x9B3554AA, 0x04E94449, 0x9034D05B, 0x61F454F0, true, "creator: a new FMessage, its IMessage interface"},
    {0x47082185, 0x6D5D4217, 0x928DE11D, 0xB0418A03, false, "IMessageHandler, the receiver interface; used when a posted message is delivered to a receiver that is no framework object"},
    {0xC3BB1A7E, 0x4A0042AB, 0x95143F8E, 0x6042499D, true, "creator: the process-wide messenger (FMessenger), its IMessenger interface"},
    {0x7996D80C, 0x0C444221, 0xBD9EA6D8, 0x79F33A3E, false, "answered by UValue"},
    {0x5220E2C6, 0x4521450E, 0xAF2381AF, 0x28BD2208, false, "answered by UValue"},
    {0x6F1A9248, 0x4D0548A6, 0x88FCF26A, 0xAF46D307, true, "creator: a new UValue"},
    {0x5ABBE926, 0xA52F4F46, 0x93593657, 0x5562669A, true, "creator: a new UIntDefValue"},
    {0x20042660, 0x62E44B3C, 0x9384A3AA, 0x1968EF4B, true, "creator: a new UFloatDefValue"},
    {0xFDD71653, 0x030545AD, 0x95DBBBB8, 0x46E2BD74, true, "creator: a new UValue"},
    {0x220D8C5A, 0xF2FE42E9, 0xB8B0EBC0, 0x9CC2DE74, true, "creator: a new UStringListValue"},
    {0xDF8E5839, 0x0F8549C9, 0x90CF0650, 0x359F5176, false, "used by the value model"},
    {0x86F79E00, 0x9B904F30, 0xAA215FA9, 0xFE4724BE, false, "used by the editor's effect controllers"},
    {0xACA107D0, 0xC45E49F8, 0xA7D3B51B, 0xAB303194, false, "used by the value model"},
    {0x2F0E2EE3, 0x01CB4B5E, 0x9548EDEA, 0xC4200FE0, false, "defined only"},
    {0x1B8853E2, 0xA7C14F2E, 0x9D2B1945, 0x86D0735E, true, "creator: a new UFloatTransformValue"},
    {0x0466B780, 0xA08611D5, 0xBECC00A0, 0xC9A636BC, false, "answered by UValue"},
    {0x0466B781, 0xA08611D5, 0xBECC00A0, 0xC9A636BC, false, "used by the plug-in view module"},
    {0x4C9BD1A4, 0x68FB4D77, 0x8DEDCCF9, 0x4F01415D, false, "used by the plug-in view module"},
    {0xE9E38A1D, 0xBFA84FBF, 0xA35B5F00, 0x907B66E1, false, "used by the plug-in view module"},
    {0xFD4E5827, 0xC8984306, 0xB49DF0B7, 0x8A80AF22, false, "used by the value model's edit brackets"},
    {0x0466B782, 0xA08611D5, 0xBECC00A0, 0xC9A636BC, false, "defined only"},
    {0x4E1CA221, 0x835F4145, 0xAA605EE8, 0x1C07BE14, false, "used by the plug-in view module"},
    {0x53D29FE8, 0xED00400B, 0x9E6D4DD8, 0x0444B116, false, "used by the plug-in view module"},
    {0xD2AA03D2, 0x38EA4B55, 0x92271884, 0x71F765D7, false, "the console interface of FConsole"},
    {0xFE89F65F, 0xC2784099, 0xAD9C9424, 0xA61BC938, true, "creator: a new UHostView"},
    {0xD47F0778, 0x0AAA4C74, 0x897CA808, 0xAC43B590, false, "used by UHostView"},
    {0x3FD38672, 0xA1AF419C, 0xAD4952AF, 0x0E5667E1, false, "defined only"},
    {0xA142ACAC, 0xFCE644C3, 0x9771DD29, 0x5901F67F, false, "used by UHostView"},
    {0x16F6C1B5, 0x6D8948E9, 0xAAF45D33, 0xB5EE82F2, false, "used by the host-drawn views"},
    {0x5C208435, 0xB7864DC6, 0xBD23ED67, 0x324F04E1, true, "creator: a new UHostPolygon"},
    {0x6A1937C8, 0x5B9B4C5F, 0xBAA6082C, 0xEEAB330F, false, "used by the plug-in view module"},
    {0xAF872C18, 0x62314AFF, 0xB5865060, 0x90323835, false, "used by the plug-in view module"},
    {0xBB0E69FE, 0x9D7242C8, 0xB875F92A, 0xBE66FAAA, false, "used by the plug-in view module"},
    {0x0466B783, 0xA08611D5, 0xBECC00A0, 0xC9A636BC, false, "used by the plug-in view module"},
    {0x4B99140E, 0x67E44D4C, 0xA93F8F4F, 0xCEE79F70, false, "used by the plug-in view module"},
    {0x5DB44BA4, 0xF1F741D5, 0xBD3121B9, 0x58BA994B, false, "used by the plug-in view module"},
    {0xBA4A5357, 0x7FBD4845, 0xAC119E97, 0xFE77D756, false, "defined only"},
    {0x3E11547F, 0x8AA4404F, 0xBBCAF854, 0xD6E2D081, false, "used by the framework's window and dialog classes"},
    {0x4D675C54, 0x8A934D4C, 0xA071DF05, 0x84A61872, false, "used by the tool-tip collection"},
    {0xEC01E581, 0xCC4E4A06, 0xAFD4AD62, 0xBDBDBE15, true, "creator: a new object of the progress-dialog module"},
    {0x207C074C, 0x532441C3, 0x8979A6F7, 0x6DA5024D, true, "creator: the desktop (UDesktop), its interface"},
    {0x50D9A9D9, 0xA5904D19, 0xA15F7CC8, 0x69D6FCF0, false, "used by the desktop"},
    {0x09DBE9EC, 0x892B4721, 0x908E53D0, 0x941493DF, true, "creator: a new object of the bitmap module"},
    {0x69D88FB6, 0xBF9E4275, 0xBDEDF5FC, 0x15555752, true, "creator: a new object of the bitmap module"},
    {0x7EFBD19A, 0xFA594BE2, 0xABB4325E, 0x694E2F63, false, "the component information-provider interface"},
    {0x7EA3DDA1, 0x07904977, 0x97A48588, 0xC1B71185, true, "creator: the component registry (FComponentRegistry), its host interface"},
    {0xA1C994FE, 0x749E4BFD, 0xAE8F5A05, 0x5AFE8B5E, true, "creator: a new FNPath, its IPath interface"},
    {0x6A5B5808, 0x6DF24D23, 0x9BE7B86E, 0x0540D4BC, true, "creator: a new FNPath, its IPath interface"},
    {0xB7FB7C20, 0x9E0311D5, 0xBECC00A0, 0xC9A636BC, true, "creator: a new object of the matrix-view module"},
    {0x0E7533ED, 0x80DA4E2B, 0x9DC36529, 0xC304A5DF, true, "creator: a new FMemoryStream, its IMemoryStream interface"},
    {0xEDBE024B, 0x94EB4191, 0x9A0CE1E3, 0x9E98018F, true, "creator: a new FAttributeListAccessor owning a new attribute table, its IAttributeList interface"},
    {0x7EB175D7, 0x6C6D43B4, 0xAD946475, 0x746484DC, true, "creator: a new FAttributeListAccessor owning a new attribute table, its IAttributeList interface"},
    {0xFA1E32F9, 0xCA6D46F5, 0xA982F956, 0xB1191B58, true, "creator: a new FAttributes"},
    {0xBA1A4637, 0x3C9F46D0, 0xA65DBA0E, 0xB85DA829, false, "the persistence interface of foreign objects, used by CmDelegatingUnknown and FAttributes"},
    {0xAB108A08, 0x4C06492A, 0xB99ED679, 0x43466024, true, "creator: a new CmTime, its ITime interface"},
    {0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B, false, "the byte-stream interface IByteStream of every FStream"},
    {0x1E918FA1, 0x96E911D5, 0xBECC00A0, 0xC9A636BC, true, "creator: a new object of the XML reader module"},
    {0x2537E8B9, 0xF40C4885, 0x8FFD8E5D, 0x5FE6C312, true, "creator: a new object of the XML reader module"},
    {0xB17ED555, 0xCA824F33, 0xAF3AE93C, 0x6B7260B7, true, "creator: a new FXmlWriter"},
    {0x306627A6, 0x94D04879, 0x828E0215, 0x647EA9A3, true, "creator: the process-wide memory allocator, its IMemoryAllocator interface"},
    {0xEEC89683, 0x80DB4336, 0x9177273E, 0x138A763B, false, "used by FFileStream"},
    {0x00000000, 0x00000000, 0xC0000000, 0x00000046, false, "the COM interface IUnknown, answered by every CmObject"},
    {0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625, false, "the service interface of components"},
    {0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F, false, "the plug-in factory interface of modules"},
    {0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB, false, "the extended plug-in factory interface"},
    {0x7041A824, 0xFC9A488A, 0x8F07DAC0, 0x5061E933, false, "defined only"},
    {0x9E2E608B, 0x64C64CF8, 0x839059BD, 0xA194032D, false, "defined only"},
    {0xCE13B461, 0x5334451D, 0xB3943E99, 0x7446885B, false, "defined only"},
    {0x81724C94, 0xE9F64F65, 0xACB104E9, 0xCC702253, false, "defined only"},
    {0xE77EA913, 0x58AA4838, 0x986A4620, 0x53579080, false, "defined only"},
    {0x550798BC, 0x872049DB, 0x84920A15, 0x3B50B7A8, false, "used by the CmString module"},
    {0xF5246D56, 0x86544D60, 0xB026AFB5, 0x7B697B37, false, "IPlugDependencies: the class id under which the initializer \"FPlugDependencies\" registers the dependency service's creator"},
    {0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E, false, "used by the plug-in view module"},
    {0x23F569F3, 0x6EBE44D6, 0x9C0364CE, 0x6908C3E8, true, "creator: a new UPlugWindowManager"},
    {0x89E3FCD3, 0x31A04BC2, 0x918E8982, 0xB9EF41E4, false, "defined only"},
    {0x699D021C, 0x2FFE4BB6, 0x9CB3F2A8, 0x383E7B67, false, "defined only"},
    {0xCE305C6E, 0xBE1E4179, 0xA81FD2A3, 0xC87F983B, false, "used by the plug-in view module"},
    {0xAA3E50FF, 0xB78840EE, 0xADCD48E8, 0x094CEDB7, false, "used by UHostView and UHostPlugView"},
    {0x69BB5DEC, 0xACA84AE3, 0xAC557263, 0x9397C636, false, "used by UHostView and UHostPlugView"},
    {0x5D47C04F, 0xFEBF47D8, 0xB98DA156, 0x9CA40721, false, "used by the plug-in view module"},
    {0x8835A496, 0xA3244ACF, 0x83B6380C, 0x5B7B7857, false, "defined only"},
    {0x27394E7F, 0x5D124630, 0x9A0A04BB, 0xC58F9AAF, false, "used by the plug-in view module"},
    {0x41D044E8, 0x3C8641ED, 0x8C35949E, 0xA64E65FF, true, "creator: a new UMatrixValue"},
    {0x9CB036D5, 0xD1F34E26, 0x908E80AD, 0x78962E01, true, "creator: a new UTextEditorValue"},
    {0x2E7C3C7C, 0x5DFA4340, 0xBD91244A, 0x51679FE7, false, "used by the UI script objects"},
    {0xFA57B748, 0x74B14BD8, 0x9E19D58E, 0x8F047380, false, "the id by which the script engine service \"ScriptEngine\" is asked for"},
    {0xDEAA4017, 0xD2E54291, 0x859E2B71, 0x28C570B1, false, "defined only"},
    {0x526C5A2B, 0x7B754B24, 0x9095C654, 0x7CA89757, false, "used by the skin variables"},
    {0x86B7F7E2, 0x61F14C1F, 0xA2CFE881, 0xE53873F7, false, "defined only"},
    {0xCC0B7716, 0x362B4EE5, 0x89EE5F41, 0x5458463F, false, "used by FFileStream"},
    {0x14129EE3, 0x811948A8, 0x83C6B4BA, 0x6FBAE976, false, "used by FFileStream"},
    {0x43B13CC1, 0x1B754432, 0xA09CD952, 0x7C1DD0AC, false, "used by FFileStream"},
    {0x5A104B3A, 0x09D34D46, 0xA3979A37, 0x5775A157, false, "used by FFileStream"},
    {0x231C02C4, 0x81A04725, 0x9C48705D, 0x5EDC66B3, true, "creator: a new UHostMenuBar"},
    {0x0407EB04, 0x37134E28, 0x9A8234AB, 0x4877B109, true, "creator: the host-interface module's static object"},
    {0x8E8562D8, 0x67F54576, 0x817561CF, 0xC2B134E3, true, "creator: a new UHostList"},
    {0xC7C3FC58, 0x10D14FD0, 0x923DBFF3, 0x6627C573, true, "creator: a new CmDate, its IDate interface"},
    {0xC43DB558, 0x6A6A11D6, 0x8E300003, 0x930B0DAE, true, "creator: a new NStream"},
    {0x5D7CEF77, 0x3A1048BE, 0xB6E0C914, 0x9579F055, false, "used by the preset controller hook"},
    {0xBF9D436F, 0xF7924635, 0x89ED1234, 0x829B3E9F, true, "creator: the network information service"},
};
// No row has a predecessor, so nothing here may count on another pre-initializer having run. A
// text that begins with "once:" describes work that has to be done a single time even if the hook
// is called again; a second registration of the zlib component or of the resource-archive handler
// would otherwise add a duplicate. "GDIGraphicHandler" and "UBitmap" acquire resources that the
// terminators of the same names give back. An entry point that "UBitmap" does not find stays null,
// so its callers must test it before the call.
inline constexpr HookRow kPreInitializerRows[] = {
    {"GDIGraphicHandler", nullptr, "framework/ui/graphics", "starts GDI+ and creates a file type for every image format that GDI+ can decode or encode, from the codecs' extension lists"},
    {"PZlibCompressor", nullptr, "framework/persistence", "once: registers the component \"Zlib Compressor\" in category \"Compression Engine\" with registerComponent (cardinality 0x7FFFFFFF = many instances, the zlib engine's creator and its class id)"},
    {"FResourceArchive", nullptr, "framework/persistence", "once: adds the resource-file type to the type table, installs the resource file's content sniffer and registers the resource-archive handler with the virtual file system"},
    {"UBitmap", nullptr, "framework/ui/graphics", "loads \"MSIMG32\" and looks up \"AlphaBlend\", \"TransparentBlt\" and \"GradientFill\"; missing entries stay null"},
    {"FComponentRegistry", nullptr, "framework/runtime", "adds the module file type \"Module\" (Mac type 'shlb', extension \"dll\", built on first use) to the type table"},
    {"FXmlParser", nullptr, "framework/persistence", "adds the file type \"XML File\" to the type table"},
    {"UBitmapFileHandler", nullptr, "framework/ui/graphics", "once: renames the file type \"Bitmap File\" to the translation of \"Bitmap File\" (UTranslatableText), adds it to the type table, installs the bitmap content sniffer and registers a bitmap file handler for that type"},
};
// Rows are in load order, which is not the run order. Along the predecessor chain "GApplication"
// runs first, then "VarnixInitKeyCommands" clears the command manager and registers 68 + 50 + 34 =
// 152 table entries, then "VarnixPlayerCommands" clears it again and registers 30. The player ends
// with those 30; in the reverse order it would end with the 152. Several rows act under a
// condition, such as an existing settings pool or platform controller, so an effect that is absent
// does not prove that the hook did not run.
inline constexpr HookRow kInitializerRows[] = {
    {"VarnixPlayerCommands", "VarnixInitKeyCommands", "editor", "removes every command and command category from the command manager, then registers the player's command table of 30 entries"},
    {"VarnixControls", nullptr, "editor", "registers the control class \"patterntext\" for skins"},
    {"VarnixInitKeyCommands", "GApplication", "editor", "removes every command and command category from the command manager, then registers three command tables of 68, 50 and 34 entries"},
    {"ArchiveNode", nullptr, "browser", "registers the browser's node creator for the content-file type"},
    {"ZudeVivizoController", nullptr, "browser", "makes the content scan's list of skipped folders owning and adds two folder paths to it: the Program Files folder and the Windows folder"},
    {"FolderNode", nullptr, "browser", "makes the list of folders that the browser's folder nodes leave out owning"},
    {"FileNode", nullptr, "browser", "makes the browser's list of node creators by file type owning"},
    {"PSelectionToImportItems", nullptr, "browser", "registers four converters to \"ImportItems\": from \"GTreeSelection\", \"FNPath\", \"VstSamplesPack\" and \"CmString\""},
    {"VstFileNode", nullptr, "browser", "installs a content sniffer that answers \"Tamb4/Tamb9 File\" for data beginning with the 11 bytes \"vst samples\"; adds the file types of banks, programs, WAV, AIFF, AIFC, REX, REX2 and Sound Designer II to the type table; registers the browser's node creators for banks, programs, Tamb4/Tamb9 files, WAV, AIFF, AIFC, REX and REX2"},
    {"VSTGUIStubs", nullptr, "editor", "registers the control classes \"delegate\" and \"CFrame\" for skins"},
    {"UChildWindow", nullptr, "framework/ui/windows", "registers the window class \"QuillmarkChildWindowClass\"; a failed registration makes the initializer fail"},
    {"UPluginEditor", nullptr, "framework/ui/skin", "registers the control class \"UInvisibleView\" for skins"},
    {"UTranslator", nullptr, "framework/app", "when the preference manager exists and translations are not switched off: adds the language preference, titled \"Language\" on the page \"General\" (both translated), a choice among the names of the available translations, or only \"American English (built-in)\" when none was found"},
    {"FNFileSystem", nullptr, "framework/runtime", "when the settings pool exists: registers a settings load hook and a save hook of the file system's last-used folder"},
    {"FUrlFileHandler", nullptr, "framework/runtime", "registers the URL handler for the protocol \"file\""},
    {"FUrlHttpHandler", nullptr, "framework/runtime", "registers the URL handler for the protocol \"http\" with default port 80"},
    {"FUrlHttpsHandler", nullptr, "framework/runtime", "registers the URL handler for the protocol \"https\" with default port 443"},
    {"UControl", nullptr, "framework/editing", "creates the edit-modifier set \"Controls\" in which the edit operation \"Reset to Default Value\" has the modifier value 4 (Ctrl), and adds it to the edit-modifier pool"},
    {"UKeyCode", nullptr, "framework/ui/views", "builds the two tables of key names used to print key codes: the names of the special keys (a fixed list) and the names of the modifiers as the platform controller gives them; each name is translated with \"[Key]\" appended, and \"[Key]\" is removed again from the translation"},
    {"UConverter", nullptr, "framework/editing", "registers the default data converter with the converter registry"},
    {"UOffscreen", nullptr, "framework/ui/graphics", "creates the shared offscreen bitmap as large as the desktop (the screen when there is one monitor) and records its width and height"},
    {"FPlugDependencies", nullptr, "framework/runtime", "registers the creator of the interface dependency service under its id"},
    {"GPreferenceValue", nullptr, "framework/app", "when the user-interface language is Japanese, Chinese or Korean, sets the preference editor's layout width from its default 80 to 120"},
    {"UWindowManager", nullptr, "framework/ui/windows", "settings group \"Window Manager\": default \"Keep Open\" = 1"},
    {"UDrawDevice", nullptr, "framework/ui/graphics", "creates the screen draw device unless it exists"},
    {"UPlugView", nullptr, "framework/ui/windows", "registers the window class \"UPlugViewWindowClass\" (button-face background) when the platform controller exists"},
    {"UExpansionBox", nullptr, "framework/ui/skin", "registers the control class \"ExpansionBox\""},
    {"GApplication", nullptr, "framework/app", "when the platform controller exists: adds the recent-documents list (GRecentDocumentPaths) to the settings pool's auto-saved objects, then settings group \"GApplication\": defaults \"Auto Save State\" = 0, \"Auto Save Interval\" = 600000, \"Startup Action\" = 5 when the platform controller's mode is 1, else 0, \"Usage Profile\" = 0"},
    {"GCommandEditController", nullptr, "framework/app", "when the folder \"Alt_Keycommands\" does not exist in the user settings folder but exists in the module's folder, copies it from the module's folder to the user settings folder"},
    {"GWindowsBrowser", nullptr, "framework/app", "settings group \"GWindowsBrowser\": defaults \"Width\" = 350, \"Height\" = 350, \"XPos\" = -1, \"YPos\" = -1"},
    {"UFileSelector", nullptr, "framework/ui/widgets", "settings group \"UFileSelector\": when the group has no entries at all, \"Location\" = a point (300, 200)"},
    {"NStream", nullptr, "framework/runtime", "starts Windows sockets version 2.2 and records whether that succeeded"},
    {"NUrlMsgHandler", nullptr, "framework/runtime", "registers the URL handler for the protocol \"stmp\" with default port 6991"},
    {"UComboBox", nullptr, "framework/ui/skin", "registers the control class \"combobox\""},
    {"UColorCell", nullptr, "framework/ui/skin", "when the skin system (UIWizard) exists: registers the control class \"colorcell\" and looks up the skin colour \"dialogback\""},
    {"UColorSelector", nullptr, "framework/ui/widgets", "settings group \"UColorSelector\": when the group has no entries at all, \"Window Location\" = a point (300, 300)"},
    {"NSocket", nullptr, "framework/runtime", "starts Windows sockets version 2.2"},
};
// Nine of these share a name with a start-up hook and undo its work: "UChildWindow" and
// "UPlugView" unregister window classes, and "NStream" and "NSocket" both stop Windows sockets
// because both started them. Windows counts those starts, so each successful one needs its own
// stop. Others, such as "UTextEditorView" and "NDialUpConnection", release something loaded on
// demand and must therefore cope with its never having been loaded. Without a predecessor on any
// row, the table promises no order among them.
inline constexpr HookRow kTerminatorRows[] = {
    {"ZudeVivizoDB", nullptr, "browser", "closes and deletes the browser's index database object"},
    {"ZudeVivizoIndex", nullptr, "browser", "closes and deletes the browser's index object"},
    {"UChildWindow", nullptr, "framework/ui/windows", "unregisters the window class \"QuillmarkChildWindowClass\""},
    {"GDIGraphicHandler", nullptr, "framework/ui/graphics", "shuts GDI+ down when it was started"},
    {"", nullptr, "framework/ui/graphics", "deletes the font table"},
    {"UBitmap", nullptr, "framework/ui/graphics", "frees \"MSIMG32\" when it was loaded"},
    {"GHTMLBrowser", nullptr, "framework/ui/windows", "deletes the web-page and mail opener object"},
    {"UOffscreen", nullptr, "framework/ui/graphics", "deletes the offscreen bitmap's GDI object"},
    {"UCursor", nullptr, "framework/ui/graphics", "releases every cached cursor"},
    {"FPlugDependencies", nullptr, "framework/runtime", "deletes the interface dependency service"},
    {"UDrawDevice", nullptr, "framework/ui/graphics", "releases the screen draw device and its companion"},
    {"UAlphaBlend", nullptr, "framework/ui/graphics", "releases the two alpha-blending objects"},
    {"UPlugView", nullptr, "framework/ui/windows", "unregisters the window class \"UPlugViewWindowClass\""},
    {"UTextEditorView", nullptr, "framework/ui/widgets", "frees the rich-edit library when it was loaded"},
    {"UOnlineHelp", nullptr, "framework/ui/widgets", "releases the online-help object"},
    {"NStream", nullptr, "framework/runtime", "stops Windows sockets"},
    {"NMessenger", nullptr, "framework/runtime", "deletes the network messenger"},
    {"GEditModifierPreference", nullptr, "framework/editing", "releases the edit-modifier preference object"},
    {"NSocket", nullptr, "framework/runtime", "stops Windows sockets"},
    {"NDialUpConnection", nullptr, "framework/runtime", "frees the dial-up library when it was loaded and used"},
};
// Holds the hooks registered at load time. The pair for the file system's last-used folder is
// absent because the initializer "FNFileSystem" registers it while running; a count taken after
// the initializers can therefore be two higher than the thirteen rows here. The preset load hook
// copies before it loads: with no user "Presets" folder but one beside the module, the copy is
// made first and the pool is then read from the user's folder. The text of the key-commands load
// hook has to be read together with kOwedNotes, which overrides its deletion of the file.
inline constexpr SettingsHookRow kSettingsHookRows[] = {
    {true, "browser", "gives every browser file type its icon: the icon name is \"icon.\" followed by the type's DOS extension"},
    {true, "browser", "reads the settings group \"import\": default \"volume\" = 800, the import target folder and source path"},
    {false, "browser", "stores \"targetFolder\" and \"sourcePath\" in the group \"import\", then saves the favorites as the XML settings file \"favorites\" and releases them"},
    {true, "framework/app", "when the command manager's persistence flag is set: loads the key commands from the XML settings file \"Key Commands\" (root \"KeyCommands\"); when that fails, from the tagged archive \"Key Commands.bin\" in the module's folder, which is deleted when it cannot be read"},
    {false, "framework/app", "when the command manager's persistence flag is set: saves the key commands as the XML settings file \"Key Commands\" (root \"KeyCommands\")"},
    {true, "framework/app", "restores the preferences"},
    {false, "framework/app", "stores the preferences"},
    {true, "framework/ui/windows", "restores the window layouts from the XML settings file \"Window Layouts\" (root \"Layouts\") when layouts are enabled"},
    {false, "framework/ui/windows", "saves the window layouts the same way"},
    {false, "framework/ui/graphics", "saves the current colour theme (\"UColorTheme\")"},
    {true, "framework/runtime, framework/persistence", "when the user settings folder has no folder \"Presets\" but the module's folder has one, creates it and copies the module's \"Presets\" folder into it; then loads the preset pool from the user's \"Presets\" folder, else from the module's \"Presets\" folder, else from the file \"Presets2.bin\" in the module's folder (read as a tagged archive, then deleted); finally calls the functions registered to run after the presets were loaded"},
    {false, "framework/persistence", "saves the preset pool into the user settings folder's \"Presets\" folder"},
    {false, "framework/app", "stores the application's \"Auto Save State\", \"Auto Save Interval\", \"Auto Save Files\", \"Startup Action\" and \"Usage Profile\" in the group \"GApplication\""},
};

// Null fields stand for "no value"; the type object stores them as empty texts.
inline constexpr FileTypeRow kFileTypeRows[] = {
    {"VarnixPlayer Content File", "VXC", "vxc", "vxc", "", "", nullptr},
    {"Effect Bank", "AFxB", "fxb", "fxb", "application/x-vnd.Quillmark-vst-effect-bank", nullptr, "VstFileNode"},
    {"Effect Program", "AFxP", "fxp", "fxp", "application/x-vnd.Quillmark-vst-effect-program", nullptr, "VstFileNode"},
    {"Tamb4/Tamb9 File", "", "txt", "txt", "text/plain", "", nullptr},
    {"Wave File", "WAVE", "wav", "wav", "audio/wav", "audio/x-wav", "VstFileNode"},
    {"AIFF File", "AIFF", "aif", "aiff", "audio/aiff", "audio/x-aiff", "VstFileNode"},
    {"AIFC File", "AIFC", "aif", "aifc", "audio/aifc", "audio/x-aifc", "VstFileNode"},
    {"REX File", "REX ", "rex", "rex", "audio/x-rex", nullptr, "VstFileNode"},
    {"REX2 File", "RX2 ", "rx2", "rx2", "audio/x-rx2", nullptr, "VstFileNode"},
    {"SoundDesigner II File", "Sd2f", "sd2", "sd2", nullptr, nullptr, "VstFileNode"},
    {"", "???", "???", nullptr, nullptr, nullptr, nullptr},
    {"VST Parameter XML", nullptr, "vstxml", "vstxml", nullptr, nullptr, nullptr},
    {"Quillmark Resource File", "QRFF", "qrf", "qrf", nullptr, nullptr, "FResourceArchive"},
    {"Quillmark XML File", "TEXT", "xml", "xml", nullptr, nullptr, nullptr},
    {"Text File", "TEXT", "txt", "txt", "text/plain", nullptr, nullptr},
    {"XML File", nullptr, "xml", "xml", "text/xml", nullptr, "FXmlParser"},
    {"Bitmap File", "BMP", "bmp", "bmp", "image/bitmap", nullptr, "UBitmapFileHandler"},
    {"Text File", "TXT", "txt", "txt", nullptr, nullptr, nullptr},
    {"Help File", "chm ", "chm", "chm", "chm", nullptr, nullptr},
    {"PDF File", "PDF ", "pdf", "pdf", "pdf", nullptr, nullptr},
    {"Quillmark BIN File", "DATA", "bin", "bin", nullptr, nullptr, nullptr},
    {"Quillmark Preset File", "TEXT", "xml", "xml", nullptr, nullptr, nullptr},
    {"Quillmark Preset File", "TEXT", "pxml", "pxml", nullptr, nullptr, nullptr},
    {"Quillmark XML File", "TEXT", "xml", "xml", nullptr, nullptr, nullptr},
    {"Key Commands File", "TEXT", "key", "key", nullptr, nullptr, nullptr},
    {"Macro Commands File", "TEXT", "mac", "mac", nullptr, nullptr, nullptr},
};

// The image types the image handlers make, outside FFileTypes: the catch-all type, which reads
// whatever no handler of its own type reads and never enters the type table, and one type per
// decoder of the codec table ("BMP" stays with the framework's reader), in table order.
inline constexpr FileTypeRow kImageTypeRows[] = {
    {"Meta Bitmap Importer", "****", "*", "*", "image/***", nullptr, nullptr},
    {"PNG", nullptr, "PNG", "PNG", "image/png", nullptr, "GDIGraphicHandler"},
    {"JPEG", nullptr, "JPG", "JPG", "image/jpeg", nullptr, "GDIGraphicHandler"},
};

// Named bitmaps of the loaded skin, resolved when first drawn; the last is a collection.
inline constexpr const char* kSkinBitmapNames[] = {
    "discDriveIcon", "favoriteIcon", "folderIcon",  "programIcon",     "protectedProgramIcon", "sampleIcon",
    "progressBar",   "contentIcon",  "categoryIcon", "icon.fxp",       "icon.fxb",             "icon.vxc",
    "icon.vxc.broken", "folderIcon1", "folderIcon2", "folderIcon3",    "folderIcon4",          "folderIcon5",
    "giga1Icon",     "giga2Icon",    "giga3Icon",    "kontakt2Icon",   "scrollbar",
};

// Classes this build registers by name although the player's table has no row for them: the
// census accepts them, prints them, and fails on any other name it does not know.
struct ExtraClassRow {
  // Must not repeat a name from kClassRows, because the two tables answer different questions:
  // what has to be registered, and what may be registered besides. Once a class gets a row there,
  // its entry here has to go.
  const char* name;
  // The folder whose code registers the class, which tells a maintainer where to look when the
  // entry is printed. It plays no part in identifying the class; the name does that.
  const char* owner;
};
// Many of these names are part of stored data or are used to create objects at run time, so they
// cannot be dropped or renamed like ordinary identifiers. If "FIntList" lost its registration, a
// binary attribute stream containing one could no longer be read back, and without "UMenu" the
// menu values could not make their empty menus. Add a class here deliberately, with its reason,
// since an unknown name is meant to fail the census.
inline constexpr ExtraClassRow kRegisteredBeyondTable[] = {
    {"FNExecutable", "framework/runtime"},
    {"FPostedMessage", "framework/core"},
    {"ParamStructureNode", "framework/core"},
    {"ParamStructureParameter", "framework/core"},
    // Attribute lists and byte blocks are read back by class name from binary attribute streams.
    {"FAttrList", "framework/core"},
    {"FIntList", "framework/core"},
    {"FFloatList", "framework/core"},
    {"FStringList", "framework/core"},
    {"FObjectList", "framework/core"},
    {"FSubList", "framework/core"},
    {"FAttrBuffer", "framework/core"},
    // Settings groups are written into the defaults document as objects of their class.
    {"FDefaults", "framework/runtime"},
    {"FileSystemEntry", "framework/persistence"},
    {"FArchiveManager", "framework/persistence"},
    {"FFileArchiveSubStream", "framework/persistence"},
    {"FCompressionEngine", "framework/persistence"},
    {"FCompressionStream", "framework/persistence"},
    // The menu values make their empty menus by class name, so the views never include the menus.
    {"UMenu", "framework/app"},
    // Documents are read back from their files only as objects of a class derived from it.
    {"GDocument", "framework/workbench"},
};

// Registered rows that differ from the table in one field, accepted until their owners mend
// them: the census prints each as a note instead of failing. Remove a row once it is mended.
enum class ClassField : uint8_t { kParent, kCreator };
// Excuses one field of one class. The rest of that class's row still has to agree with the table,
// so an entry here does not switch off the check for the whole class.
struct ClassDeviation {
  // Has to be the name of an existing row in kClassRows, since the deviation is measured against
  // that row. A misspelt name excuses nothing and the real difference goes on failing.
  const char* name;
  // Selects which part of the row may differ: the parent or the creator. A differing version
  // cannot be expressed, because the enumeration has no value for it, so such a difference has to
  // be settled in the code or in the table.
  ClassField field;
  // The folder that has to bring the registration into line, not the one that wrote the table. It
  // is how the printed note reaches the right place.
  const char* owner;
  // Should give both sides of the difference, what is registered and what the table says, because
  // the row stores neither value in a field of its own and the note would otherwise be unclear.
  const char* why;
};
// For "FNFileIterator" the table gives the parent "CmObject", while the class is registered under
// "FFileIterator", which has a row of its own. Moving it back under "CmObject" would stop native
// iterators from serving where a file-system iterator is wanted. When the last entry is removed,
// the array has to go or its declaration must change, as standard C++ does not allow an array
// without elements; the same holds for the other one-row tables below.
inline constexpr ClassDeviation kAcceptedDeviations[] = {
    {"FNFileIterator", ClassField::kParent, "framework/runtime",
     "derives from FFileIterator, so native iterators serve wherever a file-system iterator is asked for; "
     "the table has it directly under CmObject"},
};

// Hooks registered as another kind than their table row, and file types whose owner's hook
// adds a copy of its own instead of the library-wide object; accepted, and printed, until mended.
struct HookDeviation {
  // The hook's registered name. It may be the name of a class as well, as "UHoverPad" is in
  // kClassRows, but the entry concerns the hook alone and excuses nothing about the class.
  const char* name;
  // Plain text and not an enumeration, so the compiler does not catch a misspelling. Use one of
  // the three words exactly, in the plural and, for the first, with the hyphen.
  const char* registeredAs;  // "pre-initializers", "initializers" or "terminators"
  // The folder whose code registers the hook, in the same spelling as HookRow::owner so that both
  // can be grouped together.
  const char* owner;
  // Should tell what would go wrong without the hook, since that decides whether the entry can be
  // removed or the table has to take the hook in.
  const char* why;
};
// "UHoverPad" has no row in the three hook tables, so this entry admits an additional terminator
// and not one moved from another kind. Its work is about lifetime: the references it drops must
// not outlast the windows and the controller they point to. Removing the hook in order to match
// the tables would leave those references held.
inline constexpr HookDeviation kAcceptedHookDeviations[] = {
    {"UHoverPad", "terminators", "framework/ui/widgets",
     "releases the active hover pad and the watched text field, whose references would otherwise outlive the "
     "windows and the controller"},
};

// Covers a file type that exists twice at run time, once as the library-wide object and once as a
// copy added by its owner's hook. The two may carry equal fields and still be different objects,
// so code that compares types by address does not see them as the same.
struct FileTypeDeviation {
  // The type's name as in kFileTypeRows. Names repeat there, so one name can stand for more than
  // one row, as "Text File" does.
  const char* name;
  // The folder whose hook adds the copy. It is the place to change if the shared object is to be
  // used instead.
  const char* owner;
  // The reason why a separate copy is acceptable, kept beside the name so that the printed note
  // can be understood by itself.
  const char* why;
};
// Entries here concern duplicated type objects only; a type whose fields differ from its row in
// kFileTypeRows is a different matter, and this structure has no field to describe it.
inline constexpr FileTypeDeviation kAcceptedTypeCopies[] = {
    {"", "", ""},
};

// Work whose owner is not built yet, with what the owner must do differently from the plain
// description of its row.
struct OwedNote {
  // Matches the spelling used in the owner fields of the other tables, so that the notes for a
  // folder can be collected together with its rows when work on it begins.
  const char* owner;
  // Where a note and the description of a row disagree, the note says what has to be built, while
  // the row goes on recording what the player does. It should name its hook clearly, because
  // settings hooks have no name to refer to.
  const char* note;
};
// The one note changes the failure path of the key-commands load hook. The row describes this
// sequence: the XML file fails, "Key Commands.bin" is tried, and it is deleted when it cannot be
// read. With the note, the last step becomes keeping the file, reporting the error and loading the
// defaults. A file that is locked for a moment then costs the user one session with default keys
// and not the stored commands.
inline constexpr OwedNote kOwedNotes[] = {
    {"framework/app",
     "key-commands load hook: when \"Key Commands.bin\" cannot be read, keep the file, report it and fall back "
     "to the default key commands; a transient read error must never delete the user's file"},
};

}  // namespace census
