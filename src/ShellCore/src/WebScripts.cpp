/*
 * Builds the scripts for the web view by filling placeholders in the compiled-in templates.
 * pageStandIn and relay both write their handler names through namesJson, so callers should pass
 * the same list to both for the two ends to match.
 */
#include "ShellCore/WebScripts.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "MacCore/PageScript.h"
#include "MacCore/PageTextLimits.h"

namespace holmvik::shell::webscripts {
namespace detail {
// resources/*.js, compiled in.
extern const std::string_view kPageStandIn;
extern const std::string_view kRelay;
extern const std::string_view kReporter;
extern const std::string_view kCaptureSignal;
}  // namespace detail

namespace {

std::string namesJson(const std::vector<std::string>& names) {
  // Gives a compact array such as ["a","b"], usable as a JavaScript literal; invalid UTF-8 in a
  // name is replaced instead of making dump throw.
  return nlohmann::json(names).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string pageStandIn(const std::vector<std::string>& names) {
  return pagescript::fill(detail::kPageStandIn, {{"NAMES", namesJson(names)}});
}

std::string relay(const std::vector<std::string>& names) {
  return pagescript::fill(detail::kRelay,
                          {{"NAMES", namesJson(names)},
                           {"MAXLENGTH", std::to_string(pagetext::kPageMessageMaxLength)}});
}

std::string reporter() {
  return pagescript::fill(detail::kReporter, {{"REPORT", reportHandlerName}});
}

std::string captureSignal() {
  // This template has nothing to fill in, so it is copied unchanged.
  return std::string(detail::kCaptureSignal);
}

}  // namespace holmvik::shell::webscripts
