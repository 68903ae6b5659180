// The Daruma driver through the printer component, against the simulated
// printer on a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioInformacoes.h"
#include "ecf_drivers/BrioECFDaruma.h"
#include "ecf_drivers/BrioECFDarumaProtocolo.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "sim/DarumaSim.h"
#include "sim/EcfSession.h"
#include "sim/PtyPeer.h"
#include "tests/support/TempDir.h"

using namespace ecf;

namespace {

std::string B(const char* s, size_t n) { return std::string(s, n); }

// The message of what the call raises, with its class checked.
template <class E, class F>
std::string Mensagem(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("outra exceção: ") + e.what();
    }
    return "nada levantado";
}

class DarumaNoPty : public ::testing::Test {
protected:
    explicit DarumaNoPty(sim::TDarumaSim::TFamilia familia = sim::TDarumaSim::famMFD) : Sim(Peer, familia) {}

    void SetUp() override {
        RegistraDriverDaruma();
        Ecf.SetModelo(ecfDaruma);
        Ecf.SetPorta(Peer.SlavePath());
        Ecf.SetArqLOG(Pasta.File("briolog.txt"));
        Ecf.SetReTentar(false);
        Ecf.SetExibeMensagem(false);
        Ecf.SetBloqueiaMouseTeclado(false);
        Ecf.SetIntervaloAposComando(0);
        Ecf.SetTimeOut(2);
        Ecf.Ativar();
        Sim.LimparComandos();
    }
    void TearDown() override {
        if (!EsperaErros) {
            EXPECT_TRUE(Sim.Erros().empty()) << Sim.Erros().front();
        }
    }
    bool EsperaErros = false;

    TBrioECFDaruma& D() { return dynamic_cast<TBrioECFDaruma&>(*Ecf.ECF()); }
    std::string Log() const {
        const std::string arq = Pasta.File("briolog.txt");
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }
    // Commands received that begin with these bytes.
    std::vector<std::string> Com(const std::string& prefixo) const {
        std::vector<std::string> r;
        for (const std::string& c : Sim.Comandos())
            if (c.rfind(prefixo, 0) == 0) r.push_back(c);
        return r;
    }

    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;
    sim::TDarumaSim Sim;
    TBrioECF Ecf;
};

}  // namespace

TEST_F(DarumaNoPty, ActivationRecognisesTheMFDModel) {
    EXPECT_TRUE(D().MFD());
    EXPECT_TRUE(D().Termica());
    EXPECT_EQ(D().ModeloDaruma(), fs2100T);
    EXPECT_EQ(D().SubModeloECF(), "FS-2100T");
    EXPECT_EQ(D().NumVersao(), "010500");
    EXPECT_EQ(D().DecimaisQtd(), 3);
    EXPECT_EQ(D().DecimaisPreco(), 2);
    EXPECT_EQ(Ecf.ModeloStr(), "Daruma");
    EXPECT_EQ(Ecf.Estado(), estLivre);
    EXPECT_EQ(Ecf.NumSerie(), "DR0911BR000000275119");
    EXPECT_EQ(Ecf.NumCupom(), "001234");
}

TEST_F(DarumaNoPty, CouponWithItemsDiscountSubtotalPaymentAndClose) {
    Ecf.AbreCupom("12345678909", "JOSE DA SILVA", "RUA A, 1");
    EXPECT_TRUE(Sim.CupomAberto());
    EXPECT_EQ(D().RespostasComando().Fields("COO").AsString(), "001235");
    EXPECT_EQ(Ecf.NumCupom(), "001235");
    // The opening carries the buyer, so the closing sends no buyer block.
    ASSERT_EQ(Com("\x1c" "F\xc8").size(), 1u);
    EXPECT_EQ(Com("\x1c" "F\xc8")[0], "\x1c" "F\xc8" "12345678909\xff" "JOSE DA SILVA\xff" "RUA A, 1\xff");
    EXPECT_EQ(Ecf.Estado(), estVenda);

    Ecf.VendeItem("789", "ARROZ 5KG", "18", 2, 10.5, 0, "UN");
    Ecf.VendeItem("123", "FEIJAO", "7", 1.5, 4, 10, "KG", "%", "D");
    const auto itens = Com("\x1c" "F\xc9");
    ASSERT_EQ(itens.size(), 2u);
    // Rate index, Z7 quantity (3 decimals), Z8 price (2 decimals), 12 zeros, "18", code 14, unit 3, text FFh.
    EXPECT_EQ(itens[0], std::string("\x1c" "F\xc9" "01" "0002000" "00001050" "000000000000" "18") +
                            "789           " "UN " "ARROZ 5KG\xff");
    EXPECT_EQ(D().RespostasComando().Fields("NumeroItem").AsString(), "002");
    const auto desc = Com("\x1c" "F\xca");
    ASSERT_EQ(desc.size(), 1u);
    EXPECT_EQ(desc[0], "\x1c" "F\xca" "002" "0" "1000" "0000000");  // 10.00 % on item 2
    // Framed as the printer checks it: the XOR of every byte after the command.
    const auto quadros = Sim.Quadros();
    const std::string item1 = daruma::PreparaComando(itens[0]);
    EXPECT_NE(std::find(quadros.begin(), quadros.end(), item1), quadros.end());

    Ecf.SubtotalizaCupom(-1);
    EXPECT_EQ(Com("\x1c" "F\xce").at(0), "\x1c" "F\xce" "1" "000000000100");
    EXPECT_EQ(Ecf.Estado(), estPagamento);
    Ecf.EfetuaPagamento("01", 20, "TROCO");
    EXPECT_EQ(Com("\x1c" "F\xd1").at(0), "\x1c" "F\xd1" "01" "000000002000" "TROCO\xff");
    EXPECT_EQ(D().RespostasComando().Fields("Saldo").AsString(), "000000000540");
    Ecf.EfetuaPagamento("02", 10);
    EXPECT_EQ(D().RespostasComando().Fields("Saldo").AsString(), "-460");
    Ecf.FechaCupom("Obrigado\nVolte sempre");
    EXPECT_FALSE(Sim.CupomAberto());
    EXPECT_TRUE(Com("\x1c" "F\xf0").empty());
    const std::string fecha = Com("\x1c" "F\xd2").at(0);
    EXPECT_EQ(fecha.substr(0, 4), "\x1c" "F\xd2" "0");
    EXPECT_NE(fecha.find("Obrigado\r\nVolte sempre"), std::string::npos);
    EXPECT_EQ(D().RespostasComando().Fields("TotalLiquido").AsString(), "000000002540");
    EXPECT_EQ(Ecf.Estado(), estLivre);
    EXPECT_EQ(Sim.NumItens(), 2);
}

// A refused command raises the composed message: model, the code's text and the extended one.
TEST_F(DarumaNoPty, PrinterErrorsRaiseTheirTexts) {
    struct Caso {
        int Erro, ErroSTD;
        const char* Texto;
    } casos[] = {
        {16, 0, "Erro retornado pela Impressora: Daruma\r\n\r\nErro de sintaxe no comando"},
        {11, 82,
         "Erro retornado pela Impressora: Daruma\r\n\r\nDocumento não foi aberto\r\nErro estendido (082 -> CF não "
         "aberto)"},
        {77, 0, "Erro retornado pela Impressora: Daruma\r\n\r\nErro retornado pelo ECF: 77"},
    };
    for (const Caso& c : casos) {
        Sim.FalharProximo(c.Erro, c.ErroSTD);
        EXPECT_EQ(Mensagem<EBrioECFSemResposta>([&] { Ecf.LeituraX(); }), c.Texto);
        EXPECT_EQ(D().Erro(), c.Erro);
    }
    // Refused at the first attempt, no resend.
    EXPECT_EQ(Com("\x1c" "F\xeb").size(), 3u);
    EXPECT_NE(Log().find("Daruma: Falha no Envio do CMD. Tentativa: 1 - Erro: 16 - Estendido: 0"), std::string::npos);
}

// Warning 40 and errors 35 and 99 are sent again, 100 ms apart, up to 10 times; the refusal of
// the tenth attempt is raised (the command was not carried out).
TEST_F(DarumaNoPty, BusyCodesAreResentUpToTenTimes) {
    Sim.FalharProximo(35, 0, 0, 2);
    Ecf.LeituraX();
    EXPECT_EQ(Com("\x1c" "F\xeb").size(), 3u);
    EXPECT_NE(Log().find("        Tentando novamente"), std::string::npos);
    Sim.LimparComandos();
    Sim.FalharProximo(99, 0, 40, 10);
    EXPECT_EQ(Mensagem<EBrioECFSemResposta>([&] { Ecf.LeituraX(); }),
              "Erro retornado pela Impressora: Daruma\r\n\r\nErro retornado pelo ECF: 99");
    EXPECT_EQ(Com("\x1c" "F\xeb").size(), 10u);
    EXPECT_EQ(D().Erro(), 99);
}

// Paper out goes to the out-of-paper treatment; low paper only warns.
TEST_F(DarumaNoPty, PaperOutAndLowPaper) {
    int avisos = 0;
    Ecf.ECF()->OnMsgPoucoPapel = [&](TBrioECFComponenteBase*) { ++avisos; };
    Sim.FalharProximo(0, 0, 1);  // warning bit 0: low paper
    EXPECT_NO_THROW(Ecf.LeituraX());
    EXPECT_EQ(avisos, 1);
    Sim.FalharProximo(0, 72);
    EXPECT_EQ(Mensagem<EBrioECFSemPapel>([&] { Ecf.LeituraX(); }), "FIM DE PAPEL");
    Sim.FalharProximo(50);
    EXPECT_EQ(Mensagem<EBrioECFSemPapel>([&] { Ecf.LeituraX(); }), "FIM DE PAPEL");
}

// Garbage, a reply without CR and silence end in the time-out error, each within the time-out.
TEST_F(DarumaNoPty, BadRepliesEndInTheTimeOutError) {
    Ecf.SetTimeOut(1);
    for (const std::string& resposta : {std::string("lixo sem dois pontos\r"), std::string(":0000000\xeb"),
                                       std::string("\x15")}) {
        Sim.ResponderProximo(resposta);
        EXPECT_EQ(Mensagem<EBrioECFTimeOut>([&] { D().RetornaInfoECF("26"); }),
                  "Impressora Daruma não está respondendo")
            << sim::Printable(resposta);
    }
    Sim.SilenciarProximos();
    EXPECT_EQ(Mensagem<EBrioECFTimeOut>([&] { D().RetornaInfoECF("26"); }), "Impressora Daruma não está respondendo");
    // The next command works again.
    EXPECT_EQ(D().RetornaInfoECF("26"), "001234");
}

// A frame with a wrong check byte is refused by the printer with error 16.
TEST_F(DarumaNoPty, TheSimulatorRefusesABadCheckByte) {
    Ecf.ECF()->Device()->EnviaString(B("\x1c" "F\xeb" "0\x00", 5));
    ASSERT_TRUE(Peer.WaitReceived(5, 10000));
    for (int i = 0; i < 2000 && Sim.Erros().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(Sim.Erros().size(), 1u);
    EXPECT_NE(Sim.Erros()[0].find("byte verificador errado"), std::string::npos);
    EsperaErros = true;
}

TEST_F(DarumaNoPty, ReadingsAndReduction) {
    const int crz = Sim.CRZ();
    Ecf.ReducaoZ(rtl::EncodeDateTime(2026, 12, 17, 23, 59, 1, 0));
    EXPECT_EQ(Com("\x1c" "F\xea").at(0), "\x1c" "F\xea" "171226235901");
    EXPECT_EQ(Sim.CRZ(), crz + 1);
    EXPECT_EQ(Ecf.NumCRZ(), rtl::IntToStrZero(crz + 1, 4));

    // A Z reduction with a coupon open (extended error 78) cancels it and reduces again.
    Ecf.AbreCupom();
    Sim.LimparComandos();
    Ecf.ReducaoZ(rtl::EncodeDateTime(2026, 12, 17, 23, 59, 2, 0));
    EXPECT_FALSE(Sim.CupomAberto());
    EXPECT_EQ(Com("\x1c" "F\xea").size(), 2u);
    EXPECT_EQ(Com("\x1c" "F\xd3").size(), 1u);
    EXPECT_EQ(Sim.CRZ(), crz + 2);
    // A printer that keeps answering 78 gets one cancel and one more try, then its error stands.
    Ecf.AbreCupom();
    Sim.LimparComandos();
    Sim.FalharComando("\x1c" "F\xea", 10, 78, 2);
    EXPECT_NE(Mensagem<EBrioECFSemResposta>([&] { Ecf.ReducaoZ(rtl::EncodeDateTime(2026, 12, 17, 23, 59, 3, 0)); })
                  .find("078 -> CF aberto"),
              std::string::npos);
    EXPECT_EQ(Com("\x1c" "F\xea").size(), 2u);
    EXPECT_EQ(Com("\x1c" "F\xd3").size(), 1u);

    // The X reading as text, without the print controls.
    rtl::TStringList linhas;
    Ecf.LeituraXSerial(linhas);
    ASSERT_GE(linhas.Count(), 2);
    // The reply's own header stays on the first line.
    EXPECT_EQ(linhas[0], ":0000000\xeb" "LEITURA X");
    EXPECT_EQ(linhas[1].substr(0, 5), "COO: ");
    EXPECT_EQ(linhas.Text().find('\x1b'), std::string::npos);

    EXPECT_DOUBLE_EQ(Ecf.GrandeTotal(), 10000);
    EXPECT_EQ(Ecf.NumCRO(), "0002");
}

TEST_F(DarumaNoPty, CancellingAndState) {
    EXPECT_EQ(Mensagem<EBrioECFCMDInvalido>([&] { D().CancelaCupom(); }), "Não existe documento para cancelar.");
    Ecf.AbreCupom();
    Ecf.VendeItem("1", "PAO", "18", 1, 2);
    Ecf.CancelaItemVendido(1);
    EXPECT_EQ(Com("\x1c" "F\xcb").at(0), "\x1c" "F\xcb" "001");
    Ecf.CancelaCupom();
    EXPECT_FALSE(Sim.CupomAberto());
    EXPECT_EQ(D().RespostasComando().Fields("COO").AsString(), "001235");
    // Blocked after the day's reduction (bit 3), pending reduction (bit 2) in the GS ACK status.
    Sim.ResponderProximo(B(":\xc8" "0560\r", 7));
    Sim.ResponderProximo(":0008000\r");
    EXPECT_EQ(D().Estado(), estBloqueada);
    Sim.ResponderProximo(B(":\xc8" "0560\r", 7));
    Sim.ResponderProximo(":0004000\r");
    EXPECT_EQ(D().Estado(), estRequerZ);
}

TEST_F(DarumaNoPty, RegisterRangeAndArguments) {
    EXPECT_EQ(Mensagem<EBrioECFErro>([&] { D().RetornaInfoECF("0"); }),
              "Não existe nenhum Informação com o Registrador: 0(0)");
    EXPECT_EQ(Mensagem<EBrioECFErro>([&] { D().RetornaInfoECF("579"); }),
              "Não existe nenhum Informação com o Registrador: 579(579)");
    EXPECT_TRUE(Com("\x1c" "R").empty());
    Ecf.AbreCupom();
    EXPECT_EQ(Mensagem<EBrioECFCMDInvalido>([&] { D().VendeItem("1", "X", "01", 100000, 1); }),
              "Quantidade deve ser inferior a 99999.");
}

TEST(DarumaAtivacao, RefusesANonSerialDevice) {
    RegistraDriverDaruma();
    testsupport::TempDir pasta;
    TBrioECF ecf;
    ecf.SetModelo(ecfDaruma);
    ecf.SetPorta("FILE:" + pasta.File("saida.txt"));
    ecf.SetReTentar(false);
    ecf.SetExibeMensagem(false);
    EXPECT_EQ(Mensagem<EBrioECFErro>([&] { ecf.Ativar(); }),
              "A impressora: Daruma requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
    EXPECT_FALSE(ecf.Ativo());
    EXPECT_FALSE(rtl::FileExists(pasta.File("saida.txt")));
}

TEST(DarumaAtivacao, ASilentPrinterFailsActivationAndClosesThePort) {
    RegistraDriverDaruma();
    sim::TPtyPeer peer;  // answers nothing
    TBrioECF ecf;
    ecf.SetModelo(ecfDaruma);
    ecf.SetPorta(peer.SlavePath());
    ecf.SetReTentar(false);
    ecf.SetExibeMensagem(false);
    ecf.SetBloqueiaMouseTeclado(false);
    ecf.SetTimeOut(1);
    EXPECT_EQ(Mensagem<EBrioECFTimeOut>([&] { ecf.Ativar(); }), "Impressora Daruma não está respondendo");
    EXPECT_FALSE(ecf.Ativo());
    EXPECT_FALSE(ecf.ECF()->Device()->Ativo());
}

namespace {

class DarumaFS345 : public DarumaNoPty {
protected:
    DarumaFS345() : DarumaNoPty(sim::TDarumaSim::famFS345) {}
};

}  // namespace

// The FS-345 family does not answer the register read: ESC commands ending in CR.
TEST_F(DarumaFS345, CouponInTheEscDialect) {
    EXPECT_FALSE(D().MFD());
    EXPECT_EQ(D().NumVersao(), "345");
    EXPECT_EQ(D().SubModeloECF(), "FS-345");
    EXPECT_EQ(D().Estado(), estLivre);
    D().AbreCupom();
    EXPECT_EQ(Com("\x1b\xc8").size(), 1u);
    // 1.5 is sent with E1h as "0001,5"; a value discount of 1.00 on 2 x 5.00 as 10.00 %.
    D().VendeItem("7", "LEITE", "T1", 1.5, 2, 0, "LT", "%", "D");
    D().VendeItem("8", "CAFE", "T1", 2, 5, 1, "UN", "$", "D");
    D().VendeItem("9", "ACUCAR", "T1", 1.234, 3, 0, "KG");
    const auto e1 = Com("\x1b\xe1");
    ASSERT_EQ(e1.size(), 2u);
    EXPECT_EQ(e1[0], std::string("\x1b\xe1" "T1" "7            000" "00000" "000002000" "0001,5" "LT" "LEITE\xff"));
    EXPECT_EQ(e1[1].substr(0, 2 + 2 + 16 + 5), std::string("\x1b\xe1" "T1" "8            000" "01000"));
    const auto df = Com("\x1b\xdf");
    ASSERT_EQ(df.size(), 1u);
    EXPECT_EQ(df[0], std::string("\x1b\xdf" "T1" "9            " "00000" "0000003000" "00001234" "KG" "ACUCAR\xff"));
    D().SubtotalizaCupom(0);
    EXPECT_EQ(Com("\x1b\xf1").at(0), "\x1b\xf1" "1" "000000000000");
    EXPECT_EQ(D().Estado(), estPagamento);  // the driver remembers the payment phase
    D().EfetuaPagamento("01", 50, "");
    EXPECT_EQ(Com("\x1b\xf2").at(0), "\x1b\xf2" "01" "000000005000" "\xff");
    D().FechaCupom("Volte");
    EXPECT_EQ(Com("\x1b\xf3").at(0), "\x1b\xf3" "Volte\xff");
    EXPECT_FALSE(Sim.CupomAberto());
}

// Recognition of a printer without MFD: the register read goes without the retry prompt, the
// model query (ESC C3h) with the caller's.
TEST_F(DarumaFS345, ModelQueryKeepsTheRetryPrompt) {
    Ecf.Desativar();
    std::vector<std::string> situacoes;
    Ecf.SetReTentar(true);
    D().OnMsgRetentar = [&](const std::string&, const std::string& situacao, bool& r) {
        situacoes.push_back(situacao);
        r = false;
    };
    Sim.SilenciarComando("\x1b\xc3");
    EXPECT_THROW(Ecf.Ativar(), EBrioECFErro);
    EXPECT_EQ(situacoes, std::vector<std::string>{"LerResposta"});
    EXPECT_TRUE(D().Retentar());
    EXPECT_FALSE(Ecf.Ativo());
}

// The closing of an MFD printer checks the bitmap index as the other documents do.
TEST_F(DarumaNoPty, ClosingChecksTheBitmapIndex) {
    auto cupom = [&] {
        Ecf.AbreCupom();
        Ecf.VendeItem("1", "PAO", "18", 1, 2);
        Ecf.SubtotalizaCupom(0);
        Ecf.EfetuaPagamento("01", 2);
        Sim.LimparComandos();
    };
    cupom();
    EXPECT_EQ(Mensagem<EBrioECFErro>([&] { D().FechaCupom("Volte", 6); }),
              "Indice do bitmap deve ser um valor entre 1 e 5, ou 0 para nenhum.");
    EXPECT_TRUE(Com("\x1c" "F\xd2").empty());
    D().FechaCupom("Volte", 2);
    EXPECT_EQ(Com("\x1c" "F\xd2").at(0), "\x1c" "F\xd2" "0" "\x1b" "B2" "Volte\xff");
    // A text with a bar code gets no bitmap.
    cupom();
    D().FechaCupom("<ean13>789123456789</ean13>", 2);
    EXPECT_EQ(Com("\x1c" "F\xd2").at(0).substr(0, 5), "\x1c" "F\xd2" "0<");
}

TEST(DarumaMascara, DocumentMask) {
    EXPECT_EQ(TBrioECFDaruma::MascaraDocumentos({docTodos}), std::string(31, '1'));
    EXPECT_EQ(TBrioECFDaruma::MascaraDocumentos({docCF, docRZ}), "101" + std::string(15, '0') + std::string(13, '1'));
}

TEST_F(DarumaNoPty, RegisterReadingsAndTables) {
    Sim.SetRegistro(2, std::string(18 - 6, '0') + "500000");  // grand total at the start of the day: 5000,00
    Sim.SetRegistro(70, "01012000");
    // Register 3: 16 rate totals of 13, then the 12 non-taxed totals of 13 (F1, F2, I1, ...).
    std::string r3 = rtl::IntToStrZero(1250, 13) + std::string(15 * 13, '0');
    for (int k = 0; k < 12; ++k) r3 += rtl::IntToStrZero(100 * (k + 1), 13);
    Sim.SetRegistro(3, r3);
    EXPECT_DOUBLE_EQ(Ecf.VendaBruta(), 10000 - 5000);  // never a sum of items
    EXPECT_EQ(Ecf.DataMovimento(), 0);
    EXPECT_EQ(Ecf.DataHora(), rtl::EncodeDateTime(2026, 12, 17, 10, 30, 0, 0));
    EXPECT_DOUBLE_EQ(Ecf.TotalSubstituicaoTributaria(), 1 + 2);
    EXPECT_DOUBLE_EQ(Ecf.TotalNaoTributadoISSQN(), 11 + 12);
    // Tax rates from register 125 and their totals from register 3.
    Ecf.LerTotaisAliquota();
    ASSERT_EQ(D().Aliquotas().Count(), 3);
    EXPECT_EQ(D().Aliquotas()[0]->Indice, "01");
    EXPECT_DOUBLE_EQ(D().Aliquotas()[0]->Aliquota, 18);
    EXPECT_DOUBLE_EQ(D().Aliquotas()[0]->Total, 12.5);
    EXPECT_EQ(D().Aliquotas()[2]->Tipo(), 'S');
    // Rate codes as the printer takes them.
    for (const auto& [dado, esperado] : {std::pair<std::string, std::string>{"NS2", "28"}, {"F1", "17"}, {"T1", "01"},
                                        {"7", "02"}, {"5S", "03"}}) {
        std::string a = dado;
        D().AchaICMSAliquota(a);
        EXPECT_EQ(a, esperado) << dado;
    }
    ASSERT_EQ(D().FormasPagamento().Count(), 2);
    EXPECT_EQ(D().FormasPagamento()[1]->Descricao, "Cartao");
    EXPECT_FALSE(D().FormasPagamento()[0]->PermiteVinculado);
}

TEST_F(DarumaNoPty, MemoryReadingsAndSmallCommands) {
    rtl::TStringList linhas;
    Sim.ResponderProximo(std::string(":0000000\x1b" "W1MFD\r\nLINHA\xff\r"));
    Ecf.ECF()->LeituraMFDSerial(10, 12, linhas, TBrioECFTipoDocumentoSet{docCF, docRZ});
    EXPECT_EQ(Com("\x1cR\xc9").at(0),
              "\x1cR\xc9" "024" "000010" "000012" "12" "101" + std::string(15, '0') + std::string(13, '1'));
    ASSERT_EQ(linhas.Count(), 2);
    EXPECT_EQ(linhas[1], "LINHA\xff");
    Ecf.LeituraMemoriaFiscal(1, 3, true);
    EXPECT_EQ(Com("\x1c" "F\xe9").at(0), "\x1c" "F\xe9" "2" "000001" "000003");
    Ecf.IdentificaOperador("MARIA");
    EXPECT_EQ(Com("\x1c" "C\xd1").at(0), "\x1c" "C\xd1" "MARIA               ");
    // Register 113 below "1": the paper is fed with three empty report lines instead of a cut.
    Sim.SetRegistro(113, "0");
    Ecf.AbreRelatorioGerencial(0);
    D().CortaPapel();
    EXPECT_TRUE(Com("\x1cN\xca").empty());
    EXPECT_EQ(Com("\x1c" "F\xe7").size(), 1u);
    Ecf.FechaRelatorio();
    Sim.SetRegistro(113, "1");
    D().CortaPapel(true);
    EXPECT_EQ(Com("\x1cN\xca").size(), 1u);  // an FS-2100T cuts without a kind byte
    EXPECT_EQ(Mensagem<EBrioECFErro>([&] { std::string r; D().DecodificaTexto('V', "x", r); }),
              "Versão do Firmeware da Impressora não suporta este comando ! ");
}

TEST_F(DarumaNoPty, NonFiscalReceiptsWithdrawalsAndSupplies) {
    Ecf.NaoFiscalCompleto("03", 12.34, "01", "Obs");
    EXPECT_EQ(Com("\x1c" "F\xdb").at(0), "\x1c" "F\xdb\xff\xff\xff");
    EXPECT_EQ(Com("\x1c" "F\xdc").at(0), "\x1c" "F\xdc" "03" "00000001234" "000000000000");
    EXPECT_EQ(Com("\x1c" "F\xdf").at(0), "\x1c" "F\xdf" "1" "000000000000");
    EXPECT_EQ(Com("\x1c" "F\xe1").at(0), "\x1c" "F\xe1" "01" "000000001234" "\xff");
    EXPECT_EQ(Com("\x1c" "F\xe2").at(0), "\x1c" "F\xe2" "Obs\xff");
    EXPECT_EQ(Sim.Documento(), 0);
    // A refused item cancels the receipt and raises the printer's error.
    Sim.LimparComandos();
    EXPECT_NE(Mensagem<EBrioECFSemResposta>([&] {
                  const std::string abertura = ":0000000\xdb" "001240\r";
                  Sim.ResponderProximo(abertura + daruma::Verificador(abertura));  // the opening passes
                  Sim.FalharProximo(30);
                  D().NaoFiscalCompleto("03", 1, "01");
              }).find("Comprovante NÃO Fiscal inválido ou não programado"),
              std::string::npos);
    EXPECT_EQ(Com("\x1c" "F\xe5").size(), 1u);
    // Bitmap indexes above 5 are refused before anything is sent.
    Sim.LimparComandos();
    EXPECT_EQ(Mensagem<EBrioECFErro>([&] { D().NaoFiscalCompleto("03", 1, "01", "", 6); }),
              "Indice do bitmap deve ser um valor entre 1 e 5, ou 0 para nenhum.");
    EXPECT_TRUE(Sim.Comandos().empty());
    D().Sangria(50, "Retirada", "SANGRIA", "DINHEIRO", 2);
    EXPECT_EQ(Com("\x1c" "F\xe3").at(0), "\x1c" "F\xe3" "00000005000" "\x1b" "B2" "Retirada\xff");
    D().Suprimento(0.5, "", "SUPRIMENTO", "DINHEIRO");
    EXPECT_EQ(Com("\x1c" "F\xec").at(0), "\x1c" "F\xec" "00000000050" "\xff");
}

TEST_F(DarumaNoPty, ReportsAndLinkedReceipts) {
    EXPECT_EQ(Mensagem<EBrioECFErro>([&] { D().AbreRelatorioGerencial(5); }),
              "Relatório Gerencial: 05 não foi cadastrado.");
    D().AbreRelatorioGerencial(1);
    EXPECT_EQ(Com("\x1c" "F\xe6").at(0), "\x1c" "F\xe6" "01");
    // About 1000 characters whose last LF within the first 619 is character 600: a piece of 600
    // characters ending with that LF, then the rest.
    std::string texto;
    for (int i = 0; i < 12; ++i) texto += std::string(47, 'A' + i) + "\n";
    texto += std::string(23, 'M') + "\n";  // the LF at 600
    texto += std::string(400, 'Z');
    D().LinhaRelatorioGerencial(texto);
    const auto linhas = Com("\x1c" "F\xe7");
    ASSERT_GE(linhas.size(), 2u);
    const std::string primeiro = linhas[0].substr(3, linhas[0].size() - 4);  // without FS F E7h and FFh
    EXPECT_EQ(primeiro.size(), 600u);
    EXPECT_EQ(primeiro.back(), '\n');
    EXPECT_EQ(primeiro.substr(576), std::string(23, 'M') + "\n");
    EXPECT_EQ(linhas[1].substr(3, 48), std::string(48, 'Z'));  // the rest begins with the next line
    std::string impresso;
    for (const std::string& l : linhas) impresso += l.substr(3, l.size() - 4);
    EXPECT_EQ(impresso, TBrioECF::AjustaLinhas(texto, 48));  // nothing lost or doubled
    D().FechaRelatorio();
    EXPECT_EQ(Com("\x1c" "F\xe8").size(), 1u);
    EXPECT_EQ(Sim.Documento(), 0);

    // A linked receipt with payment code "C" goes out as "03".
    Ecf.AbreCupom();
    Ecf.VendeItem("1", "X", "18", 1, 10);
    Ecf.SubtotalizaCupom();
    Ecf.EfetuaPagamento("02", 10);
    Ecf.FechaCupom();
    Sim.LimparComandos();
    D().AbreCupomVinculado("1235", "C", "", 10);
    EXPECT_EQ(Com("\x1c" "F\xd4").at(0), "\x1c" "F\xd4" "03" "01" "001235" "000000001000" "\xff\xff\xff");
    D().LinhaCupomVinculado("COMPROVANTE TEF");
    EXPECT_EQ(Com("\x1c" "F\xd5").at(0), "\x1c" "F\xd5" "COMPROVANTE TEF\n\xff");
    D().FechaRelatorio();
    EXPECT_EQ(Com("\x1c" "F\xd6").size(), 1u);
    EXPECT_NE(Sim.Relatorio().find("COMPROVANTE TEF"), std::string::npos);
}

TEST_F(DarumaNoPty, ChequeStopsWhenTheHandlerSaysSo) {
    std::vector<TBrioECFCHQEstado> estados;
    Ecf.ECF()->OnChequeEstado = [&](TBrioECFCHQEstado e, bool& continuar) {
        estados.push_back(e);
        if (e == chqPosicione) continuar = false;
    };
    D().ImprimeCheque("1", 100, "FULANO", "CIDADE", rtl::EncodeDate(2026, 12, 17), "OBS");
    EXPECT_EQ(Com("\x1b" "mE").size(), 1u);
    EXPECT_TRUE(Com("\x1b" "v").empty());
    EXPECT_EQ(Com("\x1b" "b").at(0), "\x1b" "b001");
    EXPECT_EQ(Com("\x1b" "d").at(0), "\x1b" "d17122026");
    EXPECT_EQ(estados, (std::vector<TBrioECFCHQEstado>{chqIdle, chqPosicione}));
}

// The last Z reduction from register 140, cut by positions.
TEST_F(DarumaNoPty, DataOfTheLastReduction) {
    std::string r(1164, '0');
    auto poe = [&](int ini, const std::string& v) { r.replace(ini - 1, v.size(), v); };
    poe(1, "16122026");                                // 16/12/(20)26
    poe(9, rtl::IntToStrZero(123456789, 18));          // grand total 1234567,89
    poe(27, rtl::IntToStrZero(123400000, 18));         // at the start of the day
    poe(45, rtl::IntToStrZero(150, 14));               // ICMS discounts
    poe(129, rtl::IntToStrZero(5000, 14));             // rate 01
    poe(143, rtl::IntToStrZero(700, 14));              // rate 02
    poe(353, rtl::IntToStrZero(100, 14));              // substitution, two halves
    poe(367, rtl::IntToStrZero(23, 14));
    poe(521, rtl::IntToStrZero(999, 14));              // first CNF
    poe(923, "0002");
    poe(927, "0041");
    poe(935, "001500");
    poe(1005, "0003");
    poe(1085, "0007");
    Sim.SetRegistro(140, r);
    Sim.SetRegistro(154, "16122026235500");
    const std::string texto = Ecf.ECF()->DadosUltimaReducaoZ();
    TBrioECFDadosRZ& rz = D().DadosReducaoZClass();
    EXPECT_EQ(rz.DataDoMovimento(), rtl::EncodeDate(2026, 12, 16));
    EXPECT_EQ(rz.DataHoraEmissao, rtl::EncodeDateTime(2026, 12, 16, 23, 55, 0, 0));
    EXPECT_DOUBLE_EQ(rz.ValorGrandeTotal, 1234567.89);
    EXPECT_DOUBLE_EQ(rz.ValorVendaBruta, 567.89);
    EXPECT_DOUBLE_EQ(rz.DescontoICMS, 1.5);
    EXPECT_DOUBLE_EQ(rz.SubstituicaoTributariaICMS, 1.23);
    ASSERT_EQ(rz.TodasAliquotas().Count(), 3);
    EXPECT_DOUBLE_EQ(rz.TodasAliquotas()[0]->Total, 50);
    EXPECT_DOUBLE_EQ(rz.TodasAliquotas()[1]->Total, 7);
    EXPECT_EQ(rz.ISSQN().Count(), 1);
    EXPECT_EQ(rz.CRO, 2);
    EXPECT_EQ(rz.CRZ, 41);
    EXPECT_EQ(rz.COO, 1500);
    ASSERT_EQ(rz.TotalizadoresNaoFiscais().Count(), 3);
    EXPECT_EQ(rz.TotalizadoresNaoFiscais()[0]->Descricao, "Sangria");
    EXPECT_DOUBLE_EQ(rz.TotalizadoresNaoFiscais()[0]->Total, 9.99);
    EXPECT_EQ(rz.TotalizadoresNaoFiscais()[0]->Contador, 3);
    ASSERT_EQ(rz.RelatorioGerencial().Count(), 1);
    EXPECT_EQ(rz.RelatorioGerencial()[0]->Contador, 7);
    EXPECT_NE(texto.find("NumCRZ = 000041"), std::string::npos) << texto;
    EXPECT_NE(texto.find("[Aliquotas]"), std::string::npos);
}

TEST_F(DarumaNoPty, ProgrammingTables) {
    std::string rg = "Vendas";
    D().ProgramaRelatorioGerencial(rg);
    EXPECT_EQ(Com("\x1c" "C\xcd").at(0), "\x1c" "C\xcd" "02" "Vendas         ");
    std::string dup = "Relatorio Geral";
    EXPECT_EQ(Mensagem<EBrioECFErro>([&] { D().ProgramaRelatorioGerencial(dup); }),
              "Relatório Gerencial (Relatorio Geral) já existe.");
    std::string fpg = "Cheque";
    D().ProgramaFormaPagamento(fpg);
    EXPECT_EQ(Com("\x1c" "C\xcb").at(0), "\x1c" "C\xcb" "03" "Cheque         ");
    std::string cnf = "Recebimento";
    EXPECT_EQ(Mensagem<EBrioECFErro>([&] { D().ProgramaComprovanteNaoFiscal(cnf); }),
              "Comprovante não fiscal (Recebimento) já existe.");
    EXPECT_EQ(Mensagem<EBrioECFErro>([&] { D().ProgramaAliquota(18, 'T'); }), "Aliquota (18,00) já existe.");
    D().ProgramaAliquota(12, 's');
    EXPECT_EQ(Com("\x1b\xdc").at(0), "\x1b\xdc" "S1200");
}

// Unprogrammed slots, which the printer fills with FFh, are no table entries.
TEST_F(DarumaNoPty, SlotsFilledWithFFhAreEmpty) {
    const std::string livre(15, '\xff');
    Sim.SetRegistro(126, "Dinheiro       " + livre + "Cartao         ");
    Sim.SetRegistro(127, "Sangria        " + livre + "Recebimento    ");
    Sim.SetRegistro(128, "Relatorio Geral" + livre + "Vendas         ");
    Sim.SetRegistro(44, "000700000003");
    TBrioECFFormasPagamento& fpg = D().FormasPagamento();
    ASSERT_EQ(fpg.Count(), 2);
    EXPECT_EQ(fpg[0]->Descricao, "Dinheiro");
    EXPECT_EQ(fpg[1]->Indice, "03");
    EXPECT_EQ(fpg[1]->Descricao, "Cartao");
    TBrioECFComprovantesNaoFiscais& cnf = D().ComprovantesNaoFiscais();
    ASSERT_EQ(cnf.Count(), 2);
    EXPECT_EQ(cnf[1]->Indice, "03");
    EXPECT_EQ(cnf[1]->Descricao, "Recebimento");
    TBrioECFRelatoriosGerenciais& rg = D().RelatoriosGerenciais();
    ASSERT_EQ(rg.Count(), 2);
    EXPECT_EQ(rg[1]->Indice, "03");
    EXPECT_EQ(rg[1]->Descricao, "Vendas");
    EXPECT_EQ(rg[1]->Contador, 3);
}

// The FS-345's tables (ESC EEh): FFh slots skipped in the payment, receipt and linked-receipt
// blocks; one totals reply (ESC F4h) fills the payment forms and the receipts alike.
TEST_F(DarumaFS345, TablesAndTotalsOfTheEscDialect) {
    std::string tabelas(997, ' ');
    auto poe = [&](size_t pos, const std::string& v) { tabelas.replace(pos - 1, v.size(), v); };
    tabelas[0] = ':';
    poe(22, " SANGRIA");                              // CNF A
    poe(22 + 22, std::string(22, '\xff'));           // CNF B: free
    poe(22 + 44, " RECEBIMENTO");                     // CNF C
    poe(374, "CARTAO TEF");                           // linked CNF A
    poe(374 + 21, std::string(21, '\xff'));          // linked CNF B: free
    poe(710, "XDINHEIRO");                            // payment A
    poe(710 + 18, std::string(18, '\xff'));          // payment B: free
    poe(710 + 36, "VCARTAO TEF");                     // payment C
    std::string totais(841, '0');
    totais.replace(0, 3, ":\x1b\xf4");
    auto total = [&](size_t pos, const std::string& v) { totais.replace(pos - 1, v.size(), v); };
    total(50, rtl::IntToStrZero(12345, 14));          // DINHEIRO 123,45
    total(50 + 14, rtl::IntToStrZero(500, 14));       // CARTAO TEF 5,00
    total(288, rtl::IntToStrZero(2000, 14) + "0004"); // SANGRIA 20,00 in 4 receipts
    total(288 + 18, rtl::IntToStrZero(750, 14) + "0002");
    total(618, rtl::IntToStrZero(500, 14) + "0001");  // the linked CARTAO TEF
    Sim.ResponderProximo(tabelas + "\r");
    Sim.ResponderProximo(totais + "\r");
    Sim.LimparComandos();
    D().LerTotaisFormaPagamento();
    EXPECT_EQ(Com("\x1b\xee").size(), 1u);
    EXPECT_EQ(Com("\x1b\xf4").size(), 1u);
    TBrioECFFormasPagamento& fpg = D().FormasPagamento();
    ASSERT_EQ(fpg.Count(), 2);
    EXPECT_EQ(fpg[1]->Indice, "C");
    EXPECT_TRUE(fpg[1]->PermiteVinculado);
    EXPECT_DOUBLE_EQ(fpg[0]->Total, 123.45);
    EXPECT_DOUBLE_EQ(fpg[1]->Total, 5);
    TBrioECFComprovantesNaoFiscais& cnf = D().ComprovantesNaoFiscais();
    ASSERT_EQ(cnf.Count(), 2);
    EXPECT_EQ(cnf[1]->Descricao, "RECEBIMENTO");
    EXPECT_DOUBLE_EQ(cnf[0]->Total, 20);
    EXPECT_EQ(cnf[0]->Contador, 4);
    EXPECT_DOUBLE_EQ(cnf[1]->Total, 7.5);
    ASSERT_EQ(D().ComprovantesNaoFiscaisVinculado().Count(), 1);
    EXPECT_DOUBLE_EQ(D().ComprovantesNaoFiscaisVinculado()[0]->Total, 5);
}

// The FS-345 rate totals come from one reply of ESC F0h, from character 92 on.
TEST_F(DarumaFS345, RateTotalsFromOneReply) {
    std::string aliquotas = ":%A1800B0700";
    std::string totais(91, '0');
    totais[0] = ':';
    totais += rtl::IntToStrZero(1800, 14) + rtl::IntToStrZero(35, 14);
    Sim.ResponderProximo(aliquotas + "\r");
    Sim.ResponderProximo(totais + "\r");
    Sim.LimparComandos();
    D().LerTotaisAliquota();
    EXPECT_EQ(Com("\x1b\xf0").size(), 1u);
    TBrioECFAliquotas& a = D().Aliquotas();
    ASSERT_EQ(a.Count(), 2);
    EXPECT_DOUBLE_EQ(a[0]->Total, 18);
    EXPECT_DOUBLE_EQ(a[1]->Total, 0.35);
}

// The tax-rate table as a real FS-345 answered it.
TEST_F(DarumaFS345, TaxRatesOfARecordedReply) {
    const sim::TSession s =
        sim::LoadSession(std::string(QUENDOR_SHARED_DIR) + "/oracles/ecf-sessions/daruma-FS345-add-item.txt");
    std::string resposta;
    for (size_t i = 0; i + 1 < s.Steps.size() && resposta.empty(); ++i)
        if (s.Steps[i].Write && s.Steps[i].Bytes == "\x1b\xe7") resposta = s.Steps[i + 1].Bytes;
    ASSERT_FALSE(resposta.empty());
    Sim.ResponderProximo(resposta);  // ":%A0018B0012C0005d0500E1800F1500G2500H0800I0500J0327K0592l0200m0300n0400O////P////"
    D().CarregaAliquotas();
    TBrioECFAliquotas& a = D().Aliquotas();
    ASSERT_EQ(a.Count(), 14);  // O and P are free
    EXPECT_EQ(a[0]->Indice, "TA");
    EXPECT_DOUBLE_EQ(a[0]->Aliquota, 0.18);
    EXPECT_EQ(a[0]->Tipo(), 'T');
    EXPECT_EQ(a[3]->Indice, "TD");
    EXPECT_DOUBLE_EQ(a[3]->Aliquota, 5);
    EXPECT_EQ(a[3]->Tipo(), 'S');  // lower-case letter: ISS
    std::string t = "Ta";
    D().AchaICMSAliquota(t);
    EXPECT_EQ(t, "TA");
    std::string f = "F1";
    D().AchaICMSAliquota(f);
    EXPECT_EQ(f, "F ");
}

// Replies recorded from a real FS-2100T, played to the driver over the pty.
TEST_F(DarumaNoPty, RecordedRepliesOfARealPrinter) {
    const std::string pasta = std::string(QUENDOR_SHARED_DIR) + "/oracles/ecf-sessions/";
    const sim::TSession s = sim::LoadSession(pasta + "daruma-FS2100-coupon-open.txt");
    // The register read of the session is the driver's own command: same frame, same reply.
    ASSERT_EQ(s.Steps[0].Bytes, daruma::PreparaComando(B("\x1cR\xc8" "139", 6)));
    Peer.Expect(s.Steps[0].Bytes).Answer(s.Steps[1].Bytes);
    EXPECT_EQ(D().RetornaInfoECF("139"), "32");
    // An item refused with error 11, extended 082, as the printer worded it.
    const sim::TSession item = sim::LoadSession(pasta + "daruma-FS2100-add-item.txt");
    const std::string recusa = item.Steps.back().Bytes;
    ASSERT_EQ(recusa.substr(0, 8), ":1108200");
    Peer.ExpectUntil(B("\xff", 1)).ExpectCount(1).Answer(recusa);
    EXPECT_EQ(Mensagem<EBrioECFSemResposta>([&] { D().VendeItem("1", "X", "01", 1, 1); }),
              "Erro retornado pela Impressora: Daruma\r\n\r\nDocumento não foi aberto\r\nErro estendido (082 -> CF "
              "não aberto)");
    EXPECT_TRUE(Peer.Errors().empty());
}

// A printing command waits, polling the status, until the printer says it has finished.
TEST_F(DarumaNoPty, WaitsForTheEndOfPrinting) {
    Sim.SetImprimindo(3);
    Ecf.LeituraX();
    EXPECT_EQ(Com("\x1d\x06").size(), 4u);  // three polls while printing, one when done
    // Commands that do not print do not poll.
    Sim.LimparComandos();
    D().RetornaInfoECF("26");
    EXPECT_TRUE(Com("\x1d\x06").empty());
}

// The FS-345 state: ESC EFh character 8, then the GS FFh status bits when free.
TEST_F(DarumaFS345, StateFromTheStatusBits) {
    const std::string livre = ":\x1b\xef" "0001" "2" "001235\r";
    const struct {
        const char* Status;
        TBrioECFEstado Estado;
    } casos[] = {
        {":00C00C000000\r", estLivre},     {":00C40C000000\r", estVenda},   {":00C00E000000\r", estBloqueada},
        {":02C00C000000\r", estRequerZ},   {":00C008000000\r", estRequerX},
    };
    for (const auto& c : casos) {
        Sim.ResponderProximo(livre);
        Sim.ResponderProximo(c.Status);
        EXPECT_EQ(D().Estado(), c.Estado) << c.Status;
    }
    Sim.ResponderProximo(":\x1b\xef" "0001" "3" "001235\r");
    EXPECT_EQ(D().Estado(), estRelatorio);
    EXPECT_EQ(D().NumCupom(), "001234");  // the next COO minus one while free
}

namespace {

class DarumaFS2000 : public DarumaNoPty {
protected:
    DarumaFS2000() : DarumaNoPty(sim::TDarumaSim::famFS2000) {}
};

}  // namespace

TEST_F(DarumaFS2000, CouponInTheFS2000Dialect) {
    EXPECT_EQ(D().NumVersao(), "2000");
    EXPECT_EQ(D().ModeloDaruma(), fs2000);
    EXPECT_EQ(D().Estado(), estLivre);
    D().AbreCupom();
    EXPECT_EQ(D().Estado(), estVenda);
    D().VendeItem("1", "AGUA", "TA", 2, 1.5, 0, "UN");
    D().VendeItem("2", "SUCO", "TA", 1, 4, 0.5, "UN", "$", "A");
    const auto itens = Com("\x1b\xca");
    ASSERT_EQ(itens.size(), 2u);
    // Code 18, discount field 10, price Z10 (3 decimals), quantity Z8 (3 decimals), unit 2, text FFh.
    EXPECT_EQ(itens[0], std::string("\x1b\xca" "TA" "1                 " "0000000000" "0000001500" "00002000" "UN"
                                    "AGUA\xff"));
    EXPECT_EQ(itens[1].substr(22, 10), "3000000050");  // surcharge of 0,50 as a value
    D().SubtotalizaCupom(0);
    EXPECT_EQ(D().Estado(), estPagamento);
    D().EfetuaPagamento("01", 10);
    EXPECT_EQ(Com("\x1b\xcf").at(0), "\x1b\xcf" "01" "000000001000" "\xff");
    D().FechaCupom("");
    EXPECT_FALSE(Sim.CupomAberto());
    EXPECT_EQ(D().Estado(), estLivre);
}
