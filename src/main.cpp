#include "app/cli.h"

int main(int argc, char** argv) { return zindra::runCli(argc, argv); }
