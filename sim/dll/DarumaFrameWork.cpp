// A stand-in for the maker's DarumaFrameWork.dll, loaded by name like it. Its settings live in
// its registry of keys (regAlterarValor_Daruma); the report calls open the serial port named in
// ECF\PortaSerial, as the library does, and write their files into START\LocalArquivos from the
// simulated printer's memory (sim/dll/MemoriaSim.h). Every entry point returns 1 on success.
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <string>

#include "sim/dll/MemoriaSim.h"

namespace {

// Filled by regAlterarValor_Daruma and read by Pasta, AbrePorta and DarumaFrameWorkSim_Valor.
// Lookups use [], so a key that was never set reads as "" and is added to the map. Nothing here
// clears it: settings last from one call to the next.
std::map<std::string, std::string> gRegistro;
int gResultado = 1;
bool gGera = true;

// The slash is added because callers append the file name directly: "/tmp/out" becomes
// "/tmp/out/". An unset key gives "", which leaves the bare name in the current folder.
std::string Pasta() {
    std::string p = gRegistro["START\\LocalArquivos"];
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

// The printer's port, opened as the library does for each report; -5 when it cannot.
int AbrePorta() {
    // O_NOCTTY keeps the port from becoming the controlling terminal, and O_NONBLOCK keeps the
    // open from waiting for a carrier. With no port set the path is "", the open fails and the
    // report gets -5.
    const int fd = ::open(gRegistro["ECF\\PortaSerial"].c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -5;
    ::close(fd);
    // The descriptor is already closed: only whether the port opens matters, and no byte is sent
    // to it.
    return 1;
}

// The order of the tests decides which code wins. A forced gResultado comes back without touching
// the port; a port that fails gives -5 even when gGera is false; only then does gGera false return
// 1 with no file. -52 means the write itself failed.
int Resultado(const std::string& arquivo, const std::string& conteudo) {
    if (gResultado != 1) return gResultado;
    const int porta = AbrePorta();
    if (porta != 1) return porta;
    if (!gGera) return 1;
    return simdll::Grava(arquivo, conteudo) ? 1 : -52;
}

// Both numeric and named kinds arrive here. Whatever is not listed, "2" and "COO" included, falls
// through to COO.
simdll::TFaixa Faixa(const std::string& tipo) {
    if (tipo == "1" || tipo == "DATAM") return simdll::TFaixa::Datas;
    if (tipo == "CRZ") return simdll::TFaixa::CRZ;
    return simdll::TFaixa::COO;
}

// The file the library names after the purpose and the counter kind.
int Relatorio(const std::string& finalidade, const std::string& contador, const std::string& ini,
              const std::string& fim) {
    // SINTEGRA and SPED have fixed names whatever the counter. Otherwise purpose "MFD" with
    // counter "DATAM" gives ATO_MFD_DATA.TXT, and with "CRZ" ATO_MFD_CRZ.TXT.
    std::string nome = finalidade == "SINTEGRA" ? std::string("SINTEGRA.TXT")
                       : finalidade == "SPED"   ? std::string("SPED_DRM.TXT")
                                                : "ATO_" + finalidade + "_" + (contador == "DATAM" ? "DATA" : contador) +
                                                    ".TXT";
    // These two purposes carry the start of the range in place of the counter kind: ini "000100"
    // gives ATO_NFP_000100.TXT. The end is not in the name, so two ranges with the same start
    // share one file.
    if (finalidade == "NFP" || finalidade == "NFPTDM") nome = "ATO_" + finalidade + "_" + ini + ".TXT";
    // The name has to be complete before this test, as scripted output goes to the same path as a
    // simulated report.
    if (simdll::Roteiro()) return simdll::SaidaArquivo(Pasta() + nome);
    return Resultado(Pasta() + nome,
                     simdll::Texto(finalidade + " " + contador, simdll::Selecao(Faixa(contador), ini, fim, 0)));
}
}  // namespace

extern "C" {

int eDefinirModoRegistro_Daruma(const char* modo) {
    simdll::Registra(std::string("eDefinirModoRegistro(") + modo + ")");
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    return 1;
}
int regAlterarValor_Daruma(const char* chave, const char* valor) {
    simdll::Registra(std::string("regAlterarValor(") + chave + "=" + valor + ")");
    // Stored before the script is consulted, so the setting takes effect even when the scripted
    // code reports a failure.
    gRegistro[chave] = valor;
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    return 1;
}
int rGerarEspelhoMFD_ECF_Daruma(const char* tipo, const char* ini, const char* fim) {
    simdll::Registra(std::string("rGerarEspelhoMFD(") + tipo + "," + ini + "," + fim + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(Pasta() + "Espelho_MFD.txt");
    return Resultado(Pasta() + "Espelho_MFD.txt",
                     simdll::Texto("ESPELHO MFD DARUMA", simdll::Selecao(Faixa(tipo), ini, fim, 0)));
}
int rGerarRelatorio_ECF_Daruma(const char* finalidade, const char* contador, const char* ini, const char* fim) {
    simdll::Registra(std::string("rGerarRelatorio(") + finalidade + "," + contador + "," + ini + "," + fim + ")");
    return Relatorio(finalidade, contador, ini, fim);
}
// The three input files are only logged. Relatorio gets the same four arguments as in the online
// call, so without a script the port is still tried and the text still comes from the simulated
// memory.
int rGerarRelatorioOffline_ECF_Daruma(const char* finalidade, const char* contador, const char* ini, const char* fim,
                                      const char* mf, const char* mfd, const char* inf) {
    simdll::Registra(std::string("rGerarRelatorioOffline(") + finalidade + "," + contador + "," + ini + "," + fim +
                     "," + mf + "," + mfd + "," + inf + ")");
    return Relatorio(finalidade, contador, ini, fim);
}
int rEfetuarDownloadMF_ECF_Daruma(const char* arquivo) {
    simdll::Registra(std::string("rEfetuarDownloadMF(") + arquivo + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(Pasta() + arquivo);
    // Takes no range from the caller: it selects everything with empty bounds, unlike the MFD
    // download below.
    return Resultado(Pasta() + arquivo,
                     simdll::Imagem("DARUMAMF", simdll::Selecao(simdll::TFaixa::Todos, "", "", 2)));
}
int rEfetuarDownloadMFD_ECF_Daruma(const char* tipo, const char* ini, const char* fim, const char* arquivo) {
    simdll::Registra(std::string("rEfetuarDownloadMFD(") + tipo + "," + ini + "," + fim + "," + arquivo + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(Pasta() + arquivo);
    return Resultado(Pasta() + arquivo, simdll::Imagem("DARUMAMFD", simdll::Selecao(Faixa(tipo), ini, fim, 0)));
}
int eCarregarBitmapPromocional_ECF_Daruma(const char* imagem, const char* indice, const char* alinhamento) {
    simdll::Registra(std::string("eCarregarBitmapPromocional(") + imagem + "," + indice + "," + alinhamento + ")");
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    // Returned directly and not through Resultado, so neither the port nor gGera affects this
    // call.
    return gResultado;
}
int eDefinirProduto(const char* produto) {
    simdll::Registra(std::string("eDefinirProduto(") + produto + ")");
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    return 1;
}

// For the tests.
void DarumaFrameWorkSim_Memoria(const char* linhas) { simdll::DefineMemoria(linhas ? linhas : ""); }
void DarumaFrameWorkSim_Arquivos(int resultado, int gera) {
    gResultado = resultado;
    gGera = gera != 0;
}
const char* DarumaFrameWorkSim_Chamadas() { return simdll::Chamadas().c_str(); }
void DarumaFrameWorkSim_LimpaChamadas() { simdll::LimpaChamadas(); }
// The pointer refers to the string held in the map. It survives the adding of other keys, but not
// a new value for the same key.
const char* DarumaFrameWorkSim_Valor(const char* chave) { return gRegistro[chave].c_str(); }
void DarumaFrameWorkSim_Saidas(const unsigned char* dados, int tamanho) {
    simdll::DefineSaidas(dados, tamanho > 0 ? static_cast<size_t>(tamanho) : 0);
}
}
