// Above both: allowed.
#include "split/Low.h"
#include "top/Window.h"
