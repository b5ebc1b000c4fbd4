// Entry point of pairmerge: reads the command line, runs the search, prints the time taken.
#include "pairmerge/command_line.h"

int main(int argc, char** argv) { return pairmerge::run_command_line(argc, argv); }
