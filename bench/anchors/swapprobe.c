/* LD_PRELOAD probe for the bunnymark runs: counts SDL_GL_SwapWindow calls and writes the minor page faults
 * of the process between swap SWAPPROBE_FROM and swap SWAPPROBE_TO, per frame, to SWAPPROBE_OUT as one JSON
 * line. Every program of the comparison presents once per frame through SDL, so the same count applies to
 * all of them. Build: cc -O2 -shared -fPIC -o swapprobe.so swapprobe.c -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>

static long swaps, from = -1, to = -1, faultsAtFrom;

static long minorFaults(void)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void SDL_GL_SwapWindow(void *window)
{
    static void (*next)(void *);
    if (!next) {
        next = (void (*)(void *))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
        const char *a = getenv("SWAPPROBE_FROM"), *b = getenv("SWAPPROBE_TO");
        from = a ? atol(a) : -1;
        to = b ? atol(b) : -1;
    }
    next(window);
    ++swaps;
    if (swaps == from)
        faultsAtFrom = minorFaults();
    if (swaps == to && to > from && from >= 0) {
        const char *out = getenv("SWAPPROBE_OUT");
        FILE *f = out ? fopen(out, "w") : NULL;
        if (f) {
            fprintf(f, "{\"probe_minflt_per_frame\": %.2f}\n", (double)(minorFaults() - faultsAtFrom) / (to - from));
            fclose(f);
        }
    }
}
