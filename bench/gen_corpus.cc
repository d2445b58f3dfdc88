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
//   --tokens N           distinct list tokens wanted (realistic; default grows with ENTRIES)
//   --distinct-lines F   share of display lines with parameters of their own (realistic;
//                        default 0.35: 40-55 % of display lines occur once)
//
// The same arguments always give the same bytes. It prints what it made, the distinct
// tokens and the share of display lines whose text occurs once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "corpus.h"

using namespace corpus;  // the generator speaks only the corpus vocabulary

namespace {

struct Options {
  bool realistic = true;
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
    if (flag == "--config" &&
        (std::strcmp(value, "realistic") == 0 || std::strcmp(value, "classic") == 0)) {
      options.realistic = std::strcmp(value, "realistic") == 0;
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

void WriteList(const std::string& dir, const Project& project, Random& random) {
  FILE* file = Create(dir + "/list.txt");
  for (const Entry& e : project.list) {
    std::string line = project.name[e.name] + " " + project.pose[e.pose] +
                       (Chance(random, 0.1) ? "\t" : " ") + project.expression[e.expression] +
                       "\r\n";
    std::fwrite(line.data(), 1, line.size(), file);
  }
  std::fclose(file);
}

// Writes tokens.txt; returns the number of distinct tokens.
std::size_t WriteTokens(const std::string& dir, const Project& project) {
  FILE* file = Create(dir + "/tokens.txt");
  std::unordered_set<std::string> seen;
  for (const Entry& e : project.list) {
    for (const std::string* w :
         {&project.name[e.name], &project.pose[e.pose], &project.expression[e.expression]}) {
      if (seen.insert(*w).second) {
        std::fprintf(file, "%s\n", w->c_str());
      }
    }
  }
  std::fclose(file);
  return seen.size();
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
    std::string line = options_.realistic ? Realistic(e) : DisplayLine(project_, e, random_);
    Count(line);
    return line;
  }

  std::uint64_t lines() const { return lines_; }
  std::size_t distinct() const { return distinct_.size(); }

 private:
  Entry OtherExpression(Entry e) {
    if (!options_.realistic) {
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

// Scenes: a small cast whose entries are shown again and again, as scripts do. Returns
// the bytes written.
std::uint64_t WriteScript(const std::string& dir, const Project& project, DisplayLines& display,
                          std::uint64_t script_bytes, Random& random) {
  FILE* file = Create(dir + "/script.txt");
  std::vector<char> buffer(1 << 20);
  std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
  const auto& list = project.list;
  std::uint64_t written = 0;
  std::string line;
  std::vector<Entry> cast;
  while (written < script_bytes) {
    if (cast.empty() || Chance(random, 0.01)) {
      cast.clear();
      display.NewScene();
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
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), file);
    written += line.size();
  }
  std::fclose(file);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--config realistic|classic] [--tokens N] [--distinct-lines F] "
                 "DIR ENTRIES SCRIPT_BYTES UNREGISTERED_FRACTION [SEED]\n",
                 argv[0]);
    return 2;
  }
  Random random(options.seed);
  const Project project =
      options.realistic
          ? MakeRealisticProject(options.entries,
                                 options.tokens ? options.tokens : DefaultTokens(options.entries),
                                 random)
          : MakeProject(options.entries, random);
  WriteList(options.dir, project, random);
  const std::size_t tokens = WriteTokens(options.dir, project);
  DisplayLines display(project, options, random);
  const std::uint64_t written =
      WriteScript(options.dir, project, display, options.script_bytes, random);
  std::printf(
      "entries %zu (names %zu, poses %zu, expressions %zu), tokens %zu, script %llu bytes, "
      "display lines %llu, distinct %.1f %%\n",
      project.list.size(), project.name.size(), project.pose.size(), project.expression.size(),
      tokens, static_cast<unsigned long long>(written),
      static_cast<unsigned long long>(display.lines()),
      display.lines()
          ? 100.0 * static_cast<double>(display.distinct()) / static_cast<double>(display.lines())
          : 0.0);
  return 0;
}
