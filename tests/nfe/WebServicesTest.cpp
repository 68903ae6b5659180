// The NF-e web services against a simulated state authority on a loopback HTTPS server
// that checks the client certificate, the schemas and the signatures: status, batch with
// receipt polling, consult, voiding, registry and events, their saved exchanges and their
// failures.
#include <gtest/gtest.h>

#include <filesystem>

#include "dfe/BrioDFeException.h"
#include "dfe/pcnAuxiliar.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/messages/pcnEnvEventoNFe.h"
#include "nfe/messages/pcnRetConsCad.h"
#include "nfe/messages/pcnRetConsReciNFe.h"
#include "nfe/services/NFeWebServices.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "sim/SefazSimulada.h"
#include "tests/nfe/NFeTestSupport.h"
#include "tests/nfe/SefazTestSupport.h"
#include "tests/support/TempDir.h"

using namespace nfe;
using namespace dfe;

namespace {

const char* const kSenha = nfetest::kSenhaCliente;

const nfetest::CredenciaisSefaz& Cred() { return nfetest::Credenciais(); }

std::string Schemas(const char* pacote) { return nfetest::SchemasNFe(pacote); }

// Turns the outcome of a call into text: the message of an rtl::Exception, or a fixed phrase when
// f returns normally, so that a missing exception shows up in the comparison. Exceptions outside
// rtl::Exception pass through and fail the test. Where the result is dropped, a failure of the
// call is being tolerated.
template <class F>
std::string Mensagem(F f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "(nenhuma exceção)";
}

bool Contem(const std::string& s, const std::string& sub) { return s.find(sub) != std::string::npos; }

// Pairs one simulated authority with one client per test. The order of the members matters: nfe is
// declared last and so destroyed first, while the server and the temporary directory it was set up
// with still exist.
class WebServices : public ::testing::Test {
protected:
    void SetUp() override {
        // The server starts first because the table loaded last carries its address.
        sefaz.Iniciar();
        nfetest::ConfigurarCliente(nfe, tmp);
        UsarTabela(sefaz.Url());
    }

    // A services table of our own that sends every service of SP to `url`.
    void UsarTabela(const std::string& url, const std::string& extra = {}) {
        // A non-empty extra is the whole table, not an addition to the usual one, and url is then
        // ignored.
        if (!extra.empty()) return nfetest::CarregarTabela(nfe, tmp, extra);
        nfetest::UsarTabela(nfe, tmp, url, {"NFCe_SP_H", "NFe_SP_H"},
                            {"NfeStatusServico_3.10", "NfeAutorizacao_3.10", "NFeRetAutorizacao_3.10",
                             "NfeConsultaProtocolo_3.10", "NfeInutilizacao_3.10", "NfeConsultaCadastro_3.10",
                             "RecepcaoEvento_1.00"});
    }

    // The numbers go in before Assinar because the access key contains them and the signature
    // covers them; changing them afterwards would break both. The reference points into the
    // client's list, so it must not be used after NotasFiscais().Clear().
    NotaFiscal& NovaNota(int nNF = 42, int cNF = 12345678) {
        NotaFiscal& n = nfe.NotasFiscais().Add();
        nfetest::PreencherNFCe(n.NFe());
        n.NFe().Ide.nNF = nNF;
        n.NFe().Ide.cNF = cNF;
        n.Assinar();
        n.GravarXML();
        return n;
    }

    // With Processando at 0 the first receipt query already brings the result, which saves a wait.
    // Both this and the 1000 ms interval stay set for the rest of the test. The check is an EXPECT
    // because gtest's ASSERT macros need a function that returns void.
    NotaFiscal& Autorizada() {
        NotaFiscal& n = NovaNota();
        sefaz.Processando = 0;
        nfe.Configuracoes().WebServices().SetIntervaloTentativas(1000);
        EXPECT_TRUE(nfe.WebServices().Envia(1));
        return n;
    }

    // Adds the event to the client's list without sending it and returns it for later checks.
    // detEvento.nProt is left empty, since EnviarEvento takes it from the loaded document.
    TInfEvento& Cancelamento(const NotaFiscal& n) {
        TInfEvento& ev = nfe.EventoNFe().Evento().Add().InfEvento;
        ev.chNFe = const_cast<NotaFiscal&>(n).NumID();
        ev.CNPJ = "58716523000119";
        ev.dhEvento = rtl::Now();
        ev.tpEvento = teCancelamento;
        ev.detEvento.xJust = "Cliente desistiu da compra no caixa";
        return ev;
    }

    std::vector<std::string> Salvos() const {
        std::vector<std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(tmp.Path() + "docs"))
            if (e.is_regular_file()) r.push_back(e.path().filename());
        // A directory iterator promises no order, so the names are sorted. Subfolders are not
        // entered.
        std::sort(r.begin(), r.end());
        return r;
    }

    // Counts the requests the authority logged with this root element; each comparison adds 1 or
    // 0.
    int Vezes(const std::string& raiz) const {
        int n = 0;
        for (const auto& e : sefaz.Log()) n += e.Raiz == raiz;
        return n;
    }

    testsupport::TempDir tmp;
    // Two schema folders joined by ";" let the authority check both layouts: PL_008i2 has the 3.10
    // batch but no event schemas, which come with PL_009_V4.
    sim::TSefazSimulada sefaz{Cred().servidor, Cred().ac.CertificadoPem,
                              Schemas("PL_008i2") + ";" + Schemas("PL_009_V4")};
    TBrioNFe nfe;
};

// The NFC-e pages of each state in the built-in table: the scheme and the path (the host is the
// authority's own and is not checked); an empty path is an address of the host alone.
TEST(TabelaDeServicos, NFCePagesHaveTheirSchemeAndPath) {
    TBrioNFe c;
    // No such file exists, so the client falls back on the table built into the program, which is
    // what is under test here.
    c.Configuracoes().Arquivos().SetIniServicos("/nao/existe.ini");
    const struct {
        const char* uf;
        TpcnTipoAmbiente amb;
        const char* chave;
        const char* esquema;
        const char* caminho;
    } casos[] = {
        {"AC", taProducao, "URL-ConsultaNFCe", "http", "/nfce/"},
        {"AL", taHomologacao, "URL-ConsultaNFCe", "http", "/consultaNFCe.htm"},
        {"AP", taProducao, "URL-ConsultaNFCe", "https", "/sate/seg/SEGf_AcessarFuncao.jsp?cdFuncao=FIS_1261"},
        {"AP", taHomologacao, "URL-ConsultaNFCe", "https", "/sate1/seg/SEGf_AcessarFuncao.jsp?cdFuncao=FIS_1261"},
        {"AM", taProducao, "URL-ConsultaNFCe", "http", "/nfceweb/formConsulta.do"},
        {"BA", taHomologacao, "URL-ConsultaNFCe", "http", "/servicos/nfce/default.aspx"},
        {"CE", taHomologacao, "URL-ConsultaNFCe", "http", "/pages/consultaChaveAcesso.jsf"},
        {"DF", taProducao, "URL-ConsultaNFCe", "http", "/nfce"},
        {"ES", taHomologacao, "URL-ConsultaNFCe", "http", "/ConsultaNFCe"},
        {"GO", taProducao, "URL-QRCode", "http", "/nfeweb/sites/nfce/danfeNFCe"},
        {"GO", taHomologacao, "URL-QRCode", "http", "/nfeweb/sites/nfce/danfeNFCe"},
        {"GO", taHomologacao, "URL-ConsultaNFCe", "http", "/nfeweb/jsp/ConsultaDANFENFCe.jsf"},
        {"MA", taProducao, "URL-ConsultaNFCe", "http", "/portal/consultaNFe.do"},
        {"MS", taProducao, "URL-ConsultaNFCe", "http", "/nfce"},
        {"MT", taHomologacao, "URL-ConsultaNFCe", "http", "/nfce/consultanfce"},
        {"PA", taProducao, "URL-ConsultaNFCe", "https", "/portal/view/consultas/nfce/consultanfce.seam"},
        {"PA", taHomologacao, "URL-ConsultaNFCe", "https", "/portal-homologacao/view/consultas/nfce/consultanfce.seam"},
        {"PB", taProducao, "URL-ConsultaNFCe", "http", "/nfce"},
        {"PB", taHomologacao, "URL-ConsultaNFCe", "http", "/nfcehom"},
        {"PE", taProducao, "URL-ConsultaNFCe", "http", "/nfce-web/consultarNFCe"},
        {"PR", taProducao, "URL-ConsultaNFCe", "http", "/"},
        {"RJ", taHomologacao, "URL-ConsultaNFCe", "http", "/consulta"},
        {"RN", taProducao, "URL-ConsultaNFCe", "http", "/portalDFE/NFCe/ConsultaNFCe.aspx"},
        {"RO", taProducao, "URL-ConsultaNFCe", "http", ""},
        {"RO", taHomologacao, "URL-ConsultaNFCe", "http", "/consultaAmbHomologacao.jsp"},
        {"RS", taProducao, "URL-ConsultaNFCe", "https", "/NFE/NFE-NFC.aspx"},
        {"RS", taProducao, "URL-QRCode", "https", "/NFCE/NFCE-COM.aspx"},
        {"RR", taProducao, "URL-ConsultaNFCe", "https", "/nfce/servlet/wp_consulta_nfce"},
        {"RR", taHomologacao, "URL-ConsultaNFCe", "http", "/nfce/servlet/wp_consulta_nfce"},
        {"SP", taProducao, "URL-ConsultaNFCe", "https", "/NFCeConsultaPublica/Paginas/ConsultaPublica.aspx"},
        {"SP", taHomologacao, "URL-ConsultaNFCe", "https", "/NFCeConsultaPublica/Paginas/ConsultaPublica.aspx"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(std::string(k.uf) + (k.amb == taProducao ? " P " : " H ") + k.chave);
        // The page keys are asked for with version 0, as they carry no layout version.
        const std::string url = c.LerURLDeParams("NFCe", k.uf, k.amb, k.chave, 0);
        const size_t sep = url.find("://");
        ASSERT_NE(sep, std::string::npos) << url;
        EXPECT_EQ(url.substr(0, sep), k.esquema);
        const size_t barra = url.find('/', sep + 3);
        EXPECT_EQ(barra == std::string::npos ? std::string() : url.substr(barra), k.caminho);
        EXPECT_GT(barra == std::string::npos ? url.size() : barra, sep + 3);  // a host
    }
}

TEST(TabelaDeServicos, BuiltInTableHoldsTheSectionsRedirectionsAndPages) {
    TBrioNFe c;
    c.Configuracoes().Arquivos().SetIniServicos("/nao/existe.ini");
    c.Configuracoes().Arquivos().SetPathSchemas(Schemas("PL_008i2"));
    const std::string texto = LerRecurso("BrioNFeServicos");
    int secoes = 0;
    // Counts "[" at the start of a line. A section on the very first line would be missed, but the
    // text opens with a title, as checked further down.
    for (size_t p = texto.find("\r\n["); p != std::string::npos; p = texto.find("\r\n[", p + 1)) ++secoes;
    EXPECT_EQ(122, secoes);
    // by name, any case; NFC-e of SP in homologation
    EXPECT_EQ("https://homologacao.nfce.fazenda.sp.gov.br/ws/nferetautorizacao.asmx",
              c.LerURLDeParams("NFCe", "SP", taHomologacao, "NfeRetAutorizacao", 3.10));
    // through "Usar": NF-e of RJ is served by SVRS
    EXPECT_EQ("https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico2.asmx",
              c.LerURLDeParams("NFe", "RJ", taProducao, "NfeStatusServico", 3.10));
    // the version scan: NF-e of SP has the registry of version 2.00 only
    double v = 3.10;
    std::string url;
    // v goes both ways: it brings in the highest layout wanted and takes back the one found, here
    // 3.10 in and 2.00 out. It has to be set again before the next call, or that search would
    // start from the earlier result.
    c.TBrioDFe::LerServicoDeParams("NFe", "SP", taProducao, "NfeConsultaCadastro", v, url);
    EXPECT_EQ("https://nfe.fazenda.sp.gov.br/ws/cadconsultacadastro2.asmx", url);
    EXPECT_DOUBLE_EQ(2.0, v);
    // redirected: NF-e of AC is served by SVRS; a later version finds the 3.10 address, an earlier none
    EXPECT_EQ(c.LerURLDeParams("NFe", "SVRS", taProducao, "NfeAutorizacao", 3.10),
              c.LerURLDeParams("NFe", "AC", taProducao, "NfeAutorizacao", 3.10));
    v = 4.00;
    c.TBrioDFe::LerServicoDeParams("NFe", "SP", taProducao, "NfeStatusServico", v, url);
    EXPECT_EQ("https://nfe.fazenda.sp.gov.br/ws/nfestatusservico2.asmx", url);
    EXPECT_DOUBLE_EQ(3.10, v);
    v = 1.00;
    c.TBrioDFe::LerServicoDeParams("NFe", "SP", taProducao, "NfeStatusServico", v, url);
    // Nothing at or below 1.00 exists, so url is emptied rather than left with the address of the
    // call before, and v becomes 0.
    EXPECT_TRUE(url.empty());
    EXPECT_DOUBLE_EQ(0, v);
    // The section name is made of model, state and the letter of the environment. A missing
    // section raises an exception, whereas a missing key in an existing section gives an empty
    // address, as for MG below.
    EXPECT_EQ("Sessão \"NFe_XX_P\", não encontrada no arquivo \"BrioNFeServicos\"",
              Mensagem([&] { c.LerURLDeParams("NFe", "XX", taProducao, "NfeStatusServico", 3.10); }));
    // the pages of a state that redirects its services
    EXPECT_FALSE(c.LerURLDeParams("NFCe", "BA", taProducao, "URL-QRCode", 0).empty());
    EXPECT_FALSE(c.LerURLDeParams("NFCe", "SE", taProducao, "URL-QRCode", 0).empty());
    EXPECT_TRUE(c.LerURLDeParams("NFCe", "SE", taProducao, "URL-ConsultaNFCe", 0).empty());
    // no NFC-e service for MG; no SVC section for NFC-e
    EXPECT_TRUE(c.LerURLDeParams("NFCe", "MG", taProducao, "NfeAutorizacao", 3.10).empty());
    EXPECT_EQ("Sessão \"NFCe_SVC-RS_P\", não encontrada no arquivo \"BrioNFeServicos\"",
              Mensagem([&] { c.LerURLDeParams("NFCe", "SVC-RS", taProducao, "NfeAutorizacao", 3.10); }));
    // every line of the table, the keys that have no service asking for them included
    size_t fins = 0;
    // Moves on by 2 to step over the pair just counted. Adding or removing a line of the table
    // means changing this count, and a new section also changes the 122 above.
    for (size_t p = texto.find("\r\n"); p != std::string::npos; p = texto.find("\r\n", p + 2)) ++fins;
    EXPECT_EQ(887u, fins);
    EXPECT_TRUE(rtl::StartsText(";;;;;;;;;;;;;; ENDERECOS DA NFe ;;;;;;;;;;;;;;;;\r\n", texto));
    EXPECT_TRUE(Contem(texto, "\r\n;;;;;;;;;;;;;; ENDERECOS DA NFCe ;;;;;;;;;;;;;;;;\r\n"));
    // the registry of MA in homologation is written with version 2.0: the scan finds it
    v = 3.10;
    c.TBrioDFe::LerServicoDeParams("NFe", "MA", taHomologacao, "NfeConsultaCadastro", v, url);
    EXPECT_TRUE(rtl::StartsText("https://", url)) << url;
    EXPECT_DOUBLE_EQ(2.0, v);
    v = 3.10;
    c.TBrioDFe::LerServicoDeParams("NFe", "MA", taProducao, "NfeConsultaCadastro", v, url);
    EXPECT_TRUE(rtl::StartsText("https://", url)) << url;
    EXPECT_DOUBLE_EQ(2.0, v);
    struct Endereco {
        const char* modelo;
        const char* uf;
        TpcnTipoAmbiente amb;
        const char* servico;
        double versao;
        const char* inicio;  // the address begins so
    };
    const Endereco enderecos[] = {
        {"NFe", "SVRS", taProducao, "NfeConsultaCadastro", 2.00, "https://cad.svrs.rs.gov.br/"},
        {"NFe", "ES", taHomologacao, "NfeConsultaCadastro", 2.00, "https://cad-homologacao.svrs.rs.gov.br/"},
        {"NFe", "RJ", taProducao, "NfeConsultaCadastro", 2.00, "https://cad.svrs.rs.gov.br/"},
        {"NFe", "SP", taProducao, "NfeRecepcao", 2.00, "https://nfe.fazenda.sp.gov.br/ws/nferecepcao2.asmx"},
        {"NFe", "SVC-AN", taHomologacao, "NfeRetRecepcao", 2.00, "https://"},
        {"NFe", "BA", taProducao, "NfeRetRecepcao", 2.00, "https://nfe.sefaz.ba.gov.br/"},
        {"NFCe", "AM", taProducao, "NfeRecepcao", 3.10, "https://nfce.sefaz.am.gov.br/"},
        {"NFCe", "MS", taProducao, "NfeAutorizacao", 3.10, "https://nfce.sefaz.ms.gov.br/"},
        {"NFCe", "MS", taHomologacao, "RecepcaoEvento", 1.00, "https://hom.nfce.sefaz.ms.gov.br/"},
        {"NFCe", "PE", taProducao, "NfeAutorizacao", 3.10, "https://nfce.sefaz.pe.gov.br/"},
        {"NFCe", "PE", taHomologacao, "NfeCancelamento", 3.10, "https://nfcehomolog.sefaz.pe.gov.br/"},
        {"NFCe", "PE", taProducao, "NfeConsultaNF", 3.10, "https://nfce.sefaz.pe.gov.br/"},
        {"NFCe", "PE", taProducao, "RecepcaoEvento", 3.10, "https://nfce.sefaz.pe.gov.br/"},
        {"NFCe", "PI", taProducao, "URL-QRCode", 0, "http://www.sefaz.pi.gov.br/nfceweb/consultarNFCe.jsf"},
        {"NFCe", "RR", taProducao, "URL-QRCode", 0, "https://www.sefaz.rr.gov.br/nfce/servlet/qrcode"},
        {"NFCe", "RR", taHomologacao, "URL-QRCode", 0, "http://"},
        {"NFCe", "MS", taProducao, "URL-QRCode", 0, "http://www.dfe.ms.gov.br/nfce/qrcode"},
    };
    for (const auto& e : enderecos) {
        const std::string u = c.LerURLDeParams(e.modelo, e.uf, e.amb, e.servico, e.versao);
        EXPECT_TRUE(rtl::StartsText(e.inicio, u)) << e.modelo << " " << e.uf << " " << e.servico << ": " << u;
    }
    // the consult of PE's NFC-e is the key no service asks for
    EXPECT_TRUE(c.LerURLDeParams("NFCe", "PE", taProducao, "NfeConsultaProtocolo", 3.10).empty());
    // every address of the table is HTTPS, except the NFC-e pages
    rtl::TStringList linhas;
    linhas.SetText(texto);
    for (const auto& l : linhas.Items()) {
        // Lines without "=", such as titles and section names, are passed over, and so are the
        // Usar lines, whose value names another section instead of an address.
        if (l.find('=') != std::string::npos && !rtl::StartsText("Usar=", l) && !rtl::StartsText("URL-", l)) {
            EXPECT_TRUE(Contem(l, "=https://")) << l;
        }
    }
}

TEST_F(WebServices, StatusAnswered107GivesTheSummaryAndAdjustsTheWait) {
    auto& ws = nfe.Configuracoes().WebServices();
    ws.AjustaAguardaConsultaRet = true;
    sefaz.TMed = 3;
    std::vector<std::string> log;
    // Both callbacks hold references to locals of this test, while nfe belongs to the fixture, so
    // they serve only calls made inside this body.
    nfe.OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };
    std::vector<TStatusBrioNFe> estados;
    nfe.OnStatusChange = [&](void*) { estados.push_back(nfe.Status()); };
    TNFeStatusServico& st = nfe.WebServices().StatusServico();
    ASSERT_TRUE(st.Executar());
    EXPECT_EQ(107, st.cStat);
    // The tMed of the reply is in seconds and the setting in milliseconds: 3 becomes 3000.
    EXPECT_EQ(3000u, ws.AguardarConsultaRet);
    EXPECT_EQ("Servico em Operacao\r\n", st.Msg());
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(rtl::StartsText("Versão Layout: 3.10 \r\nAmbiente: 2\r\nVersão Aplicativo: SIMSEFAZ_1.0 \r\n"
                                "Status Código: 107\r\nStatus Descrição: Servico em Operacao\r\nUF: SP\r\nRecebimento: ",
                                log.back()))
        << log.back();
    // Two changes are expected, into the service's state and back to idle; a further or a missing
    // notification fails the comparison.
    EXPECT_EQ((std::vector<TStatusBrioNFe>{stNFeStatusServico, stIdle}), estados);
    const auto e = sefaz.Log().at(0);
    EXPECT_EQ("NfeStatusServico2", e.Servico);
    EXPECT_EQ("<cUF>35</cUF><versaoDados>3.10</versaoDados>", e.Cabecalho);
    // off: the setting is left alone
    ws.AjustaAguardaConsultaRet = false;
    sefaz.TMed = 7;
    ASSERT_TRUE(st.Executar());
    // Had the adjustment still been on, the 7 of the second reply would have made this 7000.
    EXPECT_EQ(3000u, ws.AguardarConsultaRet);
}

TEST_F(WebServices, AuthorisesAnNFCeWithReceiptPollingAndSavesTheExchanges) {
    nfe.Configuracoes().WebServices().Salvar = true;
    NotaFiscal& n = NovaNota();
    // Without the synchronous flag the batch is answered with 103 and a receipt. The client then
    // queries the receipt by itself, getting 105 and then 104, before Envia returns; that is why
    // one call leaves three entries in the authority's log.
    ASSERT_TRUE(nfe.WebServices().Envia(12));

    TNFeRetRecepcao& ret = nfe.WebServices().Retorno();
    const std::string nRec = nfe.WebServices().Enviar().Recibo();
    EXPECT_EQ(15u, nRec.size());
    EXPECT_EQ(2, ret.Tentativas());  // 105, then 104
    EXPECT_TRUE(n.Confirmada());
    EXPECT_EQ(100, n.NFe().procNFe.cStat);
    EXPECT_EQ(sefaz.Protocolo(n.NumID()), n.NFe().procNFe.nProt);
    // The protocol repeats the digest of the signature, which ties the authorisation to this very
    // content and not just to the key.
    EXPECT_EQ(n.NFe().signature.DigestValue, n.NFe().procNFe.digVal);
    EXPECT_EQ(n.NumID(), ret.ChaveNFe);
    EXPECT_EQ(ret.Protocolo, n.NFe().procNFe.nProt);
    // The file written by NovaNota held the signed document alone; after the authorisation the
    // same name holds it wrapped together with its protocol.
    const std::string arquivo = rtl::ReadFileBytes(n.NomeArq);
    EXPECT_TRUE(Contem(arquivo, "<nfeProc")) << arquivo.substr(0, 200);
    std::string erro;
    EXPECT_TRUE(nfetest::ValidarSchema(arquivo, "procNFe_v3.10.xsd", erro)) << erro;

    const auto s = Salvos();
    // Sending is saved under the batch number and the queries under the receipt number. Each
    // message is there twice, bare and in its SOAP envelope.
    for (const std::string& nome : {std::string("12-env-lot.xml"), std::string("12-env-lot-soap.xml"),
                                    std::string("12-rec.xml"), std::string("12-rec-soap.xml"), nRec + "-ped-rec.xml",
                                    nRec + "-ped-rec-soap.xml", nRec + "-pro-rec.xml", nRec + "-pro-rec-soap.xml"})
        EXPECT_NE(s.end(), std::find(s.begin(), s.end(), nome)) << nome;

    const auto log = sefaz.Log();
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ("enviNFe", log[0].Raiz);
    EXPECT_EQ("NfeAutorizacao", log[0].Servico);
    EXPECT_EQ("12", log[0].idLote);
    EXPECT_EQ("0", log[0].indSinc);
    EXPECT_EQ("<cUF>35</cUF><versaoDados>3.10</versaoDados>", log[0].Cabecalho);
    EXPECT_EQ(103, log[0].cStat);
    EXPECT_EQ(105, log[1].cStat);
    EXPECT_EQ(104, log[2].cStat);
    EXPECT_EQ(stIdle, nfe.Status());

    // the single query of a receipt reads the result and leaves the documents alone
    n.NFe().procNFe.xMotivo = "intocado";
    TNFeRecibo& rec = nfe.WebServices().Recibo();
    rec.Recibo = nRec;
    ASSERT_TRUE(rec.Executar());
    EXPECT_EQ(104, rec.cStat);
    ASSERT_EQ(1, rec.NFeRetorno().ProtNFe().Count());
    EXPECT_EQ(n.NumID(), rec.NFeRetorno().ProtNFe()[0].chNFe);
    EXPECT_EQ("intocado", n.NFe().procNFe.xMotivo);
}

TEST_F(WebServices, SynchronousBatchTakesTheProtocolOfItsOwnDocument) {
    NotaFiscal& n = NovaNota();
    // The flag goes out as indSinc 1 and the protocol comes back in the reply itself, so there is
    // no receipt to query.
    ASSERT_TRUE(nfe.WebServices().Envia("7", true));
    EXPECT_TRUE(n.Confirmada());
    EXPECT_TRUE(Contem(n.XMLOriginal(), "<nfeProc"));
    EXPECT_EQ(1, Vezes("enviNFe"));
    EXPECT_EQ(0, Vezes("consReciNFe"));
    EXPECT_EQ("1", sefaz.Log().at(0).indSinc);
}

TEST_F(WebServices, AProtocolOfAnotherKeyIsNoSuccess) {
    NotaFiscal& n = NovaNota();
    // The authority now answers with an authorised protocol for a key that was not sent. The
    // client finds no protocol for its own document and raises an exception, whose text is the
    // reason in the reply, although that reads like a success.
    sefaz.ChaveTrocada = "35170358716523000119650010000009991123456785";
    EXPECT_EQ("Autorizado o uso da NF-e", Mensagem([&] { nfe.WebServices().Envia("8", true); }));
    EXPECT_FALSE(n.Confirmada());
    EXPECT_FALSE(Contem(n.XMLOriginal(), "<nfeProc"));

    nfe.NotasFiscais().Clear();
    // Another number, because the authority has already registered 42 and would answer a repeat as
    // a duplicate.
    NotaFiscal& m = NovaNota(45);
    sefaz.Processando = 0;
    // Through the receipt the outcome is the list of documents not confirmed. No protocol matched
    // number 45, so nothing follows its arrow.
    EXPECT_EQ("Nota(s) não confirmadas:\r\n45->\r\n", Mensagem([&] { nfe.WebServices().Envia(9); }));
    EXPECT_FALSE(m.Confirmada());
}

TEST_F(WebServices, Layout400SendsNoSoapHeader) {
    nfe.Configuracoes().Geral().VersaoDF = ve400;
    TNFeStatusServico& st = nfe.WebServices().StatusServico();
    ASSERT_TRUE(st.Executar()) << st.Msg();
    EXPECT_EQ("4.00", st.versao);
    // In layout 3.10 the header carries cUF and versaoDados; here it must be missing from the
    // request as received and from the envelope as built.
    EXPECT_EQ("", sefaz.Log().at(0).Cabecalho);
    EXPECT_FALSE(Contem(st.EnvelopeSoap(), "Header"));
}

TEST_F(WebServices, StatusOfTheVirtualAuthorityCorrectsAReceptionTimeAnHourOff) {
    // The path now contains the host name of the virtual authority, so the address can be
    // recognised as its own while the request still reaches the local server.
    UsarTabela(sefaz.Url() + "/svrs.rs.gov.br");  // the address names the authority's host
    // the till's clock in Brasília, as the authority's
    rtl::SetClock([] { return rtl::UnixToDateTime(static_cast<int64_t>(std::time(nullptr)) - 3 * 3600); });
    // The clock is global to the program. The destructor restores it even when an ASSERT leaves
    // the test early; otherwise the tests that follow would run three hours off.
    struct Relogio {
        ~Relogio() { rtl::SetClock(nullptr); }
    } relogio;
    TNFeStatusServico& st = nfe.WebServices().StatusServico();
    sefaz.DesvioRelogioMin = 120;
    ASSERT_TRUE(st.Executar());
    // A second service object, so that its reading without deviation can be held against the one
    // in st.
    TNFeStatusServico copia(&nfe);
    const double umaHora = 1.0 / 24;
    sefaz.DesvioRelogioMin = 0;
    ASSERT_TRUE(copia.Executar());
    // Dates are counted in days, so 1.0 / 24 is an hour and 2.0 / 86400 is two seconds, the
    // allowance for the time that passes between the calls.
    EXPECT_NEAR(copia.dhRecbto - umaHora, st.dhRecbto, 2.0 / 86400);
    sefaz.DesvioRelogioMin = 30;  // within 50 minutes: kept
    ASSERT_TRUE(st.Executar());
    EXPECT_NEAR(copia.dhRecbto, st.dhRecbto, 2.0 / 86400);
}

TEST_F(WebServices, BatchOfMoreThan500KbytesIsNotSent) {
    NovaNota();
    TNFeRecepcao& env = nfe.WebServices().Enviar();
    // Sent only to measure: its outcome does not matter, but it leaves in DadosMsg the size of the
    // message with a batch number of one character.
    Mensagem([&] { nfe.WebServices().Envia("1", true); });
    const size_t base = env.DadosMsg().size();
    const int enviados = sefaz.Requisicoes();
    // the batch number is sent as given: padding it sizes the message
    const std::string lote = "1" + std::string(512000 - base, ' ');
    Mensagem([&] { nfe.WebServices().Envia(lote, true); });
    EXPECT_EQ(512000u, env.DadosMsg().size());
    // The limit itself is still allowed and goes out as one more request. One space further,
    // 512001 bytes, is refused before sending, so the count below stays the same.
    EXPECT_EQ(enviados + 1, sefaz.Requisicoes());
    EXPECT_EQ("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 500 Kbytes",
              Mensagem([&] { nfe.WebServices().Envia(lote + " ", true); }));
    EXPECT_EQ(enviados + 1, sefaz.Requisicoes());
}

TEST_F(WebServices, ReceiptAlwaysInProcessingIsAskedSixTimesAndFails) {
    NovaNota();
    // With -1 the authority keeps answering 105 and the result does not come.
    sefaz.Processando = -1;
    nfe.Configuracoes().WebServices().SetTentativas(5);
    nfe.Configuracoes().WebServices().SetIntervaloTentativas(200);  // counts as 1000
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ("Lote em processamento", Mensagem([&] { nfe.WebServices().Envia(3); }));
    // Five attempts on top of the first query make six queries with five pauses between them. At
    // 1000 ms each, the value the 200 is raised to, they take at least 5000 ms. The steady clock
    // is used because adjustments of the system time do not move it.
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(5000));
    EXPECT_EQ(6, Vezes("consReciNFe"));
    EXPECT_EQ(6, nfe.WebServices().Retorno().Tentativas());
    EXPECT_FALSE(nfe.NotasFiscais()[0].Confirmada());
    EXPECT_EQ(stIdle, nfe.Status());
}

TEST_F(WebServices, ProcessedBatchListsTheDocumentsNotConfirmed) {
    Autorizada();  // number 42
    nfe.NotasFiscais().Clear();
    NotaFiscal& b = NovaNota(43);
    // The other cNF changes the access key while the number stays 42, which the authority answers
    // with 539 instead of the 204 it gives for an identical document.
    NotaFiscal& c = NovaNota(42, 87654321);  // the same number under another key
    // One confirmed document is enough here for Envia to return true, so a caller must look at
    // each document or at Retorno().Msg(). In the batch further down none is confirmed and the
    // same kind of list arrives as an exception.
    ASSERT_TRUE(nfe.WebServices().Envia(13));
    EXPECT_TRUE(b.Confirmada());
    EXPECT_FALSE(c.Confirmada());
    EXPECT_EQ(539, c.NFe().procNFe.cStat);
    EXPECT_EQ("Nota(s) não confirmadas:\r\n42->" + c.Msg() + "\r\n", nfe.WebServices().Retorno().Msg());
    EXPECT_TRUE(rtl::StartsText("Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso", c.Msg()));
    EXPECT_FALSE(Contem(c.XMLOriginal(), "<nfeProc"));
    // the same document again: 204
    nfe.NotasFiscais().Clear();
    NotaFiscal& d = NovaNota(43);
    EXPECT_TRUE(rtl::StartsText("Nota(s) não confirmadas:\r\n43->Rejeicao: Duplicidade de NF-e",
                                Mensagem([&] { nfe.WebServices().Envia(14); })));
    EXPECT_EQ(204, d.NFe().procNFe.cStat);
}

TEST_F(WebServices, ProtocolWithAnotherDigestIsNotThisDocumentsAuthorisation) {
    NotaFiscal& n = NovaNota();
    // The key in the reply is right and the digest is not. The exception names the document, which
    // stays unconfirmed, and its file on disk stays without a protocol.
    sefaz.DigValTrocado = true;
    sefaz.Processando = 0;
    EXPECT_EQ("DigestValue do documento " + n.NumID() + " não confere.", Mensagem([&] { nfe.WebServices().Envia(5); }));
    EXPECT_FALSE(n.Confirmada());
    EXPECT_FALSE(Contem(rtl::ReadFileBytes(n.NomeArq), "<nfeProc"));
    EXPECT_EQ(stIdle, nfe.Status());

    // with the check off the foreign protocol is stored as this sale's authorisation
    nfe.Configuracoes().Geral().ValidarDigest = false;
    nfe.NotasFiscais().Clear();
    // The number is new because the authority has 42 on record from the first batch, even though
    // the client refused that reply.
    NotaFiscal& m = NovaNota(44);
    ASSERT_TRUE(nfe.WebServices().Envia(6));
    EXPECT_TRUE(m.Confirmada());
    EXPECT_NE(m.NFe().signature.DigestValue, m.NFe().procNFe.digVal);
}

TEST_F(WebServices, CancelsAnAuthorisedNFCeOnceAndReportsTheDuplicate) {
    NotaFiscal& n = Autorizada();
    TInfEvento& ev = Cancelamento(n);
    ASSERT_TRUE(nfe.EnviarEvento(1));
    EXPECT_EQ("ID110111" + n.NumID() + "01", ev.id);
    // The parts are "ID" (2), the event type (6), the key (44) and the sequence 01 (2), together
    // 54.
    EXPECT_EQ(54u, ev.id.size());
    const TRetInfEvento& ret = nfe.EventoNFe().Evento()[0].RetInfEvento;
    EXPECT_EQ(128, nfe.WebServices().EnvEvento().cStat);
    EXPECT_EQ(135, ret.cStat);
    EXPECT_EQ(n.NFe().procNFe.nProt, ev.detEvento.nProt);  // taken from the loaded document
    EXPECT_TRUE(rtl::EndsText(rtl::OnlyNumber(ev.id) + "-procEventoNFe.xml", ret.NomeArquivo)) << ret.NomeArquivo;
    const std::string proc = rtl::ReadFileBytes(ret.NomeArquivo);
    std::string erro;
    EXPECT_TRUE(nfetest::ValidarSchema(proc, "../PL_009_V4/procEventoCancNFe_v1.00.xsd", erro)) << erro;
    EXPECT_TRUE(nfetest::VerificarAssinatura(proc));
    // The file may hold text before the element, so it is cut at the opening tag before it is
    // compared with the reply kept in memory.
    EXPECT_EQ(proc.substr(proc.find("<procEventoNFe")), ret.XML);
    EXPECT_TRUE(rtl::FileExists(tmp.Path() + "docs/1-ped-eve.xml"));

    // the batch is checked against its schema before it goes: without the file, nothing is sent
    const int antes = sefaz.Requisicoes();
    TBrioNFe semSchemas;
    semSchemas.Configuracoes().Assign(nfe.Configuracoes());
    semSchemas.Configuracoes().Arquivos().SetPathSchemas(Schemas("PL_008i2"));  // no event schemas there
    // Assign copies the configuration, but the CA file belongs to the SSL object and has to be
    // carried over separately.
    semSchemas.SSL().ArquivoCA = nfe.SSL().ArquivoCA;
    semSchemas.EventoNFe().Evento().Add().InfEvento = ev;
    EXPECT_EQ("Arquivo de Schema não especificado", Mensagem([&] { semSchemas.EnviarEvento(9); }));
    EXPECT_EQ(antes, sefaz.Requisicoes());

    // Wiped so that the 573 read below can only come from the second sending and not be confused
    // with the earlier 135. A refused event leaves no saved XML behind.
    nfe.EventoNFe().Evento()[0].RetInfEvento = TRetInfEvento();
    ASSERT_TRUE(nfe.EnviarEvento(2));
    EXPECT_EQ(573, nfe.EventoNFe().Evento()[0].RetInfEvento.cStat);
    EXPECT_EQ("Rejeicao: Duplicidade de evento", nfe.EventoNFe().Evento()[0].RetInfEvento.xMotivo);
    EXPECT_TRUE(nfe.EventoNFe().Evento()[0].RetInfEvento.XML.empty());
}

TEST_F(WebServices, CancellationOfADocumentWithoutItsProtocolAsksTheAuthorityFirst) {
    const NotaFiscal& autorizada = Autorizada();
    TBrioNFe outro;
    outro.Configuracoes().Assign(nfe.Configuracoes());
    outro.SSL().ArquivoCA = nfe.SSL().ArquivoCA;
    NotaFiscal& n = outro.NotasFiscais().Add();
    ASSERT_TRUE(n.LerXML(const_cast<NotaFiscal&>(autorizada).XMLAssinado()));
    n.NFe().procNFe.nProt.clear();  // the authorisation's result was lost
    n.NFe().procNFe.cStat = 0;
    // Key, CNPJ and protocol are left empty. EnviarEvento takes the first two from the loaded
    // document and, as that has no protocol either, consults the authority for the third before it
    // sends the event.
    TInfEvento& ev = outro.EventoNFe().Evento().Add().InfEvento;
    ev.dhEvento = rtl::Now();
    ev.tpEvento = teCancelamento;
    ev.detEvento.xJust = "Cliente desistiu da compra no caixa";
    ASSERT_TRUE(outro.EnviarEvento(8));
    EXPECT_EQ(n.NumID(), ev.chNFe);                     // the key and the author from the document
    EXPECT_EQ("58716523000119", ev.CNPJ);
    EXPECT_EQ(sefaz.Protocolo(n.NumID()), ev.detEvento.nProt);  // the protocol from the consult
    EXPECT_EQ(1, Vezes("consSitNFe"));
    EXPECT_EQ(135, outro.EventoNFe().Evento()[0].RetInfEvento.cStat);

    TInfEvento& alheio = outro.EventoNFe().Evento().Add().InfEvento;
    // The key is valid but belongs to a document that this client has not loaded, so the batch is
    // refused.
    alheio.chNFe = "35170311222333000181550010000000071123456784";
    EXPECT_EQ("Não existe NFe com a chave [35170311222333000181550010000000071123456784] carregada",
              Mensagem([&] { outro.EnviarEvento(9); }));
}

TEST_F(WebServices, ConsultUpdatesTheDocumentAndFollowsTheCancellation) {
    NotaFiscal& autorizada = Autorizada();
    // Copied as text because the other client works from them alone, as after a restart that lost
    // the reply.
    const std::string chave = autorizada.NumID();
    const std::string assinado = autorizada.XMLAssinado();
    const std::string protocolo = sefaz.Protocolo(chave);

    // a document whose authorisation result was lost
    TBrioNFe outro;
    outro.Configuracoes().Assign(nfe.Configuracoes());
    outro.SSL().ArquivoCA = nfe.SSL().ArquivoCA;
    NotaFiscal& n = outro.NotasFiscais().Add();
    ASSERT_TRUE(n.LerXML(assinado));
    TNFeConsulta& c = outro.WebServices().Consulta();
    // The key is given with its separators, as printed for people, and is stored as bare digits.
    c.SetNFeChave(FormatarChaveAcesso(chave));
    EXPECT_EQ(chave, c.NFeChave());
    ASSERT_TRUE(c.Executar());
    EXPECT_EQ(100, n.NFe().procNFe.cStat);
    EXPECT_EQ(protocolo, n.NFe().procNFe.nProt);
    EXPECT_EQ(protocolo, c.Protocolo);
    EXPECT_TRUE(Contem(n.XMLOriginal(), "<nfeProc"));
    EXPECT_EQ(1, Vezes("consSitNFe"));

    // cancelled: the protocol is the event's
    Cancelamento(autorizada);
    ASSERT_TRUE(nfe.EnviarEvento(3));
    const std::string protEvento = nfe.EventoNFe().Evento()[0].RetInfEvento.nProt;
    ASSERT_FALSE(protEvento.empty());
    // The same object asks again. Two protocols now have to be told apart: c.Protocolo becomes
    // that of the cancellation, while the document keeps the one of its authorisation and changes
    // its status to 101.
    ASSERT_TRUE(c.Executar());
    EXPECT_EQ(101, c.cStat);
    EXPECT_EQ(protEvento, c.Protocolo);
    // the cancelled document is not rewritten by default: only its status changes
    EXPECT_EQ(101, n.NFe().procNFe.cStat);
    EXPECT_EQ(protocolo, n.NFe().procNFe.nProt);
    EXPECT_EQ(1, c.procEventoNFe().Count());
    EXPECT_TRUE(Contem(c.RetNFeDFe, "<NFeDFe><procNFe versao=\"3.10\"><NFe"));
}

TEST_F(WebServices, ConsultKeepsTheAskedKeyWhenTheReplyCarriesAnInvalidOne) {
    NotaFiscal& n = Autorizada();
    nfe.Configuracoes().Arquivos().EmissaoPathNFe = true;
    // The key in the reply is a relative path here. Keys take part in the names of saved files, so
    // adopting this one would place a file outside the docs folder; the client has to go on with
    // the key it asked for.
    sefaz.ChaveTrocada = "../../../tmp/quendor-invasao";
    TNFeConsulta& c = nfe.WebServices().Consulta();
    c.SetNFeChave(n.NumID());
    ASSERT_TRUE(c.Executar());
    EXPECT_EQ(n.NumID(), c.NFeChave());
    EXPECT_FALSE(rtl::FileExists("/tmp/quendor-invasao-NFeDFe.xml"));
    EXPECT_EQ(100, n.NFe().procNFe.cStat);
}

TEST_F(WebServices, CorrectionLetterAndTheNationalEventsGoWhereTheTableSays) {
    const std::string chave = Autorizada().NumID();
    TInfEvento& cce = nfe.EventoNFe().Evento().Add().InfEvento;
    cce.chNFe = chave;
    cce.dhEvento = rtl::Now();
    cce.tpEvento = teCCe;
    cce.detEvento.xCorrecao = "Placa do veiculo abastecido: ABC1D23";
    cce.detEvento.SetxCondUso("");
    ASSERT_TRUE(nfe.EnviarEvento(4));
    EXPECT_EQ(135, nfe.EventoNFe().Evento()[0].RetInfEvento.cStat) << nfe.EventoNFe().Evento()[0].RetInfEvento.xMotivo;
    // The usual path of the simulator. The sections added below get paths of their own, so the
    // last request shows which entry of the table was used.
    EXPECT_EQ("/ws/nfe.asmx", sefaz.Ultima().Caminho);

    // a recipient's manifestation goes to the national authority's section
    std::string ini = rtl::ReadFileBytes(nfe.Configuracoes().Arquivos().IniServicos());
    ini += "[NFe_AN_H]\r\nRecepcaoEvento_1.00=" + sefaz.Url() + "/an\r\n";
    // Without a flag the first match alone is replaced. The header is written back with the new
    // key under it, which puts the key inside that section.
    ini = rtl::StringReplace(ini, "[NFCe_SP_H]\r\n", "[NFCe_SP_H]\r\nEventoEPEC_1.00=" + sefaz.Url() + "/epec\r\n",
                             rtl::rfNone);
    UsarTabela("", ini);
    nfe.EventoNFe().Evento().Clear();
    TInfEvento& ciencia = nfe.EventoNFe().Evento().Add().InfEvento;
    ciencia.chNFe = "35170311222333000181550010000000071123456784";
    ciencia.CNPJ = "58716523000119";
    ciencia.SetcOrgao(91);
    ciencia.dhEvento = rtl::Now();
    ciencia.tpEvento = teManifDestCiencia;
    // An event whose key is not among the loaded documents can be refused, as in the cancellation
    // test. This key is of another issuer, so the list is emptied first.
    nfe.NotasFiscais().Clear();
    nfe.EnviarEvento(5);
    EXPECT_EQ("/ws/nfe.asmx/an", sefaz.Ultima().Caminho);
    EXPECT_EQ("RecepcaoEvento", sefaz.Ultima().Servico);

    // the prior-issue request of an NFC-e of SP has a service of its own
    nfe.EventoNFe().Evento().Clear();
    TInfEvento& epec = nfe.EventoNFe().Evento().Add().InfEvento;
    epec.chNFe = chave;
    epec.CNPJ = "58716523000119";
    epec.dhEvento = rtl::Now();
    epec.tpEvento = teEPECNFe;
    epec.detEvento.cOrgaoAutor = 35;
    epec.detEvento.verAplic = "Quendor 1.0";
    epec.detEvento.dhEmi = rtl::Now();
    epec.detEvento.tpNF = tnSaida;
    epec.detEvento.IE = "112006603110";
    epec.detEvento.vNF = 46.19;
    // Whether the event is accepted does not matter here, only the path to which it was sent, so
    // an exception is tolerated.
    Mensagem([&] { nfe.EnviarEvento(6); });
    EXPECT_EQ("/ws/nfe.asmx/epec", sefaz.Ultima().Caminho);

    // contingency: the virtual authority's section, which the NFC-e does not have
    nfe.Configuracoes().Geral().SetFormaEmissao(teSVCAN);
    EXPECT_EQ("Sessão \"NFCe_SVC-AN_H\", não encontrada no arquivo \"BrioNFeServicos\"",
              Mensagem([&] { nfe.WebServices().StatusServico().Executar(); }));
}

TEST_F(WebServices, TheServerIsVerifiedAlsoAtAnAddressOfTheOwnTable) {
    const auto outraAc = sim::TCertificadoTeste::GerarAC("AC ESTRANHA");
    // The host name is right and this server accepts the station's certificate, so the unknown
    // issuer is the one thing wrong. The connection must fail before a request is sent, which the
    // empty list at the end confirms.
    sim::TSoapHttpsServer estranho(sim::TCertificadoTeste::Gerar(outraAc, "localhost", true), Cred().ac.CertificadoPem);
    estranho.Iniciar();
    UsarTabela(estranho.Url("/ws/nfe.asmx"));
    const std::string m = Mensagem([&] { nfe.WebServices().StatusServico().Executar(); });
    EXPECT_TRUE(Contem(m, "Erro Interno: ")) << m;
    EXPECT_TRUE(estranho.Requisicoes().empty());
}

TEST_F(WebServices, VoidsARangeAndKeepsTheRecord) {
    nfe.Configuracoes().WebServices().SetUF("SP");
    nfe.WebServices().Inutiliza("58.716.523/0001-19", "Falha na sequencia de numeracao", 2016, 65, 1, 10, 12);
    TNFeInutilizacao& inu = nfe.WebServices().Inutilizacao();
    // State 35, the last two digits of 2016, the CNPJ without punctuation, model 65, the series in
    // three digits and both ends of the range in nine: 2 + 2 + 2 + 14 + 2 + 3 + 9 + 9 = 43
    // characters.
    const std::string id = std::string("ID") + "35" + "16" + "58716523000119" + "65" + "001" + "000000010" + "000000012";
    EXPECT_EQ(id, inu.ID);
    EXPECT_EQ(43u, inu.ID.size());
    EXPECT_EQ(102, inu.cStat);
    // Without its first two letters the identifier names the file.
    EXPECT_TRUE(rtl::EndsText(id.substr(2) + "-procInutNFe.xml", inu.NomeArquivo)) << inu.NomeArquivo;
    std::string erro;
    EXPECT_TRUE(nfetest::ValidarSchema(rtl::ReadFileBytes(inu.NomeArquivo), "procInutNFe_v3.10.xsd", erro)) << erro;
    // the same range again: 563, the record is kept all the same
    EXPECT_TRUE(rtl::StartsText("Rejeicao: Ja existe pedido de Inutilizacao",
                                Mensagem([&] {
                                    nfe.WebServices().Inutiliza("58716523000119", "Falha na sequencia de numeracao",
                                                                2016, 65, 1, 10, 12);
                                })));
    EXPECT_EQ(563, inu.cStat);
    EXPECT_FALSE(inu.XML_ProcInutNFe().empty());
    // The last digit is 8 instead of 9, so the check digits no longer agree.
    EXPECT_EQ("CNPJ: 58716523000118, inválido.", Mensagem([&] {
                  nfe.WebServices().Inutiliza("58716523000118", "Falha na sequencia de numeracao", 2016, 65, 1, 1, 1);
              }));
    EXPECT_EQ("Modelo Inválido: 1", Mensagem([&] {
                  nfe.WebServices().Inutiliza("58716523000119", "Falha na sequencia de numeracao", 2016, 1, 1, 1, 1);
              }));
}

TEST_F(WebServices, RegistryQueryReadsTheTaxpayer) {
    TNFeConsultaCadastro& cad = nfe.WebServices().ConsultaCadastro();
    cad.SetCNPJ("58716523000119");
    // The registry is searched by one identifier at a time: setting the IE empties the CNPJ set
    // just before.
    cad.SetIE("112233445566");
    EXPECT_TRUE(cad.CNPJ().empty());
    ASSERT_TRUE(cad.Executar());
    EXPECT_EQ(111, cad.cStat);
    ASSERT_GE(cad.RetConsCad().InfCad().Count(), 1);
    EXPECT_EQ("POSTO TESTE LTDA", cad.RetConsCad().InfCad()[0].xNome);
}

// One way for the service to fail: a fault the authority produces, a delay in milliseconds or a
// server that is stopped. nome becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct CasoFalha {
    const char* nome;
    sim::TSefazSimulada::TFalha falha;
    int atraso;
    bool parado;
};

class FalhasDoServico : public WebServices, public ::testing::WithParamInterface<CasoFalha> {};

TEST_P(FalhasDoServico, EndInTheServicesMessageWithNothingAuthorised) {
    const CasoFalha& caso = GetParam();
    sefaz.Falha = caso.falha;
    sefaz.AtrasoMs = caso.atraso;
    // Shorter than the 1800 ms of the TempoEsgotado case, so that this delay runs into the
    // timeout.
    nfe.Configuracoes().WebServices().SetTimeOut(1000);
    // Stopped only now, since the table was loaded with its address during SetUp; connections to
    // that address then find nobody listening.
    if (caso.parado) sefaz.Parar();
    const std::string m = Mensagem([&] { nfe.WebServices().StatusServico().Executar(); });
    EXPECT_TRUE(rtl::StartsText("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n", m))
        << m;
    EXPECT_EQ(stIdle, nfe.Status());

    NotaFiscal& n = NovaNota();
    // Unlike the status query above, the text of this failure is left open; it matters that there
    // is an exception and that the document stays as it was signed.
    EXPECT_NE("(nenhuma exceção)", Mensagem([&] { nfe.WebServices().Envia(9); }));
    EXPECT_FALSE(n.Confirmada());
    EXPECT_FALSE(Contem(rtl::ReadFileBytes(n.NomeArq), "<nfeProc"));
    EXPECT_EQ(stIdle, nfe.Status());
}

INSTANTIATE_TEST_SUITE_P(
    Transporte, FalhasDoServico,
    ::testing::Values(CasoFalha{"Http500", sim::TSefazSimulada::TFalha::Http500, 0, false},
                      CasoFalha{"SoapFault", sim::TSefazSimulada::TFalha::SoapFault, 0, false},
                      CasoFalha{"ConexaoDerrubada", sim::TSefazSimulada::TFalha::Derrubar, 0, false},
                      CasoFalha{"RespostaTruncada", sim::TSefazSimulada::TFalha::Truncar, 0, false},
                      CasoFalha{"SemResultado", sim::TSefazSimulada::TFalha::SemResultado, 0, false},
                      CasoFalha{"TempoEsgotado", sim::TSefazSimulada::TFalha::Nenhuma, 1800, false},
                      CasoFalha{"ConexaoRecusada", sim::TSefazSimulada::TFalha::Nenhuma, 0, true}),
    [](const ::testing::TestParamInfo<CasoFalha>& i) { return std::string(i.param.nome); });

TEST_F(WebServices, StopsBeforeSendingWithAnExpiredCertificateOrWithoutAddress) {
    auto& cert = nfe.Configuracoes().Certificados();
    // The validity of -2 puts the end of the certificate in the past, while issuer and owner are
    // the same as for the usual one.
    const auto vencido = sim::TCertificadoTeste::Gerar(Cred().ac, "POSTO QUENDOR LTDA:58716523000119", false, -2);
    cert.SetDadosPFX(vencido.PFX(kSenha));
    cert.SetNumeroSerie("01");
    const std::string m = Mensagem([&] { nfe.WebServices().StatusServico().Executar(); });
    EXPECT_TRUE(Contem(m, "\r\nData de Validade do Certificado já expirou: " +
                              rtl::FormatDateTime("dd/mm/yyyy", nfe.SSL().CertDataVenc())))
        << m;
    EXPECT_EQ(0, sefaz.Requisicoes());

    cert.SetDadosPFX(Cred().cliente.PFX(kSenha));
    cert.SetNumeroSerie("");
    // The section exists but holds no status address, so the service itself stops for want of a
    // URL. With the section missing, the error would be the one about the table.
    UsarTabela("", "[NFCe_SP_H]\r\nNfeAutorizacao_3.10=" + sefaz.Url() + "\r\n");
    EXPECT_EQ("URL não definida para: TNFeStatusServico",
              Mensagem([&] { nfe.WebServices().StatusServico().Executar(); }));
    EXPECT_EQ(stIdle, nfe.Status());
    EXPECT_EQ(0, sefaz.Requisicoes());
}

TEST_F(WebServices, RefusesBadInputBeforeSending) {
    TNFeConsulta& c = nfe.WebServices().Consulta();
    // 43 digits: the key lacks its last one, the check digit.
    const std::string curta = "3517035871652300011965001000000042112345678";
    EXPECT_EQ("Chave \"" + curta + "\" inválida.", Mensagem([&] { c.SetNFeChave(curta); }));
    // The justification is trimmed before it is measured. With its outer spaces this text has 15
    // characters and would pass; without them 12 remain, below the minimum. Three spaces alone
    // count as none given, hence the other message.
    EXPECT_EQ("A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 "
              "caracteres",
              Mensagem([&] { nfe.WebServices().Inutiliza("58716523000119", "  curta demais ", 2016, 65, 1, 1, 1); }));
    EXPECT_EQ("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica",
              Mensagem([&] { nfe.WebServices().Inutiliza("58716523000119", "   ", 2016, 65, 1, 1, 1); }));

    EXPECT_EQ("Nenhum Evento adicionado ao Lote", Mensagem([&] { nfe.EnviarEvento(1); }));
    // One more than the 20 allowed. The events have no date or justification, yet the complaint is
    // about their number, so the count is checked before their contents.
    for (int i = 0; i < 21; ++i) {
        TInfEvento& ev = nfe.EventoNFe().Evento().Add().InfEvento;
        ev.chNFe = "35170358716523000119650010000000421123456780";
        ev.tpEvento = teCancelamento;
    }
    EXPECT_EQ("Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21",
              Mensagem([&] { nfe.EnviarEvento(1); }));

    NotaFiscal& n = NovaNota();
    // The client is set to homologation and the document now says production; the mismatch has to
    // stop the batch, since it would reach the wrong environment.
    n.NFe().Ide.tpAmb = taProducao;
    EXPECT_EQ("Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)",
              Mensagem([&] { nfe.WebServices().Envia(1); }));
    // Covers the whole test: not one of the refusals above reached the authority.
    EXPECT_EQ(0, sefaz.Requisicoes());
}

TEST_F(WebServices, TheAuthorityRefusesABrokenSignatureAndAForeignIssuer) {
    NotaFiscal& n = NovaNota();
    // the signed text altered after signing
    std::string xml = n.XMLAssinado();
    // Both names have 17 characters and the text stays valid for the schema, so the digest,
    // computed from the former text, is the only thing that no longer agrees.
    xml.replace(xml.find("RUA DOS PATRIOTAS"), 17, "RUA DOS PATRIOTOS");
    n.SetXMLAssinado(xml);
    EXPECT_EQ("Rejeicao: Assinatura difere do calculado", Mensagem([&] { nfe.WebServices().Envia(20); }));
    EXPECT_EQ(297, sefaz.Ultima().cStat);

    // a schema failure is answered 225 with the validator's text
    std::string quebrado = n.XMLOriginal();
    // Both tags are renamed, so the XML remains well formed and fails on the schema alone. The
    // signature no longer matches either, but the answer is 225 and not 297: the authority checks
    // the schema first.
    quebrado.replace(quebrado.find("<natOp>"), 7, "<natOpX>");
    quebrado.replace(quebrado.find("</natOp>"), 8, "</natOpX>");
    n.SetXMLAssinado(quebrado);
    const std::string m = Mensagem([&] { nfe.WebServices().Envia(21); });
    EXPECT_TRUE(rtl::StartsText("Rejeicao: Falha no Schema XML [", m)) << m;
    EXPECT_TRUE(Contem(m, "natOpX")) << m;
    EXPECT_EQ(225, sefaz.Ultima().cStat);
}

}  // namespace
