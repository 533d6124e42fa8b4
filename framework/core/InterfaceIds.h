// InterfaceIds: every interface and class id the library defines, in load order, with what each stands for.
#pragma once

#include <cstdint>

#include "platform/com/ComTypes.h"

// The GUID record of an id written as four 32-bit words: the first word, the two halves of the
// second, then the last two words byte by byte from the most significant end.
constexpr GUID guidFromWords(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
  return GUID{w1, static_cast<uint16_t>(w2 >> 16), static_cast<uint16_t>(w2 & 0xFFFF),
              {static_cast<uint8_t>(w3 >> 24), static_cast<uint8_t>(w3 >> 16), static_cast<uint8_t>(w3 >> 8),
               static_cast<uint8_t>(w3), static_cast<uint8_t>(w4 >> 24), static_cast<uint8_t>(w4 >> 16),
               static_cast<uint8_t>(w4 >> 8), static_cast<uint8_t>(w4)}};
}

// Names ending in a number are ids known only by the module that compares them; "Reserved" ids
// are defined and never asked for. Five ids are defined beside their interfaces and listed
// here only in the table: IID_IUnknown (platform/com/ComTypes.h), IID_IByteStream
// (framework/core/FStream.h), IID_IDate and IID_ITime (framework/core/CmDate.h) and
// IID_IMemoryStream (framework/runtime/FMemoryStream.h).
inline constexpr GUID IID_BrowserNode01 = guidFromWords(0x78521FBE, 0x726B4C4A, 0xA492A51E, 0x6F09E4B6);  // used by the browser's controller and the program, bank and patch nodes
inline constexpr GUID IID_BrowserNode02 = guidFromWords(0x04568C65, 0x73A34222, 0x978B22CB, 0x83A4B19F);  // used by the browser's nodes and object filters
inline constexpr GUID IID_BrowserNode03 = guidFromWords(0xE3D38394, 0x6C2F4853, 0x99CBF885, 0x446F2AA3);  // used by the browser's controller, the import node filter and the program node
inline constexpr GUID IID_BrowserNode04 = guidFromWords(0x543E03A4, 0x9D024DE6, 0xBB53BF7B, 0xF14B3D68);  // used by the browser's archive root and the program, bank and patch nodes
inline constexpr GUID IID_VariantModule05 = guidFromWords(0x59AF0CF8, 0xE4674881, 0xBA6996D2, 0xFAA9FBA1);  // used by the CmVariant and CmString module
inline constexpr GUID IID_Reserved06 = guidFromWords(0x73065D3B, 0x3ECB4809, 0x8511920D, 0x9E1DE96D);  // defined only
inline constexpr GUID IID_ParamStructureModule = guidFromWords(0xA0168CA7, 0x5FC74440, 0xB6608C40, 0xED6BF115);  // creator: a new object of the plug-in's parameter-structure module
inline constexpr GUID IID_ParamStructureModule08 = guidFromWords(0x6E27CC6C, 0x29CE4972, 0xAB031419, 0xE25FA184);  // used by the plug-in's parameter-structure module
inline constexpr GUID CID_ZlibCompressor = guidFromWords(0x443752F1, 0x5680439C, 0xAC5CB48A, 0x13A8D6DE);  // the class id under which the zlib engine "Zlib Compressor" is registered as a component
inline constexpr GUID IID_ITranslator = guidFromWords(0xBAA3B8AD, 0x4C64430A, 0x96965596, 0xF49206ED);  // creator: the translation table (UTranslator)
inline constexpr GUID IID_ITranslator2 = guidFromWords(0x739A30DB, 0x22644812, 0x8FE9297A, 0x89EEF4FC);  // creator: the translation table (UTranslator)
inline constexpr GUID IID_Controller12 = guidFromWords(0xA9D4A813, 0x05094B36, 0x99B1F571, 0xE4E8769A);  // used by the platform controller
inline constexpr GUID IID_IController = guidFromWords(0x759BEAA7, 0x51174612, 0xAC736F59, 0x458878A3);  // creator: the platform controller (UController), its interface
inline constexpr GUID IID_IController2 = guidFromWords(0x1BC82887, 0x0EE84A33, 0x8981D81E, 0x7B58EC93);  // creator: the platform controller (UController), its interface
inline constexpr GUID IID_SkinDescription = guidFromWords(0x31554188, 0x3023454A, 0xA3CCDDFA, 0xEB024D1B);  // creator: a new object of the skin-description module
inline constexpr GUID IID_SkinDescription2 = guidFromWords(0xE31B24EB, 0x95854378, 0xA66D1827, 0x83280BB5);  // creator: a new object of the skin-description module
inline constexpr GUID CID_FDefaultPool = guidFromWords(0x16F53ECD, 0xF4CC455A, 0xB765DA9F, 0x70E53E53);  // creator: a new FDefaultPool
inline constexpr GUID IID_ISettingsPool = guidFromWords(0x14960B00, 0xA15411D5, 0xBECC00A0, 0xC9A636BC);  // creator: the process-wide settings pool (FDefaultPool)
inline constexpr GUID IID_ISettingsPool2 = guidFromWords(0x6A534E7E, 0xFB5C424C, 0x8FA86035, 0x6CAA9C13);  // creator: the process-wide settings pool (FDefaultPool)
inline constexpr GUID IID_ICommandManager = guidFromWords(0x762F3F61, 0x11D14115, 0x92F97AC6, 0xF239460F);  // creator: the command manager (GCommandManager)
inline constexpr GUID IID_PlugView21 = guidFromWords(0x9FC17BEB, 0x3A514077, 0xA25A7726, 0xD3D3D711);  // used by the plug-in view module
inline constexpr GUID IID_IPlugEditorCommandHandler = guidFromWords(0x6B9BCBD8, 0xB24F4DFA, 0xA50E2FB9, 0xEC5D18F7);  // a plug-in command handler that wants the editors' action messages
inline constexpr GUID IID_IMenu = guidFromWords(0x12EF0904, 0x61EE43BC, 0x81EFD628, 0x3544BCB1);  // creator: a new UMenu
inline constexpr GUID IID_IMenuPopup = guidFromWords(0xCD7AA5E1, 0x8C7D4341, 0xAA35ED30, 0x19171C07);  // a menu's popup face (UMenu)
inline constexpr GUID IID_IMenuItem = guidFromWords(0xA0D22837, 0xEA2D40E2, 0x87DBDD79, 0x85F89A2A);  // creator: a new UCommandMenuItem
inline constexpr GUID IID_Reserved26 = guidFromWords(0x62B434D0, 0xD8BB49CA, 0x88885AAD, 0xDBD75AA8);  // defined only
inline constexpr GUID IID_IFileIterator = guidFromWords(0x0E02C7B9, 0xED1D4612, 0xAEFCDB68, 0x382D04ED);  // creator: a new FNFileIterator, its IFileIterator interface
inline constexpr GUID IID_IFileSystem = guidFromWords(0xE75C4FCC, 0x3E32494D, 0x85F22763, 0x851CEED4);  // creator: the native file system (FNFileSystem), its IFileSystem interface
inline constexpr GUID IID_IFileSystem2 = guidFromWords(0xA1EBF758, 0x29F542BB, 0x8C3F6165, 0xA2284D4B);  // creator: the native file system (FNFileSystem), its IFileSystem interface
inline constexpr GUID IID_IUrl = guidFromWords(0xE81976E8, 0xEFDC46B4, 0x8201FD4B, 0xF66433AD);  // creator: a new FUrl, its IUrl interface
inline constexpr GUID IID_IAlertService = guidFromWords(0xC0FD6F81, 0x9CA111D5, 0xBECC00A0, 0xC9A636BC);  // creator: the alert module's static service object
inline constexpr GUID IID_EffectController32 = guidFromWords(0x26288B25, 0x9C3943DA, 0x9C4CA12D, 0xB682160E);  // used by the editor's effect controllers
inline constexpr GUID IID_IMenuValue = guidFromWords(0xEAE9229E, 0x58A740AC, 0xA051C4D7, 0x1B496D5A);  // creator: a new UMenuValue
inline constexpr GUID IID_OptionMenu34 = guidFromWords(0xE6D7CD01, 0xFD384476, 0x9EEBF970, 0x5C05E337);  // used by the option menus
inline constexpr GUID IID_IMessage = guidFromWords(0x9B3554AA, 0x04E94449, 0x9034D05B, 0x61F454F0);  // creator: a new FMessage, its IMessage interface
inline constexpr GUID IID_IMessageHandler = guidFromWords(0x47082185, 0x6D5D4217, 0x928DE11D, 0xB0418A03);  // IMessageHandler, the receiver interface; used when a posted message is delivered to a receiver that is no framework object
inline constexpr GUID IID_IMessenger = guidFromWords(0xC3BB1A7E, 0x4A0042AB, 0x95143F8E, 0x6042499D);  // creator: the process-wide messenger (FMessenger), its IMessenger interface
inline constexpr GUID IID_ValueFace38 = guidFromWords(0x7996D80C, 0x0C444221, 0xBD9EA6D8, 0x79F33A3E);  // answered by UValue
inline constexpr GUID IID_ValueFace39 = guidFromWords(0x5220E2C6, 0x4521450E, 0xAF2381AF, 0x28BD2208);  // answered by UValue
inline constexpr GUID IID_IValue = guidFromWords(0x6F1A9248, 0x4D0548A6, 0x88FCF26A, 0xAF46D307);  // creator: a new UValue
inline constexpr GUID IID_IIntDefValue = guidFromWords(0x5ABBE926, 0xA52F4F46, 0x93593657, 0x5562669A);  // creator: a new UIntDefValue
inline constexpr GUID IID_IFloatDefValue = guidFromWords(0x20042660, 0x62E44B3C, 0x9384A3AA, 0x1968EF4B);  // creator: a new UFloatDefValue
inline constexpr GUID IID_IValue2 = guidFromWords(0xFDD71653, 0x030545AD, 0x95DBBBB8, 0x46E2BD74);  // creator: a new UValue
inline constexpr GUID IID_IStringListValue = guidFromWords(0x220D8C5A, 0xF2FE42E9, 0xB8B0EBC0, 0x9CC2DE74);  // creator: a new UStringListValue
inline constexpr GUID IID_ValueModel45 = guidFromWords(0xDF8E5839, 0x0F8549C9, 0x90CF0650, 0x359F5176);  // used by the value model
inline constexpr GUID IID_EffectController46 = guidFromWords(0x86F79E00, 0x9B904F30, 0xAA215FA9, 0xFE4724BE);  // used by the editor's effect controllers
inline constexpr GUID IID_ValueModel47 = guidFromWords(0xACA107D0, 0xC45E49F8, 0xA7D3B51B, 0xAB303194);  // used by the value model
inline constexpr GUID IID_Reserved48 = guidFromWords(0x2F0E2EE3, 0x01CB4B5E, 0x9548EDEA, 0xC4200FE0);  // defined only
inline constexpr GUID IID_IFloatTransformValue = guidFromWords(0x1B8853E2, 0xA7C14F2E, 0x9D2B1945, 0x86D0735E);  // creator: a new UFloatTransformValue
inline constexpr GUID IID_ValueFace50 = guidFromWords(0x0466B780, 0xA08611D5, 0xBECC00A0, 0xC9A636BC);  // answered by UValue
inline constexpr GUID IID_PlugView51 = guidFromWords(0x0466B781, 0xA08611D5, 0xBECC00A0, 0xC9A636BC);  // used by the plug-in view module
inline constexpr GUID IID_PlugView52 = guidFromWords(0x4C9BD1A4, 0x68FB4D77, 0x8DEDCCF9, 0x4F01415D);  // used by the plug-in view module
inline constexpr GUID IID_PlugView53 = guidFromWords(0xE9E38A1D, 0xBFA84FBF, 0xA35B5F00, 0x907B66E1);  // used by the plug-in view module
inline constexpr GUID IID_ValueEditBracket54 = guidFromWords(0xFD4E5827, 0xC8984306, 0xB49DF0B7, 0x8A80AF22);  // used by the value model's edit brackets
inline constexpr GUID IID_Reserved55 = guidFromWords(0x0466B782, 0xA08611D5, 0xBECC00A0, 0xC9A636BC);  // defined only
inline constexpr GUID IID_PlugView56 = guidFromWords(0x4E1CA221, 0x835F4145, 0xAA605EE8, 0x1C07BE14);  // used by the plug-in view module
inline constexpr GUID IID_PlugView57 = guidFromWords(0x53D29FE8, 0xED00400B, 0x9E6D4DD8, 0x0444B116);  // used by the plug-in view module
inline constexpr GUID IID_IConsole = guidFromWords(0xD2AA03D2, 0x38EA4B55, 0x92271884, 0x71F765D7);  // the console interface of FConsole
inline constexpr GUID IID_IHostView = guidFromWords(0xFE89F65F, 0xC2784099, 0xAD9C9424, 0xA61BC938);  // creator: a new UHostView
inline constexpr GUID IID_HostView60 = guidFromWords(0xD47F0778, 0x0AAA4C74, 0x897CA808, 0xAC43B590);  // used by UHostView
inline constexpr GUID IID_Reserved61 = guidFromWords(0x3FD38672, 0xA1AF419C, 0xAD4952AF, 0x0E5667E1);  // defined only
inline constexpr GUID IID_HostView62 = guidFromWords(0xA142ACAC, 0xFCE644C3, 0x9771DD29, 0x5901F67F);  // used by UHostView
inline constexpr GUID IID_HostDrawnView63 = guidFromWords(0x16F6C1B5, 0x6D8948E9, 0xAAF45D33, 0xB5EE82F2);  // used by the host-drawn views
inline constexpr GUID IID_IHostPolygon = guidFromWords(0x5C208435, 0xB7864DC6, 0xBD23ED67, 0x324F04E1);  // creator: a new UHostPolygon
inline constexpr GUID IID_PlugView65 = guidFromWords(0x6A1937C8, 0x5B9B4C5F, 0xBAA6082C, 0xEEAB330F);  // used by the plug-in view module
inline constexpr GUID IID_PlugView66 = guidFromWords(0xAF872C18, 0x62314AFF, 0xB5865060, 0x90323835);  // used by the plug-in view module
inline constexpr GUID IID_PlugView67 = guidFromWords(0xBB0E69FE, 0x9D7242C8, 0xB875F92A, 0xBE66FAAA);  // used by the plug-in view module
inline constexpr GUID IID_PlugView68 = guidFromWords(0x0466B783, 0xA08611D5, 0xBECC00A0, 0xC9A636BC);  // used by the plug-in view module
inline constexpr GUID IID_PlugView69 = guidFromWords(0x4B99140E, 0x67E44D4C, 0xA93F8F4F, 0xCEE79F70);  // used by the plug-in view module
inline constexpr GUID IID_PlugView70 = guidFromWords(0x5DB44BA4, 0xF1F741D5, 0xBD3121B9, 0x58BA994B);  // used by the plug-in view module
inline constexpr GUID IID_Reserved71 = guidFromWords(0xBA4A5357, 0x7FBD4845, 0xAC119E97, 0xFE77D756);  // defined only
inline constexpr GUID IID_Window72 = guidFromWords(0x3E11547F, 0x8AA4404F, 0xBBCAF854, 0xD6E2D081);  // used by the framework's window and dialog classes
inline constexpr GUID IID_ToolTipCollection73 = guidFromWords(0x4D675C54, 0x8A934D4C, 0xA071DF05, 0x84A61872);  // used by the tool-tip collection
inline constexpr GUID IID_IProgressDialog = guidFromWords(0xEC01E581, 0xCC4E4A06, 0xAFD4AD62, 0xBDBDBE15);  // creator: a new object of the progress-dialog module
inline constexpr GUID IID_IDesktop = guidFromWords(0x207C074C, 0x532441C3, 0x8979A6F7, 0x6DA5024D);  // creator: the desktop (UDesktop), its interface
inline constexpr GUID IID_Desktop76 = guidFromWords(0x50D9A9D9, 0xA5904D19, 0xA15F7CC8, 0x69D6FCF0);  // used by the desktop
inline constexpr GUID IID_IBitmap = guidFromWords(0x09DBE9EC, 0x892B4721, 0x908E53D0, 0x941493DF);  // creator: a new object of the bitmap module
inline constexpr GUID IID_IBitmap2 = guidFromWords(0x69D88FB6, 0xBF9E4275, 0xBDEDF5FC, 0x15555752);  // creator: a new object of the bitmap module
inline constexpr GUID IID_IComponentInfoProvider = guidFromWords(0x7EFBD19A, 0xFA594BE2, 0xABB4325E, 0x694E2F63);  // the component information-provider interface
inline constexpr GUID IID_IComponentHost = guidFromWords(0x7EA3DDA1, 0x07904977, 0x97A48588, 0xC1B71185);  // creator: the component registry (FComponentRegistry), its host interface
inline constexpr GUID IID_IPath = guidFromWords(0xA1C994FE, 0x749E4BFD, 0xAE8F5A05, 0x5AFE8B5E);  // creator: a new FNPath, its IPath interface
inline constexpr GUID IID_IPath2 = guidFromWords(0x6A5B5808, 0x6DF24D23, 0x9BE7B86E, 0x0540D4BC);  // creator: a new FNPath, its IPath interface
inline constexpr GUID IID_IMatrixView = guidFromWords(0xB7FB7C20, 0x9E0311D5, 0xBECC00A0, 0xC9A636BC);  // creator: a new object of the matrix-view module
inline constexpr GUID IID_IAttributeList = guidFromWords(0xEDBE024B, 0x94EB4191, 0x9A0CE1E3, 0x9E98018F);  // creator: a new FAttributeListAccessor owning a new attribute table, its IAttributeList interface
inline constexpr GUID IID_IAttributeList2 = guidFromWords(0x7EB175D7, 0x6C6D43B4, 0xAD946475, 0x746484DC);  // creator: a new FAttributeListAccessor owning a new attribute table, its IAttributeList interface
inline constexpr GUID IID_IAttributes = guidFromWords(0xFA1E32F9, 0xCA6D46F5, 0xA982F956, 0xB1191B58);  // creator: a new FAttributes
inline constexpr GUID IID_IPersistentObject = guidFromWords(0xBA1A4637, 0x3C9F46D0, 0xA65DBA0E, 0xB85DA829);  // the persistence interface of foreign objects, used by CmDelegatingUnknown and FAttributes
inline constexpr GUID IID_IXmlParser = guidFromWords(0x1E918FA1, 0x96E911D5, 0xBECC00A0, 0xC9A636BC);  // creator: a new object of the XML reader module
inline constexpr GUID IID_IXmlParser2 = guidFromWords(0x2537E8B9, 0xF40C4885, 0x8FFD8E5D, 0x5FE6C312);  // creator: a new object of the XML reader module
inline constexpr GUID IID_IXmlWriter = guidFromWords(0xB17ED555, 0xCA824F33, 0xAF3AE93C, 0x6B7260B7);  // creator: a new FXmlWriter
inline constexpr GUID IID_IMemoryAllocator = guidFromWords(0x306627A6, 0x94D04879, 0x828E0215, 0x647EA9A3);  // creator: the process-wide memory allocator, its IMemoryAllocator interface
inline constexpr GUID IID_FileStream95 = guidFromWords(0xEEC89683, 0x80DB4336, 0x9177273E, 0x138A763B);  // used by FFileStream
inline constexpr GUID IID_IService = guidFromWords(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);  // the service interface of components
inline constexpr GUID IID_IPluginFactory = guidFromWords(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);  // the plug-in factory interface of modules
inline constexpr GUID IID_IPluginFactory2 = guidFromWords(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);  // the extended plug-in factory interface
inline constexpr GUID IID_Reserved100 = guidFromWords(0x7041A824, 0xFC9A488A, 0x8F07DAC0, 0x5061E933);  // defined only
inline constexpr GUID IID_Reserved101 = guidFromWords(0x9E2E608B, 0x64C64CF8, 0x839059BD, 0xA194032D);  // defined only
inline constexpr GUID IID_Reserved102 = guidFromWords(0xCE13B461, 0x5334451D, 0xB3943E99, 0x7446885B);  // defined only
inline constexpr GUID IID_Reserved103 = guidFromWords(0x81724C94, 0xE9F64F65, 0xACB104E9, 0xCC702253);  // defined only
inline constexpr GUID IID_Reserved104 = guidFromWords(0xE77EA913, 0x58AA4838, 0x986A4620, 0x53579080);  // defined only
inline constexpr GUID IID_StringModule105 = guidFromWords(0x550798BC, 0x872049DB, 0x84920A15, 0x3B50B7A8);  // used by the CmString module
inline constexpr GUID IID_IPlugDependencies = guidFromWords(0xF5246D56, 0x86544D60, 0xB026AFB5, 0x7B697B37);  // IPlugDependencies: the class id under which the initializer "FPlugDependencies" registers the dependency service's creator
inline constexpr GUID IID_PlugView107 = guidFromWords(0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E);  // used by the plug-in view module
inline constexpr GUID IID_IPlugWindowManager = guidFromWords(0x23F569F3, 0x6EBE44D6, 0x9C0364CE, 0x6908C3E8);  // creator: a new UPlugWindowManager
inline constexpr GUID IID_Reserved109 = guidFromWords(0x89E3FCD3, 0x31A04BC2, 0x918E8982, 0xB9EF41E4);  // defined only
inline constexpr GUID IID_Reserved110 = guidFromWords(0x699D021C, 0x2FFE4BB6, 0x9CB3F2A8, 0x383E7B67);  // defined only
inline constexpr GUID IID_PlugView111 = guidFromWords(0xCE305C6E, 0xBE1E4179, 0xA81FD2A3, 0xC87F983B);  // used by the plug-in view module
inline constexpr GUID IID_HostPlugView112 = guidFromWords(0xAA3E50FF, 0xB78840EE, 0xADCD48E8, 0x094CEDB7);  // used by UHostView and UHostPlugView
inline constexpr GUID IID_HostPlugView113 = guidFromWords(0x69BB5DEC, 0xACA84AE3, 0xAC557263, 0x9397C636);  // used by UHostView and UHostPlugView
inline constexpr GUID IID_PlugView114 = guidFromWords(0x5D47C04F, 0xFEBF47D8, 0xB98DA156, 0x9CA40721);  // used by the plug-in view module
inline constexpr GUID IID_Reserved115 = guidFromWords(0x8835A496, 0xA3244ACF, 0x83B6380C, 0x5B7B7857);  // defined only
inline constexpr GUID IID_PlugView116 = guidFromWords(0x27394E7F, 0x5D124630, 0x9A0A04BB, 0xC58F9AAF);  // used by the plug-in view module
inline constexpr GUID IID_IMatrixValue = guidFromWords(0x41D044E8, 0x3C8641ED, 0x8C35949E, 0xA64E65FF);  // creator: a new UMatrixValue
inline constexpr GUID IID_ITextEditorValue = guidFromWords(0x9CB036D5, 0xD1F34E26, 0x908E80AD, 0x78962E01);  // creator: a new UTextEditorValue
inline constexpr GUID IID_ScriptObject119 = guidFromWords(0x2E7C3C7C, 0x5DFA4340, 0xBD91244A, 0x51679FE7);  // used by the UI script objects
inline constexpr GUID IID_IScriptEngine = guidFromWords(0xFA57B748, 0x74B14BD8, 0x9E19D58E, 0x8F047380);  // the id by which the script engine service "ScriptEngine" is asked for
inline constexpr GUID IID_Reserved121 = guidFromWords(0xDEAA4017, 0xD2E54291, 0x859E2B71, 0x28C570B1);  // defined only
inline constexpr GUID IID_IWindowShape = guidFromWords(0x526C5A2B, 0x7B754B24, 0x9095C654, 0x7CA89757);  // window shapes (URegion, UShape)
inline constexpr GUID IID_Reserved123 = guidFromWords(0x86B7F7E2, 0x61F14C1F, 0xA2CFE881, 0xE53873F7);  // defined only
inline constexpr GUID IID_FileStream124 = guidFromWords(0xCC0B7716, 0x362B4EE5, 0x89EE5F41, 0x5458463F);  // used by FFileStream
inline constexpr GUID IID_FileStream125 = guidFromWords(0x14129EE3, 0x811948A8, 0x83C6B4BA, 0x6FBAE976);  // used by FFileStream
inline constexpr GUID IID_FileStream126 = guidFromWords(0x43B13CC1, 0x1B754432, 0xA09CD952, 0x7C1DD0AC);  // used by FFileStream
inline constexpr GUID IID_FileStream127 = guidFromWords(0x5A104B3A, 0x09D34D46, 0xA3979A37, 0x5775A157);  // used by FFileStream
inline constexpr GUID IID_IHostMenuBar = guidFromWords(0x231C02C4, 0x81A04725, 0x9C48705D, 0x5EDC66B3);  // creator: a new UHostMenuBar
inline constexpr GUID IID_IHostInterface = guidFromWords(0x0407EB04, 0x37134E28, 0x9A8234AB, 0x4877B109);  // creator: the host-interface module's static object
inline constexpr GUID IID_IHostList = guidFromWords(0x8E8562D8, 0x67F54576, 0x817561CF, 0xC2B134E3);  // creator: a new UHostList
inline constexpr GUID CID_NStream = guidFromWords(0xC43DB558, 0x6A6A11D6, 0x8E300003, 0x930B0DAE);  // creator: a new NStream (class id)
inline constexpr GUID IID_PresetControllerHook133 = guidFromWords(0x5D7CEF77, 0x3A1048BE, 0xB6E0C914, 0x9579F055);  // used by the preset controller hook
inline constexpr GUID IID_INetworkInfo = guidFromWords(0xBF9D436F, 0xF7924635, 0x89ED1234, 0x829B3E9F);  // creator: the network information service

struct InterfaceIdEntry {
  const char* name;
  const GUID* id;
};

// All ids in load order.
extern const InterfaceIdEntry kInterfaceIdTable[];
extern const int32_t kInterfaceIdCount;
