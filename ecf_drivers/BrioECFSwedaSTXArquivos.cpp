// The Sweda STX driver's memory files through the maker's library CONVECF.DLL, which reads its
// settings from SWC.INI beside the program and talks to the printer on its own.
#include <chrono>
#include <thread>

#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFBibliotecas.h"
#include "ecf_drivers/BrioECFSwedaSTX.h"
#include "platform/device/BrioDevice.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

namespace {
// The name given for every function bound in CarregaFuncoesDLL; the folder comes separately from
// PathDLL().
const char* const kCONVECF = "CONVECF.DLL";

std::string DataDLL(rtl::TDateTime d) { return DataDDMMAA(d); }

// The library's functions return 1 on success. Every other value, 0 and the negative codes
// included, becomes an exception made of Texto and the description of the code. Nothing is put
// between the two parts, so Texto must bring its own line break.
void Verifica(int r, const std::string& Texto) {
    if (r != 1) throw EBrioECFErro(Texto + TBrioECFSwedaSTX::DescricaoErroDLL(r));
}

// Joins the digits of a port name into one number: COM3 gives 3 and COM12 gives 12. A name without
// digits leaves an empty text and yields the default 0.
int Digitos(const std::string& s) {
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return rtl::StrToIntDef(d, 0);
}
}  // namespace

// A code without a known text is still reported by its number: -27 gives the number and its text,
// while -5 gives just "Cod.: -5".
std::string TBrioECFSwedaSTX::DescricaoErroDLL(int Codigo) {
    static const std::pair<int, const char*> textos[] = {
        {0, "Erro de comunicação."},
        {-1, "Falta movimento em um dos arquivos binários."},
        {-2, "Parâmetro inválido na função."},
        {-3, "Não existe movimento"},
        {-27, "Status do ECF diferente de 6,0,0,0 (Ack,St1,St2,St3)."},
        {-30, "Não implementado no modelo conectado."},
    };
    const std::string cod = "Cod.: " + std::to_string(Codigo);
    for (const auto& [c, t] : textos)
        if (c == Codigo) return cod + " - " + t;
    return cod;
}

void TBrioECFSwedaSTX::CarregaFuncoesDLL() {
    // The pointers have different function types, so the lambda is generic and takes each one by
    // reference. The text beside each must match the name the library exports.
    auto liga = [&](auto& ponteiro, const char* nome) {
        LigaFuncaoDLL(fsBibliotecaDLL, kCONVECF, PathDLL(), ponteiro, nome);
    };
    liga(xECF_AbreConnectC, "ECF_AbreConnectC");
    liga(xECF_DownloadMFD, "ECF_DownloadMFD");
    liga(xECF_GeraRegistrosCAT52MFD, "ECF_GeraRegistrosCAT52MFD");
    liga(xECF_DownloadMF, "ECF_DownloadMF");
    liga(xECF_ReproduzirMemoriaFiscalMFD, "ECF_ReproduzirMemoriaFiscalMFD");
    liga(xECF_FechaPortaSerial, "ECF_FechaPortaSerial");
}

// Hands the serial port over to the library. The library takes port and speed from SWC.INI, so the
// file has to be written before xECF_AbreConnectC is called.
void TBrioECFSwedaSTX::AbrePortaDLL() {
    const int porta = fpDevice ? Digitos(fpDevice->Porta()) : 0;
    const int baud = fpDevice ? fpDevice->Baud() : 0;
    // Driver and library use the same serial port, so the driver must let go of it first; the
    // pause gives that release time to take effect.
    SetAtivo(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    {
        // The enclosing block destroys the ini object before the library connects, so the library
        // does not read a file this object is still working on.
        ini::TIniFile ini(fsApplicationPath + "SWC.INI");
        ini.WriteInteger("COMUNICAÇÃO", "PORTA", porta);
        ini.WriteInteger("COMUNICAÇÃO", "VELOCIDADE", baud);
        ini.WriteString("COMUNICAÇÃO", "LOG", fsApplicationPath + "LogDLLSweda.txt");
        ini.WriteString("SWEDA", "DIRETORIO", fsApplicationPath);
    }
    const int r = xECF_AbreConnectC(0, fsApplicationPath.c_str());
    if (r != 1) throw EBrioECFErro("Erro: " + std::to_string(r) + " ao abrir a Porta com:\r\nECF_AbrePortaSerial");
}

// Runs Chamada while the library holds the port and then gives the port back to the driver,
// whether Chamada succeeds or throws. Anything that needs the driver's own connection must be
// fetched before this call, because the driver is inactive inside Chamada.
void TBrioECFSwedaSTX::ExecutaDLL(const std::string& NomeArquivo, const std::string& Funcao,
                                  const std::function<void()>& Chamada) {
    // Done before the port is touched: if binding throws, the driver's own connection stays as it
    // was.
    CarregaFuncoesDLL();
    // Must be read before AbrePortaDLL turns the driver off. A driver that was inactive on entry
    // is not activated at the end.
    const bool ativo = fpAtivo;
    // The library closes the port first, since the driver needs it to reopen. Exceptions are
    // dropped here so that they cannot replace the one thrown by Chamada.
    auto restaura = [&] {
        try {
            xECF_FechaPortaSerial();
            if (ativo && !fpAtivo) SetAtivo(true);
        } catch (const std::exception&) {
        }
    };
    try {
        AbrePortaDLL();
        Chamada();
    } catch (...) {
        restaura();
        throw;
    }
    restaura();
    // Tested after the driver is restored, so a missing file does not keep it from being
    // reactivated. An empty NomeArquivo skips the test.
    if (!NomeArquivo.empty() && !rtl::FileExists(NomeArquivo))
        throw EBrioECFErro("Erro na execução de " + Funcao + ".\r\nArquivo: \"" + NomeArquivo + "\" não gerado");
}

void TBrioECFSwedaSTX::EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                      const std::string& NomeArquivo, TBrioECFTipoDocumentoSet) {
    // The "1" marks the bounds as dates; the overload below sends "2" for COO numbers padded to
    // six digits, 123 going out as 000123.
    ExecutaDLL(NomeArquivo, "ECF_DownloadMFD", [&] {
        Verifica(xECF_DownloadMFD(NomeArquivo.c_str(), "1", DataDLL(DataInicial).c_str(),
                                  DataDLL(DataFinal).c_str(), "0"),
                 "Erro ao executar ECF_DownloadMFD.\r\n");
    });
}

void TBrioECFSwedaSTX::EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                                      TBrioECFTipoDocumentoSet) {
    ExecutaDLL(NomeArquivo, "ECF_DownloadMFD", [&] {
        Verifica(xECF_DownloadMFD(NomeArquivo.c_str(), "2", rtl::IntToStrZero(COOInicial, 6).c_str(),
                                  rtl::IntToStrZero(COOFinal, 6).c_str(), "0"),
                 "Erro ao executar ECF_DownloadMFD.\r\n");
    });
}

// Shared by the ArquivoMFD_DLL overloads. With ComMF it first downloads the fiscal memory to
// MF.BIN in the folder of NomeArquivo and passes that path to the reproduction call; MF.BIN is
// left there afterwards.
void TBrioECFSwedaSTX::ReproduzMemoria(const std::string& Tipo, const std::string& Inicial,
                                       const std::string& Final, const std::string& NomeArquivo, bool ComMF,
                                       const char* ErroReproducao) {
    const std::string mf = ComMF ? rtl::ExtractFilePath(NomeArquivo) + "MF.BIN" : std::string();
    ExecutaDLL(NomeArquivo, "ECF_DownloadMFD", [&] {
        if (ComMF) {
            // Removes the file of an earlier run, so that old contents cannot be taken for this
            // download.
            if (rtl::FileExists(mf)) rtl::DeleteFile(mf);
            const int r = xECF_DownloadMF(mf.c_str());
            if (r != 1) throw EBrioECFErro("Erro ao executar xECFDownloadMF\r\nCod.: " + std::to_string(r));
        }
        Verifica(xECF_ReproduzirMemoriaFiscalMFD(Tipo.c_str(), Inicial.c_str(), Final.c_str(), NomeArquivo.c_str(),
                                                 mf.c_str()),
                 ErroReproducao);
    });
}

void TBrioECFSwedaSTX::ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                                      TBrioECFTipoDocumentoSet, TBrioECFFinalizaArqMFD Finalidade,
                                      TBrioECFTipoContador TipoContador) {
    // The width depends on the counter: 12 is sent as 0012 for a CRZ and as 0000012 otherwise.
    const int digitos = TipoContador == tpcCRZ ? 4 : 7;
    ReproduzMemoria(Finalidade == finTDM ? "3" : "2", rtl::IntToStrZero(ContInicial, digitos),
                    rtl::IntToStrZero(ContFinal, digitos), NomeArquivo, Finalidade == finMF,
                    "Erro ao executar xECF_ReproduzirMemoriaFiscalMFD.\r\n");
}

void TBrioECFSwedaSTX::ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                      const std::string& NomeArquivo, TBrioECFTipoDocumentoSet,
                                      TBrioECFFinalizaArqMFD Finalidade) {
    // Every purpose but finTDM goes through ReproduzMemoria with type "2", and finMF also has the
    // fiscal memory downloaded.
    if (Finalidade != finTDM) {
        ReproduzMemoria("2", DataDLL(DataInicial), DataDLL(DataFinal), NomeArquivo, Finalidade == finMF,
                        "Erro ao executar ECF_ReproduzirMemoriaFiscalMFD.\r\n");
        return;
    }
    ExecutaDLL(NomeArquivo, "ECF_DownloadMFD", [&] {
        Verifica(xECF_DownloadMF("Brio.MF"), "Erro ao executar ECF_DownloadMF.\r\n");
        Verifica(xECF_ReproduzirMemoriaFiscalMFD("3", DataDLL(DataInicial).c_str(), DataDLL(DataFinal).c_str(),
                                                 NomeArquivo.c_str(), "TMP.MF"),
                 "Erro ao executar ECF_ReproduzirMemoriaFiscalMFD.\r\n");
    });
}

void TBrioECFSwedaSTX::ArquivoMF_Binario_DLL(const std::string& NomeArquivo) {
    // NumSerie() is called here because the driver gives up the port inside ExecutaDLL. For a
    // serial number ABC the path ends in SWEDA/ABC/ABC.MF.
    const std::string binario = fsApplicationPath + "SWEDA" + "/" + NumSerie() + "/" + NumSerie() + ".MF";
    const std::string nome = rtl::ExtractFileName(NomeArquivo);
    ExecutaDLL(NomeArquivo, "ECF_DownloadMF", [&] {
        GravaLog("  Arquivo Binario deve estar em: " + binario);
        GravaLog("   xECF_DownloadMF");
        Verifica(xECF_DownloadMF(nome.c_str()), "Erro ao executar ECF_DownloadMF.\r\n");
        // The library receives just the bare file name, so the result is copied from its own
        // folder to the path asked for. If the binary is absent, the final test in ExecutaDLL
        // reports a NomeArquivo that does not exist.
        if (rtl::FileExists(binario)) rtl::CopyFile(binario, NomeArquivo);
    });
}

void TBrioECFSwedaSTX::ArquivoMFD_Binario_DLL(TBrioECFTipoDownloadMFD Tipo, const std::string& NomeArquivo,
                                              const std::string& StrInicial, const std::string& StrFinal) {
    const std::string binario = fsApplicationPath + "SWEDA" + "/" + NumSerie() + "/" + NumSerieMFD() + ".MFD";
    const std::string nome = rtl::ExtractFileName(NomeArquivo);
    // Dates are "1" and COO numbers "2", as in EspelhoMFD_DLL; any other kind is sent as "0", with
    // the bounds still passed along.
    const char* tipo = Tipo == tdmfdData ? "1" : Tipo == tdmfdCOO ? "2" : "0";
    ExecutaDLL(NomeArquivo, "ECF_DownloadMFD", [&] {
        GravaLog("  Arquivo Binario deve estar em: " + binario);
        GravaLog("   xECF_DownloadMFD");
        Verifica(xECF_DownloadMFD(nome.c_str(), tipo, StrInicial.c_str(), StrFinal.c_str(), "0"),
                 "Erro ao executar ECF_DownloadMFD.\r\n");
        if (rtl::FileExists(binario)) rtl::CopyFile(binario, NomeArquivo);
    });
}

void TBrioECFSwedaSTX::PafMF_GerarCAT52(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                        const std::string&, const std::string&) {
    // No single output file is known here, so the empty name turns off the file test in
    // ExecutaDLL.
    ExecutaDLL({}, {}, [&] {
        Verifica(xECF_DownloadMF("Brio.MF"), "Erro ao executar ECF_DownloadMF.\r\n");
        // Dates are doubles counting days, and the tiny margin keeps the last day in despite
        // rounding. From the 1st to the 3rd there are three calls; with the start after the end
        // there are none. The first day that fails stops the loop.
        for (rtl::TDateTime dia = DataInicial; dia <= DataFinal + 1e-9; dia += 1) {
            const std::string d = rtl::FormatDateTime("dd/mm/yyyy", dia);
            const int r = xECF_GeraRegistrosCAT52MFD("Brio.MF", d.c_str());
            if (r != 1)
                throw EBrioECFErro("Erro ao executar ECF_DownloadMF.\r\n" + DescricaoErroDLL(r) +
                                   "\r\nPara a data de: \"" + d + "\"");
        }
    });
}

}  // namespace ecf
