/*
 * Hands the process arguments to ZebMain and returns its result as the exit status.
 */
#include "cli/zebcli.h"

int main(int argc, char** argv)
{
    return ZebMain(argc, argv);
}
