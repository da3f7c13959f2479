/* Starts a program and reports, on stdout, the microseconds from just before exec to the first
 * window it maps on the display (a MapNotify under the root window), then its VmRSS in KiB after
 * it sat idle for IDLE_MS, then ends it. Used by door_startup_bench.sh.
 * Usage: map_wait IDLE_MS PROGRAM [ARG...]   (DISPLAY must be set; no window manager needed) */
#include <xcb/xcb.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_us(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

static long rss_kib(pid_t pid)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    long kib = -1;
    if (!f)
        return -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmRSS: %ld", &kib) == 1)
            break;
    fclose(f);
    return kib;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: map_wait IDLE_MS PROGRAM [ARG...]\n");
        return 2;
    }
    const int idle_ms = atoi(argv[1]);
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "map_wait: no X display\n");
        return 2;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL)); /* the mask is in place */

    const long long start = now_us();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    long long mapped = -1;
    xcb_generic_event_t* e;
    while (mapped < 0 && (e = xcb_wait_for_event(c)) != NULL) {
        if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY)
            mapped = now_us() - start;
        free(e);
    }
    usleep(idle_ms * 1000);
    const long kib = rss_kib(pid);
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    xcb_disconnect(c);
    if (mapped < 0 || kib < 0)
        return 1;
    printf("%lld %ld\n", mapped, kib);
    return 0;
}
