// Prints how many bytes wait in the input queue of the terminal named, unread by the program
// that runs on it. The end-to-end tests type a key that changes nothing on the screen and
// wait for the queue to be empty: then the shell has read the key, and the next key cannot
// arrive while the first one's command still runs (the shell throws such a key away).
// Usage: tty_queue TTY
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tty_queue TTY\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY | O_NOCTTY | O_NONBLOCK);
    int waiting = 0;
    if (fd < 0 || ioctl(fd, FIONREAD, &waiting) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    close(fd);
    std::printf("%d\n", waiting);
    return 0;
}
