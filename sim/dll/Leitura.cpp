// A stand-in for Leitura.dll: it reads the printer's memories into a dump file, which the
// ATO17.dll stand-in turns into the Ato COTEPE 17/04 files. 0 is success.
#include <string>

#include "sim/dll/MemoriaSim.h"

namespace {
int gResultado = 0;
}

extern "C" {
int DLLReadLeMemorias(const char* porta, const char* arquivo, const char* serie, int modo) {
    simdll::Registra(std::string("DLLReadLeMemorias(") + porta + "," + arquivo + "," + serie + "," +
                     static_cast<char>(modo) + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(arquivo);
    if (gResultado != 0) return gResultado;
    return simdll::Grava(arquivo, simdll::Despejo("MEMORIAS " + std::string(serie))) ? 0 : -6;
}

// For the tests.
void LeituraSim_Memoria(const char* linhas) { simdll::DefineMemoria(linhas ? linhas : ""); }
void LeituraSim_Arquivos(int resultado, int) { gResultado = resultado; }
const char* LeituraSim_Chamadas() { return simdll::Chamadas().c_str(); }
void LeituraSim_LimpaChamadas() { simdll::LimpaChamadas(); }
void LeituraSim_Saidas(const unsigned char* dados, int tamanho) {
    simdll::DefineSaidas(dados, tamanho > 0 ? static_cast<size_t>(tamanho) : 0);
}
}
