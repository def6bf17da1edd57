// Files that change while they are read: a package renamed over is read
// whole, old or new; one rewritten in place is read whole or refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixture_tree.h"
#include "platform/uci/uci.h"

namespace {

// A package file of one section whose option v holds `value`, padded with
// comment lines to `pad` of them so that versions differ in size.
std::string version(const std::string &value, int pad) {
  std::string text = "config t '" + value + "'\n\toption v '" + value + "'\n";
  for (int i = 0; i < pad; ++i) text += "# padding line " + std::to_string(i) + "\n";
  return text;
}

// What a context read of `name`: its sections and values, or why it could
// not be had.
std::string seen(uci_context *ctx, const char *name) {
  uci_package *package = nullptr;
  uci_failure failure{};
  if (uci_read_package(ctx, name, &package, &failure) != UCI_OK)
    return std::string("refused: ") + (failure.reason != nullptr ? failure.reason : "?");
  std::string out;
  for (uci_element *s = package->sections.first; s != nullptr; s = s->next) {
    out += std::string(s->name) + "=";
    for (uci_element *o = uci_to_section(s)->options.first; o != nullptr; o = o->next)
      out += uci_to_option(o)->v.string;
    out += ";";
  }
  return out;
}

void write_all(int fd, const std::string &text, off_t at) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = pwrite(fd, text.data() + done, text.size() - done, at + static_cast<off_t>(done));
    ASSERT_GT(n, 0);
    done += static_cast<size_t>(n);
  }
}

TEST(StoreRewrite, ThreadsReadOldOrNewWhole) {
  fixture_tree tree;
  tree.dir("conf");
  // Renamed over: two versions of other sizes.
  const std::string old_text = version("old", 40), new_text = version("new", 7);
  tree.write("conf/replaced", old_text);
  // Rewritten in place: a second section appended, then cut off again. Both
  // stay within one page, so the file's size moves in one step each way.
  const std::string base = version("base", 3), extra = "config t 'more'\n\toption v 'more'\n";
  ASSERT_LT(base.size() + extra.size(), 4096u);
  tree.write("conf/rewritten", base);
  scoped_confdir env(tree.path("conf"));

  std::atomic<bool> stop{false};
  std::thread replacer([&] {
    const std::string temp = tree.path("conf/.replaced.new"), target = tree.path("conf/replaced");
    for (unsigned round = 0; !stop.load(); ++round) {
      const std::string &text = round % 2 == 0 ? new_text : old_text;
      const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      write_all(fd, text, 0);
      close(fd);
      ASSERT_EQ(rename(temp.c_str(), target.c_str()), 0);
    }
  });
  std::thread rewriter([&] {
    const int fd = open(tree.path("conf/rewritten").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    while (!stop.load()) {
      write_all(fd, extra, static_cast<off_t>(base.size()));
      ASSERT_EQ(ftruncate(fd, static_cast<off_t>(base.size())), 0);
    }
    close(fd);
  });

  constexpr int READERS = 4;
  const std::set<std::string> replaced_answers{"old=old;", "new=new;"};
  const std::set<std::string> rewritten_answers{"base=base;", "base=base;more=more;",
                                                "refused: changed while read"};
  std::vector<std::set<std::string>> replaced_seen(READERS), rewritten_seen(READERS);
  std::vector<std::thread> readers;
  for (int t = 0; t < READERS; ++t) {
    readers.emplace_back([&, t] {
      // Until both versions of the replaced file have shown, within bounds.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      for (int round = 0; round < 200000; ++round) {
        uci_context *ctx = uci_alloc_context();
        if (ctx == nullptr) continue;
        replaced_seen[t].insert(seen(ctx, "replaced"));
        rewritten_seen[t].insert(seen(ctx, "rewritten"));
        uci_free_context(ctx);
        if (round >= 500 && replaced_seen[t].size() >= 2) break;
        if (std::chrono::steady_clock::now() > until) break;
      }
    });
  }
  for (std::thread &reader : readers) reader.join();
  stop = true;
  replacer.join();
  rewriter.join();

  std::set<std::string> replaced_all;
  for (int t = 0; t < READERS; ++t) {
    for (const std::string &answer : replaced_seen[t]) {
      EXPECT_EQ(replaced_answers.count(answer), 1u) << "thread " << t << " read " << answer;
      replaced_all.insert(answer);
    }
    for (const std::string &answer : rewritten_seen[t])
      EXPECT_EQ(rewritten_answers.count(answer), 1u) << "thread " << t << " read " << answer;
  }
  EXPECT_EQ(replaced_all, replaced_answers) << "the renames never showed";
}

}  // namespace
