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
    r.FieldDefs().Add("VL_IMPRESSORA", db::TFieldType::ftFloat);
    r.FieldDefs().Add("VL_DIVERGENTE", db::TFieldType::ftFloat);
    r.CreateDataSet();
}

bool TDmQuendor::RelatorioFechamentoCaixa(rtl::TDateTime pData) {
    CriaDataSetRelCaixa();
    db::TClientDataSet& r = xCdsRelCaixa;
    const auto linha = [&r](const std::string& descricao, double total) {
        r.Append();
        Campo(r, "DESCRICAO").SetAsString(rtl::LeftStr(rtl::AnsiUpperCase(rtl::Trim(descricao)), 20));
        Campo(r, "VL_INFORMADO").SetAsFloat(0);
        Campo(r, "VL_IMPRESSORA").SetAsFloat(total);
        Campo(r, "VL_DIVERGENTE").SetAsFloat(0);
        r.Post();
    };
    // The printer's side: its payment forms in its order, then its supply and withdrawal receipts.
    try {
        if (!paf::DmBrio) throw rtl::Exception("Módulo de componentes não criado");
        ecf::TBrioECF& e = *paf::DmBrio->BrioECF1;
        e.LerTotaisFormaPagamento();
        for (const auto* f : e.FormasPagamento()) linha(f->Descricao, f->Total);
        e.LerTotaisComprovanteNaoFiscal();
        for (const auto* c : e.ComprovantesNaoFiscais()) {
            const std::string d = rtl::AnsiUpperCase(rtl::Trim(c->Descricao));
            if (d == "SANGRIA" || d == "SUPRIMENTO") linha(d, c->Total);
        }
    } catch (const std::exception& ex) {
        ui::ShowMessage(ex.what());
        return false;
    }
    // The data base's side: the movements not tied to a sale by their history text, and the
    // payments of the sales that moved the till by their description, net of change. The
    // movements keep no order number at all (null), as those written by the till do.
    TConsulta c({"select x.historico as descricao, sum(x.valor) as valor", "from caixa c",
                 "inner join caixa_mov x on x.id_caixa = c.id", "where c.data_abertura = :pData",
                 "and coalesce(x.idpedido, 0) = 0", "group by x.historico", "union all",
                 "select p.descricao, sum(p.valor - coalesce(p.troco, 0))", "from caixa c",
                 "inner join caixa_mov x on x.id_caixa = c.id",
                 "inner join pedido_formapag p on x.idpedido = p.idpedido", "where c.data_abertura = :pData",
                 "group by p.descricao"});
    c.P("pData").SetAsDate(rtl::DateOf(pData));
    c.q.Open();
    for (c.q.First(); !c.q.Eof(); c.q.Next()) {
        const std::string chave = Chave(c.q.Fields(0).AsString());
        for (r.First(); !r.Eof(); r.Next()) {
            if (Campo(r, "DESCRICAO").AsString() != chave) continue;
            r.Edit();
            Campo(r, "VL_INFORMADO").SetAsFloat(c.q.Fields(1).IsNull() ? 0 : c.q.Fields(1).AsFloat());
            Campo(r, "VL_DIVERGENTE")
                .SetAsFloat(static_cast<double>(TruncaDecimais(2, Campo(r, "VL_INFORMADO").AsFloat()) -
                                                TruncaDecimais(2, Campo(r, "VL_IMPRESSORA").AsFloat())));
            r.Post();
            break;
        }
    }
    paf::TFuncoesPAF& p = *PAFECF;
    if (!p.Abre_RelatorioGerencial(p.gIndiceGerencial)) return false;
    p.ImprimeRelatorioGerencial(kTracos);
    p.ImprimeRelatorioGerencial("      RELATORIO DE FECHAMENTO DE CAIXA      ");
    p.ImprimeRelatorioGerencial(kTracos);
    for (r.First(); !r.Eof(); r.Next()) {
        p.ImprimeRelatorioGerencial("Descrição: " + Campo(r, "DESCRICAO").AsString());
        p.ImprimeRelatorioGerencial("Informado: " + rtl::FormatFloat("0.00", Campo(r, "VL_INFORMADO").AsFloat()) +
                                    " - " + "Impressora: " +
                                    rtl::FormatFloat("0.00", Campo(r, "VL_IMPRESSORA").AsFloat()) + " - " +
                                    "Divergente: " + rtl::FormatFloat("0.00", Campo(r, "VL_DIVERGENTE").AsFloat()));
    }
    p.ImprimeRelatorioGerencial(kTracos);
    p.FechaRelatorioGerencial(0);
    return true;
}

void TDmQuendor::Imprime_ParametrosPAFECF() {
    Dados_Empresa(IdEmpresa);
    const bool empresa = CdsEmpresa.Active() && !CdsEmpresa.IsEmpty();
    const std::string uf = rtl::UpperCase(rtl::Trim(empresa ? CdsEmpresa.FieldByName("UF").AsString() : std::string()));
    std::string perfil = "ND";
    if (uf == "GO" || uf == "RJ")
        perfil = "W";
    else if (uf == "MS")
        perfil = "V";
    else if (uf == "ES")
        perfil = "Y";
    paf::TFuncoesPAF& p = *PAFECF;
    p.Abre_RelatorioGerencial(p.gIndiceParametro);
    p.ImprimeRelatorioGerencial("UF: " + uf);
    p.ImprimeRelatorioGerencial("PERFIL DE REQUISITO CONFIGURADO: " + perfil);
    p.FechaRelatorioGerencial(0);
}
