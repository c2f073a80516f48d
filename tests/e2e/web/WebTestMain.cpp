// The web view tests' entry: the process's session ends after its tests, before the
// process does.

#include <gtest/gtest.h>

#include "WebTestKit.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  holmvik::e2e::endProcessSession();
  return result;
}
