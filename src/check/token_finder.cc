// Stand-in: every query is a plain search of the line.
#include "check/token_finder.h"

namespace check {

TokenFinder::TokenFinder(const TokenTable& tokens, const FinderTuning&) : tokens_(tokens) {
  candidates_.reserve(tokens.size());
}

// Here the candidates are exact and in ascending id order. An empty token is one for every line,
// since find returns 0 even in an empty line.
void TokenFinder::Scan(std::string_view line) {
  line_ = line;
  candidates_.clear();
  for (std::uint32_t id = 0; id < tokens_.size(); ++id) {
    if (line.find(tokens_[id]) != npos) {
      candidates_.push_back(id);
    }
  }
}

std::size_t TokenFinder::First(std::uint32_t id) { return line_.find(tokens_[id]); }

std::size_t TokenFinder::NextAfter(std::uint32_t id, std::size_t position) {
  // The size test also keeps npos + 1 from wrapping to 0 and restarting the search.
  return position >= line_.size() ? npos : line_.find(tokens_[id], position + 1);
}

bool TokenFinder::StartsAfter(std::uint32_t id, std::size_t position) {
  return NextAfter(id, position) != npos;
}

}  // namespace check
