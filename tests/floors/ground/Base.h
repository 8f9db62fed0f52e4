/*
 * Supplies Window's empty base; split/High.cpp includes it by two routes, so the guard prevents
 * redefinition.
 */
#pragma once

struct Base
{
};
