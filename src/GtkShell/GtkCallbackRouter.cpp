/*
 * Keeps a list of numbered receivers and offers each incoming URL to them from newest to oldest
 * until one answers true. Ids come from a rising counter, so removing one entry leaves the other
 * ids valid.
 */
#include "GtkCallbackRouter.h"

#include <algorithm>

#include "MacCore/Url.h"

namespace holmvik::gtk {

GtkCallbackRouter::Id GtkCallbackRouter::add(Receiver receiver) {
  const Id id = next_++;
  receivers_.push_back({id, std::move(receiver)});
  return id;
}

void GtkCallbackRouter::remove(Id id) {
  std::erase_if(receivers_, [id](const Entry& e) { return e.id == id; });
}

void GtkCallbackRouter::route(const std::vector<std::string>& urls) {
  for (const auto& url : urls) {
    for (auto it = receivers_.rbegin(); it != receivers_.rend(); ++it) {
      const Id id = it->id;
      auto receiver = it->receiver;  // may remove itself while it runs
      if (receiver(url)) {
        remove(id);
        // Stops here because the removal has just invalidated the iterator.
        break;
      }
    }
  }
}

std::string GtkCallbackRouter::schemeOf(const std::string& url) {
  const auto parsed = Url::parse(url);
  return parsed ? parsed->scheme() : std::string();
}

}  // namespace holmvik::gtk
