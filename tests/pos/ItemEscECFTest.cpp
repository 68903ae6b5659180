// Items rung up through the sale screen on the ESC/ECF printer, simulated on a pseudo-terminal, with
// the till's own data base and settings file: what the printer is asked for each item, and the
// checks after the items, which read the printer's data as they are then.
#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>

#include <algorithm>

#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "ecf/BrioECFEscECF.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "pos/uFrmEmiCupom.h"
#include "sim/PtyPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/caixa/CaixaEmArquivo.h"
#include "tests/support/caixa/EscECFDoCaixa.h"

namespace {

const char* const kSerie = "EP0123456789";

class ItemEscECF : public testing::Test {
protected:
    void SetUp() override {
        ecf::RegistraDriverEscECF();
        testsupport::RegistradoresDoCaixa(impressora, kSerie, rtl::FormatDateTime("ddmmyyyyhhnnss", rtl::Now()));
        ASSERT_TRUE(testsupport::PreparaPastaCaixa(pasta.Path(), peer.SlavePath(), ecf::ecfEscECF));
        {
            ini::TIniFile verifica(pasta.File("ArqVerifica.ini"));
            verifica.WriteString("PAFECF", "Serial", CodificaTexto(kSerie, paf::ChaveArqVerifica));
        }
        caixa = std::make_unique<testsupport::CaixaEmArquivo>(pasta.Path(), 0, [](db::TSQLConnection& c) {
            c.ExecuteDirect("update estoque set quantidade = 1000 where idproduto = 4");
        });
        ASSERT_TRUE(caixa->Aberta());
        tela = &caixa->Tela();
    }
    void TearDown() override { caixa.reset(); }

    // The operator's queue fed `n` times with product 4, worked item by item.
    void Vende(int n) {
        for (int i = 0; i < n; ++i) {
            tela->EnfileiraCodigo("4", false);
            tela->TimerItensTimer();
            tela->TimerItens->stop();
        }
    }
    int Itens() const {
        const auto c = impressora.Comandos();
        return static_cast<int>(std::count_if(c.begin(), c.end(), [](const auto& x) { return x.CMD == 2; }));
    }
    bool Perguntou(const std::string& registrador) const {
        const auto r = impressora.Registradores();
        return std::find(r.begin(), r.end(), registrador) != r.end();
    }
    std::string Arquivo() const { return rtl::ReadFileBytes(pasta.File("ArqVerifica.ini")); }

    sim::TPtyPeer peer;
    sim::TEscECFSim impressora{peer};
    testsupport::TempDir pasta;
    std::unique_ptr<testsupport::CaixaEmArquivo> caixa;
    TFrmEmiCupom* tela = nullptr;
};

// After the coupon's first item, an item asks the printer for nothing that cannot have changed
// (the serial number, and its state while nothing else reached it) or that waits for the end of the
// coupon (the grand total, and the date-time that only the checks compare): the settings file is left
// as it is.
TEST_F(ItemEscECF, OItemNaoPerguntaSerieGrandeTotalNemDataHora) {
    Vende(1);
    ASSERT_EQ(Itens(), 1) << testing::PrintToString(caixa->dialogs->Texts());
    const std::string arquivo = Arquivo();
    // The first item's checks of the settings file went to the printer after it: the state of the
    // printer is asked once more, before the second item.
    Vende(1);
    impressora.LimpaRegistro();
    Vende(3);
    EXPECT_EQ(Itens(), 3);
    EXPECT_EQ(caixa->Valor("select count(*) from pedido_itens"), "5");
    // Nor its state: nothing but the items reached it since the last one it took.
    for (const char* r : {"15|4|", "4|1|", "9|0|", "16|5|"}) EXPECT_FALSE(Perguntou(r)) << r;
    EXPECT_EQ(Arquivo(), arquivo);
}

// The check before cancelling a coupon (F5) compares the printer's grand total and clock as they
// are then, not as they were at the last item.
TEST_F(ItemEscECF, AVerificacaoDepoisDosItensLeOsDadosDaImpressora) {
    Vende(2);
    ASSERT_EQ(Itens(), 2) << testing::PrintToString(caixa->dialogs->Texts());
    const rtl::TDateTime ontem = rtl::Now() - 1;
    impressora.SetRegistrador("9|0", rtl::FormatDateTime("ddmmyyyyhhnnss", ontem) + "|");
    impressora.LimpaRegistro();
    tela->Liberacao = [](int&) { return false; };
    tela->ActCancelarCupom->trigger();
    for (const char* r : {"15|4|", "4|1|", "9|0|"})
        EXPECT_TRUE(Perguntou(r)) << r << testing::PrintToString(impressora.Registradores());
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy", DadosECF.Data), rtl::FormatDateTime("dd/mm/yyyy", ontem));
    std::string mensagem;
    EXPECT_TRUE(caixa->quendor->PAFECF->VerificacoesPAFECF(mensagem));
    EXPECT_EQ(mensagem, "A Data ECF não confere. Verifique!");
}

}  // namespace
