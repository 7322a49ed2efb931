/*
 * Reports false without a check, because this variant serves Linux builds.
 */
#include "UnderWine.h"

bool runningUnderWine()
{
    return false;
}
