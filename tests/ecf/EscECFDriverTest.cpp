/*
 * Drives the ESC/ECF driver through its component against a simulated printer on a pseudo-terminal
 * and checks both ends of the talk. A test scripts registers or faults in the simulator, calls the
 * component or the driver, then compares the values returned, the commands the simulator recorded,
 * the log and the memory file. Registers that activation reads must be scripted before it, so
 * those tests build the component inactive and call Ativa afterwards. The simulator's record grows
 * with each command, so tests clear it where only the later traffic matters. Amounts go over the
 * wire mostly as whole cents, which is why 3.5 appears as 350.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "platform/ini/IniFiles.h"
#include "tests/ecf/EscECFTestSupport.h"
#include "tests/ecf/EscritasObservadas.h"

namespace {

using escecftest::Componente;
using escecftest::Erro;
using namespace ecf;

TEST(EscECFAtivacao, LeIdentificacao) {
    Componente c("EPSON");
    TBrioECFEscECF& d = c.Driver();
    EXPECT_TRUE(d.Ativo());
    EXPECT_EQ(d.MarcaECF(), "EPSON");
    EXPECT_EQ(d.ModeloStr(), "EPSON");
    EXPECT_EQ(d.SubModeloECF(), "MODELO X");
    EXPECT_EQ(d.NumECF(), "007");
    EXPECT_EQ(d.NumVersao(), "01.00.00");
    EXPECT_EQ(d.VersaoEscECF(), "01.00");
    EXPECT_EQ(d.DecimaisPreco(), 2);
    EXPECT_EQ(d.DecimaisQtd(), 3);
    EXPECT_EQ(d.Colunas(), 57);
    EXPECT_EQ(d.PaginaDeCodigo(), 850);
    // Shows that the serial link was synchronised before the first frame, which the sequence check
    // below depends on.
    EXPECT_TRUE(d.EscECFProtocolo().Sincronizou());
    // The first frame carries the sequence after the one the printer gave at SYN.
    const std::string rx = c.Peer.Received();
    // Stops the test here on a short capture, because substr would still return something and hide
    // the real cause.
    ASSERT_GE(rx.size(), 3u);
    // The three bytes are SYN, SOH and the sequence 0x21, so the printer must have offered 0x20
    // when it answered SYN.
    EXPECT_EQ(rx.substr(0, 3), "\x16\x01\x21");
}

TEST(EscECFAtivacao, DecimaisERodapeBematech) {
    struct Caso {
        std::string firmware, decPreco, decQtd;
        int preco, qtd, rodape;
    };
    // Row by row: a programmed 4 is held to 3 decimals, and a blank quantity field falls back to
    // 3. A blank price field falls back to 2, and so does a price field that is no number, such as
    // X. The footer limit follows the firmware: 8 lines for 01.00.01, 20 for the other two.
    const Caso casos[] = {
        {"01.00.01", "4", "", 3, 3, 8},
        {"01.00.10", "", "2", 2, 2, 20},
        {"01.00.02", "X", "1", 2, 1, 20},
    };
    for (const Caso& k : casos) {
        // Built inactive because the decimals and the firmware are taken from register 15|0 during
        // activation; scripting it afterwards would test the default identification instead.
        Componente c("BEMATECH", false);
        c.Impressora.SetRegistrador("15|0", escecftest::Identificacao("BEMATECH", k.firmware, k.decPreco, k.decQtd));
        c.Ativa();
        EXPECT_EQ(c.Driver().DecimaisPreco(), k.preco) << k.firmware;
        EXPECT_EQ(c.Driver().DecimaisQtd(), k.qtd) << k.firmware;
        EXPECT_EQ(c.Driver().NumMaxLinhasRodape(), k.rodape) << k.firmware;
        EXPECT_EQ(c.Driver().MaxLinhasBuffer(), 5);
    }
}

// An empty identification must not leave a half-open component: activation raises, and the
// component reports itself inactive afterwards.
TEST(EscECFAtivacao, SemIdentificacaoDesativa) {
    Componente c("GENERICA", false);
    c.Impressora.SetRegistrador("15|0", "");
    EXPECT_EQ(Erro<EBrioECFNaoInicializado>([&] { c.Ecf.Ativar(); }), "Erro inicializando a impressora EscECF");
    EXPECT_FALSE(c.Ecf.Ativo());
}

TEST(EscECFRegistradores, ConsultaEQuadro) {
    Componente c;
    // The reply reads as 17/12/2026 10:30:00 followed by V, the mark that makes HorarioVerao true.
    c.Impressora.SetRegistrador("9|0", "17122026103000V||");
    // Asking for register "9" without a second part goes out as "9|0|", and the field comes back
    // without its closing bars.
    EXPECT_EQ(c.Driver().RetornaInfoECF("9"), "17122026103000V");
    // A count of one also shows that the activation's own queries are not in the record when the
    // test starts.
    ASSERT_EQ(c.Impressora.Comandos().size(), 1u);
    // The command is taken now because HorarioVerao and DataHora below may add queries of their
    // own to the record.
    const auto k = c.Impressora.Comandos()[0];
    EXPECT_EQ(k.CMD, 26);
    EXPECT_EQ(k.BRC, "9|0|");
    EXPECT_TRUE(c.Driver().HorarioVerao());
    EXPECT_EQ(c.Driver().DataHora(), rtl::EncodeDateTime(2026, 12, 17, 10, 30, 0, 0));
}

TEST(EscECFRegistradores, ContadoresETotais) {
    Componente c;
    c.Impressora.SetRegistrador("1|1", "1|000123|");
    c.Impressora.SetRegistrador("1|3", "3|0002|");
    // Gross sales may come in Brazilian notation: the dot groups thousands and the comma marks
    // decimals, so this reads as 1234.56.
    c.Impressora.SetRegistrador("4|2", "2|1.234,56|");
    c.Impressora.SetRegistrador("8|0", "16122026|1|000100|987654|");
    EXPECT_EQ(c->NumCupom(), "000123");
    EXPECT_EQ(c->NumCRO(), "0002");
    EXPECT_EQ(c->NumCRO(), "0002");  // cached
    EXPECT_DOUBLE_EQ(c->VendaBruta(), 1234.56);
    EXPECT_EQ(c->DataMovimento(), rtl::EncodeDate(2026, 12, 16));
    EXPECT_EQ(c->NumCOOInicial(), "000100");
    // The order and the repeats are the point. NumCRO was called twice but 1|3 appears once, while
    // DataMovimento and NumCOOInicial each ask for 8|0 again.
    EXPECT_EQ(c.Impressora.Registradores(), (std::vector<std::string>{"1|1|", "1|3|", "4|2|", "8|0|", "8|0|"}));
    // A reply short of the field.
    c.Impressora.SetRegistrador("1|4", "1|");
    // The counter sits in the second field, which "1|" does not have, so the list access raises
    // instead of returning an empty counter.
    EXPECT_NE(Erro<rtl::EListError>([&] { c->NumCRZ(); }).find("out of bounds"), std::string::npos);
}

TEST(EscECFRegistradores, RespostaEmVariosBlocos) {
    Componente c;
    // The scripted reply has 26 characters, so with blocks of size 4 it cannot arrive in one piece
    // and the driver has to ask for the rest and join it before splitting fields.
    c.Impressora.SetTamanhoBloco(4);
    c.Impressora.SetRegistrador("14|0", "01|Dinheiro|0|02|Cartao|1|");
    c.Impressora.ProximoOcupado(2);
    TBrioECFFormasPagamento& f = c->FormasPagamento();
    // Each payment form takes three fields: index, description and a flag where 1 allows a linked
    // coupon. Six fields therefore make two entries.
    ASSERT_EQ(f.Count(), 2);
    EXPECT_EQ(f[0]->Descricao, "Dinheiro");
    EXPECT_FALSE(f[0]->PermiteVinculado);
    EXPECT_EQ(f[1]->Indice, "02");
    EXPECT_TRUE(f[1]->PermiteVinculado);
    // ACK answered by ENQ 0, then ENQ 1, 2, ... for the next blocks.
    const std::string rx = c.Peer.Received();
    // The length is given because the second byte is zero; built from the bare literal, the string
    // would end after ENQ and match any ENQ at all.
    EXPECT_NE(rx.find(std::string("\x05\x00", 2)), std::string::npos);
    EXPECT_NE(rx.find(std::string("\x05\x01", 2)), std::string::npos);
    EXPECT_NE(rx.find(std::string("\x05\x02", 2)), std::string::npos);
    EXPECT_NE(c.Log().find(" bytes RX <- "), std::string::npos);
}

TEST(EscECFEstado, PorRegistradores) {
    struct Caso {
        std::string marca, doc, bloq, rz, bits;
        TBrioECFEstado esperado;
    };
    // Each row isolates one input. With the block register at 0, the document code alone picks the
    // state, and an unlisted 33 gives unknown. The second field of 8|0 then matters: 2 asks for
    // the Z reduction. A block register of 3 blocks when that field is 3 but not when it is 1. On
    // Bematech the same 2 means blocked if 99|10 gives 8, and a pending reduction if it gives 0.
    const Caso casos[] = {
        {"GENERICA", "0", "0", "01122026|0|", "", estLivre},
        {"GENERICA", "12", "0", "01122026|0|", "", estPagamento},
        {"GENERICA", "33", "0", "01122026|0|", "", estDesconhecido},
        {"GENERICA", "20", "0", "01122026|0|", "", estNaoFiscal},
        {"GENERICA", "31", "0", "01122026|0|", "", estRelatorio},
        {"GENERICA", "0", "0", "01122026|2|", "", estRequerZ},
        {"GENERICA", "0", "3", "01122026|1|", "", estLivre},
        {"GENERICA", "0", "3", "01122026|3|", "", estBloqueada},
        {"BEMATECH", "0", "0", "01122026|2|", "8|", estBloqueada},
        {"BEMATECH", "0", "0", "01122026|2|", "0|", estRequerZ},
    };
    for (const Caso& k : casos) {
        // A new component for each row keeps a state remembered from the previous row from
        // answering for the printer.
        Componente c(k.marca);
        c.Impressora.SetRegistrador("16|5", k.doc + "|");
        c.Impressora.SetRegistrador("16|4", k.bloq + "|");
        c.Impressora.SetRegistrador("8|0", k.rz);
        c.Impressora.SetRegistrador("99|10", k.bits);
        EXPECT_EQ(c.Driver().Estado(), k.esperado) << k.marca << " " << k.doc << " " << k.bloq << " " << k.rz;
    }
}

// After an item the printer took, the component knows the printer is in the sale and asks
// nothing; another command, a paper-out notice met by the item, or a new activation make it ask.
TEST(EscECFEstado, DepoisDoItemSoPerguntaSeAlgoMaisChegouAImpressora) {
    // Register 16|5 holds the document code, so its presence in the record is taken as proof that
    // the state came from the printer and not from memory.
    auto perguntou = [](const Componente& c) {
        const auto r = c.Impressora.Registradores();
        return std::find(r.begin(), r.end(), "16|5|") != r.end();
    };
    Componente c("GENERICA", false);
    // The rate table has to be there before the sale, since the item is sold under T01, the index
    // built from type T and number 01.
    c.Impressora.SetRegistrador("5|0", "01|T|1800|0|");
    c.Ativa();
    c->AbreCupom("", "", "", false);
    c->VendeItem("1", "CAFE", "T01", 1, 3.5, 0, "UN", "%", "D", -1);
    // Drops the queries made while opening and selling; otherwise an earlier 16|5 would look as if
    // Estado had asked.
    c.Impressora.LimpaRegistro();
    EXPECT_EQ(c->Estado(), estVenda);
    // Asked a second time to show that reading the remembered state does not use it up.
    EXPECT_EQ(c->Estado(), estVenda);
    EXPECT_FALSE(perguntou(c)) << testing::PrintToString(c.Impressora.Registradores());

    // The subtotal moves the printer from sale to payment, so a remembered sale state would now be
    // wrong.
    c->SubtotalizaCupom(-1, "");
    EXPECT_EQ(c->Estado(), estPagamento);
    EXPECT_TRUE(perguntou(c));

    // A paper-out notice in the item's reply: the printer is asked again.
    Componente p("GENERICA", false);
    p.Impressora.SetRegistrador("5|0", "01|T|1800|0|");
    p.Ativa();
    int avisos = 0;
    p->SetOnErrorSemPapel([&](ecf::TBrioECFComponenteBase*) { ++avisos; });
    p->AbreCupom("", "", "", false);
    p->VendeItem("1", "CAFE", "T01", 1, 3.5, 0, "UN", "%", "D", -1);
    // Category 12 with code 1 makes the next reply carry the paper-out notice. It reaches the
    // handler and is not raised, so the item still counts as sold.
    p.Impressora.ProximoErro(12, 1);
    p->VendeItem("1", "CAFE", "T01", 1, 3.5, 0, "UN", "%", "D", -1);
    // Without exactly one notice the rest would prove nothing, since the item would have been an
    // ordinary one.
    ASSERT_EQ(avisos, 1);
    // Clears the record so that a 16|5 found below can come only from the Estado call that
    // follows.
    p.Impressora.LimpaRegistro();
    EXPECT_EQ(p->Estado(), estVenda);
    EXPECT_TRUE(perguntou(p));

    // The port closed and opened again after an item.
    p->VendeItem("1", "CAFE", "T01", 1, 3.5, 0, "UN", "%", "D", -1);
    p.Ecf.Desativar();
    p.Ativa();
    EXPECT_EQ(p->Estado(), estVenda);
    EXPECT_TRUE(perguntou(p));
}

// An item of several commands (here the item and its discount) reaches the log in one write, when
// the item's last reply came, however the item ended, and before the next command goes out: what
// was sent meanwhile is on the port only. The write holds the lines each of its commands logs.
TEST(EscECFLog, ItemDeVariosComandosNumaSoEscrita) {
    // Runs the same sale with the discount accepted and then refused, because the log must be
    // written once in both cases, including when VendeItem leaves by exception.
    for (const bool recusado : {false, true}) {
        SCOPED_TRACE(recusado ? "desconto recusado" : "item com desconto");
        Componente c("GENERICA", false);
        c.Impressora.SetRegistrador("5|0", "01|T|1800|0|");
        c.Ativa();
        c->AbreCupom("", "", "", false);
        c->VendeItem("1", "CAFE", "T01", 1, 3.5, 0, "UN", "%", "D", -1);
        // Refuses command 27, the discount, with category 2 and code 1. The item itself, command
        // 2, is still accepted, so the failure falls in the middle of the operation.
        if (recusado) c.Impressora.SetErroComando(27, 2, 1);
        // Writes are matched by file name below, so the path is put in canonical form; a temporary
        // folder reached through a symbolic link would otherwise never compare equal.
        const std::string log = std::filesystem::weakly_canonical(c.Pasta.File("briolog.txt")).string();
        // The log already holds the activation, the opening and the first item. Keeping that text
        // lets the end of the test prove that only the observed writes were added.
        const std::string antes = c.Log();
        escritas::Observa();
        bool falhou = false;
        try {
            c->VendeItem("2", "BALA", "T01", 1, 2.5, 0.5, "UN", "$", "D", -1);
        } catch (const ecf::EBrioECFErro&) {
            falhou = true;
        }
        // Sends one more command so that the order shows the item's text already written before
        // the next frame goes out.
        c->CancelaItemVendido(2);
        const std::vector<escritas::TEscrita> w = escritas::Para();
        EXPECT_EQ(falhou, recusado);
        // What went where, in order: the frames of the commands to the port (by their command number;
        // the status requests between them left out) and the writes to the log.
        std::vector<std::string> ordem;
        std::vector<std::string> noLog;
        for (const escritas::TEscrita& e : w) {
            // A command frame starts with SOH, then the sequence, then the command number, so at
            // least three bytes are needed before the third is read. Other writes to the port do
            // not begin with SOH and are skipped.
            if (e.arquivo == c.Peer.SlavePath() && e.bytes.size() > 2 && e.bytes[0] == '\x01') {
                // Plain char may be signed, in which case a command such as 154 would print as a
                // negative number without the cast.
                ordem.push_back("cmd " + std::to_string(static_cast<unsigned char>(e.bytes[2])));
            } else if (e.arquivo == log) {
                ordem.push_back("log");
                noLog.push_back(e.bytes);
            }
        }
        // The expected order is the same whether or not the discount was refused. A register query
        // in between would show up as "cmd 26" and fail the comparison.
        EXPECT_EQ(ordem, (std::vector<std::string>{"cmd 2", "cmd 27", "log", "cmd 3", "log"}));
        // Both entries are indexed below, so the count must be certain first.
        ASSERT_EQ(noLog.size(), 2u);
        EXPECT_EQ(c.Log(), antes + noLog[0] + noLog[1]);  // nothing else reached the file
        const std::string& item = noLog[0];
        // Only 21 characters come before the call's name, so the write starts with this item's own
        // entry and carries nothing left over from an earlier one.
        EXPECT_EQ(item.find(" VendeItem( 2 , BALA , T01 , "), 21u) << item;
        // Both frames, each on its line, the discount's after the item's, and the discount's reply.
        const size_t tx = item.find("\r\n-- ", item.find("                TX -> [SOH]"));
        const size_t txDesconto = item.find("                TX -> [SOH]", tx);
        ASSERT_NE(txDesconto, std::string::npos) << item;
        EXPECT_NE(item.find("    RX <- ", txDesconto), std::string::npos) << item;
        // Comparing with recusado checks both directions: the error banner must follow the
        // discount when it was refused and must be absent when it was accepted.
        EXPECT_EQ(item.find("----------------- ERRO -----------------", txDesconto) != std::string::npos, recusado)
            << item;
        EXPECT_EQ(item.find("CancelaItemVendido"), std::string::npos);
        // The write must end on a whole line, so that the next entry does not run into it.
        EXPECT_EQ(item.substr(item.size() - 2), "\r\n");
        EXPECT_EQ(noLog[1].find(" CancelaItemVendido( 2 )"), 21u) << noLog[1];
    }
}

TEST(EscECFTabelas, AliquotasETotalizadores) {
    Componente c;
    // Each rate is four fields: number, type, rate and total. For the first, 1800 becomes 18.00
    // percent and 12345 becomes 123.45, and the index T01 joins type and number.
    c.Impressora.SetRegistrador("5|0", "01|T|1800|12345|02|S|0500|100|");
    // Totalisers come as code and cents in pairs, so F1 gives 10.00, I1 gives 2.50, FS1 gives 3.00
    // and N1 gives 0.50.
    c.Impressora.SetRegistrador("6|0", "F1|1000|I1|250|FS1|300|N1|50|");
    TBrioECFAliquotas& a = c->Aliquotas();
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a[0]->Indice, "T01");
    EXPECT_DOUBLE_EQ(a[0]->Aliquota, 18.0);
    EXPECT_DOUBLE_EQ(a[0]->Total, 123.45);
    EXPECT_EQ(a[1]->Tipo(), 'S');
    // The short form T1 must find the same rate as the full index T01.
    std::string t = "T1";
    TBrioECFAliquota* achada = c.Driver().AchaICMSAliquota(t);
    ASSERT_NE(achada, nullptr);
    EXPECT_EQ(achada->Indice, "T01");
    EXPECT_DOUBLE_EQ(c->TotalSubstituicaoTributaria(), 10.0);
    EXPECT_DOUBLE_EQ(c->TotalIsencao(), 2.5);
    EXPECT_DOUBLE_EQ(c->TotalSubstituicaoTributariaISSQN(), 3.0);
    EXPECT_DOUBLE_EQ(c->TotalNaoTributado(), 0.5);
    // Only the printer's totalisers, each with its own total; a reload does not grow the list.
    c->LerTotaisTotalizadoresNaoTributados();
    // Four is the number of pairs the printer sent. This second load must replace the first, or
    // the count would be eight.
    ASSERT_EQ(c->TotalizadoresNaoTributados().Count(), 4);
    ASSERT_NE(c.Driver().AchaTotalizadorNaoTributadoIndice("F1"), nullptr);
    EXPECT_DOUBLE_EQ(c.Driver().AchaTotalizadorNaoTributadoIndice("F1")->Total, 10.0);
    EXPECT_EQ(c.Driver().AchaTotalizadorNaoTributadoIndice("FS1")->Tipo(), 'S');
    // NS1 was not in the printer's reply, so looking it up gives null and not an entry with a zero
    // total.
    EXPECT_EQ(c.Driver().AchaTotalizadorNaoTributadoIndice("NS1"), nullptr);
}

TEST(EscECFTabelas, EpsonSemAliquotasProgramadas) {
    Componente c("EPSON");
    // Register 5 unknown to the simulator: category 2, reason 1.
    EXPECT_EQ(c->Aliquotas().Count(), 0);
    // On a generic printer the same refusal is not read as an empty table: loading the rates
    // raises the printer's error.
    Componente g;
    EXPECT_NE(Erro<EBrioECFSemResposta>([&] { g->CarregaAliquotas(); }).find("Categoria: 2-"), std::string::npos);
}

TEST(EscECFTabelas, RelatoriosEComprovantes) {
    Componente c;
    c.Impressora.SetRegistrador("13|0", "01|CONFERENCIA|02|TEF|");
    // Names and counters come from separate registers, and each counter must land on the report
    // with the same index: 02 is TEF, whose counter is 7.
    c.Impressora.SetRegistrador("2|0", "01|5|02|7|");
    c.Impressora.SetRegistrador("12|0", "01|SANGRIA|02|SUPRIMENTO|");
    // Three fields for each receipt: index, count and total in cents, so SANGRIA has 3 receipts
    // adding up to 15.00.
    c.Impressora.SetRegistrador("3|0", "01|3|1500|02|1|250|");
    c->LerTotaisRelatoriosGerenciais();
    ASSERT_EQ(c->RelatoriosGerenciais().Count(), 2);
    EXPECT_EQ(c->RelatoriosGerenciais()[1]->Contador, 7);
    c->LerTotaisComprovanteNaoFiscal();
    ASSERT_EQ(c->ComprovantesNaoFiscais().Count(), 2);
    EXPECT_EQ(c->ComprovantesNaoFiscais()[0]->Contador, 3);
    EXPECT_DOUBLE_EQ(c->ComprovantesNaoFiscais()[0]->Total, 15.0);
}

TEST(EscECFTabelas, AjustaDescricao) {
    // Accents are folded to plain letters and the result is cut at 15 characters, which ends the
    // text at "Credi". The literal is split after \xE9 because the d that follows is a hexadecimal
    // digit and would be taken into the escape.
    EXPECT_EQ(TBrioECFEscECF::AjustaDescricao("Cart\xE3o de Cr\xE9" "dito Visa"), "Cartao de Credi");
    // The control character becomes a space and is not dropped, so the length of the text is
    // preserved.
    EXPECT_EQ(TBrioECFEscECF::AjustaDescricao("\xC7\xC0\xD1\x01\xFC"), "CAN u");
}

TEST(EscECFFalhas, ErroDaImpressora) {
    Componente c;
    c.Impressora.SetRegistrador("1|1", "1|000123|");
    c.Impressora.ProximoErro(5, 1);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { c->NumCupom(); }),
              "Erro retornado pela Impressora: GENERICA\r\n\r\nCategoria: 5-Erro em Cupom Fiscal\r\nMotivo: "
              "1-Comando enviado não pode ser executado, pois existe um Cupom Fiscal aberto.");
    // The scripted error applies to one reply. The same call then works, which shows that the
    // failure left the link and the component usable.
    EXPECT_EQ(c->NumCupom(), "000123");
}

TEST(EscECFFalhas, ProtocoloReSincroniza) {
    Componente c;
    c.Impressora.SetRegistrador("1|1", "1|000123|");
    // A category 15 error is handled inside the driver: it synchronises again and repeats the
    // query, so the caller sees the value and the simulator sees two commands.
    c.Impressora.ProximoErro(15, 1);
    EXPECT_EQ(c->NumCupom(), "000123");
    EXPECT_NE(c.Log().find("Falha SYN - RX <- "), std::string::npos);
    ASSERT_EQ(c.Impressora.Comandos().size(), 2u);
}

TEST(EscECFFalhas, ChecksumErradoNaResposta) {
    Componente c;
    c.Impressora.SetRegistrador("1|1", "1|000123|");
    // A damaged checksum in the reply reaches the caller as an error that quotes the calculated
    // value, so corrupted data is not returned as a counter.
    c.Impressora.ProximoChecksumErrado();
    EXPECT_NE(Erro<EBrioECFSemResposta>([&] { c->NumCupom(); }).find("Erro CHK Resposta. Calculado:"),
              std::string::npos);
}

TEST(EscECFFalhas, SequenciaErradaDesprezada) {
    Componente c;
    c.Impressora.SetRegistrador("1|1", "1|000123|");
    // A block whose sequence does not match is discarded and logged, and the driver goes on to get
    // the right one. Taking it would hand the caller the answer to another command.
    c.Impressora.ProximaSequenciaErrada();
    EXPECT_EQ(c->NumCupom(), "000123");
    EXPECT_NE(c.Log().find("Bloco Desprezado"), std::string::npos);
}

TEST(EscECFFalhas, SilencioETimeOut) {
    Componente c;
    c.Impressora.SetMudo(true);
    // Total silence has its own exception type, so a caller can tell an absent printer from one
    // that answered with an error.
    EXPECT_EQ(Erro<EBrioECFTimeOut>([&] { c->NumCupom(); }), "Impressora GENERICA não está respondendo");
}

TEST(EscECFFalhas, RespostaCurtaRecusada) {
    Componente c;
    // Twelve bytes that begin like a reply, with SOH, a sequence and command 26, followed by
    // zeros. The header looks plausible, so it is the checksum that has to refuse it.
    c.Impressora.ProximoLixo(std::string("\x01\x22\x1a", 3) + std::string(9, '\0'));
    EXPECT_NE(Erro<EBrioECFSemResposta>([&] { c->NumCupom(); }).find("Erro CHK Resposta"), std::string::npos);
}

TEST(EscECFProgramacao, ComandosEPosicoes) {
    Componente c;
    // Numbers 01 and 03 are in use. The new rate must go to 4, one past the highest, and not to
    // the count plus one, which would overwrite 03.
    c.Impressora.SetRegistrador("5|0", "01|T|1800|0|03|T|1200|0|");
    c.Impressora.SetRegistrador("14|0", "01|Dinheiro|0|");
    c.Impressora.SetRegistrador("13|0", "");
    c.Impressora.SetRegistrador("12|0", "01|SANGRIA|");
    c->ProgramaAliquota(7.5, 'S', "");
    std::string fpg = "Cart\xE3o de Cr\xE9" "dito Visa";
    // The description is passed as a variable because the call writes the adjusted text back into
    // it, so the caller holds the name the printer stores.
    c.Driver().ProgramaFormaPagamento(fpg, true, "");
    EXPECT_EQ(fpg, "Cartao de Credi");
    std::string rg = "CONFERENCIA";
    c.Driver().ProgramaRelatorioGerencial(rg, "");
    std::string cnf = "RETIRADA";
    // The position 9 is given by the caller and is used as it is, although the table has a single
    // entry.
    c.Driver().ProgramaComprovanteNaoFiscal(cnf, "-", "9");
    std::vector<std::pair<int, std::string>> enviados;
    for (const auto& k : c.Impressora.Comandos())
        if (k.CMD != 26) enviados.emplace_back(k.CMD, k.BRC);
    // The rate 7.5 goes out as 0750. The payment form follows 01 and takes 2, the report takes 1
    // because its table is empty, and the receipt keeps the requested 9.
    const std::vector<std::pair<int, std::string>> esperado = {
        {81, "4|S|0750|"}, {84, "2|Cartao de Credi|1|"}, {86, "1|CONFERENCIA|"}, {85, "9|RETIRADA|S|"}};
    EXPECT_EQ(enviados, esperado);
    // The form the printer already had must still be found after a new one was programmed.
    EXPECT_NE(c.Driver().AchaFPGDescricao("Dinheiro", false, true, false), nullptr);
}

// Texts of the program cut to their fields by characters: an accented letter is never split, nor
// does it cost a place.
TEST(EscECFDocumento, TextosCortadosPorCaracteres) {
    Componente c;
    c->IdentificaOperador("MARIA DA CONCEIÇÃO SILVA");
    // The consumer's name has 29 letters before the accented one, which is therefore character 30
    // and the last kept. The address keeps 79 characters: 4 for "RUA ", 73 letters and two
    // accented ones. A cut by bytes would end one or more letters earlier.
    c->AbreCupom("12345678909", std::string(29, 'A') + "ÃO DA SILVA", "RUA " + std::string(73, 'B') + "ÇÃO 1", false);
    std::vector<std::string> operador, consumidor;
    for (const auto& k : c.Impressora.Comandos()) {
        if (k.CMD == 154) operador.push_back(k.BRC);
        // The consumer's command is recognised by its document number at the start, which keeps
        // the check independent of the command's number.
        if (k.BRC.rfind("12345678909|", 0) == 0) consumidor.push_back(k.BRC);
    }
    ASSERT_EQ(operador.size(), 1u);
    // Twenty characters are kept, although the two accented letters make the text longer in bytes.
    EXPECT_EQ(operador[0], "MARIA DA CONCEIÇÃO S|");
    ASSERT_FALSE(consumidor.empty());
    const std::string esperado = "12345678909|" + std::string(29, 'A') + "Ã|RUA " + std::string(73, 'B') + "ÇÃ|";
    EXPECT_EQ(consumidor[0].substr(0, esperado.size()), esperado);
}

TEST(EscECFDocumento, UltimoDocumentoEpson) {
    Componente c("EPSON");
    // The last document is read from the Epson register 99|09 on each call; the second value is
    // seen without a new activation, so nothing is cached.
    c.Impressora.SetRegistrador("99|09", "27|");
    EXPECT_EQ(c->TipoUltimoDocumento(), docCCD);
    c.Impressora.SetRegistrador("99|09", "4|");
    EXPECT_EQ(c->TipoUltimoDocumento(), docNenhum);
}

TEST(EscECFMemoria, ArquivoDaMemoria) {
    Componente c("GENERICA", false);
    // A memory of the same day: kept; VendaBruta differs: cleared.
    rtl::WriteFileBytes(c.Pasta.File("memoria.txt"), "VendaBruta=0\r\nSubTotal=1250\r\nTotalAPagar=250\r\n");
    c.Ativa();
    EXPECT_DOUBLE_EQ(c->Subtotal(), 12.5);
    // The amount paid is derived from the file: a subtotal of 12.50 less the 2.50 still to pay
    // gives 10.00.
    EXPECT_DOUBLE_EQ(c->TotalPago(), 10.0);
    EXPECT_EQ(c->NumUltItem(), 0);
    c.Driver().RespostasComando().AddField("NumUltItem", "3");
    // The field was changed in memory, so the save has to put it on disk before the next check
    // reads the file.
    c.Driver().SalvaMemoria(true);
    EXPECT_NE(rtl::ReadFileBytes(c.Pasta.File("memoria.txt")).find("NumUltItem=3\r\n"), std::string::npos);
    EXPECT_EQ(c->NumUltItem(), 3);

    c.Ecf.Desativar();
    // The printer now reports gross sales that differ from the stored 0, which means sales
    // happened that this memory does not know, so the next activation must drop it.
    c.Impressora.SetRegistrador("4|2", "2|500|");
    c.Ativa();
    EXPECT_DOUBLE_EQ(c->Subtotal(), 0);
    EXPECT_EQ(c.Driver().RespostasComando().Count(), 0);
}

// A memory shorter than the one on disk leaves none of the longer one's lines behind it.
TEST(EscECFMemoria, MemoriaMenorNaoDeixaLinhasDaAnterior) {
    Componente c;
    ecf::TBrioInformacoes& m = c.Driver().RespostasComando();
    // Six long values make the file clearly larger than the memory written when a coupon opens, so
    // any remainder would show.
    for (const char* nome : {"NumUltItem", "TotalItem", "SubTotal", "TotalPago", "NumPagtos", "Pagto1"})
        m.AddField(nome, "123456789");
    c.Driver().SalvaMemoria(true);
    const size_t antes = rtl::ReadFileBytes(c.Pasta.File("memoria.txt")).size();
    c.Driver().AbreCupom();
    c.Ecf.Desativar();
    c.Ativa();
    // After the reactivation the fields come from disk, so this proves that the opening's shorter
    // memory was what got read back.
    EXPECT_EQ(c.Driver().RespostasComando().Fields("COO").AsString(), "000101");
    EXPECT_EQ(c->NumUltItem(), 0);
    EXPECT_DOUBLE_EQ(c->Subtotal(), 0);
    EXPECT_EQ(c.Driver().RespostasComando().FindField("TotalPago"), nullptr);
    // The file does not shrink: the shorter memory has to cover the old text within the same
    // length. The next test accordingly strips trailing spaces before comparing.
    EXPECT_GE(rtl::ReadFileBytes(c.Pasta.File("memoria.txt")).size(), antes);
}

// The memory file after each item holds the printer's gross sales as a query would give them, yet
// the printer is asked for them only while it is not known how its sales move with an item: after
// the first item of the session, and again after anything else reached the printer (a discount, a
// cancelled item). Both ways a printer may book its sales (when the coupon closes, or item by item),
// and one whose sales moved some other way, which keeps being asked. A session started on that file
// keeps it (its gross sales are the printer's).
TEST(EscECFMemoria, VendaBrutaDoItemPerguntadaSoQuandoPodeTerMudado) {
    struct Caso {
        const char* nome;
        bool porItem;
        const char* vendaBrutaDoDia;  // register 4|2 as the printer gives it after the opening ("" as it is)
        std::vector<long long> esperada;  // the file's gross sales after each of the five items
        int perguntas;                    // queries of the gross sales over the five items
    };
    // Booking item by item adds 7.00, 6.00, 2.50, 2.50 and 3.00, giving 700, 1300, 1550, 1800 and
    // 2100; neither the discount nor the cancellation lowers it. Booking at closing leaves 0
    // throughout. Both cost three queries: one for the first item, one because of the discount and
    // one because of the cancellation. The fixed 5000 matches neither pattern, so each of the five
    // items asks.
    const Caso casos[] = {
        {"no fechamento", false, "", {0, 0, 0, 0, 0}, 3},
        {"por item", true, "", {700, 1300, 1550, 1800, 2100}, 3},
        {"de outro modo", false, "2|5.000|", {5000, 5000, 5000, 5000, 5000}, 5},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        Componente c;
        c.Impressora.SetVendaBrutaPorItem(k.porItem);
        ecf::TBrioECFEscECF& d = c.Driver();
        d.AbreCupom();
        // Set after the opening, so the change in gross sales appears between the opening and the
        // first item.
        if (*k.vendaBrutaDoDia) c.Impressora.SetRegistrador("4|2", k.vendaBrutaDoDia);
        // Starts the count of queries here, leaving out those of activation and opening.
        c.Impressora.LimpaRegistro();
        std::vector<long long> vistas;
        auto arquivo = [&] {
            std::string t = rtl::ReadFileBytes(c.Pasta.File("memoria.txt"));
            while (!t.empty() && t.back() == ' ') t.pop_back();
            return t;
        };
        auto anota = [&] {
            const std::string t = arquivo();
            const size_t p = t.find("VendaBruta=");
            // The offset 11 is the length of "VendaBruta=", and stoll stops at the line end. A
            // missing field is recorded as -1, which no expected list contains, so the mismatch
            // appears in the comparison and not as an exception.
            vistas.push_back(p == std::string::npos ? -1 : std::stoll(t.substr(p + 11)));
        };
        d.VendeItem("1", "CAFE", "T01", 2, 3.5, 0, "UN", "%", "D", -1);
        anota();
        d.VendeItem("2", "PAO", "T01", 1.5, 4, 0, "UN", "%", "D", -1);
        anota();
        d.VendeItem("3", "BALA", "T01", 1, 2.5, 0.5, "UN", "$", "D", -1);  // with its discount
        anota();
        d.VendeItem("4", "BALA", "T01", 1, 2.5, 0, "UN", "%", "D", -1);
        anota();
        // The cancellation reaches the printer between two items, so what the driver knew about
        // gross sales no longer holds for the fifth.
        d.CancelaItemVendido(4);
        d.VendeItem("5", "SUCO", "T01", 1, 3, 0, "UN", "%", "D", -1);
        anota();
        EXPECT_EQ(vistas, k.esperada);
        const auto r = c.Impressora.Registradores();
        EXPECT_EQ(std::count(r.begin(), r.end(), "4|2|"), k.perguntas) << testing::PrintToString(r);
        // The whole file after the last item: the opening's fields, the gross sales, the item's.
        EXPECT_EQ(arquivo(), "COO=000101\r\nDataHora=17122026103000\r\nVendaBruta=" +
                                 std::to_string(k.esperada.back()) +
                                 "\r\nNumSerie=EP0123456789\r\nNumUltItem=5\r\nTotalItem=300\r\nSubTotal=2100\r\n");
        c.Ecf.Desativar();
        c.Ativa();
        // The last item survives only if the file's gross sales equal the printer's at activation;
        // a wrong value saved above would have cleared the memory.
        EXPECT_EQ(d.NumUltItem(), 5);
    }
}

TEST(EscECFMemoria, NomePadrao) {
    Componente c("GENERICA", false);
    c.Driver().SetNomeArqMemoria("");
    c.Ativa();
    const std::string arq = c.Driver().ArqMemoria();
    // Compares only the ending, because the folder depends on the machine. The 007 is the
    // printer's number, so the name can be completed only once that number is known.
    EXPECT_EQ(arq.substr(arq.size() - std::string("BrioECFEscECF007.txt").size()), "BrioECFEscECF007.txt");
}

}  // namespace

namespace {

TEST(EscECFCupom, CupomCompletoPeloSimulador) {
    // The default component is a generic printer that is already active, so the sale can start at
    // once.
    escecftest::Componente c;
    ecf::TBrioECFEscECF& d = c.Driver();
    d.AbreCupom();
    EXPECT_EQ(d.Estado(), ecf::estVenda);
    d.VendeItem("1", "CAFE", "T01", 2, 3.5, 0, "UN", "%", "D", -1);
    d.VendeItem("1234567890123456", "PAO", "F1", 1.5, 4, 0, "K-G", "%", "D", -1);
    // The items come to 2 x 3.50 = 7.00 and 1.5 x 4.00 = 6.00, which the driver must total to
    // 13.00.
    EXPECT_DOUBLE_EQ(d.Subtotal(), 13.0);
    EXPECT_EQ(d.NumUltItem(), 2);
    // A negative value is a discount. It goes out as its absolute amount in cents, 100, leaving
    // 12.00 to pay.
    d.SubtotalizaCupom(-1, "");
    EXPECT_EQ(d.Estado(), ecf::estPagamento);
    d.EfetuaPagamento("01", 5, "", false, 0);
    EXPECT_DOUBLE_EQ(d.TotalPago(), 5.0);
    d.EfetuaPagamento("02", 10, "OBS", false, 3);
    d.FechaCupom("OBRIGADO\nVOLTE", 0);
    EXPECT_EQ(d.Estado(), ecf::estLivre);

    std::vector<std::pair<int, std::string>> enviados;
    for (const auto& k : c.Impressora.Comandos())
        if (k.CMD != 26) enviados.emplace_back(k.CMD, k.BRC);
    // Quantities carry three decimals and prices two, so 2 becomes 2000|3 and 3.5 becomes 350|2.
    // The code 1 is padded to 001, the 16-digit code is cut to 14, and the unit K-G loses its
    // hyphen. In the payments, a last argument of 0 goes out as 7 while 3 is sent as given. The
    // line feed in the closing message becomes a carriage return and line feed.
    const std::vector<std::pair<int, std::string>> esperado = {
        {1, "|||"},
        {2, "001|CAFE|T01|UN|2000|3|350|2|T|"},
        {2, "12345678901234|PAO|F1|KG|1500|3|400|2|T|"},
        {29, "0|1|100|"},
        {4, "01|500|1||7|"},
        {4, "02|1000|1|OBS|3|"},
        {5, "0|1|OBRIGADO\r\nVOLTE|"},
    };
    EXPECT_EQ(enviados, esperado);
    const ecf::TBrioInformacoes& m = d.RespostasComando();
    EXPECT_EQ(m.Fields("COO").AsString(), "000101");
    EXPECT_EQ(m.Fields("NumPagtos").AsString(), "2");
    EXPECT_EQ(m.Fields("Pagto2").AsString(), "02|10|3");
    // Payments of 5.00 and 10.00 exceed the 12.00 due, and the balance stops at 0 and does not
    // turn negative.
    EXPECT_EQ(m.Fields("TotalAPagar").AsString(), "0");
    // The gross sales in the file are 13.00 less the 1.00 discount, the figure the simulator books
    // when the coupon closes.
    EXPECT_NE(rtl::ReadFileBytes(c.Pasta.File("memoria.txt")).find("VendaBruta=1200\r\n"), std::string::npos);
}

}  // namespace

namespace {

// Lists the commands in the order sent, without command 26, the register query. The expected
// sequences then stay valid however often the driver asks for registers.
std::vector<std::pair<int, std::string>> Enviados(const sim::TEscECFSim& s) {
    std::vector<std::pair<int, std::string>> r;
    for (const auto& k : s.Comandos())
        if (k.CMD != 26) r.emplace_back(k.CMD, k.BRC);
    return r;
}

TEST(EscECFLeituras, ReducaoZComRecuperacao) {
    escecftest::Componente c;
    c.Impressora.ProximoErro(5, 1);  // a coupon open: cancelled, then the reduction again
    c.Driver().ReducaoZ(rtl::EncodeDateTime(2026, 12, 17, 23, 5, 9, 0));
    c.Impressora.ProximoErro(13, 3);  // clock behind: again without date and time
    c.Driver().ReducaoZ(rtl::EncodeDateTime(2026, 12, 17, 23, 5, 9, 0));
    // The first call is refused, cancels the coupon with 31 and repeats the reduction with the
    // same date and time. The second is refused for the clock and repeats it with both fields
    // empty, leaving the moment to the printer.
    const std::vector<std::pair<int, std::string>> esperado = {
        {21, "17122026|230509|0|"}, {31, ""}, {21, "17122026|230509|0|"},
        {21, "17122026|230509|0|"}, {21, "||0|"}};
    EXPECT_EQ(Enviados(c.Impressora), esperado);
    // Category 8 has no recovery, so the printer's message reaches the caller.
    c.Impressora.ProximoErro(8, 1);
    EXPECT_NE(escecftest::Erro<ecf::EBrioECFSemResposta>([&] { c.Driver().ReducaoZ(0); }).find("Redução Z pendente"),
              std::string::npos);
}

TEST(EscECFLeituras, LeituraXEIdentificacoes) {
    escecftest::Componente c("BEMATECH");
    rtl::TStringList linhas;
    c.Driver().LeituraXSerial(linhas);
    ASSERT_EQ(linhas.Count(), 2);
    EXPECT_EQ(linhas[1], "TOTAL 12,00");
    c.Impressora.LimpaRegistro();
    c.Driver().IdentificaPAF("QUENDOR 1.0", "ABC");
    // The second argument comes first, padded to 48 characters (3 letters and 45 spaces), then a
    // space and the program's name.
    EXPECT_EQ(c.Driver().PAF(), "ABC" + std::string(45, ' ') + " QUENDOR 1.0");
    c.Driver().IdentificaOperador("OPERADOR COM NOME MUITO LONGO");
    c.Driver().MudaHorarioVerao(true);
    c.Driver().AbreRelatorioGerencial(0);
    c.Driver().FechaRelatorio();
    // The operator's name is cut to 20 characters, and a report opened with index 0 goes out as
    // report 1.
    const std::vector<std::pair<int, std::string>> esperado = {
        {24, "ABC" + std::string(45, ' ') + " QUENDOR 1.0|"}, {154, "OPERADOR COM NOME MU|"}, {80, "1|"},
        {12, "1|"}, {10, "1|"}};
    EXPECT_EQ(Enviados(c.Impressora), esperado);
}

}  // namespace

namespace {

TEST(EscECFRelatorio, TextoLongoEmBlocos) {
    escecftest::Componente c;
    c.Impressora.LimpaRegistro();
    // At 48 columns, 1000 characters make 20 full lines and a last one of 40. They are sent ten
    // lines at a time, which gives two full blocks and a short third.
    c.Driver().LinhaRelatorioGerencial(std::string(1000, 'X'), 0);
    const auto k = c.Impressora.Comandos();
    // The total includes register queries, so three also shows that printing report lines asks the
    // printer nothing.
    ASSERT_EQ(k.size(), 3u);
    std::string dez;
    for (int i = 0; i < 10; ++i) dez += std::string(48, 'X') + "\r\n";
    EXPECT_EQ(k[0].BRC, dez + "|");
    EXPECT_EQ(k[1].BRC, dez + "|");
    // The last line ends in a zero byte where the full lines have a line break. It is built as a
    // separate string because a zero inside a literal would end it.
    EXPECT_EQ(k[2].BRC, std::string(40, 'X') + std::string(1, '\0') + "|");
    EXPECT_EQ(k[0].CMD, 9);
}

TEST(EscECFRelatorio, QuebrasDeLinhaPorMarca) {
    escecftest::Componente b("BEMATECH");
    // Bematech gets a carriage return added to each plain line feed, while a line feed preceded by
    // ESC loses the ESC and stays bare.
    EXPECT_EQ(b.Driver().AjustaQuebrasLinha("A\nB\x1b\nC"), "A\r\nB\nC");
    escecftest::Componente e("EPSON");
    EXPECT_EQ(e.Driver().AjustaQuebrasLinha("A\nB"), "A\nB");
    escecftest::Componente g;
    // A generic printer's text passes through unchanged, ESC included.
    EXPECT_EQ(g.Driver().AjustaQuebrasLinha("A\r\nB\x1b\nC"), "A\r\nB\x1b\nC");
    // Keeps the first two of four lines, reduces the break to a line feed and closes with a zero
    // byte. The length 6 counts that byte, which the comparison would otherwise miss.
    EXPECT_EQ(g.Driver().AjustaLinhasTexto("L1\r\nL2\nL3\nL4", 2), std::string("L1\nL2\0", 6));
}

TEST(EscECFNaoFiscal, ComprovanteESangria) {
    escecftest::Componente c;
    c.Impressora.LimpaRegistro();
    ecf::TBrioECFEscECF& d = c.Driver();
    d.AbreNaoFiscal("123.456.789-09", "FULANO", "RUA A");
    d.RegistraItemNaoFiscal("01", 12.5, "");
    d.FechaNaoFiscal("OBS", 0);
    d.Sangria(30, "RETIRADA", "", "", 0);
    d.Suprimento(5.25, "", "", "", 0);
    // The document loses its punctuation. A note is followed by a zero byte before the bar, so the
    // lengths 7 and 17 are given to keep it in the expected text; an empty note has none.
    // Withdrawal and supply share command 23 and differ in the first field, 2 and 1.
    const std::vector<std::pair<int, std::string>> esperado = {
        {16, "12345678909|FULANO|RUA A|"}, {17, "01|1250|"}, {18, std::string("1|OBS\0|", 7)},
        {23, std::string("2|3000|RETIRADA\0|", 17)}, {23, "1|525||"}};
    EXPECT_EQ(Enviados(c.Impressora), esperado);
}

}  // namespace

namespace {

TEST(EscECFVinculado, SequenciaDoPagamento) {
    escecftest::Componente c;
    ecf::TBrioECFEscECF& d = c.Driver();
    d.AbreCupom();
    d.VendeItem("1", "CAFE", "T01", 1, 30, 0, "UN", "%", "D", -1);
    d.SubtotalizaCupom(0, "");
    d.EfetuaPagamento("01", 10, "", false, 0);
    // Two equal payments in form 02 are needed, so that the linked coupons below must tell one
    // from the other.
    d.EfetuaPagamento("02", 10, "", false, 0);
    d.EfetuaPagamento("02", 10, "", false, 0);
    d.FechaCupom("", 0);
    c.Impressora.LimpaRegistro();
    d.AbreCupomVinculado("", "02", "", 10);
    d.FechaRelatorio();
    d.AbreCupomVinculado("", "02", "", 10);
    const auto k = Enviados(c.Impressora);
    ASSERT_EQ(k.size(), 3u);
    EXPECT_EQ(k[0], (std::pair<int, std::string>{8, "2|02|1|1||||"}));
    // The first linked coupon used payment 2 and marked it, so the same request now takes payment
    // 3. Without the mark both would refer to the same payment.
    EXPECT_EQ(k[2], (std::pair<int, std::string>{8, "3|02|1|1||||"}));
    // The asterisk in front of the form's index is the mark that this payment already has its
    // linked coupon.
    EXPECT_EQ(d.RespostasComando().Fields("Pagto2").AsString().substr(0, 4), "*02|");
}

TEST(EscECFCancelamento, DocumentoAbertoEFechado) {
    escecftest::Componente c;
    ecf::TBrioECFEscECF& d = c.Driver();
    d.AbreCupom();
    c.Impressora.LimpaRegistro();
    // With the coupon still open, the cancellation is command 31 without data.
    d.CancelaCupom(0);
    EXPECT_EQ(Enviados(c.Impressora), (std::vector<std::pair<int, std::string>>{{31, ""}}));
    // Once no document is open, the driver needs the number of the last one, which it reads from
    // this register.
    c.Impressora.SetRegistrador("1|1", "1|000101|");
    c.Impressora.LimpaRegistro();
    d.CancelaCupom(0);
    // The closed coupon is cancelled by number with command 7, and the leading zeros of 000101 are
    // dropped.
    EXPECT_EQ(Enviados(c.Impressora), (std::vector<std::pair<int, std::string>>{{7, "101|"}}));
    c.Impressora.LimpaRegistro();
    d.LeituraMemoriaFiscal(3, 5, true);
    EXPECT_EQ(Enviados(c.Impressora), (std::vector<std::pair<int, std::string>>{{22, "0|2|2|3|5|"}}));
}

}  // namespace

namespace {

TEST(EscECFLeituras, ReducaoZCupomQueNaoFecha) {
    escecftest::Componente c;
    // The cancellation succeeds but the reduction is refused again: its error, not a loop.
    c.Impressora.SetErroComando(21, 5, 1);
    EXPECT_NE(escecftest::Erro<ecf::EBrioECFSemResposta>([&] { c.Driver().ReducaoZ(0); }).find("Motivo: 1-"),
              std::string::npos);
    // Exactly one cancellation and one repetition are allowed. A date of zero leaves the date and
    // time fields empty.
    EXPECT_EQ(Enviados(c.Impressora),
              (std::vector<std::pair<int, std::string>>{{21, "||0|"}, {31, ""}, {21, "||0|"}}));
}

}  // namespace

namespace {

TEST(EscECFFalhas, OcupadaAntesDoACKReenvia) {
    escecftest::Componente c;
    c.Impressora.SetRegistrador("1|1", "1|000123|");
    c.Impressora.ProximoOcupadoAntesDoACK();
    EXPECT_EQ(c->NumCupom(), "000123");
    // The same frame went out twice.
    const auto k = c.Impressora.Comandos();
    // Guards the index size minus 2 below, which would wrap around on a shorter record.
    ASSERT_GE(k.size(), 2u);
    EXPECT_EQ(k[k.size() - 1].BRC, k[k.size() - 2].BRC);
    // The equal sequence number marks a repeated frame; a new command would carry the next one.
    EXPECT_EQ(k[k.size() - 1].SEQ, k[k.size() - 2].SEQ);
    EXPECT_NE(c.Log().find("Reenvio TX -> "), std::string::npos);
}

}  // namespace

namespace {

// The register of reduction 41: counters, dates, the day's amounts, then the
// totals by rate and by named totaliser.
const char* const kReducao41 =
    "41|16122026|16122026235910|3|100|120|X|150000|1000|500|2000|0|0|0|"
    "T|1800|80000|T|0700|40000|F1|0000|1500|F2|0|500|N1|0|300|I1|0|200|";

}  // namespace

TEST(EscECFReducaoZ, DadosDaUltimaReducao) {
    Componente c;
    // The counter 000041 is turned into the number 41 and then used to build the query 17|41, so
    // the two scripted registers must agree.
    c.Impressora.SetRegistrador("1|4", "4|000041|");
    // Three rates are programmed but the reduction's register holds amounts for two. The report
    // must still list the third.
    c.Impressora.SetRegistrador("5|0", "01|T|1800|0|02|T|0700|0|03|S|0500|0|");
    c.Impressora.SetRegistrador("8|0", "16122026|0|000100|98765432|");
    c.Impressora.SetRegistrador("17|41", kReducao41);
    ini::TMemIniFile z;
    z.SetText(c->DadosUltimaReducaoZ());
    EXPECT_EQ(z.ReadInteger("ECF", "NumCRZ", 0), 41);
    EXPECT_EQ(z.ReadInteger("ECF", "NumCRO", 0), 3);
    EXPECT_EQ(z.ReadInteger("ECF", "NumCOO", 0), 120);
    EXPECT_EQ(z.ReadString("ECF", "NumCOOInicial", ""), "100");
    EXPECT_EQ(z.ReadString("ECF", "DataMovimento", ""), "16/12/26");
    EXPECT_EQ(z.ReadString("ECF", "DataHoraEmissao", ""), "16/12/26 23:59:10");
    EXPECT_EQ(z.ReadString("Totalizadores", "VendaBruta", ""), "1500,00");
    // The grand total is not in the reduction's register; it comes from the last field of 8|0,
    // where 98765432 is 987654,32.
    EXPECT_EQ(z.ReadString("Totalizadores", "GrandeTotal", ""), "987654,32");
    // The amounts after gross sales are taken by position: 1000 is the discount, 500 the surcharge
    // and 2000 the cancellations, all in cents.
    EXPECT_EQ(z.ReadString("Totalizadores", "TotalDescontos", ""), "10,00");
    EXPECT_EQ(z.ReadString("Totalizadores", "TotalAcrescimos", ""), "5,00");
    EXPECT_EQ(z.ReadString("Totalizadores", "TotalCancelamentos", ""), "20,00");
    EXPECT_EQ(z.ReadString("Aliquotas", "01T1800", ""), "800,00");
    EXPECT_EQ(z.ReadString("Aliquotas", "02T0700", ""), "400,00");
    EXPECT_EQ(z.ReadString("Aliquotas", "03S0500", ""), "0,00");  // not in the register
    // Totalisers of the same kind are added together: F1 with 1500 and F2 with 500 give 20,00.
    EXPECT_EQ(z.ReadString("OutrasICMS", "TotalSubstituicaoTributaria", ""), "20,00");
    EXPECT_EQ(z.ReadString("OutrasICMS", "TotalNaoTributado", ""), "3,00");
    EXPECT_EQ(z.ReadString("OutrasICMS", "TotalIsencao", ""), "2,00");
}

TEST(EscECFReducaoZ, EpsonContadoresEGrandeTotalNoRegistroDaMarca) {
    Componente c("EPSON");
    c.Impressora.SetRegistrador("1|4", "4|000041|");
    c.Impressora.SetRegistrador("5|0", "01|T|1800|0|");
    // Has no named totalisers, so the substitution and exemption totals checked below can come
    // only from the brand's own register.
    c.Impressora.SetRegistrador("17|41", "41|16122026|16122026235910|3|100|120|X|150000|0|0|0|0|0|0|T|1800|80000|");
    // Fields by position: three empty groups, the counters from 11 on, the grand
    // total at 22, two empty lists, then the ICMS codes and the ISSQN codes.
    std::vector<std::string> f(49, "0");
    f[11] = "7";    // GNF
    f[14] = "9";    // CCF
    f[15] = "2";    // CFD
    f[16] = "4";    // CCDC
    f[17] = "5";    // GRG
    f[19] = "6";    // CFC
    f[22] = "1234500";
    // A list is a count, then its codes, then their amounts in the same order. The 2 here puts
    // codes at 42 and 43 and amounts at 44 and 45, so F1 is 15,00 and I1 is 2,00.
    f[41] = "2";
    f[42] = "F1";
    f[43] = "I1";
    f[44] = "1500";
    f[45] = "200";
    // The second list starts right after the first, and its place depends on the first one's
    // count. One code at 47 has its amount at 48.
    f[46] = "1";
    f[47] = "FS1";
    f[48] = "300";
    std::string epson;
    for (const auto& s : f) epson += s + "|";
    c.Impressora.SetRegistrador("99|30&41", epson);
    ini::TMemIniFile z;
    z.SetText(c->DadosUltimaReducaoZ());
    EXPECT_EQ(z.ReadInteger("ECF", "NumGNF", 0), 7);
    EXPECT_EQ(z.ReadInteger("ECF", "NumCCF", 0), 9);
    EXPECT_EQ(z.ReadInteger("ECF", "NumCFD", 0), 2);
    EXPECT_EQ(z.ReadInteger("ECF", "NumCCDC", 0), 4);
    EXPECT_EQ(z.ReadInteger("ECF", "NumGRG", 0), 5);
    EXPECT_EQ(z.ReadInteger("ECF", "NumCFC", 0), 6);
    // For Epson the grand total comes from field 22 of the brand's register, 1234500 in cents.
    EXPECT_EQ(z.ReadString("Totalizadores", "GrandeTotal", ""), "12345,00");
    EXPECT_EQ(z.ReadString("OutrasICMS", "TotalSubstituicaoTributaria", ""), "15,00");
    EXPECT_EQ(z.ReadString("OutrasICMS", "TotalIsencao", ""), "2,00");
    EXPECT_EQ(z.ReadString("OutrasICMS", "TotalSubstituicaoTributariaISSQN", ""), "3,00");
}

TEST(EscECFReducaoZ, CRZInvalidoOuErroDaImpressora) {
    Componente c;
    c.Impressora.SetRegistrador("5|0", "01|T|1800|0|");
    // A counter that is no number cannot name a reduction, so the call stops with its own message.
    c.Impressora.SetRegistrador("1|4", "4|X|");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->DadosUltimaReducaoZ(); }), "Erro ao obter CRZ atual");
    c.Impressora.SetRegistrador("1|4", "4|000041|");
    c.Impressora.SetRegistrador("17|41", "erro: reducao inexistente|");
    // The register answered with a text in place of the data, and that text, without its bar,
    // becomes the exception's message.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->DadosUltimaReducaoZ(); }), "erro: reducao inexistente");
}

namespace {

// Pads an entry to 24 characters, half of a 48-column line, as the printed reading places two
// entries side by side. The text must not exceed 24 characters, because the subtraction is
// unsigned.
std::string Metade(const std::string& s) { return s + std::string(24 - s.size(), ' '); }

}  // namespace

TEST(EscECFReducaoZ, BematechComOutraReducaoNoRegistroLeAMemoriaFiscal) {
    Componente c("BEMATECH");
    c.Impressora.SetRegistrador("1|4", "4|000041|");
    c.Impressora.SetRegistrador("5|0", "01|T|1800|0|02|T|0700|0|");
    c.Impressora.SetRegistrador("8|0", "16122026|0|000121|123456789|");
    // The register answers for reduction 40 while the counter says 41. Using it would report the
    // previous day, so the driver turns to the printed reading of the fiscal memory.
    c.Impressora.SetRegistrador("17|41", "40|15122026|15122026235910|3|90|99|X|0|0|0|0|0|0|0|");
    const std::string tracos(40, '-');
    // The reading sets column titles above their values, then entries in pairs. The lines of
    // dashes enclose the block for the reduction, and the DT placed after the second one checks
    // that nothing beyond it is read.
    c.Impressora.SetLeituraMF("LEITURA DA MEMORIA FISCAL\r\n" + tracos + "\r\nCRZ        CRO  COO        DATA\r\n" +
                              "0041       003  000000120  16/12/2026\r\nCFC VENDA BRUTA\r\n000002 1.535,00\r\n" +
                              Metade("DT = 10,00") + Metade("CT = 20,00") + "\r\n" + Metade("T18,00% = 800,00") +
                              Metade("T07,00% = 400,00") + "\r\n" + Metade("F1 = 15,00") + Metade("I1 = 2,00") +
                              "\r\n" + tracos + "\r\nDT = 99,00\r\n");
    ini::TMemIniFile z;
    z.SetText(c->DadosUltimaReducaoZ());
    EXPECT_EQ(z.ReadInteger("ECF", "NumCRZ", 0), 41);
    EXPECT_EQ(z.ReadInteger("ECF", "NumCRO", 0), 3);
    EXPECT_EQ(z.ReadInteger("ECF", "NumCOO", 0), 120);
    EXPECT_EQ(z.ReadInteger("ECF", "NumCFC", 0), 2);
    EXPECT_EQ(z.ReadString("ECF", "DataMovimento", ""), "16/12/26");
    EXPECT_EQ(z.ReadString("Totalizadores", "VendaBruta", ""), "1535,00");
    // The grand total is still taken from 8|0 and not from the reading, which has no such entry.
    EXPECT_EQ(z.ReadString("Totalizadores", "GrandeTotal", ""), "1234567,89");
    EXPECT_EQ(z.ReadString("Totalizadores", "TotalDescontos", ""), "10,00");  // the reading's block only
    EXPECT_EQ(z.ReadString("Totalizadores", "TotalCancelamentos", ""), "20,00");
    // The reading names a rate by its percentage, T18,00%, which has to be matched to the
    // programmed rate 01 of type T with 1800.
    EXPECT_EQ(z.ReadString("Aliquotas", "01T1800", ""), "800,00");
    EXPECT_EQ(z.ReadString("Aliquotas", "02T0700", ""), "400,00");
    EXPECT_EQ(z.ReadString("OutrasICMS", "TotalSubstituicaoTributaria", ""), "15,00");
    EXPECT_EQ(z.ReadString("OutrasICMS", "TotalIsencao", ""), "2,00");
}
