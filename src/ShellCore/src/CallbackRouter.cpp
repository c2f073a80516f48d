/*
 * Hands each URL to the receiver added last for its scheme, and uses up that receiver in doing so.
 * Schemes are lowercased both when added and when routed, so their case does not matter.
 */
#include "ShellCore/CallbackRouter.h"

#include <algorithm>

#include "MacCore/Ascii.h"
#include "MacCore/Url.h"

namespace holmvik::shell {

CallbackRouter::Id CallbackRouter::add(const std::string& scheme, Receiver receiver) {
  const Id id = next_++;
  receivers_.push_back({id, asciiLowercase(scheme), std::move(receiver)});
  return id;
}

void CallbackRouter::remove(Id id) {
  std::erase_if(receivers_, [id](const Entry& e) { return e.id == id; });
}

void CallbackRouter::route(const std::vector<std::string>& urls) {
  for (const auto& url : urls) {
    const std::string scheme = schemeOf(url);
    if (scheme.empty()) continue;
    // Searches from the back: with A and then B added for one scheme, the first URL goes to B and
    // the next to A.
    const auto it = std::find_if(receivers_.rbegin(), receivers_.rend(),
                                 [&scheme](const Entry& e) { return e.scheme == scheme; });
    if (it == receivers_.rend()) continue;
    // Taken out first: the receiver may add or remove receivers while it runs.
    Receiver receiver = std::move(it->receiver);
    // A reverse iterator's base lies one element further on, hence the step before converting.
    receivers_.erase(std::next(it).base());
    receiver(url);
  }
}

std::string CallbackRouter::schemeOf(const std::string& url) {
  const auto parsed = Url::parse(url);
  return parsed ? asciiLowercase(parsed->scheme()) : std::string();
}

}  // namespace holmvik::shell
