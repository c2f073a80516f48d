/*
 * One flag shared by all threads, set but not cleared here; relaxed order suffices for a lone
 * flag.
 */
#include "MacCore/TransferAbort.h"

#include <atomic>

namespace holmvik {

namespace {
std::atomic<bool> aborted{false};
}  // namespace

void abortAllTransfers() {
  aborted.store(true, std::memory_order_relaxed);
}

bool transfersAborted() {
  return aborted.load(std::memory_order_relaxed);
}

}  // namespace holmvik
