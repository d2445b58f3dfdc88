// Microbenchmarks of the matcher, list loading and the scan, on seeded realistic
// projects of 256 to 500,000 entries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "check/matcher.h"
#include "check/picture_list.h"
#include "check/script_scan.h"
#include "check/text_reader.h"
#include "console/console.h"
#include "corpus.h"

namespace {

class MemorySource : public check::ByteSource {
 public:
  explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, bytes_.size() - offset_);
    std::memcpy(buffer, bytes_.data() + offset_, n);
    offset_ += n;
    return n;
  }

 private:
  const std::string& bytes_;
  std::size_t offset_ = 0;
};

class NullTerminal : public console::Terminal {
 public:
  bool Write(const char*, std::size_t) override { return true; }
  void WaitForInput() override {}
};

struct Fixture {
  corpus::Project project;
  check::PictureList list;
  std::string list_text;
  std::vector<std::string> unique_lines;  // no two alike: every decision is made afresh
  std::vector<std::string> scene_lines;   // repeating as in scripts
  std::string script;                     // CR LF script text of about 8 MB
};

const Fixture& Get(std::size_t entries) {
  static std::map<std::size_t, std::unique_ptr<Fixture>> fixtures;
  auto& slot = fixtures[entries];
  if (slot) {
    return *slot;
  }
  slot = std::make_unique<Fixture>();
  Fixture& f = *slot;
  corpus::Random random(entries);
  f.project = corpus::MakeProject(entries, random);
  const corpus::Project& p = f.project;
  for (const corpus::Entry& e : p.list) {
    f.list.push_back({p.name[e.name], p.pose[e.pose], p.expression[e.expression]});
    f.list_text +=
        f.list.back().str1 + " " + f.list.back().str2 + " " + f.list.back().str3 + "\r\n";
  }
  auto pick = [&](double unregistered) {
    if (!p.missing.empty() && corpus::Chance(random, unregistered)) {
      return p.missing[corpus::Pick(random, p.missing.size())];
    }
    return p.list[corpus::Pick(random, p.list.size())];
  };
  for (std::size_t i = 0; i < (1 << 16); ++i) {
    // Digits occur in no token, so the numbers make lines unique without changing them.
    f.unique_lines.push_back(corpus::DisplayLine(p, pick(0.01), random) + " " + std::to_string(i));
  }
  std::vector<corpus::Entry> cast;
  for (std::size_t i = 0; i < (1 << 16); ++i) {
    if (cast.empty() || corpus::Chance(random, 0.04)) {
      cast.clear();
      for (int k = 0; k < 3; ++k) {
        cast.push_back(pick(0.0));
      }
    }
    corpus::Entry e = corpus::Chance(random, 0.01) ? pick(1.0) : cast[corpus::Pick(random, 3)];
    f.scene_lines.push_back(corpus::DisplayLine(p, e, random));
  }
  std::size_t next = 0;
  while (f.script.size() < (8u << 20)) {
    if (corpus::Chance(random, 0.24)) {
      f.script += f.scene_lines[next++ % f.scene_lines.size()];
    } else {
      f.script += corpus::kOpen;
      corpus::AddSentence(random, f.script, 10 + corpus::Pick(random, 30));
      f.script += corpus::kClose;
    }
    f.script += "\r\n";
  }
  return f;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (long entries : {256, 5000, 50000, 500000}) {
    b->Arg(entries);
  }
}

void BM_MatcherUncached(benchmark::State& state) {
  const Fixture& f = Get(static_cast<std::size_t>(state.range(0)));
  const check::Matcher matcher(f.list);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(matcher.Matches(f.unique_lines[i++ & 0xFFFF]));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_MatcherUncached)->Apply(Sizes);

void BM_MatcherSceneLines(benchmark::State& state) {
  const Fixture& f = Get(static_cast<std::size_t>(state.range(0)));
  const check::Matcher matcher(f.list);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(matcher.Matches(f.scene_lines[i++ & 0xFFFF]));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_MatcherSceneLines)->Apply(Sizes);

void BM_PlainChain(benchmark::State& state) {
  const Fixture& f = Get(static_cast<std::size_t>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(check::MatchesAnyEntry(f.unique_lines[i++ & 0xFFFF], f.list));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PlainChain)->Apply(Sizes);

void BM_LoadIntoMatcher(benchmark::State& state) {
  const Fixture& f = Get(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    MemorySource source(f.list_text);
    check::TextReader text(source);
    check::Matcher::Builder entries;
    check::ReadEntries(text, [&entries](const check::StringList& e) { entries.Add(e); });
    check::Matcher matcher(std::move(entries));
    benchmark::DoNotOptimize(&matcher);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.list_text.size()));
}
BENCHMARK(BM_LoadIntoMatcher)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_ScanScript(benchmark::State& state) {
  const Fixture& f = Get(static_cast<std::size_t>(state.range(0)));
  check::Matcher matcher(f.list);
  NullTerminal terminal;
  console::Console out(terminal);
  for (auto _ : state) {
    MemorySource source(f.script);
    check::TextReader text(source);
    check::ScanScript(text, matcher, out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.script.size()));
}
BENCHMARK(BM_ScanScript)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
