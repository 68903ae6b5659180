// A stand-in for ATO17.dll: the Ato COTEPE 17/04 file from the dump that Leitura.dll wrote.
// Range kind 'M' dates (yyyymmdd), 'C' counters. 0 is success.
#include <cstdio>
#include <string>

#include "sim/dll/MemoriaSim.h"

namespace {
int gResultado = 0;

std::string DataDDMMAAAA(const std::string& aaaammdd) {
    return aaaammdd.size() == 8 ? aaaammdd.substr(6, 2) + aaaammdd.substr(4, 2) + aaaammdd.substr(0, 4) : aaaammdd;
}
}  // namespace

extern "C" {
int DLLATO17GeraArquivo(const char* memoria, const char* arquivo, const char* ini, const char* fim, int tipo,
                        const char* um, const char* tipoArquivo) {
    simdll::Registra(std::string("DLLATO17GeraArquivo(") + memoria + "," + arquivo + "," + ini + "," + fim + "," +
                     static_cast<char>(tipo) + "," + um + "," + tipoArquivo + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(arquivo);
    if (gResultado != 0) return gResultado;
    std::string cab = "MEMORIAS ";
    // The dump's head names the serial number: read it back whatever it is.
    FILE* f = std::fopen(memoria, "rb");
    if (!f) return -15;
    char linha[256] = {};
    if (!std::fgets(linha, sizeof linha, f)) linha[0] = '\0';
    std::fclose(f);
    std::string cabecalho = linha;
    while (!cabecalho.empty() && (cabecalho.back() == '\n' || cabecalho.back() == '\r')) cabecalho.pop_back();
    if (cabecalho.rfind(cab, 0) != 0 || !simdll::LeDespejo(memoria, cabecalho)) return -6;
    const bool datas = tipo == 'M';
    const auto docs = simdll::Selecao(datas ? simdll::TFaixa::Datas : simdll::TFaixa::COO,
                                      datas ? DataDDMMAAAA(ini) : ini, datas ? DataDDMMAAAA(fim) : fim, 0);
    return simdll::Grava(arquivo, simdll::Texto(std::string("ATO17 ") + tipoArquivo, docs)) ? 0 : -16;
}

// For the tests.
void ATO17Sim_Arquivos(int resultado, int) { gResultado = resultado; }
const char* ATO17Sim_Chamadas() { return simdll::Chamadas().c_str(); }
void ATO17Sim_LimpaChamadas() { simdll::LimpaChamadas(); }
void ATO17Sim_Saidas(const unsigned char* dados, int tamanho) {
    simdll::DefineSaidas(dados, tamanho > 0 ? static_cast<size_t>(tamanho) : 0);
}
}
