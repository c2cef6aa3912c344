// Planted: the ground floor reaching up to the shell.
#include "Base/Text/Clean.h"
#include "App/Shell/Top.h"
