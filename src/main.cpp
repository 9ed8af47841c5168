#include <malloc.h>

#include "app/cli.h"

int main(int argc, char** argv) {
  // Answers and tool output are held whole up to 32 MB and then dropped.
  // Left to itself, glibc raises its mmap threshold after the first such
  // buffer is freed, and later ones come from a heap that keeps what it
  // grew to; with a fixed threshold every buffer of a megabyte or more goes
  // back to the system when it is freed (a run whose model sends 100 MB
  // answers: 114 MB peak before, 82 MB after).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  return zindra::runCli(argc, argv);
}
