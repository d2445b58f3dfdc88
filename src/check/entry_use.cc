#include "check/entry_use.h"

#include <functional>
#include <utility>

namespace check {

namespace {

// Lines up to this long are remembered once looked up, in this many slots.
constexpr std::size_t kRecentLength = 64;
constexpr std::size_t kRecentSlots = 4096;

}  // namespace

EntryUse::EntryUse(const ListCheck& list)
    : list_(list),
      place_(list.entries()),
      canonical_(list.entries()),
      used_(list.entries()),
      recent_(kRecentSlots) {
  Matcher::Builder entries;
  for (std::size_t e = 0; e < list.entries(); ++e) {
    const std::string_view tokens[] = {list.entry_token(e, 0), list.entry_token(e, 1),
                                       list.entry_token(e, 2)};
    entries.Add(tokens, 1);
    canonical_[e] = static_cast<std::uint32_t>(e);
  }
  matcher_ = std::make_unique<Matcher>(std::move(entries));
  for (const ListCheck::Duplicate& twice : list.duplicates()) {
    canonical_[twice.entry] = static_cast<std::uint32_t>(twice.first);
  }
  // A counting sort of the first entries of their tokens by first token.
  const std::size_t firsts = list.field(0).size();
  begin_.assign(firsts + 1, 0);
  for (std::size_t e = 0; e < list.entries(); ++e) {
    begin_[list.entry_ids(e)[0] + 1] += canonical_[e] == e;
  }
  for (std::size_t t = 0; t < firsts; ++t) {
    begin_[t + 1] += begin_[t];
  }
  end_.assign(begin_.begin(), begin_.end() - 1);
  by_first_.resize(begin_[firsts]);
  for (std::size_t e = 0; e < list.entries(); ++e) {
    if (canonical_[e] == e) {
      place_[e] = end_[list.entry_ids(e)[0]]++;
      by_first_[place_[e]] = static_cast<std::uint32_t>(e);
    }
  }
  unused_ = by_first_.size();
  for (std::size_t f = 0; f < ListCheck::kFields; ++f) {
    seen_[f].assign(list.field(f).size(), 0);
  }
}

bool EntryUse::Matches(std::string_view line) {
  if (unused_ == 0 || !matcher_->Matches(line) || SeenLately(line)) {
    return true;
  }
  FindTokens(line);
  // The walk looks at every unmarked entry of each first token; the triples are every
  // combination of the line's tokens. Either finds every unmarked entry of them.
  std::size_t walk = 0;
  for (std::uint32_t first : found_[0]) {
    walk += end_[first] - begin_[first];
  }
  std::size_t triples = found_[0].size() * found_[1].size();
  triples = found_[2].empty() || triples <= walk / found_[2].size() ? triples * found_[2].size()
                                                                    : walk + 1;
  if (triples < walk) {
    LookUpTriples(line);
  } else {
    WalkEntries(line);
  }
  return true;
}

// The distinct tokens of each field that occur in `line`, into found_, marked in seen_.
void EntryUse::FindTokens(std::string_view line) {
  if (++serial_ == 0) {  // after 2^32 lines: the marks start again
    for (auto& seen : seen_) {
      seen.assign(seen.size(), 0);
    }
    serial_ = 1;
  }
  for (std::size_t f = 0; f < ListCheck::kFields; ++f) {
    found_[f].clear();
    list_.field(f).FindIn(line, line.size() + 1, [&](std::uint32_t id, std::size_t) {
      if (seen_[f][id] != serial_) {
        seen_[f][id] = serial_;
        found_[f].push_back(id);
      }
      return true;
    });
  }
}

void EntryUse::WalkEntries(std::string_view line) {
  for (std::uint32_t first : found_[0]) {
    for (std::uint32_t k = begin_[first]; k < end_[first] && unused_ != 0;) {
      const std::uint32_t entry = by_first_[k];
      const auto& ids = list_.entry_ids(entry);
      if (seen_[1][ids[1]] == serial_ && seen_[2][ids[2]] == serial_) {
        Try(entry, line);
      }
      k += by_first_[k] == entry;  // a marked entry leaves its place to another
    }
  }
}

void EntryUse::LookUpTriples(std::string_view line) {
  for (std::uint32_t first : found_[0]) {
    for (std::uint32_t second : found_[1]) {
      for (std::uint32_t third : found_[2]) {
        const std::size_t entry = list_.EntryOf({first, second, third});
        if (entry != ListCheck::kNoEntry && !used_[entry]) {
          Try(static_cast<std::uint32_t>(entry), line);
        }
      }
    }
  }
}

// Marks `entry`, an unmarked one whose three tokens occur in `line`, when the tool's
// rule says the line matches it; it then leaves its first token's range, swapped with
// the range's last.
void EntryUse::Try(std::uint32_t entry, std::string_view line) {
  entry_.str1.assign(list_.entry_token(entry, 0));
  entry_.str2.assign(list_.entry_token(entry, 1));
  entry_.str3.assign(list_.entry_token(entry, 2));
  if (!EntryMatches(line, entry_)) {
    return;
  }
  used_[entry] = true;
  --unused_;
  const std::uint32_t first = list_.entry_ids(entry)[0];
  const std::uint32_t last = by_first_[--end_[first]];
  by_first_[place_[entry]] = last;
  place_[last] = place_[entry];
}

// Whether `line` is short and was looked up lately; remembers it if not.
bool EntryUse::SeenLately(std::string_view line) {
  if (line.size() > kRecentLength) {
    return false;
  }
  std::string& slot = recent_[std::hash<std::string_view>()(line) % kRecentSlots];
  if (slot == line) {
    return true;
  }
  slot.assign(line.data(), line.size());
  return false;
}

}  // namespace check
