// The configuration tree, the services table and the component's file and error paths.
#include <gtest/gtest.h>

#include <sstream>

#include "dfe/BrioDFe.h"
#include "dfe/BrioDFeException.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "tests/dfe/DFeTestSupport.h"
#include "tests/support/TempDir.h"

using namespace dfe;
using dfeteste::Mensagem;
using dfeteste::TDFeTeste;

namespace {

// Drives TDFeTeste through its configuration tree, its lookup of web service addresses and schema
// files, its folder building, its file writing and its e-mail sending. The Configuracao fixture
// points the application path at a temporary folder, so default paths resolve there, and puts the
// old path back afterwards. Servicos extends it by registering a small services table as a program
// resource before a test and removing it after. Settings are written through Configuracoes() and
// often read back through SSL(), which shows that the setters push their values on. Error cases
// compare the text that Mensagem returns for a lambda.
class Configuracao : public ::testing::Test {
protected:
    void SetUp() override {
        // The application path outlives a single test, so the previous value is kept here for
        // TearDown to restore.
        antigo = rtl::ApplicationPath();
        rtl::SetApplicationPath(tmp.Path());
    }
    // GoogleTest calls TearDown before the fixture's members are destroyed, so the path is
    // switched back while tmp still exists.
    void TearDown() override { rtl::SetApplicationPath(antigo); }
    testsupport::TempDir tmp;
    std::string antigo;
};

TEST_F(Configuracao, NewTreeHoldsTheDefaults) {
    TDFeTeste c;
    auto& cfg = c.Configuracoes();
    EXPECT_EQ("Configuracoes", cfg.Name);
    EXPECT_EQ("SP", cfg.WebServices().UF());
    EXPECT_EQ(35, cfg.WebServices().UFCodigo());
    EXPECT_EQ(taHomologacao, cfg.WebServices().Ambiente());
    EXPECT_EQ(2, cfg.WebServices().AmbienteCodigo());
    EXPECT_EQ(1, cfg.Geral().FormaEmissaoCodigo());
    EXPECT_EQ(5000, cfg.WebServices().TimeOut());
    EXPECT_EQ(5, cfg.WebServices().Tentativas());
    EXPECT_EQ(1000u, cfg.WebServices().IntervaloTentativas());
    EXPECT_EQ(libCapicomDelphiSoap, cfg.Geral().SSLLib());
    // The SSL facade has to agree with the configured library from the start, before a setter has
    // been called.
    EXPECT_EQ(libCapicomDelphiSoap, c.SSL().SSLLib());
    EXPECT_EQ("|", cfg.WebServices().QuebradeLinha);
    // Geral and WebServices have separate Salvar flags with opposite defaults, so they must not be
    // merged or swapped.
    EXPECT_TRUE(cfg.Geral().Salvar);
    EXPECT_FALSE(cfg.WebServices().Salvar);
    EXPECT_TRUE(cfg.Certificados().VerificarValidade);
    EXPECT_EQ(tmp.Path() + "Docs/", cfg.Arquivos().PathSalvar());
    EXPECT_EQ(tmp.Path() + "Schemas/", cfg.Arquivos().PathSchemas());
    EXPECT_EQ(tmp.Path() + "BrioServicos.ini", cfg.Arquivos().IniServicos());
    EXPECT_EQ("BrioDFe Ver: 0.1.0a", c.About());
    // SetAbout leaves the text unchanged: About() still answers with the version string after
    // another value is passed.
    c.SetAbout("outro");
    EXPECT_EQ("BrioDFe Ver: 0.1.0a", c.About());
}

TEST_F(Configuracao, SettersNormaliseAndPushIntoTheFacade) {
    TDFeTeste c;
    auto& cfg = c.Configuracoes();
    cfg.WebServices().SetUF("sp");
    // An unknown UF raises no error and leaves the previous value, so SP is still in place after
    // XX.
    cfg.WebServices().SetUF("XX");
    EXPECT_EQ("SP", cfg.WebServices().UF());
    cfg.WebServices().SetUF("MG");
    EXPECT_EQ(31, cfg.WebServices().UFCodigo());
    // Zero and negative counts fall back to the default of 5, while positive ones are kept: -3
    // gives 5, but 1 stays 1. The first pair spells out its type because the element type of the
    // list is deduced from it.
    for (auto [dado, esperado] : {std::pair{0, 5}, {-3, 5}, {1, 1}, {7, 7}}) {
        cfg.WebServices().SetTentativas(dado);
        EXPECT_EQ(esperado, cfg.WebServices().Tentativas());
    }
    // The interval has a floor of 1000: 500 is raised to 1000, and 1001 passes unchanged.
    for (auto [dado, esperado] : {std::pair{500u, 1000u}, {1000u, 1000u}, {1001u, 1001u}}) {
        cfg.WebServices().SetIntervaloTentativas(dado);
        EXPECT_EQ(esperado, cfg.WebServices().IntervaloTentativas());
    }
    // A format without a marker such as %TAG% is replaced by the default, since an alert built
    // from it could not name the field. One with the marker is kept as given.
    cfg.Geral().SetFormatoAlerta("sem marcas");
    EXPECT_EQ(FORMATO_ALERTA_PADRAO, cfg.Geral().FormatoAlerta());
    cfg.Geral().SetFormatoAlerta("%TAG% falhou");
    EXPECT_EQ("%TAG% falhou", cfg.Geral().FormatoAlerta());
    cfg.Geral().SetFormaEmissao(teOffLine);
    EXPECT_EQ(9, cfg.Geral().FormaEmissaoCodigo());
    cfg.WebServices().SetAmbiente(taProducao);
    EXPECT_EQ(1, cfg.WebServices().AmbienteCodigo());

    // Spaces and tabs are removed inside the number as well as around it, and letters are
    // capitalised. The SSL facade receives the normalised form, not the text that was typed.
    cfg.Certificados().SetNumeroSerie("  1a 2b\t3c ");
    EXPECT_EQ("1A2B3C", cfg.Certificados().NumeroSerie());
    EXPECT_EQ("1A2B3C", c.SSL().NumeroSerie());
    cfg.WebServices().SetProxyHost("proxy.local");
    cfg.WebServices().SetProxyPort("3128");
    cfg.WebServices().SetTimeOut(1234);
    EXPECT_EQ("proxy.local", c.SSL().ProxyHost);
    EXPECT_EQ("3128", c.SSL().ProxyPort);
    EXPECT_EQ(1234, c.SSL().TimeOut);
    cfg.Certificados().SetSenha(dfeteste::kSenhaPFX);
    EXPECT_EQ(dfeteste::kSenhaPFX, cfg.Certificados().Senha());
    EXPECT_EQ(dfeteste::kSenhaPFX, c.SSL().Senha());
    // Changing the library replaces the object behind SSLClass() at once; no reload or new
    // component is needed.
    cfg.Geral().SetSSLLib(libNone);
    EXPECT_EQ("TDFeSSLClass", c.SSL().SSLClass().ClassName());
}

TEST(CombinarComChave, HidesTheSecretAndGivesItBack) {
    const std::string chave = "235959999";
    const std::string oculto = CombinarComChave(dfeteste::kSenhaPFX, chave);
    EXPECT_EQ(std::string::npos, oculto.find("Secreta"));
    // The same function hides and reveals: applying it a second time with the same key returns the
    // original text. A different key on the second call would not.
    EXPECT_EQ(dfeteste::kSenhaPFX, CombinarComChave(oculto, chave));
    EXPECT_EQ("9", CombinarComChave("9", "9"));  // a byte equal to its key byte stays
    EXPECT_EQ(9u, NovaChaveHora().size());
}

TEST_F(Configuracao, AssignCopiesTheGroupsAndNotTheExcludedSettings) {
    TDFeTeste a, b;
    auto& de = a.Configuracoes();
    de.Geral().SetFormaEmissao(teContingencia);
    de.Geral().SetSSLLib(libOpenSSL);
    de.WebServices().SetUF("RS");
    // TimeOut is one of the settings Assign leaves out, so 999 stays in a and b keeps its default
    // of 5000.
    de.WebServices().SetTimeOut(999);
    de.WebServices().Params().Add("[X]");
    de.Certificados().SetSenha("abc");
    de.Certificados().SetArquivoPFX("/tmp/x.pfx");
    // Set away from its default so that the check below can tell that Assign skips it: b must
    // still hold true.
    de.Certificados().VerificarValidade = false;
    de.Arquivos().SepararPorMes = true;
    b.Configuracoes().Assign(de);
    auto& para = b.Configuracoes();
    EXPECT_EQ(teContingencia, para.Geral().FormaEmissao());
    // Library, password and PFX file are read from b's SSL facade, so copying the configuration
    // fields alone is not enough; Assign must also bring the target's own facade up to date.
    EXPECT_EQ(libOpenSSL, b.SSL().SSLLib());
    EXPECT_EQ("RS", para.WebServices().UF());
    EXPECT_EQ(5000, para.WebServices().TimeOut());
    EXPECT_EQ(1, para.WebServices().Params().Count());
    EXPECT_EQ("abc", b.SSL().Senha());
    EXPECT_EQ("/tmp/x.pfx", b.SSL().ArquivoPFX());
    EXPECT_TRUE(para.Certificados().VerificarValidade);
    EXPECT_TRUE(para.Arquivos().SepararPorMes);
    EXPECT_EQ(tmp.Path() + "Docs/", para.Arquivos().PathSalvar());
}

TEST_F(Configuracao, OwnerAndParamFileErrors) {
    EXPECT_EQ("Owner de TConfiguracoes deve ser do tipo TBrioDFe", Mensagem([] { TConfiguracoes c(nullptr); }));
    TDFeTeste c;
    EXPECT_EQ("Arquivo de Parâmetro não encontrado: " + tmp.File("nao.ini"),
              Mensagem([&] { c.Configuracoes().LerParams(tmp.File("nao.ini")); }));
    tmp.Write("p.ini", "[NFe_SP_H]\nNfeStatusServico_3.10=https://a\n");
    c.Configuracoes().LerParams(tmp.File("p.ini"));
    // Params counts lines, not services: the section header and its one key make 2, and the final
    // line break adds no third.
    EXPECT_EQ(2, c.Configuracoes().WebServices().Params().Count());
}

TEST_F(Configuracao, GetPathAppendsTheFoldersItsFlagsAsk) {
    TDFeTeste c;
    auto& arq = c.Configuracoes().Arquivos();
    // With empty arguments and no flags set, the result is the default save folder. The call also
    // creates that folder on disk, as the next check shows.
    EXPECT_EQ(tmp.Path() + "Docs/", arq.GetPath("", ""));
    EXPECT_TRUE(rtl::DirectoryExists(tmp.Path() + "Docs"));
    arq.SepararPorCNPJ = true;
    arq.SepararPorModelo = true;
    arq.SepararPorMes = true;
    arq.AdicionarLiteral = true;
    const rtl::TDateTime dez2016 = rtl::EncodeDate(2016, 12, 5);
    // The order of the parts is fixed: CNPJ, model, month, literal. The CNPJ is reduced to its
    // digits, and 5 December 2016 becomes 201612.
    EXPECT_EQ(tmp.Path() + "Docs/58716523000119/NFe/201612/Inu",
              arq.GetPath("", "Inu", "58.716.523/0001-19", dez2016));
    // no CNPJ from the caller: the certificate's, which the CAPICOM back end cannot give without one
    EXPECT_EQ("Número de Série do Certificado Digital não especificado !",
              Mensagem([&] { arq.GetPath(tmp.Path() + "base201612", "Inu", "", dez2016); }));
    // nor from a certificate (the OpenSSL back end gives none while none is configured), the month
    // already in the folder, the literal already last
    c.SSL().SetSSLLib(libOpenSSL);
    // The CNPJ level is dropped because none is available, and the month is not added because the
    // base folder's name already contains 201612. Only NFe and Inu are appended.
    EXPECT_EQ(tmp.Path() + "base201612/NFe/Inu", arq.GetPath(tmp.Path() + "base201612", "Inu", "", dez2016));
    // Switched off because the next base folder already contains NFe; the call then shows that a
    // literal already at the end is not repeated.
    arq.SepararPorModelo = false;
    EXPECT_EQ(tmp.Path() + "base201612/NFe/Inu", arq.GetPath(tmp.Path() + "base201612/NFe/Inu", "Inu", "", dez2016));
    EXPECT_TRUE(rtl::DirectoryExists(tmp.Path() + "Docs/58716523000119/NFe/201612/Inu"));
}

// A services table in the layout of the built-in one.
const char* const kServicos =
    "; tabela de teste\n"
    "[NFCe_SP_H]\n"
    "NfeAutorizacao_3.10=https://homologacao.nfce.sp/ws/NFeAutorizacao.asmx\n"
    "NfeStatusServico_2.00=https://homologacao.nfce.sp/ws/status2.asmx\n"
    "NfeStatusServico_3.10=https://homologacao.nfce.sp/ws/status310.asmx\n"
    "URL-QRCode=https://homologacao.nfce.sp/qrcode\n"
    "[NFe_AC_P]\n"
    "Usar=NFe_SVRS_P\n"
    "[NFe_SVRS_P]\n"
    "NfeAutorizacao_3.10=https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao.asmx\n"
    "[NFe_MA_H]\n"
    "Usar=NFe_SVAN_H\n"
    "NfeConsultaCadastro_2.0=https://sefaz.ma/cadconsultacadastro2.asmx\n"
    "[NFe_SVAN_H]\n"
    "NfeStatusServico_3.10=https://hom.sefazvirtual/status.asmx\n"
    "[NFCe_BA_P]\n"
    "Usar=NFCe_SVRS_P\n"
    "URL-QRCode=https://nfe.sefaz.ba.gov.br/qrcode\n"
    "[NFCe_SVRS_P]\n"
    "URL-QRCode=https://svrs/qrcode\n"
    "[NFCe_MG_P]\n";

// Section names join model, UF and environment: taHomologacao reads the ones ending in _H and
// taProducao those ending in _P. A Usar line sends the lookup on to another section.
class Servicos : public Configuracao {
protected:
    void SetUp() override {
        // The base fixture runs first, so the application path already points at the temporary
        // folder when a component looks there for a services file.
        Configuracao::SetUp();
        RegistrarRecurso("BRIOSERVICOS", kServicos);
    }
    void TearDown() override {
        // The resource was registered in capitals and is removed in mixed case, so the removal
        // depends on names being matched without regard to case. An entry left behind would still
        // be registered for later tests.
        RemoverRecurso("BrioServicos");
        Configuracao::TearDown();
    }
    // versao is the version asked for and versaoFinal the one the call must leave in its
    // by-reference argument. An empty url with versaoFinal 0 means that nothing was found.
    struct Caso {
        const char* modelo;
        const char* uf;
        TpcnTipoAmbiente amb;
        const char* servico;
        double versao;
        const char* url;
        double versaoFinal;
    };
};

TEST_F(Servicos, LookupFollowsVersionsAndRedirection) {
    TDFeTeste c;
    // The highest version not above the requested one is taken. For NFCe in SP the status service
    // exists as 2.00 and 3.10, so 4.00 yields 3.10, while 1.00 yields an empty address and version
    // 0. A section's own entries come before its redirection: MA finds its cadastro service
    // locally but reaches the status service through Usar, and BA keeps its own QR code address.
    // MG has a section with no entries, which gives an empty result and no error.
    const Caso casos[] = {
        {"NFCe", "SP", taHomologacao, "NfeAutorizacao", 3.10, "https://homologacao.nfce.sp/ws/NFeAutorizacao.asmx", 3.10},
        {"NFe", "AC", taProducao, "NfeAutorizacao", 3.10, "https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao.asmx", 3.10},
        {"NFe", "MA", taHomologacao, "NfeConsultaCadastro", 2.00, "https://sefaz.ma/cadconsultacadastro2.asmx", 2.0},
        {"NFe", "MA", taHomologacao, "NfeStatusServico", 3.10, "https://hom.sefazvirtual/status.asmx", 3.10},
        {"NFCe", "SP", taHomologacao, "NfeStatusServico", 4.00, "https://homologacao.nfce.sp/ws/status310.asmx", 3.10},
        {"NFCe", "SP", taHomologacao, "NfeStatusServico", 1.00, "", 0},
        {"NFCe", "SP", taHomologacao, "nfestatusservico", 4.00, "", 0},  // prefix search is exact
        {"NFCe", "BA", taProducao, "URL-QRCode", 0, "https://nfe.sefaz.ba.gov.br/qrcode", 0},
        {"NFCe", "MG", taProducao, "NfeAutorizacao", 3.10, "", 0},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(std::string(k.modelo) + "_" + k.uf + " " + k.servico);
        double v = k.versao;
        // Starts with junk so that a lookup which leaves the output untouched fails, above all in
        // the rows that expect an empty address.
        std::string url = "lixo";
        c.LerServicoDeParams(k.modelo, k.uf, k.amb, k.servico, v, url);
        EXPECT_EQ(k.url, url);
        EXPECT_DOUBLE_EQ(k.versaoFinal, v);
    }
    EXPECT_EQ("https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao.asmx",
              c.LerURLDeParams("NFe", "AC", taProducao, "NfeAutorizacao", 3.1));
    // Version 9 comes down to 3.1, the highest one the table offers for this service.
    EXPECT_DOUBLE_EQ(3.1, c.LerVersaoDeParams("NFCe", "SP", taHomologacao, "NfeStatusServico", 9));
}

TEST_F(Servicos, LookupErrors) {
    TDFeTeste c;
    double v = 3.1;
    std::string url;
    EXPECT_EQ("ModeloDFe não pode ser vazio",
              Mensagem([&] { c.LerServicoDeParams("", "SP", taProducao, "X", v, url); }));
    EXPECT_EQ("UF não pode ser vazia", Mensagem([&] { c.LerServicoDeParams("NFe", "", taProducao, "X", v, url); }));
    // A section that does not exist is an error, unlike an existing section without the service,
    // which gives an empty address.
    EXPECT_EQ("Sessão \"NFe_XX_H\", não encontrada no arquivo \"BrioServicos\"",
              Mensagem([&] { c.LerServicoDeParams("NFe", "XX", taHomologacao, "X", v, url); }));
}

TEST_F(Servicos, AFileBesideTheProgramReplacesTheBuiltInTable) {
    // The file has to be in place before the lookup loads the table. Its section replaces the
    // registered table for this component.
    tmp.Write("BrioServicos.ini", "[NFe_SP_H]\nNfeStatusServico_3.10=https://arquivo/status\n");
    TDFeTeste c;
    EXPECT_EQ("https://arquivo/status", c.LerURLDeParams("NFe", "SP", taHomologacao, "NfeStatusServico", 3.1));
    // later changes of Params count only after a reload
    c.Configuracoes().WebServices().Params().SetText("[NFe_SP_H]\nNfeStatusServico_3.10=https://novo\n");
    EXPECT_EQ("https://arquivo/status", c.LerURLDeParams("NFe", "SP", taHomologacao, "NfeStatusServico", 3.1));
    // With false, the reload takes Params as they now stand and does not go back to the file,
    // which still holds the old address.
    c.CarregarParametros(false);
    EXPECT_EQ("https://novo", c.LerURLDeParams("NFe", "SP", taHomologacao, "NfeStatusServico", 3.1));
}

TEST_F(Servicos, MissingBuiltInTableIsAClearError) {
    TDFeTeste c;
    // The name is changed before the first lookup. The temporary folder has no services file here,
    // so the component turns to the resource and reports the name it could not find.
    c.Configuracoes().WebServices().ResourceName = "BrioCTeServicos";  // a table this program does not carry
    double v = 3.1;
    std::string url;
    EXPECT_EQ("Recurso não encontrado no programa: BrioCTeServicos",
              Mensagem([&] { c.LerServicoDeParams("NFe", "SP", taHomologacao, "X", v, url); }));
}

TEST_F(Servicos, SchemaVersionOfTheServiceWins) {
    TDFeTeste c;
    c.Configuracoes().Arquivos().SetPathSchemas(dfeteste::PastaSchemas());
    // With Schema filled in, the schema folder takes part in the lookup. The request for 4.00 ends
    // at 3.10, the version SchemaLookup also finds for consStatServ.
    c.Schema = "consStatServ";
    double v = 4.00;
    std::string url;
    c.LerServicoDeParams("NFCe", "SP", taHomologacao, "NfeStatusServico", v, url);
    EXPECT_EQ("https://homologacao.nfce.sp/ws/status310.asmx", url);
    EXPECT_DOUBLE_EQ(3.10, v);
}

TEST_F(Configuracao, SchemaLookup) {
    TDFeTeste c;
    c.Configuracoes().Arquivos().SetPathSchemas(dfeteste::PastaSchemas());
    const std::string pasta = c.Configuracoes().Arquivos().PathSchemas();
    // Schema versions follow the same rule as services: the highest file not above the request.
    // 4.00 finds v3.10, and 3.5 finds leiauteNFe v3.10. 2.00 is below the version on disk, so the
    // path comes back empty and the version becomes 0.
    struct Caso {
        const char* nome;
        double versao;
        const char* arquivo;
        double versaoFinal;
    } casos[] = {
        {"consStatServ", 3.10, "consStatServ_v3.10.xsd", 3.10},
        {"CONSSTATSERV", 3.10, "consStatServ_v3.10.xsd", 3.10},  // exact name ignores case
        {"consStatServ", 4.00, "consStatServ_v3.10.xsd", 3.10},
        {"consStatServ", 2.00, "", 0},
        {"consStatServ", 0, "", 0},
        {"leiauteNFe", 3.5, "leiauteNFe_v3.10.xsd", 3.10},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        double v = k.versao;
        std::string arq = "lixo";
        c.AchaArquivoSchema(k.nome, v, arq);
        // An empty expected name stands for an empty result; otherwise the folder is put in front.
        // Plain joining works because PathSchemas() ends with a separator.
        EXPECT_EQ(*k.arquivo ? pasta + k.arquivo : std::string{}, arq);
        EXPECT_DOUBLE_EQ(k.versaoFinal, v);
    }
    TDFeTeste vazio;
    // A folder with no schema files at all raises an error, whereas a folder with schemas but no
    // suitable version returns an empty path.
    vazio.Configuracoes().Arquivos().SetPathSchemas(tmp.Path());
    double v = 1;
    std::string arq;
    EXPECT_EQ("Nenhum arquivo de Schema encontrado na pasta: \r\n" + tmp.Path(),
              Mensagem([&] { vazio.AchaArquivoSchema("x", v, arq); }));
}

TEST_F(Configuracao, GravarWritesUtf8WithOneDeclaration) {
    TDFeTeste c;
    // The <-> marks are removed from the content, and a declaration is added because the text has
    // none. Without a folder argument the file goes to the default Docs folder.
    ASSERT_TRUE(c.Gravar("a.xml", "<a>ç<-><-></a>"));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ç</a>", rtl::ReadFileBytes(tmp.Path() + "Docs/a.xml"));
    // A declaration already present is kept as written, with its lower-case encoding name, and no
    // second one is added.
    ASSERT_TRUE(c.Gravar("b.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><b/>", tmp.Path() + "sub/"));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?><b/>", rtl::ReadFileBytes(tmp.Path() + "sub/b.xml"));
    // The last argument says that the content is not UTF-8 yet, so the single byte E7 is converted
    // and ç is stored as two bytes. A full path in the name needs no folder argument.
    ASSERT_TRUE(c.Gravar(tmp.Path() + "c.xml", std::string("<c>\xE7</c>"), "", false));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><c>ç</c>", rtl::ReadFileBytes(tmp.Path() + "c.xml"));

    // A path that ends in a folder carries no file name. With no log handler set, the failure
    // reaches the caller as an exception.
    EXPECT_EQ("Erro ao salvar.\r\nNome de arquivo não informado", Mensagem([&] { c.Gravar(tmp.Path(), "<x/>"); }));
    std::vector<std::string> log;
    c.OnGerarLog = [&](const std::string& linha, bool& tratado) {
        log.push_back(linha);
        // Marking the error as handled stops the exception: Gravar then returns false, and the
        // message reaches the log once, prefixed with ERRO.
        tratado = true;
    };
    EXPECT_FALSE(c.Gravar("", "<x/>"));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("ERRO: Erro ao salvar.\r\nNome de arquivo não informado", log[0]);
}

}  // namespace

namespace {

// Stands in for a real mailer and records what EnviarEmail hands over, without sending anything.
// The recorded lists keep call order, so the tests can also check the sequence of attachments.
class TMailGravador : public TBrioDFeMail {
public:
    std::vector<std::string> Para, CC, Anexos;
    std::string Assunto, Corpo, CorpoTexto;
    int Enviados = 0;
    // Empties the recipients alone; copies stay until the object goes, and attachments have their
    // own clearing call.
    void Clear() override { Para.clear(); }
    void AddAddress(const std::string& e) override { Para.push_back(e); }
    void AddCC(const std::string& e) override { CC.push_back(e); }
    void SetSubject(const std::string& a) override { Assunto = a; }
    void SetBody(const std::string& c, const std::string& t) override {
        Corpo = c;
        CorpoTexto = t;
    }
    void ClearAttachments() override { Anexos.clear(); }
    // Name and content are joined into one string, so a single comparison covers both. Attachments
    // given as files are recorded by path alone.
    void AddAttachment(const std::string& bytes, const std::string& nome) override { Anexos.push_back(nome + "=" + bytes); }
    void AddAttachmentFile(const std::string& arquivo) override { Anexos.push_back(arquivo); }
    void Send() override { ++Enviados; }
};

TEST(EnviarEmail, NeedsALinkedMailAndSplitsTheAddresses) {
    TDFeTeste c;
    // The optional lists and the stream may be null; what fails here is the mail object that has
    // not been linked yet.
    EXPECT_EQ("Componente BrioMail não associado",
              Mensagem([&] { c.EnviarEmail("a@x", "s", nullptr, nullptr, nullptr, nullptr, ""); }));
    TMailGravador mail;
    c.SetMAIL(&mail);
    rtl::TStringList corpo, cc, anexos;
    corpo.Add("<b>NF-e</b> anexa");
    cc.Add("c@x");
    anexos.Add("/tmp/danfe.pdf");
    std::istringstream xml("<nfe/>");
    // Recipients are split at semicolons and commas, but a comma inside quotes belongs to the
    // display name. The quotes themselves are dropped, so this string gives two recipients, not
    // three.
    c.EnviarEmail("a@x; \"Fulano, Filial\" <b@x>", "Nota", &corpo, &cc, &anexos, &xml, "nota.xml");
    EXPECT_EQ((std::vector<std::string>{"a@x", "Fulano, Filial <b@x>"}), mail.Para);
    EXPECT_EQ("Nota", mail.Assunto);
    // The plain-text body is the HTML body with its tags removed. Trim takes off surrounding white
    // space, such as the line break a string list puts after its last line.
    EXPECT_EQ("NF-e anexa", rtl::Trim(mail.CorpoTexto));
    // The XML stream is attached first, under the name passed with it, and the listed files
    // follow.
    EXPECT_EQ((std::vector<std::string>{"nota.xml=<nfe/>", "/tmp/danfe.pdf"}), mail.Anexos);
    EXPECT_EQ(std::vector<std::string>{"c@x"}, mail.CC);
    EXPECT_EQ(1, mail.Enviados);
    // A comma without quotes does separate. The recipients of the first message must be gone, so
    // EnviarEmail has to call Clear before adding new ones.
    c.EnviarEmail("a@x,b@x", "s", nullptr, nullptr, nullptr, nullptr, "");
    EXPECT_EQ((std::vector<std::string>{"a@x", "b@x"}), mail.Para);
}

}  // namespace
