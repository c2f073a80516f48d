/*
 * Fills @NAME@ slots in a script template in one pass, so an inserted value is not itself searched
 * for slots.
 */
#include "MacCore/PageScript.h"

namespace holmvik::pagescript {

std::string fill(std::string_view script, std::initializer_list<Slot> slots) {
  std::string text;
  text.reserve(script.size());
  std::size_t from = 0;
  for (std::size_t at = script.find('@'); at != std::string_view::npos;
       at = script.find('@', at + 1)) {
    const std::size_t end = script.find('@', at + 1);
    if (end == std::string_view::npos) break;
    const std::string_view name = script.substr(at + 1, end - at - 1);
    for (const Slot& slot : slots) {
      // After an unknown name its closing @ may open the next slot: "@b@X@" still fills X.
      if (slot.name != name) continue;
      text.append(script, from, at - from);
      text.append(slot.value);
      from = end + 1;
      at = end;
      break;
    }
  }
  text.append(script, from);
  return text;
}

}  // namespace holmvik::pagescript
