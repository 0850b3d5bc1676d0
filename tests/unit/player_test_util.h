// Shared set-up of the player's unit tests: a fresh fake runtime per test,
// and a check that nothing is left on the heap but what the globals own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/fake_runtime.h"
#include "player.h"

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }
  void TearDown() override {
    size_t owned = (g_currentFile ? 1 : 0) + (g_musicFolder ? 1 : 0);
    EXPECT_EQ(fake::State().blocks.size(), owned) << "heap blocks leaked";
  }
  fake::Runtime& rt() { return fake::State(); }
  // The log lines that start with one of the prefixes, in order.
  std::vector<std::string> Calls(std::initializer_list<const char*> prefixes) {
    std::vector<std::string> out;
    for (const auto& l : rt().log)
      for (const char* p : prefixes)
        if (l.rfind(p, 0) == 0) {
          out.push_back(l);
          break;
        }
    return out;
  }
  void SetText(char*& global, const std::string& s) {
    char* p = static_cast<char*>(RuntimeAlloc(static_cast<int>(s.size() + 1)));
    std::copy(s.c_str(), s.c_str() + s.size() + 1, p);
    ReplaceText(global, p);
  }
  void SetList(std::vector<std::string> items, int selection) {
    rt().items = std::move(items);
    rt().selection = selection;
  }
};

using Lines = std::vector<std::string>;
