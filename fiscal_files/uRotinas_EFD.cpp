/*
 * Builds the blocks of a Brazilian SPED fiscal file by running SQL over purchases, orders and till
 * data and filling the record objects of the SPED component. DadosBloco_0 must run first: it
 * clears the shared registers, finds the participants, units and items the later blocks name, and
 * sets the flag that opens block G. DadosBloco_C then adds up the ICMS and the tax substitution by
 * state, which DadosBloco_E turns into the assessment. The calls that create records take no
 * parent, so the order of the calls gives the nesting. Long loops report progress and can be
 * cancelled through an exception.
 */
#include "fiscal_files/uRotinas_EFD.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cmath>

#include "core/uLibrary.h"
#include "paf/uDmBrio.h"
#include "platform/db/DBClient.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioEFDBloco_1.h"
#include "sped/BrioEFDBloco_C.h"
#include "sped/BrioEFDBloco_D.h"
#include "sped/BrioEFDBloco_E.h"
#include "sped/BrioEFDBloco_G.h"
#include "sped/BrioEFDBloco_H.h"
#include "sped/BrioSpedFiscal.h"

using namespace sped;

namespace {

std::string S(db::TDataSet& q, const char* f) { return q.FieldByName(f).AsString(); }
std::string T(db::TDataSet& q, const char* f) { return rtl::Trim(q.FieldByName(f).AsString()); }
double D(db::TDataSet& q, const char* f) { return q.FieldByName(f).AsFloat(); }
// NULL becomes 0 here, and callers rely on it: an outer join without a match or an account without
// a master account reads as id 0.
int I(db::TDataSet& q, const char* f) { return q.FieldByName(f).IsNull() ? 0 : q.FieldByName(f).AsInteger(); }

// A text column as an integer: empty gives 0; anything else must be a number.
int Inteiro(const std::string& texto) {
    // Trimming comes first so that a column holding only blanks counts as empty and gives 0
    // instead of failing in StrToInt.
    const std::string t = rtl::Trim(texto);
    return t.empty() ? 0 : rtl::StrToInt(t);
}

// The model of an electronic document: characters 21 and 22 of its key.
std::string Modelo(const std::string& chave) { return chave.size() >= 22 ? chave.substr(20, 2) : std::string(); }

// The CST without its origin digit.
std::string Situacao(const std::string& cst) { return cst.size() >= 3 ? cst.substr(1, 2) : std::string(); }
// Tells whether the ICMS of a row enters the assessment. The origin digit is ignored, so "010" and
// "110" both count as "10" and pass; a CST shorter than three characters has an empty situation
// and fails.
bool Tributada(const std::string& cst) {
    const std::string s = Situacao(cst);
    return s == "00" || s == "10" || s == "20" || s == "70";
}
// Tells whether a row takes part in the tax-substitution totals by state. It overlaps with
// Tributada on 10 and 70, so such a row adds to both the normal and the ST totals, while 30 and 60
// add to the ST ones alone.
bool ComST(const std::string& cst) {
    const std::string s = Situacao(cst);
    return s == "10" || s == "30" || s == "60" || s == "70";
}

// The period of a query: both days whole.
void Periodo(TConsulta& c, rtl::TDateTime Datai, rtl::TDateTime Dataf) {
    // The columns may carry a time of day, so the lower bound is midnight and the upper one the
    // last instant of the day; with a plain date as the upper bound, "between" would drop what was
    // sold during the last day. The query must declare both pDatai and pDataf.
    c.P("pDatai").SetAsDateTime(rtl::DateOf(Datai));
    c.P("pDataf").SetAsDateTime(rtl::EndOfTheDay(Dataf));
}

std::string Num(int n) { return std::to_string(n); }

}  // namespace

// ---------------------------------------------------------------- frame

sped::TBrioSPEDFiscal& TSPED_EFD::Sped() {
    // A component given to this object wins over the shared one of the data module. The shared one
    // is checked before it is dereferenced, so a missing module ends in an exception with a
    // message the operator can read.
    if (Componente) return *Componente;
    if (!paf::DmBrio || !paf::DmBrio->BrioSPEDFiscal1) throw rtl::Exception("Componente SPED não disponível.");
    return *paf::DmBrio->BrioSPEDFiscal1;
}

// The label is optional: without one the generation runs on silently.
void TSPED_EFD::Mensagem(const std::string& Texto) {
    if (sLbMensagem) sLbMensagem->setText(QString::fromStdString(Texto));
}

// Starts a stage of the progress display. Callers pass the number of rows they are about to read
// and then call Passo once for each row, so the bar fills up exactly at the end of the loop.
void TSPED_EFD::IniciaEtapa(const std::string& Texto, int Maximo) {
    Mensagem(Texto);
    if (sProgressBar1) {
        // The maximum is kept at 1 or more because a Qt progress bar whose minimum and maximum are
        // both 0 turns into a busy indicator, which an empty query would otherwise cause.
        sProgressBar1->setMaximum(std::max(Maximo, 1));
        sProgressBar1->setValue(0);
    }
    // Pending events are handled before the flag is read: the click on the cancel button can only
    // reach sCancelar while messages are processed, so the two lines must stay in this order.
    ui::ProcessMessages();
    if (sCancelar) throw EGeracaoCancelada("Geração do arquivo cancelada pelo usuário.");
}

// Counts one row read and moves the bar. A loop that skips a row still has to call this, or the
// bar falls behind the count given to IniciaEtapa. The exception leaves the caller's loop at once,
// with the records created so far still in the component.
void TSPED_EFD::Passo() {
    ++sRegistrosLidos;
    // The value stops at the maximum, so a loop that makes more steps than announced leaves a full
    // bar.
    if (sProgressBar1) sProgressBar1->setValue(std::min(sProgressBar1->value() + 1, sProgressBar1->maximum()));
    ui::ProcessMessages();
    if (sCancelar) throw EGeracaoCancelada("Geração do arquivo cancelada pelo usuário.");
}

// Creates the in-memory table that carries the inventory from DadosBloco_0 to DadosBloco_H.
// LinhaInventario writes these columns and block H reads them by name, so a renamed column has to
// change in all three places.
void TSPED_EFD::CriaCdsInventario(db::TClientDataSet& Cds) {
    // Closing and clearing the definitions first lets the method be called again on the same data
    // set; otherwise the fields would be defined twice.
    Cds.Close();
    Cds.FieldDefs().Clear();
    Cds.FieldDefs().Add("cd_produto", db::TFieldType::ftInteger);
    Cds.FieldDefs().Add("unidade", db::TFieldType::ftString, 6);
    Cds.FieldDefs().Add("quantidade", db::TFieldType::ftFloat);
    Cds.FieldDefs().Add("valor", db::TFieldType::ftFloat);
    Cds.FieldDefs().Add("total", db::TFieldType::ftFloat);
    Cds.CreateDataSet();
}

// Creates the table of tax-substitution totals, one row for each state. STporUF fills it while
// block C is built and DadosBloco_E reads it; DadosBloco_0 empties it, so it has to be created
// before that call.
void TSPED_EFD::CriaCdsUFST(db::TClientDataSet& Cds) {
    Cds.Close();
    Cds.FieldDefs().Clear();
    Cds.FieldDefs().Add("UF", db::TFieldType::ftString, 2);
    Cds.FieldDefs().Add("CREDITO", db::TFieldType::ftFloat);
    Cds.FieldDefs().Add("DEBITO", db::TFieldType::ftFloat);
    Cds.CreateDataSet();
}

// The letter keeps customers and suppliers apart, since both come from the contato table: contact
// 42 is C00042 as a customer and F00042 as a supplier. Register 0150 and the documents that refer
// to it build the code through these same methods, so a change of format reaches both sides
// together.
std::string TSPED_EFD::CodigoCliente(int Id) { return "C" + ZerosEsquerda(Num(Id), 5).substr(0, 5); }
std::string TSPED_EFD::CodigoFornecedor(int Id) { return "F" + ZerosEsquerda(Num(Id), 5).substr(0, 5); }

// Turns a PIS or COFINS situation number into its two-digit code, and a number outside the listed
// ranges into an empty string: 7 gives "07", 10 gives nothing. PreencheC170 writes the result as
// it is.
std::string TSPED_EFD::CodigoPisCofins(int n) {
    const bool temCodigo = (n >= 1 && n <= 9) || (n >= 49 && n <= 56) || (n >= 60 && n <= 66) ||
                           (n >= 70 && n <= 75) || n == 98 || n == 99;
    return temCodigo ? ZerosEsquerda(Num(n), 2) : std::string();
}

// ---------------------------------------------------------------- auxiliary operations

double TSPED_EFD::EstoqueNaData(int IdProduto, int IdEmpresa, double Atual, rtl::TDateTime Data) {
    // Works back from today's stock: what was sold after the date is added again and what was
    // bought after it is taken off. With 10 in stock, 4 sold and 6 bought since, the stock at the
    // date was 10 + 4 - 6 = 8. The comparison is strict, so a movement stamped exactly at Data
    // counts as already included. Cancelled documents and cancelled items are left out of both
    // sums.
    TConsulta v({"select coalesce(sum(pi.quantidade), 0) as qtd from pedido p",
                 "join pedido_itens pi on pi.idpedido = p.id",
                 "where p.idempresa = :pEmpresa and p.data_pedido > :pData",
                 "and p.cancelado = 'N' and pi.cancelado = 'N' and pi.idproduto = :pProduto"});
    v.P("pEmpresa").SetAsInteger(IdEmpresa);
    v.P("pData").SetAsDateTime(Data);
    v.P("pProduto").SetAsInteger(IdProduto);
    v.q.Open();
    // The same sum over the purchases. Coalesce makes both queries return 0 when nothing moved, so
    // the formula below needs no test for missing rows.
    TConsulta c({"select coalesce(sum(ci.quantidade), 0) as qtd from compras c",
                 "join compras_itens ci on ci.idcompra = c.id",
                 "where c.idempresa = :pEmpresa and c.data_compra > :pData",
                 "and c.cancelado = 'N' and ci.cancelado = 'N' and ci.idproduto = :pProduto"});
    c.P("pEmpresa").SetAsInteger(IdEmpresa);
    c.P("pData").SetAsDateTime(Data);
    c.P("pProduto").SetAsInteger(IdProduto);
    c.q.Open();
    return Atual + D(v.q, "QTD") - D(c.q, "QTD");
}

// Adds one product to the inventory table. A failure is shown to the operator and not passed on,
// so the inventory loop goes on with the next product and the one that failed is missing from
// block H.
void TSPED_EFD::LinhaInventario(db::TClientDataSet& Cds, int IdProduto, const std::string& Unidade, double Valor,
                                double Quantidade) {
    try {
        // A negative stock is stored as 0, which also makes the total 0; a negative total would
        // lower the inventory value that DadosBloco_H sums.
        const double q = Quantidade < 0 ? 0 : Quantidade;
        Cds.Append();
        Cds.FieldByName("cd_produto").SetAsInteger(IdProduto);
        Cds.FieldByName("unidade").SetAsString(Unidade);
        Cds.FieldByName("quantidade").SetAsFloat(q);
        Cds.FieldByName("valor").SetAsFloat(Valor);
        Cds.FieldByName("total").SetAsFloat(Valor * q);
        Cds.Post();
    } catch (const std::exception&) {
        // A failure between Append and Post leaves the data set in insert state. The half-filled
        // row is dropped here so that the next call starts from a clean browse state.
        if (Cds.State() != db::TDataSetState::dsBrowse) Cds.Cancel();
        ui::MessageDlg("Erro ao gravar inventário. Verifique!", ui::TMsgDlgType::mtError, ui::mbOK);
    }
}

// Adds to the row of the state or creates it: debits of 10 and then 5 for the same state leave one
// row with 15. Note the order of the arguments, debit before credit; both are numbers, so the
// compiler does not notice a swap.
void TSPED_EFD::STporUF(db::TClientDataSet& Cds, const std::string& UF, double Debito, double Credito) {
    if (Cds.Locate("UF", db::TValue(UF))) {
        Cds.Edit();
    } else {
        Cds.Append();
        Cds.FieldByName("UF").SetAsString(UF);
        // A new row starts with zeros because the lines below add to what the columns hold,
        // whichever branch was taken.
        Cds.FieldByName("CREDITO").SetAsFloat(0);
        Cds.FieldByName("DEBITO").SetAsFloat(0);
    }
    Cds.FieldByName("CREDITO").SetAsFloat(Cds.FieldByName("CREDITO").AsFloat() + Credito);
    Cds.FieldByName("DEBITO").SetAsFloat(Cds.FieldByName("DEBITO").AsFloat() + Debito);
    Cds.Post();
}

// The state decides which row of the ST table receives the value. An id without a contact gives an
// empty string.
std::string TSPED_EFD::UFContato(int Id) {
    TConsulta c({"select uf_end from contato where id = :pID"});
    c.P("pID").SetAsInteger(Id);
    c.q.Open();
    return c.q.Eof() ? std::string() : S(c.q, "UF_END");
}

// Tipo 0 looks in the purchases and any other value in the orders, the same convention as
// DocumentoTemST. One item with IPI is enough.
bool TSPED_EFD::DocumentoTemIPI(int Id, int Tipo) {
    TConsulta c({Tipo == 0 ? "select count(*) as n from compras_itens where idcompra = :pID and valor_ipi > 0"
                           : "select count(*) as n from pedido_itens where idpedido = :pID and valor_ipi > 0"});
    c.P("pID").SetAsInteger(Id);
    c.q.Open();
    return I(c.q, "N") > 0;
}

// The first SQL line picks the table and the second is the condition common to both, which works
// because the item tables share these column names. PreencheC100 uses the answer to clear the ST
// values of a document that has no such items.
bool TSPED_EFD::DocumentoTemST(int Id, int Tipo) {
    TConsulta c({Tipo == 0 ? "select count(*) as n from compras_itens where idcompra = :pID"
                           : "select count(*) as n from pedido_itens where idpedido = :pID",
                 "and base_icms_st > 0 and cst in ('010', '060', '070')"});
    c.P("pID").SetAsInteger(Id);
    c.q.Open();
    return I(c.q, "N") > 0;
}

// ImpressoraFiscal asks this before it writes a coupon, because the items it lists under the
// coupon are limited to those with an ICMS rate above zero.
bool TSPED_EFD::PedidoTributado(int Id) {
    TConsulta c({"select count(*) as n from pedido_itens where idpedido = :pID and aliq_icms > 0"});
    c.P("pID").SetAsInteger(Id);
    c.q.Open();
    return I(c.q, "N") > 0;
}

// A product may be kept in several tanks; the one with the lowest id is taken, so that repeated
// runs name the same tank. Without a tank the number stays empty.
std::string TSPED_EFD::TanqueProduto(int IdProduto) {
    TConsulta c({"select first 1 tanque_numero from tanques_abastec where id_produto = :pID order by id"});
    c.P("pID").SetAsInteger(IdProduto);
    c.q.Open();
    return c.q.Eof() ? std::string() : S(c.q, "TANQUE_NUMERO");
}

// ---------------------------------------------------------------- block 0

void TSPED_EFD::Unidade(const std::string& Unid) {
    // The trimmed text is the key, so "UN" and "UN " give a single record. The insert into the set
    // doubles as the test: its second value is false when the unit was already written.
    const std::string u = rtl::Trim(Unid);
    if (!FUnidades.insert(u).second) return;
    TRegistro0190* r = Sped().Bloco_0()->Registro0190New();
    r->UNID = u;
    r->DESCR = "Descricao " + u;
}

// Writes a product once, with the data of the first caller. The queries return a product several
// times when its description or rate varies, so a product sold at 12 and at 18 gets one record
// with whichever rate is read first. The order of the calls in DadosBloco_0 therefore decides
// which source describes the product.
void TSPED_EFD::Item(const std::string& Cod, const std::string& Descr, const std::string& Barra,
                     const std::string& Unid, const std::string& Ncm, double Aliq) {
    if (!FItens.insert(Cod).second) return;
    TRegistro0200* r = Sped().Bloco_0()->Registro0200New();
    r->COD_ITEM = Cod;
    r->DESCR_ITEM = rtl::Trim(Descr);
    r->COD_BARRA = Barra;
    r->UNID_INV = Unid;
    r->TIPO_ITEM = TBrioTipoItem::tiMercadoriaRevenda;
    r->COD_NCM = rtl::Trim(Ncm);
    r->ALIQ_ICMS = Aliq;
}

// Writes a customer or supplier once. The code is built by the caller, and the row must offer the
// contato columns under the names read here.
void TSPED_EFD::Participante(const std::string& Cod, db::TDataSet& q, bool Corta60) {
    if (!FParticipantes.insert(Cod).second) return;
    TRegistro0150* r = Sped().Bloco_0()->Registro0150New();
    r->COD_PART = Cod;
    r->NOME = T(q, "NOME");
    r->COD_PAIS = "01058";
    // Punctuation is removed before the length is measured: 14 digits go to the CNPJ and 11 to the
    // CPF. With the punctuation left in, a CPF would be longer than 11 characters and land in the
    // wrong field.
    const std::string doc = SomenteNumeros(S(q, "CNPJ_CPF"));
    (doc.size() > 11 ? r->CNPJ : r->CPF) = doc;
    // A taxpayer marked ISENTO has no state registration number, so the field is left empty
    // instead of carrying the word.
    const std::string ie = T(q, "INSC_RG");
    r->IE = ie == "ISENTO" ? std::string() : ie;
    // An empty city code gives 0, but one with letters makes the conversion raise and ends the
    // generation.
    r->COD_MUN = Inteiro(S(q, "CODCIDADE"));
    const std::string end = T(q, "ENDERECO");
    // The sales path asks for the cut at 60 characters, the purchase path passes the address
    // whole.
    r->ENDERECO = Corta60 ? rtl::LeftStr(end, 60) : end;
    r->NUM = T(q, "NUM_END");
    r->BAIRRO = T(q, "BAIRRO_END");
}

// Fills block 0 and prepares the state for the rest of the run: the registers of what was already
// written, the inventory table for block H, the empty ST table for block C and the flag for block
// G. Both client data sets must have been created before. The selections of participants, units
// and items follow those of block C, because a code used there has to be declared here.
void TSPED_EFD::DadosBloco_0(db::TClientDataSet& CdsInventario, db::TClientDataSet& CdsUFST,
                             db::TDataSet& CdsEmpresa, db::TDataSet& CdsContabil, rtl::TDateTime Datai,
                             rtl::TDateTime Dataf, const std::string& CodEmp, bool ListaBlocosG, bool ListaBlocosH,
                             int pCOD_VER, int pPERFIL, int pINDICADOR, int pCOD_FIN, bool pTipoProdBensConsumo,
                             rtl::TDateTime pDataInventario) {
    const int emp = rtl::StrToInt(rtl::Trim(CodEmp));
    // Without these resets a second run on the same object would take the codes of the first as
    // already written and leave their records out of the new file.
    FParticipantes.clear();
    FUnidades.clear();
    FItens.clear();
    sRegistrosLidos = 0;
    // Also discards the rows left behind by a run that was cancelled halfway. The ST table must be
    // emptied now and not later, since DadosBloco_C adds to whatever it finds.
    CdsInventario.EmptyDataSet();
    CdsUFST.EmptyDataSet();
    TBloco_0& b = *Sped().Bloco_0();

    TRegistro0000* r0 = b.Registro0000New();
    // The number is limited to the range before the cast, so an index outside it takes the nearest
    // end: 12 is treated as 9. The same is done for the profile below with 0 to 2.
    r0->COD_VER = static_cast<TBrioCodVer>(std::clamp(pCOD_VER, 0, 9));
    // The value 1 marks a substitute file; anything else is an original.
    r0->COD_FIN = pCOD_FIN == 1 ? TBrioCodFin::raSubstituto : TBrioCodFin::raOriginal;
    r0->NOME = S(CdsEmpresa, "RAZAO_SOCIAL");
    r0->CNPJ = S(CdsEmpresa, "CNPJ_CPF");
    // The company is identified by its CNPJ, so its CPF field is explicitly emptied.
    r0->CPF.clear();
    r0->UF = S(CdsEmpresa, "UF");
    r0->IE = SomenteNumeros(S(CdsEmpresa, "INSCRICAO_RG"));
    r0->COD_MUN = Inteiro(S(CdsEmpresa, "COD_MUNICIPIO"));
    r0->IM = S(CdsEmpresa, "INSC_MUNIC");
    r0->SUFRAMA = S(CdsEmpresa, "COD_SUFRAMA");
    r0->IND_PERFIL = static_cast<TBrioIndPerfil>(std::clamp(pPERFIL, 0, 2));
    // DadosBloco_E receives the same indicator and writes the IPI assessment when it is 0, so both
    // calls need the same value.
    r0->IND_ATIV = pINDICADOR == 1 ? TBrioIndAtiv::atOutros : TBrioIndAtiv::atIndustrial;

    b.Registro0001New()->IND_MOV = TBrioIndMov::imComDados;

    TRegistro0005* r5 = b.Registro0005New();
    r5->FANTASIA = T(CdsEmpresa, "FANTASIA");
    r5->CEP = rtl::Trim(SomenteNumeros(S(CdsEmpresa, "CEP")));
    r5->ENDERECO = T(CdsEmpresa, "ENDERECO");
    r5->NUM = T(CdsEmpresa, "NUMERO");
    r5->COMPL = T(CdsEmpresa, "COMPLEMENTO");
    r5->BAIRRO = T(CdsEmpresa, "BAIRRO");
    r5->FONE = rtl::Trim(SomenteNumeros(S(CdsEmpresa, "TELEFONE")));
    r5->FAX = rtl::Trim(SomenteNumeros(S(CdsEmpresa, "TELEFAX")));
    r5->EMAIL = T(CdsEmpresa, "EMAIL");

    TRegistro0100* r1 = b.Registro0100New();
    r1->NOME = T(CdsContabil, "CONTABILIDADE");
    r1->CPF = T(CdsContabil, "CPF_CONTADOR");
    r1->CRC = T(CdsContabil, "CRC_CONTADOR");
    r1->CNPJ = T(CdsContabil, "CNPJ");
    r1->CEP = rtl::Trim(SomenteNumeros(S(CdsContabil, "CEP")));
    r1->ENDERECO = T(CdsContabil, "ENDERECO");
    r1->NUM = T(CdsContabil, "END_NUM");
    r1->COMPL = T(CdsContabil, "END_COMPL");
    r1->BAIRRO = T(CdsContabil, "BAIRRO");
    r1->FONE = rtl::Trim(SomenteNumeros(S(CdsContabil, "FONE")));
    r1->FAX = rtl::Trim(SomenteNumeros(S(CdsContabil, "FAX")));
    r1->EMAIL = T(CdsContabil, "EMAIL");
    r1->COD_MUN = Inteiro(S(CdsContabil, "COD_MUNICIPIO"));

    // Customers of the electronic sales (an NFC-e names none).
    {
        // The key is selected because the loop filters by the model inside it. As it is also part
        // of the grouping, a customer comes back once for each note, and Participante drops the
        // repeats.
        TConsulta c({"select c.id, c.nome, c.cnpj_cpf, c.insc_rg, c.codcidade, c.endereco, c.num_end,",
                     "c.bairro_end, c.uf_end, p.status_nfe, p.chave_nfe from pedido p",
                     "left outer join contato c on c.id = p.idcliente",
                     "where p.data_entrega between :pDatai and :pDataf and p.status_nfe = '100'",
                     "and p.cancelado = 'N' and p.idempresa = :pEmpresa and p.numero_doc is not null",
                     "group by c.id, c.nome, c.cnpj_cpf, c.insc_rg, c.codcidade, c.endereco, c.num_end,",
                     "c.bairro_end, c.uf_end, p.status_nfe, p.chave_nfe"});
        Periodo(c, Datai, Dataf);
        c.P("pEmpresa").SetAsInteger(emp);
        for (c.q.Open(); !c.q.Eof(); c.q.Next())
            if (Modelo(S(c.q, "CHAVE_NFE")) != "65") Participante(CodigoCliente(I(c.q, "ID")), c.q, true);
    }
    // DadosBloco_C checks the same flag before it writes the purchases, so suppliers, units and
    // items are declared when purchases are included and left out when they are not.
    if (sNotasEntrada) {
        // A purchase without a status is accepted, unlike a sale: it was typed in by hand and
        // never went through an authorisation.
        TConsulta c({"select c.id, c.nome, c.cnpj_cpf, c.insc_rg, c.codcidade, c.endereco, c.num_end,",
                     "c.bairro_end, c.uf_end, cr.status_nfe from compras cr",
                     "left outer join contato c on c.id = cr.idfornecedor",
                     "where cr.data_compra between :pDatai and :pDataf",
                     "and (cr.status_nfe = '100' or cr.status_nfe is null) and cr.cancelado = 'N'",
                     "and cr.idempresa = :pEmpresa and cr.nota is not null",
                     "group by c.id, c.nome, c.cnpj_cpf, c.insc_rg, c.codcidade, c.endereco, c.num_end,",
                     "c.bairro_end, c.uf_end, cr.status_nfe"});
        Periodo(c, Datai, Dataf);
        c.P("pEmpresa").SetAsInteger(emp);
        for (c.q.Open(); !c.q.Eof(); c.q.Next()) Participante(CodigoFornecedor(I(c.q, "ID")), c.q, false);
    }

    // The same rule as in DocumentosC: status 100 or none. The two must change together, or block
    // C would list items whose units and products were not declared here.
    const auto compraValida = [](db::TDataSet& q) {
        const std::string st = T(q, "STATUS_NFE");
        return st == "100" || st.empty();
    };
    // Sales that DocumentosC lists item by item, which are those without an electronic key. A sale
    // with a key gets its totals but no item records, so it needs no products or units here.
    const auto vendaComItens = [](db::TDataSet& q) {
        return Modelo(S(q, "CHAVE_NFE")) != "65" && T(q, "STATUS_NFE") == "100" && T(q, "CHAVE_NFE").empty();
    };
    // Runs one unit query and registers the rows that pass the filter; an empty function accepts
    // every row. The SQL must take the period and pEmpresa and return a UNIDADE column. Sources
    // may overlap freely, because Unidade ignores repeats.
    const auto unidades = [&](std::initializer_list<const char*> sql, const std::function<bool(db::TDataSet&)>& ok) {
        TConsulta c(sql);
        Periodo(c, Datai, Dataf);
        c.P("pEmpresa").SetAsInteger(emp);
        for (c.q.Open(); !c.q.Eof(); c.q.Next())
            if (!ok || ok(c.q)) Unidade(S(c.q, "UNIDADE"));
    };
    // Units, from the purchases, the sales listed item by item, the manual
    // notes, the model-2 notes and the fiscal coupons.
    if (sNotasEntrada)
        unidades({"select distinct pr.unidade, c.status_nfe from compras c",
                  "join compras_itens ci on ci.idcompra = c.id join produtos pr on pr.id = ci.idproduto",
                  "where c.data_compra between :pDatai and :pDataf and c.cancelado = 'N' and c.nota is not null",
                  "and c.idempresa = :pEmpresa and coalesce(trim(pr.unidade), '') <> ''"},
                 compraValida);
    unidades({"select distinct pr.unidade, p.status_nfe, p.chave_nfe from pedido p",
              "join pedido_itens pi on pi.idpedido = p.id join produtos pr on pr.id = pi.idproduto",
              "where p.data_entrega between :pDatai and :pDataf and p.cancelado = 'N' and p.numero_doc is not null",
              "and p.idempresa = :pEmpresa and coalesce(trim(pr.unidade), '') <> ''"},
             vendaComItens);
    // The units of the model-2 notes that ModeloDois reads from the same table; these rows have no
    // electronic status, so no filter is given.
    unidades({"select distinct pr.unidade from registro61 r join produtos pr on pr.id = r.idproduto",
              "where r.data_emissao between :pDatai and :pDataf and r.idempresa = :pEmpresa",
              "and coalesce(trim(pr.unidade), '') <> ''"},
             {});
    // The units of the manual notes, which ModeloDois writes as C350 records with their items.
    unidades({"select distinct pr.unidade from pedido p",
              "join pedido_itens pi on pi.idpedido = p.id join produtos pr on pr.id = pi.idproduto",
              "where p.data_entrega between :pDatai and :pDataf and p.idempresa = :pEmpresa",
              "and (p.numero_doc is not null or p.numero_doc <> '') and p.modelo = '2D' and p.notamanual = 'S'",
              "and p.coo > 0 and coalesce(trim(pr.unidade), '') <> ''"},
             {});
    // The units of the fiscal coupons. The condition on the rate follows ImpressoraFiscal, which
    // lists the coupon items with an ICMS rate above zero.
    unidades({"select distinct pr.unidade from pedido p",
              "join pedido_itens pi on pi.idpedido = p.id join produtos pr on pr.id = pi.idproduto",
              "where p.data_entrega between :pDatai and :pDataf and p.cancelado = 'N' and p.coo > 0",
              "and p.idempresa = :pEmpresa and pi.aliq_icms > 0 and pr.unidade is not null"},
             {});

    // The counterpart of the unit helper for products. comBarra says whether the query returns
    // EAN13, and unidadeComoEsta keeps the unit untrimmed. The calls below run in order of
    // preference, since the first description of a product is the one that stays.
    const auto itens = [&](std::initializer_list<const char*> sql, const std::function<bool(db::TDataSet&)>& ok,
                           bool comBarra, bool unidadeComoEsta) {
        TConsulta c(sql);
        Periodo(c, Datai, Dataf);
        c.P("pEmpresa").SetAsInteger(emp);
        for (c.q.Open(); !c.q.Eof(); c.q.Next()) {
            if (ok && !ok(c.q)) continue;
            Item(Num(I(c.q, "IDPRODUTO")), S(c.q, "DESCRICAO"), comBarra ? S(c.q, "EAN13") : std::string(),
                 unidadeComoEsta ? S(c.q, "UNIDADE") : T(c.q, "UNIDADE"), S(c.q, "CODIGO_NCM"), D(c.q, "ALIQ_ICMS"));
        }
    };
    // Purchases come first, so a product both bought and sold in the period is described by its
    // purchase item.
    if (sNotasEntrada)
        itens({"select distinct ci.idproduto, ci.descricao, pr.ean13, pr.unidade, pr.codigo_ncm, ci.aliq_icms,",
               "c.status_nfe from compras c join compras_itens ci on ci.idcompra = c.id",
               "join produtos pr on pr.id = ci.idproduto",
               "where c.data_compra between :pDatai and :pDataf and c.cancelado = 'N' and c.nota is not null",
               "and c.idempresa = :pEmpresa and ci.idproduto > 0"},
              compraValida, true, false);
    // Description, bar code and rate are those of the sale item, while unit and NCM come from the
    // product itself.
    itens({"select distinct pi.idproduto, pi.descricao, pi.ean13, pr.unidade, pr.codigo_ncm, pi.aliq_icms,",
           "p.status_nfe, p.chave_nfe from pedido p join pedido_itens pi on pi.idpedido = p.id",
           "join produtos pr on pr.id = pi.idproduto",
           "where p.data_entrega between :pDatai and :pDataf and p.cancelado = 'N' and p.numero_doc is not null",
           "and p.idempresa = :pEmpresa and pi.idproduto > 0"},
          vendaComItens, true, false);
    itens({"select distinct pi.idproduto, pi.descricao, pi.ean13, pr.unidade, pr.codigo_ncm, pi.aliq_icms",
           "from pedido p join pedido_itens pi on pi.idpedido = p.id join produtos pr on pr.id = pi.idproduto",
           "where p.data_entrega between :pDatai and :pDataf and p.idempresa = :pEmpresa",
           "and (p.numero_doc is not null or p.numero_doc <> '') and p.modelo = '2D' and p.notamanual = 'S'",
           "and p.coo > 0 and pi.idproduto > 0"},
          {}, true, false);
    // The table of the model-2 notes holds no description, so the text comes from the product.
    itens({"select distinct r.idproduto, pr.descricao, pr.ean13, pr.unidade, pr.codigo_ncm, r.aliq_icms",
           "from registro61 r join produtos pr on pr.id = r.idproduto",
           "where r.data_emissao between :pDatai and :pDataf and r.idempresa = :pEmpresa and r.id > 0",
           "and r.idproduto > 0"},
          {}, true, false);
    // This query returns no EAN13 column, which is why comBarra is false: asking for the field
    // would look up a column that does not exist in the result.
    itens({"select distinct pi.idproduto, pi.descricao, pr.unidade, pr.codigo_ncm, pi.aliq_icms",
           "from pedido p join pedido_itens pi on pi.idpedido = p.id join produtos pr on pr.id = pi.idproduto",
           "where p.data_entrega between :pDatai and :pDataf and p.cancelado = 'N' and p.coo > 0",
           "and p.idempresa = :pEmpresa and pi.aliq_icms > 0 and pi.idproduto > 0"},
          {}, false, true);

    // The inventory is worked out here and not in DadosBloco_H, because its products and units
    // must be declared in block 0. Block H later only copies the table.
    if (ListaBlocosH) {
        // With pTipoProdBensConsumo the neutral condition keeps every product; without it the
        // goods marked for the company's own consumption are left out.
        TConsulta c({"select pr.id, pr.unidade, pr.descricao, pr.codigo_ncm, pr.aliquota_icms, pr.preco_compra,",
                     "pr.ean13, e.quantidade from produtos pr",
                     "join estoque e on e.idproduto = pr.id and e.idempresa = :pEmpresa",
                     pTipoProdBensConsumo ? "where 1 = 1" : "where pr.bens_consumo = 'N'", "order by pr.id"});
        c.P("pEmpresa").SetAsInteger(emp);
        c.q.Open();
        // Counted before the loop because both the bar and the "n/total" message need the final
        // figure from the first row on.
        const int total = ContaRegistros(c.q);
        IniciaEtapa("Processando o inventário", total);
        int n = 0;
        for (; !c.q.Eof(); c.q.Next()) {
            const int id = I(c.q, "ID");
            // The stock column holds the present quantity, so it is rolled back to the inventory
            // date. This costs two queries for each product, the reason for the progress stage
            // here.
            const double qtd = EstoqueNaData(id, emp, D(c.q, "QUANTIDADE"), pDataInventario);
            // Products without stock at that date are neither declared nor listed, so an inventory
            // does not fill block 0 with idle products. The product must be declared along with
            // its row, as block H refers to it by the same id.
            if (qtd > 0) {
                Unidade(S(c.q, "UNIDADE"));
                Item(Num(id), S(c.q, "DESCRICAO"), S(c.q, "EAN13"), S(c.q, "UNIDADE"), S(c.q, "CODIGO_NCM"),
                     D(c.q, "ALIQUOTA_ICMS"));
                LinhaInventario(CdsInventario, id, S(c.q, "UNIDADE"), D(c.q, "PRECO_COMPRA"), qtd);
            }
            ++n;
            Mensagem("Processando o inventário:" + ZerosEsquerda(Num(n), 6) + "/" + ZerosEsquerda(Num(total), 6));
            Passo();
        }
    }

    // Cleared outside the condition, so that a run without block G does not inherit the flag of an
    // earlier one.
    sControleBlocoG = false;
    if (ListaBlocosG) {
        // The classification with apropriar_icms_ap = 'S' marks purchases of fixed assets.
        // DocumentosC takes those with 'N', so a purchase appears in block C or in block G but not
        // in both. The test on the joined table also means that a purchase needs a classification
        // to be selected.
        TConsulta c({"select ci.idproduto, ci.descricao, pr.bens_consumo, pr.prod_componente, pr.idprodprincipal,",
                     "pr.prod_finalidade, pr.vidautil_meses, c.idplanoconta, c.idcentrocusto from compras c",
                     "left outer join classificacao cl on cl.id = c.id_classificacao",
                     "left outer join compras_itens ci on ci.idcompra = c.id",
                     "left outer join produtos pr on pr.id = ci.idproduto",
                     "where c.data_compra between :pDatai and :pDataf and c.cancelado = 'N' and c.nota is not null",
                     "and c.idempresa = :pEmpresa and cl.apropriar_icms_ap = 'S'"});
        Periodo(c, Datai, Dataf);
        c.P("pEmpresa").SetAsInteger(emp);
        for (c.q.Open(); !c.q.Eof(); c.q.Next()) {
            // Set by the first row found, so the flag says that there really are assets to report
            // and not merely that block G was asked for.
            sControleBlocoG = true;
            TRegistro0300* r = b.Registro0300New();
            r->COD_IND_BEM = Num(I(c.q, "IDPRODUTO"));
            r->IDENT_MERC = T(c.q, "BENS_CONSUMO") == "S" ? 1 : 0;
            r->DESCR_ITEM = S(c.q, "DESCRICAO");
            r->COD_PRNC = Num(I(c.q, "IDPRODPRINCIPAL"));
            r->COD_CTA = ZerosEsquerda(Num(I(c.q, "IDPLANOCONTA")), 6);
            r->NR_PARC = 1;
            TRegistro0305* r5b = b.Registro0305New();
            // The cost centre is padded to three digits here and in register 0600 below, so 7 is
            // "007" in both; the reference holds as long as the two formats match.
            r5b->COD_CCUS = ZerosEsquerda(Num(I(c.q, "IDCENTROCUSTO")), 3);
            r5b->FUNC = S(c.q, "PROD_FINALIDADE");
            r5b->VIDA_UTIL = I(c.q, "VIDAUTIL_MESES");
        }
        // The chart of accounts and the cost centres explain the asset records above, so they are
        // written only when there are any.
        if (sControleBlocoG) {
            TConsulta p({"select * from planoconta order by id, idcontamaster"});
            for (p.q.Open(); !p.q.Eof(); p.q.Next()) {
                TRegistro0500* r = b.Registro0500New();
                r->DT_ALT = Datai;
                const std::string tipo = T(p.q, "TIPO_CONTA");
                // Type C gives nature 01, type D gives 02, and any other or empty type falls back
                // to 09.
                r->COD_NAT_CC = tipo == "C" ? "01" : tipo == "D" ? "02" : "09";
                // The depth of an account is told by its master: none (0 or NULL) is a heading of
                // level 01, master 1 is a heading of level 02, and anything beyond is an analytic
                // account of level 03. This relies on the id 1 being the root account.
                const int master = I(p.q, "IDCONTAMASTER");
                if (master == 0) r->IND_CTA = "S", r->NIVEL = "01";
                else if (master == 1) r->IND_CTA = "S", r->NIVEL = "02";
                else if (master > 1) r->IND_CTA = "A", r->NIVEL = "03";
                r->COD_CTA = S(p.q, "CODIGO");
                r->NOME_CTA = S(p.q, "DESCRICAO");
            }
            TConsulta cc({"select cc.id, cc.descricao from compras c",
                          "left outer join centrocusto cc on cc.id = c.idcentrocusto",
                          "left outer join classificacao cl on cl.id = c.id_classificacao",
                          "where c.data_compra between :pDatai and :pDataf and c.cancelado = 'N'",
                          "and c.nota is not null and c.idempresa = :pEmpresa and cl.apropriar_icms_ap = 'S'"});
            Periodo(cc, Datai, Dataf);
            cc.P("pEmpresa").SetAsInteger(emp);
            for (cc.q.Open(); !cc.q.Eof(); cc.q.Next()) {
                TRegistro0600* r = b.Registro0600New();
                r->DT_ALT = Datai;
                r->COD_CCUS = ZerosEsquerda(Num(I(cc.q, "ID")), 3);
                r->CCUS = S(cc.q, "DESCRICAO");
            }
        }
    }
}

// ---------------------------------------------------------------- block C

namespace {

// Values of one document that its first analytic row carries.
struct TDespesas {
    // Freight, insurance and other charges belong to the document and not to an item group, so
    // they must be counted exactly once when the document is split into analytic rows.
    double Frete = 0, Seguro = 0, Outros = 0;
    // Returns the sum and clears it. With freight 10 and other charges 5 the first call gives 15
    // and later ones give 0. Zero and negative amounts are ignored.
    double Tira() {
        double v = 0;
        if (Frete > 0) v += Frete;
        if (Seguro > 0) v += Seguro;
        if (Outros > 0) v += Outros;
        Frete = Seguro = Outros = 0;
        return v;
    }
};

}  // namespace

// Writes the whole of block C and leaves behind the totals that DadosBloco_E reads, in the members
// and in CdsUFST. It must therefore run after DadosBloco_0, which empties that table, and before
// DadosBloco_E.
void TSPED_EFD::DadosBloco_C(db::TClientDataSet& CdsUFST, const std::string& /*Notas*/,
                             const std::string& /*BufNotas*/, const std::string& CodEmp, rtl::TDateTime Datai,
                             rtl::TDateTime Dataf, bool VerificaSTIPI, bool CalcularIndiceDespesasAcessorias,
                             int pPerfil) {
    // The totals restart here because the methods below only add to them.
    sDebitos = sCreditos = sDebitosST = sCreditosST = 0;
    Sped().Bloco_C()->RegistroC001New()->IND_MOV = TBrioIndMov::imComDados;
    if (sNotasEntrada)
        DocumentosC(true, CodEmp, Datai, Dataf, VerificaSTIPI, CalcularIndiceDespesasAcessorias, CdsUFST);
    // Sales are written whether or not purchases are included; the order of these calls is the
    // order of the records in the block.
    DocumentosC(false, CodEmp, Datai, Dataf, VerificaSTIPI, CalcularIndiceDespesasAcessorias, CdsUFST);
    ModeloDois(pPerfil, Datai, Dataf);
    ImpressoraFiscal(pPerfil, CodEmp, Datai, Dataf);
}

namespace {

// One C100 from the columns shared by purchases and sales.
void PreencheC100(TRegistroC100* r, db::TDataSet& q, const std::string& modelo, bool nfce, bool verifica,
                  bool temST, bool temIPI) {
    // Without an electronic key the document is on paper and gets model 01; otherwise the model is
    // the one read from the key.
    r->COD_MOD = T(q, "CHAVE_NFE").empty() ? "01" : modelo;
    r->COD_SIT = TBrioCodSit::sdRegular;
    r->CHV_NFE = S(q, "CHAVE_NFE");
    // The IPI is taken out of the document value here and stated in its own field further down.
    r->VL_DOC = D(q, "VALOR_TOTAL") - D(q, "VALOR_IPI");
    r->IND_PGTO = TBrioIndPgto::tpPrazo;
    r->VL_DESC = D(q, "DESCONTO");
    r->VL_ABAT_NT = 0.0;
    r->VL_MERC = D(q, "VALOR");
    r->IND_FRT = TBrioIndFrt::tfSemCobrancaFrete;
    r->VL_FRT = D(q, "VALOR_FRETE");
    r->VL_SEG = D(q, "VALOR_SEGURO");
    r->VL_OUT_DA = D(q, "VALOR_OUTROS");
    // An NFC-e leaves base and ICMS at zero, in agreement with its analytic rows, which
    // DocumentosC also clears.
    r->VL_BC_ICMS = nfce ? 0.0 : D(q, "BASE_ICMS");
    r->VL_ICMS = nfce ? 0.0 : D(q, "VALOR_ICMS");
    r->VL_BC_ICMS_ST = D(q, "BASE_ICMS_ST");
    r->VL_ICMS_ST = D(q, "VALOR_ICMS_ST");
    r->VL_IPI = D(q, "VALOR_IPI");
    r->VL_PIS = D(q, "VALOR_PIS");
    r->VL_COFINS = D(q, "VALOR_COFINS");
    r->VL_PIS_ST = 0.0;
    r->VL_COFINS_ST = 0.0;
    // With the check on, taxes that no item supports are removed from the header. A document of
    // 120 with 15 of ST and 5 of IPI is first stated as 115; without ST items it becomes 120 - 15
    // - 5 = 100 and its ST fields are cleared. The two flags have no effect when the check is off.
    if (verifica) {
        if (!temST) {
            r->VL_DOC = D(q, "VALOR_TOTAL") - D(q, "VALOR_ICMS_ST") - D(q, "VALOR_IPI");
            r->VL_BC_ICMS_ST = 0.0;
            r->VL_ICMS_ST = 0.0;
        }
        if (!temIPI) r->VL_IPI = 0.0;
    }
}

// Gives the factor by which the ICMS values are scaled when a document has other charges: a base
// of 80 over a divisor of 100 gives 0.8. It is 1, which changes nothing, when the option is off or
// the document has no such charges. The caller names the divisor column.
double Indice(bool calcular, db::TDataSet& q, const char* divisor) {
    if (!calcular || D(q, "VALOR_OUTROS") <= 0) return 1;
    const double d = D(q, divisor);
    // A document without a total keeps its values as they are.
    return d == 0 ? 1 : D(q, "BASE_ICMS") / d;
}

// The items of one purchase, gathered by product, unit, rates and situations, so two lines of the
// same product with equal taxation become one C170. PreencheC170 reads this and the sales query by
// the same aliases, and a column added to one has to be added to the other. A selected column that
// is not summed must also be in the grouping.
const char* const kItensCompra[] = {
    "select ci.idproduto, pr.unidade, ci.aliq_icms, ci.aliq_icms_st, ci.aliq_ipi, ci.aliq_pis, ci.aliq_cofins,",
    "ci.cst, ci.cfop, ci.cst_ipi, ci.cst_pis, ci.cst_cofins, pr.combustivel,",
    "sum(ci.quantidade) as qtd_produto, avg(ci.valor) as valor, sum(ci.valor_total) as total_produto,",
    "sum(ci.desconto) as val_desc, sum(ci.base_icms) as val_base_icms, sum(ci.valor_icms) as val_icms,",
    "sum(ci.base_icms_st) as val_base_icms_sub, sum(ci.valor_icms_st) as val_icms_sub,",
    "sum(ci.base_ipi) as val_base_ipi, sum(ci.valor_ipi) as val_ipi, sum(ci.base_pis) as val_base_pis,",
    "sum(ci.valor_pis) as val_pis, sum(ci.base_cofins) as val_base_cofins, sum(ci.valor_cofins) as val_cofins",
    "from compras c left outer join compras_itens ci on ci.idcompra = c.id",
    "left outer join produtos pr on pr.id = ci.idproduto where c.id = :pCD_Entrada",
    "group by ci.idproduto, pr.unidade, ci.aliq_icms, ci.aliq_icms_st, ci.aliq_ipi, ci.aliq_pis, ci.aliq_cofins,",
    "ci.cst, ci.cfop, ci.cst_ipi, ci.cst_pis, ci.cst_cofins, pr.combustivel"};
// The constant 'N' stands in for the fuel column so that both queries have the same shape; the
// tank record is written for purchases alone.
const char* const kItensVenda[] = {
    "select pi.idproduto, pr.unidade, pi.aliq_icms, pi.aliq_icms_st, pi.aliq_ipi, pi.aliq_pis, pi.aliq_cofins,",
    "pi.cst, pi.cfop, pi.cst_ipi, pi.cst_pis, pi.cst_cofins, 'N' as combustivel,",
    "sum(pi.quantidade) as qtd_produto, avg(pi.valor) as valor, sum(pi.valor_total) as total_produto,",
    "sum(pi.desconto) as val_desc, sum(pi.base_icms) as val_base_icms, sum(pi.valor_icms) as val_icms,",
    "sum(pi.base_icms_st) as val_base_icms_sub, sum(pi.valor_icms_st) as val_icms_sub,",
    "sum(pi.base_ipi) as val_base_ipi, sum(pi.valor_ipi) as val_ipi, sum(pi.base_pis) as val_base_pis,",
    "sum(pi.valor_pis) as val_pis, sum(pi.base_cofins) as val_base_cofins, sum(pi.valor_cofins) as val_cofins",
    "from pedido p left outer join pedido_itens pi on pi.idpedido = p.id",
    "left outer join produtos pr on pr.id = pi.idproduto where p.id = :pCD_Saida",
    "group by pi.idproduto, pr.unidade, pi.aliq_icms, pi.aliq_icms_st, pi.aliq_ipi, pi.aliq_pis, pi.aliq_cofins,",
    "pi.cst, pi.cfop, pi.cst_ipi, pi.cst_pis, pi.cst_cofins"};

// One C170 from a group of the item query; a purchase trims its CST, keeps
// only the digits of its CFOP and has its own default situations.
void PreencheC170(TRegistroC170* it, db::TDataSet& itens, int n, bool compra, double indice) {
    // The number is the position of the group within the document, not the line of the original
    // note.
    it->NUM_ITEM = ZerosEsquerda(Num(n), 3);
    it->COD_ITEM = Num(I(itens, "IDPRODUTO"));
    it->QTD = D(itens, "QTD_PRODUTO");
    it->UNID = S(itens, "UNIDADE");
    it->VL_ITEM = D(itens, "TOTAL_PRODUTO");
    it->VL_DESC = D(itens, "VAL_DESC");
    it->IND_MOV = TBrioIndMovFisica::mfNao;
    it->CST_ICMS = compra ? T(itens, "CST") : S(itens, "CST");
    it->CFOP = compra ? SomenteNumeros(S(itens, "CFOP")) : S(itens, "CFOP");
    // The index scales the ICMS base and value alone. The item total, the ST, the IPI, the PIS and
    // the COFINS keep their stored values.
    it->VL_BC_ICMS = D(itens, "VAL_BASE_ICMS") * indice;
    it->ALIQ_ICMS = D(itens, "ALIQ_ICMS");
    it->VL_ICMS = D(itens, "VAL_ICMS") * indice;
    it->VL_BC_ICMS_ST = D(itens, "VAL_BASE_ICMS_SUB");
    it->ALIQ_ST = D(itens, "ALIQ_ICMS_ST");
    it->VL_ICMS_ST = D(itens, "VAL_ICMS_SUB");
    it->IND_APUR = TBrioApuracaoIPI::iaMensal;
    // An empty IPI situation becomes 49 for a purchase and 99 for a sale; the PIS and COFINS below
    // use the same two codes the other way round, so the conditions are not to be merged.
    it->CST_IPI = T(itens, "CST_IPI").empty() ? (compra ? "49" : "99") : T(itens, "CST_IPI");
    // Shared by PIS and COFINS. A filled code is normalised, so "1" becomes "01"; text that is not
    // a number raises.
    const auto situacao = [&](const char* campo) {
        const std::string t = T(itens, campo);
        return t.empty() ? std::string(compra ? "99" : "49") : TSPED_EFD::CodigoPisCofins(rtl::StrToInt(t));
    };
    it->VL_BC_IPI = D(itens, "VAL_BASE_IPI");
    it->ALIQ_IPI = D(itens, "ALIQ_IPI");
    it->VL_IPI = D(itens, "VAL_IPI");
    it->CST_PIS = situacao("CST_PIS");
    it->VL_BC_PIS = D(itens, "VAL_BASE_PIS");
    it->ALIQ_PIS_PERC = D(itens, "ALIQ_PIS");
    it->VL_PIS = D(itens, "VAL_PIS");
    it->CST_COFINS = situacao("CST_COFINS");
    it->VL_BC_COFINS = D(itens, "VAL_BASE_COFINS");
    it->ALIQ_COFINS_PERC = D(itens, "ALIQ_COFINS");
    it->VL_COFINS = D(itens, "VAL_COFINS");
}

// The length is passed along because the array decays to a pointer on the way in; callers take it
// from std::size, so adding a line to a query needs no other change.
void Texto(db::TSQLQuery& q, const char* const* linhas, size_t n) {
    q.SQL.Clear();
    for (size_t i = 0; i < n; ++i) q.SQL.Add(linhas[i]);
}

}  // namespace


// Writes the notes of one direction: the document query feeds a C100, then come its items where
// the rules ask for them, then one C190 for each combination of CST, CFOP and rate. While doing so
// it adds ICMS to the credits for purchases or the debits for sales, and ST to the table by state.
void TSPED_EFD::DocumentosC(bool Compra, const std::string& CodEmp, rtl::TDateTime Datai, rtl::TDateTime Dataf,
                            bool VerificaSTIPI, bool CalculaIndice, db::TClientDataSet& CdsUFST) {
    // The purchases and the sales differ in their tables, their columns and
    // a few rules; the frame of C100, C170 and C190 is one.
    TConsulta doc(Compra ? std::initializer_list<const char*>{
                               "select distinct c.id, c.idfornecedor as idcontato, c.nota as numero,",
                               "c.data_compra as data_doc, c.tipo_frete, c.status_nfe, c.valor_total, c.desconto,",
                               "c.valor, c.base_icms, c.valor_icms, c.base_icms_st, c.devolucao, c.valor_icms_st,",
                               "c.valor_ipi, c.valor_pis, c.valor_cofins, c.chave_nfe, c.valor_frete, c.valor_outros,",
                               "c.valor_seguro from compras c",
                               "left outer join classificacao cl on cl.id = c.id_classificacao",
                               "where c.data_compra between :pDatai and :pDataf and c.cancelado = 'N'",
                               "and c.nota is not null and c.idempresa = :pEmpresa and cl.apropriar_icms_ap = 'N'"}
                         : std::initializer_list<const char*>{
                               "select distinct p.id, p.idcliente as idcontato, p.status_nfe, p.numero_doc as numero,",
                               "p.data_entrega as data_doc, p.tipo_frete, p.valor_total, p.desconto, p.valor,",
                               "p.base_icms, p.valor_icms, p.base_icms_st, p.valor_icms_st, p.valor_ipi, p.valor_pis,",
                               "p.valor_cofins, p.chave_nfe, p.valor_frete, p.valor_seguro, p.valor_outros",
                               "from pedido p left outer join classificacao cl on cl.id = p.id_classificacao",
                               "where p.data_entrega between :pDatai and :pDataf and p.cancelado = 'N'",
                               "and p.numero_doc is not null and p.idempresa = :pEmpresa",
                               "and cl.apropriar_icms_ap = 'N'"});
    Periodo(doc, Datai, Dataf);
    doc.P("pEmpresa").SetAsInteger(rtl::StrToInt(rtl::Trim(CodEmp)));
    // The two item queries name their parameter differently, so the name is chosen once and used
    // for both the item and the analytic query.
    const char* const param = Compra ? "pCD_Entrada" : "pCD_Saida";
    // Both queries get their text once, before the loop; for each document they are only closed,
    // given the new id and opened again.
    db::TSQLQuery itens(ConexaoGlobal), analitico(ConexaoGlobal);
    if (Compra) Texto(itens, kItensCompra, std::size(kItensCompra));
    else Texto(itens, kItensVenda, std::size(kItensVenda));
    // Sums straight from the item table, without product and unit, so one analytic row may cover
    // several C170 records.
    analitico.SQL.Add("select cst, cfop, aliq_icms, sum(valor_total) as total_produto, sum(base_icms) as val_base_icms,");
    analitico.SQL.Add("sum(valor_icms) as val_icms, sum(base_icms_st) as val_base_icms_sub,");
    analitico.SQL.Add(Compra ? "sum(valor_icms_st) as val_icms_sub, sum(valor_ipi) as val_ipi from compras_itens"
                             : "sum(valor_icms_st) as val_icms_sub, sum(valor_ipi) as val_ipi from pedido_itens");
    analitico.SQL.Add(Compra ? "where idcompra = :pCD_Entrada group by cst, cfop, aliq_icms"
                             : "where idpedido = :pCD_Saida group by cst, cfop, aliq_icms");
    TBloco_C& b = *Sped().Bloco_C();
    doc.q.Open();
    IniciaEtapa(Compra ? "Registros de Entrada" : "Registros de Saidas", ContaRegistros(doc.q));
    for (; !doc.q.Eof(); doc.q.Next()) {
        // A purchase without status was typed in by hand; a sale must be authorised.
        const std::string status = T(doc.q, "STATUS_NFE");
        // A document left out still counts as a step, because it was included in the total given
        // to IniciaEtapa.
        if (status != "100" && !(Compra && status.empty())) {
            Passo();
            continue;
        }
        const int id = I(doc.q, "ID");
        const int contato = I(doc.q, "IDCONTATO");
        const std::string modelo = Modelo(S(doc.q, "CHAVE_NFE"));
        const bool nfce = !Compra && modelo == "65";
        TDespesas desp{D(doc.q, "VALOR_FRETE"), D(doc.q, "VALOR_SEGURO"), D(doc.q, "VALOR_OUTROS")};
        // Both directions divide the ICMS base, but by different columns: a purchase by its grand
        // total, a sale by the value of its goods.
        const double indice = Indice(CalculaIndice, doc.q, Compra ? "VALOR_TOTAL" : "VALOR");
        TRegistroC100* r = b.RegistroC100New();
        r->IND_OPER = Compra ? TBrioIndOper::tpEntradaAquisicao : TBrioIndOper::tpSaidaPrestacao;
        // The condition is evaluated as a whole before the choice: a purchase that is not a return
        // was issued by the supplier, while a return and every sale are the company's own
        // documents.
        r->IND_EMIT = Compra && T(doc.q, "DEVOLUCAO") == "N" ? TBrioIndEmit::edTerceiros
                                                             : TBrioIndEmit::edEmissaoPropria;
        // An NFC-e names no participant, which agrees with DadosBloco_0, where its customer is not
        // declared.
        r->COD_PART = Compra ? CodigoFornecedor(contato) : nfce ? std::string() : CodigoCliente(contato);
        // Going through an integer removes leading zeros and blanks: "000123" is written as "123".
        // A number with letters raises.
        r->NUM_DOC = Num(Inteiro(S(doc.q, "NUMERO")));
        r->DT_DOC = r->DT_E_S = doc.q.FieldByName("DATA_DOC").AsDateTime();
        const int tipo = Compra ? 0 : 1;
        // The flag is tested before each count, so with the check off no extra query runs for the
        // document.
        PreencheC100(r, doc.q, modelo, nfce, VerificaSTIPI, VerificaSTIPI && DocumentoTemST(id, tipo),
                     VerificaSTIPI && DocumentoTemIPI(id, tipo));

        // Items only for documents the till did not issue electronically.
        const bool comItens = T(doc.q, "CHAVE_NFE").empty() || (Compra && r->IND_EMIT == TBrioIndEmit::edTerceiros);
        // Must agree with compraValida and vendaComItens in DadosBloco_0: every item written here
        // refers to a product and a unit declared there. The fields of r are read after they were
        // set above, so the issuer has to be filled in first.
        if (comItens) {
            itens.Close();
            itens.ParamByName(param).SetAsInteger(id);
            int n = 0;
            for (itens.Open(); !itens.Eof(); itens.Next()) {
                PreencheC170(b.RegistroC170New(), itens, ++n, Compra, indice);
                // Fuel that was bought also states the tank it went into, right after its own item
                // record.
                if (Compra && T(itens, "COMBUSTIVEL") == "S") {
                    TRegistroC171* t = b.RegistroC171New();
                    t->NUM_TANQUE = TanqueProduto(I(itens, "IDPRODUTO"));
                    t->QTDE = D(itens, "QTD_PRODUTO");
                }
            }
        }

        analitico.Close();
        analitico.ParamByName(param).SetAsInteger(id);
        for (analitico.Open(); !analitico.Eof(); analitico.Next()) {
            const std::string cst = S(analitico, "CST");
            TRegistroC190* a = b.RegistroC190New();
            const double st = D(analitico, Compra ? "VAL_BASE_ICMS_SUB" : "VAL_ICMS_SUB");
            a->CST_ICMS = cst;
            a->CFOP = S(analitico, "CFOP");
            // The charges enter the first analytic row and no other. With freight 10, no ST, index
            // 1 and two rows of 100 and 50, the rows state 110 and 50, and their sum holds the
            // freight once. The query has no order clause, so which row comes first is up to the
            // data base.
            a->VL_OPR = (D(analitico, "TOTAL_PRODUTO") + st + desp.Tira()) * indice;
            if (nfce) {
                // An NFC-e states only its operation value and adds nothing to the assessment.
                a->ALIQ_ICMS = a->VL_BC_ICMS = a->VL_ICMS = a->VL_BC_ICMS_ST = a->VL_ICMS_ST = a->VL_RED_BC =
                    a->VL_IPI = 0.0;
                continue;
            }
            a->ALIQ_ICMS = D(analitico, "ALIQ_ICMS");
            a->VL_BC_ICMS = D(analitico, "VAL_BASE_ICMS") * indice;
            a->VL_ICMS = D(analitico, "VAL_ICMS") * indice;
            a->VL_BC_ICMS_ST = D(analitico, "VAL_BASE_ICMS_SUB");
            a->VL_ICMS_ST = D(analitico, "VAL_ICMS_SUB");
            a->VL_RED_BC = 0.0;
            a->VL_IPI = D(analitico, "VAL_IPI");
            // The index is applied here as well, so the assessment adds up the same amounts that
            // the rows state.
            const double icms = D(analitico, "VAL_ICMS") * indice, icmsST = D(analitico, "VAL_ICMS_SUB");
            // Purchases build the credits and sales the debits; the parentheses select which
            // member is added to.
            if (Tributada(cst)) (Compra ? sCreditos : sDebitos) += icms;
            if (ComST(cst)) {
                (Compra ? sCreditosST : sDebitosST) += icmsST;
                // The state is the one of the supplier or customer. A purchase passes its ST as
                // credit and a sale as debit, and the contact is looked up only for rows that have
                // ST.
                STporUF(CdsUFST, UFContato(contato), Compra ? 0 : icmsST, Compra ? icmsST : 0);
            }
        }
        Passo();
    }
}

// ---------------------------------------------------------------- block C: model 2 and the fiscal printer

void TSPED_EFD::ModeloDois(int pPerfil, rtl::TDateTime Datai, rtl::TDateTime Dataf) {
    TBloco_C& b = *Sped().Bloco_C();
    // The profile decides the level of detail. Profile 1 gives a daily summary with C300, its
    // analytic C320 and their C321 items; profile 0 gives one C350 for each note with items and
    // analytic rows. Any other profile writes nothing. The company is the member IdEmpresa, not a
    // parameter.
    if (pPerfil == 1) {
        TConsulta c({"select r.modelo, r.serie, r.data_emissao, sum(r.total) as total, sum(r.valor_pis) as valor_pis,",
                     "sum(r.valor_cofins) as valor_cofins from registro61 r",
                     "where r.data_emissao between :pDatai and :pDataf and r.idempresa = :pEmpresa",
                     "group by r.modelo, r.serie, r.data_emissao"});
        Periodo(c, Datai, Dataf);
        c.P("pEmpresa").SetAsInteger(IdEmpresa);
        // The reduction of the base is what was sold without entering it: a total of 100 with a
        // base of 60 gives 40.
        TConsulta an({"select cst, cfop, aliq_icms, sum(total) as total, sum(base_icms) as base_icms,",
                      "sum(valor_icms) as valor_icms, sum(total - base_icms) as red_bc from registro61",
                      "where data_emissao = :pData and idempresa = :pEmpresa group by cst, cfop, aliq_icms"});
        // The items of each analytic row: the rows of its date with its CST, CFOP and rate, those its
        // C320 sums.
        TConsulta it({"select r.idproduto, r.quantidade, pr.unidade, r.valor, r.base_icms, r.valor_icms, r.valor_pis,",
                      "r.valor_cofins from registro61 r left outer join produtos pr on pr.id = r.idproduto",
                      "where r.data_emissao = :pData and r.idempresa = :pEmpresa and coalesce(r.cst, '') = :pCST",
                      "and coalesce(r.cfop, '') = :pCFOP and coalesce(r.aliq_icms, 0) = :pAliq"});
        // Three nested loops follow the record levels day, analytic row and item. The inner
        // queries are reopened with the values of the outer row, so each must be closed before its
        // parameters change.
        for (c.q.Open(); !c.q.Eof(); c.q.Next()) {
            const rtl::TDateTime dia = c.q.FieldByName("DATA_EMISSAO").AsDateTime();
            TRegistroC300* r = b.RegistroC300New();
            r->COD_MOD = S(c.q, "MODELO");
            r->SER = S(c.q, "SERIE");
            RetornaNumOrdemRegistro61(dia, r->NUM_DOC_INI, r->NUM_DOC_FIN);
            r->DT_DOC = dia;
            r->VL_DOC = D(c.q, "TOTAL");
            r->VL_PIS = D(c.q, "VALOR_PIS");
            r->VL_COFINS = D(c.q, "VALOR_COFINS");
            an.q.Close();
            an.P("pData").SetAsDate(dia);
            an.P("pEmpresa").SetAsInteger(IdEmpresa);
            for (an.q.Open(); !an.q.Eof(); an.q.Next()) {
                TRegistroC320* a = b.RegistroC320New();
                a->CST_ICMS = S(an.q, "CST");
                a->CFOP = S(an.q, "CFOP");
                a->ALIQ_ICMS = D(an.q, "ALIQ_ICMS");
                a->VL_OPR = D(an.q, "TOTAL");
                a->VL_BC_ICMS = D(an.q, "BASE_ICMS");
                a->VL_ICMS = D(an.q, "VALOR_ICMS");
                a->VL_RED_BC = D(an.q, "RED_BC");
                it.q.Close();
                it.P("pData").SetAsDate(dia);
                it.P("pEmpresa").SetAsInteger(IdEmpresa);
                // The item query wraps its columns in coalesce, so rows with NULL in CST, CFOP or
                // rate are found by the empty string or the 0 passed here.
                it.P("pCST").SetAsString(S(an.q, "CST"));
                it.P("pCFOP").SetAsString(S(an.q, "CFOP"));
                it.P("pAliq").SetAsFloat(D(an.q, "ALIQ_ICMS"));
                for (it.q.Open(); !it.q.Eof(); it.q.Next()) {
                    TRegistroC321* i = b.RegistroC321New();
                    i->COD_ITEM = Num(I(it.q, "IDPRODUTO"));
                    i->QTD = D(it.q, "QUANTIDADE");
                    i->UNID = S(it.q, "UNIDADE");
                    i->VL_ITEM = D(it.q, "VALOR");
                    i->VL_DESC = 0.0;
                    i->VL_BC_ICMS = D(it.q, "BASE_ICMS");
                    i->VL_ICMS = D(it.q, "VALOR_ICMS");
                    i->VL_PIS = D(it.q, "VALOR_PIS");
                    i->VL_COFINS = D(it.q, "VALOR_COFINS");
                }
            }
        }
    } else if (pPerfil == 0) {
        // One row for each note of the table, with the document number of the customer where a
        // contact is linked.
        TConsulta c({"select r.serie, r.num_ordem, r.data_emissao, ct.cnpj_cpf, sum(r.total) as total,",
                     "sum(r.valor_pis) as valor_pis, sum(r.valor_cofins) as valor_cofins from registro61 r",
                     "left outer join contato ct on ct.id = r.id_cliente",
                     "where r.data_emissao between :pDatai and :pDataf and r.idempresa = :pEmpresa",
                     "group by r.serie, r.num_ordem, r.data_emissao, ct.cnpj_cpf"});
        Periodo(c, Datai, Dataf);
        c.P("pEmpresa").SetAsInteger(IdEmpresa);
        // The items and the analytic rows of each note: its own rows, those its C350 sums (a note
        // number may come again in another series, month or company).
        TConsulta it({"select r.idproduto, r.quantidade, pr.unidade, r.valor from registro61 r",
                      "left outer join produtos pr on pr.id = r.idproduto where r.num_ordem = :numordem",
                      "and coalesce(r.serie, '') = :serie and r.data_emissao = :pData and r.idempresa = :pEmpresa",
                      "order by r.id"});
        TConsulta an({"select cst, cfop, aliq_icms, sum(total) as total, sum(base_icms) as base_icms,",
                      "sum(valor_icms) as valor_icms, sum(total - base_icms) as red_bc from registro61",
                      "where num_ordem = :numordem and coalesce(serie, '') = :serie and data_emissao = :pData",
                      "and idempresa = :pEmpresa group by cst, cfop, aliq_icms"});
        for (c.q.Open(); !c.q.Eof(); c.q.Next()) {
            TRegistroC350* r = b.RegistroC350New();
            r->SER = S(c.q, "SERIE");
            r->NUM_DOC = S(c.q, "NUM_ORDEM");
            r->DT_DOC = c.q.FieldByName("DATA_EMISSAO").AsDateTime();
            r->CNPJ_CPF = S(c.q, "CNPJ_CPF");
            // Goods and document have the same value because the discount is stated as zero.
            r->VL_MERC = r->VL_DOC = D(c.q, "TOTAL");
            r->VL_DESC = 0.0;
            r->VL_PIS = D(c.q, "VALOR_PIS");
            r->VL_COFINS = D(c.q, "VALOR_COFINS");
            it.q.Close();
            it.P("numordem").SetAsString(S(c.q, "NUM_ORDEM"));
            it.P("serie").SetAsString(S(c.q, "SERIE"));
            it.P("pData").SetAsDate(c.q.FieldByName("DATA_EMISSAO").AsDateTime());
            it.P("pEmpresa").SetAsInteger(IdEmpresa);
            // The numbering restarts with each note.
            int n = 0;
            for (it.q.Open(); !it.q.Eof(); it.q.Next()) {
                TRegistroC370* i = b.RegistroC370New();
                i->NUM_ITEM = Num(++n);
                i->COD_ITEM = Num(I(it.q, "IDPRODUTO"));
                i->QTD = D(it.q, "QUANTIDADE");
                i->UNID = S(it.q, "UNIDADE");
                i->VL_ITEM = D(it.q, "VALOR");
                i->VL_DESC = 0.0;
            }
            an.q.Close();
            an.P("numordem").SetAsString(S(c.q, "NUM_ORDEM"));
            an.P("serie").SetAsString(S(c.q, "SERIE"));
            an.P("pData").SetAsDate(c.q.FieldByName("DATA_EMISSAO").AsDateTime());
            an.P("pEmpresa").SetAsInteger(IdEmpresa);
            for (an.q.Open(); !an.q.Eof(); an.q.Next()) {
                TRegistroC390* a = b.RegistroC390New();
                a->CST_ICMS = S(an.q, "CST");
                a->CFOP = S(an.q, "CFOP");
                a->ALIQ_ICMS = D(an.q, "ALIQ_ICMS");
                a->VL_OPR = D(an.q, "TOTAL");
                a->VL_BC_ICMS = D(an.q, "BASE_ICMS");
                a->VL_ICMS = D(an.q, "VALOR_ICMS");
                a->VL_RED_BC = D(an.q, "RED_BC");
                // These notes do not pass through DocumentosC, so their ICMS has to be added to
                // the debits here to reach E110.
                if (Tributada(S(an.q, "CST"))) sDebitos += D(an.q, "VALOR_ICMS");
            }
        }

        const char* const condicao[] = {
            "where p.data_entrega between :pDatai and :pDataf and p.idempresa = :pEmpresa",
            "and (p.numero_doc is not null or p.numero_doc <> '') and p.modelo = '2D' and p.notamanual = 'S'"};
        // The second source of C350 records: orders entered as manual notes of model 2D. They
        // follow the notes of the first source and have the same three-level shape.
        TConsulta m({"select p.id, p.numero_doc, p.data_entrega, p.cnpjcpf, sum(p.valor_total) as valor_total,",
                     "sum(p.valor_pis) as valor_pis, sum(p.valor_cofins) as valor_cofins from pedido p", condicao[0],
                     condicao[1], "group by p.id, p.numero_doc, p.data_entrega, p.cnpjcpf"});
        Periodo(m, Datai, Dataf);
        m.P("pEmpresa").SetAsInteger(IdEmpresa);
        TConsulta mi({"select pi.idproduto, pi.quantidade, pr.unidade, pi.valor_total from pedido_itens pi",
                      "left outer join produtos pr on pr.id = pi.idproduto where pi.idpedido = :pID"});
        // The analytic rows of each order: its own items.
        TConsulta ma({"select pi.cst, pi.aliq_icms, sum(pi.valor_total) as total from pedido_itens pi",
                      "where pi.idpedido = :pID group by pi.cst, pi.aliq_icms"});
        for (m.q.Open(); !m.q.Eof(); m.q.Next()) {
            TRegistroC350* r = b.RegistroC350New();
            // The series of a manual note is fixed, as the query reads none.
            r->SER = "D";
            r->NUM_DOC = S(m.q, "NUMERO_DOC");
            r->DT_DOC = m.q.FieldByName("DATA_ENTREGA").AsDateTime();
            const std::string doc = T(m.q, "CNPJCPF");
            // An empty number and the one made of eleven ones both mean an unnamed consumer, so
            // the field is left empty.
            r->CNPJ_CPF = (doc.empty() || doc == "11111111111") ? std::string() : S(m.q, "CNPJCPF");
            r->VL_MERC = r->VL_DOC = D(m.q, "VALOR_TOTAL");
            r->VL_DESC = 0.0;
            r->VL_PIS = D(m.q, "VALOR_PIS");
            r->VL_COFINS = D(m.q, "VALOR_COFINS");
            mi.q.Close();
            mi.P("pID").SetAsInteger(I(m.q, "ID"));
            int n = 0;
            for (mi.q.Open(); !mi.q.Eof(); mi.q.Next()) {
                TRegistroC370* i = b.RegistroC370New();
                i->NUM_ITEM = Num(++n);
                i->COD_ITEM = Num(I(mi.q, "IDPRODUTO"));
                i->QTD = D(mi.q, "QUANTIDADE");
                i->UNID = S(mi.q, "UNIDADE");
                i->VL_ITEM = D(mi.q, "VALOR_TOTAL");
                i->VL_DESC = 0.0;
            }
            ma.q.Close();
            ma.P("pID").SetAsInteger(I(m.q, "ID"));
            for (ma.q.Open(); !ma.q.Eof(); ma.q.Next()) {
                TRegistroC390* a = b.RegistroC390New();
                a->CST_ICMS = S(ma.q, "CST");
                // Manual notes carry one fixed CFOP and, below, no base and no ICMS, and so add
                // nothing to the debits.
                a->CFOP = "5929";
                a->ALIQ_ICMS = D(ma.q, "ALIQ_ICMS");
                a->VL_OPR = D(ma.q, "TOTAL");
                a->VL_BC_ICMS = a->VL_ICMS = a->VL_RED_BC = 0.0;
            }
        }
    }
}

// Translates the label of a totaliser of the fiscal printer into its file code, CST and rate. The
// counters belong to the caller, which starts them at 1 for each Z reduction, so the result
// depends on the order in which the totalisers are read.
TSPED_EFD::TTotalizador TSPED_EFD::Totalizador(const std::string& AliquotaTrib, int& NumParcial, int& NumTributado) {
    const std::string a = rtl::UpperCase(AliquotaTrib);
    const std::string t = rtl::Trim(a);
    TTotalizador r;
    // Handles the totalisers without a rate of their own: the code is the prefix and the running
    // number, and the CST is the one later used to find the items sold under it.
    const auto parcial = [&](const std::string& prefixo, const char* cst) {
        r.COD_TOT_PAR = prefixo + Num(NumParcial++);
        r.CST = cst;
    };
    if (t == "F" || t == "FF") parcial("F", "060");
    else if (t == "I" || t == "II") parcial("I", "040");
    else if (t == "N" || t == "NN") parcial("N", "041");
    else if (t == "FS") parcial("FS", "060");
    else if (t == "NS") parcial("NS", "041");
    else if (t == "IS") parcial("IS", "040");
    else if (a == "DESC") r.COD_TOT_PAR = "DT";
    else if (a == "ACRE" || a == "AT") r.COD_TOT_PAR = "AT";
    else if (a == "CANC") r.COD_TOT_PAR = "Can-T";
    else if (a == "OPNF") r.COD_TOT_PAR = "OPNF";
    else {
        // What matches no label above is taken as a rate written in hundredths. As the first one
        // of a Z reduction, "1800" gives the code "01T1800", number 1, CST 000 and a rate of 1800
        // / 100 = 18. A label without digits fails in the conversion.
        const std::string digitos = SomenteNumeros(AliquotaTrib);
        r.COD_TOT_PAR = CompletaEspacos(ZerosEsquerda(Num(NumTributado), 2) + "T" + digitos, 1, 7);
        r.NR_TOT = NumTributado++;
        r.CST = "000";
        r.Aliq = rtl::StrToInt(digitos) / 100.0;
    }
    return r;
}

namespace {
// The running sums of one Z reduction for a combination of CST, CFOP and rate; the coupon items
// fill them and they become the C490 rows.
struct TAnalitico {
    std::string CST, CFOP;
    double Aliq = 0, Val_Oper = 0, Val_Base = 0, Val_ICMS = 0;
};
}  // namespace

// Writes the fiscal printer section: a C400 for each printer, a C405 for each of its Z reductions,
// the totalisers, and then detail by profile. Profile 1 lists the products sold under each
// totaliser, profile 0 lists the coupons with their items and sums them into analytic rows whose
// ICMS joins the debits.
void TSPED_EFD::ImpressoraFiscal(int pPerfil, const std::string& CodEmp, rtl::TDateTime Datai,
                                 rtl::TDateTime Dataf) {
    const int emp = rtl::StrToInt(rtl::Trim(CodEmp));
    TBloco_C& b = *Sped().Bloco_C();
    // Only printers with a Z reduction in the period are listed; a till that made none gives no
    // record.
    TConsulta ecf({"select seriaecf, caixa from registro60m",
                   "where data_movimento between :pDatai and :pDataf and idempresa = :pEmpresa",
                   "group by seriaecf, caixa"});
    Periodo(ecf, Datai, Dataf);
    ecf.P("pEmpresa").SetAsInteger(emp);
    // Ordered by day and reduction counter, so the reductions of a printer appear in the order in
    // which they were made.
    TConsulta zs({"select id, seriaecf, caixa, data_movimento, coo_inicial, coo_final, contador_reducao,",
                  "contador_reinicio, grande_total, venda_bruta from registro60m",
                  "where seriaecf = :pSerial and data_movimento between :pDatai and :pDataf",
                  "and idempresa = :pEmpresa",
                  "group by id, seriaecf, caixa, data_movimento, coo_inicial, coo_final, contador_reducao,",
                  "contador_reinicio, grande_total, venda_bruta order by data_movimento, contador_reducao"});
    TConsulta tot({"select aliquota_trib, totalizador from registro60a where id_reg60m = :pID order by id"});
    // The coupons and items of a Z reduction are its own printer's: the tills of a shop share the data
    // base and their COO numbers meet. An order that does not say its printer is taken, as before.
    TConsulta c425({"select pi.idproduto, pi.unidade, sum(pi.quantidade) as qtd, sum(pi.valor_total) as total,",
                    "sum(pi.valor_pis) as valor_pis, sum(pi.valor_cofins) as valor_cofins from pedido p",
                    "join pedido_itens pi on pi.idpedido = p.id",
                    "where cast(p.data_entrega as date) = :pData and p.cancelado = 'N' and pi.cancelado = 'N'",
                    "and p.coo > 0 and p.idempresa = :pEmpresa and pi.cst = :pCST and pi.aliq_icms = :pAliq",
                    "and (p.numserieecf = :pSerial or coalesce(p.numserieecf, '') = '')",
                    "group by pi.idproduto, pi.unidade"});
    TConsulta cupom({"select id, data_entrega, valor_total, valor_pis, valor_cofins, cnpjcpf, cliente, desconto,",
                     "acrescimo from pedido where coo = :pCupom and cancelado = 'N' and ccf > 0",
                     "and (numserieecf = :pSerial or coalesce(numserieecf, '') = '')"});
    // Keeps cancelled and untaxed items out of the coupon detail, and so out of the C490 sums as
    // well.
    TConsulta itens({"select pi.idproduto, pi.quantidade, pr.unidade, pi.valor_total, pi.cst, pi.cfop, pi.aliq_icms,",
                     "pi.valor_pis, pi.valor_cofins from pedido_itens pi join produtos pr on pr.id = pi.idproduto",
                     "where pi.idpedido = :pID and pi.cancelado = 'N' and pi.aliq_icms > 0 order by pi.id"});
    for (ecf.q.Open(); !ecf.q.Eof(); ecf.q.Next()) {
        TRegistroC400* r = b.RegistroC400New();
        r->COD_MOD = "2D";
        r->ECF_MOD = "ECF";
        r->ECF_FAB = S(ecf.q, "SERIAECF");
        r->ECF_CX = S(ecf.q, "CAIXA");
        zs.q.Close();
        zs.P("pSerial").SetAsString(S(ecf.q, "SERIAECF"));
        Periodo(zs, Datai, Dataf);
        zs.P("pEmpresa").SetAsInteger(emp);
        zs.q.Open();
        // Opens a new stage for each printer, so the bar starts again with its own number of
        // reductions.
        IniciaEtapa("Registros do ECF", ContaRegistros(zs.q));
        for (; !zs.q.Eof(); zs.q.Next()) {
            // Sums and counters are declared inside the loop on purpose: each Z reduction has its
            // own analytic rows and its own totaliser numbering.
            std::vector<TAnalitico> analitico;
            int numParcial = 1, numTributado = 1;
            const rtl::TDateTime dia = zs.q.FieldByName("DATA_MOVIMENTO").AsDateTime();
            TRegistroC405* z = b.RegistroC405New();
            z->DT_DOC = dia;
            z->CRO = I(zs.q, "CONTADOR_REINICIO");
            z->CRZ = I(zs.q, "CONTADOR_REDUCAO");
            z->NUM_COO_FIN = I(zs.q, "COO_FINAL");
            z->GT_FIN = D(zs.q, "GRANDE_TOTAL");
            z->VL_BRT = D(zs.q, "VENDA_BRUTA");

            tot.q.Close();
            tot.P("pID").SetAsInteger(I(zs.q, "ID"));
            for (tot.q.Open(); !tot.q.Eof(); tot.q.Next()) {
                // Tested before Totalizador is called, so an unused totaliser does not take up a
                // number.
                if (D(tot.q, "TOTALIZADOR") <= 0) continue;
                const TTotalizador t = Totalizador(S(tot.q, "ALIQUOTA_TRIB"), numParcial, numTributado);
                TRegistroC420* p = b.RegistroC420New();
                p->COD_TOT_PAR = t.COD_TOT_PAR;
                p->VLR_ACUM_TOT = D(tot.q, "TOTALIZADOR");
                p->NR_TOT = t.NR_TOT;
                // The other profiles stop at the totaliser itself.
                if (pPerfil != 1) continue;
                c425.q.Close();
                // The query compares with the date part of the order, so the time of the movement
                // is removed here too.
                c425.P("pData").SetAsDate(rtl::DateOf(dia));
                c425.P("pEmpresa").SetAsInteger(emp);
                c425.P("pCST").SetAsString(t.CST);
                c425.P("pAliq").SetAsFloat(t.Aliq);
                c425.P("pSerial").SetAsString(S(ecf.q, "SERIAECF"));
                for (c425.q.Open(); !c425.q.Eof(); c425.q.Next()) {
                    TRegistroC425* i = b.RegistroC425New();
                    i->COD_ITEM = Num(I(c425.q, "IDPRODUTO"));
                    i->QTD = D(c425.q, "QTD");
                    i->UNID = S(c425.q, "UNIDADE");
                    i->VL_ITEM = D(c425.q, "TOTAL");
                    i->VL_PIS = D(c425.q, "VALOR_PIS");
                    i->VL_COFINS = D(c425.q, "VALOR_COFINS");
                }
            }

            const int cooIni = I(zs.q, "COO_INICIAL"), cooFin = I(zs.q, "COO_FINAL");
            if (pPerfil == 0 && cooFin >= cooIni) {
                // The reduction stores only its first and last counter, so every number between
                // them is tried. A number without a matching order returns no row and is passed
                // over.
                for (int coo = cooIni; coo <= cooFin; ++coo) {
                    cupom.q.Close();
                    // The order keeps the counter as text with six digits, so 123 is looked up as
                    // "000123"; the number without zeros would not match.
                    cupom.P("pCupom").SetAsString(ZerosEsquerda(Num(coo), 6));
                    cupom.P("pSerial").SetAsString(S(ecf.q, "SERIAECF"));
                    for (cupom.q.Open(); !cupom.q.Eof(); cupom.q.Next()) {
                        if (!PedidoTributado(I(cupom.q, "ID"))) continue;
                        TRegistroC460* d = b.RegistroC460New();
                        d->COD_MOD = "2D";
                        d->COD_SIT = TBrioCodSit::sdRegular;
                        d->NUM_DOC = ZerosEsquerda(Num(coo), 6);
                        d->DT_DOC = cupom.q.FieldByName("DATA_ENTREGA").AsDateTime();
                        d->VL_DOC = D(cupom.q, "VALOR_TOTAL");
                        d->VL_PIS = D(cupom.q, "VALOR_PIS");
                        d->VL_COFINS = D(cupom.q, "VALOR_COFINS");
                        const std::string doc = T(cupom.q, "CNPJCPF");
                        // The same convention as for the manual notes: no number or eleven ones is
                        // an unnamed consumer, and then the name is left out too.
                        if (!doc.empty() && doc != "11111111111") {
                            d->CPF_CNPJ = S(cupom.q, "CNPJCPF");
                            d->NOM_ADQ = S(cupom.q, "CLIENTE");
                        }
                        itens.q.Close();
                        itens.P("pID").SetAsInteger(I(cupom.q, "ID"));
                        for (itens.q.Open(); !itens.q.Eof(); itens.q.Next()) {
                            const double valor =
                                D(itens.q, "VALOR_TOTAL") - D(cupom.q, "DESCONTO") + D(cupom.q, "ACRESCIMO");
                            const std::string cst = S(itens.q, "CST"), cfop = SomenteNumeros(S(itens.q, "CFOP"));
                            const double aliq = D(itens.q, "ALIQ_ICMS");
                            TRegistroC470* i = b.registroC470New();
                            i->COD_ITEM = Num(I(itens.q, "IDPRODUTO"));
                            i->QTD = D(itens.q, "QUANTIDADE");
                            i->QTD_CANC = 0;
                            i->UNID = S(itens.q, "UNIDADE");
                            i->VL_ITEM = valor;
                            i->CST_ICMS = cst;
                            i->CFOP = cfop;
                            i->ALIQ_ICMS = aliq;
                            i->VL_PIS = D(itens.q, "VALOR_PIS");
                            i->VL_COFINS = D(itens.q, "VALOR_COFINS");
                            // Computed from the value and the rate and not read from the order: 50
                            // at 18 gives 18 * 50 / 100 = 9.
                            const double icms = aliq * valor / 100;
                            // The rates are compared exactly, which works because they are read
                            // from the same column and never calculated.
                            auto a = std::find_if(analitico.begin(), analitico.end(), [&](const TAnalitico& x) {
                                return x.CST == cst && x.CFOP == cfop && x.Aliq == aliq;
                            });
                            // The iterator is taken from the result of insert, since adding an
                            // element may move the vector and make the old one invalid. The three
                            // given values leave the sums at 0, ready for the additions below.
                            if (a == analitico.end()) a = analitico.insert(analitico.end(), {cst, cfop, aliq});
                            a->Val_Oper += valor;
                            a->Val_Base += valor;
                            a->Val_ICMS += icms;
                        }
                    }
                }
            }
            // The list is filled by the coupon loop alone, so with other profiles it is empty and
            // no C490 is written.
            for (const TAnalitico& a : analitico) {
                // A group whose value is not above zero is left out of both the file and the
                // debits, which keeps the two in agreement.
                if (a.Val_Oper <= 0) continue;
                TRegistroC490* r490 = b.RegistroC490New();
                r490->CST_ICMS = a.CST;
                r490->CFOP = a.CFOP;
                r490->ALIQ_ICMS = a.Aliq;
                r490->VL_OPR = a.Val_Oper;
                r490->VL_BC_ICMS = a.Val_Base;
                r490->VL_ICMS = a.Val_ICMS;
                // The debit is the ICMS as the row states it, so that E110
                // equals the sum of the analytic rows of the file.
                if (Tributada(a.CST)) sDebitos += std::round(a.Val_ICMS * 100) / 100;
            }
            Passo();
        }
    }
}

// ---------------------------------------------------------------- blocks D, E, G, H, 1 and 9

void TSPED_EFD::DadosBloco_D() { Sped().Bloco_D()->RegistroD001New()->IND_MOV = TBrioIndMov::imSemDados; }

// Turns the totals gathered by block C into the ICMS assessment, the ST assessment by state and,
// for indicator 0, the IPI assessment. Nothing is recalculated for the first two, so block C must
// be complete before this call.
void TSPED_EFD::DadosBloco_E(db::TClientDataSet& CdsUFST, rtl::TDateTime Datai, rtl::TDateTime Dataf,
                             const std::string& CodRec, const std::string& CodEmp, bool pTruncado, int pINDICADOR) {
    TBloco_E& b = *Sped().Bloco_E();
    b.RegistroE001New()->IND_MOV = TBrioIndMov::imComDados;
    TRegistroE100* e100 = b.RegistroE100New();
    e100->DT_INI = Datai;
    e100->DT_FIN = Dataf;

    TRegistroE110* e = b.RegistroE110New();
    e->VL_TOT_DEBITOS = sDebitos;
    // Adjustments, reversals and the credit brought forward are stated as zero, so the balance is
    // simply debits less credits.
    e->VL_AJ_DEBITOS = e->VL_TOT_AJ_DEBITOS = e->VL_ESTORNOS_CRED = 0.0;
    e->VL_TOT_CREDITOS = sCreditos;
    e->VL_AJ_CREDITOS = e->VL_TOT_AJ_CREDITOS = e->VL_ESTORNOS_DEB = e->VL_SLD_CREDOR_ANT = 0.0;
    // With debits of 100 and credits of 60, 40 is due and nothing is carried forward. The other
    // way round nothing is due and 40 goes forward as a credit. The two result fields are never
    // filled together.
    double saldo = sDebitos - sCreditos;
    // Applied once, before the balance is used, so the amount due, the credit carried forward and
    // the E116 obligation all show the same figure.
    if (pTruncado) saldo = TruncaDecimais(2, saldo).ToDouble();
    e->VL_SLD_APURADO = saldo > 0 ? saldo : 0.0;
    e->VL_TOT_DED = 0.0;
    e->VL_ICMS_RECOLHER = saldo > 0 ? saldo : 0.0;
    e->VL_SLD_CREDOR_TRANSPORTAR = saldo <= 0 ? -saldo : 0.0;
    e->DEB_ESP = 0.0;
    // The payment obligation exists only when something is due; its value equals the amount stated
    // in E110.
    if (saldo > 0) {
        TRegistroE116* o = b.RegistroE116New();
        o->COD_OR = "000";
        o->VL_OR = saldo;
        o->DT_VCTO = Dataf;
        o->COD_REC = CodRec;
        o->IND_PROC = TBrioOrigemProcesso::opNenhum;
        // The reference month is two digits of month followed by the year, taken from the start of
        // the period.
        o->MES_REF = ZerosEsquerda(Num(rtl::MonthOf(Datai)), 2) + Num(rtl::YearOf(Datai));
    }

    // The table may be closed or empty when no row had ST, and then no state record is written.
    if (CdsUFST.Active() && !CdsUFST.IsEmpty()) {
        for (CdsUFST.First(); !CdsUFST.Eof(); CdsUFST.Next()) {
            TRegistroE200* u = b.RegistroE200New();
            u->UF = S(CdsUFST, "UF");
            u->DT_INI = Datai;
            u->DT_FIN = Dataf;
            TRegistroE210* s = b.RegistroE210New();
            s->IND_MOV_ST = TBrioMovimentoST::mstComOperacaoST;
            s->VL_SLD_CRED_ANT_ST = s->VL_DEVOL_ST = s->VL_RESSARC_ST = 0.0;
            s->VL_OUT_CRED_ST = D(CdsUFST, "CREDITO");
            s->VL_AJ_CREDITOS_ST = s->VL_RETENCAO_ST = 0.0;
            s->VL_OUT_DEB_ST = D(CdsUFST, "DEBITO");
            s->VL_AJ_DEBITOS_ST = s->VL_SLD_DEV_ANT_ST = s->VL_DEDUCOES_ST = 0.0;
            // Here the credit comes first, so the signs are the opposite of the ICMS balance: a
            // credit of 30 and a debit of 50 give -20, stated as 20 to pay. A result of zero or
            // more is carried forward.
            const double st = D(CdsUFST, "CREDITO") - D(CdsUFST, "DEBITO");
            s->VL_ICMS_RECOL_ST = st < 0 ? -st : 0.0;
            s->VL_SLD_CRED_ST_TRANSPORTAR = st >= 0 ? st : 0.0;
            s->DEB_ESP_ST = 0.0;
        }
    }

    if (pINDICADOR != 0) return;
    TRegistroE500* ipi = b.RegistroE500New();
    ipi->IND_APUR = TBrioApuracaoIPI::iaMensal;
    ipi->DT_INI = Datai;
    ipi->DT_FIN = Dataf;
    double debito = 0, credito = 0;
    // Writes the E510 rows of one direction and adds their IPI to the variable passed by
    // reference, so that E520 below states the sum of the rows in the file. The SQL must return
    // the aliases read here.
    const auto grupos = [&](std::initializer_list<const char*> sql, const char* msg, double& soma) {
        TConsulta c(sql);
        Periodo(c, Datai, Dataf);
        c.P("pEmpresa").SetAsInteger(rtl::StrToInt(rtl::Trim(CodEmp)));
        c.q.Open();
        IniciaEtapa(msg, ContaRegistros(c.q));
        for (; !c.q.Eof(); c.q.Next()) {
            TRegistroE510* r = b.RegistroE510New();
            r->CFOP = SomenteNumeros(S(c.q, "CFOP"));
            r->CST_IPI = S(c.q, "CST_IPI");
            r->VL_CONT_IPI = D(c.q, "TOTAL_PRODUTO");
            r->VL_BC_IPI = D(c.q, "VAL_BASE_IPI");
            r->VL_IPI = D(c.q, "VAL_IPI");
            soma += D(c.q, "VAL_IPI");
            Passo();
        }
    };
    // The purchases form the credit and the sales the debit. Both are limited to the
    // classifications that block C uses, so assets reported in block G stay out.
    grupos({"select ci.cst_ipi, ci.cfop, sum(ci.quantidade * ci.valor) as total_produto,",
            "sum(ci.base_ipi) as val_base_ipi, sum(ci.valor_ipi) as val_ipi from compras c",
            "left outer join classificacao cl on cl.id = c.id_classificacao",
            "left outer join compras_itens ci on ci.idcompra = c.id",
            "where c.data_compra between :pDatai and :pDataf and c.cancelado = 'N' and c.nota is not null",
            "and c.idempresa = :pEmpresa and cl.apropriar_icms_ap = 'N' group by ci.cst_ipi, ci.cfop"},
           "Registros de E500 de apuração do IPI de entrada", credito);
    grupos({"select pi.cst_ipi, pi.cfop, sum(pi.quantidade * pi.valor) as total_produto,",
            "sum(pi.base_ipi) as val_base_ipi, sum(pi.valor_ipi) as val_ipi from pedido p",
            "left outer join classificacao cl on cl.id = p.id_classificacao",
            "left outer join pedido_itens pi on pi.idpedido = p.id",
            "where p.data_entrega between :pDatai and :pDataf and p.cancelado = 'N' and p.numero_doc is not null",
            "and p.idempresa = :pEmpresa and cl.apropriar_icms_ap = 'N' group by pi.cst_ipi, pi.cfop"},
           "Registros de E500 de apuração do IPI de saida", debito);
    TRegistroE520* s = b.RegistroE520New();
    s->VL_SD_ANT_IPI = 0.0;
    s->VL_DEB_IPI = debito;
    s->VL_CRED_IPI = credito;
    s->VL_OD_IPI = s->VL_OC_IPI = 0.0;
    // Debit less credit again: a negative result is a credit carried forward, zero or more is the
    // amount due.
    const double saldoIPI = debito - credito;
    s->VL_SC_IPI = saldoIPI < 0 ? -saldoIPI : 0.0;
    s->VL_SD_IPI = saldoIPI >= 0 ? saldoIPI : 0.0;
}

// Reports the ICMS of fixed assets: one total, a movement for each purchased item, the purchases
// it came from and their lines. It depends on the flag that DadosBloco_0 sets in the same run.
void TSPED_EFD::DadosBloco_G(rtl::TDateTime Datai, rtl::TDateTime Dataf, const std::string& CodEmp) {
    TBloco_G& b = *Sped().Bloco_G();
    b.RegistroG001New()->IND_MOV = sControleBlocoG ? TBrioIndMov::imComDados : TBrioIndMov::imSemDados;
    // The opening record is written in either case, marked as without data when there are no
    // assets.
    if (!sControleBlocoG) return;
    const int emp = rtl::StrToInt(rtl::Trim(CodEmp));
    // The same selection serves the total, the items and the documents, so the three stay
    // consistent when it changes.
    const char* const ciap[] = {
        "where c.data_compra between :pDatai and :pDataf and c.cancelado = 'N' and c.nota is not null",
        "and c.idempresa = :pEmpresa and cl.apropriar_icms_ap = 'S'"};
    TConsulta soma({"select coalesce(sum(c.valor_icms), 0) as total from compras c",
                    "left outer join classificacao cl on cl.id = c.id_classificacao", ciap[0], ciap[1]});
    Periodo(soma, Datai, Dataf);
    soma.P("pEmpresa").SetAsInteger(emp);
    soma.q.Open();
    // The period belongs to the block object itself here, not to a record as in block E.
    b.DT_INI = Datai;
    b.DT_FIN = Dataf;
    TRegistroG110* g = b.RegistroG110New();
    g->SALDO_IN_ICMS = g->SALDO_FN_ICMS = 0.0;
    g->SOM_PARC = D(soma.q, "TOTAL");
    g->VL_TRIB_EXP = g->VL_TOTAL = 0.0;
    g->IND_PER_SAI = 0;
    g->ICMS_APROP = g->SOM_ICMS_OC = 0.0;

    TConsulta it({"select ci.idproduto, c.data_compra, ci.valor_icms, ci.valor_icms_st from compras c",
                  "left outer join classificacao cl on cl.id = c.id_classificacao",
                  "left outer join compras_itens ci on ci.idcompra = c.id",
                  "left outer join produtos pr on pr.id = ci.idproduto", ciap[0], ciap[1]});
    Periodo(it, Datai, Dataf);
    it.P("pEmpresa").SetAsInteger(emp);
    TConsulta docs({"select c.id, c.idfornecedor, c.chave_nfe, c.nota, c.data_compra from compras c",
                    "left outer join classificacao cl on cl.id = c.id_classificacao",
                    "left outer join compras_itens ci on ci.idcompra = c.id", ciap[0], ciap[1],
                    "and ci.idproduto = :pProduto"});
    TConsulta linhas({"select idproduto from compras_itens where idcompra = :pID order by id"});
    for (it.q.Open(); !it.q.Eof(); it.q.Next()) {
        TRegistroG125* r = b.RegistroG125New();
        r->COD_IND_BEM = Num(I(it.q, "IDPRODUTO"));
        r->DT_MOV = it.q.FieldByName("DATA_COMPRA").AsDateTime();
        r->TIPO_MOV = TBrioMovimentoBens::mbcIM;
        r->VL_IMOB_ICMS_OP = D(it.q, "VALOR_ICMS");
        r->VL_IMOB_ICMS_ST = D(it.q, "VALOR_ICMS_ST");
        r->VL_IMOB_ICMS_FRT = r->VL_IMOB_ICMS_DIF = 0.0;
        r->NUM_PARC = 0;
        r->VL_PARC_PASS = 0.0;
        r->VL_PARC_APROP = D(it.q, "VALOR_ICMS");
        docs.q.Close();
        Periodo(docs, Datai, Dataf);
        docs.P("pEmpresa").SetAsInteger(emp);
        // Leads from the item back to the purchases of the period that contain the product.
        docs.P("pProduto").SetAsInteger(I(it.q, "IDPRODUTO"));
        for (docs.q.Open(); !docs.q.Eof(); docs.q.Next()) {
            TRegistroG130* d = b.RegistroG130New();
            d->IND_EMIT = TBrioIndEmit::edTerceiros;
            d->COD_PART = CodigoFornecedor(I(docs.q, "IDFORNECEDOR"));
            d->COD_MOD = T(docs.q, "CHAVE_NFE").empty() ? "01" : "55";
            d->SERIE = "1";
            d->NUM_DOC = S(docs.q, "NOTA");
            d->CHV_NFE_CTE = S(docs.q, "CHAVE_NFE");
            d->DT_DOC = docs.q.FieldByName("DATA_COMPRA").AsDateTime();
            linhas.q.Close();
            linhas.P("pID").SetAsInteger(I(docs.q, "ID"));
            int n = 0;
            for (linhas.q.Open(); !linhas.q.Eof(); linhas.q.Next()) {
                TRegistroG140* l = b.RegistroG140New();
                l->NUM_ITEM = ZerosEsquerda(Num(++n), 2);
                l->COD_ITEM = Num(I(linhas.q, "IDPRODUTO"));
            }
        }
    }
}

// Copies the inventory that DadosBloco_0 left in the table. Without Processar the block has just
// its header, with a value of zero.
void TSPED_EFD::DadosBloco_H(db::TClientDataSet& CdsInventario, bool Processar, rtl::TDateTime /*Datai*/,
                             rtl::TDateTime Dataf) {
    TBloco_H& b = *Sped().Bloco_H();
    b.RegistroH001New()->IND_MOV = TBrioIndMov::imComDados;
    TRegistroH005* h = b.RegistroH005New();
    h->DT_INV = Dataf;
    h->MOT_INV = TBrioMotInv::miFinalPeriodo;
    h->VL_INV = 0.0;
    if (!Processar) return;
    // The table is read twice because the header needs the total before the rows are written.
    double total = 0;
    if (CdsInventario.Active())
        for (CdsInventario.First(); !CdsInventario.Eof(); CdsInventario.Next()) total += D(CdsInventario, "total");
    h->VL_INV = total;
    // A closed table leaves the total at 0, so the method ends here before the second pass would
    // touch it.
    if (total <= 0) return;
    for (CdsInventario.First(); !CdsInventario.Eof(); CdsInventario.Next()) {
        TRegistroH010* r = b.RegistroH010New();
        r->COD_ITEM = Num(I(CdsInventario, "cd_produto"));
        r->UNID = S(CdsInventario, "unidade");
        r->QTD = D(CdsInventario, "quantidade");
        r->VL_UNIT = D(CdsInventario, "valor");
        r->VL_ITEM = D(CdsInventario, "total");
        r->IND_PROP = TBrioIndProp::piInformante;
        r->COD_CTA = "00000";
    }
}

// Reports fuel movements by day, tank and nozzle, and then the pumps. The quantities come ready
// from stored procedures of the data base; this method only arranges them in levels.
void TSPED_EFD::DadosBloco_1(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    TBloco_1& b = *Sped().Bloco_1();
    b.Registro1001New()->IND_MOV = TBrioIndMov::imComDados;
    TConsulta mov({"select * from retorna_mov_combustivel(:pDatai,:pDataf,:pEmpresa)"});
    Periodo(mov, pDatai, pDataf);
    mov.P("pEmpresa").SetAsInteger(IdEmpresa);
    mov.q.Open();
    TRegistro1010* r1010 = b.Registro1010New();
    // Every activity is first denied and the fuel one is corrected below, once movement is known
    // to exist.
    r1010->IND_EXP = r1010->IND_CCRF = r1010->IND_COMB = r1010->IND_USINA = r1010->IND_VA = r1010->IND_EE =
        r1010->IND_CART = r1010->IND_FORM = r1010->IND_AER = "N";
    // Without fuel movement the block ends with its indicators, and the pumps are not written
    // either.
    if (mov.q.Eof()) return;
    r1010->IND_COMB = "S";
    // The product record and the tank record share these eight quantities through a common type,
    // and both procedures return them under the same column names, so one function fills both.
    const auto quantidades = [](TMovimentoCombustivel& m, db::TDataSet& q) {
        m.ESTQ_ABERT = D(q, "EST_ABERTURA");
        m.VOL_ENTR = D(q, "VOL_ENTRADA");
        m.VOL_DISP = D(q, "VOL_DISPONIVEL");
        m.VOL_SAIDAS = D(q, "VOL_SAIDA");
        m.ESTQ_ESCR = D(q, "EST_ESCRITURAL");
        m.VAL_AJ_PERDA = D(q, "VAL_AJUSTE_PERDA");
        m.VAL_AJ_GANHO = D(q, "VAL_AJUSTE_GANHO");
        m.FECH_FISICO = D(q, "FECH_FISICO");
    };
    TConsulta tq({"select * from retorna_mov_combustivel_tq(:pdata,:pIDProduto,:pempresa)"});
    TConsulta bc({"select * from retorna_mov_combustivel_bc(:Num_Tanque,:pData)"});
    IniciaEtapa("Registros do LMC", ContaRegistros(mov.q));
    for (; !mov.q.Eof(); mov.q.Next()) {
        const rtl::TDateTime dia = mov.q.FieldByName("DATA_EMISSAO").AsDateTime();
        TRegistro1300* r = b.Registro1300New();
        r->COD_ITEM = S(mov.q, "ID_PRODUTO");
        r->DT_FECH = dia;
        quantidades(*r, mov.q);
        tq.q.Close();
        // The tanks are those of the day and product in the outer row; the nozzles below are found
        // by the tank and the same day.
        tq.P("pdata").SetAsDateTime(dia);
        tq.P("pIDProduto").SetAsInteger(I(mov.q, "ID_PRODUTO"));
        tq.P("pempresa").SetAsInteger(IdEmpresa);
        for (tq.q.Open(); !tq.q.Eof(); tq.q.Next()) {
            TRegistro1310* t = b.Registro1310New();
            t->NUM_TANQUE = S(tq.q, "NUM_TANQUE");
            quantidades(*t, tq.q);
            bc.q.Close();
            // The nozzle procedure takes the id of the tank, while the record above shows its
            // number; the two columns are not interchangeable.
            bc.P("Num_Tanque").SetAsInteger(I(tq.q, "ID_TANQUE"));
            bc.P("pData").SetAsDateTime(dia);
            for (bc.q.Open(); !bc.q.Eof(); bc.q.Next()) {
                TRegistro1320* n = b.Registro1320New();
                n->NUM_BICO = S(bc.q, "NUM_BICO");
                n->NR_INTERV = S(bc.q, "NR_INTERV");
                n->MOT_INTERV = S(bc.q, "MOT_INTERV");
                n->NOM_INTERV = S(bc.q, "NOM_INTERV");
                n->CNPJ_INTERV = S(bc.q, "CNPJ_INTERV");
                n->CPF_INTERV = S(bc.q, "CPF_INTERV");
                n->VAL_FECHA = D(bc.q, "VAL_FECHA");
                n->VAL_ABERT = D(bc.q, "VAL_ABERT");
                n->VOL_AFERI = D(bc.q, "VOL_AFERI");
                n->VOL_VENDAS = D(bc.q, "VOL_VENDAS");
            }
        }
        Passo();
    }

    // The pumps that served fuel in the period, once in the file.
    TConsulta bombas({"select distinct b.id, b.serie, b.fabricante, b.modelo, b.tipo_medicao from pedido p",
                      "join pedido_itens pi on pi.idpedido = p.id join produtos pr on pr.id = pi.idproduto",
                      "join bombas_abastec b on b.id = pi.id_bomba",
                      "where p.data_entrega between :pDatai and :pDataf and p.idempresa = :pEmpresa",
                      "and p.cancelado = 'N' and p.confirmada = 'S' and pi.cancelado = 'N' and pr.combustivel = 'S'"});
    // Pumps do not depend on the day, so they are read once for the whole period, after the daily
    // loop.
    Periodo(bombas, pDatai, pDataf);
    bombas.P("pEmpresa").SetAsInteger(IdEmpresa);
    TConsulta lacres({"select num_lacre, data_aplic from bombas_lacres where id_bomba = :pID"});
    // The join brings in the product and the number of the tank that feeds the nozzle; a nozzle
    // without a tank is not returned.
    TConsulta bicos({"select bc.bico_concentrador, t.id_produto, t.tanque_numero from bicos_abastec bc",
                     "join tanques_abastec t on t.id = bc.id_tanque where bc.id_bomba = :pID order by bc.id"});
    for (bombas.q.Open(); !bombas.q.Eof(); bombas.q.Next()) {
        TRegistro1350* p = b.Registro1350New();
        p->SERIE = S(bombas.q, "SERIE");
        p->FABRICANTE = S(bombas.q, "FABRICANTE");
        p->MODELO = S(bombas.q, "MODELO");
        // Type 1 is a digital meter; any other value, NULL included, is analogue.
        p->TIPO_MEDICAO = I(bombas.q, "TIPO_MEDICAO") == 1 ? TBrioMedicao::medDigital : TBrioMedicao::medAnalogico;
        lacres.q.Close();
        lacres.P("pID").SetAsInteger(I(bombas.q, "ID"));
        for (lacres.q.Open(); !lacres.q.Eof(); lacres.q.Next()) {
            TRegistro1360* l = b.Registro1360New();
            l->NUM_LACRE = S(lacres.q, "NUM_LACRE");
            l->DT_APLICACAO = lacres.q.FieldByName("DATA_APLIC").AsDateTime();
        }
        bicos.q.Close();
        bicos.P("pID").SetAsInteger(I(bombas.q, "ID"));
        for (bicos.q.Open(); !bicos.q.Eof(); bicos.q.Next()) {
            TRegistro1370* n = b.Registro1370New();
            n->NUM_BICO = S(bicos.q, "BICO_CONCENTRADOR");
            n->COD_ITEM = S(bicos.q, "ID_PRODUTO");
            n->NUM_TANQUE = S(bicos.q, "TANQUE_NUMERO");
        }
    }
}

// Block 9 closes a SPED file and counts the records of the others, so this has to be the last
// call.
void TSPED_EFD::DadosBloco_9() { Sped().WriteBloco_9(); }
