// quendor-demo PASTA: the demo till's settings files in PASTA (kept when there).
#include <cstdio>

#include "pos/uPastaDemo.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: quendor-demo PASTA\n");
        return 2;
    }
    pos::PreparaPastaDemo(argv[1]);
    return 0;
}
