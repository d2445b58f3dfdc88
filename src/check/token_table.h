// The distinct tokens of a list, numbered in the order they were first met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace check {

/// Distinct byte strings, each under an id from 0 up, kept in one block of bytes: about
/// the token's bytes plus twelve bytes (on 64-bit builds twenty) per distinct token.
/// The empty string is a token like any other.
class TokenTable {
 public:
  /// The id of `token`, adding it with the next free id when it is new.
  std::uint32_t Intern(std::string_view token);

  /// The number of distinct tokens; ids run from 0 to size() - 1.
  std::uint32_t size() const { return static_cast<std::uint32_t>(starts_.size() - 1); }

  /// The bytes of token `id`; valid while the table lives and takes no new token.
  std::string_view operator[](std::uint32_t id) const {
    return std::string_view(bytes_.data() + starts_[id], starts_[id + 1] - starts_[id]);
  }

  /// The bytes of all tokens together.
  std::size_t byte_count() const { return bytes_.size(); }

 private:
  static constexpr std::uint32_t kFree = 0;  // slots hold id + 1
  std::size_t Slot(std::string_view token) const;
  void Grow();

  std::string bytes_;
  std::vector<std::size_t> starts_{0};  // token id's bytes: [starts_[id], starts_[id + 1])
  std::vector<std::uint32_t> slots_;    // open addressing by the token's hash
};

}  // namespace check
