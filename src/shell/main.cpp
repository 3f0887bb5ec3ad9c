/*
 * Passes the command line to RunShell, whose result becomes the exit code.
 */
#include "shell/shell.h"

int main(int argc, char** argv) {
    return RunShell(argc, argv);
}
