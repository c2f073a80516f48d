#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace holmvik::shell {

// The modal panels and sheets that are open right now, newest last, so that
// the test probe can read and answer the frontmost one. Main thread only.
class ModalRegistry {
 public:
  struct Answer {
    bool ok = false;
    std::optional<std::string> text;
    std::optional<std::vector<std::string>> files;
  };
  using Id = std::uint64_t;

  Id add(std::string title, std::function<bool(const Answer&)> answer) {
    const Id id = next_++;
    open_.push_back({id, std::move(title), std::move(answer)});
    return id;
  }

  void remove(Id id) {
    std::erase_if(open_, [id](const Entry& e) { return e.id == id; });
  }

  std::optional<std::string> frontTitle() const {
    if (open_.empty()) return std::nullopt;
    return open_.back().title;
  }

  // Answers the frontmost one; false when none is open or it refused.
  bool answerFront(const Answer& answer) {
    if (open_.empty()) return false;
    auto handler = open_.back().answer;  // the handler may remove the entry
    return handler(answer);
  }

 private:
  struct Entry {
    Id id;
    std::string title;
    std::function<bool(const Answer&)> answer;
  };
  Id next_ = 1;
  std::vector<Entry> open_;
};

}  // namespace holmvik::shell
