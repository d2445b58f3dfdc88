/*
 * Runs the list check and turns its findings into console text. RunListCheck opens the list and
 * hands it to CheckList, which reads it whole, builds a ListCheck over the text and, when scripts
 * were given, scans them to mark the entries they use. A FindingWriter then walks those results
 * and writes one group for each kind of finding that has any, with End closing the output. The
 * findings are views and offsets into the list's text, so that text must stay alive until the last
 * group is written.
 */
#include "check/list_check_run.h"

#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "check/entry_use.h"
#include "check/list_check.h"
#include "check/list_text.h"
#include "check/script_scan.h"
#include "console/list_check_messages.h"
#include "console/messages.h"

namespace check {

namespace {

constexpr std::string_view kNoteIndent = "    ";
constexpr std::string_view kCrLf = "\r\n";

// Keeps what a console writes, to be written later.
class Kept final : public console::Terminal {
 public:
  // The append either succeeds or throws, so there is no failed write to report.
  bool Write(const char* data, std::size_t size) override {
    text.append(data, size);
    return true;
  }
  void WaitForInput() override {}
  std::string text;
};

// A dropped file that was not read whole, and the tool's lines about it (each with its
// own indent and CR LF).
struct ScriptNote {
  // A view, not a copy: the characters it refers to must outlive the note.
  std::string_view heading;
  std::string lines;
};

void WriteLine(console::Console& out, std::string_view text) {
  out.WriteText(text);
  out.EndLine();
}

// The dropped files, as the tool takes them, read into `use`.
std::vector<ScriptNote> ReadScripts(const std::vector<std::string>& args, const PathSyntax& syntax,
                                    FileOpener& files, EntryUse& use) {
  std::vector<ScriptNote> notes;
  // Starts at 1 because args[0] names the program. Notes come out in the order of the arguments.
  for (std::size_t i = 1; i < args.size(); ++i) {
    // As the tool takes the file; a scan says only why it was not read whole.
    Kept kept;
    console::Console said(kept);
    ScanScriptArgument(args, i, syntax, use, files, said);
    // A scan that said nothing gives no note; its only result is what it recorded in `use`.
    if (!kept.text.empty()) {
      notes.push_back({FileHeading(args[i], syntax), std::move(kept.text)});
    }
  }
  return notes;
}

// A report line of list.txt: the line that holds `at`.
void WriteListLine(const ListCheck& list, std::size_t at, console::Console& out) {
  out.WriteReport(list.LineNumber(at), list.LineText(at));
}

// Writes the findings group by group. A group method with nothing to tell writes nothing;
// otherwise it opens with Head and finishes with Close, which adds the empty line. End has to be
// called last, since it depends on whether an earlier call opened a group.
class FindingWriter {
 public:
  FindingWriter(const ListCheck& list, std::string_view text, console::Console& out)
      : list_(list), text_(text), out_(out) {}

  void OddLines();
  void Leftover();
  void Empty();
  void Duplicates();
  void Separators();
  void Contained();
  void Scripts(const std::vector<ScriptNote>& notes);
  void Unused(const EntryUse& use);
  void End();

 private:
  void Head(std::string_view message) {
    WriteLine(out_, message);
    any_ = true;
  }
  void Close() { out_.EndLine(); }
  // One output line of `pieces`, in one write: a list may have a million findings.
  void Line(std::initializer_list<std::string_view> pieces) {
    line_.clear();
    for (std::string_view piece : pieces) {
      line_.append(piece.data(), piece.size());
    }
    line_ += '\n';  // written as CR LF
    out_.WriteText(line_);
  }
  // Turns a token back into its offset by pointer difference, so `token` must be a view into text_
  // itself; a copy with the same characters would give a meaningless place.
  std::size_t At(std::string_view token) const {
    return static_cast<std::size_t>(token.data() - text_.data());
  }

  const ListCheck& list_;
  std::string_view text_;
  console::Console& out_;
  // Set by Head and read by End, which says that nothing was found when it is still false.
  bool any_ = false;
  // Line's buffer, a member so that its storage can be reused from one output line to the next.
  std::string line_;
};

void FindingWriter::OddLines() {
  if (list_.odd_lines().empty()) {
    return;
  }
  Head(console::kOddLines);
  for (const ListCheck::OddLine& odd : list_.odd_lines()) {
    WriteListLine(list_, odd.at, out_);
    // With the lines "a b", "c d e" and "f", the first has two tokens and its note shows the entry
    // "a b c", read across the line end. The line "f" is odd too but gets no note, because the
    // grouping was already off when it began.
    if (odd.shifted_entry != ListCheck::kNoEntry) {
      const std::size_t e = odd.shifted_entry;
      Line({console::kShiftNoteBegin, list_.entry_token(e, 0), " ", list_.entry_token(e, 1), " ",
            list_.entry_token(e, 2), console::kNoteEnd});
    }
  }
  Close();
}

void FindingWriter::Leftover() {
  const std::vector<std::string_view>& tokens = list_.leftover();
  if (tokens.empty()) {
    return;
  }
  Head(console::kLeftover);
  // Only the first leftover token picks the report line; a second one may stand on a later line
  // and is still named in the note.
  WriteListLine(list_, At(tokens[0]), out_);
  Line({console::kLeftoverNoteBegin, tokens[0], tokens.size() > 1 ? " " : "",
        tokens.size() > 1 ? tokens[1] : ""});
  Close();
}

void FindingWriter::Empty() {
  // Counts complete entries, not tokens: a list holding just "a b" gets the odd line group, the
  // leftover group and this one.
  if (list_.entries() == 0) {
    Head(console::kEmptyList);
    Close();
  }
}

void FindingWriter::Duplicates() {
  if (list_.duplicates().empty()) {
    return;
  }
  Head(console::kDuplicates);
  for (const ListCheck::Duplicate& twice : list_.duplicates()) {
    WriteListLine(list_, list_.entry_at(twice.entry), out_);
    const std::string first = std::to_string(list_.LineNumber(list_.entry_at(twice.first)));
    Line({kNoteIndent, first, console::kDuplicateNoteEnd});
  }
  Close();
}

void FindingWriter::Separators() {
  if (list_.separator_lines().empty()) {
    return;
  }
  Head(console::kSeparators);
  for (const ListCheck::SeparatorLine& line : list_.separator_lines()) {
    WriteListLine(list_, line.at, out_);
    // The three notes are independent, so one line can get several.
    if (line.comma) {
      Line({console::kCommaNote});
    }
    if (line.full_width_space) {
      Line({console::kFullWidthSpaceNote});
    }
    if (line.lone_carriage_return) {
      Line({console::kLoneCarriageReturnNote});
    }
  }
  Close();
}

void FindingWriter::Contained() {
  if (list_.contained().empty()) {
    return;
  }
  Head(console::kContained);
  for (const ListCheck::Contained& c : list_.contained()) {
    // A token is reported once per field, at its first place in the list, however many entries use
    // it. If a field holds p0, p01 and p02, the finding for p01 names p0 as the inner token and
    // p03 as the near miss, since p02 is itself a token.
    const std::string_view token = list_.field(c.field).token(c.token);
    const std::string_view inner = list_.field(c.field).token(c.inner);
    WriteListLine(list_, At(token), out_);
    Line({console::kContainedNoteBegin, token, console::kContainedNoteHolds, inner,
          console::kContainedNoteSo, c.near_miss, console::kContainedNoteTypo, inner,
          console::kContainedNoteEnd});
  }
  Close();
}

void FindingWriter::Scripts(const std::vector<ScriptNote>& notes) {
  if (notes.empty()) {
    return;
  }
  Head(console::kScriptsUnread);
  for (const ScriptNote& note : notes) {
    Line({console::kIndent, note.heading});
    std::string_view lines = note.lines;
    // Splits the kept text at each CR LF so that every line gets one more indent under the
    // heading. Text after the last CR LF would be dropped, so the lines must all end in one.
    for (std::size_t end; (end = lines.find(kCrLf)) != std::string_view::npos;
         lines.remove_prefix(end + kCrLf.size())) {
      Line({console::kIndent, lines.substr(0, end)});
    }
  }
  Close();
}

void FindingWriter::Unused(const EntryUse& use) {
  std::int64_t last = 0;  // entries of one line make one report line
  for (std::size_t e = 0; e < list_.entries(); ++e) {
    if (use.used(e)) {
      continue;
    }
    const std::int64_t number = list_.LineNumber(list_.entry_at(e));
    if (number == last) {
      continue;
    }
    if (last == 0) {
      Head(console::kUnused);
    }
    last = number;
    out_.WriteReport(number, list_.LineText(list_.entry_at(e)));
  }
  if (last != 0) {
    Close();
  }
}

void FindingWriter::End() {
  if (!any_) {
    WriteLine(out_, console::kNothingFound);
    out_.EndLine();
  }
  out_.WriteText(console::kCountsEntries);
  out_.WriteNumber(static_cast<std::int64_t>(list_.entries()));
  out_.WriteText(console::kCountsCharacters);
  // The field sizes count distinct tokens, while the entry count includes duplicates. The entries
  // "a b c" and "a b d" give 2 entries and then 1, 1 and 2. Leftover tokens are in none of these
  // numbers.
  out_.WriteNumber(static_cast<std::int64_t>(list_.field(0).size()));
  out_.WriteText(console::kCountsPoses);
  out_.WriteNumber(static_cast<std::int64_t>(list_.field(1).size()));
  out_.WriteText(console::kCountsExpressions);
  out_.WriteNumber(static_cast<std::int64_t>(list_.field(2).size()));
  WriteLine(out_, console::kCountsEnd);
}

// The message that stands for the whole check when the list cannot be read as the
// tool reads it, or an empty view.
std::string_view ListProblem(const ListText& list) {
  // Tested before the encoding, so a list that broke off is reported as incomplete whatever
  // encoding was seen.
  if (list.faulted) {
    return console::kListIncomplete;
  }
  switch (list.encoding) {
    case SavedEncoding::kUtf8:
      return console::kListSavedAsUtf8;
    case SavedEncoding::kUtf16:
      return console::kListSavedAsUtf16;
    case SavedEncoding::kShiftJis:
      break;
  }
  return {};
}

// Everything between the start message and the closing; throws when memory runs out,
// before anything is written.
void CheckList(ByteSource& file, const std::vector<std::string>& args, const PathSyntax& syntax,
               FileOpener& files, console::Console& out) {
  const ListText list = ReadListText(file);
  const std::string_view problem = ListProblem(list);
  if (!problem.empty()) {
    WriteLine(out, problem);
    if (problem == console::kListIncomplete) {
      WriteLine(out, console::kListIncompleteHint);
    }
    return;
  }
  // Keeps a view of list.text and a reference to list.joins, so `list` must be declared first and
  // outlive it.
  const ListCheck check(list.text, list.joins);
  std::optional<EntryUse> use;
  std::vector<ScriptNote> notes;
  // Without scripts there is nothing to match entries against, so `use` stays empty and the last
  // two groups are left out instead of calling entries unused.
  if (args.size() > 1) {
    use.emplace(check);
    notes = ReadScripts(args, syntax, files, *use);
  }
  FindingWriter write(check, list.text, out);
  write.OddLines();
  write.Leftover();
  write.Empty();
  write.Duplicates();
  write.Separators();
  write.Contained();
  if (use) {
    write.Scripts(notes);
    write.Unused(*use);
  }
  write.End();
}

}  // namespace

int RunListCheck(const std::vector<std::string>& args, const PathSyntax& syntax, FileOpener& files,
                 console::Console& out) {
  WriteLine(out, console::kListCheckStart);
  out.EndLine();
  std::unique_ptr<ByteSource> file = files.OpenBesideProgram(kListFileName);
  if (!file) {
    WriteLine(out, console::kListMissing);
    WriteLine(out, console::kListMissingHint);
  } else {
    bool too_large = false;
    try {
      CheckList(*file, args, syntax, files, out);
    } catch (const std::bad_alloc&) {
      too_large = true;
    } catch (const std::length_error&) {
      too_large = true;  // a token or a table longer than a string or a vector can be
    }
    // The exception has already destroyed CheckList's locals, so the memory of the list and its
    // tables is free again when these lines are written.
    if (too_large) {
      WriteLine(out, console::kListTooLarge);
      WriteLine(out, console::kListTooLargeHint);
    }
  }
  // Reached after a missing list, a stopped check and a full set of findings alike. The return
  // value does not tell them apart.
  out.WriteClosing();
  out.WaitForKey();
  return 0;
}

}  // namespace check
