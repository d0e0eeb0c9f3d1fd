// Program entry point.
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("MIRELKAN 27-RC2");
            return 0;
        }
    }
    std::puts("MIRELKAN 27-RC2");
    return 0;
}
