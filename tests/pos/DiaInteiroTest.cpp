// A whole day at the demo till through the real program, typed into its windows
// through the script input: a fresh demo folder prepared as the build prepares
// it, the simulated TEF manager that the till starts by itself, the forecourt of
// the controller's stand-in library. The day's sessions follow one another as a
// cashier's would, the program started again between them; what the day left is
// checked in the data base, the printer's journal and the recorded Z.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/db/SqlExpr.h"
#include "tests/pos/PastaDemoReal.h"
#include "tests/pos/ProgramaReal.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/OraculoSped.h"
#include "tests/support/PdfTools.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string Le(const std::string& arquivo) { return testsupport::LeArquivo(arquivo); }

// Today as the files write it, "yyyymmdd".
std::string Hoje() { return testsupport::Hoje("%Y%m%d"); }

// How often the text appears in the journal.
size_t Vezes(const std::string& texto, const std::string& trecho) {
    size_t n = 0;
    for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + trecho.size())) ++n;
    return n;
}

class DiaInteiro : public testsupport::PastaDemoReal {
protected:
    // The period's file the Menu Fiscal wrote in the program's folder, taken out of it: its text.
    std::string ArquivoDoPeriodo() {
        std::string texto;
        for (const auto& f : fs::directory_iterator(pasta.Path()))
            if (f.path().filename().string().starts_with("QND")) {
                EXPECT_TRUE(texto.empty()) << f.path();
                texto = Le(f.path().string());
                fs::remove(f.path());
            }
        return texto;
    }

    // The text without its last line, the signature, written to a file of the folder: its path.
    std::string SemAssinatura(const std::string& nome, const std::string& texto) {
        size_t ead = 0;
        const std::string semEad = testsupport::SemLinhaEAD(texto, &ead);
        EXPECT_NE(ead, std::string::npos);
        return pasta.Write(nome, semEad);
    }
    static std::string Oraculo(const std::string& script, const std::string& arquivo) {
        return testsupport::OraculoSped(script, arquivo);
    }
};

const std::string kLogin = std::string(testsupport::kLogin) + "@Emissor de Cupom Fiscal - versão 1.0.0\n";
// After the day's Z the start says that the printer takes no more documents today.
const std::string kLoginAposZ = std::string(testsupport::kLogin) +
                                "@Aviso\n"
                                "?A ECF esta bloqueada. Sistema liberado apenas para consulta!\n"
                                "<ENTER>\n"
                                "@Emissor de Cupom Fiscal - versão 1.0.0\n";

const char* const kLiberacao =
    "@Liberação\n"
    "admin\n"
    "n0v4s3nh4\n";

// The free sale screen left for the main window, and the program ended.
const char* const kSaiDaVenda =
    "@Emissão de Cupom Fiscal\n"
    "?Caixa Livre\n"
    "<ESC>\n"
    "<ENTER>\n"
    "@Emissor de Cupom Fiscal - versão 1.0.0\n"
    "<F10>\n";

// The coupon's payment in cash, back to the main window and the program ended.
std::string PagaEmDinheiroESai(const std::string& valor) {
    return "@Fechamento do Cupom\n"
           "<F1>\n"
           "@Valor da Forma de Pagamento\n" +
           valor + "\n" + kSaiDaVenda;
}

// The report of the journal that starts with its title, up to its printer's line; empty when none.
std::string Relatorio(const std::string& diario, const std::string& titulo) {
    const size_t inicio = diario.find(titulo);
    return inicio == std::string::npos ? std::string() : diario.substr(inicio, diario.find("N.Serie", inicio) - inicio);
}

void EsperaSemErro(const testsupport::ResultadoPrograma& r) {
    EXPECT_EQ(r.codigo, 0) << r.erros;
    EXPECT_EQ(r.erros.find("roteiro de entrada"), std::string::npos) << r.erros;
    EXPECT_EQ(r.erros.find("Database already opened"), std::string::npos) << r.erros;
}

TEST_F(DiaInteiro, DoLoginAReducaoZERecomecaComOEstadoDoDia) {
    IniciaSefaz();
    // 20,5 litres on nozzle 01 of the forecourt, at 5,79.
    pasta.Write("pista.txt", "abastece 01 20,5\n");
    // The morning: the first login sets the password; the till opened by its first
    // employee with 150,00, a supply of 50,00 and a withdrawal of 30,00; a coupon
    // of goods by EAN, quantity, the scale's label and id, with a discount on an
    // item and an item cancelled with the supervisor's release, paid part in cash
    // and part by card through TEF.
    EsperaSemErro(Sessao("manha", testsupport::kPrimeiroLogin + std::string(
                                              "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                              "[Abrir o Caixa]\n"
                                              "@Abre caixa\n"
                                              "<DOWN>\n"
                                              "<TAB>\n"
                                              "150\n"
                                              "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                              "{Menu PAF-ECF>Opções do ECF>Lançar Suprimento}\n"
                                              "@Movimento Caixa\n"
                                              "?0,00\n"
                                              "50\n"
                                              "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                              "{Menu PAF-ECF>Opções do ECF>Efetuar Sangria}\n"
                                              "@Movimento Caixa\n"
                                              "30\n"
                                              "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                              "[Emitir Doc. Fiscal]\n"
                                              "@Emissão de Cupom Fiscal\n"
                                              "7891234567895\n"
                                              "@Identificação do Cliente\n"
                                              "<F2>\n"
                                              "@Emissão de Cupom Fiscal\n"
                                              "3X7894900011517\n"
                                              "?37,40\n"
                                              "2000060011976\n"
                                              "?49,37\n"
                                              "# a discount larger than the item, armed on the screen: refused\n"
                                              "# with its own message alone\n"
                                              "<CTRL+ALT+D>\n"
                                              "?DESCONTO/ACRÉSCIMO NO PRÓXIMO ITEM\n"
                                              "4\n"
                                              "@Desconto/Acrescimo\n"
                                              "5,00\n"
                                              "?O desconto deve ser menor que o preço total!\n"
                                              "<ENTER>\n"
                                              "@Emissão de Cupom Fiscal\n"
                                              "?49,37\n"
                                              "# 1,00 off the next water\n"
                                              "<CTRL+ALT+D>\n"
                                              "4\n"
                                              "@Desconto/Acrescimo\n"
                                              "1,00\n"
                                              "@Emissão de Cupom Fiscal\n"
                                              "?50,87\n"
                                              "# the oil cancelled\n"
                                              "<F6>\n") +
                                  kLiberacao +
                                  "@Cancelar Item\n"
                                  "1\n"
                                  "@Emissão de Cupom Fiscal\n"
                                  "?20,97\n"
                                  "<F4>\n"
                                  "@Fechamento do Cupom\n"
                                  "<F1>\n"
                                  "@Valor da Forma de Pagamento\n"
                                  "10\n"
                                  "@Fechamento do Cupom\n"
                                  "<F3>\n"
                                  "@Valor da Forma de Pagamento\n"
                                  "10,97\n"
                                  "# the till starts the TEF manager\n"
                                  "?Gerenciador padrão desativado e será ativado automaticamente!\n"
                                  "<ENTER>\n"
                                  "@Emissão de Cupom Fiscal\n"
                                  "?Caixa Livre\n"
                                  "# a coupon of one water, cancelled with the release\n"
                                  "4\n"
                                  "@Identificação do Cliente\n"
                                  "<F2>\n"
                                  "@Emissão de Cupom Fiscal\n"
                                  "?2,50\n"
                                  "<F5>\n" +
                                  kLiberacao +
                                  "@Confirmação\n"
                                  "<ENTER>\n"
                                  "@Emissão de Cupom Fiscal\n"
                                  "?Caixa Livre\n"
                                  "# the dispensing of nozzle 01 sold, paid with 120,00\n"
                                  "<CTRL+ALT+P>\n"
                                  "@Emitir Cupom Fiscal de Abastecimentos\n"
                                  "?GASOLINA COMUM\n"
                                  "<F4>\n"
                                  "?Confirma a emissão do cupom deste abastecimento?\n"
                                  "<ENTER>\n"
                                  "@Identificação do Cliente\n"
                                  "<F2>\n"
                                  "@Emissão de Cupom Fiscal\n"
                                  "?118,69\n"
                                  "<F4>\n" +
                                  PagaEmDinheiroESai("120")));
    {
        const std::string diario = Diario();
        EXPECT_NE(diario.find("CANCELADO ITEM: 001"), std::string::npos) << diario;
        EXPECT_NE(diario.find("     DESCONTO     -40,00%     R$ -1,00      1,50"), std::string::npos) << diario;
        EXPECT_NE(diario.find("TOTAL  R$          20,97"), std::string::npos) << diario;
        EXPECT_NE(diario.find("COMPROVANTE NAO FISCAL VINCULADO"), std::string::npos) << diario;
        EXPECT_NE(diario.find("CARTAO                  R$:                10,97"), std::string::npos) << diario;
        EXPECT_NE(diario.find("*** CUPOM CANCELADO ***"), std::string::npos) << diario;
        for (const char* linha : {"      20,500   L x5,79        FF         118,69", "TOTAL  R$         118,69",
                                  "DINHEIRO                                  120,00", "TROCO  R$           1,31"})
            EXPECT_NE(diario.find(linha), std::string::npos) << linha << "\n" << diario;
        EXPECT_NE(diario.find("#CF:B01 EI0123456,789 EF0123477,289 V20,500"), std::string::npos) << diario;
    }
    EXPECT_EQ(Valor("select count(*) from pedido where confirmada = 'S' and cancelado = 'N'"), "2");
    EXPECT_EQ(Valor("select count(*) from pedido where cancelado = 'S'"), "1");
    EXPECT_EQ(Valor("select sum(valor_total) from pedido where cancelado = 'N'"), "139,66");
    EXPECT_EQ(Valor("select valor_troco from pedido where coo = 8"), "1,31");

    // The afternoon: an NFC-e of one water, paid in cash, authorised by the tax authority;
    // then, with the authority stopped, another issued in off-line contingency, sent from
    // the sale screen's "Opções de NFCe" once the authority is back.
    const std::string vendaNfce = std::string(kLogin) + "<F11>\n"
                                                        "@Emissão de Cupom Fiscal\n"
                                                        "4\n"
                                                        "@Identificação do Cliente\n"
                                                        "<F2>\n"
                                                        "@Emissão de Cupom Fiscal\n"
                                                        "?2,50\n"
                                                        "<F4>\n";
    // (paid with 5,00: 2,50 of change)
    EsperaSemErro(Sessao("tarde", vendaNfce + PagaEmDinheiroESai("5")));
    // The key, the XML and the receipt of each NFC-e of the folder, by the emission type
    // its key carries.
    struct Nfce {
        std::string chave, xml, pdf;
    };
    const auto nfces = [this] {
        std::map<char, Nfce> porTipo;
        for (const auto& f : fs::directory_iterator(pasta.File("nfe"))) {
            const std::string nome = f.path().filename().string();
            const std::string chave = nome.substr(0, nome.find('-'));
            if (chave.size() != 44) continue;
            Nfce& n = porTipo[chave[34]];
            n.chave = chave;
            if (nome.ends_with("-nfe.xml")) n.xml = Le(f.path().string());
            if (nome.ends_with("-nfe.pdf")) n.pdf = Le(f.path().string());
        }
        return porTipo;
    };
    const std::string chaveNfce = nfces()['1'].chave;
    // The receipt files of the authorised NFC-e's batch (named by the authority's receipt
    // number), which nothing later may overwrite.
    const auto recibos = [this] {
        std::map<std::string, std::string> r;
        for (const auto& f : fs::directory_iterator(pasta.File("nfe"))) {
            const std::string nome = f.path().filename().string();
            if (nome.ends_with("-ped-rec.xml") || nome.ends_with("-pro-rec.xml")) r[nome] = Le(f.path().string());
        }
        return r;
    };
    const std::map<std::string, std::string> recibosDaPrimeira = recibos();
    EXPECT_EQ(recibosDaPrimeira.size(), 2u) << testing::PrintToString(recibosDaPrimeira);
    {
        const Nfce autorizada = nfces()['1'];
        EXPECT_NE(autorizada.xml.find("<cStat>100</cStat>"), std::string::npos) << autorizada.xml;
        EXPECT_NE(autorizada.xml.find("<mod>65</mod>"), std::string::npos) << autorizada.xml;
        EXPECT_NE(autorizada.xml.find("<vNF>2.50</vNF>"), std::string::npos) << autorizada.xml;
        EXPECT_EQ(autorizada.pdf.rfind("%PDF", 0), 0u);  // its receipt written as a PDF
        // The receipt: what the customer paid and the change; the issue and the authorisation
        // in one zone (issued shortly before it was authorised); an unidentified buyer with no
        // address, the shop's least of all.
        const std::string recibo = testsupport::TextoCorridoPDF(pasta.File("nfe/" + autorizada.chave + "-nfe.pdf"));
        EXPECT_NE(recibo.find("FORMA DE PAGAMENTO Valor Pago Dinheiro 5,00 Troco R$ 2,50"), std::string::npos) << recibo;
        const auto instante = [&recibo](const std::string& antes) {
            const size_t p = recibo.find(antes);
            if (p == std::string::npos) return -1.0;
            const std::string t = recibo.substr(p + antes.size(), 19);  // dd/mm/yyyy hh:nn:ss
            return std::stoi(t.substr(0, 2)) * 86400.0 + std::stoi(t.substr(11, 2)) * 3600.0 +
                   std::stoi(t.substr(14, 2)) * 60.0 + std::stoi(t.substr(17, 2));
        };
        const double emissao = instante("Emissão ");
        const std::string rotulo = "Protocolo de Autorização: ";
        const size_t protocolo = recibo.find(rotulo);
        ASSERT_NE(protocolo, std::string::npos) << recibo;
        const double autorizacao = instante(
            recibo.substr(protocolo, recibo.find(' ', protocolo + rotulo.size()) + 1 - protocolo));
        EXPECT_GE(autorizacao, emissao) << recibo;
        EXPECT_LT(autorizacao - emissao, 600) << recibo;
        const size_t consumidor = recibo.find("CONSUMIDOR NÃO IDENTIFICADO");
        ASSERT_NE(consumidor, std::string::npos) << recibo;
        EXPECT_EQ(recibo.find("AV. BRASIL", consumidor), std::string::npos) << recibo;
    }
    // The till's movement of the NFC-e names it, not the printer's last coupon.
    EXPECT_EQ(Valor("select historico from caixa_mov where idpedido = (select id from pedido where chave_nfe = '" +
                    chaveNfce + "')"),
              "EMISSAO DE NFC-E No: 000001");
    ParaSefaz();
    EsperaSemErro(Sessao("contingencia", vendaNfce +
                                             "@Fechamento do Cupom\n"
                                             "<F1>\n"
                                             "@Valor da Forma de Pagamento\n"
                                             "2,50\n"
                                             "# the authority cannot be reached: the sale goes on in contingency\n"
                                             "@Erro\n"
                                             "?Não foi possível conectar ao servidor\n"
                                             "<ENTER>\n"
                                             "@Informação\n"
                                             "?Existe notas emitidas em contingência pendente de envio!\n"
                                             "<ENTER>\n"
                                             "@Emissão de Cupom Fiscal\n"
                                             "?Caixa Livre\n"
                                             "# and again when the sale screen closes\n"
                                             "<ESC>\n"
                                             "<ENTER>\n"
                                             "@Informação\n"
                                             "?Existe notas emitidas em contingência pendente de envio!\n"
                                             "<ENTER>\n"
                                             "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                             "<F10>\n"));
    const std::string chaveContingencia = nfces()['9'].chave;
    ASSERT_EQ(chaveContingencia.size(), 44u);
    {
        const Nfce emitida = nfces()['9'];
        EXPECT_NE(emitida.xml.find("<tpEmis>9</tpEmis>"), std::string::npos) << emitida.xml;
        EXPECT_EQ(emitida.xml.find("<cStat>"), std::string::npos) << emitida.xml;
        EXPECT_EQ(emitida.pdf.rfind("%PDF", 0), 0u);  // the consumer's receipt printed off-line
    }
    EXPECT_EQ(Valor("select protocolo_nfe from pedido where chave_nfe = 'NFe" + chaveContingencia + "'"),
              "CONT.OFFLINE");
    IniciaSefaz();
    EsperaSemErro(Sessao("reenvio", std::string(kLogin) + "<F11>\n"
                                                          "@Informação\n"
                                                          "?Existe notas emitidas em contingência pendente de envio!\n"
                                                          "<ENTER>\n"
                                                          "@Emissão de Cupom Fiscal\n"
                                                          "{Opções de NFCe>Emitir NFCe em contingência}\n"
                                                          "@Lista NFCe em Contigencia\n"
                                                          "?NFe" +
                                        chaveContingencia +
                                        "\n"
                                        "<ENTER>\n"
                                        "# the authorisation told\n"
                                        "@Informação\n"
                                        "<ENTER>\n"
                                        "@Lista NFCe em Contigencia\n"
                                        "<ESC>\n" +
                                        kSaiDaVenda));
    {
        // Sent as it was issued and printed, now with the authority's protocol.
        const Nfce enviada = nfces()['9'];
        EXPECT_NE(enviada.xml.find("<tpEmis>9</tpEmis>"), std::string::npos) << enviada.xml;
        EXPECT_NE(enviada.xml.find("<cStat>100</cStat>"), std::string::npos) << enviada.xml;
    }
    EXPECT_EQ(Valor("select status_nfe from pedido where chave_nfe = '" + chaveContingencia + "'"), "100");
    // The authority started again between the two: it went on with its numbers, and the first
    // NFC-e's receipt files are as they were.
    const std::string protocoloPrimeira = Valor("select protocolo_nfe from pedido where chave_nfe = '" + chaveNfce + "'");
    EXPECT_EQ(protocoloPrimeira.size(), 15u) << protocoloPrimeira;
    EXPECT_NE(Valor("select protocolo_nfe from pedido where chave_nfe = '" + chaveContingencia + "'"),
              protocoloPrimeira);
    const std::map<std::string, std::string> recibosDepois = recibos();
    for (const auto& [nome, texto] : recibosDaPrimeira) {
        ASSERT_TRUE(recibosDepois.count(nome)) << nome;
        EXPECT_EQ(recibosDepois.at(nome), texto) << nome;
    }
    EXPECT_EQ(recibosDepois.size(), 4u) << testing::PrintToString(recibosDepois);
    EXPECT_EQ(Valor("select count(*) from pedido where nfe_tipoemiss = 9"), "0");

    // The evening, with the TEF manager the till started still running: the program starts,
    // the till is closed with the cashier's count, its report printed, the day's Z.
    EsperaSemErro(Sessao("noite", std::string(kLogin) + "[Fechar o Caixa]\n" + kLiberacao +
                                      "@Fechamento de Caixa\n"
                                      "# the cash counted: 150,00 + 50,00 - 30,00 + 10,00 + 118,69 + 2,50 + 2,50\n"
                                      "303,69\n"
                                      "10,97\n"
                                      "0,00\n"
                                      "0,00\n"
                                      "?Confirma o fechamento do caixa aberto para ADMIN\n"
                                      "<ENTER>\n"
                                      "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                      "[Rel. Fechamento]\n"
                                      "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                      "{Menu PAF-ECF>Movimentação de Caixa>Fechar Jornada}\n"
                                      "@Confirmação\n"
                                      "<ENTER>\n" +
                                      kLiberacao +
                                      "# the Z's XML file and the movement file written\n"
                                      "@Informação\n"
                                      "<ENTER>\n"
                                      "@Aviso\n"
                                      "<ENTER>\n"
                                      "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                      "<F10>\n"));
    const std::string diario = Diario();
    // The closing withdrawal takes the cash counted, and nothing of the card; on the printer only
    // what its drawer holds, without the two NFC-e's 5,00 that never reached it.
    EXPECT_NE(diario.find("001                SANGRIA                298,69"), std::string::npos) << diario;
    // The closing report: what was counted, what the data base and the printer hold (its cash
    // at 0,00; the NFC-e's 5,00 withdrawn in the data base only).
    const std::string fechamento = Relatorio(diario, "RELATORIO DE FECHAMENTO DE CAIXA");
    ASSERT_FALSE(fechamento.empty()) << diario;
    for (const char* linha : {"Descricao: DINHEIRO\nInformado: 303,69 - Sistema: 303,69\n"
                              "Impressora: 0,00 - Divergente: 0,00",
                              "Descricao: CARTAO\nInformado: 10,97 - Sistema: 10,97\nImpressora: 10,97 - Divergente: 0,00",
                              "Descricao: SUPRIMENTO\nSistema: 200,00 - Impressora: 200,00\nDivergente: 0,00",
                              "Descricao: SANGRIA\nSistema: 333,69 - Impressora: 328,69\nDivergente: 5,00"})
        EXPECT_NE(fechamento.find(linha), std::string::npos) << linha << "\n" << fechamento;
    EXPECT_EQ(Valor("select fechado from caixa"), "S");
    EXPECT_EQ(Valor("select valor_dinheiro from caixa"), "303,69");
    EXPECT_EQ(Valor("select valor_cartao from caixa"), "10,97");

    // The Z as printed: its counters and totals are the day's.
    const std::string reducao = Relatorio(diario, "REDUCAO Z");
    ASSERT_FALSE(reducao.empty()) << diario;
    for (const char* linha : {"Reducoes Z:                                 0001",
                              "Cancelamentos de Cupom:                   000001",
                              "COO do Primeiro Cupom:                    000001",
                              "COO do Ultimo Cupom:                      000011",
                              "Totalizador Geral:                        173,06",
                              // what was registered: 29,90 + 7,50 + 11,97 + 2,50 of the first coupon,
                              // 2,50 of the cancelled one and 118,69 of fuel
                              "Venda Bruta Diaria:                       173,06",
                              "Substituicao Tributaria (FF)              118,69",
                              "03                 T18,00%                 20,97",
                              "Total Cancelado R$                         32,40",
                              // the discount of the day, so that 173,06 - 32,40 - 1,00 is the total
                              "Total Desconto (DT) R$                      1,00",
                              "Total Acrescimo (AT) R$                     0,00",
                              "T O T A L   R$                            139,66",
                              "01  DINHEIRO                                0,00",
                              "02  CARTAO                                 10,97",
                              "01  SUPRIMENTO                            200,00",
                              "02  SANGRIA                               328,69"})
        EXPECT_NE(reducao.find(linha), std::string::npos) << linha << "\n" << reducao;
    EXPECT_EQ(Vezes(diario, "REDUCAO Z"), 1u);
    // The closing readings of the Z: each nozzle from its totalizer at the day's start to its
    // totalizer now (the forecourt's, kept across the program's restarts).
    {
        const size_t z = diario.find("REDUCAO Z");
        const size_t inicio = diario.rfind("CONTROLE DE ENCERRANTES", z);
        ASSERT_NE(inicio, std::string::npos) << diario;
        const std::string encerrantes = diario.substr(inicio, z - inicio);
        for (const char* linha : {"#CE:B01  EI0123456,789 EF0123477,289 V20,500",
                                  "#CE:B02  EI0065432,100 EF0065432,100 V0,000",
                                  "#CE:B03  EI0023456,789 EF0023456,789 V0,000",
                                  "#CE:B04  EI0012345,600 EF0012345,600 V0,000"})
            EXPECT_NE(encerrantes.find(linha), std::string::npos) << linha << "\n" << encerrantes;
    }
    // The Z as recorded agrees with the printed one.
    EXPECT_EQ(Valor("select contador_reducao from registro60m"), "1");
    EXPECT_EQ(Valor("select coo_inicial from registro60m"), "1");
    EXPECT_EQ(Valor("select coo_final from registro60m"), "11");
    EXPECT_EQ(Valor("select venda_bruta from registro60m"), "173,06");
    EXPECT_EQ(Valor("select grande_total from registro60m"), "173,06");

    // The program starts again: the day's Z stands, the till stays closed and no document
    // can be issued until the next day.
    EsperaSemErro(Sessao("depois", kLoginAposZ + "[Emitir Doc. Fiscal]\n"
                                                         "?Sistema habilitado apenas para consultas!\n"
                                                         "<ENTER>\n"
                                                         "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                                         "<F10>\n"));
    EXPECT_EQ(Vezes(Diario(), "REDUCAO Z"), 1u);
    EXPECT_EQ(Valor("select count(*) from registro60m"), "1");
    EXPECT_EQ(Valor("select count(*) from caixa where fechado = 'S'"), "1");

    // The day's files from the Menu Fiscal, reached by its menu item and its buttons; the
    // Sintegra file alone first (the period's files are named to the second).
    const std::string menuFiscal = kLoginAposZ +
                                   "{Menu PAF-ECF>Opções do ECF>Menu Fiscal}\n"
                                   "@Menu Fiscal\n";
    const std::string saiDoMenuFiscal = "@Menu Fiscal\n"
                                        "<ESC>\n"
                                        "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                        "<F10>\n";
    EsperaSemErro(Sessao("sintegra", menuFiscal + "[Vendas do Período]\n"
                                                  "@Selecione o Tipo de Relatorio\n"
                                                  "S\n"
                                                  "@Informação\n"
                                                  "<ENTER>\n" +
                                                  saiDoMenuFiscal));
    const std::string sintegra = ArquivoDoPeriodo();
    EsperaSemErro(Sessao("arquivos", menuFiscal + "[Vendas do Período]\n"
                                                  "@Selecione o Tipo de Relatorio\n"
                                                  "E\n"
                                                  "@Informação\n"
                                                  "<ENTER>\n"
                                                  "@Menu Fiscal\n"
                                                  "[Registros do PAF-ECF]\n"
                                                  "@Informação\n"
                                                  "<ENTER>\n"
                                                  "@Menu Fiscal\n"
                                                  "[Vendas Identificadas pelo CPF/CNPJ]\n"
                                                  "@Informação\n"
                                                  "<ENTER>\n" +
                                                  saiDoMenuFiscal));
    const std::string efd = ArquivoDoPeriodo();
    // Each file, its signature line taken off, passes the layout's checker.
    EXPECT_EQ(Oraculo("check_sintegra.py", SemAssinatura("sintegra-dia.txt", sintegra)), "0");
    EXPECT_EQ(Oraculo("check_efd_block9.py", SemAssinatura("efd-dia.txt", efd)), "0");
    // The Sintegra file: the day's Z with its counters and totals, and the items of each
    // coupon once, those of the cancelled coupon and the cancelled item left out.
    EXPECT_NE(sintegra.find("NAOFISCAL0000001    0012D00000100001100000100100000000000173060000000000017306"),
              std::string::npos);
    for (const char* total : {"1800000000002097", "CANC000000003240", "DESC000000000100", "F   000000011869"})
        EXPECT_NE(sintegra.find("NAOFISCAL0000001    " + std::string(total)), std::string::npos) << total;
    EXPECT_EQ(Vezes(sintegra, "\r\n60I"), 4u);
    for (const char* item : {"2D0000050024             00000000030000000000000750", "2D0000050036             00000000003000000000001197",
                             "2D0000050044             00000000010000000000000150", "2D0000080011             0000000020500"})
        EXPECT_EQ(Vezes(sintegra, item), 1u) << item;
    EXPECT_EQ(Vezes(sintegra, "2D000007"), 0u);  // the cancelled coupon
    // The EFD: the Z and its totalizers, the coupon of goods with its items (the cancelled
    // coupon and the fuel's, all of substitution, only in the totalizers), and the NFC-e.
    EXPECT_NE(efd.find("|C400|2D|ECF|NAOFISCAL0000001|001|\r\n|C405|"), std::string::npos);
    EXPECT_NE(efd.find("|001|000001|000000011|173,06|173,06|\r\n"), std::string::npos);
    for (const char* linha : {"|C420|01T1800|20,97|01||", "|C420|Can-T|32,40|||", "|C420|DT|1,00|||",
                              "|C420|F1|118,69|||", "|C470|4|3,000|0,000|UN|7,50|", "|C470|6|0,300|0,000|KG|11,97|",
                              "|C470|4|1,000|0,000|UN|1,50|", "|C490|000|5102|18,00|20,97|20,97|3,77||"})
        EXPECT_EQ(Vezes(efd, std::string("\r\n") + linha), 1u) << linha;
    EXPECT_EQ(Vezes(efd, "\r\n|C460|"), 1u);
    EXPECT_NE(efd.find("\r\n|C460|2D|00|000000005|"), std::string::npos);
    EXPECT_EQ(Vezes(efd, "\r\n|C470|"), 3u);
    EXPECT_EQ(Vezes(efd, "\r\n|C100|"), 2u);
    EXPECT_NE(efd.find("\r\n|C100|1|0||65|00||1|" + chaveNfce + "|"), std::string::npos) << chaveNfce;
    EXPECT_NE(efd.find("\r\n|C100|1|0||65|00||2|" + chaveContingencia + "|"), std::string::npos) << efd;
    EXPECT_EQ(Vezes(efd, chaveNfce), 1u);
    EXPECT_EQ(Vezes(efd, chaveContingencia), 1u);
    EXPECT_NE(efd.find("|2,50|1|0,00|0,00|2,50|"), std::string::npos);
    // The PAF-ECF registers of the day: the Z, each coupon once with its total and whether
    // it was cancelled, the payments of each.
    const std::string hoje = Hoje();
    const std::string registros = Le(pasta.File("000000OFISCAL0000001" + std::string(hoje.substr(6, 2)) +
                                                hoje.substr(4, 2) + hoje.substr(0, 4) + ".TXT"));
    EXPECT_NE(registros.find("NAO FISCAL          01000001000000011000001" + hoje), std::string::npos) << registros;
    EXPECT_EQ(Vezes(registros, "\r\nR04"), 3u);
    for (const auto& [coo, total] : {std::pair<const char*, const char*>{"000000005", "00000000002097N"},
                                     {"000000007", "S"},
                                     {"000000008", "00000000011869N"}}) {
        const size_t r04 = registros.find(coo + hoje);
        ASSERT_NE(r04, std::string::npos) << coo;
        const std::string linha = registros.substr(r04, registros.find("\r\n", r04) - r04);
        EXPECT_NE(linha.find(total + std::string("0000000000000 ")), std::string::npos) << linha;
    }
    EXPECT_EQ(Vezes(registros, "\r\nR07"), 3u);
    for (const char* pagamento : {"000000005000000001000000Dinheiro       0000000001000N",
                                  "000000005000000001000000Cart\xE3o         0000000001097N",
                                  "000000008000000003000000Dinheiro       0000000011869N"})
        EXPECT_EQ(Vezes(registros, pagamento), 1u) << pagamento;
    // The month's sales by buyer: the coupons of the day, the NFC-e not among them.
    const std::string identificadas = Le(pasta.File("Vendas_Identifidacadas.txt"));
    EXPECT_EQ(identificadas.rfind("Z1112223330001810123456789", 0), 0u) << identificadas;
    EXPECT_NE(identificadas.find("\r\nZ4"), std::string::npos);
    EXPECT_NE(identificadas.find("00000000013966"), std::string::npos) << identificadas;

    // Nothing of the program's went to the working folder.
    EXPECT_TRUE(fs::is_empty(pasta.File("trabalho")));
}

}  // namespace
