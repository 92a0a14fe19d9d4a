// Included before every source of a web build (the compiler's -include): the
// C library of the web build lacks sem_clockwait, which the break watch uses;
// this one waits on the real-time clock for the same span.
#pragma once
#ifdef __EMSCRIPTEN__
#include <semaphore.h>
#include <time.h>

inline int sem_clockwait(sem_t* sem, clockid_t clock, const struct timespec* at) {
  struct timespec now, real;
  clock_gettime(clock, &now);
  clock_gettime(CLOCK_REALTIME, &real);
  long long ns = (at->tv_sec - now.tv_sec) * 1000000000LL + (at->tv_nsec - now.tv_nsec);
  if (ns < 0) ns = 0;
  ns += real.tv_sec * 1000000000LL + real.tv_nsec;
  const struct timespec until = {static_cast<time_t>(ns / 1000000000LL),
                                 static_cast<long>(ns % 1000000000LL)};
  return sem_timedwait(sem, &until);
}
#endif
