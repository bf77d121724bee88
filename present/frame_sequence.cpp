// The frame-sequence language (see frame_sequence.h).  Values are kept in
// 64 bits and wrap to 32 on output, so no input can overflow; the list
// length is bounded before anything is emitted.
#include "present/frame_sequence.h"

#include <cctype>

namespace kavrel::present {

namespace {

// Turns the text into the list in one left-to-right pass. Run reads an optional repeat count and
// one item character, and the item's own number, if it takes one, follows. Emit, or Room and then
// Put, guards each addition, so an overlong list stops Run with false before that item adds
// anything. State carried between items is the current value and the pending dissolve flag.
class SequenceReader {
 public:
  SequenceReader(std::string_view text, int32_t base) : text_(text), base_(base), current_(base) {}

  bool Run() {
    while (pos_ < text_.size()) {
      int64_t repeat = 1;
      // The count belongs to the very next character, even one that is passed over: in "3 A" the
      // space uses up the 3 and A is emitted once. A count at the end of the text is dropped.
      if (std::isdigit(Peek())) repeat = Number();
      if (pos_ >= text_.size()) break;
      const char c = text_[pos_++];
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '@') {
        int64_t v = base_ + (c == '@' ? 0 : std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
        // A count of 0 emits nothing but still moves the current value, so with base 100 "0C2."
        // gives 103, 103.
        if (!Emit(v, repeat)) return false;
        current_ = v;
        continue;
      }
      switch (c) {
        case '#': {
          int64_t v = base_ + Number();
          if (!Emit(v, repeat)) return false;
          current_ = v;
          break;
        }
        case '=': {
          int64_t v = Number();
          if (!Emit(v, repeat)) return false;
          current_ = v;
          break;
        }
        case '.':
          if (!Emit(current_, repeat)) return false;
          break;
        case '+':
        case '-': {
          const int64_t step = c == '+' ? Number() : -Number();
          if (!Room(repeat)) return false;
          for (int64_t i = 0; i < repeat; ++i) {
            current_ = Wrap(current_ + step);
            Put(current_);
          }
          break;
        }
        case '>':
        case '<': {
          int64_t hold = Number();
          if (hold == 0) hold = 1;
          // hold is bounded first, so repeat * hold stays far below the 64-bit limit.
          if (repeat > 0 && (hold > static_cast<int64_t>(kMaxSequenceLength) || !Room(repeat * hold))) return false;
          const int64_t sign = c == '>' ? 1 : -1;
          for (int64_t i = 0; i < repeat; ++i)
            for (int64_t k = 0; k < hold; ++k) Put(current_ + sign * i);
          // Ends one step past the last value put: from 1, "3>2" gives 1, 1, 2, 2, 3, 3 and leaves
          // 4.
          current_ = Wrap(current_ + sign * repeat);
          break;
        }
        case '$': {
          const int64_t n = Number();
          if (n >= 1 && n <= 10) {
            if (!Room(1)) return false;
            Put(-n);
          }
          break;
        }
        case '&': flagNext_ = true; break;
        default: break;
      }
    }
    return true;
  }

  std::vector<int32_t> Take() { return std::move(list_); }

 private:
  int Peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : 0; }

  // A decimal number (0 when there are no digits), saturated so that a
  // long run of digits cannot overflow.
  int64_t Number() {
    int64_t n = 0;
    while (std::isdigit(Peek())) {
      n = n * 10 + (text_[pos_++] - '0');
      if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
    }
    return n;
  }

  static int64_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

  bool Room(int64_t more) const { return more <= static_cast<int64_t>(kMaxSequenceLength - list_.size()); }

  void Put(int64_t v) {
    int32_t value = static_cast<int32_t>(static_cast<uint32_t>(v));
    // Only one entry takes the flag: "&3A" marks the first of the three.
    if (flagNext_) {
      value |= kDissolveFlag;
      flagNext_ = false;
    }
    list_.push_back(value);
  }

  bool Emit(int64_t v, int64_t repeat) {
    if (!Room(repeat)) return false;
    for (int64_t i = 0; i < repeat; ++i) Put(v);
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int64_t base_, current_;
  bool flagNext_ = false;
  std::vector<int32_t> list_;
};

}  // namespace

std::optional<std::vector<int32_t>> BuildFrameSequence(std::string_view text, int32_t base) {
  SequenceReader reader(text, base);
  if (!reader.Run()) return std::nullopt;
  return reader.Take();
}

}  // namespace kavrel::present
