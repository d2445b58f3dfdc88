#include "check/engine/matcher.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "check/byte_search.h"
#include "check/engine/keyed_hash.h"

namespace check {

bool EntryMatches(std::string_view line, const StringList& entry) {
  // Taking the first occurrence at each step is enough: an earlier start for one
  // token only leaves more room for the next.
  std::size_t p = line.find(entry.str1);
  if (p == std::string_view::npos) {
    return false;
  }
  std::size_t q = line.find(entry.str2, p + 1);
  if (q == std::string_view::npos) {
    return false;
  }
  return line.find(entry.str3, q + 1) != std::string_view::npos;
}

bool MatchesAnyEntry(std::string_view line, const PictureList& list) {
  for (const StringList& entry : list) {
    if (EntryMatches(line, entry)) {
      return true;
    }
  }
  return false;
}

void Matcher::Builder::Add(const StringList& entry) {
  const std::string_view tokens[] = {entry.str1, entry.str2, entry.str3};
  Add(tokens, 1);
}

void Matcher::Builder::Add(const std::string_view* tokens, std::size_t count) {
  for (std::size_t begin = 0; begin < count; begin += kBatch) {
    AddBatch(tokens + 3 * begin, std::min(kBatch, count - begin));
  }
}

namespace {

// What an entry keeps of its first token for the plain chain: its first byte, or 0 where
// that tells nothing (an empty token, or one that begins with a zero byte).
unsigned char FirstByte(std::string_view token) {
  return token.empty() ? 0 : static_cast<unsigned char>(token[0]);
}

// And its second byte, alike.
unsigned char SecondByte(std::string_view token) {
  return token.size() < 2 ? 0 : static_cast<unsigned char>(token[1]);
}

}  // namespace

// Whether tokens[i] is the token its field held in the entry before, in this group or
// the last one added.
inline bool Matcher::Builder::SameAsBefore(const std::string_view* tokens, std::size_t i) const {
  if (i >= 3) {
    return byte_search::SameBytes(tokens[i], tokens[i - 3]);
  }
  if (entries_.empty()) {
    return false;
  }
  const EntryIndex::EntryIds& before = entries_.back();
  const std::uint32_t id = i == 0 ? before.first : i == 1 ? before.second : before.third;
  return byte_search::SameBytes(tokens_[id], tokens[i]);
}

// A list keeps a character's entries together, so a field often holds the token it
// held in the entry before: that one needs no lookup. The others are looked up at once,
// so that the table's slots for them come from memory together.
void Matcher::Builder::AddBatch(const std::string_view* tokens, std::size_t count) {
  constexpr std::uint32_t kSame = 0xFFFFFFFFu;
  // The scratch of the lookups is the builder's, so that no call clears it; an entry's
  // ids are kept apart, each written and read as itself.
  std::uint32_t from[3 * kBatch];  // the place in fresh_, or kSame
  std::uint32_t fresh_count = 0;
  for (std::size_t i = 0; i < 3 * count; ++i) {
    // Without a branch on the answer, which the tokens of a list make hard to foretell.
    const bool same = SameAsBefore(tokens, i);
    fresh_[fresh_count] = tokens[i];
    from[i] = same ? kSame : fresh_count;
    fresh_count += same ? 0 : 1;
  }
  tokens_.Intern(fresh_.data(), fresh_count, fresh_ids_.data());
  EntryIndex::EntryIds entry = entries_.empty() ? EntryIndex::EntryIds{} : entries_.back();
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t* place = from + 3 * k;
    entry.first = place[0] != kSame ? fresh_ids_[place[0]] : entry.first;
    entry.second = place[1] != kSame ? fresh_ids_[place[1]] : entry.second;
    entry.third = place[2] != kSame ? fresh_ids_[place[2]] : entry.third;
    entries_.push_back(entry);
    first_bytes_.push_back(FirstByte(tokens[3 * k]));
    second_bytes_.push_back(SecondByte(tokens[3 * k]));
  }
}

namespace {

// The most a part of a scan is charged, and what a part may spend beyond its bytes on
// the candidates it finds before another part is charged.
//
// A part must hold several bytes at the dearest byte price: one smaller than a byte's
// price reads nothing, and the plain chain then decides the line alone, a part at a
// time. Pinned by forty_deep_600k and scattered_automaton_600k (at an eighth of this
// value their lines are stopped past their bounds; at a sixteenth probe_timed_600k's,
// probe_timed_300k's and forty_deep_600k_68's too). Larger parts move no worst input:
// every part is charged before it is read, however large. kPartCandidates moves none
// either way (no extra, or the most a part is): it lets a line's last bytes, whose
// price is below a part, make their candidates within the part.
constexpr std::size_t kScanPart = 1024;
constexpr std::size_t kPartCandidates = 16;

// How far ahead of the plain chain the offsets of first tokens and then their bytes are
// asked for: far enough for a miss of the caches to be over when the entry comes. No
// worst input moves with them, repeated_load (4,194,304 entries of scattered tokens)
// included, whether a quarter, four times or never asked ahead: its time is the load's,
// and the finder decides its lines once built. What they keep quick is the plain chain
// itself (standcheck_plain_chain) on lists whose tokens lie scattered.
constexpr std::size_t kOffsetsAhead = 32;
constexpr std::size_t kBytesAhead = 16;

// A byte's first place in a line not yet searched for it, or in none. Lines this long or
// longer are searched as they come.
constexpr std::uint32_t kFirstUnknown = 0xFFFFFFFFu;
// The bytes a search of the plain chain for a byte passes for a step, as FindToken counts
// them. Pinned from below by absent_first_bytes (at a quarter the plain chain's count of
// its long lines grows, and the engine takes that much more beside it); a larger value
// counts the plain chain's skips for less and moves no worst input.
constexpr std::size_t kMemchrStep = 256;

// The bytes that follow a first byte are gathered sixteen bytes a step, as a search
// goes: from the first byte's place to the line's end, once a line, so that the
// gathering costs about what one failed search for a token that begins with it did. It
// comes only after kMissesToGather such searches have failed on the line, so that where
// it passes over nothing (every byte follows the first one somewhere) it adds about a
// ninth to those searches at most. Pinned from below by gathered_in_vain (a random line
// of 4 MiB, where first tokens fail and every byte follows every other): gathering after
// one or four misses, the plain chain took a fifth longer there than without gathering,
// after eight a twentieth; repeated_load keeps its gain at each.
constexpr std::size_t kFollowsStep = byte_search::kBlockSize;
constexpr std::uint32_t kMissesToGather = 8;

// The least a query's search is allowed before it stops to be charged. Pinned from above
// by Matcher.StaysWithinThePlainChainWhereAnEarlyEntryMatches (at 16 times this value the
// engine passes the plain chain's steps plus the slack on pairs searched through their
// first byte); a search of a step at a time moves no worst input.
constexpr std::size_t kSearchPart = 16;

std::size_t SaturatingAdd(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max()
                                                         : a + b;
}

std::size_t SaturatingMultiply(std::size_t a, std::size_t b) {
  return b != 0 && a > std::numeric_limits<std::size_t>::max() / b
             ? std::numeric_limits<std::size_t>::max()
             : a * b;
}

// What building the finder and the word lookup for `tokens` costs, in steps: about two
// a byte of the tokens and sixteen a token (hashed and placed in the word lookup).
// Pinned from below by early_lookups (built with the matcher, it passes its bound: its
// lines are decided by the first entry, and the build is the only work they would pay
// for) and Matcher.BuildsItsFinderOnceThePlainChainHasSpentAsMuch (at a quarter); the
// load_* inputs and big_automaton then also take longer. At four times this price no
// worst input moves but early_lookups, quicker as its build comes later or never; at 64
// times the first_tokens inputs take many times as long, their one line left to the plain
// chain, and first_tokens_scale comes near its bound.
std::size_t BuildPrice(const TokenTable& tokens) {
  return SaturatingAdd(SaturatingMultiply(tokens.byte_count(), 2),
                       SaturatingMultiply(tokens.size(), 16));
}

}  // namespace

std::unique_ptr<const TokenTable> Matcher::Builder::TakeTokens() {
  // Complete now: the spare room goes before anything is built on the tokens, and so do
  // the lookup slots (the word lookups build their own).
  tokens_.Compact();
  return std::make_unique<TokenTable>(std::move(tokens_));
}

Matcher::Matcher(Builder&& builder, const MatcherTuning& tuning)
    : tokens_(builder.TakeTokens()),
      index_(builder.entries_.data(), builder.entries_.size(), tokens_->size()),
      finder_tuning_(tuning.finder),
      given_prices_(tuning.prices),
      word_shortcut_(tuning.word_shortcut),
      cache_(tuning.cache_slots),
      walk_ratio_(tuning.walk_ratio),
      list_order_(std::move(builder.entries_)),
      first_bytes_(std::move(builder.first_bytes_)),
      second_bytes_(std::move(builder.second_bytes_)),
      slack_(tuning.plain_slack != MatcherTuning::kTimedSlack ? tuning.plain_slack
                                                              : MatcherTuning::kFirstSlack),
      build_price_(tuning.build_price != MatcherTuning::kBuildCost ? tuning.build_price
                                                                   : BuildPrice(*tokens_)),
      word_price_(kFirstWordSteps, QuickSeed(ProcessHashKey())),
      timed_slack_(tuning.plain_slack == MatcherTuning::kTimedSlack),
      slack_time_(MatcherTuning::kFirstSlack, ~QuickSeed(ProcessHashKey())) {
  prices_.call = CallSteps(given_prices_);
  // Each candidate comes once per line, so these never grow.
  line_.seconds.reserve(index_.role_count(EntryIndex::kSecond));
  line_.thirds.reserve(index_.role_count(EntryIndex::kThird));
  list_order_.shrink_to_fit();
  first_bytes_.shrink_to_fit();
  second_bytes_.shrink_to_fit();
  if (build_price_ == 0) {
    Build();
  }
}

// The finder and the word lookup, which cost about their tokens' bytes to build. They
// are built in the middle of a scan, where running out of memory must not end the run:
// when their memory cannot be had, neither is kept, and the plain chain decides every
// line from then on, with the same answers. False then.
bool Matcher::Build() {
  try {
    finder_ = std::make_unique<TokenFinder>(*tokens_, finder_tuning_);
    if (word_shortcut_) {
      words_ = std::make_unique<WordShortcut>(*tokens_, index_);
    }
  } catch (const std::bad_alloc&) {
    finder_.reset();
    words_.reset();
    plain_only_ = true;
    return false;
  }
  // What each kind of work costs on these structures, on this machine, in the plain
  // chain's steps: measured once, here, so that no line's work is priced below its time.
  prices_ = MeasurePrices(given_prices_, *tokens_, index_, list_order_.data(), list_order_.size(),
                          *finder_);
  line_.search_seen = finder_->search_work();
  return true;
}

// Until the plain chain has spent on lines, all told, what building the finder and the
// word lookup would cost, it decides lines alone; once it has, they are built, also in
// the middle of a line, which the engine then takes up beside the plain chain where it
// stopped. So a list whose lines the plain chain decides cheaply (a large list, a short
// script) never pays for them, and any other pays for them at most what the plain chain
// spent before. True when the line is decided (answer holds the verdict).
bool Matcher::DecidePlainlyUntilBuilt() {
  constexpr std::size_t kToTheEnd = std::numeric_limits<std::size_t>::max();
  if (plain_only_) {
    return RunPlainChain(kToTheEnd);
  }
  const std::size_t left = build_price_ - plain_spent_;  // the price is not yet paid
  const bool decided = RunPlainChain(left);
  plain_spent_ = SaturatingAdd(plain_spent_, line_.plain_steps);
  if (plain_spent_ >= build_price_ && !Build()) {
    return decided || RunPlainChain(kToTheEnd);
  }
  return decided;
}

bool Matcher::Matches(std::string_view line) {
  return cache_.Decided(line, [this](std::string_view text) {
    TakeTimedPrices();
    const bool answer = Decide(text);
    // The searches since the last charge are the line's too, though nothing is left to
    // give the plain chain a turn for.
    if (finder_) {
      line_.engine_steps =
          SaturatingAdd(line_.engine_steps, finder_->search_work() - line_.search_seen);
      line_.search_seen = finder_->search_work();
      if (timed_slack_ && slack_time_.picks().Pick()) {
        outside_from_ = Ticks();
      }
    }
    return answer;
  });
}

// The timed prices for the line now coming, which it is charged at throughout: the
// word's as timed so far, and the slack, with the time since the line picked last, if
// it was the one before this.
void Matcher::TakeTimedPrices() {
  if (!finder_) {
    return;
  }
  if (outside_from_ >= 0) {
    slack_time_.Add(Ticks() - outside_from_);
    outside_from_ = -1;
  }
  if (timed_slack_) {
    slack_ = slack_time_.steps();
  }
  if (given_prices_.word == 0) {
    prices_.word = word_price_.steps();
  }
}

std::size_t Matcher::WalkLimit(std::size_t candidates) const {
  return SaturatingMultiply(candidates, walk_ratio_);
}

void Matcher::Reset(std::string_view line) {
  Line& l = line_;
  l.text = line;
  if (++l.number == 0) {  // the count came round: no byte's place is from this line
    first_seen_.fill(0);
    follows_seen_.fill(0);
    misses_seen_.fill(0);
    l.number = 1;
  }
  l.plain_next = 0;
  l.plain_steps = 0;
  l.engine_steps = 0;
  l.search_seen = finder_ ? finder_->search_work() : 0;
  l.engine_limit = slack_;
  l.seconds.clear();
  l.thirds.clear();
  l.pair_walk_limit = 0;
  l.third_walk_limit = 0;
  l.answer = false;
}

// Every piece of the engine's work is charged before it is done, and the plain chain
// given steps whenever the engine would be more than a slack ahead: a line that an early
// entry matches is decided by the plain chain before the scan reads much of it.
bool Matcher::Decide(std::string_view line) {
  Reset(line);
  if (!finder_ && DecidePlainlyUntilBuilt()) {
    return line_.answer;
  }
  if (words_ && line.size() <= WordShortcut::kLongestLine) {
    bool decided = false;
    const std::size_t probes = index_.probes();
    // A line picked at random has its words timed, the plain chain's turns left out.
    const std::size_t looked_up = words_->looked_up();
    timing_turns_ = given_prices_.word == 0 && word_price_.picks().Pick();
    turn_ticks_ = 0;
    turns_timed_ = 0;
    const double start = timing_turns_ ? Ticks() : 0;
    const bool accepted =
        words_->Accepts(line, [this, &decided] { return decided = ChargeOrDecide(prices_.word); });
    if (timing_turns_) {
      timing_turns_ = false;
      word_price_.Add(Ticks() - start - turn_ticks_, 1 + turns_timed_,
                      words_->looked_up() - looked_up);
    }
    word_probes_ += index_.probes() - probes;
    if (accepted) {
      return true;
    }
    if (decided) {
      return line_.answer;
    }
  }
  if (ScanLine() || SortCandidates()) {
    return line_.answer;
  }
  for (std::uint32_t token : finder_->candidates()) {
    if ((index_.roles(token) & EntryIndex::kFirst) && MatchesFirst(token)) {
      return line_.answer;
    }
  }
  return false;
}

// The line in parts, each charged before it is read, then each group of long tokens
// charged before it is expanded. True when the line is decided meanwhile.
bool Matcher::ScanLine() {
  finder_->Start(line_.text);
  while (!finder_->done()) {
    const std::size_t part = std::min(
        kScanPart,
        SaturatingAdd(SaturatingMultiply(finder_->unread(), prices_.byte), kPartCandidates));
    if (ChargeOrDecide(part)) {
      return true;
    }
    // What the part did not spend goes back; a byte's candidates may go a little over.
    // A candidate is a look at its token's record, scattered as a state is.
    const std::size_t spent = finder_->ScanOn(part, prices_.byte, prices_.byte);
    line_.engine_steps = line_.engine_steps - part + spent;
  }
  for (std::size_t g = 0; g < finder_->groups(); ++g) {
    if (ChargeOrDecide(finder_->GroupSize(g))) {
      return true;
    }
    finder_->ExpandGroup(g);
  }
  return false;
}

// The candidates for the second and third fields. True when the line is decided: by
// the plain chain, or because no entry can match.
bool Matcher::SortCandidates() {
  const std::vector<std::uint32_t>& candidates = finder_->candidates();
  if (ChargeOrDecide(candidates.size())) {
    return true;
  }
  SplitCandidates(candidates);
  sorted_ += candidates.size();
  Line& l = line_;
  if (l.seconds.empty() || l.thirds.empty()) {
    l.answer = false;
    return true;
  }
  l.pair_walk_limit = WalkLimit(l.seconds.size());
  l.third_walk_limit = WalkLimit(l.thirds.size());
  return false;
}

// Adds the finder's searches since the last call (their cost is known only once done)
// and then `steps` about to be taken to the engine's count; when that passes its limit
// the plain chain is first given the steps that bring it within the slack again. True
// when the line is decided (answer holds the verdict); the steps are then never taken.
bool Matcher::ChargeOrDecide(std::size_t steps) {
  Line& l = line_;
  const std::size_t searched = finder_ ? finder_->search_work() : 0;
  l.engine_steps = SaturatingAdd(l.engine_steps, searched - l.search_seen);
  l.search_seen = searched;
  const std::size_t due = SaturatingAdd(l.engine_steps, steps);
  if (due > l.engine_limit) {
    const double start = timing_turns_ ? Ticks() : 0;
    const bool decided = RunPlainChain(due - slack_);
    if (timing_turns_) {
      turn_ticks_ += Ticks() - start;
      ++turns_timed_;
    }
    if (decided) {
      return true;
    }
  }
  l.engine_steps = due;
  return false;
}

// A query's search may take what the engine has left before the plain chain's next turn
// (at least kSearchPart steps) and stops there; it is then charged, the plain chain has
// its turn, and the query goes on. True when the line is decided meanwhile; otherwise
// `answer` holds the query's.
template <typename Query>
bool Matcher::Ask(Query query, std::size_t& answer) {
  for (;;) {
    const Line& l = line_;
    const std::size_t taken = l.engine_steps + (finder_->search_work() - l.search_seen);
    finder_->AllowSearch(
        std::max(l.engine_limit > taken ? l.engine_limit - taken : 0, kSearchPart));
    answer = query();
    if (answer != TokenFinder::kPending) {
      return false;
    }
    if (ChargeOrDecide(0)) {
      return true;
    }
  }
}

// Sixteen bytes at a time, as a search for the byte goes, then one at a time.
void Matcher::GatherFollowing(std::string_view line, unsigned char byte, std::size_t from) {
  std::array<std::uint64_t, 4>& follows = follows_[byte];
  follows = {};
  const auto take = [&follows, line](std::size_t i) {
    const auto next = static_cast<unsigned char>(line[i + 1]);
    follows[next >> 6] |= std::uint64_t{1} << (next & 63);
  };
  std::size_t i = from;
  for (; i + byte_search::kBlockSize < line.size(); i += byte_search::kBlockSize) {
    byte_search::Lanes hits;
    byte_search::Equal(line.data() + i, byte, hits);
    for (std::uint32_t bits = byte_search::LaneBits(hits); bits != 0; bits &= bits - 1) {
      take(i + static_cast<std::size_t>(__builtin_ctz(bits)));
    }
  }
  for (; i + 1 < line.size(); ++i) {
    if (static_cast<unsigned char>(line[i]) == byte) {
      take(i);
    }
  }
}

// Entries in list order, three searches each, from where the line's run stopped, until
// it has taken `until` steps. True when it decided the line: an entry matched, or none
// is left.
bool Matcher::RunPlainChain(std::size_t until) {
  Line& l = line_;
  const TokenTable& tokens = *tokens_;
  const std::string_view line = l.text;
  const std::size_t count = list_order_.size();
  std::size_t steps = l.plain_steps;
  std::size_t next = l.plain_next;
  bool matched = false;
  // A search counts its own first step; the rest of what starting one costs is added.
  const std::size_t call = prices_.call - 1;
  const bool short_line = line.size() < kFirstUnknown;
  while (!matched && steps < until && next < count) {
    // Where the first token's first byte first stands in the line, from the entry's own
    // byte: an entry whose first byte the line lacks is passed over without a look at
    // its token, wherever that lies, and each byte is searched for once a line.
    std::size_t from = 0;
    const unsigned char byte = first_bytes_[next];
    if (byte != 0 && short_line) {
      ++steps;
      if (first_seen_[byte] != l.number) {
        first_seen_[byte] = l.number;
        const void* found = FindByte(line.data(), byte, line.size());
        first_at_[byte] =
            found != nullptr
                ? static_cast<std::uint32_t>(static_cast<const char*>(found) - line.data())
                : kFirstUnknown;
        steps += (found != nullptr ? first_at_[byte] : line.size()) / kMemchrStep;
      }
      if (first_at_[byte] == kFirstUnknown) {
        ++next;
        continue;
      }
      from = first_at_[byte];
      // Once kMissesToGather tokens that begin with the byte have not been found, the
      // bytes that follow it in the line are gathered, and an entry whose second byte
      // follows it nowhere is passed over as well.
      const unsigned char second = second_bytes_[next];
      if (second != 0 && misses_seen_[byte] == l.number && misses_[byte] >= kMissesToGather) {
        if (follows_seen_[byte] != l.number) {
          follows_seen_[byte] = l.number;
          GatherFollowing(line, byte, from);
          steps += (line.size() - from) / kFollowsStep;
        }
        if ((follows_[byte][second >> 6] >> (second & 63) & 1) == 0) {
          ++next;
          continue;
        }
      }
    }
    // The entries hold their tokens' ids: the offsets and bytes of the first tokens
    // ahead are asked for now, so that a list whose tokens lie scattered waits for
    // memory once every few entries rather than twice an entry.
    if (next + kOffsetsAhead < count) {
      __builtin_prefetch(tokens.start_address(list_order_[next + kOffsetsAhead].first));
    }
    if (next + kBytesAhead < count) {
      __builtin_prefetch(tokens[list_order_[next + kBytesAhead].first].data());
    }
    const EntryIndex::EntryIds& entry = list_order_[next++];
    steps += call;
    const std::size_t p = FindToken(line, tokens[entry.first], from, steps);
    if (p == std::string_view::npos) {
      misses_[byte] = misses_seen_[byte] == l.number ? misses_[byte] + 1 : 1;
      misses_seen_[byte] = l.number;
      continue;
    }
    steps += call;
    const std::size_t q = FindToken(line, tokens[entry.second], p + 1, steps);
    if (q == std::string_view::npos) {
      continue;
    }
    steps += call;
    matched = FindToken(line, tokens[entry.third], q + 1, steps) != std::string_view::npos;
  }
  l.plain_steps = steps;
  l.plain_next = next;
  if (matched || next == count) {
    l.answer = matched;
    return true;
  }
  l.engine_limit = SaturatingAdd(steps, slack_);
  return false;
}

// The members of `range` (places of the index, `member` giving each one's token) that
// are among `candidates`: the range is walked when it is at most walk_limit long, and
// otherwise looked up for each candidate (`lookup` gives the place, or kNone). Stops
// when `try_one` (place, token) says the line is decided.
template <typename Member, typename Lookup, typename Try>
bool Matcher::AnyMember(EntryIndex::Range range, const std::vector<std::uint32_t>& candidates,
                        std::size_t walk_limit, Member member, Lookup lookup, Try try_one) {
  if (range.size() <= walk_limit) {
    if (ChargeOrDecide(range.size())) {
      return true;
    }
    for (std::uint32_t place = range.begin; place < range.end; ++place) {
      ++walked_;
      if (try_one(place, member(place))) {
        return true;
      }
    }
    return false;
  }
  if (ChargeOrDecide(
          SaturatingMultiply(candidates.size(), BisectionSteps(prices_, range.size())))) {
    return true;
  }
  for (std::uint32_t token : candidates) {
    const std::uint32_t place = lookup(token);
    if (place != EntryIndex::kNone && try_one(place, token)) {
      return true;
    }
  }
  return false;
}

// The first start of str1 is the best one: a later start only leaves less room for
// str2 and str3. True when the line is decided.
bool Matcher::MatchesFirst(std::uint32_t first) {
  std::size_t p = 0;
  if (ChargeOrDecide(prices_.query) || Ask([this, first] { return finder_->First(first); }, p)) {
    return true;
  }
  if (p == TokenFinder::npos) {
    return false;
  }
  return AnyMember(
      index_.Pairs(first), line_.seconds, line_.pair_walk_limit,
      [this](std::uint32_t pair) { return index_.Second(pair); },
      [this, first](std::uint32_t second) { return index_.FindPair(first, second); },
      [this, p](std::uint32_t pair, std::uint32_t second) { return MatchesPair(pair, second, p); });
}

// Likewise the first start of str2 after p; str3 then only needs some start after it.
bool Matcher::MatchesPair(std::uint32_t pair, std::uint32_t second, std::size_t first_start) {
  std::size_t q = 0;
  if (ChargeOrDecide(prices_.query) ||
      Ask([this, second, first_start] { return finder_->NextAfter(second, first_start); }, q)) {
    return true;
  }
  if (q == TokenFinder::npos) {
    return false;
  }
  return AnyMember(
      index_.Thirds(pair), line_.thirds, line_.third_walk_limit,
      [this](std::uint32_t place) { return index_.Third(place); },
      [this, pair](std::uint32_t third) {
        return index_.HasThird(pair, third) ? pair : EntryIndex::kNone;
      },
      [this, q](std::uint32_t, std::uint32_t third) {
        std::size_t start = 0;
        if (ChargeOrDecide(prices_.query) ||
            Ask([this, third, q] { return finder_->AnyStartAfter(third, q); }, start) ||
            ChargeOrDecide(0)) {
          return true;
        }
        line_.answer = start != TokenFinder::npos;
        return line_.answer;
      });
}

namespace {

// Where ForEachMatch finds the starts of a line's tokens: the finder's queries.
class FinderStarts {
 public:
  explicit FinderStarts(TokenFinder& finder) : finder_(finder) {}
  std::size_t First(std::uint32_t token) { return finder_.First(token); }
  std::size_t NextAfter(std::uint32_t token, std::size_t p) { return finder_.NextAfter(token, p); }
  bool StartsAfter(std::uint32_t token, std::size_t p) { return finder_.StartsAfter(token, p); }

 private:
  TokenFinder& finder_;
};

// Where ForEachMatchAmong finds them: each token's starts, rising, at[begin[place]] to
// at[begin[place + 1]].
class GroupedStarts {
 public:
  GroupedStarts(const std::uint32_t* place, const std::uint32_t* begin, const std::uint32_t* at)
      : place_(place), begin_(begin), at_(at) {}
  // A walk of the index asks about tokens that do not start in the line as well.
  std::size_t First(std::uint32_t token) const { return NextAfter(token, TokenFinder::npos); }
  std::size_t NextAfter(std::uint32_t token, std::size_t p) const {
    const std::uint32_t place = place_[token];
    if (place == EntryIndex::kNone) {
      return TokenFinder::npos;
    }
    const std::uint32_t* begin = at_ + begin_[place];
    const std::uint32_t* end = at_ + begin_[place + 1];
    const std::uint32_t* next = p == TokenFinder::npos ? begin : std::upper_bound(begin, end, p);
    return next != end ? *next : TokenFinder::npos;
  }
  bool StartsAfter(std::uint32_t token, std::size_t p) const {
    const std::uint32_t place = place_[token];
    return place != EntryIndex::kNone && at_[begin_[place + 1] - 1] > p;
  }

 private:
  const std::uint32_t* place_;
  const std::uint32_t* begin_;
  const std::uint32_t* at_;
};

}  // namespace

// The engine's search of a line, gone on past the first entry found. Nothing is
// charged: no plain chain runs beside it, and none could stop it early, as every entry
// the line matches is wanted.
void Matcher::ForEachMatch(std::string_view line, MatchSink& sink) {
  if (!finder_ && !plain_only_) {
    Build();
  }
  if (!finder_) {
    EachMatchPlainly(line, sink);
    return;
  }
  finder_->Scan(line);
  finder_->AllowSearch(TokenFinder::npos);
  SplitCandidates(finder_->candidates());
  if (line_.seconds.empty() || line_.thirds.empty()) {
    return;
  }
  FinderStarts starts(*finder_);
  for (std::uint32_t token : finder_->candidates()) {
    if (index_.roles(token) & EntryIndex::kFirst) {
      EachMatchOfFirst(token, starts, sink);
    }
  }
}

bool Matcher::StartsIn(std::string_view word, std::vector<Start>& out) {
  if (!finder_ && !plain_only_) {
    Build();
  }
  if (!finder_) {
    return false;
  }
  if (among_.place.empty()) {
    try {
      among_.place.assign(tokens_->size() + 1, EntryIndex::kNone);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  finder_->Scan(word);
  finder_->AllowSearch(TokenFinder::npos);
  for (std::uint32_t token : finder_->candidates()) {
    for (std::size_t at = finder_->First(token); at != TokenFinder::npos;
         at = finder_->NextAfter(token, at)) {
      out.push_back({token, static_cast<std::uint32_t>(at)});
    }
  }
  return true;
}

// ForEachMatch after its scan, the line's starts given.
void Matcher::ForEachMatchAmong(const Start* starts, std::size_t count, MatchSink& sink) {
  GroupStarts(starts, count);
  Among& a = among_;
  SplitCandidates(a.tokens);
  if (!line_.seconds.empty() && !line_.thirds.empty()) {
    GroupedStarts grouped(a.place.data(), a.begin.data(), a.at.data());
    for (std::uint32_t token : a.tokens) {
      if (index_.roles(token) & EntryIndex::kFirst) {
        EachMatchOfFirst(token, grouped, sink);
      }
    }
  }
  for (std::uint32_t token : a.tokens) {
    a.place[token] = EntryIndex::kNone;
  }
}

// The line's distinct tokens in among_.tokens, and their starts by token, each token's
// in the order given: a counting sort.
void Matcher::GroupStarts(const Start* starts, std::size_t count) {
  Among& a = among_;
  a.tokens.clear();
  a.begin.clear();
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t& place = a.place[starts[i].token];
    if (place == EntryIndex::kNone) {
      place = static_cast<std::uint32_t>(a.tokens.size());
      a.tokens.push_back(starts[i].token);
      a.begin.push_back(0);
    }
    ++a.begin[place];
  }
  std::uint32_t sum = 0;
  for (std::uint32_t& begin : a.begin) {
    sum += begin;
    begin = sum;  // one past the token's last start, until the starts are placed
  }
  a.begin.push_back(sum);
  a.at.resize(count);
  for (std::size_t i = count; i-- > 0;) {
    a.at[--a.begin[a.place[starts[i].token]]] = starts[i].at;
  }
}

// The line's candidates for the second and the third field, among `candidates`.
void Matcher::SplitCandidates(const std::vector<std::uint32_t>& candidates) {
  Line& l = line_;
  l.seconds.clear();
  l.thirds.clear();
  for (std::uint32_t token : candidates) {
    const std::uint8_t roles = index_.roles(token);
    if (roles & EntryIndex::kSecond) {
      l.seconds.push_back(token);
    }
    if (roles & EntryIndex::kThird) {
      l.thirds.push_back(token);
    }
  }
  l.pair_walk_limit = WalkLimit(l.seconds.size());
  l.third_walk_limit = WalkLimit(l.thirds.size());
}

// AnyMember without the charges, for every member.
template <typename Member, typename Lookup, typename Visit>
void Matcher::EachMember(EntryIndex::Range range, const std::vector<std::uint32_t>& candidates,
                         std::size_t walk_limit, Member member, Lookup lookup, Visit visit) {
  if (range.size() <= walk_limit) {
    for (std::uint32_t place = range.begin; place < range.end; ++place) {
      visit(place, member(place));
    }
    return;
  }
  for (std::uint32_t token : candidates) {
    const std::uint32_t place = lookup(token);
    if (place != EntryIndex::kNone) {
      visit(place, token);
    }
  }
}

// As MatchesFirst: the first start of str1 leaves the most room for the others.
template <typename Starts>
void Matcher::EachMatchOfFirst(std::uint32_t first, Starts& starts, MatchSink& sink) {
  const std::size_t p = starts.First(first);
  if (p == TokenFinder::npos) {
    return;
  }
  EachMember(
      index_.Pairs(first), line_.seconds, line_.pair_walk_limit,
      [this](std::uint32_t pair) { return index_.Second(pair); },
      [this, first](std::uint32_t second) { return index_.FindPair(first, second); },
      [this, p, &starts, &sink](std::uint32_t pair, std::uint32_t second) {
        EachMatchOfPair(pair, second, p, starts, sink);
      });
}

template <typename Starts>
void Matcher::EachMatchOfPair(std::uint32_t pair, std::uint32_t second, std::size_t first_start,
                              Starts& starts, MatchSink& sink) {
  const std::size_t q = starts.NextAfter(second, first_start);
  if (q == TokenFinder::npos) {
    return;
  }
  EachMember(
      index_.Thirds(pair), line_.thirds, line_.third_walk_limit,
      [this](std::uint32_t place) { return index_.Third(place); },
      [this, pair](std::uint32_t third) { return index_.FindThird(pair, third); },
      [q, &starts, &sink](std::uint32_t place, std::uint32_t third) {
        if (starts.StartsAfter(third, q)) {
          sink.Found(place);
        }
      });
}

// Every entry in list order, as the plain chain tries it.
void Matcher::EachMatchPlainly(std::string_view line, MatchSink& sink) {
  const TokenTable& tokens = *tokens_;
  for (std::size_t added = 0; added < list_order_.size(); ++added) {
    const EntryIndex::EntryIds& entry = list_order_[added];
    std::size_t steps = 0;
    const std::size_t p = FindToken(line, tokens[entry.first], 0, steps);
    if (p == std::string_view::npos) {
      continue;
    }
    const std::size_t q = FindToken(line, tokens[entry.second], p + 1, steps);
    if (q != std::string_view::npos &&
        FindToken(line, tokens[entry.third], q + 1, steps) != std::string_view::npos) {
      sink.Found(EntryNumber(added));
    }
  }
}

Matcher::Work Matcher::WorkDone() const {
  Work work;
  if (finder_) {
    const TokenFinder::Work& found = finder_->work();
    work.read = found.read;
    work.marked = found.marked;
    work.expanded = found.expanded;
    work.queries = found.queries;
    work.searched = finder_->search_work();
  }
  work.sorted = sorted_;
  work.walked = walked_;
  work.probes = index_.probes() - word_probes_;
  work.words = words_ ? words_->looked_up() : 0;
  return work;
}

std::uint32_t Matcher::EntryNumber(std::size_t added) const {
  const EntryIndex::EntryIds& entry = list_order_[added];
  return index_.FindThird(index_.FindPair(entry.first, entry.second), entry.third);
}

}  // namespace check
