#pragma once
// The Windows power-request calls behind KeepAwakeRequest.
#include "App/Shell/KeepAwakeRequest.h"

namespace vn::app {

KeepAwakePowerCalls WindowsKeepAwakePowerCalls();

}  // namespace vn::app
