/*
 * Hands the arguments to ZebMain and returns its exit code.
 */
#include "zebcli.h"

int main(int argc, char** argv)
{
    return ZebMain(argc, argv);
}
