// FFileTypes: the library-wide file types, built at load in one fixed order.
//
// Building a type does not register it: each owner adds its types to the type table
// (FFileType::registerType) from its own start-up hook, so an extension such as "wav" is found
// only once the hook of the type's owner has run.
//
// The objects are namespace-scope statics of one file; they are complete once the load is over.
// Reach them from hooks and later code, never from another static initializer.
#pragma once

#include <cstdint>

#include "framework/runtime/FFileType.h"

class FFileTypes {
 public:
  // Content archives (the browser's archive nodes).
  static const FFileType& contentFile();
  // Added by the browser's VST file nodes.
  static const FFileType& effectBank();
  static const FFileType& effectProgram();
  static const FFileType& tambFile();  // found by content, never by extension
  static const FFileType& waveFile();
  static const FFileType& aiffFile();
  static const FFileType& aifcFile();
  static const FFileType& rexFile();
  static const FFileType& rex2File();
  static const FFileType& soundDesigner2File();
  // Files of no known type: empty name, '???' as Mac type and extension.
  static const FFileType& unknownFile();
  static const FFileType& vstParameterXml();
  // Added by the resource archive's pre-initializer.
  static const FFileType& resourceFile();
  // Attribute files of the persistence layer.
  static const FFileType& attributeXmlFile();
  // Plain text for the data converters.
  static const FFileType& converterTextFile();
  // Added by the XML parser's pre-initializer.
  static const FFileType& xmlFile();
  // Mutable: the bitmap file handler renames it to its translated name before adding it.
  static FFileType& bitmapFile();
  static const FFileType& editorTextFile();
  static const FFileType& helpFile();
  static const FFileType& pdfFile();
  // Tagged object archives.
  static const FFileType& binFile();
  static const FFileType& presetXmlFile();
  static const FFileType& presetPxmlFile();
  // Application documents.
  static const FFileType& documentXmlFile();
  static const FFileType& keyCommandsFile();
  static const FFileType& macroCommandsFile();

  // All of the above in load order; null past the end.
  static int32_t count();
  static const FFileType* at(int32_t index);
};
