/*
 * Runs the till's side of the fiscal printer and the scale: it opens their ports, takes a coupon
 * from opening to closing, prints reports and cash movements, and keeps the printer's data, the
 * settings file and the database in step. The device calls go through the components that DmBrio
 * owns, so that object must exist first, and settings have to be loaded into the shared globals
 * before a port is opened. Coupon steps judge their outcome by the printer's state when an error
 * or a paper-out notice leaves it open. The settings file is cached in memory with its stamp and
 * rewritten when its content differs, and the last printer reading is held with two flags that
 * tell whether it can be used again. Device errors are mostly turned into a message or a false
 * result, but some functions let them reach the caller.
 */
#include "paf/uFuncoesPAFECF.h"

#include <cmath>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>

#include <QApplication>
#include <QWidget>

#include "core/uLibrary.h"
#include "core/uMensagem.h"
#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "paf/BrioBAL.h"
#include "paf/CharPrinter.h"
#include "paf/uDmBrio.h"
#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FileStamp.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace paf {

namespace {

// Throws instead of returning a null reference when the data module is not there, so a caller that
// already wraps its printer calls in a try handles this case like any other printer failure.
ecf::TBrioECF& ECF() {
    if (!DmBrio) throw rtl::Exception("Módulo de componentes não criado");
    return *DmBrio->BrioECF1;
}

// Same rule as ECF(): a missing data module becomes an exception, which AtivarBalancaCaixa turns
// into false and CapturarPesoBalanca lets through.
TBrioBAL& BAL() {
    if (!DmBrio) throw rtl::Exception("Módulo de componentes não criado");
    return *DmBrio->BrioBAL1;
}

void Aviso(const std::string& texto, ui::TMsgDlgType tipo) { ui::MessageDlg(texto, tipo, ui::mbOK); }

// A one-off query on the shared connection, freed after use.
struct Consulta {
    // Each string becomes a line of its own in the SQL text, so clauses passed separately need no
    // trailing space between them.
    explicit Consulta(std::initializer_list<const char*> linhas) : q(ConexaoGlobal) {
        for (const char* l : linhas) q.SQL.Add(l);
    }
    db::TParam& P(const char* nome) { return q.ParamByName(nome); }
    db::TField& F(const char* nome) { return q.FieldByName(nome); }
    db::TSQLQuery q;
};

// Money in whole cents, so that comparisons never meet the binary fractions of a double.
long long Centavos(double valor) { return std::llround(valor * 100.0); }

// Date/time texts of a printer reading, read back as the till's own values.
rtl::TDateTime SoData(rtl::TDateTime v) { return rtl::StrToDate(rtl::FormatDateTime("dd/mm/yyyy", v)); }
// The trip through text drops the date and whatever is finer than a second, so the value compares
// and prints as the operator sees it on the printer.
rtl::TDateTime SoHora(rtl::TDateTime v) { return rtl::StrToTime(rtl::FormatDateTime("hh:nn:ss", v)); }

// A blank line of 44 columns, the width the report titles in this code are padded to: 14 spaces,
// the 16 letters of SANGRIA DE CAIXA and 14 spaces more.
std::string Branco44() { return std::string(44, ' '); }

const char* const kCRLF = "\r\n";

// A decimal text in the process format ("1.234,56"), or with "." as its
// decimal point ("-6.00"); EConvertError for anything else.
double TextoParaValor(const std::string& texto) {
    // The process format is tried first, so a text that both readings would accept takes the
    // process format's value; the point-decimal reading is the fallback and the one that throws.
    const std::string t = rtl::Trim(texto);
    double v = 0;
    if (rtl::TryStrToFloat(t, v)) return v;
    return rtl::StrToFloatAny(t);
}

// For values that come from a file and may be damaged: a text that is no number gives the default.
// Exceptions that are not rtl::Exception still pass through.
double TextoParaValorDef(const std::string& texto, double padrao) {
    try {
        return TextoParaValor(texto);
    } catch (const rtl::Exception&) {
        return padrao;
    }
}

}  // namespace

// Finds a file whatever the case of its name on disk, for file systems where case counts. It tries
// the exact name, then the spelling found earlier, then a listing of the folder. The folder must
// end with its separator, since the name is simply appended to it.
std::string NomeSemCaixa(const std::string& pasta, const std::string& nome) {
    std::error_code erro;
    // The name as given is the usual case: no need to list the folder.
    const std::string pedido = pasta + nome;
    // With the error code passed in, a path that cannot be examined counts as not there instead of
    // throwing.
    if (std::filesystem::exists(pedido, erro)) return pedido;
    // Next the spelling the folder gave last time, while a file still has it.
    static std::mutex guarda;
    // Maps the full path that was asked for to the full path that was found. It lives as long as
    // the process and is shared by all callers, hence the mutex.
    static std::map<std::string, std::string> achados;
    {
        // The lock covers just the lookup and is released at the end of this block, so the slower
        // folder listing below runs without it; the insertion takes it again.
        std::lock_guard<std::mutex> trava(guarda);
        auto it = achados.find(pedido);
        if (it != achados.end()) {
            if (std::filesystem::exists(it->second, erro)) return it->second;
            // The remembered file was renamed or removed. The entry goes, and the listing below
            // looks for the present spelling.
            achados.erase(it);
        }
    }
    for (const auto& entrada : std::filesystem::directory_iterator(pasta, erro)) {
        const std::string achado = entrada.path().filename().string();
        // The sizes are compared first because std::equal is given no end for the second range:
        // with a longer name on disk it would read past the end of the requested one.
        if (achado.size() == nome.size() &&
            std::equal(achado.begin(), achado.end(), nome.begin(), [](char a, char b) {
                // tolower is undefined for negative values, which a plain char can hold for
                // accented bytes; the cast to unsigned char avoids that.
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            std::lock_guard<std::mutex> trava(guarda);
            // Keeps the map small without tracking age: it can grow to 65 entries, and the next
            // insertion then empties it and starts again with one.
            if (achados.size() > 64) achados.clear();
            // The returned string is copied before the lock is released, so another thread that
            // clears the map cannot disturb it.
            return achados[pedido] = pasta + achado;
        }
    }
    // No match, or a folder that could not be listed: the name goes back as it was asked for, so a
    // caller that creates the file uses that spelling.
    return pedido;
}

// The name is resolved anew at each call, so a file created or renamed while the till runs is
// found under its current spelling.
std::string ArquivoArqVerifica() { return NomeSemCaixa(rtl::ApplicationPath(), "ArqVerifica.ini"); }
std::string ArquivoTempECF() { return rtl::ApplicationPath() + "TempECF.ini"; }

TFuncoesPAF::TFuncoesPAF() = default;
TFuncoesPAF::~TFuncoesPAF() = default;

std::unique_ptr<TFuncoesPAF> TFuncoesPAF::CrieInstancia() { return std::make_unique<TFuncoesPAF>(); }
void TFuncoesPAF::DestruaInstancia(std::unique_ptr<TFuncoesPAF>& Instancia) { Instancia.reset(); }

// ============================================================== connection and state

bool TFuncoesPAF::AbrePortaSerial() {
    // The sequence matters: model first, then port and line settings, and activation last, once
    // everything is in place. A failure anywhere in it ends in the same message and false.
    try {
        ecf::TBrioECF& e = ECF();
        e.SetOperador(gCaixa);
        if (gModeloECF == 0) {
            Aviso("É necessário configurar uma impressora!", ui::TMsgDlgType::mtInformation);
            if (ui::TApplication* app = ui::Application()) app->Terminate();
        }
        // Goes through the data module and not straight to the component: without the paper-out
        // handler bound again, the notice count would stay still and ConfirmaAposFaltaPapel would
        // take each step as done.
        DmBrio->DefineModeloECF(static_cast<ecf::TBrioECFModelo>(gModeloECF));
        e.SetPorta(gPortaECF);
        // For this one model the serial settings of the file are not applied; it gets the port
        // name alone. The integers of the settings are cast straight to the device's enumerations,
        // so their numbering must match.
        if (gModeloECF != ecf::ecfSweda) {
            device::TBrioDevice& d = *e.Device();
            d.SetBaud(gBaudRateECF);
            d.SetData(gDataBitsECF);
            d.SetParity(static_cast<device::TBrioSerialParity>(gParityECF));
            d.SetStop(static_cast<device::TBrioSerialStop>(gStopBitsECF));
            d.SetHandShake(static_cast<device::TBrioHandShake>(gHandShakingECF));
            d.SetHardFlow(gHardFlowECF);
            d.SetSoftFlow(gSoftFlowECF);
        }
        // Unit prices go to the printer with the decimals the till keeps them in
        // (a fuel station's three), so the printed item is the till's item.
        e.SetDecimaisPreco(gDecimais >= 3 ? 3 : 2);
        // The port may now lead to another printer, so the serial number read earlier no longer
        // counts. Until CapturaDadosECF succeeds again, AtualizaINI will not use its short path.
        FSerieDaSessao = false;
        e.Ativar();
        return true;
    } catch (const std::exception&) {
        Aviso("Erro ao comunicar com ECF. Verifique o ECF!", ui::TMsgDlgType::mtError);
        return false;
    }
}

void TFuncoesPAF::FechaPortaSerial() {
    // Cleared before the port is closed, so that it stays cleared even if closing throws.
    FSerieDaSessao = false;
    ECF().Desativar();
}

// Tests the printer by closing and reopening the port, so it must not be called in the middle of
// another exchange. An exception on the way gives false with no message.
bool TFuncoesPAF::VerificaImpressoraLigada() {
    try {
        ecf::TBrioECF& e = ECF();
        FSerieDaSessao = false;
        e.Desativar();
        e.Ativar();
        // A non-zero value here makes RetornaIndiceAliquota fill its list from the fixed table
        // instead of asking the printer. It is set when activation returned without an error but
        // left the component inactive.
        if (!e.Ativo()) sControleECFAtivo = 1;
        return e.Ativo();
    } catch (const std::exception&) {
        return false;
    }
}

// Whatever state is not the free one counts as open, so a blocked printer or one that waits for a
// report also gives true. A printer that did not answer gives false after the message.
bool TFuncoesPAF::VerificaCupomAberto() {
    try {
        return ECF().Estado() != ecf::estLivre;
    } catch (const std::exception&) {
        Aviso("Erro ao cominicar com o ECF!", ui::TMsgDlgType::mtError);
        return false;
    }
}

// Answers from the database, not the printer: it takes the highest COO recorded today under RV and
// looks at the order with that number. With COOs 101, 102 and 105, the order of 105 decides. No
// document or no order means nothing is pending, hence true.
bool TFuncoesPAF::VerificaCupomFiscalFechado() {
    Consulta c({"select max(c.coo) as coo from controledocecf c", "where c.sigla = :pSigla", "and c.data = :pData"});
    c.P("pSigla").SetAsString("RV");
    c.P("pData").SetAsDate(DataAtual());
    c.q.Open();
    // An aggregate without a group returns one row even when nothing matches, with a null in it,
    // so the null test is the one that catches a day without coupons.
    if (c.q.IsEmpty() || c.F("COO").IsNull()) return true;
    const int coo = c.F("COO").AsInteger();
    Consulta p({"select p.confirmada from pedido p", "where p.coo = :pCOO"});
    p.P("pCOO").SetAsInteger(coo);
    p.q.Open();
    if (p.q.IsEmpty()) return true;
    // Trimmed because a fixed-width column can come padded. Just "N" means pending; other values,
    // an empty one included, count as confirmed.
    return rtl::Trim(p.F("CONFIRMADA").AsString()) != "N";
}

// ============================================================== fiscal coupon

// With the model whose errors the coupon steps pass over, the printer's own
// state decides: the error goes to the printer log and the step counts as done
// only when the printer is where the step should have left it. A step not done
// is told to the operator with the printer's error.
bool TFuncoesPAF::ErroIgnoradoNoCupom(const std::string& Etapa, const std::exception& Erro,
                                      std::initializer_list<int> EstadosAceitos) {
    // For the other models the step has simply failed: false at once, with nothing logged or shown
    // here. A caller that wants a message for them shows its own, as AbreCupomFiscal does.
    if (gModeloECF != ecf::ecfEpson) return false;
    try {
        ecf::TBrioECF& e = ECF();
        // The inner driver object may be absent, and then there is no log to write to; the state
        // test below still runs.
        if (e.ECF()) e.ECF()->GravaLog("Erro ignorado em " + Etapa + ": " + Erro.what());
        // This reading can fail as well. The catch below swallows that, and the step is then
        // reported as not done, with the first error and not this one.
        const int estado = e.Estado();
        for (int aceito : EstadosAceitos)
            if (estado == aceito) return true;
    } catch (const std::exception&) {
    }
    static const std::pair<const char*, const char*> kPassos[] = {
        {"AbreCupomFiscal", "abrir o cupom fiscal"},
        {"IniciaFechamentoCupom", "subtotalizar o cupom fiscal"},
        {"RegistraFormaPagtoCupom", "registrar o pagamento do cupom fiscal"},
        {"TerminaFechamentoCupom", "fechar o cupom fiscal"}};
    // Starts as the step's own name, so a step that is not in the table still gets a readable
    // message.
    std::string passo = Etapa;
    for (const auto& [nome, texto] : kPassos)
        if (Etapa == nome) passo = texto;
    Aviso("Erro ao " + passo + ". Verifique o ECF!\r\n" + Erro.what(), ui::TMsgDlgType::mtError);
    return false;
}

// After a paper-out notice the step is not taken as done: the state is read again.
bool TFuncoesPAF::ConfirmaAposFaltaPapel(int FaltasAntes, std::initializer_list<int> EstadosAceitos) {
    // An unchanged count means no notice came during the step, and the printer is not asked again.
    // If the count was 3 before and is 4 now, the step counts as done only when the state is one
    // of those accepted.
    if (!DmBrio || DmBrio->FaltasDePapel() == FaltasAntes) return true;
    try {
        const int estado = ECF().Estado();
        for (int aceito : EstadosAceitos)
            if (estado == aceito) return true;
    } catch (const std::exception&) {
    }
    // Reached when the state is not an accepted one or could not be read: after a paper-out, doubt
    // counts as failure.
    return false;
}

// Without a data module the count is 0 before and after a step, which reads as no notice; the step
// itself then fails in ECF().
int TFuncoesPAF::FaltasDePapel() const { return DmBrio ? DmBrio->FaltasDePapel() : 0; }

bool TFuncoesPAF::AbreCupomFiscal() {
    // Taken before the command is sent: ConfirmaAposFaltaPapel needs the earlier number to see
    // whether a notice arrived while it ran. The other coupon steps do the same.
    const int faltas = FaltasDePapel();
    try {
        // A CPF of eleven ones is treated as an unidentified customer: the coupon is opened with
        // blank customer data.
        if (rtl::Trim(ClienteCupom.CPF) != "11111111111")
            ECF().AbreCupom(ClienteCupom.CPF, ClienteCupom.Cliente,
                            ClienteCupom.Endereco + "," + ClienteCupom.Numero + "-" + ClienteCupom.Bairro, false);
        else
            ECF().AbreCupom("", "", "", false);
        // An opened coupon leaves the printer in the sale state, and that is what is checked after
        // a paper-out.
        return ConfirmaAposFaltaPapel(faltas, {ecf::estVenda});
    } catch (const std::exception& e) {
        // The model is tested here, although ErroIgnoradoNoCupom tests it too, because for other
        // models that function returns false silently and the operator would not see why the
        // coupon did not open.
        if (gModeloECF == ecf::ecfEpson) return ErroIgnoradoNoCupom("AbreCupomFiscal", e, {ecf::estVenda});
        Aviso("Erro ao abrir cupom fiscal. Verifique o ECF!", ui::TMsgDlgType::mtError);
        return false;
    }
}

// Sells one item on the open coupon. tipoDescAcre is handed to the component along with pDesconto,
// and pTipo is not used. Failure is a plain false without a message, so telling the operator is up
// to the caller.
bool TFuncoesPAF::ImprimeItemECF(const std::string& pUnid, const std::string& pEAN, const std::string& pDesc,
                                 const std::string& pAliq, const std::string& /*pTipo*/,
                                 const std::string& tipoDescAcre, double pQuant, double pVal, double pDesconto) {
    const int faltas = FaltasDePapel();
    try {
        ECF().VendeItem(pEAN, pDesc, pAliq, pQuant, pVal, pDesconto, pUnid, "$", tipoDescAcre, -1);
        // The printer stays in the sale state after an item, so that is the state in which the
        // step is accepted.
        return ConfirmaAposFaltaPapel(faltas, {ecf::estVenda});
    } catch (const std::exception&) {
        return false;
    }
}

bool TFuncoesPAF::CancelarItemCupom(const std::string& pItem) {
    try {
        // pItem is the item's position as text. If it is not a number, the conversion throws
        // before the printer is addressed, and the result is false.
        ECF().CancelaItemVendido(rtl::StrToInt(rtl::Trim(pItem)));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TFuncoesPAF::IniciaFechamentoCupom(const std::string& /*pTipo*/, const std::string& pVal) {
    const int faltas = FaltasDePapel();
    try {
        // pVal may use the process format or a decimal point. The conversion sits inside the try,
        // so a bad text goes the same way as a printer error.
        ECF().SubtotalizaCupom(TextoParaValor(pVal), "");
        // After the subtotal the printer waits for payments; the payment state is what proves this
        // step.
        return ConfirmaAposFaltaPapel(faltas, {ecf::estPagamento});
    } catch (const std::exception& e) {
        return ErroIgnoradoNoCupom("IniciaFechamentoCupom", e, {ecf::estPagamento});
    }
}

bool TFuncoesPAF::RegistraFormaPagtoCupom(const std::string& pFormaPag, double pVal) {
    const int faltas = FaltasDePapel();
    try {
        ECF().EfetuaPagamento(pFormaPag, pVal, "", false, 0);
        // Payments keep the printer in the payment state until the coupon is closed, so several
        // calls can follow one another between the subtotal and TerminaFechamentoCupom.
        return ConfirmaAposFaltaPapel(faltas, {ecf::estPagamento});
    } catch (const std::exception& e) {
        return ErroIgnoradoNoCupom("RegistraFormaPagtoCupom", e, {ecf::estPagamento});
    }
}

bool TFuncoesPAF::TerminaFechamentoCupom(const std::string& pMensagem) {
    const int faltas = FaltasDePapel();
    try {
        // The component takes UTF-8 and puts it in the printer's code page itself.
        ECF().FechaCupom(rtl::AnsiToUtf8(rtl::Utf8ToAnsi(pMensagem)), 0);
        // A closed coupon returns the printer to the free state, unlike the earlier steps, which
        // leave the coupon open.
        return ConfirmaAposFaltaPapel(faltas, {ecf::estLivre});
    } catch (const std::exception& e) {
        return ErroIgnoradoNoCupom("TerminaFechamentoCupom", e, {ecf::estLivre});
    }
}

bool TFuncoesPAF::CancelaCupomECF() {
    try {
        ECF().CancelaCupom(0);
        return true;
    } catch (const std::exception&) {
        Aviso("Erro ao comunicar com a impressora!", ui::TMsgDlgType::mtWarning);
        return false;
    }
}

// ============================================================== non-fiscal documents

bool TFuncoesPAF::AbreCupomNaoFiscalECF(int pTipoRel, const std::string& pFormaPag, const std::string& pCOO,
                                        double pValor) {
    // Type 0 opens a voucher linked to the coupon pCOO, type 1 a management report; for type 0 the
    // index is not used, for type 1 the coupon data are not. There is no try here: a printer error
    // reaches the caller, while the line and close functions that follow answer false.
    if (pTipoRel == 0)
        ECF().AbreCupomVinculado(pCOO, pFormaPag, pValor);
    else if (pTipoRel == 1)
        ECF().AbreRelatorioGerencial(gIndiceGerencial < 1 ? 0 : gIndiceGerencial);
    return true;
}

bool TFuncoesPAF::ImprimeLinhaDocNaoFiscalECF(int pTipoRel, const std::string& pTexto) {
    try {
        // Going to ANSI and back keeps the text within the characters of the ANSI code page while
        // still handing UTF-8 to the component.
        const std::string texto = rtl::AnsiToUtf8(rtl::Utf8ToAnsi(pTexto));
        // pTipoRel must be the value the document was opened with, since it chooses the line
        // command that belongs to that kind of document.
        if (pTipoRel == 0)
            ECF().LinhaCupomVinculado(texto);
        else if (pTipoRel == 1)
            ECF().LinhaRelatorioGerencial(texto, 0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TFuncoesPAF::FechaCupomNaoFiscalECF() {
    try {
        // One closing command serves the linked voucher and the management report alike, which is
        // why no type is passed.
        ECF().FechaRelatorio();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Not guarded: a refusal by the printer reaches the caller as an exception.
void TFuncoesPAF::CancelarCupomNaoFiscal() { ECF().CancelaNaoFiscal(); }

// ============================================================== cash movements and drawer

bool TFuncoesPAF::EfetuaMovimentoCaixa(bool Sangria, const std::string& pValor) {
    // Common body of withdrawal and supply; Sangria picks the command. The amount is checked
    // before anything is printed.
    try {
        const double valor = TextoParaValor(pValor);
        // Infinite and not-a-number values are refused first, because rounding them to an integer
        // has no defined result. The cent test also refuses amounts that round to nothing: 0.004
        // gives 0 cents and false, 0.01 gives 1 cent and passes.
        if (!std::isfinite(valor) || Centavos(valor) <= 0) return false;
        if (Sangria)
            ECF().Sangria(valor, "", "SANGRIA", "DINHEIRO", 0);
        else
            ECF().Suprimento(valor, "", "SUPRIMENTO", "DINHEIRO", 0);
        // The document has already been printed at this point, so a false from here means that its
        // control record was not saved, not that no money movement was printed.
        return GravaDadosDocECF("CN", 0);
    } catch (const std::exception&) {
        ui::ShowMessage("Falha de comunicação com ECF!");
        return false;
    }
}

bool TFuncoesPAF::EfetuaSangria(const std::string& pValor) { return EfetuaMovimentoCaixa(true, pValor); }
bool TFuncoesPAF::EfetuaSuprimento(const std::string& pValor) { return EfetuaMovimentoCaixa(false, pValor); }

void TFuncoesPAF::AbreGavetaDinheiro() {
    try {
        // The drawer's sensor is asked first, so a drawer that is already open receives no second
        // command.
        if (!ECF().GavetaAberta()) ECF().AbreGaveta();
    } catch (const std::exception&) {
        Aviso("Erro de cominucação com a impressora!!!", ui::TMsgDlgType::mtError);
    }
}

// ============================================================== printer tables

void TFuncoesPAF::AdicionarAliquotaECF(const std::string& pAliq, int /*pTipo*/) {
    // The rate text may use either decimal sign. It is registered with the type 'T' whatever pTipo
    // holds.
    try {
        ECF().ProgramaAliquota(TextoParaValor(pAliq), 'T', "");
    } catch (const std::exception&) {
        Aviso("Erro ao cadastrar aliquota!!!", ui::TMsgDlgType::mtWarning);
    }
}

void TFuncoesPAF::AdicionarFormaPagtoECF(const std::string& pFormaPag) {
    try {
        std::string descricao = pFormaPag;
        ECF().ProgramaFormaPagamento(descricao, true, "");
    } catch (const std::exception&) {
        Aviso("Erro ao cadastrar forma de pagamento!!!", ui::TMsgDlgType::mtWarning);
    }
}

void TFuncoesPAF::AdicionarRelatorioGerencialECF(const std::string& pDescricao) {
    try {
        std::string descricao = pDescricao;
        ECF().ProgramaRelatoriosGerenciais(descricao, "");
    } catch (const std::exception&) {
        Aviso("Erro ao cadastrar indice!!!", ui::TMsgDlgType::mtWarning);
    }
}

// Appends the printer's tax rates to the caller's dataset, one row per rate. The dataset must be
// open, and rows already in it stay, so the caller empties it when a fresh list is wanted.
void TFuncoesPAF::RetornaIndiceAliquota(db::TClientDataSet& CdsTotalizador) {
    if (sControleECFAtivo == 0) {
        ecf::TBrioECF& e = ECF();
        // The list is filled by this reading, so it must come before the loop over Aliquotas().
        e.LerTotaisAliquota();
        ecf::TBrioECFAliquotas& lista = e.Aliquotas();
        for (int i = 0; i < lista.Count(); ++i) {
            CdsTotalizador.Append();
            // The index is padded to two digits, so that 3 becomes "03", the same shape as in the
            // fixed table below.
            CdsTotalizador.FieldByName("TOTALIZADOR").SetAsString(ZerosEsquerda(lista[i]->Indice, 2));
            CdsTotalizador.FieldByName("ALIQUOTA").SetAsFloat(lista[i]->Aliquota);
            CdsTotalizador.Post();
        }
        return;
    }
    // Stands in for the printer's own table when the till runs without one: index "01" is 7%, "04"
    // is 18%. These positions are not checked against a printer.
    static const struct {
        const char* indice;
        double aliquota;
    } fixas[] = {{"01", 7.00}, {"02", 12.00}, {"03", 17.00}, {"04", 18.00}, {"05", 25.00}, {"06", 7.60}};
    for (const auto& f : fixas) {
        CdsTotalizador.Append();
        CdsTotalizador.FieldByName("TOTALIZADOR").SetAsString(f.indice);
        CdsTotalizador.FieldByName("ALIQUOTA").SetAsFloat(f.aliquota);
        CdsTotalizador.Post();
    }
}

// ============================================================== counters and document control

void TFuncoesPAF::CapturaContadoresECF(int pTipo) {
    // Any type other than 0 resets the counters to zero without touching the printer.
    if (pTipo != 0) {
        gCDC = gCOO = gGNF = gGRG = gCCF = gCRZ = gCRO = 0;
        return;
    }
    try {
        ecf::TBrioECF& e = ECF();
        // The component gives the counters as text; a blank or unreadable one becomes 0 instead of
        // ending the whole capture.
        gCDC = rtl::StrToIntDef(rtl::Trim(e.NumCDC()), 0);
        gCOO = rtl::StrToIntDef(rtl::Trim(e.NumCupom()), 0);
        gGNF = rtl::StrToIntDef(rtl::Trim(e.NumGNF()), 0);
        gGRG = rtl::StrToIntDef(rtl::Trim(e.NumGRG()), 0);
        gCCF = rtl::StrToIntDef(rtl::Trim(e.NumCCF()), 0);
        gCRZ = rtl::StrToIntDef(rtl::Trim(e.NumCRZ()), 0);
        gCRO = rtl::StrToIntDef(rtl::Trim(e.NumCRO()), 0);
    } catch (const std::exception&) {
        Aviso("Erro ao comunicar com o ECF!", ui::TMsgDlgType::mtWarning);
    }
}

// Records the document just printed in the control dataset. DataDocumentoECF and HoraDocumentoECF
// must already hold its date and time. Types 0 and 1 move that shared time back by one or two
// seconds, so a second call for the same document would move it again; other types leave it alone.
bool TFuncoesPAF::GravaDadosDocECF(const std::string& pSigla, int pTipo) {
    try {
        if (pTipo == 0 || pTipo == 1) {
            // Clock arithmetic on the time of day: 00:00:00 less one second is 23:59:59.
            const int segundos = static_cast<int>(rtl::Round(rtl::Frac(HoraDocumentoECF) * 86400.0));
            // The remainder of a negative number is negative in C++, so a day is added before the
            // second remainder. Type 1 at 10:00:00 gives 36000 - 2 = 35998, that is 09:59:58. The
            // date is not moved.
            const int novo = ((segundos - (pTipo == 0 ? 1 : 2)) % 86400 + 86400) % 86400;
            HoraDocumentoECF = novo / 86400.0;
        }
        // Refreshes the shared counters from the printer for this document; the row below is given
        // only its code, date and time in this function.
        CapturaContadoresECF(0);
        if (!sCdsControleDoc) return false;
        db::TClientDataSet& cds = *sCdsControleDoc;
        cds.Append();
        cds.FieldByName("SIGLA").SetAsString(pSigla);
        cds.FieldByName("DATA").SetAsDateTime(DataDocumentoECF);
        cds.FieldByName("HORA").SetAsDateTime(HoraDocumentoECF);
        return GravaDataSet(cds);
    } catch (const std::exception&) {
        // A row left half made would keep the dataset in insert or edit state and get in the way
        // of the next document, so it is dropped before false is returned.
        if (sCdsControleDoc && (sCdsControleDoc->State() == db::TDataSetState::dsInsert ||
                                sCdsControleDoc->State() == db::TDataSetState::dsEdit))
            sCdsControleDoc->Cancel();
        return false;
    }
}

// ============================================================== PAF-ECF check, fiscal day, printer data

bool TFuncoesPAF::VerificacoesPAFECF(std::string& Mensagem) {
    // Checks the till against the printer before it may work. Two answers come back: false blocks
    // the till, while a text in Mensagem together with true is a warning, as for a date or time
    // that differs. Callers need to look at both.
    if (!rtl::FileExists(ArquivoArqVerifica())) {
        Mensagem = "Arquivo de configuração não encontrado. Verifique!";
        return false;
    }
    // Read again on each check, so the serial number and grand total compared below are those in
    // the file and not values changed in memory since.
    LeArquivoINI();
    // AtualizaINI sets this flag when it puts off reading the printer during a coupon; a
    // successful capture clears it.
    if (FDadosECFAntigos) {
        // Items were sold since the printer's data were read: its grand total and clock now.
        try {
            CapturaDadosECF();
        } catch (const std::exception&) {
            // Not answering: the data last read are checked, as they stand.
        }
    }
    bool result = true;
    // DadosECF holds the last reading, so a printer must have been captured before this check. A
    // different serial number ends the printer checks: the total and clock are not compared.
    if (rtl::Trim(gSerial) != rtl::Trim(DadosECF.Serial)) {
        Mensagem = "Serial do ECF não confere. Verifique!";
        result = false;
    }
    if (result) {
        // A stored total that cannot be read counts as 0, which sends the check to the comparison
        // of the last Z unless the printer's total is itself about zero.
        const double gtGuardado = TextoParaValorDef(gGT, 0);
        // Compared in whole cents with a margin of one: 1234.56 against 1234.57 passes, against
        // 1234.58 does not.
        if (std::llabs(Centavos(gtGuardado) - Centavos(DadosECF.GT)) <= 1) {
            if (rtl::DateOf(DataAtual()) != rtl::DateOf(DadosECF.Data)) {
                Mensagem = "A Data ECF não confere. Verifique!";
            } else {
                // Tolerance of 15 minutes between the PC's clock and the printer's.
                const double minutos = std::fabs(rtl::Frac(HoraAtual()) - rtl::Frac(DadosECF.Hora)) * 1440.0;
                // The difference of the two day fractions times 1440 gives minutes: 14:00 against
                // 14:20 gives 20 and a warning. The result stays true.
                if (minutos > 15.0) Mensagem = "A hora do ECF não confere. Verifique!";
            }
        } else {
            int crzBanco = 0, croBanco = 0, crzECF = 0, croECF = 0;
            double vbBanco = 0, vbECF = 0;
            {
                TFormMensagem aguarde("Aguarde... GT Invalido. Conferindo dados do sistema!", 550, 150,
                                      ui::TColor(0xFFFFFF), ui::TColor(0xC0C0C0), false);
                aguarde.mostrar();
                try {
                    // The total does not match, so the last Z in the database is compared with the
                    // last Z in the printer. The serial number is read live, since the database
                    // row is looked up by it.
                    const std::string serie = ECF().NumSerie();
                    CapturaDadosUltimaZBanco(crzBanco, croBanco, vbBanco, serie);
                    CapturaDadosUltimaZECF(crzECF, croECF, vbECF);
                } catch (...) {
                    // The waiting window is taken down on the error path as well, before the
                    // exception goes on to the caller.
                    aguarde.destruir();
                    throw;
                }
                aguarde.destruir();
            }
            // The database may be behind the printer in CRO but not ahead, while CRZ and the gross
            // sale must be equal. A database with CRO 2, CRZ 310 and 5000.00 agrees with a printer
            // showing CRO 3, CRZ 310 and 5000.00.
            if (croBanco <= croECF && crzBanco == crzECF && Centavos(vbBanco) == Centavos(vbECF)) {
                // Both sides agree on the last Z, so the file's total is the stale one: it is
                // rewritten from the printer. The program's MD5 is not worked out again for this.
                AtualizaINI(false);
            } else {
                Mensagem = "O GT, CRO, CRZ ou Venda bruta não confere. Verifique!";
                result = false;
            }
        }
    }
    if (result && gPosto) {
        // A fuel station needs at least one nozzle in the list that LeArquivoINI filled from the
        // settings; an empty list blocks the till at once.
        if (!DataSetBicos || DataSetBicos->IsEmpty()) {
            Mensagem = "Não foi detectado a configuração dos bicos. Verifique!";
            return false;
        }
        DataSetBicos->First();
        // All nozzles are gone through even after a failure. Each missing pump, nozzle or tank
        // overwrites the message, so the caller sees the last one found.
        while (!DataSetBicos->Eof()) {
            const int bomba = DataSetBicos->FieldByName("BOMBA").AsInteger();
            const std::string bico = DataSetBicos->FieldByName("BICO").AsString();
            const int tanque = DataSetBicos->FieldByName("TANQUE").AsInteger();
            const std::string fim = ", Não encontrada no cadastro. Verifique!";
            if (!VerificaBombaCadastrada(bomba)) {
                Mensagem = "Bomba número " + std::to_string(bomba) + fim;
                result = false;
            }
            if (!VerificaBicoCadastrado(bico)) {
                Mensagem = "Bico número " + bico + fim;
                result = false;
            }
            if (!VerificaTanqueCadastrado(tanque)) {
                Mensagem = "Tanque número " + std::to_string(tanque) + fim;
                result = false;
            }
            DataSetBicos->Next();
        }
    }
    return result;
}

void TFuncoesPAF::AbreJornadaFiscal(double pValor) {
    try {
        // The X reading comes first, and the opening supply follows as a document of its own.
        ECF().LeituraX();
        // An opening amount below one cent after rounding means the day starts without a supply,
        // and no control record is written.
        if (Centavos(pValor) > 0) {
            ECF().Suprimento(pValor, "", "SUPRIMENTO", "DINHEIRO", 0);
            GravaDadosDocECF("CN", 0);
        }
    } catch (const std::exception&) {
        ui::ShowMessage("Erro ao comunicar com a impressora!");
    }
}

void TFuncoesPAF::FecharAbreJornadaFiscal(rtl::TDateTime DataHora) {
    try {
        ECF().ReducaoZ(DataHora);
    } catch (const std::exception&) {
        ui::ShowMessage("Erro ao comunicar com a impressora!");
    }
}

// True when the printer's fiscal day is open. False means that the movement date is before today,
// that today still needs its X reading, or that the printer is blocked. When the printer cannot be
// read there is no answer: the function leaves by an exception.
bool TFuncoesPAF::VerificaJornadaFiscal() {
    try {
        const rtl::TDateTime hoje = rtl::DateOf(DataAtual());
        const rtl::TDateTime movimento = rtl::DateOf(ECF().DataMovimento());
        // A printer still on yesterday's movement has a day waiting to be closed. With today the
        // 10th and a movement of the 9th the answer is false.
        if (hoje > movimento) return false;
        if (hoje == movimento && ECF().Estado() == ecf::estRequerX) return false;
        // A printer whose day the Z closed sells nothing more that day: the day is not open,
        // so that no till opens on it (after a restart, too).
        if (ECF().Estado() == ecf::estBloqueada) return false;
        return true;
    } catch (const rtl::EAbort&) {
        // An abort raised further down has to pass silently; without this handler the general one
        // below would show it as a communication error.
        throw;
    } catch (const std::exception&) {
        Aviso("Erro ao comunicar com a impressora!!!", ui::TMsgDlgType::mtWarning);
        // Abort throws, so no return value is needed after it and the caller stops without a
        // second message.
        rtl::Abort();
    }
}

void TFuncoesPAF::EmiteReducaoZ() {
    // Closes a day left open earlier; the current day has its own path. This test stands outside
    // the try on purpose of order: inside it, the abort would be caught below and shown as a
    // communication error.
    if (rtl::DateOf(ECF().DataMovimento()) == rtl::DateOf(DataAtual())) {
        Aviso("Para emitir a redução do dia, use a opção para fechar a Jornada Fiscal!",
              ui::TMsgDlgType::mtWarning);
        rtl::Abort();
    }
    try {
        ECF().ReducaoZ(0);
    } catch (const std::exception&) {
        Aviso("Erro ao comunicar com a impressora!", ui::TMsgDlgType::mtError);
    }
}

void TFuncoesPAF::LeituraX(bool Arquivo, const std::string& NomeArquivo) {
    try {
        // With a file name the reading is fetched over the serial line into that file; without one
        // it is printed on paper.
        if (Arquivo)
            ECF().LeituraXSerial(NomeArquivo);
        else
            ECF().LeituraX();
    } catch (const ecf::EBrioECFCMDInvalido& e) {
        // The printer answered and refused: the operator reads why, not a line fault.
        Aviso(std::string("A Leitura X não foi emitida: ") + e.what(), ui::TMsgDlgType::mtWarning);
    } catch (const std::exception&) {
        ui::ShowMessage("Falha de comunicação com ECF!");
    }
}

bool TFuncoesPAF::RetornaDataHoraECF(std::string& Mensagem, std::string& pData, std::string& pHora) {
    try {
        // Date and time are cut from one reading, so both belong to the same instant even around
        // midnight.
        const rtl::TDateTime agora = ECF().DataHora();
        pData = rtl::FormatDateTime("dd/mm/yyyy", agora);
        pHora = rtl::FormatDateTime("hh:nn:ss", agora);
        return true;
    } catch (const std::exception&) {
        Mensagem = "Falha na comunicação com o ECF";
        return false;
    }
}

double TFuncoesPAF::RetornaVBECF() {
    try {
        // A failed reading returns 0 after its message, which a caller cannot tell by the number
        // alone from a printer with no sales.
        return ECF().VendaBruta();
    } catch (const std::exception&) {
        Aviso("Erro na comunicação com o ECF!!", ui::TMsgDlgType::mtError);
        return 0;
    }
}

void TFuncoesPAF::CapturaDadosECF() {
    ecf::TBrioECF& e = ECF();
    // The flag goes down first and comes up after the last reading. If one of the readings throws,
    // DadosECF may be part new and part old, and AtualizaINI will then not rely on its serial
    // number.
    FSerieDaSessao = false;
    DadosECF.Serial = e.NumSerie();
    DadosECF.GT = e.GrandeTotal();
    // The clock is read once and split into date and time, so the two cannot fall on different
    // days.
    const rtl::TDateTime agora = e.DataHora();
    DadosECF.Data = SoData(agora);
    DadosECF.Hora = SoHora(agora);
    FSerieDaSessao = true;
    // The data in memory are current again, so VerificacoesPAFECF need not repeat the capture.
    FDadosECFAntigos = false;
}

void TFuncoesPAF::CapturaDadosUltimaZBanco(int& CRZ, int& CRO, double& VB, const std::string& NumSerie) {
    // Zeroed before the query, so a printer with no Z in the database yields three zeros instead
    // of the caller's earlier values.
    CRZ = 0;
    CRO = 0;
    VB = 0;
    // The newest row by id is taken as the last Z of this printer; rows of other printers are kept
    // out by the serial number.
    Consulta c({"select first 1 r.contador_reinicio, r.contador_reducao, r.venda_bruta", "from registro60m r",
                "where r.seriaecf = :pSerie", "order by r.id desc"});
    c.P("pSerie").SetAsString(NumSerie);
    c.q.Open();
    if (c.q.IsEmpty()) return;
    CRZ = c.F("CONTADOR_REDUCAO").AsInteger();
    CRO = c.F("CONTADOR_REINICIO").AsInteger();
    VB = c.F("VENDA_BRUTA").AsFloat();
}

void TFuncoesPAF::CapturaDadosUltimaZECF(int& CRZ, int& CRO, double& VB) {
    CRZ = 0;
    CRO = 0;
    VB = 0;
    // The component returns the data of the last Z as text in INI layout. The values are parsed
    // from that text; the temporary file is a copy on disk of the same reading.
    const std::string texto = ECF().DadosUltimaReducaoZ();
    const std::string arquivo = ArquivoTempECF();
    if (rtl::FileExists(arquivo)) rtl::DeleteFile(arquivo);
    rtl::WriteFileBytes(arquivo, texto);
    ini::TMemIniFile ini;
    ini.SetText(texto);
    CRZ = rtl::StrToIntDef(rtl::Trim(ini.ReadString("ECF", "NumCRZ", "0")), 0);
    CRO = rtl::StrToIntDef(rtl::Trim(ini.ReadString("ECF", "NumCRO", "0")), 0);
    const std::string vb = rtl::Trim(ini.ReadString("Totalizadores", "VendaBruta", "0"));
    // Converted only when the text has at least one digit; otherwise the gross sale stays 0.
    if (!SomenteNumeros(vb).empty()) VB = TextoParaValorDef(vb, 0);
}

// ============================================================== settings file ArqVerifica.ini

void TFuncoesPAF::LeArquivoINI() {
    // Loads the till's settings into the globals. The section names, key names and types must
    // match those GravaArqINI writes, or a setting would be lost on the next save.
    const std::string arquivo = ArquivoArqVerifica();
    // Without a file the printer settings come from the database, the serial number is blank, the
    // total is zero and the three business modes are turned on. Settings not named here keep the
    // values they had.
    if (!rtl::FileExists(arquivo)) {
        CapturaConfigECFBanco();
        gSerial.clear();
        gGT = "0";
        gDAVPV = gPosto = gRestaurante = true;
        return;
    }
    ini::TMemIniFile ini(arquivo);
    // CodificaTexto with the same key is applied here and in GravaArqINI, so the one routine
    // serves to write the value and to read it back.
    gSerial = rtl::Trim(CodificaTexto(ini.ReadString("PAFECF", "Serial", ""), ChaveArqVerifica));
    gGT = CodificaTexto(rtl::Trim(ini.ReadString("PAFECF", "GTECF", "")), ChaveArqVerifica);
    // A missing key gives model 0, which AbrePortaSerial treats as no printer configured.
    gModeloECF = ini.ReadInteger("PAFECF", "Modelo", 0);
    gPortaECF = ini.ReadString("PAFECF", "Porta", "");
    gBaudRateECF = ini.ReadInteger("PAFECF", "BaudRate", 9600);
    gDataBitsECF = ini.ReadInteger("PAFECF", "DataBitsECF", 8);
    gParityECF = ini.ReadInteger("PAFECF", "ParityECF", 0);
    gStopBitsECF = ini.ReadInteger("PAFECF", "StopBitsECF", 0);
    gHandShakingECF = ini.ReadInteger("PAFECF", "HandShakingECF", 2);
    gHardFlowECF = ini.ReadBool("PAFECF", "HardFlowECF", true);
    gSoftFlowECF = ini.ReadBool("PAFECF", "SoftFlowECF", false);
    gCaixa = ini.ReadString("PAFECF", "CAIXA", "");
    gPathArqMenu = ini.ReadString("PAFECF", "PATHMENUFISCAL", "");

    gModeloBal = ini.ReadInteger("BALANCA", "MODELO", 0);
    gHandShake = ini.ReadInteger("BALANCA", "HANDSHAKE", 0);
    gParity = ini.ReadInteger("BALANCA", "PARITY", 0);
    gStopBits = ini.ReadInteger("BALANCA", "STOPBITS", 0);
    // The key's spelling is shared with GravaArqINI; changing it in one place would make the
    // setting read as its default.
    gDataBits = ini.ReadInteger("BALANCA", "DATABITIS", 0);
    gBaudRate = ini.ReadInteger("BALANCA", "BAUDRATE", 0);
    gPortaBal = ini.ReadString("BALANCA", "PORTASERIAL", "");
    gDigito = ini.ReadString("BALANCA", "DIGITOVERIFICADOR", "");
    gBalAtiva = ini.ReadBool("BALANCA", "ATIVA", false);
    gNumDigito = ini.ReadInteger("BALANCA", "NUMDIGITOSCODIGO", 5);

    gDINHEIRO = ini.ReadString("FORMAPAGTO", "DINHEIRO", "");
    gCARTAO = ini.ReadString("FORMAPAGTO", "CARTAO", "");
    gCHEQUE = ini.ReadString("FORMAPAGTO", "CHEQUE", "");
    gNP = ini.ReadString("FORMAPAGTO", "NP", "");
    gCARNE = ini.ReadString("FORMAPAGTO", "CARNE", "");
    gBOLETO = ini.ReadString("FORMAPAGTO", "BOLETO", "");
    gOUTROS = ini.ReadString("FORMAPAGTO", "OUTROS", "");
    gCONVENIO = ini.ReadString("FORMAPAGTO", "CONVENIO", "");

    gTEF = ini.ReadBool("TEF", "TEF", false);
    // As read: the folder it stands for on this machine is made when the TEF folders are derived,
    // so that the setting is written back as it was.
    gPathTEF = ini.ReadString("TEF", "PathTEFDial", "C:\\Tef_Dial\\");
    // Read here but not among the values GravaArqINI writes. It survives a save because that
    // function changes single keys in a copy of the whole file.
    gIdAutomacaoTEF = ini.ReadString("TEF", "IDAUTOMACAO", "QUENDORPDV");
    gCartoes = ini.ReadInteger("TEF", "NumCartoes", 0);
    sContaCER = ini.ReadInteger("TEF", "CER", 0);
    sTEFViaUnica = ini.ReadBool("TEF", "VIAS", true);
    sTipoTef = ini.ReadInteger("TEF", "TIPOTEF", 0);
    gVerEstadoECF = ini.ReadBool("TEF", "VERESTADOECF", true);

    gChavePub = ini.ReadString("RSA", "CHAVEPUB", "");
    gChavePriv = ini.ReadString("RSA", "CHAVEPRIV", "");

    // With a file in place a missing mode key means off, the opposite of the start without a file
    // above.
    gDAVPV = ini.ReadBool("GERAL", "DAVPV", false);
    gPosto = ini.ReadBool("GERAL", "POSTO", false);
    gRestaurante = ini.ReadBool("GERAL", "RESTAURANTE", false);
    gDecimais = ini.ReadInteger("GERAL", "DECIMAIS", 2);
    gCodNacional = ini.ReadString("GERAL", "CNIEE", "0");
    gValorSangria = ini.ReadFloat("GERAL", "VALOR_SANGRIA", 0);
    gIndiceGerencial = ini.ReadInteger("GERAL", "INDICE_GERENCIAL", 0);
    gIndiceIdentifica = ini.ReadInteger("GERAL", "INDICE_IDENTIFICACAO", 0);
    gIndiceParametro = ini.ReadInteger("GERAL", "INDICE_PARAMETRO", 0);
    gIndiceAbastec = ini.ReadInteger("GERAL", "INDICE_ABASTEC", 0);
    gIndiceEncerrante = ini.ReadInteger("GERAL", "INDICE_ENCERRANTE", 0);
    gIndiceNFCe = ini.ReadInteger("GERAL", "INDICE_NFCE", 0);
    gIndiceMesaAbr = ini.ReadInteger("GERAL", "INDICE_MESA_ABR", 0);
    gIndiceConfMesa = ini.ReadInteger("GERAL", "INDICE_CONF_MESA", 0);
    gIndiceTransfMesa = ini.ReadInteger("GERAL", "INDICE_TRANSF_MESA", 0);
    gIndiceAfericao = ini.ReadInteger("GERAL", "INDICE_AFERICAO", 0);
    gIndiceEstFisico = ini.ReadInteger("GERAL", "INDICE_ESTFISICO", 0);
    // Another key whose spelling must stay the same as in GravaArqINI, and the same as in files
    // already on disk.
    gIndicePerdaCom = ini.ReadInteger("GERAL", "INDICE_PERCACOM", 0);
    gIndiceRetCom = ini.ReadInteger("GERAL", "INDICE_RETCOM", 0);
    gIndiceSemCom = ini.ReadInteger("GERAL", "INDICE_SEMCOM", 0);
    gIndicePerdaEst = ini.ReadInteger("GERAL", "INDICE_PERDAEST", 0);
    gIndiceDescontinua = ini.ReadInteger("GERAL", "INDICE_DESCONTINUA", 0);
    gGerFechaCaixa = ini.ReadBool("GERAL", "GER_FECHAR_CAIXA", false);
    gLXFechaCaixa = ini.ReadBool("GERAL", "LX_FECHAR_CAIXA", false);
    gAbastCupom = ini.ReadInteger("GERAL", "ABAST_CUPOM", 2);
    gVLEnvio = ini.ReadString("GERAL", "VIDALINK_ENVIO", "");
    gVLResposta = ini.ReadString("GERAL", "VIDALINK_RESPOSTA", "");
    gUFAlternada = ini.ReadString("GERAL", "UF_ALTERNADA", "");
    gArqTXTDav = ini.ReadBool("GERAL", "ARQ_TXT_DAV", false);
    gTXTAutomatico = ini.ReadBool("GERAL", "TXT_AUTOMATICO", false);
    gImpressoraNFCe = ini.ReadString("GERAL", "IMPRESSORA_NFCE", "");
    Printer().Porta = gImpressoraNFCe;  // every raw receipt of the till goes there

    // The dataset is created once and emptied on each load, so reading the file again does not
    // double the nozzles.
    if (!DataSetBicos) CriaDataSetBicos();
    DataSetBicos->EmptyDataSet();
    // The database tells how many nozzles to look for; without a connection the count is 0 and the
    // list stays empty. The POSTO section is not written by GravaArqINI.
    const int bicos = ConexaoGlobal ? RetornaQtdeBicos() : 0;
    for (int n = 1; n <= bicos; ++n) {
        // The keys are numbered from 1: nozzle 2 is read from TANQUE_2, BOMBA_2 and BICO_2.
        const std::string sufixo = std::to_string(n);
        const std::string tanque =
            SomenteNumeros(CodificaTexto(ini.ReadString("POSTO", "TANQUE_" + sufixo, ""), ChaveArqVerifica));
        const std::string bomba =
            SomenteNumeros(CodificaTexto(ini.ReadString("POSTO", "BOMBA_" + sufixo, ""), ChaveArqVerifica));
        const std::string bico = CodificaTexto(ini.ReadString("POSTO", "BICO_" + sufixo, ""), ChaveArqVerifica);
        // A nozzle whose tank or pump yields no digits is left out of the list, and the ones after
        // it are still read.
        if (tanque.empty() || bomba.empty()) continue;
        DataSetBicos->Append();
        DataSetBicos->FieldByName("TANQUE").SetAsInteger(rtl::StrToIntDef(tanque, 0));
        DataSetBicos->FieldByName("BOMBA").SetAsInteger(rtl::StrToIntDef(bomba, 0));
        DataSetBicos->FieldByName("BICO").SetAsString(bico);
        DataSetBicos->Post();
    }

    // With 3 decimals this gives "0.000". The lower limit of 0 keeps a negative setting from
    // turning into an enormous string length.
    gFormatoDec = "0." + std::string(static_cast<size_t>(std::max(0, gDecimais)), '0');
    // Display masks exist for 2 to 5 decimals; with other values the mask set before stays in use.
    switch (gDecimais) {
        case 2: gMascaraDec = "###,###,###,##0.00"; break;
        case 3: gMascaraDec = "###,###,###,###0.000"; break;
        case 4: gMascaraDec = "###,###,###,####0.0000"; break;
        case 5: gMascaraDec = "###,###,###,#####0.00000"; break;
        default: break;
    }
}

namespace {

// The settings file as this process last read or wrote it: read again only
// once the file on disk is another (another inode, size or time stamp). A file
// changed just before it was looked at could change again within the same tick
// of the file system's clock, unseen: such a look is not trusted.
struct ArqVerificaVisto {
    std::string nome;
    rtl::TFileStamp id;
    // False when the stamp was too recent at the time of the look, which makes the next call read
    // the file again.
    bool confiavel = false;
    std::unique_ptr<ini::TMemIniFile> ini;
    // The full text as it was loaded, kept because `ini` itself is changed in memory and something
    // must remain to compare it with.
    std::string texto;
    // The values last found to be the file's already (TAssinaturaIni), while `ini` stands for the file.
    std::string assinatura;
};

// The values written to the settings file, one after the other, each as exactly as its type holds it.
struct TAssinaturaIni {
    std::string texto;
    // Offers the same writing methods as the INI class, so one list of values can feed either.
    // Section and key are ignored because the list runs in a fixed order and the position already
    // identifies the value.
    void WriteString(const char*, const char*, const std::string& valor) { Poe('s', valor); }
    void WriteInteger(const char*, const char*, int valor) { Poe('i', std::to_string(valor)); }
    void WriteBool(const char*, const char*, bool valor) { Poe('b', valor ? "1" : "0"); }
    void WriteFloat(const char*, const char*, double valor) {
        char exato[64];
        // Hexadecimal notation holds the double exactly, so two values that differ in the last bit
        // give different signatures, which a decimal text of few digits could hide.
        std::snprintf(exato, sizeof exato, "%a", valor);
        Poe('f', exato);
    }
    // Type letter, length, colon and value: the text COM1 becomes s4:COM1 and the integer 9600
    // becomes i4:9600. The length keeps neighbours apart: "ab" and "c" cannot be confused with "a"
    // and "bc".
    void Poe(char tipo, std::string_view valor) {
        texto += tipo;
        texto += std::to_string(valor.size());
        texto += ':';
        texto += valor;
    }
};

// Whether a file stamped `id` looked at from `antes` on shows every later change by its stamp.
bool VistoDepois(const rtl::TFileStamp& id, int64_t antes) {
    constexpr int64_t kMargem = 100000000;  // ns, well above any file system's clock tick
    // The later of the two stamps must lie more than 100 ms before the look. A file changed at
    // 5.00 s and looked at 5.05 s is not trusted, but at 5.20 s it is.
    return std::max(id.ModifiedNs, id.ChangedNs) + kMargem < antes;
}

// One copy for the whole process, so what one call of GravaArqINI learned about the file serves
// the next, whichever TFuncoesPAF object makes it.
ArqVerificaVisto& UltimoArqVerifica() {
    static ArqVerificaVisto visto;
    return visto;
}

}  // namespace

void TFuncoesPAF::GravaArqINI(const std::string& pSerial, const std::string& pTotalizador,
                              const std::string& /*pMD5*/, int /*pModeloECF*/, bool gtEspera) {
    // This form has a grand total to store, so it passes its address. The model written comes from
    // gModeloECF, not from the parameter.
    GravaArqINI(pSerial, &pTotalizador, gtEspera);
}

// Brings the settings file in line with the globals. True means that the file already agrees, was
// written, or differs only in a grand total that may wait. False means that the caller must come
// back with a grand total, because none was given and the file has none or needs a write.
bool TFuncoesPAF::GravaArqINI(const std::string& pSerial, const std::string* pTotalizador, bool gtEspera) {
    ArqVerificaVisto& visto = UltimoArqVerifica();
    const std::string nome = NomeSemCaixa(rtl::ApplicationPath(), "ArqVerifica.INI");
    // Taken before the stamp is read, so a change made between the two steps makes the stamp look
    // recent and the copy untrusted.
    const int64_t antesDeVer = rtl::NowStampNs();
    rtl::TFileStamp agora;
    const bool existe = rtl::GetFileStamp(nome, agora);
    // The copy in memory is used again only if it exists, was trusted, has the same name and
    // carries the stamp the file has now. One condition failing is enough to load the file afresh.
    if (!visto.ini || !visto.confiavel || visto.nome != nome || !existe || !(visto.id == agora)) {
        visto.ini = std::make_unique<ini::TMemIniFile>(nome);
        // The signature described the previous copy and says nothing about the one just loaded.
        visto.assinatura.clear();
        visto.texto = visto.ini->GetText();
        visto.nome = nome;
        visto.id = agora;
        visto.confiavel = VistoDepois(agora, antesDeVer);
    }
    // The copy in memory stands for the file only while it holds what the file
    // holds: it is dropped unless that is known (a missing file is looked for again).
    struct Esquece {
        ArqVerificaVisto& v;
        // Off by default, so that each way out, an exception included, drops the copy unless the
        // code has expressly said that it still equals the file.
        bool manter = false;
        ~Esquece() {
            if (!manter) {
                v.ini.reset();
                v.assinatura.clear();
            }
        }
    } esquece{visto};
    ini::TMemIniFile& ini = *visto.ini;
    const std::string& antes = visto.texto;
    // Kept in the encoded form in which it stands in the file, since it is only put back, never
    // calculated with.
    const std::string gtAntes = ini.ReadString("PAFECF", "GTECF", "");
    // There is no stored total to keep and none was given, so the file cannot be completed; the
    // caller has to read the printer first.
    if (!pTotalizador && gtAntes.empty()) return false;
    // Every value the file holds, written to `v` (the file in memory, or the signature of the values).
    auto valores = [&](auto& v) {
        v.WriteString("PAFECF", "Serial", CodificaTexto(pSerial, ChaveArqVerifica));
        // Without a new total the stored text goes back unchanged, so the total does not count as
        // a difference in the comparisons below.
        v.WriteString("PAFECF", "GTECF", pTotalizador ? CodificaTexto(*pTotalizador, ChaveArqVerifica) : gtAntes);
        v.WriteInteger("PAFECF", "Modelo", gModeloECF);
        v.WriteString("PAFECF", "Porta", gPortaECF);
        v.WriteInteger("PAFECF", "BaudRate", gBaudRateECF);
        v.WriteInteger("PAFECF", "DataBitsECF", gDataBitsECF);
        v.WriteInteger("PAFECF", "ParityECF", gParityECF);
        v.WriteInteger("PAFECF", "StopBitsECF", gStopBitsECF);
        v.WriteInteger("PAFECF", "HandShakingECF", gHandShakingECF);
        v.WriteBool("PAFECF", "HardFlowECF", gHardFlowECF);
        v.WriteBool("PAFECF", "SoftFlowECF", gSoftFlowECF);
        v.WriteString("PAFECF", "CAIXA", gCaixa);
        v.WriteString("PAFECF", "PATHMENUFISCAL", gPathArqMenu);

        v.WriteString("FORMAPAGTO", "DINHEIRO", gDINHEIRO);
        v.WriteString("FORMAPAGTO", "CARTAO", gCARTAO);
        v.WriteString("FORMAPAGTO", "CHEQUE", gCHEQUE);
        v.WriteString("FORMAPAGTO", "NP", gNP);
        v.WriteString("FORMAPAGTO", "CARNE", gCARNE);
        v.WriteString("FORMAPAGTO", "BOLETO", gBOLETO);
        v.WriteString("FORMAPAGTO", "OUTROS", gOUTROS);
        v.WriteString("FORMAPAGTO", "CONVENIO", gCONVENIO);

        v.WriteInteger("BALANCA", "MODELO", gModeloBal);
        v.WriteInteger("BALANCA", "HANDSHAKE", gHandShake);
        v.WriteInteger("BALANCA", "PARITY", gParity);
        v.WriteInteger("BALANCA", "STOPBITS", gStopBits);
        v.WriteInteger("BALANCA", "DATABITIS", gDataBits);
        v.WriteInteger("BALANCA", "BAUDRATE", gBaudRate);
        v.WriteString("BALANCA", "PORTASERIAL", gPortaBal);
        v.WriteString("BALANCA", "DIGITOVERIFICADOR", gDigito);
        v.WriteInteger("BALANCA", "NUMDIGITOSCODIGO", gNumDigito);
        v.WriteBool("BALANCA", "ATIVA", gBalAtiva);

        v.WriteBool("TEF", "TEF", gTEF);
        v.WriteString("TEF", "PathTEFDial", gPathTEF);
        v.WriteInteger("TEF", "NumCartoes", gCartoes);
        v.WriteInteger("TEF", "CER", sContaCER);
        v.WriteBool("TEF", "VIAS", sTEFViaUnica);
        v.WriteInteger("TEF", "TIPOTEF", sTipoTef);
        v.WriteBool("TEF", "VERESTADOECF", gVerEstadoECF);

        v.WriteString("RSA", "CHAVEPUB", gChavePub);
        v.WriteString("RSA", "CHAVEPRIV", gChavePriv);

        v.WriteBool("GERAL", "DAVPV", gDAVPV);
        v.WriteBool("GERAL", "POSTO", gPosto);
        v.WriteBool("GERAL", "RESTAURANTE", gRestaurante);
        v.WriteInteger("GERAL", "DECIMAIS", gDecimais);
        v.WriteString("GERAL", "CNIEE", gCodNacional);
        v.WriteFloat("GERAL", "VALOR_SANGRIA", gValorSangria);
        v.WriteInteger("GERAL", "INDICE_GERENCIAL", gIndiceGerencial);
        v.WriteInteger("GERAL", "INDICE_IDENTIFICACAO", gIndiceIdentifica);
        v.WriteInteger("GERAL", "INDICE_PARAMETRO", gIndiceParametro);
        v.WriteInteger("GERAL", "INDICE_ABASTEC", gIndiceAbastec);
        v.WriteInteger("GERAL", "INDICE_ENCERRANTE", gIndiceEncerrante);
        v.WriteInteger("GERAL", "INDICE_NFCE", gIndiceNFCe);
        v.WriteInteger("GERAL", "INDICE_MESA_ABR", gIndiceMesaAbr);
        v.WriteInteger("GERAL", "INDICE_CONF_MESA", gIndiceConfMesa);
        v.WriteInteger("GERAL", "INDICE_TRANSF_MESA", gIndiceTransfMesa);
        v.WriteInteger("GERAL", "INDICE_AFERICAO", gIndiceAfericao);
        v.WriteInteger("GERAL", "INDICE_ESTFISICO", gIndiceEstFisico);
        v.WriteInteger("GERAL", "INDICE_PERCACOM", gIndicePerdaCom);
        v.WriteInteger("GERAL", "INDICE_RETCOM", gIndiceRetCom);
        v.WriteInteger("GERAL", "INDICE_SEMCOM", gIndiceSemCom);
        v.WriteInteger("GERAL", "INDICE_PERDAEST", gIndicePerdaEst);
        v.WriteInteger("GERAL", "INDICE_DESCONTINUA", gIndiceDescontinua);
        v.WriteBool("GERAL", "GER_FECHAR_CAIXA", gGerFechaCaixa);
        v.WriteBool("GERAL", "LX_FECHAR_CAIXA", gLXFechaCaixa);
        v.WriteInteger("GERAL", "ABAST_CUPOM", gAbastCupom);
        v.WriteString("GERAL", "VIDALINK_ENVIO", gVLEnvio);
        v.WriteString("GERAL", "VIDALINK_RESPOSTA", gVLResposta);
        v.WriteString("GERAL", "UF_ALTERNADA", gUFAlternada);
        v.WriteBool("GERAL", "ARQ_TXT_DAV", gArqTXTDav);
        v.WriteBool("GERAL", "TXT_AUTOMATICO", gTXTAutomatico);
        v.WriteString("GERAL", "IMPRESSORA_NFCE", gImpressoraNFCe);
    };
    // The same values as last time, on the file as it was then left unchanged: it is left so again.
    TAssinaturaIni assinatura;
    valores(assinatura);
    // The cheap way out for calls made item after item: with equal signatures neither the copy in
    // memory nor the file is touched.
    if (!visto.assinatura.empty() && assinatura.texto == visto.assinatura) {
        esquece.manter = true;
        return true;
    }
    // From here on the copy in memory is modified, so the old signature must not vouch for it if
    // the function ends early.
    visto.assinatura.clear();
    valores(ini);
    // The file is rewritten (with its sync) only when something in it changed.
    esquece.manter = existe;
    // The whole text is compared, so values that are spelled the same in the file cause no write
    // even though no signature was at hand.
    if (ini.GetText() == antes) {
        // Remembered only when the file exists, so that the next call with the same values can
        // leave at the signature test.
        if (existe) visto.assinatura = std::move(assinatura.texto);
        return true;
    }
    // Something besides the total has changed and the file needs writing, but a write must carry
    // the current total. The false makes AtualizaINI read the printer and call again.
    if (!pTotalizador) {
        esquece.manter = false;  // filled in memory only: read again for the write
        return false;
    }
    // With permission to wait, the old total is put back and the text compared again. If the file
    // has 1000.00, the new total is 1012.50 and nothing else differs, the file keeps 1000.00 for
    // now.
    if (gtEspera && ini.SectionExists("PAFECF") && !gtAntes.empty()) {
        ini.WriteString("PAFECF", "GTECF", gtAntes);
        if (ini.GetText() == antes) return true;  // only the grand total changed
        // Something else changed too, so the new total is restored and goes out in the same write.
        ini.WriteString("PAFECF", "GTECF", CodificaTexto(*pTotalizador, ChaveArqVerifica));
    }
    esquece.manter = false;  // just written: read again next time
    ini.UpdateFile();
    return true;
}

void TFuncoesPAF::AtualizaINI(bool CapturaMD5Atual, bool gtEspera) {
    // Does nothing for another kind of issuer, and does not create a settings file where none
    // exists.
    if (TipoEmissor != 0 || !rtl::FileExists(ArquivoArqVerifica())) return;
    // The short path needs both: a caller that accepts a waiting total, and a serial number read
    // since the port was last opened.
    if (gtEspera && FSerieDaSessao) {
        // An item of the open coupon: the file waits for its grand total, and the serial number is the
        // one read since the port was opened, so the printer is asked nothing unless the file must
        // change for something else.
        if (CapturaMD5Atual) gMD5 = GeraMD5PAFECF();
        gSerial = DadosECF.Serial;
        // The null total asks for a check without a printer reading. If it returns false, the full
        // path below reads the printer and writes.
        if (GravaArqINI(gSerial, nullptr, true)) {
            // Grand total and clock in memory now lag behind the printer, and VerificacoesPAFECF
            // must capture them again before it compares.
            FDadosECFAntigos = true;
            return;
        }
    }
    // The printer is read before anything is written, so an exception here leaves the file as it
    // was.
    CapturaDadosECF();
    gSerial = DadosECF.Serial;
    // Two decimals as text, the form in which the total is encoded into the file and later
    // compared in cents.
    gGT = rtl::FormatFloat("0.00", DadosECF.GT);
    if (CapturaMD5Atual) gMD5 = GeraMD5PAFECF();
    GravaArqINI(gSerial, gGT, gMD5, gModeloECF, gtEspera);
}

namespace {

// Covers versioned names as well: libx.so, libx.so.1 and x.dll all count as libraries.
bool EhBiblioteca(const std::string& nome) {
    return rtl::EndsText(".so", nome) || rtl::ContainsText(nome, ".so.") || rtl::EndsText(".dll", nome);
}

// The program files of the folder, in name order: its executables (the
// program and its companions) or its shared libraries. Folders are skipped.
std::vector<std::string> ArquivosDoPrograma(const std::string& pasta, bool bibliotecas) {
    namespace fs = std::filesystem;
    // The bibliotecas flag splits the folder in two, so calling once with each value cannot list a
    // file twice.
    std::vector<std::string> r;
    std::error_code erro;
    for (const auto& e : fs::directory_iterator(pasta, erro)) {
        std::error_code e2;
        if (!e.is_regular_file(e2)) continue;
        const std::string nome = e.path().filename().string();
        if (EhBiblioteca(nome) != bibliotecas) continue;
        if (!bibliotecas) {
            const auto perm = e.status(e2).permissions();
            // The owner's execute permission marks a program; a name ending in .exe is accepted
            // without it, since that permission may be missing on such a file.
            const bool executavel = (perm & fs::perms::owner_exec) != fs::perms::none;
            if (!executavel && !rtl::EndsText(".exe", nome)) continue;
        }
        r.push_back(nome);
    }
    // A folder that cannot be opened would otherwise look like an empty one and produce a list
    // without files.
    if (erro) throw rtl::EInOutError("Não foi possível listar a pasta " + pasta + ": " + erro.message());
    // The file system returns entries in no set order. Sorting makes the same set of files give
    // the same list, and so the same MD5.
    std::sort(r.begin(), r.end());
    return r;
}

// A name of the list: a longer one keeps its last 50 characters, upper-cased.
std::string NomeN3(const std::string& nome) {
    if (nome.size() <= 50) return nome;
    // A name of 60 characters loses its first 10. Names of 50 or fewer keep their case, as the
    // line above returns them untouched.
    return rtl::UpperCase(nome.substr(nome.size() - 50));
}

}  // namespace

// Writes the list of program files with their MD5s, signs it and returns the MD5 of the signed
// list. It needs the technical data set and the data module, and replaces the list of the previous
// run.
std::string TFuncoesPAF::GeraMD5PAFECF() {
    if (!sCdsDadosTecnico) throw rtl::Exception("Dados técnicos não disponíveis");
    db::TClientDataSet& dt = *sCdsDadosTecnico;
    if (!dt.Active()) dt.Open();
    const std::string pasta = rtl::ApplicationPath();
    ArqTextoMD5 = pasta + "ArqMD5.txt";
    if (rtl::FileExists(ArqTextoMD5)) rtl::DeleteFile(ArqTextoMD5);
    auto txt = [&](const char* nome) { return dt.FieldByName(nome).AsString(); };
    // Fields have fixed widths, numbers filled with zeros on the left and texts with spaces, so
    // that each field begins at a known column of its record.
    const std::string cnpj = ZerosEsquerda(txt("CNPJ"), 14);
    const std::string ie = CompletaEspacos(txt("INSCEST"), 1, 14);
    std::string texto = "N1" + cnpj + ie + CompletaEspacos(txt("INSCMUN"), 1, 14) +
                        CompletaEspacos(txt("EMPRESA"), 1, 50) + kCRLF;
    texto += "N2" + CompletaEspacos(txt("NR_LAUDO_TECNICO"), 1, 10) + CompletaEspacos(txt("DENOMINACAO"), 1, 50) +
             CompletaEspacos(txt("VERSAO"), 1, 10) + kCRLF;
    int conta = 0;
    std::string falha;
    try {
        // Executables come first and libraries after them, each group in name order; the order is
        // part of the content that the final MD5 covers.
        for (bool bibliotecas : {false, true})
            for (const std::string& nome : ArquivosDoPrograma(pasta, bibliotecas)) {
                // With its fields filled, the record has 2 + 50 + 32 = 84 characters before the
                // line end.
                texto += "N3" + CompletaEspacos(NomeN3(nome), 1, 50) +
                         CompletaEspacos(MD5Arquivo(pasta + nome), 1, 32) + kCRLF;
                ++conta;
            }
    } catch (const std::exception& e) {
        falha = e.what();  // the partial list is still closed and signed
    }
    // The closing record carries the number of N3 records in six digits: 12 files give 000012.
    // After a failure it counts just those that were listed.
    texto += "N9" + cnpj + ie + ZerosEsquerda(std::to_string(conta), 6) + kCRLF;
    rtl::WriteFileBytes(ArqTextoMD5, texto);  // written, synced and in place: signed at once
    if (!DmBrio) throw rtl::Exception("Módulo de componentes não criado");
    DmBrio->BrioEAD1->AssinarArquivoComEAD(ArqTextoMD5, false);
    // The failure is raised only now, after the signing, so the caller gets an exception and not
    // the MD5 of a partial list.
    if (!falha.empty()) throw rtl::Exception(falha);
    // Taken after the signing, so it covers the file in its final form, signature included.
    return MD5Arquivo(ArqTextoMD5);
}

// ============================================================== Menu Fiscal: fiscal and detail memory

void TFuncoesPAF::MemoriaFiscal(const std::string& pInicio, const std::string& pFim, rtl::TDateTime pDatai,
                                rtl::TDateTime pDataf, bool pTipo, bool pInterval, bool pTipoLeitura,
                                const std::string& pNomeArq) {
    // Two switches choose among four readings: pTipo sends the result to the file pNomeArq instead
    // of paper, and pInterval selects by dates instead of by numbers. The pair that is not
    // selected is ignored. Errors, a non-numeric text among them, go to the caller.
    ecf::TBrioECF& e = ECF();
    if (pTipo) {
        if (pInterval)
            e.LeituraMemoriaFiscalSerial(pDatai, pDataf, pNomeArq, pTipoLeitura);
        else
            e.LeituraMemoriaFiscalSerial(rtl::StrToInt(pInicio), rtl::StrToInt(pFim), pNomeArq, pTipoLeitura);
    } else {
        if (pInterval)
            e.LeituraMemoriaFiscal(pDatai, pDataf, pTipoLeitura);
        else
            e.LeituraMemoriaFiscal(rtl::StrToInt(pInicio), rtl::StrToInt(pFim), pTipoLeitura);
    }
}

bool TFuncoesPAF::EspelhoMFD(const std::string& pArquivo, const std::string& pInicio, const std::string& pFim,
                             rtl::TDateTime pDatai, rtl::TDateTime pDataf, bool pinterval) {
    // Failure gives false without a message, unlike ArqAC1704, which shows the component's text.
    // The time of day is cut from the dates so that whole days are asked for.
    try {
        if (pinterval)
            ECF().PafMF_MFD_Espelho(rtl::DateOf(pDatai), rtl::DateOf(pDataf), pArquivo);
        else
            ECF().PafMF_MFD_Espelho(rtl::StrToInt(pInicio), rtl::StrToInt(pFim), pArquivo);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TFuncoesPAF::ArqAC1704(const std::string& pArquivo, const std::string& pInicio, const std::string& pFim,
                            rtl::TDateTime pDatai, rtl::TDateTime pDataf, bool pinterval) {
    // Takes its interval the same way as EspelhoMFD, by whole days or by the numbers in the two
    // texts; the numbers are converted inside the try, so a bad one is shown and gives false.
    try {
        if (pinterval)
            ECF().PafMF_MFD_Cotepe1704(rtl::DateOf(pDatai), rtl::DateOf(pDataf), pArquivo);
        else
            ECF().PafMF_MFD_Cotepe1704(rtl::StrToInt(pInicio), rtl::StrToInt(pFim), pArquivo);
        return true;
    } catch (const std::exception& e) {
        ui::ShowMessage(e.what());
        return false;
    }
}

bool TFuncoesPAF::ArquivoMFD(const std::string& pArquivo) {
    try {
        ECF().PafMF_ArqMFD_Binario(pArquivo, 0, 0, true);
        return true;
    } catch (const std::exception& e) {
        ui::ShowMessage(e.what());
        return false;
    }
}

bool TFuncoesPAF::ArquivoMF(const std::string& pArquivo) { return ArquivoMFD(pArquivo); }

int TFuncoesPAF::RetornaQuantArqXML(int Tipo) {
    namespace fs = std::filesystem;
    // The pattern goes right after the setting, which ends with the separator.
    const std::string padrao = gPathArqMenu + (Tipo == 0 ? "REDUCAO_" : "ESTOQUE_");
    // Setting and prefix are joined and then split again. With /dados/ and type 0 the pattern is
    // /dados/REDUCAO_, which gives the folder /dados/ and the prefix REDUCAO_.
    const std::string pasta = rtl::ExtractFilePath(padrao);
    const std::string prefixo = rtl::ExtractFileName(padrao);
    int conta = 0;
    std::error_code erro;
    // An empty folder part means the current directory. A folder that cannot be listed gives a
    // count of 0, not an error.
    for (const auto& e : fs::directory_iterator(pasta.empty() ? std::string(".") : pasta, erro)) {
        std::error_code e2;
        if (e.is_directory(e2)) continue;
        const std::string nome = e.path().filename().string();
        if (rtl::StartsText(prefixo, nome) && rtl::EndsText(".xml", nome)) ++conta;
    }
    return conta;
}

void TFuncoesPAF::ZeraContadorCER() {
    // Without a settings file neither the counter in memory nor anything on disk is changed, so
    // the two stay alike.
    if (!rtl::FileExists(ArquivoArqVerifica())) return;
    sContaCER = 0;
    // Writes this one key directly, past the copy GravaArqINI keeps. The file's stamp changes with
    // it, so that copy is loaded again on the next save.
    ini::TIniFile ini(ArquivoArqVerifica());
    ini.WriteInteger("TEF", "CER", 0);
}

void TFuncoesPAF::IncrementaContadorCER() {
    if (!rtl::FileExists(ArquivoArqVerifica())) return;
    // Raised in memory first and then stored, so the count survives a restart of the till.
    ++sContaCER;
    ini::TIniFile ini(ArquivoArqVerifica());
    ini.WriteInteger("TEF", "CER", sContaCER);
}

void TFuncoesPAF::CapturaConfigECFBanco() {
    // Without a connection or without a row the globals keep their values; nothing is reset here.
    if (!ConexaoGlobal) return;
    Consulta c({"select * from config_pdv"});
    c.q.Open();
    if (c.q.IsEmpty()) return;
    gPortaECF = rtl::Trim(c.F("PORTA").AsString());
    gModeloECF = c.F("MODELO").AsInteger();
    gBaudRateECF = c.F("BAUDRATE").AsInteger();
    gDataBitsECF = c.F("DATABITS").AsInteger();
    gParityECF = c.F("PARITY").AsInteger();
    gStopBitsECF = c.F("STOPBITS").AsInteger();
    gHandShakingECF = c.F("HANDSHAKING").AsInteger();
    // The database holds these switches as integers; any value other than 0 turns them on.
    gHardFlowECF = c.F("HARDFLOW").AsInteger() != 0;
    gSoftFlowECF = c.F("SOFTFLOW").AsInteger() != 0;
}

// ============================================================== management reports

bool TFuncoesPAF::Abre_RelatorioGerencial(int Indice) {
    try {
        // Indices of 0 or below all go to the printer as report 0.
        ECF().AbreRelatorioGerencial(Indice <= 0 ? 0 : Indice);
        return true;
    } catch (const std::exception&) {
        Aviso("Erro ao comunicar com a impressora!!!", ui::TMsgDlgType::mtError);
        return false;
    }
}

void TFuncoesPAF::ImprimeRelatorioGerencial(const std::string& pTexto) {
    try {
        // Each call prints one line and supplies its line end, so callers pass text without one. A
        // failed line is told to the operator and the report goes on with the next call.
        ECF().LinhaRelatorioGerencial(rtl::AnsiToUtf8(rtl::Utf8ToAnsi(pTexto)) + kCRLF, 0);
    } catch (const std::exception&) {
        Aviso("Erro ao comunicar com a impressora!!!", ui::TMsgDlgType::mtError);
    }
}

void TFuncoesPAF::FechaRelatorioGerencial(int pTipoDoc) {
    try {
        ECF().FechaRelatorio();
        // The clock is read after the report is closed and split into date and time, which
        // GravaDadosDocECF needs in place before it runs.
        const rtl::TDateTime agora = ECF().DataHora();
        DataDocumentoECF = rtl::DateOf(agora);
        HoraDocumentoECF = rtl::TimeOf(agora);
        // Type 0 is recorded as RG with one second taken off, type 1 as CM with two; other types
        // get an empty code and the time as read.
        GravaDadosDocECF(pTipoDoc == 0 ? "RG" : pTipoDoc == 1 ? "CM" : "", pTipoDoc);
    } catch (const std::exception&) {
        Aviso("Erro ao comunicar com a impressora!!!", ui::TMsgDlgType::mtError);
    }
}

void TFuncoesPAF::EmiteGerencialSangria(const std::string& pCaixa, const std::string& pOperador,
                                        rtl::TDateTime pData, double pValor) {
    // The steps open, print and close without returning early: each of them reports its own
    // failure. The reports below follow the same pattern.
    Abre_RelatorioGerencial(gIndiceGerencial);
    ImprimeRelatorioGerencial("              SANGRIA DE CAIXA              ");
    ImprimeRelatorioGerencial(Branco44());
    ImprimeRelatorioGerencial("CAIXA: " + pCaixa);
    ImprimeRelatorioGerencial("OPERADOR: " + pOperador);
    ImprimeRelatorioGerencial("DATA: " + rtl::FormatDateTime("dd/mm/yyyy", pData));
    ImprimeRelatorioGerencial("VALOR: " + rtl::FormatFloat("0.00", pValor));
    ImprimeRelatorioGerencial(Branco44());
    FechaRelatorioGerencial(0);
}

void TFuncoesPAF::EmiteGerencialVendaPrazo(rtl::TDateTime pData, double pValor, const std::string& pCliente) {
    Abre_RelatorioGerencial(gIndiceGerencial);
    ImprimeRelatorioGerencial("              VENDA A PRAZO                 ");
    ImprimeRelatorioGerencial("DATA: " + rtl::FormatDateTime("dd/mm/yyyy", pData));
    ImprimeRelatorioGerencial("VALOR DO COMPRA: " + rtl::FormatFloat("0.00", pValor));
    // The label has 9 characters and the name is cut to 33, which makes 42 and stays within the 44
    // columns.
    ImprimeRelatorioGerencial("CLIENTE: " + rtl::Copy(pCliente, 1, 33));
    for (int i = 0; i < 3; ++i) ImprimeRelatorioGerencial(Branco44());
    ImprimeRelatorioGerencial("   --------------------------------------   ");
    ImprimeRelatorioGerencial("           ASSINATURA DO CLIENTE            ");
    ImprimeRelatorioGerencial(Branco44());
    ImprimeRelatorioGerencial("     RECONHEÇO E PAGAREI A DIVIDA ACIMA     ");
    ImprimeRelatorioGerencial(Branco44());
    FechaRelatorioGerencial(0);
}

void TFuncoesPAF::ImprimirFechamentoCaixa(const std::string& Operador, const std::string& Caixa, double Valor) {
    // One reading of the computer's clock serves both lines, so date and hour belong together; the
    // record made at closing uses the printer's clock instead.
    const rtl::TDateTime agora = rtl::Now();
    Abre_RelatorioGerencial(gIndiceGerencial);
    ImprimeRelatorioGerencial("Relatorio de fechamento de caixa");
    ImprimeRelatorioGerencial("Data Fechamento: " + rtl::FormatDateTime("dd/mm/yyyy", agora));
    ImprimeRelatorioGerencial("Hora Fechamento: " + rtl::FormatDateTime("hh:nn:ss", agora));
    ImprimeRelatorioGerencial("Operador Atual: " + Operador);
    ImprimeRelatorioGerencial("Caixa aberto para: " + Caixa);
    ImprimeRelatorioGerencial("Valor informado na sangria: " + rtl::FormatFloat("0.00", Valor));
    FechaRelatorioGerencial(0);
}

void TFuncoesPAF::MesasTransferidas() {
    // Lists items that carry a table of origin and now sit on a table with status 0, in the order
    // in which they were recorded.
    Consulta c({"select i.numero_mesa_orig, a.numero_mesa, i.id_produto, i.descricao, i.preco_total, i.quant",
                "from mesas_itens i", "join mesas_abertas a on i.id_mesa = a.id", "where a.status = 0",
                "and i.id_mesa_origem > 0", "order by i.id"});
    c.q.Open();
    // Checked before the report is opened, so that no empty document is printed.
    if (c.q.IsEmpty()) return;
    Abre_RelatorioGerencial(gIndiceTransfMesa);
    ImprimeRelatorioGerencial("TRANSFERENCIAS ENTRE MESAS");
    ImprimeRelatorioGerencial("");
    while (!c.q.Eof()) {
        ImprimeRelatorioGerencial("Orig.: " + rtl::Trim(c.F("NUMERO_MESA_ORIG").AsString()) + " " + "Dest.: " +
                                  rtl::Trim(c.F("NUMERO_MESA").AsString()) + " " + "Prod.: " +
                                  rtl::Copy(c.F("DESCRICAO").AsString(), 1, 22) + " " + "Qtde: " +
                                  rtl::FormatFloat("0.000", c.F("QUANT").AsFloat()) + " " + "Valor: " +
                                  rtl::FormatFloat("0.00", c.F("PRECO_TOTAL").AsFloat()));
        c.q.Next();
    }
    FechaRelatorioGerencial(0);
}

void TFuncoesPAF::MesasAbertas(db::TClientDataSet& pCdsMesas) {
    // A closed or empty dataset prints nothing. Otherwise the caller's cursor is moved through all
    // the rows and is left at the end.
    if (!pCdsMesas.Active() || pCdsMesas.IsEmpty()) return;
    Abre_RelatorioGerencial(gIndiceMesaAbr);
    ImprimeRelatorioGerencial("MESAS ABERTAS");
    ImprimeRelatorioGerencial("");
    pCdsMesas.First();
    while (!pCdsMesas.Eof()) {
        ImprimeRelatorioGerencial("Numero: " + rtl::Trim(pCdsMesas.FieldByName("NUMERO_MESA").AsString()) + " " +
                                  "Data: " +
                                  rtl::FormatDateTime("dd/mm/yyyy", pCdsMesas.FieldByName("DATA").AsDateTime()) +
                                  " " + "Hora: " +
                                  rtl::FormatDateTime("hh:nn:ss", pCdsMesas.FieldByName("HORA").AsDateTime()));
        pCdsMesas.Next();
    }
    FechaRelatorioGerencial(0);
}

void TFuncoesPAF::EmiteGerencialVidaLink(const std::string& Texto, const std::string& pCOO,
                                         const std::string& pFormaPag, double pValor) {
    try {
        // A voucher linked to the coupon is tried first; if the printer refuses it, the text goes
        // out as management report 0 instead, so the customer still gets it.
        ECF().AbreCupomVinculado(pCOO, pFormaPag, pValor);
    } catch (const std::exception&) {
        Abre_RelatorioGerencial(0);
    }
    ImprimeRelatorioGerencial(Texto);
    FechaRelatorioGerencial(0);
}

// ============================================================== NFC-e receipts on the plain receipt printer

bool TFuncoesPAF::EmiteTextoNFCe(const std::vector<std::string>& Textos, bool Tolerante) {
    // Sends the texts to the receipt printer in three steps: open and reset, the texts, form feed
    // and close. With Tolerante a failed step does not stop the next ones; without it the first
    // failure ends the job. Either way a failure makes the result false.
    TCharPrinter impressora;
    impressora.Destino = gImpressoraNFCe;
    bool ok = true;
    auto etapa = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception&) {
            ok = false;
            // Rethrown to the outer catch, which skips the remaining steps; no exception of this
            // kind leaves the function.
            if (!Tolerante) throw;
        }
    };
    try {
        etapa([&] {
            impressora.OpenDoc("");
            // ESC @ is the ESC/POS reset: it clears formatting left over from an earlier job
            // before the text goes out.
            impressora.SendData("\x1b@");
        });
        etapa([&] {
            for (const std::string& t : Textos) impressora.SendData(t);
        });
        etapa([&] {
            impressora.SendData("\x0c");
            impressora.CloseDoc();
        });
    } catch (const std::exception&) {
        ok = false;
    }
    // Both must hold: no step failed, and the printer object itself reports that the job was
    // printed.
    return ok && impressora.Impresso();
}

bool TFuncoesPAF::EmiteGerencialVendaPrazoNFCe(rtl::TDateTime pData, double pValor, const std::string& pCliente) {
    // The same text as EmiteGerencialVendaPrazo for a till without a fiscal printer. The data go
    // out raw, so the line ends are part of the strings.
    std::vector<std::string> t;
    t.push_back("              VENDA A PRAZO                 ");
    t.push_back("DATA: " + rtl::FormatDateTime("dd/mm/yyyy", pData) + kCRLF);
    t.push_back("VALOR DO COMPRA: " + rtl::FormatFloat("0.00", pValor) + kCRLF);
    t.push_back("CLIENTE: " + rtl::Copy(pCliente, 1, 33) + kCRLF);
    for (int i = 0; i < 3; ++i) t.push_back(Branco44() + kCRLF);
    t.push_back(std::string("   --------------------------------------   ") + kCRLF);
    t.push_back(std::string("           ASSINATURA DO CLIENTE            ") + kCRLF);
    t.push_back(Branco44() + kCRLF);
    t.push_back(std::string("     RECONHEÇO E PAGAREI A DIVIDA ACIMA     ") + kCRLF);
    t.push_back(Branco44() + kCRLF);
    return EmiteTextoNFCe(t, false);
}

bool TFuncoesPAF::EmiteGerencialVidaLinkNFCe(const std::string& Texto, const std::string& /*pCOO*/,
                                             const std::string& /*pFormaPag*/, double /*pValor*/) {
    // Runs in tolerant mode, so a failed step does not keep the rest from being tried. Coupon
    // number, payment form and value are not needed, as there is no coupon to link to here.
    return EmiteTextoNFCe({"              CUPOM VIDALINK                ", Texto + kCRLF}, true);
}

namespace {
std::vector<std::string> TextosMovimentoCaixa(const std::string& Titulo, const std::string& pCaixa,
                                              const std::string& pOperador, rtl::TDateTime pData, double pValor) {
    // Shared by withdrawal and supply, which differ only in the title they pass in.
    return {Titulo,
            Branco44() + kCRLF,
            "CAIXA: " + pCaixa + kCRLF,
            "OPERADOR: " + pOperador + kCRLF,
            "DATA: " + rtl::FormatDateTime("dd/mm/yyyy", pData) + kCRLF,
            "VALOR: " + rtl::FormatFloat("0.00", pValor) + kCRLF,
            Branco44() + kCRLF,
            Branco44() + kCRLF};
}
}  // namespace

bool TFuncoesPAF::EmiteGerencialSangriaNFCe(const std::string& pCaixa, const std::string& pOperador,
                                            rtl::TDateTime pData, double pValor) {
    return EmiteTextoNFCe(
        TextosMovimentoCaixa("              SANGRIA DE CAIXA              ", pCaixa, pOperador, pData, pValor), false);
}

bool TFuncoesPAF::EmiteGerencialSSuprimentoNFCe(const std::string& pCaixa, const std::string& pOperador,
                                                rtl::TDateTime pData, double pValor) {
    return EmiteTextoNFCe(
        TextosMovimentoCaixa("           SUPRIMENTO DE CAIXA              ", pCaixa, pOperador, pData, pValor),
        false);
}

// ============================================================== scale

bool TFuncoesPAF::AtivarBalancaCaixa() {
    // Sets up and opens the scale's port from the BALANCA settings, so LeArquivoINI must have run.
    // Failure is a silent false.
    try {
        TBrioBAL& b = BAL();
        // An open port is closed first, so the settings below are applied to a closed one and
        // repeated calls are allowed.
        if (b.Ativo()) b.Desativar();
        b.SetModelo(static_cast<TBrioBALModelo>(gModeloBal));
        device::TBrioDevice& d = *b.Device();
        d.SetHandShake(static_cast<device::TBrioHandShake>(gHandShake));
        d.SetParity(static_cast<device::TBrioSerialParity>(gParity));
        d.SetStop(static_cast<device::TBrioSerialStop>(gStopBits));
        d.SetData(gDataBits);
        d.SetBaud(gBaudRate);
        b.SetPorta(gPortaBal);
        // Comes last, once model, line settings and port name are all in place.
        b.Ativar();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

double TFuncoesPAF::CapturarPesoBalanca() {
    TBrioBAL& b = BAL();
    // The reading must come before UltimoPesoLido, which only hands back its outcome. The scale
    // has to be active, and errors go to the caller.
    b.LePeso(2000);
    return b.UltimoPesoLido();
}

void TFuncoesPAF::FinalizaLeitura() { BAL().Desativar(); }

// ============================================================== till and company, helpers

int TFuncoesPAF::RetornaIDEmpresa() {
    // Identifies company and till by the serial number of the connected printer, so the printer
    // must answer; its errors are not caught here.
    const std::string serie = ECF().NumSerie();
    Consulta c({"select d.caixa, d.idempresa from dados_pdv d", "where d.serial_ecf = :pSerial"});
    c.P("pSerial").SetAsString(serie);
    c.q.Open();
    if (c.q.IsEmpty()) return 0;
    // A side effect callers depend on: the current till changes to the one registered for this
    // printer. Without a matching row it stays as it was and 0 is returned.
    gCaixa = rtl::Trim(c.F("CAIXA").AsString());
    return c.F("IDEMPRESA").AsInteger();
}

int TFuncoesPAF::RetornaIDEmpresaCaixa() {
    // Works from gCaixa alone, without the printer, so the till's name must already have been
    // loaded.
    Consulta c({"select d.idempresa from dados_pdv d", "where d.caixa = :pCaixa"});
    c.P("pCaixa").SetAsString(gCaixa);
    c.q.Open();
    return c.q.IsEmpty() ? 0 : c.F("IDEMPRESA").AsInteger();
}

double TFuncoesPAF::RetornaSaldoCaixa(const std::string& pCaixa, rtl::TDateTime pData) {
    // Credits minus debits of the till's session opened on the given day and not yet closed.
    // Credits of 100 and 50 with a debit of 30 give 120; coalesce keeps a side without movements
    // from turning the whole result into null.
    Consulta c({"select", "  (select coalesce(sum(m.valor), 0) from caixa_mov m where m.id_caixa = x.id and m.dc = 'C')",
                "  - (select coalesce(sum(m.valor), 0) from caixa_mov m where m.id_caixa = x.id and m.dc = 'D')",
                "  as saldo", "from caixa x", "where x.caixa = :pCaixa", "and cast(x.data_abertura as date) = :pData",
                "and x.data_fechamento is null"});
    c.P("pCaixa").SetAsString(pCaixa);
    c.P("pData").SetAsDate(rtl::DateOf(pData));
    c.q.Open();
    // No open session on that day gives 0.
    return c.q.IsEmpty() || c.F("SALDO").IsNull() ? 0 : c.F("SALDO").AsFloat();
}

bool TFuncoesPAF::RestauraAplicativo() {
    try {
        // Cleared first, so that no pointer to an earlier window remains when none matches now.
        Hwnd = nullptr;
        // Without a Qt application there is no window to bring forward, and that counts as
        // success.
        if (!QApplication::instance()) return true;
        const QString titulo = QApplication::applicationDisplayName();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isWindow() && w->windowTitle() == titulo) {
                Hwnd = w;
                break;
            }
        if (Hwnd) {
            // Only a minimised window is restored, because showNormal would also shrink one that
            // is maximised.
            if (Hwnd->isMinimized()) Hwnd->showNormal();
            Hwnd->raise();
            Hwnd->activateWindow();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string TFuncoesPAF::RemoveAspas(const std::string& pTexto) {
    std::string r;
    // Drops each double quote wherever it stands, not just a surrounding pair.
    for (char c : pTexto)
        if (c != '"') r += c;
    return r;
}

bool TFuncoesPAF::VerificaCaracterString(const std::string& Texto, char Caracter) {
    return Texto.find(Caracter) != std::string::npos;
}

}  // namespace paf
