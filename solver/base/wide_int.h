// Products of a weight and a size or count, compared exactly: the knapsacks' and the LP's
// certificates sum such products over all the items and rooms, which overflows 64 bits.
#pragma once

namespace binpack {

__extension__ typedef __int128 WideInt;

}  // namespace binpack
