// A builtin row planted to show that the documentation checks stop the build. Compiled on its own
// by the tests: as it stands it builds; each VN_PLANT_* define breaks the row one way.
#include "Scripting/Builtins/BuiltinDocChecks.h"

namespace planted {

#define VN_PARAM VN_DOC_PARAM_ENTRY
#define VN_BUILTIN VN_DOC_CHECKED_PARAMETERS

#if defined(VN_PLANT_ROW_WITHOUT_TEXTS)
VN_BUILTIN(WindowPlanted, "WI", B, 1, 7)
#elif defined(VN_PLANT_PARAMETER_WITHOUT_TEXT)
VN_BUILTIN(WindowPlanted, "WI", B, 1, 7,
    "A planted description.",
    "A planted result text.",
    VN_PARAM(window, "The window."))
#else
VN_BUILTIN(WindowPlanted, "WI", B, 1, 7,
    "A planted description.",
    "A planted result text.",
    VN_PARAM(window, "The window."),
    VN_PARAM(alpha, "The opacity."))
#endif

}  // namespace planted
