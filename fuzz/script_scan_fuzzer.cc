// Arbitrary bytes as a script, against a list taken from the same input: the bytes up
// to the first Ctrl-Z are list.txt (its text ends there anyway), the bytes after it are
// the script. Without a Ctrl-Z the list is empty and the whole input is the script.
// The report lines are checked one by one, against a plain reading of the rules, against
// the tool's line reader taken one line at a time, and for independence from how the
// file is cut into reads. A script whose lines never show the display marker may end
// with the note that it holds the marker as UTF-8 or UTF-16 writes it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/engine/matcher.h"
#include "check/script_scan.h"
#include "console/console.h"
#include "console/messages.h"
#include "fuzz_util.h"
#include "test_util.h"

namespace {

using check::PictureList;
using fuzz_util::Require;

constexpr std::string_view kLineEnd = "\r\n";

// One matcher serves every scan of an input, as one serves every script of a run.
std::string Scan(const std::string& script, check::Matcher& matcher, std::size_t piece) {
  testing_util::RecordingTerminal terminal;
  console::Console out(terminal);
  testing_util::StringSource source(script, piece);
  check::TextReader text(source);
  check::ScanScript(text, matcher, out);
  Require(!out.failed(), "a terminal that takes everything never fails");
  Require(terminal.waits == 0, "the scan never waits for a key");
  return terminal.output;
}

// The same check through the tool's own line reader, one line at a time, with no
// whole-chunk path: what the chunk scan must agree with.
std::string ScanLineByLine(const std::string& script, const PictureList& list, std::size_t piece) {
  testing_util::StringSource source(script, piece);
  check::TextReader text(source);
  check::LineReader lines(text);
  std::string report;
  std::string_view line;
  for (std::size_t number = 1; lines.Next(line); ++number) {
    if (check::IsDisplayLine(line) && !check::MatchesAnyEntry(line, list)) {
      report += "  " + std::to_string(number) + ":" + std::string(line) + "\r\n";
    }
  }
  return report;
}

bool Holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The lines of the script's text, each cut at its first zero byte.
std::vector<std::string> ReferenceLines(const std::string& script) {
  std::string text = testing_util::ReadAsText(script);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    lines.push_back(line.substr(0, line.find('\0')));
    start = end + 1;
  }
  return lines;
}

std::string ReferenceReport(const std::string& script, const PictureList& list) {
  std::string report;
  std::vector<std::string> lines = ReferenceLines(script);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (Holds(line, check::kDisplayMarker) && !Holds(line, check::kEraseMarker) &&
        !check::MatchesAnyEntry(line, list)) {
      report += "  " + std::to_string(i + 1) + ":" + line + "\r\n";
    }
  }
  return report;
}

// The line after the reports: when no line's text holds the display marker, the whole
// file (zero bytes and all, past a Ctrl-Z too, CRs dropped) is looked at for キャラ in
// UTF-8, then in UTF-16.
std::string ReferenceNote(const std::string& script) {
  for (const std::string& line : ReferenceLines(script)) {
    if (Holds(line, check::kDisplayMarker)) {
      return "";
    }
  }
  std::string text;
  for (char byte : script) {
    if (byte != '\r') {
      text += byte;
    }
  }
  if (Holds(text, "\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xA9")) {
    return std::string(console::kSavedAsUtf8) + "\r\n";
  }
  if (Holds(text, "\xAD\x30\xE3\x30\xE9\x30") || Holds(text, "\x30\xAD\x30\xE3\x30\xE9")) {
    return std::string(console::kSavedAsUtf16) + "\r\n";
  }
  return "";
}

// Each report line: two spaces, a line number without leading zeros, ':', a text that
// holds the display marker and neither the erase marker, a zero byte nor a line end;
// line numbers rise strictly and never pass the number of lines.
void CheckReportLines(std::string_view output, std::size_t line_count) {
  for (std::string_view note : {console::kSavedAsUtf8, console::kSavedAsUtf16}) {
    if (output.substr(0, note.size()) == note) {
      // No line showed the display marker, so no line was reported.
      Require(output.substr(note.size()) == kLineEnd, "the note is the only line");
      return;
    }
  }
  std::size_t last_number = 0;
  while (!output.empty()) {
    std::size_t end = output.find(kLineEnd);
    Require(end != std::string_view::npos, "every report line ends with CR LF");
    std::string_view line = output.substr(0, end);
    output.remove_prefix(end + kLineEnd.size());
    Require(line.substr(0, 2) == "  ", "a report line starts with two spaces");
    line.remove_prefix(2);
    std::size_t digits = 0;
    std::size_t number = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
      number = number * 10 + static_cast<std::size_t>(line[digits] - '0');
      ++digits;
    }
    Require(digits > 0 && line[0] != '0', "the line number has digits and no leading zero");
    Require(digits < line.size() && line[digits] == ':', "':' follows the number");
    std::string_view text = line.substr(digits + 1);
    Require(Holds(text, check::kDisplayMarker), "a reported line holds the display marker");
    Require(!Holds(text, check::kEraseMarker), "a reported line holds no erase marker");
    Require(text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos,
            "a reported text holds no zero byte, CR or LF");
    Require(number > last_number, "line numbers rise");
    Require(number <= line_count, "no line number past the last line");
    last_number = number;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input = fuzz_util::Bytes(data, size);
  std::size_t cut = input.find('\x1a');
  PictureList list;
  std::string script = input;
  if (cut != std::string::npos) {
    list = fuzz_util::Load(input);
    script = input.substr(cut + 1);
  }
  check::Matcher::Builder entries;
  for (const check::StringList& entry : list) {
    entries.Add(entry);
  }
  check::Matcher matcher(std::move(entries));
  std::string output = Scan(script, matcher, 1 << 20);
  CheckReportLines(output, ReferenceLines(script).size());
  const std::string report = ReferenceReport(script, list);
  Require(output == report + ReferenceNote(script), "the report is the plain reading's");
  Require(output == Scan(script, matcher, 1 + size % 13),
          "reading in small pieces gives the same report");
  Require(output == Scan(script, matcher, 16 + size % 61),
          "reading in pieces of a few blocks gives the same report");
  Require(report == ScanLineByLine(script, list, 1 + size % 29),
          "the line reader alone gives the same report lines");
  return 0;
}
