// Planted: the ground floor reaches up.
#include "top/Window.h"
