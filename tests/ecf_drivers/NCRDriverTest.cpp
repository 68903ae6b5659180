// The NCR driver on a simulated printer: activation, the exchange, the coupon and documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "tests/ecf_drivers/NCRTestSupport.h"

using namespace ecf;
using ncrteste::Componente;
using ncrteste::B;
using ncrteste::Erro;
using Textos = std::vector<std::string>;


// Drives the NCR driver through the printer component against a simulated printer on a
// pseudo-terminal, and checks both ends: what the driver returns or throws, and what the simulator
// recorded as commands and raw bytes. A default Componente is already active and its command
// register is empty, so a test sees just its own commands; tests about activation pass false and
// call Ativar themselves. Faults are armed on the simulator before the call that is to meet them.
// Retrying is switched off in the component, so one armed fault is enough to bring out the
// exception.
TEST(NCRDriver, AtivaSincronizaELeAConfiguracao) {
    sim::TNCRSim::TConfig cfg;
    cfg.SeqInicial = 40;
    cfg.Colunas = 42;
    cfg.Cheque = true;
    Componente c(cfg, false);
    c->Ativar();
    EXPECT_TRUE(c->Ativo());
    const Textos t = c.Impressora.Textos();
    // The size is asserted before t[0] and t[1] are read; a shorter list ends the test here
    // instead of indexing past its end.
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0], "63");
    EXPECT_EQ(t[1], "187");
    EXPECT_EQ(c.Impressora.Comandos()[0].Cmd, 63);
    EXPECT_EQ(c->Colunas(), 42);
    EXPECT_TRUE(c.Driver().TemImpressoraCheque());
    EXPECT_FALSE(c.Driver().TemLeitorCMC7());
    EXPECT_EQ(c.Driver().ModeloStr(), "NCR 7167/7197");
    // the first command after the synchronisation carries the printer's number plus one
    const std::string r = c.Peer.Received();
    EXPECT_EQ(r.substr(0, 1), "\x16");
    const size_t soh = r.find('\x01');
    ASSERT_NE(soh, std::string::npos);
    EXPECT_EQ(static_cast<uint8_t>(r[soh + 1]), 41);
    // Each command takes one number, so the last number seen is the 40 given at synchronisation
    // plus the count of commands sent during activation.
    EXPECT_EQ(c.Impressora.UltimaSeq(), 40 + t.size());
}

TEST(NCRDriver, IntervencaoTecnicaFalhaAAtivacao) {
    sim::TNCRSim::TConfig cfg;
    cfg.Intervencao = "1";
    Componente c(cfg, false);
    // The caller gets the general initialisation message and not the cause: a printer in
    // intervention and a mute one give the same text.
    EXPECT_EQ(Erro<EBrioECFNaoInicializado>([&] { c->Ativar(); }),
              "Erro inicializando a impressora NCR 7167/7197");
    EXPECT_FALSE(c->Ativo());
}

TEST(NCRDriver, ImpressoraMudaNaoAtiva) {
    Componente c({}, false);
    c.Impressora.SetMudo(true);
    EXPECT_EQ(Erro<EBrioECFNaoInicializado>([&] { c->Ativar(); }),
              "Erro inicializando a impressora NCR 7167/7197");
}

TEST(NCRDriver, ErroDaImpressoraComClasseECodigo) {
    Componente c;
    // The refusal is tied to command 22, the one FechaCupom sends; class 12 and code 15 come back
    // padded to three digits as 012/015, followed by the text for that pair.
    c.Impressora.Recusa(22, 12, 15);
    const std::string m = Erro<EBrioECFSemResposta>([&] { c->FechaCupom(); });
    EXPECT_EQ(m, "Erro retornado pela Impressora: NCR 7167/7197\n\nErro: 012/015 - O comando enviado não pode ser "
                 "executado pois o ECF está em repouso.");
    // The pair 28/9 has no text in the table, so the message stops right after the dash.
    c.Impressora.Recusa(206, 28, 9);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { c->AbreGaveta(); }),
              "Erro retornado pela Impressora: NCR 7167/7197\n\nErro: 028/009 - ");
}

TEST(NCRDriver, RespostasRuinsDaoAExcecaoCerta) {
    Componente c;
    const std::string seq = "Erro retornado pela Impressora: NCR 7167/7197\n\n";
    // NAK to the packet
    c.Impressora.RespostaAck(1, '\x15');
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { c->AbreGaveta(); }),
              "Impressora NCR 7167/7197 não reconheceu o Comando\r\n (NAK)");
    // garbage instead of ACK
    c.Impressora.RespostaAck(1, 'x');
    // The unexpected byte is reported by its decimal value, and 'x' is 120.
    EXPECT_NE(Erro<EBrioECFSemResposta>([&] { c->AbreGaveta(); })
                  .find("Erro. Resposta da Impressora NCR 7167/7197 inválida\r\n (ACK = 120)"),
              std::string::npos);
    // a reply with a bad check byte
    c.Impressora.ProximaResposta(B({0x01, 0, 206, 1, 0, 'A', 0x55}));
    // The body bytes 0, 206, 1, 0 and 65 add up to 272, whose low byte is 0x10, so 0x55 cannot
    // match. The check-byte error is the one that surfaces, although sequence 0 is not a number
    // the driver gives out either.
    EXPECT_NE(Erro<EBrioECFSemResposta>([&] { c->AbreGaveta(); })
                  .find("Resposta inválida. CheckSum da Resposta não está correto."),
              std::string::npos);
    // a reply that begins with something else
    c.Impressora.ProximaResposta("ZZZZZ");
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { c->AbreGaveta(); }),
              seq + "Erro. Resposta da Impressora NCR 7167/7197 inválida\r\n (SOH = 90)");
    // another sequence number
    c.Impressora.ProximaResposta(B({0x01, 0xEE, 206, 0, 0, (0xEE + 206) & 0xFF}));
    // The check byte is right here (238 + 206 = 444, low byte 188), so the reply parses and the
    // sequence number 238 is the one thing wrong with it.
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { c->AbreGaveta(); }),
              seq + "Sequencia de Resposta diferente da enviada");
    // a reply that never completes
    c.Impressora.ProximaResposta(B({0x01, 0x01, 206}));
    // Three bytes stop short of the length field, so the end of the reply cannot be worked out and
    // the read has to wait until its time runs out.
    EXPECT_NE(Erro<EBrioECFTimeOut>([&] { c->AbreGaveta(); }), "nenhuma exceção");
    // and the next command goes through
    EXPECT_NO_THROW(c->AbreGaveta());
    EXPECT_TRUE(c.Impressora.GavetaAberta());
}

TEST(NCRDriver, SemAckNaoResponde) {
    Componente c;
    c.Impressora.RespostaAck(1, 0);
    const std::string m = Erro<EBrioECFSemResposta>([&] { c->AbreGaveta(); });
    // rfind with position 0 is a "starts with" test, because the message goes on after this part;
    // the whole of it is printed on failure.
    EXPECT_EQ(m.rfind("Impressora NCR 7167/7197 não responde (ACK = 0)", 0), 0u) << m;
}

TEST(NCRDriver, OcupadoRepeteOMesmoPacoteEDepoisOENQ) {
    Componente c;
    // Two separate waits are armed: DC1 in place of the ACK makes the driver send the packet
    // again, and a busy answer to ENQ makes it ask for the reply again.
    c.Impressora.RespostaAck(1, '\x11');
    c.Impressora.OcupadoEnq(1);
    c->AbreGaveta();
    const auto cmds = c.Impressora.Comandos();
    ASSERT_EQ(cmds.size(), 2u);  // the packet came twice
    EXPECT_EQ(cmds[0].Cmd, 206);
    EXPECT_EQ(cmds[1].Cmd, 206);
    const std::string r = c.Peer.Received();
    // both copies had the same sequence number
    const size_t a = r.rfind(B({0x01}) + std::string(1, static_cast<char>(c.Impressora.UltimaSeq())) + "\xCE");
    // 0xCE is 206, so the bytes searched for are SOH, the last sequence number and the drawer
    // command.
    EXPECT_NE(a, std::string::npos);
    // One ENQ is answered busy and another fetches the reply, hence at least two.
    EXPECT_EQ(std::count(r.begin(), r.end(), '\x05') >= 2, true);
    EXPECT_TRUE(c.Impressora.GavetaAberta());
}

TEST(NCRDriver, SincronismoOcupadoOuSemNumero) {
    // DC1: the printer is busy, SYN again after a second
    Componente c({}, false);
    c.Impressora.RespostaSyn(1, "\x11");
    c->Ativar();
    const std::string r = c.Peer.Received();
    // The SYNs stand side by side: no packet may leave before the printer has given its number.
    EXPECT_EQ(r.substr(0, 2), "\x16\x16");
    EXPECT_EQ(static_cast<uint8_t>(r[r.find('\x01') + 1]), 6);
    // SYN without its number: the sequence goes on from where it was
    c->Desativar();
    // Cleared after Desativar and before Ativar, so that the first SOH found in r2 belongs to the
    // new activation.
    c.Peer.ClearReceived();
    const uint8_t antes = c.Driver().NCRComando().Seq();
    c.Impressora.RespostaSyn(1, "\x16");
    c->Ativar();
    const std::string r2 = c.Peer.Received();
    EXPECT_EQ(static_cast<uint8_t>(r2[r2.find('\x01') + 1]), static_cast<uint8_t>(antes + 1));
}

TEST(NCRDriver, SincronismoComRespostaEstranhaNaoAtiva) {
    Componente c({}, false);
    // 'Q' is neither SYN nor the busy DC1, so synchronisation fails at once.
    c.Impressora.RespostaSyn(1, "Q");
    EXPECT_EQ(Erro<EBrioECFNaoInicializado>([&] { c->Ativar(); }),
              "Erro inicializando a impressora NCR 7167/7197");
    EXPECT_FALSE(c->Ativo());
    // retrying refused: a single SYN, no command
    const std::string r = c.Peer.Received();
    EXPECT_EQ(std::count(r.begin(), r.end(), '\x16'), 1);
    EXPECT_TRUE(c.Impressora.Comandos().empty());
}

TEST(NCRDriver, ExemploDoContadorNoFio) {
    Componente c;
    // SetComando takes the next number, so setting 6 makes the reading go out as number 7 and the
    // packet can be compared byte for byte.
    c.Driver().NCRComando().SetSeq(6);
    c.Peer.ClearReceived();
    EXPECT_EQ(c.Driver().NumCupom(), "000123");
    const std::string r = c.Peer.Received();
    EXPECT_EQ(r.substr(0, 8), B({0x01, 0x07, 0xDC, 0x03, 0x30, 0x32, 0x5C, 0xA4}));
    EXPECT_EQ(r.substr(8), "\x05");  // then one ENQ
    // A reply carries its length in two bytes, 06 00, where the command has one. Its check byte is
    // the sum of 7, 220, 6, 0 and the six digits, 527, whose low byte is 0x0F.
    EXPECT_EQ(c.Driver().RespostaComando(), B({0x01, 0x07, 0xDC, 0x06, 0x00, '0', '0', '0', '1', '2', '3', 0x0F}));
    EXPECT_EQ(c.Driver().ComandoEnviado(), r.substr(0, 8));
}
