/*
 * Remembers which notifications are on screen, by server and id, with the keys each was shown for,
 * and carries them over to the next run in a text file. The constructor loads that file; shown,
 * gone and takeAll then change only entries_ in memory and set changed_, so nothing reaches the
 * disk until save is called. next_ numbers the entries as they arrive: trim drops the lowest
 * numbers first, and save writes in that order so that load can number them afresh without losing
 * their age.
 */
#include "ShellCore/NotificationsOnScreen.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <utility>

#include "MacCore/FileSystem.h"

namespace holmvik::shell {
namespace {

constexpr const char* kHeader = "holmvik-notifications 1";

// Names and keys are written between blanks: anything with one is not kept.
bool plainWord(const std::string& text) {
  return !text.empty() &&
         std::none_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

}  // namespace

NotificationsOnScreen::NotificationsOnScreen(std::filesystem::path file) : file_(std::move(file)) {
  load();
}

std::filesystem::path NotificationsOnScreen::defaultFile() {
  const std::filesystem::path state = fs::stateHome();
  // With an empty path, load and save do nothing and the entries live in memory only.
  if (state.empty()) return {};
  return state / "holmvik" / "notifications";
}

void NotificationsOnScreen::load() {
  if (file_.empty()) return;
  const auto text = fs::readStoredFile(file_, maxFileBytes);
  if (!text) return;
  std::istringstream lines(*text);
  std::string line;
  if (!std::getline(lines, line) || line != kHeader) return;
  // "<server> <id> <key>,<key>…", one notification a line, oldest first.
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string server, id, keys;
    if (!(words >> server >> id >> keys) || !plainWord(server)) continue;
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
    // The whole word must be a number, so "12x" is skipped, as is 0, which shown refuses too.
    if (error != std::errc() || end != id.data() + id.size() || number == 0) continue;
    Entry entry{server, number, {}, next_++};
    std::istringstream keyList(keys);
    for (std::string key; std::getline(keyList, key, ',');) {
      // "-" is what save writes for an entry without keys.
      if (plainWord(key) && key != "-") entry.keys.insert(key);
    }
    entries_[{server, number}] = std::move(entry);
  }
  trim();
}

void NotificationsOnScreen::shown(const std::string& server, std::uint32_t id,
                                  const std::set<std::string>& keys) {
  if (!plainWord(server) || id == 0) return;
  // Showing the same server and id again replaces the old keys and takes a new number, so the
  // entry counts as the newest.
  Entry entry{server, id, {}, next_++};
  for (const auto& key : keys) {
    // The comma separates keys in the file; a key holding one would come back as two.
    if (plainWord(key) && key.find(',') == std::string::npos) entry.keys.insert(key);
  }
  entries_[{server, id}] = std::move(entry);
  changed_ = true;
  trim();
}

void NotificationsOnScreen::gone(const std::string& server, std::uint32_t id) {
  if (entries_.erase({server, id}) > 0) changed_ = true;
}

std::vector<std::uint32_t> NotificationsOnScreen::takeAll(const std::string& server,
                                                          const std::string& key) {
  std::vector<std::uint32_t> ids;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.server == server && it->second.keys.contains(key)) {
      ids.push_back(it->second.id);
      // erase returns the following entry, so the loop advances by itself only when nothing was
      // removed. Taken ids are forgotten: a second call with the same key does not return them
      // unless they are shown again.
      it = entries_.erase(it);
      changed_ = true;
    } else {
      ++it;
    }
  }
  return ids;
}

void NotificationsOnScreen::trim() {
  while (entries_.size() > maxKept) {
    const auto oldest = std::min_element(
        entries_.begin(), entries_.end(),
        [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
    entries_.erase(oldest);
    changed_ = true;
  }
}

void NotificationsOnScreen::save() {
  if (file_.empty()) return;
  std::vector<const Entry*> ordered;
  ordered.reserve(entries_.size());
  for (const auto& [at, entry] : entries_) ordered.push_back(&entry);
  std::sort(ordered.begin(), ordered.end(),
            [](const Entry* a, const Entry* b) { return a->order < b->order; });
  std::string text = std::string(kHeader) + "\n";
  for (const Entry* entry : ordered) {
    std::string keys;
    for (const auto& key : entry->keys) keys += (keys.empty() ? "" : ",") + key;
    // Server "s", id 7 and keys a and b become the line "s 7 a,b".
    text +=
        entry->server + " " + std::to_string(entry->id) + " " + (keys.empty() ? "-" : keys) + "\n";
  }
  // A failed write leaves changed_ as it was, so the unsaved state stays marked.
  if (fs::writeFileAtomically(file_, text)) changed_ = false;
}

}  // namespace holmvik::shell
