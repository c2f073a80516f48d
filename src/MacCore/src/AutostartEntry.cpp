/*
 * Keeps one desktop entry in the autostart folder under the given config home, so that the
 * executable starts with the background option at login. The constructor fixes the path, install()
 * writes what text() builds, and exists() and remove() go by the file system alone, with no state
 * cached between calls. An empty config home leaves the path empty, and all three then return
 * false.
 */
#include "MacCore/AutostartEntry.h"

#include <unicode/utf8.h>

#include <system_error>
#include <utility>

#include "MacCore/FileSystem.h"

namespace holmvik {
namespace {

// The characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

bool isUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  // A size beyond int32_t changes in the cast; such text is refused, not scanned in part.
  if (static_cast<std::size_t>(length) != text.size()) return false;
  for (int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace

AutostartEntry::AutostartEntry(const std::filesystem::path& configHome, std::string appId,
                               std::string name, std::filesystem::path executable)
    : appId_(std::move(appId)), name_(std::move(name)), executable_(std::move(executable)) {
  if (!configHome.empty()) file_ = configHome / "autostart" / (appId_ + ".desktop");
}

// A "%" is doubled even without quotes, since a single one starts a field code: /opt/a b/5%
// becomes "/opt/a b/5%%", quotes included.
std::string AutostartEntry::execArgument(std::string_view argument) {
  std::string out;
  const bool quoted = argument.find_first_of(kReserved) != std::string_view::npos;
  if (quoted) out += '"';
  for (const char c : argument) {
    if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  if (quoted) out += '"';
  return out;
}

std::string AutostartEntry::escapeValue(std::string_view value) {
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::optional<std::string> AutostartEntry::text() const {
  const std::string path = executable_.string();
  // None here makes install() fail before it touches the file.
  if (path.empty() || !executable_.is_absolute() || !isUtf8(path)) return std::nullopt;
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.4\n";
  text += "Name=" + escapeValue(name_) + "\n";
  // Quoting comes first, then value escaping, because a reader undoes them in reverse: "$" becomes
  // "\$", then "\\$" in the file.
  text += "Exec=" + escapeValue(execArgument(path)) + " " + backgroundOption + "\n";
  text += "Icon=" + escapeValue(appId_) + "\n";
  // Nothing shows at once: a launch notice would spin until it times out.
  text += "Terminal=false\nStartupNotify=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

bool AutostartEntry::exists() const {
  std::error_code error;
  // The link itself is examined, so a dangling one still counts as existing.
  return !file_.empty() && std::filesystem::exists(std::filesystem::symlink_status(file_, error));
}

bool AutostartEntry::install() const {
  const auto contents = text();
  if (file_.empty() || !contents) return false;
  return fs::writeFileAtomically(file_, *contents);
}

bool AutostartEntry::remove() const {
  if (file_.empty()) return false;
  std::error_code error;
  std::filesystem::remove(file_, error);
  // Judged by the outcome: an entry that was already absent counts as removed.
  return !exists();
}

}  // namespace holmvik
