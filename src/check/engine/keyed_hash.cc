#include "check/engine/keyed_hash.h"

#include <chrono>
#include <exception>
#include <random>

namespace check {

namespace {

// Words from the system's random source, or zeros when it has none to give.
void DrawRandomWords(std::size_t (&words)[2]) {
  try {
    std::random_device device;
    for (std::size_t& word : words) {
      for (std::size_t part = 0; part < sizeof(word); part += sizeof(unsigned)) {
        word = word << 16 << 16 | device();
      }
    }
  } catch (const std::exception&) {
    // No random source: the clock and the addresses below still differ from run to run.
  }
}

}  // namespace

HashKey NewHashKey() {
  std::size_t words[2] = {0, 0};
  DrawRandomWords(words);
  // What else differs between runs, hashed under the random words: the clocks, and
  // where the system placed the stack and the code.
  struct {
    long long steady;
    long long wall;
    const void* stack;
    HashKey (*code)();
  } seed = {std::chrono::steady_clock::now().time_since_epoch().count(),
            std::chrono::system_clock::now().time_since_epoch().count(), &words, &NewHashKey};
  const std::string_view seed_bytes(reinterpret_cast<const char*>(&seed), sizeof(seed));
  return HashKey{KeyedHash(seed_bytes, HashKey{words[0], words[1]}),
                 KeyedHash(seed_bytes, HashKey{words[1], ~words[0]})};
}

const HashKey& ProcessHashKey() {
  static const HashKey key = NewHashKey();
  return key;
}

}  // namespace check
