// The EFD-Contribuições file of November 2026 from the seed data base (the
// month's coupons and NFC-e with PIS and COFINS, the fuel and lubricant
// purchases), checked by the independent block-9 checker with the public
// field table and against the data base itself.
#include "fiscal_files/uRotinas_PisCofins.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fiscal_files/uDmSPED.h"
#include "fiscal_files/uRotinas_PisCofins_Util.h"
#include "platform/crypto/Digest.h"
#include "platform/db/DBClient.h"
#include "platform/rtl/Files.h"
#include "sped/BrioEPCBloco_0.h"
#include "sped/BrioSPEDPisCofins.h"
#include "tests/core/ColunaSQL.h"
#include "tests/fiscal_files/FiscalTeste.h"

namespace {

const std::string kOraculos = std::string(QUENDOR_SHARED_DIR) + "/oracles/sped/";

using Linha = std::vector<std::string>;

Linha Campos(const std::string& linha) {
    Linha c;
    std::string atual;
    for (size_t i = 1; i < linha.size(); ++i) {
        if (linha[i] == '|') {
            c.push_back(atual);
            atual.clear();
        } else {
            atual += linha[i];
        }
    }
    return c;
}

double Valor(std::string t) {
    for (char& ch : t)
        if (ch == ',') ch = '.';
    return t.empty() ? 0 : std::stod(t);
}

std::string Verificador(const std::string& arquivo, int& codigo) {
    const std::string comando = "python3 '" + kOraculos + "check_efd_block9.py' '" + arquivo + "' '" + kOraculos +
                                "efd_contribuicoes_fields_python-sped.tsv' 2>&1";
    std::FILE* p = popen(comando.c_str(), "r");
    std::string saida;
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) saida += buf;
    const int status = p ? pclose(p) : -1;
    codigo = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return saida;
}

// PIS and COFINS on the month's sales: the lubricant and the water at the
// standard rates (01), the fuel single-phase (04); each order totals its items.
const char* const kPisCofins[] = {
    "update pedido_itens set cst_pis = '01', aliq_pis = 1.65, base_pis = valor_total,"
    " valor_pis = round(valor_total * 0.0165, 2), cst_cofins = '01', aliq_cofins = 7.6, base_cofins = valor_total,"
    " valor_cofins = round(valor_total * 0.076, 2) where idproduto in (3, 4) and idpedido between 1000 and 1059",
    "update pedido_itens set cst_pis = '04', aliq_pis = 0, base_pis = 0, valor_pis = 0, cst_cofins = '04',"
    " aliq_cofins = 0, base_cofins = 0, valor_cofins = 0 where idproduto = 1 and idpedido between 1000 and 1059",
    "update pedido p set valor_pis = (select sum(valor_pis) from pedido_itens i where i.idpedido = p.id),"
    " base_pis = (select sum(base_pis) from pedido_itens i where i.idpedido = p.id),"
    " valor_cofins = (select sum(valor_cofins) from pedido_itens i where i.idpedido = p.id),"
    " base_cofins = (select sum(base_cofins) from pedido_itens i where i.idpedido = p.id)"
    " where p.id between 1000 and 1059"};

class PisCofinsTeste : public FiscalTeste {
protected:
    void SetUp() override {
        FiscalTeste::SetUp();
        MesDeVendas();
        for (const char* sql : kPisCofins) base.Connection().ExecuteDirect(sql);
        dm = std::make_unique<TDmSPED>();
        ASSERT_TRUE(dm->Dados_Empresa(1));
        ASSERT_TRUE(dm->Dados_Contador(1));
        sped.SetOnError([this](const std::string& m) { erros.push_back(m); });
        p.Datai = rtl::EncodeDate(2026, 11, 1);
        p.Dataf = rtl::EncodeDate(2026, 11, 30);
        p.CodEmp = "1";
        p.COD_VERPC = 3;
        p.EscrApur = 2;
        p.Path = pasta.Path();
        p.Arquivo = "PISCOFINS112026.TXT";
        dm->oSpedPC->sNotasEntrada = true;
    }
    void TearDown() override {
        dm.reset();
        FiscalTeste::TearDown();
    }
    std::string Final() const { return p.Path + p.Arquivo; }
    void Gera() { GeraArquivoPisCofins(*dm->oSpedPC, sped, dm->CdsEmpresa, dm->CdsContabil, p); }
    // The file's registers by code, checked by the independent checker.
    std::map<std::string, std::vector<Linha>> Arquivo() {
        int codigo = -1;
        EXPECT_EQ(Verificador(Final(), codigo), "OK\n");
        EXPECT_EQ(codigo, 0);
        const std::string bytes = rtl::ReadFileBytes(Final());
        std::map<std::string, std::vector<Linha>> r;
        size_t ini = 0;
        for (size_t q; (q = bytes.find("\r\n", ini)) != std::string::npos; ini = q + 2) {
            Linha c = Campos(bytes.substr(ini, q - ini));
            r[c.at(0)].push_back(c);
        }
        EXPECT_EQ(ini, bytes.size()) << "every line ends in CR LF";
        return r;
    }
    double Soma(const std::string& sql) { return Valor(ColunaSQL(base.Connection(), sql).at(0)); }
    static double Total(const std::vector<Linha>& linhas, size_t campo) {
        double t = 0;
        for (const Linha& l : linhas) t += Valor(l.at(campo));
        return t;
    }

    std::unique_ptr<TDmSPED> dm;
    sped::epc::TBrioSPEDPisCofins sped;
    std::vector<std::string> erros;
    TParametrosPC p;
};

TEST_F(PisCofinsTeste, ArquivoDoMesPassaNoVerificadorEFechaOsTotais) {
    Gera();
    ASSERT_TRUE(rtl::FileExists(Final()));
    auto r = Arquivo();

    EXPECT_EQ(r["0000"].at(0)[1], "004");
    EXPECT_EQ(r["0000"].at(0)[5], "01112026");
    EXPECT_EQ(r["0000"].at(0)[8], "11222333000181");
    EXPECT_EQ(r["0110"].at(0), (Linha{"0110", "1", "1", "1", "9"}));
    EXPECT_EQ(r["0140"].size(), 1u);
    EXPECT_EQ(r["0140"].at(0)[1], "000001");
    std::set<std::string> participantes, itens, unidades;
    for (const Linha& l : r["0150"]) participantes.insert(l[1]);
    for (const Linha& l : r["0200"]) itens.insert(l[1]);
    for (const Linha& l : r["0190"]) unidades.insert(l[1]);
    EXPECT_EQ(participantes, (std::set<std::string>{"C00001", "F00003"}));
    EXPECT_EQ(itens, (std::set<std::string>{"1", "3", "4"}));
    EXPECT_EQ(r["0150"].size(), participantes.size()) << "each participant once";
    EXPECT_EQ(r["0200"].size(), itens.size()) << "each item once";
    for (const Linha& l : r["0200"]) EXPECT_TRUE(unidades.count(l[5])) << l[1];

    // Block C: every invoice with its items, the consolidations beside them.
    ASSERT_EQ(r["C010"].size(), 1u);
    EXPECT_EQ(r["C010"].at(0), (Linha{"C010", "11222333000181", "1"}));
    ASSERT_EQ(r["C100"].size(), 32u);  // 30 NFC-e and 2 purchases
    for (const Linha& l : r["C100"]) EXPECT_TRUE(participantes.count(l[3])) << l[3];
    for (const char* reg : {"C170", "C180", "C190"})
        for (const Linha& l : r[reg]) EXPECT_TRUE(itens.count(l[reg == std::string("C170") ? 2 : 4])) << reg;
    for (const Linha& l : r["C491"]) EXPECT_TRUE(itens.count(l[1]));
    for (const Linha& l : r["C170"]) EXPECT_TRUE(unidades.count(l[5])) << l[5];

    // The PIS and COFINS of each invoice are the sums of its items'.
    {
        const std::string bytes = rtl::ReadFileBytes(Final());
        double pis = 0, cofins = 0, itemPis = 0, itemCofins = 0;
        int notas = 0;
        auto fecha = [&] {
            if (notas++ == 0) return;
            EXPECT_NEAR(pis, itemPis, 0.005);
            EXPECT_NEAR(cofins, itemCofins, 0.005);
        };
        size_t ini = 0;
        for (size_t q; (q = bytes.find("\r\n", ini)) != std::string::npos; ini = q + 2) {
            const Linha c = Campos(bytes.substr(ini, q - ini));
            if (c[0] == "C100" || c[0] == "C180") {
                fecha();
                pis = c[0] == "C100" ? Valor(c[25]) : 0;
                cofins = c[0] == "C100" ? Valor(c[26]) : 0;
                itemPis = itemCofins = 0;
            } else if (c[0] == "C170") {
                itemPis += Valor(c[29]);
                itemCofins += Valor(c[35]);
            }
        }
    }
    const double pisNfce = Soma(
        "select sum(i.valor_pis) from pedido p join pedido_itens i on i.idpedido = p.id where p.status_nfe = '100'");
    const double cofinsNfce = Soma(
        "select sum(i.valor_cofins) from pedido p join pedido_itens i on i.idpedido = p.id where p.status_nfe = '100'");
    EXPECT_NEAR(pisNfce, 2.40, 1e-9);
    EXPECT_NEAR(Total(r["C100"], 25), pisNfce, 0.005);
    EXPECT_NEAR(Total(r["C170"], 29), pisNfce, 0.005);
    EXPECT_NEAR(Total(r["C181"], 9), pisNfce, 0.005);
    EXPECT_NEAR(Total(r["C185"], 9), cofinsNfce, 0.005);
    // One C180 per product of the invoices, its items' value in its lines.
    ASSERT_EQ(r["C180"].size(), 1u);
    EXPECT_EQ(r["C180"].at(0)[4], "4");
    EXPECT_NEAR(Valor(r["C180"].at(0)[7]), Total(r["C181"], 3), 0.005);
    EXPECT_EQ(r["C181"].at(0)[1], "01");
    EXPECT_EQ(r["C181"].at(0)[2], "5102");
    EXPECT_EQ(r["C181"].at(0)[6], "1,6500");
    // The purchases per product and supplier.
    EXPECT_EQ(r["C190"].size(), 2u);
    for (const Linha& l : r["C191"]) EXPECT_EQ(l[1], "11444777000161");
    std::set<std::string> cstCompras;
    for (const Linha& l : r["C191"]) cstCompras.insert(l[2]);
    EXPECT_EQ(cstCompras, (std::set<std::string>{"73", "50"}));
    // The coupons: one C490 with the lines per item, situation and rate.
    ASSERT_EQ(r["C490"].size(), 1u);
    EXPECT_EQ(r["C490"].at(0), (Linha{"C490", "01112026", "30112026", "2D"}));
    const double pisEcf =
        Soma("select sum(i.valor_pis) from pedido p join pedido_itens i on i.idpedido = p.id where p.coo > 0");
    const double cofinsEcf =
        Soma("select sum(i.valor_cofins) from pedido p join pedido_itens i on i.idpedido = p.id where p.coo > 0");
    EXPECT_NEAR(Total(r["C491"], 9), pisEcf, 0.005);
    EXPECT_NEAR(Total(r["C495"], 9), cofinsEcf, 0.005);
    EXPECT_NEAR(Total(r["C491"], 4),
                Soma("select sum(i.valor_total) from pedido p join pedido_itens i on i.idpedido = p.id where p.coo > 0"),
                0.005);
    std::set<std::string> cstEcf;
    for (const Linha& l : r["C491"]) cstEcf.insert(l[2]);
    EXPECT_EQ(cstEcf, (std::set<std::string>{"01", "04"}));

    // Accrual with detailed bookkeeping: blocks F and 1 without data; A, D and M too.
    for (const char* reg : {"A001", "D001", "F001", "M001", "1001"}) EXPECT_EQ(r[reg].at(0)[1], "1") << reg;
    EXPECT_EQ(r["C001"].at(0)[1], "0");
    EXPECT_TRUE(r["F500"].empty());
    EXPECT_TRUE(r["1900"].empty());
    // The generator's consolidation set goes with block 9, and the records with the file.
    EXPECT_EQ(dm->oSpedPC->CdsConsolidacao, nullptr);
    EXPECT_EQ(sped.Bloco_0()->Registro0001()->Registro0140.Count(), 0);
}

TEST_F(PisCofinsTeste, RegimeDeCaixaECompetenciaConsolidadaVaoAoBlocoF) {
    struct Caso {
        int escrApur;
        const char* receita;
        const char* outra;
    };
    for (const Caso& c : {Caso{0, "F500", "F550"}, Caso{1, "F550", "F500"}}) {
        SCOPED_TRACE(c.escrApur);
        p.EscrApur = c.escrApur;
        Gera();
        auto r = Arquivo();
        EXPECT_EQ(r["C001"].at(0)[1], "1");
        EXPECT_TRUE(r["C010"].empty());
        EXPECT_EQ(r["F001"].at(0)[1], "0");
        ASSERT_EQ(r["F010"].size(), 1u);
        ASSERT_FALSE(r[c.receita].empty());
        EXPECT_TRUE(r[c.outra].empty());
        EXPECT_EQ(r["F525"].empty(), c.escrApur == 1);
        // The invoiced revenue and its PIS, per situation and CFOP.
        EXPECT_NEAR(Total(r[c.receita], 1), 150.0, 0.005);
        EXPECT_NEAR(Total(r[c.receita], 6), 2.40, 0.005);
        EXPECT_EQ(r[c.receita].at(0)[2], "01");
        EXPECT_EQ(r[c.receita].at(0)[13], "5102");
        EXPECT_EQ(r["1001"].at(0)[1], "0");
        ASSERT_FALSE(r["1900"].empty());
        EXPECT_EQ(r["1900"].at(0)[1], "11222333000181");
        EXPECT_EQ(r["1900"].at(0)[2], "55");
        EXPECT_NEAR(Total(r["1900"], 6), 150.0, 0.005);
    }
}

TEST_F(PisCofinsTeste, MesSemMovimentoTrazOsBlocosSemDados) {
    p.Datai = rtl::EncodeDate(2026, 10, 1);
    p.Dataf = rtl::EncodeDate(2026, 10, 31);
    Gera();
    auto r = Arquivo();
    EXPECT_EQ(r["0001"].at(0)[1], "0");
    EXPECT_EQ(r["0140"].size(), 1u);
    for (const char* reg : {"0150", "0190", "0200", "A010", "C100", "C180", "C190", "C490"})
        EXPECT_TRUE(r[reg].empty()) << reg;
    for (const char* reg : {"A001", "D001", "F001", "M001", "1001"}) EXPECT_EQ(r[reg].at(0)[1], "1") << reg;
    EXPECT_EQ(r["C001"].at(0)[1], "0");
    EXPECT_EQ(r["C010"].size(), 1u);
    EXPECT_EQ(r["C990"].at(0)[1], "3");
}

TEST_F(PisCofinsTeste, GeracaoQueFalhaDeixaOArquivoAntigo) {
    rtl::WriteFileBytes(Final(), "arquivo de outro mês\r\n");
    // An NFC-e item whose situation is no number stops the generation in block C.
    base.Connection().ExecuteDirect("update pedido_itens set cst = 'X0' where idpedido = 1011");
    EXPECT_THROW(Gera(), rtl::Exception);
    EXPECT_EQ(rtl::ReadFileBytes(Final()), "arquivo de outro mês\r\n");  // the older file, whole
    EXPECT_FALSE(rtl::FileExists(Final() + ".parcial"));
    EXPECT_EQ(sped.Bloco_0()->Registro0001()->Registro0140.Count(), 0);
    // Mended, the next generation writes the file.
    base.Connection().ExecuteDirect("update pedido_itens set cst = '000' where idpedido = 1011");
    Gera();
    Arquivo();
}

TEST_F(PisCofinsTeste, VendaDeServicoComPreVendaVaiAoBlocoA) {
    // A service sold on a pre-sale document, with other expenses: the ISS
    // ratio is the ISS base over the total.
    for (const char* sql :
         {"insert into CLASSIFICACAO (ID, DESCRICAO, TIPO, TIPO_MOVIMENTO, BAIXAR_ESTOQUE, GERAR_MOVIMENTO, MODELO,"
          " SERIE, DEVOLUCAO, APROPRIAR_ICMS_AP, NATOP, CFOP, EXIBE_LISTA) values (5, 'PRESTACAO DE SERVICO', 4, 1,"
          " 'N', 'N', '2D', '1', 'N', 'S', 'SERVICO', '5933', 'N')",
          "insert into PEDIDO (ID, IDCLIENTE, ID_VENDEDOR, DATA_PEDIDO, DATA_ENTREGA, ID_CLASSIFICACAO, VALOR,"
          " DESCONTO, VALOR_TOTAL, CANCELADO, IDEMPRESA, NUMDAV, COO, VALOR_OUTROS, BASE_ISS, VALOR_ISS, BASE_PIS,"
          " VALOR_PIS, BASE_COFINS, VALOR_COFINS) values (2000, 2, 1, '2026-11-15', '2026-11-15', 5, 100, 0, 100,"
          " 'N', 1, '77', 0, 10, 80, 4, 100, 0.65, 100, 3)",
          "insert into PEDIDO_ITENS (ID, IDPEDIDO, IDPRODUTO, DESCRICAO, QUANTIDADE, VALOR, DESCONTO, VALOR_TOTAL,"
          " CANCELADO, ALIQ_ISS, BASE_ISS, VALOR_ISS, CST_PIS, ALIQ_PIS, BASE_PIS, VALOR_PIS, CST_COFINS,"
          " ALIQ_COFINS, BASE_COFINS, VALOR_COFINS, CFOP) values (20001, 2000, 3, 'TROCA DE OLEO', 2, 50, 0, 100,"
          " 'N', 5, 100, 5, '48', 0.65, 100, 0.65, '00', 3, 100, 3, '5933')"})
        base.Connection().ExecuteDirect(sql);
    Gera();
    auto r = Arquivo();
    EXPECT_EQ(r["A001"].at(0)[1], "0");
    ASSERT_EQ(r["A010"].size(), 1u);
    EXPECT_EQ(r["A010"].at(0)[1], "11222333000181");
    ASSERT_EQ(r["A100"].size(), 1u);
    const Linha& a100 = r["A100"].at(0);
    EXPECT_EQ(a100[1], "1");
    EXPECT_EQ(a100[2], "0");
    EXPECT_EQ(a100[3], "C00002");
    EXPECT_EQ(a100[4], "00");
    EXPECT_EQ(a100[9], "15112026");
    EXPECT_EQ(a100[11], "100,00");
    EXPECT_EQ(a100[12], "1");
    EXPECT_EQ(a100[20], "4,00");  // 5.00 of ISS on the item x 0.8
    ASSERT_EQ(r["A170"].size(), 1u);
    const Linha& a170 = r["A170"].at(0);
    EXPECT_EQ(a170[1], "1");
    EXPECT_EQ(a170[2], "3");
    EXPECT_EQ(a170[4], "100,00");
    EXPECT_EQ(a170[8], "") << "a PIS situation 48 is no situation";
    EXPECT_EQ(a170[12], "50") << "a COFINS situation 0 takes the default";
    EXPECT_EQ(a170[10], "0,6500");
}

// A busier month, with enough documents, items and details for blocks A, C and F to write theirs
// ahead while the month's rows are read as they come: the file of each regime byte for byte as the
// generator wrote it when it held the whole month (its size and digest taken from that file).
// The memory the generator's groups may hold, for one test.
class MemoriaDosGrupos {
public:
    explicit MemoriaDosGrupos(size_t Bytes) : FAntes(rotinas_pc::TGrupos::MemoriaMaxima) {
        rotinas_pc::TGrupos::MemoriaMaxima = Bytes;
    }
    ~MemoriaDosGrupos() { rotinas_pc::TGrupos::MemoriaMaxima = FAntes; }
    MemoriaDosGrupos(const MemoriaDosGrupos&) = delete;
    MemoriaDosGrupos& operator=(const MemoriaDosGrupos&) = delete;

private:
    size_t FAntes;
};

TEST_F(PisCofinsTeste, MesMovimentadoSaiByteAByteComoAntes) {
    base.Connection().ExecuteDirect(rtl::ReadFileBytes(std::string(QUENDOR_SOURCE_DIR) +
                                                       "/tests/fiscal_files/data/mes_movimentado_piscofins.sql"));
    struct Caso {
        int escrApur;
        size_t tamanho;
        const char* md5;
    };
    // The groups summed in memory, and through the temporary file: a group to a run (far more
    // runs than one merge takes) and a few groups to a run.
    for (const size_t memoria : {rotinas_pc::TGrupos::MemoriaMaxima, size_t{1}, size_t{8} << 10}) {
        MemoriaDosGrupos limite(memoria);
        for (const Caso& c : {Caso{2, 528659, "D719F7B002A8E0FC3F291DB367C8FBA5"},
                              Caso{0, 272351, "11556EA94F49A76296EA691A5E43263B"}}) {
            SCOPED_TRACE(std::to_string(c.escrApur) + " com " + std::to_string(memoria) + " bytes");
            p.EscrApur = c.escrApur;
            Gera();
            Arquivo();
            const std::string bytes = rtl::ReadFileBytes(Final());
            EXPECT_EQ(bytes.size(), c.tamanho);
            EXPECT_EQ(crypto::MD5Hex(bytes), c.md5);
        }
    }
}

// The program's groups against the data base's own "group by" of the same rows: the same groups in
// the same order with the same sums, whether they stay in memory or go through the temporary file
// in runs merged in one pass or in several. The keys hold what orders differently by the program's
// text than by the data base's bytes (Windows-1252: the euro sign before é), texts equal but for
// trailing blanks (one group, with the text of the row read first), a tab (before a blank), digits
// as texts, nulls and negative numbers; sums of no value stay null.
TEST(PisCofinsGrupos, NaOrdemENasSomasDoGroupByDaBaseEmMemoriaOuPorArquivo) {
    testsupport::FbTestDb base(testsupport::FbTestDb::kEmpty);
    db::TSQLConnection& c = base.Connection();
    c.ExecuteDirect("create table linhas (id integer, a varchar(10) character set win1252,"
                    " n integer, s char(2) character set win1252, v double precision)");
    const std::vector<const char*> textos = {nullptr, "", " ", "A", "A ", "A\t", "a", "Ab", "B", "10", "9",
                                             "\xc3\xa9", "\xe2\x82\xac", "\xc3\xa9 "};
    const std::vector<const char*> numeros = {nullptr, "-1", "0", "2", "10"};
    const std::vector<const char*> situacoes = {"01", "1", "50", nullptr};
    uint32_t semente = 7;
    const auto sorteio = [&](size_t n) {
        semente = semente * 1103515245u + 12345u;
        return static_cast<size_t>((semente >> 16) % n);
    };
    db::TSQLQuery ins(&c);
    ins.SQL.Add("insert into linhas (id, a, n, s, v) values (:id, :a, :n, :s, :v)");
    for (int id = 1; id <= 700; ++id) {
        const char* a = textos[sorteio(textos.size())];
        const char* n = numeros[sorteio(numeros.size())];
        const char* s = situacoes[sorteio(situacoes.size())];
        ins.ParamByName("id").SetAsInteger(id);
        if (a) ins.ParamByName("a").SetAsString(a); else ins.ParamByName("a").Clear();
        if (n) ins.ParamByName("n").SetAsInteger(std::stoi(n)); else ins.ParamByName("n").Clear();
        if (s) ins.ParamByName("s").SetAsString(s); else ins.ParamByName("s").Clear();
        if (id % 11 == 0) ins.ParamByName("v").Clear(); else ins.ParamByName("v").SetAsFloat(0.25 * (id % 37) - 3);
        ins.ExecSQL();
    }
    // What the data base gives: each group's columns (texts less their trailing blanks, since
    // which of two texts equal but for them it shows is its sort's business) and its sums.
    struct Grupo {
        std::vector<std::string> chaves;
        std::vector<std::optional<double>> somas;
        bool operator==(const Grupo&) const = default;
    };
    const auto texto = [](bool nulo, std::string t) {
        if (nulo) return std::string("<nulo>");
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    };
    const auto chaves = [&](db::TSQLQuery& l) {
        std::vector<std::string> k;
        for (const char* f : {"A", "N", "S"}) k.push_back(texto(l.FieldByName(f).IsNull(), l.FieldByName(f).AsString()));
        return k;
    };
    std::vector<Grupo> esperado;
    db::TSQLQuery q(&c);
    q.SQL.Add("select a, n, s, sum(v) as v, count(*) as k from linhas group by a, n, s");
    q.ForEachRow([&](db::TSQLQuery& l) {
        Grupo g{chaves(l), {}};
        for (const char* f : {"V", "K"})
            g.somas.push_back(l.FieldByName(f).IsNull() ? std::nullopt
                                                        : std::optional<double>(l.FieldByName(f).AsFloat()));
        esperado.push_back(g);
    });
    ASSERT_GT(esperado.size(), size_t{2 * 64});
    // The text of each group's first row in reading order (by id).
    std::map<std::vector<std::string>, std::string> textoDoPrimeiro;
    db::TSQLQuery todas(&c);
    todas.SQL.Add("select a, n, s from linhas order by id");
    todas.ForEachRow([&](db::TSQLQuery& l) {
        textoDoPrimeiro.try_emplace(chaves(l), l.FieldByName("A").IsNull() ? "<nulo>" : l.FieldByName("A").AsString());
    });
    ASSERT_TRUE(textoDoPrimeiro.size() == esperado.size());

    // The limits, and one with no temporary folder to write in: the groups then stay in memory.
    const char* const tmpdir = std::getenv("TMPDIR");
    const std::string tmpdirAntes = tmpdir ? tmpdir : "";
    struct Caso {
        size_t memoria;
        bool semPasta;
    };
    for (const Caso& caso : {Caso{rotinas_pc::TGrupos::MemoriaMaxima, false}, Caso{1, false}, Caso{2 << 10, false},
                             Caso{1, true}}) {
        SCOPED_TRACE(std::to_string(caso.memoria) + " bytes" + (caso.semPasta ? ", sem pasta temporária" : ""));
        const bool emMemoria = caso.memoria == rotinas_pc::TGrupos::MemoriaMaxima || caso.semPasta;
        MemoriaDosGrupos limite(caso.memoria);
        rotinas_pc::TGrupos grupos({"A", "N", "S"}, {"V", "K"});
        db::TSQLQuery r(&c);
        r.SQL.Add("select a, n, s, v, 1 as k from linhas order by id");
        if (caso.semPasta) setenv("TMPDIR", rtl::IncludeTrailingPathDelimiter(base.Dir().Path() + "/nao_existe").c_str(), 1);
        r.ForEachRow([&](db::TSQLQuery& l) { grupos.Soma(l); });
        if (caso.semPasta) {
            if (tmpdir) setenv("TMPDIR", tmpdirAntes.c_str(), 1);
            else unsetenv("TMPDIR");
        }
        EXPECT_EQ(grupos.Corridas() == 0, emMemoria);
        if (!emMemoria) {
            EXPECT_GT(grupos.Corridas(), size_t{64});
        }
        EXPECT_EQ(grupos.Count(), static_cast<int>(esperado.size()));
        std::vector<Grupo> obtido;
        grupos.Cada([&](const rotinas_pc::TGrupos::TGrupo& g) {
            Grupo o;
            for (size_t i = 0; i < 3; ++i) o.chaves.push_back(texto(g.Chaves[i].Nulo, g.Texto(i)));
            for (size_t i = 0; i < 2; ++i)
                o.somas.push_back(g.Somas[i].Nulo ? std::nullopt : std::optional<double>(g.Soma(i)));
            EXPECT_EQ(g.Chaves[0].Nulo ? "<nulo>" : g.Texto(0), textoDoPrimeiro[o.chaves]) << o.chaves[0];
            obtido.push_back(o);
        });
        ASSERT_EQ(obtido.size(), esperado.size());
        for (size_t i = 0; i < obtido.size(); ++i)
            EXPECT_TRUE(obtido[i] == esperado[i]) << "grupo " << i << ": " << obtido[i].chaves[0] << " "
                                                  << obtido[i].chaves[1] << " " << obtido[i].chaves[2] << " em vez de "
                                                  << esperado[i].chaves[0] << " " << esperado[i].chaves[1] << " "
                                                  << esperado[i].chaves[2];
    }
}

TEST(PisCofinsParticipante, CodigoDeCincoDigitos) {
    EXPECT_EQ(TSPED_PC::CodigoParticipante('C', 12), "C00012");
    EXPECT_EQ(TSPED_PC::CodigoParticipante('F', 12), "F00012");
    EXPECT_EQ(TSPED_PC::CodigoParticipante('C', 123456), "C12345");
}

}  // namespace
