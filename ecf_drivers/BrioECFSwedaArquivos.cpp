// The Sweda driver's memory files through the maker's library CONVECF.DLL (with its auxiliary
// Swmfd.dll), which takes the serial port for each call.
#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFBibliotecas.h"
#include "ecf_drivers/BrioECFSweda.h"
#include "platform/dll/Dll.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

namespace {
const char* const kCONVECF = "CONVECF.DLL";

std::string DataDLL(rtl::TDateTime d) { return DataDDMMAA(d); }

// Appends the code to Texto, which is why the messages end in "Cod.: "; a result of -2 gives
// "Cod.: -2".
void Verifica(int r, const std::string& Texto) {
    if (r != 1) throw EBrioECFErro(Texto + std::to_string(r));
}
}  // namespace

// Throws if the auxiliary library is absent, before anything is bound or the port is released.
void TBrioECFSweda::CarregaFuncoesDLL() {
    const std::string pasta = PathDLL();
    // Looked up as the libraries are, whatever the case of its name.
    if (dll::LocalizaBiblioteca("Swmfd.dll", pasta).empty())
        throw EBrioECFErro("Não foi encontrada a dll auxiliar Swmfd.dll.");
    // Removed ahead of the binding and of the opening of the port, so neither meets an SWC.INI
    // left from an earlier run. The name is joined directly to pasta, which must therefore end in
    // a separator unless it is empty.
    const std::string ini = pasta + "SWC.INI";
    if (rtl::FileExists(ini)) rtl::DeleteFile(ini);
    // Generic because the pointers have different function types, and by reference so that the
    // member itself is set.
    auto liga = [&](auto& ponteiro, const char* nome) {
        LigaFuncaoDLL(fsBibliotecaDLL, kCONVECF, pasta, ponteiro, nome);
    };
    liga(xECF_AbrePortaSerial, "ECF_AbrePortaSerial");
    liga(xECF_DownloadMFD, "ECF_DownloadMFD");
    liga(xECF_ReproduzirMemoriaFiscalMFD, "ECF_ReproduzirMemoriaFiscalMFD");
    liga(xECF_FechaPortaSerial, "ECF_FechaPortaSerial");
    liga(xECF_DownloadMF, "ECF_DownloadMF");
}

void TBrioECFSweda::AbrePortaSerialDLL() {
    const int r = xECF_AbrePortaSerial();
    if (r != 1) throw EBrioECFErro("Erro: " + std::to_string(r) + " ao abrir a Porta com:\r\nECF_AbrePortaSerial");
}

// Lends the port to the library for one call. The order is fixed: bind, deactivate the driver,
// open the library's port, run Chamada, close that port, reactivate the driver, and last look for
// the file.
void TBrioECFSweda::ExecutaDLL(const std::string& NomeArquivo, const std::string& Funcao, bool IgnoraReativacao,
                               const std::function<void()>& Chamada) {
    CarregaFuncoesDLL();
    // Saved now because SetAtivo(false) changes fpAtivo, and a driver that was inactive at the
    // start must stay so.
    const bool ativo = fpAtivo;
    auto restaura = [&] {
        // The library has to let go of the port before SetAtivo(true) can take it back.
        xECF_FechaPortaSerial();
        if (ativo && !fpAtivo) {
            if (IgnoraReativacao) {
                try {
                    SetAtivo(true);
                } catch (const std::exception&) {
                }
            } else {
                SetAtivo(true);
            }
        }
    };
    try {
        SetAtivo(false);
        AbrePortaSerialDLL();
        Chamada();
    } catch (...) {
        // An error during cleanup is swallowed here so that the rethrow below carries the original
        // one, which tells the caller what failed first.
        try {
            restaura();
        } catch (const std::exception&) {
        }
        throw;
    }
    restaura();
    // A result of 1 alone is not taken as proof that the file exists. As this comes after the
    // restore, the driver has already been brought back when the exception leaves.
    if (!rtl::FileExists(NomeArquivo))
        throw EBrioECFErro("Erro na execução de " + Funcao + ".\r\nArquivo: \"" + NomeArquivo + "\" não gerado");
}

void TBrioECFSweda::EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                   const std::string& NomeArquivo, TBrioECFTipoDocumentoSet) {
    // Selector "1" goes with a period given as dates.
    ExecutaDLL(NomeArquivo, "ECF_DownloadMFD", false, [&] {
        Verifica(xECF_DownloadMFD(NomeArquivo.c_str(), "1", DataDLL(DataInicial).c_str(),
                                  DataDLL(DataFinal).c_str(), "0"),
                 "Erro ao executar ECF_DownloadMFD.\r\nCod.: ");
    });
}

void TBrioECFSweda::EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                                   TBrioECFTipoDocumentoSet) {
    // Selector "2" goes with COO numbers; COO 7 is sent as "000007".
    ExecutaDLL(NomeArquivo, "ECF_DownloadMFD", false, [&] {
        Verifica(xECF_DownloadMFD(NomeArquivo.c_str(), "2", rtl::IntToStrZero(COOInicial, 6).c_str(),
                                  rtl::IntToStrZero(COOFinal, 6).c_str(), "0"),
                 "Erro ao executar ECF_DownloadMFD.\r\nCod.: ");
    });
}

void TBrioECFSweda::ArquivoOficial(const std::string& Inicial, const std::string& Final,
                                   const std::string& NomeArquivo, const char* ErroReproducao) {
    // ExtractFilePath keeps the trailing separator, so the name can be appended directly. With no
    // folder in NomeArquivo the result is plain "MF.BIN", relative to the current directory.
    const std::string mf = rtl::ExtractFilePath(NomeArquivo) + "MF.BIN";
    ExecutaDLL(NomeArquivo, "ECF_DownloadMFD", false, [&] {
        if (rtl::FileExists(mf)) rtl::DeleteFile(mf);
        // Must succeed before the next step, which reads the file written here; a failure throws
        // and skips the reproduction.
        Verifica(xECF_DownloadMF(mf.c_str()), "Erro ao executar xECFDownloadMF\r\nCod.: ");
        Verifica(xECF_ReproduzirMemoriaFiscalMFD("2", Inicial.c_str(), Final.c_str(), NomeArquivo.c_str(), mf.c_str()),
                 ErroReproducao);
    });
}

void TBrioECFSweda::ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                   const std::string& NomeArquivo, TBrioECFTipoDocumentoSet,
                                   TBrioECFFinalizaArqMFD) {
    ArquivoOficial(DataDLL(DataInicial), DataDLL(DataFinal), NomeArquivo,
                   "Erro ao executar ECF_DownloadMFD.\r\nCod.: ");
}

void TBrioECFSweda::ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                                   TBrioECFTipoDocumentoSet, TBrioECFFinalizaArqMFD,
                                   TBrioECFTipoContador TipoContador) {
    // Tested before ExecutaDLL, so a wrong type costs no release and reopening of the port.
    if (TipoContador != tpcCRZ && TipoContador != tpcCOO)
        throw EBrioECFErro("Tipo de contador desconhecido, tipos válidos: CRZ, COO");
    // Number 12 becomes "0012" as a CRZ and "0000012" as a COO.
    const int digitos = TipoContador == tpcCRZ ? 4 : 7;
    ArquivoOficial(rtl::IntToStrZero(ContInicial, digitos), rtl::IntToStrZero(ContFinal, digitos), NomeArquivo,
                   "Erro ao executar xECF_ReproduzirMemoriaFiscalMFD.\r\nCod.: ");
}

void TBrioECFSweda::ArquivoMF_Binario_DLL(const std::string& NomeArquivo) {
    const std::string nome = rtl::ExtractFileName(NomeArquivo);
    // With true, a download that worked is not reported as failed just because the driver could
    // not be reactivated.
    ExecutaDLL(NomeArquivo, "ECF_DownloadMF", true, [&] {
        GravaLog("   xECF_DownloadMF");
        Verifica(xECF_DownloadMF(nome.c_str()), "Erro ao executar ECF_DownloadMF.\r\nCod.: ");
    });
}

}  // namespace ecf
