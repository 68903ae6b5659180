// The EFD ICMS/IPI file of November 2026 from the seed data base (a fuel and
// a lubricant purchase, every day a fiscal coupon, an NFC-e and a Z), checked
// by the independent block-9 checker and against the data base itself.
#include "fiscal_files/uRotinas_EFD.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QProgressBar>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/uLibrary.h"
#include "fiscal_files/uDmSPED.h"
#include "fiscal_files/uVendasPeriodo.h"
#include "platform/db/DBClient.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "sped/BrioSpedFiscal.h"
#include "tests/core/ColunaSQL.h"
#include "tests/fiscal_files/FiscalTeste.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kOraculos = std::string(QUENDOR_SHARED_DIR) + "/oracles/sped/";

std::vector<std::string> Campos(const std::string& linha) {
    std::vector<std::string> c;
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

double Valor(const std::string& campo) {
    std::string t = campo;
    for (char& ch : t)
        if (ch == ',') ch = '.';
    return t.empty() ? 0 : std::stod(t);
}

std::string Verificador(const std::string& arquivo, const std::string& extra, int& codigo) {
    const std::string comando =
        "python3 '" + kOraculos + "check_efd_block9.py' '" + arquivo + "' " + extra + " 2>&1";
    std::FILE* p = popen(comando.c_str(), "r");
    std::string saida;
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) saida += buf;
    const int status = p ? pclose(p) : -1;
    codigo = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return saida;
}

class EFDTeste : public FiscalTeste {
protected:
    void SetUp() override {
        FiscalTeste::SetUp();
        MesDeVendas();
        dm = std::make_unique<TDmSPED>();
        ASSERT_TRUE(dm->Dados_Empresa(1));
        ASSERT_TRUE(dm->Dados_Contador(1));
        TSPED_EFD::CriaCdsInventario(inventario);
        TSPED_EFD::CriaCdsUFST(ufst);
        p.Datai = rtl::EncodeDate(2026, 11, 1);
        p.Dataf = rtl::EncodeDate(2026, 11, 30);
        p.CodEmp = "1";
        p.COD_VER = 9;
        p.CodRec = "046-2";
        p.Path = pasta.Path();
        p.Arquivo = "EFD112026.TXT";
    }
    void TearDown() override {
        dm.reset();
        FiscalTeste::TearDown();
    }
    std::string Final() const { return p.Path + p.Arquivo; }
    void Gera() { GeraArquivoEFD(*dm->oSpedEFD, sped, inventario, ufst, dm->CdsEmpresa, dm->CdsContabil, p); }
    std::vector<std::string> Linhas() const {
        const std::string bytes = rtl::ReadFileBytes(Final());
        std::vector<std::string> l;
        size_t ini = 0;
        for (size_t q; (q = bytes.find("\r\n", ini)) != std::string::npos; ini = q + 2)
            l.push_back(bytes.substr(ini, q - ini));
        return l;
    }
    std::vector<std::vector<std::string>> Registros(const std::vector<std::string>& linhas, const std::string& reg) {
        std::vector<std::vector<std::string>> r;
        for (const std::string& l : linhas)
            if (l.rfind("|" + reg + "|", 0) == 0) r.push_back(Campos(l));
        return r;
    }
    // Manual notes of model 2: two typed into registro61 (an oil and petrol, then a water; the number
    // 101 also in October and in another company), and two manual orders.
    void NotasModelo2() {
        auto& c = base.Connection();
        const auto item = [&](const std::string& valores) {
            c.ExecuteDirect("insert into registro61 (id, idempresa, data_emissao, num_ordem, serie, idproduto, "
                            "quantidade, valor, total, cst, cfop, aliq_icms, base_icms, valor_icms, valor_pis, "
                            "valor_cofins) values (" + valores + ", 0, 0)");
        };
        item("1, 1, '2026-11-10', '101', 'D', 3, 1, 29.90, 29.90, '000', '5102', 18, 29.90, 5.38");
        item("2, 1, '2026-11-10', '101', 'D', 1, 20, 5.79, 115.80, '060', '5656', 0, 0, 0");
        item("3, 1, '2026-11-12', '102', 'D', 4, 2, 2.50, 5.00, '000', '5102', 18, 5.00, 0.90");
        item("4, 1, '2026-10-03', '101', 'D', 4, 1, 2.50, 2.50, '000', '5102', 18, 2.50, 0.45");
        item("5, 2, '2026-11-10', '101', 'D', 4, 1, 2.50, 2.50, '000', '5102', 18, 2.50, 0.45");
        // Two manual orders of model 2.
        const auto pedido = [&](const std::string& id, const std::string& doc, const std::string& total) {
            c.ExecuteDirect("insert into pedido (id, idcliente, id_vendedor, data_entrega, id_classificacao, valor, "
                            "desconto, valor_total, cancelado, idempresa, numero_doc, modelo, notamanual, valor_pis, "
                            "valor_cofins) values (" + id + ", 1, 1, '2026-11-20', 1, " + total + ", 0, " + total +
                            ", 'N', 1, '" + doc + "', '2D', 'S', 0, 0)");
        };
        const auto itemPedido = [&](const std::string& valores) {
            c.ExecuteDirect("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, "
                            "valor_total, cancelado, cst, cfop, aliq_icms) values (" + valores + ")");
        };
        pedido("6001", "501", "87.80");
        itemPedido("60011, 6001, 3, 'OLEO', 1, 29.90, 0, 29.90, 'N', '000', '5102', 18");
        itemPedido("60012, 6001, 1, 'GASOLINA', 10, 5.79, 0, 57.90, 'N', '060', '5656', 0");
        pedido("6002", "502", "12.00");
        itemPedido("60021, 6002, 4, 'AGUA', 4, 3.00, 0, 12.00, 'N', '040', '5102', 0");
    }
    double Soma(const std::string& sql) { return std::stod(ColunaSQL(base.Connection(), sql).at(0)); }

    std::unique_ptr<TDmSPED> dm;
    sped::TBrioSPEDFiscal sped;
    db::TClientDataSet inventario, ufst;
    TParametrosEFD p;
};

TEST_F(EFDTeste, ArquivoDoMesPassaNoVerificadorEFechaOsTotais) {
    Gera();
    ASSERT_TRUE(rtl::FileExists(Final()));
    if (std::getenv("EFD_COPIA")) rtl::WriteFileBytes(std::getenv("EFD_COPIA"), rtl::ReadFileBytes(Final()));
    int codigo = -1;
    EXPECT_EQ(Verificador(Final(), "", codigo), "OK\n");
    EXPECT_EQ(codigo, 0);
    // Field counts of the layout the file declares (010, guide 2.0.19). The
    // guide table's E210 row is a parser fault (15 fields in the guide).
    std::string campos =
        Verificador(Final(), "'" + kOraculos + "efd_icms_ipi_fields_by_guia_version.tsv' 2.0.19", codigo);
    std::string outras;
    for (size_t ini = 0, fim; (fim = campos.find('\n', ini)) != std::string::npos; ini = fim + 1) {
        const std::string linha = campos.substr(ini, fim - ini);
        if (linha != "OK" && linha.find("E210 has 15 fields") == std::string::npos) outras += linha + "\n";
    }
    EXPECT_EQ(outras, "");

    const std::vector<std::string> l = Linhas();
    // Block 0: the company, the supplier, every unit and item referenced later.
    const auto r0000 = Registros(l, "0000");
    ASSERT_EQ(r0000.size(), 1u);
    EXPECT_EQ(r0000[0][1], "010");
    EXPECT_EQ(r0000[0][2], "0");
    EXPECT_EQ(r0000[0][3], "01112026");
    EXPECT_EQ(r0000[0][4], "30112026");
    EXPECT_EQ(r0000[0][8], "SP");
    EXPECT_EQ(r0000[0][9], "0123456789");
    std::set<std::string> participantes, itens, unidades;
    for (const auto& r : Registros(l, "0150")) participantes.insert(r[1]);
    for (const auto& r : Registros(l, "0200")) itens.insert(r[1]);
    for (const auto& r : Registros(l, "0190")) unidades.insert(r[1]);
    EXPECT_EQ(participantes, std::set<std::string>{"F00003"});  // the NFC-e name no customer
    for (const auto& r : Registros(l, "0200")) EXPECT_TRUE(unidades.count(r[5])) << r[1];
    for (const auto& r : Registros(l, "C100")) {
        if (!r[3].empty()) {
            EXPECT_TRUE(participantes.count(r[3])) << r[3];
        }
    }
    for (const auto& r : Registros(l, "C170")) EXPECT_TRUE(itens.count(r[2])) << r[2];
    for (const char* reg : {"C470", "H010"})
        for (const auto& r : Registros(l, reg)) EXPECT_TRUE(itens.count(r[1])) << reg << " " << r[1];
    for (const auto& r : Registros(l, "C170")) EXPECT_TRUE(unidades.count(r[5]));

    // C100: 2 purchases and 30 NFC-e; each purchase's items sum to its goods value.
    const auto c100 = Registros(l, "C100");
    EXPECT_EQ(c100.size(), 32u);
    {
        size_t i = 0;
        double itensDoc = 0;
        std::vector<std::pair<double, double>> docs;  // VL_MERC, sum of C170 VL_ITEM
        for (const std::string& linha : l) {
            const auto c = Campos(linha);
            if (c.empty()) continue;
            if (c[0] == "C100") {
                if (i++) docs.back().second = itensDoc;
                docs.push_back({Valor(c[15]), 0});
                itensDoc = 0;
            } else if (c[0] == "C170") {
                itensDoc += Valor(c[6]);
            }
        }
        docs.back().second = itensDoc;
        EXPECT_NEAR(docs[0].first, docs[0].second, 0.005);
        EXPECT_NEAR(docs[1].first, docs[1].second, 0.005);
    }
    // The NFC-e: no participant, no items, analytic rows without ICMS.
    int nfce = 0;
    for (const auto& r : c100) {
        if (r[4] == "65") {
            ++nfce;
            EXPECT_TRUE(r[3].empty());
            EXPECT_EQ(r[21], "0,00");  // VL_ICMS
        }
    }
    EXPECT_EQ(nfce, 30);

    // Fiscal printer: one C400, a C405 per Z agreeing with registro60m, C420 from registro60a.
    ASSERT_EQ(Registros(l, "C400").size(), 1u);
    EXPECT_EQ(Registros(l, "C400")[0][3], "QD0000000000000001");
    const auto c405 = Registros(l, "C405");
    ASSERT_EQ(c405.size(), 30u);
    EXPECT_EQ(c405[0][1], "01112026");
    EXPECT_EQ(std::stoi(c405[0][3]), 10);   // CRZ
    EXPECT_EQ(std::stoi(c405[0][4]), 102);  // COO_FIN
    double gt = 0;
    for (const auto& r : c405) gt += Valor(r[6]);
    EXPECT_NEAR(gt, Soma("select sum(venda_bruta) from registro60m where data_movimento < '2026-12-01'"), 0.005);
    const auto c420 = Registros(l, "C420");
    EXPECT_EQ(c420.size(), 60u);  // F and the 18 % rate; the zero CANC row gives none
    EXPECT_EQ(c420[0][1], "F1");
    EXPECT_EQ(c420[1][1], "01T1800");
    EXPECT_EQ(std::stoi(c420[1][3]), 1);
    // Profile A: the coupons with a taxed item, their taxed items and the analytic rows.
    EXPECT_EQ(Registros(l, "C460").size(), 30u);
    const auto c470 = Registros(l, "C470");
    ASSERT_EQ(c470.size(), 30u);
    EXPECT_EQ(c470[0][1], "3");
    const auto c490 = Registros(l, "C490");
    ASSERT_EQ(c490.size(), 30u);
    EXPECT_EQ(c490[0][1], "000");
    EXPECT_EQ(c490[0][2], "5102");

    // E110: debits are the C190 and C490 ICMS, credits the purchases' C190 ICMS.
    double debitos = 0, creditos = 0;
    for (const auto& r : Registros(l, "C490")) debitos += Valor(r[6]);
    {
        bool entrada = false;
        for (const std::string& linha : l) {
            const auto c = Campos(linha);
            if (c.empty()) continue;
            if (c[0] == "C100") entrada = c[1] == "0";
            if (c[0] == "C190") (entrada ? creditos : debitos) += Valor(c[6]);
        }
    }
    const auto e110 = Registros(l, "E110");
    ASSERT_EQ(e110.size(), 1u);
    EXPECT_NEAR(Valor(e110[0][1]), debitos, 0.005);
    EXPECT_NEAR(Valor(e110[0][5]), creditos, 0.005);
    EXPECT_NEAR(Valor(e110[0][1]), 30 * 5.38, 0.005);
    EXPECT_NEAR(Valor(e110[0][5]), 39.96, 0.005);
    // The balance to pay has its E116.
    ASSERT_EQ(Registros(l, "E116").size(), 1u);
    EXPECT_EQ(Registros(l, "E116")[0][9], "112026");

    // Block H: the stock at the generation, block 1: the fuel book of the month.
    EXPECT_FALSE(Registros(l, "H010").empty());
    EXPECT_FALSE(Registros(l, "1300").empty());
    EXPECT_EQ(Registros(l, "1010")[0][3], "S");
}

TEST_F(EFDTeste, PerfilBTotalizaPorItemEmC425SemC460) {
    p.PERFIL = 1;
    Gera();
    const std::vector<std::string> l = Linhas();
    int codigo = -1;
    EXPECT_EQ(Verificador(Final(), "", codigo), "OK\n");
    EXPECT_TRUE(Registros(l, "C460").empty());
    EXPECT_TRUE(Registros(l, "C490").empty());
    const auto c425 = Registros(l, "C425");
    ASSERT_EQ(c425.size(), 60u);  // the petrol under F1 and the oil under 01T1800, each day
    EXPECT_EQ(c425[0][1], "1");
    EXPECT_EQ(c425[1][1], "3");
}

TEST_F(EFDTeste, GeracaoCanceladaNaoDeixaArquivoEOComponenteSegueUsavel) {
    QProgressBar barra;
    dm->oSpedEFD->sProgressBar1 = &barra;
    int passos = 0;
    QObject::connect(&barra, &QProgressBar::valueChanged, [&](int) {
        if (++passos == 20) dm->oSpedEFD->sCancelar = true;
    });
    rtl::WriteFileBytes(Final(), "um arquivo anterior");
    EXPECT_THROW(Gera(), EGeracaoCancelada);
    EXPECT_FALSE(rtl::FileExists(Final()));
    std::size_t restantes = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(pasta.Path())) ++restantes;
    EXPECT_EQ(restantes, 0u);  // nor the file being built
    // The next generation starts from an empty component.
    dm->oSpedEFD->sProgressBar1 = nullptr;
    Gera();
    int codigo = -1;
    EXPECT_EQ(Verificador(Final(), "", codigo), "OK\n");
    EXPECT_EQ(Registros(Linhas(), "0000").size(), 1u);
}

// 74 characters, the 59th and the 60th accented.
constexpr const char* kEndereco = "RUA DOS BANDEIRANTES DA PROVINCIA DE SAO PAULO ENTRE RIOS ÇÃO CAMPOS ALTOS";

TEST_F(EFDTeste, VendasEletronicasParticipantesEDocumentosRecusados) {
    auto& c = base.Connection();
    // The back-office system may keep longer addresses than the till's own forms.
    c.ExecuteDirect("alter table contato alter column endereco type varchar(100)");
    for (const char* id : {"654321", "654329"})
        c.ExecuteDirect(std::string("insert into contato (id, nome, cnpj_cpf, insc_rg, uf_end, codcidade, ativo, "
                                    "tipo_contato, endereco) values (") +
                        id + ", 'CLIENTE " + id + "', '529.982.247-25', 'ISENTO', 'SP', '3550308', 'T', 'C', '" +
                        kEndereco + "')");
    // An invoice typed at the till (no key), an NF-e of the second customer,
    // and a sale without status, which does not enter the file.
    const auto pedido = [&](int id, int cliente, const std::string& status, const std::string& chave,
                            const std::string& doc) {
        const std::string n = std::to_string(id);
        c.ExecuteDirect("insert into pedido (id, idcliente, id_vendedor, data_entrega, id_classificacao, valor, "
                        "desconto, valor_total, cancelado, idempresa, status_nfe, chave_nfe, numero_doc, base_icms, "
                        "valor_icms) values (" + n + ", " + std::to_string(cliente) +
                        ", 1, '2026-11-15', 1, 59.80, 0, 59.80, 'N', 1, " + status + ", " + chave + ", '" + doc +
                        "', 59.80, 10.76)");
        c.ExecuteDirect("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, "
                        "valor_total, cancelado, cst, cfop, aliq_icms, base_icms, valor_icms, cst_pis, cst_cofins) "
                        "values (" + n + "0, " + n + ", 3, 'OLEO', 2, 29.90, 0, 59.80, 'N', '000', '5102', 18, "
                        "59.80, 10.76, '8', '57')");
    };
    pedido(5001, 654321, "'100'", "null", "77");
    pedido(5002, 654329, "'100'", "'35261111222333000181550010000000781000000785'", "78");
    pedido(5003, 654321, "null", "null", "79");
    // A purchase refused by the tax authority does not enter either.
    c.ExecuteDirect("insert into compras (id, idempresa, idfornecedor, id_classificacao, nota, data_compra, "
                    "status_nfe, cancelado, valor_total, valor) values (9, 1, 3, 4, '999', '2026-11-20', '101', 'N', "
                    "10, 10)");
    Gera();
    const std::vector<std::string> l = Linhas();
    int codigo = -1;
    EXPECT_EQ(Verificador(Final(), "", codigo), "OK\n");

    // Both ids cut to the same five digits: one participant, the first.
    const auto r0150 = Registros(l, "0150");
    std::vector<std::vector<std::string>> clientes;
    for (const auto& r : r0150)
        if (r[1][0] == 'C') clientes.push_back(r);
    ASSERT_EQ(clientes.size(), 1u);
    EXPECT_EQ(clientes[0][1], "C65432");
    EXPECT_EQ(clientes[0][4], "");             // CNPJ
    EXPECT_EQ(clientes[0][5], "52998224725");  // CPF: the digits
    EXPECT_EQ(clientes[0][6], "");             // ISENTO gives no IE
    // The address: its first 60 characters, written in the file's code page.
    EXPECT_EQ(clientes[0][9], rtl::Utf8ToAnsi(rtl::LeftStr(kEndereco, 60)));
    EXPECT_EQ(clientes[0][9].size(), 60u);
    EXPECT_EQ(clientes[0][9].substr(58), "\xC7\xC3");

    std::map<std::string, std::vector<std::string>> vendas;  // NUM_DOC of the sales
    std::map<std::string, int> itens;
    std::string atual;
    for (const std::string& linha : l) {
        const auto f = Campos(linha);
        if (f.empty()) continue;
        if (f[0] == "C100") atual = f[1] == "1" ? f[7] : "";
        if (f[0] == "C100" && f[1] == "1" && f[4] != "65") vendas[f[7]] = f;
        if (f[0] == "C170" && !atual.empty()) {
            ++itens[atual];
            EXPECT_EQ(f[24], "08");  // CST_PIS: situation 8 in two digits
            EXPECT_EQ(f[30], "");    // CST_COFINS: 57 has no code
        }
    }
    ASSERT_EQ(vendas.size(), 2u);
    EXPECT_EQ(vendas["77"][4], "01");
    EXPECT_EQ(vendas["77"][3], "C65432");
    EXPECT_EQ(vendas["78"][4], "55");
    EXPECT_EQ(itens["77"], 1);
    EXPECT_EQ(itens.count("78"), 0u);
    EXPECT_EQ(vendas.count("79"), 0u);
    for (const auto& r : Registros(l, "C100")) EXPECT_NE(r[7], "999");
    // Both invoices' ICMS join the coupons' in the debits.
    EXPECT_NEAR(Valor(Registros(l, "E110")[0][1]), 30 * 5.38 + 2 * 10.76, 0.005);
}

TEST_F(EFDTeste, CadaNotaModelo2TemOResumoDosSeusItens) {
    NotasModelo2();
    Gera();
    const std::vector<std::string> l = Linhas();
    int codigo = -1;
    EXPECT_EQ(Verificador(Final(), "", codigo), "OK\n");

    // Under each C350 the analytic rows of its own items, adding up to the note.
    struct TNota {
        double Valor = 0, Analitico = 0;
        int Linhas = 0, NumItens = 0;
    };
    std::map<std::string, TNota> notas;
    std::string atual;
    for (const std::string& linha : l) {
        const auto f = Campos(linha);
        if (f.empty()) continue;
        if (f[0] == "C350") notas[atual = f[3]].Valor = Valor(f[7]);
        if (f[0] == "C390") {
            notas[atual].Analitico += Valor(f[4]);
            ++notas[atual].Linhas;
        }
        if (f[0] == "C370") ++notas[atual].NumItens;
    }
    ASSERT_EQ(notas.size(), 4u);
    const std::map<std::string, int> linhas = {{"101", 2}, {"102", 1}, {"501", 2}, {"502", 1}};
    for (const auto& [doc, n] : linhas) {
        EXPECT_EQ(notas[doc].Linhas, n) << doc;
        EXPECT_NEAR(notas[doc].Analitico, notas[doc].Valor, 0.005) << doc;
        // And its own items: not those of a note with the same number elsewhere.
        EXPECT_EQ(notas[doc].NumItens, n) << doc;
    }
    EXPECT_NEAR(notas["101"].Valor, 145.70, 0.005);
    // The notes' ICMS enters the debits once.
    EXPECT_NEAR(Valor(Registros(l, "E110")[0][1]), 30 * 5.38 + 5.38 + 0.90, 0.005);
}

TEST_F(EFDTeste, NoPerfilBCadaResumoDoDiaTemOsSeusItens) {
    NotasModelo2();
    p.PERFIL = 1;
    Gera();
    const std::vector<std::string> l = Linhas();
    int codigo = -1;
    EXPECT_EQ(Verificador(Final(), "", codigo), "OK\n");
    // 10 November: the oil (000, 5102, 18 %) and the petrol (060, 5656); 12 November: the water.
    std::vector<std::pair<double, double>> resumos;  // C320's VL_OPR, its C321 items' VL_ITEM × QTD
    std::vector<int> itens;
    for (const std::string& linha : l) {
        const auto f = Campos(linha);
        if (f.empty()) continue;
        if (f[0] == "C320") {
            resumos.push_back({Valor(f[4]), 0});
            itens.push_back(0);
        }
        if (f[0] == "C321" && !resumos.empty()) {
            resumos.back().second += Valor(f[2]) * Valor(f[4]);
            ++itens.back();
        }
    }
    ASSERT_EQ(resumos.size(), 3u);
    EXPECT_EQ(itens, (std::vector<int>{1, 1, 1}));
    for (const auto& [opr, soma] : resumos) EXPECT_NEAR(soma, opr, 0.005);
}

TEST_F(EFDTeste, CuponsDeOutraImpressoraNaoEntramNaSuaReducao) {
    // A second till's coupon with the COO of the first day's coupon, on another printer.
    auto& c = base.Connection();
    c.ExecuteDirect("insert into pedido (id, pedido_num, idcliente, id_vendedor, data_pedido, data_entrega, "
                    "id_classificacao, confirmada, valor, desconto, acrescimo, valor_total, cancelado, cliente, coo, "
                    "ccf, cnpjcpf, caixa, idempresa, numserieecf, valor_pis, valor_cofins, modelo) values (9001, "
                    "9001, 1, 1, '2026-11-01', '2026-11-01', 1, 'S', 29.90, 0, 0, 29.90, 'N', 'CONSUMIDOR FINAL', "
                    "100, 7, '', '002', 1, 'XX0000000000000002', 0, 0, '2D')");
    c.ExecuteDirect("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, "
                    "acrescimo, valor_total, cancelado, num_item, cst, cfop, aliq_icms, base_icms, valor_icms, "
                    "unidade, coo, ccf, valor_pis, valor_cofins) values (90011, 9001, 3, 'OLEO', 1, 29.90, 0, 0, "
                    "29.90, 'N', 1, '000', '5102', 18, 29.90, 5.38, 'UN', 100, 7, 0, 0)");
    Gera();
    std::vector<std::string> l = Linhas();
    EXPECT_EQ(Registros(l, "C460").size(), 30u);
    EXPECT_EQ(Registros(l, "C470").size(), 30u);
    p.PERFIL = 1;
    Gera();
    l = Linhas();
    double oleo = 0;
    for (const auto& r : Registros(l, "C425"))
        if (r[1] == "3") oleo += Valor(r[4]);
    EXPECT_NEAR(oleo, 30 * 29.90, 0.005);  // the first printer's oils only
}

TEST(EFDCodigos, TotalizadoresParticipantesESituacoes) {
    int parcial = 1, tributado = 1;
    struct Caso {
        const char* aliquota;
        const char* codigo;
        int nr;
        const char* cst;
        double aliq;
    };
    const Caso casos[] = {{"FF", "F1", 0, "060", 0},       {"1700", "01T1700", 1, "000", 17},
                          {" i ", "I2", 0, "040", 0},      {"N", "N3", 0, "041", 0},
                          {"700", "02T700 ", 2, "000", 7}, {"CANC", "Can-T", 0, "", 0},
                          {"desc", "DT", 0, "", 0},        {"AT", "AT", 0, "", 0},
                          {"OPNF", "OPNF", 0, "", 0},      {"FS", "FS4", 0, "060", 0}};
    for (const Caso& c : casos) {
        const TSPED_EFD::TTotalizador t = TSPED_EFD::Totalizador(c.aliquota, parcial, tributado);
        EXPECT_EQ(t.COD_TOT_PAR, c.codigo) << c.aliquota;
        EXPECT_EQ(t.NR_TOT, c.nr) << c.aliquota;
        EXPECT_EQ(t.CST, c.cst) << c.aliquota;
        EXPECT_DOUBLE_EQ(t.Aliq, c.aliq) << c.aliquota;
    }
    EXPECT_EQ(TSPED_EFD::CodigoCliente(42), "C00042");
    EXPECT_EQ(TSPED_EFD::CodigoCliente(654321), "C65432");
    EXPECT_EQ(TSPED_EFD::CodigoFornecedor(7), "F00007");
    EXPECT_EQ(TSPED_EFD::CodigoPisCofins(8), "08");
    EXPECT_EQ(TSPED_EFD::CodigoPisCofins(57), "");
    EXPECT_EQ(TSPED_EFD::CodigoPisCofins(99), "99");
    EXPECT_EQ(TSPED_EFD::CodigoPisCofins(0), "");
}

}  // namespace
