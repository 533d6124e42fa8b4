#include "framework/runtime/FUrlStream.h"

CM_DEFINE_CLASS(FUrlStream, NStream)
