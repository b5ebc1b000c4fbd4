// Entry point of pairsift: reads the command line, runs the search, prints the time taken.
#include "pairsift/command_line.h"

int main(int argc, char** argv) { return pairsift::run_command_line(argc, argv); }
