/*
 * Hands the arguments to FrontEnd::run and exits with its result.
 */
#include "FrontEnd.h"

int main(int argc, char* argv[])
{
    return FrontEnd::run(argc, argv);
}
