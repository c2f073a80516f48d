#include "MacCore/CompanyLookup.h"

#include <utility>

#include "AnswerCache.h"
#include "MacCore/Url.h"

namespace holmvik {

CompanyLookup::CompanyLookup(std::string base, std::shared_ptr<HttpTransport> session,
                             std::optional<std::filesystem::path> cacheFile, std::string userAgent)
    : base_(std::move(base)),
      session_(std::move(session)),
      cacheFile_(cacheFile ? std::move(*cacheFile) : defaultCacheFile()),
      userAgent_(std::move(userAgent)) {}

void CompanyLookup::warmUp(HttpTransport& session) {
  session.warmUp();
  // The same steps a lookup takes, on a made-up address: the first use of
  // each loads its data (IDNA and normalisation tables, the digest).
  const std::optional<std::string> domainName = domain("warm.up@b\u00FCcher.example");
  const std::string key = lookupKey(domainName.value_or("example"));
  (void)urlAppendingPathSegment(lookupBase(), key + ".json");
  (void)parseEntry(R"({"name":"Warm up","host":"warm-up.example"})");
}

CompanyLookup::Answer CompanyLookup::lookup(std::string_view email) const {
  const auto domainName = domain(email);
  if (!domainName) return Malformed{};
  const std::string key = lookupKey(*domainName);

  // The key is appended as one file name, never as a folder.
  const auto url = urlAppendingPathSegment(base_, key + ".json");
  HttpRequest request;
  request.method = "GET";
  request.url = url.value_or(std::string());
  request.headers = {{"Accept", "application/json"}, {"User-Agent", userAgent_}};
  request.timeout = requestTimeout;
  request.deadline = requestDeadline;
  // An answer is a name and a host; room to spare for members added later.
  // The body of any other answer is cut there and not read.
  request.maxBodyBytes = maxAnswerBytes;
  request.reloadIgnoringCache = true;
  request.handleCookies = false;

  // A base that is no URL reaches nobody: no definitive answer.
  const HttpResult result =
      session_ && url ? session_->send(request) : HttpResult{TransportError::other};

  if (const auto* response = std::get_if<HttpResponse>(&result)) {
    if (response->status == 404) {
      // A missing or damaged file becomes a valid one; a file that already
      // lacks the key is left as it is.
      AnswerCache::update(cacheFile_, [&](AnswerCache::Entries& entries) { entries.erase(key); });
      return NotSetUp{};
    }
    // Only a 200's body is read; past its cap it is no usable answer.
    if (response->status == 200 && !response->bodyCut) {
      if (auto company = parseEntry(response->body)) {
        AnswerCache::update(cacheFile_,
                            [&](AnswerCache::Entries& entries) { entries[key] = *company; });
        return Found{std::move(*company)};
      }
    }
  }

  // No definitive answer: the cache may still know the company. This never
  // writes, and never drops an entry that no longer passes the checks.
  const AnswerCache::Entries entries = AnswerCache::read(cacheFile_);
  const auto cached = entries.find(key);
  if (cached != entries.end()) {
    if (auto company = validated(cached->second.name, cached->second.host)) {
      return Found{std::move(*company)};
    }
  }
  return Unreachable{};
}

}  // namespace holmvik
