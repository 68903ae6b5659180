// The NF-e component and its collection: signed NFC-e and NF-e documents checked by the
// xmllint and xmlsec1 programs against the official schemas, the QR code against sha1sum,
// the contingency key, the business rules, the folder rules, loading, and bad input.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "dfe/BrioDFeException.h"
#include "dfe/pcnAuxiliar.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/xml/pcnNFeW.h"
#include "platform/crypto/Digest.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "nfe/messages/pcnCCeNFe.h"
#include "nfe/messages/pcnEnvEventoNFe.h"
#include "sim/SefazSimulada.h"
#include "sim/SoapHttpsServer.h"
#include "tests/dfe/DFeTestSupport.h"
#include "tests/nfe/NFeTestSupport.h"
#include "tests/support/TempDir.h"

using namespace nfe;
using namespace dfe;

namespace {

// The same password seals the PFX in SetUp and is given to the configuration to open it, so both
// uses must take it from here.
const char* const kSenha = "p0st0-Qu3nd0r";
// The security code that enters the hash of the QR code. The QR code test adds it to the text
// given to sha1sum and then checks that the URL does not contain it.
const char* const kCSC = "0123456789ABCDEF0123456789ABCDEF";

// Generated at first use and kept for the whole run, so the signing certificate, the simulated
// server's certificate and the authority file given to the component share one issuer.
const sim::TCertificadoTeste& AcTeste() {
    static const sim::TCertificadoTeste ac = sim::TCertificadoTeste::GerarAC("AC TESTE RFB");
    return ac;
}

// The CNPJ in the subject must be the issuer's CNPJ in the documents: Assinar refuses a document
// with another one, as EntradaRuim shows with 11222333000181.
const sim::TCertificadoTeste& Certificado() {
    static const sim::TCertificadoTeste c =
        sim::TCertificadoTeste::Gerar(AcTeste(), "POSTO QUENDOR LTDA:58716523000119", false, 30, 0x7E57);
    return c;
}

// Only PL_008i2 is told apart; any other name gives the folder of the 4.00 package. Callers append
// the schema's file name directly, so the folder has to end with a separator.
std::string Schemas(const char* pacote) {
    return std::string(pacote) == "PL_008i2" ? nfetest::PastaSchemas() : nfetest::PastaSchemas400();
}
using dfeteste::Mensagem;

// Collects the command's standard output in pieces of up to 255 characters; pclose runs when p
// goes out of scope. If popen gives null the loop is skipped and the result is empty. Standard
// error is included only when cmd redirects it.
std::string Saida(const std::string& cmd) {
    std::string r;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    std::array<char, 256> b{};
    while (p && fgets(b.data(), b.size(), p.get())) r += b.data();
    return r;
}

// A retail item: ICMS 00 by default.
TDetCollectionItem& Item(TNFe& nfe, const char* descricao, double valor, double aliquota) {
    TDetCollectionItem& d = nfe.Det.Add();
    TProd& p = d.Prod;
    // Read after Add, so it is the position counted from 1: the first item gets number 1 and code
    // 101.
    p.nItem = nfe.Det.Count();
    p.cProd = std::to_string(100 + p.nItem);
    p.xProd = descricao;
    p.NCM = "22021000";
    p.CFOP = "5102";
    p.uCom = "UN";
    p.qCom = 1;
    p.vUnCom = valor;
    p.vProd = valor;
    p.uTrib = "UN";
    p.qTrib = 1;
    p.vUnTrib = valor;
    TICMS& icms = d.Imposto.ICMS;
    // Both codes are filled because the issuer's regime, not the item, decides which one applies.
    // Venda can therefore change CRT alone to turn the sale into one of the Simples.
    icms.CST = cst00;
    icms.CSOSN = csosn102;
    icms.modBC = dbiValorOperacao;
    icms.vBC = valor;
    icms.pICMS = aliquota;
    // 3.50 at 18 per cent gives 0.63 and 6.00 at 12 per cent gives 0.72, the two taxes of the sale
    // built by Venda.
    icms.vICMS = valor * aliquota / 100;
    d.Imposto.vTotTrib = valor * 0.3;
    return d;
}

// Totals and one cash payment from the items, as the till computes them.
void Totalizar(TNFe& nfe) {
    TICMSTot& t = nfe.Total.ICMSTot;
    // Starts again from empty totals, so a second call after the items change does not add them
    // twice.
    t = TICMSTot();
    for (int i = 0; i < nfe.Det.Count(); ++i) {
        const TDetCollectionItem& d = nfe.Det[i];
        t.vProd += d.Prod.vProd;
        t.vTotTrib += d.Imposto.vTotTrib;
        // In the Simples the base and the tax stay out of the totals even though Item filled them.
        // In the normal regime the two ICMS 00 items of Venda give a base of 9.50 and a tax of
        // 1.35; the fuel item between them sets neither field.
        if (nfe.Emit.CRT != crtSimplesNacional) {
            t.vBC += d.Imposto.ICMS.vBC;
            t.vICMS += d.Imposto.ICMS.vICMS;
        }
    }
    t.vNF = t.vProd;
    nfe.pag.Clear();
    // Only model 65 gets a payment; for model 55 the list stays empty. The payment must equal the
    // document's total, since rule 767 fails when it is one cent short.
    if (nfe.Ide.modelo == 65) {
        TpagCollectionItem& p = nfe.pag.Add();
        p.tPag = fpDinheiro;
        p.vPag = t.vNF;
    }
}

// Gives each test a new component set for NFC-e 4.00, state SP, homologation, with a certificate,
// a security code and folders ready. Tests that need NF-e, layout 3.10 or other schemas change the
// configuration themselves before they add documents.
class BrioNFeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This mode is held outside nfe, so a new component does not reset it. TearDown puts
        // tzSistema back for the tests that follow.
        TimeZoneConf().SetModoDeteccao(tzPCN);
        auto& cfg = nfe.Configuracoes();
        cfg.Geral().SetSSLLib(libOpenSSL);
        cfg.Geral().ModeloDF = moNFCe;
        cfg.Geral().VersaoDF = ve400;
        cfg.Geral().SetIdCSC("1");
        cfg.Geral().SetCSC(kCSC);
        cfg.Certificados().SetDadosPFX(Certificado().PFX(kSenha));
        cfg.Certificados().SetSenha(kSenha);
        cfg.WebServices().SetUF("SP");
        cfg.WebServices().SetAmbiente(taHomologacao);
        cfg.Arquivos().SetPathSalvar(tmp.Path() + "docs");
        cfg.Arquivos().SetPathSchemas(Schemas("PL_009_V4"));
    }
    void TearDown() override { TimeZoneConf().SetModoDeteccao(tzSistema); }

    // The sale of the till: the fuel item with retained ST between two ICMS 00 items; in the
    // Simples, CSOSN 102, 500, 102.
    NotaFiscal& Venda(double versao, bool simples, int modelo = 65) {
        NotaFiscal& n = nfe.NotasFiscais().Add();
        TNFe& f = n.NFe();
        nfetest::PreencherNFCe(f);
        f.infNFe.SetVersao(versao);
        f.Ide.modelo = modelo;
        f.Ide.dEmi = rtl::Now();
        f.Dest.indIEDest = inNaoContribuinte;
        if (simples) f.Emit.CRT = crtSimplesNacional;
        // The fuel's product data and approximate tax are copied out before Clear removes the item
        // they come from, then used again for the second item.
        TDetCollectionItem combustivel;
        combustivel.Prod = f.Det[0].Prod;
        combustivel.Imposto.vTotTrib = f.Det[0].Imposto.vTotTrib;
        f.Det.Clear();
        Item(f, "AGUA MINERAL 500ML", 3.50, 18);
        TDetCollectionItem& c = f.Det.Add();
        c.Prod = combustivel.Prod;
        // This item does not go through Item, so its number is set by hand to its position. It
        // keeps the code it was copied with, "1", which the test of escaped text looks for after
        // loading.
        c.Prod.nItem = 2;
        c.Prod.comb.descANP = "GASOLINA C COMUM";
        c.Imposto.vTotTrib = combustivel.Imposto.vTotTrib;
        TICMS& st = c.Imposto.ICMS;
        st.CST = cst60;
        st.CSOSN = csosn500;
        // The retained values agree with each other: 46.19 at 18 per cent is 8.3142, written as
        // 8.31.
        st.vBCSTRet = 46.19;
        st.pST = 18;
        st.vICMSSTRet = 8.31;
        Item(f, "CHOCOLATE 90G", 6.00, 12);
        Totalizar(f);
        return n;
    }

    NotaFiscal& NFeGrande(double versao) {
        // Set before Add, because a new document takes its model from the configuration. The
        // component stays on NF-e afterwards, so a caller that goes on with NFC-e has to set
        // ModeloDF back.
        nfe.Configuracoes().Geral().ModeloDF = moNFe;
        NotaFiscal& n = nfe.NotasFiscais().Add();
        TNFe& f = n.NFe();
        nfetest::PreencherNFCe(f);
        f.infNFe.SetVersao(versao);
        f.Ide.modelo = 55;
        f.Ide.tpImp = tiRetrato;
        f.Ide.dEmi = rtl::Now();
        f.Dest.CNPJCPF = "11222333000181";
        f.Dest.xNome = "TRANSPORTADORA CLIENTE LTDA";
        f.Dest.indIEDest = inNaoContribuinte;
        f.Dest.EnderDest.xLgr = "AVENIDA PAULISTA";
        f.Dest.EnderDest.nro = "1000";
        f.Dest.EnderDest.xBairro = "BELA VISTA";
        f.Dest.EnderDest.cMun = 3550308;
        f.Dest.EnderDest.xMun = "SAO PAULO";
        f.Dest.EnderDest.UF = "SP";
        f.Dest.EnderDest.CEP = 1310100;
        f.Det.Clear();
        // Prices run from 25.00 to 74.00, so the fifty items add up to 2475.00 with 445.50 of
        // ICMS.
        for (int i = 0; i < 50; ++i) Item(f, "OLEO LUBRIFICANTE 1L", 25.00 + i, 18);
        Totalizar(f);
        return n;
    }

    // The verdicts of xmllint with the official schema and of xmlsec1 on a signed text.
    void Programas(const std::string& xml, const std::string& xsd) {
        const std::string arq = tmp.Write("assinado.xml", xml);
        // The first run gives only the exit status. The message after it is evaluated only on
        // failure, when xmllint runs again to show its first five lines.
        EXPECT_EQ(0, std::system(("xmllint --noout --schema " + xsd + " " + arq + " >/dev/null 2>&1").c_str()))
            << Saida("xmllint --noout --schema " + xsd + " " + arq + " 2>&1 | head -5");
        // The signature refers to infNFe by its Id, and without a DTD xmlsec1 has to be told that
        // this attribute is an identifier. With --insecure the certificate chain is not checked,
        // so the verdict covers the digest and the signature, not the issuer.
        const std::string verifica = "xmlsec1 --verify --insecure --enabled-key-data x509 "
                                     "--id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe " + arq + " >/dev/null 2>&1";
        EXPECT_EQ(0, std::system(verifica.c_str()));
    }

    // Declared before nfe, so the component is destroyed first and its configured folder outlives
    // it.
    testsupport::TempDir tmp;
    TBrioNFe nfe;
};

TEST_F(BrioNFeTest, DocumentosAssinadosPassamNoXmllintENoXmlsec1) {
    const struct {
        double versao;
        const char* pacote;
        const char* xsd;
    } versoes[] = {{4.00, "PL_009_V4", "nfe_v4.00.xsd"}, {3.10, "PL_008i2", "nfe_v3.10.xsd"}};
    for (const auto& v : versoes) {
        SCOPED_TRACE(v.versao);
        // Validar looks for schemas in the configured folder, so the folder has to follow the
        // layout version of each pass.
        nfe.Configuracoes().Arquivos().SetPathSchemas(Schemas(v.pacote));
        for (bool simples : {false, true}) {
            SCOPED_TRACE(simples ? "Simples" : "regime normal");
            nfe.NotasFiscais().Clear();
            NotaFiscal& n = Venda(v.versao, simples);
            n.Assinar();
            EXPECT_NO_THROW(n.Validar()) << n.ErroValidacaoCompleto();
            EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();
            // CDATA lets the address keep its plain & separators, which would otherwise have to be
            // escaped in the XML.
            EXPECT_NE(n.XMLAssinado().find("<infNFeSupl><qrCode><![CDATA[https://"), std::string::npos);
            // 4.00: the page of the authorities' list, within the 85 characters of its field.
            if (v.versao >= 4.00) {
                EXPECT_NE(n.XMLAssinado().find(
                              "<urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica</urlChave>"),
                          std::string::npos);
            }
            Programas(n.XMLAssinado(), Schemas(v.pacote) + v.xsd);
        }
        nfe.NotasFiscais().Clear();
        NotaFiscal& grande = NFeGrande(v.versao);
        grande.Assinar();
        EXPECT_NO_THROW(grande.Validar()) << grande.ErroValidacaoCompleto();
        // The security code is still configured here, so its presence alone must not give an NF-e
        // the QR code supplement.
        EXPECT_EQ(grande.XMLAssinado().find("<infNFeSupl>"), std::string::npos);
        Programas(grande.XMLAssinado(), Schemas(v.pacote) + v.xsd);

        // Written indented, the document is signed without its indentation and still verifies.
        TNFeW w(grande.NFe());
        w.Gerador().Opcoes().IdentarXML = true;
        w.GerarXml();
        // Proves that the text really is indented; otherwise the check after it could pass without
        // testing the removal of indentation.
        ASSERT_NE(w.Gerador().ArquivoFormatoXML.find("\n "), std::string::npos);
        Programas(nfe.SSL().Assinar(w.Gerador().ArquivoFormatoXML, "NFe", "infNFe"), Schemas(v.pacote) + v.xsd);
        // NFeGrande left the component on NF-e, and the next version starts again with NFC-e
        // sales.
        nfe.Configuracoes().Geral().ModeloDF = moNFCe;
    }
}

TEST_F(BrioNFeTest, QRCodeConfereComOSha1sumDaConsulta) {
    const rtl::TDateTime emissao = rtl::EncodeDateTime(2017, 3, 15, 10, 20, 30, 0);
    const std::string chave = "35170358716523000119650010000000421123456780";
    const std::string digest = "Vx8sU3hvnpaZyPRzXbdmBOWjhZ8=";
    for (int cuf : {35, 43}) {
        SCOPED_TRACE(cuf);
        const std::string url =
            nfe.GetURLQRCode(cuf, taHomologacao, chave, "", emissao, rtl::Currency(10), rtl::Currency(0), digest);
        // The hexadecimal is that of the characters, not of a value: "2017" becomes 32303137. The
        // digest is likewise taken as its Base64 text, without decoding it.
        std::string dh = crypto::HexOf("2017-03-15T10:20:30-03:00");
        std::string dv = crypto::HexOf(digest);
        // State 35 is expected to send the date and the digest in lower-case hexadecimal, while
        // state 43 keeps the case that HexOf gives.
        if (cuf == 35) {
            dh = rtl::LowerCase(dh);
            dv = rtl::LowerCase(dv);
        }
        const std::string query = "chNFe=" + chave + "&nVersao=100&tpAmb=2&dhEmi=" + dh +
                                  "&vNF=10.00&vICMS=0.00&digVal=" + dv + "&cIdToken=000001";
        // The security code follows the query directly, without a field name, and only for the
        // hash. A separate program computes the expected value, so it does not rest on the
        // component's own SHA-1. The single quotes keep the shell from taking each & as the end of
        // a command.
        const std::string sha1 =
            rtl::UpperCase(Saida("printf '%s' '" + query + kCSC + "' | sha1sum | cut -c1-40").substr(0, 40));
        EXPECT_EQ(url.substr(url.find('?') + 1), query + "&cHashQRCode=" + sha1);
        EXPECT_EQ(url.find("&cDest="), std::string::npos);
        EXPECT_EQ(url.find(kCSC), std::string::npos);  // the token never travels
    }
    // The recipient's document is trimmed, and the field appears only when there is one: the empty
    // text in the loop above gave no cDest.
    EXPECT_NE(nfe.GetURLQRCode(35, taHomologacao, chave, " 12345678909 ", emissao, 1, 0, digest).find("&cDest=12345678909&"),
              std::string::npos);
    EXPECT_EQ(nfe.GetURLConsultaNFCe(35, taHomologacao),
              "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaPublica.aspx");

    // The id of the security code, and no QR code without the code itself.
    auto& geral = nfe.Configuracoes().Geral();
    // A number is padded with zeros to six digits; text that is not a number, and empty text, both
    // read back as 000000.
    for (auto [dado, lido] : {std::pair{"1", "000001"}, {"x1", "000000"}, {"", "000000"}, {"123456", "123456"}}) {
        geral.SetIdCSC(dado);
        EXPECT_EQ(geral.IdCSC(), lido);
    }
    geral.SetCSC("  ABC  ");
    EXPECT_EQ(geral.CSC(), "ABC");
    geral.SetCSC("");
    EXPECT_NE(Mensagem([&] { nfe.GetURLQRCode(35, taHomologacao, chave, "", emissao, 1, 0, digest); }).find("CSC"),
              std::string::npos);
    // The code is still empty here. Building the sale needs no code; the failure comes in Assinar,
    // which must leave no generated XML behind.
    NotaFiscal& n = Venda(4.00, false);
    EXPECT_NE(Mensagem([&] { n.Assinar(); }).find("CSC"), std::string::npos);
    EXPECT_TRUE(n.XMLOriginal().empty());
}

TEST_F(BrioNFeTest, ChaveDeContingencia) {
    NotaFiscal& n = Venda(4.00, false);
    TNFe& f = n.NFe();
    f.Ide.dEmi = rtl::EncodeDate(2017, 3, 15);
    f.Dest.CNPJCPF = "12345678909";
    f.Dest.EnderDest.cMun = 3304557;
    // Weights 2 to 9 run from the right and start again after eight digits. The sum modulo 11 is
    // taken from 11, and a remainder of 0 or 1 gives digit 0. The first key below sums to 534,
    // which leaves 6, so its digit is 5.
    auto dv = [](const std::string& k) {
        int soma = 0;
        for (int i = 0; i < 35; ++i) soma += (k[static_cast<size_t>(34 - i)] - '0') * (2 + i % 8);
        const int resto = soma % 11;
        return resto < 2 ? 0 : 11 - resto;
    };
    std::string k = nfe.GerarChaveContingencia(f);
    ASSERT_EQ(k.size(), 36u);
    // In order: state 33, emission type 0, the CPF filled to 14 digits, the total 55.69 as 14
    // digits in cents, 1 and 2 for own ICMS and ST, and day 15. The total is 46.19 of fuel plus
    // 3.50 and 6.00.
    EXPECT_EQ(k.substr(0, 35), "33000012345678909000000000055691215");
    EXPECT_EQ(k[35] - '0', dv(k));

    f.Dest.EnderDest.UF = "EX";
    f.Ide.tpEmis = teFSDA;
    k = nfe.GerarChaveContingencia(f);
    // A recipient abroad gives 99 for the state and fourteen zeros for the document, although the
    // CPF is still set; teFSDA gives the 5.
    EXPECT_EQ(k.substr(0, 17), "995" + std::string(14, '0'));
    EXPECT_EQ(k[35] - '0', dv(k));
}

TEST_F(BrioNFeTest, RegrasDeNegocio) {
    NotaFiscal& n = Venda(4.00, false);
    TNFe& f = n.NFe();
    n.GerarXML();
    // The unchanged sale passes, so a failure further down comes from the field changed just
    // before it. That is why the fields are put back after most checks.
    EXPECT_TRUE(n.ValidarRegrasdeNegocios()) << n.ErroRegrasdeNegocios();
    EXPECT_EQ(n.ErroRegrasdeNegocios(), "");

    // Runs the rules again on the current fields and looks for the code at the start of a line, so
    // the same digits inside a message do not count. The first error is found too, because the
    // heading before it ends with a line break.
    auto falha = [&](const char* codigo) {
        n.ValidarRegrasdeNegocios();
        return n.ErroRegrasdeNegocios().find(std::string("\r\n") + codigo + "-") != std::string::npos;
    };
    // Six minutes in the past is too late for a normal emission, while the same date is accepted
    // under teContingencia.
    f.Ide.dEmi = rtl::IncMinute(rtl::Now(), -6);
    n.GerarXML();
    EXPECT_TRUE(falha("704"));
    EXPECT_EQ(n.ErroRegrasdeNegocios().find("Erro(s) nas Regras de negócios da nota: 42\r\n704-"), 0u);
    f.Ide.tpEmis = teContingencia;
    n.GerarXML();
    EXPECT_FALSE(falha("704"));
    f.Ide.tpEmis = teNormal;
    f.Ide.dEmi = rtl::Now();
    n.GerarXML();

    f.Dest.indIEDest = inContribuinte;
    EXPECT_TRUE(falha("789"));
    f.Dest.indIEDest = inNaoContribuinte;

    f.pag[0].vPag = f.Total.ICMSTot.vNF - rtl::Currency(0.01);
    EXPECT_TRUE(falha("767"));
    f.pag[0].vPag = f.Total.ICMSTot.vNF;

    for (auto [cfop, falhou] : {std::pair{"5405", false}, {"5929", true}, {"540", false}, {"", true}}) {
        f.Det[0].Prod.CFOP = cfop;
        EXPECT_EQ(falha("725"), falhou) << cfop;
    }
    f.Det[0].Prod.CFOP = "5102";

    // An item left out of the total breaks the sums; several failures come in rule order.
    f.Det[2].Prod.IndTot = itNaoSomaTotalNFe;
    n.ValidarRegrasdeNegocios();
    const std::string& e = n.ErroRegrasdeNegocios();
    EXPECT_LT(e.find("774-"), e.find("531-"));
    EXPECT_LT(e.find("531-"), e.find("564-"));
    f.Det[2].Prod.IndTot = itSomaTotalNFe;

    // An issuer with a CPF: its key matches its fields (rule 502).
    f.Emit.CNPJCPF = "111.444.777-35";
    n.GerarXML();
    EXPECT_FALSE(falha("502")) << n.ErroRegrasdeNegocios();
    // Rule 207 still reports the CPF standing where the CNPJ belongs, independently of the key's
    // agreement with the fields.
    EXPECT_TRUE(falha("207"));

    // The old text shows that validation clears erros even with nothing to check. An empty
    // collection passes the business rules but fails the signature check with a message of its
    // own.
    std::string erros = "antigo";
    nfe.NotasFiscais().Clear();
    EXPECT_TRUE(nfe.NotasFiscais().ValidarRegrasdeNegocios(erros));
    EXPECT_EQ(erros, "");
    EXPECT_FALSE(nfe.NotasFiscais().VerificarAssinatura(erros));
    EXPECT_EQ(erros, "Nenhuma NFe carregada");
}

TEST_F(BrioNFeTest, RegrasDePastas) {
    auto& arq = nfe.Configuracoes().Arquivos();
    arq.EmissaoPathNFe = true;
    arq.SepararPorCNPJ = true;
    arq.SepararPorMes = true;
    arq.AdicionarLiteral = true;
    NotaFiscal& n = Venda(4.00, false);
    // A fixed date makes the month folder 201703 on whatever day the test runs.
    n.NFe().Ide.dEmi = rtl::EncodeDateTime(2017, 3, 15, 10, 0, 0, 0);
    n.GerarXML();
    const std::string base = rtl::IncludeTrailingPathDelimiter(arq.PathSalvar());
    EXPECT_EQ(n.CalcularNomeArquivoCompleto(), base + "58716523000119/201703/NFCe/" + n.NumID() + "-nfe.xml");
    arq.SepararPorModelo = true;
    EXPECT_EQ(n.CalcularNomeArquivoCompleto(), base + "58716523000119/NFCe/201703/NFCe/" + n.NumID() + "-nfe.xml");
    // SepararPorModelo was set after GerarXML, so this folder can only come from the call just
    // above: calculating the name also creates the folders on the way.
    EXPECT_TRUE(rtl::DirectoryExists(base + "58716523000119/NFCe/201703/NFCe"));
    // A name that already has a path is returned as it is, and the folder given with it is
    // ignored.
    EXPECT_EQ(n.CalcularNomeArquivoCompleto("/outra/pasta/x.xml", "/ignorada"), "/outra/pasta/x.xml");
    arq.SepararPorModelo = false;
    // Another model, 57, gets no literal folder, so the path ends at the month.
    EXPECT_EQ(arq.GetPathNFe(n.NFe().Ide.dEmi, "58716523000119", 57), base + "58716523000119/201703");

    arq.DownloadNFe.PathDownload.clear();
    // The call itself changes the setting: an empty download path is replaced with the folder for
    // saved files.
    arq.GetPathDownload();
    EXPECT_EQ(arq.DownloadNFe.PathDownload, arq.PathSalvar());

    nfe.NotasFiscais().Clear();
    // The file is named after the key, and a document just added has none, so the calculation has
    // to stop with an error.
    NotaFiscal& vazia = nfe.NotasFiscais().Add();
    EXPECT_EQ(Mensagem([&] { vazia.CalcularNomeArquivoCompleto(); }), "ID Inválido. Impossível Salvar XML");
}

TEST_F(BrioNFeTest, CarregaAsAmostrasComSuasAssinaturas) {
    for (const char* a : {"2017signed.xml", "2017protocoled.xml", "nfe_layout4.xml", "nfe_layout4_com_prot.xml",
                          "nfce_com_qrcode.xml", "nfce_sem_qrcode.xml"}) {
        SCOPED_TRACE(a);
        nfe.NotasFiscais().Clear();
        const std::string caminho = nfetest::PastaAmostras() + a;
        ASSERT_TRUE(nfe.NotasFiscais().LoadFromFile(caminho));
        ASSERT_EQ(nfe.NotasFiscais().Count(), 1);
        NotaFiscal& n = nfe.NotasFiscais()[0];
        EXPECT_EQ(n.NomeArq, caminho);
        // The file's own text is kept for both, so the signature is checked on what was read and
        // not on XML written again from the fields.
        EXPECT_EQ(n.XMLAssinado(), n.XMLOriginal());
        EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();
    }

    // One file with two authorised envelopes gives two documents.
    const auto corpo = [](const char* a) {
        const std::string t = nfetest::LerArquivo(nfetest::PastaAmostras() + a);
        // Drops the XML declaration, which may stand only at the start of a document, so that
        // several samples can be joined in one text.
        return t.substr(t.find("?>") + 2);
    };
    const std::string dois = tmp.Write("dois.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
                                                       corpo("2017protocoled.xml") + "\n" +
                                                       corpo("nfe_layout4_com_prot.xml"));
    nfe.NotasFiscais().Clear();
    ASSERT_TRUE(nfe.NotasFiscais().LoadFromFile(dois));
    ASSERT_EQ(nfe.NotasFiscais().Count(), 2);
    // The different versions show that the order of the file is kept and that each document is
    // read with its own layout.
    EXPECT_EQ(nfe.NotasFiscais()[0].NFe().infNFe.Versao(), 3.10);
    EXPECT_EQ(nfe.NotasFiscais()[1].NFe().infNFe.Versao(), 4.00);
    EXPECT_FALSE(nfe.NotasFiscais()[1].NFe().procNFe.nProt.empty());
    std::string erros;
    EXPECT_TRUE(nfe.NotasFiscais().VerificarAssinatura(erros)) << erros;

    // A bare document followed by an envelope: each is a document of its own.
    nfe.NotasFiscais().Clear();
    ASSERT_TRUE(nfe.NotasFiscais().LoadFromString(corpo("2017signed.xml") + corpo("nfe_layout4_com_prot.xml")));
    ASSERT_EQ(nfe.NotasFiscais().Count(), 2);
    // The protocol belongs to the envelope that follows; the bare document before it must not
    // receive it.
    EXPECT_TRUE(nfe.NotasFiscais()[0].NFe().procNFe.nProt.empty());
    EXPECT_FALSE(nfe.NotasFiscais()[1].NFe().procNFe.nProt.empty());

    const std::string sem = tmp.Write("sem.xml", "<nada/>");
    nfe.NotasFiscais().Clear();
    // A file with no document in it is reported by the result, not by an exception.
    EXPECT_FALSE(nfe.NotasFiscais().LoadFromFile(sem));
}

TEST_F(BrioNFeTest, TextoEscapadoFicaTextoENenhumItemSePerde) {
    NotaFiscal& n = Venda(4.00, false);
    // (the first item's description is replaced in homologation)
    n.NFe().Det[2].Prod.xProd = "<det nItem=\"9\"> BRINDE & CIA";
    n.Assinar();
    EXPECT_NE(n.XMLAssinado().find("&lt;det nItem=&quot;9&quot;&gt; BRINDE &amp; CIA"), std::string::npos);
    TBrioNFe outro;
    ASSERT_TRUE(outro.NotasFiscais().LoadFromString(n.XMLAssinado()));
    TNFe& lida = outro.NotasFiscais()[0].NFe();
    ASSERT_EQ(lida.Det.Count(), 3);
    EXPECT_EQ(lida.Det[2].Prod.xProd, "<det nItem=\"9\"> BRINDE & CIA");
    EXPECT_EQ(lida.Det[1].Prod.cProd, "1");
}

TEST_F(BrioNFeTest, ValidaONFeAssinadoSozinhoOuDentroDoEnvelopeAutorizado) {
    nfe.Configuracoes().Arquivos().SetPathSchemas(Schemas("PL_009_V4"));
    NotaFiscal& n = NFeGrande(4.00);
    n.Assinar();
    const std::string assinado = n.XMLAssinado();
    const size_t ini = assinado.find("<NFe xmlns");
    ASSERT_NE(ini, std::string::npos);
    const std::string declaracao = assinado.substr(0, ini), documento = assinado.substr(ini);
    // The protocol holds tpAmb alone, too little for the schema, so the envelope case can pass
    // only if the protocol is left out of the validation.
    const std::string protocolo = "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb></infProt></protNFe>";
    const std::string envelope = "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">";
    // Only the NFe element is checked, whatever is around it; a fault inside it is found in each form.
    std::string quebrado = documento;
    // The x makes the amount something other than a number while the XML stays well formed, so the
    // error has to come from the schema and name the vNF field.
    quebrado.replace(quebrado.find("<vNF>"), 5, "<vNF>x");
    const struct {
        const char* nome;
        std::string texto;
        bool valido;
    } casos[] = {
        {"assinado", assinado, true},
        {"sem declaração", documento, true},
        {"no envelope", declaracao + envelope + documento + protocolo + "</nfeProc>", true},
        {"com uma linha depois", assinado + "\n", true},
        {"quebrado", declaracao + quebrado, false},
        {"quebrado no envelope", declaracao + envelope + quebrado + protocolo + "</nfeProc>", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        n.SetXMLAssinado(c.texto);
        if (c.valido) {
            EXPECT_NO_THROW(n.Validar()) << n.ErroValidacaoCompleto();
        } else {
            EXPECT_NE(Mensagem([&] { n.Validar(); }).find("vNF"), std::string::npos);
        }
    }
}

TEST_F(BrioNFeTest, EntradaRuim) {
    // The certificate of another company stops signing before anything is generated.
    NotaFiscal& n = Venda(4.00, false);
    n.NFe().Emit.CNPJCPF = "11222333000181";
    EXPECT_EQ(Mensagem([&] { n.Assinar(); }), "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
    EXPECT_TRUE(n.XMLOriginal().empty());
    n.NFe().Emit.CNPJCPF = "58716523000119";

    // Two failures are told apart here: a folder without any schema file, and further down a
    // folder that has schemas but none for this document.
    nfe.Configuracoes().Arquivos().SetPathSchemas(tmp.Path() + "nao-existe/");
    EXPECT_EQ(Mensagem([&] { n.Validar(); }), "Nenhum arquivo de Schema encontrado na pasta: \r\n" + tmp.Path() +
                                                  "nao-existe/");
    TBrioNFe outro;
    outro.Configuracoes().Arquivos().SetPathSchemas(tmp.Path() + "so-eventos/");
    tmp.Write("so-eventos/envEvento_v1.00.xsd", "<x/>");
    outro.Configuracoes().Geral().SetSSLLib(libOpenSSL);
    NotaFiscal& m = outro.NotasFiscais().Add();
    m.SetXMLAssinado("<NFe xmlns=\"x\"></NFe>");
    EXPECT_EQ(Mensagem([&] { m.Validar(); }), "Arquivo de Schema não especificado");

    // A document that breaks the schema: the short and the full message.
    nfe.Configuracoes().Arquivos().SetPathSchemas(Schemas("PL_009_V4"));
    n.NFe().Emit.xNome.clear();
    // Signing does not apply the schema, so a document without the issuer's name is signed and the
    // fault shows only in Validar.
    n.Assinar();
    const std::string completo = Mensagem([&] { n.Validar(); });
    EXPECT_EQ(completo.find("Falha na validação dos dados da nota: 42\r\n"), 0u);
    EXPECT_NE(completo.find("xNome"), std::string::npos);
    EXPECT_EQ(completo, n.ErroValidacaoCompleto());
    // With the option off the exception carries the short text of ErroValidacao in place of the
    // full one.
    nfe.Configuracoes().Geral().ExibirErroSchema = false;
    EXPECT_EQ(Mensagem([&] { n.Validar(); }), n.ErroValidacao());

    // More than 50 documents are refused before any is signed.
    nfe.NotasFiscais().Clear();
    for (int i = 0; i < 51; ++i) nfe.NotasFiscais().Add();
    EXPECT_EQ(Mensagem([&] { nfe.Enviar(1); }),
              "Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51");
    EXPECT_TRUE(nfe.NotasFiscais()[0].XMLOriginal().empty());
    nfe.NotasFiscais().Clear();
    EXPECT_EQ(Mensagem([&] { nfe.Enviar(1); }), "Nenhuma NF-e adicionada ao Lote");
    EXPECT_EQ(Mensagem([&] { nfe.Consultar(); }), "Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    EXPECT_EQ(Mensagem([&] { nfe.Cancelamento("justificativa"); }), "Nenhuma Nota Fiscal Eletrônica Informada!");
    EXPECT_EQ(Mensagem([&] { nfe.ImprimirEvento(); }), "Componente DANFE não associado.");
    // The collection is empty here, so the missing printer is reported before the documents are
    // looked at.
    EXPECT_EQ(Mensagem([&] { nfe.NotasFiscais().Imprimir(); }), "Componente DANFE não associado.");
}

TEST(BrioNFeConfiguracao, PadroesDoComponenteEDoDocumento) {
    TBrioNFe c;
    auto& g = c.Configuracoes().Geral();
    EXPECT_EQ(c.About(), "BrioNFe Ver: 2.0.0a");
    EXPECT_EQ(g.ModeloDFCodigo(), 55);
    EXPECT_TRUE(g.IncluirQRCodeXMLNFCe);
    // Changed before Add below: model, version and environment are put into a document when it is
    // created.
    g.ModeloDF = moNFCe;
    EXPECT_EQ(g.ModeloDFCodigo(), 65);
    g.VersaoDF = ve400;
    c.Configuracoes().WebServices().SetAmbiente(taHomologacao);
    NotaFiscal& n = c.NotasFiscais().Add();
    EXPECT_EQ(n.NFe().Ide.modelo, 65);
    EXPECT_EQ(n.NFe().infNFe.Versao(), 4.00);
    EXPECT_EQ(n.NFe().Ide.tpAmb, taHomologacao);
    EXPECT_EQ(n.NFe().Ide.verProc, "BrioNFe");
    EXPECT_EQ(n.NFe().Emit.EnderEmit.nro, "SEM NUMERO");
    EXPECT_EQ(n.NFe().Dest.EnderDest.cPais, 1058);
    // The kind of event is decided by the content of tpEvento, with the spaces around it ignored.
    // A fragment is enough: the texts here are not complete documents.
    EXPECT_EQ(c.IdentificaSchema("<infEvento><tpEvento> 110111 </tpEvento>"), schEnvEventoCancNFe);
    EXPECT_EQ(c.IdentificaSchema("<infEvento><tpEvento>210210</tpEvento>"), schEnvConfRecebto);
    EXPECT_EQ(c.IdentificaSchema("<infInut>"), schInutNFe);
    EXPECT_TRUE(c.EhAutorizacao(ve310, moNFe, 35));
    EXPECT_FALSE(c.EhAutorizacao(ve400, moNFCe, 13));
}

}  // namespace

namespace {

// A printer that notes what it was asked to print.
class TDANFEAnotado : public TBrioNFeDANFEClass {
public:
    std::vector<std::string> Impressos;
    void ImprimirDANFE(TNFe* NFe) override { Impressos.push_back(NFe ? ExtrairDigitos(NFe->infNFe.ID) : "todos"); }
    void ImprimirDANFEResumido(TNFe*) override {}
    void ImprimirDANFEPDF(TNFe*) override {}
    void ImprimirDANFEResumidoPDF(TNFe*) override {}
    void ImprimirEVENTO(TNFe*) override { Impressos.push_back("evento"); }
    void ImprimirEVENTOPDF(TNFe*) override {}
    void ImprimirINUTILIZACAO(TNFe*) override {}
    void ImprimirINUTILIZACAOPDF(TNFe*) override {}
};

class BrioNFeSefaz : public BrioNFeTest {
protected:
    void SetUp() override {
        BrioNFeTest::SetUp();
        sefaz.Iniciar();
        auto& cfg = nfe.Configuracoes();
        // Events go out with layout 1.00 whatever this version is, which is why their service has
        // its own key in the list below.
        cfg.Geral().VersaoDF = ve310;  // the 4.00 package holds the 3.10 document schema and the events'
        cfg.WebServices().SetTimeOut(3000);
        cfg.WebServices().SetIntervaloTentativas(1000);
        nfe.SSL().ArquivoCA = tmp.Write("ac.pem", Ac().CertificadoPem);
        // The section name has to match the configuration made by the base SetUp: NFCe for the
        // model, SP for the state and H for homologation. Each service listed leads to the
        // simulated server.
        std::string ini = "[NFCe_SP_H]\r\n";
        for (const char* chave : {"NfeAutorizacao_3.10", "NFeRetAutorizacao_3.10", "NfeConsultaProtocolo_3.10",
                                  "RecepcaoEvento_1.00"})
            ini += std::string(chave) + "=" + sefaz.Url() + "\r\n";
        ini += "URL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode\r\n";
        cfg.Arquivos().SetIniServicos(tmp.Write("servicos.ini", ini));
        // Emptied first, so that the parameters loaded next come from the file just written.
        cfg.WebServices().Params().Clear();
        nfe.CarregarParametros(false);
        nfe.SetDANFE(&danfe);
        sefaz.Processando = 0;
    }
    void TearDown() override {
        // danfe belongs to this class and is destroyed before nfe, a member of the base, so the
        // component has to give up the pointer here.
        nfe.SetDANFE(nullptr);
        BrioNFeTest::TearDown();
    }
    static const sim::TCertificadoTeste& Ac() { return AcTeste(); }
    TDANFEAnotado danfe;
    // The server's certificate names localhost and is issued by the authority that SetUp gives the
    // component in ArquivoCA, so the component can accept the connection.
    sim::TSefazSimulada sefaz{sim::TCertificadoTeste::Gerar(Ac(), "localhost", true), Ac().CertificadoPem,
                              Schemas("PL_008i2") + ";" + Schemas("PL_009_V4")};
};

TEST_F(BrioNFeSefaz, EnviaImprimeCancelaEConsulta) {
    NotaFiscal& a = Venda(3.10, false);
    NotaFiscal& b = Venda(3.10, true);
    // Both sales start from the same filled document, number 42, so the second needs another
    // number to get a key of its own.
    b.NFe().Ide.nNF = 43;
    EXPECT_EQ(a.NFe().Ide.tpImp, tiNFCe);
    ASSERT_TRUE(nfe.Enviar(7, true, false));
    EXPECT_TRUE(a.Confirmada());
    EXPECT_TRUE(b.Confirmada());
    EXPECT_EQ(danfe.Impressos, (std::vector<std::string>{a.NumID(), b.NumID()}));

    // Each document is consulted and cancelled in its own batch; the last one's event stays.
    const std::string chave = b.NumID();
    EXPECT_TRUE(nfe.Cancelamento("Cliente desistiu da compra no caixa", 8));
    ASSERT_EQ(nfe.EventoNFe().Evento().Count(), 1);
    const TInfEvento& ev = nfe.EventoNFe().Evento()[0].InfEvento;
    EXPECT_EQ(ev.chNFe, chave);
    EXPECT_EQ(ev.CNPJ, "58716523000119");
    EXPECT_EQ(ev.detEvento.nProt, sefaz.Protocolo(chave));

    EXPECT_TRUE(nfe.Consultar(chave));
    EXPECT_EQ(nfe.NotasFiscais().Count(), 0);
    nfe.ImprimirEvento();
    EXPECT_EQ(danfe.Impressos.back(), "evento");
}

TEST_F(BrioNFeTest, CartasDeCorrecaoViramEventosDoLote) {
    auto& cartas = nfe.CartaCorrecao().CCe().Evento();
    EXPECT_EQ(Mensagem([&] { nfe.EnviarCartaCorrecao(1); }), "Nenhum Evento adicionado ao Lote");
    for (int i = 0; i < 21; ++i) {
        auto& c = cartas.Add().InfEvento;
        c.chNFe = "35170358716523000119650010000000421123456780";
        c.CNPJ = "58716523000119";
        c.nSeqEvento = i + 1;
        c.detEvento.xCorrecao = "Correção do endereço do destinatário número " + std::to_string(i);
    }
    EXPECT_EQ(Mensagem([&] { nfe.EnviarCartaCorrecao(1); }),
              "Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");
    // The corrections were turned into events before the limit of 20 was checked, so all 21 remain
    // in the event list after the refusal.
    ASSERT_EQ(nfe.EventoNFe().Evento().Count(), 21);
    const TInfEvento& ev = nfe.EventoNFe().Evento()[20].InfEvento;
    EXPECT_EQ(ev.tpEvento, teCCe);
    EXPECT_EQ(ev.nSeqEvento, 21);
    EXPECT_EQ(ev.detEvento.xCorrecao, "Correção do endereço do destinatário número 20");
}

}  // namespace

namespace {

TEST_F(BrioNFeTest, GravacaoDoDocumentoEDaColecao) {
    auto& arq = nfe.Configuracoes().Arquivos();
    NotaFiscal& n = Venda(4.00, false);
    // Saving a document never generated generates it first, under its key in the NF-e folder.
    ASSERT_TRUE(n.GravarXML());
    EXPECT_EQ(n.NomeArq, rtl::IncludeTrailingPathDelimiter(arq.PathSalvar()) + n.NumID() + "-nfe.xml");
    EXPECT_EQ(rtl::ReadFileBytes(n.NomeArq), n.XMLOriginal());
    EXPECT_EQ(n.XMLOriginal().find("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe"), 0u);
    EXPECT_TRUE(n.XMLAssinado().size() > 0);  // signs on demand

    std::stringstream s;
    EXPECT_TRUE(n.GravarStream(s));
    EXPECT_EQ(s.str(), n.XMLOriginal());
    TBrioNFe outro;
    // The stream is left ten bytes in, so loading succeeds only if it goes back to the beginning
    // before it reads.
    s.seekg(10);
    ASSERT_TRUE(outro.NotasFiscais().LoadFromStream(s));
    EXPECT_EQ(outro.NotasFiscais()[0].NumID(), n.NumID());

    // TXT files (a layout of 3.10 and below) carry no XML declaration; the collection's starts
    // with its count.
    NotaFiscal& t = Venda(3.10, false);
    // Must come before GerarXML: a number changed later would not be in the key, and with 42 this
    // sale would repeat the number of n.
    t.NFe().Ide.nNF = 50;
    t.GerarXML();  // the name comes from the key
    ASSERT_TRUE(t.GravarTXT({}, tmp.Path() + "txt"));
    const std::string txt = rtl::ReadFileBytes(tmp.Path() + "txt/" + t.NumID() + "-nfe.txt");
    EXPECT_EQ(txt.find("<?xml"), std::string::npos);
    EXPECT_NE(txt.find("|"), std::string::npos);
    ASSERT_TRUE(nfe.NotasFiscais().GravarTXT(tmp.Path() + "txt/todas.txt"));
    // The count is 2 because n and t are in this collection; the document loaded into outro is
    // not.
    EXPECT_EQ(rtl::ReadFileBytes(tmp.Path() + "txt/todas.txt").rfind("NOTA FISCAL|2\r\n", 0), 0u);

    // Signing without the QR code, and signing that saves nothing.
    nfe.Configuracoes().Geral().IncluirQRCodeXMLNFCe = false;
    arq.SalvarApenasNFeProcessadas = true;
    NotaFiscal& m = Venda(4.00, false);
    m.NFe().Ide.nNF = 77;
    m.Assinar();
    EXPECT_EQ(m.XMLAssinado().find("<infNFeSupl>"), std::string::npos);
    // Only authorised documents may reach the disk under the option set above, and this one is
    // signed but was never sent.
    EXPECT_FALSE(rtl::FileExists(rtl::IncludeTrailingPathDelimiter(arq.PathSalvar()) + m.NumID() + "-nfe.xml"));
    EXPECT_TRUE(m.VerificarAssinatura()) << m.ErroValidacao();
}

}  // namespace

namespace {

// A mail component that keeps what it was given.
class TMailAnotado : public TBrioDFeMail {
public:
    std::vector<std::string> Para, Arquivos, Nomes, Conteudos;
    std::string Assunto;
    // Run by Send when set; a test puts an exception in it to play a mail server that fails.
    std::function<void()> AoEnviar;
    // Recipients and attachments go, but the subject and AoEnviar stay, so a planned failure
    // survives a component that clears the mail before filling it.
    void Clear() override {
        Para.clear();
        Arquivos.clear();
        Nomes.clear();
        Conteudos.clear();
    }
    void AddAddress(const std::string& e) override { Para.push_back(e); }
    void AddCC(const std::string&) override {}
    void SetSubject(const std::string& a) override { Assunto = a; }
    void SetBody(const std::string&, const std::string&) override {}
    void ClearAttachments() override {}
    // Attachments given as bytes and those given by path are noted in separate lists, so a test
    // can tell how each one was handed over.
    void AddAttachment(const std::string& bytes, const std::string& nome) override {
        Conteudos.push_back(bytes);
        Nomes.push_back(nome);
    }
    void AddAttachmentFile(const std::string& arquivo) override { Arquivos.push_back(arquivo); }
    void Send() override {
        if (AoEnviar) AoEnviar();
    }
};

TEST_F(BrioNFeTest, EmailComXMLEPDF) {
    NotaFiscal& n = Venda(4.00, false);
    EXPECT_EQ(Mensagem([&] { n.EnviarEmail("cliente@exemplo.com.br", "NFC-e"); }), "Componente BrioMail não associado");
    TMailAnotado mail;
    TDANFEAnotado danfe;
    danfe.SetPathPDF("/pdf");
    nfe.SetMAIL(&mail);
    nfe.SetDANFE(&danfe);
    std::vector<TStatusBrioNFe> estados;
    nfe.OnStatusChange = [&](void*) { estados.push_back(nfe.Status()); };
    n.EnviarEmail("cliente@exemplo.com.br", "Sua NFC-e");
    EXPECT_EQ(mail.Para, std::vector<std::string>{"cliente@exemplo.com.br"});
    ASSERT_EQ(mail.Nomes, std::vector<std::string>{n.NumID() + "-nfe.xml"});
    EXPECT_EQ(mail.Conteudos[0], n.XMLOriginal());
    // The printer used here writes no PDF, so only the path is checked: the folder of SetPathPDF,
    // the key and the ending of the PDF.
    EXPECT_EQ(mail.Arquivos, std::vector<std::string>{"/pdf/" + n.NumID() + "-nfe.pdf"});
    EXPECT_EQ(estados, (std::vector<TStatusBrioNFe>{stNFeEmail, stIdle}));
    mail.AoEnviar = [] { throw rtl::Exception("servidor de correio fora do ar"); };
    EXPECT_EQ(Mensagem([&] { n.EnviarEmail("cliente@exemplo.com.br", "Sua NFC-e"); }), "servidor de correio fora do ar");
    // The failure reaches the caller, yet the status must be idle again, or the component would
    // stay marked as sending mail.
    EXPECT_EQ(nfe.Status(), stIdle);
    // The mail, the printer and the list of states are locals that end before nfe, which belongs
    // to the fixture, so the component must let go of them and of the callback first.
    nfe.SetDANFE(nullptr);
    nfe.SetMAIL(nullptr);
    nfe.OnStatusChange = nullptr;
}

}  // namespace
