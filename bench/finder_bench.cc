// Microbenchmarks of the token finder: building it and scanning lines, on the lists
// and lines that cost a finder most, and on a realistic Shift-JIS list; beside the
// plain search that looks every token up in the line.
#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "check/engine/token_finder.h"
#include "check/engine/token_table.h"

namespace {

using check::TokenFinder;
using check::TokenTable;

// Bytes held on the heap now; 0 where the C library does not tell.
std::size_t HeapBytes() {
#if defined(__GLIBC__)
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#else
  return 0;
#endif
}

struct Input {
  TokenTable tokens;
  std::vector<std::string> lines;
  std::size_t line_bytes = 0;
};

std::string Hex(std::size_t i) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), kDigits[i % 16]);
    i /= 16;
  } while (i != 0);
  return s;
}

// A double-byte character of the common Shift-JIS ranges: hiragana, katakana, kanji.
void AddCharacter(std::mt19937& random, std::string& out) {
  const unsigned kind = random() % 3;
  unsigned trail = 0x40 + random() % 0xBC;
  if (kind == 0) {
    out += '\x82';
    trail = 0x9F + random() % 0x53;
  } else {
    out += static_cast<char>(kind == 1 ? 0x83 : 0x89 + random() % 15);
    trail = trail >= 0x7F ? trail + 1 : trail;
  }
  out += static_cast<char>(trail);
}

// ~5,000 distinct words of 1 to 6 characters (2 to 12 bytes), some ending in a letter,
// and display lines of 30 to 80 bytes naming three of them and some parameters.
void Realistic(Input& in) {
  std::mt19937 random(5000);
  std::vector<std::string> words;
  while (in.tokens.size() < 5000) {
    std::string w;
    for (unsigned i = 0, n = 1 + random() % 6; i < n; ++i) {
      AddCharacter(random, w);
    }
    if (random() % 8 == 0) {
      w.back() = static_cast<char>('A' + random() % 4);
    }
    if (in.tokens.Intern(w) == words.size()) {
      words.push_back(w);
    }
  }
  for (int i = 0; i < 4096; ++i) {
    std::string line = "\x81\x97\x83\x4C\x83\x83\x83\x89";  // the display command
    for (int k = 0; k < 3; ++k) {
      line += ' ' + words[random() % words.size()];
    }
    if (random() % 2 == 0) {
      line += " \x8D\xB6 " + std::to_string(random() % 1000) + " " + std::to_string(random() % 9);
    }
    in.lines.push_back(line);
  }
}

enum Case : long {
  kOneTokenLongLine,  // list `a a b`, one line of 100 MiB of `a`
  kNestedRun,         // a, aa, ..., a^200, one line of 16 MiB of `a`
  kAllPresent,        // 160,000 tokens and b, c; one line holding every token but b, c
  kMillionHex,        // 1,000,000 tokens a%x; lines of a thousand of them
  kRandomLong,        // 1,500,000 random tokens of 50-200 bytes; lines of a hundred
  kHugeToken,         // one token of 10 MiB; a line holding it
  kRealistic,
};

const char* const kNames[] = {"one_token_100MiB_line",       "a_to_a200_16MiB_line",
                              "160k_tokens_all_in_one_line", "1M_tokens_a%x",
                              "1.5M_random_tokens_50_200B",  "one_10MiB_token",
                              "realistic_5000_sjis_tokens"};

void Fill(Case c, Input& in) {
  std::mt19937 random(static_cast<unsigned>(c) + 1);
  switch (c) {
    case kOneTokenLongLine:
      in.tokens.Intern("a");
      in.tokens.Intern("b");
      in.lines.push_back(std::string(std::size_t{100} << 20, 'a'));
      break;
    case kNestedRun:
      for (std::size_t n = 1; n <= 200; ++n) {
        in.tokens.Intern(std::string(n, 'a'));
      }
      in.lines.push_back(std::string(std::size_t{16} << 20, 'a'));
      break;
    case kAllPresent: {
      std::string line;
      for (std::size_t i = 0; i < 160000; ++i) {
        const std::string t = "t" + Hex(i) + "x";
        in.tokens.Intern(t);
        line += t + ' ';
      }
      in.tokens.Intern("b");
      in.tokens.Intern("c");
      in.lines.push_back(line);
      break;
    }
    case kMillionHex:
      for (std::size_t i = 0; i < 1000000; ++i) {
        in.tokens.Intern("a" + Hex(i));
      }
      for (int l = 0; l < 16; ++l) {
        std::string line;
        for (int k = 0; k < 1000; ++k) {
          line += in.tokens[random() % in.tokens.size()];
          line += ' ';
        }
        in.lines.push_back(line);
      }
      break;
    case kRandomLong:
      for (std::size_t i = 0; i < 1500000; ++i) {
        std::string t(50 + random() % 151, ' ');
        for (char& b : t) {
          b = static_cast<char>(random());
        }
        in.tokens.Intern(t);
      }
      for (int l = 0; l < 16; ++l) {
        std::string line;
        for (int k = 0; k < 100; ++k) {
          line += in.tokens[random() % in.tokens.size()];
        }
        in.lines.push_back(line);
      }
      break;
    case kHugeToken: {
      std::string t(std::size_t{10} << 20, ' ');
      for (char& b : t) {
        b = static_cast<char>('a' + random() % 4);
      }
      in.tokens.Intern(t);
      in.lines.push_back("xy" + t + "z");
      break;
    }
    case kRealistic:
      Realistic(in);
      break;
  }
  for (const std::string& line : in.lines) {
    in.line_bytes += line.size();
  }
}

const Input& Get(long c) {
  static std::map<long, std::unique_ptr<Input>> inputs;
  std::unique_ptr<Input>& slot = inputs[c];
  if (!slot) {
    slot = std::make_unique<Input>();
    Fill(static_cast<Case>(c), *slot);
  }
  return *slot;
}

void Cases(benchmark::internal::Benchmark* b) {
  b->ArgName("case");
  for (long c = kOneTokenLongLine; c <= kRealistic; ++c) {
    b->Arg(c);
  }
}

void BM_FinderBuild(benchmark::State& state) {
  const Input& in = Get(state.range(0));
  state.SetLabel(kNames[state.range(0)]);
  std::size_t held = 0;
  for (auto _ : state) {
    const std::size_t before = HeapBytes();
    TokenFinder finder(in.tokens);
    held = HeapBytes() - before;
    benchmark::DoNotOptimize(&finder);
  }
  state.counters["index_MB"] = static_cast<double>(held) / 1e6;
  state.counters["index_per_token_byte"] =
      static_cast<double>(held) / static_cast<double>(in.tokens.byte_count() + 1);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.tokens.byte_count()));
}
BENCHMARK(BM_FinderBuild)->Apply(Cases)->Unit(benchmark::kMillisecond);

// One line after another: Scan, then the first start of every candidate, as a check
// asks before anything else.
void BM_FinderScan(benchmark::State& state) {
  const Input& in = Get(state.range(0));
  state.SetLabel(kNames[state.range(0)]);
  TokenFinder finder(in.tokens);
  std::size_t grown = 0;
  for (auto _ : state) {
    const std::size_t before = HeapBytes();
    for (const std::string& line : in.lines) {
      finder.Scan(line);
      for (const std::uint32_t id : finder.candidates()) {
        benchmark::DoNotOptimize(finder.First(id));
      }
    }
    grown = std::max(grown, HeapBytes() - before);
  }
  state.counters["heap_growth_B"] = static_cast<double>(grown);
  state.counters["s_per_line"] = benchmark::Counter(
      static_cast<double>(in.lines.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.line_bytes));
}
BENCHMARK(BM_FinderScan)->Apply(Cases)->Unit(benchmark::kMillisecond);

// The plain way: every token looked up in every line.
void BM_PlainFind(benchmark::State& state) {
  const Input& in = Get(state.range(0));
  state.SetLabel(kNames[state.range(0)]);
  for (auto _ : state) {
    for (const std::string& line : in.lines) {
      const std::string_view view(line);
      for (std::uint32_t id = 0; id < in.tokens.size(); ++id) {
        benchmark::DoNotOptimize(view.find(in.tokens[id]));
      }
    }
  }
  state.counters["s_per_line"] = benchmark::Counter(
      static_cast<double>(in.lines.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.line_bytes));
}
BENCHMARK(BM_PlainFind)->Apply(Cases)->Unit(benchmark::kMillisecond);

}  // namespace
