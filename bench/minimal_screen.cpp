// The lower limit for a full-screen start: a minimal ncursesw program that fills one 80 x 25
// screen in colour and waits for a key.
#include <curses.h>

#include <clocale>

int main() {
    setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    start_color();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    attron(COLOR_PAIR(1));
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) mvaddch(y, x, static_cast<chtype>('A' + (x + y) % 26));
    refresh();
    getch();
    endwin();
    return 0;
}
