/*
 * Holds the data behind the sales of a till: it ties queries to client data sets, opens them by
 * key or period, fills new rows with defaults, and checks and completes rows before they are
 * posted. In a coupon sale IncluirCupomExecute opens the coupon and saves the order,
 * InsereItemCupom saves each item, and RegistraItemECF sends the current item to the printer. The
 * handlers read the current rows of CdsPedidos, CdsConfig and the product data set as they stand,
 * so these must be loaded before an item is added. They also share the item counter sNumItem, the
 * pending dispensing in AbastecimentoAtual and the settings CarregaDadosEmpresa copies out of
 * CdsConfig. Orders, items and payments get their digest as the last step before posting, and
 * xAtMD5 reduces the order and item handlers to that step alone.
 */
#include "core/uDmQuendor.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "core/uCamposDados.h"
#include "core/uDmProdutos.h"
#include "core/uLibrary.h"
#include "core/unitVidaLink.h"
#include "ecf/BrioECF.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

TDmQuendor* DmQuendor = nullptr;

namespace {

void Aviso(const std::string& texto) { ui::MessageDlg(texto, ui::TMsgDlgType::mtWarning, ui::mbOK); }

// A warning, then the silent abort: the post does not happen.
[[noreturn]] void Recusa(const std::string& texto) {
    Aviso(texto);
    // Abort leaves by an exception, so a check that calls Recusa needs no return after it, and a
    // handler's later steps do not run.
    rtl::Abort();
}

using campos::Campo;
using campos::Int;
using campos::Num;
using campos::TemLinha;
using campos::Txt;

void Zera(db::TDataSet& ds, std::initializer_list<const char*> nomes) {
    for (const char* n : nomes) Campo(ds, n).SetAsFloat(0);
}
void Texto(db::TDataSet& ds, std::initializer_list<const char*> nomes, const std::string& valor) {
    for (const char* n : nomes) Campo(ds, n).SetAsString(valor);
}

double Trunca(int casas, double valor) { return TruncaDecimais(casas, valor).ToDouble(); }

// A row being inserted counts as being edited. Callers ask this before calling Edit, and
// CdsEmpresaAfterScroll asks it to leave the configuration alone while a company is being typed.
bool EmEdicao(const db::TDataSet& ds) {
    return ds.State() == db::TDataSetState::dsEdit || ds.State() == db::TDataSetState::dsInsert;
}

// Display and edit formats by data set, applied whenever the set is opened.
enum class Formato { Data, HoraSemMascara, Hora, Mascara, MascaraEdicao, Fixo, FixoEdicao };
// One format for a list of fields. fixo is read only with Fixo and FixoEdicao and must be given
// with them; the other formats ignore it.
struct RegraFormato {
    Formato formato;
    std::vector<const char*> campos;
    const char* fixo = nullptr;
};

}  // namespace

// The module is the process's instance while it lives.
TDmQuendor::TDmQuendor() {
    // The global pointer is set only after this returns, so nothing called from DataModuleCreate
    // may reach the module through DmQuendor.
    DataModuleCreate();
    DmQuendor = this;
}
TDmQuendor::~TDmQuendor() {
    // The pointer is cleared only when it still names this instance, so destroying one module does
    // not hide another that took its place.
    if (DmQuendor == this) DmQuendor = nullptr;
    DataModuleDestroy();
}

// Without the printer layer the mask is empty, and fields are then shown in their default form.
std::string TDmQuendor::Mascara() const { return PAFECF ? PAFECF->gMascaraDec : std::string(); }

void TDmQuendor::ConfiguraFormatos() {
    using F = Formato;
    const auto aplica = [this](db::TClientDataSet& cds, std::vector<RegraFormato> regras) {
        // The handler keeps its own copy of the rules, since the argument is gone by the time a
        // set opens. The mask, however, is asked for at each opening, so a changed mask shows from
        // the next one on. Assigning AfterOpen replaces any handler the set had, so other work on
        // opening must be added here.
        cds.AfterOpen = [this, regras](db::TDataSet& ds) {
            for (const RegraFormato& r : regras)
                for (const char* nome : r.campos) {
                    db::TField* f = ds.FindField(nome);
                    // A field the current statement does not return is skipped, so one list of
                    // rules can serve different selects over the same data set.
                    if (!f) continue;
                    switch (r.formato) {
                        case F::Data:
                            f->DisplayFormat = "dd/mm/yyyy";
                            // The 1 in the middle part of the mask keeps the slashes in the edited
                            // text, so that it still reads as a date; the last part is the
                            // character shown for an empty place.
                            f->EditMask = "!99/99/0000;1; ";
                            break;
                        case F::HoraSemMascara: f->DisplayFormat = "hh:mm"; break;
                        case F::Hora:
                            f->DisplayFormat = "hh:mm";
                            f->EditMask = "!90:00;1;";
                            break;
                        case F::Mascara: f->DisplayFormat = Mascara(); break;
                        case F::MascaraEdicao:
                            f->DisplayFormat = Mascara();
                            f->EditFormat = Mascara();
                            break;
                        case F::Fixo: f->DisplayFormat = r.fixo; break;
                        case F::FixoEdicao:
                            f->DisplayFormat = r.fixo;
                            f->EditFormat = r.fixo;
                            break;
                    }
                }
        };
    };
    aplica(CdsPedidos, {{F::Data, {"DATA_PEDIDO", "DATA_ENTREGA"}},
                        {F::HoraSemMascara, {"HORA_PEDIDO", "HORA_ENTREGA"}},
                        {F::MascaraEdicao,
                         {"VALOR", "DESCONTO", "ACRESCIMO", "OUTRAS_DESPESAS", "VALOR_TOTAL", "VALOR_TROCO",
                          "VALOR_REAL", "VALOR_COMISSAO"}}});
    aplica(CdsPedidoItens, {{F::Mascara, {"VALOR", "DESCONTO", "ACRESCIMO", "VALOR_TOTAL"}}});
    aplica(CdsPedidoFP, {{F::MascaraEdicao, {"VALOR", "TROCO"}}});
    // Both account data sets read the same table, so they share one list of rules.
    const std::vector<RegraFormato> contas = {
        {F::Data, {"DATA_LANC", "DATA_VENC", "DATA_QUIT"}},
        {F::Mascara, {"VALOR_DESCONTO", "VALOR_ACRESCIMO", "VALOR_CONTA", "VALOR_QUITATO", "JUROS", "MULTA"}}};
    aplica(CdsContas, contas);
    aplica(CdsContasAux, contas);
    aplica(CdsCaixa, {{F::Mascara, {"VALOR_ABERTURA", "VALOR_FECHAMENTO"}}});
    aplica(CdsCaixaMov, {{F::Mascara, {"VALOR"}}});
    aplica(CdsConfig, {{F::Fixo, {"INDICE_TIJOLO", "INDICE_ISOPOR", "INDICE_OUTROS"}, "##,##0.00"},
                       {F::Mascara, {"MARGEM_LUCRO"}}});
    aplica(Cds60M, {{F::Data, {"DATA_EMISSAO", "DATA_MOVIMENTO"}},
                    {F::Hora, {"HORA_EMISSAO"}},
                    {F::Mascara, {"VENDA_BRUTA", "GRANDE_TOTAL"}}});
    aplica(Cds60A, {{F::Mascara, {"TOTALIZADOR"}}});
    aplica(CdsReg61, {{F::Data, {"DATA_EMISSAO"}},
                      {F::MascaraEdicao,
                       {"QUANTIDADE", "VALOR", "TOTAL", "ALIQ_ICMS", "BASE_ICMS", "VALOR_ICMS", "VALOR_PIS",
                        "VALOR_COFINS"}}});
    aplica(CdsPDV, {{F::Data, {"DATA_SB"}}, {F::Hora, {"HORA_SB"}}});
    aplica(CdsMesasAbertas, {{F::Data, {"DATA"}}, {F::Hora, {"HORA"}}, {F::MascaraEdicao, {"VALOR"}}});
    // Quantities keep three decimals whatever the configured mask says, since that mask is meant
    // for money values.
    aplica(CdsMesasItens,
           {{F::FixoEdicao, {"QUANT"}, "###,###,###0.000"}, {F::MascaraEdicao, {"PRECO_UNIT", "PRECO_TOTAL"}}});
    aplica(CdsCompras, {{F::Data, {"DATA_COMPRA", "DATA_EMISSAO"}},
                        {F::Hora, {"HORA_COMPRA", "HORA_EMISSAO"}},
                        {F::MascaraEdicao, {"VALOR", "DESCONTO", "ACRESCIMO", "OUTRAS_DESPESAS", "VALOR_TOTAL"}}});
    aplica(CdsComprasItens, {{F::Mascara, {"VALOR", "DESCONTO", "ACRESCIMO", "VALOR_TOTAL"}}});
    aplica(CdsTabelaComissao,
           {{F::Mascara, {"FAIXA_INI", "FAIXA_FIM"}}, {F::Fixo, {"COMISSAO"}, "##,##0.00"}});
    aplica(CdsAgenda, {{F::Data, {"DATA"}}, {F::Hora, {"HORA"}}});
    aplica(CdsOS, {{F::Data, {"DATA_OS", "DATA_INICIO", "DATA_FIM"}},
                   {F::Hora, {"HORA_OS", "HORA_INICIO", "HORA_FIM", "TEMPO_GASTO"}},
                   {F::Mascara, {"VALOR_COBRADO", "DESCONTO", "ACRESCIMO", "OUTROS", "VALOR_PAGO"}}});
    aplica(CdsOSHoras, {{F::Data, {"DATA_OS", "DATA_TRAB"}}, {F::Hora, {"HORA_INICIO", "HORA_FIM", "TEMPO_GASTO"}}});
}

// Order matters here: chains come first, then the handlers on their data sets, then the printer
// layer, and only then the first openings. The statements given to LigaCadeia are starting ones,
// which the Dados_ methods replace with their own when they open.
void TDmQuendor::DataModuleCreate() {
    LigaCadeia(QryPedidos, DspPedidos, CdsPedidos, "PEDIDO", {"select * from pedido", "where pedido.id = :pID"});
    LigaCadeia(QryPedidoItens, DspPedidoItens, CdsPedidoItens, "PEDIDO_ITENS",
               {"select pedido_itens.*,pedido.coo,pedido.ccf", "from pedido_itens",
                "inner join pedido on pedido.id = pedido_itens.idpedido", "where pedido_itens.idpedido = :pID"});
    LigaCadeia(QryPedidoFP, DspPedidoFP, CdsPedidoFP, "PEDIDO_FORMAPAG",
               {"select * from pedido_formapag f", "where f.idpedido = :pIDPedido", "order by f.tipo_documento"});
    LigaCadeia(QryPedidoClass, DspPedidoClass, CdsPedidoClass, "CLASSIFICACAO",
               {"select * from classificacao", "where classificacao.tipo_movimento = :pTipo",
                "order by classificacao.descricao"});
    LigaCadeia(QryFormaPag, DspFormaPag, CdsFormaPag, "FORMA_PAGTO",
               {"select * from forma_pagto", "order by forma_pagto.descricao"});
    LigaCadeia(QryContas, DspContas, CdsContas, "CONTAS", {"select * from contas", "where contas.id = :pID"});
    LigaCadeia(QryContasAux, DspContasAux, CdsContasAux, "CONTAS",
               {"select * from contas", "where contas.idpedido = :pID", "and contas.tipo = :pTipo"});
    LigaCadeia(QryCaixa, DspCaixa, CdsCaixa, "CAIXA", {"select * from caixa", "where caixa.data_abertura = :pData"});
    LigaCadeia(QryCaixaMov, DspCaixaMov, CdsCaixaMov, "CAIXA_MOV",
               {"select * from caixa_mov", "where caixa_mov.id_caixa = :pID"});
    LigaCadeia(QryContador, DspContador, CdsContador, "CONTADOR",
               {"select * from contador", "where contador.id = :pID"});
    LigaCadeia(QryConfig, DspConfig, CdsConfig, "CONFIG", {"select * from config", "where config.id_empresa = :pID"});
    LigaCadeia(QryConfigECF, DspConfigECF, CdsConfigECF, "CONFIG_PDV", {"select * from config_pdv"});
    LigaCadeia(QryEmpresa, DspEmpresa, CdsEmpresa, "EMPRESA", {"select * from empresa"});
    LigaCadeia(QryControleDoc, DspControleDoc, CdsControleDoc, "CONTROLEDOCECF",
               {"select * from controledocecf", "where controledocecf.id = :pID"});
    LigaCadeia(QryDadosTecnicos, DspDadosTecnicos, CdsDadosTecnicos, "DADOS_TECNICOS",
               {"select * from dados_tecnicos"});
    // This chain gets no table and no statement; whoever uses it has to supply the SQL first.
    LigaCadeia(QryConsulta, DspConsulta, CdsConsulta, nullptr, {});
    LigaCadeia(QryRegistroA2, DspRegistroA2, CdsRegistroA2, "PAF_REGISTRO_A2",
               {"select * from paf_registro_a2 a", "where a.id = :pID"});

    CdsPedidos.OnNewRecord = [this](db::TDataSet& ds) { CdsPedidosNewRecord(ds); };
    CdsPedidos.BeforePost = [this](db::TDataSet& ds) { CdsPedidosBeforePost(ds); };
    CdsPedidoClass.OnNewRecord = [this](db::TDataSet& ds) { CdsPedidoClassNewRecord(ds); };
    CdsPedidoItens.OnNewRecord = [this](db::TDataSet& ds) { CdsPedidoItensNewRecord(ds); };
    CdsPedidoItens.BeforePost = [this](db::TDataSet& ds) { CdsPedidoItensBeforePost(ds); };
    CdsFormaPag.OnNewRecord = [this](db::TDataSet& ds) { CdsFormaPagNewRecord(ds); };
    CdsPedidoFP.OnNewRecord = [this](db::TDataSet& ds) { CdsPedidoFPNewRecord(ds); };
    CdsPedidoFP.BeforePost = [this](db::TDataSet& ds) { CdsPedidoFPBeforePost(ds); };
    CdsCaixa.OnNewRecord = [this](db::TDataSet& ds) { CdsCaixaNewRecord(ds); };
    CdsCaixaMov.OnNewRecord = [this](db::TDataSet& ds) { CdsCaixaMovNewRecord(ds); };
    CdsEmpresa.OnNewRecord = [this](db::TDataSet& ds) { CdsEmpresaNewRecord(ds); };
    CdsEmpresa.AfterScroll = [this](db::TDataSet& ds) { CdsEmpresaAfterScroll(ds); };
    CdsConfig.OnNewRecord = [this](db::TDataSet& ds) { CdsConfigNewRecord(ds); };
    CdsControleDoc.OnNewRecord = [this](db::TDataSet& ds) { CdsControleDocNewRecord(ds); };
    CdsDadosTecnicos.OnNewRecord = [this](db::TDataSet& ds) { CdsDadosTecnicosNewRecord(ds); };
    // Computed just before the post, the digest is stored in the same save as the values it was
    // made from. A field changed later without a post through this handler would leave the two out
    // of step.
    const auto digesto = [](db::TDataSet& ds) { Campo(ds, "MD5REGISTRO").SetAsString(GeraMD5Registro(ds)); };
    CdsControleDoc.BeforePost = digesto;
    CdsDadosTecnicos.BeforePost = digesto;
    CdsRegistroA2.OnNewRecord = [](db::TDataSet& ds) {
        Campo(ds, "ID").SetAsInteger(GeraID("PAF_REGISTRO_A2"));
        Campo(ds, "DATA_MOVIMENTO").SetAsDateTime(DataAtual());
    };
    CdsRegistroA2.BeforePost = digesto;
    LigaContas();
    LigaReducao();
    LigaRegistros();

    // 1. The in-memory data sets of the fuel items and nozzles.
    CriaDataSetEncerrantes();
    CriaDataSetBicos();
    // 2. The printer layer with the PAF settings (decimals and value mask).
    PAFECF = paf::TFuncoesPAF::CrieInstancia();
    PAFECF->LeArquivoINI();
    // 3. Field formats, from the mask just read.
    ConfiguraFormatos();
    // 4.
    xAtMD5 = false;
    xSolucaoPendentes = false;
    // 5. The document control, open and empty for the printer layer, and the technical data.
    PAFECF->sCdsControleDoc = &CdsControleDoc;
    Dados_DocECF(0);
    PAFECF->sCdsDadosTecnico = &CdsDadosTecnicos;
    Dados_DadosTecnicos();
    // 6.
    const std::string exe = rtl::ExtractFileName(rtl::ApplicationExeName());
    // Only an extension of three letters is cut: "caixa.exe" becomes "caixa", while a name without
    // a dot four places from its end stays whole. The length test comes first so that the index
    // cannot fall below zero.
    NomeAplicacao = exe.size() > 4 && exe[exe.size() - 4] == '.' ? exe.substr(0, exe.size() - 4) : exe;
    LigaCodigos();
}

// The printer layer holds plain pointers to two data sets of this module. They are cleared before
// it is released, so that nothing it does while closing can reach data sets about to be destroyed.
void TDmQuendor::DataModuleDestroy() {
    if (PAFECF) {
        PAFECF->sCdsControleDoc = nullptr;
        PAFECF->sCdsDadosTecnico = nullptr;
        paf::TFuncoesPAF::DestruaInstancia(PAFECF);
    }
    DataSetEncerrantes.reset();
}

// ---------------------------------------------------------------- record digests

bool TDmQuendor::VerificaMD5Registro(int pTipo, int pID, int pID1) {
    // Only kind 4, the technical data, is checked here, and it ignores both ids; the other kinds
    // go to the check by table.
    if (pTipo != 4) return VerificaMD5RegistroTabela(pTipo, pID, pID1);
    // The row is read again first, so the digest is compared with what the database holds and not
    // with changes pending in memory.
    if (!Dados_DadosTecnicos()) return false;
    const std::string gravado = rtl::Trim(Txt(CdsDadosTecnicos, "MD5REGISTRO"));
    // A row without a stored digest counts as failed. Both sides are trimmed so that padding from
    // a fixed-width column does not make them differ.
    return !gravado.empty() && gravado == rtl::Trim(GeraMD5Registro(CdsDadosTecnicos));
}

// ---------------------------------------------------------------- company and configuration

bool TDmQuendor::Dados_Empresa() { return ReabreDataSet(CdsEmpresa, {"select * from empresa"}); }

bool TDmQuendor::Dados_Empresa(int fID) {
    return ReabreDataSet(CdsEmpresa, {"select * from empresa", "where empresa.id = :pID"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(fID); });
}

bool TDmQuendor::Dados_Config(int fID) {
    return ReabreDataSet(CdsConfig, {"select * from config", "where config.id_empresa = :pID"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(fID); });
}

// Keeps CdsConfig on the configuration of the current company, where the defaults of new orders
// and CarregaDadosEmpresa read it.
void TDmQuendor::CdsEmpresaAfterScroll(db::TDataSet& DataSet) {
    // An empty set or a company still being typed leaves CdsConfig as it was, so scroll events
    // raised during an insert do not replace it.
    if (DataSet.IsEmpty() || EmEdicao(DataSet)) return;
    Dados_Config(Int(DataSet, "ID"));
}

void TDmQuendor::CdsEmpresaNewRecord(db::TDataSet& DataSet) {
    const int id = GeraID("EMPRESA");
    Campo(DataSet, "ID").SetAsInteger(id);
    Campo(DataSet, "COD_ASSIN").SetAsInteger(0);
    Campo(DataSet, "CRT").SetAsInteger(0);
    Campo(DataSet, "PERFIL_PAFECF").SetAsString("N");
    // The new company becomes the current one at once, before it is posted, so rows created from
    // now on, its configuration among them, carry its id.
    IdEmpresa = id;
}

void TDmQuendor::CdsConfigNewRecord(db::TDataSet& DataSet) {
    // The key of the row comes from its generator like every other table's.
    Campo(DataSet, "ID").SetAsInteger(GeraID("CONFIG"));
    // The company on screen comes first. IdEmpresa is used only when none is loaded or its id is
    // not positive.
    const int empresa = TemLinha(CdsEmpresa) ? Int(CdsEmpresa, "ID") : 0;
    Campo(DataSet, "ID_EMPRESA").SetAsInteger(empresa > 0 ? empresa : IdEmpresa);
    Campo(DataSet, "CADASTRAR_CHEQUES").SetAsString("N");
    for (const char* n : {"TELAVENDAPADRAO", "TIPO_BUSCA_CLIENTE", "EXIBIR", "TIPO_EMPRESA", "TIPODOC_PADRAO",
                          "TIPO_COMISSAO", "NFE_VERSAODF"})
        Campo(DataSet, n).SetAsInteger(0);
    Campo(DataSet, "TIPO_CALC_PERC").SetAsInteger(1);
    Campo(DataSet, "CONTROLAR_ESTCOMP").SetAsString("N");
    Campo(DataSet, "PED_EDITAR_CLI").SetAsString("S");
    Campo(DataSet, "ATUALIZAR_PRECO").SetAsString("S");
    Texto(DataSet,
          {"COMISSAO_INTEGRAL_SEG", "COMISSAO_INTEGRAL_TER", "COMISSAO_INTEGRAL_QUA", "COMISSAO_INTEGRAL_QUI",
           "COMISSAO_INTEGRAL_SEX", "COMISSAO_INTEGRAL_SAB", "COMISSAO_INTEGRAL_DOM"},
          "F");
}

// Copies the current CdsConfig row into plain members that the rest of the program reads, so it
// has to run again after the configuration changes or another company is chosen. Without a row the
// copied settings go back to 0 or empty text, so none of them survives from the company before. An
// empty EstoqueNegativo or PermitirValorNegativo switches its check off, because the item handler
// acts only on "N".
void TDmQuendor::CarregaDadosEmpresa() {
    const bool tem = TemLinha(CdsConfig);
    auto i = [&](const char* n) { return tem ? Int(CdsConfig, n) : 0; };
    auto t = [&](const char* n) { return tem ? Txt(CdsConfig, n) : std::string(); };
    TipoEmpresa = i("TIPO_EMPRESA");
    TipoComissao = i("TIPO_COMISSAO");
    MargemLucro = tem ? Num(CdsConfig, "MARGEM_LUCRO") : 0.0;
    TipoCalcPerc = i("TIPO_CALC_PERC");
    PermitirValorNegativo = t("PERMITIRVALORNEGATIVO");
    EstoqueNegativo = t("ESTOQUE_NEGATICO");
    NumPedSeq = t("NUMPED_SEQ");
    AtualizarPreco = t("ATUALIZAR_PRECO");
    ControlarEstComp = t("CONTROLAR_ESTCOMP");
    VerificaGTIN = t("VERIFICA_GTIN");
    GerarGTIN = t("GERAR_GTIN");

    sGerencal_NFCe = t("GERENCIAL_NFCE");
    sPostoAutomatico = t("ABRE_POSTO_AUTO");
    sIDClassCompra = i("ID_CLASS_COMPRA");
    sIDFPCompra = i("ID_FP_COMPRA");
    sFormas = i("NFE_FORMA_EMISS");
    sVersaoDF = i("NFE_VERSAODF");
    sLogoMarca = t("NFE_PATH_LOGOMARCA");
    sSalvaArq = t("NFE_SALVAR_ARQ") == "T";
    // A relative folder is the program's, never the working folder it was started from.
    sPathArq = t("NFE_PATH_ARQUIVO");
    // "notas/xml" becomes the program folder followed by "notas/xml", "/dados/xml" stays as it is,
    // and a blank setting stays blank instead of turning into the program folder itself.
    if (!rtl::Trim(sPathArq).empty() && rtl::Trim(sPathArq)[0] != '/')
        sPathArq = rtl::IncludeTrailingPathDelimiter(rtl::ApplicationPath()) + rtl::Trim(sPathArq);
    sSenha = t("NFE_SENHA_CERTF");
    sSerial = t("NFE_SERIE_CERTF");
    sUFWS = t("NFE_WS_UF");
    sUFWSAux = t("NFE_WS_UF_AUX");
    sAmbiente = i("NFE_WS_AMBIENTE");
    sHost = t("NFE_WS_HOST");
    sPorta = t("NFE_WS_PORTA");
    sUsuario = t("NFE_WS_USUARIO");
    sSenhaWS = t("NFE_WS_SENHA");
    sWSVisualizar = t("NFE_WS_VISUALIZAR");
    sToken = t("NFE_TOKEN");
    sIDToken = t("NFE_IDTOKEN");
    sUsarWSAux = t("NFE_USAR_AUX_NFCE");
    sVisualizaDanfe = t("NFE_DANFE_PREVIEW");
    sClonarProdutos = t("CLONAR_PRODUTO");

    Dados_DadosTecnicos();
    if (Dados_Contador()) sCNPJContador = Txt(CdsContador, "CNPJ");
}

bool TDmQuendor::Dados_Contador() { return ReabreDataSet(CdsContador, {"select * from contador"}); }

bool TDmQuendor::Dados_Contador(int pID) {
    return ReabreDataSet(CdsContador, {"select * from contador", "where contador.id = :pID"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(pID); });
}

// ---------------------------------------------------------------- orders

bool TDmQuendor::Dados_Pedido(int fID, int pCOO) {
    // pCOO is a switch and not a number to look for: with 1, fID is taken as the coupon number,
    // with any other value as the order id. Both cases use the same parameter name, so the binding
    // does not change.
    return ReabreDataSet(CdsPedidos,
                         {"select * from pedido", pCOO == 1 ? "where pedido.coo = :pID" : "where pedido.id = :pID"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(fID); });
}

namespace {
// The period, kind and till conditions shared by the order and item openers.
void CondicoesPeriodo(std::vector<std::string>& sql, const std::string& pCaixa, int pTipo, bool ApenasConfirmados) {
    // The period ends at the end of its last day: an order of that day at any hour is in it.
    sql.push_back("and pedido.data_entrega >= :pDatai");
    sql.push_back("and pedido.data_entrega < :pDepois");
    // Only kind 0 is narrowed to orders that have a coupon number and are not model 65; for other
    // kinds ApenasConfirmados has no effect. In SQL a null model also fails the <> test, so an
    // order without a model is left out as well.
    if (pTipo == 0) {
        if (ApenasConfirmados) sql.push_back("and pedido.confirmada = 'S'");
        sql.push_back("and pedido.coo > 0");
        sql.push_back("and pedido.modelo <> '65'");
    }
    if (!pCaixa.empty()) sql.push_back("and pedido.caixa = :pCaixa");
}
void ParametrosPeriodo(db::TSQLQuery& q, rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pCaixa) {
    q.ParamByName("pDatai").SetAsDateTime(rtl::DateOf(pDatai));
    // Dropping the hour and adding one day gives the first moment outside the period: for an end
    // of 31/03 at any hour the limit is 01/04 at 00:00, and an order of 31/03 at 18:40 is still
    // found.
    q.ParamByName("pDepois").SetAsDateTime(rtl::DateOf(pDataf) + 1);
    // This has to be the same test as in CondicoesPeriodo, since the parameter exists only when
    // its condition was added.
    if (!pCaixa.empty()) q.ParamByName("pCaixa").SetAsString(pCaixa);
}
}  // namespace

bool TDmQuendor::Dados_Pedido(rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pCaixa, int pTipo,
                              bool ApenasConfirmados) {
    // The condition that is always true lets each shared condition start with "and", whether or
    // not others come before it.
    std::vector<std::string> sql = {"select * from pedido", "where 1 = 1"};
    CondicoesPeriodo(sql, pCaixa, pTipo, ApenasConfirmados);
    sql.push_back("order by pedido.pedido_num");
    return ReabreDataSet(CdsPedidos, sql, [&](db::TSQLQuery& q) { ParametrosPeriodo(q, pDatai, pDataf, pCaixa); });
}

// A non-zero fID wins over fTipo. With fID 0, a type from 0 up selects that movement type and a
// negative one lists every class. Lista counts only together with a type.
bool TDmQuendor::Dados_PedidoClassificacao(int fTipo, int fID, bool Lista) {
    std::vector<std::string> sql = {"select * from classificacao"};
    if (fID != 0) {
        sql.push_back("where classificacao.id = :pID");
    } else if (fTipo >= 0) {
        sql.push_back("where classificacao.tipo_movimento = :pTipo");
        if (Lista) sql.push_back("and classificacao.exibe_lista = 'S'");
    }
    sql.push_back("order by classificacao.descricao");
    return ReabreDataSet(CdsPedidoClass, sql, [&](db::TSQLQuery& q) {
        // The same tests as above decide which parameter is bound, because the statement holds at
        // most one of the two.
        if (fID != 0)
            q.ParamByName("pID").SetAsInteger(fID);
        else if (fTipo >= 0)
            q.ParamByName("pTipo").SetAsInteger(fTipo);
    });
}

void TDmQuendor::CdsPedidosNewRecord(db::TDataSet& DataSet) {
    // The closed month is tested before an id is drawn, and the abort stops the insert, so a
    // refused order uses up no number.
    if (VerificaFechamentoEstoque(DataAtual())) Recusa("Não é permitido movimentação de pedidos para o mes fechado!!!");
    const int id = GeraID("PEDIDO");
    Campo(DataSet, "ID").SetAsInteger(id);
    // With sequential numbering the number is the id itself filled up to ten digits, so 57 gives
    // 0000000057. Otherwise the user types it, and InformaNumped writes into this same row, which
    // is still being inserted. Its result is not needed here, because a cancelled question leaves
    // the number blank and the order goes on.
    if (NumPedSeq == "S")
        Campo(DataSet, "PEDIDO_NUM").SetAsString(ZerosEsquerda(rtl::IntToStr(id), 10));
    else
        InformaNumped();
    Campo(DataSet, "DATA_PEDIDO").SetAsDateTime(DataAtual());
    Campo(DataSet, "HORA_PEDIDO").SetAsDateTime(HoraAtual());
    Campo(DataSet, "IDEMPRESA").SetAsInteger(IdEmpresa);
    Zera(DataSet, {"VALOR", "VALOR_REAL", "DESCONTO", "ACRESCIMO", "OUTRAS_DESPESAS", "VALOR_TOTAL", "MARGEM_VENDA"});
    // Without a configuration row the defaults are 0. A customer of 0 still passes
    // CdsPedidosBeforePost, which refuses only a null or negative one.
    const bool config = TemLinha(CdsConfig);
    auto cfg = [&](const char* n) { return config ? Int(CdsConfig, n) : 0; };
    Campo(DataSet, "TIPODOC").SetAsInteger(cfg("TIPODOC_PADRAO"));
    Campo(DataSet, "IDCLIENTE").SetAsInteger(cfg("CLIENTE_PADRAO"));
    Campo(DataSet, "ID_VENDEDOR").SetAsInteger(cfg("VENDEDOR_PADRAO"));
    // A non-zero TipoEmissor means NFC-e, which has its own default class; the class in turn
    // decides the model and nature of operation when the order is posted.
    Campo(DataSet, "ID_CLASSIFICACAO")
        .SetAsInteger(TipoEmissor != 0 ? cfg("CLASSIFICA_NFCE") : cfg("CLASSIFICA_PADRAO"));
    Campo(DataSet, "ID_FORMAPAG").SetAsInteger(cfg("FORMAPAG_PADRAO"));
    Texto(DataSet, {"CONFIRMADA", "ENTREGUE", "CANCELADO", "DAV", "ABASTECIMENTO", "DEVOLUCAO", "NOTAMANUAL"}, "N");
    for (const char* n : {"DAV_IMPRESSO", "ID_MESA", "CER", "STATUS_ABASTEC", "COO", "CCF", "GNF"})
        Campo(DataSet, n).SetAsInteger(0);
    Campo(DataSet, "VALOR_CARGA_TRIB").SetAsFloat(0);
    // Item numbers start again with each new order, so its first item gets number 1 from
    // CdsPedidoItensNewRecord.
    sNumItem = 0;
}

// Asks until the user gives a free number or cancels. True means that the number was set on a new
// order or saved on a stored one; false covers a cancelled question, an error and a failed save.
bool TDmQuendor::InformaNumped() {
    for (;;) {
        std::string numero;
        if (!ui::InputQuery("Número do Pedido", "Informe o Numero do Pedido", numero)) {
            // Cancelling is silent when the order already has a number; otherwise the user is told
            // that one is needed.
            if (CdsPedidos.Active() && !rtl::Trim(Txt(CdsPedidos, "PEDIDO_NUM")).empty()) return false;
            Aviso("Será necessário informar o número do pedido para inserir dados!!!");
            return false;
        }
        try {
            // Filled up to six digits before the search, so that 12 and 000012 are recognised as
            // the same order number.
            numero = ZerosEsquerda(numero, 6);
            if (VerificaNumeroPedido(numero)) {
                Aviso("Pedido já cadastrado no aplicativo. verifique!!!");
                continue;
            }
            // A new order being filled in is saved by its own caller, once its
            // defaults are in place; an order already stored is saved here.
            const bool novo = CdsPedidos.State() == db::TDataSetState::dsInsert;
            if (!EmEdicao(CdsPedidos)) CdsPedidos.Edit();
            Campo(CdsPedidos, "PEDIDO_NUM").SetAsString(numero);
            return novo || GravaDataSet(CdsPedidos);
        } catch (const std::exception&) {
            ui::MessageDlg("Erro ao informar o número do pedido", ui::TMsgDlgType::mtError, ui::mbOK);
            return false;
        }
    }
}

void TDmQuendor::CdsPedidosBeforePost(db::TDataSet& DataSet) {
    // With xAtMD5 set, a stored order is only signed again: it is not checked, gets no document
    // number and keeps its synchronised mark.
    if (!xAtMD5) {
        if (Num(DataSet, "DESCONTO") < 0 || Num(DataSet, "ACRESCIMO") < 0 || Num(DataSet, "VALOR") < 0)
            Recusa("Não é permitido valores negativos!!!");
        // The classes are read only when none are loaded. The Locate that follows also moves the
        // current class row, which the steps below use.
        if (!CdsPedidoClass.Active()) Dados_PedidoClassificacao(1, 0, false);
        if (CdsPedidoClass.Locate("ID", db::TValue{int64_t{Int(DataSet, "ID_CLASSIFICACAO")}})) {
            Campo(DataSet, "NATOP").SetAsString(Txt(CdsPedidoClass, "NATOP"));
            Campo(DataSet, "MODELO").SetAsString(Txt(CdsPedidoClass, "MODELO"));
            Campo(DataSet, "TIPO_PEDIDO").SetValue(Campo(CdsPedidoClass, "TIPO").Value());
        } else {
            Campo(DataSet, "NATOP").SetAsString("VENDA DE MERCADORIAS");
        }
        const bool classe = TemLinha(CdsPedidoClass);
        const int tipo = classe ? Int(CdsPedidoClass, "TIPO") : 0;
        if (classe && !rtl::Trim(Txt(CdsPedidoClass, "DEVOLUCAO")).empty())
            Campo(DataSet, "DEVOLUCAO").SetAsString(Txt(CdsPedidoClass, "DEVOLUCAO"));
        // The default customer stands for an unidentified buyer, which an order of type 3 may not
        // have. The test needs the configuration row and is skipped without it.
        if (tipo == 3 && TemLinha(CdsConfig) && Int(DataSet, "IDCLIENTE") == Int(CdsConfig, "CLIENTE_PADRAO"))
            Recusa("Não é permitido DAV com cliente padrão!!!");
        if (Num(DataSet, "DESCONTO") < 0 || Num(DataSet, "ACRESCIMO") < 0)
            Recusa("Não é permitido valores negativos!!!");
        // 0 is accepted, since it is what a new order gets when no default customer is configured.
        if (Campo(DataSet, "IDCLIENTE").IsNull() || Int(DataSet, "IDCLIENTE") < 0)
            Recusa("É necessário informar o cliente!!!");
        // The tax totals are summed from the items stored in the database, so items must be saved
        // before the order for their values to count. The names below follow the order of the
        // arguments, and a change to one list has to be made in the other.
        double v[12] = {};
        if (RetornaValoresTributarios(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                                      Int(DataSet, "ID"))) {
            const char* nomes[12] = {"BASE_ICMS", "VALOR_ICMS", "BASE_ICMS_ST", "VALOR_ICMS_ST",
                                     "BASE_PIS",  "VALOR_PIS",  "BASE_COFINS",  "VALOR_COFINS",
                                     "BASE_IPI",  "VALOR_IPI",  "BASE_ISS",     "VALOR_ISS"};
            for (int k = 0; k < 12; ++k) Campo(DataSet, nomes[k]).SetAsFloat(v[k]);
        }
        // Order and DAV numbers may change only while the order is unconfirmed and has no coupon
        // number; after either, they stay as issued.
        const bool semCupom = Txt(DataSet, "CONFIRMADA") == "N" && Int(DataSet, "COO") == 0;
        const std::string numpv = rtl::Trim(Txt(DataSet, "NUMPV"));
        if (tipo != 2 && !numpv.empty() && semCupom) Campo(DataSet, "NUMPV").SetAsString("");
        // A number is drawn only when there is none yet, so saving the order again keeps the one
        // it has. An order whose class leaves type 2 loses it in the step above.
        if (tipo == 2 && numpv.empty() && semCupom)
            Campo(DataSet, "NUMPV").SetAsString(ZerosEsquerda(rtl::IntToStr(GeraID("NUMPV")), 10));
        const std::string dav = Txt(DataSet, "DAV");
        // An order saved as type 3 gets DAV "S" and a number; changed to type 0 it goes back to
        // "N" with the number cleared; changed to type 3 again it draws a new one.
        if (tipo != 3 && tipo != 4 && dav == "S" && semCupom) {
            Campo(DataSet, "DAV").SetAsString("N");
            Campo(DataSet, "NUMDAV").SetAsString("");
        }
        if ((tipo == 3 || tipo == 4) && dav == "N" && semCupom) {
            Campo(DataSet, "DAV").SetAsString("S");
            Campo(DataSet, "NUMDAV").SetAsString(ZerosEsquerda(rtl::IntToStr(GeraID("NUMDAV")), 10));
        }
        // Any ordinary save marks the order as not yet synchronised, whatever was changed.
        Campo(DataSet, "SINCRONIZADO").SetAsString("N");
    }
    // Last on purpose: the steps above still change fields of the row, and the digest has to be
    // made from their final values.
    Campo(DataSet, "MD5REGISTRO").SetAsString(GeraMD5Registro(DataSet));
}

void TDmQuendor::CdsPedidoClassNewRecord(db::TDataSet& DataSet) {
    Campo(DataSet, "ID").SetAsInteger(GeraID("CLASSIFICACAO"));
    Campo(DataSet, "TIPO_MOVIMENTO").SetAsInteger(0);
}

bool TDmQuendor::RetornaValoresTributarios(double& abase_icms, double& avalor_icms, double& abase_icms_st,
                                           double& avalor_icms_st, double& abase_pis, double& avalor_pis,
                                           double& abase_cofins, double& avalor_cofins, double& abase_ipi,
                                           double& avalor_ipi, double& abase_iss, double& avalor_iss, int pID) {
    // The outputs are listed in the order of the columns in the select, because the loop at the
    // end matches them by position. All are zeroed before the query, so a failure leaves no old
    // values in the caller's variables.
    double* saidas[12] = {&abase_icms,   &avalor_icms,   &abase_icms_st, &avalor_icms_st, &abase_pis, &avalor_pis,
                          &abase_cofins, &avalor_cofins, &abase_ipi,     &avalor_ipi,     &abase_iss, &avalor_iss};
    for (double* s : saidas) *s = 0;
    TConsulta c({"select sum(i.base_icms),sum(i.valor_icms),sum(i.base_icms_st),sum(i.valor_icms_st),",
                 "sum(i.base_pis),sum(i.valor_pis),sum(i.base_cofins),sum(i.valor_cofins),",
                 "sum(i.base_ipi),sum(i.valor_ipi),sum(i.base_iss),sum(i.valor_iss)", "from pedido_itens i",
                 "where i.idpedido = :pID"});
    c.P("pID").SetAsInteger(pID);
    c.q.Open();
    // A sum without grouping gives one row even for an order with no items. Such an order
    // therefore returns true, and its null sums become 0.
    if (c.q.IsEmpty()) return false;
    for (int k = 0; k < 12; ++k) *saidas[k] = c.q.Fields(k).IsNull() ? 0.0 : c.q.Fields(k).AsFloat();
    return true;
}

// Opens the fiscal coupon when the till works with a printer, then writes the document's counters,
// date and buyer into the order and saves it. A busy printer gives a warning and false, while a
// failed check or a coupon that cannot be opened leaves by Abort. With NFC-e no printer coupon is
// opened and only the counters are taken.
bool TDmQuendor::IncluirCupomExecute(std::string& Mensagem, bool pDAV, bool pPV) {
    ecf::TBrioECF* ecf = paf::DmBrio ? paf::DmBrio->BrioECF1.get() : nullptr;
    // Without a printer component the state counts as not initialised, which coupon mode refuses
    // further down.
    auto estado = [&] { return ecf ? ecf->Estado() : ecf::estNaoInicializada; };
    // 1. An order holding a fuel dispensing has its coupon opened elsewhere.
    if (!pDAV && !pPV && TemLinha(CdsPedidos) && Int(CdsPedidos, "ID_MESA") < 1 &&
        Txt(CdsPedidos, "ABASTECIMENTO") == "S") {
        // For such an order this method leaves the order row untouched and only makes sure, in
        // coupon mode, that no sale is open on the printer.
        if (TipoEmissor != 0) return true;
        if (estado() == ecf::estVenda) {
            Aviso("Verifique a existencia de cupom fiscal em aberto!");
            return false;
        }
        return true;
    }
    if (TipoEmissor != 0) {
        // 2. NFC-e mode.
        PAFECF->CapturaContadoresECF(1);
    } else {
        // 3. Coupon mode.
        if (!PAFECF->VerificacoesPAFECF(Mensagem)) {
            ui::ShowMessage(Mensagem);
            PAFECF->sControleECFAtivo = 2;
            rtl::Abort();
        }
        // A buyer without any digit in the CPF gets a filler of eleven ones before the coupon is
        // opened.
        if (SomenteNumeros(ClienteCupom.CPF).empty()) ClienteCupom.CPF = "11111111111";
        ecf::TBrioECFEstado atual = estado();
        // A management report still open would block the coupon, so it is closed first. The state
        // is then asked again after half a second, since the value read before would still say
        // that a report is open.
        if (atual == ecf::estRelatorio) {
            PAFECF->FechaRelatorioGerencial(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            atual = estado();
        }
        // Anything other than a free printer is refused here, before a coupon is opened or the
        // order row is touched.
        if (atual != ecf::estLivre) {
            Aviso("Impressora já esta em estado de venda. Verifique!");
            return false;
        }
        if (!PAFECF->AbreCupomFiscal()) {
            Mensagem = "Erro ao comunicar com o ECF!";
            rtl::Abort();
        }
        PAFECF->GravaDadosDocECF("RV", 0);
    }
    // 4. to 11.
    PAFECF->CapturaContadoresECF(TipoEmissor);
    // Loads the configured default class, or the classes of movement type 0 when none is
    // configured, for the before-post handler of the order to search.
    Dados_PedidoClassificacao(0, TemLinha(CdsConfig) ? Int(CdsConfig, "CLASSIFICA_PADRAO") : 0, false);
    // Opening order 0 only gives an empty set to append to. When an order is already loaded, the
    // coupon is attached to it instead of starting a new one.
    if (!CdsPedidos.Active()) Dados_Pedido(0, 0);
    if (CdsPedidos.IsEmpty())
        CdsPedidos.Append();
    else if (!EmEdicao(CdsPedidos))
        CdsPedidos.Edit();
    // The counters were taken after the coupon was opened, so they are the ones of this document.
    // Items and payment lines later copy them from this row, so it has to hold them before any of
    // those is added.
    Campo(CdsPedidos, "COO").SetAsInteger(PAFECF->gCOO);
    Campo(CdsPedidos, "CCF").SetAsInteger(PAFECF->gCCF);
    Campo(CdsPedidos, "GNF").SetAsInteger(PAFECF->gGNF);
    Campo(CdsPedidos, "CAIXA").SetAsString(PAFECF->gCaixa);
    Campo(CdsPedidos, "NUMSERIEECF").SetAsString(ecf ? ecf->NumSerie() : std::string());
    // NFC-e has no printer to give the time, so the computer's clock is used; a coupon takes the
    // date and hour kept for the printer's document.
    if (TipoEmissor != 0) {
        const rtl::TDateTime agora = rtl::Now();
        Campo(CdsPedidos, "DATA_ENTREGA").SetAsDateTime(rtl::DateOf(agora));
        Campo(CdsPedidos, "HORA_ENTREGA").SetAsDateTime(agora);
    } else {
        Campo(CdsPedidos, "DATA_ENTREGA").SetAsDateTime(DataDocumentoECF);
        Campo(CdsPedidos, "HORA_ENTREGA").SetAsDateTime(HoraDocumentoECF);
    }
    Campo(CdsPedidos, "DAV").SetAsString(pDAV ? "S" : "N");
    // Buyer and delivery data are copied only when the id belongs to a stored contact; otherwise
    // the order keeps the customer and address it had. The copied CPF includes the filler set
    // above when the buyer gave none.
    if (ContatoExiste(ClienteCupom.ID)) {
        const TClienteCupom& c = ClienteCupom;
        Campo(CdsPedidos, "IDCLIENTE").SetAsInteger(c.ID);
        const std::pair<const char*, const std::string*> copia[] = {{"CLIENTE", &c.Cliente},
                                                                    {"END_ENTREGA", &c.Endereco},
                                                                    {"NUM_END_ENTREGA", &c.Numero},
                                                                    {"COMPL_END_ENTREGA", &c.Complemento},
                                                                    {"BAIRRO_END_ENTREGA", &c.Bairro},
                                                                    {"CID_END_ENTREGA", &c.Cidade},
                                                                    {"UF_END_ENTREGA", &c.UF},
                                                                    {"CEP_END_ENTREGA", &c.Cep},
                                                                    {"CNPJCPF", &c.CPF},
                                                                    {"INSCEST", &c.Identidade},
                                                                    {"PLACA_VEIC", &c.Placa},
                                                                    {"ODOMETRO", &c.Odometro}};
        for (const auto& [campo, valor] : copia) Campo(CdsPedidos, campo).SetAsString(*valor);
    }
    return GravaDataSet(CdsPedidos);
}

bool TDmQuendor::ContatoExiste(int pID) {
    // Contact ids start at 1: an unidentified buyer (ID 0) has no contact row.
    if (pID <= 0) return false;
    TConsulta c({"select contato.id from contato", "where contato.id = :pID"});
    c.P("pID").SetAsInteger(pID);
    c.q.Open();
    return !c.q.IsEmpty();
}

// ---------------------------------------------------------------- items

bool TDmQuendor::Dados_PedidoItens(int fID) {
    return ReabreDataSet(
        CdsPedidoItens,
        {"select pedido_itens.*,pedido.coo,pedido.ccf", "from pedido_itens",
         "inner join pedido on pedido.id = pedido_itens.idpedido", "where pedido_itens.idpedido = :pID"},
        [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(fID); });
}

bool TDmQuendor::Dados_PedidoItens(rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pCaixa, int pTipo,
                                   bool ApenasConfirmados) {
    std::vector<std::string> sql = {"select pedido_itens.*,pedido.coo,pedido.ccf", "from pedido, pedido_itens",
                                    "where pedido.id = pedido_itens.idpedido"};
    // Using the same conditions as the period opener of the orders makes both lists cover the same
    // orders.
    CondicoesPeriodo(sql, pCaixa, pTipo, ApenasConfirmados);
    sql.push_back("order by pedido.pedido_num");
    return ReabreDataSet(CdsPedidoItens, sql, [&](db::TSQLQuery& q) { ParametrosPeriodo(q, pDatai, pDataf, pCaixa); });
}

bool TDmQuendor::VerificaDadosProduto() {
    db::TClientDataSet& p = DmProdutos->CdsProdutos;
    // With no product loaded there is nothing to complain about, so the answer is true; the caller
    // has to find out by itself that the product is missing.
    if (!TemLinha(p)) return true;
    bool resultado = true;
    if (Campo(p, "TRIBUTACAO").IsNull()) {
        Aviso("Produto sem classificação. Verifique!!!");
        resultado = false;
    }
    const int trib = Int(p, "TRIBUTACAO");
    // Kinds 2 and 4 are the ones CodigoAliquotaECF turns into a printed rate, so they need one
    // above 0. The null test matters because a missing kind has already been reported above.
    if (!Campo(p, "TRIBUTACAO").IsNull() && (trib == 2 || trib == 4) && Num(p, "ALIQUOTA_ICMS") <= 0) {
        Aviso("É necessário cadastrar a aliquota do produto!!!");
        resultado = false;
    }
    if (Num(p, "PRECO_VENDA") <= 0) {
        Aviso("Produto sem preço de venda. Verifique!!!");
        return false;
    }
    return resultado;
}

// Adds the product now in DmProdutos->CdsProdutos to the current order and saves it; totals,
// checks and taxes are left to the new-record and before-post handlers. When it returns false,
// sItemRecusadoAvisado tells the caller whether the user has already been told why.
bool TDmQuendor::InsereItemCupom(double pQuant, double pAcres, double pDesc, bool pPercentual) {
    sItemRecusadoAvisado = false;
    try {
        db::TClientDataSet& p = DmProdutos->CdsProdutos;
        const double preco = Num(p, "PRECO_VENDA");
        const double desconto = pPercentual ? pDesc * preco / 100 : pDesc;
        const double acrescimo = pPercentual ? pAcres * preco / 100 : pAcres;
        // The discount must stay below the line's price: with 2 units at 5.00, a discount of 9.99
        // passes and 10.00 is refused. A product with price 0 is refused here too, even without a
        // discount.
        if (!(desconto < preco * pQuant)) {
            ui::ShowMessage("O desconto deve ser menor que o preço total!");
            sItemRecusadoAvisado = true;
            return false;
        }
        // Unlike the discount, a surcharge may equal the line's price; only more than that is
        // refused.
        if (acrescimo > preco * pQuant) {
            ui::ShowMessage("O acrescimo não pode exceder à 100% do total!");
            sItemRecusadoAvisado = true;
            return false;
        }
        const int decimais = PAFECF->gDecimais;
        // Order 0 has no items, so this just opens an empty set for the append.
        if (!CdsPedidoItens.Active()) Dados_PedidoItens(0);
        // The product row just read for this item is the one the row's checks and taxes use.
        FProdutoDoItem = Int(p, "ID");
        // The destructor forgets the product on each way out, exceptions included. Left set, it
        // would let a later edit of an item with the same product skip the fresh reading in
        // CdsPedidoItensBeforePost.
        struct Esquece {
            int& id;
            ~Esquece() { id = 0; }
        } esquece{FProdutoDoItem};
        // Append runs CdsPedidoItensNewRecord, which has already counted the item, so each failing
        // path below must take one off sNumItem again.
        CdsPedidoItens.Append();
        Campo(CdsPedidoItens, "IDPRODUTO").SetAsInteger(Int(p, "ID"));
        Campo(CdsPedidoItens, "QUANTIDADE").SetAsFloat(pQuant);
        // Price, discount and surcharge are cut to the printer's decimals before they are stored,
        // so the saved line and the one RegistraItemECF prints start from the same price.
        Campo(CdsPedidoItens, "VALOR").SetAsFloat(Trunca(decimais, preco));
        Campo(CdsPedidoItens, "DESCONTO").SetAsFloat(Trunca(decimais, desconto));
        Campo(CdsPedidoItens, "ACRESCIMO").SetAsFloat(Trunca(decimais, acrescimo));
        Campo(CdsPedidoItens, "EAN13").SetAsString(Txt(p, "EAN13"));
        Campo(CdsPedidoItens, "DESCRICAO").SetAsString(rtl::LeftStr(Txt(p, "DESCRICAO"), 50));
        const TAbastecimento a = AbastecimentoAtual;
        // An id above 0 means that a fuel dispensing is waiting to be sold; its own unit price
        // then replaces the one of the product.
        const bool combustivel = a.ID > 0;
        if (combustivel) {
            Campo(CdsPedidoItens, "ID_ABASTECIMENTO").SetAsInteger(a.ID);
            Campo(CdsPedidoItens, "VALOR").SetAsFloat(a.Preco_Unit);
            Campo(CdsPedidoItens, "VALOR_TOTAL").SetAsFloat(a.Valor_Total);
            Campo(CdsPedidoItens, "ID_BICO").SetAsInteger(a.ID_Bico);
            Campo(CdsPedidoItens, "ID_BOMBA").SetAsInteger(a.ID_Bomba);
            Campo(CdsPedidoItens, "ID_TANQUE").SetAsInteger(a.ID_Tanque);
            // The opening meter reading is worked out backwards: a closing reading of 10520.5
            // after 20.5 litres gives 10500.
            Campo(CdsPedidoItens, "EI").SetAsFloat(a.Encerrante - a.Litros);
            Campo(CdsPedidoItens, "EF").SetAsFloat(a.Encerrante);
        }
        // A refused or failed save keeps nothing: the row leaves the data set
        // and its number is given back, and the dispensing stays unsold.
        if (!GravaDataSet(CdsPedidoItens)) {
            CdsPedidoItens.CancelUpdates();
            if (sNumItem > 0) --sNumItem;
            return false;
        }
        if (combustivel) {
            // The dispensing is marked only once its item is stored, so a refused item leaves it
            // free to be sold again. Without the fuel module there is no status to change.
            if (DmPosto)
                DmPosto->AlteraStatusAbastecimento(a.ID, 4, Int(CdsPedidos, "COO"), "",
                                                   Campo(CdsPedidos, "DATA_ENTREGA").AsDateTime(),
                                                   Campo(CdsPedidos, "HORA_ENTREGA").AsDateTime());
            // This mark is what makes IncluirCupomExecute treat the order as one holding a
            // dispensing.
            if (!EmEdicao(CdsPedidos)) CdsPedidos.Edit();
            Campo(CdsPedidos, "ABASTECIMENTO").SetAsString("S");
            if (!GravaDataSet(CdsPedidos)) return false;
        }
        // Cleared only after success: the next item must not be tied to the same dispensing, while
        // a refused one stays pending for another try.
        AbastecimentoAtual = TAbastecimento{};
        return true;
    } catch (const std::exception&) {
        // An exception raised before the row was posted leaves it in insert state; it is cancelled
        // and its item number given back, so that the numbering keeps no gap.
        if (CdsPedidoItens.Active() && CdsPedidoItens.State() == db::TDataSetState::dsInsert) {
            CdsPedidoItens.Cancel();
            if (sNumItem > 0) --sNumItem;
        }
        return false;
    }
}

void TDmQuendor::CdsPedidoItensNewRecord(db::TDataSet& DataSet) {
    // Counted when the row is created and not when it is saved, so whoever drops the row has to
    // take the number back, as InsereItemCupom does.
    ++sNumItem;
    // Each item is a commit of its own: its id comes from a block of the generator, so the generator's
    // page is not written again with every item (the ids still rise with the item numbers).
    Campo(DataSet, "ID").SetAsInteger(GeraIDEmBloco("PEDIDO_ITENS"));
    // The item belongs to the order that is current at this moment; with none loaded it gets order
    // 0.
    Campo(DataSet, "IDPEDIDO").SetAsInteger(TemLinha(CdsPedidos) ? Int(CdsPedidos, "ID") : 0);
    Zera(DataSet, {"VALOR", "VALOR_REAL", "DESCONTO", "ACRESCIMO", "VALOR_TOTAL", "VALOR_REENBOLSO", "VALOR_SUBSIDIO"});
    Campo(DataSet, "CANCELADO").SetAsString("N");
    Campo(DataSet, "NUM_ITEM").SetAsInteger(sNumItem);
}

// Checks the item, makes sure that its product is loaded, works out margin, total and taxes, and
// copies the document's numbers from the order before signing the row. As with orders, xAtMD5
// leaves only the signing.
void TDmQuendor::CdsPedidoItensBeforePost(db::TDataSet& DataSet) {
    if (!xAtMD5) {
        const double valor = Num(DataSet, "VALOR");
        const double quant = Num(DataSet, "QUANTIDADE");
        const double desconto = Num(DataSet, "DESCONTO");
        const double acrescimo = Num(DataSet, "ACRESCIMO");
        // Price and quantity must be above 0, while a discount or surcharge of 0 is normal. The
        // division by the price further down relies on this.
        if (desconto < 0 || acrescimo < 0 || valor <= 0 || quant <= 0) Recusa("Não é permitido valores negativos!!!");
        const int idProduto = Int(DataSet, "IDPRODUTO");
        // Stock is checked only when the setting is exactly "N", and xSolucaoPendentes suspends
        // the check.
        if (EstoqueNegativo == "N" && !xSolucaoPendentes && !VerificaEstoqueSuficiente(idProduto, quant))
            Recusa("O produto não pode fica com estoque negativo. Verifique!!!");
        if (idProduto == 0) Recusa("É necessário selecionar o produto!!!");
        // An order of type 0 and model 55 takes its tax codes and rates from the product's row for
        // the customer's state, not from the product itself. Without such a row the item is
        // refused, since there would be nothing to compute from.
        const bool nfe =
            TemLinha(CdsPedidos) && Int(CdsPedidos, "TIPO_PEDIDO") == 0 && rtl::Trim(Txt(CdsPedidos, "MODELO")) == "55";
        if (nfe && !DmProdutos->Dados_Produto_Aliquota(idProduto, Txt(CdsPedidos, "UF_END_ENTREGA")))
            Recusa("É necessário cadastrar a aliquota do produto para o estado do cliente!!!");
        db::TClientDataSet& p = DmProdutos->CdsProdutos;
        // The reading is skipped only when InsereItemCupom has just loaded this very product. In
        // all other cases the product is looked up again, which also moves CdsProdutos for whoever
        // else is using it.
        if (FProdutoDoItem == 0 || FProdutoDoItem != idProduto || !TemLinha(p) || Int(p, "ID") != idProduto)
            DmProdutos->Dados_Produto(idProduto);
        const double compra = Num(p, "PRECO_COMPRA");
        if (PermitirValorNegativo == "N" && compra > valor)
            Recusa("O Preco de Venda não pode ser menor que preço de compra!!!");
        // When the price differs from VALOR_REAL the margin is worked out on the sale price: cost
        // 6.00 and price 10.00 give 40. When they are equal, the margin registered for the product
        // is taken. New rows start with VALOR_REAL 0, so they normally follow the first way.
        Campo(DataSet, "MARGEM")
            .SetAsFloat(Num(DataSet, "VALOR_REAL") != valor ? Trunca(2, (valor - compra) / valor * 100)
                                                            : Trunca(2, Num(p, "MARGEM_LUCRO")));
        // The unit price goes through the fixed-point Currency type, which drops stray binary
        // digits before the multiplication. Discount and surcharge apply to the whole line: 3
        // units at 2.50 less 0.50 give 7.00.
        const double bruto = rtl::Currency(valor).ToDouble() * quant - desconto + acrescimo;
        Campo(DataSet, "VALOR_TOTAL").SetAsFloat(bruto);

        // Both sources hold the same kind of data under different field names, hence the choice of
        // name beside each read.
        db::TClientDataSet& fonte = nfe ? DmProdutos->CdsProduto_Aliquota : p;
        const std::string cstFonte = Txt(fonte, nfe ? "CST" : "CST_INTERNO");
        const double reducao = Num(fonte, "REDUCAO_BASE");
        const double aliquota = Num(fonte, nfe ? "ALIQUOTA" : "ALIQUOTA_ICMS");
        const std::pair<const char*, const char*> codigos[] = {{"CST", nfe ? "CST" : "CST_INTERNO"},
                                                               {"CSOSN", nfe ? "CSOSN" : "CSOSN_INTERNO"},
                                                               {"CFOP", nfe ? "CFOP" : "CFOP_INTERNO"}};
        // Only blank codes are filled, so a CST, CSOSN or CFOP already entered on the item is
        // kept.
        for (const auto& [campo, origem] : codigos)
            if (rtl::Trim(Txt(DataSet, campo)).empty()) Campo(DataSet, campo).SetAsString(Txt(fonte, origem));
        Campo(DataSet, "REDUCAO_BASE").SetAsFloat(reducao);
        const double mva = Num(p, "MVA");
        Campo(DataSet, "MVA").SetAsFloat(mva);
        double base = bruto;
        // A reduction of 30 on a line of 100.00 leaves a base of 70.00; with a reduction of 0 the
        // base is the line's total without any cutting.
        if (reducao > 0) base = Trunca(2, (100 - reducao) / 100 * base);
        // The three federal taxes share one calculation and differ only in their field names. IPI
        // has no code to copy, so its first two names are null and the loop skips that step.
        const struct {
            const char *cst, *cstProduto, *baseCampo, *aliqCampo, *aliqProduto, *valorCampo;
        } federais[] = {{"CST_PIS", "CST_PIS", "BASE_PIS", "ALIQ_PIS", "ALIQUOTA_PIS", "VALOR_PIS"},
                        {"CST_COFINS", "CST_COFINS", "BASE_COFINS", "ALIQ_COFINS", "ALIQUOTA_COFINS", "VALOR_COFINS"},
                        {nullptr, nullptr, "BASE_IPI", "ALIQ_IPI", "ALIQUOTA_IPI", "VALOR_IPI"}};
        for (const auto& f : federais) {
            if (f.cst) Campo(DataSet, f.cst).SetAsString(Txt(p, f.cstProduto));
            const double aliq = Num(p, f.aliqProduto);
            Campo(DataSet, f.baseCampo).SetAsFloat(base);
            Campo(DataSet, f.aliqCampo).SetAsFloat(aliq);
            // A base of 200.00 at 1.65 percent gives 3.30.
            Campo(DataSet, f.valorCampo).SetAsFloat(Trunca(2, base * aliq / 100));
        }
        // Zeroed first because a code outside both groups below writes none of these fields, and
        // values from an earlier post of the same row would otherwise remain.
        Zera(DataSet, {"BASE_ICMS", "ALIQ_ICMS", "VALOR_ICMS", "BASE_ICMS_ST", "ALIQ_ICMS_ST", "VALOR_ICMS_ST"});
        // The first digit of the CST tells the origin of the goods and the last two how they are
        // taxed, so "060" gives "60". Copy counts from 1.
        const std::string s = rtl::Copy(cstFonte, 2, 2);
        if (s == "00" || s == "10" || s == "20") {
            Campo(DataSet, "BASE_ICMS").SetAsFloat(base);
            Campo(DataSet, "ALIQ_ICMS").SetAsFloat(aliquota);
            Campo(DataSet, "VALOR_ICMS").SetAsFloat(Trunca(2, base * aliquota / 100));
        }
        // Code 10 is in both groups, so such an item gets its own ICMS as well as the substitution
        // values.
        if (s == "10" || s == "60" || s == "70") {
            // The MVA raises the base used for substitution: 100.00 with an MVA of 40 gives
            // 140.00.
            const double baseST = base + base * mva / 100;
            Campo(DataSet, "BASE_ICMS_ST").SetAsFloat(baseST);
            Campo(DataSet, "ALIQ_ICMS_ST").SetAsFloat(aliquota);
            Campo(DataSet, "VALOR_ICMS_ST").SetAsFloat(Trunca(2, aliquota * baseST / 100));
        }
        // A price typed on the item becomes the product's price when this setting is "S".
        // Differences up to one cent are ignored, so that cut decimals alone do not rewrite the
        // product.
        if (AtualizarPreco == "S" && std::abs(valor - Num(p, "PRECO_VENDA")) > 0.01)
            AtualizaPrecoProduto(idProduto, 1, valor);
        // The document numbers are copied as raw values, so a null in the order stays null in the
        // item. They are set before the digest, which is made from the finished row.
        if (TemLinha(CdsPedidos)) {
            for (const char* n : {"COO", "CCF", "GNF", "NUMSERIEECF"})
                Campo(DataSet, n).SetValue(Campo(CdsPedidos, n).Value());
        }
    }
    Campo(DataSet, "MD5REGISTRO").SetAsString(GeraMD5Registro(DataSet));
}

// Gives the code by which the printer knows the item's tax. Kinds 2 and 4 send the rate itself,
// filled up to five characters; the others send a letter, single for model 1 and doubled for the
// rest. An unknown kind gives an empty text, which RegistraItemECF treats as a missing rate.
std::string TDmQuendor::CodigoAliquotaECF(int Tributacao, double Aliquota, int ModeloECF) {
    const bool letra = ModeloECF == 1;
    switch (Tributacao) {
        case 2:
        case 4: return ZerosEsquerda(rtl::FormatFloat("0.00", Aliquota), 5);
        case 1: return letra ? "F" : "FF";
        case 0: return letra ? "I" : "II";
        case 3: return letra ? "N" : "NN";
        default: return "";
    }
}

// Prints from the current item row and the current product row together, so it must be called
// while both still belong to the item just added. Any exception, a bad quantity text included,
// turns into false.
bool TDmQuendor::RegistraItemECF(const std::string& sQuant) {
    try {
        db::TClientDataSet& p = DmProdutos->CdsProdutos;
        // A null kind is passed as -1, because reading it as 0 would print the item as exempt
        // instead of reporting that the rate is missing.
        const std::string aliquota = CodigoAliquotaECF(Campo(p, "TRIBUTACAO").IsNull() ? -1 : Int(p, "TRIBUTACAO"),
                                                       Num(p, "ALIQUOTA_ICMS"), PAFECF->gModeloECF);
        if (aliquota.empty()) {
            Aviso("Aliquota do produto não esta definida!!!");
            return false;
        }
        const double quant = rtl::StrToFloat(sQuant);
        const std::string tipoQuant = Txt(p, "FRACIONADO") == "S" ? "F" : "I";
        const std::string descricao = rtl::Trim(rtl::LeftStr(Txt(p, "DESCRICAO"), 29));
        // The price comes from the item and not from the product, so a dispensing's price or one
        // changed on the item is what gets printed.
        const double preco = Trunca(PAFECF->gDecimais, Num(CdsPedidoItens, "VALOR"));
        // With neither discount nor surcharge the printer still gets the type "D", together with a
        // value of 0.
        std::string tipo = "D";
        double valor = 0;
        if (Num(CdsPedidoItens, "DESCONTO") > 0) valor = Trunca(2, Num(CdsPedidoItens, "DESCONTO"));
        if (Num(CdsPedidoItens, "ACRESCIMO") > 0) {
            tipo = "A";
            valor = Trunca(2, Num(CdsPedidoItens, "ACRESCIMO"));
        }
        return PAFECF->ImprimeItemECF(Txt(p, "UNIDADE"), Txt(p, "EAN13"), descricao, aliquota, tipoQuant, tipo, quant,
                                      preco, valor);
    } catch (const std::exception&) {
        return false;
    }
}

// Adds up the stored items that are not cancelled; an order without any gives 0.
double TDmQuendor::RetornaTotalCupom(int pIDCupom) {
    TConsulta c({"select pedido_itens.valor_total as valor from pedido_itens", "where pedido_itens.idpedido = :pID",
                 "and pedido_itens.cancelado = 'N'"});
    c.P("pID").SetAsInteger(pIDCupom);
    c.q.Open();
    // Each line is cut to the printer's decimals before it is added, not the sum afterwards, and
    // the fixed-point total avoids binary rounding building up over many lines.
    rtl::Currency total(0.0);
    for (c.q.First(); !c.q.Eof(); c.q.Next()) total += TruncaDecimais(PAFECF->gDecimais, c.F("VALOR").AsFloat());
    return total.ToDouble();
}

// ---------------------------------------------------------------- payment forms and lines

bool TDmQuendor::Dados_FormaPagto() {
    return ReabreDataSet(CdsFormaPag, {"select * from forma_pagto", "order by forma_pagto.descricao"});
}

// With pOrdemConf only the lines of document types 1 and 2 marked for linking are returned, the
// unconfirmed ones first because "N" sorts before "S". Without it all payment lines of the order
// come back.
bool TDmQuendor::Dados_PedidoFP(int fID, bool pOrdemConf) {
    std::vector<std::string> sql = {"select * from pedido_formapag f", "where f.idpedido = :pIDPedido"};
    if (pOrdemConf) {
        sql.push_back("and (f.tipo_documento = 1 or f.tipo_documento = 2)");
        sql.push_back("and f.VINCULAR = 'S'");
        sql.push_back("order by f.confirmado");
    } else {
        // The TEF type decides the direction: any type other than 0 and 2 puts the higher document
        // types first, so cash, type 0, comes last.
        const int tef = PAFECF->sTipoTef;
        sql.push_back(tef != 0 && tef != 2 ? "order by f.tipo_documento desc" : "order by f.tipo_documento");
    }
    return ReabreDataSet(CdsPedidoFP, sql, [&](db::TSQLQuery& q) { q.ParamByName("pIDPedido").SetAsInteger(fID); });
}

// Records the whole total as one cash line without change. The order's existing payment lines are
// loaded first and stay as they are, so calling this twice for an order would add a second line.
void TDmQuendor::GravaPagamentoEmDinheiro(int id, double total) {
    Dados_PedidoFP(id, false);
    CdsPedidoFP.Append();
    Campo(CdsPedidoFP, "IDPEDIDO").SetAsInteger(id);
    Campo(CdsPedidoFP, "TIPO_DOCUMENTO").SetAsInteger(0);
    Campo(CdsPedidoFP, "DESCRICAO").SetAsString("Dinheiro");
    Campo(CdsPedidoFP, "VALOR").SetAsFloat(total);
    Campo(CdsPedidoFP, "TROCO").SetAsFloat(0);
    // Read from the current order row, so CdsPedidos must be standing on the order given by id.
    Campo(CdsPedidoFP, "ID_FORMAPAG_CUPOM").SetAsInteger(Int(CdsPedidos, "ID_FORMAPAG"));
    GravaDataSet(CdsPedidoFP);
}

// The printer layer's own name for cash is used when there is one; a blank setting falls back to
// the usual word.
std::string TDmQuendor::FormaDinheiroECF() const {
    const std::string dinheiro = rtl::Trim(PAFECF->gDINHEIRO);
    return dinheiro.empty() ? "DINHEIRO" : dinheiro;
}

void TDmQuendor::CdsFormaPagNewRecord(db::TDataSet& DataSet) {
    Campo(DataSet, "ID").SetAsInteger(GeraID("FORMA_PAGTO"));
    Campo(DataSet, "ATIVO").SetAsString("T");
}

void TDmQuendor::CdsPedidoFPNewRecord(db::TDataSet& DataSet) {
    Campo(DataSet, "ID").SetAsInteger(GeraID("PEDIDO_FORMAPAG"));
    Campo(DataSet, "IDPEDIDO").SetAsInteger(TemLinha(CdsPedidos) ? Int(CdsPedidos, "ID") : 0);
    Zera(DataSet, {"VALOR", "TROCO", "DESCONTO"});
    Campo(DataSet, "CONFIRMADO").SetAsString("N");
    Campo(DataSet, "VINCULAR").SetAsString("N");
}

// The document numbers are taken from the current order at each post, so a payment line saved
// again picks up counters the order received in the meantime.
void TDmQuendor::CdsPedidoFPBeforePost(db::TDataSet& DataSet) {
    if (TemLinha(CdsPedidos))
        for (const char* n : {"COO", "CCF", "GNF", "NUMSERIEECF"})
            Campo(DataSet, n).SetValue(Campo(CdsPedidos, n).Value());
    Campo(DataSet, "MD5REGISTRO").SetAsString(GeraMD5Registro(DataSet));
}

// Signs a stored order and its items again without changing anything else in them. Both are read
// afresh from the database, which replaces whatever CdsPedidos and CdsPedidoItens held before;
// payment lines are not touched.
void TDmQuendor::AjustarMD5Pedido(int IDPedido) {
    xAtMD5 = true;
    try {
        if (Dados_Pedido(IDPedido, 0)) {
            CdsPedidos.Edit();
            GravaDataSet(CdsPedidos);
        }
        if (Dados_PedidoItens(IDPedido)) {
            for (CdsPedidoItens.First(); !CdsPedidoItens.Eof(); CdsPedidoItens.Next()) {
                CdsPedidoItens.Edit();
                // Each item is saved on its own, and one that is refused is dropped from the
                // pending changes so that it does not hold up the items after it.
                if (!GravaDataSet(CdsPedidoItens)) CdsPedidoItens.CancelUpdates();
            }
        }
    } catch (...) {
        // The flag must not survive an error: while it is set, orders and items are posted with no
        // checks, totals or taxes.
        xAtMD5 = false;
        throw;
    }
    xAtMD5 = false;
}

// ---------------------------------------------------------------- till shifts and movements

bool TDmQuendor::Dados_Caixa(rtl::TDateTime fData, bool Aberto) {
    // The till restricts the search only when its name is known; otherwise the shifts of all tills
    // of the company are found. The parameter below is bound under the same test.
    const std::string caixa = PAFECF ? PAFECF->gCaixa : std::string();
    std::vector<std::string> sql = {"select * from caixa", "where caixa.data_abertura = :pData",
                                    "and caixa.idempresa = :pIDEmpresa"};
    if (!caixa.empty()) sql.push_back("and caixa.caixa = :pCaixa");
    if (Aberto) sql.push_back("and caixa.fechado = 'N'");
    sql.push_back("order by caixa.id");
    return ReabreDataSet(CdsCaixa, sql, [&](db::TSQLQuery& q) {
        // Shifts are matched by the day they were opened, so one opened the day before is not
        // found with today's date.
        q.ParamByName("pData").SetAsDateTime(rtl::DateOf(fData));
        q.ParamByName("pIDEmpresa").SetAsInteger(IdEmpresa);
        if (!caixa.empty()) q.ParamByName("pCaixa").SetAsString(caixa);
    });
}

bool TDmQuendor::Dados_CaixaMov(int fID) {
    return ReabreDataSet(CdsCaixaMov, {"select * from caixa_mov", "where caixa_mov.id_caixa = :pID"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(fID); });
}

void TDmQuendor::CdsCaixaNewRecord(db::TDataSet& DataSet) {
    Campo(DataSet, "ID").SetAsInteger(GeraID("CAIXA"));
    Campo(DataSet, "IDEMPRESA").SetAsInteger(IdEmpresa);
    Campo(DataSet, "DATA_ABERTURA").SetAsDateTime(DataAtual());
    Campo(DataSet, "HORA_ABERTURA").SetAsDateTime(HoraAtual());
    Zera(DataSet, {"VALOR_ABERTURA", "VALOR_FECHAMENTO"});
    Campo(DataSet, "FECHADO").SetAsString("N");
}

void TDmQuendor::CdsCaixaMovNewRecord(db::TDataSet& DataSet) {
    Campo(DataSet, "ID").SetAsInteger(GeraID("CAIXA_MOV"));
    // The movement belongs to the shift now loaded and takes over its employee. Without a shift it
    // gets shift 0 and no employee, so callers load the shift first, as LancaMovimentoCaixa does.
    const bool turno = TemLinha(CdsCaixa);
    Campo(DataSet, "ID_CAIXA").SetAsInteger(turno ? Int(CdsCaixa, "ID") : 0);
    Campo(DataSet, "DATA_MOV").SetAsDateTime(DataAtual());
    Campo(DataSet, "VALOR").SetAsFloat(0);
    if (turno) Campo(DataSet, "IDFUNC").SetValue(Campo(CdsCaixa, "IDFUNC").Value());
}

// Returns false when the till has no shift opened today and still open, or when the save fails; in
// neither case does a movement remain pending.
bool TDmQuendor::LancaMovimentoCaixa(const std::string& Historico, const std::string& DC, double Valor, int IDPedido) {
    if (!Dados_Caixa(DataAtual(), true)) return false;
    // Shift 0 just gives an empty set to append to, which saves reading all movements of the day.
    // The right shift id comes from the CdsCaixa row loaded one line above.
    Dados_CaixaMov(0);
    CdsCaixaMov.Append();
    Campo(CdsCaixaMov, "HISTORICO").SetAsString(rtl::LeftStr(Historico, 50));
    Campo(CdsCaixaMov, "ORIGEM").SetAsString("MOVIMENTO");
    Campo(CdsCaixaMov, "DC").SetAsString(DC);
    Campo(CdsCaixaMov, "VALOR").SetAsFloat(Valor);
    if (IDPedido > 0) Campo(CdsCaixaMov, "IDPEDIDO").SetAsInteger(IDPedido);
    if (GravaDataSet(CdsCaixaMov)) return true;
    CdsCaixaMov.CancelUpdates();
    return false;
}

// ---------------------------------------------------------------- document control and technical data

bool TDmQuendor::Dados_DocECF(int pID) {
    return ReabreDataSet(CdsControleDoc, {"select * from controledocecf", "where controledocecf.id = :pID"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(pID); });
}

bool TDmQuendor::Dados_DadosTecnicos() { return ReabreDataSet(CdsDadosTecnicos, {"select * from dados_tecnicos"}); }

// The counters are the ones the printer layer last captured, so they have to be refreshed before a
// document row is added for the numbers to fit it. The printer layer must exist at this point.
void TDmQuendor::CdsControleDocNewRecord(db::TDataSet& DataSet) {
    Campo(DataSet, "ID").SetAsInteger(GeraID("CONTROLEDOCECF"));
    Campo(DataSet, "IDEMPRESA").SetAsInteger(IdEmpresa);
    Campo(DataSet, "COO").SetAsInteger(PAFECF->gCOO);
    Campo(DataSet, "GNF").SetAsInteger(PAFECF->gGNF);
    Campo(DataSet, "GRG").SetAsInteger(PAFECF->gGRG);
    Campo(DataSet, "CDC").SetAsInteger(PAFECF->gCDC);
    Campo(DataSet, "CAIXA").SetAsString(PAFECF->gCaixa);
}

void TDmQuendor::CdsDadosTecnicosNewRecord(db::TDataSet& DataSet) {
    Campo(DataSet, "ID").SetAsInteger(GeraID("DADOS_TECNICOS"));
}

// ---------------------------------------------------------------- products

int TDmQuendor::ClonarProdutoCodTamanho(int IDProduto, int IDCor, int IDTamanho) {
    // The work is done by a stored procedure that is read like a table: opening the query runs it,
    // and its row carries the id of the resulting product.
    TConsulta c({"select * from proc_clonar_produto (:pID, :pIDCor, :pIDTamanho)"});
    c.P("pID").SetAsInteger(IDProduto);
    c.P("pIDCor").SetAsInteger(IDCor);
    c.P("pIDTamanho").SetAsInteger(IDTamanho);
    c.q.Open();
    // 0 stands for no product, whether the procedure gave no row or a null id, so callers need
    // just one test.
    return c.q.IsEmpty() || c.F("O_ID").IsNull() ? 0 : c.F("O_ID").AsInteger();
}

// Tells whether a product with the same description already exists in the given colour and size.
// The description is what ties the variants of a product together, so renaming one variant takes
// it out of this search.
bool TDmQuendor::VerificaProdutoGrade(int IDProduto, int IDCor, int IDTamanho) {
    TConsulta c({"select count(*) as qtd from produtos p", "where p.descricao = (select o.descricao from produtos o",
                 "where o.id = :pID)", "and p.id_cor = :pIDCor", "and p.id_tamanho = :pIDTamanho"});
    c.P("pID").SetAsInteger(IDProduto);
    c.P("pIDCor").SetAsInteger(IDCor);
    c.P("pIDTamanho").SetAsInteger(IDTamanho);
    c.q.Open();
    // A count gives a row even when nothing matches, so no test for an empty result is needed. An
    // unknown IDProduto makes the inner select null, which matches nothing and gives false.
    return c.F("QTD").AsInteger() > 0;
}
