// The FiscNET driver's memory files through the makers' libraries, chosen by the printer's
// maker: DLLG2_Gerador.dll (DataRegis, Termoprinter), Elgin.dll (with ELGIN.ini beside the
// program), or Leitura.dll and ATO17.dll for the others.
#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFBibliotecas.h"
#include "ecf_drivers/BrioECFFiscNET.h"
#include "platform/device/BrioDevice.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

namespace {

const char* const kGerador = "DLLG2_Gerador.dll";
const char* const kElgin = "Elgin.dll";
const char* const kLeitura = "Leitura.dll";
const char* const kATO17 = "ATO17.dll";

std::string Aspas(const std::string& s) { return "\"" + s + "\""; }

// "Cod.: n - text" with the libraries' text for the code.
std::string Codigo(int r) { return "Cod.: " + std::to_string(r) + " - " + TBrioECFFiscNET::DescricaoErroDLL(r); }

// finNFPTDM depends on the kind of range: TDM by dates, MFD by counters. A value not tested here
// falls through to MFD, so a new member of the enumeration gets that too. Only the Elgin and ATO17
// calls take this text; the Gerador branch of ArquivoATO17 ignores it.
std::string TipoArquivo(TBrioECFFinalizaArqMFD Finalidade, bool PorData) {
    if (Finalidade == finMF) return "MF";
    if (Finalidade == finTDM) return "TDM";
    if (Finalidade == finNFPTDM) return PorData ? "TDM" : "MFD";
    return "MFD";
}

}  // namespace

// Codes run from -1 to -17 and the table from 0 to 16, so -1 reads textos[0] and -17 reads
// textos[16]. The range test guards the index; another code gives an empty text, and messages
// built by Codigo then end after the dash. New texts need the lower bound moved with them.
std::string TBrioECFFiscNET::DescricaoErroDLL(int Codigo) {
    static const char* const textos[] = {"Erro ao executar comando EmiteLeituraX.",
                                         "Erro ao executar comando EmiteLeituraMF.",
                                         "Erro ao executar comando EmiteLeituraFitaDetalhe.",
                                         "Comando Inexistente.",
                                         "Erro ao obter dados de impressão.",
                                         "Erro ao acessar o arquivo.",
                                         "Erro ao executar comando.Data inválida.",
                                         "Não existe redução executada na data informada.",
                                         "Modelo não permitido.",
                                         "Comando inválido.",
                                         "Biblioteca não foi encontrada.",
                                         "Sem Sinal de CTS.",
                                         "Nome do arquivo inválido",
                                         "Intervalo de data não permitido",
                                         "Caminho de origem não permitido.",
                                         "Caminho de destino não permitido.",
                                         "Erro Desconhecido."};
    return Codigo <= -1 && Codigo >= -17 ? textos[-Codigo - 1] : std::string();
}

// The brand is searched for inside the list, not the reverse, and the comparison is
// case-sensitive, so fsMarcaECF has to be in lower case to match. Finding an empty string succeeds
// at position 0, which is why an unset brand is ruled out first.
bool TBrioECFFiscNET::MarcaGerador() const {
    return !fsMarcaECF.empty() && std::string("dataregis|termoprinter").find(fsMarcaECF) != std::string::npos;
}

// Binds only the functions of the current maker's family. The methods below must therefore choose
// their branch with the same tests in the same order, MarcaGerador, then MarcaElgin, then the
// rest, or they would call a pointer that was not bound here.
void TBrioECFFiscNET::CarregaFuncoesDLL() {
    const std::string pasta = PathDLL();
    if (MarcaGerador()) {
        LigaFuncaoDLL(fsBibliotecaGerador, kGerador, pasta, xGera_AtoCotepe1704_Periodo_MFD,
                      "Gera_AtoCotepe1704_Periodo_MFD");
        LigaFuncaoDLL(fsBibliotecaGerador, kGerador, pasta, xGera_AtoCotepe1704_Periodo_MF,
                      "Gera_AtoCotepe1704_Periodo_MF");
        LigaFuncaoDLL(fsBibliotecaGerador, kGerador, pasta, xGera_PAF, "Gera_PAF");
    } else if (MarcaElgin()) {
        LigaFuncaoDLL(fsBibliotecaElgin, kElgin, pasta, xElgin_AbrePortaSerial, "Elgin_AbrePortaSerial");
        LigaFuncaoDLL(fsBibliotecaElgin, kElgin, pasta, XElgin_FechaPortaSerial, "Elgin_FechaPortaSerial");
        LigaFuncaoDLL(fsBibliotecaElgin, kElgin, pasta, xElgin_DownloadMFD, "Elgin_DownloadMFD");
        LigaFuncaoDLL(fsBibliotecaElgin, kElgin, pasta, xElgin_FormatoDadosMFD, "Elgin_FormatoDadosMFD");
        LigaFuncaoDLL(fsBibliotecaElgin, kElgin, pasta, xElgin_LeMemoriasBinario, "Elgin_LeMemoriasBinario");
        LigaFuncaoDLL(fsBibliotecaElgin, kElgin, pasta, xElgin_GeraArquivoATO17Binario,
                      "Elgin_GeraArquivoATO17Binario");
    } else {
        LigaFuncaoDLL(fsBibliotecaLeitura, kLeitura, pasta, xDLLReadLeMemorias, "DLLReadLeMemorias");
        LigaFuncaoDLL(fsBibliotecaATO17, kATO17, pasta, xDLLATO17GeraArquivo, "DLLATO17GeraArquivo");
    }
}

// Does nothing for other makers. Here 1 means success. Codes -4 and -5 are answered by writing the
// port and folder to ELGIN.ini and trying once more; another code, or a failed second try, ends in
// the exception. xElgin_AbrePortaSerial takes no port argument, so the file is how Porta reaches
// the library. CarregaFuncoesDLL has to run before this.
void TBrioECFFiscNET::AbrePortaSerialDLL(const std::string& Porta, const std::string& Path) {
    if (!MarcaElgin()) return;
    int r = xElgin_AbrePortaSerial();
    if (r == -4 || r == -5) {
        ini::TIniFile ini(rtl::IncludeTrailingPathDelimiter(rtl::ApplicationPath()) + "ELGIN.ini");
        ini.WriteString("Sistema", "Porta", Porta);
        ini.WriteString("Sistema", "Path", Path);
        ini.WriteString("Sistema", "PathRFD", Path);
        ini.WriteString("Sistema", "Gera_RFD_REDZ", "1");
        r = xElgin_AbrePortaSerial();
    }
    if (r != 1)
        throw EBrioECFErro("Erro: " + std::to_string(r) + " ao abrir a Porta com:\r\nElgin_AbrePortaSerial()");
}

// Lends the serial port to a library: the driver is made inactive, Chamada runs, and the earlier
// state comes back whether or not it failed. A driver that was inactive at the start stays so.
// Anything that must be asked of the printer has to be read before this call, because inside
// Chamada the driver is off.
void TBrioECFFiscNET::ComPortaDaBiblioteca(const std::function<void()>& Chamada) {
    const bool ativo = fpAtivo;
    try {
        SetAtivo(false);
        Chamada();
    } catch (...) {
        // The library's error is the one the user sees; a driver that cannot come back now is
        // only logged, and the next command reports it.
        try {
            SetAtivo(ativo);
        } catch (const std::exception& e) {
            GravaLog(std::string("   ") + e.what());
        }
        // The inner handler has ended by now, so this rethrows the exception from Chamada or
        // SetAtivo(false), not the one just logged.
        throw;
    }
    // Outside the try on purpose of order: after a successful Chamada, a failure to reactivate
    // goes straight to the caller instead of being logged.
    SetAtivo(ativo);
}

// ---- MFD mirror ----------------------------------------------------------------------------------

void TBrioECFFiscNET::EspelhoElgin(const std::string& Tipo, const std::string& Inicial, const std::string& Final,
                                   const std::string& NomeArquivo, bool ComUsuario) {
    CarregaFuncoesDLL();
    // Text that is not a number becomes user 1, and the round trip through an integer drops
    // leading zeros: "007" is sent as "7".
    const std::string usuario = std::to_string(rtl::StrToIntDef(rtl::Trim(UsuarioAtual()), 1));
    const std::string porta = fpDevice ? fpDevice->Porta() : std::string();
    const std::string pasta = rtl::ExtractFilePath(NomeArquivo);
    const std::string download = pasta + ".mfd";
    // By dates the user number is left out: an empty text, which a library reading it as one takes.
    const char* u = ComUsuario ? usuario.c_str() : "";
    // Two library steps: download the memory to the work file, then format it into NomeArquivo.
    // The old work file is deleted first so that the existence test after the download proves this
    // call made it. Both steps get the same Tipo, range and user. The strings behind the c_str
    // pointers are locals of the enclosing method, which outlives the lambda's run.
    ComPortaDaBiblioteca([&] {
        AbrePortaSerialDLL(porta, pasta);
        rtl::DeleteFile(download);
        int r = xElgin_DownloadMFD(download.c_str(), Tipo.c_str(), Inicial.c_str(), Final.c_str(), u);
        if (r != 1) throw EBrioECFErro("Erro ao executar Elgin_DownloadMFD.\r\nCod.: " + std::to_string(r));
        if (!rtl::FileExists(download))
            throw EBrioECFErro("Erro na execução de Elgin_DownloadMFD.\r\nArquivo: " + Aspas(download) +
                               " não gerado");
        r = xElgin_FormatoDadosMFD(download.c_str(), NomeArquivo.c_str(), "0", Tipo.c_str(), Inicial.c_str(),
                                   Final.c_str(), u);
        if (r != 1) throw EBrioECFErro("Erro ao executar Elgin_FormatoDadosMFD.\r\nCod.: " + std::to_string(r));
        if (!rtl::FileExists(NomeArquivo))
            throw EBrioECFErro("Erro na execução de Elgin_FormatoDadosMFD.\r\nArquivo: " + Aspas(NomeArquivo) +
                               " não gerado");
        XElgin_FechaPortaSerial();
        rtl::DeleteFile(download);
    });
}

// Only Elgin printers use a library for the mirror. The others are read through the owning
// component, and only there does Documentos filter anything; without a TBrioECF as owner the
// method returns with nothing done. For Elgin, "1" marks a range of dates in ddmmyy, so 5 March
// 2024 goes as "050324".
void TBrioECFFiscNET::EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                     const std::string& NomeArquivo, TBrioECFTipoDocumentoSet Documentos) {
    if (!MarcaElgin()) {
        if (auto* componente = dynamic_cast<TBrioECF*>(fpOwner))
            componente->LeituraMFDSerial(DataInicial, DataFinal, NomeArquivo, Documentos);
        return;
    }
    EspelhoElgin("1", rtl::FormatDateTime("ddmmyy", DataInicial), rtl::FormatDateTime("ddmmyy", DataFinal),
                 NomeArquivo, false);
}

// The same choice for a range of COO numbers. Elgin gets "2" as the range type, six digits with
// leading zeros, so 123 goes as "000123", and here the user number as well.
void TBrioECFFiscNET::EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                                     TBrioECFTipoDocumentoSet Documentos) {
    if (!MarcaElgin()) {
        if (auto* componente = dynamic_cast<TBrioECF*>(fpOwner))
            componente->LeituraMFDSerial(COOInicial, COOFinal, NomeArquivo, Documentos);
        return;
    }
    EspelhoElgin("2", rtl::IntToStrZero(COOInicial, 6), rtl::IntToStrZero(COOFinal, 6), NomeArquivo, true);
}

// ---- Ato COTEPE 17/04 files --------------------------------------------------------------------------

void TBrioECFFiscNET::ArquivoATO17(bool PorData, const std::string& Inicial8, const std::string& Final8,
                                   const std::string& Inicial6, const std::string& Final6,
                                   const std::string& NomeArquivo, TBrioECFFinalizaArqMFD Finalidade) {
    // Serial number, submodel, user and port are gathered first, while the driver still holds the
    // printer. PorData decides which pair of limits is filled: the yyyymmdd pair for dates, the
    // six-digit pair for counters; the callers leave the other pair empty.
    const std::string serie = NumSerie();
    const std::string submodelo = SubModeloECF();
    const std::string usuario = std::to_string(rtl::StrToIntDef(rtl::Trim(UsuarioAtual()), 1));
    const std::string porta = fpDevice ? fpDevice->Porta() : std::string();
    CarregaFuncoesDLL();
    const std::string tipo = TipoArquivo(Finalidade, PorData);
    const std::string inicial = PorData ? Inicial8 : Inicial6, final_ = PorData ? Final8 : Final6;
    const std::string pasta = rtl::ExtractFilePath(NomeArquivo);
    ComPortaDaBiblioteca([&] {
        if (MarcaGerador()) {
            int r = 0;
            // The date conversion belongs to this branch alone: by counters Inicial8 is empty, and
            // substr(6, 2) on it would throw. For "20240305" the pieces are "05", "03" and "2024",
            // giving "05/03/2024".
            if (PorData) {
                // dd/mm/yyyy from yyyymmdd
                auto br = [](const std::string& d) { return d.substr(6, 2) + "/" + d.substr(4, 2) + "/" + d.substr(0, 4); };
                // finMF picks the MF function; every other purpose uses the MFD one. The strings
                // returned by br live until the end of the full call expression, so their c_str
                // pointers stay valid while the library runs.
                auto gera = Finalidade == finMF ? xGera_AtoCotepe1704_Periodo_MF : xGera_AtoCotepe1704_Periodo_MFD;
                r = gera(porta.c_str(), submodelo.c_str(), NomeArquivo.c_str(), br(Inicial8).c_str(),
                         br(Final8).c_str());
                if (r != 0) throw EBrioECFErro("Erro ao executar Gera_AtoCotepe1704_Periodo_MFD.\r\n" + Codigo(r));
                if (!rtl::FileExists(NomeArquivo))
                    throw EBrioECFErro("Erro na execução de Gera_AtoCotepe1704_Periodo_MFD.\r\nArquivo: " +
                                       Aspas(NomeArquivo) + " não gerado");
            } else {
                // By counters one function serves every Finalidade. The Gerador library reports
                // success as 0, unlike Elgin's 1.
                r = xGera_PAF(porta.c_str(), submodelo.c_str(), NomeArquivo.c_str(), Inicial6.c_str(),
                              Final6.c_str());
                if (r != 0) throw EBrioECFErro("Erro ao executar Gera_PAF.\r\n" + Codigo(r));
                if (!rtl::FileExists(NomeArquivo))
                    throw EBrioECFErro("Erro na execução de Gera_PAF.\r\n: " + Aspas(NomeArquivo) + " não gerado");
            }
        } else if (MarcaElgin()) {
            AbrePortaSerialDLL(porta, pasta);
            // Elgin works in two steps: a binary dump of the memories beside the target, then the
            // conversion of that dump. The range is applied only in the second step, with 'D' for
            // dates and 'C' for counters. The dump stays on disk afterwards.
            const std::string memoria = pasta + "Memoria.tdm";
            int r = xElgin_LeMemoriasBinario(memoria.c_str(), serie.c_str(), 1);
            if (r != 1) throw EBrioECFErro("Erro ao executar Elgin_LeMemoriasBinario.\r\nCod.: " + std::to_string(r));
            if (!rtl::FileExists(memoria))
                throw EBrioECFErro("Erro na execução de Elgin_LeMemoriasBinario.\r\nArquivo binário não gerado!");
            r = xElgin_GeraArquivoATO17Binario(memoria.c_str(), NomeArquivo.c_str(), inicial.c_str(),
                                               final_.c_str(), PorData ? 'D' : 'C', usuario.c_str(), tipo.c_str());
            if (r != 1)
                throw EBrioECFErro("Erro ao executar Elgin_GeraArquivoATO17Binario.\r\nCod.: " + std::to_string(r));
            XElgin_FechaPortaSerial();
        } else {
            const std::string memoria = pasta + "Brio.TDM";
            // An earlier result is removed before the reading starts, so a failure in either step
            // does not leave an old file that looks like the new one.
            if (rtl::FileExists(NomeArquivo)) rtl::DeleteFile(NomeArquivo);
            int r = xDLLReadLeMemorias(porta.c_str(), memoria.c_str(), serie.c_str(), '1');
            if (r != 0) throw EBrioECFErro("Erro ao executar DLLReadLeMemorias.\r\n" + Codigo(r));
            // The same dump-then-convert path, but dates are marked 'M' here, not 'D', the user is
            // fixed at "1", and 0 is success.
            r = xDLLATO17GeraArquivo(memoria.c_str(), NomeArquivo.c_str(), inicial.c_str(), final_.c_str(),
                                     PorData ? 'M' : 'C', "1", tipo.c_str());
            if (r != 0) throw EBrioECFErro("Erro ao executar DLLATO17GeraArquivo.\r\n" + Codigo(r));
        }
    });
}

void TBrioECFFiscNET::ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                     const std::string& NomeArquivo, TBrioECFTipoDocumentoSet,
                                     TBrioECFFinalizaArqMFD Finalidade) {
    std::string arquivo = NomeArquivo;
    // For finNFPTDM the caller may pass just a folder. A path ending in the delimiter has no file
    // name, so one is built from fpRFDID, the serial number and the first date. NumSerie is asked
    // here while the driver is still active.
    if (Finalidade == finNFPTDM && rtl::Trim(rtl::ExtractFileName(arquivo)).empty())
        arquivo = rtl::IncludeTrailingPathDelimiter(arquivo) + MontaNomeArquivoRFD(fpRFDID, NumSerie(), DataInicial);
    ArquivoATO17(true, rtl::FormatDateTime("yyyymmdd", DataInicial), rtl::FormatDateTime("yyyymmdd", DataFinal), {},
                 {}, arquivo, Finalidade);
}

// The document set and the counter type are accepted but have no effect. Counters are padded to
// six digits, so 12 becomes "000012", and finNFPTDM yields MFD on this path.
void TBrioECFFiscNET::ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                                     TBrioECFTipoDocumentoSet, TBrioECFFinalizaArqMFD Finalidade,
                                     TBrioECFTipoContador) {
    ArquivoATO17(false, {}, {}, rtl::IntToStrZero(ContInicial, 6), rtl::IntToStrZero(ContFinal, 6), NomeArquivo,
                 Finalidade);
}

// ---- Raw dumps -------------------------------------------------------------------------------------

void TBrioECFFiscNET::Binario(const std::string& Trabalho, const std::string& NomeArquivo,
                              const std::string& Inicial, const std::string& Final) {
    // The printer is queried before the files are deleted, so a failure there leaves earlier files
    // alone. Deleting both then lets the existence tests speak for this run only. Inicial and
    // Final reach the library in the Gerador branch alone; the other makers' calls take no range.
    const std::string serie = NumSerie();
    const std::string submodelo = SubModeloECF();
    const std::string porta = fpDevice ? fpDevice->Porta() : std::string();
    if (rtl::FileExists(Trabalho)) rtl::DeleteFile(Trabalho);
    if (rtl::FileExists(NomeArquivo)) rtl::DeleteFile(NomeArquivo);
    // The work file copied over NomeArquivo, also after an error; a failed copy is reported.
    auto copia = [&] {
        // True means there is nothing left to do: both names are the same file apart from case, no
        // work file exists, or the copy worked. The name test comes first so that a file is not
        // copied onto itself.
        return rtl::UpperCase(Trabalho) == rtl::UpperCase(NomeArquivo) || !rtl::FileExists(Trabalho) ||
               rtl::CopyFile(Trabalho, NomeArquivo);
    };
    try {
        CarregaFuncoesDLL();
        ComPortaDaBiblioteca([&] {
            if (MarcaGerador()) {
                const int r = xGera_PAF(porta.c_str(), submodelo.c_str(), Trabalho.c_str(), Inicial.c_str(),
                                        Final.c_str());
                if (r != 0) throw EBrioECFErro("Erro ao executar Gera_PAF.\r\n" + Codigo(r));
                if (!rtl::FileExists(Trabalho))
                    throw EBrioECFErro("Erro na execução de Gera_PAF.\r\n: " + Aspas(rtl::ExtractFileName(Trabalho)) +
                                       " não gerado");
            } else if (MarcaElgin()) {
                AbrePortaSerialDLL(porta, rtl::ExtractFilePath(NomeArquivo));
                const int r = xElgin_LeMemoriasBinario(Trabalho.c_str(), serie.c_str(), 1);
                if (r != 1)
                    throw EBrioECFErro("Erro ao executar Elgin_LeMemoriasBinario.\r\nCod.: " + std::to_string(r));
                if (!rtl::FileExists(Trabalho))
                    throw EBrioECFErro("Erro na execução de Elgin_LeMemoriasBinario.\r\nArquivo binário não gerado!");
                XElgin_FechaPortaSerial();
            } else {
                const int r = xDLLReadLeMemorias(porta.c_str(), Trabalho.c_str(), serie.c_str(), '1');
                if (r != 0) throw EBrioECFErro("Erro ao executar DLLReadLeMemorias.\r\n" + Codigo(r));
            }
        });
    } catch (...) {
        // The result is ignored so that the library's exception, rethrown next, is not replaced by
        // a copy error. Whatever was dumped before the failure still reaches NomeArquivo.
        copia();
        throw;
    }
    if (!copia()) throw EBrioECFErro("Erro ao copiar: \r\n" + Trabalho + "\r\npara\r\n" + NomeArquivo);
}

// The limits span the positive six-digit counters, and matter only to the Gerador library. The
// work file sits in the target's folder; if the caller asks for that very name, the copy is
// skipped.
void TBrioECFFiscNET::ArquivoMF_Binario_DLL(const std::string& NomeArquivo) {
    Binario(rtl::ExtractFilePath(NomeArquivo) + "BrioMF.MF", NomeArquivo, "000001", "999999");
}

// The download type is ignored, and the limits are passed on as given, with no padding or
// checking.
void TBrioECFFiscNET::ArquivoMFD_Binario_DLL(TBrioECFTipoDownloadMFD, const std::string& NomeArquivo,
                                             const std::string& StrInicial, const std::string& StrFinal) {
    Binario(rtl::ExtractFilePath(NomeArquivo) + "BrioMFD.MFD", NomeArquivo, StrInicial, StrFinal);
}

}  // namespace ecf
