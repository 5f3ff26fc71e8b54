// Program entry: no arguments but --version, no environment of its own.
#include <cstdio>
#include <cstring>

#include "app/program.h"

int main(int argc, char* argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tirabel %s\n", TIRABEL_VERSION_TEXT);
        return 0;
    }
    return tirabel::app::run_program(argc, argv);
}
