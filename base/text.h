// Text helpers with the letter rules of the Windows Western code page that
// PAR applications were written in: upper and lower case, and the ordering
// comparison the system's string comparison operators use.
#pragma once

#include <cstdint>

namespace kavrel::base {

unsigned char UpperChar(unsigned char c);
unsigned char LowerChar(unsigned char c);
void UpperInPlace(char* s);
void LowerInPlace(char* s);

// Case-insensitive equality with UpperChar.
bool EqualNoCase(const char* a, const char* b);

// Locale-style ordering: punctuation before digits before letters; letters
// by their base letter first (case and accents ignored), then accents, then
// case (lower case first); finally by byte value.  Returns <0, 0, >0.
int CompareLocale(const char* a, const char* b);
// The ordering of the classic Windows string comparison (lstrcmp), used to
// sort string arrays: CompareLocale with the "word sort" rule on top, under
// which hyphens and apostrophes are passed over at first, so "co-op" sorts
// beside "coop"; strings equal without them then order by CompareLocale.
int CompareLocaleWords(const char* a, const char* b);

// Integer text rules of S2L and strtolong: blanks and '+' skipped, '$' hex,
// '-' negates the rest, '0' + digit decimal, "0b" binary, otherwise base
// detection ("0x" hex).  end receives the first unread character.
int32_t StrToLong(const char* text, const char** end);

}  // namespace kavrel::base
