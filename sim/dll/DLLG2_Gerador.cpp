// A stand-in for DLLG2_Gerador.dll (DataRegis and Termoprinter printers), loaded by name like it:
// it writes the Ato COTEPE 17/04 files and the dumps from the simulated printer's memory.
// 0 is success.
#include <string>

#include "sim/dll/MemoriaSim.h"

namespace {
// Nonzero makes Gera return this value before anything is written; DLLG2_GeradorSim_Arquivos sets
// it together with gGera.
int gResultado = 0;
// False while gResultado is 0 gives a call that reports success yet leaves no file.
bool gGera = true;

// Common body of the three exports. The name serves twice, as the logged call and as the heading
// given to simdll::Texto, so changing it alters the file as well as the log.
int Gera(const std::string& nome, const char* porta, const char* submodelo, const char* arquivo, const char* ini,
         const char* fim, simdll::TFaixa faixa) {
    simdll::Registra(nome + "(" + porta + "," + submodelo + "," + arquivo + "," + ini + "," + fim + ")");
    // A script outranks gResultado and gGera. The call is registered before this test, so scripted
    // calls are logged too.
    if (simdll::Roteiro()) return simdll::SaidaArquivo(arquivo);
    if (gResultado != 0 || !gGera) return gResultado;
    return simdll::Grava(arquivo, simdll::Texto(nome, simdll::Selecao(faixa, ini, fim, 0))) ? 0 : -6;
}
}  // namespace

extern "C" {
int Gera_AtoCotepe1704_Periodo_MFD(const char* porta, const char* submodelo, const char* arquivo, const char* ini,
                                   const char* fim) {
    return Gera("Gera_AtoCotepe1704_Periodo_MFD", porta, submodelo, arquivo, ini, fim, simdll::TFaixa::Datas);
}
int Gera_AtoCotepe1704_Periodo_MF(const char* porta, const char* submodelo, const char* arquivo, const char* ini,
                                  const char* fim) {
    return Gera("Gera_AtoCotepe1704_Periodo_MF", porta, submodelo, arquivo, ini, fim, simdll::TFaixa::Datas);
}
// Selects by COO number, where the two Periodo exports select by date.
int Gera_PAF(const char* porta, const char* submodelo, const char* arquivo, const char* ini, const char* fim) {
    return Gera("Gera_PAF", porta, submodelo, arquivo, ini, fim, simdll::TFaixa::COO);
}

// For the tests.
void DLLG2_GeradorSim_Memoria(const char* linhas) { simdll::DefineMemoria(linhas ? linhas : ""); }
void DLLG2_GeradorSim_Arquivos(int resultado, int gera) {
    gResultado = resultado;
    gGera = gera != 0;
}
const char* DLLG2_GeradorSim_Chamadas() { return simdll::Chamadas().c_str(); }
void DLLG2_GeradorSim_LimpaChamadas() { simdll::LimpaChamadas(); }
void DLLG2_GeradorSim_Saidas(const unsigned char* dados, int tamanho) {
    // A negative size would turn into a huge size_t in the cast, so it counts as zero.
    simdll::DefineSaidas(dados, tamanho > 0 ? static_cast<size_t>(tamanho) : 0);
}
}
