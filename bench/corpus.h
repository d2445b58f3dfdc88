// Seeded building blocks of realistic Shift-JIS projects, shared by the corpus
// generator and the microbenchmarks: words, list entries and script lines.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace corpus {

using Random = std::mt19937_64;

inline std::size_t Pick(Random& random, std::size_t count) {
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
}

inline bool Chance(Random& random, double p) {
  return std::uniform_real_distribution<>(0, 1)(random) < p;
}

// Double-byte characters of the common Shift-JIS ranges.
inline void AddHiragana(Random& random, std::string& out) {
  out += '\x82';
  out += static_cast<char>(0x9F + Pick(random, 0xF1 - 0x9F + 1));
}

inline void AddKatakana(Random& random, std::string& out) {
  out += '\x83';
  unsigned trail = 0x40 + static_cast<unsigned>(Pick(random, 0x96 - 0x40));
  out += static_cast<char>(trail >= 0x7F ? trail + 1 : trail);
}

inline void AddKanji(Random& random, std::string& out) {
  out += static_cast<char>(0x89 + Pick(random, 0x97 - 0x89 + 1));
  unsigned trail = 0x40 + static_cast<unsigned>(Pick(random, 0xFC - 0x40));
  out += static_cast<char>(trail >= 0x7F ? trail + 1 : trail);
}

inline const char kFullDigits[][3] = {"\x82\x4F", "\x82\x50", "\x82\x51", "\x82\x52", "\x82\x53",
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

inline const std::string kAt = "\x81\x97";                                     // ＠
inline const std::string kDisplay = "\x83\x4C\x83\x83\x83\x89";                // キャラ
inline const std::string kErase = kDisplay + "\x8F\xC1\x8B\x8E";               // キャラ消去
inline const std::string kOpen = "\x81\x75";                                   // 「
inline const std::string kClose = "\x81\x76";                                  // 」
inline const std::string kPeriod = "\x81\x42";                                 // 。
inline const std::string kComma = "\x81\x41";                                  // 、
inline const std::string kNameOpen = "\x81\x79";                               // 【
inline const std::string kNameClose = "\x81\x7A";                              // 】
inline const char* const kPositions[] = {"\x8D\xB6", "\x89\x45", "\x92\x86"};  // 左 右 中
inline const char* const kCommands[] = {
    "\x82\x61\x82\x66", "\x82\x72\x82\x64", "\x82\x61\x82\x66\x82\x6C",
    "\x83\x45\x83\x46\x83\x43\x83\x67", "\x83\x7B\x83\x43\x83\x58"};

inline void AddSentence(Random& random, std::string& out, std::size_t characters) {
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

// Characters × poses × expressions, a little more than `entries`; the list is a
// sample of them, sorted by character as lists are written, and the rest are the
// unregistered combinations.
struct Project {
  std::vector<std::string> name, pose, expression;
  std::vector<Entry> list;
  std::vector<Entry> missing;
  // list[first_of_name[n]] is the first entry of character n, first_of_name[n + 1] one
  // past its last (the list is sorted by character).
  std::vector<std::size_t> first_of_name;
};

/// A project with `names` characters, `poses` costumes and `expressions` expressions,
/// and no entries yet.
inline Project NewProject(std::size_t names, std::size_t poses, std::size_t expressions,
                          Random& random) {
  Project project;
  Vocabulary vocabulary(random);
  for (std::size_t i = 0; i < names; ++i) {
    project.name.push_back(vocabulary.Name());
  }
  for (std::size_t i = 0; i < poses; ++i) {
    project.pose.push_back(vocabulary.Pose());
  }
  for (std::size_t i = 0; i < expressions; ++i) {
    project.expression.push_back(vocabulary.Expression(project.expression));
  }
  return project;
}

inline void IndexByName(Project& project) {
  project.first_of_name.assign(project.name.size() + 1, project.list.size());
  for (std::size_t i = project.list.size(); i-- > 0;) {
    project.first_of_name[project.list[i].name] = i;
  }
  for (std::size_t n = project.name.size(); n-- > 0;) {
    project.first_of_name[n] = std::min(project.first_of_name[n], project.first_of_name[n + 1]);
  }
}

inline Project MakeProject(std::size_t entries, Random& random) {
  const double root = std::cbrt(static_cast<double>(std::max<std::size_t>(entries, 8)));
  const std::size_t names = static_cast<std::size_t>(std::ceil(root * 1.3));
  const std::size_t poses = static_cast<std::size_t>(std::ceil(root / 1.6));
  const std::size_t expressions =
      static_cast<std::size_t>(
          std::ceil(1.15 * static_cast<double>(entries) / static_cast<double>(names * poses))) +
      1;
  Project project = NewProject(names, poses, expressions, random);
  std::vector<Entry> all;
  for (std::uint32_t n = 0; n < names; ++n) {
    for (std::uint32_t p = 0; p < poses; ++p) {
      for (std::uint32_t e = 0; e < expressions; ++e) {
        all.push_back({n, p, e});
      }
    }
  }
  std::shuffle(all.begin(), all.end(), random);
  const std::size_t kept = std::min(entries, all.size());
  project.list.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept));
  project.missing.assign(all.begin() + static_cast<std::ptrdiff_t>(kept), all.end());
  std::sort(project.list.begin(), project.list.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.name, a.pose, a.expression) < std::tie(b.name, b.pose, b.expression);
  });
  IndexByName(project);
  return project;
}

// A character-display line for `e`: "＠キャラ name pose expression", now and then with a
// position after it.
inline std::string DisplayLine(const Project& project, const Entry& e, Random& random) {
  std::string line = kAt + kDisplay + " " + project.name[e.name] + " " + project.pose[e.pose] +
                     " " + project.expression[e.expression];
  if (Chance(random, 0.3)) {
    line += " ";
    line += kPositions[Pick(random, 3)];
  }
  return line;
}

// The distinct tokens a realistic list of `entries` entries has by default: about 3,000
// at 5,000 entries (many characters, each with costumes and expressions of their own),
// growing a little slower than the list.
inline std::size_t DefaultTokens(std::size_t entries) {
  return std::max<std::size_t>(
      16, static_cast<std::size_t>(3000 * std::pow(static_cast<double>(entries) / 5000, 0.8)));
}

// A realistic project: about `tokens` distinct tokens. Characters draw their costumes and
// expressions from two shared pools (a pool token is used by one and a half characters
// on average, as 制服 or 笑顔 are), and each character registers a sample of its own
// costume × expression combinations. `missing` holds combinations of the same kind that
// the list lacks.
inline Project MakeRealisticProject(std::size_t entries, std::size_t tokens, Random& random) {
  entries = std::max<std::size_t>(entries, 1);
  const std::size_t names = std::max<std::size_t>(
      1, std::min(static_cast<std::size_t>(std::ceil(2 * std::cbrt(entries))), tokens / 4));
  const std::size_t rest = std::max<std::size_t>(tokens, names + 2) - names;
  const std::size_t poses = std::max<std::size_t>(1, rest * 3 / 10);
  const std::size_t expressions = std::max<std::size_t>(1, rest - poses);
  const std::size_t per_name = (entries + names - 1) / names;
  // Costumes and expressions per character, so that the pools are covered and each
  // character has room for its entries.
  std::size_t k = std::min(poses, (3 * poses + 2 * names - 1) / (2 * names));
  std::size_t m = std::min(expressions, (3 * expressions + 2 * names - 1) / (2 * names));
  while (k * m < per_name + per_name / 3 && (k < poses || m < expressions)) {
    k = std::min(poses, k + 1 + k / 8);
    m = std::min(expressions, m + 1 + m / 8);
  }
  Project project = NewProject(names, poses, expressions, random);
  std::vector<std::uint32_t> pose_order(poses), expression_order(expressions);
  for (std::size_t i = 0; i < poses; ++i) {
    pose_order[i] = static_cast<std::uint32_t>(i);
  }
  for (std::size_t i = 0; i < expressions; ++i) {
    expression_order[i] = static_cast<std::uint32_t>(i);
  }
  std::shuffle(pose_order.begin(), pose_order.end(), random);
  std::shuffle(expression_order.begin(), expression_order.end(), random);
  auto key = [](std::uint32_t n, std::uint32_t p, std::uint32_t e) {
    return (static_cast<std::uint64_t>(n) << 42) | (static_cast<std::uint64_t>(p) << 21) | e;
  };
  std::unordered_set<std::uint64_t> registered;
  // A character's costume j is pose_order[(n * k + j) % poses]: consecutive windows of
  // the shuffled pool, so every pool token belongs to some character.
  auto pose_of = [&](std::size_t n, std::size_t j) { return pose_order[(n * k + j) % poses]; };
  auto expression_of = [&](std::size_t n, std::size_t j) {
    return expression_order[(n * m + j) % expressions];
  };
  for (std::size_t n = 0; n < names; ++n) {
    const std::size_t want = std::min(k * m, entries / names + (n < entries % names ? 1 : 0));
    for (std::size_t have = 0; have < want;) {
      const auto p = pose_of(n, Pick(random, k));
      const auto e = expression_of(n, Pick(random, m));
      if (registered.insert(key(static_cast<std::uint32_t>(n), p, e)).second) {
        project.list.push_back({static_cast<std::uint32_t>(n), p, e});
        ++have;
      }
    }
  }
  const std::size_t missing = std::min<std::size_t>(std::max<std::size_t>(256, entries / 10),
                                                    names * k * m - project.list.size());
  for (std::size_t tries = 0; project.missing.size() < missing && tries < 20 * missing; ++tries) {
    const auto n = static_cast<std::uint32_t>(Pick(random, names));
    const auto p = pose_of(n, Pick(random, k));
    const auto e = expression_of(n, Pick(random, m));
    if (registered.insert(key(n, p, e)).second) {
      project.missing.push_back({n, p, e});
    }
  }
  std::sort(project.list.begin(), project.list.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.name, a.pose, a.expression) < std::tie(b.name, b.pose, b.expression);
  });
  IndexByName(project);
  return project;
}

inline const std::string kPlace = "\x88\xCA\x92\x75";                   // 位置
inline const std::string kTime = "\x8E\x9E\x8A\xD4";                    // 時間
inline const std::string kLayer = "\x83\x8C\x83\x43\x83\x84";           // レイヤ
inline const std::string kFade = "\x83\x74\x83\x46\x81\x5B\x83\x68";    // フェード
inline const char* const kDepths[] = {"\x89\x9C", "\x8E\xE8\x91\x4F"};  // 奥 手前

// A display line with the parameters scripts put after the tokens. `fresh` lines carry
// a position, a fade time and a layer drawn from ranges wide enough that the line occurs
// once in a script; the others carry at most a named position or depth, and recur.
inline std::string ParameterisedDisplayLine(const Project& project, const Entry& e, bool fresh,
                                            Random& random) {
  std::string line = kAt + kDisplay + " " + project.name[e.name] + " " + project.pose[e.pose] +
                     " " + project.expression[e.expression];
  if (fresh) {
    line += " " + kPlace + "=" + std::to_string(Pick(random, 1280)) + "," +
            std::to_string(Pick(random, 720)) + " " + kFade + "=" +
            std::to_string(Pick(random, 3000)) + " " + kLayer + "=" +
            std::to_string(Pick(random, 16));
    if (Chance(random, 0.3)) {
      line += " " + kTime + "=" + std::to_string(Pick(random, 10000));
    }
  } else if (Chance(random, 0.4)) {
    line += " ";
    line += Chance(random, 0.8) ? kPositions[Pick(random, 3)] : kDepths[Pick(random, 2)];
  }
  return line;
}

}  // namespace corpus
