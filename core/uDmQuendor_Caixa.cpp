// The till's shift seen from the commerce module: whether this till (or any)
// is open, the daily close of the open shift with the counted amounts, the
// closing report that sets the amounts of the data base beside the printer's
// totals, and the printed report of the configuration parameters.
#include <exception>
#include <string>
#include <vector>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

const char* const kTracos = "--------------------------------------------";

db::TField& Campo(db::TDataSet& ds, const char* nome) { return ds.FieldByName(nome); }

// The first word of a description, upper case: "SANGRIA DE CAIXA" gives "SANGRIA".
std::string Chave(const std::string& descricao) {
    const std::string d = rtl::AnsiUpperCase(rtl::Trim(descricao));
    const size_t branco = d.find(' ');
    return branco == std::string::npos ? d : d.substr(0, branco);
}

}  // namespace

bool TDmQuendor::VerificaCaixaAberto(std::string& NomeOperador, rtl::TDateTime& DataCaixa) {
    NomeOperador.clear();
    DataCaixa = 0;
    // A shift whose operator has since been removed is still open.
    TConsulta c({"select c.data_abertura, c.idoperador, u.usuario", "from caixa c",
                 "left join usuarios u on u.id = c.idoperador", "where c.data_fechamento is null",
                 "and c.caixa = :pCaixa", "order by c.id desc"});
    c.P("pCaixa").SetAsString(PAFECF ? PAFECF->gCaixa : std::string());
    c.q.Open();
    if (c.q.IsEmpty()) return false;
    DataCaixa = c.F("DATA_ABERTURA").AsDateTime();
    NomeOperador = c.F("USUARIO").AsString();
    return true;
}

bool TDmQuendor::VerificaUltimoCaixaAberto() {
    TConsulta c({"select coalesce(count(x.id),0) as ncaixa", "from caixa x", "where x.data_fechamento is null"});
    c.q.Open();
    return c.F("NCAIXA").AsInteger() == 0;
}

bool TDmQuendor::GravaFechamentoCaixaDiario(rtl::TDateTime DataFechamento, double Dinheiro, double Cartao,
                                            double Cheque, double Outros) {
    if (DataFechamento <= 0) DataFechamento = DataAtual();
    db::TClientDataSet& cx = CdsCaixa;
    try {
        if (!Dados_Caixa(DataFechamento, true)) return false;
        // Credits minus debits of this shift's own movements (another till's movements of
        // the same day are not this one's).
        TConsulta t({"select coalesce(sum(iif(m.dc = 'C', m.valor, 0)), 0) as credito,",
                     "coalesce(sum(iif(m.dc = 'D', m.valor, 0)), 0) as debito", "from caixa_mov m",
                     "where m.id_caixa = :pID"});
        t.P("pID").SetAsInteger(cx.FieldByName("ID").AsInteger());
        t.q.Open();
        TotalCreditoCaixa = rtl::Currency(t.F("CREDITO").AsFloat());
        TotalDebitoCaixa = rtl::Currency(t.F("DEBITO").AsFloat());
        cx.Edit();
        Campo(cx, "DATA_FECHAMENTO").SetAsDateTime(DataAtual());
        Campo(cx, "HORA_FECHAMENTO").SetAsDateTime(HoraAtual());
        Campo(cx, "VALOR_FECHAMENTO").SetAsFloat(static_cast<double>(TotalCreditoCaixa - TotalDebitoCaixa));
        Campo(cx, "VALOR_DINHEIRO").SetAsFloat(Dinheiro);
        Campo(cx, "VALOR_CARTAO").SetAsFloat(Cartao);
        Campo(cx, "VALOR_CHEQUE").SetAsFloat(Cheque);
        Campo(cx, "VALOR_OUTROS").SetAsFloat(Outros);
        Campo(cx, "FECHADO").SetAsString("S");
        if (GravaDataSet(cx)) return true;
        cx.CancelUpdates();
        return false;
    } catch (const std::exception&) {
        if (cx.State() == db::TDataSetState::dsEdit) cx.Cancel();
        ui::MessageDlg("Erro ao efetuar fechamento!!!", ui::TMsgDlgType::mtWarning, ui::mbOK);
        return false;
    }
}

void TDmQuendor::CriaDataSetRelCaixa() {
    db::TClientDataSet& r = xCdsRelCaixa;
    if (r.Active()) r.Close();
    r.FieldDefs().Clear();
    r.FieldDefs().Add("DESCRICAO", db::TFieldType::ftString, 20);
    r.FieldDefs().Add("VL_INFORMADO", db::TFieldType::ftFloat);
    r.FieldDefs().Add("VL_SISTEMA", db::TFieldType::ftFloat);
    r.FieldDefs().Add("VL_IMPRESSORA", db::TFieldType::ftFloat);
    r.FieldDefs().Add("VL_DIVERGENTE", db::TFieldType::ftFloat);
    r.CreateDataSet();
}

namespace {

// The four kinds the cashier counts at the closing, and the till's supplies and withdrawals.
enum Especie { kDinheiro, kCartao, kCheque, kOutros, kSuprimento, kSangria, kEspecies };
const char* const kNomesEspecies[kEspecies] = {"DINHEIRO", "CARTAO", "CHEQUE", "OUTROS", "SUPRIMENTO", "SANGRIA"};

// The kind a payment form counts in, by its description ("Cartão de Crédito" is a card).
Especie EspecieDaForma(const std::string& descricao) {
    const std::string d = Chave(descricao);
    if (d == "DINHEIRO") return kDinheiro;
    if (d.rfind("CART", 0) == 0) return kCartao;
    if (d == "CHEQUE") return kCheque;
    return kOutros;
}

}  // namespace

bool TDmQuendor::RelatorioFechamentoCaixa(rtl::TDateTime pData) {
    double informado[kEspecies] = {}, sistema[kEspecies] = {}, impressora[kEspecies] = {};
    // The printer's side: its payment forms by kind, and its supply and withdrawal receipts.
    try {
        if (!paf::DmBrio) throw rtl::Exception("Módulo de componentes não criado");
        ecf::TBrioECF& e = *paf::DmBrio->BrioECF1;
        e.LerTotaisFormaPagamento();
        for (const auto* f : e.FormasPagamento()) impressora[EspecieDaForma(f->Descricao)] += f->Total;
        e.LerTotaisComprovanteNaoFiscal();
        for (const auto* c : e.ComprovantesNaoFiscais()) {
            const std::string d = rtl::AnsiUpperCase(rtl::Trim(c->Descricao));
            if (d == "SANGRIA") impressora[kSangria] += c->Total;
            if (d == "SUPRIMENTO") impressora[kSuprimento] += c->Total;
        }
    } catch (const std::exception& ex) {
        ui::ShowMessage(ex.what());
        return false;
    }
    const std::string caixa = PAFECF ? PAFECF->gCaixa : std::string();
    // What the cashier counted at the closings of this till's shifts of the day.
    {
        TConsulta c({"select coalesce(sum(valor_dinheiro), 0), coalesce(sum(valor_cartao), 0),",
                     "coalesce(sum(valor_cheque), 0), coalesce(sum(valor_outros), 0)", "from caixa",
                     "where data_abertura = :pData and caixa = :pCaixa and data_fechamento is not null"});
        c.P("pData").SetAsDate(rtl::DateOf(pData));
        c.P("pCaixa").SetAsString(caixa);
        c.q.Open();
        for (int i = kDinheiro; i <= kOutros; ++i) informado[i] = c.q.Fields(i).AsFloat();
    }
    // The data base's side. The movements not tied to a sale: supplies and withdrawals (the
    // closing's withdrawal is the cash counted, which was in the till until then).
    {
        TConsulta c({"select coalesce(sum(iif(x.dc = 'C', x.valor, 0)), 0), coalesce(sum(iif(x.dc = 'D', x.valor, 0)), 0)",
                     "from caixa c", "inner join caixa_mov x on x.id_caixa = c.id",
                     "where c.data_abertura = :pData and c.caixa = :pCaixa and coalesce(x.idpedido, 0) = 0"});
        c.P("pData").SetAsDate(rtl::DateOf(pData));
        c.P("pCaixa").SetAsString(caixa);
        c.q.Open();
        sistema[kSuprimento] = c.q.Fields(0).AsFloat();
        sistema[kSangria] = c.q.Fields(1).AsFloat();
    }
    // The sales of the day at this till, each payment once and net of change, by kind; the
    // cancelled ones gave their money back.
    {
        TConsulta c({"select f.descricao, coalesce(sum(f.valor - coalesce(f.troco, 0)), 0)", "from pedido p",
                     "inner join pedido_formapag f on f.idpedido = p.id",
                     "where cast(p.data_pedido as date) = :pData and p.caixa = :pCaixa and p.confirmada = 'S'",
                     "and coalesce(p.cancelado, 'N') <> 'S' and p.modelo in ('2D', '65')", "group by f.descricao"});
        c.P("pData").SetAsDate(rtl::DateOf(pData));
        c.P("pCaixa").SetAsString(caixa);
        c.q.Open();
        for (c.q.First(); !c.q.Eof(); c.q.Next())
            sistema[EspecieDaForma(c.q.Fields(0).AsString())] += c.q.Fields(1).AsFloat();
    }
    // The cash that should be in the drawer when it was counted.
    sistema[kDinheiro] += sistema[kSuprimento] - (sistema[kSangria] - informado[kDinheiro]);

    CriaDataSetRelCaixa();
    db::TClientDataSet& r = xCdsRelCaixa;
    for (int i = 0; i < kEspecies; ++i) {
        const bool contado = i <= kOutros;
        if (i != kDinheiro && informado[i] == 0 && sistema[i] == 0 && impressora[i] == 0) continue;
        r.Append();
        Campo(r, "DESCRICAO").SetAsString(kNomesEspecies[i]);
        Campo(r, "VL_INFORMADO").SetAsFloat(informado[i]);
        Campo(r, "VL_SISTEMA").SetAsFloat(sistema[i]);
        Campo(r, "VL_IMPRESSORA").SetAsFloat(impressora[i]);
        // The count against the data base; the supplies and withdrawals, the data base against
        // the printer.
        Campo(r, "VL_DIVERGENTE")
            .SetAsFloat(static_cast<double>(TruncaDecimais(2, contado ? informado[i] : sistema[i]) -
                                            TruncaDecimais(2, contado ? sistema[i] : impressora[i])));
        r.Post();
    }
    paf::TFuncoesPAF& p = *PAFECF;
    if (!p.Abre_RelatorioGerencial(p.gIndiceGerencial)) return false;
    const auto valor = [&r](const char* campo) { return rtl::FormatFloat("0.00", Campo(r, campo).AsFloat()); };
    p.ImprimeRelatorioGerencial(kTracos);
    p.ImprimeRelatorioGerencial("      RELATORIO DE FECHAMENTO DE CAIXA      ");
    p.ImprimeRelatorioGerencial(kTracos);
    // Two short lines per row, so that no amount is cut at the printer's width.
    for (r.First(); !r.Eof(); r.Next()) {
        const std::string d = Campo(r, "DESCRICAO").AsString();
        p.ImprimeRelatorioGerencial("Descrição: " + d);
        if (d == kNomesEspecies[kSuprimento] || d == kNomesEspecies[kSangria]) {
            p.ImprimeRelatorioGerencial("Sistema: " + valor("VL_SISTEMA") + " - Impressora: " + valor("VL_IMPRESSORA"));
            p.ImprimeRelatorioGerencial("Divergente: " + valor("VL_DIVERGENTE"));
        } else {
            p.ImprimeRelatorioGerencial("Informado: " + valor("VL_INFORMADO") + " - Sistema: " + valor("VL_SISTEMA"));
            p.ImprimeRelatorioGerencial("Impressora: " + valor("VL_IMPRESSORA") + " - Divergente: " +
                                        valor("VL_DIVERGENTE"));
        }
    }
    p.ImprimeRelatorioGerencial(kTracos);
    p.FechaRelatorioGerencial(0);
    return true;
}
