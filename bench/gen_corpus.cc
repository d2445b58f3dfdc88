// Writes a seeded Shift-JIS project for benchmarks: list.txt (character, costume,
// expression entries), tokens.txt (the list's distinct tokens, one per line, for
// grep -F -f) and script.txt (dialogue, narration, commands, about a quarter
// character-display lines, some erase lines, CR LF line ends).
//
//   standcheck_gen_corpus [OPTIONS] DIR ENTRIES SCRIPT_BYTES UNREGISTERED_FRACTION [SEED]
//
//   --config realistic   (the default) thousands of distinct tokens at 5,000 entries and
//                        display lines with parameters, many of them occurring once
//   --config classic     a small vocabulary (tens to hundreds of distinct tokens) and
//                        display lines that recur; the corpora of the first benchmarks
//   --config cast        the shape of real projects: tens to hundreds of characters, each
//                        with costumes of its own and expressions the cast shares (558
//                        tokens at 5,000 entries, 1,065 at 500,000), scenes of a few
//                        characters whose display lines recur (a fifth of them distinct)
//   --config coded       the cast shape as some projects write it: every third character
//                        numbers its costumes and faces with ASCII codes (p86, f164; about
//                        three tokens in ten), no token shorter than three bytes or one
//                        character, display lines without ＠ (`キャラ name pose face`), some
//                        indented by a tab, a third with parameters (位置=左寄り 時間=500)
//   --tokens N           distinct list tokens wanted (realistic; default grows with ENTRIES)
//   --distinct-lines F   share of display lines with parameters of their own (realistic;
//                        default 0.35: 40-55 % of display lines occur once)
//
// The same arguments always give the same bytes. It prints what it made, the distinct
// tokens and the share of distinct display lines, then the shape of the script as written
// (line lengths without the line end, the shares of display and erase lines) and of the list.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "corpus.h"

using namespace corpus;  // the generator speaks only the corpus vocabulary

namespace {

enum class Shape { kRealistic, kClassic, kCast, kCoded };

struct Options {
  Shape shape = Shape::kRealistic;
  std::size_t tokens = 0;  // 0: DefaultTokens(entries)
  double distinct_lines = 0.35;
  std::string dir;
  std::size_t entries = 0;
  std::uint64_t script_bytes = 0;
  double unregistered = 0;
  std::uint64_t seed = 1;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    const std::string flag = argv[i];
    const char* value = argv[i + 1];
    if (flag == "--config" && std::strcmp(value, "realistic") == 0) {
      options.shape = Shape::kRealistic;
    } else if (flag == "--config" && std::strcmp(value, "classic") == 0) {
      options.shape = Shape::kClassic;
    } else if (flag == "--config" && std::strcmp(value, "cast") == 0) {
      options.shape = Shape::kCast;
    } else if (flag == "--config" && std::strcmp(value, "coded") == 0) {
      options.shape = Shape::kCoded;
    } else if (flag == "--tokens") {
      options.tokens = std::strtoull(value, nullptr, 10);
    } else if (flag == "--distinct-lines") {
      options.distinct_lines = std::strtod(value, nullptr);
    } else {
      return false;
    }
  }
  if (argc - i < 4) {
    return false;
  }
  options.dir = argv[i];
  options.entries = std::strtoull(argv[i + 1], nullptr, 10);
  options.script_bytes = std::strtoull(argv[i + 2], nullptr, 10);
  options.unregistered = std::strtod(argv[i + 3], nullptr);
  options.seed = argc - i > 4 ? std::strtoull(argv[i + 4], nullptr, 10) : 1;
  return true;
}

FILE* Create(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::perror(path.c_str());
    std::exit(1);
  }
  return file;
}

// Writes list.txt; returns its bytes.
std::uint64_t WriteList(const std::string& dir, const Project& project, Random& random) {
  FILE* file = Create(dir + "/list.txt");
  std::uint64_t written = 0;
  for (const Entry& e : project.list) {
    std::string line = project.name[e.name] + " " + project.pose[e.pose] +
                       (Chance(random, 0.1) ? "\t" : " ") + project.expression[e.expression] +
                       "\r\n";
    std::fwrite(line.data(), 1, line.size(), file);
    written += line.size();
  }
  std::fclose(file);
  return written;
}

// What the distinct tokens are like: ASCII codes (a letter and digits), the shortest in
// bytes, and those of one character.
struct TokenFacts {
  std::size_t count = 0, codes = 0, shortest = 0, one_character = 0;

  void Add(const std::string& w) {
    const auto lead = static_cast<unsigned char>(w.empty() ? 0 : w[0]);
    const bool double_byte = (lead >= 0x81 && lead <= 0x9F) || lead >= 0xE0;
    codes += w.size() >= 2 && std::isalpha(lead) &&
             std::all_of(w.begin() + 1, w.end(), [](char c) { return c >= '0' && c <= '9'; });
    shortest = count == 0 ? w.size() : std::min(shortest, w.size());
    one_character += w.size() == 1 || (w.size() == 2 && double_byte);
    ++count;
  }
};

// Writes tokens.txt; returns what its tokens are like.
TokenFacts WriteTokens(const std::string& dir, const Project& project) {
  FILE* file = Create(dir + "/tokens.txt");
  std::unordered_set<std::string> seen;
  TokenFacts facts;
  for (const Entry& e : project.list) {
    for (const std::string* w :
         {&project.name[e.name], &project.pose[e.pose], &project.expression[e.expression]}) {
      if (seen.insert(*w).second) {
        std::fprintf(file, "%s\n", w->c_str());
        facts.Add(*w);
      }
    }
  }
  std::fclose(file);
  return facts;
}

// Makes the display lines of a script, one call per line, for the scene's entry `e`.
class DisplayLines {
 public:
  DisplayLines(const Project& project, const Options& options, Random& random)
      : project_(project), options_(options), random_(random) {}

  // A new scene: its lines no longer recur.
  void NewScene() { recent_.clear(); }

  // The character of `e` changes expression now and then, and a share of the lines is
  // unregistered.
  std::string Next(Entry e) {
    if (Chance(random_, options_.unregistered) && !project_.missing.empty()) {
      e = project_.missing[Pick(random_, project_.missing.size())];
    } else if (Chance(random_, 0.3)) {
      e = OtherExpression(e);
    }
    std::string line =
        options_.shape == Shape::kRealistic ? Realistic(e) : DisplayLine(project_, e, random_);
    Count(line);
    return line;
  }

  std::uint64_t lines() const { return lines_; }
  std::size_t distinct() const { return distinct_.size(); }

 private:
  Entry OtherExpression(Entry e) {
    if (options_.shape != Shape::kRealistic) {
      // The classic corpora try any entry and keep it for the same character.
      Entry next = project_.list[Pick(random_, project_.list.size())];
      return next.name == e.name ? next : e;
    }
    const std::size_t begin = project_.first_of_name[e.name];
    const std::size_t end = project_.first_of_name[e.name + 1];
    return end > begin ? project_.list[begin + Pick(random_, end - begin)] : e;
  }

  // Fresh lines carry parameters of their own; the rest repeat a recent line of the
  // scene or show the entry with at most a named position.
  std::string Realistic(const Entry& e) {
    if (Chance(random_, options_.distinct_lines)) {
      return ParameterisedDisplayLine(project_, e, true, random_);
    }
    if (!recent_.empty() && Chance(random_, 0.6)) {
      return recent_[Pick(random_, recent_.size())];
    }
    std::string line = ParameterisedDisplayLine(project_, e, false, random_);
    recent_.push_back(line);
    if (recent_.size() > 8) {
      recent_.pop_front();
    }
    return line;
  }

  void Count(const std::string& line) {
    ++lines_;
    distinct_.insert(std::hash<std::string>()(line));
  }

  const Project& project_;
  const Options& options_;
  Random& random_;
  std::deque<std::string> recent_;
  std::uint64_t lines_ = 0;
  std::unordered_set<std::size_t> distinct_;
};

// Writes script.txt line by line, each line with CR LF, and measures what it wrote: line
// lengths (without the line end), display lines (holding キャラ but not キャラ消去) and
// erase lines, and how many display lines are distinct.
class ScriptSink {
 public:
  explicit ScriptSink(const std::string& dir)
      : file_(Create(dir + "/script.txt")),
        buffer_(1 << 20),
        all_(kLongest + 1),
        display_(kLongest + 1) {
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  }
  ~ScriptSink() { std::fclose(file_); }
  ScriptSink(const ScriptSink&) = delete;
  ScriptSink& operator=(const ScriptSink&) = delete;

  void Put(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fwrite("\r\n", 1, 2, file_);
    bytes_ += line.size() + 2;
    ++all_[std::min(line.size(), kLongest)];
    if (line.find(kErase) != std::string_view::npos) {
      ++erase_lines_;
    } else if (line.find(kDisplay) != std::string_view::npos) {
      ++display_[std::min(line.size(), kLongest)];
      display_bytes_ += line.size() + 2;
      distinct_.insert(std::hash<std::string_view>()(line));
    }
  }

  std::uint64_t bytes() const { return bytes_; }
  std::uint64_t display_lines() const { return Count(display_); }
  std::size_t distinct() const { return distinct_.size(); }
  double distinct_share() const {
    return display_lines() ? static_cast<double>(distinct()) / static_cast<double>(display_lines())
                           : 0.0;
  }

  void PrintShape() const {
    const std::uint64_t lines = Count(all_), display = display_lines();
    auto share = [](std::uint64_t part, std::uint64_t whole) {
      return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
    };
    std::printf(
        "script: lines %llu, length median %zu, p90 %zu, longest %zu; display lines %llu "
        "(%.1f %% of the lines, %.1f %% of the bytes, median %zu, longest %zu), erase lines %llu, "
        "marker lines %.1f %%, display lines distinct %.1f %%\n",
        static_cast<unsigned long long>(lines), Quantile(all_, 0.5), Quantile(all_, 0.9),
        Quantile(all_, 1.0), static_cast<unsigned long long>(display), share(display, lines),
        share(display_bytes_, bytes_), Quantile(display_, 0.5), Quantile(display_, 1.0),
        static_cast<unsigned long long>(erase_lines_), share(display + erase_lines_, lines),
        share(distinct(), display));
  }

 private:
  static constexpr std::size_t kLongest = 1024;  // the last bucket: this long or longer

  static std::uint64_t Count(const std::vector<std::uint64_t>& histogram) {
    std::uint64_t n = 0;
    for (std::uint64_t c : histogram) {
      n += c;
    }
    return n;
  }

  // The length at which the share q of the lines is reached (1: the longest).
  static std::size_t Quantile(const std::vector<std::uint64_t>& histogram, double q) {
    const auto total = static_cast<double>(Count(histogram));
    std::uint64_t seen = 0;
    std::size_t longest = 0;
    for (std::size_t length = 0; length < histogram.size(); ++length) {
      seen += histogram[length];
      if (histogram[length] > 0) {
        longest = length;
      }
      if (q < 1 && total > 0 && static_cast<double>(seen) >= q * total) {
        return length;
      }
    }
    return longest;
  }

  FILE* file_;
  std::vector<char> buffer_;
  std::vector<std::uint64_t> all_, display_;
  std::uint64_t bytes_ = 0, display_bytes_ = 0, erase_lines_ = 0;
  std::unordered_set<std::size_t> distinct_;
};

// Scenes: a small cast whose entries are shown again and again, as scripts do.
void WriteScript(const Project& project, DisplayLines& display, std::uint64_t script_bytes,
                 ScriptSink& sink, Random& random) {
  const auto& list = project.list;
  std::string line;
  std::vector<Entry> cast;
  while (sink.bytes() < script_bytes) {
    if (cast.empty() || Chance(random, 0.01)) {
      cast.clear();
      display.NewScene();
      for (std::size_t i = 0, n = 2 + Pick(random, 3); i < n && !list.empty(); ++i) {
        cast.push_back(list[Pick(random, list.size())]);
      }
      std::string bg = kAt + kCommands[0] + " ";
      AddKanji(random, bg);
      AddKanji(random, bg);
      sink.Put(bg);
    }
    line.clear();
    double kind = std::uniform_real_distribution<>(0, 1)(random);
    if (kind < 0.24 && !cast.empty()) {
      line = display.Next(cast[Pick(random, cast.size())]);
    } else if (kind < 0.26 && !cast.empty()) {
      line = kAt + kErase + " " + project.name[cast[Pick(random, cast.size())].name];
    } else if (kind < 0.36) {
      line = kAt + kCommands[1 + Pick(random, 4)] + " ";
      AddKatakana(random, line);
      AddKatakana(random, line);
      line += std::to_string(Pick(random, 1000));
    } else if (kind < 0.41) {
      // An empty line.
    } else if (kind < 0.80 && !cast.empty()) {
      line = kNameOpen + project.name[cast[Pick(random, cast.size())].name] + kNameClose + kOpen;
      AddSentence(random, line, 8 + Pick(random, 25));
      line += kClose;
    } else {
      AddSentence(random, line, 10 + Pick(random, 40));
    }
    sink.Put(line);
  }
}

const std::string kFullSpace = "\x81\x40";                               // 　
const std::string kEllipsis = "\x81\x63";                                // …
const char* const kEndings[] = {"\x81\x42", "\x81\x49", "\x81\x48"};     // 。！？
const char* const kNamedPlaces[] = {"\x8D\xB6", "\x89\x45", "\x92\x86",  // 左 右 中
                                    "\x8D\xB6\x8A\xF1\x82\xE8",          // 左寄り
                                    "\x89\x45\x8A\xF1\x82\xE8"};         // 右寄り

// The scenes of a cast-shaped project: one to four characters on stage, each in one costume
// for the scene, shown with one expression after another as they speak. A scene's display
// lines recur (a character returns to an expression with the same line); how often is steered
// so that the script's share of distinct display lines stays at `distinct_target`.
class CastScript {
 public:
  CastScript(const Cast& cast, const Options& options, ScriptSink& sink, Random& random)
      : cast_(cast), project_(cast.project), options_(options), sink_(sink), random_(random) {}

  void Write(std::uint64_t bytes) {
    while (sink_.bytes() < bytes) {
      if (actors_.empty() || Chance(random_, 1.0 / 250)) {
        NewScene();
      }
      const double kind = std::uniform_real_distribution<>(0, 1)(random_);
      Actor& actor = actors_[Pick(random_, actors_.size())];
      if (kind < 0.24) {
        sink_.Put(Display(actor));
      } else if (kind < 0.2625) {
        sink_.Put(Erase());
      } else if (kind < 0.34) {
        sink_.Put(Command(actor));
      } else if (kind < 0.36) {
        sink_.Put("");
      } else if (kind < 0.80) {
        sink_.Put(Dialogue(actor));
      } else {
        sink_.Put(Narration());
      }
    }
  }

 private:
  static constexpr double kDistinctTarget = 0.2;
  static constexpr std::size_t kLongestDisplay = 64;

  struct Actor {
    std::uint32_t name = 0;
    std::uint32_t pose = 0;
    bool on_stage = false;
    std::vector<std::string> shown;  // the registered display lines of this scene
  };

  void NewScene() {
    actors_.clear();
    for (std::size_t i = 0, n = 1 + Pick(random_, 4); i < n; ++i) {
      const auto name = PickCharacter();
      bool present = false;
      for (const Actor& a : actors_) {
        present = present || a.name == name;
      }
      if (!present) {
        Actor actor;
        actor.name = name;
        actor.pose = OwnEntry(name).pose;
        actors_.push_back(actor);
      }
    }
    std::string bg = kAt + kCommands[0] + " ";
    AddKanji(random_, bg);
    AddKanji(random_, bg);
    if (Chance(random_, 0.3)) {
      bg += "_";
      bg += kFullDigits[Pick(random_, 10)];
    }
    sink_.Put(bg);
  }

  // The leading roles take the stage most.
  std::uint32_t PickCharacter() {
    if (cumulative_.empty()) {
      double sum = 0;
      for (double w : cast_.weight) {
        cumulative_.push_back(sum += w);
      }
    }
    const double at = std::uniform_real_distribution<>(0, cumulative_.back())(random_);
    const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), at);
    return static_cast<std::uint32_t>(std::min<std::size_t>(
        static_cast<std::size_t>(it - cumulative_.begin()), cumulative_.size() - 1));
  }

  const Entry& OwnEntry(std::uint32_t name) {
    const std::size_t begin = project_.first_of_name[name];
    return project_.list[begin + Pick(random_, project_.first_of_name[name + 1] - begin)];
  }

  // A registered entry of the actor in its costume, the common expressions likelier.
  const Entry& Wearing(const Actor& actor) {
    const auto& list = project_.list;
    const auto begin =
        list.begin() + static_cast<std::ptrdiff_t>(project_.first_of_name[actor.name]);
    const auto end =
        list.begin() + static_cast<std::ptrdiff_t>(project_.first_of_name[actor.name + 1]);
    const auto range = std::equal_range(
        begin, end, Entry{actor.name, actor.pose, 0}, [](const Entry& a, const Entry& b) {
          return std::tie(a.name, a.pose) < std::tie(b.name, b.pose);
        });
    const double u = std::uniform_real_distribution<>(0, 1)(random_);
    const auto count = static_cast<std::size_t>(range.second - range.first);
    return *(range.first +
             static_cast<std::ptrdiff_t>(std::min(
                 count - 1, static_cast<std::size_t>(u * u * static_cast<double>(count)))));
  }

  // An unregistered combination of the actor's character if it has one.
  Entry Missing(const Actor& actor) {
    const auto& missing = project_.missing;
    const std::size_t begin = cast_.first_missing_of_name[actor.name];
    const std::size_t end = cast_.first_missing_of_name[actor.name + 1];
    if (end > begin) {
      return missing[begin + Pick(random_, end - begin)];
    }
    return missing[Pick(random_, missing.size())];
  }

  std::string Display(Actor& actor) {
    const bool entering = !actor.on_stage;
    actor.on_stage = true;
    if (Chance(random_, options_.unregistered) && !project_.missing.empty()) {
      return Show(Missing(actor), entering);
    }
    if (!actor.shown.empty() && sink_.distinct_share() > kDistinctTarget && Chance(random_, 0.95)) {
      return actor.shown[Pick(random_, actor.shown.size())];
    }
    if (Chance(random_, 0.03)) {
      actor.pose = OwnEntry(actor.name).pose;  // a change of clothes
    }
    std::string line = Show(Wearing(actor), entering);
    actor.shown.push_back(line);
    return line;
  }

  // "＠キャラ name costume expression", with a place, a time or a layer after it mostly
  // when the character enters.
  std::string Show(const Entry& e, bool entering) {
    const bool coded = options_.shape == Shape::kCoded;
    std::string line = Prefix() + kDisplay + " " + project_.name[e.name] + " " +
                       project_.pose[e.pose] + " " + project_.expression[e.expression];
    if (coded) {
      if (Chance(random_, 1.0 / 3)) {
        Append(line, " " + kPlace + "=" + kNamedPlaces[Pick(random_, 5)] + " " + kTime + "=" +
                         std::to_string(100 * (1 + Pick(random_, 20))));
      }
      return line;
    }
    if (!Chance(random_, entering ? 0.8 : 0.28)) {
      return line;
    }
    std::string place = Chance(random_, 0.6) ? kNamedPlaces[Pick(random_, 5)]
                                             : std::to_string(8 * Pick(random_, 160));
    Append(line, " " + kPlace + "=" + place);
    if (Chance(random_, 0.5)) {
      Append(line, " " + kTime + "=" + std::to_string(100 * (1 + Pick(random_, 20))));
    }
    if (Chance(random_, 0.2)) {
      Append(line, " " + kLayer + "=" + std::to_string(1 + Pick(random_, 4)));
    }
    return line;
  }

  // What stands before キャラ: ＠, or in the coded shape nothing or a tab.
  std::string Prefix() {
    if (options_.shape != Shape::kCoded) {
      return kAt;
    }
    return Chance(random_, 0.2) ? "\t" : "";
  }

  static void Append(std::string& line, const std::string& parameter) {
    if (line.size() + parameter.size() <= kLongestDisplay) {
      line += parameter;
    }
  }

  std::string Erase() {
    for (Actor& a : actors_) {
      if (a.on_stage) {
        a.on_stage = false;
        return Prefix() + kErase + " " + project_.name[a.name];
      }
    }
    return Prefix() + kErase + " " + project_.name[actors_[Pick(random_, actors_.size())].name];
  }

  std::string Command(const Actor& actor) {
    std::string line = kAt;
    switch (Pick(random_, 4)) {
      case 0:  // ＠ボイス v012_00345
        line += kCommands[4];
        line += " v" + std::to_string(100 + actor.name) + "_" +
                std::to_string(10000 + Pick(random_, 90000));
        break;
      case 1:
        line += kCommands[1];
        line += " ";
        for (std::size_t i = 0, n = 2 + Pick(random_, 4); i < n; ++i) {
          AddKatakana(random_, line);
        }
        break;
      case 2:
        line += kCommands[2];
        line += " ";
        AddKanji(random_, line);
        AddKanji(random_, line);
        line += std::to_string(10 + Pick(random_, 30));
        break;
      default:
        line += kCommands[3];
        line += " " + std::to_string(100 * (1 + Pick(random_, 30)));
    }
    return line;
  }

  // A length of a text line in bytes, between `shortest` and `longest`, about `median`.
  std::size_t TextLength(std::size_t shortest, std::size_t longest, double median, double spread) {
    std::lognormal_distribution<> length(std::log(median), spread);
    for (;;) {
      const double n = length(random_);
      if (n >= static_cast<double>(shortest) && n < static_cast<double>(longest + 1)) {
        return static_cast<std::size_t>(n);
      }
    }
  }

  // Text of `bytes` bytes (one more when odd: a digit in it), ending in 。, ！ or ？.
  void AddText(std::string& out, std::size_t bytes) {
    const std::size_t end = out.size() + bytes;
    if (bytes % 2 == 1) {
      out += static_cast<char>('1' + Pick(random_, 9));
    }
    while (out.size() + 2 < end) {
      const double kind = std::uniform_real_distribution<>(0, 1)(random_);
      if (kind < 0.05 && out.size() + 4 < end) {
        out += kComma;
      } else if (kind < 0.07) {
        out += kEllipsis;
      } else if (kind < 0.6) {
        AddHiragana(random_, out);
      } else if (kind < 0.9) {
        AddKanji(random_, out);
      } else {
        AddKatakana(random_, out);
      }
    }
    if (out.size() < end) {
      out += kEndings[Pick(random_, 3)];
    }
  }

  // Text lines never hold キャラ: the display lines are the ones this class chose.
  std::string Dialogue(const Actor& actor) {
    const std::string open = kNameOpen + project_.name[actor.name] + kNameClose + kOpen;
    const std::size_t frame = open.size() + kClose.size();
    for (;;) {
      std::string line = open;
      AddText(line, TextLength(std::max<std::size_t>(20, frame + 4), 120, kMedianDialogue,
                               kSpreadDialogue) -
                        frame);
      line += kClose;
      if (line.find(kDisplay) == std::string::npos) {
        return line;
      }
    }
  }

  std::string Narration() {
    for (;;) {
      std::string line = kFullSpace;
      AddText(line, TextLength(20, 121, kMedianNarration, kSpreadNarration) - line.size());
      if (line.find(kDisplay) == std::string::npos) {
        return line;
      }
    }
  }

  // Dialogue is short and narration runs on.
  static constexpr double kMedianDialogue = 40;
  static constexpr double kSpreadDialogue = 0.6;
  static constexpr double kMedianNarration = 85;
  static constexpr double kSpreadNarration = 0.3;

  const Cast& cast_;
  const Project& project_;
  const Options& options_;
  ScriptSink& sink_;
  Random& random_;
  std::vector<Actor> actors_;
  std::vector<double> cumulative_;
};

std::vector<std::size_t> EntriesPerName(const Project& project) {
  std::vector<std::size_t> count;
  for (std::size_t n = 0; n < project.name.size(); ++n) {
    count.push_back(project.first_of_name[n + 1] - project.first_of_name[n]);
  }
  std::sort(count.begin(), count.end());
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: %s [--config realistic|classic|cast|coded] [--tokens N] [--distinct-lines F] "
        "DIR ENTRIES SCRIPT_BYTES UNREGISTERED_FRACTION [SEED]\n",
        argv[0]);
    return 2;
  }
  Random random(options.seed);
  Cast cast;
  if (options.shape == Shape::kCast || options.shape == Shape::kCoded) {
    cast = MakeCastProject(options.entries, random, options.shape == Shape::kCoded);
  } else if (options.shape == Shape::kRealistic) {
    cast.project = MakeRealisticProject(
        options.entries, options.tokens ? options.tokens : DefaultTokens(options.entries), random);
  } else {
    cast.project = MakeProject(options.entries, random);
  }
  const Project& project = cast.project;
  const std::uint64_t list_bytes = WriteList(options.dir, project, random);
  const TokenFacts tokens = WriteTokens(options.dir, project);
  std::uint64_t display_lines = 0;
  double distinct = 0;
  ScriptSink sink(options.dir);
  if (options.shape == Shape::kCast || options.shape == Shape::kCoded) {
    CastScript(cast, options, sink, random).Write(options.script_bytes);
    display_lines = sink.display_lines();
    distinct = sink.distinct_share();
  } else {
    DisplayLines display(project, options, random);
    WriteScript(project, display, options.script_bytes, sink, random);
    display_lines = display.lines();
    distinct = display.lines()
                   ? static_cast<double>(display.distinct()) / static_cast<double>(display.lines())
                   : 0.0;
  }
  std::printf(
      "entries %zu (names %zu, poses %zu, expressions %zu), tokens %zu, script %llu bytes, "
      "display lines %llu, distinct %.1f %%\n",
      project.list.size(), project.name.size(), project.pose.size(), project.expression.size(),
      tokens.count, static_cast<unsigned long long>(sink.bytes()),
      static_cast<unsigned long long>(display_lines), 100 * distinct);
  const std::vector<std::size_t> per_name = EntriesPerName(project);
  std::printf("list: %llu bytes, entries per character %zu to %zu (median %zu)\n",
              static_cast<unsigned long long>(list_bytes), per_name.empty() ? 0 : per_name.front(),
              per_name.empty() ? 0 : per_name.back(),
              per_name.empty() ? 0 : per_name[per_name.size() / 2]);
  std::printf("codes %zu, shortest %zu, one-character %zu\n", tokens.codes, tokens.shortest,
              tokens.one_character);
  sink.PrintShape();
  return 0;
}
