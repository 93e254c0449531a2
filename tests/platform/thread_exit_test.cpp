// Objects a thread keeps for itself (thread_local, with destructors: the
// regular-expression caches, the transport's per-thread handles) must be
// destroyed when their thread ends, with their state still theirs. mingw-w64's
// GCC fails this (GCC bug 80816: it frees the storage first), which is why the
// Windows build is made with clang; this test is what shows it.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> destroyed{0};
std::atomic<int> intact{0};

struct Kept {
  std::string text = std::string(300, 'k');
  std::vector<std::string> parts = std::vector<std::string>(8, std::string(40, 'p'));
  ~Kept() {
    if (text == std::string(300, 'k') + "!" && parts.size() == 9) ++intact;
    ++destroyed;
  }
};

TEST(ThreadExitTest, ThreadLocalObjectsAreDestroyedWholeWhenTheirThreadEnds) {
  constexpr int kThreads = 64;
  std::once_flag once;
  std::atomic<int> onceRuns{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      std::call_once(once, [&] { ++onceRuns; });
      thread_local Kept kept;
      thread_local std::shared_ptr<std::string> shared = std::make_shared<std::string>(100, 's');
      thread_local std::unique_ptr<Kept> owned;
      kept.text += "!";
      kept.parts.push_back(*shared);
      owned = std::make_unique<Kept>();
      owned->text += "!";
      owned->parts.emplace_back("p");
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(onceRuns.load(), 1);
  EXPECT_EQ(destroyed.load(), 2 * kThreads);
  EXPECT_EQ(intact.load(), 2 * kThreads);
}

}  // namespace
