// The lower limit for reading a directory: a bare readdir loop over its names.
#include <dirent.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    DIR* d = opendir(argv[1]);
    if (!d) return 1;
    long names = 0;
    while (readdir(d)) ++names;
    closedir(d);
    std::printf("names %ld\n", names);
    return 0;
}
