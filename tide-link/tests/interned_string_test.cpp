/*
 * Checks that intern() gives equal texts one shared handle, however and on whichever thread each
 * text was built.
 */
#include "tide_link/interned_string.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tide_link {
namespace {

TEST(InternedString, EqualTextsShareOneHandle) {
  std::string built = "Death";
  // Assembled at run time, so its bytes live apart from the literal's.
  built += "Link";
  EXPECT_EQ(intern("DeathLink"), intern(built));
  EXPECT_FALSE(intern("DeathLink") == intern("deathlink"));
  EXPECT_EQ(intern("DeathLink").view().data(), intern(built).view().data());
  EXPECT_EQ(InternedString(), intern(""));
  EXPECT_EQ(sizeof(InternedString), sizeof(void*));
}

TEST(InternedString, TextWithNulBytesIsKeptWhole) {
  // The explicit length matters: construction from a plain C string would stop at the NUL.
  const std::string with_nul("a\0b", 3);
  EXPECT_EQ(intern(with_nul).str(), with_nul);
  EXPECT_FALSE(intern(with_nul) == intern("a"));
}

TEST(InternedString, ThreadsInterningTheSameTextsAgree) {
  constexpr int kThreads = 8;
  constexpr int kTexts = 500;
  std::vector<std::vector<InternedString>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &seen] {
      // Each thread appends only to its own, already existing element, so no lock is needed.
      for (int i = 0; i < kTexts; ++i) seen[t].push_back(intern("thread-text-" + std::to_string(i)));
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
}

}  // namespace
}  // namespace tide_link
