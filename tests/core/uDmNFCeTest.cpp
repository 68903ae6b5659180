// NFC-e at the till on the embedded data base with the demo till: the NF-e
// component set from the company's settings, the document built from a
// stored sale, signed, validated against the official schema and authorised
// by the simulated authority, its XML and results stored, the off-line
// contingency and its later sending, and the receipt as a management report
// on the non-fiscal stand-in printer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/uDMClientes.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uEmissaoNFCe.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "fuel/uDmPosto.h"
#include "dfe/pcnAuxiliar.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/danfe/BrioNFeDANFCeFortes.h"
#include "nfe/services/NFeWebServices.h"
#include "paf/BrioBlocoX.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "sim/PtyPeer.h"
#include "sim/SefazSimulada.h"
#include "tests/nfe/SefazTestSupport.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/ImpressoraPty.h"
#include "tests/support/PdfTools.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dfe;

const char* const kSerial = "0000000001";
// The station of the test certificate.
const char* const kCNPJ = "58716523000119";

std::string SchemasPL008() { return nfetest::SchemasNFe("PL_008i2"); }

// Fixture for the NFC-e tests: each test gets a temporary program folder, a demo data base, a
// pseudo-terminal for the printer and a simulated authority. SetUp fills settings and data and
// builds the data modules. A typical test then calls Configura, Venda and Emite, and checks the
// order's row through Valor, the built document through Comp(), the authority's log and the
// dialogs shown. The modules reach each other through globals such as DmQuendor and ConexaoGlobal,
// so only one fixture can be alive at a time.
class NFCe : public ::testing::Test {
protected:
    // The order matters: the program folder and the global connection are set first, the ini file
    // and the company's rows are written next, and only then are the modules built and the company
    // loaded. A test that changes empresa or config by SQL afterwards has to load them again,
    // because the modules work from the values already read.
    void SetUp() override {
        pastaAntes = rtl::ApplicationPath();
        rtl::SetApplicationPath(pasta.Path());
        ConexaoGlobal = &base.Connection();
        IdEmpresa = 1;
        TipoEmissor = 1;
        ClienteCupom = TClienteCupom{};
        AbastecimentoAtual = TAbastecimento{};
        DadosECF = TDadosECF{kSerial, 0, DataAtual(), HoraAtual()};
        dialogs->AcknowledgeMessages();
        ini::TIniFile ini(paf::ArquivoArqVerifica());
        ini.WriteString("PAFECF", "Serial", CodificaTexto(kSerial, paf::ChaveArqVerifica));
        ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
        ini.WriteInteger("PAFECF", "Modelo", ecf::ecfNaoFiscal);
        ini.WriteString("PAFECF", "Porta", peer.SlavePath());
        ini.WriteString("PAFECF", "CAIXA", "001");
        ini.WriteInteger("GERAL", "DECIMAIS", 2);
        Exec(std::string("update empresa set cnpj_cpf = '") + kCNPJ + "' where id = 1");
        // There is no where clause, so every config row gets these values. pasta.Path() ends in a
        // separator, which is why "nfe" can follow it directly. The identifier '1' comes back from
        // the component as "000001".
        Exec("update config set nfe_path_arquivo = '" + pasta.Path() + "nfe', nfe_idtoken = '1', "
             "nfe_token = '0123456789ABCDEF0123456789ABCDEF'");
        brio = std::make_unique<paf::TDmBrio>();
        q = std::make_unique<TDmQuendor>();
        DmQuendor = q.get();
        posto = std::make_unique<TDmPosto>();
        // posto only borrows the printer component that brio owns, so brio must outlive posto;
        // TearDown releases them in that order.
        posto->BrioECF = brio->BrioECF1.get();
        DmPosto = posto.get();
        produtos = std::make_unique<TDmProdutos>();
        DmProdutos = produtos.get();
        clientes = std::make_unique<TDmClientes>();
        DmClientes = clientes.get();
        // A fatal failure here leaves SetUp at once and GoogleTest skips the test body, but
        // TearDown still runs. It must therefore cope with a fixture that is only partly built.
        ASSERT_TRUE(q->Dados_Empresa(1));
        q->CarregaDadosEmpresa();
        Paf().gMD5 = "0123456789ABCDEF0123456789ABCDEF";
        Paf().gNomeOperador = "MARIA";
        q->sGerencal_NFCe.clear();  // no receipt unless a test asks for one
        testsupport::QtApp();
        sefaz.Iniciar();
    }
    void TearDown() override {
        // The test for null covers a SetUp that stopped before brio existed. The port is closed
        // while the pseudo-terminal behind it is still there.
        if (brio) brio->BrioECF1->Desativar();
        // Modules go in the reverse order of their creation, and each global is cleared before its
        // object is destroyed, so no code run by a destructor can follow a global to a dead
        // module. The connection's global goes last because the modules use it.
        DmClientes = nullptr;
        clientes.reset();
        DmProdutos = nullptr;
        produtos.reset();
        DmPosto = nullptr;
        posto.reset();
        DmQuendor = nullptr;
        q.reset();
        brio.reset();
        ConexaoGlobal = nullptr;
        rtl::SetApplicationPath(pastaAntes);
    }
    paf::TFuncoesPAF& Paf() { return *q->PAFECF; }
    nfe::TBrioNFe& Comp() { return *brio->BrioNFe1; }

    // The settings of the till, then what a test station adds: the certificate file, the
    // schemas of the configured layout and the simulated authority as every service.
    void Configura() {
        // The till's own settings go in first, because the test's certificate, schemas and
        // addresses must overwrite them. Calling this again is normal: tests do so after
        // restarting the authority, to hand over its Url(), and after changing the ini file, to
        // have the new values read.
        q->AtualizaConfigBrio();
        sefaz.Processando = 0;
        nfetest::ConfigurarTill(Comp(), pasta, sefaz.Url(), nfetest::Credenciais().cliente.PFX(nfetest::kSenhaCliente),
                                pasta.Write("ac.pem", nfetest::Credenciais().ac.CertificadoPem));
    }

    // A confirmed sale of two bottles of water (5,00), paid with 10,00 cash, 5,00 change.
    int Venda() {
        // GoogleTest's ASSERT macros need a function that returns void, so this one uses EXPECT
        // and goes on after a failure. A broken sale therefore shows up as several failures, of
        // which the first is the one to read.
        std::string mensagem;
        q->Dados_Pedido(0, 0);
        EXPECT_TRUE(q->IncluirCupomExecute(mensagem, false, false)) << mensagem;
        const int id = q->CdsPedidos.FieldByName("ID").AsInteger();
        EXPECT_TRUE(produtos->Dados_Produto(4));
        // Two units of product 4 at 2,50 make the 5,00 written to VALOR and VALOR_TOTAL below. The
        // tests' expected totals rest on that price in the demo data.
        EXPECT_TRUE(q->InsereItemCupom(2, 0, 0, false));
        q->Dados_PedidoFP(id, false);
        q->CdsPedidoFP.Append();
        q->CdsPedidoFP.FieldByName("ID_FORMAPAG_CUPOM").SetAsInteger(1);
        // The row keeps the money handed over and the change apart: VALOR 10 and TROCO 5. The
        // document carries the difference, so the tests expect one payment of 10 - 5 = 5,00 and a
        // separate line about the change.
        q->CdsPedidoFP.FieldByName("VALOR").SetAsFloat(10);
        q->CdsPedidoFP.FieldByName("TROCO").SetAsFloat(5);
        q->CdsPedidoFP.FieldByName("TIPO_DOCUMENTO").SetAsInteger(0);
        q->CdsPedidoFP.FieldByName("DESCRICAO").SetAsString("DINHEIRO");
        EXPECT_TRUE(GravaDataSet(q->CdsPedidoFP));
        // The order is loaded again by its id before the edit, so that the confirmation is written
        // to this sale's row as it stands after the item and the payment.
        q->Dados_Pedido(id, 0);
        q->CdsPedidos.Edit();
        q->CdsPedidos.FieldByName("CONFIRMADA").SetAsString("S");
        q->CdsPedidos.FieldByName("VALOR").SetAsFloat(5);
        q->CdsPedidos.FieldByName("VALOR_TOTAL").SetAsFloat(5);
        EXPECT_TRUE(GravaDataSet(q->CdsPedidos));
        return id;
    }

    // The closing's NFC-e step; the batch number it used.
    bool Emite(int id, std::string* lote = nullptr) {
        const bool ok = EmitirNFCeFechamento(id);
        // The batch number is read back from the order whatever the outcome, so a caller can look
        // at it after a failed emission too.
        if (lote) *lote = Valor("select num_lote from pedido where id = " + std::to_string(id));
        return ok;
    }
    void Exec(const std::string& sql) { base.Connection().ExecuteDirect(sql); }
    // Gives the first column of the first row as trimmed text. A query without rows gives
    // "(nada)", so a missing order can't be mistaken for an empty column. Numbers come with a
    // decimal comma, as in "7,5".
    std::string Valor(const std::string& sql) {
        db::TSQLQuery c(ConexaoGlobal);
        c.SQL.Add(sql);
        c.Open();
        return c.IsEmpty() ? std::string("(nada)") : rtl::Trim(c.Fields(0).AsString());
    }
    // Everything the printer printed, once it stops.
    std::string Impresso() {
        // The position starts at zero on each call, so the result is everything printed since the
        // test began, not just the latest receipt. To look at one receipt, a test notes the size
        // beforehand and takes the text from there on.
        size_t desdeOInicio = 0;
        return testsupport::Recebido(peer, desdeOInicio);
    }

    // Members are destroyed in reverse order of declaration, so the folder, declared first, goes
    // last, after the data base, the printer peer and the authority.
    testsupport::TempDir pasta;
    std::string pastaAntes;
    testsupport::FbTestDb base;
    testsupport::DialogsScript dialogs;
    sim::TPtyPeer peer;
    // Schema folders are joined with ';'. The authority gets two of them, while the till signs and
    // validates with the one layout it is configured for.
    sim::TSefazSimulada sefaz{nfetest::Credenciais().servidor, nfetest::Credenciais().ac.CertificadoPem,
                              SchemasPL008() + ";" + nfetest::SchemasNFe("PL_009_V4")};
    std::unique_ptr<paf::TDmBrio> brio;
    std::unique_ptr<TDmQuendor> q;
    std::unique_ptr<TDmPosto> posto;
    std::unique_ptr<TDmProdutos> produtos;
    std::unique_ptr<TDmClientes> clientes;
};

TEST_F(NFCe, ConfiguracaoCopiaOsDadosDaEmpresaParaOComponente) {
    q->sFormas = 9;
    // The setting doesn't use the numbers of the NF-e layout: 1 stands for homologation here and
    // 0, used further down, for production, whereas tpAmb in the document has 1 for production and
    // 2 for homologation.
    q->sAmbiente = 1;
    // This flag chooses which state the services use: with "S" it is sUFWSAux, here AM, and with
    // "N" it is sUFWS, here SP. Both are filled so that each half of the test can tell them apart.
    q->sUsarWSAux = "S";
    q->sUFWSAux = "AM";
    q->sUFWS = "SP";
    q->sVersaoDF = 2;
    // The serial number is normalised on its way to the component: blanks go and letters become
    // capitals, so "ab 12 cd" arrives as "AB12CD".
    q->sSerial = "ab 12 cd";
    q->sHost = "proxy.local";
    q->sPorta = "3128";
    q->AtualizaConfigBrio();
    // A reference, not a copy: the checks after the second AtualizaConfigBrio see the new values
    // through the same name.
    auto& cfg = Comp().Configuracoes();
    EXPECT_EQ(teOffLine, cfg.Geral().FormaEmissao());
    EXPECT_EQ(taHomologacao, cfg.WebServices().Ambiente());
    EXPECT_EQ("AM", cfg.WebServices().UF());
    EXPECT_EQ(moNFCe, cfg.Geral().ModeloDF);
    EXPECT_EQ(ve310, cfg.Geral().VersaoDF);
    EXPECT_EQ("AB12CD", cfg.Certificados().NumeroSerie());
    EXPECT_EQ("000001", cfg.Geral().IdCSC());
    EXPECT_EQ("0123456789ABCDEF0123456789ABCDEF", cfg.Geral().CSC());
    EXPECT_EQ(pasta.Path() + "nfe/", cfg.Arquivos().PathSalvar());
    EXPECT_EQ("proxy.local", cfg.WebServices().ProxyHost());
    EXPECT_EQ("3128", cfg.WebServices().ProxyPort());
    EXPECT_FALSE(cfg.Geral().ExibirErroSchema);
    EXPECT_TRUE(cfg.Geral().IncluirQRCodeXMLNFCe);

    // An empty security code keeps the earlier one; an unknown layout leaves the version.
    q->sToken.clear();
    // The identifier and the security code are taken as a pair. With the code empty, the new
    // identifier 7 is ignored as well, and "000001" stays beside the old code.
    q->sIDToken = "7";
    q->sVersaoDF = 3;
    q->sFormas = 1;
    q->sAmbiente = 0;
    q->sUsarWSAux = "N";
    q->AtualizaConfigBrio();
    EXPECT_EQ("000001", cfg.Geral().IdCSC());
    EXPECT_EQ("0123456789ABCDEF0123456789ABCDEF", cfg.Geral().CSC());
    EXPECT_EQ(ve310, cfg.Geral().VersaoDF);
    EXPECT_EQ(teNormal, cfg.Geral().FormaEmissao());
    EXPECT_EQ(taProducao, cfg.WebServices().Ambiente());
    EXPECT_EQ("SP", cfg.WebServices().UF());
}

TEST_F(NFCe, CabecalhoDoBlocoXComEmpresaEDadosTecnicos) {
    Exec("update empresa set inscricao_rg = '111.222.333.444' where id = 1");
    q->sSerial = "0A1B";
    q->sSenha = "segredo";
    // The component is passed through the global paf::DmBrio and read back through the fixture's
    // brio. SetUp never assigns that global, so the test also relies on it naming the module the
    // fixture built.
    q->PreencherCabecalho(*paf::DmBrio->BrioBlocoX1);
    paf::TBrioBlocoX& bx = *brio->BrioBlocoX1;
    EXPECT_EQ("111222333444", bx.Estabelecimento().Ie);
    EXPECT_EQ(kCNPJ, bx.Estabelecimento().Cnpj);
    EXPECT_EQ("AUTO POSTO QUENDOR LTDA", bx.Estabelecimento().NomeEmpresarial);
    EXPECT_EQ("0A1B", bx.Configuracoes().Certificados().NumeroSerie());
    EXPECT_EQ("segredo", bx.Configuracoes().Certificados().Senha());
    EXPECT_EQ(Valor("select versao from dados_tecnicos"), bx.PafECF().Versao);
    EXPECT_EQ(Valor("select nr_laudo_tecnico from dados_tecnicos"), bx.PafECF().NumeroCredenciamento);
    EXPECT_EQ(Valor("select denominacao from dados_tecnicos"), bx.PafECF().NomeComercial);
    // The stored CNPJ may hold punctuation, so the expected value is reduced to digits before it
    // is compared.
    EXPECT_EQ(SomenteNumeros(Valor("select cnpj from dados_tecnicos")), bx.PafECF().CnpjDesenvolvedor);
    // The header fields above are compared with what the table holds, and two empty texts would be
    // equal. This makes sure the technical data is really there.
    EXPECT_FALSE(bx.PafECF().Versao.empty());
}

TEST_F(NFCe, VendaViraNFCeAutorizadaEGuardada) {
    Configura();
    const int id = Venda();
    // The batch number is the minute of sending, and the minute can turn while the sale is being
    // issued. Taking the time before and after allows for both: a sale begun at 12:59 may carry
    // "1259" or "1300".
    const std::string antes = rtl::FormatDateTime("hhnn", rtl::Now());
    std::string lote;
    ASSERT_TRUE(Emite(id, &lote));
    const std::string depois = rtl::FormatDateTime("hhnn", rtl::Now());
    const std::string pid = std::to_string(id);
    const std::string chave = Valor("select chave_nfe from pedido where id = " + pid);
    ASSERT_EQ(44u, chave.size()) << chave;
    EXPECT_EQ("100", Valor("select status_nfe from pedido where id = " + pid));
    EXPECT_EQ(sefaz.Protocolo(chave), Valor("select protocolo_nfe from pedido where id = " + pid));
    EXPECT_EQ(15u, Valor("select recibo_nfe from pedido where id = " + pid).size());
    EXPECT_EQ("1", Valor("select nfe_tipoemiss from pedido where id = " + pid));
    EXPECT_TRUE(lote == antes || lote == depois) << lote;  // the time of the sending, "hhnn"
    EXPECT_EQ(lote, sefaz.Log().at(0).idLote);
    {
        db::TSQLQuery c(ConexaoGlobal);
        c.SQL.Add("select data_autoriza, hora_autoriza from pedido where id = " + pid);
        c.Open();
        const rtl::TDateTime dh = Comp().NotasFiscais()[0].NFe().procNFe.dhRecbto;
        // A zero date would mean that the answer brought no time of receipt, and the comparisons
        // below would then say nothing about the authorisation.
        ASSERT_NE(0, dh);
        // Date and time are kept in two columns, so each is compared by itself as text. That also
        // avoids comparing floating-point values, which may differ by less than a second.
        EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy", dh), rtl::FormatDateTime("dd/mm/yyyy", c.Fields(0).AsDateTime()));
        EXPECT_EQ(rtl::FormatDateTime("hh:nn:ss", dh), rtl::FormatDateTime("hh:nn:ss", c.Fields(1).AsDateTime()));
    }
    EXPECT_EQ("000001", Valor("select numero_doc from pedido where id = " + pid));
    const std::string arquivo = Valor("select arquivo_xml from pedido where id = " + pid);
    EXPECT_TRUE(rtl::FileExists(arquivo)) << arquivo;
    // the stored text is the authorised one, found with or without the prefix
    std::string xml, xml2;
    ASSERT_TRUE(q->LocalizaXMLBanco(xml, chave));
    ASSERT_TRUE(q->LocalizaXMLBanco(xml2, "NFe" + chave));
    EXPECT_EQ(xml, xml2);
    EXPECT_NE(std::string::npos, xml.find("<qrCode>")) << xml.substr(0, 300);
    EXPECT_FALSE(q->VerificaNFeContingencia());

    // the document as built: the order's number and values, change, additional lines
    const nfe::TNFe& n = Comp().NotasFiscais()[0].NFe();
    EXPECT_EQ(65, n.Ide.modelo);
    EXPECT_EQ(1, n.Ide.nNF);
    EXPECT_EQ(taHomologacao, n.Ide.tpAmb);
    EXPECT_EQ(0, n.Ide.dhCont);
    EXPECT_TRUE(n.Ide.xJust.empty());
    ASSERT_EQ(1, n.pag.Count());
    EXPECT_EQ(5.0, n.pag[0].vPag.ToDouble());
    EXPECT_NE(std::string::npos, n.InfAdic.infCpl.find("Valor do troco: R$5,00\r\n")) << n.InfAdic.infCpl;
    EXPECT_NE(std::string::npos, n.InfAdic.infCpl.find("OPERADOR: MARIA - Caixa: 001")) << n.InfAdic.infCpl;
    ASSERT_EQ(1, n.Det.Count());
    EXPECT_EQ("7894900011517", n.Det[0].Prod.cEAN);
    EXPECT_EQ("5102", n.Det[0].Prod.CFOP);

    // a second sale gets the next number; the numeric code of the keys is not the order's number
    const int outro = Venda();
    ASSERT_TRUE(Emite(outro));
    EXPECT_EQ("000002", Valor("select numero_doc from pedido where id = " + std::to_string(outro)));
    const std::string chave2 = Valor("select chave_nfe from pedido where id = " + std::to_string(outro));
    const std::string pedidoNum = Valor("select pedido_num from pedido where id = " + std::to_string(outro));
    // In the 44-digit key the numeric code takes the 8 digits from offset 35, after state, month,
    // CNPJ, model, series, number and emission type (2+4+14+2+3+9+1 = 35). The order number is
    // padded to 8 digits, and a longer one is cut to its last 8, so that like is compared with
    // like.
    EXPECT_NE(ZerosEsquerda(pedidoNum, 8).substr(pedidoNum.size() > 8 ? pedidoNum.size() - 8 : 0),
              chave2.substr(35, 8));
}

// A cancelled item stays out of the document and of its totals, which the authority checks
// against the items; without an accountant the document names no authorised reader.
TEST_F(NFCe, ItemCanceladoForaDosTotaisESemContadorSemLeitorAutorizado) {
    Configura();
    const int id = Venda();
    const std::string pid = std::to_string(id);
    ASSERT_TRUE(produtos->Dados_Produto(4));
    q->Dados_Pedido(id, 0);
    ASSERT_TRUE(q->InsereItemCupom(1, 0, 0, false));
    // The tax columns are set by SQL on both rows: 5,00 and 2,50 as base, with 18% tax, 0,90 and
    // 0,45. The next statement cancels the row with the highest id, the single unit just added.
    Exec("update pedido_itens set base_icms = valor_total, valor_icms = valor_total * 0.18, "
         "cst = '000' where idpedido = " + pid);
    Exec("update pedido_itens set cancelado = 'S' where idpedido = " + pid +
         " and id = (select max(id) from pedido_itens where idpedido = " + pid + ")");
    // the order's tax columns are the sums of every item row, the cancelled one included
    q->Dados_Pedido(id, 0);
    // Nothing is changed in the edit; saving is what brings the order's tax columns up to date
    // with the item rows written by SQL. The result is 5,00 + 2,50 = 7,50, with the cancelled row
    // counted.
    q->CdsPedidos.Edit();
    ASSERT_TRUE(GravaDataSet(q->CdsPedidos));
    EXPECT_EQ("7,5", Valor("select base_icms from pedido where id = " + pid));

    ASSERT_TRUE(Emite(id));
    EXPECT_EQ("100", Valor("select status_nfe from pedido where id = " + pid));
    const nfe::TNFe& n = Comp().NotasFiscais()[0].NFe();
    ASSERT_EQ(1, n.Det.Count());
    // The document must not copy the order's 7,50: only the item still standing counts, with a
    // base of 5,00 and a tax of 5,00 x 0.18 = 0,90.
    EXPECT_EQ(5.0, n.Total.ICMSTot.vBC.ToDouble());
    EXPECT_EQ(0.9, n.Total.ICMSTot.vICMS.ToDouble());
    std::string xml;
    ASSERT_TRUE(q->LocalizaXMLBanco(xml, Valor("select chave_nfe from pedido where id = " + pid)));
    EXPECT_NE(std::string::npos, xml.find("<autXML><CNPJ>")) << xml;  // the demo's accountant

    // the authority refuses totals that differ from the items
    q->Dados_Pedido(id, 0);
    ASSERT_TRUE(q->GerarNFe(id, false, true, false));
    // The total is altered after the document is built and before it is signed, since the
    // signature covers the content. 7.5 is the sum that would include the cancelled item, and 531
    // is the refusal for an ICMS base that differs from the sum of the items.
    Comp().NotasFiscais()[0].NFe().Total.ICMSTot.vBC = 7.5;
    Comp().NotasFiscais().Assinar();
    // The sending service still holds the result of the earlier emission, so it is cleared before
    // the same component sends again.
    Comp().WebServices().Enviar().Clear();
    EXPECT_ANY_THROW(Comp().Enviar("1", false, false));
    EXPECT_EQ(531, Comp().NotasFiscais()[0].NFe().procNFe.cStat);

    // no accountant registered: no authorised reader
    Exec("update empresa set idcontador = null");
    Exec("delete from contador");
    q->sCNPJContador.clear();
    const int outra = Venda();
    ASSERT_TRUE(Emite(outra));
    ASSERT_TRUE(q->LocalizaXMLBanco(xml, Valor("select chave_nfe from pedido where id = " + std::to_string(outra))));
    EXPECT_EQ(std::string::npos, xml.find("<autXML>")) << xml;
    // A CNPJ of fourteen zeros counts as no accountant either: the document built lists no
    // authorised reader.
    q->sCNPJContador = "00000000000000";
    ASSERT_TRUE(q->GerarNFe(outra, false, true, false));
    EXPECT_EQ(0, Comp().NotasFiscais()[0].NFe().autXML.Count());
}

TEST_F(NFCe, AutoridadeForaDoArEmiteEmContingenciaEAListaEnviaDepois) {
    Configura();
    const int id = Venda();
    sefaz.Parar();
    ASSERT_TRUE(Emite(id));
    const std::string pid = std::to_string(id);
    const std::string chave = Valor("select chave_nfe from pedido where id = " + pid);
    // A contingency key is stored with its "NFe" prefix, 3 + 44 = 47 characters, while an
    // authorised one is stored bare with 44. Code that reads chave_nfe has to accept both.
    ASSERT_EQ(47u, chave.size());
    EXPECT_EQ("NFe", chave.substr(0, 3));
    // The emission type is at offset 34 of the bare key, hence 3 + 34 here. It stays 9 in the key
    // even after the document is authorised; only the order's nfe_tipoemiss goes back to 1.
    EXPECT_EQ('9', chave[3 + 34]);  // emission type inside the key
    EXPECT_EQ("CONT.OFFLINE", Valor("select protocolo_nfe from pedido where id = " + pid));
    EXPECT_EQ("CONT.OFFLINE", Valor("select recibo_nfe from pedido where id = " + pid));
    EXPECT_EQ("9", Valor("select nfe_tipoemiss from pedido where id = " + pid));
    EXPECT_EQ("000001", Valor("select numero_doc from pedido where id = " + pid));
    // not authorised yet: no authorisation date
    EXPECT_EQ("S", Valor("select iif(data_autoriza is null and hora_autoriza is null, 'S', 'N') from pedido where id = " + pid));
    const nfe::TNFe& n = Comp().NotasFiscais()[0].NFe();
    EXPECT_EQ(teOffLine, n.Ide.tpEmis);
    EXPECT_NE(0, n.Ide.dhCont);
    EXPECT_EQ("FALHA TECNICA - FALTA DE CONEXÃO INTERNET", n.Ide.xJust);
    // only the contingency document's file is left
    int arquivos = 0;
    // The directory iterator throws if the folder is missing, so its existence is tested first and
    // a missing folder fails the count below instead. A file left from the normal attempt would
    // make the count 2.
    if (std::filesystem::exists(pasta.Path() + "nfe"))
        for (const auto& e : std::filesystem::recursive_directory_iterator(pasta.Path() + "nfe"))
            arquivos += rtl::EndsText("-nfe.xml", e.path().string());
    EXPECT_EQ(1, arquivos);
    EXPECT_TRUE(q->VerificaNFeContingencia());

    // the authority back: not yet known there, so the stored text is sent again
    sefaz.Iniciar();
    Configura();
    bool semXML = false;
    // No text is stored under this key, so there is nothing to send: the call returns false and
    // sets semXML. That lets the caller tell a missing text from a failed sending. The successful
    // call below sets the flag back to false.
    EXPECT_FALSE(EnviarNFCeContingencia(id, "NFe" + std::string(44, '9'), &semXML));
    EXPECT_TRUE(semXML);
    ASSERT_TRUE(EnviarNFCeContingencia(id, chave, &semXML));
    EXPECT_FALSE(semXML);
    EXPECT_EQ(sefaz.Protocolo(chave.substr(3)), Valor("select protocolo_nfe from pedido where id = " + pid));
    EXPECT_EQ("100", Valor("select status_nfe from pedido where id = " + pid));
    EXPECT_EQ(chave.substr(3), Valor("select chave_nfe from pedido where id = " + pid));
    EXPECT_EQ("1", Valor("select nfe_tipoemiss from pedido where id = " + pid));
    EXPECT_FALSE(q->VerificaNFeContingencia());
    // a key query now finds it authorised and records it
    Exec("update pedido set status_nfe = null, protocolo_nfe = null where id = " + pid);
    EXPECT_TRUE(EnviarNFCeContingencia(id, chave.substr(3)));  // already authorised: only recorded
    EXPECT_TRUE(q->TestaNotaJaEnviada(id, chave.substr(3)));
    EXPECT_EQ(sefaz.Protocolo(chave.substr(3)), Valor("select protocolo_nfe from pedido where id = " + pid));
    EXPECT_EQ("100", Valor("select status_nfe from pedido where id = " + pid));
}

TEST_F(NFCe, ConsultaSemConexaoAvisaEDevolveFalso) {
    Configura();
    sefaz.Parar();
    EXPECT_FALSE(q->TestaNotaJaEnviada(1, std::string(44, '1')));
    ASSERT_FALSE(dialogs->Calls().empty());
    // Position 0 means the message begins with this text; what follows it is the connection error,
    // which isn't fixed here.
    EXPECT_EQ(0u, dialogs->Calls().back().text.find("Erro ao tentar consultar a NFCe:\r\n"));
    EXPECT_FALSE(q->TestaNotaJaEnviada(1, ""));
}

TEST_F(NFCe, HoraDaAutorizacaoDoAmazonasECancelamentoSoDoAutorizado) {
    const int id = Venda();
    const rtl::TDateTime data = rtl::EncodeDate(2026, 1, 31);
    const rtl::TDateTime hora = rtl::EncodeTime(23, 40, 0, 0);
    const std::string pid = std::to_string(id);
    // For AM one hour is added to the time given. 23:40 is chosen so that the hour passes
    // midnight: 31.01.2026 23:40 becomes 01.02.2026 00:40, and the date column must move on with
    // the time column. For SP the moment is stored as it came.
    for (auto [uf, esperado] : {std::pair{"SP", "31.01.2026 23:40"}, std::pair{"AM", "01.02.2026 00:40"}}) {
        q->sUFWSAux = uf;
        q->GravaChaveNFEPedido("K", "P", "R", "1405", "a.xml", "100", 1, id, data, hora);
        db::TSQLQuery c(ConexaoGlobal);
        c.SQL.Add("select data_autoriza, hora_autoriza from pedido where id = " + pid);
        c.Open();
        EXPECT_EQ(esperado, rtl::FormatDateTime("dd.mm.yyyy", c.Fields(0).AsDateTime()) + " " +
                                rtl::FormatDateTime("hh:nn", c.Fields(1).AsDateTime()))
            << uf;
    }
    // contingency records: an order without emission type does not count
    Exec("update pedido set nfe_tipoemiss = null where id = " + pid);
    EXPECT_FALSE(q->VerificaNFeContingencia());
    // The order is found by the key "K" stored above. Its status goes from 100 to 135, so it no
    // longer counts as authorised; cancelado is then set back to 'N' so that a second write would
    // show.
    EXPECT_FALSE(q->Grava_CancelamentoNFCe("K", "135"));
    EXPECT_EQ("S", Valor("select cancelado from pedido where id = " + pid));
    EXPECT_EQ("135", Valor("select status_nfe from pedido where id = " + pid));
    Exec("update pedido set cancelado = 'N' where id = " + pid);
    q->Grava_CancelamentoNFCe("K", "135");  // not authorised any more: nothing changes
    EXPECT_EQ("N", Valor("select cancelado from pedido where id = " + pid));
}

TEST_F(NFCe, PedidoInexistenteOuNumeroRuimNaoGeraDocumento) {
    EXPECT_FALSE(q->GerarNFe(999999, false, true, false));
    const int id = Venda();
    // The document number must be numeric. With 'X1' no document is built, the call returns false
    // and the operator gets a message.
    Exec("update pedido set numero_doc = 'X1' where id = " + std::to_string(id));
    EXPECT_FALSE(q->GerarNFe(id, false, true, false));
    EXPECT_FALSE(dialogs->Calls().empty());
}

}  // namespace

namespace {

// The stand-in printer active, as the till leaves it after its first start.
void AtivaImpressora(paf::TFuncoesPAF& paf, paf::TDmBrio& brio, const testsupport::TempDir& pasta,
                     testsupport::DialogsScript& dialogs) {
    // On the first start there is no ini file, so the question is answered with yes and the port
    // is opened once. The printer is deactivated before the file is edited, and the second opening
    // works with the changed file. An ASSERT that fails here leaves only this helper; the calling
    // test goes on.
    const std::string arq = pasta.File("BrioECF001.INI");
    if (!rtl::FileExists(arq)) {
        dialogs->Answer(ui::mrYes);
        ASSERT_TRUE(paf.AbrePortaSerial());
        brio.BrioECF1->Desativar();
        ini::TIniFile ini(arq);
        ini.WriteString("Variaveis", "Aviso_Legal", "NAO");
    }
    ASSERT_TRUE(paf.AbrePortaSerial());
    brio.BrioECF1->SetIntervaloAposComando(0);
}

TEST_F(NFCe, CupomComoRelatorioGerencialNaImpressora) {
    AtivaImpressora(Paf(), *brio, pasta, dialogs);
    const int id = Venda();
    const std::string pid = std::to_string(id);
    // the item row keeps no unit: the product's is printed
    Exec("update pedido_itens set descricao = 'AGUA MINERAL SEM GAS GARRAFA 500ML PET', unidade = null where idpedido = " + pid);
    // The customer's document is an input mask with no digits in it. It must count as empty, so
    // the receipt shows the consumer as not identified.
    Exec("update pedido set numero_doc = '000123', valor_carga_trib = 1.5, cnpjcpf = '...-' where id = " + pid);
    // The contingency result is written straight to the order, with emission type 9 and a fixed
    // moment, so the receipt can be checked without any authority.
    q->GravaChaveNFEPedido("NFe" + std::string(44, '3'), "CONT.OFFLINE", "CONT.OFFLINE", "0930", "", "", 9, id,
                           rtl::EncodeDate(2026, 3, 2), rtl::EncodeTime(9, 30, 15, 0));
    q->EmitereGerecialNFCe(id, "QrCod_temp.bmp");
    const std::string r = Impresso();
    // Each text is looked for by itself, so their order on the receipt isn't checked. The item
    // line is 2,000 x 2,50 = 5,00. The address breaks after its last slash because its 37 + 13 =
    // 50 characters don't fit the 48 columns of the dashed rule.
    for (const std::string& linha :
         {std::string("AUTO POSTO QUENDOR LTDA"), std::string("CNPJ: 58716523000119 - IE: 0123456789"),
          std::string("DANFE NFC-e Documento auxiliar"), std::string("7894900011517 - AGUA MINERAL SEM GAS GARRAFA"),
          std::string("QTD. Total de itens: 1"), std::string("Valor total NFCe..:       5,00"),
          std::string("DINHEIRO -      10,00"), std::string("Valor do troco..:       5,00"),
          std::string("Tributos totais incidentes:       1,50"), std::string("MD-5:0123456789ABCDEF0123456789ABCDEF"),
          std::string("Sem valor fiscal."), std::string("- Serie: 001"), std::string("000123"),
          std::string("   2,000   UN       2,50       5,00\r\n"),
          std::string("\r\nhttp://www.nfe.fazenda.gov.br/portal/\r\nconsulta.aspx\r\n"), std::string("NFe" + std::string(44, '3')),
          std::string("CONSUMIDOR NAO IDENTIFICADO"), std::string("CONT.OFFLINE 02/03/2026 09:30:15"),
          std::string(48, '-')})
        EXPECT_NE(std::string::npos, r.find(linha)) << linha << "\n" << r;
    // Code, dash and description up to GARRAFA take 13 + 3 + 28 = 44 columns; " 500ML" would make
    // 50, more than 48. The line must stop before that word and not split it.
    EXPECT_EQ(std::string::npos, r.find("GARRAFA 5")) << r;

    // the addresses of AM and RS are wider than the report too
    for (auto [uf, linhas] : {std::pair{"AM", "\r\nhttp://sistemas.sefaz.am.gov.br/nfceweb/\r\nformConsulta.do\r\n"},
                              std::pair{"RS", "\r\nhttps://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx\r\n"}}) {
        Exec(std::string("update config set nfe_ws_uf_aux = '") + uf + "'");
        // The module keeps the configuration it has loaded, so the state changed by SQL reaches
        // the receipt only after this call.
        q->Dados_Config(IdEmpresa);
        const size_t antes = Impresso().size();
        q->EmitereGerecialNFCe(id, "QrCod_temp.bmp");
        EXPECT_NE(std::string::npos, Impresso().substr(antes).find(linhas)) << uf << "\n" << Impresso().substr(antes);
    }

    // a sale closed in contingency prints the moment of the contingency, never an empty date
    Configura();
    sefaz.Parar();
    q->sGerencal_NFCe = "S";
    const int cont = Venda();
    const size_t antesCont = Impresso().size();
    ASSERT_TRUE(Emite(cont));
    const std::string recibo = Impresso().substr(antesCont);
    const rtl::TDateTime dhCont = Comp().NotasFiscais()[0].NFe().Ide.dhCont;
    ASSERT_NE(0, dhCont);
    EXPECT_NE(std::string::npos, recibo.find("CONT.OFFLINE " + rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", dhCont)))
        << recibo;
    // A zero date is formatted as 30/12/1899. Finding that year would mean the receipt took the
    // order's authorisation date, which is still null in contingency, and not the document's
    // dhCont.
    EXPECT_EQ(std::string::npos, recibo.find("1899")) << recibo;
    q->sGerencal_NFCe.clear();

    // a port that does not open prints nothing
    brio->BrioECF1->Desativar();
    const size_t antes = peer.Received().size();
    Paf().gPortaECF = "/dev/nao-existe";
    q->EmitereGerecialNFCe(id, "QrCod_temp.bmp");
    EXPECT_EQ(antes, Impresso().size());
}

}  // namespace

namespace {

TEST_F(NFCe, ReciboEmPDFDaNotaAutorizadaComQRCodeQueDecodifica) {
    Configura();
    nfe::TBrioNFeDANFCeFortes& danfce = *brio->BrioNFeDANFCeFortes1;
    // Addresses are compared: the receipt component of the data module must be the very object the
    // NF-e component prints with, or the settings checked below would have no effect on the
    // printing.
    EXPECT_EQ(&danfce, Comp().DANFE());
    EXPECT_EQ("", danfce.Impressora);  // the system's default destination unless set
    EXPECT_EQ("MARIA", danfce.Usuario);
    EXPECT_EQ(tiNFCe, danfce.TipoDANFE);
    EXPECT_EQ(pasta.Path() + "nfe/", danfce.PathPDF());
    const int id = Venda();
    Exec("update pedido set numero_doc = '000123' where id = " + std::to_string(id));
    ASSERT_TRUE(Emite(id));
    nfe::NotaFiscal& n = Comp().NotasFiscais()[0];
    ASSERT_TRUE(n.Confirmada());
    Comp().NotasFiscais().ImprimirPDF();
    const std::string arq = danfce.ArquivoPDF(n.NFe());
    ASSERT_TRUE(rtl::FileExists(arq)) << arq;
    const std::string t = testsupport::TextoCorridoPDF(arq);
    const std::string chave = n.NFe().infNFe.ID.substr(3);
    for (const std::string& s :
         {std::string("DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA"),
          std::string("Número 000000123 - Série 001"), FormatarChaveAcesso(chave),
          "Protocolo de Autorização: " + n.NFe().procNFe.nProt,
          std::string("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")})
        EXPECT_NE(std::string::npos, t.find(s)) << s << "\n" << t;
    ASSERT_FALSE(n.NFe().infNFeSupl.qrCode.empty());
    // Comparing whole lists checks two things at once: the PDF holds exactly one QR code, and it
    // decodes to the text in the document.
    EXPECT_EQ(std::vector<std::string>{n.NFe().infNFeSupl.qrCode}, testsupport::QRCodesPDF(arq));

    // the same sale in contingency shows its key and the contingency message
    const int outra = Venda();
    sefaz.Parar();
    ASSERT_TRUE(Emite(outra));
    Comp().NotasFiscais().ImprimirPDF();
    // Index 0 now names the document of the latest sale, so the reference is taken again after
    // Emite instead of using the earlier one.
    nfe::NotaFiscal& c = Comp().NotasFiscais()[0];
    const std::string tc = testsupport::TextoCorridoPDF(danfce.ArquivoPDF(c.NFe()));
    EXPECT_NE(std::string::npos, tc.find("EMITIDA EM CONTINGÊNCIA - AMB. HOMOLOG. SEM VALOR FISCAL")) << tc;
    EXPECT_NE(std::string::npos, tc.find(FormatarChaveAcesso(c.NFe().infNFe.ID))) << tc;
    EXPECT_EQ(std::vector<std::string>{c.NFe().infNFeSupl.qrCode}, testsupport::QRCodesPDF(danfce.ArquivoPDF(c.NFe())));
}

}  // namespace

namespace {

TEST_F(NFCe, RejeicaoNaoViraContingenciaEOPedidoFicaPendente) {
    Configura();
    // a second sale under the number of an authorised one: 539, duplicity with another key
    const int primeira = Venda();
    ASSERT_TRUE(Emite(primeira));
    const int id = Venda();
    // The second sale is forced onto a number already authorised under another order's key.
    // Refusal 539 must not make this sale take over that key, nor push it into contingency: the
    // order stays without key and protocol.
    Exec("update pedido set numero_doc = '000001' where id = " + std::to_string(id));
    const int enviados = static_cast<int>(sefaz.Log().size());
    dialogs->AcknowledgeMessages();
    EXPECT_FALSE(Emite(id));
    const std::string pid = std::to_string(id);
    EXPECT_EQ("", Valor("select coalesce(chave_nfe, '') from pedido where id = " + pid));
    EXPECT_EQ("", Valor("select coalesce(protocolo_nfe, '') from pedido where id = " + pid));
    EXPECT_FALSE(q->VerificaNFeContingencia());
    bool mostrada = false;
    // The refusal need not be the last dialog, so all the recorded ones are searched.
    for (const auto& c : dialogs->Calls()) mostrada |= c.text.find("Duplicidade") != std::string::npos;
    EXPECT_TRUE(mostrada) << (dialogs->Calls().empty() ? std::string("(nenhum)") : dialogs->Calls().back().text);
    // only the normal document went: nothing in contingency
    const auto log = sefaz.Log();
    for (size_t i = static_cast<size_t>(enviados); i < log.size(); ++i)
        EXPECT_EQ(std::string::npos, log[i].Mensagem.find("<tpEmis>9</tpEmis>"));
    EXPECT_EQ(enviados + 2, static_cast<int>(log.size()));  // the batch and its receipt, once
}

TEST_F(NFCe, ReciboGerencialComSNenhumComVazio) {
    AtivaImpressora(Paf(), *brio, pasta, dialogs);
    Configura();
    q->sGerencal_NFCe = "";
    const int semRecibo = Venda();
    // Measured after the sale and before its emission. As nothing may be printed in between, the
    // same mark serves for the next receipt too.
    size_t antes = Impresso().size();
    ASSERT_TRUE(Emite(semRecibo));
    EXPECT_EQ(antes, Impresso().size());
    q->sGerencal_NFCe = "S";
    const int id = Venda();
    ASSERT_TRUE(Emite(id));
    const std::string r = Impresso().substr(antes);
    EXPECT_NE(std::string::npos, r.find("RELATORIO GERENCIAL")) << r;
    EXPECT_NE(std::string::npos, r.find(Valor("select chave_nfe from pedido where id = " + std::to_string(id)))) << r;

    // "N": the component's receipt on the settings' printer. None set and none installed (no
    // print server): written as PDF beside the document's other files, and the sale closes.
    ::setenv("CUPS_SERVER", (pasta.Path() + "sem-servidor").c_str(), 1);
    q->sGerencal_NFCe = "N";
    brio->BrioNFeDANFCeFortes1->MostrarPreview = false;
    // Earlier dialogs are dropped because the test goes on to demand an empty list. Messages are
    // set to be acknowledged again, so that an unexpected one is recorded instead of blocking the
    // run.
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    const int emPDF = Venda();
    EXPECT_TRUE(Emite(emPDF));
    const std::string pdf = brio->BrioNFeDANFCeFortes1->ArquivoPDF(Comp().NotasFiscais()[0].NFe());
    // The 4 is the length of "nfe/": the file must lie directly under the folder configured for
    // the documents.
    EXPECT_EQ(pasta.Path() + "nfe/", pdf.substr(0, pasta.Path().size() + 4));
    EXPECT_NE(std::string::npos, testsupport::TextoCorridoPDF(pdf).find("Número 0000000")) << pdf;
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{});
    // "PDF" asks for the file whatever is installed.
    {
        // The inner block closes the ini object before Configura reads the settings from the file.
        ini::TIniFile ini(paf::ArquivoArqVerifica());
        ini.WriteString("NFCE", "IMPRESSORA", "PDF");
    }
    Configura();
    EXPECT_EQ("PDF", brio->BrioNFeDANFCeFortes1->Impressora);
    const int outroPDF = Venda();
    EXPECT_TRUE(Emite(outroPDF));
    EXPECT_TRUE(rtl::FileExists(brio->BrioNFeDANFCeFortes1->ArquivoPDF(Comp().NotasFiscais()[0].NFe())));
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{});
    // A printer named that is not there: shown, and the issued sale still closes.
    {
        ini::TIniFile ini(paf::ArquivoArqVerifica());
        ini.WriteString("NFCE", "IMPRESSORA", "Laser");
    }
    Configura();
    brio->BrioNFeDANFCeFortes1->MostrarPreview = false;
    dialogs->AcknowledgeMessages();
    const int outra = Venda();
    // The document is already authorised when printing fails, so the error is shown but the
    // emission still counts as done. Returning false here would leave a valid document on a sale
    // that didn't close.
    EXPECT_TRUE(Emite(outra));
    EXPECT_EQ("100", Valor("select status_nfe from pedido where id = " + std::to_string(outra)));
    ASSERT_FALSE(dialogs->Calls().empty());
    EXPECT_EQ("Erro ao imprimir o DANFE da NFCe: Impressora não disponível: Laser", dialogs->Calls().back().text);
}

TEST_F(NFCe, PastaRelativaDosArquivosFicaNaPastaDoPrograma) {
    Exec("update config set nfe_path_arquivo = 'nfe' where id_empresa = 1");
    // SetUp has already loaded the full path, so the company is read again. The relative 'nfe' is
    // then resolved against the program folder, not the process's current directory.
    ASSERT_TRUE(q->Dados_Empresa(1));
    q->CarregaDadosEmpresa();
    EXPECT_EQ(pasta.Path() + "nfe", q->sPathArq);
    Configura();
    EXPECT_EQ(pasta.Path() + "nfe/", brio->BrioNFeDANFCeFortes1->PathPDF());
    const int id = Venda();
    ASSERT_TRUE(Emite(id));
    const std::string chave = Valor("select chave_nfe from pedido where id = " + std::to_string(id));
    // Taking the last 44 characters gives the bare key whether or not it was stored with the "NFe"
    // prefix.
    EXPECT_TRUE(rtl::FileExists(pasta.Path() + "nfe/" + rtl::Trim(chave).substr(rtl::Trim(chave).size() - 44) + "-nfe.xml"))
        << chave;
}

}  // namespace

namespace {

TEST_F(NFCe, TillParadaAposOEnvioRecuperaANotaJaAutorizada) {
    Configura();
    const int id = Venda();
    // what a till did before it stopped: the document signed, stored and sent, no result kept
    ASSERT_TRUE(q->GerarNFe(id, false, true, false));
    nfe::NotaFiscal& n = Comp().NotasFiscais()[0];
    Comp().NotasFiscais().Assinar();
    // The signed text is stored under its ID before the sending. That is what allows the document
    // to be found again by its key when the till stops before recording an answer.
    q->GravaArquivoXML(n.NFe().infNFe.ID, n.XMLOriginal());
    ASSERT_TRUE(Comp().Enviar("1200", false));
    // Copied into a string because Emite below works with documents of its own, after which the
    // reference n can no longer be relied on.
    const std::string chave = n.NFe().infNFe.ID.substr(3);
    const std::string pid = std::to_string(id);
    EXPECT_EQ("", Valor("select coalesce(chave_nfe, '') from pedido where id = " + pid));

    // issued again: the same number under another key is a duplicity (539) naming the first
    ASSERT_TRUE(Emite(id));
    // The order must end up with the key of the first sending and not the one Emite generated.
    // Otherwise the sale would point to a document the authority refused, while the authorised one
    // belonged to no order.
    EXPECT_EQ(chave, Valor("select chave_nfe from pedido where id = " + pid));
    EXPECT_EQ(sefaz.Protocolo(chave), Valor("select protocolo_nfe from pedido where id = " + pid));
    EXPECT_EQ("100", Valor("select status_nfe from pedido where id = " + pid));
    EXPECT_FALSE(q->VerificaNFeContingencia());
    EXPECT_EQ("NFe" + chave, Comp().NotasFiscais()[0].NFe().infNFe.ID);  // the receipt's document
    EXPECT_EQ(sefaz.Protocolo(chave), Comp().NotasFiscais()[0].NFe().procNFe.nProt);
}

}  // namespace
