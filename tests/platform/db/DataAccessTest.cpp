// The data-access layer against an embedded Firebird data base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/DateUtils.h"
#include "tests/support/FbTestDb.h"

namespace {

using db::TFieldType;
using testsupport::FbTestDb;
using Chain = testsupport::TableChain;

// The procedure bodies contain semicolons, so the terminator is switched to ^ around them and back
// again before the commit. Both pedido and pedido_itens have columns id, coo and ccf, which is
// what gives the join tests their duplicate names. Many tests insert by position, so a column
// added or moved here changes what their values mean.
const char* kSchema = R"(
create table tipos (
  id integer not null primary key,
  pequeno smallint,
  grande bigint,
  valor numeric(15,2),
  taxa decimal(9,4),
  real_ double precision,
  fixo char(3),
  texto varchar(20),
  data_ date,
  hora time,
  momento timestamp,
  memo blob sub_type text,
  bytes blob sub_type binary
);
create table pedido (id integer not null primary key, coo integer, ccf integer, cliente varchar(30));
create table pedido_itens (id integer not null primary key, idpedido integer, coo integer, ccf integer, produto varchar(20));
create generator pedido_id;
set term ^ ;
create procedure soma (a integer, b integer) returns (total integer) as
begin
  total = a + b;
end^
create procedure sequencia (n integer) returns (i integer, dobro integer) as
begin
  i = 1;
  while (i <= n) do
  begin
    dobro = i * 2;
    suspend;
    i = i + 1;
  end
end^
set term ; ^
commit;
)";

// GoogleTest builds a new fixture object for each test, so a test starts with its own data base,
// the schema just loaded and the tables empty. Fixed ids such as 1 can therefore be used again
// from test to test.
class DataAccess : public ::testing::Test {
protected:
    void SetUp() override {
        db::ExecuteScript(conn(), kSchema);
    }
    db::TSQLConnection& conn() { return base.Connection(); }
    // Runs the select on the fixture's own connection and returns the first column of its first
    // row. It therefore sees rows that this connection has written but not yet committed; to prove
    // a commit, the tests ask a second connection instead.
    int64_t Count(const std::string& sql) {
        db::TSQLQuery q(&conn());
        q.SQL.Add(sql);
        q.Open();
        return q.Fields(0).AsLargeInt();
    }
    // Built with the fixture, before SetUp runs the schema through it. It is destroyed after the
    // test body has returned, so the queries and extra connections that are locals of a test are
    // gone before the data base they use.
    FbTestDb base{FbTestDb::kEmpty};
};

TEST_F(DataAccess, FieldKindsAndValuesFollowTheColumnTypes) {
    // The values are picked to show conversions: 9000000000 does not fit 32 bits, 'ab' is shorter
    // than its char(3) column and must come back padded, the varchar text ends in a blank that
    // must survive, and the binary value starts with a zero byte.
    conn().ExecuteDirect(
        "insert into tipos values (1, 7, 9000000000, 10.53, 1.2345, 10.5, 'ab', 'Ação ', '2017-03-15', '14:05:09', "
        "'2017-03-15 14:05:09', 'Observação', x'00FF')");
    conn().ExecuteDirect("insert into tipos (id) values (2)");
    db::TSQLQuery q(&conn());
    q.SQL.Add("select * from tipos order by id");
    q.Open();
    // What one column should give: the field's kind, its size and its value as text. Numbers are
    // expected with a decimal comma and dates as day/month/year. For the numeric columns the size
    // is the scale, so numeric(15,2) gives 2.
    struct Row {
        const char* name;
        TFieldType type;
        int size;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"ID", TFieldType::ftInteger, 0, "1"},
        {"PEQUENO", TFieldType::ftSmallint, 0, "7"},
        {"GRANDE", TFieldType::ftLargeint, 0, "9000000000"},
        {"VALOR", TFieldType::ftBCD, 2, "10,53"},
        {"TAXA", TFieldType::ftBCD, 4, "1,2345"},
        {"REAL_", TFieldType::ftFloat, 0, "10,5"},
        {"FIXO", TFieldType::ftFixedChar, 3, "ab "},
        {"TEXTO", TFieldType::ftString, 20, "Ação "},
        {"DATA_", TFieldType::ftDate, 0, "15/03/2017"},
        {"HORA", TFieldType::ftTime, 0, "14:05:09"},
        {"MOMENTO", TFieldType::ftTimeStamp, 0, "15/03/2017 14:05:09"},
        {"MEMO", TFieldType::ftMemo, 0, "Observação"},
    };
    // Twelve columns are in the table above; BYTES is the thirteenth and is compared on its own
    // below, since its text holds a zero byte. An ASSERT is used because the lookups that follow
    // make no sense with other columns.
    ASSERT_EQ(q.FieldCount(), 13);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const db::TField& f = q.FieldByName(r.name);
        EXPECT_EQ(f.DataType(), r.type);
        // A size of 0 in the table means that the size is not compared, not that it has to be 0.
        if (r.size) {
            EXPECT_EQ(f.Size(), r.size);
        }
        EXPECT_EQ(f.AsString(), r.text);
    }
    EXPECT_EQ(q.FieldByName("BYTES").DataType(), TFieldType::ftBlob);
    EXPECT_EQ(q.FieldByName("BYTES").AsString(), std::string("\x00\xFF", 2));
    // Required follows from the column's not null, without the test having set it.
    EXPECT_TRUE(q.FieldByName("ID").Required);
    EXPECT_EQ(q.FieldByName("DATA_").AsDateTime(), rtl::EncodeDate(2017, 3, 15));

    q.Next();
    EXPECT_FALSE(q.Eof());
    // The second row was inserted with an id alone, so the loop starts at 1 to pass over column 0
    // and expects null in the rest. Being on the last row is not yet Eof; it takes the further
    // Next below to reach it.
    for (int i = 1; i < q.FieldCount(); ++i) EXPECT_TRUE(q.Fields(i).IsNull()) << q.Fields(i).FieldName();
    q.Next();
    EXPECT_TRUE(q.Eof());
}

TEST_F(DataAccess, ParametersByNameWithTypedValues) {
    // Names has one entry for each place a parameter stands, so pID is listed twice, and the
    // letter case is kept. A colon inside single quotes, double quotes, a line comment or a block
    // comment starts no parameter, which is why a, b, c and d are missing.
    EXPECT_EQ(db::ParseParams("select ':a', \":b\" from t -- :c\n where x = :pID and y = :pID /* :d */ and z=:z_2").Names,
              (std::vector<std::string>{"pID", "pID", "z_2"}));

    db::TSQLQuery ins(&conn());
    ins.SQL.Add("insert into tipos (id, texto, data_, momento, valor, real_)");
    ins.SQL.Add("values (:pID, :pTexto, :pData, :pMomento, :pValor, :pReal)");
    ins.ParamByName("pID").SetAsInteger(5);
    // The quote and the semicolon travel as part of the value and not of the statement, so they
    // need no doubling and must match unchanged in the select below.
    ins.ParamByName("pTexto").SetAsString("O'Brien; drop x");
    // A date-time into a DATE column keeps the day.
    ins.ParamByName("pData").SetAsDateTime(rtl::EncodeDateTime(2020, 2, 29, 23, 59, 0, 0));
    ins.ParamByName("pMomento").SetAsDateTime(rtl::EncodeDateTime(2020, 2, 29, 23, 59, 58, 0));
    // As a double, 2.675 is slightly below that value, so rounding its exact binary value to two
    // places would give 2.67. The column must hold 2.68, the result of rounding the decimal number
    // as written.
    ins.ParamByName("pValor").SetAsFloat(2.675);
    // Clear sends a null for this parameter; the value is read back as null further down.
    ins.ParamByName("pReal").Clear();
    ins.ExecSQL();
    EXPECT_EQ(ins.RowsAffected(), 1);

    db::TSQLQuery q(&conn());
    q.SQL.Add("select * from tipos where texto = :pTexto and data_ = :pData and id = :pID");
    q.ParamByName("pTexto").SetAsString("O'Brien; drop x");
    q.ParamByName("pData").SetAsDate(rtl::EncodeDate(2020, 2, 29));
    // Text given for an integer column is compared as the number 5, so the row is still found.
    q.ParamByName("pID").SetAsString("5");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("MOMENTO").AsString(), "29/02/2020 23:59:58");
    EXPECT_EQ(q.FieldByName("VALOR").AsString(), "2,68");
    EXPECT_TRUE(q.FieldByName("REAL_").IsNull());
    EXPECT_THROW(q.ParamByName("pOutro"), db::EDatabaseError);

    // Text and binary blobs through parameters come back as they went in.
    db::TSQLQuery blob(&conn());
    blob.SQL.Add("insert into tipos (id, memo, bytes) values (6, :pMemo, :pBytes)");
    blob.ParamByName("pMemo").SetAsMemo("Observação: ação");
    // These bytes are not valid UTF-8 and begin with zero, so a conversion between character sets
    // or a stop at the first zero would show in the comparison below.
    blob.ParamByName("pBytes").SetAsString(std::string("\x00\xC3\xFF", 3));
    blob.ExecSQL();
    db::TSQLQuery back(&conn());
    back.SQL.Add("select memo, bytes, char_length(memo) as n from tipos where id = 6");
    back.Open();
    EXPECT_EQ(back.FieldByName("MEMO").AsString(), "Observação: ação");
    // The text has 16 characters but takes 20 bytes in UTF-8, as four of its letters need two
    // bytes each. A count of 16 shows that the server received it as text in the right character
    // set.
    EXPECT_EQ(back.FieldByName("N").AsInteger(), 16);
    EXPECT_EQ(back.FieldByName("BYTES").AsString(), std::string("\x00\xC3\xFF", 3));
}

// Row by row: each row is the query's one record, in the select's order, with the duplicate
// names made unique as on Open; other statements run meanwhile; none is kept, and the query is
// closed afterwards, also when the row's handler throws. No row: no call.
TEST_F(DataAccess, RowByRowEachRowIsTheOneRecord) {
    // Items and orders are paired in reverse: item i belongs to order 6 - i, so P1 goes with order
    // 5, whose coo is 105, and P5 with order 1. The order of the result thus cannot come from the
    // order of the inserts in pedido.
    for (int i = 1; i <= 5; ++i) {
        conn().ExecuteDirect("insert into pedido (id, coo, ccf, cliente) values (" + std::to_string(i) + ", " +
                             std::to_string(100 + i) + ", " + std::to_string(i % 2) + ", 'C" + std::to_string(i) + "')");
        conn().ExecuteDirect("insert into pedido_itens (id, idpedido, coo, produto) values (" + std::to_string(10 + i) +
                             ", " + std::to_string(6 - i) + ", 0, 'P" + std::to_string(i) + "')");
    }
    db::TSQLQuery q(&conn());
    q.SQL.Add("select i.*, p.coo, p.cliente from pedido_itens i join pedido p on p.id = i.idpedido");
    q.SQL.Add("where p.coo > :pCOO order by p.coo desc");
    // Order 1 has coo 101 and fails the strict comparison, so four of the five rows remain, from
    // 105 down to 102.
    q.ParamByName("pCOO").SetAsInteger(101);
    std::vector<std::string> vistos;
    q.ForEachRow([&](db::TSQLQuery& r) {
        EXPECT_EQ(r.RecordCount(), 1);
        EXPECT_FALSE(r.Eof());
        // The item's own COO comes first in the select and keeps its name, so the order's becomes
        // COO_1. Count runs another statement on the same connection while this query is still
        // being read; the 5 at the end of each text shows that neither disturbs the other.
        vistos.push_back(r.FieldByName("PRODUTO").AsString() + ":" + r.FieldByName("COO_1").AsString() + ":" +
                         r.FieldByName("CLIENTE").AsString() + ":" + std::to_string(Count("select count(*) from pedido")));
    });
    EXPECT_EQ(vistos, (std::vector<std::string>{"P1:105:C5:5", "P2:104:C4:5", "P3:103:C3:5", "P4:102:C2:5"}));
    EXPECT_FALSE(q.Active());
    // Opened again as usual, the same query gives every row.
    q.Open();
    EXPECT_EQ(q.RecordCount(), 4);
    q.Close();

    int chamadas = 0;
    // With 0 all five rows match, so the handler that throws at its second call leaves three rows
    // unread. The query must still end up closed, ready for the next run with another parameter
    // value.
    q.ParamByName("pCOO").SetAsInteger(0);
    EXPECT_THROW(q.ForEachRow([&](db::TSQLQuery&) {
                     if (++chamadas == 2) throw rtl::Exception("parou");
                 }),
                 rtl::Exception);
    EXPECT_EQ(chamadas, 2);
    EXPECT_FALSE(q.Active());
    q.ParamByName("pCOO").SetAsInteger(999);
    // No order has a coo above 999, so the counter stays at the 2 calls left by the run before.
    q.ForEachRow([&](db::TSQLQuery&) { ++chamadas; });
    EXPECT_EQ(chamadas, 2);
}

TEST_F(DataAccess, StatementsOutsideATransactionCommitOnTheirOwn) {
    // A second connection does not see uncommitted work of the first, so finding the row through
    // it proves that the insert was committed without a transaction having been asked for.
    auto other = base.Connect();
    conn().ExecuteDirect("insert into pedido (id) values (1)");
    db::TSQLQuery seen(other.get());
    seen.SQL.Add("select count(*) from pedido");
    seen.Open();
    EXPECT_EQ(seen.Fields(0).AsInteger(), 1);

    db::TTransactionDesc td;
    td.TransactionID = 77;
    conn().StartTransaction(td);
    EXPECT_TRUE(conn().InTransaction());
    conn().ExecuteDirect("insert into pedido (id) values (2)");
    // Outside a unit of work transactions do not nest: a second start is refused, and the one
    // already open goes on and can still be rolled back.
    EXPECT_THROW(conn().StartTransaction(td), db::EDatabaseError);
    conn().Rollback(td);
    EXPECT_FALSE(conn().InTransaction());
    // Row 2 went with the rollback. Row 1 stays, as it was committed before the transaction began.
    EXPECT_EQ(Count("select count(*) from pedido"), 1);
}

// Reads outside a transaction share one reading transaction: each still sees
// every commit made before it ran, on this connection or another, and a
// selectable procedure that writes still runs and keeps what it wrote.
TEST_F(DataAccess, ReadsOutsideATransactionSeeEveryCommitBeforeThem) {
    conn().ExecuteDirect(
        "create procedure grava_pedido (n integer) returns (total integer) as begin "
        "insert into pedido (id) values (:n); select count(*) from pedido into :total; suspend; end");
    auto other = base.Connect();
    // This first read comes before the other connection writes on purpose. A reading transaction
    // that held on to the state of its first read would still answer 0 after that commit, where 1
    // is expected.
    EXPECT_EQ(Count("select count(*) from pedido"), 0);
    // Another connection's commit.
    other->ExecuteDirect("insert into pedido (id, cliente) values (1, 'A')");
    EXPECT_EQ(Count("select count(*) from pedido"), 1);
    // This connection's own commit, through a saved client data set.
    Chain c(&conn(), "select * from pedido where id = 1", "pedido");
    c.cds.Open();
    c.cds.Edit();
    c.cds.FieldByName("CLIENTE").SetAsString("B");
    c.cds.Post();
    db::TTransactionDesc td;
    td.TransactionID = 5;
    conn().StartTransaction(td);
    c.cds.ApplyUpdates(0);
    conn().Commit(td);
    db::TSQLQuery cliente(other.get());
    cliente.SQL.Add("select cliente from pedido where id = 1");
    cliente.Open();
    EXPECT_EQ(cliente.Fields(0).AsString(), "B");
    db::TSQLQuery proprio(&conn());
    proprio.SQL.Add("select cliente from pedido where id = 1");
    proprio.Open();
    EXPECT_EQ(proprio.Fields(0).AsString(), "B");
    // A change another connection has not committed yet is not seen; once committed, it is.
    db::TTransactionDesc outra;
    outra.TransactionID = 6;
    other->StartTransaction(outra);
    other->ExecuteDirect("insert into pedido (id) values (2)");
    EXPECT_EQ(Count("select count(*) from pedido"), 1);
    other->Commit(outra);
    EXPECT_EQ(Count("select count(*) from pedido"), 2);
    // Generators move in a read, and a procedure that writes gets a transaction that may write.
    EXPECT_EQ(Count("select gen_id(pedido_id, 1) from rdb$database"), 1);
    EXPECT_EQ(Count("select gen_id(pedido_id, 1) from rdb$database"), 2);
    // Orders 1 and 2 exist already, so the procedure adds order 3 and counts three. The other
    // connection then has to find that row, which shows that the write done by this select was
    // committed and not dropped with the read.
    EXPECT_EQ(Count("select total from grava_pedido(3)"), 3);
    EXPECT_FALSE(conn().InTransaction());
    db::TSQLQuery visto(other.get());
    visto.SQL.Add("select count(*) from pedido where id = 3");
    visto.Open();
    EXPECT_EQ(visto.Fields(0).AsInteger(), 1);
    // A unit of work still begins after reads.
    EXPECT_NO_THROW(conn().BeginUnit());
    conn().EndUnit(false);
}

// Saves within a unit of work are savepoints: a save undone leaves the others,
// and nothing is seen elsewhere or kept until the unit commits.
TEST_F(DataAccess, AUnitOfWorkKeepsItsSavesTogether) {
    auto other = base.Connect();
    // Counts the orders as the second connection sees them, that is, those already committed by
    // the first.
    auto vistos = [&] {
        db::TSQLQuery q(other.get());
        q.SQL.Add("select count(*) from pedido");
        q.Open();
        return q.Fields(0).AsInteger();
    };
    // One save as a form would make it: start a transaction under the given id, insert one order,
    // then commit or roll back. Inside a unit the end of such a transaction settles only its own
    // row, not the unit.
    auto salva = [&](uint32_t id, int pedido, bool confirma) {
        db::TTransactionDesc td;
        td.TransactionID = id;
        conn().StartTransaction(td);
        conn().ExecuteDirect("insert into pedido (id) values (" + std::to_string(pedido) + ")");
        if (confirma)
            conn().Commit(td);
        else
            conn().Rollback(td);
    };
    {
        db::TWorkUnit unidade(conn());
        EXPECT_TRUE(conn().InUnit());
        EXPECT_THROW(conn().BeginUnit(), db::EDatabaseError);
        salva(1, 1, true);
        salva(2, 2, false);
        salva(3, 3, true);
        conn().ExecuteDirect("insert into pedido (id) values (4)");
        // Orders 1, 3 and 4 remain: the save of order 2 was rolled back, and order 4 was written
        // straight into the unit without a transaction of its own. The second connection still
        // sees none of them.
        EXPECT_EQ(Count("select count(*) from pedido"), 3);
        EXPECT_EQ(vistos(), 0);
    }  // not committed: undone
    EXPECT_FALSE(conn().InUnit());
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(Count("select count(*) from pedido"), 0);

    // The first unit left no rows behind, so the same order numbers can be inserted again without
    // a key violation.
    db::TWorkUnit unidade(conn());
    salva(1, 1, true);
    salva(2, 2, false);
    salva(1, 3, true);  // an id used again once its save ended
    unidade.Commit();
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(vistos(), 2);
    EXPECT_EQ(Count("select count(*) from pedido where id in (1, 3)"), 2);

    // A unit does not begin inside a transaction, and a closing connection drops an open one.
    db::TTransactionDesc td;
    td.TransactionID = 9;
    conn().StartTransaction(td);
    EXPECT_THROW(conn().BeginUnit(), db::EDatabaseError);
    conn().Rollback(td);
    // Started directly and not through a TWorkUnit, so no object ends this unit; closing the
    // connection has to do it. Orders 5 and 6 are lost then, and the second connection goes on
    // seeing the two rows committed before.
    conn().BeginUnit();
    salva(5, 5, true);
    conn().ExecuteDirect("insert into pedido (id) values (6)");
    EXPECT_NO_THROW(conn().Close());
    EXPECT_FALSE(conn().InUnit());
    EXPECT_EQ(vistos(), 2);
}

// A statement run again keeps what it was prepared with, and its input message
// follows the kinds of the values its parameters carry each time.
TEST_F(DataAccess, AStatementRunAgainTakesEachRunsParameterKinds) {
    // One run of both statements: the value, the kind it is sent as, and the result expected from
    // the cast to text and from the cast to integer plus one.
    struct Caso {
        const char* nome;
        db::TValue valor;
        TFieldType tipo;
        const char* texto;  // as text; nullptr: null
        const char* inteiro;
    };
    // The order of the cases matters. Going from one character to ten makes the input grow, a null
    // lies between values, and the integer returns after other kinds. The currency case has four
    // decimals as text, while its cast to integer rounds 10.25 to 10, so adding one gives 11.
    const Caso casos[] = {
        {"integer", int64_t{41}, TFieldType::ftInteger, "41", "42"},
        {"short text", std::string("7"), TFieldType::ftString, "7", "8"},
        {"longer text", std::string("0000000123"), TFieldType::ftString, "0000000123", "124"},
        {"floating", 2.0, TFieldType::ftFloat, "2.000000000000000", "3"},
        {"currency", 10.25, TFieldType::ftCurrency, "10.2500", "11"},
        {"null", db::TValue{}, TFieldType::ftInteger, nullptr, nullptr},
        {"integer again", int64_t{-5}, TFieldType::ftInteger, "-5", "-4"},
        {"date", rtl::EncodeDate(2020, 2, 29), TFieldType::ftDate, "2020-02-29", nullptr},
    };
    db::TSQLQuery q(&conn());
    q.SQL.Add("select cast(:p as varchar(40)) as texto from rdb$database");
    db::TSQLQuery n(&conn());
    n.SQL.Add("select cast(:p as integer) + 1 as mais from rdb$database");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Closing and reopening without touching the SQL makes the same query object run again;
        // only the parameter's value and kind differ from the run before.
        q.Close();
        q.ParamByName("p").SetValue(c.valor, c.tipo);
        q.Open();
        if (c.texto) EXPECT_EQ(q.Fields(0).AsString(), c.texto);
        else EXPECT_TRUE(q.Fields(0).IsNull());
        // A date cannot be cast to an integer in Firebird, so the second statement is left out for
        // that case and its expected integer is not looked at.
        if (c.tipo == TFieldType::ftDate) continue;
        n.Close();
        n.ParamByName("p").SetValue(c.valor, c.tipo);
        n.Open();
        if (c.inteiro) EXPECT_EQ(n.Fields(0).AsString(), c.inteiro);
        else EXPECT_TRUE(n.Fields(0).IsNull());
    }
    // Inserts of texts of other lengths into the same statement.
    db::TSQLQuery ins(&conn());
    ins.SQL.Add("insert into pedido (id, cliente) values (:pID, :pCliente)");
    // The lengths go up to 20 characters, down to none and up again, with a letter of two bytes in
    // the last one. A text that followed a longer one must not keep the tail of it.
    const std::vector<std::string> clientes = {"A", "Maria da Silva Sauro", "", "Zé"};
    for (size_t i = 0; i < clientes.size(); ++i) {
        ins.ParamByName("pID").SetAsInteger(static_cast<int64_t>(i + 1));
        ins.ParamByName("pCliente").SetAsString(clientes[i]);
        ins.ExecSQL();
    }
    EXPECT_EQ(testsupport::Rows(&conn(), "select id, cliente from pedido order by id"),
              (std::vector<std::string>{"1 A", "2 Maria da Silva Sauro", "3 ", "4 Zé"}));
}

// A data set opened again over the same columns keeps its fields; once the
// table changed, its fields are those of the table as it is now.
TEST_F(DataAccess, FieldsOfADataSetOpenedAgainFollowTheTable) {
    conn().ExecuteDirect("insert into pedido values (1, 100, 50, 'Ana')");
    Chain c(&conn(), "select * from pedido", "pedido");
    c.cds.Open();
    // The address is kept across Close and Open on purpose: the comparison after reopening shows
    // that the same field object is used again, so code holding a field of unchanged columns still
    // reaches the right one.
    db::TField* cliente = &c.cds.FieldByName("CLIENTE");
    cliente->DisplayLabel = "Cliente";
    // What belongs to one opening does not carry over to the next.
    cliente->ProviderFlags = 0;
    cliente->Required = true;
    // Emptied so that finding PEDIDO in it after the next opening proves that it was filled in
    // again.
    c.cds.FieldByName("ID").OriginTable.clear();
    c.cds.Close();
    c.cds.Open();
    EXPECT_EQ(&c.cds.FieldByName("CLIENTE"), cliente);
    EXPECT_EQ(cliente->DisplayLabel, "Cliente");
    EXPECT_EQ(cliente->ProviderFlags, db::pfInUpdate | db::pfInWhere);
    EXPECT_FALSE(cliente->Required);
    EXPECT_EQ(c.cds.FieldByName("ID").OriginTable, "PEDIDO");
    EXPECT_EQ(c.cds.FieldByName("ID").ProviderFlags, db::pfInUpdate | db::pfInWhere | db::pfInKey);
    c.cds.Edit();
    // Goes through the pointer taken before the reopening, so the save also checks that the kept
    // field writes into the current row.
    cliente->SetAsString("Bia");
    c.cds.Post();
    c.cds.ApplyUpdates(0);
    EXPECT_EQ(testsupport::Rows(&conn(), "select cliente from pedido"), (std::vector<std::string>{"Bia"}));

    // A wider column and a new one.
    c.cds.Close();
    // The data set is closed before the table is altered, and the next opening reads the new
    // columns. The label set earlier survives the wider column, while the size goes from 30 to 40.
    conn().ExecuteDirect("alter table pedido alter cliente type varchar(40)");
    conn().ExecuteDirect("alter table pedido add obs varchar(5)");
    conn().ExecuteDirect("update pedido set obs = 'nova'");
    c.cds.Open();
    ASSERT_EQ(c.cds.FieldCount(), 5);
    EXPECT_EQ(c.cds.FieldByName("CLIENTE").Size(), 40);
    EXPECT_EQ(c.cds.FieldByName("CLIENTE").DisplayLabel, "Cliente");
    EXPECT_EQ(c.cds.FieldByName("OBS").AsString(), "nova");
    c.cds.Edit();
    // This name has 34 characters. With the old size of 30 it would be cut before the save, so
    // reading it back whole shows that the new width is in use.
    c.cds.FieldByName("CLIENTE").SetAsString("Beatriz Maria de Albuquerque Neves");
    c.cds.Post();
    c.cds.ApplyUpdates(0);
    EXPECT_EQ(testsupport::Rows(&conn(), "select cliente, obs from pedido"),
              (std::vector<std::string>{"Beatriz Maria de Albuquerque Neves nova"}));

    // A column's kind changed: the field takes the new kind.
    c.cds.Close();
    conn().ExecuteDirect("alter table pedido alter coo type bigint");
    c.cds.Open();
    EXPECT_EQ(c.cds.FieldByName("COO").DataType(), TFieldType::ftLargeint);
    // The value is still 100 after the column became a bigint; the field now reads it under the
    // new kind.
    EXPECT_EQ(c.cds.FieldByName("COO").AsLargeInt(), 100);
}

// Fields are found by name in any letter case, and only among the columns of
// the current opening: the select list changed, an old name is gone and a
// name at another place is found at its new place.
TEST_F(DataAccess, FieldsFoundByNameFollowTheColumnsOfEachOpening) {
    conn().ExecuteDirect("insert into pedido values (1, 100, 50, 'Ana')");
    conn().ExecuteDirect("insert into pedido_itens values (10, 1, 7, 8, 'Arroz')");
    db::TSQLQuery q(&conn());
    q.SQL.Add("select id, coo, cliente from pedido");
    q.Open();
    for (const char* nome : {"cliente", "CLIENTE", "Cliente", "cLIENTe"}) {
        ASSERT_NE(q.FindField(nome), nullptr) << nome;
        EXPECT_EQ(q.FieldByName(nome).AsString(), "Ana") << nome;
    }
    // One name is a letter longer than the column's and the next a letter shorter, so a match on a
    // common beginning would be caught here. FindField answers nullptr for what it does not find.
    EXPECT_EQ(q.FindField("CLIENTES"), nullptr);
    EXPECT_EQ(q.FindField("CLIENT"), nullptr);
    EXPECT_EQ(q.FindField(""), nullptr);
    // The name is put together at run time, so the lookup has to compare its characters and cannot
    // rely on having met the same literal before.
    EXPECT_EQ(q.FieldByName(std::string("co") + "o").AsInteger(), 100);
    q.Close();
    q.SQL.Clear();
    // CLIENTE was column 2 in the first select and is now the alias of coo at column 1, with the
    // value 7. A place remembered from the first opening would lead to ccf and give 8.
    q.SQL.Add("select produto, coo as cliente, ccf from pedido_itens");
    q.Open();
    EXPECT_EQ(q.FieldByName("CLIENTE").Index(), 1);
    EXPECT_EQ(q.FieldByName("cliente").AsInteger(), 7);
    EXPECT_EQ(q.FieldByName("Produto").AsString(), "Arroz");
    EXPECT_EQ(q.FindField("ID"), nullptr);
    EXPECT_EQ(q.FindField("COO"), nullptr);
    try {
        // IDPEDIDO is a column of the table but not of this select, so it is no field. Where
        // FindField returns nullptr, FieldByName throws and puts the name asked for in the
        // message.
        q.FieldByName("IDPEDIDO");
        FAIL() << "a field of no column was found";
    } catch (const db::EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("Field 'IDPEDIDO' not found"), std::string::npos) << e.what();
    }
}

// The driver's errors one after another on the same connection: each carries
// its own message and code, and a good statement between them runs clean.
TEST_F(DataAccess, EachErrorOfTheDriverCarriesItsOwnMessage) {
    // Runs a statement and gives back the driver's message, or "sem erro" when it succeeds. Only
    // EFirebirdError is caught, so an exception of another kind would leave the helper and fail
    // the test.
    auto erro = [&](const std::string& sql) {
        try {
            conn().ExecuteDirect(sql);
        } catch (const db::EFirebirdError& e) {
            return e.Message();
        }
        return std::string("sem erro");
    };
    conn().ExecuteDirect("insert into pedido values (1, 100, 50, 'Ana')");
    const std::string duplicada = erro("insert into pedido values (1, 101, 51, 'Bia')");
    EXPECT_NE(duplicada.find("PRIMARY"), std::string::npos) << duplicada;
    EXPECT_EQ(Count("select count(*) from pedido"), 1);
    conn().ExecuteDirect("insert into pedido values (2, 101, 51, 'Bia')");
    const std::string semTabela = erro("insert into nenhuma values (1)");
    EXPECT_NE(semTabela.find("NENHUMA"), std::string::npos) << semTabela;
    // The text of the earlier key violation must not show up again here, as it would if the error
    // state were carried over from one statement to the next.
    EXPECT_EQ(semTabela.find("PRIMARY"), std::string::npos) << semTabela;
    EXPECT_EQ(erro("update pedido set cliente = 'Caio' where id = 2"), "sem erro");
    EXPECT_EQ(testsupport::Rows(&conn(), "select cliente from pedido order by id"),
              (std::vector<std::string>{"Ana", "Caio"}));
}

// Savepoints ended out of order: a new one never takes the name of one still
// open, so undoing the older undoes what came after it, and only that.
TEST_F(DataAccess, SavepointsEndedOutOfOrderKeepTheirOwnNames) {
    // Starts a save, inserts one order and leaves the save open. The descriptor is returned so
    // that the caller can end several saves in whatever order the test needs.
    auto comeca = [&](uint32_t id, int pedido) {
        db::TTransactionDesc td;
        td.TransactionID = id;
        conn().StartTransaction(td);
        conn().ExecuteDirect("insert into pedido (id) values (" + std::to_string(pedido) + ")");
        return td;
    };
    db::TWorkUnit unidade(conn());
    const auto a = comeca(1, 1);
    const auto b = comeca(2, 2);
    conn().Commit(a);
    // Names taken from the number of open savepoints would fail here: a and b would be 1 and 2,
    // and with a ended one is left open, so c would get 2 again, the name b still holds.
    const auto c = comeca(3, 3);  // while b is open
    conn().Commit(c);
    conn().Rollback(b);  // takes c's row with it, which came after b
    EXPECT_EQ(Count("select count(*) from pedido"), 1);
    // Each round uses the ids 4 and 5 again. The first save keeps 10, 12 and 14, while the second,
    // opened after it and rolled back first, drops 11, 13 and 15.
    for (int round = 0; round < 3; ++round) {
        const auto d = comeca(4, 10 + 2 * round);
        const auto e = comeca(5, 11 + 2 * round);
        conn().Rollback(e);
        conn().Commit(d);
    }
    unidade.Commit();
    EXPECT_EQ(testsupport::Rows(&conn(), "select id from pedido order by id"),
              (std::vector<std::string>{"1", "10", "12", "14"}));
}

TEST_F(DataAccess, ASchemaChangeAfterAQuery) {
    // The count is there to have the table read just before it is dropped. The drop has to succeed
    // even so, and the same select must then give the driver's error and not a remembered answer.
    EXPECT_EQ(Count("select count(*) from pedido"), 0);
    conn().ExecuteDirect("drop table pedido");
    EXPECT_THROW(Count("select count(*) from pedido"), db::EFirebirdError);
}

TEST_F(DataAccess, MissingDataBaseGivesTheDriversMessage) {
    db::TSQLConnection c;
    // The folder nada does not exist below the test's folder, so the server cannot open the file.
    // The file name is looked for in the message because it shows the driver's own text reaching
    // the caller.
    c.Params.SetValues("Database", base.Dir().File("nada/NADA.GDB"));
    c.Params.SetValues("User_Name", "SYSDBA");
    try {
        c.Open();
        FAIL() << "connected to a missing data base";
    } catch (const db::EFirebirdError& e) {
        EXPECT_NE(e.Message().find("NADA.GDB"), std::string::npos) << e.Message();
    }
    // A failed Open must leave the connection closed, so that it does not pass for a usable one.
    EXPECT_FALSE(c.Connected());
}


TEST_F(DataAccess, ClientDataSetAppliesItsChangeLogByKey) {
    conn().ExecuteDirect("insert into pedido values (1, 100, 50, 'Ana')");
    conn().ExecuteDirect("insert into pedido_itens values (10, 1, null, null, 'Arroz')");
    conn().ExecuteDirect("insert into pedido_itens values (11, 1, null, null, 'Feijão')");
    // The select joins two tables, so the table to be written is named here. Fields from pedido
    // are there for reading, and changes go to PEDIDO_ITENS.
    Chain c(&conn(),
            "select pedido_itens.*,pedido.coo,pedido.ccf\nfrom pedido_itens\n"
            "inner join pedido on pedido.id = pedido_itens.idpedido\nwhere pedido_itens.idpedido = :pID",
            "PEDIDO_ITENS");
    // Brings the query's parameters over to the client data set, which has to happen before pID
    // can be looked up and given a value.
    c.cds.FetchParams();
    c.cds.Params.ParamByName("pID").SetAsInteger(1);
    std::vector<std::string> events;
    // Fills in the new row's key as soon as Append creates it, so the code that appends needs to
    // set only the product.
    c.cds.OnNewRecord = [&](db::TDataSet& ds) {
        events.push_back("new");
        ds.FieldByName("ID").SetAsInteger(12);
        ds.FieldByName("IDPEDIDO").SetAsInteger(1);
    };
    c.cds.BeforePost = [&](db::TDataSet&) { events.push_back("beforepost"); };
    c.cds.AfterPost = [&](db::TDataSet&) { events.push_back("afterpost"); };
    c.cds.Open();

    std::vector<std::string> names;
    for (int i = 0; i < c.cds.FieldCount(); ++i) names.push_back(c.cds.Fields(i).FieldName());
    // The joined coo and ccf meet names already taken by the item's columns, so each gets the
    // suffix _1 and both values stay reachable.
    EXPECT_EQ(names, (std::vector<std::string>{"ID", "IDPEDIDO", "COO", "CCF", "PRODUTO", "COO_1", "CCF_1"}));
    EXPECT_EQ(c.cds.FieldByName("COO_1").AsInteger(), 100);
    EXPECT_EQ(c.cds.FieldByName("ID").ProviderFlags, db::pfInUpdate | db::pfInWhere | db::pfInKey);
    // With no flags a field takes no part in the update or in its where clause. ID also carries
    // the key flag, which is how the row to change is found.
    EXPECT_EQ(c.cds.FieldByName("COO_1").ProviderFlags, 0);
    EXPECT_EQ(c.cds.RecordCount(), 2);

    c.cds.Edit();
    EXPECT_EQ(c.cds.State(), db::TDataSetState::dsEdit);
    c.cds.FieldByName("PRODUTO").SetAsString("Arroz tipo 1 com nome longo demais");
    c.cds.FieldByName("COO_1").SetAsInteger(999);  // a joined column is never written back
    c.cds.Post();
    EXPECT_EQ(c.cds.FieldByName("PRODUTO").AsString(), "Arroz tipo 1 com nom");  // cut to VARCHAR(20)
    c.cds.Append();
    c.cds.FieldByName("PRODUTO").SetAsString("Café");
    c.cds.Post();
    c.cds.Locate("ID", int64_t{11});
    c.cds.Delete();
    // The edit gives the first two events and the append the other three. Deleting posts nothing,
    // so it adds none.
    EXPECT_EQ(events, (std::vector<std::string>{"beforepost", "afterpost", "new", "beforepost", "afterpost"}));
    // One changed row, one new and one deleted. They stay in the log until ApplyUpdates writes
    // them, so the table still holds its two original rows.
    EXPECT_EQ(c.cds.ChangeCount(), 3);
    EXPECT_EQ(Count("select count(*) from pedido_itens"), 2);  // nothing written yet

    EXPECT_EQ(c.cds.ApplyUpdates(0), 0);
    EXPECT_EQ(c.cds.ChangeCount(), 0);
    db::TSQLQuery q(&conn());
    q.SQL.Add("select i.id, i.produto, p.coo from pedido_itens i join pedido p on p.id = i.idpedido order by i.id");
    q.Open();
    // Item 11 was deleted and item 12 added, which leaves 10 and 12. The order's coo is still 100,
    // so the 999 typed into COO_1 did not reach the data base.
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("PRODUTO").AsString(), "Arroz tipo 1 com nom");
    EXPECT_EQ(q.FieldByName("COO").AsInteger(), 100);
    q.Next();
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 12);
    EXPECT_EQ(q.FieldByName("PRODUTO").AsString(), "Café");

    // A row that someone else removed: the update finds nothing and fails, the log stays.
    conn().ExecuteDirect("delete from pedido_itens where id = 12");
    c.cds.Locate("ID", int64_t{12});
    c.cds.Edit();
    c.cds.FieldByName("PRODUTO").SetAsString("Chá");
    c.cds.Post();
    EXPECT_THROW(c.cds.ApplyUpdates(0), db::EDatabaseError);
    EXPECT_EQ(c.cds.ChangeCount(), 1);
    // The log was emptied by the earlier successful save, so cancelling goes back to the values of
    // that save, "Café", and not to those read at Open.
    c.cds.CancelUpdates();
    EXPECT_EQ(c.cds.FieldByName("PRODUTO").AsString(), "Café");
    // Its removal finds nothing either.
    c.cds.Delete();
    EXPECT_THROW(c.cds.ApplyUpdates(0), db::EDatabaseError);
    EXPECT_EQ(c.cds.ChangeCount(), 1);
}

TEST_F(DataAccess, CursorStatesAndEvents) {
    for (int i = 1; i <= 3; ++i)
        conn().ExecuteDirect("insert into pedido values (" + std::to_string(i) + ", " + std::to_string(40 - i) +
                             ", 0, 'C" + std::to_string(i) + "')");
    Chain c(&conn(), "select * from pedido", "PEDIDO");
    int scrolls = 0;
    c.cds.AfterScroll = [&](db::TDataSet&) { ++scrolls; };
    c.cds.Open();
    EXPECT_FALSE(c.cds.IsEmpty());
    std::vector<int> walked;
    for (c.cds.First(); !c.cds.Eof(); c.cds.Next()) walked.push_back(c.cds.FieldByName("ID").AsInteger());
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3}));
    // A lower limit is enough, since moving to the first row may raise the event as well as the
    // moves between rows.
    EXPECT_GE(scrolls, 3);

    c.cds.SetIndexFieldNames("COO");
    c.cds.First();
    EXPECT_EQ(c.cds.FieldByName("ID").AsInteger(), 3);
    EXPECT_TRUE(c.cds.Locate("CLIENTE", std::string("c2"), db::loCaseInsensitive));
    EXPECT_EQ(c.cds.FieldByName("ID").AsInteger(), 2);
    // The stored name is C2. Without the case-insensitive option the lower-case text does not
    // match it, and Locate answers false.
    EXPECT_FALSE(c.cds.Locate("CLIENTE", std::string("c2")));

    // Insert puts the new row before the current one (no index order).
    c.cds.SetIndexFieldNames("");
    c.cds.Locate("ID", int64_t{2});
    c.cds.Insert();
    c.cds.FieldByName("ID").SetAsInteger(9);
    c.cds.Post();
    walked.clear();
    for (c.cds.First(); !c.cds.Eof(); c.cds.Next()) walked.push_back(c.cds.FieldByName("ID").AsInteger());
    EXPECT_EQ(walked, (std::vector<int>{1, 9, 2, 3}));
    // Takes the unsaved order 9 out again, so that the steps below start from the three original
    // rows and an empty log.
    c.cds.CancelUpdates();
    c.cds.SetIndexFieldNames("COO");
    c.cds.Locate("ID", int64_t{2});

    EXPECT_THROW(c.cds.FieldByName("COO").SetAsInteger(1), db::EDatabaseError);  // browse state
    c.cds.Edit();
    c.cds.FieldByName("COO").SetAsInteger(1);
    // Order 2 had coo 38. Cancel brings it back and records nothing, since the change was not
    // posted.
    c.cds.Cancel();
    EXPECT_EQ(c.cds.FieldByName("COO").AsInteger(), 38);
    EXPECT_EQ(c.cds.ChangeCount(), 0);

    // A BeforePost that aborts leaves the row in edit and unposted.
    c.cds.BeforePost = [](db::TDataSet&) { rtl::Abort(); };
    c.cds.Append();
    c.cds.FieldByName("ID").SetAsInteger(4);
    EXPECT_THROW(c.cds.Post(), rtl::EAbort);
    EXPECT_EQ(c.cds.State(), db::TDataSetState::dsInsert);
    // The aborted Post left the new row waiting in the insert state. Cancel throws it away, and
    // the count is again three.
    c.cds.Cancel();
    EXPECT_EQ(c.cds.RecordCount(), 3);

    // The aborting handler has to go first; otherwise Post would end in its EAbort and not reach
    // the check on the required field that is tested next.
    c.cds.BeforePost = nullptr;
    c.cds.Append();
    EXPECT_THROW(c.cds.Post(), db::EDatabaseError);  // ID is required
    c.cds.Cancel();
    db::TSQLQuery empty(&conn());
    empty.SQL.Add("select * from pedido where id < 0");
    empty.Open();
    EXPECT_TRUE(empty.IsEmpty());
    // An empty result is at Eof as soon as it is opened, so a loop that tests Eof first does not
    // run its body.
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecordCount(), 0);
}

TEST_F(DataAccess, WithoutATableNameHandlerTheFirstColumnsTableIsUpdated) {
    conn().ExecuteDirect("insert into pedido values (1, 100, 50, 'Ana')");
    db::TSQLQuery qry(&conn());
    qry.SQL.Add("select * from pedido");
    // The chain is put together by hand to leave out the handler that names the table. Each object
    // points to the one declared before it, and since locals are destroyed in reverse, the query
    // outlives the provider and the provider outlives the data set.
    db::TDataSetProvider dsp(&qry);
    db::TClientDataSet cds;
    cds.Provider = &dsp;
    cds.Open();
    // The key flag shows that the table's primary key was found without a table name being given;
    // the update below needs it to pick the row.
    EXPECT_EQ(cds.FieldByName("ID").ProviderFlags & db::pfInKey, db::pfInKey);
    cds.Edit();
    cds.FieldByName("CLIENTE").SetAsString("Bia");
    cds.Post();
    cds.ApplyUpdates(0);
    db::TSQLQuery q(&conn());
    q.SQL.Add("select cliente from pedido where id = 1");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "Bia");
}

// Needs no data base, so it does not use the fixture. The fields, the calculated one and the index
// are declared first, and CreateDataSet then opens the data set in memory.
TEST(MemoryDataSet, DeclaredFieldsAndAUniqueIndex) {
    db::TClientDataSet ds;
    ds.FieldDefs().Add("TANQUE", TFieldType::ftInteger);
    ds.FieldDefs().Add("BICO", TFieldType::ftString, 2);
    ds.FieldDefs().Add("EI", TFieldType::ftFloat);
    ds.FieldDefs().AddCalculated("DOBRO", TFieldType::ftFloat);
    ds.OnCalcFields = [](db::TDataSet& d) { d.FieldByName("DOBRO").SetAsFloat(d.FieldByName("EI").AsFloat() * 2); };
    // The pair has to be unique, not each field: tank 1 may appear twice as long as BICO differs.
    ds.AddUniqueIndex("UNICO", "TANQUE;BICO");
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("TANQUE").SetAsInteger(1);
    ds.FieldByName("BICO").SetAsString("012");
    ds.FieldByName("EI").SetAsFloat(1.5);
    ds.Post();
    // BICO holds two characters, so "012" is kept as "01". The calculated field follows from EI in
    // the same row: 1.5 times 2 is 3.
    EXPECT_EQ(ds.FieldByName("BICO").AsString(), "01");
    EXPECT_EQ(ds.FieldByName("DOBRO").AsFloat(), 3.0);
    ds.Append();
    ds.FieldByName("TANQUE").SetAsInteger(1);
    ds.FieldByName("BICO").SetAsString("01");
    // The first row was cut to the pair 1 and "01", so this one collides with it. The failed Post
    // leaves the row in the insert state, which is why BICO can be corrected and the row posted
    // without another Append.
    EXPECT_THROW(ds.Post(), db::EDatabaseError);
    ds.FieldByName("BICO").SetAsString("02");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.ChangeCount(), 0);  // no provider, no change log
    ds.EmptyDataSet();
    EXPECT_TRUE(ds.IsEmpty());
}

TEST_F(DataAccess, StoredProceduresSelectableAndExecutable) {
    db::TSQLStoredProc soma(&conn());
    // The name is set first, since the parameters looked up next are those the named procedure
    // declares. After ExecProc the output TOTAL is read from the same list as the inputs.
    soma.SetStoredProcName("SOMA");
    soma.ParamByName("A").SetAsInteger(2);
    soma.ParamByName("B").SetAsInteger(40);
    soma.ExecProc();
    EXPECT_EQ(soma.ParamByName("TOTAL").AsInteger(), 42);

    db::TSQLStoredProc seq(&conn());
    seq.SetStoredProcName("sequencia");
    seq.ParamByName("N").SetAsInteger(3);
    // This procedure suspends once per step and so gives rows, which calls for Open where the
    // other one used ExecProc. With N at 3 the last row has i = 3 and its double, 6.
    seq.Open();
    EXPECT_EQ(seq.RecordCount(), 3);
    seq.Last();
    EXPECT_EQ(seq.FieldByName("DOBRO").AsInteger(), 6);
    // More than a plain name is refused at once, before a statement is built from it.
    EXPECT_THROW(seq.SetStoredProcName("x; drop table pedido"), db::EDatabaseError);
}

TEST(Script, TerminatorsCommentsAndText) {
    // Semicolons stand here inside a text, a line comment, a block comment and a procedure body,
    // and none of them may split a statement. Each set term line ends with the terminator in force
    // before it: the first with ; and the second with ^.
    const auto parts = db::SplitScript(
        "create table a (x varchar(5) default ';');  -- a; comment\n"
        "/* block ; */ set term ^ ;\ncreate procedure p as begin exit; end^\nset term ;^\ninsert into a values ('it''s;');");
    // The two set term lines only steer the splitting and give no part of their own. The count is
    // asserted because the indexes below depend on it; the parts come without terminator or
    // comments, and the doubled quote stays as written.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], "create table a (x varchar(5) default ';')");
    EXPECT_EQ(parts[1], "create procedure p as begin exit; end");
    EXPECT_EQ(parts[2], "insert into a values ('it''s;')");
}

}  // namespace
