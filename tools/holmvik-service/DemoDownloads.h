#pragma once

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace holmvik::sim {

// Downloads whose names and places a page does not control well, for the demo
// workspace's tests and demos:
//
// Company host:
//   /files/named?name=N&body=B   B (default "download") as an attachment whose file name
//                                is N byte for byte (sent as RFC 8187 filename*, so
//                                slashes, dots and control characters all arrive);
//                                without N, B served inline (for <a download=N>)
// Widget host (a foreign site):
//   /files/leaflet.txt           text served inline, for a <a download> link that
//                                points away from the workspace
namespace demo_downloads {
bool handleCompany(const httplib::Request& req, httplib::Response& res);
bool handleWidget(const httplib::Request& req, httplib::Response& res);
}  // namespace demo_downloads

}  // namespace holmvik::sim
