/*
 * Fills the EFD PIS/COFINS writer from the data base, block by block, and drives the run that puts
 * the blocks into the output file. GeraArquivoPisCofins points the generator at a component, then
 * fills and writes blocks 0, A, C, D, F, M and 1 in that order, with block 9 last. Block 0
 * registers the establishments with their participants, units and items, and the later blocks cite
 * those by code. The fillers reach the writer through Sped(), bind period and company to their
 * queries, and turn each row, or each group of summed rows, into one record. The labels and
 * progress bars are optional, so a run without a window works the same way.
 */
#include "fiscal_files/uRotinas_PisCofins.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "core/uLibrary.h"
#include "paf/uDmBrio.h"
#include "platform/db/DBClient.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Application.h"
#include "sped/BrioEPCBloco_0.h"
#include "sped/BrioEPCBloco_1.h"
#include "sped/BrioEPCBloco_A.h"
#include "sped/BrioEPCBloco_C.h"
#include "sped/BrioEPCBloco_D.h"
#include "sped/BrioEPCBloco_F.h"
#include "sped/BrioEPCBloco_M.h"
#include "sped/BrioSPEDPisCofins.h"
#include "fiscal_files/uRotinas_PisCofins_Util.h"

using namespace sped::epc;
using rtl::TDateTime;

using namespace rotinas_pc;

// Both are defaulted in this file because DBClient.h makes TClientDataSet a complete type here,
// which the destruction of the set held by CdsConsolidacao needs.
TSPED_PC::TSPED_PC() = default;
TSPED_PC::~TSPED_PC() = default;

// The type letter keeps customers and suppliers apart, since both come from the contact table:
// contact 42 is C00042 as a customer and F00042 as a supplier. Block 0 and the documents both
// build their codes here, so a change of format reaches both sides at once.
std::string TSPED_PC::CodigoParticipante(char Tipo, int Id) {
    return std::string(1, Tipo) + ZerosEsquerda(Num(Id), 5).substr(0, 5);
}

// ---------------------------------------------------------------- frame

TBrioSPEDPisCofins& TSPED_PC::Sped() {
    // A component set by the caller wins over the data module's; GeraArquivoPisCofins relies on
    // this to direct a run at its own writer.
    if (Componente) return *Componente;
    // The module pointer is tested before its member, so a program without the data module gets
    // this exception and not a null dereference.
    if (!paf::DmBrio || !paf::DmBrio->BrioSPEDPisCofins1)
        throw rtl::Exception("Componente SPED PIS/COFINS não disponível.");
    return *paf::DmBrio->BrioSPEDPisCofins1;
}

// The label may be absent; the text is then dropped.
void TSPED_PC::Mensagem(const std::string& Texto) {
    if (sLbMensagem) sLbMensagem->setText(QString::fromStdString(Texto));
}

// Starts a stage on the first bar. A negative count is raised to 0, and a Qt bar whose minimum and
// maximum are both 0 shows a busy indicator.
void TSPED_PC::IniciaEtapa(const std::string& Texto, int Maximo) {
    Mensagem(Texto);
    if (sProgressBar1) {
        sProgressBar1->setMaximum(std::max(Maximo, 0));
        sProgressBar1->setValue(0);
    }
    // Lets the window repaint before the long queries start. Other window events can run here too,
    // in the middle of a generation.
    ui::ProcessMessages();
}

// The step is capped at the maximum because QProgressBar ignores a value outside its range: with a
// maximum of 10, an eleventh step leaves the bar at 10.
void TSPED_PC::Passo() {
    if (sProgressBar1) sProgressBar1->setValue(std::min(sProgressBar1->value() + 1, sProgressBar1->maximum()));
    ui::ProcessMessages();
}

// Sets the second bar to an absolute position, where Passo advances the first one by a single
// step.
void TSPED_PC::Marco(int Posicao) {
    ui::ProcessMessages();
    if (sProgressBar2) sProgressBar2->setValue(Posicao);
}

// ---------------------------------------------------------------- private checks

bool TSPED_PC::VerificaItensST(int Id, int Tipo) {
    // Tipo 0 looks the document up in entprod by cd_entrada, any other value in saiprod by
    // cd_saida. The base and the situation must both match on the same item for it to count.
    TConsulta c({Tipo == 0 ? "select count(*) as n from entprod where cd_entrada = :pId"
                           : "select count(*) as n from saiprod where cd_saida = :pId",
                 "and val_base_icms_sub > 0 and situacao_tributaria_icms in ('10', '60', '70')"});
    c.P("pId").SetAsInteger(Id);
    c.q.Open();
    // A count without grouping returns one row even when nothing matches, so N can be read without
    // testing for an empty result.
    return I(c.q, "N") > 0;
}

// Picks the table by Tipo as VerificaItensST does. An item whose val_ipi is null fails the
// comparison and is not counted.
bool TSPED_PC::VerificaItensIPI(int Id, int Tipo) {
    TConsulta c({Tipo == 0 ? "select count(*) as n from entprod where cd_entrada = :pId"
                           : "select count(*) as n from saiprod where cd_saida = :pId",
                 "and val_ipi > 0"});
    c.P("pId").SetAsInteger(Id);
    c.q.Open();
    return I(c.q, "N") > 0;
}

bool TSPED_PC::VerificaVendasServico(int Empresa, TDateTime Datai, TDateTime Dataf) {
    // The joins are outer, but the conditions on cf in the where clause still drop an order that
    // has no classification. These conditions match those of the document query in DadosBlocoPC_A;
    // change both together, or the block could be announced with data and hold no document.
    TConsulta c({"select count(*) as n from pedido p",
                 "left outer join classificacao cf on cf.id = p.id_classificacao",
                 "left outer join contato c on c.id = p.idcliente",
                 "where p.data_entrega between :pDatai and :pDataf", "and p.cancelado = 'N'",
                 "and p.numdav is not null", "and cf.apropriar_icms_ap = 'S'", "and cf.tipo = 4"});
    // Zero or a negative company asks about all companies at once. The parameter exists only when
    // this line is added, so the binding further down repeats the same test.
    if (Empresa > 0) c.q.SQL.Add("and p.idempresa = :pEmpresa");
    Periodo(c, Datai, Dataf);
    if (Empresa > 0) c.P("pEmpresa").SetAsInteger(Empresa);
    c.q.Open();
    return I(c.q, "N") > 0;
}

// The set is built in a local pointer and handed to the member at the end, so an exception on the
// way leaves the previous CdsConsolidacao in place. DadosBlocoPC_9 releases it.
void TSPED_PC::CriaConsolidacao() {
    auto cds = std::make_unique<db::TClientDataSet>();
    cds->FieldDefs().Add("CST", db::TFieldType::ftString, 3);
    cds->FieldDefs().Add("CFOP", db::TFieldType::ftString, 4);
    cds->FieldDefs().Add("VL_ITEM", db::TFieldType::ftFloat);
    cds->FieldDefs().Add("VL_DESC", db::TFieldType::ftFloat);
    cds->FieldDefs().Add("VL_BC", db::TFieldType::ftFloat);
    cds->FieldDefs().Add("ALIQ", db::TFieldType::ftFloat);
    cds->FieldDefs().Add("VL", db::TFieldType::ftFloat);
    // One row per CST and CFOP pair: a second insert of the same pair would break the unique
    // index, so values for a known pair have to be added to its row.
    cds->AddUniqueIndex("IDXCST", "CST;CFOP");
    cds->SetIndexFieldNames("CST;CFOP");
    cds->CreateDataSet();
    cds->EmptyDataSet();
    CdsConsolidacao = std::move(cds);
}

// ---------------------------------------------------------------- block 0

void TSPED_PC::Participante(char Tipo, db::TDataSet& q) {
    TBloco_0& b = *Sped().Bloco_0();
    const std::string codigo = CodigoParticipante(Tipo, I(q, "ID"));
    // The establishment being filled is the last 0140, so one must exist before this is called;
    // DadosBlocoPC_0 creates it at the top of its company loop.
    TRegistro0140& estab = *b.Registro0001()->Registro0140.Items(b.Registro0001()->Registro0140.Count() - 1);
    // The search covers the current establishment alone: a contact is written once under it, and
    // may appear again under another one.
    if (estab.Registro0150.LocalizaRegistro(codigo)) return;
    TRegistro0150& r = *b.Registro0150New();
    r.COD_PART = codigo;
    r.NOME = T(q, "NOME");
    r.COD_PAIS = "01058";
    // The digits decide the field: the 14 of a company go to CNPJ, the 11 of a person to CPF. A
    // contact without a document falls on the CPF side and leaves it empty.
    const std::string doc = SomenteNumeros(S(q, "CNPJ_CPF"));
    (doc.size() > 11 ? r.CNPJ : r.CPF) = doc;
    r.IE = T(q, "INSC_RG");
    // The field takes a registration number, so the word for an exempt contact is replaced by an
    // empty value.
    if (r.IE == "ISENTO") r.IE.clear();
    r.COD_MUN = Inteiro(S(q, "CODCIDADE"));
    r.ENDERECO = rtl::LeftStr(T(q, "ENDERECO"), 59);
    r.NUM = T(q, "NUM_END");
    r.BAIRRO = T(q, "BAIRRO_END");
}

void TSPED_PC::Unidade(db::TDataSet& q) {
    TBloco_0& b = *Sped().Bloco_0();
    const std::string unid = T(q, "UNIDADE");
    // A document without items (or an item without a product) names no unit.
    if (unid.empty()) return;
    TRegistro0140List& estabs = b.Registro0001()->Registro0140;
    // Keeps each unit once per establishment: three item rows in UN give a single 0190. The count
    // is tested first because Items(Count() - 1) would ask for index -1 on an empty list.
    if (estabs.Count() > 0 && estabs.Items(estabs.Count() - 1)->Registro0190.LocalizaRegistro(unid)) return;
    TRegistro0190& r = *b.Registro0190New();
    r.UNID = unid;
    r.DESCR = "Descricao " + unid;
}

// Consulta: 6 purchases, 7 invoiced sales, 8 services, 9 fiscal-printer sales.
void TSPED_PC::Item(db::TDataSet& q, int Consulta) {
    if (q.FieldByName("IDPRODUTO").IsNull()) return;  // a document without items
    TBloco_0& b = *Sped().Bloco_0();
    const std::string codigo = Num(I(q, "IDPRODUTO"));
    TRegistro0140List& estabs = b.Registro0001()->Registro0140;
    // The first row seen for a product wins, and later rows with another description or rate are
    // ignored. The order of the queries in DadosBlocoPC_0 therefore matters: a product both bought
    // and sold in the month keeps the data of the purchase, including its bar code.
    if (estabs.Count() > 0 && estabs.Items(estabs.Count() - 1)->Registro0200.LocalizaRegistro(codigo)) return;
    TRegistro0200& r = *b.Registro0200New();
    r.COD_ITEM = codigo;
    r.DESCR_ITEM = Consulta == 9 ? S(q, "DESCRICAO") : T(q, "DESCRICAO");
    if (Consulta == 6) r.COD_BARRA = S(q, "EAN13");
    // The service query selects neither unit nor NCM, so these columns must not be read for
    // Consulta 8.
    if (Consulta != 8) {
        r.UNID_INV = T(q, "UNIDADE");
        r.COD_NCM = T(q, "CODIGO_NCM");
    }
    r.TIPO_ITEM = Consulta == 8 ? sped::TBrioTipoItem::tiServicos : sped::TBrioTipoItem::tiMercadoriaRevenda;
    // Services carry their ISS rate in this field, because their query brings aliq_iss and no
    // aliq_icms.
    r.ALIQ_ICMS = Consulta == 8 ? D(q, "ALIQ_ISS") : D(q, "ALIQ_ICMS");
}

void TSPED_PC::DadosBlocoPC_0(db::TDataSet& CdsEmpresa, db::TDataSet& CdsContabil, TDateTime Datai, TDateTime Dataf,
                              int pCOD_VERPC, int pSitEspecial, int /*pIndicadorPC*/, int pCOD_FIN,
                              const std::string& pNumeroRecAnterior, const std::string& CodEmp, int pIncidencia,
                              int pAproCred, int pContrApur, int pEscrApur) {
    TBloco_0& b = *Sped().Bloco_0();
    // CodEmp may have blanks around it but must be a number; otherwise StrToInt raises before any
    // record of the block is created.
    const int empresa = rtl::StrToInt(rtl::Trim(CodEmp));

    TRegistro0000& r = *b.Registro0000New();
    // The options arrive as plain integers and are cast to enums only when in range. A value
    // outside it, such as 4 here, leaves the field as the new record had it; the other guarded
    // options of this method work the same way.
    if (pCOD_VERPC >= 0 && pCOD_VERPC <= 3) r.COD_VER = static_cast<TBrioVersaoLeiaute>(pCOD_VERPC);
    if (pCOD_FIN == 0 || pCOD_FIN == 1) r.TIPO_ESCRIT = static_cast<TBrioTipoEscrituracao>(pCOD_FIN);
    if (pSitEspecial >= 0 && pSitEspecial <= 5) r.IND_SIT_ESP = static_cast<TBrioIndSitEsp>(pSitEspecial);
    r.NUM_REC_ANTERIOR = pNumeroRecAnterior;
    r.DT_INI = Datai;
    r.DT_FIN = Dataf;
    // The header describes the company on which CdsEmpresa stands at entry, read before the loop
    // below starts to move through the rows.
    r.NOME = T(CdsEmpresa, "RAZAO_SOCIAL");
    r.CNPJ = SomenteNumeros(S(CdsEmpresa, "CNPJ_CPF"));
    r.UF = S(CdsEmpresa, "UF");
    r.COD_MUN = Inteiro(S(CdsEmpresa, "COD_MUNICIPIO"));
    r.SUFRAMA = S(CdsEmpresa, "COD_SUFRAMA");
    r.IND_NAT_PJ = TBrioIndNatPJ::indNatPJSocEmpresariaGeral;
    r.IND_ATIV = TBrioIndAtividade::indAtivIndustrial;

    // Must come before the establishments, since Participante, Unidade and Item all reach their
    // lists through Registro0001().
    b.Registro0001New()->IND_MOV = sped::TBrioIndMov::imComDados;

    TRegistro0100& c = *b.Registro0100New();
    c.NOME = T(CdsContabil, "CONTABILIDADE");
    c.CPF = T(CdsContabil, "CPF_CONTADOR");
    c.CRC = T(CdsContabil, "CRC_CONTADOR");
    c.CNPJ = T(CdsContabil, "CNPJ");
    c.CEP = SomenteNumeros(T(CdsContabil, "CEP"));
    c.ENDERECO = T(CdsContabil, "ENDERECO");
    c.NUM = T(CdsContabil, "END_NUM");
    c.COMPL = T(CdsContabil, "END_COMPL");
    c.BAIRRO = T(CdsContabil, "BAIRRO");
    c.FONE = SomenteNumeros(T(CdsContabil, "FONE"));
    c.FAX = SomenteNumeros(T(CdsContabil, "FAX"));
    c.EMAIL = T(CdsContabil, "EMAIL");
    c.COD_MUN = Inteiro(T(CdsContabil, "COD_MUNICIPIO"));

    // The regime options of the contributor. pEscrApur also steers the later blocks: with 2,
    // blocks F and 1 are marked as having no data.
    TRegistro0110& g = *b.Registro0110New();
    if (pIncidencia >= 0 && pIncidencia <= 2) g.COD_INC_TRIB = static_cast<TBrioCodIncTrib>(pIncidencia);
    if (pAproCred >= 0 && pAproCred <= 1) g.IND_APRO_CRED = static_cast<TBrioIndAproCred>(pAproCred);
    if (pContrApur >= 0 && pContrApur <= 1) g.COD_TIPO_CONT = static_cast<TBrioCodTipoCont>(pContrApur);
    if (pEscrApur >= 0 && pEscrApur <= 2) g.IND_REG_CUM = static_cast<TBrioIndRegCum>(pEscrApur);

    // Most of these read every item of the month: each row is seen once, as it comes.
    const auto executa = [&](TConsulta& q, auto&& Acao) {
        // Each query passed here must contain :pDatai, :pDataf and :pEmpresa. The company bound is
        // the one of CodEmp.
        Periodo(q, Datai, Dataf);
        q.P("pEmpresa").SetAsInteger(empresa);
        CadaLinhaLida(q, Acao);
    };

    CadaLinha(CdsEmpresa, [&] {
        // Created before the queries run, so that it is the last 0140 when the helpers look for
        // the current establishment.
        TRegistro0140& e = *b.Registro0140New();
        // The establishment code is the company id in six digits: company 7 becomes 000007.
        e.COD_EST = ZerosEsquerda(Num(I(CdsEmpresa, "ID")), 6).substr(0, 6);
        e.NOME = T(CdsEmpresa, "RAZAO_SOCIAL");
        e.CNPJ = SomenteNumeros(S(CdsEmpresa, "CNPJ_CPF"));
        e.UF = S(CdsEmpresa, "UF");
        e.IE = T(CdsEmpresa, "INSCRICAO_RG");
        e.COD_MUN = Inteiro(S(CdsEmpresa, "COD_MUNICIPIO"));
        e.IM = S(CdsEmpresa, "INSC_MUNIC");
        e.SUFRAMA = S(CdsEmpresa, "COD_SUFRAMA");

        // 1: customers of invoiced sales.
        {
            // The grouping reduces a customer's many orders to one row. status_nfe is among the
            // grouped columns without adding rows, as the filter admits a single value of it.
            TConsulta q({"select contato.id, contato.nome, contato.cnpj_cpf, contato.insc_rg, contato.codcidade,",
                         "contato.endereco, contato.num_end, contato.bairro_end, contato.uf_end, pedido.status_nfe",
                         "from pedido left outer join contato on contato.id = pedido.idcliente",
                         "where pedido.data_entrega between :pDatai and :pDataf", "and pedido.status_nfe = '100'",
                         "and pedido.cancelado = 'N'", "and pedido.idempresa = :pEmpresa",
                         "and pedido.numero_doc is not null",
                         "group by contato.id, contato.nome, contato.cnpj_cpf, contato.insc_rg, contato.codcidade,",
                         "contato.endereco, contato.num_end, contato.bairro_end, contato.uf_end, pedido.status_nfe"});
            executa(q, [&] { Participante('C', q.q); });
        }
        // 2: suppliers.
        if (sNotasEntrada) {
            // Unlike the customers' query, this one also accepts a null status, so suppliers whose
            // purchases carry no electronic status are registered too.
            TConsulta q({"select contato.id, contato.nome, contato.cnpj_cpf, contato.insc_rg, contato.codcidade,",
                         "contato.endereco, contato.num_end, contato.bairro_end, contato.uf_end, compras.status_nfe",
                         "from compras left outer join contato on contato.id = compras.idfornecedor",
                         "where compras.data_compra between :pDatai and :pDataf",
                         "and (compras.status_nfe = '100' or compras.status_nfe is null)",
                         "and compras.cancelado = 'N'", "and compras.idempresa = :pEmpresa",
                         "and compras.nota is not null",
                         "group by contato.id, contato.nome, contato.cnpj_cpf, contato.insc_rg, contato.codcidade,",
                         "contato.endereco, contato.num_end, contato.bairro_end, contato.uf_end, compras.status_nfe"});
            executa(q, [&] { Participante('F', q.q); });
        }
        // 3 to 5: units.
        if (sNotasEntrada) {
            // The outer joins keep a purchase without items, which arrives with a null unit and is
            // dropped by Unidade.
            TConsulta q({"select p.unidade, c.status_nfe from compras c",
                         "left outer join compras_itens i on i.idcompra = c.id",
                         "left outer join produtos p on p.id = i.idproduto",
                         "where c.data_compra between :pDatai and :pDataf", "and c.cancelado = 'N'",
                         "and c.nota is not null", "and c.idempresa = :pEmpresa"});
            executa(q, [&] {
                // The status is judged row by row here and not in the SQL, which is why status_nfe
                // has to stay in the select list.
                if (StatusValido(q.q)) Unidade(q.q);
            });
        }
        {
            TConsulta q({"select pr.unidade, p.status_nfe, p.chave_nfe from pedido p",
                         "left outer join pedido_itens i on i.idpedido = p.id",
                         "left outer join produtos pr on i.idproduto = pr.id",
                         "where p.data_entrega between :pDatai and :pDataf", "and p.cancelado = 'N'",
                         "and p.numero_doc is not null", "and p.idempresa = :pEmpresa"});
            executa(q, [&] {
                if (StatusValido(q.q)) Unidade(q.q);
            });
        }
        {
            // Fiscal-printer sales are recognised by a coupon number above zero. They are taken
            // without the status test used for the invoiced ones.
            TConsulta q({"select distinct pr.unidade, p.status_nfe, p.chave_nfe from pedido p",
                         "left outer join pedido_itens i on i.idpedido = p.id",
                         "left outer join produtos pr on i.idproduto = pr.id",
                         "where p.data_entrega between :pDatai and :pDataf", "and p.cancelado = 'N'",
                         "and p.coo > 0", "and p.idempresa = :pEmpresa", "and pr.unidade is not null"});
            executa(q, [&] { Unidade(q.q); });
        }
        // 6 to 9: items.
        if (sNotasEntrada) {
            TConsulta q({"select i.idproduto, pr.unidade, i.descricao, pr.ean13, i.aliq_icms, i.quantidade, i.valor,",
                         "c.status_nfe, c.chave_nfe, pr.codigo_ncm from compras c",
                         "left outer join compras_itens i on i.idcompra = c.id",
                         "left outer join produtos pr on pr.id = i.idproduto",
                         "where c.data_compra between :pDatai and :pDataf", "and c.cancelado = 'N'",
                         "and c.nota is not null", "and c.idempresa = :pEmpresa"});
            executa(q, [&] {
                if (StatusValido(q.q)) Item(q.q, 6);
            });
        }
        {
            // The description comes from the order item, as it was sold, while unit and NCM come
            // from the product's own record.
            TConsulta q({"select i.idproduto, pr.unidade, i.descricao, i.ean13, i.aliq_icms, i.quantidade, i.valor,",
                         "p.status_nfe, p.chave_nfe, pr.codigo_ncm from pedido p",
                         "left outer join pedido_itens i on i.idpedido = p.id",
                         "left outer join produtos pr on i.idproduto = pr.id",
                         "where p.data_entrega between :pDatai and :pDataf", "and p.cancelado = 'N'",
                         "and p.numero_doc is not null", "and p.idempresa = :pEmpresa"});
            executa(q, [&] {
                if (StatusValido(q.q)) Item(q.q, 7);
            });
        }
        {
            // There is no condition on apropriar_icms_ap, so for the same company and period this
            // covers at least the service items that block A cites.
            TConsulta q({"select i.idproduto, i.descricao, i.aliq_iss, i.quantidade, i.valor, p.status_nfe,",
                         "p.chave_nfe from pedido p", "left outer join classificacao c on c.id = p.id_classificacao",
                         "left outer join pedido_itens i on i.idpedido = p.id",
                         "where p.data_entrega between :pDatai and :pDataf", "and p.cancelado = 'N'",
                         "and p.numdav is not null", "and p.idempresa = :pEmpresa", "and c.tipo = 4"});
            executa(q, [&] {
                if (StatusValido(q.q)) Item(q.q, 8);
            });
        }
        {
            TConsulta q({"select i.idproduto, pr.unidade, i.descricao, i.ean13, i.aliq_icms, i.quantidade, i.valor,",
                         "p.status_nfe, p.chave_nfe, pr.codigo_ncm from pedido p",
                         "left outer join pedido_itens i on i.idpedido = p.id",
                         "left outer join produtos pr on i.idproduto = pr.id",
                         "where p.data_entrega between :pDatai and :pDataf", "and p.cancelado = 'N'",
                         "and p.coo > 0", "and p.idempresa = :pEmpresa"});
            // Runs last, so a product already registered by an invoiced sale keeps that
            // description and rate.
            executa(q, [&] { Item(q.q, 9); });
        }
    });
}

// ---------------------------------------------------------------- block A

void TSPED_PC::DadosBlocoPC_A(db::TDataSet& CdsEmpresa, TDateTime pDatai, TDateTime pDataf, int /*CodEmp*/) {
    TBloco_A& b = *Sped().Bloco_A();
    if (sProgressBar1) {
        sProgressBar1->setMaximum(0);
        sProgressBar1->setValue(0);
    }
    TRegistroA001& a = *b.RegistroA001New();
    // Company 0 asks for service sales of any company. Without one, the block consists of its
    // opening record marked as empty.
    if (!VerificaVendasServico(0, pDatai, pDataf)) {
        a.IND_MOV = sped::TBrioIndMov::imSemDados;
        return;
    }
    a.IND_MOV = sped::TBrioIndMov::imComDados;
    CadaLinha(CdsEmpresa, [&] {
        const int empresa = I(CdsEmpresa, "ID");
        // Leaves the lambda only, so the loop goes on with the next company, and one without
        // services gets no A010.
        if (!VerificaVendasServico(empresa, pDatai, pDataf)) return;
        b.RegistroA010New()->CNPJ = SomenteNumeros(S(CdsEmpresa, "CNPJ_CPF"));
        // The service documents: the same that the test above found.
        TConsulta docs({"select distinct p.id, p.idcliente, p.status_nfe, p.coo, p.data_entrega, p.tipo_frete,",
                        "p.valor_outros, p.valor_total, p.desconto, p.base_iss, p.valor_iss, p.valor_ipi, p.valor_pis,",
                        "p.base_pis, p.base_cofins, p.valor_cofins, p.chave_nfe, p.valor_frete, c.cnpj_cpf",
                        "from pedido p", "left outer join classificacao cf on p.id_classificacao = cf.id",
                        "left outer join contato c on c.id = p.idcliente",
                        "where p.data_entrega between :pDatai and :pDataf", "and p.cancelado = 'N'",
                        "and p.numdav is not null", "and p.idempresa = :pEmpresa", "and cf.apropriar_icms_ap = 'S'",
                        "and cf.tipo = 4"});
        // Shared by the document query and by ContaLinhas, so that the count behind the progress
        // bar uses the same period and company as the walk.
        const auto parametros = [&](TConsulta& c) {
            Periodo(c, pDatai, pDataf);
            c.P("pEmpresa").SetAsInteger(empresa);
        };
        parametros(docs);
        IniciaEtapa("Registros de Saidas", ContaLinhas(docs, parametros));
        CadaLinhaLida(docs, [&] {
            // A row with a rejected status writes no record but still reaches Passo, which keeps
            // the bar in step with the counted rows.
            if (StatusValido(docs.q)) {
                TRegistroA100& d = *b.RegistroA100New();
                d.IND_OPER = TBrioIndTipoOper::itoPrestado;
                d.IND_EMIT = TBrioIndEmitenteDF::iedfProprio;
                d.COD_PART = CodigoParticipante('C', I(docs.q, "IDCLIENTE"));
                d.COD_SIT = TBrioSituacaoDF::sdfRegular;
                d.NUM_DOC = Num(I(docs.q, "COO"));
                d.CHV_NFSE = S(docs.q, "CHAVE_NFE");
                d.DT_DOC = docs.q.FieldByName("DATA_ENTREGA").AsDateTime();
                // The orders hold no separate date of execution, so the delivery date serves for
                // both fields.
                d.DT_EXE_SERV = d.DT_DOC;
                d.VL_DOC = D(docs.q, "VALOR_TOTAL");
                d.IND_PGTO = sped::TBrioIndPgto::tpPrazo;
                d.VL_DESC = D(docs.q, "DESCONTO");
                d.VL_BC_PIS = D(docs.q, "BASE_PIS");
                d.VL_PIS = D(docs.q, "VALOR_PIS");
                d.VL_BC_COFINS = D(docs.q, "BASE_COFINS");
                d.VL_COFINS = D(docs.q, "VALOR_COFINS");
                d.VL_PIS_RET = 0;
                d.VL_COFINS_RET = 0;
                d.VL_ISS = D(docs.q, "VALOR_ISS");
                const double total = D(docs.q, "VALOR_TOTAL");
                // The share of the total that is subject to ISS, applied when the document has
                // other charges. With charges of 10, a total of 100 and an ISS base of 90 it is
                // 0.9, and an item's ISS of 5.00 counts as 4.50. Without charges, or with a total
                // of zero, which would divide by zero, the items count in full.
                const double razao =
                    D(docs.q, "VALOR_OUTROS") > 0 && total != 0 ? D(docs.q, "BASE_ISS") / total : 1.0;

                TConsulta itens({"select i.idproduto, pr.unidade, i.aliq_iss, i.desconto, i.aliq_pis, i.aliq_cofins,",
                                 "i.cfop, i.cst_pis, i.cst_cofins, sum(i.quantidade) as qtd_produto,",
                                 "sum(i.valor) as val_venda, sum(i.valor_total) as total_produto,",
                                 "sum(i.desconto) as val_desc, sum(i.base_iss) as val_base_iss,",
                                 "sum(i.valor_iss) as val_iss, sum(i.base_pis) as val_base_pis,",
                                 "sum(i.valor_pis) as val_pis, sum(i.base_cofins) as val_base_cofins,",
                                 "sum(i.valor_cofins) as val_cofins from pedido p",
                                 "inner join pedido_itens i on i.idpedido = p.id",
                                 "inner join produtos pr on pr.id = i.idproduto", "where i.idpedido = :pCD_Saida",
                                 "group by i.idproduto, pr.unidade, i.aliq_iss, i.desconto, i.aliq_pis,",
                                 "i.aliq_cofins, i.cfop, i.cst_pis, i.cst_cofins"});
                // Run once per document. The inner join on produtos leaves out items whose product
                // does not exist, so a document may end up without items.
                itens.P("pCD_Saida").SetAsInteger(I(docs.q, "ID"));
                itens.q.Open();
                // Numbers the items from 1 within each document, and also tells afterwards whether
                // there were any.
                int n = 0;
                Currency iss;
                CadaLinha(itens.q, [&] {
                    TRegistroA170& i = *b.RegistroA170New();
                    i.NUM_ITEM = ++n;
                    i.COD_ITEM = Num(I(itens.q, "IDPRODUTO"));
                    const double desc = D(itens.q, "VAL_DESC");
                    const double unitario = desc > 0 ? D(itens.q, "VAL_VENDA") - desc : D(itens.q, "VAL_VENDA");
                    i.VL_ITEM = D(itens.q, "QTD_PRODUTO") * unitario;
                    i.VL_DESC = desc;
                    i.CST_PIS = CstPis(Situacao(S(itens.q, "CST_PIS")), 50);
                    i.CST_COFINS = CstCofins(Situacao(S(itens.q, "CST_COFINS")), 50);
                    i.VL_BC_PIS = D(itens.q, "VAL_BASE_PIS");
                    i.ALIQ_PIS = D(itens.q, "ALIQ_PIS");
                    i.VL_PIS = D(itens.q, "VAL_PIS");
                    i.VL_BC_COFINS = D(itens.q, "VAL_BASE_COFINS");
                    i.ALIQ_COFINS = D(itens.q, "ALIQ_COFINS");
                    i.VL_COFINS = D(itens.q, "VAL_COFINS");
                    iss += Currency(D(itens.q, "VAL_ISS") * razao);
                });
                // With items, the document's ISS is the sum of theirs.
                if (n > 0) d.VL_ISS = iss;
            }
            Passo();
        });
    });
}

// ---------------------------------------------------------------- blocks D, M

void TSPED_PC::DadosBlocoPC_D() { Sped().Bloco_D()->RegistroD001New()->IND_MOV = sped::TBrioIndMov::imSemDados; }
// As with block D, the opening record marked as empty is all that is filled; no totals are worked
// out here.
void TSPED_PC::DadosBlocoPC_M() { Sped().Bloco_M()->RegistroM001New()->IND_MOV = sped::TBrioIndMov::imSemDados; }

// ---------------------------------------------------------------- block F

void TSPED_PC::DadosBlocoPC_F(db::TDataSet& CdsEmpresa, TDateTime pDatai, TDateTime pDataf, int /*CodEmp*/,
                              int pEscrApur) {
    TBloco_F& b = *Sped().Bloco_F();
    TRegistroF001& a = *b.RegistroF001New();
    // pEscrApur selects the records: 0 gives F500 with its F525 detail, 1 gives F550, and 2 leaves
    // the block empty.
    if (pEscrApur == 2) {
        a.IND_MOV = sped::TBrioIndMov::imSemDados;
        return;
    }
    a.IND_MOV = sped::TBrioIndMov::imComDados;
    CadaLinha(CdsEmpresa, [&] {
        // Opens the company's section, so it must precede the revenue records created below for
        // that company.
        b.RegistroF010New()->CNPJ = SomenteNumeros(S(CdsEmpresa, "CNPJ_CPF"));
        const int empresa = I(CdsEmpresa, "ID");
        // The month's items summed per situation, rate, CFOP and account as they are read.
        TConsulta rec({"select i.cst_pis, i.aliq_pis, i.cst_cofins, i.aliq_cofins, i.cfop, p.idplanocontas,",
                       "i.valor_total, i.desconto, i.base_pis, i.valor_pis, i.base_cofins, i.valor_cofins",
                       "from pedido p", "left outer join classificacao cf on p.id_classificacao = cf.id",
                       "left outer join pedido_itens i on i.idpedido = p.id",
                       "where p.data_entrega between :pDatai and :pDataf", "and p.cancelado = 'N'",
                       "and p.numero_doc is not null", "and p.idempresa = :pEmpresa", "and cf.apropriar_icms_ap = 'N'"});
        Periodo(rec, pDatai, pDataf);
        rec.P("pEmpresa").SetAsInteger(empresa);
        // Columns: CST_PIS, ALIQ_PIS, CST_COFINS, ALIQ_COFINS, CFOP, IDPLANOCONTAS; sums: total, discount,
        // PIS base and value, COFINS base and value.
        TGrupos receitas({"CST_PIS", "ALIQ_PIS", "CST_COFINS", "ALIQ_COFINS", "CFOP", "IDPLANOCONTAS"},
                         {"VALOR_TOTAL", "DESCONTO", "BASE_PIS", "VALOR_PIS", "BASE_COFINS", "VALOR_COFINS"});
        // Adds each row to its group while reading, so memory grows with the number of distinct
        // groups and not with the month's items.
        CadaLinhaLida(rec, [&] { receitas.Soma(rec.q); });
        // Generic because F500 and F550 are different types that share these field names. The
        // numbers are positions in the two column lists of receitas: Texto and Chaves index the
        // keys, Soma the sums. Inserting or moving a column there shifts the meaning of every
        // index used here.
        const auto preenche = [&](auto& r, const TGrupos::TGrupo& g) {
            r.CST_PIS = CstPis(Situacao(g.Texto(0)), 50);
            // The same discount sum goes to both contributions, as the items hold a single
            // discount.
            r.VL_DESC_PIS = g.Soma(1);
            r.VL_BC_PIS = g.Soma(2);
            // The rates are taken as numbers from the key itself, unlike the other keys, which are
            // read as text.
            r.ALIQ_PIS = g.Chaves[1].N;
            r.VL_PIS = g.Soma(3);
            r.CST_COFINS = CstCofins(Situacao(g.Texto(2)), 50);
            r.VL_DESC_COFINS = g.Soma(1);
            r.VL_BC_COFINS = g.Soma(4);
            r.ALIQ_COFINS = g.Chaves[3].N;
            r.VL_COFINS = g.Soma(5);
            r.CFOP = CFOP(g.Texto(4));
            r.COD_CTA = g.Texto(5);
        };
        if (pEscrApur == 0) {
            receitas.Cada([&](const TGrupos::TGrupo& g) {
                TRegistroF500& r = *b.RegistroF500New();
                // Set outside preenche because the total has another name in each record:
                // VL_REC_CAIXA here, VL_REC_COMP in F550.
                r.VL_REC_CAIXA = g.Soma(0);
                preenche(r, g);
            });
            // The month's items summed per customer, item, situations, account and document as
            // they are read: one F525 per group, in the order of these columns.
            TConsulta det({"select c.cnpj_cpf, i.idproduto, i.cst_pis, i.cst_cofins, p.idplanocontas, p.numero_doc,",
                           "i.valor_total from pedido p",
                           "left outer join classificacao cf on p.id_classificacao = cf.id",
                           "left outer join pedido_itens i on i.idpedido = p.id",
                           "left outer join contato c on c.id = p.idcliente",
                           "where p.data_entrega between :pDatai and :pDataf", "and p.cancelado = 'N'",
                           "and p.numero_doc is not null", "and p.idempresa = :pEmpresa",
                           "and cf.apropriar_icms_ap = 'N'", "and p.valor_total > 0"});
            // This query adds a condition of its own: orders whose total is not above zero are
            // left out of the detail.
            Periodo(det, pDatai, pDataf);
            det.P("pEmpresa").SetAsInteger(empresa);
            TGrupos detalhes({"CNPJ_CPF", "IDPRODUTO", "CST_PIS", "CST_COFINS", "IDPLANOCONTAS", "NUMERO_DOC"},
                             {"VALOR_TOTAL"});
            CadaLinhaLida(det, [&] { detalhes.Soma(det.q); });
            detalhes.Cada([&](const TGrupos::TGrupo& g) {
                TRegistroF525& r = *b.RegistroF525New();
                r.VL_REC = g.Soma(0);
                // A group is reported whole, so the total and the detailed value are equal.
                r.VL_REC_DET = r.VL_REC;
                r.IND_REC = TBrioIndRec::crItemVendido;
                r.CNPJ_CPF = rtl::Trim(g.Texto(0));
                // Indexes follow the key list of detalhes. Key 4, the account, separates groups
                // but is not written to the record.
                r.NUM_DOC = g.Texto(5);
                r.COD_ITEM = g.Texto(1);
                r.CST_PIS = CstPis(Situacao(g.Texto(2)), 50);
                r.CST_COFINS = CstCofins(Situacao(g.Texto(3)), 50);
            });
        } else if (pEscrApur == 1) {
            // Uses the same groups as F500 but writes no detail records.
            receitas.Cada([&](const TGrupos::TGrupo& g) {
                TRegistroF550& r = *b.RegistroF550New();
                r.VL_REC_COMP = g.Soma(0);
                preenche(r, g);
            });
        }
    });
}

// ---------------------------------------------------------------- block 1

void TSPED_PC::DadosBlocoPC_1(TDateTime pDatai, TDateTime pDataf, int pEscrApur) {
    TBloco_1& b = *Sped().Bloco_1();
    TRegistro1001& a = *b.Registro1001New();
    // The same rule as in block F: option 2 leaves this block with its opening record alone.
    if (pEscrApur == 2) {
        a.IND_MOV = sped::TBrioIndMov::imSemDados;
        return;
    }
    a.IND_MOV = sped::TBrioIndMov::imComDados;
    // The month's items summed per company, status, situations and CFOP as they are read.
    TConsulta q({"select e.cnpj_cpf, p.status_nfe, i.cst_pis, i.cst_cofins, i.cfop, i.valor_total,",
                 "iif(i.id is null, 0, 1) as quant_docs from empresa e",
                 "left outer join pedido p on p.idempresa = e.id",
                 "left outer join classificacao cf on p.id_classificacao = cf.id",
                 "left outer join pedido_itens i on i.idpedido = p.id",
                 "where p.data_entrega between :pDatai and :pDataf", "and p.cancelado = 'N'",
                 "and p.numero_doc is not null", "and cf.apropriar_icms_ap = 'N'", "and p.valor_total > 0"});
    Periodo(q, pDatai, pDataf);
    // The company is a key and not a parameter, so one pass covers all companies in the table,
    // whatever CdsEmpresa holds. Since the status is a key as well, documents with and without one
    // never share a record.
    TGrupos grupos({"CNPJ_CPF", "STATUS_NFE", "CST_PIS", "CST_COFINS", "CFOP"}, {"VALOR_TOTAL", "QUANT_DOCS"});
    CadaLinhaLida(q, [&] { grupos.Soma(q.q); });
    grupos.Cada([&](const TGrupos::TGrupo& g) {
        TRegistro1900& r = *b.Registro1900New();
        r.CNPJ = rtl::Trim(g.Texto(0));
        // A blank status gives model 01 and any other gives 55, so a group with status 100 is
        // reported as 55.
        r.COD_MOD = rtl::Trim(g.Texto(1)).empty() ? "01" : "55";
        r.COD_SIT = TBrioCodSitF::csffRegular;
        r.VL_TOT_REC = g.Soma(0);
        r.QUANT_DOC = static_cast<int>(g.Soma(1));
        r.CST_PIS = CstPis(Situacao(g.Texto(2)), 50);
        r.CST_COFINS = CstCofins(Situacao(g.Texto(3)), 50);
        r.CFOP = CFOP(g.Texto(4));
    });
}

// ---------------------------------------------------------------- block 9

void TSPED_PC::DadosBlocoPC_9() {
    // Block 9 closes the file with the counts of what was written, so it must follow all other
    // blocks. It is written right here, which is why GeraArquivoPisCofins has no write call after
    // it.
    Sped().WriteBloco_9();
    // The working set may never have been created in this run, hence the test; resetting an empty
    // pointer does no harm.
    if (CdsConsolidacao) CdsConsolidacao->Close();
    CdsConsolidacao.reset();
}

// ---------------------------------------------------------------- host

void GeraArquivoPisCofins(TSPED_PC& Gerador, TBrioSPEDPisCofins& Componente, db::TDataSet& CdsEmpresa,
                          db::TDataSet& CdsContabil, const TParametrosPC& P) {
    // The generator is lent this component for one run. The previous pointer is put back on
    // success and on failure, so that the generator does not keep a pointer to a component that
    // may be gone.
    TBrioSPEDPisCofins* anterior = Gerador.Componente;
    Gerador.Componente = &Componente;
    try {
        Componente.CancelaGeracao();  // records of an earlier run that did not end
        Componente.SetLinhasBuffer(1000);
        // Period, path and file name are set before IniciaGeracao begins the output.
        Componente.SetDT_INI(P.Datai);
        Componente.SetDT_FIN(P.Dataf);
        Componente.SetPath(P.Path);
        Componente.SetArquivo(P.Arquivo);
        Componente.IniciaGeracao();
        // Text that is not a number gives 0 here, but the run does not get far with it: block 0
        // converts the same CodEmp with StrToInt and raises.
        const int empresa = rtl::StrToIntDef(P.CodEmp, 0);
        // Each block goes to the file once filled, so that the month's records are not all held at
        // once; the documents of a block being filled go ahead of it as they pile up.
        Gerador.DadosBlocoPC_0(CdsEmpresa, CdsContabil, P.Datai, P.Dataf, P.COD_VERPC, P.SitEspecial, P.IndicadorPC,
                               P.COD_FIN, P.NumeroRecAnterior, P.CodEmp, P.Incidencia, P.AproCred, P.ContrApur,
                               P.EscrApur);
        // Filling and writing alternate strictly: each block is complete before it is written and
        // is written before the next is filled. A new block needs its pair of calls here, ahead of
        // block 9.
        Componente.WriteBloco_0();
        Gerador.DadosBlocoPC_A(CdsEmpresa, P.Datai, P.Dataf, empresa);
        Componente.WriteBloco_A();
        Gerador.DadosBlocoPC_C(CdsEmpresa, P.Datai, P.Dataf, empresa, P.EscrApur, P.VerificaSTIPI);
        Componente.WriteBloco_C();
        Gerador.DadosBlocoPC_D();
        Componente.WriteBloco_D();
        Gerador.DadosBlocoPC_F(CdsEmpresa, P.Datai, P.Dataf, empresa, P.EscrApur);
        Componente.WriteBloco_F();
        Gerador.DadosBlocoPC_M();
        Componente.WriteBloco_M();
        Gerador.DadosBlocoPC_1(P.Datai, P.Dataf, P.EscrApur);
        Componente.WriteBloco_1();
        Gerador.DadosBlocoPC_9();
    } catch (...) {
        // Any failure, whether in a query, a conversion or the writing, drops the unfinished
        // generation, restores the component and passes the same exception on to the caller.
        Componente.CancelaGeracao();
        Gerador.Componente = anterior;
        throw;
    }
    Gerador.Componente = anterior;
}
