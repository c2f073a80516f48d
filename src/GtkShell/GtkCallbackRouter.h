#pragma once

#include <functional>
#include <string>
#include <vector>

namespace holmvik::gtk {

// Hands URLs that reach the app from outside (a second launch with a URL, as
// the desktop's scheme handler does) to the sign-in waiting for them. Main
// thread only.
class GtkCallbackRouter {
 public:
  using Receiver = std::function<bool(const std::string& url)>;
  using Id = unsigned long;

  // The newest receiver is asked first. A receiver answers true when it took
  // the URL; it is then removed.
  Id add(Receiver receiver);
  void remove(Id id);

  // Each URL goes to at most one receiver; URLs nobody waits for are dropped.
  void route(const std::vector<std::string>& urls);

  // The URL's scheme, lower-cased; empty when it has none.
  static std::string schemeOf(const std::string& url);

 private:
  struct Entry {
    Id id;
    Receiver receiver;
  };
  Id next_ = 1;
  std::vector<Entry> receivers_;
};

}  // namespace holmvik::gtk
