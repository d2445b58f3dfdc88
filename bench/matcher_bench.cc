// Microbenchmarks of the matcher, list loading and the scan, on seeded realistic
// projects of 256 to 500,000 entries; the matcher's worst cases (lines holding every
// first token, thousands of tokens, one token many times, long tokens); and the
// matcher's memory per byte of list text.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "check/check_run.h"
#include "check/engine/matcher.h"
#include "check/engine/word_matcher.h"
#include "check/marker_encoding.h"
#include "check/picture_list.h"
#include "check/script_scan.h"
#include "check/text_reader.h"
#include "console/console.h"
#include "corpus.h"
#include "matcher_util.h"

// Every allocation of the process is counted, so that the memory benchmarks can tell
// what one object holds and what building it took at its peak.
namespace heap {
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void* Count(void* block) {
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  const std::size_t now = live += malloc_usable_size(block);
  if (now > peak) {
    peak = now;
  }
  return block;
}

void Uncount(void* block) {
  if (block != nullptr) {
    live -= malloc_usable_size(block);
    std::free(block);
  }
}

// What is live now, and a new peak from here.
std::size_t Mark() {
  peak = live.load();
  return live;
}
}  // namespace heap

void* operator new(std::size_t size) { return heap::Count(std::malloc(size == 0 ? 1 : size)); }
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  const std::size_t a = static_cast<std::size_t>(align);
  return heap::Count(std::aligned_alloc(a, (size + a - 1) / a * a));
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* block) noexcept { heap::Uncount(block); }
void operator delete[](void* block) noexcept { heap::Uncount(block); }
void operator delete(void* block, std::size_t) noexcept { heap::Uncount(block); }
void operator delete[](void* block, std::size_t) noexcept { heap::Uncount(block); }
void operator delete(void* block, std::align_val_t) noexcept { heap::Uncount(block); }
void operator delete[](void* block, std::align_val_t) noexcept { heap::Uncount(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { heap::Uncount(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  heap::Uncount(block);
}

namespace {

using testing_util::MakeMatcher;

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
  check::Matcher matcher = MakeMatcher(f.list);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(matcher.Matches(f.unique_lines[i++ & 0xFFFF]));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_MatcherUncached)->Apply(Sizes);

void BM_MatcherSceneLines(benchmark::State& state) {
  const Fixture& f = Get(static_cast<std::size_t>(state.range(0)));
  check::Matcher matcher = MakeMatcher(f.list);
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
    std::unique_ptr<check::LineDecision> matcher = check::LoadMatcher(text);
    benchmark::DoNotOptimize(matcher.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.list_text.size()));
}
BENCHMARK(BM_LoadIntoMatcher)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_ScanScript(benchmark::State& state) {
  const Fixture& f = Get(static_cast<std::size_t>(state.range(0)));
  check::Matcher matcher = MakeMatcher(f.list);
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

// The word shortcut's lookups: every word of the scene lines of a realistic project
// (tokens and the words around them), with the quick hash (0) and with the keyed hash
// in its place (1).
std::uint32_t KeyedStandIn(std::string_view bytes, std::uint64_t seed) {
  return static_cast<std::uint32_t>(check::KeyedHash(
      bytes, check::HashKey{static_cast<std::size_t>(seed), static_cast<std::size_t>(~seed)}));
}

void BM_WordLookup(benchmark::State& state) {
  const Fixture& f = Get(static_cast<std::size_t>(state.range(0)));
  check::TokenTable tokens;
  for (const check::StringList& e : f.list) {
    tokens.Intern(e.str1);
    tokens.Intern(e.str2);
    tokens.Intern(e.str3);
  }
  tokens.Compact();
  const check::TokenLookup lookup(tokens, check::ProcessHashKey(),
                                  state.range(1) == 0 ? &check::QuickHash : &KeyedStandIn);
  std::vector<std::string> words;
  for (const std::string& line : f.scene_lines) {
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t end = std::min(line.find(' ', at), line.size());
      words.push_back(line.substr(at, end - at));
      at = end + 1;
    }
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookup.Find(words[i]));
    i = i + 1 == words.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_WordLookup)->ArgsProduct({{5000, 500000}, {0, 1}});

// The search for the UTF-8 and UTF-16 display markers, fed 64 KiB pieces as the scan
// feeds them: ordinary Shift-JIS text (0), text that is nothing but the UTF-8 anchor
// E3 82 AD (1) or the UTF-16 one E3 30 E9 (2). The dense texts should cost about what
// the ordinary one does.
void BM_MarkerEncodingSearch(benchmark::State& state) {
  static const char* const kTexts[] = {"\x82\xB1\x82\xEA\x82\xCD\x96\x7B\x82\xC5\x82\xB7\x81\x42",
                                       "\xE3\x82\xAD", "\xE3\x30\xE9"};
  const std::string unit = kTexts[state.range(0)];
  std::string text;
  while (text.size() < (std::size_t{16} << 20)) {
    text += unit;
  }
  constexpr std::size_t kPiece = 64 << 10;
  for (auto _ : state) {
    check::MarkerEncodingSearch search;
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
      search.Feed(std::string_view(text).substr(at, kPiece));
    }
    benchmark::DoNotOptimize(search.found());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MarkerEncodingSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------
// A corpus written by standcheck_gen_corpus, from the folder named by the environment
// variable STANDCHECK_CORPUS (list.txt and script.txt): its display lines in script
// order, as the scan hands them over (range(0) = 0), and its distinct display lines
// with a cache of one slot, each decided afresh (range(0) = 1).

std::string ReadFile(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) != 0;) {
      bytes.append(buffer, n);
    }
    std::fclose(file);
  }
  return bytes;
}

struct Corpus {
  check::PictureList list;
  std::vector<std::string> display_lines;
  std::vector<std::string> distinct_lines;
};

const Corpus* GetCorpus() {
  static std::unique_ptr<Corpus> corpus;
  const char* dir = std::getenv("STANDCHECK_CORPUS");
  if (corpus || dir == nullptr) {
    return corpus.get();
  }
  corpus = std::make_unique<Corpus>();
  const std::string list_text = ReadFile(std::string(dir) + "/list.txt");
  MemorySource source(list_text);
  check::TextReader text(source);
  corpus->list = check::LoadList(text);
  const std::string script = ReadFile(std::string(dir) + "/script.txt");
  std::set<std::string> seen;
  for (std::size_t start = 0; start < script.size();) {
    std::size_t end = script.find('\n', start);
    end = end == std::string::npos ? script.size() : end;
    std::string line = script.substr(start, end - start);
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (check::IsDisplayLine(line)) {
      corpus->display_lines.push_back(line);
      if (seen.insert(line).second) {
        corpus->distinct_lines.push_back(line);
      }
    }
    start = end + 1;
  }
  return corpus.get();
}

void BM_MatcherOnCorpus(benchmark::State& state) {
  const Corpus* corpus = GetCorpus();
  if (corpus == nullptr || corpus->display_lines.empty()) {
    state.SkipWithError("STANDCHECK_CORPUS names no folder with list.txt and script.txt");
    return;
  }
  const bool fresh = state.range(0) != 0;
  check::MatcherTuning tuning;
  if (fresh) {
    tuning.cache_slots = 1;
  }
  check::Matcher matcher = MakeMatcher(corpus->list, tuning);
  const std::vector<std::string>& lines = fresh ? corpus->distinct_lines : corpus->display_lines;
  std::size_t i = 0;
  std::int64_t matched = 0;
  for (auto _ : state) {
    matched += matcher.Matches(lines[i]);
    i = i + 1 == lines.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["entries"] = static_cast<double>(corpus->list.size());
  state.counters["lines"] = static_cast<double>(lines.size());
  state.counters["matched_share"] =
      static_cast<double>(matched) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MatcherOnCorpus)->Arg(0)->Arg(1);

// ---------------------------------------------------------------------------------
// Worst cases. Each builds its list and line once per size and decides the line with
// the matcher or with the plain chain.

check::MatcherTuning Uncached() {
  check::MatcherTuning tuning;
  tuning.cache_slots = 1;
  return tuning;
}

std::string Numbered(char letter, std::size_t i) { return letter + std::to_string(i) + ";"; }

struct Case {
  check::PictureList list;
  std::string line;
};

// K entries (t_i, b, c) and one line holding every t_i between `head` and `tail`:
// nothing, a "b" before (a second token before every first one), "c" and "b" before,
// or "c" and "b" before and a "b" after (the next b after each t_i is then a search to
// the end).
Case ManyFirsts(std::size_t k, const std::string& head, const std::string& tail = "") {
  Case c;
  c.line = head;
  for (std::size_t i = 0; i < k; ++i) {
    c.list.push_back({Numbered('t', i), "b", "c"});
    c.line += Numbered('t', i);
  }
  c.line += tail;
  return c;
}

// N entries of distinct tokens (a_i, b_i, c_i) and a line of all c, then all a, then
// all b: every first token occurs and every pair is found, but no third after it.
Case ThousandsOfTokens(std::size_t n) {
  Case c;
  std::string firsts, seconds;
  for (std::size_t i = 0; i < n; ++i) {
    c.list.push_back({Numbered('a', i), Numbered('b', i), Numbered('c', i)});
    c.line += Numbered('c', i);
    firsts += Numbered('a', i);
    seconds += Numbered('b', i);
  }
  c.line += firsts + seconds;
  return c;
}

void RunCase(benchmark::State& state, const Case& c, bool plain) {
  check::Matcher matcher = MakeMatcher(c.list, Uncached());
  // Two lines with the same answer, one with a byte no token holds after it, take
  // turns in the one slot of the cache, so that every line is decided afresh.
  const std::string lines[2] = {c.line, c.line + '\x7f'};
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& line = lines[i++ & 1];
    benchmark::DoNotOptimize(plain ? check::MatchesAnyEntry(line, c.list) : matcher.Matches(line));
  }
  state.counters["line_bytes"] = static_cast<double>(c.line.size());
  state.counters["entries"] = static_cast<double>(c.list.size());
}

// range(0): K; range(1): 0 for the matcher, 1 for the plain chain.
void BM_ManyFirstsNoRest(benchmark::State& state) {
  RunCase(state, ManyFirsts(static_cast<std::size_t>(state.range(0)), ""), state.range(1) != 0);
}
void BM_ManyFirstsSecondBefore(benchmark::State& state) {
  RunCase(state, ManyFirsts(static_cast<std::size_t>(state.range(0)), "b"), state.range(1) != 0);
}
void BM_ManyFirstsAllBefore(benchmark::State& state) {
  RunCase(state, ManyFirsts(static_cast<std::size_t>(state.range(0)), "cb"), state.range(1) != 0);
}
void BM_ManyFirstsSecondAround(benchmark::State& state) {
  RunCase(state, ManyFirsts(static_cast<std::size_t>(state.range(0)), "cb", "b"),
          state.range(1) != 0);
}
void ManyFirstSizes(benchmark::internal::Benchmark* b) {
  for (long plain : {0, 1}) {
    for (long k : {20000, 40000, 80000, 160000}) {
      b->Args({k, plain});
    }
  }
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ManyFirstsNoRest)->Apply(ManyFirstSizes);
BENCHMARK(BM_ManyFirstsSecondBefore)->Apply(ManyFirstSizes);
BENCHMARK(BM_ManyFirstsAllBefore)->Apply(ManyFirstSizes);
BENCHMARK(BM_ManyFirstsSecondAround)->Apply(ManyFirstSizes);

void BM_ThousandsOfTokens(benchmark::State& state) {
  RunCase(state, ThousandsOfTokens(static_cast<std::size_t>(state.range(0))), state.range(1) != 0);
}
BENCHMARK(BM_ThousandsOfTokens)
    ->ArgsProduct({{1000, 2000, 4000, 8000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The list "a a b" and a line of one token many times, with no b.
void BM_OneTokenManyTimes(benchmark::State& state) {
  Case c{{{"a", "a", "b"}}, std::string(static_cast<std::size_t>(state.range(0)), 'a')};
  RunCase(state, c, state.range(1) != 0);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.line.size()));
}
BENCHMARK(BM_OneTokenManyTimes)
    ->ArgsProduct({{1 << 10, 1 << 16, 1 << 20}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Tokens that nest and overlap themselves (a, aa, aaa, ...), each first with each
// other as second and third, against a line of a's ending in a byte no token holds.
void BM_NestedTokens(benchmark::State& state) {
  Case c;
  const std::size_t depth = static_cast<std::size_t>(state.range(0));
  for (std::size_t i = 1; i <= depth; ++i) {
    for (std::size_t j = 1; j <= depth; ++j) {
      c.list.push_back({std::string(i, 'a'), std::string(j, 'a'), std::string(depth + 1, 'a')});
    }
  }
  c.line = std::string(depth + 1, 'a') + "x";
  RunCase(state, c, state.range(1) != 0);
}
BENCHMARK(BM_NestedTokens)->ArgsProduct({{16, 64}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Lines that the list's first entry matches while the rest of the list would cost the
// engine much: range(0) long first tokens sharing the line's 64 bytes (the matching
// one the last candidate); range(0) pairs whose next second token is a search through
// 4,000 bytes of its first byte; range(0) long third tokens sharing the line's first
// bytes. The plain chain decides each with three searches.
Case EarlyMatch(int shape, std::size_t n) {
  const std::string prefix(64, 'p');
  Case c;
  if (shape == 0) {
    c.list.push_back({prefix + "~", "[b]", "[c]"});
    for (std::size_t i = 1; i < n; ++i) {
      c.list.push_back({prefix + std::to_string(1000000 + i), "[b]", "[c]"});
    }
    c.line = prefix + "~ [b] [c] " + std::string(200, '.');
  } else if (shape == 1) {
    c.list.push_back({"A", "B", "C"});
    std::string run;
    for (std::size_t j = 0; j < n; ++j) {
      c.list.push_back({"a", "q" + std::to_string(1000000 + j), "c"});
      run += " q" + std::to_string(1000000 + j);
    }
    c.line = "c" + run + " a " + std::string(4000, 'q') + run + " A B C";
  } else {
    c.list.push_back({"[a]", "[b]", "[c]"});
    for (std::size_t i = 0; i < n; ++i) {
      c.list.push_back({"[a]", "[b]", prefix + std::to_string(1000000 + i)});
    }
    c.line = "[a] [b] [c] " + prefix;
  }
  return c;
}

// range(0): the shape above; range(1): its size; range(2): 0 for the matcher, 1 for the
// plain chain.
void BM_EarlyMatch(benchmark::State& state) {
  RunCase(state,
          EarlyMatch(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1))),
          state.range(2) != 0);
}
BENCHMARK(BM_EarlyMatch)
    ->ArgsProduct({{0, 1, 2}, {1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// One list token of `range(0)` bytes: building the matcher and one line holding it.
void BM_LongToken(benchmark::State& state) {
  const std::string token(static_cast<std::size_t>(state.range(0)), 'q');
  const check::PictureList list = {{token, "b", "c"}};
  const std::string line = token + " c b";
  for (auto _ : state) {
    check::Matcher matcher = MakeMatcher(list, Uncached());
    benchmark::DoNotOptimize(matcher.Matches(line));
  }
}
BENCHMARK(BM_LongToken)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------
// Memory: what the built matcher holds and what building it took at its peak, per byte
// of list text ("a b c\n" per entry), beside the parts of the token table and of the
// finder, each built alone over the same tokens.

std::string ListText(const check::PictureList& list) {
  std::string text;
  for (const check::StringList& e : list) {
    text += e.str1 + " " + e.str2 + " " + e.str3 + "\n";
  }
  return text;
}

void MeasureMemory(benchmark::State& state, const check::PictureList& list) {
  const double list_bytes = static_cast<double>(ListText(list).size());
  double held = 0, peak = 0, finder = 0, table = 0, seconds = 0;
  for (auto _ : state) {
    const std::size_t before = heap::Mark();
    const auto start = std::chrono::steady_clock::now();
    check::Matcher matcher = MakeMatcher(list);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    held = static_cast<double>(heap::live - before);
    peak = static_cast<double>(heap::peak - before);
    const std::size_t without_table = heap::Mark();
    check::TokenTable tokens;
    for (const check::StringList& e : list) {
      tokens.Intern(e.str1);
      tokens.Intern(e.str2);
      tokens.Intern(e.str3);
    }
    table = static_cast<double>(heap::live - without_table);
    const std::size_t without = heap::Mark();
    check::TokenFinder alone(tokens);
    finder = static_cast<double>(heap::live - without);
    benchmark::DoNotOptimize(matcher.Matches("a1 b1 c1"));
  }
  state.counters["list_MB"] = list_bytes / 1e6;
  state.counters["build_s"] = seconds;
  state.counters["held_per_list_byte"] = held / list_bytes;
  state.counters["held_but_finder_per_list_byte"] = (held - finder) / list_bytes;
  state.counters["finder_per_list_byte"] = finder / list_bytes;
  state.counters["token_table_per_list_byte"] = table / list_bytes;
  state.counters["build_peak_per_list_byte"] = peak / list_bytes;
}

// Entries "a%x b%x c%x" of distinct tokens.
void BM_MemoryNumberedTokens(benchmark::State& state) {
  check::PictureList list;
  char buffer[32];
  for (long i = 0; i < state.range(0); ++i) {
    std::snprintf(buffer, sizeof buffer, "%lx", static_cast<unsigned long>(i));
    list.push_back(
        {std::string("a") + buffer, std::string("b") + buffer, std::string("c") + buffer});
  }
  MeasureMemory(state, list);
}
BENCHMARK(BM_MemoryNumberedTokens)
    ->Arg(250000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Entries of distinct tokens of 50 to 200 random letters.
void BM_MemoryLongTokens(benchmark::State& state) {
  corpus::Random random(200);
  check::PictureList list(static_cast<std::size_t>(state.range(0)));
  auto token = [&random] {
    std::string t(50 + corpus::Pick(random, 151), ' ');
    for (char& ch : t) {
      ch = static_cast<char>('a' + corpus::Pick(random, 26));
    }
    return t;
  };
  for (check::StringList& e : list) {
    e = {token(), token(), token()};
  }
  MeasureMemory(state, list);
}
BENCHMARK(BM_MemoryLongTokens)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// ---------------------------------------------------------------------------------
// The word rule: WordMatcher against the plain word rule MatchesAnyEntryByWords (and the
// loose rule's Matcher beside them) on the realistic lists and on its worst inputs. The
// second argument picks the decider: 0 WordMatcher, 1 the plain word rule, 2 Matcher.

std::unique_ptr<check::WordMatcher> NewWordMatcher(const check::PictureList& list,
                                                   std::size_t cache_slots = 4096) {
  check::WordMatcher::Builder builder;
  for (const check::StringList& entry : list) {
    builder.Add(entry);
  }
  check::WordMatcherTuning tuning;
  tuning.cache_slots = cache_slots;
  return std::make_unique<check::WordMatcher>(std::move(builder), tuning);
}

// Decides `lines` in turn, one a iteration, by the decider that `state.range(1)` picks.
void DecideByWords(benchmark::State& state, const check::PictureList& list,
                   const std::vector<std::string>& lines, std::size_t cache_slots) {
  const long decider = state.range(1);
  std::unique_ptr<check::WordMatcher> words =
      decider == 0 ? NewWordMatcher(list, cache_slots) : nullptr;
  check::MatcherTuning tuning = testing_util::BuiltAtOnce();
  tuning.cache_slots = cache_slots;
  std::unique_ptr<check::Matcher> loose =
      decider == 2 ? testing_util::NewMatcher(list, tuning) : nullptr;
  std::size_t i = 0;
  std::int64_t matched = 0;
  for (auto _ : state) {
    const std::string& line = lines[i];
    i = i + 1 == lines.size() ? 0 : i + 1;
    matched += decider == 0   ? words->Matches(line)
               : decider == 1 ? check::MatchesAnyEntryByWords(line, list)
                              : loose->Matches(line);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["matched_share"] =
      static_cast<double>(matched) / static_cast<double>(state.iterations());
}

void WordDeciders(benchmark::internal::Benchmark* b) {
  for (long entries : {5000, 500000}) {
    for (long decider : {0, 1, 2}) {
      b->Args({entries, decider});
    }
  }
}

// Realistic lines, no two alike, every one decided afresh.
void BM_WordsUncached(benchmark::State& state) {
  const Fixture& f = Get(static_cast<std::size_t>(state.range(0)));
  DecideByWords(state, f.list, f.unique_lines, 1);
}
BENCHMARK(BM_WordsUncached)->Apply(WordDeciders);

// Realistic lines repeating as in scenes, with the cache.
void BM_WordsSceneLines(benchmark::State& state) {
  const Fixture& f = Get(static_cast<std::size_t>(state.range(0)));
  DecideByWords(state, f.list, f.scene_lines, 4096);
}
BENCHMARK(BM_WordsSceneLines)->Apply(WordDeciders);

// One worst input: a list and the one line decided over and over (no cache: it is long).
struct WordCase {
  check::PictureList list;
  std::string line;
};

std::string Numbered(const char* stem, std::size_t i) { return stem + std::to_string(i); }

// 0: every word a token: 100,000 words of 1,000 entries (w_i, w_i+1, w_i+2) in falling order.
// 1: a line of a million words that are no token, the entry's three words at its end.
// 2: 1,000,000 entries sharing a first token, the first (a, b, c); the line holds a, every
//    tenth second token, then b c: the pairs opened ask for their thirds at c.
// 3: 1,000 entries of 4 KiB tokens sharing all but their last bytes; a line of 200 of them.
// 4: 5,000 entries (f_i, s_i, t_i); the line every f_i then every s_i, no third.
// 5: the first entry's words at the start of a line of 1,000,000 words, 100,000 entries.
WordCase MakeWordCase(long which) {
  WordCase c;
  switch (which) {
    case 0:
      for (std::size_t i = 0; i < 1000; ++i) {
        c.list.push_back({Numbered("w", i), Numbered("w", i + 1), Numbered("w", i + 2)});
      }
      for (std::size_t i = 0; i < 100000; ++i) {
        c.line += Numbered("w", 1001 - i % 1002) + " ";
      }
      break;
    case 1:
      c.list = {{"a", "b", "c"}};
      for (std::size_t i = 0; i < 1000000; ++i) {
        c.line += "x ";
      }
      c.line += "a b c";
      break;
    case 2:
      for (std::size_t i = 0; i < 1000000; ++i) {
        c.list.push_back(i == 0 ? check::StringList{"a", "b", "c"}
                                : check::StringList{"a", Numbered("s", i), Numbered("t", i)});
      }
      c.line = "a";
      for (std::size_t i = 1; i < 1000000; i += 10) {
        c.line += " " + Numbered("s", i);
      }
      c.line += " b c";
      break;
    case 3: {
      const std::string prefix(4096, 'p');
      for (std::size_t i = 0; i < 1000; ++i) {
        c.list.push_back(
            {prefix + Numbered("a", i), prefix + Numbered("b", i), prefix + Numbered("c", i)});
      }
      for (std::size_t i = 0; i < 200; ++i) {
        c.line += prefix + Numbered("c", i) + " " + prefix + Numbered("a", 999 - i) + " ";
      }
      break;
    }
    case 4: {
      std::string seconds;
      for (std::size_t i = 0; i < 5000; ++i) {
        c.list.push_back({Numbered("f", i), Numbered("s", i), Numbered("t", i)});
        c.line += Numbered("f", i) + " ";
        seconds += Numbered("s", i) + " ";
      }
      c.line += seconds;
      break;
    }
    default:
      c.list = {{"a", "b", "c"}};
      for (std::size_t i = 0; i < 100000; ++i) {
        c.list.push_back({Numbered("a", i), Numbered("b", i), Numbered("c", i)});
      }
      c.line = "a b c";
      for (std::size_t i = 0; i < 1000000; ++i) {
        c.line += Numbered(" a", i % 100000);
      }
  }
  return c;
}

void BM_WordsWorst(benchmark::State& state) {
  static std::map<long, std::unique_ptr<WordCase>> cases;
  auto& slot = cases[state.range(0)];
  if (!slot) {
    slot = std::make_unique<WordCase>(MakeWordCase(state.range(0)));
  }
  DecideByWords(state, slot->list, {slot->line}, 1);
}
BENCHMARK(BM_WordsWorst)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

BENCHMARK_MAIN();
