// The Daruma driver's memory files and library settings through the maker's library
// DarumaFrameWork.dll, which opens the serial port itself while the driver steps aside.
#include <chrono>
#include <thread>

#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFBibliotecas.h"
#include "ecf_drivers/BrioECFDaruma.h"
#include "ecf_drivers/BrioECFDarumaProtocolo.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

namespace {

// Single spelling of the library name, passed with each function that CarregaFuncoesDLL binds.
const char* const kDarumaFrameWork = "DarumaFrameWork.dll";

// Pads a counter with zeros to six digits, the width in which counters go to the library: 42
// becomes "000042".
std::string Z6(int n) { return rtl::IntToStrZero(n, 6); }
std::string Aspas(const std::string& s) { return "\"" + s + "\""; }
std::string Maiusculas(const std::string& s) { return rtl::UpperCase(s); }

// "x" + name + "( " + the arguments in double quotes + " )".
std::string Chamada(const std::string& Funcao, std::initializer_list<std::string> Args,
                    const std::string& Separador = ", ") {
    // Builds the call as text for error messages; nothing is executed. With
    // eDefinirModoRegistro_Daruma and the argument 2 the result is xeDefinirModoRegistro_Daruma(
    // "2" ). The flag keeps the separator away from the first argument.
    std::string r = "x" + Funcao + "( ";
    bool primeiro = true;
    for (const std::string& a : Args) {
        if (!primeiro) r += Separador;
        r += Aspas(a);
        primeiro = false;
    }
    return r + " )";
}

// The library's purpose text; empty for a purpose it does not take.
std::string TextoFinalidade(TBrioECFFinalizaArqMFD Finalidade) {
    // An empty result is the signal for "not supported", and both ArquivoMFD_DLL overloads turn it
    // into an exception. The text also becomes part of the expected file name, so a change here
    // changes which file is looked for.
    switch (Finalidade) {
        case finMF: return "MF";
        case finMFD: return "MFD";
        case finTDM: return "TDM";
        case finNFP: return "NFP";
        case finNFPTDM: return "NFPTDM";
        case finSintegra: return "SINTEGRA";
        case finSPED: return "SPED";
        default: return {};
    }
}

}  // namespace

// Translates a code returned by the library. Codes missing from the table, such as -11, get the
// generic text. Only 1 means success; 0 is an error like the negative codes.
std::string TBrioECFDaruma::DescricaoRetornoDLL(int Codigo) {
    static const std::pair<int, const char*> textos[] = {
        {1, "Operação realizada com sucesso."},
        {0, "Erro durante a execução."},
        {-1, "Erro do Método."},
        {-2, "Parâmetro incorreto."},
        {-3, "Alíquota (Situação tributária) não programada."},
        {-4, "Chave do Registry não encontrada."},
        {-5, "Erro ao Abrir a porta de Comunicação."},
        {-6, "Impressora Desligada."},
        {-7, "Erro no Número do Banco."},
        {-8, "Erro ao Gravar as informações no arquivo de Status ou de Retorno de Info."},
        {-9, "Erro ao Fechar a porta de Comunicação."},
        {-10, "O ECF não tem a forma de pagamento e não permite cadastrar esta forma."},
        {-12, "A função executou o comando porém o ECF sinalizou Erro, chame a rStatusUltimoCmdInt_ECF_Daruma para "
              "identificar o Erro."},
        {-24, "Forma de Pagamento não Programada."},
        {-25, "Totalizador nao ECF Não Vinculado não Programado."},
        {-27, "Foi Detectado Erro ou Warning na Impressora."},
        {-28, "Time-Out."},
        {-40, "Tag XML Inválida."},
        {-50, "Problemas ao Criar Chave no Registry."},
        {-51, "Erro ao Gravar LOG."},
        {-52, "Erro ao abrir arquivo."},
        {-53, "Fim de arquivo."},
        {-60, "Erro na tag de formatação DHTML."},
        {-90, "Erro Configurar a Porta de Comunicação."},
        {-99, "Parâmetro inválido ou ponteiro nulo de parâmetro."},
        {-101, "Erro ao LER ou ESCREVER arquivo."},
        {-102, "Erro ao LER ou ESCREVER arquivo."},
        {-103, "Não foram encontradas as DLLs auxiliares (lebin.dll e LeituraMFDBin.dll)"},
        {-104, "Data informada é inferior ao primeiro documento emitido"},
        {-105, "Data informada é maior que a ultima redução Z impressa"},
        {-106, "Nao possui movimento fiscal"},
        {-107, "Porta de comunicação ocupada"},
        {-110, "Indica que o GT foi atualizado no arquivo de registro do PAF"},
        {-112, "O numero de serie ja existe no arquivo do PAF"},
        {-113, "ECF conectado nao cadastrado no arquivo do PAF"},
        {-114, "MFD Danificada"},
        {-115, "Erro ao abrir arquivos .idx/.dat/.mf"},
        {-116, "Intervalo solicitado não é válido"},
        {-117, "Impressora não identificada durante download dos binários"},
        {-118, "Erro ao abrir porta serial"},
        {-119, "Leitura dos binários abortada"},
    };
    // A linear search is enough for a short table that is read when composing an error. The first
    // match wins, so a duplicate code added further down would never be reached.
    for (const auto& [c, t] : textos)
        if (c == Codigo) return t;
    return "Erro desconhecido.";
}

void TBrioECFDaruma::CarregaFuncoesDLL() {
    // The lambda is generic because the pointers have different types. The exported name is the
    // field name without its leading x.
    auto liga = [&](auto& ponteiro, const char* nome) {
        LigaFuncaoDLL(fsBibliotecaDLL, kDarumaFrameWork, PathDLL(), ponteiro, nome, " ");
    };
    liga(xeDefinirModoRegistro_Daruma, "eDefinirModoRegistro_Daruma");
    liga(xregAlterarValor_Daruma, "regAlterarValor_Daruma");
    liga(xrGerarEspelhoMFD_ECF_Daruma, "rGerarEspelhoMFD_ECF_Daruma");
    liga(xrGerarRelatorio_ECF_Daruma, "rGerarRelatorio_ECF_Daruma");
    liga(xrGerarRelatorioOffline_ECF_Daruma, "rGerarRelatorioOffline_ECF_Daruma");
    liga(xrEfetuarDownloadMF_ECF_Daruma, "rEfetuarDownloadMF_ECF_Daruma");
    liga(xrEfetuarDownloadMFD_ECF_Daruma, "rEfetuarDownloadMFD_ECF_Daruma");
    liga(xeCarregarBitmapPromocional_ECF_Daruma, "eCarregarBitmapPromocional_ECF_Daruma");
    liga(xeDefinirProduto, "eDefinirProduto");
}

// Clearing the pointers matters as much as unloading: their old addresses lead into memory that no
// longer belongs to the library. Every pointer bound in CarregaFuncoesDLL needs its line here.
void TBrioECFDaruma::DescarregaDLL() {
    fsBibliotecaDLL.Descarregar();
    xeDefinirModoRegistro_Daruma = nullptr;
    xregAlterarValor_Daruma = nullptr;
    xrGerarEspelhoMFD_ECF_Daruma = nullptr;
    xrGerarRelatorio_ECF_Daruma = nullptr;
    xrGerarRelatorioOffline_ECF_Daruma = nullptr;
    xrEfetuarDownloadMF_ECF_Daruma = nullptr;
    xrEfetuarDownloadMFD_ECF_Daruma = nullptr;
    xeCarregarBitmapPromocional_ECF_Daruma = nullptr;
    xeDefinirProduto = nullptr;
    // The pause comes after the unloading and before the method returns, so ExecutaDLL waits these
    // 300 ms before it activates the driver, and with it the port, again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void TBrioECFDaruma::ConfiguraDLL(const std::string& Pasta) {
    // Callers pass the path part of the target file, which is empty when the name has no folder.
    // The library then gets the program's folder.
    const std::string pasta = Pasta.empty() ? rtl::ExtractFilePath(rtl::ApplicationExeName()) : Pasta;
    // Shared check of the configuration calls: anything but 1 stops the configuration at once, and
    // the message carries the code, its description and the call as text.
    auto verifica = [](int r, const std::string& aoChamar, const std::string& chamada) {
        if (r != 1)
            throw EBrioECFErro("Erro: " + std::to_string(r) + " " + DescricaoRetornoDLL(r) + "\r\n" + aoChamar +
                               "\r\n" + chamada);
    };
    // Writes one setting and checks the result. The last two parameters shape only the error
    // message and do not reach the library.
    auto altera = [&](const char* chave, const std::string& valor, const std::string& aoChamar,
                      const std::string& separador) {
        verifica(xregAlterarValor_Daruma(chave, valor.c_str()), aoChamar,
                 Chamada("regAlterarValor_Daruma", {chave, valor}, separador) + " ");
    };
    // Must come first: it sets the registry mode before the settings below are written.
    verifica(xeDefinirModoRegistro_Daruma("2"), "ao chamar: ", Chamada("eDefinirModoRegistro_Daruma", {"2"}));
    altera("START\\Produto", "ECF", "ao chamar: ", ", ");
    altera("ECF\\ControleAutomatico", "1", "ao chamar: ", ", ");
    // The library opens the port by itself, so it needs the same port name and speed as the
    // driver. Without a device it receives an empty name and 0.
    altera("ECF\\PortaSerial", fpDevice ? fpDevice->Porta() : std::string(), "ao chamar: ", ", ");
    altera("ECF\\Velocidade", std::to_string(fpDevice ? fpDevice->Baud() : 0), "ao chamar: ", ", ");
    // Both folder settings get the same path. The callers depend on it, because they look for the
    // generated file in the folder of their target file.
    altera("START\\LocalArquivos", pasta, "ao chamar:", ",  ");
    altera("START\\LocalArquivosRelatorios", pasta, "ao chamar:", ", ");
}

// Frames each exclusive use of the library. Chamada runs with the driver inactive, because the
// library opens the serial port itself and cannot share it. Whether the call succeeds or throws,
// the library is unloaded first and the driver activated afterwards.
void TBrioECFDaruma::ExecutaDLL(const std::string& Pasta, bool ForaDaProtecao, const std::function<void()>& Chamada) {
    // Must be read before prepara, which deactivates the driver; afterwards the original state
    // could no longer be told.
    const bool ativo = fpAtivo;
    auto prepara = [&] {
        CarregaFuncoesDLL();
        ConfiguraDLL(Pasta);
        SetAtivo(false);
    };
    // With ForaDaProtecao the preparation runs before the try block, so an exception from it goes
    // directly to the caller without passing through the catch below.
    if (ForaDaProtecao) prepara();
    try {
        if (!ForaDaProtecao) prepara();
        Chamada();
    } catch (...) {
        DescarregaDLL();
        // Reactivates only a driver that was active on entry and has been deactivated since. If
        // binding or configuration fails inside the try block, SetAtivo(false) has not run yet,
        // fpAtivo is still true and nothing needs restoring.
        if (ativo && !fpAtivo) SetAtivo(true);
        throw;
    }
    DescarregaDLL();
    if (ativo && !fpAtivo) SetAtivo(true);
}

namespace {
// Applies the same rule as the configuration check, where only 1 is success, to the working calls.
// Funcao serves just the message.
void VerificaRetorno(int r, const std::string& Funcao) {
    if (r != 1)
        throw EBrioECFErro("Erro ao executar " + Funcao + ".\r\nCod.: " + std::to_string(r) + " " +
                           TBrioECFDaruma::DescricaoRetornoDLL(r));
}

// The library's file copied over NomeArquivo when it is another file; removed afterwards.
struct TArquivoGerado {
    // Compares the two paths without regard to case, as Windows does. A target named
    // espelho_mfd.txt in the same folder is therefore the generated Espelho_MFD.txt itself and
    // must be neither copied nor deleted.
    TArquivoGerado(std::string gerado, const std::string& destino)
        : Gerado(std::move(gerado)), Outro(Maiusculas(Gerado) != Maiusculas(destino)), Destino(destino) {}
    // Runs on every way out of the caller's lambda, exceptions included, so the library's working
    // file does not stay behind. When source and target are the same file, it is kept as the
    // result.
    ~TArquivoGerado() {
        if (Outro) rtl::DeleteFile(Gerado);
    }
    // Does nothing when the library has already written to the requested name.
    void Copia() const {
        if (Outro && !rtl::CopyFile(Gerado, Destino))
            throw EBrioECFErro("Erro ao copiar: \r\n" + Gerado + "\r\npara\r\n" + Destino);
    }
    // Members are initialised in the order of declaration. Outro is computed from Gerado, so
    // Gerado has to stay declared before it.
    std::string Gerado;
    bool Outro;
    std::string Destino;
};
}  // namespace

// Reads the MFD mirror by date. The library always writes Espelho_MFD.txt, so the result is copied
// to the requested name. The document set is ignored, and the mirror covers whatever the library
// puts in it.
void TBrioECFDaruma::EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                    const std::string& NomeArquivo, TBrioECFTipoDocumentoSet) {
    const std::string pasta = rtl::ExtractFilePath(NomeArquivo);
    ExecutaDLL(pasta, false, [&] {
        // Created before the library call so that its destructor also cleans up when the call
        // fails after writing part of the file.
        TArquivoGerado arq(pasta + "Espelho_MFD.txt", NomeArquivo);
        // "1" goes with dates, which here have a two-digit year: 5 March 2024 is sent as 050324.
        VerificaRetorno(xrGerarEspelhoMFD_ECF_Daruma("1", rtl::FormatDateTime("ddmmyy", DataInicial).c_str(),
                                                     rtl::FormatDateTime("ddmmyy", DataFinal).c_str()),
                        "rGerarEspelhoMFD_ECF_Daruma");
        // The return code alone is not enough: the call can report 1 and still leave no file,
        // which would otherwise surface only as a copy error.
        if (!rtl::FileExists(arq.Gerado))
            throw EBrioECFErro("Erro na execução de rGerarEspelhoMFD_ECF_Daruma.\r\nArquivo: \"Espelho_MFD.txt\" não gerado");
        arq.Copia();
    });
}

void TBrioECFDaruma::EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                                    TBrioECFTipoDocumentoSet) {
    const std::string pasta = rtl::ExtractFilePath(NomeArquivo);
    ExecutaDLL(pasta, false, [&] {
        TArquivoGerado arq(pasta + "Espelho_MFD.txt", NomeArquivo);
        // "2" goes with COO numbers, sent with six digits: 1 to 250 becomes 000001 and 000250.
        VerificaRetorno(xrGerarEspelhoMFD_ECF_Daruma("2", Z6(COOInicial).c_str(), Z6(COOFinal).c_str()),
                        "rGerarEspelhoMFD_ECF_Daruma");
        if (!rtl::FileExists(arq.Gerado))
            throw EBrioECFErro("Erro na execução de rGerarEspelhoMFD_ECF_Daruma.\r\nArquivo: \"Espelho_MFD.txt\" não gerado");
        arq.Copia();
    });
}

void TBrioECFDaruma::ArquivoATO(const std::string& Finalidade, const std::string& TipoContador,
                                const std::string& Inicial, const std::string& Final, const std::string& NomeArquivo,
                                const std::string& ArquivoGerado, bool VerificaArquivo) {
    const std::string pasta = rtl::ExtractFilePath(NomeArquivo);
    // Has to be captured before ExecutaDLL, which deactivates the driver before the lambda runs.
    // Testing fpAtivo inside the lambda would choose the offline report even for a connected
    // printer.
    const bool online = fpAtivo;
    ExecutaDLL(pasta, false, [&] {
        TArquivoGerado arq(pasta + ArquivoGerado, NomeArquivo);
        if (online) {
            VerificaRetorno(xrGerarRelatorio_ECF_Daruma(Finalidade.c_str(), TipoContador.c_str(), Inicial.c_str(),
                                                        Final.c_str()),
                            "xrGerarRelatorio_ECF_Daruma");
        } else {
            // Without an active driver the report is made from files instead of the printer.
            // Daruma.mf, Daruma.mfd and Daruma.inf are expected in the folder of the target file,
            // so they must have been put there beforehand.
            VerificaRetorno(xrGerarRelatorioOffline_ECF_Daruma(Finalidade.c_str(), TipoContador.c_str(),
                                                               Inicial.c_str(), Final.c_str(),
                                                               (pasta + "Daruma.mf").c_str(),
                                                               (pasta + "Daruma.mfd").c_str(),
                                                               (pasta + "Daruma.inf").c_str()),
                            "rGerarRelatorioOffline_ECF_Daruma");
        }
        // Leaves before the existence check and the copy, for purposes whose output is not awaited
        // under the name ArquivoGerado.
        if (!VerificaArquivo) return;
        if (!rtl::FileExists(arq.Gerado))
            throw EBrioECFErro("Erro na execução de xrGerarRelatorio_ECF_Daruma.\r\nCod: 1 " +
                               DescricaoRetornoDLL(1) + "\r\nModo: " + (online ? "On-Line" : "Off-Line") +
                               "\r\nArquivo: " + Aspas(ArquivoGerado) + " não gerado");
        arq.Copia();
    });
}

// Selects by movement date (DATAM) and works out the name under which the library will write. Here
// the year has four digits, unlike in the mirror: 5 March 2024 is sent as 05032024.
void TBrioECFDaruma::ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                    const std::string& NomeArquivo, TBrioECFTipoDocumentoSet,
                                    TBrioECFFinalizaArqMFD Finalidade) {
    const std::string finalidade = TextoFinalidade(Finalidade);
    if (finalidade.empty())
        throw EBrioECFErro("Finalidade não reconhecida, finalidades válidas: MF, MFD, TDM, NFP, NFPTDM, "
                           "SINTEGRA, SPED");
    // SINTEGRA and SPED have fixed names; the others follow a pattern, so MFD gives
    // ATO_MFD_DATA.TXT. The name must match the library's exactly, or the existence check in
    // ArquivoATO fails.
    const std::string gerado = Finalidade == finSintegra ? std::string("SINTEGRA.TXT")
                               : Finalidade == finSPED   ? std::string("SPED_DRM.TXT")
                                                         : "ATO_" + finalidade + "_DATA.TXT";
    // The last argument is false for NFP and NFPTDM, so for these two neither the existence of the
    // file nor a copy to NomeArquivo is required.
    ArquivoATO(finalidade, "DATAM", rtl::FormatDateTime("ddmmyyyy", DataInicial),
               rtl::FormatDateTime("ddmmyyyy", DataFinal), NomeArquivo, gerado,
               Finalidade != finNFP && Finalidade != finNFPTDM);
}

// Selects by counter. COO 1 to 250 with purpose MFD is sent as 000001 and 000250, and the file
// expected is ATO_MFD_COO.TXT. Unlike the date version, it demands the file for each purpose it
// accepts.
void TBrioECFDaruma::ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                                    TBrioECFTipoDocumentoSet, TBrioECFFinalizaArqMFD Finalidade,
                                    TBrioECFTipoContador TipoContador) {
    // Refused before the library is loaded, so the driver stays active and the port is not
    // touched.
    if (Finalidade == finSintegra || Finalidade == finSPED)
        throw EBrioECFErro("Finalidades SINTEGRA e SPED somente podem ser utilizadas por DATA DE MOVIMENTO");
    const std::string finalidade = TextoFinalidade(Finalidade);
    if (finalidade.empty())
        throw EBrioECFErro("Finalidade não reconhecida, finalidades válidas: MF, MFD, TDM, NFP, NFPTDM");
    std::string contador;
    if (TipoContador == tpcCOO) contador = "COO";
    else if (TipoContador == tpcCRZ) contador = "CRZ";
    else throw EBrioECFErro("Tipo de contador desconhecido, tipos válidos: CRZ, COO");
    ArquivoATO(finalidade, contador, Z6(ContInicial), Z6(ContFinal), NomeArquivo,
               "ATO_" + finalidade + "_" + contador + ".TXT", true);
}

// The directory takes the place of the file name, and only its path part is used. This works
// because finNFPTDM skips the check and the copy, so no target file name is needed. The serial
// number is ignored.
void TBrioECFDaruma::PafMF_GerarCAT52(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                      const std::string& DirArquivos, const std::string&) {
    ArquivoMFD_DLL(DataInicial, DataFinal, DirArquivos, {docTodos}, finNFPTDM);
}

void TBrioECFDaruma::ArquivoMF_Binario_DLL(const std::string& NomeArquivo) {
    // Removes an earlier download so that an old file cannot pass for the new one if the call
    // fails.
    if (rtl::FileExists(NomeArquivo)) rtl::DeleteFile(NomeArquivo);
    // The library gets the bare name, since ConfiguraDLL has already given it the folder.
    const std::string nome = rtl::ExtractFileName(NomeArquivo);
    ExecutaDLL(rtl::ExtractFilePath(NomeArquivo), true, [&] {
        GravaLog("   xrEfetuarDownloadMF_ECF_Daruma");
        VerificaRetorno(xrEfetuarDownloadMF_ECF_Daruma(nome.c_str()), "rEfetuarDownloadMF_ECF_Daruma");
    });
}

// StrInicial and StrFinal go to the library unchanged, so the caller must already have formatted
// them as dates or as COO numbers to suit Tipo.
void TBrioECFDaruma::ArquivoMFD_Binario_DLL(TBrioECFTipoDownloadMFD Tipo, const std::string& NomeArquivo,
                                            const std::string& StrInicial, const std::string& StrFinal) {
    if (rtl::FileExists(NomeArquivo)) rtl::DeleteFile(NomeArquivo);
    const std::string nome = rtl::ExtractFileName(NomeArquivo);
    const std::string tipo = Tipo == tdmfdData ? "DATAM" : "COO";
    // A total download is expressed as the full six-digit COO range, 000001 to 999999; the limits
    // given by the caller are ignored.
    const std::string ini = Tipo == tdmfdTotal ? std::string("000001") : StrInicial;
    const std::string fim = Tipo == tdmfdTotal ? std::string("999999") : StrFinal;
    ExecutaDLL(rtl::ExtractFilePath(NomeArquivo), true, [&] {
        GravaLog("   xrEfetuarDownloadMFD_ECF_Daruma");
        VerificaRetorno(xrEfetuarDownloadMFD_ECF_Daruma(tipo.c_str(), ini.c_str(), fim.c_str(), nome.c_str()),
                        "rEfetuarDownloadMFD_ECF_Daruma");
    });
}

void TBrioECFDaruma::ProgramarBitmapPromocional(int AIndice, const std::string& APathArquivo,
                                                TBrioAlinhamento AAlinhamento) {
    // Printers outside the MFD family skip the request silently, before any argument is checked,
    // so a caller gets no error for them.
    if (!fpMFD) return;
    if (AIndice > 5) throw EBrioECFErro("Posição do Bitmap dever ser um número entre 1 e 5.");
    if (APathArquivo.empty()) throw EBrioECFErro("Caminho para o arquivo de imagem não foi informado.");
    if (!rtl::FileExists(APathArquivo))
        throw EBrioECFErro("Arquivo " + Aspas(APathArquivo) + ", não foi encontrado.");
    // The extension is compared in upper case, so logo.bmp is accepted. Only the name is tested,
    // not the content of the file.
    if (rtl::UpperCase(rtl::ExtractFileExt(APathArquivo)) != ".BMP")
        throw EBrioECFErro("Arquivo " + Aspas(APathArquivo) + ", deve ser um arquivo do tipo bitmap.");
    // The library takes the index as two-digit text, so 3 is sent as 03.
    const std::string indice = rtl::IntToStrZero(AIndice, 2);
    // Only alCentro gives "000"; every other alignment value falls to "001".
    const char* alinhamento = AAlinhamento == alCentro ? "000" : "001";
    // The empty folder makes ConfiguraDLL use the program's folder. No file is generated here, and
    // the image is found through the path the caller gave.
    ExecutaDLL({}, false, [&] {
        VerificaRetorno(xeCarregarBitmapPromocional_ECF_Daruma(APathArquivo.c_str(), indice.c_str(), alinhamento),
                        "eCarregarBitmapPromocional_ECF_Daruma");
    });
}

// Stores the identification in two places: first in the printer by command, then in the library's
// settings. An error from the command reaches the caller, while one from the library is only
// logged.
void TBrioECFDaruma::IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) {
    // Both texts are padded to 42 characters, giving 87 with the three-character prefix as long as
    // neither text is longer. MD5 comes before NomeVersao, the reverse of the parameter order.
    EnviaComando(std::string(1, daruma::FS) + "C\xd6" + rtl::PadRight(MD5, 42) + rtl::PadRight(NomeVersao, 42));
    try {
        // ExecutaDLL is not used here: only settings are written, so the driver stays active and
        // keeps its port. Unloading is therefore handled by the inner try block.
        CarregaFuncoesDLL();
        try {
            ConfiguraDLL({});
            for (const auto& [chave, valor] : {std::pair<const char*, const std::string&>{"ECF\\MensagemApl1", MD5},
                                               {"ECF\\MensagemApl2", NomeVersao}}) {
                const int r = xregAlterarValor_Daruma(chave, valor.c_str());
                if (r != 1)
                    throw EBrioECFErro("Erro: " + std::to_string(r) + " ao chamar: \r\nxregAlterarValor_Daruma( " +
                                       Aspas(chave) + ",  " + Aspas(valor) + " )");
            }
        } catch (...) {
            // Unloads before rethrowing, so that the outer catch, which swallows the error, does
            // not leave the library loaded.
            DescarregaDLL();
            throw;
        }
        DescarregaDLL();
    } catch (const std::exception& e) {
        // The printer has already received the identification at this point, so a missing or
        // failing library does not make the whole operation fail. Only the log shows it.
        GravaLog("   IdentificaPAF pela biblioteca: " + std::string(e.what()));
    }
}

}  // namespace ecf
