// A helper program of the client: it only has to exist, be executable and run.
#include <cstdio>

int main(int argc, char **argv)
{
    (void)argc;
    std::printf("%s: nothing to do\n", argv[0]);
    return 0;
}
