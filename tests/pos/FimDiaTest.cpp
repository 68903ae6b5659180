// The end of the fiscal day from the main window, on the stand-in printer and
// a fresh data base: the refusals, the Z with its stored data and totalisers,
// the Bloco X and movement files, and a Z that cannot be stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "ecf/BrioECF.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/EntradaRoteiro.h"
#include "pos/uFrmPrincipalECF.h"
#include "core/uDmAuxiliar.h"
#include "dfe/BrioDFeConfiguracoes.h"
#include "paf/BrioBlocoX.h"
#include "sim/PtyPeer.h"
#include "sim/SoapHttpsServer.h"
#include "tests/pos/PosTeste.h"
#include "tests/support/ProcessoFilho.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

const char* const kSerie = "NAOFISCAL0000001";

class FimDia : public testing::Test {
protected:
    void SetUp() override {
        m.InsereUsuario(20, "SUPERVISOR", "s3nh4", 1);
        m.dialogs->AcknowledgeMessages();
        {
            ini::TIniFile ini(paf::ArquivoArqVerifica());
            ini.WriteString("PAFECF", "CAIXA", "001");
            ini.WriteInteger("PAFECF", "Modelo", ecf::ecfNaoFiscal);
            ini.WriteString("PAFECF", "Porta", peer.SlavePath());
            ini.WriteString("PAFECF", "PATHMENUFISCAL", m.pasta.Path());
            ini.WriteString("PAFECF", "Serial", CodificaTexto(kSerie, paf::ChaveArqVerifica));
            ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
            ini.WriteString("GERAL", "CNIEE", "12");
        }
        paf::TFuncoesPAF& p = PAF();
        p.LeArquivoINI();
        p.gPosto = false;
        // The stand-in printer's memory made at its first activation, its legal notice answered.
        m.dialogs->Answer(ui::mrYes);
        ASSERT_TRUE(p.AbrePortaSerial());
        m.brio->BrioECF1->Desativar();
        {
            ini::TIniFile impressora(m.pasta.File("BrioECF001.INI"));
            impressora.WriteString("Variaveis", "Aviso_Legal", "NAO");
            impressora.WriteString("Variaveis", "NumSerie", kSerie);
        }
        ASSERT_TRUE(p.AbrePortaSerial());
        ecf::TBrioECF& e = *m.brio->BrioECF1;
        e.SetIntervaloAposComando(0);
        e.ProgramaAliquota(18, 'T');
        e.ProgramaAliquota(7, 'T');
        std::string dinheiro = "DINHEIRO";
        e.ProgramaFormaPagamento(dinheiro);
        janela = std::make_unique<TFrmPrincipalECF>();
        janela->Timer1->stop();
        reais = janela->Etapas;
        janela->Etapas.XMLReducao = [this](const std::string& arquivo, rtl::TDateTime de, rtl::TDateTime ate) {
            xml.push_back(arquivo + " " + rtl::FormatDateTime("dd/mm/yyyy", de) + " " +
                          rtl::FormatDateTime("dd/mm/yyyy", ate));
        };
        janela->Etapas.RegistrosMovimento = [](const std::string& arquivo, rtl::TDateTime data) {
            rtl::WriteFileBytes(arquivo, "R01|" + rtl::FormatDateTime("ddmmyyyy", data) + "\r\n");
            return true;
        };
    }
    void TearDown() override {
        janela.reset();
        DmAuxiliar = nullptr;
        auxiliar.reset();
    }

    paf::TFuncoesPAF& PAF() { return *m.quendor->PAFECF; }
    std::string DINHEIRO() { return m.brio->BrioECF1->AchaFPGDescricao("DINHEIRO")->Indice; }
    // Two coupons at 18 % and 7 %, with a cancelled item and a discount; a withdrawal and a supply.
    void Dia() {
        paf::TFuncoesPAF& p = PAF();
        ClienteCupom = TClienteCupom{};
        ClienteCupom.CPF = "11111111111";  // no buyer identified
        ASSERT_TRUE(p.AbreCupomFiscal()) << testing::PrintToString(m.dialogs->Texts());
        ASSERT_TRUE(p.ImprimeItemECF("UN", "7891234567895", "OLEO", "18", "", "D", 1, 100.0, 0));
        ASSERT_TRUE(p.ImprimeItemECF("UN", "7894900011517", "AGUA", "7", "", "D", 1, 47.0, 0));
        ASSERT_TRUE(p.ImprimeItemECF("UN", "7891234567895", "OLEO", "18", "", "D", 1, 10.0, 0));
        ASSERT_TRUE(p.CancelarItemCupom("3"));
        ASSERT_TRUE(p.IniciaFechamentoCupom("D", "-1,50"));
        ASSERT_TRUE(p.RegistraFormaPagtoCupom(DINHEIRO(), 200));
        ASSERT_TRUE(p.TerminaFechamentoCupom(""));
        ASSERT_TRUE(p.AbreCupomFiscal());
        ASSERT_TRUE(p.ImprimeItemECF("UN", "7891234567895", "OLEO", "18", "", "D", 1, 20.0, 0));
        ASSERT_TRUE(p.IniciaFechamentoCupom("D", "0"));
        ASSERT_TRUE(p.RegistraFormaPagtoCupom(DINHEIRO(), 20));
        ASSERT_TRUE(p.TerminaFechamentoCupom(""));
        ASSERT_TRUE(p.EfetuaSangria("20,00"));
        ASSERT_TRUE(p.EfetuaSuprimento("100,00"));
    }
    // "Fechar Jornada", confirmed and released by the supervisor.
    void FechaJornada() {
        m.dialogs->Answer(ui::mrYes);
        ui::TEntradaRoteiro digitacao({"@Liberação", "supervisor", "s3nh4"});
        janela->ActFecharJornada->trigger();
    }
    std::vector<std::string> Linhas(const std::string& sql) { return testsupport::Rows(ConexaoGlobal, sql); }
    // The program's own stages of the Bloco X file and of the movement file, the station's
    // certificate there to sign the former.
    void EtapasReais() {
        const auto ac = sim::TCertificadoTeste::GerarAC("AC TESTE");
        certificado = sim::TCertificadoTeste::Gerar(ac, "AUTO POSTO QUENDOR LTDA:11222333000181", false);
        auto& cfg = m.brio->BrioBlocoX1->Configuracoes();
        cfg.Geral().SetSSLLib(dfe::libOpenSSL);
        cfg.Certificados().SetDadosPFX(certificado.PFX("bl0c0"));
        m.quendor->sSenha = "bl0c0";
        m.quendor->sSerial.clear();
        if (!auxiliar) auxiliar = std::make_unique<TDmAuxiliar>();  // the movement file's lists
        DmAuxiliar = auxiliar.get();
        janela->Etapas.XMLReducao = reais.XMLReducao;
        janela->Etapas.RegistrosMovimento = reais.RegistrosMovimento;
    }
    // The next start on the printer's memory and the program's folder a stopped child left.
    void ProximoInicio(const std::string& pasta) {
        m.brio->BrioECF1->Desativar();
        rtl::SetApplicationPath(pasta);
        ini::TIniFile(paf::ArquivoArqVerifica()).WriteString("PAFECF", "Porta", peer.SlavePath());
        PAF().LeArquivoINI();
        ASSERT_TRUE(PAF().AbrePortaSerial());
    }
    // What a stop left in the folder that the next start should have removed.
    static std::vector<std::string> Restos(const std::string& pasta, const std::string& xml,
                                           const std::string& movimento) {
        std::vector<std::string> restam;
        for (const auto& e : std::filesystem::directory_iterator(pasta)) {
            const std::string nome = e.path().filename().string();
            if (nome == rtl::ExtractFileName(movimento) + ".tmp" || nome == "ReducaoZPendente.ini" ||
                nome.rfind(rtl::ExtractFileName(xml) + ".tmp", 0) == 0)
                restam.push_back(nome);
        }
        return restam;
    }
    void FimDoFilho(const std::string& pasta, const std::string& banco) {
        m.brio->BrioECF1->Desativar();
        rtl::SetApplicationPath(m.pasta.Path());
        std::filesystem::remove_all(pasta);
        std::filesystem::remove_all(banco);
    }

    postest::Modulos m;
    sim::TPtyPeer peer;
    std::unique_ptr<TFrmPrincipalECF> janela;
    TFrmPrincipalECF::TEtapas reais;
    sim::TCertificadoTeste certificado;
    std::unique_ptr<TDmAuxiliar> auxiliar;
    std::vector<std::string> xml;
};

TEST_F(FimDia, ReducaoComSeusDadosEArquivosEDepoisSoConsulta) {
    Dia();
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    FechaJornada();
    const std::string hoje = rtl::FormatDateTime("ddmmyyyy", DataAtual());
    const std::string movimento = m.pasta.File("000012" + std::string(kSerie).substr(2) + hoje + ".TXT");
    EXPECT_EQ(m.dialogs->Texts(),
              (std::vector<std::string>{"Após o fechamento da jornada não mais será possível emitir cupons fiscais!\r"
                                        "Continuar?",
                                        "Arquivo XML de redução gerado: " + m.pasta.File("REDUCAO_" + hoje + ".xml"),
                                        "Arquivo de movimento criado em: " + movimento}));
    EXPECT_EQ(xml, (std::vector<std::string>{m.pasta.File("REDUCAO_" + hoje + ".xml") + " " +
                                             rtl::FormatDateTime("dd/mm/yyyy", DataAtual()) + " " +
                                             rtl::FormatDateTime("dd/mm/yyyy", DataAtual())}));
    EXPECT_EQ(PAF().sControleECFAtivo, 3);

    // The Z data: the printer's text, one reduction row and its totalisers in order.
    EXPECT_EQ(rtl::ReadFileBytes(m.pasta.File("DadosUltimaReducaoZ.ini")), m.brio->BrioECF1->DadosUltimaReducaoZ());
    EXPECT_EQ(Linhas("select seriaecf, contador_reducao, coo_inicial, coo_final, venda_bruta, automatica "
                     "from registro60m"),
              (std::vector<std::string>{std::string(kSerie) + " 1 1 4 177 N"}));
    // One row per rate of the printer (the stand-in's F, N and I slots are totals of their
    // own, in the F, N and I rows, never 0 % rates), then the named totalisers in order. After the Z the
    // printer's receipts add up to nothing, so OPNF holds the Z's supply + withdrawal; the
    // cancelled item and the subtotal's discount are the day's cancellations and discounts.
    EXPECT_EQ(Linhas("select aliquota_trib, totalizador from registro60a order by id"),
              (std::vector<std::string>{"1800 118,98", "0700 46,52", "OPNF 120", "CANC 10", "DESC 1,5", "AT 0", "F 0", "N 0", "I 0"}));

    // The movement file of today, signed.
    ASSERT_TRUE(rtl::FileExists(movimento));
    std::string publica = m.brio->BrioEAD1->CalcularChavePublica();
    m.brio->BrioEAD1->OnGetChavePublica = [&](std::string& c) { c = publica; };
    EXPECT_TRUE(m.brio->BrioEAD1->VerificarEADArquivo(movimento));
    EXPECT_EQ(rtl::ReadFileBytes(movimento).substr(0, 14), "R01|" + hoje + "\r\n");

    // Now only consultation.
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    janela->ActFecharJornada->trigger();
    EXPECT_EQ(m.dialogs->Texts(), (std::vector<std::string>{"Sistema habilitado apenas para consultas!"}));
}

// A day of supplies and withdrawals only: after the Z the printer's non-fiscal receipts and its
// non-taxed totalisers add up to exactly 0, so the OPNF row holds the Z's supply + withdrawal.
// Either on a printer whose table holds the withdrawal at 01 and the supply at 02, or on the
// stand-in printer as the till leaves it, numbering its receipts as they are first used: the
// opening supply comes first, at 01, and the withdrawal at 02.
class FimDiaSoNaoFiscal : public FimDia, public testing::WithParamInterface<bool> {};

TEST_P(FimDiaSoNaoFiscal, DiaSoDeSuprimentoESangriaTemOPNFDaReducao) {
    const bool programada = GetParam();
    if (programada)
        for (std::string cnf : {"SANGRIA", "SUPRIMENTO"})
            m.brio->BrioECF1->ECF()->ProgramaComprovanteNaoFiscal(cnf, "V");
    ASSERT_TRUE(PAF().EfetuaSuprimento("50,00"));
    ASSERT_TRUE(PAF().EfetuaSangria("12,50"));
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    FechaJornada();
    const std::string z = rtl::ReadFileBytes(m.pasta.File("DadosUltimaReducaoZ.ini"));
    ASSERT_NE(z.find(programada ? "01_SANGRIA = 12" : "01_SUPRIMENTO = 50"), std::string::npos) << z;
    EXPECT_EQ(Linhas("select aliquota_trib, totalizador from registro60a order by id"),
              (std::vector<std::string>{"1800 0", "0700 0", "OPNF 62,5", "CANC 0", "DESC 0", "AT 0", "F 0", "N 0",
                                        "I 0"}));
}

INSTANTIATE_TEST_SUITE_P(Tabela, FimDiaSoNaoFiscal, testing::Bool(), [](const testing::TestParamInfo<bool>& i) {
    return i.param ? std::string("SangriaEm01SuprimentoEm02") : std::string("NumeradosPeloUso");
});

TEST_F(FimDia, RecusasNaoMudamNada) {
    // A till open is closed first.
    m.Exec("insert into caixa (id, data_abertura, hora_abertura, valor_abertura, idfunc, fechado, idempresa, caixa, "
           "idoperador) values (900, current_date, current_timestamp, 10, 1, 'N', 1, '001', 20)");
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    janela->ActFecharJornada->trigger();
    EXPECT_EQ(m.dialogs->Texts(),
              (std::vector<std::string>{"Há caixa aberto. Proceda o fechamento antes de finalizar a jornada fiscal!"}));
    m.Exec("update caixa set fechado = 'S', data_fechamento = current_date");
    // "No" to the question, then the release refused with Esc.
    m.dialogs->Clear();
    m.dialogs->Answer(ui::mrNo);
    janela->ActFecharJornada->trigger();
    {
        m.dialogs->Answer(ui::mrYes);
        ui::TEntradaRoteiro digitacao({"@Liberação", "<ESC>"});
        janela->ActFecharJornada->trigger();
    }
    // "Emitir Z Pendente" on the day of movement is refused.
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    QAction* zPendente = janela->findChild<QAction*>("EmitirZPendente1");
    ASSERT_NE(zPendente, nullptr);
    zPendente->trigger();
    EXPECT_EQ(m.dialogs->Texts(),
              (std::vector<std::string>{"Para emitir a redução do dia, use a opção para fechar a Jornada Fiscal!"}));
    EXPECT_EQ(m.Valor("select count(*) from registro60m"), "0");
    EXPECT_EQ(PAF().sControleECFAtivo, 0);
    EXPECT_TRUE(PAF().VerificaJornadaFiscal());
}

TEST_F(FimDia, ZQueNaoSeGravaAvisaEOsArquivosSaemMesmoAssim) {
    Dia();
    m.Exec("alter table registro60m add constraint ck_teste_60m check (venda_bruta < 0)");
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    FechaJornada();
    const auto textos = m.dialogs->Texts();
    bool avisou = false;
    for (const auto& t : textos) avisou = avisou || t == "Erro ao gravar os dados da redução. Use o cadastro para armazenar os mesmos!";
    EXPECT_TRUE(avisou) << testing::PrintToString(textos);
    EXPECT_EQ(textos.back().rfind("Arquivo de movimento criado em: ", 0), 0u);
    EXPECT_EQ(PAF().sControleECFAtivo, 3);
}

// ---------------------------------------------------------------- the chain stopped part-way

// Boxes of the child: the one whose text begins with QUENDOR_Z_MORTE's text kills it.
class CaixasQueMatam : public testsupport::ScriptedDialogs {
public:
    explicit CaixasQueMatam(std::string texto) : FTexto(std::move(texto)) { AcknowledgeMessages(); }
    int MessageDlg(const std::string& caption, const std::string& text, ui::TMsgDlgType type,
                   ui::TMsgDlgButtons buttons) override {
        if (!FTexto.empty() && text.rfind(FTexto, 0) == 0) raise(SIGKILL);
        return ScriptedDialogs::MessageDlg(caption, text, type, buttons);
    }

private:
    std::string FTexto;
};

// The chain's files as a stand-in writes them: the Bloco X file through the durable write
// that the real one uses, the registers of the movement file straight into the name given.
// At the step of `morte` the process is killed: in the middle of a file, or with the
// registers complete but not yet signed.
void EtapasQueMorrem(TFrmPrincipalECF& janela, const std::string& morte) {
    janela.Etapas.XMLReducao = [morte](const std::string& arquivo, rtl::TDateTime, rtl::TDateTime) {
        if (morte == "xml") {
            // cut short in the temporary file of the durable write
            std::ofstream(arquivo + ".tmpq7Zk2P", std::ios::binary) << "<novo";
            raise(SIGKILL);
        }
        rtl::WriteFileBytes(arquivo, "<novo/>");
    };
    janela.Etapas.RegistrosMovimento = [morte](const std::string& arquivo, rtl::TDateTime) {
        std::FILE* f = std::fopen(arquivo.c_str(), "wb");
        std::fputs("R01|NOVO", f);
        if (morte == "registros") {
            std::fflush(f);
            raise(SIGKILL);
        }
        std::fputs("|COMPLETO\r\n", f);
        std::fclose(f);
        if (morte == "registros_completos") raise(SIGKILL);
        return true;
    };
}

const std::string kXMLAntigo = "<antigo/>", kMovimentoAntigo = "R01|ANTIGO\r\nEAD00\r\n";

// The child: the day closed with old files of the same names in place, killed at QUENDOR_Z_MORTE.
TEST_F(FimDia, FilhoInterrompido) {
    const char* saida = std::getenv("QUENDOR_Z_SAIDA");
    if (!saida) GTEST_SKIP() << "só no processo filho";
    const std::string morte = std::getenv("QUENDOR_Z_MORTE");
    rtl::WriteFileBytes(saida, m.pasta.Path() + "\n" + m.base.Dir().Path() + "\n");
    const std::string hoje = rtl::FormatDateTime("ddmmyyyy", DataAtual());
    // (written in place: a rename into these names is where a child of ao_renomear dies)
    std::ofstream(m.pasta.File("REDUCAO_" + hoje + ".xml"), std::ios::binary) << kXMLAntigo;
    std::ofstream(m.pasta.File("000012" + std::string(kSerie).substr(2) + hoje + ".TXT"), std::ios::binary)
        << kMovimentoAntigo;
    Dia();
    if (morte == "ao_renomear") EtapasReais();  // killed where QUENDOR_MORTE_AO_RENOMEAR says
    else EtapasQueMorrem(*janela, morte);
    const std::map<std::string, std::string> mensagens = {{"aviso_xml", "Arquivo XML de redução gerado"},
                                                          {"aviso_movimento", "Arquivo de movimento criado em"}};
    const auto m2 = mensagens.find(morte);
    auto matadora = std::make_unique<CaixasQueMatam>(m2 == mensagens.end() ? "" : m2->second);
    matadora->Answer(ui::mrYes);
    const auto antes = ui::SetDialogs(std::move(matadora));
    ui::TEntradaRoteiro digitacao({"@Liberação", "supervisor", "s3nh4"});
    janela->ActFecharJornada->trigger();
    raise(SIGKILL);  // the chain done: killed before anything else
}

// The day closed and killed at each step of the chain after the Z, over older files of the
// same names: each time the final names hold the older file or the complete new one, and the
// next start makes the files the stop left unmade.
TEST_F(FimDia, ZInterrompidaEmCadaPassoDeixaOAntigoOuONovoEOInicioCompleta) {
    const std::string hoje = rtl::FormatDateTime("ddmmyyyy", DataAtual());
    for (const std::string morte :
         {"xml", "aviso_xml", "registros", "registros_completos", "aviso_movimento", "fim"}) {
        SCOPED_TRACE(morte);
        testsupport::TempDir saida;
        const int estado = testsupport::RodaTesteFilho(
            "FimDia.FilhoInterrompido", {{"QUENDOR_Z_SAIDA", saida.File("pastas")}, {"QUENDOR_Z_MORTE", morte}});
        ASSERT_TRUE(testsupport::MortoPorSIGKILL(estado)) << estado;
        std::istringstream pastas(rtl::ReadFileBytes(saida.File("pastas")));
        std::string pasta, banco;
        std::getline(pastas, pasta);
        std::getline(pastas, banco);
        const std::string xml = pasta + "REDUCAO_" + hoje + ".xml";
        const std::string movimento = pasta + "000012" + std::string(kSerie).substr(2) + hoje + ".TXT";
        const auto assinado = [](const std::string& texto) {
            return texto.rfind("R01|NOVO|COMPLETO\r\n", 0) == 0 && texto.find("\r\nEAD") != std::string::npos &&
                   texto.size() > 40;
        };
        // What the stop left under the final names.
        const std::string xmlMorto = rtl::ReadFileBytes(xml), movimentoMorto = rtl::ReadFileBytes(movimento);
        EXPECT_TRUE(xmlMorto == kXMLAntigo || xmlMorto == "<novo/>") << xmlMorto;
        EXPECT_TRUE(movimentoMorto == kMovimentoAntigo || assinado(movimentoMorto)) << movimentoMorto;
        EXPECT_EQ(xmlMorto == "<novo/>", morte != "xml");
        EXPECT_EQ(assinado(movimentoMorto), morte == "aviso_movimento" || morte == "fim");

        // The next start, on the printer's memory and the folder the child left.
        ProximoInicio(pasta);
        EtapasQueMorrem(*janela, "");
        janela->Etapas.ReducaoZGravada = [](int, const std::string&) { return true; };
        janela->CompletaArquivosDaReducao();
        EXPECT_EQ(rtl::ReadFileBytes(xml), "<novo/>");
        EXPECT_TRUE(assinado(rtl::ReadFileBytes(movimento))) << rtl::ReadFileBytes(movimento);
        const auto restam = Restos(pasta, xml, movimento);
        EXPECT_TRUE(restam.empty()) << testing::PrintToString(restam);
        FimDoFilho(pasta, banco);
    }
}

// The day closed through the program's own stages, killed at the rename of each file of the
// chain after the Z (the new file whole under its temporary name, the older one still under the
// final name): the final names hold the older files, and the next start makes both, signed.
TEST_F(FimDia, ZMortaAoRenomearCadaArquivoDeixaOAntigoEOInicioCompleta) {
    const std::string hoje = rtl::FormatDateTime("ddmmyyyy", DataAtual());
    const std::string nomeXml = "REDUCAO_" + hoje + ".xml";
    const std::string nomeMovimento = "000012" + std::string(kSerie).substr(2) + hoje + ".TXT";
    const auto xmlNovo = [](const std::string& texto) {
        return texto != kXMLAntigo && texto.find("<ReducaoZ") != std::string::npos &&
               texto.find("Signature") != std::string::npos;
    };
    const auto movimentoNovo = [](const std::string& texto) {
        return texto.rfind("U1", 0) == 0 && texto.find("\r\nR01") != std::string::npos &&
               texto.find("\r\nEAD") != std::string::npos;
    };
    for (const std::string& alvo : {nomeXml, nomeMovimento}) {
        SCOPED_TRACE(alvo);
        testsupport::TempDir saida;
        auto ambiente = testsupport::MorteAoRenomear(alvo, saida.File("morte"));
        ambiente.emplace_back("QUENDOR_Z_SAIDA", saida.File("pastas"));
        ambiente.emplace_back("QUENDOR_Z_MORTE", "ao_renomear");
        ASSERT_TRUE(testsupport::MortoPorSIGKILL(testsupport::RodaTesteFilho("FimDia.FilhoInterrompido", ambiente)));
        std::istringstream pastas(rtl::ReadFileBytes(saida.File("pastas")));
        std::string pasta, banco;
        std::getline(pastas, pasta);
        std::getline(pastas, banco);
        const std::string xml = pasta + nomeXml, movimento = pasta + nomeMovimento;
        // Killed at that rename, the new file whole under its temporary name.
        const testsupport::TMorteAoRenomear morte = testsupport::LeMorteAoRenomear(saida.File("morte"));
        EXPECT_EQ(morte.Temporario.rfind(pasta + alvo + ".tmp", 0), 0u) << morte.Temporario;
        EXPECT_GT(morte.Tamanho, 0);
        if (alvo == nomeXml) {
            EXPECT_EQ(rtl::ReadFileBytes(xml), kXMLAntigo);
            EXPECT_EQ(rtl::ReadFileBytes(movimento), kMovimentoAntigo);
        } else {
            EXPECT_TRUE(xmlNovo(rtl::ReadFileBytes(xml))) << rtl::ReadFileBytes(xml);
            EXPECT_EQ(rtl::ReadFileBytes(movimento), kMovimentoAntigo);
        }

        // The next start: the Z's data, not in this data base, are stored from the printer, and
        // the files made of them.
        ProximoInicio(pasta);
        EtapasReais();
        m.dialogs->Clear();
        janela->CompletaArquivosDaReducao();
        EXPECT_TRUE(xmlNovo(rtl::ReadFileBytes(xml))) << rtl::ReadFileBytes(xml) << "\n"
                                                      << testing::PrintToString(m.dialogs->Texts());
        EXPECT_TRUE(movimentoNovo(rtl::ReadFileBytes(movimento))) << rtl::ReadFileBytes(movimento);
        const auto restam = Restos(pasta, xml, movimento);
        EXPECT_TRUE(restam.empty()) << testing::PrintToString(restam);
        FimDoFilho(pasta, banco);
    }
}

// A note left by a stop before the printer made its Z: the next start makes no file of it.
TEST_F(FimDia, NotaDeZNaoFeitaNaoFazArquivos) {
    std::vector<std::string> feitos;
    janela->Etapas.XMLReducao = [&](const std::string& a, rtl::TDateTime, rtl::TDateTime) { feitos.push_back(a); };
    janela->Etapas.RegistrosMovimento = [&](const std::string& a, rtl::TDateTime) {
        feitos.push_back(a);
        return true;
    };
    ini::TIniFile nota(m.pasta.File("ReducaoZPendente.ini"));
    nota.WriteInteger("REDUCAO", "CRZ", rtl::StrToIntDef(m.brio->BrioECF1->NumCRZ(), 0));
    nota.WriteString("REDUCAO", "Serie", kSerie);
    nota.WriteString("XML", "Arquivo", m.pasta.File("REDUCAO_01012026.xml"));
    nota.WriteString("MOVIMENTO", "Arquivo", m.pasta.File("MOV.TXT"));
    janela->CompletaArquivosDaReducao();
    EXPECT_TRUE(feitos.empty());
    EXPECT_FALSE(rtl::FileExists(m.pasta.File("ReducaoZPendente.ini")));
}

// A stop after the printer's Z and before the day's stock was taken: the next start takes it,
// as it makes the files the stop left unmade.
TEST_F(FimDia, NotaDeZFeitaTomaOEstoqueDoDiaQueAParadaDeixou) {
    janela->Etapas.ReducaoZGravada = [](int, const std::string&) { return true; };
    {
        ini::TIniFile nota(m.pasta.File("ReducaoZPendente.ini"));
        nota.WriteInteger("REDUCAO", "CRZ", rtl::StrToIntDef(m.brio->BrioECF1->NumCRZ(), 0) - 1);
        nota.WriteString("REDUCAO", "Serie", kSerie);
        nota.WriteDate("ESTOQUE", "Data", DataAtual());
    }
    m.Exec("update estoque set quantidade = 123, estoque_dia = 0 where idproduto = 4");
    janela->CompletaArquivosDaReducao();
    EXPECT_EQ(m.Valor("select estoque_dia from estoque where idproduto = 4"), "123");
    EXPECT_FALSE(rtl::FileExists(m.pasta.File("ReducaoZPendente.ini")));
}

// A stop after the printer's Z and before the day's fuel book page: the next start writes the
// page, once (a start that finds the page written adds none).
TEST_F(FimDia, NotaDeZFeitaFazAPaginaDoLivroLMCQueAParadaDeixouUmaVez) {
    PAF().gPosto = true;
    janela->Etapas.ReducaoZGravada = [](int, const std::string&) { return true; };
    const auto anota = [&] {
        ini::TIniFile nota(m.pasta.File("ReducaoZPendente.ini"));
        nota.WriteInteger("REDUCAO", "CRZ", rtl::StrToIntDef(m.brio->BrioECF1->NumCRZ(), 0) - 1);
        nota.WriteString("REDUCAO", "Serie", kSerie);
        nota.WriteDate("LMC", "Data", DataAtual());
    };
    const std::string paginas = "select count(*) from livro_lmc_pag where data_pagina = current_date";
    const std::string combustiveis =
        m.Valor("select count(distinct p.id) from produtos p inner join tanques_abastec t on t.id_produto = p.id "
                "where p.combustivel = 'S'");
    ASSERT_NE(combustiveis, "0");
    ASSERT_EQ(m.Valor(paginas), "0");
    anota();
    janela->CompletaArquivosDaReducao();
    EXPECT_EQ(m.Valor(paginas), combustiveis);  // a line of each fuel
    EXPECT_EQ(m.Valor("select count(distinct num_pagina) from livro_lmc_pag where data_pagina = current_date"), "1");
    EXPECT_FALSE(rtl::FileExists(m.pasta.File("ReducaoZPendente.ini")));
    anota();
    janela->CompletaArquivosDaReducao();
    EXPECT_EQ(m.Valor(paginas), combustiveis);
    EXPECT_FALSE(rtl::FileExists(m.pasta.File("ReducaoZPendente.ini")));
}

}  // namespace
