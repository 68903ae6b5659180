// Restaurant tables: the consumption of each open table (mesas_abertas and
// its items, mesas_itens) is collected before any fiscal document exists. The
// till prints a table's conference, moves items between tables, turns a table
// into an order and issues the coupons of tables left open at the turn of the
// fiscal day.
#include "core/uCamposDados.h"
#include "core/uDMClientes.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "core/uMensagemCupom.h"
#include "ecf/BrioECF.h"
#include "paf/CharPrinter.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

using campos::Campo;
using campos::Edita;
using campos::Int;
using campos::Num;
using campos::TemLinha;
using campos::Txt;

// Forty dashes, the width a product line can reach: 5 digits of code, 3 characters of " - " and 32
// of description.
const char* const kTracos = "----------------------------------------";

// The lines of a table's conference; the date line is the caller's. Empty
// when the table does not exist.
struct TConferencia {
    bool existe = false;
    rtl::TDateTime data = 0, hora = 0;
    std::vector<std::string> cabecalho, corpo;
};

// Reads the whole table into memory before a printer is touched, so both conference methods share
// one text and a missing table costs no paper. There is no filter on status: a table that is no
// longer open can be read too.
TConferencia LeConferencia(int pID) {
    TConferencia c;
    TConsulta mesa({"select * from mesas_abertas", "where mesas_abertas.id = :pID"});
    mesa.P("pID").SetAsInteger(pID);
    mesa.q.Open();
    if (mesa.q.IsEmpty()) return c;
    c.existe = true;
    // A null date or time becomes 0 here, so the caller gets a plain value and needs no null test.
    c.data = mesa.F("DATA").IsNull() ? 0 : mesa.F("DATA").AsDateTime();
    c.hora = mesa.F("HORA").IsNull() ? 0 : mesa.F("HORA").AsDateTime();
    c.cabecalho = {"      * * * Conferencia de Mesa * * *      "};
    c.corpo = {"Mesa No.: " + rtl::Trim(mesa.F("NUMERO_MESA").AsString()), kTracos, "Codigo   Descricao",
               "Quant.  x  Preco    =     Total", kTracos};
    TConsulta itens({"select * from mesas_itens", "where mesas_itens.id_mesa = :pID", "order by mesas_itens.id"});
    itens.P("pID").SetAsInteger(pID);
    itens.q.Open();
    for (itens.q.First(); !itens.q.Eof(); itens.q.Next()) {
        const db::TDataSet& i = itens.q;
        // The code is padded to five places, 42 giving 00042, so that the descriptions start in
        // the same column.
        const std::string produto = ZerosEsquerda(rtl::IntToStr(Int(i, "ID_PRODUTO")), 5);
        // The description is cut at 32 characters; a longer one would run past the 40 columns of
        // kTracos.
        c.corpo.push_back(produto + " - " + rtl::LeftStr(Txt(i, "DESCRICAO"), 32));
        // The line total is the stored PRECO_TOTAL, not quantity times price worked out again, so
        // the paper shows what the item row holds.
        c.corpo.push_back(rtl::FormatFloat("0.000", Num(i, "QUANT")) + "   x   " +
                          rtl::FormatFloat("0.000", Num(i, "PRECO_UNIT")) + "   =   " +
                          rtl::FormatFloat("0.000", Num(i, "PRECO_TOTAL")));
        // A cancelled item keeps its two lines and gains a third that marks it; it is not left out
        // of the list.
        if (Txt(i, "CANCELADO") == "S") c.corpo.push_back("Produto " + produto + " - Cancelado");
        // The trim makes a column holding only blanks count as "not transferred".
        const std::string origem = rtl::Trim(Txt(i, "NUMERO_MESA_ORIG"));
        if (!origem.empty()) c.corpo.push_back("Produto " + produto + " - Transf.da mesa: " + origem);
    }
    c.corpo.push_back(kTracos);
    // The total comes from the table's own row. Nothing is summed in the loop above, so the values
    // printed for cancelled items have no effect on it here.
    c.corpo.push_back("Total da Mesa: " + rtl::FormatFloat("0.00", Num(mesa.q, "VALOR")));
    c.corpo.push_back(kTracos);
    c.corpo.push_back("AGUARDE A EMISSÃO DO CUPOM FISCAL");
    c.corpo.push_back("");
    return c;
}

}  // namespace

// ---------------------------------------------------------------- the data sets

void TDmQuendor::LigaMesas() {
    // Wires the three chains of query, provider and client set. The Dados_ methods call this the
    // first time they find no Provider, and replace these first selects with their own when they
    // open a set.
    LigaCadeia(QryMesasAbertas, DspMesasAbertas, CdsMesasAbertas, "MESAS_ABERTAS",
               {"select * from mesas_abertas", "where mesas_abertas.status = 0"});
    LigaCadeia(QryMesasItens, DspMesasItens, CdsMesasItens, "MESAS_ITENS",
               {"select * from mesas_itens", "where mesas_itens.id_mesa = :pID"});
    LigaCadeia(QryMesas, DspMesas, CdsMesas, "MESAS", {"select * from mesas", "order by mesas.numero_mesa"});
    // A new row takes its key from the generator before it is posted, and starts active.
    CdsMesas.OnNewRecord = [](db::TDataSet& ds) {
        Campo(ds, "ID").SetAsInteger(GeraID("MESAS"));
        Campo(ds, "ATIVO").SetAsString("S");
    };
    // The calculated columns are defined before the set is first opened; CdsMesasItensCalcFields
    // writes TRANSFERIDA by name and needs it to exist.
    CdsMesasItens.FieldDefs().AddCalculated("TRANSFERIDA", db::TFieldType::ftString, 30);
    CdsMesasItens.FieldDefs().AddCalculated("INFORMA", db::TFieldType::ftString, 50);
    CdsMesasAbertas.OnNewRecord = [this](db::TDataSet& ds) { CdsMesasAbertasNewRecord(ds); };
    // This event ties items to tables: each move of the cursor in CdsMesasAbertas reloads
    // CdsMesasItens, so walking through the tables costs one query per row.
    CdsMesasAbertas.AfterScroll = [this](db::TDataSet& ds) { CdsMesasAbertasAfterScroll(ds); };
    CdsMesasItens.OnNewRecord = [this](db::TDataSet& ds) { CdsMesasItensNewRecord(ds); };
    CdsMesasItens.OnCalcFields = [this](db::TDataSet& ds) { CdsMesasItensCalcFields(ds); };
}

// Loads the open tables, status 0. With pDataBase at 0 all of them come; with a date, only those
// opened up to and including that day. Returns whether there is one.
bool TDmQuendor::Dados_MesasAbertas(rtl::TDateTime pDataBase) {
    if (!CdsMesasAbertas.Provider) LigaMesas();
    std::vector<std::string> sql = {"select * from mesas_abertas", "where mesas_abertas.status = 0"};
    // The cast drops the time of the column and DateOf drops that of the parameter: with a limit
    // of 2 March 10:30, a table opened on 2 March at 23:50 is still included.
    if (pDataBase > 0) sql.push_back("and cast(mesas_abertas.data as date) <= :pData");
    sql.push_back("order by mesas_abertas.id");
    const bool achou = ReabreDataSet(CdsMesasAbertas, sql, [&](db::TSQLQuery& q) {
        // The parameter exists only when the clause was added above, so both places must test the
        // same condition.
        if (pDataBase > 0) q.ParamByName("pData").SetAsDateTime(rtl::DateOf(pDataBase));
    });
    // No table: no items either.
    if (!achou) Dados_MesasItens(0);
    return achou;
}

// Loads the items of one table in the order they were entered. Dados_MesasAbertas passes 0 when no
// table is open, to clear the items of the last one shown.
bool TDmQuendor::Dados_MesasItens(int pID) {
    if (!CdsMesasItens.Provider) LigaMesas();
    return ReabreDataSet(CdsMesasItens,
                         {"select * from mesas_itens", "where mesas_itens.id_mesa = :pID", "order by mesas_itens.id"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(pID); });
}

// Status 0 is what Dados_MesasAbertas selects by; a new table without it would not be listed as
// open.
void TDmQuendor::CdsMesasAbertasNewRecord(db::TDataSet& DataSet) {
    Campo(DataSet, "ID").SetAsInteger(GeraID("MESAS_ABERTAS"));
    Campo(DataSet, "DATA").SetAsDateTime(DataAtual());
    Campo(DataSet, "HORA").SetAsDateTime(HoraAtual());
    Campo(DataSet, "STATUS").SetAsInteger(0);
}

void TDmQuendor::CdsMesasAbertasAfterScroll(db::TDataSet& DataSet) { Dados_MesasItens(Int(DataSet, "ID")); }

// The new item belongs to the table on which CdsMesasAbertas stands, so the cursor must be on the
// right table before Append. With no table loaded ID_MESA becomes 0.
void TDmQuendor::CdsMesasItensNewRecord(db::TDataSet& DataSet) {
    Campo(DataSet, "ID").SetAsInteger(GeraID("MESAS_ITENS"));
    Campo(DataSet, "ID_MESA").SetAsInteger(TemLinha(CdsMesasAbertas) ? Int(CdsMesasAbertas, "ID") : 0);
    Campo(DataSet, "CANCELADO").SetAsString("N");
}

// Runs for each row as it is calculated. Rows with no source table are skipped and keep
// TRANSFERIDA unset.
void TDmQuendor::CdsMesasItensCalcFields(db::TDataSet& DataSet) {
    if (Int(DataSet, "ID_MESA_ORIGEM") > 0)
        Campo(DataSet, "TRANSFERIDA").SetAsString("Mesa Transf. " + rtl::Trim(Txt(DataSet, "NUMERO_MESA_ORIG")));
}

// ---------------------------------------------------------------- conference

void TDmQuendor::EmitirConferenciaMesa(int pID) {
    // The text is complete before the report opens, so an unknown table leaves the fiscal printer
    // untouched.
    const TConferencia c = LeConferencia(pID);
    if (!c.existe) return;
    if (!PAFECF->Abre_RelatorioGerencial(PAFECF->gIndiceConfMesa)) return;
    // The counter goes up only once the report has opened; a refused opening returns above and
    // leaves it as it was.
    PAFECF->IncrementaContadorCER();
    for (const std::string& l : c.cabecalho) PAFECF->ImprimeRelatorioGerencial(l);
    // This version prints the date and time stored with the table, while EmitirConferenciaMesaNFCe
    // prints the moment of printing.
    PAFECF->ImprimeRelatorioGerencial("Data: " + rtl::FormatDateTime("dd/mm/yyyy", c.data) + " - " + "Hora: " +
                                      rtl::FormatDateTime("hh:nn:ss", c.hora));
    for (const std::string& l : c.corpo) PAFECF->ImprimeRelatorioGerencial(l);
    PAFECF->FechaRelatorioGerencial(1);
}

// Sends the same lines as EmitirConferenciaMesa to the non-fiscal printer as raw characters. No
// report is opened and no counter is changed.
void TDmQuendor::EmitirConferenciaMesaNFCe(int pID) {
    const TConferencia c = LeConferencia(pID);
    if (!c.existe) return;
    // The clock is read once, so the date and the time printed belong to the same instant even
    // around midnight.
    const rtl::TDateTime agora = rtl::Now();
    paf::TCharPrinter impressora;
    impressora.Destino = PAFECF->gImpressoraNFCe;
    impressora.OpenDoc("");
    // ESC @ is the ESC/POS command that initialises the printer, so that settings left by an
    // earlier document do not carry over.
    impressora.SendData("\x1b@");
    for (const std::string& l : c.cabecalho) impressora.SendData(l + "\r\n");
    impressora.SendData("Data: " + rtl::FormatDateTime("dd/mm/yyyy", agora) +
                        " - Hora: " + rtl::FormatDateTime("hh:nn:ss", agora) + "\r\n");
    // Raw data has no line ends of its own: each line brings its CR and LF.
    for (const std::string& l : c.corpo) impressora.SendData(l + "\r\n");
    impressora.SendData("\x0c");
    impressora.CloseDoc();
    // The result is asked for after CloseDoc, once the whole document has been handed over. A
    // failure leaves as an exception, since the method has no return value to report it.
    if (!impressora.Impresso())
        throw rtl::Exception("A conferência não chegou à impressora: " + impressora.Erro());
}

// ---------------------------------------------------------------- moving an item

bool TDmQuendor::TransfereItemMesa(int pIDItem, int pIDMesaDestino) {
    // The stored procedure decides and does the move; this method only turns its answer into true
    // or a message. 0 means moved, 2 that the target table is not open, 3 that the item is already
    // there.
    TConsulta c({"select o_resultado from mesa_transfere_item(:pItem, :pDestino)"});
    c.P("pItem").SetAsInteger(pIDItem);
    c.P("pDestino").SetAsInteger(pIDMesaDestino);
    c.q.Open();
    // No row at all is treated as 1, which ends in the default message below.
    const int resultado = c.q.IsEmpty() ? 1 : c.F("O_RESULTADO").AsInteger();
    // The query is closed before any message box, which waits for the user for as long as it
    // likes.
    c.q.Close();
    switch (resultado) {
        case 0: return true;
        case 2: ui::MessageDlg("A mesa de destino não está aberta!", ui::TMsgDlgType::mtWarning, ui::mbOK); break;
        case 3: ui::MessageDlg("O item já está nesta mesa!", ui::TMsgDlgType::mtWarning, ui::mbOK); break;
        // Takes 1 and also codes not listed above, so an unexpected answer is never reported as a
        // successful move.
        default:
            ui::MessageDlg("O item não pertence a uma mesa aberta!", ui::TMsgDlgType::mtWarning, ui::mbOK);
            break;
    }
    return false;
}

// ---------------------------------------------------------------- the customer

void TDmQuendor::PreencheDadosCliente(int pTipo) {
    // Pairs of contact column and order column. The values are the contact's delivery address, not
    // its main one.
    static const std::pair<const char*, const char*> kPedido[] = {
        {"NOME", "CLIENTE"},
        {"END_ENTREGA", "END_ENTREGA"},
        {"NUM_END_ENTREGA", "NUM_END_ENTREGA"},
        {"COMPL_ENT", "COMPL_END_ENTREGA"},
        {"BAIRRO_END_ENTREGA", "BAIRRO_END_ENTREGA"},
        {"CID_END_ENTREGA", "CID_END_ENTREGA"},
        {"UF_END_ENT", "UF_END_ENTREGA"},
        {"CEP_END_ENTREGA", "CEP_END_ENTREGA"},
        {"CNPJ_CPF", "CNPJCPF"},
        {"INSC_RG", "INSCEST"}};
    // Both tables need the same number of entries, ten now: the conditional in the loop below
    // picks one of two arrays, and arrays of different length have different types, which a range
    // loop could not walk.
    static const std::pair<const char*, const char*> kOS[] = {
        {"NOME", "CONTATO"},       {"END_ENTREGA", "ENDERECO"},   {"NUM_END_ENTREGA", "NUMERO"},
        {"COMPL_ENT", "COMPLEMENTO"}, {"BAIRRO_END_ENTREGA", "BAIRRO"}, {"CID_END_ENTREGA", "CIDADE"},
        {"UF_END_ENT", "UF"},      {"CEP_END_ENTREGA", "CEP"},    {"CNPJ_CPF", "CNPJCPF"},
        {"INSC_RG", "INSCRICAORG"}};
    // Type 0 fills the order and type 1 the CdsOS row; other values change nothing.
    if (pTipo != 0 && pTipo != 1) return;
    // The contact must have been loaded by the caller. The target row is written without a call to
    // Edit, so it must already be in insert or edit state, as RegistraFechamentoMesa leaves it
    // after Append.
    if (!DmClientes || !TemLinha(DmClientes->CdsContatos)) return;
    db::TClientDataSet& contato = DmClientes->CdsContatos;
    db::TClientDataSet& destino = pTipo == 0 ? CdsPedidos : CdsOS;
    for (const auto& [origem, coluna] : (pTipo == 0 ? kPedido : kOS))
        Campo(destino, coluna).SetAsString(Txt(contato, origem));
}

// Copies the default customer of the settings into ClienteCupom, using the main address. If the
// settings or the contact cannot be loaded, ClienteCupom keeps its earlier content. The contacts
// set ends up on the default customer.
void TDmQuendor::PreencheClientPadraoRegistro() {
    if (!DmClientes || !TemLinha(CdsConfig)) return;
    if (!DmClientes->Dados_Contato(Int(CdsConfig, "CLIENTE_PADRAO"))) return;
    const db::TClientDataSet& c = DmClientes->CdsContatos;
    ClienteCupom.ID = Int(c, "ID");
    ClienteCupom.Cliente = Txt(c, "NOME");
    ClienteCupom.Endereco = Txt(c, "ENDERECO");
    ClienteCupom.Numero = Txt(c, "NUM_END");
    ClienteCupom.Complemento = Txt(c, "COMPLEMENTO");
    ClienteCupom.Bairro = Txt(c, "BAIRRO_END");
    ClienteCupom.Cidade = Txt(c, "CIDADE_END");
    ClienteCupom.UF = Txt(c, "UF_END");
    ClienteCupom.Cep = Txt(c, "CEP_END");
    ClienteCupom.CPF = Txt(c, "CNPJ_CPF");
    ClienteCupom.Identidade = Txt(c, "INSC_RG");
}

void TDmQuendor::ClienteEntregaPedido(int pIDContato, TClienteCupom& Cliente) {
    // The record is built apart and assigned at the end. A contact that is not found therefore
    // gives blank name and address, not those left in Cliente by the previous order.
    TClienteCupom cliente;
    cliente.ID = TemLinha(CdsConfig) ? Int(CdsConfig, "CLIENTE_PADRAO") : 0;
    if (DmClientes && DmClientes->Dados_Contato(pIDContato)) {
        const db::TClientDataSet& c = DmClientes->CdsContatos;
        cliente.Cliente = Txt(c, "NOME");
        cliente.Endereco = Txt(c, "END_ENTREGA");
        cliente.Numero = Txt(c, "NUM_END_ENTREGA");
        cliente.Complemento = Txt(c, "COMPL_ENT");
        cliente.Bairro = Txt(c, "BAIRRO_END_ENTREGA");
        cliente.Cidade = Txt(c, "CID_END_ENTREGA");
        cliente.Cep = Txt(c, "CEP_END_ENTREGA");
        cliente.UF = Txt(c, "UF_END_ENT");
        cliente.CPF = Txt(c, "CNPJ_CPF");
        cliente.Identidade = Txt(c, "INSC_RG");
    }
    Cliente = cliente;
}

// ---------------------------------------------------------------- a table into an order

int TDmQuendor::RegistraFechamentoMesa(int pIDMesa) {
    // Opening with id 0 empties the three sets, so the new order does not mix with rows of the one
    // before.
    Dados_Pedido(0, 0);
    Dados_PedidoItens(0);
    Dados_PedidoFP(0, false);
    TConsulta mesa({"select * from mesas_abertas", "where mesas_abertas.id = :pID"});
    mesa.P("pID").SetAsInteger(pIDMesa);
    mesa.q.Open();
    // 0 tells the caller that there is no such table; LocalizaEmiteMesaAberta then goes on to the
    // next one.
    if (mesa.q.IsEmpty()) return 0;

    // ID and IDCLIENTE are read from the new row below without being set here, so the defaults
    // given to a new order have to supply them.
    CdsPedidos.Append();
    if (DmClientes && DmClientes->Dados_Contato(Int(CdsPedidos, "IDCLIENTE"))) PreencheDadosCliente(0);
    // The order takes the date and time of the table, not those of its closing: a table opened
    // yesterday gives an order dated yesterday.
    for (const char* n : {"DATA_PEDIDO", "DATA_ENTREGA"}) Campo(CdsPedidos, n).SetAsDateTime(mesa.F("DATA").AsDateTime());
    for (const char* n : {"HORA_PEDIDO", "HORA_ENTREGA"}) Campo(CdsPedidos, n).SetAsDateTime(mesa.F("HORA").AsDateTime());
    Campo(CdsPedidos, "VALOR").SetAsFloat(Num(mesa.q, "VALOR"));
    Campo(CdsPedidos, "VALOR_TOTAL").SetAsFloat(Num(mesa.q, "VALOR"));
    // The conference's numbers travel with the order because LinhaMesa prints them on the coupon
    // from there.
    Campo(CdsPedidos, "CER").SetAsInteger(Int(mesa.q, "CER_CONFERENCIA"));
    Campo(CdsPedidos, "COO_CONF_MESA").SetAsInteger(Int(mesa.q, "COO"));
    Campo(CdsPedidos, "ID_MESA").SetAsInteger(Int(mesa.q, "ID"));
    // Kept in a variable because the clean-up below needs it after the sets have dropped their
    // rows.
    const int id = Int(CdsPedidos, "ID");
    // The order is stored before its items: IncluiItensMesa edits and saves this same row again
    // for the taxes.
    if (!GravaDataSet(CdsPedidos)) throw rtl::Exception("O pedido da mesa não foi gravado.");
    try {
        IncluiItensMesa(pIDMesa);
    } catch (...) {
        // No half order stays behind: the table is still open as it was.
        for (db::TClientDataSet* ds : {&CdsPedidos, &CdsPedidoItens})
            if (ds->Active()) ds->CancelUpdates();
        // Items go first and the order last, so no item is left pointing to a deleted order.
        for (const char* sql : {"delete from pedido_itens where idpedido = :pID", "delete from pedido where id = :pID"}) {
            // Each delete has its own handler: a failure in the first does not stop the second,
            // and neither replaces the error that started the clean-up.
            try {
                TConsulta apaga({sql});
                apaga.P("pID").SetAsInteger(id);
                apaga.q.ExecSQL();
            } catch (const std::exception&) {
            }
        }
        Dados_Pedido(0, 0);
        Dados_PedidoItens(0);
        // The inner handlers have finished, so this passes on the original exception from
        // IncluiItensMesa.
        throw;
    }
    return id;
}

void TDmQuendor::IncluiItensMesa(int pIDMesa) {
    // CdsPedidos must stand on the stored order of this table. Any failure throws, and
    // RegistraFechamentoMesa then removes the order with the items already added.
    TConsulta itens({"select * from mesas_itens", "where mesas_itens.id_mesa = :pID", "order by mesas_itens.id"});
    itens.P("pID").SetAsInteger(pIDMesa);
    itens.q.Open();
    for (itens.q.First(); !itens.q.Eof(); itens.q.Next()) {
        const db::TDataSet& item = itens.q;
        const int produto = Int(item, "ID_PRODUTO");
        // InsereItemCupom is given a quantity but no product, so DmProdutos has to stand on the
        // item's product before it is called.
        if (!DmProdutos->Dados_Produto(produto))
            throw rtl::Exception("O produto " + rtl::IntToStr(produto) + " da mesa não está cadastrado.");
        // With no NCM row the three rates stay 0 and the item adds nothing to the approximate
        // taxes.
        double aliqNacional = 0, aliqEstadual = 0, aliqMunicipal = 0;
        db::TClientDataSet& p = DmProdutos->CdsProdutos;
        if (DmProdutos->Dados_NCM(Txt(p, "CODIGO_NCM"), Int(p, "EXCECAO_NCM"))) {
            aliqNacional = Num(DmProdutos->CdsNCM, "ALIQ_NACIONAL");
            aliqEstadual = Num(DmProdutos->CdsNCM, "ALIQ_ESTADUAL");
            aliqMunicipal = Num(DmProdutos->CdsNCM, "ALIQ_MUNICIPAL");
        }
        if (!InsereItemCupom(Num(item, "QUANT"), 0, 0, false))
            throw rtl::Exception("O produto " + rtl::IntToStr(produto) + " da mesa não foi incluído no pedido.");
        Edita(CdsPedidoItens);
        // The prices noted at the table replace those InsereItemCupom put in the row, so a price
        // changed since then does not alter the bill.
        Campo(CdsPedidoItens, "VALOR").SetAsFloat(Num(item, "PRECO_UNIT"));
        Campo(CdsPedidoItens, "VALOR_TOTAL").SetAsFloat(Num(item, "PRECO_TOTAL"));
        // Anything but "S" is stored as "N", never blank: GerarNFe and the receipt take only rows
        // that hold exactly "N".
        Campo(CdsPedidoItens, "CANCELADO").SetAsString(Txt(item, "CANCELADO") == "S" ? "S" : "N");
        if (!GravaDataSet(CdsPedidoItens)) throw rtl::Exception("Um item da mesa não foi gravado.");
        // A cancelled item owes no tax: it stays out of the approximate taxes of the coupon.
        if (Txt(CdsPedidoItens, "CANCELADO") == "S") continue;
        // Price times quantity, less discount, plus addition, cut and not rounded: 1.5 units at
        // 3.33 make 4.995, which gives 4.99 with two decimals.
        const double base = TruncaDecimais(PAFECF->gDecimais, Num(CdsPedidoItens, "VALOR") *
                                                                   Num(CdsPedidoItens, "QUANTIDADE") -
                                                               Num(CdsPedidoItens, "DESCONTO") +
                                                               Num(CdsPedidoItens, "ACRESCIMO"))
                                .ToDouble();
        Edita(CdsPedidos);
        // Adds one item's share to a column of the order: a rate of 13.45 on a base of 10.00 adds
        // 1.345. CdsPedidos must be in edit state, hence the Edita just before.
        const auto soma = [&](const char* coluna, double aliquota) {
            Campo(CdsPedidos, coluna).SetAsFloat(Num(CdsPedidos, coluna) + aliquota * base / 100);
        };
        soma("VALOR_CARGA_TRIB", aliqNacional);
        // The coupon's approximate-tax line reads these.
        soma("VAL_CARGA_FED", aliqNacional);
        soma("VAL_CARGA_EST", aliqEstadual);
        soma("VAL_CARGA_MUN", aliqMunicipal);
        // Saved after each item, so the next turn has to call Edita again before it adds.
        if (!GravaDataSet(CdsPedidos)) throw rtl::Exception("O pedido da mesa não foi gravado.");
    }
}

// ---------------------------------------------------------------- tables left open

std::string LinhaMesa(const db::TDataSet& pedido, const std::string& caixa) {
    const int mesa = Int(pedido, "ID_MESA");
    // An order that did not come from a table gives no text.
    if (mesa <= 0) return "";
    // A number below 1 means that no conference was recorded for the table, and the line names the
    // table instead. Otherwise CER 7 and COO 123 print as 0007 and 000123.
    if (Int(pedido, "CER") < 1) {
        std::string numero;
        RetornaNumeroMesa(mesa, numero);
        return "Consumo da Mesa " + rtl::Trim(numero) + " – SEM EMISSÃO DE CONFERÊNCIA DE MESA";
    }
    return "ECF: " + caixa + " - Conferência de Mesa - " + "CER nº " + ZerosEsquerda(rtl::IntToStr(Int(pedido, "CER")), 4) +
           " - COO nº " + ZerosEsquerda(rtl::IntToStr(Int(pedido, "COO_CONF_MESA")), 6);
}

bool TDmQuendor::LocalizaEmiteMesaAberta(rtl::TDateTime pData) {
    // Raises xSolucaoPendentes for the length of the method. The destructor lowers it on each way
    // out, including the exception thrown by Abort.
    struct TPendentes {
        bool& flag;
        explicit TPendentes(bool& f) : flag(f) { flag = true; }
        ~TPendentes() { flag = false; }
    } pendentes(xSolucaoPendentes);
    // The ids are copied before work starts, because the loop below changes the status of tables
    // and must not depend on the cursor of the set that lists them.
    std::vector<int> mesas;
    if (Dados_MesasAbertas(pData))
        for (CdsMesasAbertas.First(); !CdsMesasAbertas.Eof(); CdsMesasAbertas.Next())
            mesas.push_back(Int(CdsMesasAbertas, "ID"));
    for (const int idMesa : mesas) {
        const int id = RegistraFechamentoMesa(idMesa);
        if (id <= 0) continue;
        // The order is read back from the data base, so the coupon is made from what was stored.
        Dados_Pedido(id, 0);
        Dados_PedidoItens(id);
        Dados_PedidoFP(id, false);

        // ClienteCupom is filled before the coupon is opened, with the delivery address of the
        // order's contact.
        ClienteEntregaPedido(Int(CdsPedidos, "IDCLIENTE"), ClienteCupom);

        std::string mensagem;
        // When the coupon is not opened, Abort leaves the method at once and the tables after this
        // one are not handled.
        if (!IncluirCupomExecute(mensagem, true, false)) {
            if (!mensagem.empty()) ui::ShowMessage(mensagem);
            rtl::Abort();
        }
        Dados_PedidoItens(id);
        for (CdsPedidoItens.First(); !CdsPedidoItens.Eof(); CdsPedidoItens.Next()) {
            // RegistraItemECF receives only a quantity, so the product has to be loaded first.
            DmProdutos->Dados_Produto(Int(CdsPedidoItens, "IDPRODUTO"));
            if (!RegistraItemECF(rtl::FloatToStr(Num(CdsPedidoItens, "QUANTIDADE")))) continue;
            PAFECF->AtualizaINI(false);
            // A cancelled item is first registered on the coupon and then cancelled there by its
            // number in three digits, such as 007.
            if (Txt(CdsPedidoItens, "CANCELADO") == "S")
                PAFECF->CancelarItemCupom(ZerosEsquerda(rtl::IntToStr(Int(CdsPedidoItens, "NUM_ITEM")), 3));
        }
        Dados_Pedido(id, 0);
        const double total = Num(CdsPedidos, "VALOR_TOTAL");
        // A coupon worth nothing cannot be paid, so that case, for instance a table with all its
        // items cancelled, is cancelled in the branch below.
        if (total != 0) {
            // The whole total is paid in cash, with no change. The payment is recorded first; then
            // the printer is taken through its fixed order of start, payment and end.
            GravaPagamentoEmDinheiro(id, total);
            PAFECF->IniciaFechamentoCupom("D", "0,00");
            PAFECF->RegistraFormaPagtoCupom(CodigoFormaECF(FormaDinheiroECF()),
                                            TruncaDecimais(PAFECF->gDecimais, total).ToDouble());

            std::string texto = LinhaMesa(CdsPedidos, PAFECF->gCaixa) + "\r\n";
            // The lines of the state programme read CdsEmpresa, so it has to be open before the
            // text is put together.
            if (!CdsEmpresa.Active()) Dados_Empresa(IdEmpresa);
            for (const std::string& l : LinhasProgramaEstadual(CdsEmpresa, CdsPedidos)) texto += l + "\r\n";
            texto += LinhaIBPT(CdsPedidos, Mascara().empty() ? "0.00" : Mascara()) + "\r\n";
            PAFECF->TerminaFechamentoCupom(texto);
            Edita(CdsPedidos);
            // The order is confirmed only after the printer has been told to end the coupon.
            Campo(CdsPedidos, "CONFIRMADA").SetAsString("S");
            GravaDataSet(CdsPedidos);
            if (Int(CdsPedidos, "ID_MESA") > 0) AlteraStatusMesa(Int(CdsPedidos, "ID_MESA"), 3);
            PAFECF->AtualizaINI(false);
        } else {
            // Status 2 here and 3 above both take the table out of status 0, so the next search
            // for open tables does not find it again.
            AlteraStatusMesa(idMesa, 2);
            PAFECF->CancelaCupomECF();
            PAFECF->AtualizaINI(false);
            Edita(CdsPedidos);
            Campo(CdsPedidos, "CANCELADO").SetAsString("S");
            GravaDataSet(CdsPedidos);
        }
    }
    // Searched again without a date limit: tables opened after pData were not handled above and
    // are the ones handed over here.
    if (Dados_MesasAbertas(0)) PAFECF->MesasAbertas(CdsMesasAbertas);
    return false;
}
