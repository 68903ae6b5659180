#pragma once
// The demo station's till over the non-fiscal stand-in printer on a
// pseudo-terminal: settings file, open till, printer with the station's
// three-decimal prices and the cash form; and what the printer printed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "ecf/BrioECF.h"
#include "sim/PtyPeer.h"
#include "tests/pos/PosTeste.h"
#include "tests/support/TextoImpresso.h"

namespace testposto {

inline void PreparaTill(postest::Modulos& m, sim::TPtyPeer& peer) {
    m.dialogs->AcknowledgeMessages();
    ini::TIniFile impressora(m.pasta.File("BrioECF001.INI"));
    impressora.WriteString("Variaveis", "Aviso_Legal", "NAO");
    impressora.WriteString("Variaveis", "NumSerie", "NAOFISCAL0000001");
    {
        ini::TIniFile ini(paf::ArquivoArqVerifica());
        ini.WriteString("PAFECF", "CAIXA", "001");
        ini.WriteInteger("PAFECF", "Modelo", ecf::ecfNaoFiscal);
        ini.WriteString("PAFECF", "Porta", peer.SlavePath());
        ini.WriteString("PAFECF", "PATHMENUFISCAL", m.pasta.Path());
        ini.WriteString("PAFECF", "Serial", CodificaTexto("NAOFISCAL0000001", paf::ChaveArqVerifica));
        ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
        ini.WriteInteger("GERAL", "DECIMAIS", 3);
        ini.WriteString("FORMAPAGTO", "DINHEIRO", "DINHEIRO");
        ini.WriteBool("GERAL", "POSTO", true);
    }
    m.Exec("update produtos set preco_venda = 5.899 where id = 1");
    m.Exec("insert into caixa (id, data_abertura, hora_abertura, valor_abertura, idfunc, fechado, idempresa, "
           "caixa, idoperador) values (1, current_date, current_timestamp, 0, 1, 'N', 1, '001', 1)");
    m.quendor->Dados_Empresa(1);
    m.quendor->CarregaDadosEmpresa();
    m.posto->GravaArquivoConfigPosto();
    paf::TFuncoesPAF& paf = *m.quendor->PAFECF;
    paf.LeArquivoINI();
    ASSERT_TRUE(paf.AbrePortaSerial());
    m.brio->BrioECF1->SetIntervaloAposComando(0);
    // The station's prices have three decimals (DECIMAIS 3), on the printer too.
    EXPECT_EQ(m.brio->BrioECF1->DecimaisPreco(), 3);
    paf.CapturaDadosECF();
    m.brio->BrioECF1->ProgramaAliquota(18, 'T');
    for (std::string fpg : {"DINHEIRO"}) m.brio->BrioECF1->ProgramaFormaPagamento(fpg);
    DataDocumentoECF = DataAtual();
    HoraDocumentoECF = rtl::Now();
}

// What the printer printed since the last call (vistos: the bytes seen so far).
inline std::string Impresso(sim::TPtyPeer& peer, size_t& vistos) {
    size_t tamanho = peer.Received().size();
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const size_t agora = peer.Received().size();
        if (agora == tamanho && i > 2) break;
        tamanho = agora;
    }
    const std::string r = peer.Received().substr(vistos);
    vistos = peer.Received().size();
    return testsupport::ComoTexto(r);
}

}  // namespace testposto
