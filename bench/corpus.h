// Seeded building blocks of realistic Shift-JIS projects, shared by the corpus
// generator and the microbenchmarks: words, list entries and script lines.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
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

// The cast shape: a cast of characters, each with costumes of its own drawn from a shared
// wardrobe and expressions drawn from a pool that the whole cast shares, as real projects
// are. Words are real ones (the Japanese beside each table), variants of them numbered or
// marked as lists number them, so that 笑顔 and 笑顔2 or 考え事 and 考え事3 are both tokens.

// 制服 私服 寝間着 普段着 水着 体操服 浴衣 部屋着 外出着 冬服 夏服 コート エプロン メイド服 巫女服
// ドレス 着物 スーツ 白衣 ジャージ パジャマ ガウン バスタオル 軍服 礼服 作業着 学ラン ブレザー
// セーラー 喪服 袴 甚平 ワンピース カーディガン 旅装 変装 鎧 ローブ 看護服 私服冬 私服夏 制服冬
// 制服夏 部活着 バイト服 晴れ着 寝巻 ナース服 包帯 コスプレ
inline const char* const kCostumeWords[] = {"\x90\xA7\x95\x9E",
                                            "\x8E\x84\x95\x9E",
                                            "\x90\x51\x8A\xD4\x92\x85",
                                            "\x95\x81\x92\x69\x92\x85",
                                            "\x90\x85\x92\x85",
                                            "\x91\xCC\x91\x80\x95\x9E",
                                            "\x97\x81\x88\xDF",
                                            "\x95\x94\x89\xAE\x92\x85",
                                            "\x8A\x4F\x8F\x6F\x92\x85",
                                            "\x93\x7E\x95\x9E",
                                            "\x89\xC4\x95\x9E",
                                            "\x83\x52\x81\x5B\x83\x67",
                                            "\x83\x47\x83\x76\x83\x8D\x83\x93",
                                            "\x83\x81\x83\x43\x83\x68\x95\x9E",
                                            "\x9B\xDE\x8F\x97\x95\x9E",
                                            "\x83\x68\x83\x8C\x83\x58",
                                            "\x92\x85\x95\xA8",
                                            "\x83\x58\x81\x5B\x83\x63",
                                            "\x94\x92\x88\xDF",
                                            "\x83\x57\x83\x83\x81\x5B\x83\x57",
                                            "\x83\x70\x83\x57\x83\x83\x83\x7D",
                                            "\x83\x4B\x83\x45\x83\x93",
                                            "\x83\x6F\x83\x58\x83\x5E\x83\x49\x83\x8B",
                                            "\x8C\x52\x95\x9E",
                                            "\x97\xE7\x95\x9E",
                                            "\x8D\xEC\x8B\xC6\x92\x85",
                                            "\x8A\x77\x83\x89\x83\x93",
                                            "\x83\x75\x83\x8C\x83\x55\x81\x5B",
                                            "\x83\x5A\x81\x5B\x83\x89\x81\x5B",
                                            "\x91\x72\x95\x9E",
                                            "\x8C\xD1",
                                            "\x90\x72\x95\xBD",
                                            "\x83\x8F\x83\x93\x83\x73\x81\x5B\x83\x58",
                                            "\x83\x4A\x81\x5B\x83\x66\x83\x42\x83\x4B\x83\x93",
                                            "\x97\xB7\x91\x95",
                                            "\x95\xCF\x91\x95",
                                            "\x8A\x5A",
                                            "\x83\x8D\x81\x5B\x83\x75",
                                            "\x8A\xC5\x8C\xEC\x95\x9E",
                                            "\x8E\x84\x95\x9E\x93\x7E",
                                            "\x8E\x84\x95\x9E\x89\xC4",
                                            "\x90\xA7\x95\x9E\x93\x7E",
                                            "\x90\xA7\x95\x9E\x89\xC4",
                                            "\x95\x94\x8A\x88\x92\x85",
                                            "\x83\x6F\x83\x43\x83\x67\x95\x9E",
                                            "\x90\xB0\x82\xEA\x92\x85",
                                            "\x90\x51\x8A\xAA",
                                            "\x83\x69\x81\x5B\x83\x58\x95\x9E",
                                            "\x95\xEF\x91\xD1",
                                            "\x83\x52\x83\x58\x83\x76\x83\x8C"};

// 02 A 03 B 2 C 3 04 _夏 _冬 D 05 _眼鏡 4 06 _汚れ E 07 _濡れ 5 08 _破れ
inline const char* const kCostumeSuffixes[] = {"\x30\x32",
                                               "\x41",
                                               "\x30\x33",
                                               "\x42",
                                               "\x32",
                                               "\x43",
                                               "\x33",
                                               "\x30\x34",
                                               "\x5F\x89\xC4",
                                               "\x5F\x93\x7E",
                                               "\x44",
                                               "\x30\x35",
                                               "\x5F\x8A\xE1\x8B\xBE",
                                               "\x34",
                                               "\x30\x36",
                                               "\x5F\x89\x98\x82\xEA",
                                               "\x45",
                                               "\x30\x37",
                                               "\x5F\x94\x47\x82\xEA",
                                               "\x35",
                                               "\x30\x38",
                                               "\x5F\x94\x6A\x82\xEA"};

// 通常 笑顔 微笑 怒り 泣き 驚き 照れ 困り 真顔 ジト目 考え事 ため息 不満 悲しみ 焦り 呆れ 恥じらい
// 喜び 目閉じ 半目 涙目 赤面 ドヤ顔 拗ね 怯え 睨み 苦笑 大笑い 叫び 寝顔 無表情 決意 憂い 企み 得意
// 落ち込み 慌て 安堵 納得 疑問 挑発 余裕 驚愕 絶望 放心 歓喜 泣き笑い 照れ笑い 冷笑 眠気 嫌悪 軽蔑
// 興奮 緊張 動揺 期待 感動 退屈 諦め 恐怖 微笑み 真剣 不安 困惑 怒鳴り 哀しみ 含み笑い 上目遣い
// 目逸らし 口開け
inline const char* const kExpressionWords[] = {"\x92\xCA\x8F\xED",
                                               "\x8F\xCE\x8A\xE7",
                                               "\x94\xF7\x8F\xCE",
                                               "\x93\x7B\x82\xE8",
                                               "\x8B\x83\x82\xAB",
                                               "\x8B\xC1\x82\xAB",
                                               "\x8F\xC6\x82\xEA",
                                               "\x8D\xA2\x82\xE8",
                                               "\x90\x5E\x8A\xE7",
                                               "\x83\x57\x83\x67\x96\xDA",
                                               "\x8D\x6C\x82\xA6\x8E\x96",
                                               "\x82\xBD\x82\xDF\x91\xA7",
                                               "\x95\x73\x96\x9E",
                                               "\x94\xDF\x82\xB5\x82\xDD",
                                               "\x8F\xC5\x82\xE8",
                                               "\x95\xF0\x82\xEA",
                                               "\x92\x70\x82\xB6\x82\xE7\x82\xA2",
                                               "\x8A\xEC\x82\xD1",
                                               "\x96\xDA\x95\xC2\x82\xB6",
                                               "\x94\xBC\x96\xDA",
                                               "\x97\xDC\x96\xDA",
                                               "\x90\xD4\x96\xCA",
                                               "\x83\x68\x83\x84\x8A\xE7",
                                               "\x9D\x58\x82\xCB",
                                               "\x8B\xAF\x82\xA6",
                                               "\xE1\xC9\x82\xDD",
                                               "\x8B\xEA\x8F\xCE",
                                               "\x91\xE5\x8F\xCE\x82\xA2",
                                               "\x8B\xA9\x82\xD1",
                                               "\x90\x51\x8A\xE7",
                                               "\x96\xB3\x95\x5C\x8F\xEE",
                                               "\x8C\x88\x88\xD3",
                                               "\x97\x4A\x82\xA2",
                                               "\x8A\xE9\x82\xDD",
                                               "\x93\xBE\x88\xD3",
                                               "\x97\x8E\x82\xBF\x8D\x9E\x82\xDD",
                                               "\x8D\x51\x82\xC4",
                                               "\x88\xC0\x93\x67",
                                               "\x94\x5B\x93\xBE",
                                               "\x8B\x5E\x96\xE2",
                                               "\x92\xA7\x94\xAD",
                                               "\x97\x5D\x97\x54",
                                               "\x8B\xC1\x9C\xB1",
                                               "\x90\xE2\x96\x5D",
                                               "\x95\xFA\x90\x53",
                                               "\x8A\xBD\x8A\xEC",
                                               "\x8B\x83\x82\xAB\x8F\xCE\x82\xA2",
                                               "\x8F\xC6\x82\xEA\x8F\xCE\x82\xA2",
                                               "\x97\xE2\x8F\xCE",
                                               "\x96\xB0\x8B\x43",
                                               "\x8C\x99\x88\xAB",
                                               "\x8C\x79\x95\xCC",
                                               "\x8B\xBB\x95\xB1",
                                               "\x8B\xD9\x92\xA3",
                                               "\x93\xAE\x97\x68",
                                               "\x8A\xFA\x91\xD2",
                                               "\x8A\xB4\x93\xAE",
                                               "\x91\xDE\x8B\xFC",
                                               "\x92\xFA\x82\xDF",
                                               "\x8B\xB0\x95\x7C",
                                               "\x94\xF7\x8F\xCE\x82\xDD",
                                               "\x90\x5E\x8C\x95",
                                               "\x95\x73\x88\xC0",
                                               "\x8D\xA2\x98\x66",
                                               "\x93\x7B\x96\xC2\x82\xE8",
                                               "\x88\xA3\x82\xB5\x82\xDD",
                                               "\x8A\xDC\x82\xDD\x8F\xCE\x82\xA2",
                                               "\x8F\xE3\x96\xDA\x8C\xAD\x82\xA2",
                                               "\x96\xDA\x88\xED\x82\xE7\x82\xB5",
                                               "\x8C\xFB\x8A\x4A\x82\xAF"};

// 2 _赤 3 _汗 _涙 4 B _影 5 _赤2 C 6 _青 _汗2 7 D
inline const char* const kExpressionSuffixes[] = {"\x32",         "\x5F\x90\xD4",
                                                  "\x33",         "\x5F\x8A\xBE",
                                                  "\x5F\x97\xDC", "\x34",
                                                  "\x42",         "\x5F\x89\x65",
                                                  "\x35",         "\x5F\x90\xD4\x32",
                                                  "\x43",         "\x36",
                                                  "\x5F\x90\xC2", "\x5F\x8A\xBE\x32",
                                                  "\x37",         "\x44"};

// 美咲 さくら アリス 陽菜 ひより エリカ 結衣 あかり リリィ 七海 みのり ソフィア 彩花 ことは
// シャルロット 真央 つぐみ クララ 千尋 すみれ ノエル 琴音 かえで マリー 雪乃 ほのか エミリア 詩織
// まどか レイラ 明日香 こはる カレン 悠斗 ゆうき アイリス 翔太 しずく フローラ 拓海 なぎさ ミレイユ
// 菜々子 いろは セシリア 沙織 ちはや ヴィオラ 隼人 あやめ ルーシー 瑞希 みやび オリヴィア 直樹
// あおい ジュリア 美月 ゆずは ベアトリス
inline const char* const kGivenNames[] = {"\x94\xFC\x8D\xE7",
                                          "\x82\xB3\x82\xAD\x82\xE7",
                                          "\x83\x41\x83\x8A\x83\x58",
                                          "\x97\x7A\x8D\xD8",
                                          "\x82\xD0\x82\xE6\x82\xE8",
                                          "\x83\x47\x83\x8A\x83\x4A",
                                          "\x8C\x8B\x88\xDF",
                                          "\x82\xA0\x82\xA9\x82\xE8",
                                          "\x83\x8A\x83\x8A\x83\x42",
                                          "\x8E\xB5\x8A\x43",
                                          "\x82\xDD\x82\xCC\x82\xE8",
                                          "\x83\x5C\x83\x74\x83\x42\x83\x41",
                                          "\x8D\xCA\x89\xD4",
                                          "\x82\xB1\x82\xC6\x82\xCD",
                                          "\x83\x56\x83\x83\x83\x8B\x83\x8D\x83\x62\x83\x67",
                                          "\x90\x5E\x89\x9B",
                                          "\x82\xC2\x82\xAE\x82\xDD",
                                          "\x83\x4E\x83\x89\x83\x89",
                                          "\x90\xE7\x90\x71",
                                          "\x82\xB7\x82\xDD\x82\xEA",
                                          "\x83\x6D\x83\x47\x83\x8B",
                                          "\x8B\xD5\x89\xB9",
                                          "\x82\xA9\x82\xA6\x82\xC5",
                                          "\x83\x7D\x83\x8A\x81\x5B",
                                          "\x90\xE1\x94\x54",
                                          "\x82\xD9\x82\xCC\x82\xA9",
                                          "\x83\x47\x83\x7E\x83\x8A\x83\x41",
                                          "\x8E\x8D\x90\x44",
                                          "\x82\xDC\x82\xC7\x82\xA9",
                                          "\x83\x8C\x83\x43\x83\x89",
                                          "\x96\xBE\x93\xFA\x8D\x81",
                                          "\x82\xB1\x82\xCD\x82\xE9",
                                          "\x83\x4A\x83\x8C\x83\x93",
                                          "\x97\x49\x93\x6C",
                                          "\x82\xE4\x82\xA4\x82\xAB",
                                          "\x83\x41\x83\x43\x83\x8A\x83\x58",
                                          "\xE3\xC4\x91\xBE",
                                          "\x82\xB5\x82\xB8\x82\xAD",
                                          "\x83\x74\x83\x8D\x81\x5B\x83\x89",
                                          "\x91\xF1\x8A\x43",
                                          "\x82\xC8\x82\xAC\x82\xB3",
                                          "\x83\x7E\x83\x8C\x83\x43\x83\x86",
                                          "\x8D\xD8\x81\x58\x8E\x71",
                                          "\x82\xA2\x82\xEB\x82\xCD",
                                          "\x83\x5A\x83\x56\x83\x8A\x83\x41",
                                          "\x8D\xB9\x90\x44",
                                          "\x82\xBF\x82\xCD\x82\xE2",
                                          "\x83\x94\x83\x42\x83\x49\x83\x89",
                                          "\x94\xB9\x90\x6C",
                                          "\x82\xA0\x82\xE2\x82\xDF",
                                          "\x83\x8B\x81\x5B\x83\x56\x81\x5B",
                                          "\x90\x90\x8A\xF3",
                                          "\x82\xDD\x82\xE2\x82\xD1",
                                          "\x83\x49\x83\x8A\x83\x94\x83\x42\x83\x41",
                                          "\x92\xBC\x8E\xF7",
                                          "\x82\xA0\x82\xA8\x82\xA2",
                                          "\x83\x57\x83\x85\x83\x8A\x83\x41",
                                          "\x94\xFC\x8C\x8E",
                                          "\x82\xE4\x82\xB8\x82\xCD",
                                          "\x83\x78\x83\x41\x83\x67\x83\x8A\x83\x58"};

// 佐藤 鈴木 高橋 田中 渡辺 伊藤 山本 中村 小林 加藤 吉田 山田 佐々木 山口 松本 井上 木村 林 清水
// 山崎 森 池田 橋本 阿部 石川 前田 藤田 小川 岡田 後藤 長谷川 村上 近藤 石井 坂本 遠藤 青木 藤井
// 西村 福田 太田 三浦 藤原 岡本 松田 中川 中野 原田 小野 竹内
inline const char* const kSurnames[] = {
    "\x8D\xB2\x93\xA1",         "\x97\xE9\x96\xD8", "\x8D\x82\x8B\xB4",
    "\x93\x63\x92\x86",         "\x93\x6E\x95\xD3", "\x88\xC9\x93\xA1",
    "\x8E\x52\x96\x7B",         "\x92\x86\x91\xBA", "\x8F\xAC\x97\xD1",
    "\x89\xC1\x93\xA1",         "\x8B\x67\x93\x63", "\x8E\x52\x93\x63",
    "\x8D\xB2\x81\x58\x96\xD8", "\x8E\x52\x8C\xFB", "\x8F\xBC\x96\x7B",
    "\x88\xE4\x8F\xE3",         "\x96\xD8\x91\xBA", "\x97\xD1",
    "\x90\xB4\x90\x85",         "\x8E\x52\x8D\xE8", "\x90\x58",
    "\x92\x72\x93\x63",         "\x8B\xB4\x96\x7B", "\x88\xA2\x95\x94",
    "\x90\xCE\x90\xEC",         "\x91\x4F\x93\x63", "\x93\xA1\x93\x63",
    "\x8F\xAC\x90\xEC",         "\x89\xAA\x93\x63", "\x8C\xE3\x93\xA1",
    "\x92\xB7\x92\x4A\x90\xEC", "\x91\xBA\x8F\xE3", "\x8B\xDF\x93\xA1",
    "\x90\xCE\x88\xE4",         "\x8D\xE2\x96\x7B", "\x89\x93\x93\xA1",
    "\x90\xC2\x96\xD8",         "\x93\xA1\x88\xE4", "\x90\xBC\x91\xBA",
    "\x95\x9F\x93\x63",         "\x91\xBE\x93\x63", "\x8E\x4F\x89\x59",
    "\x93\xA1\x8C\xB4",         "\x89\xAA\x96\x7B", "\x8F\xBC\x93\x63",
    "\x92\x86\x90\xEC",         "\x92\x86\x96\xEC", "\x8C\xB4\x93\x63",
    "\x8F\xAC\x96\xEC",         "\x92\x7C\x93\xE0"};

// 男子生徒 女子生徒 先生 店員 母 父 姉 兄 妹 弟 祖母 祖父 店長 医者 看護師 警官 老人 少女 少年 男
// 女 客 駅員 運転手 司会 部長 委員長 生徒会長 担任 校長 記者 刑事 巫女 神主 侍女 兵士 騎士 商人
// 村人 町人
inline const char* const kRoles[] = {"\x92\x6A\x8E\x71\x90\xB6\x93\x6B",
                                     "\x8F\x97\x8E\x71\x90\xB6\x93\x6B",
                                     "\x90\xE6\x90\xB6",
                                     "\x93\x58\x88\xF5",
                                     "\x95\xEA",
                                     "\x95\x83",
                                     "\x8E\x6F",
                                     "\x8C\x5A",
                                     "\x96\x85",
                                     "\x92\xED",
                                     "\x91\x63\x95\xEA",
                                     "\x91\x63\x95\x83",
                                     "\x93\x58\x92\xB7",
                                     "\x88\xE3\x8E\xD2",
                                     "\x8A\xC5\x8C\xEC\x8E\x74",
                                     "\x8C\x78\x8A\xAF",
                                     "\x98\x56\x90\x6C",
                                     "\x8F\xAD\x8F\x97",
                                     "\x8F\xAD\x94\x4E",
                                     "\x92\x6A",
                                     "\x8F\x97",
                                     "\x8B\x71",
                                     "\x89\x77\x88\xF5",
                                     "\x89\x5E\x93\x5D\x8E\xE8",
                                     "\x8E\x69\x89\xEF",
                                     "\x95\x94\x92\xB7",
                                     "\x88\xCF\x88\xF5\x92\xB7",
                                     "\x90\xB6\x93\x6B\x89\xEF\x92\xB7",
                                     "\x92\x53\x94\x43",
                                     "\x8D\x5A\x92\xB7",
                                     "\x8B\x4C\x8E\xD2",
                                     "\x8C\x59\x8E\x96",
                                     "\x9B\xDE\x8F\x97",
                                     "\x90\x5F\x8E\xE5",
                                     "\x8E\x98\x8F\x97",
                                     "\x95\xBA\x8E\x6D",
                                     "\x8B\x52\x8E\x6D",
                                     "\x8F\xA4\x90\x6C",
                                     "\x91\xBA\x90\x6C",
                                     "\x92\xAC\x90\x6C"};

inline const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "J", "K", "L", "M"};

// The figures that real projects show at 5,000, 50,000 and 500,000 entries: the characters,
// and the distinct costume and expression tokens together, a power law between each two
// and the nearest piece beyond them.
struct CastSize {
  std::size_t characters;
  std::size_t wardrobe;
};

inline double CastFigureAt(const double (&y)[3], double entries) {
  static const double kEntries[] = {5000, 50000, 500000};
  const std::size_t i = entries < kEntries[1] ? 0 : 1;
  const double slope = std::log(y[i + 1] / y[i]) / std::log(kEntries[i + 1] / kEntries[i]);
  return y[i] * std::pow(entries / kEntries[i], slope);
}

inline CastSize CastSizeFor(std::size_t entries) {
  static const double kCharacters[] = {43, 113, 297};
  static const double kWardrobe[] = {515, 761, 768};
  const double at = static_cast<double>(std::max<std::size_t>(entries, 1));
  CastSize size;
  size.characters = std::max<std::size_t>(
      1, std::min(entries, static_cast<std::size_t>(std::lround(CastFigureAt(kCharacters, at)))));
  size.wardrobe =
      std::max<std::size_t>(2, static_cast<std::size_t>(std::lround(CastFigureAt(kWardrobe, at))));
  return size;
}

// `count` distinct words: the words themselves first, in their order (the common ones lead
// the tables), then each suffix in turn on all of them in a shuffled order. None is in
// `used`, and all go into it.
inline std::vector<std::string> WordPool(const char* const* words, std::size_t word_count,
                                         const char* const* suffixes, std::size_t suffix_count,
                                         std::size_t count, Random& random,
                                         std::unordered_set<std::string>& used,
                                         std::size_t shortest = 0) {
  std::vector<std::string> pool;
  std::vector<std::size_t> order(word_count);
  for (std::size_t i = 0; i < word_count; ++i) {
    order[i] = i;
  }
  for (std::size_t level = 0; pool.size() < count; ++level) {
    if (level > 0) {
      std::shuffle(order.begin(), order.end(), random);
    }
    for (std::size_t i = 0; i < word_count && pool.size() < count; ++i) {
      std::string w = words[order[i]];
      if (level > 0) {
        // Past the suffixes, numbers: 制服_冬12.
        w += suffixes[(level - 1) % suffix_count];
        if (level > suffix_count) {
          w += std::to_string(level / suffix_count);
        }
      }
      if (w.size() >= shortest && used.insert(w).second) {
        pool.push_back(w);
      }
    }
  }
  return pool;
}

// Character names, the leading roles first: given names, then family names, then the
// side roles (店員, 男子生徒A).
inline std::vector<std::string> CastNames(std::size_t count, std::unordered_set<std::string>& used,
                                          std::size_t shortest = 0) {
  std::vector<std::string> names;
  auto add = [&](const std::string& w) {
    if (names.size() < count && w.size() >= shortest && used.insert(w).second) {
      names.push_back(w);
    }
  };
  for (const char* w : kGivenNames) {
    add(w);
  }
  for (const char* w : kSurnames) {
    add(w);
  }
  for (const char* w : kRoles) {
    add(w);
  }
  for (std::size_t round = 0; names.size() < count; ++round) {
    for (const char* w : kRoles) {
      add(std::string(w) + kLetters[round % 12] +
          (round >= 12 ? std::to_string(round / 12) : std::string()));
    }
  }
  return names;
}

// Entries per character, summing to `entries`: the leading roles have about seven times
// those of the side roles, with some spread.
inline std::vector<std::size_t> CastEntries(std::size_t entries, std::size_t characters,
                                            Random& random) {
  std::vector<double> weight(characters);
  double total = 0;
  for (std::size_t i = 0; i < characters; ++i) {
    weight[i] =
        (1 + 6 * std::exp(-4.0 * static_cast<double>(i) / static_cast<double>(characters))) *
        std::uniform_real_distribution<>(0.8, 1.2)(random);
    total += weight[i];
  }
  std::vector<std::size_t> count(characters);
  std::size_t given = 0;
  for (std::size_t i = 0; i < characters; ++i) {
    count[i] = std::max<std::size_t>(
        1, static_cast<std::size_t>(static_cast<double>(entries) * weight[i] / total));
    given += count[i];
  }
  for (std::size_t i = 0; given < entries; i = (i + 1) % characters, ++given) {
    ++count[i];
  }
  for (std::size_t i = characters; given > entries; ++i) {
    std::size_t& c = count[i % characters];
    if (c > 1) {
      --c;
      --given;
    }
  }
  return count;
}

// `count` of the pool's indices, the common ones (low indices) likelier: a sample without
// replacement weighted by (index + 1) ^ -0.7.
inline std::vector<std::uint32_t> WeightedSample(std::size_t pool, std::size_t count,
                                                 Random& random) {
  std::vector<std::pair<double, std::uint32_t>> keys(pool);
  for (std::size_t i = 0; i < pool; ++i) {
    const double u = std::uniform_real_distribution<>(1e-300, 1)(random);
    keys[i] = {std::log(u) * std::pow(static_cast<double>(i + 1), 0.7),
               static_cast<std::uint32_t>(i)};
  }
  count = std::min(count, pool);
  std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count), keys.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::uint32_t> sample;
  for (std::size_t i = 0; i < count; ++i) {
    sample.push_back(keys[i].second);
  }
  std::sort(sample.begin(), sample.end());
  return sample;
}

// Gives every pool token a character: a token that no set holds replaces, in the set of a
// random character, its least common token that another set holds too.
inline void CoverPool(std::vector<std::vector<std::uint32_t>>& sets, std::size_t pool,
                      Random& random) {
  std::vector<std::size_t> users(pool);
  for (const auto& set : sets) {
    for (std::uint32_t t : set) {
      ++users[t];
    }
  }
  for (std::uint32_t t = 0; t < pool; ++t) {
    for (std::size_t tries = 0; users[t] == 0 && tries < 64 * sets.size(); ++tries) {
      auto& set = sets[Pick(random, sets.size())];
      for (std::size_t j = set.size(); j-- > 0;) {
        if (users[set[j]] >= 2) {
          --users[set[j]];
          set[j] = t;
          ++users[t];
          std::sort(set.begin(), set.end());
          break;
        }
      }
    }
  }
}

struct Cast {
  Project project;
  // How often each character takes the stage: the leading roles most.
  std::vector<double> weight;
  // project.missing is sorted by character too; its entries of character n begin at
  // first_missing_of_name[n].
  std::vector<std::size_t> first_missing_of_name;
};

inline void IndexMissingByName(Cast& cast) {
  const auto& missing = cast.project.missing;
  auto& first = cast.first_missing_of_name;
  first.assign(cast.project.name.size() + 1, missing.size());
  for (std::size_t i = missing.size(); i-- > 0;) {
    first[missing[i].name] = i;
  }
  for (std::size_t n = first.size() - 1; n-- > 0;) {
    first[n] = std::min(first[n], first[n + 1]);
  }
}

// `count` distinct ASCII codes, `letter` and a number of two or three digits (p86, f164),
// as some characters number their costumes and faces instead of naming them.
inline std::vector<std::string> CodePool(char letter, std::size_t count, Random& random,
                                         std::unordered_set<std::string>& used) {
  std::vector<std::string> pool;
  while (pool.size() < count) {
    std::string w = letter + std::to_string(10 + Pick(random, 10 + 4 * count));
    if (used.insert(w).second) {
      pool.push_back(w);
    }
  }
  return pool;
}

// The costume and expression slots of a cast: how many each character takes (k costumes,
// m expressions), and the sums over the characters that name them in words and those that
// number them in codes.
struct CastSlots {
  std::vector<std::size_t> k, m;
  std::vector<bool> coded;
  std::size_t costume = 0, expression = 0, code_costume = 0, code_expression = 0;
};

inline CastSlots CastSlotsFor(const std::vector<std::size_t>& per_name, bool codes) {
  const double fill = 0.9;
  CastSlots slots;
  for (std::size_t n = 0; n < per_name.size(); ++n) {
    const double e = static_cast<double>(per_name[n]);
    std::size_t k =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(std::sqrt(e / fill / 10))));
    const std::size_t m = std::min(
        per_name[n], static_cast<std::size_t>(std::ceil(e / fill / static_cast<double>(k))));
    k = std::max(k, static_cast<std::size_t>(std::ceil(e / static_cast<double>(m))));
    // Every third character past the two leads numbers its pictures.
    const bool coded = codes && n >= 2 && n % 3 == 2;
    slots.k.push_back(k);
    slots.m.push_back(m);
    slots.coded.push_back(coded);
    (coded ? slots.code_costume : slots.costume) += k;
    (coded ? slots.code_expression : slots.expression) += m;
  }
  return slots;
}

// Each character's costumes and expressions: weighted samples of their pools, words or
// codes, every pool token given to some character; indices into the words then the codes.
struct CastSets {
  std::vector<std::vector<std::uint32_t>> poses, faces;
};

inline CastSets SampleCastSets(const CastSlots& slots, std::size_t costumes,
                               std::size_t code_costumes, std::size_t expressions,
                               std::size_t code_expressions, Random& random) {
  std::vector<std::vector<std::uint32_t>> poses[2], faces[2];  // words, codes
  for (std::size_t n = 0; n < slots.k.size(); ++n) {
    const bool c = slots.coded[n];
    poses[c].push_back(WeightedSample(c ? code_costumes : costumes, slots.k[n], random));
    faces[c].push_back(WeightedSample(c ? code_expressions : expressions, slots.m[n], random));
  }
  CastSets sets;
  CoverPool(poses[0], costumes, random);
  CoverPool(faces[0], expressions, random);
  CoverPool(poses[1], code_costumes, random);
  CoverPool(faces[1], code_expressions, random);
  std::size_t at[2] = {0, 0};
  for (std::size_t n = 0; n < slots.k.size(); ++n) {
    const bool c = slots.coded[n];
    sets.poses.push_back(poses[c][at[c]]);
    sets.faces.push_back(faces[c][at[c]++]);
    if (c) {
      for (std::uint32_t& t : sets.poses.back()) {
        t += static_cast<std::uint32_t>(costumes);
      }
      for (std::uint32_t& t : sets.faces.back()) {
        t += static_cast<std::uint32_t>(expressions);
      }
    }
  }
  return sets;
}

// A project of the cast shape with `entries` entries: CastSizeFor's characters and tokens.
// Character n has k costumes and m expressions (k about a tenth of m, both growing with its
// entries) and registers nine in ten of their combinations; the others are `missing`.
// With `codes`, every third character but the leads numbers its costumes and expressions
// (p86, f164; about three tokens in ten are such codes), and no token is shorter than
// three bytes or one character.
inline Cast MakeCastProject(std::size_t entries, Random& random, bool codes = false) {
  entries = std::max<std::size_t>(entries, 1);
  const CastSize size = CastSizeFor(entries);
  const std::vector<std::size_t> per_name = CastEntries(entries, size.characters, random);
  const CastSlots slots = CastSlotsFor(per_name, codes);
  const auto code_count = static_cast<std::size_t>(
      std::lround(0.29 * static_cast<double>(size.characters + size.wardrobe)));
  const std::size_t code_costumes =
      codes ? std::min(slots.code_costume, std::max<std::size_t>(1, code_count * 3 / 10)) : 0;
  const std::size_t code_expressions =
      codes ? std::min(slots.code_expression, code_count - code_costumes) : 0;
  const std::size_t wardrobe = size.wardrobe - code_costumes - code_expressions;
  // Costumes are fewer than expressions and shared by fewer characters.
  std::size_t costumes = std::min<std::size_t>(std::lround(0.45 * static_cast<double>(wardrobe)),
                                               std::max<std::size_t>(1, slots.costume * 2 / 3));
  const std::size_t expressions = std::min(wardrobe - costumes, slots.expression);
  costumes = std::min(wardrobe - expressions, slots.costume);

  Cast cast;
  Project& project = cast.project;
  std::unordered_set<std::string> used;
  const std::size_t shortest = codes ? 3 : 0;
  project.name = CastNames(size.characters, used, shortest);
  project.pose = WordPool(kCostumeWords, std::size(kCostumeWords), kCostumeSuffixes,
                          std::size(kCostumeSuffixes), costumes, random, used, shortest);
  project.expression =
      WordPool(kExpressionWords, std::size(kExpressionWords), kExpressionSuffixes,
               std::size(kExpressionSuffixes), expressions, random, used, shortest);
  for (std::string& w : CodePool('p', code_costumes, random, used)) {
    project.pose.push_back(std::move(w));
  }
  for (std::string& w : CodePool('f', code_expressions, random, used)) {
    project.expression.push_back(std::move(w));
  }
  const CastSets sets =
      SampleCastSets(slots, costumes, code_costumes, expressions, code_expressions, random);
  const auto& pose_sets = sets.poses;
  const auto& expression_sets = sets.faces;

  for (std::size_t n = 0; n < size.characters; ++n) {
    const auto& poses = pose_sets[n];
    const auto& faces = expression_sets[n];
    const std::size_t cells = poses.size() * faces.size();
    std::vector<bool> taken(cells);
    std::size_t have = 0;
    // Every costume and expression of the character once, then combinations at random.
    for (std::size_t j = 0; j < std::max(poses.size(), faces.size()); ++j) {
      const std::size_t cell = (j % poses.size()) * faces.size() + j % faces.size();
      have += taken[cell] ? 0 : 1;
      taken[cell] = true;
    }
    while (have < std::min(per_name[n], cells)) {
      const std::size_t cell = Pick(random, cells);
      have += taken[cell] ? 0 : 1;
      taken[cell] = true;
    }
    for (std::size_t cell = 0; cell < cells; ++cell) {
      const Entry e{static_cast<std::uint32_t>(n), poses[cell / faces.size()],
                    faces[cell % faces.size()]};
      (taken[cell] ? project.list : project.missing).push_back(e);
    }
    cast.weight.push_back(static_cast<double>(per_name[n]));
  }
  auto by_name = [](const Entry& a, const Entry& b) {
    return std::tie(a.name, a.pose, a.expression) < std::tie(b.name, b.pose, b.expression);
  };
  std::sort(project.list.begin(), project.list.end(), by_name);
  std::sort(project.missing.begin(), project.missing.end(), by_name);
  IndexByName(project);
  IndexMissingByName(cast);
  return cast;
}

}  // namespace corpus
