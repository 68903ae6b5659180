// The services of the national authority (DF-e distribution, download by key, recipient
// consult), the CSC administration and the free send, against the simulated authority on a
// loopback HTTPS server that checks the client certificate and the schemas; a canned server
// stands for an authority whose replies carry unsafe names.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/nfe/DistribuicaoTestSupport.h"

#include "dfe/BrioDFeException.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/messages/pcnDownloadNFe.h"
#include "nfe/messages/pcnRetAdmCSCNFCe.h"
#include "nfe/messages/pcnRetConsNFeDest.h"
#include "nfe/messages/pcnRetDistDFeInt.h"
#include "nfe/messages/pcnRetDownloadNFe.h"
#include "nfe/services/NFeWebServices.h"
#include "nfe/services/NFeWebServicesDistribuicao.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "sim/SefazSimulada.h"
#include "tests/nfe/NFeTestSupport.h"
#include "tests/nfe/SefazTestSupport.h"
#include "tests/support/TempDir.h"

using namespace nfe;
using namespace dfe;
using namespace nfetest;

namespace {

// A plain pointer, which is why the expressions below begin with std::string(kNS): adding a
// literal to a pointer would not compile.
const char* const kNS = "http://www.portalfiscal.inf.br/nfe";
// The issuer inside this key is 11222333000181, while most requests are made as 58716523000119.
// The key is known to the simulated authority just where a test hands it over in a document.
const std::string kChave = ComDigito("3526121122233300018155001000000123100000001");

const CredenciaisSefaz& Cred() { return Credenciais(); }
bool Contem(const std::string& s, const std::string& sub) { return s.find(sub) != std::string::npos; }

// Each test gets its own temporary folder, server and component, so no document, setting or saved
// file passes from one test to the next. Downloaded documents go to "down" and the other saved
// files are looked up in "docs", which lets a test list the two apart.
class ServicosNacionais : public ::testing::Test {
protected:
    void SetUp() override {
        // The server has to run before its address is asked for, because UsarTabela writes that
        // address into the service table the component works with.
        sefaz.Iniciar();
        ConfigurarCliente(nfe, tmp);
        nfe.Configuracoes().Arquivos().DownloadNFe.PathDownload = tmp.Path() + "down";
        UsarTabela(sefaz.Url());
    }

    // Every service of SP and of the national authority at `url`.
    void UsarTabela(const std::string& url) {
        // The qualification is needed: inside the class the plain name finds this member, which
        // hides the support function.
        nfetest::UsarTabela(nfe, tmp, url, {"NFCe_SP_H", "NFCe_AN_H"},
                            {"NfeStatusServico_3.10", "NfeAutorizacao_3.10", "NFeRetAutorizacao_3.10",
                             "AdministrarCSCNFCe_1.00", "NFeDistribuicaoDFe_1.00", "NfeConsultaDest_1.01",
                             "NfeDownloadNF_1.00"});
    }

    // An NFC-e authorised by the simulated authority; its key.
    std::string Autorizada() {
        NotaFiscal& n = nfe.NotasFiscais().Add();
        // The order matters: the invoice is filled in, then signed over that content, and then
        // sent. A change after Assinar would no longer match the signature.
        PreencherNFCe(n.NFe());
        n.Assinar();
        sefaz.Processando = 0;
        nfe.Configuracoes().WebServices().SetIntervaloTentativas(1000);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand
        // in a function that returns a string. A failed send is reported here, and the test goes
        // on with the key.
        EXPECT_TRUE(nfe.WebServices().Envia(1));
        return n.NumID();
    }

    // The files under `pasta`, as paths relative to it.
    std::vector<std::string> Arquivos(const std::string& pasta) const {
        std::vector<std::string> r;
        // With an error code the iterator of a missing folder is simply at its end, so "nothing
        // was saved" reads as an empty list and not as an exception.
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.Path() + pasta, ec))
            if (e.is_regular_file()) r.push_back(std::filesystem::relative(e.path(), tmp.Path() + pasta).string());
        // The order in which a folder is walked is not defined; sorting makes the result
        // comparable with a fixed list.
        std::sort(r.begin(), r.end());
        return r;
    }

    std::string Ler(const std::string& caminho) const { return LerArquivo(tmp.Path() + caminho); }

    // No saved exchange holds `codigo`; the CSC files carry it masked.
    void SemOCodigo(const std::string& codigo) const {
        // Counting the masked files keeps the check from passing on an empty folder: at least two
        // files must show the 16 asterisks in place of the code, and none may show the code
        // itself.
        int mascarados = 0;
        for (const std::string& f : Arquivos("docs")) {
            const std::string texto = Ler("docs/" + f);
            EXPECT_FALSE(Contem(texto, codigo)) << f;
            mascarados += Contem(texto, "<codigoCsc>****************</codigoCsc>");
        }
        EXPECT_GE(mascarados, 2);
    }

    // Runs f and returns the message it raised. Without an exception it returns a fixed text, so
    // the comparison in the test fails with a readable reason.
    template <class F>
    static std::string Mensagem(F f) {
        try {
            f();
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return "(nenhuma exceção)";
    }

    // Declared first and so destroyed last: the component and the server, which work with files in
    // this folder, are gone before it is removed.
    testsupport::TempDir tmp;
    // The simulated authority gets both schema packages in one string, separated by a semicolon,
    // as the services used here need messages from the two of them.
    sim::TSefazSimulada sefaz{Cred().servidor, Cred().ac.CertificadoPem,
                              SchemasNFe("PL_008i2") + ";" + SchemasNFe("PL_009_V4")};
    TBrioNFe nfe;
};

const char* const kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

}  // namespace

// Five documents are queued, one of them of an unknown schema. One call must fetch them all and
// save the four known ones under names built from key, event and kind; a second call then finds
// nothing new.
TEST_F(ServicosNacionais, DistributionSavesEachDocumentUnderTheNameOfItsSchema) {
    sefaz.Distribuir("resNFe_v1.01.xsd", ResNFe(kChave));
    sefaz.Distribuir("resEvento_v1.01.xsd", ResEvento(kChave));
    sefaz.Distribuir("procEventoNFe_v1.00.xsd", ProcEventoNFe(kChave));
    // A schema the component does not know: the document counts among the five that were read, but
    // no file is written for it.
    sefaz.Distribuir("outroDoc_v1.00.xsd", "<outroDoc/>");
    const std::string proc = "<nfeProc versao=\"3.10\" xmlns=\"" + std::string(kNS) + "\"><NFe><infNFe versao=\"3.10\" "
                             "Id=\"NFe" + kChave + "\"><ide><dhEmi>2026-12-10T10:20:30-03:00</dhEmi></ide><emit><CNPJ>"
                             "11222333000181</CNPJ><xNome>POSTO</xNome></emit></infNFe></NFe></nfeProc>";
    sefaz.Distribuir("procNFe_v3.10.xsd", proc);
    std::vector<std::string> log;
    // The handler collects the log lines; log stands before it and outlives the calls, since the
    // lambda holds a reference.
    nfe.OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };
    TDistribuicaoDFe& d = nfe.WebServices().DistribuicaoDFe();
    d.CNPJCPF = "58716523000119";
    // The spaces show that the value is trimmed before it is padded; the request below carries
    // fifteen zeros.
    d.ultNSU = "  0 ";
    ASSERT_TRUE(d.Executar()) << d.Msg();
    // One run writes two lines, and the second is the summary of the reply that is checked here,
    // with the line ends inside it.
    ASSERT_EQ(2u, log.size());
    EXPECT_TRUE(rtl::StartsText("Versão Layout: 1.01 \r\nAmbiente: 2 \r\nVersão Aplicativo: SIMSEFAZ_1.0 \r\n"
                                "Status Código: 138 \r\nStatus Descrição: Documento localizado \r\nResposta: ",
                                log[1]))
        << log[1];
    // The queue numbers its documents from 1, so five of them bring both counters to 5.
    EXPECT_TRUE(rtl::EndsText(" \r\nÚltimo NSU: 000000000000005 \r\nMáximo NSU: 000000000000005 \r\n", log[1]));
    EXPECT_EQ(138, d.retDistDFeInt().cStat);
    EXPECT_EQ(5, d.retDistDFeInt().docZip().Count());
    EXPECT_EQ("000000000000005", d.retDistDFeInt().ultNSU);
    EXPECT_EQ("Documento localizado", d.Msg());

    // The name of an event is its Id without the letters ID: type 110111, key and sequence 01. The
    // suffix tells the complete event from its summary, which would otherwise have the same name.
    const std::vector<std::string> esperados = {kChave + "-resNFe.xml", "110111" + kChave + "01-procEventoNFe.xml",
                                                "110111" + kChave + "01-resEventoNFe.xml", kChave + "-nfe.xml"};
    std::vector<std::string> ordenados = esperados;
    std::sort(ordenados.begin(), ordenados.end());
    // Equal lists mean that nothing else was written, so the unknown document left no file.
    EXPECT_EQ(ordenados, Arquivos("down"));
    // A saved file is the declaration followed by the unpacked text, unchanged.
    EXPECT_EQ(kDeclaracao + ResNFe(kChave), Ler("down/" + esperados[0]));
    EXPECT_EQ(kDeclaracao + ProcEventoNFe(kChave), Ler("down/" + esperados[1]));
    EXPECT_EQ(kDeclaracao + proc, Ler("down/" + esperados[3]));

    // no SOAP header, the message inside nfeDistDFeInteresse, trimmed, with the NSU padded
    EXPECT_FALSE(Contem(d.EnvelopeSoap(), "Header"));
    EXPECT_TRUE(Contem(d.EnvelopeSoap(), "<soap12:Body><nfeDistDFeInteresse xmlns=\"" + std::string(kNS) +
                                             "/wsdl/NFeDistribuicaoDFe\"><nfeDadosMsg><distDFeInt"));
    const sim::TEntradaSefaz e = sefaz.Ultima();
    EXPECT_EQ("NFeDistribuicaoDFe", e.Servico);
    EXPECT_EQ("nfeDistDFeInteresse", e.Corpo);
    EXPECT_TRUE(e.Cabecalho.empty());
    EXPECT_TRUE(Contem(e.Mensagem, "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>")) << e.Mensagem;
    EXPECT_EQ(138, e.cStat);

    // the next call continues after the last NSU; nothing more to distribute
    d.ultNSU = d.retDistDFeInt().ultNSU;
    // The query starts at 5, and the authority answers 137. That still counts as success, and the
    // list is empty because the reply was read anew and the five old entries are gone.
    ASSERT_TRUE(d.Executar());
    EXPECT_EQ(137, d.retDistDFeInt().cStat);
    EXPECT_EQ(0, d.retDistDFeInt().docZip().Count());
}

// One service object is used three times, so each step has to clear the field that would take
// precedence: NSU before asking by key, and the key before the last query.
TEST_F(ServicosNacionais, DistributionKeepsAnNSUBeyond32BitsAndSavesNothingWithSalvarOff) {
    // The first document then gets 3000000000, which does not fit in a signed 32-bit integer whose
    // maximum is 2147483647.
    sefaz.NSUInicial(2999999999LL);
    ASSERT_EQ(3000000000LL, sefaz.Distribuir("resNFe_v1.01.xsd", ResNFe(kChave)));
    // With this switch off the distribution reads its documents but writes no file, as the empty
    // folder below shows.
    nfe.Configuracoes().Arquivos().Salvar = false;
    TDistribuicaoDFe& d = nfe.WebServices().DistribuicaoDFe();
    d.CNPJCPF = "58716523000119";
    // Number and key are both filled; the number wins and consChNFe must not appear in the
    // message.
    d.NSU = " 3000000000 ";
    d.chNFe = kChave;
    ASSERT_TRUE(d.Executar()) << d.Msg();
    const std::string msg = sefaz.Ultima().Mensagem;
    EXPECT_TRUE(Contem(msg, "<consNSU><NSU>000003000000000</NSU></consNSU>")) << msg;
    EXPECT_FALSE(Contem(msg, "consChNFe"));
    ASSERT_EQ(1, d.retDistDFeInt().docZip().Count());
    EXPECT_EQ("000003000000000", d.retDistDFeInt().docZip()[0].NSU);
    EXPECT_TRUE(Arquivos("down").empty());

    // by key
    d.NSU.clear();
    // With NSU empty, the key that was there all along becomes the group of the request.
    ASSERT_TRUE(d.Executar()) << d.Msg();
    EXPECT_TRUE(Contem(sefaz.Ultima().Mensagem, "<consChNFe><chNFe>" + kChave + "</chNFe></consChNFe>"));
    EXPECT_EQ(1, d.retDistDFeInt().docZip().Count());

    // another party's documents are refused by the authority
    d.chNFe.clear();
    // The service itself reports a refusal as false and keeps the reply with its status. The
    // component methods tested further down turn the same refusal into an exception.
    d.CNPJCPF = "11222333000181";
    EXPECT_FALSE(d.Executar());
    EXPECT_EQ(593, d.retDistDFeInt().cStat);
}

// File and folder names are built from what the reply says, so each name is checked before it is
// used. A document with an unusable name is read but not saved, and the call goes on with the
// others.
TEST_F(ServicosNacionais, DistributionRefusesUnsafeNamesAndDamagedContent) {
    auto& down = nfe.Configuracoes().Arquivos().DownloadNFe;
    // Adds a folder named after the issuer, which brings the name in the document into the path.
    down.SepararPorNome = true;
    const std::string errada = kChave.substr(0, 43) + static_cast<char>('0' + (kChave[43] - '0' + 1) % 10);
    // The key is good, so this one is saved. From "../../Fora / Água" the dots and slashes go and
    // the accent is removed; the spaces on both sides of the last slash remain, which gives "Fora
    // Agua" with two spaces.
    sefaz.Distribuir("resNFe_v1.01.xsd", ResNFe(kChave, "../../Fora / Água"));
    // The path part has 28 characters and the 16 zeros bring it to 44, the length of a real key,
    // so checking the length alone would accept it.
    sefaz.Distribuir("resNFe_v1.01.xsd", ResNFe("../../../../tmp/quendor-fora" + std::string(16, '0')));
    // Digits throughout, with a wrong check digit: both the invoice summary and the event summary
    // are refused a file for it.
    sefaz.Distribuir("resNFe_v1.01.xsd", ResNFe(errada));
    sefaz.Distribuir("resEvento_v1.01.xsd", ResEvento(errada));
    // Here the key of the event is good and its Id is not. The file name comes from the Id, so
    // that has to be checked as well.
    sefaz.Distribuir("procEventoNFe_v1.00.xsd", ProcEventoNFe(kChave, "ID110111/../../" + kChave + "01"));
    TDistribuicaoDFe& d = nfe.WebServices().DistribuicaoDFe();
    d.CNPJCPF = "58716523000119";
    // Refusing a file does not make the call fail: the result is true and all five documents are
    // in the list.
    ASSERT_TRUE(d.Executar()) << d.Msg();
    EXPECT_EQ(5, d.retDistDFeInt().docZip().Count());
    EXPECT_EQ(std::vector<std::string>{"Fora  Agua/" + kChave + "-resNFe.xml"}, Arquivos("down"));
    // The place the second document points to, tested directly because a listing of "down" would
    // not show it.
    EXPECT_FALSE(rtl::FileExists("/tmp/quendor-fora0000000000000000-resNFe.xml"));

    sefaz.DistribuirConteudo("resNFe_v1.01.xsd", "H4sI%%%%");
    // Continues after the five documents already read, so the new query reaches the damaged one.
    d.ultNSU = d.retDistDFeInt().ultNSU;
    // The exception of the reader leaves the service wrapped in its general message, and the
    // original cause, the Base64 error, has to remain in the text.
    const std::string m = Mensagem([&] { d.Executar(); });
    EXPECT_TRUE(rtl::StartsText("WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.", m)) << m;
    EXPECT_TRUE(Contem(m, "Base64")) << m;
}

// The authority can return invoice and protocol packed together or apart. Both passes must end in
// the same kind of file: one nfeProc with the protocol and a signature that still verifies.
TEST_F(ServicosNacionais, DownloadSavesTheReturnedDocumentInBothForms) {
    const std::string chave = Autorizada();
    for (bool grupo : {false, true}) {
        SCOPED_TRACE(grupo ? "procNFeGrupoZip" : "procNFeZip");
        // Without this the file of the first pass could satisfy the checks of the second.
        std::filesystem::remove_all(tmp.Path() + "down");
        sefaz.DownloadEmGrupo = grupo;
        // The download writes its document even with this switch off, unlike the distribution,
        // which saves nothing then.
        nfe.Configuracoes().Arquivos().Salvar = false;
        TDownloadNFe& pedido = nfe.DownloadNFe().Download();
        pedido.CNPJ = "58716523000119";
        // The request belongs to the component and keeps its keys from one run to the next, so the
        // second pass would otherwise ask for four.
        pedido.Chaves().Clear();
        pedido.Chaves().Add().chNFe = chave;
        // A key the authority has not authorised. It gets its own status 217 in the second item,
        // while the request as a whole succeeds and one file is written.
        pedido.Chaves().Add().chNFe = kChave;
        TNFeDownloadNFe& d = nfe.WebServices().DownloadNFe();
        ASSERT_TRUE(d.Executar()) << d.Msg();
        EXPECT_EQ("Pedido de Download processado", d.Msg());
        ASSERT_EQ(2, d.retDownloadNFe().retNFe().Count());
        EXPECT_EQ(140, d.retDownloadNFe().retNFe()[0].cStat);
        EXPECT_EQ(217, d.retDownloadNFe().retNFe()[1].cStat);
        ASSERT_EQ(std::vector<std::string>{chave + "-nfe.xml"}, Arquivos("down"));
        const std::string xml = Ler("down/" + chave + "-nfe.xml");
        // For the grouped form this root was not in the reply; it is put around the two parts
        // before saving.
        EXPECT_TRUE(Contem(xml, "<nfeProc versao=\"3.10\" xmlns=\"" + std::string(kNS) + "\"><NFe")) << xml.substr(0, 200);
        EXPECT_TRUE(Contem(xml, "<protNFe")) << xml.substr(0, 200);
        EXPECT_TRUE(Contem(xml, sefaz.Protocolo(chave)));
        // The signature covers the invoice content, so this would fail if packing, joining or
        // saving had altered it.
        EXPECT_TRUE(VerificarAssinatura(xml));
        EXPECT_EQ("NfeDownloadNF", sefaz.Ultima().Servico);
        EXPECT_TRUE(Contem(sefaz.Ultima().Cabecalho, "<versaoDados>1.00</versaoDados>"));
    }
}

// A canned server answers one request with three items, two of them with a key that cannot name a
// file. The call succeeds, and the one good item is saved.
TEST_F(ServicosNacionais, DownloadRefusesAReplyKeyThatIsNoKey) {
    sim::TSoapHttpsServer falso(Cred().servidor, Cred().ac.CertificadoPem);
    // The document contains no key, so the name of the file has to come from the chNFe of the
    // reply.
    const std::string proc = "<nfeProc versao=\"3.10\"><NFe><dhEmi>2026-12-10T10:20:30-03:00</dhEmi></NFe></nfeProc>";
    falso.Status = 200;
    falso.Responder = [&](const sim::TRequisicaoRecebida&) {
        std::string itens;
        // A path, then 43 digits with a letter at the end, which has the right length, and then
        // the real key. All three carry the same unpackable document, so the key makes the
        // difference.
        for (const std::string& ch : {std::string("../../../../tmp/quendor-fora"), kChave.substr(0, 43) + "x", kChave})
            itens += "<retNFe><chNFe>" + ch + "</chNFe><cStat>140</cStat><xMotivo>Ok</xMotivo><procNFeZip>" +
                     Zip(proc) + "</procNFeZip></retNFe>";
        return sim::TRespostaHttp{
            200,
            "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
            "<nfeDownloadNFResult><retDownloadNFe versao=\"1.00\"><tpAmb>2</tpAmb><cStat>139</cStat><xMotivo>Ok"
            "</xMotivo>" + itens + "</retDownloadNFe></nfeDownloadNFResult></soap:Body></soap:Envelope>",
            false, false};
    };
    falso.Iniciar();
    // Replaces the table written by SetUp, so that the component calls this server and no longer
    // the simulated authority.
    UsarTabela(falso.Url("/ws/nfe.asmx"));
    nfe.DownloadNFe().Download().CNPJ = "58716523000119";
    nfe.DownloadNFe().Download().Chaves().Add().chNFe = kChave;
    TNFeDownloadNFe& d = nfe.WebServices().DownloadNFe();
    ASSERT_TRUE(d.Executar()) << d.Msg();
    EXPECT_EQ(std::vector<std::string>{kChave + "-nfe.xml"}, Arquivos("down"));
    EXPECT_FALSE(rtl::FileExists("/tmp/quendor-fora-nfe.xml"));
}

TEST_F(ServicosNacionais, RecipientConsultAsksTheNationalAuthority) {
    TNFeConsNFeDest& c = nfe.WebServices().ConsNFeDest();
    c.CNPJ = "58716523000119";
    c.indNFe = inSemManifestacaoComCiencia;
    // Status 137, nothing found, is a successful answer to this consult.
    ASSERT_TRUE(c.Executar()) << c.Msg();
    EXPECT_EQ(137, c.retConsNFeDest().cStat);
    EXPECT_EQ("Nenhum documento localizado para o destinatario", c.Msg());
    // The single item is the blank one the reader adds when the reply has no ret element, not a
    // document.
    EXPECT_EQ(1, c.retConsNFeDest().ret().Count());
    const sim::TEntradaSefaz e = sefaz.Ultima();
    EXPECT_EQ("NfeConsultaDest", e.Servico);
    EXPECT_TRUE(Contem(e.Cabecalho, "<cUF>35</cUF><versaoDados>1.01</versaoDados>")) << e.Cabecalho;
    // indEmi and ultNSU were not set, so their starting values are sent, both as 0.
    EXPECT_TRUE(Contem(e.Mensagem, "<indNFe>1</indNFe><indEmi>0</indEmi><ultNSU>0</ultNSU>")) << e.Mensagem;

    c.CNPJ = "11222333000181";
    // The same object asks for another party; the authority answers 593, and the service returns
    // false with that reply available.
    EXPECT_FALSE(c.Executar());
    EXPECT_EQ(593, c.retConsNFeDest().cStat);
}

// The code is a secret of the taxpayer, so the saved copies must hold it masked, while the request
// and the reply object carry it in full. The steps build on each other: the code obtained first is
// the one queried and revoked later.
TEST_F(ServicosNacionais, CscIsRequestedConsultedAndRevokedWithoutItsCodeInTheSavedFiles) {
    // Has the service exchanges written to disk; without those files SemOCodigo would have nothing
    // to look at and would fail on its count.
    nfe.Configuracoes().WebServices().Salvar = true;
    TAdministrarCSCNFCe& a = nfe.WebServices().AdministrarCSCNFCe();
    a.RaizCNPJ = "58716523";
    a.indOP = ioNovoCSC;
    ASSERT_TRUE(a.Executar()) << a.Msg();
    EXPECT_EQ(151, a.retAdmCSCNFCe().cStat);
    // Taken from the state of the authority and not from the reply, so the comparison below checks
    // what the reader extracted.
    const auto ativos = sefaz.CSCs("58716523");
    ASSERT_EQ(1u, ativos.size());
    const std::string codigo = ativos.begin()->second;
    SemOCodigo(codigo);  // the reply that brought it
    ASSERT_EQ(1, a.retAdmCSCNFCe().dadosCsc().Count());
    EXPECT_EQ(codigo, a.retAdmCSCNFCe().dadosCsc()[0].codigoCsc);
    EXPECT_EQ(1, a.retAdmCSCNFCe().dadosCsc()[0].idCsc);

    a.indOP = ioConsultaCSC;
    ASSERT_TRUE(a.Executar());
    EXPECT_EQ(150, a.retAdmCSCNFCe().cStat);

    a.indOP = ioRevogaCSC;
    a.idCsc = 1;
    // A wrong code for an existing identifier is refused with 464 and revokes nothing, which is
    // why the next attempt with the right one can succeed.
    a.codigoCsc = "0000000000000000";
    EXPECT_FALSE(a.Executar());
    EXPECT_EQ(464, a.retAdmCSCNFCe().cStat);
    a.codigoCsc = codigo;
    ASSERT_TRUE(a.Executar()) << a.Msg();
    EXPECT_EQ(152, a.retAdmCSCNFCe().cStat);
    EXPECT_TRUE(sefaz.CSCs("58716523").empty());
    // The message as received shows the real code: the masking applies to the copy on disk and not
    // to what is sent.
    EXPECT_TRUE(Contem(sefaz.Ultima().Mensagem, "<idCsc>000001</idCsc><codigoCsc>" + codigo));

    // Checked again because the revocations put a code into the request too, where the first
    // exchange had it in the reply alone.
    SemOCodigo(codigo);
}

// The caller supplies the message, the address and the action. The service takes the version from
// the root element, wraps the message in an envelope and hands back the body of the reply without
// judging its status.
TEST_F(ServicosNacionais, FreeSendCarriesTheRootVersionAndReturnsTheBody) {
    TNFeEnvioWebService& s = nfe.WebServices().EnvioWebService();
    s.XMLEnvio = std::string(kDeclaracao) + "<consStatServ xmlns=\"" + kNS +
                 "\" versao=\"1.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    s.URLEnvio = sefaz.Url();
    s.SoapActionEnvio = std::string(kNS) + "/wsdl/NfeStatusServico2";
    ASSERT_TRUE(s.Executar());
    // Read from the versao attribute of the root, and then repeated as versaoDados in the header.
    EXPECT_EQ("1.00", s.Versao());
    EXPECT_EQ(s.XMLEnvio.substr(38), s.DadosMsg());  // without the declaration, which has no place in the envelope
    const sim::TEntradaSefaz e = sefaz.Ultima();
    EXPECT_TRUE(Contem(e.Cabecalho, "<cUF>35</cUF><versaoDados>1.00</versaoDados>")) << e.Cabecalho;
    EXPECT_EQ(225, e.cStat);  // no schema of that version: the authority refuses, the send still succeeds
    // RetWS begins at the result element, so the envelope around it has already been removed.
    EXPECT_TRUE(rtl::StartsText("<nfeStatusServicoNF2Result", s.RetWS())) << s.RetWS();
    EXPECT_TRUE(Contem(s.RetWS(), "<retConsStatServ"));
    EXPECT_TRUE(Arquivos("docs").empty());

    // A missing address or action raises an exception that names the class. The address is
    // restored before the second check, since otherwise its message would appear again.
    s.URLEnvio.clear();
    EXPECT_EQ("URL não definida para: TNFeEnvioWebService", Mensagem([&] { s.Executar(); }));
    s.URLEnvio = sefaz.Url();
    s.SoapActionEnvio.clear();
    EXPECT_EQ("Servico não definido para: TNFeEnvioWebService", Mensagem([&] { s.Executar(); }));
}

// Covers how the download folder is derived when no path was set for it, and what becomes of an
// issuer name that goes into it.
TEST(PastaDownload, StartsAtTheSavingFolderAndNamesTheIssuersFolderSafely) {
    testsupport::TempDir tmp;
    TBrioNFe c;
    auto& arq = c.Configuracoes().Arquivos();
    arq.SetPathSalvar(tmp.Path() + "docs");
    // PathDownload was not assigned, so the saving folder takes its place, here with the closing
    // separator added.
    EXPECT_EQ(tmp.Path() + "docs/", arq.GetPathDownload());
    EXPECT_EQ(tmp.Path() + "docs/", arq.DownloadNFe.PathDownload);
    arq.DownloadNFe.SepararPorNome = true;
    // Nothing usable remains of these names once dots and slashes are removed, so no subfolder is
    // added and the result is the base folder itself.
    for (const char* nome : {"..", "../..", "/"}) EXPECT_EQ(tmp.Path() + "docs/", arq.GetPathDownload(nome)) << nome;
    // The accents are replaced by plain letters, and the colon and the backslash are dropped. A
    // path with an issuer folder comes back without a closing separator.
    EXPECT_EQ(tmp.Path() + "docs/Sao Joao Comercio", arq.GetPathDownload("São João: Comércio\\"));
    // Asking for the path also creates the folder, so the call has an effect on disk.
    EXPECT_TRUE(rtl::DirectoryExists(tmp.Path() + "docs/Sao Joao Comercio"));
}

// ---- the component's operations on these services ----

namespace {

// A distribution call of the component and the group of the request it sends.
struct Chamada {
    // Shown in the trace, to tell which entry of the table failed.
    const char* nome;
    std::function<bool(TBrioNFe&)> chamar;
    const char* grupo;
};

}  // namespace

TEST_F(ServicosNacionais, ComponentDistributionAsksByLastNSUByNSUOrByKey) {
    sefaz.Distribuir("resNFe_v1.01.xsd", ResNFe(kChave));
    std::vector<TStatusBrioNFe> status;
    // The event passes nothing this test uses, so the handler asks the component for its state and
    // records the sequence.
    nfe.OnStatusChange = [&](void*) { status.push_back(nfe.Status()); };
    // the fields a call does not give are emptied, whatever the call before left
    TDistribuicaoDFe& d = nfe.WebServices().DistribuicaoDFe();
    // The first entry gives both numbers, and the NSU wins over the ultNSU. The values with spaces
    // around them must arrive trimmed.
    const std::vector<Chamada> casos = {
        {"ultNSU e NSU", [](TBrioNFe& c) { return c.DistribuicaoDFe(35, "58716523000119", "0", " 1 "); },
         "<consNSU><NSU>000000000000001</NSU></consNSU>"},
        {"ultNSU", [](TBrioNFe& c) { return c.DistribuicaoDFePorUltNSU(35, "58716523000119", " 0 "); },
         "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"},
        {"NSU", [](TBrioNFe& c) { return c.DistribuicaoDFePorNSU(35, "58716523000119", "1"); },
         "<consNSU><NSU>000000000000001</NSU></consNSU>"},
        {"chave", [](TBrioNFe& c) { return c.DistribuicaoDFePorChaveNFe(35, "58716523000119", " " + kChave + " "); },
         "<consChNFe><chNFe>"},
    };
    for (const Chamada& c : casos) {
        SCOPED_TRACE(c.nome);
        // Leftovers are planted on purpose. If a call did not empty them, the 999 in NSU would
        // take precedence over the ultNSU or the key it was given, and the wrong group would be
        // sent.
        d.ultNSU = d.NSU = "999";
        d.chNFe = kChave;
        status.clear();
        ASSERT_TRUE(c.chamar(nfe)) << d.Msg();
        const sim::TEntradaSefaz e = sefaz.Ultima();
        EXPECT_EQ("NFeDistribuicaoDFe", e.Servico);
        EXPECT_TRUE(Contem(e.Mensagem, c.grupo)) << e.Mensagem;
        EXPECT_TRUE(Contem(e.Mensagem, "<cUFAutor>35</cUFAutor><CNPJ>58716523000119</CNPJ>")) << e.Mensagem;
        EXPECT_EQ(138, e.cStat);  // valid against the schema and answered
        EXPECT_EQ(1, d.retDistDFeInt().docZip().Count());
        // The state goes to stDistDFeInt and back to stIdle, once each. The extra parentheses keep
        // the comma in the braces from splitting the macro arguments.
        EXPECT_EQ((std::vector<TStatusBrioNFe>{stDistDFeInt, stIdle}), status);
    }
    // Four calls brought the same document, and it is saved under the same name each time, so one
    // file is left.
    EXPECT_EQ(std::vector<std::string>{kChave + "-resNFe.xml"}, Arquivos("down"));
}

// A refusal becomes an exception whose message is the reason given by the authority. The log
// handler sees the text first and can take the error over, in which case the method returns false
// and raises nothing.
TEST_F(ServicosNacionais, ComponentRaisesTheAuthoritysReasonOfARefusal) {
    std::vector<std::string> log;
    bool tratar = false;
    nfe.OnGerarLog = [&](const std::string& linha, bool& tratado) {
        log.push_back(linha);
        tratado = tratar;
    };
    TWebServices& ws = nfe.WebServices();
    struct Recusa {
        const char* nome;
        std::function<bool(TBrioNFe&)> chamar;
        // A function and not a stored text, because the reason exists after the call and has to be
        // read from the reply of that run.
        std::function<std::string()> motivo;  // the reply's reason, as the service keeps it
        int cStat;
    };
    const std::vector<Recusa> casos = {
        {"distribuicao", [](TBrioNFe& c) { return c.DistribuicaoDFePorUltNSU(35, "11222333000181", "0"); },
         [&] { return ws.DistribuicaoDFe().retDistDFeInt().xMotivo; }, 593},
        {"destinadas", [](TBrioNFe& c) { return c.ConsultaNFeDest("11222333000181", inTodas, ieTodos, "0"); },
         [&] { return ws.ConsNFeDest().retConsNFeDest().xMotivo; }, 593},
        {"csc", [](TBrioNFe& c) { return c.AdministrarCSC("58716523", ioRevogaCSC, 1, "0000000000000000"); },
         [&] { return ws.AdministrarCSCNFCe().retAdmCSCNFCe().xMotivo; }, 464},
    };
    for (const Recusa& c : casos) {
        SCOPED_TRACE(c.nome);
        log.clear();
        // The case before left the flag set, and with it this call would not raise.
        tratar = false;
        std::string mensagem = "(nenhuma exceção)";
        try {
            c.chamar(nfe);
        } catch (const EBrioDFeException& e) {
            mensagem = e.Message();
        }
        EXPECT_EQ(c.cStat, sefaz.Ultima().cStat);
        EXPECT_FALSE(c.motivo().empty());
        // The exception carries the bare reason; the ERRO prefix belongs to the log line.
        EXPECT_EQ(c.motivo(), mensagem);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ("ERRO: " + c.motivo(), log.back());
        // a log handler that takes the error over gets the refusal as the result
        tratar = true;
        EXPECT_FALSE(c.chamar(nfe));
        EXPECT_EQ("ERRO: " + c.motivo(), log.back());
    }
}

TEST_F(ServicosNacionais, ComponentConsultsTheRecipientsDocuments) {
    // The last number is sent as given, 12, without the padding to 15 digits that the distribution
    // applies.
    ASSERT_TRUE(nfe.ConsultaNFeDest("58716523000119", inSemManifestacaoSemCiencia, ieRaizCNPJDiferente, "12"));
    EXPECT_EQ(137, nfe.WebServices().ConsNFeDest().retConsNFeDest().cStat);
    const sim::TEntradaSefaz e = sefaz.Ultima();
    EXPECT_EQ("NfeConsultaDest", e.Servico);
    EXPECT_TRUE(Contem(e.Mensagem, "<CNPJ>58716523000119</CNPJ><indNFe>2</indNFe><indEmi>1</indEmi><ultNSU>12"
                                   "</ultNSU>"))
        << e.Mensagem;
}

TEST_F(ServicosNacionais, ComponentDownloadsTheKeysOfItsDownloadRequest) {
    const std::string chave = Autorizada();
    // Authorising comes first and may leave files behind; emptying the folder makes the listing
    // below show what the download wrote.
    std::filesystem::remove_all(tmp.Path() + "down");
    TDownloadNFe& pedido = nfe.DownloadNFe().Download();
    pedido.CNPJ = "58716523000119";
    pedido.Chaves().Add().chNFe = chave;
    ASSERT_TRUE(nfe.Download());
    // 139 is the status of the request as a whole; each key has its own status in the items.
    EXPECT_EQ(139, nfe.WebServices().DownloadNFe().retDownloadNFe().cStat);
    EXPECT_EQ(std::vector<std::string>{chave + "-nfe.xml"}, Arquivos("down"));
    EXPECT_TRUE(Contem(sefaz.Ultima().Mensagem, "<chNFe>" + chave + "</chNFe>"));
    // the request stays for the next call
    EXPECT_EQ(1, nfe.DownloadNFe().Download().Chaves().Count());
}

TEST_F(ServicosNacionais, ComponentAsksForAndRevokesTheCsc) {
    // the service makes its reply object anew on each run
    const auto resposta = [&]() -> TRetAdmCSCNFCe& { return nfe.WebServices().AdministrarCSCNFCe().retAdmCSCNFCe(); };
    // A new code needs neither identifier nor code, so 0 and an empty text are passed and do not
    // appear in the message.
    ASSERT_TRUE(nfe.AdministrarCSC("58716523", ioNovoCSC, 0, ""));
    ASSERT_EQ(1, resposta().dadosCsc().Count());
    // A copy, because the revocation replaces the reply this text belongs to.
    const std::string codigo = resposta().dadosCsc()[0].codigoCsc;
    EXPECT_EQ(codigo, sefaz.CSCs("58716523").at(1));
    ASSERT_TRUE(nfe.AdministrarCSC("58716523", ioRevogaCSC, 1, codigo));
    EXPECT_EQ(152, resposta().cStat);
    EXPECT_TRUE(sefaz.CSCs("58716523").empty());
}

TEST_F(ServicosNacionais, ComponentsOwnReplyObjectsReadSavedReplies) {
    sefaz.Distribuir("resNFe_v1.01.xsd", ResNFe(kChave));
    // Makes the component save the general exchange files, among them the reply of the
    // distribution that is looked for below by its suffix.
    nfe.Configuracoes().Geral().Salvar = true;
    ASSERT_TRUE(nfe.DistribuicaoDFePorUltNSU(35, "58716523000119", "0"));
    std::string salvo;
    for (const std::string& f : Arquivos("docs"))
        if (rtl::EndsText("-dist-dfe.xml", f)) salvo = tmp.Path() + "docs/" + f;
    ASSERT_FALSE(salvo.empty());
    // apart from the service's reply, which the next call replaces
    distdfe::TRetDistDFeInt& r = nfe.RetDistDFeInt();
    // The service has already read a reply with one document at this point; the component's own
    // object is a separate one and still empty.
    EXPECT_EQ(0, r.docZip().Count());
    ASSERT_TRUE(r.LerXMLFromFile(salvo));
    EXPECT_EQ(138, r.cStat);
    ASSERT_EQ(1, r.docZip().Count());
    EXPECT_EQ(kChave, r.docZip()[0].resNFe.chNFe);
    // Reading into one of the component's reply objects leaves the others untouched.
    EXPECT_EQ(0, nfe.RetDownloadNFe().retNFe().Count());
}
