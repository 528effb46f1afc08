// A core file that includes a header of the desktop program: the layering check must refuse it.
#include "gui/shell/formmain.h"
