// Writes a seeded, realistic Shift-JIS project for benchmarks: list.txt (character,
// pose, expression entries), tokens.txt (the list's distinct tokens, one per line, for
// grep -F -f) and script.txt (dialogue, narration, commands, about a quarter
// character-display lines, some erase lines, CR LF line ends).
//
//   standcheck_gen_corpus DIR ENTRIES SCRIPT_BYTES UNREGISTERED_FRACTION [SEED]
//
// The same arguments always give the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "corpus.h"

using namespace corpus;  // the generator speaks only the corpus vocabulary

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

  corpus::Project project = corpus::MakeProject(entries, random);
  const auto& name = project.name;
  const auto& pose = project.pose;
  const auto& expression = project.expression;
  const auto& list = project.list;
  const auto& missing = project.missing;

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
      line = DisplayLine(project, e, random);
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
  std::printf(
      "entries %zu (names %zu, poses %zu, expressions %zu), tokens %zu, script %llu bytes\n",
      list.size(), name.size(), pose.size(), expression.size(), seen.size(),
      static_cast<unsigned long long>(written));
  return 0;
}
