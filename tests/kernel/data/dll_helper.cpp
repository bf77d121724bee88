// A small library for the DLL tests: functions of 0, 2 and 20 parameters,
// one that fills a string, one that changes the text it gets, and one that
// faults.
#include <string.h>

extern "C" {

int Answer(void) { return 42; }

int Subtract(int a, int b) { return a - b; }

// Each argument weighted by its position, so that order and count show.
int Weighted(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9, int a10, int a11, int a12,
             int a13, int a14, int a15, int a16, int a17, int a18, int a19, int a20) {
  int v[20] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20};
  int sum = 0;
  for (int i = 0; i < 20; ++i) sum += (i + 1) * v[i];
  return sum;
}

int Fill(char* text) {
  strcpy(text, "filled in");
  return (int)strlen(text);
}

// Writes into the text it was given and reports its length.
int Shout(char* text) {
  for (char* p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 32);
  return (int)strlen(text);
}

int Crash(void) {
  volatile int* nowhere = (int*)16;
  return *nowhere;
}

}  // extern "C"
