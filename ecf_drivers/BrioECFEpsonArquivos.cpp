// The Epson driver's memory files through the maker's library (InterfaceEpson.dll): the MFD
// mirror, the files of the official layout and the binary images of the MF and the MFD.
#include <cstdio>

#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFBibliotecas.h"
#include "ecf_drivers/BrioECFEpson.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

namespace {
// The date goes to the library as eight digits without separators: 5 March 2024 becomes
// "05032024".
std::string Data(rtl::TDateTime d) { return rtl::FormatDateTime("ddmmyyyy", d); }
std::string Aspas(const std::string& s) { return "\"" + s + "\""; }
}  // namespace

// Adds up one weight per document type in the set, so {docCF, docLMF} gives 1 + 4 = 5. An empty
// set, or one holding docTodos alone, means no filter and gives 0xFFFF. A type without a row in
// the table adds nothing to the sum.
int TBrioECFEpson::CodigoDocumentosDLL(TBrioECFTipoDocumentoSet Documentos) {
    TBrioECFTipoDocumentoSet soTodos{docTodos};
    if (Documentos.Vazio() || Documentos == soTodos) return 0xFFFF;
    int r = 0;
    const std::pair<TBrioECFTipoDocumento, int> pesos[] = {{docCF, 1},   {docRZ, 2},  {docLMF, 4},
                                                           {docLX, 8},   {docRG, 16}, {docCCD, 32},
                                                           {docCNF, 64}, {docCNFCancelamento, 128}};
    for (const auto& [doc, peso] : pesos)
        if (Documentos.Contem(doc)) r += peso;
    return r;
}

// finMFD and finNFP share code 2. Whatever has no case of its own, finSintegra and finSPED
// included, gets 3, and CodigoExportacaoDLL then tells those two apart.
int TBrioECFEpson::CodigoArquivoDLL(TBrioECFFinalizaArqMFD Finalidade) {
    switch (Finalidade) {
        case finMF: return 1;
        case finMFD: return 2;
        case finNFP: return 2;
        case finNFPTDM: return 11;
        default: return 3;
    }
}

int TBrioECFEpson::CodigoExportacaoDLL(TBrioECFFinalizaArqMFD Finalidade) {
    if (Finalidade == finSintegra) return 127;
    if (Finalidade == finSPED) return 256;
    return 0;
}

// Common path of the mirror and layout files. The library gets a prefix, not a file name, and adds
// its own suffix; the result is then copied to NomeArquivo. For "C:\tmp\mfd.txt" the prefix is
// "C:\tmp\Brio", and with Espelho the file looked for is "C:\tmp\Brio_ESP.txt". NomeEntreAspas
// changes only the text of the error for a file that was not generated.
void TBrioECFEpson::ObterDadosMFMFD(const std::string& Inicio, const std::string& Fim, int TipoFaixa,
                                    int Documentos, int TipoArquivo, int Exportacao,
                                    const std::string& NomeArquivo, bool Espelho, bool NomeEntreAspas) {
    CarregaFuncoesDLL();
    const std::string pasta = rtl::ExtractFilePath(NomeArquivo);
    const std::string prefixo = pasta + "Brio";
    // Output left by an earlier run must go first, or the FileExists test below could accept an
    // old file as the result of this call. The mask covers both the _ESP and the _CTP suffix.
    ApagaArquivos(pasta, "Brio_???.txt");
    // Read before AbrePortaDLL, because both ways out of the try block need to know whether the
    // driver was active beforehand.
    const bool estavaAtivo = fpAtivo;
    int r = 0;
    try {
        AbrePortaDLL();
        GravaLog("   xEPSON_Obter_Dados_MF_MFD");
        r = xEPSON_Obter_Dados_MF_MFD(Inicio.c_str(), Fim.c_str(), TipoFaixa, Documentos, TipoArquivo, Exportacao,
                                      AjustaPathDLL(prefixo).c_str());
    } catch (...) {
        RestauraPortaAposFalha(estavaAtivo);
        throw;
    }
    // The port is handed back before the return code is looked at, so the errors thrown from here
    // on leave no library port to clean up.
    FechaPortaDLL(estavaAtivo);
    if (r != 0) throw EBrioECFErro("Erro ao executar EPSON_Obter_Dados_MF_MFD.\r\nCod.: " + std::to_string(r));
    const std::string sufixo = Espelho ? "_ESP.txt" : "_CTP.txt";
    const std::string arquivo = prefixo + sufixo;
    // A zero return code is not enough: the file with the expected suffix must also be there.
    if (!rtl::FileExists(arquivo))
        throw EBrioECFErro("Erro na execução de EPSON_Obter_Dados_MF_MFD.\r\nArquivo: " +
                           (NomeEntreAspas ? Aspas(arquivo) : arquivo) + " não gerado");
    // The Brio_ file stays in the folder after the copy; the next run for that folder clears it.
    if (!rtl::CopyFile(arquivo, NomeArquivo))
        throw EBrioECFErro("Erro ao copiar: \r\n" + arquivo + "\r\npara\r\n" + NomeArquivo);
}

void TBrioECFEpson::EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                   const std::string& NomeArquivo, TBrioECFTipoDocumentoSet Documentos) {
    ObterDadosMFMFD(Data(DataInicial), Data(DataFinal), 0, CodigoDocumentosDLL(Documentos), 0, 0, NomeArquivo, true,
                    false);
}

// Range type 2 selects by COO, sent with six digits: 123 becomes "000123". The overload by date
// uses type 0.
void TBrioECFEpson::EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                                   TBrioECFTipoDocumentoSet Documentos) {
    ObterDadosMFMFD(rtl::IntToStrZero(COOInicial, 6), rtl::IntToStrZero(COOFinal, 6), 2,
                    CodigoDocumentosDLL(Documentos), 0, 0, NomeArquivo, true, true);
}

// The document set is left unnamed and has no effect here: the library gets 0 for it, and
// Finalidade alone picks the file and export codes.
void TBrioECFEpson::ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                   const std::string& NomeArquivo, TBrioECFTipoDocumentoSet,
                                   TBrioECFFinalizaArqMFD Finalidade) {
    ObterDadosMFMFD(Data(DataInicial), Data(DataFinal), 0, 0, CodigoArquivoDLL(Finalidade),
                    CodigoExportacaoDLL(Finalidade), NomeArquivo, false, false);
}

void TBrioECFEpson::ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                                   TBrioECFTipoDocumentoSet, TBrioECFFinalizaArqMFD Finalidade,
                                   TBrioECFTipoContador TipoContador) {
    // Refused before the library is loaded or the port touched. Other counters go on as range type
    // 1 with four digits, 57 as "0057".
    if (TipoContador == tpcCOO) throw EBrioECFErro("Função não suportada pelo modelo de ECF utilizado");
    ObterDadosMFMFD(rtl::IntToStrZero(ContInicial, 4), rtl::IntToStrZero(ContFinal, 4), 1, 0,
                    CodigoArquivoDLL(Finalidade), CodigoExportacaoDLL(Finalidade), NomeArquivo, false, true);
}

// Same order of steps as ObterDadosMFMFD, but the library writes straight to NomeArquivo and the
// call itself comes in as Chamada. It runs before this method returns, so the callers' lambdas may
// capture their arguments by reference. Funcao goes to the log and the return-code error,
// Verificacao to the missing-file error.
void TBrioECFEpson::ObterBinario(const std::string& NomeArquivo, const std::string& Funcao,
                                 const std::string& Verificacao, const std::function<int()>& Chamada) {
    CarregaFuncoesDLL();
    // With the old target gone, the file found after the call must come from this call.
    rtl::DeleteFile(NomeArquivo);
    const bool estavaAtivo = fpAtivo;
    int r = 0;
    try {
        AbrePortaDLL();
        GravaLog("   x" + Funcao);
        r = Chamada();
    } catch (...) {
        RestauraPortaAposFalha(estavaAtivo);
        throw;
    }
    FechaPortaDLL(estavaAtivo);
    if (r != 0) throw EBrioECFErro("Erro ao executar " + Funcao + ".\r\nCod.: " + std::to_string(r));
    if (!rtl::FileExists(NomeArquivo))
        throw EBrioECFErro("Erro na execução de " + Verificacao + ".\r\nArquivo: " + Aspas(NomeArquivo) +
                           " não gerado");
}

void TBrioECFEpson::ArquivoMF_Binario_DLL(const std::string& NomeArquivo) {
    ObterBinario(NomeArquivo, "EPSON_Obter_Arquivo_Binario_MF", "EPSON_Obter_Arquivo_Binario_MF",
                 [&] { return xEPSON_Obter_Arquivo_Binario_MF(AjustaPathDLL(NomeArquivo).c_str()); });
}

void TBrioECFEpson::ArquivoMFD_Binario_DLL(TBrioECFTipoDownloadMFD Tipo, const std::string& NomeArquivo,
                                           const std::string& StrInicial, const std::string& StrFinal) {
    const std::string verificacao = "EPSON_Obter_Arquivo_Binario_MFD";
    // A total download has no range, so StrInicial and StrFinal are ignored.
    if (Tipo == tdmfdTotal) {
        ObterBinario(NomeArquivo, "EPSON_Obter_Arquivo_Binario_MFD", verificacao,
                     [&] { return xEPSON_Obter_Arquivo_Binario_MFD(AjustaPathDLL(NomeArquivo).c_str()); });
        return;
    }
    // The range function writes two images and needs a path for each. The MF image lands beside
    // the target as MF.bin, while ObterBinario checks only NomeArquivo.
    const std::string mf = rtl::ExtractFilePath(NomeArquivo) + "MF.bin";
    ObterBinario(NomeArquivo, "EPSON_Obter_Arquivos_Binarios", verificacao, [&] {
        // Range codes as in ObterDadosMFMFD: 0 for dates, 2 for every other Tipo that gets here.
        return xEPSON_Obter_Arquivos_Binarios(StrInicial.c_str(), StrFinal.c_str(), Tipo == tdmfdData ? 0 : 2,
                                              AjustaPathDLL(mf).c_str(), AjustaPathDLL(NomeArquivo).c_str());
    });
}

}  // namespace ecf
