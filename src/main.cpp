// Program entry: no arguments, no environment of its own.
#include "app/program.h"

int main(int argc, char* argv[]) { return tirabel::app::run_program(argc, argv); }
