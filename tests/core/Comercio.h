#pragma once
// The commerce test fixture: the commerce data module and the products data
// module on an embedded data base built from db/ (with the demo till), the
// printer layer reading its settings file from a test folder and the
// non-fiscal stand-in printer on a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "sim/PtyPeer.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/ImpressoraPty.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

namespace {

const char* const kSerial = "0000000001";

class Comercio : public ::testing::Test {
protected:
    void SetUp() override {
        pastaAntes = rtl::ApplicationPath();
        rtl::SetApplicationPath(pasta.Path());
        ConexaoGlobal = &base.Connection();
        IdEmpresa = 1;
        TipoEmissor = 0;
        ClienteCupom = TClienteCupom{};
        AbastecimentoAtual = TAbastecimento{};
        DadosECF = TDadosECF{kSerial, 0, DataAtual(), HoraAtual()};
        dialogs->AcknowledgeMessages();
        EscreveINI(2);
        Cria();
    }
    void TearDown() override {
        if (brio) brio->BrioECF1->Desativar();
        Destroi();
        ConexaoGlobal = nullptr;
        rtl::SetApplicationPath(pastaAntes);
    }
    void EscreveINI(int decimais) {
        ini::TIniFile ini(paf::ArquivoArqVerifica());
        ini.WriteString("PAFECF", "Serial", CodificaTexto(kSerial, paf::ChaveArqVerifica));
        ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
        ini.WriteInteger("PAFECF", "Modelo", ecf::ecfNaoFiscal);
        ini.WriteString("PAFECF", "Porta", peer.SlavePath());
        ini.WriteString("PAFECF", "CAIXA", "001");
        ini.WriteInteger("GERAL", "DECIMAIS", decimais);
    }
    // The data modules in the program's order.
    void Cria() {
        brio = std::make_unique<paf::TDmBrio>();
        q = std::make_unique<TDmQuendor>();
        DmQuendor = q.get();
        posto = std::make_unique<TDmPosto>();
        posto->BrioECF = brio->BrioECF1.get();
        DmPosto = posto.get();
        produtos = std::make_unique<TDmProdutos>();
        DmProdutos = produtos.get();
        ASSERT_TRUE(q->Dados_Empresa(1));
        q->CarregaDadosEmpresa();
    }
    void Destroi() {
        DmProdutos = nullptr;
        produtos.reset();
        DmPosto = nullptr;
        posto.reset();
        DmQuendor = nullptr;
        q.reset();
        brio.reset();
    }
    paf::TFuncoesPAF& Paf() { return *q->PAFECF; }

    // The stand-in printer active, with the rate 18 % and the cash payment form.
    void AtivaImpressora() {
        const std::string arq = pasta.File("BrioECF001.INI");
        if (!rtl::FileExists(arq)) {
            dialogs->Answer(ui::mrYes);
            ASSERT_TRUE(Paf().AbrePortaSerial());
            brio->BrioECF1->Desativar();
            ini::TIniFile ini(arq);
            ini.WriteString("Variaveis", "Aviso_Legal", "NAO");
        }
        ASSERT_TRUE(Paf().AbrePortaSerial());
        brio->BrioECF1->SetIntervaloAposComando(0);
        brio->BrioECF1->ProgramaAliquota(18, 'T');
        brio->BrioECF1->ProgramaAliquota(7, 'T');
        std::string dinheiro = "DINHEIRO";
        brio->BrioECF1->ProgramaFormaPagamento(dinheiro);
        Impresso();
    }
    // What the printer got since the last call, once nothing more comes for a moment.
    std::string Impresso() { return testsupport::Recebido(peer, vistos); }

    // A new order saved, current in CdsPedidos.
    int NovoPedido() {
        q->Dados_Pedido(0, 0);
        q->CdsPedidos.Append();
        EXPECT_TRUE(GravaDataSet(q->CdsPedidos));
        return q->CdsPedidos.FieldByName("ID").AsInteger();
    }
    void Exec(const std::string& sql) { base.Connection().ExecuteDirect(sql); }
    // The first column of the first row of a query.
    std::string Valor(const std::string& sql) {
        db::TSQLQuery c(ConexaoGlobal);
        c.SQL.Add(sql);
        c.Open();
        return c.IsEmpty() ? std::string("(nada)") : rtl::Trim(c.Fields(0).AsString());
    }
    int Conta(const std::string& tabela) { return std::stoi(Valor("select count(*) from " + tabela)); }
    // The rows of a query as "A=x B=y" lines, numbers in the general format.
    std::vector<std::string> Linhas(const std::string& sql) {
        db::TSQLQuery c(ConexaoGlobal);
        c.SQL.Add(sql);
        c.Open();
        std::vector<std::string> r;
        for (; !c.Eof(); c.Next()) {
            std::string l;
            for (int i = 0; i < c.FieldCount(); ++i)
                l += (i ? " " : "") + c.Fields(i).FieldName() + "=" + rtl::Trim(c.Fields(i).AsString());
            r.push_back(l);
        }
        return r;
    }
    std::vector<std::string> Avisos() const {
        std::vector<std::string> r;
        for (const auto& c : dialogs->Calls()) r.push_back(c.text);
        return r;
    }

    testsupport::TempDir pasta;
    std::string pastaAntes;
    testsupport::FbTestDb base;
    testsupport::DialogsScript dialogs;
    sim::TPtyPeer peer;
    std::unique_ptr<paf::TDmBrio> brio;
    std::unique_ptr<TDmQuendor> q;
    std::unique_ptr<TDmPosto> posto;
    std::unique_ptr<TDmProdutos> produtos;
    size_t vistos = 0;
};

}  // namespace
