/*
 * Derives an empty struct from Base, whose full definition must come first.
 */
#pragma once

#include "ground/Base.h"

struct Window : Base
{
};
