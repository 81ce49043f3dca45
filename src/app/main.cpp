/*
 * Passes the command line to runQuorvel and returns its exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv) { return app::runQuorvel(argc, argv); }
