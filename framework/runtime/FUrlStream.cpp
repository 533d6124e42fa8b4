// The socket stream that remembers its URL.
#include "framework/runtime/FUrlStream.h"

CM_DEFINE_CLASS(FUrlStream, NStream)
