// The end-to-end driver: e2e_tests.exe <path of player.exe> [gtest flags].
// The path may be a Unix path (as ctest passes it) or a Windows one.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "harness.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string player;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') {
      player = argv[i];
      break;
    }
  }
  if (player.empty()) {
    std::fprintf(stderr, "usage: e2e_tests.exe <player.exe> [gtest flags]\n");
    return 2;
  }
  e2e::SetPlayerPath(player);
  std::printf("player: %s\n", e2e::PlayerPath().c_str());
  return RUN_ALL_TESTS();
}
