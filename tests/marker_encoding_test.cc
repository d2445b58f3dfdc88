/*
 * Checks the incremental search for a display marker in UTF-8 or UTF-16 text against a plain
 * std::string::find over the whole text. A text is cut into pieces and fed in order to one search
 * object, which must give the same answer wherever the cuts fall. A hand-written table first pins
 * down both the search and the plain reading. The later tests then take their expected answers
 * from the plain reading, over single cuts, random mixes and dense near misses.
 */
#include "check/marker_encoding.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace {

using check::MarkerEncoding;

// Copied into strings so that the tests can join and cut them. The cases below count on nine bytes
// for this form and six for each UTF-16 form.
const std::string kUtf8(check::kUtf8DisplayMarker);
const std::string kLe(check::kUtf16LeDisplayMarker);
const std::string kBe(check::kUtf16BeDisplayMarker);

// `text` fed in pieces of `piece` bytes.
MarkerEncoding Found(std::string_view text, std::size_t piece) {
  check::MarkerEncodingSearch search;
  // `piece` must be at least 1, or the loop would never advance. substr shortens the last piece,
  // and an empty text feeds nothing at all.
  for (std::size_t at = 0; at < text.size(); at += piece) {
    search.Feed(text.substr(at, piece));
  }
  return search.found();
}

// The same rule read plainly: the whole text at once, std::string::find.
MarkerEncoding Plain(const std::string& text) {
  // Looked for first, so UTF-8 wins wherever a UTF-16 form stands in the text.
  if (text.find(kUtf8) != std::string::npos) {
    return MarkerEncoding::kUtf8;
  }
  if (text.find(kLe) != std::string::npos || text.find(kBe) != std::string::npos) {
    return MarkerEncoding::kUtf16;
  }
  return MarkerEncoding::kNone;
}

TEST(MarkerEncodingSearch, FindsEachFormWherePiecesAreCut) {
  const std::string pad(40, 'x');  // puts the forms inside and across blocks of sixteen
  struct {
    const char* what;
    std::string text;
    MarkerEncoding found;
  } cases[] = {
      {"nothing", "", MarkerEncoding::kNone},
      {"Shift-JIS キャラ", pad + "\x83\x4C\x83\x83\x83\x89" + pad, MarkerEncoding::kNone},
      {"UTF-8", pad + kUtf8 + pad, MarkerEncoding::kUtf8},
      {"UTF-8 at the very start and end", kUtf8 + pad + kUtf8, MarkerEncoding::kUtf8},
      {"UTF-8 alone", kUtf8, MarkerEncoding::kUtf8},
      {"UTF-16 LE alone", kLe, MarkerEncoding::kUtf16},
      {"UTF-16 BE alone", kBe, MarkerEncoding::kUtf16},
      {"UTF-16 LE", pad + kLe + pad, MarkerEncoding::kUtf16},
      {"UTF-16 BE", pad + kBe + pad, MarkerEncoding::kUtf16},
      {"UTF-8 wins over an earlier UTF-16", kLe + pad + kUtf8, MarkerEncoding::kUtf8},
      {"UTF-8 wins over a later UTF-16", kUtf8 + pad + kBe, MarkerEncoding::kUtf8},
      {"zero bytes around it count for nothing", std::string(20, '\0') + kUtf8,
       MarkerEncoding::kUtf8},
      {"UTF-8 without its last byte", pad + kUtf8.substr(0, 8), MarkerEncoding::kNone},
      {"UTF-8 without its first byte", kUtf8.substr(1) + pad, MarkerEncoding::kNone},
      {"UTF-8 with a byte between", kUtf8.substr(0, 4) + "x" + kUtf8.substr(4),
       MarkerEncoding::kNone},
      {"UTF-16 LE without its first byte", kLe.substr(1), MarkerEncoding::kNone},
      {"UTF-16 BE without its last byte", pad + kBe.substr(0, 5), MarkerEncoding::kNone},
      {"the anchors alone", pad + "\xE3\x82\xAD" + pad + "\xE3\x30\xE9" + pad,
       MarkerEncoding::kNone},
      {"ゅ, E3 in Shift-JIS, many times", std::string(200, '\x82') + "\xE3\x82\xE3\x82\xAD",
       MarkerEncoding::kNone},
  };
  for (const auto& c : cases) {
    // The plain reading is held to the table too, since the other tests use it as their measure.
    EXPECT_EQ(Plain(c.text), c.found) << c.what;
    // Runs to one past the size, so that the empty text still gets a round and the longest pieces
    // hold the whole text.
    for (std::size_t piece = 1; piece <= c.text.size() + 1; ++piece) {
      ASSERT_EQ(Found(c.text, piece), c.found) << c.what << ", piece " << piece;
    }
  }
}

// A form cut at each of its own bytes, after a first piece of every length.
TEST(MarkerEncodingSearch, FindsAFormAcrossOnePieceEdge) {
  for (const std::string& form : {kUtf8, kLe, kBe}) {
    for (std::size_t before = 0; before < 40; ++before) {
      const std::string text = std::string(before, 'x') + form + "yy";
      // Cuts at 0 and at the end make one of the two pieces empty. With `before` at 3 and the
      // nine-byte form, cuts 4 to 11 fall inside the form.
      for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        check::MarkerEncodingSearch search;
        search.Feed(std::string_view(text).substr(0, cut));
        search.Feed(std::string_view(text).substr(cut));
        ASSERT_EQ(search.found(), Plain(form)) << form.size() << " " << before << " " << cut;
      }
    }
  }
}

TEST(MarkerEncodingSearch, AgreesWithAPlainSearchOnRandomTexts) {
  // Halves of the forms, and their bytes: whole forms arise now and then, near misses often.
  const std::string pieces[] = {kUtf8.substr(0, 3),
                                kUtf8.substr(3),
                                kLe.substr(0, 4),
                                kLe.substr(4),
                                kBe.substr(0, 3),
                                kBe.substr(3),
                                "\xE3",
                                "\x30",
                                "\x82",
                                "\xAD",
                                "\xE9",
                                "x"};
  // Indexed by the enumerator's value, so the three outcomes must be numbered 0 to 2.
  int found[3] = {};
  // A fixed seed, so that a failing round comes up again when the test is rerun.
  std::mt19937 random(14);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = std::uniform_int_distribution<int>(0, 30)(random); i > 0; --i) {
      text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
    }
    // At most 30 parts of up to six bytes make 180 bytes, so 1000 feeds the text whole.
    for (std::size_t piece : {1, 2, 3, 7, 8, 9, 16, 17, 1000}) {
      ASSERT_EQ(Found(text, piece), Plain(text)) << "round " << round << ", piece " << piece;
    }
    ++found[static_cast<int>(Plain(text))];
  }
  // Each outcome came up often enough for the comparison to mean something.
  for (int count : found) {
    EXPECT_GT(count, 100);
  }
}

// Text that is nothing but anchors and near misses of each form, where every block is
// tested for whole forms, with one form placed at each offset and cut at block-sized
// piece edges.
TEST(MarkerEncodingSearch, FindsTheOneFormAmongDenseAnchors) {
  const std::string fillers[] = {"\xE3\x82\xAD",           "\xE3\x30\xE9",
                                 kUtf8.substr(0, 8) + "x", "y" + kLe.substr(1),
                                 kBe.substr(0, 5) + "z",   kLe.substr(0, 5) + "\xE3\x30\xE9"};
  for (const std::string& filler : fillers) {
    std::string dense;
    while (dense.size() < 80) {
      dense += filler;
    }
    // The filler must hold no form by itself, even across its repeats, or the placed form would
    // not be what decides.
    ASSERT_EQ(Plain(dense + dense), MarkerEncoding::kNone) << filler;
    for (const std::string& form : {kUtf8, kLe, kBe}) {
      for (std::size_t at = 0; at <= dense.size(); ++at) {
        const std::string text = dense.substr(0, at) + form + dense.substr(at);
        for (std::size_t piece : {7, 16, 24, 25, 31, 1000}) {
          // Compared with the whole text's answer, not the form's, as the filler's cut halves now
          // touch the form.
          ASSERT_EQ(Found(text, piece), Plain(text))
              << form.size() << " at " << at << ", piece " << piece << ", filler " << filler.size();
        }
      }
    }
  }
}

}  // namespace
