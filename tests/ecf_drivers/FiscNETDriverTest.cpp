/*
 * Runs the FiscNET driver against a simulated printer and checks both ends of the exchange: the
 * commands the simulator recorded, and the values, states or exceptions the caller gets. A test
 * fills a simulator configuration, may script refusals or raw replies on Impressora, calls the
 * driver or the component, then reads the record back. Whatever is scripted must be in place
 * before the call that is to meet it. LimpaRegistro empties the record, so it belongs right before
 * the call under test when a list is compared whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "platform/rtl/SysUtils.h"
#include "tests/ecf_drivers/FiscNETTestSupport.h"

using namespace ecf;
using fiscnettest::Componente;
using fiscnettest::Erro;
using Cmds = std::vector<std::string>;

namespace {

sim::TFiscNETSim::TConfig Modelo(const std::string& modelo, const std::string& versao = "01.01.01") {
    sim::TFiscNETSim::TConfig c;
    c.Modelo = modelo;
    c.Versao = versao;
    return c;
}

// Text in front of the printer errors compared below. It contains the ModeloStr of the default
// simulator, so a change of the default brand or model breaks these comparisons.
const std::string Prefixo = "Erro retornado pela Impressora: FiscNET: ELGIN - ELGIN FIT\r\n\r\n";

}  // namespace

TEST(FiscNETDriver, ActivationReadsIdentificationInOrder) {
    // The second argument false leaves the component inactive, so that activation runs in the test
    // and its first reads are on record.
    Componente ecf(Modelo("ELGIN FIT"), false);
    ecf->Ativar();
    const auto c = ecf.Impressora.Comandos();
    ASSERT_GE(c.size(), 4u);
    // The last field is the length of the frame up to the semicolon before it: the brace, number
    // and semicolon are 3 characters, LeTexto; 8, NomeTexto= 10 and the quoted VersaoSW 10,
    // together 31.
    EXPECT_EQ(c[0].Frame, "{1;LeTexto;NomeTexto=\"VersaoSW\";31}");
    EXPECT_EQ(c[1].Param("NomeTexto"), "TextoLivre");
    EXPECT_EQ(c[2].Param("NomeTexto"), "Marca");
    EXPECT_EQ(c[3].Param("NomeTexto"), "Modelo");
    EXPECT_EQ(ecf->ModeloStr(), "FiscNET: ELGIN - ELGIN FIT");
    EXPECT_EQ(ecf.Driver().MarcaECF(), "elgin");
    EXPECT_EQ(ecf.Driver().ModeloECF(), "ELGIN FIT");
    EXPECT_EQ(ecf.Driver().Colunas(), 48);
    EXPECT_EQ(ecf.Driver().PaginaDeCodigo(), 850);
    EXPECT_TRUE(ecf.Driver().MFD());
    EXPECT_TRUE(ecf.Driver().Termica());
    EXPECT_EQ(ecf.Driver().NumVersao(), "01.01.01");
}

TEST(FiscNETDriver, ColumnsFollowTheModel) {
    // The last row takes a model name unlike the others and expects 57 columns, so such a printer
    // is not refused.
    const struct {
        const char* Modelo;
        int Colunas;
    } casos[] = {{"TPF2001", 40}, {"ELGIN FIT", 48}, {"3202DT", 48}, {"Simulador ECF", 48}, {"OUTRA", 57}};
    for (const auto& k : casos) {
        Componente ecf(Modelo(k.Modelo));
        EXPECT_EQ(ecf.Driver().Colunas(), k.Colunas) << k.Modelo;
    }
}

TEST(FiscNETDriver, EmptyVersionFailsActivationAndDeactivates) {
    Componente ecf(Modelo("ELGIN FIT", ""), false);
    // Erro runs the call and returns the message of the exception type named, so class and text
    // are checked together.
    EXPECT_EQ(Erro<EBrioECFNaoInicializado>([&] { ecf->Ativar(); }), "Erro inicializando a impressora FiscNET");
    EXPECT_FALSE(ecf->Ativo());
}

TEST(FiscNETDriver, StateFromFiscalStateAndIndicators) {
    Componente ecf;
    // The rows with indicators show the precedence: 160 gives estBloqueada while the fiscal state
    // is 0, yet with fiscal state 2 the same 160 still gives estVenda. An open sale thus outranks
    // the indicators.
    const struct {
        int Fiscal, Indicadores;
        TBrioECFEstado Estado;
    } casos[] = {{1, 0, estLivre},         {2, 0, estVenda},          {8, 0, estPagamento},
                 {64, 0, estRelatorio},    {128, 0, estNaoFiscal},    {0, 0, estDesconhecido},
                 {0, 160, estBloqueada},   {1, 128, estRequerZ},      {2, 160, estVenda}};
    for (const auto& k : casos) {
        ecf.Impressora.SetEstadoFiscal(k.Fiscal);
        ecf.Impressora.SetInteiro("Indicadores", k.Indicadores);
        EXPECT_EQ(ecf.Driver().Estado(), k.Estado) << k.Fiscal << " " << k.Indicadores;
    }
    // A zero subtotal sends no command, so the printer stays in fiscal state 2. The driver still
    // answers estPagamento because it remembers on its own that payment has begun.
    ecf.Impressora.SetEstadoFiscal(2);
    ecf.Impressora.SetInteiro("Indicadores", 0);
    ecf.Driver().SubtotalizaCupom(0, "");
    EXPECT_EQ(ecf.Driver().Estado(), estPagamento);
}

TEST(FiscNETDriver, LastDocumentKinds) {
    Componente ecf;
    // The codes have gaps, and one without a kind, here 99, gives docNenhum instead of an error.
    // One component serves the whole table, so the register has to be read anew at each call.
    const struct {
        int Tipo;
        TBrioECFTipoDocumento Doc;
    } casos[] = {{1, docLX},  {2, docRZ},   {3, docCF},  {5, docCNF}, {8, docCFCancelamento}, {9, docCNFCancelamento},
                 {10, docCupomAdicional}, {11, docLMF}, {13, docCCD}, {15, docRG}, {16, docEstornoPagto},
                 {17, docEstornoCCD},     {99, docNenhum}};
    for (const auto& k : casos) {
        ecf.Impressora.SetInteiro("TipoUltimoDocEmitido", k.Tipo);
        EXPECT_EQ(ecf.Driver().TipoUltimoDocumento(), k.Doc) << k.Tipo;
    }
}

TEST(FiscNETDriver, CouponThroughThePrinter) {
    Componente ecf;
    ecf->SetOperador("CAIXA 1");
    auto& d = ecf.Driver();
    d.IdentificaPAF("QUENDOR 1.0", "ABCDEF0123456789");
    EXPECT_EQ(ecf.Ultimo().Param("ValorTexto"), "ABCDEF0123456789\nQUENDOR 1.0");

    ecf.Impressora.LimpaRegistro();
    d.AbreCupom();
    EXPECT_EQ(ecf->TimeOut(), 1);  // the command's own longer time-out is for that exchange only
    // Department -1 stands for none, so CodDepartamento is left out. Numbers go out with a decimal
    // comma and no padding: 10.5 becomes 10,5.
    d.VendeItem("7891", "GASOLINA COMUM", "1", 10.5, 5.999, 0, "LT", "%", "D", -1);
    const auto item = ecf.Ultimo();
    EXPECT_EQ(item.Nome, "VendeItem");
    EXPECT_FALSE(item.Tem("CodDepartamento"));
    EXPECT_EQ(item.Param("CodAliquota"), "1");
    EXPECT_EQ(item.Param("CodProduto"), "7891");
    EXPECT_EQ(item.Param("PrecoUnitario"), "5,999");
    EXPECT_EQ(item.Param("Quantidade"), "10,5");
    EXPECT_EQ(item.Param("Unidade"), "LT");

    // The 10 percent discount is not part of the sale: it follows as a second command with the
    // sign turned, -10, which makes the sale the last command but one. Without NumItem the
    // adjustment concerns the item just sold.
    d.VendeItem("2", "AGUA", "-3", 1, 2.5, 10, "", "%", "D", -1);
    auto c = ecf.Impressora.Comandos();
    // Refers into c, so it must not be used after c is assigned again further down.
    const auto& semUnidade = c[c.size() - 2];
    EXPECT_TRUE(semUnidade.Tem("Unidade"));
    EXPECT_EQ(semUnidade.Param("Unidade"), "");
    EXPECT_EQ(c.back().Nome, "AcresceItemFiscal");
    EXPECT_EQ(c.back().Param("Cancelar"), "f");
    EXPECT_EQ(c.back().Param("ValorPercentual"), "-10");
    EXPECT_FALSE(c.back().Tem("NumItem"));

    d.SubtotalizaCupom(0, "");
    EXPECT_EQ(ecf.Ultimo().Nome, "AcresceItemFiscal");  // nothing sent for a zero adjustment
    d.SubtotalizaCupom(-5, "");
    EXPECT_EQ(ecf.Ultimo().Nome, "AcresceSubtotal");
    EXPECT_EQ(ecf.Ultimo().Param("ValorAcrescimo"), "-5");
    EXPECT_TRUE(d.EmPagamento());

    // The empty observation adds no parameter, which the exact frame proves. The sequence number
    // depends on how many commands went before, so frame and length are computed: with a two-digit
    // number the body has 41 characters.
    d.EfetuaPagamento("2", 70, "", false, 0);
    const std::string corpo =
        "{" + std::to_string(d.FiscNETComando().Cont()) + ";PagaCupom;CodMeioPagamento=2 Valor=70";
    EXPECT_EQ(ecf.Ultimo().Frame, corpo + ";" + std::to_string(corpo.size()) + "}");
    // Closing first prints the PAF text with a line end added, then sends EncerraDocumento with
    // the operator.
    d.FechaCupom("", 0);
    c = ecf.Impressora.Comandos();
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c[c.size() - 2].Nome, "ImprimeTexto");
    EXPECT_EQ(c[c.size() - 2].Param("TextoLivre"), "ABCDEF0123456789\nQUENDOR 1.0\n");
    EXPECT_EQ(c.back().Nome, "EncerraDocumento");
    EXPECT_EQ(c.back().Param("Operador"), "CAIXA 1");
    EXPECT_EQ(ecf.Impressora.EstadoFiscal(), 1);
    EXPECT_EQ(ecf.Impressora.Cupons(), 1);
    EXPECT_EQ(ecf.Impressora.Itens(), 2);
    EXPECT_FALSE(d.EmPagamento());
    EXPECT_EQ(d.Estado(), estLivre);
}

TEST(FiscNETDriver, ClosingKeepsAnObservationThatHoldsThePAFAndIdentifiesTheBuyer) {
    Componente ecf;
    auto& d = ecf.Driver();
    d.IdentificaPAF("V1", "MD5");
    d.AbreCupom();
    // The buyer is set after the coupon was opened, so the identification goes out on closing.
    ecf->Consumidor().AtribuiConsumidor("12345678909", "FULANO", "");
    d.VendeItem("1", "X", "1", 1, 1, 0, "UN", "%", "D", -1);
    d.SubtotalizaCupom(0, "");
    d.EfetuaPagamento("1", 1, "TROCO 0", false, 0);
    EXPECT_EQ(ecf.Ultimo().Param("TextoAdicional"), "TROCO 0");
    ecf.Impressora.LimpaRegistro();
    // The observation already holds both PAF lines, so the driver prints it as it is instead of
    // adding them a second time.
    d.FechaCupom("OBRIGADO MD5\nV1 VOLTE", 0);
    EXPECT_EQ(ecf.Impressora.Documento(), (Cmds{"ImprimeTexto", "IdentificaConsumidor", "EncerraDocumento"}));
    const auto c = ecf.Impressora.Comandos();
    EXPECT_EQ(c[0].Param("TextoLivre"), "OBRIGADO MD5\nV1 VOLTE");
    EXPECT_EQ(c[1].Param("IdConsumidor"), "12345678909");
    EXPECT_EQ(c[1].Param("NomeConsumidor"), "FULANO");
    // An empty address is left out, whereas an empty Unidade in a sale is sent empty.
    EXPECT_FALSE(c[1].Tem("EnderecoConsumidor"));
}

TEST(FiscNETDriver, BuyerIdentificationFailureStillClosesTheCoupon) {
    Componente ecf;
    auto& d = ecf.Driver();
    d.AbreCupom();
    ecf->Consumidor().AtribuiConsumidor("12345678909", "", "");
    // This refusal is swallowed, since raising it would leave the coupon open in the printer.
    // Fiscal state 1 shows that EncerraDocumento still went through.
    ecf.Impressora.Recusa("IdentificaConsumidor", 8001, "ErroCMDConsumidor");
    d.FechaCupom("", 0);
    EXPECT_EQ(ecf.Impressora.EstadoFiscal(), 1);
}

TEST(FiscNETDriver, ItemRateAndFallbacks) {
    Componente ecf;
    auto& d = ecf.Driver();
    d.AbreCupom();
    EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] { d.VendeItem("1", "X", "T1", 1, 1, 0, "UN", "%", "D", -1); }),
              "Aliquota Inválida: T1");

    // A printer without "VendeItem": the item goes again as "VendaDeItem", and so from then on.
    ecf.Impressora.Recusa("VendeItem", 1001, "ErroProtComandoInexistente");
    ecf.Impressora.LimpaRegistro();
    // Error 1001 makes the driver switch command names. The repeat goes without the department
    // although 3 was passed; the next sale sends it, now directly under the new name.
    d.VendeItem("1", "X", "1", 1, 1, 0, "UN", "%", "D", 3);
    EXPECT_EQ(ecf.Impressora.Documento(), (Cmds{"VendeItem", "VendaDeItem"}));
    EXPECT_FALSE(ecf.Ultimo().Tem("CodDepartamento"));
    EXPECT_EQ(d.ComandoVendeItem(), "VendaDeItem");
    d.VendeItem("1", "X", "1", 1, 1, 0, "UN", "%", "D", 3);
    EXPECT_EQ(ecf.Ultimo().Nome, "VendaDeItem");
    EXPECT_EQ(ecf.Ultimo().Param("CodDepartamento"), "3");
    EXPECT_EQ(ecf.Impressora.Itens(), 2);
}

TEST(FiscNETDriver, Refused8031WithoutDepartmentDropsRounding) {
    sim::TFiscNETSim::TConfig cfg;
    cfg.Inteiros["Arredondamento"] = 1;  // truncates
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    // With this setting on and a printer that truncates, the driver passes department 1 for an
    // item whose caller gave none.
    d.SetArredondaItemMFD(true);
    // Besides checking the value, this call loads the rounding register before the record is
    // cleared. Left to the sale, that read would be on record too and the count of two would fail.
    EXPECT_FALSE(d.Arredonda());
    d.AbreCupom();
    ecf.Impressora.Recusa("VendeItem", 8031, "ErroCMDDepartamento");
    ecf.Impressora.LimpaRegistro();
    d.VendeItem("1", "X", "1", 1, 1, 0, "UN", "%", "D", -1);
    const auto c = ecf.Impressora.Comandos();
    ASSERT_EQ(c.size(), 2u);  // the rounding register is read once only
    EXPECT_EQ(c[0].Param("CodDepartamento"), "1");
    EXPECT_FALSE(c[1].Tem("CodDepartamento"));
    EXPECT_FALSE(d.ArredondaItemMFD());
}

TEST(FiscNETDriver, Refused8031IsRetriedOnceWhateverTheRounding) {
    Componente ecf;
    auto& d = ecf.Driver();
    d.AbreCupom();
    // No rounding setting: the item goes without department and is still sent again once.
    ecf.Impressora.Recusa("VendeItem", 8031, "ErroCMDDepartamento");
    ecf.Impressora.LimpaRegistro();
    d.VendeItem("1", "X", "1", 1, 1, 0, "UN", "%", "D", -1);
    EXPECT_EQ(ecf.Impressora.Documento(), (Cmds{"VendeItem", "VendeItem"}));
    EXPECT_EQ(ecf.Impressora.Itens(), 1);

    // Refused twice: one retry, then the error reaches the caller.
    ecf.Impressora.Recusa("VendeItem", 8031, "ErroCMDDepartamento", 2);
    ecf.Impressora.LimpaRegistro();
    // The fourth argument of Recusa scripts two refusals, enough to meet the repeat as well.
    EXPECT_NE(Erro<EBrioECFErro>([&] { d.VendeItem("1", "X", "1", 1, 1, 0, "UN", "%", "D", -1); }).find("8031"),
              std::string::npos);
    EXPECT_EQ(ecf.Impressora.Documento(), (Cmds{"VendeItem", "VendeItem"}));

    // A department given by the caller is never retried.
    ecf.Impressora.Recusa("VendeItem", 8031, "ErroCMDDepartamento");
    ecf.Impressora.LimpaRegistro();
    EXPECT_THROW(d.VendeItem("1", "X", "1", 1, 1, 0, "UN", "%", "D", 2), EBrioECFErro);
    EXPECT_EQ(ecf.Impressora.Documento(), (Cmds{"VendeItem"}));
    // Still the one item of the first part: neither failed sale added any.
    EXPECT_EQ(ecf.Impressora.Itens(), 1);
}

TEST(FiscNETDriver, RoundingRegisterMissingMeansTruncation) {
    Componente ecf;
    EXPECT_FALSE(ecf.Driver().Arredonda());  // the simulator lacks "Arredondamento"
    sim::TFiscNETSim::TConfig cfg;
    cfg.Inteiros["Arredondamento"] = 2;
    Componente outra(cfg);
    EXPECT_TRUE(outra.Driver().Arredonda());
}

TEST(FiscNETDriver, CancellingReversesCreditReceiptsOn8086) {
    Componente ecf;
    auto& d = ecf.Driver();
    d.AbreCupom();
    ecf.Impressora.Recusa("CancelaCupom", 8086, "ErroCMDCCDPendente");
    ecf.Impressora.LimpaRegistro();
    // On 8086 the driver reverses the pending receipt, closes that reversal document and sends the
    // cancel again. Without EncerraDocumento in between, the reversal would still be open when the
    // second cancel arrives.
    d.CancelaCupom(0);
    EXPECT_EQ(ecf.Impressora.Documento(),
              (Cmds{"CancelaCupom", "EstornaCreditoDebito", "EncerraDocumento", "CancelaCupom"}));
    const auto c = ecf.Impressora.Comandos();
    for (const auto& k : c)
        if (k.Nome == "EstornaCreditoDebito") {
            EXPECT_EQ(k.Param("COO"), std::to_string(ecf.Impressora.COO()));
        }
    EXPECT_EQ(ecf.Impressora.EstadoFiscal(), 1);
}

TEST(FiscNETDriver, CancellingRefusedOtherwiseRaisesAndSendsNothingMore) {
    Componente ecf;
    auto& d = ecf.Driver();
    // Code 8007 does not set off the reversal that 8086 does, so one refused cancel ends the call.
    ecf.Impressora.Recusa("CancelaCupom", 8007, "ErroCMDEstadoInvalido");
    ecf.Impressora.LimpaRegistro();
    const std::string msg = Erro<EBrioECFErro>([&] { d.CancelaCupom(0); });
    EXPECT_NE(msg.find("ErroCMDEstadoInvalido"), std::string::npos) << msg;
    EXPECT_EQ(ecf.Impressora.Documento(), (Cmds{"CancelaCupom"}));
}

TEST(FiscNETDriver, ReversalOfCreditReceipts) {
    sim::TFiscNETSim::TConfig cfg;
    // EstornaCCD looks at the type of the last document first; type 3 further down makes it return
    // 0 without a reversal.
    cfg.Inteiros["TipoUltimoDocEmitido"] = 12;
    cfg.CCDs = {100, 99};
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    EXPECT_EQ(d.EstornaCCD(false), 1);
    EXPECT_EQ(ecf.Impressora.Documento(), (Cmds{"EstornaCreditoDebito", "EncerraDocumento"}));
    ecf.Impressora.LimpaRegistro();
    // With true the driver goes on until a reversal fails. Two are closed by EncerraDocumento and
    // counted; the third EstornaCreditoDebito is the failing one that ends the loop, so nothing
    // closes it.
    EXPECT_EQ(d.EstornaCCD(true), 2);
    EXPECT_EQ(ecf.Impressora.Documento(),
              (Cmds{"EstornaCreditoDebito", "EncerraDocumento", "EstornaCreditoDebito", "EncerraDocumento",
                    "EstornaCreditoDebito"}));
    ecf.Impressora.SetInteiro("TipoUltimoDocEmitido", 3);
    ecf.Impressora.LimpaRegistro();
    EXPECT_EQ(d.EstornaCCD(true), 0);
    EXPECT_TRUE(ecf.Impressora.Documento().empty());
}

TEST(FiscNETDriver, NonFiscalReceipt) {
    Componente ecf;
    auto& d = ecf.Driver();
    // The name cut to 30 characters, accented ones counting one each.
    d.AbreNaoFiscal("12345678909", std::string(28, 'N') + "ÇÃO DA SILVA", "");
    auto u = ecf.Ultimo();
    EXPECT_EQ(u.Nome, "AbreCupomNaoFiscal");
    // 28 letters N plus Ç and à are 30 characters but 32 bytes in UTF-8. A cut at 30 bytes would
    // lose the Ã.
    EXPECT_EQ(u.Param("NomeConsumidor"), std::string(28, 'N') + "ÇÃ");
    // The code passes through a number, which turns 02 into 2 and makes XX below throw.
    d.RegistraItemNaoFiscal("02", 10.25, "");
    u = ecf.Ultimo();
    EXPECT_EQ(u.Param("CodNaoFiscal"), "2");
    EXPECT_EQ(u.Param("Valor"), "10,25");
    EXPECT_EQ(d.Estado(), estNaoFiscal);
    EXPECT_THROW(d.RegistraItemNaoFiscal("XX", 1, ""), std::exception);
}

TEST(FiscNETDriver, PrinterErrorsAndBadReplies) {
    Componente ecf;
    auto& d = ecf.Driver();
    ecf.Impressora.Recusa("AbreGaveta", 8000, "ErroCMDGaveta");
    // This refusal comes as EBrioECFSemResposta even though the printer did answer. The message is
    // the prefix, the code with its name, then the printer's detail on a new line.
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.AbreGaveta(); }),
              Prefixo + "Erro: 8000 - ErroCMDGaveta\nRecusado pelo simulador");

    // The first two fields of a reply are the sequence number and the return code. Both must be
    // numeric, and the message names the one that is not.
    ecf.Impressora.ProximaResposta("{x;0;;8}");
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.AbreGaveta(); }),
              Prefixo + "Resposta do ECF inválida\r\nNum.Identificação inválido");
    ecf.Impressora.ProximaResposta("{1;?;;8}");
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.AbreGaveta(); }),
              Prefixo + "Resposta do ECF inválida\r\nCod.Retorno inválido");

    // A reply whose sequence differs from the command's is still taken.
    ecf.Impressora.ProximaResposta("{77;0;;9}");
    EXPECT_NO_THROW(d.AbreGaveta());

    // Code 7004 has its own exception class, with a bare text that lacks the prefix.
    ecf.Impressora.ProximaResposta("{1;7004;NomeErro=\"ErroPapel\";30}");
    EXPECT_EQ(Erro<EBrioECFSemPapel>([&] { d.AbreGaveta(); }), "FIM DE PAPEL");
}

TEST(FiscNETDriver, SilenceAndGarbageEndInTimeOut) {
    Componente ecf;
    auto& d = ecf.Driver();
    // Without a closing brace the reply never counts as complete, so the driver waits until the
    // time-out instead of reporting a bad reply.
    ecf.Impressora.ProximaResposta("lixo sem fim");
    EXPECT_THROW(d.AbreGaveta(), EBrioECFTimeOut);
    ecf.Impressora.SetMudo(true);
    ecf->SetTimeOut(1);
    EXPECT_THROW(d.NumCupom(), EBrioECFTimeOut);
    EXPECT_EQ(ecf->TimeOut(), 1);
    // A longer time-out asked for by a command is put back also when it fails.
    ecf.Impressora.SetMudo(false);
    // Fiscal state 2 is an open sale, so the simulator refuses the opening without a scripted
    // refusal.
    ecf.Impressora.SetEstadoFiscal(2);
    EXPECT_THROW(d.AbreCupom(), EBrioECFSemResposta);
    EXPECT_EQ(ecf->TimeOut(), 1);
}

TEST(FiscNETDriver, RawCommandTextAndRegisters) {
    sim::TFiscNETSim::TConfig cfg;
    cfg.Moedas["TotalDocLiquido"] = "1.234,56";
    cfg.Inteiros["ECF"] = 7;
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    d.EnviaComando("LeInteiro;NomeInteiro=\"COO\"");
    EXPECT_EQ(ecf.Ultimo().Nome, "LeInteiro");
    EXPECT_EQ(d.FiscNETResposta().Param("ValorInteiro"), "100");
    EXPECT_EQ(d.NumCupom(), "000100");
    EXPECT_EQ(d.NumECF(), "00007");
    // The point groups thousands and the comma marks decimals: 1.234,56 is read as 1234.56.
    EXPECT_DOUBLE_EQ(d.Subtotal(), 1234.56);
    EXPECT_EQ(d.PAF(), "");
    d.IdentificaPAF("V2", "M");
    EXPECT_EQ(d.PAF(), "M\nV2");
}

TEST(FiscNETDriver, ItemCancellingCommands) {
    Componente ecf;
    auto& d = ecf.Driver();
    d.AbreCupom();
    d.VendeItem("1", "X", "1", 1, 1, 0, "UN", "%", "D", -1);
    d.CancelaItemVendido(1);
    EXPECT_EQ(ecf.Ultimo().Nome, "CancelaItemFiscal");
    EXPECT_EQ(ecf.Ultimo().Param("NumItem"), "1");
    d.DescontoAcrescimoItemAnterior(2, "A", "$", 1);
    EXPECT_EQ(ecf.Ultimo().Param("ValorAcrescimo"), "2");
    EXPECT_EQ(ecf.Ultimo().Param("NumItem"), "1");
    // Item 0 leaves NumItem out, and Cancelar=t turns the command from a new adjustment into the
    // undoing of one.
    d.CancelaDescontoAcrescimoItem(0, "D");
    EXPECT_EQ(ecf.Ultimo().Param("Cancelar"), "t");
    EXPECT_FALSE(ecf.Ultimo().Tem("NumItem"));
}

TEST(FiscNETDriver, CompleteNonFiscalReceiptThroughTheComponent) {
    sim::TFiscNETSim::TConfig cfg;
    cfg.NaoFiscais = {{2, "NomeNaoFiscal=\"SUPRIMENTO\""}};
    cfg.MeiosPagamento = {{-2, "NomeMeioPagamento=\"Dinheiro\" PermiteVinculado=N"}};
    Componente ecf(cfg);
    ecf.Impressora.LimpaRegistro();
    ecf->NaoFiscalCompleto("2", 50, "-2", "FUNDO DE CAIXA", 0);
    EXPECT_EQ(ecf.Impressora.Documento(),
              (Cmds{"AbreCupomNaoFiscal", "EmiteItemNaoFiscal", "PagaCupom", "ImprimeTexto", "EncerraDocumento"}));
    EXPECT_EQ(ecf.Impressora.EstadoFiscal(), 1);

    // The item refused: the receipt is cancelled and the error passes on.
    ecf.Impressora.Recusa("EmiteItemNaoFiscal", 8007, "ErroCMDEstadoInvalido");
    ecf.Impressora.LimpaRegistro();
    // The receipt is already open when the item fails; without the cancel it would stay open in
    // the printer.
    EXPECT_THROW(ecf->NaoFiscalCompleto("2", 50, "-2", "", 0), EBrioECFErro);
    // Kept in a local because begin and end must belong to the same container.
    const auto doc = ecf.Impressora.Documento();
    EXPECT_NE(std::find(doc.begin(), doc.end(), "CancelaCupom"), doc.end());
    EXPECT_EQ(ecf.Impressora.EstadoFiscal(), 1);

    // The opening refused: nothing is cancelled (a cancel would void the last fiscal coupon).
    ecf.Impressora.Recusa("AbreCupomNaoFiscal", 8007, "ErroCMDEstadoInvalido");
    ecf.Impressora.LimpaRegistro();
    EXPECT_THROW(ecf->NaoFiscalCompleto("2", 50, "-2", "", 0), EBrioECFErro);
    EXPECT_EQ(ecf.Impressora.Documento(), (Cmds{"AbreCupomNaoFiscal"}));
}

TEST(FiscNETDriver, MovementDateFollowsTheDayIndicators) {
    sim::TFiscNETSim::TConfig cfg;
    cfg.Datas = {{"Data", "02/01/2017"}, {"DataAbertura", "31/12/2016"}};
    // A day opened and not yet closed takes the opening date, 31/12/2016, although the printer's
    // own date is already 02/01/2017.
    cfg.Indicadores = {{"DiaAberto", 1}, {"DiaFechado", 0}};
    Componente ecf(cfg);
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy", ecf.Driver().DataMovimento()), "31/12/2016");
    Componente outra;
    outra.Impressora.LimpaRegistro();
    EXPECT_THROW(outra.Driver().DataMovimento(), EBrioECFSemResposta);  // no "Data" register in that printer
    EXPECT_EQ(outra.Ultimo().Param("NomeData"), "Data");
}
