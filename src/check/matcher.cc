#include "check/matcher.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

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

// ---------------------------------------------------------------------------------
// IdTable

namespace {

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93ULL;
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93ULL;
  x ^= x >> 32;
  return x;
}

std::uint64_t Key(std::uint32_t high, std::uint32_t low) { return std::uint64_t{high} << 32 | low; }

}  // namespace

std::size_t IdTable::Home(std::uint64_t key) const {
  return static_cast<std::size_t>(Mix(key)) & (slots_.size() - 1);
}

void IdTable::Reserve(std::size_t count) {
  std::size_t want = 16;
  // At most half full keeps probe runs short.
  while (want < 2 * count) {
    want *= 2;
  }
  if (want <= slots_.size()) {
    return;
  }
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(want, Slot{kFree, 0});
  size_ = 0;
  for (const Slot& slot : old) {
    if (slot.key != kFree) {
      Insert(slot.key, slot.value);
    }
  }
}

void IdTable::Grow() { Reserve(slots_.empty() ? 8 : slots_.size()); }

std::uint32_t IdTable::Insert(std::uint64_t key, std::uint32_t value) {
  if (2 * (size_ + 1) > slots_.size()) {
    Grow();
  }
  for (std::size_t i = Home(key);; i = (i + 1) & (slots_.size() - 1)) {
    Slot& slot = slots_[i];
    if (slot.key == key) {
      return slot.value;
    }
    if (slot.key == kFree) {
      slot.key = key;
      slot.value = value;
      ++size_;
      return value;
    }
  }
}

std::uint32_t IdTable::Find(std::uint64_t key) const {
  if (slots_.empty()) {
    return kAbsent;
  }
  for (std::size_t i = Home(key);; i = (i + 1) & (slots_.size() - 1)) {
    const Slot& slot = slots_[i];
    if (slot.key == key) {
      return slot.value;
    }
    if (slot.key == kFree) {
      return kAbsent;
    }
  }
}

// ---------------------------------------------------------------------------------
// Matcher: building

namespace {

constexpr std::uint32_t kNone = IdTable::kAbsent;

// Where `id` stands in the sorted ids[begin, end), or kNone. Without branches on the
// data: the ids of a line are a random walk through the lists.
std::uint32_t Search(const std::vector<std::uint32_t>& ids, std::uint32_t begin, std::uint32_t end,
                     std::uint32_t id) {
  if (begin == end) {
    return kNone;
  }
  const std::uint32_t* base = ids.data() + begin;
  std::uint32_t count = end - begin;
  while (count > 1) {
    const std::uint32_t half = count / 2;
    base = base[half] <= id ? base + half : base;
    count -= half;
  }
  return *base == id ? static_cast<std::uint32_t>(base - ids.data()) : kNone;
}

}  // namespace

void Matcher::Builder::Add(const StringList& entry) {
  const std::uint32_t a = Intern(entry.str1, kFirst);
  const std::uint32_t b = Intern(entry.str2, kSecond);
  const std::uint32_t c = Intern(entry.str3, kThird);
  const std::uint32_t pair =
      pairs_.Insert(Key(a, b), static_cast<std::uint32_t>(pair_tokens_.size()));
  if (pair == pair_tokens_.size()) {
    pair_tokens_.emplace_back(a, b);
    thirds_.emplace_back();
  }
  thirds_[pair].push_back(c);
}

std::uint32_t Matcher::Builder::Intern(const std::string& token, std::uint8_t role) {
  auto found = ids_.find(token);
  if (found == ids_.end()) {
    found = ids_.emplace(token, static_cast<std::uint32_t>(tokens_.size())).first;
    tokens_.push_back(token);
    roles_.push_back(0);
  }
  roles_[found->second] |= role;
  return found->second;
}

Matcher::Matcher(const PictureList& list, const MatcherTuning& tuning)
    : Matcher(
          [&list] {
            Builder builder;
            for (const StringList& entry : list) {
              builder.Add(entry);
            }
            return builder;
          }(),
          tuning) {}

// Sorted id lists up to tuning.search_limit long are searched by bisection, longer
// ones through a hash table: a bounded number of steps either way.
Matcher::Matcher(Builder&& builder, const MatcherTuning& tuning)
    : roles_(std::move(builder.roles_)),
      pairs_(std::move(builder.pairs_)),
      search_limit_(tuning.search_limit) {
  const std::vector<std::string> tokens = std::move(builder.tokens_);
  auto& thirds = builder.thirds_;
  const auto& pair_tokens = builder.pair_tokens_;
  builder.ids_.clear();

  // Keep each pair's thirds once.
  third_begin_.reserve(thirds.size() + 1);
  for (auto& list_of_thirds : thirds) {
    std::sort(list_of_thirds.begin(), list_of_thirds.end());
    list_of_thirds.erase(std::unique(list_of_thirds.begin(), list_of_thirds.end()),
                         list_of_thirds.end());
    const std::uint32_t pair = static_cast<std::uint32_t>(third_begin_.size());
    third_begin_.push_back(static_cast<std::uint32_t>(pair_thirds_.size()));
    pair_thirds_.insert(pair_thirds_.end(), list_of_thirds.begin(), list_of_thirds.end());
    if (list_of_thirds.size() > search_limit_) {
      for (std::uint32_t c : list_of_thirds) {
        triples_.Insert(Key(pair, c), 0);
      }
    }
  }
  third_begin_.push_back(static_cast<std::uint32_t>(pair_thirds_.size()));

  // The pairs of each first token, for lines in which few tokens occur.
  std::vector<std::uint32_t> count(tokens.size() + 1, 0);
  for (const auto& [a, b] : pair_tokens) {
    ++count[a + 1];
  }
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    count[t + 1] += count[t];
  }
  second_begin_ = count;
  seconds_.resize(pair_tokens.size());
  second_pairs_.resize(pair_tokens.size());
  // Pairs sorted by (first, second), so that each first token's seconds are sorted.
  std::vector<std::uint32_t> by_tokens(pair_tokens.size());
  for (std::uint32_t pair = 0; pair < pair_tokens.size(); ++pair) {
    by_tokens[pair] = pair;
  }
  std::sort(by_tokens.begin(), by_tokens.end(),
            [&](std::uint32_t x, std::uint32_t y) { return pair_tokens[x] < pair_tokens[y]; });
  for (std::uint32_t pair : by_tokens) {
    std::uint32_t slot = count[pair_tokens[pair].first]++;
    seconds_[slot] = pair_tokens[pair].second;
    second_pairs_[slot] = pair;
  }

  for (std::uint32_t t = 0; t < tokens.size(); ++t) {
    if (tokens[t].empty()) {
      empty_token_ = t;
    }
  }
  BuildGrids(tokens.size(), tuning.grid_bytes);
  BuildAutomaton(tokens, tuning.dense_cells);

  seen_.assign(tokens.size(), 0);
  first_.assign(tokens.size(), 0);
  last_.assign(tokens.size(), 0);
  head_.assign(tokens.size(), kNone);
  tail_.assign(tokens.size(), kNone);
}

void Matcher::BuildGrids(std::size_t token_count, std::size_t grid_bytes) {
  // Dense numbers for the tokens of each field.
  std::uint32_t firsts = 0, seconds = 0, thirds = 0;
  first_index_.assign(token_count, kNone);
  second_index_.assign(token_count, kNone);
  third_index_.assign(token_count, kNone);
  for (std::size_t t = 0; t < token_count; ++t) {
    if (roles_[t] & kFirst) {
      first_index_[t] = firsts++;
    }
    if (roles_[t] & kSecond) {
      second_index_[t] = seconds++;
    }
    if (roles_[t] & kThird) {
      third_index_[t] = thirds++;
    }
  }
  const std::size_t pairs = third_begin_.size() - 1;
  if (std::size_t{firsts} * seconds * sizeof(std::uint32_t) <= grid_bytes) {
    second_stride_ = seconds;
    pair_grid_.assign(std::size_t{firsts} * seconds, kNone);
    for (std::uint32_t a = 0; a < token_count; ++a) {
      for (std::uint32_t k = second_begin_[a]; k < second_begin_[a + 1]; ++k) {
        pair_grid_[std::size_t{first_index_[a]} * seconds + second_index_[seconds_[k]]] =
            second_pairs_[k];
      }
    }
  }
  const std::size_t words = (std::size_t{thirds} + 63) / 64;
  if (pairs * words * sizeof(std::uint64_t) <= grid_bytes) {
    third_words_ = words;
    third_bits_.assign(pairs * words, 0);
    for (std::size_t pair = 0; pair < pairs; ++pair) {
      for (std::uint32_t i = third_begin_[pair]; i < third_begin_[pair + 1]; ++i) {
        const std::uint32_t bit = third_index_[pair_thirds_[i]];
        third_bits_[pair * words + bit / 64] |= std::uint64_t{1} << (bit % 64);
      }
    }
  }
}

void Matcher::BuildAutomaton(const std::vector<std::string>& tokens, std::size_t dense_cells) {
  // The trie, with nodes numbered as they are made, and its edges.
  struct Edge {
    std::uint32_t parent;
    unsigned char byte;
    std::uint32_t child;
  };
  std::vector<std::uint32_t> node_token{kNone};
  std::vector<Edge> edges;
  IdTable trie;
  bool used[256] = {};
  for (std::uint32_t t = 0; t < tokens.size(); ++t) {
    std::uint32_t state = 0;
    for (char ch : tokens[t]) {
      unsigned char byte = static_cast<unsigned char>(ch);
      used[byte] = true;
      std::uint32_t next = static_cast<std::uint32_t>(node_token.size());
      std::uint32_t child = trie.Insert(Key(state, byte), next);
      if (child == next) {
        node_token.push_back(kNone);
        edges.push_back({state, byte, child});
      }
      state = child;
    }
    if (state != 0) {
      node_token[state] = t;  // the empty token is decided without the automaton
    }
  }
  trie = IdTable();
  token_length_.resize(tokens.size());
  for (std::uint32_t t = 0; t < tokens.size(); ++t) {
    token_length_[t] = static_cast<std::uint32_t>(tokens[t].size());
  }

  // Bytes that no token holds share class 0; the others get a class each.
  byte_class_.assign(256, 0);
  unsigned classes = 1;
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (used[byte]) {
      byte_class_[byte] = static_cast<std::uint8_t>(classes++);
    }
  }
  row_shift_ = 0;
  while ((1u << row_shift_) < classes) {
    ++row_shift_;
  }

  // Breadth-first numbering: a state's failure target comes before it, the children of
  // a state are consecutive and sorted by byte, and the shallow states, which take most
  // steps, form the dense prefix.
  std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
    return x.parent != y.parent ? x.parent < y.parent : x.byte < y.byte;
  });
  const std::size_t states = node_token.size();
  std::vector<std::uint32_t> edges_from(states + 1, 0);
  for (const Edge& e : edges) {
    ++edges_from[e.parent + 1];
  }
  for (std::size_t s = 0; s < states; ++s) {
    edges_from[s + 1] += edges_from[s];
  }
  std::vector<std::uint32_t> order{0};
  std::vector<std::uint32_t> depth{0};
  order.reserve(states);
  child_begin_.assign(states + 1, 0);
  child_byte_.assign(states, 0);
  for (std::size_t i = 0; i < order.size(); ++i) {
    child_begin_[i] = static_cast<std::uint32_t>(order.size());
    for (std::uint32_t k = edges_from[order[i]]; k < edges_from[order[i] + 1]; ++k) {
      child_byte_[order.size()] = edges[k].byte;
      depth.push_back(depth[i] + 1);
      order.push_back(edges[k].child);
    }
  }
  child_begin_[states] = static_cast<std::uint32_t>(states);
  token_of_.assign(states, kNone);
  for (std::size_t s = 0; s < states; ++s) {
    token_of_[s] = node_token[order[s]];
  }

  // Dense states: as many of the shallowest as the cell budget allows, cut between two
  // depths so that every dense state's failure target, which is shallower, is dense.
  const std::size_t row = std::size_t{1} << row_shift_;
  std::size_t dense = std::min(states, std::max<std::size_t>(1, dense_cells / row));
  while (dense < states && dense > 1 && depth[dense] == depth[dense - 1]) {
    --dense;
  }
  dense_count_ = static_cast<std::uint32_t>(dense);
  rows_.assign(dense * row, 0);

  fail_.assign(states, 0);
  output_.assign(states, kNone);
  for (std::uint32_t s = 0; s < states; ++s) {
    const std::uint32_t f = fail_[s];
    output_[s] = token_of_[s] != kNone ? s : (s == 0 ? kNone : output_[f]);
    if (s < dense) {
      std::uint32_t* cells = &rows_[std::size_t{s} << row_shift_];
      if (s != 0) {
        std::memcpy(cells, &rows_[std::size_t{f} << row_shift_], row * sizeof(std::uint32_t));
      }
      for (std::uint32_t child = child_begin_[s]; child < child_begin_[s + 1]; ++child) {
        cells[byte_class_[child_byte_[child]]] = child;
      }
    }
    // A child's failure target: where the parent's failure target goes on that byte.
    for (std::uint32_t child = child_begin_[s]; child < child_begin_[s + 1]; ++child) {
      fail_[child] = s == 0 ? 0 : Step(f, child_byte_[child]);
    }
  }
  if (states <= 0x10000) {
    short_rows_.assign(rows_.begin(), rows_.end());
    rows_ = std::vector<std::uint32_t>();
  }
}

// ---------------------------------------------------------------------------------
// Matcher: deciding

std::uint32_t Matcher::Step(std::uint32_t state, unsigned char byte) const {
  while (state >= dense_count_) {
    const unsigned char* begin = &child_byte_[child_begin_[state]];
    const unsigned char* end = &child_byte_[0] + child_begin_[state + 1];
    const unsigned char* found = std::lower_bound(begin, end, byte);
    if (found != end && *found == byte) {
      return static_cast<std::uint32_t>(found - &child_byte_[0]);
    }
    state = fail_[state];
  }
  const std::size_t cell = (std::size_t{state} << row_shift_) | byte_class_[byte];
  return short_rows_.empty() ? rows_[cell] : short_rows_[cell];
}

void Matcher::Record(std::uint32_t token, std::size_t start) const {
  std::uint32_t index = static_cast<std::uint32_t>(occurrences_.size());
  occurrences_.push_back({start, kNone});
  if (seen_[token] != epoch_) {
    seen_[token] = epoch_;
    first_[token] = start;
    head_[token] = index;
    present_.push_back(token);
  } else {
    occurrences_[tail_[token]].next = index;
  }
  last_[token] = start;
  tail_[token] = index;
}

void Matcher::FindTokens(std::string_view line) const {
  if (!short_rows_.empty()) {
    FindTokens(short_rows_.data(), line);
  } else {
    FindTokens(rows_.data(), line);
  }
}

template <typename Cell>
void Matcher::FindTokens(const Cell* rows, std::string_view line) const {
  // Locals, so that the stores of Record do not make the compiler load them anew at
  // every byte.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t size = line.size();
  const std::uint8_t* const byte_class = byte_class_.data();
  const std::uint32_t* const output = output_.data();
  const std::uint32_t dense = dense_count_;
  const unsigned shift = row_shift_;
  std::uint32_t state = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // The dense rows take nearly every step; the call is for deep states of big lists.
    state = state < dense ? rows[(std::size_t{state} << shift) | byte_class[bytes[i]]]
                          : Step(state, bytes[i]);
    for (std::uint32_t o = output[state]; o != kNone; o = output[fail_[o]]) {
      std::uint32_t token = token_of_[o];
      Record(token, i + 1 - token_length_[token]);
    }
  }
}

std::size_t Matcher::NextStart(std::uint32_t token, std::size_t position, std::size_t size) const {
  if (token == empty_token_) {
    // The empty token occurs at every position up to and including the end.
    return position + 1 <= size ? position + 1 : std::string_view::npos;
  }
  for (std::uint32_t i = head_[token]; i != kNone; i = occurrences_[i].next) {
    if (occurrences_[i].start > position) {
      return occurrences_[i].start;
    }
  }
  return std::string_view::npos;
}

bool Matcher::AnyThird(std::uint32_t pair, std::size_t after) const {
  if (!third_bits_.empty()) {
    const std::uint64_t* bits = &third_bits_[pair * third_words_];
    for (std::uint32_t c : present_) {
      const std::uint32_t bit = third_index_[c];
      if (bit != kNone && last_[c] > after && (bits[bit / 64] >> (bit % 64) & 1)) {
        return true;
      }
    }
    return false;
  }
  const std::uint32_t begin = third_begin_[pair];
  const std::uint32_t end = third_begin_[pair + 1];
  if (end - begin <= present_.size()) {
    for (std::uint32_t i = begin; i < end; ++i) {
      std::uint32_t c = pair_thirds_[i];
      if (Present(c) && last_[c] > after) {
        return true;
      }
    }
    return false;
  }
  const bool search = end - begin <= search_limit_;
  for (std::uint32_t c : present_) {
    if ((roles_[c] & kThird) && last_[c] > after &&
        (search ? Search(pair_thirds_, begin, end, c) : triples_.Find(Key(pair, c))) != kNone) {
      return true;
    }
  }
  return false;
}

bool Matcher::Decide(std::string_view line) const {
  if (++epoch_ == 0) {
    // The stamps wrapped around: forget them all once.
    std::fill(seen_.begin(), seen_.end(), 0);
    epoch_ = 1;
  }
  present_.clear();
  occurrences_.clear();
  if (empty_token_ != kNone) {
    seen_[empty_token_] = epoch_;
    first_[empty_token_] = 0;
    last_[empty_token_] = line.size();
    present_.push_back(empty_token_);
  }
  FindTokens(line);

  // An entry matches when str1 starts at p, str2 at some q > p and str3 at some r > q.
  // The first start of str1 and the first start of str2 after it are the best choices,
  // and str3 then only needs its last start to lie after q.
  for (std::size_t i = 0; i < present_.size(); ++i) {
    const std::uint32_t a = present_[i];
    if (!(roles_[a] & kFirst)) {
      continue;
    }
    const std::size_t p = first_[a];
    const std::uint32_t begin = second_begin_[a];
    const std::uint32_t end = second_begin_[a + 1];
    auto try_pair = [&](std::uint32_t b, std::uint32_t pair) {
      std::size_t q = NextStart(b, p, line.size());
      return q != std::string_view::npos && AnyThird(pair, q);
    };
    if (!pair_grid_.empty()) {
      const std::uint32_t* row = &pair_grid_[std::size_t{first_index_[a]} * second_stride_];
      for (std::uint32_t b : present_) {
        const std::uint32_t column = second_index_[b];
        if (column != kNone && row[column] != kNone && try_pair(b, row[column])) {
          return true;
        }
      }
    } else if (end - begin <= present_.size()) {
      for (std::uint32_t k = begin; k < end; ++k) {
        if (Present(seconds_[k]) && try_pair(seconds_[k], second_pairs_[k])) {
          return true;
        }
      }
    } else {
      const bool search = end - begin <= search_limit_;
      for (std::uint32_t b : present_) {
        if (!(roles_[b] & kSecond)) {
          continue;
        }
        std::uint32_t pair = kNone;
        if (search) {
          std::uint32_t k = Search(seconds_, begin, end, b);
          pair = k == kNone ? kNone : second_pairs_[k];
        } else {
          pair = pairs_.Find(Key(a, b));
        }
        if (pair != kNone && try_pair(b, pair)) {
          return true;
        }
      }
    }
  }
  return false;
}

namespace {

std::uint64_t HashLine(std::string_view line) {
  const char* const data = line.data();
  const std::size_t size = line.size();
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ size;
  std::uint64_t word;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    // The multiplications do not wait for each other; only a rotation and an xor link
    // one word to the next.
    std::memcpy(&word, data + i, 8);
    h = (h << 23 | h >> 41) ^ (word * 0xff51afd7ed558ccdULL);
  }
  if (i < size) {
    // The last eight bytes, overlapping the words before when the line is long enough:
    // a fixed-size copy instead of a call.
    word = 0;
    if (size >= 8) {
      std::memcpy(&word, data + size - 8, 8);
    } else {
      for (std::size_t k = 0; k < size; ++k) {
        word = word << 8 | static_cast<unsigned char>(data[k]);
      }
    }
    h ^= word;
  }
  return Mix(h);
}

}  // namespace

namespace {

bool Holds(const Matcher::CacheSlot& slot, std::string_view line, std::uint64_t hash) {
  return slot.hash == hash && slot.size == line.size() + 1 &&
         std::memcmp(slot.bytes, line.data(), line.size()) == 0;
}

void Put(Matcher::CacheSlot& slot, std::string_view line, std::uint64_t hash, bool result) {
  slot.hash = hash;
  slot.size = static_cast<std::uint16_t>(line.size() + 1);
  slot.result = result;
  std::memcpy(slot.bytes, line.data(), line.size());
}

}  // namespace

bool Matcher::Matches(std::string_view line) const {
  if (line.size() > kCachedLineLimit) {
    return Decide(line);
  }
  if (cache_.empty()) {
    cache_.resize(kCacheSlots);
  }
  // A newer line takes the slot of an older one: lines come back soon or hardly ever.
  // A larger table would keep a few more of them but cost a trip to main memory on
  // every lookup.
  const std::uint64_t hash = HashLine(line);
  CacheSlot& slot = cache_[hash & (kCacheSlots - 1)];
  if (Holds(slot, line, hash)) {
    return slot.result;
  }
  const bool result = Decide(line);
  Put(slot, line, hash, result);
  return result;
}

}  // namespace check
