// Gives the settings pool of the runtime layer its document format: the XML attribute document.
#include "framework/runtime/FDefaultsDocument.h"

#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FXmlArchive.h"

namespace {

// Carries an object to and from an XML document by way of a temporary attribute set. The object
// fills the set before anything is written, and it is loaded from the set only after the archive
// has read the document successfully.
class FXmlDefaultsDocument final : public FDefaultsDocument {
 public:
  bool writeDocument(FStream& stream, const char* rootName, const CmObject& object) override {
    CmRef<FAttributes> attributes(new (std::nothrow) FAttributes);
    if (!attributes || !object.storeAttributes(*attributes)) return false;
    FXmlArchive archive(&stream, FXmlArchive::kWriting);
    return archive.writeDocument(rootName, *attributes) && stream.isValid();
  }

  bool readDocument(FStream& stream, const char* rootName, CmObject& object) override {
    CmRef<FAttributes> attributes(new (std::nothrow) FAttributes);
    if (!attributes) return false;
    FXmlArchive archive(&stream, FXmlArchive::kReading);
    return archive.readDocument(rootName, *attributes) && object.loadAttributes(*attributes);
  }
};

FXmlDefaultsDocument xmlDefaultsDocument;

// Initialising this constant registers the handler before main code asks for it. It stands after
// xmlDefaultsDocument because objects within one file are initialised in order.
[[maybe_unused]] const bool installed = [] {
  setDefaultsDocument(&xmlDefaultsDocument);
  return true;
}();

}  // namespace
