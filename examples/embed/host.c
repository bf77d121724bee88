/* host.c - a small host program of the Kavrel runtime.  It checks that the
 * library it runs with fits the header it was compiled against, gives a PAR
 * script a word to work with, runs it and reads back what it left.
 *
 *   cc host.c $(pkg-config --cflags --libs kavrel) -o host && ./host greet.par
 */
#include <stdio.h>

#include "kavrel.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE.par\n", argv[0]);
    return 2;
  }
  /* Same major number (and, before 1.0, the same minor): same interface. */
  int32_t version = KavrelVersion();
  if ((version >> 8) != (KAVREL_VERSION >> 8)) {
    fprintf(stderr, "built for Kavrel %d.%d, running with %d.%d\n", KAVREL_VERSION_MAJOR, KAVREL_VERSION_MINOR,
            (int)(version >> 16), (int)((version >> 8) & 0xFF));
    return 1;
  }
  printf("Kavrel %d.%d.%d\n", (int)(version >> 16), (int)((version >> 8) & 0xFF), (int)(version & 0xFF));

  /* The script sees these as ARG 0 and ARG 1 (and ARGC 2). */
  const char *args[] = {argv[0], "embedded"};
  KavrelSetArguments(2, args);
  /* Runs the file in a task of its own without windows; script errors are
     printed to standard output and end the run. */
  if (!KavrelExecute(argv[1], 1)) {
    fprintf(stderr, "%s did not run to its end\n", argv[1]);
    return 3;
  }
  return 0;
}
