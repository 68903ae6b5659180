// The code lists of the shared data base (CFOP, ICMS and Simples Nacional
// situations, countries, CNAE), the settling of receivables at the till and
// the quotation slip of an order.
#include <algorithm>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "paf/CharPrinter.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

// These three texts are what Dados_CFOP, Dados_CST and Dados_CSOSN reopen their datasets with.
// LigaCodigos repeats them for the first link, so a change of columns or order has to be made in
// both places.
const std::vector<std::string> kCFOP = {"select * from cfop", "order by cfcod"};
const std::vector<std::string> kCST = {"select * from cst", "order by codigo"};
const std::vector<std::string> kCSOSN = {"select * from CSOSN"};

// Trims, so that blanks around a stored value neither show on the slip nor upset a comparison such
// as CANCELADO == "S".
std::string Txt(const db::TDataSet& ds, const char* nome) { return rtl::Trim(ds.FieldByName(nome).AsString()); }
// A null amount counts as zero, which lets the slip test DESCONTO and ACRESCIMO with a plain ">
// 0".
double Num(const db::TDataSet& ds, const char* nome) {
    const db::TField& f = ds.FieldByName(nome);
    return f.IsNull() ? 0.0 : f.AsFloat();
}

}  // namespace

// Ties each query to its provider and client dataset.
void TDmQuendor::LigaCodigos() {
    LigaCadeia(QryCFOP, DspCFOP, CdsCFOP, "CFOP", {"select * from cfop", "order by cfcod"});
    LigaCadeia(QryCST, DspCST, CdsCST, "CST", {"select * from cst", "order by codigo"});
    LigaCadeia(QryCSOSN, DspCSOSN, CdsCSOSN, "CSOSN", {"select * from CSOSN"});
    LigaCadeia(QryPais, DspPais, CdsPais, "COD_PAIS", {"select * from cod_pais p", "order by p.pais"});
    // The one list with a parameter: pCNAE needs a value before the dataset is opened, and the
    // result is limited to that subclass.
    LigaCadeia(QryCNAE, DspCNAE, CdsCNAE, "CNAE", {"select * from cnae", "where subclasse = :pCNAE"});
}

// Each of these three reads the list again through ReabreDataSet and hands back its result.
bool TDmQuendor::Dados_CFOP() { return ReabreDataSet(CdsCFOP, kCFOP); }
bool TDmQuendor::Dados_CST() { return ReabreDataSet(CdsCST, kCST); }
bool TDmQuendor::Dados_CSOSN() { return ReabreDataSet(CdsCSOSN, kCSOSN); }

// ---------------------------------------------------------------- receivables

bool TDmQuendor::GravaContaAdicionalPagtoParcial(int pIDConta, double pValor) {
    // The work is done by the stored procedure in the data base. An error gives false without a
    // message, so telling the user is left to the caller.
    try {
        TConsulta c({"execute procedure proc_grava_conta_parcial(:pIDConta,:pValorParcial)"});
        c.P("pIDConta").SetAsInteger(pIDConta);
        c.P("pValorParcial").SetAsFloat(pValor);
        c.q.ExecSQL();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The amount goes to the data base as a parameter, so the text of the SQL never
// depends on the decimal separator; the separator is still left a comma, which
// the fiscal text files rely on.
void TDmQuendor::GravaQuitacaoDocumento(int pIDConta, double pValor) {
    // Nothing is returned: an error shows as a message only, and an id that matches no row changes
    // nothing and raises no error.
    try {
        TConsulta c({"update contas set valor_quitato = :pValor, data_quit = :pData", "where id = :pID"});
        // Rounded to cents before it is stored: 10.126 is written as 10.13. The settlement date is
        // the current one, not one chosen by the caller.
        c.P("pValor").SetAsFloat(rtl::SimpleRoundTo(pValor, -2));
        c.P("pData").SetAsDateTime(DataAtual());
        c.P("pID").SetAsInteger(pIDConta);
        c.q.ExecSQL();
        rtl::FormatSettings().DecimalSeparator = ',';
    } catch (const std::exception& e) {
        // Repeated here because an exception in the try block skips the line that sets it there.
        rtl::FormatSettings().DecimalSeparator = ',';
        ui::ShowMessage(e.what());
    }
}

// ---------------------------------------------------------------- quotation slip

bool TDmQuendor::ImprimirComprovanteNDorvel(int pIDPedido) {
    // Every line is gathered in memory before the printer is opened, so an error while reading the
    // data leaves no half-printed slip. Only the printing is inside the try block; errors before
    // it reach the caller.
    if (!Dados_Pedido(pIDPedido, 0)) return false;
    Dados_PedidoItens(pIDPedido);
    const std::string mascara = PAFECF->gMascaraDec;
    const auto valor = [&](double v) { return rtl::FormatFloat(mascara, v); };
    const std::string traco(48, '-');
    std::vector<std::string> linhas;
    const auto linha = [&](const std::string& t) { linhas.push_back(t + "\r\n"); };
    // Without a company row the heading is left out and the slip still prints.
    if (Dados_Empresa(IdEmpresa)) {
        linha(Txt(CdsEmpresa, "RAZAO_SOCIAL"));
        linha(Txt(CdsEmpresa, "ENDERECO") + ", " + Txt(CdsEmpresa, "NUMERO") + " - " + Txt(CdsEmpresa, "CIDADE") +
              "/" + Txt(CdsEmpresa, "UF"));
        linha("CNPJ: " + Txt(CdsEmpresa, "CNPJ_CPF"));
    }
    linha(traco);
    linha("                  ORÇAMENTO");
    linha("          NÃO É DOCUMENTO FISCAL");
    linha(traco);
    const rtl::TDateTime agora = rtl::Now();
    linha("Data: " + rtl::FormatDateTime("dd/mm/yyyy", agora) + "  Hora: " + rtl::FormatDateTime("hh:nn:ss", agora));
    linha("Pedido: " + Txt(CdsPedidos, "PEDIDO_NUM"));
    if (!Txt(CdsPedidos, "CLIENTE").empty()) linha("Cliente: " + Txt(CdsPedidos, "CLIENTE"));
    linha(traco);
    linha("ITEM DESCRIÇÃO");
    linha("         QTD x UNITÁRIO              TOTAL");
    int n = 0;
    for (CdsPedidoItens.First(); !CdsPedidoItens.Eof(); CdsPedidoItens.Next()) {
        // Skipped before n is raised, so the printed items are numbered 001, 002, 003 without
        // gaps, which may differ from their numbers in the order.
        if (Txt(CdsPedidoItens, "CANCELADO") == "S") continue;
        linha(ZerosEsquerda(std::to_string(++n), 3) + " " + Txt(CdsPedidoItens, "DESCRICAO"));
        const std::string qtd = rtl::FormatFloat("###,##0.000", Num(CdsPedidoItens, "QUANTIDADE")) + " x " +
                                valor(Num(CdsPedidoItens, "VALOR"));
        const std::string total = valor(Num(CdsPedidoItens, "VALOR_TOTAL"));
        // Pushes the total to the right edge of 48 columns, after an indent of 9. A quantity text
        // of 12 characters and a total of 5 leave 48 - 9 - 17 = 22 blanks. Texts too long for the
        // line still get one blank between them, and the line then runs past the edge.
        const int espacos = std::max(1, 48 - 9 - static_cast<int>(rtl::Length(qtd) + rtl::Length(total)));
        linha("         " + qtd + std::string(espacos, ' ') + total);
    }
    linha(traco);
    if (Num(CdsPedidos, "DESCONTO") > 0) linha("Desconto: R$ " + valor(Num(CdsPedidos, "DESCONTO")));
    if (Num(CdsPedidos, "ACRESCIMO") > 0) linha("Acréscimo: R$ " + valor(Num(CdsPedidos, "ACRESCIMO")));
    linha("TOTAL R$ " + valor(Num(CdsPedidos, "VALOR_TOTAL")));
    linha(traco);
    linha("Operador: " + PAFECF->gNomeOperador + " - Caixa: " + PAFECF->gCaixa);
    linha("");
    try {
        paf::TCharPrinter impressora;
        impressora.Destino = PAFECF->gImpressoraNFCe;
        impressora.OpenDoc("");
        // ESC @ puts an ESC/POS printer back to its initial state, so that settings left by an
        // earlier document don't affect this one.
        impressora.SendData("\x1b@");
        for (const std::string& l : linhas) impressora.SendData(l);
        impressora.SendData("\x0c");
        impressora.CloseDoc();
        return impressora.Impresso();
    } catch (const std::exception&) {
        return false;
    }
}
