#pragma once

// Whether this Windows program runs under Wine rather than Windows; false on Linux. For the few checks whose
// expected values are Windows' own and which Wine cannot reproduce (named where they are skipped).
bool runningUnderWine();
