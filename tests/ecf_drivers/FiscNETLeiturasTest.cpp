/*
 * Checks what the driver reads out of the printer: counters, money totals, rate and payment
 * tables, dates, and the report commands. Register values are put into the simulator's
 * configuration, and the tests look at how they come back padded, converted or joined. The rate
 * table is loaded by an explicit call or on use, and a payment form is looked up by its printer
 * index, not by its position. The record of sent commands starts empty after construction, which
 * the tests that index it rely on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "tests/ecf_drivers/FiscNETTestSupport.h"

using namespace ecf;
using fiscnettest::Componente;
using fiscnettest::Erro;

TEST(FiscNETLeituras, CountersAndTotalsByRegister) {
    sim::TFiscNETSim::TConfig cfg;
    // ECF and Loja both hold 7 but come back as 00007 and 007, because the counters differ in
    // width.
    cfg.Inteiros = {{"ECF", 7}, {"Loja", 7}, {"CCF", 123456}, {"CRZ", 12}, {"ContadorProprietarios", 2},
                    {"ContadorDocUltimoItemVendido", 4}, {"PermiteISS", 15}};
    cfg.Moedas = {{"GT", "1.234.567,89"}, {"TotalDiaVendaBruta", "1.234,56"}, {"TotalDiaTroco", "0,5"}};
    cfg.Textos = {{"NumeroSerieECF", " EL0123456789 "}, {"CNPJ", "12345678000195"}};
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    EXPECT_EQ(d.NumECF(), "00007");
    EXPECT_EQ(d.NumLoja(), "007");
    EXPECT_EQ(d.NumCCF(), "123456");
    EXPECT_EQ(d.NumCRZ(), "000012");
    EXPECT_EQ(d.UsuarioAtual(), "002");
    EXPECT_EQ(d.NumUltItem(), 4);
    EXPECT_TRUE(d.ParamDescontoISSQN());
    EXPECT_DOUBLE_EQ(d.GrandeTotal(), 1234567.89);
    EXPECT_DOUBLE_EQ(d.VendaBruta(), 1234.56);
    EXPECT_DOUBLE_EQ(d.TotalTroco(), 0.5);
    EXPECT_EQ(d.NumSerie(), "EL0123456789");
    EXPECT_EQ(d.CNPJ(), "12345678000195");
    EXPECT_EQ(d.SubModeloECF(), "ELGIN FIT");
    // Cached once read.
    ecf.Impressora.SetInteiro("ECF", 9);
    EXPECT_EQ(d.NumECF(), "00007");
    // A printer without the register: no ISS discount.
    Componente outra;
    EXPECT_FALSE(outra.Driver().ParamDescontoISSQN());
}

TEST(FiscNETLeituras, TablesSkipUndefinedIndexes) {
    sim::TFiscNETSim::TConfig cfg;
    // Indexes 0 and 3 are defined, 1 and 2 are not. The gap does not end the load, so index 3
    // lands at position 1.
    cfg.Aliquotas = {{0, "AliquotaICMS=Y DescricaoAliquota=\"17.00%\" PercentualAliquota=17,00"},
                     {3, "AliquotaICMS=f DescricaoAliquota=\"\" PercentualAliquota=5,00"}};
    cfg.MeiosPagamento[-2] = "DescricaoMeioPagamento=\"Dinheiro\" NomeMeioPagamento=\"Dinheiro\" PermiteVinculado=N";
    for (int i = 0; i <= 14; ++i)
        if (i != 4)
            cfg.MeiosPagamento[i] = "NomeMeioPagamento=\"Forma " + std::to_string(i) + "\" PermiteVinculado=" +
                                    (i % 2 ? "Y" : "f");
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    d.CarregaAliquotas();
    auto& a = d.Aliquotas();
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a[0]->Indice, "0");
    EXPECT_DOUBLE_EQ(a[0]->Aliquota, 17);
    EXPECT_EQ(a[0]->Tipo(), 'T');
    EXPECT_EQ(a[1]->Indice, "3");
    EXPECT_EQ(a[1]->Tipo(), 'S');

    d.CarregaFormasPagamento();
    auto& f = d.FormasPagamento();
    // Index -2 plus 0 to 14 without 4 makes 15 entries. Indexes 0 to 3 sit one place further on,
    // while from 5 on position and index agree, so look-ups have to compare Indice.
    ASSERT_EQ(f.Count(), 15);
    EXPECT_EQ(f[0]->Indice, "-2");
    EXPECT_FALSE(f[0]->PermiteVinculado);
    EXPECT_EQ(f[4]->Indice, "3");
    EXPECT_EQ(f[5]->Indice, "5");  // index 4 is missing
    EXPECT_TRUE(f[4]->PermiteVinculado);
    EXPECT_EQ(f[5]->Descricao, "Forma 5");

    // The payment form of a linked receipt is looked up in this table.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { d.AbreCupomVinculado("1", "4", "", 1); }),
              "Forma de Pagamento: 4 não foi cadastrada.");
    d.AbreCupomVinculado("101", "3", "", 12.5);
    const auto u = ecf.Ultimo();
    EXPECT_EQ(u.Nome, "AbreCreditoDebito");
    EXPECT_EQ(u.Param("CodMeioPagamento"), "3");
    EXPECT_EQ(u.Param("COO"), "101");
    EXPECT_EQ(u.Param("Valor"), "12,5");
}

TEST(FiscNETLeituras, UnexpectedErrorLeavesTheTableToBeLoadedAgain) {
    sim::TFiscNETSim::TConfig cfg;
    cfg.Aliquotas = {{0, "AliquotaICMS=Y PercentualAliquota=17,00"}};
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    // The load swallows this error, so the caller is not told. The table must then stay marked as
    // not loaded, or Aliquotas would go on returning an incomplete list.
    ecf.Impressora.Recusa("LeAliquota", 8007, "ErroCMDEstadoInvalido");
    EXPECT_NO_THROW(d.CarregaAliquotas());
    ecf.Impressora.LimpaRegistro();
    EXPECT_EQ(d.Aliquotas().Count(), 1);  // loaded again on this use
    EXPECT_FALSE(ecf.Impressora.Comandos().empty());
}

TEST(FiscNETLeituras, DayTotalsOfRatesAndPaymentForms) {
    sim::TFiscNETSim::TConfig cfg;
    cfg.Aliquotas = {{1, "AliquotaICMS=Y PercentualAliquota=12,00"}};
    cfg.MeiosPagamento = {{-2, "NomeMeioPagamento=\"Dinheiro\" PermiteVinculado=N"},
                          {0, "NomeMeioPagamento=\"Cheque\" PermiteVinculado=N"},
                          {1, "NomeMeioPagamento=\"Cartao\" PermiteVinculado=Y"}};
    // Rates use their index as it is, but payment forms are shifted here: this printer has no
    // register 00, so index 0 is read from 01 and index 1 from 02. Cash, index -2, has a register
    // of its own.
    cfg.Moedas = {{"TotalDiaValorAliquota[1]", "30,00"}, {"TotalDiaDinheiro", "100,00"},
                  {"TotalDiaMeioPagamento[01]", "20,00"}, {"TotalDiaMeioPagamento[02]", "1.000,10"}};
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    d.LerTotaisAliquota();
    EXPECT_DOUBLE_EQ(d.Aliquotas()[0]->Total, 30);
    ecf.Impressora.LimpaRegistro();
    d.LerTotaisFormaPagamento();
    auto& f = d.FormasPagamento();
    EXPECT_DOUBLE_EQ(f[0]->Total, 100);
    EXPECT_DOUBLE_EQ(f[1]->Total, 20);
    EXPECT_DOUBLE_EQ(f[2]->Total, 1000.10);
    // The probe: index 00 out of range, 01 accepted.
    bool sondou = false;
    for (const auto& c : ecf.Impressora.Comandos())
        sondou = sondou || c.Param("NomeDadoMonetario") == "TotalDiaMeioPagamento[00]";
    EXPECT_TRUE(sondou);
}

TEST(FiscNETLeituras, ZReductionRetriesWithoutTimeOn8092) {
    Componente ecf;
    auto& d = ecf.Driver();
    ecf->SetOperador("GERENTE");
    d.LeituraX();
    EXPECT_EQ(ecf.Ultimo().Param("Destino"), "I");
    EXPECT_EQ(ecf.Ultimo().Param("Operador"), "GERENTE");
    // After 8092 the reduction is sent again without Hora. The first attempt carries just the time
    // part of the argument, 23:50:00.
    ecf.Impressora.Recusa("EmiteReducaoZ", 8092, "ErroCMDHoraInvalida");
    ecf.Impressora.LimpaRegistro();
    d.ReducaoZ(rtl::EncodeDateTime(2016, 12, 31, 23, 50, 0, 0));
    const auto c = ecf.Impressora.Comandos();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].Param("Hora"), "23:50:00");
    EXPECT_FALSE(c[1].Tem("Hora"));
    EXPECT_EQ(ecf->TimeOut(), 1);
}

TEST(FiscNETLeituras, DocumentTypeLists) {
    EXPECT_EQ(TBrioECFFiscNET::CodigoDocumentos({docCF, docCCD}), "3,12,13,14");
    // docTodos wins over the other kind in the list and gives an empty text.
    EXPECT_EQ(TBrioECFFiscNET::CodigoDocumentos({docTodos, docCF}), "");
    EXPECT_EQ(TBrioECFFiscNET::CodigoDocumentos({docSangria, docSuprimento}), "5,6");
    // docCNF already covers 4, 5 and 6, so the 5 of docSangria must not appear twice.
    EXPECT_EQ(TBrioECFFiscNET::CodigoDocumentos({docCNF, docSangria}), "4,5,6");
    EXPECT_EQ(TBrioECFFiscNET::CodigoDocumentos({docCFBP, docNenhum}), "");
    EXPECT_EQ(TBrioECFFiscNET::CodigoDocumentos({docLX, docRZ, docCFCancelamento, docCNFCancelamento, docCupomAdicional,
                                                 docLMF, docRG, docEstornoPagto, docEstornoCCD}),
              "1,2,7,8,9,10,11,15,16,17");
}

TEST(FiscNETLeituras, SerialReadingCollectsAllPartsCleaned) {
    sim::TFiscNETSim::TConfig cfg;
    const std::string sep(48, '-');
    // The escape is a literal of its own because \x1bE1 would be read as one longer hex number.
    // The driver has to drop both sequences, ESC E1 and ESC E0, from the text.
    cfg.Impressao = {"\x1b" "E1LEITURA X\x1b" "E0\r\n" + sep + "\n", std::string(60, 'A') + "\n"};
    cfg.Modelo = "TPF2001";  // 40 columns
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    rtl::TStringList linhas;
    d.LeituraMFDSerial(10, 20, linhas, {docCF, docCCD});
    const auto c = ecf.Impressora.Comandos();
    ASSERT_GE(c.size(), 4u);
    // Cuts off sequence number and length, which leaves name and parameters. These go out in
    // alphabetical order, hence COOFinal before COOInicial.
    EXPECT_EQ(c[0].Frame.substr(0, c[0].Frame.rfind(';')).substr(c[0].Frame.find(';')),
              ";EmiteLeituraFitaDetalhe;COOFinal=20 COOInicial=10 Destino=\"S\" TipoDocumento=\"3,12,13,14\"");
    EXPECT_EQ(c.back().Nome, "LeImpressao");
    ASSERT_EQ(linhas.Count(), 4);
    EXPECT_EQ(linhas[0], "LEITURA X");
    EXPECT_EQ(linhas[1], sep);
    // Long lines wrap at 48 even though this model has 40 columns: 60 letters give 48 and 12.
    EXPECT_EQ(linhas[2], std::string(48, 'A'));
    EXPECT_EQ(linhas[3], std::string(12, 'A'));
}

TEST(FiscNETLeituras, FiscalMemoryReadingParameters) {
    Componente ecf;
    auto& d = ecf.Driver();
    ecf->SetOperador("OP");
    d.LeituraMemoriaFiscal(rtl::EncodeDate(2016, 2, 1), rtl::EncodeDate(2016, 2, 11), true);
    auto f = ecf.Ultimo().Frame;
    // The flag true goes out as t, and dates stand between # signs in day/month/year order.
    EXPECT_EQ(f.substr(f.find(';'), f.rfind(';') - f.find(';')),
              ";EmiteLeituraMF;DataFinal=#11/02/2016# DataInicial=#01/02/2016# Destino=\"I\" LeituraSimplificada=t "
              "Operador=\"OP\"");
    EXPECT_EQ(d.FiscNETComando().TimeOut(), 40);
    rtl::TStringList linhas;
    d.LeituraMemoriaFiscalSerial(3, 8, linhas, false);
    // Index 1 rather than Ultimo, because a serial reading is followed by the commands that fetch
    // its text.
    f = ecf.Impressora.Comandos()[1].Frame;
    EXPECT_EQ(f.substr(f.find(';'), f.rfind(';') - f.find(';')),
              ";EmiteLeituraMF;Destino=\"S\" LeituraSimplificada=f Operador=\"OP\" ReducaoFinal=8 ReducaoInicial=3");
    EXPECT_EQ(linhas.Count(), 0);
}

TEST(FiscNETLeituras, DateAndTime) {
    sim::TFiscNETSim::TConfig cfg;
    // Date and time are two registers that DataHora joins into one value.
    cfg.Datas = {{"Data", "31/12/2016"}, {"Hora", "23:50:10"}};
    Componente ecf(cfg);
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", ecf.Driver().DataHora()), "31/12/2016 23:50:10");
}
