// The fuel data module over a fresh embedded data base built from db/ (demo
// nozzles "01" tank 1 and "02" tank 2 on pump 1, "03" tank 1 and "04" tank 2
// on pump 2).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "ecf/BrioECFClass.h"
#include "fuel/uDmPosto.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fuel/PostoTeste.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// A printer that only tells its serial number.
class ImpressoraComSerie : public ecf::TBrioECFClass {
public:
    using TBrioECFClass::TBrioECFClass;
    // Only the serial number is overridden, as that is what a status change is expected to copy
    // into NUMSERIEECF.
    std::string NumSerie() override { return "BE091010100011223344"; }
};

// A fixed day keeps the expected dates free of the clock; the tests build the neighbouring days by
// adding to it or subtracting from it.
const rtl::TDateTime kDia = rtl::EncodeDate(2026, 12, 10);

// The tests fill this by position, as in {5, "01", 140, 10, 1, 77} for id, nozzle, totalizer,
// litres, status and coupon. A changed order of the fields would therefore change the meaning of
// those rows, in places without a compile error.
struct Abast {
    int id;
    std::string bico;
    double encerrante, litros;
    int status = 1;
    int coo = 0;
    rtl::TDateTime dataAbast = kDia;
    rtl::TDateTime horaAbast = rtl::EncodeTime(10, 0, 0, 0);
    std::string remanecente = "N";
    // Zero means not emitted, and Insere turns it into null.
    rtl::TDateTime dataEmissao = 0, horaEmissao = 0;
};

class DmPostoTest : public PostoTeste {
protected:
    void Sql(const std::string& text) { ConexaoGlobal->ExecuteDirect(text); }

    // The row goes in by plain SQL and not through the data module's data sets, and MD5REGISTRO is
    // not among its columns. A digest found later on such a row was therefore not supplied here.
    void Insere(const Abast& a, const char* tabela = "abastecimentos") {
        db::TSQLQuery q(ConexaoGlobal);
        q.SQL.Add(std::string("insert into ") + tabela +
                  " (id, num_bico, encerrante, litros, status_abastec, coo_cupom, data_abast, hora_abastec,"
                  " remanecente, data_emissao, hora_emissao) values (:id, :b, :e, :l, :s, :c, :da, :ha, :r, :de, :he)");
        q.ParamByName("id").SetAsInteger(a.id);
        q.ParamByName("b").SetAsString(a.bico);
        q.ParamByName("e").SetAsFloat(a.encerrante);
        q.ParamByName("l").SetAsFloat(a.litros);
        q.ParamByName("s").SetAsInteger(a.status);
        q.ParamByName("c").SetAsInteger(a.coo);
        q.ParamByName("da").SetAsDateTime(a.dataAbast);
        q.ParamByName("ha").SetAsDateTime(a.horaAbast);
        q.ParamByName("r").SetAsString(a.remanecente);
        // The date decides for both columns. Null is written because a zero TDateTime is itself a
        // valid date, 30/12/1899, and would not read as missing.
        if (a.dataEmissao > 0) {
            q.ParamByName("de").SetAsDateTime(a.dataEmissao);
            q.ParamByName("he").SetAsDateTime(a.horaEmissao);
        } else {
            q.ParamByName("de").Clear();
            q.ParamByName("he").Clear();
        }
        q.ExecSQL();
    }

    // Ids of the rows of a data set, in order.
    static std::vector<int> Ids(db::TDataSet& ds) {
        // The ids keep the order of the data set, so comparing them also checks the sorting. The
        // cursor is left at the end; reopen or reposition the set before reading fields.
        std::vector<int> ids;
        for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(ds.FieldByName("ID").AsInteger());
        return ids;
    }

};

TEST_F(DmPostoTest, NewRowsCarryTheirDefaultsAndDispensingsTheirDigest) {
    // The result tells whether rows were found. It is false on the empty table, but the set is
    // open all the same and Append can follow.
    EXPECT_FALSE(dm->Dados_Abastecimentos(0, 0));
    const rtl::TDateTime antes = rtl::Now();
    dm->CdsAbastecimentos.Append();
    db::TClientDataSet& a = dm->CdsAbastecimentos;
    // The id is there right after Append, before anything is saved, which is why it can be kept
    // for the check by key further down.
    EXPECT_GT(a.FieldByName("ID").AsInteger(), 0);
    EXPECT_EQ(a.FieldByName("STATUS_ABASTEC").AsInteger(), 1);
    EXPECT_EQ(a.FieldByName("REMANECENTE").AsString(), "N");
    EXPECT_EQ(a.FieldByName("AUTOMATICO").AsString(), "N");
    EXPECT_DOUBLE_EQ(a.FieldByName("DATA").AsDateTime(), DataAtual());
    // The row takes its own reading of the clock a little after antes, so five seconds (5 / 86400
    // of a day) are allowed.
    EXPECT_NEAR(a.FieldByName("HORA").AsDateTime(), rtl::TimeOf(antes), 5.0 / 86400);
    a.FieldByName("NUM_BICO").SetAsString("01");
    a.FieldByName("LITROS").SetAsFloat(20.5);
    a.FieldByName("ENCERRANTE").SetAsFloat(123477.289);
    const int id = a.FieldByName("ID").AsInteger();
    ASSERT_TRUE(GravaDataSet(a));
    // An MD5 digest written in hexadecimal has 32 characters. The check after it reads the stored
    // row by its id; 9 selects the dispensing table.
    EXPECT_EQ(a.FieldByName("MD5REGISTRO").AsString().size(), 32u);
    EXPECT_TRUE(VerificaMD5RegistroTabela(9, id, 0));

    // Held-back rows have the same defaults, their own ids and no digest.
    dm->Dados_AbastTemp();
    dm->CdsAbastTemp.Append();
    EXPECT_EQ(dm->CdsAbastTemp.FieldByName("STATUS_ABASTEC").AsInteger(), 1);
    dm->CdsAbastTemp.FieldByName("NUM_BICO").SetAsString("01");
    dm->CdsAbastTemp.FieldByName("LITROS").SetAsFloat(3);
    ASSERT_TRUE(GravaDataSet(dm->CdsAbastTemp));
    EXPECT_TRUE(dm->CdsAbastTemp.FieldByName("MD5REGISTRO").IsNull());
    // Only the held-back 3 litres count. The 20.5 litres saved above for the same nozzle are in
    // the main table and stay out.
    EXPECT_DOUBLE_EQ(dm->RetornaVolAbastPendente("01"), 3);

    dm->Dados_ConfigPosto();
    dm->CdsConfigPosto.Append();
    db::TClientDataSet& c = dm->CdsConfigPosto;
    EXPECT_EQ(c.FieldByName("PORTA_CBC").AsInteger(), 0);
    EXPECT_EQ(c.FieldByName("IP_CBC").AsString(), "localhost");
    // Type 0 is the setting with which no controller is driven, so a new row does not start a
    // connection by itself.
    EXPECT_EQ(c.FieldByName("TIPO_CBC").AsInteger(), 0);
    EXPECT_EQ(c.FieldByName("PORTA_IP_CBC").AsInteger(), 2001);
    EXPECT_EQ(c.FieldByName("CBC_IDENTIFICADOR").AsString(), "N");
    ASSERT_TRUE(GravaDataSet(c));
    EXPECT_TRUE(dm->Dados_ConfigPosto());

    ASSERT_TRUE(dm->Dados_Bomba(1));
    dm->Dados_Bomba_Lacre(1);
    dm->CdsBombasLacre.Append();
    // The new row gets the id of pump 1 without the test setting it.
    EXPECT_EQ(dm->CdsBombasLacre.FieldByName("ID_BOMBA").AsInteger(), 1);
    dm->CdsBicoPerda.Close();
    dm->Dados_Bicos_Perda(0);
    dm->CdsBicoPerda.Append();
    EXPECT_EQ(dm->CdsBicoPerda.FieldByName("PENDENTE").AsString(), "S");
    EXPECT_GT(dm->CdsBicoPerda.FieldByName("DATA_MOVTO").AsDateTime(), DataAtual());  // date and time
    dm->Dados_PlacaAbastec();
    dm->CdsPlacasAbastec.Append();
    EXPECT_DOUBLE_EQ(dm->CdsPlacasAbastec.FieldByName("DATA").AsDateTime(), DataAtual());
}

TEST_F(DmPostoTest, FieldsAreFormattedAfterEveryOpening) {
    Insere({1, "01", 1234.5, 20});
    ASSERT_TRUE(dm->Dados_Abastecimentos(0, 1));
    for (db::TClientDataSet* ds : {&dm->CdsAbastecimentos, &dm->CdsAbastecimentos1}) {
        // The second set is opened only when its turn comes, so its formats can come only from its
        // own opening.
        if (ds == &dm->CdsAbastecimentos1) {
            ASSERT_TRUE(dm->Dados_Abastecimentos1(0, 0));
        }
        // Thousands take a dot and decimals a comma, always with three places: 1234.5 shows as
        // 1.234,500.
        EXPECT_EQ(ds->FieldByName("ENCERRANTE").DisplayText(), "1.234,500");
        EXPECT_EQ(ds->FieldByName("LITROS").EditFormat, "###,###,###0,000");
        EXPECT_EQ(ds->FieldByName("DATA_ABAST").DisplayFormat, "");
        EXPECT_EQ(ds->FieldByName("DATA").EditMask, "!99/99/0000;1; ");
        EXPECT_EQ(ds->FieldByName("HORA_ABASTEC").DisplayText(), "10:00");
        EXPECT_EQ(ds->FieldByName("HORA_ABASTEC").EditMask, "!90:00;1;");
    }
    ASSERT_TRUE(dm->Dados_Tanque(1));
    // The tanks get the same three-decimal format from their own opening: 15000 shows as
    // 15.000,000.
    EXPECT_EQ(dm->CdsTanques.FieldByName("EST_FISICO").DisplayText(), "15.000,000");
    ASSERT_TRUE(dm->Dados_Bicos("01"));
    EXPECT_EQ(dm->CdsBicos.FieldByName("ENCERRANTE").DisplayFormat, "");  // not a dispensing set
}

TEST_F(DmPostoTest, DispensingListsLeaveOutWhatIsSoldOrInALiveOrder) {
    Insere({1, "01", 100, 10});                  // free
    Insere({2, "01", 110, 10});                  // item of a live order
    Insere({3, "02", 120, 10});                  // only an item with CFOP 5929
    Insere({4, "02", 130, 10});                  // only an item of a cancelled order
    Insere({5, "01", 140, 10, 1, 77});           // has a coupon
    Insere({6, "01", 150, 10, 3});               // note, no coupon
    Insere({7, "01", 160, 10, 4, 78});           // sold
    // Order 1 is live and order 2 is cancelled. The items below tie dispensings 2 and 3 to the
    // live one and 4 to the cancelled one.
    Sql("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, cancelado) values (1, 1, 1, 1, 1, 'N')");
    Sql("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, cancelado) values (2, 1, 1, 1, 1, 'S')");
    Sql("insert into pedido_itens (id, idproduto, idpedido, id_abastecimento, cfop) values (1, 1, 1, 2, '5656')");
    Sql("insert into pedido_itens (id, idproduto, idpedido, id_abastecimento, cfop) values (2, 1, 1, 3, '5929')");
    Sql("insert into pedido_itens (id, idproduto, idpedido, id_abastecimento, cfop) values (3, 1, 2, 4, '5656')");

    ASSERT_TRUE(dm->Dados_Abastecimentos(0, 0));
    // The first list leaves out only row 7, whose status is 4. Orders and coupons do not matter to
    // it.
    EXPECT_EQ(Ids(dm->CdsAbastecimentos), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(dm->Dados_Abastecimentos1(0, 0));
    // The second list also drops row 2, held by the live order, and row 5, which has coupon 77
    // although its status is still 1. Row 3 stays because CFOP 5929 does not hold a dispensing,
    // and row 4 because its order is cancelled.
    EXPECT_EQ(Ids(dm->CdsAbastecimentos1), (std::vector<int>{1, 3, 4, 6}));
    EXPECT_TRUE(dm->Dados_Abastecimentos1(1, 0));   // pump 1 holds both nozzles
    // The nozzles of pump 2, "03" and "04", have no dispensings here, so the list is empty.
    EXPECT_FALSE(dm->Dados_Abastecimentos1(2, 0));  // no such pump
    // The second argument is the id of one dispensing. Row 2 exists, but the live order keeps it
    // out even when it is asked for by id.
    EXPECT_FALSE(dm->Dados_Abastecimentos1(0, 2));
    // In the first set an id does reach a sold row: 7 is missing from the list above and found
    // here. The status test below relies on this to read row 1 back with status 3 and 4.
    EXPECT_TRUE(dm->Dados_Abastecimentos(0, 7));
}

TEST_F(DmPostoTest, NozzlesAndLossesByTheirFilters) {
    // The arguments are pump and tank, and 0 leaves that filter out: 0, 2 gives the nozzles of
    // tank 2 on both pumps, and 2, 1 the one nozzle of pump 2 on tank 1.
    EXPECT_TRUE(dm->Dados_Bicos(0, 0));
    EXPECT_EQ(dm->CdsBicos.RecordCount(), 4);
    EXPECT_TRUE(dm->Dados_Bicos(0, 2));
    EXPECT_EQ(Ids(dm->CdsBicos), (std::vector<int>{2, 4}));
    EXPECT_TRUE(dm->Dados_Bicos(2, 1));
    EXPECT_EQ(Ids(dm->CdsBicos), (std::vector<int>{3}));
    EXPECT_FALSE(dm->Dados_Bicos(3, 0));
    EXPECT_TRUE(dm->Dados_Bicos("02"));
    EXPECT_FALSE(dm->Dados_Bicos("09"));
    // The arguments do not follow the order of Dados_Bicos: there 2, 1 finds nozzle 3, here the
    // answer is 2.
    EXPECT_EQ(dm->RetornaIDBico(2, 1), 2);
    EXPECT_EQ(dm->retornaIDBomba(1), 1);
    EXPECT_EQ(dm->RetornaIDTanque(2), 2);
    EXPECT_DOUBLE_EQ(dm->RetornaCapacidadeTanque(2), 15000);

    // The four rows differ in one respect at a time: row 2 blocks dispensing, row 3 blocks and is
    // no longer pending, and row 4 belongs to another nozzle and must not appear below.
    Sql("insert into bico_perdas (id, numbico, pendente, trava_abast, ef, ea, volume) values (1, '01', 'S', 'N', 10, 12, 2)");
    Sql("insert into bico_perdas (id, numbico, pendente, trava_abast) values (2, '01', 'S', 'S')");
    Sql("insert into bico_perdas (id, numbico, pendente, trava_abast) values (3, '01', 'N', 'S')");
    Sql("insert into bico_perdas (id, numbico, pendente, trava_abast) values (4, '02', 'S', 'N')");
    struct Caso {
        std::string pendente;
        int tipo;
        std::vector<int> ids;
    };
    // An empty pendente and tipo 0 leave their filters out; tipo 1 takes the rows with trava_abast
    // 'N' and tipo 2 those with 'S'. "N" with 1 finds nothing, because the only row not pending,
    // 3, has 'S'.
    for (const Caso& c : std::vector<Caso>{{"", 0, {1, 2, 3}}, {"S", 0, {1, 2}}, {"", 1, {1}}, {"", 2, {2, 3}},
                                           {"N", 1, {}}}) {
        dm->Dados_Bicos_Perda("01", c.pendente, c.tipo);
        EXPECT_EQ(Ids(dm->CdsBicoPerda), c.ids) << c.pendente << c.tipo;
    }
    std::string bico;
    // Starting from -1 makes sure that the values checked below were written by the call.
    double ef = -1, ea = -1;
    rtl::TDateTime d = 0, h = 0;
    EXPECT_TRUE(dm->RetornaDadosBicoPerda(1, bico, ef, ea, d, h));
    EXPECT_EQ(bico, "01");
    EXPECT_DOUBLE_EQ(ef, 10);
    EXPECT_DOUBLE_EQ(ea, 12);
    // For an unknown id the text is emptied and the numbers are set to zero, so nothing of row 1
    // is left in them. The date is not zeroed.
    EXPECT_FALSE(dm->RetornaDadosBicoPerda(99, bico, ef, ea, d, h));
    EXPECT_EQ(bico, "");
    EXPECT_EQ(ef, 0);
    EXPECT_GT(d, 0);
}

TEST_F(DmPostoTest, TotalizerAndVolumeReads) {
    const rtl::TDateTime ontem = kDia - 1;
    // The rows of nozzle "01" have status 4, 3, 2 and 1 in turn, so each read below can be seen to
    // take some and leave others. Only row 1 has an emission time, five minutes after its
    // dispensing.
    Insere({1, "01", 1000, 20, 4, 5, kDia, rtl::EncodeTime(8, 0, 0, 0), "N", kDia, rtl::EncodeTime(8, 5, 0, 0)});
    Insere({2, "01", 1030, 30, 3, 0, kDia, rtl::EncodeTime(15, 0, 0, 0)});
    Insere({3, "01", 1035, 5, 2, 0, ontem, rtl::EncodeTime(9, 0, 0, 0)});
    Insere({4, "01", 1040, 5, 1, 0, kDia + 1, rtl::EncodeTime(0, 5, 0, 0), "S"});
    Insere({5, "02", 500, 50, 1, 0, kDia, rtl::EncodeTime(9, 0, 0, 0), "S"});

    EXPECT_DOUBLE_EQ(dm->RetornaEncerranteFim("01", kDia), 1030);
    // The opening totalizer is the first reading of the day less its own litres: 1000 - 20 = 980.
    EXPECT_DOUBLE_EQ(dm->RetornaEncerranteIni("01", kDia), 980);
    // A day without dispensings gives 0, which a caller cannot tell from a totalizer at zero.
    EXPECT_DOUBLE_EQ(dm->RetornaEncerranteFim("01", kDia + 5), 0);
    EXPECT_DOUBLE_EQ(dm->RetornaEncerranteUltZ("01", kDia + 1), 1030);  // the remaining balance is skipped
    EXPECT_DOUBLE_EQ(dm->RetornaEncerranteUltZ("02", kDia + 1), 0);     // only remaining balances
    // Only days after the given one count: 20 + 30 = 50 after the day before. For kDia itself the
    // result is 0, as the 5 litres of row 4, a free remaining balance, are not taken as sold.
    EXPECT_DOUBLE_EQ(dm->RetornaQuantVendida("01", ontem), 50);
    EXPECT_DOUBLE_EQ(dm->RetornaQuantVendida("01", kDia), 0);
    // With 1 the period runs from the given time on, with 0 up to it: 12:00 splits the day into 30
    // litres after and 20 before.
    EXPECT_DOUBLE_EQ(dm->RetornaQuantVendidaPeriodo("01", 1, "12:00:00", kDia), 30);
    EXPECT_DOUBLE_EQ(dm->RetornaQuantVendidaPeriodo("01", 0, "12:00:00", kDia), 20);
    // The limit is included, and row 1 counts by its emission at 08:05 and not by its dispensing
    // at 08:00; otherwise its 20 litres would be missing from the 50.
    EXPECT_DOUBLE_EQ(dm->RetornaQuantVendidaPeriodo("01", 1, "08:05:00", kDia), 50);
    // The time is parsed, and an impossible one throws instead of giving 0.
    EXPECT_THROW(dm->RetornaQuantVendidaPeriodo("01", 1, "25:00:00", kDia), rtl::EConvertError);
    // Only row 3 is counted, the one with status 2.
    EXPECT_EQ(dm->RetornaTotalAfericoesBico("01"), 1);
    EXPECT_TRUE(dm->VerificaMovimentoBico("01", ontem));
    // Rows 1 and 2 fall on kDia and yet it gives false, in line with RetornaQuantVendida, which
    // looks at later days only.
    EXPECT_FALSE(dm->VerificaMovimentoBico("01", kDia));
    EXPECT_TRUE(dm->VerificaMovtoBicoAbast("01", kDia));
    // This check looks at the day itself: "02" has a dispensing on kDia but none on the day
    // before.
    EXPECT_FALSE(dm->VerificaMovtoBicoAbast("02", ontem));
    EXPECT_TRUE(dm->VerificaMovimentoBicoNF("01", ontem));
    EXPECT_FALSE(dm->VerificaMovimentoBicoNF("01", kDia));

    // The later exchange gets the lower id, so taking the first of the day must go by the hour and
    // not by the id.
    Sql("insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data, hora, encerrante_out, encerrante_in, vespeb)"
        " values (1, 1, 1, 1, '2026-12-10', '2026-12-10 14:00:00', 1030, 1032, 2)");
    Sql("insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data, hora, encerrante_out, encerrante_in, vespeb)"
        " values (2, 1, 1, 1, '2026-12-10', '2026-12-10 11:00:00', 1010, 1011, 1)");
    double in = 0, out = 0, vespeb = 0;
    rtl::TDateTime hora = 0;
    ASSERT_TRUE(dm->RetornaDadosDescontinuidade(in, out, kDia, 1, hora));
    EXPECT_DOUBLE_EQ(in, 1011);  // the first of the day
    EXPECT_DOUBLE_EQ(out, 1010);
    EXPECT_FALSE(dm->RetornaDadosDescontinuidade(in, out, ontem, 1, hora));
    // The volume is summed over the day, 2 + 1 = 3, while both totalizers come from the 14:00
    // exchange. The second totalizer is the last argument, after the date and the nozzle.
    dm->RetornaDadosVespeb(vespeb, out, kDia, 1, in);
    EXPECT_DOUBLE_EQ(vespeb, 3);
    EXPECT_DOUBLE_EQ(out, 1030);
    EXPECT_DOUBLE_EQ(in, 1032);

    Sql("insert into livro_lmc_pag (num_livro, num_pagina, data_pagina, id_produto) values (1, 1, '2026-12-10', 1)");
    // A page dated kDia is already in the book, so this is not the first item of that date; the
    // day before has no page yet.
    EXPECT_FALSE(dm->VerificaPrimeiroItemDataLivro(kDia));
    EXPECT_TRUE(dm->VerificaPrimeiroItemDataLivro(ontem));
}

// The remaining-balance rows search gaps from the movement date of the last Z reduction made
// up to the date, and from the date itself when none was.
TEST_F(DmPostoTest, RemainingBalanceRowsSearchFromTheLastZReduction) {
    // The query runs anew on each call, so the same question can be put before and after the
    // reductions are inserted. Distinct folds the rows into the dates they share.
    auto datas = [&] {
        db::TSQLQuery q(ConexaoGlobal);
        q.SQL.Add("select distinct data_redz from proc_retorna_remanecente(:pData)");
        q.ParamByName("pData").SetAsDate(kDia);
        q.Open();
        std::vector<rtl::TDateTime> r;
        for (; !q.Eof(); q.Next()) r.push_back(q.Fields(0).AsDateTime());
        return r;
    };
    EXPECT_EQ(datas(), std::vector<rtl::TDateTime>{kDia});
    // The dates lie on both sides of kDia, the 10th: of the 5th and the 7th the later one must
    // win, and the 12th must be passed over.
    Sql("insert into registro60m (id, idempresa, data_movimento, seriaecf, contador_reducao) values (1, 1, '2026-12-05', 'X', 1)");
    Sql("insert into registro60m (id, idempresa, data_movimento, seriaecf, contador_reducao) values (2, 1, '2026-12-07', 'X', 2)");
    Sql("insert into registro60m (id, idempresa, data_movimento, seriaecf, contador_reducao) values (3, 1, '2026-12-12', 'X', 3)");
    EXPECT_EQ(datas(), std::vector<rtl::TDateTime>{rtl::EncodeDate(2026, 12, 7)});
}

TEST_F(DmPostoTest, StatusChangesKeepTheDigestAndTheEmissionDateWhenNoneIsGiven) {
    Insere({1, "01", 1000, 20, 1, 0, kDia, rtl::EncodeTime(8, 0, 0, 0), "N", kDia, rtl::EncodeTime(8, 5, 0, 0)});
    // The driver is registered before SetModelo selects its model, so the component works with the
    // class above and needs no port.
    ecf::TBrioECF::RegistraDriver(ecf::ecfQuattro, [](ecf::TBrioECF* owner) {
        return std::unique_ptr<ecf::TBrioECFClass>(std::make_unique<ImpressoraComSerie>(owner));
    });
    ecf::TBrioECF impressora;
    impressora.SetModelo(ecf::ecfQuattro);
    // The data module only points to this local printer, so the pointer has to be taken back
    // before the test ends.
    dm->BrioECF = &impressora;
    // Zero for date and time means none given: the emission date already in the row, kDia, has to
    // survive.
    dm->AlteraStatusAbastecimento(1, 3, 0, "123", 0, 0);
    dm->Dados_Abastecimentos(0, 1);
    // The reference stays good through the reopenings below. Each change is followed by a new
    // opening, so the checks see what was stored.
    db::TClientDataSet& a = dm->CdsAbastecimentos;
    EXPECT_EQ(a.FieldByName("STATUS_ABASTEC").AsInteger(), 3);
    EXPECT_EQ(a.FieldByName("NOTAFISCAL_NUM").AsString(), "123");
    EXPECT_EQ(a.FieldByName("NUMSERIEECF").AsString(), "BE091010100011223344");
    EXPECT_DOUBLE_EQ(a.FieldByName("DATA_EMISSAO").AsDateTime(), kDia);
    // Insere supplied no digest, so a valid one here shows that the status change wrote it. It
    // must be renewed with every change, or the row would no longer match its own fields.
    EXPECT_TRUE(VerificaMD5RegistroTabela(9, 1, 0));

    const rtl::TDateTime emissao = kDia + 1, hora = rtl::EncodeTime(9, 30, 0, 0);
    dm->AlteraStatusAbastecimento(1, 4, 321, "", emissao, hora);
    dm->AlteraStatusAbastecimento(99, 4, 1, "", emissao, hora);  // nothing happens
    dm->Dados_Abastecimentos(0, 1);
    EXPECT_EQ(a.FieldByName("COO_CUPOM").AsInteger(), 321);
    // A date that is given replaces the old one.
    EXPECT_DOUBLE_EQ(a.FieldByName("DATA_EMISSAO").AsDateTime(), emissao);
    EXPECT_TRUE(VerificaMD5RegistroTabela(9, 1, 0));

    // Cancelling the order's fuel item gives the dispensing back.
    Sql("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, cancelado) values (1, 1, 1, 1, 1, 'N')");
    Sql("insert into pedido_itens (id, idproduto, idpedido, id_abastecimento, id_bico, ef) values (1, 1, 1, 1, 1, 1000)");
    // The argument is the order. Its item leads to the dispensing, which becomes free again:
    // status 1, no coupon and a null emission date, with a new digest.
    dm->RetornaStatusAbastecCupom(1);
    dm->Dados_Abastecimentos(0, 1);
    EXPECT_EQ(a.FieldByName("STATUS_ABASTEC").AsInteger(), 1);
    EXPECT_EQ(a.FieldByName("COO_CUPOM").AsInteger(), 0);
    EXPECT_TRUE(a.FieldByName("DATA_EMISSAO").IsNull());
    EXPECT_TRUE(VerificaMD5RegistroTabela(9, 1, 0));
    EXPECT_DOUBLE_EQ(dm->RetornaEncerranteBico(1), 1000);

    dm->GravaEncerranteBico("02", 65500.5);
    // No nozzle is named here; the switch is checked on "02", whose new totalizer must be
    // unaffected by it.
    dm->AtivaDesativaBicos("N");
    dm->Dados_Bicos("02");
    EXPECT_DOUBLE_EQ(dm->CdsBicos.FieldByName("ENCERRANTE").AsFloat(), 65500.5);
    EXPECT_EQ(dm->CdsBicos.FieldByName("ATIVO").AsString(), "N");
    // TearDown releases the data module only after impressora is gone, so the pointer must not be
    // left behind.
    dm->BrioECF = nullptr;
}

TEST_F(DmPostoTest, AFailedSaveIsShownAndLeavesNothing) {
    dm->Dados_Abastecimentos(0, 0);
    dm->CdsAbastecimentos.Append();
    dm->CdsAbastecimentos.FieldByName("NUM_BICO").SetAsString("01");
    // Append has filled in 'N', so the column must be cleared on purpose to make the save fail.
    dm->CdsAbastecimentos.FieldByName("REMANECENTE").Clear();  // required column
    testsupport::DialogsScript dialogs;
    dialogs->AcknowledgeMessages();
    // The failure reaches the caller as false together with one message on the screen, not as an
    // exception.
    EXPECT_FALSE(GravaDataSet(dm->CdsAbastecimentos));
    EXPECT_EQ(dialogs->Calls().size(), 1u);
    // The data base is fresh for each test, so an empty list proves that nothing of the refused
    // row was stored.
    EXPECT_FALSE(dm->Dados_Abastecimentos(0, 0));
}

}  // namespace
