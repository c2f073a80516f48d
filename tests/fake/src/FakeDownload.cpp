#include "Fake/FakeDownload.h"

namespace holmvik::fake {

Capture<std::string> FakeDownload::decideDestination(const std::string& suggestedFilename) {
  Capture<std::string> answer;
  if (auto d = delegate()) d->decideDestination(suggestedFilename, answer.callback());
  return answer;
}

void FakeDownload::finish() {
  if (auto d = delegate()) d->didFinish();
}

void FakeDownload::fail() {
  if (auto d = delegate()) d->didFail();
}

}  // namespace holmvik::fake
