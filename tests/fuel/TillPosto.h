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
#include "tests/support/ImpressoraPty.h"

namespace testposto {

inline void PreparaTill(postest::Modulos& m, sim::TPtyPeer& peer) {
    m.dialogs->AcknowledgeMessages();
    postest::GravaNaoFiscal(m, peer.SlavePath());
    {
        ini::TIniFile ini(paf::ArquivoArqVerifica());
        ini.WriteInteger("GERAL", "DECIMAIS", 3);
        ini.WriteString("FORMAPAGTO", "DINHEIRO", "DINHEIRO");
        ini.WriteBool("GERAL", "POSTO", true);
    }
    m.Exec("update produtos set preco_venda = 5.899 where id = 1");
    postest::AbreCaixa(m);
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
using testsupport::Impresso;

}  // namespace testposto
