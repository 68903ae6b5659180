// The Bematech driver's memory files through the maker's library (Bemafi32.dll), which opens
// the serial port itself: the driver steps aside, writes the library's settings file, calls the
// library and takes the port back.
#include <chrono>
#include <thread>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFBematech.h"
#include "ecf_drivers/BrioECFBibliotecas.h"
#include "platform/device/BrioDevice.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

namespace {
const char* const kBemafi32 = "Bemafi32.dll";
const char* const kVersaoMinima = "6.1.1.6";

// The dates of the mirror and of the rules files always with "/", whatever the process's
// date separator; the CAT 52 download takes the process's.
std::string Data(rtl::TDateTime d) {
    return rtl::FormatDateTime("dd", d) + "/" + rtl::FormatDateTime("mm", d) + "/" + rtl::FormatDateTime("yyyy", d);
}
std::string DataDoSistema(rtl::TDateTime d) { return rtl::FormatDateTime("dd/mm/yyyy", d); }
}  // namespace

// Stores the pair that both EspelhoMFD_DLL overloads and ArquivoMFDPath hand to the library.
// Nothing is validated here, so a wrong key only shows up in the return code of those calls.
void TBrioECFBematech::SetChavesDLL(const std::string& Chave1, const std::string& Chave2) {
    fsChaveDLL1 = Chave1;
    fsChaveDLL2 = Chave2;
}

void TBrioECFBematech::LeChavesDLL() {
    // The pair is a setting of the system, in its settings file beside the program; without one
    // the library gets the zero keys.
    const std::string zeros(256, '0');
    const std::string arquivo = rtl::ApplicationPath() + "config.ini";
    if (!rtl::FileExists(arquivo)) {
        SetChavesDLL(zeros, zeros);
        return;
    }
    // Each key falls back separately: a file holding only CHAVE1 still gets the default for
    // CHAVE2.
    ini::TMemIniFile ini(arquivo);
    SetChavesDLL(ini.ReadString("BEMATECH", "CHAVE1", zeros), ini.ReadString("BEMATECH", "CHAVE2", zeros));
}

// Only builds text; throwing is left to the callers. The code always comes first, so -6 gives
// "Cod.: -6 - Impressora Desligada ou Desconectada", while a code absent from the table, such as
// -27, gives just "Cod.: -27". Code 1 is not listed because the callers treat it as success.
std::string TBrioECFBematech::AnalisarRetornoDLL(int Codigo) {
    static const std::pair<int, const char*> textos[] = {
        {0, "Erro de Comunicação !"},
        {-1, "Erro de Execução na Função. Verifique!"},
        {-2, "Parâmetro Inválido !"},
        {-3, "Alíquota não programada !"},
        {-4, "Arquivo BemaFI32.INI não encontrado. Verifique!"},
        {-5, "Erro ao Abrir a Porta de Comunicação"},
        {-6, "Impressora Desligada ou Desconectada"},
        {-7, "Banco Não Cadastrado no Arquivo BemaFI32.ini"},
        {-8, "Erro ao Criar ou Gravar no Arquivo Retorno.txt ou Status.txt"},
        {-18, "Não foi possível abrir arquivo INTPOS.001 !"},
        {-19, "Parâmetro diferentes !"},
        {-20, "Transação cancelada pelo Operador !"},
        {-21, "A Transação não foi aprovada !"},
        {-22, "Não foi possível terminal a Impressão !"},
        {-23, "Não foi possível terminal a Operação !"},
        {-24, "Forma de pagamento não programada."},
        {-25, "Totalizador não fiscal não programado."},
        {-26, "Transação já Efetuada !"},
        {-28, "Não há Informações para serem Impressas !"},
    };
    const std::string cod = "Cod.: " + std::to_string(Codigo);
    for (const auto& [c, t] : textos)
        if (c == Codigo) return cod + " - " + t;
    return cod;
}

// Number that ArquivoMFDPath passes to tell the library which file to build. Purposes without a
// case of their own share the number 2.
int TBrioECFBematech::CodigoArquivoDLL(TBrioECFFinalizaArqMFD Finalidade) {
    switch (Finalidade) {
        case finMF: return 0;
        case finMFD: return 1;
        case finRZ: return 3;
        case finRFD: return 4;
        default: return 2;
    }
}

// Runs on each AbrePortaSerialDLL, since FechaPortaSerialDLL unloads the library again. The
// version function is bound and checked before the others, so an outdated library is reported by
// its version before its remaining functions are looked up.
void TBrioECFBematech::CarregaFuncoesDLL() {
    auto liga = [&](auto& ponteiro, const char* nome) {
        LigaFuncaoDLL(fsBibliotecaDLL, kBemafi32, PathDLL(), ponteiro, nome);
    };
    liga(xBematech_FI_VersaoDll, "Bematech_FI_VersaoDll");
    // Ten blanks plus the terminator: the library writes its version over the blanks, Trim removes
    // those left over, and position 10 is terminated again in case the library filled the whole
    // buffer.
    char buffer[11] = "          ";
    if (xBematech_FI_VersaoDll(buffer) == 1) {
        buffer[10] = '\0';
        const std::string versao = rtl::StringReplace(rtl::Trim(buffer), ",", ".", rtl::rfReplaceAll);
        if (!VersaoAoMenos(versao, kVersaoMinima))
            throw EBrioECFErro(std::string("A versão de ") + kBemafi32 + " é: " + versao +
                               "\r\nVocê deve atualizar para no mímimo: " + kVersaoMinima);
    }
    liga(xBematech_FI_ReloadINIFile, "Bematech_FI_ReloadINIFile");
    liga(xBematech_FI_AbrePortaSerial, "Bematech_FI_AbrePortaSerial");
    liga(xBematech_FI_FechaPortaSerial, "Bematech_FI_FechaPortaSerial");
    liga(xBematech_FI_ArquivoMFDPath, "Bematech_FI_ArquivoMFDPath");
    liga(xBematech_FI_EspelhoMFD, "Bematech_FI_EspelhoMFD");
    liga(xBematech_FI_GeraRegistrosCAT52MFD, "Bematech_FI_GeraRegistrosCAT52MFD");
    liga(xBematech_FI_DownloadMFD, "Bematech_FI_DownloadMFD");
    liga(xBematech_FI_DownloadMF, "Bematech_FI_DownloadMF");
    liga(xBematech_FI_RelatorioSintegraMFD, "Bematech_FI_RelatorioSintegraMFD");
    liga(xBematech_FI_GeraRegistrosSpedCompleto, "Bematech_FI_GeraRegistrosSpedCompleto");
}

// The pointers must be cleared together with the unloading, because they would otherwise point
// into code that is no longer mapped. FechaPortaSerialDLL relies on the null value to know that
// there is nothing to close. A function newly bound in CarregaFuncoesDLL needs its reset here too.
void TBrioECFBematech::DescarregaFuncoesDLL() {
    fsBibliotecaDLL.Descarregar();
    xBematech_FI_VersaoDll = nullptr;
    xBematech_FI_ReloadINIFile = xBematech_FI_AbrePortaSerial = xBematech_FI_FechaPortaSerial = nullptr;
    xBematech_FI_ArquivoMFDPath = nullptr;
    xBematech_FI_EspelhoMFD = nullptr;
    xBematech_FI_GeraRegistrosCAT52MFD = nullptr;
    xBematech_FI_DownloadMFD = nullptr;
    xBematech_FI_DownloadMF = nullptr;
    xBematech_FI_RelatorioSintegraMFD = nullptr;
    xBematech_FI_GeraRegistrosSpedCompleto = nullptr;
}

void TBrioECFBematech::ConfiguraIniDLL(const std::string& ArquivoIni, const std::string& Porta,
                                       const std::string& Path) {
    GravaLog("   Verificando arquivo: " + ArquivoIni + ", Porta:" + Porta + ", Path:" + Path);
    // The cast gives null when the owner is missing or of another class; ProtocoloUnico is then
    // written as 0, as for models other than ecfEscECF.
    const auto* componente = dynamic_cast<const TBrioECF*>(fpOwner);
    ini::TIniFile arquivo(ArquivoIni);
    arquivo.WriteString("Sistema", "Porta", Porta);
    arquivo.WriteString("Sistema", "ControlePorta", "1");
    // An empty path leaves whatever the settings file already holds under Path.
    if (!Path.empty()) arquivo.WriteString("Sistema", "Path", Path);
    arquivo.WriteInteger("Sistema", "ProtocoloUnico", componente && componente->Modelo() == ecfEscECF ? 1 : 0);
}

// Hands the serial port to the library, in a fixed order: the driver lets go of the port, the
// settings are written, the library is loaded and told to read them, and only then does it open
// the port. On an exception the driver is left inactive, so the caller must run
// FechaPortaSerialDLL on failure as well; ExecutaDLL does that.
void TBrioECFBematech::AbrePortaSerialDLL(const std::string& Path) {
    const std::string porta = fpDevice ? fpDevice->Porta() : std::string();
    GravaLog("   Desativando BrioECF");
    SetAtivo(false);
    // Leaves some time between the driver giving up the port and the library asking for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string pasta = PathDLL().empty() ? rtl::ApplicationPath() : PathDLL();
    const std::string arquivoIni = rtl::IncludeTrailingPathDelimiter(pasta) + "BemaFi32.INI";
    // At this point only an existing settings file is updated. When there is none, nothing is
    // created until the library itself complains with -4 below.
    if (rtl::FileExists(arquivoIni)) ConfiguraIniDLL(arquivoIni, porta, Path);
    CarregaFuncoesDLL();
    xBematech_FI_ReloadINIFile();
    GravaLog("   xBematech_FI_AbrePortaSerial");
    int r = xBematech_FI_AbrePortaSerial();
    // -4 is the library's code for a settings file it could not find. The file is then written
    // without testing for it, and the opening is tried once more; a second -4 falls through to the
    // exception below.
    if (r == -4) {
        GravaLog("      Erro = -4");
        ConfiguraIniDLL(arquivoIni, porta, Path);
        GravaLog("   xBematech_FI_AbrePortaSerial");
        r = xBematech_FI_AbrePortaSerial();
    }
    if (r != 1) throw EBrioECFErro("Erro em Bematech_FI_AbrePortaSerial\r\n" + AnalisarRetornoDLL(r));
}

// Counterpart of AbrePortaSerialDLL, usable after a partial opening too. The library closes the
// port and is unloaded before SetAtivo(true), because the driver cannot take the port while the
// library holds it.
void TBrioECFBematech::FechaPortaSerialDLL(bool Reativar) {
    GravaLog("   xBematech_FI_FechaPortaSerial");
    // The pointer is still null when loading failed before this function was bound, for instance
    // on a version that is too old.
    if (xBematech_FI_FechaPortaSerial) xBematech_FI_FechaPortaSerial();
    DescarregaFuncoesDLL();
    GravaLog(std::string("   Ativar Brio: ") + (Reativar ? "SIM" : "NAO"));
    if (Reativar) SetAtivo(true);
}

// Common frame of the library operations: optionally removes the old output, opens the port
// through the library, runs Chamada and gives the port back on success and on error alike. The
// library's function pointers are only bound while Chamada runs, so calls to them belong inside
// it.
void TBrioECFBematech::ExecutaDLL(const std::string& NomeArquivo, const std::string& Pasta, bool ApagaArquivo,
                                  const std::function<void()>& Chamada) {
    // Must be read before AbrePortaSerialDLL, which turns the driver off. A driver that was
    // inactive at the start stays inactive at the end.
    const bool estavaAtivo = fpAtivo;
    // Without this, a file left by an earlier run would satisfy VerificaArquivo even if the
    // library produced nothing.
    if (ApagaArquivo && rtl::FileExists(NomeArquivo)) rtl::DeleteFile(NomeArquivo);
    try {
        AbrePortaSerialDLL(Pasta);
        Chamada();
    } catch (...) {
        FechaPortaSerialDLL(estavaAtivo);
        throw;
    }
    FechaPortaSerialDLL(estavaAtivo);
}

// Only 1 counts as success; 0 is an error like the negative codes.
void TBrioECFBematech::VerificaRetornoDLL(int Retorno, const std::string& Rotulo) {
    if (Retorno != 1) throw EBrioECFErro("Erro ao executar " + Rotulo + ".\r\n" + AnalisarRetornoDLL(Retorno));
}

namespace {
// Second check after a return of 1, for the case where the library reports success but leaves no
// file. It looks at existence only, not at the content.
void VerificaArquivo(const std::string& NomeArquivo, const std::string& Rotulo) {
    if (!rtl::FileExists(NomeArquivo))
        throw EBrioECFErro("Erro na execução de " + Rotulo + ".\r\nArquivo: \"" + NomeArquivo + "\" não gerado");
}
}  // namespace

// Mirror by date range, which the "D" argument tells the library; the overload below sends "C"
// with document numbers. The document type set is unnamed and has no effect on the result.
void TBrioECFBematech::EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                      const std::string& NomeArquivo, TBrioECFTipoDocumentoSet) {
    ExecutaDLL(NomeArquivo, rtl::ExtractFilePath(NomeArquivo), true, [&] {
        // Kept in a named variable so that the pointer from c_str() stays valid during the library
        // call.
        const std::string prop = Prop();
        VerificaRetornoDLL(xBematech_FI_EspelhoMFD(NomeArquivo.c_str(), Data(DataInicial).c_str(),
                                                   Data(DataFinal).c_str(), "D", prop.c_str(), fsChaveDLL1.c_str(),
                                                   fsChaveDLL2.c_str()),
                           "Bematech_FI_EspelhoMFD");
        VerificaArquivo(NomeArquivo, "Bematech_FI_EspelhoMFD");
    });
}

// The numbers go as six digits with leading zeros, so 123 is sent as "000123".
void TBrioECFBematech::EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                                      TBrioECFTipoDocumentoSet) {
    ExecutaDLL(NomeArquivo, rtl::ExtractFilePath(NomeArquivo), true, [&] {
        const std::string prop = Prop();
        VerificaRetornoDLL(xBematech_FI_EspelhoMFD(NomeArquivo.c_str(), rtl::IntToStrZero(COOInicial, 6).c_str(),
                                                   rtl::IntToStrZero(COOFinal, 6).c_str(), "C", prop.c_str(),
                                                   fsChaveDLL1.c_str(), fsChaveDLL2.c_str()),
                           "Bematech_FI_EspelhoMFD");
        VerificaArquivo(NomeArquivo, "Bematech_FI_EspelhoMFD");
    });
}

// Must be called from within ExecutaDLL, when the port is open and the pointers are bound. Tipo
// says how Ini and Fim are to be read: the callers send "D" with dates, "C" with six-digit numbers
// and "Z" with four-digit reduction numbers.
void TBrioECFBematech::ArquivoMFDPath(const std::string& Ini, const std::string& Fim, const std::string& Tipo,
                                      const std::string& NomeArquivo, TBrioECFFinalizaArqMFD Finalidade) {
    const std::string prop = Prop();
    VerificaRetornoDLL(xBematech_FI_ArquivoMFDPath(nullptr, NomeArquivo.c_str(), Ini.c_str(), Fim.c_str(),
                                                   Tipo.c_str(), prop.c_str(), CodigoArquivoDLL(Finalidade),
                                                   fsChaveDLL1.c_str(), fsChaveDLL2.c_str(), 1),
                       "xBematech_FI_ArquivoMFDPath");
    VerificaArquivo(NomeArquivo, "xBematech_FI_ArquivoMFDPath");
}

void TBrioECFBematech::ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                      const std::string& NomeArquivo, TBrioECFTipoDocumentoSet,
                                      TBrioECFFinalizaArqMFD Finalidade) {
    // The parts are compared for the Sintegra report, which accepts one calendar month: 01/03 to
    // 31/03 passes, while 31/03 to 01/04 is refused although it spans only two days.
    int ano1 = 0, mes1 = 0, dia1 = 0, ano2 = 0, mes2 = 0, dia2 = 0;
    rtl::DecodeDate(DataInicial, ano1, mes1, dia1);
    rtl::DecodeDate(DataFinal, ano2, mes2, dia2);
    // Refused before the library is touched, so the port is not handed over for nothing.
    if (Finalidade == finSintegra && (ano1 != ano2 || mes1 != mes2))
        throw EBrioECFErro("Permitido somente o período de um mês.");
    ExecutaDLL(NomeArquivo, rtl::ExtractFilePath(NomeArquivo), true, [&] {
        switch (Finalidade) {
            case finSintegra: {
                // The report receives only month and year, such as "03" and "2024", so the days of
                // the requested range play no part. The library takes UTF-16 here, and the named
                // strings keep the pointers alive during the call.
                const std::u16string arq = TextoUTF16(NomeArquivo), mes = TextoUTF16(rtl::IntToStrZero(mes1, 2)),
                                     ano = TextoUTF16(rtl::IntToStrZero(ano1, 4));
                VerificaRetornoDLL(xBematech_FI_RelatorioSintegraMFD(
                                       63, arq.c_str(), mes.c_str(), ano.c_str(), u"RAZAOSOCIAL", u"ENDERECO",
                                       u"12345", u"COMP", u"BAIRRO", u"CIDADE", u"12345678", u"12345678",
                                       u"12345678", u"CONTATO"),
                                   "xBematech_FI_RelatorioSintegraMFD");
                VerificaArquivo(NomeArquivo, "xBematech_FI_RelatorioSintegraMFD");
                break;
            }
            case finSPED: {
                const std::u16string arq = TextoUTF16(NomeArquivo), ini = TextoUTF16(Data(DataInicial)),
                                     fim = TextoUTF16(Data(DataFinal));
                VerificaRetornoDLL(xBematech_FI_GeraRegistrosSpedCompleto(nullptr, arq.c_str(), ini.c_str(),
                                                                          fim.c_str(), u"T", u"5102", u" ",
                                                                          u"00,00", u"00,00", u"TESTE", u"1234567"),
                                   "xBematech_FI_GeraRegistrosSpedCompleto");
                VerificaArquivo(NomeArquivo, "xBematech_FI_GeraRegistrosSpedCompleto");
                break;
            }
            case finNFP:
            case finNFPTDM:
                break;
            default:
                // The remaining purposes differ only in the number that CodigoArquivoDLL gives
                // them.
                ArquivoMFDPath(Data(DataInicial), Data(DataFinal), "D", NomeArquivo, Finalidade);
        }
    });
}

void TBrioECFBematech::ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                                      TBrioECFTipoDocumentoSet, TBrioECFFinalizaArqMFD Finalidade,
                                      TBrioECFTipoContador TipoContador) {
    // The counter type decides both width and mark: 45 goes as "0045" with "Z" for a reduction
    // counter, and as "000045" with "C" otherwise.
    const bool crz = TipoContador == tpcCRZ;
    const int digitos = crz ? 4 : 6;
    ExecutaDLL(NomeArquivo, rtl::ExtractFilePath(NomeArquivo), true, [&] {
        ArquivoMFDPath(rtl::IntToStrZero(ContInicial, digitos), rtl::IntToStrZero(ContFinal, digitos),
                       crz ? "Z" : "C", NomeArquivo, Finalidade);
    });
}

// Downloads the raw memory. StrInicial and StrFinal reach the library unchanged, so the caller
// must format them to match Tipo: dates for "1", document numbers for "2". Success is judged by
// the return code alone.
void TBrioECFBematech::ArquivoMFD_Binario_DLL(TBrioECFTipoDownloadMFD Tipo, const std::string& NomeArquivo,
                                              const std::string& StrInicial, const std::string& StrFinal) {
    const char* tipo = Tipo == tdmfdData ? "1" : Tipo == tdmfdCOO ? "2" : "0";
    ExecutaDLL(NomeArquivo, rtl::ExtractFilePath(NomeArquivo), true, [&] {
        GravaLog("   xBematech_FI_DownloadMFD");
        const std::string prop = Prop();
        VerificaRetornoDLL(
            xBematech_FI_DownloadMFD(NomeArquivo.c_str(), tipo, StrInicial.c_str(), StrFinal.c_str(), prop.c_str()),
            "xBematech_FI_ArquivoMFD");
    });
}

void TBrioECFBematech::ArquivoMF_Binario_DLL(const std::string& NomeArquivo) {
    ExecutaDLL(NomeArquivo, rtl::ExtractFilePath(NomeArquivo), true, [&] {
        GravaLog("   xBematech_FI_DownloadMF");
        VerificaRetornoDLL(xBematech_FI_DownloadMF(NomeArquivo.c_str()), "xBematech_FI_ArquivoMF");
    });
}

// Works in two steps: one download covers the whole period, then the library is called once per
// day on that downloaded file. The download must therefore come first.
void TBrioECFBematech::PafMF_GerarCAT52(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                        const std::string& DirArquivos, const std::string&) {
    const std::string pasta = rtl::IncludeTrailingPathDelimiter(DirArquivos);
    const std::string mfd = pasta + "download.mfd";
    // With false, a download.mfd already in the folder is not deleted beforehand.
    ExecutaDLL(mfd, pasta, false, [&] {
        const std::string prop = Prop();
        VerificaRetornoDLL(xBematech_FI_DownloadMFD(mfd.c_str(), "1", DataDoSistema(DataInicial).c_str(),
                                                    DataDoSistema(DataFinal).c_str(), prop.c_str()),
                           "xBematech_FI_DownloadMFD");
        // Dates count days as floating point, so adding 1 moves to the next day, and the small
        // margin keeps rounding from dropping the last one. From the 1st to the 3rd there are
        // three calls; with the final date a day or more before the initial one there are none.
        for (rtl::TDateTime dia = DataInicial; dia <= DataFinal + 1e-9; dia += 1) {
            const std::string d = DataDoSistema(dia);
            // The first day that fails ends the loop, and its date goes into the message because
            // the code alone would not tell which day it was.
            const int r = xBematech_FI_GeraRegistrosCAT52MFD(mfd.c_str(), d.c_str());
            if (r != 1)
                throw EBrioECFErro("Erro ao executar xBematech_FI_GeraRegistrosCAT52MFD.\r\n" +
                                   AnalisarRetornoDLL(r) + "\r\nPara a data de: \"" + d + "\"");
        }
    });
}

}  // namespace ecf
