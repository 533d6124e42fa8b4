// NMessage: a named message that also carries one object, a clone of the one it was given.
#pragma once

#include "framework/core/FMessage.h"

class NMessage : public FMessage {
 public:
  CM_DECLARE_CLASS(NMessage, FMessage)

  explicit NMessage(const char* id = nullptr, const CmObject* object = nullptr);
  // Shares the object, with a reference of its own.
  NMessage(const NMessage& other);
  ~NMessage() override;

  CmObject* getCarried() const { return carried; }

 private:
  CmObject* carried = nullptr;
};
