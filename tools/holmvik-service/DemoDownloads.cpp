/*
 * Serves small text downloads for two hosts, each handler returning false for a request that is
 * not its own. The company handler can pass a file name from the query into the response header,
 * encoded so that it stays plain ASCII.
 */
#include "DemoDownloads.h"

#include <httplib.h>

#include <string>

namespace holmvik::sim::demo_downloads {
namespace {

// RFC 8187 value characters: every other byte is percent-encoded.
bool attrChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string::npos;
}

// For example, "a/b" becomes UTF-8''a%2Fb: the slash is 0x2F, so its halves pick '2' and 'F' from
// the table.
std::string extValue(const std::string& bytes) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = "UTF-8''";
  // The bytes are read as unsigned: a negative char would make c >> 4 a negative index into hex.
  for (const unsigned char c : bytes) {
    if (attrChar(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

bool handleCompany(const httplib::Request& req, httplib::Response& res) {
  if (req.method != "GET" || req.path != "/files/named") return false;
  const std::string body = req.has_param("body") ? req.get_param_value("body") : "download";
  res.set_header("Cache-Control", "no-store");
  if (req.has_param("name")) {
    res.set_header("Content-Disposition",
                   "attachment; filename*=" + extValue(req.get_param_value("name")));
  }
  res.set_content(body + "\n", "text/plain; charset=utf-8");
  return true;
}

bool handleWidget(const httplib::Request& req, httplib::Response& res) {
  if (req.method != "GET" || req.path != "/files/leaflet.txt") return false;
  res.set_header("Cache-Control", "no-store");
  res.set_content("Partner leaflet\n", "text/plain; charset=utf-8");
  return true;
}

}  // namespace holmvik::sim::demo_downloads
