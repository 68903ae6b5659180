// The orders that reach the till already made: pre-sales and DAVs typed in
// the back office or delivered as text files, their import, the list of the
// open ones and the clearing of pre-sales left open for too long.
#include <chrono>
#include <fstream>
#include <thread>
#include <variant>

#include "core/uCamposDados.h"
#include "core/uDMClientes.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "core/uMensagemCupom.h"
#include "ecf/BrioECF.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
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

// ---------------------------------------------------------------- the DAV text file

enum class TTipo { Texto, Decimal, Inteiro, DataHora };
// One row of the tables below: which field of the text line goes into which column, and how its
// text is converted.
struct TColuna {
    int campo;  // field number, 1 being the text before the first "|"
    const char* coluna;
    TTipo tipo;
};

// Fields of an "N" line, which starts an order. Fields 2 and 3, the line type and the destination
// till, are read by CarregaDadosClientDataSet itself, and field 33 is not imported.
const TColuna kCabecalho[] = {
    {4, "NUMDAV", TTipo::Texto},          {5, "DATA_PEDIDO", TTipo::DataHora},
    {6, "HORA_PEDIDO", TTipo::DataHora},  {7, "VALOR", TTipo::Decimal},
    {8, "DESCONTO", TTipo::Decimal},      {9, "ACRESCIMO", TTipo::Decimal},
    {10, "OUTRAS_DESPESAS", TTipo::Decimal}, {11, "VALOR_TOTAL", TTipo::Decimal},
    {12, "END_ENTREGA", TTipo::Texto},    {13, "NUM_END_ENTREGA", TTipo::Texto},
    {14, "COMPL_END_ENTREGA", TTipo::Texto}, {15, "BAIRRO_END_ENTREGA", TTipo::Texto},
    {16, "CID_END_ENTREGA", TTipo::Texto}, {17, "UF_END_ENTREGA", TTipo::Texto},
    {18, "CEP_END_ENTREGA", TTipo::Texto}, {19, "CLIENTE", TTipo::Texto},
    {20, "CNPJCPF", TTipo::Texto},        {21, "INSCEST", TTipo::Texto},
    {22, "NATOP", TTipo::Texto},          {23, "BASE_ICMS", TTipo::Decimal},
    {24, "VALOR_ICMS", TTipo::Decimal},   {25, "BASE_ICMS_ST", TTipo::Decimal},
    {26, "VALOR_ICMS_ST", TTipo::Decimal}, {27, "BASE_PIS", TTipo::Decimal},
    {28, "VALOR_PIS", TTipo::Decimal},    {29, "BASE_COFINS", TTipo::Decimal},
    {30, "VALOR_COFINS", TTipo::Decimal}, {31, "BASE_IPI", TTipo::Decimal},
    {32, "VALOR_IPI", TTipo::Decimal},    {34, "VALOR_FRETE", TTipo::Decimal},
    {35, "VALOR_SEGURO", TTipo::Decimal}, {36, "VALOR_OUTROS", TTipo::Decimal},
    {37, "MODELO", TTipo::Texto},
};

// Fields of an "I" line, an item of the last "N" line before it. The numbers need not be
// consecutive: each entry is looked up by its own field number.
const TColuna kItem[] = {
    {3, "IDPRODUTO", TTipo::Inteiro},     {4, "DESCRICAO", TTipo::Texto},
    {5, "QUANTIDADE", TTipo::Decimal},    {6, "UNIDADE", TTipo::Texto},
    {7, "VALOR", TTipo::Decimal},         {8, "DESCONTO", TTipo::Decimal},
    {9, "ACRESCIMO", TTipo::Decimal},     {10, "VALOR_TOTAL", TTipo::Decimal},
    {11, "EAN13", TTipo::Texto},          {12, "CST", TTipo::Texto},
    {13, "CFOP", TTipo::Texto},           {14, "ALIQ_ICMS", TTipo::Decimal},
    {15, "BASE_ICMS", TTipo::Decimal},    {16, "VALOR_ICMS", TTipo::Decimal},
    {17, "REDUCAO_BASE", TTipo::Decimal}, {18, "MVA", TTipo::Decimal},
    {19, "ALIQ_ICMS_ST", TTipo::Decimal}, {20, "BASE_ICMS_ST", TTipo::Decimal},
    {21, "VALOR_ICMS_ST", TTipo::Decimal}, {22, "CST_PIS", TTipo::Texto},
    {23, "ALIQ_PIS", TTipo::Decimal},     {24, "BASE_PIS", TTipo::Decimal},
    {25, "VALOR_PIS", TTipo::Decimal},    {26, "CST_COFINS", TTipo::Texto},
    {27, "ALIQ_COFINS", TTipo::Decimal},  {28, "BASE_COFINS", TTipo::Decimal},
    {29, "VALOR_COFINS", TTipo::Decimal}, {30, "CST_IPI", TTipo::Texto},
    {31, "ALIQ_IPI", TTipo::Decimal},     {32, "BASE_IPI", TTipo::Decimal},
    {33, "VALOR_IPI", TTipo::Decimal},
};

// Fields of a "P" line, a payment of the last "N" line before it.
const TColuna kPagamento[] = {
    {3, "VALOR", TTipo::Decimal},          {4, "TROCO", TTipo::Decimal},
    {5, "TIPO_DOCUMENTO", TTipo::Inteiro}, {6, "DESCRICAO", TTipo::Texto},
    {7, "VINCULAR", TTipo::Texto},
};

// A type of its own for dates, so that TValor keeps them apart from plain decimals and Preenche
// can choose the right setter.
struct TDataHora {
    rtl::TDateTime valor;
};
using TValor = std::variant<std::string, double, int, TDataHora>;
// The converted values of one line, in the order of its column table. The names are pointers to
// the literals of those tables, which last as long as the program.
struct TRegistro {
    std::vector<std::pair<const char*, TValor>> valores;
};
// An order held in memory between the reading and the writing. numero repeats the NUMDAV of the
// header, for the search for duplicates and for the messages.
struct TPedidoDAV {
    std::string numero;
    TRegistro cabecalho;
    std::vector<TRegistro> itens, pagamentos;
};

// Keeps empty fields, since the columns are found by position: "|N|001|15" gives "", "N", "001"
// and "15". An empty line gives one empty field, and a bar at the end adds another.
std::vector<std::string> Campos(const std::string& linha) {
    std::vector<std::string> r;
    size_t inicio = 0;
    for (;;) {
        const size_t barra = linha.find('|', inicio);
        r.push_back(linha.substr(inicio, barra == std::string::npos ? std::string::npos : barra - inicio));
        if (barra == std::string::npos) break;
        inicio = barra + 1;
    }
    return r;
}

// Counts from 1, as the column tables do. A field beyond the end of a short line reads as empty
// text, so missing decimals and integers at the end become zeros.
std::string CampoN(const std::vector<std::string>& campos, int n) {
    return n >= 1 && static_cast<size_t>(n) <= campos.size() ? campos[static_cast<size_t>(n - 1)] : std::string();
}

// The file writes "." for the decimal point and no thousands separator; an
// empty field is a zero. Anything else that is no number fails the import.
TValor Converte(const std::string& texto, TTipo tipo) {
    const std::string t = rtl::Trim(texto);
    switch (tipo) {
        // Text goes through untrimmed; only the numbers and dates are read from the trimmed copy.
        case TTipo::Texto: return texto;
        // StrToFloat reads the decimal separator of the format settings, here expected to be a
        // comma: "12.50" becomes "12,50" and then 12.5.
        case TTipo::Decimal: return TValor(t.empty() ? 0.0 : rtl::StrToFloat(rtl::StringReplace(t, ".", ",", rtl::rfReplaceAll)));
        case TTipo::Inteiro: return t.empty() ? 0 : rtl::StrToInt(t);
        case TTipo::DataHora: return TDataHora{rtl::StrToDateTime(t)};
    }
    return texto;
}

// The length of the table is deduced, so a column added to a table is read without any other
// change here. An error in a conversion passes through to the import's reading step, which then
// stops before writing.
template <size_t N>
TRegistro Le(const std::vector<std::string>& campos, const TColuna (&colunas)[N]) {
    TRegistro r;
    for (const TColuna& c : colunas) r.valores.emplace_back(c.coluna, Converte(CampoN(campos, c.campo), c.tipo));
    return r;
}

// The dataset must already be in insert or edit state. The last branch takes what is neither text,
// decimal nor integer, which leaves only the date; a new alternative in TValor needs a branch
// before it.
void Preenche(db::TDataSet& ds, const TRegistro& r) {
    for (const auto& [coluna, valor] : r.valores) {
        db::TField& f = Campo(ds, coluna);
        if (const auto* s = std::get_if<std::string>(&valor))
            f.SetAsString(*s);
        else if (const auto* d = std::get_if<double>(&valor))
            f.SetAsFloat(*d);
        else if (const auto* i = std::get_if<int>(&valor))
            f.SetAsInteger(*i);
        else
            f.SetAsDateTime(std::get<TDataHora>(valor).valor);
    }
}

// The order just written, taken away again with its items and payments.
void ApagaPedido(int id) {
    // Payments and items go before the order, so that no row is left pointing at an order that no
    // longer exists.
    for (const char* sql : {"delete from pedido_formapag where idpedido = :pID",
                            "delete from pedido_itens where idpedido = :pID", "delete from pedido where id = :pID"}) {
        TConsulta c({sql});
        c.P("pID").SetAsInteger(id);
        c.q.ExecSQL();
    }
}

}  // namespace

// ---------------------------------------------------------------- the open ones

bool TDmQuendor::Dados_DavPrevendaAbertos(int pTipo) {
    // The link is made on the first call only; later calls just change the text of the query.
    if (!CdsDavPV.Provider) LigaCadeia(QryDavPV, DspDavPV, CdsDavPV, "PEDIDO", {});
    // Open means confirmed, not cancelled and without a coupon number, null counting as none. The
    // test on cancelado is a plain equality, so a null there keeps the order out of the list.
    std::vector<std::string> sql = {"select p.id,p.data_pedido,p.idcliente,", "p.cliente,p.valor_total,p.numdav,",
                                    "p.numpv from pedido p",
                                    "where p.abastecimento = 'N' and p.confirmada = 'S' and p.cancelado = 'N'",
                                    "and coalesce(p.coo, 0) = 0"};
    // 0 lists both kinds, 1 the DAVs and 2 the pre-sales. Another value adds no condition, and
    // orders with neither number are listed too.
    if (pTipo == 0)
        sql.push_back("and (coalesce(p.numdav, '') <> '' or coalesce(p.numpv, '') <> '')");
    else if (pTipo == 1)
        sql.push_back("and coalesce(p.numdav, '') <> ''");
    else if (pTipo == 2)
        sql.push_back("and coalesce(p.numpv, '') <> ''");
    sql.push_back("order by p.id");
    return ReabreDataSet(CdsDavPV, sql);
}

bool TDmQuendor::VerificaExistenciaDAV(const std::string& pNumDAV) {
    // The number is a parameter: a quote in a file's field changes no query.
    TConsulta c({"select first 1 p.id from pedido p", "where p.idempresa = :pEmpresa and p.numdav = :pNumDAV"});
    // The number is searched within this company only, as another company may use the same one.
    // Cancelled orders count as existing, since the query doesn't look at their state.
    c.P("pEmpresa").SetAsInteger(IdEmpresa);
    c.P("pNumDAV").SetAsString(pNumDAV);
    c.q.Open();
    return !c.q.IsEmpty();
}

int TDmQuendor::RetornaUltimaVenda() {
    TConsulta c({"select max(p.id) as id from pedido p"});
    c.q.Open();
    // max() over an empty table still returns one row, holding a null, hence the second test; the
    // result is then 0.
    return c.q.IsEmpty() || c.F("ID").IsNull() ? 0 : c.F("ID").AsInteger();
}

// ---------------------------------------------------------------- import

bool TDmQuendor::CarregaDadosClientDataSet(const std::string& ArquivoTXT) {
    // A missing file gives false without a message.
    if (!rtl::FileExists(ArquivoTXT)) return false;
    bool encontrado = false;
    std::vector<TPedidoDAV> pedidos;
    std::string repetido;
    // The whole file is read and converted first: a badly written field
    // fails the import before anything of it is written.
    try {
        // Opened as binary, so the line ends arrive unchanged and the carriage return of a Windows
        // line is taken off by hand below. Left in place, it would become part of the last field.
        std::ifstream f(ArquivoTXT, std::ios::binary);
        const std::string caixa = PAFECF ? PAFECF->gCaixa : std::string();
        // Tells whether the last "N" line was accepted. The "I" and "P" lines after an order for
        // another till are dropped while it is false, instead of being added to the order before.
        bool atual = false;
        for (std::string linha; std::getline(f, linha);) {
            if (!linha.empty() && linha.back() == '\r') linha.pop_back();
            const std::vector<std::string> campos = Campos(linha);
            const std::string tipo = rtl::UpperCase(CampoN(campos, 2).substr(0, 1));
            if (tipo == "N") {
                atual = false;
                // Both sides are padded to three digits, so "1" in the file matches till "001".
                // "000" addresses the order to whichever till reads the file.
                const std::string destino = ZerosEsquerda(rtl::Trim(CampoN(campos, 3)), 3);
                if (destino != ZerosEsquerda(rtl::Trim(caixa), 3) && destino != "000") continue;
                const std::string numero = CampoN(campos, 4);
                // Set for a repeated order as well as a new one, and read at the end to decide
                // whether the file is deleted.
                encontrado = true;
                bool jaNoArquivo = false;
                // The orders of this file are not in the data base yet, so VerificaExistenciaDAV
                // alone would miss a number that occurs twice in it.
                for (const TPedidoDAV& p : pedidos) jaNoArquivo = jaNoArquivo || p.numero == numero;
                if (jaNoArquivo || VerificaExistenciaDAV(numero)) {
                    // Reading ends here; the number is reported once the orders gathered before it
                    // have been written.
                    repetido = numero;
                    break;
                }
                pedidos.push_back({numero, Le(campos, kCabecalho), {}, {}});
                atual = true;
            } else if (tipo == "I" && atual) {
                pedidos.back().itens.push_back(Le(campos, kItem));
            } else if (tipo == "P" && atual) {
                pedidos.back().pagamentos.push_back(Le(campos, kPagamento));
            }
        }
    } catch (const std::exception& e) {
        // At this point only memory has been filled, so there is nothing to undo and the file
        // stays where it is.
        ui::ShowMessage(e.what());
        return false;
    }

    // Written order by order; an order that fails is taken away whole, with
    // the ones of the file written before it.
    std::vector<int> gravados;
    // Importing changes the item counter, which is put back on success and on failure alike, so
    // that a sale in progress keeps its numbering.
    const int numItemAntes = sNumItem;
    try {
        for (const TPedidoDAV& p : pedidos) {
            // Append needs an open dataset, and after the first order CdsPedidos still holds the
            // one written before.
            Dados_Pedido(0, 0);
            CdsPedidos.Append();
            // The file's values go in first and the fixed ones below are set over them, so the
            // till has the last word on these columns.
            Preenche(CdsPedidos, p.cabecalho);
            Campo(CdsPedidos, "TIPO_FRETE").SetAsInteger(1);
            const rtl::TDateTime agora = rtl::Now();
            // Delivery is the moment of the import, while DATA_PEDIDO and HORA_PEDIDO keep what
            // the file says.
            Campo(CdsPedidos, "DATA_ENTREGA").SetAsDateTime(rtl::DateOf(agora));
            Campo(CdsPedidos, "HORA_ENTREGA").SetAsDateTime(agora);
            Campo(CdsPedidos, "CONFIRMADA").SetAsString("S");
            Campo(CdsPedidos, "ENTREGUE").SetAsString("S");
            // The till that imports, also when the file addressed the order to "000".
            Campo(CdsPedidos, "CAIXA").SetAsString(PAFECF ? PAFECF->gCaixa : std::string());
            const int id = Int(CdsPedidos, "ID");
            if (!GravaDataSet(CdsPedidos)) throw rtl::Exception("O pedido número: " + p.numero + " não foi gravado.");
            // Noted only after the save succeeded, and before the items, so that a failing item or
            // payment takes this order away too.
            gravados.push_back(id);
            Dados_Pedido(id, 0);
            Dados_PedidoItens(id);
            // Each order numbers its items from the start.
            sNumItem = 0;
            for (const TRegistro& item : p.itens) {
                CdsPedidoItens.Append();
                Preenche(CdsPedidoItens, item);
                if (!GravaDataSet(CdsPedidoItens))
                    throw rtl::Exception("Um item do pedido número: " + p.numero + " não foi gravado.");
                // The order is saved again after each item; a failure here undoes the import just
                // as a failing item does.
                Edita(CdsPedidos);
                if (!GravaDataSet(CdsPedidos))
                    throw rtl::Exception("O pedido número: " + p.numero + " não foi gravado.");
            }
            Dados_PedidoFP(id, false);
            for (const TRegistro& pagamento : p.pagamentos) {
                CdsPedidoFP.Append();
                Preenche(CdsPedidoFP, pagamento);
                Campo(CdsPedidoFP, "ID_FORMAPAG_CUPOM").SetAsInteger(1);
                if (!GravaDataSet(CdsPedidoFP))
                    throw rtl::Exception("Um pagamento do pedido número: " + p.numero + " não foi gravado.");
            }
        }
    } catch (const std::exception& e) {
        sNumItem = numItemAntes;
        // Pending changes are dropped before the rows are deleted, so that no later save can send
        // them to the data base.
        for (db::TClientDataSet* ds : {&CdsPedidos, &CdsPedidoItens, &CdsPedidoFP})
            if (ds->Active()) ds->CancelUpdates();
        // Each deletion has its own try block: an order that can't be removed doesn't keep the
        // others from being removed. The file is not deleted on this path.
        for (const int id : gravados) {
            try {
                ApagaPedido(id);
            } catch (const std::exception&) {
            }
        }
        ui::ShowMessage(std::string(e.what()));
        return false;
    }
    sNumItem = numItemAntes;
    if (!repetido.empty())
        ui::MessageDlg("O pedido número: " + repetido + ", já foi importado anteriormente. Verifique!",
                       ui::TMsgDlgType::mtWarning, ui::mbOK);
    if (encontrado) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        rtl::DeleteFile(ArquivoTXT);
    }
    // True only if at least one order was written; a file with nothing but a repeated order gives
    // false.
    return !gravados.empty();
}

// ---------------------------------------------------------------- closing message lines

std::string CodigoFormaECF(const std::string& nome) {
    // Gives the printer's index for the payment form with this description. When the form is not
    // found, the component doesn't exist or the printer raises an error, the name itself is
    // returned.
    try {
        if (paf::DmBrio)
            if (auto* f = paf::DmBrio->BrioECF1->AchaFPGDescricao(nome)) return f->Indice;
    } catch (const std::exception&) {
    }
    return nome;
}

std::vector<std::string> LinhasProgramaEstadual(const db::TDataSet& empresa, const db::TDataSet& pedido) {
    std::vector<std::string> linhas;
    // Without a company row the state is empty, no branch applies and the list comes back empty,
    // as it does for the states not treated here.
    const std::string uf = TemLinha(empresa) ? rtl::Trim(Txt(empresa, "UF")) : "";
    const std::string cnpj = TemLinha(empresa) ? SomenteNumeros(Txt(empresa, "CNPJ_CPF")) : "";
    const std::string data = rtl::FormatDateTime("ddmmyyyy", pedido.FieldByName("DATA_ENTREGA").AsDateTime());
    const double total = Num(pedido, "VALOR_TOTAL");
    if (uf == "MG") {
        // The total goes in whole units, cut and not rounded: 152.90 is written as 152. Of the
        // CNPJ only the first eight digits are used.
        linhas.push_back("MINAS LEGAL: " + cnpj.substr(0, 8) + data + rtl::IntToStr(static_cast<int64_t>(total)));
    } else if (uf == "DF") {
        linhas.push_back("ESTABELECIMENTO INCLUIDO NO PROGRAMA DE");
        linhas.push_back("CONCESSAO DE CREDITOS - LEI Nº 4.159/08");
        // The tax as a percentage of the total: 18.00 on 120.00 gives 15.00. A total of zero gives
        // 0 instead of a division by zero.
        linhas.push_back("NOTA LEGAL: ICMS: " +
                         rtl::FormatFloat("0.00", total > 0 ? Num(pedido, "VALOR_CARGA_TRIB") * 100 / total : 0));
    } else if (uf == "PB") {
        linhas.push_back("PARAIBA LEGAL - RECEITA CIDADÃ");
        // The amount loses its separator but keeps the cents, so 152.90 becomes 15290. The last
        // part is the buyer's document taken from the order, digits only.
        linhas.push_back("TORPEDO PREMIADO: " + cnpj.substr(0, 14) + " " + data + " " +
                         SomenteNumeros(rtl::FormatFloat("0.00", total)) + " " +
                         SomenteNumeros(Txt(pedido, "CNPJCPF")));
    }
    return linhas;
}

std::string LinhaIBPT(const db::TDataSet& pedido, const std::string& formato) {
    // Each amount stays with its label.
    const std::string partes[] = {"Val", "Aprox", "trib.",
                                  "Fed. R$" + rtl::FormatFloat(formato, Num(pedido, "VAL_CARGA_FED")),
                                  "Est. R$" + rtl::FormatFloat(formato, Num(pedido, "VAL_CARGA_EST")),
                                  "Mun. R$" + rtl::FormatFloat(formato, Num(pedido, "VAL_CARGA_MUN")), "Fonte", "IBPT"};
    const size_t colunas = 48;
    std::string texto, linha;
    for (const std::string& p : partes) {
        // Breaks between parts and never inside one. With three amounts such as 1.23 the line
        // holds 39 columns after "Est."; "Mun. R$1.23" would make 39 + 1 + 11 = 51, over 48, so it
        // starts the second line.
        if (!linha.empty() && linha.size() + 1 + p.size() > colunas) {
            texto += linha + "\r\n";
            linha.clear();
        }
        linha += (linha.empty() ? "" : " ") + p;
    }
    // The last line has no line break; FechaCupomPrevendaEmDinheiro adds it when it joins the
    // closing lines.
    return texto + linha;
}

// ---------------------------------------------------------------- pre-sales left open

bool TDmQuendor::LocalizaCancelaPrevendaPendente(rtl::TDateTime pData) {
    // Holds xSolucaoPendentes true while the method runs. The destructor clears it on every way
    // out, including the exception raised by Abort below.
    struct TPendentes {
        bool& flag;
        explicit TPendentes(bool& f) : flag(f) { flag = true; }
        ~TPendentes() { flag = false; }
    } pendentes(xSolucaoPendentes);
    if (!Dados_DavPrevendaAbertos(2)) return false;
    // The ids are gathered before the work starts, so the loop that changes orders doesn't depend
    // on the position or content of CdsDavPV. Orders dated exactly pData are included.
    std::vector<int> ids;
    for (CdsDavPV.First(); !CdsDavPV.Eof(); CdsDavPV.Next())
        if (!(CdsDavPV.FieldByName("DATA_PEDIDO").AsDateTime() > pData)) ids.push_back(Int(CdsDavPV, "ID"));
    for (const int id : ids) {
        if (!Dados_Pedido(id, 0)) continue;
        Dados_PedidoItens(id);
        Dados_PedidoFP(id, false);
        // The state is tested again on the freshly loaded order, as it may have received a coupon
        // or been cancelled since the list was read.
        if (Int(CdsPedidos, "COO") != 0 || Txt(CdsPedidos, "CONFIRMADA") != "S" || Txt(CdsPedidos, "CANCELADO") != "N")
            continue;
        // The buyer of the coupon.
        TClienteCupom cliente;
        if (DmClientes && DmClientes->Dados_Contato(Int(CdsPedidos, "IDCLIENTE")))
            DadosClienteContato(cliente, DmClientes->CdsContatos);
        else
            EnderecoClientePedido(cliente, CdsPedidos);  // a customer no longer registered: the order's own
        // Set after either branch has filled the address: the coupon goes under the default
        // customer of the configuration, or 0 without one, and not under the order's own
        // IDCLIENTE.
        cliente.ID = TemLinha(CdsConfig) ? Int(CdsConfig, "CLIENTE_PADRAO") : 0;
        ClienteCupom = cliente;

        std::string mensagem;
        if (!IncluirCupomExecute(mensagem, true, false)) {
            if (!mensagem.empty()) ui::ShowMessage(mensagem);
            // Abort raises a silent exception, so the remaining pre-sales are not treated and the
            // caller gets no return value. The message, if there is one, has to be shown before
            // it.
            rtl::Abort();
        }
        Dados_PedidoItens(id);
        for (CdsPedidoItens.First(); !CdsPedidoItens.Eof(); CdsPedidoItens.Next()) {
            Edita(CdsPedidoItens);
            GravaDataSet(CdsPedidoItens);
            // Loads the product by its bar code before the item is registered, so that DmProdutos
            // stands on the product of this item.
            DmProdutos->Dados_Produto(Txt(CdsPedidoItens, "EAN13"));
            if (!RegistraItemECF(rtl::FloatToStr(Num(CdsPedidoItens, "QUANTIDADE")))) continue;
            PAFECF->AtualizaINI(false);
            // An item cancelled in the order is first registered and then cancelled on the coupon,
            // so the coupon shows both steps. The printer gets the item number in three digits, 7
            // as "007".
            if (Txt(CdsPedidoItens, "CANCELADO") == "S")
                PAFECF->CancelarItemCupom(ZerosEsquerda(rtl::IntToStr(Int(CdsPedidoItens, "NUM_ITEM")), 3));
        }
        // FechaCupomPrevendaEmDinheiro takes the id, total and number from the current row of
        // CdsPedidos, so the order is read again after the items were saved.
        Dados_Pedido(id, 0);
        FechaCupomPrevendaEmDinheiro();
        // The pre-sale becomes a complete coupon, paid in cash, and that coupon is then cancelled.
        // The order itself is marked only afterwards.
        PAFECF->CancelaCupomECF();
        PAFECF->AtualizaINI(false);
        Dados_Pedido(id, 0);
        Edita(CdsPedidos);
        // With this mark the order no longer meets the conditions of Dados_DavPrevendaAbertos and
        // won't be picked up by the next run.
        Campo(CdsPedidos, "CANCELADO").SetAsString("S");
        GravaDataSet(CdsPedidos);
    }
    return false;
}

// Expects the order loaded in CdsPedidos and its coupon open on the printer. The payment is stored
// in the data base first, then the printer's closing runs in three steps: start, payment form,
// final text.
bool TDmQuendor::FechaCupomPrevendaEmDinheiro() {
    const int id = Int(CdsPedidos, "ID");
    const double total = Num(CdsPedidos, "VALOR_TOTAL");
    GravaPagamentoEmDinheiro(id, total);
    bool ok = PAFECF->IniciaFechamentoCupom("D", "0,00");
    // Runs only if the start succeeded. The amount is cut, not rounded, to the number of decimals
    // in gDecimais.
    ok = ok && PAFECF->RegistraFormaPagtoCupom(CodigoFormaECF(FormaDinheiroECF()),
                                               TruncaDecimais(PAFECF->gDecimais, total).ToDouble());
    std::vector<std::string> linhas = {"PV" + Txt(CdsPedidos, "NUMPV")};
    // LinhasProgramaEstadual reads the state and CNPJ from this dataset, and without a row there
    // it would give no lines.
    if (!CdsEmpresa.Active()) Dados_Empresa(IdEmpresa);
    for (const std::string& l : LinhasProgramaEstadual(CdsEmpresa, CdsPedidos)) linhas.push_back(l);
    linhas.push_back(LinhaIBPT(CdsPedidos, PAFECF->gMascaraDec.empty() ? "0.00" : PAFECF->gMascaraDec));
    std::string texto;
    for (const std::string& l : linhas) texto += l + "\r\n";
    // After a failed step the final text is not sent and the result is false.
    return ok && PAFECF->TerminaFechamentoCupom(texto);
}

// Takes the delivery address of the registered customer. Plate and odometer are emptied, as a
// contact has none; the ID is left to the caller.
void TDmQuendor::DadosClienteContato(TClienteCupom& Cliente, const db::TDataSet& Contato) {
    Cliente.Cliente = Txt(Contato, "NOME");
    Cliente.Endereco = Txt(Contato, "END_ENTREGA");
    Cliente.Numero = Txt(Contato, "NUM_END_ENTREGA");
    Cliente.Complemento = Txt(Contato, "COMPL_ENT");
    Cliente.Bairro = Txt(Contato, "BAIRRO_END_ENTREGA");
    Cliente.Cidade = Txt(Contato, "CID_END_ENTREGA");
    Cliente.Cep = Txt(Contato, "CEP_END_ENTREGA");
    Cliente.UF = Txt(Contato, "UF_END_ENT");
    Cliente.CPF = Txt(Contato, "CNPJ_CPF");
    Cliente.Identidade = Txt(Contato, "INSC_RG");
    Cliente.Placa.clear();
    Cliente.Odometro.clear();
}

// The same data from the order's own columns, whose names differ in places from those of the
// contact: COMPL_END_ENTREGA for COMPL_ENT, UF_END_ENTREGA for UF_END_ENT, INSCEST for INSC_RG.
void TDmQuendor::EnderecoClientePedido(TClienteCupom& Cliente, const db::TDataSet& Pedido) {
    Cliente.Endereco = Txt(Pedido, "END_ENTREGA");
    Cliente.Numero = Txt(Pedido, "NUM_END_ENTREGA");
    Cliente.Complemento = Txt(Pedido, "COMPL_END_ENTREGA");
    Cliente.Bairro = Txt(Pedido, "BAIRRO_END_ENTREGA");
    Cliente.Cidade = Txt(Pedido, "CID_END_ENTREGA");
    Cliente.Cep = Txt(Pedido, "CEP_END_ENTREGA");
    Cliente.UF = Txt(Pedido, "UF_END_ENTREGA");
    Cliente.CPF = Txt(Pedido, "CNPJCPF");
    Cliente.Identidade = Txt(Pedido, "INSCEST");
}
