#include "paf/uDmBrio.h"

#include <gtest/gtest.h>

#include "nfe/component/BrioNFe.h"

#include "core/uLibrary.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Files.h"
#include "platform/validador/BrioValidador.h"
#include "sped/BrioSPEDPisCofins.h"
#include "sped/BrioSpedFiscal.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

namespace {

using namespace ecf;

// A printer with its own clock.
class RelogioECF : public TBrioECFClass {
public:
    using TBrioECFClass::TBrioECFClass;
    // DataHora() hands this out unchanged, so a test sets it just before the operation whose
    // recorded date and time it checks.
    rtl::TDateTime Relogio = 0;
    // Nothing is sent to a port; the active flag and the free state are set by hand, and Estado()
    // then reports that state.
    void Ativar() override {
        fpAtivo = true;
        fpEstado = estLivre;
    }
    void Desativar() override { fpAtivo = false; }
    TBrioECFEstado Estado() override { return fpEstado; }
    rtl::TDateTime DataHora() override { return Relogio; }
    void AbreCupom() override {}
    void FechaCupom(const std::string&, int) override {}
    void LeituraX() override {}
    void ReducaoZ(rtl::TDateTime) override {}
    void AbreRelatorioGerencial(int) override {}
    void FechaRelatorio() override {}
};

class DmBrioTeste : public ::testing::Test {
protected:
    // RegistraDriver comes before SetModelo, and the cast after it, since ECF() returns the driver
    // made for the selected model. Both document globals are zeroed so that values left by an
    // earlier test cannot satisfy a check.
    DmBrioTeste() {
        TBrioECF::RegistraDriver(ecfQuattro, [](TBrioECF* o) -> std::unique_ptr<TBrioECFClass> {
            return std::make_unique<RelogioECF>(o);
        });
        dm.BrioECF1->SetModelo(ecfQuattro);
        ecf = dynamic_cast<RelogioECF*>(dm.BrioECF1->ECF());
        dm.BrioECF1->SetPorta("COM1");
        dm.BrioECF1->Ativar();
        ::DataDocumentoECF = 0;
        ::HoraDocumentoECF = 0;
    }
    paf::TDmBrio dm;
    // Borrowed from dm.BrioECF1, which owns the driver. It holds only while the model stays the
    // same, because changing the model replaces the driver.
    RelogioECF* ecf = nullptr;
};

TEST_F(DmBrioTeste, SettingsAndTheOneInstance) {
    // The module publishes itself through the global pointer paf::DmBrio when it is constructed.
    EXPECT_EQ(paf::DmBrio, &dm);
    EXPECT_EQ(dm.BrioECF1->EAD(), dm.BrioEAD1.get());
    EXPECT_EQ(dm.BrioECF1->MsgAguarde(), "Aguardando a resposta da Impressora: %d segundos");
    EXPECT_EQ(dm.BrioECF1->MsgPausaRelatorio(), "Destaque a %dª via, <ENTER> proxima, %d seg.");
    EXPECT_EQ(dm.BrioECF1->ArqLOG(), "briolog.txt");
    EXPECT_TRUE(dm.BrioECF1->DescricaoGrande());
    EXPECT_FALSE(dm.BrioECF1->ReTentar());
    EXPECT_EQ(dm.BrioECF1->DecimaisPreco(), 2);
    EXPECT_EQ(dm.BrioECF1->ConfigBarras()->LarguraLinha, 3);
    EXPECT_EQ(dm.BrioECF1->ConfigBarras()->Altura, 10);
    EXPECT_EQ(dm.BrioCNIEE1->ProxyPort, "8080");
    EXPECT_EQ(dm.BrioIBPTax1->ProxyPort, "8080");
    EXPECT_EQ(dm.BrioSPEDFiscal1->Delimitador(), "|");
    EXPECT_EQ(dm.BrioSPEDFiscal1->CurMascara(), "#0.00");
    // A fixed folder, whatever folder the program runs from.
    EXPECT_EQ(dm.BrioSPEDFiscal1->Path(), "/var/lib/quendor/sped/");
    // Guards against the path being derived from the application folder, which the equality check
    // alone would not reveal if the two happened to match.
    EXPECT_NE(dm.BrioSPEDFiscal1->Path(), rtl::ApplicationPath());
    EXPECT_EQ(dm.BrioSPEDPisCofins1->Delimitador(), "|");
    EXPECT_TRUE(dm.BrioSPEDPisCofins1->TrimString());
    EXPECT_EQ(dm.BrioSPEDPisCofins1->CurMascara(), "#0.00");
    EXPECT_EQ(dm.BrioSPEDPisCofins1->Path(), "/var/lib/quendor/sped/");
    EXPECT_EQ(dm.BrioValidador1->TipoDocto, validador::docGTIN);
    auto& nfe = dm.BrioNFe1->Configuracoes();
    EXPECT_EQ(nfe.Geral().SSLLib(), dfe::libCapicomDelphiSoap);
    EXPECT_EQ(nfe.Geral().FormaEmissao(), dfe::teContingencia);
    EXPECT_FALSE(nfe.Geral().ValidarDigest);
    EXPECT_FALSE(nfe.Geral().IncluirQRCodeXMLNFCe);
    EXPECT_EQ(nfe.WebServices().UF(), "SP");
    EXPECT_EQ(nfe.WebServices().AguardarConsultaRet, 15000u);
    EXPECT_TRUE(nfe.WebServices().AjustaAguardaConsultaRet);
    EXPECT_TRUE(static_cast<bool>(dm.BrioNFe1->OnStatusChange));
}

TEST_F(DmBrioTeste, DocumentsRecordThePrintersDateAndTime) {
    struct Caso {
        const char* nome;
        std::function<void(TBrioECF&)> op;
    } casos[] = {
        {"AbreCupom", [](TBrioECF& e) { e.AbreCupom("", "", "", false); }},
        {"LeituraX", [](TBrioECF& e) { e.LeituraX(); }},
        {"ReducaoZ", [](TBrioECF& e) { e.ReducaoZ(0); }},
        {"AbreRelatorioGerencial", [](TBrioECF& e) { e.AbreRelatorioGerencial(0); }},
        {"FechaRelatorio", [](TBrioECF& e) { e.FechaRelatorio(); }},
    };
    // Each operation gets its own day, so a date left by the previous one fails the check. The
    // third case, ReducaoZ, runs on 3 March 2020.
    int dia = 1;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ecf->Relogio = rtl::EncodeDateTime(2020, 3, dia, 14, 5, 9, 750);
        c.op(*dm.BrioECF1);
        EXPECT_EQ(::DataDocumentoECF, rtl::EncodeDate(2020, 3, dia));
        // The clock says 14:05:09.750 and the recorded time is 14:05:09, so the milliseconds are
        // dropped.
        EXPECT_EQ(::HoraDocumentoECF, rtl::EncodeTime(14, 5, 9, 0));
        ++dia;
    }
    // Closing the coupon leaves them alone.
    const rtl::TDateTime data = ::DataDocumentoECF;
    ecf->Relogio = rtl::EncodeDateTime(2021, 1, 1, 1, 1, 1, 0);
    dm.BrioECF1->FechaCupom("", 0);
    EXPECT_EQ(::DataDocumentoECF, data);
}

TEST(DmBrio, ThePrinterSignsWithTheModulesSigner) {
    paf::TDmBrio dm;
    std::string pub, priv;
    dm.BrioEAD1->GerarChaves(pub, priv);
    dm.BrioEAD1->ChavePrivadaPadrao = priv;  // as the installation supplies it
    // The public key is needed only for verification and is asked for through this callback. The
    // lambda holds pub by reference, so pub has to outlive the check.
    dm.BrioEAD1->OnGetChavePublica = [&](std::string& c) { c = pub; };
    testsupport::TempDir dir;
    std::string arq = dir.Write("mf.txt", "E01|X\r\n");
    dm.BrioECF1->AssinaArquivoComEAD(arq);
    dm.BrioECF1->AssinaArquivoComEAD(arq);  // the component replaces its own line
    std::string dados = rtl::ReadFileBytes(arq);
    // The text "E01|X\r\n" has 7 bytes, and the signature line has 259: "EAD" plus 256 hexadecimal
    // digits, with no line break after them. A second line appended by the second signing would
    // make the file longer.
    EXPECT_EQ(dados.size(), 7u + 259u);
    EXPECT_TRUE(dm.BrioEAD1->VerificarEADArquivo(arq));
}

// The program registers the till's signer at start-up; a component without one makes its own,
// which takes the installation's key beside the program.
TEST(DmBrio, AComponentWithoutSignerMakesTheRegisteredOne) {
    testsupport::TempDir dir;
    std::string pub, priv;
    paf::TBrioEAD chaves;
    chaves.GerarChaves(pub, priv);
    dir.Write("BrioEAD.pem", priv);
    const std::string pastaAntes = rtl::ApplicationPath();
    rtl::SetApplicationPath(dir.Path());
    paf::RegistraAssinadorEAD();
    // Restores the global state in its destructor, so it is undone even when an assertion or
    // exception leaves the test early. Otherwise later tests would keep the registered factory and
    // an application folder that has been deleted.
    struct Desfaz {
        std::string pasta;
        ~Desfaz() {
            ecf::TBrioECF::RegistraFabricaEAD(nullptr);
            rtl::SetApplicationPath(pasta);
        }
    } desfaz{pastaAntes};

    ecf::TBrioECF ecf;
    const std::string arq = dir.Write("mf.txt", "E01|X\r\n");
    EXPECT_TRUE(ecf.AssinaArquivoComEAD(arq));
    EXPECT_NE(dynamic_cast<paf::TBrioEAD*>(ecf.EAD()), nullptr);
    // A separate signer object does the verification with the generated public key, which proves
    // that the component signed with the key from BrioEAD.pem.
    chaves.OnGetChavePublica = [&](std::string& c) { c = pub; };
    EXPECT_TRUE(chaves.VerificarEADArquivo(arq));
}

TEST(DmBrio, PaperOutIsANoticeAndLowPaperIsSilent) {
    paf::TDmBrio dm;
    // Both handlers are checked first because calling an empty std::function throws. The single
    // expected text then shows that the low-paper handler is assigned but displays nothing.
    ASSERT_TRUE(dm.BrioECF1->OnErrorSemPapel());
    ASSERT_TRUE(dm.BrioECF1->OnMsgPoucoPapel());
    testsupport::DialogsScript d;
    d->AcknowledgeMessages();
    dm.BrioECF1->OnMsgPoucoPapel()(dm.BrioECF1.get());
    dm.BrioECF1->OnErrorSemPapel()(dm.BrioECF1.get());
    EXPECT_EQ(d->Texts(), (std::vector<std::string>{"ECF Sem papel. Verifique!"}));
}

}  // namespace

namespace {

TEST_F(DmBrioTeste, ComponentesHospedadosComSeusAjustes) {
    EXPECT_EQ(dm.BrioCNIEE1->URLDownload, "http://www.fazenda.mg.gov.br/empresas/ecf/files/Tabela_CNIEE.bin");
    EXPECT_EQ(dm.BrioBAL1->Porta(), "COM1");
    EXPECT_EQ(dm.BrioMail1.Host, "127.0.0.1");
    EXPECT_EQ(dm.BrioMail1.Port, "25");
    EXPECT_EQ(dm.BrioMail1.Attempts, 3);
    EXPECT_FALSE(dm.BrioMail1.SetSSL || dm.BrioMail1.SetTLS);
    EXPECT_EQ(dm.BrioNCMs1.ProxyPort, "8080");
    EXPECT_NE(dm.BrioNCMs1.UrlConsulta.find("/simulador/PesquisarNCM.jsp?"), std::string::npos);
    EXPECT_EQ(dm.BrioCTe1.UF, "SP");
    EXPECT_EQ(dm.BrioNFSe1.SSLLib, dfe::libCapicomDelphiSoap);
    EXPECT_EQ(dm.BrioNFSe1.QuebradeLinha, "|");

    EXPECT_TRUE(dm.BrioNCMs1.Validar("22021000"));
    // While the NCMs list is empty, the form of the code decides. Seven digits, nine digits and
    // eight characters with a dot among them are all refused.
    for (const char* errado : {"", "2202100", "220210000", "2202.100"}) EXPECT_FALSE(dm.BrioNCMs1.Validar(errado));
    // Once the list has entries, a well-formed code also has to be in it, so 22021000, accepted
    // above, is now refused.
    dm.BrioNCMs1.NCMs = {"27101259"};
    EXPECT_FALSE(dm.BrioNCMs1.Validar("22021000"));
    EXPECT_TRUE(dm.BrioNCMs1.Validar("27101259"));
}

TEST_F(DmBrioTeste, FaltaDePapelContinuaLigadaDepoisDaTrocaDeModelo) {
    dm.BrioECF1->Desativar();
    dm.BrioECF1->SetModelo(ecfNaoFiscal);
    EXPECT_FALSE(dm.BrioECF1->OnErrorSemPapel());  // the component drops it with the driver
    // DefineModeloECF selects the model and attaches the module's handler again, which a bare
    // SetModelo does not do.
    dm.DefineModeloECF(ecfQuattro);
    ASSERT_TRUE(dm.BrioECF1->OnErrorSemPapel());
    testsupport::DialogsScript dialogs;
    dialogs->AcknowledgeMessages();
    // Raised from the new driver, not the component, to show that the handler is reachable where a
    // paper fault is detected. It also raises the module's count to 1.
    dm.BrioECF1->ECF()->OnErrorSemPapel(dm.BrioECF1.get());
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{"ECF Sem papel. Verifique!"});
    EXPECT_EQ(dm.FaltasDePapel(), 1);
}

}  // namespace
