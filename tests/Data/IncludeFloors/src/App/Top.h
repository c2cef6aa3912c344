// The shell may include everything.
#include "Base/Text/Planted.h"
