// Shared routines of the till: text and numbers, dates, documents, files, and
// the data-access routines against an embedded data base built from db/.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/uLibrary.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::FbTestDb;
using Chain = testsupport::TableChain;

TEST(SharedRoutines, TextAndNumberEdgeCases) {
    struct Case {
        std::string got, want;
    };
    // The calls run while the vector is built, so an exception from one of them ends the test
    // before any comparison. ZerosEsquerda trims " 12 " and fills it to 00012, yet leaves 123456
    // whole at width 3, while CompletaInterrogacao cuts ABCDE to ABC. In CompletaEspacos the
    // middle argument picks the side: 0 fills on the left, 1 on the right, and 2 leaves the text
    // as it is.
    const std::vector<Case> cases = {
        {ZerosEsquerda(" 12 ", 5), "00012"},
        {ZerosEsquerda("123456", 3), "123456"},
        {CompletaEspacos("ab", 0, 4), "  ab"},
        {CompletaEspacos("ab", 1, 4), "ab  "},
        {CompletaEspacos("ab", 2, 4), "ab"},
        {CompletaEspacos("abcde", 1, 4), "abcde"},
        {CompletaInterrogacao("AB", 4), "AB??"},
        {CompletaInterrogacao("ABCDE", 3), "ABC"},
        {SomenteNumeros("11.222.333/0001-81"), "11222333000181"},
        {SubstituiCaractere("a,b,c", ",", ""), "abc"},
        {SubstituiCaractere("a-b", "-", "--"), "a--b"},
        {RemoveEComercial("&Vendas"), "Vendas"},
        {RemoveEComercial("-"), "-"},
        {FormataValorDireita(8, 2, 1234.5), " 1234,50"},
        {FormataValorDireita(2, 3, 1.5), "1,500"},
        {FormataEncerrante(1234.5), "01.234,500"},
        {FormataEncerrante(12345.678), "12.345,678"},
        {CodificaTexto(CodificaTexto("Senha çé 864", 0x0F), 0x0F), "Senha çé 864"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    // The round trip in the table would also hold for a routine that returned its input, so this
    // shows that the text does change. Applying the same key twice restores it.
    EXPECT_NE(CodificaTexto("864", 0x0F), "864");

    // Digits are cut, not rounded, and towards zero: 1.999 gives 1.99 and -1.999 gives -1.99.
    // 2.675 has no exact binary form and must still end as 2.67.
    EXPECT_EQ(TruncaDecimais(2, 2.675), rtl::Currency(2.67));
    EXPECT_EQ(TruncaDecimais(2, 1.999), rtl::Currency(1.99));
    EXPECT_EQ(TruncaDecimais(2, -1.999), rtl::Currency(-1.99));
    EXPECT_EQ(TruncaDecimais(0, 7.9), rtl::Currency(7));
    // P raises by the percentage, 1 + 10/100, and N lowers by it, 1 - 10/100. The unknown letter X
    // gives 0, which would wipe out an amount multiplied by it.
    EXPECT_DOUBLE_EQ(FatorPercentual("P", 10), 1.1);
    EXPECT_DOUBLE_EQ(FatorPercentual("N", 10), 0.9);
    EXPECT_DOUBLE_EQ(FatorPercentual("X", 10), 0);
    // Positions count from 1. One past the end takes the last part, so 5 in 30/60 gives 60; an
    // empty text or a part that is not a number raises EConvertError.
    EXPECT_EQ(ExtraiNumeroBarra(2, "30/60/90"), 60);
    EXPECT_EQ(ExtraiNumeroBarra(5, "30/60"), 60);
    EXPECT_THROW(ExtraiNumeroBarra(1, ""), rtl::EConvertError);
    EXPECT_THROW(ExtraiNumeroBarra(1, "3x"), rtl::EConvertError);
}

TEST(SharedRoutines, DocumentNumbersAndCodes) {
    EXPECT_TRUE(ValidaCNPJ("11.222.333/0001-81"));
    EXPECT_TRUE(ValidaCNPJ("11222333000181"));
    EXPECT_FALSE(ValidaCNPJ("11.222.333/0001-82"));
    EXPECT_TRUE(ValidaCPF("111.444.777-35"));
    EXPECT_FALSE(ValidaCPF("111.444.777-36"));
    EXPECT_TRUE(ValidaCPF("11111111111"));  // equal digits with valid check digits pass
    EXPECT_FALSE(ValidaCPF(""));
    // Weights 1 and 3 alternate over the first twelve digits: 36 + 3 * 33 = 135, and 5 is missing
    // to the next ten, so the final digit must be 5 and 0 fails.
    EXPECT_TRUE(ValidaEAN13("7891234567895"));
    EXPECT_FALSE(ValidaEAN13("7891234567890"));
    EXPECT_TRUE(ValidaCEP("01001000"));
}

TEST(SharedRoutines, Dates) {
    const rtl::TDateTime t = rtl::EncodeDateTime(2024, 2, 10, 14, 5, 9, 0);
    // Both ends of the month keep the time of day, so a range built from them does not run from
    // midnight to midnight.
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", PrimeiroDiaMes(t)), "01/02/2024 14:05:09");
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", UltimoDiaMes(t)), "29/02/2024 14:05:09");
    EXPECT_EQ(rtl::DayOf(UltimoDiaMes(rtl::EncodeDate(1900, 2, 3))), 28);
    EXPECT_TRUE(AnoBissexto(rtl::EncodeDate(2000, 1, 1)));
    EXPECT_FALSE(AnoBissexto(rtl::EncodeDate(2100, 1, 1)));
    EXPECT_EQ(NomeDaAplicacao("C:/PDV/Caixa2.exe"), "Caixa2");
    EXPECT_EQ(NomeDaAplicacao("/opt/quendor/quendor"), "quendor");
}

TEST(SharedRoutines, RemoveAssinaturaEADKeepsTheOtherLines) {
    testsupport::TempDir dir;
    // The line starting with EAD is dropped. The rest is written back with CRLF, so the lone LF
    // after R02LINHA2 changes, and one more line end closes the file.
    const std::string file = dir.Write("R01.txt", "R01LINHA1\r\nEAD0123ABCD\r\nR02LINHA2\n");
    RemoveAssinaturaEAD(file);
    EXPECT_EQ(rtl::ReadFileBytes(file), "R01LINHA1\r\nR02LINHA2\r\n\r\n");
    RemoveAssinaturaEAD(dir.File("nada.txt"));  // a missing file is left alone
    EXPECT_FALSE(rtl::FileExists(dir.File("nada.txt")));
}

TEST(SharedRoutines, DigestTextIsOneBytePerCharacter) {
    // In UTF-8 ã and é take two bytes each but enter the digest as one question mark, so it cannot
    // tell these two apart.
    EXPECT_EQ(MD5Texto("Pão é bom"), MD5Texto("P?o ? bom"));
    EXPECT_EQ(MD5Texto("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

// The global state over a fresh schema data base.
class Library : public ::testing::Test {
protected:
    // The library works through these globals, so they are set before a test body runs. Setting
    // them again for each test also undoes a change such as IdEmpresa = 2 made by an earlier one.
    void SetUp() override {
        ConexaoGlobal = &base.Connection();
        IdEmpresa = 1;
        NomeAplicacao = "Caixa2";
    }
    // base is destroyed after TearDown, so the global pointer is cleared first and does not
    // outlive the connection.
    void TearDown() override { ConexaoGlobal = nullptr; }
    void Exec(const std::string& sql) { base.Connection().ExecuteDirect(sql); }
    std::string Text(const std::string& sql) {
        db::TSQLQuery q(&base.Connection());
        q.SQL.Add(sql);
        q.Open();
        return q.Fields(0).AsString();
    }
    FbTestDb base;
};


TEST_F(Library, GeraIDStepsAtOnceAndRejectsBadStems) {
    // The parameters have to be fetched from the select before pID can be set. No generated id is
    // -1, so the data set opens empty and serves only for the appends, which run OnNewRecord.
    Chain c(ConexaoGlobal, "select * from pedido where pedido.id = :pID", "PEDIDO");
    c.cds.FetchParams();
    c.cds.Params.ParamByName("pID").SetAsInteger(-1);
    c.cds.OnNewRecord = [](db::TDataSet& ds) { ds.FieldByName("ID").SetAsInteger(GeraID("PEDIDO")); };
    c.cds.Open();
    c.cds.Append();
    const int first = c.cds.FieldByName("ID").AsInteger();
    c.cds.Cancel();  // the row is abandoned, its id stays used
    c.cds.Append();
    // Cancel drops the row but cannot take back a generator step, which a rollback would not undo
    // either, so a gap remains.
    EXPECT_EQ(c.cds.FieldByName("ID").AsInteger(), first + 1);
    c.cds.Cancel();
    const int pv = GeraID("NUMPV");
    EXPECT_EQ(GeraID("NUMPV"), pv + 1);
    EXPECT_THROW(GeraID("NAO_EXISTE"), db::EFirebirdError);
    EXPECT_THROW(GeraID("PEDIDO_ID,1) FROM RDB$DATABASE --"), rtl::Exception);
}

// Ids drawn a block at a time: rising one by one, every one of them past what the generator gave
// before and never given to another session; a block is not carried to another attachment, and what
// was left of one is not given out when the program comes back to its data base.
TEST_F(Library, GeraIDEmBlocoGivesRisingIdsNoOtherSessionGets) {
    // gen_id with a step of 0 reads the generator without moving it; with 1 it draws a number, as
    // another session would.
    const auto gerador = [](db::TSQLConnection& c, int passo) {
        db::TSQLQuery q(&c);
        q.SQL.Add("select gen_id(pedido_itens_id, " + std::to_string(passo) + ") from rdb$database");
        q.Open();
        return static_cast<int>(q.Fields(0).AsLargeInt());
    };
    const int antes = gerador(base.Connection(), 0);
    std::unique_ptr<db::TSQLConnection> outra = base.Connect();
    std::vector<int> ids, daOutra;
    // The other session draws at i = 0, 7, 14 and so on up to 119, 18 times in all, so foreign
    // numbers fall in the middle of the run.
    for (int i = 0; i < 120; ++i) {
        ids.push_back(GeraIDEmBloco("PEDIDO_ITENS"));
        if (i % 7 == 0) daOutra.push_back(gerador(*outra, 1));
    }
    EXPECT_GT(ids.front(), antes);
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]) << i;
    for (const int id : daOutra) EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << id;
    // The generator must already stand at or past the last id given out: a block is reserved in
    // the data base first, or another session could draw the same numbers.
    EXPECT_LE(ids.back(), gerador(base.Connection(), 0));

    // Another data base on the connection: its own generator, from its start.
    FbTestDb nova;
    ConexaoGlobal = &nova.Connection();
    // The next id left from the first data base would be above 120 here; 1 shows that the old
    // block is dropped when ConexaoGlobal points elsewhere.
    EXPECT_EQ(GeraIDEmBloco("PEDIDO_ITENS"), 1);
    // Back to the first: past everything its generator gave, the rest of the old block included.
    const int depois = gerador(base.Connection(), 0);
    ConexaoGlobal = &base.Connection();
    EXPECT_GT(GeraIDEmBloco("PEDIDO_ITENS"), depois);
    // And after the connection is opened again.
    const int aoFechar = gerador(base.Connection(), 0);
    // ConexaoGlobal keeps the same address across Close and Open, so comparing pointers would not
    // reveal the new attachment; the rest of the block must be dropped all the same.
    base.Connection().Close();
    base.Connection().Open();
    EXPECT_GT(GeraIDEmBloco("PEDIDO_ITENS"), aoFechar);

    EXPECT_THROW(GeraIDEmBloco("NAO_EXISTE"), db::EFirebirdError);
    EXPECT_THROW(GeraIDEmBloco("PEDIDO_ID,1) FROM RDB$DATABASE --"), rtl::Exception);
}

TEST_F(Library, RecordDigestOfASavedRow) {
    Exec("create table teste_md5 (id integer not null primary key, nome varchar(10), data_ date, "
         "v1 double precision, v2 double precision, s smallint, md5registro varchar(32))");
    Chain c(ConexaoGlobal, "select * from teste_md5 where id = :pID", "TESTE_MD5");
    c.cds.FetchParams();
    c.cds.Params.ParamByName("pID").SetAsInteger(1);
    // The digest is taken in BeforePost, when the values are entered but the row can still be
    // changed, so it is stored by the same insert.
    c.cds.BeforePost = [](db::TDataSet& ds) { ds.FieldByName("MD5REGISTRO").SetAsString(GeraMD5Registro(ds)); };
    c.cds.Open();
    c.cds.Append();
    c.cds.FieldByName("ID").SetAsInteger(1);
    c.cds.FieldByName("NOME").SetAsString("AB ");
    c.cds.FieldByName("V1").SetAsFloat(10.5);
    c.cds.FieldByName("V2").SetAsFloat(3);
    c.cds.FieldByName("S").SetAsInteger(7);
    testsupport::DialogsScript dialogs;
    ASSERT_TRUE(GravaDataSet(c.cds));
    EXPECT_TRUE(dialogs->Calls().empty());

    // Recomputed from the row as the data base holds it.
    db::TSQLQuery q(ConexaoGlobal);
    q.SQL.Add("select * from teste_md5 where id = 1");
    q.Open();
    // Fields join in column order with no separator: 1, AB without its trailing space, 30/12/1899
    // for the null date, 10,5 and 3. The smallint 7 is left out, and so is MD5REGISTRO: it was
    // null when the digest was made and holds the digest now, so including it would change the
    // result.
    EXPECT_EQ(TextoMD5Registro(q), "1AB30/12/189910,53");
    EXPECT_EQ(GeraMD5Registro(q), "EEADC1DD20D87DFAD732EC8861EA748B");
    EXPECT_EQ(q.FieldByName("MD5REGISTRO").AsString(), "EEADC1DD20D87DFAD732EC8861EA748B");

    Exec("update teste_md5 set v1 = 10.6 where id = 1");  // outside the program
    q.Close();
    q.Open();
    // The text now has 10,6 in place of 10,5, which gives another digest; that is how a change
    // made without passing BeforePost shows.
    EXPECT_NE(GeraMD5Registro(q), rtl::Trim(q.FieldByName("MD5REGISTRO").AsString()));

    // A time-only value counts from day zero; integers and texts as shown.
    db::TClientDataSet mem;
    mem.FieldDefs().Add("H", db::TFieldType::ftTime);
    mem.FieldDefs().Add("T", db::TFieldType::ftTimeStamp);
    mem.FieldDefs().Add("N", db::TFieldType::ftInteger);
    mem.FieldDefs().Add("COO_1", db::TFieldType::ftInteger);
    mem.CreateDataSet();
    mem.Append();
    mem.FieldByName("H").SetAsDateTime(rtl::EncodeTime(14, 5, 9, 0));
    mem.FieldByName("T").SetAsDateTime(rtl::EncodeDate(2017, 3, 15));
    mem.FieldByName("N").SetAsInteger(-4);
    mem.FieldByName("COO_1").SetAsInteger(99);
    mem.Post();
    // The parts are 30/12/1899 14:05:09, then 15/03/2017 without a time because it is midnight,
    // then -4. COO_1 adds nothing: its 99 is absent although N, also an integer, is there.
    EXPECT_EQ(TextoMD5Registro(mem), "30/12/1899 14:05:0915/03/2017-4");
}

TEST_F(Library, DigestCheckOfOrdersAndTheirItems) {
    Chain ped(ConexaoGlobal, "select * from pedido where pedido.id = :pID", "PEDIDO");
    Chain itens(ConexaoGlobal,
                "select pedido_itens.*,pedido.coo,pedido.ccf\nfrom pedido_itens\n"
                "inner join pedido on pedido.id = pedido_itens.idpedido\nwhere pedido_itens.idpedido = :pID",
                "PEDIDO_ITENS");
    auto digest = [](db::TDataSet& ds) { ds.FieldByName("MD5REGISTRO").SetAsString(GeraMD5Registro(ds)); };
    for (Chain* c : {&ped, &itens}) {
        c->cds.FetchParams();
        c->cds.Params.ParamByName("pID").SetAsInteger(7);
        c->cds.BeforePost = digest;
    }
    ped.cds.Open();
    ped.cds.Append();
    for (const char* f : {"IDCLIENTE", "ID_VENDEDOR", "ID_CLASSIFICACAO", "IDEMPRESA"}) ped.cds.FieldByName(f).SetAsInteger(1);
    ped.cds.FieldByName("ID").SetAsInteger(7);
    ped.cds.FieldByName("COO").SetAsInteger(321);
    ped.cds.FieldByName("DATA_PEDIDO").SetAsDateTime(rtl::EncodeDateTime(2024, 3, 5, 10, 0, 0, 0));
    ped.cds.FieldByName("VALOR_TOTAL").SetAsFloat(12.34);
    ASSERT_TRUE(GravaDataSet(ped.cds));
    itens.cds.Open();
    for (int id : {70, 71}) {
        itens.cds.Append();
        itens.cds.FieldByName("ID").SetAsInteger(id);
        itens.cds.FieldByName("IDPEDIDO").SetAsInteger(7);
        itens.cds.FieldByName("IDPRODUTO").SetAsInteger(4);
        itens.cds.FieldByName("DESCRICAO").SetAsString("ÁGUA MINERAL 500ML");
        itens.cds.FieldByName("QUANTIDADE").SetAsFloat(id - 69);
        itens.cds.FieldByName("CANCELADO").SetAsString("N");
        itens.cds.Post();
    }
    ASSERT_TRUE(GravaDataSet(itens.cds));

    // The first argument picks the check: 0 the order's own row, 1 one of its items, with the
    // order id next and the item id last. A missing order fails, but 99, which selects neither,
    // passes.
    EXPECT_TRUE(VerificaMD5RegistroTabela(0, 7, 0));
    EXPECT_TRUE(VerificaMD5RegistroTabela(1, 7, 71));
    EXPECT_FALSE(VerificaMD5RegistroTabela(0, 8, 0));  // no such order
    EXPECT_TRUE(VerificaMD5RegistroTabela(99, 0, 0));
    Exec("update pedido_itens set quantidade = 5 where id = 70");
    EXPECT_FALSE(VerificaMD5RegistroTabela(1, 7, 70));
    EXPECT_FALSE(VerificaMD5RegistroTabela(1, 7, 999));  // not in the order: its first item
    // Digests are per row, so the change to item 70 leaves item 71 valid.
    EXPECT_TRUE(VerificaMD5RegistroTabela(1, 7, 71));
    Exec("update pedido set coo = 322 where id = 7");
    EXPECT_FALSE(VerificaMD5RegistroTabela(0, 7, 0));
}

TEST_F(Library, AFailedSaveShowsItsMessagesAndLeavesNothing) {
    Chain c(ConexaoGlobal, "select * from classificacao where classificacao.tipo_movimento = :pTipo", "CLASSIFICACAO");
    c.cds.FetchParams();
    c.cds.Params.ParamByName("pTipo").SetAsInteger(9);
    bool recusa = true;
    // Acts as a form's own check: it tells the operator and aborts the post. The flag is captured
    // by reference, so the same handler can let rows pass later.
    c.cds.BeforePost = [&](db::TDataSet&) {
        if (recusa) {
            ui::MessageDlg("Informe a descrição!", ui::TMsgDlgType::mtWarning, ui::mbOK);
            rtl::Abort();
        }
    };
    c.cds.Open();
    c.cds.Append();
    c.cds.FieldByName("ID").SetAsInteger(GeraID("CLASSIFICACAO"));
    c.cds.FieldByName("TIPO_MOVIMENTO").SetAsInteger(9);
    c.cds.FieldByName("APROPRIAR_ICMS_AP").SetAsString("N");
    testsupport::DialogsScript dialogs;
    dialogs->AcknowledgeMessages();
    // GravaDataSet posts the open row itself, so the refusal happens inside it. It catches the
    // abort, shows its text as a second message, returns false and leaves no transaction open.
    EXPECT_FALSE(GravaDataSet(c.cds));
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"Informe a descrição!", "Operation aborted"}));
    EXPECT_FALSE(ConexaoGlobal->InTransaction());
    EXPECT_EQ(Text("select count(*) from classificacao where tipo_movimento = 9"), "0");

    // A data-base error while applying is undone as a whole, and the next save works.
    recusa = false;
    // The refused row is still being inserted with its values, so it needs just the missing
    // description before it can be posted.
    c.cds.FieldByName("DESCRICAO").SetAsString("TESTE");
    c.cds.Post();
    c.cds.Append();
    c.cds.FieldByName("ID").SetAsInteger(1);  // taken by the demo data
    c.cds.FieldByName("TIPO_MOVIMENTO").SetAsInteger(9);
    c.cds.FieldByName("APROPRIAR_ICMS_AP").SetAsString("N");
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    // Two inserts are now pending: TESTE, and one with id 1, which breaks the primary key. Both
    // are undone together, so the count stays 0 although TESTE alone would go in.
    EXPECT_FALSE(GravaDataSet(c.cds));
    // The operator reads what to do, not the data base's text.
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{
                                    "Já existe um registro gravado com este código. Cancele (F5) e inclua o registro "
                                    "novamente para receber um novo código, ou informe outro código."}));
    EXPECT_EQ(Text("select count(*) from classificacao where tipo_movimento = 9"), "0");
    // A rule of the shop's data base (a trigger's exception) is told in its own words.
    Exec("create exception e_classificacao_regra 'Classificação bloqueada pelo escritório.'");
    Exec("create trigger classificacao_regra for classificacao before insert as begin "
         "if (new.id = 1) then exception e_classificacao_regra; end");
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    // The failed rows are still pending and are sent again unchanged. The trigger runs before the
    // row is stored and its key checked, so its exception comes back this time, not the duplicate.
    EXPECT_FALSE(GravaDataSet(c.cds));
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"Classificação bloqueada pelo escritório."}));
    Exec("drop trigger classificacao_regra");
    // The current row is the one with id 1; without it the pending TESTE row can be saved.
    c.cds.Delete();
    EXPECT_TRUE(GravaDataSet(c.cds));
    EXPECT_EQ(Text("select descricao from classificacao where tipo_movimento = 9"), "TESTE");
    EXPECT_FALSE(ConexaoGlobal->InTransaction());
}

TEST_F(Library, ASaveWithNothingToApplyOnlyCommits) {
    Chain c(ConexaoGlobal, "select * from forma_pagto order by forma_pagto.descricao", "FORMA_PAGTO");
    c.cds.Open();
    testsupport::DialogsScript dialogs;
    // Nothing is pending, yet the call counts as a success and leaves the data set open with its
    // four rows.
    EXPECT_TRUE(GravaDataSet(c.cds));
    EXPECT_EQ(c.cds.State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(c.cds.RecordCount(), 4);
    EXPECT_FALSE(ConexaoGlobal->InTransaction());
    c.cds.Close();
    EXPECT_TRUE(GravaDataSet(c.cds));  // a closed data set: start and commit
    EXPECT_TRUE(dialogs->Calls().empty());
}

TEST_F(Library, StockAndProductLookups) {
    // A product with no stock row reads as 0, not as an error. AtualizaEstoque replaces the
    // quantity: 48 becomes 47.5, not 95.5.
    EXPECT_DOUBLE_EQ(RetornaEstoque(3), 48);
    EXPECT_DOUBLE_EQ(RetornaEstoque(99), 0);
    EXPECT_TRUE(AtualizaEstoque(3, 47.5));
    EXPECT_DOUBLE_EQ(RetornaEstoque(3), 47.5);
    EXPECT_TRUE(VerificaEstoqueSuficiente(4, 240));
    EXPECT_FALSE(VerificaEstoqueSuficiente(4, 240.5));
    EXPECT_EQ(RetornaTipoProduto(5), 1);
    // A composed product costs the sum of its parts times their quantities, 18.5 + 1.8 = 20.3,
    // compared with a tolerance because 0.9 is not exact in binary. Product 1 gives 0.
    EXPECT_NEAR(RetornaCustoProdutoComposto(5), 18.5 + 2 * 0.9, 1e-9);
    EXPECT_DOUBLE_EQ(RetornaCustoProdutoComposto(1), 0);
    AtualizaPrecoProduto(4, 1, 2.75);
    EXPECT_EQ(Text("select preco_venda from produtos where id = 4"), "2,75");
    EXPECT_EQ(ProximoNumeroTamanho(), 1);

    // Product 0 means all products: company 2 gets five stock rows. Product 3 gets 48 there
    // although the update above left 47.5, so the amount does not come from the changed quantity.
    EXPECT_TRUE(GeraEstoqueEmpresa(0, 2, 0));
    EXPECT_EQ(Text("select count(*) from estoque where idempresa = 2"), "5");
    EXPECT_EQ(Text("select quantidade from estoque where idempresa = 2 and idproduto = 3"), "48");
    EXPECT_TRUE(GeraEstoqueEmpresa(4, 2, 10));  // the row exists: nothing added
    EXPECT_EQ(Text("select count(*) from estoque where idempresa = 2"), "5");

    Exec("insert into fechamento_est (id, mes, ano, idempresa) values (1, '03', '2024', 1)");
    // The month and year of the date are matched against the texts 03 and 2024, so 31 March is
    // closed and the next day is open. IdEmpresa limits the search, and company 2 has no closing.
    EXPECT_TRUE(VerificaFechamentoEstoque(rtl::EncodeDate(2024, 3, 31)));
    EXPECT_FALSE(VerificaFechamentoEstoque(rtl::EncodeDate(2024, 4, 1)));
    IdEmpresa = 2;
    EXPECT_FALSE(VerificaFechamentoEstoque(rtl::EncodeDate(2024, 3, 31)));
}

TEST_F(Library, OrderTableAndServiceLookups) {
    Exec("insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, caixa, coo) "
         "values (10, '0000000010', 1, 1, 1, 1, '001', 120)");
    Exec("insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, caixa, coo) "
         "values (11, '0000000011', 1, 1, 1, 1, '002', 500)");
    Exec("insert into pedido_formapag (id, idpedido, id_formapag_cupom, tipo_documento, vincular) values (1, 10, 2, 1, 'S')");
    Exec("insert into pedido_formapag (id, idpedido, id_formapag_cupom, tipo_documento, vincular) values (2, 10, 1, 0, 'S')");
    EXPECT_TRUE(VerificaNumeroPedido("0000000010"));
    EXPECT_FALSE(VerificaNumeroPedido("'or 1=1--"));
    EXPECT_EQ(RetornaUltimoCOO("001"), 120);
    EXPECT_EQ(RetornaUltimoPedido("002"), 11);
    EXPECT_EQ(RetornaUltimoCOO("009"), 0);
    // Both payments of order 10 have vincular S but one is counted; they differ in
    // id_formapag_cupom and tipo_documento.
    EXPECT_EQ(RetornaQtdePagtoVinculado(10), 1);
    EXPECT_EQ(RetornaQtdePagtoVinculado(11), 0);

    Exec("insert into registro61 (id, idempresa, data_emissao, num_ordem) values (1, 1, '2024-03-05', 7)");
    Exec("insert into registro61 (id, idempresa, data_emissao, num_ordem) values (2, 1, '2024-03-05', 3)");
    Exec("insert into registro61 (id, idempresa, data_emissao, num_ordem) values (3, 2, '2024-03-05', 1)");
    std::string primeiro, ultimo;
    // The lowest and highest num_ordem of the day come back as text through the references.
    // Company 2's row, with 1, would be the lowest, so the 3 shows the filter by IdEmpresa.
    RetornaNumOrdemRegistro61(rtl::EncodeDate(2024, 3, 5), primeiro, ultimo);
    EXPECT_EQ(primeiro, "3");
    EXPECT_EQ(ultimo, "7");

    Exec("insert into mesas_abertas (id, id_mesa, status, numero_mesa) values (1, 4, 0, '04')");
    std::string numero = "x";
    RetornaNumeroMesa(1, numero);
    EXPECT_EQ(numero, "04");
    AlteraStatusMesa(1, 3);
    EXPECT_EQ(Text("select status from mesas_abertas where id = 1"), "3");

    Exec("insert into os_horas (id, id_os, tempo_gasto, realizado) values (1, 5, '01:30:00', 'Troca de óleo. ')");
    Exec("insert into os_horas (id, id_os, tempo_gasto, realizado) values (2, 5, '00:45:00', 'Lavagem.')");
    EXPECT_EQ(rtl::FormatDateTime("hh:nn", RetornaTempoGastoOS(5)), "02:15");
    EXPECT_EQ(RetornaServicosRealizadosOS(5), "Troca de óleo. Lavagem.");

    db::TSQLQuery q(ConexaoGlobal);
    q.SQL.Add("select * from forma_pagto");
    q.Open();
    q.Last();
    EXPECT_EQ(ContaRegistros(q), 4);
    // The cursor was on the last row; counting leaves it on the first, so a caller in the middle
    // of a loop would lose its place.
    EXPECT_EQ(q.RecNo(), 1);
}

TEST_F(Library, FuelLookupsTakeTheirValuesAsParameters) {
    EXPECT_EQ(RetornaQtdeBicos(), 4);
    EXPECT_TRUE(VerificaBicoCadastrado("01"));
    EXPECT_FALSE(VerificaBicoCadastrado("05"));
    EXPECT_FALSE(VerificaBicoCadastrado("1'"));
    EXPECT_THROW(VerificaBicoCadastrado("0' or '1'='1"), db::EFirebirdError);  // longer than the column
    EXPECT_TRUE(VerificaBombaCadastrada(1));
    EXPECT_FALSE(VerificaBombaCadastrada(3));
    EXPECT_TRUE(VerificaTanqueCadastrado(2));
    EXPECT_EQ(BicoProduto(2), "02");
    EXPECT_EQ(BicoProduto(3), "");
    EXPECT_DOUBLE_EQ(RetornaEstoqueBico("02"), 12000);

    Exec("insert into abastecimentos (id, num_bico, idproduto, status_abastec, litros, data_abast, hora_abastec, "
         "remanecente, automatico) values (1, '01', 1, 4, 10.5, '2024-03-05', '2024-03-05 08:00:00', 'N', 'N')");
    Exec("insert into abastecimentos (id, num_bico, idproduto, status_abastec, litros, data_abast, hora_abastec, "
         "remanecente, automatico) values (2, '01', 1, 4, 20.25, '2024-03-05', '2024-03-05 15:30:00', 'N', 'S')");
    Exec("insert into abastecimentos (id, num_bico, idproduto, status_abastec, litros, data_abast, hora_abastec, "
         "remanecente, automatico) values (3, '01', 1, 4, 5, '2024-03-06', '2024-03-06 09:00:00', 'N', 'N')");
    const rtl::TDateTime dia = rtl::EncodeDate(2024, 3, 5);
    // The first sum takes the two rows of 5 March, 10.5 + 20.25. With S in place of N the 5 litres
    // of 6 March come in as well, giving 35.75, although all three rows have remanecente N.
    EXPECT_DOUBLE_EQ(RetornaLitrosBico("01", 1, 4, "N", dia), 30.75);
    EXPECT_DOUBLE_EQ(RetornaLitrosBico("01", 1, 4, "S", dia), 35.75);
    // The last argument picks the side of 12:00: 0 takes the row at 08:00, 1 the one at 15:30, and
    // together they make the day's 30.75.
    EXPECT_DOUBLE_EQ(RetornaLitrosBicoHora("01", 1, 4, "N", dia, rtl::EncodeTime(12, 0, 0, 0), 0), 10.5);
    EXPECT_DOUBLE_EQ(RetornaLitrosBicoHora("01", 1, 4, "N", dia, rtl::EncodeTime(12, 0, 0, 0), 1), 20.25);

    Exec("insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data, vespeb) values (1, 1, 1, 1, '2024-03-05', 1.5)");
    Exec("insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data, vespeb) values (2, 1, 1, 1, '2024-03-05', 2)");
    EXPECT_DOUBLE_EQ(RetornaVespebBico(1, dia), 3.5);
    EXPECT_DOUBLE_EQ(RetornaVespebBico(2, dia), 0);

    Exec("insert into pedido_itens (id, idpedido, idproduto, num_item, id_tanque, id_bomba, id_bico, ei, ef, "
         "id_abastecimento) values (1, 10, 1, 1, 1, 1, 1, 100, 110.5, null)");
    Exec("insert into pedido_itens (id, idpedido, idproduto, num_item, id_tanque, id_bomba, id_bico, ei, ef, "
         "id_abastecimento) values (2, 10, 1, 2, 1, 1, 1, 110.5, 130.75, 1)");
    Exec("insert into pedido_itens (id, idpedido, idproduto, num_item) values (3, 10, 4, 3)");
    // The data set must exist before it can be loaded. Item 3 has no tank, bomba or bico, so two
    // of the three items arrive.
    CriaDataSetEncerrantes();
    CarregaEncerrantesPedido(*DataSetEncerrantes, 10, false);
    EXPECT_EQ(DataSetEncerrantes->RecordCount(), 2);
    EXPECT_EQ(DataSetEncerrantes->FieldByName("BICO").AsString(), "01");
    EXPECT_EQ(DataSetEncerrantes->FieldByName("TANQUE").AsInteger(), 1);
    // Still two rows, not four: a load replaces what the earlier one left.
    CarregaEncerrantesPedido(*DataSetEncerrantes, 10, true);
    ASSERT_EQ(DataSetEncerrantes->RecordCount(), 2);  // one automatic flag each
    // Item 1 has no id_abastecimento and so no automatic flag to take; it must stay in the list
    // with AUTO null, not drop out.
    bool viuNulo = false;
    for (DataSetEncerrantes->First(); !DataSetEncerrantes->Eof(); DataSetEncerrantes->Next())
        if (DataSetEncerrantes->FieldByName("AUTO").IsNull()) viuNulo = true;
    EXPECT_TRUE(viuNulo);
}

TEST_F(Library, PermissionNeedsAnAllowingRowOfTheApplication) {
    Exec("insert into usuarios_permissoes (id, id_perfil, permite, menuitem, nome_app) values (1, 3, 'S', 'AbrirCaixa1', 'CAIXA2')");
    Exec("insert into usuarios_permissoes (id, id_perfil, permite, menuitem, nome_app) values (2, 3, 'N', 'Sangria1', 'Caixa2')");
    testsupport::DialogsScript dialogs;
    dialogs->AcknowledgeMessages();
    // The row says CAIXA2 while NomeAplicacao is Caixa2, so case does not matter. An N and a
    // missing row are both refusals, and each shows the message, hence two texts below; a grant
    // shows none.
    EXPECT_TRUE(VerificaPermissao(3, "AbrirCaixa1"));
    EXPECT_TRUE(dialogs->Calls().empty());
    EXPECT_FALSE(VerificaPermissao(3, "Sangria1"));
    EXPECT_FALSE(VerificaPermissao(4, "AbrirCaixa1"));
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>(
                                    2, "Usuário não tem permissão nesse ponto do aplicativo. Verifique!!!")));
}

// A plain TEST, since these data sets live in memory and need no connection. The Cria calls leave
// their global data sets open, ready for FieldByName.
TEST(GlobalState, InMemoryDataSetsOfTheFuelChecks) {
    CriaDataSetBicos();
    ASSERT_TRUE(DataSetBicos->Active());
    EXPECT_TRUE(DataSetBicos->IsEmpty());
    EXPECT_EQ(DataSetBicos->FieldByName("BICO").Size(), 2);
    CriaDataSetEncerrantes();
    EXPECT_EQ(DataSetEncerrantes->FieldCount(), 6);
    EXPECT_EQ(DataSetEncerrantes->FieldByName("AUTO").Size(), 1);
}

}  // namespace
