// docmint: the converter's command-line entry.
#include <cstdio>

int main(int argc, char **argv) {
    std::fprintf(stderr, "docmint: not implemented yet\n");
    return 1;
}
