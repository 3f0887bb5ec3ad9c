/*
 * Hands the command line to play::Main and returns its status.
 */
#include "play/play.h"

int main(int argc, char** argv) {
    return play::Main(argc, argv);
}
