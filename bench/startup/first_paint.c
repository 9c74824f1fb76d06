/* How long a program takes from its exec to the first drawing in its
 * window, seen from the X server as any other client would see it: the
 * first damage to a top-level window of at least 100 x 100 pixels.
 * The same clock and the same event for every program measured, whatever
 * toolkit draws it.
 *
 *   first_paint PROGRAM [ARGUMENTS...]
 *
 * Prints "<milliseconds> <width>x<height> <cpu milliseconds>" and ends the
 * program: the wall time, which a busy machine stretches, and the processor
 * time the program's threads had used by then, which it does not. Needs a
 * display (DISPLAY) with the DAMAGE extension, such as Xvfb's, and no window
 * manager (the program's windows are then children of the root window). */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

/* The run time of every thread of the process so far, from the
 * scheduler's own count (nanoseconds). */
static double cpu_ms(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR *tasks = opendir(path);
    if (!tasks)
        return -1;
    double total = 0;
    struct dirent *task;
    while ((task = readdir(tasks)) != NULL) {
        if (task->d_name[0] == '.')
            continue;
        char stat[384];
        snprintf(stat, sizeof stat, "/proc/%d/task/%s/schedstat", (int)pid, task->d_name);
        FILE *f = fopen(stat, "r");
        unsigned long long ns = 0;
        if (f && fscanf(f, "%llu", &ns) == 1)
            total += (double)ns / 1e6;
        if (f)
            fclose(f);
    }
    closedir(tasks);
    return total;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: first_paint PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "first_paint: no display\n");
        return 2;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        fprintf(stderr, "first_paint: the display has no DAMAGE extension\n");
        return 2;
    }
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = now_ms();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[1], NULL, NULL, argv + 1, environ) != 0) {
        perror("first_paint: spawn");
        return 2;
    }

    int status = 1;
    for (;;) {
        /* The program may end without a window: look every 10 ms. */
        while (!XPending(display)) {
            if (waitpid(child, NULL, WNOHANG) == child) {
                fprintf(stderr, "first_paint: %s ended without drawing a window\n", argv[1]);
                return 1;
            }
            if (now_ms() - start > 30000) {
                fprintf(stderr, "first_paint: no drawing within 30 s\n");
                kill(child, SIGKILL);
                waitpid(child, NULL, 0);
                return 1;
            }
            struct timespec pause = {0, 1000000};
            nanosleep(&pause, NULL);
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify) {
            /* Watched from its creation, before anything can be drawn in it. */
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
        } else if (event.type == damageEvent + XDamageNotify) {
            const XDamageNotifyEvent *damage = (const XDamageNotifyEvent *)&event;
            if (damage->geometry.width >= 100 && damage->geometry.height >= 100) {
                const double wall = now_ms() - start;
                printf("%.1f %dx%d %.1f\n", wall, damage->geometry.width, damage->geometry.height, cpu_ms(child));
                status = 0;
                break;
            }
        }
    }
    fflush(stdout);
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    XCloseDisplay(display);
    return status;
}
