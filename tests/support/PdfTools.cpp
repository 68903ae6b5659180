/*
 * Reads PDFs by running command-line tools through the shell and parsing what they print. Each
 * reader quotes its paths with Aspas and gets the output from Saida. Text and page sizes come
 * straight from the PDF, while codes need the page drawn first into a PNG beside it, which is
 * removed after the reading.
 */
#include "tests/support/PdfTools.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace testsupport {

namespace {

// Inside single quotes the shell expands nothing. A quote in the name closes the string, adds an
// escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Aspas(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// The output of a command run by the shell (the tools end within their own limits: `timeout`).
std::string Saida(const std::string& comando, int* status = nullptr) {
    std::string r;
    FILE* f = popen(("timeout 30 " + comando).c_str(), "r");
    if (!f) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) r.append(buf, n);
    const int st = pclose(f);
    // A command ended by a signal has no exit code and gives -1; `timeout` itself exits with 124
    // when the 30 seconds run out.
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace

std::string TextoPDF(const std::string& arquivo) {
    int st = 0;
    std::string r = Saida("pdftotext -layout " + Aspas(arquivo) + " - 2>/dev/null", &st);
    return st == 0 ? r : std::string();
}

std::string TextoCorridoPDF(const std::string& arquivo) {
    std::string r;
    for (char c : TextoPDF(arquivo)) {
        if (c != ' ' && c != '\n' && c != '\r' && c != '\f')
            r += c;
        else if (!r.empty() && r.back() != ' ')
            r += ' ';
    }
    return r;
}

std::vector<std::string> PaginasPDF(const std::string& arquivo) {
    std::vector<std::string> r;
    std::istringstream in(Saida("pdfinfo -f 1 -l 999 " + Aspas(arquivo) + " 2>/dev/null"));
    for (std::string l; std::getline(in, l);) {
        const auto p = l.find("size:");
        // Keeps the lines of the form "Page 1 size: ..."; "Pages:" has no "size:" and "File size:"
        // does not start with "Page".
        if (l.rfind("Page", 0) != 0 || p == std::string::npos) continue;
        double w = 0, h = 0;
        // Sizes come in points, 72 to the inch: 595.28 x 841.89 becomes "210 x 297".
        if (std::sscanf(l.c_str() + p + 5, "%lf x %lf", &w, &h) == 2)
            r.push_back(std::to_string(std::lround(w * 25.4 / 72)) + " x " + std::to_string(std::lround(h * 25.4 / 72)));
    }
    return r;
}

std::vector<std::string> QRCodesPDF(const std::string& arquivo) {
    const std::string base = arquivo + "-pagina";
    // With -singlefile the picture is named exactly `base` plus ".png", without a page number.
    Saida("pdftoppm -r 300 -f 1 -l 1 -png -singlefile " + Aspas(arquivo) + " " + Aspas(base) + " 2>/dev/null");
    std::vector<std::string> r;
    // All symbologies are turned off and only QR turned on again; --raw leaves out the type
    // prefix. A code whose text has line breaks gives several entries.
    std::istringstream in(Saida("zbarimg --quiet --raw -Sdisable -Sqrcode.enable " + Aspas(base + ".png") +
                                " 2>/dev/null"));
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) r.push_back(l);
    std::filesystem::remove(base + ".png");
    return r;
}

std::string TextoPaginaPDF(const std::string& arquivo, int pagina) {
    const std::string n = std::to_string(pagina);
    int st = 0;
    std::string r = Saida("pdftotext -layout -f " + n + " -l " + n + " " + Aspas(arquivo) + " - 2>/dev/null", &st);
    return st == 0 ? r : std::string();
}

std::vector<std::string> CodigosPDF(const std::string& arquivo, int pagina) {
    const std::string base = arquivo + "-codigos";
    const std::string n = std::to_string(pagina);
    Saida("pdftoppm -r 300 -f " + n + " -l " + n + " -png -singlefile " + Aspas(arquivo) + " " + Aspas(base) +
          " 2>/dev/null");
    std::vector<std::string> r;
    std::istringstream in(Saida("zbarimg --quiet " + Aspas(base + ".png") + " 2>/dev/null"));
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) r.push_back(l);
    std::filesystem::remove(base + ".png");
    return r;
}

std::string InfoPDF(const std::string& arquivo) { return Saida("pdfinfo " + Aspas(arquivo) + " 2>/dev/null"); }

}  // namespace testsupport
