// TFuncoesPAF, the TEF side: the request and answer files exchanged with the
// TEF manager, the receipts of its answers, and the confirmation, refusal and
// cancellation of a transaction, also of one an interrupted sale left behind.
#include <QLabel>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "paf/CharPrinter.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Process.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace paf {

namespace {

// Turns a missing data module into an exception instead of a null dereference. The callers here
// use it inside a try, so a till without the module ends in a false result or a skipped step.
ecf::TBrioECF& ECF() {
    if (!DmBrio) throw rtl::Exception("Módulo de componentes não criado");
    return *DmBrio->BrioECF1;
}

void Aviso(const std::string& texto, ui::TMsgDlgType tipo = ui::TMsgDlgType::mtWarning) {
    ui::MessageDlg(texto, tipo, ui::mbOK);
}

const char* const kCRLF = "\r\n";
const char* const kMsgRespostaInvalida =
    "Resposta incompleta ou inválida do Gerenciador Padrão. Transação não efetuada!";
const char* const kMsgSemResposta = "O Gerenciador Padrão não respondeu. Transação não efetuada!";
const char* const kMsgSemStatus = "O Gerenciador Padrão não confirmou o recebimento da solicitação!";
const char* const kMsgDestaque = "Por favor, destaque a 1ª Via";
const char* const kMsgImprimindo = "Imprimindo Cupom TEF";

// One line of an exchange file: "NNN-III = value", the value from the 11th character.
struct LinhaTEF {
    // Stays -1 for a malformed line. Searches for a field number then pass over that line, and
    // AnalizaArquivoRetorno stops reading at it.
    int campo = -1;
    int indice = -1;
    std::string valor;  // as in the file (single-byte code page)
    std::string bruta;  // the whole line without its line end
};

// The length test comes first, so the loop cannot read past the end; a text that is too short
// counts as not numeric. For "999-999 = 0", de 4 and n 3 test the second "999".
bool Digitos(const std::string& s, size_t de, size_t n) {
    if (s.size() < de + n) return false;
    for (size_t i = de; i < de + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// The lines of an exchange file. A line that is not "NNN-III =" followed by
// the value makes the file malformed (Valido false); blank lines are skipped.
// Completo: the last line is the closing 999 line.
struct ConteudoTEF {
    std::vector<LinhaTEF> linhas;
    bool valido = true;
    bool completo = false;

    // Splits on LF and drops trailing CR and NUL characters, so both line endings are accepted.
    // "010-000 = TECBAN" gives campo 10, indice 0 and valor "TECBAN": the digits sit at positions
    // 0 to 2 and 4 to 6, and the value starts at position 10.
    static ConteudoTEF De(const std::string& bytes) {
        ConteudoTEF a;
        size_t inicio = 0;
        while (inicio < bytes.size()) {
            size_t fim = bytes.find('\n', inicio);
            // A last line without a line end is still taken; fim then equals the size, and inicio
            // moves past it and ends the loop.
            if (fim == std::string::npos) fim = bytes.size();
            std::string l = bytes.substr(inicio, fim - inicio);
            inicio = fim + 1;
            while (!l.empty() && (l.back() == '\r' || l.back() == '\0')) l.pop_back();
            if (rtl::Trim(l).empty()) continue;
            LinhaTEF x;
            x.bruta = l;
            // Nine characters, "NNN-III =", are enough, which gives an empty value. When there is
            // a tenth character it must be a space. The size test stands before l[3] and compare
            // so that neither reaches beyond a short line.
            if (!Digitos(l, 0, 3) || l.size() < 9 || l[3] != '-' || !Digitos(l, 4, 3) || l.compare(7, 2, " =") != 0 ||
                (l.size() > 9 && l[9] != ' ')) {
                a.valido = false;
                // The malformed line is kept rather than dropped, so it holds its place in the
                // order: as the last line it also makes completo false.
                a.linhas.push_back(x);
                continue;
            }
            // Cannot throw, since Digitos has already proved that there are exactly three digits.
            // The conversion is decimal, so "028" gives 28.
            x.campo = std::stoi(l.substr(0, 3));
            x.indice = std::stoi(l.substr(4, 3));
            x.valor = l.size() > 10 ? l.substr(10) : std::string();
            a.linhas.push_back(std::move(x));
        }
        // A file cut off before its closing line ends with some other field and is therefore
        // incomplete; so is one with further text after the 999 line.
        a.completo = !a.linhas.empty() && a.linhas.back().campo == 999;
        return a;
    }
    // A file that cannot be read gives no lines and valido false instead of an exception, so
    // callers that loop over the lines simply find no field.
    static ConteudoTEF DoArquivo(const std::string& nome) {
        try {
            return De(rtl::ReadFileBytes(nome));
        } catch (const std::exception&) {
            ConteudoTEF a;
            a.valido = false;
            return a;
        }
    }
    // The raw 999 line of the file ("999-999 = 0" when it has none).
    std::string Linha999() const {
        // Searches from the end, so the last 999 line wins. Confirmation, refusal and cancellation
        // requests close with this line as the manager wrote it.
        for (auto it = linhas.rbegin(); it != linhas.rend(); ++it)
            if (it->campo == 999) return it->bruta;
        return "999-999 = 0";
    }
    // The raw lines of these fields, in the file's order.
    std::vector<std::string> Copia(std::initializer_list<int> campos) const {
        // Selects by field number alone: lines of one field with different indexes, or repeated
        // lines, are all copied. They go back to the manager as the raw bytes, with no code page
        // conversion in between.
        std::vector<std::string> r;
        for (const LinhaTEF& l : linhas)
            if (std::find(campos.begin(), campos.end(), l.campo) != campos.end()) r.push_back(l.bruta);
        return r;
    }
};

// Exchange files use a single-byte code page while the program works in UTF-8, so what is shown or
// stored in the globals passes through here. Linha converts the other way for requests.
std::string Texto(const std::string& ansi) { return rtl::AnsiToUtf8(ansi); }
std::string Linha(const std::string& campo, const std::string& valorUtf8) {
    return campo + " = " + rtl::Utf8ToAnsi(valorUtf8);
}
// The time of day as six digits: 14:05:09 gives "140509". Two calls within one second return the
// same text, which is why NovaIdentificacaoTEF exists.
std::string HoraIdentificacao() { return rtl::FormatDateTime("hhnnss", rtl::Now()); }
// Empty or non-numeric text gives 0, so the tests for a value of at least 1 in
// AnalizaArquivoRetorno also reject missing and garbled counts.
int Inteiro(const std::string& valor) { return rtl::StrToIntDef(rtl::Trim(valor), 0); }

// An amount of the SiTef-style answer: cents unless it holds "," or ".".
double ValorTEF(const std::string& valor) {
    // "1250" has no separator and gives 12.50, while "12.50" becomes "12,50" before it is parsed
    // and also gives 12.50. Text that does not parse gives 0.
    const std::string v = rtl::Trim(valor);
    if (v.find_first_of(",.") != std::string::npos) {
        double d = 0;
        std::string p = v;
        std::replace(p.begin(), p.end(), '.', ',');
        return rtl::TryStrToFloat(p, d) ? d : 0;
    }
    return Inteiro(v) / 100.0;
}

// The first n digits of a text without its other characters.
std::string PrimeirosDigitos(const std::string& texto, size_t n) { return SomenteNumeros(texto).substr(0, n); }

// Feeds eight lines so that the first copy can be torn off. ImprimeTransacaoTEFNFCe recognises
// this text by comparison and adds no further line end, so it must stay distinct from a receipt
// line.
const std::string kFeedDestaque = [] {
    std::string s;
    for (int i = 0; i < 8; ++i) s += kCRLF;
    return s;
}();

}  // namespace

// ============================================================== folders and files

std::string PastaTEF(const std::string& valor) {
    // An empty setting and the default folder, in whatever case and with or without closing
    // slashes, both lead to Tef_Dial beside the program: "c:\tef_dial\" is reduced to
    // "C:\TEF_DIAL" for the comparison. Other folders keep their own spelling, since upper serves
    // the test alone.
    std::string v = rtl::Trim(valor);
    std::string upper = rtl::UpperCase(v);
    while (!upper.empty() && (upper.back() == '\\' || upper.back() == '/')) upper.pop_back();
    if (v.empty() || upper == "C:\\TEF_DIAL") return rtl::ApplicationPath() + "Tef_Dial" + rtl::PathDelim();
    return rtl::IncludeTrailingPathDelimiter(rtl::NativePath(v));
}

// Recomputes the paths from gPathTEF and sTipoTef at each call. The methods that touch the
// exchange folders call it first, so a changed setting applies from the next exchange on.
void TFuncoesPAF::CarregarDadosPathTEF() {
    const std::string base = PastaTEF(gPathTEF);
    gPathReqTEF = rtl::IncludeTrailingPathDelimiter(NomeSemCaixa(base, "Req"));
    gPathRespTEF = rtl::IncludeTrailingPathDelimiter(NomeSemCaixa(base, "Resp"));
    gPathGT = NomeSemCaixa(base, sTipoTef == 0 || sTipoTef == 2 ? "Tef_dial.exe" : "ClientSitef.exe");
}

// Stored answers sit beside ArqTemp when it is set, otherwise beside the program, so changing
// ArqTemp between storing and reading changes the file that is looked up. Control number 2 gives
// INTPOS2.001, one file for each linked payment.
std::string TFuncoesPAF::ArquivoRespostaTEF(int pControle) const {
    const std::string pasta = ArqTemp.empty() ? rtl::ApplicationPath() : rtl::ExtractFilePath(ArqTemp);
    return pasta + "INTPOS" + std::to_string(pControle) + ".001";
}

std::string TFuncoesPAF::ArquivoImpressaoTEF() const { return rtl::ApplicationPath() + "IMPRIME.000"; }

// An explicit file name takes precedence over the control number; this lets confirmation, refusal
// and cancellation work on an answer kept elsewhere.
std::string TFuncoesPAF::ArquivoTEF(int pControle, const std::string& pArquivo) const {
    return pArquivo.empty() ? ArquivoRespostaTEF(pControle) : pArquivo;
}

std::string TFuncoesPAF::NovaIdentificacaoTEF() {
    std::string id = HoraIdentificacao();
    for (int i = 0; i < 110 && id == FUltimaIdentificacaoTEF; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        id = HoraIdentificacao();
    }
    return FUltimaIdentificacaoTEF = id;
}

// Scales each wait by gEscalaEsperaTEF: 2000 ms at 0.5 lasts 1000 ms, and at 0 there is no wait. A
// negative or non-finite scale counts as 1. The sleep blocks the calling thread and processes no
// window messages.
void TFuncoesPAF::PausaTEF(int ms) {
    const double escala = std::isfinite(gEscalaEsperaTEF) && gEscalaEsperaTEF >= 0 ? gEscalaEsperaTEF : 1.0;
    const long long total = std::llround(ms * escala);
    if (total > 0) std::this_thread::sleep_for(std::chrono::milliseconds(total));
}

// Messages are processed before and after the label changes so that the text is painted before a
// blocking wait starts. Tempo is in seconds; with no Painel the wait still takes place.
void TFuncoesPAF::ExibeMensagem(int Tempo, const std::string& Mensagem) {
    RestauraAplicativo();
    ui::ProcessMessages();
    if (Painel) Painel->setText(QString::fromStdString(Mensagem));
    ui::ProcessMessages();
    if (Tempo != 0) PausaTEF(Tempo * 1000);
}

// ============================================================== requests

void TFuncoesPAF::EnviaRequisicaoTEF(const std::vector<std::string>& Linhas, bool ApagaStatus) {
    CarregarDadosPathTEF();
    std::string bytes;
    for (const std::string& l : Linhas) bytes += l + kCRLF;
    // The request is written under a temporary name and then renamed, so the manager, which looks
    // for IntPos.001, does not pick up a half-written file.
    const std::string tmp = gPathReqTEF + "IntPos.tmp";
    rtl::WriteFileBytes(tmp, bytes);
    // An old status must go before the rename publishes the request. Deleted afterwards, it could
    // be the manager's acknowledgement of this very request.
    if (ApagaStatus) rtl::DeleteFile(NomeSemCaixa(gPathRespTEF, "INTPOS.STS"));
    // Throws when the request cannot be put in place. The request methods return true without
    // testing anything, so this exception is how their callers learn of a failure;
    // VerificaGerenciadorPadrao catches it and reports the manager as inactive.
    if (!rtl::RenameFile(tmp, gPathReqTEF + "IntPos.001"))
        throw rtl::Exception("Não foi possível gravar a solicitação ao Gerenciador Padrão em " + gPathReqTEF);
}

// Seven looks one second apart, so about seven seconds at scale 1 before the manager counts as
// silent.
bool TFuncoesPAF::VerificaArquivoSTS() { return ProcuraStatusTEF(7); }

// Looks at least once, even for zero or negative Tentativas. A status that is found is deleted at
// once: it acknowledges one request and must not be taken for the answer to the next, and a second
// call will not see it again.
bool TFuncoesPAF::ProcuraStatusTEF(int Tentativas) {
    CarregarDadosPathTEF();
    for (int i = 0; i < std::max(1, Tentativas); ++i) {
        const std::string sts = NomeSemCaixa(gPathRespTEF, "INTPOS.STS");
        if (rtl::FileExists(sts)) {
            rtl::DeleteFile(sts);
            return true;
        }
        PausaTEF(1000);
    }
    return false;
}

// The same search with a warning to the operator on failure. ConfirmaTransacao and
// NaoConfirmaTransacao go on whatever it returns, since their request has already been sent.
bool TFuncoesPAF::AguardaStatusTEF(int Tentativas) {
    if (ProcuraStatusTEF(Tentativas)) return true;
    Aviso(kMsgSemStatus);
    return false;
}

// Asks the manager for a sign of life with an ATV request, deleting the old status first. This
// overwrites gIdentifica.
bool TFuncoesPAF::VerificaGerenciadorPadrao(const std::string& Identifica) {
    ExibeMensagem(0, "verifica GP ativo");
    gIdentifica = HoraIdentificacao();
    bool ativo = false;
    try {
        EnviaRequisicaoTEF({"000-000 = ATV", "001-000 = " + gIdentifica, "999-999 = 0"}, true);
        ativo = VerificaArquivoSTS();
    } catch (const std::exception&) {
        // No request folder to write to: no manager is there to acknowledge.
    }
    // Puts back the identification of the caller's own transaction. With an empty argument
    // gIdentifica keeps the value of the ATV request.
    if (!Identifica.empty()) gIdentifica = Identifica;
    return ativo;
}

bool TFuncoesPAF::AbreGerenciadorPadrao() {
    try {
        // Clears the exchange files and the stored answers before the manager starts, so that it
        // does not find an old request. Callers that still need a stored answer must have read it
        // into memory before this point.
        ApagaArquivosTEF(1);
        ApagaArquivosTemporariosTEF();
        CarregarDadosPathTEF();
        // The manager outlives the till: it must hold none of the till's files (the data base
        // above all, or the next start of the till finds it still open).
        if (rtl::FileExists(gPathGT) && !rtl::StartDetached(gPathGT, {}, rtl::ExtractFilePath(gPathGT)))
            throw rtl::Exception("GP não iniciado");
        PausaTEF(2000);
        CarregarDadosPathTEF();
        return true;
    } catch (const std::exception&) {
        Aviso("Applicativo GP não encontrado!");
        return false;
    }
}

// Returns only once the manager has acknowledged an ATV request. The result of
// AbreGerenciadorPadrao is not used, since the repeated check decides; until it succeeds, each
// round shows the operator another warning, and there is no way to give up.
void TFuncoesPAF::ReativaGerenciador(const std::string& Identifica, bool AvisoEmCaixa) {
    if (VerificaGerenciadorPadrao(Identifica)) return;
    RestauraAplicativo();
    const std::string texto = "Gerenciador padrão desativado e será ativado automaticamente!";
    if (AvisoEmCaixa)
        Aviso(texto);
    else
        ui::ShowMessage(texto);
    AbreGerenciadorPadrao();
    while (!VerificaGerenciadorPadrao(Identifica))
        Aviso("Erro ao ativar o GP automaticamente. Proceda a ativação manual!");
}

// Sends the ADM request and leaves its identification in gIdentifica, which AnalizaArquivoRetorno
// compares with field 1 of the answer. The status file is left for that method to wait for.
bool TFuncoesPAF::FuncaoAdministrativaTEF() {
    ExibeMensagem(0, "Realizando TEF administrativo.");
    gIdentifica = NovaIdentificacaoTEF();
    std::vector<std::string> l = {"000-000 = ADM", "001-000 = " + gIdentifica};
    // Types 0 and 2 share one set of identifying fields and the other types use another; the same
    // split returns in FuncaoVendaTEF and in the reading of answers.
    if (sTipoTef == 0 || sTipoTef == 2) {
        l.push_back(Linha("701-000", gNOME_EXECUTAVEL + " v" + gVERSAO));
        l.push_back("706-000 = 3");
        l.push_back(Linha("716-000", gRazao_social));
    } else {
        l.push_back(Linha("210-084", gIdAutomacaoTEF.substr(0, 10)));
        l.push_back(Linha("210-084", gNOME_EXECUTAVEL.substr(0, 6) + PrimeirosDigitos(gVERSAO, 2) + "10"));
        l.push_back("701-034 = 4");
    }
    l.push_back("999-999 = 0");
    EnviaRequisicaoTEF(l, false);
    PausaTEF(2000);
    return true;
}

// pTipo 1 asks for a cheque (CHQ) and 2 for a card (CRT). gNumeroCupom and gValor must be set
// beforehand, as they go into fields 2 and 3 unchecked.
bool TFuncoesPAF::FuncaoVendaTEF(int pTipo) {
    ExibeMensagem(0, "Realizando TEF venda.");
    PausaTEF(1000);
    gIdentifica = NovaIdentificacaoTEF();
    std::vector<std::string> l;
    if (pTipo == 1 || pTipo == 2) {
        l = {pTipo == 1 ? "000-000 = CHQ" : "000-000 = CRT", "001-000 = " + gIdentifica,
             Linha("002-000", gNumeroCupom), Linha("003-000", gValor)};
        if (sTipoTef == 0 || sTipoTef == 2) {
            l.push_back("004-000 = 0");
            l.push_back(Linha("701-000", gNOME_APLICACAO + " v" + gVERSAO));
            l.push_back("706-000 = 3");
            l.push_back(Linha("716-000", gRazao_social));
        } else {
            l.push_back("004-000 = R$");
            // Joins the first six bytes of the name, the first two digits of the version and "10":
            // version "3.12" contributes "31", so the value ends in "3110".
            l.push_back(Linha("210-084", gNOME_APLICACAO.substr(0, 6) + PrimeirosDigitos(gVERSAO, 2) + "10"));
            l.push_back("701-034 = 4");
        }
    }
    l.push_back("999-999 = 0");
    EnviaRequisicaoTEF(l, false);
    PausaTEF(2000);
    return true;
}

// The request has the same fields for each sTipoTef. The phone data and pCEP are sent as given,
// without a check on length or content.
bool TFuncoesPAF::FuncaoVendaRecarga(const std::string& pDDD, const std::string& pNumTel, const std::string& pCEP) {
    ExibeMensagem(0, "Realizando Recarga de Pré pago.");
    PausaTEF(500);
    gIdentifica = NovaIdentificacaoTEF();
    EnviaRequisicaoTEF({"000-000 = CEL", "001-000 = " + gIdentifica, Linha("150-001", pDDD),
                        Linha("150-002", pNumTel), Linha("210-036", pCEP), "999-999 = 0"},
                       false);
    PausaTEF(1000);
    return true;
}

// ============================================================== answers

bool TFuncoesPAF::AnalizaArquivoRetorno(bool& Aprovado, std::string& Mensagem, bool& EhCheque, int pControle,
                                        const std::string& ArqOrigCancelamento) {
    // These values are reset before the first possible return, so a failed exchange does not show
    // the amounts or NSU of the previous one. gOperacao, gData, gHora, gTransacao and gFinalizacao
    // are not reset and keep older values when the answer lacks them. The outcome is in Aprovado
    // and Mensagem: the return value is false on each path.
    EhCheque = false;
    Aprovado = false;
    gQuantLinhas = gLinhaCorte = 0;
    gVrOriginalTEF = gVrSaqueTEF = gVrDescontoTEF = 0;
    gCodTrans.clear();
    gNomeRede.clear();
    gNSU.clear();
    gParcelas = 1;
    gPossuiCampo29 = gPossuiCampo711 = gPossuiCampo713 = gPossuiCampo715 = false;
    CarregarDadosPathTEF();

    // The status comes before the answer. Without it the wait for INTPOS.001 is not even started,
    // and Mensagem stays as the caller passed it.
    if (!VerificaArquivoSTS()) {
        Aviso("Erro ao comunicar com o Gerenciador Padão!");
        ApagaArquivosTEF(-1);
        return false;
    }
    const bool sitef = !(sTipoTef == 0 || sTipoTef == 2);
    // The limit is in seconds and scaled like the pauses: 60 at scale 0.5 gives 30 seconds. It is
    // set once, before the loop, so discarding the answer to another request does not extend it.
    const auto limite = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(std::llround(gLimiteRespostaTEF * 1000.0 * gEscalaEsperaTEF));
    for (;;) {
        std::string resposta = NomeSemCaixa(gPathRespTEF, "INTPOS.001");
        while (!rtl::FileExists(resposta)) {
            if (std::chrono::steady_clock::now() > limite) {
                Aprovado = false;
                Mensagem = kMsgSemResposta;
                ApagaArquivosTEF(-1);
                return false;
            }
            // Keeps the window responding while the customer is at the terminal; the file is
            // looked for again every 200 ms at scale 1.
            ui::ProcessMessages();
            PausaTEF(200);
            resposta = NomeSemCaixa(gPathRespTEF, "INTPOS.001");
        }
        PausaTEF(2000);  // the manager may still be writing it

        std::string bytes;
        bool lido = true;
        try {
            bytes = rtl::ReadFileBytes(resposta);
        } catch (const std::exception&) {
            lido = false;
        }
        const ConteudoTEF a = ConteudoTEF::De(bytes);
        // Starts as approved, and field 9 with anything but "0" withdraws it. The fields guarded
        // by Aprovado are taken in file order, so a refusal keeps out the ones that come after
        // field 9.
        Aprovado = true;
        bool outra = false, identificada = false, cancelamento = false, copia = false;
        for (const LinhaTEF& l : a.linhas) {
            if (l.campo < 0) break;  // malformed: the answer is refused below
            const std::string& v = l.valor;
            switch (l.campo) {
                case 0:
                    gOperacao = Texto(v);
                    if (rtl::Trim(v) == "CHQ") EhCheque = true;
                    if (rtl::Trim(v) == "CNC") cancelamento = true;
                    break;
                case 1:
                    identificada = true;
                    // A foreign identification marks the answer as belonging to another request.
                    // The break only leaves the switch; the test after it ends the loop over the
                    // lines.
                    if (rtl::Trim(v) != gIdentifica) outra = true;
                    break;
                case 3:
                    if (sitef && l.indice == 0) gVrOriginalTEF = ValorTEF(v);
                    break;
                case 9:
                    if (rtl::Trim(v) != "0") Aprovado = false;
                    break;
                case 10:
                    if (Aprovado && l.indice == 0) gNomeRede = Texto(v);
                    break;
                case 11:
                    if (Aprovado) gCodTrans = Texto(v);
                    break;
                case 12:
                    if (Aprovado) gNSU = Texto(v);
                    break;
                case 18:
                    // An empty value leaves the single instalment set above, and zero or
                    // unreadable text is raised to 1.
                    if (Aprovado && !rtl::Trim(v).empty()) gParcelas = std::max(1, Inteiro(v));
                    break;
                case 22:
                    if (Aprovado) gData = Texto(v);
                    break;
                case 23:
                    if (Aprovado) gHora = Texto(v);
                    break;
                case 25:
                    if (Aprovado) gTransacao = Texto(v);
                    break;
                case 27:
                    if (Aprovado) gFinalizacao = Texto(v);
                    break;
                case 28:
                    if (Aprovado && Inteiro(v) >= 1) {
                        // 028-000 gives the number of receipt lines and 028-001 the line after
                        // which the paper is cut. Only the first marks the answer as having a
                        // receipt to store.
                        if (l.indice == 0) {
                            gQuantLinhas = Inteiro(v);
                            gPossuiCampo29 = true;
                            copia = true;
                        } else if (l.indice == 1) {
                            gLinhaCorte = Inteiro(v);
                        }
                    }
                    break;
                case 30:
                    Mensagem = Texto(v);
                    break;
                case 200:
                    if (sitef && l.indice == 0) gVrSaqueTEF = ValorTEF(v);
                    break;
                case 210:
                    // The discount is the original amount less this one, so field 3 must already
                    // have been read: 10000 there and 9500 here give 100.00 - 95.00 = 5.00.
                    if (sitef && l.indice == 81) gVrDescontoTEF = gVrOriginalTEF - ValorTEF(v);
                    break;
                case 707:
                    // Outside the SiTef-style answer the amounts come as whole cents in 707, 708
                    // and 709. Zero or unreadable values leave the 0 set at the start.
                    if (!sitef && Inteiro(v) >= 1) gVrOriginalTEF = Inteiro(v) / 100.0;
                    break;
                case 708:
                    if (!sitef && Inteiro(v) >= 1) gVrSaqueTEF = Inteiro(v) / 100.0;
                    break;
                case 709:
                    if (!sitef && Inteiro(v) >= 1) gVrDescontoTEF = Inteiro(v) / 100.0;
                    break;
                case 710:
                    // Field 710 announces the lines of 711, as 712 does for 713 and 714 for 715.
                    // EnviaComprovanteTEF chooses its receipt by these flags.
                    if (Aprovado && Inteiro(v) >= 1) gPossuiCampo711 = true;
                    break;
                case 712:
                    if (Aprovado && Inteiro(v) >= 1) gPossuiCampo713 = true;
                    break;
                case 714:
                    if (Aprovado && Inteiro(v) >= 1) gPossuiCampo715 = true;
                    break;
                default:
                    break;
            }
            if (outra) break;
        }
        // The answer belongs to another request, so it is removed and the wait starts again.
        // Without the deletion the same file would be found at once in the next round.
        if (outra && lido) {
            PausaTEF(1000);
            rtl::DeleteFile(resposta);
            continue;
        }
        if (!lido || !a.valido || !a.completo || !identificada) {
            // Cut short, garbled or gone while read: nothing of it is kept or printed.
            Aprovado = false;
            Mensagem = kMsgRespostaInvalida;
            gQuantLinhas = gLinhaCorte = 0;
            gPossuiCampo29 = gPossuiCampo711 = gPossuiCampo713 = gPossuiCampo715 = false;
            gNSU.clear();
        } else if (copia) {
            // The original goes before the new answer is written because both may have the same
            // name; in the reverse order the answer just stored would be deleted.
            if (cancelamento && !ArqOrigCancelamento.empty()) rtl::DeleteFile(ArqOrigCancelamento);
            // Stored byte for byte, so that printing, confirmation and refusal can later parse it
            // again and return its raw lines.
            rtl::WriteFileBytes(ArquivoRespostaTEF(pControle), bytes);
        } else if (cancelamento && Aprovado) {
            // An approved cancellation without receipt lines is kept too, or
            // its confirmation would find nothing to send and the manager
            // would undo the cancellation.
            rtl::WriteFileBytes(ArquivoRespostaTEF(pControle), bytes);
        }
        break;
    }
    // Control number -1 clears the exchange folder but spares the answer just stored under
    // pControle: it names INTPOS-1.001 and not a numbered payment's file.
    ApagaArquivosTEF(-1);
    return false;
}

// Removes both sides of the exchange, the print copy and the stored answer of this control number.
// An exception ends the cleaning quietly, so callers can use it on their failure paths too.
void TFuncoesPAF::ApagaArquivosTEF(int pControle) {
    try {
        ExibeMensagem(0, "Aguarde processamento...");
        PausaTEF(2000);
        CarregarDadosPathTEF();
        rtl::DeleteFile(NomeSemCaixa(gPathRespTEF, "INTPOS.STS"));
        rtl::DeleteFile(NomeSemCaixa(gPathRespTEF, "INTPOS.001"));
        rtl::DeleteFile(NomeSemCaixa(gPathReqTEF, "IntPos.001"));
        rtl::DeleteFile(ArquivoImpressaoTEF());
        rtl::DeleteFile(ArquivoRespostaTEF(pControle));
    } catch (const std::exception&) {
    }
}

void TFuncoesPAF::ApagaArquivosTemporariosTEF() {
    // Covers control numbers 1 to gCartoes; with gCartoes at 0 nothing is deleted.
    for (int n = 1; n <= gCartoes; ++n) rtl::DeleteFile(ArquivoRespostaTEF(n));
}

// Compares the trimmed, upper-case network name, the last field 10 winning when there are several.
// A missing or unreadable file and any other network give 0.
int TFuncoesPAF::RetornaNumeroBandeira(const std::string& fArquivo) {
    if (!rtl::FileExists(fArquivo)) return 0;
    std::string rede;
    for (const LinhaTEF& l : ConteudoTEF::DoArquivo(fArquivo).linhas)
        if (l.campo == 10) rede = rtl::UpperCase(rtl::Trim(l.valor));
    return rede == "TECBAN" ? 1 : rede == "HCARD" ? 2 : 0;
}

// ============================================================== receipts

bool TFuncoesPAF::EnviaComprovanteTEF(int pVias, const std::function<bool(const std::string&)>& Imprime) {
    // Reads the print copy, so the caller must have copied the stored answer there first. The
    // flags and gLinhaCorte come from the last AnalizaArquivoRetorno. Imprime hides the device:
    // the fiscal printer and TCharPrinter each supply their own, and its first false ends the
    // printing.
    const ConteudoTEF a = ConteudoTEF::DoArquivo(ArquivoImpressaoTEF());
    // After the feed the message stays for five seconds, scaled, so that the cashier can tear off
    // the first copy before the next one prints.
    auto destaque = [&]() {
        if (!Imprime(kFeedDestaque)) return false;
        ExibeMensagem(5, kMsgDestaque);
        ExibeMensagem(0, kMsgImprimindo);
        return true;
    };
    // The values of one receipt field, without their double quotes.
    auto linhas = [&](int campo, int corte, bool& ok) {
        int impressas = 0;
        bool cortou = false;
        for (const LinhaTEF& l : a.linhas) {
            // The cut comes before the file line that follows the last counted one, whatever its
            // field. With corte 12 the pause falls after the twelfth printed line, even when only
            // the 999 line is left. cortou keeps it to one cut, as impressas stays at 12 while
            // lines of other fields pass.
            if (corte > 0 && !cortou && impressas == corte) {
                cortou = true;
                if (!destaque()) return ok = false;
            }
            if (l.campo != campo) continue;
            if (!Imprime(RemoveAspas(Texto(l.valor)))) return ok = false;
            ++impressas;
        }
        return ok;
    };
    bool ok = true;
    if (sTipoTef == 0 || sTipoTef == 1) {
        // Cutting inside the text applies to type 1 when the receipt is not single-copy; 0 turns
        // it off. With sTEFViaUnica the text is printed again for each copy and the tear-off pause
        // comes before the second.
        const int corte = sTipoTef == 1 && !sTEFViaUnica && gLinhaCorte > 0 ? gLinhaCorte : 0;
        for (int via = 1; via <= pVias && ok; ++via) {
            if (via == 2 && sTEFViaUnica && gPossuiCampo29 && !destaque()) return false;
            if (gPossuiCampo29) linhas(29, corte, ok);
        }
    } else if (sTipoTef == 2) {
        // Type 2 prints two receipts and ignores pVias: first 711, or 713, or the common 29, then
        // after the pause 715, or 29 again. An answer with field 29 alone thus prints the same
        // text twice.
        linhas(gPossuiCampo711 ? 711 : gPossuiCampo713 ? 713 : 29, 0, ok);
        if (ok) ok = destaque();
        if (ok) linhas(gPossuiCampo715 ? 715 : 29, 0, ok);
    }
    return ok;
}

bool TFuncoesPAF::ImprimeTransacaoTEF(int pTipoRel, int pVias, int pControle, const std::string& pFormaPag,
                                      const std::string& pCOO, double pValor) {
    PausaTEF(1000);
    const std::string guardada = ArquivoRespostaTEF(pControle);
    // No stored answer means there is nothing to print, which counts as success; otherwise the
    // retry loop in CancelaTransacaoTEF would keep asking about the printer.
    if (!rtl::FileExists(guardada)) {
        FechaCupomNaoFiscalECF();
        return true;
    }
    if (!rtl::CopyFile(guardada, ArquivoImpressaoTEF())) return false;
    ExibeMensagem(0, kMsgImprimindo);
    try {
        // With a report still open the linked receipt is not started; the caller has to close the
        // report first.
        if (ECF().Estado() == ecf::estRelatorio) return false;
        AbreCupomNaoFiscalECF(pTipoRel, pFormaPag, pCOO, pValor);
        // Recorded with the date and time of the last document.
        GravaDadosDocECF(pTipoRel == 0 ? "CC" : "RG", 2);
    } catch (const std::exception&) {
        return false;
    }
    // With no copies or an unknown type, the document just opened is closed empty rather than left
    // open on the printer.
    if (sTipoTef < 0 || sTipoTef > 2 || ((sTipoTef == 0 || sTipoTef == 1) && pVias < 1)) {
        FechaCupomNaoFiscalECF();
        return true;
    }
    // A failed line returns with the document still open. CancelaTransacaoTEF closes it before it
    // tries again.
    if (!EnviaComprovanteTEF(pVias, [&](const std::string& t) { return ImprimeLinhaDocNaoFiscalECF(pTipoRel, t); }))
        return false;
    return FechaCupomNaoFiscalECF();
}

bool TFuncoesPAF::ImprimeTransacaoTEFNFCe(int /*pTipoRel*/, int pVias, int pControle, const std::string& /*pFormaPag*/,
                                          const std::string& /*pCOO*/, double /*pValor*/) {
    PausaTEF(1000);
    const std::string guardada = ArquivoRespostaTEF(pControle);
    if (!rtl::FileExists(guardada)) return true;
    if (!rtl::CopyFile(guardada, ArquivoImpressaoTEF())) return false;
    ExibeMensagem(0, kMsgImprimindo);
    TCharPrinter impressora;
    impressora.Destino = gImpressoraNFCe;
    try {
        impressora.OpenDoc("");
        // ESC @ is the ESC/POS command that initialises the printer, clearing modes left by an
        // earlier document.
        impressora.SendData("\x1b@");
        impressora.SendData(std::string(11, ' ') + "CUPOM TEF VINCULADO" + std::string(11, ' ') + kCRLF);
        const bool ok = EnviaComprovanteTEF(pVias, [&](const std::string& t) {
            // The feed already ends in CRLF, while receipt lines arrive without a line end. The
            // lambda returns true each time, so a printer failure shows as an exception or through
            // Impresso.
            impressora.SendData(t == kFeedDestaque ? t : t + kCRLF);
            return true;
        });
        impressora.SendData("\x0c");
        impressora.CloseDoc();
        return ok && impressora.Impresso();
    } catch (const std::exception&) {
        return false;
    }
}

// ============================================================== confirmation, refusal, cancellation

bool TFuncoesPAF::ConfirmaTransacao(int pControle, const std::string& pArquivo) {
    ExibeMensagem(0, "Confirma a Transação");
    const std::string arquivo = ArquivoTEF(pControle, pArquivo);
    if (!rtl::FileExists(arquivo)) return false;
    // Read into memory before ReativaGerenciador runs: restarting the manager deletes the stored
    // answers, and the lines copied below would be lost with them.
    const ConteudoTEF a = ConteudoTEF::DoArquivo(arquivo);
    for (const LinhaTEF& l : a.linhas) {
        if (l.campo == 0) gTransacao = Texto(l.valor);
        if (l.campo == 12) gNSU = Texto(l.valor);
    }
    PausaTEF(1000);
    ReativaGerenciador("", true);
    // Types 0 and 2 send the CNF even without an NSU; for the others gNSU must be filled. The
    // return value is true in both cases and is false only when there is no stored answer.
    if (!gNSU.empty() || sTipoTef == 0 || sTipoTef == 2) {
        std::vector<std::string> l = {"000-000 = CNF", "001-000 = " + HoraIdentificacao()};
        // Field 27 and the other keys go back exactly as received, so the manager can match the
        // CNF to its transaction. The request itself carries a new identification.
        for (std::string& c : a.Copia({2, 10, 12, 27})) l.push_back(std::move(c));
        l.push_back(a.Linha999());
        EnviaRequisicaoTEF(l, false);
        PausaTEF(2000);
        AguardaStatusTEF(gLimiteStatusTEF);
    }
    return true;
}

// Returns whether a stored answer was found and an NCN sent for it, not whether the manager
// acknowledged it. The files are cleaned up in either case.
bool TFuncoesPAF::NaoConfirmaTransacao(int pControle, const std::string& pArquivo, bool pExibeMensagemTef) {
    ExibeMensagem(0, "Não confirma a transação");
    gNSU.clear();
    gValor.clear();
    gNomeRede.clear();
    bool resultado = false;
    const std::string arquivo = ArquivoTEF(pControle, pArquivo);
    if (rtl::FileExists(arquivo)) {
        const ConteudoTEF a = ConteudoTEF::DoArquivo(arquivo);
        for (const LinhaTEF& l : a.linhas) {
            if (l.campo == 0) gTransacao = Texto(l.valor);
            if (l.campo == 3) gValor = Texto(l.valor);
            if (l.campo == 10) gNomeRede = Texto(l.valor);
            if (l.campo == 12) gNSU = Texto(l.valor);
        }
        PausaTEF(1000);
        ReativaGerenciador("", false);
        std::vector<std::string> l = {"000-000 = NCN", "001-000 = " + HoraIdentificacao()};
        for (std::string& c : a.Copia({10, 12, 27})) l.push_back(std::move(c));
        l.push_back(a.Linha999());
        EnviaRequisicaoTEF(l, false);
        PausaTEF(2000);
        AguardaStatusTEF(gLimiteStatusTEF);

        int centavos = 0;
        // Whole cents are turned into an amount for the message, so "1250" becomes twelve and a
        // half with two decimals. A value that holds a comma or does not parse as an integer is
        // shown as received.
        if (!rtl::Trim(gValor).empty() && gValor.find(',') == std::string::npos &&
            rtl::TryStrToInt(rtl::Trim(gValor), centavos))
            gValor = rtl::FormatFloat("0.00", centavos / 100.0);
        if (sTipoTef == 0 || sTipoTef == 2) {
            std::string texto = std::string("Cancelada a Transação") + "\r\r" + "Rede:   " + gNomeRede + "\r";
            if (!gNSU.empty()) texto += "NSU:    " + gNSU + "\r";
            if (!gValor.empty()) texto += "Valor:  " + gValor;
            Aviso(texto);
        } else if (pExibeMensagemTef) {
            Aviso("Transação nao efetuada. Favor reter o cupom!!!");
        }
        resultado = true;
    }
    gNSU.clear();
    ApagaArquivosTEF(pControle);
    if (!ArqTemp.empty()) rtl::DeleteFile(ArqTemp);
    return resultado;
}

// Sends a CNC for a stored answer, then waits for its reply and handles that here. True means that
// a stored answer was found and the CNC sent; a cancellation the manager refuses returns true as
// well.
bool TFuncoesPAF::CancelaTransacaoTEF(int pControle, const std::string& pArquivo) {
    ExibeMensagem(0, "Cancelamento de transação.");
    gNSU.clear();
    gValor.clear();
    gNomeRede.clear();
    gIdentifica = HoraIdentificacao();
    bool resultado = false;
    const std::string arquivo = ArquivoTEF(pControle, pArquivo);
    if (rtl::FileExists(arquivo)) {
        const ConteudoTEF a = ConteudoTEF::DoArquivo(arquivo);
        for (const LinhaTEF& l : a.linhas) {
            if (l.campo == 3 || l.campo == 4) gValor = Texto(l.valor);
            if (l.campo == 10) gNomeRede = Texto(l.valor);
            if (l.campo == 12) gNSU = Texto(l.valor);
        }
        PausaTEF(2000);
        rtl::DeleteFile(ArquivoRespostaTEF(pControle));
        ReativaGerenciador(gIdentifica, false);
        // The manager check above used its own identification, so the CNC gets a new one. It is
        // set in gIdentifica before the send because AnalizaArquivoRetorno accepts only the answer
        // that carries it.
        gIdentifica = NovaIdentificacaoTEF();
        std::vector<std::string> l = {"000-000 = CNC", "001-000 = " + gIdentifica};
        for (std::string& c : a.Copia({3, 4, 10, 12, 22, 23, 27})) l.push_back(std::move(c));
        l.push_back(a.Linha999());
        EnviaRequisicaoTEF(l, false);
        PausaTEF(2000);

        CarregarDadosPathTEF();
        bool aprovado = false, cheque = false;
        std::string mensagem;
        // The reply is stored under control number 1 whatever pControle is, which is why the
        // printing, confirmation and refusal below all use 1.
        AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, pArquivo);
        RestauraAplicativo();
        const int vias = sTEFViaUnica && gPossuiCampo29 ? 2 : 1;
        auto mostra = [&]() {
            if (!mensagem.empty()) ui::ShowMessage(mensagem);
        };
        resultado = true;
        if (!aprovado) {
            ApagaArquivosTEF(1);
            RestauraAplicativo();
            mostra();
        } else {
            // Closes a report or receipt left open, since ImprimeTransacaoTEF refuses to start
            // while a report is open. Failures are ignored here and show up in the printing
            // instead.
            if (VerificaImpressoraLigada()) {
                try {
                    const ecf::TBrioECFEstado estado = ECF().Estado();
                    if (estado == ecf::estRelatorio)
                        FechaRelatorioGerencial(0);
                    else if (estado == ecf::estNaoFiscal)
                        FechaCupomNaoFiscalECF();
                } catch (const std::exception&) {
                }
            }
            if (sTipoTef == 0 || sTipoTef == 2) {
                // Without receipt lines the cancellation is confirmed at once, from the answer
                // that AnalizaArquivoRetorno stored for this case.
                if (gQuantLinhas < 1) {
                    ConfirmaTransacao(1, "");
                    ApagaArquivosTEF(1);
                    mostra();
                } else {
                    ExibeMensagem(5, mensagem);
                    for (;;) {
                        // The CNF follows the printed receipt, not the reverse: while the printer
                        // fails, the cancellation can still be refused. The operator either tries
                        // again or declines, which sends an NCN and leaves the loop.
                        if (ImprimeTransacaoTEF(1, vias, 1, "0", "0", 0)) {
                            ConfirmaTransacao(1, "");
                            ApagaArquivosTEF(1);
                            ApagaArquivosTemporariosTEF();
                            if (!ArqTemp.empty()) rtl::DeleteFile(ArqTemp);
                            break;
                        }
                        if (ui::MessageDlg("Impressora não responde. Tentar novamente? ",
                                           ui::TMsgDlgType::mtConfirmation, ui::mbYes | ui::mbNo) == ui::mrYes) {
                            VerificaImpressoraLigada();
                            // The failed attempt may have left its document open, and it has to be
                            // closed before the next one opens.
                            FechaCupomNaoFiscalECF();
                            continue;
                        }
                        NaoConfirmaTransacao(1, "", true);
                        ApagaArquivosTEF(1);
                        ApagaArquivosTemporariosTEF();
                        if (!ArqTemp.empty()) rtl::DeleteFile(ArqTemp);
                        break;
                    }
                }
            }
        }
    }
    ApagaArquivosTEF(pControle);
    if (!ArqTemp.empty()) rtl::DeleteFile(ArqTemp);
    return resultado;
}

// ============================================================== pending transactions

void TFuncoesPAF::VerificaResolvePendenciaTEF(db::TClientDataSet& CdsPedidoFP, bool FechamentoCupom,
                                              bool AberturaSistema) {
    // Closes a report that would block later printing. At system start the printer is left alone.
    if (!AberturaSistema && VerificaImpressoraLigada()) {
        try {
            if (ECF().Estado() == ecf::estRelatorio) ECF().FechaRelatorio();
        } catch (const std::exception&) {
        }
    }
    // Holds the control number of the current line and counts down from the number of linked
    // payments. With three of them, the first linked line met uses INTPOS3.001, the next
    // INTPOS2.001 and the last INTPOS1.001. The walk starts at the data set's current row, so the
    // caller must place it.
    int pControle = 0;
    if (!CdsPedidoFP.IsEmpty() && !CdsPedidoFP.Eof())
        pControle = RetornaQtdePagtoVinculado(CdsPedidoFP.FieldByName("IDPEDIDO").AsInteger());
    // Only the linked cheque and card lines have a stored answer; the other
    // lines of the order neither count nor are resolved.
    auto vinculada = [&]() {
        db::TField* tipo = CdsPedidoFP.FindField("TIPO_DOCUMENTO");
        db::TField* vincular = CdsPedidoFP.FindField("VINCULAR");
        // A data set without these columns cannot be filtered, so each of its lines counts as
        // linked.
        if (!tipo || !vincular) return true;
        const int t = tipo->AsInteger();
        return (t == 1 || t == 2) && rtl::Trim(vincular->AsString()) == "S";
    };
    bool ultimo = true, recusada = false;
    std::string nsus;
    for (; !CdsPedidoFP.Eof(); CdsPedidoFP.Next()) {
        if (!vinculada()) continue;
        CarregarDadosPathTEF();
        if (sTipoTef == 0 || sTipoTef == 2) {
            // "N" means the transaction was not yet confirmed, so an NCN is enough. With any other
            // value it has to be cancelled by a CNC.
            if (rtl::Trim(CdsPedidoFP.FieldByName("CONFIRMADO").AsString()) == "N")
                ultimo = NaoConfirmaTransacao(pControle, "", true);
            else
                ultimo = CancelaTransacaoTEF(pControle, "");
        } else {
            bool fechado = false;
            // For a sale being closed the printer is not asked and the transaction is refused.
            // Otherwise a closed fiscal receipt means the sale was completed, so it is confirmed;
            // a printer that cannot be read counts as not closed.
            if (!FechamentoCupom) {
                try {
                    fechado = VerificaCupomFiscalFechado();
                } catch (const std::exception&) {
                    fechado = false;
                }
            }
            if (fechado) {
                ultimo = ConfirmaTransacao(pControle, "");
                if (!gNSU.empty()) nsus += gNSU + ",";
            } else {
                ultimo = NaoConfirmaTransacao(pControle, "", false);
                if (ultimo) recusada = true;
            }
        }
        // Reached only by linked lines, as the others skip it through continue; the numbering
        // therefore stays in step with the stored files.
        --pControle;
    }
    // ultimo starts as true, so an order without linked lines also clears the stored answers.
    // After a false result for the last line handled they stay on disk.
    if (!ultimo) return;
    ApagaArquivosTemporariosTEF();
    if (sTipoTef == 1) {
        if (recusada) Aviso("Transação nao efetuada. Favor reter o cupom!!!");
        if (!nsus.empty()) {
            // Drops the comma after the last number: "123,456," becomes "123,456".
            nsus.pop_back();
            Aviso(std::string("Transação TEF efetuada. Favor re-imprimir último cupom.") + kCRLF + "NSU(s): " + nsus +
                  kCRLF + "Para Rede Cielo utilizar últimos 6 digitos");
        }
    }
}

void TFuncoesPAF::Verifica_Campo9() {
    CarregarDadosPathTEF();
    const std::string resposta = NomeSemCaixa(gPathRespTEF, "INTPOS.001");
    if (!rtl::FileExists(resposta)) return;
    for (const LinhaTEF& l : ConteudoTEF::DoArquivo(resposta).linhas)
        if (l.campo == 9 && rtl::Trim(l.valor) == "FF") {
            rtl::DeleteFile(resposta);
            rtl::DeleteFile(NomeSemCaixa(gPathRespTEF, "INTPOS.STS"));
            return;
        }
}

// Looks up the payment by the network name and NSU in the stored answer. A missing file, no
// matching row or a CONFIRMADO other than "S" all give false; with several matches the first row
// returned decides.
bool TFuncoesPAF::TransasaoTEFConfirmada(const std::string& pArquivo) {
    if (!rtl::FileExists(pArquivo)) return false;
    std::string rede, nsu;
    for (const LinhaTEF& l : ConteudoTEF::DoArquivo(pArquivo).linhas) {
        if (l.campo == 10) rede = Texto(l.valor);
        if (l.campo == 12) nsu = Texto(l.valor);
    }
    db::TSQLQuery q(ConexaoGlobal);
    q.SQL.Add("select confirmado from pedido_formapag");
    q.SQL.Add("where nome_rede = :pRede and nsu_doc = :pNSU");
    q.ParamByName("pRede").SetAsString(rede);
    q.ParamByName("pNSU").SetAsString(nsu);
    q.Open();
    return !q.IsEmpty() && rtl::Trim(q.FieldByName("CONFIRMADO").AsString()) == "S";
}

}  // namespace paf
