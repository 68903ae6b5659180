// The fiscal text files of the commerce module on the embedded seed data
// base: the registers file of a day and the identified-sales file of a month.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/uDmAuxiliar.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "paf/uDmBrio.h"
#include "sped/BrioSintegra.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

namespace {

// Drives the commerce module against a seeded data base: rows go in by direct SQL, the module
// writes a fiscal text file into a temporary folder, and the file is cut into lines and checked by
// fixed columns, by counts or byte for byte. The base fixture points the program's global
// connection and module pointers at objects of its own, so a case must run between its set-up and
// tear-down. A derived fixture adds one fixed day of coupons, a Z reduction and printer documents,
// whose ids, COOs and amounts the expected lines rest on. Rows count as untouched only once their
// digest has been stored, so sealing comes after a row's last change and before the file is made.
class RegistrosPAF : public ::testing::Test {
protected:
    // The path and the global connection are set before the modules are built, and each module's
    // global pointer is filled as soon as its object exists. Keep this order when adding a module,
    // since the pointers are shared by the whole process.
    void SetUp() override {
        pastaAntes = rtl::ApplicationPath();
        rtl::SetApplicationPath(pasta.Path());
        ConexaoGlobal = &base.Connection();
        IdEmpresa = 1;
        dialogs->AcknowledgeMessages();
        brio = std::make_unique<paf::TDmBrio>();
        aux = std::make_unique<TDmAuxiliar>();
        DmAuxiliar = aux.get();
        q = std::make_unique<TDmQuendor>();
        DmQuendor = q.get();
        produtos = std::make_unique<TDmProdutos>();
        DmProdutos = produtos.get();
    }
    // Undoes the set-up backwards. Each global pointer is cleared before its object is destroyed,
    // so no global is left pointing at a dead module, and the connection is let go only after the
    // last module is gone.
    void TearDown() override {
        DmProdutos = nullptr;
        produtos.reset();
        DmQuendor = nullptr;
        q.reset();
        DmAuxiliar = nullptr;
        aux.reset();
        brio.reset();
        ConexaoGlobal = nullptr;
        rtl::SetApplicationPath(pastaAntes);
    }
    // Uses the connection that ConexaoGlobal points at, so rows prepared here and rows sealed
    // later by Sela go through one connection.
    void Exec(const std::string& sql) { base.Connection().ExecuteDirect(sql); }
    // An order of the till: id, delivery day, buyer document, total, COO, cancelled flag, company.
    void Pedido(int id, const std::string& dia, const std::string& doc, const std::string& total, int coo,
                const std::string& cancelado = "N", int empresa = 1) {
        // The values are spliced into the SQL as text. An empty document becomes a null instead of
        // an empty string, and the total goes in without quotes, so it must be a number with a
        // decimal point: "10.5" works, "10,5" would add a column value. The delivery time is 10:00
        // on the day given.
        Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, cnpjcpf, "
             "valor_total, coo, cancelado) values (" +
             std::to_string(id) + ", 1, 1, 1, " + std::to_string(empresa) + ", '" + dia + " 10:00:00', " +
             (doc.empty() ? std::string("null") : "'" + doc + "'") + ", " + total + ", " +
             std::to_string(coo) + ", '" + cancelado + "')");
    }
    // Cuts the file at each CR LF and turns each piece from ANSI into UTF-8. An accented letter
    // then takes two bytes, so a column taken with substr matches the file's column only while the
    // text before it is plain ASCII; width checks convert the line back first.
    std::vector<std::string> Arquivo(const std::string& nome) {
        const std::string texto = rtl::ReadFileBytes(nome);
        std::vector<std::string> r;
        // Holds the start of the line being read. After the loop it stands just past the last CR
        // LF, so it equals the file's size only if nothing follows that mark; a trailing piece
        // would fail the check and not be returned.
        size_t ini = 0;
        for (size_t p; (p = texto.find("\r\n", ini)) != std::string::npos; ini = p + 2)
            r.push_back(rtl::AnsiToUtf8(texto.substr(ini, p - ini)));
        EXPECT_EQ(ini, texto.size()) << "the last line has no CR LF";
        return r;
    }

    // Members are destroyed from the last to the first, so the modules go before the data base and
    // the folder they work with, even if TearDown did not get to reset them.
    testsupport::TempDir pasta;
    // The application path belongs to the process, so the one found at the start is kept here and
    // put back for the cases that follow.
    std::string pastaAntes;
    testsupport::FbTestDb base;
    testsupport::DialogsScript dialogs;
    std::unique_ptr<paf::TDmBrio> brio;
    std::unique_ptr<TDmAuxiliar> aux;
    std::unique_ptr<TDmQuendor> q;
    std::unique_ptr<TDmProdutos> produtos;
};

// The register lines of the file that begin with the identifier.
std::vector<std::string> Registro(const std::vector<std::string>& linhas, const std::string& id) {
    // Matches by prefix, so the length of the identifier decides how much is caught: "60" takes
    // both the 60M and the 60A lines, while "60M" takes just the former. The order of the file is
    // kept, which lets callers address lines by index.
    std::vector<std::string> r;
    for (const auto& l : linhas)
        if (l.compare(0, id.size(), id) == 0) r.push_back(l);
    return r;
}

// Stores the digest of the row as the system computes it, so that the row reads as untouched.
void Sela(const std::string& tabela, int id) {
    // The query object needs some SQL to be built with; that text is cleared and replaced before
    // the query is opened.
    TConsulta c({"select * from"});
    c.q.SQL.Clear();
    c.q.SQL.Add("select * from " + tabela + " where id = " + std::to_string(id));
    c.q.Open();
    // Computed over the row as it stands now. Any later update of a column the digest covers makes
    // the row read as changed again, so seal last.
    const std::string md5 = GeraMD5Registro(c.q);
    // The digest is written after it was computed, so it can match on a later reading only because
    // the result does not hang on the stored value itself.
    ConexaoGlobal->ExecuteDirect("update " + tabela + " set md5registro = '" + md5 + "' where id = " +
                                 std::to_string(id));
}

// ---------------------------------------------------------------- the demo data base

// Every row the demo data base brings carries the digest of its contents, so that nothing of
// it reads as tampered with. A failure names the statement that seals the row.
TEST_F(RegistrosPAF, LinhasDaBaseDeDemonstracaoTemODigestoDeSeuConteudo) {
    // Finds the tables from the data base's own catalogue: whatever has a MD5REGISTRO column and
    // is not a view, which has a non-null view_blr. A table that gains the column later is checked
    // without a change here. The names are trimmed because the catalogue pads them with blanks.
    const auto tabelas = testsupport::Rows(ConexaoGlobal,
        "select trim(f.rdb$relation_name) from rdb$relation_fields f join rdb$relations r on "
        "r.rdb$relation_name = f.rdb$relation_name where f.rdb$field_name = 'MD5REGISTRO' and "
        "r.rdb$view_blr is null order by 1");
    // With no table found the loop below would pass without having compared anything.
    ASSERT_FALSE(tabelas.empty());
    // Counts rows over all the tables, so that a data base whose tables are all empty fails at the
    // end and does not pass silently.
    int linhas = 0;
    for (const std::string& tabela : tabelas) {
        TConsulta c({"select * from"});
        c.q.SQL.Clear();
        c.q.SQL.Add("select * from " + tabela);
        c.q.Open();
        for (c.q.First(); !c.q.Eof(); c.q.Next()) {
            ++linhas;
            const std::string md5 = GeraMD5Registro(c.q);
            // An EXPECT and not an ASSERT, so one run lists the sealing statement for each bad
            // row. Trimming lets a digest stored in a blank-padded column compare equal.
            EXPECT_EQ(rtl::Trim(c.F("MD5REGISTRO").AsString()), md5)
                << "update " << tabela << " set MD5REGISTRO = '" << md5 << "' where ID = " << c.F("ID").AsString()
                << ";";
        }
    }
    EXPECT_GT(linhas, 0);

    // The registers file of the demo data base as it comes shows no tamper mark.
    ASSERT_TRUE(q->Dados_Empresa(1));
    q->PAFECF->gCaixa = "001";
    q->PAFECF->sControleECFAtivo = 1;
    const std::string arq = pasta.File("registros.txt");
    // The last argument chooses the kind of file: false gives the full registers, true the
    // movement file of a Z, as used further down.
    ASSERT_TRUE(q->RegistrosECF(arq, DataAtual(), DataAtual(), false));
    const auto l = Arquivo(arq);
    // Makes sure that the file has product lines, since a file without registers would hold no
    // mark either and prove nothing.
    ASSERT_FALSE(Registro(l, "P2").empty());
    for (const auto& linha : l) {
        if (linha.compare(0, 3, "EAD") != 0) {
            EXPECT_EQ(std::string::npos, linha.find('?')) << linha;
        }
    }
}

// ---------------------------------------------------------------- the registers file

class RegistrosDoDia : public RegistrosPAF {
protected:
    // The base set-up must come first, as the connection and q are needed here. Ids go by blocks:
    // orders from 92001, items from 93001, payments from 94001, the Z at 95001, its totals from
    // 96001 and printer documents from 97001. Rows added by a case must stay clear of them. A row
    // added here can also alter both files that are compared byte for byte.
    void SetUp() override {
        RegistrosPAF::SetUp();
        ASSERT_TRUE(q->Dados_Empresa(1));
        q->PAFECF->gCaixa = "001";
        q->PAFECF->sControleECFAtivo = 1;  // the printer's rates of the stand-in table: 04 is 18 %
        // The quotes are part of the value, so it is joined to the SQL as it is; adding quotes
        // around it would break the statement.
        const std::string dia = "'2026-12-16'";
        // Coupon 457 of a consumer: 12.50, paid 20.00 with 7.50 change; coupon 458 cancelled.
        Exec("update produtos set tributacao = 2, aliquota_icms = 18 where id = 3");
        // This one order serves two purposes: with dav 'S' and numdav 123 it gives the D2 and D3
        // lines of a DAV, and with COO 457 the R04, R05 and R07 lines of a coupon.
        Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, pedido_num, data_pedido, "
             "data_entrega, confirmada, cancelado, caixa, coo, ccf, valor, desconto, acrescimo, valor_total, cliente, "
             "cnpjcpf, modelo, dav, numdav) values (92001, 1, 1, 1, 1, '92001', " + dia + ", " + dia +
             ", 'S', 'N', '001', 457, 12, 12.5, 0, 0, 12.5, 'CONSUMIDOR', '11111111111', '2D', 'S', '123')");
        // Cancelled and with a discount: 30 less 1.50 gives the 28.50 expected in R07 both as paid
        // and as reversed value. It has no DAV number, so it adds no D2.
        Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, pedido_num, data_pedido, "
             "data_entrega, confirmada, cancelado, caixa, coo, ccf, valor, desconto, acrescimo, valor_total, cliente, "
             "cnpjcpf, modelo) values (92002, 1, 1, 1, 1, '92002', " + dia + ", " + dia +
             ", 'S', 'S', '001', 458, 13, 30, 1.5, 0, 28.5, 'JOSE', '12345678909', '2D')");
        // An NFC-e of the day.
        Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, pedido_num, data_pedido, "
             "data_entrega, confirmada, cancelado, caixa, coo, valor_total, cliente, cnpjcpf, modelo, numero_doc) "
             "values (92003, 1, 1, 1, 1, '92003', " + dia + ", " + dia +
             ", 'S', 'N', '001', 0, 5, 'ANA', '', '65', '45')");
        // The product is the one just set to 18 %, which is what leads the R05 line to the code
        // 04T1800.
        Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, acrescimo, "
             "valor_total, cancelado, num_item, ean13) values (93001, 92001, 3, 'OLEO', 1, 12.5, 0, 0, 12.5, 'N', 1, "
             "'789')");
        Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, acrescimo, "
             "valor_total, cancelado, num_item, ean13) values (93002, 92002, 3, 'OLEO', 2, 15, 0, 0, 30, 'S', 1, "
             "'789')");
        // An item of the NFC-e: it comes out as a D3 line and not as an R05, which is for printer
        // coupons.
        Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, acrescimo, "
             "valor_total, cancelado, num_item, ean13) values (93003, 92003, 4, 'AGUA', 2, 2.5, 0, 0, 5, 'N', 1, "
             "'790')");
        // Paid 20 with 7.50 of change, so R07 must show 12.50 and not the amount handed over.
        Exec("insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, descricao, vincular) "
             "values (94001, 92001, 1, 20, 7.5, 'DINHEIRO', 'N')");
        Exec("insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, descricao, vincular) "
             "values (94002, 92002, 1, 28.5, 0, 'DINHEIRO', 'N')");
        // The day's Z: its third totaliser the 18 % rate.
        Exec("insert into registro60m (id, data_emissao, hora_emissao, data_movimento, seriaecf, contador_reinicio, "
             "contador_reducao, coo_inicial, coo_final, venda_bruta, caixa, idempresa) values (95001, " + dia +
             ", '2026-12-16 23:59:10', " + dia + ", 'NAOFISCAL0000001', 1, 41, 450, 460, 153.5, '001', 1)");
        // Pairs of code and amount, spliced in as an unquoted number. "1800" is 18.00 %, a rate
        // with two decimals and no point. The order matters: the ids rise from 96001, and the rate
        // in third place comes out as 03T1800.
        const char* totais[][2] = {{"F", "3"}, {"I", "0.5"}, {"1800", "100"}, {"CANC", "30"}, {"desc", "1.5"}};
        for (int i = 0; i < 5; ++i)
            Exec("insert into registro60a (id, id_reg60m, aliquota_trib, totalizador, caixa, seriaecf) values (" +
                 std::to_string(96001 + i) + ", 95001, '" + totais[i][0] + "', " + totais[i][1] +
                 ", '001', 'NAOFISCAL0000001')");
        // Other documents: a reading (RV) and a non-fiscal receipt (CN).
        Exec("insert into controledocecf (id, coo, gnf, grg, cdc, sigla, data, hora, caixa, idempresa) values "
             "(97001, 459, 5, 2, 0, 'RV', " + dia + ", '2026-12-16 11:00:00', '001', 1)");
        // COO 460 is used again by the case with two tills, where a coupon of the other printer
        // gets the same number on the same day.
        Exec("insert into controledocecf (id, coo, gnf, grg, cdc, sigla, data, hora, caixa, idempresa) values "
             "(97002, 460, 6, 3, 0, 'CN', " + dia + ", '2026-12-16 11:05:00', '001', 1)");
        // Negative and zero stock are the two cases of the sign in E2: both are written with a
        // minus, as -000002500 and -000000000.
        Exec("update estoque set estoque_dia = -2.5 where idproduto = 3");
        Exec("update estoque set estoque_dia = 0 where idproduto = 4");
    }
    // A coupon of till 001 at a moment: one item of the product, paid in cash.
    void CupomDeUmItem(int id, const std::string& quando, int coo, int produto) {
        // Item and payment ids follow from the order's id: order 92020 gets item 93020 and payment
        // 94020. Choose ids so that these sums stay free. The payment is given no document kind,
        // which decides its place when payments are sorted by kind.
        const std::string n = std::to_string(id);
        Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, pedido_num, data_pedido, "
             "data_entrega, confirmada, cancelado, caixa, coo, ccf, valor, desconto, acrescimo, valor_total, cliente, "
             "cnpjcpf, modelo) values (" + n + ", 1, 1, 1, 1, '" + n + "', '" + quando + "', '" + quando +
             "', 'S', 'N', '001', " + std::to_string(coo) + ", 20, 5, 0, 0, 5, 'CONSUMIDOR', '11111111111', '2D')");
        Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, acrescimo, "
             "valor_total, cancelado, num_item, ean13) values (" + std::to_string(id + 1000) + ", " + n + ", " +
             std::to_string(produto) + ", 'AGUA', 2, 2.5, 0, 0, 5, 'N', 1, '790')");
        Exec("insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, descricao, vincular) "
             "values (" + std::to_string(id + 2000) + ", " + n + ", 1, 5, 0, 'DINHEIRO', 'N')");
    }
    // Writes over the same file name on each call, so a second call in one case shows the data and
    // options of that moment. The text it leaves has no signature yet; signing is a separate step.
    std::vector<std::string> Gera() {
        const std::string arq = pasta.File("registros.txt");
        // An EXPECT because the function returns a value, and ASSERT macros can only be used where
        // the function returns void. The first and last day are the same, so the period is one
        // whole day.
        EXPECT_TRUE(q->RegistrosECF(arq, rtl::EncodeDate(2026, 12, 16), rtl::EncodeDate(2026, 12, 16), false));
        return Arquivo(arq);
    }
};

// Two tills on one data base: a coupon of till 002's printer has the COO of one of till 001's
// documents on the same day. Till 001's file keeps that document under its own printer.
TEST_F(RegistrosDoDia, DocumentoComOCOODeUmCupomDeOutroCaixaFicaComSuaImpressora) {
    Exec("insert into dados_pdv (caixa, descricao, serial_ecf, ativo, sincronizado, idempresa) values "
         "('002', 'CAIXA 02', 'SERIE00000000000002', 'T', 'S', 1)");
    // Same COO 460 and same day as document 97002 of till 001, but with another till and printer
    // serial. A lookup by COO and day alone would find this coupon and take its printer.
    Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, pedido_num, data_pedido, "
         "data_entrega, confirmada, cancelado, caixa, coo, ccf, valor, desconto, acrescimo, valor_total, cliente, "
         "cnpjcpf, modelo, numserieecf) values (92900, 1, 1, 1, 1, '92900', '2026-12-16', '2026-12-16 10:00:00', "
         "'S', 'N', '002', 460, 9, 4, 0, 0, 4, 'CONSUMIDOR', '11111111111', '2D', 'SERIE00000000000002')");
    // The serial has to be set before the file is made, as it tells whose documents these are.
    q->PAFECF->gSerial = "NAOFISCAL0000001";  // the printer of the till running
    const auto r06 = Registro(Gera(), "R06");
    // Just one line: of the two documents, the reading with sigla RV gives no R06.
    ASSERT_EQ(r06.size(), 1u);
    // Three characters of identifier and a serial field of 20: the 16 characters of the serial and
    // four blanks.
    EXPECT_EQ(r06[0].substr(0, 23), "R06NAOFISCAL0000001    ");
    // The end of the line identifies the document: sigla CN, then 2026-12-16 and 11:05:00 without
    // separators, 2 + 8 + 6 = 16 characters.
    EXPECT_EQ(r06[0].substr(r06[0].size() - 16), "CN20261216110500");
}

// The table of widths works both ways: a line whose identifier it lacks fails, and so does an
// identifier without a line. A new register therefore needs an entry here and a row of data that
// brings it out.
TEST_F(RegistrosDoDia, LarguraDeCadaRegistro) {
    q->PAFECF->gPosto = false;
    q->PAFECF->gRestaurante = false;
    // A product of an unknown tax kind still gives lines of the register's width.
    Exec("update produtos set tributacao = 9 where id = 3");
    const auto l = Gera();
    // Widths count the characters of a line in the file's own code page, without the CR LF.
    const std::map<std::string, size_t> largura = {{"U1", 94}, {"P2", 105}, {"E2", 96}, {"E3", 84}, {"D2", 218},
                                                   {"D3", 196}, {"R01", 310}, {"R02", 104}, {"R03", 72},
                                                   {"R04", 197}, {"R05", 274}, {"R06", 87}, {"R07", 112}};
    std::set<std::string> vistos;
    for (const auto& linha : l) {
        // The R registers have identifiers of three characters and the others of two, so R01 must
        // not be cut to "R0".
        const std::string id = linha[0] == 'R' ? linha.substr(0, 3) : linha.substr(0, 2);
        vistos.insert(id);
        // Stops here for an unknown identifier, because the at() that follows would throw on it.
        ASSERT_TRUE(largura.count(id)) << linha;
        // Converted back first: an accented letter is one byte in the file but two in the UTF-8
        // line.
        EXPECT_EQ(rtl::Utf8ToAnsi(linha).size(), largura.at(id)) << linha;
    }
    for (const auto& [id, n] : largura) EXPECT_TRUE(vistos.count(id)) << id;
    // The first R05 is the item of product 3, whose tax kind was set to 9. Its totaliser code is
    // seven blanks, which keeps the later columns in place; with kind 2 the same field reads
    // 04T1800.
    EXPECT_EQ(Registro(l, "R05")[0].substr(229, 7), std::string(7, ' '));
    // Neither a fuel station nor a restaurant: no pump, dispensing or table registers.
    for (const char* id : {"B2", "C2", "S2", "S3"}) EXPECT_TRUE(Registro(l, id).empty()) << id;
}

TEST_F(RegistrosDoDia, PostoERestaurante) {
    // A dispensing invoiced by a note and one in a coupon; a pump intervention; an open table without coupon.
    Exec("insert into abastecimentos (id, num_bico, encerrante, litros, preco_unit, valor_total, status_abastec, "
         "coo_cupom, notafiscal_num, descricao, idproduto, numserieecf, data_emissao, hora_emissao, data_abast, "
         "hora_abastec, remanecente) values (98001, '01', 1050.5, 50.5, 5.79, 292.4, 3, 0, '77', 'GASOLINA COMUM', 1, null, "
         "null, null, '2026-12-16', '2026-12-16 09:10:11', 'N')");
    // Status 4 with coupon 457 and its printer, against status 3 with note 77 for the row before:
    // the two are written as EMITIDO CF and EMITIDO NF.
    Exec("insert into abastecimentos (id, num_bico, encerrante, litros, preco_unit, valor_total, status_abastec, "
         "coo_cupom, notafiscal_num, descricao, idproduto, numserieecf, data_emissao, hora_emissao, data_abast, "
         "hora_abastec, remanecente) values (98002, '02', 200, 10, 3.99, 39.9, 4, 457, '', 'ETANOL HIDRATADO COMUM', 2, "
         "'NAOFISCAL0000001', '2026-12-16', '2026-12-16 09:30:00', '2026-12-16', '2026-12-16 09:20:00', 'N')");
    // CNPJ and CPF are stored here with their punctuation, to show that the file takes just the
    // digits.
    Exec("insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data, hora, motivo, cnpj, cpf, "
         "num_lacre_out, num_lacre_in, encerrante_out, encerrante_in) values (1, 1, 1, 1, '2026-12-16', "
         "'2026-12-16 08:00:00', 'TROCA DE PLACA', '11.222.333/0001-81', '123.456.789-09', 'L1', 'L2', 100.5, "
         "100.5)");
    Exec("insert into mesas_abertas (id, id_mesa, data, hora, valor, cer_conferencia, status, numero_mesa, coo) "
         "values (99001, 1, '2026-12-16', '2026-12-16 12:00:00', 25, 0, 0, 'MESA 7', 0)");
    // The id_mesa of an item holds the id of the open table's row, 99001, and not the id_mesa of
    // that row, which is 1.
    Exec("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, preco_total, cancelado) "
         "values (99101, 99001, 4, 2, 2.5, 5, 'N')");
    q->PAFECF->gPosto = true;
    q->PAFECF->gRestaurante = true;
    const auto l = Gera();
    const std::map<std::string, size_t> largura = {{"B2", 171}, {"C2", 173}, {"S2", 85}, {"S3", 177}};
    for (const auto& [id, n] : largura) {
        // The lines are indexed with [0] further down, so an absent register has to stop the case
        // here.
        ASSERT_FALSE(Registro(l, id).empty()) << id;
        for (const auto& linha : Registro(l, id)) EXPECT_EQ(rtl::Utf8ToAnsi(linha).size(), n) << linha;
    }
    const auto b2 = Registro(l, "B2");
    // The 14 digits of the CNPJ without punctuation, followed by two numbers of three digits each.
    EXPECT_EQ(b2[0].substr(2, 20), "11222333000181001001");
    // CNPJ and CPF side by side, 14 + 11 = 25 digits.
    EXPECT_EQ(b2[0].substr(86, 25), "1122233300018112345678909");
    const auto c2 = Registro(l, "C2");
    ASSERT_EQ(c2.size(), 2u);
    EXPECT_EQ(c2[0].substr(31, 9), "01 01 01 ");
    // Two readings in thousandths, 15 digits each. The row holds the closing one, 1050.5, and 50.5
    // litres; the opening one follows as 1050.5 - 50.5 = 1000, written 000000001000000, before
    // 000000001050500.
    EXPECT_EQ(c2[0].substr(74, 40), "000000001000000000000001050500EMITIDO NF");
    // Without a coupon the serial, date and time are blank, 20 + 8 + 6 = 34, and the COO is nine
    // zeros. Then come note 77 in six digits and 50.5 litres as 50500 thousandths in ten.
    EXPECT_EQ(c2[0].substr(114), std::string(34, ' ') + std::string(9, '0') + "000077" + "0000050500");
    // Its digest differs: the fuel's name is marked before it is cut to 19 characters.
    EXPECT_EQ(c2[1].substr(40, 20), "ETANOL HIDRATADO CO ");
    EXPECT_EQ(c2[1].substr(104, 10), "EMITIDO CF");
    // The same columns filled in for the coupon: the serial in 20, the issue date and time (09:30,
    // not the 09:20 of the dispensing) and COO 457 in nine digits.
    EXPECT_EQ(c2[1].substr(114, 43), CompletaEspacos("NAOFISCAL0000001", 1, 20) + "20261216093000000000457");
    const auto s2 = Registro(l, "S2");
    // The number is taken out of the text 'MESA 7' and filled with zeros to 13 digits.
    EXPECT_EQ(s2[0].substr(30, 13), "0000000000007");
    // The value 25 in cents, then 29 blanks up to the full width of 85, as this table is in no
    // coupon.
    EXPECT_EQ(s2[0].substr(43), "0000000002500" + std::string(29, ' '));
    const std::string s3 = Registro(l, "S3")[0];
    // Quantity 2 in thousandths (0002000), the unit in three columns, the price 2.50 in cents in
    // eight digits, and at the end 3 and 2, which match the decimals of the quantity and of the
    // price.
    EXPECT_EQ(s3.substr(s3.size() - 20), "0002000UN 0000025032");
}

TEST_F(RegistrosDoDia, CamposDosRegistrosDaImpressora) {
    // Sealed before the file is made. Order 92002 stays unsealed on purpose, so the two R04 lines
    // show the untouched and the changed form side by side.
    Sela("pedido", 92001);
    auto l = Gera();
    // R04: the consumer document gives 40 blanks and 14 zeros; the untouched row keeps its model as it is.
    const auto r04 = Registro(l, "R04");
    ASSERT_EQ(r04.size(), 2u);
    // Serial in 20 columns, one blank, then the model padded with blanks to 20 because the row is
    // sealed.
    EXPECT_EQ(r04[0].substr(3, 41), CompletaEspacos("NAOFISCAL0000001", 1, 20) + " " +
                                          CompletaEspacos("NAO FISCAL", 1, 20));
    // CCF 12 and COO 457, nine digits each.
    EXPECT_EQ(r04[0].substr(46, 18), "000000012000000457");
    // Amounts are written in cents without a point: 12.50 becomes 1250 in 14 digits.
    EXPECT_EQ(r04[0].substr(72, 14), "00000000001250");
    EXPECT_EQ(r04[0].substr(143), std::string(40, ' ') + std::string(14, '0'));
    // The cancelled coupon, its digest wrong (never sealed): the flag, the model padded with "?".
    EXPECT_EQ(r04[1].substr(24, 20), "NAO FISCAL??????????");
    EXPECT_EQ(r04[1].substr(128, 1), "S");
    // The name is filled with blanks on the right to 40 and the document with zeros on the left to
    // 14, so an 11-digit CPF gains three zeros.
    EXPECT_EQ(r04[1].substr(143), CompletaEspacos("JOSE", 1, 40) + "00012345678909");
    // R07: the paid value less change; the cancelled coupon with its reversed value.
    const auto r07 = Registro(l, "R07");
    ASSERT_EQ(r07.size(), 2u);
    // 20.00 less 7.50 of change is 12.50, in 13 digits; N says not reversed, and the reversed
    // value is then zero.
    EXPECT_EQ(r07[0].substr(85), "0000000001250N0000000000000");
    EXPECT_EQ(r07[1].substr(85), "0000000002850S0000000002850");
    // R03: the third totaliser row at 18 % and the named totalisers.
    const auto r03 = Registro(l, "R03");
    ASSERT_EQ(r03.size(), 5u);
    std::vector<std::string> codigos;
    for (const auto& r : r03) codigos.push_back(r.substr(52, 7));
    EXPECT_EQ(codigos, (std::vector<std::string>{"F01    ", "I02    ", "03T1800", "Can-T  ", "DT     "}));
    // The 100 of the 18 % total, in cents and 13 digits.
    EXPECT_EQ(r03[2].substr(59), "0000000010000");
    // R05: the taxed item at the printer's 18 % index; the cancelled one.
    const auto r05 = Registro(l, "R05");
    ASSERT_EQ(r05.size(), 2u);
    // The 04 is the index of 18 % in the printer's table of rates. It is not the 03 of the R03
    // line, which is the place of the row in the Z.
    EXPECT_EQ(r05[0].substr(229, 7), "04T1800");
    EXPECT_EQ(r05[1].substr(229, 7), "Can-T  ");
    // R06: no line for the reading; the non-fiscal receipt with zeros as GRG.
    const auto r06 = Registro(l, "R06");
    ASSERT_EQ(r06.size(), 1u);
    // COO 460 in nine digits, GNF 6 in six, GRG as six zeros although the row holds 3, CDC in
    // four, then the sigla.
    EXPECT_EQ(r06[0].substr(46, 27), "000000460000006000000" + std::string("0000CN"));
    // E2: a stock of -2.5 and of zero.
    bool menos = false, zero = false;
    for (const auto& e : Registro(l, "E2")) {
        // The last ten columns are a sign and the stock in thousandths, so -2.5 is written
        // -000002500.
        menos |= e.substr(e.size() - 10) == "-000002500";
        zero |= e.substr(e.size() - 10) == "-000000000";
    }
    EXPECT_TRUE(menos);
    EXPECT_TRUE(zero);
    // D2 of the DAV turned into coupon 457 of till 001; D2 and D3 of the NFC-e 45.
    const auto d2 = Registro(l, "D2");
    ASSERT_EQ(d2.size(), 2u);
    // DAV number 123 is filled with zeros to ten digits and then with blanks to the 13 columns of
    // the field.
    EXPECT_EQ(d2[0].substr(93, 13), "0000000123   ");
    EXPECT_EQ(d2[0].substr(84, 9), "000000000");
    // Shows the link from the DAV to its coupon: COO 457 in nine digits, then till 001.
    EXPECT_EQ(d2[0].substr(152, 12), "000000457001");
    // In the same 13 columns an NFC-e number is filled to six digits only, so 45 gives 000045 and
    // seven blanks.
    EXPECT_EQ(d2[1].substr(93, 13), "000045       ");
    EXPECT_EQ(d2[1].substr(114, 11), "DANFE NFC-e");
    const auto d3 = Registro(l, "D3");
    ASSERT_EQ(d3.size(), 2u);
    EXPECT_EQ(d3[0].substr(2, 13), "0000000000123");
    EXPECT_EQ(d3[0].substr(40, 4), "OLEO");
    // The description field is 100 wide: four letters of OLEO and 96 marks, because item 93001 was
    // not sealed in this case.
    EXPECT_EQ(d3[0].substr(44, 96), std::string(96, '?'));  // its digest differs
    EXPECT_EQ(d3[1].substr(2, 13), "0000000000045");
    EXPECT_EQ(d3[1].substr(44, 96), std::string(96, ' '));  // no digest check for the NFC-e
}

TEST_F(RegistrosDoDia, OUltimoDiaVaiAteOFimDoDia) {
    // A coupon of the last day at 18:30, and one of the next day at midnight.
    CupomDeUmItem(92020, "2026-12-16 18:30:00", 470, 4);
    // One instant after the period ends. A limit of "up to the next day, included" would let COO
    // 471 into all three lists.
    CupomDeUmItem(92021, "2026-12-17 00:00:00", 471, 4);
    const auto l = Gera();
    // The column differs by register: R04 has the CCF in the nine columns before its COO, so the
    // COO starts at 55 there and at 46 in R05 and R07.
    const auto coos = [&](const std::string& id, size_t pos) {
        std::vector<std::string> r;
        for (const auto& linha : Registro(l, id)) r.push_back(linha.substr(pos, 9));
        return r;
    };
    EXPECT_EQ(coos("R04", 55), (std::vector<std::string>{"000000457", "000000458", "000000470"}));
    EXPECT_EQ(coos("R05", 46), (std::vector<std::string>{"000000457", "000000458", "000000470"}));
    EXPECT_EQ(coos("R07", 46), (std::vector<std::string>{"000000457", "000000458", "000000470"}));
}

// The coupons in their numbers' order whatever the order they were saved in, each with all its
// items and payments right after the ones of the coupon before, as the month's rows stream from
// the data base: a coupon's items by their item number (by row id for a number given twice), its
// payments by their document kind (no kind first; from the highest kind down with a TEF that is
// not the dial one), whatever the order they were saved in.
TEST_F(RegistrosDoDia, CuponsNaOrdemDosNumerosComTodosOsItensEPagamentos) {
    // Saved in the order 92052, 92050, 92051, so neither the saving order nor the rows' physical
    // order gives the expected one.
    for (int id : {92052, 92050, 92051}) {
        // The COO follows from the id: 92052 gets 472, 92050 gets 470 and 92051 gets 471. The call
        // also brings item 1 and the cash payment without a kind, so each coupon ends up with five
        // items and three payments.
        CupomDeUmItem(id, "2026-12-16 12:00:00", id - 92050 + 470, 4);
        // Saved in the order 4, 2, 3, 2: the second item 2 has the lower row id.
        for (const auto& [linha, numero] : std::vector<std::pair<int, int>>{{1100, 4}, {1200, 2}, {1300, 3}, {1050, 2}})
            Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, "
                 "acrescimo, valor_total, cancelado, num_item, ean13) values (" + std::to_string(id + linha) + ", " +
                 std::to_string(id) + ", 4, 'AGUA " + std::to_string(linha) + "', 1, 2.5, 0, 0, 2.5, 'N', " +
                 std::to_string(numero) + ", '790')");
        // The card is kind 2 and the cheque below kind 0. With the cash payment that has no kind
        // this gives cash, cheque, card in rising order and the reverse for the other TEF setting.
        Exec("insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, descricao, vincular, "
             "tipo_documento) values (" + std::to_string(id + 3000) + ", " + std::to_string(id) + ", 1, 1, 0, 'CARTAO', 'N', 2)");
        Exec("insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, descricao, vincular, "
             "tipo_documento) values (" + std::to_string(id + 2500) + ", " + std::to_string(id) + ", 1, 1, 0, 'CHEQUE', 'N', 0)");
    }
    using V = std::vector<std::string>;
    const auto coos = [&](const std::vector<std::string>& l, const std::string& id, size_t pos) {
        V r;
        for (const auto& linha : Registro(l, id)) r.push_back(linha.substr(pos, 9));
        return r;
    };
    // Each case pairs a TEF setting with the order of the payments it must give; the data stays
    // the same for both.
    const struct {
        int tef;
        V pagamentos;
    } casos[] = {{0, {"DINHEIRO", "CHEQUE", "CARTAO"}}, {1, {"CARTAO", "CHEQUE", "DINHEIRO"}}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tef);
        q->PAFECF->sTipoTef = caso.tef;
        // Made anew for each case, since the setting is read when the file is written.
        const auto l = Gera();
        EXPECT_EQ(coos(l, "R04", 55), (V{"000000457", "000000458", "000000470", "000000471", "000000472"}));
        // Both lists begin with the two coupons of the set-up, which have one item and one payment
        // each.
        V itens = {"000000457", "000000458"}, pagamentos = {"000000457", "000000458"};
        for (const char* coo : {"000000470", "000000471", "000000472"}) {
            itens.insert(itens.end(), 5, coo);
            pagamentos.insert(pagamentos.end(), 3, coo);
        }
        EXPECT_EQ(coos(l, "R05", 46), itens);
        EXPECT_EQ(coos(l, "R07", 46), pagamentos);
        for (const char* coo : {"000000470", "000000471", "000000472"}) {
            // Item number and description are joined so that the tie shows: both items numbered 2
            // must come as 1050 and then 1200, the lower row id first, although 1200 was saved
            // earlier.
            V numeros, meios;
            for (const auto& linha : Registro(l, "R05"))
                if (linha.substr(46, 9) == coo) numeros.push_back(linha.substr(64, 3) + rtl::Trim(linha.substr(81, 100)));
            for (const auto& linha : Registro(l, "R07"))
                if (linha.substr(46, 9) == coo) meios.push_back(rtl::Trim(linha.substr(70, 15)));
            EXPECT_EQ(numeros, (V{"001AGUA", "002AGUA 1050", "002AGUA 1200", "003AGUA 1300", "004AGUA 1100"})) << coo;
            EXPECT_EQ(meios, caso.pagamentos) << coo;
        }
    }
}

// The whole file of a day with two coupons of several items and payment lines more, items of
// every tax kind, rows untouched and rows changed outside the system, a DAV: byte for byte the
// file this data gives (kept in tests/core/dados).
TEST_F(RegistrosDoDia, OArquivoDoDiaByteAByte) {
    // Any change to the data of this case, or to the rows of the shared set-up that reach the
    // file, has to be matched in the stored file.
    q->PAFECF->gPosto = false;
    q->PAFECF->gRestaurante = false;
    // With product 3 already at kind 2 from the set-up, products 1 to 4 now have the kinds 0, 1, 2
    // and 4, the last with a rate of 5 %. The items below take one product each.
    Exec("update produtos set tributacao = 0 where id = 1");
    Exec("update produtos set tributacao = 1 where id = 2");
    Exec("update produtos set tributacao = 4, aliquota_icms = 5 where id = 4");
    for (int n = 0; n < 2; ++n) {
        const std::string id = std::to_string(92030 + n);
        // The first coupon, at 14:10, has a discount of 2.5 and no surcharge; the second, at
        // 15:10, a surcharge of 1.1 and no discount.
        Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, pedido_num, data_pedido, "
             "data_entrega, confirmada, cancelado, caixa, coo, ccf, valor, desconto, acrescimo, valor_total, cliente, "
             "cnpjcpf, modelo) values (" + id + ", 1, 1, 1, 1, '" + id + "', '2026-12-16', '2026-12-16 1" +
             std::to_string(4 + n) + ":10:00', 'S', 'N', '001', " + std::to_string(480 + n) + ", " +
             std::to_string(30 + n) + ", 31.4, " + (n ? "0, 1.1" : "2.5, 0") + ", 30, 'MARIA', '12345678909', '2D')");
        for (int k = 0; k < 4; ++k) {
            // Steps of ten keep the item ids of the two coupons apart: 93030 to 93033 and 93040 to
            // 93043.
            const int item = 93030 + 10 * n + k;
            // Quantities run 1.5, 2.5, 3.5 and 4.5 at a price of 2.2, so the first total is 2.2 x
            // 1.5 = 3.3. Just the fourth item of the second coupon is cancelled.
            Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, acrescimo, "
                 "valor_total, cancelado, num_item, ean13) values (" + std::to_string(item) + ", " + id + ", " +
                 std::to_string(1 + k) + ", 'PRODUTO " + std::to_string(k) + "', " + std::to_string(k + 1) +
                 ".5, 2.2, 0, 0, " + std::to_string(2.2 * (k + 1.5)) + ", '" + (k == 3 && n ? "S" : "N") + "', " +
                 std::to_string(k + 1) + ", '78" + std::to_string(k) + "')");
            // Seals items 0 and 2 and leaves 1 and 3, so each coupon has lines of both forms.
            if (k % 2 == 0) Sela("pedido_itens", item);
        }
        Exec("insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, descricao, vincular, "
             "tipo_documento) values (" + std::to_string(94030 + 2 * n) + ", " + id + ", 1, 10, 0, 'CARTAO', 'N', 2)");
        Exec("insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, descricao, vincular, "
             "tipo_documento) values (" + std::to_string(94031 + 2 * n) + ", " + id + ", 1, 25, 5, 'DINHEIRO', 'N', 0)");
        Sela("pedido", 92030 + n);
        // Seals the cash payment only; the card payment saved before it stays as a changed row.
        Sela("pedido_formapag", 94031 + 2 * n);
    }
    // Rows from the set-up are sealed too, so the older coupon and the Z also show the untouched
    // form.
    Sela("pedido_itens", 93001);
    Sela("registro60m", 95001);
    // Reads the raw file and does not go through Gera, which would convert the text and drop the
    // line ends; those bytes are part of what is compared.
    const std::string arq = pasta.File("registros.txt");
    ASSERT_TRUE(q->RegistrosECF(arq, rtl::EncodeDate(2026, 12, 16), rtl::EncodeDate(2026, 12, 16), false));
    const std::string esperado = rtl::ReadFileBytes(std::string(QUENDOR_SOURCE_DIR) + "/tests/core/dados/registros_paf_dia.txt");
    const std::string gerado = rtl::ReadFileBytes(arq);
    EXPECT_EQ(gerado, esperado);
}

// The whole file of a fuel station with tables, of a day with two tills: payment means, DAVs and
// NFC-e of several items, dispensings, a pump intervention, open tables, Z reductions and printer
// documents of both tills, each kind with rows untouched and rows changed outside the system:
// byte for byte the file this data gives (kept in tests/core/dados). The file is till 001's
// printer's: its R01 to R07 are that printer's alone, none of till 002's.
TEST_F(RegistrosDoDia, OArquivoDoPostoByteAByte) {
    q->PAFECF->gPosto = true;
    q->PAFECF->gRestaurante = true;
    const std::string dia = "'2026-12-16'";
    // The second till gets its own serial, letter, model, brand, version and software date, all
    // unlike the first one's, so that a line taken from the wrong printer changes the file.
    Exec("insert into dados_pdv (caixa, descricao, serial_ecf, ativo, sincronizado, letra_add, modelo_ecf, tipo_ecf, "
         "marca_ecf, versao_ecf, data_sb, hora_sb, idempresa) values ('002', 'CAIXA 02', 'SERIE00000000000002', 'T', "
         "'S', 'A', 'MODELO DOIS', 'ECF-IF', 'OUTRA', '02.00.00', '2025-05-06', '07:08:09', 1)");
    for (int n = 0; n < 3; ++n) {
        const std::string id = std::to_string(91100 + n);
        // Three payment means of 3.25, 13.25 and 23.25, with types 1, 2 and 1. The middle one is
        // left unsealed.
        Exec("insert into paf_registro_a2 (id, data_movimento, descricao, cod_tipo, valor) values (" + id + ", " +
             dia + ", '" + (n ? "CARTAO" : "DINHEIRO") + "', " + std::to_string(n % 2 + 1) + ", " +
             std::to_string(10 * n + 3) + ".25)");
        if (n != 1) Sela("paf_registro_a2", 91100 + n);
    }
    // A second DAV, not turned into a coupon, and a second NFC-e, of several items; coupons of till 002.
    Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, pedido_num, data_pedido, "
         "data_entrega, confirmada, cancelado, caixa, coo, valor_total, cliente, cnpjcpf, modelo, dav, numdav) values "
         "(92101, 1, 1, 1, 1, '92101', " + dia + ", " + dia + ", 'S', 'N', '001', 0, 9, 'PEDRO', '98765432100', '2D', "
         "'S', '124')");
    Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, pedido_num, data_pedido, "
         "data_entrega, confirmada, cancelado, caixa, coo, valor_total, cliente, cnpjcpf, modelo, numero_doc) values "
         "(92102, 1, 1, 1, 1, '92102', " + dia + ", " + dia + ", 'S', 'N', '001', 0, 7.5, 'ANA', '', '65', '46')");
    // Coupons 700 and 701 of till 002; the first is sealed together with its payment, the second
    // is not. Neither may reach the R lines of till 001.
    for (int n = 0; n < 2; ++n) {
        const std::string id = std::to_string(92110 + n);
        Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, pedido_num, data_pedido, "
             "data_entrega, confirmada, cancelado, caixa, coo, ccf, valor, desconto, acrescimo, valor_total, cliente, "
             "cnpjcpf, modelo, numserieecf) values (" + id + ", 1, 1, 1, 1, '" + id + "', " + dia +
             ", '2026-12-16 16:0" + std::to_string(n) + ":00', 'S', 'N', '002', " + std::to_string(700 + n) + ", " +
             std::to_string(70 + n) + ", 4, 0, 0, 4, 'CONSUMIDOR', '11111111111', '2D', 'SERIE00000000000002')");
        Exec("insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, descricao, vincular) "
             "values (" + std::to_string(94110 + n) + ", " + id + ", 1, 4, 0, 'DINHEIRO', 'N')");
        if (n == 0) {
            Sela("pedido", 92110);
            Sela("pedido_formapag", 94110);
        }
    }
    for (int k = 0; k < 6; ++k) {
        // Shares six items out: 0 to 2 to the DAV, 3 and 4 to the NFC-e and 5 to a coupon of till
        // 002. The odd ones are sealed, so the DAV and the NFC-e have items of both forms.
        const int pedido = k < 3 ? 92101 : k < 5 ? 92102 : 92110;
        Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, acrescimo, "
             "valor_total, cancelado, num_item, ean13) values (" + std::to_string(93100 + k) + ", " +
             std::to_string(pedido) + ", " + std::to_string(1 + k % 4) + ", 'ITEM " + std::to_string(k) + "', " +
             std::to_string(k + 1) + ", 1.5, 0, 0, " + std::to_string(1.5 * (k + 1)) + ", 'N', " +
             std::to_string(k % 3 + 1) + ", '79" + std::to_string(k) + "')");
        if (k % 2) Sela("pedido_itens", 93100 + k);
    }
    Sela("pedido", 92101);
    // Z reductions and documents of both tills; a document whose COO is a coupon of till 002.
    Exec("insert into registro60m (id, data_emissao, hora_emissao, data_movimento, seriaecf, contador_reinicio, "
         "contador_reducao, coo_inicial, coo_final, venda_bruta, caixa, idempresa) values (95101, " + dia +
         ", '2026-12-16 23:50:00', " + dia + ", 'SERIE00000000000002', 2, 7, 690, 705, 8, '002', 1)");
    for (int i = 0; i < 3; ++i) {
        // Amounts 2, 3 and 4 for an F total, a rate of 7.00 % and OPNF; only the rate's row is
        // sealed.
        Exec("insert into registro60a (id, id_reg60m, aliquota_trib, totalizador, caixa, seriaecf) values (" +
             std::to_string(96101 + i) + ", 95101, '" + (i == 0 ? "F" : i == 1 ? "0700" : "OPNF") + "', " +
             std::to_string(i + 2) + ", '002', 'SERIE00000000000002')");
        if (i == 1) Sela("registro60a", 96102);
    }
    // The 18 % row of till 001's Z, from the set-up, so that its totals too are partly sealed and
    // partly not.
    Sela("registro60a", 96003);
    // COO 701 is also that of coupon 92111, while the 702 of the next document belongs to no
    // coupon.
    Exec("insert into controledocecf (id, coo, gnf, grg, cdc, sigla, data, hora, caixa, idempresa) values "
         "(97101, 701, 9, 4, 1, 'RG', " + dia + ", '2026-12-16 16:30:00', '002', 1)");
    Exec("insert into controledocecf (id, coo, gnf, grg, cdc, sigla, data, hora, caixa, idempresa) values "
         "(97102, 702, 10, 5, 2, 'CC', " + dia + ", '2026-12-16 16:40:00', '002', 1)");
    // One sealed document for each till; the other one of each stays as a changed row.
    Sela("controledocecf", 97101);
    Sela("controledocecf", 97002);
    // Dispensings, one sealed; a pump intervention; two open tables, one in a coupon, of two items each.
    for (int n = 0; n < 3; ++n) {
        // Three dispensings with status 2, 3 and 4 and closing readings of 1000.5, 1100.5 and
        // 1200.5. Only the last has a coupon, so only it has a printer serial and an issue moment.
        Exec("insert into abastecimentos (id, num_bico, encerrante, litros, preco_unit, valor_total, status_abastec, "
             "coo_cupom, notafiscal_num, descricao, idproduto, numserieecf, data_emissao, hora_emissao, data_abast, "
             "hora_abastec, remanecente) values (" + std::to_string(98101 + n) + ", '0" + std::to_string(n + 1) +
             "', " + std::to_string(1000 + 100 * n) + ".5, " + std::to_string(10 + n) + ", 5.79, 57.9, " +
             std::to_string(n + 2) + ", " + (n == 2 ? "457" : "0") + ", '', 'GASOLINA COMUM', 1, " +
             (n == 2 ? "'NAOFISCAL0000001', '2026-12-16', '2026-12-16 09:30:00'" : "null, null, null") +
             ", '2026-12-16', '2026-12-16 09:1" + std::to_string(n) + ":00', 'N')");
    }
    Sela("abastecimentos", 98102);
    Exec("insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data, hora, motivo, cnpj, cpf, "
         "num_lacre_out, num_lacre_in, encerrante_out, encerrante_in) values (1, 1, 1, 1, '2026-12-16', "
         "'2026-12-16 08:00:00', 'TROCA DE PLACA', '11.222.333/0001-81', '123.456.789-09', 'L1', 'L2', 100.5, "
         "100.5)");
    // Table 7 is in no coupon and table 8 has COO 461. Item ids run from 99201 to 99204, and their
    // id_mesa holds the id of the open table's row, 99101 or 99102.
    for (int m = 0; m < 2; ++m) {
        Exec("insert into mesas_abertas (id, id_mesa, data, hora, valor, cer_conferencia, status, numero_mesa, coo) "
             "values (" + std::to_string(99101 + m) + ", " + std::to_string(m + 1) + ", '2026-12-16', "
             "'2026-12-16 12:0" + std::to_string(m) + ":00', " + std::to_string(25 + m) + ", 0, 0, 'MESA " +
             std::to_string(7 + m) + "', " + (m ? "461" : "0") + ")");
        for (int k = 0; k < 2; ++k)
            Exec("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, preco_total, cancelado) "
                 "values (" + std::to_string(99201 + 2 * m + k) + ", " + std::to_string(99101 + m) + ", " +
                 std::to_string(4 - k) + ", " + std::to_string(k + 1) + ", 2.5, 5, 'N')");
    }
    const std::string arq = pasta.File("registros.txt");
    ASSERT_TRUE(q->RegistrosECF(arq, rtl::EncodeDate(2026, 12, 16), rtl::EncodeDate(2026, 12, 16), false));
    const std::string esperado =
        rtl::ReadFileBytes(std::string(QUENDOR_SOURCE_DIR) + "/tests/core/dados/registros_paf_posto_dia.txt");
    const std::string gerado = rtl::ReadFileBytes(arq);
    EXPECT_EQ(gerado, esperado);
}

// The movement file of a Z: the products sold in the day, at whatever time, and none sold the
// next day at midnight.
TEST_F(RegistrosDoDia, ArquivoDoMovimentoTemOsProdutosVendidosNoDia) {
    // Product 1 is sold inside the day and product 2 at the first instant of the next, so only the
    // former may join products 3 and 4, which the set-up already sold.
    CupomDeUmItem(92040, "2026-12-16 15:45:00", 540, 1);
    CupomDeUmItem(92041, "2026-12-17 00:00:00", 541, 2);
    const std::string arq = pasta.File("movimento.txt");
    ASSERT_TRUE(q->RegistrosECF(arq, rtl::EncodeDate(2026, 12, 16), rtl::EncodeDate(2026, 12, 16), true));
    const auto l = Arquivo(arq);
    for (const char* id : {"P2", "E2"}) {
        std::vector<std::string> codigos;
        // The code starts at 16, after the identifier and 14 further columns. Product 1 appears by
        // its id filled with zeros to 13 digits, the other two by a barcode.
        for (const auto& linha : Registro(l, id)) codigos.push_back(linha.substr(16, 13));
        EXPECT_EQ(codigos, (std::vector<std::string>{"0000000000001", "7891234567895", "7894900011517"})) << id;
    }
}

TEST_F(RegistrosDoDia, EstoqueDaListaEscolhida) {
    // The stock list of the Menu Fiscal: exactly its products, whatever the period; an unknown id writes nothing.
    db::TClientDataSet& lista = aux->CdsListaEstoque;
    // The ids are out of order and 999 has no product. Product 2 is in no sale of the day, so its
    // line can come only from the list.
    for (int id : {4, 1, 999, 2}) {
        lista.Append();
        lista.FieldByName("IDPRODUTO").SetAsInteger(id);
        lista.Post();
    }
    const auto e2 = Registro(Gera(), "E2");
    ASSERT_EQ(e2.size(), 3u);
    EXPECT_EQ(e2[0].substr(16, 14), "7894900011517 ");
    EXPECT_EQ(e2[1].substr(16, 14), "0000000000001 ");
    // A stock above zero has a plus sign: 15000 units in thousandths.
    EXPECT_EQ(e2[1].substr(e2[1].size() - 10), "+015000000");
    EXPECT_EQ(e2[2].substr(16, 14), "0000000000002 ");
}

TEST_F(RegistrosDoDia, ArquivoAssinadoConfereComOpenSSL) {
    const auto l = Gera();
    ASSERT_FALSE(l.empty());
    // Signed as the Menu Fiscal does, then checked with the openssl program.
    testsupport::TempDir chaves;
    const std::string k = chaves.File("k.pem"), pub = chaves.File("pub.pem");
    // The key pair is made for this run in a folder of its own, so no private key has to be kept.
    // The && makes the status zero only if both commands worked.
    ASSERT_EQ(std::system(("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" + k +
                           "' 2>/dev/null && openssl pkey -in '" + k + "' -pubout -out '" + pub + "' 2>/dev/null")
                              .c_str()),
              0);
    brio->BrioEAD1->ChavePrivadaPadrao = rtl::ReadFileBytes(k);
    const std::string arq = pasta.File("registros.txt");
    // Read before signing: these are the exact bytes, last CR LF included, that the signature must
    // cover.
    const std::string dados = rtl::ReadFileBytes(arq);
    brio->BrioEAD1->AssinarArquivoComEAD(arq, true);
    const std::string assinado = rtl::ReadFileBytes(arq);
    // Signing may only add to the end. The check must stop the case on failure, because the rest
    // of the file from this length on is taken as the signature line.
    ASSERT_EQ(assinado.substr(0, dados.size()), dados);
    std::string hex = assinado.substr(dados.size());
    ASSERT_EQ(hex.substr(0, 3), "EAD");
    hex = hex.substr(3);
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
    std::string sig;
    // Two hexadecimal digits make one byte, so the 1024-bit key gives 256 digits and a signature
    // of 128 bytes.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        sig.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    rtl::WriteFileBytes(chaves.File("dados"), dados);
    rtl::WriteFileBytes(chaves.File("sig"), sig);
    // openssl takes the data and the binary signature as separate files, and returns zero only
    // when the MD5 signature fits the public key.
    EXPECT_EQ(std::system(("openssl dgst -md5 -verify '" + pub + "' -signature '" + chaves.File("sig") + "' '" +
                           chaves.File("dados") + "' >/dev/null 2>&1")
                              .c_str()),
              0);
}

// ---------------------------------------------------------------- Sintegra

namespace {

// Returns what the command printed and puts its closing status in rc: zero for success, -1 if it
// could not be started. Only standard output is read, so callers add 2>&1 to see error messages.
// The output is read to its end before pclose.
std::string RodaComando(const std::string& comando, int& rc) {
    std::string saida;
    std::FILE* p = popen(comando.c_str(), "r");
    char buf[512];
    for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) saida.append(buf, n);
    rc = p ? pclose(p) : -1;
    return saida;
}

}  // namespace

TEST_F(RegistrosDoDia, ArquivoSintegraDoPeriodo) {
    // An NF-e without a delivery state, two items of one product.
    Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, pedido_num, data_pedido, "
         "data_entrega, confirmada, cancelado, caixa, valor_total, cliente, cnpjcpf, inscest, modelo, numero_doc) "
         "values (92010, 1, 1, 1, 1, '92010', '2026-12-16', '2026-12-16', 'S', 'N', '001', 40, 'OFICINA', "
         "'11444777000161', '110042490114', '55', '1001')");
    // Both items are of product 3, which is why two 54 lines but a single 75 line are expected.
    for (int i = 1; i <= 2; ++i)
        Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, acrescimo, "
             "valor_total, cancelado, num_item, cfop, cst, aliq_icms, base_icms, valor_icms) values (" +
             std::to_string(93010 + i) + ", 92010, 3, 'OLEO', 1, 20, 0, 0, 20, 'N', " + std::to_string(i) +
             ", '5102', '000', 18, 20, 3.6)");
    TBrioSintegra& s = *brio->BrioSintegra1;
    const rtl::TDateTime di = rtl::EncodeDate(2026, 12, 1), df = rtl::EncodeDate(2026, 12, 31);
    // The calls gather registers in the shared component, and the file is written only by the last
    // one. Company data, file name and layout version are set before the first register is
    // gathered.
    const auto gera = [&](const std::string& nome) {
        const std::string arq = pasta.File(nome);
        ASSERT_TRUE(q->Dados_Empresa(IdEmpresa));
        s.FileName = arq;
        s.VersaoValidador = vv524;
        q->GerarRegistro10(di, df, "3", "3", "1");
        q->GerarRegistro11();
        q->GerarRegistro50(di, df);
        q->GerarRegistro54(di, df);
        q->GerarRegistro60M(di, df, true, true, true);
        q->GerarRegistro61(di, df);
        s.GeraArquivo();
    };
    gera("sintegra.txt");
    const auto l = Arquivo(pasta.File("sintegra.txt"));
    int rc = 0;
    // An outside checker judges the whole layout; its output becomes the failure message. The
    // checks after it look only at what this data must give.
    const std::string saida = RodaComando(std::string("python3 '") + QUENDOR_SHARED_DIR +
                                              "/oracles/sped/check_sintegra.py' '" + pasta.File("sintegra.txt") +
                                              "' 2>&1",
                                          rc);
    EXPECT_EQ(rc, 0) << saida;
    const auto r50 = Registro(l, "50");
    ASSERT_EQ(r50.size(), 1u);
    EXPECT_EQ(r50[0].substr(2, 14), "11444777000161");
    EXPECT_EQ(r50[0].substr(38, 2), "SP");  // the company's state
    EXPECT_EQ(Registro(l, "54").size(), 2u);
    EXPECT_EQ(Registro(l, "75").size(), 1u);
    EXPECT_EQ(Registro(l, "60M").size(), 1u);
    // One 60A for each of the five totals of the day's Z.
    EXPECT_EQ(Registro(l, "60A").size(), 5u);
    // The identifier 10 followed directly by the company's CNPJ.
    EXPECT_EQ(l[0].substr(0, 16), "1011222333000181");
    // A period without Z: no 60 records at all.
    Exec("delete from registro60a");
    Exec("delete from registro60m");
    // Runs on the same component as the first file, so this also shows that the registers gathered
    // earlier do not come back.
    gera("sem_z.txt");
    const auto semZ = Arquivo(pasta.File("sem_z.txt"));
    // The two-character prefix covers each kind of 60 line, not just 60M and 60A.
    EXPECT_TRUE(Registro(semZ, "60").empty());
    RodaComando(std::string("python3 '") + QUENDOR_SHARED_DIR + "/oracles/sped/check_sintegra.py' '" +
                    pasta.File("sem_z.txt") + "' 2>&1",
                rc);
    EXPECT_EQ(rc, 0);
}

// ---------------------------------------------------------------- identified sales

TEST_F(RegistrosPAF, VendasIdentificadasDeUmMes) {
    // A registration of 'ISENTO' has no digits to write, and the Z2 and Z9 lines below show 14
    // zeros in its place.
    Exec("update dados_tecnicos set inscest = 'ISENTO'");
    Pedido(91001, "2028-02-01", "12345678909", "10.5", 11);
    Pedido(91002, "2028-02-29", "12345678909", "2", 12);          // leap day
    Pedido(91003, "2028-02-10", "11222333000181", "12.5", 13);
    Pedido(91004, "2028-02-10", "", "7", 14);                     // no buyer document
    Pedido(91005, "2028-02-11", "", "1", 15);
    Pedido(91006, "2028-02-12", "12345678909", "100", 16, "S");   // cancelled
    Pedido(91007, "2028-02-12", "12345678909", "100", 0);         // pre-sale, no COO
    Pedido(91008, "2028-02-12", "12345678909", "100", 17, "N", 2);  // another company
    Pedido(91009, "2028-03-01", "12345678909", "100", 18);        // next month
    const std::string arq = pasta.File("Vendas_Identifidacadas.txt");
    ASSERT_TRUE(q->VendasIdentificadas(arq, "", 2, 2028));
    const auto l = Arquivo(arq);
    // Z1, Z2 and Z3, one Z4 for each of three buyers, and Z9.
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0], "Z1" + std::string("11222333000181") + CompletaEspacos("0123456789", 1, 14) +
                        CompletaEspacos("12345", 1, 14) + CompletaEspacos("AUTO POSTO QUENDOR LTDA", 1, 50));
    EXPECT_EQ(l[1].substr(0, 30), "Z211444777000161" + std::string(14, '0'));
    EXPECT_EQ(l[1].size(), 2u + 14 + 14 + 14 + 50);
    // The ten characters after column 62 are taken from the line itself, so they are not compared;
    // the width check that follows still covers them.
    EXPECT_EQ(l[2], "Z3" + CompletaEspacos("QND0012026", 1, 10) + CompletaEspacos("QUENDOR PDV", 1, 50) +
                        l[2].substr(62));
    EXPECT_EQ(l[2].size(), 72u);
    std::vector<std::string> z4;
    for (size_t i = 3; i < 6; ++i) {
        // Identifier, document, total, first and last day of the period, then date and time of
        // writing: 60 characters in all.
        ASSERT_EQ(l[i].size(), 2u + 14 + 14 + 8 + 8 + 8 + 6) << l[i];
        // The last day must be the 29th, as 2028 is a leap year.
        EXPECT_EQ(l[i].substr(30, 16), "2028020120280229");
        z4.push_back(l[i].substr(0, 30));
    }
    // Sorted so that the order of the buyers in the file does not matter here.
    std::sort(z4.begin(), z4.end());
    // Sums by document, in cents: 7 + 1 = 8.00 for the sales without one, 10.50 + 2.00 = 12.50 for
    // the CPF and 12.50 for the CNPJ. Each order that must be left out is worth 100, so letting
    // one in would show at once.
    EXPECT_EQ(z4, (std::vector<std::string>{"Z40000000000000000000000000800", "Z40001234567890900000000001250",
                                            "Z41122233300018100000000001250"}));
    // The last field counts the Z4 lines, not the orders.
    EXPECT_EQ(l[6], "Z911444777000161" + std::string(14, '0') + "000003");
}

// The file of a month of several buyers, byte for byte the file this data gives (kept in
// tests/core/dados), but for the moment each Z4 line was written.
TEST_F(RegistrosPAF, VendasIdentificadasByteAByte) {
    // The first and the last entry are the same buyer, so the orders of one document are not next
    // to each other. That buyer's total is 1.35 + 5.35 + 6.35 = 13.05, from n = 0, 4 and 5.
    const char* docs[] = {"12345678909", "11222333000181", "", "98765432100", "12345678909"};
    // n from 0 to 4 gives 1 to 5 March and 5 to 8 gives 21 to 24 March. The last order falls in
    // April and number 6 is cancelled, so both stay out.
    for (int n = 0; n < 10; ++n)
        Pedido(91200 + n, "2027-0" + std::string(n == 9 ? "4" : "3") + "-" + (n < 5 ? "0" : "2") +
                              std::to_string(n % 5 + 1),
               docs[n % 5], std::to_string(n + 1) + ".35", 30 + n, n == 6 ? "S" : "N");
    const std::string arq = pasta.File("vendas.txt");
    ASSERT_TRUE(q->VendasIdentificadas(arq, "", 3, 2027));
    std::string gerado;
    for (std::string l : Arquivo(arq)) {
        // The moment starts after 2 + 14 + 14 + 8 + 8 = 46 columns. It is covered by as many signs
        // as it has digits, so a change of width would still be noticed.
        if (l.compare(0, 2, "Z4") == 0 && l.size() >= 60) l.replace(46, 14, std::string(14, '#'));
        // Lines are joined again in UTF-8 with a bare line feed, so the stored file is in that
        // form and not in the one the module writes.
        gerado += l + "\n";
    }
    const std::string esperado =
        rtl::ReadFileBytes(std::string(QUENDOR_SOURCE_DIR) + "/tests/core/dados/vendas_identificadas_mes.txt");
    EXPECT_EQ(gerado, esperado);
}

TEST_F(RegistrosPAF, VendasIdentificadasDeUmComprador) {
    Pedido(91001, "2027-02-28", "12345678909", "3.25", 11);
    Pedido(91002, "2027-02-10", "11222333000181", "12.5", 13);
    const std::string arq = pasta.File("vendas.txt");
    // Seven old lines, more than either new file has: the counts below hold only if the file is
    // replaced, not added to or partly written over.
    rtl::WriteFileBytes(arq, "antigo\r\nantigo\r\nantigo\r\nantigo\r\nantigo\r\nantigo\r\nantigo\r\n");
    // The buyer is given with punctuation while the orders hold plain digits, and the two must
    // still match.
    ASSERT_TRUE(q->VendasIdentificadas(arq, "123.456.789-09", 2, 2027));
    auto l = Arquivo(arq);
    ASSERT_EQ(l.size(), 5u);
    // CPF in 14 digits, 3.25 as 325 cents in 14, then the period, which ends on the 28th in 2027.
    EXPECT_EQ(l[3].substr(0, 46), "Z4000123456789090000000000032520270201" + std::string("20270228"));
    EXPECT_EQ(l[4].substr(30), "000001");
    // A buyer without sales in the month: no Z4 and a count of zero.
    ASSERT_TRUE(q->VendasIdentificadas(arq, "999.999.999-99", 2, 2027));
    l = Arquivo(arq);
    // What is left is Z1, Z2, Z3 and Z9; the header lines do not depend on there being sales.
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[3].substr(0, 2), "Z9");
    EXPECT_EQ(l[3].substr(30), "000000");
}

TEST_F(RegistrosPAF, VendasIdentificadasSemArquivoAvisaEFalha) {
    dialogs->AcknowledgeMessages();
    // The folder does not exist, so the file cannot be created; the failure must come back as
    // false together with a message to the user.
    EXPECT_FALSE(q->VendasIdentificadas(pasta.File("nao/existe/vendas.txt"), "", 2, 2027));
    // Must stop the case on failure, since back() on an empty list is undefined.
    ASSERT_FALSE(dialogs->Texts().empty());
    EXPECT_NE(dialogs->Texts().back().find("Não foi possível criar o arquivo"), std::string::npos);
}

}  // namespace
