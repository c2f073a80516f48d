/*
 * Puts fixed pages on the simulator's routes and answers questions about traffic by counting in
 * the simulator's list of recorded requests.
 */
#include "PageService.h"

#include <httplib.h>

#include <algorithm>

namespace holmvik::e2e {

PageService::PageService(const std::filesystem::path& stateDir)
    : service(sim::ServiceSimulator::Options{stateDir, "holmvik.localhost", 0}) {}

void PageService::page(const std::string& host, const std::string& path, std::string html) {
  // The handler owns the HTML, so it can serve the page repeatedly after the caller's string is
  // gone.
  service.route("GET", host, path,
                [html = std::move(html)](const httplib::Request&, httplib::Response& response,
                                         const std::smatch&) {
                  response.set_content(html, "text/html; charset=utf-8");
                });
}

std::size_t PageService::requestsTo(const std::string& host, const std::string& path) const {
  auto requests = service.requests();
  return static_cast<std::size_t>(
      std::count_if(requests.begin(), requests.end(), [&](const sim::RecordedRequest& r) {
        // An empty path matches any request to the host; otherwise "/a" does not count "/a/b".
        return r.host == host && (path.empty() || r.path == path);
      }));
}

}  // namespace holmvik::e2e
