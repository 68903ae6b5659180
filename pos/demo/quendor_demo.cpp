// quendor-demo PASTA [--impressora-fiscal]: the demo till's settings files in PASTA (kept when
// there), for the non-fiscal stand-in printer or for the simulated fiscal printer.
#include <cstdio>
#include <string>

#include "pos/uPastaDemo.h"

int main(int argc, char** argv) {
    const bool fiscal = argc == 3 && std::string(argv[2]) == "--impressora-fiscal";
    if (argc != 2 && !fiscal) {
        std::fprintf(stderr, "uso: quendor-demo PASTA [--impressora-fiscal]\n");
        return 2;
    }
    if (fiscal)
        pos::PreparaPastaDemoECF(argv[1]);
    else
        pos::PreparaPastaDemo(argv[1]);
    return 0;
}
