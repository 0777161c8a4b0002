// SPDX-License-Identifier: MIT
// A pointer for a compositor that has no pointer device: it joins the seat through the wlroots
// virtual-pointer protocol and plays what it reads on standard input, one command a line:
//
//   move X Y        the pointer to X, Y of the WIDTH x HEIGHT screen given on the command line
//   down BUTTON     press button 1 (left), 2 (middle) or 3 (right)
//   up BUTTON       release it
//
// Each command is one pointer frame. Once the compositor has handled it (a round trip), the
// line "ok" is written, so the caller knows that the event has gone out to the window under
// the pointer.
#include <errno.h>
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

struct globals {
    struct wl_seat* seat;
    struct zwlr_virtual_pointer_manager_v1* manager;
};

static void global_added(void* data, struct wl_registry* registry, uint32_t name,
                         const char* interface, uint32_t version) {
    struct globals* found = data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && found->seat == NULL) {
        found->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    } else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        found->manager =
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    }
}

static void global_removed(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

static uint32_t now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000u + now.tv_nsec / 1000000);
}

static int button_code(long button) {
    switch (button) {
    case 1:
        return BTN_LEFT;
    case 2:
        return BTN_MIDDLE;
    case 3:
        return BTN_RIGHT;
    default:
        return -1;
    }
}

// A whole number in [low, high] and nothing after it but blanks, or -1.
static long number(const char* text, long low, long high) {
    if (text == NULL) {
        return -1;
    }
    char* end = NULL;
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) {
        return -1;
    }
    return value;
}

int main(int argc, char** argv) {
    const long width = argc == 3 ? number(argv[1], 1, 1 << 20) : -1;
    const long height = argc == 3 ? number(argv[2], 1, 1 << 20) : -1;
    if (width < 0 || height < 0) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT (the screen the positions are taken on)\n",
                argv[0]);
        return 2;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "virtual-pointer: no Wayland compositor to connect to\n");
        return 1;
    }
    struct globals found = {NULL, NULL};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &found);
    wl_display_roundtrip(display);
    if (found.manager == NULL) {
        fprintf(stderr, "virtual-pointer: the compositor offers no %s\n",
                zwlr_virtual_pointer_manager_v1_interface.name);
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(found.manager, found.seat);
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "virtual-pointer: the compositor refused the pointer\n");
        return 1;
    }

    char line[256];
    while (fgets(line, sizeof line, stdin) != NULL) {
        char* command = strtok(line, " \t\r\n");
        char* first = strtok(NULL, " \t\r\n");
        char* second = strtok(NULL, " \t\r\n");
        if (command == NULL) {
            continue;
        }
        if (strcmp(command, "move") == 0) {
            const long x = number(first, 0, width);
            const long y = number(second, 0, height);
            if (x < 0 || y < 0) {
                fprintf(stderr, "virtual-pointer: no place on the screen: %s %s\n",
                        first ? first : "", second ? second : "");
                return 2;
            }
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), (uint32_t)x, (uint32_t)y,
                                                    (uint32_t)width, (uint32_t)height);
        } else if (strcmp(command, "down") == 0 || strcmp(command, "up") == 0) {
            const int code = button_code(number(first, 1, 3));
            if (code < 0 || second != NULL) {
                fprintf(stderr, "virtual-pointer: no such button: %s\n", first ? first : "");
                return 2;
            }
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), (uint32_t)code,
                                           strcmp(command, "down") == 0
                                               ? WL_POINTER_BUTTON_STATE_PRESSED
                                               : WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            fprintf(stderr, "virtual-pointer: unknown command: %s\n", command);
            return 2;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "virtual-pointer: the compositor went away\n");
            return 1;
        }
        fputs("ok\n", stdout);
        fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
