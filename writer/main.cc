// scrivex INTERCHANGE DOCUMENT [WINDOW]: writes the document described by an interchange file.
#include <cstdio>

int main(int argc, char **argv) {
    std::fprintf(stderr, "scrivex: not implemented yet\n");
    return 1;
}
