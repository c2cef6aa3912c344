// A clean file on the ground floor.
#include <string>
