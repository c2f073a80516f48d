#include "GtkCallbackRouter.h"

#include <algorithm>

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
        break;
      }
    }
  }
}

std::string GtkCallbackRouter::schemeOf(const std::string& url) {
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!(alpha || (i > 0 && other))) return {};
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return scheme;
}

}  // namespace holmvik::gtk
