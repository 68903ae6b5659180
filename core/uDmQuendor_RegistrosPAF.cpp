// The fiscal text files the commerce module writes straight from the data
// base: the PAF-ECF registers file (U1 ... S3, R01 to R07) and the
// identified-sales file (Z1 to Z9). Fixed-width fields, no
// separators, CR LF after each line, single-byte code page.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/uDmAuxiliar.h"
#include "core/uDmProdutos.h"
#include "core/uCamposDados.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

struct TDmQuendor::TArquivoTexto {
    explicit TArquivoTexto(const std::string& nome) : f(std::fopen(nome.c_str(), "wb")) {
        if (!f) throw rtl::Exception("Não foi possível criar o arquivo " + nome);
    }
    ~TArquivoTexto() { std::fclose(f); }
    // The lines still in the buffer go to the file (a failure raises the error of a line).
    void Conclui() {
        if (std::fflush(f) != 0) throw rtl::Exception("Erro ao gravar o arquivo");
    }
    TArquivoTexto(const TArquivoTexto&) = delete;
    TArquivoTexto& operator=(const TArquivoTexto&) = delete;
    std::FILE* f;
};

namespace {

using campos::Int;
using campos::Num;
using campos::Txt;
using campos::Dt;

// Text field: the value padded with blanks on the right (a longer value is kept whole).
std::string T(const std::string& valor, int n) { return CompletaEspacos(valor, 1, n); }
// Number field: the trimmed value padded with zeros on the left.
std::string N(const std::string& valor, int n) { return ZerosEsquerda(rtl::Trim(valor), n); }
// Money field: two decimals, digits only (the sign is lost), zeros on the left.
std::string V(double valor, int n) { return ZerosEsquerda(SomenteNumeros(rtl::FormatFloat("0.00", valor)), n); }
// Quantity field: three decimals, digits only, zeros on the left.
std::string Q(double valor, int n) { return ZerosEsquerda(SomenteNumeros(rtl::FormatFloat("0.000", valor)), n); }
std::string Data(rtl::TDateTime d) { return rtl::FormatDateTime("yyyymmdd", d); }
std::string Hora(rtl::TDateTime d) { return rtl::FormatDateTime("hhnnss", d); }
// A state registration without any digit is written as zeros.
std::string InscricaoOuZeros(const std::string& valor, int n) {
    return SomenteNumeros(valor).empty() ? std::string(static_cast<size_t>(n), '0') : N(valor, n);
}

// The field that marks a row changed outside the system: "?" past the end of its text.
std::string Marca(const std::string& valor, int n, bool integro) {
    return T(integro ? valor : CompletaInterrogacao(valor, n), n);
}
// One character: the letter when it is not blank, else a blank.
std::string Letra(const std::string& valor) {
    const std::string t = rtl::Trim(valor);
    return t.empty() ? std::string(" ") : rtl::LeftStr(t, 1);
}
std::string Brancos(int n) { return std::string(static_cast<size_t>(n), ' '); }
std::string Zeros(int n) { return std::string(static_cast<size_t>(n), '0'); }
std::string Dois(int n) { return ZerosEsquerda(std::to_string(n), 2); }
// A tax rate as four digits with two implied decimals (18 % gives 1800).
std::string Aliquota4(double aliquota) { return ZerosEsquerda(SomenteNumeros(rtl::FormatFloat("0.00", aliquota)), 4); }

// The till's coupons of the period, as the order openers take them: from the first day's start to
// the end of the last day, with a COO, not NFC-e.
const char* const kCuponsDoPeriodo =
    "where pedido.data_entrega >= :pDatai and pedido.data_entrega < :pDepois and pedido.coo > 0 "
    "and pedido.modelo <> '65' and pedido.caixa = :pCaixa";
void ParametrosDoPeriodo(TConsulta& c, rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& caixa) {
    c.P("pDatai").SetAsDateTime(rtl::DateOf(pDatai));
    c.P("pDepois").SetAsDateTime(rtl::DateOf(pDataf) + 1);
    c.P("pCaixa").SetAsString(caixa);
}

// The ids of the till's coupons of the period in the order of their numbers (the id for two of one
// number), as the derived table `ordem` (column ID_CUPOM) the registers join their rows to: the data
// base sorts these ids alone, and a left join keeps their order.
const std::string kCuponsEmOrdem = std::string("from (select pedido.id as id_cupom from pedido ") +
                                   kCuponsDoPeriodo + " order by pedido.pedido_num, pedido.id) ordem";

// Where a row goes within its coupon: a number (none before any) and its row id.
struct OrdemNoCupom {
    OrdemNoCupom(const db::TDataSet& linha, const char* campo, bool decrescente = false)
        : nulo(linha.FieldByName(campo).IsNull()),
          valor(nulo ? 0 : Int(linha, campo)),
          id(Int(linha, "ID")),
          decrescente(decrescente) {}
    bool operator<(const OrdemNoCupom& o) const {
        // As the data base sorts: no number before any number going up, after all of them going down.
        if (nulo != o.nulo) return decrescente ? o.nulo : nulo;
        if (valor != o.valor) return decrescente ? valor > o.valor : valor < o.valor;
        return id < o.id;
    }
    bool nulo;
    int valor, id;
    bool decrescente;
};

// The lines of one coupon, kept while its rows come in and written, in their order, when the next
// coupon begins or the last one is done.
template <class Linha>
class LinhasDoCupom {
public:
    explicit LinhasDoCupom(std::function<void(const Linha&)> grava) : FGrava(std::move(grava)) {}
    void Junta(int cupom, Linha linha) {
        if (cupom != FCupom) Conclui();
        FCupom = cupom;
        FLinhas.push_back(std::move(linha));
    }
    void Conclui() {
        std::sort(FLinhas.begin(), FLinhas.end(), [](const Linha& a, const Linha& b) { return a.ordem < b.ordem; });
        for (const Linha& l : FLinhas) FGrava(l);
        FLinhas.clear();
        FCupom = -1;
    }

private:
    std::function<void(const Linha&)> FGrava;
    std::vector<Linha> FLinhas;
    int FCupom = -1;
};

// The totaliser code of a rate: the printer's index of that rate, "T" and the rate; "00T" when the
// printer has none.
std::string CodigoTributado(db::TDataSet& totalizadores, double aliquota) {
    const std::string taxa = Aliquota4(aliquota);
    for (totalizadores.First(); !totalizadores.Eof(); totalizadores.Next())
        if (Aliquota4(Num(totalizadores, "ALIQUOTA")) == taxa)
            return Txt(totalizadores, "TOTALIZADOR") + "T" + taxa;
    return "00T" + taxa;
}

}  // namespace

void TDmQuendor::GravaLinha(const std::string& Linha) {
    // Buffered: the file gets its lines a block at a time, and the rest when it is done (Conclui).
    const std::string bytes = rtl::Utf8ToAnsi(Linha) + "\r\n";
    if (std::fwrite(bytes.data(), 1, bytes.size(), sArquivo->f) != bytes.size())
        throw rtl::Exception("Erro ao gravar o arquivo");
}

// ---------------------------------------------------------------- identified sales

bool TDmQuendor::VendasIdentificadas(const std::string& fNomeArquivo, const std::string& CNPJCPF, int Mes, int Ano) {
    try {
        const rtl::TDateTime datai = PrimeiroDiaMes(rtl::EncodeDate(Ano, Mes, 1));
        const rtl::TDateTime dataf = UltimoDiaMes(rtl::EncodeDate(Ano, Mes, 1));
        sArquivo = std::make_shared<TArquivoTexto>(fNomeArquivo);
        int total = 0;
        CriaRegistroZ1(total, datai, dataf, CNPJCPF);
        CriaRegistroZ2(total, datai, dataf, CNPJCPF);
        CriaRegistroZ3(total, datai, dataf, CNPJCPF);
        CriaRegistroZ4(total, datai, dataf, CNPJCPF);
        CriaRegistroZ9(total);
        sArquivo->Conclui();
        sArquivo.reset();
        return true;
    } catch (const std::exception& e) {
        sArquivo.reset();
        ui::ShowMessage(e.what());
        return false;
    }
}

void TDmQuendor::CriaRegistroZ1(int&, rtl::TDateTime, rtl::TDateTime, const std::string&) {
    Dados_Empresa(IdEmpresa);
    GravaLinha("Z1" + N(SomenteNumeros(Txt(CdsEmpresa, "CNPJ_CPF")), 14) + T(Txt(CdsEmpresa, "INSCRICAO_RG"), 14) +
               T(Txt(CdsEmpresa, "INSC_MUNIC"), 14) + T(Txt(CdsEmpresa, "RAZAO_SOCIAL"), 50));
}

void TDmQuendor::CriaRegistroZ2(int&, rtl::TDateTime, rtl::TDateTime, const std::string&) {
    Dados_DadosTecnicos();
    const db::TDataSet& dt = CdsDadosTecnicos;
    GravaLinha("Z2" + N(SomenteNumeros(Txt(dt, "CNPJ")), 14) + InscricaoOuZeros(Txt(dt, "INSCEST"), 14) +
               N(Txt(dt, "INSCMUN"), 14) + T(rtl::LeftStr(Txt(dt, "EMPRESA"), 50), 50));
}

void TDmQuendor::CriaRegistroZ3(int&, rtl::TDateTime, rtl::TDateTime, const std::string&) {
    const db::TDataSet& dt = CdsDadosTecnicos;
    GravaLinha("Z3" + T(Txt(dt, "NR_LAUDO_TECNICO"), 10) + T(rtl::LeftStr(Txt(dt, "DENOMINACAO"), 50), 50) +
               T(Txt(dt, "VERSAO"), 10));
}

void TDmQuendor::CriaRegistroZ4(int& TotalReg, rtl::TDateTime pDatai, rtl::TDateTime pDataf,
                                const std::string& pCNPJCPF) {
    TotalReg = 0;
    const std::string documento = SomenteNumeros(pCNPJCPF);
    // The month's orders from the start of its first day to the end of its last, summed by the data
    // base; each buyer's line written as its total comes.
    TConsulta c({"select x.cnpjcpf,sum(x.valor_total) as total", "from pedido x",
                 "where x.data_entrega >= :pDatai and x.data_entrega < :pDepois", "and x.cancelado = 'N'",
                 "and x.coo > 0", "and x.idempresa = :pEmpresa"});
    if (!documento.empty()) c.q.SQL.Add("and x.cnpjcpf = :pCNPJCPF");
    c.q.SQL.Add("group by x.cnpjcpf");
    try {
        c.P("pDatai").SetAsDateTime(rtl::DateOf(pDatai));
        c.P("pDepois").SetAsDateTime(rtl::DateOf(pDataf) + 1);
        c.P("pEmpresa").SetAsInteger(IdEmpresa);
        if (!documento.empty()) c.P("pCNPJCPF").SetAsString(documento);
        c.q.ForEachRow([&](const db::TDataSet& z) {
            const rtl::TDateTime agora = rtl::Now();
            GravaLinha("Z4" + N(SomenteNumeros(Txt(z, "CNPJCPF")), 14) + V(Num(z, "TOTAL"), 14) + Data(pDatai) +
                       Data(pDataf) + Data(agora) + Hora(agora));
            ++TotalReg;
        });
    } catch (const db::EDatabaseError& e) {
        ui::MessageDlg(e.what(), ui::TMsgDlgType::mtError, ui::mbOK);
    }
}

void TDmQuendor::CriaRegistroZ9(int TotalReg) {
    const db::TDataSet& dt = CdsDadosTecnicos;
    GravaLinha("Z9" + N(SomenteNumeros(Txt(dt, "CNPJ")), 14) + InscricaoOuZeros(Txt(dt, "INSCEST"), 14) +
               N(std::to_string(TotalReg), 6));
}

// ---------------------------------------------------------------- the registers file

bool TDmQuendor::RegistrosECF(const std::string& fNomeArquivo, rtl::TDateTime fDatai, rtl::TDateTime fDataf,
                              bool ApenasProdMovto) {
    if (!DmAuxiliar) throw rtl::Exception("Módulo de dados auxiliar não criado");
    sArquivo = std::make_shared<TArquivoTexto>(fNomeArquivo);
    // The file is closed with what was written, whatever the outcome; errors reach the caller.
    struct Fecha {
        std::shared_ptr<TArquivoTexto>& a;
        ~Fecha() { a.reset(); }
    } fecha{sArquivo};
    CriaRegistroU1();
    CriaRegistroA2(fDatai, fDataf);
    CriaRegistroP2(fDatai, fDataf, ApenasProdMovto);
    CriaRegistroE2(fDatai, fDataf, ApenasProdMovto);
    CriaRegistroE3();
    CriaRegistroDAV(fDatai, fDataf);
    CriaRegistroDAVNFCe(fDatai, fDataf);
    if (PAFECF->gPosto) {
        CriaRegistroB2(fDatai, fDataf);
        CriaRegistroC2(fDatai, fDataf);
    }
    if (PAFECF->gRestaurante) CriaRegistroS2(fDatai, fDataf);
    CriaRegistroR01(fDatai, fDataf);
    CriaRegistroR02R03(fDatai, fDataf);
    CriaRegistroR04R05(fDatai, fDataf);
    CriaRegistroR06(fDatai, fDataf);
    CriaRegistroR07(fDatai, fDataf);
    sArquivo->Conclui();
    return true;
}

void TDmQuendor::CriaRegistroU1() {
    const db::TDataSet& e = CdsEmpresa;
    GravaLinha("U1" + N(Txt(e, "CNPJ_CPF"), 14) + T(Txt(e, "INSCRICAO_RG"), 14) + T(Txt(e, "INSC_MUNIC"), 14) +
               T(Txt(e, "RAZAO_SOCIAL"), 50));
}

void TDmQuendor::CriaRegistroA2(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    // In the order of the rows, whatever plan the server picks.
    TConsulta c({"select x.* from paf_registro_a2 x", "where x.data_movimento between :pDatai and :pDataf",
                 "order by x.id"});
    c.P("pDatai").SetAsDate(rtl::DateOf(pDatai));
    c.P("pDataf").SetAsDate(rtl::DateOf(pDataf));
    // Each row checked against its digest as it is read.
    c.q.ForEachRow([&](const db::TDataSet& a) {
        const bool ok = MD5RegistroConfere(a, a.FieldCount());
        GravaLinha("A2" + Data(Dt(a, "DATA_MOVIMENTO")) + Marca(Txt(a, "DESCRICAO"), 25, ok) + T(Txt(a, "COD_TIPO"), 1) +
                   V(Num(a, "VALOR"), 12));
    });
}

void TDmQuendor::CriaRegistroP2(rtl::TDateTime pDatai, rtl::TDateTime pDataf, bool ApenasProdMovto) {
    db::TClientDataSet& p = DmProdutos->CdsProdutos2;
    if (!DmProdutos->Dados_Produto2(pDatai, pDataf, ApenasProdMovto)) return;
    const std::string cnpj = T(Txt(CdsEmpresa, "CNPJ_CPF"), 14);
    for (p.First(); !p.Eof(); p.Next()) {
        const bool ok = MD5RegistroConfere(p, p.FieldCount());
        const int trib = Int(p, "TRIBUTACAO");
        static const char* const kSituacao[] = {"I", "F", "T", "N", "T"};
        // A tax kind outside 0 to 4 has no letter: a blank and no rate, so the line keeps its width.
        const std::string situacao = trib >= 0 && trib <= 4 ? kSituacao[trib] : " ";
        const std::string taxa = trib == 2 || trib == 4 ? Aliquota4(Num(p, "ALIQUOTA_ICMS")) : "0000";
        GravaLinha("P2" + cnpj + T(Txt(p, "EAN13"), 14) + T(Txt(p, "DESCRICAO"), 50) + Marca(Txt(p, "UNIDADE"), 6, ok) +
                   "TT" + situacao + taxa + V(Num(p, "PRECO_VENDA"), 12));
    }
}

void TDmQuendor::CriaRegistroE2(rtl::TDateTime pDatai, rtl::TDateTime pDataf, bool ApenasProdMovto) {
    const std::string cnpj = T(Txt(CdsEmpresa, "CNPJ_CPF"), 14);
    // The company's stock rows read at once: the day's stock of each product that has one.
    std::unordered_map<int, double> estoques;
    {
        TConsulta c({"select estoque.idproduto,estoque.estoque_dia from estoque", "where estoque.idempresa = :pIDEmpresa"});
        c.P("pIDEmpresa").SetAsInteger(IdEmpresa);
        c.q.ForEachRow([&](const db::TDataSet& e) { estoques.emplace(Int(e, "IDPRODUTO"), Num(e, "ESTOQUE_DIA")); });
    }
    const auto linha = [&](db::TDataSet& p) {
        const bool ok = MD5RegistroConfere(p, p.FieldCount());
        const auto estoque = estoques.find(Int(p, "ID"));
        const double quantidade = estoque != estoques.end() ? estoque->second : Num(p, "ESTOQUE");
        GravaLinha("E2" + cnpj + T(Txt(p, "EAN13"), 14) + T(Txt(p, "DESCRICAO"), 50) + Marca(Txt(p, "UNIDADE"), 6, ok) +
                   (quantidade > 0 ? "+" : "-") + Q(std::abs(quantidade), 9));
    };
    // The partial-stock list of the auxiliary module, when there is one: its products only.
    if (DmAuxiliar && DmAuxiliar->CdsListaEstoque.Active() && !DmAuxiliar->CdsListaEstoque.IsEmpty()) {
        db::TClientDataSet& lista = DmAuxiliar->CdsListaEstoque;
        for (lista.First(); !lista.Eof(); lista.Next())
            if (DmProdutos->Dados_Produto(Int(lista, "IDPRODUTO"))) linha(DmProdutos->CdsProdutos);
        return;
    }
    if (!DmProdutos->Dados_Produto2(pDatai, pDataf, ApenasProdMovto)) return;
    db::TClientDataSet& p = DmProdutos->CdsProdutos2;
    for (p.First(); !p.Eof(); p.Next()) linha(p);
}

void TDmQuendor::CriaRegistroE3() {
    Dados_DadosTecnicos();
    if (!Dados_PDV(PAFECF->gCaixa)) return;
    const db::TDataSet& d = CdsPDV;
    GravaLinha("E3" + T(Txt(d, "SERIAL_ECF"), 20) + Letra(Txt(d, "LETRA_ADD")) + T(Txt(d, "TIPO_ECF"), 7) +
               T(Txt(d, "MARCA_ECF"), 20) + T(Txt(d, "MODELO_ECF"), 20) + Data(Dt(CdsDadosTecnicos, "DATA_ESTOQUE")) +
               Hora(Dt(CdsDadosTecnicos, "HORA_ESTOQUE")));
}

namespace {

// The DAVs and the NFC-e of the period, as D2 and D3 take them: confirmed, not cancelled, numbered.
const char* const kDAVsDoPeriodo =
    "where cast(pedido.data_pedido as date) between :pdatai and :pdataf and pedido.confirmada = 'S' "
    "and pedido.cancelado = 'N' and pedido.dav = 'S' and (pedido.numdav is not null or pedido.numdav <> '')";
const char* const kNFCesDoPeriodo =
    "where cast(pedido.data_pedido as date) between :pdatai and :pdataf and pedido.confirmada = 'S' "
    "and pedido.cancelado = 'N' and pedido.modelo = '65' "
    "and (pedido.numero_doc is not null or pedido.numero_doc <> '')";
// The columns the D3 query adds after the item's own: the document's number and date, the
// product's unit and tax data.
constexpr int kColunasD3 = 5;

// The ids of the documents of `condicao` in the order of `numero` (the id for two of one number), as
// the derived table `ordem` (column ID_DOCUMENTO) the documents and their items are joined to: the
// data base sorts these ids alone, and a left join keeps their order.
std::string DocumentosEmOrdem(const char* condicao, const char* numero) {
    return std::string("from (select pedido.id as id_documento from pedido ") + condicao + " order by pedido." +
           numero + ", pedido.id) ordem";
}

// Reads the documents of `condicao` in the order of `numero`, each row with all its order columns
// (so that its digest can be checked as it is read); false when there was none.
bool DocumentosD2(const char* condicao, const char* numero, rtl::TDateTime pDatai, rtl::TDateTime pDataf,
                  const std::function<void(const db::TDataSet&)>& linha) {
    TConsulta c({"select pedido.*"});
    c.q.SQL.Add(DocumentosEmOrdem(condicao, numero));
    c.q.SQL.Add("left join pedido on pedido.id = ordem.id_documento");
    c.P("pdatai").SetAsDate(rtl::DateOf(pDatai));
    c.P("pdataf").SetAsDate(rtl::DateOf(pDataf));
    bool algum = false;
    c.q.ForEachRow([&](const db::TDataSet& o) {
        algum = true;
        linha(o);
    });
    return algum;
}

// The items of the same documents, in the same order and within one by their row id, each with its
// document's number and date and its product's unit and tax data, in one query: `linha` makes the
// line of a row as it is read, and one document's lines wait for their order before they are written.
void ItensD3(const char* condicao, const char* numero, rtl::TDateTime pDatai, rtl::TDateTime pDataf,
             const std::function<std::string(const db::TDataSet&)>& linha,
             const std::function<void(const std::string&)>& grava) {
    TConsulta c({"select pedido_itens.*,"});
    c.q.SQL.Add(std::string("pedido.") + numero + " as numero_d3,pedido.data_pedido as data_d3,");
    c.q.SQL.Add("produtos.unidade as unidade_d3,produtos.tributacao as tributacao_d3,produtos.aliquota_icms as aliquota_d3");
    c.q.SQL.Add(DocumentosEmOrdem(condicao, numero));
    c.q.SQL.Add("left join pedido_itens on pedido_itens.idpedido = ordem.id_documento");
    c.q.SQL.Add("left join pedido on pedido.id = pedido_itens.idpedido");
    c.q.SQL.Add("left join produtos on produtos.id = pedido_itens.idproduto");
    c.P("pdatai").SetAsDate(rtl::DateOf(pDatai));
    c.P("pdataf").SetAsDate(rtl::DateOf(pDataf));
    struct TItemD3 {
        OrdemNoCupom ordem;
        std::string linha;
    };
    LinhasDoCupom<TItemD3> documento([&](const TItemD3& item) { grava(item.linha); });
    c.q.ForEachRow([&](const db::TDataSet& i) {
        if (i.FieldByName("ID").IsNull()) return;  // a document without items
        documento.Junta(Int(i, "IDPEDIDO"), {OrdemNoCupom(i, "ID"), linha(i)});
    });
    documento.Conclui();
}

// D3: one item of a DAV or of an NFC-e, from a row of ItensD3.
std::string LinhaD3(const db::TDataSet& item, const std::string& descricao) {
    const int trib = Int(item, "TRIBUTACAO_D3");
    const std::string situacao = trib == 1   ? "F0000"
                                 : trib == 0 ? "I0000"
                                 : trib == 3 ? "N0000"
                                             : "T" + Aliquota4(Num(item, "ALIQUOTA_D3"));
    return "D3" + N(Txt(item, "NUMERO_D3"), 13) + Data(Dt(item, "DATA_D3")) + N(Txt(item, "NUM_ITEM"), 3) +
           T(ZerosEsquerda(rtl::Trim(Txt(item, "EAN13")), 6), 14) + descricao + Q(Num(item, "QUANTIDADE"), 7) +
           T(Txt(item, "UNIDADE_D3"), 3) + V(Num(item, "VALOR"), 8) + V(Num(item, "DESCONTO"), 8) +
           V(Num(item, "ACRESCIMO"), 8) + V(Num(item, "VALOR_TOTAL"), 14) + situacao + T(Txt(item, "CANCELADO"), 1) +
           "32";
}

}  // namespace

void TDmQuendor::CriaRegistroDAV(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    paf::TFuncoesPAF& paf = *PAFECF;
    const std::string cnpj = N(Txt(CdsEmpresa, "CNPJ_CPF"), 14);
    bool primeiro = true;
    const bool algum = DocumentosD2(kDAVsDoPeriodo, "numdav", pDatai, pDataf, [&](const db::TDataSet& o) {
        if (primeiro) RetornaDadosImpressora(paf.gCaixa);  // with the first DAV: the till's printer
        primeiro = false;
        const bool cupom = Int(o, "COO") >= 1;
        const bool ok = MD5RegistroConfere(o, o.FieldCount());
        GravaLinha("D2" + cnpj + (cupom ? T(paf.gSerial, 20) : Brancos(20)) + " " +
                   (cupom ? T(paf.pTipoECF, 7) : Brancos(7)) + (cupom ? T(paf.pMarcaECF, 20) : Brancos(20)) +
                   (cupom ? Marca(paf.pModeloECF, 20, ok) : Brancos(20)) + Zeros(9) +
                   ZerosEsquerda(rtl::Trim(Txt(o, "NUMDAV")), 10) + Brancos(3) + Data(Dt(o, "DATA_PEDIDO")) +
                   T("PEDIDO", 30) + V(Num(o, "VALOR_TOTAL"), 8) + (cupom ? N(Txt(o, "COO"), 9) : Zeros(9)) +
                   (cupom ? N(paf.gCaixa, 3) : Zeros(3)) + T(rtl::LeftStr(Txt(o, "CLIENTE"), 40), 40) +
                   N(Txt(o, "CNPJCPF"), 14));
    });
    if (!algum) return;
    ItensD3(
        kDAVsDoPeriodo, "numdav", pDatai, pDataf,
        [&](const db::TDataSet& i) {
            const bool ok = MD5RegistroConfere(i, i.FieldCount() - kColunasD3);
            return LinhaD3(i, Marca(Txt(i, "DESCRICAO"), 100, ok));
        },
        [&](const std::string& l) { GravaLinha(l); });
}

void TDmQuendor::CriaRegistroDAVNFCe(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    paf::TFuncoesPAF& paf = *PAFECF;
    const std::string cnpj = N(Txt(CdsEmpresa, "CNPJ_CPF"), 14);
    const bool algum = DocumentosD2(kNFCesDoPeriodo, "numero_doc", pDatai, pDataf, [&](const db::TDataSet& o) {
        const bool cupom = Int(o, "COO") >= 1;
        const bool ok = MD5RegistroConfere(o, o.FieldCount());
        GravaLinha("D2" + cnpj + (cupom ? T(paf.pSerial, 20) : Brancos(20)) + (cupom ? Letra(paf.pLetraMFAds) : " ") +
                   (cupom ? T(paf.pTipoECF, 7) : Brancos(7)) + (cupom ? T(paf.pMarcaECF, 20) : Brancos(20)) +
                   (cupom ? Marca(paf.pModeloECF, 20, ok) : Brancos(20)) + (cupom ? N(Txt(o, "COO"), 9) : Zeros(9)) +
                   T(ZerosEsquerda(rtl::Trim(Txt(o, "NUMERO_DOC")), 6), 13) + Data(Dt(o, "DATA_PEDIDO")) +
                   T("DANFE NFC-e", 30) + V(Num(o, "VALOR_TOTAL"), 8) + Zeros(9) + Zeros(3) +
                   T(rtl::LeftStr(Txt(o, "CLIENTE"), 40), 40) + N(Txt(o, "CNPJCPF"), 14));
    });
    if (!algum) return;
    ItensD3(
        kNFCesDoPeriodo, "numero_doc", pDatai, pDataf,
        [&](const db::TDataSet& i) { return LinhaD3(i, T(Txt(i, "DESCRICAO"), 100)); },
        [&](const std::string& l) { GravaLinha(l); });
}

void TDmQuendor::CriaRegistroR01(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    if (!Dados_PDVaux(PAFECF->gCaixa)) return;
    Dados_DadosTecnicos();
    const db::TDataSet& dt = CdsDadosTecnicos;
    db::TClientDataSet& pdv = CdsPDVaux;
    // The one row of the technical data, the same for every till.
    const bool ok = VerificaMD5Registro(4, Int(dt, "ID"), 0);
    for (pdv.First(); !pdv.Eof(); pdv.Next()) {
        const db::TField& data = pdv.FieldByName("DATA_SB");
        const db::TField& hora = pdv.FieldByName("HORA_SB");
        const bool temData = !data.IsNull() && data.AsDateTime() > 0;
        const bool temHora = !hora.IsNull() && hora.AsDateTime() > 0;
        GravaLinha("R01" + T(Txt(pdv, "SERIAL_ECF"), 20) + Letra(Txt(pdv, "LETRA_ADD")) + T(Txt(pdv, "TIPO_ECF"), 7) +
                   T(Txt(pdv, "MARCA_ECF"), 20) + Marca(Txt(pdv, "MODELO_ECF"), 20, ok) +
                   T(Txt(pdv, "VERSAO_ECF"), 10) + (temData ? Data(data.AsDateTime()) : Brancos(8)) +
                   (temHora ? Hora(hora.AsDateTime()) : Brancos(6)) + T(Txt(pdv, "CAIXA"), 3) +
                   N(Txt(CdsEmpresa, "CNPJ_CPF"), 14) + T(Txt(CdsEmpresa, "INSCRICAO_RG"), 14) +
                   N(Txt(dt, "CNPJ"), 14) + N(Txt(dt, "INSCEST"), 14) + N(Txt(dt, "INSCMUN"), 14) +
                   T(rtl::LeftStr(Txt(dt, "EMPRESA"), 40), 40) + T(Txt(dt, "DENOMINACAO"), 40) +
                   T(Txt(dt, "VERSAO"), 10) + T(Txt(dt, "MD5"), 32) + Data(pDatai) + Data(pDataf) +
                   T(SomenteNumeros(Txt(dt, "VERSAO_ERPAFECF")), 4));
    }
}

namespace {

// R03: the code of a partial totaliser of a reduction (p: its position in the reduction).
std::string CodigoTotalizadorR03(const std::string& aliquota, int p) {
    const std::string a = rtl::Trim(aliquota);
    if (a == "N" || a == "F" || a == "I") return a + Dois(p) + Brancos(4);
    const std::string u = rtl::UpperCase(a);
    if (u == "DESC") return "DT" + Brancos(5);
    if (u == "ACRE" || u == "AT") return "AT" + Brancos(5);
    if (u == "CANC") return "Can-T" + Brancos(2);
    if (u == "OPNF") return "OPNF" + Brancos(3);
    return Dois(p) + "T" + ZerosEsquerda(a, 4);
}

}  // namespace

// The printer model of a serial number (RetornaModeloECF), asked of the data base once per serial
// in a run; a serial no till has takes the model of the till loaded at the moment.
class TDmQuendor::ModelosPorSerie {
public:
    explicit ModelosPorSerie(TDmQuendor& dm) : fDm(dm) {}
    std::string operator()(const std::string& serie) {
        auto achado = fModelos.find(serie);
        if (achado == fModelos.end()) {
            TConsulta c({"select d.modelo_ecf from dados_pdv d", "where d.serial_ecf = :pSerie"});
            c.P("pSerie").SetAsString(serie);
            c.q.Open();
            const std::string modelo = c.q.IsEmpty() || c.q.Fields(0).IsNull() ? std::string() : c.q.Fields(0).AsString();
            achado = fModelos.emplace(serie, modelo).first;
        }
        return achado->second.empty() ? fDm.PAFECF->pModeloECF : achado->second;
    }

private:
    TDmQuendor& fDm;
    std::unordered_map<std::string, std::string> fModelos;
};

void TDmQuendor::CriaRegistroR02R03(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    if (!Dados_PDVaux(PAFECF->gCaixa)) return;
    paf::TFuncoesPAF& paf = *PAFECF;
    db::TClientDataSet& pdv = CdsPDVaux;
    ModelosPorSerie modelos(*this);
    for (pdv.First(); !pdv.Eof(); pdv.Next()) {
        RetornaDadosImpressora(Txt(pdv, "CAIXA"));
        if (!Dados_60M(pDatai, pDataf, Txt(pdv, "CAIXA"), 0)) continue;
        for (Cds60M.First(); !Cds60M.Eof(); Cds60M.Next()) {
            const bool ok = MD5RegistroConfere(Cds60M, Cds60M.FieldCount());
            GravaLinha("R02" + T(Txt(Cds60M, "SERIAECF"), 20) + Letra(paf.pLetraMFAds) +
                       Marca(modelos(Txt(Cds60M, "SERIAECF")), 20, ok) + "01" +
                       N(Txt(Cds60M, "CONTADOR_REDUCAO"), 6) + N(Txt(Cds60M, "COO_FINAL"), 9) +
                       N(Txt(Cds60M, "CONTADOR_REINICIO"), 6) + Data(Dt(Cds60M, "DATA_MOVIMENTO")) +
                       Data(Dt(Cds60M, "DATA_EMISSAO")) + Hora(Dt(Cds60M, "HORA_EMISSAO")) +
                       V(Num(Cds60M, "VENDA_BRUTA"), 14) + "N");
        }
    }
    for (pdv.First(); !pdv.Eof(); pdv.Next()) {
        RetornaDadosImpressora(Txt(pdv, "CAIXA"));
        if (!Dados_60M(pDatai, pDataf, Txt(pdv, "CAIXA"), 0)) continue;
        for (Cds60M.First(); !Cds60M.Eof(); Cds60M.Next()) {
            const int id60m = Int(Cds60M, "ID");
            const std::string crz = N(Txt(Cds60M, "CONTADOR_REDUCAO"), 6);
            if (!Dados_60A(id60m)) continue;
            int p = 0;
            for (Cds60A.First(); !Cds60A.Eof(); Cds60A.Next()) {
                ++p;
                const bool ok = MD5RegistroConfere(Cds60A, Cds60A.FieldCount());
                const std::string serie = Txt(Cds60A, "SERIAECF");
                GravaLinha("R03" + T(serie, 20) + Letra(paf.pLetraMFAds) + Marca(modelos(serie), 20, ok) +
                           "01" + crz + CodigoTotalizadorR03(Txt(Cds60A, "ALIQUOTA_TRIB"), p) +
                           V(Num(Cds60A, "TOTALIZADOR"), 13));
            }
        }
    }
}

void TDmQuendor::CriaRegistroR04R05(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    paf::TFuncoesPAF& paf = *PAFECF;
    db::TClientDataSet& pdv = CdsPDVaux;
    const bool temPDV = Dados_PDVaux(PAFECF->gCaixa);
    // R04: the coupons of the till (its printer's file holds no other's), then the manual consumer notes.
    // Its coupons in one query, read row by row, each checked against its digest as it comes; the data
    // base sorts their ids alone and reads each row back by its key, so no month of rows is sorted.
    for (pdv.First(); temPDV && !pdv.Eof(); pdv.Next()) {
        RetornaDadosImpressora(Txt(pdv, "CAIXA"));
        TConsulta c({"select pedido.*", kCuponsEmOrdem.c_str(), "left join pedido on pedido.id = ordem.id_cupom"});
        ParametrosDoPeriodo(c, pDatai, pDataf, Txt(pdv, "CAIXA"));
        c.q.ForEachRow([&](const db::TDataSet& o) {
            const bool ok = MD5RegistroConfere(o, o.FieldCount());
            const double desconto = Num(o, "DESCONTO"), acrescimo = Num(o, "ACRESCIMO");
            const bool consumidor = rtl::Trim(Txt(o, "CNPJCPF")) == "11111111111";
            GravaLinha("R04" + T(paf.pSerial, 20) + Letra(paf.pLetraMFAds) + Marca(paf.pModeloECF, 20, ok) + "01" +
                       N(Txt(o, "CCF"), 9) + N(Txt(o, "COO"), 9) + Data(Dt(o, "DATA_ENTREGA")) +
                       V(Num(o, "VALOR"), 14) + V(desconto, 13) + (desconto > 0 ? "V" : " ") + V(acrescimo, 13) +
                       (acrescimo > 0 ? "V" : " ") + V(Num(o, "VALOR_TOTAL"), 14) + T(Txt(o, "CANCELADO"), 1) +
                       Zeros(13) + (desconto > 0 ? "D" : acrescimo > 0 ? "A" : " ") +
                       (consumidor ? Brancos(40) : T(Txt(o, "CLIENTE"), 40)) +
                       (consumidor ? Zeros(14) : N(Txt(o, "CNPJCPF"), 14)));
        });
    }
    db::TClientDataSet& geral = DmAuxiliar->CdsGeral;
    if (DmAuxiliar->AbreDadosReg61R4(pDatai, pDataf)) {
        for (geral.First(); !geral.Eof(); geral.Next())
            GravaLinha("R04" + Brancos(20) + " " + Brancos(20) + "00" + N(Txt(geral, "NUM_ORDEM"), 9) + Zeros(9) +
                       Data(Dt(geral, "DATA_EMISSAO")) + V(Num(geral, "VALOR"), 14) + Zeros(13) + " " + Zeros(13) +
                       " " + V(Num(geral, "VALOR"), 14) + "S" + Zeros(13) + " " + T(Txt(geral, "NOME"), 40) +
                       T(Txt(geral, "CNPJ_CPF"), 14));
    }
    // R05: the items, with the printer's rates for the taxed ones.
    db::TClientDataSet totalizadores;
    totalizadores.FieldDefs().Add("TOTALIZADOR", db::TFieldType::ftString, 2);
    totalizadores.FieldDefs().Add("ALIQUOTA", db::TFieldType::ftFloat, 0);
    totalizadores.CreateDataSet();
    paf.RetornaIndiceAliquota(totalizadores);
    int n = 0;
    // The products' tax and unit, read once; then the till's items in one query, row by row, each
    // checked against its digest as it comes: the coupons in the order of R04, and within one its
    // items by their item number (the row id for a number given twice). The data base sorts the
    // coupons' ids alone and brings each coupon's items after it; one coupon's lines wait here for
    // their order, so a month of items is never held, here or in a sort of the data base.
    struct TProdutoR05 {
        int tributacao = 0;
        double aliquota = 0;
        std::string unidade;
    };
    std::unordered_map<int, TProdutoR05> produtos;
    {
        TConsulta c({"select produtos.id,produtos.tributacao,produtos.aliquota_icms,produtos.unidade from produtos"});
        c.q.ForEachRow([&](const db::TDataSet& p) {
            produtos[Int(p, "ID")] = {Int(p, "TRIBUTACAO"), Num(p, "ALIQUOTA_ICMS"), Txt(p, "UNIDADE")};
        });
    }
    const TProdutoR05 semProduto;
    struct TItemR05 {
        OrdemNoCupom ordem;
        bool cancelado;
        const TProdutoR05* prod;
        std::string antes, depois;  // the line on either side of its totaliser code
    };
    LinhasDoCupom<TItemR05> cupom([&](const TItemR05& item) {
        ++n;
        std::string codigo;
        if (item.cancelado) {
            codigo = "Can-T" + Brancos(2);
        } else {
            switch (item.prod->tributacao) {
                case 0: codigo = "I" + Dois(n) + Brancos(4); break;
                case 1: codigo = "F" + Dois(n) + Brancos(4); break;
                case 3: codigo = "N" + Dois(n) + Brancos(4); break;
                case 2: codigo = CodigoTributado(totalizadores, item.prod->aliquota); break;
                case 4: codigo = Dois(n) + "S" + Aliquota4(item.prod->aliquota); break;
                default: codigo = Brancos(7); break;  // an unknown tax kind: no code, the width kept
            }
        }
        GravaLinha(item.antes + codigo + item.depois);
    });
    for (pdv.First(); temPDV && !pdv.Eof(); pdv.Next()) {
        RetornaDadosImpressora(Txt(pdv, "CAIXA"));
        TConsulta c({"select pedido_itens.*,pedido.coo,pedido.ccf", kCuponsEmOrdem.c_str(),
                     "left join pedido_itens on pedido_itens.idpedido = ordem.id_cupom",
                     "left join pedido on pedido.id = pedido_itens.idpedido"});
        ParametrosDoPeriodo(c, pDatai, pDataf, Txt(pdv, "CAIXA"));
        c.q.ForEachRow([&](const db::TDataSet& i) {
            if (i.FieldByName("ID").IsNull()) return;  // a coupon without items
            const bool ok = MD5RegistroConfere(i, i.FieldCount());  // COO_1 and CCF_1 are not in it
            const auto achado = produtos.find(Int(i, "IDPRODUTO"));
            const TProdutoR05& prod = achado == produtos.end() ? semProduto : achado->second;
            cupom.Junta(Int(i, "IDPEDIDO"),
                        {OrdemNoCupom(i, "NUM_ITEM"), Txt(i, "CANCELADO") != "N", &prod,
                         "R05" + T(paf.pSerial, 20) + Letra(paf.pLetraMFAds) + Marca(paf.pModeloECF, 20, ok) + "01" +
                             N(Txt(i, "COO_1"), 9) + N(Txt(i, "CCF_1"), 9) + N(Txt(i, "NUM_ITEM"), 3) +
                             T(Txt(i, "EAN13"), 14) + T(Txt(i, "DESCRICAO"), 100) + Q(Num(i, "QUANTIDADE"), 7) +
                             T(prod.unidade, 3) + V(Num(i, "VALOR"), 8) + V(Num(i, "DESCONTO"), 8) +
                             V(Num(i, "ACRESCIMO"), 8) + V(Num(i, "VALOR_TOTAL"), 14),
                         T(Txt(i, "CANCELADO"), 1) + Zeros(7) + Zeros(13) + Zeros(13) + "TT32"});
        });
        cupom.Conclui();
    }
    if (DmAuxiliar->AbreDadosReg61R5(pDatai, pDataf)) {
        std::string nota;
        int item = 0;
        for (geral.First(); !geral.Eof(); geral.Next()) {
            ++n;
            const std::string ordem = Txt(geral, "NUM_ORDEM");
            item = ordem == nota ? item + 1 : 1;
            nota = ordem;
            const std::string cst = rtl::Trim(Txt(geral, "CST"));
            const std::string codigo = cst == "40"   ? "I" + Dois(n) + Brancos(4)
                                       : cst == "60" ? "F" + Dois(n) + Brancos(4)
                                       : cst == "41" ? "N" + Dois(n) + Brancos(4)
                                                     : CodigoTributado(totalizadores, Num(geral, "ALIQ_ICMS"));
            GravaLinha("R05" + Brancos(20) + " " + Brancos(20) + "00" + Zeros(9) + N(ordem, 9) +
                       N(std::to_string(item), 3) + T(Txt(geral, "IDPRODUTO"), 14) + T(Txt(geral, "DESCRICAO"), 100) +
                       Q(Num(geral, "QUANTIDADE"), 7) + T(rtl::Trim(Txt(geral, "UNIDADE")), 3) +
                       V(Num(geral, "VALOR"), 8) + Zeros(8) + Zeros(8) + V(Num(geral, "TOTAL"), 14) + codigo + "N" +
                       Zeros(7) + Zeros(13) + Zeros(13) + "TT32");
        }
    }
}

void TDmQuendor::CriaRegistroR06(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    if (!Dados_PDVaux(PAFECF->gCaixa)) return;
    paf::TFuncoesPAF& paf = *PAFECF;
    db::TClientDataSet& pdv = CdsPDVaux;
    ModelosPorSerie modelos(*this);
    // The till's documents in one query, each with the serial of its own coupon of that COO and day
    // (RetornaSerialECF), checked against its digest as it is read.
    for (pdv.First(); !pdv.Eof(); pdv.Next()) {
        RetornaDadosImpressora(Txt(pdv, "CAIXA"));
        TConsulta c({"select controledocecf.*,",
                     "(select first 1 p.numserieecf from pedido p where p.coo = controledocecf.coo",
                     "and p.caixa = controledocecf.caixa",
                     "and cast(p.data_entrega as date) = cast(controledocecf.data as date)) as serie_cupom",
                     "from controledocecf", "where controledocecf.data >= :pDatai",
                     "and controledocecf.data < :pDepois", "and controledocecf.caixa = :pCaixa"});
        c.P("pDatai").SetAsDateTime(rtl::DateOf(pDatai));
        c.P("pDepois").SetAsDateTime(rtl::DateOf(pDataf) + 1);
        c.P("pCaixa").SetAsString(Txt(pdv, "CAIXA"));
        c.q.ForEachRow([&](const db::TDataSet& d) {
            const std::string sigla = rtl::Trim(Txt(d, "SIGLA"));
            if (sigla == "RV") return;
            const bool ok = MD5RegistroConfere(d, d.FieldCount() - 1);
            const db::TField& cupom = d.FieldByName("SERIE_CUPOM");
            const std::string serie = cupom.IsNull() || cupom.AsString().empty() ? paf.gSerial : cupom.AsString();
            GravaLinha("R06" + T(serie, 20) + Letra(paf.pLetraMFAds) + Marca(modelos(serie), 20, ok) + "01" +
                       N(Txt(d, "COO"), 9) + N(Txt(d, "GNF"), 6) +
                       (sigla == "CN" || sigla == "CC" ? Zeros(6) : N(Txt(d, "GRG"), 6)) + N(Txt(d, "CDC"), 4) +
                       T(sigla, 2) + Data(Dt(d, "DATA")) + Hora(Dt(d, "HORA")));
        });
    }
}

void TDmQuendor::CriaRegistroR07(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    if (!Dados_PDVaux(PAFECF->gCaixa)) return;
    paf::TFuncoesPAF& paf = *PAFECF;
    db::TClientDataSet& pdv = CdsPDVaux;
    // The payment lines of the till's coupons in one query with their coupon's fields, in the order of
    // the coupons of R04 and, within one, of the payment openers; each checked against its digest as
    // it comes. As for R05, the data base sorts the coupons' ids alone, one coupon's lines wait here.
    const int tef = paf.sTipoTef;
    const bool decrescente = tef != 0 && tef != 2;
    struct TPagamentoR07 {
        OrdemNoCupom ordem;
        std::string linha;
    };
    LinhasDoCupom<TPagamentoR07> cupom([&](const TPagamentoR07& p) { GravaLinha(p.linha); });
    for (pdv.First(); !pdv.Eof(); pdv.Next()) {
        RetornaDadosImpressora(Txt(pdv, "CAIXA"));
        TConsulta c({"select pedido_formapag.*,pedido.coo as coo_pedido,pedido.ccf as ccf_pedido,",
                     "pedido.cancelado as cancelado_pedido", kCuponsEmOrdem.c_str(),
                     "left join pedido_formapag on pedido_formapag.idpedido = ordem.id_cupom",
                     "left join pedido on pedido.id = pedido_formapag.idpedido"});
        ParametrosDoPeriodo(c, pDatai, pDataf, Txt(pdv, "CAIXA"));
        c.q.ForEachRow([&](const db::TDataSet& f) {
            if (f.FieldByName("ID").IsNull()) return;  // a coupon without payment lines
            const std::string cancelado = Txt(f, "CANCELADO_PEDIDO");
            const bool ok = MD5RegistroConfere(f, f.FieldCount() - 3);
            const double pago = Num(f, "VALOR") - Num(f, "TROCO");
            cupom.Junta(Int(f, "IDPEDIDO"),
                        {OrdemNoCupom(f, "TIPO_DOCUMENTO", decrescente),
                         "R07" + T(paf.pSerial, 20) + Letra(paf.pLetraMFAds) + Marca(paf.pModeloECF, 20, ok) + "01" +
                             N(Txt(f, "COO_PEDIDO"), 9) + N(Txt(f, "CCF_PEDIDO"), 9) + Zeros(6) +
                             T(Txt(f, "DESCRICAO"), 15) + V(pago, 13) + T(cancelado, 1) +
                             (cancelado != "N" ? V(pago, 13) : Zeros(13))});
        });
        cupom.Conclui();
    }
}

// ---------------------------------------------------------------- fuel station and restaurant

void TDmQuendor::CriaRegistroB2(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    TConsulta c({"select p.*,bi.bico_concentrador,bo.bomba_numero", "from placas_abastec p",
                 "inner join bicos_abastec bi on p.id_bico = bi.id", "inner join bombas_abastec bo on bi.id_bomba = bo.id",
                 "where cast(p.data as date) between :pDatai and :pDataf", "order by p.data,p.hora"});
    c.P("pDatai").SetAsDate(rtl::DateOf(pDatai));
    c.P("pDataf").SetAsDate(rtl::DateOf(pDataf));
    const std::string cnpj = N(SomenteNumeros(rtl::Trim(Txt(CdsEmpresa, "CNPJ_CPF"))), 14);
    c.q.ForEachRow([&](const db::TDataSet&) {
        GravaLinha("B2" + cnpj + N(c.F("BOMBA_NUMERO").AsString(), 3) + N(c.F("BICO_CONCENTRADOR").AsString(), 3) +
                   Data(c.F("DATA").AsDateTime()) + Hora(c.F("HORA").AsDateTime()) +
                   T(rtl::LeftStr(c.F("MOTIVO").AsString(), 49), 50) +
                   N(SomenteNumeros(c.F("CNPJ").AsString()), 14) + N(SomenteNumeros(c.F("CPF").AsString()), 11) +
                   T(c.F("NUM_LACRE_OUT").AsString(), 15) + T(c.F("NUM_LACRE_IN").AsString(), 15) +
                   Q(c.F("ENCERRANTE_OUT").AsFloat(), 15) + Q(c.F("ENCERRANTE_IN").AsFloat(), 15));
    });
}

void TDmQuendor::CriaRegistroC2(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    TConsulta c({"select a.*,t.tanque_numero,bo.bomba_numero,bi.bico_concentrador", "from abastecimentos a",
                 "left join bicos_abastec bi on bi.bico_concentrador = a.num_bico",
                 "left join tanques_abastec t on bi.id_tanque = t.id",
                 "left join bombas_abastec bo on bi.id_bomba = bo.id",
                 "where cast(a.data_abast as date) between :pDatai and :pDataf", "order by a.id"});
    c.P("pDatai").SetAsDate(rtl::DateOf(pDatai));
    c.P("pDataf").SetAsDate(rtl::DateOf(pDataf));
    const std::string cnpj = N(SomenteNumeros(Txt(CdsEmpresa, "CNPJ_CPF")), 14);
    const auto posicao = [&](const char* nome) { return ZerosEsquerda(rtl::Trim(c.F(nome).AsString()), 2) + " "; };
    // Each dispensing checked against its digest as it is read (the three columns of the nozzle,
    // the tank and the pump follow its own).
    c.q.ForEachRow([&](const db::TDataSet& a) {
        const bool ok = MD5RegistroConfere(a, a.FieldCount() - 3);
        const std::string descricao = c.F("DESCRICAO").AsString();
        const int status = c.F("STATUS_ABASTEC").AsInteger();
        static const char* const kSituacao[] = {"PENDENTE", "AFERICAO", "EMITIDO NF", "EMITIDO CF"};
        // A status outside 1 to 4 has no situation text of its own: blanks.
        const std::string situacao = status >= 1 && status <= 4 ? kSituacao[status - 1] : "";
        const bool cupom = status == 4;
        const std::string nota = rtl::Trim(c.F("NOTAFISCAL_NUM").AsString());
        const double encerrante = c.F("ENCERRANTE").AsFloat(), litros = c.F("LITROS").AsFloat();
        GravaLinha("C2" + cnpj + T(c.F("IDPRODUTO").AsString(), 15) + posicao("TANQUE_NUMERO") +
                   posicao("BOMBA_NUMERO") + posicao("BICO_CONCENTRADOR") +
                   T(rtl::LeftStr(ok ? descricao : CompletaInterrogacao(descricao, 20), 19), 20) +
                   Data(c.F("DATA_ABAST").AsDateTime()) + Hora(c.F("HORA_ABASTEC").AsDateTime()) +
                   Q(encerrante - litros, 15) + Q(encerrante, 15) + T(situacao, 10) +
                   (cupom ? T(c.F("NUMSERIEECF").AsString(), 20) : Brancos(20)) +
                   (cupom ? Data(c.F("DATA_EMISSAO").AsDateTime()) : Brancos(8)) +
                   (cupom ? Hora(c.F("HORA_EMISSAO").AsDateTime()) : Brancos(6)) +
                   (cupom ? N(c.F("COO_CUPOM").AsString(), 9) : Zeros(9)) + (nota.empty() ? Zeros(6) : N(nota, 6)) +
                   Q(litros, 10));
    });
}

void TDmQuendor::CriaRegistroS2(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    const std::string cnpj = T(Txt(CdsEmpresa, "CNPJ_CPF"), 14);
    const auto cabeca = [&](const db::TDataSet& m) {
        return cnpj + Data(Dt(m, "DATA")) + Hora(Dt(m, "HORA")) + N(SomenteNumeros(Txt(m, "NUMERO_MESA")), 13);
    };
    TConsulta mesas({"select distinct m.id,m.data,m.hora,m.status,m.valor,m.cer_conferencia,m.numero_mesa,m.coo",
                     "from mesas_abertas m", "where cast(m.data as date) between :pDatai and :pDataf",
                     "and m.status = 0", "order by m.id"});
    mesas.P("pDatai").SetAsDate(rtl::DateOf(pDatai));
    mesas.P("pDataf").SetAsDate(rtl::DateOf(pDataf));
    std::string serie;
    mesas.q.ForEachRow([&](const db::TDataSet& m) {
        const bool semCupom = Int(m, "COO") < 1;
        if (!semCupom && serie.empty()) serie = paf::DmBrio ? paf::DmBrio->BrioECF1->NumSerie() : std::string();
        GravaLinha("S2" + cabeca(m) + V(Num(m, "VALOR"), 13) + (semCupom ? Brancos(9) : N(Txt(m, "COO"), 9)) +
                   (semCupom ? Brancos(20) : T(serie, 20)));
    });
    // The items of every such table in one query, in the order of the tables.
    TConsulta itens({"select m.data,m.hora,m.numero_mesa,i.quant,i.preco_unit,p.ean13,p.descricao as descricao_produto,",
                     "p.unidade", "from mesas_abertas m", "inner join mesas_itens i on i.id_mesa = m.id",
                     "inner join produtos p on p.id = i.id_produto",
                     "where cast(m.data as date) between :pDatai and :pDataf", "and m.status = 0",
                     "order by m.id, i.id"});
    itens.P("pDatai").SetAsDate(rtl::DateOf(pDatai));
    itens.P("pDataf").SetAsDate(rtl::DateOf(pDataf));
    itens.q.ForEachRow([&](const db::TDataSet& i) {
        GravaLinha("S3" + cabeca(i) + T(Txt(i, "EAN13"), 14) + T(Txt(i, "DESCRICAO_PRODUTO"), 100) +
                   Q(Num(i, "QUANT"), 7) + T(Txt(i, "UNIDADE"), 3) + V(Num(i, "PRECO_UNIT"), 8) + "32");
    });
}
