/*
 * Keeps the printer's documents as one text string and, apart from them, a queue of scripted
 * outputs. Selecao parses that text anew on each call, and Texto or Imagem turns its result into
 * contents for Grava; Despejo and LeDespejo carry the whole text from one library's memory to
 * another's. DefineSaidas fills the queue, which SaidaArquivo and SaidaBuffer take from the front.
 * The state is in plain globals without locking, and lasts from call to call until it is
 * redefined.
 */
#include "sim/dll/MemoriaSim.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

namespace simdll {

namespace {
std::string gMemoria;
std::string gChamadas;
// Separate from gSaidas.empty(): it stays true once the queue has run out, so later calls go on
// failing instead of falling back to the memory.
bool gRoteiro = false;
std::deque<TSaida> gSaidas;

// Text with no leading number, or a number beyond int, counts as 0; digits followed by other text
// still give their number ("12a" is 12).
int Inteiro(const std::string& s) {
    try {
        return std::stoi(s);
    } catch (...) {
        return 0;
    }
}
}  // namespace

void DefineMemoria(const std::string& linhas) { gMemoria = linhas; }

std::string DataOrdenavel(const std::string& data) {
    std::string d;
    for (char c : data)
        if (c >= '0' && c <= '9') d += c;
    // Two-digit years are taken as 20yy: "01/02/24" becomes "010224", then "01022024", and leaves
    // as "20240201".
    if (d.size() == 6) d = d.substr(0, 4) + "20" + d.substr(4);
    return d.size() == 8 ? d.substr(4, 4) + d.substr(2, 2) + d.substr(0, 2) : d;
}

std::vector<TDocumento> Selecao(TFaixa faixa, const std::string& ini, const std::string& fim, int tipos) {
    std::vector<TDocumento> r;
    size_t pos = 0;
    while (pos < gMemoria.size()) {
        size_t fimLinha = gMemoria.find('\n', pos);
        if (fimLinha == std::string::npos) fimLinha = gMemoria.size();
        const std::string linha = gMemoria.substr(pos, fimLinha - pos);
        pos = fimLinha + 1;
        std::vector<std::string> f;
        size_t a = 0;
        // Only the first four bars split the line, so the document's text may itself contain '|'.
        for (int i = 0; i < 4; ++i) {
            const size_t b = linha.find('|', a);
            if (b == std::string::npos) break;
            f.push_back(linha.substr(a, b - a));
            a = b + 1;
        }
        if (f.size() < 4) continue;
        TDocumento d{Inteiro(f[0]), Inteiro(f[2]), Inteiro(f[3]), DataOrdenavel(f[1]), linha.substr(a)};
        bool dentro = true;
        // Comparing strings is enough, since both sides are yyyymmdd; both ends of the range are
        // included.
        if (faixa == TFaixa::Datas) dentro = d.Data >= DataOrdenavel(ini) && d.Data <= DataOrdenavel(fim);
        else if (faixa == TFaixa::CRZ) dentro = d.CRZ >= Inteiro(ini) && d.CRZ <= Inteiro(fim);
        else if (faixa == TFaixa::COO) dentro = d.COO >= Inteiro(ini) && d.COO <= Inteiro(fim);
        if (dentro && (tipos == 0 || (d.Tipo & tipos) != 0)) r.push_back(d);
    }
    return r;
}

std::string Texto(const std::string& cabecalho, const std::vector<TDocumento>& docs) {
    std::string r = cabecalho + "\r\n";
    for (const TDocumento& d : docs) r += d.Texto + "\r\n";
    return r;
}

std::string Imagem(const std::string& cabecalho, const std::vector<TDocumento>& docs) {
    std::string r = cabecalho;
    for (const TDocumento& d : docs) r += d.Texto + std::string(1, '\0');
    return r;
}

bool Grava(const std::string& arquivo, const std::string& conteudo) {
    FILE* f = std::fopen(arquivo.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(conteudo.data(), 1, conteudo.size(), f) == conteudo.size();
    // The file is closed even after a short write, and a failed close counts too, since buffered
    // bytes may only reach the disk then.
    return std::fclose(f) == 0 && ok;
}

std::string Despejo(const std::string& cabecalho) { return cabecalho + "\n" + gMemoria; }

bool LeDespejo(const std::string& arquivo, const std::string& cabecalho) {
    FILE* f = std::fopen(arquivo.c_str(), "rb");
    if (!f) return false;
    std::string dados;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) dados.append(buf, n);
    std::fclose(f);
    // With another heading the read fails and gMemoria keeps what it had.
    if (dados.rfind(cabecalho + "\n", 0) != 0) return false;
    gMemoria = dados.substr(cabecalho.size() + 1);
    return true;
}

void DefineSaidas(const unsigned char* dados, size_t tamanho) {
    gSaidas.clear();
    gRoteiro = dados && tamanho > 0;
    for (size_t i = 0; gRoteiro && i < tamanho;) {
        TSaida s;
        s.Codigo = static_cast<signed char>(dados[i++]);
        if (i < tamanho) s.Escreve = (dados[i++] & 1) != 0;
        const size_t n = i < tamanho ? dados[i++] : 0;
        // A length beyond the bytes left is cut: length 10 with 4 bytes left gives a text of 4 and
        // ends the loop.
        s.Texto.assign(reinterpret_cast<const char*>(dados + i), std::min(n, tamanho - i));
        i += s.Texto.size();
        gSaidas.push_back(std::move(s));
    }
}

bool Roteiro() { return gRoteiro; }

TSaida ProximaSaida() {
    if (gSaidas.empty()) return {};
    TSaida s = std::move(gSaidas.front());
    gSaidas.pop_front();
    return s;
}

int SaidaArquivo(const std::string& arquivo) {
    const TSaida s = ProximaSaida();
    if (s.Escreve) Grava(arquivo, s.Texto);
    return s.Codigo;
}

int SaidaBuffer(char* buffer, size_t tamanho) {
    const TSaida s = ProximaSaida();
    if (s.Escreve && buffer && tamanho > 0) {
        // Into 4 bytes, a text of 10 gives 4 bytes and no NUL; a text of 3 gets its NUL at index
        // 3.
        const size_t n = std::min(s.Texto.size(), tamanho);
        std::memcpy(buffer, s.Texto.data(), n);
        if (n < tamanho) buffer[n] = '\0';
    }
    return s.Codigo;
}

void Registra(const std::string& chamada) { gChamadas += chamada + ";"; }
const std::string& Chamadas() { return gChamadas; }
void LimpaChamadas() { gChamadas.clear(); }

}  // namespace simdll
