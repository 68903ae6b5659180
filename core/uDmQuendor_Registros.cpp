// The minor registers of the commerce module (commission bands, prepaid
// top-ups, agenda, banks, accountant, service orders) and the orders of the
// pharmacy-benefit programme.
#include <cmath>

#include "core/uDMClientes.h"
#include "core/uDmProdutos.h"
#include "core/uCamposDados.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "core/unitVidaLink.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

using campos::Campo;
using campos::Int;
using campos::TemLinha;

// Makes each new record of the dataset take its ID from the given generator. The handler keeps the
// pointer, not a copy of the text, so the name must outlive the dataset; the calls in
// LigaRegistros pass string literals.
void NovoID(db::TClientDataSet& cds, const char* gerador) {
    cds.OnNewRecord = [gerador](db::TDataSet& ds) { Campo(ds, "ID").SetAsInteger(GeraID(gerador)); };
}

}  // namespace

// Ties each query, provider and client dataset to its table and SQL, then installs the handlers
// that fill new records and compute fields before a post. It also creates PBMVidaLink1, which
// RegistraCupomAutorizaaco dereferences without a check, so this must have run before it.
void TDmQuendor::LigaRegistros() {
    LigaCadeia(QryTabelaComissao, DspTabelaComissao, CdsTabelaComissao, "TABELA_COMISSAO",
               {"select * from tabela_comissao", "where tabela_comissao.idproduto = :pIDProd"});
    LigaCadeia(QryRecargas, DspRecargas, CdsRecargas, "RECARGAS",
               {"select * from recargas r", "where r.caixa = :pCaixa", "and r.data = :pData"});
    LigaCadeia(QryAgenda, DspAgenda, CdsAgenda, "AGENDA",
               {"select * from agenda", "where agenda.data between :pDatai and :pDataf"});
    LigaCadeia(QryBancos, DspBancos, CdsBancos, "BANCOS", {"select * from bancos"});
    LigaCadeia(QryOS, DspOS, CdsOS, "ORD_SERVICO", {"select * from ord_servico", "where ord_servico.id = :pID"});
    LigaCadeia(QryOSHoras, DspOSHoras, CdsOSHoras, "OS_HORAS",
               {"select * from os_horas", "where os_horas.id_os = :pID"});
    LigaCadeia(QryCompras, DspCompras, CdsCompras, "COMPRAS", {"select * from compras", "where compras.id = :pID"});
    LigaCadeia(QryComprasItens, DspComprasItens, CdsComprasItens, "COMPRAS_ITENS",
               {"select * from compras_itens", "where compras_itens.idcompra = :pID", "order by compras_itens.id"});
    LigaCadeia(QryCentroCusto, DspCentroCusto, CdsCentroCusto, "CENTROCUSTO",
               {"select * from centrocusto", "order by centrocusto.descricao"});
    LigaCadeia(QryPlanoConta, DspPlanoConta, CdsPlanoConta, "PLANOCONTA",
               {"select * from planoconta", "order by planoconta.codigo"});
    // A second view of PLANOCONTA holding only the accounts without a master. The coalesce makes a
    // null idcontamaster count like 0; a plain comparison with 0 would drop the null rows.
    LigaCadeia(QryPNMaster, DspPNMaster, CdsPNMaster, "PLANOCONTA",
               {"select * from planoconta", "where coalesce(planoconta.idcontamaster, 0) = 0",
                "order by planoconta.codigo"});

    CdsTabelaComissao.OnNewRecord = [](db::TDataSet& ds) {
        Campo(ds, "ID").SetAsInteger(GeraID("TABELA_COMISSAO"));
        // A new band belongs to the product loaded in DmProdutos at that moment. Without the
        // module or a loaded row, IDPRODUTO is left unset here.
        if (DmProdutos && TemLinha(DmProdutos->CdsProdutos))
            Campo(ds, "IDPRODUTO").SetAsInteger(Int(DmProdutos->CdsProdutos, "ID"));
    };
    NovoID(CdsRecargas, "RECARGAS");
    CdsAgenda.OnNewRecord = [](db::TDataSet& ds) {
        Campo(ds, "ID").SetAsInteger(GeraID("AGENDA"));
        Campo(ds, "IDFUNC").SetAsInteger(0);
        Campo(ds, "DATA").SetAsDateTime(DataAtual());
        Campo(ds, "HORA").SetAsDateTime(HoraAtual());
        Campo(ds, "CONCLUIDO").SetAsString("N");
    };
    NovoID(CdsBancos, "BANCOS");
    CdsCompras.OnNewRecord = [](db::TDataSet& ds) {
        Campo(ds, "ID").SetAsInteger(GeraID("COMPRAS"));
        Campo(ds, "IDEMPRESA").SetAsInteger(IdEmpresa);
        Campo(ds, "DATA_COMPRA").SetAsDateTime(DataAtual());
        Campo(ds, "HORA_COMPRA").SetAsDateTime(HoraAtual());
        Campo(ds, "DEVOLUCAO").SetAsString("N");
        Campo(ds, "CANCELADO").SetAsString("N");
    };
    CdsComprasItens.OnNewRecord = [this](db::TDataSet& ds) {
        Campo(ds, "ID").SetAsInteger(GeraID("COMPRAS_ITENS"));
        // Ties the item to the purchase loaded in CdsCompras, so the purchase must be the current
        // row before items are appended. With no purchase row the item gets 0.
        Campo(ds, "IDCOMPRA").SetAsInteger(TemLinha(CdsCompras) ? Int(CdsCompras, "ID") : 0);
        Campo(ds, "CANCELADO").SetAsString("N");
    };
    NovoID(CdsCentroCusto, "CENTROCUSTO");
    NovoID(CdsPlanoConta, "PLANOCONTA");
    NovoID(CdsContador, "CONTADOR");
    CdsOS.OnNewRecord = [](db::TDataSet& ds) {
        Campo(ds, "ID").SetAsInteger(GeraID("ORD_SERVICO"));
        Campo(ds, "IDEMPRESA").SetAsInteger(IdEmpresa);
        Campo(ds, "DATA_OS").SetAsDateTime(DataAtual());
        Campo(ds, "HORA_OS").SetAsDateTime(HoraAtual());
        // The amounts start at 0 rather than null, so an order posted without them still holds
        // numbers.
        for (const char* n : {"VALOR_COBRADO", "DESCONTO", "ACRESCIMO", "OUTROS", "VALOR_PAGO"})
            Campo(ds, n).SetAsFloat(0);
        Campo(ds, "STATUS").SetAsInteger(0);
    };
    CdsOSHoras.OnNewRecord = [this](db::TDataSet& ds) {
        Campo(ds, "ID").SetAsInteger(GeraID("OS_HORAS"));
        // Same rule as for purchase items: the hours entry goes to the service order loaded in
        // CdsOS, or to 0 when there is none.
        Campo(ds, "ID_OS").SetAsInteger(TemLinha(CdsOS) ? Int(CdsOS, "ID") : 0);
        Campo(ds, "DATA_OS").SetAsDateTime(DataAtual());
        Campo(ds, "DATA_TRAB").SetAsDateTime(DataAtual());
    };
    // These two handlers run at each post, so the computed fields follow the values being saved
    // and callers need not set them.
    CdsOS.BeforePost = [this](db::TDataSet& ds) { CdsOSBeforePost(ds); };
    CdsOSHoras.BeforePost = [this](db::TDataSet& ds) { CdsOSHorasBeforePost(ds); };

    // The folders of the pharmacy-benefit exchange, from the till's settings.
    PBMVidaLink1 = std::make_unique<TPBMVidaLink>();
    ini::TIniFile ini(paf::ArquivoArqVerifica());
    // The current folder is passed as the default, so a missing key keeps the value the new object
    // came with.
    PBMVidaLink1->Pasta_Envio = ini.ReadString("VIDALINK", "PASTA_ENVIO", PBMVidaLink1->Pasta_Envio);
    PBMVidaLink1->Pasta_Resposta = ini.ReadString("VIDALINK", "PASTA_RESPOSTA", PBMVidaLink1->Pasta_Resposta);
}

// The filter repeats the one given in LigaRegistros, as in the other Dados_ methods here; a change
// to the SQL has to be made in both places.
bool TDmQuendor::Dados_TabelaComissao(int fIDProduto) {
    return ReabreDataSet(CdsTabelaComissao,
                         {"select * from tabela_comissao", "where tabela_comissao.idproduto = :pIDProd"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pIDProd").SetAsInteger(fIDProduto); });
}

bool TDmQuendor::Dados_Recargas(rtl::TDateTime pData) {
    // Without PAFECF the till is an empty string, and the filter then compares r.caixa with that.
    const std::string caixa = PAFECF ? PAFECF->gCaixa : std::string();
    return ReabreDataSet(CdsRecargas, {"select * from recargas r", "where r.caixa = :pCaixa", "and r.data = :pData"},
                         [&](db::TSQLQuery& q) {
                             q.ParamByName("pCaixa").SetAsString(caixa);
                             // The query tests the date for equality, so the time is cut off:
                             // 14:30 on a day searches for 00:00 of that day, which is how
                             // GravaDadosRecarga stores DATA.
                             q.ParamByName("pData").SetAsDateTime(rtl::DateOf(pData));
                         });
}

// Both ends are included, and they are passed on with whatever time of day they carry, unlike the
// date in Dados_Recargas.
bool TDmQuendor::Dados_Agenda(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    return ReabreDataSet(CdsAgenda, {"select * from agenda", "where agenda.data between :pDatai and :pDataf"},
                         [&](db::TSQLQuery& q) {
                             q.ParamByName("pDatai").SetAsDateTime(pDatai);
                             q.ParamByName("pDataf").SetAsDateTime(pDataf);
                         });
}

bool TDmQuendor::Dados_Bancos() { return ReabreDataSet(CdsBancos, {"select * from bancos"}); }

bool TDmQuendor::Dados_OS(int pID) {
    return ReabreDataSet(CdsOS, {"select * from ord_servico", "where ord_servico.id = :pID"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(pID); });
}

bool TDmQuendor::Dados_OSHoras(int pID) {
    return ReabreDataSet(CdsOSHoras, {"select * from os_horas", "where os_horas.id_os = :pID"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(pID); });
}

// Adds a top-up for the current till. The amount, NSU, network and card data come from PAFECF,
// which must exist and still hold the values of this transaction. An exception is shown to the
// user and does not reach the caller.
void TDmQuendor::GravaDadosRecarga(const std::string& pDDD, const std::string& pCelular) {
    try {
        const paf::TFuncoesPAF& tef = *PAFECF;
        Dados_Recargas(DataAtual());
        CdsRecargas.Append();
        // One reading of the clock serves both fields, so DATA and HORA cannot fall on different
        // sides of midnight.
        const rtl::TDateTime agora = rtl::Now();
        Campo(CdsRecargas, "DATA").SetAsDateTime(rtl::DateOf(agora));
        Campo(CdsRecargas, "HORA").SetAsDateTime(agora);
        Campo(CdsRecargas, "DDD").SetAsString(pDDD);
        Campo(CdsRecargas, "CELULAR").SetAsString(pCelular);
        Campo(CdsRecargas, "VALOR").SetAsFloat(tef.gVrOriginalTEF);
        Campo(CdsRecargas, "NSU").SetAsString(tef.gNSU);
        Campo(CdsRecargas, "NOME_REDE").SetAsString(tef.gNomeRede);
        Campo(CdsRecargas, "CAIXA").SetAsString(tef.gCaixa);
        // A gBinCartao that is empty or only blanks gives 0; anything else gives 2.
        Campo(CdsRecargas, "TIPO_DOCUMENTO").SetAsInteger(rtl::Trim(tef.gBinCartao).empty() ? 0 : 2);
        GravaDataSet(CdsRecargas);
    } catch (const std::exception& e) {
        // Drops the half-filled record. The error may have come before the dataset was opened,
        // hence the test.
        if (CdsRecargas.Active()) CdsRecargas.Cancel();
        ui::ShowMessage(e.what());
    }
}

// Fills in the time spent and the work done when an order is posted with STATUS 5; with any other
// status the row is saved as it stands.
void TDmQuendor::CdsOSBeforePost(db::TDataSet& DataSet) {
    if (Int(DataSet, "STATUS") != 5) return;
    const int id = Int(DataSet, "ID");
    Campo(DataSet, "TEMPO_GASTO").SetAsDateTime(RetornaTempoGastoOS(id));
    // With no hours entries loaded, REALIZADO keeps the text it already has.
    if (TemLinha(CdsOSHoras)) Campo(DataSet, "REALIZADO").SetAsString(RetornaServicosRealizadosOS(id));
}

// Computes TEMPO_GASTO as a fraction of a day. While the start or the end is missing, the field is
// left untouched.
void TDmQuendor::CdsOSHorasBeforePost(db::TDataSet& DataSet) {
    const db::TField& ini = DataSet.FieldByName("HORA_INICIO");
    const db::TField& fim = DataSet.FieldByName("HORA_FIM");
    if (ini.IsNull() || fim.IsNull()) return;
    // Time of day only; an entry that ends past midnight ends on the next day.
    const auto hora = [](double t) { return t - std::floor(t); };
    // From 22:00 (0.9167) to 01:00 (0.0417) the difference is -0.875, and adding 1 gives 0.125,
    // that is 3 hours. Equal times give 0, not 24 hours, and the result stays below one day.
    double gasto = hora(fim.AsDateTime()) - hora(ini.AsDateTime());
    if (gasto < 0) gasto += 1;
    Campo(DataSet, "TEMPO_GASTO").SetAsDateTime(gasto);
}


// ---------------------------------------------------------------- pharmacy benefit

bool TDmQuendor::VerificaAutorizacao(const std::string& NAutorizacao) {
    // Counts every order with this authorisation number, cancelled ones included. A count returns
    // a row even when nothing matches, so the result is read without testing for an empty query.
    TConsulta c({"select count(*) as qtd from pedido", "where pedido.nautoriza_vidalink = :pAut"});
    c.P("pAut").SetAsString(NAutorizacao);
    c.q.Open();
    return c.F("QTD").AsInteger() > 0;
}

// Turns the authorisation held in PBMVidaLink1 into an order: the header is saved first with zero
// totals, then the items under its ID, then the header again with their sum. Returns 0 when the
// header is not saved; if every medicine is skipped, the order remains with a total of 0 and its
// ID is returned.
int TDmQuendor::RegistraCupomAutorizaaco() {
    const TSolicitacao& s = PBMVidaLink1->Solicitacao;
    const int decimais = PAFECF->gDecimais;
    Dados_Pedido(0, 0);
    CdsPedidos.Append();
    // The order's default customer, when it is a contact, goes with it (its delivery address).
    const int idCliente = Int(CdsPedidos, "IDCLIENTE");
    if (idCliente > 0 && DmClientes && DmClientes->Dados_Contato(idCliente)) PreencheDadosCliente(0);
    const rtl::TDateTime agora = rtl::Now();
    for (const char* n : {"DATA_PEDIDO", "DATA_ENTREGA"}) Campo(CdsPedidos, n).SetAsDateTime(rtl::DateOf(agora));
    for (const char* n : {"HORA_PEDIDO", "HORA_ENTREGA"}) Campo(CdsPedidos, n).SetAsDateTime(agora);
    Campo(CdsPedidos, "VALOR").SetAsFloat(0);
    Campo(CdsPedidos, "VALOR_TOTAL").SetAsFloat(0);
    Campo(CdsPedidos, "NAUTORIZA_VIDALINK").SetAsString(s.Autorizacao);
    // The items need the ID of a saved header, so nothing more is done if this fails.
    if (!GravaDataSet(CdsPedidos)) return 0;
    const int id = Int(CdsPedidos, "ID");

    Dados_PedidoItens(id);
    rtl::Currency soma;
    for (int i = 0; i < s.Count(); ++i) {
        const TMedicamentos& m = s.Items(i);
        // The line total is cut to the till's decimals before it is stored and summed, so the
        // order total equals the sum of its item totals.
        const rtl::Currency total = TruncaDecimais(decimais, m.Preco_Venda.ToDouble() * m.Qtd_Autorizada);
        if (!DmProdutos->Dados_Produto(m.Ean)) continue;  // a medicine the shop does not sell
        // No product is passed, so this relies on the one Dados_Produto has just loaded. The Edit
        // that follows relies in turn on the inserted item being the current row.
        if (!InsereItemCupom(m.Qtd_Autorizada, 0, 0, false)) continue;
        CdsPedidoItens.Edit();
        Campo(CdsPedidoItens, "VALOR").SetAsFloat(m.Preco_Venda);
        Campo(CdsPedidoItens, "VALOR_TOTAL").SetAsFloat(total);
        Campo(CdsPedidoItens, "CANCELADO").SetAsString("N");
        // This amount and the subsidy are stored per unit; RetornaReembolsoVidaLink multiplies
        // them by the quantity.
        Campo(CdsPedidoItens, "VALOR_REENBOLSO").SetAsFloat(m.Valor_Reembolso);
        Campo(CdsPedidoItens, "VALOR_SUBSIDIO").SetAsFloat(m.Preco_AReceber + m.Valor_Subsidio);
        if (!GravaDataSet(CdsPedidoItens)) continue;
        // Reached only by items that were saved, so skipped or failed ones do not enter the total.
        soma += total;
    }
    // Loads the header again by its ID so that the Edit acts on this order's row.
    Dados_Pedido(id, 0);
    CdsPedidos.Edit();
    Campo(CdsPedidos, "VALOR").SetAsFloat(soma);
    Campo(CdsPedidos, "VALOR_TOTAL").SetAsFloat(soma);
    GravaDataSet(CdsPedidos);
    return id;
}

double TDmQuendor::RetornaReembolsoVidaLink(int pID) {
    // Each coalesce lets a missing part count as 0; otherwise one null would remove the whole item
    // from the sum. For example, 2.00 of reimbursement and 1.50 of subsidy on 3 units give 10.50.
    TConsulta c({"select sum((coalesce(i.valor_reenbolso, 0) + coalesce(i.valor_subsidio, 0)) * i.quantidade) as total",
                 "from pedido_itens i", "where i.idpedido = :pID"});
    c.P("pID").SetAsInteger(pID);
    c.q.Open();
    // The sum over an order without items is null, which is returned as 0.
    return c.F("TOTAL").IsNull() ? 0.0 : c.F("TOTAL").AsFloat();
}
