// The named message with one carried object.
#include "framework/runtime/NMessage.h"

// Gives each message one reference of its own to the carried object, or none for null, which the
// destructor releases.
CM_DEFINE_CLASS(NMessage, FMessage)

NMessage::NMessage(const char* id, const CmObject* object)
    : FMessage(id ? id : ""), carried(object ? object->clone() : nullptr) {}

NMessage::NMessage(const NMessage& other) : FMessage(other), carried(other.carried) {
  if (carried) carried->addRef();
}

NMessage::~NMessage() { cmRelease(carried); }
