/*
 * Keeps canned replies by lookup key and hands out copies of them. Domains are turned into keys on
 * the way in, while replyFor() takes a finished key, as it stands in the request path. One mutex
 * guards the table and the override, so replies can be changed while requests are being answered.
 */
#include "LookupService.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "MacCore/CompanyLookup.h"

namespace holmvik::sim {

LookupService::Reply LookupService::Reply::answer(int status, std::string body) {
  return Reply{Kind::answer, status, std::move(body)};
}

LookupService::Reply LookupService::Reply::company(const std::string& name,
                                                   const std::string& host) {
  // Built through the JSON library so that quotes and backslashes in a name are escaped.
  return answer(200, nlohmann::json{{"name", name}, {"host", host}}.dump());
}

LookupService::Reply LookupService::Reply::garbage() {
  return answer(200, "<html><body>Service temporarily unavailable</body></html>");
}

LookupService::Reply LookupService::Reply::stall() {
  // The status is a placeholder; for this kind there is no answer to carry it.
  return Reply{Kind::stall, 0, {}};
}

LookupService::Reply LookupService::Reply::drop() {
  return Reply{Kind::drop, 0, {}};
}

void LookupService::setCompany(const std::string& domain, const std::string& name,
                               const std::string& host) {
  setReply(domain, Reply::company(name, host));
}

void LookupService::setReply(const std::string& domain, Reply reply) {
  const std::string key = CompanyLookup::lookupKey(domain);
  std::lock_guard lock(mutex_);
  // Replaces an earlier reply for the same key.
  byKey_[key] = std::move(reply);
}

void LookupService::remove(const std::string& domain) {
  const std::string key = CompanyLookup::lookupKey(domain);
  std::lock_guard lock(mutex_);
  byKey_.erase(key);
}

bool LookupService::addTable(const nlohmann::json& table) {
  if (!table.is_object()) return false;
  // Entries are gathered here first, so a bad third entry leaves the first two out of the live
  // table as well.
  std::map<std::string, Reply> replies;
  for (const auto& [domain, entry] : table.items()) {
    if (!entry.is_object()) return false;
    const auto name = entry.find("name");
    const auto host = entry.find("host");
    if (name == entry.end() || host == entry.end() || !name->is_string() || !host->is_string())
      return false;
    replies[CompanyLookup::lookupKey(domain)] =
        Reply::company(name->get<std::string>(), host->get<std::string>());
  }
  std::lock_guard lock(mutex_);
  // Merges: keys not named in the new table keep their replies, and an empty object succeeds
  // without changing anything.
  for (auto& [key, reply] : replies) byKey_[key] = std::move(reply);
  return true;
}

void LookupService::addDemoTable(const std::string& serviceDomain) {
  setCompany("acme.example", "Acme Demo", "acme." + serviceDomain);
  setCompany("globex.example", "Globex", "globex." + serviceDomain);
}

void LookupService::setFault(std::optional<Reply> fault) {
  std::lock_guard lock(mutex_);
  fault_ = std::move(fault);
}

LookupService::Reply LookupService::replyFor(const std::string& key) const {
  std::lock_guard lock(mutex_);
  // The override comes before the table, so even unknown keys get it instead of a 404.
  if (fault_) return *fault_;
  const auto found = byKey_.find(key);
  if (found == byKey_.end()) return Reply::answer(404, R"({"error":"unknown"})");
  return found->second;
}

}  // namespace holmvik::sim
