/*
 * Rounds a stored speed down to a table rate: 14400 gives 9600.
 */
#include "directory/fon_record.h"

namespace drx {

std::int32_t RoundBaud(std::int64_t stored) {
  std::int32_t rate = kBaudRates[0];
  for (std::int32_t r : kBaudRates)
    if (stored >= r) rate = r;
  return rate;
}

}  // namespace drx
