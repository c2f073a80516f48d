#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace holmvik::gtk {

// The downloads of this run, for the header bar's downloads button: each with
// its file's name and path, its progress and how it ended. Entries stay until
// the process ends; past a few hundred, the oldest ended one leaves, so a page
// that downloads without end cannot grow the list without end. One list per
// process (the engine's network session is one
// too). Main thread only.
class DownloadList {
 public:
  enum class State { running, saved, failed };
  struct Entry {
    std::uint64_t id = 0;
    std::string name;
    std::string path;
    double progress = 0;  // 0..1
    State state = State::running;
  };
  enum class Change { added, updated, removed };
  using Observer = std::function<void(const Entry& entry, Change change)>;

  static DownloadList& shared();

  std::uint64_t add(const std::string& path);
  void setProgress(std::uint64_t id, double progress);
  void finish(std::uint64_t id, State state);

  const std::vector<Entry>& entries() const { return entries_; }
  std::size_t running() const;

  int observe(Observer observer);
  void removeObserver(int id);

 private:
  Entry* find(std::uint64_t id);
  void changed(const Entry& entry, Change change);

  std::vector<Entry> entries_;
  std::uint64_t nextId_ = 1;
  std::map<int, Observer> observers_;
  int nextObserver_ = 1;
};

}  // namespace holmvik::gtk
