// One plain libcurl GET of the app's lookup address, the floor for the app's lookup.
#include "BaselineLookup.h"

#include <curl/curl.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include "MacCore/CompanyLookup.h"
#include "MacCore/Settings.h"

namespace holmvik::bench {

// Only the transfer itself is timed; an address without a domain returns before curl is touched.
int lookupGet(const std::string& email) {
  const auto domain = holmvik::CompanyLookup::domain(email);
  if (!domain) return kNoDomain;
  const std::string url =
      holmvik::CompanyLookup::lookupBase() + holmvik::CompanyLookup::lookupKey(*domain) + ".json";
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return 1;
  std::string body;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https");
  // The app's trusted set: curl's own bundle with the demo CA added.
  std::string cas;
  // With no extra CA file set, this block is skipped and curl keeps its default bundle.
  if (const std::string& demoCa = holmvik::settings().extraCaFile; !demoCa.empty()) {
    char* bundle = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_CAINFO, &bundle);
    // A null bundle becomes an empty name, which opens no file and adds nothing.
    for (const std::string& file : {std::string(bundle ? bundle : ""), demoCa}) {
      std::ifstream in(file);
      cas.append(std::istreambuf_iterator<char>(in), {});
      // Without a newline here, the last line of one PEM file would run into the first line of the
      // next.
      if (!cas.empty() && cas.back() != '\n') cas += '\n';
    }
    // NOCOPY makes curl read straight from cas, so cas is declared outside this block and must
    // stay unchanged until the transfer ends.
    curl_blob blob{cas.data(), cas.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO_BLOB, &blob);
  }
  // The unary plus turns the lambda into a plain function pointer, which the variadic
  // curl_easy_setopt needs.
  curl_easy_setopt(
      curl.get(), CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        // Any other count would make curl abort the transfer with a write error.
        return size * count;
      });
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  const auto start = std::chrono::steady_clock::now();
  const CURLcode rc = curl_easy_perform(curl.get());
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Stays 0 when no response arrived, so a failed connection also fails the status test below.
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // The handle must be gone before curl's global state is torn down.
  curl.reset();
  curl_global_cleanup();
  if (rc != CURLE_OK || status != 200) {
    std::cerr << "lookup failed: " << curl_easy_strerror(rc) << ", status " << status << "\n";
    return 1;
  }
  std::cout << std::chrono::duration<double, std::milli>(elapsed).count() << "\n";
  return 0;
}

}  // namespace holmvik::bench
