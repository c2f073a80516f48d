#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace holmvik::sim {

class ServiceSimulator;

// The company lookup: GET /c/<key>.json on the service domain, answered from a
// table of domains. Keys are made from the domains with the client's own key
// scheme. A key not in the table gets 404.
class LookupService {
 public:
  // What the service does with one request.
  struct Reply {
    enum class Kind { answer, stall, drop };
    Kind kind = Kind::answer;
    int status = 200;
    std::string body;

    // Any status with any body.
    static Reply answer(int status, std::string body = {});
    // 200 with {"name": name, "host": host}.
    static Reply company(const std::string& name, const std::string& host);
    // 200 with a body that is not JSON.
    static Reply garbage();
    // No answer until the simulator stops.
    static Reply stall();
    // The connection is closed without an answer.
    static Reply drop();
  };

  void setCompany(const std::string& domain, const std::string& name, const std::string& host);
  void setReply(const std::string& domain, Reply reply);
  void remove(const std::string& domain);
  // Reads {domain: {"name": ..., "host": ...}, ...}; false (and no change) when
  // it has another shape.
  bool addTable(const nlohmann::json& table);
  // The two demo companies, on hosts below `serviceDomain`.
  void addDemoTable(const std::string& serviceDomain);

  // A reply for every key, over the table; none returns to the table.
  void setFault(std::optional<Reply> fault);

  // The reply for a key.
  Reply replyFor(const std::string& key) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Reply> byKey_;
  std::optional<Reply> fault_;
};

}  // namespace holmvik::sim
