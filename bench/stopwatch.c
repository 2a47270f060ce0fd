/* stopwatch FILE LABEL COMMAND [ARG...]
 *
 * Runs COMMAND once and appends "LABEL WALL_US PEAK_RSS_KB STATUS CPU_US" to
 * FILE: the wall time from just before the start to the end of the process in
 * microseconds, the largest resident set of the process and of every process
 * it waited for (a script's psql and curl count too) in kilobytes, its exit
 * status (128 + signal when a signal ended it), and the processor time (user
 * and system) of the process and those it waited for in microseconds, which
 * other work on the machine disturbs less than the wall time. Exits with the
 * status.
 * Its own start-up is outside the measured time, so every program measured
 * pays the same fork and exec and nothing else. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long NowUs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: stopwatch FILE LABEL COMMAND [ARG...]\n");
    return 2;
  }
  /* Opened before the start, so a bad path costs no run. */
  FILE* out = fopen(argv[1], "a");
  if (out == NULL) {
    fprintf(stderr, "stopwatch: cannot open %s: %s\n", argv[1], strerror(errno));
    return 2;
  }

  long long start = NowUs();
  pid_t child = fork();
  if (child < 0) {
    fprintf(stderr, "stopwatch: fork: %s\n", strerror(errno));
    return 2;
  }
  if (child == 0) {
    execvp(argv[3], argv + 3);
    fprintf(stderr, "stopwatch: cannot run %s: %s\n", argv[3], strerror(errno));
    _exit(127);
  }

  int wstatus = 0;
  struct rusage usage;
  while (wait4(child, &wstatus, 0, &usage) < 0) {
    if (errno != EINTR) {
      fprintf(stderr, "stopwatch: wait4: %s\n", strerror(errno));
      return 2;
    }
  }
  long long wall = NowUs() - start;

  int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  long long cpu = (long long)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 +
                  usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  fprintf(out, "%s %lld %ld %d %lld\n", argv[2], wall, usage.ru_maxrss, status, cpu);
  if (fclose(out) != 0) {
    fprintf(stderr, "stopwatch: cannot write %s: %s\n", argv[1], strerror(errno));
    return 2;
  }
  return status;
}
