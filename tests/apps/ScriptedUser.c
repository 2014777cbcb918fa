/* A scripted user: reads one action a line from standard input and performs it through XTest on $DISPLAY, the
 * way a person at the keyboard and mouse would, with a short pause after each.
 *   click X Y          move there, press and release the left button
 *   move X Y           move there, and rest as a person reading what opened would
 *   key SPEC           a key with modifiers (ctrl, shift, alt, super), e.g. "Escape", "ctrl+v", "BackSpace"
 *   type TEXT          the text's characters one key each (letters, digits, space and simple punctuation)
 *   wait MS            do nothing for a while
 *   pointer            print where the pointer is, "pointer X Y" (root coordinates)
 * Exits 1 on a line it cannot perform. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display* display;

static void rest(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static int keyEvent(KeySym sym, Bool down) {
    KeyCode code = XKeysymToKeycode(display, sym);
    if (!code) return 0;
    XTestFakeKeyEvent(display, code, down, CurrentTime);
    return 1;
}

// Shift is pressed for the characters that the key's second level types.
static int typeKey(KeySym sym) {
    KeyCode code = XKeysymToKeycode(display, sym);
    if (!code) return 0;
    Bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != sym;
    if (shifted) keyEvent(XK_Shift_L, True);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shifted) keyEvent(XK_Shift_L, False);
    XFlush(display);
    rest(40);
    return 1;
}

static KeySym modifierKey(const char* name) {
    if (strcmp(name, "ctrl") == 0) return XK_Control_L;
    if (strcmp(name, "shift") == 0) return XK_Shift_L;
    if (strcmp(name, "alt") == 0) return XK_Alt_L;
    if (strcmp(name, "super") == 0) return XK_Super_L;
    return NoSymbol;
}

static int pressKeys(char* spec) {
    KeySym held[4];
    int count = 0;
    char* part = strtok(spec, "+");
    while (part) {
        char* next = strtok(NULL, "+");
        if (!next) {
            KeySym sym = XStringToKeysym(part);
            if (sym == NoSymbol) return 0;
            for (int i = 0; i < count; ++i) keyEvent(held[i], True);
            int done = keyEvent(sym, True) && keyEvent(sym, False);
            for (int i = count - 1; i >= 0; --i) keyEvent(held[i], False);
            XFlush(display);
            return done;
        }
        KeySym modifier = modifierKey(part);
        if (modifier == NoSymbol || count == 4) return 0;
        held[count++] = modifier;
        part = next;
    }
    return 0;
}

static int typeText(const char* text) {
    for (const char* c = text; *c; ++c) {
        char name[2] = {*c, 0};
        KeySym sym = *c == ' ' ? XK_space : *c == '-' ? XK_minus : *c == '.' ? XK_period : *c == ',' ? XK_comma
                   : XStringToKeysym(name);
        if (sym == NoSymbol || !typeKey(sym)) return 0;
    }
    return 1;
}

int main(void) {
    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "scripted user: cannot open the display\n");
        return 1;
    }
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        fprintf(stderr, "scripted user: the display has no XTest\n");
        return 1;
    }
    char line[512];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\n")] = 0;
        if (!*line || *line == '#') continue;
        int x, y;
        long ms;
        int done = 0;
        long after = 250;
        if (sscanf(line, "click %d %d", &x, &y) == 2) {
            XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
            XFlush(display);
            rest(120);
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XFlush(display);
            rest(60);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            done = 1;
            // Clicks closer than half a second belong together (a double click, a click that goes on); a person
            // moving to the next control takes longer than that.
            after = 700;
        } else if (sscanf(line, "move %d %d", &x, &y) == 2) {
            XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
            done = 1;
            after = 700;
        } else if (strncmp(line, "key ", 4) == 0) {
            done = pressKeys(line + 4);
            after = 120;
        } else if (strncmp(line, "type ", 5) == 0) {
            done = typeText(line + 5);
        } else if (strcmp(line, "pointer") == 0) {
            Window root, child;
            int wx, wy;
            unsigned mask;
            XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
            printf("pointer %d %d\n", x, y);
            fflush(stdout);
            done = 1;
            after = 0;
        } else if (sscanf(line, "wait %ld", &ms) == 1) {
            rest(ms);
            done = 1;
            after = 0;
        }
        if (!done) {
            fprintf(stderr, "scripted user: cannot perform \"%s\"\n", line);
            return 1;
        }
        XFlush(display);
        rest(after);
    }
    XCloseDisplay(display);
    return 0;
}
