/*
 * Exercises the Sweda STX driver end to end: a call on the component or its driver becomes a
 * framed command, the simulated printer answers, and the test checks the value returned, the
 * commands recorded or the exception raised. Each test builds its own Componente, so register
 * values, sequence number and cache start afresh. Where a test scripts a refusal, noise or a
 * damaged reply, it does so before the call that will meet it. Recorded commands accumulate until
 * LimpaRegistro, so the expected lists also pin down how many exchanges took place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFSwedaSTXProtocolo.h"
#include "tests/ecf_drivers/SwedaSTXTestSupport.h"

using swedastxtest::Componente;
using swedastxtest::Erro;
using Bloco = sim::TSwedaSTXSim::TBlocoExtra;
using Cmds = std::vector<std::string>;

namespace {

// Positions count from 1, hence the pos - 1: {10, "S"} lands at index 9. Replacing as many
// characters as the text has keeps the record at tamanho, provided that each field ends inside it;
// a text running past the end would lengthen the record.
std::string Registro(size_t tamanho, std::initializer_list<std::pair<size_t, std::string>> campos) {
    std::string s(tamanho, ' ');
    for (const auto& [pos, texto] : campos) s.replace(pos - 1, texto.size(), texto);
    return s;
}

}  // namespace

// The component is created inactive because its constructor clears the command record after
// activating, which would wipe out the very queries checked here.
TEST(SwedaSTXDriver, ActivationReadsProtocolDecimalsAndColumns) {
    sim::TSwedaSTXSim::TConfig cfg;
    cfg.Protocolo = 'D';
    cfg.Registros["U2"] = "2";
    cfg.Registros["H2"] = Registro(20, {{10, "S"}, {11, "S"}});
    // With letter B the divisor is the 12 at position 41, not the 08 at 37: 576 / 12 gives 48,
    // while 576 / 8 would give 72.
    cfg.Registros["R2"] = Registro(50, {{36, "B"}, {37, "08"}, {41, "12"}, {45, "0576"}});
    Componente c(cfg, false);
    // The first frame after creation carries 43.
    c->Ativar();
    // The sequences are copied once and tested for emptiness first, since front() on an empty
    // vector is undefined.
    const auto seqs = c.Impressora.Sequencias();
    ASSERT_FALSE(seqs.empty());
    EXPECT_EQ(seqs.front(), 43);
    const Cmds cmds = c.Impressora.Comandos();
    ASSERT_GE(cmds.size(), 4u);
    // Compares just the first four queries, in order, so activation may send more after them. The
    // size assertion above keeps begin() + 4 inside the vector.
    EXPECT_EQ(Cmds(cmds.begin(), cmds.begin() + 4), (Cmds{"34|I1", "34|H2", "34|U2", "34|R2"}));
    EXPECT_EQ(c.Driver().VerProtocolo(), "D");
    EXPECT_EQ(c.Driver().DecimaisPreco(), 3);
    EXPECT_EQ(c.Driver().DecimaisQtd(), 2);
    EXPECT_EQ(c.Driver().Colunas(), 48);  // 576 dots / 12
    EXPECT_TRUE(c.Driver().MFD());
    EXPECT_TRUE(c.Driver().Termica());
    EXPECT_EQ(c.Driver().ModeloStr(), "SwedaSTX");
    EXPECT_EQ(c.Driver().RFDID(), "SW");
}

TEST(SwedaSTXDriver, ActivationWithoutProtocolLetterFailsAndDeactivates) {
    sim::TSwedaSTXSim::TConfig cfg;
    // A reply this short has no protocol letter to read, so activation must raise and leave the
    // component inactive rather than half started.
    cfg.Registros["I1"] = "curto";
    Componente c(cfg, false);
    EXPECT_EQ(Erro<ecf::EBrioECFNaoInicializado>([&] { c->Ativar(); }),
              "Erro inicializando a impressora SwedaSTX");
    EXPECT_FALSE(c->Ativo());
}

TEST(SwedaSTXDriver, ColumnsStayAt56WhenTheWidthIsZero) {
    sim::TSwedaSTXSim::TConfig cfg;
    // The width at position 37 is 00, so the 448 dots cannot be divided by it and the count has to
    // remain 56.
    cfg.Registros["R2"] = Registro(50, {{36, "A"}, {37, "00"}, {45, "0448"}});
    Componente c(cfg);
    EXPECT_EQ(c.Driver().Colunas(), 56);
}

// MontaFrame advances the sequence itself and writes it at index 1, right after the STX. From 254
// it goes to 43, and an empty command yields no frame and uses up no number, so Seq() still reads
// 43. The two drawer commands then show the same wrap on the frames really sent: 253 advances to
// 254, then to 43.
TEST(SwedaSTXDriver, SequenceWrapsFrom254To43) {
    Componente c;
    c.Driver().SetSeq(254);
    EXPECT_EQ(c.Driver().MontaFrame("34")[1], static_cast<char>(43));
    EXPECT_EQ(c.Driver().MontaFrame(""), "");
    EXPECT_EQ(c.Driver().Seq(), 43);
    c.Driver().SetSeq(253);
    c->AbreGaveta();
    c->AbreGaveta();
    EXPECT_EQ(c.Impressora.Sequencias(), (std::vector<uint8_t>{254, 43}));
}

TEST(SwedaSTXDriver, RegistersAreCachedUntilACommandChangesThePrinter) {
    Componente c;
    EXPECT_EQ(c->NumCupom(), "000123");
    EXPECT_EQ(c->NumCRO(), "0001");
    EXPECT_EQ(c->NumCRZ(), "0012");
    EXPECT_EQ(c->NumReducoesZRestantes(), "3681");
    // Four getters, one query: the first fetches register A4 and the other three take their fields
    // from the stored reply.
    EXPECT_EQ(c.Impressora.Comandos(), (Cmds{"34|A4"}));
    // The clock is never cached.
    c->DataHora();
    c->DataHora();
    EXPECT_EQ(c.Impressora.Comandos(), (Cmds{"34|A4", "34|I8", "34|I8"}));
    // The plain status query keeps the cache; any other command empties it.
    c.Impressora.LimpaRegistro();
    c->Estado();
    c->NumCupom();
    c->AbreGaveta();
    c->NumCupom();
    // Traced: Estado sends the bare 34 and the first NumCupom is served from the cache, sending
    // nothing; AbreGaveta sends 11 and drops the cache, so the second NumCupom has to ask for A4
    // again.
    EXPECT_EQ(c.Impressora.Comandos(), (Cmds{"34", "11", "34|A4"}));
}

TEST(SwedaSTXDriver, GettersReadTheirFields) {
    Componente c;
    EXPECT_EQ(c->NumECF(), "0001");
    EXPECT_EQ(c->NumLoja(), "00001");
    EXPECT_EQ(c->NumSerie(), "SW031300000000001234");
    EXPECT_EQ(c->NumVersao(), "01.00.05");
    EXPECT_EQ(c->SubModeloECF(), "ST120 SWEDA");
    EXPECT_EQ(c->NumCCF(), "000020");
    EXPECT_EQ(c->NumGNF(), "000010");
    EXPECT_EQ(c->NumGRG(), "000005");
    EXPECT_EQ(c->NumCDC(), "0002");
    EXPECT_TRUE(c.Driver().ParamDescontoISSQN());
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", c->DataHora()), "17/12/2026 01:15:30");
    EXPECT_FALSE(c->HorarioVerao());
    // The letter after the time is what tells daylight saving. The new value is seen at once
    // because I8 is queried afresh on each call.
    c.Impressora.SetRegistro("I8", "17/12/2026 01:15:30V");
    EXPECT_TRUE(c->HorarioVerao());
    // The two leading blanks disappear and the six trailing ones stay, so callers receive a
    // 20-character text, not the bare 14 digits.
    c.Impressora.SetRegistro("G64", "  12345678000195      ");
    EXPECT_EQ(c.Driver().CNPJ(), "12345678000195      ");
}

// The same component serves all the pairs, which works because Estado queries the printer each
// time. Mode A leaves the decision to the document letter; an unlisted letter in either place
// gives estDesconhecido instead of an exception.
TEST(SwedaSTXDriver, StateFromTheStatusQuery) {
    Componente c;
    struct {
        char modo, doc;
        ecf::TBrioECFEstado estado;
    } casos[] = {{'A', 'A', ecf::estLivre}, {'A', 'D', ecf::estNaoFiscal}, {'A', 'G', ecf::estRelatorio},
                 {'A', 'E', ecf::estRelatorio}, {'A', 'X', ecf::estDesconhecido}, {'B', 'A', ecf::estBloqueada},
                 {'C', 'A', ecf::estRequerZ}, {'Z', 'A', ecf::estDesconhecido},
                 // A coupon with neither the sale nor the payment flag.
                 {'A', 'C', ecf::estDesconhecido}};
    for (const auto& k : casos) {
        c.Impressora.SetEstado(k.modo, k.doc);
        EXPECT_EQ(c->Estado(), k.estado) << k.modo << k.doc;
    }
}

TEST(SwedaSTXDriver, DrawerAndPaperBitsOfTheStatus) {
    Componente c;
    EXPECT_FALSE(c->GavetaAberta());
    EXPECT_FALSE(c->PoucoPapel());
    c.Impressora.SetGaveta(true);
    c.Impressora.SetPouco(true);
    EXPECT_TRUE(c->GavetaAberta());
    EXPECT_TRUE(c->PoucoPapel());
}

// The blocks queued with Antes arrive ahead of the final answer. The driver must acknowledge each
// one and keep reading, or it would take a progress report for the result.
TEST(SwedaSTXDriver, ProgressStatusBlocksAreSkippedAndLowPaperWarns) {
    Componente c;
    int avisos = 0;
    c->SetOnMsgPoucoPapel([&](ecf::TBrioECFComponenteBase*) { ++avisos; });
    c.Impressora.Antes({Bloco{'!', 217, ""}, Bloco{'!', 98, ""}});
    c.Driver().AbreGaveta();
    // Both status blocks and the final answer were acknowledged.
    EXPECT_EQ(c.Respostas(3), "\x06\x06\x06");
    EXPECT_EQ(avisos, 1);
}

TEST(SwedaSTXDriver, ErrorStatusEndsTheCommandWithItsText) {
    Componente c;
    // The code is shown with four digits, 21 becoming 0021, followed by the text from the error
    // table.
    c.Impressora.Recusa("11", 21);
    EXPECT_EQ(Erro<ecf::EBrioECFSemResposta>([&] { c->AbreGaveta(); }),
              "Erro retornado pela Impressora: SwedaSTX\r\n\r\nErro (0021) Alíquota de Imposto não programada");
    // A final "+" block with a code fails too.
    c.Impressora.Recusa("11", 62, '+');
    EXPECT_NE(Erro<ecf::EBrioECFSemResposta>([&] { c->AbreGaveta(); }).find("Erro (0062) O ECF está inativo!"),
              std::string::npos);
}

// The handler decides the outcome: with none set the command raises EBrioECFSemPapel, and with one
// set the handler is called and AbreGaveta returns normally. The counter reaches 2 because the
// status bit leads to the same handling as code 125.
TEST(SwedaSTXDriver, PaperOutCodeRunsThePaperHandling) {
    Componente c;
    c.Impressora.Recusa("11", 125);
    EXPECT_EQ(Erro<ecf::EBrioECFSemPapel>([&] { c->AbreGaveta(); }), "FIM DE PAPEL");
    int chamadas = 0;
    c->SetOnErrorSemPapel([&](ecf::TBrioECFComponenteBase*) { ++chamadas; });
    c.Impressora.Recusa("11", 125);
    c->AbreGaveta();
    EXPECT_EQ(chamadas, 1);
    // The status bit of paper out, on the plain status query.
    c.Impressora.SetFimPapel(true);
    c.Driver().Estado();
    EXPECT_EQ(chamadas, 2);
}

// Each damaged reply costs one NAK (0x15) and the printer repeats the block; the third copy is
// good and gets the ACK (0x06). The caller sees only the right number, and the log keeps the
// trace.
TEST(SwedaSTXDriver, BadCheckByteIsAnsweredWithNakAndTheRepetitionTaken) {
    Componente c;
    c.Impressora.CorrompeCheck(2);
    EXPECT_EQ(c->NumCupom(), "000123");
    EXPECT_EQ(c.Respostas(3), "\x15\x15\x06");
    EXPECT_NE(c.Log().find("Erro no CheckSum, NACK retornado"), std::string::npos);
}

TEST(SwedaSTXDriver, FifthBadCheckByteRaises) {
    Componente c;
    // Failures are counted from 0, so the fifth damaged copy is the one reported as "Falha: 4".
    c.Impressora.CorrompeCheck(5);
    EXPECT_EQ(Erro<ecf::EBrioECFErro>([&] { c->NumCupom(); }),
              "Erro no digito Verificador da Resposta.\r\nFalha: 4");
}

// The stray block is acknowledged too, which explains two ACKs for one query. The noise is simply
// skipped and earns no answer.
TEST(SwedaSTXDriver, ReplyOfAnotherSequenceIsAcknowledgedAndDiscarded) {
    Componente c;
    c.Impressora.SequenciaErrada();
    c.Impressora.Lixo("ruido");
    EXPECT_EQ(c->NumCupom(), "000123");
    EXPECT_EQ(c.Respostas(2), "\x06\x06");
    EXPECT_NE(c.Log().find("Sequencia diferente da enviada"), std::string::npos);
}

TEST(SwedaSTXDriver, AcknowledgementFailures) {
    Componente c;
    c.Impressora.ResponderAck(21, 3);
    EXPECT_EQ(Erro<ecf::EBrioECFSemResposta>([&] { c->AbreGaveta(); }),
              "Impressora SwedaSTX não reconheceu o Comando\r\n (ACK = 21). Falha: 2");
    // Three refusals mean three sendings of the same command, and the count from 0 makes the last
    // one "Falha: 2".
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"11", "11", "11"}));

    // Any byte other than ACK or NAK gets a different message; 88 is the character code of X.
    c.Impressora.ResponderAck('X', 3);
    EXPECT_EQ(Erro<ecf::EBrioECFSemResposta>([&] { c->AbreGaveta(); }),
              "Erro. Resposta da Impressora SwedaSTX inválida\r\n (ACK = 88)");

    // Two failures are retried quietly.
    c.Impressora.LimpaRegistro();
    // Two refusals and then an acceptance again make three sendings, but this time nothing is
    // raised.
    c.Impressora.ResponderAck(21, 2);
    c->AbreGaveta();
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"11", "11", "11"}));
}

// No byte arrives at all, so the message reports ACK = 0, as distinct from the 21 and 88 of a
// printer that does answer. Componente sets the timeout to 1 and turns retrying off.
TEST(SwedaSTXDriver, SilentPrinterRaisesQuickly) {
    Componente c;
    c.Impressora.SetMudo(true);
    EXPECT_EQ(Erro<ecf::EBrioECFSemResposta>([&] { c->AbreGaveta(); }),
              "Impressora SwedaSTX não responde (ACK = 0)");
}

TEST(SwedaSTXDriver, InitialCOOFromTheReductionData) {
    Componente c;
    // The reply's 9-character head counts in the 16 characters dropped before the fields.
    std::string dados(300, ' ');
    // Of the 16 characters dropped, 9 are the head, so 7 come from this data. Index 7 + 209 is
    // therefore position 210 of the fields, counting from 1.
    dados.replace(7 + 209, 6, "000456");
    c.Impressora.SetRegistro("65", dados);
    EXPECT_EQ(c.Driver().NumCOOInicial(), "000456");
    EXPECT_EQ(c.Impressora.Comandos(), (Cmds{"65|0000"}));
}
