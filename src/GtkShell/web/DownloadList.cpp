/*
 * Keeps the run's downloads in a vector, in the order they were added, and tells the observers of
 * changes. An entry starts out running, takes progress by its id and is ended once; later progress
 * or a second end for it is ignored, as is an id that is no longer in the list.
 */
#include "web/DownloadList.h"

#include <algorithm>
#include <filesystem>

namespace holmvik::gtk {
namespace {

// Progress is shown in whole percent: finer steps would only redraw rows.
constexpr double kStep = 0.01;
// Far more files than anyone looks through in one list.
constexpr std::size_t kMaxEntries = 500;

}  // namespace

DownloadList& DownloadList::shared() {
  static DownloadList list;
  return list;
}

std::uint64_t DownloadList::add(const std::string& path) {
  Entry entry;
  entry.id = nextId_++;
  entry.path = path;
  entry.name = std::filesystem::path(path).filename().string();
  entries_.push_back(entry);
  changed(entries_.back(), Change::added);
  if (entries_.size() > kMaxEntries) {
    const auto oldest = std::find_if(entries_.begin(), entries_.end(),
                                     [](const Entry& e) { return e.state != State::running; });
    // Only an ended entry may leave, so the list can pass the limit: with 501 running, nothing is
    // removed.
    if (oldest != entries_.end()) {
      const Entry gone = *oldest;
      entries_.erase(oldest);
      changed(gone, Change::removed);
    }
  }
  return entry.id;
}

void DownloadList::setProgress(std::uint64_t id, double progress) {
  Entry* entry = find(id);
  if (!entry || entry->state != State::running) return;
  progress = std::clamp(progress, 0.0, 1.0);
  // From 0.50, a report of 0.505 is dropped and 0.52 passes; a lower value is dropped too. 1.0
  // passes however small the step.
  if (progress - entry->progress < kStep && progress < 1.0) return;
  entry->progress = progress;
  changed(*entry, Change::updated);
}

void DownloadList::finish(std::uint64_t id, State state) {
  Entry* entry = find(id);
  if (!entry || entry->state != State::running) return;
  entry->state = state;
  if (state == State::saved) entry->progress = 1.0;
  changed(*entry, Change::updated);
}

std::size_t DownloadList::running() const {
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(), [](const Entry& e) { return e.state == State::running; }));
}

int DownloadList::observe(Observer observer) {
  const int id = nextObserver_++;
  observers_.emplace(id, std::move(observer));
  return id;
}

void DownloadList::removeObserver(int id) {
  observers_.erase(id);
}

// The pointer holds only until entries_ grows or shrinks; null when the id is not there.
DownloadList::Entry* DownloadList::find(std::uint64_t id) {
  for (auto& entry : entries_) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

void DownloadList::changed(const Entry& entry, Change change) {
  // A copy: an observer may add or remove observers, and so end `entry`.
  const Entry copy = entry;  // NOLINT(performance-unnecessary-copy-initialization)
  // The round runs over a copy, since an observer may change the map: one removed meanwhile is
  // skipped, one added waits for the next change.
  const auto observers = observers_;
  for (const auto& [id, observer] : observers) {
    if (observers_.count(id)) observer(copy, change);
  }
}

}  // namespace holmvik::gtk
