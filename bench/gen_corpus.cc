// Writes a seeded, realistic Shift-JIS project for benchmarks: list.txt (character,
// pose, expression entries), tokens.txt (the list's distinct tokens, one per line, for
// grep -F -f) and script.txt (dialogue, narration, commands, about a quarter
// character-display lines, some erase lines, CR LF line ends).
//
//   standcheck_gen_corpus DIR ENTRIES SCRIPT_BYTES UNREGISTERED_FRACTION [SEED]
//
// The same arguments always give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using Random = std::mt19937_64;

std::size_t Pick(Random& random, std::size_t count) {
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
}

bool Chance(Random& random, double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; }

// Double-byte characters of the common Shift-JIS ranges.
void AddHiragana(Random& random, std::string& out) {
  out += '\x82';
  out += static_cast<char>(0x9F + Pick(random, 0xF1 - 0x9F + 1));
}

void AddKatakana(Random& random, std::string& out) {
  out += '\x83';
  unsigned trail = 0x40 + static_cast<unsigned>(Pick(random, 0x96 - 0x40));
  out += static_cast<char>(trail >= 0x7F ? trail + 1 : trail);
}

void AddKanji(Random& random, std::string& out) {
  out += static_cast<char>(0x89 + Pick(random, 0x97 - 0x89 + 1));
  unsigned trail = 0x40 + static_cast<unsigned>(Pick(random, 0xFC - 0x40));
  out += static_cast<char>(trail >= 0x7F ? trail + 1 : trail);
}

const char kFullDigits[][3] = {"\x82\x4F", "\x82\x50", "\x82\x51", "\x82\x52", "\x82\x53",
                               "\x82\x54", "\x82\x55", "\x82\x56", "\x82\x57", "\x82\x58"};

// Distinct words of one kind, none equal to a word of another kind.
class Vocabulary {
 public:
  explicit Vocabulary(Random& random) : random_(random) {}

  std::string Name() {
    return Unique([this](std::string& w) {
      if (Chance(random_, 0.3)) {
        for (std::size_t i = 0, n = 2 + Pick(random_, 3); i < n; ++i) {
          AddKatakana(random_, w);
        }
      } else {
        for (std::size_t i = 0, n = 2 + Pick(random_, 2); i < n; ++i) {
          AddKanji(random_, w);
        }
      }
    });
  }

  std::string Pose() {
    return Unique([this](std::string& w) {
      AddKanji(random_, w);
      AddKanji(random_, w);
      if (Chance(random_, 0.3)) {
        w += static_cast<char>('A' + Pick(random_, 4));
      }
    });
  }

  // Some expressions extend another one (笑顔 and 笑顔２), so that tokens are prefixes of
  // each other as in real lists.
  std::string Expression(const std::vector<std::string>& earlier) {
    if (!earlier.empty() && Chance(random_, 0.25)) {
      std::string base = earlier[Pick(random_, earlier.size())];
      for (int tries = 0; tries < 10; ++tries) {
        std::string w = base + kFullDigits[Pick(random_, 10)];
        if (used_.insert(w).second) {
          return w;
        }
      }
    }
    return Unique([this](std::string& w) {
      AddKanji(random_, w);
      if (Chance(random_, 0.5)) {
        AddKanji(random_, w);
      } else {
        AddHiragana(random_, w);
      }
    });
  }

 private:
  template <typename Make>
  std::string Unique(Make make) {
    for (;;) {
      std::string w;
      make(w);
      if (used_.insert(w).second) {
        return w;
      }
    }
  }

  Random& random_;
  std::unordered_set<std::string> used_;
};

struct Entry {
  std::uint32_t name, pose, expression;
};

const std::string kAt = "\x81\x97";                     // ＠
const std::string kDisplay = "\x83\x4C\x83\x83\x83\x89";  // キャラ
const std::string kErase = kDisplay + "\x8F\xC1\x8B\x8E";  // キャラ消去
const std::string kOpen = "\x81\x75";                   // 「
const std::string kClose = "\x81\x76";                  // 」
const std::string kPeriod = "\x81\x42";                 // 。
const std::string kComma = "\x81\x41";                  // 、
const std::string kNameOpen = "\x81\x79";               // 【
const std::string kNameClose = "\x81\x7A";              // 】
const char* const kPositions[] = {"\x8D\xB6", "\x89\x45", "\x92\x86"};  // 左 右 中
const char* const kCommands[] = {"\x82\x61\x82\x66", "\x82\x72\x82\x64", "\x82\x61\x82\x66\x82\x6C",
                                 "\x83\x45\x83\x46\x83\x43\x83\x67", "\x83\x7B\x83\x43\x83\x58"};

void AddSentence(Random& random, std::string& out, std::size_t characters) {
  for (std::size_t i = 0; i < characters; ++i) {
    if (i > 0 && Chance(random, 0.06)) {
      out += kComma;
    } else if (Chance(random, 0.55)) {
      AddHiragana(random, out);
    } else if (Chance(random, 0.8)) {
      AddKanji(random, out);
    } else {
      AddKatakana(random, out);
    }
  }
  out += kPeriod;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s DIR ENTRIES SCRIPT_BYTES UNREGISTERED_FRACTION [SEED]\n",
                 argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::size_t entries = std::strtoull(argv[2], nullptr, 10);
  const std::uint64_t script_bytes = std::strtoull(argv[3], nullptr, 10);
  const double unregistered = std::strtod(argv[4], nullptr);
  Random random(argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 1);

  // Characters × poses × expressions, a little more than needed; the list is a sample.
  const double root = std::cbrt(static_cast<double>(std::max<std::size_t>(entries, 8)));
  const std::size_t names = static_cast<std::size_t>(std::ceil(root * 1.3));
  const std::size_t poses = static_cast<std::size_t>(std::ceil(root / 1.6));
  const std::size_t expressions =
      static_cast<std::size_t>(std::ceil(1.15 * static_cast<double>(entries) /
                                         static_cast<double>(names * poses))) + 1;
  Vocabulary vocabulary(random);
  std::vector<std::string> name(names), pose(poses), expression;
  for (auto& w : name) {
    w = vocabulary.Name();
  }
  for (auto& w : pose) {
    w = vocabulary.Pose();
  }
  for (std::size_t i = 0; i < expressions; ++i) {
    expression.push_back(vocabulary.Expression(expression));
  }

  std::vector<Entry> all;
  for (std::uint32_t n = 0; n < names; ++n) {
    for (std::uint32_t p = 0; p < poses; ++p) {
      for (std::uint32_t e = 0; e < expressions; ++e) {
        all.push_back({n, p, e});
      }
    }
  }
  std::shuffle(all.begin(), all.end(), random);
  std::vector<Entry> list(all.begin(), all.begin() + std::min(entries, all.size()));
  std::vector<Entry> missing(all.begin() + list.size(), all.end());
  // Real lists are written character by character.
  std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.name, a.pose, a.expression) < std::tie(b.name, b.pose, b.expression);
  });

  FILE* file = std::fopen((dir + "/list.txt").c_str(), "wb");
  if (!file) {
    std::perror("list.txt");
    return 1;
  }
  for (const Entry& e : list) {
    std::string line = name[e.name] + " " + pose[e.pose] + (Chance(random, 0.1) ? "\t" : " ") +
                       expression[e.expression] + "\r\n";
    std::fwrite(line.data(), 1, line.size(), file);
  }
  std::fclose(file);

  file = std::fopen((dir + "/tokens.txt").c_str(), "wb");
  std::unordered_set<std::string> seen;
  for (const Entry& e : list) {
    for (const std::string* w : {&name[e.name], &pose[e.pose], &expression[e.expression]}) {
      if (seen.insert(*w).second) {
        std::fprintf(file, "%s\n", w->c_str());
      }
    }
  }
  std::fclose(file);

  // Scenes: a small cast whose entries are shown again and again, as scripts do.
  file = std::fopen((dir + "/script.txt").c_str(), "wb");
  std::vector<char> buffer(1 << 20);
  std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
  std::uint64_t written = 0;
  std::string line;
  std::vector<Entry> cast;
  while (written < script_bytes) {
    if (cast.empty() || Chance(random, 0.01)) {
      cast.clear();
      for (std::size_t i = 0, n = 2 + Pick(random, 3); i < n && !list.empty(); ++i) {
        cast.push_back(list[Pick(random, list.size())]);
      }
      std::string bg = kAt + kCommands[0] + " ";
      AddKanji(random, bg);
      AddKanji(random, bg);
      bg += "\r\n";
      std::fwrite(bg.data(), 1, bg.size(), file);
      written += bg.size();
    }
    line.clear();
    double kind = std::uniform_real_distribution<>(0, 1)(random);
    if (kind < 0.24 && !cast.empty()) {
      Entry e = cast[Pick(random, cast.size())];
      if (Chance(random, unregistered) && !missing.empty()) {
        e = missing[Pick(random, missing.size())];
      } else if (Chance(random, 0.3)) {
        // A change of expression that the list has.
        Entry next = list[Pick(random, list.size())];
        if (next.name == e.name) {
          e = next;
        }
      }
      line = kAt + kDisplay + " " + name[e.name] + " " + pose[e.pose] + " " +
             expression[e.expression];
      if (Chance(random, 0.3)) {
        line += " ";
        line += kPositions[Pick(random, 3)];
      }
    } else if (kind < 0.26 && !cast.empty()) {
      line = kAt + kErase + " " + name[cast[Pick(random, cast.size())].name];
    } else if (kind < 0.36) {
      line = kAt + kCommands[1 + Pick(random, 4)] + " ";
      AddKatakana(random, line);
      AddKatakana(random, line);
      line += std::to_string(Pick(random, 1000));
    } else if (kind < 0.41) {
      // An empty line.
    } else if (kind < 0.80 && !cast.empty()) {
      line = kNameOpen + name[cast[Pick(random, cast.size())].name] + kNameClose + kOpen;
      AddSentence(random, line, 8 + Pick(random, 25));
      line += kClose;
    } else {
      AddSentence(random, line, 10 + Pick(random, 40));
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), file);
    written += line.size();
  }
  std::fclose(file);
  std::printf("entries %zu (names %zu, poses %zu, expressions %zu), tokens %zu, script %llu bytes\n",
              list.size(), names, poses, expressions, seen.size(),
              static_cast<unsigned long long>(written));
  return 0;
}
