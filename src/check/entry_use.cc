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
    : list_(list), used_(list.entries()), unused_(list.entries()), recent_(kRecentSlots) {
  Matcher::Builder entries;
  for (std::size_t e = 0; e < list.entries(); ++e) {
    const std::string_view tokens[] = {list.entry_token(e, 0), list.entry_token(e, 1),
                                       list.entry_token(e, 2)};
    entries.Add(tokens, 1);
  }
  matcher_ = std::make_unique<Matcher>(std::move(entries));
  // A counting sort of the entries by first token.
  const std::size_t firsts = list.field(0).size();
  begin_.assign(firsts + 1, 0);
  for (std::size_t e = 0; e < list.entries(); ++e) {
    ++begin_[list.entry_ids(e)[0] + 1];
  }
  for (std::size_t t = 0; t < firsts; ++t) {
    begin_[t + 1] += begin_[t];
  }
  end_.assign(begin_.begin(), begin_.end() - 1);
  by_first_.resize(list.entries());
  for (std::size_t e = 0; e < list.entries(); ++e) {
    by_first_[end_[list.entry_ids(e)[0]]++] = static_cast<std::uint32_t>(e);
  }
  for (std::size_t f = 0; f < ListCheck::kFields; ++f) {
    seen_[f].assign(list.field(f).size(), 0);
  }
}

bool EntryUse::Matches(std::string_view line) {
  if (unused_ == 0 || !matcher_->Matches(line) || SeenLately(line)) {
    return true;
  }
  if (++serial_ == 0) {  // after 2^32 lines: the marks start again
    for (auto& seen : seen_) {
      seen.assign(seen.size(), 0);
    }
    serial_ = 1;
  }
  for (std::size_t f = 1; f < ListCheck::kFields; ++f) {
    list_.field(f).FindIn(line, line.size() + 1, [&](std::uint32_t id, std::size_t) {
      seen_[f][id] = serial_;
      return true;
    });
  }
  list_.field(0).FindIn(line, line.size() + 1, [&](std::uint32_t id, std::size_t) {
    if (seen_[0][id] != serial_) {
      seen_[0][id] = serial_;
      MarkEntriesOf(id, line);
    }
    return unused_ != 0;
  });
  return true;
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

// Tries the unmarked entries whose first token is `first`, which `line` holds; a
// matched one leaves the range, swapped with its last.
void EntryUse::MarkEntriesOf(std::uint32_t first, std::string_view line) {
  for (std::uint32_t k = begin_[first]; k < end_[first];) {
    const std::uint32_t entry = by_first_[k];
    const auto& ids = list_.entry_ids(entry);
    if (seen_[1][ids[1]] != serial_ || seen_[2][ids[2]] != serial_) {
      ++k;
      continue;
    }
    entry_.str1.assign(list_.entry_token(entry, 0));
    entry_.str2.assign(list_.entry_token(entry, 1));
    entry_.str3.assign(list_.entry_token(entry, 2));
    if (!EntryMatches(line, entry_)) {
      ++k;
      continue;
    }
    used_[entry] = true;
    --unused_;
    std::swap(by_first_[k], by_first_[--end_[first]]);
  }
}

}  // namespace check
