// Dial-up operations where no dial-up library exists: a missing library is not an error.
#include "framework/runtime/NDialUpConnection.h"

bool NDialUpConnection::dial() { return true; }

bool NDialUpConnection::hangUp() { return true; }

bool NDialUpConnection::unload() { return true; }
