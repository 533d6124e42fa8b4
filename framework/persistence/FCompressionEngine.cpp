// The compression engine component, its registry category and the engine lookups.
#include "framework/persistence/FCompressionEngine.h"

CM_DEFINE_CLASS(FCompressionEngine, CmObject)

bool FCompressionEngine::hasClassID(const FUID& id) const {
  FUID own;
  getClassID(own);
  return own == id;
}
