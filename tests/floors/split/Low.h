#pragma once

#include "ground/Base.h"
