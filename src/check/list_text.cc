#include "check/list_text.h"

#include <string_view>

#include "check/byte_search.h"
#include "check/picture_list.h"

namespace check {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kEndOfText = '\x1a';

}  // namespace

std::size_t JoinWatch::Read(char* buffer, std::size_t size) {
  const std::size_t got = file_.Read(buffer, size);
  if (ended_) {
    return got;
  }
  std::string_view bytes(buffer, got);
  const std::size_t end = byte_search::Find(bytes, kEndOfText);
  if (end != std::string_view::npos) {
    bytes = bytes.substr(0, end);
    ended_ = true;
  }
  // The text between the CRs moves the count on; only the byte after a run of CRs
  // can make a join.
  while (!bytes.empty()) {
    const std::size_t cr = byte_search::Find(bytes, kCarriageReturn);
    const std::size_t run = cr == std::string_view::npos ? bytes.size() : cr;
    if (run != 0) {
      if (in_carriage_returns_ && bytes[0] != '\n' && !IsListWhitespace(before_) &&
          !IsListWhitespace(bytes[0])) {
        joins_.push_back(text_at_);
      }
      in_carriage_returns_ = false;
      before_ = bytes[run - 1];
      text_at_ += run;
    }
    if (cr == std::string_view::npos) {
      break;
    }
    in_carriage_returns_ = true;
    bytes.remove_prefix(cr + 1);
  }
  return got;
}

ListText ReadListText(ByteSource& file) {
  ListText list;
  JoinWatch watch(file);
  SavedEncodingTest encoding;
  TextReader text(watch, &encoding);
  for (std::string_view chunk = text.Available(); !chunk.empty(); chunk = text.Available()) {
    // The reader leaves a CR only before an LF: the text keeps none.
    std::string_view bytes = chunk;
    for (std::size_t cr; (cr = byte_search::Find(bytes, kCarriageReturn)) != std::string_view::npos;
         bytes.remove_prefix(cr + 1)) {
      list.text.append(bytes.data(), cr);
    }
    list.text.append(bytes.data(), bytes.size());
    text.Skip(chunk.size());
  }
  list.joins = watch.joins();
  list.faulted = text.faulted();
  list.encoding = encoding.result();
  return list;
}

}  // namespace check
