// Windows file names (see windows_names.h): validity, and pattern matching,
// where the pattern is turned into tokens with the search's special
// meanings and matched by a dynamic-programming pass over the name.
#include "platform/windows_names.h"

#include <algorithm>

#include <vector>

namespace kavrel::platform {

namespace {

enum class Token : unsigned char {
  kLiteral,  // one character, folded
  kAnyRun,   // '*'
  kRunToDot, // '*' before '.': any run not past the name's last dot
  kOne,      // '?': one character but '.', or nothing before a dot or the end
  kDot,      // '.' before '*', '?' or the end: a dot, or the end of the name
};

struct Item {
  Token token;
  unsigned char c;
};

unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

std::vector<Item> Tokens(std::string_view p) {
  std::vector<Item> items;
  items.reserve(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    char next = i + 1 < p.size() ? p[i + 1] : 0;
    if (c == '*') items.push_back({next == '.' ? Token::kRunToDot : Token::kAnyRun, 0});
    else if (c == '?') items.push_back({Token::kOne, 0});
    else if (c == '.' && (next == '*' || next == '?' || i + 1 == p.size())) items.push_back({Token::kDot, 0});
    else items.push_back({Token::kLiteral, Fold(c)});
  }
  return items;
}

}  // namespace

bool HasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool ValidWindowsName(std::string_view name, bool pattern) {
  if (name.empty() || name.size() > kMaxWindowsName) return false;
  size_t lastPart = name.find_last_of("\\/");
  lastPart = lastPart == std::string_view::npos ? 0 : lastPart + 1;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 32 || c == '<' || c == '>' || c == '"' || c == '|') return false;
    if (c == ':' && !(i == 1 && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z'))) return false;
    if ((c == '*' || c == '?') && (!pattern || i < lastPart)) return false;
  }
  return true;
}

bool MatchesWindowsPattern(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  std::vector<Item> items = Tokens(pattern);
  const size_t n = name.size();
  const size_t lastDot = name.rfind('.');
  // state[j]: the tokens before the current one can match name[0, j).
  std::vector<char> state(n + 1, 0), next(n + 1, 0);
  state[0] = 1;
  for (const Item& item : items) {
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (size_t j = 0; j <= n; ++j) {
      if (!state[j]) continue;
      switch (item.token) {
        case Token::kLiteral:
          if (j < n && Fold(static_cast<unsigned char>(name[j])) == item.c) next[j + 1] = 1;
          break;
        case Token::kAnyRun:
          for (size_t k = j; k <= n && !next[k]; ++k) next[k] = 1;
          break;
        case Token::kRunToDot: {
          size_t limit = lastDot == std::string_view::npos ? n : lastDot;
          if (j > limit) {
            next[j] = 1;  // already past the last dot: matches nothing more
          } else {
            for (size_t k = j; k <= limit && !next[k]; ++k) next[k] = 1;
          }
          break;
        }
        case Token::kOne:
          if (j < n && name[j] != '.') next[j + 1] = 1;
          if (j == n || name[j] == '.') next[j] = 1;
          break;
        case Token::kDot:
          if (j < n && name[j] == '.') next[j + 1] = 1;
          if (j == n) next[j] = 1;
          break;
      }
    }
    for (size_t j = 0; j <= n; ++j) any |= next[j] != 0;
    if (!any) return false;
    state.swap(next);
  }
  return state[n] != 0;
}

}  // namespace kavrel::platform
