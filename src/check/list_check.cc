#include "check/list_check.h"

#include <algorithm>

#include "check/picture_list.h"
#include "check/shift_jis.h"

namespace check {

namespace {

std::uint64_t EntryHash(const std::array<std::uint32_t, ListCheck::kFields>& ids) {
  std::uint64_t hash = (std::uint64_t{ids[0]} << 32 | ids[1]) * 0x9E3779B97F4A7C15ull;
  hash = (hash ^ (hash >> 29) ^ ids[2]) * 0xBF58476D1CE4E5B9ull;
  return hash ^ (hash >> 32);
}

// Adds to `line` the separators that `token` holds, character by character: the
// second byte of a double-byte character is never a comma of its own.
void MarkSeparators(std::string_view token, ListCheck::SeparatorLine& line) {
  for (std::size_t at = 0; at < token.size(); at = NextCharacter(token, at)) {
    const auto byte = static_cast<unsigned char>(token[at]);
    if (byte == ',') {
      line.comma = true;
    } else if (byte == 0x81 && at + 1 < token.size()) {
      const auto second = static_cast<unsigned char>(token[at + 1]);
      line.full_width_space = line.full_width_space || second == 0x40;  // 　
      line.comma = line.comma || second == 0x41 || second == 0x43;      // 、 ，
    }
  }
}

}  // namespace

// What the pass over the text knows about the line and the entry it is in.
struct ListCheck::Walk {
  std::int64_t line = 0;  // the line of the last token; 0 before the first
  std::size_t line_begin = 0;
  std::size_t line_tokens = 0;
  std::uint64_t tokens_before_line = 0;
  std::uint64_t tokens = 0;
  SeparatorLine separators{};
  std::size_t next_join = 0;
  std::array<std::string_view, kFields> group;  // the tokens of the entry being read
  std::size_t group_at = 0;
  bool line_open = false;  // the last line entered has not met its LF yet
};

ListCheck::ListCheck(std::string_view text, const std::vector<std::size_t>& joins)
    : text_(text), joins_(joins) {
  Walk walk;
  std::int64_t line = 1;
  const std::size_t size = text.size();
  for (std::size_t at = 0;;) {
    for (; at < size && IsListWhitespace(text[at]); ++at) {
      if (text[at] == '\n') {
        if (walk.line_open) {
          lines_.back().end = at;
          walk.line_open = false;
        }
        ++line;
        walk.line_begin = at + 1;
      }
    }
    if (at == size) {
      break;
    }
    const std::size_t start = at;
    while (at < size && !IsListWhitespace(text[at])) {
      ++at;
    }
    TakeToken(walk, start, at, line);
  }
  EndLine(walk);
  leftover_.assign(walk.group.begin(), walk.group.begin() + walk.tokens % kFields);
  for (OddLine& odd : odd_lines_) {
    if (odd.shifted_entry >= entries()) {
      odd.shifted_entry = kNoEntry;  // only the leftover tokens follow
    }
  }
  for (FieldTokens& field : fields_) {
    field.Seal();
  }
  FindContained();
}

void ListCheck::TakeToken(Walk& walk, std::size_t start, std::size_t end, std::int64_t line) {
  if (line != walk.line) {
    EndLine(walk);
    walk.line = line;
    walk.line_tokens = 0;
    walk.tokens_before_line = walk.tokens;
    walk.separators = SeparatorLine{start};
    walk.line_open = true;
    lines_.push_back({walk.line_begin, text_.size(), line});
  }
  ++walk.line_tokens;
  const std::string_view token = text_.substr(start, end - start);
  MarkSeparators(token, walk.separators);
  while (walk.next_join < joins_.size() && joins_[walk.next_join] <= start) {
    ++walk.next_join;
  }
  if (walk.next_join < joins_.size() && joins_[walk.next_join] < end) {
    walk.separators.lone_carriage_return = true;
  }
  const std::size_t field = walk.tokens % kFields;
  walk.group[field] = token;
  if (field == 0) {
    walk.group_at = start;
  }
  ++walk.tokens;
  if (field == kFields - 1) {
    AddEntry(walk.group.data(), walk.group_at);
  }
}

void ListCheck::EndLine(Walk& walk) {
  if (walk.line == 0) {
    return;
  }
  if (walk.line_tokens != kFields) {
    OddLine odd{walk.separators.at};
    // Whole entries up to the line, and not to its end: the entry that holds its last
    // token runs on into the next line, and so does every entry after it until another
    // odd line brings the grouping back.
    if (walk.tokens_before_line % kFields == 0 && walk.tokens % kFields != 0) {
      odd.shifted_entry = static_cast<std::size_t>((walk.tokens - 1) / kFields);
    }
    odd_lines_.push_back(odd);
  }
  const SeparatorLine& found = walk.separators;
  if (found.comma || found.full_width_space || found.lone_carriage_return) {
    separator_lines_.push_back(found);
  }
}

void ListCheck::AddEntry(const std::string_view* tokens, std::size_t at) {
  std::array<std::uint32_t, kFields> ids;
  for (std::size_t f = 0; f < kFields; ++f) {
    ids[f] = fields_[f].Intern(tokens[f]);
  }
  if (2 * (entry_ids_.size() + 1) > entry_slots_.size()) {
    GrowEntrySlots();
  }
  const std::size_t entry = entry_ids_.size();
  const std::size_t slot = FindEntry(ids, EntryHash(ids));
  if (entry_slots_[slot] != 0) {
    duplicates_.push_back({entry, entry_slots_[slot] - std::size_t{1}});
  } else {
    entry_slots_[slot] = static_cast<std::uint32_t>(entry + 1);
  }
  entry_ids_.push_back(ids);
  entry_at_.push_back(at);
}

// The slot of the entry with these ids, or the free slot where it would go.
std::size_t ListCheck::FindEntry(const std::array<std::uint32_t, kFields>& ids,
                                 std::uint64_t hash) const {
  const std::size_t mask = entry_slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  while (entry_slots_[slot] != 0 && entry_ids_[entry_slots_[slot] - 1] != ids) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

std::size_t ListCheck::EntryOf(const std::array<std::uint32_t, kFields>& ids) const {
  if (entry_slots_.empty()) {
    return kNoEntry;
  }
  const std::uint32_t taken = entry_slots_[FindEntry(ids, EntryHash(ids))];
  return taken == 0 ? kNoEntry : taken - std::size_t{1};
}

void ListCheck::GrowEntrySlots() {
  std::vector<std::uint32_t> old;
  old.swap(entry_slots_);
  entry_slots_.assign(old.empty() ? 16 : 2 * old.size(), 0);
  for (std::uint32_t taken : old) {
    if (taken != 0) {
      const auto& ids = entry_ids_[taken - 1];
      entry_slots_[FindEntry(ids, EntryHash(ids))] = taken;
    }
  }
}

// Each distinct token is looked for in the windows of every shorter length that its
// field's tokens have: at most sum(|X|) * D probes a field, D its number of distinct
// token lengths (see FieldTokens::FindIn), never a comparison of every token with every
// other. The longest token it holds is the one named.
void ListCheck::FindContained() {
  for (std::size_t f = 0; f < kFields; ++f) {
    const FieldTokens& tokens = fields_[f];
    for (std::uint32_t id = 0; id < tokens.size(); ++id) {
      const std::string_view token = tokens.token(id);
      std::uint32_t inner = FieldTokens::kNone;
      std::size_t inner_at = 0;
      tokens.FindIn(token, token.size(), [&](std::uint32_t found, std::size_t at) {
        inner = found;
        inner_at = at;
        return false;
      });
      if (inner != FieldTokens::kNone) {
        contained_.push_back(
            {f, id, inner, NearMiss(token, inner_at, tokens.token(inner).size(), tokens)});
      }
    }
  }
  auto place = [this](const Contained& c) { return fields_[c.field].token(c.token).data(); };
  std::stable_sort(contained_.begin(), contained_.end(),
                   [&](const Contained& a, const Contained& b) { return place(a) < place(b); });
}

std::int64_t ListCheck::LineNumber(std::size_t at) const { return LineOf(at).number; }

std::string_view ListCheck::LineText(std::size_t at) const {
  const Line& line = LineOf(at);
  return text_.substr(line.begin, line.end - line.begin);
}

const ListCheck::Line& ListCheck::LineOf(std::size_t at) const {
  auto after =
      std::upper_bound(lines_.begin(), lines_.end(), at,
                       [](std::size_t place, const Line& line) { return place < line.begin; });
  return *(after - 1);
}

std::size_t NextCharacter(std::string_view bytes, std::size_t at) {
  const bool lead = IsShiftJisLeadByte(static_cast<unsigned char>(bytes[at]));
  return at + (lead && at + 1 < bytes.size() ? 2 : 1);
}

namespace {

// `token` with its character at [at, end) turned: a digit or letter into the next one
// (9 to 0, z to a), else written twice.
std::string TurnCharacter(std::string_view token, std::size_t at, std::size_t end, bool twice) {
  std::string turned(token);
  const auto first = static_cast<unsigned char>(token[at]);
  const auto last = static_cast<unsigned char>(token[end - 1]);
  if (!twice && end - at == 1 && first >= '0' && first <= '9') {
    turned[at] = first == '9' ? '0' : static_cast<char>(first + 1);
  } else if (!twice && end - at == 1 &&
             ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) {
    turned[at] =
        (first | 0x20) == 'z' ? static_cast<char>(first - 25) : static_cast<char>(first + 1);
  } else if (!twice && end - at == 2 && first == 0x82 && last >= 0x4F && last <= 0x58) {
    turned[at + 1] = last == 0x58 ? '\x4F' : static_cast<char>(last + 1);  // ０ to ９
  } else {
    turned.insert(end, token.substr(at, end - at));
  }
  return turned;
}

}  // namespace

std::string NearMiss(std::string_view token, std::size_t inner_at, std::size_t inner_size,
                     const FieldTokens& field) {
  std::size_t at = token.size();
  std::size_t end = token.size();
  std::size_t last = 0;
  for (std::size_t c = 0; c < token.size(); c = NextCharacter(token, c)) {
    last = c;
    const std::size_t next = NextCharacter(token, c);
    if (next <= inner_at || c >= inner_at + inner_size) {
      at = c;
      end = next;
    }
  }
  if (at == token.size()) {
    at = last;  // every character holds part of `inner`
  }
  // Ten turns go round the digits; written twice, the character makes ever longer
  // strings, of which only as many as the field has tokens can be tokens.
  std::string miss = TurnCharacter(token, at, end, false);
  for (int turns = 1; field.Find(miss) != FieldTokens::kNone; ++turns) {
    miss = TurnCharacter(miss, at, end, turns >= 10);
  }
  return miss;
}

}  // namespace check
