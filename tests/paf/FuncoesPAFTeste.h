#pragma once
// The printer layer's test bench: the non-fiscal stand-in printer on a
// pseudo-terminal, an embedded data base with the document-control chain,
// scripted dialogs and the program folder in a temporary folder.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "paf/CharPrinter.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/db/DBClient.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "sim/PtyPeer.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/ImpressoraPty.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextoImpresso.h"

namespace paftest {

using paf::TFuncoesPAF;

using testsupport::ComoTexto;

// The document-control chain as the commerce module declares it.
struct ControleDoc {
    explicit ControleDoc(TFuncoesPAF& paf)
        : chain(ConexaoGlobal, "select * from controledocecf where controledocecf.id = :pID", "CONTROLEDOCECF") {
        chain.cds.FetchParams();
        chain.cds.Params.ParamByName("pID").SetAsInteger(0);
        chain.cds.OnNewRecord = [&paf](db::TDataSet& ds) {
            ds.FieldByName("ID").SetAsInteger(GeraID("CONTROLEDOCECF"));
            ds.FieldByName("IDEMPRESA").SetAsInteger(IdEmpresa);
            ds.FieldByName("COO").SetAsInteger(paf.gCOO);
            ds.FieldByName("GNF").SetAsInteger(paf.gGNF);
            ds.FieldByName("GRG").SetAsInteger(paf.gGRG);
            ds.FieldByName("CDC").SetAsInteger(paf.gCDC);
            ds.FieldByName("CAIXA").SetAsString(paf.gCaixa);
        };
        chain.cds.BeforePost = [](db::TDataSet& ds) {
            ds.FieldByName("MD5REGISTRO").SetAsString(GeraMD5Registro(ds));
        };
        chain.cds.Open();
        paf.sCdsControleDoc = &chain.cds;
    }
    testsupport::TableChain chain;
};

struct Linha {
    std::string sigla;
    std::string hora;
    int coo = 0;
    int grg = 0;
};

class FuncoesPAF : public ::testing::Test {
public:
    void SetUp() override {
        testsupport::QtApp();
        pastaAntes = rtl::ApplicationPath();
        rtl::SetApplicationPath(pasta.Path());
        ConexaoGlobal = &base.Connection();
        IdEmpresa = 1;
        TipoEmissor = 0;
        ClienteCupom = TClienteCupom{};
        DataDocumentoECF = DataAtual();
        HoraDocumentoECF = rtl::EncodeTime(10, 0, 0, 0);
        dialogs->AcknowledgeMessages();
        controle = std::make_unique<ControleDoc>(paf);
        paf.gCaixa = "001";
        paf.gModeloECF = ecf::ecfNaoFiscal;
        paf.gPortaECF = peer.SlavePath();
        paf.gBaudRateECF = 9600;
        paf.gDataBitsECF = 8;
    }
    void TearDown() override {
        paf::Printer().Porta = portaAntes;
        dm.BrioECF1->Desativar();
        controle.reset();
        ConexaoGlobal = nullptr;
        rtl::SetApplicationPath(pastaAntes);
    }

    // The stand-in printer active, its legal notice answered once.
    void AtivaImpressora() {
        const std::string arq = pasta.File("BrioECF001.INI");
        if (!rtl::FileExists(arq)) {
            dialogs->Answer(ui::mrYes);
            ASSERT_TRUE(paf.AbrePortaSerial());
            dm.BrioECF1->Desativar();
            ini::TIniFile ini(arq);
            ini.WriteString("Variaveis", "Aviso_Legal", "NAO");
        }
        ASSERT_TRUE(paf.AbrePortaSerial());
        dm.BrioECF1->SetIntervaloAposComando(0);
        Impresso();
    }
    // What the printer got since the last call, once nothing more comes for a moment.
    std::string Impresso() { return testsupport::Impresso(peer, vistos); }
    std::vector<Linha> Linhas() {
        db::TSQLQuery q(ConexaoGlobal);
        q.SQL.Add("select sigla, hora, coo, grg from controledocecf order by id");
        q.Open();
        std::vector<Linha> r;
        for (; !q.Eof(); q.Next())
            r.push_back({rtl::Trim(q.Fields(0).AsString()), rtl::FormatDateTime("hh:nn:ss", q.Fields(1).AsDateTime()),
                         q.Fields(2).AsInteger(), q.Fields(3).AsInteger()});
        return r;
    }
    void Exec(const std::string& sql) { base.Connection().ExecuteDirect(sql); }
    void GravaINI(const std::string& secao, const std::string& chave, const std::string& valor) {
        ini::TIniFile ini(paf::ArquivoArqVerifica());
        ini.WriteString(secao, chave, valor);
    }

    testsupport::TempDir pasta;
    std::string pastaAntes;
    std::string portaAntes = paf::Printer().Porta;
    testsupport::FbTestDb base;
    testsupport::DialogsScript dialogs;
    sim::TPtyPeer peer;
    paf::TDmBrio dm;
    TFuncoesPAF paf;
    std::unique_ptr<ControleDoc> controle;
    size_t vistos = 0;
};

using testsupport::EmOrdem;

}  // namespace paftest
